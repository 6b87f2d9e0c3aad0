#pragma once
// The background shift dialog: sets the time shift, in milliseconds, by which the background
// signals of a window are drawn against its signals. It reads and writes the window's shift
// field; the caller applies the new shift to the drawing.
#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace signale {

class TDlgHintergrundSignalVerschieben : public QDialog {
  Q_OBJECT
 public:
  // `verschiebung`: the window's shift; changed only by OK.
  TDlgHintergrundSignalVerschieben(QWidget* owner, std::int32_t& verschiebung);

  void FormCreate();
  void bButtonOkClick();
  void rbKeineVerschiebungClick();
  void rbVerschiebungAbsolutClick();
  void rbVerschiebungRelativClick();

  QPushButton* bButtonOk = nullptr;
  QPushButton* bAbbuch = nullptr;
  QGroupBox* gb = nullptr;
  QRadioButton* rbKeineVerschiebung = nullptr;
  QRadioButton* rbVerschiebungAbsolut = nullptr;
  QRadioButton* rbVerschiebungRelativ = nullptr;
  QLabel* lVerschiebungInMS = nullptr;
  QLineEdit* eVerschiebung = nullptr;

 private:
  std::int32_t& verschiebung_;
};

// Shows the dialog modally over `owner`; true when it closed with OK (the shift is then set).
bool HintergrundVerschiebungAbfragen(QWidget* owner, std::int32_t& verschiebung);

}  // namespace signale
