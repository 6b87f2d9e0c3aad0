#pragma once
// The text dialog of a comment label (TDlgBeschriftungAendern): its text, text colour and
// background colour with a preview. OK gives the label all three and makes the two colours
// those of new labels.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace signale {

class TMyLabel;

class TDlgBeschriftungAendern : public QDialog {
  Q_OBJECT
 public:
  TDlgBeschriftungAendern(QWidget* owner, TMyLabel& label);

  // A click on the text-colour or background swatch: the colour dialog (object name
  // "Farbdialog", shown through plc::DialogModal), then the preview.
  void TextfarbeWaehlen();
  void HintergrundfarbeWaehlen();
  // OK: the label takes text and colours; true when its text changed.
  bool bOkClick();
  bool TextGeaendert() const { return textGeaendert_; }

  std::uint32_t TextFarbe() const { return textFarbe_; }
  std::uint32_t HintergrundFarbe() const { return hintergrund_; }
  void FarbenSetzen(std::uint32_t textFarbe, std::uint32_t hintergrund);

  QLabel* lText = nullptr;
  QLineEdit* eText = nullptr;
  QLabel* lTextFarbe = nullptr;
  QLabel* LabelTextfarbeVorschau = nullptr;
  QLabel* lTexthintergrund = nullptr;
  QLabel* LabelHintergrundfarbeVorschau = nullptr;
  QLabel* lVorschau = nullptr;
  QLabel* lVorschauIst = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bAbbuch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  void VorschauAktualisieren();

  TMyLabel& label_;
  std::uint32_t textFarbe_;
  std::uint32_t hintergrund_;
  bool textGeaendert_ = false;
};

// Shows the dialog modally for `label` (through plc::DialogModal); true when it closed with OK
// and the text changed.
bool BeschriftungAendern(QWidget* owner, TMyLabel& label);

}  // namespace signale
