// The text export, the measured-point table and the go-to-label dialog as a user reaches them:
// from the main window's command, the properties dialog's button and the drawing surface, on a
// recorded window of an open project.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QProgressBar>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QColorDialog>
#include <QTextCursor>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../signals/SignalGuiHilfe.h"
#include "../signals/SignalTesthilfe.h"
#include "AsciiExport.h"
#include "AsciiExportDlg.h"
#include "AuswertungAnbindungGui.h"
#include "AuswertungsHakenGui.h"
#include "Brasko.h"
#include "Einstellungen.h"
#include "GeheZuKommentarfeldDlg.h"
#include "GeheZuZeitangabeDlg.h"
#include "Suche.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "KurvenEigenschaftenDlg.h"
#include "KurvenfensterForm.h"
#include "MesspunkteTabelleDlg.h"
#include "MyLabelWidget.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "Zeitstempel.h"
#include "Druck.h"
#include "GraphMalenGui.h"
#include "BeschriftungPlattformWidget.h"
#include <QPainter>
#include <QMouseEvent>
#include <QSignalSpy>
#include "ModalWaechter.h"
#include "DruckenDlg.h"
#include <QDateEdit>
#include <QLabel>
#include <QPrinter>
#include <QProcess>

namespace {

namespace fs = std::filesystem;
using signale::TMDI_GraphForm;

class AuswertungGuiTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    // The program's printer keeps its output file for the program run: each test starts without.
    analyse::ProgrammDrucker().setOutputFileName(QString());
    core::ProgrammHaken haken;
    analyse::AuswertungAnbinden(haken);
    core::ProgrammHakenSetzen(std::move(haken));
    const std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    std::string projektDatei;
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    ordner = platform::U_FilenameVonPfadEntfernen(projektDatei) + "Fenster 1/";
    fs::create_directories(ordner);
    const std::string crv = ordner + core::kKurvenfensterDatei;
    testhilfe::DateiSchreiben(crv, "[INIT]\r\nCreateTicks=10\r\n");
    KurvenSchreiben(crv);
    ASSERT_NO_FATAL_FAILURE(signaltest::HauptfensterZeigen(haupt, projektDatei));
    ASSERT_TRUE(haupt->KurvenfensterLaden(crv));
    core::Kurvenfenster* f = nullptr;
    ASSERT_TRUE(haupt->FensterOffen(crv, &f));
    fenster = dynamic_cast<TMDI_GraphForm*>(f);
    ASSERT_NE(fenster, nullptr);
    haupt->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
    haupt->MdiBereich()->setActiveSubWindow(fenster->Unterfenster());
    QCoreApplication::processEvents();
    ASSERT_EQ(haupt->AktivesKurvenfenster(), f);
  }
  void TearDown() override {
    if (haupt) {
      haupt->AlleKurvenfensterSchliessen();
      haupt.reset();
    }
    core::ProgrammHakenSetzen({});
    signale::AuswertungsHakenSetzen({});
  }

  // The window's signals: MW10 (120 records) and MW12 (60 records), 100 ms apart.
  virtual void KurvenSchreiben(const std::string& crv) {
    signaltest::WortKurveSchreiben(ordner, "MW10", 120);
    signaltest::WortKurveSchreiben(ordner, "MW12", 60, 1000);
    platform::ProfilSchreiben("ORDER", "0", "MW10", crv);
    platform::ProfilSchreiben("ORDER", "1", "MW12", crv);
  }

  template <class D>
  D* Dialog() {
    D* d = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* x = qobject_cast<D*>(w); x && x->isVisible()) d = x;
    }
    return d;
  }

  testhilfe::SkriptSeam seam;
  std::unique_ptr<core::THauptForm> haupt;
  TMDI_GraphForm* fenster = nullptr;
  std::string ordner;
};

TEST_F(AuswertungGuiTest, ExportFromTheMainWindowCommand) {
  auto* aktion = haupt->findChild<QAction*>("aAsciiExport");
  ASSERT_NE(aktion, nullptr);
  ASSERT_TRUE(aktion->isEnabled());
  aktion->trigger();
  auto* dlg = Dialog<analyse::TDlgAsciiExportForm>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->LB->count(), 2);
  EXPECT_EQ(dlg->LB->item(1)->text(), "MW12");

  // Nothing chosen: 1646.
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1646});

  dlg->LB->item(0)->setSelected(true);
  EXPECT_FALSE(dlg->cbAlleMarkieren->isChecked());
  dlg->LB->item(1)->setSelected(true);
  EXPECT_TRUE(dlg->cbAlleMarkieren->isChecked()) << "both chosen by hand: all are chosen";
  dlg->LB->item(1)->setSelected(false);
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern().back(), 1651);
  EXPECT_TRUE(dlg->eExportFile->isVisible());
  EXPECT_EQ(dlg->ProgressBar->value(), 100);
  const std::string inhalt = testhilfe::DateiLesen(ordner + analyse::kExportDateiName);
  EXPECT_EQ(std::count(inhalt.begin(), inhalt.end(), '\n'), 121);
  EXPECT_EQ(inhalt.substr(0, inhalt.find('\n') + 1), "\"Date\";\"Time\";\"MW10\"\r\n");
  // Record 13 is 1.3 s after kBasis with the value 13.
  EXPECT_NE(inhalt.find(";\"13\"\r\n"), std::string::npos);

  // The EXPORT word of the maintenance prompt opens the same dialog.
  dlg->close();
  haupt->WartungsEingabeAusfuehren("EXPORT");
  dlg = Dialog<analyse::TDlgAsciiExportForm>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(seam.Nummern().back(), 1651);

  const QString fertig = QString::fromStdString(core::SprachText(1650) + ordner + analyse::kExportDateiName);
  dlg->LB->item(0)->setSelected(true);
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern().back(), 1651);
  EXPECT_EQ(dlg->eExportFile->text(), fertig);

  // MW12 holds 60 records where the window's first signal holds 120: said, not cut silently;
  // the field no longer names the file of the export before.
  dlg->cbAlleMarkieren->setChecked(true);
  dlg->cbAlleMarkierenClick();
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern().back(), 1649);
  EXPECT_TRUE(dlg->eExportFile->isVisible());
  EXPECT_EQ(dlg->eExportFile->text().toStdString(), core::SprachText(1649));

  // Esc while the export runs stops it (or comes after its end); the dialog stays open.
  dlg->LB->item(1)->setSelected(false);
  EXPECT_FALSE(dlg->cbAlleMarkieren->isChecked()) << "one signal left out: not all are chosen";
  bool waehrend = false;
  QTimer::singleShot(0, dlg, [&] {
    waehrend = !dlg->bExportieren->isEnabled();
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  dlg->bExportierenClick();
  EXPECT_TRUE(waehrend);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(seam.Nummern().back() == 1651 || seam.Nummern().back() == 1652) << seam.Nummern().back();
  EXPECT_EQ(dlg->eExportFile->text(),
            seam.Nummern().back() == 1651 ? fertig : QString::fromStdString(core::SprachText(1652)));
  dlg->close();
}

// A window that went on without a data block: DB10.DBW0 has its description file and no value
// file. Select all exports every record of MW10 with an empty cell for DB10.DBW0; a value file
// that is there but cannot be read stops the export, and the box names its signal.
class OhneBausteinGuiTest : public AuswertungGuiTest {
 protected:
  void KurvenSchreiben(const std::string& crv) override {
    signaltest::WortKurveSchreiben(ordner, "MW10", 120);
    testhilfe::DateiSchreiben(ordner + "DB10_DBW0.INI", "[INIT]\r\nD=3\r\nOperand=DBW0\r\nDBNr=10\r\nColor=255\r\n");
    platform::ProfilSchreiben("ORDER", "0", "MW10", crv);
    platform::ProfilSchreiben("ORDER", "1", "DB10_DBW0", crv);
  }
};

TEST_F(OhneBausteinGuiTest, SelectAllExportsTheSignalWithoutValuesAsEmptyCells) {
  haupt->findChild<QAction*>("aAsciiExport")->trigger();
  auto* dlg = Dialog<analyse::TDlgAsciiExportForm>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->LB->count(), 2);
  dlg->cbAlleMarkieren->setChecked(true);
  dlg->cbAlleMarkierenClick();
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1651});
  const std::string inhalt = testhilfe::DateiLesen(ordner + analyse::kExportDateiName);
  std::vector<std::string> zeilen;
  for (std::size_t a = 0, e; (e = inhalt.find("\r\n", a)) != std::string::npos; a = e + 2) {
    zeilen.push_back(inhalt.substr(a, e - a));
  }
  ASSERT_EQ(zeilen.size(), 121u) << inhalt.substr(0, 300);
  EXPECT_EQ(zeilen[0], "\"Date\";\"Time\";\"MW10\";\"DB10.DBW0\"");
  for (std::uint32_t k = 0; k < 120; ++k) {
    // Record k of MW10 holds k % 50, 100 ms after the one before: its milliseconds end the time.
    const std::string ende = "." + std::string(k % 10 == 0 ? "000" : "") + (k % 10 ? std::to_string(k % 10 * 100) : "") +
                             "\";\"" + std::to_string(k % 50) + "\";\"\"";
    ASSERT_GE(zeilen[k + 1].size(), ende.size());
    EXPECT_EQ(zeilen[k + 1].substr(zeilen[k + 1].size() - ende.size()), ende) << zeilen[k + 1];
    EXPECT_EQ(zeilen[k + 1].find("Trigger"), std::string::npos);
  }

  // The value file is there, but cannot be read (a folder by its name, whoever runs the test).
  const std::string gra = ordner + "DB10_DBW0.GRA";
  ASSERT_TRUE(fs::create_directory(gra));
  seam.meldungen.clear();
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{9130, 1768}));
  ASSERT_FALSE(seam.meldungen.empty());
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9130, std::string("DB10.DBW0"), gra));
  EXPECT_EQ(dlg->eExportFile->text().toStdString(), seam.meldungen[0].text);
  fs::remove(gra);
  dlg->close();
}

// A delimiter or separator beyond ASCII goes into the file as its Windows-1252 byte; one the file
// cannot hold is refused before anything is written.
TEST_F(AuswertungGuiTest, ExportDelimitersBeyondAsciiAsTheFileHoldsThem) {
  haupt->findChild<QAction*>("aAsciiExport")->trigger();
  auto* dlg = Dialog<analyse::TDlgAsciiExportForm>();
  ASSERT_NE(dlg, nullptr);
  dlg->LB->item(0)->setSelected(true);
  const std::string datei = ordner + analyse::kExportDateiName;

  dlg->eFeldTrennung->setText(QString::fromUtf8("\u2192"));  // an arrow
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern().back(), 9622);
  EXPECT_FALSE(fs::exists(datei));

  dlg->eFeldBegrenzung->setText(QString::fromUtf8("\u00AB"));
  dlg->eFeldTrennung->setText(QString::fromUtf8("\u00A7"));
  dlg->bExportierenClick();
  EXPECT_EQ(seam.Nummern().back(), 1651);
  const std::string inhalt = testhilfe::DateiLesen(datei);
  EXPECT_EQ(inhalt.substr(0, inhalt.find('\n') + 1), "\xAB" "Date\xAB\xA7\xABTime\xAB\xA7\xABMW10\xAB\r\n");
  EXPECT_NE(inhalt.find("\xA7\xAB" "13\xAB\r\n"), std::string::npos);
  dlg->close();
}

TEST_F(AuswertungGuiTest, MeasuredPointTableFromThePropertiesDialog) {
  signale::GraphClass* mw10 = fenster->Logik().Daten().Kurve(0);
  ASSERT_NE(mw10, nullptr);
  signale::TDlgKurvenEigenschaftenForm eigenschaften(fenster, mw10, false);
  ASSERT_TRUE(eigenschaften.bMesswerteAnzeigen->isEnabled());

  analyse::TDlgMesspunkteTabelleForm tabelle(&eigenschaften, *mw10);
  EXPECT_EQ(tabelle.Modell()->rowCount(), 120);
  EXPECT_EQ(tabelle.eAnzMesspunkte->text(), "120");
  tabelle.eAbMesspunkt->setText("500");
  tabelle.bAktualisierenClick();
  EXPECT_EQ(tabelle.eAbMesspunkt->text(), "110");
  EXPECT_EQ(tabelle.eAnzMesspunkte->text(), "10");
  EXPECT_EQ(tabelle.Modell()->data(tabelle.Modell()->index(0, 6), Qt::DisplayRole).toString(), "1100");

  tabelle.eAbMesspunkt->setText("0");
  tabelle.eAnzMesspunkte->setText("50000");
  tabelle.bAktualisierenClick();
  tabelle.eSuchWert->setText("47");
  tabelle.bSuchenClick();
  EXPECT_EQ(tabelle.sg->currentIndex().row(), 47);
  tabelle.eSuchWert->setText("4711");
  tabelle.bSuchenClick();
  EXPECT_EQ(seam.Nummern().back(), 2045);

  // The go-to moves the active window's time cursor to the row's time: record 47 is 4.7 s after
  // the first record.
  ASSERT_TRUE(tabelle.bGeheZuMesspunkt->isEnabled());
  tabelle.sg->selectRow(47);
  tabelle.bGeheZuMesspunktClick();
  EXPECT_NEAR(static_cast<double>(fenster->Logik().ZeitAmZeitCursor()), 4700.0,
              100.0);
}

TEST_F(AuswertungGuiTest, GoToCommentLabelMovesToTheLastLabelOfThatText) {
  auto* plattform = fenster->Plattform();
  plattform->BeschriftungHinzufuegen("Ventil auf", 2000, 20, 0, 0xFFFFFF);
  plattform->BeschriftungHinzufuegen("Pumpe", 3000, 40, 0, 0xFFFFFF);
  plattform->BeschriftungHinzufuegen("Ventil auf", 9000, 60, 0, 0xFFFFFF);
  ASSERT_TRUE(signale::Auswertung().geheZuKommentarfeld);
  signale::Auswertung().geheZuKommentarfeld();
  auto* dlg = Dialog<analyse::TDlgGeheZuKommentarfeld>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->lb->count(), 3);
  EXPECT_EQ(dlg->lb->currentRow(), 0);
  dlg->bOkClick();
  EXPECT_NEAR(static_cast<double>(fenster->Logik().ZeitAmZeitCursor()), 9000.0, 100.0);

  // A label added after the list was filled: the next activation lists it too.
  plattform->BeschriftungHinzufuegen("Neu", 4000, 80, 0, 0xFFFFFF);
  dlg->hide();
  signale::Auswertung().geheZuKommentarfeld();
  EXPECT_EQ(dlg->lb->count(), 4);
  dlg->lb->setCurrentRow(1);
  dlg->bOkClick();
  EXPECT_NEAR(static_cast<double>(fenster->Logik().ZeitAmZeitCursor()), 3000.0, 100.0);
  dlg->hide();
}

TEST_F(AuswertungGuiTest, SearchDialogFindsValuesTimesAndConditions) {
  QAction* aktion = fenster->Aktion("aGeheZuZeitangabe");
  ASSERT_NE(aktion, nullptr);
  ASSERT_TRUE(aktion->isEnabled());
  aktion->trigger();
  auto* dlg = fenster->findChild<analyse::TDlgGeheZuZeitangabeForm*>();
  ASSERT_NE(dlg, nullptr);
  auto cursorBei = [&](double ms) {
    EXPECT_NEAR(static_cast<double>(fenster->Logik().ZeitAmZeitCursor()), ms, 100.0);
  };

  // MW10 holds 0..49 over and over, 100 ms apart: 7 stands at records 7, 57 and 107.
  fenster->Logik().SelektiertSetzen(fenster->Logik().Daten().Kurve(0));
  dlg->PageControl->setCurrentWidget(dlg->tsGeheZuWert);
  dlg->eMesswert->setText("7");
  dlg->rbGesamtsuche->setChecked(true);
  dlg->bOkClick();
  cursorBei(700);
  ASSERT_TRUE(dlg->rbSuchenAbBereich->isChecked());
  dlg->bOkClick();
  cursorBei(5700);
  dlg->rbGesamtsuche->setChecked(true);
  dlg->bAnzahlZaehlenClick();
  EXPECT_EQ(seam.meldungen.back().textNummer, 1370);
  EXPECT_NE(seam.meldungen.back().text.find('3'), std::string::npos);
  dlg->eMesswert->setText(" ");
  dlg->bOkClick();
  EXPECT_EQ(seam.Nummern().back(), 1367);

  // An offset from the start of the recording.
  dlg->PageControl->setCurrentWidget(dlg->tsGeheZuZeit);
  dlg->rbGeheZuZeitangabe->setChecked(true);
  dlg->rbGeheZuDatum->setChecked(false);
  dlg->eSekunden->setText("9");
  dlg->bOkClick();
  cursorBei(9000);

  // Two conditions: MW10 = 10 and MW12 > 1005 (MW12 holds 1000..1049): first at record 10.
  dlg->PageControl->setCurrentWidget(dlg->tsErweiterteSuche);
  ASSERT_TRUE(dlg->MultiBedingungHinzufuegen("MW10", analyse::kGleich, "10"));
  ASSERT_TRUE(dlg->MultiBedingungHinzufuegen("MW12", analyse::kGroesser, "1005"));
  dlg->cbSucheAbMesspunkt1->setChecked(true);
  dlg->bOkClick();
  cursorBei(1000);
  EXPECT_FALSE(dlg->cbSucheAbMesspunkt1->isChecked());
  dlg->bOkClick();
  EXPECT_EQ(seam.Nummern().back(), 1377);  // MW12 ends at record 60, before the next 10 (60)

  // Closing saves the rows in the project file.
  dlg->close();
  QCoreApplication::processEvents();
  std::string wert;
  ASSERT_TRUE(core::ProjektEinstellungLesen("Multisuche0", wert));
  EXPECT_EQ(wert, "MW10,0,10");
  ASSERT_TRUE(core::ProjektEinstellungLesen("Multisuche1", wert));
  EXPECT_EQ(wert, "MW12,2,1005");
  ASSERT_TRUE(core::ProjektEinstellungLesen("Multisuche2", wert));
  EXPECT_EQ(wert, "-");
}

// A typed value that is no number of the signal's type is refused with its text: the search must
// not look for another number ("12x" for 12, "abc" for 0) without a word.
TEST_F(AuswertungGuiTest, SearchDialogRefusesValuesThatAreNoNumbers) {
  fenster->Aktion("aGeheZuZeitangabe")->trigger();
  auto* dlg = fenster->findChild<analyse::TDlgGeheZuZeitangabeForm*>();
  ASSERT_NE(dlg, nullptr);
  fenster->Logik().SelektiertSetzen(fenster->Logik().Daten().Kurve(0));  // MW10, a WORD signal
  struct Fall {
    const char* was;
    std::function<void()> eingeben;
    int text;
  };
  const Fall faelle[] = {
      {"value with a letter after it", [&] { dlg->eMesswert->setText("12x"); }, 9620},
      {"value of letters", [&] { dlg->eMesswert->setText("abc"); }, 9620},
      {"fraction for a WORD signal", [&] { dlg->eMesswert->setText("1.5"); }, 9620},
      {"sequence with a bad part",
       [&] {
         dlg->rbSucheNachMesswertfolge->setChecked(true);
         dlg->eMessWertFolge->setText("1,2x,3");
       },
       9620},
      {"time offset with a unit typed",
       [&] {
         dlg->PageControl->setCurrentWidget(dlg->tsGeheZuZeit);
         dlg->rbGeheZuZeitangabe->setChecked(true);
         dlg->rbGeheZuDatum->setChecked(false);
         dlg->eSekunden->setText("9s");
       },
       9621},
      {"condition value with a letter",
       [&] {
         dlg->PageControl->setCurrentWidget(dlg->tsErweiterteSuche);
         ASSERT_TRUE(dlg->MultiBedingungHinzufuegen("MW10", analyse::kGleich, "1x"));
         dlg->cbSucheAbMesspunkt1->setChecked(true);
       },
       9620},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    dlg->PageControl->setCurrentWidget(dlg->tsGeheZuWert);
    dlg->rbGeheZuMesswert->setChecked(true);
    dlg->rbSucheNachMesswertfolge->setChecked(false);
    dlg->rbGesamtsuche->setChecked(true);
    f.eingeben();
    const auto vorher = fenster->Logik().ZeitAmZeitCursor();
    const std::size_t meldungen = seam.meldungen.size();
    dlg->bOkClick();
    ASSERT_EQ(seam.meldungen.size(), meldungen + 1);
    EXPECT_EQ(seam.meldungen.back().textNummer, f.text);
    EXPECT_EQ(fenster->Logik().ZeitAmZeitCursor(), vorher);
  }
}

// The window's keys reach its commands while the main window is the active window, wherever its
// focus is: in the project tree or in the active signal window's label strip. Ctrl+P opens the
// print dialog (which the test cancels).
TEST_F(AuswertungGuiTest, TastenErreichenDasAktiveFensterUeberallImHauptfenster) {
  struct Fall {
    int taste;
    Qt::KeyboardModifiers mit;
    const char* aktion;
  };
  const Fall faelle[] = {
      {Qt::Key_P, Qt::ControlModifier, "aDrucken"},
      {Qt::Key_F12, Qt::NoModifier, "aSeiteVor"},
      {Qt::Key_F11, Qt::NoModifier, "aSeiteZurueck"},
      {Qt::Key_F5, Qt::NoModifier, "aAnzeigeAktualisieren"},
  };
  for (QWidget* fokus : {static_cast<QWidget*>(haupt->BaumAnsicht()), static_cast<QWidget*>(fenster->Beschriftung())}) {
    for (const Fall& f : faelle) {
      SCOPED_TRACE(fokus->metaObject()->className() + std::string(" ") + f.aktion);
      haupt->activateWindow();  // the print dialog took the activation with it
      ASSERT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
      ASSERT_EQ(haupt->AktivesKurvenfenster(), fenster);
      fokus->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), fokus);
      QSignalSpy ausgeloest(fenster->Aktion(f.aktion), &QAction::triggered);
      std::string dialog;
      testhilfe::ModalWaechter waechter([&dialog](QDialog* d) {
        dialog = d->metaObject()->className();
        d->reject();
      });
      QTest::keyClick(fokus, static_cast<Qt::Key>(f.taste), f.mit);
      EXPECT_EQ(ausgeloest.count(), 1);
      EXPECT_EQ(dialog, std::string(f.aktion) == "aDrucken" ? "analyse::TDlgDruckenForm" : "");
    }
  }
}

// A bit that becomes 1 at 996 ms: M1.0 sampled every 12 ms, 0 up to 984 ms, 1 from record 83
// (996 ms) to record 99, 0 again after.
class TrefferAmZielGuiTest : public AuswertungGuiTest {
 protected:
  void KurvenSchreiben(const std::string& crv) override {
    testhilfe::DateiSchreiben(ordner + "M1.0.INI", "[INIT]\r\nD=1\r\nOperand=M1.0\r\nColor=255\r\n");
    std::vector<signale::GraSatz> s(400);
    for (std::uint32_t i = 0; i < s.size(); ++i) {
      const std::uint32_t t = i * 12;
      s[i] = {signaltest::kBasis + t / 1000, static_cast<std::uint16_t>(t % 1000), i >= 83 && i < 100 ? 1u : 0u};
    }
    signaltest::GraSchreiben(ordner + "M1.0.GRA", s);
    platform::ProfilSchreiben("ORDER", "0", "M1.0", crv);
  }

  // After a go-to to 996 ms: the pixel under the cursor's middle column shows 996 ms, and every
  // read-out shows the value at 996 ms, the 1 of record 83: the label strip's read-out, the time
  // at the cursor and the main window's cursor panel.
  void ZielPruefen(double skala) {
    signale::TGraphPlattformWin* fl = fenster->Plattform();
    auto& logik = fenster->Logik();
    const int spalte = fl->ZeitCursorLinks() + 2 - 25 + logik.HorzScroll();
    EXPECT_LE(spalte * skala, 996.0);
    EXPECT_GT((spalte + 1) * skala, 996.0);

    signale::GraphClass* k = logik.Daten().Kurve(0);
    ASSERT_GE(k->AnzeigeAnzahl(), 84u);
    ASSERT_EQ(k->Anzeigepuffer()[83].RelZeit, 996u);
    ASSERT_EQ(k->Anzeigepuffer()[82].RelZeit, 984u);
    ASSERT_NE(k->WertText(83), k->WertText(82));
    EXPECT_EQ(signale::WertTextAmZeitCursor(*k, fl->Parameter()), k->WertText(83));
    // The strip shows it: drawing the read-out of record 83 over the strip changes nothing.
    QImage erwartet = fenster->Beschriftung()->Bild().copy();
    {
      QPainter painter(&erwartet);
      painter.setFont(signale::BeschriftungsSchrift());
      painter.setBrush(signale::FarbeZuQColor(signale::kButtonFace));
      signale::WertBeschriftungZeichnen(painter, *k, fl->Parameter(), 83);
    }
    EXPECT_EQ(fenster->Beschriftung()->Bild(), erwartet);
    EXPECT_EQ(logik.ZeitAmZeitCursor(), 996u);
    haupt->CursorAnzeigeAktualisieren();
    auto* relativ = haupt->findChild<QLabel*>("lCursorPosRelativ");
    ASSERT_NE(relativ, nullptr);
    EXPECT_EQ(relativ->text().toStdString(), core::DauerText(996));
  }

  // Drags the time cursor by `pixel` with the mouse.
  void CursorZiehen(int pixel) {
    signale::TGraphPlattformWin* fl = fenster->Plattform();
    auto maus = [fl](QEvent::Type art, int x, Qt::MouseButton knopf, Qt::MouseButtons gedrueckt) {
      QMouseEvent e(art, QPointF(x, 40), fl->mapToGlobal(QPointF(x, 40)), knopf, gedrueckt, Qt::NoModifier);
      QApplication::sendEvent(fl, &e);
    };
    // Only a shown cursor is grabbed; the window's timer hides it while another window is active.
    ASSERT_TRUE(testhilfe::WartenBis([fl] { return fl->ZeitCursorSichtbar(); }, 3000));
    const int x = fl->ZeitCursorLinks() + 2;
    maus(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(fl->ZeitCursorGegriffen());
    maus(QEvent::MouseMove, x + pixel, Qt::NoButton, Qt::LeftButton);
    maus(QEvent::MouseButtonRelease, x + pixel, Qt::LeftButton, Qt::NoButton);
  }
};

TEST_F(TrefferAmZielGuiTest, SuchtrefferUndTabellenzeileStehenUnterDemCursor) {
  fenster->Logik().SelektiertSetzen(fenster->Logik().Daten().Kurve(0));
  fenster->Aktion("aGeheZuZeitangabe")->trigger();
  auto* dlg = fenster->findChild<analyse::TDlgGeheZuZeitangabeForm*>();
  ASSERT_NE(dlg, nullptr);
  signale::GraphClass* m10 = fenster->Logik().Daten().Kurve(0);
  signale::TDlgKurvenEigenschaftenForm eigenschaften(fenster, m10, false);
  analyse::TDlgMesspunkteTabelleForm tabelle(&eigenschaften, *m10);
  ASSERT_EQ(tabelle.Modell()->rowCount(), 400);

  for (const double skala : {1.0, 3.3, 5.0, 30.0, 200.0}) {
    SCOPED_TRACE(skala);
    fenster->SkalierungAnwenden(0, skala);
    ASSERT_DOUBLE_EQ(fenster->Logik().Skala(), skala);

    // The value search: M1.0 = 1 from the first record.
    dlg->PageControl->setCurrentWidget(dlg->tsGeheZuWert);
    dlg->eMesswert->setText("1");
    dlg->cbSingleVergleich->setCurrentIndex(analyse::kGleich);
    dlg->rbGesamtsuche->setChecked(true);
    dlg->bOkClick();
    ASSERT_NO_FATAL_FAILURE(ZielPruefen(skala));

    // Dragging the cursor ends it: the read-outs follow the cursor's pixel again.
    CursorZiehen(3);
    EXPECT_FALSE(fenster->Plattform()->Parameter().zeitCursorZielGesetzt);
    EXPECT_FALSE(fenster->Logik().CursorZiel().has_value());
    EXPECT_NE(fenster->Logik().ZeitAmZeitCursor(), 996u);

    // The table's row of record 83.
    tabelle.sg->selectRow(83);
    tabelle.bGeheZuMesspunktClick();
    ASSERT_NO_FATAL_FAILURE(ZielPruefen(skala));
    CursorZiehen(-3);
  }
}

}  // namespace

namespace {

std::string Programm(const QString& programm, const QStringList& argumente) {
  QProcess p;
  p.start(programm, argumente);
  if (!p.waitForFinished(60000)) return "";
  return p.readAllStandardOutput().toStdString();
}

// The print command of the window and the main window, the dialog's checks, the preview's
// paging and Esc, and a print run to PDF read back.
TEST_F(AuswertungGuiTest, PrintDialogPreviewAndPrintRunToPdf) {
  auto* haupt_aktion = haupt->findChild<QAction*>("aKurvenfensterDrucken");
  ASSERT_NE(haupt_aktion, nullptr);
  EXPECT_TRUE(haupt_aktion->isEnabled());
  EXPECT_TRUE(fenster->Aktion("aDrucken")->isEnabled());

  // A comment label whose lower edge lies in the second signal's band goes with that signal.
  const signale::GraphClass* mw12 = fenster->Logik().Daten().Kurve(1);
  fenster->Plattform()->BeschriftungHinzufuegen("Pumpe", 3000, mw12->KurvenRechteck.top + 2, 0, 0xFFFFFF);
  QCoreApplication::processEvents();
  const auto gedruckt = analyse::DruckKurvenAusFenster(*fenster, {0, 1});
  ASSERT_EQ(gedruckt.size(), 2u);
  EXPECT_TRUE(gedruckt[0].kommentare.empty());
  ASSERT_EQ(gedruckt[1].kommentare.size(), 1u);
  EXPECT_EQ(gedruckt[1].kommentare[0].text, "Pumpe");

  analyse::TDlgDruckenForm dlg(*fenster);
  ASSERT_EQ(dlg.lbSignale->count(), 2);
  EXPECT_EQ(dlg.lbSignale->item(0)->text(), "MW10");
  EXPECT_TRUE(dlg.lbSignale->item(1)->isSelected());
  dlg.cbAnzahlFussZeilen->setCurrentIndex(2);
  EXPECT_EQ(dlg.lHinweisMitte->text().toStdString(), core::SprachTextF(1817, 3));
  dlg.cbAnzahlFussZeilen->setCurrentIndex(4);
  // The note on the difference cursor names the drawing surface's context-menu command that
  // shows it, as that menu captions it.
  const auto* hinweis = dlg.findChild<QLabel*>("lHinweisDiffcursor");
  ASSERT_NE(hinweis, nullptr);
  const auto* zeigen = fenster->Plattform()->findChild<QAction*>("PopUpDifferenzCursorZeigen");
  ASSERT_NE(zeigen, nullptr);
  EXPECT_FALSE(zeigen->text().isEmpty());
  EXPECT_TRUE(hinweis->text().contains(QString(zeigen->text()).remove('&'))) << hinweis->text().toStdString();
  EXPECT_FALSE(hinweis->text().contains("Shift")) << hinweis->text().toStdString();

  // No signal chosen: 1646, and the dialog stays.
  dlg.cbAlle->click();
  dlg.bVorschauClick();
  EXPECT_EQ(seam.Nummern().back(), 1646);
  dlg.cbAlle->click();

  // Preview: page information, the previous page on page 1 keeps page 1, Esc closes without
  // printing.
  {
    std::uint32_t von = 0, bis = 0;
    dlg.DruckbereichBerechnen(&von, &bis);
    EXPECT_EQ(von, 0u);
    EXPECT_EQ(bis, 0u);
    analyse::DruckDokument dok(analyse::DruckKurvenAusFenster(*fenster, {0, 1}), 0, 0,
                               analyse::FussWerteAusFenster(*fenster), analyse::Druckeinstellungen());
    dok.GeometrieVonDrucker(dlg.Drucker(), 10.0);
    bool drucken = true;
    analyse::TDlgDruckVorschau vorschau(&dlg, dok, true, &drucken);
    EXPECT_FALSE(drucken);
    vorschau.show();
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.LayoutFertig(); }));
    const QImage bild = vorschau.PaintBox->grab().toImage();
    EXPECT_FALSE(bild.isNull());
    EXPECT_GE(dok.Seitenanzahl(), 1);
    EXPECT_EQ(vorschau.PanelSeitenInfo->text(), QString("1 / %1").arg(dok.Seitenanzahl()));
    vorschau.ToolButtonPriorPageClick();
    EXPECT_EQ(vorschau.AktuelleSeite(), 0);
    QTest::keyClick(&vorschau, Qt::Key_Escape);
    EXPECT_FALSE(vorschau.isVisible());
    EXPECT_EQ(vorschau.result(), QDialog::Rejected);
    EXPECT_FALSE(drucken);
  }

  // The print run into a PDF file: every page carries its footer.
  const std::string pdf = umgebung.Pfad("fenster.pdf");
  dlg.Drucker().setOutputFormat(QPrinter::PdfFormat);
  dlg.Drucker().setOutputFileName(QString::fromStdString(pdf));
  dlg.bDruckenClick();
  // The logo is not printed: its file is not asked for.
  const std::vector<int> nummern = seam.Nummern();
  EXPECT_EQ(std::count(nummern.begin(), nummern.end(), 1819), 0);
  const std::string info = Programm("pdfinfo", {QString::fromStdString(pdf)});
  const std::size_t pos = info.find("Pages:");
  ASSERT_NE(pos, std::string::npos) << info;
  const int seiten = std::stoi(info.substr(pos + 6));
  ASSERT_GE(seiten, 1);
  for (int s = 1; s <= seiten; ++s) {
    const std::string text =
        Programm("pdftotext", {"-f", QString::number(s), "-l", QString::number(s), QString::fromStdString(pdf), "-"});
    EXPECT_NE(text.find("Seite " + std::to_string(s) + " von " + std::to_string(seiten)), std::string::npos) << text;
    EXPECT_NE(text.find("Projekt=Fenster 1"), std::string::npos) << text;
  }
  const std::string erste = Programm("pdftotext", {"-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
  EXPECT_NE(erste.find("MW10"), std::string::npos);
  EXPECT_NE(erste.find("MW12"), std::string::npos);
  EXPECT_NE(erste.find("Pumpe"), std::string::npos);
}

// Ten minutes of MW10 and MW12, one sample a second: a printout of many pages.
class LangeAufzeichnungTest : public AuswertungGuiTest {
 protected:
  void KurvenSchreiben(const std::string& crv) override {
    int nr = 0;
    for (const std::string operand : {"MW10", "MW12"}) {
      testhilfe::DateiSchreiben(ordner + operand + ".INI", "[INIT]\r\nD=3\r\nOperand=" + operand + "\r\n");
      std::vector<signale::GraSatz> s(600);
      for (std::uint32_t i = 0; i < s.size(); ++i) s[i] = {signaltest::kBasis + i, 0, i % 50};
      signaltest::GraSchreiben(ordner + operand + ".GRA", s);
      platform::ProfilSchreiben("ORDER", std::to_string(nr++).c_str(), operand.c_str(), crv);
    }
  }
};

// The preview shows the pages the printout has: printed from the preview into a PDF file, the
// file has as many pages as the preview's page table, and each page's time axis begins with the
// date and time of that page's first record.
TEST_F(LangeAufzeichnungTest, PreviewShowsThePagesOfThePrintout) {
  fenster->SkalierungAnwenden(0, 50.0);
  analyse::TDlgDruckenForm dlg(*fenster);
  const std::string pdf = umgebung.Pfad("vorschau.pdf");
  dlg.Drucker().setOutputFormat(QPrinter::PdfFormat);
  dlg.Drucker().setOutputFileName(QString::fromStdString(pdf));
  std::vector<analyse::DruckSeite> vorschauSeiten;
  bool gesehen = false;
  QTimer wache;
  QObject::connect(&wache, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<analyse::TDlgDruckVorschau*>(w); v && v->isVisible() && v->LayoutFertig()) {
        gesehen = true;
        vorschauSeiten = v->Dokument().Seiten();
        v->ToolButtonDruckenClick();
      }
  });
  wache.start(10);
  dlg.bVorschauClick();
  wache.stop();
  ASSERT_TRUE(gesehen);
  ASSERT_GE(vorschauSeiten.size(), 3u);
  ASSERT_TRUE(analyse::PdfVollstaendig(pdf));
  const std::string info = Programm("pdfinfo", {QString::fromStdString(pdf)});
  const std::size_t pos = info.find("Pages:");
  ASSERT_NE(pos, std::string::npos) << info;
  EXPECT_EQ(std::stoul(info.substr(pos + 6)), vorschauSeiten.size());
  // pdftotext ends every page with a form feed.
  const std::string text = Programm("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  std::vector<std::string> seiten;
  for (std::size_t a = 0, e; (e = text.find('\f', a)) != std::string::npos; a = e + 1) seiten.push_back(text.substr(a, e - a));
  ASSERT_EQ(seiten.size(), vorschauSeiten.size());
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    // Two signals fit on one page: no vertical pages, one record range per page.
    EXPECT_EQ(vorschauSeiten[i].erstesSignal, 0u);
    EXPECT_EQ(vorschauSeiten[i].letztesSignal, 1u);
    const core::DatumUhrzeit d = core::SekundenZuDatumRecord(signaltest::kBasis + vorschauSeiten[i].ersterSatz);
    const std::string erste = QString::asprintf("%02d.%02d.%02d %02d:%02d:%02d", d.tag, d.monat, d.jahr % 100,
                                                d.stunde, d.minute, d.sekunde)
                                  .toStdString();
    EXPECT_NE(seiten[i].find(erste), std::string::npos) << "page " << i + 1 << ": " << erste << "\n" << seiten[i];
  }
}

// Ten minutes of MW10 (0, one sample a second; 100 at the end) with a background recording of it
// (50 throughout) that the window shifts by 10 s.
class VerschobenerHintergrundTest : public AuswertungGuiTest {
 protected:
  void KurvenSchreiben(const std::string& crv) override {
    platform::ProfilSchreiben("INIT", "VerschiebungHSignalMS", "10000", crv);
    platform::ProfilSchreiben("ORDER", "0", "MW10", crv);
    const std::string hg = ordner + "_background_/";
    fs::create_directories(hg);
    for (const auto& [pfad, wert] : {std::pair{ordner, 0u}, std::pair{hg, 50u}}) {
      testhilfe::DateiSchreiben(pfad + "MW10.INI", "[INIT]\r\nD=3\r\nOperand=MW10\r\n");
      std::vector<signale::GraSatz> s(600);
      for (std::uint32_t i = 0; i < s.size(); ++i) s[i] = {signaltest::kBasis + i, 0, wert};
      if (wert == 0) s.back().wert = 100;
      signaltest::GraSchreiben(pfad + "MW10.GRA", s);
    }
  }
};

// The window's background shift reaches its printout: printed from the print dialog into a PDF
// file and read back (without anti-aliasing, so the background's grey 0xC0C0C0 is its own colour),
// the grey begins 10 s right of the foreground's first point, the signal area's left edge just
// inside the band's outline: 10000 ms / the printer's ms per pixel, at the PDF's resolution.
TEST_F(VerschobenerHintergrundTest, PrintoutShowsTheBackgroundShiftedAsTheWindowDoes) {
  ASSERT_EQ(fenster->Logik().Einstellungen().VerschiebungHSignalMS, 10000);
  fenster->SkalierungAnwenden(0, 100.0);
  analyse::TDlgDruckenForm dlg(*fenster);
  ASSERT_EQ(dlg.lbSignale->count(), 1);
  dlg.rbAlles->setChecked(true);
  dlg.cbRasterDrucken->setChecked(false);
  dlg.cbFarbdruck->setChecked(false);
  dlg.cbLogoDrucken->setChecked(false);
  const std::string pdf = umgebung.Pfad("verschoben.pdf");
  dlg.Drucker().setOutputFormat(QPrinter::PdfFormat);
  dlg.Drucker().setOutputFileName(QString::fromStdString(pdf));
  const double msProPixel = analyse::DruckerMsProPixel(fenster->Logik().Skala(), dlg.Drucker());
  const int dpi = dlg.Drucker().resolution();
  ASSERT_GT(dpi, 0);
  dlg.bDruckenClick();
  ASSERT_TRUE(analyse::PdfVollstaendig(pdf));

  constexpr int kDpi = 150;
  const std::string png = umgebung.Pfad("verschoben");
  Programm("pdftoppm", {"-f", "1", "-l", "1", "-r", QString::number(kDpi), "-aa", "no", "-aaVector", "no", "-png",
                        "-singlefile", QString::fromStdString(pdf), QString::fromStdString(png)});
  const QImage bild(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(bild.isNull());
  int gx = -1, gy = -1;
  for (int x = 0; x < bild.width() && gx < 0; ++x)
    for (int y = 0; y < bild.height(); ++y)
      if ((bild.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0) {
        gx = x;
        gy = y;
        break;
      }
  ASSERT_GE(gx, 0) << "no background curve on page 1";
  // The band's outline, one printer pixel left of the signal area, in a row just above the grey.
  int rahmen = -1;
  for (int x = 0; x < bild.width() && rahmen < 0; ++x)
    if (qGray(bild.pixel(x, gy - 2)) < 64) rahmen = x;
  ASSERT_GE(rahmen, 0);
  const double erwartet = (10000.0 / msProPixel + 1) * kDpi / dpi;
  EXPECT_NEAR(gx - rahmen, erwartet, 3.0) << "ms per px " << msProPixel << ", dpi " << dpi;
}

// On the screen the same background, scrolled 200 s into the recording at 100 ms per px: its grey
// reaches the surface's left edge, as the shifted samples lie under every column.
TEST_F(VerschobenerHintergrundTest, ScreenShowsTheShiftedBackgroundFromTheLeftEdgeAfterAScroll) {
  ASSERT_EQ(fenster->Logik().Daten().HintergrundAnzahl(), 1u);
  ASSERT_EQ(fenster->Plattform()->HintergrundVerschiebung(), 10000);
  fenster->SkalierungAnwenden(0, 100.0);
  fenster->Logik().HorzScrollSetzen(2000);
  fenster->FlaechenNeuZeichnen();
  QCoreApplication::processEvents();
  ASSERT_EQ(fenster->Logik().HorzScroll(), 2000);
  const QImage& bild = fenster->Plattform()->Bild();
  ASSERT_FALSE(bild.isNull());
  const QRgb grau = signale::FarbeZuRgb(core::Globals().VergleichsSignal) & 0xFFFFFF;
  for (int x = 0; x < 3; ++x) {
    bool gemalt = false;
    for (int y = 0; y < bild.height() && !gemalt; ++y) gemalt = (bild.pixel(x, y) & 0xFFFFFF) == grau;
    EXPECT_TRUE(gemalt) << "column " << x;
  }
}

// Margins wider than the paper leave no room for a band: print and preview are refused with a
// message, nothing is written and no preview opens; the dialog stays for smaller margins.
TEST_F(AuswertungGuiTest, PrintRefusedWhenTheMarginsLeaveNoRoom) {
  analyse::TDlgDruckenForm dlg(*fenster);
  const std::string pdf = umgebung.Pfad("raender.pdf");
  dlg.Drucker().setOutputFormat(QPrinter::PdfFormat);
  dlg.Drucker().setOutputFileName(QString::fromStdString(pdf));
  dlg.eRandLinks->setText("150");
  dlg.eRandRechts->setText("150");
  // A preview that opened all the same is closed again, so that the test ends.
  QTimer wache;
  bool vorschauOffen = false;
  QObject::connect(&wache, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<analyse::TDlgDruckVorschau*>(w); v && v->isVisible()) {
        vorschauOffen = true;
        v->reject();
      }
  });
  wache.start(10);
  dlg.bVorschauClick();
  EXPECT_EQ(seam.Nummern().back(), 9273);
  EXPECT_FALSE(vorschauOffen);
  dlg.bDruckenClick();
  EXPECT_EQ(seam.Nummern().back(), 9273);
  EXPECT_FALSE(fs::exists(pdf));
  dlg.eRandLinks->setText("30");
  dlg.eRandRechts->setText("10");
  dlg.bDruckenClick();
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_TRUE(analyse::PdfVollstaendig(pdf));
}

// The footer memos hold the stored lines without the empty ones at their end: typing at the end
// of an empty column writes its first line; the lines in between and the other columns stay.
TEST_F(AuswertungGuiTest, FooterMemosStartWithTheirFirstLine) {
  analyse::DruckEinstellungen& e = analyse::Druckeinstellungen();
  const analyse::DruckEinstellungen vorher = e;
  e = analyse::DruckEinstellungen{};
  e.FussZeileMitte = {"", "b", "", "", ""};
  {
    analyse::TDlgDruckenForm dlg(*fenster);
    EXPECT_EQ(dlg.FussLinks->toPlainText(), "");
    EXPECT_EQ(dlg.FussMitte->toPlainText(), "\nb");
    EXPECT_EQ(dlg.FussRechts->toPlainText(), "Projekt={Projekt}\n\nSeite {Seite} von {Seitenanzahl}\n\n{Datum}  {Uhrzeit}");
    dlg.FussLinks->moveCursor(QTextCursor::End);
    QTest::keyClicks(dlg.FussLinks, "Links");
    dlg.bSchliessenClick();
  }
  const std::array<std::string, analyse::kFussZeilenMax> links{"Links", "", "", "", ""};
  const std::array<std::string, analyse::kFussZeilenMax> mitte{"", "b", "", "", ""};
  EXPECT_EQ(e.FussZeileLinks, links);
  EXPECT_EQ(e.FussZeileMitte, mitte);
  EXPECT_EQ(e.FussZeileRechts, analyse::DruckEinstellungen{}.FussZeileRechts);
  e = vorher;
  analyse::DruckEinstellungenSpeichern();
}

// The grid colour button shows the colour on its face with a readable caption: most of the button
// is the grid colour, and its caption is drawn darker (light colour) or lighter (dark colour).
TEST_F(AuswertungGuiTest, GridColourButtonShowsTheColourOnItsFace) {
  analyse::DruckEinstellungen& e = analyse::Druckeinstellungen();
  const std::uint32_t vorher = e.dwRasterFarbe;
  for (const std::uint32_t farbe : {0xC8C8C8u, 0x400000u}) {
    e.dwRasterFarbe = farbe;
    analyse::TDlgDruckenForm dlg(*fenster);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QImage bild = dlg.lRasterFarbe->grab().toImage();
    const QColor soll(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF);
    int gleich = 0, schrift = 0;
    for (int y = 0; y < bild.height(); ++y)
      for (int x = 0; x < bild.width(); ++x) {
        const QColor c = bild.pixelColor(x, y);
        if (std::abs(c.red() - soll.red()) + std::abs(c.green() - soll.green()) + std::abs(c.blue() - soll.blue()) <= 24)
          ++gleich;
        if (std::abs(c.lightness() - soll.lightness()) > 100) ++schrift;
      }
    EXPECT_GT(gleich, bild.width() * bild.height() / 2) << std::hex << farbe;
    EXPECT_GT(schrift, 10) << std::hex << farbe;
  }
  e.dwRasterFarbe = vorher;

  // Enter prints (here: no printer and no file, 9270); it opens no colour dialog.
  analyse::TDlgDruckenForm dlg(*fenster);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  bool farbDialog = false;
  QTimer wache;
  QObject::connect(&wache, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<QColorDialog*>(w); c && c->isVisible()) {
        farbDialog = true;
        c->reject();
      }
  });
  wache.start(10);
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_FALSE(farbDialog);
  ASSERT_FALSE(seam.Nummern().empty());
  EXPECT_EQ(seam.Nummern().back(), 9270);
}

// The printer or file chosen in one print dialog is the one of the next: the choice holds for the
// program run, and the next dialog names it.
TEST_F(AuswertungGuiTest, PrinterChoiceHoldsForTheNextPrintDialog) {
  const QString pdf = QString::fromStdString(umgebung.Pfad("gewaehlt.pdf"));
  {
    analyse::TDlgDruckenForm dlg(*fenster);
    EXPECT_EQ(dlg.lAktuellerDrucker->text(), "");
    dlg.Drucker().setOutputFormat(QPrinter::PdfFormat);
    dlg.Drucker().setOutputFileName(pdf);
    dlg.bSchliessenClick();
  }
  analyse::TDlgDruckenForm dlg(*fenster);
  EXPECT_EQ(dlg.Drucker().outputFileName(), pdf);
  EXPECT_EQ(dlg.lAktuellerDrucker->text(), pdf);
  dlg.bDruckenClick();
  EXPECT_TRUE(analyse::PdfVollstaendig(pdf.toStdString()));
}

// The logo file is looked for only when the logo is printed: the user's own in the program folder,
// else the default one installed beside the program file. Without either a printout with the logo
// says so (1819) and switches the logo off in the dialog too; a printout without it asks nothing.
// The logo the build lays beside the program is a picture that the footer prints in place of the
// right column's text.
TEST_F(AuswertungGuiTest, LogoFileOnlyForAPrintoutWithTheLogo) {
  analyse::DruckEinstellungen& e = analyse::Druckeinstellungen();
  const analyse::DruckEinstellungen vorher = e;
  const std::string mitgeliefert = testhilfe::QuellOrdner() + "/data/program/Drucklogo.bmp";
  QImage bild(QString::fromStdString(mitgeliefert));
  ASSERT_FALSE(bild.isNull()) << mitgeliefert;
  EXPECT_GE(bild.width(), 2 * bild.height());
  // The build's program folder (beside the test programs) holds it.
  const std::string gebaut = QCoreApplication::applicationDirPath().toStdString() + "/";
  EXPECT_TRUE(fs::exists(gebaut + "Drucklogo.bmp"));
  // A program file's folder without the logo, for the cases that have none beside the program.
  QTemporaryDir ohneLogo;
  ASSERT_TRUE(ohneLogo.isValid());

  const struct {
    const char* fall;
    bool logo;
    bool datei;          // in the program folder
    bool beimProgramm;   // beside the program file
    bool meldung;        // 1819
    bool logoDanach;     // the check box and the setting afterwards
  } faelle[] = {
      {"ohne Logo, ohne Datei", false, false, false, false, false},
      {"mit Logo, ohne Datei", true, false, false, true, false},
      {"mit Logo, mit Datei", true, true, false, false, true},
      {"mit Logo, nur beim Programm", true, false, true, false, true},
      {"mit Logo, beide", true, true, true, false, true},
  };
  int nr = 0;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    platform::ProgrammDateiOrdnerSetzen(f.beimProgramm ? gebaut : ohneLogo.path().toStdString());
    const std::string ziel = umgebung.Pfad("Drucklogo.bmp");
    fs::remove(ziel);
    if (f.datei) fs::copy_file(mitgeliefert, ziel);
    e = analyse::DruckEinstellungen{};
    e.bLogoDrucken = f.logo;
    const std::string pdf = umgebung.Pfad("logo" + std::to_string(++nr) + ".pdf");
    analyse::TDlgDruckenForm dlg(*fenster);
    dlg.Drucker().setOutputFormat(QPrinter::PdfFormat);
    dlg.Drucker().setOutputFileName(QString::fromStdString(pdf));
    seam.meldungen.clear();
    dlg.bDruckenClick();
    const std::vector<int> nummern = seam.Nummern();
    EXPECT_EQ(std::count(nummern.begin(), nummern.end(), 1819), f.meldung ? 1 : 0);
    EXPECT_EQ(dlg.cbLogoDrucken->isChecked(), f.logoDanach);
    EXPECT_EQ(e.bLogoDrucken, f.logoDanach);
    ASSERT_TRUE(analyse::PdfVollstaendig(pdf));
    // The right column holds "Projekt=..." unless the logo stands in its place.
    const std::string text = Programm("pdftotext", {"-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
    EXPECT_EQ(text.find("Projekt=Fenster 1") == std::string::npos, f.logoDanach) << text;
  }
  e = vorher;
  analyse::DruckEinstellungenSpeichern();
}

// The print range between the cursors is the same whichever cursor stands further right; the
// manual fields start at the shown range's first sample and count a start before the recording
// as its beginning; the footer names the window's recording mode.
TEST_F(AuswertungGuiTest, PrintRangeFromCursorsAndManualFields) {
  signale::KurvenfensterLogik& l = fenster->Logik();
  ASSERT_EQ(l.HorzScroll(), 0);
  ASSERT_EQ(l.BereichStart(), 0u);
  const double m = l.Skala();
  analyse::TDlgDruckenForm dlg(*fenster);
  dlg.rbZwischenCursorUndDifCursor->setChecked(true);
  // Cursors 5 px wide: x = left + 1; times (x - 25) x ms per px.
  const std::uint32_t frueh = static_cast<std::uint32_t>(101 * m);  // left 125
  const std::uint32_t spaet = static_cast<std::uint32_t>(201 * m);  // left 225
  for (const auto& [zeit, diff] : {std::pair{225, 125}, std::pair{125, 225}}) {
    l.zeitCursorLinks = zeit;
    l.diffCursorLinks = diff;
    std::uint32_t von = 0, bis = 0;
    dlg.DruckbereichBerechnen(&von, &bis);
    EXPECT_EQ(von, frueh) << zeit;
    EXPECT_EQ(bis, spaet) << zeit;
  }

  // The fields: date and hours:minutes of the first sample; the end of the recording.
  const signale::GraphClass* erste = l.Daten().ErsteKurve();
  const std::uint32_t s0 = erste->StartSekunden();
  const core::DatumUhrzeit a = core::SekundenZuDatumRecord(s0);
  EXPECT_EQ(dlg.DateTimePickerVon->date(), QDate(a.jahr, a.monat, a.tag));
  EXPECT_EQ(dlg.eUhrzeitVon->text(), QString::asprintf("%02d:%02d", a.stunde, a.minute));
  const core::DatumUhrzeit e = core::SekundenZuDatumRecord(s0 + erste->DauerSekunden());
  EXPECT_EQ(dlg.eUhrzeitBis->text(), QString::asprintf("%02d:%02d", e.stunde, e.minute));
  // From the minute of the first sample (before it: the beginning) to two minutes later.
  dlg.rbManuelleZeitangabe->setChecked(true);
  const core::DatumUhrzeit b = core::SekundenZuDatumRecord(s0 + 120);
  dlg.DateTimePickerBis->setDate(QDate(b.jahr, b.monat, b.tag));
  dlg.eUhrzeitBis->setText(QString::asprintf("%02d:%02d", b.stunde, b.minute));
  std::uint32_t von = 1, bis = 0;
  dlg.DruckbereichBerechnen(&von, &bis);
  // The start's minute lies at or before the first sample: 0. The end: the whole minute two
  // minutes on, its seconds cut off.
  EXPECT_EQ(von, 0u);
  EXPECT_EQ(bis, (120u - b.sekunde) * 1000u);

  // The recording mode of the window's settings file fills {Aufzeichnungsart}.
  platform::ProfilSchreiben("RECORDING", "Modus", "2", ordner + core::kKurvenfensterDatei);
  EXPECT_EQ(analyse::FussWerteAusFenster(*fenster).aufzeichnungsart, core::SprachText(1665));
}

TEST_F(AuswertungGuiTest, SearchDialogKeepsItsInputsInTheWindowSettings) {
  fenster->Logik().SelektiertSetzen(fenster->Logik().Daten().Kurve(0));
  const std::string crv = ordner + core::kKurvenfensterDatei;
  {
    analyse::TDlgGeheZuZeitangabeForm dlg(fenster);
    dlg.PageControl->setCurrentWidget(dlg.tsGeheZuWert);
    dlg.eMesswert->setText("12");
    dlg.eMessWertFolge->setText("1,2,3");
    dlg.bOkClick();
    dlg.PageControl->setCurrentWidget(dlg.tsGeheZuZeit);
    dlg.rbGeheZuDatum->setChecked(false);
    dlg.rbGeheZuZeitangabe->setChecked(true);
    dlg.eMinuten->setText("1");
    dlg.eMS->setText("250");
    dlg.bOkClick();  // beyond the recording: the view goes to its end, the inputs are kept
  }
  EXPECT_EQ(platform::ProfilLesen("INIT", "SearchItem", "", 64, crv), "12");
  EXPECT_EQ(platform::ProfilLesen("INIT", "SearchSequence", "", 64, crv), "1,2,3");
  EXPECT_EQ(platform::ProfilLesen("INIT", "SearchPageDlg", "", 64, crv), "0");
  EXPECT_EQ(platform::ProfilLesen("INIT", "LastSearchOfs", "", 64, crv), "1");
  EXPECT_EQ(platform::ProfilLesen("INIT", "LastSearchMin", "", 64, crv), "1");
  EXPECT_EQ(platform::ProfilLesen("INIT", "LastSearchMS", "", 64, crv), "250");
  EXPECT_EQ(platform::ProfilLesen("INIT", "LastSearchDay", "x", 64, crv), "");

  // A new dialog comes back with them.
  analyse::TDlgGeheZuZeitangabeForm dlg(fenster);
  EXPECT_EQ(dlg.PageControl->currentWidget(), dlg.tsGeheZuZeit);
  EXPECT_EQ(dlg.eMesswert->text(), "12");
  EXPECT_EQ(dlg.eMessWertFolge->text(), "1,2,3");
  EXPECT_TRUE(dlg.rbGeheZuZeitangabe->isChecked());
  EXPECT_FALSE(dlg.rbGeheZuDatum->isChecked());
  EXPECT_EQ(dlg.eMinuten->text(), "1");
  EXPECT_EQ(dlg.eMS->text(), "250");
}

}  // namespace
