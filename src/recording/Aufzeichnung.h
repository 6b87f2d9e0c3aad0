#pragma once
// One recording of a signal window: the main window's shared state as the recording sees it, the
// connection groups and connection objects of the running recording, the read cycle of one
// connection, and the preparation, start and ordered stop.
//
// One PC-driven recording runs at a time; its tables (groups, connection objects, ring and trigger
// state) are process-wide and changed by the GUI thread only while no recording runs. During a
// recording the communication thread (KomuThread.h) reads them; the stop waits for the running
// poll step to end before it flushes and frees anything.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AS511LeseListe.h"
#include "AbtastTakt.h"
#include "AufzeichnungsFenster.h"
#include "Meldungen.h"
#include "OpProtokoll.h"
#include "Programmstart.h"
#include "VariablenLeser.h"
#include "VerbindungClass.h"
#include "Zyklusgenau.h"

namespace aufzeichnung {

class TKomuThread;

// Stop codes.
enum StopCode : int {
  StopKeiner = 0,
  StopKommunikation = 1,
  StopAuswertung = 2,
  StopStartBits = 3,
  StopSpeicherplatz = 4,
  StopDateigroesse = 5,
  StopNichtInRun = 7,
};

// The main window's state shared with the worker threads. The main window hands pointers to its
// own atomics (HauptAnbindungGui.h); without one a state of this file's own is used.
struct HauptAnbindung {
  std::atomic<int>* stopCode = nullptr;
  std::atomic<bool>* stopAnforderung = nullptr;
  std::atomic<int>* aktivitaet = nullptr;  // 0..13
  core::AusstehenderStatusText* ausstehenderText = nullptr;
  const bool* unbeaufsichtigt = nullptr;  // quiet mode: what the stop has to say goes to the error protocol
  KritischerAbschnitt abschnitt;
};
// The binding in force (a state of its own until one is set); Setzen with empty pointers goes
// back to that. Set it only while no recording runs.
HauptAnbindung& Haupt();
void HauptAnbindungSetzen(const HauptAnbindung& a);

inline constexpr int kMaxGruppen = 30;
inline constexpr int kMaxAufzeichnungsVerbindungen = 200;

// One connection group: the signals of one connection, their variable descriptors cut into
// single shots, the OP-protocol images, and for S5 the request list.
struct Verbindungsgruppe {
  std::uint32_t erstePosition = 0;  // in the ordered signal list
  std::uint32_t anzahl = 0;
  std::uint32_t connectionId = 0;
  plc::VariablenTabelle variablen;
  std::vector<int> rahmenStart, rahmenAnzahl;  // single shots (request frames)
  int geschnittenFuerPdu = 0;                  // the negotiated PDU the frames fit; 0: the model
  plc::OPAbbilder op;
  int opAnzahl = 0;
  std::vector<std::uint8_t> opElemente;
  std::uint16_t opElementAnzahl = 0;
  std::vector<plc::AS511Signal> s5Signale;
  std::vector<std::uint16_t> s5Liste;
  int s5Bytes = 0;
};

// Grouping: distinct connection ids in the order of first occurrence; the ordered list holds the
// window indexes grouped by connection. Pure.
struct Gruppierung {
  struct Gruppe {
    std::uint32_t connectionId = 0;
    std::uint32_t erstePosition = 0;
    std::uint32_t anzahl = 0;
  };
  std::vector<Gruppe> gruppen;
  std::vector<int> reihenfolge;
};
Gruppierung KurvenNachVerbindungGruppieren(const std::vector<std::uint32_t>& connectionIds);
// The window's first signal leads its recording: the ranges (bereiche.dat) and the marks
// (Flags.bin) follow its value file, and the display's time base its samples. When the read
// cycle leaves out the window indexes `ohne` among `anzahl` signals and the first is one of them,
// the first signal it reads must take that place: its index. None when the first signal is read
// or no signal is. Pure.
std::optional<std::uint32_t> VorzuziehendeKurve(std::uint32_t anzahl, const std::vector<std::uint32_t>& ohne);
// `ohne` after the signal at `quelle` moved to the window's first place (the ones before it move
// one place down). Pure.
std::vector<std::uint32_t> NachVorziehen(const std::vector<std::uint32_t>& ohne, std::uint32_t quelle);
// The window indexes among `anzahl` signals that are recorded, in window order: all but those in
// `ohne` (operands the controller cannot deliver, left out of the recording). Pure.
std::vector<std::uint32_t> AufgezeichneteSignale(std::uint32_t anzahl, const std::vector<std::uint32_t>& ohne);

// Numbers the group's requests by `passen` (PDU model or connection, see plc::AnfragenNummerieren)
// and builds its request frames from them.
void AnfragenSchneiden(Verbindungsgruppe& g, const std::function<int(int erster, int rest)>& passen);

// The run-time state of the recording window that the read cycle keeps (reset by the preparation).
struct AufzeichnungsLaufzeit {
  RingZustand ring;
  std::vector<SignalPlatz> plaetze;  // cycle-exact: where each recorded signal lies in a record
  // Window indexes of the signals the recording leaves out (the controller cannot deliver them):
  // the read cycle does not read them and the controller's recording code does not record them.
  std::vector<std::uint32_t> ohneWerte;
  std::vector<std::uint32_t> letzteWerte;
  std::uint32_t ringGroesse = 1000;
  int ringDb = 0;
  int varsDb = 0;  // the VARS data block of the recording blocks (start bits, control byte)
  // The permanent mode: the data blocks in the order the controller fills them, the next one to
  // read, the samples per block, the recorded signals in packing order (indexes into
  // ZyklusgenauSignale) and the byte-align flag.
  std::vector<std::uint16_t> datenDbs;
  std::size_t datenDbIndex = 0;
  std::uint32_t saetzeProBlock = 0;
  std::vector<int> packReihenfolge;
  bool byteAusrichten = false;
  std::uint32_t vorigeBlockTick = 0;  // of the previous data-block upload (0: none yet)
  std::uint32_t blockAbstandMs = 0;   // between the last two uploads
  bool permanentGespeichert = false;  // a block was stored: the next one's time follows on
  std::uint32_t letzteSekunden = 0;   // time of the last stored sample
  std::uint16_t letzteMs = 0;
  int quittungOffen = 0;  // a fetched data block whose acknowledgement failed (0: none)
  // Where the stop puts the controller's own program back from.
  std::string projektOrdner;
  bool komprimieren = false;
  std::atomic<bool> triggerAktiv{false};
  bool startBitsGeschrieben = false;
  bool pauseAnstehend = false;
  bool triggerStartGemeldet = false;
  bool triggerStoppGemeldet = false;
  std::uint32_t stopTick = 0;  // 0: stop time not reached
  // The stop settings were changed while the recording runs: the next read cycle forgets a stop
  // time reached before, so that the changed stop counts from then on.
  std::atomic<bool> stoppGeaendert{false};
  int steuerungsStops = 0;
  std::atomic<bool> pause{false};  // the window's pause flag (set while a STOP is handled)
  bool runPruefungErledigt = false;
  std::uint32_t startTick = 0;
  std::atomic<std::uint32_t> abfragePeriodeMs{0};
  std::atomic<int> ueberlaeufe{0};  // the ring's overflow count, for the window's label
  // Scan-exact read cycles not stored because they ended in the millisecond of the cycle stored
  // before them from their connection.
  std::atomic<std::uint64_t> gleicheMillisekunde{0};
  // Connection attempts of the read cycle after a lost connection (all connections).
  std::atomic<std::uint64_t> verbindungsVersuche{0};
  AbtastTakt takt;                  // scan-exact pacing (communication thread)
};

// The clock and the wait of the scan-exact pacing. Empty functions mean the monotonic clock and a
// wait on the communication thread (cut short by its abort request and its end); tests put in a
// fake pair.
struct TaktUhr {
  std::function<std::uint64_t()> jetztUs;
  // Waits until the clock shows `bisUs`; false when the wait was cut short.
  std::function<bool(std::uint64_t bisUs)> wartenBis;
};

// Steps that other modules and tests plug into a recording; each may be empty.
struct AufzeichnungsHaken {
  // The event check after a stored sample (first signal stored in this cycle); empty: the
  // window's events (Bedingungen.h).
  std::function<void(plc::VerbindungClass&, signale::GraphClass*)> ereignissePruefen;
  // A pending snapshot of a connection; true when it was taken. Empty: SnapShotSchreiben
  // (SnapShot.h).
  std::function<bool(plc::VerbindungClass&, int nummer)> snapShotSchreiben;
  // Stacks after a controller went to STOP. Empty: StacksSpeichern (StapelSicherung.h).
  std::function<void(plc::VerbindungClass&, std::uint32_t tick)> stacksSpeichern;
  // Called after each connection object is bound (InstanzAnlegen), before it connects: tests set
  // the TCP port of the instance here.
  std::function<void(plc::VerbindungClass&)> verbindungAngelegt;
  // Free disk space of the window's drive (nullopt when it cannot be read); default statvfs.
  std::function<std::optional<std::uint64_t>(const std::string& pfad)> freierSpeicher;
  // Size of the first signal's value file (nullopt when it cannot be read); default its size on
  // disk.
  std::function<std::optional<std::uint64_t>(const std::string& pfad)> dateiGroesse;
  // Compiles and loads the soft controller's programs; empty: SoftSpsVorbereiten (Bedingungen.h).
  std::function<bool(AufzeichnungsFenster&)> softSpsVorbereiten;
  // The result bit of the statement-list trigger FC11 (previous cycle); empty: TriggerErgebnis.
  std::function<bool()> triggerErgebnis;
  // Called on a communication thread woken for a scan-exact slot, before it looks whether the
  // turn is still to take (`vertreter`: one of the stand-in threads). Tests hold the main thread
  // here to see the stand-ins take the turns.
  std::function<void(bool vertreter)> zumZugGeweckt;
  // The period of the free-space and file-size check in ms; the test build of the program
  // shortens it.
  std::uint32_t speicherPruefungMs = 10000;
};
AufzeichnungsHaken& Haken();

// The process-wide recording.
class Aufzeichnung {
 public:
  static Aufzeichnung& Instanz();

  // The window that records (null when none). Set by the start before the thread is activated.
  AufzeichnungsFenster* Fenster() const { return fenster_.load(); }
  void FensterSetzen(AufzeichnungsFenster* f) { fenster_.store(f); }

  // The communication thread (the main window's, or a test's); null when none.
  void ThreadSetzen(TKomuThread* t) { thread_.store(t); }
  // Forgets `t` when it is the recording's thread.
  void ThreadZuruecknehmen(TKomuThread* t) { thread_.compare_exchange_strong(t, nullptr); }
  TKomuThread* Thread() const { return thread_.load(); }
  bool AbbruchAngefordert() const;

  std::vector<std::unique_ptr<Verbindungsgruppe>> gruppen;
  std::vector<int> reihenfolge;  // window indexes grouped by connection
  std::vector<std::unique_ptr<plc::VerbindungClass>> verbindungen;
  TriggerEinstellungen trigger;
  // Guards the fields of `trigger` that may change while the recording runs (see
  // TriggerAenderungenUebernehmen): the communication thread reads them under it.
  mutable std::mutex triggerSperre;
  AufzeichnungsLaufzeit laufzeit;

  // Per connection object (same index as `verbindungen`): the life sign's tick and counter.
  struct VerbindungsZusatz {
    std::uint32_t lebenszeichenTick = 0;
    bool lebenszeichenGeschrieben = false;
    std::uint8_t lebenszeichenZaehler = 0;
    // The stamp of the last read cycle stored from this connection (scan-exact).
    bool gespeichert = false;
    std::uint32_t letzteSekunden = 0;
    std::uint16_t letzteMs = 0;
  };
  std::vector<VerbindungsZusatz> zusatz;
  int Index(const plc::VerbindungClass& v) const;

  // Set while the ordered stop runs (GUI thread): a second stop meanwhile does nothing.
  bool stoppLaeuft = false;

  // Pause between two reconnect attempts (1000 ms; tests shorten it).
  std::atomic<std::uint32_t> wiederverbindenPauseMs{1000};
  // How long the stop keeps trying to put a cycle-exact recording's controller program back
  // while the controller cannot be reached (as long as it waits for a running step; tests
  // shorten it). At the end of the program it tries at most kEndeWiederherstellenFristMs.
  std::atomic<std::uint32_t> wiederherstellenFristMs{6000};
  static constexpr std::uint32_t kEndeWiederherstellenFristMs = 3000;

  // The pacing's clock; set only while no recording runs.
  TaktUhr taktUhr;
  std::uint64_t TaktJetztUs() const;
  // A time of TaktJetztUs' clock as a point of the steady clock, for a timed wait until it.
  static std::chrono::steady_clock::time_point TaktZeitpunkt(std::uint64_t us);
  bool TaktWartenBis(std::uint64_t bisUs);
  // The start of a schedule whose first read began at `startUs`, moved so that its slots fall
  // just past the wall clock's millisecond (see AbtastTakt::StartImTaktDerUhr).
  std::uint64_t TaktStartImTaktDerUhr(std::uint64_t startUs) const;

 private:
  std::atomic<AufzeichnungsFenster*> fenster_{nullptr};
  std::atomic<TKomuThread*> thread_{nullptr};
};

// ---- Read cycle (communication thread)
bool WerteLesen(plc::VerbindungClass& v, int dbNummer, bool offlineLesen);
bool LebenszeichenSchreiben(plc::VerbindungClass& v, int byteNummer);
void EventsPruefen(plc::VerbindungClass& v, signale::GraphClass* kurve);
bool ZyklusgenauStartBitsSetzen(plc::VerbindungClass& v, int varsDb, bool wert);
// The permanent mode's handshake on a data block: its ready flag DBX8.0, the acknowledgement
// (DBB8 := 0), and the control byte DBB0 := 0 of VARS that ends the recording in the controller.
bool DatenBereitLesen(plc::VerbindungClass& v, int db, bool* bereit);
bool DatenBereitQuittieren(plc::VerbindungClass& v, int db);
bool SteuerDBZuruecksetzen(plc::VerbindungClass& v, int db);
// One poll-step visit of a connection: pending snapshot, read cycle, pacing, RUN check. On a
// scan-exact schedule `faelligUs` is when the next visit is due (TaktJetztUs' clock; at once when
// that has passed), else 0; the caller waits for it.
bool VerbindungAbfragen(plc::VerbindungClass& v, std::uint64_t& faelligUs);
// Asks every connection for its RUN state; stops at the first failure or controller not in RUN.
bool BetriebszustandAllerVerbindungen(bool* run);

// ---- Preparation, start and stop (GUI thread)
// `nichtLesen`: window indexes of signals the read cycle leaves out (operands the controller
// refuses, which the start let go on without); they get no samples, the others record. The error
// protocol names them. The cycle-exact modes' recording code leaves them out too.
bool AufzeichnungVorbereiten(AufzeichnungsFenster& f, bool stoppzeitPruefen,
                             const std::vector<std::uint32_t>& nichtLesen = {});
// Whether any signal of the window holds samples, shown or in its value file (the first one may be
// a signal the last recording left out). Takes the window's lock.
bool FensterHatWerte(signale::FensterDaten& d);
// The window indexes of the signals the cycle-exact recording code records, in window order: the
// window's signals but those the preparation left out (AufzeichnungsLaufzeit::ohneWerte). The
// generated blocks, the records' layout and the readers all follow this one list.
std::vector<std::uint32_t> ZyklusgenauSignale(const signale::FensterDaten& d);
// The start after the start dialog's checks. `thread` is the communication thread.
void AufzeichnungStarten(AufzeichnungsFenster& f, TKomuThread& thread);
// The ordered stop; nothing unless `f` records.
void AufzeichnungStoppen(AufzeichnungsFenster& f);
void VerbindungenFreigeben();
// The trigger settings that may be changed while a window records (the start date and time, the
// stop type, date, time and delay, and the event texts) taken over from `neu` by the running
// recording, when `daten` is its window's; the start type, the statement-list trigger and the
// events' types and conditions stay as the recording was prepared with them. A changed stop
// counts anew: a stop time reached before no longer ends the recording after its delay. False
// when `daten` does not record.
bool TriggerAenderungenUebernehmen(const signale::FensterDaten& daten, const TriggerEinstellungen& neu);
// The language text of a stop code's box (0 for none).
int StopCodeText(int stopCode);
// The stop code with its reason, as the error protocol records it.
std::string StopCodeGrund(int stopCode);

// ---- The window timer's recording checks (GUI thread, every 100 ms)
// Every 10 s: free space below 10 MiB gives stop code 4, a first value file above 2000 MiB stop
// code 5. Returns true when the recording is to be stopped now (a stop code or stop request).
struct FensterTimerZustand {
  std::uint32_t letztePruefung = 0;
};
bool AufzeichnungsTimerSchritt(AufzeichnungsFenster& f, FensterTimerZustand& z, std::uint32_t jetzt);
// The pure rule of the 10 s check.
int SpeicherPruefen(std::optional<std::uint64_t> freiBytes, std::optional<std::uint64_t> ersteDateiBytes);
// Free space of the drive that holds `pfad` (nullopt when it cannot be read).
std::optional<std::uint64_t> FreierSpeicher(const std::string& pfad);

// [RECORDING] of the window's settings file; Sammeln collects it into a save the caller makes.
void AufzeichnungsSektionSchreiben(const std::string& crvPfad, std::uint32_t modus, bool aktiv);
void AufzeichnungsSektionSammeln(platform::ProfilStapel& stapel, std::uint32_t modus, bool aktiv);

}  // namespace aufzeichnung
