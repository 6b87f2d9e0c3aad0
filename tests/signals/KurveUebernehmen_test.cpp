// Copying a signal's files into a window folder: complete copies replace their targets, and a
// copy that fails or is given up leaves the targets as they were and no temporary file behind.
#include "KurveUebernehmen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "TestUmgebung.h"

namespace {

namespace fs = std::filesystem;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

class KurveUebernehmenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    quelle = umgebung.Pfad("Quelle/");
    ziel = umgebung.Pfad("Ziel/");
    fs::create_directories(quelle);
    fs::create_directories(ziel);
    // A value file of three blocks and a bit, so that a copy can be given up half-way.
    gra = std::string(3 * (1 << 20) + 17, '\0');
    for (std::size_t i = 0; i < gra.size(); ++i) gra[i] = static_cast<char>(i * 7);
    DateiSchreiben(quelle + "MW2.GRA", gra);
    DateiSchreiben(quelle + "MW2.INI", "[INIT]\r\nD=3\r\nOperand=MW2\r\n");
    DateiSchreiben(ziel + "MW2.GRA", "alt");
    DateiSchreiben(ziel + "MW2.INI", "[INIT]\r\nD=3\r\n");
  }
  // Entries of the target folder whose names begin with '.'.
  int Temporaere() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(ziel)) n += e.path().filename().string().front() == '.';
    return n;
  }
  bool Kopieren(const std::function<bool(int)>& fortschritt = {}) {
    return signale::KurvenDateienKopieren(quelle + "MW2.INI", quelle + "MW2.GRA", ziel + "MW2.INI",
                                          ziel + "MW2.GRA", fortschritt);
  }

  std::string quelle, ziel, gra;
};

TEST_F(KurveUebernehmenTest, VollstaendigeKopieErsetztBeideDateien) {
  std::vector<int> schritte;
  ASSERT_TRUE(Kopieren([&](int p) {
    schritte.push_back(p);
    return true;
  }));
  EXPECT_TRUE(DateiLesen(ziel + "MW2.GRA") == gra);
  EXPECT_EQ(DateiLesen(ziel + "MW2.INI"), "[INIT]\r\nD=3\r\nOperand=MW2\r\n");
  EXPECT_EQ(Temporaere(), 0);
  ASSERT_FALSE(schritte.empty());
  EXPECT_EQ(schritte.back(), 100);
  EXPECT_TRUE(std::is_sorted(schritte.begin(), schritte.end()));
}

TEST_F(KurveUebernehmenTest, AbgebrocheneOderFehlgeschlageneKopieLaesstDieZieleStehen) {
  // Given up after the first block of the value file.
  EXPECT_FALSE(Kopieren([](int p) { return p < 30; }));
  EXPECT_EQ(DateiLesen(ziel + "MW2.GRA"), "alt");
  EXPECT_EQ(DateiLesen(ziel + "MW2.INI"), "[INIT]\r\nD=3\r\n");
  EXPECT_EQ(Temporaere(), 0);
  // A description file that cannot be read: the value file already copied is not kept.
  fs::remove(quelle + "MW2.INI");
  EXPECT_FALSE(Kopieren());
  EXPECT_EQ(DateiLesen(ziel + "MW2.GRA"), "alt");
  EXPECT_EQ(Temporaere(), 0);
  // A single file onto a folder of its name.
  fs::create_directories(ziel + "MW4.GRA");
  EXPECT_FALSE(signale::DateiSicherKopieren(quelle + "MW2.GRA", ziel + "MW4.GRA"));
  EXPECT_TRUE(fs::is_directory(ziel + "MW4.GRA"));
  EXPECT_EQ(Temporaere(), 0);
}

}  // namespace
