// The drawing surface, its labels and the label strip, offscreen: pixels of a BOOL and a WORD
// signal, the grid and the title stripes, the cursor and zoom gestures, label placement and
// dragging, and reordering in the label strip.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "BeschriftungPlattformWidget.h"
#include "Einstellungen.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "MenueKuerzel.h"
#include "MyLabelWidget.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"

using namespace signale;

namespace {

constexpr std::uint32_t kFarbe = 0x00FF0000;  // blue in 0x00BBGGRR

QRgb Rgb(std::uint32_t bgr) { return FarbeZuRgb(bgr) & 0x00FFFFFF; }
QRgb At(const QImage& b, int x, int y) { return b.pixel(x, y) & 0x00FFFFFF; }

class PlattformTest : public signaltest::FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    core::Globals().StandardWerte();
    plattform = std::make_unique<TGraphPlattformWin>(*fenster);
    plattform->resize(600, 400);
    fenster->ansicht.msProPixel = 10.0;
  }
  void TearDown() override {
    plattform.reset();
    FensterTest::TearDown();
  }
  GraphClass* Signal(const std::string& op, std::uint32_t typ, const std::vector<std::uint32_t>& werte,
                     int y) {
    GraphClass* k = MitWerten(op, typ, werte, 100, kFarbe);
    k->SetPositionY(y);
    return k;
  }
  QImage Zeichnen() {
    plattform->NeuZeichnen();
    return plattform->grab().toImage();
  }

  testhilfe::SkriptSeam seam;
  std::unique_ptr<TGraphPlattformWin> plattform;
};

TEST_F(PlattformTest, BoolAndWordSignalsWithGridAndUncoveredArea) {
  plattform->ZeitCursorSichtbarSetzen(false);
  Signal("M1.0", kTypBool, {0, 1, 1, 0}, 15);                 // band 15..65, inner 25..55
  GraphClass* w = Signal("MW2", kTypWord, {0, 100, 50}, 80);  // band 80..200, inner 90..190
  w->MinWert = 0;
  w->MaxWert = 100;
  w->SkalierungBerechnen();
  const QImage bild = Zeichnen();
  ASSERT_EQ(bild.size(), QSize(600, 400));
  // BOOL levels: low at 54, high at 25, edges at x 35 and 55.
  EXPECT_EQ(At(bild, 30, 54), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 35, 40), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 40, 25), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 55, 40), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 40, 54), Rgb(core::Globals().SignalHintergrund));
  // WORD steps: y = 190 - value.
  EXPECT_EQ(At(bild, 30, 190), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 35, 140), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 40, 90), Rgb(kFarbe));
  EXPECT_EQ(At(bild, 45, 120), Rgb(kFarbe));
  // Grid: vertical dotted lines every 20 pixels from x 25 (3 on, 3 off from inner top - 10);
  // horizontal ones only for the WORD signal, from x 28, every 20 pixels from the inner top.
  const QRgb raster = Rgb(core::Globals().Raster), grund = Rgb(core::Globals().SignalHintergrund);
  EXPECT_EQ(At(bild, 85, 15), raster);
  EXPECT_EQ(At(bild, 85, 17), raster);
  EXPECT_EQ(At(bild, 85, 18), grund);
  EXPECT_EQ(At(bild, 86, 16), grund);
  EXPECT_EQ(At(bild, 106, 110), raster);  // WORD: row 90 + 20, x 28 + 78 (on)
  EXPECT_EQ(At(bild, 109, 110), grund);   // (off)
  EXPECT_EQ(At(bild, 106, 45), grund);    // no horizontal grid on a BOOL band
  // Band background from the curve's left edge; the window colour left of it, between and
  // below the bands.
  const QRgb fensterFarbe = Rgb(core::Globals().Fenster);
  EXPECT_EQ(At(bild, 300, 60), grund);
  EXPECT_EQ(At(bild, 10, 60), fensterFarbe);
  EXPECT_EQ(At(bild, 300, 70), fensterFarbe);
  EXPECT_EQ(At(bild, 300, 300), fensterFarbe);
  EXPECT_EQ(At(bild, 599, 151), grund);  // FillRect leaves out the right edge: client width
}

// A title wider than its column (a long symbol) stays in the strip's font on one line, cut at the
// right: its white pixels lie within the column, none left of it, in the bar's rows.
TEST_F(PlattformTest, LangerTitelWirdRechtsGekuerzt) {
  GraphClass* k = Signal("MW2", kTypWord, {0, 100, 50}, 80);
  k->Symbol = "Zaehler_Saege_Linie_3_Einlauf_vor_dem_Bandtrockner_links";
  MalParameter p;
  const TitelAnzeige t = TitelAnzeigeLesen(*k, p);
  ASSERT_TRUE(t.zeigen);
  QImage strip(180, 400, QImage::Format_RGB32);
  strip.fill(Qt::black);
  TitelZeichnen(strip, t, true, false);
  int links = strip.width(), rechts = -1;
  for (int y = t.titel.top; y <= t.titel.top + 17; ++y)
    for (int x = 0; x < strip.width(); ++x)
      if (strip.pixel(x, y) == qRgb(255, 255, 255)) {
        links = std::min(links, x);
        rechts = std::max(rechts, x);
      }
  ASSERT_GE(rechts, 0);
  EXPECT_GE(links, t.innen.left);
  EXPECT_LE(rechts, t.innen.right);
  // The text spans most of the column: it is cut to the column, not shrunk.
  EXPECT_GT(rechts - links, (t.innen.right - t.innen.left) * 3 / 4);
}

// Into the image, with its clipping at the edges: the column-wise curve gives the pixels of
// every move drawn one by one, for dense noise, pen widths 1 to 3 and dots, scrolled so that
// the curve starts left of the image.
TEST_F(PlattformTest, DenseCurveInTheImageMatchesTheMoveByMovePicture) {
  GraphClass* w = Signal("MW2", kTypWord, {}, 15);
  std::uint32_t zufall = 12345;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    zufall = zufall * 1103515245u + 12345u;
    w->WertHinzufuegen((zufall >> 16) % 101, signaltest::kBasis + i / 1000, static_cast<std::uint16_t>(i % 1000));
  }
  w->MinWert = 0;
  w->MaxWert = 100;
  w->SkalierungBerechnen();
  fenster->ansicht.msProPixel = 23.0;
  plattform->ScrollSetzen(40, 0);
  for (int breite : {1, 2, 3}) {
    for (bool punkte : {false, true}) {
      w->LD = static_cast<std::uint32_t>(breite);
      w->MP = punkte;
      MalParameter p = plattform->Parameter();
      QImage a(600, 400, QImage::Format_RGB32), b(600, 400, QImage::Format_RGB32);
      a.fill(Qt::white);
      b.fill(Qt::white);
      auto sperre = fenster->Sperren();
      GraphZeichnen(a, *w, p, 0, true, nullptr);
      p.jedeBewegung = true;
      GraphZeichnen(b, *w, p, 0, true, nullptr);
      EXPECT_TRUE(a == b) << "width " << breite << (punkte ? ", dots" : "");
      QImage leer(600, 400, QImage::Format_RGB32);
      leer.fill(Qt::white);
      EXPECT_FALSE(a == leer);  // something was drawn
    }
  }
}

TEST_F(PlattformTest, HorizontalScrollMovesTheCurve) {
  plattform->ZeitCursorSichtbarSetzen(false);
  Signal("M1.0", kTypBool, {0, 1, 1, 0}, 15);
  plattform->ScrollSetzen(10, 0);
  const QImage bild = Zeichnen();
  EXPECT_EQ(At(bild, 25, 40), Rgb(kFarbe));  // the rising edge at 35 - 10
  EXPECT_EQ(fenster->ansicht.horzScrollPos.load(), 10);
}

// Two background signals, the first scrolled out of view above: after a scroll to the left the
// second one's grey still reaches the surface's left edge (1 px per sample at 10 ms per px,
// 2000 samples: data under every column), with and without a shift of the backgrounds. Its start
// must not be taken from where the hidden first one was drawn before the scroll.
TEST_F(PlattformTest, BackgroundReachesTheLeftEdgeWhenTheFirstBackgroundIsHidden) {
  plattform->ZeitCursorSichtbarSetzen(false);
  const QRgb grau = Rgb(core::Globals().VergleichsSignal);
  for (std::int32_t verschiebung : {0, 10000}) {
    SCOPED_TRACE(verschiebung);
    fenster->AlleKurvenEntfernen();
    fenster->AlleHintergrundEntfernen();
    std::vector<std::uint32_t> werte(2000);
    for (std::size_t i = 0; i < werte.size(); ++i) werte[i] = i / 50 % 2 * 100;
    for (int y : {15, 400}) {  // bands 15..135 and 400..520
      GraphClass* k = Signal("MW" + std::to_string(y), kTypWord, werte, y);
      k->MinWert = 0;
      k->MaxWert = 100;
      k->SkalierungBerechnen();
      std::unique_ptr<GraphClass> hg = fenster->KurveEntnehmen(0);
      ASSERT_EQ(hg.get(), k);
      hg->Hintergrund = true;
      fenster->KurveHinzufuegen(std::move(hg));
    }
    ASSERT_EQ(fenster->HintergrundAnzahl(), 2u);
    ASSERT_EQ(fenster->KurvenAnzahl(), 0u);
    plattform->HintergrundVerschiebungSetzen(verschiebung);
    // Both drawn far right; then the first band scrolled out above; then back to the left.
    plattform->ScrollSetzen(1500 + verschiebung / 10, 0);
    Zeichnen();
    plattform->ScrollSetzen(1500 + verschiebung / 10, 300);
    Zeichnen();
    plattform->ScrollSetzen(200 + verschiebung / 10, 300);
    const QImage bild = Zeichnen();
    // The second band's inner rows 410..510 lie at 110..210 on the surface.
    for (int x = 0; x < 3; ++x) {
      bool gemalt = false;
      for (int y = 100; y < 220 && !gemalt; ++y) gemalt = At(bild, x, y) == grau;
      EXPECT_TRUE(gemalt) << "column " << x;
    }
  }
}

TEST_F(PlattformTest, IncrementalDrawingJoinsTheNewSamples) {
  plattform->ZeitCursorSichtbarSetzen(false);
  GraphClass* w = Signal("MW2", kTypWord, {0, 0}, 80);
  w->MinWert = 0;
  w->MaxWert = 100;
  w->SkalierungBerechnen();
  plattform->NeuZeichnen();
  w->WertHinzufuegen(100, signaltest::kBasis, 200);  // x 45
  w->WertHinzufuegen(100, signaltest::kBasis, 300);  // x 55
  plattform->NeuesZeichnen();
  const QImage& bild = plattform->Bild();
  EXPECT_EQ(At(bild, 40, 190), Rgb(kFarbe));  // the horizontal into the new step
  EXPECT_EQ(At(bild, 45, 150), Rgb(kFarbe));  // the step up
  EXPECT_EQ(At(bild, 50, 90), Rgb(kFarbe));
}

TEST_F(PlattformTest, TimeCursorGrabAndMove) {
  Signal("M1.0", kTypBool, {0, 1}, 15);
  plattform->SetZeitCursor(100);
  QImage bild = Zeichnen();
  EXPECT_EQ(At(bild, 103, 300), Rgb(core::Globals().ZeitCursor));
  EXPECT_EQ(At(bild, 104, 300), Rgb(core::Globals().ZeitCursor));
  EXPECT_NE(At(bild, 105, 300), Rgb(core::Globals().ZeitCursor));

  QSignalSpy bewegt(plattform.get(), &TGraphPlattformWin::zeitCursorBewegt);
  QTest::mousePress(plattform.get(), Qt::LeftButton, {}, QPoint(112, 300));  // 10 from the middle
  EXPECT_FALSE(plattform->ZeitCursorGegriffen());
  QTest::mouseRelease(plattform.get(), Qt::LeftButton, {}, QPoint(112, 300));
  QTest::mousePress(plattform.get(), Qt::LeftButton, {}, QPoint(111, 300));  // 9
  EXPECT_TRUE(plattform->ZeitCursorGegriffen());
  bild = plattform->grab().toImage();
  EXPECT_EQ(At(bild, 103, 300), qRgb(255, 0, 0) & 0x00FFFFFF);  // red while grabbed
  QMouseEvent bewegung(QEvent::MouseMove, QPointF(200, 300), QPointF(200, 300), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
  QApplication::sendEvent(plattform.get(), &bewegung);
  EXPECT_EQ(plattform->ZeitCursorLinks(), 198);
  ASSERT_EQ(bewegt.count(), 1);
  QTest::mouseRelease(plattform.get(), Qt::LeftButton, {}, QPoint(200, 300));
  EXPECT_FALSE(plattform->ZeitCursorGegriffen());
}

class ZoomTest : public PlattformTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(ZoomTest, RectangleZoomsOrBeeps) {
  Signal("M1.0", kTypBool, {0, 1}, 15);
  plattform->resize(800, 400);
  plattform->BeschriftungsBreiteSetzen(200);
  plattform->NeuZeichnen();
  QSignalSpy zoom(plattform.get(), &TGraphPlattformWin::zoomGewaehlt);
  const auto [breite, zoomt] = GetParam();
  auto ziehen = [&](int x, int y) {
    QMouseEvent m(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(plattform.get(), &m);
  };
  QTest::mousePress(plattform.get(), Qt::LeftButton, {}, QPoint(300, 50));
  ziehen(302, 60);  // 2 pixels do not start a rectangle
  EXPECT_TRUE(plattform->ZoomRechteck().isNull());
  ziehen(303, 60);  // 3 do (the next move draws it)
  ziehen(300 + breite, 80);
  EXPECT_EQ(plattform->ZoomRechteck().left(), std::min(300, 300 + breite));
  QTest::mouseRelease(plattform.get(), Qt::LeftButton, {}, QPoint(300 + breite, 80));
  EXPECT_TRUE(plattform->ZoomRechteck().isNull());
  ASSERT_EQ(zoom.count(), zoomt ? 1 : 0);
  EXPECT_EQ(rueck.signaltoene.load(), zoomt ? 0 : 1);
  if (zoomt) {
    EXPECT_DOUBLE_EQ(zoom[0][1].toDouble(), std::max(0.5, std::trunc(breite * 10.0) / 600));
    EXPECT_EQ(zoom[0][0].toUInt(), static_cast<unsigned>((300 - 35) * 10));
  }
}
INSTANTIATE_TEST_SUITE_P(Breiten, ZoomTest,
                         ::testing::Values(std::make_pair(19, false), std::make_pair(20, true),
                                           std::make_pair(300, true), std::make_pair(-40, false)));

// The surface's labels are its children; it goes with them, new and loaded ones and snapshot
// markers alike, and nothing touches its lists once they are gone (the sanitizer build checks).
TEST_F(PlattformTest, GehtMitSeinenBeschriftungen) {
  Signal("MW2", kTypWord, {0, 1, 2, 3}, 15);
  QPointer<TMyLabel> neu = plattform->NeueBeschriftung(40, 30);
  QPointer<TMyLabel> geladen = plattform->BeschriftungHinzufuegen("Text", 10, 20, 0, 0x00FFFFFF);
  QPointer<TMyLabel> marke = plattform->SnapShotMarkeHinzufuegen(20, "a.ssbin");
  ASSERT_TRUE(neu && geladen && marke);
  plattform.reset();
  EXPECT_FALSE(neu || geladen || marke);
}

TEST_F(PlattformTest, LabelsPlacedDraggedAndLimited) {
  EXPECT_EQ(plattform->NeueBeschriftung(100, 50), nullptr);  // no signals
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1101});

  Signal("MW2", kTypWord, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 15);
  plattform->ScrollSetzen(20, 0);
  TMyLabel* l = plattform->NeueBeschriftung(100, 50);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->pos(), QPoint(100, 50));
  EXPECT_EQ(l->ZeitMs, static_cast<std::uint32_t>((20 + 100 - 25) * 10));
  EXPECT_EQ(l->Text(), core::SprachTextF(1136, 1));
  EXPECT_EQ(l->width(), l->TextBreite() + 10);
  EXPECT_EQ(l->height(), 2 * l->TextHoehe());
  l->TextZuweisen("");
  EXPECT_EQ(l->Text(), "--");

  // Dragging: grabbed at (4, 6) inside the label, dropped at x 3 -> left 25.
  QTest::mousePress(l, Qt::LeftButton, {}, QPoint(4, 6));
  EXPECT_EQ(plattform->GezogenesLabel(), l);
  plattform->LabelMausBewegung(l, QPoint(3, 70));
  EXPECT_EQ(l->pos(), QPoint(25, 64));
  EXPECT_EQ(l->ZeitMs, static_cast<std::uint32_t>((20 + 25 - 25) * 10));
  plattform->LabelMausBewegung(l, QPoint(64, 70));
  EXPECT_EQ(l->x(), 60);
  QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(4, 6));
  EXPECT_EQ(plattform->GezogenesLabel(), nullptr);

  // The picture: background over TextHoehe + 2 rows, pole in the label colour.
  const QImage bild = l->grab().toImage();
  EXPECT_EQ(At(bild, 5, 1), Rgb(core::Globals().BeschriftungH));
  EXPECT_EQ(At(bild, 0, l->height() - 1), Rgb(core::Globals().BeschriftungH));
  EXPECT_NE(At(bild, 5, l->height() - 1), Rgb(core::Globals().BeschriftungH));

  // Placement by anchor time: visible within the loaded samples (0..900 ms), else hidden.
  l->ZeitMs = 500;
  plattform->ScrollSetzen(0, 0);
  plattform->BeschriftungenPositionieren();
  EXPECT_EQ(l->x(), 75);
  EXPECT_FALSE(l->isHidden());
  l->ZeitMs = 901;
  plattform->BeschriftungenPositionieren();
  EXPECT_TRUE(l->isHidden());

  for (int i = 1; i < 199; ++i) ASSERT_NE(plattform->NeueBeschriftung(30, 30), nullptr) << i;
  EXPECT_EQ(plattform->NeueBeschriftung(30, 30), nullptr);  // the 200th
  EXPECT_EQ(plattform->Beschriftungen().size(), 199u);
  plattform->BeschriftungLoeschen(l);
  EXPECT_EQ(plattform->Beschriftungen().size(), 198u);
}

TEST_F(PlattformTest, AllSmallKeepsLabelsAboveTheirSignals) {
  GraphClass* a = Signal("MW2", kTypWord, {0, 1}, 15);
  GraphClass* b = Signal("MW4", kTypWord, {0, 1}, 140);
  TMyLabel* l = plattform->BeschriftungHinzufuegen("x", 0, 150, 0, 0x00FFFF);  // foot in b
  ASSERT_NE(l, nullptr);
  const int abstand = l->y() - b->KurvenRechteck.top;
  // The window lays the bands out: here, each band as high as its new size, one after another.
  QObject::connect(plattform.get(), &TGraphPlattformWin::kurvenAnordnenNoetig, [&] {
    int y = 15;
    for (GraphClass* k : {a, b}) {
      k->KurvenRechteck.bottom = k->KurvenRechteck.top + static_cast<int>(k->HoeheWert);
      k->SetPositionY(y);
      y += static_cast<int>(k->HoeheWert) + 5;
    }
  });
  plattform->AlleSignaleGroesse(true);
  EXPECT_TRUE(a->IstKlein());
  EXPECT_EQ(b->KurvenRechteck.top, 80);
  EXPECT_EQ(l->y() - b->KurvenRechteck.top, abstand);
}

TEST_F(PlattformTest, ContextMenuFollowsTheSignalUnderTheMouse) {
  Signal("MW2", kTypWord, {0, 1}, 15);
  plattform->MausYSetzen(50);
  plattform->MenueVorbereiten();
  QAction* eig = plattform->KontextMenue()->findChild<QAction*>("PopupEigenschaften");
  ASSERT_NE(eig, nullptr);
  EXPECT_TRUE(eig->isVisible());
  EXPECT_EQ(core::KuerzelEntfernen(eig->text()).toStdString(), core::SprachTextF(1135, std::string("MW2")));
  plattform->MausYSetzen(300);
  plattform->MenueVorbereiten();
  EXPECT_FALSE(eig->isVisible());
  EXPECT_FALSE(plattform->KontextMenue()->findChild<QAction*>("PopUpAdresseAendern")->isVisible());
  fenster->AufzeichnungSetzen(true);
  plattform->MenueVorbereiten();
  EXPECT_FALSE(plattform->KontextMenue()->findChild<QAction*>("PopupEinfuegen")->isEnabled());
  fenster->AufzeichnungSetzen(false);
}

TEST_F(PlattformTest, PasteRefusesEmptyBufferMissingFileAndExistingTarget) {
  GraphClass* k = Signal("MW2", kTypWord, {0, 1}, 15);
  k->IniSpeichern();
  TGraphPlattformWin::KopierPufferSetzen("");
  plattform->KurveEinfuegen();
  TGraphPlattformWin::KopierPufferSetzen(ordner + "gibtsnicht.INI");
  plattform->KurveEinfuegen();
  plattform->KurveKopieren(0);
  EXPECT_EQ(TGraphPlattformWin::KopierPuffer(), k->IniPfad());
  plattform->KurveEinfuegen();  // same window: the file exists
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2052, 2053, 2054}));

  // Into another window folder: only the description file is copied, then loaded.
  const std::string anderer = umgebung.Pfad("Projekt/Fenster 2/");
  std::filesystem::create_directories(anderer);
  FensterDaten zweite(anderer);
  TGraphPlattformWin p2(zweite);
  QString geladen;
  QObject::connect(&p2, &TGraphPlattformWin::kurveLaden, [&](const QString& pfad, bool* ok) {
    geladen = pfad;
    *ok = true;
  });
  p2.KurveEinfuegen();
  const std::string name = std::filesystem::path(k->IniPfad()).filename().string();
  EXPECT_EQ(geladen.toStdString(), anderer + name);
  EXPECT_TRUE(std::filesystem::exists(anderer + name));
  EXPECT_TRUE(TGraphPlattformWin::KopierPuffer().empty());
}

class StreifenTest : public PlattformTest {};

TEST_F(StreifenTest, TitleStripesAndReorderByDrag) {
  GraphClass* a = Signal("MW2", kTypWord, {0, 1}, 15);    // title 15..135
  GraphClass* b = Signal("M1.0", kTypBool, {0, 1}, 140);  // title 140..190
  TBeschriftungPlattformWin strip(*plattform);
  strip.resize(200, 400);
  strip.NeuZeichnen();
  const QImage bild = strip.grab().toImage();
  // 17 striped lines from top + 1, from left + 1 to right - 2.
  EXPECT_EQ(At(bild, 20, 16), Rgb(kStreifenGerade));
  EXPECT_EQ(At(bild, 20, 17), Rgb(kStreifenUngerade));
  EXPECT_EQ(At(bild, 6, 32), Rgb(kStreifenGerade));
  EXPECT_EQ(At(bild, 173, 32), Rgb(kStreifenGerade));
  EXPECT_NE(At(bild, 174, 32), Rgb(kStreifenGerade));
  EXPECT_NE(At(bild, 20, 33), Rgb(kStreifenUngerade));  // top + 18
  EXPECT_EQ(At(bild, 20, 141), Rgb(kStreifenUngerade));
  EXPECT_EQ(At(bild, 5, 60), qRgb(0, 0, 0) & 0x00FFFFFF);           // the frame of the title column
  EXPECT_EQ(At(bild, 100, 200), qRgb(255, 255, 255) & 0x00FFFFFF);  // below the last title

  QSignalSpy sel(&strip, &TBeschriftungPlattformWin::kurveSelektiert);
  QSignalSpy verschieben(&strip, &TBeschriftungPlattformWin::kurveVerschieben);
  auto ziehen = [&](int y) {
    QMouseEvent m(QEvent::MouseMove, QPointF(50, y), QPointF(50, y), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&strip, &m);
  };
  // 4 pixels: no drag, nothing moves.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(50, 150));
  EXPECT_EQ(plattform->SelektierteKurve(), b);
  ASSERT_EQ(sel.count(), 1);
  ziehen(146);
  EXPECT_FALSE(strip.Ziehen());
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(50, 146));
  // 5 pixels: the drag starts with the signal under the pointer; dropped on the empty area
  // below the last band nothing moves.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(50, 150));
  ziehen(155);
  EXPECT_TRUE(strip.Ziehen());
  EXPECT_EQ(strip.ZiehQuelle(), 1);
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(50, 300));
  EXPECT_EQ(verschieben.count(), 0);
  EXPECT_FALSE(strip.Ziehen());
  // Dropped on the first title: signal 1 goes to place 0.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(50, 150));
  ziehen(160);
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(50, 40));
  ASSERT_EQ(verschieben.count(), 1);
  EXPECT_EQ(verschieben[0][0].toInt(), 0);
  EXPECT_EQ(verschieben[0][1].toInt(), 1);
  (void)a;
}

}  // namespace
