// The page table of a printout over a 2 GB value file (records 10 ms apart) against reading the
// same file sequentially; the page table reads the first signal's file once, in pieces that a
// few threads read side by side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Druck.h"
#include "GraDatei.h"
#include "Messpunkt.h"
#include "WertedateiBench.h"

namespace {

constexpr std::uint64_t kSaetze = 200'000'000;  // 2 GB

const std::string& DruckDatei() {
  static const std::string pfad = bench::GrosseWertedatei("zantro_druck_bench.GRA", kSaetze, 977);
  return pfad;
}

using bench::AusDemCache;

// An A4 page at 300 dpi gives about 2000 px of signal area; at 10 ms per px a time slice holds
// 2000 records, so the table gets about 100,000 entries (two vertical pages).
void Seitentabelle(benchmark::State& state, bool kalt) {
  const std::string& p = DruckDatei();
  std::vector<analyse::DruckSeite> seiten;
  for (auto _ : state) {
    if (kalt) {
      state.PauseTiming();
      AusDemCache(p);
      state.ResumeTiming();
    }
    if (!analyse::SeitentabelleErstellen(p, 0, 0, 2007, 10.0, {3, 5}, seiten, [](int) { return true; }))
      state.SkipWithError("page table failed");
    benchmark::DoNotOptimize(seiten.data());
  }
  state.counters["Seiten"] = static_cast<double>(seiten.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSaetze * signale::kSatzGroesse));
}

void Sequentiell(benchmark::State& state, bool kalt) { bench::SequentiellLesen(state, DruckDatei(), kalt); }

void BM_DruckDateiSequentiell2GB(benchmark::State& s) { Sequentiell(s, false); }
void BM_Seitentabelle2GB(benchmark::State& s) { Seitentabelle(s, false); }
void BM_DruckDateiSequentiell2GBKalt(benchmark::State& s) { Sequentiell(s, true); }
void BM_Seitentabelle2GBKalt(benchmark::State& s) { Seitentabelle(s, true); }
BENCHMARK(BM_DruckDateiSequentiell2GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Seitentabelle2GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DruckDateiSequentiell2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Seitentabelle2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
