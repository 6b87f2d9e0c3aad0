// The recording information window offscreen: the labels show the computed texts with the state
// colour, closing only hides it, and the start's hide request is honoured once values are stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "AufzeichnungsInfoDlg.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;

class AufzeichnungsInfoGuiTest : public testhilfe::ProgrammOrdnerTest {};

TEST_F(AufzeichnungsInfoGuiTest, ShowsTheStateAndHidesOnRequest) {
  QWidget fenster;
  fenster.resize(600, 400);
  fenster.show();
  TDlgAufzeichnungsStatus d(&fenster);
  EXPECT_EQ(d.windowTitle().toStdString(), core::SprachText(1316));
  EXPECT_EQ(d.lStatusAufzeichnung->text(), "<>");
  EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(d.isModal());
  d.show();

  AufzeichnungsInfoStand s;
  s.trigger.startTyp = 1;
  s.trigger.start.tag = 24;
  s.trigger.start.monat = 12;
  s.trigger.start.jahr = 2025;
  s.trigger.start.stunde = 18;
  s.trigger.start.minute = 30;
  s.jetzt.tag = 1;
  s.jetzt.monat = 2;
  s.jetzt.jahr = 2026;
  bool verbergen = true;
  d.Aktualisieren(s, &verbergen);
  EXPECT_TRUE(d.isVisible()) << "no values stored yet: the window stays";
  EXPECT_TRUE(verbergen);
  EXPECT_EQ(d.lStatusAufzeichnung->text().toStdString(), core::SprachText(1149));
  EXPECT_EQ(d.lAufzeichnungsStartInfo->text(), "24.12.2025 18:30");
  EXPECT_EQ(d.lAufzeichnungsStopInfo->text().toStdString(), core::SprachText(1152));
  EXPECT_EQ(d.lDatumUhrzeit->text(), "01.02.2026 00:00:00");
  const QImage grau = d.lStatusAufzeichnung->grab().toImage();
  EXPECT_EQ(grau.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));

  s.triggerAn = true;
  d.Aktualisieren(s, nullptr);
  EXPECT_TRUE(d.isVisible());
  const QImage gruen = d.lStatusAufzeichnung->grab().toImage();
  EXPECT_EQ(gruen.pixelColor(1, 1), QColor(0x00, 0xFF, 0x00));
  d.Aktualisieren(s, &verbergen);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(verbergen) << "the request is used up";

  // bOk and the close box only hide it; the next start shows the same window again.
  d.show();
  d.bOk->click();
  EXPECT_FALSE(d.isVisible());
  d.show();
  d.close();
  EXPECT_FALSE(d.isVisible());
  d.show();
  EXPECT_TRUE(d.isVisible());
}

}  // namespace
