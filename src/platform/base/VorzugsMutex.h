#pragma once
// A lock that one thread takes far more often than all others, such as a window's lock, which the
// storing thread takes for every read cycle while the GUI thread takes it now and then to draw.
//
// The thread that took it last through `lockBevorzugt` is the favoured one. It takes and gives
// it back with plain stores and loads: it marks itself inside and looks whether another thread
// has asked. Another thread takes the priority-inheriting lock underneath, says it is there,
// makes every running thread of the process pass a full memory barrier (membarrier), and waits
// until the favoured one is out; the favoured one, finding that, queues on the lock underneath,
// so priority inheritance still lends a waiting sampling thread's priority to the holder. The
// barrier is what makes the favoured side's plain store visible before its load (the two sides
// of Dekker's mutual exclusion, with the costly half on the rare side).
//
// Threads that never hold or take such locks at the same time, because they take turns under a
// lock of their own, may share the favour as one group (`GruppeSetzen`): a turn of another member
// then keeps the cheap way, where a change of the favoured thread costs the barrier, which waits
// for every processor that runs a thread of the process (on a virtual machine, for one the host
// has put off for milliseconds).
//
// Without the kernel's membarrier, and in the thread sanitizer build (whose ordering model knows
// only its own primitives), every thread takes the lock underneath. Satisfies Lockable.
#include <atomic>
#include <cstdint>

#include "VorrangMutex.h"

namespace platform {

// A fresh id for a group of threads that share the favour of VorzugsMutex (above every thread id).
inline std::uint32_t VorzugsGruppeNeu() {
  static std::atomic<std::uint32_t> naechste{0x80000000u};
  return naechste.fetch_add(1, std::memory_order_relaxed);
}

#if defined(__SANITIZE_THREAD__)

class VorzugsMutex {
 public:
  VorzugsMutex() = default;
  VorzugsMutex(const VorzugsMutex&) = delete;
  VorzugsMutex& operator=(const VorzugsMutex&) = delete;
  void lock() { m_.lock(); }
  void lockBevorzugt() { m_.lock(); }
  bool try_lock() { return m_.try_lock(); }
  bool try_lockBevorzugt() { return m_.try_lock(); }
  void unlock() { m_.unlock(); }
  static void GruppeSetzen(std::uint32_t) {}

 private:
  VorrangMutex m_;
};

#else

class VorzugsMutex {
 public:
  // Registers the process for the barrier the first time (the kernel may wait for a grace period
  // then: better where the lock is made than in the first hold of a sampling thread).
  VorzugsMutex();
  VorzugsMutex(const VorzugsMutex&) = delete;
  VorzugsMutex& operator=(const VorzugsMutex&) = delete;

  // Any thread; the favoured one keeps its cheap way.
  void lock() {
    if (EigenerVorzug() && SchnellHinein()) [[likely]] {
      return;
    }
    Langsam(false);
  }
  // The thread that holds the lock most often: it becomes the favoured one.
  void lockBevorzugt() {
    if (EigenerVorzug() && SchnellHinein()) [[likely]] {
      return;
    }
    Langsam(true);
  }
  bool try_lock() {
    if (EigenerVorzug() && SchnellHinein()) return true;
    return Versuchen(false);
  }
  // As lockBevorzugt, but gives up at once when another thread holds or takes the lock.
  bool try_lockBevorzugt() {
    if (EigenerVorzug() && SchnellHinein()) [[likely]] {
      return true;
    }
    return Versuchen(true);
  }
  // The calling thread joins the group `gruppe` (VorzugsGruppeNeu; 0: none). Its members must never
  // hold or take a VorzugsMutex at the same time.
  static void GruppeSetzen(std::uint32_t gruppe) { Gruppe() = gruppe; }

  void unlock() {
    if (art_ == Art::Schnell) [[likely]] {
      drin_.store(0, std::memory_order_release);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (fremd_.load(std::memory_order_relaxed) != 0) [[unlikely]] {
        Wecken();
      }
      return;
    }
    LangsamFreigeben();
  }

 private:
  // How the holder took the lock (written and read only by the holder).
  enum class Art : std::uint8_t { Schnell, VorzugUnten, Fremd };

  static std::uint32_t& Gruppe() {
    static constinit thread_local std::uint32_t gruppe = 0;
    return gruppe;
  }
  // Who the calling thread is for the favour: its group, else itself.
  static std::uint32_t Ich() {
    const std::uint32_t g = Gruppe();
    return g != 0 ? g : VorrangMutex::Kennung();
  }
  bool EigenerVorzug() const { return vorzug_.load(std::memory_order_relaxed) == Ich(); }
  // The favoured thread's way in: marks itself inside and enters unless another thread holds or
  // takes the lock, or another thread was favoured since.
  bool SchnellHinein() {
    drin_.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (fremd_.load(std::memory_order_acquire) == 0 && EigenerVorzug()) [[likely]] {
      art_ = Art::Schnell;
      return true;
    }
    drin_.store(0, std::memory_order_release);
    Wecken();
    return false;
  }
  void Langsam(bool bevorzugen);
  // The way of try_lock and try_lockBevorzugt past the favoured thread's own.
  bool Versuchen(bool bevorzugen);
  void LangsamFreigeben();
  void FavoritenAbwarten();
  void Wecken();

  VorrangMutex unten_;
  std::atomic<std::uint32_t> drin_{0};    // 1 while the favoured thread is inside its way
  std::atomic<std::uint32_t> vorzug_{0};  // the favoured thread's (or group's) id; changed under unten_
  std::atomic<std::uint32_t> fremd_{0};   // 1 while another thread holds unten_ for itself
  Art art_ = Art::Schnell;
};

#endif

}  // namespace platform
