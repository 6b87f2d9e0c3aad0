#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "Cp1252.h"
#include "Pfade.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"
#include "TextNummern.h"

using namespace core;
using testhilfe::DateiSchreiben;

namespace {

class SprachDateiTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string Datei(const std::string& inhalt) {
    std::string pfad = umgebung.Pfad("test.dat");
    DateiSchreiben(pfad, inhalt);
    return pfad;
  }
};

TEST_F(SprachDateiTest, LinesAreParsedByTheLoaderRules) {
  ASSERT_TRUE(SprachDateiLesen(Datei("1073=Text{n}second line\r\n"
                                     "  12 = abc  \r\n"
                                     "; 20=comment\r\n"
                                     "/ 21=comment\r\n"
                                     "\r\n"
                                     "x22=letter first\r\n"
                                     "10000=too high\r\n"
                                     "23 no sign\r\n"
                                     "5=first\r\n"
                                     "5=second\r\n"
                                     "6=a=b=c\r\n"
                                     "7=\r\n"
                                     "8=tab{t}and cr{r}end\r\n"
                                     "9=ends in a feed{n}\r\n"
                                     "30=\xE7\x80\r\n")));
  EXPECT_EQ(SprachText(1073), "Text\nsecond line");
  EXPECT_EQ(SprachText(12), " abc");
  EXPECT_EQ(SprachText(20), kUnbekannterText);
  EXPECT_EQ(SprachText(21), kUnbekannterText);
  EXPECT_EQ(SprachText(22), kUnbekannterText);
  EXPECT_EQ(SprachText(23), kUnbekannterText);
  EXPECT_EQ(SprachText(5), "second");
  EXPECT_EQ(SprachText(6), "a=b=c");
  EXPECT_EQ(SprachText(7), "");
  EXPECT_EQ(SprachText(8), "tab\tand cr\rend");
  EXPECT_EQ(SprachText(9), "ends in a feed");
  EXPECT_EQ(SprachText(30), "ç€");  // Windows-1252 on disk, UTF-8 in memory
}

TEST_F(SprachDateiTest, ATextShownAsItIsIsFoundByItsNumber) {
  ASSERT_TRUE(SprachDateiLesen(Datei("12=<Ready>\r\n9=Stop\r\n40=Stop\r\n41= \r\n")));
  EXPECT_EQ(SprachTextNummer("<Ready>"), 12);
  EXPECT_EQ(SprachTextNummer("Stop"), 9);  // the lowest of two
  EXPECT_EQ(SprachTextNummer("<Ready"), -1);
  EXPECT_EQ(SprachTextNummer(" "), -1);
  EXPECT_EQ(SprachTextNummer(""), -1);
  EXPECT_EQ(SprachTextNummer(kUnbekannterText), -1);
}

TEST_F(SprachDateiTest, IndexOutsideTheTableGivesTheLookupError) {
  EXPECT_EQ(SprachText(10000), "Index (10000) for string invalid!");
  EXPECT_EQ(SprachText(-1), "Index (-1) for string invalid!");
}

TEST_F(SprachDateiTest, PoolLimitStopsLoadingButKeepsEarlierEntries) {
  // Each entry takes 1000 pool bytes; the pool holds 512000.
  std::string inhalt;
  std::string text(999, 'x');
  for (int i = 0; i < 600; ++i) inhalt += std::to_string(i) + "=" + text.substr(0, 990) + "\r\n";
  ASSERT_TRUE(SprachDateiLesen(Datei(inhalt)));
  // fill + 990 + 100 >= 512000 first at fill = 991 * 516 = 511356.
  EXPECT_NE(SprachText(515), kUnbekannterText);
  EXPECT_EQ(SprachText(516), kUnbekannterText);
  EXPECT_EQ(SprachText(599), kUnbekannterText);
}

TEST_F(SprachDateiTest, OverlongLineIsReadInPieces) {
  std::string lang = "40=" + std::string(1500, 'a') + "\r\n41=" + std::string(996, 'b') + "1=no\r\n";
  ASSERT_TRUE(SprachDateiLesen(Datei(lang)));
  EXPECT_EQ(SprachText(40).size(), 999u - 3u);
  // The rest of line 41 starts with a digit after the cut and is an entry of its own.
  EXPECT_EQ(SprachText(41).size(), 996u);
  EXPECT_EQ(SprachText(1), "no");
}

TEST_F(SprachDateiTest, MissingFileKeepsTextsAndLanguageAndSaysSo) {
  testhilfe::SkriptSeam seam;
  std::string vorher = SprachText(1547);
  int sprache = AktuelleSprache();
  EXPECT_FALSE(SpracheLaden("Klingonisch", 9));
  EXPECT_EQ(SprachText(1547), vorher);
  EXPECT_EQ(AktuelleSprache(), sprache);
  ASSERT_EQ(seam.meldungen.size(), 1u);
  EXPECT_EQ(seam.meldungen[0].text, "Error when loading the language file!");
}

TEST_F(SprachDateiTest, LanguageFileNameIsFoundWithoutRegardToCase) {
  std::filesystem::rename(umgebung.Pfad("__SYSTEM/Sprachen/English.dat"),
                          umgebung.Pfad("__SYSTEM/Sprachen/ENGLISH.DAT"));
  EXPECT_TRUE(SpracheLaden("English", kEnglish));
  EXPECT_EQ(SprachText(1547), "&Yes");
}

TEST_F(SprachDateiTest, SwitchWhileAnotherThreadReadsTexts) {
  std::atomic<bool> stop{false};
  std::thread leser([&] {
    while (!stop) {
      std::string t = SprachText(1547);
      ASSERT_TRUE(t == "&Yes" || t == "&Ja") << t;
    }
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(SpracheLaden(i % 2 ? "English" : "Deutsch", i % 2 ? kEnglish : kDeutsch));
  }
  stop = true;
  leser.join();
}

struct FormatFall {
  const char* format;
  std::vector<TextArg> args;
  const char* erwartet;
};

class TextFormatierenTest : public ::testing::TestWithParam<FormatFall> {};

TEST_P(TextFormatierenTest, FormatsOnlyWhatFits) {
  const auto& f = GetParam();
  EXPECT_EQ(TextFormatieren(f.format, f.args), f.erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, TextFormatierenTest,
    ::testing::Values(
        FormatFall{"%d ms", {999}, "999 ms"},
        FormatFall{"%u:%02u", {3u, 7u}, "3:07"},
        FormatFall{"%s - %d%%", {std::string("a"), 5}, "a - 5%"},
        FormatFall{"%.1f GB", {2.25}, "2.2 GB"},
        FormatFall{"%X", {255}, "FF"},
        FormatFall{"%u", {-1}, "4294967295"},  // 32-bit as the files expect
        FormatFall{"%ld", {-5}, "-5"},
        FormatFall{"%c", {'A'}, "A"},
        FormatFall{"no placeholders", {}, "no placeholders"},
        // A text that does not fit its arguments is never used as a format.
        FormatFall{"%s", {5}, "Unbekannter String/Unknown String 5"},
        FormatFall{"%d %d", {5}, "Unbekannter String/Unknown String 5"},
        FormatFall{"%d", {1, 2}, "Unbekannter String/Unknown String 1 2"},
        FormatFall{"%n", {1}, "Unbekannter String/Unknown String 1"},
        FormatFall{"%*d", {1}, "Unbekannter String/Unknown String 1"},
        FormatFall{"%p", {}, "Unbekannter String/Unknown String"},
        FormatFall{"%", {}, "Unbekannter String/Unknown String"},
        FormatFall{"%f", {std::string("x")}, "Unbekannter String/Unknown String x"}));

TEST(PlatzhalterSignatur, NamesTheKindOfEachConversion) {
  EXPECT_EQ(PlatzhalterSignatur("%s %s - %d%% %u %.2f %lu %5.1s"), "ssddfds");
  EXPECT_EQ(PlatzhalterSignatur("%n"), "?");
}

// Every language file holds every text the program uses, with the placeholders its callers pass,
// and no text with placeholders that is missing from the list.
TEST(Sprachdateien, AllFiveMatchTheTextList) {
  for (const auto& sprache : Sprachen()) {
    SCOPED_TRACE(sprache.name);
    std::string pfad = testhilfe::QuellSystemOrdner() + "/Sprachen/" + sprache.name + ".dat";
    ASSERT_TRUE(SprachDateiLesen(pfad));
    std::vector<bool> gelistet(kSprachTexte, false);
    for (const auto& t : TextNummern()) {
      gelistet[t.nr] = true;
      std::string text = SprachText(t.nr);
      EXPECT_NE(text, kUnbekannterText) << "text " << t.nr << " missing";
      EXPECT_TRUE(PlatzhalterPassen(text, t.signatur)) << "text " << t.nr << ": " << text;
    }
    for (int nr = 0; nr < kSprachTexte; ++nr) {
      std::string text = SprachText(nr);
      if (!gelistet[nr] && text != kUnbekannterText) {
        EXPECT_EQ(PlatzhalterSignatur(text), "") << "text " << nr << " is not in the text list";
      }
    }
  }
}

}  // namespace
