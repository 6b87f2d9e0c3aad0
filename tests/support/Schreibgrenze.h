#pragma once
// A disk that fills up, for one scope: the process may make no file larger than `bytes` (a write
// past it fails with EFBIG instead of raising SIGXFSZ). The limit and the signal's handling are put
// back when the scope ends.
#include <sys/resource.h>

#include <csignal>

namespace testhilfe {

class Schreibgrenze {
 public:
  explicit Schreibgrenze(rlim_t bytes) {
    vorherSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    gesetzt_ = ::getrlimit(RLIMIT_FSIZE, &vorher_) == 0;
    if (!gesetzt_) return;
    rlimit neu = vorher_;
    neu.rlim_cur = bytes;
    gesetzt_ = ::setrlimit(RLIMIT_FSIZE, &neu) == 0;
  }
  ~Schreibgrenze() {
    if (gesetzt_) ::setrlimit(RLIMIT_FSIZE, &vorher_);
    std::signal(SIGXFSZ, vorherSignal_);
  }
  Schreibgrenze(const Schreibgrenze&) = delete;
  Schreibgrenze& operator=(const Schreibgrenze&) = delete;

  // Whether the limit is in force (the test asserts it before relying on it).
  bool Gesetzt() const { return gesetzt_; }

 private:
  rlimit vorher_{};
  bool gesetzt_ = false;
  void (*vorherSignal_)(int) = SIG_DFL;
};

}  // namespace testhilfe
