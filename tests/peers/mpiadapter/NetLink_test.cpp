// Self-tests of the emulated NetLink and NetLink PRO adapters: hand-written byte sequences from
// libnodave's description of the two protocols, through to the test controller and back.
#include <array>
#include <functional>
#include <string>

#include "Mitschnitt.h"
#include "MpiAdapterTest.h"

namespace mpitest {
namespace {

// Plays libnodave's part of a capture file against an emulated adapter over `c`: each of its
// messages is sent as `rahmen` wraps it, each answer `lesen` takes (the message as the file
// writes it, empty when none came) is checked against the file. The state of the replay ends in
// *stand.
void ClientSpielen(const std::string& datei, TcpClient& c, const std::function<Bytes(const Bytes&)>& rahmen,
                   const std::function<Bytes()>& lesen, mitschnitt::Stand* stand) {
  std::string fehler;
  const auto zeilen = mitschnitt::Lesen(std::string(ZANTRO_MITSCHNITTE) + "/" + datei, &fehler);
  ASSERT_FALSE(zeilen.empty()) << fehler;
  for (const mitschnitt::Zeile& z : zeilen) {
    if (z.vomClient) {
      ASSERT_TRUE(c.Senden(rahmen(mitschnitt::Bauen(z, *stand))));
      continue;
    }
    const Bytes antwort = lesen();
    ASSERT_FALSE(antwort.empty()) << "no answer to the message before line " << z.nummer;
    std::string warum;
    EXPECT_TRUE(mitschnitt::Passt(z, antwort, *stand, &warum)) << warum;
  }
}

// ---------------------------------------------------------------------------------------------
// NetLink PRO: 16-bit length, then the frame.

class NetLinkProTest : public AdapterTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Starten(ZANTRO_NETLINKPRO, {"--zeichen-ms", "200"})); }

  // Frame with its length in front.
  static Bytes P(const Bytes& f) { return Bytes{static_cast<std::uint8_t>(f.size() >> 8), static_cast<std::uint8_t>(f.size())} + f; }

  // Bus parameters as libnodave sends them: rate code `rate` at [15], local address 0 at [16],
  // highest address 15 at [17].
  void BusStarten(std::uint8_t rate = 0x02) { BusStarten(c_, rate); }
  static void BusStarten(TcpClient& c, std::uint8_t rate = 0x02) {
    Bytes b = B("01 03 02 27 00 9F 01 14 00 90 01 0C 00 00 05 02 00 0F 05 01 01 03 81");
    b[15] = rate;
    ASSERT_TRUE(c.Senden(P(b)));
    EXPECT_EQ(c.ProRahmen(), P(B("01 03 20 56 30 30 2E 38 33")));
  }
  // Connects to address 2; the adapter's connection number.
  std::uint8_t Verbinden() {
    VerbindenSenden(c_);
    return VerbindenAbschliessen(c_);
  }
  static void VerbindenSenden(TcpClient& c) {
    EXPECT_TRUE(c.Senden(P(B("04 82 80 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00"))));
  }
  static std::uint8_t VerbindenAbschliessen(TcpClient& c) {
    const Bytes a = c.ProRahmen();
    EXPECT_EQ(a.size(), 20u) << Hex(a);
    if (a.size() != 20) return 0;
    const std::uint8_t nn = a[7];
    EXPECT_NE(nn, 0);
    EXPECT_EQ(a, P(B("04 82 80 0C 14") + Bytes{nn} + B("D0 04 00 80 00 02 00 02 01 00 01 00")));
    EXPECT_TRUE(c.Senden(P(B("04 82 80 0C") + Bytes{nn, 0x14} + B("05 07"))));
    EXPECT_EQ(c.ProRahmen(), P(B("04 82 80 0C 14") + Bytes{nn} + B("05 01")));
    return nn;
  }
  Bytes Austausch(std::uint8_t nn, const Bytes& pdu) { return Austausch(c_, nn, pdu); }
  static Bytes Austausch(TcpClient& c, std::uint8_t nn, const Bytes& pdu) {
    EXPECT_TRUE(c.Senden(P(B("14 82 80 0C") + Bytes{nn, 0x14} + pdu)));
    return c.ProRahmen();
  }
  static Bytes Antwort(std::uint8_t nn, const Bytes& pdu) { return P(B("14 82 80 0C 14") + Bytes{nn} + pdu); }
  Bytes Liste() {
    EXPECT_TRUE(c_.Senden(P(B("01 07 02"))));
    return c_.ProRahmen();
  }
  static Bytes ListenAntwort(const Bytes& liste) { return P(B("01 07 20 00 00 00") + liste + B("00")); }

  TcpClient c_;
};

TEST_F(NetLinkProTest, ConnectReadWriteScanAndDisconnectFollowTheDocumentedFrames) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  EXPECT_EQ(Liste(), ListenAntwort(Partnerliste(0, 0x30, 0x10)));
  const std::uint8_t nn = Verbinden();
  EXPECT_EQ(Austausch(nn, PduAufbau()), Antwort(nn, PduAufbauAntwort()));
  EXPECT_EQ(Austausch(nn, PduSchreiben()), Antwort(nn, PduSchreibenAntwort()));
  EXPECT_EQ(Austausch(nn, PduLesen()), Antwort(nn, PduLesenAntwort()));
  // Disconnecting the controller: STX is answered with DLE, then the disconnect frame.
  ASSERT_TRUE(c_.Senden(P(B("02"))));
  EXPECT_EQ(c_.ProRahmen(), P(B("10")));
  ASSERT_TRUE(c_.Senden(P(B("04 82 80 0C") + Bytes{nn, 0x14} + B("80"))));
  EXPECT_EQ(c_.ProRahmen(), P(B("04 82 80 0C 14") + Bytes{nn} + B("80")));
  ASSERT_TRUE(c_.Senden(P(B("01 04 02"))));
  EXPECT_EQ(c_.ProRahmen(), P(B("01 04 20")));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(NetLinkProTest, AWrongAddressGetsNoAnswerAndAWrongBusRateHearsNobody) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  // Nobody at 7, and 5 is a station that takes no connections: the next frame that comes is the
  // answer to the list that follows.
  ASSERT_TRUE(c_.Senden(P(B("04 87 80 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00"))));
  ASSERT_TRUE(c_.Senden(P(B("04 85 80 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00"))));
  EXPECT_EQ(Liste(), ListenAntwort(Partnerliste(0, 0x30, 0x10)));
  // At 1.5 Mbit/s the adapter hears only itself.
  ASSERT_NO_FATAL_FAILURE(BusStarten(0x04));
  Bytes nurSelbst(126, 0x10);
  nurSelbst[0] = 0x30;
  EXPECT_EQ(Liste(), ListenAntwort(nurSelbst));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(NetLinkProTest, AStationThatLeavesIsGoneFromTheScanAndItsConnectionIsLost) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  EXPECT_EQ(Austausch(nn, PduAufbau()), Antwort(nn, PduAufbauAntwort()));
  EXPECT_EQ(adapter_.Befehl("WEG 5"), "OK WEG 5");
  EXPECT_EQ(adapter_.Befehl("WEG 2"), "OK WEG 2");
  EXPECT_EQ(Liste(), ListenAntwort(Partnerliste(0, 0x30, 0x10, {2, 5})));
  // The read to the controller that left gets no answer: the list's answer comes first.
  ASSERT_TRUE(c_.Senden(P(B("14 82 80 0C") + Bytes{nn, 0x14} + PduLesen())));
  EXPECT_EQ(Liste(), ListenAntwort(Partnerliste(0, 0x30, 0x10, {2, 5})));
  EXPECT_EQ(adapter_.Befehl("DA 2"), "OK DA 2");
  EXPECT_EQ(adapter_.Befehl("DA 5"), "OK DA 5");
  EXPECT_EQ(Liste(), ListenAntwort(Partnerliste(0, 0x30, 0x10)));
  // The old connection is gone (a protocol error to use it); a new one works.
  ASSERT_TRUE(c_.Senden(P(B("14 82 80 0C") + Bytes{nn, 0x14} + PduLesen())));
  ASSERT_TRUE(adapter_.FehlerErreicht(1));
  const std::uint8_t neu = Verbinden();
  EXPECT_EQ(Austausch(neu, PduAufbau()), Antwort(neu, PduAufbauAntwort()));
  EXPECT_EQ(Austausch(neu, PduLesen()).size(), Antwort(neu, PduLesenAntwort()).size());
  EXPECT_EQ(adapter_.Fehler(), 1);
}

TEST_F(NetLinkProTest, ASilentAdapterAnswersNothingUntilItComesBack) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  EXPECT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
  ASSERT_TRUE(c_.Senden(P(B("01 07 02"))));
  EXPECT_EQ(adapter_.Befehl("WIEDER"), "OK WIEDER");
  // The list asked while silent is never answered: the version answer comes first.
  ASSERT_TRUE(c_.Senden(P(B("01 0D 02"))));
  EXPECT_EQ(c_.ProRahmen(), P(B("01 0D 20 56 30 30 2E 38 33")));
  EXPECT_EQ(adapter_.Befehl("ACK-VERLIEREN"), "NICHT ACK-VERLIEREN");
  EXPECT_EQ(adapter_.Befehl("PRUEFSUMME-FALSCH"), "NICHT PRUEFSUMME-FALSCH");
}

TEST_F(NetLinkProTest, FramesOutOfOrderOrMalformedAreRefusedAndCounted) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  // A connect before the bus parameters, a wrong second step, a PDU with wrong lengths, a PDU
  // longer than the 240 bytes agreed: each is logged, counted and not answered.
  ASSERT_TRUE(c_.Senden(P(B("04 82 80 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00"))));
  ASSERT_TRUE(adapter_.FehlerErreicht(1));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  ASSERT_TRUE(c_.Senden(P(B("04 82 80 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00"))));
  const Bytes a = c_.ProRahmen();
  ASSERT_EQ(a.size(), 20u);
  const std::uint8_t nn = a[7];
  ASSERT_TRUE(c_.Senden(P(B("04 82 80 0C") + Bytes{nn, 0x14} + B("05 01"))));
  ASSERT_TRUE(adapter_.FehlerErreicht(2));
  ASSERT_TRUE(c_.Senden(P(B("04 82 80 0C") + Bytes{nn, 0x14} + B("05 07"))));
  EXPECT_EQ(c_.ProRahmen(), P(B("04 82 80 0C 14") + Bytes{nn} + B("05 01")));
  Bytes kaputt = PduLesen();
  kaputt[7] = 0x0D;
  ASSERT_TRUE(c_.Senden(P(B("14 82 80 0C") + Bytes{nn, 0x14} + kaputt)));
  ASSERT_TRUE(adapter_.FehlerErreicht(3));
  EXPECT_EQ(Austausch(nn, PduAufbau()), Antwort(nn, PduAufbauAntwort()));
  Bytes lang = B("32 01 00 00 00 09 00 0E 00 E7 05 01 12 0A 10 02 00 E3 00 00 83 00 00 00 00 04 07 18");
  lang.resize(10 + 14 + 0xE7, 0x55);
  ASSERT_TRUE(c_.Senden(P(B("14 82 80 0C") + Bytes{nn, 0x14} + lang)));
  ASSERT_TRUE(adapter_.FehlerErreicht(4));
  EXPECT_EQ(Austausch(nn, PduLesen()).size(), 28u);
  // A frame that stays incomplete closes the client's connection.
  ASSERT_TRUE(c_.Senden(B("00 05 01 07")));
  EXPECT_TRUE(c_.WirdGeschlossen());
  EXPECT_EQ(adapter_.Fehler(), 5);
}

// libnodave's NetLink PRO client, as its frames stand in the capture file: bus parameters, list,
// connect, setup communication, a read, disconnect and leaving the adapter. Each frame is sent
// with its length word; each answer is checked where libnodave compares it or the file gives the
// adapter's bytes. The connection number the emulator gives in its connect answer is the one the
// following frames carry at [4], beside libnodave's own 14 at [5]. Not one protocol error is
// counted.
TEST_F(NetLinkProTest, LibnodavesFramesFromTheCaptureFileGoThroughWithoutAnError) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  mitschnitt::Stand stand;
  const auto inhalt = [this] {
    const Bytes r = c_.ProRahmen();
    return r.size() < 2 ? Bytes{} : Bytes(r.begin() + 2, r.end());
  };
  ASSERT_NO_FATAL_FAILURE(ClientSpielen("netlinkpro.txt", c_, P, inhalt, &stand));
  // The frames after the connect carried the number the emulator gave, not the file's 03.
  ASSERT_TRUE(stand.nummer.has_value());
  EXPECT_NE(*stand.nummer, 0x03);
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(NetLinkProTest, LibnodavesUploadsKeepToThePduSizeItAgreed) {
  TearDown();
  bausteine_ = UploadBausteine();
  ASSERT_NO_FATAL_FAILURE(Starten(ZANTRO_NETLINKPRO, {"--zeichen-ms", "200"}));
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  BusStarten();
  const std::uint8_t nn = Verbinden();
  HochladenWieLibnodave(
      [&](const Bytes& pdu) {
        const Bytes r = Austausch(nn, pdu);
        return r.size() < 8 ? Bytes{} : Bytes(r.begin() + 8, r.end());
      },
      adapter_);
}

TEST_F(NetLinkProTest, EinZweiterKlientDesAdaptersHaeltDieSitzungNichtAuf) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  BusStarten();
  const std::uint8_t nn = Verbinden();
  ASSERT_EQ(Austausch(nn, PduAufbau()), Antwort(nn, PduAufbauAntwort()));
  ASSERT_EQ(Austausch(nn, PduSchreiben()), Antwort(nn, PduSchreibenAntwort()));
  TcpClient zweiter;
  std::uint8_t nn2 = 0;
  const ZweiterKlient k{
      [&] {
        zweiter.Schliessen();
        ASSERT_TRUE(zweiter.Verbinden(adapter_.Port()));
        BusStarten(zweiter);
        VerbindenSenden(zweiter);
      },
      [&] {
        nn2 = VerbindenAbschliessen(zweiter);
        EXPECT_NE(nn2, nn);
        EXPECT_EQ(Austausch(zweiter, nn2, PduAufbau()), Antwort(nn2, PduAufbauAntwort()));
      },
      [&] { EXPECT_TRUE(zweiter.Senden(P(B("14 82 80 0C") + Bytes{nn2, 0x14} + PduLesen()))); },
      [&] { EXPECT_EQ(zweiter.ProRahmen(), Antwort(nn2, PduLesenAntwort())); },
      [&] {
        EXPECT_TRUE(zweiter.Senden(P(B("04 82 80 0C") + Bytes{nn2, 0x14} + B("80"))));
        EXPECT_EQ(zweiter.ProRahmen(), P(B("04 82 80 0C 14") + Bytes{nn2} + B("80")));
        zweiter.Schliessen();
      },
  };
  ZweiterKlientDurchDenAdapter(
      steuerung_, [&] { return Austausch(nn, PduLesen()) == Antwort(nn, PduLesenAntwort()); }, k, adapter_);
}

// A frame on a connection names at [4] the number the adapter gave and at [5] the client's own.
// Any other pair is refused unanswered and counted: the prefix libnodave initialises (14 14,
// overwritten before it sends), the two numbers swapped, the client's number wrong, and a
// number the adapter never gave. The frame with the right pair is answered afterwards.
TEST_F(NetLinkProTest, AFrameNamingAConnectionTheAdapterDidNotGiveIsRefused) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  ASSERT_NO_FATAL_FAILURE(BusStarten());
  const std::uint8_t nn = Verbinden();
  ASSERT_NE(nn, 0x14);
  struct Fall {
    const char* was;
    std::uint8_t adapter, client;
  };
  const Fall faelle[] = {
      {"libnodave's initial prefix", 0x14, 0x14},
      {"numbers swapped", 0x14, nn},
      {"another client number", nn, 0x15},
      {"a number never given", static_cast<std::uint8_t>(nn + 1), 0x14},
  };
  int fehler = 0;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    ASSERT_TRUE(c_.Senden(P(B("14 82 80 0C") + Bytes{f.adapter, f.client} + PduAufbau())));
    ASSERT_TRUE(adapter_.FehlerErreicht(++fehler));
    ASSERT_TRUE(c_.Senden(P(B("04 82 80 0C") + Bytes{f.adapter, f.client} + B("80"))));
    ASSERT_TRUE(adapter_.FehlerErreicht(++fehler));
  }
  // Nothing was answered: the first frame to come is the answer to the right pair.
  EXPECT_EQ(Austausch(nn, PduAufbau()), Antwort(nn, PduAufbauAntwort()));
  EXPECT_EQ(adapter_.Fehler(), fehler);
}

// A second test controller at address 3 is reached directly on the same bus, without routing,
// with its own data.
// The test controller serves eight connections at once on one store, as a controller serves its
// PG and OP connections: all eight connect before any asks anything, then each in turn writes its
// own byte and reads all eight.
TEST(Teststeuerung, AchtVerbindungenZugleichAufEinemSpeicher) {
  if (!ProgrammDa(ZANTRO_TESTSTEUERUNG)) UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
  const auto ordner = std::filesystem::temp_directory_path() / ("mpiadapter_acht_" + std::to_string(::getpid()));
  std::filesystem::remove_all(ordner);
  Peer steuerung;
  ASSERT_TRUE(steuerung.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", ordner.string(), "--port", "0"}));
  std::array<IsoKlient, 8> k;
  for (IsoKlient& x : k) ASSERT_TRUE(x.Verbinden(steuerung.Port()));
  for (IsoKlient& x : k) ASSERT_EQ(x.Austausch(PduAufbau()).size(), 20u);
  for (std::uint8_t i = 0; i < k.size(); ++i) {
    // MB 90 + i := i + 1
    Bytes schreiben = B("32 01 00 00 00 04 00 0E 00 05 05 01 12 0A 10 02 00 01 00 00 83 00 00 00 00 04 00 08");
    schreiben[22] = static_cast<std::uint8_t>((90 + i) * 8 >> 8);
    schreiben[23] = static_cast<std::uint8_t>((90 + i) * 8);
    schreiben.push_back(static_cast<std::uint8_t>(i + 1));
    ASSERT_EQ(k[i].Austausch(schreiben), B("32 03 00 00 00 04 00 02 00 01 00 00 05 01 FF"));
  }
  for (IsoKlient& x : k) {
    // MB 90..97
    const Bytes a = x.Austausch(B("32 01 00 00 00 05 00 0E 00 00 04 01 12 0A 10 02 00 08 00 00 83 00 02 D0"));
    ASSERT_EQ(a.size(), 14u + 4u + 8u) << Hex(a);
    EXPECT_EQ(Bytes(a.end() - 8, a.end()), B("01 02 03 04 05 06 07 08"));
  }
  steuerung.Beenden();
  std::filesystem::remove_all(ordner);
}

TEST(NetLinkProZweiteSteuerung, ASecondControllerAnswersAtItsOwnAddress) {
  if (!ProgrammDa(ZANTRO_TESTSTEUERUNG) || !ProgrammDa(ZANTRO_NETLINKPRO)) {
    UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
  }
  const auto ordner = std::filesystem::temp_directory_path() / ("mpiadapter_zwei_" + std::to_string(::getpid()));
  std::filesystem::create_directories(ordner / "a");
  std::filesystem::create_directories(ordner / "b");
  Peer a, b, adapter;
  ASSERT_TRUE(a.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", (ordner / "a").string(), "--port", "0"}));
  ASSERT_TRUE(b.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", (ordner / "b").string(), "--port", "0"}));
  ASSERT_TRUE(adapter.Starten({ZANTRO_NETLINKPRO, "--port", std::to_string(a.Port()), "--adresse2", "3", "--port2",
                               std::to_string(b.Port())}));
  TcpClient c;
  ASSERT_TRUE(c.Verbinden(adapter.Port()));
  const auto P = [](const Bytes& f) {
    return Bytes{static_cast<std::uint8_t>(f.size() >> 8), static_cast<std::uint8_t>(f.size())} + f;
  };
  ASSERT_TRUE(c.Senden(P(B("01 03 02 27 00 9F 01 14 00 90 01 0C 00 00 05 02 00 0F 05 01 01 03 81"))));
  EXPECT_EQ(c.ProRahmen().size(), 11u);
  ASSERT_TRUE(c.Senden(P(B("01 07 02"))));
  Bytes liste = Partnerliste(0, 0x30, 0x10);
  liste[3] = 0x30;
  EXPECT_EQ(c.ProRahmen(), P(B("01 07 20 00 00 00") + liste + B("00")));
  // Connected to both; 10 03 written through 2 is not what 3 reads.
  std::uint8_t nn[2] = {};
  for (std::uint8_t i = 0; i < 2; ++i) {
    const std::uint8_t adr = static_cast<std::uint8_t>(0x82 + i), cc = static_cast<std::uint8_t>(0x14 + i);
    ASSERT_TRUE(c.Senden(P(Bytes{0x04, adr} + B("80 0D 00") + Bytes{cc} + B("E0 04 00 80 00 02 00 02 01 00 01 00"))));
    const Bytes v = c.ProRahmen();
    ASSERT_EQ(v.size(), 20u);
    nn[i] = v[7];
    ASSERT_TRUE(c.Senden(P(Bytes{0x04, adr, 0x80, 0x0C, nn[i], cc, 0x05, 0x07})));
    EXPECT_EQ(c.ProRahmen(), P(Bytes{0x04, adr, 0x80, 0x0C, cc, nn[i], 0x05, 0x01}));
    ASSERT_TRUE(c.Senden(P(Bytes{0x14, adr, 0x80, 0x0C, nn[i], cc} + PduAufbau())));
    EXPECT_EQ(c.ProRahmen(), P(Bytes{0x14, adr, 0x80, 0x0C, cc, nn[i]} + PduAufbauAntwort()));
  }
  ASSERT_TRUE(c.Senden(P(Bytes{0x14, 0x82, 0x80, 0x0C, nn[0], 0x14} + PduSchreiben())));
  EXPECT_EQ(c.ProRahmen(), P(Bytes{0x14, 0x82, 0x80, 0x0C, 0x14, nn[0]} + PduSchreibenAntwort()));
  ASSERT_TRUE(c.Senden(P(Bytes{0x14, 0x83, 0x80, 0x0C, nn[1], 0x15} + PduLesen())));
  Bytes null = PduLesenAntwort();
  null[null.size() - 2] = null[null.size() - 1] = 0x00;
  EXPECT_EQ(c.ProRahmen(), P(Bytes{0x14, 0x83, 0x80, 0x0C, 0x15, nn[1]} + null));
  ASSERT_TRUE(c.Senden(P(Bytes{0x14, 0x82, 0x80, 0x0C, nn[0], 0x14} + PduLesen())));
  EXPECT_EQ(c.ProRahmen(), P(Bytes{0x14, 0x82, 0x80, 0x0C, 0x14, nn[0]} + PduLesenAntwort()));
  EXPECT_EQ(adapter.Fehler(), 0);
  adapter.Beenden();
  a.Beenden();
  b.Beenden();
  std::filesystem::remove_all(ordner);
}

// ---------------------------------------------------------------------------------------------
// NetLink: 8-byte packet header.

class NetLinkTest : public AdapterTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Starten(ZANTRO_NETLINK, {"--quittung-ms", "300"})); }

  // Connects with client number 14 to address 2 (the packets of libnodave's NetLink connect);
  // the adapter's connection number.
  std::uint8_t Verbinden() {
    VerbindenSenden(c_);
    return VerbindenAbschliessen(c_);
  }
  // The number query and the connect request; the answer to the latter comes with
  // VerbindenAbschliessen (the connection number of the adapter).
  static void VerbindenSenden(TcpClient& c) {
    EXPECT_TRUE(c.Senden(B("07 FF 06 01 00 00 97 00 14 FF F0 F0 F0 F0")));
    EXPECT_EQ(c.IbhPaket(), B("FF 07 02 01 97 00 00 00 14 00"));
    EXPECT_TRUE(c.Senden(B("07 FF 11 02 00 00 82 00 14 00 02 01 0C E0 04 00 80 00 02 00 02 01 00 01 00")));  // chal8
  }
  static std::uint8_t VerbindenAbschliessen(TcpClient& c) {
    const Bytes a = c.IbhPaket();
    EXPECT_EQ(a.size(), 27u) << Hex(a);
    if (a.size() != 27) return 0;
    const std::uint8_t pp = a[9];
    EXPECT_NE(pp, 0);
    EXPECT_EQ(a, B("FF 07 13 00 00 00 C2 02 14") + Bytes{pp} + B("02 00 00 22 0C D0 04 00 80 00 02 00 02 01 00 01 00"));
    EXPECT_TRUE(c.Senden(B("07 FF 07 03 00 00 82 00 14") + Bytes{pp} + B("02 00 02 05 01")));
    EXPECT_EQ(c.IbhPaket(), B("FF 07 09 00 00 00 C2 02 14") + Bytes{pp} + B("02 00 00 22 02 05 01"));
    return pp;
  }
  static Bytes Daten(std::uint8_t pp, std::uint8_t nr, const Bytes& pdu) {
    return Bytes{0x07, 0xFF, static_cast<std::uint8_t>(7 + pdu.size()), 0x04, 0x00, 0x00, 0x82, 0x00, 0x14, pp, 0x02,
                 0x00, static_cast<std::uint8_t>(2 + pdu.size()), 0xF1, nr} +
           pdu;
  }
  static Bytes Quittung(std::uint8_t pp, std::uint8_t nr) {
    return B("FF 07 0A 00 00 00 C2 02 14") + Bytes{pp} + B("02 00 00 22 03 B0 01") + Bytes{nr};
  }
  // The answer packet; its number into *m.
  static Bytes Antwort(std::uint8_t pp, const Bytes& pdu, const Bytes& a, std::uint8_t* m) {
    if (a.size() < 17) return {};
    *m = a[16];
    return Bytes{0xFF, 0x07, static_cast<std::uint8_t>(9 + pdu.size()), 0x00, 0x00, 0x00, 0xC2, 0x02, 0x14, pp, 0x02,
                 0x00, 0x00, 0x22, static_cast<std::uint8_t>(2 + pdu.size()), 0xF1, *m} +
           pdu;
  }
  static Bytes ClientQuittung(std::uint8_t pp, std::uint8_t m) {
    return B("07 FF 08 05 00 00 82 00 14") + Bytes{pp} + B("02 00 03 B0 01") + Bytes{m};
  }
  // One exchange with acknowledgements both ways; the answer's number.
  std::uint8_t Austausch(std::uint8_t pp, std::uint8_t nr, const Bytes& pdu, const Bytes& antwort) {
    EXPECT_TRUE(c_.Senden(Daten(pp, nr, pdu)));
    EXPECT_EQ(c_.IbhPaket(), Quittung(pp, nr));
    return AntwortQuittieren(c_, pp, antwort);
  }
  // The answer that comes on `c` (checked against `antwort`), acknowledged; its number.
  static std::uint8_t AntwortQuittieren(TcpClient& c, std::uint8_t pp, const Bytes& antwort) {
    const Bytes a = c.IbhPaket();
    std::uint8_t m = 0;
    EXPECT_EQ(a, Antwort(pp, antwort, a, &m));
    EXPECT_TRUE(c.Senden(ClientQuittung(pp, m)));
    return m;
  }

  TcpClient c_;
};

TEST_F(NetLinkTest, ScanConnectReadWriteAndDisconnectFollowTheDocumentedPackets) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  ASSERT_TRUE(c_.Senden(B("07 FF 08 01 00 00 96 00 00 00 00 00 00 00 0A 01")));
  EXPECT_EQ(c_.IbhPaket(),
            B("FF 07 87 01 96 00 00 00 00 00 00 00 00 1F 0A 02") + Partnerliste(0, 0x30, 0xFF) + B("FF"));
  const std::uint8_t pp = Verbinden();
  const std::uint8_t m0 = Austausch(pp, 0, PduAufbau(), PduAufbauAntwort());
  const std::uint8_t m1 = Austausch(pp, 1, PduSchreiben(), PduSchreibenAntwort());
  const std::uint8_t m2 = Austausch(pp, 2, PduLesen(), PduLesenAntwort());
  EXPECT_EQ(m1, (m0 + 1) & 0xFF);
  EXPECT_EQ(m2, (m1 + 1) & 0xFF);
  // libnodave's disconnect (chal31) reads two packets. What a NetLink sends besides the 80 is not
  // documented: this emulator acknowledges the numbered packet on the network level first, an
  // assumption, in the form libnodave itself acknowledges with (_daveSendIBHNetAck).
  ASSERT_TRUE(c_.Senden(B("07 FF 06 08 00 00 82 00 14") + Bytes{pp} + B("02 00 01 80")));
  EXPECT_EQ(c_.IbhPaket(), B("FF 07 05 08 00 00 82 00 14") + Bytes{pp} + B("02 01 09"));
  EXPECT_EQ(c_.IbhPaket(), B("FF 07 08 00 00 00 C2 02 14") + Bytes{pp} + B("02 00 00 22 01 80"));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

// The numbers of a connection's data messages count 0 .. 255, then 1: the 256 messages after
// the first take every number, a 0 after 255 is refused without an answer, and the 1 that
// should have come is answered.
TEST_F(NetLinkTest, MessageNumbersGoFrom255To1AndA0After255IsRefused) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  const std::uint8_t pp = Verbinden();
  Austausch(pp, 0, PduAufbau(), PduAufbauAntwort());
  for (int nr = 1; nr <= 255; ++nr)
    Austausch(pp, static_cast<std::uint8_t>(nr), PduSchreiben(), PduSchreibenAntwort());
  ASSERT_EQ(adapter_.Fehler(), 0);
  ASSERT_TRUE(c_.Senden(Daten(pp, 0, PduLesen())));
  ASSERT_TRUE(adapter_.FehlerErreicht(1));
  Austausch(pp, 1, PduLesen(), PduLesenAntwort());
  EXPECT_EQ(adapter_.Fehler(), 1);
}

// libnodave's NetLink client, as its packets stand in the capture file: each of its packets is
// sent, each answer it reads is checked where libnodave compares it (and where the file's answers
// are the emulator's own, as after the disconnect). Not one protocol error is counted.
TEST_F(NetLinkTest, LibnodavesPacketsFromTheCaptureFileGoThroughWithoutAnError) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  mitschnitt::Stand stand;
  ASSERT_NO_FATAL_FAILURE(ClientSpielen(
      "netlink.txt", c_, [](const Bytes& b) { return b; }, [this] { return c_.IbhPaket(); }, &stand));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

TEST_F(NetLinkTest, LibnodavesUploadsKeepToThePduSizeItAgreed) {
  TearDown();
  bausteine_ = UploadBausteine();
  ASSERT_NO_FATAL_FAILURE(Starten(ZANTRO_NETLINK, {"--quittung-ms", "300"}));
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  const std::uint8_t pp = Verbinden();
  std::uint8_t nr = 0;
  HochladenWieLibnodave(
      [&](const Bytes& pdu) {
        EXPECT_TRUE(c_.Senden(Daten(pp, nr, pdu)));
        EXPECT_EQ(c_.IbhPaket(), Quittung(pp, nr));
        nr = static_cast<std::uint8_t>(nr + 1);
        const Bytes a = c_.IbhPaket();
        if (a.size() < 17) return Bytes{};
        EXPECT_TRUE(c_.Senden(ClientQuittung(pp, a[16])));
        return Bytes(a.begin() + 17, a.end());
      },
      adapter_);
}

TEST_F(NetLinkTest, EinZweiterKlientDesAdaptersHaeltDieSitzungNichtAuf) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  const std::uint8_t pp = Verbinden();
  Austausch(pp, 0, PduAufbau(), PduAufbauAntwort());
  Austausch(pp, 1, PduSchreiben(), PduSchreibenAntwort());
  std::uint8_t nr = 2;
  TcpClient zweiter;
  std::uint8_t pp2 = 0;
  const auto austausch = [&](TcpClient& c, std::uint8_t p, std::uint8_t n, const Bytes& pdu, const Bytes& antwort) {
    EXPECT_TRUE(c.Senden(Daten(p, n, pdu)));
    EXPECT_EQ(c.IbhPaket(), Quittung(p, n));
    AntwortQuittieren(c, p, antwort);
  };
  const ZweiterKlient k{
      [&] {
        zweiter.Schliessen();
        ASSERT_TRUE(zweiter.Verbinden(adapter_.Port()));
        VerbindenSenden(zweiter);
      },
      [&] {
        pp2 = VerbindenAbschliessen(zweiter);
        EXPECT_NE(pp2, pp);
        austausch(zweiter, pp2, 0, PduAufbau(), PduAufbauAntwort());
      },
      // The adapter acknowledges the message at once; the answer waits for the controller.
      [&] {
        EXPECT_TRUE(zweiter.Senden(Daten(pp2, 1, PduLesen())));
        EXPECT_EQ(zweiter.IbhPaket(), Quittung(pp2, 1));
      },
      [&] { AntwortQuittieren(zweiter, pp2, PduLesenAntwort()); },
      [&] {
        EXPECT_TRUE(zweiter.Senden(B("07 FF 06 08 00 00 82 00 14") + Bytes{pp2} + B("02 00 01 80")));
        EXPECT_EQ(zweiter.IbhPaket(), B("FF 07 05 08 00 00 82 00 14") + Bytes{pp2} + B("02 01 09"));
        EXPECT_EQ(zweiter.IbhPaket(), B("FF 07 08 00 00 00 C2 02 14") + Bytes{pp2} + B("02 00 00 22 01 80"));
        zweiter.Schliessen();
      },
  };
  ZweiterKlientDurchDenAdapter(
      steuerung_,
      [&] {
        austausch(c_, pp, nr++, PduLesen(), PduLesenAntwort());
        return !::testing::Test::HasFailure();
      },
      k, adapter_);
}

TEST_F(NetLinkTest, ALostAcknowledgementAndARepeatedMessage) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  const std::uint8_t pp = Verbinden();
  Austausch(pp, 0, PduAufbau(), PduAufbauAntwort());
  EXPECT_EQ(adapter_.Befehl("ACK-VERLIEREN"), "OK ACK-VERLIEREN");
  // Without the acknowledgement the answer is the first packet to come.
  ASSERT_TRUE(c_.Senden(Daten(pp, 1, PduSchreiben())));
  Bytes a = c_.IbhPaket();
  std::uint8_t m = 0;
  EXPECT_EQ(a, Antwort(pp, PduSchreibenAntwort(), a, &m));
  // The client repeats message 1 without acknowledging: acknowledged and answered again, with
  // the same answer number.
  ASSERT_TRUE(c_.Senden(Daten(pp, 1, PduSchreiben())));
  EXPECT_EQ(c_.IbhPaket(), Quittung(pp, 1));
  EXPECT_EQ(c_.IbhPaket(), a);
  ASSERT_TRUE(c_.Senden(ClientQuittung(pp, m)));
  Austausch(pp, 2, PduLesen(), PduLesenAntwort());
  // The repeat before acknowledging counts once.
  EXPECT_EQ(adapter_.Fehler(), 1);
}

TEST_F(NetLinkTest, MissingOrWrongAcknowledgementsAndSkippedNumbersAreCounted) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  const std::uint8_t pp = Verbinden();
  ASSERT_TRUE(c_.Senden(Daten(pp, 0, PduAufbau())));
  EXPECT_EQ(c_.IbhPaket(), Quittung(pp, 0));
  std::uint8_t m = 0;
  const Bytes a = c_.IbhPaket();
  EXPECT_EQ(a, Antwort(pp, PduAufbauAntwort(), a, &m));
  // No acknowledgement within 300 ms.
  ASSERT_TRUE(adapter_.FehlerErreicht(1));
  // A wrong answer number in the acknowledgement.
  ASSERT_TRUE(c_.Senden(Daten(pp, 1, PduLesen())));
  EXPECT_EQ(c_.IbhPaket(), Quittung(pp, 1));
  EXPECT_EQ(c_.IbhPaket().size(), 9 + PduLesenAntwort().size() + 8);
  ASSERT_TRUE(c_.Senden(ClientQuittung(pp, static_cast<std::uint8_t>(m + 7))));
  ASSERT_TRUE(adapter_.FehlerErreicht(2));
  // Message 3 after 1 is refused unanswered: the next packet is the acknowledgement of the 2
  // that follows.
  ASSERT_TRUE(c_.Senden(Daten(pp, 3, PduLesen())));
  ASSERT_TRUE(adapter_.FehlerErreicht(3));
  ASSERT_TRUE(c_.Senden(Daten(pp, 2, PduLesen())));
  EXPECT_EQ(c_.IbhPaket(), Quittung(pp, 2));
}

TEST_F(NetLinkTest, WrongAddressLeavingStationAndSilentAdapter) {
  ASSERT_TRUE(c_.Verbinden(adapter_.Port()));
  // Nobody at 7: no answer; the scan that follows is answered first.
  ASSERT_TRUE(c_.Senden(B("07 FF 11 02 00 00 82 00 14 00 07 00 0C E0 04 00 80 00 02 00 02 01 00 01 00")));
  EXPECT_EQ(adapter_.Befehl("WEG 9"), "OK WEG 9");
  ASSERT_TRUE(c_.Senden(B("07 FF 08 01 00 00 96 00 00 00 00 00 00 00 0A 01")));
  EXPECT_EQ(c_.IbhPaket(), B("FF 07 87 01 96 00 00 00 00 00 00 00 00 1F 0A 02") +
                               Partnerliste(0, 0x30, 0xFF, {9}) + B("FF"));
  EXPECT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
  ASSERT_TRUE(c_.Senden(B("07 FF 06 01 00 00 97 00 14 FF F0 F0 F0 F0")));
  EXPECT_EQ(adapter_.Befehl("WIEDER"), "OK WIEDER");
  ASSERT_TRUE(c_.Senden(B("07 FF 06 01 00 00 97 00 15 FF F0 F0 F0 F0")));
  EXPECT_EQ(c_.IbhPaket(), B("FF 07 02 01 97 00 00 00 15 00"));
  EXPECT_EQ(adapter_.Befehl("NEUSTART"), "OK NEUSTART");
  EXPECT_TRUE(c_.WirdGeschlossen());
  EXPECT_EQ(adapter_.Fehler(), 0);
}

}  // namespace
}  // namespace mpitest
