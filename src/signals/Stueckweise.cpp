#include "Stueckweise.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace signale {

namespace {

inline void Kurz() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Workers keep looking for the next call for a short while after one ends before they sleep:
// loads come in quick succession, and waking a sleeping thread costs more than a stretch.
constexpr auto kWachBleiben = std::chrono::microseconds(200);

// Processors this process may run on: those of its affinity mask (a container or `taskset` may
// allow fewer than the machine has), else all of them. Workers beyond that would only take turns
// with the calling thread on the same processors, and their waiting spins would steal its time.
unsigned NutzbareKerne() {
#if defined(__linux__)
  cpu_set_t menge;
  CPU_ZERO(&menge);
  if (::sched_getaffinity(0, sizeof menge, &menge) == 0) {
    const int n = CPU_COUNT(&menge);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  return std::thread::hardware_concurrency();
}

class Arbeiter {
 public:
  Arbeiter() {
    const unsigned kerne = std::clamp(NutzbareKerne(), 1u, 4u);
    for (unsigned i = 1; i < kerne; ++i) threads_.emplace_back([this] { Schleife(); });
  }
  ~Arbeiter() {
    {
      std::lock_guard lock(m_);
      ende_ = true;
      endeSichtbar_.store(true);
    }
    neu_.notify_all();
    for (auto& t : threads_) t.join();
  }

  unsigned Breite() const { return static_cast<unsigned>(threads_.size()) + 1; }

  void Ausfuehren(unsigned anzahl, const std::function<void(unsigned)>& arbeit) {
    std::unique_lock auftrag(auftrag_, std::try_to_lock);
    if (!auftrag.owns_lock() || threads_.empty() || anzahl < 2) {
      for (unsigned i = 0; i < anzahl; ++i) arbeit(i);
      return;
    }
    arbeit_ = &arbeit;
    anzahl_ = anzahl;
    naechster_.store(0);
    offen_.store(anzahl);  // from here on workers may join
    {
      std::lock_guard lock(m_);
      ++runde_;
      rundeSichtbar_.store(runde_);
      if (schlafend_ > 0) neu_.notify_all();
    }
    Mitarbeiten();
    // The rest are short: wait for them without sleeping.
    for (unsigned i = 0; offen_.load() != 0 || aktiv_.load() != 0; ++i) {
      if (i < 4096) {
        Kurz();
      } else {
        std::this_thread::yield();
      }
    }
    arbeit_ = nullptr;
  }

 private:
  // Takes stretches of the current call until none is left.
  void Mitarbeiten() {
    unsigned erledigt = 0;
    for (;;) {
      const unsigned i = naechster_.fetch_add(1);
      if (i >= anzahl_) break;
      (*arbeit_)(i);
      ++erledigt;
    }
    if (erledigt > 0) offen_.fetch_sub(erledigt);
  }

  // Joins a call that is under way; the caller waits for `aktiv_` before it forgets the work.
  void Beitreten() {
    aktiv_.fetch_add(1);
    if (offen_.load() != 0) Mitarbeiten();
    aktiv_.fetch_sub(1);
  }

  void Schleife() {
    std::uint64_t gesehen = 0;
    for (;;) {
      // Look for a new call for a short while, then sleep until one comes.
      const auto bis = std::chrono::steady_clock::now() + kWachBleiben;
      bool neu = false;
      for (unsigned i = 1;; ++i) {
        if (rundeSichtbar_.load() != gesehen || endeSichtbar_.load()) {
          neu = true;
          break;
        }
        Kurz();
        if ((i & 255u) == 0 && std::chrono::steady_clock::now() >= bis) break;
      }
      if (!neu) {
        std::unique_lock lock(m_);
        ++schlafend_;
        neu_.wait(lock, [&] { return ende_ || runde_ != gesehen; });
        --schlafend_;
      }
      // Without the lock: the workers that saw the call would otherwise queue for it one after
      // the other, and the last would start its stretch late.
      if (endeSichtbar_.load()) return;
      gesehen = rundeSichtbar_.load();
      Beitreten();
    }
  }

  std::mutex auftrag_;  // one call at a time owns the workers
  std::mutex m_;
  std::condition_variable neu_;
  std::vector<std::thread> threads_;
  const std::function<void(unsigned)>* arbeit_ = nullptr;
  unsigned anzahl_ = 0;
  std::atomic<unsigned> naechster_{0};
  std::atomic<unsigned> offen_{0};
  std::atomic<unsigned> aktiv_{0};
  std::uint64_t runde_ = 0;  // under m_
  unsigned schlafend_ = 0;   // under m_
  bool ende_ = false;        // under m_
  std::atomic<std::uint64_t> rundeSichtbar_{0};  // runde_ for looking without the lock
  std::atomic<bool> endeSichtbar_{false};
};

Arbeiter& Pool() {
  static Arbeiter pool;
  return pool;
}

}  // namespace

unsigned StueckweiseBreite() { return Pool().Breite(); }

void StueckweiseAusfuehren(unsigned anzahl, const std::function<void(unsigned)>& arbeit) {
  Pool().Ausfuehren(anzahl, arbeit);
}

}  // namespace signale
