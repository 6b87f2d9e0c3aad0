#pragma once
// Value files (.GRA) and the window's mark file (Flags.bin) on disk: reading records by index,
// the first and last record, appending whole records, the marks kept in step with the first
// signal's records, and the time-to-record lookups that other parts of the program use directly.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "GraScanner.h"
#include "Messpunkt.h"

namespace signale {

// Size of a file in bytes; nullopt when it does not exist.
std::optional<std::uint64_t> DateiGroesse(const std::string& pfad);

// A value file opened for reading by record index. Holds the file only as long as it lives.
class GraLeser {
 public:
  explicit GraLeser(const std::string& pfad);
  ~GraLeser();
  GraLeser(const GraLeser&) = delete;
  GraLeser& operator=(const GraLeser&) = delete;

  bool Offen() const { return fd_ >= 0; }
  // Whole records in the file when it was opened (a partial last record does not count).
  std::uint32_t SatzAnzahl() const { return anzahl_; }
  bool SatzLesen(std::uint32_t index, GraSatz& satz) const;
  // Reads up to `n` records from `index` into `puffer` (n x 10 bytes); returns the records read.
  std::uint32_t SaetzeLesen(std::uint32_t index, std::uint32_t n, std::uint8_t* puffer) const;
  // The first record at or after `index` that is not a pause marker, looking at most `suchen`
  // records ahead; its index goes to `gefunden`.
  bool EchterSatzAb(std::uint32_t index, GraSatz& satz, std::uint32_t& gefunden,
                    std::uint32_t suchen = 0xFFFFFFFFu) const;
  // The same backwards from `index` (included).
  bool EchterSatzBis(std::uint32_t index, GraSatz& satz, std::uint32_t& gefunden,
                     std::uint32_t suchen = 64) const;

 private:
  int fd_ = -1;
  std::uint32_t anzahl_ = 0;
};

// First record and time span of a value file.
struct GraKopf {
  std::uint32_t satzAnzahl = 0;
  bool hatErsten = false;
  GraSatz erster;       // the first record that is not a pause marker
  GraSatz letzterSatz;  // the file's last record as it stands
  bool hatLetzten = false;
  GraSatz letzter;                   // the last record that is not a pause marker
  std::uint32_t spanneSekunden = 0;  // 0 for a file below 21 bytes
};
// False when the file does not exist or cannot be opened.
bool GraDateiKopfLesen(const std::string& pfad, GraKopf& kopf);
// The same through a scanner that is already open (its position moves).
bool GraDateiKopfLesen(GraScanner& scanner, GraKopf& kopf);

// The index of the first record (not a pause marker) whose time since the file's first record is
// at least `relMs`. Steps 1000 or 100 records at a time through large files before it looks at
// single records. False for a missing or empty file and for a time beyond the last record.
bool GraDateiIndexZuZeit(const std::string& pfad, std::uint32_t relMs, std::uint32_t& index);

// The same by halving the file.
bool GraDateiIndexZuZeitBinaer(const std::string& pfad, std::uint32_t relMs, std::uint32_t& index);

enum class SchreibErgebnis { Ok, NichtGeoeffnet, Kurz };

struct AnhaengeErgebnis {
  SchreibErgebnis ergebnis = SchreibErgebnis::NichtGeoeffnet;
  std::uint64_t saetzeVorher = 0;  // whole records before the write
  std::uint64_t geschrieben = 0;   // whole records added
};

// A seam for tests of full disks: given the bytes a write to a value file wants to put on disk, how
// many of them the disk takes (nullopt: all); fewer make the write short, as a full disk does.
using WertDateiSchreibGrenze = std::function<std::optional<std::size_t>(std::size_t bytes)>;
void WertDateiSchreibGrenzeSetzen(WertDateiSchreibGrenze grenze);

// Appends `saetze` encoded records to a value file, creating it when missing. A partial record
// at the end of the file (left by an earlier crash) is cut off first, and a short write is cut
// back to its whole records, so no later record is ever shifted.
AnhaengeErgebnis GraSaetzeAnhaengen(const std::string& pfad, const std::uint8_t* daten, std::uint32_t saetze);

// Cuts what a crash can leave behind a value file's last record: a tail of nothing but zero bytes
// (a file system gives blocks whose data never reached the disk back as zeros) that holds at least
// one whole record, down to the end of the last record that holds any other byte, less that record
// when it crosses the border of a 512-byte block at which the zeros may have begun (its rest was
// lost). The program never writes a record of zeros only (its seconds count from 2000). A tail of
// zeros longer than 64 MiB is no crash's and stays. Returns the file's size afterwards; nullopt
// when it cannot be read or cut.
std::optional<std::uint64_t> NullEndeAbschneiden(const std::string& pfad);

// Appends the marks of records [vorher, vorher + n) to Flags.bin. The file is first brought to
// exactly `vorher` entries (cut, or filled with 0), so it stays one entry per record of the
// first signal's value file. Ok only when all n entries were written.
SchreibErgebnis FlagsAnhaengen(const std::string& pfad, std::uint64_t vorher, const std::uint16_t* marken,
                               std::uint32_t n);
// Overwrites the mark of one record that is already in Flags.bin.
bool FlagSetzen(const std::string& pfad, std::uint64_t index, std::uint16_t marke);
// Reads the marks of records [erster, erster + n) into `marken`; entries the file does not hold
// are 0. Returns false when the file cannot be opened.
bool FlagsLesen(const std::string& pfad, std::uint32_t erster, std::uint32_t n, std::uint16_t* marken);

}  // namespace signale
