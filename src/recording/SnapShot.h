#pragma once
// Snapshots of controller memory: the snapshot ranges (one process-wide table, stored in
// `.SnapShot` files of 216-byte records), the snapshot files "SNAPSHOTS/*.ssbin" (per range a
// 184-byte block header and the range's data) that an event writes while a recording runs, and
// their evaluation: the bytes of an operand found in a snapshot file and shown as text.
//
// The range table belongs to the recording: the GUI changes it only while no recording runs, the
// communication thread reads it while one does.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plc {
class VerbindungClass;
}

namespace aufzeichnung {

class AufzeichnungsFenster;

// Area codes of the ranges (the operand code of the area's byte form).
inline constexpr std::uint16_t kSnapEingaenge = 0x1101;
inline constexpr std::uint16_t kSnapAusgaenge = 0x2101;
inline constexpr std::uint16_t kSnapMerker = 0x0101;
inline constexpr std::uint16_t kSnapTimer = 0x5401;
inline constexpr std::uint16_t kSnapZaehler = 0x6401;
inline constexpr std::uint16_t kSnapDatenbaustein = 0x7101;
inline constexpr std::uint16_t kSnapPeripherie = 0x3101;
// The codes in the order of the range dialog's name list (language texts 1873..1879).
inline constexpr std::array<std::uint16_t, 7> kSnapBereichsCodes = {
    kSnapEingaenge, kSnapAusgaenge, kSnapMerker, kSnapTimer, kSnapZaehler, kSnapDatenbaustein, kSnapPeripherie};

inline constexpr std::size_t kSnapShotBereichGroesse = 216;
inline constexpr std::size_t kSnapShotKommentarGroesse = 206;  // with its terminating zero
inline constexpr std::size_t kSnapShotBlockKopfGroesse = 184;
inline constexpr int kMaxSnapShotBereiche = 100;

// One snapshot range: bytes from `start` on, or `laenge` timers or counters from number `start`.
struct SnapShotBereich {
  std::uint16_t code = 0;
  std::uint16_t start = 0;
  std::uint16_t laenge = 0;
  std::uint16_t db = 0;  // data-block ranges only
  std::string kommentar;
  bool operator==(const SnapShotBereich&) const = default;
};

std::array<std::uint8_t, kSnapShotBereichGroesse> SnapShotBereichKodieren(const SnapShotBereich& b);
SnapShotBereich SnapShotBereichDekodieren(std::span<const std::uint8_t, kSnapShotBereichGroesse> satz);

// A range the writer can take: a known code, length >= 1 and start + 2 x length < 65535 (so that
// the data of timers and counters, two bytes each, fits the block's 16-bit length).
bool SnapShotBereichGueltig(std::uint16_t code, int start, int laenge);
// Bytes a range's block holds: timers and counters two per number.
std::uint16_t SnapShotDatenLaenge(const SnapShotBereich& b);

// The process-wide range table.
std::vector<SnapShotBereich>& SnapShotBereiche();
// Replaces the table with the records of `datei` (size / 216 records; at most 100 are taken, the
// rest is ignored). No file: an empty table and true. False when the file could not be read
// completely; the table then keeps the records read.
bool SnapShotBereicheLaden(const std::string& datei);
// Writes the table to `datei` (created anew) and stamps the save tick. An empty table writes
// nothing (the file keeps its content) and gives true. False when the file could not be written.
bool SnapShotBereicheSpeichern(const std::string& datei);

// "MB10 - MB19", "DB5.DBB0 - DB5.DBB99", "T3 - T7" in the area letters of the current language;
// nullopt for an unknown code.
std::optional<std::string> BereichAlsText(std::uint16_t code, std::uint16_t start, std::uint16_t laenge,
                                          std::uint16_t db);

// The result of merging a new range into the table.
struct Zusammenfassung {
  int index = -1;          // the range it was merged into; -1: none touches it
  bool gewachsen = false;  // that range grew (false: the new one lay inside it)
};
// Merges the range (code, start, laenge, db) into the first range of `tabelle` other than index
// `ausser` (-1: none) with the same area (and DB number) that it overlaps or touches. A merge
// whose result would not be a valid range (SnapShotBereichGueltig) is not made.
Zusammenfassung BereicheZusammenfassen(std::vector<SnapShotBereich>& tabelle, int ausser, std::uint16_t code,
                                       std::uint16_t start, std::uint16_t laenge, std::uint16_t db);

// ---- Snapshot files ------------------------------------------------------------------------

struct SnapShotBlockKopf {
  std::uint16_t ereignis = 0;  // event row index (0 for row 1)
  std::uint16_t code = 0;
  std::uint16_t start = 0;
  std::uint16_t laenge = 0;  // data bytes that follow
  std::uint16_t db = 0;
  std::uint32_t tick = 0;          // the millisecond tick when the block was written
  std::uint32_t msSeitBeginn = 0;  // milliseconds since the snapshot began
};
std::array<std::uint8_t, kSnapShotBlockKopfGroesse> SnapShotBlockKopfKodieren(const SnapShotBlockKopf& k);

// "Y-MM-DD_hh-mm-ss-c-Bed<ereignis>-(<nummer>).ssbin".
std::string SnapShotDateiName(std::uint16_t jahr, std::uint16_t monat, std::uint16_t tag, std::uint16_t stunde,
                              std::uint16_t minute, std::uint16_t sekunde, std::uint16_t hundertstel,
                              int ereignis, int nummer);

// The blocks of a snapshot file as far as they are whole: a header that does not give 184 as its
// size or whose data runs past the end of the file ends the walk.
struct SnapShotBlock {
  SnapShotBlockKopf kopf;
  std::span<const std::uint8_t> daten;
};
std::vector<SnapShotBlock> SnapShotBloecke(std::span<const std::uint8_t> datei);

// `anzahl` bytes (0 counts as 1) of the area `code` from `start` on (data blocks: of DB `db`)
// from the first block that holds all of them. Timers and counters: `start` is a number and two
// bytes are taken. Empty when no block holds them.
std::optional<std::vector<std::uint8_t>> SnapShotBytesHolen(std::span<const std::uint8_t> datei, std::uint16_t code,
                                                            int start, int db, int anzahl);

// The time value of a snapshot (the milliseconds of its last block); 0 without blocks.
std::uint32_t SnapShotZeitWert(std::span<const std::uint8_t> datei);

// The value text of an operand in format `format` (a type name) from a snapshot file: "TRUE" /
// "FALSE", "0x%02X, %ddez", an S5TIME text, "C#%03d", "%udez, 0x%04X", ... Language text 1865
// for an operand that does not parse or whose area a snapshot cannot hold, 1866 when the file
// does not hold its bytes, "" for a format that does not fit the operand's width.
std::string SnapShotVariableAuswerten(std::string_view operand, std::string_view format,
                                      std::span<const std::uint8_t> datei);

// ---- The evaluation's lists -----------------------------------------------------------------

// The variable list of the evaluation: operand, format, value and comment per row.
using SnapShotVariable = std::array<std::string, 4>;
// "Default.SnapShotVar": one line per row, the four cells joined by ';' (Windows-1252, CRLF),
// the list's trailing empty row included. Reading splits each line (at most 900 characters) at
// ';' by position; a stored value only tells that the row had one (language text 1866 until it
// is evaluated again). The list read always ends with one empty row. Nullopt when the file cannot
// be opened.
std::optional<std::vector<SnapShotVariable>> SnapShotVariablenLesen(const std::string& datei);
bool SnapShotVariablenSchreiben(const std::string& datei, const std::vector<SnapShotVariable>& zeilen);

// Snapshot file names in the order the snapshots were taken: by date and time to the second,
// then by the hundredths (written without leading zeros, so "-10-" would sort before "-9-" as
// text), then by the whole name.
void SnapShotNamenSortieren(std::vector<std::string>& namen);
// The date part of a snapshot file name (up to the first '_').
std::string SnapShotDatum(const std::string& name);
// The dates of the names, each once, in the order of the names.
std::vector<std::string> SnapShotDaten(const std::vector<std::string>& namen);
// One row of the file list for a date.
struct SnapShotZeile {
  int nummer = 0;        // counted from 0 within the date
  int ereignis = 0;      // the event row index after "Bed"
  std::string uhrzeit;   // "hh:mm:ss"
  std::size_t index = 0; // the file's index in `namen`
};
std::vector<SnapShotZeile> SnapShotZeilen(const std::vector<std::string>& namen, const std::string& datum);

// ---- Writing (communication thread) --------------------------------------------------------

// One snapshot file of all ranges of the table for event row `ereignis` into the window's
// SNAPSHOTS folder. Failures are posted to the window as system messages (texts 1884..1886);
// true when every range was read and written. The window gets a marker for the file only then.
bool SnapShotSchreiben(plc::VerbindungClass& v, AufzeichnungsFenster& f, int ereignis);

// ---- The old snapshots at a new start -------------------------------------------------------

// The snapshots of the previous recording go only once the new one has started. Before the start
// the window folder's "SNAPSHOTS/" moves aside to "SNAPSHOTS~/" (an older one there goes first);
// a start that fails puts it back, a start that succeeds deletes it. (The snapshots cannot be
// deleted from their folder after the start: the new recording may take one at once.) False when
// the folder exists and could not be moved.
bool AlteSnapShotsBeiseitelegen(const std::string& fensterOrdner);
void AlteSnapShotsZuruecklegen(const std::string& fensterOrdner);
bool AlteSnapShotsLoeschen(const std::string& fensterOrdner);

}  // namespace aufzeichnung
