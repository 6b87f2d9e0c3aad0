#include "AufzeichnungsInfoDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sprachen.h"

namespace aufzeichnung {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }

QColor Farbe(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

TDlgAufzeichnungsStatus::TDlgAufzeichnungsStatus(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("DlgAufzeichnungsStatus");
  setWindowTitle(T(1316));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  gb = new QGroupBox(this);
  auto* g = new QGridLayout(gb);
  auto label = [this](const QString& text, const char* name) {
    auto* l = new QLabel(text, gb);
    l->setObjectName(name);
    return l;
  };
  LabelStatusAufzeichnung = label(T(1317), "LabelStatusAufzeichnung");
  lStatusAufzeichnung = label(QStringLiteral("<>"), "lStatusAufzeichnung");
  lStatusAufzeichnung->setAutoFillBackground(true);
  lStatusAufzeichnung->setMargin(2);
  lAufzeichnungsStart = label(T(1318), "lAufzeichnungsStart");
  // The start and stop conditions are filled in by the window's timer.
  lAufzeichnungsStartInfo = label(QString(), "lAufzeichnungsStartInfo");
  lAufzeichnungsStop = label(T(1319), "lAufzeichnungsStop");
  lAufzeichnungsStopInfo = label(QString(), "lAufzeichnungsStopInfo");
  lDatumUhrzeit = label(QString(), "lDatumUhrzeit");
  g->addWidget(LabelStatusAufzeichnung, 0, 0);
  g->addWidget(lStatusAufzeichnung, 0, 1);
  g->addWidget(lAufzeichnungsStart, 1, 0);
  g->addWidget(lAufzeichnungsStartInfo, 1, 1);
  g->addWidget(lAufzeichnungsStop, 2, 0);
  g->addWidget(lAufzeichnungsStopInfo, 2, 1);
  g->addWidget(lDatumUhrzeit, 3, 0, 1, 2);
  g->setColumnStretch(1, 1);
  layout->addWidget(gb);
  auto* knoepfe = new QHBoxLayout;
  bOk = new QPushButton(T(1290), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  knoepfe->addStretch();
  knoepfe->addWidget(bOk);
  knoepfe->addStretch();
  layout->addLayout(knoepfe);
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
}

void TDlgAufzeichnungsStatus::bOkClick() { accept(); }

void TDlgAufzeichnungsStatus::Anzeigen(const AufzeichnungsInfoTexte& t) {
  lStatusAufzeichnung->setText(Q(t.status));
  QPalette p = lStatusAufzeichnung->palette();
  p.setColor(QPalette::Window, Farbe(t.statusFarbe));
  lStatusAufzeichnung->setPalette(p);
  lAufzeichnungsStartInfo->setText(Q(t.startInfo));
  lAufzeichnungsStopInfo->setText(Q(t.stopInfo));
  lDatumUhrzeit->setText(Q(t.datumUhrzeit));
}

void TDlgAufzeichnungsStatus::Aktualisieren(const AufzeichnungsInfoStand& s, bool* verbergenAnfrage) {
  Anzeigen(AufzeichnungsInfoRechnen(s));
  if (s.triggerAn && verbergenAnfrage && *verbergenAnfrage) {
    *verbergenAnfrage = false;
    hide();
  }
}

}  // namespace aufzeichnung
