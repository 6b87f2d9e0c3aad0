#include "Abbruch.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

namespace {
thread_local const std::atomic<bool>* t_abbruch = nullptr;
}

bool AbbruchAngefordert() { return t_abbruch != nullptr && t_abbruch->load(std::memory_order_acquire); }

AbbruchBereich::AbbruchBereich(const std::atomic<bool>& signal) : vorher_(t_abbruch) { t_abbruch = &signal; }

AbbruchBereich::~AbbruchBereich() { t_abbruch = vorher_; }

bool AbbrechbarWarten(std::uint32_t ms) {
  using Uhr = std::chrono::steady_clock;
  const auto ende = Uhr::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (AbbruchAngefordert()) return false;
    const auto jetzt = Uhr::now();
    if (jetzt >= ende) return true;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - jetzt);
    std::this_thread::sleep_for(std::min(rest, std::chrono::milliseconds(kAbbruchScheibeMs)));
  }
}

}  // namespace platform
