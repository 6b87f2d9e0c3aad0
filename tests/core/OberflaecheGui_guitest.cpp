#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>

#include "KleineDialogeDlg.h"
#include "OberflaecheGui.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

using namespace core;

namespace {

// Presses the button with the given caption in the next modal box and records what it showed.
// Polls until the box is up, so a slow start of the box cannot leave the test waiting forever.
void KnopfDruecken(const QString& beschriftung, QStringList* knoepfe, QString* titel) {
  auto* uhr = new QTimer;
  uhr->setInterval(5);
  QObject::connect(uhr, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    uhr->stop();
    uhr->deleteLater();
    *titel = box->windowTitle();
    for (auto* b : box->buttons()) knoepfe->append(b->text());
    for (auto* b : box->buttons()) {
      if (b->text() == beschriftung) {
        b->click();
        return;
      }
    }
    box->reject();
  });
  uhr->start();
}

class QtSeamTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  QtOberflaechenSeam seam;
};

TEST_F(QtSeamTest, QuestionsUseTheLanguageTextsAndReturnTheModalResult) {
  struct Fall {
    MeldungsArt art;
    const char* knopf;
    int erwartet;
    int knopfZahl;
  };
  for (const Fall& f :
       {Fall{MeldungsArt::JaNein, "&Yes", kIdYes, 2}, Fall{MeldungsArt::JaNein, "&No", kIdNo, 2},
        Fall{MeldungsArt::JaNeinAbbrechen, "&Cancel", kIdCancel, 3}}) {
    QStringList knoepfe;
    QString titel;
    KnopfDruecken(f.knopf, &knoepfe, &titel);
    EXPECT_EQ(Seam().MeldungZeigen({f.art, "Really?", -1}), f.erwartet);
    EXPECT_EQ(knoepfe.size(), f.knopfZahl);
    EXPECT_TRUE(knoepfe.contains("&Yes"));
    EXPECT_EQ(titel, "Confirmation");
  }
}

TEST_F(QtSeamTest, ErrorBoxHasTheProgramTitle) {
  QStringList knoepfe;
  QString titel;
  KnopfDruecken("OK", &knoepfe, &titel);
  FehlerMeldung("Broken");
  EXPECT_EQ(titel, "Zantro-Analyzer");
}

// A box raised while a progress window (which stays on top) is shown must not open beneath it; with
// no such window it is an ordinary window.
TEST_F(QtSeamTest, BoxComesAboveAProgressWindowThatStaysOnTop) {
  QWidget haupt;
  haupt.show();
  QApplication::setActiveWindow(&haupt);
  for (const bool mitFortschritt : {true, false}) {
    SCOPED_TRACE(mitFortschritt ? "progress window shown" : "no progress window");
    std::unique_ptr<TDlgFortschrittForm> fortschritt;
    if (mitFortschritt) {
      fortschritt = std::make_unique<TDlgFortschrittForm>(&haupt, "Stopping", 0, 10);
      fortschritt->show();
    }
    bool obenBleibend = !mitFortschritt;
    auto* uhr = new QTimer;
    uhr->setInterval(5);
    QObject::connect(uhr, &QTimer::timeout, [&, uhr] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      uhr->stop();
      uhr->deleteLater();
      obenBleibend = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box->accept();
    });
    uhr->start();
    FehlerMeldung("Error writing into the test point file!");
    EXPECT_EQ(obenBleibend, mitFortschritt);
  }
}

TEST_F(QtSeamTest, EscKeyStateFollowsPressAndRelease) {
  QWidget w;
  w.show();
  QKeyEvent druck(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &druck);
  EXPECT_TRUE(EscGedrueckt());
  QKeyEvent los(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &los);
  EXPECT_FALSE(EscGedrueckt());
}

// What the program's own input dialog showed, and what the test typed into it.
struct EingabeBlick {
  QString titel, frage, vorgabe, ok, abbruch;
  int laenge = 0;
};

// Answers the next input dialog: types `text` into it and presses OK, or Cancel when `ok` is false.
void EingabeBeantworten(const QString& text, bool ok, EingabeBlick* blick) {
  auto* uhr = new QTimer;
  uhr->setInterval(5);
  QObject::connect(uhr, &QTimer::timeout, [=] {
    auto* dlg = qobject_cast<TDlgInputForm*>(QApplication::activeModalWidget());
    if (dlg == nullptr) return;
    uhr->stop();
    uhr->deleteLater();
    blick->titel = dlg->windowTitle();
    blick->frage = dlg->findChild<QLabel*>("LabelPrompt")->text();
    blick->vorgabe = dlg->eText->text();
    blick->ok = dlg->bOK->text();
    blick->abbruch = dlg->bAbbruch->text();
    blick->laenge = dlg->eText->maxLength();
    dlg->eText->clear();
    dlg->eText->insert(text);  // as typed: the edit's limit applies
    (ok ? dlg->bOK : dlg->bAbbruch)->click();
  });
  uhr->start();
}

TEST_F(QtSeamTest, InputGoesThroughTheProgramsOwnDialog) {
  struct Fall {
    const char* titel;
    QString getippt;
    bool ok;
    bool erwartetOk;
    std::string erwartet;
    const char* erwarteterTitel;
  };
  const QString lang(300, QChar('x'));
  for (const Fall& f :
       {Fall{"New signal window", "Linie 3", true, true, "Linie 3", "New signal window"},
        Fall{"", QString::fromUtf8("Prüfstand €"), true, true, "Prüfstand €", "Zantro-Analyzer"},
        Fall{"Rename", "egal", false, false, "vorher", "Rename"},
        Fall{"Long", lang, true, true, std::string(199, 'x'), "Long"}}) {
    SCOPED_TRACE(f.titel);
    EingabeBlick blick;
    EingabeBeantworten(f.getippt, f.ok, &blick);
    std::string ergebnis = "vorher";
    EXPECT_EQ(EingabeDialog(f.titel, "Name:", "Vorgabe", ergebnis), f.erwartetOk);
    EXPECT_EQ(ergebnis, f.erwartet);
    EXPECT_EQ(blick.titel, f.erwarteterTitel);
    EXPECT_EQ(blick.frage, "Name:");
    EXPECT_EQ(blick.vorgabe, "Vorgabe");
    EXPECT_EQ(blick.ok, QString::fromStdString(SprachText(1213)));
    EXPECT_EQ(blick.abbruch, QString::fromStdString(SprachText(1214)));
    EXPECT_EQ(blick.laenge, 199);
  }
}

TEST(GridLeeren, KeepsTheFixedRowAndColumn) {
  QTableWidget grid(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) grid.setItem(r, c, new QTableWidgetItem(QString("%1%2").arg(r).arg(c)));
  GridLeeren(&grid);
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.item(0, 1)->text(), "01");
  grid.setRowCount(3);
  EXPECT_EQ(grid.item(1, 0), nullptr);
}

TEST(Rahmen3D, WhiteTopLeftBlackBottomRight) {
  QImage bild(10, 10, QImage::Format_RGB32);
  bild.fill(Qt::gray);
  QPainter p(&bild);
  Rahmen3DZeichnen(p, {0, 0, 10, 10});
  p.end();
  EXPECT_EQ(bild.pixel(0, 5), qRgb(255, 255, 255));
  EXPECT_EQ(bild.pixel(5, 0), qRgb(255, 255, 255));
  EXPECT_EQ(bild.pixel(9, 5), qRgb(0, 0, 0));
  EXPECT_EQ(bild.pixel(5, 9), qRgb(0, 0, 0));
  EXPECT_EQ(bild.pixel(5, 5), QColor(Qt::gray).rgb());
}

}  // namespace

namespace {

// An error box asked for by a worker thread is shown by the GUI thread; the worker never waits.
TEST_F(QtSeamTest, ErrorFromAWorkerThreadIsShownOnTheGuiThread) {
  QStringList knoepfe;
  QString titel;
  KnopfDruecken("OK", &knoepfe, &titel);
  std::thread arbeiter([] { FehlerMeldung("From the worker"); });
  arbeiter.join();  // returns without anyone closing a box
  for (int i = 0; i < 200 && titel.isEmpty(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(titel, "Zantro-Analyzer");
}

}  // namespace

namespace {

// A box whose owner window is deleted while the box waits goes with its owner: the question
// counts as unanswered and nothing is freed twice (the owner of the stop's box, its progress
// window, is deleted when the stop ends).
TEST_F(QtSeamTest, BoxWhoseOwnerGoesAwayCountsAsUnanswered) {
  for (MeldungsArt art : {MeldungsArt::JaNein, MeldungsArt::JaNeinAbbrechen, MeldungsArt::Fehler}) {
    auto* besitzer = new QWidget;
    besitzer->show();
    QApplication::setActiveWindow(besitzer);
    QPointer<QWidget> gesehen;
    auto* uhr = new QTimer;
    uhr->setInterval(5);
    QObject::connect(uhr, &QTimer::timeout, [&, uhr] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      uhr->stop();
      uhr->deleteLater();
      gesehen = box;
      EXPECT_EQ(box->parentWidget(), besitzer);
      delete besitzer;  // the owner goes while the box is open
    });
    uhr->start();
    const int antwort = Seam().MeldungZeigen({art, "Still there?", -1});
    EXPECT_TRUE(gesehen.isNull()) << "the box went with its owner";
    EXPECT_EQ(antwort, art == MeldungsArt::JaNein ? kIdNo : art == MeldungsArt::JaNeinAbbrechen ? kIdCancel : 1);
  }
}

// Once the program is asked to end, no box waits: the text goes to the error protocol and
// questions answer No (Cancel where offered); a box already open is left by its event loop.
TEST_F(QtSeamTest, NoBoxWaitsOnceTheProgramIsAskedToEnd) {
  struct Zuruecksetzen {
    ~Zuruecksetzen() { ProgrammEndeZuruecksetzen(); }
  } zuruecksetzen;
  ProgrammEndeAnfordern();
  EXPECT_EQ(JaNeinFrage("Stop now?"), kIdNo);
  EXPECT_EQ(JaNeinAbbrechenFrage("Save first?"), kIdCancel);
  FehlerMeldung("Disk full while ending");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const std::string protokoll = testhilfe::DateiLesen(umgebung.Pfad("Error-protocol.txt"));
  EXPECT_NE(protokoll.find("Disk full while ending"), std::string::npos) << protokoll;
  EXPECT_NE(protokoll.find("Save first?"), std::string::npos) << protokoll;
}

TEST_F(QtSeamTest, OpenBoxIsLeftWhenTheApplicationLeavesItsLoops) {
  struct Zuruecksetzen {
    ~Zuruecksetzen() { ProgrammEndeZuruecksetzen(); }
  } zuruecksetzen;
  // Runs inside the box's own event loop, once it is open.
  QTimer::singleShot(0, [] {
    // What SIGTERM does: the request, then every event loop returns.
    ProgrammEndeAnfordern();
    QCoreApplication::exit(0);
  });
  EXPECT_EQ(JaNeinAbbrechenFrage("Keep waiting?"), kIdCancel);
  // Every later event loop would return at once until the application's own loop has run once.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// The hourglass asked for by a worker thread is set on the GUI thread.
TEST_F(QtSeamTest, HourglassFromAWorkerThreadFollowsTheCountOnTheGuiThread) {
  std::thread([] { SanduhrAn(); }).join();
  for (int i = 0; i < 100 && QApplication::overrideCursor() == nullptr; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  std::thread([] { SanduhrAus(); }).join();
  for (int i = 0; i < 100 && QApplication::overrideCursor() != nullptr; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
