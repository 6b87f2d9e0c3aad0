// The searches against the disk speed of the same files: a value search that never hits and the
// count of a value over a 210 MB WORD value file (21 million records), and a multi-condition search
// with two rows over two such files that never hits, each beside reading the same file(s) front to
// back in 1 MB pieces with read(2). Warm page cache; the rounds run the reads and the searches in
// turn so that a change of load meets all of them, and the medians give the ratios. The 2 GB count
// with a cold cache stays as it was.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GraDatei.h"
#include "Messpunkt.h"
#include "Suche.h"
#include "WertedateiBench.h"

namespace {

constexpr int kWORD = 3;

// ---- Warm: 210 MB files, searches beside read(2), ratios of the medians

constexpr std::uint64_t kSaetze210 = 21'000'000;
constexpr int kRunden = 7;

const std::string& DateiA() {
  static const std::string pfad = bench::GrosseWertedatei("zantro_suche_bench_a.GRA", kSaetze210, 1000);
  return pfad;
}
const std::string& DateiB() {
  static const std::string pfad = bench::GrosseWertedatei("zantro_suche_bench_b.GRA", kSaetze210, 997);
  return pfad;
}

std::uint64_t Lesen(const std::string& p) {
  static std::vector<char> puffer(1 << 20);
  const int fd = ::open(p.c_str(), O_RDONLY);
  std::uint64_t summe = 0;
  for (;;) {
    const ssize_t n = ::read(fd, puffer.data(), puffer.size());
    if (n <= 0) break;
    summe += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return summe;
}

template <class F>
double Millisekunden(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_SucheGegenLesen210MB(benchmark::State& state) {
  const std::string& a = DateiA();
  const std::string& b = DateiB();
  analyse::WertSuchAuftrag suche;  // no record holds 5000 (values 0..999)
  suche.graPfad = a;
  suche.datenTyp = kWORD;
  suche.art = analyse::kGleich;
  suche.werte = {analyse::SuchWertLesen("5000", kWORD)};
  analyse::WertSuchAuftrag zaehlen;  // 1 % of the records
  zaehlen.graPfad = a;
  zaehlen.datenTyp = kWORD;
  zaehlen.art = analyse::kGroesserGleich;
  zaehlen.werte = {analyse::SuchWertLesen("990", kWORD)};
  zaehlen.zaehlen = true;
  // The first row holds for half the records (in runs), the second never: every record is compared.
  std::vector<analyse::MultiBedingung> multi(2);
  multi[0] = {a, kWORD, analyse::kGroesserGleich, analyse::SuchWertLesen("500", kWORD)};
  multi[1] = {b, kWORD, analyse::kGleich, analyse::SuchWertLesen("5000", kWORD)};
  const auto weiter = [](int) { return true; };

  std::vector<double> lesenA, lesenAB, wert, anzahl, mehr;
  for (auto _ : state) {
    Lesen(a);
    Lesen(b);  // both files in the page cache before the first round
    for (int r = 0; r < kRunden; ++r) {
      lesenA.push_back(Millisekunden([&] { benchmark::DoNotOptimize(Lesen(a)); }));
      wert.push_back(Millisekunden([&] {
        const auto e = analyse::WertSuchen(suche, weiter);
        if (e.gefunden) state.SkipWithError("hit where none is");
      }));
      anzahl.push_back(Millisekunden([&] {
        const auto e = analyse::WertSuchen(zaehlen, weiter);
        if (e.anzahl != kSaetze210 / 100) state.SkipWithError("wrong count");
      }));
      lesenAB.push_back(Millisekunden([&] { benchmark::DoNotOptimize(Lesen(a) + Lesen(b)); }));
      mehr.push_back(Millisekunden([&] {
        const auto e = analyse::MultiSuchen(multi, 0, weiter);
        if (e.gefunden || e.index != kSaetze210) state.SkipWithError("multi-condition search went wrong");
      }));
    }
  }
  const double lA = Median(lesenA), lAB = Median(lesenAB);
  state.counters["lesen_ms"] = lA;
  state.counters["lesen2_ms"] = lAB;
  state.counters["suche_x"] = Median(wert) / lA;
  state.counters["zaehlen_x"] = Median(anzahl) / lA;
  state.counters["multi_x"] = Median(mehr) / lAB;
  std::printf("210 MB, medians of %d rounds: read %.1f ms, value search %.1f ms (%.2fx), count %.1f ms (%.2fx); "
              "read both %.1f ms, multi-condition search %.1f ms (%.2fx)\n",
              kRunden, lA, Median(wert), Median(wert) / lA, Median(anzahl), Median(anzahl) / lA, lAB, Median(mehr),
              Median(mehr) / lAB);
}
BENCHMARK(BM_SucheGegenLesen210MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- 2 GB count, warm and cold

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
  a.datenTyp = kWORD;
  a.art = analyse::kGroesserGleich;
  a.werte = {analyse::SuchWertLesen("990", kWORD)};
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
