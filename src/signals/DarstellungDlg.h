#pragma once
// The colours dialog (the six display colours of every signal window) and the preferences dialog
// (what new signals take: size, colour, line width, measured points). Both change the
// process-wide values only on OK; the global settings file stores them at exit.
#include <QDialog>
#include <QWidget>
#include <cstdint>

#include "Darstellung.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace signale {

class FarbFeld;

// The small picture of the colours dialog, drawn from the colours the list holds.
class FarbVorschau : public QWidget {
  Q_OBJECT
 public:
  explicit FarbVorschau(QWidget* eltern);
  void FarbenSetzen(const FarbListe& farben);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  FarbListe farben_{};
};

class TDlgFarben : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgFarben(QWidget* owner);

  void LBClick();  // a click, double click, key or mouse press in the list
  void PanelFarbeClick();
  void ButtonDefaultClick();
  void bOkClick();
  // The colours the list holds, in the table's order.
  FarbListe ListenFarben() const;

  QPushButton* bSchliessen = nullptr;
  QPushButton* bOk = nullptr;
  QGroupBox* gb = nullptr;
  QListWidget* LB = nullptr;
  FarbFeld* PanelFarbe = nullptr;
  QPushButton* ButtonDefault = nullptr;
  QGroupBox* gbVorschau = nullptr;
  FarbVorschau* PaintBoxVorschau = nullptr;

 private:
  void ListenFarbeSetzen(int zeile, std::uint32_t farbe);
};

class TDlgEinstellungenForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgEinstellungenForm(QWidget* owner);

  // The up-down buttons beside the line width: `schritt` +1 or -1, within 1..10.
  void UpDownClick(int schritt);
  void bLinienfarbeAendernClick();
  void PanelLinienfarbeClick() { bLinienfarbeAendernClick(); }
  void bOkClick();
  int UpDownPosition() const { return upDownPosition_; }

  QPushButton* bOk = nullptr;
  QPushButton* bSchliessen = nullptr;
  QGroupBox* gbBevorzugteDarstellungen = nullptr;
  QLabel* lDarstellung = nullptr;
  QRadioButton* rbDarstellungStandard = nullptr;
  QRadioButton* rbDarstellungKlein = nullptr;
  QLabel* lFarbe = nullptr;
  FarbFeld* PanelLinienfarbe = nullptr;
  QPushButton* bLinienfarbeAendern = nullptr;
  QLabel* lLinienstaerke = nullptr;
  QLineEdit* eLinienstaerke = nullptr;
  QToolButton* UpDownHoch = nullptr;
  QToolButton* UpDownRunter = nullptr;
  QCheckBox* cbMesspunkteZeigen = nullptr;

 private:
  int upDownPosition_ = 1;
};

// The main window's colours command: the dialog modally, then every open signal window is
// redrawn completely.
void FarbenEinstellenBefehl(QWidget* owner);
// The main window's preferences command.
void EinstellungenBefehl(QWidget* owner);

}  // namespace signale
