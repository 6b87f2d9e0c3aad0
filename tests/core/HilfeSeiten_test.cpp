#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "HilfeSuche.h"
#include "TestUmgebung.h"

namespace fs = std::filesystem;

namespace {

const char* const kSprachOrdner[] = {"DE", "EN", "IT", "FR", "ES"};

std::string Lesen(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
}

// Every help page name that the program's sources name: the literals ending in ".htm".
std::set<std::string> SeitenImCode() {
  fs::path quelle = fs::path(testhilfe::QuellSystemOrdner()).parent_path().parent_path() / "src";
  std::regex literal(R"re("([A-Za-z0-9_\-/\\]+\.htm)")re");
  std::set<std::string> seiten;
  for (const auto& e : fs::recursive_directory_iterator(quelle)) {
    auto endung = e.path().extension().string();
    if (endung != ".cpp" && endung != ".h") continue;
    std::string text = Lesen(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), literal), ende; it != ende; ++it) {
      std::string seite = (*it)[1].str();
      for (char& c : seite) {
        if (c == '\\') c = '/';
      }
      if (seite != core::kHilfeErgebnisSeite) seiten.insert(seite);
    }
  }
  return seiten;
}

// The pages that the dialogs open, including those of dialogs whose code names its page in a way
// the scan above cannot see.
const char* const kSeitenDerDialoge[] = {
    "AsciiExport.htm", "DialogConnections.htm", "DialogMaintainSignals_Comments.htm",
    "DialogMaintainSignals_Conditions.htm", "DialogMaintainSignals_DefineSnapshots.htm",
    "DialogMaintainSignals_EvaluateSnapshots.htm", "DialogMaintainSignals_Events.htm",
    "DialogMaintainSignals_Signals.htm", "DialogMaintainSignals_Trigger.htm", "DialogNewSignal.htm",
    "DialogOpenProject.htm", "DialogSMS_Send.htm", "DialogSMS_Settings.htm", "DialogSignalSetting_Arithmetic.htm",
    "DialogSignalSetting_General.htm", "DialogSuche_Time.htm", "DialogSuche_Value.htm", "DialogSuche_extendet.htm",
    "DialogSymEdit.htm", "DlgAufzeichnungStarten.htm", "DlgCyclicExactExpertSettings.htm", "DlgEditComment.htm",
    "DlgEditMultipleSignals.htm", "DlgEthernetSettings.htm", "DlgGotoComment.htm", "DlgNetlinkSettings.htm",
    "DlgPrepareCyclicExact.htm", "DlgRouting.htm", "DlgS5Settings.htm", "DlgS7RS232Settings.htm",
    "DlgSimaticNetSettings.htm", "DlgUStack.htm", "DlgUserMessages.htm", "DlgValueTable.htm",
    "Videos/Zantro-Analyzer-Videos.htm", "index.htm"};

TEST(HilfeSeiten, EveryPageTheProgramOpensExistsInAllFiveLanguages) {
  std::set<std::string> seiten = SeitenImCode();
  // The scan must see the pages that the dialogs already open.
  for (const char* s : {"DialogOpenProject.htm", "DialogConnections.htm", "DialogNewSignal.htm",
                        "DialogMaintainSignals_Trigger.htm", "Videos/Zantro-Analyzer-Videos.htm"}) {
    EXPECT_EQ(seiten.count(s), 1u) << s;
  }
  seiten.insert(std::begin(kSeitenDerDialoge), std::end(kSeitenDerDialoge));
  fs::path hilfe = fs::path(testhilfe::QuellSystemOrdner()) / "HELP";
  for (const char* sprache : kSprachOrdner) {
    for (const auto& seite : seiten) {
      fs::path p = hilfe / sprache / seite;
      ASSERT_TRUE(fs::is_regular_file(p)) << p;
      // Each page has a title for the hit list of the search.
      EXPECT_GE(core::SeitenTitel(p.string()).size(), 4u) << p;
    }
  }
}

// Every link between the pages leads to a page that exists, in every language.
TEST(HilfeSeiten, LinksBetweenPagesLeadToExistingPages) {
  fs::path hilfe = fs::path(testhilfe::QuellSystemOrdner()) / "HELP";
  std::regex link(R"re(href="([^"#:]+)(#[^"]*)?")re");
  int links = 0;
  for (const char* sprache : kSprachOrdner) {
    for (const auto& e : fs::recursive_directory_iterator(hilfe / sprache)) {
      if (e.path().extension() != ".htm") continue;
      std::string text = Lesen(e.path());
      EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos) << e.path();
      for (std::sregex_iterator it(text.begin(), text.end(), link), ende; it != ende; ++it) {
        fs::path ziel = e.path().parent_path() / (*it)[1].str();
        EXPECT_TRUE(fs::is_regular_file(ziel)) << e.path() << " -> " << (*it)[1].str();
        ++links;
      }
    }
  }
  EXPECT_GT(links, 100);
}

// Text `nr` of a language file (Windows-1252 on disk; the texts used here keep to Latin-1) as
// UTF-8.
std::string SprachDateiText(const std::string& sprache, int nr) {
  const std::string datei = Lesen(fs::path(testhilfe::QuellSystemOrdner()) / "Sprachen" / (sprache + ".dat"));
  const std::string kopf = "\n" + std::to_string(nr) + "=";
  const auto anfang = datei.find(kopf);
  if (anfang == std::string::npos) return {};
  const auto von = anfang + kopf.size();
  std::string utf8;
  for (char c : datei.substr(von, datei.find_first_of("\r\n", von) - von)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return utf8;
}

// Each connection kind's settings dialog has its own test button: its page names it by its
// caption in the page's language and sends nobody to Managing connections for a test, a dialog
// that has no test button (and whose page describes none). The pages of the serial dialogs say
// that a COM port can open any serial device, a USB-serial converter too.
TEST(HilfeSeiten, SettingsPagesNameTheDialogsOwnTestButton) {
  struct Sprache {
    const char* ordner;
    const char* datei;
    const char* testEintrag;  // how the page of Managing connections would name a test entry
  };
  const Sprache sprachen[] = {{"DE", "Deutsch", "<b>Test</b>"},
                              {"EN", "English", "<b>Test</b>"},
                              {"ES", "Español", "<b>Prueba</b>"},
                              {"FR", "Français", "<b>Test</b>"},
                              {"IT", "Italiano", "<b>Test</b>"}};
  const fs::path hilfe = fs::path(testhilfe::QuellSystemOrdner()) / "HELP";
  for (const Sprache& s : sprachen) {
    const std::string knopf = SprachDateiText(s.datei, 1336);
    ASSERT_GE(knopf.size(), 4u) << s.datei;
    for (const char* seite : {"DlgS7RS232Settings.htm", "DlgNetlinkSettings.htm", "DlgEthernetSettings.htm",
                              "DlgS5Settings.htm", "DlgSimaticNetSettings.htm"}) {
      const std::string text = Lesen(hilfe / s.ordner / seite);
      EXPECT_NE(text.find("<b>" + knopf + "</b>"), std::string::npos) << s.ordner << "/" << seite;
      EXPECT_EQ(text.find("DialogConnections.htm"), std::string::npos) << s.ordner << "/" << seite;
    }
    EXPECT_EQ(Lesen(hilfe / s.ordner / "DialogConnections.htm").find(s.testEintrag), std::string::npos)
        << s.ordner;
    for (const char* seite : {"DlgS7RS232Settings.htm", "DlgS5Settings.htm"}) {
      EXPECT_NE(Lesen(hilfe / s.ordner / seite).find("/dev/ttyUSB0"), std::string::npos)
          << s.ordner << "/" << seite;
    }
  }
}

}  // namespace

namespace {

class HilfeSeitenSuche : public testhilfe::ProgrammOrdnerTest {};

// The search over the program's own pages finds the page of a task by a word of it.
TEST_F(HilfeSeitenSuche, FindsTheTaskPagesByTheirWords) {
  std::string ergebnis = umgebung.Pfad("SearchResult.htm");
  auto treffer = core::HilfeSuchen(testhilfe::QuellSystemOrdner() + "/HELP/EN/", "ANA_ZIP", ergebnis);
  ASSERT_EQ(treffer.size(), 1u);
  EXPECT_EQ(treffer[0].datei, "DialogOpenProject.htm");
  EXPECT_EQ(treffer[0].titel, "Opening and creating projects");
  treffer = core::HilfeSuchen(testhilfe::QuellSystemOrdner() + "/HELP/DE/", "Verbindung", ergebnis);
  EXPECT_GE(treffer.size(), 5u);
}

}  // namespace
