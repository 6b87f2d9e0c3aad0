// The plain functions behind the message-list dialog: reading a row's date and time, the rows
// before the first sample, where "go to signal" leads, the stack file a message names, and the
// text shown in the editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Meldungen.h"
#include "TestUmgebung.h"
#include "Zeitstempel.h"

namespace {

using namespace aufzeichnung;

TEST(MeldungsZeit, DatumUndUhrzeitDerZeile) {
  struct Fall {
    const char* text;
    std::optional<std::uint32_t> sekunden;
  } faelle[] = {
      {"01.02.26 10:00:00", core::DatumZuSekunden(1, 2, 2026, 10, 0, 0)},
      {"18.07.2004 14:12:23", core::DatumZuSekunden(18, 7, 2004, 14, 12, 23)},
      {"01.02.26 10:00:00.5", core::DatumZuSekunden(1, 2, 2026, 10, 0, 0)},  // ms are not part of it
      {"01.02.26 9:05:07.120", core::DatumZuSekunden(1, 2, 2026, 9, 5, 7)},  // 7 characters of time
      {"1.2.26 10:00:00", std::nullopt},                                     // date shorter than 8 characters
      {"01.02.26 9:5:07", std::nullopt},                                     // time shorter than 7 characters
      {"01.02.26", std::nullopt},
      {"", std::nullopt},
      {"Read error", std::nullopt},
      {"01/02/26 10:00:00", std::nullopt},  // no day.month.year
  };
  for (const Fall& f : faelle) {
    std::uint32_t s = 0;
    const bool gelesen = MeldungsZeitLesen(f.text, s);
    EXPECT_EQ(gelesen, f.sekunden.has_value()) << f.text;
    if (gelesen && f.sekunden) {
      EXPECT_EQ(s, *f.sekunden) << f.text;
    }
  }
}

TEST(MeldungsZeit, ZeilenVorDemErstenMesspunktUndGeheZu) {
  const std::uint32_t erster = core::DatumZuSekunden(1, 2, 2026, 10, 0, 0);
  EXPECT_TRUE(ZeileVorAufzeichnungsBeginn("01.02.26 09:59:59", erster));
  EXPECT_TRUE(ZeileVorAufzeichnungsBeginn("31.01.2026 23:00:00.999", erster));
  EXPECT_FALSE(ZeileVorAufzeichnungsBeginn("01.02.26 10:00:00", erster));
  EXPECT_FALSE(ZeileVorAufzeichnungsBeginn("kein Datum", erster));

  struct Fall {
    const char* zeit;
    const char* link;
    std::optional<std::uint32_t> ziel;
  } faelle[] = {
      {"01.02.26 10:00:05", "", 5000u},
      {"01.02.26 10:00:05.250", "5250", 5250u},     // the link wins over the time
      {"01.02.26 09:59:59", "", std::nullopt},      // before the first sample
      {"01.02.26 09:59:59", "1234", std::nullopt},  // even with a link
      {"02.02.26 10:00:00", "", 86400000u},
      {"", "777", 777u},  // no time, but a link
      {"", "", std::nullopt},
      {"01.02.26 10:00:07", "12ab", 7000u},  // a broken link is not used
  };
  for (const Fall& f : faelle) {
    MeldungsZeile z{f.zeit, "0", "text", f.link};
    EXPECT_EQ(GeheZuZiel(z, erster), f.ziel) << f.zeit << " / " << f.link;
  }
}

TEST(StackDatei, NameNachTimeBisKlammerOderBlank) {
  struct Fall {
    const char* text;
    const char* name;
  } faelle[] = {
      {"Controller in STOP (Time=123456)", "123456"},
      {"STOP Time=42 at OB1", "42"},
      {"Time=99", "99"},
      {"S5-RS232: STOP (Time=7)", "7"},
      {"no stack here", ""},
      {"Time=)", ""},
  };
  for (const Fall& f : faelle) EXPECT_EQ(StackDateiName(f.text), f.name) << f.text;
}

class StackDateiPfadTest : public testhilfe::ProgrammOrdnerTest {};

TEST_F(StackDateiPfadTest, FindetDieDateiOhneRuecksichtAufGrossschreibung) {
  const std::string ordner = umgebung.Pfad("Fenster/");
  EXPECT_EQ(StackDateiPfad(ordner, "123456"), ordner + "USTACK/123456.bstack");
  std::filesystem::create_directories(ordner + "ustack");
  testhilfe::DateiSchreiben(ordner + "ustack/123456.BSTACK", "x");
  EXPECT_EQ(StackDateiPfad(ordner, "123456"), ordner + "ustack/123456.BSTACK");
}

TEST(EditorText, SpaltenBreitenUndKopfzeile) {
  EXPECT_EQ(EditorZeile("1", "01.02.26 10:00:00", "2", "Read error"),
            "1    01.02.26 10:00:00  2   Read error");
  EXPECT_EQ(EditorZeile("12", "x", "0", ""), "12   x                0   ");
  EXPECT_EQ(EditorZeile("123456", "18.07.2004 14:12:23.000", "1234", "t"),
            "12345618.07.2004 14:12:23.000  1234 t");
  // Widths count characters: "Nä" is padded like any two-letter text.
  EXPECT_EQ(EditorZeile("N\xC3\xA4", "D", "P\xC3\xA4", "T"), "N\xC3\xA4   D                P\xC3\xA4  T");

  Meldungsliste l('s', "/nirgends/System_Messages.txt");
  EXPECT_EQ(EditorText(l, "Kopf"), "Kopf\n");
  l.MitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 10, 0, 0), 5, "first", 0);
  l.MitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 10, 0, 1), 0, "second", 1000);
  EXPECT_EQ(EditorText(l, "Kopf"),
            "Kopf\n"
            "1    01.02.26 10:00:00.005  0   first\n"
            "2    01.02.26 10:00:01.000  0   second\n");
}

// A trigger or event message's time carries its milliseconds in three digits: 21.035 s is never
// shown as 21.35 s.
TEST(Meldungsliste, MillisecondsOfATimeHaveThreeDigits) {
  const struct {
    std::uint16_t ms;
    const char* zeit;
  } faelle[] = {{35, "11:16:21.035"}, {350, "11:16:21.350"}, {7, "11:16:21.007"}, {999, "11:16:21.999"}};
  for (const auto& f : faelle) {
    Meldungsliste l('t', "/nirgends/Trigger_Messages.txt");
    l.MitMsHinzufuegen(core::DatumZuSekunden(15, 12, 2026, 11, 16, 21), f.ms, "edge", 0);
    ASSERT_EQ(l.Zeilen().size(), 1u);
    EXPECT_EQ(l.Zeilen()[0].zeit, std::string("15.12.26 ") + f.zeit) << f.ms;
  }
}

}  // namespace
