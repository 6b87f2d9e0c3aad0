#pragma once
// A mutex whose holder runs with the priority of the highest thread waiting for it (POSIX priority
// inheritance). A thread that samples ahead of ordinary work (see the communication thread) and
// shares a lock with the GUI thread would otherwise wait while the GUI thread, holding the lock for
// a few microseconds, is put off its processor by other processes for milliseconds. Uncontended it
// costs what std::mutex costs. Satisfies Lockable, for std::unique_lock and std::lock_guard.
#include <pthread.h>

namespace platform {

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

}  // namespace platform
