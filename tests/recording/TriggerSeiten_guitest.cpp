// The trigger, condition and event pages offscreen: every setting survives closing and opening
// again, a refused condition or event row keeps the dialog open on its page with its message, the
// Enter key checks the caret's line, and the hidden rows are not checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <memory>

#include "Bedingungen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "KelvoS7AG.h"
#include "Profil.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "TriggerSeitenDlg.h"
#include "TriggerSoftSps.h"

namespace {

using namespace aufzeichnung;

class TriggerSeitenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    platform::softsps::KelvoLadbarSetzen(true);
    platform::softsps::KelvoExportAusblenden(nullptr);
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    testhilfe::DateiSchreiben(ordner + "Kurvenfenster.crv", "[INIT]\nInterval=50\n");
    daten = std::make_unique<signale::FensterDaten>(ordner);
    auto k = std::make_unique<signale::GraphClass>(false, daten.get(), false, false, false, false, 15, "MB20", 0, 2,
                                                   255, 1);
    k->Operand = "MB20";
    k->OperandZerlegen("MB20");
    daten->KurveHinzufuegen(std::move(k));
  }
  std::unique_ptr<TDlgTriggerSeiten> Oeffnen() { return std::make_unique<TDlgTriggerSeiten>(nullptr, *daten); }
  std::string Lesen(const char* sektion, const char* schluessel) {
    return platform::ProfilLesen(sektion, schluessel, "?", 200, ordner + "Kurvenfenster.crv");
  }
  void Tippen(QPlainTextEdit* e, const QString& zeile) {
    for (QChar c : zeile) {
      QKeyEvent druck(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(e, &druck);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(e, &enter);
  }

  testhilfe::SkriptSeam seam;
  std::string ordner;
  std::unique_ptr<signale::FensterDaten> daten;
};

TEST_F(TriggerSeitenTest, SettingsSurviveClosingAndOpening) {
  {
    auto d = Oeffnen();
    EXPECT_TRUE(d->rbSofortStarten->isChecked()) << "a window without [Trigger] starts at once";
    EXPECT_TRUE(d->rbStopDurchManuell->isChecked());
    EXPECT_TRUE(d->eDatum->isHidden());
    d->rbUhrzeitStarten->click();
    EXPECT_FALSE(d->eDatum->text().startsWith('0')) << "an unset date takes the current one";
    d->eDatum->setText("24.12.25");
    d->eUhrzeit->setText("18:30");
    d->cbAWLAufzeichnungstriggerAktivieren->setChecked(true);
    d->rbStopDurchUhrzeit->click();
    d->eDatumStop->setText("25.12.25");
    d->eUhrzeitStop->setText("06:05");
    d->eZeitOfs->setText("2");
    d->cbSekMinStunden->setCurrentIndex(1);
    d->rbEnglischeSyntax->click();
    d->lbBedingungen->setCurrentRow(0);
    d->reAWL->setPlainText("A I 0.0\n= M 10.0");
    d->lbBedingungen->setCurrentRow(2);  // the change saves FC1
    EXPECT_TRUE(std::filesystem::exists(ordner + "FC1.AWL"));
    d->ereignisse[0].typ->setCurrentIndex(EreignisMeldung);
    d->ereignisse[0].bedingung->setCurrentIndex(1);
    d->ereignisse[0].text->setText("Edge seen");
    d->ereignisse[0].text->textEdited("Edge seen");
    d->accept();
    EXPECT_EQ(d->result(), QDialog::Accepted) << ::testing::PrintToString(seam.Nummern());
    // The close reloaded the settings and analysed the conditions.
    EXPECT_EQ(d->Einstellungen().ergebnisse[0].bereich, 'M');
    EXPECT_EQ(d->Einstellungen().stopDelay, 120u);
  }
  EXPECT_EQ(Lesen("Trigger", "StopDelay"), "2");
  EXPECT_EQ(Lesen("Trigger", "StopDelayRate"), "1");
  EXPECT_EQ(Lesen("Trigger", "StopB"), "-1");
  EXPECT_EQ(Lesen("Trigger", "AWLSyntax"), "e");
  auto d = Oeffnen();
  EXPECT_TRUE(d->rbUhrzeitStarten->isChecked());
  EXPECT_EQ(d->eDatum->text(), "24.12.25");
  EXPECT_EQ(d->eUhrzeit->text(), "18:30");
  EXPECT_TRUE(d->cbAWLAufzeichnungstriggerAktivieren->isChecked());
  EXPECT_TRUE(d->rbStopDurchUhrzeit->isChecked());
  EXPECT_EQ(d->eDatumStop->text(), "25.12.25");
  EXPECT_EQ(d->eUhrzeitStop->text(), "06:05");
  EXPECT_EQ(d->eZeitOfs->text(), "2");
  EXPECT_EQ(d->cbSekMinStunden->currentIndex(), 1);
  EXPECT_TRUE(d->rbEnglischeSyntax->isChecked());
  EXPECT_EQ(d->reAWL->toPlainText(), "A I 0.0\n= M 10.0");
  EXPECT_EQ(d->ereignisse[0].typ->currentIndex(), EreignisMeldung);
  EXPECT_EQ(d->ereignisse[0].bedingung->currentIndex(), 1);
  EXPECT_EQ(d->ereignisse[0].text->text(), "Edge seen");
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(TriggerSeitenTest, RefusedConditionKeepsTheDialogOpenOnItsPage) {
  auto d = Oeffnen();
  d->lbBedingungen->setCurrentRow(1);
  d->reAWL->setPlainText("U E 0.0\nS M 20.1\n= M 1.0");  // writes the recorded MB20
  d->ereignisse[1].typ->setCurrentIndex(EreignisMeldung);
  d->ereignisse[1].bedingung->setCurrentIndex(2);
  d->ereignisse[1].text->setText("x");
  d->seiten->setCurrentWidget(d->tsTrigger);
  d->lbBedingungen->setCurrentRow(0);
  d->show();
  d->accept();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1224});
  EXPECT_EQ(d->seiten->currentWidget(), d->tsBedingung);
  EXPECT_EQ(d->lbBedingungen->currentRow(), 1);
  EXPECT_EQ(d->reAWL->toPlainText(), "U E 0.0\nS M 20.1\n= M 1.0");
  EXPECT_EQ(Lesen("EventTypes", "C2"), "1") << "what was written stays written";
}

struct Zeilenfehler {
  const char* name;
  int typ;
  int bedingung;
  const char* text;
  int meldung;
};

TEST_F(TriggerSeitenTest, EventRowChecksKeepTheEventsPage) {
  const Zeilenfehler faelle[] = {
      {"MessageWithoutText", EreignisMeldung, 1, "  ", 1276},
      {"MessageWithoutCondition", EreignisMeldung, 0, "text", 1277},
      {"SnapshotWithoutComment", EreignisSnapShot, 2, "", 1831},
      {"SmsWithoutCondition", EreignisSMS, 0, "Target=1;Message=2", 1277},
      {"SmsWithoutTarget", EreignisSMS, 1, "Message=Pump down", 1278},
      {"SmsWithALetterInTheNumber", EreignisSMS, 1, "Target=0171x;Message=Pump down", 1278},
      {"SmsWithoutMessage", EreignisSMS, 1, "Target=0171", 1278},
  };
  for (const Zeilenfehler& f : faelle) {
    SCOPED_TRACE(f.name);
    testhilfe::SkriptSeam s;
    auto d = Oeffnen();
    d->ereignisse[3].typ->setCurrentIndex(f.typ);
    d->ereignisse[3].bedingung->setCurrentIndex(f.bedingung);
    d->ereignisse[3].text->setText(f.text);
    d->seiten->setCurrentWidget(d->tsEvents);
    d->seiten->setCurrentWidget(d->tsTrigger);  // leaving the page runs the check
    EXPECT_EQ(d->seiten->currentWidget(), d->tsEvents);
    d->show();
    d->accept();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(s.Nummern(), (std::vector<int>{f.meldung, f.meldung}));
    EXPECT_EQ(s.meldungen.back().text, core::SprachTextF(f.meldung, 3));
    d->ereignisse[3].typ->setCurrentIndex(EreignisKeins);
    d->accept();
    EXPECT_FALSE(d->isVisible());
  }
}

// An SMS whose message cannot fit the modem's command would never be sent: the page refuses it and
// names the room there is (the project has no SMS settings: modem 10, which sends the message as a
// command of its own of at most 79 characters).
TEST_F(TriggerSeitenTest, AnSmsMessageTooLongForTheModemIsRefusedWithItsLimit) {
  auto d = Oeffnen();
  d->ereignisse[3].typ->setCurrentIndex(EreignisSMS);
  d->ereignisse[3].bedingung->setCurrentIndex(1);
  d->ereignisse[3].text->setText(QString::fromStdString("Target=0171;Message=" + std::string(80, 'a')));
  d->seiten->setCurrentWidget(d->tsEvents);
  d->seiten->setCurrentWidget(d->tsTrigger);
  EXPECT_EQ(d->seiten->currentWidget(), d->tsEvents);
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9431});
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9431, 3, 79));
  d->ereignisse[3].text->setText(QString::fromStdString("Target=0171;Message=" + std::string(79, 'a')));
  d->seiten->setCurrentWidget(d->tsTrigger);
  EXPECT_EQ(d->seiten->currentWidget(), d->tsTrigger);
  EXPECT_EQ(seam.Nummern().size(), 1u);
}

// Changing a row's type keeps the text typed when the new type has none of its own in this row;
// a text typed for a type comes back when the row returns to that type.
TEST_F(TriggerSeitenTest, ChangingTheTypeKeepsTheText) {
  auto d = Oeffnen();
  auto& z = d->ereignisse[0];
  auto tippen = [&](const char* text) {  // as the user types: the row remembers it for its type
    z.text->clear();
    QTest::keyClicks(z.text, text);
  };
  z.typ->setCurrentIndex(EreignisMeldung);
  tippen("Pump down");
  z.typ->setCurrentIndex(EreignisSnapShot);
  EXPECT_EQ(z.text->text(), "Pump down");
  tippen("Before the pump stops");
  z.typ->setCurrentIndex(EreignisMeldung);
  EXPECT_EQ(z.text->text(), "Pump down");
  z.typ->setCurrentIndex(EreignisSnapShot);
  EXPECT_EQ(z.text->text(), "Before the pump stops");
  // An SMS needs its pattern: a text without "Target=" gives way to it.
  z.typ->setCurrentIndex(EreignisSMS);
  EXPECT_EQ(z.text->text().toStdString(), core::SprachText(1275));
}

// The events page draws its table: a grey line in the gap under the headings and under each of the
// ten rows, and in the gaps between the columns number, type, condition and text.
TEST_F(TriggerSeitenTest, TheEventsPageDrawsItsGridLines) {
  auto d = Oeffnen();
  d->seiten->setCurrentWidget(d->tsEvents);
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  const QImage bild = d->tsEvents->grab().toImage();
  const QColor grau(0xC0, 0xC0, 0xC0);
  // Some pixel from `von` to `bis` (both excluded: the controls' own edges) along a line is grey.
  auto grauZwischen = [&](bool waagrecht, int fest, int von, int bis) {
    for (int i = von + 1; i < bis; ++i) {
      const QPoint p = waagrecht ? QPoint(fest, i) : QPoint(i, fest);
      if (bild.pixelColor(p) == grau) return true;
    }
    return false;
  };
  auto rahmen = [&](QWidget* w) { return QRect(w->mapTo(d->tsEvents, QPoint(0, 0)), w->size()); };
  const auto& z = d->ereignisse;
  const int luecke = d->tsEvents->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) + 4;
  for (std::size_t zeile = 0; zeile < static_cast<std::size_t>(kSichtbareEreignisse); ++zeile) {
    SCOPED_TRACE(zeile);
    const QRect nummer = rahmen(z[zeile].nummer), typ = rahmen(z[zeile].typ);
    const QRect bedingung = rahmen(z[zeile].bedingung), text = rahmen(z[zeile].text);
    // Above the row: the gap to the headings or to the row before.
    const int darueber = zeile == 0 ? typ.top() - luecke : rahmen(z[zeile - 1].typ).bottom();
    EXPECT_TRUE(grauZwischen(true, typ.center().x(), darueber, typ.top())) << "above the row";
    EXPECT_TRUE(grauZwischen(false, typ.center().y(), nummer.right(), typ.left())) << "number | type";
    EXPECT_TRUE(grauZwischen(false, typ.center().y(), typ.right(), bedingung.left())) << "type | condition";
    EXPECT_TRUE(grauZwischen(false, typ.center().y(), bedingung.right(), text.left())) << "condition | text";
  }
  const QRect letzte = rahmen(z[kSichtbareEreignisse - 1].typ);
  EXPECT_TRUE(grauZwischen(true, letzte.center().x(), letzte.bottom(), letzte.bottom() + luecke))
      << "under the last row";
}

TEST_F(TriggerSeitenTest, HiddenRowsAreNotChecked) {
  testhilfe::DateiSchreiben(ordner + "Kurvenfenster.crv",
                            "[INIT]\nInterval=50\n[EventTypes]\nC11=1\nC12=3\n[Condition]\nC12=kept\n");
  auto d = Oeffnen();
  EXPECT_TRUE(d->ereignisse[10].typ->isHidden());
  d->accept();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_EQ(Lesen("EventTypes", "C11"), "1") << "hidden rows are written back";
  EXPECT_EQ(Lesen("Condition", "C12"), "kept");
}

TEST_F(TriggerSeitenTest, TooLongStopDelayKeepsTheTriggerPage) {
  auto d = Oeffnen();
  d->rbStopDurchUhrzeit->click();
  d->eZeitOfs->setText("71583");
  d->cbSekMinStunden->setCurrentIndex(1);
  d->seiten->setCurrentWidget(d->tsBedingung);
  d->show();
  d->accept();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9760});
  EXPECT_EQ(d->seiten->currentWidget(), d->tsTrigger);
  d->cbSekMinStunden->setCurrentIndex(0);
  d->accept();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(Lesen("Trigger", "StopDelay"), "71583");
}

TEST_F(TriggerSeitenTest, EnterChecksTheWholeLineAndOpensANewOne) {
  auto d = Oeffnen();
  d->rbDeutscheSyntax->click();
  d->reAWL->setFocus();
  d->reAWL->setPlainText("u   e 0.0");
  QTextCursor c = d->reAWL->textCursor();
  c.setPosition(2);  // the caret in the middle of the line
  d->reAWL->setTextCursor(c);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(d->reAWL, &enter);
  const QString text = d->reAWL->toPlainText();
  ASSERT_EQ(text.count('\n'), 1) << text.toStdString();
  EXPECT_TRUE(text.endsWith('\n')) << "the checked line stays whole";
  EXPECT_EQ(d->reAWL->document()->firstBlock().text().simplified().toUpper(), "U E 0.0");
  Tippen(d->reAWL, "XYZ 1");
  const QTextBlock falsch = d->reAWL->document()->findBlockByNumber(1);
  EXPECT_EQ(falsch.text(), "XYZ 1");
  ASSERT_FALSE(falsch.textFormats().isEmpty());
  EXPECT_EQ(falsch.textFormats().front().format.foreground().color(), QColor(Qt::red));
}

}  // namespace
