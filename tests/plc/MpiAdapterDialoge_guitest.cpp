// The test buttons of the NetLink, NetLink PRO and serial MPI adapter dialogs against the emulated
// adapters in front of the test controller (tests/peers/mpiadapter, started by the test on
// loopback and a pseudo-terminal): the button reports that the connection works, without a
// protocol error counted by the adapter; a wrong controller address gives the box that names it.
// Closing a connection with an adapter that has fallen silent leaves the GUI thread serving; the
// password prompt asked for by work beside the GUI thread is the GUI thread's dialog. A connect
// that a timer starts while a close to the serial adapter is still under way waits for its end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../peers/mpiadapter/MpiAdapterTest.h"
#include "HintergrundArbeit.h"
#include "KommTransport.h"
#include "ModalWaechter.h"
#include "MpiV2.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "VerbindungsDialogLogik.h"
#include "VerbindungsDialogeDlg.h"
#include "VerbindungsHilfsDlg.h"

namespace {

using namespace plc;
namespace fs = std::filesystem;
using Nummern = std::vector<int>;

class AdapterDialogTest : public testhilfe::ProgrammOrdnerTest, public ::testing::WithParamInterface<Verbindungsweg> {
 protected:
  const char* Emulator() const {
    return GetParam() == WegS7NetLinkPro ? ZANTRO_NETLINKPRO : GetParam() == WegS7NetLink ? ZANTRO_NETLINK : ZANTRO_PCADAPTER;
  }
  void SetUp() override {
    if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || !mpitest::ProgrammDa(Emulator())) {
      UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    }
    VerbindungsTabelleLeeren();
    fs::create_directories(VerbindungsOrdner());
    VerbindungWartenSetzen([](std::uint32_t) {});
    ordner_ = fs::temp_directory_path() / ("mpidialog_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
    fs::remove_all(ordner_);
    fs::create_directories(ordner_);
    ASSERT_TRUE(steuerung_.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", ordner_.string(), "--ip", "127.0.0.1", "--port",
                                    "0", "--zyklus-ms", "5"}));
    std::vector<std::string> args = {Emulator(), "--port", std::to_string(steuerung_.Port())};
    if (GetParam() == WegS7RS232) args.insert(args.end(), {"--baud", "38400"});
    ASSERT_TRUE(adapter_.Starten(args));
    const int i = NeueVerbindungAnlegen("Adapter", GetParam());
    satz_ = &VerbindungsTabelle[i];
    if (GetParam() == WegS7NetLink) {
      testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[NetLink]\r\nPort=" + std::to_string(adapter_.Port()) + "\r\n");
    } else if (GetParam() == WegS7RS232) {
      testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM2=" + adapter_.Pty() + "\r\n");
    }
  }
  void TearDown() override {
    adapter_.Beenden();
    steuerung_.Beenden();
    VerbindungWartenSetzen(nullptr);
    VerbindungsTabelleLeeren();
    if (!ordner_.empty()) fs::remove_all(ordner_);
  }

  // Opens the kind's dialog with the controller at `ag` and clicks its test button.
  void Testen(int ag) {
    switch (GetParam()) {
      case WegS7NetLinkPro: {
        TDialogNetLinkProGrdEinstellungen d(nullptr, satz_);
        for (int k = 0; k < 4; ++k) d.eIp.e[k]->setText(k == 0 ? "127" : k == 3 ? "1" : "0");
        d.eCpuAdresse->setText(QString::number(ag));
        d.PortAdresseCheckBox->click();
        d.ePort->setText(QString::number(adapter_.Port()));
        d.bTestverbindungClick();
        break;
      }
      case WegS7NetLink: {
        TDlgNetLinkEinstellungenForm d(nullptr, satz_);
        for (int k = 0; k < 4; ++k) d.eIp.e[k]->setText(k == 0 ? "127" : k == 3 ? "1" : "0");
        d.cbMpiPlc->setCurrentText(QString::number(ag));
        d.bTestverbindungClick();
        break;
      }
      default: {
        TFormSchnittstelleEinstellen d(nullptr, satz_);
        d.cbCom->setCurrentIndex(1);      // COM2
        d.cbBaudrate->setCurrentIndex(1);  // 38400
        d.eMpiPlc->setText(QString::number(ag));
        d.bTestverbindungClick();
        break;
      }
    }
  }

  testhilfe::SkriptSeam seam;
  fs::path ordner_;
  mpitest::Peer steuerung_, adapter_;
  VerbindungsDaten* satz_ = nullptr;
};

TEST_P(AdapterDialogTest, TestknopfVerbindetUeberDenEmuliertenAdapter) {
  Testen(2);
  // The NetLink dialog names the NetLink's address in its own text.
  EXPECT_EQ(seam.Nummern(), Nummern{GetParam() == WegS7NetLink ? 1607 : 1443})
      << (seam.meldungen.empty() ? "" : seam.meldungen.back().text);
  EXPECT_EQ(adapter_.Fehler(), 0) << "protocol errors the emulated adapter counted";
}

// The serial adapter on a USB-serial converter (here the emulator's pseudo-terminal, no
// /dev/ttyS*), reached by typing its device into the serial dialog for a COM port that the
// settings do not map: the node list reads the bus through it, the test button connects through
// it, and after OK the record connects through the settings alone and reads the controller.
class SeriellerKonverterImDialog : public AdapterDialogTest {};

TEST_P(SeriellerKonverterImDialog, GetippterGeraetepfadVerbindetUndLiest) {
  const std::string ini = umgebung.Pfad("Zantro-Analyzer.ini");
  testhilfe::DateiSchreiben(ini, "");
  ASSERT_EQ(adapter_.Pty().rfind("/dev/ttyS", 0), std::string::npos);
  TFormSchnittstelleEinstellen d(nullptr, satz_);
  d.cbCom->setCurrentIndex(4);  // COM5
  EXPECT_EQ(d.cbGeraet->currentText(), "/dev/ttyS4");
  d.cbGeraet->lineEdit()->clear();
  QTest::keyClicks(d.cbGeraet->lineEdit(), QString::fromStdString(adapter_.Pty()));
  EXPECT_EQ(d.cbCom->itemText(4).toStdString(), "COM5 (" + adapter_.Pty() + ")");
  d.cbBaudrate->setCurrentIndex(1);  // 38400
  d.eMpiPlc->setText("7");

  // The node list: the PC at 0 and the controller at 2; the controller is chosen.
  bool gewaehlt = false;
  QTimer waechter;
  QObject::connect(&waechter, &QTimer::timeout, [&] {
    auto* liste = qobject_cast<TDlgErreichbareTeilnehmer*>(QApplication::activeModalWidget());
    if (liste == nullptr || core::HintergrundTiefe() > 0 || liste->ListBoxBst->count() == 0) return;
    waechter.stop();
    const auto zeilen = liste->ListBoxBst->findItems("MPI 2", Qt::MatchExactly);
    if (!zeilen.empty()) {
      liste->ListBoxBst->setCurrentItem(zeilen.front());
      gewaehlt = true;
    }
    liste->bOKClick();
  });
  waechter.start(5);
  d.bErreichbareTClick();
  waechter.stop();
  EXPECT_TRUE(gewaehlt) << ::testing::PrintToString(seam.Nummern());
  EXPECT_EQ(d.eMpiPlc->text(), "2");

  d.bTestverbindungClick();
  EXPECT_EQ(seam.Nummern(), Nummern{1443}) << (seam.meldungen.empty() ? "" : seam.meldungen.back().text);
  d.bOKClick();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(satz_->com, 5u);
  EXPECT_EQ(satz_->mpiPlcAdresse, 2u);
  EXPECT_EQ(testhilfe::DateiLesen(ini), "[SerialPorts]\r\nCOM5=" + adapter_.Pty() + "\r\n");

  // Whatever uses COM5 now opens the converter: the record connects, writes a marker word and
  // reads it back (0x1003: a DLE and an ETX that the link escapes).
  VerbindungClass v;
  v.InstanzAnlegen(satz_);
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << ::testing::PrintToString(seam.Nummern());
  EXPECT_EQ(v.CpuInfo().bestellNummer, "6ES7 315-2EH14-0AB0");
  platform::StrukturStatusSteuernVariable mw{};
  mw.operandKennung = 0x0201;  // MW
  mw.byteAdresse = 4;
  mw.elementGroesse = 2;
  mw.schreiben = 1;
  mw.wertSchreiben = 0x1003;
  platform::StrukturStatusSteuernVariable* zeiger = &mw;
  ASSERT_TRUE(v.VariablenSteuern(&zeiger, 1));
  mw.schreiben = 0;
  mw.lesen = 1;
  std::vector<std::uint8_t> puffer(platform::kMpiDatenPuffer);
  int laenge = 0;
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, &zeiger, &status, 1),
            platform::kMpiOk);
  ASSERT_NE(platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
                v.Handle(), std::span(puffer.data(), static_cast<std::size_t>(laenge)), &zeiger, 1),
            0);
  EXPECT_EQ(mw.wertGelesen, 0x1003u);
  v.VerbindungAbbauen();
  EXPECT_EQ(adapter_.Fehler(), 0) << "protocol errors the emulated adapter counted";
}

// A wrong address waits out the adapter's time-out for each attempt of the test: the serial
// adapter's is the shortest (2 s), the others' are tested in the connection's own tests.
class AdapterDialogFalscheAdresse : public AdapterDialogTest {};

TEST_P(AdapterDialogFalscheAdresse, FalscheAdresseImTestknopf) {
  // While the test waits out the adapter, the GUI thread keeps serving its timers.
  EXPECT_GT(testhilfe::GuiTakteWaehrend([&] { Testen(7); }), 10) << "the GUI thread waited for the adapter";
  ASSERT_FALSE(seam.meldungen.empty());
  EXPECT_EQ(seam.Nummern().front(), 1576);
  EXPECT_EQ(seam.meldungen.front().text, core::SprachTextF(1576, 7));
  EXPECT_EQ(adapter_.Fehler(), 0);
}

// Closing a connection takes leave of the station (and of the bus, where the adapter has one) and
// waits for the adapter's answers, which a silent adapter never gives: every dialog and every
// start or preparation of a recording that closes on the GUI thread keeps serving its timers
// meanwhile.
class AdapterSchliessen : public AdapterDialogTest {
 protected:
  // The record of the kind for the controller at address 2 behind the emulated adapter.
  void SatzEinrichten() {
    switch (GetParam()) {
      case WegS7NetLinkPro:
        satz_->netLinkProIp = "127.0.0.1";
        satz_->netLinkProPort = adapter_.Port();
        satz_->netLinkProCpuAdresse = 2;
        satz_->netLinkProPgAdresse = 0;
        satz_->netLinkProHsa = 31;
        break;
      case WegS7NetLink:
        satz_->ipAdresse = "127.0.0.1";
        break;
      default:
        satz_->com = 2;
        satz_->baudrate = 38400;
        break;
    }
    satz_->mpiPlcAdresse = 2;
    satz_->mpiPcAdresse = 0;
    satz_->mpiHoechsteAdresse = 31;
  }
};

TEST_P(AdapterSchliessen, VerbindungAbbauenWartetNebenDemGuiFaden) {
  SatzEinrichten();
  VerbindungClass v;
  v.InstanzAnlegen(satz_);
  // Each answer of the leave is waited for 300 ms.
  platform::MPI_V2_SetTimeOut_RS232(v.Handle(), 300);
  platform::MPI_V2_SetNetLinkTimeOutLesen(v.Handle(), 300000);
  platform::MPI_V2_SetNetLinkProTimeOutLesen(v.Handle(), 300000);
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << ::testing::PrintToString(seam.Nummern());
  ASSERT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
  const int takte = testhilfe::GuiTakteWaehrend([&] { EXPECT_TRUE(v.VerbindungAbbauen()); });
  EXPECT_FALSE(v.Verbunden());
  EXPECT_GT(takte, 10) << "the GUI thread waited for the adapter to take its leave";
}

// While the GUI thread waits for a close to the serial adapter, a timer connects a second object on
// the same port: of the same record (a start after a check, say) or of a second record for the
// same adapter. The adapter holds back its answer to the close's first frame, so the close is
// still waiting for it when the timer fires: the connect waits for the close to end, the adapter
// sees no frame of the new link inside the old one's goodbye, and the new link works.
class AdapterNeuVerbindenWaehrendDesSchliessens : public AdapterDialogTest {
 protected:
  void SatzEinrichten(VerbindungsDaten& satz) {
    satz.com = 2;
    satz.baudrate = 38400;
    satz.mpiPlcAdresse = 2;
    satz.mpiPcAdresse = 0;
    satz.mpiHoechsteAdresse = 31;
  }
  void Pruefen(VerbindungsDaten& zweiterSatz) {
    SatzEinrichten(*satz_);
    SatzEinrichten(zweiterSatz);
    VerbindungClass alt, neu;
    alt.InstanzAnlegen(satz_);
    neu.InstanzAnlegen(&zweiterSatz);
    ASSERT_TRUE(alt.VerbindungAufbauen(true, false, 1)) << ::testing::PrintToString(seam.Nummern());
    ASSERT_EQ(adapter_.Fehler(), 0);
    // The adapter holds its answers back, so the close is still waiting for the first one when
    // the timer fires; the new link gets them at once again.
    ASSERT_EQ(adapter_.Befehl("LANGSAM 300"), "OK LANGSAM 300");
    bool waehrendDesSchliessens = false, verbunden = false, gelesen = false, run = false;
    QTimer spaeter;
    spaeter.setSingleShot(true);
    QObject::connect(&spaeter, &QTimer::timeout, [&] {
      waehrendDesSchliessens = core::HintergrundTiefe() > 0;
      EXPECT_EQ(adapter_.Befehl("LANGSAM 0"), "OK LANGSAM 0");
      verbunden = neu.VerbindungAufbauen(true, false, 1);
      if (verbunden) core::ImHintergrund([&] { gelesen = neu.BetriebszustandLesen(&run); });
    });
    spaeter.start(0);
    EXPECT_TRUE(alt.VerbindungAbbauen());
    ASSERT_TRUE(waehrendDesSchliessens) << "the timer did not fire while the close waited for the adapter";
    EXPECT_FALSE(alt.Verbunden());
    EXPECT_TRUE(verbunden) << ::testing::PrintToString(seam.Nummern());
    EXPECT_TRUE(gelesen);
    EXPECT_TRUE(run);
    EXPECT_EQ(adapter_.Fehler(), 0) << "the adapter saw the new link's frames inside the old one's goodbye";
    EXPECT_TRUE(neu.VerbindungAbbauen());
    EXPECT_EQ(adapter_.Fehler(), 0);
  }
};

TEST_P(AdapterNeuVerbindenWaehrendDesSchliessens, DerselbeSatzVerbindetErstNachDemAbschied) { Pruefen(*satz_); }

TEST_P(AdapterNeuVerbindenWaehrendDesSchliessens, EinZweiterSatzAmSelbenPortVerbindetErstNachDemAbschied) {
  VerbindungsDaten zweiter = NeueVerbindungsDaten("Zweiter", WegS7RS232);
  Pruefen(zweiter);
}

// The node list of the NetLink PRO dialog takes the PC onto the bus, lists the stations and leaves
// the bus again when the list closes.
class AdapterKnotenliste : public AdapterSchliessen {};

TEST_P(AdapterKnotenliste, VerlaesstDenBusNebenDemGuiFaden) {
  TDialogNetLinkProGrdEinstellungen d(nullptr, satz_);
  for (int k = 0; k < 4; ++k) d.eIp.e[k]->setText(k == 0 ? "127" : k == 3 ? "1" : "0");
  d.eCpuAdresse->setText("2");
  d.PortAdresseCheckBox->click();
  d.ePort->setText(QString::number(adapter_.Port()));
  int takte = 0;
  QTimer uhr;
  QObject::connect(&uhr, &QTimer::timeout, [&] { ++takte; });
  uhr.start(10);
  // Once the list stands, the adapter falls silent and the list is closed: from then on only the
  // leave of the bus is waited for.
  bool gezeigt = false;
  QTimer waechter;
  QObject::connect(&waechter, &QTimer::timeout, [&] {
    auto* liste = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (liste == nullptr || core::HintergrundTiefe() > 0) return;
    waechter.stop();
    gezeigt = true;
    EXPECT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
    takte = 0;
    liste->reject();
  });
  waechter.start(5);
  d.ErreichbTeilnehmerButtonClick();
  uhr.stop();
  ASSERT_TRUE(gezeigt) << ::testing::PrintToString(seam.Nummern());
  EXPECT_GT(takte, 10) << "the GUI thread waited for the adapter to answer the leave of the bus";
}

INSTANTIATE_TEST_SUITE_P(Arten, AdapterSchliessen, ::testing::Values(WegS7NetLinkPro, WegS7NetLink, WegS7RS232),
                         [](const ::testing::TestParamInfo<Verbindungsweg>& i) {
                           return i.param == WegS7NetLinkPro ? "NetLinkPro" : i.param == WegS7NetLink ? "NetLink" : "PcAdapter";
                         });
// A service that finds the controller protected asks for its password, also from work beside the
// GUI thread (the cycle-exact preparation starts and stops the controller there, the start of a
// recording checks the password there): the prompt is the GUI thread's dialog, and the work goes
// on with what was typed.
class PasswortAbfrageTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG)) UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    ordner_ = fs::temp_directory_path() / ("mpipasswort_" + std::to_string(::getpid()));
    fs::remove_all(ordner_);
    fs::create_directories(ordner_);
    ASSERT_TRUE(steuerung_.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", ordner_.string(), "--ip", "127.0.0.1", "--port",
                                    "0", "--zyklus-ms", "5", "--passwort", "geheim"}));
    PasswortAbfrageInstallieren();
  }
  void TearDown() override {
    PasswortAbfrageSetzen(nullptr);
    steuerung_.Beenden();
    if (!ordner_.empty()) fs::remove_all(ordner_);
  }
  testhilfe::SkriptSeam seam;
  fs::path ordner_;
  mpitest::Peer steuerung_;
};

TEST_F(PasswortAbfrageTest, AusDerHintergrundArbeitFragtDerGuiFaden) {
  VerbindungsDaten satz = NeueVerbindungsDaten("Presse", WegS7Ethernet);
  satz.ipAdresse = "127.0.0.1";
  satz.slot = 2;
  VerbindungClass v;
  v.InstanzAnlegen(&satz);
  platform::MPI_V2_RFC1006PortSetzen(v.Handle(), steuerung_.Port());
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << ::testing::PrintToString(seam.Nummern());
  bool aufDemGuiFaden = false;
  testhilfe::ModalWaechter waechter([&](QDialog* d) {
    aufDemGuiFaden = d->thread() == QCoreApplication::instance()->thread();
    auto* p = qobject_cast<TDlgPasswort2Form*>(d);
    ASSERT_NE(p, nullptr);
    p->ePasswort->setText("geheim");
    p->bOKClick();
  });
  bool ok = false;
  core::ImHintergrund([&] { ok = v.PasswortPruefen('W', &satz, false); });
  EXPECT_EQ(waechter.klasse, "plc::TDlgPasswort2Form");
  EXPECT_TRUE(aufDemGuiFaden);
  EXPECT_TRUE(ok) << ::testing::PrintToString(seam.Nummern());
  EXPECT_TRUE(v.PasswortAkzeptiert());
  v.VerbindungAbbauen();
}

INSTANTIATE_TEST_SUITE_P(Seriell, AdapterNeuVerbindenWaehrendDesSchliessens, ::testing::Values(WegS7RS232),
                         [](const ::testing::TestParamInfo<Verbindungsweg>&) { return std::string("PcAdapter"); });
INSTANTIATE_TEST_SUITE_P(NetLinkPro, AdapterKnotenliste, ::testing::Values(WegS7NetLinkPro),
                         [](const ::testing::TestParamInfo<Verbindungsweg>&) { return std::string("NetLinkPro"); });
INSTANTIATE_TEST_SUITE_P(Seriell, SeriellerKonverterImDialog, ::testing::Values(WegS7RS232),
                         [](const ::testing::TestParamInfo<Verbindungsweg>&) {
                           return std::string("PcAdapter");
                         });
INSTANTIATE_TEST_SUITE_P(Seriell, AdapterDialogFalscheAdresse, ::testing::Values(WegS7RS232),
                         [](const ::testing::TestParamInfo<Verbindungsweg>&) { return std::string("PcAdapter"); });
INSTANTIATE_TEST_SUITE_P(Arten, AdapterDialogTest, ::testing::Values(WegS7NetLinkPro, WegS7NetLink, WegS7RS232),
                         [](const ::testing::TestParamInfo<Verbindungsweg>& i) {
                           return i.param == WegS7NetLinkPro ? "NetLinkPro" : i.param == WegS7NetLink ? "NetLink" : "PcAdapter";
                         });

}  // namespace
