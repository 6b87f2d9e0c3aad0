// The trigger soft controller per recorded sample: the values written into its areas and one
// cycle of an OB1 that calls twelve conditions of 100 statements each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "KelvoS7AG.h"
#include "Mc7Datei.h"
#include "SoftSps.h"

namespace {

using platform::softsps::SoftSps;
using platform::stlcomp::Mnemonik;

// Ten statements of one of three kinds: bit logic, arithmetic with a comparison, a timer with a
// conditional jump.
std::string Gruppe(int fc, int g) {
  std::string b = std::to_string(g);
  std::string m = std::to_string(fc * 20 + g);  // flags of this condition
  switch (g % 3) {
    case 0:
      return "U E " + b + ".0\nUN E " + b + ".1\nO\nU M " + m + ".2\nX E " + b + ".3\n= M " + m +
             ".0\nU(\nO E " + b + ".4\nO M " + m + ".5\n)\n";
    case 1:
      return "L EW " + b + "\nL 100\n+I\nL MW 300\n>I\n= M " + m + ".1\nL MD 320\nL L#5\n+D\nT MD 320\n";
    default:
      return "U E " + b + ".0\nL S5T#500MS\nSE T " + std::to_string(fc * 10 + g) + "\nU T " +
             std::to_string(fc * 10 + g) + "\nSPB M" + b + "\nCLR\nM" + b + ": FP M " + m + ".6\n= M " + m +
             ".7\nSET\nR M " + m + ".3\n";
  }
}

void Laden(SoftSps& sps, const std::string& quelle) {
  auto r = platform::stlcomp::QuelleUebersetzen(quelle, Mnemonik::Deutsch);
  for (const auto& b : r.bausteine) {
    std::vector<std::uint8_t> datei = platform::stlcomp::Mc7DateiErzeugen(b);
    sps.BausteinLaden(b.typ, b.nummer, datei.data(), datei.size());
  }
}

void BM_ZwoelfBedingungenEinZyklus(benchmark::State& state) {
  SoftSps sps;
  std::uint32_t uhr = 0;
  sps.UhrSetzen([&uhr] { return uhr; });
  std::string ob1 = "ORGANIZATION_BLOCK OB1\nBEGIN\nNETWORK\n";
  for (int fc = 1; fc <= 12; ++fc) {
    std::string rumpf;
    for (int g = 0; g < 10; ++g) rumpf += Gruppe(fc, g);
    Laden(sps, "FUNCTION FC" + std::to_string(fc) + "\nBEGIN\nNETWORK\n" + rumpf + "END_FUNCTION\n");
    if (!sps.BausteinVorhanden(platform::stlcomp::kBausteinFC, static_cast<std::uint16_t>(fc))) {
      state.SkipWithError("condition did not compile");
      return;
    }
    ob1 += "UC FC " + std::to_string(fc) + "\n";
  }
  Laden(sps, ob1 + "END_ORGANIZATION_BLOCK\n");
  sps.Starten();
  std::uint32_t wert = 0;
  for (auto _ : state) {
    // What a sample of a recording with four signals hands on before the cycle.
    uhr += 10;
    ++wert;
    platform::softsps::SoftSpsOperandSchreiben(sps, 0x1101, 8, 0, 0, wert);
    platform::softsps::SoftSpsOperandSchreiben(sps, 0x1201, 16, 2, 0, wert * 3);
    platform::softsps::SoftSpsOperandSchreiben(sps, 0x0201, 16, 300, 0, wert >> 2);
    platform::softsps::SoftSpsOperandSchreiben(sps, 0x1001, 1, 5, 4, wert & 1);
    sps.Zyklus();
    benchmark::DoNotOptimize(sps.Kern().MerkerZeiger()[20]);
  }
  if (!sps.ImRun() || sps.Zugriffsfehler() != 0) state.SkipWithError("controller stopped");
  state.counters["statements"] = 12 * 100;
}
BENCHMARK(BM_ZwoelfBedingungenEinZyklus);

}  // namespace
