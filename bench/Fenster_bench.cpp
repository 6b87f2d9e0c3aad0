// Opening a large signal window: 99 signals with 2 GB of recorded values in all (2,020,000
// records of 10 bytes each per signal, 10 ms apart, 68 ranges), opened the way the main window
// opens it (signal list, settings, every signal with the first range shown). Opening must read
// what the first range needs, not the recording: the counters give the bytes the process read
// (rchar of /proc/self/io) against the bytes of the value files, and the times of reading one
// whole value file and all of them stand beside it. Each is run with the files in the page
// cache and with them dropped from it first ("Kalt").
//
// The window folder is built once under /tmp/zantro_fenster_bench (about 2 GB) and kept for
// later runs; a marker file tells whether it is complete.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Bereiche.h"
#include "FensterDaten.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "Kurvenfenster.h"
#include "Messpunkt.h"
#include "ProjektBaum.h"

namespace {

namespace fs = std::filesystem;
using signale::KurvenfensterLogik;

constexpr std::uint32_t kBasis = 733000000u;
constexpr std::uint32_t kSignale = 99;
constexpr std::uint32_t kSaetze = 2020000;  // per signal: 20.2 MB, 2.0 GB for the 99
constexpr std::uint64_t kWertBytes = std::uint64_t{kSignale} * kSaetze * signale::kSatzGroesse;
const std::string kOrdner = "/tmp/zantro_fenster_bench/Fenster/";
const std::string kCrv = kOrdner + "Kurvenfenster.CRV";
const std::string kMarke = "/tmp/zantro_fenster_bench/fertig-v1-99x2020000";

std::string Operand(std::uint32_t i) { return "MW" + std::to_string(2 * i); }
std::string GraPfad(std::uint32_t i) { return kOrdner + Operand(i) + ".GRA"; }

// Record i of signal `kurve`: 10 ms apart from the base time, a WORD that differs per signal.
signale::GraSatz Satz(std::uint32_t kurve, std::uint32_t i) {
  const std::uint64_t t = std::uint64_t{i} * 10;
  return {kBasis + static_cast<std::uint32_t>(t / 1000), static_cast<std::uint16_t>(t % 1000),
          (i * (kurve + 1) + kurve * 1000) & 0xFFFFu};
}

void TextSchreiben(const std::string& pfad, const std::string& text) {
  std::ofstream f(pfad, std::ios::binary | std::ios::trunc);
  f << text;
}

// Builds the window folder with the program's own writers: value files, Flags.bin (a time gap
// every 100000 records), bereiche.dat (ranges of 29999 records as a recording leaves them), the
// description files and the settings file with the display order. False on a failed write.
bool FensterAnlegen(std::string& fehler) {
  if (fs::exists(kMarke)) return true;
  fs::remove_all("/tmp/zantro_fenster_bench");
  fs::create_directories(kOrdner);
  constexpr std::uint32_t kBlock = 200000;
  std::vector<std::uint8_t> puffer(std::size_t{kBlock} * signale::kSatzGroesse);
  std::string order = "[INIT]\r\nCreateTicks=10\r\n[ORDER]\r\n";
  for (std::uint32_t k = 0; k < kSignale; ++k) {
    for (std::uint32_t i = 0; i < kSaetze; i += kBlock) {
      const std::uint32_t n = std::min(kBlock, kSaetze - i);
      for (std::uint32_t j = 0; j < n; ++j) {
        signale::GraSatzKodieren(Satz(k, i + j), puffer.data() + std::size_t{j} * signale::kSatzGroesse);
      }
      const auto r = signale::GraSaetzeAnhaengen(GraPfad(k), puffer.data(), n);
      if (r.ergebnis != signale::SchreibErgebnis::Ok || r.geschrieben != n) {
        fehler = "writing " + GraPfad(k);
        return false;
      }
    }
    TextSchreiben(kOrdner + Operand(k) + ".INI",
                  "[INIT]\r\nD=3\r\nOperand=" + Operand(k) + "\r\nColor=255\r\nYAuto=1\r\nVisible=1\r\n");
    order += std::to_string(k) + "=" + Operand(k) + "\r\n";
  }
  TextSchreiben(kCrv, order);

  std::vector<std::uint16_t> marken(kBlock, 0);
  for (std::uint32_t i = 0; i < kSaetze; i += kBlock) {
    const std::uint32_t n = std::min(kBlock, kSaetze - i);
    for (std::uint32_t j = 0; j < n; ++j) marken[j] = (i + j) % 100000 == 50000 ? signale::kMarkeLuecke : 0;
    if (signale::FlagsAnhaengen(kOrdner + "Flags.bin", i, marken.data(), n) != signale::SchreibErgebnis::Ok) {
      fehler = "writing Flags.bin";
      return false;
    }
  }

  signale::BereichsTabelle tabelle;
  tabelle.Leeren();
  for (std::uint32_t erster = 0; erster < kSaetze; erster += signale::kMaxLadeSaetze) {
    tabelle.Anhaengen({erster, std::min(signale::kMaxLadeSaetze, kSaetze - erster), erster * 10});
  }
  std::vector<signale::Bereich> geprueft;
  if (!signale::BereicheDateiSchreiben(kOrdner + "bereiche.dat", tabelle) ||
      signale::BereicheDateiLesen(kOrdner + "bereiche.dat", kSaetze, geprueft) != signale::BereicheLesen::Ok) {
    fehler = "bereiche.dat";
    return false;
  }
  ::sync();  // clean pages, so that they can be dropped from the cache
  TextSchreiben(kMarke, "complete\n");
  return true;
}

bool Vorbereiten(benchmark::State& state) {
  static std::string fehler;
  static const bool ok = FensterAnlegen(fehler);
  if (!ok) state.SkipWithError(fehler.c_str());
  return ok;
}

// Bytes the process has read through read() and its relatives.
std::uint64_t GeleseneBytes() {
  std::ifstream f("/proc/self/io");
  std::string schluessel;
  std::uint64_t wert = 0;
  while (f >> schluessel >> wert) {
    if (schluessel == "rchar:") return wert;
  }
  return 0;
}

// Drops the files from the page cache (their pages are clean after the sync).
void AusDemCacheNehmen(const std::vector<std::string>& pfade) {
  for (const std::string& p : pfade) {
    const int fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}
std::vector<std::string> AlleDateien() {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(kOrdner)) r.push_back(e.path().string());
  return r;
}

// The window as the main window opens it: the signal list, the settings, then every signal
// with the range that the window shows first.
std::unique_ptr<KurvenfensterLogik> Oeffnen() {
  std::vector<std::string> pfade;
  for (const core::KurvenEintrag& e : core::KurvenReihenfolgeLesen(kCrv)) pfade.push_back(e.pfad);
  auto logik = std::make_unique<KurvenfensterLogik>(kCrv, nullptr, nullptr);
  logik->KurvenfensterIniLaden();
  logik->Laden(pfade);
  return logik;
}

void Pruefen(benchmark::State& state, const KurvenfensterLogik& logik) {
  const auto& d = logik.Daten();
  if (d.KurvenAnzahl() != kSignale || d.BereichAnzahl() != 68 || d.AngezeigterBereich() != 0 ||
      d.Kurve(0)->AnzeigeAnzahl() != signale::kMaxLadeSaetze ||
      d.Kurve(kSignale - 1)->AnzeigeAnzahl() != signale::kMaxLadeSaetze ||
      d.Kurve(0)->DateiSatzAnzahl() != kSaetze) {
    state.SkipWithError("the window did not open with its first range");
  }
}

void FensterOeffnen(benchmark::State& state, bool kalt) {
  if (!Vorbereiten(state)) return;
  const std::vector<std::string> dateien = AlleDateien();
  std::uint64_t gelesen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (kalt) AusDemCacheNehmen(dateien);
    const std::uint64_t vorher = GeleseneBytes();
    state.ResumeTiming();
    std::unique_ptr<KurvenfensterLogik> logik = Oeffnen();
    state.PauseTiming();
    gelesen = GeleseneBytes() - vorher;
    Pruefen(state, *logik);
    logik.reset();
    state.ResumeTiming();
  }
  state.counters["MBGelesen"] = static_cast<double>(gelesen) / 1e6;
  state.counters["MBWertedateien"] = static_cast<double>(kWertBytes) / 1e6;
  state.counters["AnteilProzent"] = 100.0 * static_cast<double>(gelesen) / static_cast<double>(kWertBytes);
}
void BM_FensterOeffnen99Signale2GB(benchmark::State& state) { FensterOeffnen(state, false); }
void BM_FensterOeffnen99Signale2GBKalt(benchmark::State& state) { FensterOeffnen(state, true); }
BENCHMARK(BM_FensterOeffnen99Signale2GB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FensterOeffnen99Signale2GBKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Reading whole value files front to back as the searches do, for comparison.
void WertedateienLesen(benchmark::State& state, std::uint32_t anzahl, bool kalt) {
  if (!Vorbereiten(state)) return;
  std::vector<std::string> pfade;
  for (std::uint32_t k = 0; k < anzahl; ++k) pfade.push_back(GraPfad(k));
  for (auto _ : state) {
    if (kalt) {
      state.PauseTiming();
      AusDemCacheNehmen(pfade);
      state.ResumeTiming();
    }
    std::uint64_t saetze = 0;
    for (const std::string& p : pfade) {
      signale::GraScanner scanner(p);
      scanner.Durchlaufen([&](const signale::GraSaetze& b) {
        saetze += b.Anzahl();
        return true;
      });
    }
    if (saetze != std::uint64_t{anzahl} * kSaetze) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::uint64_t{anzahl} * kSaetze *
                                                    signale::kSatzGroesse));
}
void BM_EineWertedateiGanzLesen(benchmark::State& state) { WertedateienLesen(state, 1, false); }
void BM_EineWertedateiGanzLesenKalt(benchmark::State& state) { WertedateienLesen(state, 1, true); }
void BM_AlleWertedateienGanzLesen(benchmark::State& state) { WertedateienLesen(state, kSignale, false); }
void BM_AlleWertedateienGanzLesenKalt(benchmark::State& state) { WertedateienLesen(state, kSignale, true); }
BENCHMARK(BM_EineWertedateiGanzLesen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EineWertedateiGanzLesenKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AlleWertedateienGanzLesen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AlleWertedateienGanzLesenKalt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
