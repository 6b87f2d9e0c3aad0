// Writing the value files beside the storing thread while a recording runs: the storing thread
// hands full write buffers over and never waits for the disk; the records reach every file in
// their order, in step with Flags.bin and its marks, also when the disk falls short for a while;
// the end writes everything and joins the writer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <span>

#include "GraDatei.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "WertSchreiber.h"

namespace {

using signale::GraphClass;
using signaltest::FlagsLesenAlle;
using signaltest::GraLesen;
using signaltest::Groesse;
using signaltest::kBasis;

// A disk whose writes to value files can be held until released, or take a given number of bytes.
class Platte {
 public:
  Platte() {
    signale::WertDateiSchreibGrenzeSetzen([this](std::size_t) -> std::optional<std::size_t> {
      std::unique_lock<std::mutex> l(m_);
      ++schreibversuche_;
      cv_.notify_all();
      cv_.wait(l, [this] { return !angehalten_; });
      if (!grenzen_.empty()) {
        const long g = grenzen_.front();
        grenzen_.erase(grenzen_.begin());
        return g >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(g)) : std::nullopt;
      }
      return voll_ ? std::optional<std::size_t>(0) : std::nullopt;
    });
  }
  ~Platte() {
    Anhalten(false);
    signale::WertDateiSchreibGrenzeSetzen(nullptr);
  }
  void Anhalten(bool an) {
    std::lock_guard<std::mutex> l(m_);
    angehalten_ = an;
    cv_.notify_all();
  }
  void Voll(bool an) {
    std::lock_guard<std::mutex> l(m_);
    voll_ = an;
  }
  // The next writes take these numbers of bytes (a negative one: all of them).
  void Grenzen(std::vector<long> g) {
    std::lock_guard<std::mutex> l(m_);
    grenzen_ = std::move(g);
  }
  // Waits until `n` writes have arrived at the disk.
  bool SchreibversuchAbwarten(int n = 1) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(20), [this, n] { return schreibversuche_ >= n; });
  }
  int Schreibversuche() {
    std::lock_guard<std::mutex> l(m_);
    return schreibversuche_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool angehalten_ = false;
  bool voll_ = false;
  std::vector<long> grenzen_;
  int schreibversuche_ = 0;
};

class HintergrundSchreiben : public signaltest::FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    fenster->AufzeichnungsBufferSetzen(10);
    Neu("MW10", 3);
    Neu("MB0", 2);
    fenster->AufzeichnungSetzen(true);
    fenster->HintergrundSchreibenStarten();
  }
  // One cycle per i: every signal gets the value i at time kBasis + i / 10 s.
  void Zyklen(std::uint32_t von, std::uint32_t n) {
    for (std::uint32_t i = von; i < von + n; ++i) {
      const std::vector<std::uint32_t> werte(fenster->KurvenAnzahl(), i);
      GraphClass::WerteHinzufuegen(*fenster, std::span<const std::uint32_t>(werte), kBasis + i / 10,
                                   static_cast<std::uint16_t>(i % 10 * 100));
    }
  }
  // Both value files hold records 0..n-1 of the cycles above, whole, and Flags.bin one mark each.
  void ImSchrittPruefen(std::uint32_t n) {
    for (std::uint32_t k = 0; k < 2; ++k) {
      const auto saetze = GraLesen(fenster->Kurve(k)->GraPfad());
      EXPECT_EQ(Groesse(fenster->Kurve(k)->GraPfad()) % 10, 0u);
      ASSERT_EQ(saetze.size(), n) << k;
      for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(saetze[i].wert, i) << k;
        ASSERT_EQ(saetze[i].sekunden, kBasis + i / 10) << k;
        ASSERT_EQ(saetze[i].millisekunden, i % 10 * 100) << k;
      }
    }
    EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()).size(), n);
  }
};

// The disk stops answering: storing goes on (the writer holds the full buffers), a mark for a
// sample that waits in the writer reaches its record, and once the disk answers again everything
// arrives in order.
TEST_F(HintergrundSchreiben, SpeichernWartetNichtAufDiePlatte) {
  Platte platte;
  platte.Anhalten(true);
  auto speichern = std::async(std::launch::async, [this] {
    Zyklen(0, 30);  // three flushes of each signal
    fenster->ErsteKurve()->MarkeSetzen(signale::kMarkeEreignis);  // record 29, handed over already
  });
  ASSERT_EQ(speichern.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the storing thread waits for the disk";
  ASSERT_TRUE(platte.SchreibversuchAbwarten());
  EXPECT_EQ(fenster->ErsteKurve()->SchreibAnzahl(), 0u);
  EXPECT_EQ(fenster->ErsteKurve()->DateiSatzAnzahl(), 30u);
  platte.Anhalten(false);
  for (std::uint32_t k = 0; k < 2; ++k) ASSERT_TRUE(fenster->Kurve(k)->PufferSchreiben());
  ImSchrittPruefen(30);
  std::vector<std::uint16_t> marken(30, 0);
  marken[29] = signale::kMarkeEreignis;
  EXPECT_EQ(FlagsLesenAlle(fenster->FlagsPfad()), marken);
}

// Cycles handed over while another thread held the lock reach the files in their order; the end
// of the recording stores those still waiting before the writer ends.
TEST_F(HintergrundSchreiben, UebergebeneZyklenErreichenDieDateien) {
  Zyklen(0, 5);
  signaltest::FremderHalter halter(*fenster);
  halter.Halten();
  Zyklen(5, 25);
  EXPECT_EQ(fenster->UebergebeneZyklen(), 25u);
  halter.Loslassen();
  EXPECT_FALSE(halter.Verfallen());
  fenster->WertDateienAngleichen();
  ImSchrittPruefen(30);
  EXPECT_EQ(fenster->Bereiche().Letzter().SatzAnzahl, 30u);
}

// A write that falls short keeps the rest of its records first: the later buffers of the same
// file wait behind it, and the box for a short write comes once.
TEST_F(HintergrundSchreiben, KurzesSchreibenBleibtImSchritt) {
  testhilfe::SkriptSeam seam;
  Platte platte;
  platte.Grenzen({25, 0, 0});  // 2 records and half of a third, then twice nothing
  Zyklen(0, 35);
  for (std::uint32_t k = 0; k < 2; ++k) ASSERT_TRUE(fenster->Kurve(k)->PufferSchreiben());
  ImSchrittPruefen(35);
  Zyklen(35, 1);  // the storing thread shows the box that the writer left for it
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1559});
}

// The end of a recording on a full disk: the writer gives up after its attempts, is joined, and
// every value file is cut back to what all of them hold, with the ranges to match.
TEST_F(HintergrundSchreiben, EndeAufVollerPlatteGleichtDieDateienAn) {
  testhilfe::SkriptSeam seam;
  Zyklen(0, 20);
  for (std::uint32_t k = 0; k < 2; ++k) ASSERT_TRUE(fenster->Kurve(k)->PufferSchreiben());
  Platte platte;
  platte.Grenzen({-1});  // the first signal's next buffer goes to disk, then the disk is full
  platte.Voll(true);
  Zyklen(20, 20);
  fenster->WertDateienAngleichen();
  EXPECT_FALSE(fenster->SchreibtImHintergrund());
  ImSchrittPruefen(20);
  EXPECT_EQ(fenster->Bereiche().Letzter().SatzAnzahl, 20u);
  for (std::uint32_t k = 0; k < 2; ++k) EXPECT_EQ(fenster->Kurve(k)->DateiSatzAnzahl(), 20u);
}

// A disk that stays full is waited out once per spell, not once per signal: the stop's flush of
// every signal and a range load meanwhile return at once when the writer has already failed its
// attempts in a row (with many signals each one's own wait made the stop take minutes); once the
// disk takes data again, the end writes everything in order.
TEST_F(HintergrundSchreiben, VollePlatteWirdNichtJeKurveAbgewartet) {
  testhilfe::SkriptSeam seam;
  fenster->SchreibWiederholPauseSetzen(std::chrono::milliseconds(50));
  Platte platte;
  platte.Voll(true);
  Zyklen(0, 20);  // two buffers of each signal handed over; the first one fails again and again
  ASSERT_TRUE(platte.SchreibversuchAbwarten(signale::WertSchreiber::kVersuche));
  const int vorher = platte.Schreibversuche();
  for (std::uint32_t k = 0; k < 2; ++k) EXPECT_FALSE(fenster->Kurve(k)->PufferSchreiben()) << k;
  EXPECT_TRUE(fenster->BereichLaden(0, true));
  EXPECT_LT(platte.Schreibversuche() - vorher, signale::WertSchreiber::kVersuche - 1)
      << "the flush or the range load waited for the full disk again";
  platte.Voll(false);
  // The end gives up at the next failure of a spell this long: the records go in with the
  // writer's next attempt, which finds room (one under way may still have found the disk full).
  ASSERT_TRUE(platte.SchreibversuchAbwarten(platte.Schreibversuche() + 1));
  fenster->WertDateienAngleichen();
  ImSchrittPruefen(20);
}

// A range load while the writer holds records of the shown range reads them from the file.
TEST_F(HintergrundSchreiben, BereichLadenLiestWasDerSchreiberHielt) {
  Platte platte;
  platte.Anhalten(true);
  Zyklen(0, 25);
  auto laden = std::async(std::launch::async, [this] { return fenster->BereichLaden(0, true); });
  ASSERT_TRUE(platte.SchreibversuchAbwarten());
  platte.Anhalten(false);
  ASSERT_EQ(laden.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_TRUE(laden.get());
  for (std::uint32_t k = 0; k < 2; ++k) {
    GraphClass* kurve = fenster->Kurve(k);
    ASSERT_EQ(kurve->AnzeigeAnzahl(), 25u) << k;
    EXPECT_EQ(kurve->Anzeigepuffer()[24].Wert, 24u) << k;
    EXPECT_EQ(kurve->DateiSatzAnzahl(), 25u) << k;
  }
}

}  // namespace
