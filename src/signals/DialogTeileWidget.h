#pragma once
// Pieces the signal dialogs share: a colour swatch that opens the colour dialog when pressed,
// the colour dialog itself run through the dialog runner (plc::DialogModal), so that tests answer
// it by script, the frame of a list's focused cell and the buttons at a dialog's foot.
#include <QFrame>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QHBoxLayout;
class QModelIndex;
class QPainter;
class QPushButton;
class QStyleOptionViewItem;

namespace signale {

class FarbFeld : public QFrame {
  Q_OBJECT
 public:
  // `klick` runs on a press or double press with the left mouse button.
  FarbFeld(QWidget* eltern, std::function<void()> klick);
  // The colour shown (0x00BBGGRR).
  std::uint32_t Farbe() const { return farbe_; }
  void FarbeSetzen(std::uint32_t farbe);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  std::function<void()> klick_;
  std::uint32_t farbe_ = 0;
};

// The colour dialog (object name "Farbdialog") starting at `start`; the chosen colour, or
// nothing when it was cancelled.
std::optional<std::uint32_t> FarbeWaehlen(QWidget* owner, std::uint32_t start);

// For a list's delegate: when `i` is the list's current cell, three nested rectangles inside the
// cell, black while the list has the focus, silver otherwise.
void FokusRahmenZeichnen(QPainter& p, const QStyleOptionViewItem& o, const QModelIndex& i);

// A button with the language text `textNr` and the object name `name`.
QPushButton* DialogKnopf(QWidget* eltern, int textNr, const char* name);
// The buttons in one row, to the right.
QHBoxLayout* KnopfReihe(std::initializer_list<QPushButton*> knoepfe);

}  // namespace signale
