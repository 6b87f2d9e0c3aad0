#include "VerbindungsHilfsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungClass.h"
#include "VerbindungsDialogLogik.h"

namespace plc {

using namespace teile;

namespace {
constexpr int kTextPasswortMerken = 9704;  // password prompt check box
}  // namespace

void RoutingLabelSetzen(QLabel* label, const VerbindungsDaten& satz) {
  const int nr = RoutingLabelText(satz);
  label->setText(T(nr));
  QFont f = label->font();
  f.setBold(nr == 1749);
  label->setFont(f);
}

void PasswortAbfrageInstallieren() {
  PasswortAbfrageSetzen([](VerbindungsDaten& satz) {
    bool ok = false;
    const auto fragen = [&] {
      std::array<std::uint8_t, 8> passwort{};
      bool eingegeben = false;
      TDlgPasswort2Form d(QApplication::activeWindow(), &satz, passwort.data(), &eingegeben);
      if (DialogModal(d) != 1 || !eingegeben) return;
      satz.passwort = passwort;
      ok = true;
    };
    // The check that asks runs beside the GUI thread (connecting and the services that change
    // the controller go through core::ImHintergrund): the dialog is the GUI thread's, and the
    // work waits for its answer. A program that is ending asks nobody.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
      fragen();
    } else if (!core::ProgrammEndeAngefordert()) {
      QMetaObject::invokeMethod(app, fragen, Qt::BlockingQueuedConnection);
    }
    return ok;
  });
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
  form_ = form;
  cbBaugruppentraeger = AdressListe(this, "cbBaugruppentraeger", 0, 9);
  form->addRow(T(1754), cbBaugruppentraeger);
  cbSteckplatz = AdressListe(this, "cbSteckplatz", 0, 31);
  form->addRow(T(1755), cbSteckplatz);
  cbAnschlussTyp = Liste(this, "cbAnschlussTyp");
  cbAnschlussTyp->addItems({T(1762), "TCP/IP"});
  form->addRow(T(1756), cbAnschlussTyp);
  cbAdr = AdressListe(this, "cbAdr", 0, 126);
  form->addRow(T(1757), cbAdr);
  ipZeile_ = IpZeile(this, eIP, "eIP");
  form->addRow(T(1758), ipZeile_);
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
  // A row goes with its caption: the target's IP address for TCP/IP, its MPI/DP address otherwise.
  for (auto [feld, sichtbar] :
       {std::pair<QWidget*, bool>{ipZeile_, tcp}, std::pair<QWidget*, bool>{cbAdr, !tcp}}) {
    feld->setVisible(sichtbar);
    if (QWidget* titel = form_->labelForField(feld)) titel->setVisible(sichtbar);
  }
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
  // Reading the bus waits on the adapter: beside the GUI thread.
  if (leser_) core::ImHintergrund([&] { leser_(status.data(), &direkt); });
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
