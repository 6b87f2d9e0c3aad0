// The manage-signals dialog on a real signal window, offscreen: every setting of its pages
// survives closing and opening again, a refused condition or event row keeps it open on the page
// concerned with its message, it reopens on the page it was closed on, and the signal list edits,
// deletes, moves and recolours the window's signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <QWindow>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#include "Bedingungen.h"
#include "DialogTeileWidget.h"
#include "GeheZuKommentarfeldDlg.h"
#include "Messpunkt.h"
#include "FensterAufzeichnungGui.h"
#include "GraphClass.h"
#include "GraphPlattformWidget.h"
#include "KelvoS7AG.h"
#include "KurvenVerwalten.h"
#include "KurvenVerwaltenDlg.h"
#include "KurvenfensterForm.h"
#include "MehrereKurvenDlg.h"
#include "MyLabelWidget.h"
#include "Profil.h"
#include "Schreibgrenze.h"
#include "SnapShot.h"
#include "SnapShotSeitenDlg.h"
#include "SkriptSeam.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "TriggerSeitenDlg.h"
#include "TriggerSoftSps.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"
#include "Zeitstempel.h"

namespace {

using namespace aufzeichnung;
using Antwort = std::function<int(QDialog&)>;

class KurvenVerwaltenGuiTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    platform::softsps::KelvoLadbarSetzen(true);
    platform::softsps::KelvoExportAusblenden(nullptr);
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    plc::DialogAusfuehrerSetzen([this](QDialog& d) {
      geoeffnet.push_back(d.metaObject()->className());
      if (antworten.empty()) return static_cast<int>(QDialog::Rejected);
      Antwort a = std::move(antworten.front());
      antworten.pop_front();
      return a(d);
    });
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    crv = ordner + "Kurvenfenster.crv";
    testhilfe::DateiSchreiben(crv, "[INIT]\r\nInterval=50\r\n");
  }
  void TearDown() override { plc::DialogAusfuehrerSetzen(nullptr); }

  // A window with the signals of `operanden` (type code D each).
  std::unique_ptr<signale::TMDI_GraphForm> Fenster(
      const std::vector<std::pair<std::string, int>>& operanden) {
    std::vector<core::KurvenEintrag> eintraege;
    for (const auto& [operand, typ] : operanden) {
      testhilfe::DateiSchreiben(
          ordner + operand + ".INI",
          "[INIT]\r\nD=" + std::to_string(typ) + "\r\nOperand=" + operand + "\r\nColor=255\r\n");
      eintraege.push_back({ordner + operand + ".INI", true});
    }
    auto f = std::make_unique<signale::TMDI_GraphForm>(nullptr, crv);
    f->resize(900, 500);
    f->show();
    f->Laden(eintraege, {});
    QCoreApplication::processEvents();
    return f;
  }
  // Opens the dialog on `f`; `a` works it and closes it.
  void Verwalten(signale::TMDI_GraphForm& f, std::function<void(TDlgKurvenVerwalten&)> a) {
    antworten.push_back([a = std::move(a)](QDialog& dlg) {
      auto& d = dynamic_cast<TDlgKurvenVerwalten&>(dlg);
      d.show();
      a(d);
      EXPECT_FALSE(d.isVisible()) << "the dialog was to be closed";
      return d.result();
    });
    EXPECT_TRUE(KurvenVerwaltenZeigen(nullptr, f));
    EXPECT_TRUE(antworten.empty());
  }
  std::string Lesen(const char* sektion, const char* schluessel) {
    return platform::ProfilLesen(sektion, schluessel, "?", 200, crv);
  }
  static std::vector<std::string> Operanden(signale::TMDI_GraphForm& f) {
    std::vector<std::string> r;
    auto& d = f.Logik().Daten();
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) r.push_back(d.Kurve(i)->Operand);
    return r;
  }
  static std::vector<QString> Spalte(TDlgKurvenVerwalten& d, int spalte) {
    std::vector<QString> r;
    for (int z = 0; z < d.sg->rowCount(); ++z) r.push_back(d.sg->item(z, spalte)->text());
    return r;
  }

  testhilfe::SkriptSeam seam;
  std::deque<Antwort> antworten;
  std::vector<std::string> geoeffnet;
  std::string ordner, crv;
};

// A condition the disk does not take is told with its file; the file keeps what it held until a
// later save succeeds.
TEST_F(KurvenVerwaltenGuiTest, ConditionThatCannotBeSavedIsTold) {
  auto f = Fenster({{"MB20", 2}});
  ASSERT_TRUE(BedingungSpeichern(ordner, 0, {"U E 0.0", "= M 10.0"}));
  const std::string datei = BedingungsdateiPfad(ordner, 0);
  const std::string vorher = testhilfe::DateiLesen(datei);
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgTriggerSeiten& s = d.Seiten();
    s.reAWL->setPlainText(QString("U E 0.1\n").repeated(40) + "= M 10.1");
    {
      testhilfe::Schreibgrenze grenze(vorher.size());
      ASSERT_TRUE(grenze.Gesetzt());
      s.BedingungSpeichern(0);
    }
    ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
    EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, datei, std::string(std::strerror(EFBIG))));
    EXPECT_EQ(testhilfe::DateiLesen(datei), vorher);
    d.reject();  // closing saves the editor's condition again, now with room on the disk
  });
  EXPECT_EQ(BedingungLaden(ordner, 0).size(), 41u);
}

// Description files the disk does not take are told once per command with the first of them:
// "Edit several" over six signals gives one box, not six, and so does a colour picked by a double
// click. The signals keep what the user chose.
TEST_F(KurvenVerwaltenGuiTest, DescriptionFilesThatCannotBeSavedAreToldOncePerCommand) {
  auto f = Fenster({{"MB20", 2}, {"MW30", 4}, {"MD40", 5}, {"M1.0", 1}, {"MW50", 4}, {"MW52", 4}});
  const auto& daten = f->Logik().Daten();
  auto meldung = [&](const char* datei) {
    return core::SprachTextF(9165, ordner + datei, std::string(std::strerror(EFBIG)));
  };
  {
    signale::TDlgMehrereGraphenEditForm m(nullptr, f.get(), 0, 6);
    m.PanelFarbe->FarbeSetzen(0x00302010);
    m.cbFarbeUebernehmen->setChecked(true);
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    m.bOk->click();
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, meldung("MB20.INI"));
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(daten.Kurve(i)->Color, 0x00302010u) << i;
  EXPECT_EQ(testhilfe::DateiLesen(ordner + "MW52.INI").find("Color=3153936"), std::string::npos);

  seam.meldungen.clear();
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    antworten.push_back([](QDialog& dlg) {
      static_cast<QColorDialog&>(dlg).setCurrentColor(QColor(0x11, 0x22, 0x33));
      return static_cast<int>(QDialog::Accepted);
    });
    {
      testhilfe::Schreibgrenze grenze(10);
      ASSERT_TRUE(grenze.Gesetzt());
      d.sgDoppelKlick(1, 4);
    }
    d.reject();
  });
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, meldung("MW30.INI"));
  EXPECT_EQ(daten.Kurve(1)->Color, 0x00332211u);
}

TEST_F(KurvenVerwaltenGuiTest, EverySettingSurvivesClosingAndOpening) {
  auto f = Fenster({{"MB20", 2}, {"MW30", 4}});
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    EXPECT_TRUE(d.lAufzeichnungsModus->isHidden()) << "no [RECORDING] Modus, no mode line";
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsSignale);
    EXPECT_EQ(d.PageControl1->count(), kKurvenVerwaltenSeiten);
    EXPECT_TRUE(d.PageControl1->isTabEnabled(SeiteSnapShot));
    EXPECT_TRUE(d.bMehrfachBearbeiten->isEnabled());
    EXPECT_EQ(d.reDoku->toPlainText().toStdString(), core::SprachText(1615));
    EXPECT_EQ(Spalte(d, 0), (std::vector<QString>{"MB20", "MW30"}));

    // Signal list: symbol, unit and description go straight into the signal.
    d.sg->item(0, 1)->setText("Drehzahl");
    d.sg->item(0, 2)->setText("1/min");
    d.sg->item(1, 6)->setText(QString(300, 'd'));
    EXPECT_EQ(f->Logik().Daten().Kurve(0)->Symbol, "Drehzahl");
    EXPECT_EQ(f->Logik().Daten().Kurve(0)->Unity, "1/min");
    EXPECT_EQ(f->Logik().Daten().Kurve(1)->Description, std::string(254, 'd'));
    EXPECT_EQ(d.sg->item(1, 6)->text().size(), 254);
    EXPECT_FALSE(d.sg->item(0, 0)->flags() & Qt::ItemIsEditable);

    // A condition in the German syntax and an event row that uses it.
    TDlgTriggerSeiten& s = d.Seiten();
    EXPECT_TRUE(s.rbDeutscheSyntax->isChecked());
    aufzeichnungstest::FlankenMeldungEintragen(d);

    // Trigger page.
    d.PageControl1->setCurrentWidget(d.tsTrigger);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsTrigger) << "the event rows are fine";
    s.rbUhrzeitStarten->click();
    s.eDatum->setText("24.12.25");
    s.eUhrzeit->setText("18:30");
    s.rbStopDurchUhrzeit->click();
    s.eDatumStop->setText("25.12.25");
    s.eUhrzeitStop->setText("06:05");
    s.eZeitOfs->setText("2");
    s.cbSekMinStunden->setCurrentIndex(1);

    d.reDoku->setPlainText("Line one\nZeile zwei \xC3\xA4\xC3\xB6\xC3\xBC {x} \\\n");
    d.bOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << ::testing::PrintToString(seam.Nummern());
  });
  EXPECT_TRUE(seam.meldungen.empty()) << ::testing::PrintToString(seam.Nummern());
  EXPECT_EQ(Lesen("Sonst", "DlgKurvenVerwalten"), "3");
  EXPECT_EQ(Lesen("EventTypes", "C1"), "1");
  EXPECT_EQ(Lesen("Trigger", "StopDelay"), "2");
  EXPECT_TRUE(std::filesystem::exists(ordner + "FC1.AWL"));
  EXPECT_TRUE(std::filesystem::exists(ordner + "Kurvenfenster.rtf"));

  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsTrigger) << "reopens on the page it was closed on";
    TDlgTriggerSeiten& s = d.Seiten();
    EXPECT_TRUE(s.rbUhrzeitStarten->isChecked());
    EXPECT_EQ(s.eDatum->text(), "24.12.25");
    EXPECT_EQ(s.eUhrzeit->text(), "18:30");
    EXPECT_TRUE(s.rbStopDurchUhrzeit->isChecked());
    EXPECT_EQ(s.eDatumStop->text(), "25.12.25");
    EXPECT_EQ(s.eUhrzeitStop->text(), "06:05");
    EXPECT_EQ(s.eZeitOfs->text(), "2");
    EXPECT_EQ(s.cbSekMinStunden->currentIndex(), 1);
    EXPECT_EQ(s.lbBedingungen->currentRow(), 0);
    EXPECT_EQ(s.reAWL->toPlainText(), "U E 0.0\n= M 10.0");
    EXPECT_EQ(s.ereignisse[0].typ->currentIndex(), EreignisMeldung);
    EXPECT_EQ(s.ereignisse[0].bedingung->currentIndex(), 1);
    EXPECT_EQ(s.ereignisse[0].text->text(), "Edge seen");
    EXPECT_EQ(d.reDoku->toPlainText(),
              QString::fromUtf8("Line one\nZeile zwei \xC3\xA4\xC3\xB6\xC3\xBC {x} \\\n"));
    EXPECT_EQ(Spalte(d, 1), (std::vector<QString>{"Drehzahl", ""}));
    EXPECT_EQ(Spalte(d, 2), (std::vector<QString>{"1/min", ""}));
    d.PageControl1->setCurrentWidget(d.tsNotizen);
    d.reject();  // Esc runs the same close
    EXPECT_EQ(d.result(), QDialog::Rejected);
  });
  EXPECT_EQ(Lesen("Sonst", "DlgKurvenVerwalten"), "6");
  EXPECT_TRUE(seam.meldungen.empty()) << ::testing::PrintToString(seam.Nummern());
}

TEST_F(KurvenVerwaltenGuiTest, RefusedConditionKeepsTheDialogOpenOnItsPage) {
  auto f = Fenster({{"MB20", 2}});
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgTriggerSeiten& s = d.Seiten();
    s.lbBedingungen->setCurrentRow(1);
    s.reAWL->setPlainText("U E 0.0\nS M 20.1\n= M 1.0");  // writes the recorded MB20
    s.ereignisse[1].typ->setCurrentIndex(EreignisMeldung);
    s.ereignisse[1].bedingung->setCurrentIndex(2);
    s.ereignisse[1].text->setText("x");
    s.lbBedingungen->setCurrentRow(0);
    d.PageControl1->setCurrentWidget(d.tsNotizen);
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1224});
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsBedingung);
    EXPECT_EQ(s.lbBedingungen->currentRow(), 1);
    EXPECT_EQ(s.reAWL->toPlainText(), "U E 0.0\nS M 20.1\n= M 1.0");
    EXPECT_EQ(Lesen("Sonst", "DlgKurvenVerwalten"), "?") << "a refused close remembers no page";
    // Corrected, the close goes through.
    s.reAWL->setPlainText("U E 0.0\n= M 1.0");
    d.accept();
  });
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1224});
  EXPECT_EQ(Lesen("Sonst", "DlgKurvenVerwalten"), "2");
}

TEST_F(KurvenVerwaltenGuiTest, EventRowsAreCheckedOnLeavingTheirPageAndOnClosing) {
  auto f = Fenster({{"MB20", 2}});
  testhilfe::DateiSchreiben(
      crv, "[INIT]\r\nInterval=50\r\n[EventTypes]\r\nC12=1\r\n[Sonst]\r\nDlgKurvenVerwalten=1\r\n");
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsEvents);
    TDlgTriggerSeiten& s = d.Seiten();
    s.ereignisse[3].typ->setCurrentIndex(EreignisMeldung);
    s.ereignisse[3].bedingung->setCurrentIndex(0);
    s.ereignisse[3].text->setText("no condition");
    d.PageControl1->setCurrentWidget(d.tsSignale);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsEvents);
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsEvents);
    EXPECT_EQ(seam.Nummern(), (std::vector<int>{1277, 1277}));
    EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(1277, 3));
    // The hidden row 12 with a type but no text is not checked.
    s.ereignisse[3].typ->setCurrentIndex(EreignisKeins);
    d.PageControl1->setCurrentWidget(d.tsSignale);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsSignale);
    d.reject();
  });
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1277, 1277}));
  EXPECT_EQ(Lesen("EventTypes", "C12"), "1") << "hidden rows are written back";
}

// A click on another tab, Ctrl+Tab or an arrow key on the tab bar runs the events page's check
// before the page changes: the box opens over the events page, and the other page is never shown.
TEST_F(KurvenVerwaltenGuiTest, AnInvalidEventRowRefusesThePageChangeBeforeItHappens) {
  auto f = Fenster({{"MB20", 2}});
  testhilfe::DateiSchreiben(crv, "[INIT]\r\nInterval=50\r\n[Sonst]\r\nDlgKurvenVerwalten=1\r\n");
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    ASSERT_EQ(d.PageControl1->currentWidget(), d.tsEvents);
    TDlgTriggerSeiten& s = d.Seiten();
    s.ereignisse[3].typ->setCurrentIndex(EreignisMeldung);
    s.ereignisse[3].bedingung->setCurrentIndex(0);
    s.ereignisse[3].text->setText("no condition");
    QTabBar* leiste = d.PageControl1->tabBar();
    const int signale = d.PageControl1->indexOf(d.tsSignale);
    std::vector<QWidget*> seiteBeimKasten;
    int wechsel = 0;
    seam.beimZeigen = [&](const core::Meldung&) {
      seiteBeimKasten.push_back(d.PageControl1->currentWidget());
    };
    auto zaehler = QObject::connect(d.PageControl1, &QTabWidget::currentChanged, [&] { ++wechsel; });
    const std::vector<std::pair<const char*, std::function<void()>>> wege = {
        {"click on a tab",
         [&] { QTest::mouseClick(leiste, Qt::LeftButton, {}, leiste->tabRect(signale).center()); }},
        {"Ctrl+Tab", [&] { QTest::keyClick(d.PageControl1, Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+PgUp", [&] { QTest::keyClick(d.PageControl1, Qt::Key_PageUp, Qt::ControlModifier); }},
        {"arrow key on the tab bar", [&] { QTest::keyClick(leiste, Qt::Key_Left); }},
    };
    for (const auto& [name, weg] : wege) {
      SCOPED_TRACE(name);
      seiteBeimKasten.clear();
      const std::size_t vorher = seam.meldungen.size();
      weg();
      ASSERT_EQ(seam.meldungen.size(), vorher + 1);
      EXPECT_EQ(seam.meldungen.back().textNummer, 1277);
      EXPECT_EQ(seiteBeimKasten, std::vector<QWidget*>{d.tsEvents}) << "the box opens over the events page";
      EXPECT_EQ(d.PageControl1->currentWidget(), d.tsEvents);
      EXPECT_EQ(wechsel, 0) << "no other page was shown";
    }
    // A valid row lets the click through.
    s.ereignisse[3].typ->setCurrentIndex(EreignisKeins);
    QTest::mouseClick(leiste, Qt::LeftButton, {}, leiste->tabRect(signale).center());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsSignale);
    EXPECT_EQ(wechsel, 1);
    QObject::disconnect(zaehler);
    seam.beimZeigen = nullptr;
    d.reject();
  });
}

TEST_F(KurvenVerwaltenGuiTest, TooLongStopDelayKeepsTheTriggerPage) {
  auto f = Fenster({{"MB20", 2}});
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgTriggerSeiten& s = d.Seiten();
    s.rbStopDurchUhrzeit->click();
    s.eZeitOfs->setText("71583");
    s.cbSekMinStunden->setCurrentIndex(1);
    d.PageControl1->setCurrentWidget(d.tsSignale);
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(seam.Nummern(), std::vector<int>{9760});
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsTrigger);
    s.cbSekMinStunden->setCurrentIndex(0);
    d.accept();
  });
  EXPECT_EQ(Lesen("Trigger", "StopDelay"), "71583");
}

TEST_F(KurvenVerwaltenGuiTest, SignalListDeletesMovesAndRecolours) {
  auto f = Fenster({{"MB20", 2}, {"MW30", 4}, {"MD40", 6}, {"M1.0", 1}});
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    // Moving needs exactly one row and room in that direction.
    d.sg->setCurrentCell(0, 0);
    d.bNachObenVerschiebenClick();
    EXPECT_EQ(Operanden(*f), (std::vector<std::string>{"MB20", "MW30", "MD40", "M1.0"}));
    d.bNachUntenVerschiebenClick();
    EXPECT_EQ(Operanden(*f), (std::vector<std::string>{"MW30", "MB20", "MD40", "M1.0"}));
    EXPECT_EQ(d.sg->currentRow(), 1) << "the current row follows the signal";
    EXPECT_EQ(Spalte(d, 0), (std::vector<QString>{"MW30", "MB20", "MD40", "M1.0"}));
    EXPECT_LT(f->Logik().Daten().Kurve(0)->KurvenRechteck.top,
              f->Logik().Daten().Kurve(1)->KurvenRechteck.top);
    d.cbAlleMarkieren->click();
    EXPECT_EQ(d.MarkierteZeilen().size(), 4u);
    d.bNachUntenVerschiebenClick();
    EXPECT_EQ(Operanden(*f), (std::vector<std::string>{"MW30", "MB20", "MD40", "M1.0"}))
        << "several rows: a beep";
    d.cbAlleMarkieren->click();
    EXPECT_EQ(d.MarkierteZeilen(), std::vector<int>{0});

    // Deleting the two middle rows: one question, exactly those two signals with their files.
    d.sg->clearSelection();
    d.sg->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 6), true);
    seam.antworten.push_back(core::kIdYes);
    d.bLoeschenClick();
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1264});
    EXPECT_EQ(Operanden(*f), (std::vector<std::string>{"MW30", "M1.0"}));
    EXPECT_EQ(Spalte(d, 0), (std::vector<QString>{"MW30", "M1.0"}));
    EXPECT_FALSE(std::filesystem::exists(ordner + "MB20.INI"));
    EXPECT_FALSE(std::filesystem::exists(ordner + "MD40.INI"));
    EXPECT_TRUE(std::filesystem::exists(ordner + "MW30.INI"));
    // One row: the question names it; No keeps it.
    d.sg->clearSelection();
    d.sg->setCurrentCell(1, 0);
    d.bLoeschenClick();
    EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(1263, std::string("M1.0")));
    EXPECT_EQ(Operanden(*f), (std::vector<std::string>{"MW30", "M1.0"}));

    // A double click on the colour column picks the colour and writes the description file.
    antworten.push_back([](QDialog& dlg) {
      auto* c = qobject_cast<QColorDialog*>(&dlg);
      EXPECT_NE(c, nullptr);
      if (c) c->setCurrentColor(QColor(0x11, 0x22, 0x33));
      return static_cast<int>(QDialog::Accepted);
    });
    d.sgDoppelKlick(1, 4);
    EXPECT_EQ(f->Logik().Daten().Kurve(1)->Color, 0x00332211u);
    EXPECT_EQ(d.sg->item(1, 4)->text(), QString::number(0x00332211u));
    EXPECT_NE(testhilfe::DateiLesen(ordner + "M1.0.INI").find("Color=3351057"), std::string::npos);
    // The list paints the colour column in the signal's colour and the selected row light grey.
    d.sg->clearSelection();
    d.sg->setCurrentCell(0, 0);
    QCoreApplication::processEvents();
    const QImage bild = d.sg->viewport()->grab().toImage();
    const QRect farbe = d.sg->visualItemRect(d.sg->item(1, 4));
    EXPECT_EQ(bild.pixelColor(farbe.center()), QColor(0x11, 0x22, 0x33));
    const QRect markiert = d.sg->visualItemRect(d.sg->item(0, 6));
    EXPECT_EQ(bild.pixelColor(markiert.right() - 5, markiert.center().y()), QColor(0xDC, 0xDC, 0xDC));
    const QRect weiss = d.sg->visualItemRect(d.sg->item(1, 6));
    EXPECT_EQ(bild.pixelColor(weiss.right() - 5, weiss.center().y()), QColor(Qt::white));
    d.accept();
  });
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"aufzeichnung::TDlgKurvenVerwalten", "QColorDialog"}));
}

TEST_F(KurvenVerwaltenGuiTest, WhileRecordingSignalsStayButTextsCanBeEdited) {
  auto f = Fenster({{"MB20", 2}});
  testhilfe::DateiSchreiben(crv, "[INIT]\r\nInterval=50\r\n[RECORDING]\r\nModus=2\r\nAktiv=1\r\n");
  f->Logik().Daten().AufzeichnungSetzen(true);
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    EXPECT_FALSE(d.lAufzeichnungsModus->isHidden());
    EXPECT_EQ(d.lAufzeichnungsModus->text().toStdString(),
              core::SprachText(1663) + "   " + core::SprachText(1665));
    EXPECT_FALSE(d.bNeu->isEnabled());
    EXPECT_FALSE(d.bLoeschen->isEnabled());
    EXPECT_FALSE(d.Seiten().rbSofortStarten->isEnabled());
    EXPECT_TRUE(d.Seiten().reAWL->isReadOnly());
    d.sg->item(0, 2)->setText("bar");
    d.accept();
  });
  EXPECT_EQ(f->Logik().Daten().Kurve(0)->Unity, "bar");
  f->Logik().Daten().AufzeichnungSetzen(false);
}

TEST_F(KurvenVerwaltenGuiTest, ColumnHeadingsAreNotCut) {
  auto f = Fenster({{"MB20", 2}});
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    const QFontMetrics fm(d.sg->horizontalHeader()->font());
    for (int s = 0; s < d.sg->columnCount(); ++s) {
      for (const QString& zeile : d.sg->horizontalHeaderItem(s)->text().split('\n')) {
        EXPECT_GT(d.sg->columnWidth(s), fm.horizontalAdvance(zeile)) << zeile.toStdString();
      }
    }
    d.bOk->click();
  });
}

// A double click on a snapshot marker of the window opens the dialog on the evaluation page with
// that snapshot.
TEST_F(KurvenVerwaltenGuiTest, DoppelklickAufSnapShotMarkeOeffnetDieAuswertung) {
  FensterAufzeichnungAnbinden();
  // 100 samples a second apart from 4 March 2026 05:06:00; the snapshot at 05:06:30.
  std::string gra(100 * signale::kSatzGroesse, '\0');
  for (std::uint32_t i = 0; i < 100; ++i)
    signale::GraSatzKodieren({core::DatumZuSekunden(4, 3, 2026, 5, 6, 0) + i, 0, i},
                             reinterpret_cast<std::uint8_t*>(gra.data()) + i * signale::kSatzGroesse);
  testhilfe::DateiSchreiben(ordner + "MW2.GRA", gra);
  std::filesystem::create_directories(ordner + "SNAPSHOTS");
  const std::string name = "2026-03-04_05-06-30-0-Bed1-(1).ssbin";
  testhilfe::DateiSchreiben(ordner + "SNAPSHOTS/" + name, std::string(40, '\0'));
  auto f = Fenster({{"MW2", 3}});
  signale::TMyLabel* marke = nullptr;
  for (auto* l : f->Plattform()->findChildren<signale::TMyLabel*>())
    if (l->IstSnapShot) marke = l;
  ASSERT_NE(marke, nullptr);
  ASSERT_TRUE(marke->isVisible());
  int seite = -1;
  std::string datei;
  antworten.push_back([&](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgKurvenVerwalten&>(dlg);
    seite = d.PageControl1->currentIndex();
    datei = d.SnapShotName();
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseDClick(marke, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(antworten.empty()) << "no dialog opened";
  EXPECT_EQ(seite, static_cast<int>(SeiteSnapShotAuswerten));
  EXPECT_EQ(datei, name);
}

TEST_F(KurvenVerwaltenGuiTest, WindowWithoutSignalsIsRefused) {
  auto f = Fenster({});
  EXPECT_FALSE(KurvenVerwaltenZeigen(nullptr, *f));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1101});
  EXPECT_TRUE(geoeffnet.empty());
}

TEST_F(KurvenVerwaltenGuiTest, HelpPageOfTheShownPage) {
  auto f = Fenster({{"MB20", 2}});
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    d.PageControl1->setCurrentWidget(d.tsBedingung);
    d.bHilfe->click();
    d.PageControl1->setCurrentWidget(d.tsNotizen);
    d.bHilfeClick();
    d.accept();
  });
  ASSERT_EQ(seam.hilfeSeiten.size(), 2u);
  EXPECT_NE(seam.hilfeSeiten[0].find("DialogMaintainSignals_Conditions.htm"), std::string::npos);
  EXPECT_NE(seam.hilfeSeiten[1].find("DialogMaintainSignals_Comments.htm"), std::string::npos);
}

// The snapshot pages: ranges defined through the range dialog (a touching one merged), saved at
// the close as the window's range file; the window's snapshot files listed by date and a
// variable list evaluated from the chosen file, and kept in Default.SnapShotVar.
TEST_F(KurvenVerwaltenGuiTest, SnapshotBereicheUndAuswertung) {
  using Bytes = std::vector<std::uint8_t>;
  auto f = Fenster({{"MB20", 2}});
  // The range dialog's answers: area entry, start, count and DB number, then OK.
  auto bereich = [](int eintrag, int start, int anzahl, int db) {
    return [=](QDialog& dlg) {
      auto& b = dynamic_cast<TDlgNeuerBereichf&>(dlg);
      b.cb->setCurrentIndex(eintrag);
      b.eStartAdr->setText(QString::number(start));
      b.eAnzBytes->setText(QString::number(anzahl));
      b.eDBNr->setText(QString::number(db));
      b.accept();
      return b.result();
    };
  };
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgSnapShotSeiten& s = d.SnapShotSeiten();
    EXPECT_TRUE(s.bBereichNeu->isEnabled());
    // The buttons say what they do to a range (not the connection dialog's "Edit"/"Rename").
    EXPECT_EQ(s.bBereichNeu->text().toStdString(), core::SprachText(9360));
    EXPECT_EQ(s.bBereichBearbeiten->text().toStdString(), core::SprachText(9361));
    EXPECT_TRUE(s.lKeineSnapShotAufzeichnungVorhanden->isVisibleTo(d.tsSnapShotAuswerten));
    antworten.push_back(bereich(2, 10, 10, 0));
    s.bBereichNeu->click();
    antworten.push_back(bereich(2, 20, 10, 0));  // MB20..29 touches MB10..19
    s.bBereichNeu->click();
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1854});
    antworten.push_back(bereich(2, 1, 32767, 0));  // refused: 1 + 65534 is not below 65535
    s.bBereichNeu->click();
    EXPECT_EQ(seam.Nummern(), (std::vector<int>{1854, 1880}));
    antworten.push_back(bereich(5, 0, 8, 10));
    s.bBereichNeu->click();
    ASSERT_EQ(s.sgSnapShotBereiche->rowCount(), 2);
    EXPECT_EQ(s.sgSnapShotBereiche->item(0, 1)->text(), "MB10 - MB29");
    EXPECT_EQ(s.sgSnapShotBereiche->item(1, 1)->text(), "DB10.DBB0 - DB10.DBB7");
    EXPECT_EQ(s.lAnzahlBytesGesamt->text().toStdString(), core::SprachTextF(1859, 28));
    seam.antworten.push_back(core::kIdYes);  // save the changed ranges before closing
    d.accept();
  });
  const std::string bereiche = ordner + "Default.SnapShot";
  EXPECT_EQ(std::filesystem::file_size(bereiche), 2 * 216u);
  EXPECT_EQ(Lesen("INIT", "SnapShotBereicheFileMitPfad"), bereiche);

  // Two snapshots of one day and one of the next.
  std::filesystem::create_directories(ordner + "SNAPSHOTS");
  auto snapshot = [&](const std::string& name, std::uint8_t mb12, std::uint32_t ms) {
    Bytes d;
    const auto h = SnapShotBlockKopfKodieren({0, kSnapMerker, 10, 8, 0, 0, ms});
    d.insert(d.end(), h.begin(), h.end());
    for (int i = 0; i < 8; ++i) d.push_back(i == 2 ? mb12 : 0);
    d[d.size() - 8] = 0x3F;
    d[d.size() - 7] = 0xC0;
    testhilfe::DateiSchreiben(ordner + "SNAPSHOTS/" + name, std::string(d.begin(), d.end()));
  };
  snapshot("2026-03-04_05-06-07-25-Bed2-(0).ssbin", 0x11, 1);
  snapshot("2026-03-04_06-00-00-0-Bed1-(1).ssbin", 0x22, 2);
  snapshot("2026-03-05_07-08-09-0-Bed0-(2).ssbin", 0x33, 3);
  testhilfe::DateiSchreiben(ordner + "Default.SnapShotVar", "MB12;BYTE;;\r\n;;;\r\n");
  // The events page: row 1 takes snapshots with its comment; row 2 shows a message, and its text
  // is no snapshot comment.
  for (const auto& [schluessel, typ, wahl, text] :
       {std::tuple{"C2", "3", "1", "Snap §1"}, std::tuple{"C3", "1", "2", "Pump down"}}) {
    platform::ProfilSchreiben("EventTypes", schluessel, typ, crv);
    platform::ProfilSchreiben("ConditionSel", schluessel, wahl, crv);
    platform::ProfilSchreiben("Condition", schluessel, text, crv);
  }
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgSnapShotSeiten& s = d.SnapShotSeiten();
    EXPECT_FALSE(s.lKeineSnapShotAufzeichnungVorhanden->isVisibleTo(d.tsSnapShotAuswerten));
    ASSERT_EQ(s.cbDatum->count(), 2);
    ASSERT_EQ(s.sgSnapShotFileListe->rowCount(), 2);
    EXPECT_EQ(s.sgSnapShotFileListe->item(1, 1)->text(), "1");
    EXPECT_EQ(s.sgSnapShotFileListe->item(1, 2)->text(), "06:00:00");
    EXPECT_EQ(s.sgSnapShotFileListe->item(1, 3)->text(), QString::fromUtf8("Snap §1"));
    EXPECT_EQ(s.sgSnapShotFileListe->item(0, 3)->text(), "") << "row 2 takes no snapshots";
    EXPECT_EQ(s.sgVarsSnapShot->item(0, 2)->text(), "0x11, 17dez");
    s.sgSnapShotFileListe->setCurrentCell(1, 0);
    EXPECT_EQ(s.sgVarsSnapShot->item(0, 2)->text(), "0x22, 34dez");
    s.cbDatum->setCurrentIndex(1);
    ASSERT_EQ(s.sgSnapShotFileListe->rowCount(), 1);
    EXPECT_EQ(s.sgVarsSnapShot->item(0, 2)->text(), "0x33, 51dez") << "the first snapshot of that date";
    // A typed operand: upper case without blanks, the first format that suits it, evaluated.
    ASSERT_EQ(s.sgVarsSnapShot->rowCount(), 2);
    s.sgVarsSnapShot->item(1, 0)->setText("md 10");
    EXPECT_EQ(s.sgVarsSnapShot->item(1, 0)->text(), "MD10");
    EXPECT_EQ(s.sgVarsSnapShot->item(1, 1)->text(), "DWORD");
    EXPECT_EQ(s.sgVarsSnapShot->item(1, 2)->text(), "1069560576dez, 0x3FC03300");
    EXPECT_EQ(s.sgVarsSnapShot->rowCount(), 3) << "a new empty row at the end";
    // The format is chosen anew only when the operand's area or width changes.
    struct Fall {
      const char* vorher;
      const char* format;
      const char* neu;
      const char* erwartet;
    };
    for (const Fall& fall : {Fall{"IW0", "INT", "MW0", "WORD"},      // area changed
                             Fall{"MW4", "INT", "MW6", "INT"},       // same area and width: kept
                             Fall{"MW4", "INT", "MD4", "DWORD"},     // width changed
                             Fall{"MD8", "FLOAT", "MD12", "FLOAT"}}) {
      s.sgVarsSnapShot->item(2, 0)->setText(fall.vorher);
      s.sgVarsSnapShot->item(2, 1)->setText(fall.format);
      s.sgVarsSnapShot->item(2, 0)->setText(fall.neu);
      EXPECT_EQ(s.sgVarsSnapShot->item(2, 1)->text().toStdString(), fall.erwartet) << fall.vorher << " to " << fall.neu;
    }
    s.sgVarsSnapShot->removeRow(2);
    d.accept();
  });
  EXPECT_EQ(testhilfe::DateiLesen(ordner + "Default.SnapShotVar"),
            "MB12;BYTE;0x33, 51dez;\r\nMD10;DWORD;1069560576dez, 0x3FC03300;\r\n;;;\r\n");
  SnapShotBereiche().clear();
}

// Unsaved ranges ask before the dialog closes (Yes saves and closes, No closes and the close still
// writes the table, Cancel keeps the dialog open with nothing written) and on leaving the range
// page (Yes saves, No leaves the table unsaved); saved or empty tables ask nothing.
TEST_F(KurvenVerwaltenGuiTest, UnsavedRangesAskBeforeClosingAndLeavingTheirPage) {
  auto f = Fenster({{"MB20", 2}});
  const std::string datei = ordner + "Default.SnapShot";
  auto neuerBereich = [&](TDlgSnapShotSeiten& s, int start) {
    antworten.push_back([start](QDialog& dlg) {
      auto& b = dynamic_cast<TDlgNeuerBereichf&>(dlg);
      b.cb->setCurrentIndex(2);  // flags
      b.eStartAdr->setText(QString::number(start));
      b.eAnzBytes->setText("4");
      b.accept();
      return b.result();
    });
    s.bBereichNeu->click();
  };
  struct Fall {
    int antwort;
    bool bleibtOffen;
  };
  for (const Fall fall : {Fall{core::kIdYes, false}, Fall{core::kIdNo, false}, Fall{core::kIdCancel, true}}) {
    SCOPED_TRACE(fall.antwort);
    std::filesystem::remove(datei);
    SnapShotBereiche().clear();
    seam.meldungen.clear();
    Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
      TDlgSnapShotSeiten& s = d.SnapShotSeiten();
      neuerBereich(s, 10);
      ASSERT_TRUE(s.Geaendert());
      seam.antworten.push_back(fall.antwort);
      d.reject();
      EXPECT_EQ(seam.Nummern(), std::vector<int>{1858});
      EXPECT_EQ(d.isVisible(), fall.bleibtOffen);
      EXPECT_EQ(std::filesystem::exists(datei), !fall.bleibtOffen);
      if (fall.bleibtOffen) {
        EXPECT_TRUE(s.Geaendert());
        seam.antworten.push_back(core::kIdNo);
        d.reject();
      }
    });
    ASSERT_TRUE(std::filesystem::exists(datei));
    EXPECT_EQ(std::filesystem::file_size(datei), 216u) << "the one range is written in every case";
  }

  // Leaving the range page.
  SnapShotBereiche().clear();
  std::filesystem::remove(datei);
  seam.meldungen.clear();
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgSnapShotSeiten& s = d.SnapShotSeiten();
    d.PageControl1->setCurrentWidget(d.tsSnapShot);
    neuerBereich(s, 10);
    seam.antworten.push_back(core::kIdNo);
    d.PageControl1->setCurrentWidget(d.tsSignale);
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1832});
    EXPECT_TRUE(s.Geaendert());
    EXPECT_FALSE(std::filesystem::exists(datei));
    d.PageControl1->setCurrentWidget(d.tsSnapShot);
    seam.antworten.push_back(core::kIdYes);
    d.PageControl1->setCurrentWidget(d.tsNotizen);
    EXPECT_EQ(seam.Nummern(), (std::vector<int>{1832, 1832}));
    EXPECT_FALSE(s.Geaendert());
    EXPECT_EQ(std::filesystem::file_size(datei), 216u);
    // Saved: neither leaving nor closing asks again.
    d.PageControl1->setCurrentWidget(d.tsSnapShot);
    d.PageControl1->setCurrentWidget(d.tsSignale);
    d.reject();
    EXPECT_EQ(seam.Nummern(), (std::vector<int>{1832, 1832}));
  });
  SnapShotBereiche().clear();
}

// The range page's file commands and in-place edits, and the evaluation page's format column,
// row edits and go-to: a range file saved under a new name and loaded again becomes the window's;
// a typed length that the snapshot writer could not hold is refused; formats come from keys and
// fit the operand; rows are inserted, copied, pasted and deleted; a snapshot before the
// recording cannot be gone to.
TEST_F(KurvenVerwaltenGuiTest, SnapshotSeitenBefehle) {
  using Bytes = std::vector<std::uint8_t>;
  auto f = Fenster({{"MB20", 2}});
  SnapShotBereiche().assign({{kSnapMerker, 10, 10, 0, "A"}, {kSnapMerker, 40, 4, 0, "B"}});
  const std::string andere = umgebung.Pfad("Andere.SnapShot");
  ASSERT_TRUE(SnapShotBereicheSpeichern(ordner + "Default.SnapShot"));
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgSnapShotSeiten& s = d.SnapShotSeiten();
    ASSERT_EQ(s.sgSnapShotBereiche->rowCount(), 2);
    // Length typed in place: 20 is taken, 40000 (40 + 80000 beyond 65535) refused.
    s.sgSnapShotBereiche->item(1, 2)->setText("20");
    EXPECT_EQ(SnapShotBereiche()[1].laenge, 20);
    EXPECT_EQ(s.sgSnapShotBereiche->item(1, 1)->text(), "MB40 - MB59");
    s.sgSnapShotBereiche->item(1, 2)->setText("40000");
    EXPECT_EQ(SnapShotBereiche()[1].laenge, 20);
    EXPECT_EQ(s.sgSnapShotBereiche->item(1, 2)->text(), "20");
    s.sgSnapShotBereiche->item(0, 3)->setText(QString(300, 'x'));
    EXPECT_EQ(SnapShotBereiche()[0].kommentar.size(), kSnapShotKommentarGroesse - 1);
    // Saved under another name: that file holds the ranges and is the window's now.
    EXPECT_FALSE(s.BereichsDateiSpeichernUnter(umgebung.Pfad("ohne_endung.txt")));
    ASSERT_TRUE(s.BereichsDateiSpeichernUnter(andere));
    EXPECT_EQ(std::filesystem::file_size(andere), 2 * 216u);
    // The table emptied and the file loaded again.
    SnapShotBereiche().clear();
    ASSERT_TRUE(s.BereichsDateiLaden(andere));
    EXPECT_EQ(s.sgSnapShotBereiche->rowCount(), 2);
    EXPECT_EQ(SnapShotBereiche()[1].laenge, 20);
    d.accept();
  });
  EXPECT_EQ(Lesen("INIT", "SnapShotBereicheFileMitPfad"), andere);

  // One snapshot of MB10..MB17 (MW12 = 0x3FC0, MD12 = 0x3FC00000 = 1.5).
  std::filesystem::create_directories(ordner + "SNAPSHOTS");
  Bytes datei;
  const auto h = SnapShotBlockKopfKodieren({0, kSnapMerker, 10, 8, 0, 0, 1});
  datei.insert(datei.end(), h.begin(), h.end());
  datei.insert(datei.end(), {0, 0, 0x3F, 0xC0, 0, 0, 0, 0});
  testhilfe::DateiSchreiben(ordner + "SNAPSHOTS/2001-01-01_00-00-01-0-Bed0-(0).ssbin",
                            std::string(datei.begin(), datei.end()));
  testhilfe::DateiSchreiben(ordner + "Default.SnapShotVar", "MW12;WORD;;\r\nMB10;BYTE;;\r\n;;;\r\n");
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgSnapShotSeiten& s = d.SnapShotSeiten();
    auto zelle = [&](int z, int sp) { return s.sgVarsSnapShot->item(z, sp)->text().toStdString(); };
    ASSERT_EQ(zelle(0, 2), "16320dez, 0x3FC0");
    // The format cell of a word: INT by key 2; DWORD does not fit a word.
    s.sgVarsSnapShot->setCurrentCell(0, 1);
    EXPECT_TRUE(s.lINT->isVisibleTo(d.tsSnapShotAuswerten));
    EXPECT_FALSE(s.lFLOAT->isVisibleTo(d.tsSnapShotAuswerten));
    EXPECT_TRUE(s.FormatTaste(Qt::Key_2));
    EXPECT_EQ(zelle(0, 1), "INT");
    EXPECT_EQ(zelle(0, 2), "16320dez");
    EXPECT_FALSE(s.FormatTaste(Qt::Key_4));
    EXPECT_EQ(zelle(0, 1), "INT");
    // Copy row 1, insert an empty row above row 1 and paste the row into it.
    s.sgVarsSnapShot->setCurrentCell(1, 0);
    s.ZeileKopieren();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "MB10\tBYTE\t0x00, 0dez\t");
    s.LeereZeileEinfuegen(false);
    EXPECT_EQ(zelle(1, 0), "");
    QApplication::clipboard()->setText("md 12\tfloat\t\tmitte");
    s.ZelleEinfuegen();
    EXPECT_EQ(zelle(1, 0), "MD12");
    EXPECT_EQ(zelle(1, 1), "FLOAT");
    EXPECT_EQ(zelle(1, 2), "1.500000");
    EXPECT_EQ(zelle(1, 3), "mitte");
    ASSERT_EQ(s.sgVarsSnapShot->rowCount(), 4);
    // Delete cell, then the row; the list keeps its trailing empty row.
    s.sgVarsSnapShot->setCurrentCell(2, 3);
    s.ZelleLoeschen();
    s.sgVarsSnapShot->setCurrentCell(2, 0);
    s.ZeileLoeschen();
    ASSERT_EQ(s.sgVarsSnapShot->rowCount(), 3);
    EXPECT_EQ(zelle(2, 0), "");
    // 2001-01-01 lies before the window's first sample.
    EXPECT_FALSE(s.GeheZuSnapshot(0));
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1371});
    d.accept();
  });
  EXPECT_EQ(testhilfe::DateiLesen(ordner + "Default.SnapShotVar"),
            "MW12;INT;16320dez;\r\nMD12;FLOAT;1.500000;mitte\r\n;;;\r\n");
  SnapShotBereiche().clear();
}

// The variable list draws an operand that does not parse on red (typed or read from the file;
// an empty cell is no fault) and frames the focused cell with three rectangles, black while the
// list has the focus and silver otherwise.
TEST_F(KurvenVerwaltenGuiTest, SnapshotVariablenZeigenFehlerUndFokus) {
  auto f = Fenster({{"MB20", 2}});
  std::filesystem::create_directories(ordner + "SNAPSHOTS");
  const auto h = SnapShotBlockKopfKodieren({0, kSnapMerker, 10, 2, 0, 0, 1});
  std::string datei(h.begin(), h.end());
  datei += std::string(2, '\0');
  testhilfe::DateiSchreiben(ordner + "SNAPSHOTS/2001-01-01_00-00-01-0-Bed0-(0).ssbin", datei);
  testhilfe::DateiSchreiben(ordner + "Default.SnapShotVar", "XY12;;;\r\nMB10;BYTE;;\r\n;;;\r\n");
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    TDlgSnapShotSeiten& s = d.SnapShotSeiten();
    QTableWidget& l = *s.sgVarsSnapShot;
    d.PageControl1->setCurrentWidget(d.tsSnapShotAuswerten);
    auto ungueltig = [&](int z) { return l.item(z, 0)->data(TDlgSnapShotSeiten::kUngueltigRolle).toBool(); };
    ASSERT_EQ(l.rowCount(), 3);
    EXPECT_TRUE(ungueltig(0));
    EXPECT_FALSE(ungueltig(1));
    EXPECT_FALSE(ungueltig(2)) << "the empty row";
    // A typed operand that does not parse turns red; mended, it turns white again.
    l.item(1, 0)->setText("zz 5");
    EXPECT_TRUE(ungueltig(1));
    l.item(0, 0)->setText("mb11");
    EXPECT_FALSE(ungueltig(0));

    auto bild = [&] {
      QCoreApplication::processEvents();
      return l.viewport()->grab().toImage();
    };
    auto mitteLinks = [&](const QImage& b, int z, int sp) {
      const QRect r = l.visualItemRect(l.item(z, sp));
      return b.pixelColor(r.left() + 4, r.center().y());  // right of the frame, left of the text
    };
    // Row 1 (red) is not the focused cell; the focused cell (2, 3) gets the frame.
    l.setCurrentCell(2, 3);
    l.clearFocus();
    QImage b = bild();
    EXPECT_EQ(mitteLinks(b, 1, 0), QColor(0xFF, 0, 0));
    EXPECT_EQ(mitteLinks(b, 0, 0), QColor(Qt::white));
    const QRect fokus = l.visualItemRect(l.item(2, 3));
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(b.pixelColor(fokus.left() + n, fokus.center().y()), QColor(0xC0, 0xC0, 0xC0)) << n;
    }
    EXPECT_EQ(b.pixelColor(fokus.left() + 3, fokus.center().y()), QColor(Qt::white));
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    l.setFocus();
    ASSERT_TRUE(testhilfe::WartenBis([&] { return l.hasFocus(); }));
    b = bild();
    for (int n = 0; n < 3; ++n) EXPECT_EQ(b.pixelColor(fokus.left() + n, fokus.center().y()), QColor(Qt::black)) << n;
    // The red cell focused keeps its red inside the frame.
    l.setCurrentCell(1, 0);
    b = bild();
    const QRect rot = l.visualItemRect(l.item(1, 0));
    EXPECT_EQ(b.pixelColor(rot.left() + 1, rot.center().y()), QColor(Qt::black));
    EXPECT_EQ(b.pixelColor(rot.left() + 4, rot.center().y()), QColor(0xFF, 0, 0));
    d.accept();
  });
}

// "Go to comment label" stays on top. While it is shown, the manage-signals dialog and the "Edit
// several" dialog opened from it come above it; once it is closed, dialogs are ordinary windows
// again.
TEST_F(KurvenVerwaltenGuiTest, DialogsOpenedWhileGoToLabelIsShownComeAboveIt) {
  auto f = Fenster({{"MB20", 2}, {"MW30", 4}});
  const auto obenAuf = [](QWidget& w) {
    return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w.windowHandle() != nullptr &&
           w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  };
  auto geheZu = std::make_unique<analyse::TDlgGeheZuKommentarfeld>(nullptr);
  geheZu->show();
  ASSERT_TRUE(obenAuf(*geheZu));
  std::vector<std::string> oben;
  const auto merken = [&](QDialog& d) {
    if (obenAuf(d)) oben.push_back(d.metaObject()->className());
  };
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    merken(d);
    antworten.push_back([&](QDialog& mehrere) {
      mehrere.show();
      merken(mehrere);
      mehrere.reject();
      return mehrere.result();
    });
    d.AlleZeilenMarkieren();
    d.bMehrfachBearbeitenClick();
    EXPECT_TRUE(antworten.empty());
    // Back from "Edit several", the manage-signals dialog still comes above the other.
    merken(d);
    d.reject();
  });
  EXPECT_EQ(oben, (std::vector<std::string>{"aufzeichnung::TDlgKurvenVerwalten",
                                            "signale::TDlgMehrereGraphenEditForm",
                                            "aufzeichnung::TDlgKurvenVerwalten"}));
  geheZu->hide();
  oben.clear();
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    merken(d);
    d.reject();
  });
  EXPECT_TRUE(oben.empty());
}

// "Select all" selects every signal row, so that "Edit several" changes every signal; the rows
// stay selected while the box is checked, also when the list is filled again after an edit.
// The user works the dialog with the mouse.
TEST_F(KurvenVerwaltenGuiTest, SelectAllThenEditSeveralChangesEverySignal) {
  plc::VerbindungsTabelleLeeren();
  for (auto [name, id] : {std::pair{"Presse", 111u}, std::pair{"Linie 2", 222u}}) {
    plc::VerbindungsDaten v = plc::NeueVerbindungsDaten(name, 5);
    v.connectionId = id;
    ASSERT_TRUE(plc::VerbindungAnhaengen(v));
  }
  auto f = Fenster({{"MB20", 2}, {"MW30", 4}, {"MD40", 5}, {"M1.0", 1}});
  const auto& daten = f->Logik().Daten();
  const std::uint32_t neu = 0x00302010;
  auto mehrfach = [&](TDlgKurvenVerwalten& d, std::function<void(signale::TDlgMehrereGraphenEditForm&)> aendern) {
    antworten.push_back([aendern](QDialog& dlg) {
      auto& m = dynamic_cast<signale::TDlgMehrereGraphenEditForm&>(dlg);
      m.show();
      aendern(m);
      m.bOk->click();
      return m.result();
    });
    QTest::mouseClick(d.bMehrfachBearbeiten, Qt::LeftButton);
    EXPECT_TRUE(antworten.empty());
  };
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(d.sg->viewport(), Qt::LeftButton, {}, d.sg->visualItemRect(d.sg->item(2, 1)).center());
    EXPECT_EQ(d.MarkierteZeilen(), std::vector<int>{2});
    QTest::mouseClick(d.cbAlleMarkieren, Qt::LeftButton);
    ASSERT_TRUE(d.cbAlleMarkieren->isChecked());
    EXPECT_EQ(d.MarkierteZeilen(), (std::vector<int>{0, 1, 2, 3}));
    // A colour for all four.
    mehrfach(d, [this](signale::TDlgMehrereGraphenEditForm& m) {
      antworten.push_front([](QDialog& farbe) {
        static_cast<QColorDialog&>(farbe).setCurrentColor(QColor(0x10, 0x20, 0x30));
        return static_cast<int>(QDialog::Accepted);
      });
      m.PanelFarbeClick();
    });
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(daten.Kurve(i)->Color, neu) << i;
    // The list shows the edit; the box still says all rows, and so does the selection.
    EXPECT_TRUE(d.cbAlleMarkieren->isChecked());
    EXPECT_EQ(d.MarkierteZeilen(), (std::vector<int>{0, 1, 2, 3}));
    // Then a connection for all four.
    mehrfach(d, [](signale::TDlgMehrereGraphenEditForm& m) {
      m.cbVerbindung->setCurrentIndex(1);
      m.cbVerbindungUebernehmen->setChecked(true);
    });
    EXPECT_EQ(Spalte(d, 5), (std::vector<QString>{"Linie 2", "Linie 2", "Linie 2", "Linie 2"}));
    // A click on one row selects that row only, and the box no longer claims all.
    QTest::mouseClick(d.sg->viewport(), Qt::LeftButton, {}, d.sg->visualItemRect(d.sg->item(1, 0)).center());
    EXPECT_EQ(d.MarkierteZeilen(), std::vector<int>{1});
    EXPECT_FALSE(d.cbAlleMarkieren->isChecked());
    d.accept();
  });
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(daten.Kurve(i)->Color, neu) << i;
    EXPECT_EQ(daten.Kurve(i)->ConnectionID, 222u) << i;
  }
  plc::VerbindungsTabelleLeeren();
}

TEST_F(KurvenVerwaltenGuiTest, SeveralSignalsTakeColourAndConnectionAtOnce) {
  plc::VerbindungsTabelleLeeren();
  for (auto [name, id] : {std::pair{"Presse", 111u}, std::pair{"Linie 2", 222u}}) {
    plc::VerbindungsDaten v = plc::NeueVerbindungsDaten(name, 5);
    v.connectionId = id;
    ASSERT_TRUE(plc::VerbindungAnhaengen(v));
  }
  auto f = Fenster({{"MB20", 2}, {"MW30", 4}, {"MD40", 5}, {"M1.0", 1}});
  const auto& daten = f->Logik().Daten();
  Verwalten(*f, [&](TDlgKurvenVerwalten& d) {
    // Rows 2 and 3 (signals 1 and 2): a colour through the panel and the second connection.
    d.sg->clearSelection();
    d.sg->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 6), true);
    antworten.push_back([&](QDialog& dlg) {
      auto& m = dynamic_cast<signale::TDlgMehrereGraphenEditForm&>(dlg);
      m.show();
      EXPECT_EQ(m.windowTitle().toStdString(), core::SprachText(1381));
      EXPECT_EQ(m.PanelFarbe->Farbe(), 0u) << "the panel starts black";
      EXPECT_FALSE(m.cbFarbeUebernehmen->isChecked());
      EXPECT_TRUE(m.cbVerbindung->isEnabled());
      EXPECT_EQ(m.cbVerbindung->count(), 2);
      antworten.push_front([](QDialog& farbe) {
        static_cast<QColorDialog&>(farbe).setCurrentColor(QColor(0x10, 0x20, 0x30));
        return static_cast<int>(QDialog::Accepted);
      });
      m.PanelFarbeClick();
      EXPECT_TRUE(m.cbFarbeUebernehmen->isChecked()) << "choosing a colour checks its box";
      m.cbVerbindung->setCurrentIndex(1);
      m.cbVerbindungUebernehmen->setChecked(true);
      m.bOk->click();
      return m.result();
    });
    d.bMehrfachBearbeiten->click();
    EXPECT_EQ(Spalte(d, 5), (std::vector<QString>{"", "Linie 2", "Linie 2", ""}));
    d.accept();
  });
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"aufzeichnung::TDlgKurvenVerwalten",
                                                 "signale::TDlgMehrereGraphenEditForm", "QColorDialog"}));
  const std::uint32_t neu = 0x00302010;
  EXPECT_EQ(daten.Kurve(0)->Color, 255u);
  EXPECT_EQ(daten.Kurve(0)->ConnectionID, 0u);
  for (std::uint32_t i : {1u, 2u}) {
    EXPECT_EQ(daten.Kurve(i)->Color, neu);
    EXPECT_EQ(daten.Kurve(i)->ConnectionID, 222u);
  }
  EXPECT_EQ(daten.Kurve(3)->Color, 255u);
  for (const char* datei : {"MW30.INI", "MD40.INI"}) {
    const std::string ini = testhilfe::DateiLesen(ordner + datei);
    EXPECT_NE(ini.find("Color=" + std::to_string(neu) + "\r\n"), std::string::npos) << datei;
    EXPECT_NE(ini.find("ConnectionID=222\r\n"), std::string::npos) << datei;
  }
  EXPECT_EQ(testhilfe::DateiLesen(ordner + "MB20.INI").find("ConnectionID=222"), std::string::npos);

  // Neither box checked: OK only saves the files unchanged; the connection preselected is the
  // run's first signal's.
  {
    signale::TDlgMehrereGraphenEditForm m(nullptr, f.get(), 1, 1);
    EXPECT_EQ(m.cbVerbindung->currentText().toStdString(), plc::VerbindungsListenEintraege()[1]);
    std::filesystem::remove(ordner + "MW30.INI");
    m.bOk->click();
    EXPECT_EQ(daten.Kurve(1)->Color, neu);
    EXPECT_NE(testhilfe::DateiLesen(ordner + "MW30.INI").find("ConnectionID=222"), std::string::npos);
  }
  // While the window records the connection stays: its controls are disabled.
  f->Logik().Daten().AufzeichnungSetzen(true);
  {
    signale::TDlgMehrereGraphenEditForm m(nullptr, f.get(), 0, 4);
    EXPECT_FALSE(m.cbVerbindung->isEnabled());
    EXPECT_FALSE(m.cbVerbindungUebernehmen->isEnabled());
    EXPECT_FALSE(m.lVerbindung->isEnabled());
    m.cbVerbindungUebernehmen->setChecked(true);
    m.cbVerbindung->setCurrentIndex(0);
    m.bOk->click();
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_NE(daten.Kurve(i)->ConnectionID, 111u) << i;
  }
  f->Logik().Daten().AufzeichnungSetzen(false);
  // Without a window OK changes nothing.
  signale::TDlgMehrereGraphenEditForm ohne(nullptr, nullptr, 0, 4);
  ohne.bOk->click();
  EXPECT_EQ(ohne.result(), QDialog::Accepted);
  plc::VerbindungsTabelleLeeren();
}

}  // namespace
