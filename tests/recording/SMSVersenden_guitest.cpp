// The SMS dialog: the project's settings in and out, the fields each device uses, the checks of
// the numbers, and a test SMS sent on the modem thread to a scripted modem on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Aufzeichnung.h"
#include "Einstellungen.h"
#include "HauptformularForm.h"
#include "KomuModem.h"
#include "ModemAnbindungGui.h"
#include "ModemPeer.h"
#include "Protokoll.h"
#include "SMSVersendenDlg.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;

class SMSVersendenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    prj = umgebung.Pfad("Anlage.prj");
    testhilfe::DateiSchreiben(prj, "[LetzteEinstellungen]\n");
    core::ProjektDateiPfadSetzen(prj);
    ModemPort().com.store(1);
  }
  void TearDown() override {
    core::ProjektDateiPfadSetzen("");
    ModemPort().com.store(1);
  }
  std::string Wert(const char* schluessel) {
    std::string w;
    core::ProjektEinstellungLesen(schluessel, w);
    return w;
  }

  testhilfe::SkriptSeam seam;
  std::string prj;
};

// Closing the dialog saves its settings to the project file: when the file does not take them the
// user learns it once, with the file and the reason, not once per value; the dialog closes.
TEST_F(SMSVersendenTest, SettingsNotSavedAreToldOnce) {
  TDlgSMSVersendenForm d(nullptr);
  d.eNachricht->setText("Pump down");
  d.show();
  {
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    d.reject();
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, prj, std::string(std::strerror(EFBIG))));
  EXPECT_FALSE(d.isVisible());
}

TEST_F(SMSVersendenTest, SettingsRoundTripThroughTheProjectFile) {
  {
    TDlgSMSVersendenForm d(nullptr);
    // Presets of a project without SMS settings.
    EXPECT_EQ(d.cbModem->currentIndex(), 0);
    EXPECT_EQ(d.cbDienstAnbieter->currentText(), "D2");
    EXPECT_EQ(d.cbTyp->currentText(), "SMS");
    EXPECT_EQ(d.cbComNr->currentText(), "COM1");
    EXPECT_EQ(d.cbComNr->count(), 14);
    EXPECT_EQ(d.seiten->currentWidget(), d.tsSMSEinstellungen);
    d.cbModem->setCurrentIndex(1);
    d.cbDienstAnbieter->setCurrentIndex(2);
    d.cbTyp->setCurrentIndex(1);
    d.eLaendercode->setText("49");
    d.eOrtskennzahl->setText("89");
    d.eEigeneRufnummer->setText("123456");
    d.eZielRufnummer->setText("+49 171 555");
    d.eNachricht->setText("Pump down");
    d.show();
    d.reject();
  }
  EXPECT_EQ(Wert("SMS_ModemTyp"), "20");
  EXPECT_EQ(Wert("SMS_Dienst"), "2");
  EXPECT_EQ(Wert("SMS_Typ"), "1");
  EXPECT_EQ(Wert("SMS_Land"), "49");
  EXPECT_EQ(Wert("SMS_Ort"), "89");
  EXPECT_EQ(Wert("SMS_EigeneNummer"), "123456");
  EXPECT_EQ(Wert("SMS_Zielrufnummer"), "+49 171 555");
  EXPECT_EQ(Wert("SMS_Nachricht"), "Pump down");

  TDlgSMSVersendenForm d(nullptr);
  EXPECT_EQ(d.cbModem->currentIndex(), 1);
  EXPECT_EQ(d.cbDienstAnbieter->currentText(), "EPLUS");
  EXPECT_EQ(d.cbTyp->currentText(), "EMAIL");
  EXPECT_EQ(d.eLaendercode->text(), "49");
  EXPECT_EQ(d.eOrtskennzahl->text(), "89");
  EXPECT_EQ(d.eEigeneRufnummer->text(), "123456");
  EXPECT_EQ(d.eZielRufnummer->text(), "+49 171 555");
  EXPECT_EQ(d.eNachricht->text(), "Pump down");
  EXPECT_EQ(d.lAnzZeichen->text().toStdString(), core::SprachTextF(1462, 9));
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(SMSVersendenTest, EachDeviceEnablesTheFieldsItUses) {
  TDlgSMSVersendenForm d(nullptr);
  struct Fall {
    int index;
    bool dienst, codes;
  };
  for (const Fall f : {Fall{0, true, true}, Fall{1, false, true}, Fall{2, false, false}, Fall{0, true, true}}) {
    d.cbModem->setCurrentIndex(f.index);
    EXPECT_EQ(d.cbDienstAnbieter->isEnabled(), f.dienst) << f.index;
    EXPECT_EQ(d.lDienstanbieter->isEnabled(), f.dienst) << f.index;
    for (QWidget* w : std::initializer_list<QWidget*>{d.eLaendercode, d.eOrtskennzahl, d.eEigeneRufnummer,
                                                      d.lLaendercode, d.lOrtskennzahl, d.lEigeneRufnummer}) {
      EXPECT_EQ(w->isEnabled(), f.codes) << f.index << " " << w->objectName().toStdString();
    }
  }
  d.eNachricht->setText(QString(200, 'x'));
  EXPECT_EQ(d.eNachricht->text().size(), 160);
}

TEST_F(SMSVersendenTest, ANumberWithOtherCharactersKeepsTheDialogOpen) {
  TDlgSMSVersendenForm d(nullptr);
  d.show();
  d.seiten->setCurrentWidget(d.tsSMSVersenden);
  d.eOrtskennzahl->setText("89\"");
  d.reject();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.seiten->currentWidget(), d.tsSMSEinstellungen);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9150});
  EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(9150, std::string("89\"")));
  d.eOrtskennzahl->setText("89");
  d.reject();
  EXPECT_FALSE(d.isVisible());
}

TEST_F(SMSVersendenTest, TestSmsRunsOnTheModemThreadAndShowsItsDialogue) {
  testhilfe::ModemPeer peer(testhilfe::ModemPeer::Immer());
  peer.Eintragen(umgebung.Ordner(), 3);
  TKomuModem::Umgebung u;
  u.uhr = std::make_unique<testhilfe::TestModemUhr>();
  auto platz = ModemThreadAnlegen(std::move(u));
  ASSERT_NE(Modem(), nullptr);

  TDlgSMSVersendenForm d(nullptr);
  d.show();
  d.cbModem->setCurrentIndex(1);
  d.cbComNr->setCurrentIndex(2);
  d.seiten->setCurrentWidget(d.tsSMSVersenden);
  d.eZielRufnummer->setText("");
  d.eNachricht->setText("Test");
  QTest::mouseClick(d.bSenden, Qt::LeftButton);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9151}) << "no target number";
  d.eZielRufnummer->setText("+49 (171) 555");
  QTest::mouseClick(d.bSenden, Qt::LeftButton);
  EXPECT_FALSE(d.bSenden->isEnabled()) << "one test SMS at a time";
  ASSERT_TRUE(QTest::qWaitFor([&] { return seam.Nummern().size() == 2u; }, 20000));
  EXPECT_EQ(seam.Nummern().back(), 1458);
  EXPECT_TRUE(d.bSenden->isEnabled());
  EXPECT_EQ(ModemPort().com.load(), 3u);
  ASSERT_GE(d.LB->count(), 2);
  EXPECT_EQ(d.LB->item(0)->text(), "ATE");
  EXPECT_EQ(peer.Befehle().back(), "AT*A+49171555 Test");
  EXPECT_EQ(Wert("SMS_Nachricht"), "Test") << "saved after the send";
}

TEST_F(SMSVersendenTest, SilentModemGivesItsHintAndTheFailure) {
  testhilfe::ModemPeer peer([](const std::string&) { return std::vector<testhilfe::ModemPeer::Teil>{}; });
  peer.Eintragen(umgebung.Ordner(), 1);
  TKomuModem::Umgebung u;
  u.uhr = std::make_unique<testhilfe::TestModemUhr>();
  auto platz = ModemThreadAnlegen(std::move(u));
  TDlgSMSVersendenForm d(nullptr);
  d.show();
  d.eZielRufnummer->setText("0171");
  d.eNachricht->setText("x");
  // While the hint is open its event loop delivers what was posted, as a modal box's does; once
  // the modem thread is idle the result has been handed over, and it must not open on the hint.
  std::vector<int> waehrendHinweis;
  seam.beimZeigen = [&](const core::Meldung& m) {
    if (m.textNummer != 1561) return;
    const std::size_t vorher = seam.meldungen.size();
    EXPECT_TRUE(QTest::qWaitFor([] { return Modem() != nullptr && !Modem()->Sendet(); }, 20000));
    QCoreApplication::sendPostedEvents();
    for (std::size_t i = vorher; i < seam.meldungen.size(); ++i)
      waehrendHinweis.push_back(seam.meldungen[i].textNummer);
  };
  QTest::mouseClick(d.bSenden, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seam.Nummern().size() == 2u; }, 20000));
  seam.beimZeigen = nullptr;
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1561, 1461})) << "the hint comes from the GUI thread, then the result";
  EXPECT_TRUE(waehrendHinweis.empty())
      << "opened while the hint was open: " << ::testing::PrintToString(waehrendHinweis);
}

TEST_F(SMSVersendenTest, NoTestSmsWhileARecordingRunsOrWithoutModem) {
  {
    TDlgSMSVersendenForm d(nullptr);
    EXPECT_FALSE(d.bSenden->isEnabled()) << "no modem thread";
  }
  TKomuModem::Umgebung u;
  u.uhr = std::make_unique<testhilfe::TestModemUhr>();
  auto platz = ModemThreadAnlegen(std::move(u));
  {
    TDlgSMSVersendenForm d(nullptr);
    EXPECT_TRUE(d.bSenden->isEnabled());
  }
  aufzeichnungstest::TestFenster f(umgebung.Pfad("F/"));
  Aufzeichnung::Instanz().FensterSetzen(&f);
  TDlgSMSVersendenForm d(nullptr);
  EXPECT_FALSE(d.bSenden->isEnabled());
  Aufzeichnung::Instanz().FensterSetzen(nullptr);
}

TEST_F(SMSVersendenTest, ReportsReachTheWindowOrTheProtocol) {
  aufzeichnungstest::TestFenster f(umgebung.Pfad("F/"));
  Aufzeichnung::Instanz().FensterSetzen(&f);
  SmsBerichtZustellen(SmsBericht{"/elsewhere/Kurvenfenster.crv", 1567, 0, "sent"});
  f.NachrichtenVerarbeiten();
  ASSERT_EQ(f.Meldungen().system.Zeilen().size(), 1u) << "a window that is not open: the recording window";
  EXPECT_EQ(f.Meldungen().system.Zeilen()[0].text, "sent");
  Aufzeichnung::Instanz().FensterSetzen(nullptr);
  SmsBerichtZustellen(SmsBericht{"", 9153, 1, "not sent at all"});
  EXPECT_NE(testhilfe::DateiLesen(core::FehlerProtokollPfad()).find("not sent at all"), std::string::npos);
}

}  // namespace
