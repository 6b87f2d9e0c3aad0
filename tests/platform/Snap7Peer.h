#pragma once
// Starting the third-party S7 peers of the tests: the open-source Snap7 server (npm package
// node-snap7, run by tests/peers/snap7-server.js) and the pure-JS client nodes7, each as a node
// process with its standard input and output on pipes. Header-only: the platform tests and the
// connection tests include it. Tests skip with a message when tests/peers/node_modules is not
// installed (scripts/peers-install.sh installs it; scripts/test.sh runs it) and fail then when CI
// is set.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kindprozess.h"
#include "TestUmgebung.h"

namespace s7test {

inline std::string PeerOrdner() { return testhilfe::QuellOrdner() + "/tests/peers/"; }

inline bool Vorhanden(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0;
}

inline bool PeersInstalliert() {
  const std::string o = PeerOrdner();
  return Vorhanden(o + "node_modules/node-snap7/build/Release/node_snap7.node") &&
         Vorhanden(o + "node_modules/nodes7/nodeS7.js");
}

// A node process with its standard input and output on pipes; closing its input ends it.
class KnotenProzess : public testhilfe::Kindprozess {
 public:
  KnotenProzess() : Kindprozess(Ende::EingabeSchliessen) {}
  // `args`: the script and its arguments.
  bool Starten(const std::vector<std::string>& args) {
    std::vector<std::string> alle = {"node"};
    alle.insert(alle.end(), args.begin(), args.end());
    return Kindprozess::Starten(std::move(alle), true);
  }
};

// Why a test that needs the peers cannot run.
inline constexpr const char* kPeersFehlen =
    "tests/peers/node_modules is missing: run scripts/peers-install.sh to test against Snap7";

// Who may open port 102, the port of connection records (they carry none).
inline constexpr const char* kPort102Hinweis =
    "it needs root, or net.ipv4.ip_unprivileged_port_start at 102 or below";

// True when this process may listen on port 102 of `ip` (tried and let go at once).
inline bool Port102Offen(const std::string& ip) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(102);
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  const bool offen = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return offen;
}

// A loopback address of this process's own, so that test programs running at the same time don't
// meet on one address and port.
inline std::string EigeneAdresse() {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127.0." + std::to_string(50 + (pid / 250) % 200) + "." + std::to_string(1 + pid % 250);
}

inline std::uint16_t FreierPort(const std::string& ip) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  socklen_t l = sizeof a;
  std::uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  return port;
}

// A controller that is switched on but never answers: a TCP listener on `ip`:`port` whose kernel
// completes the handshake while nothing ever reads or writes, so a client waits out its time-outs.
class StillerPeer {
 public:
  StillerPeer(const std::string& ip, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int eins = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &eins, sizeof eins);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    bereit_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
  }
  ~StillerPeer() { ::close(fd_); }
  StillerPeer(const StillerPeer&) = delete;
  StillerPeer& operator=(const StillerPeer&) = delete;
  bool Bereit() const { return bereit_; }
  // True once a client has connected (the connection waits, unaccepted, in the backlog).
  bool Angerufen() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  bool bereit_ = false;
};

// Starts snap7-server.js on `ip`:`port` and waits for its "READY" line (at most 20 s).
inline bool Snap7ServerStarten(KnotenProzess& server, const std::string& ip, std::uint16_t port) {
  if (!server.Starten({PeerOrdner() + "snap7-server.js", "--ip", ip, "--port", std::to_string(port)})) {
    return false;
  }
  std::string zeile;
  return server.ZeileLesen(zeile, 20000) && zeile.rfind("READY", 0) == 0;
}

// Starts the server that all tests of a suite share, from SetUpTestSuite; without the peers it
// starts nothing (each test's SetUp then skips, or fails under CI). True once the server is ready.
inline bool GeteiltenServerStarten(KnotenProzess*& server, std::string& ip, std::uint16_t& port) {
  if (!PeersInstalliert()) return false;
  ip = EigeneAdresse();
  port = FreierPort(ip);
  server = new KnotenProzess;
  return Snap7ServerStarten(*server, ip, port);
}

// Byte i of an area holds (i * 7 + seed) & 0xFF, as the server script fills it.
inline std::uint8_t Muster(std::size_t i, int saat) { return static_cast<std::uint8_t>((i * 7 + saat) & 0xFF); }
inline std::vector<std::uint8_t> Muster(std::size_t start, std::size_t n, int saat) {
  std::vector<std::uint8_t> b;
  for (std::size_t i = 0; i < n; ++i) b.push_back(Muster(start + i, saat));
  return b;
}
inline constexpr int kSaatPE = 1, kSaatPA = 2, kSaatMK = 3, kSaatTM = 4, kSaatCT = 5, kSaatDB1 = 6,
                     kSaatDB10 = 7;

// What the server itself holds (its own view, not through any S7 client): `n` bytes of area
// `bereich` (the DB number in `index`) from `start` on; empty when the server did not answer.
inline std::vector<std::uint8_t> ServerSpeicher(KnotenProzess& server, const std::string& bereich, int index,
                                                std::size_t start, std::size_t n) {
  EXPECT_TRUE(server.ZeileSchreiben("dump " + bereich + " " + std::to_string(index) + " " +
                                    std::to_string(start) + " " + std::to_string(n)));
  std::string zeile;
  EXPECT_TRUE(server.ZeileLesen(zeile, 5000));
  std::vector<std::uint8_t> b;
  if (zeile.rfind("DATA ", 0) != 0) return b;
  for (std::size_t i = 5; i + 1 < zeile.size(); i += 2) {
    b.push_back(static_cast<std::uint8_t>(std::stoi(zeile.substr(i, 2), nullptr, 16)));
  }
  return b;
}

}  // namespace s7test
