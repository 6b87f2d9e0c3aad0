// The trigger soft controller as a recording drives it: condition files of a window folder
// compiled, OB1 generated, blocks loaded into the bound controller, values written and cycles run;
// the binding, which conditions are called and loaded, and the messages of every failure.
#include "TriggerSoftSps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bedingungen.h"
#include "KelvoS7AG.h"
#include "Oberflaeche.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;

// Operand code for an input byte: with width 8 it sets a whole input byte, which a running
// controller copies into its input image on the next cycle.
constexpr std::uint16_t kEingangsByte = 0x1101;  // EB/IB
// Written with width 16 it fills two flag bytes, high byte first: 0x1234 at byte 10 gives m[10] =
// 0x12 and m[11] = 0x34.
constexpr std::uint16_t kMerkerWort = 0x0201;    // MW
// Writing through this code must leave both the flag byte and the input byte of the same number
// unchanged.
constexpr std::uint16_t kDatenbaustein = 0x4001;
// Block type that FcGeladen passes to BausteinVorhanden when it asks about an FC.
constexpr std::uint8_t kTypFC = 12;

// The English texts of the failures in a fixed wording, appended to the test's language file (a
// later entry wins), so that the checks of the formatted messages do not follow edits of the
// shipped wording.
const char* kTexte =
    "1562=The file OB1.AWL for the conditions could not be written.\n"
    "1563=OB1 could not be compiled: %d error(s), the first in line %d, column %d.\n"
    "1564=%d error(s) while compiling \"%s\", the first in line %d, column %d.\n"
    "1565=The condition blocks could not be loaded into the soft controller.\n"
    "1566=The soft controller is not running after its start.\n";

// Each test gets a freshly bound library with no start pause and a clock that reads uhr_. TearDown
// restores the real clock, a start pause of 10 and the export and load switches that single tests
// change.
class TriggerSoftSpsTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    {
      // The stream lives in its own scope, so the file is closed before SpracheLaden reads it.
      std::ofstream sprache(umgebung.Pfad("__SYSTEM/Sprachen/English.dat"), std::ios::app);
      // The leading newline keeps the first appended entry from joining the file's last line.
      sprache << "\n" << kTexte;
    }
    ASSERT_TRUE(core::SpracheLaden("English", core::kEnglish));
    platform::softsps::KelvoExportAusblenden(nullptr);
    platform::softsps::KelvoLadbarSetzen(true);
    // Releasing first makes the load below start from fresh controller memory, even after an
    // earlier test.
    KelvoS7AG_DLLFreigeben();
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    KelvoS7AG_StartPauseSetzen(0);
    // The controller reads the time from uhr_, so a test moves time by assigning uhr_.
    KelvoS7AG_UhrSetzen([this] { return uhr_; });
    fenster_.ordner = umgebung.Pfad("Projekt/Fenster1");
    fs::create_directories(fenster_.ordner);
    // The separator is appended only after the folder exists, so the folder string ends in '/'.
    fenster_.ordner += '/';
  }
  void TearDown() override {
    // An empty function object stands for no clock, so the controller goes back to its own time.
    KelvoS7AG_UhrSetzen({});
    KelvoS7AG_StartPauseSetzen(10);
    KelvoS7AG_DLLFreigeben();
    platform::softsps::KelvoExportAusblenden(nullptr);
    platform::softsps::KelvoLadbarSetzen(true);
  }

  // A condition file as the condition editor writes it.
  void BedingungSchreiben(int n, const std::string& anweisungen) {
    testhilfe::DateiSchreiben(BedingungsQuelle(fenster_, n),
                              "FUNCTION FC" + std::to_string(n) + "\nTITLE=...\n\nBEGIN\nNETWORK\n" +
                                  "TITLE=...\n" + anweisungen + "END_FUNCTION\n");
  }
  // Event row `zeile` (1..10) of type 1 watching condition `bedingung`.
  void EreignisSetzen(int zeile, int bedingung) {
    // Rows count from 1 and the arrays from 0. Type 1 makes the row active.
    fenster_.ereignisTyp[static_cast<std::size_t>(zeile - 1)] = 1;
    fenster_.bedingungsWahl[static_cast<std::size_t>(zeile - 1)] = static_cast<std::uint8_t>(bedingung);
  }
  // The && skips loading once compiling has failed, so only the first failing step's message
  // appears.
  bool Vorbereiten() {
    return KelvoS7AG_BausteineUebersetzen(fenster_) && KelvoS7AG_BausteineUebertragen(fenster_);
  }
  bool Bit(char bereich, int byte, int bit) {
    // The pointer is null while the library is unbound; the bit then reads false.
    std::uint8_t* p = KelvoS7AG_BereichsZeiger(bereich);
    return p != nullptr && ((p[byte] >> bit) & 1) != 0;
  }
  static bool FcGeladen(int n) {
    // Asks the controller itself, so a block file left on disk does not count as loaded.
    return platform::softsps::KelvoSoftSps().BausteinVorhanden(kTypFC, static_cast<std::uint16_t>(n));
  }

  SoftSpsFenster fenster_;
  // Milliseconds, like Schritt::zeitMs.
  std::uint32_t uhr_ = 5000;
};

// ---- Conditions run cycle by cycle ---------------------------------------------------------

struct Schritt {
  // Added to a start taken 1000 ms past the previous value of uhr_.
  std::uint32_t zeitMs;  // since the first cycle
  // Written to input byte 0 just before the step's cycle.
  std::uint8_t eingangsByte;
  // The result bit read right after that cycle.
  bool erwartet;
};

struct Programm {
  const char* name;
  int bedingung;  // FC number; 11 is the recording trigger
  const char* deutsch;
  const char* englisch;
  char ergebnisBereich;  // result bit: M 100.0 or A 4.1
  // Each step is one cycle. For RisingEdge the inputs 0, 1, 1, 0, 1 give true only where bit 0
  // goes from 0 to 1: at 10 and at 40 ms.
  std::vector<Schritt> schritte;
};

// Worked numbers. In OverflowJumpAndCheck, 163 * 200 = 32600 still fits a 16-bit integer, but 164
// * 200 = 32800 overflows. In OffDelayTimer the input falls at 10 ms and the bit stays on until
// 1000 ms of delay have passed, at 1010. In NestedBrackets, input 0x06 gives E 0.1 AND NOT E 0.2 =
// false, so the result is false. Input 0x09 gives true XOR true = false.
const Programm kProgramme[] = {
    {"RisingEdge",
     3,
     "U E 0.0\nFP M 1.0\n= M 100.0\n",
     "A I 0.0\nFP M 1.0\n= M 100.0\n",
     'M',
     {{0, 0, false}, {10, 1, true}, {20, 1, false}, {30, 0, false}, {40, 1, true}}},
    {"FallingEdgeToOutput",
     1,
     "U E 0.0\nFN M 1.0\n= A 4.1\n",
     "A I 0.0\nFN M 1.0\n= Q 4.1\n",
     'A',
     {{0, 1, false}, {10, 0, true}, {20, 0, false}}},
    // Timers follow the recording's clock, not the PC's.
    {"OnDelayTimer",
     10,
     "U E 0.0\nL S5T#100MS\nSE T 1\nU T 1\n= M 100.0\n",
     "A I 0.0\nL S5T#100MS\nSD T 1\nA T 1\n= M 100.0\n",
     'M',
     {{0, 1, false}, {99, 1, false}, {100, 1, true}, {5000, 1, true}, {5010, 0, false}}},
    {"OffDelayTimer",
     11,
     "U E 0.0\nL S5T#1S\nSA T 7\nU T 7\n= M 100.0\n",
     "A I 0.0\nL S5T#1S\nSF T 7\nA T 7\n= M 100.0\n",
     'M',
     {{0, 1, true}, {10, 0, true}, {1000, 0, true}, {1010, 0, false}}},
    {"CompareRealAfterArithmetic",
     2,
     "L EB 0\nITD\nDTR\nL 2.5\n*R\nL 10.0\n>=R\n= M 100.0\n",
     "L IB 0\nITD\nDTR\nL 2.5\n*R\nL 10.0\n>=R\n= M 100.0\n",
     'M',
     {{0, 3, false}, {10, 4, true}, {20, 200, true}}},
    {"LabelsCommentsAndJumps",
     5,
     "// jump on bit 1\n      U E 0.1\n      SPB M001\n      CLR\n      = M 100.0\n      BEA\n"
     "M001: SET\n      = M 100.0\n",
     "// jump on bit 1\n      A I 0.1\n      JC M001\n      CLR\n      = M 100.0\n      BEU\n"
     "M001: SET\n      = M 100.0\n",
     'M',
     {{0, 2, true}, {10, 0, false}, {20, 3, true}}},
    {"NestedBrackets",
     7,
     "U(\nO E 0.0\nO(\nU E 0.1\nUN E 0.2\n)\n)\nX E 0.3\n= M 100.0\n",
     "A(\nO I 0.0\nO(\nA I 0.1\nAN I 0.2\n)\n)\nX I 0.3\n= M 100.0\n",
     'M',
     {{0, 0x00, false},
      {10, 0x01, true},
      {20, 0x02, true},
      {30, 0x06, false},
      {40, 0x09, false},
      {50, 0x08, true}}},
    // Overflow of the true product of *I, a jump on OV and a check of OV.
    {"OverflowJumpAndCheck",
     4,
     "L EB 0\nL 200\n*I\nSPO M1\nCLR\n= M 100.0\nBEA\nM1: U OV\n= M 100.0\n",
     "L IB 0\nL 200\n*I\nJO M1\nCLR\n= M 100.0\nBEU\nM1: A OV\n= M 100.0\n",
     'M',
     {{0, 100, false}, {10, 200, true}, {20, 163, false}, {30, 164, true}}},
    // SRW leaves the last bit shifted out (bit 3) in CC 1: >0 follows it.
    {"ShiftAndStatusBit",
     6,
     "L EB 0\nSRW 4\nU >0\n= M 100.0\n",
     "L IB 0\nSRW 4\nA >0\n= M 100.0\n",
     'M',
     {{0, 0x08, true}, {10, 0xF7, false}, {20, 0x0F, true}}},
    {"JumpListOnTheInputByte",
     8,
     "L EB 0\nSPL LST\nSPA M0\nSPA M1\nLST: CLR\n= M 100.0\nBEA\nM0: CLR\n= M 100.0\nBEA\nM1: SET\n= M 100.0\n",
     "L IB 0\nJL LST\nJU M0\nJU M1\nLST: CLR\n= M 100.0\nBEU\nM0: CLR\n= M 100.0\nBEU\nM1: SET\n= M 100.0\n",
     'M',
     {{0, 0, false}, {10, 1, true}, {20, 2, false}, {30, 255, false}}},
};

// A fixture parameterised by one Programm from kProgramme.
class BedingungLaeuft : public TriggerSoftSpsTest, public ::testing::WithParamInterface<Programm> {};

TEST_P(BedingungLaeuft, GivesTheExpectedResultBitsInBothMnemonicSets) {
  const Programm& p = GetParam();
  // Both passes run the same steps. Only the mnemonic set of the source changes.
  for (bool englisch : {false, true}) {
    SCOPED_TRACE(englisch ? "English mnemonics" : "German mnemonics");
    testhilfe::SkriptSeam seam;
    KelvoS7AG_DLLFreigeben();  // fresh controller memory for each set
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    // Resets every window setting but the folder, so the English pass inherits no rows or syntax
    // flag from the German pass.
    fenster_ = SoftSpsFenster{fenster_.ordner};
    fenster_.englischeSyntax = englisch;
    // FC11 is reached through the start trigger in the default mode, not through an event row.
    if (p.bedingung == 11) {
      fenster_.startB = true;  // the recording trigger of a scan-exact window
    } else {
      // Row and FC share the number: FC3 is watched by row 3.
      EreignisSetzen(p.bedingung, p.bedingung);
    }
    BedingungSchreiben(p.bedingung, englisch ? p.englisch : p.deutsch);
    // The message numbers printed on failure show which step refused.
    ASSERT_TRUE(Vorbereiten()) << ::testing::PrintToString(seam.Nummern());
    ASSERT_TRUE(FcGeladen(p.bedingung));
    ASSERT_TRUE(KelvoS7AG_CPULaeuft());
    // With the default clock of 5000, the German pass starts at 6000 and the English one 1000 ms
    // after the German pass's last step.
    uhr_ += 1000;
    std::uint32_t anfang = uhr_;
    for (const Schritt& s : p.schritte) {
      // Steps are offsets from anfang; for OnDelayTimer the step at 100 ms runs at anfang + 100.
      uhr_ = anfang + s.zeitMs;
      // Arguments: operand code, width in bits, byte, bit, value. Here all of input byte 0 is set.
      KelvoS7AG_OperandSchreiben(kEingangsByte, 8, 0, 0, s.eingangsByte);
      KelvoS7AG_Zyklus();
      // The result lives either at M 100.0 or at A 4.1, the output image byte 4 bit 1.
      bool ergebnis = p.ergebnisBereich == 'M' ? Bit('M', 100, 0) : Bit('A', 4, 1);
      EXPECT_EQ(ergebnis, s.erwartet) << "at " << s.zeitMs << " ms, input " << int(s.eingangsByte);
    }
    // The controller's access error counter must still be 0 after all steps.
    EXPECT_EQ(platform::softsps::KelvoSoftSps().Zugriffsfehler(), 0u);
    EXPECT_TRUE(seam.meldungen.empty());
    fs::remove(BedingungsQuelle(fenster_, p.bedingung));
  }
}

INSTANTIATE_TEST_SUITE_P(Programme, BedingungLaeuft, ::testing::ValuesIn(kProgramme),
                         [](const auto& info) { return std::string(info.param.name); });

// FC11 reads M 100.1, which FC2 writes. After a single cycle M 101.0 is already on, so FC2's
// result reaches FC11 within the same cycle.
TEST_F(TriggerSoftSpsTest, SeveralConditionsRunInOneCycleEachWithItsOwnResult) {
  EreignisSetzen(1, 1);
  EreignisSetzen(2, 2);
  fenster_.startB = true;
  BedingungSchreiben(1, "U E 0.0\n= M 100.0\n");
  BedingungSchreiben(2, "L EB 1\nL 7\n==I\n= M 100.1\n");
  BedingungSchreiben(11, "U E 0.0\nU M 100.1\n= M 101.0\n");
  ASSERT_TRUE(Vorbereiten());
  KelvoS7AG_OperandSchreiben(kEingangsByte, 8, 0, 0, 1);
  KelvoS7AG_OperandSchreiben(kEingangsByte, 8, 1, 0, 7);
  KelvoS7AG_Zyklus();
  EXPECT_TRUE(Bit('M', 100, 0));
  EXPECT_TRUE(Bit('M', 100, 1));
  EXPECT_TRUE(Bit('M', 101, 0));
  KelvoS7AG_OperandSchreiben(kEingangsByte, 8, 1, 0, 8);
  KelvoS7AG_Zyklus();
  EXPECT_TRUE(Bit('M', 100, 0));
  EXPECT_FALSE(Bit('M', 100, 1));
  EXPECT_FALSE(Bit('M', 101, 0));
}

// T 1 is started at clock 50000 with 10 s. After the clock goes back to 0 and the blocks are
// prepared again, M 100.0 must stay off at 100 ms and be on at 10000.
TEST_F(TriggerSoftSpsTest, TimersOfTheLastRecordingDoNotRunOutWhenTheClockBeginsAnew) {
  EreignisSetzen(1, 1);
  BedingungSchreiben(1, "U E 0.0\nL S5T#10S\nSE T 1\nU T 1\n= M 100.0\n");
  uhr_ = 50000;
  ASSERT_TRUE(Vorbereiten());
  KelvoS7AG_OperandSchreiben(kEingangsByte, 8, 0, 0, 1);
  KelvoS7AG_Zyklus();
  // The timer must be running before the clock goes back.
  ASSERT_TRUE(platform::softsps::KelvoSoftSps().ZeitLaeuft(1));
  // The next recording's clock begins at 0 while T 1 still runs from 50000.
  uhr_ = 0;
  ASSERT_TRUE(Vorbereiten());
  uhr_ = 100;
  KelvoS7AG_Zyklus();
  EXPECT_FALSE(Bit('M', 100, 0));
  uhr_ = 10000;
  KelvoS7AG_Zyklus();
  EXPECT_TRUE(Bit('M', 100, 0));
}

// ---- Which conditions are used, called and loaded -------------------------------------------

struct Verwendung {
  const char* name;
  // Recording mode: 0 selects FC11 as trigger and honours the stop condition; 1 ignores the stop
  // condition; 2 selects FC12 as trigger.
  std::uint32_t modus;
  bool startB;
  // -1 is the setting with no stop condition.
  std::int32_t stopB;
  // Only the row's choice is set, never its type: a watched condition counts as used even in a row
  // without a type.
  int zeile, wahl;  // an event row watching a condition (0: none)
  std::vector<int> verwendet;
};

// Each case lists the full set of used FCs; no other FC may count as used.
const Verwendung kVerwendungen[] = {
    {"Nothing", 0, false, -1, 0, 0, {}},
    {"EventRowWatchesAnotherCondition", 0, false, -1, 2, 7, {7}},
    {"TriggerScanExact", 0, true, -1, 0, 0, {11}},
    {"TriggerCycleExact", 2, true, -1, 0, 0, {12}},
    {"StopConditionOnlyScanExact", 0, false, 4, 0, 0, {4}},
    {"StopConditionIgnoredCycleExact", 1, false, 4, 0, 0, {}},
};

// No fixture: BedingungVerwendet needs only the settings, with no library and no files.
class BedingungVerwendetTest : public ::testing::TestWithParam<Verwendung> {};

TEST_P(BedingungVerwendetTest, FollowsEventRowsTriggerAndStopCondition) {
  const Verwendung& v = GetParam();
  SoftSpsFenster f;
  f.aufzeichnungsModus = v.modus;
  f.startB = v.startB;
  f.stopB = v.stopB;
  if (v.zeile > 0)
    f.bedingungsWahl[static_cast<std::size_t>(v.zeile - 1)] = static_cast<std::uint8_t>(v.wahl);
  // Every FC from 1 to kAnzahlBedingungen is checked, so an extra used FC fails as well as a
  // missing one.
  for (int n = 1; n <= kAnzahlBedingungen; ++n) {
    bool erwartet = std::find(v.verwendet.begin(), v.verwendet.end(), n) != v.verwendet.end();
    EXPECT_EQ(BedingungVerwendet(f, n), erwartet) << "FC" << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Faelle, BedingungVerwendetTest, ::testing::ValuesIn(kVerwendungen),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerSoftSpsTest, Ob1CallsEveryUsedConditionWhoseFileExists) {
  EreignisSetzen(3, 3);
  // FC4 is used but has no source; FC6 has a source but is not used. Only FC3 is called.
  EreignisSetzen(4, 4);  // no FC4.AWL: not called
  BedingungSchreiben(3, "U E 0.0\n= M 100.0\n");
  BedingungSchreiben(6, "U E 0.0\n= M 100.0\n");  // present but unused
  ASSERT_TRUE(KelvoS7AG_OB1Erzeugen(fenster_));
  std::string ob1 = testhilfe::DateiLesen(Ob1Quelle(fenster_));
  EXPECT_EQ(ob1,
            "ORGANIZATION_BLOCK OB1\nTITLE= ...\n\nVAR_TEMP\n    temp1: ARRAY[1..22] OF BYTE\n"
            "END_VAR\n\nBEGIN\nNETWORK\nTITLE=...\n\n    UC FC3\n\nEND_ORGANIZATION_BLOCK\n\n");
  ASSERT_TRUE(KelvoS7AG_BausteineUebersetzen(fenster_));
  EXPECT_TRUE(fs::exists(Ob1Baustein(fenster_)));
  EXPECT_TRUE(fs::exists(BedingungsBaustein(fenster_, 3)));
  // An unused source yields no block file.
  EXPECT_FALSE(fs::exists(BedingungsBaustein(fenster_, 6)));
  ASSERT_TRUE(KelvoS7AG_BausteineUebertragen(fenster_));
  EXPECT_TRUE(FcGeladen(3));
  EXPECT_TRUE(KelvoS7AG_CPULaeuft());
}

TEST_F(TriggerSoftSpsTest, AFailedOb1SaveKeepsTheOb1ThatWasThere) {
  EreignisSetzen(3, 3);
  BedingungSchreiben(3, "U E 0.0\n= M 100.0\n");
  ASSERT_TRUE(KelvoS7AG_OB1Erzeugen(fenster_));
  const std::string vorher = testhilfe::DateiLesen(Ob1Quelle(fenster_));
  ASSERT_FALSE(vorher.empty());
  for (int n = 4; n <= 10; ++n) {
    EreignisSetzen(n, n);
    BedingungSchreiben(n, "U E 0.0\n= M 100.0\n");
  }
  {
    // The limit is one byte below the old OB1. The new OB1 calls FC3 to FC10 and is longer, so
    // writing it must fail.
    testhilfe::Schreibgrenze grenze(vorher.size() - 1);
    ASSERT_TRUE(grenze.Gesetzt());
    EXPECT_FALSE(KelvoS7AG_OB1Erzeugen(fenster_));
  }
  EXPECT_EQ(testhilfe::DateiLesen(Ob1Quelle(fenster_)), vorher);
  for (const auto& e : fs::directory_iterator(fenster_.ordner)) {
    // A name starting with '.' counts as a temporary file left behind.
    EXPECT_EQ(e.path().filename().string().rfind('.', 0), std::string::npos)
        << "no temporary file is left behind: " << e.path();
  }
}

TEST_F(TriggerSoftSpsTest, WithoutUsedConditionsNothingIsLoadedAndTheBlocksOfTheLastRecordingGo) {
  EreignisSetzen(3, 3);
  BedingungSchreiben(3, "U E 0.0\n= M 100.0\n");
  ASSERT_TRUE(Vorbereiten());
  ASSERT_TRUE(FcGeladen(3));

  // With both arrays cleared and no trigger or stop condition set, no condition is used.
  fenster_.ereignisTyp = {};
  fenster_.bedingungsWahl = {};
  testhilfe::SkriptSeam seam;
  // Preparing with nothing to do still succeeds, but it removes OB1 and the block files, unloads
  // FC3 and leaves the controller stopped.
  ASSERT_TRUE(Vorbereiten());
  EXPECT_FALSE(fs::exists(Ob1Quelle(fenster_)));
  EXPECT_FALSE(fs::exists(Ob1Baustein(fenster_)));
  EXPECT_FALSE(fs::exists(BedingungsBaustein(fenster_, 3)));
  EXPECT_FALSE(FcGeladen(3));
  EXPECT_FALSE(KelvoS7AG_CPULaeuft());
  KelvoS7AG_OperandSchreiben(kEingangsByte, 8, 0, 0, 1);
  KelvoS7AG_Zyklus();
  // With the controller stopped, a cycle sets nothing, although E 0.0 is now 1.
  EXPECT_FALSE(Bit('M', 100, 0));
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(TriggerSoftSpsTest, AConditionWatchedByAnInactiveRowIsCalledButNotLoaded) {
  // Row 3 watches FC5, row 5 has no type: FC5 is compiled and called but not loaded.
  EreignisSetzen(3, 5);
  BedingungSchreiben(5, "SET\n= M 100.0\n");
  ASSERT_TRUE(Vorbereiten());
  EXPECT_NE(testhilfe::DateiLesen(Ob1Quelle(fenster_)).find("    UC FC5\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(BedingungsBaustein(fenster_, 5)));
  EXPECT_FALSE(FcGeladen(5));
  // With nothing loaded, the controller is not running.
  EXPECT_FALSE(KelvoS7AG_CPULaeuft());
}

// Mode 2 with startB makes FC12 the trigger: it gets a block file, but only FC1 goes into the
// controller.
TEST_F(TriggerSoftSpsTest, TheControllerTriggerIsCompiledButNeverLoaded) {
  fenster_.aufzeichnungsModus = 2;
  fenster_.startB = true;
  EreignisSetzen(1, 1);
  BedingungSchreiben(1, "U E 0.0\n= M 100.0\n");
  BedingungSchreiben(12, "U E 0.0\n= M 100.0\nBEB\n");
  ASSERT_TRUE(Vorbereiten());
  EXPECT_TRUE(fs::exists(BedingungsBaustein(fenster_, 12)));
  EXPECT_TRUE(FcGeladen(1));
  EXPECT_FALSE(FcGeladen(12));
}

// FC4's block is first built while row 4 watches it. After the row's choice is cleared, compiling
// must delete that stale file.
TEST_F(TriggerSoftSpsTest, CompilingDeletesBlockFilesOfAnEarlierRecording) {
  EreignisSetzen(4, 4);
  BedingungSchreiben(4, "SET\n= M 100.0\n");
  ASSERT_TRUE(KelvoS7AG_BausteineUebersetzen(fenster_));
  ASSERT_TRUE(fs::exists(BedingungsBaustein(fenster_, 4)));
  // Row 4 keeps its type but watches nothing now: the old FC4.MC7 must not be loaded.
  fenster_.bedingungsWahl[3] = 0;
  ASSERT_TRUE(Vorbereiten());
  EXPECT_FALSE(fs::exists(BedingungsBaustein(fenster_, 4)));
  EXPECT_FALSE(FcGeladen(4));
}

// ---- Failures and their messages ------------------------------------------------------------

TEST_F(TriggerSoftSpsTest, ACompileErrorNamesCountConditionAndPosition) {
  EreignisSetzen(3, 3);
  // Line 8 of the file is wrong; the condition editor shows it as its line 2.
  BedingungSchreiben(3, "U E 0.0\nU E 0.9\n= M 100.0\n");
  // The editor's list for this condition holds the bad instruction as its second entry.
  ASSERT_EQ(BedingungLaden(fenster_.ordner, 2).at(1), "U E 0.9");
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_BausteineUebersetzen(fenster_));
  // 1564 carries the error count, the name, the line and the column.
  ASSERT_EQ(seam.Nummern(), std::vector<int>{1564});
  // Named as the condition editor lists it.
  EXPECT_EQ(seam.meldungen[0].text.rfind("1 error(s) while compiling \"Condition 3\", the first in line 2,", 0), 0u)
      << seam.meldungen[0].text;
  // A failed compile leaves no block for the condition.
  EXPECT_FALSE(fs::exists(BedingungsBaustein(fenster_, 3)));
}

// The same source fails against the English table and compiles against the German one.
TEST_F(TriggerSoftSpsTest, GermanConditionsDoNotCompileInTheEnglishTable) {
  EreignisSetzen(2, 2);
  fenster_.englischeSyntax = true;
  BedingungSchreiben(2, "U E 0.0\n= M 100.0\n");
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_BausteineUebersetzen(fenster_));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1564});
  fenster_.englischeSyntax = false;
  EXPECT_TRUE(KelvoS7AG_BausteineUebersetzen(fenster_));
}

TEST_F(TriggerSoftSpsTest, FC12IsCompiledEvenWhenUnusedAndItsErrorsStopThePreparation) {
  // No row or trigger uses FC12, yet its unknown instruction stops the compile.
  BedingungSchreiben(12, "U E 0.0\nUNBEKANNT\nBEB\n");
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_BausteineUebersetzen(fenster_));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{1564});
  // The message names the block as FC12.
  EXPECT_NE(seam.meldungen[0].text.find("FC12"), std::string::npos);
}

TEST_F(TriggerSoftSpsTest, AnOb1ThatCannotBeWrittenShowsItsText) {
  EreignisSetzen(1, 1);
  BedingungSchreiben(1, "SET\n= M 100.0\n");
  // With a folder in its place, the OB1 source cannot be written, and the compile fails with 1562.
  fs::create_directories(Ob1Quelle(fenster_));  // a folder in the file's place
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_BausteineUebersetzen(fenster_));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1562});
}

TEST_F(TriggerSoftSpsTest, ARefusedBlockShowsItsTextAndTheControllerStaysStopped) {
  EreignisSetzen(1, 1);
  BedingungSchreiben(1, "SET\n= M 100.0\n");
  ASSERT_TRUE(KelvoS7AG_BausteineUebersetzen(fenster_));
  {
    std::fstream f(BedingungsBaustein(fenster_, 1), std::ios::in | std::ios::out | std::ios::binary);
    // One byte inside the block is changed while its checksum stays, so loading must refuse the
    // block.
    f.seekp(37);
    f.put('\x7F');  // code changed, checksum not
  }
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_BausteineUebertragen(fenster_));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1565});
  EXPECT_FALSE(KelvoS7AG_CPULaeuft());
}

TEST_F(TriggerSoftSpsTest, ABlockLargerThanTheLoadBufferIsRefusedNotCut) {
  EreignisSetzen(1, 1);
  std::string lang;
  // 1500 lines compile to a block above 5000 bytes.
  for (int i = 0; i < 1500; ++i) lang += "U E 0.0\n";
  BedingungSchreiben(1, lang + "= M 100.0\n");
  ASSERT_TRUE(KelvoS7AG_BausteineUebersetzen(fenster_));
  ASSERT_GT(fs::file_size(BedingungsBaustein(fenster_, 1)), 5000u);
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_BausteineUebertragen(fenster_));
  // The whole block is refused with 1565; nothing of FC1 reaches the controller.
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1565});
  EXPECT_FALSE(FcGeladen(1));
}

TEST_F(TriggerSoftSpsTest, AControllerThatStopsInItsFirstCyclesShowsItsText) {
  EreignisSetzen(1, 1);
  // Compiling and loading succeed; only the start check fails, with 1566.
  BedingungSchreiben(1, "M1: SPA M1\n= M 100.0\n");  // an endless loop: the watchdog stops it
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(Vorbereiten());
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1566});
}

// ---- Binding -------------------------------------------------------------------------------

const char* const kExporte[] = {
    "S7AG_Komprimieren",     "S7AG_BSRoutine",     "S7AG_BSRoutineReady", "S7AG_Step7Zyklus",
    "S7AG_Step7ZyklusReady", "S7AG_Stop",          "S7AG_SimulatorInit",  "S7AG_Start",
    "S7AG_BstWrite",         "S7AG_GetCPUZustand", "S7AG_GetEAPtr",       "S7AG_GetMPtr",
    "S7AG_GetPeriEPtr",      "S7AG_GetPeriAPtr",   "S7AG_GetAGInfoDaten",
};

// The parameter is the one export name hidden from binding.
class FehlendeFunktion : public TriggerSoftSpsTest, public ::testing::WithParamInterface<const char*> {};

// A single missing export is enough to leave the library unbound, and binding shows no message.
TEST_P(FehlendeFunktion, LeavesTheLibraryUnboundWithoutAMessage) {
  EreignisSetzen(1, 1);
  BedingungSchreiben(1, "SET\n= M 100.0\n");
  KelvoS7AG_DLLFreigeben();
  platform::softsps::KelvoExportAusblenden(GetParam());
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(KelvoS7AG_DLLLaden());
  EXPECT_FALSE(KelvoS7AG_Gebunden());
  // While unbound, every area pointer is null.
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('M'), nullptr);
  EXPECT_FALSE(KelvoS7AG_Starten());
  EXPECT_FALSE(KelvoS7AG_CPULaeuft());
  // Compiling needs no binding; loading fails without a box.
  EXPECT_TRUE(KelvoS7AG_BausteineUebersetzen(fenster_));
  EXPECT_FALSE(KelvoS7AG_BausteineUebertragen(fenster_));
  EXPECT_FALSE(FcGeladen(1));
  // Values are not handed on and no cycle runs.
  KelvoS7AG_OperandSchreiben(kMerkerWort, 16, 10, 0, 0x1234);
  KelvoS7AG_Zyklus();
  // The core's flag memory stays 0, so the value written while unbound was not passed on.
  EXPECT_EQ(platform::softsps::KelvoSoftSps().Kern().MerkerZeiger()[10], 0);
  EXPECT_TRUE(seam.meldungen.empty());
  // Once the name is there again, binding succeeds.
  platform::softsps::KelvoExportAusblenden(nullptr);
  // The same state binds again once nothing is hidden.
  EXPECT_TRUE(KelvoS7AG_DLLLaden());
}

INSTANTIATE_TEST_SUITE_P(Exporte, FehlendeFunktion, ::testing::ValuesIn(kExporte),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(TriggerSoftSpsTest, ALibraryThatCannotBeLoadedIsNotBound) {
  KelvoS7AG_DLLFreigeben();
  // With loading switched off, binding fails before any export is looked up.
  platform::softsps::KelvoLadbarSetzen(false);
  EXPECT_FALSE(KelvoS7AG_DLLLaden());
  EXPECT_FALSE(KelvoS7AG_Gebunden());
}

TEST_F(TriggerSoftSpsTest, AreaPointersGiveTheImagesAndTheFlags) {
  std::uint8_t* ea = platform::softsps::KelvoSoftSps().Kern().EAZeiger();
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('E'), ea);
  // The output image follows the input image's 128 bytes.
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('A'), ea + 128);
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('M'), platform::softsps::KelvoSoftSps().Kern().MerkerZeiger());
  // Only the letters E, A and M name areas; Q and T give null.
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('Q'), nullptr);
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('T'), nullptr);
}

TEST_F(TriggerSoftSpsTest, ValuesGoIntoTheirAreasOnly) {
  std::uint8_t* m = KelvoS7AG_BereichsZeiger('M');
  KelvoS7AG_OperandSchreiben(kMerkerWort, 16, 10, 0, 0x1234);
  EXPECT_EQ(m[10], 0x12);
  EXPECT_EQ(m[11], 0x34);
  KelvoS7AG_OperandSchreiben(kDatenbaustein, 8, 10, 0, 0xFF);
  EXPECT_EQ(m[10], 0x12);
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('E')[10], 0);
  // Byte 0xFFFF lies past the flag area: nothing is written, and the access error counter stays 0.
  KelvoS7AG_OperandSchreiben(0x0001, 1, 0xFFFF, 0, 1);  // past the flag area: nothing
  EXPECT_EQ(platform::softsps::KelvoSoftSps().Zugriffsfehler(), 0u);
  // An input reaches the input image with the next cycle of a running controller.
  KelvoS7AG_OperandSchreiben(0x1001, 1, 2, 3, 1);
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('E')[2], 0);
  ASSERT_TRUE(KelvoS7AG_Starten());
  KelvoS7AG_Zyklus();
  EXPECT_EQ(KelvoS7AG_BereichsZeiger('E')[2], 0x08);
}

TEST_F(TriggerSoftSpsTest, ControllerInformationIsForwardedOnlyWhileBound) {
  char name[40] = "unchanged";
  std::uint32_t speicher = 7;
  std::uint16_t w[13];
  // Every word starts as 0xABCD, so any word the call writes becomes visible.
  std::fill(std::begin(w), std::end(w), 0xABCD);
  KelvoS7AG_GetAGInfoDaten(name, &speicher, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8],
                           &w[9], &w[10], &w[11], &w[12]);
  EXPECT_NE(std::string(name), "unchanged");
  EXPECT_NE(speicher, 7u);
  // Word 0 reports the input image size, 128, the same offset as the output image in the area
  // pointer test.
  EXPECT_EQ(w[0], 128);  // input image bytes

  // Once unbound, the call must leave the name, the memory size and the words exactly as they
  // were.
  KelvoS7AG_DLLFreigeben();
  std::snprintf(name, sizeof name, "unchanged");
  speicher = 7;
  w[0] = 0xABCD;
  KelvoS7AG_GetAGInfoDaten(name, &speicher, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8],
                           &w[9], &w[10], &w[11], &w[12]);
  EXPECT_EQ(std::string(name), "unchanged");
  EXPECT_EQ(speicher, 7u);
  EXPECT_EQ(w[0], 0xABCD);
}

}  // namespace
