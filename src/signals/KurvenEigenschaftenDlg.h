#pragma once
// The signal properties dialog: display settings on the first page (type, colour, line width,
// dots, texts, connection, hexadecimal display, y range, size), the arithmetic on the second
// (ignored bits, shift, added constant, analog scaling). The enable rules and conversions live in
// SignalDialogLogik.h. The window saves the description file after the dialog.
#include <QDialog>
#include <cstdint>

#include "SignalDialogLogik.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace signale {

class FarbFeld;
class GraphClass;

class TDlgKurvenEigenschaftenForm : public QDialog {
  Q_OBJECT
 public:
  // `aufzeichnend`: the window records (type, connection, size and arithmetic stay locked).
  TDlgKurvenEigenschaftenForm(QWidget* owner, GraphClass* kurve, bool aufzeichnend);

  void FormCreate();
  void bOkClick();
  void bHilfeClick();
  void cbDatentypChange();
  void cbYAchseAutomatischClick();
  void UpDownClick();
  void bLinienfarbeAendernClick();
  void PanelLinienfarbeClick() { bLinienfarbeAendernClick(); }
  void bVerbindungBearbeitenClick();
  void bMesswerteAnzeigenClick();
  void ArithmetikFreigeben(int typ);

  // The swatch's colour (0x00BBGGRR).
  std::uint32_t Farbe() const { return farbe_; }

  QLabel* lOperand = nullptr;
  QLabel* lOpInfo = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tsAllgemein = nullptr;
  QWidget* tsArithmetic = nullptr;
  // First page
  QLabel* lDatentyp = nullptr;
  QComboBox* cbDatentyp = nullptr;
  QLabel* lFarbe = nullptr;
  FarbFeld* PanelLinienfarbe = nullptr;
  QPushButton* bLinienfarbeAendern = nullptr;
  QLabel* lLinienstaerke = nullptr;
  QSpinBox* eLinienstaerke = nullptr;  // edit and up-down in one
  QCheckBox* cbMesspunkteZeigen = nullptr;
  QLabel* lBemerkung = nullptr;
  QLineEdit* eBemerkung = nullptr;
  QLabel* lVerbindungsweg = nullptr;
  QComboBox* cbVerbindungen = nullptr;
  QPushButton* bVerbindungBearbeiten = nullptr;
  QLabel* lEinheit = nullptr;
  QLineEdit* eEinheit = nullptr;
  QLabel* lSymbol = nullptr;
  QLineEdit* eSymbol = nullptr;
  QCheckBox* cbHex = nullptr;
  QCheckBox* cbYAchseAutomatisch = nullptr;
  QLabel* lMin = nullptr;
  QLineEdit* eMin = nullptr;
  QLabel* lMax = nullptr;
  QLineEdit* eMax = nullptr;
  QLabel* lDarstellung = nullptr;
  QRadioButton* rbDarstellungStandard = nullptr;
  QRadioButton* rbDarstellungKlein = nullptr;
  // Second page
  QGroupBox* gbBitsIgnorieren = nullptr;
  QRadioButton* rbKeineBitsIgnor = nullptr;
  QRadioButton* rb1Bit = nullptr;
  QRadioButton* rb2Bits = nullptr;
  QRadioButton* rb3Bits = nullptr;
  QRadioButton* rb4Bits = nullptr;
  QGroupBox* gbSchieben = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* eAnzBitsSchieben = nullptr;
  QRadioButton* rbLinksSchieben = nullptr;
  QRadioButton* rbRechtsSchieben = nullptr;
  QGroupBox* gbAddition = nullptr;
  QLabel* lKurveHebenSenken = nullptr;
  QLineEdit* eAddition = nullptr;
  QGroupBox* gbNormierung = nullptr;
  QLabel* lUntereGrenze = nullptr;
  QLineEdit* eUntereGrenze = nullptr;
  QLabel* lObereGrenze = nullptr;
  QLineEdit* eObereGrenze = nullptr;
  QRadioButton* rbUnipolar = nullptr;
  QRadioButton* rbBipolar = nullptr;
  // Buttons
  QPushButton* bOk = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;
  QPushButton* bMesswerteAnzeigen = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  void FarbeZeigen(std::uint32_t farbe);
  EigenschaftenWerte WerteLesen() const;

  GraphClass* kurve_;
  bool aufzeichnend_;
  std::uint32_t farbe_ = 0;
};

// The window's properties command shows the dialog modally through plc::DialogModal (which tests
// answer). True when it closed with OK; the caller saves the description file either way.
bool KurvenEigenschaftenAbfragen(QWidget* owner, GraphClass& kurve, bool aufzeichnend);

}  // namespace signale
