#pragma once
// A scripted S5 controller on the far end of a pseudo-terminal (both ends raw): it takes the
// programming device's AS511 jobs and answers each from a script keyed by the job's function
// byte. Tests point the back end's COM port at Pfad().
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AS511.h"
#include "PtyPaar.h"

namespace testhilfe {

class AS511Peer {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // The whole answer to a job (its first byte the controller's result, 0 = done).
  using Skript = std::function<Bytes(const Bytes& job)>;

  AS511Peer() {
    if (!pty_.Offen()) return;
    faden_ = std::thread([this] { Schleife(); });
  }
  ~AS511Peer() {
    ende_ = true;
    if (faden_.joinable()) faden_.join();
  }
  const std::string& Pfad() const { return pty_.Pfad(); }

  // Points the back end's COM port at this peer, with no waits between jobs.
  void Anschliessen() {
    platform::AS511_PortPfadSetzen([this](std::uint32_t) { return pty_.Pfad(); });
    platform::AS511_WartenSetzen([](std::uint32_t) {});
  }
  // Drops the back end's connection and puts its port and waits back.
  static void Loesen() {
    platform::iAS511_bVerbindungAbbauen();
    platform::AS511_PortPfadSetzen(nullptr);
    platform::AS511_WartenSetzen(nullptr);
  }

  // Answers jobs of `funktion` with result 0 and `daten`.
  void Antwort(std::uint8_t funktion, Bytes daten) {
    Skripten(funktion, [d = std::move(daten)](const Bytes&) {
      Bytes a(d.size() + 1, 0x00);
      std::copy(d.begin(), d.end(), a.begin() + 1);
      return a;
    });
  }
  void Skripten(std::uint8_t funktion, Skript s) {
    std::lock_guard<std::mutex> l(sperre_);
    skripte_[funktion] = std::move(s);
  }
  // The jobs received so far (function byte and data).
  std::vector<Bytes> Jobs() {
    std::lock_guard<std::mutex> l(sperre_);
    return jobs_;
  }

 private:
  bool Lesen(std::uint8_t* b) {
    while (!ende_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return ::read(pty_.Master(), b, 1) == 1;
    }
    return false;
  }
  void Schreiben(const Bytes& b) { [[maybe_unused]] auto n = ::write(pty_.Master(), b.data(), b.size()); }
  Bytes AntwortAuf(const Bytes& job) {
    std::lock_guard<std::mutex> l(sperre_);
    jobs_.push_back(job);
    if (auto it = skripte_.find(job.empty() ? 0 : job[0]); it != skripte_.end()) return it->second(job);
    return {0x00};
  }
  void Schleife() {
    std::uint8_t b = 0;
    while (Lesen(&b)) {
      if (b != 0x02) continue;
      Schreiben({0x10, 0x06});
      Bytes job;
      for (;;) {
        if (!Lesen(&b)) return;
        if (b == 0x10) {
          std::uint8_t c = 0;
          if (!Lesen(&c)) return;
          if (c == 0x04) break;
        }
        job.push_back(b);
      }
      const Bytes a = AntwortAuf(job);
      Schreiben({0x10, 0x06, 0x02});
      std::uint8_t x = 0, y = 0;
      if (!Lesen(&x) || !Lesen(&y)) return;
      Bytes r;
      for (std::uint8_t z : a) {
        r.push_back(z);
        if (z == 0x10) r.push_back(0x10);
      }
      r.insert(r.end(), {0x10, 0x03});
      Schreiben(r);
      if (!Lesen(&x) || !Lesen(&y)) return;
    }
  }
  PtyPaar pty_;
  std::atomic<bool> ende_{false};
  std::thread faden_;
  std::mutex sperre_;  // guards skripte_ and jobs_
  std::map<std::uint8_t, Skript> skripte_;
  std::vector<Bytes> jobs_;
};

}  // namespace testhilfe
