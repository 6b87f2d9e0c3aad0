#pragma once
// The label strip of a signal window (TBeschriftungPlattformWin): the column left of the drawing
// surface on which every signal draws its title column and value read-out. Signals are selected
// by a click, opened by a double click and reordered by dragging a title onto another one. It
// follows the surface's vertical scroll position and shares its context menu.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <unordered_map>

namespace signale {

class GraphClass;
class TGraphPlattformWin;

class TBeschriftungPlattformWin : public QWidget {
  Q_OBJECT
 public:
  TBeschriftungPlattformWin(TGraphPlattformWin& plattform, QWidget* parent = nullptr);

  // Redraws every title (and the value read-outs at the time cursor).
  void NeuZeichnen();
  // Draws the value read-out of signal `kurve` at sample `index` of its display buffer (until the
  // next redraw); nothing when the index is not below the signal's display count.
  void WertTextZeichnen(std::uint32_t kurve, std::uint32_t index);
  // Redraws every signal's value read-out at the time cursor (the cursor moved).
  void WerteAmZeitCursorZeichnen();
  const QImage& Bild() const { return bild_; }
  bool Ziehen() const { return ziehen_; }
  int ZiehQuelle() const { return quelle_; }

 signals:
  // A click selected signal `index` (the surface's selected signal is already set).
  void kurveSelektiert(int index);
  // Left double click on a title: properties of signal `index`.
  void eigenschaftenGewuenscht(int index);
  // The title `quelle` was dropped on the title `ziel`: the window moves the signal there
  // (KurveVerschieben) and redraws.
  void kurveVerschieben(int ziel, int quelle);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void Selektieren(int y);

  TGraphPlattformWin& plattform_;
  QImage bild_;
  // Per signal the area its value read-out covers in the image now; the next read-out clears it.
  std::unordered_map<const GraphClass*, QRect> wertFlaechen_;
  int quelle_ = -1;  // drag source, -1 = none
  bool ziehen_ = false;
  int mausDownX_ = 0, mausDownY_ = 0;
  bool mausDown_ = false;
};

}  // namespace signale
