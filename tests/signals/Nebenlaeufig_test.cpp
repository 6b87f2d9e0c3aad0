// The communication thread stores samples while the GUI thread switches ranges, restructures and
// reads the buffers. Run under ThreadSanitizer this shows that nothing is read half-written; the
// checks afterwards show that no sample was lost or reordered except those a full queue drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "SignalTesthilfe.h"

namespace {

using signale::GraphClass;
using signaltest::FensterTest;
using signaltest::kBasis;

class Nebenlaeufig : public FensterTest {};

TEST_F(Nebenlaeufig, SpeichernWaehrendBereicheGeladenUndUmgebautWerden) {
  constexpr std::uint32_t kWerte = 100000;
  constexpr std::uint32_t kProUmbau = 1500;  // samples stored between two GUI rounds
  fenster->AufzeichnungSetzen(true);
  fenster->AufzeichnungsBufferSetzen(700);
  GraphClass* erste = Neu("MW10", 3);
  GraphClass* zweite = Neu("MD12", 7);

  std::atomic<bool> fertig{false};
  std::atomic<std::uint32_t> gespeichert{0};
  std::atomic<std::uint32_t> runden{0};
  std::atomic<std::uint32_t> umbauOffen{0};  // the round whose Umbau has opened, counted from 1

  std::thread zufuehrer([&] {
    for (std::uint32_t i = 0; i < kWerte; ++i) {
      if (i % kProUmbau == 0 && i >= 2 * kProUmbau) {
        // Lockstep: round r of the GUI side opens its Umbau before sample (r + 2) P.
        while (umbauOffen.load() < i / kProUmbau - 1) {
          std::this_thread::yield();
        }
      }
      const std::uint64_t ms = std::uint64_t{i} * 10;
      const auto s = kBasis + static_cast<std::uint32_t>(ms / 1000);
      const auto m = static_cast<std::uint16_t>(ms % 1000);
      erste->WertHinzufuegen(i, s, m);
      zweite->WertHinzufuegen(i, s, m);
      if (i % 997 == 0) erste->MarkeSetzen(signale::kMarkeEreignis);
      gespeichert = i + 1;
      signaltest::VorUeberlaufWarten(*fenster, {erste, zweite});
    }
    fertig = true;
  });

  std::mt19937 zufall(42);
  std::uint64_t gelesen = 0;
  // Waits for the feeder's progress.
  auto warteAuf = [&](std::uint32_t anzahl) {
    while (!fertig.load() && gespeichert.load() < anzahl) std::this_thread::yield();
  };
  std::uint32_t mitWarteschlange = 0;
  while (!fertig.load()) {
    warteAuf((runden.load() + 1) * kProUmbau);
    // Switch to a random range, as the range bar or the observe mode does.
    const std::uint32_t n = fenster->BereichAnzahl();
    EXPECT_TRUE(fenster->BereichLaden(zufall() % n, false));
    // Change the time scale: an Umbau that reads the first signal's loaded samples.
    {
      signale::FensterDaten::Umbau umbau(fenster.get());
      umbauOffen = runden.load() + 1;
      // Wait until the storing thread has put samples into a queue, so that this path runs (the
      // second signal's may still hold samples from before, which the feeder waits on).
      auto wartend = [&] {
        auto sperre = fenster->Sperren();
        return std::max(erste->WarteschlangenAnzahl(), zweite->WarteschlangenAnzahl());
      };
      while (!fertig.load() && wartend() < 20) std::this_thread::yield();
      if (wartend() >= 20) ++mitWarteschlange;
      if (erste->AnzeigeAnzahl() > 50) {
        const signale::Messpunkt* p = erste->Anzeigepuffer();
        gelesen += p[49].RelZeit - p[0].RelZeit;
      }
      fenster->ansicht.msProPixel = 10.0 + static_cast<double>(zufall() % 50);
      fenster->ansicht.horzScrollBereich =
          static_cast<int>(erste->ZeitachsenBreite(fenster->ansicht.msProPixel.load(), true));
    }
    // Paint: read the buffers with the lock held.
    {
      auto sperre = fenster->Sperren();
      for (const GraphClass* k : {erste, zweite}) {
        const std::uint32_t a = k->AnzeigeAnzahl();
        for (std::uint32_t i = a > 100 ? a - 100 : 0; i < a; ++i) {
          gelesen += k->Anzeigepuffer()[i].Wert;
        }
        gelesen += k->WertText(a ? a - 1 : 0).size() + k->DauerText().size();
        std::string mn, mx;
        k->MinMaxTexte(mn, mx);
        gelesen += mn.size();
      }
      erste->NeueDaten.exchange(false);
    }
    std::uint32_t b = 0;
    erste->BereichZuZeit(static_cast<std::uint32_t>(zufall() % 1000000), b);
    ++runden;
  }
  zufuehrer.join();
  EXPECT_GT(gelesen, 0u);
  EXPECT_GE(runden.load(), kWerte / kProUmbau - 1);
  EXPECT_GE(mitWarteschlange + 1, runden.load());  // every round saw samples queued

  // What still waits in a queue goes in now, then the stop writes every buffer.
  ASSERT_NO_FATAL_FAILURE(signaltest::AufzeichnungsEndePruefen(
      *fenster, {erste, zweite}, kWerte, [](const GraphClass*, std::uint32_t i) { return i; }, 997));
  // The ranges follow the first signal's records without a hole.
  auto sperre = fenster->Sperren();
  const auto& tab = fenster->Bereiche();
  EXPECT_GE(tab.Anzahl(), 3u);
  std::uint32_t ende = 0;
  for (const auto& b : tab.Eintraege()) {
    EXPECT_EQ(b.ErsterSatz, ende);
    EXPECT_LE(b.SatzAnzahl, signale::kAnzeigeGroesse);
    ende += b.SatzAnzahl;
  }
  EXPECT_EQ(ende, kWerte);
}

}  // namespace
