#pragma once
// The controller preparation of the cycle-exact and offline recordings and the restore of the
// controller's own program.
//
// A preparation run picks free block numbers, copies the block templates of the mode into the
// project's backup folder, patches them (numbers, generated code, sizes), saves the controller's
// OB1, patches a copy of it to call the recording's MAIN block, checks the controller's memory and
// loads everything: the recording blocks first, the patched OB1 last. Every block it has loaded is
// kept in the rollback list, so that a failed run deletes exactly what it loaded. The restore
// loads the saved OB1 back and deletes every block named by a file of the backup folder.
//
// Threads: everything here may wait on the controller and runs away from the GUI thread (the
// preparation dialog hands it to core::ImHintergrund). Boxes and questions go through the message
// seam; the progress lines go to a function the caller gives.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Kurvenfenster.h"
#include "Mc7Bausteine.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "TriggerEinstellungen.h"

namespace plc {
class VerbindungClass;
}

namespace aufzeichnung {

// ---- Block numbers --------------------------------------------------------------------------------

struct ZyklusgenauBausteinnummern {
  std::uint16_t mainFc = 0, boolFc = 0, byteFc = 0, wordFc = 0, dwordFc = 0;
  std::uint16_t varsDb = 0;
  std::uint16_t pufferDb = 0;            // mode 2
  std::vector<std::uint16_t> ringDbs;    // mode 3 ring DBs, mode 1 data DBs (0: not assigned)
};

struct SignalBreiten {
  bool bits = false, b8 = false, b16 = false, b32 = false;
};
SignalBreiten BreitenDerSignale(const std::vector<Mc7Signal>& signale);

// The existing blocks of a type out of a block list (type code, number).
std::set<std::uint16_t> VorhandeneBausteine(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& liste,
                                            std::uint8_t typ);
// Free FC numbers from `start` up to, not including, `grenze`, given in the order MAIN, BOOL,
// BYTE, WORD, DWORD (only the widths used). True when every role got one.
bool FreieFCsVergeben(const std::set<std::uint16_t>& vorhanden, std::uint32_t start, std::uint32_t grenze,
                      const SignalBreiten& breiten, ZyklusgenauBausteinnummern& n);
// Free DB numbers from `start` up to, not including, `grenze`. Mode 2: VARS, then the buffer DB;
// mode 3: VARS, then the ring DBs; mode 1: the data DBs, then VARS (`n.ringDbs` holds one place
// per ring or data DB). True when every place got one.
bool FreieDBsVergeben(std::uint32_t modus, const std::set<std::uint16_t>& vorhanden, std::uint32_t start,
                      std::uint32_t grenze, ZyklusgenauBausteinnummern& n);

// ---- Sizes ----------------------------------------------------------------------------------------

// The ring of `einstellung` bytes in whole records of `satzLaenge` bytes, rounded up to even.
std::uint32_t RingBytesBerechnen(std::uint32_t einstellung, std::uint32_t satzLaenge);
// The refusal of a record layout a ring cannot carry (language text, 0 when it fits): a record
// longer than one ring read, or a ring setting smaller than one record.
int RingGroessePruefen(std::uint32_t einstellung, std::uint32_t satzLaenge);

// ---- The preparation run ---------------------------------------------------------------------------

struct VorbereitungsAuftrag {
  std::uint32_t modus = 2;             // 1 permanent, 2 dynamic, 3 offline
  plc::VerbindungClass* verbindung = nullptr;
  std::string projektOrdner;           // holds the backup folder
  std::string fensterOrdner;           // holds the compiled start condition FC12.MC7
  std::string vorlagenOrdner;          // the mode's templates; empty: the system folder's
  bool schnellStart = false;           // no confirmation
  bool ruhig = false;                  // an unattended start: its own failures show no box
  signale::KurvenfensterEinstellungen einstellungen;  // the numbers chosen go back into it
  TriggerEinstellungen trigger;
  std::vector<Mc7Signal> signale;

  // Progress lines (an empty text is an empty line).
  std::function<void(const std::string&)> fortschritt;
  // With the start condition: the analysis of the window's conditions (fills the trigger's
  // highest addresses); false refuses the run with the text it leaves in its second argument
  // (BedingungenLadenUndPruefen's).
  std::function<bool(TriggerEinstellungen&, int& verweigerung)> bedingungenPruefen;
  // Loads one block file into the controller; empty: the connection's download.
  std::function<bool(const std::string& pfad)> laden;
  // Waits `ms`; empty: a sleep.
  std::function<void(std::uint32_t ms)> warten;
};

// "__SYSTEM/MC7/", "__SYSTEM/mc7_off/" or "__SYSTEM/MC7_2/" of the program folder.
std::string VorlagenOrdner(std::uint32_t modus);

class ZyklusgenauVorbereitung {
 public:
  explicit ZyklusgenauVorbereitung(VorbereitungsAuftrag auftrag);

  // Up to the block numbers: the controller's OB1, the patch already there (restored first), the
  // operating state, the cycle times and the block list. Nothing is loaded.
  bool Pruefen();
  // The lines of the confirmation: the blocks to load with their roles.
  std::vector<std::string> BestaetigungsListe() const;
  std::uint32_t AktuelleZykluszeit() const { return zyklusAktuell_; }
  std::uint32_t MaxZykluszeit() const { return zyklusMax_; }
  // From the backup folder to the controller in RUN.
  bool Laden();
  // Pruefen, the confirmation (`bestaetigen`, not asked with the quick start) and Laden.
  bool Ausfuehren(const std::function<bool(const ZyklusgenauVorbereitung&)>& bestaetigen);

  // Puts the controller's own OB1 back when the patched one was loaded, then deletes the blocks
  // of the rollback list in the controller, in list order, up to the first failure. True when
  // everything went (nothing loaded included). The backup files of what went go with it, and the
  // backup folder too once nothing of it is in the controller any more.
  bool Zurueckrollen();

  const std::vector<std::string>& RueckrollListe() const { return rueckroll_; }
  // Something of this run is in the controller: a block of the rollback list or the patched OB1.
  bool HatGeladen() const { return !rueckroll_.empty() || ob1Geladen_; }
  // The last run ended because the controller in STOP was not to be started (question 1533).
  bool StartAbgelehnt() const { return startAbgelehnt_; }
  bool KommunikationsFehler() const { return kommFehler_; }
  // The text of the refusal that ended the last run, as its box showed it; empty when the run
  // ended without one of its own (the controller did not answer, a question was answered No).
  const std::string& Grund() const { return grund_; }
  // Text 1503 (the start condition uses more than the controller has): the dialog closes.
  bool Schliessen() const { return schliessen_; }
  const ZyklusgenauBausteinnummern& Nummern() const { return n_; }
  const signale::KurvenfensterEinstellungen& Einstellungen() const { return a_.einstellungen; }
  std::uint32_t RingBytes() const { return ringBytes_; }
  std::uint16_t DatenLaenge() const { return datenLaenge_; }
  // Mode 1: what the read cycle needs.
  const PermanentCode& Permanent() const { return permanent_; }
  std::uint32_t MesswerteProDB() const { return messwerteProDb_; }
  std::string SicherungsOrdner() const;

 private:
  bool PruefenDynamisch();
  bool PruefenPermanent();
  bool LadenDynamisch();
  bool LadenPermanent();
  bool Gemeinsam();         // steps shared by every mode before the numbers
  bool NummernVergeben();
  bool OrdnerAnlegen();
  // The backup folder made and the controller's OB1 saved in it; refused (and the copy deleted)
  // when that OB1 already carries the patch markers.
  bool SicherungAnlegen();
  bool Kopieren(const std::string& vorlage, const std::string& ziel);
  std::string Datei(const std::string& name) const;
  bool SpeicherPruefen(const std::vector<std::string>& dateien, const std::string& groessterDb);
  bool BlockLaden(const std::string& name, int text, int nummer);
  bool OB1Laden();
  bool RunPruefen(bool warteVorJedemVersuch);
  bool AGStartenNachFrage();
  void Zeile(const std::string& text);
  void Zeile(int nr);
  void Warten(std::uint32_t ms);
  bool Komm();  // a communication failure: flag set, false
  // After a failed upload: when the controller sent another block than the one asked for, the
  // connection's named failure goes to the list, the error protocol and (unless quiet) a box and
  // becomes the run's reason. False.
  bool UploadFehlgeschlagen();
  // The program is asked to end: nothing more goes into the controller. True then, with the
  // reason in the list and the error protocol once.
  bool EndeAngefordert();
  // The run's own refusal: its box, and its text kept as the reason the run ended.
  template <class... A>
  void FehlerMelden(int nr, const A&... args) {
    grund_ = core::SprachTextF(nr, args...);
    core::FehlerMeldungNr(nr, args...);
  }
  bool PufferUndOB1Patchen(const std::vector<std::uint16_t>& dbs, std::uint32_t groesse);

  VorbereitungsAuftrag a_;
  plc::VerbindungClass& v_;
  SignalBreiten breiten_;
  ZyklusgenauBausteinnummern n_;
  std::uint32_t zyklusAktuell_ = 0, zyklusMax_ = 0;
  std::uint32_t ringBytes_ = 0;
  std::uint16_t datenLaenge_ = 0;
  PermanentCode permanent_;
  std::uint32_t messwerteProDb_ = 0;
  std::vector<std::string> rueckroll_;
  bool ob1Geladen_ = false;
  bool ordnerAngelegt_ = false;  // the backup folder is this run's
  bool kommFehler_ = false;
  std::string grund_;
  bool schliessen_ = false;
  bool warImRun_ = false;
  bool startAbgelehnt_ = false;
};

// The numbers, ring and permanent-mode figures of a successful run into the recording's run-time
// state (after the recording's preparation, before its start).
void ZyklusgenauLaufzeitUebernehmen(const ZyklusgenauVorbereitung& p, std::uint32_t modus,
                                    const std::string& projektOrdner);

// The start of an offline recording after a successful run: the start bits in the controller, and
// the window's settings file and the program's last settings name the pending recording (its
// VARS block and ring size) until its data are fetched.
bool OfflineAufzeichnungStarten(plc::VerbindungClass& v, const ZyklusgenauVorbereitung& p, const std::string& crvPfad,
                                const std::string& projektDatei);

// ---- Restore ---------------------------------------------------------------------------------------

// Loads the saved OB1 back (asking text 1933 again after each failure), deletes every block named
// by a file of the backup folder whose name does not begin with 'O', compresses with
// `komprimieren`, and deletes the folder when everything went. Without a saved OB1 while the
// controller's OB1 carries the recording call, the controller cannot be put back: false.
// Without `nachfragen` a failed load of the saved OB1 ends it with false instead of question 1933.
bool PatchRueckgaengigMachen(plc::VerbindungClass& v, const std::string& projektOrdner, bool komprimieren,
                             bool nachfragen = true);

// When the controller's OB1 carries the recording call: asks 1178 with `fragen`, restores
// (failure, or an OB1 still carrying the call afterwards: 1179, false) and reports 1180 with
// `melden`. True also when nothing was patched.
bool OriginalProgrammWiederherstellen(plc::VerbindungClass& v, const std::string& projektOrdner, bool komprimieren,
                                      bool fragen, bool melden);

// The restore of a stop: connects (quietly) and puts the controller's own program back as
// PatchRueckgaengigMachen does, again and again while the controller cannot be reached, for at
// most `fristMs` (`pauseMs` between two tries). The blocks the controller then still holds, as the
// backup folder names them ("OB1" for the patched OB1 first); empty when its own program is back
// or nothing was patched.
std::vector<std::string> ProgrammZurueckBisFrist(plc::VerbindungClass& v, const std::string& projektOrdner,
                                                 bool komprimieren, std::uint32_t fristMs, std::uint32_t pauseMs);

}  // namespace aufzeichnung
