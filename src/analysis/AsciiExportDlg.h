#pragma once
// The text export dialog (TDlgAsciiExportForm): the signals of the active signal window to
// choose from, delimiter and separator, and the export with its progress bar. The export itself
// runs beside the GUI thread, which keeps the progress bar moving and takes Esc.
#include <QDialog>
#include <QPointer>
#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace signale {
class TMDI_GraphForm;
}

namespace analyse {

class TDlgAsciiExportForm : public QDialog {
  Q_OBJECT
 public:
  // The dialog for `fenster` (the active signal window; may be null: an empty list).
  TDlgAsciiExportForm(QWidget* owner, signale::TMDI_GraphForm* fenster);

  void cbAlleMarkierenClick();
  void bExportierenClick();
  bool Laeuft() const { return laeuft_; }

  QListWidget* LB = nullptr;
  QCheckBox* cbAlleMarkieren = nullptr;
  QLabel* lFeldBegrenzung = nullptr;
  QLineEdit* eFeldBegrenzung = nullptr;
  QLabel* lFeldTrennung = nullptr;
  QLineEdit* eFeldTrennung = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* lVorgangAbbrechen = nullptr;
  QPushButton* bExportieren = nullptr;
  QPushButton* bAbbuch = nullptr;
  QPushButton* bHilfe = nullptr;
  QLineEdit* eExportFile = nullptr;

 public slots:
  // While the export runs, closing asks it to stop; the dialog closes once it has.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPointer<signale::TMDI_GraphForm> fenster_;
  bool laeuft_ = false;
  std::atomic<bool> abbrechen_{false};
  bool schliessenNachLauf_ = false;
};

// The main window's export command: error 1091 without an active signal window, else the dialog.
void TextExportBefehl(QWidget* owner, signale::TMDI_GraphForm* aktivesFenster);

}  // namespace analyse
