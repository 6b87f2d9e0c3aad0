#include "VerbindungsArtenDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "Dateihilfen.h"
#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Seriell.h"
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
constexpr int kTextGeraet = 9303;
constexpr int kTextComHinweis = 9304;
constexpr int kTextGeraetTipp = 9305;
constexpr int kTextKeinDirekt = 9306;
constexpr int kTextComNichtGespeichert = 9307;  // %s settings file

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

// The failure text of a test that names the record's kind.
void TestFehlgeschlagenMelden(const VerbindungsDaten& satz) {
  core::FehlerMeldungNr(kTextTestFehlgeschlagen, std::string(VerbindungsTypName(satz.typ)));
}

// The node picker for a connected object; the chosen address or nothing.
std::optional<int> KnotenWaehlen(QWidget* owner, VerbindungClass* v, int eigene) {
  int gewaehlt = -1;
  TDlgErreichbareTeilnehmer d(owner, v, eigene, &gewaehlt);
  if (DialogModal(d) == 1 && gewaehlt >= 0) return gewaehlt;
  return std::nullopt;
}

// The node picker of the kinds that connect through the communication library's transports: the
// chosen address 1..127 becomes the list's choice.
void KnotenInListeWaehlen(QWidget* owner, VerbindungsDaten& satz, VerbindungClass& v, QComboBox* liste) {
  if (!v.VerbindungAufbauen(false, true, 3)) {
    NichtVerfuegbarMelden(satz, v);
    return;
  }
  if (auto a = KnotenWaehlen(owner, &v, static_cast<int>(satz.mpiPcAdresse))) {
    if (*a >= 1 && *a <= 127) liste->setCurrentIndex(*a - 1);
  }
  v.VerbindungAbbauen();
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

void ComGeraetWahl::Aufbauen(QWidget* dialog, QFormLayout* form, int comText, std::uint32_t com) {
  cbCom = Liste(dialog, "cbCom");
  for (std::uint32_t i = 1; i <= kComAnzahl; ++i) cbCom->addItem(Q(ComEintragText(i, zuordnung.Geraet(i))));
  cbCom->setCurrentIndex(std::clamp(static_cast<int>(com) - 1, -1, static_cast<int>(kComAnzahl) - 1));
  form->addRow(T(comText), cbCom);
  cbGeraet = Liste(dialog, "cbGeraet");
  cbGeraet->setEditable(true);
  cbGeraet->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& pfad : platform::SerielleGeraeteSuchen("/dev")) cbGeraet->addItem(Q(pfad));
  cbGeraet->setToolTip(T(kTextGeraetTipp));
  cbGeraet->setEditText(Q(zuordnung.Geraet(Com())));
  form->addRow(T(kTextGeraet), cbGeraet);
  lComHinweis = new QLabel(T(kTextComHinweis), dialog);
  lComHinweis->setObjectName("lComHinweis");
  lComHinweis->setWordWrap(true);
  form->addRow(lComHinweis);
  // Another port shows its own device; a device picked or typed becomes the chosen port's.
  QObject::connect(cbCom, &QComboBox::currentIndexChanged, dialog, [this] {
    const QSignalBlocker sperre(cbGeraet);
    cbGeraet->setEditText(Q(zuordnung.Geraet(Com())));
  });
  QObject::connect(cbGeraet, &QComboBox::editTextChanged, dialog, [this](const QString& text) {
    const std::uint32_t c = Com();
    zuordnung.Setzen(c, S(text));
    cbCom->setItemText(static_cast<int>(c) - 1, Q(ComEintragText(c, zuordnung.Geraet(c))));
  });
}

std::uint32_t ComGeraetWahl::Com() const {
  return static_cast<std::uint32_t>(std::clamp(cbCom->currentIndex(), 0, static_cast<int>(kComAnzahl) - 1) +
                                    1);
}

bool ComGeraetWahl::Speichern() const {
  if (zuordnung.Speichern()) return true;
  core::FehlerMeldungNr(kTextComNichtGespeichert, platform::ProgrammOrdner() + "Zantro-Analyzer.ini");
  return false;
}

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
    : VerbindungsEinstellDlg(owner, satz,
                             {.titel = 1429,
                              .name = "FormSchnittstelleEinstellen",
                              .hilfeSeite = "DlgS7RS232Settings.htm",
                              .abbruchText = 1214,
                              .eigeneVerbindung = true}) {
  auto* form = new QFormLayout;
  comWahl.Aufbauen(this, form, 1430, satz->com);
  cbCom = comWahl.cbCom;
  cbGeraet = comWahl.cbGeraet;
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
  haupt_->addLayout(form);
  auto* hinweis = new QLabel(T(1440), this);
  hinweis->setObjectName("lHinweis");
  haupt_->addWidget(hinweis);
  TestKnopf();
  bErreichbareT = Knopf(this, 1436, "bErreichbareT");
  bDirekt = Knopf(this, 1437, "bDirekt");
  // The adapter's protocol has no request for the station it is plugged into: the button could
  // never fill in an address.
  bDirekt->setEnabled(false);
  bDirekt->setToolTip(T(kTextKeinDirekt));
  haupt_->addLayout(KnopfLeiste({bTestverbindung, bErreichbareT, bDirekt}));
  KnopfLeisteAnfuegen();
  connect(bErreichbareT, &QPushButton::clicked, this, [this] { bErreichbareTClick(); });
  connect(bDirekt, &QPushButton::clicked, this, [this] { bDirektClick(); });
}

std::uint32_t TFormSchnittstelleEinstellen::BusBaudrate() const {
  return ListenWert(kMpiBusBaudraten, cbBusBaudrate->currentIndex(), 187500);
}

bool TFormSchnittstelleEinstellen::SteuerelementeLesen() {
  if (!comWahl.Speichern()) return false;
  SeriellEingabe e;
  e.comPosition = cbCom->currentIndex();
  e.baudPosition = cbBaudrate->currentIndex();
  e.pcAdresse = S(eMpiPc->text());
  e.plcAdresse = S(eMpiPlc->text());
  e.hoechstePosition = cbHoechsteAdresse->currentIndex();
  e.timeout = S(eTimeout->text());
  SeriellUebernehmen(e, *satz_);
  eTimeout->setText(QString::number(satz_->timeout));
  return true;
}

void TFormSchnittstelleEinstellen::reject() {
  comWahl.zuordnung.Zuruecknehmen();
  VerbindungsEinstellDlg::reject();
}

bool TFormSchnittstelleEinstellen::TestverbindungLaufen(VerbindungClass& v) {
  // Closed again after the test's text (NachDemTest).
  v.VerbindungAbbauen();
  return v.SchnittstelleOeffnen() && v.KommunikationZumAGAufbauen(true);
}

void TFormSchnittstelleEinstellen::TestFehlerMelden(const VerbindungClass& v) {
  NichtVerfuegbarMelden(*satz_, v);
}

void TFormSchnittstelleEinstellen::NachDemTest(VerbindungClass&) { BusBeenden(); }

bool TFormSchnittstelleEinstellen::BusStarten() {
  SteuerelementeLesen();
  // The serial line and the adapter are waited for beside the GUI thread.
  bool ok = false;
  VerbindungClass& v = *verbindung_;
  core::ImHintergrund([&] {
    v.VerbindungAbbauen();
    ok = v.SchnittstelleOeffnen() && v.KommunikationZumAGAufbauen(false);
  });
  if (ok) return true;
  NichtVerfuegbarMelden(*satz_, v);
  BusBeenden();
  return false;
}

void TFormSchnittstelleEinstellen::BusBeenden() {
  VerbindungClass& v = *verbindung_;
  core::ImHintergrund([&] { v.VerbindungAbbauen(); });
}

void TFormSchnittstelleEinstellen::bErreichbareTClick() {
  if (!BusStarten()) return;
  if (auto a = KnotenWaehlen(this, verbindung_.get(), static_cast<int>(satz_->mpiPcAdresse))) {
    eMpiPlc->setText(QString::number(*a));
  }
  BusBeenden();
}

void TFormSchnittstelleEinstellen::bDirektClick() {
  if (!BusStarten()) return;
  std::array<std::uint8_t, 500> status;
  status.fill(0xFF);
  int direkt = 255;
  bool gelesen = false;
  VerbindungClass& v = *verbindung_;
  core::ImHintergrund([&] { gelesen = v.ErreichbareTeilnehmerLesen(status.data(), &direkt); });
  if (gelesen && direkt >= 0 && direkt <= 125) eMpiPlc->setText(QString::number(direkt));
  BusBeenden();
}

// ---- NetLink -----------------------------------------------------------------------------------

TDlgNetLinkEinstellungenForm::TDlgNetLinkEinstellungenForm(QWidget* owner, VerbindungsDaten* satz)
    : VerbindungsEinstellDlg(owner, satz,
                             {.titel = 1404,
                              .name = "DlgNetLinkEinstellungenForm",
                              .hilfeSeite = "DlgNetlinkSettings.htm",
                              .eigeneVerbindung = true}) {
  lEigeneIp = new QLabel(Q(core::SprachTextF(kTextEigeneIpAdressen, LokaleAdressenText())), this);
  lEigeneIp->setObjectName("lEigeneIp");
  haupt_->addWidget(lEigeneIp);
  auto* form = new QFormLayout;
  form->addRow(T(1405), IpZeile(this, eIp, "eIp", satz->ipAdresse));
  cbMpiPlc = AdressListe(this, "cbMpiPlc", 1, 127);
  cbMpiPlc->setCurrentIndex(static_cast<int>(satz->mpiPlcAdresse) - 1);
  form->addRow(T(1409), cbMpiPlc);
  cbHoechsteAdresse = WerteListe(this, "cbHoechsteAdresse", kNetLinkHoechsteAdressen);
  cbHoechsteAdresse->setCurrentIndex(ListenPosition(kNetLinkHoechsteAdressen, satz->mpiHoechsteAdresse, 0));
  form->addRow(T(1407), cbHoechsteAdresse);
  haupt_->addLayout(form);
  haupt_->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  TestKnopf();
  bErreichbareT = Knopf(this, 1408, "bErreichbareT");
  bNetlink_Konfig = Knopf(this, 1410, "bNetlink_Konfig");
  // The NetLink's configuration tool is a Windows program; nothing here can start it.
  bNetlink_Konfig->setEnabled(false);
  bNetlink_Konfig->setToolTip(T(kTextNetLinkKonfigFehlt));
  haupt_->addLayout(KnopfLeiste({bTestverbindung, bErreichbareT, bNetlink_Konfig}));
  KnopfLeisteAnfuegen();
  connect(bErreichbareT, &QPushButton::clicked, this, [this] { bErreichbareTClick(); });
  connect(bNetlink_Konfig, &QPushButton::clicked, this, [this] { bNetlink_KonfigClick(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
}

bool TDlgNetLinkEinstellungenForm::SteuerelementeLesen() {
  NetLinkEingabe e;
  e.ip = eIp.Texte();
  e.plcPosition = cbMpiPlc->currentIndex();
  e.hoechstePosition = cbHoechsteAdresse->currentIndex();
  if (const auto nr = NetLinkPruefen(e)) {
    core::FehlerMeldungNr(*nr);
    return false;
  }
  NetLinkUebernehmen(e, *satz_);
  return true;
}

void TDlgNetLinkEinstellungenForm::TestErfolgMelden() { core::InfoMeldungNr(1607, satz_->ipAdresse); }

void TDlgNetLinkEinstellungenForm::TestFehlerMelden(const VerbindungClass& v) {
  if (!NichtVerfuegbarMelden(*satz_, v)) core::FehlerMeldungNr(1161, satz_->ipAdresse);
}

void TDlgNetLinkEinstellungenForm::bErreichbareTClick() {
  if (!SteuerelementeLesen()) return;
  KnotenInListeWaehlen(this, *satz_, *verbindung_, cbMpiPlc);
}

void TDlgNetLinkEinstellungenForm::bNetlink_KonfigClick() { core::NetLinkKonfigStarten(); }

void TDlgNetLinkEinstellungenForm::bRoutingEinstellungenClick() { RoutingDialog(this, satz_, lRouting); }

// ---- Ethernet ----------------------------------------------------------------------------------

TTDlgEthernetSetup::TTDlgEthernetSetup(QWidget* owner, VerbindungsDaten* satz)
    : VerbindungsEinstellDlg(owner, satz,
                             {.titel = 1333,
                              .name = "TDlgEthernetSetup",
                              .hilfeSeite = "DlgEthernetSettings.htm",
                              .abbruchName = "bAbbuch"}) {
  lEigeneIp = new QLabel(Q(core::SprachTextF(1600, LokaleAdressenText())), this);
  lEigeneIp->setObjectName("lEigeneIp");
  lEigeneIp->setWordWrap(true);
  haupt_->addWidget(lEigeneIp);
  auto* form = new QFormLayout;
  form->addRow(T(1334), IpZeile(this, eIp, "eIp", satz->ipAdresse));
  eSlot = Feld(this, "eSlot", QString::number(satz->slot));
  form->addRow(T(1335), eSlot);
  cbS7_1200 = new QCheckBox(T(2043), this);
  cbS7_1200->setObjectName("cbS7_1200");
  cbS7_1200->setChecked(satz->s71200 != 0);
  form->addRow(QString(), cbS7_1200);
  haupt_->addLayout(form);
  haupt_->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  haupt_->addLayout(KnopfLeiste({TestKnopf("bTestVerbindung")}));
  KnopfLeisteAnfuegen();
  connect(cbS7_1200, &QCheckBox::clicked, this, [this] { cbS7_1200Click(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
  cbS7_1200Click();
}

bool TTDlgEthernetSetup::SteuerelementeLesen() {
  EthernetEingabe e;
  e.ip = eIp.Texte();
  e.slot = S(eSlot->text());
  e.s71200 = cbS7_1200->isChecked();
  if (const auto nr = EthernetPruefen(e)) {
    core::FehlerMeldungNr(*nr);
    return false;
  }
  EthernetUebernehmen(e, *satz_);
  return true;
}

void TTDlgEthernetSetup::TestFehlerMelden(const VerbindungClass&) { core::FehlerMeldungNr(1887); }

void TTDlgEthernetSetup::cbS7_1200Click() { bRoutingEinstellungen->setEnabled(!cbS7_1200->isChecked()); }

void TTDlgEthernetSetup::bRoutingEinstellungenClick() { RoutingDialog(this, satz_, lRouting); }

// ---- S5 serial ---------------------------------------------------------------------------------

TDlgS5RS232::TDlgS5RS232(QWidget* owner, VerbindungsDaten* satz)
    : VerbindungsEinstellDlg(owner, satz,
                             {.titel = 1425, .name = "DlgS5RS232", .hilfeSeite = "DlgS5Settings.htm"}) {
  auto* form = new QFormLayout;
  comWahl.Aufbauen(this, form, 1426, satz->com);
  cbCom = comWahl.cbCom;
  cbGeraet = comWahl.cbGeraet;
  lBaudrate = new QLabel("9600", this);
  lBaudrate->setObjectName("lBaudrate");
  form->addRow(T(1427), lBaudrate);
  eTimeout = Feld(this, "eTimeout", QString::number(S5TimeoutAnzeige(satz->timeout)));
  form->addRow(T(1428), eTimeout);
  haupt_->addLayout(form);
  haupt_->addLayout(KnopfLeiste({TestKnopf()}));
  KnopfLeisteAnfuegen();
}

bool TDlgS5RS232::SteuerelementeLesen() {
  if (!comWahl.Speichern()) return false;
  satz_->com = comWahl.Com();
  satz_->timeout = S5Timeout(S(eTimeout->text()));
  return true;
}

void TDlgS5RS232::reject() {
  comWahl.zuordnung.Zuruecknehmen();
  VerbindungsEinstellDlg::reject();
}

void TDlgS5RS232::TestFehlerMelden(const VerbindungClass&) { TestFehlgeschlagenMelden(*satz_); }

// ---- NetLink PRO -------------------------------------------------------------------------------

TDialogNetLinkProGrdEinstellungen::TDialogNetLinkProGrdEinstellungen(QWidget* owner, VerbindungsDaten* satz)
    : VerbindungsEinstellDlg(owner, satz,
                             {.titel = 1687,
                              .name = "DialogNetLinkProGrdEinstellungen",
                              .abbruchText = 1214,
                              .eigeneVerbindung = true}) {
  platform::MPI_V2_NetLinkPro_BusParamStructKopieren(&busParameter_, &satz->netLinkProBusParameter);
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
  haupt_->addLayout(form);

  auto* busGruppe = new QLabel(T(9707), this);
  busGruppe->setObjectName("lBusParameter");
  haupt_->addWidget(busGruppe);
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
  haupt_->addLayout(bus);
  BusProfilComboBoxChange();
  BaudrateComboBox->setCurrentIndex(
      NetLinkProBaudPosition(busParameter_.busProfil, busParameter_.baudratenCode));

  haupt_->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  ErreichbTeilnehmerButton = Knopf(this, 1734, "ErreichbTeilnehmerButton");
  ErreichbTeilnehmerButton->setToolTip(T(1332));
  haupt_->addLayout(KnopfLeiste({TestKnopf(), ErreichbTeilnehmerButton}));
  KnopfLeisteAnfuegen();

  connect(ErreichbTeilnehmerButton, &QPushButton::clicked, this, [this] { ErreichbTeilnehmerButtonClick(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
  connect(BusProfilComboBox, &QComboBox::activated, this, [this] { BusProfilComboBoxChange(); });
  connect(KeineAutomatischeBaudratenDetektionCheckBox, &QCheckBox::clicked, this,
          [this] { KeineAutomatischeBaudratenDetektionCheckBoxClick(); });
  connect(PortAdresseCheckBox, &QCheckBox::clicked, this, [this] { PortAdresseCheckBoxClick(); });
  KeineAutomatischeBaudratenDetektionCheckBoxClick();
  PortAdresseCheckBoxClick();
}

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

bool TDialogNetLinkProGrdEinstellungen::SteuerelementeLesen() {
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

void TDialogNetLinkProGrdEinstellungen::ErreichbTeilnehmerButtonClick() {
  if (!SteuerelementeLesen()) return;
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

bool TDialogNetLinkProGrdEinstellungen::TestverbindungLaufen(VerbindungClass& v) {
  v.VerbindungAbbauen();
  return VerbindungsEinstellDlg::TestverbindungLaufen(v);
}

void TDialogNetLinkProGrdEinstellungen::TestFehlerMelden(const VerbindungClass& v) {
  if (!NichtVerfuegbarMelden(*satz_, v)) TestFehlgeschlagenMelden(*satz_);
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
    : VerbindungsEinstellDlg(owner, satz,
                             {.titel = 1733,
                              .name = "DlgSimaticNetEinstellungen",
                              .hilfeSeite = "DlgSimaticNetSettings.htm",
                              .eigeneVerbindung = true}) {
  auto* form = new QFormLayout;
  cbMpiPlc = AdressListe(this, "cbMpiPlc", 1, 127);
  cbMpiPlc->setCurrentIndex(static_cast<int>(satz->mpiPlcAdresse) - 1);
  form->addRow(T(1409), cbMpiPlc);
  haupt_->addLayout(form);
  lAktuellesGeraet = new QLabel(T(1769), this);
  lAktuellesGeraet->setObjectName("lAktuellesGeraet");
  lEingestelltesGeraet = new QLabel(this);
  lEingestelltesGeraet->setObjectName("lEingestelltesGeraet");
  auto* geraet = new QHBoxLayout;
  geraet->addWidget(lAktuellesGeraet);
  geraet->addWidget(lEingestelltesGeraet, 1);
  haupt_->addLayout(geraet);
  lAktuellesGeraet->hide();
  lEingestelltesGeraet->hide();
  lHinweise = new QLabel(T(1770), this);
  lHinweise->setObjectName("lHinweise");
  lHinweise->setWordWrap(true);
  haupt_->addWidget(lHinweise);
  haupt_->addLayout(RoutingZeile(this, *satz, bRoutingEinstellungen, lRouting));
  TestKnopf();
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
  haupt_->addLayout(KnopfLeiste({bTestverbindung, bErreichbareT, bSimaticNet}));
  KnopfLeisteAnfuegen();
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  connect(bErreichbareT, &QPushButton::clicked, this, [this] { bErreichbareTClick(); });
  connect(bSimaticNet, &QPushButton::clicked, this, [this] { bSimaticNetClick(); });
  connect(bRoutingEinstellungen, &QPushButton::clicked, this, [this] { bRoutingEinstellungenClick(); });
}

bool TDlgSimaticNetEinstellungen::SteuerelementeLesen() {
  satz_->mpiPlcAdresse = static_cast<std::uint32_t>(std::clamp(cbMpiPlc->currentIndex(), 0, 126) + 1);
  return true;
}

void TDlgSimaticNetEinstellungen::TestErfolgMelden() { core::InfoMeldungNr(1735, satz_->mpiPlcAdresse); }

void TDlgSimaticNetEinstellungen::TestFehlerMelden(const VerbindungClass& v) {
  core::FehlerMeldungNr(1736, satz_->mpiPlcAdresse);
  NichtVerfuegbarMelden(*satz_, v);
}

void TDlgSimaticNetEinstellungen::bErreichbareTClick() {
  SteuerelementeLesen();
  KnotenInListeWaehlen(this, *satz_, *verbindung_, cbMpiPlc);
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

}  // namespace plc
