#include "Einstellungen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DateiErsetzen.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

class EinstellungenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override { core::ProjektDateiPfadSetzen(""); }
  void TearDown() override {
    core::ProjektDateiPfadSetzen("");
    core::Globals().StandardWerte();
  }
  std::string Ini() const { return umgebung.Pfad("Zantro-Analyzer.ini"); }
};

TEST_F(EinstellungenTest, PfadDerEinstellungsDatei) {
  EXPECT_EQ(core::EinstellungsDateiPfad(), platform::ProgrammOrdner() + "Zantro-Analyzer.ini");
}

TEST_F(EinstellungenTest, ErsterStartOhneDateiGibtVorgaben) {
  core::Globals().iAufzeichnungsBuffer = 77;
  core::Globals().LetztesProjekt = "von vorher";
  EXPECT_EQ(core::GlobaleEinstellungenLesen(false), 0);
  const core::GlobaleEinstellungen& g = core::Globals();
  EXPECT_EQ(g.tcBevorzugteSignalfarbe, 0x00FF0000u);
  EXPECT_EQ(g.LastColor, 0x00FF0000u);
  EXPECT_EQ(g.iBevorzugteLinienStaerke, 2);
  EXPECT_TRUE(g.bBevorzugtMesspunkteAnzeigen);
  EXPECT_FALSE(g.bBevorzugteEinstellungKlein);
  EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 5000);
  EXPECT_EQ(g.LastConnection, 0u);
  EXPECT_EQ(g.ZeitCursor, 0x0000FFFFu);
  EXPECT_EQ(g.DiffCursor, 0x00FF0000u);
  EXPECT_EQ(g.SignalHintergrund, 0x00EBEBEBu);
  EXPECT_EQ(g.Raster, 0x00C8C8C8u);
  EXPECT_EQ(g.VergleichsSignal, 0x00C0C0C0u);
  EXPECT_EQ(g.Fenster, 0x00FFFFFFu);  // the default is not passed through the colour rule
  EXPECT_EQ(g.BeschriftungT, 0x00000000u);
  EXPECT_EQ(g.BeschriftungH, 0x0000FFFFu);
  EXPECT_EQ(g.SortierungSignalFenster, 2);
  EXPECT_EQ(g.LetztesProjekt, "");
  EXPECT_TRUE(g.HilfeWizardSichtbar);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

struct LeseFall {
  const char* name;
  std::string inhalt;  // the settings file
  std::function<void(const core::GlobaleEinstellungen&)> pruefen;
};

const std::vector<LeseFall> kLeseFaelle = {
    {"buffer 3 becomes 10", "[VARS]\r\niAufzeichnungsBuffer=3\r\n",
     [](auto& g) { EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 10); }},
    {"buffer 99999 becomes 5000", "[VARS]\r\niAufzeichnungsBuffer=99999\r\n",
     [](auto& g) { EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 5000); }},
    {"buffer too large for 32 bits becomes 5000", "[VARS]\r\niAufzeichnungsBuffer=4294967306\r\n",
     [](auto& g) { EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 5000); }},
    {"negative buffer becomes 10", "[VARS]\r\niAufzeichnungsBuffer=-3\r\n",
     [](auto& g) { EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 10); }},
    {"buffer in range", "[VARS]\r\niAufzeichnungsBuffer=1234\r\n",
     [](auto& g) { EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 1234); }},
    {"empty buffer keeps 5000", "[VARS]\r\niAufzeichnungsBuffer=\r\n",
     [](auto& g) { EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 5000); }},
    {"white window becomes 0xFEFEFE", "[Colors]\r\nFenster=16777215\r\n",
     [](auto& g) { EXPECT_EQ(g.Fenster, 0x00FEFEFEu); }},
    {"white in every colour key",
     "[Colors]\r\nZeitCursor=16777215\r\nBeschriftungH=16777215\r\nRaster=255\r\n",
     [](auto& g) {
       EXPECT_EQ(g.ZeitCursor, 0x00FEFEFEu);
       EXPECT_EQ(g.BeschriftungH, 0x00FEFEFEu);
       EXPECT_EQ(g.Raster, 255u);
     }},
    {"empty colour keeps its default", "[Colors]\r\nSignalHintergrund=\r\n",
     [](auto& g) { EXPECT_EQ(g.SignalHintergrund, 0x00EBEBEBu); }},
    {"line width 0 becomes 1", "[INIT]\r\niBevorzugteLinienStaerke=0\r\n",
     [](auto& g) { EXPECT_EQ(g.iBevorzugteLinienStaerke, 1); }},
    {"line width 3", "[INIT]\r\niBevorzugteLinienStaerke=3\r\n",
     [](auto& g) { EXPECT_EQ(g.iBevorzugteLinienStaerke, 3); }},
    {"last colour follows the preferred colour",
     "[INIT]\r\ntcBevorzugteSignalfarbe=255\r\nLastColor=65280\r\n",
     [](auto& g) {
       EXPECT_EQ(g.tcBevorzugteSignalfarbe, 255u);
       EXPECT_EQ(g.LastColor, 255u);
     }},
    {"flags are non-zero",
     "[INIT]\r\nbBevorzugteEinstellungKlein=5\r\nbBevorzugtMesspunkteAnzeigen=0\r\nHilfeWizardSichtbar=0\r\n",
     [](auto& g) {
       EXPECT_TRUE(g.bBevorzugteEinstellungKlein);
       EXPECT_FALSE(g.bBevorzugtMesspunkteAnzeigen);
       EXPECT_FALSE(g.HilfeWizardSichtbar);
     }},
    {"connection id as unsigned", "[init]\r\nLastConnection=4294967295\r\nSortierungSignalFenster=0\r\n",
     [](auto& g) {
       EXPECT_EQ(g.LastConnection, 0xFFFFFFFFu);
       EXPECT_EQ(g.SortierungSignalFenster, 0);
     }},
    {"last project is cut to 199 characters", "[INIT]\r\nLetztesProjekt=" + std::string(250, 'p') + "\r\n",
     [](auto& g) { EXPECT_EQ(g.LetztesProjekt, std::string(199, 'p')); }},
    {"last project in Windows-1252", "[INIT]\r\nLetztesProjekt=/prj/Anlage \xC4\r\n",
     [](auto& g) { EXPECT_EQ(g.LetztesProjekt, "/prj/Anlage Ä"); }},
};

TEST_F(EinstellungenTest, LesenMitGrenzenUndVorgaben) {
  for (const LeseFall& f : kLeseFaelle) {
    SCOPED_TRACE(f.name);
    DateiSchreiben(Ini(), f.inhalt);
    core::GlobaleEinstellungenLesen(false);
    f.pruefen(core::Globals());
  }
}

TEST_F(EinstellungenTest, SpracheNurOhneSpracheAusDerRegistry) {
  struct Fall {
    std::string wert;
    bool ausRegistry;
    int erwartet;
  };
  const std::vector<Fall> faelle = {{"3", false, 3}, {"3", true, 0},  {"5", false, 5},
                                    {"0", false, 0}, {"9", false, 0}, {"", false, 0}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.wert + (f.ausRegistry ? " from registry" : ""));
    DateiSchreiben(Ini(), "[INIT]\r\nSprache=" + f.wert + "\r\n");
    EXPECT_EQ(core::GlobaleEinstellungenLesen(f.ausRegistry), f.erwartet);
    EXPECT_EQ(core::Globals().Sprache, f.erwartet);
  }
}

TEST_F(EinstellungenTest, SchreibenInFesterReihenfolge) {
  core::GlobaleEinstellungen& g = core::Globals();
  g.LastConnection = 4000000000u;
  g.LastColor = 0x000000FF;
  g.bBevorzugteEinstellungKlein = true;
  g.tcBevorzugteSignalfarbe = 0x00FF0000;
  g.iBevorzugteLinienStaerke = 3;
  g.bBevorzugtMesspunkteAnzeigen = false;
  g.iAufzeichnungsBuffer = 1000;
  g.ZeitCursor = 1;
  g.DiffCursor = 2;
  g.SignalHintergrund = 3;
  g.Raster = 4;
  g.VergleichsSignal = 5;
  g.Fenster = 0x00FEFEFE;
  g.BeschriftungT = 7;
  g.BeschriftungH = 8;
  g.SortierungSignalFenster = 1;
  g.LetztesProjekt = "/prj/Anlage Ä/Anlage.ZA7";
  g.HilfeWizardSichtbar = false;
  // The whole file in one save: one replacement, one sync (a slow disk's end waits for each).
  std::vector<std::string> syncs;
  platform::SyncHakenSetzen([&](const std::string& pfad) { syncs.push_back(pfad); });
  core::GlobaleEinstellungenSchreiben();
  platform::SyncHakenSetzen({});
  EXPECT_EQ(syncs, std::vector<std::string>{Ini()});
  const std::string erwartet =
      "[INIT]\r\n"
      "LastConnection=4000000000\r\n"
      "LastColor=255\r\n"
      "bBevorzugteEinstellungKlein=1\r\n"
      "tcBevorzugteSignalfarbe=16711680\r\n"
      "iBevorzugteLinienStaerke=3\r\n"
      "bBevorzugtMesspunkteAnzeigen=0\r\n"
      "SortierungSignalFenster=1\r\n"
      "LetztesProjekt=/prj/Anlage \xC4/Anlage.ZA7\r\n"
      "HilfeWizardSichtbar=0\r\n"
      "Sprache=" +
      std::to_string(core::AktuelleSprache()) +
      "\r\n"
      "[VARS]\r\n"
      "iAufzeichnungsBuffer=1000\r\n"
      "[Colors]\r\n"
      "ZeitCursor=1\r\n"
      "DiffCursor=2\r\n"
      "SignalHintergrund=3\r\n"
      "Raster=4\r\n"
      "VergleichsSignal=5\r\n"
      "Fenster=16711422\r\n"
      "BeschriftungT=7\r\n"
      "BeschriftungH=8\r\n";
  EXPECT_EQ(DateiLesen(Ini()), erwartet);
  EXPECT_EQ(core::AktuelleSprache(), core::kEnglish);

  // What was written is what the next start reads (the last colour then follows the preferred one).
  g.StandardWerte();
  core::GlobaleEinstellungenLesen(true);
  EXPECT_EQ(g.LastConnection, 4000000000u);
  EXPECT_EQ(g.LastColor, 0x00FF0000u);
  EXPECT_TRUE(g.bBevorzugteEinstellungKlein);
  EXPECT_EQ(g.iBevorzugteLinienStaerke, 3);
  EXPECT_FALSE(g.bBevorzugtMesspunkteAnzeigen);
  EXPECT_EQ(g.iAufzeichnungsBuffer.load(), 1000);
  EXPECT_EQ(g.BeschriftungH, 8u);
  EXPECT_EQ(g.SortierungSignalFenster, 1);
  EXPECT_EQ(g.LetztesProjekt, "/prj/Anlage Ä/Anlage.ZA7");
  EXPECT_FALSE(g.HilfeWizardSichtbar);
}

TEST_F(EinstellungenTest, SchreibenLaesstAndereZeilenStehen) {
  const std::string vorher =
      "; local "
      "notes\r\n[LetzteEinstellungen]\r\ncProjektAblagePfad=/"
      "daten\r\n\r\n[INIT]\r\nSortierungPrjOeffnen=1\r\n"
      "Sprache=1\r\n\r\n";
  DateiSchreiben(Ini(), vorher);
  core::GlobaleEinstellungenSchreiben();
  const std::string nachher = DateiLesen(Ini());
  EXPECT_EQ(
      nachher.rfind("; local notes\r\n[LetzteEinstellungen]\r\ncProjektAblagePfad=/daten\r\n\r\n[INIT]\r\n"
                    "SortierungPrjOeffnen=1\r\nSprache=2\r\nLastConnection=0\r\n",
                    0),
      0u)
      << nachher;
  std::string puffer;
  EXPECT_TRUE(core::LetzteEinstellungLesen("cprojektablagepfad", puffer));
  EXPECT_EQ(puffer, "/daten");
}

TEST_F(EinstellungenTest, IniLesenMitPufferUndGefunden) {
  DateiSchreiben(Ini(), "[A]\r\nleer=\r\nlang=" + std::string(300, 'x') + "\r\nwert= 12 \r\n");
  struct Fall {
    const char* schluessel;
    std::string wert;
    bool gefunden;
  };
  const std::vector<Fall> faelle = {
      {"leer", "", false}, {"fehlt", "", false}, {"lang", std::string(199, 'x'), true}, {"wert", "12", true}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.schluessel);
    bool gefunden = !f.gefunden;
    EXPECT_EQ(core::IniLesen("a", f.schluessel, Ini(), &gefunden), f.wert);
    EXPECT_EQ(gefunden, f.gefunden);
  }
  EXPECT_EQ(core::IniLesen("a", "wert", Ini()), "12");
}

TEST_F(EinstellungenTest, LetzteEinstellungen) {
  std::string puffer = "alt";
  EXPECT_FALSE(core::LetzteEinstellungLesen("AbtastprotokollOP", puffer));
  EXPECT_EQ(puffer, "");
  core::LetzteEinstellungSchreiben("AbtastprotokollOP", "1");
  EXPECT_TRUE(core::LetzteEinstellungLesen("AbtastprotokollOP", puffer));
  EXPECT_EQ(puffer, "1");
  EXPECT_EQ(DateiLesen(Ini()), "[LetzteEinstellungen]\r\nAbtastprotokollOP=1\r\n");
  EXPECT_TRUE(core::IniSchreiben("INIT", "SortierungPrjOeffnen", "2", Ini()));
  EXPECT_EQ(core::IniLesen("INIT", "SortierungPrjOeffnen", Ini()), "2");
}

TEST_F(EinstellungenTest, ProjektEinstellungenNurMitOffenemProjekt) {
  const std::string projekt = umgebung.Pfad("Projects/Anlage/Anlage.ZA7");
  std::filesystem::create_directories(umgebung.Pfad("Projects/Anlage"));
  DateiSchreiben(projekt, "[PRJ]\r\nName=Anlage\r\n");

  std::string puffer = "alt";
  EXPECT_FALSE(core::ProjektEinstellungLesen("Multisuche1", puffer));
  EXPECT_EQ(puffer, "");
  core::ProjektEinstellungSchreiben("Multisuche1", "x");
  EXPECT_EQ(DateiLesen(projekt), "[PRJ]\r\nName=Anlage\r\n");

  core::ProjektDateiPfadSetzen(projekt);
  EXPECT_EQ(core::ProjektDateiPfad(), projekt);
  core::ProjektEinstellungSchreiben("Multisuche1", "x");
  EXPECT_TRUE(core::ProjektEinstellungLesen("multisuche1", puffer));
  EXPECT_EQ(puffer, "x");
  EXPECT_EQ(DateiLesen(projekt), "[PRJ]\r\nName=Anlage\r\n[LetzteEinstellungen]\r\nMultisuche1=x\r\n");
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST(HellsteFarbe, NurReinesWeissWirdErsetzt) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> faelle = {{0x00FFFFFF, 0x00FEFEFE},
                                                                       {0x00FEFEFE, 0x00FEFEFE},
                                                                       {0x00FFFFFE, 0x00FFFFFE},
                                                                       {0, 0},
                                                                       {0xFFFFFFFF, 0xFFFFFFFF}};
  for (const auto& [farbe, erwartet] : faelle) EXPECT_EQ(core::HellsteFarbeErsetzen(farbe), erwartet);
}

}  // namespace

namespace {

// The indicator shows while the recorded project is named and its window is not open; the window's
// settings file is compared without regard to case.
TEST(OfflineAnzeige, ZeigtSichNurOhneOffenesFensterDerAufzeichnung) {
  testhilfe::TestUmgebung umgebung;
  const std::string prj = "/p/Anlage/Anlage.prj", crv = "/p/Anlage/Fenster 1/Kurvenfenster.crv";
  EXPECT_EQ(core::OfflineAnzeigeText(prj, crv, {}), core::SprachTextF(1980, std::string("Anlage.prj")));
  EXPECT_EQ(core::OfflineAnzeigeText(prj, crv, {"/p/Anlage/Fenster 2/Kurvenfenster.crv"}),
            core::SprachTextF(1980, std::string("Anlage.prj")));
  EXPECT_FALSE(core::OfflineAnzeigeText(prj, crv, {"/P/ANLAGE/Fenster 1/kurvenfenster.CRV"}));
  EXPECT_FALSE(core::OfflineAnzeigeText("", crv, {}));
}

}  // namespace
