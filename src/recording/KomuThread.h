#pragma once
// The communication thread: runs one poll step after another while a recording wants them. A poll
// step visits every connection of the running recording once (pending snapshot, read cycle, and in
// scan-exact mode the pause up to the sampling interval).
//
// The poll step always runs on this thread. (The window's data have a lock of their own, so a
// window that restructures its data does not need the step to run on the GUI thread; the GUI never
// sleeps out a sampling interval.) Every wait here is a wait on the thread's condition variable
// with a time-out, so the abort request and the end of the thread cut it short.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace aufzeichnung {

// Whether communication threads run their poll steps ahead of the other work of the machine: the
// real-time class (SCHED_FIFO, a low priority) where the process may use it, else the highest
// nice level it may take; neither where it may not. The program switches it on; off by default.
void KomuThreadVorrangSetzen(bool an);

class TKomuThread {
 public:
  // Starts the thread; it idles until AbfrageStarten.
  TKomuThread();
  // Ends and joins the thread.
  ~TKomuThread();
  TKomuThread(const TKomuThread&) = delete;
  TKomuThread& operator=(const TKomuThread&) = delete;

  void AbfrageStarten();
  // Inactive; the main window's activity counter := 0.
  void AbfrageStoppen();
  bool Aktiv() const { return aktiv_.load(); }
  // Started and not yet joined (ask on the thread that ends it).
  bool Laeuft() const { return thread_.joinable(); }

  // The stop's abort request: every loop of the poll step and the read cycle tests it.
  void AbbruchSetzen(bool an);
  bool Abbruch() const { return abbruch_.load(); }
  bool SchrittLaeuft() const { return schrittLaeuft_.load(); }
  bool InExecute() const { return inExecute_.load(); }
  // Waits until no poll step runs, at most `maxMs`; true when none runs.
  bool SchrittEndeAbwarten(std::uint32_t maxMs);

  // One poll step (also callable by tests on their own thread while the thread is inactive).
  void AbfrageSchritt();
  // Sleeps `ms` unless the abort request or the end of the thread comes first; true when it slept
  // the whole time.
  bool Warten(std::uint32_t ms);
  // The same until a point of the monotonic clock.
  bool WartenBis(std::chrono::steady_clock::time_point bis);

  // Asks the thread to end and joins it.
  void Beenden();
  // Poll steps run since the start of the thread (for tests that wait for progress).
  std::uint64_t Schritte() const { return schritte_.load(); }
  // Waits until at least `n` poll steps have run, at most `maxMs`; true when they have.
  bool SchritteAbwarten(std::uint64_t n, std::uint32_t maxMs);

 private:
  void Execute();

  std::atomic<bool> aktiv_{false};
  std::atomic<bool> inExecute_{false};
  std::atomic<bool> schrittLaeuft_{false};
  std::atomic<bool> abbruch_{false};
  std::atomic<std::uint32_t> vorigerSchrittStart_{0};
  std::atomic<std::uint64_t> schritte_{0};
  bool vorrang_ = false;  // this thread took the precedence of KomuThreadVorrangSetzen

  std::mutex weckSperre_;  // guards beendet_ and the wake-ups of cv_
  std::condition_variable cv_;
  bool beendet_ = false;
  std::thread thread_;
};

}  // namespace aufzeichnung
