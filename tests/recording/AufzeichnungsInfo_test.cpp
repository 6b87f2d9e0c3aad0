// The texts of the recording information window: the storing state by trigger and mode, the
// start and stop lines from the trigger settings, and the date and time.
#include "AufzeichnungsInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "AufzeichnungsFenster.h"
#include "Brasko.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;

// "{1150}/x" with the language texts put in.
std::string Texte(const std::string& muster) {
  // Builds the expected text by copying plain characters and putting the language text of each
  // braced number in its place; with the texts from SetUp, "{1150}/{1151}" becomes "condition/at
  // once".
  std::string r;
  for (std::size_t i = 0; i < muster.size(); ++i) {
    if (muster[i] == '{') {
      const std::size_t ende = muster.find('}', i);
      r += core::SprachText(std::stoi(muster.substr(i + 1, ende - i - 1)));
      // Moving i onto the closing brace lets the loop's ++i carry on with the character after it;
      // every pattern in the table closes each brace it opens.
      i = ende;
    } else {
      r += muster[i];
    }
  }
  return r;
}

// Narrows plain ints to the field widths of DatumUhrzeit; seconds default to 0 because the trigger
// times only go down to the minute.
core::DatumUhrzeit Zeit(int tag, int monat, int jahr, int stunde, int minute, int sekunde = 0) {
  core::DatumUhrzeit d;
  d.tag = static_cast<std::uint8_t>(tag);
  d.monat = static_cast<std::uint8_t>(monat);
  d.jahr = static_cast<std::uint16_t>(jahr);
  d.stunde = static_cast<std::uint8_t>(stunde);
  d.minute = static_cast<std::uint8_t>(minute);
  d.sekunde = static_cast<std::uint8_t>(sekunde);
  return d;
}

// Texts of their own for the numbers shown, so that each one is told apart.
class AufzeichnungsInfoTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // Writes a language file that gives 1147..1152 short distinct texts and loads it, so a wrong
  // text number in any row shows up as a wrong word; ASSERT ends the test if the file is not
  // accepted.
  void SetUp() override {
    const std::string datei = umgebung.Pfad("Info.dat");
    testhilfe::DateiSchreiben(datei,
                              "; test texts\r\n1147=storing\r\n1148=storing in the controller\r\n"
                              "1149=waiting\r\n1150=condition\r\n1151=at once\r\n1152=by hand\r\n");
    ASSERT_TRUE(core::SprachDateiLesen(datei));
  }
  // Loads the English texts again so that later tests in the same process do not see the test
  // texts.
  void TearDown() override { core::SpracheLaden("English", core::kEnglish); }
};

// One table row: the trigger state, mode and start and stop settings that go in, and the status
// text, colour, start line and stop line that must come out, the lines written as Texte patterns.
struct Fall {
  const char* name;
  bool triggerAn;
  std::uint32_t modus;
  bool startB;
  int startTyp;
  int stopB;
  int stopTyp;
  const char* status;
  std::uint32_t farbe;
  const char* start;
  const char* stop;
};

TEST_F(AufzeichnungsInfoTest, TextsFromTriggerModeAndSettings) {
  // With the trigger off the status waits in grey whatever the mode. With it on, the cycle-exact
  // modes give 1148 and the other modes give 1147. The start and stop rows use mode 0, and a stop
  // condition of -1 or 0 leaves the stop line without "{1150}/".
  const Fall faelle[] = {
      // Storing state by trigger and mode.
      {"WaitingForTrigger", false, ModusAbtastgenau, false, 2, -1, 2, "{1149}", kInfoFarbeWartet, "{1151}",
       "{1152}"},
      {"WaitingCycleExact", false, ModusZyklusgenauDynamisch, false, 2, -1, 2, "{1149}", kInfoFarbeWartet,
       "{1151}", "{1152}"},
      {"StoringScanExact", true, ModusAbtastgenau, false, 2, -1, 2, "{1147}", kInfoFarbeSpeichert, "{1151}",
       "{1152}"},
      {"StoringCycleExactPermanent", true, ModusZyklusgenauPermanent, false, 2, -1, 2, "{1148}",
       kInfoFarbeSpeichert, "{1151}", "{1152}"},
      {"StoringCycleExactDynamic", true, ModusZyklusgenauDynamisch, false, 2, -1, 2, "{1148}",
       kInfoFarbeSpeichert, "{1151}", "{1152}"},
      {"StoringOffline", true, ModusOfflineAufzeichnung, false, 2, -1, 2, "{1147}", kInfoFarbeSpeichert,
       "{1151}", "{1152}"},
      // Start line.
      {"StartAtTime", true, 0, false, 1, -1, 2, "{1147}", kInfoFarbeSpeichert, "24.12.2025 18:30", "{1152}"},
      {"StartAtTimeWithCondition", true, 0, true, 1, -1, 2, "{1147}", kInfoFarbeSpeichert,
       "{1150}/24.12.2025 18:30", "{1152}"},
      {"StartAtOnceWithCondition", true, 0, true, 2, -1, 2, "{1147}", kInfoFarbeSpeichert, "{1150}/{1151}",
       "{1152}"},
      {"StartConditionOnly", true, 0, true, 0, -1, 2, "{1147}", kInfoFarbeSpeichert, "{1150}", "{1152}"},
      {"NoStartAtAll", true, 0, false, 0, -1, 2, "{1147}", kInfoFarbeSpeichert, "{1152}", "{1152}"},
      // Stop line.
      {"StopAtTime", true, 0, false, 2, -1, 1, "{1147}", kInfoFarbeSpeichert, "{1151}", "01.01.2026 06:05"},
      {"StopAtTimeWithCondition", true, 0, false, 2, 3, 1, "{1147}", kInfoFarbeSpeichert, "{1151}",
       "{1150}/01.01.2026 06:05"},
      {"StopConditionByHand", true, 0, false, 2, 3, 2, "{1147}", kInfoFarbeSpeichert, "{1151}",
       "{1150}/{1152}"},
      {"NoStopConditionIsMinusOne", true, 0, false, 2, -1, 1, "{1147}", kInfoFarbeSpeichert, "{1151}",
       "01.01.2026 06:05"},
      {"NoStopConditionIsZero", true, 0, false, 2, 0, 0, "{1147}", kInfoFarbeSpeichert, "{1151}", "{1152}"},
  };
  for (const Fall& f : faelle) {
    // Names the row in any failure, since all the rows run inside one test.
    SCOPED_TRACE(f.name);
    AufzeichnungsInfoStand s;
    s.triggerAn = f.triggerAn;
    s.modus = f.modus;
    s.trigger.startB = f.startB;
    s.trigger.startTyp = static_cast<std::uint8_t>(f.startTyp);
    // Every row has the same start and stop times; the type in the row decides whether they are
    // shown.
    s.trigger.start = Zeit(24, 12, 2025, 18, 30);
    s.trigger.stopB = f.stopB;
    s.trigger.stopTyp = static_cast<std::uint8_t>(f.stopTyp);
    s.trigger.stopp = Zeit(1, 1, 2026, 6, 5);
    // The current time is always formatted as dd.mm.yyyy hh:mm:ss, with zero padding that the
    // table does not repeat.
    s.jetzt = Zeit(7, 3, 2026, 9, 5, 4);
    const AufzeichnungsInfoTexte t = AufzeichnungsInfoRechnen(s);
    EXPECT_EQ(t.status, Texte(f.status));
    EXPECT_EQ(t.statusFarbe, f.farbe);
    EXPECT_EQ(t.startInfo, Texte(f.start));
    EXPECT_EQ(t.stopInfo, Texte(f.stop));
    EXPECT_EQ(t.datumUhrzeit, "07.03.2026 09:05:04");
  }
}

TEST_F(AufzeichnungsInfoTest, ClockOfTheUtilityLibrary) {
  // Injects a platform clock at a leap day just before midnight, to check that every field passes
  // through InfoUhrzeitJetzt unchanged.
  platform::SystemUhrSetzen([] {
    platform::SystemZeitpunkt z;
    z.tag = 29;
    z.monat = 2;
    z.jahr = 2028;
    z.stunde = 23;
    z.minute = 59;
    z.sekunde = 58;
    return z;
  });
  const core::DatumUhrzeit jetzt = InfoUhrzeitJetzt();
  // Removes the injected clock right after the single read, so it is active only for that call and
  // not during the checks.
  platform::SystemUhrSetzen(nullptr);
  EXPECT_EQ(jetzt, Zeit(29, 2, 2028, 23, 59, 58));
  AufzeichnungsInfoStand s;
  s.jetzt = jetzt;
  // The formatted line must show the same leap-day values.
  EXPECT_EQ(AufzeichnungsInfoRechnen(s).datumUhrzeit, "29.02.2028 23:59:58");
}

}  // namespace
