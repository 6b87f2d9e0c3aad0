#pragma once
// The small dialogs around a connection: its routing target, the node picker, the stack viewer
// and the controller password prompt.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "Verbindungen.h"
#include "VerbindungsDialogTeileGui.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace plc {

class VerbindungClass;

// Lets the connection object ask for a controller password with TDlgPasswort2Form. Called once
// by the program's start-up.
void PasswortAbfrageInstallieren();

// The label beside the routing button: text 1750, or text 1749 in bold while routing is active.
void RoutingLabelSetzen(QLabel* label, const VerbindungsDaten& satz);

// The routing target of a record.
class TDlgRoutingInformationenEinstellen : public QDialog {
  Q_OBJECT
 public:
  TDlgRoutingInformationenEinstellen(QWidget* owner, VerbindungsDaten* satz);

  void bOkClick();
  void cbAktivClick();
  void cbAnschlussTypChange();

  QCheckBox* cbAktiv = nullptr;
  QComboBox* cbBaugruppentraeger = nullptr;
  QComboBox* cbSteckplatz = nullptr;
  QComboBox* cbAnschlussTyp = nullptr;
  QComboBox* cbAdr = nullptr;
  IpFelder eIP;
  QLineEdit* eSubnetzHi = nullptr;
  QLineEdit* eSubnetzLo = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  VerbindungsDaten* satz_;
  QFormLayout* form_ = nullptr;
  QWidget* ipZeile_ = nullptr;  // the four fields of eIP
};

// ---- Node picker, stack viewer, password prompt ----------------------------------------------

class TDlgErreichbareTeilnehmer : public QDialog {
  Q_OBJECT
 public:
  // The object must be connected with the bus started.
  TDlgErreichbareTeilnehmer(QWidget* owner, VerbindungClass* verbindung, int eigeneAdresse, int* gewaehlt);
  // Reads the node status (500 bytes preset to 0xFF) and the directly attached address; true
  // when done. Tests put a reader of their own here.
  using Leser = std::function<bool(std::uint8_t* status, int* direkt)>;
  void LeserSetzen(Leser leser) { leser_ = std::move(leser); }

  // Fills the list (once per opening; later calls do nothing).
  void ListeFuellen();
  void bOKClick();

  QListWidget* ListBoxBst = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;

 protected:
  void showEvent(QShowEvent* ereignis) override;

 private:
  Leser leser_;
  int eigene_;
  int* gewaehlt_;
  bool gefuellt_ = false;
};

class TDlgBStackUStackForm : public QDialog {
  Q_OBJECT
 public:
  TDlgBStackUStackForm(QWidget* owner, bool s5, const std::string& pfad);

  void bUStackAnzeigenClick();

  QTableWidget* sgBStack = nullptr;
  QPlainTextEdit* mDetails = nullptr;
  QPushButton* bUStackAnzeigen = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  std::string pfad_;
};

class TDlgPasswort2Form : public QDialog {
  Q_OBJECT
 public:
  TDlgPasswort2Form(QWidget* owner, const VerbindungsDaten* satz, std::uint8_t* passwort, bool* eingegeben);

  void bOKClick();

  QLabel* lText = nullptr;
  QLineEdit* ePasswort = nullptr;
  QCheckBox* cbPasswortSpeichern = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;

 private:
  std::uint8_t* passwort_;
  bool* eingegeben_;
};

}  // namespace plc
