#pragma once
// The CPU time the calling thread has used, for benchmarks whose wall time a busy machine blurs.
#include <time.h>

namespace bench {

// In ms.
inline double FadenCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace bench
