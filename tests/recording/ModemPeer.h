#pragma once
// A scripted modem on the far end of a pseudo-terminal (both ends raw): it takes the commands that
// end in CR and answers each from a script, in pieces that may come late. Tests point the modem's
// COM port at Pfad() through the global settings' [SerialPorts] mapping.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Profil.h"
#include "PtyPaar.h"
#include "SMS.h"

namespace testhilfe {

class ModemPeer {
 public:
  // One piece of an answer: its bytes, sent `verzoegerungMs` (real time) after the previous piece.
  struct Teil {
    int verzoegerungMs = 0;
    std::string bytes;
  };
  // The answer to one command (the bytes before its CR).
  using Skript = std::function<std::vector<Teil>(const std::string& befehl)>;

  explicit ModemPeer(Skript skript) : skript_(std::move(skript)) {
    if (!pty_.Offen()) return;
    faden_ = std::thread([this] { Schleife(); });
  }
  ~ModemPeer() {
    ende_ = true;
    if (faden_.joinable()) faden_.join();
  }
  const std::string& Pfad() const { return pty_.Pfad(); }

  // Maps COM port `com` to this peer in the global settings file of the program folder `ordner`.
  void Eintragen(const std::string& ordner, std::uint32_t com = 1) const {
    const std::string schluessel = "COM" + std::to_string(com);
    platform::ProfilSchreiben("SerialPorts", schluessel.c_str(), pty_.Pfad().c_str(), ordner + "Zantro-Analyzer.ini");
  }

  std::vector<std::string> Befehle() {
    std::lock_guard<std::mutex> l(sperre_);
    return befehle_;
  }
  // Waits (real time, at most `maxMs`) until `n` commands have come.
  bool BefehleAbwarten(std::size_t n, int maxMs = 10000) {
    std::unique_lock<std::mutex> l(sperre_);
    return cv_.wait_for(l, std::chrono::milliseconds(maxMs), [&] { return befehle_.size() >= n; });
  }

  // Answers every command with "OK" CR LF (a send of the ECO device also with its delivery
  // report "SMS OK"), except those the table names by their beginning.
  static Skript Immer(std::vector<std::pair<std::string, std::vector<Teil>>> ausnahmen = {}) {
    return [a = std::move(ausnahmen)](const std::string& befehl) -> std::vector<Teil> {
      for (const auto& [anfang, antwort] : a) {
        if (befehl.rfind(anfang, 0) == 0) return antwort;
      }
      if (befehl.rfind("AT*A", 0) == 0 && befehl != "AT*AS") return {{0, "\r\nOK\r\n\r\nSMS OK\r\n"}};
      return {{0, "\r\nOK\r\n"}};
    };
  }

 private:
  void Schleife() {
    std::string zeile;
    while (!ende_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char c = 0;
      if (::read(pty_.Master(), &c, 1) != 1) continue;
      if (c != '\r') {
        zeile += c;
        continue;
      }
      std::vector<Teil> antwort = skript_(zeile);
      {
        std::lock_guard<std::mutex> l(sperre_);
        befehle_.push_back(zeile);
      }
      cv_.notify_all();
      zeile.clear();
      for (const Teil& t : antwort) {
        if (t.verzoegerungMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(t.verzoegerungMs));
        [[maybe_unused]] auto n = ::write(pty_.Master(), t.bytes.data(), t.bytes.size());
      }
    }
  }

  Skript skript_;
  PtyPaar pty_;
  std::atomic<bool> ende_{false};
  std::mutex sperre_;  // guards befehle_
  std::condition_variable cv_;
  std::vector<std::string> befehle_;
  std::thread faden_;
};

// The modem's clock for tests: virtual milliseconds. A sleep passes at once; a read slice waits
// 40 ms of real time for a byte and counts as the 100 ms it stands for (so a byte that does not
// come within 800 ms of real time counts as a silent modem).
class TestModemUhr : public aufzeichnung::ModemUhr {
 public:
  std::uint32_t JetztMs() override { return jetzt.load(); }
  void Schlafen(std::uint32_t ms) override {
    jetzt.fetch_add(ms);
    if (ms == 2000) pausen.fetch_add(1);
    std::this_thread::yield();
  }
  std::uint32_t LeseScheibe(std::uint32_t) override { return 40; }
  void LeseScheibeVerstrichen(std::uint32_t ms) override { jetzt.fetch_add(ms); }

  std::atomic<std::uint32_t> jetzt{1000};
  std::atomic<int> pausen{0};  // two-second pauses after empty answers
};

}  // namespace testhilfe
