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

namespace {

constexpr std::uint64_t kSaetze = 200'000'000;  // 2 GB

const std::string& Datei() {
  static const std::string pfad = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "zantro_suche_bench.GRA").string();
    if (signale::DateiGroesse(p).value_or(0) != kSaetze * signale::kSatzGroesse) {
      std::vector<std::uint8_t> block(1'000'000 * signale::kSatzGroesse);
      std::FILE* f = std::fopen(p.c_str(), "wb");
      for (std::uint64_t b = 0; b < kSaetze / 1'000'000; ++b) {
        for (std::uint32_t i = 0; i < 1'000'000; ++i) {
          const std::uint64_t k = b * 1'000'000 + i;
          signale::GraSatzKodieren({733'000'000u + static_cast<std::uint32_t>(k / 100),
                                    static_cast<std::uint16_t>(k % 100 * 10), static_cast<std::uint32_t>(k % 1000)},
                                   block.data() + std::size_t{i} * signale::kSatzGroesse);
        }
        std::fwrite(block.data(), 1, block.size(), f);
      }
      std::fclose(f);
    }
    return p;
  }();
  return pfad;
}

void AusDemCache(const std::string& p) {
  int fd = ::open(p.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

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
