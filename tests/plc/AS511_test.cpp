// The S5 back end against a scripted AS511 peer on a pseudo-terminal (both ends raw): connect with
// system data and word size, the block-count halving, the status job and its bounded buffer.
#include "AS511.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Answers each job with the bytes the script gives for its function byte (result 0 first).
class AS511Peer {
 public:
  AS511Peer() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    pfad_ = name;
    faden_ = std::thread([this] { Schleife(); });
  }
  ~AS511Peer() {
    ende_ = true;
    if (faden_.joinable()) faden_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const std::string& Pfad() const { return pfad_; }
  std::map<std::uint8_t, Bytes> antworten;  // set before the first job
  std::vector<Bytes> jobs;                  // what came, read after the back end is done

 private:
  bool Lesen(std::uint8_t* b) {
    while (!ende_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return ::read(master_, b, 1) == 1;
    }
    return false;
  }
  void Schreiben(const Bytes& b) { [[maybe_unused]] auto n = ::write(master_, b.data(), b.size()); }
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
      jobs.push_back(job);
      Schreiben({0x10, 0x06, 0x02});
      std::uint8_t x = 0, y = 0;
      if (!Lesen(&x) || !Lesen(&y)) return;
      Bytes a = {0x00};
      if (auto it = antworten.find(job.empty() ? 0 : job[0]); it != antworten.end()) {
        a.insert(a.end(), it->second.begin(), it->second.end());
      }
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
  int master_ = -1, slave_ = -1;
  std::string pfad_;
  std::atomic<bool> ende_{false};
  std::thread faden_;
};

Bytes Systemdaten(std::uint16_t pbAnzahl) {
  Bytes s(68, 0);
  s[8] = 0x10;  // input base 0x1000
  s[16] = 0x20; // flag base 0x2000
  s[48] = static_cast<std::uint8_t>(pbAnzahl >> 8);
  s[49] = static_cast<std::uint8_t>(pbAnzahl);
  s[44] = 0x00;
  s[45] = 0x40;  // 64 DBs
  return s;
}

class AS511Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(peer_.Pfad().empty());
    platform::AS511_PortPfadSetzen([this](std::uint32_t) { return peer_.Pfad(); });
    platform::AS511_WartenSetzen([](std::uint32_t) {});
  }
  void TearDown() override {
    platform::iAS511_bVerbindungAbbauen();
    platform::AS511_PortPfadSetzen(nullptr);
    platform::AS511_WartenSetzen(nullptr);
  }
  AS511Peer peer_;
};

TEST_F(AS511Test, VerbindetLiestSystemdatenUndHalbiertBausteinzahlen) {
  peer_.antworten[0x18] = Systemdaten(512);
  peer_.antworten[0x19] = {0, 0, 0, 1};  // word size 1
  ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));
  EXPECT_EQ(platform::AS511_Wortgroesse(), 1);
  const auto s = platform::AS511_AGParameter();
  EXPECT_EQ(s.Wort(8), 0x1000);
  EXPECT_EQ(s.Wort(48), 256);
  EXPECT_EQ(s.Wort(44), 32);
}

TEST_F(AS511Test, StatusJobLiefertWerteUndWeistUeberlangeAntwortAb) {
  peer_.antworten[0x18] = Systemdaten(10);
  peer_.antworten[0x19] = {0, 0, 0, 2};
  ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));
  EXPECT_EQ(platform::AS511_AGParameter().Wort(48), 10);
  const std::uint16_t liste[2] = {0x3210, 0x0420};  // 0x1032, 0x2004 big-endian in memory
  ASSERT_TRUE(platform::iAS511_bStatusVarStarten(liste, 4));
  peer_.antworten[0x0F] = {1, 0x10, 0x55};  // flag, two values (one of them DLE)
  std::uint8_t puffer[platform::kAS511StatusPuffer];
  bool flag = false;
  ASSERT_TRUE(platform::iAS511_bStatusVarLesen(puffer, &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(puffer[0], 0x10);
  EXPECT_EQ(puffer[1], 0x55);
  EXPECT_EQ(puffer[2], 0xAB);
  // 60 value bytes do not fit the 50-byte buffer: refused, nothing written past it.
  peer_.antworten[0x0F] = Bytes(61, 0x22);
  EXPECT_FALSE(platform::iAS511_bStatusVarLesen(puffer, &flag));
}

TEST_F(AS511Test, GeschlossenerPortScheitertNachZweitemVersuch) {
  std::vector<std::uint32_t> warten;
  platform::AS511_WartenSetzen([&](std::uint32_t ms) { warten.push_back(ms); });
  platform::AS511_PortPfadSetzen([](std::uint32_t) { return std::string("/nonexistent/tty"); });
  EXPECT_FALSE(platform::iAS511_bVerbindungHerstellen(3));
  EXPECT_EQ(warten, (std::vector<std::uint32_t>{1000}));
}

}  // namespace
