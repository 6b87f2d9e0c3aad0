#pragma once
// The pacing of a scan-exact recording: an absolute schedule on a monotonic clock. Slot k is due
// at start + k x interval; every connection visit of a poll step takes one slot (so a recording
// over several connections spends one interval per connection, as before). A late read does not
// move the later slots; a slot that has passed entirely while a read ran is skipped, never run
// twice. Pure logic: the caller passes the clock's readings and does the waiting.
#include <cstdint>

namespace aufzeichnung {

class AbtastTakt {
 public:
  // Starts the schedule: slot 0 is due at `jetztUs`, one slot every `intervallMs`.
  void Starten(std::uint64_t jetztUs, std::uint32_t intervallMs) {
    startUs_ = jetztUs;
    intervallUs_ = std::uint64_t{intervallMs} * 1000u;
    slot_ = 0;
    verpasst_ = 0;
    gestartet_ = true;
  }
  bool Gestartet() const { return gestartet_; }
  std::uint32_t IntervallMs() const { return static_cast<std::uint32_t>(intervallUs_ / 1000u); }

  // After the read of the current slot, at `jetztUs`: moves to the next slot and gives the time
  // it is due. When that slot's whole interval has already passed, the slots up to the one
  // running now are skipped (counted in Verpasst()) and the running one is due at once.
  std::uint64_t Naechster(std::uint64_t jetztUs) {
    ++slot_;
    if (intervallUs_ == 0) return jetztUs;
    const std::uint64_t faellig = FaelligUs(slot_);
    if (jetztUs >= faellig + intervallUs_) {
      const std::uint64_t laufend = (jetztUs - startUs_) / intervallUs_;
      verpasst_ += laufend - slot_;
      slot_ = laufend;
    }
    return FaelligUs(slot_);
  }

  std::uint64_t FaelligUs(std::uint64_t slot) const { return startUs_ + slot * intervallUs_; }

  // Where a schedule that is to start with a read at `startUs` (the read just done) starts instead
  // so that its slots fall kPhaseUs past the wall clock's millisecond: a sample's stamp, the wall
  // clock in ms read some microseconds after its slot, then falls into its slot's millisecond
  // every time, instead of now into it and now into the next one (which shows as intervals of 0
  // and 2 ms at 1 ms). `wandUsImMs` is the wall clock's microsecond within its millisecond at
  // the monotonic clock's `jetztUs` (not before `startUs`). The start moves back by less than a
  // millisecond, so the next slot never comes later than one interval after the read.
  static constexpr std::uint64_t kPhaseUs = 100;
  static std::uint64_t StartImTaktDerUhr(std::uint64_t startUs, std::uint64_t jetztUs, std::uint64_t wandUsImMs) {
    const std::uint64_t phase = (wandUsImMs % 1000u + 1000u - (jetztUs - startUs) % 1000u) % 1000u;
    const std::uint64_t zurueck = (phase + 1000u - kPhaseUs) % 1000u;
    return startUs >= zurueck ? startUs - zurueck : startUs;
  }
  std::uint64_t Slot() const { return slot_; }
  // Slots skipped since the start.
  std::uint64_t Verpasst() const { return verpasst_; }

 private:
  std::uint64_t startUs_ = 0;
  std::uint64_t intervallUs_ = 0;
  std::uint64_t slot_ = 0;
  std::uint64_t verpasst_ = 0;
  bool gestartet_ = false;
};

}  // namespace aufzeichnung
