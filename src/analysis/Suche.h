#pragma once
// The searches of a signal window over its value files: go to a time, the value and value-sequence
// search of one signal, and the multi-condition search over up to nine signals read in step. All
// compare raw recorded values; an INT signal's value is its low 16 bits taken as signed, as the
// table and the export show it. Pause markers are never hits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace analyse {

// The comparison of both searches: recorded value, operator, entered value. Its code is the index
// in the operator list (texts 1601..1606).
enum Vergleichsart : int {
  kGleich = 0,
  kUngleich = 1,
  kGroesser = 2,
  kGroesserGleich = 3,
  kKleiner = 4,
  kKleinerGleich = 5,
};
inline constexpr int kVergleichsartText = 1601;
inline constexpr int kVergleichsarten = 6;

// An entered value by the signal's type: DWORD unsigned, FLOAT a fraction (a decimal comma counts
// as a point), INT signed 16 bits, every other type signed 32 bits.
struct SuchWert {
  int typ = 0;
  std::int64_t ganz = 0;
  double gleit = 0.0;
};
SuchWert SuchWertLesen(const std::string& text, int datenTyp);
// True when `text` is a value the search of a signal of `datenTyp` can take as typed: a decimal
// integer (blanks, a sign, digits, nothing else) for every type but FLOAT, a decimal fraction (a
// comma counts as a point) for FLOAT. Anything else ("abc", "12x", "1.5" for an integer signal)
// would otherwise be searched as another number ("0", "12", "1") without a word.
bool SuchWertGueltig(const std::string& text, int datenTyp);
// `roh` compared with `wert` by `art`. `gleitAls32`: a FLOAT value is first made a 32-bit float
// (the multi-condition search); else the record's float is widened to double (the value search).
bool WertVergleichen(const SuchWert& wert, std::uint32_t roh, int art, bool gleitAls32 = false);
// One value of a sequence: integers equal, a FLOAT within 0.01.
bool FolgenWertPasst(const SuchWert& wert, std::uint32_t roh);
// Removes every blank of `text`.
std::string OhneLeerzeichen(const std::string& text);
// The values of a sequence text ("0,1,1"), blanks removed; empty when there is no part.
std::vector<std::string> FolgeZerlegen(const std::string& text);
inline constexpr std::size_t kMaxFolge = 99;

// ---- Value and sequence search of one signal

struct WertSuchAuftrag {
  std::string graPfad;
  int datenTyp = 0;
  bool folge = false;
  int art = kGleich;               // single value
  std::vector<SuchWert> werte;     // one value, or the sequence
  std::uint64_t ab = 0;            // first candidate record
  bool zaehlen = false;            // count every hit over the whole file
};
struct WertSuchErgebnis {
  bool geoeffnet = false;
  bool abgebrochen = false;
  bool gefunden = false;
  std::uint64_t index = 0;   // the hit (a sequence's first record)
  std::uint64_t anzahl = 0;  // hits counted
  std::uint32_t relMs = 0;   // the hit's time since the file's first record
};
// `fortschritt` gets 0..100 per block and returns false to stop (Esc).
WertSuchErgebnis WertSuchen(const WertSuchAuftrag& auftrag, const std::function<bool(int)>& fortschritt);

// The record after the last hit of the value search, kept for the whole program run (a search
// that continues starts there; a search over the whole file forgets it).
std::optional<std::uint64_t>& SuchLetzterTreffer();

// ---- Multi-condition search

struct MultiBedingung {
  std::string graPfad;
  int datenTyp = 0;
  int art = kGleich;
  SuchWert wert;
};
struct MultiSuchErgebnis {
  int nichtGeoeffnet = -1;  // the row whose value file cannot be opened
  bool abgebrochen = false;
  bool gefunden = false;
  std::uint64_t index = 0;  // the hit; without one the index the search stopped at
  std::uint32_t relMs = 0;  // the hit's time since the first row's first record
};
// Reads the files in step from record `ab` until every row holds at one record index; ends at the
// end of the shortest file.
MultiSuchErgebnis MultiSuchen(const std::vector<MultiBedingung>& zeilen, std::uint64_t ab,
                              const std::function<bool(int)>& fortschritt);
// Where the multi-condition search stopped last (the hit, or the end), for the whole program run.
std::optional<std::uint64_t>& MultiSuchLetzterDatensatz();

// The saved rows: keys "Multisuche%d" of the project file, value "%s,%d,%s" (operand, operator,
// value); the list ends at an entry without three parts ("-"). A value may itself hold commas (a
// FLOAT with a decimal comma): everything after the second comma is the value.
struct MultiZeile {
  std::string operand;
  int art = kGleich;
  std::string wert;
};
std::optional<MultiZeile> MultiZeileZerlegen(const std::string& text);
std::string MultiZeileText(const MultiZeile& zeile);
inline constexpr int kMaxMultiZeilen = 9;
std::vector<MultiZeile> MultiZeilenLesen(const std::function<std::string(const std::string& schluessel)>& lesen);
void MultiZeilenSchreiben(const std::vector<MultiZeile>& zeilen,
                          const std::function<void(const std::string& schluessel, const std::string& wert)>& schreiben);

// ---- Go to a time

// The five offset fields as typed.
struct ZeitVersatz {
  std::string tage, stunden, minuten, sekunden, millisekunden;
};
bool VersatzEingegeben(const ZeitVersatz& v);
// The first field that is neither empty nor a decimal integer (blanks, a sign, digits); nothing
// when all may be read.
std::optional<std::string> VersatzFehler(const ZeitVersatz& v);
// Days x 86,400,000 + hours x 3,600,000 + ...; 0 without an offset; past 32 bits the largest time.
std::uint32_t VersatzZiel(const ZeitVersatz& v);

enum class DatumErgebnis { Ok, Ungueltig, VorBeginn };
// The date "dd.mm.yyyy" of the program's calendar and the time "hh:mm" against the stamp of the
// window's first sample: the target (whole seconds since then) x 1000.
DatumErgebnis DatumZiel(const std::string& datum, const std::string& uhrzeit, std::uint32_t ersterStempel,
                        std::uint32_t& ziel);

}  // namespace analyse
