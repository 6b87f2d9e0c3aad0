#pragma once
// Copying a signal window: a new window folder beside the source in the project folder, either
// a full copy, a copy without recorded data (same signals and settings), or a copy of only the
// records between two cursor times. The copy dialog and the unattended callers (the daily
// roll-over of a continuous recording, the unattended start) both end here; nothing in this file
// shows a box, failures come back with their language text.
#include <cstdint>
#include <string>

namespace signale {

enum class KopierArt { Vollstaendig, OhneDaten, Auswahl };

struct KopierAuftrag {
  std::string projektOrdner;  // the project folder (a trailing '/' is added when missing)
  std::string quellName;      // the source window's folder name
  std::string neuerName;      // the new window's folder name
  KopierArt art = KopierArt::Vollstaendig;
  // Auswahl: relative ms at the time cursor and at the difference cursor (either order).
  std::uint32_t zeitCursorMs = 0;
  std::uint32_t differenzCursorMs = 0;
};

enum class KopierFehler {
  Keiner,
  NameUngueltig,  // a name that could leave the project folder (text 9400)
  QuelleFehlt,    // the source folder does not exist (text 9740)
  ZielVorhanden,  // a folder of the new name exists (text 1085)
  AuswahlLeer,    // the value files hold no record at the first cursor time (text 9741)
  Kopieren,       // a folder, file or record could not be copied (text 1086)
};

struct KopierErgebnis {
  KopierFehler fehler = KopierFehler::Keiner;
  int textNr = 0;          // the language text of the failure, 0 on success
  std::string meldung;     // that text in the current language
  std::string name;        // the name that texts 9400 and 9740 show
  std::string zielOrdner;  // the new window folder, with '/'
  std::string crvPfad;     // its settings file
  // Auswahl: the records of the source's value files that were copied, and the label offset.
  std::uint32_t ersterSatz = 0;
  std::uint32_t letzterSatz = 0;
  std::uint32_t beschriftungsOffsetMs = 0;

  bool Ok() const { return fehler == KopierFehler::Keiner; }
};

// The name offered for a copy: the first "<source> (n)" for n = 2, 3, ... whose folder does not
// exist in the project folder (compared without regard to case).
std::string KopieNameVorschlagen(const std::string& projektOrdner, const std::string& quellName);

// The records of the selected time range in a value file: with t1 <= t2 (exchanged when not),
// erster = the record at t1 less one (unless it is record 0), letzter = the record at t2; a t2
// beyond the last record's time takes the last record. False when the file holds no record at
// or after t1.
bool AuswahlSaetzeBestimmen(const std::string& graPfad, std::uint32_t t1, std::uint32_t t2,
                            std::uint32_t& erster, std::uint32_t& letzter);

// The copy without data: creates `ziel` and copies every file of `quelle` into it except value
// files (*.GRA), bereiche.dat and Flags.bin (all without regard to case). Subfolders (background
// signals, snapshots, stack dumps) and anything that is not a plain file are left out.
bool OhneDatenKopieren(const std::string& quelle, const std::string& ziel);

// Copies records erster..letzter (inclusive) of every value file of `quelle` into a file of the
// same name in `ziel`, and with them the marks of Flags.bin and the ranges of bereiche.dat cut to
// the same records (a bereiche.dat that is missing or unsound is left out: the new window then
// rebuilds its ranges). False when a record cannot be read or written.
bool AuswahlDatenKopieren(const std::string& quelle, const std::string& ziel, std::uint32_t erster,
                          std::uint32_t letzter);

// The whole command: checks both names, the source and the target, copies by the kind, and
// writes CreateTicks (now) and CreateTicksNeu into the new settings file, for Auswahl also
// BeschriftungsOffsetMS = the earlier cursor time. A copy that fails half-way removes the folder
// it created, so that the name can be used again.
KopierErgebnis FensterKopieren(const KopierAuftrag& auftrag);

}  // namespace signale
