// Full redraw of a signal window's drawing surface, offscreen: 99 signals of 30000 samples each
// on a 1600-pixel-wide surface tall enough for all bands. "Dicht" puts ten times as many samples
// on each pixel column as "Normal"; drawing cost follows pixels, so it should cost at most 1.5x.
// "DichtJedeBewegung" draws the dense case move by move (the reference picture) for comparison.
// "NebeneinanderFullHd" gives the figure the goal is set for: a 1920 x 1080 surface, 99 WORD
// signals over the whole data width, 30000 samples each against 3000 at the same scale;
// "NebeneinanderAlleBaender" the same with a surface tall enough that all 99 bands are drawn.
#if __has_include(<QImage>)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "FadenZeit.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"

namespace {

using namespace signale;

constexpr int kSignale = 99;
constexpr std::uint32_t kProben = 30000;
constexpr std::uint32_t kAbstandMs = 10;
constexpr int kBreite = 1600;

struct Aufbau {
  std::string ordner;
  std::unique_ptr<FensterDaten> daten;
  std::unique_ptr<TGraphPlattformWin> plattform;

  // `proben` samples `abstandMs` apart per signal; the surface `breite` wide and as tall as all
  // bands, or `hoehe` when given.
  Aufbau(std::uint32_t proben, std::uint32_t abstandMs, int breite, int hoehe, const std::string& name) {
    ordner = (std::filesystem::temp_directory_path() /
              ("zantro_malen_bench_" + name + "_" + std::to_string(::getpid())))
                 .string() +
             "/";
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    daten = std::make_unique<FensterDaten>(ordner);
    daten->WerteAnnehmen(true);
    std::mt19937 zufall(42);
    int y = 15;
    for (int s = 0; s < kSignale; ++s) {
      auto k = std::make_unique<GraphClass>(false, daten.get(), true, false, true, false, y,
                                            "MW" + std::to_string(2 * s), 0, kTypWord, 0x00FF0000, 0);
      k->DateinamenSetzen("MW" + std::to_string(2 * s));
      GraphClass* g = daten->KurveHinzufuegen(std::move(k));
      std::int32_t w = 500;
      for (std::uint32_t i = 0; i < proben; ++i) {
        // Odd signals are noise over the whole band (tall strokes), even ones a slow walk.
        if (s % 2) {
          w = static_cast<std::int32_t>(zufall() % 1001);
        } else {
          w = std::clamp(w + static_cast<std::int32_t>(zufall() % 41) - 20, 0, 1000);
        }
        const std::uint32_t t = i * abstandMs;
        g->WertHinzufuegen(static_cast<std::uint32_t>(w), 733000000u + t / 1000,
                           static_cast<std::uint16_t>(t % 1000));
      }
      g->MinWert = 0;
      g->MaxWert = 1000;
      g->SkalierungBerechnen();
      y = g->KurvenRechteck.bottom + 2;
    }
    daten->WerteAnnehmen(false);
    // Storing opened a second range near the display buffer's end: show the first one again,
    // loaded from the value files.
    for (std::uint32_t i = 0; i < daten->KurvenAnzahl(); ++i) daten->Kurve(i)->PufferSchreiben();
    daten->BereichLaden(0, false);
    for (std::uint32_t i = 0; i < daten->KurvenAnzahl(); ++i) {
      GraphClass* g = daten->Kurve(i);
      g->MinWert = 0;
      g->MaxWert = 1000;
      g->SkalierungBerechnen();
    }
    plattform = std::make_unique<TGraphPlattformWin>(*daten);
    plattform->ZeitCursorSichtbarSetzen(false);
    plattform->resize(breite, hoehe > 0 ? hoehe : y + 10);
  }
  ~Aufbau() {
    plattform.reset();
    daten.reset();
    std::filesystem::remove_all(ordner);
  }
};

void AppStarten() {
  static int argc = 1;
  static char name[] = "zantro_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
}

Aufbau& Gemeinsam() {
  AppStarten();
  static Aufbau aufbau(kProben, kAbstandMs, kBreite, 0, "gemeinsam");
  return aufbau;
}

// Scale so that the 1575 data pixels show `probenProPixel` samples per column.
double Skala(double probenProPixel) { return probenProPixel * kAbstandMs; }

void Neuzeichnen(benchmark::State& state, double probenProPixel, bool messpunkte = true) {
  Aufbau& a = Gemeinsam();
  for (std::uint32_t i = 0; i < a.daten->KurvenAnzahl(); ++i) a.daten->Kurve(i)->MP = messpunkte;
  a.daten->ansicht.msProPixel = Skala(probenProPixel);
  a.plattform->ScrollSetzen(0, 0);
  for (auto _ : state) {
    a.plattform->NeuZeichnen();
    benchmark::DoNotOptimize(a.plattform->Bild().constBits());
  }
  state.counters["samples_per_px"] = probenProPixel;
  state.counters["samples"] = a.daten->Kurve(1)->AnzeigeAnzahl();
  state.counters["ranges"] = a.daten->BereichAnzahl();
}

void BM_MalenNormal(benchmark::State& state) { Neuzeichnen(state, 1.9); }
void BM_MalenDicht(benchmark::State& state) { Neuzeichnen(state, 19.0); }
void BM_MalenNormalOhnePunkte(benchmark::State& state) { Neuzeichnen(state, 1.9, false); }
void BM_MalenDichtOhnePunkte(benchmark::State& state) { Neuzeichnen(state, 19.0, false); }

void BM_MalenDichtJedeBewegung(benchmark::State& state) {
  Aufbau& a = Gemeinsam();
  a.daten->ansicht.msProPixel = Skala(19.0);
  a.plattform->ScrollSetzen(0, 0);
  QImage bild(a.plattform->size(), QImage::Format_RGB32);
  for (std::uint32_t i = 0; i < a.daten->KurvenAnzahl(); ++i) a.daten->Kurve(i)->MP = true;
  MalParameter p = a.plattform->Parameter();
  p.jedeBewegung = true;
  for (auto _ : state) {
    auto sperre = a.daten->Sperren();
    for (std::uint32_t i = 0; i < a.daten->KurvenAnzahl(); ++i) {
      GraphZeichnen(bild, *a.daten->Kurve(i), p, 0, true, nullptr);
    }
    benchmark::DoNotOptimize(bild.constBits());
  }
}

// Side by side in each iteration, so that a busy machine slows both alike: a full redraw at the
// normal density and at ten times the samples per column, with and without measuring-point dots.
// Counters: the best time of each in ms and the dense redraw's cost relative to the normal one
// (goal at most 1.5 with dots).
void BM_MalenNebeneinander(benchmark::State& state) {
  Aufbau& a = Gemeinsam();
  a.plattform->ScrollSetzen(0, 0);
  double normal[2] = {1e300, 1e300}, dicht[2] = {1e300, 1e300};
  auto messen = [&](double& best, double probenProPixel, bool messpunkte) {
    for (std::uint32_t i = 0; i < a.daten->KurvenAnzahl(); ++i) a.daten->Kurve(i)->MP = messpunkte;
    a.daten->ansicht.msProPixel = Skala(probenProPixel);
    const auto t0 = std::chrono::steady_clock::now();
    a.plattform->NeuZeichnen();
    benchmark::DoNotOptimize(a.plattform->Bild().constBits());
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  for (auto _ : state) {
    for (int punkte = 0; punkte < 2; ++punkte) {
      messen(normal[punkte], 1.9, punkte == 1);
      messen(dicht[punkte], 19.0, punkte == 1);
    }
  }
  state.counters["Normal_ms"] = normal[1];
  state.counters["Dicht_ms"] = dicht[1];
  state.counters["Dicht_x"] = dicht[1] / normal[1];
  state.counters["OhnePunkte_Dicht_x"] = dicht[0] / normal[0];
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The data columns (x from kKurvenLinks to the right edge) of signal `index`'s band on which
// the curve colour shows: the check that a signal runs over the whole data width.
int SpaltenMitKurve(const Aufbau& a, std::uint32_t index) {
  const GraphClass* k = a.daten->Kurve(index);
  const QImage& bild = a.plattform->Bild();
  const QRgb farbe = QColor(0, 0, 255).rgb();  // 0x00FF0000 as 0x00BBGGRR
  int spalten = 0;
  for (int x = kKurvenLinks; x < bild.width(); ++x) {
    for (int y = std::max(0, k->KurvenRechteck.top); y <= std::min(bild.height() - 1, k->KurvenRechteck.bottom); ++y) {
      if (bild.pixel(x, y) == farbe) {
        ++spalten;
        break;
      }
    }
  }
  return spalten;
}

// A full redraw of a 1920-pixel-wide surface with 99 WORD signals in small bands (the smallest
// band a value signal has), dots on, each signal over the whole data width: 30000 samples (about
// 16 per pixel column) against 3000 (1.6 per column) at the same scale. Each iteration is one
// round that draws the normal window and then the dense one; the counters give the medians of
// their thread CPU times and the dense one's cost relative to the normal one (goal at most 1.5).
// `hoehe` is the surface's height: 1080 rows show the first 17 bands, 0 makes it as tall as all
// 99 bands, so that every signal is drawn.
void NebeneinanderFullHd(benchmark::State& state, int hoehe) {
  AppStarten();
  constexpr int kB = 1920;
  const std::string name = hoehe > 0 ? std::to_string(hoehe) : std::string("alle");
  static std::map<int, std::unique_ptr<Aufbau>> normale, dichte;
  auto& normalZeiger = normale[hoehe];
  auto& dichtZeiger = dichte[hoehe];
  if (!normalZeiger) normalZeiger = std::make_unique<Aufbau>(3000, 100, kB, hoehe, "normal" + name);
  if (!dichtZeiger) dichtZeiger = std::make_unique<Aufbau>(30000, 10, kB, hoehe, "dicht" + name);
  Aufbau& normal = *normalZeiger;
  Aufbau& dicht = *dichtZeiger;
  // One scale for both: the dense signals' last sample lies on the last data column.
  const GraphClass* k = dicht.daten->Kurve(0);
  const double skala =
      static_cast<double>(k->Anzeigepuffer()[k->AnzeigeAnzahl() - 1].RelZeit) / (kB - kKurvenLinks - 1);
  for (Aufbau* a : {&normal, &dicht}) {
    for (std::uint32_t i = 0; i < a->daten->KurvenAnzahl(); ++i) a->daten->Kurve(i)->MP = true;
    a->daten->ansicht.msProPixel = skala;
    a->plattform->ScrollSetzen(0, 0);
  }
  std::vector<double> zeitNormal, zeitDicht;
  const auto messen = [](Aufbau& a, std::vector<double>& zeiten) {
    const double t0 = bench::FadenCpuMs();
    a.plattform->NeuZeichnen();
    benchmark::DoNotOptimize(a.plattform->Bild().constBits());
    zeiten.push_back(bench::FadenCpuMs() - t0);
  };
  for (auto _ : state) {
    messen(normal, zeitNormal);
    messen(dicht, zeitDicht);
  }
  const double n = Median(zeitNormal), d = Median(zeitDicht);
  state.counters["Normal_ms"] = n;
  state.counters["Dicht_ms"] = d;
  state.counters["Dicht_x"] = d / n;
  state.counters["samples_normal"] = normal.daten->Kurve(1)->AnzeigeAnzahl();
  state.counters["samples_dicht"] = dicht.daten->Kurve(1)->AnzeigeAnzahl();
  state.counters["samples_per_px"] = dicht.daten->Kurve(1)->AnzeigeAnzahl() / double(kB - kKurvenLinks);
  // The bands that lie on the surface, and the data columns the first and the last of them
  // cover in each window (all kB - kKurvenLinks when the signals run over the whole width).
  int baender = 0;
  for (std::uint32_t i = 0; i < dicht.daten->KurvenAnzahl(); ++i) {
    baender += dicht.daten->Kurve(i)->KurvenRechteck.bottom < dicht.plattform->height();
  }
  state.counters["bands_drawn"] = baender;
  state.counters["columns_normal"] =
      std::min(SpaltenMitKurve(normal, 0), SpaltenMitKurve(normal, static_cast<std::uint32_t>(baender - 1)));
  state.counters["columns_dicht"] =
      std::min(SpaltenMitKurve(dicht, 0), SpaltenMitKurve(dicht, static_cast<std::uint32_t>(baender - 1)));
}

void BM_MalenNebeneinanderFullHd(benchmark::State& state) { NebeneinanderFullHd(state, 1080); }
void BM_MalenNebeneinanderAlleBaender(benchmark::State& state) { NebeneinanderFullHd(state, 0); }

BENCHMARK(BM_MalenNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MalenDicht)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MalenNormalOhnePunkte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MalenDichtOhnePunkte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MalenDichtJedeBewegung)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MalenNebeneinander)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MalenNebeneinanderFullHd)->Unit(benchmark::kMillisecond)->Iterations(101);
BENCHMARK(BM_MalenNebeneinanderAlleBaender)->Unit(benchmark::kMillisecond)->Iterations(31);

}  // namespace

#endif
