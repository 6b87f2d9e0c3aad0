#include "BeschriftungPlattformWidget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "FensterDaten.h"
#include "GraphClass.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"

namespace signale {

TBeschriftungPlattformWin::TBeschriftungPlattformWin(TGraphPlattformWin& plattform, QWidget* parent)
    : QWidget(parent), plattform_(plattform) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The window's lock is held only to read what a title or read-out shows, one signal per hold:
// shaping and drawing the texts takes far longer than reading them, and the storing thread must
// not wait for it.
void TBeschriftungPlattformWin::NeuZeichnen() {
  if (width() <= 0 || height() <= 0) return;
  if (bild_.size() != size()) bild_ = QImage(size(), QImage::Format_RGB32);
  bild_.fill(Qt::white);
  wertFlaechen_.clear();
  FensterDaten& d = plattform_.Daten();
  const MalParameter p = plattform_.Parameter();  // takes the lock itself
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
    GraphClass* k = nullptr;
    TitelAnzeige t;
    {
      auto sperre = d.Sperren();
      k = d.Kurve(i);
      t = TitelAnzeigeLesen(*k, p);
    }
    wertFlaechen_[k] = TitelZeichnen(bild_, t, true, k == plattform_.SelektierteKurve());
  }
  update();
}

void TBeschriftungPlattformWin::WertTextZeichnen(std::uint32_t kurve, std::uint32_t index) {
  if (bild_.size() != size() || bild_.isNull()) return;
  FensterDaten& d = plattform_.Daten();
  const MalParameter p = plattform_.Parameter();
  GraphClass* k = nullptr;
  WertAnzeige w;
  {
    auto sperre = d.Sperren();
    k = kurve < d.KurvenAnzahl() ? d.Kurve(kurve) : nullptr;
    // Index 0 would mean "at the time cursor": the first sample is never shown this way.
    if (!k || index == 0 || index >= k->AnzeigeAnzahl()) return;
    w = WertAnzeigeLesen(*k, p, index);
  }
  {
    QPainter painter(&bild_);
    painter.setFont(BeschriftungsSchrift());
    painter.setBrush(FarbeZuQColor(kButtonFace));
    QRect& flaeche = wertFlaechen_[k];
    flaeche = WertAnzeigeZeichnen(painter, w, flaeche);
  }
  update();
}

void TBeschriftungPlattformWin::WerteAmZeitCursorZeichnen() {
  if (bild_.size() != size() || bild_.isNull()) return;
  FensterDaten& d = plattform_.Daten();
  const MalParameter p = plattform_.Parameter();
  {
    QPainter painter(&bild_);
    painter.setFont(BeschriftungsSchrift());
    painter.setBrush(FarbeZuQColor(kButtonFace));
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
      const GraphClass* k = nullptr;
      WertAnzeige w;
      {
        auto sperre = d.Sperren();
        k = d.Kurve(i);
        if (!k->Visible) continue;
        w = WertAnzeigeLesen(*k, p, 0);
      }
      QRect& flaeche = wertFlaechen_[k];
      flaeche = WertAnzeigeZeichnen(painter, w, flaeche);
    }
  }
  update();
}

void TBeschriftungPlattformWin::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (bild_.size() == size()) {
    p.drawImage(0, 0, bild_);
  } else {
    p.fillRect(rect(), Qt::white);
  }
}

void TBeschriftungPlattformWin::resizeEvent(QResizeEvent*) { NeuZeichnen(); }

void TBeschriftungPlattformWin::Selektieren(int y) {
  const int i = plattform_.KurveAnPosition(y);
  if (i < 0) return;
  plattform_.SelektierteKurveSetzen(plattform_.Daten().Kurve(static_cast<std::uint32_t>(i)));
  NeuZeichnen();
  emit kurveSelektiert(i);
}

void TBeschriftungPlattformWin::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  mausDown_ = true;
  mausDownX_ = pos.x();
  mausDownY_ = pos.y();
  Selektieren(pos.y());
}

void TBeschriftungPlattformWin::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int y = e->position().toPoint().y();
  const int i = plattform_.KurveAnPosition(y);
  if (i < 0) return;
  Selektieren(y);
  emit eigenschaftenGewuenscht(i);
}

void TBeschriftungPlattformWin::mouseMoveEvent(QMouseEvent* e) {
  const int y = e->position().toPoint().y();
  plattform_.MausYSetzen(y);
  if (mausDown_ && TitelZiehenStartet(y, mausDownY_)) {
    if (!ziehen_) {
      ziehen_ = true;
      quelle_ = plattform_.KurveAnPosition(y);
      setCursor(Qt::DragMoveCursor);
    }
  }
}

void TBeschriftungPlattformWin::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  mausDown_ = false;
  if (ziehen_ && quelle_ >= 0) {
    const int ziel = plattform_.KurveAnPosition(e->position().toPoint().y());
    if (ziel >= 0 && ziel != quelle_) emit kurveVerschieben(ziel, quelle_);
  }
  ziehen_ = false;
  quelle_ = -1;
  NeuZeichnen();
  unsetCursor();
}

void TBeschriftungPlattformWin::contextMenuEvent(QContextMenuEvent* e) {
  plattform_.MausYSetzen(e->pos().y());
  plattform_.MenueVorbereiten();
  plattform_.KontextMenue()->popup(e->globalPos());
}

}  // namespace signale
