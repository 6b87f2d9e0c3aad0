#pragma once
// A TCP line between the program and a peer on loopback that a test can cut and put back, as a
// relay in the Ethernet line does: while cut, every connection through it is gone and a new one is
// refused (nothing listens on its port); put back, it listens on the same port again.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "../peers/mpiadapter/MpiAdapterTest.h"
#include "MpiBus.h"
#include "TestUmgebung.h"

namespace aufzeichnungstest {

class Relais {
 public:
  ~Relais() { Beenden(); }
  // Listens on a free port of 127.0.0.1 and forwards each connection to 127.0.0.1:`ziel`.
  bool Starten(std::uint16_t ziel) {
    ziel_ = ziel;
    lauscher_ = Lauschen(0);
    if (lauscher_ < 0) return false;
    thread_ = std::thread([this] { Laufen(); });
    return true;
  }
  std::uint16_t Port() const { return port_; }
  // Cut (false) or put back (true); returns once the relay has done it.
  bool LeitungSetzen(bool offen) {
    befehl_.store(offen ? kOeffnen : kTrennen);
    return testhilfe::WartenBis([this] { return befehl_.load() == kKeiner; }, 5000) && (lauscher_ >= 0) == offen;
  }
  void Beenden() {
    if (!thread_.joinable()) return;
    ende_.store(true);
    thread_.join();
  }

 private:
  enum : int { kKeiner, kTrennen, kOeffnen };
  struct Paar {
    int a = -1, b = -1;
  };

  int Lauschen(std::uint16_t port) { return mpiemu::Lauschen(port, &port_); }
  // Everything `von` has, on to `nach`; false when `von` closed or either side broke.
  static bool Weiter(int von, int nach) {
    std::uint8_t b[8192];
    const ssize_t n = ::read(von, b, sizeof b);
    if (n <= 0) return n < 0 && errno == EINTR;
    return mpiemu::AllesSchreiben(nach, mpiemu::Bytes(b, b + n));
  }
  void AllesSchliessen() {
    for (const Paar& p : paare_) {
      ::close(p.a);
      ::close(p.b);
    }
    paare_.clear();
    if (lauscher_ >= 0) ::close(lauscher_);
    lauscher_ = -1;
  }
  void Laufen() {
    while (!ende_.load()) {
      if (const int b = befehl_.load(); b != kKeiner) {
        if (b == kTrennen) AllesSchliessen();
        if (b == kOeffnen && lauscher_ < 0) lauscher_ = Lauschen(port_);
        befehl_.store(kKeiner);
      }
      std::vector<pollfd> p;
      p.push_back({lauscher_, POLLIN, 0});  // a negative descriptor is left out by poll
      for (const Paar& x : paare_) {
        p.push_back({x.a, POLLIN, 0});
        p.push_back({x.b, POLLIN, 0});
      }
      if (::poll(p.data(), p.size(), 10) <= 0) continue;
      if (lauscher_ >= 0 && (p[0].revents & POLLIN)) {
        const int a = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
        if (a >= 0) {
          const int b = mpitest::LoopbackVerbinden(ziel_);
          if (b < 0) {
            ::close(a);
          } else {
            paare_.push_back({a, b});
          }
        }
      }
      std::vector<Paar> bleiben;
      for (std::size_t i = 0; i < paare_.size(); ++i) {
        const Paar& x = paare_[i];
        const auto bereit = [](short r) { return (r & (POLLIN | POLLHUP | POLLERR)) != 0; };
        bool offen = true;
        if (1 + 2 * i < p.size() && bereit(p[1 + 2 * i].revents)) offen = Weiter(x.a, x.b);
        if (offen && 2 + 2 * i < p.size() && bereit(p[2 + 2 * i].revents)) offen = Weiter(x.b, x.a);
        if (offen) {
          bleiben.push_back(x);
        } else {
          ::close(x.a);
          ::close(x.b);
        }
      }
      paare_ = std::move(bleiben);
    }
    AllesSchliessen();
  }

  std::uint16_t ziel_ = 0;
  std::uint16_t port_ = 0;
  int lauscher_ = -1;  // the relay's thread only, once it runs
  std::vector<Paar> paare_;
  std::atomic<int> befehl_{kKeiner};
  std::atomic<bool> ende_{false};
  std::thread thread_;
};

}  // namespace aufzeichnungstest
