// Printing without a printer: the settings in the global settings file (defaults, order, what a
// damaged value becomes), the geometry of a page, the bands over vertical pages, the page table
// over fixture value files, the footer's placeholders and columns and the time-axis ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Druck.h"
#include "Einstellungen.h"
#include "GraScanner.h"
#include "Messpunkt.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using namespace analyse;

constexpr std::uint32_t kT0 = 733000000u;

class DruckTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // Records `abstand` ms apart; the indices in `pausen` are pause markers.
  std::string Datei(std::size_t n, std::uint32_t abstand, const std::vector<std::size_t>& pausen = {}) {
    std::string s(n * signale::kSatzGroesse, '\0');
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t t = static_cast<std::uint32_t>(i) * abstand;
      const bool pause = std::find(pausen.begin(), pausen.end(), i) != pausen.end();
      signale::GraSatzKodieren({pause ? signale::kPauseSekunden : kT0 + t / 1000,
                                static_cast<std::uint16_t>(pause ? 0 : t % 1000), static_cast<std::uint32_t>(i)},
                               reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
    }
    const std::string pfad = umgebung.Pfad("K.GRA");
    testhilfe::DateiSchreiben(pfad, s);
    return pfad;
  }
  // A device of 100 x 200 mm at 10 pixels per mm, without printing offsets.
  static GeraeteMasse Geraet() {
    GeraeteMasse g;
    g.breiteMm = 100;
    g.hoeheMm = 200;
    g.breitePx = 1000;
    g.hoehePx = 2000;
    g.zeilenHoehe = 20;
    g.zeichenBreite = 10;
    return g;
  }
};

TEST_F(DruckTest, EinstellungenVorgabenUndGespeicherteWerte) {
  DruckEinstellungenLaden();
  const DruckEinstellungen& e = Druckeinstellungen();
  EXPECT_EQ(e.eRandOben, 15);
  EXPECT_EQ(e.eRandUnten, 30);
  EXPECT_EQ(e.eRandLinks, 30);
  EXPECT_EQ(e.eRandRechts, 10);
  EXPECT_TRUE(e.cbBeschriftungenDrucken);
  EXPECT_FALSE(e.cbFarbdruck);
  EXPECT_EQ(e.FussZeileRechts[0], "Projekt={Projekt}");
  EXPECT_EQ(e.FussZeileRechts[2], "Seite {Seite} von {Seitenanzahl}");
  EXPECT_EQ(e.FussZeileRechts[4], "{Datum}  {Uhrzeit}");
  EXPECT_EQ(e.dwRasterFarbe, 0xC8C8C8u);
  EXPECT_EQ(e.iAnzahlFussZeilen, 5);
  EXPECT_EQ(e.iLogoPosition, 2);
  EXPECT_EQ(e.iLinienStaerke, 5);

  core::LetzteEinstellungSchreiben("cbBeschriftungenDrucken", "0");
  core::LetzteEinstellungSchreiben("cbFarbdruck", "1x");
  core::LetzteEinstellungSchreiben("iLinienStaerke", "0");
  core::LetzteEinstellungSchreiben("dwRasterFarbe", "255");
  core::LetzteEinstellungSchreiben("bLogoDrucken", "7");
  core::LetzteEinstellungSchreiben("FussZeileMitte3", "Mitte");
  core::LetzteEinstellungSchreiben("FussZeileRechts2", "");  // empty: the default stays
  DruckEinstellungenLaden();
  EXPECT_FALSE(e.cbBeschriftungenDrucken);
  EXPECT_TRUE(e.cbFarbdruck);
  EXPECT_EQ(e.iLinienStaerke, 1);
  EXPECT_EQ(e.dwRasterFarbe, 255u);
  EXPECT_TRUE(e.bLogoDrucken);
  EXPECT_EQ(e.FussZeileMitte[3], "Mitte");
  EXPECT_EQ(e.FussZeileRechts[2], "Seite {Seite} von {Seitenanzahl}");
}

// Values no dialog writes (a hand-edited or damaged file) are brought into range on reading.
TEST_F(DruckTest, BeschaedigteWerteWerdenBegrenzt) {
  core::LetzteEinstellungSchreiben("iAnzahlFussZeilen", "9");
  core::LetzteEinstellungSchreiben("eRandLinks", "4294967291");  // -5 written unsigned
  core::LetzteEinstellungSchreiben("iLinienStaerke", "40");
  core::LetzteEinstellungSchreiben("iLogoPosition", "3");
  core::LetzteEinstellungSchreiben("iHoeheBitSignale", "0");
  DruckEinstellungenLaden();
  DruckEinstellungen& e = Druckeinstellungen();
  EXPECT_EQ(e.iAnzahlFussZeilen, 5);
  EXPECT_EQ(e.eRandLinks, 0);
  EXPECT_EQ(e.iLinienStaerke, 15);
  EXPECT_EQ(e.iLogoPosition, 2);
  EXPECT_EQ(e.iHoeheBitSignale, 1);

  e.FussZeileLinks[0] = std::string(400, 'x');
  e.iAnzahlFussZeilen = 0;
  e.Begrenzen();
  EXPECT_EQ(e.FussZeileLinks[0].size(), kFussZeileLaenge);
  EXPECT_EQ(e.iAnzahlFussZeilen, 1);
}

TEST_F(DruckTest, SpeichernSchreibtJedenSchluesselInSeinerReihenfolge) {
  DruckEinstellungenLaden();
  Druckeinstellungen().eRandOben = 12;
  Druckeinstellungen().FussZeileLinks[1] = "Links";
  DruckEinstellungenSpeichern();
  std::ifstream f(core::EinstellungsDateiPfad());
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  std::vector<std::string> reihe = {"cbBeschriftungenDrucken=1", "cbMesspunkteDrucken=0", "cbFarbdruck=0",
                                    "cbZeitlinieDrucken=0",      "cbRasterDrucken=1",     "dwRasterFarbe=13158600",
                                    "iLinienStaerke=5",          "eRandOben=12",          "eRandUnten=30",
                                    "eRandLinks=30",             "eRandRechts=10",        "FussZeileLinks0=",
                                    "FussZeileRechts0=Projekt={Projekt}", "FussZeileMitte0=", "FussZeileLinks1=Links",
                                    "FussZeileMitte4=",          "iAnzahlFussZeilen=5",   "iHoeheBitSignale=5",
                                    "iHoeheDigitaleSignale=15",  "iAbstandZwischenSignalen=8", "bLogoDrucken=0",
                                    "iLogoPosition=2"};
  std::size_t pos = 0;
  for (const std::string& z : reihe) {
    const std::size_t p = text.find(z, pos);
    ASSERT_NE(p, std::string::npos) << z;
    pos = p;
  }
  DruckEinstellungenLaden();
  EXPECT_EQ(Druckeinstellungen().eRandOben, 12);
  EXPECT_EQ(Druckeinstellungen().FussZeileLinks[1], "Links");
}

TEST_F(DruckTest, GeometrieAusDenGeraetewerten) {
  DruckEinstellungen e;
  DruckGeometrie g = GeometrieBerechnen(Geraet(), e);
  EXPECT_EQ(g.seite, (Rechteck{0, 0, 1000, 2000}));
  EXPECT_EQ(g.raender, (Rechteck{300, 150, 900, 1700}));
  EXPECT_DOUBLE_EQ(g.pixelProMm, 10.0);
  EXPECT_EQ(g.fussHoehe, 180);  // (5 + 1) lines x 3 mm
  EXPECT_EQ(g.nutzHoehe, 1370);
  EXPECT_EQ(g.signalFlaeche, (Rechteck{300, 300, 900, 1520}));

  // Printing offsets move the margins; a height of 0 mm counts as 1 mm.
  GeraeteMasse m = Geraet();
  m.versatzX = 20;
  m.versatzY = 30;
  m.physBreite = 1040;
  m.physHoehe = 2060;
  g = GeometrieBerechnen(m, e);
  EXPECT_EQ(g.druckbar, (Rechteck{20, 30, 1020, 2030}));
  EXPECT_EQ(g.raender, (Rechteck{280, 120, 1040 - 100 - 20, 2060 - 300 - 30}));
  m.hoeheMm = 0;
  g = GeometrieBerechnen(m, e);
  EXPECT_EQ(g.raender.oben, 15 * 2000 - 30);

  e.iAnzahlFussZeilen = 3;
  g = GeometrieBerechnen(Geraet(), e);
  EXPECT_EQ(g.fussHoehe, 120);
}

// The device of 100 x 200 mm: the signal area lies between the side margins and from 15 mm below
// the top margin to the footer above the bottom margin, (5 + 1) x 3 = 18 mm high.
TEST_F(DruckTest, RaenderOhnePlatzFuerSignale) {
  const struct {
    int oben, unten, links, rechts;
    bool platz;
  } faelle[] = {
      {15, 30, 30, 10, true},
      {15, 30, 60, 40, false},   // 60 mm to 60 mm: no width
      {15, 30, 50, 40, true},    // 10 mm wide
      {15, 30, 150, 150, false}, // the right edge left of the left one
      {100, 85, 30, 10, false},  // 115 mm down to 97 mm
      {100, 60, 30, 10, true},   // 115 mm to 122 mm
  };
  for (const auto& f : faelle) {
    DruckEinstellungen e;
    e.eRandOben = f.oben;
    e.eRandUnten = f.unten;
    e.eRandLinks = f.links;
    e.eRandRechts = f.rechts;
    EXPECT_EQ(PlatzFuerSignale(GeometrieBerechnen(Geraet(), e)), f.platz)
        << f.oben << " " << f.unten << " " << f.links << " " << f.rechts;
  }
}

TEST_F(DruckTest, BaenderLaufenAufEineZweiteVertikaleSeite) {
  DruckEinstellungen e;
  const DruckGeometrie g = GeometrieBerechnen(Geraet(), e);
  std::vector<int> letzte;
  // Digital bands 150 px, bit bands 50 px, gaps 80 px from y 300; the area ends at 1520.
  const auto b = BaenderAnordnen({false, true, false, false, false, false, false}, g, e, letzte);
  ASSERT_EQ(b.size(), 7u);
  const std::vector<std::pair<int, int>> erwartet = {{300, 450},   {530, 580},   {660, 810}, {890, 1040},
                                                      {1120, 1270}, {1350, 1500}, {300, 450}};
  for (std::size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].oben, erwartet[i].first) << i;
    EXPECT_EQ(b[i].unten, erwartet[i].second) << i;
  }
  EXPECT_EQ(b[5].vertikaleSeite, 0);
  EXPECT_EQ(b[6].vertikaleSeite, 1);
  EXPECT_EQ(letzte, (std::vector<int>{5, 6}));

  EXPECT_TRUE(BaenderAnordnen({}, g, e, letzte).empty());
  EXPECT_TRUE(letzte.empty());
  EXPECT_TRUE(IstBitOperand(0x7001));
  EXPECT_FALSE(IstBitOperand(0x7101));
}

// 100 ms between records, 100 px at 10 ms per px: a page spans up to 1000 ms, 11 records.
TEST_F(DruckTest, SeitentabelleSchneidetZeitscheibenUndVertikaleSeiten) {
  const std::string pfad = Datei(30, 100);
  std::vector<DruckSeite> s;
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 0, 0, 100, 10.0, {0}, s));
  EXPECT_EQ(s, (std::vector<DruckSeite>{{0, 10, 0, 0}, {11, 21, 0, 0}, {22, 29, 0, 0}}));

  // Two vertical pages: each time slice gives two entries, the second with the later signals.
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 0, 0, 100, 10.0, {5, 6}, s));
  EXPECT_EQ(s, (std::vector<DruckSeite>{
                   {0, 10, 0, 5}, {0, 10, 6, 6}, {11, 21, 0, 5}, {11, 21, 6, 6}, {22, 29, 0, 5}, {22, 29, 6, 6}}));

  // From 1500 ms (record 15, the page starts one before) to 2500 ms (record 25): the last page
  // ends at the first record past the end.
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 1500, 2500, 100, 10.0, {0}, s));
  EXPECT_EQ(s, (std::vector<DruckSeite>{{14, 24, 0, 0}, {25, 26, 0, 0}}));
  // A range shorter than a page: one page.
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 1500, 1800, 100, 10.0, {0}, s));
  EXPECT_EQ(s, (std::vector<DruckSeite>{{14, 19, 0, 0}}));
  // A start after the last record: nothing to print.
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 60000, 0, 100, 10.0, {0}, s));
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(SeitentabelleErstellen(umgebung.Pfad("fehlt.GRA"), 0, 0, 100, 10.0, {0}, s));
}

TEST_F(DruckTest, SeitentabellePausenUndSatzgrenze) {
  // A pause marker neither ends a page nor counts as a time.
  std::vector<DruckSeite> s;
  ASSERT_TRUE(SeitentabelleErstellen(Datei(30, 100, {5}), 0, 0, 100, 10.0, {0}, s));
  EXPECT_EQ(s.front(), (DruckSeite{0, 10, 0, 0}));
  // A page that starts with a marker measures from the first real time after it.
  ASSERT_TRUE(SeitentabelleErstellen(Datei(30, 100, {0}), 0, 0, 100, 10.0, {0}, s));
  EXPECT_EQ(s, (std::vector<DruckSeite>{{0, 11, 0, 0}, {12, 22, 0, 0}, {23, 29, 0, 0}}));

  // However wide the page, it holds at most 29995 records (a range load holds the whole page).
  const std::string gross = Datei(30000, 1);
  ASSERT_TRUE(SeitentabelleErstellen(gross, 0, 0, 1000000, 1.0, {0}, s));
  EXPECT_EQ(s, (std::vector<DruckSeite>{{0, 29994, 0, 0}, {29995, 29999, 0, 0}}));

  // Stopped through the progress: no table.
  int gefragt = 0;
  EXPECT_FALSE(SeitentabelleErstellen(gross, 0, 0, 1000000, 1.0, {0}, s, [&](int) { return ++gefragt < 1; }));
  EXPECT_TRUE(s.empty());
}

// A file large enough to be cut by several threads: 600,000 records 10 ms apart, where the clock
// steps back 300 ms at record 200,000, jumps 100 s ahead at record 400,000, and pause markers stand
// at 262,144 (the first record of the second piece of work) and 500,050. At 100 px and 10 ms per px a page
// holds 101 records (0 to 1000 ms); the step back and the jump each end a page early.
TEST_F(DruckTest, SeitentabelleEinerGrossenDateiMitZeitspruengen) {
  constexpr std::size_t n = 600000;
  std::string daten(n * signale::kSatzGroesse, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t ms = 10 * i;
    if (i >= 200000) ms -= 300;
    if (i >= 400000) ms += 100000;
    const bool pause = i == 262144 || i == 500050;
    signale::GraSatzKodieren({pause ? signale::kPauseSekunden : kT0 + static_cast<std::uint32_t>(ms / 1000),
                              static_cast<std::uint16_t>(pause ? 0 : ms % 1000), 0},
                             reinterpret_cast<std::uint8_t*>(daten.data()) + i * signale::kSatzGroesse);
  }
  const std::string pfad = umgebung.Pfad("Gross.GRA");
  testhilfe::DateiSchreiben(pfad, daten);

  // Pages of 101 records from `von` as long as they end before `bis`, then the rest up to `bis`.
  const auto abschnitt = [](std::vector<DruckSeite>& s, std::uint32_t von, std::uint32_t bis) {
    for (; von + 100 < bis; von += 101) s.push_back({von, von + 100, 0, 0});
    s.push_back({von, bis - 1, 0, 0});
  };
  std::vector<DruckSeite> erwartet;
  abschnitt(erwartet, 0, 200000);  // ..., {199980, 199999}
  abschnitt(erwartet, 200000, 400000);
  abschnitt(erwartet, 400000, 600000);  // ..., {599980, 599999}
  ASSERT_EQ(erwartet[1980], (DruckSeite{199980, 199999, 0, 0}));

  std::vector<DruckSeite> s;
  std::vector<int> prozente;
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 0, 0, 100, 10.0, {0}, s, [&](int p) {
    prozente.push_back(p);
    return true;
  }));
  EXPECT_EQ(s.size(), erwartet.size());
  EXPECT_EQ(s, erwartet);
  ASSERT_FALSE(prozente.empty());
  EXPECT_TRUE(std::is_sorted(prozente.begin(), prozente.end()));
  EXPECT_LE(prozente.back(), 100);

  // From 1,000,000 ms: record 100,000 is the first at that time, the pages start one before it.
  std::vector<DruckSeite> ab;
  abschnitt(ab, 99999, 200000);  // ..., {199989, 199999}
  abschnitt(ab, 200000, 400000);
  abschnitt(ab, 400000, 600000);
  ASSERT_TRUE(SeitentabelleErstellen(pfad, 1000000, 0, 100, 10.0, {0}, s));
  EXPECT_EQ(s, ab);

  // Stopped through the progress while the threads work: no table.
  EXPECT_FALSE(SeitentabelleErstellen(pfad, 0, 0, 100, 10.0, {0}, s, [](int) { return false; }));
  EXPECT_TRUE(s.empty());
}

TEST_F(DruckTest, PlatzhalterNurErstesVorkommenUndExakteSchreibung) {
  FussWerte w;
  w.seite = 1;
  w.seitenAnzahl = 5;
  w.projekt = "Presse";
  auto liste = PlatzhalterListe(w);
  EXPECT_EQ(PlatzhalterErsetzen("Seite {Seite} von {Seitenanzahl}", liste), "Seite 2 von 5");
  EXPECT_EQ(PlatzhalterErsetzen("Page {Page} of {Pagecount}", liste), "Page 2 of 5");
  EXPECT_EQ(PlatzhalterErsetzen("Projekt={Projekt}", liste), "Projekt=Presse");
  w.seite = 2;
  liste = PlatzhalterListe(w);
  EXPECT_EQ(PlatzhalterErsetzen("{Seite}/{Seite}", liste), "3/{Seite}");
  EXPECT_EQ(PlatzhalterErsetzen("{seite}", liste), "{seite}");
  EXPECT_EQ(PlatzhalterErsetzen("Seite Page", liste), "Seite Page");

  // A value that makes the line too long is cut to the line's storage, never in a character.
  w.projekt = std::string(300, 'p');
  EXPECT_EQ(PlatzhalterErsetzen("{Projekt}", PlatzhalterListe(w)).size(), kFussPufferLaenge);
  std::string umlaute;
  for (int i = 0; i < 200; ++i) umlaute += "\xC3\xA4";
  EXPECT_EQ(PlatzhalterErsetzen(umlaute, liste).size(), 254u);
  EXPECT_EQ(Kuerzen("a\xC3\xA4", 2), "a");
}

TEST_F(DruckTest, FussSpaltenUndZeitachse) {
  DruckEinstellungen e;
  const DruckGeometrie g = GeometrieBerechnen(Geraet(), e);
  const auto sp = FussSpalten(g, 1520);
  EXPECT_EQ(sp[0], (Rechteck{300, 1520, 445, 1700}));
  EXPECT_EQ(sp[1], (Rechteck{450, 1520, 750, 1700}));
  EXPECT_EQ(sp[2], (Rechteck{755, 1520, 900, 1700}));

  // Ticks every 40 px from 300 to 900: 16; long ones at 0, 5, 10, 15 with labels in two rows,
  // the date only on every 20th tick.
  const auto t = ZeitachsenTicks(g, 1000, 2.5);
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t.back().x, 900);
  int lange = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].lang, i % 5 == 0) << i;
    lange += t[i].lang;
  }
  EXPECT_EQ(lange, 4);
  EXPECT_TRUE(t[0].mitDatum);
  EXPECT_FALSE(t[5].mitDatum);
  EXPECT_EQ(t[0].zeile, 0);
  EXPECT_EQ(t[5].zeile, 1);
  EXPECT_EQ(t[10].zeile, 0);
  EXPECT_EQ(t[5].relMs, 1000u + 500u);  // 5 x 40 px x 2.5 ms
}

// A4 at 300 dpi: 2480 x 3508 device pixels upright, 3508 x 2480 lying.
TEST_F(DruckTest, VorschauGroessenImHochUndQuerformat) {
  // Portrait: 97 % of the main window's 800 px = 776 high, 776 x 2480 / 3508 + 40 = 588 wide.
  EXPECT_EQ(VorschauFormGroesse(2480, 3508, true, 1000, 800, 30), (Groesse{588, 776}));
  // Landscape: 97 % of the main window's 1000 px = 970 wide, 970 / (3508 / 2480) + 30 + 40 = 755
  // high.
  EXPECT_EQ(VorschauFormGroesse(3508, 2480, false, 1000, 800, 30), (Groesse{970, 755}));
  // The page's surface in a frame of 900 x 700: upright 660 high and 466 wide; lying 860 wide
  // and 607 high.
  EXPECT_EQ(VorschauFlaecheGroesse(2480, 3508, true, 900, 700), (Groesse{466, 660}));
  EXPECT_EQ(VorschauFlaecheGroesse(3508, 2480, false, 900, 700), (Groesse{860, 607}));
}

TEST_F(DruckTest, AufzeichnungsartAusDerFensterdatei) {
  const std::string crv = umgebung.Pfad("Kurvenfenster.crv");
  struct Fall {
    const char* inhalt;
    std::string text;
  };
  const Fall faelle[] = {{"[INIT]\r\n", ""},
                         {"[RECORDING]\r\nModus=\r\n", ""},
                         {"[RECORDING]\r\nModus=0\r\n", core::SprachText(1666)},
                         {"[RECORDING]\r\nModus=1\r\n", core::SprachText(1664)},
                         {"[RECORDING]\r\nModus=2\r\n", core::SprachText(1665)},
                         {"[RECORDING]\r\nModus=3\r\n", "Offline-Recording"},
                         {"[RECORDING]\r\nModus=7\r\n", ""},
                         {"[RECORDING]\r\nModus=x\r\n", ""}};
  for (const Fall& f : faelle) {
    testhilfe::DateiSchreiben(crv, f.inhalt);
    EXPECT_EQ(AufzeichnungsModusText(crv), f.text) << f.inhalt;
  }
  EXPECT_EQ(AufzeichnungsModusText(umgebung.Pfad("fehlt.crv")), "");
}

TEST_F(DruckTest, ListenTextUndTitelzeile) {
  EXPECT_EQ(DruckListenText("MW10", 0, ""), "MW10");
  // The symbol in brackets, without a blank before the closing one.
  EXPECT_EQ(DruckListenText("DBX1.0", 3, "Ventil"), "DB3.DBX1.0 (Ventil)");
  EXPECT_EQ(DruckListenText("MW2", 0, "Zaehler_Saege"), "MW2 (Zaehler_Saege)");
  // A symbol stored with blanks around it: none inside the brackets; blanks only are no symbol.
  EXPECT_EQ(DruckListenText("MW2", 0, "Zaehler_Saege "), "MW2 (Zaehler_Saege)");
  EXPECT_EQ(DruckListenText("MW2", 0, "  Zaehler Saege\t "), "MW2 (Zaehler Saege)");
  EXPECT_EQ(DruckListenText("MW2", 0, "   "), "MW2");
  // The minimum and maximum texts as the signal gives them, with their leading blanks.
  EXPECT_EQ(DruckTitel("DBW4", 12, "Druck", "bar", false, "      Min: 0", "      Max: 100"),
            "DB12.DBW4-\"Druck\"-bar      Min: 0,      Max: 100");
  EXPECT_EQ(DruckTitel("E0.0", 0, "", "", true, "FALSE", " TRUE"), "E0.0 (BOOL)");
  // The title line takes the symbol without its padding too.
  EXPECT_EQ(DruckTitel("MW2", 0, " Zaehler_Saege  ", "", false, " Min: 0", " Max: 9"),
            "MW2-\"Zaehler_Saege\" Min: 0, Max: 9");
  EXPECT_EQ(DruckTitel("MW2", 0, "   ", "", false, " Min: 0", " Max: 9"), "MW2 Min: 0, Max: 9");
}

// A PDF file counts as written only when its end-of-file mark stands in its last kilobyte: a file
// cut short by a full disk, an empty one, a missing one, a folder and a device are not.
TEST_F(DruckTest, PdfNurMitEndeMarkeVollstaendig) {
  const std::string koerper = "%PDF-1.4\n" + std::string(3000, 'x') + "\n";
  const struct {
    const char* fall;
    std::string inhalt;  // written to the file unless `pfad` is given
    const char* pfad;
    bool vollstaendig;
  } faelle[] = {
      {"ganz", koerper + "trailer\n<<>>\nstartxref\n9\n%%EOF\n", nullptr, true},
      {"ohne Zeilenende", koerper + "%%EOF", nullptr, true},
      {"abgeschnitten", koerper.substr(0, 2000), nullptr, false},
      // An end mark of an earlier part far before the file's end is not its end.
      {"Marke weit vorn", "%PDF-1.4\n%%EOF\n" + std::string(2000, 'x'), nullptr, false},
      {"leer", "", nullptr, false},
      {"fehlt", "", "fehlt.pdf", false},
      {"Ordner", "", ".", false},
      {"Geraet", "", "/dev/full", false},
  };
  for (const auto& f : faelle) {
    std::string pfad;
    if (f.pfad == nullptr) {
      pfad = umgebung.Pfad("p.pdf");
      testhilfe::DateiSchreiben(pfad, f.inhalt);
    } else {
      pfad = f.pfad[0] == '/' ? f.pfad : umgebung.Pfad(f.pfad);
    }
    EXPECT_EQ(PdfVollstaendig(pfad), f.vollstaendig) << f.fall;
  }
}

}  // namespace
