#include "DarstellungDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "DialogTeileWidget.h"
#include "GraphMalenGui.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace signale {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

constexpr int kFarbRolle = Qt::UserRole;

QIcon FarbSymbol(std::uint32_t farbe) {
  QPixmap bild(14, 14);
  bild.fill(FarbeZuQColor(farbe));
  QPainter p(&bild);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 13, 13);
  return QIcon(bild);
}

}  // namespace

// ---- Preview -------------------------------------------------------------------------------------

FarbVorschau::FarbVorschau(QWidget* eltern) : QWidget(eltern) { setMinimumSize(220, 110); }

void FarbVorschau::FarbenSetzen(const FarbListe& farben) {
  farben_ = farben;
  update();
}

void FarbVorschau::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), FarbeZuQColor(farben_[0]));
  // The signal area: framed, in the signal background with the grid over it.
  const QRect flaeche = rect().adjusted(10, 10, -10, -10);
  if (flaeche.width() < 4 || flaeche.height() < 4) return;
  p.fillRect(flaeche, FarbeZuQColor(farben_[1]));
  p.setPen(FarbeZuQColor(farben_[2]));
  for (int x = flaeche.left() + 20; x < flaeche.right(); x += 20)
    p.drawLine(x, flaeche.top() + 1, x, flaeche.bottom() - 1);
  for (int y = flaeche.top() + 15; y < flaeche.bottom(); y += 15)
    p.drawLine(flaeche.left() + 1, y, flaeche.right() - 1, y);
  // A comparison curve behind an example curve: both a sine wave across the width.
  auto welle = [&](double phase) {
    QPainterPath pfad;
    const double mitte = flaeche.center().y();
    const double hub = flaeche.height() * 0.35;
    for (int x = flaeche.left() + 1; x < flaeche.right(); ++x) {
      const double y = mitte - hub * std::sin(phase + 2.0 * std::numbers::pi * (x - flaeche.left()) /
                                                          flaeche.width() * 1.5);
      if (x == flaeche.left() + 1) {
        pfad.moveTo(x, y);
      } else {
        pfad.lineTo(x, y);
      }
    }
    return pfad;
  };
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(FarbeZuQColor(farben_[5]), 2));
  p.drawPath(welle(0.6));
  p.setPen(QPen(FarbeZuQColor(core::Globals().tcBevorzugteSignalfarbe), 2));
  p.drawPath(welle(0.0));
  // The time cursor and the difference cursor.
  p.fillRect(QRect(flaeche.left() + flaeche.width() / 3, flaeche.top() + 1, 2, flaeche.height() - 2),
             FarbeZuQColor(farben_[3]));
  p.fillRect(QRect(flaeche.left() + flaeche.width() * 2 / 3, flaeche.top() + 1, 2, flaeche.height() - 2),
             FarbeZuQColor(farben_[4]));
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(flaeche);
}

// ---- Colours dialog ------------------------------------------------------------------------------

TDlgFarben::TDlgFarben(QWidget* owner) : QDialog(owner) {
  setObjectName("DlgFarben");
  setWindowTitle(T(1337));
  gb = new QGroupBox(this);
  gb->setObjectName("gb");
  LB = new QListWidget(gb);
  LB->setObjectName("LB");
  PanelFarbe = new FarbFeld(gb, [this] { PanelFarbeClick(); });
  PanelFarbe->setObjectName("PanelFarbe");
  PanelFarbe->setMinimumSize(60, 40);
  ButtonDefault = new QPushButton(T(9522), gb);
  ButtonDefault->setObjectName("ButtonDefault");
  auto* rechts = new QVBoxLayout;
  rechts->addWidget(PanelFarbe);
  rechts->addWidget(ButtonDefault);
  rechts->addStretch(1);
  auto* innen = new QHBoxLayout(gb);
  innen->addWidget(LB, 1);
  innen->addLayout(rechts);

  gbVorschau = new QGroupBox(T(1324), this);
  gbVorschau->setObjectName("gbVorschau");
  PaintBoxVorschau = new FarbVorschau(gbVorschau);
  PaintBoxVorschau->setObjectName("PaintBoxVorschau");
  auto* vorschau = new QVBoxLayout(gbVorschau);
  vorschau->addWidget(PaintBoxVorschau);

  bOk = DialogKnopf(this, 1213, "bOk");
  bOk->setDefault(true);
  bSchliessen = DialogKnopf(this, 1290, "bSchliessen");
  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(gb);
  aussen->addWidget(gbVorschau, 1);
  aussen->addLayout(KnopfReihe({bOk, bSchliessen}));

  const FarbListe farben = FarbenLesen(core::Globals());
  for (std::size_t i = 0; i < kDarstellungsFarben; ++i) {
    auto* item = new QListWidgetItem(T(FarbTabelle()[i].textNr), LB);
    item->setData(kFarbRolle, farben[i]);
    item->setIcon(FarbSymbol(farben[i]));
  }
  LB->setCurrentRow(0);
  LBClick();
  PaintBoxVorschau->FarbenSetzen(ListenFarben());

  connect(LB, &QListWidget::currentRowChanged, this, [this] { LBClick(); });
  connect(LB, &QListWidget::itemClicked, this, [this] { LBClick(); });
  connect(LB, &QListWidget::itemDoubleClicked, this, [this] { LBClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bSchliessen, &QPushButton::clicked, this, &QDialog::reject);
}

FarbListe TDlgFarben::ListenFarben() const {
  FarbListe f{};
  for (int i = 0; i < LB->count() && i < static_cast<int>(kDarstellungsFarben); ++i) {
    f[static_cast<std::size_t>(i)] = LB->item(i)->data(kFarbRolle).toUInt();
  }
  return f;
}

void TDlgFarben::ListenFarbeSetzen(int zeile, std::uint32_t farbe) {
  QListWidgetItem* item = LB->item(zeile);
  if (!item) return;
  item->setData(kFarbRolle, farbe);
  item->setIcon(FarbSymbol(farbe));
}

void TDlgFarben::LBClick() {
  if (QListWidgetItem* item = LB->currentItem()) PanelFarbe->FarbeSetzen(item->data(kFarbRolle).toUInt());
}

void TDlgFarben::PanelFarbeClick() {
  const auto farbe = FarbeWaehlen(this, PanelFarbe->Farbe());
  const int zeile = LB->currentRow();
  if (!farbe || zeile < 0) return;
  // Pure white is kept as the next lighter shade, as the settings file reads it.
  ListenFarbeSetzen(zeile, core::HellsteFarbeErsetzen(*farbe));
  LBClick();
  PaintBoxVorschau->FarbenSetzen(ListenFarben());
}

void TDlgFarben::ButtonDefaultClick() {
  for (std::size_t i = 0; i < kDarstellungsFarben; ++i)
    ListenFarbeSetzen(static_cast<int>(i), kStandardFarben[i]);
  LBClick();
  PaintBoxVorschau->FarbenSetzen(ListenFarben());
}

void TDlgFarben::bOkClick() {
  FarbenSchreiben(core::Globals(), ListenFarben());
  accept();
}

// ---- Preferences dialog --------------------------------------------------------------------------

TDlgEinstellungenForm::TDlgEinstellungenForm(QWidget* owner) : QDialog(owner) {
  setObjectName("DlgEinstellungenForm");
  setWindowTitle(T(1028));
  gbBevorzugteDarstellungen = new QGroupBox(QString(), this);
  gbBevorzugteDarstellungen->setObjectName("gbBevorzugteDarstellungen");
  QWidget* g = gbBevorzugteDarstellungen;
  lDarstellung = new QLabel(T(1935), g);
  rbDarstellungStandard = new QRadioButton(T(1917), g);
  rbDarstellungStandard->setObjectName("rbDarstellungStandard");
  rbDarstellungKlein = new QRadioButton(T(1918), g);
  rbDarstellungKlein->setObjectName("rbDarstellungKlein");
  lFarbe = new QLabel(T(1936), g);
  PanelLinienfarbe = new FarbFeld(g, [this] { PanelLinienfarbeClick(); });
  PanelLinienfarbe->setObjectName("PanelLinienfarbe");
  bLinienfarbeAendern = new QPushButton("...", g);
  bLinienfarbeAendern->setObjectName("bLinienfarbeAendern");
  bLinienfarbeAendern->setAutoDefault(false);
  lLinienstaerke = new QLabel(T(1937), g);
  eLinienstaerke = new QLineEdit(g);
  eLinienstaerke->setObjectName("eLinienstaerke");
  eLinienstaerke->setMaximumWidth(50);
  UpDownHoch = new QToolButton(g);
  UpDownHoch->setObjectName("UpDownHoch");
  UpDownHoch->setArrowType(Qt::UpArrow);
  UpDownRunter = new QToolButton(g);
  UpDownRunter->setObjectName("UpDownRunter");
  UpDownRunter->setArrowType(Qt::DownArrow);
  cbMesspunkteZeigen = new QCheckBox(T(1204), g);
  cbMesspunkteZeigen->setObjectName("cbMesspunkteZeigen");

  auto* r = new QGridLayout(g);
  r->addWidget(lDarstellung, 0, 0);
  r->addWidget(rbDarstellungStandard, 0, 1);
  r->addWidget(rbDarstellungKlein, 0, 2, 1, 2);
  r->addWidget(lFarbe, 1, 0);
  r->addWidget(PanelLinienfarbe, 1, 1);
  r->addWidget(bLinienfarbeAendern, 1, 2);
  r->addWidget(lLinienstaerke, 2, 0);
  auto* staerke = new QHBoxLayout;
  staerke->setSpacing(0);
  staerke->addWidget(eLinienstaerke);
  staerke->addWidget(UpDownHoch);
  staerke->addWidget(UpDownRunter);
  staerke->addStretch(1);
  r->addLayout(staerke, 2, 1, 1, 3);
  r->addWidget(cbMesspunkteZeigen, 3, 1, 1, 3);

  bOk = DialogKnopf(this, 1213, "bOk");
  bOk->setDefault(true);
  bSchliessen = DialogKnopf(this, 1290, "bSchliessen");
  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(gbBevorzugteDarstellungen);
  aussen->addLayout(KnopfReihe({bOk, bSchliessen}));

  const Vorlieben v = VorliebenLesen(core::Globals());
  (v.klein ? rbDarstellungKlein : rbDarstellungStandard)->setChecked(true);
  PanelLinienfarbe->FarbeSetzen(v.farbe);
  upDownPosition_ = std::clamp(v.linienStaerke, 1, 10);
  eLinienstaerke->setText(QString::number(v.linienStaerke));
  cbMesspunkteZeigen->setChecked(v.messpunkte);

  connect(UpDownHoch, &QToolButton::clicked, this, [this] { UpDownClick(1); });
  connect(UpDownRunter, &QToolButton::clicked, this, [this] { UpDownClick(-1); });
  connect(bLinienfarbeAendern, &QPushButton::clicked, this, [this] { bLinienfarbeAendernClick(); });
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bSchliessen, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgEinstellungenForm::UpDownClick(int schritt) {
  upDownPosition_ = std::clamp(upDownPosition_ + schritt, 1, 10);
  eLinienstaerke->setText(QString::number(upDownPosition_));
}

void TDlgEinstellungenForm::bLinienfarbeAendernClick() {
  if (const auto farbe = FarbeWaehlen(this, PanelLinienfarbe->Farbe())) PanelLinienfarbe->FarbeSetzen(*farbe);
}

void TDlgEinstellungenForm::bOkClick() {
  Vorlieben v;
  v.klein = rbDarstellungKlein->isChecked();
  v.farbe = PanelLinienfarbe->Farbe();
  v.linienStaerke = LinienStaerkeAusText(eLinienstaerke->text().toStdString());
  v.messpunkte = cbMesspunkteZeigen->isChecked();
  VorliebenSchreiben(core::Globals(), v);
  accept();
}

// ---- Commands ------------------------------------------------------------------------------------

void FarbenEinstellenBefehl(QWidget* owner) {
  {
    TDlgFarben dlg(owner);
    plc::DialogModal(dlg);
  }
  if (core::THauptForm* haupt = core::HauptForm()) {
    for (core::Kurvenfenster* k : haupt->OffeneFenster()) {
      if (auto* f = dynamic_cast<TMDI_GraphForm*>(k)) f->FlaechenNeuZeichnen();
    }
  }
}

void EinstellungenBefehl(QWidget* owner) {
  TDlgEinstellungenForm dlg(owner);
  plc::DialogModal(dlg);
}

}  // namespace signale
