#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QStringList>
#include <cstdint>

#include "DatentypenGui.h"

namespace {

QStringList Eintraege(const QComboBox& box) {
  QStringList l;
  for (int i = 0; i < box.count(); ++i) l << box.itemText(i);
  return l;
}

const QStringList kAlle = {"BOOL", "BYTE", "WORD", "INT", "DWORD", "FLOAT", "DINT"};

TEST(TypenInComboBox, FuelltGleicheGroesseUndWaehltDenNamen) {
  struct Fall {
    const char* name;
    QStringList eintraege;
    const char* auswahl;
  };
  for (const Fall& f : {Fall{"BOOL", {"BOOL"}, "BOOL"}, Fall{"BYTE", {"BYTE"}, "BYTE"},
                        Fall{"INT", {"WORD", "INT"}, "INT"}, Fall{"DINT", {"DWORD", "FLOAT", "DINT"}, "DINT"},
                        Fall{"FLOAT", {"DWORD", "FLOAT", "DINT"}, "FLOAT"}}) {
    QComboBox box;
    box.addItems({"alt1", "alt2"});
    core::TypenInComboBox(&box, f.name);
    EXPECT_EQ(Eintraege(box), f.eintraege) << f.name;
    EXPECT_EQ(box.currentText(), QString(f.auswahl)) << f.name;
  }
}

TEST(TypenInComboBox, UnbekannterNameBehaeltDieAuswahl) {
  QComboBox box;
  core::TypenInComboBox(&box, "INT");
  ASSERT_EQ(box.currentText(), "INT");
  QSignalSpy aenderungen(&box, &QComboBox::currentIndexChanged);
  for (const char* name : {"", "int", "????"}) {
    core::TypenInComboBox(&box, name);
    EXPECT_EQ(Eintraege(box), kAlle) << '"' << name << '"';
    EXPECT_EQ(box.currentText(), "INT") << '"' << name << '"';
  }
  // Refilling is not a change by the user.
  EXPECT_EQ(aenderungen.count(), 0);
}

TEST(TypenInComboBox, OhneVorherigeAuswahlBleibtNichtsGewaehlt) {
  QComboBox leer;
  core::TypenInComboBox(&leer, "word");
  EXPECT_EQ(Eintraege(leer), kAlle);
  EXPECT_EQ(leer.currentIndex(), -1);

  QComboBox fremd;
  fremd.addItems({"REAL"});
  ASSERT_EQ(fremd.currentText(), "REAL");
  core::TypenInComboBox(&fremd, "");
  EXPECT_EQ(Eintraege(fremd), kAlle);
  EXPECT_EQ(fremd.currentIndex(), -1);
}

TEST(TypenZuBereichInComboBox, FuelltNachKennungOhneAuswahl) {
  struct Fall {
    std::uint16_t code;
    QStringList eintraege;
  };
  for (const Fall& f : {Fall{0x0001, {"BOOL"}}, Fall{0x7001, {"BOOL"}}, Fall{0x1101, {"BYTE"}},
                        Fall{0x3201, {"WORD", "INT"}}, Fall{0x7301, {"DWORD", "FLOAT", "DINT"}},
                        Fall{0x5401, {"WORD"}}, Fall{0x6401, {"WORD"}}, Fall{0x3001, {}}, Fall{0x0000, {}}}) {
    QComboBox box;
    box.addItems({"alt"});
    core::TypenZuBereichInComboBox(&box, f.code);
    EXPECT_EQ(Eintraege(box), f.eintraege) << std::hex << f.code;
    EXPECT_EQ(box.currentIndex(), -1) << std::hex << f.code;
  }
}

}  // namespace
