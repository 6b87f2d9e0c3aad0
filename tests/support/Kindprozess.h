#pragma once
// A peer process of a test with its standard input and output on pipes: started with posix_spawn,
// read line by line with a time limit, written to line by line, and ended when the test is done.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace testhilfe {

class Kindprozess {
 public:
  enum class Ende {
    Signal,             // SIGTERM, then wait for the process
    EingabeSchliessen,  // close its input and wait up to 3 s (reading what it still writes), then SIGKILL
  };
  explicit Kindprozess(Ende ende) : ende_(ende) {}
  ~Kindprozess() { Beenden(); }
  Kindprozess(const Kindprozess&) = delete;
  Kindprozess& operator=(const Kindprozess&) = delete;

  // `argumente` starts with the program: a path, or with `suchen` a name looked up in PATH.
  bool Starten(std::vector<std::string> argumente, bool suchen) {
    int ein[2], aus[2];
    if (::pipe2(ein, O_CLOEXEC) != 0) return false;
    if (::pipe2(aus, O_CLOEXEC) != 0) {
      ::close(ein[0]);
      ::close(ein[1]);
      return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, ein[0], 0);
    posix_spawn_file_actions_adddup2(&fa, aus[1], 1);
    std::vector<char*> argv;
    for (auto& a : argumente) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int r = suchen ? ::posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ)
                         : ::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(ein[0]);
    ::close(aus[1]);
    ein_ = ein[1];
    aus_ = aus[0];
    puffer_.clear();
    if (r != 0) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  // One line of the process's output (without its end), waiting at most `ms`.
  bool ZeileLesen(std::string& zeile, int ms) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (auto p = puffer_.find('\n'); p != std::string::npos) {
        zeile = puffer_.substr(0, p);
        puffer_.erase(0, p + 1);
        return true;
      }
      const auto rest =
          std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
      if (rest.count() <= 0) return false;
      pollfd p{aus_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(rest.count())) <= 0) return false;
      char b[4096];
      const ssize_t n = ::read(aus_, b, sizeof b);
      if (n <= 0) return false;
      puffer_.append(b, static_cast<std::size_t>(n));
    }
  }

  bool ZeileSchreiben(const std::string& zeile) {
    const std::string z = zeile + "\n";
    return ein_ >= 0 && ::write(ein_, z.data(), z.size()) == static_cast<ssize_t>(z.size());
  }

  void Beenden() {
    if (pid_ > 0 && ende_ == Ende::Signal) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (ein_ >= 0) ::close(ein_);
    ein_ = -1;
    if (pid_ > 0) {
      for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        pollfd p{aus_, POLLIN, 0};
        ::poll(&p, 1, 10);  // output may still come; nothing else to wait on for a child
        char b[256];
        if (p.revents & POLLIN) [[maybe_unused]]
          ssize_t n = ::read(aus_, b, sizeof b);
      }
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
      }
    }
    if (aus_ >= 0) ::close(aus_);
    aus_ = -1;
  }

 private:
  Ende ende_;
  pid_t pid_ = -1;
  int ein_ = -1;
  int aus_ = -1;
  std::string puffer_;
};

}  // namespace testhilfe
