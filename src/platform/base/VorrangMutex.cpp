#include "VorrangMutex.h"

#if !defined(__SANITIZE_THREAD__)

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

long Futex(std::atomic<std::uint32_t>& wort, int op) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wort), op, 0, nullptr, nullptr, 0);
}

}  // namespace

std::uint32_t VorrangMutex::KennungErfragen() { return static_cast<std::uint32_t>(::gettid()); }

void VorrangMutex::ImKernSperren() {
  // The kernel queues this thread by priority, lends it to the holder and hands the word over
  // (with this thread's id in it) when the holder gives it back.
  for (;;) {
    if (Futex(wort_, FUTEX_LOCK_PI_PRIVATE) == 0) return;
    // EAGAIN: the holder is just ending; EINTR: a signal came. Both try again. Anything else
    // (taking it twice, a word not ours) is a fault of the program.
    if (errno != EAGAIN && errno != EINTR) std::abort();
    std::uint32_t frei = 0;
    if (wort_.compare_exchange_strong(frei, Kennung(), std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      return;
    }
  }
}

void VorrangMutex::ImKernFreigeben() {
  // Someone waits (the kernel set FUTEX_WAITERS): the kernel hands the word to the first waiter.
  if (Futex(wort_, FUTEX_UNLOCK_PI_PRIVATE) != 0) std::abort();
}

}  // namespace platform

#endif
