#include "Zeitstempel.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using core::DatumUhrzeit;

DatumUhrzeit Datum(int t, int mo, int j, int h = 0, int mi = 0, int s = 0) {
  DatumUhrzeit d;
  d.tag = static_cast<std::uint8_t>(t);
  d.monat = static_cast<std::uint8_t>(mo);
  d.jahr = static_cast<std::uint16_t>(j);
  d.stunde = static_cast<std::uint8_t>(h);
  d.minute = static_cast<std::uint8_t>(mi);
  d.sekunde = static_cast<std::uint8_t>(s);
  return d;
}

std::string Text(const DatumUhrzeit& d) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%02u.%02u.%04u %02u:%02u:%02u", d.tag, d.monat, d.jahr, d.stunde,
                d.minute, d.sekunde);
  return puffer;
}

constexpr std::uint32_t kTag = 86400;

// ---- Calendar ------------------------------------------------------------------------------

TEST(Kalender, SchaltjahrIstJedesJahrAusserVielfachenVon400) {
  struct Fall {
    int jahr;
    bool schalt;
  };
  for (const Fall& f : {Fall{2000, false}, Fall{2001, true}, Fall{2004, true}, Fall{2100, true},
                        Fall{2399, true}, Fall{2400, false}, Fall{1999, true}, Fall{1600, false}}) {
    EXPECT_EQ(core::IstSchaltjahr(f.jahr), f.schalt) << f.jahr;
    EXPECT_EQ(core::TageImJahr(f.jahr), f.schalt ? 366 : 365) << f.jahr;
  }
}

TEST(Kalender, TageImMonat) {
  struct Fall {
    int monat, jahr, tage;
  };
  for (const Fall& f : {Fall{1, 2000, 31}, Fall{2, 2000, 28}, Fall{2, 2001, 29}, Fall{2, 2002, 29},
                        Fall{2, 2400, 28}, Fall{3, 2001, 31}, Fall{4, 2001, 30}, Fall{6, 2001, 30},
                        Fall{7, 2001, 31}, Fall{8, 2001, 31}, Fall{9, 2001, 30}, Fall{11, 2001, 30},
                        Fall{12, 2001, 31}, Fall{0, 2001, 0}, Fall{13, 2001, 0}, Fall{-1, 2001, 0}}) {
    EXPECT_EQ(core::TageImMonat(f.monat, f.jahr), f.tage) << f.monat << "/" << f.jahr;
  }
}

TEST(DatumZuSekunden, FesteStempel) {
  struct Fall {
    DatumUhrzeit datum;
    std::uint32_t stempel;
  };
  const Fall faelle[] = {
      {Datum(1, 1, 2000), kTag},
      {Datum(31, 12, 2000), 365 * kTag},
      {Datum(1, 1, 2001), 366 * kTag},
      {Datum(1, 1, 2002), (365 + 366 + 1) * kTag},
      {Datum(1, 3, 2001), (365 + 31 + 29 + 1) * kTag},
      {Datum(1, 1, 2000, 23, 59, 59), kTag + 86399},
      // Years up to 2399 count 366 days, 2400 counts 365.
      {Datum(1, 1, 2400), (365 + 399 * 366 + 1) * kTag},
      {Datum(1, 1, 2401), (365 + 399 * 366 + 365 + 1) * kTag},
      // A year below 2000 adds no years, but its February follows its own rule.
      {Datum(1, 3, 1999), (31 + 29 + 1) * kTag},
      {Datum(0, 1, 2000), 0},
      // Fields beyond their usual range simply add their count.
      {Datum(1, 1, 2000, 25, 61, 61), kTag + 25 * 3600 + 61 * 60 + 61},
      {Datum(40, 1, 2001), (365 + 40) * kTag},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(core::DatumRecordZuSekunden(f.datum), f.stempel) << Text(f.datum);
  }
}

TEST(DatumZuSekunden, JahreSummierenWieDerKalender) {
  // The year sum must agree with adding TageImJahr year by year, across the 2400 boundary.
  std::uint64_t tage = 0;
  for (int jahr = 2000; jahr <= 2500; ++jahr) {
    const auto erwartet = static_cast<std::uint32_t>((tage + 1) * kTag);
    ASSERT_EQ(core::DatumZuSekunden(1, 1, static_cast<std::uint16_t>(jahr), 0, 0, 0), erwartet) << jahr;
    tage += static_cast<std::uint64_t>(core::TageImJahr(jahr));
  }
}

TEST(DatumZuSekunden, RechnetIn32BitUndLaeuftUm) {
  // 1 January 2200: 365 + 199 x 366 + 1 days, beyond 2^32 seconds.
  const std::uint64_t sekunden = (365 + 199 * 366 + 1) * std::uint64_t{kTag};
  EXPECT_EQ(core::DatumZuSekunden(1, 1, 2200, 0, 0, 0), static_cast<std::uint32_t>(sekunden));
  // The largest year and month terminate too.
  const std::uint64_t groesst = ((65535ull - 2000) * 366 - (65534 / 400 - 4) + 366 + 65535) * kTag +
                                65535ull * 3600 + 65535ull * 60 + 65535;
  EXPECT_EQ(core::DatumZuSekunden(65535, 65535, 65535, 65535, 65535, 65535),
            static_cast<std::uint32_t>(groesst));
}

TEST(DatumZuSekunden, FebruarEndeJeNachJahr) {
  // 2000 has no 29 February: it falls on 1 March.
  EXPECT_EQ(core::DatumZuSekunden(29, 2, 2000, 0, 0, 0), core::DatumZuSekunden(1, 3, 2000, 0, 0, 0));
  // 2001 has one: 28 February and 1 March are two days apart.
  EXPECT_EQ(core::DatumZuSekunden(1, 3, 2001, 0, 0, 0) - core::DatumZuSekunden(28, 2, 2001, 0, 0, 0),
            2 * kTag);
}

TEST(SekundenZuDatum, FesteStempel) {
  struct Fall {
    std::uint32_t stempel;
    DatumUhrzeit datum;
  };
  const Fall faelle[] = {
      {0, Datum(0, 1, 2000)},
      {86399, Datum(0, 1, 2000, 23, 59, 59)},
      {kTag, Datum(1, 1, 2000)},
      {365 * kTag + 1, Datum(31, 12, 2000, 0, 0, 1)},
      {366 * kTag - 1, Datum(31, 12, 2000, 23, 59, 59)},
      {366 * kTag, Datum(1, 1, 2001)},
      {(365 + 31 + 29) * kTag, Datum(29, 2, 2001)},
      {(365 + 99 * 366) * kTag, Datum(31, 12, 2099)},
      {(365 + 100 * 366 + 1) * kTag + 1, Datum(1, 1, 2101, 0, 0, 1)},
      // The largest stamp: day 49710 at 06:28:15.
      {0xFFFFFFFFu, Datum(27, 10, 2135, 6, 28, 15)},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(Text(core::SekundenZuDatumRecord(f.stempel)), Text(f.datum)) << f.stempel;
    std::uint16_t t = 99, mo = 99, j = 99, h = 99, mi = 99, s = 99;
    core::SekundenZuDatum(f.stempel, t, mo, j, h, mi, s);
    EXPECT_EQ(Text(Datum(t, mo, j, h, mi, s)), Text(f.datum)) << f.stempel;
  }
}

TEST(SekundenZuDatum, JederTagVon2000Bis2100HinUndZurueck) {
  const DatumUhrzeit zeiten[] = {Datum(0, 0, 0, 0, 0, 0), Datum(0, 0, 0, 12, 34, 56),
                                 Datum(0, 0, 0, 23, 59, 59)};
  for (const DatumUhrzeit& zeit : zeiten) {
    std::uint32_t vorher = 0;
    bool erster = true;
    for (int j = 2000; j <= 2100; ++j) {
      for (int mo = 1; mo <= 12; ++mo) {
        for (int t = 1; t <= core::TageImMonat(mo, j); ++t) {
          const DatumUhrzeit d = Datum(t, mo, j, zeit.stunde, zeit.minute, zeit.sekunde);
          const std::uint32_t stempel = core::DatumRecordZuSekunden(d);
          ASSERT_EQ(Text(core::SekundenZuDatumRecord(stempel)), Text(d));
          // Successive days are exactly one day apart: no day is skipped or counted twice.
          if (!erster) {
            ASSERT_EQ(stempel - vorher, kTag) << Text(d);
          }
          vorher = stempel;
          erster = false;
        }
      }
    }
  }
}

// ---- Clock and cached date -----------------------------------------------------------------

class UhrTest : public ::testing::Test {
 protected:
  void TearDown() override {
    core::UhrSetzen({});
    core::GecachtesDatumSetzen(DatumUhrzeit{});
  }
};

TEST_F(UhrTest, JetztLiestDieGesetzteUhrEinmal) {
  int aufrufe = 0;
  core::UhrSetzen([&aufrufe] {
    ++aufrufe;
    core::LokaleZeit z;
    z.datum = Datum(15, 6, 2024, 10, 30, 45);
    z.millisekunden = 370;
    return z;
  });
  std::uint16_t ms = 0;
  EXPECT_EQ(core::JetztInSekunden(ms), core::DatumZuSekunden(15, 6, 2024, 10, 30, 45));
  EXPECT_EQ(ms, 370);
  EXPECT_EQ(aufrufe, 1);
  EXPECT_EQ(core::JetztInSekunden(), core::DatumZuSekunden(15, 6, 2024, 10, 30, 45));
}

TEST_F(UhrTest, SystemuhrGibtDieMillisekundenDerselbenLesung) {
  core::UhrSetzen({});
  auto msJetzt = [] {
    using namespace std::chrono;
    return static_cast<int>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000);
  };
  // Readings framed by two of the system clock within the same millisecond must carry exactly that
  // millisecond (not one rounded to hundredths); look until such a frame with a millisecond that
  // is no multiple of 10 has come by.
  bool gesehen = false;
  for (int i = 0; i < 100000 && !gesehen; ++i) {
    const int vorher = msJetzt();
    std::uint16_t ms = 1000;
    const std::uint32_t jetzt = core::JetztInSekunden(ms);
    const int nachher = msJetzt();
    ASSERT_LT(ms, 1000);
    if (vorher != nachher || vorher % 10 == 0) continue;
    EXPECT_EQ(ms, vorher);
    const core::DatumUhrzeit d = core::SekundenZuDatumRecord(jetzt);
    EXPECT_GE(d.jahr, 2020);
    EXPECT_GE(d.tag, 1);
    gesehen = true;
  }
  EXPECT_TRUE(gesehen);
}

TEST_F(UhrTest, ZeitpunktErreichtVergleichtMinuteMitSekunde0) {
  core::GecachtesDatumSetzen(Datum(15, 6, 2024, 10, 30, 45));
  struct Fall {
    DatumUhrzeit ziel;
    bool erreicht;
  };
  for (const Fall& f : {Fall{Datum(15, 6, 2024, 10, 30), true}, Fall{Datum(15, 6, 2024, 10, 29), true},
                        Fall{Datum(15, 6, 2024, 10, 31), false}, Fall{Datum(16, 6, 2024, 0, 0), false},
                        Fall{Datum(14, 6, 2024, 23, 59), true}, Fall{Datum(1, 1, 2025, 0, 0), false},
                        Fall{Datum(31, 12, 2023, 23, 59), true}}) {
    EXPECT_EQ(core::ZeitpunktErreicht(f.ziel.tag, f.ziel.monat, f.ziel.jahr, f.ziel.stunde, f.ziel.minute),
              f.erreicht)
        << Text(f.ziel);
  }
  // Second 0 of the cached minute is already reached.
  core::GecachtesDatumSetzen(Datum(15, 6, 2024, 10, 30, 0));
  EXPECT_TRUE(core::ZeitpunktErreicht(15, 6, 2024, 10, 30));
}

TEST_F(UhrTest, GecachtesDatumWirdNieHalbGelesen) {
  const DatumUhrzeit a = Datum(1, 1, 2000, 0, 0, 0);
  const DatumUhrzeit b = Datum(31, 12, 2099, 23, 59, 59);
  core::GecachtesDatumSetzen(a);
  std::atomic<bool> stopp{false};
  std::thread schreiber([&] {
    for (int i = 0; !stopp.load(); ++i) core::GecachtesDatumSetzen(i % 2 ? a : b);
  });
  for (int i = 0; i < 200000; ++i) {
    const DatumUhrzeit d = core::GecachtesDatum();
    ASSERT_TRUE(d == a || d == b) << Text(d);
  }
  stopp = true;
  schreiber.join();
}

// ---- Durations -----------------------------------------------------------------------------

TEST(MillisekundenZerlegen, TeiltVonDerGroesstenEinheitAbwaerts) {
  struct Fall {
    std::uint32_t ms;
    core::MillisekundenTeile teile;
  };
  const Fall faelle[] = {
      {0, {0, 0, 0, 0, 0}},           {999, {0, 0, 0, 0, 999}},
      {1000, {0, 0, 0, 1, 0}},        {60500, {0, 0, 1, 0, 500}},
      {3599999, {0, 0, 59, 59, 999}}, {86400000, {1, 0, 0, 0, 0}},
      {90061001, {1, 1, 1, 1, 1}},    {0xFFFFFFFFu, {49, 17, 2, 47, 295}},
  };
  for (const Fall& f : faelle) {
    std::uint32_t t = 7, h = 7, m = 7, s = 7, ms = 7;
    core::MillisekundenZerlegen(f.ms, t, h, m, s, ms);
    EXPECT_EQ(t, f.teile.tage) << f.ms;
    EXPECT_EQ(h, f.teile.stunden) << f.ms;
    EXPECT_EQ(m, f.teile.minuten) << f.ms;
    EXPECT_EQ(s, f.teile.sekunden) << f.ms;
    EXPECT_EQ(ms, f.teile.millisekunden) << f.ms;
  }
}

// Language texts of our own that show which text number was chosen and every argument.
class DauerTextTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    const std::string pfad = umgebung.Pfad("dauer.dat");
    testhilfe::DateiSchreiben(pfad,
                              "1541=[1541]%u\n"
                              "1542=[1542]%u|%u|%u|%u|%u\n"
                              "1543=[1543]%u|%u|%u|%u\n"
                              "1544=[1544]%u|%u|%u\n"
                              "1545=[1545]%u|%u\n"
                              "1552=[1552]%u|%u|%u|%u\n"
                              "1553=[1553]%u|%u|%u\n"
                              "1554=[1554]%u|%u\n"
                              "1555=[1555]%u\n");
    ASSERT_TRUE(core::SprachDateiLesen(pfad));
  }
};

TEST_F(DauerTextTest, DauerTextWaehltTextNachGroessterEinheit) {
  struct Fall {
    std::uint32_t ms;
    const char* text;
  };
  for (const Fall& f :
       {Fall{0, "[1541]0"}, Fall{999, "[1541]999"}, Fall{1000, "[1545]1|0"}, Fall{59999, "[1545]59|999"},
        Fall{60000, "[1544]1|0|0"}, Fall{60500, "[1544]1|0|500"}, Fall{3600000, "[1543]1|0|0|0"},
        Fall{86399999, "[1543]23|59|59|999"}, Fall{86400000, "[1542]1|0|0|0|0"},
        Fall{90061001, "[1542]1|1|1|1|1"}, Fall{0xFFFFFFFFu, "[1542]49|17|2|47|295"}}) {
    EXPECT_EQ(core::DauerText(f.ms), f.text) << f.ms;
  }
}

TEST_F(DauerTextTest, SekundenZuDauerText) {
  struct Fall {
    std::uint32_t sekunden;
    const char* text;
  };
  for (const Fall& f : {Fall{0xFFFFFFFFu, "-"}, Fall{0, "bisher"}, Fall{1, "[1555]1"}, Fall{59, "[1555]59"},
                        Fall{60, "[1554]1|0"}, Fall{3599, "[1554]59|59"}, Fall{3600, "[1553]1|0|0"},
                        Fall{86399, "[1553]23|59|59"}, Fall{86400, "[1552]1|0|0|0"},
                        Fall{90061, "[1552]1|1|1|1"}, Fall{0xFFFFFFFEu, "[1552]49710|6|28|14"}}) {
    std::string text = "bisher";
    EXPECT_EQ(core::SekundenZuDauerText(text, f.sekunden), f.text) << f.sekunden;
    EXPECT_EQ(text, f.text) << f.sekunden;
  }
}

TEST_F(DauerTextTest, EnglischeTexte) {
  ASSERT_TRUE(core::SpracheLaden("English", core::kEnglish));
  EXPECT_EQ(core::DauerText(60500), "1min 0.500s");
  EXPECT_EQ(core::DauerText(7), "7ms");
  std::string text;
  EXPECT_EQ(core::SekundenZuDauerText(text, 90061), "1 d 01:01:01");
}

// The language files must have each text with the arguments the code passes.
TEST_F(DauerTextTest, SprachDateienPassenZuDenArgumenten) {
  struct Fall {
    int nr;
    const char* signatur;
  };
  for (const core::SprachInfo& sprache : core::Sprachen()) {
    ASSERT_TRUE(core::SpracheLaden(sprache.name, sprache.id)) << sprache.name;
    for (const Fall& f :
         {Fall{1541, "d"}, Fall{1542, "ddddd"}, Fall{1543, "dddd"}, Fall{1544, "ddd"}, Fall{1545, "dd"},
          Fall{1552, "dddd"}, Fall{1553, "ddd"}, Fall{1554, "dd"}, Fall{1555, "d"}}) {
      const std::string text = core::SprachText(f.nr);
      EXPECT_NE(text, core::kUnbekannterText) << sprache.name << " " << f.nr;
      EXPECT_TRUE(core::PlatzhalterPassen(text, f.signatur)) << sprache.name << " " << f.nr;
    }
  }
}

// ---- Date and time text fields -------------------------------------------------------------

TEST(DatumsText, ZahlenNachTrennzeichen) {
  struct Fall {
    const char* text;
    int tag, monat, jahr;
  };
  for (const Fall& f :
       {Fall{"24.12.23", 24, 12, 23}, Fall{"1.2", 1, 2, 0}, Fall{"", 0, 0, 0}, Fall{" 7. 8.-9", 7, 8, -9},
        Fall{"a.b.c", 0, 0, 0}, Fall{"05.06.2024x", 5, 6, 2024}, Fall{"..", 0, 0, 0}}) {
    EXPECT_EQ(core::TagAusDatumText(f.text), f.tag) << f.text;
    EXPECT_EQ(core::MonatAusDatumText(f.text), f.monat) << f.text;
    EXPECT_EQ(core::JahrAusDatumText(f.text), f.jahr) << f.text;
  }
  EXPECT_EQ(core::StundeAusZeitText("07:45"), 7);
  EXPECT_EQ(core::MinuteAusZeitText("07:45"), 45);
  EXPECT_EQ(core::MinuteAusZeitText("0745"), 0);
  EXPECT_EQ(core::ZahlNachTrennzeichen("a;b;3;4", ';', 2), 3);
  EXPECT_EQ(core::ZahlNachTrennzeichen("1;2", ';', 5), 0);
  // Numbers too large for an int saturate instead of overflowing.
  EXPECT_EQ(core::ZahlNachTrennzeichen("x:99999999999999999999", ':', 1), 2147483647);
}

TEST(DatumsText, UhrzeitPruefen) {
  struct Fall {
    const char* text;
    bool gueltig;
  };
  for (const Fall& f : {Fall{"23:59", true}, Fall{"0:00", true}, Fall{"7:5", true}, Fall{"12:30x", true},
                        Fall{"24:00", false}, Fall{"12:60", false}, Fall{"0705", false}, Fall{" 7:05", false},
                        Fall{"7: 05", false}, Fall{"", false}, Fall{"-1:00", false}, Fall{"1:-1", false}}) {
    EXPECT_EQ(core::UhrzeitPruefen(f.text), f.gueltig) << '"' << f.text << '"';
  }
}

}  // namespace
