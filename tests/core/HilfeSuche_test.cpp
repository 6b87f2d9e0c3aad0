#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HilfeSuche.h"
#include "Pfade.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

namespace {

std::string M(const std::string& text) { return "<span style=\"background-color: #00FF00\">" + text + "</span>"; }

TEST(HilfeMarkieren, MarksTextOutsideTagsKeepingItsCase) {
  struct Fall {
    const char* zeile;
    const char* such;
    std::string erwartet;
    bool gefunden;
  } faelle[] = {
      {"<p>Pump and PUMP</p>", "pump", "<p>" + M("Pump") + " and " + M("PUMP") + "</p>", true},
      {"<a href=\"abc.htm\">link</a>", "abc", "<a href=\"abc.htm\">link</a>", false},
      {"pumppump", "pump", M("pump") + M("pump"), true},
      {"aaab", "aab", "a" + M("aab"), true},
      {"aaaa", "aa", M("aa") + M("aa"), true},
      {"Tom &amp; Jerry", "amp", "Tom &amp; Jerry", false},
      {"<b>Pu</b>mp", "pump", "<b>Pu</b>mp", false},
      {"Straße: Öl und öl", "ÖL", "Straße: " + M("Öl") + " und " + M("öl"), true},
      {"", "pump", "", false},
  };
  for (const auto& f : faelle) {
    bool imTag = false;
    bool gefunden = false;
    EXPECT_EQ(ZeileMarkieren(f.zeile, f.such, imTag, gefunden), f.erwartet) << f.zeile;
    EXPECT_EQ(gefunden, f.gefunden) << f.zeile;
    EXPECT_FALSE(imTag) << f.zeile;
  }
}

TEST(HilfeMarkieren, ATagThatSpansLinesStaysUnmarked) {
  bool imTag = false;
  bool gefunden = false;
  EXPECT_EQ(ZeileMarkieren("<img alt=\"pump\n", "pump", imTag, gefunden), "<img alt=\"pump\n");
  EXPECT_TRUE(imTag);
  EXPECT_EQ(ZeileMarkieren("pump\" src=\"p.png\"> pump\n", "pump", imTag, gefunden),
            "pump\" src=\"p.png\"> " + M("pump") + "\n");
  EXPECT_TRUE(gefunden);
}

TEST(HilfeMarkieren, AMarkedLineStaysWithinItsLimit) {
  std::string zeile = std::string(1900, 'x') + " pump pump";
  bool imTag = false;
  bool gefunden = false;
  std::string aus = ZeileMarkieren(zeile, "pump", imTag, gefunden);
  EXPECT_LE(static_cast<int>(aus.size()), kMaxMarkierteZeile);
  EXPECT_TRUE(gefunden);  // the first hit still fits
  EXPECT_EQ(aus, std::string(1900, 'x') + " " + M("pump") + " pump");
}

class HilfeSucheTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string ordner = umgebung.Pfad("Hilfe/");
  std::string ergebnis = umgebung.Pfad("SearchResult.htm");
  void SetUp() override { fs::create_directories(ordner); }
};

TEST_F(HilfeSucheTest, MarkingStartsAtTheBodyAndCopiesTheRest) {
  DateiSchreiben(ordner + "a.htm",
                 "<html><head><title>Pump page</title></head>\r\n<body>\r\n<h1>The pump</h1>\r\n</body></html>");
  ASSERT_TRUE(SeiteMarkieren(ordner + "a.htm", "PUMP", ergebnis));
  EXPECT_EQ(DateiLesen(ergebnis), "<html><head><title>Pump page</title></head>\r\n<body>\r\n<h1>The " + M("pump") +
                                      "</h1>\r\n</body></html>");
  EXPECT_FALSE(SeiteMarkieren(ordner + "a.htm", "valve", ergebnis));
  EXPECT_FALSE(SeiteMarkieren(ordner + "fehlt.htm", "pump", ergebnis));
  EXPECT_FALSE(SeiteMarkieren(ordner + "a.htm", "pump", umgebung.Pfad("fehlt/SearchResult.htm")));
}

TEST_F(HilfeSucheTest, TitleIsTheFirstLongerTextOfTheBody) {
  struct Fall {
    const char* seite;
    const char* titel;
  } faelle[] = {
      {"<html><head><title>Kopf</title></head>\n<body>x<b>Overview</b><p>More</p></body></html>", "Overview"},
      {"<body>\n<h1>Open a project</h1>\n<p>Text</p>", "Open a project"},
      {"<body><h1>&quot;A&quot; &amp; &lt;B&gt;</h1>", "\"A\" & <B>"},
      {"<body><p>ab</p></body>", "ab"},
      {"<html><head><title>Nur Kopf</title></head></html>", ""},
  };
  for (const auto& f : faelle) {
    DateiSchreiben(ordner + "t.htm", f.seite);
    EXPECT_EQ(SeitenTitel(ordner + "t.htm"), f.titel) << f.seite;
  }
  EXPECT_EQ(SeitenTitel(ordner + "fehlt.htm"), "");
}

TEST_F(HilfeSucheTest, SearchListsThePagesThatHoldTheText) {
  DateiSchreiben(ordner + "B.htm", "<body><h1>Valves</h1><p>A valve and a pump.</p></body>");
  DateiSchreiben(ordner + "a.HTM", "<body><h1>Pumps</h1><p>Pump settings.</p></body>");
  DateiSchreiben(ordner + "c.htm", "<body><h1>Motors</h1><p>No such word.</p></body>");
  DateiSchreiben(ordner + "kurz.htm", "<body><p>ab</p></body>");
  DateiSchreiben(ordner + "notes.txt", "pump");
  DateiSchreiben(ordner + "SearchResult.htm", "<body>pump</body>");
  fs::create_directories(ordner + "Unter.htm");
  auto treffer = HilfeSuchen(ordner, "pump", ergebnis);
  ASSERT_EQ(treffer.size(), 2u);
  EXPECT_EQ(treffer[0].datei, "a.HTM");
  EXPECT_EQ(treffer[0].titel, "Pumps");
  EXPECT_EQ(treffer[1].datei, "B.htm");
  EXPECT_EQ(treffer[1].titel, "Valves");
  // A title shorter than 4 characters gives way to the file name.
  treffer = HilfeSuchen(ordner, "ab", ergebnis);
  ASSERT_EQ(treffer.size(), 1u);
  EXPECT_EQ(treffer[0].datei, "kurz.htm");
  EXPECT_EQ(treffer[0].titel, "kurz.htm");
  EXPECT_TRUE(HilfeSuchen(ordner, "abc", ergebnis).empty());
}

TEST_F(HilfeSucheTest, ResultPageLivesInTheProgramFolder) {
  EXPECT_EQ(HilfeErgebnisDatei(), platform::ProgrammOrdner() + "SearchResult.htm");
  EXPECT_EQ(HilfeErgebnisDatei().find(platform::SystemOrdner()), std::string::npos);
}

}  // namespace
