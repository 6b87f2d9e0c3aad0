// Copying a signal window: the full copy, the copy without data, the copy of the records between
// two cursor times (value files, Flags.bin, bereiche.dat, label offset), the name offered for a
// copy, and the refusals.
#include "FensterKopieren.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "Abbruch.h"
#include "Bereiche.h"
#include "Einstellungen.h"
#include "Kurvenfenster.h"
#include "SignalTesthilfe.h"
#include "Zeitstempel.h"

namespace {

namespace fs = std::filesystem;
using signale::Bereich;
using signale::KopierArt;
using signale::KopierAuftrag;
using signale::KopierFehler;
using signaltest::FlagsLesenAlle;
using signaltest::GraLesen;
using signaltest::kBasis;

constexpr std::uint32_t kSaetze = 100;
constexpr std::uint32_t kLueckeAb = 60;  // records from here on lie 5000 ms later

// Relative time of record i of the recording below.
std::uint32_t RelZeit(std::uint32_t i) { return i * 100 + (i >= kLueckeAb ? 5000 : 0); }

// A recorded window "Fenster 1" in the project folder "Projekt": MW10 and MW12, 100 samples
// 100 ms apart with a gap of 5.1 s before record 60 (marked in Flags.bin), three ranges, a
// comment label at 3000 ms, a comment file, a background folder and a snapshot folder.
class FensterKopierenTest : public signaltest::FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    projekt = umgebung.Pfad("Projekt/");
    crv = ordner + "Kurvenfenster.crv";
    signale::GraphClass* a = Neu("MW10", 3);
    signale::GraphClass* b = Neu("MW12", 3);
    for (std::uint32_t i = 0; i < kSaetze; ++i) {
      const std::uint32_t t = RelZeit(i);
      a->WertHinzufuegen(i, kBasis + t / 1000, static_cast<std::uint16_t>(t % 1000));
      b->WertHinzufuegen(1000 + i, kBasis + t / 1000, static_cast<std::uint16_t>(t % 1000));
    }
    ASSERT_TRUE(a->PufferSchreiben());
    ASSERT_TRUE(b->PufferSchreiben());
    fenster->Bereiche().Ersetzen({{0, 40, 0}, {40, 40, 4000}, {80, 20, RelZeit(80)}});
    ASSERT_TRUE(fenster->BereicheSpeichern());
    signale::ReihenfolgeSchreiben(crv, {"MW10", "MW12"});
    testhilfe::DateiSchreiben(ordner + "MW10.INI", "[Kurve]\nOperand=MW10\n");
    testhilfe::DateiSchreiben(ordner + "MW12.INI", "[Kurve]\nOperand=MW12\n");
    signale::HinweisEintrag h;
    h.zeitMs = 3000;
    h.top = 40;
    h.text = "Ventil auf";
    signale::HinweiseSchreiben(crv, {h});
    testhilfe::DateiSchreiben(ordner + "Kurvenfenster.rtf", "{\\rtf1 Kommentar}");
    fs::create_directories(ordner + "_background_");
    testhilfe::DateiSchreiben(ordner + "_background_/MW10.GRA", "0123456789");
    fs::create_directories(ordner + "SNAPSHOTS");
    testhilfe::DateiSchreiben(ordner + "SNAPSHOTS/2023-1-1_1-2-3-4.ssbin", "x");
    signaltest::UhrAnhalten(0);
  }
  void TearDown() override {
    core::UhrSetzen({});
    FensterTest::TearDown();
  }

  KopierAuftrag Auftrag(KopierArt art, const std::string& neu = "Kopie") const {
    KopierAuftrag a;
    a.projektOrdner = projekt;
    a.quellName = "Fenster 1";
    a.neuerName = neu;
    a.art = art;
    return a;
  }
  std::string Ziel(const std::string& datei = "") const { return projekt + "Kopie/" + datei; }
  void ErstellungsmarkePruefen(const std::string& zielCrv) const {
    EXPECT_EQ(core::IniLesen("INIT", "CreateTicks", zielCrv),
              std::to_string(core::DatumZuSekunden(3, 5, 2023, 12, 30, 15)));
    EXPECT_EQ(core::IniLesen("INIT", "CreateTicksNeu", zielCrv), "1");
  }

  std::string projekt;
  std::string crv;
};

// ---- The records of the selection ------------------------------------------------------------

struct AuswahlFall {
  const char* name;
  std::uint32_t zeitCursor, differenzCursor;
  std::uint32_t erster, letzter;
  std::vector<Bereich> bereiche;  // of the copy
};

class Auswahl : public FensterKopierenTest, public ::testing::WithParamInterface<AuswahlFall> {};

TEST_P(Auswahl, KopieHaeltGenauDieGewaehltenSaetze) {
  const AuswahlFall& f = GetParam();
  KopierAuftrag a = Auftrag(KopierArt::Auswahl);
  a.zeitCursorMs = f.zeitCursor;
  a.differenzCursorMs = f.differenzCursor;
  auto e = signale::FensterKopieren(a);
  ASSERT_TRUE(e.Ok()) << e.meldung;
  EXPECT_EQ(e.ersterSatz, f.erster);
  EXPECT_EQ(e.letzterSatz, f.letzter);
  const std::uint32_t n = f.letzter - f.erster + 1;

  // Every value file holds exactly records erster..letzter of its source, in order.
  for (const char* datei : {"MW10.GRA", "MW12.GRA"}) {
    auto quelle = GraLesen(ordner + datei);
    auto kopie = GraLesen(Ziel(datei));
    ASSERT_EQ(kopie.size(), n) << datei;
    for (std::uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(kopie[i].sekunden, quelle[f.erster + i].sekunden) << datei << " " << i;
      EXPECT_EQ(kopie[i].millisekunden, quelle[f.erster + i].millisekunden) << datei << " " << i;
      EXPECT_EQ(kopie[i].wert, quelle[f.erster + i].wert) << datei << " " << i;
    }
  }
  auto mw10 = GraLesen(Ziel("MW10.GRA"));
  EXPECT_EQ(signale::SatzZeitMs(mw10.front().sekunden, mw10.front().millisekunden),
            signale::SatzZeitMs(kBasis, 0) + RelZeit(f.erster));
  EXPECT_EQ(signale::SatzZeitMs(mw10.back().sekunden, mw10.back().millisekunden),
            signale::SatzZeitMs(kBasis, 0) + RelZeit(f.letzter));

  // Flags.bin: one mark per copied record; the gap marks of records 59 and 60 move with them.
  auto marken = FlagsLesenAlle(Ziel("Flags.bin"));
  ASSERT_EQ(marken.size(), n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t q = f.erster + i;
    const std::uint16_t erwartet = (q == kLueckeAb - 1 || q == kLueckeAb) ? signale::kMarkeLuecke : 0;
    EXPECT_EQ(marken[i], erwartet) << i;
  }

  // bereiche.dat: the source's ranges cut to the copy and sound for its value files.
  std::vector<Bereich> bereiche;
  ASSERT_EQ(signale::BereicheDateiLesen(Ziel("bereiche.dat"), n, bereiche), signale::BereicheLesen::Ok);
  EXPECT_EQ(bereiche, f.bereiche);

  // The settings and description files came along; the labels move back by the earlier cursor.
  EXPECT_TRUE(fs::exists(Ziel("MW10.INI")));
  EXPECT_TRUE(fs::exists(Ziel("Kurvenfenster.rtf")));
  EXPECT_FALSE(fs::exists(Ziel("_background_")));
  EXPECT_FALSE(fs::exists(Ziel("SNAPSHOTS")));
  const std::uint32_t t1 = std::min(f.zeitCursor, f.differenzCursor);
  EXPECT_EQ(e.beschriftungsOffsetMs, t1);
  EXPECT_EQ(core::IniLesen("INIT", "BeschriftungsOffsetMS", e.crvPfad), std::to_string(t1));
  auto hinweise = signale::HinweiseLesen(e.crvPfad);
  ASSERT_EQ(hinweise.size(), 1u);
  EXPECT_EQ(hinweise[0].zeitMs, 3000u - t1);
  EXPECT_EQ(hinweise[0].text, "Ventil auf");
  ErstellungsmarkePruefen(e.crvPfad);
  // The source is untouched.
  EXPECT_EQ(GraLesen(ordner + "MW10.GRA").size(), kSaetze);
}

// Record 25 is the first at 2500 ms, record 60 (11000 ms) the first at or after 7000 ms.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Auswahl,
    ::testing::Values(
        AuswahlFall{"UeberDieLuecke", 2500, 7000, 24, 60, {{0, 16, 0}, {16, 21, 1600}}},
        AuswahlFall{"CursorVertauscht", 7000, 2500, 24, 60, {{0, 16, 0}, {16, 21, 1600}}},
        AuswahlFall{"ZwischenZweiSaetzen", 2450, 2450, 24, 25, {{0, 2, 0}}},
        AuswahlFall{"AmErstenSatz", 0, 1000, 0, 10, {{0, 11, 0}}},
        AuswahlFall{"KurzNachDemErstenSatz", 50, 150, 0, 2, {{0, 3, 0}}},
        AuswahlFall{"UeberDasEndeHinaus", 12000, 999999, 69, 99, {{0, 11, 0}, {11, 20, 13000 - 11900}}},
        AuswahlFall{"UeberAlleBereiche", 3900, 13000, 38, 80, {{0, 2, 0}, {2, 40, 200}, {42, 1, 9200}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FensterKopierenTest, AuswahlHinterDerAufzeichnungKopiertNichts) {
  KopierAuftrag a = Auftrag(KopierArt::Auswahl);
  a.zeitCursorMs = 20000;
  a.differenzCursorMs = 30000;
  auto e = signale::FensterKopieren(a);
  EXPECT_EQ(e.fehler, KopierFehler::AuswahlLeer);
  EXPECT_EQ(e.textNr, 9741);
  EXPECT_FALSE(fs::exists(Ziel()));
}

TEST_F(FensterKopierenTest, OhneGueltigeBereicheBautDieKopieIhreBereicheNeu) {
  // A table that does not cover the value file is not cut into the copy.
  fenster->Bereiche().Ersetzen({{0, 40, 0}});
  ASSERT_TRUE(fenster->BereicheSpeichern());
  KopierAuftrag a = Auftrag(KopierArt::Auswahl);
  a.zeitCursorMs = 1000;
  a.differenzCursorMs = 2000;
  auto e = signale::FensterKopieren(a);
  ASSERT_TRUE(e.Ok()) << e.meldung;
  EXPECT_EQ(GraLesen(Ziel("MW10.GRA")).size(), 12u);
  EXPECT_FALSE(fs::exists(Ziel("bereiche.dat")));
}

// ---- Full copy and copy without data ---------------------------------------------------------

TEST_F(FensterKopierenTest, VollstaendigeKopieGleichtDerQuelle) {
  auto e = signale::FensterKopieren(Auftrag(KopierArt::Vollstaendig));
  ASSERT_TRUE(e.Ok()) << e.meldung;
  EXPECT_EQ(e.zielOrdner, Ziel());
  for (const char* datei :
       {"MW10.GRA", "MW12.GRA", "Flags.bin", "bereiche.dat", "MW10.INI", "Kurvenfenster.rtf",
        "_background_/MW10.GRA", "SNAPSHOTS/2023-1-1_1-2-3-4.ssbin"}) {
    EXPECT_EQ(testhilfe::DateiLesen(Ziel(datei)), testhilfe::DateiLesen(ordner + datei)) << datei;
  }
  EXPECT_EQ(core::IniLesen("INIT", "BeschriftungsOffsetMS", e.crvPfad),
            core::IniLesen("INIT", "BeschriftungsOffsetMS", crv));
  EXPECT_EQ(signale::HinweiseLesen(e.crvPfad)[0].zeitMs, 3000u);
  ErstellungsmarkePruefen(e.crvPfad);
}

TEST_F(FensterKopierenTest, KopieOhneDatenHaeltSignaleUndEinstellungen) {
  auto e = signale::FensterKopieren(Auftrag(KopierArt::OhneDaten));
  ASSERT_TRUE(e.Ok()) << e.meldung;
  std::vector<std::string> namen;
  for (const auto& d : fs::directory_iterator(Ziel())) namen.push_back(d.path().filename().string());
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen,
            (std::vector<std::string>{"Kurvenfenster.crv", "Kurvenfenster.rtf", "MW10.INI", "MW12.INI"}));
  EXPECT_EQ(core::IniLesen("ORDER", "0", e.crvPfad), "MW10");
  ErstellungsmarkePruefen(e.crvPfad);
}

TEST_F(FensterKopierenTest, DatendateienWerdenOhneRuecksichtAufGrossschreibungErkannt) {
  testhilfe::DateiSchreiben(ordner + "MB1.gra", "0123456789");
  fs::rename(ordner + "Flags.bin", ordner + "FLAGS.BIN");
  fs::rename(ordner + "bereiche.dat", ordner + "Bereiche.DAT");
  auto e = signale::FensterKopieren(Auftrag(KopierArt::OhneDaten));
  ASSERT_TRUE(e.Ok());
  for (const char* datei : {"MB1.gra", "FLAGS.BIN", "Bereiche.DAT", "MW10.GRA"}) {
    EXPECT_FALSE(fs::exists(Ziel(datei))) << datei;
  }
}

// The dialog runs the copy beside the GUI thread; when the program ends meanwhile, the copy of
// gigabytes gives up at once and leaves nothing behind (the program's end waited for all of it).
TEST_F(FensterKopierenTest, KopieGibtBeimProgrammendeAufUndRaeumtAuf) {
  std::atomic<bool> abbruch{true};
  platform::AbbruchBereich bereich(abbruch);
  for (KopierArt art : {KopierArt::Vollstaendig, KopierArt::Auswahl}) {
    KopierAuftrag a = Auftrag(art);
    a.zeitCursorMs = 1000;
    a.differenzCursorMs = 2000;
    const auto e = signale::FensterKopieren(a);
    EXPECT_EQ(e.fehler, KopierFehler::Kopieren) << static_cast<int>(art);
    EXPECT_FALSE(fs::exists(Ziel())) << static_cast<int>(art);
  }
}

// ---- Names and refusals ----------------------------------------------------------------------

TEST_F(FensterKopierenTest, VorschlagNimmtDieErsteFreieNummer) {
  EXPECT_EQ(signale::KopieNameVorschlagen(projekt, "Fenster 1"), "Fenster 1 (2)");
  fs::create_directories(projekt + "Fenster 1 (2)");
  fs::create_directories(projekt + "FENSTER 1 (3)");  // another case is the same name
  EXPECT_EQ(signale::KopieNameVorschlagen(projekt, "Fenster 1"), "Fenster 1 (4)");
}

struct Verweigerung {
  const char* name;
  const char* quelle;
  const char* neu;
  KopierFehler fehler;
  int textNr;
};

class Verweigert : public FensterKopierenTest, public ::testing::WithParamInterface<Verweigerung> {};

TEST_P(Verweigert, NichtsWirdAngelegt) {
  fs::create_directories(projekt + "Vorhanden");
  const Verweigerung& v = GetParam();
  for (KopierArt art : {KopierArt::Vollstaendig, KopierArt::OhneDaten, KopierArt::Auswahl}) {
    KopierAuftrag a = Auftrag(art, v.neu);
    a.quellName = v.quelle;
    a.differenzCursorMs = 1000;
    auto e = signale::FensterKopieren(a);
    EXPECT_EQ(e.fehler, v.fehler);
    EXPECT_EQ(e.textNr, v.textNr);
    EXPECT_FALSE(e.meldung.empty());
    EXPECT_TRUE(e.crvPfad.empty());
  }
  // Nothing appeared beside or above the project's windows.
  std::vector<std::string> namen;
  for (const auto& d : fs::directory_iterator(projekt)) namen.push_back(d.path().filename().string());
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"Fenster 1", "Vorhanden"}));
  EXPECT_FALSE(fs::exists(umgebung.Pfad("Ausbruch")));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Verweigert,
    ::testing::Values(
        Verweigerung{"ZielVorhanden", "Fenster 1", "Vorhanden", KopierFehler::ZielVorhanden, 1085},
        Verweigerung{"ZielInAndererSchreibung", "Fenster 1", "VORHANDEN", KopierFehler::ZielVorhanden, 1085},
        Verweigerung{"ZielIstDieQuelle", "Fenster 1", "fenster 1", KopierFehler::ZielVorhanden, 1085},
        Verweigerung{"ZielAusserhalb", "Fenster 1", "../Ausbruch", KopierFehler::NameUngueltig, 9400},
        Verweigerung{"ZielMitTrenner", "Fenster 1", "a/b", KopierFehler::NameUngueltig, 9400},
        Verweigerung{"ZielPunktPunkt", "Fenster 1", "..", KopierFehler::NameUngueltig, 9400},
        Verweigerung{"ZielVersteckt", "Fenster 1", ".x", KopierFehler::NameUngueltig, 9400},
        Verweigerung{"ZielLeer", "Fenster 1", "", KopierFehler::NameUngueltig, 9400},
        Verweigerung{"QuelleAusserhalb", "../Projekt/Fenster 1", "Neu", KopierFehler::NameUngueltig, 9400},
        Verweigerung{"QuelleFehlt", "Gibt es nicht", "Neu", KopierFehler::QuelleFehlt, 9740}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FensterKopierenTest, EinFehlenderSatzBrichtAbUndRaeumtAuf) {
  // MW12 lost its last records: the selection up to the end cannot be copied from it.
  std::string b = testhilfe::DateiLesen(ordner + "MW12.GRA");
  testhilfe::DateiSchreiben(ordner + "MW12.GRA", b.substr(0, 90 * 10));
  KopierAuftrag a = Auftrag(KopierArt::Auswahl);
  a.zeitCursorMs = 1000;
  a.differenzCursorMs = 999999;
  auto e = signale::FensterKopieren(a);
  EXPECT_EQ(e.fehler, KopierFehler::Kopieren);
  EXPECT_EQ(e.textNr, 1086);
  EXPECT_FALSE(fs::exists(Ziel()));
  // The name is free again.
  a.differenzCursorMs = 2000;
  EXPECT_TRUE(signale::FensterKopieren(a).Ok());
}

}  // namespace
