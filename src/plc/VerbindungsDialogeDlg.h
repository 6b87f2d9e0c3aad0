#pragma once
// The connection dialogs: the manage dialog and the new-connection wizard, the settings dialog
// of every interface kind, routing, the node picker, the stack viewer and the password prompt.
// Their checks and conversions live in VerbindungsDialogLogik.h; these classes only read their
// controls into those functions and show what they answer.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Verbindungen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace plc {

class VerbindungClass;

// Every dialog these forms open modally goes through here, so that tests can answer a dialog
// instead of waiting on it. The default runs exec(). An empty function puts the default back.
using DialogAusfuehrer = std::function<int(QDialog&)>;
void DialogAusfuehrerSetzen(DialogAusfuehrer ausfuehrer);
int DialogModal(QDialog& dialog);

// Shows the settings dialog of the record's kind modally; -1 when the kind has none (simulator).
int EinstellungsDialogAusfuehren(QWidget* owner, VerbindungsDaten& satz);
// Edits entry `index`: its settings dialog, then the record is written to its file whatever the
// dialog's outcome; the simulator shows text 1477 instead.
void VerbindungBearbeiten(QWidget* owner, int index);
// Lets the connection object ask for a controller password with TDlgPasswort2Form. Called once
// by the program's start-up.
void PasswortAbfrageInstallieren();

// The label beside the routing button: text 1750, or text 1749 in bold while routing is active.
void RoutingLabelSetzen(QLabel* label, const VerbindungsDaten& satz);

// Four edit fields of an IPv4 address.
struct IpFelder {
  std::array<QLineEdit*, 4> e{};
  std::array<std::string, 4> Texte() const;
  void Setzen(const std::array<std::string, 4>& texte);
  void Leeren();
};

// ---- Manage dialog and wizard ------------------------------------------------------------------

class TDlgVerbindungenVerwaltenForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgVerbindungenVerwaltenForm(QWidget* owner);

  void ListeAktualisieren();
  // The table index of the selected row; -1 when no connection row is selected.
  int GewaehlterIndex() const;
  void ZeileWaehlen(int index);

  void bNeueVerbindungClick();
  void bVerbindungBearbeitenClick();
  void bVerbindungLoeschenClick();
  void bUmbenennenClick();
  void bHilfeClick();

  QTableWidget* sg = nullptr;
  QLabel* lAnzahlVerbindungen = nullptr;
  QComboBox* cbVerbindungen = nullptr;  // hidden; VerbindungenInComboBox fills it
  QPushButton* bNeueVerbindung = nullptr;
  QPushButton* bVerbindungBearbeiten = nullptr;
  QPushButton* bVerbindungLoeschen = nullptr;
  QPushButton* bUmbenennen = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;
};

class TDlgEditVerbindung1Form : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgEditVerbindung1Form(QWidget* owner);

  void bWeiterClick();
  // The table index of the connection made, -1 when none was.
  int NeuerIndex() const { return neuerIndex_; }

  QLineEdit* eBezeichnung = nullptr;
  QComboBox* cb = nullptr;
  QPushButton* bWeiter = nullptr;
  QPushButton* bAbbuch = nullptr;

 private:
  int neuerIndex_ = -1;
};

// ---- Settings dialogs ------------------------------------------------------------------------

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
