// The trigger soft controller: conditions compiled to MC7, loaded and run cycle by cycle, in both
// mnemonic sets; process image, bounds of the value writes, the library's binding and mends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "KelvoS7AG.h"
#include "Mc7Datei.h"
#include "SoftSps.h"

namespace {

using platform::softsps::SoftSps;
using platform::stlcomp::Mnemonik;

constexpr std::uint16_t kEingangByte = 0x1101;  // an input operand code (byte)
constexpr std::uint16_t kMerker = 0x0001;
constexpr std::uint16_t kAusgang = 0x2001;

class SoftSpsTest : public ::testing::Test {
 protected:
  void SetUp() override { sps_.UhrSetzen([this] { return uhr_; }); }

  bool Laden(const std::string& quelle, Mnemonik m) {
    auto r = platform::stlcomp::QuelleUebersetzen(quelle, m);
    EXPECT_TRUE(r.fehler.empty()) << quelle;
    for (const auto& b : r.bausteine) {
      std::vector<std::uint8_t> datei = platform::stlcomp::Mc7DateiErzeugen(b);
      if (!sps_.BausteinLaden(b.typ, b.nummer, datei.data(), datei.size())) return false;
    }
    return !r.bausteine.empty();
  }
  bool Ergebnis() { return (sps_.Kern().MerkerZeiger()[100] & 1) != 0; }

  SoftSps sps_;
  std::uint32_t uhr_ = 1000;
};

const char* kOb1 = "ORGANIZATION_BLOCK OB1\nBEGIN\nNETWORK\n    UC FC1\nEND_ORGANIZATION_BLOCK\n";

std::string Fc1(const std::string& anweisungen) {
  return "FUNCTION FC1\nTITLE=...\n\nBEGIN\nNETWORK\nTITLE=...\n" + anweisungen + "END_FUNCTION\n";
}

struct Schritt {
  std::uint32_t zeitMs;  // since the first step
  std::uint8_t eingangsByte;
  bool erwartet;
};

struct Programm {
  const char* name;
  const char* deutsch;
  const char* englisch;
  std::vector<Schritt> schritte;
};

const Programm kProgramme[] = {
    {"RisingEdge", "U E 0.0\nFP M 1.0\n= M 100.0\n", "A I 0.0\nFP M 1.0\n= M 100.0\n",
     {{0, 0, false}, {10, 1, true}, {20, 1, false}, {30, 0, false}, {40, 1, true}}},
    {"FallingEdge", "U E 0.0\nFN M 1.0\n= M 100.0\n", "A I 0.0\nFN M 1.0\n= M 100.0\n",
     {{0, 1, false}, {10, 0, true}, {20, 0, false}}},
    {"OnDelayTimer", "U E 0.0\nL S5T#100MS\nSE T 1\nU T 1\n= M 100.0\n",
     "A I 0.0\nL S5T#100MS\nSD T 1\nA T 1\n= M 100.0\n",
     {{0, 1, false}, {50, 1, false}, {100, 1, true}, {150, 1, true}, {160, 0, false}}},
    {"PulseTimer", "U E 0.0\nL S5T#50MS\nSI T 2\nU T 2\n= M 100.0\n",
     "A I 0.0\nL S5T#50MS\nSP T 2\nA T 2\n= M 100.0\n",
     {{0, 1, true}, {30, 1, true}, {60, 1, false}, {70, 0, false}, {80, 1, true}, {90, 0, false}}},
    {"OffDelayTimer", "U E 0.0\nL S5T#100MS\nSA T 3\nU T 3\n= M 100.0\n",
     "A I 0.0\nL S5T#100MS\nSF T 3\nA T 3\n= M 100.0\n",
     {{0, 1, true}, {10, 0, true}, {100, 0, true}, {110, 0, false}}},
    {"CompareInt", "L EB 0\nL 5\n>I\n= M 100.0\n", "L IB 0\nL 5\n>I\n= M 100.0\n",
     {{0, 3, false}, {10, 5, false}, {20, 6, true}}},
    {"ArithmeticAndCompare", "L EB 0\nL 3\n+I\nL 10\n==I\n= M 100.0\n",
     "L IB 0\nL 3\n+I\nL 10\n==I\n= M 100.0\n", {{0, 7, true}, {10, 8, false}}},
    {"CompareDintAndReal", "L EB 0\nITD\nDTR\nL 2.5\n*R\nL 10.0\n>=R\n= M 100.0\n",
     "L IB 0\nITD\nDTR\nL 2.5\n*R\nL 10.0\n>=R\n= M 100.0\n", {{0, 3, false}, {10, 4, true}}},
    {"ConditionalJump", "U E 0.1\nSPB M1\nCLR\n= M 100.0\nBEA\nM1: SET\n= M 100.0\n",
     "A I 0.1\nJC M1\nCLR\n= M 100.0\nBEU\nM1: SET\n= M 100.0\n",
     {{0, 2, true}, {10, 0, false}, {20, 2, true}}},
    {"JumpIfNotAndBackwards", "SPA M2\nM1: SET\n= M 100.0\nBEA\nM2: UN E 0.0\nSPBN M1\nCLR\n= M 100.0\n",
     "JU M2\nM1: SET\n= M 100.0\nBEU\nM2: AN I 0.0\nJCN M1\nCLR\n= M 100.0\n",
     {{0, 0, false}, {10, 1, true}}},
    {"NestedBrackets", "U(\nO E 0.0\nO E 0.1\n)\nU(\nON E 0.2\nX E 0.3\n)\n= M 100.0\n",
     "A(\nO I 0.0\nO I 0.1\n)\nA(\nON I 0.2\nX I 0.3\n)\n= M 100.0\n",
     {{0, 0x01, true}, {10, 0x05, false}, {20, 0x0D, true}, {30, 0x08, false}, {40, 0x02, true}}},
    {"AndBeforeOr", "U E 0.0\nU E 0.1\nO\nU E 0.2\nU E 0.3\n= M 100.0\n",
     "A I 0.0\nA I 0.1\nO\nA I 0.2\nA I 0.3\n= M 100.0\n",
     {{0, 0x03, true}, {10, 0x0C, true}, {20, 0x05, false}, {30, 0x09, false}}},
    {"Counter", "U E 0.0\nZV Z 1\nL Z 1\nL 3\n>=I\n= M 100.0\n",
     "A I 0.0\nCU C 1\nL C 1\nL 3\n>=I\n= M 100.0\n",
     {{0, 1, false}, {10, 0, false}, {20, 1, false}, {30, 0, false}, {40, 1, true}}},
    {"WordLogic", "L EB 0\nUW W#16#0F0F\nL 4\n==I\n= M 100.0\n", "L IB 0\nAW W#16#0F0F\nL 4\n==I\n= M 100.0\n",
     {{0, 0x34, true}, {10, 0x38, false}}},
};

class SoftSpsProgramm : public SoftSpsTest, public ::testing::WithParamInterface<Programm> {};

TEST_P(SoftSpsProgramm, GivesTheExpectedResultBitsInBothMnemonicSets) {
  const Programm& p = GetParam();
  for (Mnemonik m : {Mnemonik::Deutsch, Mnemonik::Englisch}) {
    SCOPED_TRACE(m == Mnemonik::Deutsch ? "deutsch" : "englisch");
    SoftSps frisch;
    std::swap(sps_, frisch);  // a fresh controller per mnemonic set
    sps_.UhrSetzen([this] { return uhr_; });
    ASSERT_TRUE(Laden(kOb1, m));
    ASSERT_TRUE(Laden(Fc1(m == Mnemonik::Deutsch ? p.deutsch : p.englisch), m));
    sps_.Starten();
    std::uint32_t anfang = uhr_;
    for (const Schritt& s : p.schritte) {
      uhr_ = anfang + s.zeitMs;
      ASSERT_TRUE(platform::softsps::SoftSpsOperandSchreiben(sps_, kEingangByte, 8, 0, 0, s.eingangsByte));
      sps_.Zyklus();
      EXPECT_EQ(Ergebnis(), s.erwartet) << "at " << s.zeitMs << " ms, input " << int(s.eingangsByte);
    }
    EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Bedingungen, SoftSpsProgramm, ::testing::ValuesIn(kProgramme),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoftSpsTest, ProcessImageIsCopiedAtTheStartAndEndOfTheCycle) {
  ASSERT_TRUE(Laden(kOb1, Mnemonik::Deutsch));
  ASSERT_TRUE(Laden(Fc1("U E 3.2\n= A 1.0\n"), Mnemonik::Deutsch));
  sps_.Starten();
  ASSERT_TRUE(platform::softsps::SoftSpsOperandSchreiben(sps_, 0x1001, 1, 3, 2, 1));
  EXPECT_EQ(sps_.Kern().EAZeiger()[3], 0);  // not before the cycle
  sps_.Zyklus();
  EXPECT_EQ(sps_.Kern().EAZeiger()[3], 0x04);
  EXPECT_EQ(sps_.Kern().EAZeiger()[128 + 1], 0x01);
  EXPECT_EQ(sps_.Kern().PeripherieAusgaengeZeiger()[1], 0x01);
}

// A transfer to the peripheral outputs inside the process image (bytes 0-127) updates the output
// image too, so that the end of the cycle does not copy the old image over it; beyond the image
// only the peripheral outputs change. The last PAD straddles the image's end: its first two bytes
// are inside.
TEST_F(SoftSpsTest, PeripheralTransferInsideTheImageUpdatesTheOutputImage) {
  const char* deutsch =
      "L DW#16#12345678\nT PAD 10\nL AD 10\nT MD 20\nL W#16#ABCD\nT PAW 0\nL B#16#5A\nT PAB 50\n"
      "L DW#16#01020304\nT PAD 200\nL DW#16#A1A2A3A4\nT PAD 126\n";
  const char* englisch =
      "L DW#16#12345678\nT PQD 10\nL QD 10\nT MD 20\nL W#16#ABCD\nT PQW 0\nL B#16#5A\nT PQB 50\n"
      "L DW#16#01020304\nT PQD 200\nL DW#16#A1A2A3A4\nT PQD 126\n";
  for (Mnemonik m : {Mnemonik::Deutsch, Mnemonik::Englisch}) {
    SCOPED_TRACE(m == Mnemonik::Deutsch ? "deutsch" : "englisch");
    SoftSps frisch;
    std::swap(sps_, frisch);
    sps_.UhrSetzen([this] { return uhr_; });
    ASSERT_TRUE(Laden(kOb1, m));
    ASSERT_TRUE(Laden(Fc1(m == Mnemonik::Deutsch ? deutsch : englisch), m));
    sps_.Starten();
    sps_.Zyklus();
    const std::uint8_t* a = sps_.Kern().EAZeiger() + 128;
    const std::uint8_t* pa = sps_.Kern().PeripherieAusgaengeZeiger();
    const std::uint8_t* mw = sps_.Kern().MerkerZeiger();
    EXPECT_EQ((std::vector<std::uint8_t>{mw[20], mw[21], mw[22], mw[23]}),
              (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
    for (const std::uint8_t* bereich : {a, pa}) {
      EXPECT_EQ((std::vector<std::uint8_t>{bereich[10], bereich[11], bereich[12], bereich[13]}),
                (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
      EXPECT_EQ(bereich[0], 0xAB);
      EXPECT_EQ(bereich[1], 0xCD);
      EXPECT_EQ(bereich[50], 0x5A);
      EXPECT_EQ(bereich[126], 0xA1);
      EXPECT_EQ(bereich[127], 0xA2);
    }
    EXPECT_EQ((std::vector<std::uint8_t>{pa[128], pa[129], pa[200], pa[201], pa[202], pa[203]}),
              (std::vector<std::uint8_t>{0xA3, 0xA4, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
  }
}

TEST_F(SoftSpsTest, CallOfABlockThatIsNotLoadedDoesNothing) {
  ASSERT_TRUE(Laden("ORGANIZATION_BLOCK OB1\nBEGIN\nUC FC 7\nSET\n= M 100.0\nEND_ORGANIZATION_BLOCK\n",
                    Mnemonik::Deutsch));
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_TRUE(Ergebnis());
  EXPECT_FALSE(sps_.BausteinVorhanden(platform::stlcomp::kBausteinFC, 7));
}

TEST_F(SoftSpsTest, LoadingANewProgramRemovesTheBlocksOfTheEarlierOne) {
  ASSERT_TRUE(Laden(Fc1("SET\n= M 100.0\n"), Mnemonik::Deutsch));
  ASSERT_TRUE(Laden(kOb1, Mnemonik::Deutsch));
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_TRUE(Ergebnis());
  sps_.Kern().MerkerZeiger()[100] = 0;
  // The next recording loads only OB1: the old FC1 must not run.
  ASSERT_TRUE(Laden(kOb1, Mnemonik::Deutsch));
  EXPECT_FALSE(sps_.BausteinVorhanden(platform::stlcomp::kBausteinFC, 1));
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_FALSE(Ergebnis());
}

TEST_F(SoftSpsTest, DamagedBlockFilesAreRefused) {
  auto r = platform::stlcomp::QuelleUebersetzen(Fc1("SET\n= M 100.0\n"), Mnemonik::Deutsch);
  std::vector<std::uint8_t> datei = platform::stlcomp::Mc7DateiErzeugen(r.bausteine[0]);
  std::vector<std::uint8_t> falsch = datei;
  falsch[36] ^= 0x01;  // code changed, checksum not
  EXPECT_FALSE(sps_.BausteinLaden(12, 1, falsch.data(), falsch.size()));
  EXPECT_FALSE(sps_.BausteinLaden(12, 2, datei.data(), datei.size()));  // number does not match
  EXPECT_FALSE(sps_.BausteinLaden(12, 1, datei.data(), 40));
  EXPECT_TRUE(sps_.BausteinLaden(12, 1, datei.data(), datei.size()));
}

TEST_F(SoftSpsTest, ValueWritesStayInsideTheirAreas) {
  using platform::softsps::SoftSpsOperandSchreiben;
  std::uint8_t* m = sps_.Kern().MerkerZeiger();
  EXPECT_TRUE(SoftSpsOperandSchreiben(sps_, kMerker, 16, 10, 0, 0x1234));
  EXPECT_EQ(m[10], 0x12);
  EXPECT_EQ(m[11], 0x34);
  EXPECT_TRUE(SoftSpsOperandSchreiben(sps_, kMerker, 32, 2044, 0, 0xA1B2C3D4));
  EXPECT_EQ(m[2047], 0xD4);
  EXPECT_FALSE(SoftSpsOperandSchreiben(sps_, kMerker, 16, 2047, 0, 0xFFFF));  // one byte past
  EXPECT_EQ(m[2047], 0xD4);
  EXPECT_FALSE(SoftSpsOperandSchreiben(sps_, kMerker, 1, 5000, 0, 1));
  EXPECT_FALSE(SoftSpsOperandSchreiben(sps_, kMerker, 1, 0, 8, 1));
  EXPECT_FALSE(SoftSpsOperandSchreiben(sps_, kAusgang, 8, 128, 0, 0xFF));  // past the outputs
  EXPECT_EQ(sps_.Kern().PeripherieEingaengeZeiger()[0], 0);
  EXPECT_FALSE(SoftSpsOperandSchreiben(sps_, 0x4001, 8, 0, 0, 0xFF));  // data blocks: not written
  EXPECT_TRUE(SoftSpsOperandSchreiben(sps_, kAusgang, 8, 127, 0, 0x5A));
  EXPECT_EQ(sps_.Kern().EAZeiger()[255], 0x5A);
}

TEST_F(SoftSpsTest, AccessPastAnAreaInAProgramReadsZeroAndWritesNothing) {
  ASSERT_TRUE(Laden(kOb1, Mnemonik::Deutsch));
  ASSERT_TRUE(Laden(Fc1("L MW 2047\nT MW 0\nSET\n= E 200.0\n"), Mnemonik::Deutsch));
  sps_.Kern().MerkerZeiger()[0] = 0x77;
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_EQ(sps_.Kern().MerkerZeiger()[0], 0);
  EXPECT_EQ(sps_.Zugriffsfehler(), 2u);
}

TEST(KelvoS7AG, BindsAllFifteenFunctionsByName) {
  const char* namen[] = {"S7AG_Komprimieren", "S7AG_BSRoutine", "S7AG_BSRoutineReady",
                         "S7AG_Step7Zyklus", "S7AG_Step7ZyklusReady", "S7AG_Stop",
                         "S7AG_SimulatorInit", "S7AG_Start", "S7AG_BstWrite", "S7AG_GetCPUZustand",
                         "S7AG_GetEAPtr", "S7AG_GetMPtr", "S7AG_GetPeriEPtr", "S7AG_GetPeriAPtr",
                         "S7AG_GetAGInfoDaten"};
  for (const char* n : namen) EXPECT_NE(platform::softsps::KelvoExportSuchen(n), nullptr) << n;
  EXPECT_EQ(platform::softsps::KelvoExportSuchen("S7AG_Unbekannt"), nullptr);
  platform::softsps::KelvoExportAusblenden("S7AG_Stop");
  EXPECT_EQ(platform::softsps::KelvoExportSuchen("S7AG_Stop"), nullptr);
  platform::softsps::KelvoExportAusblenden(nullptr);
}

TEST(KelvoS7AG, LoadStartAndCycleThroughTheLibraryFunctions) {
  using namespace platform::softsps;
  S7AG_SimulatorInit();
  S7AG_Komprimieren();
  auto r = platform::stlcomp::QuelleUebersetzen(std::string(kOb1) + Fc1("U E 0.0\n= M 100.0\n"),
                                                Mnemonik::Deutsch);
  ASSERT_TRUE(r.fehler.empty());
  for (const auto& b : r.bausteine) {
    std::vector<std::uint8_t> datei = platform::stlcomp::Mc7DateiErzeugen(b);
    datei.resize(datei.size() + 1);  // even size for the word buffer
    EXPECT_EQ(S7AG_BstWrite(b.typ, b.nummer, static_cast<std::uint16_t>(datei.size() - 1),
                            b.typ == 8 ? 20 : 0, reinterpret_cast<std::uint16_t*>(datei.data())),
              1);
  }
  EXPECT_EQ(S7AG_GetCPUZustand(), 0);
  S7AG_Start(100);
  EXPECT_NE(S7AG_GetCPUZustand(), 0);
  S7AG_GetPeriEPtr()[0] = 1;
  if (S7AG_BSRoutineReady()) S7AG_BSRoutine();
  if (S7AG_Step7ZyklusReady()) S7AG_Step7Zyklus();
  EXPECT_EQ(S7AG_GetMPtr()[100] & 1, 1);
  S7AG_SimulatorInit();
  EXPECT_EQ(S7AG_GetCPUZustand(), 0);
}

}  // namespace

namespace {

TEST_F(SoftSpsTest, AnEndlessLoopIsCutOffAndStopsTheController) {
  ASSERT_TRUE(Laden(kOb1, Mnemonik::Deutsch));
  ASSERT_TRUE(Laden(Fc1("M1: SPA M1\n"), Mnemonik::Deutsch));
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_FALSE(sps_.ImRun());
}

}  // namespace
