#pragma once
// The widget side of the common helpers: the real seam behind message boxes and dialogs, the
// Esc-key watch, the windows that stay on top, and two small drawing and grid helpers.
#include <QObject>

#include "Oberflaeche.h"

class QPainter;
class QWidget;
class QTableWidget;

namespace core {

class QtOberflaechenSeam : public QObject, public OberflaechenSeam {
  Q_OBJECT
 public:
  // Installs itself as the seam and watches the Esc key on the whole application; dialogs come
  // above the windows that stay on top (ObenBleiben).
  QtOberflaechenSeam();
  ~QtOberflaechenSeam() override;

  int MeldungZeigen(const Meldung& m) override;
  std::optional<std::string> Eingabe(const std::string& titel, const std::string& frage,
                                     const std::string& vorgabe) override;
  std::optional<std::string> VerzeichnisWaehlen(const std::string& start) override;
  void Sanduhr(bool an) override;
  void HilfeSeiteZeigen(const std::string& pfad) override;

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;
};

// Keeps `fenster` above the other windows. A dialog shown while such a window is visible stays
// on top too for as long as it is shown, so that it comes above it as the newer window.
void ObenBleiben(QWidget* fenster);

// The room a window manager's title bar takes beside the title: the window icon, the buttons
// and their margins.
inline constexpr int kTitelleistenRand = 120;
// A window at least as wide as its title needs in the title bar (set after the title): the title
// is measured in a bold version of the window's font, as title bars commonly draw it.
void TitelPlatzMachen(QWidget* fenster);

// Empties every cell from column 1 and row 1 on and leaves one row.
void GridLeeren(QTableWidget* grid);
// A raised frame: white along the left and top edges, black along the right and bottom.
void Rahmen3DZeichnen(QPainter& painter, const Rechteck& r);

}  // namespace core
