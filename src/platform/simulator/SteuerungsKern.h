#pragma once
// The memory and operating state of one simulated S7 controller: process images (128 bytes of
// inputs followed by 128 bytes of outputs), flags, timers and counters (one byte per number),
// peripheral inputs and outputs, data blocks with their own sizes, RUN/STOP and a cycle counter.
//
// The class holds no globals: the simulated controller behind simulator connections owns one
// instance, the trigger soft controller another, and the two never share memory. An instance is
// not locked; its owner serialises access.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace platform::simulator {

enum class Bereich : std::uint8_t {
  Eingaenge,
  Ausgaenge,
  Merker,
  PeripherieEingaenge,
  PeripherieAusgaenge,
  Zeiten,
  Zaehler,
  Datenbaustein,
};

struct KernGroessen {
  std::size_t merker = 2048;
  std::size_t peripherieEingaenge = 1024;
  std::size_t peripherieAusgaenge = 1024;
  std::size_t zeiten = 256;
  std::size_t zaehler = 256;
};

// Operating states as the simulator's state call reports them.
inline constexpr std::uint16_t kCpuZustandStop = 1;
inline constexpr std::uint16_t kCpuZustandRun = 2;

class SteuerungsKern {
 public:
  static constexpr std::size_t kProzessabbildGroesse = 128;  // inputs; the outputs follow
  static constexpr std::uint32_t kMaxDatenbausteinGroesse = 65536;

  explicit SteuerungsKern(const KernGroessen& groessen = {});

  // Base pointers of the areas. The process image holds the inputs at +0..127 and the outputs
  // at +128..255. Valid for the life of the instance.
  std::uint8_t* EAZeiger() { return ea_.data(); }
  std::uint8_t* MerkerZeiger() { return merker_.data(); }
  std::uint8_t* ZeitenZeiger() { return zeiten_.data(); }
  std::uint8_t* ZaehlerZeiger() { return zaehler_.data(); }
  std::uint8_t* PeripherieEingaengeZeiger() { return periE_.data(); }
  std::uint8_t* PeripherieAusgaengeZeiger() { return periA_.data(); }

  // The size of an area in bytes (for timers and counters: numbers); for data blocks the size of
  // block `db`, 0 when it does not exist.
  std::size_t Groesse(Bereich bereich, std::uint16_t db = 0) const;

  // Copies `anzahl` bytes from `adresse` of the area. False (and nothing copied) when the range
  // does not lie wholly inside the area or the data block does not exist.
  bool Lesen(Bereich bereich, std::uint16_t db, std::uint32_t adresse, std::uint32_t anzahl,
             std::uint8_t* ziel) const;
  bool Schreiben(Bereich bereich, std::uint16_t db, std::uint32_t adresse, std::uint32_t anzahl,
                 const std::uint8_t* quelle);

  // Data blocks 1..65535 with 1..65536 bytes each; a block that exists is resized, its old
  // contents kept as far as they fit. False for number 0 or a size outside that range.
  bool DatenbausteinAnlegen(std::uint16_t nummer, std::uint32_t groesse);
  bool DatenbausteinLoeschen(std::uint16_t nummer);
  bool DatenbausteinVorhanden(std::uint16_t nummer) const;
  // Pointer to the bytes of a data block, null when it does not exist. Valid until the block is
  // resized or deleted.
  std::uint8_t* DatenbausteinZeiger(std::uint16_t nummer);
  std::vector<std::uint16_t> Datenbausteine() const;

  void Starten() { run_ = true; }
  void Stoppen() { run_ = false; }
  bool ImRun() const { return run_; }
  std::uint16_t CpuZustand() const { return run_ ? kCpuZustandRun : kCpuZustandStop; }

  // Counts finished program cycles.
  void ZyklusBeenden(std::uint64_t anzahl = 1) { zyklen_ += anzahl; }
  std::uint64_t Zyklen() const { return zyklen_; }

  // Clears every area, deletes all data blocks, resets the cycle counter and goes to STOP.
  void Urloeschen();

 private:
  std::uint8_t* BereichsDaten(Bereich bereich, std::uint16_t db, std::size_t* groesse);
  const std::uint8_t* BereichsDaten(Bereich bereich, std::uint16_t db, std::size_t* groesse) const;

  std::vector<std::uint8_t> ea_;
  std::vector<std::uint8_t> merker_;
  std::vector<std::uint8_t> zeiten_;
  std::vector<std::uint8_t> zaehler_;
  std::vector<std::uint8_t> periE_;
  std::vector<std::uint8_t> periA_;
  std::map<std::uint16_t, std::vector<std::uint8_t>> datenbausteine_;
  bool run_ = false;
  std::uint64_t zyklen_ = 0;
};

}  // namespace platform::simulator
