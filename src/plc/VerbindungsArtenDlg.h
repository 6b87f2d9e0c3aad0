#pragma once
// The settings dialog of every interface kind. Each builds and reads its own controls; OK,
// Cancel, Help and the test button's flow come from VerbindungsEinstellDlg.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "VerbindungsDialogLogik.h"
#include "VerbindungsDialogTeileGui.h"
#include "VerbindungsEinstellDlg.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace plc {

// The COM port rows of the serial dialogs: the list of COM1..COM10, each with the device it opens
// (and whether that is missing); the device of the chosen port, picked from the serial devices
// found or typed in; and the note that the choice holds for every user of that COM number. The
// devices go to the settings when the dialog reads its controls and back to what they were when
// the dialog is cancelled.
struct ComGeraetWahl {
  QComboBox* cbCom = nullptr;
  QComboBox* cbGeraet = nullptr;
  QLabel* lComHinweis = nullptr;
  ComZuordnung zuordnung;

  // Adds the rows to `form` (the COM list captioned with text `comText`), port `com` chosen.
  void Aufbauen(QWidget* dialog, QFormLayout* form, int comText, std::uint32_t com);
  // The chosen COM number (1 .. kComAnzahl).
  std::uint32_t Com() const;
  // Writes the devices to the settings; false after the box of text 9307.
  bool Speichern() const;
};

// Shows the settings dialog of the record's kind modally; -1 when the kind has none (simulator).
int EinstellungsDialogAusfuehren(QWidget* owner, VerbindungsDaten& satz);

// Kind 1: serial MPI adapter.
class TFormSchnittstelleEinstellen : public VerbindungsEinstellDlg {
  Q_OBJECT
 public:
  TFormSchnittstelleEinstellen(QWidget* owner, VerbindungsDaten* satz);

  bool SteuerelementeLesen() override;
  // Also puts the COM ports' devices back as they were.
  void reject() override;
  void bErreichbareTClick();
  // Off: the adapter does not report the station it is plugged into (the tool tip says so).
  void bDirektClick();
  // The bus baud rate chosen (kept in the dialog only).
  std::uint32_t BusBaudrate() const;

  ComGeraetWahl comWahl;
  QComboBox* cbCom = nullptr;
  QComboBox* cbGeraet = nullptr;
  QComboBox* cbBaudrate = nullptr;
  QLineEdit* eMpiPc = nullptr;
  QLineEdit* eMpiPlc = nullptr;
  QComboBox* cbHoechsteAdresse = nullptr;
  QComboBox* cbBusBaudrate = nullptr;
  QLineEdit* eTimeout = nullptr;
  QPushButton* bErreichbareT = nullptr;
  QPushButton* bDirekt = nullptr;

 protected:
  // The adapter's port is opened and the controller connected here, not by the test connection.
  bool TestverbindungLaufen(VerbindungClass& v) override;
  void TestFehlerMelden(const VerbindungClass& v) override;
  void NachDemTest(VerbindungClass& v) override;

 private:
  bool BusStarten();
  void BusBeenden();  // closes the bus and the interface again
};

// Kind 2: NetLink adapter.
class TDlgNetLinkEinstellungenForm : public VerbindungsEinstellDlg {
  Q_OBJECT
 public:
  TDlgNetLinkEinstellungenForm(QWidget* owner, VerbindungsDaten* satz);

  bool SteuerelementeLesen() override;
  void bErreichbareTClick();
  void bNetlink_KonfigClick();
  void bRoutingEinstellungenClick();

  QLabel* lEigeneIp = nullptr;
  IpFelder eIp;
  QComboBox* cbMpiPlc = nullptr;
  QComboBox* cbHoechsteAdresse = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* bErreichbareT = nullptr;
  QPushButton* bNetlink_Konfig = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;

 protected:
  void TestErfolgMelden() override;
  void TestFehlerMelden(const VerbindungClass& v) override;
};

// Kind 5: Ethernet.
class TTDlgEthernetSetup : public VerbindungsEinstellDlg {
  Q_OBJECT
 public:
  TTDlgEthernetSetup(QWidget* owner, VerbindungsDaten* satz);

  bool SteuerelementeLesen() override;
  void bAbbuchClick() { bAbbruchClick(); }
  void bTestVerbindungClick() { bTestverbindungClick(); }
  void cbS7_1200Click();
  void bRoutingEinstellungenClick();

  QLabel* lEigeneIp = nullptr;
  IpFelder eIp;
  QLineEdit* eSlot = nullptr;
  QCheckBox* cbS7_1200 = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;

 protected:
  void TestFehlerMelden(const VerbindungClass& v) override;
};

// Kind 6: S5 over AS511 on a serial port.
class TDlgS5RS232 : public VerbindungsEinstellDlg {
  Q_OBJECT
 public:
  TDlgS5RS232(QWidget* owner, VerbindungsDaten* satz);

  bool SteuerelementeLesen() override;
  // Also puts the COM ports' devices back as they were.
  void reject() override;

  ComGeraetWahl comWahl;
  QComboBox* cbCom = nullptr;
  QComboBox* cbGeraet = nullptr;
  QLineEdit* eTimeout = nullptr;
  QLabel* lBaudrate = nullptr;

 protected:
  void TestFehlerMelden(const VerbindungClass& v) override;
};

// Kind 7: NetLink PRO adapter.
class TDialogNetLinkProGrdEinstellungen : public VerbindungsEinstellDlg {
  Q_OBJECT
 public:
  TDialogNetLinkProGrdEinstellungen(QWidget* owner, VerbindungsDaten* satz);

  // Checks the controls (box and false when a check fails) and stores them in the record.
  bool SteuerelementeLesen() override;
  void ErreichbTeilnehmerButtonClick();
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
  QPushButton* bRoutingEinstellungen = nullptr;

 protected:
  // The test starts from a closed connection.
  bool TestverbindungLaufen(VerbindungClass& v) override;
  void TestFehlerMelden(const VerbindungClass& v) override;

 private:
  platform::NETLINKPRO_BUS_PARAM_STRUCT busParameter_;
};

// Kind 8: the SIMATIC NET interface.
class TDlgSimaticNetEinstellungen : public VerbindungsEinstellDlg {
  Q_OBJECT
 public:
  TDlgSimaticNetEinstellungen(QWidget* owner, VerbindungsDaten* satz);

  // Where the device of the access point S7ONLINE is read from; nothing when it cannot be read
  // (always here, unless a test sets a source). An empty function puts the default back.
  static void GeraeteQuelleSetzen(std::function<std::optional<std::string>()> quelle);

  bool SteuerelementeLesen() override;
  void bErreichbareTClick();
  void bSimaticNetClick();
  void bRoutingEinstellungenClick();
  void Timer1Timer();

  QComboBox* cbMpiPlc = nullptr;
  QLabel* lAktuellesGeraet = nullptr;
  QLabel* lEingestelltesGeraet = nullptr;
  QLabel* lHinweise = nullptr;
  QLabel* lRouting = nullptr;
  QPushButton* bErreichbareT = nullptr;
  QPushButton* bSimaticNet = nullptr;
  QPushButton* bRoutingEinstellungen = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void TestErfolgMelden() override;
  void TestFehlerMelden(const VerbindungClass& v) override;
};

}  // namespace plc
