#pragma once
// What the self-tests of the emulated MPI adapters share: the test controller and an emulator as
// processes of the test, hand-written byte sequences, and a TCP client that reads whole frames.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Kindprozess.h"
#include "Ueberspringen.h"

namespace mpitest {

using Bytes = std::vector<std::uint8_t>;

// "07 FF 08" -> bytes.
inline Bytes B(const std::string& hex) {
  Bytes b;
  std::stringstream s(hex);
  std::string t;
  while (s >> t) b.push_back(static_cast<std::uint8_t>(std::stoul(t, nullptr, 16)));
  return b;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (auto x : b) {
    std::snprintf(t, sizeof t, "%02X ", x);
    s += t;
  }
  return s;
}

// A program of the build; missing it skips, or fails when CI is set.
inline bool ProgrammDa(const char* pfad) {
  if (std::filesystem::exists(pfad)) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "peer program missing: " << pfad;
  return false;
}

// A peer process that prints "READY <port>" and takes command lines.
class Peer {
 public:
  bool Starten(std::vector<std::string> args) {
    if (!prozess_.Starten(std::move(args), false)) return false;
    std::string zeile;
    for (;;) {
      if (!prozess_.ZeileLesen(zeile, 10000)) return false;
      if (zeile.rfind("PTY ", 0) == 0) pty_ = zeile.substr(4);
      if (zeile.rfind("READY ", 0) == 0) break;
    }
    port_ = static_cast<std::uint16_t>(std::stoi(zeile.substr(6)));
    return true;
  }
  // The pseudo-terminal a serial emulator offers ("PTY <path>").
  const std::string& Pty() const { return pty_; }
  // Sends a command and returns the answer line ("" when none came within 5 s).
  std::string Befehl(const std::string& zeile) {
    std::string antwort;
    if (!prozess_.ZeileSchreiben(zeile) || !prozess_.ZeileLesen(antwort, 5000)) return "";
    return antwort;
  }
  int Fehler() {
    const std::string a = Befehl("FEHLER?");
    return a.rfind("FEHLER ", 0) == 0 ? std::stoi(a.substr(7)) : -1;
  }
  // Waits (at most 5 s) until the emulator has counted `n` protocol errors.
  bool FehlerErreicht(int n) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < ende) {
      if (Fehler() >= n) return true;
    }
    return false;
  }
  void Beenden() { prozess_.Beenden(); }
  std::uint16_t Port() const { return port_; }

 private:
  testhilfe::Kindprozess prozess_{testhilfe::Kindprozess::Ende::Signal};
  std::uint16_t port_ = 0;
  std::string pty_;
};

// The test controller in a fresh folder plus one emulator in front of it.
class AdapterTest : public ::testing::Test {
 protected:
  void Starten(const char* emulator, std::vector<std::string> weitere = {}) {
    if (!ProgrammDa(ZANTRO_TESTSTEUERUNG) || !ProgrammDa(emulator)) UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    ordner_ = std::filesystem::temp_directory_path() /
              ("mpiadapter_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
    for (const auto& [name, inhalt] : bausteine_) {
      std::ofstream d(ordner_ / name, std::ios::binary);
      d.write(reinterpret_cast<const char*>(inhalt.data()), static_cast<std::streamsize>(inhalt.size()));
      ASSERT_TRUE(d.good()) << name;
    }
    ASSERT_TRUE(steuerung_.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", ordner_.string(), "--ip", "127.0.0.1", "--port",
                                    "0", "--zyklus-ms", "5"}));
    std::vector<std::string> args = {emulator, "--port", std::to_string(steuerung_.Port())};
    args.insert(args.end(), weitere.begin(), weitere.end());
    ASSERT_TRUE(adapter_.Starten(args));
  }
  void TearDown() override {
    adapter_.Beenden();
    steuerung_.Beenden();
    if (!ordner_.empty()) std::filesystem::remove_all(ordner_);
  }

  std::filesystem::path ordner_;
  Peer steuerung_, adapter_;
  // Block files ("DB1.MC7") the controller holds from its start.
  std::vector<std::pair<std::string, Bytes>> bausteine_;
};

// A data block file as the test controller keeps it: the 36-byte header (DB `nummer`, `daten`
// data bytes at 34), the data (a counting pattern), and 56 bytes of description and footer.
inline Bytes DatenbausteinDatei(std::uint16_t nummer, std::uint16_t daten) {
  Bytes b(36, 0);
  b[0] = b[1] = 'p';
  b[2] = 1;
  b[4] = 5;
  b[5] = 0x0A;
  b[6] = static_cast<std::uint8_t>(nummer >> 8);
  b[7] = static_cast<std::uint8_t>(nummer);
  b[34] = static_cast<std::uint8_t>(daten >> 8);
  b[35] = static_cast<std::uint8_t>(daten);
  for (std::uint16_t i = 0; i < daten; ++i) b.push_back(static_cast<std::uint8_t>(i * 7 + nummer));
  b.resize(b.size() + 56, 0);
  return b;
}

// A request PDU with reference `ref` and parameters `par` (no data).
inline Bytes Auftrag(std::uint16_t ref, const Bytes& par) {
  return Bytes{0x32, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(ref >> 8), static_cast<std::uint8_t>(ref),
               static_cast<std::uint8_t>(par.size() >> 8), static_cast<std::uint8_t>(par.size()), 0x00, 0x00} +
         par;
}

// The setup communication of libnodave's own sessions (tests/peers/mpi-captures): reference FF FF,
// 960 bytes asked for.
inline Bytes PduAufbauWieLibnodave() { return B("32 01 00 00 FF FF 00 08 00 00 F0 00 00 01 00 01 03 C0"); }

// A block upload as libnodave's daveGetProgramBlock runs it, through `austausch` (a request PDU
// in, its answer PDU out): start (1D with the block's name "_0A0000nA" for DB n), uploads (1E)
// until an answer says no more follows, end (1F). The bytes the answers carried, in order; the
// size of every answer PDU into *groessen.
inline Bytes DatenbausteinHochladen(const std::function<Bytes(const Bytes&)>& austausch, int nummer,
                                    std::vector<std::size_t>* groessen) {
  std::uint16_t ref = 0x100;
  char name[16];
  std::snprintf(name, sizeof name, "_0A%05dA", nummer);
  Bytes start = B("1D 00 00 00 00 00 00 00 09");
  start.insert(start.end(), name, name + 9);
  Bytes a = austausch(Auftrag(++ref, start));
  groessen->push_back(a.size());
  Bytes block;
  if (a.size() < 14 || a[10] != 0 || a[11] != 0) {
    ADD_FAILURE() << "upload start refused: " << Hex(a);
    return block;
  }
  for (int runde = 0; runde < 1000; ++runde) {
    a = austausch(Auftrag(++ref, B("1E 00 00 00 00 00 00 01")));
    groessen->push_back(a.size());
    // 32 03 .. | 1E <more> | <length u16> 00 FB <bytes>
    if (a.size() < 18 || a[10] != 0 || a[11] != 0 || a[12] != 0x1E) {
      ADD_FAILURE() << "upload answer: " << Hex(a);
      return block;
    }
    const std::size_t n = static_cast<std::size_t>(a[14]) << 8 | a[15];
    if (a.size() < 18 + n) {
      ADD_FAILURE() << "upload answer shorter than its length " << n << ": " << a.size() << " bytes";
      return block;
    }
    block.insert(block.end(), a.begin() + 18, a.begin() + 18 + static_cast<std::ptrdiff_t>(n));
    if (a[13] == 0) break;
  }
  a = austausch(Auftrag(++ref, B("1F 00 00 00 00 00 00 01")));
  groessen->push_back(a.size());
  EXPECT_TRUE(a.size() >= 13 && a[12] == 0x1F) << "upload end: " << Hex(a);
  return block;
}

// Exactly n bytes from `fd` within `ms`; fewer when the time runs out or the other end closes
// (then *geschlossen is set).
inline Bytes LesenBinnen(int fd, std::size_t n, int ms, bool* geschlossen = nullptr) {
  Bytes b;
  const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (b.size() < n) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (rest.count() <= 0 || ::poll(&p, 1, static_cast<int>(rest.count())) <= 0) break;
    std::uint8_t t[4096];
    const ssize_t r = ::read(fd, t, std::min(sizeof t, n - b.size()));
    if (r <= 0) {
      if (geschlossen) *geschlossen = true;
      break;
    }
    b.insert(b.end(), t, t + r);
  }
  return b;
}

// A TCP connection to 127.0.0.1:`port` (without delay); the socket, -1 when it was refused.
inline int LoopbackVerbinden(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int eins = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// A TCP client of an emulator on 127.0.0.1.
class TcpClient {
 public:
  ~TcpClient() { Schliessen(); }
  bool Verbinden(std::uint16_t port) {
    fd_ = LoopbackVerbinden(port);
    return fd_ >= 0;
  }
  void Schliessen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Senden(const Bytes& b) { return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }
  // Exactly n bytes within `ms`; fewer when the time runs out or the peer closes.
  Bytes Lesen(std::size_t n, int ms = 5000) { return LesenBinnen(fd_, n, ms, &geschlossen_); }
  // True when the peer closes the connection within `ms`.
  bool WirdGeschlossen(int ms = 5000) {
    Lesen(1 << 20, ms);
    return geschlossen_;
  }
  // A NetLink PRO frame: 16-bit length and its bytes (length included).
  Bytes ProRahmen() {
    Bytes k = Lesen(2);
    if (k.size() < 2) return k;
    return k + Lesen(static_cast<std::size_t>(k[0]) << 8 | k[1]);
  }
  // A NetLink packet: 8 header bytes and what its length byte counts.
  Bytes IbhPaket() {
    Bytes k = Lesen(8);
    if (k.size() < 8) return k;
    return k + Lesen(k[2]);
  }

 private:
  int fd_ = -1;
  bool geschlossen_ = false;
};

// The S7 PDUs of the tests, written out from the S7 protocol: setup communication asking for
// 480 bytes, writing 10 03 to MB80..81 (a DLE and an ETX in the data) and reading MB80..81.
inline Bytes PduAufbau() { return B("32 01 00 00 00 01 00 08 00 00 F0 00 00 01 00 01 01 E0"); }
// The controller offers 480; the bus carries 240.
inline Bytes PduAufbauAntwort() { return B("32 03 00 00 00 01 00 08 00 00 00 00 F0 00 00 01 00 01 00 F0"); }
inline Bytes PduSchreiben() {
  return B("32 01 00 00 00 02 00 0E 00 06 05 01 12 0A 10 02 00 02 00 00 83 00 02 80 00 04 00 10 10 03");
}
inline Bytes PduSchreibenAntwort() { return B("32 03 00 00 00 02 00 02 00 01 00 00 05 01 FF"); }
inline Bytes PduLesen() { return B("32 01 00 00 00 03 00 0E 00 00 04 01 12 0A 10 02 00 02 00 00 83 00 02 80"); }
inline Bytes PduLesenAntwort() { return B("32 03 00 00 00 03 00 02 00 06 00 00 04 01 FF 04 00 10 10 03"); }

// A client straight at the test controller over ISO-on-TCP: connect request with the TSAPs of
// rack 0, slot 2, then S7 PDUs in DT TPDUs.
class IsoKlient {
 public:
  bool Verbinden(std::uint16_t port) {
    if (!c_.Verbinden(port)) return false;
    return c_.Senden(B("03 00 00 16 11 E0 00 00 00 01 00 C0 01 0A C1 02 01 00 C2 02 01 02")) && Tpkt().size() >= 7;
  }
  // One PDU and its answer PDU (empty when none came).
  Bytes Austausch(const Bytes& pdu) {
    Bytes dt = B("03 00 00 00 02 F0 80") + pdu;
    dt[2] = static_cast<std::uint8_t>(dt.size() >> 8);
    dt[3] = static_cast<std::uint8_t>(dt.size());
    if (!c_.Senden(dt)) return {};
    const Bytes a = Tpkt();
    return a.size() < 7 ? Bytes{} : Bytes(a.begin() + 7, a.end());
  }
  void Schliessen() { c_.Schliessen(); }

 private:
  Bytes Tpkt() {
    Bytes k = c_.Lesen(4);
    if (k.size() < 4) return k;
    return k + c_.Lesen((static_cast<std::size_t>(k[2]) << 8 | k[3]) - 4);
  }
  TcpClient c_;
};

// A second client of the same emulator, in steps, so that the test controller can keep it
// waiting between them. Each step checks what comes back with the test's checks.
struct ZweiterKlient {
  std::function<void()> verbindenSenden;        // its connect request (on a link of its own, opened here, where it has one)
  std::function<void()> verbindenAbschliessen;  // the connect answer, the second connect step, the setup
  std::function<void()> lesenSenden;            // its read of MB80..81 (and the adapter's acknowledgement)
  std::function<void()> lesenAbschliessen;      // the read's answer (and the client's acknowledgement)
  std::function<void()> trennen;                // disconnect (and close its link)
};

// Waits until the test controller holds back what it was armed for (at most 10 s).
inline bool SteuerungHaelt(Peer& steuerung) {
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < ende) {
    if (steuerung.Befehl("GEHALTEN?") == "GEHALTEN 1") return true;
  }
  return false;
}

// A session through an emulator (`lesen`: one read of MB80..81 over it, true when answered
// right) goes on while a second client of the same emulator connects, sets up, reads and
// disconnects 20 times, and the test controller keeps the second client waiting twice a round:
// once on its connect and once on its read, each time until the session has read twice more.
// An emulator that waited for its controller link in its main loop would leave the session
// unanswered until it gave the second client up. Both are served throughout, every read is
// right, and the emulator counts no error.
inline void ZweiterKlientDurchDenAdapter(Peer& steuerung, const std::function<bool()>& lesen, const ZweiterKlient& zweiter,
                                         Peer& adapter) {
  const auto nebenher = [&] {
    ASSERT_TRUE(SteuerungHaelt(steuerung));
    ASSERT_TRUE(lesen());
    ASSERT_TRUE(lesen());
    ASSERT_EQ(steuerung.Befehl("LOSLASSEN"), "LOSGELASSEN");
  };
  for (int runde = 0; runde < 20; ++runde) {
    SCOPED_TRACE("round " + std::to_string(runde + 1));
    ASSERT_EQ(steuerung.Befehl("HALTEN VERBINDUNG"), "HALTEN VERBINDUNG");
    zweiter.verbindenSenden();
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NO_FATAL_FAILURE(nebenher());
    zweiter.verbindenAbschliessen();
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_TRUE(lesen());
    ASSERT_EQ(steuerung.Befehl("HALTEN PDU"), "HALTEN PDU");
    zweiter.lesenSenden();
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NO_FATAL_FAILURE(nebenher());
    zweiter.lesenAbschliessen();
    zweiter.trennen();
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_TRUE(lesen());
  }
  EXPECT_EQ(adapter.Fehler(), 0);
}

// The controller's blocks of the upload tests: DB1 of 232 bytes (one answer at 240) and DB2 of
// 8,092 bytes (many).
inline std::vector<std::pair<std::string, Bytes>> UploadBausteine() {
  return {{"DB1.MC7", DatenbausteinDatei(1, 140)}, {"DB2.MC7", DatenbausteinDatei(2, 8000)}};
}

// libnodave's session through an emulator (`austausch`: one request PDU in, its answer PDU out):
// the setup asking for 960 bytes is granted the 240 the bus carries, and DB1 and DB2 come up byte
// for byte in answers of at most that size, with no error counted.
inline void HochladenWieLibnodave(const std::function<Bytes(const Bytes&)>& austausch, Peer& adapter) {
  const Bytes aufbau = austausch(PduAufbauWieLibnodave());
  ASSERT_EQ(aufbau.size(), 20u) << Hex(aufbau);
  const std::size_t vereinbart = static_cast<std::size_t>(aufbau[18] << 8 | aufbau[19]);
  EXPECT_EQ(vereinbart, 240u);
  for (const auto& [nummer, daten] : {std::pair{1, 140}, std::pair{2, 8000}}) {
    SCOPED_TRACE("DB" + std::to_string(nummer));
    std::vector<std::size_t> groessen;
    const Bytes block = DatenbausteinHochladen(austausch, nummer, &groessen);
    EXPECT_EQ(block, DatenbausteinDatei(static_cast<std::uint16_t>(nummer), static_cast<std::uint16_t>(daten)));
    for (std::size_t k = 0; k < groessen.size(); ++k) EXPECT_LE(groessen[k], vereinbart) << "answer " << k;
  }
  EXPECT_EQ(adapter.Fehler(), 0);
}

// The list of reachable partners the default bus gives (controller 2, stations 5 and 9) with the
// adapter itself at `eigene`: `da` where a station is, `frei` elsewhere.
inline Bytes Partnerliste(int eigene, std::uint8_t da, std::uint8_t frei, std::vector<int> ohne = {}) {
  Bytes l(126, frei);
  for (int a : {eigene, 2, 5, 9}) {
    if (std::find(ohne.begin(), ohne.end(), a) == ohne.end()) l[static_cast<std::size_t>(a)] = da;
  }
  return l;
}

}  // namespace mpitest
