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
