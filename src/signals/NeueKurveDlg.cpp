#include "NeueKurveDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "Datentypen.h"
#include "DatentypenGui.h"
#include "Einstellungen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "Verbindungen.h"
#include "VerbindungenGui.h"
#include "VerbindungsDialogeDlg.h"

namespace signale {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }
std::string S(const QString& s) { return s.toStdString(); }

// An edit that turns what is typed into upper case.
QLineEdit* GrossFeld(QWidget* eltern, const char* name) {
  auto* e = new QLineEdit(eltern);
  e->setObjectName(name);
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    const QString gross = t.toUpper();
    if (gross != t) {
      const int pos = e->cursorPosition();
      e->setText(gross);
      e->setCursorPosition(pos);
    }
  });
  return e;
}

}  // namespace

TDlgNeueKurveEstellen::TDlgNeueKurveEstellen(QWidget* owner, const FensterDaten& fenster,
                                             NeueKurveErgebnis* ergebnis)
    : QDialog(owner), fenster_(fenster), ergebnis_(ergebnis) {
  setObjectName("TDlgNeueKurveEstellen");
  setWindowTitle(T(1411));
  *ergebnis_ = NeueKurveErgebnis{};
  ergebnis_->klein = core::Globals().bBevorzugteEinstellungKlein;

  auto* haupt = new QVBoxLayout(this);
  auto* raster = new QGridLayout;
  haupt->addLayout(raster);
  int zeile = 0;

  lOperand = new QLabel(T(1412), this);
  eOperand = GrossFeld(this, "eOperand");
  eOperand->setMaxLength(static_cast<int>(kOperandLaenge));
  raster->addWidget(lOperand, zeile, 0);
  raster->addWidget(eOperand, zeile++, 1, 1, 2);
  lBeispiele = new QLabel(T(1418), this);
  raster->addWidget(lBeispiele, zeile++, 1, 1, 2);

  lDatentyp = new QLabel(T(1413), this);
  cbDatentyp = new QComboBox(this);
  cbDatentyp->setObjectName("cbDatentyp");
  raster->addWidget(lDatentyp, zeile, 0);
  raster->addWidget(cbDatentyp, zeile++, 1, 1, 2);

  lZugangsweg = new QLabel(T(1414), this);
  cbZugangsweg = new QComboBox(this);
  cbZugangsweg->setObjectName("cbZugangsweg");
  bVerbindungenVerwalten = new QPushButton(T(1417), this);
  bVerbindungenVerwalten->setObjectName("bVerbindungenVerwalten");
  bVerbindungenVerwalten->setAutoDefault(false);
  raster->addWidget(lZugangsweg, zeile, 0);
  raster->addWidget(cbZugangsweg, zeile, 1);
  raster->addWidget(bVerbindungenVerwalten, zeile++, 2);

  lDatenbaustein = new QLabel(T(1415), this);
  eDatenbausteinNr = GrossFeld(this, "eDatenbausteinNr");
  eDatenbausteinNr->setMaxLength(8);
  raster->addWidget(lDatenbaustein, zeile, 0);
  raster->addWidget(eDatenbausteinNr, zeile++, 1, 1, 2);

  cbMehrfachErstellung = new QCheckBox(T(1416), this);
  cbMehrfachErstellung->setObjectName("cbMehrfachErstellung");
  eAnzahl = new QLineEdit("1", this);
  eAnzahl->setObjectName("eAnzahl");
  eAnzahl->setMaxLength(3);
  eAnzahl->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), eAnzahl));
  raster->addWidget(cbMehrfachErstellung, zeile, 0, 1, 2);
  raster->addWidget(eAnzahl, zeile++, 2);

  bHex = new QCheckBox(T(1630), this);
  bHex->setObjectName("bHex");
  raster->addWidget(bHex, zeile++, 0, 1, 3);

  lDarstellung = new QLabel(T(1916), this);
  rbDarstellungStandard = new QRadioButton(T(1917), this);
  rbDarstellungStandard->setObjectName("rbDarstellungStandard");
  rbDarstellungKlein = new QRadioButton(T(1918), this);
  rbDarstellungKlein->setObjectName("rbDarstellungKlein");
  raster->addWidget(lDarstellung, zeile, 0);
  raster->addWidget(rbDarstellungStandard, zeile, 1);
  raster->addWidget(rbDarstellungKlein, zeile++, 2);

  gbVorschau = new QGroupBox(T(1324), this);
  gbVorschau->setObjectName("gbVorschau");
  auto* vorschau = new QVBoxLayout(gbVorschau);
  lb = new QListWidget(gbVorschau);
  lb->setObjectName("lb");
  vorschau->addWidget(lb);
  haupt->addWidget(gbVorschau);

  auto* knoepfe = new QHBoxLayout;
  bWeiter = new QPushButton(T(1328), this);
  bWeiter->setObjectName("bWeiter");
  bWeiter->setDefault(true);
  bAbbruch = new QPushButton(T(1304), this);
  bAbbruch->setObjectName("bAbbruch");
  bAbbruch->setAutoDefault(false);
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bHilfe->setAutoDefault(false);
  knoepfe->addStretch();
  knoepfe->addWidget(bWeiter);
  knoepfe->addWidget(bAbbruch);
  knoepfe->addWidget(bHilfe);
  haupt->addLayout(knoepfe);

  // What the opening sets before the form is filled.
  (ergebnis_->klein ? rbDarstellungKlein : rbDarstellungStandard)->setChecked(true);
  bHex->setEnabled(false);
  cbMehrfachErstellung->setEnabled(false);
  eAnzahl->setEnabled(false);

  connect(eOperand, &QLineEdit::textChanged, this, [this] { eOperandChange(); });
  connect(cbDatentyp, &QComboBox::currentIndexChanged, this, [this] { cbDatentypChange(); });
  connect(cbMehrfachErstellung, &QCheckBox::clicked, this, [this] { cbMehrfachErstellungClick(); });
  connect(eAnzahl, &QLineEdit::textChanged, this, [this] { eAnzahlChange(); });
  connect(bVerbindungenVerwalten, &QPushButton::clicked, this, [this] { bVerbindungenVerwaltenClick(); });
  connect(bWeiter, &QPushButton::clicked, this, [this] { bWeiterClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });

  FormCreate();
}

void TDlgNeueKurveEstellen::FormCreate() {
  cbDatentyp->clear();
  VerbindungenFuellen();
  lDatenbaustein->setEnabled(false);
  eDatenbausteinNr->setEnabled(false);
  VorschauZeigen(false);
}

void TDlgNeueKurveEstellen::VerbindungenFuellen() {
  plc::VerbindungenInComboBox(cbZugangsweg, core::Globals().LastConnection);
  if (cbZugangsweg->count() == 1) cbZugangsweg->setCurrentIndex(0);
}

std::uint32_t TDlgNeueKurveEstellen::GewaehlteVerbindung(int* weg) const {
  *weg = -1;
  if (cbZugangsweg->currentIndex() < 0) return 0;
  const std::uint32_t id = plc::VerbindungsIdAusName(S(cbZugangsweg->currentText()));
  if (id != 0) *weg = plc::VerbindungsTyp(id);
  return id;
}

void TDlgNeueKurveEstellen::eOperandChange() {
  const OperandEingabe eingabe = OperandBereinigen(S(eOperand->text()));
  const OperandInfo info = OperandPruefen(eingabe.operand);
  if (info.gueltig && !IstPeripherieAusgang(info.kennung)) {
    const bool db = IstDatenbausteinOperand(info.kennung);
    lDatenbaustein->setEnabled(db);
    eDatenbausteinNr->setEnabled(db);
    // "DB1.DBW0": the block typed with the operand shows in the data-block field.
    if (db && !eingabe.dbNummer.empty()) eDatenbausteinNr->setText(Q(eingabe.dbNummer));
    core::TypenZuBereichInComboBox(cbDatentyp, info.kennung);
    if (cbDatentyp->count() == 1) {
      const QSignalBlocker sperre(cbDatentyp);
      cbDatentyp->setCurrentIndex(0);
    }
    cbDatentypChange();
    cbMehrfachErstellung->setEnabled(info.kennung != 0);
    eAnzahl->setEnabled(cbMehrfachErstellung->isEnabled());
    byteBreite_ = info.byteBreite;
  }
  if (cbMehrfachErstellung->isChecked()) VorschauFuellen();
}

void TDlgNeueKurveEstellen::cbDatentypChange() {
  const int typ = cbDatentyp->currentIndex() >= 0 ? core::TypNameZuCode(S(cbDatentyp->currentText())) : 0;
  bHex->setEnabled(HexErlaubt(typ));
}

void TDlgNeueKurveEstellen::VorschauZeigen(bool an) {
  gbVorschau->setVisible(an);
  adjustSize();
}

void TDlgNeueKurveEstellen::cbMehrfachErstellungClick() {
  if (cbMehrfachErstellung->isChecked()) {
    VorschauZeigen(true);
    VorschauFuellen();
  } else {
    VorschauZeigen(false);
  }
}

void TDlgNeueKurveEstellen::eAnzahlChange() {
  const auto n = AnzahlLesen(S(eAnzahl->text()));
  if (n && *n > 1 && !cbMehrfachErstellung->isChecked() && cbMehrfachErstellung->isEnabled()) {
    cbMehrfachErstellung->setChecked(true);
    cbMehrfachErstellungClick();
    return;
  }
  if (cbMehrfachErstellung->isChecked()) VorschauFuellen();
}

void TDlgNeueKurveEstellen::VorschauFuellen() {
  lb->clear();
  const OperandEingabe op = OperandBereinigen(S(eOperand->text()));
  if (op.operand.empty()) return;
  const auto anzahl = AnzahlLesen(S(eAnzahl->text()));
  if (!anzahl) return;
  const OperandInfo info = OperandPruefen(op.operand);
  int weg = -1;
  GewaehlteVerbindung(&weg);
  const bool s5Db = weg == kVerbindungswegS5 && IstDatenbausteinOperand(info.kennung);
  const int n = SerienLaenge(*anzahl, fenster_.KurvenAnzahl());
  for (const std::string& e : VorschauEintraege(op.operand, byteBreite_, n, s5Db)) lb->addItem(Q(e));
}

void TDlgNeueKurveEstellen::bWeiterClick() {
  NeueKurveEingabe e;
  e.operand = S(eOperand->text());
  e.dbNummer = S(eDatenbausteinNr->text());
  e.typName = cbDatentyp->currentIndex() >= 0 ? S(cbDatentyp->currentText()) : std::string();
  e.connectionId = GewaehlteVerbindung(&e.verbindungsweg);
  e.verbindungGewaehlt = e.connectionId != 0;
  e.hexFreigegeben = bHex->isEnabled();
  e.hex = bHex->isChecked();
  e.klein = rbDarstellungKlein->isChecked();
  e.mehrfach = cbMehrfachErstellung->isChecked();
  e.anzahl = S(eAnzahl->text());

  NeueKurvePruefung p = NeueKurvePruefen(e, VorhandeneKurven(fenster_));
  if (p.textNr != 0) {
    if (p.textNr == kTextOperandVorhanden) {
      core::FehlerMeldungNr(p.textNr, p.argument);
    } else if (p.textNr == kTextAnzahlUngueltig || p.textNr == kTextFensterVoll) {
      core::FehlerMeldungNr(p.textNr, p.zahlArgument);
    } else {
      core::FehlerMeldungNr(p.textNr);
    }
    QWidget* fokus = nullptr;
    switch (p.fokus) {
      case NeueKurveFeld::Operand:
        fokus = eOperand;
        break;
      case NeueKurveFeld::Datentyp:
        fokus = cbDatentyp;
        break;
      case NeueKurveFeld::Verbindung:
        fokus = cbZugangsweg;
        break;
      case NeueKurveFeld::DbNummer:
        fokus = eDatenbausteinNr;
        break;
      case NeueKurveFeld::Anzahl:
        fokus = eAnzahl;
        break;
      case NeueKurveFeld::Keines:
        break;
    }
    if (fokus) fokus->setFocus();
    return;
  }
  *ergebnis_ = std::move(p.ergebnis);
  core::Globals().LastConnection = ergebnis_->connectionId;
  plc::LastConnection = ergebnis_->connectionId;
  accept();
}

void TDlgNeueKurveEstellen::bVerbindungenVerwaltenClick() {
  plc::TDlgVerbindungenVerwaltenForm d(this);
  plc::DialogModal(d);
  VerbindungenFuellen();
}

void TDlgNeueKurveEstellen::bHilfeClick() { core::HilfeAnzeigen("DialogNewSignal.htm"); }

void TDlgNeueKurveEstellen::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_F1) {
    bHilfeClick();
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

bool NeueKurvenAbfragen(QWidget* owner, const FensterDaten& fenster, NeueKurveErgebnis& ergebnis) {
  TDlgNeueKurveEstellen d(owner, fenster, &ergebnis);
  return plc::DialogModal(d) == QDialog::Accepted && !ergebnis.operanden.empty();
}

}  // namespace signale
