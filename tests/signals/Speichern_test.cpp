// Storing samples: pause markers, the write buffer and its flush, gap marks, the queue, new
// ranges, and what happens when the value file cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>

#include "Befehle.h"
#include "GraDatei.h"
#include "Protokoll.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "Zeitstempel.h"

namespace {

using signale::GraphClass;
using signale::kPauseSekunden;
using signaltest::FensterTest;
using signaltest::FlagsLesenAlle;
using signaltest::GraLesen;
using signaltest::Groesse;
using signaltest::kBasis;

class Speichern : public FensterTest {
 protected:
  static std::string Inhalt(const std::string& pfad) {
    std::ifstream d(pfad, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(d), {});
  }
  // n samples, `schritt` ms apart, from kBasis seconds + `startMs`; value = index.
  void Reihe(GraphClass* k, std::uint32_t n, std::uint32_t schritt = 100, std::uint64_t startMs = 0,
             std::uint32_t wert0 = 0) {
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint64_t t = startMs + std::uint64_t{i} * schritt;
      k->WertHinzufuegen(wert0 + i, kBasis + static_cast<std::uint32_t>(t / 1000),
                         static_cast<std::uint16_t>(t % 1000));
    }
  }
};

// A recording of 30.65 s that begins half-way through a second: its duration reads the same right
// after the stop and from the value file once loaded (the seconds of the stamps alone differ by 31).
TEST_F(Speichern, DieDauerIstNachDemStoppUndNachDemLadenDieselbe) {
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  k->WertHinzufuegen(1, kBasis, 500);
  k->WertHinzufuegen(2, kBasis + 15, 0);
  k->WertHinzufuegen(3, kBasis + 31, 150);
  EXPECT_EQ(k->DauerText(), "30 s");
  ASSERT_TRUE(k->PufferSchreiben());
  std::uint32_t spanne = 0;
  ASSERT_TRUE(k->GraDateiZeitspanne(k->GraPfad(), spanne));
  EXPECT_EQ(spanne, 30u);
  GraphClass* geladen = Neu("MW12", 3);
  std::filesystem::copy_file(k->GraPfad(), geladen->GraPfad());
  ASSERT_TRUE(geladen->BereichLaden(geladen->GraPfad(), 0, 3, true));
  EXPECT_EQ(geladen->DauerText(), "30 s");
}

TEST_F(Speichern, PausenWerdenEinmalUndNichtAmAnfangGespeichert) {
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  k->WertHinzufuegen(1, kPauseSekunden, 0xFFFF);  // before the first sample: not stored
  EXPECT_EQ(k->SchreibAnzahl(), 0u);
  k->WertHinzufuegen(5, kBasis, 0);
  k->WertHinzufuegen(6, kBasis + 2, 500);
  const std::uint32_t dauer = k->DauerSekunden();
  const std::string dauerText = k->DauerText();
  k->WertHinzufuegen(7, kPauseSekunden, 0xFFFF);
  k->WertHinzufuegen(8, kPauseSekunden, 0xFFFF);  // a second one in a row: not stored
  EXPECT_EQ(k->SchreibAnzahl(), 3u);
  EXPECT_EQ(k->SchreibEintrag(2).RelZeit, signale::kKeineRelZeit);
  EXPECT_EQ(k->LetzteRelZeit(), signale::kKeineRelZeit);
  // The duration, its text and the published seconds keep the sample before the pause.
  EXPECT_EQ(dauer, 2u);
  EXPECT_EQ(k->DauerSekunden(), dauer);
  EXPECT_EQ(k->DauerText(), dauerText);
  EXPECT_EQ(k->DauerText(), "2 s");
  EXPECT_EQ(rueck.sekunden.load(), 2u);
  k->WertHinzufuegen(9, kBasis + 5, 0);
  ASSERT_TRUE(k->PufferSchreiben());
  auto saetze = GraLesen(k->GraPfad());
  ASSERT_EQ(saetze.size(), 4u);
  EXPECT_EQ(saetze[2].sekunden, kPauseSekunden);
  EXPECT_EQ(saetze[2].millisekunden, 0xFFFF);
  EXPECT_EQ(saetze[2].wert, 7u);
  EXPECT_EQ(k->Anzeigepuffer()[3].RelZeit, 5000u);
}

TEST_F(Speichern, DieDateiWaechstAlleNPufferWerte) {
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  for (int i = 1; i <= 35; ++i) {
    k->WertHinzufuegen(static_cast<std::uint32_t>(i), kBasis + static_cast<std::uint32_t>(i), 0);
    EXPECT_EQ(Groesse(k->GraPfad()), static_cast<std::uint64_t>(i / 10 * 100)) << i;
    EXPECT_EQ(Groesse(fenster->FlagsPfad()), static_cast<std::uint64_t>(i / 10 * 20)) << i;
  }
  EXPECT_EQ(k->DateiSatzAnzahl(), 30u);
}

TEST_F(Speichern, ZeitenUndZaehlerBehaltenNurZehnBit) {
  GraphClass* t = Neu("T5", 3);
  GraphClass* z = Neu("Z7", 3);
  t->WertHinzufuegen(0x1FFF, kBasis, 0);
  z->WertHinzufuegen(0xFFFF, kBasis, 0);
  EXPECT_EQ(t->SchreibEintrag(0).Wert, 0x03FFu);
  EXPECT_EQ(z->SchreibEintrag(0).Wert, 0x03FFu);
  EXPECT_EQ(t->LetzterRohwert(), 0x03FFu);
}

TEST_F(Speichern, SekundenNullNimmtDieUhrDesPc) {
  signaltest::UhrAnhalten(470);
  GraphClass* k = Neu("MW10", 3);
  k->WertHinzufuegen(1, 0, 0);
  core::UhrSetzen({});
  EXPECT_EQ(k->SchreibEintrag(0).Sekunden, core::DatumZuSekunden(3, 5, 2023, 12, 30, 15));
  EXPECT_EQ(k->SchreibEintrag(0).Millisekunden, 470);
  EXPECT_EQ(k->StartSekunden(), k->SchreibEintrag(0).Sekunden);
}

struct LueckenFall {
  std::uint32_t letzterAbstand;
  bool markiert;
};

class Luecken : public Speichern, public ::testing::WithParamInterface<LueckenFall> {};

TEST_P(Luecken, ErsteKurveMarkiertEineLuecke) {
  GraphClass* k = Neu("MW10", 3);
  GraphClass* zweite = Neu("MW12", 3);
  Reihe(k, 50, 100);
  Reihe(zweite, 50, 100);
  const std::uint64_t t = 49 * 100 + GetParam().letzterAbstand;
  k->WertHinzufuegen(1, kBasis + static_cast<std::uint32_t>(t / 1000), static_cast<std::uint16_t>(t % 1000));
  zweite->WertHinzufuegen(1, kBasis + static_cast<std::uint32_t>(t / 1000),
                          static_cast<std::uint16_t>(t % 1000));
  const std::uint16_t m = GetParam().markiert ? signale::kMarkeLuecke : 0;
  EXPECT_EQ(k->SchreibEintrag(50).Marke, m);
  EXPECT_EQ(k->SchreibEintrag(49).Marke, m);
  EXPECT_EQ(k->SchreibEintrag(48).Marke, 0);
  EXPECT_EQ(k->Anzeigepuffer()[50].Marke, m);
  EXPECT_EQ(k->Anzeigepuffer()[49].Marke, m);
  EXPECT_EQ(zweite->SchreibEintrag(50).Marke, 0);  // only the first signal marks
  ASSERT_TRUE(k->PufferSchreiben());
  auto marken = FlagsLesenAlle(fenster->FlagsPfad());
  ASSERT_EQ(marken.size(), 51u);
  EXPECT_EQ(marken[50], m);
  EXPECT_EQ(marken[49], m);
}

INSTANTIATE_TEST_SUITE_P(Abstaende, Luecken,
                         ::testing::Values(LueckenFall{3500, true}, LueckenFall{2900, false}));

TEST_F(Speichern, MarkeAnDenNeuestenWertAuchWennErSchonGeschriebenIst) {
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  Reihe(k, 9);
  k->MarkeSetzen(signale::kMarkeEreignis);
  EXPECT_EQ(k->SchreibEintrag(8).Marke, signale::kMarkeEreignis);
  EXPECT_EQ(k->Anzeigepuffer()[8].Marke, signale::kMarkeEreignis);
  Reihe(k, 1, 100, 900, 9);  // the tenth sample flushes the buffer
  ASSERT_EQ(k->SchreibAnzahl(), 0u);
  k->MarkeSetzen(signale::kMarkeStop);
  auto marken = FlagsLesenAlle(fenster->FlagsPfad());
  ASSERT_EQ(marken.size(), 10u);
  EXPECT_EQ(marken[8], signale::kMarkeEreignis);
  EXPECT_EQ(marken[9], signale::kMarkeStop);
  EXPECT_EQ(k->Anzeigepuffer()[9].Marke, signale::kMarkeStop);
}

TEST_F(Speichern, WarteschlangeWaehrendDesUmbausUndIhreReihenfolge) {
  GraphClass* k = Neu("MW10", 3);
  std::vector<std::uint32_t> weitergegeben;
  static std::vector<std::uint32_t>* ziel = nullptr;
  ziel = &weitergegeben;
  signale::WertWeitergebenZielSetzen([](std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                        std::uint32_t w) { ziel->push_back(w); });
  Reihe(k, 3);
  {
    signale::FensterDaten::Umbau umbau(fenster.get());
    Reihe(k, 500, 100, 300, 100);  // 499 wait, the 500th is dropped
    EXPECT_EQ(k->WarteschlangenAnzahl(), 499u);
    EXPECT_FALSE(k->WertInWarteschlange(1, kBasis, 0));
    EXPECT_EQ(k->SchreibAnzahl(), 3u);
    EXPECT_EQ(k->AnzeigeAnzahl(), 3u);
  }
  EXPECT_EQ(k->VerworfeneWerte(), 1u);
  EXPECT_EQ(k->WarteschlangenAnzahl(), 499u);  // drained by the next sample, not before
  Reihe(k, 1, 100, 80000, 7777);
  signale::WertWeitergebenZielSetzen(nullptr);
  EXPECT_EQ(k->WarteschlangenAnzahl(), 0u);
  ASSERT_EQ(k->SchreibAnzahl(), 3u + 499u + 1u);
  for (std::uint32_t i = 0; i < 499; ++i) EXPECT_EQ(k->SchreibEintrag(3 + i).Wert, 100 + i);
  EXPECT_EQ(k->SchreibEintrag(502).Wert, 7777u);
  // The queued samples go to the soft controller once more when they are stored.
  ASSERT_EQ(weitergegeben.size(), 499u);
  EXPECT_EQ(weitergegeben.front(), 100u);
}

TEST_F(Speichern, NeuerBereichBei29980AnzeigewertenUndBeiAelteremBereich) {
  GraphClass* k = Neu("MW10", 3);
  GraphClass* zweite = Neu("MW12", 3);
  for (std::uint32_t i = 0; i < 29979; ++i) {
    k->WertHinzufuegen(i, kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100));
    zweite->WertHinzufuegen(i, kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100));
  }
  EXPECT_EQ(fenster->BereichAnzahl(), 1u);
  EXPECT_EQ(fenster->BereichKopie(0).SatzAnzahl, 29979u);
  k->WertHinzufuegen(29979, kBasis + 2997, 900);
  ASSERT_EQ(fenster->BereichAnzahl(), 2u);
  EXPECT_EQ(fenster->BereichKopie(0), (signale::Bereich{0, 29980, 0}));
  EXPECT_EQ(fenster->BereichKopie(1), (signale::Bereich{29980, 0, 2997900}));
  // Every signal wrote what it had when the range opened; the first has nothing left.
  EXPECT_EQ(Groesse(k->GraPfad()), 29980u * 10);
  EXPECT_EQ(Groesse(zweite->GraPfad()), 29979u * 10);
  EXPECT_EQ(rueck.zeitachse.load(), 1);
  EXPECT_TRUE(fenster->anfragen.horzScrollBereich.load());
  // Range 0 stays shown: nothing more goes into the display buffer, and the newest range is
  // closed when its count passes 29000.
  for (std::uint32_t i = 29980; i < 29980 + 29001; ++i) {
    k->WertHinzufuegen(i, kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100));
    if (i == 29980 + 29000 - 1) {
      EXPECT_EQ(fenster->BereichAnzahl(), 2u);
      EXPECT_EQ(fenster->BereichKopie(1).SatzAnzahl, 29000u);
    }
  }
  EXPECT_EQ(k->AnzeigeAnzahl(), 29980u);
  ASSERT_EQ(fenster->BereichAnzahl(), 3u);
  EXPECT_EQ(fenster->BereichKopie(1).SatzAnzahl, 29001u);
  EXPECT_EQ(fenster->BereichKopie(2).ErsterSatz, 29980u + 29001u);
}

TEST_F(Speichern, AndereKurveUeberschreitetIhrenAnzeigepufferNicht) {
  // The first signal misses cycles, so it opens no range; the other one goes on.
  GraphClass* k = Neu("MW10", 3);
  GraphClass* zweite = Neu("MW12", 3);
  k->WertHinzufuegen(1, kBasis, 0);
  Reihe(zweite, 30500, 10);
  EXPECT_EQ(fenster->BereichAnzahl(), 1u);
  EXPECT_EQ(zweite->AnzeigeAnzahl(), signale::kAnzeigeGroesse);
  ASSERT_TRUE(zweite->PufferSchreiben());
  EXPECT_EQ(Groesse(zweite->GraPfad()), 30500u * 10);  // every sample is on disk
  EXPECT_GT(rueck.signaltoene.load(), 0);
}

TEST_F(Speichern, StatistikBeimSpeichern) {
  GraphClass* k = Neu("MW10", 6);  // INT
  for (std::uint32_t v : {5u, 0xFFFDu, 7u, 0xFFFFu}) k->WertHinzufuegen(v, kBasis + v % 7, 0);
  EXPECT_EQ(k->MinWert, -3);
  EXPECT_EQ(k->MaxWert, 7);
  EXPECT_TRUE(k->KomplettNeuZeichnen.load());
  k->YAuto = false;
  k->YMin = -10.7;
  k->YMax = 20.2;
  k->WertHinzufuegen(1, kBasis + 9, 0);
  EXPECT_EQ(k->MinWert, -10);
  EXPECT_EQ(k->MaxWert, 20);
}

TEST_F(Speichern, JederWertErreichtDateiUndAnzeigeInSeinerReihenfolge) {
  // 3500 samples 1 ms apart over four seconds, flushed every 1000: most take the short way.
  fenster->AufzeichnungsBufferSetzen(1000);
  GraphClass* k = Neu("MW10", 3);
  for (std::uint32_t i = 0; i < 3500; ++i) {
    k->WertHinzufuegen(i * 3, kBasis + i / 1000, static_cast<std::uint16_t>(i % 1000));
  }
  EXPECT_EQ(Groesse(k->GraPfad()), 3000u * 10);
  EXPECT_EQ(k->SchreibAnzahl(), 500u);
  ASSERT_TRUE(k->PufferSchreiben());
  const auto saetze = GraLesen(k->GraPfad());
  ASSERT_EQ(saetze.size(), 3500u);
  for (std::uint32_t i = 0; i < 3500; ++i) {
    ASSERT_EQ(saetze[i].sekunden, kBasis + i / 1000) << i;
    ASSERT_EQ(saetze[i].millisekunden, i % 1000) << i;
    ASSERT_EQ(saetze[i].wert, i * 3) << i;
  }
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()), std::vector<std::uint16_t>(3500, 0));
  ASSERT_EQ(k->AnzeigeAnzahl(), 3500u);
  for (std::uint32_t i = 0; i < 3500; ++i) {
    ASSERT_EQ(k->Anzeigepuffer()[i].RelZeit, i) << i;
    ASSERT_EQ(k->Anzeigepuffer()[i].Wert, i * 3) << i;
  }
  EXPECT_EQ(fenster->BereichKopie(0).SatzAnzahl, 3500u);
  EXPECT_EQ(k->DauerSekunden(), 3u);
  EXPECT_EQ(k->LetzteRelZeit(), 3499u);
  EXPECT_EQ(k->MinWert, 0);
  EXPECT_EQ(k->MaxWert, 3499 * 3);
}

// A read cycle's samples stored at once take the short way wherever they may; a watched window
// (value texts) stores every sample the long way. Both get the same cycles across flushes, the
// first range border, the border of the newest range while an older one is shown, a flush size
// and the shown range changed under the lock, a gap and a pause, and end up alike in every file,
// buffer, count, statistic, range and the scroll range.
TEST_F(Speichern, LesezyklusKurzerWegGleichtDemLangen) {
  const std::string ordnerLang = umgebung.Pfad("Projekt/Fenster 2/");
  std::filesystem::create_directories(ordnerLang);
  signaltest::ProtokollFenster rueckLang;
  signale::FensterDaten lang(ordnerLang, &rueckLang);
  lang.WerteAnnehmen(true);
  lang.BeobachtenSetzen(true);
  signale::FensterDaten* fenster2[] = {fenster.get(), &lang};
  const std::pair<const char*, std::uint32_t> signale[] = {
      {"MW10", signale::kTypWord}, {"MW12", signale::kTypInt}, {"MD14", signale::kTypDword}};
  for (signale::FensterDaten* f : fenster2) {
    f->ansicht.msProPixel = 7.0;
    for (const auto& [operand, typ] : signale) {
      auto k = std::make_unique<GraphClass>(false, f, false, false, true, false, 15, operand, 0, typ, 255, 0);
      k->DateinamenSetzen(operand);
      f->KurveHinzufuegen(std::move(k));
    }
  }

  std::uint64_t t = 0;  // ms since kBasis
  std::uint32_t zyklus = 0, gespeichert = 0;
  auto zyklen = [&](std::uint32_t n, std::uint32_t schritt) {
    for (std::uint32_t i = 0; i < n; ++i, ++zyklus, t += schritt) {
      // Values that move minimum and maximum now and then, of every width.
      const std::uint32_t h = zyklus * 2654435761u;
      const std::uint32_t werte[] = {h >> 20, (h >> 8) & 0xFFFFu, zyklus % 1000 == 999 ? h : h >> 4};
      for (signale::FensterDaten* f : fenster2) {
        GraphClass::WerteHinzufuegen(*f, std::span<const std::uint32_t>(werte), kBasis + static_cast<std::uint32_t>(t / 1000),
                                     static_cast<std::uint16_t>(t % 1000));
      }
      ++gespeichert;
    }
  };
  auto unterDerSperre = [&](auto aendern) {
    for (signale::FensterDaten* f : fenster2) {
      auto sperre = f->Sperren();
      aendern(*f);
    }
  };

  zyklen(29990, 10);  // the first range opens at 29980
  ASSERT_EQ(fenster->BereichAnzahl(), 2u);
  for (signale::FensterDaten* f : fenster2) ASSERT_TRUE(f->BereichLaden(0, true));
  zyklen(29100, 10);  // the newest range is closed when its count passes 29000
  ASSERT_EQ(fenster->BereichAnzahl(), 3u);
  for (signale::FensterDaten* f : fenster2) ASSERT_TRUE(f->BereichLaden(2, true));
  unterDerSperre([](signale::FensterDaten& f) { f.AufzeichnungsBufferSetzen(700); });
  zyklen(500, 10);
  t += 10000;  // a gap
  zyklen(200, 10);
  for (signale::FensterDaten* f : fenster2) GraphClass::PausenHinzufuegen(*f);
  t += 5000;
  zyklen(3000, 7);

  for (signale::FensterDaten* f : fenster2) {
    for (std::uint32_t i = 0; i < f->KurvenAnzahl(); ++i) ASSERT_TRUE(f->Kurve(i)->PufferSchreiben());
  }
  ASSERT_EQ(fenster->BereichAnzahl(), lang.BereichAnzahl());
  for (std::uint32_t b = 0; b < lang.BereichAnzahl(); ++b) EXPECT_EQ(fenster->BereichKopie(b), lang.BereichKopie(b)) << b;
  EXPECT_EQ(fenster->ansicht.horzScrollBereich.load(), lang.ansicht.horzScrollBereich.load());
  EXPECT_GT(fenster->ansicht.horzScrollBereich.load(), 1000);
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()), FlagsLesenAlle(lang.FlagsPfad()));
  for (std::uint32_t i = 0; i < lang.KurvenAnzahl(); ++i) {
    SCOPED_TRACE(signale[i].first);
    const GraphClass& kurz = *fenster->Kurve(i);
    const GraphClass& voll = *lang.Kurve(i);
    EXPECT_EQ(GraLesen(kurz.GraPfad()).size(), gespeichert + 1);  // and the pause marker
    EXPECT_TRUE(Inhalt(kurz.GraPfad()) == Inhalt(voll.GraPfad()));
    ASSERT_EQ(kurz.AnzeigeAnzahl(), voll.AnzeigeAnzahl());
    for (std::uint32_t j = 0; j < voll.AnzeigeAnzahl(); ++j) {
      const signale::Messpunkt& a = kurz.Anzeigepuffer()[j];
      const signale::Messpunkt& b = voll.Anzeigepuffer()[j];
      ASSERT_EQ(std::tie(a.Sekunden, a.Millisekunden, a.Wert, a.RelZeit, a.Marke),
                std::tie(b.Sekunden, b.Millisekunden, b.Wert, b.RelZeit, b.Marke))
          << j;
    }
    EXPECT_EQ(std::tie(kurz.MinWert, kurz.MaxWert, kurz.MinWertU, kurz.MaxWertU),
              std::tie(voll.MinWert, voll.MaxWert, voll.MinWertU, voll.MaxWertU));
    EXPECT_EQ(kurz.LetzteRelZeit(), voll.LetzteRelZeit());
    EXPECT_EQ(kurz.DauerSekunden(), voll.DauerSekunden());
  }
}

// What another thread changes while holding the window's lock counts from the very next sample,
// also in the middle of a second in which every sample so far took the short way.
struct AenderungsFall {
  const char* name;
  void (*aendern)(signale::FensterDaten& f, GraphClass& k);
  void (*pruefen)(const GraphClass& k);
};

void PrintTo(const AenderungsFall& f, std::ostream* o) { *o << f.name; }

class AenderungUnterDerSperre : public Speichern, public ::testing::WithParamInterface<AenderungsFall> {};

TEST_P(AenderungUnterDerSperre, GiltAbDemNaechstenWert) {
  GraphClass* k = Neu("MW10", 3);  // WORD
  for (std::uint16_t ms = 0; ms < 20; ++ms) k->WertHinzufuegen(5, kBasis, ms);
  ASSERT_EQ(k->AnzeigeAnzahl(), 20u);
  {
    auto sperre = fenster->Sperren();
    GetParam().aendern(*fenster, *k);
  }
  k->WertHinzufuegen(5, kBasis, 20);
  EXPECT_EQ(k->SchreibAnzahl(), 21u);  // the value file gets the raw sample in every case
  EXPECT_EQ(k->SchreibEintrag(20).Wert, 5u);
  GetParam().pruefen(*k);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, AenderungUnterDerSperre,
    ::testing::Values(
        AenderungsFall{"FesteYGrenzen",
                       [](signale::FensterDaten&, GraphClass& k) {
                         k.YAuto = false;
                         k.YMin = -4;
                         k.YMax = 40;
                       },
                       [](const GraphClass& k) {
                         EXPECT_EQ(k.MinWert, -4);
                         EXPECT_EQ(k.MaxWert, 40);
                       }},
        AenderungsFall{"Addieren",
                       [](signale::FensterDaten&, GraphClass& k) { k.AddToSignal = 100; },
                       [](const GraphClass& k) {
                         ASSERT_EQ(k.AnzeigeAnzahl(), 21u);
                         EXPECT_EQ(k.Anzeigepuffer()[20].Wert, 105u);
                         EXPECT_EQ(k.MaxWert, 105);
                       }},
        AenderungsFall{"AelterenBereichZeigen",
                       [](signale::FensterDaten& f, GraphClass&) {
                         f.Bereiche().Anhaengen(signale::Bereich{20, 0, 19});
                         f.Bereiche().AngezeigtSetzen(0);
                       },
                       [](const GraphClass& k) { EXPECT_EQ(k.AnzeigeAnzahl(), 20u); }},
        AenderungsFall{"Schieben",
                       [](signale::FensterDaten&, GraphClass& k) { k.BitsShift = 1; },
                       [](const GraphClass& k) {
                         ASSERT_EQ(k.AnzeigeAnzahl(), 21u);
                         EXPECT_EQ(k.Anzeigepuffer()[20].Wert, 2u);
                         EXPECT_EQ(k.MinWert, 2);
                       }}),
    [](const ::testing::TestParamInfo<AenderungsFall>& i) { return std::string(i.param.name); });

TEST_F(Speichern, OhneAnnahmeWirdNichtsGespeichert) {
  fenster->WerteAnnehmen(false);
  GraphClass* k = Neu("MW10", 3);
  k->WertHinzufuegen(1, kBasis, 0);
  EXPECT_EQ(k->SchreibAnzahl(), 0u);
}

TEST_F(Speichern, WertdateiNichtZuOeffnen) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  // A folder where the value file should be: every attempt to open it fails.
  std::filesystem::create_directories(k->GraPfad());
  Reihe(k, 10);
  EXPECT_EQ(k->SchreibAnzahl(), 10u);  // the samples stay
  EXPECT_EQ(rueck.Meldungen(), (std::vector<std::string>{"0:Error writing into the test point file!"}));
  EXPECT_EQ(k->MeldungsText(), "Error writing into the test point file!");
  EXPECT_EQ(rueck.signaltoene.load(), 4);  // a beep before each further attempt
  std::filesystem::remove(k->GraPfad());
  Reihe(k, 1, 100, 1000, 10);  // the next sample tries again
  EXPECT_EQ(k->SchreibAnzahl(), 0u);
  EXPECT_EQ(GraLesen(k->GraPfad()).size(), 11u);
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(Speichern, VollerSchreibpufferVerwirftNeueWerte) {
  GraphClass* k = Neu("MW10", 3);
  std::filesystem::create_directories(k->GraPfad());
  fenster->AufzeichnungsBufferSetzen(5000);
  Reihe(k, 5003);
  EXPECT_EQ(k->SchreibAnzahl(), signale::kSchreibGroesse);
  EXPECT_EQ(k->VerworfeneWerte(), 3u);
  std::filesystem::remove(k->GraPfad());
  ASSERT_TRUE(k->PufferSchreiben());
  auto saetze = GraLesen(k->GraPfad());
  ASSERT_EQ(saetze.size(), 5000u);
  EXPECT_EQ(saetze.back().wert, 4999u);
}

TEST_F(Speichern, KurzesSchreibenHinterlaesstNurGanzeSaetze) {
  testhilfe::SkriptSeam seam;
  GraphClass* k = Neu("MW10", 3);
  Reihe(k, 200);
  // The disk takes only 1005 bytes: 100 whole records and half of one more.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit alt{};
  getrlimit(RLIMIT_FSIZE, &alt);
  rlimit neu = alt;
  neu.rlim_cur = 1005;
  setrlimit(RLIMIT_FSIZE, &neu);
  const bool ok = k->PufferSchreiben();
  setrlimit(RLIMIT_FSIZE, &alt);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Groesse(k->GraPfad()), 1000u);
  EXPECT_EQ(Groesse(fenster->FlagsPfad()), 200u);
  EXPECT_EQ(k->DateiSatzAnzahl(), 100u);
  EXPECT_EQ(k->SchreibAnzahl(), 100u) << "what the disk did not take waits for the next attempt";
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1559});
  // Once the disk takes them, the waiting records come first, on whole-record boundaries.
  Reihe(k, 3, 100, 50000, 900);
  ASSERT_TRUE(k->PufferSchreiben());
  auto saetze = GraLesen(k->GraPfad());
  ASSERT_EQ(saetze.size(), 203u);
  EXPECT_EQ(saetze[99].wert, 99u);
  EXPECT_EQ(saetze[100].wert, 100u);
  EXPECT_EQ(saetze[199].wert, 199u);
  EXPECT_EQ(saetze[200].wert, 900u);
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()).size(), 203u);
}

// A disk that takes `grenzen[i]` bytes at the i-th write to a value file (all of them once the
// list is used up; a negative entry: all of them too).
class Platte {
 public:
  explicit Platte(std::vector<long> grenzen) : grenzen_(std::move(grenzen)) {
    signale::WertDateiSchreibGrenzeSetzen([this](std::size_t) -> std::optional<std::size_t> {
      const std::size_t i = aufrufe_++;
      if (i >= grenzen_.size() || grenzen_[i] < 0) return voll_ ? std::optional<std::size_t>(0) : std::nullopt;
      return static_cast<std::size_t>(grenzen_[i]);
    });
  }
  ~Platte() { signale::WertDateiSchreibGrenzeSetzen(nullptr); }
  // From now on every write finds the disk full (or, with false, takes everything again).
  void Voll(bool an) { voll_ = an; }

 private:
  std::vector<long> grenzen_;
  std::size_t aufrufe_ = 0;
  bool voll_ = false;
};

class ImSchritt : public Speichern {
 protected:
  // One cycle: every signal of the window gets a sample of time kBasis + i / 10 s.
  void Zyklen(std::uint32_t von, std::uint32_t n) {
    for (std::uint32_t i = von; i < von + n; ++i) {
      const std::vector<std::uint32_t> werte(fenster->KurvenAnzahl(), i);
      GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(werte), kBasis + i / 10,
                                   static_cast<std::uint16_t>(i % 10 * 100));
    }
  }
  // Every value file holds whole records, as many as the others, with the same sample (time and
  // value) under each record number.
  void ImSchrittPruefen(std::size_t erwartet) {
    auto a = GraLesen(fenster->Kurve(0)->GraPfad());
    auto b = GraLesen(fenster->Kurve(1)->GraPfad());
    EXPECT_EQ(Groesse(fenster->Kurve(0)->GraPfad()) % 10, 0u);
    EXPECT_EQ(Groesse(fenster->Kurve(1)->GraPfad()) % 10, 0u);
    ASSERT_EQ(a.size(), erwartet);
    ASSERT_EQ(b.size(), erwartet);
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].sekunden, b[i].sekunden) << i;
      ASSERT_EQ(a[i].millisekunden, b[i].millisekunden) << i;
      ASSERT_EQ(a[i].wert, b[i].wert) << i;
    }
    EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()).size(), erwartet);
  }
};

// The first signal's flush falls short, then the disk has room again for the second one and for
// everything after: the records the first one missed are written before its later ones.
TEST_F(ImSchritt, KurzesSchreibenEinerKurveBringtDieDateienNichtAusDemSchritt) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(10);
  Neu("MW10", 3);
  Neu("MB0", 2);
  Platte platte({25});  // 2 records and half of a third
  Zyklen(0, 10);
  EXPECT_EQ(GraLesen(fenster->Kurve(0)->GraPfad()).size(), 2u);
  EXPECT_EQ(GraLesen(fenster->Kurve(1)->GraPfad()).size(), 10u);
  Zyklen(10, 10);
  for (std::uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(fenster->Kurve(i)->PufferSchreiben());
  ImSchrittPruefen(20);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1559});
}

// While one write buffer stays full, every signal of the window loses the same samples; once the
// disk takes data again, all go on together.
TEST_F(ImSchritt, VollerPufferEinerKurveVerwirftDenWertInAllenKurven) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(10);
  Neu("MW10", 3);
  Neu("MB0", 2);
  Platte platte({0});  // the first signal's first flush finds the disk full, the second's not
  Zyklen(0, 10);
  EXPECT_EQ(fenster->Kurve(0)->SchreibAnzahl(), 10u);
  EXPECT_EQ(fenster->Kurve(1)->SchreibAnzahl(), 0u);
  platte.Voll(true);
  Zyklen(10, signale::kSchreibGroesse + 5);  // the first buffer fills 10 samples before the second
  EXPECT_EQ(fenster->Kurve(0)->SchreibAnzahl(), signale::kSchreibGroesse);
  EXPECT_EQ(fenster->Kurve(0)->VerworfeneWerte(), fenster->Kurve(1)->VerworfeneWerte());
  EXPECT_EQ(fenster->Kurve(0)->VerworfeneWerte(), 15u);
  platte.Voll(false);
  Zyklen(10 + signale::kSchreibGroesse + 5, 10);
  for (std::uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(fenster->Kurve(i)->PufferSchreiben());
  ImSchrittPruefen(signale::kSchreibGroesse + 10);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1559});
}

// At the end of a recording whose last flush fell short in one file, every file is cut back to
// the records all of them hold, with the marks and the ranges to match.
TEST_F(ImSchritt, AngleichenSchneidetAufDieGemeinsameSatzzahl) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(5000);
  Neu("MW10", 3);
  Neu("MB0", 2);
  Zyklen(0, 10);
  {
    Platte platte({35});  // the first file takes 3 records of 10, the second all of them
    for (std::uint32_t i = 0; i < 2; ++i) fenster->Kurve(i)->PufferSchreiben();
  }
  fenster->WertDateienAngleichen();
  ImSchrittPruefen(3);
  for (std::uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fenster->Kurve(i)->SchreibAnzahl(), 0u);
    EXPECT_EQ(fenster->Kurve(i)->DateiSatzAnzahl(), 3u);
  }
  EXPECT_EQ(fenster->Bereiche().Letzter().SatzAnzahl, 3u);
  // Files in step are left alone.
  const auto vorher = Groesse(fenster->Kurve(0)->GraPfad());
  fenster->WertDateienAngleichen();
  EXPECT_EQ(Groesse(fenster->Kurve(0)->GraPfad()), vorher);
}

// The disk let the second signal's file never come into being: it holds none of its samples, so
// the first one's file is cut to none as well, and the window's value files stay in step. A signal
// that never got a sample (left out of the read cycle) has no file either and cuts nothing.
TEST_F(ImSchritt, AngleichenZaehltEineNieAngelegteDateiMitIhrenWertenAlsLeer) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(5000);
  Neu("MW10", 3);
  Neu("MB0", 2);
  Neu("MW12", 3);
  for (std::uint32_t i = 0; i < 10; ++i) {
    // MW12 is not read: its cycle holds MW10 and MB0 only.
    fenster->Kurve(0)->WertHinzufuegen(i, kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100));
    fenster->Kurve(1)->WertHinzufuegen(i, kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100));
  }
  ASSERT_TRUE(fenster->Kurve(0)->PufferSchreiben());
  ASSERT_EQ(GraLesen(fenster->Kurve(0)->GraPfad()).size(), 10u);
  ASSERT_FALSE(std::filesystem::exists(fenster->Kurve(1)->GraPfad()));
  fenster->WertDateienAngleichen();
  EXPECT_EQ(GraLesen(fenster->Kurve(0)->GraPfad()).size(), 0u);
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()).size(), 0u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(fenster->Kurve(i)->DateiSatzAnzahl(), 0u) << i;

  // Without the second signal's samples only the signal that was never read lacks a file.
  fenster->WerteLoeschen({fenster->Kurve(0)->GraPfad()});
  for (std::uint32_t i = 0; i < 10; ++i) {
    fenster->Kurve(0)->WertHinzufuegen(i, kBasis + i / 10, static_cast<std::uint16_t>(i % 10 * 100));
  }
  ASSERT_TRUE(fenster->Kurve(0)->PufferSchreiben());
  fenster->Kurve(1)->Zuruecksetzen();
  fenster->WertDateienAngleichen();
  EXPECT_EQ(GraLesen(fenster->Kurve(0)->GraPfad()).size(), 10u);
}

// Marks set between samples without one reach Flags.bin at their own records, also when a flush
// falls short and the samples it left move to the front of the write buffer: record 7's mark moves
// with it, and the places it and the written samples leave hold no mark for the samples after.
TEST_F(Speichern, MarkenErreichenFlagsBeiIhremSatzAuchNachKurzemSchreiben) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  Platte platte({65});  // the first flush: 6 records and half of a seventh
  Reihe(k, 3);
  k->MarkeSetzen(signale::kMarkeEreignis);  // on record 2
  Reihe(k, 5, 100, 300, 3);
  k->MarkeSetzen(signale::kMarkeStop);  // on record 7
  Reihe(k, 2, 100, 800, 8);               // record 9 flushes 0..5
  ASSERT_EQ(k->SchreibAnzahl(), 4u);
  EXPECT_EQ(k->SchreibEintrag(1).Marke, signale::kMarkeStop);
  Reihe(k, 10, 100, 1000, 10);  // record 15 flushes 6..15
  ASSERT_EQ(k->SchreibAnzahl(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(k->SchreibEintrag(i).Marke, 0) << i;
  ASSERT_TRUE(k->PufferSchreiben());
  std::vector<std::uint16_t> erwartet(20, 0);
  erwartet[2] = signale::kMarkeEreignis;
  erwartet[7] = signale::kMarkeStop;
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()), erwartet);
  EXPECT_EQ(GraLesen(k->GraPfad()).size(), 20u);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1559});
}

TEST_F(Speichern, FlagsBleibtImSchrittMitDerErstenWertdatei) {
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  Reihe(k, 20);
  std::filesystem::remove(fenster->FlagsPfad());  // deleted behind the recording's back
  Reihe(k, 10, 100, 2000, 20);
  auto marken = FlagsLesenAlle(fenster->FlagsPfad());
  EXPECT_EQ(marken.size(), 30u);
  // A partial record left at the end of a value file is cut before records are appended.
  std::filesystem::resize_file(k->GraPfad(), 30 * 10 + 4);
  Reihe(k, 10, 100, 3000, 30);
  auto saetze = GraLesen(k->GraPfad());
  ASSERT_EQ(saetze.size(), 40u);
  EXPECT_EQ(saetze[30].wert, 30u);
  EXPECT_EQ(Groesse(k->GraPfad()), 400u);
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()).size(), 40u);
}

TEST_F(Speichern, WerteLoeschenLeertAllesUndFlagsBeginntNeu) {
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* k = Neu("MW10", 3);
  Reihe(k, 25);
  k->MarkeSetzen(signale::kMarkeEreignis);  // on a sample still in the write buffer
  fenster->WerteLoeschen({k->GraPfad()});
  EXPECT_FALSE(signale::DateiGroesse(k->GraPfad()).has_value());
  EXPECT_FALSE(signale::DateiGroesse(fenster->FlagsPfad()).has_value());
  EXPECT_EQ(k->AnzeigeAnzahl(), 0u);
  EXPECT_EQ(k->SchreibAnzahl(), 0u);
  EXPECT_EQ(k->StartSekunden(), 0u);
  EXPECT_EQ(fenster->BereichAnzahl(), 1u);
  Reihe(k, 10, 100, 90000);
  EXPECT_EQ(GraLesen(k->GraPfad()).size(), 10u);
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()), std::vector<std::uint16_t>(10, 0));
  EXPECT_EQ(k->Anzeigepuffer()[0].RelZeit, 0u);
}

TEST_F(Speichern, FullDebugProtokolliertDenNeuenBereich) {
  rueck.fullDebug = true;
  GraphClass* k = Neu("MW10", 3);
  Reihe(k, 29980, 10);
  ASSERT_EQ(fenster->BereichAnzahl(), 2u);
  const std::string log = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(log.find("Create new area [Begin]"), std::string::npos);
  EXPECT_NE(log.find("Create new area [End]"), std::string::npos);
}

// A window's data without a feedback of its own logs new ranges when the process-wide FULLDEBUG
// flag of the maintenance prompt is set.
TEST(FensterRueckmeldungStandard, FolgtDemFullDebugDerWartung) {
  signale::FensterRueckmeldung r;
  core::FullDebugSetzen(true);
  EXPECT_TRUE(r.FullDebug());
  core::FullDebugSetzen(false);
  EXPECT_FALSE(r.FullDebug());
}

}  // namespace
