#pragma once
// The communication thread: runs one poll step after another while a recording wants them. A poll
// step visits every connection of the running recording once (pending snapshot, read cycle, and in
// scan-exact mode the pause up to the sampling interval).
//
// The poll step runs on this object's threads, never on the GUI thread. (The window's data have
// a lock of their own, so a window that restructures its data does not need the step to run on
// the GUI thread; the GUI never sleeps out a sampling interval.) Every wait here is a wait on a
// condition variable with a time-out, so the abort request and the end of the thread cut it short.
//
// The main thread and two stand-ins take turns: a turn runs the visits of a step up to the next
// one on the scan-exact schedule. The main thread sleeps until that slot, the stand-ins until
// 300 and 600 µs past it, each on its own third of the processors, and the first one awake takes
// the turn; the others go back to sleep until the next slot. A halted processor wakes its sleeping
// thread late now and then (on a virtual machine by milliseconds, when the host runs the virtual
// processor late); other processors seldom at the same moment, so the slot is still read within
// its millisecond. Everything else the main thread does alone: the pause between steps that are
// not on a schedule and the idle waits. Turns never overlap, and one turn ends under the lock the
// next one begins under, so each turn sees all the one before did.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "VorzugsMutex.h"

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

  // One poll step with its waits on the calling thread (for tests and benchmarks, once Beenden
  // has ended the threads).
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
  // Turns the stand-in threads have taken (for tests).
  std::uint64_t VertreterZuege() const { return vertreterZuege_.load(); }
  // Waits until at least `n` poll steps have run, at most `maxMs`; true when they have.
  bool SchritteAbwarten(std::uint64_t n, std::uint32_t maxMs);

 private:
  // The loop of the threads: `rolle` 0 for the main thread, 1.. for the stand-ins.
  void Execute(int rolle);
  // The visits of the current step up to the next one paced by the schedule, with the step's
  // beginning before its first visit and its end after its last. Returns when the next visit is
  // due (TaktJetztUs' clock; it may have passed), or 0 when none is due at a time (no schedule,
  // an aborted step): then the step has ended.
  std::uint64_t Zug();
  // Ends the turn of the calling thread (weckSperre_ held); `faelligUs` as Zug returned it.
  void ZugBeenden(std::uint64_t faelligUs);

  std::atomic<bool> aktiv_{false};
  std::atomic<bool> inExecute_{false};
  std::atomic<bool> schrittLaeuft_{false};
  std::atomic<bool> abbruch_{false};
  std::atomic<std::uint32_t> vorigerSchrittStart_{0};
  std::atomic<std::uint64_t> schritte_{0};
  std::atomic<std::uint64_t> vertreterZuege_{0};
  const std::uint32_t vorzugsGruppe_ = platform::VorzugsGruppeNeu();

  // The current step; only the thread whose turn it is touches them.
  std::size_t besuch_ = 0;       // the next connection to visit; 0 between steps
  bool pauseImSchritt_ = false;  // the recording's pause when the step began

  std::mutex weckSperre_;  // guards beendet_, the turns and the wake-ups of both variables
  std::condition_variable cv_;     // the end of a step, and the waits of Warten/WartenBis
  std::condition_variable zugCv_;  // the waits of the threads for their turns
  bool beendet_ = false;
  std::uint64_t runde_ = 0;       // turns ended so far
  bool amZug_ = false;            // a thread runs a turn
  std::uint64_t faelligUs_ = 0;   // when the next turn is due on the schedule; 0: none
  bool zugEndeErwartet_ = false;  // a thread waits for the running turn's end
  int ruhendeVertreter_ = 0;      // stand-ins waiting for a slot to be set
  std::thread thread_;
  static constexpr int kVertreter = 2;
  std::thread vertreter_[kVertreter];
};

}  // namespace aufzeichnung
