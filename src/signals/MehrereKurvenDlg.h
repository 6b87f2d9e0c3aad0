#pragma once
// Colour and connection for a run of signals of a window at once: the manage-signals dialog
// opens it for the rows chosen there. Each setting is applied only when its box is checked;
// OK saves the description file of every signal of the run.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace signale {

class FarbFeld;
class TMDI_GraphForm;

class TDlgMehrereGraphenEditForm : public QDialog {
  Q_OBJECT
 public:
  // The run is signals `ersterIndex` .. `ersterIndex` + `anzahl` - 1 of `fenster` (null: OK
  // changes nothing).
  TDlgMehrereGraphenEditForm(QWidget* owner, TMDI_GraphForm* fenster, int ersterIndex, int anzahl);

  void FormCreate();
  void PanelFarbeClick();
  void bOKClick();
  void bHilfeClick();

  QGroupBox* gb = nullptr;
  QLabel* lFarbe = nullptr;
  FarbFeld* PanelFarbe = nullptr;
  QCheckBox* cbFarbeUebernehmen = nullptr;
  QLabel* lVerbindung = nullptr;
  QComboBox* cbVerbindung = nullptr;
  QCheckBox* cbVerbindungUebernehmen = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 private:
  TMDI_GraphForm* fenster_;
  int ersterIndex_;
  int anzahl_;
};

}  // namespace signale
