#include "HintergrundVerschiebenDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Hintergrund.h"
#include "OberflaecheGui.h"
#include "Sprachen.h"

namespace signale {

namespace {
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
}  // namespace

TDlgHintergrundSignalVerschieben::TDlgHintergrundSignalVerschieben(QWidget* owner, std::int32_t& verschiebung)
    : QDialog(owner), verschiebung_(verschiebung) {
  setObjectName("DlgHintergrundSignalVerschieben");
  bButtonOk = new QPushButton(this);
  bButtonOk->setObjectName("bButtonOk");
  bButtonOk->setDefault(true);
  bAbbuch = new QPushButton(this);
  bAbbuch->setObjectName("bAbbuch");
  gb = new QGroupBox(this);
  gb->setObjectName("gb");
  rbKeineVerschiebung = new QRadioButton(gb);
  rbKeineVerschiebung->setObjectName("rbKeineVerschiebung");
  rbVerschiebungAbsolut = new QRadioButton(gb);
  rbVerschiebungAbsolut->setObjectName("rbVerschiebungAbsolut");
  rbVerschiebungRelativ = new QRadioButton(gb);
  rbVerschiebungRelativ->setObjectName("rbVerschiebungRelativ");
  lVerschiebungInMS = new QLabel(gb);
  lVerschiebungInMS->setObjectName("lVerschiebungInMS");
  eVerschiebung = new QLineEdit(gb);
  eVerschiebung->setObjectName("eVerschiebung");

  auto* innen = new QVBoxLayout(gb);
  innen->addWidget(rbKeineVerschiebung);
  innen->addWidget(rbVerschiebungAbsolut);
  innen->addWidget(rbVerschiebungRelativ);
  auto* zeile = new QHBoxLayout;
  zeile->addWidget(lVerschiebungInMS);
  zeile->addWidget(eVerschiebung, 1);
  innen->addLayout(zeile);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(bButtonOk);
  knoepfe->addWidget(bAbbuch);
  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(gb);
  aussen->addLayout(knoepfe);

  connect(rbKeineVerschiebung, &QRadioButton::clicked, this, [this] { rbKeineVerschiebungClick(); });
  connect(rbVerschiebungAbsolut, &QRadioButton::clicked, this, [this] { rbVerschiebungAbsolutClick(); });
  connect(rbVerschiebungRelativ, &QRadioButton::clicked, this, [this] { rbVerschiebungRelativClick(); });
  connect(bButtonOk, &QPushButton::clicked, this, [this] {
    bButtonOkClick();
    accept();
  });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TDlgHintergrundSignalVerschieben::FormCreate() {
  setWindowTitle(T(1109));
  core::TitelPlatzMachen(this);
  bButtonOk->setText(T(1213));
  bAbbuch->setText(T(1214));
  rbKeineVerschiebung->setText(T(1746));
  rbVerschiebungAbsolut->setText(T(1747));
  rbVerschiebungRelativ->setText(T(1748));
  lVerschiebungInMS->setText(T(1110));
  rbVerschiebungRelativ->setChecked(true);
  rbVerschiebungRelativClick();
  eVerschiebung->setText(QString::fromStdString(VerschiebungAlsText(verschiebung_)));
}

void TDlgHintergrundSignalVerschieben::rbKeineVerschiebungClick() {
  eVerschiebung->setText("0");
  eVerschiebung->setEnabled(false);
}

void TDlgHintergrundSignalVerschieben::rbVerschiebungAbsolutClick() { eVerschiebung->setEnabled(true); }

void TDlgHintergrundSignalVerschieben::rbVerschiebungRelativClick() { eVerschiebung->setEnabled(true); }

void TDlgHintergrundSignalVerschieben::bButtonOkClick() {
  VerschiebungsArt art = VerschiebungsArt::Relativ;
  if (rbKeineVerschiebung->isChecked()) art = VerschiebungsArt::Keine;
  if (rbVerschiebungAbsolut->isChecked()) art = VerschiebungsArt::Absolut;
  verschiebung_ = VerschiebungBerechnen(art, verschiebung_, eVerschiebung->text().toStdString());
}

bool HintergrundVerschiebungAbfragen(QWidget* owner, std::int32_t& verschiebung) {
  TDlgHintergrundSignalVerschieben dlg(owner, verschiebung);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace signale
