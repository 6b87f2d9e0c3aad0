// Background signals and the main window's signal panels without widgets: the shift as the dialog
// reads it back, the legend's lines, the scale controls' arithmetic, the signal-info change check,
// the difference text, and the file work of the background commands with the marks and ranges
// that a recording brings along when it joins a window.
#include "Hintergrund.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "Abbruch.h"
#include "FensterDaten.h"
#include "SignalPanels.h"
#include "SignalTesthilfe.h"
#include "Zeitstempel.h"

namespace {

using namespace signale;
namespace fs = std::filesystem;

// ---- Background shift ----------------------------------------------------------------------------

struct TextFall {
  const char* text;
  std::int32_t wert;
};
class VerschiebungLesenTest : public ::testing::TestWithParam<TextFall> {};
TEST_P(VerschiebungLesenTest, LiestWieDerDialog) {
  EXPECT_EQ(VerschiebungTextLesen(GetParam().text), GetParam().wert) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Texte, VerschiebungLesenTest,
                         ::testing::Values(TextFall{"500", 500}, TextFall{"12abc", 12}, TextFall{"abc", 0},
                                           TextFall{"", 0}, TextFall{"  -250", -250}, TextFall{"+7x", 7},
                                           TextFall{"-", 0}, TextFall{"4294966296", -1000},
                                           TextFall{"4294967296", 0},  // wraps like the 32-bit field
                                           TextFall{"2147483648", INT32_MIN}));

TEST(Verschiebung, NegativeVerschiebungKommtUeberIhrenTextUnveraendertZurueck) {
  for (std::int32_t v : {0, 1, -1, -1000, 500, INT32_MIN, INT32_MAX}) {
    const std::string t = VerschiebungAlsText(v);
    EXPECT_EQ(t.find('-'), std::string::npos) << t;
    EXPECT_EQ(VerschiebungTextLesen(t), v) << t;
  }
  EXPECT_EQ(VerschiebungAlsText(-1000), "4294966296");
}

struct ArtFall {
  VerschiebungsArt art;
  std::int32_t alt;
  const char* text;
  std::int32_t neu;
};
class VerschiebungArtTest : public ::testing::TestWithParam<ArtFall> {};
TEST_P(VerschiebungArtTest, OkSetztDieVerschiebung) {
  const auto& f = GetParam();
  EXPECT_EQ(VerschiebungBerechnen(f.art, f.alt, f.text), f.neu);
}
INSTANTIATE_TEST_SUITE_P(Arten, VerschiebungArtTest,
                         ::testing::Values(ArtFall{VerschiebungsArt::Relativ, 500, "500", 1000},
                                           ArtFall{VerschiebungsArt::Absolut, 500, "500", 500},
                                           ArtFall{VerschiebungsArt::Keine, 700, "0", 0},
                                           ArtFall{VerschiebungsArt::Keine, 700, "123", 0},
                                           ArtFall{VerschiebungsArt::Absolut, -1000, "4294966296", -1000},
                                           ArtFall{VerschiebungsArt::Relativ, -1000, "-500", -1500},
                                           ArtFall{VerschiebungsArt::Relativ, INT32_MAX, "1", INT32_MIN}));

// ---- Marker legend -------------------------------------------------------------------------------

TEST(Legende, ZeilenNurFuerBekannteMarkenUndSoVieleBilderWieDa) {
  const auto voll = LegendenZeilen(8);
  ASSERT_EQ(voll.size(), 5u);
  const int bilder[] = {1, 2, 4, 6, 7}, texte[] = {2016, 2014, 2015, 1623, 2017};
  for (std::size_t i = 0; i < voll.size(); ++i) {
    EXPECT_EQ(voll[i].bild, bilder[i]);
    EXPECT_EQ(voll[i].textNr, texte[i]);
    EXPECT_EQ(voll[i].y, 10 + 20 * static_cast<int>(i));
  }
  const auto drei = LegendenZeilen(3);
  ASSERT_EQ(drei.size(), 2u);
  EXPECT_EQ(drei[0].bild, 1);
  EXPECT_EQ(drei[1].bild, 2);
  EXPECT_TRUE(LegendenZeilen(0).empty());
  EXPECT_EQ(LegendenZeilen(20).size(), 5u);  // indices 8 and above have no line
}

// ---- Time-scale controls -------------------------------------------------------------------------

TEST(Skala, SchieberUndFeld) {
  EXPECT_DOUBLE_EQ(core::SkalaAusSchieber(150), 30.0);
  EXPECT_DOUBLE_EQ(core::SkalaAusSchieber(0), 0.02);
  EXPECT_EQ(core::SchieberAusSkala(30.0), 150);
  EXPECT_EQ(core::SchieberAusSkala(0.3), 1);
  struct Fall {
    const char* text;
    std::optional<double> skala;
  };
  const Fall faelle[] = {{"", std::nullopt}, {"abc", std::nullopt}, {"0", 0.02},    {"80000", 50000.0},
                         {"50000", 50000.0}, {"12.5", 12.5},        {"12,5", 12.5}, {"-3", -3.0}};
  for (const auto& f : faelle) EXPECT_EQ(core::SkalaAusFeld(f.text), f.skala) << f.text;
}

// The scale field shows a scale as the signal-info box does ("%2.2f": 14.478765 is 14.48), and
// reading the field back gives that scale.
TEST(Skala, DasFeldZeigtDieSkalaWieDieSignalInfo) {
  struct Fall {
    double skala;
    const char* text;
  };
  const Fall faelle[] = {{14.478765, "14.48"}, {3.4, "3.4"}, {0.02, "0.02"}, {50000.0, "50000"}, {2.0, "2"},
                         {120.0, "120"}};
  for (const auto& f : faelle) {
    const std::string text = core::SkalaFeldText(f.skala);
    EXPECT_EQ(text, f.text) << f.skala;
    ASSERT_TRUE(core::SkalaAusFeld(text)) << text;
    double info = 0.0;
    const auto gut = core::SignalInfoPruefen(info, 1, 0, false, f.skala, "", "");
    ASSERT_TRUE(gut);
    EXPECT_DOUBLE_EQ(*core::SkalaAusFeld(text), *core::SkalaAusFeld(gut->skala)) << "as the box shows it";
  }
}

TEST(Skala, SchieberZaehltErstEineSekundeNachDemZeigen) {
  EXPECT_FALSE(core::SchieberAenderungZaehlt(true, true, 10999, 10000));
  EXPECT_TRUE(core::SchieberAenderungZaehlt(true, true, 11000, 10000));
  EXPECT_FALSE(core::SchieberAenderungZaehlt(false, true, 20000, 10000));
  EXPECT_FALSE(core::SchieberAenderungZaehlt(true, false, 20000, 10000));
  EXPECT_TRUE(core::SchieberAenderungZaehlt(true, true, 500, 0xFFFFF000u));  // tick wrapped
}

// ---- Signal-info box and cursor panel -----------------------------------------------------------

TEST(SignalInfo, AenderungsschluesselWieDieBox) {
  double schluessel = -1.0;
  auto t = core::SignalInfoPruefen(schluessel, 70000, 0, false, 30.0, "0:11:40", "<AnzMesspunkte>");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->messpunkte, "70000     ");
  EXPECT_EQ(t->skala, "30.00");
  EXPECT_EQ(t->dauer, "0:11:40");
  EXPECT_DOUBLE_EQ(schluessel, 70030.0);
  // Unchanged key and a filled label: nothing to do; the placeholder or an empty label forces it.
  EXPECT_FALSE(core::SignalInfoPruefen(schluessel, 70000, 0, false, 30.0, "x", "70000     "));
  EXPECT_TRUE(core::SignalInfoPruefen(schluessel, 70000, 0, false, 30.0, "x", ""));
  EXPECT_TRUE(core::SignalInfoPruefen(schluessel, 70000, 0, false, 15.0, "x", "70000     "));
  // While recording the pending entries count and the scale is not part of the compared key.
  schluessel = -1.0;
  t = core::SignalInfoPruefen(schluessel, 100, 20, true, 30.0, "d", "");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->messpunkte, "120     ");
}

TEST(CursorAnzeige, DifferenzMitFrequenz) {
  EXPECT_EQ(core::DifferenzText(1000, 1250), core::DauerText(250) + " (=4.0 Hz)");
  EXPECT_EQ(core::DifferenzText(1250, 1000), core::DauerText(250) + " (=4.0 Hz)");
  EXPECT_EQ(core::DifferenzText(777, 777), core::DauerText(0));
}

// ---- File work -----------------------------------------------------------------------------------

class HintergrundDateienTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    hg = ordner + "_background_/";
    fs::create_directories(hg);
  }
  // A value file of n records 100 ms apart, with a step of `luecke` ms before record `bei`.
  void Gra(const std::string& pfad, std::uint32_t n, std::uint32_t bei = 0, std::uint32_t luecke = 0) {
    std::vector<GraSatz> s(n);
    std::uint64_t t = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      t += (i == bei && bei != 0) ? luecke : 100;
      s[i] = {static_cast<std::uint32_t>(signaltest::kBasis + t / 1000), static_cast<std::uint16_t>(t % 1000),
              i};
    }
    signaltest::GraSchreiben(pfad, s);
  }
  void Ini(const std::string& pfad) { testhilfe::DateiSchreiben(pfad, "[INIT]\r\nD=3\r\n"); }
  std::string ordner, hg;
};

TEST_F(HintergrundDateienTest, KurvenWerdenHintergrundUndKommenNachVorneZurueck) {
  std::vector<KurvenDateien> kurven;
  for (const char* n : {"MW2", "MW4", "M0.0"}) {
    Ini(ordner + n + ".INI");
    Gra(ordner + n + ".GRA", 50);
    kurven.push_back({ordner + n + ".INI", ordner + n + ".GRA"});
  }
  testhilfe::DateiSchreiben(ordner + "Flags.bin", std::string(100, '\0'));
  int schritte = 0;
  ASSERT_TRUE(KurvenInHintergrundVerschieben(ordner, kurven, hg, [&](int i) { schritte = i; }));
  EXPECT_EQ(schritte, 3);
  for (const char* n : {"MW2", "MW4", "M0.0"}) {
    EXPECT_TRUE(fs::exists(ordner + n + ".INI")) << n;  // the signals stay, without values
    EXPECT_FALSE(fs::exists(ordner + n + ".GRA")) << n;
    EXPECT_TRUE(fs::exists(hg + n + ".INI")) << n;
    EXPECT_EQ(signaltest::Groesse(hg + n + ".GRA"), 500u) << n;
  }
  EXPECT_FALSE(fs::exists(ordner + "Flags.bin"));  // the marks went with their values
  EXPECT_TRUE(fs::exists(hg + "Flags.bin"));
  EXPECT_EQ(GraDateienAnzahl(hg), 3);
  EXPECT_EQ(IniDateienIn(hg).size(), 3u);

  ASSERT_TRUE(HintergrundNachVorneVerschieben(ordner, hg, {}));
  for (const char* n : {"MW2", "MW4", "M0.0"}) EXPECT_EQ(signaltest::Groesse(ordner + n + ".GRA"), 500u);
  EXPECT_EQ(GraDateienAnzahl(hg), 0);
}

TEST_F(HintergrundDateienTest, EinFehlenderWertDateiBrichtAb) {
  Ini(ordner + "MW2.INI");
  EXPECT_FALSE(KurvenInHintergrundVerschieben(ordner, {{ordner + "MW2.INI", ordner + "MW2.GRA"}}, hg, {}));
}

TEST_F(HintergrundDateienTest, FremdesFensterOhneGemeinsameNamenKopiertNichts) {
  const std::string quelle = umgebung.Pfad("Projekt/Fenster 2/");
  fs::create_directories(quelle);
  Ini(quelle + "EW0.INI");
  Gra(quelle + "EW0.GRA", 10);
  Ini(quelle + "MW2.INI");
  Gra(quelle + "MW2.GRA", 10);
  bool fehler = true;
  EXPECT_EQ(HintergrundAusFensterKopieren(quelle, {"AW8", "MD10"}, hg, {}, fehler), 0);
  EXPECT_FALSE(fehler);
  EXPECT_TRUE(IniDateienIn(hg).empty());
  EXPECT_EQ(HintergrundAusFensterKopieren(quelle, {"AW8", "mw2"}, hg, {}, fehler), 1);
  EXPECT_FALSE(fehler);
  EXPECT_EQ(IniDateienIn(hg).size(), 1u);
  EXPECT_EQ(GraDateienAnzahl(hg), 1);
}

// Another window's recording is copied in beside the GUI thread; when the program ends the copy
// of its value files (gigabytes) gives up at once instead of holding the program's end.
TEST_F(HintergrundDateienTest, FremdesFensterKopierenGibtBeimProgrammendeAuf) {
  const std::string quelle = umgebung.Pfad("Projekt/Fenster 2/");
  fs::create_directories(quelle);
  for (const char* n : {"MW2", "MW4"}) {
    Ini(quelle + n + ".INI");
    Gra(quelle + std::string(n) + ".GRA", 10);
  }
  std::atomic<bool> abbruch{true};
  platform::AbbruchBereich bereich(abbruch);
  bool fehler = false;
  int schritte = 0;
  HintergrundAusFensterKopieren(quelle, {"MW2", "MW4"}, hg, [&](int i) { schritte = i; }, fehler);
  EXPECT_TRUE(fehler);
  EXPECT_EQ(schritte, 0);
  EXPECT_EQ(GraDateienAnzahl(hg), 0);
}

TEST_F(HintergrundDateienTest, LueckenMarkenAusDerWertdatei) {
  Gra(ordner + "MW2.GRA", 200, 120, 5000);
  const auto m = LueckenMarkenErmitteln(ordner + "MW2.GRA");
  ASSERT_EQ(m.size(), 200u);
  for (std::uint32_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i], (i == 119 || i == 120) ? kMarkeLuecke : kMarkeKeine) << i;
  }
  // A step of 3000 ms or less is no gap however slow the rest is.
  Gra(ordner + "MW4.GRA", 200, 120, 3000);
  for (auto v : LueckenMarkenErmitteln(ordner + "MW4.GRA")) EXPECT_EQ(v, kMarkeKeine);
}

// Read calls this thread has made so far.
std::uint64_t LeseAufrufe() {
  std::ifstream f("/proc/thread-self/io");
  std::string schluessel;
  std::uint64_t wert = 0;
  while (f >> schluessel >> wert) {
    if (schluessel == "syscr:") return wert;
  }
  return 0;
}

// The marks of a recording of millions of records are found by the GUI thread while the window
// waits: the file is read in large blocks, not one read per record (200,000 reads here).
TEST_F(HintergrundDateienTest, LueckenMarkenLesenDieWertdateiBlockweise) {
  constexpr std::uint32_t kSaetze = 200000;
  Gra(ordner + "MW2.GRA", kSaetze, 65536, 9000);  // the gap right at a block border of the scanner
  const std::uint64_t vorher = LeseAufrufe();
  const auto m = LueckenMarkenErmitteln(ordner + "MW2.GRA");
  const std::uint64_t aufrufe = LeseAufrufe() - vorher;
  ASSERT_EQ(m.size(), kSaetze);
  for (std::uint32_t i = 0; i < kSaetze; ++i) {
    if (m[i] != ((i == 65535 || i == 65536) ? kMarkeLuecke : kMarkeKeine)) ADD_FAILURE() << i;
  }
  EXPECT_LT(aufrufe, 100u);
}

// The mend: a recording that joins the window brings its own marks and ranges.
TEST_F(HintergrundDateienTest, NachVorneBautMarkenUndBereicheNeu) {
  // The window's former recording: three ranges and marks for 70000 records.
  {
    FensterDaten alt(ordner);
    alt.Bereiche().Zuruecksetzen();
    alt.BereichHinzufuegen(1000, 29000);
    alt.BereichHinzufuegen(2000, 58000);
    ASSERT_TRUE(alt.BereicheSpeichern());
  }
  testhilfe::DateiSchreiben(ordner + "Flags.bin", std::string(140000, '\x06'));
  Gra(ordner + "MW2.GRA", 200, 120, 5000);  // the recording that joins, 200 records

  // Without marks of its own the gap marks are found again.
  ASSERT_TRUE(FensterMarkenUndBereicheNeu(ordner, ordner + "MW2.GRA", hg + "Flags.bin"));
  EXPECT_FALSE(fs::exists(ordner + "bereiche.dat"));
  auto flags = signaltest::FlagsLesenAlle(ordner + "Flags.bin");
  ASSERT_EQ(flags.size(), 200u);
  EXPECT_EQ(flags[120], kMarkeLuecke);
  EXPECT_EQ(flags[0], kMarkeKeine);

  // Marks it brought along are taken when they fit its records; not when they do not.
  std::string mitgebracht(400, '\0');
  mitgebracht[2 * 5] = 2;
  testhilfe::DateiSchreiben(hg + "Flags.bin", mitgebracht);
  ASSERT_TRUE(FensterMarkenUndBereicheNeu(ordner, ordner + "MW2.GRA", hg + "Flags.bin"));
  flags = signaltest::FlagsLesenAlle(ordner + "Flags.bin");
  ASSERT_EQ(flags.size(), 200u);
  EXPECT_EQ(flags[5], kMarkeEreignis);
  EXPECT_EQ(flags[120], kMarkeKeine);
  testhilfe::DateiSchreiben(hg + "Flags.bin", std::string(398, '\0'));
  ASSERT_TRUE(FensterMarkenUndBereicheNeu(ordner, ordner + "MW2.GRA", hg + "Flags.bin"));
  EXPECT_EQ(signaltest::FlagsLesenAlle(ordner + "Flags.bin")[120], kMarkeLuecke);

  // The range table the window then builds describes the new recording.
  FensterDaten neu(ordner);
  GraphClass k(true, &neu, false, false, true, false, 15, "MW2", 0, 3, 255, 0);
  ASSERT_TRUE(neu.BereicheVorbereiten(k, ordner + "MW2.GRA", false));
  EXPECT_EQ(neu.BereichAnzahl(), 1u);
  EXPECT_EQ(neu.BereichKopie(0).SatzAnzahl, 200u);
}

TEST_F(HintergrundDateienTest, OhneWertdateiKeineMarken) {
  testhilfe::DateiSchreiben(ordner + "Flags.bin", std::string(10, '\0'));
  EXPECT_TRUE(FensterMarkenUndBereicheNeu(ordner, ordner + "MW2.GRA", ""));
  EXPECT_FALSE(fs::exists(ordner + "Flags.bin"));
}

}  // namespace
