#pragma once
// The small common dialogs: text input, stop-sign delete confirmation, about box and progress
// window.
#include <QDialog>

#include <atomic>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace core {

// The input dialog behind EingabeDialog.
class TDlgInputForm : public QDialog {
  Q_OBJECT
 public:
  TDlgInputForm(QWidget* owner, const std::string& caption, const std::string& prompt,
                const std::string& vorgabe, std::string* ergebnis);
  QLineEdit* eText = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;

 private:
  std::string* ergebnis_;
};

// Asks before something is deleted; the cancel button is the default, so Enter never confirms.
class TDlgStopSchildForm : public QDialog {
  Q_OBJECT
 public:
  TDlgStopSchildForm(QWidget* owner, const std::string& text, bool* ergebnis);
  QPushButton* bLoeschen = nullptr;
  QPushButton* bAbbruch = nullptr;
  QLabel* LabelMeldetext = nullptr;
};

class TDlgInfoUeberForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgInfoUeberForm(QWidget* owner);
  QPushButton* bVideos = nullptr;
  QPushButton* bSchliessen = nullptr;
  QLabel* lAppName = nullptr;
};

// A modeless progress window; the hourglass stays on while it lives and the main window's message
// field shows its text.
class TDlgFortschrittForm : public QDialog {
  Q_OBJECT
 public:
  TDlgFortschrittForm(QWidget* owner, const std::string& text, int minimum, int maximum);
  ~TDlgFortschrittForm() override;
  void FortschrittSetzen(int position, const char* text = nullptr);
  // For work beside the GUI thread that may be given up (core::ImHintergrund with `abbrechen`):
  // a Cancel button, and Esc and the window's close, set `abbrechen`; the window stays until
  // the work has given up and its owner closes it. The window becomes application-modal, so that
  // no other window takes input while it shows. Call before it is shown.
  void AbbrechenAnbieten(std::atomic<bool>& abbrechen);
  void reject() override;
  QLabel* LabelMeldung = nullptr;
  QLabel* LabelProzent = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* bAbbrechen = nullptr;  // only with AbbrechenAnbieten

 private:
  std::atomic<bool>* abbrechen_ = nullptr;
};

}  // namespace core
