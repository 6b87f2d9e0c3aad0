#pragma once
// Large value files for the benchmarks that read whole files, and dropping a file from the page
// cache for the cold runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GraDatei.h"
#include "Messpunkt.h"

namespace bench {

// `name` in the temporary folder: `saetze` records 10 ms apart holding k mod `modul`. Made once
// and kept for later runs (a file of the right size is taken as it is).
inline std::string GrosseWertedatei(const std::string& name, std::uint64_t saetze, std::uint32_t modul) {
  const std::string p = (std::filesystem::temp_directory_path() / name).string();
  if (signale::DateiGroesse(p).value_or(0) == saetze * signale::kSatzGroesse) return p;
  std::vector<std::uint8_t> block(1'000'000 * signale::kSatzGroesse);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  for (std::uint64_t b = 0; b < saetze / 1'000'000; ++b) {
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
      const std::uint64_t k = b * 1'000'000 + i;
      signale::GraSatzKodieren({733'000'000u + static_cast<std::uint32_t>(k / 100),
                                static_cast<std::uint16_t>(k % 100 * 10), static_cast<std::uint32_t>(k % modul)},
                               block.data() + std::size_t{i} * signale::kSatzGroesse);
    }
    std::fwrite(block.data(), 1, block.size(), f);
  }
  std::fclose(f);
  return p;
}

inline void AusDemCache(const std::string& p) {
  int fd = ::open(p.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// The baseline of the whole-file benchmarks: `p` read front to back in 1 MB pieces with read(2).
inline void SequentiellLesen(benchmark::State& state, const std::string& p, bool kalt) {
  std::vector<char> puffer(1 << 20);
  std::uint64_t bytes = 0;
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
    bytes += summe;
    benchmark::DoNotOptimize(summe);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace bench
