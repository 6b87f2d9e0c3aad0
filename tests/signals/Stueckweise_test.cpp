// Work shared in stretches between the calling thread and the workers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Stueckweise.h"

namespace {

// Every stretch runs exactly once and all have run when the call returns, also while other
// threads share the workers at the same time.
TEST(Stueckweise, JedeStreckeGenauEinmalAuchBeiGleichzeitigenAufrufen) {
  ASSERT_GE(signale::StueckweiseBreite(), 1u);
  auto lauf = [](unsigned runden) {
    for (unsigned r = 0; r < runden; ++r) {
      for (unsigned anzahl : {0u, 1u, 2u, 3u, 4u, 7u, 64u}) {
        std::vector<std::atomic<int>> gesehen(anzahl);
        signale::StueckweiseAusfuehren(anzahl, [&](unsigned i) { gesehen[i].fetch_add(1); });
        for (unsigned i = 0; i < anzahl; ++i) ASSERT_EQ(gesehen[i].load(), 1) << anzahl << " " << i;
      }
    }
  };
  std::vector<std::thread> aufrufer;
  for (int t = 0; t < 3; ++t) aufrufer.emplace_back(lauf, 300);
  lauf(300);
  for (auto& t : aufrufer) t.join();
}

}  // namespace
