// Counting a value over a 2 GB value file against reading the same file sequentially, with the
// file in the page cache ("warm") and dropped from it first ("Kalt").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GraDatei.h"
#include "Messpunkt.h"
#include "Suche.h"
#include "WertedateiBench.h"

namespace {

constexpr std::uint64_t kSaetze = 200'000'000;  // 2 GB

const std::string& Datei() {
  static const std::string pfad = bench::GrosseWertedatei("zantro_suche_bench.GRA", kSaetze, 1000);
  return pfad;
}

using bench::AusDemCache;

void Zaehlen(benchmark::State& state, bool kalt) {
  const std::string& p = Datei();
  analyse::WertSuchAuftrag a;
  a.graPfad = p;
  a.datenTyp = 3;
  a.art = analyse::kGroesserGleich;
  a.werte = {analyse::SuchWertLesen("990", 3)};
  a.zaehlen = true;
  for (auto _ : state) {
    if (kalt) {
      state.PauseTiming();
      AusDemCache(p);
      state.ResumeTiming();
    }
    auto e = analyse::WertSuchen(a, [](int) { return true; });
    if (e.anzahl != kSaetze / 100) state.SkipWithError("wrong count");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSaetze * signale::kSatzGroesse));
}

void SequentiellLesen(benchmark::State& state, bool kalt) { bench::SequentiellLesen(state, Datei(), kalt); }

void BM_WertZaehlen2GB(benchmark::State& s) { Zaehlen(s, false); }
void BM_WertZaehlen2GBKalt(benchmark::State& s) { Zaehlen(s, true); }
void BM_Sequentiell2GB(benchmark::State& s) { SequentiellLesen(s, false); }
void BM_Sequentiell2GBKalt(benchmark::State& s) { SequentiellLesen(s, true); }
BENCHMARK(BM_Sequentiell2GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WertZaehlen2GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sequentiell2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WertZaehlen2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
