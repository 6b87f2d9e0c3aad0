#pragma once
// A mutex whose holder runs with the priority of the highest thread waiting for it (priority
// inheritance). A thread that samples ahead of ordinary work (see the communication thread) and
// shares a lock with the GUI thread would otherwise wait while the GUI thread, holding the lock for
// a few microseconds, is put off its processor by other processes for milliseconds.
//
// Uncontended, taking and giving it back is one compare-and-swap each, inline: the storing path
// takes it once per read cycle. Only a thread that finds it held asks the kernel (the Linux
// priority-inheriting futex: the word holds the holder's thread id, and the kernel marks it when
// someone waits). The thread sanitizer build uses the POSIX mutex of the same protocol, whose
// ordering the sanitizer knows. Satisfies Lockable, for std::unique_lock and std::lock_guard.
#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_THREAD__)
#include <pthread.h>
#endif

namespace platform {

#if defined(__SANITIZE_THREAD__)

class VorrangMutex {
 public:
  VorrangMutex() {
    pthread_mutexattr_t a;
    ::pthread_mutexattr_init(&a);
    ::pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
    ::pthread_mutex_init(&m_, &a);
    ::pthread_mutexattr_destroy(&a);
  }
  ~VorrangMutex() { ::pthread_mutex_destroy(&m_); }
  VorrangMutex(const VorrangMutex&) = delete;
  VorrangMutex& operator=(const VorrangMutex&) = delete;

  void lock() { ::pthread_mutex_lock(&m_); }
  bool try_lock() { return ::pthread_mutex_trylock(&m_) == 0; }
  void unlock() { ::pthread_mutex_unlock(&m_); }

 private:
  pthread_mutex_t m_;
};

#else

class VorrangMutex {
 public:
  VorrangMutex() = default;
  VorrangMutex(const VorrangMutex&) = delete;
  VorrangMutex& operator=(const VorrangMutex&) = delete;

  void lock() {
    std::uint32_t frei = 0;
    if (wort_.compare_exchange_strong(frei, Kennung(), std::memory_order_acquire,
                                      std::memory_order_relaxed)) [[likely]] {
      return;
    }
    ImKernSperren();
  }
  bool try_lock() {
    std::uint32_t frei = 0;
    return wort_.compare_exchange_strong(frei, Kennung(), std::memory_order_acquire,
                                         std::memory_order_relaxed);
  }
  void unlock() {
    std::uint32_t selbst = Kennung();
    if (wort_.compare_exchange_strong(selbst, 0, std::memory_order_release, std::memory_order_relaxed))
        [[likely]] {
      return;
    }
    ImKernFreigeben();
  }

  // The calling thread's id, as the kernel knows it (asked once per thread).
  static std::uint32_t Kennung() {
    // Constant-initialised, so reading it needs no guard of a dynamic initialisation.
    static constinit thread_local std::uint32_t kennung = 0;
    if (kennung == 0) [[unlikely]] {
      kennung = KennungErfragen();
    }
    return kennung;
  }

 private:
  static std::uint32_t KennungErfragen();
  void ImKernSperren();
  void ImKernFreigeben();

  std::atomic<std::uint32_t> wort_{0};
};

#endif

}  // namespace platform
