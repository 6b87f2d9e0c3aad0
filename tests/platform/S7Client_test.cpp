// The S7 client over ISO-on-TCP: request planning, the checked parsers of peer frames, and the
// client against our own in-process server, including the answers a controller should never send.
#include "S7Client.h"

#include <gtest/gtest.h>

#include <numeric>

#include "FakeS7Server.h"

using namespace platform::s7;
using s7test::FakeS7Server;

namespace platform::s7 {
void PrintTo(const Ergebnis& e, std::ostream* os) {
  *os << FehlerName(e.fehler) << " status 0x" << std::hex << e.status;
}
}  // namespace platform::s7

namespace {

using Bytes = std::vector<std::uint8_t>;

Variable Var(std::uint8_t bereich, std::uint32_t start, std::uint8_t transport, std::uint16_t anzahl = 1,
             std::uint16_t db = 0, std::uint8_t bit = 0) {
  Variable v;
  v.bereich = bereich;
  v.start = start;
  v.transport = transport;
  v.anzahl = anzahl;
  v.db = db;
  v.bit = bit;
  return v;
}

// ---- Planning ------------------------------------------------------------------------------

struct PlanFall {
  const char* name;
  int pdu;
  int maxElemente;
  std::vector<Variable> vars;
  std::size_t anfragen;  // the fewest requests for this PDU
};

std::vector<Variable> Viele(int n, std::uint8_t transport) {
  std::vector<Variable> v;
  for (int i = 0; i < n; ++i) v.push_back(Var(kBereichMerker, static_cast<std::uint32_t>(i * 4), transport));
  return v;
}

class LesePlanung : public ::testing::TestWithParam<PlanFall> {};

TEST_P(LesePlanung, KleinsteZahlAnfragenUndJedePasstInDiePdu) {
  const PlanFall& f = GetParam();
  std::vector<Teilanfrage> plan;
  ASSERT_TRUE(LesenPlanen(f.vars, f.pdu, f.maxElemente, plan).Ok());
  EXPECT_EQ(plan.size(), f.anfragen);
  // Every byte of every item is asked for exactly once, in order.
  std::vector<std::uint32_t> gedeckt(f.vars.size(), 0);
  std::size_t letzterIndex = 0;
  for (const Teilanfrage& t : plan) {
    EXPECT_LE(LeseAnfrageBytes(t), f.pdu);
    EXPECT_LE(LeseAntwortBytes(t), f.pdu);
    EXPECT_LE(static_cast<int>(t.size()), f.maxElemente);
    for (const TeilElement& e : t) {
      EXPECT_GE(e.index, letzterIndex);
      letzterIndex = e.index;
      EXPECT_EQ(e.versatz, gedeckt[e.index]);
      gedeckt[e.index] += VariableBytes(e.var);
    }
  }
  for (std::size_t i = 0; i < f.vars.size(); ++i) EXPECT_EQ(gedeckt[i], VariableBytes(f.vars[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, LesePlanung,
    ::testing::Values(
        // 12 + 12 x 19 = 240: 19 items fill a 240-byte request, the 20th opens the next.
        PlanFall{"Neunzehn", 240, 20, Viele(19, kTransportByte), 1},
        PlanFall{"Zwanzig", 240, 20, Viele(20, kTransportByte), 2},
        PlanFall{"ZwanzigBei960", 960, 20, Viele(20, kTransportWort), 1},
        PlanFall{"EinundzwanzigBei960", 960, 20, Viele(21, kTransportWort), 2},
        // A group of 200 words: 11 requests of up to 19 at 240, 10 of 20 at 480 or 960.
        PlanFall{"ZweihundertWorte240", 240, 20, Viele(200, kTransportWort), 11},
        PlanFall{"ZweihundertWorte480", 480, 20, Viele(200, kTransportWort), 10},
        PlanFall{"ZweihundertWorte480OhneGrenze", 480, 255, Viele(200, kTransportWort), 6},
        // Double words are cut by the answer: 14 + 8 x 28 = 238.
        PlanFall{"DoppelworteAntwort", 240, 255, Viele(30, kTransportDWort), 2},
        // A long byte range is split into byte reads of 222 bytes (240 - 14 - 4).
        PlanFall{"LangerBereich", 240, 20, {Var(kBereichDB, 0, kTransportByte, 1000, 5)}, 5},
        PlanFall{"LangerBereichNachKleinem",
                 240,
                 20,
                 {Var(kBereichMerker, 0, kTransportWort), Var(kBereichDB, 0, kTransportByte, 444, 5)},
                 3},
        PlanFall{"ZeitenAmStueck", 240, 20, {Var(kBereichZeiten, 0, kTransportZeit, 300)}, 3}),
    [](const ::testing::TestParamInfo<PlanFall>& i) { return std::string(i.param.name); });

TEST(SchreibPlanung, AnfrageTraegtDieDatenUndBleibtInDerPdu) {
  std::vector<Teilanfrage> plan;
  // 12 + n x (16 + 2) <= 240 gives 12 words a request.
  ASSERT_TRUE(SchreibenPlanen(Viele(30, kTransportWort), 240, 20, plan).Ok());
  EXPECT_EQ(plan.size(), 3u);
  for (const Teilanfrage& t : plan) EXPECT_LE(SchreibAnfrageBytes(t), 240);
  const std::vector<Variable> lang = {Var(kBereichDB, 0, kTransportByte, 1000, 1)};
  ASSERT_TRUE(SchreibenPlanen(lang, 240, 20, plan).Ok());
  EXPECT_EQ(plan.size(), 5u);  // 212 bytes a request
  for (const Teilanfrage& t : plan) EXPECT_LE(SchreibAnfrageBytes(t), 240);
}

TEST(Planung, UngueltigeElementeUndZuKleinePdu) {
  std::vector<Teilanfrage> plan;
  const std::vector<Variable> falsch[] = {
      {Var(kBereichMerker, 0, 0x09)},                         // unknown transport size
      {Var(kBereichMerker, 0, kTransportByte, 0)},            // no count
      {Var(kBereichMerker, 0, kTransportBit, 2)},             // several bits at once
      {Var(kBereichMerker, 0, kTransportBit, 1, 0, 8)},       // bit 8
      {Var(kBereichZeiten, 0, kTransportWort)},               // timer area with a word size
      {Var(kBereichMerker, 0, kTransportZeit)},               // timer size outside the timer area
      {Var(kBereichMerker, (1u << 21) - 1, kTransportWort)},  // past the 3-byte address
      {Var(0x99, 0, kTransportByte)},                         // unknown area
  };
  for (const auto& v : falsch) EXPECT_EQ(LesenPlanen(v, 240, 20, plan).fehler, Fehler::kParameter);
  EXPECT_EQ(LesenPlanen(Viele(1, kTransportByte), 19, 20, plan).fehler, Fehler::kPduZuKlein);
}

TEST(Adressen, BitsZeitenUndTsaps) {
  EXPECT_EQ(AdressFeld(Var(kBereichMerker, 10, kTransportBit, 1, 0, 3)), 83u);
  EXPECT_EQ(AdressFeld(Var(kBereichMerker, 10, kTransportWort)), 80u);
  EXPECT_EQ(AdressFeld(Var(kBereichZeiten, 10, kTransportZeit)), 10u);
  EXPECT_EQ(FernerTsap(kVerbindungPG, 0, 2), 0x0102);
  EXPECT_EQ(FernerTsap(kVerbindungOP, 1, 3), 0x0223);
  EXPECT_EQ(FernerTsap(kVerbindungS7Basis, 0, 1), 0x0301);
}

// ---- Parsers of peer frames ----------------------------------------------------------------

// A read answer to items {MW0 (2 bytes), MB3 (1 byte), MD4 (4 bytes)} with reference 7.
Bytes GuteLeseAntwort() {
  return {0x32, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x02, 0x00, 0x14, 0x00, 0x00,  // header
          0x04, 0x03,                                                              // read, 3 items
          0xFF, 0x04, 0x00, 0x10, 0x12, 0x34,                                      // MW0
          0xFF, 0x04, 0x00, 0x08, 0x56, 0x00,                                      // MB3 + fill
          0xFF, 0x04, 0x00, 0x20, 0x01, 0x02, 0x03, 0x04};                         // MD4
}
std::vector<TeilElement> DreiTeile() {
  return {{0, 0, Var(kBereichMerker, 0, kTransportWort)},
          {1, 0, Var(kBereichMerker, 3, kTransportByte)},
          {2, 0, Var(kBereichMerker, 4, kTransportDWort)}};
}
std::vector<LeseAntwort> LeereAntworten() {
  std::vector<LeseAntwort> a(3);
  a[0].daten.resize(2);
  a[1].daten.resize(1);
  a[2].daten.resize(4);
  for (auto& x : a) x.rueckgabe = kElementOk;
  return a;
}

TEST(LeseAntwort, GuteAntwortLiefertDieBytesJedesElements) {
  auto a = LeereAntworten();
  const auto teile = DreiTeile();
  ASSERT_TRUE(LeseAntwortAuswerten(GuteLeseAntwort(), 7, teile, a).Ok());
  EXPECT_EQ(a[0].daten, (Bytes{0x12, 0x34}));
  EXPECT_EQ(a[1].daten, (Bytes{0x56}));
  EXPECT_EQ(a[2].daten, (Bytes{0x01, 0x02, 0x03, 0x04}));
}

struct Verfaelschung {
  const char* name;
  std::function<void(Bytes&)> aendern;
  Ergebnis erwartet;
};

class LeseAntwortFehler : public ::testing::TestWithParam<Verfaelschung> {};

TEST_P(LeseAntwortFehler, WirdErkanntOhneUeberDenRahmenZuLesen) {
  Bytes b = GuteLeseAntwort();
  GetParam().aendern(b);
  auto a = LeereAntworten();
  const auto teile = DreiTeile();
  EXPECT_EQ(LeseAntwortAuswerten(b, 7, teile, a), GetParam().erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, LeseAntwortFehler,
    ::testing::Values(
        Verfaelschung{"FalscheProtokollId", [](Bytes& b) { b[0] = 0x33; }, Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"FalscheReferenz", [](Bytes& b) { b[5] = 8; }, Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"DatenlaengeZuGross", [](Bytes& b) { b[9] = 0x15; }, Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"Abgeschnitten", [](Bytes& b) { b.resize(b.size() - 3); },
                      Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"AnzahlFalsch", [](Bytes& b) { b[13] = 4; }, Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"ElementLaengeHinterDemRahmen",
                      [](Bytes& b) {
                        b[28] = 0x7F;  // MD4 claims 0x7F20 bits
                      },
                      Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"BitlaengeKeinVielfachesVon8", [](Bytes& b) { b[17] = 0x0F; },
                      Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"UnbekannteTransportgroesse", [](Bytes& b) { b[15] = 0x42; },
                      Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"AndereLaengeAlsGefragt",
                      [](Bytes& b) {
                        b[17] = 0x08;  // MW0 answers one byte
                      },
                      Schlecht(Fehler::kProtokoll)},
        Verfaelschung{"FehlerImKopf",
                      [](Bytes& b) {
                        b[10] = 0xD0;
                        b[11] = 0xAA;
                      },
                      Schlecht(Fehler::kS7, 0xD0AA)},
        Verfaelschung{"JobStattAntwort", [](Bytes& b) { b[1] = 0x01; }, Schlecht(Fehler::kProtokoll)}),
    [](const ::testing::TestParamInfo<Verfaelschung>& i) { return std::string(i.param.name); });

TEST(LeseAntwort, ElementfehlerLaesstDieAnderenElementeGelten) {
  // MB3 answers "object does not exist" (0x0A) or "address out of range" (0x05) with a head and no
  // bytes: with the length 0, or with the length 4 that Snap7 puts into a refused item's head.
  const struct {
    std::uint8_t code;
    std::uint8_t laenge;
  } faelle[] = {{0x0A, 0x00}, {0x05, 0x04}, {0x0A, 0x04}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "code " << int{f.code} << ", length " << int{f.laenge});
    Bytes b = {0x32, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x02, 0x00, 0x12, 0x00, 0x00, 0x04, 0x03, 0xFF, 0x04,
               0x00, 0x10, 0x12, 0x34, f.code, 0x00, 0x00, f.laenge, 0xFF, 0x04, 0x00, 0x20, 0x01, 0x02, 0x03, 0x04};
    auto a = LeereAntworten();
    const auto teile = DreiTeile();
    EXPECT_EQ(LeseAntwortAuswerten(b, 7, teile, a), Schlecht(Fehler::kElement, f.code));
    EXPECT_EQ(a[0].daten, (Bytes{0x12, 0x34}));
    EXPECT_EQ(a[1].rueckgabe, f.code);
    EXPECT_EQ(a[2].daten, (Bytes{0x01, 0x02, 0x03, 0x04}));
  }
}

TEST(IsoRahmen, LaengenUndVerbindungsende) {
  std::span<const std::uint8_t> nutz;
  bool letzter = false;
  const Bytes gut = {0x03, 0x00, 0x00, 0x09, 0x02, 0xF0, 0x80, 0xAB, 0xCD};
  ASSERT_TRUE(DatenRahmenPruefen(gut, nutz, letzter).Ok());
  EXPECT_TRUE(letzter);
  EXPECT_EQ(Bytes(nutz.begin(), nutz.end()), (Bytes{0xAB, 0xCD}));
  const Bytes trennung = {0x03, 0x00, 0x00, 0x0B, 0x06, 0x80, 0x00, 0x01, 0x00, 0x01, 0x00};
  EXPECT_EQ(DatenRahmenPruefen(trennung, nutz, letzter).fehler, Fehler::kVerbindungGeschlossen);
  Bytes liZuGross = gut;
  liZuGross[4] = 0x09;
  EXPECT_EQ(DatenRahmenPruefen(liZuGross, nutz, letzter).fehler, Fehler::kProtokoll);
  Bytes version = gut;
  version[0] = 0x04;
  EXPECT_EQ(DatenRahmenPruefen(version, nutz, letzter).fehler, Fehler::kProtokoll);
  std::size_t laenge = 0;
  EXPECT_EQ(TpktLaenge(Bytes{0x03, 0x00, 0x00, 0x03}, laenge).fehler, Fehler::kProtokoll);
}

TEST(UserDataAntwort, LaengeDesDatenkopfsWirdGeprueft) {
  // SZL answer header, parameters 12 bytes, data FF 09 len=4 + 4 bytes
  Bytes b = {0x32, 0x07, 0x00, 0x00, 0x00, 0x05, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x01, 0x12, 0x08, 0x12,
             0x84, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x09, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04};
  UserDataAntwort a;
  ASSERT_TRUE(UserDataAuswerten(b, 5, kGruppeSzl, kSubSzlLesen, a).Ok());
  EXPECT_EQ(a.daten.size(), 4u);
  b[25] = 0x05;  // one byte more than the frame holds
  EXPECT_EQ(UserDataAuswerten(b, 5, kGruppeSzl, kSubSzlLesen, a).fehler, Fehler::kProtokoll);
  b[25] = 0x04;
  b[15] = 0x83;  // another group
  EXPECT_EQ(UserDataAuswerten(b, 5, kGruppeSzl, kSubSzlLesen, a).fehler, Fehler::kProtokoll);
}

// ---- The client against our own server -----------------------------------------------------

class S7ClientTest : public ::testing::Test {
 protected:
  explicit S7ClientTest(int pdu = 240) : server_(pdu) {}
  void SetUp() override {
    ASSERT_TRUE(server_.Starten("127.0.0.1"));
    server_.BereichAnlegen(kBereichMerker, 0, 1024);
    server_.BereichAnlegen(kBereichEingaenge, 0, 128);
    server_.BereichAnlegen(kBereichAusgaenge, 0, 128);
    server_.BereichAnlegen(kBereichZeiten, 0, 512);
    server_.BereichAnlegen(kBereichZaehler, 0, 512);
    server_.BereichAnlegen(kBereichDB, 1, 2048);
    server_.BereichAnlegen(kBereichDB, 10, 64);
    Bytes muster(1024);
    for (std::size_t i = 0; i < muster.size(); ++i) muster[i] = static_cast<std::uint8_t>(i * 7 + 3);
    server_.BereichSetzen(kBereichMerker, 0, 0, muster);
    server_.BereichSetzen(kBereichDB, 1, 0, Bytes(muster.begin(), muster.end()));
    server_.BereichSetzen(kBereichEingaenge, 0, 0, {0x81, 0x42});
    server_.BereichSetzen(kBereichAusgaenge, 0, 4, {0xA5});
    server_.BereichSetzen(kBereichZeiten, 0, 6, {0x12, 0x34});    // T3
    server_.BereichSetzen(kBereichZaehler, 0, 10, {0x01, 0x99});  // Z5
    client_.ZeitlimitSetzen(2000, 2000);
    ASSERT_TRUE(Verbinden().Ok());
  }
  Ergebnis Verbinden() { return client_.Verbinden("127.0.0.1", 0, 2, 2000, server_.Port()); }
  FakeS7Server server_;
  S7Client client_;
};

TEST_F(S7ClientTest, VerbindenHandeltDiePduAusUndNenntRackUndSlot) {
  EXPECT_EQ(client_.PduGroesse(), 240);
  EXPECT_EQ(server_.LetzterTsap(), 0x0102);
  client_.Trennen();
  EXPECT_EQ(client_.PduGroesse(), 0);
  // Record addresses are written with leading zeros.
  EXPECT_TRUE(client_.Verbinden("127.000.000.001", 0, 3, 2000, server_.Port(), kVerbindungOP).Ok());
  EXPECT_EQ(server_.LetzterTsap(), 0x0203);
  EXPECT_EQ(client_.Verbinden("127.0.0.256", 0, 2, 2000, server_.Port()).fehler, Fehler::kParameter);
}

struct OperandFall {
  const char* name;
  Variable var;
  Bytes erwartet;
};

class S7ClientOperanden : public S7ClientTest, public ::testing::WithParamInterface<OperandFall> {};

TEST_P(S7ClientOperanden, LesenLiefertDenSpeicherDesServers) {
  std::vector<LeseAntwort> a;
  const Variable v = GetParam().var;
  ASSERT_TRUE(client_.Lesen({&v, 1}, a).Ok());
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].rueckgabe, kElementOk);
  EXPECT_EQ(a[0].daten, GetParam().erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, S7ClientOperanden,
    ::testing::Values(OperandFall{"MB5", Var(kBereichMerker, 5, kTransportByte), {38}},
                      OperandFall{"MW5", Var(kBereichMerker, 5, kTransportWort), {38, 45}},
                      OperandFall{"MD8", Var(kBereichMerker, 8, kTransportDWort), {59, 66, 73, 80}},
                      OperandFall{"M0_0", Var(kBereichMerker, 0, kTransportBit, 1, 0, 0), {1}},
                      OperandFall{"E0_7", Var(kBereichEingaenge, 0, kTransportBit, 1, 0, 7), {1}},
                      OperandFall{"E1_0", Var(kBereichEingaenge, 1, kTransportBit, 1, 0, 0), {0}},
                      OperandFall{"EW0", Var(kBereichEingaenge, 0, kTransportWort), {0x81, 0x42}},
                      OperandFall{"AB4", Var(kBereichAusgaenge, 4, kTransportByte), {0xA5}},
                      OperandFall{"DB1_DBW100", Var(kBereichDB, 100, kTransportWort, 1, 1), {191, 198}},
                      OperandFall{"T3", Var(kBereichZeiten, 3, kTransportZeit), {0x12, 0x34}},
                      OperandFall{"Z5", Var(kBereichZaehler, 5, kTransportZaehler), {0x01, 0x99}}),
    [](const ::testing::TestParamInfo<OperandFall>& i) { return std::string(i.param.name); });

TEST_F(S7ClientTest, SchreibenKommtImSpeicherAn) {
  const std::vector<Variable> vars = {
      Var(kBereichMerker, 20, kTransportWort),   Var(kBereichMerker, 30, kTransportBit, 1, 0, 2),
      Var(kBereichAusgaenge, 1, kTransportByte), Var(kBereichDB, 3, kTransportDWort, 1, 10),
      Var(kBereichZeiten, 2, kTransportZeit),    Var(kBereichZaehler, 7, kTransportZaehler)};
  server_.BereichSetzen(kBereichMerker, 0, 30, {0x00});
  const Bytes w = {0xBE, 0xEF}, bit = {1}, ab = {0x3C}, dd = {1, 2, 3, 4}, t = {0x20, 0x05}, z = {0x00, 0x42};
  const std::vector<std::span<const std::uint8_t>> daten = {w, bit, ab, dd, t, z};
  std::vector<std::uint8_t> codes;
  ASSERT_TRUE(client_.Schreiben(vars, daten, codes).Ok());
  EXPECT_EQ(codes, Bytes(6, kElementOk));
  EXPECT_EQ(server_.BereichHolen(kBereichMerker, 0, 20, 2), w);
  EXPECT_EQ(server_.BereichHolen(kBereichMerker, 0, 30, 1), (Bytes{0x04}));
  EXPECT_EQ(server_.BereichHolen(kBereichAusgaenge, 0, 1, 1), ab);
  EXPECT_EQ(server_.BereichHolen(kBereichDB, 10, 3, 4), dd);
  EXPECT_EQ(server_.BereichHolen(kBereichZeiten, 0, 4, 2), t);
  EXPECT_EQ(server_.BereichHolen(kBereichZaehler, 0, 14, 2), z);
  // Data of the wrong size is refused before anything is sent.
  const std::vector<std::span<const std::uint8_t>> falsch = {bit, bit, ab, dd, t, z};
  EXPECT_EQ(client_.Schreiben(vars, falsch, codes).fehler, Fehler::kParameter);
}

TEST_F(S7ClientTest, GruppeVon200OperandenGehtInDenWenigstenAnfragen) {
  std::vector<Variable> vars;
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t a = static_cast<std::uint32_t>(i * 3);
    switch (i % 4) {
      case 0:
        vars.push_back(Var(kBereichMerker, a, kTransportWort));
        break;
      case 1:
        vars.push_back(Var(kBereichDB, a, kTransportDWort, 1, 1));
        break;
      case 2:
        vars.push_back(Var(kBereichMerker, a, kTransportBit, 1, 0, static_cast<std::uint8_t>(i % 8)));
        break;
      default:
        vars.push_back(Var(kBereichMerker, a, kTransportByte));
        break;
    }
  }
  std::vector<Teilanfrage> plan;
  ASSERT_TRUE(LesenPlanen(vars, 240, kStandardMaxElemente, plan).Ok());
  server_.AnfragenLeeren();
  std::vector<LeseAntwort> a;
  ASSERT_TRUE(client_.Lesen(vars, a).Ok());
  const auto anfragen = server_.Anfragen();
  ASSERT_EQ(anfragen.size(), 11u);  // 200 items, 19 per 240-byte request
  for (const auto& x : anfragen) {
    EXPECT_LE(x.anfrageBytes, 240);
    EXPECT_LE(x.antwortBytes, 240);
  }
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const Variable& v = vars[i];
    const std::uint8_t bereich = v.bereich;
    const Bytes speicher = server_.BereichHolen(bereich, v.db, v.start, VariableBytes(v));
    if (v.transport == kTransportBit) {
      EXPECT_EQ(a[i].daten, (Bytes{static_cast<std::uint8_t>((speicher[0] >> v.bit) & 1)})) << i;
    } else {
      EXPECT_EQ(a[i].daten, speicher) << i;
    }
  }
}

TEST_F(S7ClientTest, LangerDatenbausteinbereichInStuecken) {
  Bytes ziel(1500);
  server_.AnfragenLeeren();
  ASSERT_TRUE(client_.DBBytesLesen(1, 100, ziel).Ok());
  EXPECT_EQ(ziel, server_.BereichHolen(kBereichDB, 1, 100, 1500));
  EXPECT_EQ(server_.Anfragen().size(), 7u);  // 222 bytes each
  Bytes neu(700);
  std::iota(neu.begin(), neu.end(), std::uint8_t{1});
  ASSERT_TRUE(client_.BereichSchreiben(kBereichDB, 1, 1000, neu).Ok());
  EXPECT_EQ(server_.BereichHolen(kBereichDB, 1, 1000, 700), neu);
}

TEST_F(S7ClientTest, ElementfehlerUndUnbekannteBereiche) {
  const std::vector<Variable> vars = {Var(kBereichMerker, 0, kTransportByte),
                                      Var(kBereichDB, 0, kTransportByte, 1, 99),
                                      Var(kBereichMerker, 4000, kTransportByte)};
  std::vector<LeseAntwort> a;
  EXPECT_EQ(client_.Lesen(vars, a), Schlecht(Fehler::kElement, 0x0A));
  EXPECT_EQ(a[0].rueckgabe, kElementOk);
  EXPECT_EQ(a[1].rueckgabe, 0x0A);
  EXPECT_EQ(a[2].rueckgabe, 0x05);
  EXPECT_TRUE(client_.Verbunden());
}

TEST_F(S7ClientTest, SystemzustandslisteUeberMehrereFragmente) {
  Bytes saetze(50 * 28);
  for (std::size_t i = 0; i < saetze.size(); ++i) saetze[i] = static_cast<std::uint8_t>(i);
  server_.SzlAblegen(0x0011, 0x0000, 28, saetze);
  SzlDaten szl;
  ASSERT_TRUE(client_.SzlLesen(0x0011, 0x0000, szl).Ok());
  EXPECT_EQ(szl.kopf.id, 0x0011);
  EXPECT_EQ(szl.kopf.satzLaenge, 28);
  EXPECT_EQ(szl.kopf.satzAnzahl, 50);
  EXPECT_EQ(szl.saetze, saetze);
  EXPECT_GE(server_.Anfragen().size(), 7u);
  EXPECT_EQ(client_.SzlLesen(0x0999, 0, szl).fehler, Fehler::kS7);
}

TEST_F(S7ClientTest, BetriebszustandStartUndStop) {
  std::uint8_t z = 0;
  ASSERT_TRUE(client_.BetriebszustandLesen(z).Ok());
  EXPECT_EQ(z, 8);
  ASSERT_TRUE(client_.Stoppen().Ok());
  ASSERT_TRUE(client_.BetriebszustandLesen(z).Ok());
  EXPECT_EQ(z, 4);
  ASSERT_TRUE(client_.Neustart().Ok());
  ASSERT_TRUE(client_.BetriebszustandLesen(z).Ok());
  EXPECT_EQ(z, 8);
  ASSERT_TRUE(client_.Komprimieren().Ok());
  EXPECT_EQ(server_.PiDienste(), (std::vector<std::string>{"STOP", "P_PROGRAM", "_GARB"}));
}

Bytes Bausteindatei(std::uint8_t typ, std::uint16_t nr, std::size_t mc7) {
  Bytes b(36 + mc7 + 36, 0);
  b[0] = 0x70;
  b[1] = 0x70;
  b[5] = typ;
  b[6] = static_cast<std::uint8_t>(nr >> 8);
  b[7] = static_cast<std::uint8_t>(nr);
  b[34] = static_cast<std::uint8_t>(mc7 >> 8);
  b[35] = static_cast<std::uint8_t>(mc7);
  for (std::size_t i = 36; i < 36 + mc7; ++i) b[i] = static_cast<std::uint8_t>(i * 13);
  return b;
}

TEST_F(S7ClientTest, BausteineListenHochladenLadenLoeschen) {
  server_.BausteinAblegen(kBausteinFC, 1, Bausteindatei(kBausteinFC, 1, 40));
  for (std::uint16_t n = 1; n <= 80; ++n)
    server_.BausteinAblegen(kBausteinDB, n, Bausteindatei(kBausteinDB, n, 8));
  std::vector<std::uint16_t> nummern;
  ASSERT_TRUE(client_.BausteinlisteLesen(kBausteinDB, nummern).Ok());
  ASSERT_EQ(nummern.size(), 80u);  // more than one fragment holds at 240
  EXPECT_EQ(nummern.front(), 1);
  EXPECT_EQ(nummern.back(), 80);
  ASSERT_TRUE(client_.BausteinlisteLesen(kBausteinOB, nummern).Ok());
  EXPECT_TRUE(nummern.empty());

  BausteinInfo info;
  ASSERT_TRUE(client_.BausteinInfoLesen(kBausteinFC, 1, info).Ok());
  EXPECT_TRUE(info.vorhanden);
  EXPECT_EQ(info.mc7Laenge, 40);
  ASSERT_TRUE(client_.BausteinInfoLesen(kBausteinFC, 2, info).Ok());
  EXPECT_FALSE(info.vorhanden);

  const Bytes gross = Bausteindatei(kBausteinFC, 7, 2000);
  server_.BausteinAblegen(kBausteinFC, 7, gross);
  Bytes geholt;
  ASSERT_TRUE(client_.BausteinHochladen(kBausteinFC, 7, geholt).Ok());
  EXPECT_EQ(geholt, gross);
  EXPECT_EQ(client_.BausteinHochladen(kBausteinFC, 8, geholt).fehler, Fehler::kS7);

  const Bytes neu = Bausteindatei(kBausteinFC, 20, 1000);
  ASSERT_TRUE(client_.BausteinLaden(kBausteinFC, 20, neu).Ok());
  EXPECT_EQ(server_.Baustein(kBausteinFC, 20), neu);
  EXPECT_EQ(server_.PiDienste().back(), "_INSE");

  ASSERT_TRUE(client_.BausteinLoeschen(kBausteinFC, 20).Ok());
  EXPECT_FALSE(server_.BausteinDa(kBausteinFC, 20));
  EXPECT_EQ(client_.BausteinLoeschen(kBausteinFC, 20), Schlecht(Fehler::kS7, 0xD20E));
  EXPECT_TRUE(client_.Verbunden());
}

TEST_F(S7ClientTest, SchutzstufeUndPasswort) {
  // Protection record: index, level of the key switch, parameterised level, level in force ...
  server_.SzlAblegen(0x0232, 0x0004, 20, {0x00, 0x04, 0x00, 0x01, 0x00, 0x03, 0x00, 0x03, 0x00, 0x01,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  std::uint16_t stufe = 0;
  ASSERT_TRUE(client_.SchutzstufeLesen(stufe).Ok());
  EXPECT_EQ(stufe, 3);
  const auto kodiert = PasswortKodieren("geheim");
  server_.PasswortSetzen(Bytes(kodiert.begin(), kodiert.end()));
  EXPECT_EQ(client_.PasswortSenden(PasswortKodieren("falsch")), Schlecht(Fehler::kS7, 0xD602));
  EXPECT_FALSE(server_.PasswortAngenommen());
  EXPECT_TRUE(client_.PasswortSenden(kodiert).Ok());
  EXPECT_TRUE(server_.PasswortAngenommen());
}

TEST(Passwort, AchtByteForm) {
  // "ABCDEFGH": bytes XOR 0x55, from the third on also XOR the encoded byte two before.
  const auto k = PasswortKodieren("ABCDEFGH");
  EXPECT_EQ(k[0], 'A' ^ 0x55);
  EXPECT_EQ(k[1], 'B' ^ 0x55);
  EXPECT_EQ(k[2], 'C' ^ 0x55 ^ k[0]);
  EXPECT_EQ(k[7], 'H' ^ 0x55 ^ k[5]);
  // Short texts are padded with blanks, long ones cut.
  EXPECT_EQ(PasswortKodieren("AB")[2], ' ' ^ 0x55 ^ ('A' ^ 0x55));
  EXPECT_EQ(PasswortKodieren("ABCDEFGHIJ"), k);
}

// ---- Answers a controller should never send ------------------------------------------------

struct Stoerung {
  const char* name;
  FakeS7Server::Eingriff eingriff;
  Ergebnis erwartet;
  bool bleibtVerbunden;
};

Bytes MitS7Fehler(std::uint16_t status) {
  // An acknowledgement with the error class and code in the header; parameters and data empty.
  return {0x03,
          0x00,
          0x00,
          0x13,
          0x02,
          0xF0,
          0x80,
          0x32,
          0x03,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          static_cast<std::uint8_t>(status >> 8),
          static_cast<std::uint8_t>(status)};
}

class S7ClientStoerung : public S7ClientTest, public ::testing::WithParamInterface<Stoerung> {};

TEST_P(S7ClientStoerung, EndetMitStatusOhneAbsturzUndOhneHaengen) {
  client_.ZeitlimitSetzen(300, 300);
  const Stoerung& s = GetParam();
  server_.EingriffSetzen([&](std::span<const std::uint8_t> anfrage, Bytes& rahmen) {
    if (anfrage.size() > 10 && anfrage[10] == kFunktionLesen) return s.eingriff(anfrage, rahmen);
    return true;
  });
  const std::vector<Variable> vars = {Var(kBereichMerker, 0, kTransportWort),
                                      Var(kBereichMerker, 2, kTransportByte)};
  std::vector<LeseAntwort> a;
  EXPECT_EQ(client_.Lesen(vars, a), s.erwartet);
  EXPECT_EQ(client_.Verbunden(), s.bleibtVerbunden);
  EXPECT_EQ(client_.LetztesErgebnis(), s.erwartet);
  if (!s.bleibtVerbunden) {
    EXPECT_EQ(client_.Lesen(vars, a).fehler, Fehler::kNichtVerbunden);
    server_.EingriffSetzen(nullptr);
    ASSERT_TRUE(Verbinden().Ok());
  }
  server_.EingriffSetzen(nullptr);
  EXPECT_TRUE(client_.Lesen(vars, a).Ok());
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, S7ClientStoerung,
    ::testing::Values(Stoerung{"S7Status",
                               [](std::span<const std::uint8_t> anfrage, Bytes& r) {
                                 r = MitS7Fehler(0xD0AA);
                                 r[11] = anfrage[4];  // the request's reference
                                 r[12] = anfrage[5];
                                 return true;
                               },
                               Schlecht(Fehler::kS7, 0xD0AA), true},
                      Stoerung{"KeineAntwort",
                               [](auto, Bytes& r) {
                                 r.clear();
                                 return true;
                               },
                               Schlecht(Fehler::kZeitueberschreitung), false},
                      Stoerung{"SchliesstMittenInDerAntwort",
                               [](auto, Bytes& r) {
                                 r.resize(r.size() / 2);
                                 return false;
                               },
                               Schlecht(Fehler::kVerbindungGeschlossen), false},
                      Stoerung{"TpktLaengeZuKlein",
                               [](auto, Bytes& r) {
                                 r[3] = 5;
                                 return true;
                               },
                               Schlecht(Fehler::kProtokoll), false},
                      Stoerung{"AnzahlHinterDemRahmen",
                               [](auto, Bytes& r) {
                                 r[7 + 12 + 1] = 9;
                                 return true;
                               },
                               Schlecht(Fehler::kProtokoll), false},
                      Stoerung{"ElementlaengeHinterDemRahmen",
                               [](auto, Bytes& r) {
                                 r[7 + 14 + 2] = 0x40;
                                 return true;
                               },
                               Schlecht(Fehler::kProtokoll), false},
                      Stoerung{"S7LaengenPassenNichtZumRahmen",
                               [](auto, Bytes& r) {
                                 r.pop_back();  // the S7 header announces one byte more than the frame holds
                                 r[3] = static_cast<std::uint8_t>(r.size());
                                 return true;
                               },
                               Schlecht(Fehler::kProtokoll), false},
                      Stoerung{"Trennungsanforderung",
                               [](auto, Bytes& r) {
                                 r = {0x03, 0x00, 0x00, 0x0B, 0x06, 0x80, 0x00, 0x01, 0x00, 0x01, 0x00};
                                 return true;
                               },
                               Schlecht(Fehler::kVerbindungGeschlossen), false},
                      Stoerung{"ZerlegtInZweiRahmen",
                               [](auto, Bytes& r) {
                                 // The same answer in two COTP fragments: still a good answer.
                                 Bytes a(r.begin(), r.begin() + 7 + 5),
                                     b = {0x03, 0x00, 0x00, 0x00, 0x02, 0xF0, 0x80};
                                 a[6] = 0x00;
                                 a[3] = static_cast<std::uint8_t>(a.size());
                                 b.insert(b.end(), r.begin() + 12, r.end());
                                 b[3] = static_cast<std::uint8_t>(b.size());
                                 r = a;
                                 r.insert(r.end(), b.begin(), b.end());
                                 return true;
                               },
                               Gut(), true}),
    [](const ::testing::TestParamInfo<Stoerung>& i) { return std::string(i.param.name); });

TEST(S7ClientOhnePeer, NichtVerbundenUndNiemandHoertZu) {
  S7Client c;
  std::vector<LeseAntwort> a;
  const Variable v = Var(kBereichMerker, 0, kTransportByte);
  EXPECT_EQ(c.Lesen({&v, 1}, a).fehler, Fehler::kNichtVerbunden);
  std::uint8_t z = 0;
  EXPECT_EQ(c.BetriebszustandLesen(z).fehler, Fehler::kNichtVerbunden);
  // A port on which nobody listens: take a free one and close it again.
  FakeS7Server s;
  ASSERT_TRUE(s.Starten());
  const std::uint16_t port = s.Port();
  s.Stoppen();
  EXPECT_EQ(c.Verbinden("127.0.0.1", 0, 2, 1000, port).fehler, Fehler::kVerbindungsaufbau);
  EXPECT_FALSE(c.Verbunden());
}

class S7ClientGrossePdu : public S7ClientTest {
 protected:
  S7ClientGrossePdu() : S7ClientTest(4096) {}
};

TEST_F(S7ClientGrossePdu, GroessteAngeboteneUndGewuenschtePdu) {
  EXPECT_EQ(client_.PduGroesse(), 960);  // asks for 960, the server offers more
  client_.PduWunschSetzen(480);
  ASSERT_TRUE(Verbinden().Ok());
  EXPECT_EQ(client_.PduGroesse(), 480);
}

}  // namespace
