#include "Brasko.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {
using namespace platform;

// ---- Paths -------------------------------------------------------------------------------------

struct PfadFall {
  std::string pfad, ordner, name, endung, ohneEndung, mitGra;
};

class BraskoPfadTest : public ::testing::TestWithParam<PfadFall> {};

TEST_P(BraskoPfadTest, ZerlegtUndAendert) {
  const auto& f = GetParam();
  EXPECT_EQ(U_FilenameVonPfadEntfernen(f.pfad), f.ordner);
  EXPECT_EQ(U_GetFilenameVonPfad(f.pfad), f.name);
  EXPECT_EQ(U_GetDateiEndung(f.pfad), f.endung);
  std::string p = f.pfad;
  U_DateiEndungEntfernen(p);
  EXPECT_EQ(p, f.ohneEndung);
  p = f.pfad;
  U_DateiEndungAendern(p, "GRA");
  EXPECT_EQ(p, f.mitGra);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, BraskoPfadTest,
    ::testing::Values(PfadFall{"/a/b/MW10.INI", "/a/b/", "MW10.INI", "INI", "/a/b/MW10", "/a/b/MW10.GRA"},
                      PfadFall{"/a/b.c/datei", "/a/b.c/", "datei", "", "/a/b.c/datei", "/a/b.c/datei.GRA"},
                      PfadFall{"x.tar.gz", "", "x.tar.gz", "gz", "x.tar", "x.tar.GRA"},
                      PfadFall{"/a/b/", "/a/b/", "", "", "/a/b/", "/a/b/.GRA"}));

// ---- Number texts and byte order ---------------------------------------------------------------

TEST(BraskoZahlen, DezimaltexteAllerBreiten) {
  EXPECT_EQ(U_DWORDToStr(4294967295u), "4294967295");
  EXPECT_EQ(U_DWORDToStr(static_cast<std::uint32_t>(-1000)), "4294966296");
  EXPECT_EQ(U_WORDToStr(65535), "65535");
  EXPECT_EQ(U_INT16ToStr(-32768), "-32768");
}

TEST(BraskoZahlen, FloatTextLiestSichZurueckAlsGleicherWert) {
  const std::array<float, 9> werte = {0.0f,   0.1f,      -2.5f,       1e10f, 3.4028235e38f,
                                      1e-40f, 123456.7f, 1.0f / 3.0f, -0.0f};
  for (float w : werte) {
    std::string text = U_FloatToStr(w);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), w) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
  EXPECT_EQ(U_FloatToStr(0.1f), "0.1");  // shown to users: no float noise
  EXPECT_EQ(U_FloatToStr(100.0f), "100");
}

TEST(BraskoZahlen, HiLoVertauschen) {
  EXPECT_EQ(U_HiLoVertauschen(0x1234), 0x3412);
  std::array<std::uint16_t, 3> worte = {0x0102, 0xA0B0, 0x00FF};
  U_WordArrayHiLoVertauschen(worte);
  EXPECT_EQ(worte, (std::array<std::uint16_t, 3>{0x0201, 0xB0A0, 0xFF00}));
}

// ---- Blanks, case and text surgery -------------------------------------------------------------

TEST(BraskoTexte, LeerzeichenUndZeilenenden) {
  std::string t = "  a b  ";
  U_LeerzeichenAmEndeEntfernen(t);
  EXPECT_EQ(t, "  a b");
  U_LeerzeichenAmAnfangUndEndeEntfernen(t);
  EXPECT_EQ(t, "a b");
  U_LeerzeichenEntfernen(t);
  EXPECT_EQ(t, "ab");
  t = "   ";
  U_LeerzeichenAmAnfangUndEndeEntfernen(t);
  EXPECT_EQ(t, "");
  t = "OK\r\nATE\r\n";
  U_NewLineEntfernen(t);
  EXPECT_EQ(t, "OKATE");
  EXPECT_EQ(U_strcpyOhneLeerzeichen(" M 10 . 1 "), "M10.1");
}

TEST(BraskoTexte, GrossschreibungWieWindows1252) {
  EXPECT_EQ(U_strcpyUpcase("kurvenfenster.crv"), "KURVENFENSTER.CRV");
  EXPECT_EQ(U_strcpyUpcase("äöü éñ ÿ šœž"), "ÄÖÜ ÉÑ Ÿ ŠŒŽ");
  EXPECT_EQ(U_strcpyUpcase("straße ÷"), "STRAßE ÷");  // no letter changes its length
  EXPECT_EQ(U_strcpyUpcase("a\xE4z"), "A\xE4Z");      // a stray byte stays as it is
  std::string t = "français";
  U_UpcaseString(t);
  EXPECT_EQ(t, "FRANÇAIS");
  EXPECT_EQ(U_UpcaseChar('q'), 'Q');
  EXPECT_EQ(U_UpcaseChar('1'), '1');
  EXPECT_TRUE(U_StringVergleichrossKlein("Größe", "GRÖSSE") == false);
  EXPECT_TRUE(U_StringVergleichrossKlein("Größe", "GRößE"));
  EXPECT_TRUE(U_StringVergleichrossKlein("atEok", "ATEOK"));
  EXPECT_FALSE(U_StringVergleichrossKlein("ATEOK", "ATEOK "));
}

TEST(BraskoTexte, ZeichenUndTeileEntfernenEinfuegenKopieren) {
  std::string t = "05.03.2024-07:08:09";
  U_ZeichenAusStringEntfernen(t, '.', ':');
  EXPECT_EQ(t, "05032024-070809");
  t = std::string("a\0b:", 4);  // a 0 stands for no character, it removes no zero byte
  U_ZeichenAusStringEntfernen(t, ':', 0, 0, 0);
  EXPECT_EQ(t, std::string("a\0b", 3));

  t = "ABCDEF";
  U_DeleteSubString(t, 1, 2);
  EXPECT_EQ(t, "ADEF");
  U_DeleteSubString(t, 10, 2);
  EXPECT_EQ(t, "ADEF");
  U_DeleteSubString(t, 2, 100);
  EXPECT_EQ(t, "AD");
  t = "<b>Titel</b>";
  EXPECT_TRUE(U_DeleteSubString(t, "<b>"));
  EXPECT_FALSE(U_DeleteSubString(t, "<i>"));
  EXPECT_EQ(t, "Titel</b>");

  U_InsertString(t, "Mein ", 0);
  U_InsertString(t, "!", 999);
  EXPECT_EQ(t, "Mein Titel</b>!");

  EXPECT_EQ(U_strcpyBisZiffer("DBW12"), "DBW");
  EXPECT_EQ(U_strcpyBisZiffer("ohne"), "ohne");
  EXPECT_EQ(U_strcpyNachToken("DB10_DBW4", '_'), "DBW4");
  EXPECT_EQ(U_strcpyNachToken("DB10", '_'), "");
}

// ---- Clock -------------------------------------------------------------------------------------

class BraskoUhrTest : public ::testing::Test {
 protected:
  ~BraskoUhrTest() override { SystemUhrSetzen(nullptr); }
};

TEST_F(BraskoUhrTest, DatumUndZeitAusDerGesetztenUhr) {
  SystemUhrSetzen([] { return SystemZeitpunkt{5, 3, 2024, 7, 8, 9, 42}; });
  EXPECT_EQ(U_GetAktuellesSystemDatumStr(), "05.03.2024");
  EXPECT_EQ(U_GetAktuelleSystemZeitStr(), "07:08:09");
  std::uint16_t a = 0, b = 0, c = 0, d = 0;
  U_GetAktuellesSystemDatum(a, b, c);
  EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{5, 3, 2024}));
  U_GetAktuelleSystemZeit(a, b, c, d);
  EXPECT_EQ((std::array<int, 4>{a, b, c, d}), (std::array<int, 4>{7, 8, 9, 42}));
}

TEST_F(BraskoUhrTest, OhneGesetzteUhrGiltDieSystemuhr) {
  SystemUhrSetzen(nullptr);
  auto z = SystemUhrLesen();
  EXPECT_GE(z.jahr, 2024);
  EXPECT_TRUE(z.monat >= 1 && z.monat <= 12 && z.tag >= 1 && z.tag <= 31);
  EXPECT_LT(z.hundertstel, 100);
  EXPECT_EQ(U_GetAktuellesSystemDatumStr().size(), 10u);
  EXPECT_EQ(U_GetAktuelleSystemZeitStr().size(), 8u);
}

// ---- Controller texts --------------------------------------------------------------------------

struct BausteinFall {
  std::uint8_t typ;
  std::uint16_t nummer;
  const char* mit;
  const char* ohne;
};

class BraskoBausteinTest : public ::testing::TestWithParam<BausteinFall> {};

TEST_P(BraskoBausteinTest, NameUndZurueck) {
  const auto& f = GetParam();
  EXPECT_EQ(U_GetBausteinStrTypNr(f.typ, f.nummer, true), f.mit);
  EXPECT_EQ(U_GetBausteinStrTypNr(f.typ, f.nummer, false), f.ohne);
  for (const char* text : {f.mit, f.ohne}) {
    std::uint8_t typ = 0;
    std::uint16_t nr = 0;
    ASSERT_TRUE(U_GetKennungAusBausteinStrOhneLeerz(text, typ, nr)) << text;
    EXPECT_EQ(typ, f.typ);
    EXPECT_EQ(nr, f.nummer);
  }
}

INSTANTIATE_TEST_SUITE_P(Alle, BraskoBausteinTest,
                         ::testing::Values(BausteinFall{0x08, 1, "OB 1", "OB1"},
                                           BausteinFall{0x0A, 10, "DB 10", "DB10"},
                                           BausteinFall{0x0B, 99, "SDB 99", "SDB99"},
                                           BausteinFall{0x0C, 0, "FC 0", "FC0"},
                                           BausteinFall{0x0D, 46, "SFC 46", "SFC46"},
                                           BausteinFall{0x0E, 65535, "FB 65535", "FB65535"},
                                           BausteinFall{0x0F, 4, "SFB 4", "SFB4"}));

TEST(BraskoBaustein, UngueltigeNamenUndTypen) {
  EXPECT_EQ(U_GetBausteinStrTypNr(0x09, 1, false), "");
  for (const char* text : {"", "DB", "XB1", "DB65536", "DB1A", "DB-1", "1DB"}) {
    std::uint8_t typ = 0x77;
    std::uint16_t nr = 0x7777;
    EXPECT_FALSE(U_GetKennungAusBausteinStrOhneLeerz(text, typ, nr)) << text;
    EXPECT_EQ(typ, 0x77);
    EXPECT_EQ(nr, 0x7777);
  }
  std::uint8_t typ = 0;
  std::uint16_t nr = 0;
  EXPECT_TRUE(U_GetKennungAusBausteinStrOhneLeerz("sdb7", typ, nr));
  EXPECT_EQ(typ, kBausteinSDB);
}

struct AdressFall {
  const char* text;
  bool ok;
  std::uint16_t byte, bit;
  std::uint32_t db;
};

class BraskoAdresseTest : public ::testing::TestWithParam<AdressFall> {};

TEST_P(BraskoAdresseTest, ByteBitUndDatenbaustein) {
  const auto& f = GetParam();
  std::uint16_t byte = 999, bit = 999;
  std::uint32_t db = 999;
  ASSERT_EQ(U_ByteBitAdresseVonParamStr(f.text, byte, bit, db), f.ok) << f.text;
  if (!f.ok) return;
  EXPECT_EQ(byte, f.byte);
  EXPECT_EQ(bit, f.bit);
  EXPECT_EQ(db, f.db);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, BraskoAdresseTest,
    ::testing::Values(AdressFall{"E 1.3", true, 1, 3, 0}, AdressFall{"MW10", true, 10, 0, 0},
                      AdressFall{"A 200.7", true, 200, 7, 0}, AdressFall{"PEW 256", true, 256, 0, 0},
                      AdressFall{"DB10.DBX4.2", true, 4, 2, 10}, AdressFall{"db3.dbd 12", true, 12, 0, 3},
                      AdressFall{"M 1.8", false, 0, 0, 0}, AdressFall{"MB", false, 0, 0, 0},
                      AdressFall{"MB65536", false, 0, 0, 0}));

TEST(BraskoSystem, BetriebssystemWirdUnterstuetzt) { EXPECT_EQ(U_10(), 0); }

// ---- Files -------------------------------------------------------------------------------------

class BraskoDateiTest : public ::testing::Test {
 protected:
  std::string Pfad(const std::string& name) const { return ordner + name; }
  void Schreiben(const std::string& name, const std::string& inhalt) {
    std::ofstream(Pfad(name), std::ios::binary) << inhalt;
  }
  QTemporaryDir dir;
  std::string ordner = dir.path().toStdString() + "/";
};

TEST_F(BraskoDateiTest, VorhandenOhneRuecksichtAufGrossschreibung) {
  Schreiben("Kurvenfenster.crv", "x");
  std::filesystem::create_directory(Pfad("Unterordner"));
  EXPECT_TRUE(U_DateiVorhanden(Pfad("KURVENFENSTER.CRV")));
  EXPECT_FALSE(U_DateiVorhanden(Pfad("Unterordner")));
  EXPECT_FALSE(U_DateiVorhanden(Pfad("fehlt.crv")));
  EXPECT_FALSE(U_DateiVorhanden(""));
  EXPECT_TRUE(U_VerzeichnisVorhanden(Pfad("unterordner")));
  EXPECT_FALSE(U_VerzeichnisVorhanden(Pfad("Kurvenfenster.crv")));
}

TEST_F(BraskoDateiTest, KopierenErsetztDasZielUndGroesseStimmt) {
  Schreiben("a.gra", std::string(1234, 'a'));
  Schreiben("B.GRA", "alt");
  EXPECT_TRUE(U_DateiKopieren(Pfad("A.GRA"), Pfad("b.gra")));  // finds a.gra and B.GRA
  EXPECT_EQ(U_GetFileSizeBytes(Pfad("B.GRA")), 1234);
  EXPECT_FALSE(std::filesystem::exists(Pfad("b.gra")));  // no second file beside B.GRA
  EXPECT_TRUE(U_DateiKopieren(Pfad("a.gra"), Pfad("a.gra")));
  EXPECT_EQ(U_GetFileSizeBytes(Pfad("a.gra")), 1234);
  EXPECT_FALSE(U_DateiKopieren(Pfad("fehlt"), Pfad("c")));
  EXPECT_FALSE(U_DateiKopieren(Pfad("a.gra"), Pfad("kein/ordner/c")));
  EXPECT_EQ(U_GetFileSizeBytes(Pfad("fehlt")), 0);
}

TEST_F(BraskoDateiTest, LoeschenNurDateienNieOrdner) {
  Schreiben("weg.con", "x");
  std::filesystem::create_directory(Pfad("bleibt"));
  EXPECT_TRUE(U_DateiLoeschen(Pfad("WEG.CON")));
  EXPECT_FALSE(std::filesystem::exists(Pfad("weg.con")));
  EXPECT_FALSE(U_DateiLoeschen(Pfad("weg.con")));
  EXPECT_FALSE(U_DateiLoeschen(Pfad("bleibt")));
  EXPECT_TRUE(std::filesystem::is_directory(Pfad("bleibt")));
}

}  // namespace
