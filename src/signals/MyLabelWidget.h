#pragma once
// A small flag over the curves of a signal window (TMyLabel): a comment label that the user
// places, edits and drags, anchored to a point in time, or a snapshot marker that the window
// places for a stored snapshot. It is a child of the drawing surface, which moves it.
#include <QWidget>
#include <cstdint>
#include <string>

namespace signale {

class GraphClass;
class TGraphPlattformWin;

class TMyLabel : public QWidget {
  Q_OBJECT
 public:
  // A visible label on `plattform` (its parent) with the colours of new labels.
  TMyLabel(TGraphPlattformWin* plattform, const std::string& text);

  // Sets the text ("--" when empty) and the size: text width + 10, twice the text height.
  void TextZuweisen(const std::string& text);
  const std::string& Text() const { return text_; }
  int TextHoehe() const { return textHoehe_; }
  int TextBreite() const { return textBreite_; }

  std::uint32_t ZeitMs = 0;  // anchor time, ms since the recording's first sample
  bool IstSnapShot = false;
  std::string SnapShotName;  // snapshot file (markers only)
  GraphClass* Signal = nullptr;
  int AbstandZumSignal = 0;

  // Colours 0x00BBGGRR.
  std::uint32_t Farbe() const { return farbe_; }
  std::uint32_t TextFarbe() const { return textFarbe_; }
  void FarbenSetzen(std::uint32_t textFarbe, std::uint32_t farbe);

  // Keep the label on its signal while the bands move (vertScroll: the surface's).
  void PositionenZuGraphSpeichern(int vertScroll);
  void PositionenZuGraphWiederherstellen(int vertScroll);

 signals:
  // Left double click: a snapshot marker opens its snapshot's evaluation, a comment label its
  // text dialog (the window connects both).
  void snapShotOeffnen(const QString& datei);
  void textBearbeiten(signale::TMyLabel* label);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  TGraphPlattformWin* plattform_;
  std::string text_;
  int textHoehe_ = 0;
  int textBreite_ = 0;
  std::uint32_t farbe_;
  std::uint32_t textFarbe_;
};

}  // namespace signale
