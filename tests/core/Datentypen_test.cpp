#include "Datentypen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using Namen = std::vector<std::string>;

// ---- Data types ----------------------------------------------------------------------------

TEST(DatenTyp, NameCodeUndGroesse) {
  struct Fall {
    const char* name;
    int code;
    int groesse;
  };
  for (const Fall& f : {Fall{"BOOL", 1, 0}, Fall{"BYTE", 2, 1}, Fall{"WORD", 3, 2}, Fall{"DWORD", 4, 4},
                        Fall{"FLOAT", 5, 4}, Fall{"INT", 6, 2}, Fall{"DINT", 7, 4}}) {
    EXPECT_EQ(core::TypNameZuCode(f.name), f.code) << f.name;
    EXPECT_STREQ(core::TypCodeZuName(f.code), f.name);
    EXPECT_EQ(core::TypGroesse(f.code), f.groesse) << f.name;
  }
}

TEST(DatenTyp, UnbekanntesWirdZuNullOderFragezeichen) {
  for (const char* name : {"word", "Bool", "", "????", "WORD ", "DWORDX"}) {
    EXPECT_EQ(core::TypNameZuCode(name), core::TypUnbekannt) << '"' << name << '"';
  }
  for (int code : {0, 8, 9, -1, 255}) {
    EXPECT_STREQ(core::TypCodeZuName(code), "????") << code;
    EXPECT_EQ(core::TypGroesse(code), 0) << code;
  }
}

TEST(DatenTyp, TypenGleicherGroesse) {
  const Namen alle = {"BOOL", "BYTE", "WORD", "INT", "DWORD", "FLOAT", "DINT"};
  struct Fall {
    const char* name;
    Namen typen;
  };
  for (const Fall& f : {Fall{"BOOL", {"BOOL"}}, Fall{"BYTE", {"BYTE"}}, Fall{"WORD", {"WORD", "INT"}},
                        Fall{"INT", {"WORD", "INT"}}, Fall{"DWORD", {"DWORD", "FLOAT", "DINT"}},
                        Fall{"FLOAT", {"DWORD", "FLOAT", "DINT"}}, Fall{"DINT", {"DWORD", "FLOAT", "DINT"}},
                        Fall{"", alle}, Fall{"int", alle}, Fall{"????", alle}}) {
    EXPECT_EQ(core::TypenFuerTypName(f.name), f.typen) << '"' << f.name << '"';
  }
}

TEST(DatenTyp, TypenZuOperandKennung) {
  const Namen bit = {"BOOL"}, byte = {"BYTE"}, wort = {"WORD", "INT"}, doppel = {"DWORD", "FLOAT", "DINT"},
              keine = {};
  struct Fall {
    std::uint16_t code;
    Namen typen;
  };
  const Fall faelle[] = {
      {0x0001, bit},
      {0x1001, bit},
      {0x2001, bit},
      {0x7001, bit},
      {0x0101, byte},
      {0x1101, byte},
      {0x2101, byte},
      {0x3101, byte},
      {0x4101, byte},
      {0x7101, byte},
      {0x0201, wort},
      {0x1201, wort},
      {0x2201, wort},
      {0x3201, wort},
      {0x4201, wort},
      {0x7201, wort},
      {0x0301, doppel},
      {0x1301, doppel},
      {0x2301, doppel},
      {0x3301, doppel},
      {0x4301, doppel},
      {0x7301, doppel},
      {0x5401, {"WORD"}},
      {0x6401, {"WORD"}},
      // Not an operand: no bit operands in the peripheral areas, no other widths, no area 8.
      {0x0000, keine},
      {0x3001, keine},
      {0x4001, keine},
      {0x5101, keine},
      {0x6201, keine},
      {0x0401, keine},
      {0x7401, keine},
      {0x8001, keine},
      {0x0002, keine},
      {0x0200, keine},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(core::TypenZuBereich(f.code), f.typen) << std::hex << f.code;
  }
}

// ---- OperandZerlegen -----------------------------------------------------------------------

constexpr std::uint16_t kDbVorher = 777;

struct ZerlegenFall {
  const char* text;
  std::uint16_t code, nummer, breite, db;
};

class OperandZerlegenGueltig : public ::testing::TestWithParam<ZerlegenFall> {};

TEST_P(OperandZerlegenGueltig, GibtKennungNummerBreiteUndDb) {
  const ZerlegenFall& f = GetParam();
  std::uint16_t code = 0xBEEF, nummer = 0xBEEF, breite = 0xBEEF, db = kDbVorher;
  ASSERT_TRUE(core::OperandZerlegen(f.text, code, nummer, breite, db));
  EXPECT_EQ(code, f.code);
  EXPECT_EQ(nummer, f.nummer);
  EXPECT_EQ(breite, f.breite);
  EXPECT_EQ(db, f.db);
}

INSTANTIATE_TEST_SUITE_P(
    Formen, OperandZerlegenGueltig,
    ::testing::Values(
        ZerlegenFall{"M10.3", 0x0001, 10, 0, kDbVorher}, ZerlegenFall{"MB0", 0x0101, 0, 1, kDbVorher},
        ZerlegenFall{"MW10", 0x0201, 10, 2, kDbVorher}, ZerlegenFall{"MD4", 0x0301, 4, 4, kDbVorher},
        ZerlegenFall{"E0.0", 0x1001, 0, 0, kDbVorher}, ZerlegenFall{"I1.7", 0x1001, 1, 0, kDbVorher},
        ZerlegenFall{"EB4", 0x1101, 4, 1, kDbVorher}, ZerlegenFall{"IB4", 0x1101, 4, 1, kDbVorher},
        ZerlegenFall{"EW2", 0x1201, 2, 2, kDbVorher}, ZerlegenFall{"ID8", 0x1301, 8, 4, kDbVorher},
        ZerlegenFall{"A4.1", 0x2001, 4, 0, kDbVorher}, ZerlegenFall{"Q4.1", 0x2001, 4, 0, kDbVorher},
        ZerlegenFall{"QB5", 0x2101, 5, 1, kDbVorher}, ZerlegenFall{"AW6", 0x2201, 6, 2, kDbVorher},
        ZerlegenFall{"AD12", 0x2301, 12, 4, kDbVorher}, ZerlegenFall{"PEB256", 0x3101, 256, 1, kDbVorher},
        ZerlegenFall{"PIW256", 0x3201, 256, 2, kDbVorher}, ZerlegenFall{"PED300", 0x3301, 300, 4, kDbVorher},
        ZerlegenFall{"PAB1", 0x4101, 1, 1, kDbVorher}, ZerlegenFall{"PQW256", 0x4201, 256, 2, kDbVorher},
        ZerlegenFall{"PQD4", 0x4301, 4, 4, kDbVorher}, ZerlegenFall{"T5", 0x5401, 5, 2, kDbVorher},
        ZerlegenFall{"C7", 0x6401, 7, 2, kDbVorher}, ZerlegenFall{"Z7", 0x6401, 7, 2, kDbVorher},
        ZerlegenFall{"DBX5.3", 0x7001, 5, 0, kDbVorher}, ZerlegenFall{"DBB1", 0x7101, 1, 1, kDbVorher},
        ZerlegenFall{"DBW4", 0x7201, 4, 2, kDbVorher}, ZerlegenFall{"DBD8", 0x7301, 8, 4, kDbVorher},
        ZerlegenFall{"DB10.DBX5.3", 0x7001, 5, 0, 10}, ZerlegenFall{"DB10.DBB5", 0x7101, 5, 1, 10},
        ZerlegenFall{"DB1.DBW4", 0x7201, 4, 2, 1}, ZerlegenFall{"DB65535.DBD0", 0x7301, 0, 4, 65535},
        // Characters after the number are ignored; the number keeps its low 16 bits.
        ZerlegenFall{"MW10ABC", 0x0201, 10, 2, kDbVorher}, ZerlegenFall{"T5X", 0x5401, 5, 2, kDbVorher},
        ZerlegenFall{"MW70000", 0x0201, 4464, 2, kDbVorher},
        ZerlegenFall{"DB70000.DBW2", 0x7201, 2, 2, 4464}));

class OperandZerlegenAbgelehnt : public ::testing::TestWithParam<const char*> {};

TEST_P(OperandZerlegenAbgelehnt, SetztNurDieKennungAufNull) {
  std::uint16_t code = 0xBEEF, nummer = 0xBEEF, breite = 0xBEEF, db = kDbVorher;
  EXPECT_FALSE(core::OperandZerlegen(GetParam(), code, nummer, breite, db));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(nummer, 0xBEEF);
  EXPECT_EQ(breite, 0xBEEF);
  EXPECT_EQ(db, kDbVorher);
}

INSTANTIATE_TEST_SUITE_P(Formen, OperandZerlegenAbgelehnt,
                         ::testing::Values(
                             // bit form without '.', byte/word/timer form with '.'
                             "M10", "E4", "DBX5", "MW10.1", "T5.1", "Z3.0", "PEW2.1",
                             // data-block-number forms
                             "DB10.DBX5", "DB10.DBB5.2", "DB10.DBW4.2", "DB10", "DB10.", "DB10.DX5.3",
                             "DB10.DBQ4", "DB10.XBW4", "DB10.DBW",
                             // unknown letters or missing numbers
                             "DBQ5", "DXW4", "D", "DB", "MX10", "MW", "MWA", "M.3", "E.3", "T", "T.5", "CX",
                             "PW10", "PEX10", "PE10", "P", "X5", "B5", "1MW", "mw10", "", " MW10",
                             "\xC3\x9C"
                             "B1"));

// ---- OperandBereichsCode -------------------------------------------------------------------

TEST(OperandBereichsCode, GespeicherteNamen) {
  constexpr std::uint16_t kBitVorher = 99;
  struct Fall {
    const char* text;
    std::uint16_t code, nummer, bit;
  };
  const Fall faelle[] = {
      {"M10.3", 0x0001, 10, 3},
      {"DBX2.7", 0x7001, 2, 7},
      {"MB", 0x0101, 0, kBitVorher},
      {"MW10", 0x0201, 10, kBitVorher},
      {"I0.1", 0x1001, 0, 1},
      {"E7.0", 0x1001, 7, 0},
      {"ED4", 0x1301, 4, kBitVorher},
      {"Q1.5", 0x2001, 1, 5},
      {"AB3", 0x2101, 3, kBitVorher},
      {"PEW256", 0x3201, 256, kBitVorher},
      {"PIB1", 0x3101, 1, kBitVorher},
      {"PQD8", 0x4301, 8, kBitVorher},
      {"PAW2", 0x4201, 2, kBitVorher},
      {"T12", 0x5401, 12, kBitVorher},
      {"C3", 0x6401, 3, kBitVorher},
      {"Z3", 0x6401, 3, kBitVorher},
      {"DBB4", 0x7101, 4, kBitVorher},
      {"DBW6", 0x7201, 6, kBitVorher},
      {"DBD8", 0x7301, 8, kBitVorher},
      // The number is read like atoi: no digit needed, stops at the first other character.
      {"MW10.1", 0x0201, 10, kBitVorher},
      {"M1X.2", 0x0001, 1, 2},
  };
  for (const Fall& f : faelle) {
    std::uint16_t code = 0xBEEF, nummer = 0xBEEF, bit = kBitVorher;
    ASSERT_TRUE(core::OperandBereichsCode(f.text, code, nummer, bit)) << f.text;
    EXPECT_EQ(code, f.code) << f.text;
    EXPECT_EQ(nummer, f.nummer) << f.text;
    EXPECT_EQ(bit, f.bit) << f.text;
  }
}

TEST(OperandBereichsCode, AbgelehnteNamenLassenKennungUndBitStehen) {
  constexpr std::uint16_t kVorher = 0xBEEF;
  struct Fall {
    const char* text;
    std::uint16_t nummer;  // the number is written once area and width are known
  };
  const Fall faelle[] = {
      {"M10", 10},     {"DBX4", 4},      {"E3", 3},          {"DXW4", kVorher}, {"DBQ1", kVorher},
      {"D", kVorher},  {"MX1", kVorher}, {"PXW1", kVorher},  {"PEX1", kVorher}, {"P", kVorher},
      {"X1", kVorher}, {"", kVorher},    {"m10.1", kVorher},
  };
  for (const Fall& f : faelle) {
    std::uint16_t code = kVorher, nummer = kVorher, bit = kVorher;
    EXPECT_FALSE(core::OperandBereichsCode(f.text, code, nummer, bit)) << f.text;
    EXPECT_EQ(code, kVorher) << f.text;
    EXPECT_EQ(nummer, f.nummer) << f.text;
    EXPECT_EQ(bit, kVorher) << f.text;
  }
}

TEST(OperandBereichsCode, BereichUndBreiteInBits) {
  struct Fall {
    char buchstabe;
    std::uint8_t bits;
    bool ok;
    std::uint16_t code;
  };
  for (const Fall& f : {Fall{'M', 1, true, 0x0001}, Fall{'E', 8, true, 0x1101}, Fall{'I', 16, true, 0x1201},
                        Fall{'A', 32, true, 0x2301}, Fall{'Q', 1, true, 0x2001}, Fall{'M', 4, false, 0},
                        Fall{'T', 16, false, 0}, Fall{'m', 8, false, 0}, Fall{'E', 0, false, 0}}) {
    std::uint16_t code = 0;
    EXPECT_EQ(core::EAMBereichsCode(f.buchstabe, f.bits, code), f.ok) << f.buchstabe << int{f.bits};
    EXPECT_EQ(code, f.code) << f.buchstabe << int{f.bits};
  }
  struct PFall {
    const char* text;
    std::uint8_t bits;
    bool ok;
    std::uint16_t code;
  };
  for (const PFall& f : {PFall{"PEB", 8, true, 0x3101}, PFall{"PIW", 16, true, 0x3201},
                         PFall{"PAD", 32, true, 0x4301}, PFall{"PQB", 8, true, 0x4101},
                         PFall{"PE", 1, false, 0}, PFall{"PX", 8, false, 0}, PFall{"P", 8, false, 0}}) {
    std::uint16_t code = 0;
    EXPECT_EQ(core::PeripherieBereichsCode(f.text, f.bits, code), f.ok) << f.text;
    EXPECT_EQ(code, f.code) << f.text;
  }
}

// ---- Value converters ----------------------------------------------------------------------

TEST(S5Time, TextAusZeitbasisUndBcdZiffern) {
  struct Fall {
    std::uint16_t wert;
    const char* text;
  };
  for (const Fall& f :
       {Fall{0x2123, "2M 3S "}, Fall{0x0000, "0MS"}, Fall{0x2000, "0MS"}, Fall{0x3999, "2H 46M 30S "},
        Fall{0x0001, "10MS "}, Fall{0x1015, "1S 500MS "}, Fall{0x0999, "9S 990MS "},
        Fall{0x3FFF, "4H 37M 30S "},  // digits above 9 count their value
        Fall{0xC123, "1S 230MS "},    // bits 14 and 15 are not the time base
        Fall{0x3360, "1H "}}) {
    std::string text = "alt";
    EXPECT_TRUE(core::S5TimeZuText(text, f.wert));
    EXPECT_EQ(text, f.text) << std::hex << f.wert;
  }
}

TEST(Bcd, DreiZiffern) {
  struct Fall {
    std::uint16_t wert;
    bool ok;
    std::uint16_t zahl;
  };
  for (const Fall& f :
       {Fall{0x0999, true, 999}, Fall{0x7123, true, 123}, Fall{0xF001, true, 1}, Fall{0x0000, true, 0},
        Fall{0x00A0, false, 0}, Fall{0x0A00, false, 0}, Fall{0x000F, false, 0}}) {
    std::uint16_t zahl = 4711;
    EXPECT_EQ(core::BcdZuZahl(f.wert, zahl), f.ok) << std::hex << f.wert;
    EXPECT_EQ(zahl, f.zahl) << std::hex << f.wert;
  }
}

TEST(Hex, PruefenUndUmwandeln) {
  struct Fall {
    const char* text;
    bool istHex;
    std::uint16_t wert;
  };
  for (const Fall& f :
       {Fall{"1F", true, 31}, Fall{"0", true, 0}, Fall{"FFFF", true, 0xFFFF}, Fall{"ABCD", true, 0xABCD},
        Fall{"12345", false, 0x1234}, Fall{"1f", false, 0x10}, Fall{"", false, 0}, Fall{"G", false, 0},
        Fall{"1G", false, 0x10}, Fall{"-1", false, 0x01}, Fall{" 1", false, 0x01}}) {
    EXPECT_EQ(core::IstHexZahl(f.text), f.istHex) << '"' << f.text << '"';
    EXPECT_EQ(core::HexZuZahl(f.text), f.wert) << '"' << f.text << '"';
  }
}

// ---- Area letters --------------------------------------------------------------------------

class KennungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void Laden(const char* name, int id) {
    const std::string ordner = umgebung.Pfad("__SYSTEM/Sprachen/");
    std::filesystem::create_directories(ordner);
    testhilfe::DateiSchreiben(ordner + name + ".dat", "1=x\n");
    ASSERT_TRUE(core::SpracheLaden(name, id));
  }
};

TEST_F(KennungTest, DeutschOderSonst) {
  Laden("Deutsch", core::kDeutsch);
  EXPECT_STREQ(core::KennungEB(), "EB");
  EXPECT_STREQ(core::KennungAB(), "AB");
  EXPECT_STREQ(core::KennungZ(), "Z");
  EXPECT_STREQ(core::KennungPEB(), "PEB");
  for (const char* sprache : {"English", "Italiano"}) {
    Laden(sprache, sprache[0] == 'E' ? core::kEnglish : core::kItaliano);
    EXPECT_STREQ(core::KennungEB(), "IB") << sprache;
    EXPECT_STREQ(core::KennungAB(), "QB") << sprache;
    EXPECT_STREQ(core::KennungZ(), "C") << sprache;
    EXPECT_STREQ(core::KennungPEB(), "PIB") << sprache;
  }
}

}  // namespace
