#include "VerbindungsArtenDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "Dateihilfen.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungClass.h"
#include "VerbindungsDialogLogik.h"
#include "VerbindungsHilfsDlg.h"

namespace plc {

using namespace teile;

namespace {

// Texts of these dialogs that have no number of their own elsewhere.
constexpr int kTextNichtVerfuegbar = 9700;     // %s kind name
constexpr int kTextPgPcSchnittstelle = 9703;   // SIMATIC NET tool button
constexpr int kTextNetLinkKonfigFehlt = 9470;  // why the NetLink tool button is off
constexpr int kTextTestFehlgeschlagen = 9705;  // %s kind name
constexpr int kTextNurWindows = 9708;
constexpr int kTextEigeneIpAdressen = 9706;  // %s addresses (NetLink)

// The port list COM1..COM10 with port `com` (1-based) chosen.
QComboBox* ComListe(QWidget* eltern, std::uint32_t com) {
  auto* c = Liste(eltern, "cbCom");
  for (int i = 1; i <= 10; ++i) c->addItem(QString("COM%1").arg(i));
  c->setCurrentIndex(std::clamp(static_cast<int>(com) - 1, -1, 9));
  return c;
}

std::string LokaleAdressenText() {
  std::vector<std::string> liste;
  core::LokaleIpAdressen(liste);
  std::string text;
  for (const auto& a : liste) {
    if (!text.empty()) text += ';';
    text += a;
  }
  return text;
}

// The message for a failed test of a kind whose transport does not exist on this system.
bool NichtVerfuegbarMelden(const VerbindungsDaten& satz, const VerbindungClass& v) {
  if (!SchnittstelleNichtVerfuegbar(satz.typ, v.LetztesErgebnis(), SimaticNetVorhanden)) return false;
  core::FehlerMeldungNr(kTextNichtVerfuegbar, std::string(VerbindungsTypName(satz.typ)));
  return true;
}

std::unique_ptr<VerbindungClass> NeueVerbindung(VerbindungsDaten* satz) {
  auto v = std::make_unique<VerbindungClass>();
  v->InstanzAnlegen(satz);
  return v;
}

// The node picker for a connected object; the chosen address or nothing.
std::optional<int> KnotenWaehlen(QWidget* owner, VerbindungClass* v, int eigene) {
  int gewaehlt = -1;
  TDlgErreichbareTeilnehmer d(owner, v, eigene, &gewaehlt);
  if (DialogModal(d) == 1 && gewaehlt >= 0) return gewaehlt;
  return std::nullopt;
}

void RoutingDialog(QWidget* owner, VerbindungsDaten* satz, QLabel* label) {
  TDlgRoutingInformationenEinstellen d(owner, satz);
  DialogModal(d);
  RoutingLabelSetzen(label, *satz);
}

// The routing button with its state label in front of it.
QHBoxLayout* RoutingZeile(QWidget* eltern, const VerbindungsDaten& satz, QPushButton*& knopf,
                          QLabel*& label) {
  knopf = Knopf(eltern, 1751, "bRoutingEinstellungen");
  label = new QLabel(eltern);
  label->setObjectName("lRouting");
  RoutingLabelSetzen(label, satz);
  auto* zeile = KnopfLeiste({knopf});
  zeile->insertWidget(0, label);
  return zeile;
}

template <class Dialog>
int EinstellungenZeigen(QWidget* owner, VerbindungsDaten& satz) {
  Dialog d(owner, &satz);
  return DialogModal(d);
}

}  // namespace

int EinstellungsDialogAusfuehren(QWidget* owner, VerbindungsDaten& satz) {
  switch (satz.typ) {
    case WegS7RS232:
      return EinstellungenZeigen<TFormSchnittstelleEinstellen>(owner, satz);
    case WegS7NetLink:
      return EinstellungenZeigen<TDlgNetLinkEinstellungenForm>(owner, satz);
    case WegS7Ethernet:
      return EinstellungenZeigen<TTDlgEthernetSetup>(owner, satz);
    case WegS5RS232:
      return EinstellungenZeigen<TDlgS5RS232>(owner, satz);
    case WegS7NetLinkPro:
      return EinstellungenZeigen<TDialogNetLinkProGrdEinstellungen>(owner, satz);
    case WegS7SimaticNet:
      return EinstellungenZeigen<TDlgSimaticNetEinstellungen>(owner, satz);
    default:
      return -1;
  }
}

// ---- Serial MPI adapter ------------------------------------------------------------------------

TFormSchnittstelleEinstellen::TFormSchnittstelleEinstellen(QWidget* owner, VerbindungsDaten* satz)
    : QDialog(owner), satz_(satz), verbindung_(NeueVerbindung(satz)) {
  setWindowTitle(T(1429));
  setObjectName("FormSchnittstelleEinstellen");
  auto* haupt = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbCom = ComListe(this, satz->com);
  form->addRow(T(1430), cbCom);
  cbBaudrate = WerteListe(this, "cbBaudrate", kSeriellBaudraten);
  cbBaudrate->setCurrentIndex(ListenPosition(kSeriellBaudraten, satz->baudrate, 0));
  form->addRow(T(1431), cbBaudrate);
  eMpiPc = Feld(this, "eMpiPc", QString::number(satz->mpiPcAdresse));
  form->addRow(T(1432), eMpiPc);
  eMpiPlc = Feld(this, "eMpiPlc", QString::number(satz->mpiPlcAdresse));
  form->addRow(T(1409), eMpiPlc);
  cbHoechsteAdresse = WerteListe(this, "cbHoechsteAdresse", kSeriellHoechsteAdressen);
  cbHoechsteAdresse->setCurrentIndex(ListenPosition(kSeriellHoechsteAdressen, satz->mpiHoechsteAdresse, 1));
  form->addRow(T(1433), cbHoechsteAdresse);
  cbBusBaudrate = WerteListe(this, "cbBusBaudrate", kMpiBusBaudraten);
  cbBusBaudrate->setCurrentIndex(1);
  form->addRow(T(1434), cbBusBaudrate);
  eTimeout = Feld(this, "eTimeout", QString::number(satz->timeout));
  form->addRow(T(1435), eTimeout);
  haupt->addLayout(form);
  auto* hinweis = new QLabel(T(1440), this);
  hinweis->setObjectName("lHinweis");
  haupt->addWidget(hinweis);
  bTestverbindung = Knopf(this, 1336, "bTestverbindung");
  bErreichbareT = Knopf(this, 1436, "bErreichbareT");
  bDirekt = Knopf(this, 1437, "bDirekt");
  auto* dienste = KnopfLeiste({bTestverbindung, bErreichbareT, bDirekt});
  haupt->addLayout(dienste);
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1214, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch, bHilfe}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgS7RS232Settings.htm"); });
  connect(bTestverbindung, &QPushButton::clicked, this, [this] { bTestverbindungClick(); });
  connect(bErreichbareT, &QPushButton::clicked, this, [this] { bErreichbareTClick(); });
  connect(bDirekt, &QPushButton::clicked, this, [this] { bDirektClick(); });
}

TFormSchnittstelleEinstellen::~TFormSchnittstelleEinstellen() { verbindung_->VerbindungAbbauen(); }

std::uint32_t TFormSchnittstelleEinstellen::BusBaudrate() const {
  return ListenWert(kMpiBusBaudraten, cbBusBaudrate->currentIndex(), 187500);
}

void TFormSchnittstelleEinstellen::SteuerelementeLesen() {
  SeriellEingabe e;
  e.comPosition = cbCom->currentIndex();
  e.baudPosition = cbBaudrate->currentIndex();
  e.pcAdresse = S(eMpiPc->text());
  e.plcAdresse = S(eMpiPlc->text());
  e.hoechstePosition = cbHoechsteAdresse->currentIndex();
  e.timeout = S(eTimeout->text());
  SeriellUebernehmen(e, *satz_);
  eTimeout->setText(QString::number(satz_->timeout));
}

void TFormSchnittstelleEinstellen::bOKClick() {
  SteuerelementeLesen();
  accept();
}

void TFormSchnittstelleEinstellen::bTestverbindungClick() {
  verbindung_->VerbindungAbbauen();
  SteuerelementeLesen();
  if (verbindung_->SchnittstelleOeffnen() && verbindung_->KommunikationZumAGAufbauen(true)) {
    verbindung_->VerbindungAbbauen();
    core::InfoMeldungNr(1443);
  } else {
    NichtVerfuegbarMelden(*satz_, *verbindung_);
  }
  verbindung_->VerbindungAbbauen();
}

bool TFormSchnittstelleEinstellen::BusStarten() {
  verbindung_->VerbindungAbbauen();
  SteuerelementeLesen();
  if (verbindung_->SchnittstelleOeffnen() && verbindung_->KommunikationZumAGAufbauen(false)) return true;
  NichtVerfuegbarMelden(*satz_, *verbindung_);
  verbindung_->VerbindungAbbauen();
  return false;
}

void TFormSchnittstelleEinstellen::bErreichbareTClick() {
  if (!BusStarten()) return;
  if (auto a = KnotenWaehlen(this, verbindung_.get(), static_cast<int>(satz_->mpiPcAdresse))) {
    eMpiPlc->setText(QString::number(*a));
  }
  verbindung_->VerbindungAbbauen();
}

void TFormSchnittstelleEinstellen::bDirektClick() {
  if (!BusStarten()) return;
  std::array<std::uint8_t, 500> status;
  status.fill(0xFF);
  int direkt = 255;
  if (verbindung_->ErreichbareTeilnehmerLesen(status.data(), &direkt) && direkt >= 0 && direkt <= 125) {
    eMpiPlc->setText(QString::number(direkt));
  }
  verbindung_->VerbindungAbbauen();
}

void TFormSchnittstelleEinstellen::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgS7RS232Settings.htm");
  QDialog::keyPressEvent(ereignis);
}

// ---- NetLink -----------------------------------------------------------------------------------

TDlgNetLinkEinstellungenForm::TDlgNetLinkEinstellungenForm(QWidget* owner, VerbindungsDaten* satz)
    : QDialog(owner),
      satz_(satz),
      verbindung_(NeueVerbindung(satz)),
      altPlc_(satz->mpiPlcAdresse),
      altPc_(satz->mpiPcAdresse),
      altHoechste_(satz->mpiHoechsteAdresse),
      altIp_(satz->ipAdresse) {
  setWindowTitle(T(1404));
  setObjectName("DlgNetLinkEinstellungenForm");
  auto* haupt = new QVBoxLayout(this);
  lEigeneIp = new QLabel(Q(core::SprachTextF(kTextEigeneIpAdressen, LokaleAdressenText())), this);
  lEigeneIp->setObjectName("lEigeneIp");
  haupt->addWidget(lEigeneIp);
  auto* form = new QFormLayout;
  form->addRow(T(1405), IpZeile(this, eIp, "eIp", satz->ipAdresse));
  cbMpiPlc = AdressListe(this, "cbMpiPlc", 1, 127);
  cbMpiPlc->setCurrentIndex(static_cast<int>(satz->mpiPlcAdresse) - 1);
  form->addRow(T(1409), cbMpiPlc);
  cbHoechsteAdresse = WerteListe(this, "cbHoechsteAdresse", kNetLinkHoechsteAdressen);
  cbHoechsteAdresse->setCurrentIndex(ListenPosition(kNetLinkHoechsteAdressen, satz->mpiHoechsteAdresse, 0));
  form->addRow(T(1407), cbHoechsteAdresse);
  haupt->addLayout(form);
  haupt->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  bTestverbindung = Knopf(this, 1336, "bTestverbindung");
  bErreichbareT = Knopf(this, 1408, "bErreichbareT");
  bNetlink_Konfig = Knopf(this, 1410, "bNetlink_Konfig");
  // The NetLink's configuration tool is a Windows program; nothing here can start it.
  bNetlink_Konfig->setEnabled(false);
  bNetlink_Konfig->setToolTip(T(kTextNetLinkKonfigFehlt));
  haupt->addLayout(KnopfLeiste({bTestverbindung, bErreichbareT, bNetlink_Konfig}));
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1304, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch, bHilfe}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, [this] { bAbbruchClick(); });
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgNetlinkSettings.htm"); });
  connect(bTestverbindung, &QPushButton::clicked, this, [this] { bTestverbindungClick(); });
  connect(bErreichbareT, &QPushButton::clicked, this, [this] { bErreichbareTClick(); });
  connect(bNetlink_Konfig, &QPushButton::clicked, this, [this] { bNetlink_KonfigClick(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
}

TDlgNetLinkEinstellungenForm::~TDlgNetLinkEinstellungenForm() { verbindung_->VerbindungAbbauen(); }

void TDlgNetLinkEinstellungenForm::SteuerelementeLesen() {
  NetLinkEingabe e;
  e.ip = eIp.Texte();
  e.plcPosition = cbMpiPlc->currentIndex();
  e.hoechstePosition = cbHoechsteAdresse->currentIndex();
  NetLinkUebernehmen(e, *satz_);
}

void TDlgNetLinkEinstellungenForm::bOKClick() {
  SteuerelementeLesen();
  accept();
}

void TDlgNetLinkEinstellungenForm::bAbbruchClick() { reject(); }

void TDlgNetLinkEinstellungenForm::reject() {
  satz_->mpiPlcAdresse = altPlc_;
  satz_->mpiPcAdresse = altPc_;
  satz_->mpiHoechsteAdresse = altHoechste_;
  satz_->ipAdresse = altIp_;
  QDialog::reject();
}

void TDlgNetLinkEinstellungenForm::bTestverbindungClick() {
  SteuerelementeLesen();
  std::string text;
  if (verbindung_->Testverbindung(&text, false)) {
    core::InfoMeldungNr(1607, satz_->ipAdresse);
  } else if (!NichtVerfuegbarMelden(*satz_, *verbindung_)) {
    core::FehlerMeldungNr(1161, satz_->ipAdresse);
  }
}

void TDlgNetLinkEinstellungenForm::bErreichbareTClick() {
  SteuerelementeLesen();
  if (!verbindung_->VerbindungAufbauen(false, true, 3)) {
    NichtVerfuegbarMelden(*satz_, *verbindung_);
    return;
  }
  if (auto a = KnotenWaehlen(this, verbindung_.get(), static_cast<int>(satz_->mpiPcAdresse))) {
    if (*a >= 1 && *a <= 127) cbMpiPlc->setCurrentIndex(*a - 1);
  }
  verbindung_->VerbindungAbbauen();
}

void TDlgNetLinkEinstellungenForm::bNetlink_KonfigClick() { core::NetLinkKonfigStarten(); }

void TDlgNetLinkEinstellungenForm::bRoutingEinstellungenClick() { RoutingDialog(this, satz_, lRouting); }

void TDlgNetLinkEinstellungenForm::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgNetlinkSettings.htm");
  QDialog::keyPressEvent(ereignis);
}

// ---- Ethernet ----------------------------------------------------------------------------------

TTDlgEthernetSetup::TTDlgEthernetSetup(QWidget* owner, VerbindungsDaten* satz)
    : QDialog(owner), satz_(satz), altIp_(satz->ipAdresse), altSlot_(satz->slot) {
  setWindowTitle(T(1333));
  setObjectName("TDlgEthernetSetup");
  auto* haupt = new QVBoxLayout(this);
  lEigeneIp = new QLabel(Q(core::SprachTextF(1600, LokaleAdressenText())), this);
  lEigeneIp->setObjectName("lEigeneIp");
  lEigeneIp->setWordWrap(true);
  haupt->addWidget(lEigeneIp);
  auto* form = new QFormLayout;
  form->addRow(T(1334), IpZeile(this, eIp, "eIp", satz->ipAdresse));
  eSlot = Feld(this, "eSlot", QString::number(satz->slot));
  form->addRow(T(1335), eSlot);
  cbS7_1200 = new QCheckBox(T(2043), this);
  cbS7_1200->setObjectName("cbS7_1200");
  cbS7_1200->setChecked(satz->s71200 != 0);
  form->addRow(QString(), cbS7_1200);
  haupt->addLayout(form);
  haupt->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  bTestVerbindung = Knopf(this, 1336, "bTestVerbindung");
  haupt->addLayout(KnopfLeiste({bTestVerbindung}));
  bOK = OkKnopf(this, "bOK");
  bAbbuch = Knopf(this, 1304, "bAbbuch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOK, bAbbuch, bHilfe}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, [this] { bAbbuchClick(); });
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgEthernetSettings.htm"); });
  connect(bTestVerbindung, &QPushButton::clicked, this, [this] { bTestVerbindungClick(); });
  connect(cbS7_1200, &QCheckBox::clicked, this, [this] { cbS7_1200Click(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
  cbS7_1200Click();
}

void TTDlgEthernetSetup::SteuerelementeLesen() {
  EthernetEingabe e;
  e.ip = eIp.Texte();
  e.slot = S(eSlot->text());
  e.s71200 = cbS7_1200->isChecked();
  EthernetUebernehmen(e, *satz_);
}

void TTDlgEthernetSetup::bOKClick() {
  SteuerelementeLesen();
  accept();
}

void TTDlgEthernetSetup::bAbbuchClick() { reject(); }

void TTDlgEthernetSetup::reject() {
  satz_->ipAdresse = altIp_;
  satz_->slot = altSlot_;
  QDialog::reject();
}

void TTDlgEthernetSetup::bTestVerbindungClick() {
  SteuerelementeLesen();
  auto verbindung = NeueVerbindung(satz_);
  std::string text;
  if (verbindung->Testverbindung(&text, false)) {
    core::InfoMeldungNr(1443);
  } else {
    core::FehlerMeldungNr(1887);
  }
}

void TTDlgEthernetSetup::cbS7_1200Click() { bRoutingEinstellungen->setEnabled(!cbS7_1200->isChecked()); }

void TTDlgEthernetSetup::bRoutingEinstellungenClick() { RoutingDialog(this, satz_, lRouting); }

void TTDlgEthernetSetup::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgEthernetSettings.htm");
  QDialog::keyPressEvent(ereignis);
}

// ---- S5 serial ---------------------------------------------------------------------------------

TDlgS5RS232::TDlgS5RS232(QWidget* owner, VerbindungsDaten* satz) : QDialog(owner), satz_(satz) {
  setWindowTitle(T(1425));
  setObjectName("DlgS5RS232");
  auto* haupt = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbCom = ComListe(this, satz->com);
  form->addRow(T(1426), cbCom);
  lBaudrate = new QLabel("9600", this);
  lBaudrate->setObjectName("lBaudrate");
  form->addRow(T(1427), lBaudrate);
  eTimeout = Feld(this, "eTimeout", QString::number(S5TimeoutAnzeige(satz->timeout)));
  form->addRow(T(1428), eTimeout);
  haupt->addLayout(form);
  bTestverbindung = Knopf(this, 1336, "bTestverbindung");
  haupt->addLayout(KnopfLeiste({bTestverbindung}));
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1304, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch, bHilfe}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgS5Settings.htm"); });
  connect(bTestverbindung, &QPushButton::clicked, this, [this] { bTestverbindungClick(); });
}

void TDlgS5RS232::SteuerelementeLesen() {
  satz_->com = static_cast<std::uint32_t>(std::clamp(cbCom->currentIndex(), 0, 9) + 1);
  satz_->timeout = S5Timeout(S(eTimeout->text()));
}

void TDlgS5RS232::bOKClick() {
  SteuerelementeLesen();
  accept();
}

void TDlgS5RS232::bTestverbindungClick() {
  SteuerelementeLesen();
  auto verbindung = NeueVerbindung(satz_);
  std::string text;
  if (verbindung->Testverbindung(&text, false)) {
    core::InfoMeldungNr(1443);
  } else {
    core::FehlerMeldungNr(kTextTestFehlgeschlagen, std::string(VerbindungsTypName(satz_->typ)));
  }
}

void TDlgS5RS232::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgS5Settings.htm");
  QDialog::keyPressEvent(ereignis);
}

// ---- NetLink PRO -------------------------------------------------------------------------------

TDialogNetLinkProGrdEinstellungen::TDialogNetLinkProGrdEinstellungen(QWidget* owner, VerbindungsDaten* satz)
    : QDialog(owner), satz_(satz), verbindung_(NeueVerbindung(satz)) {
  platform::MPI_V2_NetLinkPro_BusParamStructKopieren(&busParameter_, &satz->netLinkProBusParameter);
  setWindowTitle(T(1687));
  setObjectName("DialogNetLinkProGrdEinstellungen");
  auto* haupt = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(T(1689), IpZeile(this, eIp, "eIp", satz->netLinkProIp));
  eCpuAdresse = Feld(this, "eCpuAdresse", QString::number(satz->netLinkProCpuAdresse));
  form->addRow(T(1690), eCpuAdresse);
  ePgAdresse = Feld(this, "ePgAdresse", QString::number(satz->netLinkProPgAdresse));
  form->addRow(T(1691), ePgAdresse);
  eTimeout = Feld(this, "eTimeout", QString::number(satz->netLinkProTimeout / 1000));
  form->addRow(T(1692), eTimeout);
  PortAdresseCheckBox = new QCheckBox(T(1697), this);
  PortAdresseCheckBox->setObjectName("PortAdresseCheckBox");
  PortAdresseCheckBox->setChecked(satz->netLinkProPort != platform::MPI_V2_GetStdPortNummer_NetLinkPro());
  ePort = Feld(this, "ePort", QString::number(satz->netLinkProPort));
  form->addRow(PortAdresseCheckBox, ePort);
  haupt->addLayout(form);

  auto* busGruppe = new QLabel(T(9707), this);
  busGruppe->setObjectName("lBusParameter");
  haupt->addWidget(busGruppe);
  auto* bus = new QFormLayout;
  KeineAutomatischeBaudratenDetektionCheckBox = new QCheckBox(T(1694), this);
  KeineAutomatischeBaudratenDetektionCheckBox->setObjectName("KeineAutomatischeBaudratenDetektionCheckBox");
  KeineAutomatischeBaudratenDetektionCheckBox->setChecked(satz->keineAutoBaudrate != 0);
  bus->addRow(KeineAutomatischeBaudratenDetektionCheckBox);
  BusProfilComboBox = Liste(this, "BusProfilComboBox");
  BusProfilComboBox->addItems({"MPI", "DP"});
  BusProfilComboBox->setCurrentIndex(busParameter_.busProfil == 0   ? 0
                                     : busParameter_.busProfil == 1 ? 1
                                                                    : -1);
  bus->addRow(T(1693), BusProfilComboBox);
  BaudrateComboBox = Liste(this, "BaudrateComboBox");
  bus->addRow(T(1695), BaudrateComboBox);
  HsaComboBox = WerteListe(this, "HsaComboBox", kNetLinkProHoechsteAdressen);
  HsaComboBox->setCurrentIndex(ListenPosition(kNetLinkProHoechsteAdressen, satz->netLinkProHsa, 1));
  bus->addRow(T(1696), HsaComboBox);
  haupt->addLayout(bus);
  BusProfilComboBoxChange();
  BaudrateComboBox->setCurrentIndex(
      NetLinkProBaudPosition(busParameter_.busProfil, busParameter_.baudratenCode));

  haupt->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  ErreichbTeilnehmerButton = Knopf(this, 1734, "ErreichbTeilnehmerButton");
  ErreichbTeilnehmerButton->setToolTip(T(1332));
  bTestverbindung = Knopf(this, 1336, "bTestverbindung");
  haupt->addLayout(KnopfLeiste({bTestverbindung, ErreichbTeilnehmerButton}));
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1214, "bAbbruch");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch}));

  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(ErreichbTeilnehmerButton, &QPushButton::clicked, this, [this] { ErreichbTeilnehmerButtonClick(); });
  connect(bTestverbindung, &QPushButton::clicked, this, [this] { bTestverbindungClick(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
  connect(BusProfilComboBox, &QComboBox::activated, this, [this] { BusProfilComboBoxChange(); });
  connect(KeineAutomatischeBaudratenDetektionCheckBox, &QCheckBox::clicked, this,
          [this] { KeineAutomatischeBaudratenDetektionCheckBoxClick(); });
  connect(PortAdresseCheckBox, &QCheckBox::clicked, this, [this] { PortAdresseCheckBoxClick(); });
  KeineAutomatischeBaudratenDetektionCheckBoxClick();
  PortAdresseCheckBoxClick();
}

TDialogNetLinkProGrdEinstellungen::~TDialogNetLinkProGrdEinstellungen() { verbindung_->VerbindungAbbauen(); }

void TDialogNetLinkProGrdEinstellungen::BusProfilComboBoxChange() {
  BaudrateComboBox->clear();
  for (const BaudEintrag& b : NetLinkProBaudraten(BusProfilComboBox->currentIndex())) {
    BaudrateComboBox->addItem(b.text);
  }
}

void TDialogNetLinkProGrdEinstellungen::KeineAutomatischeBaudratenDetektionCheckBoxClick() {
  const bool an = KeineAutomatischeBaudratenDetektionCheckBox->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(BusProfilComboBox), static_cast<QWidget*>(BaudrateComboBox),
                     static_cast<QWidget*>(HsaComboBox)}) {
    w->setEnabled(an);
  }
}

void TDialogNetLinkProGrdEinstellungen::PortAdresseCheckBoxClick() {
  if (!PortAdresseCheckBox->isChecked()) {
    ePort->setText(QString::number(platform::MPI_V2_GetStdPortNummer_NetLinkPro()));
  }
  ePort->setEnabled(PortAdresseCheckBox->isChecked());
}

bool TDialogNetLinkProGrdEinstellungen::PruefenUndSpeichern() {
  NetLinkProEingabe e;
  e.ip = eIp.Texte();
  e.cpuAdresse = S(eCpuAdresse->text());
  e.pgAdresse = S(ePgAdresse->text());
  e.timeoutMs = S(eTimeout->text());
  e.profilPosition = BusProfilComboBox->currentIndex();
  e.keineAutoBaudrate = KeineAutomatischeBaudratenDetektionCheckBox->isChecked();
  e.baudPosition = BaudrateComboBox->currentIndex();
  e.hsaPosition = HsaComboBox->currentIndex();
  e.eigenerPort = PortAdresseCheckBox->isChecked();
  e.port = S(ePort->text());
  NetLinkProWerte werte;
  if (const auto fehler = NetLinkProPruefen(e, werte)) {
    if (*fehler == 1685) {
      core::FehlerMeldungNr(1685, 0, 126);
    } else {
      core::FehlerMeldungNr(*fehler);
    }
    return false;
  }
  NetLinkProSpeichern(werte, busParameter_, *satz_);
  platform::MPI_V2_NetLinkPro_BusParamStructKopieren(&busParameter_, &satz_->netLinkProBusParameter);
  return true;
}

void TDialogNetLinkProGrdEinstellungen::bOKClick() {
  setResult(0);
  if (PruefenUndSpeichern()) accept();
}

void TDialogNetLinkProGrdEinstellungen::ErreichbTeilnehmerButtonClick() {
  if (!PruefenUndSpeichern()) return;
  verbindung_->VerbindungAbbauen();
  if (!verbindung_->VerbindungAufbauen(false, true, 3)) {
    NichtVerfuegbarMelden(*satz_, *verbindung_);
    return;
  }
  if (auto a = KnotenWaehlen(this, verbindung_.get(), satz_->netLinkProPgAdresse)) {
    eCpuAdresse->setText(QString::number(*a));
  }
  verbindung_->VerbindungAbbauen();
}

void TDialogNetLinkProGrdEinstellungen::bTestverbindungClick() {
  if (!PruefenUndSpeichern()) return;
  verbindung_->VerbindungAbbauen();
  std::string text;
  if (verbindung_->Testverbindung(&text, false)) {
    core::InfoMeldungNr(1443);
  } else if (!NichtVerfuegbarMelden(*satz_, *verbindung_)) {
    core::FehlerMeldungNr(kTextTestFehlgeschlagen, std::string(VerbindungsTypName(satz_->typ)));
  }
}

void TDialogNetLinkProGrdEinstellungen::bRoutingEinstellungenClick() { RoutingDialog(this, satz_, lRouting); }

// ---- SIMATIC NET -------------------------------------------------------------------------------

namespace {
std::function<std::optional<std::string>()>& GeraeteQuelle() {
  static std::function<std::optional<std::string>()> quelle;
  return quelle;
}
}  // namespace

void TDlgSimaticNetEinstellungen::GeraeteQuelleSetzen(std::function<std::optional<std::string>()> quelle) {
  GeraeteQuelle() = std::move(quelle);
}

TDlgSimaticNetEinstellungen::TDlgSimaticNetEinstellungen(QWidget* owner, VerbindungsDaten* satz)
    : QDialog(owner), satz_(satz), verbindung_(NeueVerbindung(satz)), altPlc_(satz->mpiPlcAdresse) {
  setWindowTitle(T(1733));
  setObjectName("DlgSimaticNetEinstellungen");
  auto* haupt = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbMpiPlc = AdressListe(this, "cbMpiPlc", 1, 127);
  cbMpiPlc->setCurrentIndex(static_cast<int>(satz->mpiPlcAdresse) - 1);
  form->addRow(T(1409), cbMpiPlc);
  haupt->addLayout(form);
  lAktuellesGeraet = new QLabel(T(1769), this);
  lAktuellesGeraet->setObjectName("lAktuellesGeraet");
  lEingestelltesGeraet = new QLabel(this);
  lEingestelltesGeraet->setObjectName("lEingestelltesGeraet");
  auto* geraet = new QHBoxLayout;
  geraet->addWidget(lAktuellesGeraet);
  geraet->addWidget(lEingestelltesGeraet, 1);
  haupt->addLayout(geraet);
  lAktuellesGeraet->hide();
  lEingestelltesGeraet->hide();
  lHinweise = new QLabel(T(1770), this);
  lHinweise->setObjectName("lHinweise");
  lHinweise->setWordWrap(true);
  haupt->addWidget(lHinweise);
  haupt->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  bTestverbindung = Knopf(this, 1336, "bTestverbindung");
  bErreichbareT = Knopf(this, 1734, "bErreichbareT");
  bSimaticNet = Knopf(this, kTextPgPcSchnittstelle, "bSimaticNet");
  // The PG/PC interface tool belongs to the SIMATIC NET software, which this system lacks.
  bSimaticNet->setEnabled(false);
  if (!SimaticNetVorhanden) {
    // SIMATIC NET is Windows software: nothing here can test or list its connections.
    lHinweise->setText(T(kTextNurWindows));
    for (QPushButton* k : {bTestverbindung, bErreichbareT, bSimaticNet}) {
      k->setEnabled(false);
      k->setToolTip(T(kTextNurWindows));
    }
  }
  haupt->addLayout(KnopfLeiste({bTestverbindung, bErreichbareT, bSimaticNet}));
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1304, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch, bHilfe}));
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, [this] { bAbbruchClick(); });
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgSimaticNetSettings.htm"); });
  connect(bTestverbindung, &QPushButton::clicked, this, [this] { bTestverbindungClick(); });
  connect(bErreichbareT, &QPushButton::clicked, this, [this] { bErreichbareTClick(); });
  connect(bSimaticNet, &QPushButton::clicked, this, [this] { bSimaticNetClick(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
}

TDlgSimaticNetEinstellungen::~TDlgSimaticNetEinstellungen() { verbindung_->VerbindungAbbauen(); }

void TDlgSimaticNetEinstellungen::SteuerelementeLesen() {
  satz_->mpiPlcAdresse = static_cast<std::uint32_t>(std::clamp(cbMpiPlc->currentIndex(), 0, 126) + 1);
}

void TDlgSimaticNetEinstellungen::bOKClick() {
  SteuerelementeLesen();
  accept();
}

void TDlgSimaticNetEinstellungen::bAbbruchClick() { reject(); }

void TDlgSimaticNetEinstellungen::reject() {
  satz_->mpiPlcAdresse = altPlc_;
  QDialog::reject();
}

void TDlgSimaticNetEinstellungen::bTestverbindungClick() {
  SteuerelementeLesen();
  std::string text;
  if (verbindung_->Testverbindung(&text, false)) {
    core::InfoMeldungNr(1735, satz_->mpiPlcAdresse);
  } else {
    core::FehlerMeldungNr(1736, satz_->mpiPlcAdresse);
    NichtVerfuegbarMelden(*satz_, *verbindung_);
  }
}

void TDlgSimaticNetEinstellungen::bErreichbareTClick() {
  SteuerelementeLesen();
  if (!verbindung_->VerbindungAufbauen(false, true, 3)) {
    NichtVerfuegbarMelden(*satz_, *verbindung_);
    return;
  }
  if (auto a = KnotenWaehlen(this, verbindung_.get(), static_cast<int>(satz_->mpiPcAdresse))) {
    if (*a >= 1 && *a <= 127) cbMpiPlc->setCurrentIndex(*a - 1);
  }
  verbindung_->VerbindungAbbauen();
}

void TDlgSimaticNetEinstellungen::bSimaticNetClick() {
  // No PG/PC interface tool exists here; the button stays disabled.
}

void TDlgSimaticNetEinstellungen::bRoutingEinstellungenClick() { RoutingDialog(this, satz_, lRouting); }

void TDlgSimaticNetEinstellungen::Timer1Timer() {
  const auto geraet = GeraeteQuelle() ? GeraeteQuelle()() : std::nullopt;
  if (!geraet) return;
  lAktuellesGeraet->show();
  lEingestelltesGeraet->show();
  lEingestelltesGeraet->setText(Q(*geraet));
  const QString farbe = SimaticNetGeraetUngeeignet(*geraet) ? "red" : "black";
  lEingestelltesGeraet->setStyleSheet("color: " + farbe);
  lHinweise->setStyleSheet("color: " + farbe);
}

void TDlgSimaticNetEinstellungen::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgSimaticNetSettings.htm");
  QDialog::keyPressEvent(ereignis);
}


}  // namespace plc
