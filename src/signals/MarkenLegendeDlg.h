#pragma once
// The marker legend: explains the small pictures that mark samples on the upper time axis.
#include <QDialog>
#include <QPixmap>
#include <cstdint>
#include <functional>

class QGroupBox;
class QPushButton;

namespace signale {

class TDlgPickerLegende : public QDialog {
  Q_OBJECT
 public:
  // `bildAnzahl` pictures of the mark image list, picture i from `bild(i)`; by default the
  // window's mark pictures (MarkenBild, eight entries).
  explicit TDlgPickerLegende(QWidget* owner, int bildAnzahl = 8, std::function<QPixmap(int)> bild = {});

  // Paints the legend onto the paint box.
  void PaintBoxPaint(QPainter& p);

  QPushButton* bOk = nullptr;
  QGroupBox* gb = nullptr;
  QWidget* PaintBox = nullptr;

 private:
  int bildAnzahl_;
  std::function<QPixmap(int)> bild_;
};

}  // namespace signale
