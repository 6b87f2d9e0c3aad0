// Reading and writing one key of a settings file with 1000 keys through the profile functions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Profil.h"

namespace {

// A settings file of 10 sections with 100 keys each, in a fresh temporary folder.
std::string EinstellungsDatei() {
  static const std::string datei = [] {
    std::string vorlage = (std::filesystem::temp_directory_path() / "zantro_profil_bench_XXXXXX").string();
    const char* ordner = ::mkdtemp(vorlage.data());
    if (ordner == nullptr) std::abort();
    std::string pfad = std::string(ordner) + "/Einstellungen.ini";
    std::ofstream out(pfad, std::ios::binary);
    out << "; settings for the benchmark\r\n";
    for (int s = 0; s < 10; ++s) {
      out << "[Sektion" << s << "]\r\n";
      for (int k = 0; k < 100; ++k) out << "Schluessel" << k << "=Wert " << s << "/" << k << "\r\n";
      out << "\r\n";
    }
    out.close();
    // Files changed in the last two seconds are compared byte for byte on every access; a
    // settings file is normally older than that.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return pfad;
  }();
  return datei;
}

void BM_ProfilLesen(benchmark::State& state) {
  const std::string datei = EinstellungsDatei();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ProfilLesen("sektion7", "SCHLUESSEL73", "", 200, datei));
  }
}
BENCHMARK(BM_ProfilLesen);

void BM_ProfilLesenInt(benchmark::State& state) {
  const std::string datei = EinstellungsDatei();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ProfilLesenInt("Sektion9", "Schluessel99", 0, datei));
  }
}
BENCHMARK(BM_ProfilLesenInt);

// Each write changes the value, so every iteration writes the whole file (temporary file, flush to
// disk, rename).
void BM_ProfilSchreiben(benchmark::State& state) {
  const std::string datei = EinstellungsDatei();
  long n = 0;
  for (auto _ : state) {
    const std::string wert = std::to_string(n++ & 1);
    benchmark::DoNotOptimize(platform::ProfilSchreiben("Sektion5", "Schluessel50", wert.c_str(), datei));
  }
}
BENCHMARK(BM_ProfilSchreiben);

// A read right after our own write: the file changed less than two seconds ago, so its bytes are
// compared with the cache.
void BM_ProfilLesenNachSchreiben(benchmark::State& state) {
  const std::string datei = EinstellungsDatei();
  platform::ProfilSchreiben("Sektion5", "Schluessel50", "frisch", datei);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ProfilLesen("Sektion7", "Schluessel73", "", 200, datei));
  }
}
BENCHMARK(BM_ProfilLesenNachSchreiben);

}  // namespace
