#include "KurvenEigenschaftenDlg.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "AuswertungsHakenGui.h"
#include "Datentypen.h"
#include "DatentypenGui.h"
#include "DialogTeileWidget.h"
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

QLineEdit* Feld(QWidget* eltern, const char* name, int laenge) {
  auto* e = new QLineEdit(eltern);
  e->setObjectName(name);
  e->setMaxLength(laenge);
  return e;
}

QRadioButton* Knopf(QWidget* eltern, const QString& text, const char* name) {
  auto* r = new QRadioButton(text, eltern);
  r->setObjectName(name);
  return r;
}

}  // namespace

TDlgKurvenEigenschaftenForm::TDlgKurvenEigenschaftenForm(QWidget* owner, GraphClass* kurve, bool aufzeichnend)
    : QDialog(owner), kurve_(kurve), aufzeichnend_(aufzeichnend) {
  setObjectName("TDlgKurvenEigenschaftenForm");
  setWindowTitle(T(1195));
  auto* haupt = new QVBoxLayout(this);
  lOperand = new QLabel("Operand", this);
  lOperand->setObjectName("lOperand");
  QFont f = lOperand->font();
  f.setBold(true);
  lOperand->setFont(f);
  lOpInfo = new QLabel("OpInfo", this);
  lOpInfo->setObjectName("lOpInfo");
  haupt->addWidget(lOperand);
  haupt->addWidget(lOpInfo);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  haupt->addWidget(PageControl);

  // ---- First page
  tsAllgemein = new QWidget(PageControl);
  auto* r = new QGridLayout(tsAllgemein);
  int z = 0;
  lDatentyp = new QLabel(T(1197), tsAllgemein);
  cbDatentyp = new QComboBox(tsAllgemein);
  cbDatentyp->setObjectName("cbDatentyp");
  r->addWidget(lDatentyp, z, 0);
  r->addWidget(cbDatentyp, z++, 1, 1, 2);

  lFarbe = new QLabel(T(1198), tsAllgemein);
  PanelLinienfarbe = new FarbFeld(tsAllgemein, [this] { PanelLinienfarbeClick(); });
  PanelLinienfarbe->setObjectName("PanelLinienfarbe");
  bLinienfarbeAendern = new QPushButton("...", tsAllgemein);
  bLinienfarbeAendern->setObjectName("bLinienfarbeAendern");
  bLinienfarbeAendern->setAutoDefault(false);
  r->addWidget(lFarbe, z, 0);
  r->addWidget(PanelLinienfarbe, z, 1);
  r->addWidget(bLinienfarbeAendern, z++, 2);

  lLinienstaerke = new QLabel(T(1199), tsAllgemein);
  eLinienstaerke = new QSpinBox(tsAllgemein);
  eLinienstaerke->setObjectName("eLinienstaerke");
  eLinienstaerke->setRange(1, 10);
  r->addWidget(lLinienstaerke, z, 0);
  r->addWidget(eLinienstaerke, z++, 1);
  cbMesspunkteZeigen = new QCheckBox(T(1204), tsAllgemein);
  cbMesspunkteZeigen->setObjectName("cbMesspunkteZeigen");
  r->addWidget(cbMesspunkteZeigen, z++, 1, 1, 2);

  lBemerkung = new QLabel(T(1200), tsAllgemein);
  eBemerkung = Feld(tsAllgemein, "eBemerkung", static_cast<int>(kTextFeldLaenge));
  r->addWidget(lBemerkung, z, 0);
  r->addWidget(eBemerkung, z++, 1, 1, 2);

  lVerbindungsweg = new QLabel(T(1201), tsAllgemein);
  cbVerbindungen = new QComboBox(tsAllgemein);
  cbVerbindungen->setObjectName("cbVerbindungen");
  bVerbindungBearbeiten = new QPushButton("...", tsAllgemein);
  bVerbindungBearbeiten->setObjectName("bVerbindungBearbeiten");
  bVerbindungBearbeiten->setAutoDefault(false);
  r->addWidget(lVerbindungsweg, z, 0);
  r->addWidget(cbVerbindungen, z, 1);
  r->addWidget(bVerbindungBearbeiten, z++, 2);

  lEinheit = new QLabel(T(1202), tsAllgemein);
  eEinheit = Feld(tsAllgemein, "eEinheit", static_cast<int>(kTextFeldLaenge));
  r->addWidget(lEinheit, z, 0);
  r->addWidget(eEinheit, z++, 1, 1, 2);
  lSymbol = new QLabel(T(1203), tsAllgemein);
  eSymbol = Feld(tsAllgemein, "eSymbol", static_cast<int>(kTextFeldLaenge));
  r->addWidget(lSymbol, z, 0);
  r->addWidget(eSymbol, z++, 1, 1, 2);

  cbHex = new QCheckBox(T(1630), tsAllgemein);
  cbHex->setObjectName("cbHex");
  r->addWidget(cbHex, z++, 1, 1, 2);

  cbYAchseAutomatisch = new QCheckBox(T(1681), tsAllgemein);
  cbYAchseAutomatisch->setObjectName("cbYAchseAutomatisch");
  r->addWidget(cbYAchseAutomatisch, z++, 1, 1, 2);
  lMin = new QLabel(T(1682), tsAllgemein);
  eMin = Feld(tsAllgemein, "eMin", 30);
  lMax = new QLabel(T(1683), tsAllgemein);
  eMax = Feld(tsAllgemein, "eMax", 30);
  r->addWidget(lMin, z, 0);
  r->addWidget(eMin, z++, 1, 1, 2);
  r->addWidget(lMax, z, 0);
  r->addWidget(eMax, z++, 1, 1, 2);

  lDarstellung = new QLabel(T(1916), tsAllgemein);
  rbDarstellungStandard = Knopf(tsAllgemein, T(1917), "rbDarstellungStandard");
  rbDarstellungKlein = Knopf(tsAllgemein, T(1918), "rbDarstellungKlein");
  r->addWidget(lDarstellung, z, 0);
  r->addWidget(rbDarstellungStandard, z, 1);
  r->addWidget(rbDarstellungKlein, z++, 2);
  PageControl->addTab(tsAllgemein, T(1196));

  // ---- Second page
  tsArithmetic = new QWidget(PageControl);
  auto* a = new QVBoxLayout(tsArithmetic);
  gbBitsIgnorieren = new QGroupBox(T(1206), tsArithmetic);
  gbBitsIgnorieren->setObjectName("gbBitsIgnorieren");
  auto* bits = new QHBoxLayout(gbBitsIgnorieren);
  rbKeineBitsIgnor = Knopf(gbBitsIgnorieren, T(1207), "rbKeineBitsIgnor");
  rb1Bit = Knopf(gbBitsIgnorieren, T(9520), "rb1Bit");
  rb2Bits = Knopf(gbBitsIgnorieren, Q(core::SprachTextF(9521, 2)), "rb2Bits");
  rb3Bits = Knopf(gbBitsIgnorieren, Q(core::SprachTextF(9521, 3)), "rb3Bits");
  rb4Bits = Knopf(gbBitsIgnorieren, Q(core::SprachTextF(9521, 4)), "rb4Bits");
  for (QRadioButton* k : {rbKeineBitsIgnor, rb1Bit, rb2Bits, rb3Bits, rb4Bits}) bits->addWidget(k);
  a->addWidget(gbBitsIgnorieren);

  gbSchieben = new QGroupBox(T(1208), tsArithmetic);
  gbSchieben->setObjectName("gbSchieben");
  auto* schieben = new QHBoxLayout(gbSchieben);
  Label1 = new QLabel(T(1209), gbSchieben);
  eAnzBitsSchieben = Feld(gbSchieben, "eAnzBitsSchieben", 2);
  eAnzBitsSchieben->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]*"), eAnzBitsSchieben));
  rbLinksSchieben = Knopf(gbSchieben, T(1210), "rbLinksSchieben");
  rbRechtsSchieben = Knopf(gbSchieben, T(1211), "rbRechtsSchieben");
  schieben->addWidget(Label1);
  schieben->addWidget(eAnzBitsSchieben);
  schieben->addWidget(rbLinksSchieben);
  schieben->addWidget(rbRechtsSchieben);
  a->addWidget(gbSchieben);

  gbAddition = new QGroupBox(T(1212), tsArithmetic);
  gbAddition->setObjectName("gbAddition");
  auto* addition = new QHBoxLayout(gbAddition);
  lKurveHebenSenken = new QLabel(T(1212), gbAddition);
  eAddition = Feld(gbAddition, "eAddition", 30);
  addition->addWidget(lKurveHebenSenken);
  addition->addWidget(eAddition);
  a->addWidget(gbAddition);

  gbNormierung = new QGroupBox(T(1279), tsArithmetic);
  gbNormierung->setObjectName("gbNormierung");
  auto* norm = new QGridLayout(gbNormierung);
  lUntereGrenze = new QLabel(T(1280), gbNormierung);
  eUntereGrenze = Feld(gbNormierung, "eUntereGrenze", 30);
  lObereGrenze = new QLabel(T(1281), gbNormierung);
  eObereGrenze = Feld(gbNormierung, "eObereGrenze", 30);
  rbUnipolar = Knopf(gbNormierung, T(1282), "rbUnipolar");
  rbBipolar = Knopf(gbNormierung, T(1283), "rbBipolar");
  norm->addWidget(lUntereGrenze, 0, 0);
  norm->addWidget(eUntereGrenze, 0, 1);
  norm->addWidget(lObereGrenze, 1, 0);
  norm->addWidget(eObereGrenze, 1, 1);
  norm->addWidget(rbUnipolar, 2, 0);
  norm->addWidget(rbBipolar, 2, 1);
  a->addWidget(gbNormierung);
  a->addStretch();
  PageControl->addTab(tsArithmetic, T(1205));

  // ---- Buttons
  auto* knoepfe = new QHBoxLayout;
  bMesswerteAnzeigen = new QPushButton(T(1216), this);
  bMesswerteAnzeigen->setObjectName("bMesswerteAnzeigen");
  bMesswerteAnzeigen->setAutoDefault(false);
  bOk = new QPushButton(T(1213), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bAbbruch = new QPushButton(T(1214), this);
  bAbbruch->setObjectName("bAbbruch");
  bAbbruch->setAutoDefault(false);
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bHilfe->setAutoDefault(false);
  knoepfe->addWidget(bMesswerteAnzeigen);
  knoepfe->addStretch();
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bAbbruch);
  knoepfe->addWidget(bHilfe);
  haupt->addLayout(knoepfe);

  connect(cbDatentyp, &QComboBox::currentIndexChanged, this, [this] { cbDatentypChange(); });
  connect(cbYAchseAutomatisch, &QCheckBox::clicked, this, [this] { cbYAchseAutomatischClick(); });
  connect(eLinienstaerke, &QSpinBox::valueChanged, this, [this] { UpDownClick(); });
  connect(bLinienfarbeAendern, &QPushButton::clicked, this, [this] { bLinienfarbeAendernClick(); });
  connect(bVerbindungBearbeiten, &QPushButton::clicked, this, [this] { bVerbindungBearbeitenClick(); });
  connect(bMesswerteAnzeigen, &QPushButton::clicked, this, [this] { bMesswerteAnzeigenClick(); });
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });

  FormCreate();
}

void TDlgKurvenEigenschaftenForm::FarbeZeigen(std::uint32_t farbe) {
  farbe_ = farbe;
  PanelLinienfarbe->FarbeSetzen(farbe);
}

void TDlgKurvenEigenschaftenForm::FormCreate() {
  const GraphClass& k = *kurve_;
  const EigenschaftenWerte w = EigenschaftenLesen(k);

  eAddition->setText("0");
  core::TypenInComboBox(cbDatentyp, w.typName);
  cbDatentypChange();
  cbHex->setChecked(w.hex);
  (w.klein ? rbDarstellungKlein : rbDarstellungStandard)->setChecked(true);
  FarbeZeigen(w.farbe);
  eLinienstaerke->setValue(w.linienStaerke);
  cbMesspunkteZeigen->setChecked(w.messpunkte);
  lOperand->setText(Q(KurvenTitel(k)));

  eBemerkung->setText(Q(w.bemerkung));
  eEinheit->setText(Q(w.einheit));
  eSymbol->setText(Q(w.symbol));
  plc::VerbindungenInComboBox(cbVerbindungen, w.connectionId);

  QRadioButton* bitKnoepfe[] = {rbKeineBitsIgnor, rb1Bit, rb2Bits, rb3Bits, rb4Bits};
  bitKnoepfe[w.bitsIgnorieren]->setChecked(true);
  (w.links ? rbLinksSchieben : rbRechtsSchieben)->setChecked(true);
  eAnzBitsSchieben->setText(Q(w.schieben));
  eAddition->setText(Q(w.addition));
  eUntereGrenze->setText(Q(w.untereGrenze));
  eObereGrenze->setText(Q(w.obereGrenze));
  (w.bipolar ? rbBipolar : rbUnipolar)->setChecked(true);

  PageControl->setCurrentIndex(0);
  lOpInfo->setText(Q(OperandInfoText(k)));

  const EigenschaftenFreigabe frei = EigenschaftenFreigabeFuer(static_cast<int>(k.D), aufzeichnend_);
  rbDarstellungStandard->setEnabled(frei.darstellung);
  rbDarstellungKlein->setEnabled(frei.darstellung);
  lDarstellung->setEnabled(frei.darstellung);
  bMesswerteAnzeigen->setEnabled(frei.messwerte && static_cast<bool>(Auswertung().messpunkteTabelle));
  cbVerbindungen->setEnabled(frei.verbindung);
  bVerbindungBearbeiten->setEnabled(frei.verbindung);
  cbDatentyp->setEnabled(frei.datentyp);
  ArithmetikFreigeben(static_cast<int>(k.D));

  cbYAchseAutomatisch->setChecked(w.yAuto);
  cbYAchseAutomatisch->setEnabled(frei.yAutomatik);
  eMin->setText(Q(w.yMin));
  eMax->setText(Q(w.yMax));
  cbYAchseAutomatischClick();
}

void TDlgKurvenEigenschaftenForm::ArithmetikFreigeben(int typ) {
  const ArithmetikFreigabe f = ArithmetikFreigabeFuer(typ, aufzeichnend_);
  for (QWidget* w : std::initializer_list<QWidget*>{gbBitsIgnorieren, rbKeineBitsIgnor, rb1Bit, rb2Bits,
                                                    rb3Bits, rb4Bits}) {
    w->setEnabled(f.bitsIgnorieren);
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{Label1, eAnzBitsSchieben, rbLinksSchieben, rbRechtsSchieben}) {
    w->setEnabled(f.schieben);
  }
  lKurveHebenSenken->setEnabled(f.addition);
  eAddition->setEnabled(f.addition);
  for (QWidget* w : std::initializer_list<QWidget*>{lUntereGrenze, eUntereGrenze, lObereGrenze, eObereGrenze,
                                                    rbUnipolar, rbBipolar}) {
    w->setEnabled(f.normierung);
  }
}

void TDlgKurvenEigenschaftenForm::cbDatentypChange() {
  const int typ = cbDatentyp->currentIndex() >= 0 ? core::TypNameZuCode(S(cbDatentyp->currentText())) : 0;
  if (typ != 0) ArithmetikFreigeben(typ);
  cbHex->setEnabled(HexErlaubt(typ));
}

void TDlgKurvenEigenschaftenForm::cbYAchseAutomatischClick() {
  const bool frei = !cbYAchseAutomatisch->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{eMin, eMax, lMin, lMax}) w->setEnabled(frei);
}

void TDlgKurvenEigenschaftenForm::UpDownClick() {
  // The spin box shows its own position; nothing else follows it.
}

void TDlgKurvenEigenschaftenForm::bLinienfarbeAendernClick() {
  if (auto farbe = FarbeWaehlen(this, farbe_)) FarbeZeigen(*farbe);
}

void TDlgKurvenEigenschaftenForm::bVerbindungBearbeitenClick() {
  if (cbVerbindungen->currentIndex() < 0) return;
  const std::uint32_t id = plc::VerbindungsIdAusName(S(cbVerbindungen->currentText()));
  for (int i = 0; i < plc::AnzahlVerbindungen; ++i) {
    if (plc::VerbindungsTabelle[i].connectionId == id) {
      plc::VerbindungBearbeiten(this, i);
      plc::VerbindungenInComboBox(cbVerbindungen, id);
      return;
    }
  }
}

void TDlgKurvenEigenschaftenForm::bMesswerteAnzeigenClick() {
  if (kurve_ && Auswertung().messpunkteTabelle) Auswertung().messpunkteTabelle(this, *kurve_);
}

EigenschaftenWerte TDlgKurvenEigenschaftenForm::WerteLesen() const {
  EigenschaftenWerte w;
  w.typName = cbDatentyp->currentIndex() >= 0 ? S(cbDatentyp->currentText()) : std::string();
  w.hex = cbHex->isChecked();
  w.hexFreigegeben = cbHex->isEnabled();
  w.farbe = farbe_;
  w.linienStaerke = eLinienstaerke->value();
  w.messpunkte = cbMesspunkteZeigen->isChecked();
  w.bemerkung = S(eBemerkung->text());
  w.einheit = S(eEinheit->text());
  w.symbol = S(eSymbol->text());
  if (cbVerbindungen->currentIndex() >= 0) {
    w.connectionId = plc::VerbindungsIdAusName(S(cbVerbindungen->currentText()));
    w.verbindungGewaehlt = w.connectionId != 0;
  }
  w.yAuto = cbYAchseAutomatisch->isChecked();
  w.yMin = S(eMin->text());
  w.yMax = S(eMax->text());
  w.klein = rbDarstellungKlein->isChecked();
  const QRadioButton* bitKnoepfe[] = {rbKeineBitsIgnor, rb1Bit, rb2Bits, rb3Bits, rb4Bits};
  for (int i = 0; i < 5; ++i) {
    if (bitKnoepfe[i]->isChecked()) w.bitsIgnorieren = i;
  }
  w.schieben = S(eAnzBitsSchieben->text());
  w.links = rbLinksSchieben->isChecked();
  w.addition = S(eAddition->text());
  w.untereGrenze = S(eUntereGrenze->text());
  w.obereGrenze = S(eObereGrenze->text());
  w.bipolar = rbBipolar->isChecked();
  return w;
}

void TDlgKurvenEigenschaftenForm::bOkClick() {
  const EigenschaftenWerte w = WerteLesen();
  const int fehler = EigenschaftenPruefen(w);
  if (fehler != 0) {
    core::FehlerMeldungNr(fehler);
    PageControl->setCurrentWidget(tsAllgemein);
    (fehler == kTextEigenschaftenKeinTyp ? static_cast<QWidget*>(cbDatentyp) : cbVerbindungen)->setFocus();
    return;
  }
  EigenschaftenUebernehmen(w, *kurve_);
  accept();
}

void TDlgKurvenEigenschaftenForm::bHilfeClick() {
  core::HilfeAnzeigen(PageControl->currentWidget() == tsArithmetic ? "DialogSignalSetting_Arithmetic.htm"
                                                                   : "DialogSignalSetting_General.htm");
}

void TDlgKurvenEigenschaftenForm::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_F1) {
    bHilfeClick();
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

bool KurvenEigenschaftenAbfragen(QWidget* owner, GraphClass& kurve, bool aufzeichnend) {
  TDlgKurvenEigenschaftenForm d(owner, &kurve, aufzeichnend);
  return plc::DialogModal(d) == QDialog::Accepted;
}

}  // namespace signale
