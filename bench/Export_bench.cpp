// The text export against writing the same bytes: 5 signals of 20 million records each (WORD,
// INT, DWORD, FLOAT, DINT) exported to one file, beside a plain write of as many bytes in the
// same 1 MB pieces. Memory is reported as the growth of the peak resident size during the export.
// One signal of 21 million records (WORD) exported against writing the same bytes in the same
// pieces, in interleaved rounds. Also the measured-point table opened on 500 and on 50,000 records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AsciiExport.h"
#include "GraDatei.h"
#include "Messpunkt.h"
#include "MesspunkteTabelleDlg.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSaetze = 20'000'000;
constexpr int kTypen[5] = {3, 6, 4, 5, 7};

struct ExportAufbau {
  std::string ordner;
  std::vector<std::string> dateien;
  ExportAufbau() {
    ordner = (fs::temp_directory_path() / "zantro_export_bench/").string();
    fs::create_directories(ordner);
    std::vector<std::uint8_t> block(1'000'000 * signale::kSatzGroesse);
    for (int s = 0; s < 5; ++s) {
      const std::string pfad = ordner + "S" + std::to_string(s) + ".GRA";
      dateien.push_back(pfad);
      if (signale::DateiGroesse(pfad).value_or(0) == std::uint64_t{kSaetze} * signale::kSatzGroesse) continue;
      std::FILE* f = std::fopen(pfad.c_str(), "wb");
      for (std::uint32_t b = 0; b < kSaetze / 1'000'000; ++b) {
        for (std::uint32_t i = 0; i < 1'000'000; ++i) {
          const std::uint32_t k = b * 1'000'000 + i;
          const std::uint32_t t = k * 10;
          signale::GraSatzKodieren({733'000'000u + t / 1000, static_cast<std::uint16_t>(t % 1000),
                                    s == 3 ? 0x3FC00000u + (k & 0xFFFF) : k * 7919u},
                                   block.data() + std::size_t{i} * signale::kSatzGroesse);
        }
        std::fwrite(block.data(), 1, block.size(), f);
      }
      std::fclose(f);
    }
  }
};

ExportAufbau& Aufbau() {
  static ExportAufbau a;
  return a;
}

long SpitzeKb() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

std::uint64_t g_exportBytes = 0;

void BM_TextExport5x20Mio(benchmark::State& state) {
  ExportAufbau& a = Aufbau();
  analyse::ExportAuftrag auftrag;
  auftrag.zielPfad = a.ordner + analyse::kExportDateiName;
  for (int s = 0; s < 5; ++s) auftrag.signale.push_back({a.dateien[s], kTypen[s], "S" + std::to_string(s)});
  auftrag.zeichen = analyse::ExportZeichenAus("\"", ";");
  auftrag.kopfDatum = "Date";
  auftrag.kopfZeit = "Time";
  auftrag.satzAnzahl = kSaetze;
  const long vorher = SpitzeKb();
  for (auto _ : state) {
    auto b = analyse::AsciiExportSchreiben(auftrag, {});
    if (b.ergebnis != analyse::ExportErgebnis::Fertig) state.SkipWithError("export failed");
  }
  g_exportBytes = signale::DateiGroesse(auftrag.zielPfad).value_or(0);
  state.counters["MB"] = static_cast<double>(g_exportBytes) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(SpitzeKb() - vorher) / 1024.0;
}

// As many bytes as the export wrote, in the same 1 MB pieces, through the same kind of file.
void BM_GleicheBytesSchreiben(benchmark::State& state) {
  ExportAufbau& a = Aufbau();
  if (g_exportBytes == 0) g_exportBytes = 2'400'000'000ull;
  std::vector<char> stueck(1 << 20, 'x');
  const std::string pfad = a.ordner + "gleich.csv";
  for (auto _ : state) {
    std::FILE* f = std::fopen(pfad.c_str(), "wb");
    for (std::uint64_t n = 0; n < g_exportBytes; n += stueck.size()) {
      std::fwrite(stueck.data(), 1, std::min<std::uint64_t>(stueck.size(), g_exportBytes - n), f);
    }
    std::fclose(f);
  }
  fs::remove(pfad);
}

BENCHMARK(BM_TextExport5x20Mio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GleicheBytesSchreiben)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One WORD signal of 21 million records, 10 ms apart, its value file in the page cache.
constexpr std::uint32_t kSaetze21 = 21'000'000;

std::string WortDatei21() {
  const std::string pfad = Aufbau().ordner + "W21.GRA";
  if (signale::DateiGroesse(pfad).value_or(0) != std::uint64_t{kSaetze21} * signale::kSatzGroesse) {
    std::vector<std::uint8_t> block(1'000'000 * signale::kSatzGroesse);
    std::FILE* f = std::fopen(pfad.c_str(), "wb");
    for (std::uint32_t b = 0; b < kSaetze21 / 1'000'000; ++b) {
      for (std::uint32_t i = 0; i < 1'000'000; ++i) {
        const std::uint32_t k = b * 1'000'000 + i;
        const std::uint32_t t = k * 10;
        signale::GraSatzKodieren({733'000'000u + t / 1000, static_cast<std::uint16_t>(t % 1000), (k * 7919u) & 0xFFFFu},
                                 block.data() + std::size_t{i} * signale::kSatzGroesse);
      }
      std::fwrite(block.data(), 1, block.size(), f);
    }
    std::fclose(f);
  }
  return pfad;
}

double Sekunden(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of: the export of the one signal (the dialog's delimiter and separator), then writing
// as many bytes in the same pieces (the sizes of the export's own write calls, taken through its
// write limit, which takes every byte) with plain write() into a file of the same folder, opened
// the same way. The reference writes from one buffer holding the export's first
// bytes. Export_x: the median of the rounds' export time over their writing time; best_x: the
// best export over the best writing. A first round of each is not counted (warm page cache).
// Both files are removed before each is written again, outside the time taken, so that neither
// pays for dropping the pages of the last round's file.
void BM_TextExport1x21MioGegenSchreiben(benchmark::State& state) {
  const std::string quelle = WortDatei21();
  const std::string ordner = Aufbau().ordner;
  std::vector<std::size_t> stuecke;
  stuecke.reserve(1 << 16);
  analyse::ExportAuftrag auftrag;
  auftrag.zielPfad = ordner + "W21_EXPORT.CSV";
  auftrag.signale.push_back({quelle, 3, "MW10"});
  auftrag.zeichen = analyse::ExportZeichenAus("\"", ";");
  auftrag.kopfDatum = "Date";
  auftrag.kopfZeit = "Time";
  auftrag.satzAnzahl = kSaetze21;
  auftrag.schreibGrenze = [&stuecke](std::size_t n) {
    stuecke.push_back(n);
    return n;
  };
  const std::string gleichPfad = ordner + "W21_gleich.csv";
  std::vector<char> inhalt;

  auto Exportieren = [&]() -> double {
    stuecke.clear();
    fs::remove(auftrag.zielPfad);
    const auto t0 = std::chrono::steady_clock::now();
    const auto b = analyse::AsciiExportSchreiben(auftrag, {});
    const double t = Sekunden(std::chrono::steady_clock::now() - t0);
    if (b.ergebnis != analyse::ExportErgebnis::Fertig || b.zeilen != kSaetze21) state.SkipWithError("export failed");
    return t;
  };
  auto Schreiben = [&]() -> double {
    fs::remove(gleichPfad);
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(gleichPfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (std::size_t n : stuecke) {
      if (::write(fd, inhalt.data(), n) != static_cast<ssize_t>(n)) state.SkipWithError("write failed");
    }
    ::close(fd);
    return Sekunden(std::chrono::steady_clock::now() - t0);
  };

  const int runden = static_cast<int>(state.range(0));
  std::vector<double> export_s, schreiben_s;
  for (auto _ : state) {
    Exportieren();
    const std::size_t groesstes = *std::max_element(stuecke.begin(), stuecke.end());
    inhalt.assign(groesstes, '\0');
    std::FILE* f = std::fopen(auftrag.zielPfad.c_str(), "rb");
    if (std::fread(inhalt.data(), 1, inhalt.size(), f) != inhalt.size()) state.SkipWithError("short read");
    std::fclose(f);
    Schreiben();
    for (int r = 0; r < runden; ++r) {
      export_s.push_back(Exportieren());
      schreiben_s.push_back(Schreiben());
    }
  }
  std::uint64_t bytes = 0;
  for (std::size_t n : stuecke) bytes += n;
  std::vector<double> verhaeltnis;
  for (std::size_t r = 0; r < export_s.size(); ++r) verhaeltnis.push_back(export_s[r] / schreiben_s[r]);
  state.counters["export_s"] = Median(export_s);
  state.counters["schreiben_s"] = Median(schreiben_s);
  state.counters["Export_x"] = Median(verhaeltnis);
  state.counters["best_x"] = *std::min_element(export_s.begin(), export_s.end()) /
                             *std::min_element(schreiben_s.begin(), schreiben_s.end());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["writes"] = static_cast<double>(stuecke.size());
  fs::remove(auftrag.zielPfad);
  fs::remove(gleichPfad);
}
BENCHMARK(BM_TextExport1x21MioGegenSchreiben)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

QApplication& App() {
  static int argc = 1;
  static char name[] = "zantro_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// Opening the table (reading the records, building the grid, showing it) with its default count
// on a signal of 500 records and on one of 20 million (50,000 rows shown).
void BM_MesspunkteTabelleOeffnen(benchmark::State& state) {
  App();
  ExportAufbau& a = Aufbau();
  std::string pfad = a.dateien[0];
  if (state.range(0) == 500) {
    pfad = a.ordner + "S500.GRA";
    std::vector<std::uint8_t> b(500 * signale::kSatzGroesse);
    std::FILE* q = std::fopen(a.dateien[0].c_str(), "rb");
    if (std::fread(b.data(), 1, b.size(), q) != b.size()) state.SkipWithError("short read");
    std::fclose(q);
    std::FILE* z = std::fopen(pfad.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), z);
    std::fclose(z);
  }
  for (auto _ : state) {
    analyse::TDlgMesspunkteTabelleForm dlg(nullptr, pfad, 3);
    dlg.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(dlg.Modell()->rowCount());
  }
}
BENCHMARK(BM_MesspunkteTabelleOeffnen)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
