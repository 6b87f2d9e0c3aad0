// The searches over fixture value files: comparisons by type, continuing after a hit, counting,
// sequences across read blocks, pauses, the multi-condition search in step, the saved rows and
// the go-to targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GraScanner.h"
#include "Messpunkt.h"
#include "Suche.h"
#include "TestUmgebung.h"

namespace {

using namespace analyse;

constexpr std::uint32_t kT0 = 733000000u;
constexpr std::uint32_t kP = signale::kPauseSekunden;

std::uint32_t F(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

class SucheTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // Records 100 ms apart; a value of kPauseWert writes a pause marker holding 0.
  static constexpr std::uint64_t kPauseWert = 1ull << 40;
  std::string Datei(const std::string& name, const std::vector<std::uint64_t>& werte) {
    std::string s(werte.size() * signale::kSatzGroesse, '\0');
    for (std::size_t i = 0; i < werte.size(); ++i) {
      const std::uint32_t t = static_cast<std::uint32_t>(i) * 100;
      const bool pause = werte[i] == kPauseWert;
      signale::GraSatzKodieren({pause ? kP : kT0 + t / 1000, static_cast<std::uint16_t>(pause ? 0 : t % 1000),
                                pause ? 0u : static_cast<std::uint32_t>(werte[i])},
                               reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
    }
    const std::string pfad = umgebung.Pfad(name + ".GRA");
    testhilfe::DateiSchreiben(pfad, s);
    return pfad;
  }
  WertSuchErgebnis Einzeln(const std::string& pfad, int typ, int art, const std::string& wert, std::uint64_t ab = 0,
                           bool zaehlen = false) {
    WertSuchAuftrag a;
    a.graPfad = pfad;
    a.datenTyp = typ;
    a.art = art;
    a.werte = {SuchWertLesen(wert, typ)};
    a.ab = ab;
    a.zaehlen = zaehlen;
    return WertSuchen(a, {});
  }
  WertSuchErgebnis Folge(const std::string& pfad, int typ, const std::string& text, std::uint64_t ab = 0,
                         bool zaehlen = false) {
    WertSuchAuftrag a;
    a.graPfad = pfad;
    a.datenTyp = typ;
    a.folge = true;
    for (const std::string& t : FolgeZerlegen(text)) a.werte.push_back(SuchWertLesen(t, typ));
    a.ab = ab;
    a.zaehlen = zaehlen;
    return WertSuchen(a, {});
  }
};

TEST(SucheWerte, OnlyNumbersOfTheSignalsTypeAreTaken) {
  struct Fall {
    const char* text;
    int typ;
    bool gilt;
  };
  const Fall faelle[] = {
      {"7", 3, true},      {"-16", 7, true},     {"+5", 2, true},     {"4294967295", 4, true},
      {"12x", 3, false},   {"abc", 3, false},    {"", 3, false},      {"-", 6, false},
      {"1.5", 6, false},   {"0x10", 4, false},   {"1,5", 5, true},    {"-2.25", 5, true},
      {"1e3", 5, true},    {"abc", 5, false},    {"1.5.2", 5, false}, {"inf", 5, false},
      {"nan", 5, false},   {"", 5, false},
  };
  for (const Fall& f : faelle) EXPECT_EQ(SuchWertGueltig(f.text, f.typ), f.gilt) << f.text << " " << f.typ;

  EXPECT_EQ(VersatzFehler({"", "1", "", "-5", ""}), std::nullopt);
  EXPECT_EQ(VersatzFehler({"", "", "5m", "", "1,5"}), std::optional<std::string>("5m"));
  EXPECT_EQ(VersatzFehler({"", "", "", "", "1,5"}), std::optional<std::string>("1,5"));
}

TEST(SucheWerte, ComparisonsByType) {
  struct Fall {
    int typ;
    std::uint32_t roh;
    int art;
    const char* wert;
    bool erwartet;
  };
  const Fall faelle[] = {
      {4, 4294967280u, kGroesser, "100", true},  // DWORD unsigned
      {7, 4294967280u, kGroesser, "100", false}, // DINT signed: -16
      {7, 4294967280u, kGleich, "-16", true},
      {6, 0x0000FFFFu, kGleich, "-1", true},     // INT: the low 16 bits, signed
      {6, 0x0000FFFFu, kGroesser, "0", false},
      {6, 0x00017FFFu, kGleich, "32767", true},
      {3, 0x0000FFFFu, kGleich, "65535", true},  // WORD: the 32-bit value
      {5, F(0.1f), kGleich, "0.1", false},       // the float nearest 0.1 is not the double 0.1
      {5, F(1.5f), kGleich, "1,5", true},        // a decimal comma counts as a point
      {5, F(-2.25f), kKleinerGleich, "-2.25", true},
      {1, 1, kUngleich, "0", true},
      {2, 5, kGroesserGleich, "5", true},
      {2, 5, kKleiner, "5", false},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(WertVergleichen(SuchWertLesen(f.wert, f.typ), f.roh, f.art), f.erwartet)
        << f.typ << " " << f.roh << " " << f.art << " " << f.wert;
  }
  // The multi-condition search compares 32-bit floats: 0.1 matches the float 0.1.
  EXPECT_TRUE(WertVergleichen(SuchWertLesen("0.1", 5), F(0.1f), kGleich, true));
  EXPECT_TRUE(FolgenWertPasst(SuchWertLesen("0.1", 5), F(0.1f)));
  EXPECT_FALSE(FolgenWertPasst(SuchWertLesen("0.1", 5), F(0.12f)));
  EXPECT_EQ(FolgeZerlegen(" 100, 101 ,150"), (std::vector<std::string>{"100", "101", "150"}));
  EXPECT_TRUE(FolgeZerlegen(" , ").empty());
}

TEST_F(SucheTest, ContinuingAfterAHitAndCounting) {
  const std::string pfad = Datei("EB0", {5, 4, 5, 5, 6});
  // A hit at the very first record: continuing after it moves on instead of finding it again.
  auto e = Einzeln(pfad, 2, kGleich, "5");
  ASSERT_TRUE(e.gefunden);
  EXPECT_EQ(e.index, 0u);
  e = Einzeln(pfad, 2, kGleich, "5", e.index + 1);
  EXPECT_EQ(e.index, 2u);
  EXPECT_EQ(e.relMs, 200u);
  e = Einzeln(pfad, 2, kGleich, "5", e.index + 1);
  EXPECT_EQ(e.index, 3u);
  EXPECT_FALSE(Einzeln(pfad, 2, kGleich, "5", e.index + 1).gefunden);

  EXPECT_EQ(Einzeln(pfad, 2, kGroesserGleich, "5", 0, true).anzahl, 4u);
  EXPECT_FALSE(Einzeln(umgebung.Pfad("fehlt.GRA"), 2, kGleich, "5").geoeffnet);
}

TEST_F(SucheTest, CountingALargeFileInStretchesCountsEveryRecordOnce) {
  // 4,000,000 records holding k mod 1000, with a pause marker where that is 995: values 990..999
  // less the pause give 9 hits in every thousand records.
  constexpr std::uint32_t n = 4'000'000;
  std::string s(std::size_t{n} * signale::kSatzGroesse, '\0');
  for (std::uint32_t k = 0; k < n; ++k) {
    const bool pause = k % 1000 == 995;
    signale::GraSatzKodieren({pause ? kP : kT0 + k / 10, static_cast<std::uint16_t>(k % 10 * 100), pause ? 0u : k % 1000},
                             reinterpret_cast<std::uint8_t*>(s.data()) + std::size_t{k} * signale::kSatzGroesse);
  }
  const std::string pfad = umgebung.Pfad("gross.GRA");
  testhilfe::DateiSchreiben(pfad, s);
  EXPECT_EQ(Einzeln(pfad, 3, kGroesserGleich, "990", 0, true).anzahl, 36'000u);
  EXPECT_EQ(Einzeln(pfad, 3, kGleich, "7", 1'000'008, true).anzahl, 2'999u);
  WertSuchAuftrag a;
  a.graPfad = pfad;
  a.datenTyp = 3;
  a.werte = {SuchWertLesen("1", 3)};
  a.zaehlen = true;
  EXPECT_TRUE(WertSuchen(a, [](int) { return false; }).abgebrochen);
}

TEST_F(SucheTest, LargeFilesAreSearchedInStretchesAndTheEarliestHitWins) {
  // 5,000,000 records 100 ms apart: A holds 0 but 7 at 2,500,600 and 4,100,700 and a pause marker
  // holding 7 at 1,500,000; B holds k mod 1000.
  constexpr std::uint32_t n = 5'000'000;
  std::string a(std::size_t{n} * signale::kSatzGroesse, '\0'), b(a.size(), '\0');
  for (std::uint32_t k = 0; k < n; ++k) {
    const bool pause = k == 1'500'000;
    const std::uint32_t wert = pause || k == 2'500'600 || k == 4'100'700 ? 7 : 0;
    auto* satz = reinterpret_cast<std::uint8_t*>(a.data()) + std::size_t{k} * signale::kSatzGroesse;
    signale::GraSatzKodieren({pause ? kP : kT0 + k / 10, static_cast<std::uint16_t>(pause ? 0 : k % 10 * 100), wert},
                             satz);
    signale::GraSatzKodieren({kT0 + k / 10, static_cast<std::uint16_t>(k % 10 * 100), k % 1000},
                             reinterpret_cast<std::uint8_t*>(b.data()) + std::size_t{k} * signale::kSatzGroesse);
  }
  const std::string pa = umgebung.Pfad("A.GRA"), pb = umgebung.Pfad("B.GRA");
  testhilfe::DateiSchreiben(pa, a);
  testhilfe::DateiSchreiben(pb, b);

  auto e = Einzeln(pa, 3, kGleich, "7");
  ASSERT_TRUE(e.gefunden);
  EXPECT_EQ(e.index, 2'500'600u);  // the pause marker before it holds 7 but is no hit
  EXPECT_EQ(e.relMs, 250'060'000u);
  EXPECT_EQ(e.anzahl, 1u);
  e = Einzeln(pa, 3, kGleich, "7", 2'500'601);
  EXPECT_EQ(e.index, 4'100'700u);
  EXPECT_EQ(Einzeln(pa, 3, kGleich, "7", 0, true).anzahl, 2u);
  EXPECT_FALSE(Einzeln(pa, 3, kGleich, "8").gefunden);
  EXPECT_EQ(Einzeln(pb, 3, kGroesser, "996", 4'000, true).anzahl, 3u * 4'996u);

  // The multi-condition search: only at 4,100,700 does B hold 650 or more where A holds 7.
  std::vector<MultiBedingung> zeilen = {{pa, 3, kGleich, SuchWertLesen("7", 3)},
                                        {pb, 3, kGroesserGleich, SuchWertLesen("650", 3)}};
  auto m = MultiSuchen(zeilen, 0, {});
  ASSERT_TRUE(m.gefunden);
  EXPECT_EQ(m.index, 4'100'700u);
  EXPECT_EQ(m.relMs, 410'070'000u);
  zeilen[1].wert = SuchWertLesen("600", 3);
  EXPECT_EQ(MultiSuchen(zeilen, 0, {}).index, 2'500'600u);
  zeilen[0].wert = SuchWertLesen("8", 3);
  m = MultiSuchen(zeilen, 0, {});
  EXPECT_FALSE(m.gefunden);
  EXPECT_EQ(m.index, n);

  // A stop ends each of them without a result.
  WertSuchAuftrag auftrag;
  auftrag.graPfad = pa;
  auftrag.datenTyp = 3;
  auftrag.werte = {SuchWertLesen("7", 3)};
  const auto halt = [](int) { return false; };
  e = WertSuchen(auftrag, halt);
  EXPECT_TRUE(e.abgebrochen);
  EXPECT_FALSE(e.gefunden);
  zeilen[0].wert = SuchWertLesen("7", 3);
  m = MultiSuchen(zeilen, 0, halt);
  EXPECT_TRUE(m.abgebrochen);
  EXPECT_FALSE(m.gefunden);
  EXPECT_LT(m.index, 2'500'600u);
}

TEST_F(SucheTest, PauseMarkersAreNeverHits) {
  const std::string pfad = Datei("MW10", {7, kPauseWert, 0, kPauseWert});
  auto e = Einzeln(pfad, 3, kGleich, "0");
  ASSERT_TRUE(e.gefunden);
  EXPECT_EQ(e.index, 2u);
  EXPECT_EQ(Einzeln(pfad, 3, kKleiner, "7", 0, true).anzahl, 1u);
  // A sequence is broken by a pause between its values.
  EXPECT_FALSE(Folge(Datei("MW12", {1, kPauseWert, 2}), 3, "1,2").gefunden);
}

TEST_F(SucheTest, SequencesAcrossReadBlocksAndAfterAHit) {
  auto e = Folge(Datei("A", {4, 5, 5, 5}), 2, "5,5");
  ASSERT_TRUE(e.gefunden);
  EXPECT_EQ(e.index, 1u);
  e = Folge(umgebung.Pfad("A.GRA"), 2, "5,5", e.index + 1);
  EXPECT_EQ(e.index, 2u);
  // Counting takes the matched records out of later candidates.
  EXPECT_EQ(Folge(umgebung.Pfad("A.GRA"), 2, "5,5", 0, true).anzahl, 1u);

  // A sequence that starts in one scan block and ends in the next is found.
  std::vector<std::uint64_t> werte(signale::kScanBlockSaetze + 10, 0);
  werte[signale::kScanBlockSaetze - 2] = 100;
  werte[signale::kScanBlockSaetze - 1] = 101;
  werte[signale::kScanBlockSaetze] = 150;
  e = Folge(Datei("B", werte), 7, "100, 101, 150");
  ASSERT_TRUE(e.gefunden);
  EXPECT_EQ(e.index, signale::kScanBlockSaetze - 2);

  // FLOAT values of a sequence match within 0.01.
  EXPECT_TRUE(Folge(Datei("C", {F(0.1f), F(0.2f)}), 5, "0.1,0,2").gefunden == false);
  EXPECT_TRUE(Folge(umgebung.Pfad("C.GRA"), 5, "0.1,0.205").gefunden);
}

TEST_F(SucheTest, MultiConditionSearchReadsTheFilesInStep) {
  const std::string e10 = Datei("E1.0", {1, 0, 1, 1, 1, kPauseWert, 1});
  const std::string mw10 = Datei("MW10", {50, 200, 50, 300, 300, kPauseWert, 300, 300});
  std::vector<MultiBedingung> zeilen = {{e10, 1, kGleich, SuchWertLesen("1", 1)},
                                        {mw10, 3, kGroesser, SuchWertLesen("100", 3)}};
  auto e = MultiSuchen(zeilen, 0, {});
  ASSERT_TRUE(e.gefunden);
  EXPECT_EQ(e.index, 3u);  // each held alone earlier
  EXPECT_EQ(e.relMs, 300u);
  e = MultiSuchen(zeilen, e.index + 1, {});
  EXPECT_EQ(e.index, 4u);
  e = MultiSuchen(zeilen, e.index + 1, {});
  EXPECT_EQ(e.index, 6u);  // the pause at 5 is no hit
  e = MultiSuchen(zeilen, e.index + 1, {});
  EXPECT_FALSE(e.gefunden);  // ends at the end of the shorter file
  EXPECT_EQ(e.index, 7u);

  zeilen[1].graPfad = umgebung.Pfad("fehlt.GRA");
  EXPECT_EQ(MultiSuchen(zeilen, 0, {}).nichtGeoeffnet, 1);
}

TEST(SucheZeilen, SavedRowsRoundTrip) {
  std::map<std::string, std::string> ini;
  auto schreiben = [&](const std::string& k, const std::string& v) { ini[k] = v; };
  auto lesen = [&](const std::string& k) { return ini.count(k) ? ini[k] : std::string(); };
  MultiZeilenSchreiben({{"E1.0", kGleich, "1"}, {"MD4", kKleiner, "0,25"}}, schreiben);
  EXPECT_EQ(ini["Multisuche0"], "E1.0,0,1");
  EXPECT_EQ(ini["Multisuche1"], "MD4,4,0,25");
  EXPECT_EQ(ini["Multisuche2"], "-");
  auto zeilen = MultiZeilenLesen(lesen);
  ASSERT_EQ(zeilen.size(), 2u);
  EXPECT_EQ(zeilen[1].wert, "0,25");  // a value with a decimal comma comes back whole
  EXPECT_EQ(zeilen[1].art, kKleiner);

  // A row with an empty value ends the list there.
  ini.clear();
  MultiZeilenSchreiben({{"E1.0", kGleich, "1"}, {"MW2", kGleich, ""}, {"MW4", kGleich, "3"}}, schreiben);
  EXPECT_EQ(ini["Multisuche1"], "MW2,0,");
  EXPECT_EQ(MultiZeilenLesen(lesen).size(), 1u);
}

TEST(SucheZeit, OffsetsAndDates) {
  EXPECT_EQ(VersatzZiel({}), 0u);
  EXPECT_FALSE(VersatzEingegeben({}));
  EXPECT_EQ(VersatzZiel({"1", "2", "3", "4", "5"}), 86'400'000u + 7'200'000u + 180'000u + 4000u + 5u);
  EXPECT_EQ(VersatzZiel({"", "", "", "", "250"}), 250u);
  EXPECT_EQ(VersatzZiel({"60", "", "", "", ""}), 0xFFFFFFFFu);  // past 32 bits: the largest time

  // 29 February 2001 exists in the program's calendar (day 425); 10:00 there.
  const std::uint32_t erster = 425u * 86400u + 10 * 3600u;
  std::uint32_t ziel = 7;
  EXPECT_EQ(DatumZiel("29.02.2001", "10:00", erster, ziel), DatumErgebnis::Ok);
  EXPECT_EQ(ziel, 0u);  // the start itself: a target of 0
  EXPECT_EQ(DatumZiel("01.03.2001", "00:30", erster, ziel), DatumErgebnis::Ok);
  EXPECT_EQ(ziel, 14u * 3600u * 1000u + 30u * 60u * 1000u);
  EXPECT_EQ(DatumZiel("29.02.2001", "09:59", erster, ziel), DatumErgebnis::VorBeginn);
  EXPECT_EQ(DatumZiel("32.01.2001", "10:00", erster, ziel), DatumErgebnis::Ungueltig);
  EXPECT_EQ(DatumZiel("29.02.2000", "10:00", erster, ziel), DatumErgebnis::Ungueltig);  // 2000 has no leap day
}

}  // namespace
