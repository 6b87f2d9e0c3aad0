// The MPI adapters over TCP (NetLink PRO, NetLink) through the library's entry points, against a
// peer that plays the adapter's part of libnodave's byte sequences (nodave.c of libnodave 0.8.x,
// written out in tests/peers/mpi-captures) or a script of its own. The peer checks every byte we
// send (a "don't care" of the samples is left open here too) and answers with the samples, so a
// fault in our framing shows as a mismatch.
#include "MpiAdapter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../peers/mpiadapter/Mitschnitt.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "TcpMpiPakete.h"

namespace {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;
constexpr int kEgal = -1;  // a byte the sample leaves open

// A TCP peer on a loopback port that runs a script on the first connection it accepts.
class SkriptPeer {
 public:
  using Skript = std::function<void(SkriptPeer&)>;
  explicit SkriptPeer(Skript s) : skript_(std::move(s)) {
    lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int eins = 1;
    ::setsockopt(lauscher_, SOL_SOCKET, SO_REUSEADDR, &eins, sizeof eins);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lauscher_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lauscher_, 1);
    socklen_t n = sizeof a;
    ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    faden_ = std::thread([this] {
      pollfd p{lauscher_, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) return Fehler("no connection");
      fd_ = ::accept(lauscher_, nullptr, nullptr);
      skript_(*this);
    });
  }
  ~SkriptPeer() {
    faden_.join();
    if (fd_ >= 0) ::close(fd_);
    ::close(lauscher_);
  }
  std::uint16_t Port() const { return port_; }
  std::vector<std::string> Fehler() {
    std::lock_guard l(sperre_);
    return fehler_;
  }

  // Reads exactly n bytes (5 s at most).
  Bytes Lesen(std::size_t n) {
    Bytes b(n);
    std::size_t da = 0;
    while (da < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) {
        Fehler("time-out waiting for " + std::to_string(n) + " bytes");
        b.resize(da);
        return b;
      }
      const ssize_t r = ::recv(fd_, b.data() + da, n - da, 0);
      if (r <= 0) {
        b.resize(da);
        return b;
      }
      da += static_cast<std::size_t>(r);
    }
    return b;
  }
  // Reads as many bytes as the sample has and checks them.
  Bytes Erwarten(const std::vector<int>& muster, const std::string& was) {
    Bytes b = Lesen(muster.size());
    bool gleich = b.size() == muster.size();
    for (std::size_t k = 0; gleich && k < muster.size(); ++k) gleich = muster[k] == kEgal || muster[k] == b[k];
    if (!gleich) Fehler(was + ": got " + Hex(b));
    return b;
  }
  void Schreiben(const Bytes& b) { ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
  void Fehler(const std::string& text) {
    std::lock_guard l(sperre_);
    fehler_.push_back(text);
  }
  static std::string Hex(const Bytes& b) { return mitschnitt::Hex(b); }

 private:
  Skript skript_;
  int lauscher_ = -1;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread faden_;
  std::mutex sperre_;
  std::vector<std::string> fehler_;
};

// ---- The capture files, replayed -----------------------------------------------------------

// Plays the adapter's part of a capture file against our client: each message of the client is
// read with `lesen` (the adapter's framing) and checked against its line, each message of the
// adapter is sent, framed by `rahmen`.
void AdapterSpielen(SkriptPeer& p, const std::vector<mitschnitt::Zeile>& zeilen,
                    const std::function<Bytes(SkriptPeer&)>& lesen,
                    const std::function<Bytes(const Bytes&)>& rahmen) {
  mitschnitt::Stand stand;
  for (const mitschnitt::Zeile& z : zeilen) {
    if (!z.vomClient) {
      p.Schreiben(rahmen(mitschnitt::Bauen(z, stand)));
      continue;
    }
    std::string warum;
    if (!mitschnitt::Passt(z, lesen(p), stand, &warum)) return p.Fehler(warum);
  }
}

std::vector<mitschnitt::Zeile> MitschnittLesen(const std::string& name) {
  std::string fehler;
  auto zeilen = mitschnitt::Lesen(std::string(ZANTRO_MITSCHNITTE) + "/" + name, &fehler);
  EXPECT_FALSE(zeilen.empty()) << fehler;
  return zeilen;
}

// The list of reachable partners as the library hands it on, behind `anfang` bytes: stations at
// 0 and 2, nobody elsewhere up to 126, then the end mark.
void ListeMitStationen0Und2(const std::array<std::uint8_t, 600>& puffer, std::size_t anfang) {
  for (std::size_t a = 0; a <= 126; ++a) {
    EXPECT_EQ(puffer[anfang + a], a == 0 || a == 2 ? 0x30 : 0x10) << "address " << a;
  }
  EXPECT_EQ(puffer[anfang + 127], 0xFF) << "the end of the list";
}

// ---- NetLink PRO ---------------------------------------------------------------------------

Bytes ProNachricht(const Bytes& nutz) {
  Bytes b(2 + nutz.size());
  b[0] = static_cast<std::uint8_t>(nutz.size() >> 8);
  b[1] = static_cast<std::uint8_t>(nutz.size());
  std::copy(nutz.begin(), nutz.end(), b.begin() + 2);
  return b;
}
Bytes ProLesen(SkriptPeer& p) {
  Bytes l = p.Lesen(2);
  if (l.size() < 2) return {};
  return p.Lesen(static_cast<std::size_t>(l[0] << 8 | l[1]));
}

// The stations 0 (the PC), 2, 3 and 4 behind a 6-byte head.
Bytes ProStationen() {
  Bytes b = {0x01, 0x07, 0x20, 0x00, 0x00, 0x00};
  for (int a = 0; a < 127; ++a) b.push_back(a == 0 || a == 2 || a == 3 || a == 4 ? 0x30 : 0x10);
  return b;
}

class NetLinkProTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MPI_V2_NeueInstanzAnlegen(&h_, kMpiArtNetLinkPro, 0), kMpiOk); }
  void TearDown() override { MPI_V2_InstanzLoeschen(h_); }
  void Oeffnen(std::uint16_t port) {
    ASSERT_EQ(MPI_V2_SetNetLinkProTimeOutLesen(h_, 2000000), kMpiOk);
    ASSERT_EQ(MPI_V2_SetPortNummer_NetLinkPro(h_, port), kMpiOk);
    ASSERT_EQ(MPI_V2_VerbindungZuNetLinkProAufbauen(h_, "127.0.0.1"), kMpiOk);
    NETLINKPRO_BUS_PARAM_STRUCT p;
    MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(&p, 2);
    ASSERT_EQ(MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung(h_, false), kMpiOk);
    ASSERT_EQ(MPI_V2_NetLinkPro_BusParamStructBeschreiben(h_, &p), kMpiOk);
    std::uint16_t status = 1;
    ASSERT_EQ(MPI_V2_EinleitungsSequenz(h_, 15, 0, &status), kMpiOk);
  }
  int h_ = -1;
};

// libnodave's NetLink PRO samples: the bus parameters at 187.5 kbit/s for local address 0 and
// highest address 15, the connect request to MPI address 2 and its confirmation.
const std::vector<int> kProBusParameter = {0x00, 0x17, 0x01, 0x03, 0x02, 0x27, 0x00, 0x9F, 0x01,
                                           0x14, 0x00, 0x90, 0x01, 0x0C, 0x00, 0x00, 0x05, 0x02,
                                           0x00, 0x0F, 0x05, 0x01, 0x01, 0x03, 0x81};

// libnodave's NetLink PRO messages from the capture file: bus parameters, list, connect,
// setup communication, a read of MB80..81, disconnect and leaving the adapter.
TEST_F(NetLinkProTest, FolgtDerMitschnittDatei) {
  const auto zeilen = MitschnittLesen("netlinkpro.txt");
  SkriptPeer peer([&](SkriptPeer& p) { AdapterSpielen(p, zeilen, ProLesen, ProNachricht); });
  Oeffnen(peer.Port());
  std::array<std::uint8_t, 600> puffer{};
  puffer.fill(0xEE);
  ASSERT_EQ(MPI_V2_MPI_ErreichbareTeilnehmer(h_, puffer.data(), 0), kMpiOk);
  ListeMitStationen0Und2(puffer, 6);
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 0), kMpiOk);
  EXPECT_EQ(MPI_V2_VerhandeltePdu(h_), 240);
  std::array<std::uint8_t, 2> merker{};
  EXPECT_EQ(MPI_ANA_ReadMerkerByte(h_, 80, 2, merker.data(), &status), kMpiOk);
  EXPECT_EQ(merker, (std::array<std::uint8_t, 2>{0x10, 0x03}));
  EXPECT_EQ(MPI_V2_MPI_KommunikationAbschliessen(h_), kMpiOk);
  EXPECT_EQ(MPI_V2_VerbindungZuNetLinkProAbbauen(h_), kMpiOk);
  for (const auto& f : peer.Fehler()) ADD_FAILURE() << f;
}

// The station list is 133 bytes behind the length word: a message one byte shorter or longer is
// a protocol error, and the list is not taken.
TEST_F(NetLinkProTest, EineStationslisteAndererLaengeIstEinProtokollfehler) {
  for (const std::size_t laenge : {komm::kNetLinkProListe - 1, komm::kNetLinkProListe + 1}) {
    SCOPED_TRACE(laenge);
    SkriptPeer peer([&](SkriptPeer& p) {
      p.Erwarten(kProBusParameter, "bus parameters");
      p.Schreiben(ProNachricht({0x01, 0x03, 0x20}));
      p.Erwarten({0x00, 0x03, 0x01, 0x07, 0x02}, "station list");
      Bytes liste = ProStationen();
      liste.resize(laenge, 0x30);
      p.Schreiben(ProNachricht(liste));
    });
    Oeffnen(peer.Port());
    std::array<std::uint8_t, 600> puffer{};
    EXPECT_EQ(MPI_V2_MPI_ErreichbareTeilnehmer(h_, puffer.data(), 0), kMpiFehlerProtokoll);
    for (const auto& f : peer.Fehler()) ADD_FAILURE() << f;
    MPI_V2_VerbindungZuNetLinkProAbbauen(h_);
  }
}

TEST_F(NetLinkProTest, EineStationDieNichtAntwortetGibtEinenKlarenFehler) {
  SkriptPeer peer([](SkriptPeer& p) {
    p.Erwarten(kProBusParameter, "bus parameters");
    p.Schreiben(ProNachricht({0x01, 0x03, 0x20}));
    Bytes m = ProLesen(p);
    if (m.size() < 2 || m[1] != 0x89) p.Fehler("connect to 9: " + SkriptPeer::Hex(m));
    p.Schreiben(ProNachricht({0x04, 0x89, 0x80, 0x0C, 0x14, 0x00, 0x80}));  // nobody at 9
  });
  Oeffnen(peer.Port());
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 9, &status, -1, -1, 0), kMpiFehlerVerbindung);
  EXPECT_NE(status, 0);
  for (const auto& f : peer.Fehler()) ADD_FAILURE() << f;
}

TEST_F(NetLinkProTest, AutomatischeBaudrateNimmtDieErsteRateMitStationen) {
  SkriptPeer peer([](SkriptPeer& p) {
    // 187.5 kbit/s: only the PC.
    Bytes m = ProLesen(p);
    if (m.size() != 23 || m[15] != 2) p.Fehler("187.5k " + SkriptPeer::Hex(m));
    p.Schreiben(ProNachricht({0x01, 0x03, 0x20}));
    p.Erwarten({0x00, 0x03, 0x01, 0x07, 0x02}, "list");
    Bytes leer = {0x01, 0x07, 0x20, 0x00, 0x00, 0x00};
    for (int a = 0; a < 127; ++a) leer.push_back(a == 0 ? 0x30 : 0x10);
    p.Schreiben(ProNachricht(leer));
    // 19.2 kbit/s (code 1, Tslot 60): the controllers answer.
    m = ProLesen(p);
    if (m.size() != 23 || m[15] != 1 || m[5] != 60 || m[6] != 0) p.Fehler("19.2k " + SkriptPeer::Hex(m));
    p.Schreiben(ProNachricht({0x01, 0x03, 0x20}));
    p.Erwarten({0x00, 0x03, 0x01, 0x07, 0x02}, "list");
    p.Schreiben(ProNachricht(ProStationen()));
  });
  ASSERT_EQ(MPI_V2_SetPortNummer_NetLinkPro(h_, peer.Port()), kMpiOk);
  ASSERT_EQ(MPI_V2_VerbindungZuNetLinkProAufbauen(h_, "127.0.0.1"), kMpiOk);
  ASSERT_EQ(MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung(h_, true), kMpiOk);
  std::uint16_t status = 1;
  EXPECT_EQ(MPI_V2_EinleitungsSequenz(h_, 31, 0, &status), kMpiOk);
  for (const auto& f : peer.Fehler()) ADD_FAILURE() << f;
}

// ---- NetLink -------------------------------------------------------------------------------

Bytes NlLesen(SkriptPeer& p) {
  Bytes k = p.Lesen(8);
  if (k.size() < 8) return k;
  Bytes r = p.Lesen(k[2]);
  k.insert(k.end(), r.begin(), r.end());
  return k;
}

// libnodave's NetLink packets from the capture file: list, connect, setup communication,
// disconnect and the list once more. After the disconnect the file's NetLink sends an
// acknowledgement and the 80; our client takes them in that order and the other.
class NetLinkMitschnitt : public ::testing::TestWithParam<bool> {};

TEST_P(NetLinkMitschnitt, FolgtDerMitschnittDatei) {
  auto zeilen = MitschnittLesen("netlink.txt");
  if (GetParam()) {
    const auto trennen = std::find_if(zeilen.begin(), zeilen.end(), [](const mitschnitt::Zeile& z) {
      return z.vomClient && z.wert.size() == 14 && z.wert[13] == 0x80;
    });
    ASSERT_GE(std::distance(trennen, zeilen.end()), 3);
    std::swap(trennen[1], trennen[2]);
  }
  SkriptPeer peer(
      [&](SkriptPeer& p) { AdapterSpielen(p, zeilen, NlLesen, [](const Bytes& b) { return b; }); });
  komm::NetLinkPortSetzen(peer.Port());
  int h = -1;
  ASSERT_EQ(MPI_V2_NeueInstanzAnlegen(&h, kMpiArtNetLink, 0), kMpiOk);
  ASSERT_EQ(MPI_V2_VerbindungZuNetLinkAufbauen(h, "127.0.0.1"), kMpiOk);
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_EinleitungsSequenz(h, 31, 0, &status), kMpiOk);
  std::array<std::uint8_t, 600> puffer{};
  for (int runde = 0; runde < 2; ++runde) {
    puffer.fill(0xEE);
    ASSERT_EQ(MPI_V2_MPI_ErreichbareTeilnehmer(h, puffer.data(), 0), kMpiOk);
    EXPECT_EQ(puffer[0], 127) << "the number of addresses";
    ListeMitStationen0Und2(puffer, 1);
    if (runde == 1) break;
    ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h, 2, &status, -1, -1, 0), kMpiOk);
    EXPECT_EQ(MPI_V2_VerhandeltePdu(h), 240);
    EXPECT_EQ(MPI_V2_MPI_KommunikationAbschliessen(h), kMpiOk);
  }
  EXPECT_EQ(MPI_V2_VerbindungZuNetLinkAbbauen(h), kMpiOk);
  MPI_V2_InstanzLoeschen(h);
  komm::NetLinkPortSetzen(0);
  for (const auto& f : peer.Fehler()) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Reihenfolgen, NetLinkMitschnitt, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "AchtzigVorDerQuittung" : "QuittungVorDerAchtzig");
});

// ---- The connection request, against captured bytes ----------------------------------------

TEST(MpiVerbindungsAnfrageTest, OhneUndMitRoutingWieDieMitschnitte) {
  komm::VerbindungsZiel ziel;
  Bytes b;
  ASSERT_TRUE(komm::MpiVerbindungsAnfrage(ziel, b));
  EXPECT_EQ(b, (Bytes{0xE0, 0x04, 0x00, 0x80, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00, 0x01, 0x00}));

  // libnodave's chal8R (IBH NetLink, routed to MPI address 1 in subnet 0152-0013, rack 0, slot 2).
  ziel.mitRouting = true;
  ziel.routing.zielMpiDp = 1;
  ziel.routing.mpiDpAdresse = 1;
  ziel.routing.subnetzHi = 0x0152;
  ziel.routing.subnetzLo = 0x0013;
  ziel.routing.rack = 0;
  ziel.routing.slot = 2;
  b.clear();
  ASSERT_TRUE(komm::MpiVerbindungsAnfrage(ziel, b));
  EXPECT_EQ(b, (Bytes{0xE0, 0x04, 0x00, 0x80, 0x00, 0x02, 0x01, 0x0C, 0x01, 0x00, 0x06, 0x01, 0x02, 0x01, 0x52, 0x00,
                      0x00, 0x00, 0x13, 0x01, 0x01, 0x02}));

  // A Step 7 capture quoted in libnodave (MPI adapter, routed to an IP address):
  // 7E 00 1F E0 04 86 00 0D 00 14 | E0 04 00 80 00 02 01 0F 01 00 06 04 02 AA BB 00 00 CC DD
  // C0 A8 02 BC 01 03 | 8C 60 7E
  ziel.routing.zielMpiDp = 0;
  ziel.routing.ipAdresse = "192.168.2.188";
  ziel.routing.subnetzHi = 0xAABB;
  ziel.routing.subnetzLo = 0xCCDD;
  ziel.routing.slot = 3;
  b.clear();
  ASSERT_TRUE(komm::MpiVerbindungsAnfrage(ziel, b));
  EXPECT_EQ(b, (Bytes{0xE0, 0x04, 0x00, 0x80, 0x00, 0x02, 0x01, 0x0F, 0x01, 0x00, 0x06, 0x04, 0x02, 0xAA, 0xBB, 0x00,
                      0x00, 0xCC, 0xDD, 0xC0, 0xA8, 0x02, 0xBC, 0x01, 0x03}));
  ziel.routing.ipAdresse = "keine";
  EXPECT_FALSE(komm::MpiVerbindungsAnfrage(ziel, b));
}

}  // namespace
