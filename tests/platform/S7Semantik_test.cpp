// What the soft controller computes, statement by statement, against the instruction and
// status-word tables of the S7 statement-list manual. Every expected value below was worked out
// by hand from those tables (the S7-300 with two accumulators), not taken from the program.
//
// A case runs FC1 once (called from OB1) and checks the registers after chosen statements. The
// status word is written as the manual's tables show it: BR CC1 CC0 OV OS OR STA RLO /FC, with
// '-' for a bit the case does not look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "SoftSps.h"

namespace {

using platform::softsps::SoftSps;
using platform::stlcomp::Mnemonik;

struct Nach {
  int anweisung;                        // 1-based statement of FC1; 0 the block's end
  std::optional<std::uint32_t> akku1;   // ACCU 1 after it
  std::optional<std::uint32_t> akku2;
  const char* status = "";              // "BR CC1 CC0 OV OS OR STA RLO /FC", '-' any
};

struct Fall {
  const char* name;
  const char* deutsch;
  const char* englisch;  // null: the same text in both sets
  std::vector<Nach> nach;
  std::uint8_t eingangsByte0 = 0;
  const char* fc2 = nullptr;  // body of a second block FC2 (German), when the case calls one
  const char* fc2En = nullptr;
};

constexpr std::uint32_t kFc1 = std::uint32_t{platform::stlcomp::kBausteinFC} << 16 | 1;

class S7Semantik : public ::testing::Test {
 protected:
  bool Laden(SoftSps& sps, const std::string& quelle, Mnemonik m) {
    auto r = platform::stlcomp::QuelleUebersetzen(quelle, m);
    for (const auto& f : r.fehler) ADD_FAILURE() << "line " << f.zeile << " column " << f.spalte << " of\n" << quelle;
    if (!r.fehler.empty()) return false;
    for (const auto& b : r.bausteine) {
      std::vector<std::uint8_t> datei = platform::stlcomp::Mc7DateiErzeugen(b);
      if (!sps.BausteinLaden(b.typ, b.nummer, datei.data(), datei.size())) return false;
    }
    return true;
  }

  // Runs FC1 once; the registers after each of its statements, in the order they ran.
  std::vector<SoftSps::Register> Ausfuehren(const std::string& fc1, const char* fc2, Mnemonik m,
                                            std::uint8_t eingangsByte0, SoftSps& sps) {
    std::vector<SoftSps::Register> nach;
    sps.UhrSetzen([] { return 1000u; });
    EXPECT_TRUE(Laden(sps, "ORGANIZATION_BLOCK OB1\nBEGIN\nUC FC 1\nEND_ORGANIZATION_BLOCK\n", m));
    EXPECT_TRUE(Laden(sps, "FUNCTION FC1\nBEGIN\nNETWORK\n" + fc1 + "END_FUNCTION\n", m));
    if (fc2) {
      EXPECT_TRUE(Laden(sps, std::string("FUNCTION FC2\nBEGIN\n") + fc2 + "END_FUNCTION\n", m));
    }
    sps.Kern().PeripherieEingaengeZeiger()[0] = eingangsByte0;
    std::vector<std::size_t> befehl;
    sps.BeobachterSetzen([&](std::uint32_t baustein, std::size_t index, const SoftSps::Register& r) {
      if (baustein != kFc1) return;
      nach.push_back(r);
      befehl.push_back(index);
    });
    sps.Starten();
    sps.Zyklus();
    letzter_ = nach.empty() ? SoftSps::Register{} : nach.back();
    // Index by statement number (the last run of each statement wins).
    std::vector<SoftSps::Register> jeAnweisung;
    for (std::size_t k = 0; k < nach.size(); ++k) {
      if (befehl[k] >= jeAnweisung.size()) jeAnweisung.resize(befehl[k] + 1);
      jeAnweisung[befehl[k]] = nach[k];
    }
    return jeAnweisung;
  }

  static void StatusPruefen(std::uint16_t statuswort, const std::string& muster, const std::string& wo) {
    static const char* kNamen[] = {"BR", "CC1", "CC0", "OV", "OS", "OR", "STA", "RLO", "/FC"};
    static const int kBit[] = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    int i = 0;
    for (char c : muster) {
      if (c == ' ') continue;
      ASSERT_LT(i, 9) << "pattern too long: " << muster;
      if (c != '-') { EXPECT_EQ((statuswort >> kBit[i]) & 1, c == '1' ? 1 : 0) << kNamen[i] << " " << wo; }
      ++i;
    }
  }

  void FallPruefen(const Fall& f) {
    for (Mnemonik m : {Mnemonik::Deutsch, Mnemonik::Englisch}) {
      const bool en = m == Mnemonik::Englisch;
      SCOPED_TRACE(en ? "English mnemonics" : "German mnemonics");
      SoftSps sps;
      const char* quelle = en && f.englisch ? f.englisch : f.deutsch;
      const char* fc2 = en && f.fc2En ? f.fc2En : f.fc2;
      auto r = Ausfuehren(quelle, fc2, m, f.eingangsByte0, sps);
      EXPECT_TRUE(sps.ImRun());
      for (const Nach& n : f.nach) {
        std::string wo = "after statement " + std::to_string(n.anweisung) + " of\n" + quelle;
        ASSERT_LE(static_cast<std::size_t>(n.anweisung), r.size()) << wo;
        const SoftSps::Register& reg = n.anweisung == 0 ? letzter_ : r[static_cast<std::size_t>(n.anweisung - 1)];
        if (n.akku1) { EXPECT_EQ(reg.akku1, *n.akku1) << std::hex << "ACCU 1 " << wo; }
        if (n.akku2) { EXPECT_EQ(reg.akku2, *n.akku2) << std::hex << "ACCU 2 " << wo; }
        StatusPruefen(reg.statuswort, n.status, wo);
      }
    }
  }

  SoftSps::Register letzter_;
};

class Arithmetik : public S7Semantik, public ::testing::WithParamInterface<Fall> {};
TEST_P(Arithmetik, AccumulatorsAndStatusWordFollowTheManual) { FallPruefen(GetParam()); }

// Integer arithmetic. +I/-I show the 16-bit (wrapped) result in CC 1/CC 0 and keep ACCU 1-H; *I,
// /I, *D, /D and MOD show the true result. OV follows each result, OS keeps an overflow.
const Fall kArithmetik[] = {
    {"MulIntNegativeOverflow", "L -10000\nL 4\n*I\n", nullptr,
     {{1, 0x0000D8F0u, {}, ""}, {3, 0xFFFF63C0u, 0x0000D8F0u, "- 0 1 1 1 - - - -"}}},
    {"MulIntPositiveOverflow", "L 10000\nL 4\n*I\n", nullptr, {{3, 0x00009C40u, {}, "- 1 0 1 1 - - - -"}}},
    {"MulIntInRange", "L -3\nL 4\n*I\n", nullptr, {{3, 0xFFFFFFF4u, {}, "- 0 1 0 0 - - - -"}}},
    {"DivIntQuotientAndRemainder", "L 18\nL 4\n/I\n", nullptr, {{3, 0x00020004u, {}, "- 1 0 0 0 - - - -"}}},
    {"DivIntNegativeDividend", "L -18\nL 4\n/I\n", nullptr, {{3, 0xFFFEFFFCu, {}, "- 0 1 0 0 - - - -"}}},
    {"DivIntPositiveOverflow", "L -32768\nL -1\n/I\n", nullptr, {{3, 0x00008000u, {}, "- 1 0 1 1 - - - -"}}},
    {"DivIntByZero", "L 5\nL 0\n/I\n", nullptr, {{3, 0u, 5u, "- 1 1 1 1 - - - -"}}},
    {"AddIntWrapsAndKeepsHighWord", "L 32767\nL 1\n+I\n", nullptr, {{3, 0x00008000u, {}, "- 0 1 1 1 - - - -"}}},
    {"AddIntMinus65536", "L -32768\nL -32768\n+I\n", nullptr, {{3, 0u, {}, "- 0 0 1 1 - - - -"}}},
    {"SubIntNegativeOverflowShowsPositive", "L -32768\nL 1\n-I\n", nullptr,
     {{3, 0x00007FFFu, {}, "- 1 0 1 1 - - - -"}}},
    {"OverflowStaysInOsNotOv", "L 32767\nL 1\n+I\nL 1\nL 1\n+I\n", nullptr,
     {{3, {}, {}, "- - - 1 1 - - - -"}, {6, 2u, {}, "- 1 0 0 1 - - - -"}}},
    {"MulDintNegativeOverflow", "L L#-2000000000\nL L#2\n*D\n", nullptr, {{3, 0x1194D800u, {}, "- 0 1 1 1 - - - -"}}},
    {"DivDintPositiveOverflow", "L L#-2147483648\nL L#-1\n/D\n", nullptr,
     {{3, 0x80000000u, {}, "- 1 0 1 1 - - - -"}}},
    {"DivDintByZero", "L L#7\nL L#0\n/D\n", nullptr, {{3, 0u, 7u, "- 1 1 1 1 - - - -"}}},
    {"ModNegative", "L L#-7\nL L#2\nMOD\n", nullptr, {{3, 0xFFFFFFFFu, {}, "- 0 1 0 0 - - - -"}}},
    {"ModByZero", "L L#7\nL L#0\nMOD\n", nullptr, {{3, 0u, {}, "- 1 1 1 1 - - - -"}}},
    {"AddDintWrapsToNegative", "L L#2147483647\nL L#1\n+D\n", nullptr, {{3, 0x80000000u, {}, "- 0 1 1 1 - - - -"}}},
    {"NegIntOfMinimumOverflows", "L -32768\nNEGI\n", nullptr, {{2, 0x00008000u, {}, "- 0 1 1 1 - - - -"}}},
    {"NegIntKeepsHighWord", "L L#65541\nNEGI\n", nullptr, {{2, 0x0001FFFBu, {}, "- 0 1 0 0 - - - -"}}},
    {"NegDintOfMinimumOverflows", "L L#-2147483648\nNEGD\n", nullptr, {{2, 0x80000000u, {}, "- 0 1 1 1 - - - -"}}},
};
INSTANTIATE_TEST_SUITE_P(Ganzzahl, Arithmetik, ::testing::ValuesIn(kArithmetik),
                         [](const auto& info) { return std::string(info.param.name); });

// L of an INT constant loads 16 bits: ACCU 1-H becomes 0 (ITD is what widens).
const Fall kKonstanten[] = {
    {"IntConstantIsSixteenBits", "L -1\nT MD 0\nL MD 0\n", nullptr, {{1, 0x0000FFFFu, {}, ""}, {3, 0x0000FFFFu, {}, ""}}},
    {"IntConstantThenDintCompare", "L -5\nL L#3\n<D\n", nullptr,
     {{2, 3u, 0x0000FFFBu, ""}, {3, {}, {}, "- 1 0 0 - 0 0 0 1"}}},
    {"ItdWidens", "L -5\nITD\n", nullptr, {{2, 0xFFFFFFFBu, {}, ""}}},
};
INSTANTIATE_TEST_SUITE_P(Laden, Arithmetik, ::testing::ValuesIn(kKonstanten),
                         [](const auto& info) { return std::string(info.param.name); });

// Floating point: CC 1/CC 0/OV/OS of the result class (+inf 1 0 1 1, -inf 0 1 1 1, NaN 1 1 1 1,
// denormalised 0 0 1 1); a comparison with NaN is unordered.
const Fall kReal[] = {
    {"DivRealByZeroIsInfinity", "L 1.0\nL 0.0\n/R\n", nullptr, {{3, 0x7F800000u, {}, "- 1 0 1 1 - - - -"}}},
    {"NegativeInfinity", "L -1.0\nL 0.0\n/R\n", nullptr, {{3, 0xFF800000u, {}, "- 0 1 1 1 - - - -"}}},
    {"ZeroByZeroIsNaN", "L 0.0\nL 0.0\n/R\n", nullptr, {{3, {}, {}, "- 1 1 1 1 - - - -"}}},
    {"DenormalisedIsUnderflow", "L 1.0e-30\nL 1.0e-10\n*R\n", nullptr, {{3, {}, {}, "- 0 0 1 1 - - - -"}}},
    // Below the normalised range (1.175494E-38) is an underflow also where the REAL rounds to 0:
    // 2^-149 / 2 is 2^-150, a tie that rounds to the even 0; 1E-60 and e^-200 are far below 2^-150.
    {"UnderflowToZeroByDivision", "L DW#16#00000001\nL 2.0\n/R\n", nullptr,
     {{3, 0u, {}, "- 0 0 1 1 - - - -"}}},
    {"UnderflowToZeroByMultiplication", "L 1.0e-30\nL 1.0e-30\n*R\n", nullptr,
     {{3, 0u, {}, "- 0 0 1 1 - - - -"}}},
    {"NegativeUnderflowToMinusZero", "L -1.0e-30\nL 1.0e-30\n*R\n", nullptr,
     {{3, 0x80000000u, {}, "- 0 0 1 1 - - - -"}}},
    {"ExpUnderflowsToZero", "L -200.0\nEXP\n", nullptr, {{2, 0u, {}, "- 0 0 1 1 - - - -"}}},
    {"ExpFarBelowDoubleRangeUnderflows", "L -1000.0\nEXP\n", nullptr, {{2, 0u, {}, "- 0 0 1 1 - - - -"}}},
    {"SquareUnderflowsToZero", "L 1.0e-30\nSQR\n", nullptr, {{2, 0u, {}, "- 0 0 1 1 - - - -"}}},
    {"ExactZeroIsNoUnderflow", "L 1.5\nL 1.5\n-R\nL 0.0\nEXP\nLN\n", nullptr,
     {{3, 0u, {}, "- 0 0 0 0 - - - -"}, {6, 0u, {}, "- 0 0 0 0 - - - -"}}},
    {"NormalClearsOvKeepsOs", "L 1.0\nL 0.0\n/R\nL 2.0\nL 3.0\n-R\n", nullptr,
     {{6, 0xBF800000u, {}, "- 0 1 0 1 - - - -"}}},
    {"CompareWithNaNIsUnordered", "L 0.0\nL 0.0\n/R\nL 1.0\n==R\n", nullptr,
     {{5, {}, {}, "- 1 1 1 1 0 0 0 1"}}},
};
INSTANTIATE_TEST_SUITE_P(Gleitpunkt, Arithmetik, ::testing::ValuesIn(kReal),
                         [](const auto& info) { return std::string(info.param.name); });

class Verknuepfung : public S7Semantik, public ::testing::WithParamInterface<Fall> {};
TEST_P(Verknuepfung, RloFirstCheckOrAndStatusFollowTheManual) { FallPruefen(GetParam()); }

// A comparison writes its own RLO: it does not combine with the string before it; it sets /FC,
// clears OR and OV and writes STA. A check after it combines with it.
const Fall kVergleiche[] = {
    {"CompareDoesNotCombine", "U E 0.0\nL 5\nL 3\n>I\n", "A I 0.0\nL 5\nL 3\n>I\n",
     {{1, {}, {}, "- - - - - 0 0 0 1"}, {4, {}, {}, "- 1 0 0 - 0 1 1 1"}}},
    {"CompareAfterOrStartsAnew", "U E 0.0\nO\nL 3\nL 3\n<I\n", "A I 0.0\nO\nL 3\nL 3\n<I\n",
     {{2, {}, {}, "- - - - - 1 1 1 0"}, {5, {}, {}, "- 0 0 0 - 0 0 0 1"}}, 0x01},
    {"CheckAfterCompareCombines", "L 3\nL 3\n==I\nUN E 0.0\n", "L 3\nL 3\n==I\nAN I 0.0\n",
     {{3, {}, {}, "- 0 0 0 - 0 1 1 1"}, {4, {}, {}, "- - - - - 0 0 1 1"}}},
    {"CompareClearsOv", "L 32767\nL 1\n+I\nL 1\nL 2\n<I\n", nullptr, {{6, {}, {}, "- 0 1 0 1 0 1 1 1"}}},
};
INSTANTIATE_TEST_SUITE_P(Vergleich, Verknuepfung, ::testing::ValuesIn(kVergleiche),
                         [](const auto& info) { return std::string(info.param.name); });

// Bit logic: the first check takes the bit (/FC 0 -> 1), an assignment ends the string (/FC 0,
// STA the RLO), "O" keeps the AND string in OR, brackets restore OR and RLO, SET/CLR/NOT.
const Fall kBitlogik[] = {
    {"FirstCheckThenAnd", "U E 0.0\nU E 0.1\n= M 0.0\n", "A I 0.0\nA I 0.1\n= M 0.0\n",
     {{1, {}, {}, "- - - - - 0 1 1 1"}, {2, {}, {}, "- - - - - 0 0 0 1"}, {3, {}, {}, "- - - - - 0 0 0 0"}}, 0x01},
    {"AndBeforeOrKeepsTheStringInOr", "U E 0.0\nO\nU E 0.1\nU E 0.2\n", "A I 0.0\nO\nA I 0.1\nA I 0.2\n",
     {{2, {}, {}, "- - - - - 1 1 1 0"}, {3, {}, {}, "- - - - - 1 0 1 1"}, {4, {}, {}, "- - - - - 1 1 1 1"}}, 0x05},
    {"OrClearsTheOrBit", "U E 0.0\nO\nU E 0.1\nO E 0.2\n", "A I 0.0\nO\nA I 0.1\nO I 0.2\n",
     {{4, {}, {}, "- - - - - 0 0 1 1"}}, 0x01},
    {"BracketSavesRloAndOr", "U E 0.0\nU(\nO E 0.1\nO E 0.2\n)\n", "A I 0.0\nA(\nO I 0.1\nO I 0.2\n)\n",
     {{2, {}, {}, "- - - - - 0 1 1 0"}, {5, {}, {}, "- - - - - 0 1 1 1"}}, 0x05},
    {"BracketAsFirstCheck", "U(\nON E 0.0\n)\nX E 0.1\n", "A(\nON I 0.0\n)\nX I 0.1\n",
     {{3, {}, {}, "- - - - - 0 1 1 1"}, {4, {}, {}, "- - - - - 0 1 0 1"}}, 0x02},
    {"SetClrNotSave", "CLR\nNOT\nSAVE\nCLR\n", nullptr,
     {{1, {}, {}, "- - - - - 0 0 0 0"}, {2, {}, {}, "0 - - - - 0 1 1 0"}, {3, {}, {}, "1 - - - - 0 1 1 0"},
      {4, {}, {}, "1 - - - - 0 0 0 0"}}},
    {"EdgeEndsNothingButClearsOr", "U E 0.0\nFP M 1.0\n", "A I 0.0\nFP M 1.0\n", {{2, {}, {}, "- - - - - 0 1 1 1"}}, 0x01},
};
INSTANTIATE_TEST_SUITE_P(Bit, Verknuepfung, ::testing::ValuesIn(kBitlogik),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls: UC and CC start the called block's string (/FC 0, OR 0, STA 1, OS 0) with the caller's
// RLO; the caller goes on with the status word the called block left at its end (BE: /FC 0).
// CC with RLO 0 calls nothing and sets the RLO to 1.
const Fall kAufrufe[] = {
    {"RloAfterUcIsTheCalledBlocks", "CLR\nUC FC 2\n", nullptr, {{2, {}, {}, "- - - - 0 0 1 1 0"}}, 0, "SET\n"},
    {"CalledBlockSeesTheCallersRlo", "SET\nUC FC 2\n", nullptr, {{2, 7u, {}, "- - - - 0 0 1 1 0"}}, 0,
     "SPB M1\nL 3\nBEA\nM1: L 7\n", "JC M1\nL 3\nBEU\nM1: L 7\n"},
    {"CcWithRloZeroCallsNothing", "CLR\nL 1\nCC FC 2\n", nullptr, {{3, 1u, {}, "- - - - 0 0 1 1 0"}}, 0, "L 9\n"},
    {"CcWithRloOneCalls", "SET\nL 1\nCC FC 2\n", nullptr, {{3, 9u, {}, "- - - - 0 0 1 - 0"}}, 0, "L 9\n"},
    {"OsIsClearedByTheCall", "L 32767\nL 1\n+I\nUC FC 2\n", nullptr, {{3, {}, {}, "- - - 1 1 - - - -"},
                                                                      {4, {}, {}, "- - - 1 0 0 1 - 0"}}, 0, "NOP 0\n"},
};
INSTANTIATE_TEST_SUITE_P(Aufruf, Verknuepfung, ::testing::ValuesIn(kAufrufe),
                         [](const auto& info) { return std::string(info.param.name); });

// Jumps on the RLO end the string (RLO 1, /FC 0, OR 0, STA 1) whether they jump or not; BEB with
// RLO 0 goes on with RLO 1.
const Fall kSpruenge[] = {
    {"JumpIfNotTakenEndsTheString", "CLR\nSPB M1\nM1: NOP 0\n", "CLR\nJC M1\nM1: NOP 0\n",
     {{2, {}, {}, "- - - - - 0 1 1 0"}}},
    {"ConditionalEndNotTaken", "CLR\nBEB\nL 4\n", "CLR\nBEC\nL 4\n", {{2, {}, {}, "- - - - - 0 1 1 0"}, {3, 4u, {}, ""}}},
};
INSTANTIATE_TEST_SUITE_P(Sprung, Verknuepfung, ::testing::ValuesIn(kSpruenge),
                         [](const auto& info) { return std::string(info.param.name); });

// RND, TRUNC: out of range sets OV and OS and leaves ACCU 1; a good result clears OV again.
const Fall kRunden[] = {
    {"RoundHalfToEven", "L 2.5\nRND\nL -3.5\nRND\n", nullptr, {{2, 2u, {}, "- - - 0 - - - - -"}, {4, 0xFFFFFFFCu, {}, ""}}},
    {"TruncTowardsZero", "L -2.7\nTRUNC\n", nullptr, {{2, 0xFFFFFFFEu, {}, ""}}},
    {"RoundOutOfRange", "L 3.0e9\nRND\nL 1.0\nRND\n", nullptr,
     {{2, 0x4F32D05Eu, {}, "- - - 1 1 - - - -"}, {4, 1u, {}, "- - - 0 1 - - - -"}}},
};
INSTANTIATE_TEST_SUITE_P(Runden, Arithmetik, ::testing::ValuesIn(kRunden),
                         [](const auto& info) { return std::string(info.param.name); });

class Befehlsfamilie : public S7Semantik, public ::testing::WithParamInterface<Fall> {};
TEST_P(Befehlsfamilie, AccumulatorsAndStatusWordFollowTheManual) { FallPruefen(GetParam()); }

// Status-bit checks combine like bit checks (STA the checked state). After 5 - 3 the result is
// positive (CC 1 1, CC 0 0), after 0.0 / 0.0 unordered (1 1) with OV and OS.
const Fall kStatusBits[] = {
    {"PositiveResult", "L 5\nL 3\n-I\nU >0\nU <>0\nU >=0\nUN <0\nUN ==0\nUN <=0\nUN UO\nUN OV\nUN OS\n",
     "L 5\nL 3\n-I\nA >0\nA <>0\nA >=0\nAN <0\nAN ==0\nAN <=0\nAN UO\nAN OV\nAN OS\n",
     {{4, {}, {}, "- 1 0 0 0 0 1 1 1"}, {12, {}, {}, "- - - - - 0 0 1 1"}}},
    {"ZeroResult", "L 3\nL 3\n-I\nU ==0\nU >=0\nU <=0\nX <>0\n", "L 3\nL 3\n-I\nA ==0\nA >=0\nA <=0\nX <>0\n",
     {{6, {}, {}, "- 0 0 - - 0 1 1 1"}, {7, {}, {}, "- - - - - 0 0 1 1"}}},
    {"NegativeResult", "L 3\nL 5\n-I\nU <0\nUN >=0\nU <=0\nO >0\n", "L 3\nL 5\n-I\nA <0\nAN >=0\nA <=0\nO >0\n",
     {{6, {}, {}, "- 0 1 - - 0 1 1 1"}, {7, {}, {}, "- - - - - 0 0 1 1"}}},
    {"Unordered", "L 0.0\nL 0.0\n/R\nU UO\nU OV\nU OS\nUN >=0\nUN <=0\nUN ==0\n",
     "L 0.0\nL 0.0\n/R\nA UO\nA OV\nA OS\nAN >=0\nAN <=0\nAN ==0\n",
     {{9, {}, {}, "- 1 1 1 1 0 0 1 1"}}},
    {"OrOfStatusBitsAfterOverflow", "L 32767\nL 1\n+I\nL 1\nL 1\n+I\nU OV\nO OS\nXN ==0\n",
     "L 32767\nL 1\n+I\nL 1\nL 1\n+I\nA OV\nO OS\nXN ==0\n",
     {{7, {}, {}, "- - - - - 0 0 0 1"}, {8, {}, {}, "- - - - - 0 1 1 1"}, {9, {}, {}, "- - - - - 0 0 0 1"}}},
    {"BinaryResult", "SET\nSAVE\nCLR\nU BIE\nUN BIE\n", "SET\nSAVE\nCLR\nA BR\nAN BR\n",
     {{4, {}, {}, "1 - - - - 0 1 1 1"}, {5, {}, {}, "1 - - - - 0 1 0 1"}}},
};
INSTANTIATE_TEST_SUITE_P(Statusbits, Befehlsfamilie, ::testing::ValuesIn(kStatusBits),
                         [](const auto& info) { return std::string(info.param.name); });

// Jumps on OV, OS (which it clears), unordered, BR; SPBB and SPBNB keep the RLO in BR; LOOP
// counts ACCU 1-L down; SPL picks one of the SPA after it by ACCU 1-LL, or its own label.
const Fall kSpruengeNeu[] = {
    {"JumpOnOverflow", "L 32767\nL 1\n+I\nSPO M1\nL 1\nSPA M2\nM1: L 2\nM2: NOP 0\n",
     "L 32767\nL 1\n+I\nJO M1\nL 1\nJU M2\nM1: L 2\nM2: NOP 0\n",
     {{4, {}, {}, "- 0 1 1 1 - - - -"}, {0, 2u, {}, "- - - 1 0 - - - -"}}},
    {"NoJumpWithoutOverflow", "L 1\nL 1\n+I\nSPO M1\nL 1\nSPA M2\nM1: L 2\nM2: NOP 0\n",
     "L 1\nL 1\n+I\nJO M1\nL 1\nJU M2\nM1: L 2\nM2: NOP 0\n", {{0, 1u, {}, ""}}},
    {"JumpOnStoredOverflowClearsIt", "L 32767\nL 1\n+I\nL 1\nL 1\n+I\nSPS M1\nL 0\nM1: U OS\n",
     "L 32767\nL 1\n+I\nL 1\nL 1\n+I\nJOS M1\nL 0\nM1: A OS\n",
     {{7, 2u, {}, "- 1 0 0 0 - - - -"}, {9, 2u, {}, "- - - 0 0 0 0 0 1"}}},
    {"JumpOnUnordered", "L 0.0\nL 0.0\n/R\nSPU M1\nL 1\nSPA M2\nM1: L 2\nM2: NOP 0\n",
     "L 0.0\nL 0.0\n/R\nJUO M1\nL 1\nJU M2\nM1: L 2\nM2: NOP 0\n", {{0, 2u, {}, ""}}},
    {"JumpOnBinaryResult", "SET\nSAVE\nCLR\nSPBI M1\nL 1\nSPA M2\nM1: L 2\nM2: NOP 0\n",
     "SET\nSAVE\nCLR\nJBI M1\nL 1\nJU M2\nM1: L 2\nM2: NOP 0\n", {{4, {}, {}, "1 - - - - 0 1 0 0"}, {0, 2u, {}, ""}}},
    {"JumpOnBinaryResultZero", "CLR\nSAVE\nSPBIN M1\nL 1\nSPA M2\nM1: L 2\nM2: NOP 0\n",
     "CLR\nSAVE\nJNBI M1\nL 1\nJU M2\nM1: L 2\nM2: NOP 0\n", {{0, 2u, {}, ""}}},
    {"JumpWithRloIntoBr", "SET\nSPBB M1\nL 1\nM1: NOP 0\n", "SET\nJCB M1\nL 1\nM1: NOP 0\n",
     {{2, {}, {}, "1 - - - - 0 1 1 0"}}},
    {"JumpIfNotWithRloIntoBr", "SET\nSAVE\nCLR\nSPBNB M1\nL 1\nM1: NOP 0\n", "SET\nSAVE\nCLR\nJNB M1\nL 1\nM1: NOP 0\n",
     {{4, 0u, {}, "0 - - - - 0 1 1 0"}, {0, 0u, {}, ""}}},
    {"LoopCountsDown", "L 0\nT MW 2\nL 5\nM1: T MW 0\nL MW 2\nL 3\n+I\nT MW 2\nL MW 0\nLOOP M1\nL MW 2\n", nullptr,
     {{10, 0u, {}, ""}, {11, 15u, {}, ""}}},
    {"JumpListPicksAnEntry", "L 1\nSPL LST\nSPA SEG0\nSPA SEG1\nLST: L 99\nSPA ENDE\nSEG0: L 10\nSPA ENDE\nSEG1: L 11\nENDE: NOP 0\n",
     "L 1\nJL LST\nJU SEG0\nJU SEG1\nLST: L 99\nJU ENDE\nSEG0: L 10\nJU ENDE\nSEG1: L 11\nENDE: NOP 0\n",
     {{0, 11u, {}, ""}}},
    {"JumpListPastItsEntries", "L 2\nSPL LST\nSPA SEG0\nSPA SEG1\nLST: L 99\nSPA ENDE\nSEG0: L 10\nSPA ENDE\nSEG1: L 11\nENDE: NOP 0\n",
     "L 2\nJL LST\nJU SEG0\nJU SEG1\nLST: L 99\nJU ENDE\nSEG0: L 10\nJU ENDE\nSEG1: L 11\nENDE: NOP 0\n",
     {{0, 99u, {}, ""}}},
};
INSTANTIATE_TEST_SUITE_P(Spruenge, Befehlsfamilie, ::testing::ValuesIn(kSpruengeNeu),
                         [](const auto& info) { return std::string(info.param.name); });

// L STW loads RLO, OS, OV, CC 0, CC 1 and BR (an S7-300 reads /FC, STA and OR as 0); T STW writes
// the status word. + <constant> changes no status bit; + <INT> keeps ACCU 1-H.
const Fall kStatuswort[] = {
    {"LoadStatusWord", "L 32767\nL 1\n+I\nSET\nSAVE\nL STW\n", nullptr, {{6, 0x172u, 0x00008000u, ""}}},
    {"TransferStatusWord", "L W#16#01F3\nT STW\n", nullptr, {{2, {}, {}, "1 1 1 1 1 0 0 1 1"}}},
    {"AddIntConstantKeepsStatus", "L 32767\n+ 1\n", nullptr, {{2, 0x00008000u, {}, "- - - 0 0 - - - -"}}},
    {"AddIntConstantKeepsHighWord", "L L#131071\n+ 1\nL 3\n+ -5\n", nullptr,
     {{2, 0x00010000u, {}, ""}, {4, 0x0000FFFEu, {}, ""}}},
    {"AddDintConstant", "L L#2147483647\n+ L#1\n", nullptr, {{2, 0x80000000u, {}, "- - - 0 0 - - - -"}}},
};
INSTANTIATE_TEST_SUITE_P(Statuswort, Befehlsfamilie, ::testing::ValuesIn(kStatuswort),
                         [](const auto& info) { return std::string(info.param.name); });

// Shifts: CC 1 takes the last bit shifted out, CC 0 and OV become 0; SLW/SRW/SSI keep ACCU 1-H;
// more than 16 (32) places give 0 (the sign for SSI/SSD); rotations past 32 take
// ((n - 1) mod 32) + 1 places; RLDA/RRDA rotate through CC 1; a count of 0 changes nothing.
const Fall kSchieben[] = {
    {"ShiftLeftWord", "L W#16#F00F\nSLW 3\n", nullptr, {{2, 0x00008078u, {}, "- 1 0 0 - - - - -"}}},
    {"ShiftRightWord", "L W#16#F00F\nSRW 4\n", nullptr, {{2, 0x00000F00u, {}, "- 1 0 0 - - - - -"}}},
    {"ShiftSignedInt", "L W#16#8004\nSSI 2\n", nullptr, {{2, 0x0000E001u, {}, "- 0 0 0 - - - - -"}}},
    {"ShiftWordByAccu2PastSixteen", "L 17\nL W#16#FFFF\nSLW\n", nullptr, {{3, 0u, {}, "- 0 0 0 - - - - -"}}},
    {"ShiftSignedIntPastSixteen", "L 20\nL W#16#8000\nSSI\n", nullptr, {{3, 0x0000FFFFu, {}, "- 1 0 0 - - - - -"}}},
    {"ShiftLeftDouble", "L DW#16#80000001\nSLD 4\n", nullptr, {{2, 0x00000010u, {}, "- 0 0 0 - - - - -"}}},
    {"ShiftRightDouble", "L DW#16#80000001\nSRD 1\n", nullptr, {{2, 0x40000000u, {}, "- 1 0 0 - - - - -"}}},
    {"ShiftSignedDouble", "L DW#16#80000000\nSSD 4\n", nullptr, {{2, 0xF8000000u, {}, "- 0 0 0 - - - - -"}}},
    {"RotateLeft", "L DW#16#F0000001\nRLD 4\n", nullptr, {{2, 0x0000001Fu, {}, "- 1 0 0 - - - - -"}}},
    {"RotateRight", "L DW#16#000000A5\nRRD 8\n", nullptr, {{2, 0xA5000000u, {}, "- 1 0 0 - - - - -"}}},
    {"RotateLeftByAccu2PastThirtyTwo", "L 36\nL DW#16#00000001\nRLD\n", nullptr, {{3, 0x00000010u, {}, "- 0 0 0 - - - - -"}}},
    {"RotateLeftThroughCc1", "L 0\nL 1\n<I\nL DW#16#80000001\nRLDA\nRLDA\n", nullptr,
     {{5, 0x00000002u, {}, "- 1 0 0 - - - - -"}, {6, 0x00000005u, {}, "- 0 0 0 - - - - -"}}},
    {"RotateRightThroughCc1", "L 1\nL 0\n>I\nL DW#16#00000002\nRRDA\n", nullptr,
     {{5, 0x80000001u, {}, "- 0 0 0 - - - - -"}}},
    {"ShiftByZeroChangesNothing", "L 1\nL 2\n<I\nL 0\nL W#16#1234\nSLW\n", nullptr,
     {{6, 0x00001234u, {}, "- 0 1 - - - - - -"}}},
};
INSTANTIATE_TEST_SUITE_P(Schieben, Befehlsfamilie, ::testing::ValuesIn(kSchieben),
                         [](const auto& info) { return std::string(info.param.name); });

// Accumulators of the S7-300 (PUSH copies ACCU 1 into ACCU 2, POP ACCU 2 into ACCU 1), INC/DEC
// on ACCU 1-LL, complements, byte swaps; none of them touches the status word.
const Fall kAkkus[] = {
    {"Push", "L 1\nL 2\nPUSH\n", nullptr, {{3, 2u, 2u, ""}}},
    {"Pop", "L 1\nL 2\nPOP\n", nullptr, {{3, 1u, 1u, ""}}},
    {"Tak", "L 1\nL 2\nTAK\n", nullptr, {{3, 1u, 2u, ""}}},
    {"IncWithoutCarry", "L W#16#12FF\nINC 1\n", nullptr, {{2, 0x00001200u, {}, ""}}},
    {"DecWithoutBorrow", "L 0\nDEC 1\n", nullptr, {{2, 0x000000FFu, {}, ""}}},
    {"InvertInt", "L L#65776\nINVI\n", nullptr, {{2, 0x0001FF0Fu, {}, ""}}},
    {"InvertDint", "L DW#16#0F0F0F0F\nINVD\n", nullptr, {{2, 0xF0F0F0F0u, {}, ""}}},
    {"NegateReal", "L 1.5\nNEGR\n", nullptr, {{2, 0xBFC00000u, {}, ""}}},
    {"AbsoluteReal", "L -2.0\nABS\n", nullptr, {{2, 0x40000000u, {}, ""}}},
    {"SwapWordBytes", "L DW#16#12345678\nTAW\n", "L DW#16#12345678\nCAW\n", {{2, 0x12347856u, {}, ""}}},
    {"SwapDoubleWordBytes", "L DW#16#12345678\nTAD\n", "L DW#16#12345678\nCAD\n", {{2, 0x78563412u, {}, ""}}},
};
INSTANTIATE_TEST_SUITE_P(Akkus, Befehlsfamilie, ::testing::ValuesIn(kAkkus),
                         [](const auto& info) { return std::string(info.param.name); });

// BCD conversions (sign in bits 12-15 or 28-31; out of range: OV and OS, ACCU 1 stays), rounding
// up and down, and the REAL functions with the status of their result.
const Fall kWandeln[] = {
    {"IntToBcd", "L -123\nITB\n", nullptr, {{2, 0x0000F123u, {}, "- - - 0 0 - - - -"}}},
    {"IntToBcdOutOfRange", "L 1000\nITB\n", nullptr, {{2, 0x000003E8u, {}, "- - - 1 1 - - - -"}}},
    {"BcdToInt", "L W#16#F123\nBTI\nL W#16#0999\nBTI\n", nullptr, {{2, 0x0000FF85u, {}, ""}, {4, 0x000003E7u, {}, ""}}},
    {"DintToBcd", "L L#-1234567\nDTB\n", nullptr, {{2, 0xF1234567u, {}, "- - - 0 0 - - - -"}}},
    {"DintToBcdOutOfRange", "L L#10000000\nDTB\n", nullptr, {{2, 0x00989680u, {}, "- - - 1 1 - - - -"}}},
    {"BcdToDint", "L DW#16#F1234567\nBTD\n", nullptr, {{2, 0xFFED2979u, {}, ""}}},
    {"RoundUp", "L 2.1\nRND+\nL -2.1\nRND+\n", nullptr, {{2, 3u, {}, ""}, {4, 0xFFFFFFFEu, {}, ""}}},
    {"RoundDown", "L 2.9\nRND-\nL -2.1\nRND-\n", nullptr, {{2, 2u, {}, ""}, {4, 0xFFFFFFFDu, {}, ""}}},
    {"Square", "L 3.0\nSQR\n", nullptr, {{2, 0x41100000u, {}, "- 1 0 0 0 - - - -"}}},
    {"SquareRoot", "L 16.0\nSQRT\n", nullptr, {{2, 0x40800000u, {}, "- 1 0 0 0 - - - -"}}},
    {"SquareRootOfNegativeIsNaN", "L -1.0\nSQRT\n", nullptr, {{2, {}, {}, "- 1 1 1 1 - - - -"}}},
    {"Exponential", "L 0.0\nEXP\n", nullptr, {{2, 0x3F800000u, {}, "- 1 0 0 0 - - - -"}}},
    {"LogarithmOfOne", "L 1.0\nLN\n", nullptr, {{2, 0u, {}, "- 0 0 0 0 - - - -"}}},
    {"LogarithmOfZero", "L 0.0\nLN\n", nullptr, {{2, 0xFF800000u, {}, "- 0 1 1 1 - - - -"}}},
    {"SineCosineTangent", "L 0.0\nSIN\nL 0.0\nCOS\nL 0.0\nTAN\n", nullptr,
     {{2, 0u, {}, ""}, {4, 0x3F800000u, {}, ""}, {6, 0u, {}, "- 0 0 0 0 - - - -"}}},
    {"ArcFunctions", "L 1.0\nASIN\nL 1.0\nACOS\nL 1.0\nATAN\n", nullptr,
     {{2, 0x3FC90FDBu, {}, ""}, {4, 0u, {}, ""}, {6, 0x3F490FDBu, {}, "- 1 0 0 0 - - - -"}}},
    {"ArcSineOutOfRange", "L 2.0\nASIN\n", nullptr, {{2, {}, {}, "- 1 1 1 1 - - - -"}}},
    {"ExponentialPastTheRange", "L 100.0\nEXP\nL -1.0e30\nSQR\n", nullptr,
     {{2, 0x7F800000u, {}, "- 1 0 1 1 - - - -"}, {4, 0x7F800000u, {}, "- 1 0 1 1 - - - -"}}},
    {"ExponentialUnderflow", "L -100.0\nEXP\n", nullptr, {{2, {}, {}, "- 0 0 1 1 - - - -"}}},
};
INSTANTIATE_TEST_SUITE_P(Wandeln, Befehlsfamilie, ::testing::ValuesIn(kWandeln),
                         [](const auto& info) { return std::string(info.param.name); });

// Word logic: CC 1 is 1 when the result (its low word for UW/OW/XOW) is not 0, CC 0 and OV become 0;
// the word operations keep ACCU 1-H. Timer and counter operations end the logic string.
const Fall kWortUndZeit[] = {
    {"AndWordKeepsHighWord", "L W#16#00FF\nL L#983055\nUW\n", "L W#16#00FF\nL L#983055\nAW\n",
     {{3, 0x000F000Fu, {}, "- 1 0 0 - - - - -"}}},
    {"AndWordWithConstantShowsTheLowWord", "L DW#16#FFFF0000\nUW W#16#00FF\n", "L DW#16#FFFF0000\nAW W#16#00FF\n",
     {{2, 0xFFFF0000u, {}, "- 0 0 0 - - - - -"}}},
    {"ExclusiveOrDoubleToZero", "L 32767\nL 1\n+I\nL DW#16#FFFFFFFF\nXOD DW#16#FFFFFFFF\n", nullptr,
     {{5, 0u, {}, "- 0 0 0 1 - - - -"}}},
    {"OrDouble", "L DW#16#F0000000\nL DW#16#0000000F\nOD\n", nullptr, {{3, 0xF000000Fu, {}, "- 1 0 0 - - - - -"}}},
    {"TimerStartEndsTheString", "U E 0.0\nL S5T#1S\nSE T 1\n", "A I 0.0\nL S5T#1S\nSD T 1\n",
     {{3, {}, {}, "- - - - - 0 1 1 0"}}, 0x01},
    {"CounterEndsTheString", "U E 0.0\nZV Z 1\nL Z 1\n", "A I 0.0\nCU C 1\nL C 1\n",
     {{2, {}, {}, "- - - - - 0 1 1 0"}, {3, 1u, {}, ""}}, 0x01},
};
INSTANTIATE_TEST_SUITE_P(WortUndZeit, Befehlsfamilie, ::testing::ValuesIn(kWortUndZeit),
                         [](const auto& info) { return std::string(info.param.name); });

// An invalid BCD digit is a programming error: the controller goes to STOP.
TEST_F(S7Semantik, InvalidBcdStopsTheController) {
  for (const char* quelle : {"L W#16#00A0\nBTI\n", "L DW#16#0000000F\nBTD\n"}) {
    SoftSps sps;
    Ausfuehren(quelle, nullptr, Mnemonik::Deutsch, 0, sps);
    EXPECT_FALSE(sps.ImRun()) << quelle;
  }
}

}  // namespace
