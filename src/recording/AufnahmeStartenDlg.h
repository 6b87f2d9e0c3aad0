#pragma once
// The start-recording dialog: the recording mode and sampling interval of a signal window, what
// the window holds, the free disk space, the controller's state, and the start with all its checks
// against the controllers before the preparation and start of the recording. In automatic mode
// (the continuous recording's roll-over, the unattended start) it presses start by itself as soon
// as it is shown.
#include <QDialog>
#include <cstdint>
#include <string>

#include "TriggerEinstellungen.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace aufzeichnung {

class FensterAufzeichnung;

class TDlgAufnahmeStarten : public QDialog {
  Q_OBJECT
 public:
  // `automatisch`: no question about deleting old values; start is pressed at the first showing.
  TDlgAufnahmeStarten(QWidget* owner, bool automatisch, FensterAufzeichnung& fenster);

  void bStartenButtonClick();
  void bStartenButtonSchnellClick();
  void cbAufzeichnungsArtChange();
  void eAbfrageintervallChange();
  // The program has no expert-settings dialog: the button stays disabled and these do
  // nothing beyond showing the continuous-recording and life-sign labels again.
  void bEinstellungenClick();
  void lDauerAufzeichnungInfoClick();
  void lInfoAktualisierenClick();
  void bHilfeClick();

  // The checks and the start in mode `modus`; true when the recording was started (the dialog
  // then closes with OK).
  bool AufnahmeStarten(int modus);
  void TriggerInfoAnzeigen();
  bool IstS7_1200Verbindung() const;
  // The controller status panel from a temporary connection: boxes only when `boxen`; `kurz`
  // uses the short time-outs and two tries.
  void SPSZustandAnzeigen(bool boxen, bool kurz);

  bool Automatisch() const { return automatisch_; }
  bool SchnellStart() const { return schnellStart_; }
  bool SpeicherplatzKnapp() const { return speicherKnapp_; }

  QLabel* lKurvenfenster = nullptr;
  QLabel* lKurvenfensterWert = nullptr;
  QLabel* lFreierFestplattenspeicher = nullptr;
  QLabel* lFreierFestplattenspeicherWert = nullptr;
  QLabel* lAnzahlKurven = nullptr;
  QLabel* lAnzahlKurvenWert = nullptr;
  QLabel* lSpeicherortDerKurve = nullptr;
  QLabel* lSpeicherortDerKurveWert = nullptr;
  QLabel* lAbfrageInterval = nullptr;
  QLineEdit* eAbfrageintervall = nullptr;
  QComboBox* cbEinheit = nullptr;
  QGroupBox* gbAufzeichnungsart = nullptr;
  QComboBox* cbAufzeichnungsArt = nullptr;
  QGroupBox* gbOptionenAbtastgenau = nullptr;
  QCheckBox* cbSnapShotsAktivieren = nullptr;
  QPushButton* bEinstellungen = nullptr;
  QLabel* lHinweisOfflineAufzeichnung = nullptr;
  QLabel* lAktuelleMeldung = nullptr;
  QLabel* lDauerAufzeichnungInfo = nullptr;
  QLabel* lLifeByte = nullptr;
  QGroupBox* gbSPSStatus = nullptr;
  QLabel* lRun = nullptr;
  QLabel* lStop = nullptr;
  QLabel* lSF = nullptr;
  QLabel* lBF1 = nullptr;
  QLabel* lBF2 = nullptr;
  QLabel* lInfoAktualisieren = nullptr;
  QLabel* lSchnellStart = nullptr;
  QPushButton* bStartenButton = nullptr;
  QPushButton* bStartenButtonSchnell = nullptr;
  QPushButton* bSchliessen = nullptr;
  QPushButton* bHilfe = nullptr;

  void done(int r) override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  void FormPaint();
  void ZusatzLabelsZeigen();
  void PlatzFuerTexte();
  bool Ruhig() const;

  FensterAufzeichnung& fenster_;
  TriggerEinstellungen trigger_;
  bool automatisch_ = false;
  bool schnellStart_ = false;
  bool speicherKnapp_ = false;
  bool s71200_ = false;
  bool erstesZeigen_ = true;
};

}  // namespace aufzeichnung
