#include "KleineDialogeDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "HauptformularForm.h"
#include "KleineDialoge.h"
#include "Oberflaeche.h"
#include "Projekte.h"
#include "Registry.h"
#include "Sprachen.h"

namespace core {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(SprachText(nr)); }
}  // namespace

TDlgInputForm::TDlgInputForm(QWidget* owner, const std::string& caption, const std::string& prompt,
                             const std::string& vorgabe, std::string* ergebnis)
    : QDialog(owner), ergebnis_(ergebnis) {
  setWindowTitle(Q(caption.empty() ? ProgrammTitel() : caption));
  auto* layout = new QVBoxLayout(this);
  auto* labelPrompt = new QLabel(Q(prompt), this);
  labelPrompt->setObjectName("LabelPrompt");
  eText = new QLineEdit(Q(vorgabe), this);
  eText->setObjectName("eText");
  // The callers keep names and short texts: no entry longer than an INI value.
  eText->setMaxLength(199);
  eText->setMinimumWidth(eText->fontMetrics().horizontalAdvance(QString(40, QChar('x'))));
  layout->addWidget(labelPrompt);
  layout->addWidget(eText);
  auto* knoepfe = new QHBoxLayout;
  bOK = new QPushButton(T(1213), this);
  bOK->setObjectName("bOK");
  bOK->setDefault(true);
  bAbbruch = new QPushButton(T(1214), this);
  bAbbruch->setObjectName("bAbbruch");
  knoepfe->addStretch();
  knoepfe->addWidget(bOK);
  knoepfe->addWidget(bAbbruch);
  layout->addLayout(knoepfe);
  connect(bOK, &QPushButton::clicked, this, [this] {
    if (ergebnis_) *ergebnis_ = eText->text().toStdString();
    accept();
  });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
}

TDlgStopSchildForm::TDlgStopSchildForm(QWidget* owner, const std::string& text, bool* ergebnis)
    : QDialog(owner) {
  if (ergebnis) *ergebnis = false;
  setWindowTitle(T(1463));
  auto* layout = new QHBoxLayout(this);
  auto* bild = new QLabel(this);
  bild->setObjectName("ImageStop");
  bild->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
  layout->addWidget(bild, 0, Qt::AlignTop);
  auto* gb = new QGroupBox(this);
  gb->setObjectName("gb");
  auto* gbLayout = new QVBoxLayout(gb);
  auto* ueberschrift = new QLabel(T(9534), gb);
  ueberschrift->setObjectName("lUeberschrift");
  QFont fett = ueberschrift->font();
  fett.setBold(true);
  ueberschrift->setFont(fett);
  LabelMeldetext = new QLabel(Q(text), gb);
  LabelMeldetext->setObjectName("LabelMeldetext");
  LabelMeldetext->setWordWrap(true);
  gbLayout->addWidget(ueberschrift);
  gbLayout->addWidget(LabelMeldetext);
  auto* knoepfe = new QHBoxLayout;
  bLoeschen = new QPushButton(T(1237), gb);
  bLoeschen->setObjectName("bLoeschen");
  bLoeschen->setAutoDefault(false);
  bAbbruch = new QPushButton(T(1214), gb);
  bAbbruch->setObjectName("bAbbruch");
  bAbbruch->setDefault(true);
  knoepfe->addStretch();
  knoepfe->addWidget(bLoeschen);
  knoepfe->addWidget(bAbbruch);
  gbLayout->addLayout(knoepfe);
  layout->addWidget(gb, 1);
  connect(bLoeschen, &QPushButton::clicked, this, [this, ergebnis] {
    if (ergebnis) *ergebnis = true;
    accept();
  });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  bAbbruch->setFocus();
}

TDlgInfoUeberForm::TDlgInfoUeberForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(T(1044));
  auto* layout = new QVBoxLayout(this);
  auto* gb = new QGroupBox(this);
  gb->setObjectName("gb");
  auto* gbLayout = new QVBoxLayout(gb);
  lAppName = new QLabel(QString("%1 %2").arg(ProgrammTitel(), kProgrammVersion), gb);
  lAppName->setObjectName("lAppName");
  gbLayout->addWidget(lAppName);
  std::string vertrieb;
  bool drevon = platform::RegistryLesen("Vertrieb", vertrieb) && vertrieb == "Drevon";
  static const char* const hersteller[6] = {"Tarvo-Software",      "Werkstraße 7",
                                            "12345 Musterstadt",   "Tel. +49 0000 000000",
                                            "Fax +49 0000 000001", "https://tarvo-software.example"};
  static const char* const haendler[6] = {"Drevon Vertrieb",     "Handelsweg 3",
                                          "54321 Beispielstadt", "Tel. +49 0000 111111",
                                          "Fax +49 0000 111112", "https://drevon.example"};
  const char* const* zeilen = drevon ? haendler : hersteller;
  for (int i = 0; i < 5; ++i) {
    auto* l = new QLabel(QString::fromUtf8(zeilen[i]), gb);
    l->setObjectName(QString("lCompany%1").arg(i + 1));
    gbLayout->addWidget(l);
  }
  auto* url = new QLabel(QString("<a href=\"%1\">%1</a>").arg(QString::fromUtf8(zeilen[5])), gb);
  url->setObjectName("lCompanyUrl");
  url->setOpenExternalLinks(true);
  gbLayout->addWidget(url);
  auto* appUrl = new QLabel(gb);
  appUrl->setObjectName("lAppUrl");
  appUrl->hide();
  bVideos = new QPushButton(QString::fromStdString(SprachTextF(9531, std::string(ProgrammTitel()))), gb);
  bVideos->setObjectName("bVideos");
  bVideos->setVisible(AktuelleSprache() == kDeutsch);
  gbLayout->addWidget(bVideos);
  connect(bVideos, &QPushButton::clicked, this, [] { HilfeAnzeigen("Videos/Zantro-Analyzer-Videos.htm"); });
  layout->addWidget(gb);
  bSchliessen = new QPushButton(T(1002), this);
  bSchliessen->setObjectName("bSchliessen");
  connect(bSchliessen, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(bSchliessen, 0, Qt::AlignRight);
  // Wide enough for the whole title beside the title bar's buttons.
  setMinimumWidth(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle()) + 160);
}

TDlgFortschrittForm::TDlgFortschrittForm(QWidget* owner, const std::string& text, int minimum, int maximum)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(T(1343));
  auto* layout = new QVBoxLayout(this);
  LabelMeldung = new QLabel(Q(text), this);
  LabelMeldung->setObjectName("LabelMeldung");
  LabelProzent = new QLabel(this);
  LabelProzent->setObjectName("LabelProzent");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(minimum, maximum);
  ProgressBar->setValue(minimum);
  layout->addWidget(LabelMeldung);
  layout->addWidget(ProgressBar);
  layout->addWidget(LabelProzent);
  SanduhrAn();
  if (auto* h = HauptForm()) h->StatusFeldTextSetzen(h->feldMeldung, text);
  LabelMeldung->repaint();
  QApplication::processEvents();
}

TDlgFortschrittForm::~TDlgFortschrittForm() {
  SanduhrAus();
  if (auto* h = HauptForm()) h->StatusFeldTextSetzen(h->feldMeldung, "");
}

void TDlgFortschrittForm::AbbrechenAnbieten(std::atomic<bool>& abbrechen) {
  abbrechen_ = &abbrechen;
  setWindowModality(Qt::ApplicationModal);
  bAbbrechen = new QPushButton(T(1304), this);
  bAbbrechen->setObjectName("bAbbrechen");
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch();
  knoepfe->addWidget(bAbbrechen);
  static_cast<QVBoxLayout*>(layout())->addLayout(knoepfe);
  connect(bAbbrechen, &QPushButton::clicked, this, &TDlgFortschrittForm::reject);
}

void TDlgFortschrittForm::reject() {
  if (!abbrechen_) {
    QDialog::reject();
    return;
  }
  // Only the request: the work gives up at its next piece, then its owner closes the window.
  abbrechen_->store(true);
  bAbbrechen->setEnabled(false);
}

void TDlgFortschrittForm::FortschrittSetzen(int position, const char* text) {
  ProgressBar->setValue(position);
  if (ProgressBar->maximum() != 0) {
    LabelProzent->setText(
        Q(FortschrittProzentText(position, ProgressBar->minimum(), ProgressBar->maximum())));
    LabelProzent->repaint();
  }
  if (text) {
    LabelMeldung->setText(QString::fromUtf8(text));
    LabelMeldung->repaint();
  }
}

}  // namespace core
