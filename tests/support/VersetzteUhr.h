#pragma once
// The local clock of the program (core::UhrSetzen) running on with the steady clock from the time
// it was set, plus a shift the test adds to: a time gap in what is recorded, without waiting it
// out. The destructor puts back the system's clock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "Zeitstempel.h"

namespace testhilfe {

class VersetzteUhr {
 public:
  VersetzteUhr() : stand_(std::make_shared<Stand>()) {
    core::UhrSetzen({});
    const core::LokaleZeit z = core::LokaleZeitLesen();
    stand_->startMs = std::uint64_t{core::DatumRecordZuSekunden(z.datum)} * 1000u + z.millisekunden;
    stand_->beginn = std::chrono::steady_clock::now();
    // The clock holds its state by a shared pointer: a reader that took the function just before
    // the destructor ran still reads valid data.
    core::UhrSetzen([s = stand_] {
      const auto vergangen = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - s->beginn).count();
      const std::uint64_t ms = s->startMs + static_cast<std::uint64_t>(vergangen) + s->versatzMs.load();
      core::LokaleZeit l;
      l.datum = core::SekundenZuDatumRecord(static_cast<core::SekundenZeitstempel>(ms / 1000u));
      l.millisekunden = static_cast<std::uint16_t>(ms % 1000u);
      return l;
    });
  }
  ~VersetzteUhr() { core::UhrSetzen({}); }
  VersetzteUhr(const VersetzteUhr&) = delete;
  VersetzteUhr& operator=(const VersetzteUhr&) = delete;

  // From now on the clock reads `ms` later.
  void Vorstellen(std::uint32_t ms) { stand_->versatzMs += ms; }

 private:
  struct Stand {
    std::uint64_t startMs = 0;
    std::chrono::steady_clock::time_point beginn;
    std::atomic<std::uint64_t> versatzMs{0};
  };
  std::shared_ptr<Stand> stand_;
};

// The seconds and milliseconds of a clock whose date, hour and minute a test holds still: they run
// on with the steady clock from `beginn`, so that samples read one after another keep stamps of
// their own (a recording stores no two records of a signal in one millisecond).
inline void SekundenLaufenLassen(core::LokaleZeit& z, std::chrono::steady_clock::time_point beginn) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beginn)
          .count();
  z.datum.sekunde = static_cast<std::uint8_t>(ms / 1000 % 60);
  z.millisekunden = static_cast<std::uint16_t>(ms % 1000);
}

}  // namespace testhilfe
