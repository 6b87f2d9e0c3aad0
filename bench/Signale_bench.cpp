// Signal data: storing samples against the file work alone (sample by sample for one signal,
// and read cycle by read cycle for ten signals), loading a range at the end of a large value
// file against a small one, loading every range of a 200 MB file against open / pread / close of
// the same bytes of the value file and of Flags.bin for each range (side by side in one run), and
// scanning the file (the value-file scanner, rebuilding the ranges) against reading it
// sequentially, with the file in the page cache and dropped from it first ("Kalt").
// The big files are built once per run under /tmp/zantro_signale_bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FadenZeit.h"
#include "FensterDaten.h"
#include "GraDatei.h"
#include "GraScanner.h"
#include "GraphClass.h"
#include "Messpunkt.h"
#include "WertedateiBench.h"

namespace {

namespace fs = std::filesystem;
using signale::FensterDaten;
using signale::GraphClass;

constexpr std::uint32_t kBasis = 733000000u;
const std::string kWurzel = "/tmp/zantro_signale_bench/";

std::string FrischerOrdner(const std::string& name) {
  const std::string o = kWurzel + name + "/";
  fs::remove_all(o);
  fs::create_directories(o);
  return o;
}

std::unique_ptr<GraphClass> Kurve(FensterDaten* f, const std::string& operand) {
  auto k = std::make_unique<GraphClass>(false, f, false, false, true, false, 15, operand, 0,
                                        signale::kTypWord, 255, 0);
  k->DateinamenSetzen(operand);
  return k;
}

// ---- 1. Storing 10 million samples --------------------------------------------------------

// A second thread that waits on a condition until the benchmark ends. The program always runs
// several threads (GUI, communication, writer); from the first second thread on, glibc and
// libstdc++ take the atomic paths (mutexes, reference counts, malloc arenas) that a process that
// never had one skips. The storing benchmarks start it before they measure, so that they pay
// what the program pays.
class WartenderFaden {
 public:
  WartenderFaden()
      : faden_([this] {
          std::unique_lock<std::mutex> l(m_);
          cv_.wait(l, [this] { return ende_; });
        }) {}
  ~WartenderFaden() {
    {
      std::lock_guard<std::mutex> l(m_);
      ende_ = true;
    }
    cv_.notify_one();
    faden_.join();
  }
  WartenderFaden(const WartenderFaden&) = delete;
  WartenderFaden& operator=(const WartenderFaden&) = delete;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool ende_ = false;
  std::thread faden_;  // last: started once the members it uses exist
};

// Appends `n` bytes to a file with the system calls the storing path makes for each flush of a
// value file or of Flags.bin: open (write, create), fstat for the end, one pwrite there, close.
void Anhaengen(const std::string& pfad, const void* daten, std::size_t n) {
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || ::pwrite(fd, daten, n, st.st_size) != static_cast<ssize_t>(n)) {
    std::abort();
  }
  ::close(fd);
}

constexpr std::uint32_t kSpeicherWerte = 10000000;

void Zeit(std::uint32_t i, std::uint32_t& s, std::uint16_t& ms) {
  s = kBasis + i / 100;
  ms = static_cast<std::uint16_t>(i % 100 * 10);
}

std::string ZyklusOperand(std::uint32_t k) { return "MW" + std::to_string(10 + 2 * k); }

// A window with `signale` signals (MW10, MW12, ...) in a fresh folder that takes samples. It is
// opened before the time starts and closed after it, as a recording's window is open before its
// recording starts: what is timed is storing, not allocating and first touching the buffers of a
// window; the file-work side, likewise, has its buffers before its time starts.
struct SpeicherFenster {
  SpeicherFenster(const std::string& name, std::uint32_t signale) : fenster(FrischerOrdner(name)) {
    for (std::uint32_t k = 0; k < signale; ++k) {
      kurven.push_back(fenster.KurveHinzufuegen(Kurve(&fenster, ZyklusOperand(k))));
    }
    fenster.WerteAnnehmen(true);
  }
  // Whether every value file holds `saetze` records.
  bool Vollstaendig(std::uint64_t saetze) const {
    for (const GraphClass* k : kurven) {
      if (signale::DateiGroesse(k->GraPfad()).value_or(0) != saetze * 10) return false;
    }
    return true;
  }
  FensterDaten fenster;
  std::vector<GraphClass*> kurven;
};

// Stores the 10 million samples of one signal sample by sample, the last flush included.
void Speichern10Mio(SpeicherFenster& w) {
  GraphClass* k = w.kurven.front();
  for (std::uint32_t i = 0; i < kSpeicherWerte; ++i) {
    std::uint32_t s;
    std::uint16_t ms;
    Zeit(i, s, ms);
    k->WertHinzufuegen(i & 0xFFFFu, s, ms);
  }
  k->PufferSchreiben();
}

void BM_Speichern10Mio(benchmark::State& state) {
  const WartenderFaden faden;  // before anything is measured
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<SpeicherFenster>("speichern", 1);
    state.ResumeTiming();
    Speichern10Mio(*w);
    state.PauseTiming();
    if (!w->Vollstaendig(kSpeicherWerte)) state.SkipWithError("value file incomplete");
    state.counters["Bereiche"] = w->fenster.BereichAnzahl();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Speichern10Mio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The flushes the storing path makes: every 5000 samples, and at each new range (the first
// range opens at 29980 shown samples, every later one when it holds 29001 records while an
// older range is shown).
std::vector<std::uint32_t> SchreibPlan() {
  std::vector<std::uint32_t> plan;
  std::uint32_t pos = 0, grenze = 29980;
  std::uint32_t seitFlush = 0;
  for (std::uint32_t i = 0; i < kSpeicherWerte; ++i) {
    ++seitFlush;
    pos = i + 1;
    if (pos == grenze) {
      plan.push_back(seitFlush);
      seitFlush = 0;
      grenze += 29001;
    } else if (seitFlush == 5000) {
      plan.push_back(seitFlush);
      seitFlush = 0;
    }
  }
  if (seitFlush) plan.push_back(seitFlush);
  return plan;
}

// The buffers of the file-work side: one record buffer per value file and the marks.
struct DateiPuffer {
  explicit DateiPuffer(std::uint32_t dateien)
      : saetze(dateien, std::vector<std::uint8_t>(5000 * 10, 0)), marken(5000 * 2, 0) {}
  std::vector<std::vector<std::uint8_t>> saetze;
  std::vector<std::uint8_t> marken;
};

// The same .GRA and Flags.bin bytes in the same flushes, with the same system calls.
void NurDateiarbeit10Mio(const std::vector<std::uint32_t>& plan, const std::string& ordner, DateiPuffer& p) {
  std::vector<std::uint8_t>& saetze = p.saetze[0];
  const std::vector<std::uint8_t>& marken = p.marken;
  std::uint32_t i = 0;
  for (std::uint32_t n : plan) {
    for (std::uint32_t j = 0; j < n; ++j, ++i) {
      std::uint32_t s;
      std::uint16_t ms;
      Zeit(i, s, ms);
      signale::GraSatzKodieren(signale::GraSatz{s, ms, i & 0xFFFFu}, saetze.data() + j * 10);
    }
    Anhaengen(ordner + "MW10.GRA", saetze.data(), std::size_t{n} * 10);
    Anhaengen(ordner + "Flags.bin", marken.data(), std::size_t{n} * 2);
  }
}

void BM_NurDateiarbeit10Mio(benchmark::State& state) {
  const WartenderFaden faden;  // before anything is measured
  const std::vector<std::uint32_t> plan = SchreibPlan();
  DateiPuffer puffer(1);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string ordner = FrischerOrdner("datei");
    state.ResumeTiming();
    NurDateiarbeit10Mio(plan, ordner, puffer);
  }
}
BENCHMARK(BM_NurDateiarbeit10Mio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Both in turns in each iteration (so that a busy machine meets both alike); counters: the best
// time of each in ms and their ratio (storing / file work; the goal is at most 1.5). The fresh
// folder and the buffers of each (the window, see SpeicherFenster) are made outside the time.
// A second thread waits meanwhile (see WartenderFaden), as the program's threads always exist.
void BM_SpeichernNebeneinander10Mio(benchmark::State& state) {
  const WartenderFaden faden;  // before anything is measured
  const std::vector<std::uint32_t> plan = SchreibPlan();
  DateiPuffer puffer(1);
  using Uhr = std::chrono::steady_clock;
  double datei = 1e300, speichern = 1e300;
  for (auto _ : state) {
    const std::string dateiOrdner = FrischerOrdner("datei");
    auto t0 = Uhr::now();
    NurDateiarbeit10Mio(plan, dateiOrdner, puffer);
    datei = std::min(datei, std::chrono::duration<double, std::milli>(Uhr::now() - t0).count());
    auto w = std::make_unique<SpeicherFenster>("speichern", 1);
    t0 = Uhr::now();
    Speichern10Mio(*w);
    speichern = std::min(speichern, std::chrono::duration<double, std::milli>(Uhr::now() - t0).count());
    if (!w->Vollstaendig(kSpeicherWerte)) state.SkipWithError("value file incomplete");
  }
  state.counters["Datei_ms"] = datei;
  state.counters["Speichern_ms"] = speichern;
  state.counters["Verhaeltnis"] = speichern / datei;
}
BENCHMARK(BM_SpeichernNebeneinander10Mio)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ---- 1b. The same 10 million samples as the read cycle stores them: ten signals, one million
// read cycles, each cycle's samples stored at once (GraphClass::WerteHinzufuegen).

constexpr std::uint32_t kZyklusSignale = 10;
constexpr std::uint32_t kZyklen = kSpeicherWerte / kZyklusSignale;

std::uint32_t ZyklusWert(std::uint32_t i, std::uint32_t k) { return (i + 7 * k) & 0xFFFFu; }

// Stores the ten signals' samples cycle by cycle, the last flushes included.
void SpeichernLesezyklen10Mio(SpeicherFenster& f) {
  std::vector<GraphClass::KurvenWert> werte;
  for (GraphClass* k : f.kurven) werte.push_back({k, 0});
  for (std::uint32_t i = 0; i < kZyklen; ++i) {
    std::uint32_t s;
    std::uint16_t ms;
    Zeit(i, s, ms);
    for (std::uint32_t k = 0; k < kZyklusSignale; ++k) werte[k].wert = ZyklusWert(i, k);
    GraphClass::WerteHinzufuegen(f.fenster, werte, s, ms);
  }
  for (GraphClass* k : f.kurven) k->PufferSchreiben();
}

void BM_SpeichernLesezyklen10Mio(benchmark::State& state) {
  const WartenderFaden faden;  // before anything is measured
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<SpeicherFenster>("zyklen", kZyklusSignale);
    state.ResumeTiming();
    SpeichernLesezyklen10Mio(*w);
    state.PauseTiming();
    if (!w->Vollstaendig(kZyklen)) state.SkipWithError("value file incomplete");
    state.counters["Bereiche"] = w->fenster.BereichAnzahl();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SpeichernLesezyklen10Mio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The read cycles at which the first signal opens a new range (see SchreibPlan); then every
// signal writes what it holds.
std::vector<std::uint32_t> BereichsZyklen() {
  std::vector<std::uint32_t> z;
  for (std::uint32_t grenze = 29980; grenze <= kZyklen; grenze += 29001) z.push_back(grenze - 1);
  return z;
}

// The same records of the ten value files and Flags.bin in the same flushes: each signal every
// 5000 of its samples and all of them at a new range, with the same system calls.
void NurDateiarbeitLesezyklen10Mio(const std::string& ordner, DateiPuffer& p) {
  const std::vector<std::uint32_t> bereichsZyklen = BereichsZyklen();
  std::vector<std::string> namen;
  for (std::uint32_t k = 0; k < kZyklusSignale; ++k) namen.push_back(ZyklusOperand(k) + ".GRA");
  std::vector<std::vector<std::uint8_t>>& saetze = p.saetze;
  const std::vector<std::uint8_t>& marken = p.marken;
  {
    std::vector<std::string> pfade;
    for (const auto& n : namen) pfade.push_back(ordner + n);
    const std::string flags = ordner + "Flags.bin";
    std::vector<std::uint32_t> anzahl(kZyklusSignale, 0);
    auto schreiben = [&](std::uint32_t k) {
      Anhaengen(pfade[k], saetze[k].data(), std::size_t{anzahl[k]} * 10);
      if (k == 0) Anhaengen(flags, marken.data(), std::size_t{anzahl[k]} * 2);
      anzahl[k] = 0;
    };
    std::size_t naechsterBereich = 0;
    for (std::uint32_t i = 0; i < kZyklen; ++i) {
      std::uint32_t s;
      std::uint16_t ms;
      Zeit(i, s, ms);
      for (std::uint32_t k = 0; k < kZyklusSignale; ++k) {
        signale::GraSatzKodieren(signale::GraSatz{s, ms, ZyklusWert(i, k)},
                                 saetze[k].data() + anzahl[k] * 10);
        ++anzahl[k];
        if (k == 0 && naechsterBereich < bereichsZyklen.size() && bereichsZyklen[naechsterBereich] == i) {
          ++naechsterBereich;
          for (std::uint32_t j = 0; j < kZyklusSignale; ++j) {
            if (anzahl[j] > 0) schreiben(j);
          }
        } else if (anzahl[k] == 5000) {
          schreiben(k);
        }
      }
    }
    for (std::uint32_t k = 0; k < kZyklusSignale; ++k) {
      if (anzahl[k] > 0) schreiben(k);
    }
  }
}
void BM_NurDateiarbeitLesezyklen10Mio(benchmark::State& state) {
  const WartenderFaden faden;  // before anything is measured
  DateiPuffer puffer(kZyklusSignale);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string ordner = FrischerOrdner("zyklen_datei");
    state.ResumeTiming();
    NurDateiarbeitLesezyklen10Mio(ordner, puffer);
  }
}
BENCHMARK(BM_NurDateiarbeitLesezyklen10Mio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Both in turns in each iteration, as BM_SpeichernNebeneinander10Mio does for one signal. Besides
// the wall times, the CPU time of the measuring thread (user and kernel) of each: their ratio
// stays readable on a machine busy with other work.
void BM_SpeichernLesezyklenNebeneinander10Mio(benchmark::State& state) {
  const WartenderFaden faden;  // before anything is measured
  using Uhr = std::chrono::steady_clock;
  DateiPuffer puffer(kZyklusSignale);
  double datei = 1e300, speichern = 1e300, dateiCpu = 1e300, speichernCpu = 1e300;
  for (auto _ : state) {
    const std::string dateiOrdner = FrischerOrdner("zyklen_datei");
    auto t0 = Uhr::now();
    double c0 = bench::FadenCpuMs();
    NurDateiarbeitLesezyklen10Mio(dateiOrdner, puffer);
    dateiCpu = std::min(dateiCpu, bench::FadenCpuMs() - c0);
    datei = std::min(datei, std::chrono::duration<double, std::milli>(Uhr::now() - t0).count());
    auto w = std::make_unique<SpeicherFenster>("zyklen", kZyklusSignale);
    t0 = Uhr::now();
    c0 = bench::FadenCpuMs();
    SpeichernLesezyklen10Mio(*w);
    speichernCpu = std::min(speichernCpu, bench::FadenCpuMs() - c0);
    speichern = std::min(speichern, std::chrono::duration<double, std::milli>(Uhr::now() - t0).count());
    if (!w->Vollstaendig(kZyklen)) state.SkipWithError("value file incomplete");
  }
  state.counters["Datei_ms"] = datei;
  state.counters["Speichern_ms"] = speichern;
  state.counters["Verhaeltnis"] = speichern / datei;
  state.counters["Verhaeltnis_cpu"] = speichernCpu / dateiCpu;
}
BENCHMARK(BM_SpeichernLesezyklenNebeneinander10Mio)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ---- 2. Loading the last range of a big and of a small value file --------------------------

// A window folder with MW10.GRA of n records (10 ms apart, a pause every 100000) and Flags.bin.
std::string WertdateiOrdner(std::uint32_t n) {
  const std::string ordner = kWurzel + "datei_" + std::to_string(n) + "/";
  const std::string gra = ordner + "MW10.GRA";
  if (signale::DateiGroesse(gra).value_or(0) == std::uint64_t{n} * 10 &&
      signale::DateiGroesse(ordner + "Flags.bin").value_or(0) == std::uint64_t{n} * 2) {
    return ordner;
  }
  fs::create_directories(ordner);
  std::FILE* f = std::fopen(gra.c_str(), "wb");
  std::vector<std::uint8_t> b(65536 * 10);
  for (std::uint32_t i = 0; i < n;) {
    std::uint32_t m = std::min<std::uint32_t>(65536, n - i);
    for (std::uint32_t j = 0; j < m; ++j, ++i) {
      std::uint64_t t = std::uint64_t{i} * 10;
      signale::GraSatz s{kBasis + static_cast<std::uint32_t>(t / 1000), static_cast<std::uint16_t>(t % 1000),
                         (i * 7) & 0xFFFFu};
      if (i % 100000 == 99999) s = signale::GraSatz{signale::kPauseSekunden, 0xFFFF, 0};
      signale::GraSatzKodieren(s, b.data() + j * 10);
    }
    std::fwrite(b.data(), 10, m, f);
  }
  std::fclose(f);
  f = std::fopen((ordner + "Flags.bin").c_str(), "wb");
  std::vector<std::uint8_t> null(65536 * 2, 0);
  for (std::uint32_t i = 0; i < n; i += 65536) {
    std::fwrite(null.data(), 2, std::min<std::uint32_t>(65536, n - i), f);
  }
  std::fclose(f);
  return ordner;
}

void BM_BereichLadenAmEnde(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string ordner = WertdateiOrdner(n);
  FensterDaten fenster(ordner);
  GraphClass* k = fenster.KurveHinzufuegen(Kurve(&fenster, "MW10"));
  for (auto _ : state) {
    if (!k->BereichLaden(k->GraPfad(), n - 29999, 29999, true)) state.SkipWithError("load");
    benchmark::DoNotOptimize(k->AnzeigeAnzahl());
  }
}
BENCHMARK(BM_BereichLadenAmEnde)->Arg(100000)->Arg(20000000)->Unit(benchmark::kMicrosecond);

// ---- 3. Every range of a 200 MB value file, loaded one after the other, against reading the
// same bytes of the value file and of Flags.bin with open / pread / close for each range.

constexpr std::uint32_t kGross = 20000000;
constexpr std::int64_t kGrossBytes = std::int64_t{kGross} * 10;

// Every range loaded into the display buffer of `k`, the window's only (so first) signal: its
// marks are read from Flags.bin too.
void AlleBereicheLaden(benchmark::State& state, GraphClass* k) {
  for (std::uint32_t erster = 0; erster < kGross; erster += signale::kMaxLadeSaetze) {
    if (!k->BereichLaden(k->GraPfad(), erster, signale::kMaxLadeSaetze, true)) state.SkipWithError("load");
    benchmark::DoNotOptimize(k->AnzeigeAnzahl());
  }
}

// `n` bytes of `pfad` from `pos` on with open / pread / close; the bytes read.
std::uint64_t OeffnenLesenSchliessen(const std::string& pfad, char* ziel, std::size_t n, std::uint64_t pos) {
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  const ssize_t r = ::pread(fd, ziel, n, static_cast<off_t>(pos));
  ::close(fd);
  return r > 0 ? static_cast<std::uint64_t>(r) : 0;
}

// The reference for loading every range: for each range the same bytes a load needs, the
// records of the value file and their marks in Flags.bin, each file opened, read with one pread
// and closed again.
struct BereichsReferenz {
  std::string gra, flags;
  std::vector<char> saetze = std::vector<char>(std::size_t{signale::kMaxLadeSaetze} * 10);
  std::vector<char> marken = std::vector<char>(std::size_t{signale::kMaxLadeSaetze} * 2);

  explicit BereichsReferenz(const std::string& ordner) : gra(ordner + "MW10.GRA"), flags(ordner + "Flags.bin") {}

  void AlleLesen() {
    std::uint64_t summe = 0;
    for (std::uint64_t erster = 0; erster < kGross; erster += signale::kMaxLadeSaetze) {
      const std::size_t n = std::min<std::uint64_t>(signale::kMaxLadeSaetze, kGross - erster);
      summe += OeffnenLesenSchliessen(gra, saetze.data(), n * 10, erster * 10);
      summe += OeffnenLesenSchliessen(flags, marken.data(), n * 2, erster * 2);
    }
    if (summe != std::uint64_t{kGross} * 12) std::abort();
    benchmark::DoNotOptimize(summe);
  }
};

void BM_AlleBereicheLaden200MB(benchmark::State& state) {
  const std::string ordner = WertdateiOrdner(kGross);
  FensterDaten fenster(ordner);
  GraphClass* k = fenster.KurveHinzufuegen(Kurve(&fenster, "MW10"));
  for (auto _ : state) AlleBereicheLaden(state, k);
  state.SetBytesProcessed(state.iterations() * kGrossBytes);
}
BENCHMARK(BM_AlleBereicheLaden200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlleBereichePread200MB(benchmark::State& state) {
  BereichsReferenz ref(WertdateiOrdner(kGross));
  for (auto _ : state) ref.AlleLesen();
  state.SetBytesProcessed(state.iterations() * kGrossBytes);
}
BENCHMARK(BM_AlleBereichePread200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

double MedianVon(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// Both in turns in each iteration (which goes first alternates), each from the same cache state,
// so that a busy machine slows both alike; cold: the value file and Flags.bin dropped from the
// page cache before each. Counters: the median and best time of each in ms, and the loads' time
// relative to the reference's: the median of the rounds' ratios (goal at most 1.25) and the ratio
// of the best times.
void AlleBereicheNebeneinander(benchmark::State& state, bool kalt) {
  const std::string ordner = WertdateiOrdner(kGross);
  FensterDaten fenster(ordner);
  GraphClass* k = fenster.KurveHinzufuegen(Kurve(&fenster, "MW10"));
  BereichsReferenz ref(ordner);
  using Uhr = std::chrono::steady_clock;
  std::vector<double> refMs, ladenMs, verhaeltnis;
  auto messen = [&](auto&& arbeit) {
    if (kalt) {
      bench::AusDemCache(ref.gra);
      bench::AusDemCache(ref.flags);
    }
    const auto t0 = Uhr::now();
    arbeit();
    return std::chrono::duration<double, std::milli>(Uhr::now() - t0).count();
  };
  // One untimed pass of each first: the warm rounds start with both files in the page cache.
  if (!kalt) {
    ref.AlleLesen();
    AlleBereicheLaden(state, k);
  }
  for (auto _ : state) {
    double r = 0, l = 0;
    if (refMs.size() % 2 == 0) {
      r = messen([&] { ref.AlleLesen(); });
      l = messen([&] { AlleBereicheLaden(state, k); });
    } else {
      l = messen([&] { AlleBereicheLaden(state, k); });
      r = messen([&] { ref.AlleLesen(); });
    }
    refMs.push_back(r);
    ladenMs.push_back(l);
    verhaeltnis.push_back(l / r);
  }
  const double bestRef = *std::min_element(refMs.begin(), refMs.end());
  const double bestLaden = *std::min_element(ladenMs.begin(), ladenMs.end());
  state.counters["Ref_ms"] = MedianVon(refMs);
  state.counters["Laden_ms"] = MedianVon(ladenMs);
  state.counters["Ref_best_ms"] = bestRef;
  state.counters["Laden_best_ms"] = bestLaden;
  state.counters["Laden_x"] = MedianVon(verhaeltnis);
  state.counters["Laden_best_x"] = bestLaden / bestRef;
}
void BM_AlleBereicheNebeneinander200MB(benchmark::State& state) { AlleBereicheNebeneinander(state, false); }
void BM_AlleBereicheNebeneinander200MBKalt(benchmark::State& state) { AlleBereicheNebeneinander(state, true); }
BENCHMARK(BM_AlleBereicheNebeneinander200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_AlleBereicheNebeneinander200MBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- 4. Scanning a 200 MB value file against reading it, warm and cold --------------------

// Drops the file from the page cache (its pages are clean after the sync).
void AusDemCacheNehmen(const std::string& pfad) {
  const int fd = ::open(pfad.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

template <class F>
void Gross(benchmark::State& state, bool kalt, F&& lauf) {
  const std::string gra = WertdateiOrdner(kGross) + "MW10.GRA";
  for (auto _ : state) {
    if (kalt) {
      state.PauseTiming();
      AusDemCacheNehmen(gra);
      state.ResumeTiming();
    }
    lauf(gra);
  }
  state.SetBytesProcessed(state.iterations() * kGrossBytes);
}

// Every record decoded where it lies: the sum of the values of the records that are no pause.
void Scannen(benchmark::State& state, bool kalt) {
  Gross(state, kalt, [&](const std::string& gra) {
    signale::GraScanner scanner(gra);
    std::uint64_t summe = 0, saetze = 0;
    scanner.Durchlaufen([&](const signale::GraSaetze& b) {
      std::uint64_t s = 0;  // a local the compiler keeps in a register
      for (std::uint32_t i = 0; i < b.Anzahl(); ++i) {
        if (!b.Pause(i)) s += b.Wert(i);
      }
      summe += s;
      saetze += b.Anzahl();
      return true;
    });
    if (saetze != kGross) state.SkipWithError("short scan");
    benchmark::DoNotOptimize(summe);
  });
}

void BereicheErmitteln(benchmark::State& state, bool kalt) {
  const std::string ordner = WertdateiOrdner(kGross);
  FensterDaten fenster(ordner);
  GraphClass* k = fenster.KurveHinzufuegen(Kurve(&fenster, "MW10"));
  Gross(state, kalt, [&](const std::string& gra) {
    double mn = 0, mx = 0;
    if (!k->BereicheErmitteln(gra, 29999, 86400000, mn, mx)) state.SkipWithError("scan");
    benchmark::DoNotOptimize(mx);
  });
  state.counters["Bereiche"] = fenster.BereichAnzahl();
}

void Sequenziell(benchmark::State& state, bool kalt) {
  std::vector<char> b(1 << 20);
  Gross(state, kalt, [&](const std::string& gra) {
    const int fd = ::open(gra.c_str(), O_RDONLY);
    std::uint64_t summe = 0;
    ssize_t r;
    while ((r = ::read(fd, b.data(), b.size())) > 0) summe += static_cast<std::uint64_t>(r);
    ::close(fd);
    benchmark::DoNotOptimize(summe);
  });
}

void BM_Scanner200MB(benchmark::State& state) { Scannen(state, false); }
void BM_BereicheErmitteln200MB(benchmark::State& state) { BereicheErmitteln(state, false); }
void BM_Sequenziell200MBLesen(benchmark::State& state) { Sequenziell(state, false); }
void BM_Scanner200MBKalt(benchmark::State& state) { Scannen(state, true); }
void BM_BereicheErmitteln200MBKalt(benchmark::State& state) { BereicheErmitteln(state, true); }
void BM_Sequenziell200MBLesenKalt(benchmark::State& state) { Sequenziell(state, true); }
BENCHMARK(BM_Scanner200MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BereicheErmitteln200MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sequenziell200MBLesen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scanner200MBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BereicheErmitteln200MBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sequenziell200MBLesenKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Side by side in each iteration, each from the same cache state (so that a busy machine slows
// all of them alike): the file read front to back as it is, the same read with the same work per
// record as the scanner's caller below does (the sum of the values that are no pause), the scanner
// with that work, and the range rebuild. The scanner is measured against the read with the same
// work: what is compared is how fast each gets the records to the caller. Counters: the best time
// of each in ms, the scanner's speed relative to that read (goal at least 0.8) and the rebuild's
// relative to the bare read.
std::uint64_t WerteSumme(const std::uint8_t* p, std::size_t saetze) {
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < saetze; ++i, p += signale::kSatzGroesse) {
    if (!signale::IstPause(signale::U32Lesen(p))) s += signale::U32Lesen(p + 6);
  }
  return s;
}

void Nebeneinander(benchmark::State& state, bool kalt) {
  const std::string ordner = WertdateiOrdner(kGross);
  const std::string gra = ordner + "MW10.GRA";
  FensterDaten fenster(ordner);
  GraphClass* k = fenster.KurveHinzufuegen(Kurve(&fenster, "MW10"));
  std::vector<std::uint8_t> puffer(std::size_t{104857} * signale::kSatzGroesse);  // whole records, ~1 MB
  double lesen = 1e300, lesenSumme = 1e300, scannen = 1e300, ermitteln = 1e300;
  auto messen = [&](double& best, auto&& lauf) {
    if (kalt) AusDemCacheNehmen(gra);
    const auto t0 = std::chrono::steady_clock::now();
    lauf();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  auto lesenMit = [&](bool summieren) {
    const int fd = ::open(gra.c_str(), O_RDONLY);
    std::uint64_t summe = 0;
    ssize_t r;
    while ((r = ::read(fd, puffer.data(), puffer.size())) > 0) {
      summe += summieren ? WerteSumme(puffer.data(), static_cast<std::size_t>(r) / signale::kSatzGroesse)
                         : static_cast<std::uint64_t>(r);
    }
    ::close(fd);
    benchmark::DoNotOptimize(summe);
  };
  for (auto _ : state) {
    messen(lesen, [&] { lesenMit(false); });
    messen(lesenSumme, [&] { lesenMit(true); });
    messen(scannen, [&] {
      signale::GraScanner scanner(gra);
      std::uint64_t summe = 0;
      scanner.Durchlaufen([&](const signale::GraSaetze& b) {
        summe += WerteSumme(b.Daten(), b.Anzahl());
        return true;
      });
      benchmark::DoNotOptimize(summe);
    });
    messen(ermitteln, [&] {
      double mn = 0, mx = 0;
      if (!k->BereicheErmitteln(gra, 29999, 86400000, mn, mx)) state.SkipWithError("scan");
    });
  }
  state.counters["Lesen_ms"] = lesen;
  state.counters["LesenSumme_ms"] = lesenSumme;
  state.counters["Scanner_ms"] = scannen;
  state.counters["Ermitteln_ms"] = ermitteln;
  state.counters["Scanner_x"] = lesenSumme / scannen;
  state.counters["Ermitteln_x"] = lesen / ermitteln;
}
void BM_Nebeneinander200MB(benchmark::State& state) { Nebeneinander(state, false); }
void BM_Nebeneinander200MBKalt(benchmark::State& state) { Nebeneinander(state, true); }
BENCHMARK(BM_Nebeneinander200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Nebeneinander200MBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
