#pragma once
// One live connection to one controller, bound to one connection record. The object hides the
// interface kinds: S7 kinds go through the communication library (MpiV2.h), the simulator through
// S7AGZugriff.h, S5 through the AS511 back end (AS511.h).
//
// Calling order: constructor, InstanzAnlegen, VerbindungAufbauen, services, VerbindungAbbauen,
// destructor. An object is used by one thread at a time. The instance cache, the counter of open
// communications and the switches below are process-wide and guarded (lock or atomics), because
// objects of a recording live on the communication thread while dialogs make their own.
//
// Every library call is followed by one line naming it in the communication protocol; failures
// write "... Errorcode=%d, %u" (result, status word) to the error protocol. Every service returns
// true when done.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MpiV2.h"
#include "Verbindungen.h"

namespace plc {

// What AGInfoLesen finds out about the CPU.
struct AGInfo {
  // System status list 0x0014: input image, output image, flag area (bytes), timers, counters.
  std::uint16_t eingangsBytes = 0;
  std::uint16_t ausgangsBytes = 0;
  std::uint16_t merkerBytes = 0;
  std::uint16_t zeiten = 0;
  std::uint16_t zaehler = 0;
  // The peripheral limit: only the simulator supplies one (0 = unknown before the corrections).
  std::uint16_t peripherieGrenze = 0;
  // System status list 0x0015 in the library's order (block counts of OB, DB, SDB, FB, FC, then
  // the largest block sizes in KiB). Value 2 (index 1) is already reduced by 1 when not 0;
  // value 8 (index 7) is not kept and stays 0. Index 4 bounds free FC numbers, index 1 free DB
  // numbers, index 6 is the largest block size in KiB.
  std::array<std::uint16_t, 10> bausteinWerte{};
  // System status list 0x0011.
  std::string bestellNummer;
  std::string modulText;
  std::string firmware;  // "%c%u.%u.%u"
};

// Process-wide state.
extern std::atomic<int> OffeneKommunikationen;  // communications with a controller now open
extern std::atomic<bool> TraceAktiv;            // the maintenance switch for library traces
extern std::atomic<bool> SimaticNetVorhanden;   // set at start when SIMATIC NET could be bound

inline constexpr int kInstanzCacheGroesse = 100;
int InstanzCacheAnzahl();

// Seams. The password prompt (the program's dialog) fills the record's password and returns
// true, false when cancelled. The simulator's information comes from the soft controller. The
// wait between tries: tests record it instead of sleeping. Empty functions put back the defaults
// (no prompt, the simulator's own sizes, a real sleep).
void PasswortAbfrageSetzen(std::function<bool(VerbindungsDaten&)> abfrage);
void SimulatorAGInfoQuelleSetzen(std::function<bool(AGInfo&)> quelle);
void VerbindungWartenSetzen(std::function<void(std::uint32_t ms)> warten);

class VerbindungClass {
 public:
  // The turn-taking of one line (see VerbindungClass.cpp).
  struct Leitung;
  static constexpr std::uint32_t kTimeoutStandardUs = 3000000;
  static constexpr std::uint32_t kTimeoutLangUs = 20000000;
  static constexpr std::uint32_t kTimeoutKurzUs = 3000000;
  static constexpr std::uint32_t kTimeoutLangMs = 20000;
  static constexpr std::uint32_t kTimeoutKurzMs = 3000;
  static constexpr std::size_t kDatenPuffer = 65535;
  static constexpr int kMaxTeilnehmerBytes = 128;

  VerbindungClass();
  ~VerbindungClass();
  VerbindungClass(const VerbindungClass&) = delete;
  VerbindungClass& operator=(const VerbindungClass&) = delete;

  // Binds the record (which must outlive the object) and gets the library instance.
  void InstanzAnlegen(VerbindungsDaten* satz);

  // Connecting and the connection test may wait on the network for seconds: called on the GUI
  // thread they run through core::ImHintergrund (the GUI keeps answering) for the kinds that go
  // through the communication library's transports; on any other thread they run in place. When
  // the program is asked to end meanwhile, the attempts are given up and the result is false.
  bool VerbindungAufbauen(bool bMitAG, bool bVoll, int nVersuche);
  // Closing waits on the adapter or the S5 controller too: on the GUI thread it runs through
  // core::ImHintergrund for those kinds and is always waited for to its end.
  // Connecting, closing an open link and the connection test take turns on their line (serial
  // port or library instance) across all objects and threads: a connect started while another
  // object's close is under way (from a timer, say, while the GUI thread waits for the close)
  // begins only once the close has ended.
  bool VerbindungAbbauen();
  // Connect with CPU and disconnect again. With bKurz: short time-outs, no boxes, one try.
  bool Testverbindung(std::string* text, bool bKurz);

  bool SchnittstelleOeffnen();
  bool KommunikationZumAGAufbauen(bool bMitAG);
  bool AGInfoLesen(AGInfo& info);
  bool VerbindungsRessourcenLesen(int* pg, int* op, int* last);

  void TimeoutZeitenAufStandardSetzen();
  void TimeoutZeitenAufLangSetzen();
  void TimeoutZeitenAufKurzSetzen();

  // ---- Services ----
  bool VariablenSteuern(platform::StrukturStatusSteuernVariable** tabelle, int anzahl);
  bool SpeicherAngabenLesen(std::uint32_t* arbeitFrei, std::uint32_t* ladeFrei, std::uint32_t* arbeitGesamt,
                            std::uint32_t* ladeGesamt);
  // One (type code, number) pair per block in the order OB, FB, FC, DB, SDB, SFC, SFB. Fails (and
  // gives no pairs) when the controller holds more blocks than `paare` takes.
  bool BausteinverzeichnisLesen(std::span<std::pair<std::uint8_t, std::uint16_t>> paare, int* anzahl);
  bool BausteinInAGUebertragen(const std::string& pfad);
  // The block as the controller keeps it, into `puffer` (at most `groesse` bytes); *laenge its
  // length.
  bool BausteinEmpfangen(std::uint8_t typ, std::uint16_t nummer, std::uint8_t* puffer, std::uint32_t groesse,
                         std::uint32_t* laenge);
  // Why the last BausteinEmpfangen failed when the controller sent something other than the block
  // asked for ("Block OB1: 102 of 122 bytes.", "Block OB1: the controller sent SDB1."); empty
  // otherwise. The failure goes to the error protocol; its box is shown unless the caller
  // reports it itself (AbweichungSelbstMelden(false)).
  const std::string& UploadAbweichung() const { return uploadAbweichung_; }
  void AbweichungSelbstMelden(bool melden) { abweichungMelden_ = melden; }
  bool BausteinLoeschen(const std::string& name);
  bool AGKomprimieren();
  bool BetriebszustandLesen(bool* run, bool* unbekannt = nullptr);
  struct LED {
    bool an = false;
    std::uint32_t wert = 1;
  };
  bool FehlerLEDsLesen(bool* run, LED* sf, LED* bf1, LED* bf2);
  bool AGNeustart();
  bool AGStop();
  bool ZyklusDatenLesen(std::uint32_t* erster, std::uint32_t* zweiter);
  bool BausteinVorhanden(bool* vorhanden, const std::string& name);
  bool BausteinLaengeLesen(std::uint32_t* laenge, const std::string& name);
  bool UStackLesen(std::uint8_t ebene, std::span<std::uint8_t> ausgabe);
  bool BStackLesen(std::span<std::uint8_t> eintraege, short* anzahl);
  bool ErreichbareTeilnehmerLesen(std::uint8_t* knoten, int* direkt);
  bool PasswortPruefen(char zugriff, VerbindungsDaten* satz, bool bImmer);

  // ---- State ----
  VerbindungsDaten* Satz() const { return satz_; }
  int Handle() const { return handle_; }
  bool Verbunden() const { return verbunden_; }
  // Whether a connected S7 connection's link is still up: an exchange that failed or was cut by an
  // abort request closes it in the library (a serial line's dialog cannot be picked up again).
  // Other kinds: Verbunden().
  bool LeitungOffen() const;
  bool S71200Modus() const { return s71200_; }
  bool PasswortAkzeptiert() const { return passwortAkzeptiert_; }
  bool KeineBoxen() const { return keineBoxen_; }
  void KeineBoxenSetzen(bool k) { keineBoxen_ = k; }
  const AGInfo& CpuInfo() const { return info_; }
  int PgVerbindungen() const { return pgVerbindungen_; }
  int OpVerbindungen() const { return opVerbindungen_; }
  int KommunikationsLast() const { return kommLast_; }
  std::uint32_t LeseTimeoutUs() const { return leseTimeoutUs_; }
  std::uint32_t SchreibTimeoutUs() const { return schreibTimeoutUs_; }
  int LetztesErgebnis() const { return letztesErgebnis_; }

  // Fields the read cycle, snapshots and recording use.
  std::uint32_t letzteZustandsPruefung = 0;
  bool runZustand = false;
  int runZustandVorher = -1;
  bool letzterDienstErfolg = false;
  std::string meldungsText;
  std::uint32_t auswertungsFehler = 0;
  std::uint32_t kommunikationsFehler = 0;
  bool wiederverbinden = false;
  std::string gesendeterText;
  int snapshotNummer = 0;
  int snapshotAnstehend = -1;

 private:
  int Typ() const;
  bool IstS7() const;
  bool TryAufbauen(bool bMitAG, bool bVoll, int slot);
  bool VerbindungAufbauenHier(bool bMitAG, bool bVoll, int nVersuche);
  bool TestverbindungHier(bool bKurz);
  // `vorgemerkt`: the line this close was put down for before its worker started.
  bool VerbindungAbbauenHier(Leitung* vorgemerkt = nullptr);
  // The kinds whose connecting waits on a transport of the communication library or on the S5
  // controller's serial line.
  bool VerbindenImHintergrund() const;
  // What orders connecting and closing on this object's line; none for the kinds that wait on
  // no line.
  Leitung* DieLeitung() const;
  void TransportSchliessen();
  void Fehler(const std::string& text, int ergebnis, std::uint16_t status);
  bool BausteinName(const std::string& name, std::uint8_t* typ, std::uint16_t* nummer) const;

  VerbindungsDaten* satz_ = nullptr;
  int handle_ = -1;
  bool eigeneInstanz_ = false;  // not in the cache (it was full): deleted with the object
  bool verbunden_ = false;
  bool portOffen_ = false;
  bool portBoxGezeigt_ = false;  // the port's box was shown since the port last opened
  bool zwischenVersuch_ = false;        // a try of a connect that has more tries to come
  bool kommunikationGezaehlt_ = false;  // this object counts in OffeneKommunikationen
  bool s71200_ = false;
  bool keineBoxen_ = false;
  bool passwortAkzeptiert_ = false;
  bool traceOffen_ = false;
  int letztesErgebnis_ = 0;
  std::uint32_t leseTimeoutUs_ = kTimeoutStandardUs;
  std::uint32_t schreibTimeoutUs_ = kTimeoutStandardUs;
  AGInfo info_;
  int pgVerbindungen_ = -1;
  int opVerbindungen_ = -1;
  int kommLast_ = 0;
  std::vector<std::uint8_t> puffer_;
  std::string uploadAbweichung_;
  bool abweichungMelden_ = true;
};

}  // namespace plc
