// The serial PC adapter (kind 100) through the library's entry points, against a peer on a
// pseudo-terminal scripted from libnodave's byte sequences (tests/peers/mpi-captures/pcadapter.txt,
// taken from nodave.c's daveProtoMPI functions). The peer speaks the STX/DLE dialog itself, checks
// every frame of ours against the sequences (their "don't care" bytes left open) and answers with
// them, so a fault in our framing, block check, dialog or message numbers shows as a mismatch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../peers/mpiadapter/Mitschnitt.h"
#include "Abbruch.h"
#include "MpiV2.h"
#include "PcAdapterRahmen.h"
#include "PtyPaar.h"
#include "TestUmgebung.h"

namespace {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;
constexpr int kEgal = -1;  // a byte the sequence leaves open ("xx")
using Muster = std::vector<int>;

using mitschnitt::Hex;

// The sequences of pcadapter.txt by the comment line above each group: lines "> ..." (ours) and
// "< ..." (the adapter's), in file order.
struct Mitschnitt {
  std::vector<std::pair<char, Muster>> zeilen;
  // The n-th line of direction `richtung` (0-based).
  Muster Zeile(char richtung, int n) const {
    for (const auto& [r, m] : zeilen) {
      if (r == richtung && n-- == 0) return m;
    }
    ADD_FAILURE() << "pcadapter.txt has no line " << richtung << " number " << n;
    return {};
  }
};

Mitschnitt MitschnittLesen() {
  Mitschnitt m;
  std::ifstream f(testhilfe::QuellOrdner() + "/tests/peers/mpi-captures/pcadapter.txt");
  EXPECT_TRUE(f.good()) << "tests/peers/mpi-captures/pcadapter.txt";
  std::string zeile;
  while (std::getline(f, zeile)) {
    if (zeile.empty() || (zeile[0] != '>' && zeile[0] != '<')) continue;
    std::stringstream s(zeile.substr(1));
    std::string t;
    Muster bytes;
    while (s >> t) bytes.push_back(t == "xx" ? kEgal : static_cast<int>(std::stoul(t, nullptr, 16)));
    m.zeilen.emplace_back(zeile[0], bytes);
  }
  return m;
}

// A sequence with its open bytes filled in from `werte` (position -> byte).
Bytes Fuellen(const Muster& m, const std::map<std::size_t, std::uint8_t>& werte) {
  Bytes b;
  for (std::size_t k = 0; k < m.size(); ++k) {
    if (m[k] != kEgal) {
      b.push_back(static_cast<std::uint8_t>(m[k]));
    } else {
      const auto w = werte.find(k);
      EXPECT_NE(w, werte.end()) << "open byte " << k << " not filled";
      b.push_back(w == werte.end() ? 0 : w->second);
    }
  }
  return b;
}

// ---- Frames -------------------------------------------------------------------------------------

TEST(PcAdapterRahmenTest, BautUndLiestDieRahmenWieLibnodave) {
  struct Fall {
    const char* name;
    Bytes inhalt;
    Bytes leitung;
  } faelle[] = {
      // pcadapter.txt's worked example: BCC = 10 ^ 03 ^ 01 ^ 0D ^ 02 = 1D.
      {"version", {0x01, 0x0D, 0x02}, {0x01, 0x0D, 0x02, 0x10, 0x03, 0x1D}},
      // A DLE and an ETX in the contents: the DLE doubled (it adds nothing to the BCC), the ETX
      // plain. BCC = 10 ^ 03 ^ 03 = 10.
      {"DLE ETX inside", {0x10, 0x03}, {0x10, 0x10, 0x03, 0x10, 0x03, 0x10}},
      // The station list's "nobody" bytes are DLEs.
      {"DLE DLE", {0x01, 0x10, 0x10}, {0x01, 0x10, 0x10, 0x10, 0x10, 0x10, 0x03, 0x12}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(komm::PcAdapterRahmen(f.inhalt), f.leitung);
    komm::PcAdapterLeser leser;
    komm::PcAdapterLeser::Stand s = komm::PcAdapterLeser::Stand::Weiter;
    std::size_t k = 0;
    for (; k < f.leitung.size() && s == komm::PcAdapterLeser::Stand::Weiter; ++k) s = leser.Byte(f.leitung[k]);
    EXPECT_EQ(s, komm::PcAdapterLeser::Stand::Fertig);
    EXPECT_EQ(k, f.leitung.size()) << "the frame ends with its BCC";
    EXPECT_EQ(leser.Inhalt(), f.inhalt);

    // The same frame with its BCC changed is refused.
    Bytes falsch(f.leitung.begin(), f.leitung.end() - 1);
    falsch.push_back(static_cast<std::uint8_t>(f.leitung.back() ^ 0x5A));
    leser.Neu();
    for (std::uint8_t b : falsch) s = leser.Byte(b);
    EXPECT_EQ(s, komm::PcAdapterLeser::Stand::Falsch);
  }
  // A DLE before a byte that is neither DLE nor ETX: refused once its DLE ETX and BCC came.
  komm::PcAdapterLeser leser;
  komm::PcAdapterLeser::Stand s = komm::PcAdapterLeser::Stand::Weiter;
  for (std::uint8_t b : Bytes{0x01, 0x10, 0x05, 0x02, 0x10, 0x03}) {
    s = leser.Byte(b);
    EXPECT_EQ(s, komm::PcAdapterLeser::Stand::Weiter);
  }
  EXPECT_EQ(leser.Byte(0x00), komm::PcAdapterLeser::Stand::Falsch);
}

// ---- The adapter on a pseudo-terminal ------------------------------------------------------------

// The adapter's side of the STX/DLE dialog on the pty's master, run as a script on a thread.
class SeriellPeer {
 public:
  using Skript = std::function<void(SeriellPeer&)>;
  ~SeriellPeer() { Warten(); }
  void Starten(Skript s) {
    faden_ = std::thread([this, s = std::move(s)] { s(*this); });
  }
  void Warten() {
    if (faden_.joinable()) faden_.join();
  }
  const std::string& Pfad() const { return pty_.Pfad(); }
  int Slave() const { return pty_.Slave(); }
  std::vector<std::string> Fehler() {
    std::lock_guard l(sperre_);
    return fehler_;
  }
  void Fehler(const std::string& t) {
    std::lock_guard l(sperre_);
    fehler_.push_back(t);
  }
  // Writes `b` over and over until `halt` is set or `ms` have passed: a line that never stops
  // sending. The writes do not block, so that a client that stopped reading cannot hold it.
  void Fluten(std::uint8_t b, const std::atomic<bool>& halt, int ms) {
    ::fcntl(pty_.Master(), F_SETFL, ::fcntl(pty_.Master(), F_GETFL) | O_NONBLOCK);
    const Bytes block(1024, b);
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!halt && std::chrono::steady_clock::now() < ende) {
      pollfd p{pty_.Master(), POLLOUT, 0};
      if (::poll(&p, 1, 10) == 1 && ::write(pty_.Master(), block.data(), block.size()) < 0 && errno != EAGAIN)
        return;
    }
  }
  // Bytes that came and were not part of the dialog's steps (NAKs among them), in order.
  Bytes& Gesehen() { return gesehen_; }

  // One byte within 3 s; -1 when none came.
  int Byte(int ms = 3000) {
    pollfd p{pty_.Master(), POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
    std::uint8_t b = 0;
    return ::read(pty_.Master(), &b, 1) == 1 ? b : -1;
  }
  void Schreiben(const Bytes& b) {
    if (::write(pty_.Master(), b.data(), b.size()) != static_cast<ssize_t>(b.size())) Fehler("write");
  }

  // Our frame: STX, our DLE, the frame to its BCC, our DLE (or NAK when `ablehnen`). Its
  // contents, empty on a fault.
  Bytes Empfangen(bool ablehnen = false) {
    const int stx = Byte();
    if (stx != komm::kStx) {
      Fehler("STX awaited, got " + std::to_string(stx));
      return {};
    }
    Schreiben({komm::kDle});
    Bytes roh;
    komm::PcAdapterLeser leser;
    for (;;) {
      const int b = Byte(1000);
      if (b < 0) {
        Fehler("frame incomplete: " + Hex(roh));
        return {};
      }
      roh.push_back(static_cast<std::uint8_t>(b));
      const auto s = leser.Byte(static_cast<std::uint8_t>(b));
      if (s == komm::PcAdapterLeser::Stand::Weiter) continue;
      if (s == komm::PcAdapterLeser::Stand::Falsch) {
        Fehler("frame with a wrong BCC: " + Hex(roh));
        return {};
      }
      break;
    }
    Schreiben({ablehnen ? komm::kNak : komm::kDle});
    return leser.Inhalt();
  }
  // Our frame, checked against the sequence.
  Bytes Erwarten(const Muster& m, const std::string& was, std::size_t nurAnfang = 0) {
    Bytes b = Empfangen();
    const std::size_t n = nurAnfang ? nurAnfang : m.size();
    bool gleich = nurAnfang ? b.size() >= n : b.size() == m.size();
    for (std::size_t k = 0; gleich && k < n; ++k) gleich = m[k] == kEgal || m[k] == b[k];
    if (!gleich) Fehler(was + ": got " + Hex(b));
    return b;
  }
  // The adapter's frame: STX, our DLE, the frame, our DLE. With `falscheBcc` the first frame
  // goes with a wrong BCC; after our NAK it is sent again, with a new STX when `mitStx`.
  void Senden(const Bytes& inhalt, bool falscheBcc = false, bool mitStx = false) {
    Schreiben({komm::kStx});
    if (const int d = Byte(); d != komm::kDle) Fehler("DLE to our STX awaited, got " + std::to_string(d));
    Bytes r = komm::PcAdapterRahmen(inhalt);
    if (falscheBcc) {
      Bytes f = r;
      f.back() ^= 0x5A;
      Schreiben(f);
      const int nak = Byte();
      gesehen_.push_back(static_cast<std::uint8_t>(nak));
      if (nak != komm::kNak) Fehler("NAK for a wrong BCC awaited, got " + std::to_string(nak));
      if (mitStx) {
        Schreiben({komm::kStx});
        if (const int d = Byte(); d != komm::kDle) Fehler("DLE to the repeat's STX awaited, got " + std::to_string(d));
      }
    }
    Schreiben(r);
    if (const int d = Byte(); d != komm::kDle) Fehler("DLE for our frame awaited, got " + std::to_string(d));
  }

 private:
  testhilfe::PtyPaar pty_;
  std::thread faden_;
  std::mutex sperre_;
  std::vector<std::string> fehler_;
  Bytes gesehen_;
};

// The setup answer granting 240 bytes to the request with reference `ref`, and the answer to a
// read of one item of 4 bytes (S7 PDUs written out by hand).
Bytes SetupAntwort(std::uint8_t refHi, std::uint8_t refLo) {
  return {0x32, 0x03, 0x00, 0x00, refHi, refLo, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
          0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF0};
}
Bytes LeseAntwort(std::uint8_t refHi, std::uint8_t refLo, const Bytes& daten) {
  Bytes b = {0x32, 0x03, 0x00, 0x00, refHi, refLo, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x04, 0x01, 0xFF, 0x04, 0x00, 0x20};
  b.insert(b.end(), daten.begin(), daten.end());
  return b;
}

// The station list's answer: 01 07 20 00 00 00, 126 addresses (30 at `da`, 10 elsewhere), 00.
Bytes Stationen(std::initializer_list<int> da) {
  Bytes b = {0x01, 0x07, 0x20, 0x00, 0x00, 0x00};
  for (int a = 0; a < 126; ++a) b.push_back(std::find(da.begin(), da.end(), a) != da.end() ? 0x30 : 0x10);
  b.push_back(0x00);
  return b;
}

class SeriellAdapterTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    mitschnitt_ = MitschnittLesen();
    ASSERT_FALSE(peer_.Pfad().empty());
    testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=" + peer_.Pfad() + "\r\n");
    ASSERT_EQ(MPI_V2_NeueInstanzAnlegen(&h_, kMpiArtRS232, 0), kMpiOk);
  }
  void TearDown() override {
    MPI_V2_InstanzLoeschen(h_);
    peer_.Warten();
    for (const auto& f : peer_.Fehler()) ADD_FAILURE() << f;
  }
  // The adapter's side of opening the port and starting the bus: the version, the bus
  // parameters (for local address 0 and highest address 31, as the sequence has them) and the
  // station list that shows the controller at 2 besides the PC.
  void AnfangSpielen(SeriellPeer& p) {
    p.Erwarten(mitschnitt_.Zeile('>', 0), "version");
    p.Senden(Fuellen(mitschnitt_.Zeile('<', 0), {{1, 0x0D}, {7, '8'}, {8, '3'}}));
    p.Erwarten(mitschnitt_.Zeile('>', 1), "bus parameters");
    p.Senden(Fuellen(mitschnitt_.Zeile('<', 1), {{1, 0x03}, {7, '8'}, {8, '3'}}));
    p.Erwarten(mitschnitt_.Zeile('>', 6), "station list");
    p.Senden(Stationen({0, 2, 5}));
  }
  // The adapter's side of the connect to 2: our connection 14, the adapter's 03 at [5] of its
  // answer.
  void VerbindenSpielen(SeriellPeer& p) {
    p.Erwarten(mitschnitt_.Zeile('>', 2), "connect");
    p.Senden(Fuellen(mitschnitt_.Zeile('<', 2), {{2, 0x80}, {4, 0x14}, {5, 0x03}}));
    p.Erwarten(mitschnitt_.Zeile('>', 3), "second step");
    p.Senden(Fuellen(mitschnitt_.Zeile('<', 3), {{2, 0x80}, {4, 0x14}, {5, 0x03}}));
  }
  // Our S7 message with number `nr` and the adapter's acknowledgement of it; the message, empty on
  // a fault.
  Bytes NachrichtNehmen(SeriellPeer& p, std::uint8_t nr) {
    Muster kopf = mitschnitt_.Zeile('>', 4);
    kopf[7] = nr;
    const Bytes m = p.Erwarten(kopf, "S7 message " + std::to_string(nr), 9);
    if (m.size() < 14) return {};
    Muster ack = mitschnitt_.Zeile('<', 4);
    ack[8] = nr;
    p.Senden(Fuellen(ack, {{2, 0x80}, {4, 0x14}, {5, 0x03}}));
    return m;
  }
  // The station's answer `pdu` with the adapter's number `nr`, and our acknowledgement of it.
  void AntwortGeben(SeriellPeer& p, std::uint8_t nr, const Bytes& pdu) {
    Bytes antwort = {0x04, 0x82, 0x80, 0x0C, 0x14, 0x03, 0xF1, nr};
    antwort.insert(antwort.end(), pdu.begin(), pdu.end());
    p.Senden(antwort);
    Muster unsere = mitschnitt_.Zeile('>', 5);
    unsere[8] = nr;
    p.Erwarten(unsere, "our acknowledgement " + std::to_string(nr));
  }
  // The adapter's side of closing the port: leaving the adapter.
  void Verlassen(SeriellPeer& p) {
    p.Erwarten(mitschnitt_.Zeile('>', 7), "leave the adapter");
    p.Senden({0x01, 0x04, 0x20});
  }
  void Oeffnen(std::uint32_t timeoutMs = 2000) {
    ASSERT_EQ(MPI_V2_SetTimeOut_RS232(h_, timeoutMs), kMpiOk);
    int portFehler = 1;
    ASSERT_EQ(MPI_V2_MPI_SchnittstelleOeffnen(h_, 3, 38400, &portFehler), kMpiOk);
    EXPECT_EQ(portFehler, 0);
    std::uint16_t status = 1;
    ASSERT_EQ(MPI_V2_EinleitungsSequenz(h_, 31, 0, &status), kMpiOk);
    EXPECT_EQ(status, 0);
  }

  Mitschnitt mitschnitt_;
  SeriellPeer peer_;
  int h_ = -1;
};

TEST_F(SeriellAdapterTest, SitzungUeberDieDokumentiertenRahmen) {
  peer_.Starten([this](SeriellPeer& p) {
    AnfangSpielen(p);
    p.Erwarten(mitschnitt_.Zeile('>', 6), "station list");
    p.Senden(Stationen({0, 2, 5}));
    VerbindenSpielen(p);
    // Two S7 messages with our numbers 0 and 1; the adapter acknowledges each, then the
    // station's answer with its numbers 0 and 1 comes, which we acknowledge.
    for (std::uint8_t nr = 0; nr < 2; ++nr) {
      const Bytes m = NachrichtNehmen(p, nr);
      if (m.empty()) return;
      AntwortGeben(
          p, nr, nr == 0 ? SetupAntwort(m[12], m[13]) : LeseAntwort(m[12], m[13], {0x10, 0x03, 0x02, 0x15}));
    }
    // Closing: the station's connection, then the adapter.
    p.Erwarten(mitschnitt_.Zeile('>', 8), "disconnect");
    p.Senden({0x04, 0x82, 0x80, 0x0C, 0x14, 0x03, 0x80});
    p.Erwarten(mitschnitt_.Zeile('>', 7), "leave the adapter");
    p.Senden({0x01, 0x04, 0x20});
  });
  Oeffnen();
  // The line as the adapter wants it: 38400 baud, 8 data bits, odd parity, one stop bit (a
  // Linux pty keeps PARODD of what the client set).
  termios t{};
  ASSERT_EQ(::tcgetattr(peer_.Slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

  std::array<std::uint8_t, 600> puffer{};
  ASSERT_EQ(MPI_V2_MPI_ErreichbareTeilnehmer(h_, puffer.data(), 0), kMpiOk);
  EXPECT_EQ(puffer[6 + 0], 0x30);
  EXPECT_EQ(puffer[6 + 1], 0x10);
  EXPECT_EQ(puffer[6 + 2], 0x30);
  EXPECT_EQ(puffer[6 + 5], 0x30);
  EXPECT_EQ(puffer[6 + 125], 0x10);
  EXPECT_EQ(puffer[6 + 126], 0x10) << "address 126 is not in the adapter's list";
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 0), kMpiOk);
  EXPECT_EQ(MPI_V2_VerhandeltePdu(h_), 240);
  std::array<std::uint8_t, 4> daten{};
  ASSERT_EQ(MPI_V2_ReadDBByte(h_, 0, 4, daten.data(), 1, &status), kMpiOk);
  EXPECT_EQ(daten, (std::array<std::uint8_t, 4>{0x10, 0x03, 0x02, 0x15})) << "DLE, ETX, STX and NAK as data";
  EXPECT_EQ(MPI_V2_MPI_SchnittstelleSchliessen(h_), kMpiOk);
}

// A block check error in either direction is put right the way the dialog has it: a frame of the
// adapter with a wrong BCC is answered NAK and taken when it comes again (repeated at once, or
// from a new STX); a frame of ours the adapter answers NAK goes again from its STX.
TEST_F(SeriellAdapterTest, FalscheBlockpruefungWirdWiederholt) {
  peer_.Starten([this](SeriellPeer& p) {
    p.Erwarten(mitschnitt_.Zeile('>', 0), "version");
    p.Senden(Fuellen(mitschnitt_.Zeile('<', 0), {{1, 0x0D}, {7, '8'}, {8, '3'}}), true, false);
    // Our bus parameters refused once: they come again from the STX.
    p.Empfangen(true);
    p.Erwarten(mitschnitt_.Zeile('>', 1), "bus parameters, sent again");
    p.Senden(Fuellen(mitschnitt_.Zeile('<', 1), {{1, 0x03}, {7, '8'}, {8, '3'}}), true, true);
    p.Erwarten(mitschnitt_.Zeile('>', 6), "station list");
    p.Senden(Stationen({0, 2}));
    Verlassen(p);
  });
  Oeffnen();
  EXPECT_EQ(MPI_V2_MPI_SchnittstelleSchliessen(h_), kMpiOk);
  peer_.Warten();
  EXPECT_EQ(peer_.Gesehen(), (Bytes{komm::kNak, komm::kNak}));
}

// A frame of an earlier dialog comes before an answer (the adapter still held it when the
// program had given up waiting for it): it is passed over, and each command takes its own
// answer. Read as the answer, the old bus parameters' answer fails the version check, and the
// old version answer passes for the bus parameters' and puts the station list one frame behind.
TEST_F(SeriellAdapterTest, EinAlterRahmenVorDerAntwortWirdUebergangen) {
  peer_.Starten([this](SeriellPeer& p) {
    const Bytes version = Fuellen(mitschnitt_.Zeile('<', 0), {{1, 0x0D}, {7, '8'}, {8, '3'}});
    const Bytes parameter = Fuellen(mitschnitt_.Zeile('<', 1), {{1, 0x03}, {7, '8'}, {8, '3'}});
    p.Erwarten(mitschnitt_.Zeile('>', 0), "version");
    p.Senden(parameter);
    p.Senden(version);
    p.Erwarten(mitschnitt_.Zeile('>', 1), "bus parameters");
    p.Senden(version);
    p.Senden(parameter);
    p.Erwarten(mitschnitt_.Zeile('>', 6), "station list");
    p.Senden(Stationen({0, 2}));
    Verlassen(p);
  });
  Oeffnen();
  EXPECT_EQ(MPI_V2_MPI_SchnittstelleSchliessen(h_), kMpiOk);
}

// Nobody answers at the address: the adapter sends no frame, and the connect ends with the
// connection error after the time-out; the adapter is still there (a station list follows).
TEST_F(SeriellAdapterTest, KeineStationAnDerAdresseGibtDenVerbindungsfehler) {
  peer_.Starten([this](SeriellPeer& p) {
    AnfangSpielen(p);
    Bytes m = p.Empfangen();
    if (m.size() < 2 || m[1] != 0x89) p.Fehler("connect to 9: " + Hex(m));
    p.Erwarten(mitschnitt_.Zeile('>', 6), "station list after the failed connect");
    p.Senden(Stationen({0, 2}));
    Verlassen(p);
  });
  // A short time-out against the default of 2 s, long enough for the open's own dialogue on a
  // loaded machine.
  Oeffnen(700);
  std::uint16_t status = 0;
  const auto vorher = std::chrono::steady_clock::now();
  EXPECT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 9, &status, -1, -1, 0), kMpiFehlerVerbindung);
  EXPECT_NE(status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::seconds(2));
  std::array<std::uint8_t, 600> puffer{};
  EXPECT_EQ(MPI_V2_MPI_ErreichbareTeilnehmer(h_, puffer.data(), 0), kMpiOk);
  EXPECT_EQ(MPI_V2_MPI_SchnittstelleSchliessen(h_), kMpiOk);
}

// The serial adapter's connect request has no routing part: a routed connect is refused.
TEST_F(SeriellAdapterTest, RoutingWirdAbgelehnt) {
  peer_.Starten([this](SeriellPeer& p) {
    AnfangSpielen(p);
    Verlassen(p);
  });
  Oeffnen();
  MPI_DLL_ROUTING_STRUCT r{};
  r.zielMpiDp = 1;
  r.mpiDpAdresse = 3;
  ASSERT_EQ(MPI_V2_MPIRoutingStructUebernehmen(h_, &r), kMpiOk);
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 1), kMpiFehlerNichtUnterstuetzt);
  EXPECT_EQ(MPI_V2_MPI_SchnittstelleSchliessen(h_), kMpiOk);
}

// A port that cannot be opened says so through *portFehler.
TEST_F(SeriellAdapterTest, PortDerNichtAufgehtMeldetDenPortfehler) {
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=/dev/zantro-kein-port\r\n");
  int portFehler = 0;
  EXPECT_NE(MPI_V2_MPI_SchnittstelleOeffnen(h_, 3, 38400, &portFehler), kMpiOk);
  EXPECT_EQ(portFehler, 1);
}

// The RS-232 time-out reaches an adapter that is open: set after the connect, it bounds the wait
// for the station's answer at once. The long one lets an answer in that comes after 1.5 s, where
// the 0.7 s of the open would have given up; the short one, set again, ends the wait for an
// answer that does not come long before the long one would.
TEST_F(SeriellAdapterTest, DasZeitlimitGiltSofortFuerDenOffenenAdapter) {
  peer_.Starten([this](SeriellPeer& p) {
    AnfangSpielen(p);
    VerbindenSpielen(p);
    Bytes m = NachrichtNehmen(p, 0);
    if (m.empty()) return;
    AntwortGeben(p, 0, SetupAntwort(m[12], m[13]));
    m = NachrichtNehmen(p, 1);
    if (m.empty()) return;
    // A station that is slow to answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    AntwortGeben(p, 1, LeseAntwort(m[12], m[13], {1, 2, 3, 4}));
    // The third message is acknowledged and never answered.
    NachrichtNehmen(p, 2);
  });
  Oeffnen(700);
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 0), kMpiOk);
  ASSERT_EQ(MPI_V2_SetTimeOut_RS232(h_, 5000), kMpiOk);
  std::array<std::uint8_t, 4> daten{};
  EXPECT_EQ(MPI_V2_ReadDBByte(h_, 0, 4, daten.data(), 1, &status), kMpiOk);
  EXPECT_EQ(daten, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  ASSERT_EQ(MPI_V2_SetTimeOut_RS232(h_, 700), kMpiOk);
  const auto vorher = std::chrono::steady_clock::now();
  EXPECT_EQ(MPI_V2_ReadDBByte(h_, 0, 4, daten.data(), 1, &status), kMpiFehlerZeitueberschreitung);
  EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(3500));
}

// A stop's abort request never cuts the adapter's dialogue. It comes (set by the adapter's side,
// so at a known point) after the adapter took our message: its acknowledgement and the station's
// answer still come, each is read to its end and acknowledged, and the read gets its data. The
// next read then begins no exchange at all (the line stays quiet); once the request is taken
// back, the connection is made again on the same line, the adapter's dialogue in step.
TEST_F(SeriellAdapterTest, EinAbbruchSchneidetKeinenRahmenDesAdapters) {
  std::atomic<bool> abbruch{false};
  peer_.Starten([&](SeriellPeer& p) {
    AnfangSpielen(p);
    VerbindenSpielen(p);
    Bytes m = NachrichtNehmen(p, 0);
    if (m.empty()) return;
    AntwortGeben(p, 0, SetupAntwort(m[12], m[13]));
    m = p.Erwarten([&] {
      Muster kopf = mitschnitt_.Zeile('>', 4);
      kopf[7] = 1;
      return kopf;
    }(), "S7 message 1", 9);
    if (m.size() < 14) return;
    abbruch = true;
    Muster ack = mitschnitt_.Zeile('<', 4);
    ack[8] = 1;
    p.Senden(Fuellen(ack, {{2, 0x80}, {4, 0x14}, {5, 0x03}}));
    AntwortGeben(p, 1, LeseAntwort(m[12], m[13], {5, 6, 7, 8}));
    // Nothing more while the request stands.
    if (const int b = p.Byte(400); b >= 0) p.Fehler("a byte under the abort request: " + std::to_string(b));
    abbruch = false;
    VerbindenSpielen(p);
    m = NachrichtNehmen(p, 0);
    if (m.empty()) return;
    AntwortGeben(p, 0, SetupAntwort(m[12], m[13]));
    m = NachrichtNehmen(p, 1);
    if (m.empty()) return;
    AntwortGeben(p, 1, LeseAntwort(m[12], m[13], {9, 10, 11, 12}));
    p.Erwarten(mitschnitt_.Zeile('>', 8), "disconnect");
    p.Senden({0x04, 0x82, 0x80, 0x0C, 0x14, 0x03, 0x80});
    Verlassen(p);
  });
  Oeffnen();
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 0), kMpiOk);
  platform::AbbruchBereich bereich(abbruch);
  std::array<std::uint8_t, 4> daten{};
  EXPECT_EQ(MPI_V2_ReadDBByte(h_, 0, 4, daten.data(), 1, &status), kMpiOk);
  EXPECT_EQ(daten, (std::array<std::uint8_t, 4>{5, 6, 7, 8}));
  ASSERT_TRUE(abbruch);
  EXPECT_NE(MPI_V2_ReadDBByte(h_, 0, 4, daten.data(), 1, &status), kMpiOk);
  // The request is taken back while the adapter still waits on a quiet line: the station's
  // connection, given up by the refused read, is made again over the same open port.
  ASSERT_TRUE(testhilfe::WartenBis([&] { return !abbruch; }, 5000));
  ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 0), kMpiOk);
  EXPECT_EQ(MPI_V2_ReadDBByte(h_, 0, 4, daten.data(), 1, &status), kMpiOk);
  EXPECT_EQ(daten, (std::array<std::uint8_t, 4>{9, 10, 11, 12}));
  EXPECT_EQ(MPI_V2_MPI_SchnittstelleSchliessen(h_), kMpiOk);
}

// A line that keeps sending never holds a command past its time-out: bytes that make no frame end
// the wait at its deadline, and a frame longer than any the adapter sends (one that never ends,
// or one being dropped after a DLE before another byte than DLE or ETX) is refused as a protocol
// error. The line keeps sending for 6 s, far beyond the 0.7 s of the open's version command.
TEST_F(SeriellAdapterTest, EndloseEingabeHaeltKeinenBefehlUeberSeineFrist) {
  struct Fall {
    const char* name;
    Bytes nachDle;  // after the adapter's STX and our DLE; empty: no STX at all
    std::uint8_t fuellung;
    int ergebnis;
  } faelle[] = {
      {"bytes without an STX", {}, 0x00, kMpiFehlerZeitueberschreitung},
      {"a frame that never ends", {0x01}, 0x41, kMpiFehlerProtokoll},
      {"a frame being dropped that never ends", {0x01, 0x10, 0x41}, 0x41, kMpiFehlerProtokoll},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    SeriellPeer p;
    testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"),
                              "[SerialPorts]\r\nCOM3=" + p.Pfad() + "\r\n");
    std::atomic<bool> halt{false};
    p.Starten([&](SeriellPeer& q) {
      q.Erwarten(mitschnitt_.Zeile('>', 0), "version");
      if (!f.nachDle.empty()) {
        q.Schreiben({komm::kStx});
        if (const int d = q.Byte(); d != komm::kDle)
          q.Fehler("DLE to our STX awaited, got " + std::to_string(d));
        q.Schreiben(f.nachDle);
      }
      q.Fluten(f.fuellung, halt, 6000);
    });
    ASSERT_EQ(MPI_V2_SetTimeOut_RS232(h_, 700), kMpiOk);
    const auto vorher = std::chrono::steady_clock::now();
    int portFehler = 1;
    EXPECT_EQ(MPI_V2_MPI_SchnittstelleOeffnen(h_, 3, 38400, &portFehler), f.ergebnis);
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(3000));
    EXPECT_EQ(portFehler, 0);
    halt = true;
    p.Warten();
    for (const auto& e : p.Fehler()) ADD_FAILURE() << e;
  }
}

}  // namespace
