// The measured-point table: its start and count rules and the texts of its seven columns, read
// from a fixture value file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// Resident memory of the process in bytes.
std::int64_t Resident() {
  std::ifstream f("/proc/self/statm");
  std::int64_t groesse = 0, resident = 0;
  f >> groesse >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// A user may ask for every record of a recording of many millions: the rows stay in the value
// file and are read when the view shows them (a table of all 20 million records took 550 MB and
// held the window while it read them). A sparse file: every record not written reads as zeros.
TEST_F(MesspunkteTabelleTest, MillionsOfRowsStayInTheValueFile) {
  constexpr std::uint32_t kSaetze = 20'000'000;
  const std::uint32_t t = k5Maerz2012 + 14 * 3600;
  pfad_ = umgebung.Pfad("MW10.GRA");
  {
    std::ofstream f(pfad_, std::ios::binary);
  }
  std::filesystem::resize_file(pfad_, std::uint64_t{kSaetze} * signale::kSatzGroesse);
  const auto satzSchreiben = [&](std::uint64_t index, const signale::GraSatz& s) {
    std::uint8_t b[signale::kSatzGroesse];
    signale::GraSatzKodieren(s, b);
    std::fstream f(pfad_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(index * signale::kSatzGroesse));
    f.write(reinterpret_cast<const char*>(b), sizeof b);
  };
  // Rows 4094 to 4096 (the table starts at record 2): a pause marker between two records.
  satzSchreiben(4096, {t, 0, 1});
  satzSchreiben(4097, {signale::kPauseSekunden, 0xFFFF, 0});
  satzSchreiben(4098, {t + 1, 500, 2});
  satzSchreiben(kSaetze - 1, {t + 9, 0, 4711});

  analyse::MesspunkteTabelle tab;
  const std::int64_t vorher = Resident();
  ASSERT_TRUE(tab.Laden(pfad_, {2, kSaetze}, 3));
  EXPECT_TRUE(tab.Kurz());
  ASSERT_EQ(tab.Zeilen(), kSaetze - 2);
  EXPECT_EQ(tab.Zelle(kSaetze - 3, 0), "19999997");
  EXPECT_EQ(tab.Zelle(kSaetze - 3, 5), "4711");
  EXPECT_EQ(tab.Zelle(kSaetze - 3, 6), "199999990");
  EXPECT_EQ(tab.Zelle(4095, 2), "Trigger=0");
  EXPECT_EQ(tab.Zelle(4096, 4), core::DauerText(1500));  // since the row before the pause marker
  EXPECT_EQ(tab.Zelle(4096, 5), "2");
  EXPECT_EQ(tab.Zelle(4094, 3), core::DauerText(t * 1000u));  // zero records count from 00:00:00
  EXPECT_EQ(tab.WertSuchen("4711"), kSaetze - 3);
  EXPECT_LT(Resident() - vorher, std::int64_t{64} << 20);
}

TEST_F(MesspunkteTabelleTest, MissingFileLeavesTheTableEmpty) {
  analyse::MesspunkteTabelle tab;
  EXPECT_FALSE(tab.Laden(umgebung.Pfad("fehlt.GRA"), {0, 10}, 3));
  EXPECT_EQ(tab.Zeilen(), 0u);
}

}  // namespace
