#include "MyLabelWidget.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "Einstellungen.h"
#include "GraphClass.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"

namespace signale {

TMyLabel::TMyLabel(TGraphPlattformWin* plattform, const std::string& text)
    : QWidget(plattform),
      plattform_(plattform),
      farbe_(core::Globals().BeschriftungH),
      textFarbe_(core::Globals().BeschriftungT) {
  setFont(BeschriftungsSchrift());
  setMouseTracking(true);
  TextZuweisen(text);
  show();
}

void TMyLabel::TextZuweisen(const std::string& text) {
  text_ = text.empty() ? std::string("--") : text;
  const QFontMetrics fm(font());
  textHoehe_ = fm.height();
  textBreite_ = fm.horizontalAdvance(QString::fromStdString(text_));
  resize(textBreite_ + 10, 2 * textHoehe_);
  update();
}

void TMyLabel::FarbenSetzen(std::uint32_t textFarbe, std::uint32_t farbe) {
  textFarbe_ = textFarbe;
  farbe_ = farbe;
  update();
}

void TMyLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor f = FarbeZuQColor(farbe_);
  // (0, 0) to (width - 1, TextHoehe + 2), right and bottom edges left out.
  p.fillRect(QRect(0, 0, width() - 1, textHoehe_ + 2), f);
  p.setPen(FarbeZuQColor(textFarbe_));
  p.drawText(3, QFontMetrics(font()).ascent(), QString::fromStdString(text_));
  if (!IstSnapShot) {
    // The two-pixel pole over the full height.
    p.fillRect(QRect(0, 0, 2, height()), f);
  }
}

void TMyLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !IstSnapShot) {
    plattform_->LabelZiehenBeginnen(this, e->position().toPoint());
  }
}

void TMyLabel::mouseMoveEvent(QMouseEvent* e) {
  if (IstSnapShot) return;
  plattform_->LabelMausBewegung(this, mapToParent(e->position().toPoint()));
}

void TMyLabel::mouseReleaseEvent(QMouseEvent*) { plattform_->LabelZiehenBeenden(); }

void TMyLabel::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  plattform_->LabelZiehenBeenden();
  if (IstSnapShot) {
    emit snapShotOeffnen(QString::fromStdString(SnapShotName));
  } else {
    emit textBearbeiten(this);
  }
}

void TMyLabel::contextMenuEvent(QContextMenuEvent* e) {
  if (IstSnapShot) return;
  plattform_->LabelMausBewegung(this, mapToParent(e->pos()));
  if (QMenu* m = plattform_->LabelMenue()) m->popup(e->globalPos());
}

void TMyLabel::PositionenZuGraphSpeichern(int vertScroll) {
  FensterDaten& d = plattform_->Daten();
  const int fuss = y() + vertScroll + height();
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
    GraphClass* k = d.Kurve(i);
    if (fuss >= k->KurvenRechteck.top && fuss <= k->KurvenRechteck.bottom) {
      Signal = k;
      AbstandZumSignal = y() + vertScroll - k->KurvenRechteck.top;
      return;
    }
  }
}

void TMyLabel::PositionenZuGraphWiederherstellen(int vertScroll) {
  if (Signal) move(x(), Signal->KurvenRechteck.top + AbstandZumSignal - vertScroll);
}

}  // namespace signale
