#pragma once
// A scripted modem on the far end of a pseudo-terminal (both ends raw): it takes the commands that
// end in CR and answers each from a script, in pieces that may come late. Tests point the modem's
// COM port at Pfad() through the global settings' [SerialPorts] mapping.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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
  // One piece of an answer: its bytes, sent right after the previous piece.
  // An endless piece is sent again and again, `verzoegerungMs` apart (0: as fast as the line takes
  // it: the rate of a modem that floods, babbles or rings), until the peer ends or another endless
  // piece takes its place; the peer keeps taking commands meanwhile.
  // A piece with `wenn` goes out once that holds instead (a piece that is to follow something the
  // program does, such as an empty read); it is looked at again each time BedingungGeaendert() is
  // called, for at most 20 s, and dropped when the peer ends first.
  struct Teil {
    int verzoegerungMs = 0;
    std::string bytes;
    bool endlos = false;
    std::function<bool()> wenn = nullptr;
  };
  // The answer to one command (the bytes before its CR).
  using Skript = std::function<std::vector<Teil>(const std::string& befehl)>;

  explicit ModemPeer(Skript skript) : skript_(std::move(skript)) {
    if (!pty_.Offen()) return;
    faden_ = std::thread([this] { Schleife(); });
  }
  ~ModemPeer() {
    ende_ = true;
    BedingungGeaendert();
    if (faden_.joinable()) faden_.join();
  }
  // Whoever changes what a piece's `wenn` looks at calls this, so that waiting pieces look again.
  static void BedingungGeaendert() {
    { std::lock_guard<std::mutex> l(WeckSperre()); }
    Wecker().notify_all();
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
  using Zeit = std::chrono::steady_clock;

  // Writes all bytes (the master end is non-blocking), unless the peer ends first.
  void AllesSchreiben(const std::string& bytes) {
    std::size_t n = 0;
    while (n < bytes.size() && !ende_) {
      const ssize_t w = ::write(pty_.Master(), bytes.data() + n, bytes.size() - n);
      if (w > 0) {
        n += static_cast<std::size_t>(w);
        continue;
      }
      pollfd p{pty_.Master(), POLLOUT, 0};
      ::poll(&p, 1, 20);
    }
  }

  static std::mutex& WeckSperre() {
    static std::mutex m;
    return m;
  }
  static std::condition_variable& Wecker() {
    static std::condition_variable cv;
    return cv;
  }
  // Waits for a piece's condition; false when the peer ends or the condition never came.
  bool BedingungAbwarten(const std::function<bool()>& wenn) {
    std::unique_lock<std::mutex> l(WeckSperre());
    Wecker().wait_for(l, std::chrono::seconds(20), [&] { return ende_ || wenn(); });
    return !ende_ && wenn();
  }

  void Schleife() {
    ::fcntl(pty_.Master(), F_SETFL, ::fcntl(pty_.Master(), F_GETFL) | O_NONBLOCK);
    std::string zeile;
    std::string dauer;  // the endless piece ("" none)
    int dauerAbstandMs = 0;
    std::size_t dauerPos = 0;  // how much of the piece's current round is out
    Zeit::time_point dauerNaechste{};
    while (!ende_) {
      int warten = 20;
      bool schreiben = false;
      if (!dauer.empty()) {
        const auto jetzt = Zeit::now();
        if (jetzt >= dauerNaechste) {
          schreiben = true;
        } else {
          warten = static_cast<int>(
              std::min<long long>(20, std::chrono::ceil<std::chrono::milliseconds>(dauerNaechste - jetzt).count()));
        }
      }
      pollfd p{pty_.Master(), static_cast<short>(POLLIN | (schreiben ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, warten) <= 0) continue;
      if ((p.revents & POLLOUT) != 0 && !dauer.empty()) {
        const ssize_t w = ::write(pty_.Master(), dauer.data() + dauerPos, dauer.size() - dauerPos);
        if (w > 0) dauerPos += static_cast<std::size_t>(w);
        if (dauerPos == dauer.size()) {
          dauerPos = 0;
          dauerNaechste = Zeit::now() + std::chrono::milliseconds(dauerAbstandMs);
        }
      }
      if ((p.revents & POLLIN) == 0) continue;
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
        if (t.endlos) {
          dauer = t.bytes;
          dauerAbstandMs = t.verzoegerungMs;
          dauerPos = 0;
          dauerNaechste = Zeit::now() + std::chrono::milliseconds(t.verzoegerungMs);
          continue;
        }
        if (t.wenn && !BedingungAbwarten(t.wenn)) return;
        AllesSchreiben(t.bytes);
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
    if (ms == 2000) {
      pausen.fetch_add(1);
      ModemPeer::BedingungGeaendert();
    }
    std::this_thread::yield();
  }
  std::uint32_t LeseScheibe(std::uint32_t) override { return 40; }
  void LeseScheibeVerstrichen(std::uint32_t ms) override { jetzt.fetch_add(ms); }

  std::atomic<std::uint32_t> jetzt{1000};
  std::atomic<int> pausen{0};  // two-second pauses after empty answers
};

// The modem's clock in time lapse: `faktor` virtual milliseconds pass per real millisecond, in
// reads and sleeps alike, so that the dialogue's limits (two seconds per answer, thirty for a send)
// hold as they do on the real clock while bytes keep coming, in a twentieth of the time.
class ZeitrafferUhr : public aufzeichnung::ModemUhr {
 public:
  explicit ZeitrafferUhr(std::uint32_t faktor = 20) : faktor_(faktor) {}
  std::uint32_t JetztMs() override {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
    return 1000u + static_cast<std::uint32_t>(us.count() * faktor_ / 1000);
  }
  void Schlafen(std::uint32_t ms) override {
    std::unique_lock<std::mutex> l(sperre_);
    wecker_.wait_for(l, std::chrono::microseconds(std::uint64_t{ms} * 1000 / faktor_), [this] { return geweckt_; });
  }
  std::uint32_t LeseScheibe(std::uint32_t ms) override { return std::max<std::uint32_t>(1, ms / faktor_); }
  void Wecken() override {
    {
      std::lock_guard<std::mutex> l(sperre_);
      geweckt_ = true;
    }
    wecker_.notify_all();
  }

 private:
  const std::uint32_t faktor_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex sperre_;  // guards geweckt_
  std::condition_variable wecker_;
  bool geweckt_ = false;
};

}  // namespace testhilfe
