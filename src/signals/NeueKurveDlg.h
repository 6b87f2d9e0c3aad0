#pragma once
// The new-signal dialog: operand, data type, connection, data block, display size, hexadecimal
// display and, for a series at consecutive addresses, the count with a preview. Its checks live
// in SignalDialogLogik.h; the window creates one signal per returned operand.
#include <QDialog>
#include <cstdint>

#include "SignalDialogLogik.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace signale {

class FensterDaten;

class TDlgNeueKurveEstellen : public QDialog {
  Q_OBJECT
 public:
  // `fenster`: the window the signals go to (its signal count and signals are read); `ergebnis`
  // receives the entry when the dialog closes with OK.
  TDlgNeueKurveEstellen(QWidget* owner, const FensterDaten& fenster, NeueKurveErgebnis* ergebnis);

  void FormCreate();
  void bWeiterClick();
  void eOperandChange();
  void cbDatentypChange();
  void cbMehrfachErstellungClick();
  void eAnzahlChange();
  void bVerbindungenVerwaltenClick();
  void bHilfeClick();
  void VorschauZeigen(bool an);
  void VorschauFuellen();

  QLabel* lOperand = nullptr;
  QLineEdit* eOperand = nullptr;
  QLabel* lBeispiele = nullptr;
  QLabel* lDatentyp = nullptr;
  QComboBox* cbDatentyp = nullptr;
  QLabel* lZugangsweg = nullptr;
  QComboBox* cbZugangsweg = nullptr;
  QPushButton* bVerbindungenVerwalten = nullptr;
  QLabel* lDatenbaustein = nullptr;
  QLineEdit* eDatenbausteinNr = nullptr;
  QCheckBox* cbMehrfachErstellung = nullptr;
  QLineEdit* eAnzahl = nullptr;
  QCheckBox* bHex = nullptr;
  QLabel* lDarstellung = nullptr;
  QRadioButton* rbDarstellungStandard = nullptr;
  QRadioButton* rbDarstellungKlein = nullptr;
  QGroupBox* gbVorschau = nullptr;
  QListWidget* lb = nullptr;
  QPushButton* bWeiter = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  void VerbindungenFuellen();
  // The selected connection's id and kind (0 and -1 when none is selected).
  std::uint32_t GewaehlteVerbindung(int* weg) const;

  const FensterDaten& fenster_;
  NeueKurveErgebnis* ergebnis_;
  std::uint16_t byteBreite_ = 0;
};

// The window's new-signal command shows the dialog modally through plc::DialogModal (which tests
// answer). True with `ergebnis` filled when it closed with OK.
bool NeueKurvenAbfragen(QWidget* owner, const FensterDaten& fenster, NeueKurveErgebnis& ergebnis);

}  // namespace signale
