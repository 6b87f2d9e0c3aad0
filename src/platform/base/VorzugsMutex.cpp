#include "VorzugsMutex.h"

#if !defined(__SANITIZE_THREAD__)

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

long Futex(std::atomic<std::uint32_t>& wort, int op, std::uint32_t wert) {
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wort), op, wert, nullptr, nullptr, 0);
}

// Whether this process may use the expedited private memory barrier (registered once).
bool BarriereBereit() {
  static const bool bereit = [] {
    const long arten = ::syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (arten < 0 || (arten & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
    return ::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  }();
  return bereit;
}

}  // namespace

VorzugsMutex::VorzugsMutex() { BarriereBereit(); }

void VorzugsMutex::Langsam(bool bevorzugen) {
  unten_.lock();
  // vorzug_ changes only under unten_, so it stands while this thread holds it.
  const std::uint32_t ich = Ich();
  const std::uint32_t favorit = vorzug_.load(std::memory_order_relaxed);
  if (favorit == ich) {
    // The favoured thread (or a member of its group) itself, while another one asked: the
    // favoured way is not in use.
    art_ = Art::VorzugUnten;
    return;
  }
  fremd_.store(1, std::memory_order_relaxed);
  if (favorit != 0) FavoritenAbwarten();
  if (bevorzugen && BarriereBereit()) vorzug_.store(ich, std::memory_order_relaxed);
  art_ = Art::Fremd;
}

bool VorzugsMutex::Versuchen(bool bevorzugen) {
  if (!unten_.try_lock()) return false;
  const std::uint32_t ich = Ich();
  const std::uint32_t favorit = vorzug_.load(std::memory_order_relaxed);
  if (favorit == ich) {
    art_ = Art::VorzugUnten;
    return true;
  }
  fremd_.store(1, std::memory_order_relaxed);
  if (favorit != 0) {
    if (::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) std::abort();
    if (drin_.load(std::memory_order_acquire) != 0) {
      fremd_.store(0, std::memory_order_release);
      unten_.unlock();
      return false;
    }
  }
  if (bevorzugen && BarriereBereit()) vorzug_.store(ich, std::memory_order_relaxed);
  art_ = Art::Fremd;
  return true;
}

void VorzugsMutex::LangsamFreigeben() {
  if (art_ == Art::Fremd) fremd_.store(0, std::memory_order_release);
  unten_.unlock();
}

void VorzugsMutex::FavoritenAbwarten() {
  // fremd_ is set: after the barrier the favoured thread either shows itself inside (and finds
  // fremd_ when it leaves, and wakes this thread) or finds fremd_ before it goes in.
  if (::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) std::abort();
  while (drin_.load(std::memory_order_acquire) != 0) {
    if (Futex(drin_, FUTEX_WAIT_PRIVATE, 1) != 0 && errno != EAGAIN && errno != EINTR) std::abort();
  }
}

void VorzugsMutex::Wecken() { Futex(drin_, FUTEX_WAKE_PRIVATE, 1); }

}  // namespace platform

#endif
