#include <gtest/gtest.h>

#include <filesystem>

#include "Einstellungen.h"
#include "Pfade.h"
#include "Profil.h"
#include "ProjektBaum.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

class ProjekteTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string ablage = umgebung.Pfad("Projects/");
  void SetUp() override { fs::create_directories(ablage); }

  // A project folder with its file; `ticks` empty leaves CreateTicks out, `neu` false leaves
  // CreateTicksNeu out.
  std::string Projekt(const std::string& name, const std::string& ticks, bool neu = true,
                      const std::string& typ = "ZA", const std::string& kommentar = "") {
    fs::create_directories(ablage + name);
    std::string datei = ablage + name + "/" + name + ".ZA7";
    IniSchreiben("PRJ", "Type", typ, datei);
    if (!ticks.empty()) IniSchreiben("PRJ", "CreateTicks", ticks, datei);
    if (neu) IniSchreiben("PRJ", "CreateTicksNeu", "1", datei);
    if (!kommentar.empty()) IniSchreiben("PRJ", "Comment", kommentar, datei);
    return datei;
  }
  std::vector<std::string> Namen(int sortierung) {
    std::vector<std::string> namen;
    for (const auto& e : ProjektListeLesen(ablage, sortierung)) namen.push_back(e.name);
    return namen;
  }
};

TEST(OrdnerName, RefusesNamesThatLeaveTheirFolder) {
  struct Fall {
    const char* name;
    NamensFehler erwartet;
  } faelle[] = {{"Anlage 3", NamensFehler::Ok},        {"2024-05-07-Nacht", NamensFehler::Ok},
                {"Bügel €", NamensFehler::Ok},         {"", NamensFehler::Leer},
                {"a/b", NamensFehler::Trennzeichen},   {"a\\b", NamensFehler::Trennzeichen},
                {"..", NamensFehler::Punkte},          {"x..y", NamensFehler::Punkte},
                {".versteckt", NamensFehler::PunktAmAnfang}, {"C:", NamensFehler::Doppelpunkt}};
  for (const auto& f : faelle) EXPECT_EQ(OrdnerNamePruefen(f.name), f.erwartet) << f.name;
}

TEST(OrdnerName, RefusalIsShownWithTheName) {
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(OrdnerNameMelden("../fremd"));
  EXPECT_TRUE(OrdnerNameMelden("gut"));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9400});
}

TEST(ProjektName, BlanksAndExtensionGo) {
  EXPECT_EQ(ProjektNameBereinigen("  Anlage 3.txt  "), "Anlage 3");
  EXPECT_EQ(ProjektNameBereinigen("Linie"), "Linie");
}

TEST_F(ProjekteTest, OnlyFoldersWithExactlyOneProjectFileOfTypeZaAreListed) {
  Projekt("Gut", "500");
  Projekt("Klein", "500", true, "za");
  Projekt("Doppelt", "500");
  IniSchreiben("PRJ", "Type", "ZA", ablage + "Doppelt/zwei.ZA7");
  fs::create_directories(ablage + "Leer");
  EXPECT_EQ(Namen(0), std::vector<std::string>{"Gut"});
}

TEST_F(ProjekteTest, SortModesOrderByNameAndTicks) {
  Projekt("Beta", "300");
  Projekt("alpha", "100");
  Projekt("Gamma", "200");
  Projekt("Ohne", "999999", false);  // without CreateTicksNeu the ticks count as 0
  EXPECT_EQ(Namen(0), (std::vector<std::string>{"alpha", "Beta", "Gamma", "Ohne"}));
  EXPECT_EQ(Namen(1), (std::vector<std::string>{"Beta", "Gamma", "alpha", "Ohne"}));
  EXPECT_EQ(Namen(2), (std::vector<std::string>{"Ohne", "alpha", "Gamma", "Beta"}));
  EXPECT_EQ(Namen(7), Namen(2));  // an unknown mode orders as mode 2
}

TEST_F(ProjekteTest, TicksPastTheYear2031KeepTheirOrder) {
  // 999999999 and 1000000000 were "999999999" and "1000000000" as texts: the wrong way round.
  Projekt("Frueher", "999999999");
  Projekt("Spaeter", "1000000000");
  EXPECT_EQ(Namen(2), (std::vector<std::string>{"Frueher", "Spaeter"}));
  EXPECT_EQ(Namen(1), (std::vector<std::string>{"Spaeter", "Frueher"}));
}

TEST_F(ProjekteTest, NamesWithBytesOfTheOldSeparatorSortAsWholeNames) {
  // "€" and "ì" hold the byte 0xAC in UTF-8, which once separated the parts of a sort key.
  Projekt("A€", "5", true, "ZA", "zzz");
  Projekt("A", "5", true, "ZA", "aaa");
  Projekt("Aì", "5");
  auto liste = ProjektListeLesen(ablage, 0);
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0].name, "A");
  EXPECT_EQ(liste[0].kommentar, "aaa");
  EXPECT_EQ(liste[1].name, "Aì");
  EXPECT_EQ(liste[1].kommentar, "-");
  EXPECT_EQ(liste[2].name, "A€");
  EXPECT_EQ(liste[2].kommentar, "zzz");
  EXPECT_EQ(liste[2].pfad, ablage + "A€/A€.ZA7");
}

TEST_F(ProjekteTest, CreatingWritesTheProjectFileAndRefusesAnExistingFolder) {
  std::string datei;
  ASSERT_EQ(ProjektAnlegen(ablage, "Linie 1", datei), AnlegeErgebnis::Ok);
  EXPECT_EQ(datei, ablage + "Linie 1/Linie 1.ZA7");
  EXPECT_EQ(IniLesen("PRJ", "Type", datei), "ZA");
  EXPECT_EQ(IniLesen("PRJ", "CreateTicksNeu", datei), "1");
  EXPECT_EQ(IniLesen("PRJ", "VersionErstellt", datei), "V3.2.2.7");
  EXPECT_FALSE(IniLesen("PRJ", "CreateTicks", datei).empty());
  EXPECT_EQ(ProjektAnlegen(ablage, "LINIE 1", datei), AnlegeErgebnis::OrdnerVorhanden);
}

TEST_F(ProjekteTest, MarkingAsOldSortsRightAfterProjectsWithoutTicks) {
  Projekt("Ohne", "", false);
  std::string alt = Projekt("Alt", "4000");
  Projekt("Mitte", "200");
  ProjektAlsAltKennzeichnen(alt);
  EXPECT_EQ(Namen(2), (std::vector<std::string>{"Ohne", "Alt", "Mitte"}));
  ProjektAlsNeuKennzeichnen(alt);
  EXPECT_EQ(Namen(1).front(), "Alt");
}

TEST_F(ProjekteTest, OpenWindowsOutsideTheProjectAreNotReopened) {
  std::string datei = Projekt("P", "1");
  std::string kopie = Projekt("Kopie", "1");
  for (const char* f : {"P/W1", "P/W2", "Kopie/W1"}) {
    fs::create_directories(ablage + f);
    testhilfe::DateiSchreiben(ablage + f + "/Kurvenfenster.CRV", "[INIT]\r\n");
  }
  // The copy still names the original's windows, one of its own, one missing and one path that
  // climbs out of the project.
  OffeneFensterSchreiben(kopie, {ablage + "P/W1/Kurvenfenster.CRV", ablage + "Kopie/W1/Kurvenfenster.CRV",
                                 ablage + "Kopie/W9/Kurvenfenster.CRV",
                                 ablage + "Kopie/../P/W2/Kurvenfenster.CRV"});
  EXPECT_EQ(OffeneFensterLesen(kopie), std::vector<std::string>{ablage + "Kopie/W1/Kurvenfenster.CRV"});
  OffeneFensterSchreiben(datei, {ablage + "P/W2/Kurvenfenster.CRV", ablage + "P/W1/Kurvenfenster.CRV"});
  EXPECT_EQ(OffeneFensterLesen(datei), (std::vector<std::string>{ablage + "P/W2/Kurvenfenster.CRV",
                                                                  ablage + "P/W1/Kurvenfenster.CRV"}));
  // Writing again replaces the whole list.
  OffeneFensterSchreiben(datei, {ablage + "P/W1/Kurvenfenster.CRV"});
  EXPECT_EQ(OffeneFensterLesen(datei).size(), 1u);
}

}  // namespace
