// The text export against writing the same bytes: 5 signals of 20 million records each (WORD,
// INT, DWORD, FLOAT, DINT) exported to one file, beside a plain write of as many bytes in the
// same 1 MB pieces. Memory is reported as the growth of the peak resident size during the export.
// Also the measured-point table opened on 500 and on 50,000 records.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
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
