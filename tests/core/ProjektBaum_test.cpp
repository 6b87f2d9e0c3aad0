#include <gtest/gtest.h>

#include <filesystem>

#include "Einstellungen.h"
#include "Pfade.h"
#include "ProjektBaum.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

TEST(FensterNameDatum, ReadsYearMonthDayAndRest) {
  struct Fall {
    const char* name;
    bool datum;
    int jahr, monat, tag;
  } faelle[] = {{"2024-05-07-Nacht", true, 2024, 5, 7},  {"1990-1-31-x", true, 1990, 1, 31},
                {"2100-12-01-x-y", true, 2100, 12, 1},   {"2024-13-07-x", false, 0, 0, 0},
                {"1989-05-07-x", false, 0, 0, 0},        {"2024-05-32-x", false, 0, 0, 0},
                {"2024-05-07", false, 0, 0, 0},          {"Linie", false, 0, 0, 0}};
  for (const auto& f : faelle) {
    int j = 0, m = 0, t = 0;
    std::string rest;
    EXPECT_EQ(FensterNameDatumZerlegen(f.name, j, m, t, rest), f.datum) << f.name;
    if (f.datum) {
      EXPECT_EQ(j, f.jahr);
      EXPECT_EQ(m, f.monat);
      EXPECT_EQ(t, f.tag);
    }
  }
}

TEST(FensterSortSchluessel, TenDigitsKeepTheOrderForEveryTick) {
  EXPECT_EQ(FensterSortSchluessel(0, 12345), "000");
  EXPECT_EQ(FensterSortSchluessel(2, 5), "0000000005");
  EXPECT_LT(FensterSortSchluessel(2, 999999999), FensterSortSchluessel(2, 1000000000));
  EXPECT_GT(FensterSortSchluessel(1, 999999999), FensterSortSchluessel(1, 1000000000));
  EXPECT_EQ(FensterSortSchluessel(1, 0), "4294967295");
}

class ProjektbaumTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string projekt = umgebung.Pfad("Projects/P/");
  void Fenster(const std::string& name, const std::string& ticks, std::vector<std::string> signale = {}) {
    fs::create_directories(projekt + name);
    std::string crv = projekt + name + "/Kurvenfenster.CRV";
    std::string inhalt = "[INIT]\r\n";
    if (!ticks.empty()) inhalt += "CreateTicks=" + ticks + "\r\n";
    inhalt += "[ORDER]\r\n";
    for (std::size_t i = 0; i < signale.size(); ++i) {
      inhalt += std::to_string(i) + "=" + signale[i] + "\r\n";
      testhilfe::DateiSchreiben(projekt + name + "/" + signale[i] + ".INI", "[INIT]\r\nVisible=1\r\n");
    }
    testhilfe::DateiSchreiben(crv, inhalt);
  }
  std::vector<std::string> Texte(const Projektbaum& b, int eltern) {
    std::vector<std::string> t;
    for (const auto& e : b.Eintraege()) {
      if (e.eltern == eltern) t.push_back(e.text);
    }
    return t;
  }
};

TEST_F(ProjektbaumTest, DateNamedWindowsShareYearAndMonthNodes) {
  Fenster("2024-05-07-Tag", "10", {"MW10"});
  Fenster("2024-05-08-Tag", "20");
  Fenster("2024-13-01-x", "30");
  Fenster("1989-05-07-x", "40");
  Fenster("Linie", "50", {"E0_0", "MW10"});
  fs::create_directories(projekt + "KeinFenster");
  Projektbaum b;
  b.Aufbauen(projekt, 2);
  EXPECT_EQ(Texte(b, -1), (std::vector<std::string>{"2024", "2024-13-01-x", "1989-05-07-x", "Linie"}));
  int jahr = 0;
  ASSERT_EQ(b.Eintraege()[jahr].art, KnotenArt::Jahr);
  EXPECT_EQ(Texte(b, jahr), std::vector<std::string>{"05-2024"});
  EXPECT_EQ(Texte(b, 1), (std::vector<std::string>{"2024-05-07-Tag", "2024-05-08-Tag"}));
  int linie = b.FensterKnoten(projekt + "Linie/Kurvenfenster.CRV");
  ASSERT_GE(linie, 0);
  EXPECT_EQ(Texte(b, linie), (std::vector<std::string>{"E0_0", "MW10"}));
  // A date-named window shows no signals.
  int tag = b.FensterKnoten(projekt + "2024-05-07-Tag/Kurvenfenster.CRV");
  EXPECT_TRUE(Texte(b, tag).empty());
}

TEST_F(ProjektbaumTest, SortOrdersByTicksAndName) {
  Fenster("B", "300");
  Fenster("a", "100");
  Fenster("C", "");  // no CreateTicks counts as 0
  Fenster("D", "1000000000");
  Projektbaum b;
  b.Aufbauen(projekt, 0);
  EXPECT_EQ(Texte(b, -1), (std::vector<std::string>{"a", "B", "C", "D"}));
  b.Aufbauen(projekt, 1);
  EXPECT_EQ(Texte(b, -1), (std::vector<std::string>{"D", "B", "a", "C"}));
  b.Aufbauen(projekt, 2);
  EXPECT_EQ(Texte(b, -1), (std::vector<std::string>{"C", "a", "B", "D"}));
}

TEST_F(ProjektbaumTest, SignalListFollowsOrderThenAddsTheRestAndDropsDbFiles) {
  Fenster("W", "1", {"MW10", "E0_0"});
  std::string ordner = projekt + "W/";
  testhilfe::DateiSchreiben(ordner + "A1_0.INI", "[INIT]\r\n");
  testhilfe::DateiSchreiben(ordner + "DB0_DB1.INI", "klein");
  testhilfe::DateiSchreiben(ordner + "DB0_DB2.INI", std::string(60, 'x'));
  testhilfe::DateiSchreiben(ordner + "DBX.INI", "[INIT]\r\n");
  testhilfe::DateiSchreiben(ordner + "DB10_DBW4.INI", "[INIT]\r\nVisible=0\r\n");
  IniSchreiben("ORDER", "2", "DB10_DBW4", ordner + "Kurvenfenster.CRV");
  auto liste = KurvenReihenfolgeLesen(ordner + "Kurvenfenster.CRV");
  ASSERT_EQ(liste.size(), 4u);
  EXPECT_EQ(liste[0].pfad, ordner + "MW10.INI");
  EXPECT_EQ(liste[1].pfad, ordner + "E0_0.INI");
  EXPECT_EQ(liste[2].pfad, ordner + "DB10_DBW4.INI");
  EXPECT_FALSE(liste[2].sichtbar);
  EXPECT_EQ(liste[3].pfad, ordner + "A1_0.INI");
  EXPECT_TRUE(liste[3].sichtbar);
  EXPECT_FALSE(fs::exists(ordner + "DB0_DB1.INI"));
  EXPECT_TRUE(fs::exists(ordner + "DB0_DB2.INI"));
}

TEST_F(ProjektbaumTest, OrderEntriesOutsideTheWindowFolderAreIgnored) {
  Fenster("W", "1", {"MW10"});
  Fenster("Fremd", "2", {"MW4"});
  std::string ordner = projekt + "W/";
  IniSchreiben("ORDER", "0", "../Fremd/MW4", ordner + "Kurvenfenster.CRV");
  IniSchreiben("ORDER", "1", "MW10", ordner + "Kurvenfenster.CRV");
  auto liste = KurvenReihenfolgeLesen(ordner + "Kurvenfenster.CRV");
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].pfad, ordner + "MW10.INI");
}

TEST_F(ProjektbaumTest, SignalsCanBeAddedAndRemoved) {
  Fenster("W", "1", {"MW10"});
  Projektbaum b;
  b.Aufbauen(projekt, 2);
  std::string crv = projekt + "W/Kurvenfenster.CRV";
  int k = b.KurveEinfuegen(-1, crv, projekt + "W/MB1.INI");
  ASSERT_GE(k, 0);
  EXPECT_EQ(b.FensterVon(k), b.FensterKnoten(crv));
  EXPECT_TRUE(b.KurveEntfernen(projekt + "W/mw10.ini"));
  EXPECT_EQ(Texte(b, b.FensterKnoten(crv)), std::vector<std::string>{"MB1"});
}

}  // namespace
