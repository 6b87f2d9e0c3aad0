#include "GeheZuKommentarfeldDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "MyLabelWidget.h"
#include "Oberflaeche.h"
#include "OberflaecheGui.h"
#include "Sprachen.h"

namespace analyse {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

signale::TMDI_GraphForm* AktivesFenster() {
  auto* h = core::HauptForm();
  return h ? dynamic_cast<signale::TMDI_GraphForm*>(h->AktivesKurvenfenster()) : nullptr;
}

}  // namespace

TDlgGeheZuKommentarfeld::TDlgGeheZuKommentarfeld(QWidget* owner) : QDialog(owner) {
  setObjectName("DlgGeheZuKommentarfeld");
  setWindowTitle(T(1344));
  core::ObenBleiben(this);
  auto* layout = new QVBoxLayout(this);
  lb = new QListWidget(this);
  lb->setObjectName("lb");
  lb->setMinimumSize(260, 200);
  layout->addWidget(lb);
  auto* knoepfe = new QHBoxLayout;
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bHilfe->setAutoDefault(false);
  bOk = new QPushButton(T(1345), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bAbbuch = new QPushButton(T(1304), this);
  bAbbuch->setObjectName("bAbbuch");
  bAbbuch->setAutoDefault(false);
  knoepfe->addWidget(bHilfe);
  knoepfe->addStretch();
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bAbbuch);
  layout->addLayout(knoepfe);
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::hide);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgGotoComment.htm"); });
  connect(lb, &QListWidget::itemDoubleClicked, this, [this] { bOkClick(); });
  CacheLeeren();
  ListeFuellen();
}

void TDlgGeheZuKommentarfeld::CacheLeeren() {
  fenster_.clear();
  labelAnzahl_ = 0;
}

void TDlgGeheZuKommentarfeld::ListeFuellen() {
  auto* fenster = AktivesFenster();
  if (!fenster || !fenster->Plattform()) return;
  lb->clear();
  const auto& labels = fenster->Plattform()->Beschriftungen();
  for (const signale::TMyLabel* l : labels) lb->addItem(QString::fromStdString(l->Text()));
  if (lb->count() > 0) lb->setCurrentRow(0);
  if (fenster_ != fenster) {
    if (fenster_ && fenster_->Plattform()) disconnect(fenster_->Plattform(), nullptr, this, nullptr);
    // A window that adds, renames or deletes labels has the list filled anew at the next activation.
    connect(fenster->Plattform(), &signale::TGraphPlattformWin::beschriftungenGeaendert, this,
            [this] { CacheLeeren(); });
  }
  fenster_ = fenster;
  labelAnzahl_ = labels.size();
}

void TDlgGeheZuKommentarfeld::FormActivate() {
  auto* fenster = AktivesFenster();
  if (!fenster) {
    lb->clear();
    CacheLeeren();
    return;
  }
  if (fenster == fenster_ && fenster->Plattform() && fenster->Plattform()->Beschriftungen().size() == labelAnzahl_) {
    return;
  }
  ListeFuellen();
}

bool TDlgGeheZuKommentarfeld::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) FormActivate();
  return QDialog::event(e);
}

void TDlgGeheZuKommentarfeld::bOkClick() {
  auto* fenster = AktivesFenster();
  QListWidgetItem* gewaehlt = lb->currentItem();
  if (!fenster || !fenster->Plattform() || !gewaehlt) return;
  const std::string text = gewaehlt->text().toStdString();
  // With several labels of the same text the view ends at the last of them.
  for (const signale::TMyLabel* l : fenster->Plattform()->Beschriftungen()) {
    if (l->Text() == text) fenster->GeheZuZeitpunkt(false, l->ZeitMs, true, true);
  }
}

void TDlgGeheZuKommentarfeld::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    core::HilfeAnzeigen("DlgGotoComment.htm");
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QDialog::keyPressEvent(e);
}

void GeheZuKommentarfeldZeigen() {
  static QPointer<TDlgGeheZuKommentarfeld> dialog;
  if (!dialog) {
    auto* h = core::HauptForm();
    dialog = new TDlgGeheZuKommentarfeld(h);
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace analyse
