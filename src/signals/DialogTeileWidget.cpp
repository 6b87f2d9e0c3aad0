/*
 * Builds small dialog parts that the signal dialogs share. One is a framed colour swatch that
 * keeps its colour, paints it as the palette background and calls a stored callback on a left
 * press or double press. Others are a colour picker run through plc::DialogModal, a painter for a
 * list's current-cell frame, and helpers for a named language-text button and a right-aligned
 * button row.
 */
#include "DialogTeileWidget.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "GraphMalenGui.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace signale {

FarbFeld::FarbFeld(QWidget* eltern, std::function<void()> klick) : QFrame(eltern), klick_(std::move(klick)) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setMinimumSize(40, 20);
  setCursor(Qt::PointingHandCursor);
  // Paints colour 0 at once, so the swatch never shows the default palette.
  FarbeSetzen(0);
}

void FarbFeld::FarbeSetzen(std::uint32_t farbe) {
  farbe_ = farbe;
  QPalette p = palette();
  p.setColor(QPalette::Window, FarbeZuQColor(farbe));
  setPalette(p);
  update();
}

void FarbFeld::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && klick_) klick_();
}

void FarbFeld::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && klick_) klick_();
}

std::optional<std::uint32_t> FarbeWaehlen(QWidget* owner, std::uint32_t start) {
  QColorDialog d(FarbeZuQColor(start), owner);
  d.setObjectName("Farbdialog");
  // Any result other than Accepted gives no colour, and the caller keeps its old one.
  if (plc::DialogModal(d) != QDialog::Accepted) return std::nullopt;
  return QColorZuFarbe(d.currentColor());
}

void FokusRahmenZeichnen(QPainter& p, const QStyleOptionViewItem& o, const QModelIndex& i) {
  // The view marks its current cell only while it has the focus; the frame stays without it.
  const auto* liste = qobject_cast<const QAbstractItemView*>(o.widget);
  if (liste == nullptr || liste->currentIndex() != i) return;
  const QRect& zelle = o.rect;
  p.save();
  p.setPen(liste->hasFocus() ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0));
  p.setBrush(Qt::NoBrush);
  // Each pass insets one more pixel on every side, giving a three-pixel border; the extra -1 keeps
  // the right and bottom edges inside the cell.
  for (int n = 0; n < 3; ++n) p.drawRect(zelle.adjusted(n, n, -1 - n, -1 - n));
  p.restore();
}

QPushButton* DialogKnopf(QWidget* eltern, int textNr, const char* name) {
  auto* k = new QPushButton(QString::fromStdString(core::SprachText(textNr)), eltern);
  k->setObjectName(name);
  return k;
}

QHBoxLayout* KnopfReihe(std::initializer_list<QPushButton*> knoepfe) {
  auto* reihe = new QHBoxLayout;
  // The stretch takes all free space on the left and pushes the buttons to the right edge.
  reihe->addStretch(1);
  for (QPushButton* k : knoepfe) reihe->addWidget(k);
  return reihe;
}

}  // namespace signale
