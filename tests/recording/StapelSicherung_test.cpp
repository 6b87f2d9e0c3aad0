// The stack dump of a controller that went to STOP: the level each block-stack entry reads its
// interrupt stack with, the dump of the test controller after a fault stopped it, read back as the
// stack viewer reads it and reached from the stop message as the message list finds it, and the
// text dump of an S5 controller answering over a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "AS511.h"
#include "AS511Peer.h"
#include "AwlUebersetzer.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "Meldungen.h"
#include "MpiV2.h"
#include "SkriptSeam.h"
#include "SnapShot.h"
#include "Sprachen.h"
#include "StapelSicherung.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "VerbindungClass.h"
#include "VerbindungsDialogLogik.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;

std::vector<std::uint8_t> Eintraege(std::initializer_list<std::uint8_t> ebenen) {
  std::vector<std::uint8_t> e(ebenen.size() * platform::kMpiBStackEintrag, 0);
  std::size_t k = 0;
  for (std::uint8_t ebene : ebenen) e[k++ * platform::kMpiBStackEintrag + 14] = ebene;
  return e;
}

TEST(StapelSicherung, EbeneJedesEintragsKommtVonIhmSelbstOderDemNaechstTieferen) {
  struct Fall {
    std::vector<std::uint8_t> e;
    int anzahl, index;
    std::uint8_t erwartet;
  };
  const std::vector<Fall> faelle = {
      {Eintraege({0, 0, 1}), 3, 0, 1},   // only the deepest entry carries the level
      {Eintraege({0, 0, 1}), 3, 1, 1},
      {Eintraege({0, 0, 1}), 3, 2, 1},
      {Eintraege({4, 0, 1}), 3, 0, 4},  // its own level first
      {Eintraege({0, 3, 0, 1}), 4, 0, 3},  // the nearest deeper one
      {Eintraege({1, 0, 0}), 3, 1, 0},  // nothing deeper has one
      {Eintraege({1, 1}), 2, -1, 0},
      {Eintraege({1, 1}), 2, 2, 0},
      {Eintraege({1, 1}), 5, 3, 0},  // a count beyond the entries given
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(UStackEbeneFuerEintrag(f.e, f.anzahl, f.index), f.erwartet) << f.anzahl << "/" << f.index;
  }
}

class StapelTeststeuerung : public aufzeichnungstest::SteuerungsprozessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten("stapel", false));
    fs::create_directories(ordner_ / "fenster");
  }
  bool Laden(const std::string& name, const std::string& quelle) {
    const std::string pfad = (ordner_ / name).string();
    return Mc7DateiSchreiben(pfad, aufzeichnungstest::Uebersetzen(quelle)) && v_->BausteinInAGUebertragen(pfad);
  }
  // Waits until the controller reports STOP, at most 10 s.
  bool WartenAufStop() {
    return testhilfe::WartenBis([&] {
      bool run = true;
      return v_->BetriebszustandLesen(&run) && !run;
    }, 10000);
  }
};

TEST_F(StapelTeststeuerung, FehlerStopSchreibtBausteinUndUnterbrechungsStapel) {
  ASSERT_TRUE(v_->VerbindungAufbauen(true, false, 0));
  // FC5 opens DB7 and then loops for ever: the cycle watchdog stops the controller inside FC5.
  ASSERT_TRUE(Laden("FC5.MC7", "FUNCTION FC5\nBEGIN\nAUF DB 7\nM1: L MW 2\nL 1\n+I\nT MW 2\nSPA M1\nEND_FUNCTION\n"));
  ASSERT_TRUE(Laden("OB1.MC7", "ORGANIZATION_BLOCK OB1\nBEGIN\nAUF DB 3\nUC FC 5\nEND_ORGANIZATION_BLOCK\n"));
  ASSERT_TRUE(WartenAufStop());

  aufzeichnungstest::TestFenster f((ordner_ / "fenster").string() + "/");
  ASSERT_TRUE(StacksSpeichern(*v_, f, 123456));
  const std::string pfad = StackDateiPfad((ordner_ / "fenster").string() + "/",
                                          StackDateiName("The controller went to STOP (Time=123456)"));
  ASSERT_EQ(pfad, StapelDateiPfad((ordner_ / "fenster").string() + "/", 123456));
  ASSERT_EQ(fs::file_size(pfad), 2 * kStapelSatzGroesse);

  const std::vector<plc::StackSatz> s = plc::StackDateiLesen(pfad);
  ASSERT_EQ(s.size(), 2u);
  // The deepest entry first: FC5 with DB7 open, then OB1 with DB3, both at OB1's level.
  EXPECT_EQ(s[0].baustein, "FC5");
  EXPECT_EQ(s[0].db1Text, "DB7");
  EXPECT_EQ(s[0].db2Text, "");
  EXPECT_EQ(s[1].baustein, "OB1");
  EXPECT_EQ(s[1].db1Text, "DB3");
  for (const plc::StackSatz& e : s) {
    EXPECT_EQ(e.ebene, 1);
    EXPECT_EQ(e.unterbrechung, "FC5");  // the level's interrupt stack: FC5 ran
    EXPECT_EQ(e.db1, 7);
    EXPECT_EQ(e.aufgerufen, "");
    EXPECT_LE(e.wert40, 6u);  // one of FC5's instructions
  }
}

TEST_F(StapelTeststeuerung, StopVonAussenSchreibtLeerenStapel) {
  ASSERT_TRUE(v_->VerbindungAufbauen(true, false, 0));
  ASSERT_TRUE(Laden("OB1.MC7", "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n"));
  ASSERT_TRUE(v_->AGStop());
  ASSERT_TRUE(WartenAufStop());
  aufzeichnungstest::TestFenster f((ordner_ / "fenster").string() + "/");
  ASSERT_TRUE(StacksSpeichern(*v_, f, 77));
  const std::string pfad = StapelDateiPfad((ordner_ / "fenster").string() + "/", 77);
  ASSERT_TRUE(fs::exists(pfad));
  EXPECT_EQ(fs::file_size(pfad), 0u);

}

// A snapshot of the test controller: the flag word its program sets and a data block the test
// loaded, read back from the file as the evaluation reads it.
TEST_F(StapelTeststeuerung, SnapShotDerTeststeuerungErgibtIhrenSpeicher) {
  ASSERT_TRUE(v_->VerbindungAufbauen(true, false, 0));
  ASSERT_TRUE(Laden("OB1.MC7", "ORGANIZATION_BLOCK OB1\nBEGIN\nL 4660\nT MW 20\nEND_ORGANIZATION_BLOCK\n"));
  const std::string db = (ordner_ / "DB5.MC7").string();
  ASSERT_TRUE(Mc7DateiSchreiben(db, aufzeichnungstest::DatenbausteinDatei(5, 16)));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(db));
  // Wait until the program ran and the data block is served.
  ASSERT_TRUE(testhilfe::WartenBis([&] {
    std::uint8_t mw[2] = {}, d[1] = {};
    std::uint16_t status = 0;
    return platform::MPI_ANA_ReadMerkerByte(v_->Handle(), 20, 2, mw, &status) == 0 && mw[0] == 0x12 &&
           platform::MPI_V2_ReadDBByte(v_->Handle(), 15, 1, d, 5, &status) == 0;
  }, 5000));
  SnapShotBereiche() = {{kSnapMerker, 20, 2, 0, ""}, {kSnapDatenbaustein, 0, 16, 5, ""}};
  aufzeichnungstest::TestFenster f((ordner_ / "fenster").string() + "/");
  ASSERT_TRUE(SnapShotSchreiben(*v_, f, 2));
  SnapShotBereiche().clear();
  f.NachrichtenVerarbeiten();
  ASSERT_EQ(f.SnapShots().size(), 1u);
  std::ifstream in(ordner_ / "fenster" / "SNAPSHOTS" / f.SnapShots().front(), std::ios::binary);
  const std::vector<std::uint8_t> datei((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(datei.size(), 184u + 2 + 184 + 16);
  EXPECT_EQ(SnapShotVariableAuswerten("MW20", "WORD", datei), "4660dez, 0x1234");
  EXPECT_EQ(SnapShotVariableAuswerten("DB5.DBB15", "BYTE", datei), "0xA5, 165dez");
  EXPECT_EQ(SnapShotVariableAuswerten("DB5.DBW16", "WORD", datei), core::SprachText(1866));
}

// An S5 controller on the programming-device line: a byte-addressed CPU with DB1 at 0x0100, PB3 at
// 0x0180 and OB1 at 0x0200 that stopped in PB3 with DB1 open.
TEST_F(StapelTeststeuerung, S5SteuerungSchreibtBausteinstapelSteuerbitsUndUnterbrechungsstapel) {
  using Bytes = testhilfe::AS511Peer::Bytes;
  testhilfe::AS511Peer peer;
  ASSERT_FALSE(peer.Pfad().empty());
  peer.Anschliessen();
  struct Loesen {
    ~Loesen() { testhilfe::AS511Peer::Loesen(); }
  } loesen;
  auto worte = [](std::initializer_list<std::uint16_t> w) {
    Bytes b;
    for (std::uint16_t x : w) b.insert(b.end(), {static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x)});
    return b;
  };
  // System data: block counts DB 2, SB 0, PB 4, FB 0, OB 2 (FX and DX none); word size 1, byte
  // addressing. Each block list answers the starts of its blocks, block 0 first.
  Bytes sys(68, 0);
  sys[45] = 2;
  sys[49] = 4;
  sys[53] = 2;
  peer.Antwort(0x18, sys);
  peer.Antwort(0x19, {0, 0, 0, 1});
  peer.Skripten(0x1B, [worte](const Bytes& job) {
    Bytes a{0};
    const Bytes l = job.at(1) == 1 ? worte({0, 0x0100}) : job.at(1) == 4 ? worte({0, 0, 0, 0x0180})
                  : job.at(1) == 16 ? worte({0, 0x0200}) : Bytes{};
    a.insert(a.end(), l.begin(), l.end());
    return a;
  });
  ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));

  // Status: byte 0 bits 7 and 0, byte 2 bit 6.
  peer.Antwort(0x1D, {0x81, 0x00, 0x40});
  // Interrupt stack, one entry of 54 bytes: X = STP, Y = BCF, Z (byte 43) = VKE; step 0x0190 in
  // PB3, DB register 0x0100 (DB1) with length 0x0020, instruction register 0x7000, block stack
  // pointer 0x1234, status word 0x00AA, registers 0x0001 0x0002 0x0003.
  Bytes u(54, 0);
  auto wort = [&u](std::size_t k, std::uint16_t w) {
    u[k] = static_cast<std::uint8_t>(w >> 8);
    u[k + 1] = static_cast<std::uint8_t>(w);
  };
  u[0] = 0x01;
  u[1] = 0x80;
  u[43] = 0x02;
  wort(2, 0x0003);
  wort(4, 0x0002);
  wort(22, 0x0001);
  wort(24, 0x0020);
  wort(44, 0x0190);
  wort(46, 0x0100);
  wort(48, 0x1234);
  wort(50, 0x00AA);
  wort(52, 0x7000);
  peer.Antwort(0x1C, u);
  // Block stack: PB3 and OB1 with DB1 open, then an entry in no block, which ends the walk.
  peer.Antwort(0x1E, worte({0x0100, 0x0190, 0x0100, 0x0204, 0x0000, 0x0050}));

  plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Presse", plc::WegS5RS232);
  plc::VerbindungClass v;
  v.InstanzAnlegen(&satz);
  aufzeichnungstest::TestFenster f((ordner_ / "fenster").string() + "/");
  ASSERT_TRUE(StacksSpeichern(v, f, 4711));
  const std::string inhalt = testhilfe::DateiLesen(StapelDateiPfad((ordner_ / "fenster").string() + "/", 4711));
  ASSERT_FALSE(inhalt.empty());
  EXPECT_EQ(inhalt.back(), '\0') << "the text is stored with its terminating zero";
  std::vector<std::string> zeilen;
  std::size_t a = 0;
  for (std::size_t e; (e = inhalt.find('\n', a)) != std::string::npos; a = e + 1) zeilen.push_back(inhalt.substr(a, e - a));
  auto stelle = [&](const std::string& z) {
    return std::find(zeilen.begin(), zeilen.end(), z) - zeilen.begin();
  };
  auto t = [](int nr) { return core::SprachText(nr); };
  const std::string leer(12, ' ');
  // Block stack first, deepest entry first, then the control bits, then the interrupt stack.
  const std::vector<std::string> folge = {
      t(1719), t(1720), "  PB3" + leer + "DB1", "  OB1" + leer + "DB1", t(1715), "@>>STP<< MP-STP ", "@RUN-6 ",
      core::SprachTextF(1716, 3), "******* " + t(1698) + " *******", core::SprachTextF(1699, 0x7000),
      core::SprachTextF(1700, "PB3"), core::SprachTextF(1701, 0x0190, 0x0010), core::SprachTextF(1702, 0x1234),
      core::SprachTextF(1709, "DB1", 0x0100, 0x0020), core::SprachTextF(1710, 0x00AA),
      core::SprachTextF(1714, 0x0001, 0x0002, 0x0003), t(1705) + " VKE ", t(1706) + " STP BCF "};
  std::ptrdiff_t vorher = -1;
  for (const std::string& z : folge) {
    const std::ptrdiff_t hier = stelle(z);
    ASSERT_LT(hier, static_cast<std::ptrdiff_t>(zeilen.size())) << "missing: " << z << "\n" << inhalt;
    EXPECT_GT(hier, vorher) << z;
    vorher = hier;
  }
  EXPECT_EQ(stelle("  ?" + leer + "?"), static_cast<std::ptrdiff_t>(zeilen.size())) << "the walk ends at the third entry";
}

}  // namespace
