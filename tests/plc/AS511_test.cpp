// The S5 back end against a scripted AS511 peer on a pseudo-terminal (both ends raw): connect with
// system data and word size, the block-count halving, the status job and its bounded buffer.
#include "AS511.h"
#include "AS511LeseListe.h"

#include <gtest/gtest.h>

#include <vector>

#include "AS511Peer.h"
#include "SkriptSeam.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testhilfe::AS511Peer;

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
    peer_.Anschliessen();
  }
  void TearDown() override {
    AS511Peer::Loesen();
  }
  AS511Peer peer_;
};

TEST_F(AS511Test, VerbindetLiestSystemdatenUndHalbiertBausteinzahlen) {
  peer_.Antwort(0x18, Systemdaten(512));
  peer_.Antwort(0x19, {0, 0, 0, 1});  // word size 1
  ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));
  EXPECT_EQ(platform::AS511_Wortgroesse(), 1);
  const auto s = platform::AS511_AGParameter();
  EXPECT_EQ(s.Wort(8), 0x1000);
  EXPECT_EQ(s.Wort(48), 256);
  EXPECT_EQ(s.Wort(44), 32);
}

TEST_F(AS511Test, StatusJobLiefertWerteUndWeistUeberlangeAntwortAb) {
  peer_.Antwort(0x18, Systemdaten(10));
  peer_.Antwort(0x19, {0, 0, 0, 2});
  ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));
  EXPECT_EQ(platform::AS511_AGParameter().Wort(48), 10);
  const std::uint16_t liste[2] = {0x3210, 0x0420};  // 0x1032, 0x2004 big-endian in memory
  ASSERT_TRUE(platform::iAS511_bStatusVarStarten(liste, 4));
  peer_.Antwort(0x0F, {1, 0x10, 0x55});  // flag, two values (one of them DLE)
  std::uint8_t puffer[platform::kAS511StatusPuffer];
  bool flag = false;
  ASSERT_TRUE(platform::iAS511_bStatusVarLesen(puffer, &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(puffer[0], 0x10);
  EXPECT_EQ(puffer[1], 0x55);
  EXPECT_EQ(puffer[2], 0xAB);
  // 60 value bytes do not fit the 50-byte buffer: refused, nothing written past it.
  peer_.Antwort(0x0F, Bytes(61, 0x22));
  EXPECT_FALSE(platform::iAS511_bStatusVarLesen(puffer, &flag));
  // The rest of that frame was taken off the line: the next answer arrives in step.
  peer_.Antwort(0x0F, {0, 0x07});
  ASSERT_TRUE(platform::iAS511_bStatusVarLesen(puffer, &flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(puffer[0], 0x07);
}

TEST_F(AS511Test, GeschlossenerPortScheitertNachZweitemVersuch) {
  std::vector<std::uint32_t> warten;
  platform::AS511_WartenSetzen([&](std::uint32_t ms) { warten.push_back(ms); });
  platform::AS511_PortPfadSetzen([](std::uint32_t) { return std::string("/nonexistent/tty"); });
  EXPECT_FALSE(platform::iAS511_bVerbindungHerstellen(3));
  EXPECT_EQ(warten, (std::vector<std::uint32_t>{1000}));
}

// Connects with input base 0x1000, flags 0x2000, timers 0x3000, counters 0x4000 and the given
// address flags and word size; data blocks start at 0x0500.
void Verbinden(AS511Peer& peer, std::uint8_t paragraphen, std::uint8_t einheit2, std::uint8_t wortgroesse) {
  Bytes s = Systemdaten(10);
  s[20] = 0x30;
  s[24] = 0x40;
  peer.Antwort(0x18, s);
  peer.Antwort(0x19, {0, paragraphen, einheit2, wortgroesse});
  peer.Antwort(0x1A, {0x05, 0x00});
  ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));
}

// The words of a request list as the host reads them back (they lie big-endian in memory).
std::vector<std::uint16_t> Worte(const std::vector<std::uint16_t>& liste) {
  std::vector<std::uint16_t> r;
  for (std::uint16_t w : liste) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&w);
    r.push_back(static_cast<std::uint16_t>(b[0] << 8 | b[1]));
  }
  return r;
}

struct ListenFall {
  const char* name;
  std::uint8_t paragraphen, einheit2, wortgroesse;
  std::vector<std::string> operanden;
  std::vector<std::uint16_t> worte;
  std::vector<int> positionen;  // per operand as given
};

class AS511ListeTest : public AS511Test, public ::testing::WithParamInterface<ListenFall> {};

TEST_P(AS511ListeTest, AnfrageUndAntwortpositionen) {
  const ListenFall& f = GetParam();
  Verbinden(peer_, f.paragraphen, f.einheit2, f.wortgroesse);
  std::vector<plc::AS511Signal> signale;
  for (const auto& o : f.operanden) signale.push_back({o, true, -1});
  std::vector<std::uint16_t> liste;
  int bytes = 0;
  ASSERT_TRUE(plc::AS511_LeseListeAufbauen(signale, liste, &bytes));
  EXPECT_EQ(Worte(liste), f.worte);
  EXPECT_EQ(bytes, static_cast<int>(2 * f.worte.size()));
  for (std::size_t i = 0; i < signale.size(); ++i) EXPECT_EQ(signale[i].antwortPosition, f.positionen[i]) << i;
}
INSTANTIATE_TEST_SUITE_P(
    Faelle, AS511ListeTest,
    ::testing::Values(
        ListenFall{"MW4", 0, 0, 1, {"MW4"}, {0x1032, 0x2004, 0x1032, 0x2005}, {3}},
        ListenFall{"SortiertAusgangUndEingang", 0, 0, 1, {"MB1", "AB2", "EB3"},
                   {0x1031, 0x1082, 0x1030, 0x1003, 0x1032, 0x2001}, {11, 3, 7}},
        ListenFall{"DB5DBD2Wortgroesse1", 0, 0, 1, {"DB5.DBD2"}, {0x1037, 0x0502, 0x1037, 0x0503}, {4}},
        ListenFall{"DBWortgroesse2", 0, 0, 2, {"DB5.DBW3"}, {0x1034, 0x0506}, {4}},
        ListenFall{"ZeitMitEinheit2", 0, 1, 2, {"T3", "Z2"}, {0x1034, 0x3006, 0x1033, 0x4004}, {4, 10}},
        ListenFall{"Paragraphen", 1, 0, 1, {"MB1", "DB5.DBW0"}, {0x1037, 0x0000, 0x5000, 0x1032, 0x0000, 0x2001},
                   {9, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AS511Test, ListeJenseitsDesStatuspuffersWirdAbgewiesen) {
  Verbinden(peer_, 0, 0, 1);
  std::vector<plc::AS511Signal> signale;
  for (int i = 0; i < 12; ++i) signale.push_back({"MB" + std::to_string(10 + i), true, -1});
  std::vector<std::uint16_t> liste;
  int bytes = 0;
  ASSERT_TRUE(plc::AS511_LeseListeAufbauen(signale, liste, &bytes));  // 12 x 4 = 48 bytes of answer
  EXPECT_EQ(signale[11].antwortPosition, 47);
  signale.push_back({"MB30", true, -1});  // the 13th would end at byte 52
  EXPECT_FALSE(plc::AS511_LeseListeAufbauen(signale, liste, &bytes));
  EXPECT_TRUE(liste.empty());
  EXPECT_EQ(bytes, 0);
}

TEST_F(AS511Test, DatenbausteinOhneAnfangMeldet1633) {
  testhilfe::SkriptSeam seam;
  Verbinden(peer_, 0, 0, 1);
  peer_.Antwort(0x1A, {0x00, 0x00});
  std::vector<plc::AS511Signal> signale = {{"DB7.DBW4", true, -1}};
  std::vector<std::uint16_t> liste;
  int bytes = 0;
  EXPECT_FALSE(plc::AS511_LeseListeAufbauen(signale, liste, &bytes));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1633}));
  // A signal without its connection, or an operand S5 cannot read, fails without a box.
  std::vector<plc::AS511Signal> ohne = {{"MW2", false, -1}};
  EXPECT_FALSE(plc::AS511_LeseListeAufbauen(ohne, liste, &bytes));
  std::vector<plc::AS511Signal> peripherie = {{"PEW256", true, -1}};
  EXPECT_FALSE(plc::AS511_LeseListeAufbauen(peripherie, liste, &bytes));
  EXPECT_EQ(seam.Nummern().size(), 1u);
}

struct ZustandFall {
  std::uint8_t wortgroesse;
  Bytes status;
  bool run;
};
class AS511ZustandTest : public AS511Test, public ::testing::WithParamInterface<ZustandFall> {};
TEST_P(AS511ZustandTest, RunBitJeWortgroesse) {
  Verbinden(peer_, 0, 0, GetParam().wortgroesse);
  peer_.Antwort(0x1D, GetParam().status);
  bool run = !GetParam().run;
  ASSERT_TRUE(platform::iAS511_bBetriebszustand(&run));
  EXPECT_EQ(run, GetParam().run);
}
INSTANTIATE_TEST_SUITE_P(Faelle, AS511ZustandTest,
                         ::testing::Values(ZustandFall{2, {0x80, 0, 0x00}, true}, ZustandFall{2, {0x00, 0, 0x40}, false},
                                           ZustandFall{1, {0x00, 0, 0x40}, true},
                                           ZustandFall{1, {0x80, 0, 0x00}, false}));

TEST_F(AS511Test, DBAnfangInParagraphenUndWortversatz) {
  Verbinden(peer_, 1, 0, 2);
  EXPECT_EQ(platform::iAS511_DBAnfangsAdresse(5, 3), 0x5000u + 6u);
  peer_.Antwort(0x1A, {0x00, 0x00});
  EXPECT_EQ(platform::iAS511_DBAnfangsAdresse(5, 3), 0u) << "no start stays 0, not the offset";
  peer_.Antwort(0x1D, {0x00});  // too short to tell the state
  bool run = false;
  EXPECT_FALSE(platform::iAS511_bBetriebszustand(&run));
}

}  // namespace
