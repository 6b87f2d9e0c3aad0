// The description file <base name>.INI: key order, the reader's own rules, base names, Min/Max.
#include <gtest/gtest.h>

#include <filesystem>

#include "Brasko.h"
#include "Profil.h"
#include "SignalTesthilfe.h"

namespace {

using signaltest::FensterTest;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

// Fixture for a signal's description file: Laden builds a fresh signal, opens its file and keeps
// IniLaden's result in `ergebnis`, so a test checks that result before its next Laden overwrites
// it.
class KurvenIni : public FensterTest {
 protected:
  // Opens a description file as the window's loader does.
  std::unique_ptr<signale::GraphClass> Laden(const std::string& basis, std::uint32_t typ = 3,
                                             bool hintergrund = false) {
    auto k = std::make_unique<signale::GraphClass>(true, fenster.get(), false, false, true, hintergrund, 15,
                                                   basis, 0, typ, 255, 0);
    // The path is the fixture's folder, the base name and ".INI"; the signal is returned even when
    // loading fails, so a test can check the values it kept.
    ergebnis = k->IniLaden(ordner + basis + ".INI");
    return k;
  }
  bool ergebnis = false;
};

TEST_F(KurvenIni, NeueKurveSchreibtAlleSchluesselInIhrerReihenfolge) {
  signale::GraphClass* k = Neu("MW10", 3);
  k->Description = "Druck Kessel";
  k->YMin = 0.1;
  k->BitsShift = -3;
  ASSERT_TRUE(k->IniSpeichern());
  // The expected text fixes every key, their order and the CRLF line ends; YMin goes through the
  // same float formatting as the writer, so the test does not depend on how 0.1 prints.
  const std::string erwartet =
      "[INIT]\r\nSmall=0\r\nD=3\r\nHex=0\r\nColor=255\r\nLD=2\r\nLA=1\r\n"
      "Description=Druck Kessel\r\nYAuto=1\r\nYMin=" +
      platform::U_FloatToStr(0.1f) +
      "\r\nYMax=0\r\nUnity=\r\nSymbol=\r\nConnectionID=0\r\nMP=1\r\nVisible=1\r\n"
      "Operand=MW10\r\nDBNr=0\r\nID=0\r\nBitsIgnore=0\r\nBitsShift=-3\r\nAddToSignal=0\r\n"
      "UGR=0\r\nOGR=0\r\nBipolar=0\r\n";
  EXPECT_EQ(DateiLesen(ordner + "MW10.INI"), erwartet);
  // The reader takes back what the writer wrote: YMin as the 32-bit float of 0.1.
  auto l = Laden("MW10");
  ASSERT_TRUE(ergebnis);
  // The cast to float compares with the 32-bit value the file holds, not with the double 0.1.
  EXPECT_EQ(static_cast<float>(l->YMin), 0.1f);
  EXPECT_EQ(l->BitsShift, -3);
  EXPECT_EQ(l->Description, "Druck Kessel");
}

TEST_F(KurvenIni, BitsShiftWirdAlsVorzeichenbehaftete16BitGeschrieben) {
  signale::GraphClass* k = Neu("MW12", 3);
  k->BitsShift = 0x12345;  // low 16 bits 0x2345
  k->IniSpeichern();
  // 0x12345 keeps only 0x2345 = 8192 + 768 + 64 + 5 = 9029, so the bits above 16 are dropped, not
  // saturated to 32767.
  EXPECT_EQ(platform::ProfilLesen("INIT", "BitsShift", "", 50, k->IniPfad()), "9029");
  k->BitsShift = -70000;  // low 16 bits 0xEE90 = -4464
  k->IniSpeichern();
  EXPECT_EQ(platform::ProfilLesen("INIT", "BitsShift", "", 50, k->IniPfad()), "-4464");
}

// One row of the reader table: the file's content, the type the signal is created with and what
// Small, D, BitsShift, Unity and LD must hold afterwards; ld defaults to 2 for rows whose file
// leaves LD alone.
struct LeseFall {
  const char* name;
  const char* inhalt;
  std::uint32_t typ;  // the type the signal is created with
  bool small;
  std::uint32_t d;
  std::int32_t bitsShift;
  const char* unity;
  std::uint32_t ld = 2;
};

class KurvenIniLesen : public KurvenIni, public ::testing::WithParamInterface<LeseFall> {};

TEST_P(KurvenIniLesen, RegelnDesLesers) {
  const LeseFall& f = GetParam();
  DateiSchreiben(ordner + "MB7.INI", f.inhalt);
  auto k = Laden("MB7", f.typ);
  ASSERT_TRUE(ergebnis) << f.name;
  EXPECT_EQ(k->Small, f.small) << f.name;
  EXPECT_EQ(k->D, f.d) << f.name;
  EXPECT_EQ(k->BitsShift, f.bitsShift) << f.name;
  EXPECT_EQ(k->Unity, f.unity) << f.name;
  EXPECT_EQ(k->LD, f.ld) << f.name;
}

// Where a file has no valid D the row expects 3, the type the signal was created with; LD is held
// in 1..10 (100000 gives 10, 0 and -7 give 1); BitsShift is 0 whenever the final D is 1, whatever
// the key order; the garbage row still reads its last line Small=1 without a line end, while "
// D=6", "Dx=5" and "[INIT" are not taken.
INSTANTIATE_TEST_SUITE_P(
    Zeilen, KurvenIniLesen,
    ::testing::Values(LeseFall{"M: ends the keys", "[INIT]\nD=2\nUnity=bar\nM:Kommentar\nSmall=1\nD=7\n", 3,
                               false, 2, 0, "bar"},
                      LeseFall{"comments and a leading blank", ";Small=1\r\n/Small=1\r\n Small=1\r\nD=2\r\n",
                               3, false, 2, 0, ""},
                      LeseFall{"last value wins", "Unity=a\nUnity=b\nD=4\nD=6\n", 3, false, 6, 0, "b"},
                      LeseFall{"keys are case-sensitive", "unity=x\nd=7\nSMALL=1\n", 3, false, 3, 0, ""},
                      LeseFall{"BitsShift on BOOL is 0", "D=1\nBitsShift=-3\n", 1, false, 1, 0, ""},
                      LeseFall{"BitsShift on WORD", "D=3\nBitsShift=-3\n", 3, false, 3, -3, ""},
                      LeseFall{"BitsShift before D of BOOL", "BitsShift=4\nD=1\n", 3, false, 1, 0, ""},
                      LeseFall{"numbers that do not convert read 0", "D=abc\nSmall=x\n", 3, false, 0, 0, ""},
                      LeseFall{"Windows-1252 unit",
                               "Unity=\xB0"
                               "C\nSmall=1\n",
                               3, true, 3, 0,
                               "\xC2\xB0"
                               "C"},
                      LeseFall{"line width as the dialog offers it", "LD=4\n", 3, false, 3, 0, "", 4},
                      LeseFall{"line width beyond the dialog's 10", "LD=100000\n", 3, false, 3, 0, "", 10},
                      LeseFall{"line width 0", "LD=0\n", 3, false, 3, 0, "", 1},
                      LeseFall{"negative line width", "LD=-7\n", 3, false, 3, 0, "", 1},
                      LeseFall{"garbage", "\x01\x02\xFF\xFE\n=\n===\nD\nDx=5\n D=6\n[INIT\nSmall=1", 3, true,
                               3, 0, ""}));

// Laden's third argument makes a background signal; the same Small=1 makes only the foreground
// signal small.
TEST_F(KurvenIni, SmallGiltNurFuerVordergrundsignale) {
  DateiSchreiben(ordner + "MW3.INI", "Small=1\n");
  EXPECT_TRUE(Laden("MW3")->IstKlein());
  EXPECT_FALSE(Laden("MW3", 3, true)->IstKlein());
}

// Without a file IniLaden returns false, D keeps the created type 3, Visible stays set and no path
// is recorded.
TEST_F(KurvenIni, FehlendeDateiLaesstDieVorgaben) {
  auto k = Laden("MW99");
  EXPECT_FALSE(ergebnis);
  EXPECT_EQ(k->D, 3u);
  EXPECT_TRUE(k->Visible);
  EXPECT_TRUE(k->IniPfad().empty());
}

TEST_F(KurvenIni, LangeTextfelderUeberlebenSpeichernUndLaden) {
  signale::GraphClass* k = Neu("MW20", 3);
  std::string lang;
  // Every tenth character, 26 of the 254, is the two-byte 'ä': 254 characters in 280 bytes, so the
  // round trip shows the limit counts characters, not bytes.
  for (int i = 0; i < 254; ++i) lang += (i % 10 == 0) ? "\xC3\xA4" : "x";  // with 'ä'
  k->Description = lang;
  k->Unity = lang;
  k->Symbol = lang + "zuviel";  // cut to 254 characters when saved
  k->IniSpeichern();
  auto l = Laden("MW20");
  EXPECT_EQ(l->Description, lang);
  EXPECT_EQ(l->Unity, lang);
  EXPECT_EQ(l->Symbol, lang);
}

TEST_F(KurvenIni, UeberlangeZeileWirdGekuerztUndNieAlsSchluesselGelesen) {
  // A reader with a 254-byte line buffer would take "D=7" after 241 x for a key of its own.
  std::string zeile = "Description=" + std::string(241, 'x') + "D=7" + std::string(300, 'y');
  DateiSchreiben(ordner + "MW21.INI",
                 "D=3\n" + zeile + "\nUnity=mm\n" + std::string(200000, 'z') + "\nLD=4\n");
  auto k = Laden("MW21");
  // D stays 3 from the first line, so the "D=7" inside the long line is not read as a key; the
  // 544-character value keeps its first 254: 241 x, "D=7" and 10 y.
  EXPECT_EQ(k->D, 3u);
  EXPECT_EQ(k->Description.size(), 254u);
  EXPECT_EQ(k->Description.substr(241, 3), "D=7");
  // The 200000-byte line of z between them does not stop the keys after it from being read.
  EXPECT_EQ(k->Unity, "mm");
  EXPECT_EQ(k->LD, 4u);
}

TEST_F(KurvenIni, OperandWirdAuf19ZeichenGekuerzt) {
  DateiSchreiben(ordner + "MW5.INI", "Operand=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
  // The 26 letters are cut to their first 19, A through S.
  EXPECT_EQ(Laden("MW5")->Operand, "ABCDEFGHIJKLMNOPQRS");
}

// Three signals on operand MW10, each saved and added to the window before the next is made: the
// first gets MW10.INI and copy 1, the others "(n)" base names with copy n.
TEST_F(KurvenIni, GleicherOperandBekommtKopienummern) {
  std::vector<std::string> namen;
  for (int i = 0; i < 3; ++i) {
    auto k = std::make_unique<signale::GraphClass>(false, fenster.get(), false, false, true, false, 15,
                                                   "MW10", 0, 3, 255, 0);
    k->IniSpeichern();
    namen.push_back(std::filesystem::path(k->IniPfad()).filename().string() + "/" +
                    std::to_string(k->KopieNummer));
    fenster->KurveHinzufuegen(std::move(k));
  }
  EXPECT_EQ(namen, (std::vector<std::string>{"MW10.INI/1", "MW10(2).INI/2", "MW10(3).INI/3"}));
  // The copy number is read back from a base name.
  auto l = Laden("MW10(2)");
  EXPECT_EQ(l->KopieNummer, 2u);
}

TEST_F(KurvenIni, DatenbausteinOperandUndSeinBasisname) {
  // With 10 as Neu's third argument the base name gets the prefix "DB10_"; loading that name gives
  // back the operand, DBNr 10 and the address the operand holds: byte 4, 16 bits wide.
  signale::GraphClass* k = Neu("DBW4", 3, 10);
  EXPECT_EQ(std::filesystem::path(k->IniPfad()).filename(), "DB10_DBW4.INI");
  k->DBNr = 10;
  k->IniSpeichern();
  auto l = Laden("DB10_DBW4");
  EXPECT_EQ(l->Operand, "DBW4");
  EXPECT_EQ(l->DBNr, 10);
  EXPECT_EQ(l->Kennung, 0x7201);
  EXPECT_EQ(l->ByteAdresse, 4);
  EXPECT_EQ(l->Breite, 16);
}

TEST_F(KurvenIni, BasisnameOhneOrdnertrenner) {
  signale::GraphClass* k = Neu("MW1", 3);
  // The "../" parts do not reach the path: the file still lies in the fixture's folder.
  k->DateinamenSetzen("../../boese");
  EXPECT_EQ(std::filesystem::path(k->IniPfad()).parent_path().string() + "/", ordner);
}

// Without Min and Max keys MinMaxLesen returns false and leaves MinWert and MaxWert as they were.
TEST_F(KurvenIni, MinMaxLesenOhneSchluesselLaesstDieWerte) {
  signale::GraphClass* k = Neu("MW30", 3);
  k->IniSpeichern();
  k->MinWert = -5;
  k->MaxWert = 9;
  EXPECT_FALSE(k->MinMaxLesen());
  EXPECT_EQ(k->MinWert, -5);
  EXPECT_EQ(k->MaxWert, 9);
}

// Per type, the Min and Max text MinMaxSpeichern must leave in the file.
struct MinMaxFall {
  std::uint32_t typ;
  const char* min;
  const char* max;
};

class MinMaxDatei : public KurvenIni, public ::testing::WithParamInterface<MinMaxFall> {};

TEST_P(MinMaxDatei, SpeichernUndLesen) {
  const auto& f = GetParam();
  signale::GraphClass* k = Neu("MD8", f.typ);
  k->MinWert = -300;
  k->MaxWert = 70000;
  k->MinWertU = 3;
  k->MaxWertU = 0xFFFFFFFFu;
  k->MinWertF = -1.5;
  k->MaxWertF = 2.25;
  k->IniSpeichern();
  k->MinMaxSpeichern();
  EXPECT_EQ(platform::ProfilLesen("INIT", "Min", "", 256, k->IniPfad()), f.min);
  EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 256, k->IniPfad()), f.max);
  // A later save keeps Min and Max.
  k->IniSpeichern();
  auto l = Laden("MD8", f.typ);
  ASSERT_TRUE(l->MinMaxLesen());
  // Types 4 and 5 leave the signed fields at 0, since their values come back in the unsigned or
  // float fields checked below.
  EXPECT_EQ(l->MinWert, f.typ == 4 || f.typ == 5 ? 0 : -300);
  EXPECT_EQ(l->MaxWert, f.typ == 4 || f.typ == 5 ? 0 : 70000);
  if (f.typ == 4) {
    EXPECT_EQ(l->MaxWertU, 0xFFFFFFFFu);
  }
  if (f.typ == 5) {
    EXPECT_DOUBLE_EQ(l->MinWertF, -1.5);
  }
}

// Type 7 writes the signed pair; type 4 writes the unsigned pair, 0xFFFFFFFF showing as "-1" yet
// read back as 0xFFFFFFFF; type 5 writes the float pair with five decimals.
INSTANTIATE_TEST_SUITE_P(Typen, MinMaxDatei,
                         ::testing::Values(MinMaxFall{7, "-300", "70000"}, MinMaxFall{4, "3", "-1"},
                                           MinMaxFall{5, "-1.50000", "2.25000"}));

}  // namespace
