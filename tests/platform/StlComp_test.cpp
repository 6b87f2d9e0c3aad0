// The statement-list compiler: every emitted instruction decodes back to its statement through
// the independent disassembler of the tests; block files, checksum, errors and the library calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "Mc7Decoder.h"
#include "QS7Comp.h"

namespace {

using platform::stlcomp::Mnemonik;

struct Zeile {
  const char* deutsch;
  const char* englisch;
  const char* erwartetDe;  // what the disassembler gives back
  const char* erwartetEn;
};

const Zeile kZeilen[] = {
    {"U E 0.0", "A I 0.0", "U E 0.0", "A I 0.0"},
    {"UN A 1.7", "AN Q 1.7", "UN A 1.7", "AN Q 1.7"},
    {"O M 300.3", "O M 300.3", "O M 300.3", "O M 300.3"},
    {"ON E 2.1", "ON I 2.1", "ON E 2.1", "ON I 2.1"},
    {"X M 0.1", "X M 0.1", "X M 0.1", "X M 0.1"},
    {"XN M 0.2", "XN M 0.2", "XN M 0.2", "XN M 0.2"},
    {"= M 10.0", "= M 10.0", "= M 10.0", "= M 10.0"},
    {"S A 4.1", "S Q 4.1", "S A 4.1", "S Q 4.1"},
    {"R M 5.5", "R M 5.5", "R M 5.5", "R M 5.5"},
    {"FP M 20.0", "FP M 20.0", "FP M 20.0", "FP M 20.0"},
    {"FN M 20.1", "FN M 20.1", "FN M 20.1", "FN M 20.1"},
    {"U(", "A(", "U(", "A("},
    {"UN(", "AN(", "UN(", "AN("},
    {"O(", "O(", "O(", "O("},
    {"ON(", "ON(", "ON(", "ON("},
    {"X(", "X(", "X(", "X("},
    {"XN(", "XN(", "XN(", "XN("},
    {")", ")", ")", ")"},
    {"O", "O", "O", "O"},
    {"NOT", "NOT", "NOT", "NOT"},
    {"SET", "SET", "SET", "SET"},
    {"CLR", "CLR", "CLR", "CLR"},
    {"L EB 3", "L IB 3", "L EB 3", "L IB 3"},
    {"L AW 4", "L QW 4", "L AW 4", "L QW 4"},
    {"L MD 1000", "L MD 1000", "L MD 1000", "L MD 1000"},
    {"L PEW 256", "L PIW 256", "L PEW 256", "L PIW 256"},
    {"T PAB 7", "T PQB 7", "T PAB 7", "T PQB 7"},
    {"T MW 12", "T MW 12", "T MW 12", "T MW 12"},
    {"T AD 8", "T QD 8", "T AD 8", "T QD 8"},
    {"L -5", "L -5", "L -5", "L -5"},
    {"L 40000", "L 40000", "L L#40000", "L L#40000"},
    {"L L#-70000", "L L#-70000", "L L#-70000", "L L#-70000"},
    {"L 1.5", "L 1.5", "L 1.500000e+00", "L 1.500000e+00"},
    {"L -2.0e3", "L -2.0e3", "L -2.000000e+03", "L -2.000000e+03"},
    {"L B#16#1F", "L B#16#1F", "L B#16#1F", "L B#16#1F"},
    {"L W#16#00ff", "L W#16#00ff", "L W#16#00FF", "L W#16#00FF"},
    {"L DW#16#12345678", "L DW#16#12345678", "L DW#16#12345678", "L DW#16#12345678"},
    {"L 2#1010", "L 2#1010", "L 2#0000000000001010", "L 2#0000000000001010"},
    {"L C#123", "L C#123", "L C#123", "L C#123"},
    {"L S5T#2S", "L S5T#2S", "L S5T#2S", "L S5T#2S"},
    {"L S5T#1M30S", "L S5T#1M30S", "L S5T#90S", "L S5T#90S"},
    {"L T#1S500MS", "L T#1S500MS", "L T#1500MS", "L T#1500MS"},
    {"L 'AB'", "L 'AB'", "L 'AB'", "L 'AB'"},
    {"L 'ABCD'", "L 'ABCD'", "L 'ABCD'", "L 'ABCD'"},
    {"L B#(1, 2)", "L B#(1, 2)", "L B#(1, 2)", "L B#(1, 2)"},
    {"L B#(1,2,3,4)", "L B#(1,2,3,4)", "L B#(1, 2, 3, 4)", "L B#(1, 2, 3, 4)"},
    {"L P#M 2.3", "L P#M 2.3", "L P#M 2.3", "L P#M 2.3"},
    {"==I", "==I", "==I", "==I"},
    {"<>I", "<>I", "<>I", "<>I"},
    {">I", ">I", ">I", ">I"},
    {"<I", "<I", "<I", "<I"},
    {">=D", ">=D", ">=D", ">=D"},
    {"<=R", "<=R", "<=R", "<=R"},
    {"+I", "+I", "+I", "+I"},
    {"-I", "-I", "-I", "-I"},
    {"*I", "*I", "*I", "*I"},
    {"/I", "/I", "/I", "/I"},
    {"+D", "+D", "+D", "+D"},
    {"-D", "-D", "-D", "-D"},
    {"*D", "*D", "*D", "*D"},
    {"/D", "/D", "/D", "/D"},
    {"MOD", "MOD", "MOD", "MOD"},
    {"+R", "+R", "+R", "+R"},
    {"-R", "-R", "-R", "-R"},
    {"*R", "*R", "*R", "*R"},
    {"/R", "/R", "/R", "/R"},
    {"UW", "AW", "UW", "AW"},
    {"OW", "OW", "OW", "OW"},
    {"XOW", "XOW", "XOW", "XOW"},
    {"UD", "AD", "UD", "AD"},
    {"OD", "OD", "OD", "OD"},
    {"XOD", "XOD", "XOD", "XOD"},
    {"UW W#16#0F0F", "AW W#16#0F0F", "UW W#16#0F0F", "AW W#16#0F0F"},
    {"OD DW#16#80000001", "OD DW#16#80000001", "OD DW#16#80000001", "OD DW#16#80000001"},
    {"ITD", "ITD", "ITD", "ITD"},
    {"DTR", "DTR", "DTR", "DTR"},
    {"RND", "RND", "RND", "RND"},
    {"TRUNC", "TRUNC", "TRUNC", "TRUNC"},
    {"NEGI", "NEGI", "NEGI", "NEGI"},
    {"INVI", "INVI", "INVI", "INVI"},
    {"TAK", "TAK", "TAK", "TAK"},
    {"INC 3", "INC 3", "INC 3", "INC 3"},
    {"BEB", "BEC", "BEB", "BEC"},
    {"BEA", "BEU", "BEA", "BEU"},
    {"UC FC 12", "UC FC 12", "UC FC 12", "UC FC 12"},
    {"UC FC 300", "UC FC 300", "UC FC 300", "UC FC 300"},
    {"CC FC 7", "CC FC 7", "CC FC 7", "CC FC 7"},
    {"CC FC 1000", "CC FC 1000", "CC FC 1000", "CC FC 1000"},
    {"SI T 1", "SP T 1", "SI T 1", "SP T 1"},
    {"SV T 2", "SE T 2", "SV T 2", "SE T 2"},
    {"SE T 3", "SD T 3", "SE T 3", "SD T 3"},
    {"SS T 4", "SS T 4", "SS T 4", "SS T 4"},
    {"SA T 5", "SF T 5", "SA T 5", "SF T 5"},
    {"SE T 300", "SD T 300", "SE T 300", "SD T 300"},
    {"U T 6", "A T 6", "U T 6", "A T 6"},
    {"UN T 6", "AN T 6", "UN T 6", "AN T 6"},
    {"X T 6", "X T 6", "X T 6", "X T 6"},
    {"R T 6", "R T 6", "R T 6", "R T 6"},
    {"FR T 6", "FR T 6", "FR T 6", "FR T 6"},
    {"L T 6", "L T 6", "L T 6", "L T 6"},
    {"LC T 6", "LC T 6", "LC T 6", "LC T 6"},
    {"ZV Z 1", "CU C 1", "ZV Z 1", "CU C 1"},
    {"ZR Z 1", "CD C 1", "ZR Z 1", "CD C 1"},
    {"S Z 1", "S C 1", "S Z 1", "S C 1"},
    {"R Z 1", "R C 1", "R Z 1", "R C 1"},
    {"U Z 1", "A C 1", "U Z 1", "A C 1"},
    {"UN Z 1", "AN C 1", "UN Z 1", "AN C 1"},
    {"L Z 1", "L C 1", "L Z 1", "L C 1"},
    {"LC Z 1", "LC C 1", "LC Z 1", "LC C 1"},
    {"NOP 0", "NOP 0", "NOP 0", "NOP 0"},
    // Status-bit checks with every logic operation.
    {"U OV", "A OV", "U OV", "A OV"},
    {"UN OS", "AN OS", "UN OS", "AN OS"},
    {"O ==0", "O ==0", "O ==0", "O ==0"},
    {"ON <>0", "ON <>0", "ON <>0", "ON <>0"},
    {"X >0", "X >0", "X >0", "X >0"},
    {"XN <0", "XN <0", "XN <0", "XN <0"},
    {"U >=0", "A >=0", "U >=0", "A >=0"},
    {"U <=0", "A <=0", "U <=0", "A <=0"},
    {"O UO", "O UO", "O UO", "O UO"},
    {"U BIE", "A BR", "U BIE", "A BR"},
    {"XN BIE", "XN BR", "XN BIE", "XN BR"},
    // Status word, constants added, accumulators.
    {"L STW", "L STW", "L STW", "L STW"},
    {"T STW", "T STW", "T STW", "T STW"},
    {"+ 20", "+ 20", "+ 20", "+ 20"},
    {"+ -7", "+ -7", "+ -7", "+ -7"},
    {"+ L#5", "+ L#5", "+ L#5", "+ L#5"},
    {"+ L#-100000", "+ L#-100000", "+ L#-100000", "+ L#-100000"},
    {"PUSH", "PUSH", "PUSH", "PUSH"},
    {"POP", "POP", "POP", "POP"},
    {"DEC 7", "DEC 7", "DEC 7", "DEC 7"},
    {"INVD", "INVD", "INVD", "INVD"},
    {"NEGD", "NEGD", "NEGD", "NEGD"},
    {"NEGR", "NEGR", "NEGR", "NEGR"},
    {"ABS", "ABS", "ABS", "ABS"},
    {"TAW", "CAW", "TAW", "CAW"},
    {"TAD", "CAD", "TAD", "CAD"},
    // Conversions and REAL functions.
    {"BTI", "BTI", "BTI", "BTI"},
    {"ITB", "ITB", "ITB", "ITB"},
    {"BTD", "BTD", "BTD", "BTD"},
    {"DTB", "DTB", "DTB", "DTB"},
    {"RND+", "RND+", "RND+", "RND+"},
    {"RND-", "RND-", "RND-", "RND-"},
    {"SQR", "SQR", "SQR", "SQR"},
    {"SQRT", "SQRT", "SQRT", "SQRT"},
    {"EXP", "EXP", "EXP", "EXP"},
    {"LN", "LN", "LN", "LN"},
    {"SIN", "SIN", "SIN", "SIN"},
    {"COS", "COS", "COS", "COS"},
    {"TAN", "TAN", "TAN", "TAN"},
    {"ASIN", "ASIN", "ASIN", "ASIN"},
    {"ACOS", "ACOS", "ACOS", "ACOS"},
    {"ATAN", "ATAN", "ATAN", "ATAN"},
    // Shifts and rotations, by a count or by ACCU 2-LL.
    {"SLW 3", "SLW 3", "SLW 3", "SLW 3"},
    {"SLW", "SLW", "SLW", "SLW"},
    {"SRW 15", "SRW 15", "SRW 15", "SRW 15"},
    {"SRW", "SRW", "SRW", "SRW"},
    {"SSI 9", "SSI 9", "SSI 9", "SSI 9"},
    {"SSI", "SSI", "SSI", "SSI"},
    {"SLD 32", "SLD 32", "SLD 32", "SLD 32"},
    {"SLD", "SLD", "SLD", "SLD"},
    {"SRD 17", "SRD 17", "SRD 17", "SRD 17"},
    {"SRD", "SRD", "SRD", "SRD"},
    {"SSD 2", "SSD 2", "SSD 2", "SSD 2"},
    {"SSD", "SSD", "SSD", "SSD"},
    {"RLD 31", "RLD 31", "RLD 31", "RLD 31"},
    {"RLD", "RLD", "RLD", "RLD"},
    {"RRD 8", "RRD 8", "RRD 8", "RRD 8"},
    {"RRD", "RRD", "RRD", "RRD"},
    {"RLDA", "RLDA", "RLDA", "RLDA"},
    {"RRDA", "RRDA", "RRDA", "RRDA"},
};

// Jumps decode back to their mnemonic (the target is checked by the source tests).
const Zeile kSprungZeilen[] = {
    {"SPO M1", "JO M1", "SPO", "JO"},
    {"SPS M1", "JOS M1", "SPS", "JOS"},
    {"SPU M1", "JUO M1", "SPU", "JUO"},
    {"SPBI M1", "JBI M1", "SPBI", "JBI"},
    {"SPBIN M1", "JNBI M1", "SPBIN", "JNBI"},
    {"SPBB M1", "JCB M1", "SPBB", "JCB"},
    {"SPBNB M1", "JNB M1", "SPBNB", "JNB"},
    {"SPZ M1", "JZ M1", "SPZ", "JZ"},
    {"SPMZ M1", "JMZ M1", "SPMZ", "JMZ"},
    {"LOOP M1", "LOOP M1", "LOOP", "LOOP"},
    {"SPL M1", "JL M1", "SPL", "JL"},
};

std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& worte) {
  std::vector<std::uint8_t> b;
  for (std::uint16_t w : worte) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w));
  }
  return b;
}

class StlZeile : public ::testing::TestWithParam<Zeile> {};

TEST_P(StlZeile, DecodesBackToTheSameStatementInBothMnemonicSets) {
  const Zeile& z = GetParam();
  for (bool englisch : {false, true}) {
    auto e = platform::stlcomp::ZeileUebersetzen(englisch ? z.englisch : z.deutsch,
                                                 englisch ? Mnemonik::Englisch : Mnemonik::Deutsch);
    ASSERT_EQ(e.fehler, platform::stlcomp::Fehler::Keiner) << (englisch ? z.englisch : z.deutsch);
    std::vector<std::uint8_t> b = Bytes(e.code);
    auto d = testhilfe::Mc7Disassemblieren(b.data(), b.size(), englisch);
    ASSERT_EQ(d.size(), 1u) << z.deutsch;
    EXPECT_EQ(d[0].text, englisch ? z.erwartetEn : z.erwartetDe);
    EXPECT_EQ(d[0].worte, e.code.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Befehle, StlZeile, ::testing::ValuesIn(kZeilen));
INSTANTIATE_TEST_SUITE_P(Spruenge, StlZeile, ::testing::ValuesIn(kSprungZeilen));

TEST(StlCompiler, MnemonicsOfTheOtherSetAreRefused) {
  EXPECT_NE(platform::stlcomp::ZeileUebersetzen("A I 0.0", Mnemonik::Deutsch).fehler,
            platform::stlcomp::Fehler::Keiner);
  EXPECT_NE(platform::stlcomp::ZeileUebersetzen("U E 0.0", Mnemonik::Englisch).fehler,
            platform::stlcomp::Fehler::Keiner);
}

TEST(StlCompiler, FaultyLinesGiveErrorAndColumn) {
  struct Fall {
    const char* zeile;
    platform::stlcomp::Fehler fehler;
    int spalte;
  };
  const Fall faelle[] = {
      {"QQ E 0.0", platform::stlcomp::Fehler::UnbekannteOperation, 1},
      {"  U E 0.8", platform::stlcomp::Fehler::FalscherOperand, 5},
      {"U E 70000.0", platform::stlcomp::Fehler::AdresseZuGross, 3},
      {"U", platform::stlcomp::Fehler::OperandFehlt, 2},
      {"NOT M 1.0", platform::stlcomp::Fehler::OperandZuviel, 5},
      {"T PEW 0", platform::stlcomp::Fehler::FalscherOperand, 3},
      {"L C#1000", platform::stlcomp::Fehler::FalscherOperand, 3},
      {"L 3000000000", platform::stlcomp::Fehler::AdresseZuGross, 3},
      {"SPB LANGEMARKE", platform::stlcomp::Fehler::FalscheMarke, 5},
      {"  ENT", platform::stlcomp::Fehler::NichtAusfuehrbar, 3},
      {"LEAVE", platform::stlcomp::Fehler::NichtAusfuehrbar, 1},
      {"SLW 16", platform::stlcomp::Fehler::FalscherOperand, 5},
      {"SSI 16", platform::stlcomp::Fehler::FalscherOperand, 5},
      {"SLD 33", platform::stlcomp::Fehler::FalscherOperand, 5},
      {"RRDA 1", platform::stlcomp::Fehler::OperandZuviel, 6},
      {"+ 1.5", platform::stlcomp::Fehler::FalscherOperand, 3},
      {"+ W#16#10", platform::stlcomp::Fehler::FalscherOperand, 3},
      {"U BR", platform::stlcomp::Fehler::FalscherOperand, 3},
      {"T STX", platform::stlcomp::Fehler::FalscherOperand, 3},
  };
  for (const Fall& f : faelle) {
    auto e = platform::stlcomp::ZeileUebersetzen(f.zeile, Mnemonik::Deutsch);
    EXPECT_EQ(e.fehler, f.fehler) << f.zeile;
    EXPECT_EQ(e.fehlerSpalte, f.spalte) << f.zeile;
  }
}

TEST(StlCompiler, StatusBitsJumpsAndSwapsOfTheOtherSetAreRefused) {
  for (const char* zeile : {"A BIE", "SPO M1", "SPBB M1", "SPL M1", "TAW", "TAD"}) {
    EXPECT_NE(platform::stlcomp::ZeileUebersetzen(zeile, Mnemonik::Englisch).fehler, platform::stlcomp::Fehler::Keiner)
        << zeile;
  }
  for (const char* zeile : {"U BR", "JO M1", "JCB M1", "JL M1", "CAW", "CAD"}) {
    EXPECT_NE(platform::stlcomp::ZeileUebersetzen(zeile, Mnemonik::Deutsch).fehler, platform::stlcomp::Fehler::Keiner)
        << zeile;
  }
}

// A jump list is followed by SPA jumps only, up to its own label.
TEST(StlCompiler, JumpListTakesOnlyUnconditionalJumps) {
  const char* gut = "FUNCTION FC1\nBEGIN\nL MB 0\nSPL LST\nSPA M0\nSPA M1\nLST: L 9\nM0: L 0\nM1: L 1\nEND_FUNCTION\n";
  auto r = platform::stlcomp::QuelleUebersetzen(gut, Mnemonik::Deutsch);
  ASSERT_TRUE(r.fehler.empty());
  std::vector<std::uint8_t> bytes = Bytes(r.bausteine[0].code);
  auto d = testhilfe::Mc7Disassemblieren(bytes.data(), bytes.size(), false);
  ASSERT_GE(d.size(), 5u);
  EXPECT_EQ(d[1].text, "SPL");
  EXPECT_EQ(d[1].sprungZiel, static_cast<long>(d[4].wort));
  EXPECT_EQ(d[2].sprungZiel, static_cast<long>(d[5].wort));
  const char* schlecht = "FUNCTION FC1\nBEGIN\nL MB 0\nSPL LST\nSPB M0\nLST: L 9\nM0: L 0\nEND_FUNCTION\n";
  auto f = platform::stlcomp::QuelleUebersetzen(schlecht, Mnemonik::Deutsch);
  ASSERT_EQ(f.fehler.size(), 1u);
  EXPECT_EQ(f.fehler[0].zeile, 4);
  EXPECT_EQ(f.fehler[0].fehler, platform::stlcomp::Fehler::FalscheSprungliste);
}

// What a statement addresses, for the checks of a caller against its controller's memory.
TEST(StlCompiler, StatementsTellWhatTheyAddress) {
  using platform::stlcomp::OperandBereich;
  struct Fall {
    const char* zeile;
    Mnemonik m;
    OperandBereich bereich;
    std::uint32_t adresse;
    std::uint8_t bytes;
    int spalte;
  };
  const Fall faelle[] = {
      {"U E 128.0", Mnemonik::Deutsch, OperandBereich::Eingang, 128, 0, 3},
      {"M1:  A Q 3.1", Mnemonik::Englisch, OperandBereich::Ausgang, 3, 0, 8},
      {"L MD 2046", Mnemonik::Deutsch, OperandBereich::Merker, 2046, 4, 3},
      {"T PAW 1022", Mnemonik::Deutsch, OperandBereich::PeripherieAusgang, 1022, 2, 3},
      {"L PIB 7", Mnemonik::Englisch, OperandBereich::PeripherieEingang, 7, 1, 3},
      {"SE T 300", Mnemonik::Deutsch, OperandBereich::Zeit, 300, 0, 4},
      {"CU C 256", Mnemonik::Englisch, OperandBereich::Zaehler, 256, 0, 4},
      {"UC FC 3", Mnemonik::Deutsch, OperandBereich::Baustein, 3, 0, 4},
      {"  UC FB 3", Mnemonik::Deutsch, OperandBereich::Unbekannt, 0, 0, 6},
      {"  NOT", Mnemonik::Deutsch, OperandBereich::Keiner, 0, 0, 3},
      {"L 5", Mnemonik::Deutsch, OperandBereich::Konstante, 0, 0, 3},
      {"SLW 3", Mnemonik::Deutsch, OperandBereich::Konstante, 0, 0, 5},
      {" NOT", Mnemonik::Deutsch, OperandBereich::Keiner, 0, 0, 2},
      {"JU M1", Mnemonik::Englisch, OperandBereich::Marke, 0, 0, 4},
      {"A OV", Mnemonik::Englisch, OperandBereich::Status, 0, 0, 3},
      {"L STW", Mnemonik::Deutsch, OperandBereich::Status, 0, 0, 3},
  };
  for (const Fall& f : faelle) {
    auto e = platform::stlcomp::ZeileUebersetzen(f.zeile, f.m);
    ASSERT_EQ(e.fehler, platform::stlcomp::Fehler::Keiner) << f.zeile;
    EXPECT_EQ(e.zugriff.bereich, f.bereich) << f.zeile;
    EXPECT_EQ(e.zugriff.adresse, f.adresse) << f.zeile;
    EXPECT_EQ(e.zugriff.bytes, f.bytes) << f.zeile;
    EXPECT_EQ(e.zugriff.spalte, f.spalte) << f.zeile;
  }
}

TEST(StlCompiler, CommentsLabelsAndTextOfTheLine) {
  auto leer = platform::stlcomp::ZeileUebersetzen("   // nur Kommentar", Mnemonik::Deutsch);
  EXPECT_EQ(leer.fehler, platform::stlcomp::Fehler::Keiner);
  EXPECT_FALSE(leer.istAnweisung);
  auto e = platform::stlcomp::ZeileUebersetzen("m001:  u  e 1.2;  // Kommentar", Mnemonik::Deutsch);
  ASSERT_EQ(e.fehler, platform::stlcomp::Fehler::Keiner);
  EXPECT_EQ(e.marke, "M001");
  EXPECT_EQ(e.text, "M001: U E 1.2");
}

// A whole block: jumps land on their labels, brackets balance, the block ends in BE.
TEST(StlCompiler, SourceWithJumpsResolvesTargetsAndEndsInBE) {
  const char* quelle =
      "FUNCTION FC 5 : VOID\nTITLE=Test\nBEGIN\nNETWORK\nTITLE=\n"
      "      U E 0.0\n      SPB M1\n      L 1\n      T MW 2\n      SPA M2\n"
      "M1:   L 2\n      T MW 2\nM2:   U(\n      O M 0.0\n      )\n      = M 1.0\n"
      "END_FUNCTION\n";
  auto r = platform::stlcomp::QuelleUebersetzen(quelle, Mnemonik::Deutsch);
  ASSERT_TRUE(r.fehler.empty());
  ASSERT_EQ(r.bausteine.size(), 1u);
  const auto& b = r.bausteine[0];
  EXPECT_EQ(b.typ, platform::stlcomp::kBausteinFC);
  EXPECT_EQ(b.nummer, 5);
  EXPECT_EQ(b.code.back(), 0x6500);
  std::vector<std::uint8_t> bytes = Bytes(b.code);
  auto d = testhilfe::Mc7Disassemblieren(bytes.data(), bytes.size(), false);
  ASSERT_EQ(d.size(), 12u);
  EXPECT_EQ(d[1].text, "SPB");
  EXPECT_EQ(d[1].sprungZiel, static_cast<long>(d[5].wort));  // M1: L 2
  EXPECT_EQ(d[4].text, "SPA");
  EXPECT_EQ(d[4].sprungZiel, static_cast<long>(d[7].wort));  // M2: U(
  EXPECT_EQ(d[11].text, "BE");
}

TEST(StlCompiler, SourceErrorsCarryLineAndColumn) {
  const char* quelle =
      "FUNCTION FC1\nBEGIN\nU E 0.0\nSPB XX\nU(\nQQ\nEND_FUNCTION\n";
  auto r = platform::stlcomp::QuelleUebersetzen(quelle, Mnemonik::Deutsch);
  ASSERT_EQ(r.fehler.size(), 3u);
  EXPECT_EQ(r.fehler[0].zeile, 6);  // unknown operation
  EXPECT_EQ(r.fehler[0].fehler, platform::stlcomp::Fehler::UnbekannteOperation);
  EXPECT_EQ(r.fehler[1].zeile, 4);  // unknown label
  EXPECT_EQ(r.fehler[2].fehler, platform::stlcomp::Fehler::Klammerfehler);
}

// The checksum of a block file recomputed independently from the published rule.
std::uint16_t CrcBitweise(const std::vector<std::uint8_t>& eingabe) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : eingabe) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x9003)
                                                      : static_cast<std::uint16_t>(crc << 1);
  }
  return crc == 0 ? 1 : crc;
}

TEST(Mc7Datei, HeaderLengthsFooterAndChecksumAreRight) {
  auto r = platform::stlcomp::QuelleUebersetzen(
      "ORGANIZATION_BLOCK OB1\nVAR_TEMP\n temp1: ARRAY[1..22] OF BYTE\nEND_VAR\nBEGIN\nUC FC3\n"
      "END_ORGANIZATION_BLOCK\n",
      Mnemonik::Deutsch);
  ASSERT_TRUE(r.fehler.empty());
  std::vector<std::uint8_t> d = platform::stlcomp::Mc7DateiErzeugen(r.bausteine[0]);
  ASSERT_GE(d.size(), 72u);
  EXPECT_EQ(d[0], 'p');
  EXPECT_EQ(d[1], 'p');
  EXPECT_EQ(d[5], 8);
  EXPECT_EQ(d[6] << 8 | d[7], 1);
  std::uint32_t laenge = static_cast<std::uint32_t>(d[8] << 24 | d[9] << 16 | d[10] << 8 | d[11]);
  EXPECT_EQ(laenge, d.size());
  EXPECT_EQ(d[32] << 8 | d[33], 22);
  std::size_t code = static_cast<std::size_t>(d[34] << 8 | d[35]);
  ASSERT_EQ(code, 8u);  // UC FC3 (3 words) and BE
  EXPECT_EQ(std::vector<std::uint8_t>(d.begin() + 36, d.begin() + 44),
            (std::vector<std::uint8_t>{0x3D, 0x03, 0x70, 0x0B, 0x00, 0x02, 0x65, 0x00}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[laenge - 20]), 3), "OB1");
  std::vector<std::uint8_t> eingabe = {static_cast<std::uint8_t>((d[3] >> 6) & 1), d[5], d[34], d[35]};
  eingabe.insert(eingabe.end(), d.begin() + 36, d.begin() + 36 + static_cast<long>(code));
  EXPECT_EQ(d[laenge - 10] << 8 | d[laenge - 9], CrcBitweise(eingabe));
  d[0] = 'x';
  EXPECT_EQ(platform::stlcomp::Mc7Pruefsumme(d.data(), d.size()), 0);
}

class QS7CompTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner_ = std::filesystem::temp_directory_path() /
              ("stlcomp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
  }
  void TearDown() override {
    std::filesystem::remove_all(ordner_);
    platform::S7C_TabelleAufDeutschEinstellen();
  }
  std::string Schreiben(const std::string& name, const std::string& text) {
    std::string pfad = (ordner_ / name).string();
    std::ofstream(pfad) << text;
    return pfad;
  }
  std::filesystem::path ordner_;
};

TEST_F(QS7CompTest, CompilesAFileBesideItAndReadsTheBlockBack) {
  platform::S7C_TabelleAufEnglischEinstellen();
  std::string pfad = Schreiben("FC3.AWL", "FUNCTION FC3\nTITLE=...\n\nBEGIN\nNETWORK\nTITLE=...\n"
                                          "A I 0.0\n= M 10.0\nEND_FUNCTION\n");
  platform::S7C_Kontext kontext;
  int anzahl = 0;
  ASSERT_EQ(platform::S7C_MC7DateiAusAWLDateiErzeugen(-1, pfad.c_str(), &kontext, &anzahl, 0, 0), 1);
  EXPECT_EQ(anzahl, 1);
  EXPECT_EQ(platform::S7C_GetFehlerAnzahl(), 0);
  std::string mc7 = (ordner_ / "FC3.MC7").string();
  std::vector<std::uint8_t> puffer(5000);
  int laenge = 0;
  ASSERT_EQ(platform::S7C_ObjDateiLesenUndInBufferSchreiben(mc7.c_str(), puffer.data(), 5000, &laenge), 1);
  EXPECT_EQ(laenge, static_cast<int>(std::filesystem::file_size(mc7)));
  EXPECT_EQ(puffer[laenge - 10] << 8 | puffer[laenge - 9],
            platform::stlcomp::Mc7Pruefsumme(puffer.data(), static_cast<std::size_t>(laenge)));
  // A buffer too small for the file takes nothing.
  EXPECT_EQ(platform::S7C_ObjDateiLesenUndInBufferSchreiben(mc7.c_str(), puffer.data(), 20, &laenge), 0);
  EXPECT_EQ(laenge, 0);
}

TEST_F(QS7CompTest, AFaultySourceWritesNothingAndReportsLineAndColumn) {
  std::string pfad = Schreiben("FC4.AWL", "FUNCTION FC4\nBEGIN\nU E 0.0\n= M 9.9\nEND_FUNCTION\n");
  int anzahl = 7;
  EXPECT_EQ(platform::S7C_MC7DateiAusAWLDateiErzeugen(-1, pfad.c_str(), nullptr, &anzahl, 0, 0), 0);
  EXPECT_EQ(anzahl, 0);
  EXPECT_FALSE(std::filesystem::exists(ordner_ / "FC4.MC7"));
  ASSERT_EQ(platform::S7C_GetFehlerAnzahl(), 1);
  int spalte = 0, zeile = 0;
  ASSERT_TRUE(platform::S7C_bGetFehlerInfoKompiliern(0, &spalte, &zeile));
  EXPECT_EQ(zeile, 4);
  EXPECT_EQ(spalte, 3);
  EXPECT_FALSE(platform::S7C_bGetFehlerInfoKompiliern(1, &spalte, &zeile));
}

TEST_F(QS7CompTest, LineCheckFollowsTheProcessWideTable) {
  char aus[platform::kS7CZeilenText];
  std::uint16_t wort = 0;
  int worte = 0, spalte = 0, nummer = 0;
  platform::S7C_TabelleAufEnglischEinstellen();
  EXPECT_EQ(platform::S7C_UebersetzeZeile(0, 8, 1, "a i 0.0", aus, &wort, &worte, &spalte, &nummer,
                                          nullptr, nullptr, 0, nullptr, nullptr, true), 0);
  EXPECT_STREQ(aus, "A I 0.0");
  EXPECT_EQ(wort, 0x0010);
  platform::S7C_TabelleAufDeutschEinstellen();
  EXPECT_NE(platform::S7C_UebersetzeZeile(0, 8, 1, "a i 0.0", aus, &wort, &worte, &spalte, &nummer,
                                          nullptr, nullptr, 0, nullptr, nullptr, true), 0);
}

}  // namespace
