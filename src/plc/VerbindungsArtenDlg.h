#pragma once
// The settings dialog of every interface kind.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Verbindungen.h"
#include "VerbindungsDialogTeileGui.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace plc {

class VerbindungClass;

// Shows the settings dialog of the record's kind modally; -1 when the kind has none (simulator).
int EinstellungsDialogAusfuehren(QWidget* owner, VerbindungsDaten& satz);

// Kind 1: serial MPI adapter.
class TFormSchnittstelleEinstellen : public QDialog {
  Q_OBJECT
 public:
  TFormSchnittstelleEinstellen(QWidget* owner, VerbindungsDaten* satz);
  ~TFormSchnittstelleEinstellen() override;

  void SteuerelementeLesen();
  void bOKClick();
  void bTestverbindungClick();
  void bErreichbareTClick();
  void bDirektClick();
  // The bus baud rate chosen (kept in the dialog only).
  std::uint32_t BusBaudrate() const;

  QComboBox* cbCom = nullptr;
  QComboBox* cbBaudrate = nullptr;
  QLineEdit* eMpiPc = nullptr;
  QLineEdit* eMpiPlc = nullptr;
  QComboBox* cbHoechsteAdresse = nullptr;
  QComboBox* cbBusBaudrate = nullptr;
  QLineEdit* eTimeout = nullptr;
  QPushButton* bTestverbindung = nullptr;
  QPushButton* bErreichbareT = nullptr;
  QPushButton* bDirekt = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  bool BusStarten();
  VerbindungsDaten* satz_;
  std::unique_ptr<VerbindungClass> verbindung_;
};

// Kind 2: NetLink adapter.
class TDlgNetLinkEinstellungenForm : public QDialog {
  Q_OBJECT
 public:
  TDlgNetLinkEinstellungenForm(QWidget* owner, VerbindungsDaten* satz);
  ~TDlgNetLinkEinstellungenForm() override;

  void SteuerelementeLesen();
  void bOKClick();
  void bAbbruchClick();
  // Cancel, Esc or the close box: the remembered values are put back.
  void reject() override;
  void bTestverbindungClick();
  void bErreichbareTClick();
  void bNetlink_KonfigClick();
  void bRoutingEinstellungenClick();

  QLabel* lEigeneIp = nullptr;
  IpFelder eIp;
  QComboBox* cbMpiPlc = nullptr;
  QComboBox* cbHoechsteAdresse = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* bTestverbindung = nullptr;
  QPushButton* bErreichbareT = nullptr;
  QPushButton* bNetlink_Konfig = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  VerbindungsDaten* satz_;
  std::unique_ptr<VerbindungClass> verbindung_;
  std::uint32_t altPlc_, altPc_, altHoechste_;
  std::string altIp_;
};

// Kind 5: Ethernet.
class TTDlgEthernetSetup : public QDialog {
  Q_OBJECT
 public:
  TTDlgEthernetSetup(QWidget* owner, VerbindungsDaten* satz);

  void SteuerelementeLesen();
  void bOKClick();
  void bAbbuchClick();
  // Cancel, Esc or the close box: IP address and slot are put back.
  void reject() override;
  void bTestVerbindungClick();
  void cbS7_1200Click();
  void bRoutingEinstellungenClick();

  QLabel* lEigeneIp = nullptr;
  IpFelder eIp;
  QLineEdit* eSlot = nullptr;
  QCheckBox* cbS7_1200 = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* bTestVerbindung = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbuch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  VerbindungsDaten* satz_;
  std::string altIp_;
  std::uint32_t altSlot_;
};

// Kind 6: S5 over AS511 on a serial port.
class TDlgS5RS232 : public QDialog {
  Q_OBJECT
 public:
  TDlgS5RS232(QWidget* owner, VerbindungsDaten* satz);

  void SteuerelementeLesen();
  void bOKClick();
  void bTestverbindungClick();

  QComboBox* cbCom = nullptr;
  QLineEdit* eTimeout = nullptr;
  QLabel* lBaudrate = nullptr;
  QPushButton* bTestverbindung = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  VerbindungsDaten* satz_;
};

// Kind 7: NetLink PRO adapter.
class TDialogNetLinkProGrdEinstellungen : public QDialog {
  Q_OBJECT
 public:
  TDialogNetLinkProGrdEinstellungen(QWidget* owner, VerbindungsDaten* satz);
  ~TDialogNetLinkProGrdEinstellungen() override;

  // Checks the controls (box and false when a check fails) and stores them in the record.
  bool PruefenUndSpeichern();
  void bOKClick();
  void ErreichbTeilnehmerButtonClick();
  void bTestverbindungClick();
  void bRoutingEinstellungenClick();
  void BusProfilComboBoxChange();
  void KeineAutomatischeBaudratenDetektionCheckBoxClick();
  void PortAdresseCheckBoxClick();

  IpFelder eIp;
  QLineEdit* eCpuAdresse = nullptr;
  QLineEdit* ePgAdresse = nullptr;
  QLineEdit* eTimeout = nullptr;
  QComboBox* BusProfilComboBox = nullptr;
  QCheckBox* KeineAutomatischeBaudratenDetektionCheckBox = nullptr;
  QComboBox* BaudrateComboBox = nullptr;
  QComboBox* HsaComboBox = nullptr;
  QCheckBox* PortAdresseCheckBox = nullptr;
  QLineEdit* ePort = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* ErreichbTeilnehmerButton = nullptr;
  QPushButton* bTestverbindung = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;

 private:
  VerbindungsDaten* satz_;
  std::unique_ptr<VerbindungClass> verbindung_;
  platform::NETLINKPRO_BUS_PARAM_STRUCT busParameter_;
};

// Kind 8: the SIMATIC NET interface.
class TDlgSimaticNetEinstellungen : public QDialog {
  Q_OBJECT
 public:
  TDlgSimaticNetEinstellungen(QWidget* owner, VerbindungsDaten* satz);
  ~TDlgSimaticNetEinstellungen() override;

  // Where the device of the access point S7ONLINE is read from; nothing when it cannot be read
  // (always here, unless a test sets a source). An empty function puts the default back.
  static void GeraeteQuelleSetzen(std::function<std::optional<std::string>()> quelle);

  void SteuerelementeLesen();
  void bOKClick();
  void bAbbruchClick();
  // Cancel, Esc or the close box: the controller address is put back.
  void reject() override;
  void bTestverbindungClick();
  void bErreichbareTClick();
  void bSimaticNetClick();
  void bRoutingEinstellungenClick();
  void Timer1Timer();

  QComboBox* cbMpiPlc = nullptr;
  QLabel* lAktuellesGeraet = nullptr;
  QLabel* lEingestelltesGeraet = nullptr;
  QLabel* lHinweise = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* bTestverbindung = nullptr;
  QPushButton* bErreichbareT = nullptr;
  QPushButton* bSimaticNet = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  VerbindungsDaten* satz_;
  std::unique_ptr<VerbindungClass> verbindung_;
  std::uint32_t altPlc_;
};

}  // namespace plc
