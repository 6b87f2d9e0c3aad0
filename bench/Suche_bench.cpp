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

void SequentiellLesen(benchmark::State& state, bool kalt) {
  const std::string& p = Datei();
  std::vector<char> puffer(1 << 20);
  for (auto _ : state) {
    if (kalt) {
      state.PauseTiming();
      AusDemCache(p);
      state.ResumeTiming();
    }
    int fd = ::open(p.c_str(), O_RDONLY);
    std::uint64_t summe = 0;
    for (;;) {
      const ssize_t n = ::read(fd, puffer.data(), puffer.size());
      if (n <= 0) break;
      summe += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(summe);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSaetze * signale::kSatzGroesse));
}

void BM_WertZaehlen2GB(benchmark::State& s) { Zaehlen(s, false); }
void BM_WertZaehlen2GBKalt(benchmark::State& s) { Zaehlen(s, true); }
void BM_Sequentiell2GB(benchmark::State& s) { SequentiellLesen(s, false); }
void BM_Sequentiell2GBKalt(benchmark::State& s) { SequentiellLesen(s, true); }
BENCHMARK(BM_Sequentiell2GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WertZaehlen2GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sequentiell2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WertZaehlen2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
