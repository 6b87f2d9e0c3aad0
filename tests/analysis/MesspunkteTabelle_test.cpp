// The measured-point table: its start and count rules and the texts of its seven columns, read
// from a fixture value file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Messpunkt.h"
#include "MesspunkteTabelle.h"
#include "TestUmgebung.h"
#include "Zeitstempel.h"

namespace {

using analyse::TabellenAusschnittBerechnen;

TEST(MesspunkteTabelle, StartAndCountFollowTheRecordCount) {
  struct Fall {
    std::int64_t start, anzahl;
    std::uint32_t saetze;
    std::uint32_t erwStart, erwAnzahl;
  };
  const Fall faelle[] = {
      {0, 50000, 120, 0, 120},   // the count is cut to the file
      {500, 50000, 120, 110, 10}, // a start past the end moves to 10 records before it
      {120, 5, 120, 110, 5},
      {5, 100, 3, 0, 3},         // fewer than 10 records: from the first
      {-7, -1, 100, 0, 0},       // negative entries count as 0
      {0, 50000, 0, 0, 0},
      {4000000000LL, 4000000000LL, 0xFFFFFFFFu, 4000000000u, 294967295u},
      {5000000000LL, 1, 0xFFFFFFFFu, 0xFFFFFFF5u, 1},
  };
  for (const Fall& f : faelle) {
    auto a = TabellenAusschnittBerechnen(f.start, f.anzahl, f.saetze);
    EXPECT_EQ(a.start, f.erwStart) << f.start << " " << f.anzahl << " " << f.saetze;
    EXPECT_EQ(a.anzahl, f.erwAnzahl) << f.start << " " << f.anzahl << " " << f.saetze;
  }
}

class MesspunkteTabelleTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void Schreiben(const std::vector<signale::GraSatz>& saetze) {
    std::string s(saetze.size() * signale::kSatzGroesse, '\0');
    for (std::size_t i = 0; i < saetze.size(); ++i) {
      signale::GraSatzKodieren(saetze[i], reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
    }
    pfad_ = umgebung.Pfad("MW10.GRA");
    testhilfe::DateiSchreiben(pfad_, s);
  }
  std::string pfad_;
};

// 5 March 2012 in the program's calendar: 2000 has 365 days, 2001..2011 366 each, 2012 too:
// day 1 + 365 + 11 x 366 = 4392 is 1 January 2012; + 31 + 29 + 4 = 4456 is 5 March 2012.
constexpr std::uint32_t k5Maerz2012 = 4456u * 86400u;

TEST_F(MesspunkteTabelleTest, ColumnsOfARecordedStretch) {
  const std::uint32_t t = k5Maerz2012 + 14 * 3600 + 12 * 60 + 23;
  Schreiben({{t - 10, 0, 1},                // the file's first record: go-to times count from it
             {t, 5, 0x0000FFFF},            // INT -1, 5 ms after the full second
             {signale::kPauseSekunden, 0, 0},
             {t + 2, 505, 0x12348000},      // -32768 from the low 16 bits
             {t + 3, 0, 7},
             {t + 28, 55, 8}});              // 55 ms after the second
  analyse::MesspunkteTabelle tab;
  ASSERT_TRUE(tab.Laden(pfad_, {1, 50}, analyse::TabellenWertTyp(6, false)));
  EXPECT_TRUE(tab.Kurz());
  ASSERT_EQ(tab.Zeilen(), 5u);

  EXPECT_EQ(tab.Zelle(0, 0), "0");
  EXPECT_EQ(tab.Zelle(3, 0), "3");
  EXPECT_EQ(tab.Zelle(3, 1), "45");
  // The milliseconds always take three digits, else 5 ms would read as half a second.
  EXPECT_EQ(tab.Zelle(0, 2), "05.03.12 14:12:23.005");
  EXPECT_EQ(tab.Zelle(1, 2), "Trigger=0");
  EXPECT_EQ(tab.Zelle(2, 2), "05.03.12 14:12:25.505");
  EXPECT_EQ(tab.Zelle(0, 3), core::DauerText(0));
  EXPECT_EQ(tab.Zelle(2, 3), core::DauerText(2500));
  EXPECT_EQ(tab.Zelle(3, 3), core::DauerText(2995));
  EXPECT_EQ(tab.Zelle(3, 2), "05.03.12 14:12:26.000");
  EXPECT_EQ(tab.Zelle(4, 2), "05.03.12 14:12:51.055");
  EXPECT_EQ(tab.Zelle(0, 4), "-");
  EXPECT_EQ(tab.Zelle(1, 4), "Trigger=0");
  EXPECT_EQ(tab.Zelle(2, 4), core::DauerText(2500));  // since the last record before the pause
  EXPECT_EQ(tab.Zelle(3, 4), core::DauerText(495));
  EXPECT_EQ(tab.Zelle(0, 5), "-1");
  EXPECT_EQ(tab.Zelle(2, 5), "-32768");
  EXPECT_EQ(tab.Zelle(0, 6), "10");
  EXPECT_EQ(tab.Zelle(3, 6), "40");

  std::uint32_t ziel = 0;
  ASSERT_TRUE(tab.ZielZeit(2, ziel));
  EXPECT_EQ(ziel, 12505u);
  EXPECT_FALSE(tab.ZielZeit(1, ziel));

  EXPECT_EQ(tab.WertSuchen("-32768"), 2);
  EXPECT_EQ(tab.WertSuchen("-3276"), -1);
}

TEST_F(MesspunkteTabelleTest, ValueTextsByType) {
  Schreiben({{k5Maerz2012, 0, 0xFFFFFFFF}, {k5Maerz2012, 1, 0x3FC00000}});
  struct Fall {
    int typ;
    bool normiert;
    const char* erster;
    const char* zweiter;
  };
  const Fall faelle[] = {
      {4, false, "4294967295", "1069547520"},
      {7, false, "-1", "1069547520"},
      {3, false, "-1", "1069547520"},
      {6, false, "-1", "0"},
      {6, true, "-nan", "1.500000"},  // a normalised INT holds the bits of a float
      {5, false, "-nan", "1.500000"},
  };
  for (const Fall& f : faelle) {
    analyse::MesspunkteTabelle tab;
    ASSERT_TRUE(tab.Laden(pfad_, {0, 2}, analyse::TabellenWertTyp(f.typ, f.normiert)));
    EXPECT_FALSE(tab.Kurz());
    EXPECT_EQ(tab.Zelle(0, 5), f.erster) << f.typ;
    EXPECT_EQ(tab.Zelle(1, 5), f.zweiter) << f.typ;
  }
}

TEST_F(MesspunkteTabelleTest, MissingFileLeavesTheTableEmpty) {
  analyse::MesspunkteTabelle tab;
  EXPECT_FALSE(tab.Laden(umgebung.Pfad("fehlt.GRA"), {0, 10}, 3));
  EXPECT_EQ(tab.Zeilen(), 0u);
}

}  // namespace
