// Self-tests of the emulated serial MPI adapter: hand-written frames from libnodave's
// description of the PC adapter's DLE/STX dialog, on the adapter's pseudo-terminal, through to
// the test controller and back.
#include <fcntl.h>
#include <termios.h>

#include <fstream>
#include <map>

#include "MpiAdapterTest.h"

namespace mpitest {
namespace {

constexpr std::uint8_t kStx = 0x02, kDle = 0x10, kNak = 0x15;

// The client's end of the line.
class Leitung {
 public:
  ~Leitung() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Oeffnen(const std::string& pfad) {
    fd_ = ::open(pfad.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0;
  }
  // Raw, 8 data bits, `paritaet` odd parity or none, one stop bit, `baud`.
  bool Einstellen(speed_t baud, bool paritaet = true) {
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= CS8 | CLOCAL | CREAD | (paritaet ? PARENB | PARODD : 0);
    ::cfsetispeed(&t, baud);
    ::cfsetospeed(&t, baud);
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
  }
  void Senden(const Bytes& b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  Bytes Lesen(std::size_t n, int ms = 3000) { return LesenBinnen(fd_, n, ms); }
  // A frame as sent: every DLE doubled, DLE ETX, and the BCC (the XOR of the bytes sent from the
  // first through ETX); `bccFalsch` spoils the BCC.
  static Bytes Rahmen(const Bytes& nutz, bool bccFalsch = false) {
    Bytes r;
    for (auto x : nutz) {
      r.push_back(x);
      if (x == kDle) r.push_back(kDle);
    }
    r.push_back(kDle);
    r.push_back(0x03);
    std::uint8_t bcc = 0;
    for (auto x : r) bcc ^= x;
    r.push_back(bccFalsch ? static_cast<std::uint8_t>(bcc ^ 0x01) : bcc);
    return r;
  }
  // The client sends a frame: STX, the adapter's DLE, the frame, the adapter's DLE.
  void Schicken(const Bytes& nutz) {
    Senden({kStx});
    ASSERT_EQ(Lesen(1), Bytes({kDle}));
    Senden(Rahmen(nutz));
    ASSERT_EQ(Lesen(1), Bytes({kDle})) << "no DLE for " << Hex(nutz);
  }
  // The raw bytes of the frame that comes (through the BCC).
  Bytes RohRahmen() {
    Bytes r;
    bool dle = false;
    for (;;) {
      const Bytes b = Lesen(1);
      if (b.empty()) return r;
      r.push_back(b[0]);
      if (dle && b[0] == 0x03) return r + Lesen(1);
      dle = !dle && b[0] == kDle;
    }
  }
  // The adapter sends a frame: its STX, the client's DLE, the frame (checked), the client's DLE.
  Bytes Holen() {
    EXPECT_EQ(Lesen(1), Bytes({kStx}));
    Senden({kDle});
    const Bytes roh = RohRahmen();
    Bytes nutz;
    for (std::size_t i = 0; i + 3 < roh.size(); ++i) {
      nutz.push_back(roh[i]);
      if (roh[i] == kDle) ++i;
    }
    EXPECT_EQ(roh, Rahmen(nutz)) << "frame as sent: " << Hex(roh);
    Senden({kDle});
    return nutz;
  }

 private:
  int fd_ = -1;
};

class PcAdapterTest : public AdapterTest {
 protected:
  void StartenMit(std::vector<std::string> weitere, speed_t baud = B38400) {
    ASSERT_NO_FATAL_FAILURE(Starten(ZANTRO_PCADAPTER, std::move(weitere)));
    ASSERT_TRUE(l_.Oeffnen(adapter_.Pty()));
    ASSERT_TRUE(l_.Einstellen(baud));
  }
  void BusStarten() {
    // Version, then bus parameters (rate 187.5k, local address 0, highest 31), both answered
    // with the version text.
    l_.Senden(B("02"));
    ASSERT_EQ(l_.Lesen(1), B("10"));
    l_.Senden(B("01 0D 02 10 03 1D"));
    ASSERT_EQ(l_.Lesen(2), B("10 02"));
    l_.Senden(B("10"));
    ASSERT_EQ(l_.Lesen(12), B("01 0D 20 56 30 30 2E 38 33 10 03 4C"));
    l_.Senden(B("10"));
    ASSERT_NO_FATAL_FAILURE(l_.Schicken(B("01 03 02 27 00 9F 01 3C 00 90 01 14 00 00 05 02 00 1F 02 01 01 03 80")));
    ASSERT_EQ(l_.Lesen(1), B("02"));
    l_.Senden(B("10"));
    ASSERT_EQ(l_.Lesen(12), B("01 03 20 56 30 30 2E 38 33 10 03 42"));
    l_.Senden(B("10"));
  }
  // Connects to address 2 with the client's connection number `cc` (libnodave numbers its
  // connections on one line from 14 on); the adapter's number.
  std::uint8_t Verbinden(std::uint8_t cc = 0x14) {
    VerbindenSenden(cc);
    return VerbindenAbschliessen(cc);
  }
  void VerbindenSenden(std::uint8_t cc) {
    l_.Schicken(B("04 82 80 0D 00") + Bytes({cc}) + B("E0 04 00 80 00 02 00 02 01 00 01 00"));
  }
  std::uint8_t VerbindenAbschliessen(std::uint8_t cc) {
    const Bytes a = l_.Holen();
    EXPECT_EQ(a.size(), 18u) << Hex(a);
    if (a.size() != 18) return 0;
    const std::uint8_t nn = a[5];
    EXPECT_EQ(a, B("04 82 80 0C") + Bytes({cc, nn}) + B("D0 04 00 80 00 02 00 02 01 00 01 00"));
    l_.Schicken(B("04 82 80 0C") + Bytes({nn, cc}) + B("05 01"));
    EXPECT_EQ(l_.Holen(), B("04 82 80 0C") + Bytes({cc, nn}) + B("05 01"));
    return nn;
  }
  // One exchange: the data frame, the adapter's acknowledgement, its answer, the client's
  // acknowledgement.
  void Austausch(std::uint8_t nn, std::uint8_t nr, const Bytes& pdu, const Bytes& antwort, std::uint8_t cc = 0x14) {
    DatenSenden(nn, nr, pdu, cc);
    AntwortQuittieren(nn, antwort, cc);
  }
  void DatenSenden(std::uint8_t nn, std::uint8_t nr, const Bytes& pdu, std::uint8_t cc) {
    l_.Schicken(B("04 82 80 0C") + Bytes({nn, cc, 0xF1, nr}) + pdu);
    EXPECT_EQ(l_.Holen(), B("04 82 80 0C") + Bytes({cc, nn, 0xB0, 0x01, nr}));
  }
  void AntwortQuittieren(std::uint8_t nn, const Bytes& antwort, std::uint8_t cc) {
    const Bytes a = l_.Holen();
    ASSERT_GE(a.size(), 8u);
    EXPECT_EQ(a, B("04 82 80 0C") + Bytes({cc, nn, 0xF1, a[7]}) + antwort);
    l_.Schicken(B("04 82 80 0C") + Bytes({nn, cc, 0xB0, 0x01, a[7]}));
  }
  Bytes Liste() {
    l_.Schicken(B("01 07 02"));
    return l_.Holen();
  }

  Leitung l_;
};

TEST_F(PcAdapterTest, InitScanConnectReadWriteAndDisconnectFollowTheDocumentedDialog) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  EXPECT_EQ(Liste(), B("01 07 20 00 00 00") + Partnerliste(0, 0x30, 0x10) + B("00"));
  const std::uint8_t nn = Verbinden();
  Austausch(nn, 0, PduAufbau(), PduAufbauAntwort());
  Austausch(nn, 1, PduSchreiben(), PduSchreibenAntwort());
  Austausch(nn, 2, PduLesen(), PduLesenAntwort());
  l_.Schicken(B("04 82 80 0C") + Bytes({nn, 0x14, 0x80}));
  EXPECT_EQ(l_.Holen(), B("04 82 80 0C 14") + Bytes({nn, 0x80}));
  l_.Schicken(B("01 04 02"));
  EXPECT_EQ(l_.Holen(), B("01 04 20"));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

// libnodave's own client, replayed from its bytes (pcadapter-libnodave.txt): init, connect with
// the PDU negotiation, a read, disconnect. After the connect's second step it sends STX twice
// before its frame (_daveReadMPI2, then _daveSendDialog2); the adapter answers each STX with a
// DLE and counts no error, and libnodave's second read for the answer's STX takes the spare DLE.
TEST_F(PcAdapterTest, LibnodavesClientGoesThroughWithoutAnError) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  std::ifstream datei(std::string(ZANTRO_MITSCHNITTE) + "/pcadapter-libnodave.txt");
  ASSERT_TRUE(datei.good());
  std::map<std::string, std::uint8_t> werte;  // nn, mm as the adapter gave them
  auto bytes = [&](std::stringstream& s) {
    Bytes b;
    for (std::string t; s >> t;)
      b.push_back(werte.count(t) ? werte[t] : static_cast<std::uint8_t>(std::stoul(t, nullptr, 16)));
    return b;
  };
  std::string zeile;
  int nr = 0;
  while (std::getline(datei, zeile)) {
    ++nr;
    if (zeile.empty() || zeile[0] == '#') continue;
    SCOPED_TRACE("line " + std::to_string(nr) + ": " + zeile);
    std::stringstream s(zeile.substr(zeile.find(' ')));
    const std::string art = zeile.substr(0, zeile.find(' '));
    if (art == ">") {
      l_.Senden(bytes(s));
    } else if (art == ">F") {
      l_.Senden(Leitung::Rahmen(bytes(s)));
    } else if (art == "<") {
      const Bytes soll = bytes(s);
      ASSERT_EQ(l_.Lesen(soll.size()), soll);
    } else if (art == "<?") {
      const Bytes soll = bytes(s);
      Bytes b = l_.Lesen(1);
      if (b != soll) b = l_.Lesen(1);
      ASSERT_EQ(b, soll);
    } else if (art == "<F") {
      const Bytes roh = l_.RohRahmen();
      Bytes inhalt;
      for (std::size_t i = 0; i + 3 < roh.size(); ++i) {
        inhalt.push_back(roh[i]);
        if (roh[i] == kDle) ++i;
      }
      ASSERT_EQ(roh, Leitung::Rahmen(inhalt)) << "frame as sent: " << Hex(roh);
      std::vector<std::string> muster;
      for (std::string t; s >> t;) muster.push_back(t);
      ASSERT_EQ(inhalt.size(), muster.size()) << Hex(inhalt);
      for (std::size_t i = 0; i < muster.size(); ++i) {
        if (muster[i] == "xx") continue;
        if (muster[i] == "nn" || muster[i] == "mm") {
          werte[muster[i]] = inhalt[i];
        } else {
          EXPECT_EQ(inhalt[i], std::stoul(muster[i], nullptr, 16)) << "byte " << i << " of " << Hex(inhalt);
        }
      }
    } else {
      FAIL() << "unknown line";
    }
  }
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(PcAdapterTest, BadChecksumsEscapesAndLineSettingsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  l_.Senden(B("02"));
  ASSERT_EQ(l_.Lesen(1), B("10"));
  l_.Senden(B("01 0D 02 10 03 1C"));  // BCC 1D
  EXPECT_EQ(l_.Lesen(1), B("15"));
  l_.Senden(B("02"));
  ASSERT_EQ(l_.Lesen(1), B("10"));
  l_.Senden(B("01 0D 10 41 02 10 03 4F"));  // DLE followed by 41
  EXPECT_EQ(l_.Lesen(1), B("15"));
  EXPECT_TRUE(adapter_.FehlerErreicht(2));
  // No parity: the adapter reads garbage and answers nothing; the STX after the line is right
  // again is the first to get a DLE.
  ASSERT_TRUE(l_.Einstellen(B38400, false));
  l_.Senden(B("02"));
  EXPECT_TRUE(adapter_.FehlerErreicht(3));
  ASSERT_TRUE(l_.Einstellen(B38400));
  l_.Senden(B("02"));
  EXPECT_EQ(l_.Lesen(1), B("10"));
  l_.Senden(B("01 0D 02 10 03 1D"));
  EXPECT_EQ(l_.Lesen(2), B("10 02"));
  EXPECT_EQ(adapter_.Fehler(), 3);
}

TEST_F(PcAdapterTest, AFrameWithAWrongBccIsSentAgainAfterTheClientsNak) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  EXPECT_EQ(adapter_.Befehl("PRUEFSUMME-FALSCH"), "OK PRUEFSUMME-FALSCH");
  l_.Schicken(B("01 0D 02"));
  ASSERT_EQ(l_.Lesen(1), B("02"));
  l_.Senden(B("10"));
  const Bytes falsch = l_.Lesen(12);
  ASSERT_EQ(falsch.size(), 12u);
  EXPECT_EQ(Bytes(falsch.begin(), falsch.end() - 1), B("01 0D 20 56 30 30 2E 38 33 10 03"));
  EXPECT_NE(falsch.back(), 0x4C);
  l_.Senden(B("15"));
  EXPECT_EQ(l_.Lesen(12), B("01 0D 20 56 30 30 2E 38 33 10 03 4C"));
  l_.Senden(B("10"));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(PcAdapterTest, LostDleAndLostAcknowledgement) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  Austausch(nn, 0, PduAufbau(), PduAufbauAntwort());
  // The DLE for the first STX is lost; the client waits for it as the program's client does (a
  // read of 1 s) and asks again, and gets one DLE, then the frame's. The adapter, which waits longer for the
  // frame than the client for the DLE, counts no error meanwhile.
  EXPECT_EQ(adapter_.Befehl("DLE-VERLIEREN"), "OK DLE-VERLIEREN");
  l_.Senden(B("02"));
  EXPECT_EQ(adapter_.Befehl("ACK-VERLIEREN"), "OK ACK-VERLIEREN");
  EXPECT_EQ(l_.Lesen(1, 1000), Bytes({}));
  EXPECT_EQ(adapter_.Fehler(), 0);
  l_.Senden(B("02"));
  ASSERT_EQ(l_.Lesen(1), B("10"));
  l_.Senden(Leitung::Rahmen(B("04 82 80 0C") + Bytes({nn, 0x14, 0xF1, 0x01}) + PduSchreiben()));
  ASSERT_EQ(l_.Lesen(2), B("10 02"));
  // No acknowledgement frame: the answer comes first.
  l_.Senden(B("10"));
  const Bytes roh = l_.RohRahmen();
  ASSERT_GT(roh.size(), 8u);
  EXPECT_EQ(roh[6], 0xF1);
  EXPECT_EQ(Bytes(roh.begin() + 8, roh.end() - 3), PduSchreibenAntwort());
  l_.Senden(B("10"));
  l_.Schicken(B("04 82 80 0C") + Bytes({nn, 0x14, 0xB0, 0x01, roh[7]}));
  Austausch(nn, 2, PduLesen(), PduLesenAntwort());
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(PcAdapterTest, LibnodavesUploadsKeepToThePduSizeItAgreed) {
  bausteine_ = UploadBausteine();
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  std::uint8_t nr = 0;
  HochladenWieLibnodave(
      [&](const Bytes& pdu) {
        l_.Schicken(B("04 82 80 0C") + Bytes({nn, 0x14, 0xF1, nr}) + pdu);
        EXPECT_EQ(l_.Holen(), B("04 82 80 0C 14") + Bytes({nn, 0xB0, 0x01, nr}));
        nr = static_cast<std::uint8_t>(nr + 1);
        const Bytes a = l_.Holen();
        if (a.size() < 8) return Bytes{};
        l_.Schicken(B("04 82 80 0C") + Bytes({nn, 0x14, 0xB0, 0x01, a[7]}));
        return Bytes(a.begin() + 8, a.end());
      },
      adapter_);
}

// One line carries one client, but that client may hold several connections over it (libnodave
// numbers them 14, 15, ..): a second connection on the same line, kept waiting by the test
// controller on its connect and on its read, holds up neither the line's dialogue nor the first
// connection's session.
TEST_F(PcAdapterTest, EineZweiteVerbindungAufDerLeitungHaeltDieSitzungNichtAuf) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  Austausch(nn, 0, PduAufbau(), PduAufbauAntwort());
  Austausch(nn, 1, PduSchreiben(), PduSchreibenAntwort());
  std::uint8_t nr = 2;
  std::uint8_t nn2 = 0;
  const ZweiterKlient k{
      [&] { VerbindenSenden(0x15); },
      [&] {
        nn2 = VerbindenAbschliessen(0x15);
        EXPECT_NE(nn2, nn);
        Austausch(nn2, 0, PduAufbau(), PduAufbauAntwort(), 0x15);
      },
      // The frame is taken (the adapter's DLE); its acknowledgement follows with the answer.
      [&] { l_.Schicken(B("04 82 80 0C") + Bytes({nn2, 0x15, 0xF1, 0x01}) + PduLesen()); },
      [&] {
        EXPECT_EQ(l_.Holen(), B("04 82 80 0C 15") + Bytes({nn2, 0xB0, 0x01, 0x01}));
        AntwortQuittieren(nn2, PduLesenAntwort(), 0x15);
      },
      [&] {
        l_.Schicken(B("04 82 80 0C") + Bytes({nn2, 0x15, 0x80}));
        EXPECT_EQ(l_.Holen(), B("04 82 80 0C 15") + Bytes({nn2, 0x80}));
      },
  };
  ZweiterKlientDurchDenAdapter(
      steuerung_,
      [&] {
        Austausch(nn, nr++, PduLesen(), PduLesenAntwort());
        return !::testing::Test::HasFailure();
      },
      k, adapter_);
}

// A client whose DLE was lost waits for it as long as it waits for any byte, then asks again with
// a new STX: the adapter waits longer than the slowest reference client, libnodave's testMPI
// (5 s a byte), and counts no error.
TEST_F(PcAdapterTest, EinKundeDerWieLibnodavesTestMpiWartetIstNichtImFehler) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  EXPECT_EQ(adapter_.Befehl("DLE-VERLIEREN"), "OK DLE-VERLIEREN");
  l_.Senden(B("02"));
  EXPECT_EQ(l_.Lesen(1, 5000), Bytes({}));
  l_.Senden(B("02"));
  ASSERT_EQ(l_.Lesen(1), B("10"));
  l_.Senden(Leitung::Rahmen(B("04 82 80 0C") + Bytes({nn, 0x14, 0xF1, 0x00}) + PduAufbau()));
  ASSERT_EQ(l_.Lesen(1), B("10"));
  EXPECT_EQ(l_.Holen(), B("04 82 80 0C 14") + Bytes({nn, 0xB0, 0x01, 0x00}));
  const Bytes a = l_.Holen();
  ASSERT_GE(a.size(), 8u);
  EXPECT_EQ(a, B("04 82 80 0C 14") + Bytes({nn, 0xF1, a[7]}) + PduAufbauAntwort());
  l_.Schicken(B("04 82 80 0C") + Bytes({nn, 0x14, 0xB0, 0x01, a[7]}));
  EXPECT_EQ(Liste().size(), 6u + 126u + 1u);
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(PcAdapterTest, UnansweredStxAndUnacknowledgedAnswersAreCounted) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({"--quittung-ms", "100", "--antwort-ms", "200"}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  // The answer is not acknowledged.
  l_.Schicken(B("04 82 80 0C") + Bytes({nn, 0x14, 0xF1, 0x00}) + PduAufbau());
  EXPECT_EQ(l_.Holen(), B("04 82 80 0C 14") + Bytes({nn, 0xB0, 0x01, 0x00}));
  EXPECT_EQ(l_.Holen().size(), 8 + PduAufbauAntwort().size());
  EXPECT_TRUE(adapter_.FehlerErreicht(1));
  // The adapter's STX is not answered: it asks three times, then gives the frame up.
  l_.Schicken(B("01 0D 02"));
  EXPECT_EQ(l_.Lesen(3), B("02 02 02"));
  EXPECT_TRUE(adapter_.FehlerErreicht(2));
  EXPECT_EQ(l_.Lesen(1, 300), Bytes({}));
}

TEST_F(PcAdapterTest, WrongAddressLeavingStationAndSilentAdapter) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  // Nobody at 7: the frame is taken (DLE), no answer follows; the next dialog is the list's.
  l_.Schicken(B("04 87 80 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00"));
  EXPECT_EQ(adapter_.Befehl("WEG 5"), "OK WEG 5");
  EXPECT_EQ(Liste(), B("01 07 20 00 00 00") + Partnerliste(0, 0x30, 0x10, {5}) + B("00"));
  EXPECT_EQ(adapter_.Befehl("DA 5"), "OK DA 5");
  EXPECT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
  l_.Senden(B("02"));
  EXPECT_EQ(adapter_.Befehl("WIEDER"), "OK WIEDER");
  EXPECT_EQ(Liste(), B("01 07 20 00 00 00") + Partnerliste(0, 0x30, 0x10) + B("00"));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

// Both directions take their time on the line, 11 bits a byte at the rate the client set.
TEST_F(PcAdapterTest, BothDirectionsGoAtTheRateTheClientSet) {
  ASSERT_NO_FATAL_FAILURE(StartenMit({}, B19200));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  // The client's bus parameters, 26 bytes on the line: the adapter's DLE for them comes once they
  // have crossed it.
  l_.Senden(B("02"));
  ASSERT_EQ(l_.Lesen(1), B("10"));
  const Bytes parameter =
      Leitung::Rahmen(B("01 03 02 27 00 9F 01 3C 00 90 01 14 00 00 05 02 00 1F 02 01 01 03 80"));
  ASSERT_EQ(parameter.size(), 26u);
  const auto gesendet = std::chrono::steady_clock::now();
  l_.Senden(parameter);
  ASSERT_EQ(l_.Lesen(1), B("10"));
  EXPECT_GE(std::chrono::steady_clock::now() - gesendet,
            std::chrono::microseconds(26 * 11 * 1'000'000 / 19200));
  EXPECT_EQ(l_.Holen(), B("01 03 20 56 30 30 2E 38 33"));
  l_.Schicken(B("01 07 02"));
  ASSERT_EQ(l_.Lesen(1), B("02"));
  const auto beginn = std::chrono::steady_clock::now();
  l_.Senden(B("10"));
  const Bytes roh = l_.RohRahmen();
  const auto dauer = std::chrono::steady_clock::now() - beginn;
  l_.Senden(B("10"));
  // 11 bits a byte at 19200 baud; the list's many 0x10 bytes are doubled.
  ASSERT_GT(roh.size(), 136u);
  const auto mindestens = std::chrono::microseconds(static_cast<long>(roh.size() - 1) * 11 * 1'000'000 / 19200);
  EXPECT_GE(dauer, mindestens);
}

}  // namespace
}  // namespace mpitest
