#include "VerbindungsDialogeDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "Dateihilfen.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungClass.h"
#include "VerbindungenGui.h"
#include "VerbindungsDialogLogik.h"

namespace plc {

namespace {

// Texts of this subsystem that have no number of their own elsewhere.
constexpr int kTextNichtVerfuegbar = 9700;     // %s kind name
constexpr int kTextNeuerName = 9701;           // rename prompt
constexpr int kTextNameVorhanden = 9702;       // %s name
constexpr int kTextPgPcSchnittstelle = 9703;   // SIMATIC NET tool button
constexpr int kTextNetLinkKonfigFehlt = 9470;  // why the NetLink tool button is off
constexpr int kTextPasswortMerken = 9704;      // password prompt check box
constexpr int kTextTestFehlgeschlagen = 9705;  // %s kind name
constexpr int kTextNurWindows = 9708;
constexpr int kTextEigeneIpAdressen = 9706;    // %s addresses (NetLink)

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }
std::string S(const QString& s) { return s.toStdString(); }

DialogAusfuehrer& Ausfuehrer() {
  static DialogAusfuehrer ausfuehrer;
  return ausfuehrer;
}

QPushButton* Knopf(QWidget* eltern, int text, const char* name) {
  auto* k = new QPushButton(T(text), eltern);
  k->setObjectName(name);
  k->setAutoDefault(false);
  return k;
}

// The default button with text 1213.
QPushButton* OkKnopf(QWidget* eltern, const char* name) {
  auto* k = Knopf(eltern, 1213, name);
  k->setDefault(true);
  return k;
}

QComboBox* Liste(QWidget* eltern, const char* name) {
  auto* c = new QComboBox(eltern);
  c->setObjectName(name);
  return c;
}

QLineEdit* Feld(QWidget* eltern, const char* name, const QString& text = {}) {
  auto* e = new QLineEdit(text, eltern);
  e->setObjectName(name);
  return e;
}

// A '.' typed into an address field moves on to the next field, as in a single address field.
class PunktZumNaechstenFeld : public QObject {
 public:
  PunktZumNaechstenFeld(QLineEdit* feld, QLineEdit* naechstes) : QObject(feld), naechstes_(naechstes) {
    feld->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* objekt, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const QString t = static_cast<QKeyEvent*>(e)->text();
      if (t == "." || t == ",") {
        naechstes_->setFocus(Qt::TabFocusReason);
        naechstes_->selectAll();
        return true;
      }
    }
    return QObject::eventFilter(objekt, e);
  }

 private:
  QLineEdit* naechstes_;
};

// The row of four address fields.
QWidget* IpZeile(QWidget* eltern, IpFelder& felder, const char* name) {
  auto* zeile = new QWidget(eltern);
  auto* l = new QHBoxLayout(zeile);
  l->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    felder.e[i] = Feld(zeile, (std::string(name) + std::to_string(i + 1)).c_str());
    felder.e[i]->setMaxLength(3);
    felder.e[i]->setValidator(new QIntValidator(0, 999, felder.e[i]));
    l->addWidget(felder.e[i]);
    if (i < 3) l->addWidget(new QLabel(".", zeile));
  }
  for (int i = 0; i < 3; ++i) new PunktZumNaechstenFeld(felder.e[i], felder.e[i + 1]);
  return zeile;
}

// The address row filled with `adresse` (left empty when it is no valid address).
QWidget* IpZeile(QWidget* eltern, IpFelder& felder, const char* name, const std::string& adresse) {
  auto* zeile = IpZeile(eltern, felder, name);
  std::array<std::string, 4> texte;
  if (IpAdresseInFelder(adresse, texte)) felder.Setzen(texte);
  return zeile;
}

// The port list COM1..COM10 with port `com` (1-based) chosen.
QComboBox* ComListe(QWidget* eltern, std::uint32_t com) {
  auto* c = Liste(eltern, "cbCom");
  for (int i = 1; i <= 10; ++i) c->addItem(QString("COM%1").arg(i));
  c->setCurrentIndex(std::clamp(static_cast<int>(com) - 1, -1, 9));
  return c;
}

// OK, Cancel and (optionally) Help at the bottom right.
QHBoxLayout* KnopfLeiste(std::initializer_list<QPushButton*> knoepfe) {
  auto* l = new QHBoxLayout;
  l->addStretch();
  for (auto* k : knoepfe) {
    if (k != nullptr) l->addWidget(k);
  }
  return l;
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

void HilfeTaste(QKeyEvent* ereignis, const char* seite) {
  if (ereignis->key() == Qt::Key_F1) core::HilfeAnzeigen(seite);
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
QHBoxLayout* RoutingZeile(QWidget* eltern, const VerbindungsDaten& satz, QPushButton*& knopf, QLabel*& label) {
  knopf = Knopf(eltern, 1751, "bRoutingEinstellungen");
  label = new QLabel(eltern);
  label->setObjectName("lRouting");
  RoutingLabelSetzen(label, satz);
  auto* zeile = KnopfLeiste({knopf});
  zeile->insertWidget(0, label);
  return zeile;
}

QComboBox* AdressListe(QWidget* eltern, const char* name, int von, int bis) {
  auto* c = Liste(eltern, name);
  for (int i = von; i <= bis; ++i) c->addItem(QString::number(i));
  return c;
}

QComboBox* WerteListe(QWidget* eltern, const char* name, std::span<const std::uint32_t> werte) {
  auto* c = Liste(eltern, name);
  for (auto w : werte) c->addItem(QString::number(w));
  return c;
}

}  // namespace

// ---- Common ------------------------------------------------------------------------------------

void DialogAusfuehrerSetzen(DialogAusfuehrer ausfuehrer) { Ausfuehrer() = std::move(ausfuehrer); }

int DialogModal(QDialog& dialog) {
  if (Ausfuehrer()) return Ausfuehrer()(dialog);
  return dialog.exec();
}

std::array<std::string, 4> IpFelder::Texte() const {
  std::array<std::string, 4> t;
  for (int i = 0; i < 4; ++i) t[i] = S(e[i]->text());
  return t;
}

void IpFelder::Setzen(const std::array<std::string, 4>& texte) {
  for (int i = 0; i < 4; ++i) e[i]->setText(Q(texte[i]));
}

void IpFelder::Leeren() {
  for (auto* f : e) f->clear();
}

void RoutingLabelSetzen(QLabel* label, const VerbindungsDaten& satz) {
  const int nr = RoutingLabelText(satz);
  label->setText(T(nr));
  QFont f = label->font();
  f.setBold(nr == 1749);
  label->setFont(f);
}

namespace {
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

void VerbindungBearbeiten(QWidget* owner, int index) {
  if (index < 0 || index >= AnzahlVerbindungen) return;
  VerbindungsDaten& satz = VerbindungsTabelle[index];
  if (satz.typ >= 9) return;
  if (satz.typ == WegS7Simulator) {
    core::InfoMeldungNr(1477);
    return;
  }
  if (EinstellungsDialogAusfuehren(owner, satz) == -1) return;
  if (!satz.dateiPfad.empty()) VerbindungSchreiben(satz.dateiPfad, satz);
}

void PasswortAbfrageInstallieren() {
  PasswortAbfrageSetzen([](VerbindungsDaten& satz) {
    std::array<std::uint8_t, 8> passwort{};
    bool eingegeben = false;
    TDlgPasswort2Form d(QApplication::activeWindow(), &satz, passwort.data(), &eingegeben);
    if (DialogModal(d) != 1 || !eingegeben) return false;
    satz.passwort = passwort;
    return true;
  });
}

// ---- Manage dialog -----------------------------------------------------------------------------

TDlgVerbindungenVerwaltenForm::TDlgVerbindungenVerwaltenForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(T(1471));
  setObjectName("DlgVerbindungenVerwaltenForm");
  auto* haupt = new QVBoxLayout(this);
  auto* ueberschrift = new QLabel(T(1472), this);
  ueberschrift->setObjectName("lUeberschrift");
  haupt->addWidget(ueberschrift);
  auto* mitte = new QHBoxLayout;
  sg = new QTableWidget(0, 3, this);
  sg->setObjectName("sg");
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg->verticalHeader()->hide();
  sg->horizontalHeader()->setStretchLastSection(true);
  mitte->addWidget(sg, 1);
  auto* rechts = new QVBoxLayout;
  bNeueVerbindung = Knopf(this, 1473, "bNeueVerbindung");
  bVerbindungBearbeiten = Knopf(this, 1474, "bVerbindungBearbeiten");
  bVerbindungLoeschen = Knopf(this, 1237, "bVerbindungLoeschen");
  bUmbenennen = Knopf(this, 1475, "bUmbenennen");
  for (auto* k : {bNeueVerbindung, bVerbindungBearbeiten, bVerbindungLoeschen, bUmbenennen})
    rechts->addWidget(k);
  rechts->addStretch();
  mitte->addLayout(rechts);
  haupt->addLayout(mitte);
  auto* hinweis = new QLabel(T(1476), this);
  hinweis->setObjectName("lHinweis");
  hinweis->setWordWrap(true);
  haupt->addWidget(hinweis);
  lAnzahlVerbindungen = new QLabel(this);
  lAnzahlVerbindungen->setObjectName("lAnzahlVerbindungen");
  cbVerbindungen = Liste(this, "cbVerbindungen");
  cbVerbindungen->hide();
  bAbbruch = OkKnopf(this, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  auto* unten = KnopfLeiste({bAbbruch, bHilfe});
  unten->insertWidget(0, lAnzahlVerbindungen);
  haupt->addLayout(unten);

  connect(bNeueVerbindung, &QPushButton::clicked, this, [this] { bNeueVerbindungClick(); });
  connect(bVerbindungBearbeiten, &QPushButton::clicked, this, [this] { bVerbindungBearbeitenClick(); });
  connect(bVerbindungLoeschen, &QPushButton::clicked, this, [this] { bVerbindungLoeschenClick(); });
  connect(bUmbenennen, &QPushButton::clicked, this, [this] { bUmbenennenClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::accept);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int, int) { bVerbindungBearbeitenClick(); });
  resize(560, 360);
  ListeAktualisieren();
}

void TDlgVerbindungenVerwaltenForm::ListeAktualisieren() {
  const int gefunden = VerbindungenInComboBox(cbVerbindungen, LastConnection);
  lAnzahlVerbindungen->setText(Q(core::SprachTextF(1479, AnzahlVerbindungen)));
  sg->clearContents();
  sg->setHorizontalHeaderLabels({T(1391), T(1480), T(1481)});
  const auto zeilen = VerbindungsZeilen();
  sg->setRowCount(static_cast<int>(zeilen.size()));
  for (int i = 0; i < static_cast<int>(zeilen.size()); ++i) {
    sg->setItem(i, 0, new QTableWidgetItem(Q(zeilen[i].nummer)));
    sg->setItem(i, 1, new QTableWidgetItem(Q(zeilen[i].beschreibung)));
    sg->setItem(i, 2, new QTableWidgetItem(Q(zeilen[i].typName)));
  }
  sg->clearSelection();
  if (gefunden >= 0) ZeileWaehlen(gefunden);
}

int TDlgVerbindungenVerwaltenForm::GewaehlterIndex() const {
  const auto gewaehlt = sg->selectionModel()->selectedRows();
  if (gewaehlt.isEmpty()) return -1;
  const int zeile = gewaehlt.first().row();
  return zeile < AnzahlVerbindungen ? zeile : -1;
}

void TDlgVerbindungenVerwaltenForm::ZeileWaehlen(int index) {
  if (index < 0 || index >= sg->rowCount()) return;
  sg->selectRow(index);
  sg->setCurrentCell(index, 1);
}

void TDlgVerbindungenVerwaltenForm::bNeueVerbindungClick() {
  TDlgEditVerbindung1Form assistent(this);
  DialogModal(assistent);
  ListeAktualisieren();
  if (assistent.NeuerIndex() >= 0) ZeileWaehlen(assistent.NeuerIndex());
}

void TDlgVerbindungenVerwaltenForm::bVerbindungBearbeitenClick() {
  const int index = GewaehlterIndex();
  if (index < 0) return;
  VerbindungBearbeiten(this, index);
}

void TDlgVerbindungenVerwaltenForm::bVerbindungLoeschenClick() {
  const int index = GewaehlterIndex();
  if (index < 0) return;
  if (core::JaNeinFrageNr(1478, VerbindungsTabelle[index].beschreibung) != core::kIdYes) return;
  VerbindungLoeschen(index);
  ListeAktualisieren();
}

void TDlgVerbindungenVerwaltenForm::bUmbenennenClick() {
  const int index = GewaehlterIndex();
  if (index < 0) return;
  std::string vorgabe = VerbindungsTabelle[index].beschreibung;
  while (true) {
    std::string antwort;
    if (!core::EingabeDialog(core::SprachText(1482), core::SprachText(kTextNeuerName), vorgabe, antwort))
      return;
    vorgabe = antwort;
    const UmbenennenErgebnis r = VerbindungUmbenennen(index, antwort);
    if (r == UmbenennenErgebnis::Leer) continue;
    if (r == UmbenennenErgebnis::NameVorhanden) {
      // Two connections with one name could no longer be told apart by name.
      core::FehlerMeldungNr(kTextNameVorhanden, NameTrimmen(antwort));
      continue;
    }
    break;
  }
  ListeAktualisieren();
  ZeileWaehlen(index);
}

void TDlgVerbindungenVerwaltenForm::bHilfeClick() { core::HilfeAnzeigen("DialogConnections.htm"); }

void TDlgVerbindungenVerwaltenForm::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_F1) {
    bHilfeClick();
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

// ---- Wizard ------------------------------------------------------------------------------------

TDlgEditVerbindung1Form::TDlgEditVerbindung1Form(QWidget* owner) : QDialog(owner) {
  setWindowTitle(T(1325));
  setObjectName("DlgEditVerbindung1Form");
  auto* haupt = new QVBoxLayout(this);
  auto* schritt = new QLabel(T(1326), this);
  schritt->setObjectName("lSchritt");
  schritt->setWordWrap(true);
  haupt->addWidget(schritt);
  auto* form = new QFormLayout;
  eBezeichnung = Feld(this, "eBezeichnung");
  eBezeichnung->setMaxLength(199);
  form->addRow(T(1201), eBezeichnung);
  cb = Liste(this, "cb");
  for (std::uint8_t typ : AssistentTypen(SimaticNetVorhanden)) cb->addItem(VerbindungsTypName(typ));
  cb->setCurrentIndex(0);
  form->addRow(T(1327), cb);
  haupt->addLayout(form);
  bWeiter = Knopf(this, 1328, "bWeiter");
  bWeiter->setDefault(true);
  bAbbuch = Knopf(this, 1304, "bAbbuch");
  haupt->addLayout(KnopfLeiste({bWeiter, bAbbuch}));
  connect(bWeiter, &QPushButton::clicked, this, [this] { bWeiterClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgEditVerbindung1Form::bWeiterClick() {
  const std::string name = NameTrimmen(S(eBezeichnung->text()));
  switch (AssistentPruefen(name)) {
    case AssistentErgebnis::NameLeer:
      core::FehlerMeldungNr(1329);
      return;
    case AssistentErgebnis::NameVorhanden:
      core::FehlerMeldungNr(1330, name);
      reject();
      return;
    case AssistentErgebnis::TabelleVoll:
      core::FehlerMeldungNr(1771);
      reject();
      return;
    case AssistentErgebnis::Anlegen:
      break;
  }
  const int index = NeueVerbindungAnlegen(name, VerbindungsTypCode(S(cb->currentText())));
  if (index < 0) {
    reject();
    return;
  }
  neuerIndex_ = index;
  // The connection is kept with its defaults even when its settings dialog is cancelled.
  EinstellungsDialogAusfuehren(this, VerbindungsTabelle[index]);
  NeueVerbindungSpeichern(VerbindungsTabelle[index]);
  accept();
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

// ---- Routing -----------------------------------------------------------------------------------

TDlgRoutingInformationenEinstellen::TDlgRoutingInformationenEinstellen(QWidget* owner, VerbindungsDaten* satz)
    : QDialog(owner), satz_(satz) {
  setWindowTitle(T(1752));
  setObjectName("DlgRoutingInformationenEinstellen");
  auto* haupt = new QVBoxLayout(this);
  cbAktiv = new QCheckBox(T(1753), this);
  cbAktiv->setObjectName("cbAktiv");
  haupt->addWidget(cbAktiv);
  auto* form = new QFormLayout;
  cbBaugruppentraeger = AdressListe(this, "cbBaugruppentraeger", 0, 9);
  form->addRow(T(1754), cbBaugruppentraeger);
  cbSteckplatz = AdressListe(this, "cbSteckplatz", 0, 31);
  form->addRow(T(1755), cbSteckplatz);
  cbAnschlussTyp = Liste(this, "cbAnschlussTyp");
  cbAnschlussTyp->addItems({T(1762), "TCP/IP"});
  form->addRow(T(1756), cbAnschlussTyp);
  cbAdr = AdressListe(this, "cbAdr", 0, 126);
  form->addRow(T(1757), cbAdr);
  auto* ipZeile = IpZeile(this, eIP, "eIP");
  form->addRow(T(1758), ipZeile);
  auto* subnetz = new QLabel(T(1759), this);
  subnetz->setObjectName("lSubnetz");
  form->addRow(subnetz);
  eSubnetzHi = Feld(this, "eSubnetzHi");
  eSubnetzHi->setMaxLength(4);
  form->addRow(T(1760), eSubnetzHi);
  eSubnetzLo = Feld(this, "eSubnetzLo");
  eSubnetzLo->setMaxLength(4);
  form->addRow(T(1761), eSubnetzLo);
  haupt->addLayout(form);
  bOk = OkKnopf(this, "bOk");
  bAbbruch = Knopf(this, 1304, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOk, bAbbruch, bHilfe}));

  const RoutingEingabe e = RoutingAusSatz(*satz);
  cbAktiv->setChecked(e.aktiv);
  cbSteckplatz->setCurrentIndex(e.slot <= 31 ? e.slot : -1);
  cbBaugruppentraeger->setCurrentIndex(e.rack <= 9 ? e.rack : -1);
  cbAdr->setCurrentIndex(e.zielAdresse <= 126 ? e.zielAdresse : -1);
  eIP.Setzen(e.ip);
  eSubnetzHi->setText(Q(e.subnetzHi));
  eSubnetzLo->setText(Q(e.subnetzLo));
  cbAnschlussTyp->setCurrentIndex(e.tcpIp ? 1 : 0);

  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgRouting.htm"); });
  connect(cbAktiv, &QCheckBox::clicked, this, [this] { cbAktivClick(); });
  connect(cbAnschlussTyp, &QComboBox::currentIndexChanged, this, [this] { cbAnschlussTypChange(); });
  cbAktivClick();
  cbAnschlussTypChange();
}

void TDlgRoutingInformationenEinstellen::cbAktivClick() {
  const bool an = cbAktiv->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cbBaugruppentraeger), static_cast<QWidget*>(cbSteckplatz),
                     static_cast<QWidget*>(cbAnschlussTyp), static_cast<QWidget*>(cbAdr)}) {
    w->setEnabled(an);
  }
  for (auto* f : eIP.e) f->setEnabled(an);
}

void TDlgRoutingInformationenEinstellen::cbAnschlussTypChange() {
  const bool tcp = cbAnschlussTyp->currentIndex() == 1;
  for (auto* f : eIP.e) f->parentWidget()->setVisible(tcp);
  cbAdr->setVisible(!tcp);
}

void TDlgRoutingInformationenEinstellen::bOkClick() {
  RoutingEingabe e;
  e.aktiv = cbAktiv->isChecked();
  e.rack = std::max(cbBaugruppentraeger->currentIndex(), 0);
  e.slot = std::max(cbSteckplatz->currentIndex(), 0);
  e.zielAdresse = std::max(cbAdr->currentIndex(), 0);
  e.tcpIp = cbAnschlussTyp->currentIndex() == 1;
  e.ip = eIP.Texte();
  e.subnetzHi = S(eSubnetzHi->text());
  e.subnetzLo = S(eSubnetzLo->text());
  // Checked before anything is written: a refused entry leaves the record as it was.
  if (const auto fehler = RoutingPruefen(e)) {
    core::FehlerMeldungNr(*fehler);
    return;
  }
  RoutingUebernehmen(e, *satz_);
  done(1);
}

void TDlgRoutingInformationenEinstellen::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgRouting.htm");
  QDialog::keyPressEvent(ereignis);
}

// ---- Node picker -------------------------------------------------------------------------------

TDlgErreichbareTeilnehmer::TDlgErreichbareTeilnehmer(QWidget* owner, VerbindungClass* verbindung,
                                                     int eigeneAdresse, int* gewaehlt)
    : QDialog(owner), eigene_(eigeneAdresse), gewaehlt_(gewaehlt) {
  if (verbindung != nullptr) {
    leser_ = [verbindung](std::uint8_t* status, int* direkt) {
      return verbindung->ErreichbareTeilnehmerLesen(status, direkt);
    };
  }
  setWindowTitle(T(1332));
  setObjectName("DlgErreichbareTeilnehmer");
  auto* haupt = new QVBoxLayout(this);
  ListBoxBst = new QListWidget(this);
  ListBoxBst->setObjectName("ListBoxBst");
  ListBoxBst->addItem("...");
  haupt->addWidget(ListBoxBst);
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1214, "bAbbruch");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBoxBst, &QListWidget::itemDoubleClicked, this, [this] { bOKClick(); });
}

void TDlgErreichbareTeilnehmer::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  // Filled after the window is painted: reading the bus takes a moment.
  QTimer::singleShot(0, this, [this] { ListeFuellen(); });
}

void TDlgErreichbareTeilnehmer::ListeFuellen() {
  if (gefuellt_) return;
  gefuellt_ = true;
  std::array<std::uint8_t, 500> status;
  status.fill(0xFF);
  int direkt = 255;
  if (leser_) leser_(status.data(), &direkt);
  ListBoxBst->clear();
  for (const std::string& zeile : TeilnehmerZeilen(status, direkt, eigene_)) ListBoxBst->addItem(Q(zeile));
  if (ListBoxBst->count() > 0) ListBoxBst->setCurrentRow(0);
}

void TDlgErreichbareTeilnehmer::bOKClick() {
  if (auto* item = ListBoxBst->currentItem()) {
    if (auto a = AdresseAusZeile(S(item->text())); a && gewaehlt_ != nullptr) *gewaehlt_ = *a;
  }
  done(1);
}

// ---- Stack viewer ------------------------------------------------------------------------------

TDlgBStackUStackForm::TDlgBStackUStackForm(QWidget* owner, bool s5, const std::string& pfad)
    : QDialog(owner), pfad_(pfad) {
  setWindowTitle(T(1721));
  setObjectName("DlgBStackUStackForm");
  auto* haupt = new QVBoxLayout(this);
  sgBStack = new QTableWidget(0, 3, this);
  sgBStack->setObjectName("sgBStack");
  sgBStack->setHorizontalHeaderLabels({T(1722), T(1723), T(1724)});
  sgBStack->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgBStack->setSelectionMode(QAbstractItemView::SingleSelection);
  sgBStack->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgBStack->verticalHeader()->hide();
  haupt->addWidget(sgBStack);
  bUStackAnzeigen = Knopf(this, 1744, "bUStackAnzeigen");
  haupt->addLayout(KnopfLeiste({bUStackAnzeigen}));
  auto* details = new QLabel(T(s5 ? 1698 : 1745), this);
  details->setObjectName("lDetails");
  haupt->addWidget(details);
  mDetails = new QPlainTextEdit(this);
  mDetails->setObjectName("mDetails");
  mDetails->setReadOnly(true);
  mDetails->setFont(QFont("Courier New"));
  haupt->addWidget(mDetails, 1);
  bOK = OkKnopf(this, "bOK");
  bHilfe = Knopf(this, 1215, "bHilfe");
  haupt->addLayout(KnopfLeiste({bOK, bHilfe}));
  connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgUStack.htm"); });
  connect(bUStackAnzeigen, &QPushButton::clicked, this, [this] { bUStackAnzeigenClick(); });
  connect(sgBStack, &QTableWidget::cellDoubleClicked, this, [this](int, int) { bUStackAnzeigenClick(); });
  resize(620, 480);

  if (s5) {
    sgBStack->hide();
    bUStackAnzeigen->hide();
    for (const std::string& zeile : S5StackZeilen(pfad)) mDetails->appendPlainText(Q(zeile));
    return;
  }
  const auto saetze = StackDateiLesen(pfad);
  sgBStack->setRowCount(static_cast<int>(saetze.size()));
  for (int i = 0; i < static_cast<int>(saetze.size()); ++i) {
    sgBStack->setItem(i, 0, new QTableWidgetItem(Q(saetze[i].baustein)));
    sgBStack->setItem(i, 1, new QTableWidgetItem(Q(saetze[i].db1Text)));
    sgBStack->setItem(i, 2, new QTableWidgetItem(Q(saetze[i].db2Text)));
  }
  if (!saetze.empty()) sgBStack->selectRow(0);
}

void TDlgBStackUStackForm::bUStackAnzeigenClick() {
  const int zeile = sgBStack->currentRow();
  if (zeile < 0 || sgBStack->item(zeile, 0) == nullptr) return;
  const std::string name = S(sgBStack->item(zeile, 0)->text());
  // The file is read again; the record with that block name is shown.
  for (const StackSatz& s : StackDateiLesen(pfad_)) {
    if (s.baustein != name) continue;
    mDetails->clear();
    for (const std::string& z : StackDetailZeilen(s)) mDetails->appendPlainText(Q(z));
    return;
  }
}

void TDlgBStackUStackForm::keyPressEvent(QKeyEvent* ereignis) {
  HilfeTaste(ereignis, "DlgUStack.htm");
  QDialog::keyPressEvent(ereignis);
}

// ---- Password prompt ---------------------------------------------------------------------------

TDlgPasswort2Form::TDlgPasswort2Form(QWidget* owner, const VerbindungsDaten* satz, std::uint8_t* passwort,
                                     bool* eingegeben)
    : QDialog(owner), passwort_(passwort), eingegeben_(eingegeben) {
  if (passwort_ != nullptr) std::memset(passwort_, 0, 8);
  setWindowTitle(T(2012));
  setObjectName("DlgPasswort2Form");
  auto* haupt = new QVBoxLayout(this);
  lText = new QLabel(Q(core::SprachTextF(2011, satz != nullptr ? satz->beschreibung : std::string())), this);
  lText->setObjectName("lText");
  lText->setWordWrap(true);
  haupt->addWidget(lText);
  ePasswort = Feld(this, "ePasswort");
  ePasswort->setEchoMode(QLineEdit::Password);
  haupt->addWidget(ePasswort);
  cbPasswortSpeichern = new QCheckBox(T(kTextPasswortMerken), this);
  cbPasswortSpeichern->setObjectName("cbPasswortSpeichern");
  cbPasswortSpeichern->setChecked(eingegeben_ != nullptr && *eingegeben_);
  haupt->addWidget(cbPasswortSpeichern);
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, 1214, "bAbbruch");
  haupt->addLayout(KnopfLeiste({bOK, bAbbruch}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, [this] { done(2); });
}

void TDlgPasswort2Form::bOKClick() {
  const auto bin = PasswortAusEingabe(S(ePasswort->text()));
  if (!bin) return;
  if (passwort_ != nullptr) std::memcpy(passwort_, bin->data(), 8);
  if (eingegeben_ != nullptr) *eingegeben_ = true;
  done(1);
}

}  // namespace plc
