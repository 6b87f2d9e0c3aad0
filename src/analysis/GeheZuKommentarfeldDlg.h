#pragma once
// The go-to-label dialog (TDlgGeheZuKommentarfeld): the texts of the comment labels of the active
// signal window; OK moves that window's view to the chosen label. One instance for the whole
// program, kept hidden between uses; it stays on top.
#include <QDialog>
#include <QPointer>
#include <cstddef>

class QListWidget;
class QPushButton;

namespace signale {
class TMDI_GraphForm;
}

namespace analyse {

class TDlgGeheZuKommentarfeld : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgGeheZuKommentarfeld(QWidget* owner);

  void ListeFuellen();
  void bOkClick();
  // The list is filled anew at the next activation (the window deleted all its labels).
  void CacheLeeren();

  QListWidget* lb = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bAbbuch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FormActivate();
  QPointer<signale::TMDI_GraphForm> fenster_;
  std::size_t labelAnzahl_ = 0;
};

// The program's one instance (made with the main window as its owner at the first call), shown.
void GeheZuKommentarfeldZeigen();

}  // namespace analyse
