#pragma once
// The ranges of a signal window: consecutive stretches of records of the window's value files,
// each small enough for a display buffer, and their file bereiche.dat:
//   u32 record size (12), u32 version (3), u32 count n, n x {u32 first record, u32 record count,
//   u32 start in ms since the recording's first sample}, little-endian, no padding.
#include <cstdint>
#include <string>
#include <vector>

namespace signale {

inline constexpr std::uint32_t kMaxBereiche = 100000;
inline constexpr std::uint32_t kBereichSatzGroesse = 12;
inline constexpr std::uint32_t kBereicheVersion = 3;
inline constexpr std::uint32_t kBereicheKopfGroesse = 12;

struct Bereich {
  std::uint32_t ErsterSatz = 0;
  std::uint32_t SatzAnzahl = 0;
  std::uint32_t StartMs = 0;

  bool operator==(const Bereich&) const = default;
};

void BereichKodieren(const Bereich& b, std::uint8_t* aus);
Bereich BereichDekodieren(const std::uint8_t* ein);

// The range table of a window: at most 100000 entries, a count and the index of the shown range.
// After construction and after a reset it holds one empty range starting at record 0, time 0.
class BereichsTabelle {
 public:
  BereichsTabelle() { Zuruecksetzen(); }

  std::uint32_t Anzahl() const { return static_cast<std::uint32_t>(eintraege_.size()); }
  std::uint32_t Angezeigt() const { return angezeigt_; }
  void AngezeigtSetzen(std::uint32_t index) { angezeigt_ = index; }
  // True when the shown range is the newest one (a table of 0 entries counts as one).
  bool NeuesterAngezeigt() const {
    std::uint32_t n = Anzahl() == 0 ? 1 : Anzahl();
    return angezeigt_ == n - 1;
  }

  const Bereich& operator[](std::uint32_t i) const { return eintraege_[i]; }
  Bereich& operator[](std::uint32_t i) { return eintraege_[i]; }
  const Bereich& Letzter() const { return eintraege_.back(); }
  Bereich& Letzter() { return eintraege_.back(); }
  const std::vector<Bereich>& Eintraege() const { return eintraege_; }

  // Appends a range; false (and no change) when the table is full.
  bool Anhaengen(const Bereich& b);
  // No ranges at all (the state during a rebuild).
  void Leeren() { eintraege_.clear(); }
  // One empty range, range 0 shown.
  void Zuruecksetzen();
  // A count of 0 becomes one empty range.
  void MindestensEiner() {
    if (eintraege_.empty()) eintraege_.push_back(Bereich{});
  }
  void Ersetzen(std::vector<Bereich> eintraege) { eintraege_ = std::move(eintraege); }

  // The last range whose start is not after `relMs` (binary search over the starts); false when
  // the table is empty or the first range starts after it.
  bool BereichZuZeit(std::uint32_t relMs, std::uint32_t& index) const;

 private:
  std::vector<Bereich> eintraege_;
  std::uint32_t angezeigt_ = 0;
};

enum class BereicheLesen { Fehlt, Ok, Ungueltig };

// Writes the table, replacing the file as a whole (platform::DateiErsetzen): on failure the file
// stays as it was and errno tells why. With no ranges nothing is written and the result is true.
bool BereicheDateiSchreiben(const std::string& pfad, const BereichsTabelle& tabelle);
// Reads bereiche.dat into `eintraege`. Only a file whose header, size and chain of ranges are
// sound is taken: record size 12, version 3, 1..100000 ranges, exactly 12 + 12 x n bytes, range 0
// at record 0 and time 0, each range starting where the one before it ends, no range larger than
// a display buffer, and together exactly the `satzAnzahl` records of the value file (pass
// 0xFFFFFFFF when that is unknown). Anything else is Ungueltig and must be rebuilt from the value
// file.
BereicheLesen BereicheDateiLesen(const std::string& pfad, std::uint32_t satzAnzahl,
                                 std::vector<Bereich>& eintraege);
// The version word of the file; 0 when the file is missing or shorter than its header.
std::uint32_t BereicheDateiVersion(const std::string& pfad);

}  // namespace signale
