// The connection dialogs driven offscreen: the wizard from the manage dialog to the saved file,
// rename and delete, every settings dialog through its checks, test connections against the fake
// S7 server and against interfaces this system lacks, routing, the node picker, the stack viewer
// and the password prompt. Dialogs that open dialogs are answered through DialogAusfuehrerSetzen,
// boxes through the scripted seam, so no test ever waits on a modal window.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/FakeS7Server.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "PtyPaar.h"
#include "Seriell.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "VerbindungsDialogLogik.h"
#include "VerbindungsDialogeDlg.h"

namespace {

using namespace plc;
using Nummern = std::vector<int>;

class DialogTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    VerbindungsTabelleLeeren();
    std::filesystem::create_directories(VerbindungsOrdner());
    VerbindungWartenSetzen([](std::uint32_t) {});
    DialogAusfuehrerSetzen([this](QDialog& d) {
      geoeffnet.push_back(d.metaObject()->className());
      if (antworten.empty()) return static_cast<int>(QDialog::Rejected);
      auto antwort = std::move(antworten.front());
      antworten.pop_front();
      return antwort(d);
    });
  }
  void TearDown() override {
    DialogAusfuehrerSetzen(nullptr);
    VerbindungWartenSetzen(nullptr);
    TDlgSimaticNetEinstellungen::GeraeteQuelleSetzen(nullptr);
    VerbindungsTabelleLeeren();
  }
  int Anlegen(const std::string& name, std::uint8_t typ) {
    const int i = NeueVerbindungAnlegen(name, typ);
    EXPECT_TRUE(NeueVerbindungSpeichern(VerbindungsTabelle[i]));
    return i;
  }
  // The next modal dialog is answered by `f` on the dialog of type D.
  template <class D>
  void Antwort(std::function<int(D&)> f) {
    antworten.push_back([f](QDialog& d) {
      auto* dialog = qobject_cast<D*>(&d);
      EXPECT_NE(dialog, nullptr) << "another dialog opened: " << d.metaObject()->className();
      return dialog != nullptr ? f(*dialog) : static_cast<int>(QDialog::Rejected);
    });
  }

  testhilfe::SkriptSeam seam;
  std::deque<std::function<int(QDialog&)>> antworten;
  std::vector<std::string> geoeffnet;
};

void IpEintragen(IpFelder& f, std::array<const char*, 4> teile) {
  for (int i = 0; i < 4; ++i) f.e[i]->setText(teile[i]);
}

// ---- Wizard and manage dialog --------------------------------------------------------------

TEST_F(DialogTest, EthernetVerbindungImAssistentenAnlegen) {
  LastConnection = 0;
  TDlgVerbindungenVerwaltenForm verwalten(nullptr);
  Antwort<TDlgEditVerbindung1Form>([](TDlgEditVerbindung1Form& w) {
    w.eBezeichnung->setText("  Presse 1 ");
    w.cb->setCurrentText("S7-Ethernet");
    w.bWeiterClick();
    return w.result();
  });
  Antwort<TTDlgEthernetSetup>([](TTDlgEthernetSetup& d) {
    IpEintragen(d.eIp, {"192", "168", "000", "010"});
    d.eSlot->setText("3");
    d.bOKClick();
    return d.result();
  });
  verwalten.bNeueVerbindungClick();

  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"plc::TDlgEditVerbindung1Form", "plc::TTDlgEthernetSetup"}));
  EXPECT_TRUE(seam.meldungen.empty());
  ASSERT_EQ(AnzahlVerbindungen, 1);
  const VerbindungsDaten& satz = VerbindungsTabelle[0];
  EXPECT_EQ(satz.beschreibung, "Presse 1");
  EXPECT_EQ(satz.ipAdresse, "192.168.0.10") << "leading zeros are decimal";
  VerbindungsDaten gelesen;
  ASSERT_TRUE(VerbindungLesen(satz.dateiPfad, gelesen));
  EXPECT_EQ(gelesen.typ, WegS7Ethernet);
  EXPECT_EQ(gelesen.ipAdresse, "192.168.0.10");
  EXPECT_EQ(gelesen.slot, 3u);
  EXPECT_EQ(gelesen.connectionId, satz.connectionId);
  ASSERT_EQ(verwalten.sg->rowCount(), 1);
  EXPECT_EQ(verwalten.sg->item(0, 1)->text(), "Presse 1");
  EXPECT_EQ(verwalten.sg->item(0, 2)->text(), "S7-Ethernet");
  EXPECT_EQ(verwalten.GewaehlterIndex(), 0);
}

TEST_F(DialogTest, AssistentPrueftDenNamen) {
  Anlegen("Simulator", WegS7Simulator);
  TDlgEditVerbindung1Form w(nullptr);
  w.show();
  w.eBezeichnung->setText("   ");
  w.bWeiterClick();
  EXPECT_EQ(seam.Nummern(), Nummern{1329});
  EXPECT_TRUE(w.isVisible()) << "an empty name keeps the wizard open";
  w.eBezeichnung->setText("SIMULATOR");
  w.bWeiterClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1329, 1330}));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_EQ(AnzahlVerbindungen, 1);
  EXPECT_TRUE(geoeffnet.empty());
}

TEST_F(DialogTest, AbgebrochenerEinstellungsdialogLegtTrotzdemAn) {
  struct Fall {
    const char* art;
    const char* dialog;  // nullptr: no settings dialog
  };
  const Fall faelle[] = {
      {"S7-RS232", "plc::TFormSchnittstelleEinstellen"},
      {"S7-NetLink", "plc::TDlgNetLinkEinstellungenForm"},
      {"S7-NetLink-PRO", "plc::TDialogNetLinkProGrdEinstellungen"},
      {"S7-Ethernet", "plc::TTDlgEthernetSetup"},
      {"S5-RS232", "plc::TDlgS5RS232"},
      {"S7-Simulator", nullptr},
  };
  int n = 0;
  for (const Fall& f : faelle) {
    geoeffnet.clear();
    TDlgEditVerbindung1Form w(nullptr);
    ASSERT_NE(w.cb->findText(f.art), -1) << f.art;
    w.eBezeichnung->setText(QString("V%1").arg(n));
    w.cb->setCurrentText(f.art);
    w.bWeiterClick();  // every settings dialog is cancelled (no scripted answer)
    ASSERT_EQ(AnzahlVerbindungen, ++n) << f.art;
    const VerbindungsDaten& satz = VerbindungsTabelle[n - 1];
    EXPECT_EQ(VerbindungsTypName(satz.typ), std::string(f.art));
    EXPECT_TRUE(std::filesystem::exists(satz.dateiPfad)) << f.art;
    EXPECT_EQ(satz.ipAdresse, "000.000.000.000");
    EXPECT_EQ(satz.timeout, 2000u);
    EXPECT_EQ(geoeffnet, f.dialog ? std::vector<std::string>{f.dialog} : std::vector<std::string>{}) << f.art;
  }
  EXPECT_EQ(TDlgEditVerbindung1Form(nullptr).cb->findText("S7-SIMATIC Net"), -1) << "no SIMATIC NET here";
}

TEST_F(DialogTest, LoeschenFragtUndEntferntDieDatei) {
  Anlegen("A", WegS7Simulator);
  Anlegen("B", WegS7Ethernet);
  const std::string pfad = VerbindungsTabelle[1].dateiPfad;
  TDlgVerbindungenVerwaltenForm verwalten(nullptr);
  verwalten.ZeileWaehlen(1);
  verwalten.bVerbindungLoeschenClick();  // scripted No
  EXPECT_EQ(AnzahlVerbindungen, 2);
  seam.antworten.push_back(core::kIdYes);
  verwalten.ZeileWaehlen(1);
  verwalten.bVerbindungLoeschenClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1478, 1478}));
  EXPECT_EQ(AnzahlVerbindungen, 1);
  EXPECT_FALSE(std::filesystem::exists(pfad));
  EXPECT_EQ(verwalten.sg->rowCount(), 1);
  EXPECT_EQ(verwalten.lAnzahlVerbindungen->text().toStdString(), core::SprachTextF(1479, 1));
}

TEST_F(DialogTest, UmbenennenVerweigertVorhandenenNamen) {
  Anlegen("Presse", WegS7Ethernet);
  Anlegen("Band", WegS7Simulator);
  const std::string pfad = VerbindungsTabelle[1].dateiPfad;
  TDlgVerbindungenVerwaltenForm verwalten(nullptr);
  verwalten.ZeileWaehlen(1);
  // Empty asks again, an existing name (other case) is refused and asked again, then a new one.
  seam.eingaben = {std::string(""), std::string("PRESSE"), std::string("Band 2")};
  verwalten.bUmbenennenClick();
  EXPECT_EQ(seam.eingabeTitel.size(), 3u);
  EXPECT_EQ(seam.Nummern(), Nummern{9702});
  EXPECT_EQ(VerbindungsTabelle[1].beschreibung, "Band 2");
  EXPECT_EQ(verwalten.sg->item(1, 1)->text(), "Band 2");
  VerbindungsDaten gelesen;
  ASSERT_TRUE(VerbindungLesen(pfad, gelesen));
  EXPECT_EQ(gelesen.beschreibung, "Band 2");

  // Cancelled after a refused name: nothing changes.
  seam.eingaben = {std::string("presse"), std::nullopt};
  verwalten.ZeileWaehlen(1);
  verwalten.bUmbenennenClick();
  EXPECT_EQ(VerbindungsTabelle[1].beschreibung, "Band 2");
}

TEST_F(DialogTest, BearbeitenZeigtDenDialogDerArtUndSchreibt) {
  Anlegen("Sim", WegS7Simulator);
  const int e = Anlegen("Eth", WegS7Ethernet);
  TDlgVerbindungenVerwaltenForm verwalten(nullptr);
  verwalten.ZeileWaehlen(0);
  verwalten.bVerbindungBearbeitenClick();
  EXPECT_EQ(seam.Nummern(), Nummern{1477});
  EXPECT_TRUE(geoeffnet.empty());
  Antwort<TTDlgEthernetSetup>([](TTDlgEthernetSetup& d) {
    IpEintragen(d.eIp, {"10", "0", "0", "7"});
    d.bOKClick();
    return d.result();
  });
  verwalten.ZeileWaehlen(e);
  verwalten.bVerbindungBearbeitenClick();
  VerbindungsDaten gelesen;
  ASSERT_TRUE(VerbindungLesen(VerbindungsTabelle[e].dateiPfad, gelesen));
  EXPECT_EQ(gelesen.ipAdresse, "10.0.0.7");
}

// ---- Ethernet ------------------------------------------------------------------------------

TEST_F(DialogTest, EthernetTestGegenDenServerUndAbbruchStelltWiederHer) {
  s7test::FakeS7Server server;
  ASSERT_TRUE(server.Starten("127.0.0.1", 0));
  const int i = Anlegen("Eth", WegS7Ethernet);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  satz.ipAdresse = "10.9.9.9";
  satz.slot = 2;
  // An object of the test keeps the cached instance, whose port points at the fake server.
  VerbindungClass halter;
  halter.InstanzAnlegen(&satz);
  platform::MPI_V2_RFC1006PortSetzen(halter.Handle(), server.Port());

  TTDlgEthernetSetup d(nullptr, &satz);
  EXPECT_EQ(d.eIp.Texte(), (std::array<std::string, 4>{"10", "9", "9", "9"}));
  IpEintragen(d.eIp, {"127", "000", "000", "001"});
  d.eSlot->setText("0");
  d.cbS7_1200->click();
  EXPECT_FALSE(d.bRoutingEinstellungen->isEnabled());
  d.bTestVerbindungClick();
  EXPECT_EQ(seam.Nummern(), Nummern{1443});
  EXPECT_EQ(satz.ipAdresse, "127.0.0.1");

  server.Stoppen();
  d.bTestVerbindungClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1443, 1887}));

  d.bAbbuchClick();
  EXPECT_EQ(satz.ipAdresse, "10.9.9.9");
  EXPECT_EQ(satz.slot, 2u);
  EXPECT_EQ(satz.s71200, 0) << "the test wrote it; Cancel puts it back too";
}

// An address with a number above 255 or a slot outside 0..31 is refused with its text: OK keeps
// the dialog open and the test connects nowhere; the record keeps what it had.
TEST_F(DialogTest, EthernetUndNetLinkWeisenFalscheAdresseUndSteckplatzAb) {
  const int i = Anlegen("Eth", WegS7Ethernet);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  satz.ipAdresse = "10.9.9.9";
  satz.slot = 2;
  TTDlgEthernetSetup d(nullptr, &satz);
  IpEintragen(d.eIp, {"300", "0", "0", "1"});
  d.bOKClick();
  EXPECT_EQ(seam.Nummern(), Nummern{9651});
  EXPECT_NE(d.result(), QDialog::Accepted);
  d.bTestVerbindungClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{9651, 9651})) << "the test connects nowhere";
  IpEintragen(d.eIp, {"127", "0", "0", "1"});
  d.eSlot->setText("34");
  d.bOKClick();
  EXPECT_EQ(seam.Nummern().back(), 9652);
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(satz.ipAdresse, "10.9.9.9");
  EXPECT_EQ(satz.slot, 2u);
  d.eSlot->setText("3");
  d.bOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(satz.ipAdresse, "127.0.0.1");
  EXPECT_EQ(satz.slot, 3u);

  seam.meldungen.clear();
  const int n = Anlegen("NL", WegS7NetLink);
  VerbindungsTabelle[n].ipAdresse = "10.1.1.1";
  TDlgNetLinkEinstellungenForm nl(nullptr, &VerbindungsTabelle[n]);
  IpEintragen(nl.eIp, {"10", "1", "1", "256"});
  nl.bOKClick();
  nl.bTestverbindungClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{9651, 9651}));
  EXPECT_NE(nl.result(), QDialog::Accepted);
  EXPECT_EQ(VerbindungsTabelle[n].ipAdresse, "10.1.1.1");
}

// Connecting to an S5 controller waits on its serial line (here a port that cannot be opened,
// tried again after a pause): the GUI thread keeps serving its timers meanwhile.
TEST_F(DialogTest, S5VerbindenWartetNebenDemGuiFaden) {
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=/dev/zantro-kein-port\r\n");
  const int i = Anlegen("S5", WegS5RS232);
  VerbindungsTabelle[i].com = 3;
  VerbindungClass v;
  v.InstanzAnlegen(&VerbindungsTabelle[i]);
  const int takte = testhilfe::GuiTakteWaehrend([&] { EXPECT_FALSE(v.VerbindungAufbauen(true, true, 1)); });
  EXPECT_GT(takte, 10) << "the GUI thread waited for the serial line";
}

// Cancel puts the whole record back as it was when the dialog opened, also what a test wrote
// into it, for every kind; the manage dialog then writes nothing.
TEST_F(DialogTest, AbbruchNachDemTestStelltDenGanzenSatzWiederHer) {
  // COM3 names a device that is not there: no test reaches a controller.
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=/dev/zantro-kein-port\r\n");
  const int s5 = Anlegen("S5", WegS5RS232);
  VerbindungsTabelle[s5].timeout = 1000;
  VerbindungsTabelle[s5].com = 4;
  ASSERT_TRUE(VerbindungSchreiben(VerbindungsTabelle[s5].dateiPfad, VerbindungsTabelle[s5]));
  const std::string s5Datei = testhilfe::DateiLesen(VerbindungsTabelle[s5].dateiPfad);
  Antwort<TDlgS5RS232>([](TDlgS5RS232& d) {
    d.eTimeout->setText("4000");
    d.cbCom->setCurrentIndex(2);
    d.bTestverbindungClick();  // COM3: no AS511 answers there
    d.bAbbruchClick();
    return d.result();
  });
  TDlgVerbindungenVerwaltenForm verwalten(nullptr);
  verwalten.ZeileWaehlen(s5);
  verwalten.bVerbindungBearbeitenClick();
  EXPECT_EQ(VerbindungsTabelle[s5].timeout, 1000u);
  EXPECT_EQ(VerbindungsTabelle[s5].com, 4u);
  EXPECT_EQ(testhilfe::DateiLesen(VerbindungsTabelle[s5].dateiPfad), s5Datei);

  const int rs = Anlegen("RS", WegS7RS232);
  VerbindungsDaten& satz = VerbindungsTabelle[rs];
  satz.timeout = 2000;
  satz.com = 1;
  TFormSchnittstelleEinstellen d(nullptr, &satz);
  d.eTimeout->setText("500");
  d.cbCom->setCurrentIndex(2);
  d.bTestverbindungClick();
  EXPECT_EQ(satz.com, 3u) << "the test uses what the controls show";
  d.bAbbruchClick();
  EXPECT_EQ(satz.com, 1u);
  EXPECT_EQ(satz.timeout, 2000u);
}

// ---- The MPI adapters and SIMATIC NET ------------------------------------------------------

// A loopback port on which nothing listens.
std::uint16_t FreierPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_F(DialogTest, NetLinkDialog) {
  const int i = Anlegen("NL", WegS7NetLink);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  satz.mpiHoechsteAdresse = 126;
  satz.mpiPlcAdresse = 5;
  satz.ipAdresse = "10.1.1.1";
  TDlgNetLinkEinstellungenForm d(nullptr, &satz);
  EXPECT_EQ(d.cbHoechsteAdresse->currentText(), "15") << "the NetLink list offers 128, not 126";
  EXPECT_EQ(d.cbMpiPlc->currentText(), "5");
  // The NetLink's configuration tool is a Windows program: its button is off and says so.
  EXPECT_FALSE(d.bNetlink_Konfig->isEnabled());
  EXPECT_FALSE(d.bNetlink_Konfig->toolTip().isEmpty());
  EXPECT_EQ(d.bNetlink_Konfig->toolTip().toStdString(), core::SprachText(9470));
  IpEintragen(d.eIp, {"127", "0", "000", "001"});
  platform::komm::NetLinkPortSetzen(FreierPort());
  d.bTestverbindungClick();
  platform::komm::NetLinkPortSetzen(0);
  EXPECT_EQ(seam.Nummern(), Nummern{1161}) << "no NetLink answers there";
  EXPECT_EQ(satz.ipAdresse, "127.0.0.1");
  d.bAbbruchClick();
  EXPECT_EQ(satz.ipAdresse, "10.1.1.1");
  EXPECT_EQ(satz.mpiHoechsteAdresse, 126u);

  TDlgNetLinkEinstellungenForm ok(nullptr, &satz);
  ok.cbHoechsteAdresse->setCurrentIndex(3);
  ok.cbMpiPlc->setCurrentIndex(126);
  ok.bOKClick();
  EXPECT_EQ(satz.mpiHoechsteAdresse, 128u);
  EXPECT_EQ(satz.mpiPlcAdresse, 127u);
}

TEST_F(DialogTest, SerielleMpiSchnittstelle) {
  const int i = Anlegen("RS", WegS7RS232);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  satz.baudrate = 4711;
  satz.mpiHoechsteAdresse = 99;
  TFormSchnittstelleEinstellen d(nullptr, &satz);
  EXPECT_EQ(d.cbBaudrate->currentText(), "19200");
  EXPECT_EQ(d.cbHoechsteAdresse->currentText(), "31");
  EXPECT_EQ(d.BusBaudrate(), 187500u);
  // The adapter's protocol does not tell the station it is plugged into: Direct is off and says so.
  EXPECT_FALSE(d.bDirekt->isEnabled());
  EXPECT_EQ(d.bDirekt->toolTip().toStdString(), core::SprachText(9306));
  d.eTimeout->setText("500");
  d.cbCom->setCurrentIndex(2);
  // COM3 names a device that is not there: the port cannot be opened.
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=/dev/zantro-kein-port\r\n");
  d.bTestverbindungClick();
  ASSERT_FALSE(seam.meldungen.empty());
  EXPECT_EQ(seam.Nummern().back(), 1573);
  EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(1573, 3u));
  EXPECT_EQ(satz.timeout, 2000u);
  EXPECT_EQ(satz.com, 3u);
  const auto vorher = seam.meldungen.size();
  d.bErreichbareTClick();
  EXPECT_EQ(seam.Nummern().back(), 1573);
  EXPECT_GT(seam.meldungen.size(), vorher);
  EXPECT_TRUE(geoeffnet.empty()) << "no node picker without a bus";
  d.bOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The serial dialogs (serial MPI adapter and S5 link) show each COM port with the device it opens
// and say when that is missing; the chosen port's device is picked from those found or typed in.
// Reading the controls (OK, and a test, which opens what the settings name) writes the devices to
// the settings every user of the port reads; Cancel puts them back.
template <class D>
void ComGeraeteImDialog(VerbindungsDaten& satz, const std::string& ini) {
  testhilfe::PtyPaar usb;  // stands for a USB-serial converter
  ASSERT_TRUE(usb.Offen());
  const std::string fehlt = std::filesystem::path(ini).parent_path() / "ttyUSB9";
  const std::string vorher = "[SerialPorts]\r\nCOM3=" + fehlt + "\r\n";
  testhilfe::DateiSchreiben(ini, vorher);
  satz.com = 3;
  {
    D d(nullptr, &satz);
    ASSERT_EQ(d.cbCom->count(), 10);
    EXPECT_EQ(d.cbCom->currentIndex(), 2);
    EXPECT_EQ(d.cbCom->itemText(2).toStdString(), "COM3 (" + fehlt + " is missing)");
    EXPECT_EQ(d.cbGeraet->currentText().toStdString(), fehlt);
    EXPECT_EQ(d.cbGeraet->count(), static_cast<int>(platform::SerielleGeraeteSuchen("/dev").size()))
        << "the devices found are offered";
    EXPECT_EQ(d.comWahl.lComHinweis->text().toStdString(), core::SprachText(9304));
    d.cbGeraet->setEditText(QString::fromStdString(usb.Pfad()));
    EXPECT_EQ(d.cbCom->itemText(2).toStdString(), "COM3 (" + usb.Pfad() + ")");
    d.cbCom->setCurrentIndex(5);
    EXPECT_EQ(d.cbGeraet->currentText(), "/dev/ttyS5") << "COM6 shows its own device";
    d.cbGeraet->setEditText(" /dev/ttyACM3 ");
    EXPECT_EQ(d.cbCom->itemText(5).toStdString(), "COM6 (/dev/ttyACM3 is missing)");
    d.cbCom->setCurrentIndex(2);
    EXPECT_EQ(d.cbGeraet->currentText().toStdString(), usb.Pfad());
    ASSERT_TRUE(d.SteuerelementeLesen());
    EXPECT_EQ(testhilfe::DateiLesen(ini),
              "[SerialPorts]\r\nCOM3=" + usb.Pfad() + "\r\nCOM6=/dev/ttyACM3\r\n");
    d.bAbbruchClick();
    EXPECT_EQ(testhilfe::DateiLesen(ini), vorher);
  }
  D d(nullptr, &satz);
  d.cbCom->setCurrentIndex(6);
  d.cbGeraet->setEditText(QString::fromStdString(usb.Pfad()));
  d.cbCom->setCurrentIndex(2);
  d.cbGeraet->setEditText("");  // the default device again
  EXPECT_EQ(d.cbCom->itemText(2).toStdString().rfind("COM3 (/dev/ttyS2", 0), 0u);
  d.cbCom->setCurrentIndex(6);
  d.bOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(satz.com, 7u);
  EXPECT_EQ(testhilfe::DateiLesen(ini), "[SerialPorts]\r\nCOM7=" + usb.Pfad() + "\r\n");
  EXPECT_EQ(platform::SeriellerPortPfad(3), "/dev/ttyS2");
}

TEST_F(DialogTest, SerielleDialogeWaehlenDasGeraetJedesComPorts) {
  const std::string ini = umgebung.Pfad("Zantro-Analyzer.ini");
  ComGeraeteImDialog<TFormSchnittstelleEinstellen>(VerbindungsTabelle[Anlegen("RS", WegS7RS232)], ini);
  ComGeraeteImDialog<TDlgS5RS232>(VerbindungsTabelle[Anlegen("S5", WegS5RS232)], ini);
}

// A device that cannot be written to the settings keeps the dialog open with a box that names the
// settings file; a dialog that changes no device writes nothing and closes.
TEST_F(DialogTest, ComGeraetOhneSchreibbareEinstellungen) {
  const std::string ini = umgebung.Pfad("Zantro-Analyzer.ini");
  std::filesystem::create_directories(ini);  // a folder: the settings file cannot be written
  VerbindungsDaten& satz = VerbindungsTabelle[Anlegen("RS", WegS7RS232)];
  TFormSchnittstelleEinstellen d(nullptr, &satz);
  d.cbGeraet->setEditText("/dev/ttyUSB0");
  d.bOKClick();
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(seam.Nummern(), Nummern{9307});
  ASSERT_FALSE(seam.meldungen.empty());
  EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(9307, ini));
  d.cbGeraet->setEditText(QString::fromStdString(platform::SeriellerStandardPfad(d.comWahl.Com())));
  d.bOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(seam.Nummern(), Nummern{9307});
}

TEST_F(DialogTest, S5Zeitueberschreitung) {
  const int i = Anlegen("S5", WegS5RS232);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  satz.timeout = 1000;
  satz.com = 4;
  TDlgS5RS232 d(nullptr, &satz);
  EXPECT_EQ(d.eTimeout->text(), "2500");
  EXPECT_EQ(d.cbCom->currentIndex(), 3);
  EXPECT_EQ(d.lBaudrate->text(), "9600");
  d.eTimeout->setText("1000");
  d.bOKClick();
  EXPECT_EQ(satz.timeout, 2500u);
  EXPECT_EQ(satz.com, 4u);
}

TEST_F(DialogTest, NetLinkProPrueftVorDemSpeichern) {
  const int i = Anlegen("PRO", WegS7NetLinkPro);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  const VerbindungsDaten vorher = satz;
  TDialogNetLinkProGrdEinstellungen d(nullptr, &satz);
  EXPECT_FALSE(d.PortAdresseCheckBox->isChecked());
  EXPECT_FALSE(d.ePort->isEnabled());
  EXPECT_EQ(d.eTimeout->text(), "3000");
  EXPECT_EQ(d.BaudrateComboBox->currentText(), "187,5 kbit/s");
  EXPECT_FALSE(d.BusProfilComboBox->isEnabled());

  d.bOKClick();  // the address 0.0.0.0 of a new record
  EXPECT_EQ(seam.Nummern(), Nummern{1684});
  IpEintragen(d.eIp, {"127", "0", "0", "099"});
  d.eCpuAdresse->setText("200");
  d.bOKClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1684, 1685}));
  EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(1685, 0, 126));
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(satz.netLinkProIp, vorher.netLinkProIp) << "a failed check stores nothing";
  EXPECT_EQ(satz.netLinkProCpuAdresse, vorher.netLinkProCpuAdresse);

  d.eCpuAdresse->setText("3");
  d.eTimeout->setText("10000");
  d.KeineAutomatischeBaudratenDetektionCheckBox->click();
  EXPECT_TRUE(d.BusProfilComboBox->isEnabled());
  d.BusProfilComboBox->setCurrentIndex(1);
  d.BusProfilComboBoxChange();
  EXPECT_EQ(d.BaudrateComboBox->count(), 10);
  d.BaudrateComboBox->setCurrentIndex(2);  // 93,75 kbit/s
  d.PortAdresseCheckBox->click();
  d.ePort->setText("65535");
  d.bOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(satz.netLinkProIp, "127.0.0.99");
  EXPECT_EQ(satz.netLinkProCpuAdresse, 3);
  EXPECT_EQ(satz.netLinkProTimeout, 10000000u);
  EXPECT_EQ(satz.netLinkProPort, platform::MPI_V2_GetStdPortNummer_NetLinkPro());
  platform::NETLINKPRO_BUS_PARAM_STRUCT dp;
  platform::MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&dp, 6);
  EXPECT_EQ(satz.netLinkProBusParameter, dp);

  seam.meldungen.clear();
  d.ePort->setText(QString::number(FreierPort()));
  d.eIp.e[3]->setText("1");
  d.bTestverbindungClick();
  EXPECT_EQ(seam.Nummern().back(), 9705) << "no NetLink PRO answers there";
}

TEST_F(DialogTest, SimaticNetOhneSimaticNet) {
  const int i = Anlegen("Net", WegS7SimaticNet);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  TDlgSimaticNetEinstellungen::GeraeteQuelleSetzen(
      [] { return std::optional<std::string>("TCP/IP -> eth0"); });
  TDlgSimaticNetEinstellungen d(nullptr, &satz);
  EXPECT_EQ(seam.Nummern(), Nummern{1738});
  EXPECT_FALSE(d.bSimaticNet->isEnabled());
  EXPECT_FALSE(d.bTestverbindung->isEnabled()) << "SIMATIC NET is Windows software";
  EXPECT_FALSE(d.bErreichbareT->isEnabled());
  EXPECT_EQ(d.bTestverbindung->toolTip().toStdString(), core::SprachText(9708));
  EXPECT_EQ(d.lHinweise->text().toStdString(), core::SprachText(9708));
  EXPECT_TRUE(d.lEingestelltesGeraet->isHidden());
  d.Timer1Timer();
  EXPECT_FALSE(d.lEingestelltesGeraet->isHidden());
  EXPECT_EQ(d.lEingestelltesGeraet->text(), "TCP/IP -> eth0");
  EXPECT_TRUE(d.lEingestelltesGeraet->styleSheet().contains("red"));
  d.cbMpiPlc->setCurrentIndex(6);
  d.bTestverbindungClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1738, 1736, 9700}));
  EXPECT_EQ(seam.meldungen[1].text, core::SprachTextF(1736, 7u));
  d.bAbbruchClick();
  EXPECT_EQ(satz.mpiPlcAdresse, 2u);
}

// ---- Routing -------------------------------------------------------------------------------

TEST_F(DialogTest, RoutingPrueftBevorEsSchreibt) {
  const int i = Anlegen("Eth", WegS7Ethernet);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  const auto vorher = satz.routing;
  TDlgRoutingInformationenEinstellen d(nullptr, &satz);
  EXPECT_FALSE(d.cbSteckplatz->isEnabled());
  EXPECT_EQ(d.cbSteckplatz->currentText(), "2");
  EXPECT_EQ(d.eSubnetzHi->text(), "0000");
  d.cbAktiv->click();
  EXPECT_TRUE(d.cbSteckplatz->isEnabled());
  d.cbAnschlussTyp->setCurrentIndex(1);
  EXPECT_TRUE(d.cbAdr->isHidden());
  d.cbSteckplatz->setCurrentIndex(5);
  IpEintragen(d.eIP, {"0", "0", "0", "0"});
  d.bOkClick();
  d.eSubnetzHi->setText("1f");
  IpEintragen(d.eIP, {"10", "0", "0", "1"});
  d.bOkClick();
  d.eSubnetzHi->setText("0");
  d.bOkClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1763, 1764, 1766}));
  EXPECT_EQ(satz.routingAktiv, 0) << "a refused entry changes nothing";
  EXPECT_EQ(satz.routing.slot, vorher.slot);
  EXPECT_EQ(satz.routing.ipAdresse, vorher.ipAdresse);

  d.eSubnetzLo->setText("00FF");
  d.bOkClick();
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(satz.routingAktiv, 1);
  EXPECT_EQ(satz.routing.slot, 5);
  EXPECT_EQ(satz.routing.ipAdresse, "10.0.0.1");
  EXPECT_EQ(satz.routing.subnetzLo, 0x00FF);
  EXPECT_EQ(satz.routing.zielMpiDp, 0);
}

// The target's address row follows the connection type together with its caption: the IP
// address for TCP/IP, the MPI/DP address otherwise.
TEST_F(DialogTest, RoutingZeigtDieAdresszeileDesAnschlusstypsMitIhremTitel) {
  const int i = Anlegen("Eth", WegS7Ethernet);
  TDlgRoutingInformationenEinstellen d(nullptr, &VerbindungsTabelle[i]);
  d.show();
  const auto titelSichtbar = [&](int nr) {
    for (QLabel* l : d.findChildren<QLabel*>()) {
      if (l->text().toStdString() == core::SprachText(nr)) return l->isVisible();
    }
    ADD_FAILURE() << "no caption " << nr;
    return false;
  };
  for (const bool tcp : {false, true, false}) {
    SCOPED_TRACE(tcp ? "TCP/IP" : "MPI/DP");
    d.cbAnschlussTyp->setCurrentIndex(tcp ? 1 : 0);
    EXPECT_EQ(titelSichtbar(1758), tcp);
    EXPECT_EQ(d.eIP.e[0]->isVisible(), tcp);
    EXPECT_EQ(titelSichtbar(1757), !tcp);
    EXPECT_EQ(d.cbAdr->isVisible(), !tcp);
  }
}

TEST_F(DialogTest, RoutingAbbrechenAendertNichtsUndDasLabelFolgt) {
  const int i = Anlegen("NL", WegS7NetLink);
  VerbindungsDaten& satz = VerbindungsTabelle[i];
  TDlgNetLinkEinstellungenForm d(nullptr, &satz);
  EXPECT_EQ(d.lRouting->text().toStdString(), core::SprachText(1750));
  Antwort<TDlgRoutingInformationenEinstellen>([](TDlgRoutingInformationenEinstellen& r) {
    r.cbAktiv->click();
    r.eSubnetzHi->setText("0001");
    r.bAbbruch->click();
    return r.result();
  });
  d.bRoutingEinstellungenClick();
  EXPECT_EQ(satz.routingAktiv, 0);
  EXPECT_EQ(satz.routing.subnetzHi, 0);
  Antwort<TDlgRoutingInformationenEinstellen>([](TDlgRoutingInformationenEinstellen& r) {
    r.cbAktiv->click();
    r.eSubnetzHi->setText("0001");
    r.bOkClick();
    return r.result();
  });
  d.bRoutingEinstellungenClick();
  EXPECT_EQ(satz.routingAktiv, 1);
  EXPECT_EQ(d.lRouting->text().toStdString(), core::SprachText(1749));
  EXPECT_TRUE(d.lRouting->font().bold());
}

// ---- Node picker, stack viewer, password ---------------------------------------------------

TEST_F(DialogTest, TeilnehmerAuswaehlen) {
  int gewaehlt = -1;
  TDlgErreichbareTeilnehmer d(nullptr, nullptr, 0, &gewaehlt);
  EXPECT_EQ(d.ListBoxBst->item(0)->text(), "...");
  int lesungen = 0;
  d.LeserSetzen([&](std::uint8_t* status, int* direkt) {
    ++lesungen;
    std::fill(status, status + 10, 0x10);  // passive stations up to address 9, then the end
    status[0] = 0x30;
    status[2] = 0x30;
    status[5] = 0x10;
    status[9] = 0x30;
    *direkt = 9;
    return true;
  });
  d.ListeFuellen();
  d.ListeFuellen();
  EXPECT_EQ(lesungen, 1) << "filled once per opening";
  ASSERT_EQ(d.ListBoxBst->count(), 3);
  EXPECT_EQ(d.ListBoxBst->item(0)->text(), "MPI 0 (Pg)");
  EXPECT_EQ(d.ListBoxBst->item(2)->text(), "MPI 9 (Direct)");
  EXPECT_EQ(d.ListBoxBst->currentRow(), 0);
  d.ListBoxBst->setCurrentRow(2);
  d.bOKClick();
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(gewaehlt, 9);
}

TEST_F(DialogTest, StackAnzeigen) {
  std::string inhalt;
  for (const char* name : {"OB1", "FC7"}) {
    std::string s(kStackSatzGroesse, '\0');
    std::memcpy(s.data(), name, std::strlen(name));
    s[54] = name[1] == 'C' ? 44 : 0;
    s[60] = 0x13;
    inhalt += s;
  }
  const std::string pfad = umgebung.Pfad("x.bstack");
  testhilfe::DateiSchreiben(pfad, inhalt);
  TDlgBStackUStackForm d(nullptr, false, pfad);
  ASSERT_EQ(d.sgBStack->rowCount(), 2);
  EXPECT_EQ(d.sgBStack->item(1, 0)->text(), "FC7");
  d.sgBStack->setCurrentCell(1, 0);
  d.bUStackAnzeigenClick();
  const QString text = d.mDetails->toPlainText();
  EXPECT_TRUE(text.startsWith("1. DB:\tDB44")) << text.toStdString();
  EXPECT_TRUE(text.contains("POINTER=P#2.3"));

  const std::string s5 = umgebung.Pfad("s5.bstack");
  testhilfe::DateiSchreiben(s5, std::string("PB 1   \nFB 2\n") + std::string(1, '\0'));
  TDlgBStackUStackForm d5(nullptr, true, s5);
  EXPECT_TRUE(d5.sgBStack->isHidden());
  EXPECT_TRUE(d5.bUStackAnzeigen->isHidden());
  EXPECT_EQ(d5.mDetails->toPlainText(), "PB 1\nFB 2");
}

TEST_F(DialogTest, PasswortAbfrage) {
  VerbindungsDaten satz = NeueVerbindungsDaten("Presse", WegS7Ethernet);
  std::array<std::uint8_t, 8> passwort;
  passwort.fill(0x77);
  bool eingegeben = false;
  TDlgPasswort2Form d(nullptr, &satz, passwort.data(), &eingegeben);
  EXPECT_EQ(passwort, (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(d.lText->text().toStdString(), core::SprachTextF(2011, std::string("Presse")));
  EXPECT_EQ(d.ePasswort->echoMode(), QLineEdit::Password);
  d.ePasswort->setText("   ");
  d.bOKClick();
  EXPECT_EQ(d.result(), 0) << "blanks only keep the prompt open";
  EXPECT_FALSE(eingegeben);
  d.ePasswort->setText(" ge heim ");
  d.bOKClick();
  EXPECT_EQ(d.result(), 1);
  EXPECT_TRUE(eingegeben);
  std::array<std::uint8_t, 8> erwartet{};
  platform::MPI_V2_MPI_PasswortStringToBin("geheim", erwartet.data(), platform::kMpiPasswortKodierung);
  EXPECT_EQ(passwort, erwartet);

  TDlgPasswort2Form abbruch(nullptr, &satz, passwort.data(), &eingegeben);
  abbruch.bAbbruch->click();
  EXPECT_EQ(abbruch.result(), 2);
}

// Types `text` key by key into whichever widget has the focus.
void Tippen(const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
}

// An address typed as one text: each '.' moves on to the next field.
TEST_F(DialogTest, IpFelderNehmenPunkteAlsFeldwechsel) {
  const int i = Anlegen("Eth", WegS7Ethernet);
  TTDlgEthernetSetup d(nullptr, &VerbindungsTabelle[i]);
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.eIp.Leeren();
  d.eIp.e[0]->setFocus();
  Tippen("127.0.7.2");
  EXPECT_EQ(d.eIp.Texte(), (std::array<std::string, 4>{"127", "0", "7", "2"}));
  // A '.' selects the next field's text, so typing replaces it.
  d.eIp.e[0]->setFocus();
  d.eIp.e[0]->selectAll();
  Tippen("10.1");
  EXPECT_EQ(d.eIp.Texte(), (std::array<std::string, 4>{"10", "1", "7", "2"}));
}

}  // namespace
