// Storing a read cycle at once (GraphClass::WerteHinzufuegen, PausenHinzufuegen): the same
// files, buffers, ranges and statistics as storing its samples one by one, what a failed flush
// leaves for after the lock, and cycles stored while the GUI thread restructures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "Zeitstempel.h"

namespace {

using signale::FensterDaten;
using signale::GraphClass;
using signale::kPauseSekunden;
using signaltest::FensterTest;
using signaltest::FlagsLesenAlle;
using signaltest::GraLesen;
using signaltest::kBasis;

// One step of a recording as the read cycle sees it.
struct Schritt {
  enum class Art { Werte, Pause, Marke, UmbauAuf, UmbauZu } art = Art::Werte;
  std::uint32_t sekunden = 0;
  std::uint16_t ms = 0;
  std::vector<std::uint32_t> werte;
  std::uint16_t marke = 0;
};

// A step that carries nothing but its kind: a pause marker or a restructuring.
Schritt Nur(Schritt::Art art) {
  Schritt s;
  s.art = art;
  return s;
}

// Which signals a comparison window holds.
enum class Auswahl {
  Gemischt,  // every kind the storing path treats apart
  Einfach,   // only kinds whose samples take the short way: read cycles may be put aside
};

// A window of its own folder with the signals of `auswahl`.
struct Vergleichsfenster {
  explicit Vergleichsfenster(const std::string& ordner, Auswahl auswahl = Auswahl::Gemischt) {
    std::filesystem::create_directories(ordner);
    daten = std::make_unique<FensterDaten>(ordner, &rueck);
    daten->WerteAnnehmen(true);
    daten->SchreibWiederholPauseSetzen(std::chrono::milliseconds(0));
    daten->AufzeichnungsBufferSetzen(700);
    if (auswahl == Auswahl::Einfach) {
      Neu("MW10", signale::kTypWord);
      Neu("MW12", signale::kTypInt);
      Neu("MD14", signale::kTypDword);
      Neu("MD18", signale::kTypDint);
      Neu("MB22", signale::kTypByte);
      Neu("M0.0", signale::kTypBool);
      // A view in which the first 9.5 s of a range are to be seen.
      daten->ansicht.clientBreite = 1000;
      daten->ansicht.msProPixel = 10.0;
      return;
    }
    Neu("MW10", signale::kTypWord);
    GraphClass* normiert = Neu("MW12", signale::kTypInt);
    normiert->UGR = -100.0;
    normiert->OGR = 100.0;
    GraphClass* verschoben = Neu("MW14", signale::kTypWord);
    verschoben->BitsShift = 2;
    verschoben->BitsIgnore = 1;
    Neu("T5", signale::kTypWord);  // a timer keeps 10 bits
    Neu("MD16", signale::kTypFloat);
    Neu("M0.0", signale::kTypBool);
  }
  GraphClass* Neu(const std::string& operand, std::uint32_t typ) {
    auto k = std::make_unique<GraphClass>(false, daten.get(), false, false, true, false, 15, operand, 0, typ,
                                          255, 0);
    k->DateinamenSetzen(operand);
    kurven.push_back(daten->KurveHinzufuegen(std::move(k)));
    return kurven.back();
  }

  signaltest::ProtokollFenster rueck;
  std::unique_ptr<FensterDaten> daten;
  std::vector<GraphClass*> kurven;
  std::unique_ptr<FensterDaten::Umbau> umbau;
};

// What a window holds after storing, in a form that compares with one ==.
using Satz = std::array<std::uint32_t, 3>;
using Punkt = std::array<std::uint32_t, 5>;
struct Zustand {
  std::vector<std::vector<Satz>> dateien;
  std::vector<std::uint16_t> marken;
  std::vector<signale::Bereich> bereiche;
  std::uint32_t angezeigt = 0;
  std::vector<std::vector<Punkt>> anzeige, schreib;
  std::vector<std::vector<double>> zahlen;  // statistics, counters and flags per signal
  std::vector<long> fenster;

  bool operator==(const Zustand&) const = default;
};

Punkt AlsPunkt(const signale::Messpunkt& m) {
  return {m.Sekunden, m.Millisekunden, m.Wert, m.RelZeit, m.Marke};
}

// `mitDateien`: with the value files and Flags.bin; without them, the signals' flags for the
// drawing are taken back afterwards.
Zustand ZustandVon(Vergleichsfenster& f, bool mitDateien = true) {
  Zustand z;
  auto sperre = f.daten->Sperren();
  for (GraphClass* k : f.kurven) {
    std::vector<Satz> d;
    if (mitDateien) {
      for (const signale::GraSatz& s : GraLesen(k->GraPfad()))
        d.push_back({s.sekunden, s.millisekunden, s.wert});
    }
    z.dateien.push_back(d);
    std::vector<Punkt> a, s;
    for (std::uint32_t i = 0; i < k->AnzeigeAnzahl(); ++i) a.push_back(AlsPunkt(k->Anzeigepuffer()[i]));
    for (std::uint32_t i = 0; i < k->SchreibAnzahl(); ++i) s.push_back(AlsPunkt(k->SchreibEintrag(i)));
    z.anzeige.push_back(a);
    z.schreib.push_back(s);
    z.zahlen.push_back({double(k->MinWert), double(k->MaxWert), double(k->MinWertU), double(k->MaxWertU),
                        k->MinWertF, k->MaxWertF, double(k->DauerSekunden()), double(k->StartSekunden()),
                        double(k->StartMs()), double(k->LetzteRelZeit()), double(k->DateiSatzAnzahl()),
                        double(k->LetzterRohwert()), double(k->PauseGespeichert()),
                        double(k->VerworfeneWerte()), double(k->WarteschlangenAnzahl()),
                        double(k->NeueDaten.load()), double(k->KomplettNeuZeichnen.load())});
    if (!mitDateien) {
      // Taken as the GUI takes them when it draws what is new.
      k->NeueDaten = false;
      k->KomplettNeuZeichnen = false;
    }
  }
  if (mitDateien) z.marken = FlagsLesenAlle(f.daten->FlagsPfad());
  z.bereiche = f.daten->Bereiche().Eintraege();
  z.angezeigt = f.daten->Bereiche().Angezeigt();
  z.fenster = {f.rueck.signaltoene.load(),
               f.rueck.zeitachse.load(),
               long(f.rueck.sekunden.load()),
               f.daten->ansicht.horzScrollBereich.load(),
               long(f.daten->anfragen.horzScrollBereich.load()),
               long(f.daten->anfragen.wertTextIndex.load())};
  return z;
}

// A recording of n read cycles 10 ms apart for `signale` signals: pause markers (one before the
// first sample, two in a row), gaps, marks, a cycle without time, and a restructuring long enough
// to overflow the queue. More than 29980 cycles open a new range.
std::vector<Schritt> Aufzeichnung(std::uint32_t n, std::uint32_t signale) {
  std::vector<Schritt> r;
  std::mt19937 zufall(7);
  r.push_back(Nur(Schritt::Art::Pause));
  std::uint64_t t = std::uint64_t{kBasis} * 1000;
  for (std::uint32_t i = 0; i < n; ++i) {
    t += (i % 9000 == 8999) ? 25000 : 10;  // now and then a gap
    if (i == 20000) r.push_back(Nur(Schritt::Art::UmbauAuf));
    if (i == 20600) r.push_back(Nur(Schritt::Art::UmbauZu));
    if (i % 5000 == 4000) {
      r.push_back(Nur(Schritt::Art::Pause));
      r.push_back(Nur(Schritt::Art::Pause));
    }
    Schritt s;
    s.sekunden = static_cast<std::uint32_t>(t / 1000);
    s.ms = static_cast<std::uint16_t>(t % 1000);
    if (i == 1234) s.sekunden = 0;  // the PC's clock
    for (std::uint32_t k = 0; k < signale; ++k) {
      s.werte.push_back(
          k == 4 ? std::bit_cast<std::uint32_t>(static_cast<float>(zufall() % 2001) / 8.0f - 125.0f)
                 : static_cast<std::uint32_t>(zufall()));
    }
    r.push_back(s);
    if (i % 997 == 0) r.push_back({Schritt::Art::Marke, 0, 0, {}, signale::kMarkeEreignis});
  }
  return r;
}

// Einzeln: sample by sample. Liste, Reihe: cycle by cycle, as GraphClass::KurvenWert or as a row
// of values. EinzelnUmgekehrt, ListeUmgekehrt: the same, the last signal first (as a read cycle
// orders them by connection; where a cycle opens a new range, that order counts). ReiheGesperrt:
// as Reihe, with a hold of the window's lock now and then, as the GUI takes it to draw.
// Uebergeben: as Liste and Reihe by turns, with stretches of up to 100 cycles that arrive while
// another thread holds the window's lock, so that each is handed over and stored at the next hold
// (on that thread or on the storing one).
enum class Weg { Einzeln, EinzelnUmgekehrt, Liste, ListeUmgekehrt, Reihe, ReiheGesperrt, Uebergeben };

const char* WegName(Weg weg) {
  switch (weg) {
    case Weg::Einzeln:
      return "single";
    case Weg::EinzelnUmgekehrt:
      return "single, last signal first";
    case Weg::Liste:
      return "list";
    case Weg::ListeUmgekehrt:
      return "list, last signal first";
    case Weg::Reihe:
      return "row";
    case Weg::ReiheGesperrt:
      return "row, locked now and then";
    case Weg::Uebergeben:
      return "handed over while another thread holds the lock";
  }
  return "";
}

void SchrittAbspielen(Vergleichsfenster& f, const Schritt& s, Weg weg) {
  switch (s.art) {
    case Schritt::Art::Werte:
      if (weg == Weg::Einzeln) {
        for (std::size_t k = 0; k < f.kurven.size(); ++k)
          f.kurven[k]->WertHinzufuegen(s.werte[k], s.sekunden, s.ms);
      } else if (weg == Weg::EinzelnUmgekehrt) {
        for (std::size_t k = f.kurven.size(); k-- > 0;) {
          f.kurven[k]->WertHinzufuegen(s.werte[k], s.sekunden, s.ms);
        }
      } else if (weg == Weg::Liste || weg == Weg::ListeUmgekehrt) {
        std::vector<GraphClass::KurvenWert> werte;
        for (std::size_t k = 0; k < f.kurven.size(); ++k) werte.push_back({f.kurven[k], s.werte[k]});
        if (weg == Weg::ListeUmgekehrt) std::reverse(werte.begin(), werte.end());
        GraphClass::WerteHinzufuegen(*f.daten, werte, s.sekunden, s.ms);
      } else {
        GraphClass::WerteHinzufuegen(*f.daten, std::span<const std::uint32_t>(s.werte), s.sekunden, s.ms);
      }
      break;
    case Schritt::Art::Pause:
      if (weg == Weg::Einzeln || weg == Weg::EinzelnUmgekehrt) {
        for (GraphClass* k : f.kurven) k->WertHinzufuegen(0, kPauseSekunden, 0xFFFF);
      } else {
        GraphClass::PausenHinzufuegen(*f.daten);
      }
      break;
    case Schritt::Art::Marke:
      f.kurven.front()->MarkeSetzen(s.marke);
      break;
    case Schritt::Art::UmbauAuf:
      f.umbau = std::make_unique<FensterDaten::Umbau>(f.daten.get());
      break;
    case Schritt::Art::UmbauZu:
      f.umbau.reset();
      break;
  }
}

// `vergleich` (when given) is called after every 773rd step.
void Abspielen(Vergleichsfenster& f, const std::vector<Schritt>& schritte, Weg weg,
               const std::function<void(std::size_t)>& vergleich = {}) {
  std::mt19937 zufall(11);
  std::unique_ptr<signaltest::FremderHalter> halter;
  if (weg == Weg::Uebergeben) {
    f.daten->UebergabeErlauben(true);
    halter = std::make_unique<signaltest::FremderHalter>(*f.daten);
  }
  bool gespeichert = false;  // a cycle was stored: the places for handing over are made
  std::uint32_t halten = 0;  // cycles still to arrive in this hold
  for (std::size_t i = 0; i < schritte.size(); ++i) {
    const Schritt& s = schritte[i];
    if (weg == Weg::ReiheGesperrt && zufall() % 37 == 0) auto sperre = f.daten->Sperren();
    if (weg != Weg::Uebergeben) {
      SchrittAbspielen(f, s, weg);
    } else {
      const bool werte = s.art == Schritt::Art::Werte;
      if (halten == 0 && gespeichert && werte && zufall() % 37 == 0) {
        halten = 1 + zufall() % 100;
        halter->Halten();
      }
      // A pause marker, a mark or a restructuring waits for the lock: the hold ends first.
      if (halten > 0 && !werte) {
        halten = 0;
        halter->Loslassen(zufall() % 2 == 0);
      }
      const std::uint32_t vorher = f.daten->UebergebeneZyklen();
      SchrittAbspielen(f, s, i % 2 == 0 ? Weg::Reihe : Weg::Liste);
      gespeichert = gespeichert || werte;
      if (halten > 0) {
        ASSERT_EQ(f.daten->UebergebeneZyklen(), vorher + 1) << "step " << i << " was not handed over";
        if (--halten == 0) halter->Loslassen(zufall() % 2 == 0);
      }
    }
    if (vergleich && i % 773 == 772) {
      if (halten > 0) {
        halten = 0;
        halter->Loslassen();
      }
      vergleich(i);
    }
  }
  if (halter) {
    halter->Loslassen();
    EXPECT_FALSE(halter->Verfallen()) << "the storing thread waited for the lock";
  }
}

class Zyklus : public FensterTest {};

// With signals that all take the short way, the cycles between two holds of the lock are put
// aside and stored signal by signal; the result is the same.
TEST_F(Zyklus, EinZyklusAufEinmalSpeichertWieJederWertEinzeln) {
  for (Auswahl auswahl : {Auswahl::Gemischt, Auswahl::Einfach}) {
    SCOPED_TRACE(auswahl == Auswahl::Gemischt ? "mixed signals" : "short-way signals");
    const std::string art = auswahl == Auswahl::Gemischt ? "Gemischt" : "Einfach";
    const auto schritte = Aufzeichnung(31000, 6);
    for (const auto& [bezug, wege] :
         {std::pair{Weg::Einzeln, std::vector{Weg::Liste, Weg::Reihe, Weg::ReiheGesperrt, Weg::Uebergeben}},
          std::pair{Weg::EinzelnUmgekehrt, std::vector{Weg::ListeUmgekehrt}}}) {
      signaltest::UhrAnhalten(470);
      Vergleichsfenster einzeln(
          umgebung.Pfad("Projekt/" + art + std::to_string(static_cast<int>(bezug)) + "/"), auswahl);
      // What the window holds at points along the way, beside the files.
      std::vector<Zustand> unterwegs;
      Abspielen(einzeln, schritte, bezug,
                [&](std::size_t) { unterwegs.push_back(ZustandVon(einzeln, false)); });
      const Zustand erwartet = ZustandVon(einzeln);
      core::UhrSetzen({});
      // The scenario reaches what it is meant to reach.
      ASSERT_EQ(erwartet.bereiche.size(), 2u);
      EXPECT_GT(erwartet.zahlen[0][13], 0.0);  // samples dropped from the full queue
      if (auswahl == Auswahl::Gemischt) {
        EXPECT_EQ(erwartet.zahlen[3][1], 1023.0);  // the timer's 10 bits
      }
      for (Weg weg : wege) {
        SCOPED_TRACE(WegName(weg));
        signaltest::UhrAnhalten(470);
        Vergleichsfenster stapel(
            umgebung.Pfad("Projekt/" + art + std::to_string(static_cast<int>(weg)) + "/"), auswahl);
        std::size_t punkt = 0;
        Abspielen(stapel, schritte, weg, [&](std::size_t i) {
          EXPECT_TRUE(ZustandVon(stapel, false) == unterwegs.at(punkt++)) << "after step " << i;
        });
        core::UhrSetzen({});
        const Zustand z = ZustandVon(stapel);
        EXPECT_TRUE(z == erwartet);
        // And once more after the stop has written every buffer.
        for (auto* f : {&einzeln, &stapel}) {
          for (GraphClass* k : f->kurven) ASSERT_TRUE(k->PufferSchreiben());
        }
        EXPECT_TRUE(ZustandVon(stapel) == ZustandVon(einzeln));
      }
    }
  }
}

// Cycles put aside are stored before anyone else reads the window: a hold of the lock, a mark, a
// pause marker, a restructuring, a cycle without some of the window's signals, and the end of the
// window, at any point of a recording; and they take minimum and maximum as sample by sample.
TEST_F(Zyklus, ZurueckgestellteZyklenSindVorJedemZugriffGespeichert) {
  GraphClass* a = Neu("MW10", signale::kTypWord);
  GraphClass* b = Neu("MD12", signale::kTypDint);
  std::uint32_t i = 0;
  auto zyklen = [&](std::uint32_t n) {
    for (const std::uint32_t ende = i + n; i < ende; ++i) {
      const std::vector<std::uint32_t> w{i & 0xFFFFu, 1000000u - i};
      GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(w), kBasis + i / 100,
                                   static_cast<std::uint16_t>(i % 100 * 10));
    }
  };
  // Everything stored so far, seen under the lock: the newest sample, the counts and the range.
  auto pruefen = [&](const char* wo) {
    SCOPED_TRACE(wo);
    auto sperre = fenster->Sperren();
    ASSERT_GT(i, 0u);
    EXPECT_EQ(a->LetzterRohwert(), (i - 1) & 0xFFFFu);
    EXPECT_EQ(b->LetzterRohwert(), 1000000u - (i - 1));
    EXPECT_EQ(a->LetzteRelZeit(), (i - 1) * 10);
    EXPECT_EQ(a->DateiSatzAnzahl() + a->SchreibAnzahl(), i);
    EXPECT_EQ(b->DateiSatzAnzahl() + b->SchreibAnzahl(), i);
    EXPECT_EQ(a->AnzeigeAnzahl(), i);
    EXPECT_EQ(fenster->Bereiche().Letzter().SatzAnzahl, i);
    EXPECT_EQ(b->MinWert, static_cast<std::int32_t>(1000000u - (i - 1)));
    EXPECT_EQ(b->MaxWert, 1000000);
  };
  zyklen(50);
  pruefen("a hold of the lock");
  zyklen(30);
  a->MarkeSetzen(signale::kMarkeEreignis);  // on the newest sample, which was put aside
  {
    auto sperre = fenster->Sperren();
    ASSERT_GT(a->SchreibAnzahl(), 0u);
    EXPECT_EQ(a->SchreibEintrag(a->SchreibAnzahl() - 1).Marke, signale::kMarkeEreignis);
    EXPECT_EQ(a->SchreibEintrag(a->SchreibAnzahl() - 1).Wert, (i - 1) & 0xFFFFu);
  }
  zyklen(40);
  { FensterDaten::Umbau umbau(fenster.get()); }
  pruefen("a restructuring");
  {
    // Statistics taken over from a description with the minimum above the maximum: each rising
    // sample raises the maximum only, as sample by sample.
    auto sperre = fenster->Sperren();
    a->MinWert = 70000;
    a->MaxWert = 0;
  }
  zyklen(40);
  {
    auto sperre = fenster->Sperren();
    EXPECT_EQ(a->MinWert, 70000);
    EXPECT_EQ(a->MaxWert, static_cast<std::int32_t>((i - 1) & 0xFFFFu));
  }
  zyklen(40);
  // A cycle of the first signal alone stores those put aside first.
  a->WertHinzufuegen(7, kBasis + i / 100, static_cast<std::uint16_t>(i % 100 * 10));
  {
    auto sperre = fenster->Sperren();
    EXPECT_EQ(a->DateiSatzAnzahl() + a->SchreibAnzahl(), i + 1);
    EXPECT_EQ(a->LetzterRohwert(), 7u);
    EXPECT_EQ(b->DateiSatzAnzahl() + b->SchreibAnzahl(), i);
  }
  GraphClass::PausenHinzufuegen(*fenster);
  ++i;
  zyklen(40);
  // The window ends with cycles put aside: they are in the files once the stop wrote the buffers.
  const std::string graA = a->GraPfad(), graB = b->GraPfad();
  for (GraphClass* k : {a, b}) ASSERT_TRUE(k->PufferSchreiben());
  const auto saetzeA = GraLesen(graA), saetzeB = GraLesen(graB);
  ASSERT_EQ(saetzeA.size(), i + 1);  // with the sample of the first signal alone
  ASSERT_EQ(saetzeB.size(), i);
  EXPECT_EQ(saetzeA.back().wert, (i - 1) & 0xFFFFu);
  EXPECT_EQ(saetzeB.back().wert, 1000000u - (i - 1));
}

// A storing thread that finds the lock held hands its cycles over while the ring has room; then
// it waits for the lock as before, and every cycle arrives once, in order.
TEST_F(Zyklus, VolleUebergabeWartetAufDieSperre) {
  GraphClass* a = Neu("MW10", signale::kTypWord);
  GraphClass* b = Neu("MD12", signale::kTypDint);
  fenster->UebergabeErlauben(true);
  constexpr std::uint32_t kZyklen = 300;
  constexpr std::uint32_t kPlaetze = 128;  // the cycles a window takes over without its lock
  auto zyklus = [&](std::uint32_t i) {
    const std::vector<std::uint32_t> w{i & 0xFFFFu, 1000000u - i};
    GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(w), kBasis + i / 100,
                                 static_cast<std::uint16_t>(i % 100 * 10));
  };
  zyklus(0);
  signaltest::FremderHalter halter(*fenster);
  halter.Halten();
  std::atomic<std::uint32_t> fertig{0};
  std::thread speichern([&] {
    for (std::uint32_t i = 1; i < kZyklen; ++i) {
      zyklus(i);
      fertig = i;
    }
  });
  const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fertig.load() < kPlaetze && std::chrono::steady_clock::now() < frist) {
    std::this_thread::yield();
  }
  EXPECT_EQ(fenster->UebergebeneZyklen(), kPlaetze);
  halter.Loslassen();
  speichern.join();
  EXPECT_FALSE(halter.Verfallen());
  EXPECT_EQ(fenster->UebergebeneZyklen(), 0u);
  for (GraphClass* k : {a, b}) ASSERT_TRUE(k->PufferSchreiben());
  const auto saetzeA = GraLesen(a->GraPfad()), saetzeB = GraLesen(b->GraPfad());
  ASSERT_EQ(saetzeA.size(), kZyklen);
  ASSERT_EQ(saetzeB.size(), kZyklen);
  for (std::uint32_t i = 0; i < kZyklen; ++i) {
    ASSERT_EQ(saetzeA[i].wert, i & 0xFFFFu) << i;
    ASSERT_EQ(saetzeB[i].wert, 1000000u - i) << i;
    ASSERT_EQ(saetzeB[i].sekunden * 1000u + saetzeB[i].millisekunden, kBasis * 1000u + i * 10u) << i;
  }
  auto sperre = fenster->Sperren();
  EXPECT_EQ(b->MinWert, static_cast<std::int32_t>(1000000u - (kZyklen - 1)));
  EXPECT_EQ(b->MaxWert, 1000000);
}

TEST_F(Zyklus, ReiheGehtSoWeitWieWerteUndKurvenReichen) {
  GraphClass* a = Neu("MW10", signale::kTypWord);
  GraphClass* b = Neu("MW12", signale::kTypWord);
  const std::vector<std::uint32_t> drei{1, 2, 3};
  GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(drei), kBasis, 0);
  const std::vector<std::uint32_t> eins{4};
  GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(eins), kBasis, 10);
  ASSERT_EQ(a->SchreibAnzahl(), 2u);
  EXPECT_EQ(a->SchreibEintrag(1).Wert, 4u);
  ASSERT_EQ(b->SchreibAnzahl(), 1u);
  EXPECT_EQ(b->SchreibEintrag(0).Wert, 2u);
}

TEST_F(Zyklus, ListeMitKurveEinesAnderenFenstersUndLeerenEintraegen) {
  GraphClass* a = Neu("MW10", signale::kTypWord);
  const std::string anderer = umgebung.Pfad("Projekt/Fenster 2/");
  std::filesystem::create_directories(anderer);
  FensterDaten zweites(anderer);
  zweites.WerteAnnehmen(true);
  auto k = std::make_unique<GraphClass>(false, &zweites, false, false, true, false, 15, "MW20", 0,
                                        signale::kTypWord, 255, 0);
  k->DateinamenSetzen("MW20");
  GraphClass* fremd = zweites.KurveHinzufuegen(std::move(k));
  const std::vector<GraphClass::KurvenWert> werte{{fremd, 7}, {nullptr, 8}, {a, 9}};
  GraphClass::WerteHinzufuegen(*fenster, werte, kBasis, 0);
  ASSERT_EQ(a->SchreibAnzahl(), 1u);
  EXPECT_EQ(a->SchreibEintrag(0).Wert, 9u);
  ASSERT_EQ(fremd->SchreibAnzahl(), 1u);  // stored in its own window
  EXPECT_EQ(fremd->SchreibEintrag(0).Wert, 7u);
  EXPECT_EQ(zweites.Bereiche().Letzter().SatzAnzahl, 1u);
}

TEST_F(Zyklus, FehlgeschlagenesSchreibenWirdNachDemZyklusWiederholt) {
  testhilfe::SkriptSeam seam;
  fenster->AufzeichnungsBufferSetzen(10);
  GraphClass* a = Neu("MW10", signale::kTypWord);
  GraphClass* b = Neu("MW12", signale::kTypWord);
  // A folder where b's value file should be: every attempt to open it fails.
  std::filesystem::create_directories(b->GraPfad());
  for (std::uint32_t i = 0; i < 10; ++i) {
    const std::vector<std::uint32_t> w{i, 100 + i};
    GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(w), kBasis + i, 0);
  }
  EXPECT_EQ(GraLesen(a->GraPfad()).size(), 10u);
  EXPECT_EQ(b->SchreibAnzahl(), 10u);  // the samples stay
  EXPECT_EQ(rueck.Meldungen(), (std::vector<std::string>{"0:Error writing into the test point file!"}));
  EXPECT_EQ(rueck.signaltoene.load(), 4);  // a beep before each further attempt
  std::filesystem::remove(b->GraPfad());
  const std::vector<std::uint32_t> w{10, 110};
  GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(w), kBasis + 10, 0);
  EXPECT_EQ(b->SchreibAnzahl(), 0u);
  EXPECT_EQ(GraLesen(b->GraPfad()).size(), 11u);
  EXPECT_TRUE(seam.meldungen.empty());
}

// The communication thread stores whole cycles while the GUI thread loads ranges, restructures
// and paints; under ThreadSanitizer this shows the batch keeps the threads apart, and afterwards
// every sample is in its file in order.
TEST_F(Zyklus, ZyklenWaehrendDieOberflaecheUmbaut) {
  constexpr std::uint32_t kZyklen = 12000;
  fenster->AufzeichnungSetzen(true);
  fenster->AufzeichnungsBufferSetzen(500);
  GraphClass* erste = Neu("MW10", signale::kTypWord);
  GraphClass* zweite = Neu("MD12", signale::kTypDword);
  std::atomic<bool> fertig{false};
  std::atomic<std::uint32_t> umbauOffen{0};  // the round whose restructuring has opened, from 1
  std::thread zufuehrer([&] {
    std::vector<GraphClass::KurvenWert> werte{{erste, 0}, {zweite, 0}};
    for (std::uint32_t i = 0; i < kZyklen; ++i) {
      // Lockstep: GUI round r opens its restructuring before cycle 1000 r.
      while (i % 1000 == 0 && umbauOffen.load() < i / 1000) std::this_thread::yield();
      const std::uint64_t ms = std::uint64_t{i} * 10;
      werte[0].wert = i & 0xFFFFu;
      werte[1].wert = i;
      GraphClass::WerteHinzufuegen(*fenster, werte, kBasis + static_cast<std::uint32_t>(ms / 1000),
                                   static_cast<std::uint16_t>(ms % 1000));
      if (i % 1001 == 0) erste->MarkeSetzen(signale::kMarkeEreignis);
      signaltest::VorUeberlaufWarten(*fenster, {erste, zweite});
    }
    fertig = true;
  });
  std::mt19937 zufall(3);
  std::uint64_t gelesen = 0;
  std::uint32_t runden = 0, mitWarteschlange = 0;
  auto wartend = [&] {
    auto sperre = fenster->Sperren();
    return erste->WarteschlangenAnzahl();
  };
  while (!fertig.load()) {
    if (runden % 3 == 0) {
      EXPECT_TRUE(fenster->BereichLaden(zufall() % fenster->BereichAnzahl(), false));
    }
    {
      // Restructure until the storing thread has put cycles into the queue.
      FensterDaten::Umbau umbau(fenster.get());
      umbauOffen = runden + 1;
      if (erste->AnzeigeAnzahl() > 10) gelesen += erste->Anzeigepuffer()[9].RelZeit;
      while (!fertig.load() && wartend() < 20) std::this_thread::yield();
      if (wartend() >= 20) ++mitWarteschlange;
    }
    auto sperre = fenster->Sperren();
    for (const GraphClass* k : {erste, zweite}) {
      const std::uint32_t n = k->AnzeigeAnzahl();
      for (std::uint32_t i = n > 50 ? n - 50 : 0; i < n; ++i) gelesen += k->Anzeigepuffer()[i].Wert;
      gelesen += k->SchreibAnzahl() + fenster->Bereiche().Anzahl();
    }
    ++runden;
  }
  zufuehrer.join();
  [[maybe_unused]] volatile std::uint64_t senke = gelesen;
  EXPECT_GE(runden, kZyklen / 1000);
  EXPECT_GE(mitWarteschlange + 1, runden);  // every round saw cycles queued
  ASSERT_NO_FATAL_FAILURE(signaltest::AufzeichnungsEndePruefen(
      *fenster, {erste, zweite}, kZyklen,
      [erste](const GraphClass* k, std::uint32_t i) { return k == erste ? (i & 0xFFFFu) : i; }, 1001));
  auto sperre = fenster->Sperren();
  std::uint32_t ende = 0;
  for (const auto& b : fenster->Bereiche().Eintraege()) {
    EXPECT_EQ(b.ErsterSatz, ende);
    ende += b.SatzAnzahl;
  }
  EXPECT_EQ(ende, kZyklen);
}

}  // namespace
