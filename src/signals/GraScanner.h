#pragma once
// The one way to read many records of a value file (.GRA): large sequential reads into one
// reusable block, records decoded where they lie, 64-bit record indices. The record count is
// taken once when the scanner opens the file: value files only grow, so what a scan visits is
// exactly the whole records present at that moment, however much the recording appends while it
// runs (a partial last record is not counted).
//
//   GraScanner s(pfad);
//   if (!s.Offen()) ...;
//   bool ok = s.Durchlaufen([&](const GraSaetze& b) {
//     for (std::uint32_t i = 0; i < b.Anzahl(); ++i)
//       if (!b.Pause(i)) Verwenden(b.Index(i), b.ZeitMs(i), b.Wert(i));
//     return true;  // false stops the scan
//   });
//
// Several files in step (records with the same index side by side): one scanner per file, the
// same block size and position, then `Naechste()` on each in turn.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "Messpunkt.h"

namespace signale {

class GehalteneDatei;

// Records of one scan block (320 KiB): large enough for the disk, small enough to stay in the
// processor's cache while the records are decoded.
inline constexpr std::uint32_t kScanBlockSaetze = 32768;

// A run of consecutive records of a value file as they lie in memory. Valid until the scanner
// that gave it reads again.
class GraSaetze {
 public:
  GraSaetze() = default;
  GraSaetze(const std::uint8_t* daten, std::uint32_t anzahl, std::uint64_t erster)
      : daten_(daten), anzahl_(anzahl), erster_(erster) {}

  std::uint32_t Anzahl() const { return anzahl_; }
  bool Leer() const { return anzahl_ == 0; }
  // File index of record i of the run.
  std::uint64_t Index(std::uint32_t i) const { return erster_ + i; }
  std::uint64_t ErsterIndex() const { return erster_; }

  std::uint32_t Sekunden(std::uint32_t i) const { return U32Lesen(Satz(i)); }
  std::uint16_t Millisekunden(std::uint32_t i) const { return U16Lesen(Satz(i) + 4); }
  std::uint32_t Wert(std::uint32_t i) const { return U32Lesen(Satz(i) + 6); }
  bool Pause(std::uint32_t i) const { return IstPause(Sekunden(i)); }
  // Seconds x 1000 + milliseconds in 32-bit wrap-around (meaningless for a pause marker).
  std::uint32_t ZeitMs(std::uint32_t i) const { return SatzZeitMs(Sekunden(i), Millisekunden(i)); }
  GraSatz Dekodiert(std::uint32_t i) const { return GraSatzDekodieren(Satz(i)); }
  // The raw bytes: Anzahl() x 10.
  const std::uint8_t* Daten() const { return daten_; }

 private:
  const std::uint8_t* Satz(std::uint32_t i) const { return daten_ + std::size_t{i} * kSatzGroesse; }

  const std::uint8_t* daten_ = nullptr;
  std::uint32_t anzahl_ = 0;
  std::uint64_t erster_ = 0;
};

// A file as fstat found it: which file it is, its size and the time of its last change (of content
// or metadata, to the nanosecond the file system keeps).
struct DateiStand {
  std::uint64_t geraet = 0;
  std::uint64_t knoten = 0;
  std::uint64_t groesse = 0;
  std::int64_t geaendertNs = 0;
};

class GraScanner {
 public:
  static constexpr std::uint64_t kBisEnde = std::numeric_limits<std::uint64_t>::max();

  // Opens the file read-only and takes its record count. `blockSaetze` (at least 1) is the most
  // records one read brings in. `folge`: the file is read front to back, and the kernel is asked
  // to read further ahead; a scanner for a few places of the file (a range, its ends) saves that
  // call.
  explicit GraScanner(const std::string& pfad, std::uint32_t blockSaetze = kScanBlockSaetze, bool folge = true);
  // The same through the file `gehalten` holds for `pfad` (see GehalteneDatei.h), for a few
  // places of a file read again and again (range loads): the kernel's read-ahead carries on from
  // the read before. The held file carries the sequential mark GehalteneDatei gives it.
  GraScanner(GehalteneDatei& gehalten, const std::string& pfad, std::uint32_t blockSaetze = kScanBlockSaetze);
  ~GraScanner();
  GraScanner(const GraScanner&) = delete;
  GraScanner& operator=(const GraScanner&) = delete;

  bool Offen() const { return fd_ >= 0; }
  // The file when it was opened (all 0 when it could not be).
  const DateiStand& Stand() const { return stand_; }
  // Whole records when the file was opened; 0 when it could not be opened.
  std::uint64_t SatzAnzahl() const { return anzahl_; }
  // A read brought fewer bytes than the file held when it was opened (it was cut meanwhile), or
  // failed. A scan that meets this ends early.
  bool Fehler() const { return fehler_; }

  // The record the next `Naechste()` starts with; a position past the end is taken as the end.
  std::uint64_t Position() const { return position_; }
  void Positionieren(std::uint64_t index) { position_ = index < anzahl_ ? index : anzahl_; }

  // The next block of up to `blockSaetze` records from the position on; the position moves past
  // it. Empty at the end and after a failed read.
  GraSaetze Naechste();

  // Records [von, von + n) in one run, n cut to the file (the block grows to n when needed); the
  // position moves past them. Empty when `von` lies at or past the end or the read failed.
  GraSaetze Lesen(std::uint64_t von, std::uint32_t n);

  // Records [von, von + n) (cut to the file) into `ziel` (n x 10 bytes); the whole records read.
  // Touches neither the position nor the block, so several threads may call it at once.
  std::uint32_t LesenNach(std::uint64_t von, std::uint32_t n, std::uint8_t* ziel) const;

  // One record; false past the end or when the read fails. Does not move the position.
  bool SatzLesen(std::uint64_t index, GraSatz& satz);

  // Hands the records [von, bis) (bis cut to the file) to `block` one block at a time, in file
  // order. `block` takes a const GraSaetze& and returns false to stop the scan. True when every
  // record was visited; false when the file is not open, a read failed, or `block` stopped.
  template <class F>
  bool Durchlaufen(F&& block, std::uint64_t von = 0, std::uint64_t bis = kBisEnde) {
    if (!Offen()) return false;
    if (bis > anzahl_) bis = anzahl_;
    Positionieren(von);
    while (position_ < bis) {
      const std::uint64_t rest = bis - position_;
      const GraSaetze b = LesenIntern(position_, rest < blockSaetze_ ? static_cast<std::uint32_t>(rest) : blockSaetze_);
      if (b.Leer()) return false;
      if (!block(b)) return false;
    }
    return true;
  }

 private:
  bool BlockBereit(std::uint32_t n);
  GraSaetze LesenIntern(std::uint64_t von, std::uint32_t n);

  int fd_ = -1;
  bool schliessen_ = true;  // fd_ is the scanner's own, not a held one
  DateiStand stand_;
  std::uint64_t anzahl_ = 0;
  std::uint64_t position_ = 0;
  std::uint32_t blockSaetze_;
  std::unique_ptr<std::uint8_t[]> puffer_;
  std::uint32_t pufferSaetze_ = 0;
  bool fehler_ = false;
};

// The pieces every reader of value files shares.
// Opens a regular file read-only and gives its size; -1 for anything else.
int DateiLesendOeffnen(const std::string& pfad, std::uint64_t& groesse);
// pread until `n` bytes, the end of the file or an error; the bytes read.
std::size_t AllesLesen(int fd, void* ziel, std::size_t n, std::uint64_t pos);

}  // namespace signale
