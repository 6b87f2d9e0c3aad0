// The signal window's logic: its settings file, opening a recorded window, ranges, scale, paging,
// cursors, going to a time, mark jumps and the signal commands.
#include "Kurvenfenster.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "DateiErsetzen.h"
#include "GraphClass.h"
#include "Profil.h"
#include "Schreibgrenze.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "Zeitstempel.h"

namespace {

using namespace signale;
using signaltest::GraSchreiben;
using signaltest::kBasis;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

std::string Lies(const std::string& crv, const char* sektion, const char* k) {
  return platform::ProfilLesen(sektion, k, "<fehlt>", 200, crv);
}

// Counts what the logic asks of its window.
struct ZaehlAnzeige : KurvenfensterAnzeige {
  void Signalton() override { ++toene; }
  bool HinweiseSpeichern() override {
    ++gespeichert;
    if (hinweisFehler == 0) return true;
    errno = hinweisFehler;
    return false;
  }
  int toene = 0;
  int gespeichert = 0;
  int hinweisFehler = 0;  // the labels' save fails with this errno; 0: it works
};

class KurvenfensterTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    crv = ordner + "Kurvenfenster.crv";
  }

  // A signal's description file and a value file of `n` samples every `schritt` ms.
  void Signal(const std::string& name, int typ, std::uint32_t n, std::uint32_t schritt = 10) {
    DateiSchreiben(ordner + name + ".INI",
                   "[INIT]\r\nD=" + std::to_string(typ) + "\r\nOperand=" + name + "\r\n");
    std::vector<GraSatz> s(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t ms = i * schritt;
      s[i] = {kBasis + ms / 1000, static_cast<std::uint16_t>(ms % 1000), i % 2};
    }
    GraSchreiben(ordner + name + ".GRA", s);
  }

  std::unique_ptr<KurvenfensterLogik> Oeffnen(std::vector<std::string> namen) {
    auto f = std::make_unique<KurvenfensterLogik>(crv, nullptr, &anzeige);
    f->KurvenfensterIniLaden();
    f->ClientBreiteSetzen(835);
    std::vector<std::string> pfade;
    for (auto& n : namen) pfade.push_back(n.find('/') == 0 ? n : ordner + n + ".INI");
    f->Laden(pfade);
    f->vorErstemZeichnen = false;
    return f;
  }

  testhilfe::SkriptSeam seam;
  ZaehlAnzeige anzeige;
  std::string ordner, crv;
};

// ---- Settings file ---------------------------------------------------------------------------

TEST_F(KurvenfensterTest, NeuesFensterSchreibtAlleSchluesselMitStandardwertenUndCreateTicksEinmal) {
  core::UhrSetzen([] { return core::LokaleZeit{{4, 3, 2026, 5, 6, 7}, 0}; });
  auto f = Oeffnen({});
  // [INIT] and CreateTicks in one save of the settings file: one replacement, one sync.
  std::vector<std::string> syncs;
  platform::SyncHakenSetzen([&](const std::string& pfad) { syncs.push_back(pfad); });
  f->KurvenfensterIniSpeichern(false);
  platform::SyncHakenSetzen({});
  EXPECT_EQ(syncs, std::vector<std::string>{crv});
  EXPECT_EQ(Lies(crv, "INIT", "ca"), "1");
  EXPECT_EQ(Lies(crv, "INIT", "BeschriftungsOffsetMS"), "0");
  EXPECT_EQ(Lies(crv, "INIT", "Scaling"), "30");
  EXPECT_EQ(Lies(crv, "INIT", "Interval"), "50");
  EXPECT_EQ(Lies(crv, "INIT", "LifeByte"), "");
  EXPECT_EQ(Lies(crv, "INIT", "iAnzahlRingSpeicher"), "3");
  EXPECT_EQ(Lies(crv, "INIT", "iAnzahlRingSpeicherOfflineAufzeichnung"), "1");
  EXPECT_EQ(Lies(crv, "INIT", "RingSpeicherDB0"), "0");
  EXPECT_EQ(Lies(crv, "INIT", "cUhrzeitDaueraufzeichnung"), "00:00");
  EXPECT_TRUE(platform::ProfilSchluessel("ORDER", crv).empty());
  const std::string ticks = Lies(crv, "INIT", "CreateTicks");
  EXPECT_EQ(ticks, std::to_string(core::DatumZuSekunden(4, 3, 2026, 5, 6, 7)));
  // The keys stand in their fixed order.
  auto schluessel = platform::ProfilSchluessel("INIT", crv);
  ASSERT_GE(schluessel.size(), 3u);
  EXPECT_EQ(schluessel[0], "SnapShotBereicheFileMitPfad");
  EXPECT_EQ(schluessel[1], "ca");
  EXPECT_EQ(schluessel[2], "Scaling");

  core::UhrSetzen([] { return core::LokaleZeit{{5, 3, 2026, 5, 6, 7}, 0}; });
  f->KurvenfensterIniSpeichern(false);
  EXPECT_EQ(Lies(crv, "INIT", "CreateTicks"), ticks);
  core::UhrSetzen({});
}

TEST_F(KurvenfensterTest, LesenUebernimmtWerteUndKorrigiertUngueltige) {
  struct Fall {
    const char* lifeByte;
    std::int32_t erwartet;
  };
  for (const Fall& fall : {Fall{"MB12", 12}, Fall{"MBX", -1}, Fall{"M12", -1}, Fall{"MB70000", -1},
                           Fall{"MB0", 0}, Fall{"MB63000", 63000}}) {
    EXPECT_EQ(LifeByteAusText(fall.lifeByte), fall.erwartet) << fall.lifeByte;
  }
  DateiSchreiben(crv,
                 "[INIT]\r\nScaling=12.5\r\niAnzahlRingSpeicher=2\r\nLifeByte=MB12\r\nInterval=\r\n"
                 "iAnzahlRingSpeicherOfflineAufzeichnung=0\r\nVerschiebungHSignalMS=-250\r\n");
  KurvenfensterEinstellungen e;
  EinstellungenLesen(crv, e);
  EXPECT_DOUBLE_EQ(e.Scaling, 12.5);
  EXPECT_EQ(e.iAnzahlRingSpeicher, 3u);
  EXPECT_EQ(e.LifeByte, 12);
  EXPECT_EQ(e.Interval, 50u);  // empty keeps the default
  EXPECT_EQ(e.RingSpeicherDB.size(), 1u);
  EXPECT_EQ(e.VerschiebungHSignalMS, -250);

  // Round trip: what was read is written again under the same keys.
  EinstellungenSchreiben(crv, e, {});
  KurvenfensterEinstellungen z;
  EinstellungenLesen(crv, z);
  EXPECT_DOUBLE_EQ(z.Scaling, 12.5);
  EXPECT_EQ(z.LifeByte, 12);
  EXPECT_EQ(z.VerschiebungHSignalMS, -250);
  EXPECT_EQ(Lies(crv, "INIT", "LifeByte"), "MB12");
}

TEST_F(KurvenfensterTest, HinweiseStoppenAmErstenFehlerhaftenUndNehmenDenVersatz) {
  const std::string s = "\xA7";  // the section sign as the file holds it (Windows-1252)
  DateiSchreiben(crv,
                 "[INIT]\r\nBeschriftungsOffsetMS=5000\r\n[HINTS]\r\n"
                 "Hint0=8000" +
                     s + "40" + s + "0" + s + "65535" + s +
                     "erster\r\n"
                     "Hint1=9000" +
                     s + "50" + s + "1" + s + "2" + s +
                     "zweiter\r\n"
                     "Hint2=10000" +
                     s + "60" + s + "1" + s +
                     "2\r\n"
                     "Hint3=11000" +
                     s + "70" + s + "1" + s + "2" + s +
                     "vierter\r\n"
                     "Hint4=12000" +
                     s + "80" + s + "1" + s + "2" + s + "fünfter\r\n");
  auto h = HinweiseLesen(crv);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].zeitMs, 3000u);
  EXPECT_EQ(h[0].top, 40);
  EXPECT_EQ(h[0].farbe, 65535u);
  EXPECT_EQ(h[1].text, "zweiter");

  // Written back with corrected anchors and the offset 0, the labels stay where they were.
  HinweiseSchreiben(crv, h);
  platform::ProfilSchreiben("INIT", "BeschriftungsOffsetMS", "0", crv);
  auto z = HinweiseLesen(crv);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0].zeitMs, 3000u);
  EXPECT_EQ(z[1].text, "zweiter");
}

// A label's text may hold the separator itself: the text is everything after the fourth one.
TEST_F(KurvenfensterTest, HinweistextMitParagraphenzeichenBleibtGanz) {
  const std::vector<std::string> texte = {"\u00A7", "a\u00A7b", "\u00A7\u00A7\u00A7\u00A7\u00A7",
                                          "Absatz \u00A7 3 und \u00A7 4 gelten", "ende\u00A7"};
  std::vector<HinweisEintrag> h;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    h.push_back({static_cast<std::uint32_t>(1000 * i), static_cast<std::int32_t>(20 + i), 1, 2, texte[i]});
  }
  HinweiseSchreiben(crv, h);
  const auto z = HinweiseLesen(crv);
  ASSERT_EQ(z.size(), texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    EXPECT_EQ(z[i].text, texte[i]) << i;
    EXPECT_EQ(z[i].zeitMs, 1000 * i) << i;
    EXPECT_EQ(z[i].top, static_cast<std::int32_t>(20 + i)) << i;
    EXPECT_EQ(z[i].schriftFarbe, 1u) << i;
    EXPECT_EQ(z[i].farbe, 2u) << i;
  }
  // In the file the sign is the one byte of Windows-1252, as the separators are.
  EXPECT_NE(DateiLesen(crv).find("Hint1=1000\xA7" "21\xA7" "1\xA7" "2\xA7" "a\xA7" "b\r\n"), std::string::npos);
}

// ---- Time arithmetic --------------------------------------------------------------------------

TEST(KurvenfensterZeit, CursorZeiten) {
  struct Fall {
    int links, scroll;
    double skala;
    std::uint32_t r, zeit, diff;
  };
  // x = left + 2 - 1; the time cursor adds the scroll before the data-area test, the difference
  // cursor after it.
  const Fall faelle[] = {
      {24, 0, 30.0, 0, 0, 0},            // x = 25
      {34, 0, 30.0, 0, 300, 300},        // x = 35
      {34, 100, 30.0, 0, 3300, 3300},    // scrolled
      {2, 100, 10.0, 5000, 5780, 6000},  // left of the data area while scrolled: they differ
      {124, 0, 0.5, 1000, 1050, 1050},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(ZeitAmZeitCursorRechnen(f.links, 5, f.scroll, f.skala, f.r), f.zeit)
        << f.links << "/" << f.scroll;
    EXPECT_EQ(ZeitAmDifferenzCursorRechnen(f.links, 5, f.scroll, f.skala, f.r), f.diff) << f.links;
  }
}

TEST(KurvenfensterZeit, SkalierungsRegeln) {
  std::vector<Messpunkt> p(60);
  for (std::uint32_t i = 0; i < p.size(); ++i)
    p[i] = {kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100), 0, i * 100, 0};
  EXPECT_DOUBLE_EQ(SkalierungKorrigieren(0.0, nullptr, 0), 0.1);
  EXPECT_NEAR(SkalierungKorrigieren(2.0, p.data(), 60), 100.0 / 30, 1e-9);
  EXPECT_DOUBLE_EQ(SkalierungKorrigieren(4.0, p.data(), 60), 4.0);    // 25 pixels: kept
  EXPECT_DOUBLE_EQ(SkalierungKorrigieren(2.0, p.data(), 50), 2.0);    // not more than 50 samples
  EXPECT_DOUBLE_EQ(SkalierungKorrigieren(10.0, p.data(), 60), 10.0);  // not below 10
  // Pause markers among the first 50 samples (a pause of an hour) do not count as intervals.
  std::vector<Messpunkt> q = p;
  q[20] = {kPauseSekunden, 0, 0, kKeineRelZeit, 0};
  for (std::uint32_t i = 21; i < q.size(); ++i) q[i].RelZeit += 3600000;
  EXPECT_NEAR(SkalierungKorrigieren(2.0, q.data(), 60), 100.0 / 30, 1e-9);
}

TEST(KurvenfensterZeit, BereichsBalkenUndTicks) {
  // Ten ranges: a press in the middle of the bar shows range 5; outside the bar's height nothing.
  EXPECT_EQ(BereichsBalkenTreffer(25 + 400, 45, 25, 825, 50, 10), 5);
  EXPECT_EQ(BereichsBalkenTreffer(25, 45, 25, 825, 50, 10), 0);
  EXPECT_EQ(BereichsBalkenTreffer(824, 45, 25, 825, 50, 10), 9);
  EXPECT_EQ(BereichsBalkenTreffer(400, 30, 25, 825, 50, 10), -1);
  EXPECT_EQ(BereichsBalkenTreffer(10, 45, 25, 825, 50, 10), -1);
  auto b = BereichsBalkenRechnen(55, 855, 50, 1000, 500);
  EXPECT_EQ(b.blockBreite, 10);  // at least 10 pixels
  EXPECT_EQ(b.blockLinks, 25 + 415 + 2);

  auto t = ZeitachsenTicks(25, 225, 100, 2.0, 1000);
  ASSERT_EQ(t.size(), 21u);
  EXPECT_TRUE(t[0].lang);
  EXPECT_EQ(t[0].zeitMs, 1200u);
  EXPECT_TRUE(t[0].mitDatum);
  EXPECT_EQ(t[5].zeitMs, 1300u);
  EXPECT_EQ(t[5].textZeile, 1);
  EXPECT_FALSE(t[5].mitDatum);
  EXPECT_EQ(t[10].textZeile, 0);
  EXPECT_FALSE(t[3].lang);
}

TEST(KurvenfensterZeit, AchsenTextLaesstAusWasInDenVorigenDerZeileReicht) {
  // Texts 100 px apart on a row: 90 px wide ones all fit, 110 px wide ones only every second one
  // (the next starts 10 px inside the one before); touching is no overlap.
  struct Fall {
    int breite;
    std::vector<bool> gezeichnet;
  } faelle[] = {{90, {true, true, true, true}}, {100, {true, true, true, true}}, {110, {true, false, true, false}}};
  for (const Fall& f : faelle) {
    int belegt = std::numeric_limits<int>::min();
    std::vector<bool> ist;
    for (int x = 100; x <= 400; x += 100) ist.push_back(AchsenTextFrei(x - f.breite / 2, x - f.breite / 2 + f.breite, belegt));
    EXPECT_EQ(ist, f.gezeichnet) << f.breite;
  }
}

// The upper axis at 8.74 ms per pixel: a long tick every 437 ms, so two or three fall into one
// second. Its texts show distinct times in rising order, and the last one ends inside the axis;
// the lower axis keeps every text that has room on its row.
TEST(KurvenfensterZeit, ObereAchseZeigtVerschiedeneZeitenInnerhalbDerAchse) {
  const int breite = 1000;
  const auto ticks = ZeitachsenTicks(225, breite, 0, 8.74, 0);
  // The first sample at 11:05:29.800; 6 px per character.
  const auto uhrzeit = [](const ZeitachsenTick& t) {
    const std::uint32_t s = (11 * 3600 + 5 * 60 + 29) + (800 + t.zeitMs) / 1000;
    char b[16];
    std::snprintf(b, sizeof b, "%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    return std::string(b);
  };
  const auto text = [&](const ZeitachsenTick& t) { return (t.mitDatum ? "15.12.26 " : "") + uhrzeit(t) + " "; };
  const auto textBreite = [](const std::string& q) { return static_cast<int>(q.size()) * 6; };
  const auto oben = AchsenTexte(ticks, {breite, breite}, 2, 12, text, uhrzeit, textBreite);
  ASSERT_GE(oben.size(), 4u);
  for (std::size_t i = 0; i < oben.size(); ++i) {
    SCOPED_TRACE(oben[i].text);
    EXPECT_LE(oben[i].x + textBreite(oben[i].text), breite);
    const std::string zeit = oben[i].text.substr(oben[i].text.size() - 9, 8);
    if (i > 0) {
      EXPECT_GT(zeit, oben[i - 1].text.substr(oben[i - 1].text.size() - 9, 8));
    }
  }
  // 750 px = 6.555 s from 11:05:29.800: the seconds 29 .. 36 all lie on the axis; each second
  // that has a long tick of its own with room for its text is shown.
  EXPECT_EQ(oben.front().text.substr(oben.front().text.size() - 9, 8), "11:05:29");
  // Without the upper axis's rule (the lower axis) all texts that fit their rows are kept.
  const auto unten = AchsenTexte(ticks, {breite, breite}, 12, 22, text, {}, textBreite);
  EXPECT_GT(unten.size(), oben.size());
}

TEST(KurvenfensterZeit, SnapShotDateiname) {
  const std::uint32_t start = core::DatumZuSekunden(4, 3, 2026, 5, 0, 0);
  std::uint32_t t = 0;
  ASSERT_TRUE(SnapShotZeitRechnen("2026-03-04_05-06-07-25-Bed2-(1).ssbin", start, 0, t));
  EXPECT_EQ(t, 367250u);
  ASSERT_TRUE(SnapShotZeitRechnen("2026-03-04_05-06-07-25-Bed2-(1).ssbin", start, 500, t));
  EXPECT_EQ(t, 366750u);
  EXPECT_FALSE(SnapShotZeitRechnen("ohne-unterstrich.ssbin", start, 0, t));
}

// ---- A recorded window ------------------------------------------------------------------------

// A nearly full disk takes a file as large as the old one but not the larger new one. Each writer
// of the window's files then leaves its file as it was and says so with the system's reason; a
// section written anew (labels, order) must not lose its old keys.
TEST_F(KurvenfensterTest, SpeichernAufFastVollerPlatteLaesstDieAlteDateiUndMeldetEs) {
  Signal("MW2", 3, 10);
  auto f = Oeffnen({"MW2"});
  GraphClass* k = f->Daten().Kurve(0);
  auto hinweise = [](std::size_t n, const char* text = "label") {
    std::vector<HinweisEintrag> h;
    for (std::size_t i = 0; i < n; ++i) h.push_back({static_cast<std::uint32_t>(100 * i), 20, 1, 2, text});
    return h;
  };
  std::vector<std::string> vieleNamen;
  for (int i = 0; i < 20; ++i) vieleNamen.push_back("MW" + std::to_string(2 * i));
  KurvenfensterEinstellungen eineDB, vieleDBs;
  vieleDBs.RingSpeicherDB.assign(20, 100);
  std::string fehlerDatei;
  struct Fall {
    const char* name;
    std::function<void()> vorher;  // the file as it stands
    std::function<bool()> speichern;  // a save that makes it larger
    std::string datei;
  };
  const std::vector<Fall> faelle = {
      {"labels", [&] { HinweiseSchreiben(crv, hinweise(2)); }, [&] { return HinweiseSchreiben(crv, hinweise(10, "moved")); },
       crv},
      {"order", [&] { ReihenfolgeSchreiben(crv, {"MW2"}); }, [&] { return ReihenfolgeSchreiben(crv, vieleNamen); },
       crv},
      {"settings", [&] { EinstellungenSchreiben(crv, eineDB, {}); },
       [&] { return EinstellungenSchreiben(crv, vieleDBs, {}); }, crv},
      {"description file",
       [&] {
         k->Description = "short";
         k->IniSpeichern();
       },
       [&] {
         k->Description = std::string(200, 'd');
         return k->IniSpeichern();
       },
       ordner + "MW2.INI"},
      {"whole window, first file that failed named",
       [&] {
         HinweiseSchreiben(crv, hinweise(2));
         k->Description = "short";
         f->KurvenfensterIniSpeichern(false);
       },
       [&] {
         fehlerDatei.clear();
         f->Einstellungen().RingSpeicherDB.assign(20, 100);
         return f->KurvenfensterIniSpeichern(false, &fehlerDatei);
       },
       crv},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    std::filesystem::remove(crv);
    fall.vorher();
    const std::string alt = DateiLesen(fall.datei);
    const std::string altIni = DateiLesen(ordner + "MW2.INI");
    {
      testhilfe::Schreibgrenze grenze(std::max(alt.size(), altIni.size()));
      ASSERT_TRUE(grenze.Gesetzt());
      errno = 0;
      EXPECT_FALSE(fall.speichern());
      EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(DateiLesen(fall.datei), alt);
    EXPECT_EQ(DateiLesen(ordner + "MW2.INI"), altIni);
  }
  EXPECT_EQ(fehlerDatei, crv);
  // The old labels and order are still there.
  EXPECT_EQ(HinweiseLesen(crv).size(), 2u);
  EXPECT_EQ(Lies(crv, "ORDER", "0"), "MW2");
  EXPECT_TRUE(seam.meldungen.empty()) << "the logic tells its caller, not the user";
}

// The labels go to the settings file before a range load or a scale change replaces them. When
// that save fails the user learns it once, with the file and the system's reason, not at every
// later load; once a save of the labels worked (on a load or the window's save), a new failure is
// told again. The loads go on all the same.
TEST_F(KurvenfensterTest, HinweiseVorDemLadenNichtGespeichertWirdEinmalGemeldet) {
  Signal("MW2", 3, 70000);
  auto f = Oeffnen({"MW2"});
  auto& d = f->Daten();
  ASSERT_EQ(d.BereichAnzahl(), 3u);
  auto meldung = [&](int fehler) { return core::SprachTextF(9165, crv, std::string(std::strerror(fehler))); };

  anzeige.hinweisFehler = ENOSPC;
  f->NextBereich();
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, meldung(ENOSPC));
  EXPECT_EQ(d.AngezeigterBereich(), 1u);
  f->ZeitachseSkalierungAnwenden(0, 60.0);
  f->NextBereich();
  f->FirstBereich();
  EXPECT_EQ(d.AngezeigterBereich(), 0u);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9165}) << "still the same spell";

  anzeige.hinweisFehler = 0;
  f->NextBereich();
  anzeige.hinweisFehler = EACCES;
  f->PriorBereich();
  f->NextBereich();
  ASSERT_EQ(seam.Nummern(), (std::vector<int>{9165, 9165}));
  EXPECT_EQ(seam.meldungen[1].text, meldung(EACCES));

  // The window's own save wrote the labels: the next failure on the way is new.
  anzeige.hinweisFehler = 0;
  EXPECT_TRUE(f->KurvenfensterIniSpeichern(false));
  anzeige.hinweisFehler = EROFS;
  f->ZeitachseSkalierungAnwenden(0, 30.0);
  ASSERT_EQ(seam.Nummern(), (std::vector<int>{9165, 9165, 9165}));
  EXPECT_EQ(seam.meldungen[2].text, meldung(EROFS));
  EXPECT_DOUBLE_EQ(f->Skala(), 30.0);
}

TEST_F(KurvenfensterTest, AufgezeichnetesFensterOeffnetBereicheUndNavigiert) {
  Signal("M0.0", 1, 70000);
  Signal("MW2", 3, 70000);
  auto f = Oeffnen({"M0.0", "MW2"});
  auto& d = f->Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 2u);
  EXPECT_EQ(f->Selektiert(), d.Kurve(0));
  ASSERT_EQ(d.BereichAnzahl(), 3u);
  EXPECT_EQ(d.AngezeigterBereich(), 0u);
  EXPECT_EQ(signaltest::Groesse(ordner + "bereiche.dat"), 48u);
  EXPECT_EQ(d.ErsteKurve()->AnzeigeAnzahl(), d.BereichKopie(0).SatzAnzahl);
  EXPECT_LT(d.BereichKopie(0).SatzAnzahl, 30000u);
  // Bands stacked from y = 15, 10 pixels apart.
  EXPECT_EQ(d.Kurve(0)->KurvenRechteck.top, 15);
  EXPECT_EQ(d.Kurve(1)->KurvenRechteck.top, d.Kurve(0)->KurvenRechteck.bottom + 10);

  // Paging: a page is the client width less 35.
  const int bereich = f->HorzBereich();
  ASSERT_GT(bereich, 1000);
  f->SeiteVor();
  EXPECT_EQ(f->HorzScroll(), 800);
  f->SeiteZurueck();
  EXPECT_EQ(f->HorzScroll(), 0);
  f->SeiteZurueck();  // at the start of range 0: a beep, nothing else
  EXPECT_EQ(anzeige.toene, 1);
  EXPECT_EQ(d.AngezeigterBereich(), 0u);

  // Forward over the end of the range goes to the next one, at its start.
  f->HorzScrollSetzen(bereich - 10);
  f->SeiteVor();
  EXPECT_EQ(d.AngezeigterBereich(), 1u);
  EXPECT_EQ(f->HorzScroll(), 0);
  EXPECT_EQ(f->BereichStart(), d.BereichKopie(1).StartMs);
  EXPECT_EQ(f->BereichStart(), d.BereichKopie(1).ErsterSatz * 10);
  // Back a range: at its end.
  f->PriorBereich();
  EXPECT_EQ(d.AngezeigterBereich(), 0u);
  EXPECT_EQ(f->HorzScroll(), f->HorzBereich() - 800);
  f->LastBereich();
  EXPECT_EQ(d.AngezeigterBereich(), 2u);
  f->NextBereich();  // on the last range: to its end, nothing loaded
  EXPECT_EQ(d.AngezeigterBereich(), 2u);
  EXPECT_EQ(f->HorzScroll(), std::max(0, f->HorzBereich() - 800));
  // The range bar.
  EXPECT_TRUE(f->BereichsBalkenKlick(30, 45, 25, 825, 50));
  EXPECT_EQ(d.AngezeigterBereich(), 0u);

  // The settings file is written with the order of the signals.
  f->KurvenfensterIniSpeichern(false);
  EXPECT_EQ(Lies(crv, "ORDER", "0"), "M0.0");
  EXPECT_EQ(Lies(crv, "ORDER", "1"), "MW2");
}

// Opens of one file, counted by the kernel (inotify) while a test runs.
class OeffnungenZaehlen {
 public:
  explicit OeffnungenZaehlen(const std::string& ordner) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, ordner.c_str(), IN_OPEN);
  }
  ~OeffnungenZaehlen() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Bereit() const { return fd_ >= 0; }
  // Opens of `name` since the last call; a save counts by its new file beside it (".<name>.tmp...",
  // which platform::DateiErsetzen renames over it).
  int Von(const std::string& name) {
    const std::string neu = "." + name + ".tmp";
    int n = 0;
    alignas(inotify_event) char b[65536];
    ssize_t r;
    while ((r = ::read(fd_, b, sizeof b)) > 0) {
      for (char* p = b; p < b + r;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && (name == e->name || std::string(e->name).rfind(neu, 0) == 0)) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return n;
  }

 private:
  int fd_ = -1;
};

TEST_F(KurvenfensterTest, FensterOeffnenLiestBereicheDatEinmal) {
  std::vector<std::string> namen;
  for (int i = 0; i < 12; ++i) {
    namen.push_back("MW" + std::to_string(2 * i));
    Signal(namen.back(), 3, 35000);
  }
  OeffnungenZaehlen z(ordner);
  ASSERT_TRUE(z.Bereit());
  {
    // No table yet: built from the first signal and written once.
    auto f = Oeffnen(namen);
    EXPECT_EQ(f->Daten().BereichAnzahl(), 2u);
    EXPECT_EQ(z.Von("bereiche.dat"), 1);  // the write (a file that is not there is never opened)
  }
  auto f = Oeffnen(namen);
  EXPECT_EQ(f->Daten().BereichAnzahl(), 2u);
  EXPECT_EQ(z.Von("bereiche.dat"), 1);
  // Every signal shows the first range.
  for (std::uint32_t k = 0; k < f->Daten().KurvenAnzahl(); ++k) {
    EXPECT_EQ(f->Daten().Kurve(k)->AnzeigeAnzahl(), f->Daten().BereichKopie(0).SatzAnzahl);
  }
}

TEST_F(KurvenfensterTest, SkalierungBehaeltDieZeitAmLinkenRand) {
  Signal("MW2", 3, 5000, 100);
  auto f = Oeffnen({"MW2"});
  f->HorzScrollSetzen(1000);  // 30000 ms at the left edge
  f->ZeitachseSkalierungAnwenden(0, 60.0);
  EXPECT_DOUBLE_EQ(f->Skala(), 60.0);
  EXPECT_EQ(f->HorzScroll(), 500);
  f->ZeitachseSkalierungAnwenden(0, 2.0);  // one interval would span 50 pixels
  EXPECT_NEAR(f->Skala(), 100.0 / 30, 1e-9);
  EXPECT_EQ(f->HorzScroll(), 9000);
  EXPECT_GT(anzeige.gespeichert, 0);  // labels are saved before the change
}

TEST_F(KurvenfensterTest, GeheZuZeitpunktLaedtDenBereichUndSetztDenCursor) {
  Signal("MW2", 3, 70000);
  auto f = Oeffnen({"MW2"});
  // 400000 ms lies in range 1: placed 100 pixels from the left edge.
  const std::uint32_t r = f->Daten().BereichKopie(1).StartMs;
  ASSERT_TRUE(f->GeheZuZeitpunkt(false, 400000, true, true));
  EXPECT_EQ(f->Daten().AngezeigterBereich(), 1u);
  const int px = static_cast<int>((400000 - r) / 30.0);
  EXPECT_EQ(f->HorzScroll(), px - 100);
  // The cursor's middle column (left + 2) stands on the target's pixel, and the time at the
  // cursor is the target itself until the cursor moves.
  EXPECT_EQ(f->zeitCursorLinks, 25 + 100 - 2);
  EXPECT_EQ(f->ZeitAmZeitCursor(), 400000u);
  // Moved one pixel right, the time is that of the column left of the middle again.
  f->ZeitCursorBewegt(f->zeitCursorLinks + 1);
  EXPECT_EQ(f->ZeitAmZeitCursor(), r + static_cast<std::uint32_t>(px * 30.0));
  f->ZeitCursorBewegt(f->zeitCursorLinks - 1);
  EXPECT_EQ(f->ZeitAmZeitCursor(), r + static_cast<std::uint32_t>((px - 1) * 30.0)) << "moved back: no target";
  // Close to the range start: scroll 0.
  ASSERT_TRUE(f->GeheZuZeitpunkt(false, r + 500, true, true));
  EXPECT_EQ(f->HorzScroll(), 0);
  // Beyond the recording: information 1182.
  EXPECT_FALSE(f->GeheZuZeitpunkt(false, 900000, true, true));
  EXPECT_EQ(seam.Nummern().back(), 1182);
}

TEST_F(KurvenfensterTest, MarkenSprungUeberFlagsBin) {
  Signal("MW2", 3, 3000);
  std::vector<std::uint16_t> flags(3000, 0);
  flags[500] = kMarkeLuecke;
  flags[2500] = kMarkeStop;
  std::string b(flags.size() * 2, '\0');
  for (std::size_t i = 0; i < flags.size(); ++i)
    U16Schreiben(reinterpret_cast<std::uint8_t*>(&b[i * 2]), flags[i]);
  DateiSchreiben(ordner + "Flags.bin", b);
  auto f = Oeffnen({"MW2"});
  std::uint32_t jetzt = 1000;
  f->TickQuelleSetzen([&] { return jetzt; });

  ASSERT_TRUE(f->GeheZuMarke(true));
  EXPECT_NEAR(static_cast<double>(f->ZeitAmZeitCursor()), 5000.0, 100.0);
  // Pressed again within 50 ms: ignored.
  jetzt += 20;
  EXPECT_FALSE(f->GeheZuMarke(true));
  jetzt += 100;
  ASSERT_TRUE(f->GeheZuMarke(true));
  EXPECT_NEAR(static_cast<double>(f->ZeitAmZeitCursor()), 25000.0, 100.0);
  jetzt += 100;
  EXPECT_FALSE(f->GeheZuMarke(true));
  EXPECT_EQ(seam.Nummern().back(), 2030);
  // After the last mark the index starts again at the cursor: backward finds the first mark.
  jetzt += 100;
  ASSERT_TRUE(f->GeheZuMarke(false));
  EXPECT_NEAR(static_cast<double>(f->ZeitAmZeitCursor()), 5000.0, 100.0);

  std::filesystem::remove(ordner + "Flags.bin");
  jetzt += 100;
  EXPECT_FALSE(f->GeheZuMarke(true));
  EXPECT_EQ(seam.Nummern().back(), 2029);
}

// ---- Signals of the window --------------------------------------------------------------------

// Snapshot markers are numbered in the order the snapshots were taken, whatever order the folder
// lists them in: twelve files of one day a minute apart, the last two in one second (hundredths 5
// and 25, which sort the other way as text).
TEST_F(KurvenfensterTest, SnapShotMarkenInZeitfolge) {
  Signal("MW2", 3, 10);
  auto f = Oeffnen({"MW2"});
  const core::DatumUhrzeit d = core::SekundenZuDatumRecord(kBasis);
  std::filesystem::create_directories(ordner + "SNAPSHOTS");
  const auto name = [&](int minute, int sekunde, int hundertstel, int nr) {
    char b[80];
    std::snprintf(b, sizeof b, "%d-%02d-%02d_%02d-%02d-%02d-%d-Bed1-(%d).ssbin", d.jahr, d.monat, d.tag, d.stunde + 1,
                  minute, sekunde, hundertstel, nr);
    return std::string(b);
  };
  std::vector<std::string> erwartet;
  for (int i = 0; i < 10; ++i) erwartet.push_back(name(i * 5, 30, 0, i + 1));
  erwartet.push_back(name(59, 10, 5, 11));
  erwartet.push_back(name(59, 10, 25, 12));
  // Written in an order that is neither time nor name order.
  for (int i : {7, 2, 11, 0, 9, 4, 10, 1, 6, 3, 8, 5}) DateiSchreiben(ordner + "SNAPSHOTS/" + erwartet[i], "x");
  std::vector<std::string> namen;
  std::vector<std::uint32_t> zeiten;
  for (const auto& s : f->SnapShotDateien()) {
    namen.push_back(s.name);
    zeiten.push_back(s.zeitMs);
  }
  EXPECT_EQ(namen, erwartet);
  ASSERT_EQ(zeiten.size(), 12u);
  // One hour after the first sample's hour, at minute 0, second 30.
  const std::uint32_t erste = (3600 - d.minute * 60 - d.sekunde + 30) * 1000u;
  EXPECT_EQ(zeiten[0], erste);
  EXPECT_EQ(zeiten[11] - zeiten[10], 200u);
}

TEST_F(KurvenfensterTest, NamenAusserhalbDesOrdnersWerdenNichtGeladen) {
  Signal("MW2", 3, 10);
  std::filesystem::create_directories(umgebung.Pfad("Projekt/Fremd"));
  DateiSchreiben(umgebung.Pfad("Projekt/Fremd/MW4.INI"), "[INIT]\r\nD=3\r\nOperand=MW4\r\n");
  auto f = Oeffnen({"MW2", ordner + "../Fremd/MW4.INI"});
  EXPECT_EQ(f->Daten().KurvenAnzahl(), 1u);
  EXPECT_FALSE(NameImOrdner("../Fremd/MW4.INI"));
  EXPECT_FALSE(NameImOrdner(".."));
  EXPECT_TRUE(NameImOrdner("DB10_DBW4(2).INI"));
}

// Folders above the window whose names hold the background folder's name change nothing: the
// window's signals are its signals, and only its own background folder holds background signals.
TEST_F(KurvenfensterTest, HintergrundsignaleNurAusDemEigenenHintergrundordner) {
  ordner = umgebung.Pfad("my_background_plant/Linie_background_/Fenster 1/");
  crv = ordner + "Kurvenfenster.crv";
  const std::string hg = ordner + "_background_/";
  std::filesystem::create_directories(hg);
  Signal("MW2", 3, 100);
  Signal("MW4", 3, 100);
  for (const char* datei : {"MW2.INI", "MW2.GRA", "MW4.INI", "MW4.GRA"}) {
    std::filesystem::copy_file(ordner + datei, hg + datei);
  }
  // The foreground MW4 is small; its background signal takes the size from it.
  DateiSchreiben(ordner + "MW4.INI", "[INIT]\r\nD=3\r\nSmall=1\r\nOperand=MW4\r\n");
  auto f = Oeffnen({"MW2", "MW4"});
  const auto& d = f->Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 2u);
  ASSERT_EQ(d.HintergrundAnzahl(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(d.Kurve(i)->Hintergrund) << i;
    EXPECT_EQ(d.Kurve(i)->AnzeigeAnzahl(), 100u) << i;
    EXPECT_TRUE(d.Hintergrundkurve(i)->Hintergrund) << i;
  }
  EXPECT_FALSE(d.Hintergrundkurve(0)->Small);
  EXPECT_TRUE(d.Hintergrundkurve(1)->Small);
  EXPECT_TRUE(seam.Nummern().empty());
}

TEST_F(KurvenfensterTest, LoeschenWaehrendDerAufzeichnungWirdAbgelehnt) {
  Signal("M0.0", 1, 100);
  Signal("MW2", 3, 100);
  auto f = Oeffnen({"M0.0", "MW2"});
  f->Daten().AufzeichnungSetzen(true);
  EXPECT_FALSE(f->KurveLoeschen(0));
  EXPECT_EQ(seam.Nummern().back(), 9850);
  EXPECT_FALSE(f->AdresseAendern(f->Daten().Kurve(0)));
  EXPECT_EQ(f->Daten().KurvenAnzahl(), 2u);
  EXPECT_TRUE(std::filesystem::exists(ordner + "M0.0.GRA"));
  f->Daten().AufzeichnungSetzen(false);

  ASSERT_TRUE(f->KurveLoeschen(0));
  EXPECT_FALSE(std::filesystem::exists(ordner + "M0.0.GRA"));
  EXPECT_FALSE(std::filesystem::exists(ordner + "M0.0.INI"));
  EXPECT_EQ(f->Selektiert(), f->Daten().Kurve(0));
  EXPECT_EQ(f->Daten().Kurve(0)->KurvenRechteck.top, 15);
  ASSERT_TRUE(f->KurveLoeschen(0));
  EXPECT_EQ(f->Daten().BereichAnzahl(), 1u);
  EXPECT_EQ(f->Daten().AngezeigterBereich(), 0u);
  EXPECT_EQ(f->Selektiert(), nullptr);
}

TEST_F(KurvenfensterTest, AdresseAendernPrueftUndBenenntUm) {
  Signal("M10.0", 1, 10);
  Signal("M11.0", 1, 10);
  auto f = Oeffnen({"M10.0", "M11.0"});
  GraphClass* k = f->Daten().Kurve(0);
  struct Fall {
    const char* eingabe;
    int meldung;
  };
  for (const Fall& fall : {Fall{"12.8", 1943}, Fall{"12", 1943}, Fall{"5001.0", 1943}, Fall{"1.2.3", 1943},
                           Fall{"x1.0", 1943}, Fall{"11.0", 1424}}) {
    seam.eingaben.push_back(std::string(fall.eingabe));
    EXPECT_FALSE(f->AdresseAendern(k)) << fall.eingabe;
    EXPECT_EQ(seam.Nummern().back(), fall.meldung) << fall.eingabe;
  }
  seam.eingaben.push_back(std::string(" 12.7 "));
  ASSERT_TRUE(f->AdresseAendern(k));
  EXPECT_EQ(k->Operand, "M12.7");
  EXPECT_EQ(k->ByteAdresse, 12);
  EXPECT_EQ(k->BitAdresse, 7);
  EXPECT_TRUE(std::filesystem::exists(ordner + "M12.7.INI"));
  EXPECT_TRUE(std::filesystem::exists(ordner + "M12.7.GRA"));
  EXPECT_FALSE(std::filesystem::exists(ordner + "M10.0.GRA"));
}

// A description write of the window's writer still under way when a signal's files are deleted or
// renamed: the command waits for it. Held in its sync while the command runs, the write would
// otherwise bring the deleted description file back, or put its minimum and maximum into the old
// name after the rename.
TEST_F(KurvenfensterTest, LoeschenUndUmbenennenWartenAufDieLaufendeBeschreibung) {
  struct Fall {
    const char* name;
    std::function<bool(KurvenfensterLogik&)> befehl;
    const char* umbenannt;  // the description file that must hold the write afterwards, if any
  };
  const Fall faelle[] = {
      {"delete the signal", [](KurvenfensterLogik& f) { return f.KurveLoeschen(0); }, nullptr},
      {"delete every signal",
       [](KurvenfensterLogik& f) {
         f.KurvenKomplettLoeschen();
         return true;
       },
       nullptr},
      {"remove every signal with its files",
       [](KurvenfensterLogik& f) {
         f.AlleKurvenEntfernen(true);
         return true;
       },
       nullptr},
      {"rename", [](KurvenfensterLogik& f) { return f.AdresseAendern(f.Daten().Kurve(0)); }, "MW14.INI"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    Signal("MW10", 3, 10);
    Signal("MW12", 3, 10);
    auto f = Oeffnen({"MW10", "MW12"});
    GraphClass* k = f->Daten().Kurve(0);
    seam.eingaben.push_back(std::string("14"));
    // The writer is held in the sync of MW10.INI until the test lets it go.
    std::mutex sperre;
    std::condition_variable cv;
    bool gehalten = false, frei = false, fertig = false;
    platform::SyncHakenSetzen([&](const std::string& pfad) {
      if (std::filesystem::path(pfad).filename() != "MW10.INI") return;
      std::unique_lock<std::mutex> l(sperre);
      gehalten = true;
      cv.notify_all();
      cv.wait(l, [&] { return frei; });
    });
    {
      auto l = f->Daten().Sperren();
      k->MinWert = 3;
      k->MaxWert = 4711;
    }
    f->MinMaxSichern({k});
    {
      std::unique_lock<std::mutex> l(sperre);
      ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return gehalten; }));
    }
    bool ok = false;
    std::thread befehl([&] {
      ok = fall.befehl(*f);
      std::lock_guard<std::mutex> l(sperre);
      fertig = true;
      cv.notify_all();
    });
    bool vorDerFreigabe = false;
    {
      // The command cannot be through while the write it waits for is held. (A command that does
      // not wait is through at once; on a loaded machine it may only seem to wait.)
      std::unique_lock<std::mutex> l(sperre);
      vorDerFreigabe = cv.wait_for(l, std::chrono::seconds(1), [&] { return fertig; });
      frei = true;
      cv.notify_all();
    }
    befehl.join();
    f.reset();
    platform::SyncHakenSetzen({});
    EXPECT_FALSE(vorDerFreigabe);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(std::filesystem::exists(ordner + "MW10.INI")) << "the held write brought it back";
    if (fall.umbenannt) {
      EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 20, ordner + fall.umbenannt), "4711");
      EXPECT_EQ(platform::ProfilLesen("INIT", "Operand", "", 20, ordner + fall.umbenannt), "MW14");
    }
  }
}

// The signal commands save description files. On a full disk each command tells the user once,
// with the first file it could not write and the system's reason, however many files it writes;
// what the command does to the window stands.
TEST_F(KurvenfensterTest, SignalbefehleMeldenEineNichtGespeicherteBeschreibungEinmal) {
  const std::string hg = ordner + "_background_/";
  std::filesystem::create_directories(hg);
  Signal("MW2", 3, 10);
  Signal("MW4", 3, 10);
  for (const char* datei : {"MW2.INI", "MW2.GRA"}) std::filesystem::copy_file(ordner + datei, hg + datei);
  auto f = Oeffnen({"MW2", "MW4"});
  ASSERT_EQ(f->Daten().HintergrundAnzahl(), 1u);
  GraphClass* mw2 = f->Daten().Kurve(0);
  GraphClass* mw4 = f->Daten().Kurve(1);
  struct Fall {
    const char* name;
    std::function<void()> befehl;
    std::string datei;  // named in the box
  };
  const std::vector<Fall> faelle = {
      {"properties of a signal with a background signal",
       [&] {
         const auto vorher = KurvenfensterLogik::EigenschaftenMerken(*mw2);
         mw2->SetKlein(!mw2->IstKlein());
         EXPECT_TRUE(f->EigenschaftenNachDialog(*mw2, vorher));
       },
       ordner + "MW2.INI"},
      {"new address",
       [&] {
         seam.eingaben.push_back(std::string("6"));
         EXPECT_TRUE(f->AdresseAendern(mw4));
       },
       ordner + "MW6.INI"},
      {"a series of new signals whose first one's properties are saved as well",
       [&] {
         NeueKurveErgebnis e;
         e.datenTyp = kTypWord;
         e.operanden = {"MW10", "MW12", "MW14", "MW16"};
         EXPECT_EQ(f->NeueKurvenAnlegen(e,
                                        [&](GraphClass& k) {
                                          k.Color = 0x00123456;
                                          f->EigenschaftenNachDialog(
                                              k, KurvenfensterLogik::EigenschaftenMerken(k));
                                        }),
                   4);
       },
       ordner + "MW10.INI"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    seam.meldungen.clear();
    {
      testhilfe::Schreibgrenze grenze(10);
      ASSERT_TRUE(grenze.Gesetzt());
      fall.befehl();
    }
    ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
    EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, fall.datei, std::string(std::strerror(EFBIG))));
  }
  EXPECT_TRUE(f->Daten().Hintergrundkurve(0)->IstKlein());
  EXPECT_EQ(mw4->Operand, "MW6");
  ASSERT_EQ(f->Daten().KurvenAnzahl(), 6u);
  EXPECT_EQ(f->Daten().Kurve(5)->Color, 0x00123456u);
  // With room on the disk the same command is silent and writes both files.
  EXPECT_EQ(DateiLesen(ordner + "MW2.INI").find("Small="), std::string::npos);
  seam.meldungen.clear();
  faelle[0].befehl();
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_NE(DateiLesen(ordner + "MW2.INI").find("Small=0"), std::string::npos);
  EXPECT_NE(DateiLesen(hg + "MW2.INI").find("Small=0"), std::string::npos);
}

TEST_F(KurvenfensterTest, VerschiebenStapeltDieBaenderNeu) {
  std::vector<std::string> namen;
  for (int i = 0; i < 5; ++i) {
    namen.push_back("MW" + std::to_string(2 * i));
    Signal(namen.back(), i == 1 ? 1 : 3, 10);
  }
  auto f = Oeffnen(namen);
  GraphClass* dritte = f->Daten().Kurve(2);
  ASSERT_TRUE(f->KurveVerschieben(0, 2));
  EXPECT_EQ(f->Daten().Kurve(0), dritte);
  int y = 15;
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(f->Daten().Kurve(i)->KurvenRechteck.top, y) << i;
    y = f->Daten().Kurve(i)->KurvenRechteck.bottom + 10;
  }
  int index = -1;
  std::string operand;
  ASSERT_TRUE(f->KurveAnPosition(16, index, operand));
  EXPECT_EQ(operand, "MW4");
  EXPECT_EQ(f->PlattformHoehe(), f->Daten().Kurve(4)->KurvenRechteck.bottom + 50);
}

TEST_F(KurvenfensterTest, KurveninhaltLoeschenBehaeltDieSignale) {
  Signal("MW2", 3, 70000);
  DateiSchreiben(ordner + "Flags.bin", std::string(140000, '\0'));
  auto f = Oeffnen({"MW2"});
  f->NextBereich();
  seam.antworten.push_back(core::kIdYes);
  ASSERT_TRUE(f->KurveninhaltLoeschen(true));
  EXPECT_EQ(f->Daten().KurvenAnzahl(), 1u);
  EXPECT_TRUE(std::filesystem::exists(ordner + "MW2.INI"));
  EXPECT_FALSE(std::filesystem::exists(ordner + "MW2.GRA"));
  EXPECT_FALSE(std::filesystem::exists(ordner + "Flags.bin"));
  EXPECT_EQ(f->Daten().BereichAnzahl(), 1u);
  EXPECT_EQ(f->Daten().AngezeigterBereich(), 0u);
}

}  // namespace

// ---- New signals after the dialog -------------------------------------------------------------

namespace {

NeueKurveErgebnis Serie(std::vector<std::string> operanden, std::uint16_t typ) {
  NeueKurveErgebnis e;
  e.connectionId = 7;
  e.datenTyp = typ;
  e.operanden = std::move(operanden);
  return e;
}

}  // namespace

TEST_F(KurvenfensterTest, NeueKurvenNehmenDieEinstellungenDerErstenUndHaltenBeiNeunundneunzig) {
  auto f = Oeffnen({});
  for (int i = 0; i < 96; ++i) {
    ASSERT_NE(f->KurveAnlegen("MB" + std::to_string(i), 0, false, false, kTypByte, false), nullptr);
  }
  int dialoge = 0;
  const int n = f->NeueKurvenAnlegen(Serie({"MW10", "MW12", "MW14", "MW16", "MW18"}, kTypWord),
                                     [&](GraphClass& k) {
                                       ++dialoge;
                                       EXPECT_EQ(k.Operand, "MW10");
                                       k.Color = 0x00123456;
                                       k.Description = "Druck";
                                     });
  // Room for three: the fourth stops the series with text 1063.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dialoge, 1);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1063});
  ASSERT_EQ(f->Daten().KurvenAnzahl(), 99u);
  std::uint32_t vorige = 0;
  for (std::uint32_t i = 96; i < 99; ++i) {
    const GraphClass* k = f->Daten().Kurve(i);
    EXPECT_EQ(k->Color, 0x00123456u) << k->Operand;
    EXPECT_EQ(k->Description, "Druck") << k->Operand;
    EXPECT_EQ(k->ConnectionID, 7u) << k->Operand;
    EXPECT_TRUE(std::filesystem::exists(k->IniPfad())) << k->Operand;
    EXPECT_GT(k->ID, vorige) << k->Operand;  // the IDs of one series differ
    vorige = k->ID;
  }
  EXPECT_EQ(f->Daten().Kurve(98)->KurvenRechteck.top, f->Daten().Kurve(97)->KurvenRechteck.bottom + 10);

  // While the window records nothing is created.
  f->Daten().KurveEntnehmen(98).reset();
  f->Daten().AufzeichnungSetzen(true);
  EXPECT_EQ(f->NeueKurvenAnlegen(Serie({"MW30"}, kTypWord), {}), 0);
  f->Daten().AufzeichnungSetzen(false);
}

TEST(HinweisSkalierung, FaktorenUndNeueLage) {
  struct Fall {
    bool istBool, klein;
    double faktor;
  };
  for (const Fall& c : {Fall{false, true, 0.5}, Fall{true, true, 0.36}, Fall{false, false, 2.0},
                        Fall{true, false, 25.0 / 9.0}}) {
    EXPECT_DOUBLE_EQ(HinweisSkalierFaktor(c.istBool, c.klein), c.faktor);
  }
  // A 20-pixel label 30 below the band top of a BOOL band that became small: (30 + 20) x 0.36 = 18.
  EXPECT_EQ(HinweisTopSkaliert(100, 30, 20, 0.36), 100 + 18 - 20);
  // Back to big: trunc((−2 + 20) x 25/9) = 50.
  EXPECT_EQ(HinweisTopSkaliert(100, -2, 20, 25.0 / 9.0), 100 + 50 - 20);
}

// ---- Scroll range, marks from past the end, loading a value file --------------------------------

namespace {

// `saetze` records at the given times (ms from kBasis), values 0, 1, 2, ...
std::vector<GraSatz> SaetzeZu(const std::vector<std::uint64_t>& zeiten) {
  std::vector<GraSatz> s(zeiten.size());
  for (std::size_t i = 0; i < zeiten.size(); ++i) {
    s[i] = {kBasis + static_cast<std::uint32_t>(zeiten[i] / 1000), static_cast<std::uint16_t>(zeiten[i] % 1000),
            static_cast<std::uint32_t>(i)};
  }
  return s;
}

}  // namespace

// A background shifted to the right ends later than its own span by the shift: the scroll range
// reaches its end. A shift to the left leaves the range to the foreground. 1000 samples 10 ms
// apart (a span of 9,990 ms), at 10 ms per pixel: 999 + 50 pixels, 1,000 more with +10 s.
TEST_F(KurvenfensterTest, ScrollbereichReichtBisZumEndeDesVerschobenenHintergrunds) {
  const std::string hg = ordner + "_background_/";
  std::filesystem::create_directories(hg);
  Signal("MW2", 3, 1000);
  for (const char* datei : {"MW2.INI", "MW2.GRA"}) std::filesystem::copy_file(ordner + datei, hg + datei);
  struct Fall {
    std::int32_t verschiebung;
    int bereich;
  } faelle[] = {{0, 1049}, {10000, 2049}, {-5000, 1049}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.verschiebung);
    DateiSchreiben(crv, "[INIT]\r\nScaling=10\r\nVerschiebungHSignalMS=" + std::to_string(fall.verschiebung) + "\r\n");
    auto f = Oeffnen({"MW2"});
    ASSERT_EQ(f->Daten().HintergrundAnzahl(), 1u);
    EXPECT_EQ(f->HorzBereich(), fall.bereich);
  }
}

TEST_F(KurvenfensterTest, ScrollbereichBleibtBeiStundenAufDerFeinstenSkalaGueltig) {
  // 60 samples 1 ms apart (the finest scale the window allows is then 1/30 ms per pixel), then
  // one every 4 hours: 20 hours in one range (a range spans at most a day), 2.16e9 pixels at
  // that scale, more than an int holds.
  std::vector<std::uint64_t> zeiten;
  for (std::uint64_t i = 0; i < 60; ++i) zeiten.push_back(i);
  for (std::uint64_t h = 1; h <= 5; ++h) zeiten.push_back(h * 4 * 3600000ull);
  DateiSchreiben(ordner + "MW2.INI", "[INIT]\r\nD=3\r\nOperand=MW2\r\n");
  GraSchreiben(ordner + "MW2.GRA", SaetzeZu(zeiten));
  auto f = Oeffnen({"MW2"});
  ASSERT_EQ(f->Daten().BereichAnzahl(), 1u);
  f->ZeitachseSkalierungAnwenden(0, 0.01);
  EXPECT_NEAR(f->Skala(), 1.0 / 30, 1e-12);
  EXPECT_EQ(f->HorzBereich(), kMaxScrollBereich) << "cut at the largest range, never negative";
  // Far to the right, then zoomed far out: the whole range fits one page, the view starts at 0.
  f->HorzScrollSetzen(1500000000);
  f->ZeitachseSkalierungAnwenden(0, 1000000.0);
  EXPECT_EQ(f->HorzBereich(), 122);  // 72,000,000 ms / 1e6 + 50
  EXPECT_EQ(f->HorzScrollMaximum(), 0);
  EXPECT_EQ(f->HorzScroll(), 0);
  // In between, the scroll position stays within the last page.
  f->ZeitachseSkalierungAnwenden(0, 100000.0);
  f->HorzScrollSetzen(f->HorzScrollMaximum());
  f->ZeitachseSkalierungAnwenden(0, 50000.0);
  EXPECT_LE(f->HorzScroll(), f->HorzScrollMaximum());
}

TEST_F(KurvenfensterTest, VorigeMarkeSuchtVonRechtsDesLetztenWertesAus) {
  Signal("MW2", 3, 3000);  // 0 .. 29,990 ms
  std::vector<std::uint16_t> flags(3000, 0);
  flags[500] = kMarkeLuecke;
  flags[2500] = kMarkeStop;
  std::string b(flags.size() * 2, '\0');
  for (std::size_t i = 0; i < flags.size(); ++i) U16Schreiben(reinterpret_cast<std::uint8_t*>(&b[i * 2]), flags[i]);
  DateiSchreiben(ordner + "Flags.bin", b);
  auto f = Oeffnen({"MW2"});
  std::uint32_t jetzt = 1000;
  f->TickQuelleSetzen([&] { return jetzt; });
  // The view at its last page, the cursor near the right edge: right of the last sample.
  f->HorzScrollSetzen(f->HorzScrollMaximum());
  f->zeitCursorLinks = 800;
  ASSERT_GT(f->ZeitAmZeitCursor(), 29990u);

  // Forward there is nothing to find from there: a beep.
  EXPECT_FALSE(f->GeheZuMarke(true));
  EXPECT_EQ(anzeige.toene, 1);
  jetzt += 100;
  // Backward starts at the last sample and finds the mark at 25,000 ms.
  ASSERT_TRUE(f->GeheZuMarke(false));
  EXPECT_EQ(anzeige.toene, 1);
  EXPECT_NEAR(static_cast<double>(f->ZeitAmZeitCursor()), 25000.0, 100.0);
  jetzt += 100;
  ASSERT_TRUE(f->GeheZuMarke(false));
  EXPECT_NEAR(static_cast<double>(f->ZeitAmZeitCursor()), 5000.0, 100.0);

  // A value file that ends in a pause marker: the search starts at the last real sample.
  EXPECT_EQ(LetzterEchterSatzVor(ordner + "MW2.GRA", 40000), std::optional<std::uint32_t>(2999));
  EXPECT_EQ(LetzterEchterSatzVor(ordner + "MW2.GRA", 29990), std::nullopt) << "not right of it";
  auto s = signaltest::GraLesen(ordner + "MW2.GRA");
  s.push_back({kPauseSekunden, 0, 0});
  GraSchreiben(ordner + "Pause.GRA", s);
  EXPECT_EQ(LetzterEchterSatzVor(ordner + "Pause.GRA", 40000), std::optional<std::uint32_t>(2999));
}

TEST_F(KurvenfensterTest, WertedateiLadenBringtIhrSignalInsFenster) {
  Signal("MW2", 3, 100);
  Signal("MW4", 3, 100);
  auto f = Oeffnen({"MW2"});
  ASSERT_EQ(f->Daten().KurvenAnzahl(), 1u);
  ASSERT_TRUE(f->WerteDateiLaden(ordner + "MW4.GRA"));
  ASSERT_EQ(f->Daten().KurvenAnzahl(), 2u);
  EXPECT_EQ(f->Daten().Kurve(1)->Operand, "MW4");
  EXPECT_EQ(f->Daten().Kurve(1)->AnzeigeAnzahl(), 100u);
  EXPECT_GT(f->Daten().Kurve(1)->KurvenRechteck.top, f->Daten().Kurve(0)->KurvenRechteck.bottom);
  EXPECT_EQ(f->KurveNachPfad(ordner + "mw4.ini"), f->Daten().Kurve(1)) << "paths compare without case";
  EXPECT_FALSE(f->WerteDateiLaden(ordner + "MW4.GRA")) << "a signal is in a window once";
  EXPECT_EQ(f->Daten().KurvenAnzahl(), 2u);
  // A value file without its description file: error 9002, nothing loaded.
  GraSchreiben(ordner + "MW6.GRA", signaltest::GraLesen(ordner + "MW2.GRA"));
  EXPECT_FALSE(f->WerteDateiLaden(ordner + "MW6.GRA"));
  EXPECT_EQ(seam.Nummern().back(), 9002);
  EXPECT_EQ(f->Daten().KurvenAnzahl(), 2u);
}

// Loading a value file writes the window's new order of signals. When the disk does not take it,
// the user learns it once with the settings file and the reason; the signal is in the window.
TEST_F(KurvenfensterTest, WertedateiLadenMeldetNichtGespeicherteReihenfolge) {
  Signal("MW2", 3, 100);
  Signal("MW4", 3, 100);
  auto f = Oeffnen({"MW2"});
  seam.meldungen.clear();
  {
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    EXPECT_TRUE(f->WerteDateiLaden(ordner + "MW4.GRA"));
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, crv, std::string(std::strerror(EFBIG))));
  EXPECT_EQ(f->Daten().KurvenAnzahl(), 2u);
}

// What a crash or a power loss leaves at the end of a recorded window's files, and what opening
// the window makes of it: the first signal holds `saetze` records of 10 ms each, of which the bytes
// from `nullAb` on are zeros (a file system gives blocks whose data never reached the disk back so),
// up to a file of `groesse` bytes. The second signal holds all its 1200 records, Flags.bin 2000
// entries with marks at records 5 and 1500.
struct AbbruchFall {
  const char* name;
  std::uint64_t nullAb;  // first byte that reads as zero
  std::uint64_t groesse;
  std::uint32_t behalten;         // records the window shows
  std::uint64_t groesseNachher;   // the first value file after opening
};

class FensterNachAbbruch : public KurvenfensterTest, public ::testing::WithParamInterface<AbbruchFall> {};

TEST_P(FensterNachAbbruch, ZeigtNurWasGeschriebenWurde) {
  const AbbruchFall& fall = GetParam();
  Signal("MW2", 3, 1200);
  Signal("MW4", 3, 1200);
  // Values 7 and 8: no record of the first signal ends in a zero byte before the cut.
  std::vector<GraSatz> s = signaltest::GraLesen(ordner + "MW2.GRA");
  for (std::uint32_t i = 0; i < s.size(); ++i) s[i].wert = 0x0807u + (i % 2) * 0x0101u;
  GraSchreiben(ordner + "MW2.GRA", s);
  std::string gra = DateiLesen(ordner + "MW2.GRA");
  gra.resize(fall.groesse, '\x05');  // bytes past the records: data of a partial record
  std::fill(gra.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(fall.nullAb, gra.size())), gra.end(), '\0');
  DateiSchreiben(ordner + "MW2.GRA", gra);
  std::string flags(4000, '\0');
  flags[5 * 2] = 2;
  flags[1500 * 2] = 2;
  DateiSchreiben(ordner + "Flags.bin", flags);

  auto f = Oeffnen({"MW2", "MW4"});
  auto& d = f->Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 2u) << fall.name;
  EXPECT_EQ(signaltest::Groesse(ordner + "MW2.GRA"), fall.groesseNachher) << fall.name;
  std::uint32_t summe = 0;
  for (std::uint32_t i = 0; i < d.BereichAnzahl(); ++i) summe += d.BereichKopie(i).SatzAnzahl;
  EXPECT_EQ(summe, fall.behalten) << fall.name;
  ASSERT_EQ(d.BereichAnzahl(), 1u) << fall.name;
  for (std::uint32_t k = 0; k < 2; ++k) {
    const GraphClass* kurve = d.Kurve(k);
    ASSERT_EQ(kurve->AnzeigeAnzahl(), fall.behalten) << fall.name << " signal " << k;
    for (std::uint32_t i = 0; i < kurve->AnzeigeAnzahl(); ++i) {
      ASSERT_EQ(kurve->Anzeigepuffer()[i].RelZeit, i * 10) << fall.name << " signal " << k << " sample " << i;
    }
  }
  const GraphClass* erste = d.Kurve(0);
  for (std::uint32_t i = 0; i < erste->AnzeigeAnzahl(); ++i) {
    ASSERT_EQ(erste->Anzeigepuffer()[i].Wert, i % 2 ? 0x0908u : 0x0807u) << fall.name << " sample " << i;
    ASSERT_EQ(erste->Anzeigepuffer()[i].Marke, i == 5 ? 2 : 0) << fall.name << " sample " << i;
  }
  EXPECT_EQ(erste->DauerSekunden(), fall.behalten > 0 ? (fall.behalten - 1) / 100 : 0) << fall.name;
}

INSTANTIATE_TEST_SUITE_P(
    Enden, FensterNachAbbruch,
    ::testing::Values(
        // Blocks from 8192 on never reached the disk; record 819 (bytes 8190..8199) lost its rest.
        AbbruchFall{"ZerosFromABlockBorder", 8192, 16384, 819, 8190},
        // All records written, the file grown by a block of zeros.
        AbbruchFall{"ZeroBlockAfterTheRecords", 12000, 16096, 1200, 12000},
        // A partial record of data and no zeros: the readers leave it out, the file stays.
        AbbruchFall{"PartialRecord", 12003, 12003, 1200, 12003},
        // Nothing but zeros: no sample at all.
        AbbruchFall{"OnlyZeros", 0, 8192, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });
