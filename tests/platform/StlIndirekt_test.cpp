// Calls with parameter lists, FC parameters, address registers and indirect operands: the MC7
// words the compiler emits (worked out by hand from the instruction tables of the open-source
// MC7 disassemblers) and what the MC7 interpreter does with them, READ_CLK and TIME_TCK included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "SoftSps.h"

namespace {

namespace stl = platform::stlcomp;
using platform::softsps::SoftSps;

struct Kodierung {
  const char* zeile;
  std::vector<std::uint16_t> worte;
};

// The parameters that "#name" lines below refer to (word offsets 2, 4, 6, 8).
const std::vector<stl::FormalParameter> kParameter = {{"WERT", 1}, {"W", 2}, {"D", 4}, {"B", 0}};

const Kodierung kKodierungen[] = {
    // Address registers.
    {"LAR1", {0xFE04}},
    {"LAR2", {0xFE0C}},
    {"TAR1", {0xFE05}},
    {"TAR2", {0xFE0D}},
    {"TAR", {0xFE08}},
    {"LAR1 AR2", {0xFE01}},
    {"TAR1 AR2", {0xFE09}},
    {"+AR1", {0xFE06}},
    {"+AR2", {0xFE0E}},
    {"+AR1 P#2.0", {0xFE02, 0x0010}},
    {"+AR2 P#1.7", {0xFE0A, 0x000F}},
    {"LAR1 P#DBX 10.0", {0xFE03, 0x8400, 0x0050}},
    {"LAR2 P#V 18.1", {0xFE0B, 0x8700, 0x0091}},
    {"LAR1 P#0.0", {0xFE03, 0x0000, 0x0000}},
    {"LAR1 MD 20", {0xFE33, 0x0014}},
    {"TAR1 DBD 4", {0xFE47, 0x0004}},
    {"LAR2 LD 6", {0xFE6B, 0x0006}},
    {"TAR2 DID 8", {0xFE5F, 0x0008}},
    // Register-indirect inside an area: BE <area><kind>, kind 1-3 L, 5-7 T (AR1), 9-B, D-F (AR2).
    {"L DBB [AR1,P#0.0]", {0xBE41, 0x0000}},
    {"T DBW [AR1,P#2.0]", {0xBE46, 0x0010}},
    {"L MD [AR2,P#4.0]", {0xBE3B, 0x0020}},
    {"T LD [AR2,P#0.0]", {0xBE6F, 0x0000}},
    {"L PEW [AR1,P#0.0]", {0xBE02, 0x0000}},
    {"T PAW [AR1,P#0.0]", {0xBE06, 0x0000}},
    // Bits: 79 <area><op> (U UN O ON X XN; AR2 + 8), S R = FP FN with the area + 8.
    {"U DBX [AR1,P#1.3]", {0x7940, 0x000B}},
    {"UN E [AR2,P#0.1]", {0x7919, 0x0001}},
    {"= M [AR1,P#0.0]", {0x79B2, 0x0000}},
    {"S DBX [AR2,P#0.0]", {0x79C8, 0x0000}},
    {"FN L [AR1,P#0.0]", {0x79E5, 0x0000}},
    // Across areas: FB 01-0F L/T B W D, FB 10-1D bit checks, FB 20-2D S R = FP FN.
    {"L B [AR1,P#0.0]", {0xFB01, 0x0000}},
    {"T W [AR2,P#2.0]", {0xFB0E, 0x0010}},
    {"L D [AR1,P#0.0]", {0xFB03, 0x0000}},
    {"U [AR1,P#0.0]", {0xFB10, 0x0000}},
    {"ON [AR2,P#0.5]", {0xFB1B, 0x0005}},
    {"= [AR1,P#0.0]", {0xFB22, 0x0000}},
    {"R [AR2,P#0.0]", {0xFB29, 0x0000}},
    // Through a pointer in memory (as the permanent mode's generated code uses them).
    {"T DBD [LD 6]", {0xBBEC, 0x0006}},
    {"T DBW [LD 6]", {0xBBE4, 0x0006}},
    {"T DBB [LD 6]", {0xBAE4, 0x0006}},
    {"= DBX [LD 6]", {0x5964, 0x0006}},
    {"L EW [MD 4]", {0xBB31, 0x0004}},
    {"U E [MD 4]", {0x5131, 0x0004}},
    {"UN M [DBD 2]", {0x51C3, 0x0002}},
    {"O A [LD 0]", {0x516A, 0x0000}},
    {"ON M [MD 0]", {0x51BB, 0x0000}},
    {"X E [MD 0]", {0x5831, 0x0000}},
    {"S M [MD 0]", {0x583B, 0x0000}},
    {"R M [MD 0]", {0x58BB, 0x0000}},
    {"FP M [MD 0]", {0x593B, 0x0000}},
    {"FN M [MD 0]", {0x59BB, 0x0000}},
    // Calls: the jump passes over two words per pointer.
    {"UC FC 7", {0x3D07, 0x700B, 0x0002}},
    {"UC FC 5 (P#E 1.0, P#V 18.1)", {0x3D05, 0x700B, 0x0006, 0x8100, 0x0008, 0x8700, 0x0091}},
    {"CC FC 300 (P#M 2.0)", {0xFB71, 0x012C, 0x700B, 0x0004, 0x8300, 0x0010}},
    {"UC SFC 1 (P#V 0.0, P#V 2.0)", {0xFB74, 0x0001, 0x700B, 0x0006, 0x8700, 0x0000, 0x8700, 0x0010}},
    // Parameters: FB 8x/9x bits, C1-C3 L, C5-C7 T, CB L P##, with the pointer's word offset.
    {"L #wert", {0xFBC1, 0x0002}},
    {"L #w", {0xFBC2, 0x0004}},
    {"T #d", {0xFBC7, 0x0006}},
    {"U #b", {0xFB80, 0x0008}},
    {"UN #b", {0xFB81, 0x0008}},
    {"= #b", {0xFB92, 0x0008}},
    {"L P##w", {0xFBCB, 0x0004}},
    {"NOP 0", {0x0000}},
    {"NOP 1", {0xFFFF}},
    // The words of the permanent mode's generated code, as statements.
    {"AUF DB [LW 0]", {0xFB68, 0x0000}},
    {"T LD 6", {0x7E67, 0x0006}},
    {"L DBW 4", {0x7E42, 0x0004}},
};

TEST(StlIndirekt, AnweisungenErgebenIhreMc7Worte) {
  for (const Kodierung& k : kKodierungen) {
    const stl::ZeilenErgebnis e = stl::ZeileUebersetzen(k.zeile, stl::Mnemonik::Deutsch, kParameter);
    EXPECT_EQ(e.fehler, stl::Fehler::Keiner) << k.zeile;
    EXPECT_EQ(e.code, k.worte) << k.zeile;
  }
  // The English set: the same words.
  const stl::ZeilenErgebnis e = stl::ZeileUebersetzen("A I [AR2,P#0.1]", stl::Mnemonik::Englisch);
  EXPECT_EQ(e.code, (std::vector<std::uint16_t>{0x7918, 0x0001}));
}

TEST(StlIndirekt, FalscheOperandenWerdenAbgelehnt) {
  for (const char* zeile : {"+AR1 P#E 1.0", "TAR P#0.0", "L #nichtda", "U #wert", "L #b", "L DBX [AR1,P#0.0]",
                            "U DBB [AR1,P#0.0]", "L DBB [AR3,P#0.0]", "L DBB [MW 2]", "U [AR1,P#0.0", "L W [MD 2]",
                            "UC FC 5 (P#1.0)", "UC FC 5 (E 1.0)", "CC SFC 1", "LAR1 MW 2", "T PEW [AR1,P#0.0]"}) {
    EXPECT_NE(stl::ZeileUebersetzen(zeile, stl::Mnemonik::Deutsch, kParameter).fehler, stl::Fehler::Keiner) << zeile;
  }
}

class SoftSpsIndirekt : public ::testing::Test {
 protected:
  void SetUp() override {
    sps_.UhrSetzen([this] { return tick_; });
    sps_.Kern().DatenbausteinAnlegen(5, 32);
  }
  void Laden(const std::string& quelle) {
    const stl::QuellErgebnis r = stl::QuelleUebersetzen(quelle, stl::Mnemonik::Deutsch);
    ASSERT_TRUE(r.fehler.empty()) << quelle << " line " << (r.fehler.empty() ? 0 : r.fehler[0].zeile);
    for (const stl::Baustein& b : r.bausteine) {
      const std::vector<std::uint8_t> d = stl::Mc7DateiErzeugen(b);
      ASSERT_TRUE(sps_.BausteinLaden(b.typ, b.nummer, d.data(), d.size())) << quelle;
    }
  }
  void Lauf(const std::string& ob1) {
    Laden("ORGANIZATION_BLOCK OB1\nVAR_TEMP\n t : ARRAY[0..31] OF BYTE;\nEND_VAR\nBEGIN\n" + ob1 +
          "END_ORGANIZATION_BLOCK\n");
    sps_.Starten();
    sps_.Zyklus();
  }
  std::uint8_t* M() { return sps_.Kern().MerkerZeiger(); }
  std::uint32_t MW(int n) { return M()[n] << 8 | M()[n + 1]; }
  std::uint8_t* Db5() { return sps_.Kern().DatenbausteinZeiger(5); }

  SoftSps sps_;
  std::uint32_t tick_ = 0;
};

TEST_F(SoftSpsIndirekt, AdressregisterUndRegisterindirekteOperanden) {
  M()[5] = 0x5A;
  M()[9] = 0x81;  // bit 0 and bit 7
  Lauf(
      "LAR1 P#4.0\nL MB [AR1,P#1.0]\nT MB 40\n"           // MB 5
      "+AR1 P#2.0\nL W#16#1234\nT MW [AR1,P#0.0]\n"       // MW 6
      "TAR1\nT MD 44\n"                                   // the register: P#6.0
      "LAR2 P#8.0\nU M [AR2,P#1.7]\n= M [AR2,P#12.0]\n"   // M 9.7 -> M 20.0
      "TAR\nTAR2\nT MD 48\n"                              // AR2 now holds P#6.0
      "L P#3.0\nLAR1\n+AR1 P#0.4\nTAR1\nT MD 52\n"         // ACCU 1 to AR1, then + 0.4
      "L 16\n+AR1\nTAR1\nT MD 56\n"                       // + ACCU 1-L
      "LAR1 MD 52\nTAR2 MD 60\nLAR1 AR2\nTAR1 MD 64\n");
  EXPECT_EQ(M()[40], 0x5A);
  EXPECT_EQ(MW(6), 0x1234u);
  EXPECT_EQ(MW(44) << 16 | MW(46), 0x30u);
  EXPECT_EQ(M()[20] & 1, 1);
  EXPECT_EQ(MW(48) << 16 | MW(50), 0x30u);
  EXPECT_EQ(MW(52) << 16 | MW(54), 0x1Cu);  // P#3.4
  EXPECT_EQ(MW(56) << 16 | MW(58), 0x2Cu);  // P#5.4
  EXPECT_EQ(MW(60) << 16 | MW(62), 0x30u);
  EXPECT_EQ(MW(64) << 16 | MW(66), 0x30u);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(SoftSpsIndirekt, BereichsuebergreifendeZeigerUndZeigerImSpeicher) {
  M()[10] = 0xAB;
  M()[11] = 0xCD;
  Db5()[3] = 0x04;
  const std::uint8_t dbd8[4] = {0x10, 0x22, 0x33, 0x44};
  std::memcpy(Db5() + 8, dbd8, 4);
  M()[12] = 0x02;
  Lauf(
      "AUF DB 5\n"
      "LAR1 P#M 10.0\nL W [AR1,P#0.0]\nLAR2 P#DBX 2.0\nT W [AR2,P#0.0]\n"  // MW 10 -> DBW 2
      "U [AR2,P#1.2]\n= [AR1,P#20.0]\n"                                   // DBX 3.2 -> M 30.0
      "L P#8.0\nT LD 0\nL DBD [LD 0]\nT MD 40\n"                          // through LD 0: DBD 8
      "L P#12.1\nT MD 0\nU M [MD 0]\n= DBX [LD 0]\n");                     // M 12.1 -> DBX 8.0
  EXPECT_EQ(Db5()[2], 0xAB);
  EXPECT_EQ(Db5()[3], 0xCD);  // DBX 3.2 was set before it was overwritten: it read 1
  EXPECT_EQ(M()[30] & 1, 1);
  EXPECT_EQ(MW(40) << 16 | MW(42), 0x10223344u);
  EXPECT_EQ(Db5()[8], 0x11);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(SoftSpsIndirekt, ZeigerOhneBereichOderAusserhalbDerByteGrenzeIstEinZugriffsfehler) {
  Lauf("LAR1 P#0.0\nL B [AR1,P#0.0]\nT MB 0\nLAR1 P#M 1.3\nL B [AR1,P#0.0]\nL DW#16#87000000\nLAR2\n"
       "L B [AR2,P#0.0]\n");
  EXPECT_EQ(sps_.Zugriffsfehler(), 3u);  // no area; a byte at bit 3; the V area of OB1 (none)
}

TEST_F(SoftSpsIndirekt, ParameterUeberZeigerAufEingaengeMerkerUndDieLokaldatenDesAufrufers) {
  Laden(
      "FUNCTION FC 8 : VOID\nVAR_INPUT\n  ein : BYTE;\n  bit : BOOL;\nEND_VAR\nVAR_OUTPUT\n  aus : WORD;\n"
      "  merk : BOOL;\nEND_VAR\nBEGIN\n"
      "L #ein\nL 3\n+I\nT #aus\nU #bit\n= #merk\nL P##aus\nT MD 60\n"
      // The caller's local data through the pointer: the V area.
      "LAR1\nL W [AR1,P#0.0]\nT MW 70\nEND_FUNCTION\n");
  sps_.Kern().PeripherieEingaengeZeiger()[2] = 40;
  // IN from an input byte, BOOL from the caller's local data, OUT into the caller's local data
  // and into a flag bit.
  Lauf("SET\n= L 4.1\nUC FC 8 (P#E 2.0, P#V 4.1, P#V 6.0, P#M 20.3)\nL LW 6\nT MW 50\n");
  EXPECT_EQ(MW(50), 43u);
  EXPECT_EQ(M()[20] & 0x08, 0x08);
  EXPECT_EQ(MW(60) << 16 | MW(62), 0x87000030u);  // P#V 6.0
  EXPECT_EQ(MW(70), 43u);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(SoftSpsIndirekt, BedingterAufrufMitParameternNurBeiVke1) {
  Laden("FUNCTION FC 9 : VOID\nVAR_IN_OUT\n  zahl : INT;\nEND_VAR\nBEGIN\nL #zahl\n+ 1\nT #zahl\nEND_FUNCTION\n");
  M()[0] = 0x01;
  // M 0.0 set: called; M 0.1 clear: not called; the RLO after CC is 1.
  Lauf("U M 0.0\nCC FC 9 (P#M 10.0)\n= M 1.0\nU M 0.1\nCC FC 9 (P#M 10.0)\n= M 1.1\n");
  EXPECT_EQ(MW(10), 1u);
  EXPECT_EQ(M()[1] & 3, 3);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(SoftSpsIndirekt, ReadClkSchreibtDatumUndUhrzeitInBcdMitMillisekunden) {
  // 2024-02-29 23:59:58.765, a Thursday (weekday 5).
  sps_.DatumsuhrSetzen([] { return 1709251198765LL; });
  tick_ = 0x80000005u;  // TIME_TCK keeps 31 bits
  Lauf(
      // The DB pointer in LW 10 / LD 12 names the caller's LB 16..23.
      "L 0\nT LW 10\nL DW#16#87000080\nT LD 12\nUC SFC 1 (P#V 2.0, P#V 10.0)\n"
      "L LD 16\nT MD 10\nL LD 20\nT MD 14\nL LW 2\nT MW 18\n"
      "L 5\nT LW 10\nL DW#16#84000020\nT LD 12\nUC SFC 1 (P#V 0.0, P#V 10.0)\n"  // straight into DB 5 DBB 4..11
      "UC SFC 64 (P#M 30.0)\n");
  const std::uint8_t dt[8] = {0x24, 0x02, 0x29, 0x23, 0x59, 0x58, 0x76, 0x55};
  EXPECT_EQ(std::memcmp(M() + 10, dt, 8), 0);
  EXPECT_EQ(MW(18), 0u);  // RET_VAL
  EXPECT_EQ(std::memcmp(Db5() + 4, dt, 8), 0);
  EXPECT_EQ(MW(30) << 16 | MW(32), 5u);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(SoftSpsIndirekt, KurzformenDerByteadressen) {
  // The two-byte forms the permanent mode's operand loads use: L MB 5 (0A05), T MB 6 (0B06),
  // L EB 1 (4A01), T AB 2 (4B82), L EW 2 (5202), T MW 8 (1308), L ED 4 (5A04), T MD 12 (1B0C),
  // U E 0.3 (C300), U M 3.1 (8103), = M 4.3 (9B04), UN A 0.0 (E080), = A 1.1 (D981).
  M()[5] = 0x77;
  M()[3] = 0x02;
  std::uint8_t* pe = sps_.Kern().PeripherieEingaengeZeiger();
  const std::uint8_t e[8] = {0x08, 0x42, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF};
  std::memcpy(pe, e, 8);
  stl::Baustein b;
  b.typ = stl::kBausteinOB;
  b.nummer = 1;
  b.code = {0x0A05, 0x0B06, 0x4A01, 0x4B82, 0x5202, 0x1308, 0x5A04, 0x1B0C,
            0xC300, 0x8103, 0x9B04, 0xE080, 0xD981, 0x6500};
  const std::vector<std::uint8_t> d = stl::Mc7DateiErzeugen(b);
  ASSERT_TRUE(sps_.BausteinLaden(b.typ, b.nummer, d.data(), d.size()));
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_EQ(M()[6], 0x77);
  EXPECT_EQ(MW(8), 0x1234u);
  EXPECT_EQ(MW(12) << 16 | MW(14), 0xDEADBEEFu);
  EXPECT_EQ(M()[4] & 0x08, 0x08);  // E 0.3 and M 3.1
  EXPECT_EQ(sps_.Kern().PeripherieAusgaengeZeiger()[2], 0x42);
  EXPECT_EQ(sps_.Kern().PeripherieAusgaengeZeiger()[1] & 0x02, 0x02);  // UN A 0.0
}

}  // namespace
