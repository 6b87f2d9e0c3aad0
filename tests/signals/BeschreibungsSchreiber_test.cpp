// The writer thread of a window's description files: writes in the order handed in, a newer minimum
// and maximum taking the place of one still waiting, results by kind, a failure with its reason,
// and nothing handed in lost when the writer ends.
#include "BeschreibungsSchreiber.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DateiErsetzen.h"
#include "Profil.h"

namespace {

using signale::BeschreibungsSchreiber;
using Art = BeschreibungsSchreiber::Art;

// A disk that holds the first sync until released and notes every file synced, in order.
class HaltendePlatte {
 public:
  HaltendePlatte() {
    platform::SyncHakenSetzen([this](const std::string& pfad) {
      std::unique_lock<std::mutex> l(m_);
      syncs_.push_back(pfad);
      cv_.notify_all();
      cv_.wait(l, [this] { return frei_; });
    });
  }
  ~HaltendePlatte() {
    Freigeben();
    platform::SyncHakenSetzen({});
  }
  bool ErsterGehalten() {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(10), [this] { return !syncs_.empty(); });
  }
  void Freigeben() {
    {
      std::lock_guard<std::mutex> l(m_);
      frei_ = true;
    }
    cv_.notify_all();
  }
  std::vector<std::string> Syncs() {
    std::lock_guard<std::mutex> l(m_);
    return syncs_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool frei_ = false;
  std::vector<std::string> syncs_;
};

platform::ProfilStapel Stapel(const std::string& datei, const char* schluessel, const char* wert) {
  platform::ProfilStapel s(datei);
  s.Schreiben("INIT", schluessel, wert);
  return s;
}

class BeschreibungsSchreiberTest : public ::testing::Test {
 protected:
  std::string Pfad(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  std::string Lesen(const std::string& datei, const char* schluessel) const {
    return platform::ProfilLesen("INIT", schluessel, "", 50, datei);
  }
  QTemporaryDir dir;
};

TEST_F(BeschreibungsSchreiberTest, SchreibtInDerReihenfolgeUndNimmtDieNeuestenMinMax) {
  const std::string a = Pfad("A.INI"), b = Pfad("B.INI"), c = Pfad("C.INI");
  const std::string ordner = Pfad("D.INI");
  ASSERT_TRUE(std::filesystem::create_directory(ordner));  // can't be replaced, whoever runs the test
  BeschreibungsSchreiber schreiber;
  HaltendePlatte platte;
  schreiber.Einreihen(Stapel(a, "Max", "1"), Art::MinMax);
  ASSERT_TRUE(platte.ErsterGehalten());
  // Handed in while A waits for the disk.
  schreiber.Einreihen(Stapel(b, "Description", "Pumpe"), Art::Ganz);
  schreiber.Einreihen(Stapel(c, "Max", "2"), Art::MinMax);
  schreiber.Einreihen(Stapel(a, "Max", "3"), Art::MinMax);
  schreiber.Einreihen(Stapel(c, "Max", "4"), Art::MinMax);  // takes the place of C's 2
  schreiber.Einreihen(Stapel(ordner, "Max", "5"), Art::MinMax);
  schreiber.Einreihen(Stapel(c, "Description", "Druck"), Art::Ganz);
  platte.Freigeben();
  schreiber.Abwarten();
  EXPECT_EQ(platte.Syncs(), (std::vector<std::string>{a, b, c, a, c}));
  EXPECT_EQ(Lesen(a, "Max"), "3");
  EXPECT_EQ(Lesen(b, "Description"), "Pumpe");
  EXPECT_EQ(Lesen(c, "Max"), "4");
  EXPECT_EQ(Lesen(c, "Description"), "Druck");

  const auto minMax = schreiber.Abholen(Art::MinMax);
  ASSERT_EQ(minMax.size(), 4u);
  const std::vector<std::string> minMaxPfade = {minMax[0].pfad, minMax[1].pfad, minMax[2].pfad, minMax[3].pfad};
  EXPECT_EQ(minMaxPfade, (std::vector<std::string>{a, c, a, ordner}));
  EXPECT_TRUE(minMax[0].ok && minMax[1].ok && minMax[2].ok);
  EXPECT_FALSE(minMax[3].ok);
  EXPECT_EQ(minMax[3].fehler, EISDIR);
  const auto ganz = schreiber.Abholen(Art::Ganz);
  ASSERT_EQ(ganz.size(), 2u);
  EXPECT_EQ(ganz[0].pfad, b);
  EXPECT_EQ(ganz[1].pfad, c);
  EXPECT_TRUE(schreiber.Abholen(Art::MinMax).empty()) << "each result is fetched once";
}

TEST_F(BeschreibungsSchreiberTest, EndeSchreibtWasNochWartet) {
  const std::string a = Pfad("A.INI"), b = Pfad("B.INI");
  auto schreiber = std::make_unique<BeschreibungsSchreiber>();
  HaltendePlatte platte;
  schreiber->Einreihen(Stapel(a, "Max", "1"), Art::MinMax);
  ASSERT_TRUE(platte.ErsterGehalten());
  schreiber->Einreihen(Stapel(b, "Description", "Pumpe"), Art::Ganz);
  std::thread ende([&] { schreiber.reset(); });
  platte.Freigeben();
  ende.join();
  EXPECT_EQ(Lesen(a, "Max"), "1");
  EXPECT_EQ(Lesen(b, "Description"), "Pumpe");
}

// The end was asked for: a minimum and maximum that wait are not written on their own, and the
// stop's write of the whole file, carrying newer ones, drops them; so the end syncs each file once.
// A held one whose file no whole write covers is written when someone waits, not lost.
TEST_F(BeschreibungsSchreiberTest, AmEndeNimmtDieGanzeDateiDieWartendenMinMaxMit) {
  const std::string a = Pfad("A.INI"), b = Pfad("B.INI"), c = Pfad("C.INI");
  std::atomic<bool> ende{false};
  BeschreibungsSchreiber schreiber([&] { return ende.load(); });
  HaltendePlatte platte;
  schreiber.Einreihen(Stapel(c, "Max", "1"), Art::MinMax);
  ASSERT_TRUE(platte.ErsterGehalten());
  // Handed in while C waits for the disk.
  schreiber.Einreihen(Stapel(a, "Max", "2"), Art::MinMax);
  schreiber.Einreihen(Stapel(b, "Max", "3"), Art::MinMax);
  ende = true;
  platform::ProfilStapel ganz(a);
  ganz.Schreiben("INIT", "Description", "Pumpe");
  ganz.Schreiben("INIT", "Max", "4");
  schreiber.Einreihen(std::move(ganz), Art::Ganz, true);
  platte.Freigeben();
  schreiber.Abwarten();
  // B's may go before or after A's whole write, as the wait began.
  std::vector<std::string> syncs = platte.Syncs();
  std::sort(syncs.begin(), syncs.end());
  EXPECT_EQ(syncs, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(Lesen(a, "Max"), "4");
  EXPECT_EQ(Lesen(a, "Description"), "Pumpe");
  EXPECT_EQ(Lesen(b, "Max"), "3");
  EXPECT_EQ(Lesen(c, "Max"), "1");
}

// A file takes a new minimum and maximum at most once per interval: newer figures wait, each
// replacing the one before, while other writes pass them; a wait for the writes takes the last.
TEST_F(BeschreibungsSchreiberTest, MinMaxEinerDateiHoechstensEinmalJeAbstand) {
  const std::string a = Pfad("A.INI"), b = Pfad("B.INI");
  BeschreibungsSchreiber schreiber({}, std::chrono::hours(1));
  std::vector<BeschreibungsSchreiber::Ergebnis> minMax, ganz;
  // Results come in on the writer's thread; fetched until `fertig` holds (at most 10 s).
  auto abholenBis = [&](auto fertig) {
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fertig() && std::chrono::steady_clock::now() < grenze) {
      for (auto& e : schreiber.Abholen(Art::MinMax)) minMax.push_back(e);
      for (auto& e : schreiber.Abholen(Art::Ganz)) ganz.push_back(e);
      std::this_thread::yield();
    }
    return fertig();
  };
  schreiber.Einreihen(Stapel(a, "Max", "1"), Art::MinMax);
  ASSERT_TRUE(abholenBis([&] { return minMax.size() == 1; })) << "the file's first figures go at once";
  EXPECT_EQ(Lesen(a, "Max"), "1");
  schreiber.Einreihen(Stapel(a, "Max", "2"), Art::MinMax);
  schreiber.Einreihen(Stapel(a, "Max", "3"), Art::MinMax);
  schreiber.Einreihen(Stapel(b, "Description", "Pumpe"), Art::Ganz);
  ASSERT_TRUE(abholenBis([&] { return ganz.size() == 1; }));
  // B's write, handed in after A's figures, was made; A's figures still wait for their interval.
  EXPECT_EQ(Lesen(b, "Description"), "Pumpe");
  EXPECT_EQ(Lesen(a, "Max"), "1");
  EXPECT_EQ(minMax.size(), 1u);
  schreiber.Abwarten();
  EXPECT_EQ(Lesen(a, "Max"), "3");
  const auto danach = schreiber.Abholen(Art::MinMax);
  ASSERT_EQ(danach.size(), 1u) << "2 and 3 are one write";
  EXPECT_EQ(danach[0].pfad, a);
}

}  // namespace
