#pragma once
// The SMS dialog: the project's SMS settings (device, provider, port, country and area code, own
// number) and a test SMS sent directly. The test SMS runs on the modem thread; the dialog shows
// the dialogue's lines as they come and stays responsive.
#include <QDialog>
#include <vector>

#include "SMS.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace aufzeichnung {

class TDlgSMSVersendenForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgSMSVersendenForm(QWidget* owner);

  void cbModemChange();
  void eNachrichtChange();
  void bSendenClick();
  void bHilfeClick();
  // The eight settings from the fields into the project file.
  void SMSEinstellungenSpeichern();
  // The settings as the fields hold them.
  SmsEinstellungen Felder() const;
  bool Sendet() const { return sendet_; }

  QTabWidget* seiten = nullptr;
  QWidget* tsSMSEinstellungen = nullptr;
  QWidget* tsSMSVersenden = nullptr;
  QLabel *lModem = nullptr, *lDienstanbieter = nullptr, *lTypNachricht = nullptr, *lComNr = nullptr;
  QLabel *lLaendercode = nullptr, *lOrtskennzahl = nullptr, *lEigeneRufnummer = nullptr;
  QLabel *lBspLaendercode = nullptr, *lBstOrtskennzahl = nullptr;
  QLabel *lZielRufnummer = nullptr, *lRufnummerHinweis = nullptr, *lMessage = nullptr, *lAnzZeichen = nullptr;
  QComboBox *cbModem = nullptr, *cbDienstAnbieter = nullptr, *cbTyp = nullptr, *cbComNr = nullptr;
  QLineEdit *eLaendercode = nullptr, *eOrtskennzahl = nullptr, *eEigeneRufnummer = nullptr;
  QLineEdit *eZielRufnummer = nullptr, *eNachricht = nullptr;
  QPushButton *bSenden = nullptr, *bHilfe = nullptr, *bAbbuch = nullptr;
  QListWidget* LB = nullptr;

  void done(int r) override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SendenFertig(int ergebnis, const std::vector<int>& hinweise);
  void SendenSchalten();
  bool sendet_ = false;
};

// Opens the dialog modally.
void SMSDialogZeigen(QWidget* owner);

}  // namespace aufzeichnung
