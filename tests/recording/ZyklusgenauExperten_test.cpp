// The checks of the expert settings' OK button: ranges per field and mode, the life byte's text,
// the continuous recording's time, and what the mode leaves alone.
#include <gtest/gtest.h>

#include "AufzeichnungsFenster.h"
#include "ZyklusgenauExperten.h"

namespace {

using namespace aufzeichnung;

// Keeps one set of window settings, one continuous recording and one protocol flag, and fills the
// dialog's inputs from them for the given mode. Ok writes the inputs back into the same objects
// and returns only the error numbers.
struct Lauf {
  signale::KurvenfensterEinstellungen e;
  signale::DauerAufzeichnung dauer;
  bool op = false;
  ExpertenEingaben ein;
  // The inputs start as copies of the current settings, so each case differs from a valid form
  // only in the field it sets.
  explicit Lauf(std::uint32_t modus) { ein = ExpertenEingabenAus(modus, e, dauer, op); }
  std::vector<int> Ok(std::uint32_t modus) { return ExpertenUebernehmen(modus, ein, e, dauer, &op).fehler; }
};

TEST(ExpertenEinstellungen, BereicheJeFeld) {
  struct Fall {
    const char* was;
    std::uint32_t modus;
    // A pointer to a member lets one table drive different text fields through the same loop.
    std::string ExpertenEingaben::*feld;
    const char* text;
    std::vector<int> fehler;
  };
  const Fall faelle[] = {
      {"FC start 0", 2, &ExpertenEingaben::fcNummer, "0", {1610}},
      {"FC start 65535", 2, &ExpertenEingaben::fcNummer, "65535", {1610}},
      {"FC start 65534", 2, &ExpertenEingaben::fcNummer, "65534", {}},
      {"DB start no number", 3, &ExpertenEingaben::dbNummer, "4x", {1611}},
      {"ring 99", 2, &ExpertenEingaben::ringGroesse, "99", {1612}},
      {"ring 100", 2, &ExpertenEingaben::ringGroesse, "100", {}},
      {"reserve 65535", 1, &ExpertenEingaben::restSpeicher, "65535", {1613}},
      {"data DBs 11", 1, &ExpertenEingaben::datenDBs, "11", {1673}},
      {"data DBs 0", 1, &ExpertenEingaben::datenDBs, "0", {}},
      {"data DBs are no field of mode 2", 2, &ExpertenEingaben::datenDBs, "11", {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Lauf l(f.modus);
    l.ein.*(f.feld) = f.text;
    EXPECT_EQ(l.Ok(f.modus), f.fehler);
  }
  // Several fields fail together; the ones in range are stored all the same.
  Lauf l(ModusZyklusgenauPermanent);
  l.ein.fcNummer = "0";
  l.ein.ringGroesse = "8000";
  l.ein.datenDBs = "12";
  l.ein.dbNummer = "40";
  // A bad FC start gives 1610 and 12 data DBs gives 1673. Both are reported in that order from a
  // single Ok.
  EXPECT_EQ(l.Ok(ModusZyklusgenauPermanent), (std::vector<int>{1610, 1673}));
  EXPECT_EQ(l.e.iSizeRingSpeicherDBMode2, 8000u);
  EXPECT_EQ(l.e.iDBSuchStart, 40u);
  // The rejected "0" leaves the FC search start at its earlier 1, while ring size 8000 and DB 40
  // from the same call are stored.
  EXPECT_EQ(l.e.iFCSuchStart, 1u);
}

TEST(ExpertenEinstellungen, RingGroesseJeModusUndOfflineRinge) {
  Lauf l(ModusOfflineAufzeichnung);
  l.ein.ringGroesse = "3000";
  l.ein.offlineRingIndex = 4;
  // In offline mode the ring size field writes iSizeRingSpeicherOffline, not the mode-2 size
  // checked above.
  EXPECT_TRUE(l.Ok(ModusOfflineAufzeichnung).empty());
  EXPECT_EQ(l.e.iSizeRingSpeicherOffline, 3000u);
  EXPECT_EQ(l.e.RingSpeicherSize, 1000u);
  EXPECT_EQ(l.e.RingSpeicherDB.size(), 5u);
}

TEST(ExpertenEinstellungen, LebenszeichenUndDaueraufzeichnung) {
  struct Fall {
    const char* text;
    bool aktiv;
    std::int32_t byte;
  };
  // Lower-case "mb20" switches the life byte off and keeps 7. "MB20" keeps it on and stores 20.
  // "MBx" keeps it on but leaves 7.
  for (const Fall& f : {Fall{"mb20", false, 7}, Fall{"MB20", true, 20}, Fall{"MBx", true, 7}}) {
    SCOPED_TRACE(f.text);
    Lauf l(ModusZyklusgenauDynamisch);
    l.e.LifeByte = 7;
    l.ein.lifeByteAktiv = true;
    l.ein.lifeByte = f.text;
    EXPECT_TRUE(l.Ok(ModusZyklusgenauDynamisch).empty());
    EXPECT_EQ(l.e.LifeByteAktiv, f.aktiv);
    EXPECT_EQ(l.e.LifeByte, f.byte);
  }
  // An invalid time with the flag set keeps the dialog open; the flag is taken over all the same,
  // nothing after it.
  Lauf l(ModusZyklusgenauDynamisch);
  l.ein.dauerAn = true;
  l.ein.uhrzeit = "24:00";
  l.ein.fcNummer = "300";
  // Only 2022 comes back. FC 300 is valid, yet it is not stored because the check stops after the
  // time.
  EXPECT_EQ(l.Ok(ModusZyklusgenauDynamisch), (std::vector<int>{2022}));
  EXPECT_TRUE(l.dauer.an);
  EXPECT_EQ(l.e.iFCSuchStart, 1u);
  // Same Lauf: once the time is corrected, the next Ok passes and splits "07:30" into 7 and 30.
  l.ein.uhrzeit = "07:30";
  EXPECT_TRUE(l.Ok(ModusZyklusgenauDynamisch).empty());
  EXPECT_EQ(l.dauer.stunde, 7);
  EXPECT_EQ(l.dauer.minute, 30);
  int h = 0, m = 0;
  // These cases show that a leading space, a space before the minutes, a missing colon and minute
  // 60 are all refused.
  EXPECT_FALSE(UhrzeitPruefen(" 7:30", &h, &m));
  EXPECT_FALSE(UhrzeitPruefen("07: 3", &h, &m));
  EXPECT_FALSE(UhrzeitPruefen("0730", &h, &m));
  EXPECT_FALSE(UhrzeitPruefen("07:60", &h, &m));
}

TEST(ExpertenEinstellungen, AbtastgenauNurDasProtokoll) {
  Lauf l(ModusAbtastgenau);
  l.ein.opProtokoll = true;
  l.ein.fcNummer = "0";  // hidden in mode 0: not checked, not stored
  // It is called directly instead of through Ok, because opGeaendert is only in the full result.
  const ExpertenErgebnis r = ExpertenUebernehmen(ModusAbtastgenau, l.ein, l.e, l.dauer, &l.op);
  EXPECT_TRUE(r.fehler.empty());
  EXPECT_TRUE(r.opGeaendert);
  EXPECT_TRUE(l.op);
  EXPECT_EQ(l.e.iFCSuchStart, 1u);
}

}  // namespace
