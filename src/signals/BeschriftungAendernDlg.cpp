#include "BeschriftungAendernDlg.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "Einstellungen.h"
#include "GraphMalenGui.h"
#include "MyLabelWidget.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace signale {

namespace {
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

std::uint32_t AusQColor(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

void FlaecheFaerben(QLabel* l, std::uint32_t farbe) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, FarbeZuQColor(farbe));
  l->setPalette(pal);
}


std::optional<std::uint32_t> FarbeWaehlen(QWidget* owner, std::uint32_t start) {
  QColorDialog d(FarbeZuQColor(start), owner);
  d.setObjectName("Farbdialog");
  if (plc::DialogModal(d) != QDialog::Accepted) return std::nullopt;
  return AusQColor(d.currentColor());
}
}  // namespace

TDlgBeschriftungAendern::TDlgBeschriftungAendern(QWidget* owner, TMyLabel& label)
    : QDialog(owner), label_(label), textFarbe_(label.TextFarbe()), hintergrund_(label.Farbe()) {
  setObjectName("DlgBeschriftungAendern");
  setWindowTitle(T(1320));
  lText = new QLabel(T(1321), this);
  eText = new QLineEdit(QString::fromStdString(label.Text()), this);
  eText->setObjectName("eText");
  eText->setMaxLength(255);
  lTextFarbe = new QLabel(T(1322), this);
  lTexthintergrund = new QLabel(T(1323), this);
  for (QLabel** feld : {&LabelTextfarbeVorschau, &LabelHintergrundfarbeVorschau}) {
    *feld = new QLabel(this);
    (*feld)->setFrameShape(QFrame::Box);
    (*feld)->setAutoFillBackground(true);
    (*feld)->setMinimumSize(40, 20);
    (*feld)->setCursor(Qt::PointingHandCursor);
    (*feld)->installEventFilter(this);
  }
  LabelTextfarbeVorschau->setObjectName("LabelTextfarbeVorschau");
  LabelHintergrundfarbeVorschau->setObjectName("LabelHintergrundfarbeVorschau");
  lVorschau = new QLabel(T(1324), this);
  lVorschauIst = new QLabel(QStringLiteral("---"), this);
  lVorschauIst->setObjectName("lVorschauIst");
  lVorschauIst->setAutoFillBackground(true);
  lVorschauIst->setMargin(3);
  bOk = new QPushButton(T(1213), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bAbbuch = new QPushButton(T(1304), this);
  bAbbuch->setObjectName("bAbbuch");
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");

  auto* raster = new QGridLayout;
  raster->addWidget(lText, 0, 0);
  raster->addWidget(eText, 0, 1, 1, 2);
  raster->addWidget(lTextFarbe, 1, 0);
  raster->addWidget(LabelTextfarbeVorschau, 1, 1);
  raster->addWidget(lTexthintergrund, 2, 0);
  raster->addWidget(LabelHintergrundfarbeVorschau, 2, 1);
  raster->addWidget(lVorschau, 3, 0);
  raster->addWidget(lVorschauIst, 3, 1, 1, 2);
  raster->setColumnStretch(2, 1);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bAbbuch);
  knoepfe->addWidget(bHilfe);
  auto* aussen = new QVBoxLayout(this);
  aussen->addLayout(raster);
  aussen->addLayout(knoepfe);

  connect(eText, &QLineEdit::textChanged, this, [this] { VorschauAktualisieren(); });
  connect(bOk, &QPushButton::clicked, this, [this] {
    bOkClick();
    accept();
  });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgEditComment.htm"); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [] { core::HilfeAnzeigen("DlgEditComment.htm"); });
  VorschauAktualisieren();
}

void TDlgBeschriftungAendern::FarbenSetzen(std::uint32_t textFarbe, std::uint32_t hintergrund) {
  textFarbe_ = textFarbe;
  hintergrund_ = hintergrund;
  VorschauAktualisieren();
}

void TDlgBeschriftungAendern::VorschauAktualisieren() {
  FlaecheFaerben(LabelTextfarbeVorschau, textFarbe_);
  FlaecheFaerben(LabelHintergrundfarbeVorschau, hintergrund_);
  QPalette pal = lVorschauIst->palette();
  pal.setColor(QPalette::Window, FarbeZuQColor(hintergrund_));
  pal.setColor(QPalette::WindowText, FarbeZuQColor(textFarbe_));
  lVorschauIst->setPalette(pal);
  lVorschauIst->setText(eText->text().isEmpty() ? QStringLiteral("--") : eText->text());
}

void TDlgBeschriftungAendern::TextfarbeWaehlen() {
  if (const auto f = FarbeWaehlen(this, textFarbe_)) FarbenSetzen(*f, hintergrund_);
}

void TDlgBeschriftungAendern::HintergrundfarbeWaehlen() {
  if (const auto f = FarbeWaehlen(this, hintergrund_)) FarbenSetzen(textFarbe_, *f);
}

bool TDlgBeschriftungAendern::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (ereignis->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(ereignis)->button() == Qt::LeftButton) {
    if (objekt == LabelTextfarbeVorschau) {
      TextfarbeWaehlen();
      return true;
    }
    if (objekt == LabelHintergrundfarbeVorschau) {
      HintergrundfarbeWaehlen();
      return true;
    }
  }
  return QDialog::eventFilter(objekt, ereignis);
}

bool TDlgBeschriftungAendern::bOkClick() {
  const std::string text = eText->text().toStdString();
  textGeaendert_ = text != label_.Text();
  label_.TextZuweisen(text);
  label_.FarbenSetzen(textFarbe_, hintergrund_);
  // New labels take these colours from now on.
  core::Globals().BeschriftungT = textFarbe_;
  core::Globals().BeschriftungH = hintergrund_;
  return textGeaendert_;
}

bool BeschriftungAendern(QWidget* owner, TMyLabel& label) {
  TDlgBeschriftungAendern d(owner, label);
  return plc::DialogModal(d) == QDialog::Accepted && d.TextGeaendert();
}

}  // namespace signale
