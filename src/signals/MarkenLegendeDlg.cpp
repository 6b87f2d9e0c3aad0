#include "MarkenLegendeDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "GraphMalenGui.h"
#include "Hintergrund.h"
#include "Sprachen.h"

namespace signale {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

class LegendenFlaeche : public QWidget {
 public:
  LegendenFlaeche(TDlgPickerLegende* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName("PaintBox");
    setMinimumSize(260, 120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    dlg_->PaintBoxPaint(p);
  }

 private:
  TDlgPickerLegende* dlg_;
};

}  // namespace

TDlgPickerLegende::TDlgPickerLegende(QWidget* owner, int bildAnzahl, std::function<QPixmap(int)> bild)
    : QDialog(owner), bildAnzahl_(bildAnzahl), bild_(std::move(bild)) {
  setObjectName("DlgPickerLegende");
  if (!bild_) bild_ = [](int i) { return MarkenBild(static_cast<std::uint16_t>(i)); };
  setWindowTitle(T(2013));
  gb = new QGroupBox(this);
  gb->setObjectName("gb");
  PaintBox = new LegendenFlaeche(this, gb);
  auto* innen = new QVBoxLayout(gb);
  innen->setContentsMargins(2, 2, 2, 2);
  innen->addWidget(PaintBox);
  bOk = new QPushButton(T(1213), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(bOk);
  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(gb);
  aussen->addLayout(knoepfe);
  if (owner) {
    adjustSize();
    move(owner->mapToGlobal(owner->rect().center()) - rect().center());
  }
}

void TDlgPickerLegende::PaintBoxPaint(QPainter& p) {
  const QFontMetrics fm = p.fontMetrics();
  for (const LegendenZeile& z : LegendenZeilen(bildAnzahl_)) {
    const QPixmap b = bild_(z.bild);
    if (!b.isNull()) p.drawPixmap(10, z.y, b);
    p.drawText(30, z.y + fm.ascent(), ":");
    p.drawText(35, z.y + fm.ascent(), T(z.textNr));
  }
}

}  // namespace signale
