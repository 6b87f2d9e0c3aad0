#pragma once
// THauptForm: the program's MDI frame. It holds the project tree, the signal windows, the status
// bar and two timers, and the state that the GUI thread and the worker threads share.
#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KurvenfensterSeamForm.h"
#include "Programmstart.h"
#include "ProjektBaum.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QActionGroup;

namespace core {

class BildschirmschonerSperre;
class HilfePanel;
class StatusLeisteWidget;
class THauptForm;

// The communication thread as the main window holds it: created idle at the main window's
// creation and ended and joined at its close. The recording subsystem supplies the real one
// (ProgrammHaken::komuThreadAnlegen); without it an idle worker stands in.
class KomuThreadPlatz {
 public:
  virtual ~KomuThreadPlatz() = default;
  virtual bool Laeuft() const = 0;  // started and not yet joined
  virtual bool Aktiv() const = 0;   // polling for a recording
  virtual void Beenden() = 0;       // asks the thread to end and joins it
};

// The modem thread as the main window holds it: created at the main window's creation, idle until
// SMS wait, and ended and joined at its close. The recording subsystem supplies the real one
// (ProgrammHaken::modemThreadAnlegen); without it an idle worker stands in.
class ModemThreadPlatz {
 public:
  virtual ~ModemThreadPlatz() = default;
  virtual bool Laeuft() const = 0;  // started and not yet joined
  virtual bool Sendet() const = 0;  // a dialogue with the modem runs
  virtual void Beenden() = 0;       // asks the thread to end and joins it
};

// What the executable adds to the main window's start and close: the subsystems that the program
// core does not link (connections, communication library, simulator). Set before the main window
// is created; an empty entry is skipped.
struct ProgrammHaken {
  // Construction: loads the SIMATIC Manager functions of the communication library; the result is
  // kept and decides whether they are released at the close.
  std::function<bool()> simaticManagerLaden;
  // Creation: fills the connection table from the connection folder (a new installation gets its
  // simulator connection there).
  std::function<void()> verbindungenLaden;
  // Creation, before the worker threads start: binds the recording to the main window's shared
  // state (stop code, stop request, activity counter, pending status text, critical section).
  std::function<void(THauptForm&)> hauptAnbinden;
  // Creation: the communication thread, idle until a recording gives it work.
  std::function<std::unique_ptr<KomuThreadPlatz>()> komuThreadAnlegen;
  // Creation: the modem thread, idle until SMS are queued.
  std::function<std::unique_ptr<ModemThreadPlatz>()> modemThreadAnlegen;
  // Command SMS: the modal SMS dialog owned by the main window (the command stays disabled
  // without it).
  std::function<void(THauptForm&)> smsDialog;
  // Close (or destruction), after the worker threads have ended: undoes hauptAnbinden.
  std::function<void()> hauptLoesen;
  // Creation, once the worker threads run: binds the trigger soft controller. A library that is
  // missing or incomplete stays unbound without a message.
  std::function<void()> softSpsLaden;
  // Close, after the worker threads have ended: unbinds the simulator library.
  std::function<void()> simulatorFreigeben;
  // Close, right after the simulator: unbinds the trigger soft controller.
  std::function<void()> softSpsFreigeben;
  // Close: releases the SIMATIC Manager functions (only when they were loaded).
  std::function<void()> simaticManagerFreigeben;
  // Command Connections: the modal manage-connections dialog owned by `owner`.
  std::function<void(QWidget* owner)> verbindungenVerwalten;
  // Command Colours: the modal colours dialog owned by `owner`, then every open signal window
  // redrawn.
  std::function<void(QWidget* owner)> farbenEinstellen;
  // Command Display settings: the modal preferences dialog owned by `owner`.
  std::function<void(QWidget* owner)> einstellungenBearbeiten;
  // Maintenance prompt: library traces on or off from the next connect on.
  std::function<void(bool an)> traceSetzen;
  // Maintenance prompt: the number of communication interfaces open now.
  std::function<int()> offeneSchnittstellen;
  // Tree popup PopUpKopieren: the copy dialog of the selected signal window (the command stays
  // disabled without it).
  std::function<void(THauptForm&)> fensterKopieren;
  // 800 ms timer: the continuous recording's daily roll-over, when it is due.
  std::function<void(THauptForm&)> dauerAufzeichnungPruefen;
  // 800 ms timer, after the deferred reopen opened a window: its automatic recording start.
  std::function<void(THauptForm&, Kurvenfenster&)> spaeterGeoeffnetStarten;
  // First paint, when the command line holds "/SCRIPT": the unattended start.
  std::function<void(THauptForm&)> skriptStart;
  // The text export command (aAsciiExport); without it the command stays disabled.
  std::function<void(THauptForm&)> textExport;
  // The command that puts a controller's own program back after a cycle-exact recording, and the
  // 800 ms timer's test whether the project holds saved blocks (the command is enabled only
  // then); without them the command stays disabled.
  std::function<void(THauptForm&)> patchRueckgaengig;
  std::function<bool(const std::string& projektOrdner)> patchSicherungVorhanden;
};

// The program's command line (its arguments after the program name).
std::vector<std::string> KommandozeileLesen();
// True when an argument holds "/SCRIPT" anywhere, case ignored.
bool KommandozeileMitSkript(const std::vector<std::string>& argumente);
void ProgrammHakenSetzen(ProgrammHaken haken);

class THauptForm : public QMainWindow {
  Q_OBJECT
 public:
  // Constructor and creation; `fabrik` creates signal windows (the placeholder when empty).
  explicit THauptForm(KurvenfensterFabrik fabrik = {}, bool spracheAusRegistry = false);
  ~THauptForm() override;

  // ---- Shared state ----------------------------------------------------------------------------
  std::atomic<bool> besetzt{true};  // the 800 ms timer and window timers return at once
  std::atomic<int> stopCode{0};
  std::atomic<bool> stopAnforderung{false};
  std::atomic<int> aktivitaet{0};                 // squares in the communication field, 0..13
  AusstehenderStatusText ausstehenderText;        // left by any thread for the message field
  Kurvenfenster* aufzeichnungsFenster = nullptr;  // GUI thread only
  bool unbeaufsichtigt = false;                   // the unattended mode
  // What the first paint looks for "/SCRIPT" in (tests set their own before the window shows).
  std::vector<std::string> kommandozeile = KommandozeileLesen();

  void KritischenAbschnittBetreten();
  void KritischenAbschnittVerlassen();

  KomuThreadPlatz* KomuThread() { return komuThread_.get(); }
  ModemThreadPlatz* ModemThread() { return modemThread_.get(); }

  // ---- Status bar ------------------------------------------------------------------------------
  int StatusFeldHinzufuegen(int art, int breite, const std::string& musterText);
  void StatusFeldTextSetzen(int feld, const std::string& text);
  std::string StatusFeldText(int feld) const;
  // Repaints the communication field (its squares show the activity counter).
  void KommunikationsFeldNeuZeichnen() { StatusFeldTextSetzen(feldKomm, "Kommu-Balken"); }
  const std::vector<StatusFeld>& StatusFelder() const { return felder_; }
  int feldZeit = -1, feldDatum = -1, feldKomm = -1, feldFrei = -1, feldIntervall = -1, feldMeldung = -1;
  void StatusFeldLayout();
  void TimerTimer();       // the 800 ms step
  // Holds the screen saver off while a window records (the 800 ms step keeps it current).
  BildschirmschonerSperre* Bildschirmschoner() const { return bildschirmschoner_; }
  void Timer200msTimer();  // the 200 ms step

  // ---- Projects --------------------------------------------------------------------------------
  const std::string& AblageOrdner() const { return ablageOrdner_; }
  void AblageOrdnerSetzen(const std::string& ordner);
  bool ProjektOffen() const { return projektOffen_; }
  const std::string& ProjektDatei() const { return projektDatei_; }
  const std::string& ProjektOrdner() const { return projektOrdner_; }
  bool ProjektOeffnen(const std::string& projektDatei);
  bool ProjektSchliessen();
  void TitelAktualisieren();
  void ProjektElementeSichtbar(bool sichtbar);
  void ProjektOeffnenErzeugen(bool neuesProjekt = false);  // the project dialog

  // ---- Project tree ----------------------------------------------------------------------------
  void ProjektbaumAufbauen();
  int ProjektbaumFensterEinfuegen(const std::string& ordnerName);
  const Projektbaum& Baum() const { return baum_; }
  QTreeWidget* BaumAnsicht() { return baumAnsicht_; }
  void SortierungSetzen(int sortierung);
  void SelektiertenKnotenSetzen(int knoten);
  int SelektierterKnoten() const;
  void KnotenOeffnen();
  void KnotenSchliessen();
  // A signal node's window opened or raised, then the signal selected in it or its properties.
  void KnotenKurveZeigen(bool eigenschaften);
  void KnotenLoeschen();
  void KnotenUmbenennen();
  void KnotenAlsNeuKennzeichnen(bool neu);

  // ---- Signal windows --------------------------------------------------------------------------
  const std::vector<Kurvenfenster*>& OffeneFenster() const { return offeneFenster_; }
  // The indicator of a pending offline recording whose window is not open (status bar).
  void OfflineAufzeichnungAnzeigeAktualisieren();
  // A click on it: opens that project and window (or reports the file that is gone).
  void lOfflineAufzeichnungClick();
  QLabel* lOfflineAufzeichnung = nullptr;
  Kurvenfenster* NeuesKurvenfenster(const std::string& crvPfad = {});
  bool KurvenfensterLaden(const std::string& crvPfad, Kurvenfenster* fenster = nullptr);
  bool FensterOffen(const std::string& crvPfad, Kurvenfenster** fenster = nullptr) const;
  void KurvenfensterAusListeEntfernen(Kurvenfenster* fenster);
  void AlleKurvenfensterSchliessen();
  void OffeneFensterOeffnen();
  QMdiArea* MdiBereich() { return mdi_; }
  // The open window whose MDI child is active; null when none.
  Kurvenfenster* AktivesKurvenfenster() const;
  // Continues a recording of a window loaded with Aktiv=1 (the recording subsystem reads it).
  bool aufzeichnungFortsetzen = false;

  // ---- Deferred reopen -------------------------------------------------------------------------
  void SpaeterOeffnen(const std::string& crvPfad);
  // true while a window waits to be opened by the timer.
  bool OeffnenAusstehend() const { return spaeterTick_ != 0; }

  // ---- Closing ---------------------------------------------------------------------------------
  // The close steps; false when the close was refused (a window records).
  bool FormClose();
  // Closing asked for by the system (SIGTERM, SIGINT): running recordings are stopped first.
  void SystemBeenden();
  bool Geschlossen() const { return geschlossen_; }
  bool SimaticManagerGeladen() const { return simaticManagerGeladen_; }

  // ---- Commands, menus and captions ----------------------------------------------------------
  // Sets every caption and hint from the language texts (at creation and after every language
  // switch), then the open signal windows' texts and the title.
  void TexteSetzen();
  // The main menu for a closed project (false) or the full one (true).
  void HauptmenueUmschalten(bool projektOffen);
  bool VollesHauptmenue() const { return vollesMenue_; }
  // The language menu's command: loads the language; the captions follow through the language
  // listener.
  void SpracheWaehlen(int id);
  // The maintenance prompt, and one of its inputs carried out.
  void Wartung();
  void WartungsEingabeAusfuehren(const std::string& eingabe);
  void HandbuchAnzeigen();
  void FensterUntereinander();
  void FensterNebeneinander();
  void KurvenfensterOeffnenDialog();
  // aKurveLaden: a value file chosen in the file dialog joins the active signal window.
  void KurveLadenDialog();
  // The open-file dialog (title, start folder, filter); an empty result means cancelled. Tests
  // replace it.
  std::function<QString(const QString& titel, const QString& ordner, const QString& filter)> dateiWaehlen;
  // Opens a file with the desktop's program for it (the shell's "open"); false when that failed.
  // Tests replace it.
  std::function<bool(const std::string& pfad)> dateiOeffnen;
  // The recording subsystem sets this: shows and raises its recording information dialog and
  // returns true, false when there is none.
  std::function<bool()> aufnahmeStatusFensterZeigen;

  // ---- Signal panels, time-scale controls and background commands (HauptSignalPanelsGui.cpp) --
  double ausstehendeSkala = 0.0;        // chosen on the track bar, applied by the 800 ms timer
  bool schieberFokus = false;           // the track bar has the focus
  std::uint32_t fensterGezeigtTick = 0;  // a signal window was shown or activated
  void SignalInfoAktualisieren();
  void CursorAnzeigeAktualisieren();
  void TrackBarZeitachseChange();
  void eZeitachseSkalierungKeyPress(int taste);
  // The scale field and the track bar show a window's scale.
  void ZeitachseSkalaZeigen(double skala);
  // The 800 ms timer's part: pending scale, signal information, cursor times, panel shown.
  void SignalPanelsSchritt();
  void aExtrasKurvenAlsHintergrundExecute();
  void aExtrasHintergrundsKurvenLoeschenExecute();
  void aExtrasHintergrundsKurvenNachVorneExecute();
  void aExtrasHintergrundVerschiebenExecute();
  void PopUpAlsHintergrundSignalVerwendenClick();

  // ---- Help wizard panel (HilfePanelGui.cpp) ---------------------------------------------------
  int HilfeWizardZustand() const;
  // Lays out the steps of the current state; the 800 ms timer calls HilfePanelPruefen, which does
  // so only when the state or the language changed.
  void HilfePanelAktualisieren();
  void HilfePanelPruefen();
  void lHilfPanelAktionClick(int code);
  void aFensterHilfPanelZeigenExecute();
  HilfePanel* HilfePanelWidget() { return hilfePanel_; }

 protected:
  void closeEvent(QCloseEvent* ereignis) override;
  void showEvent(QShowEvent* ereignis) override;
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  void FormCreate();
  void MenuesAnlegen();
  void BaumAnsichtAbgleichen();
  void BaumPopup(const QPoint& pos);
  void FenstermenueAktualisieren();
  void LogoZentrieren();
  QAction* Befehl(const char* name, int textNr, std::function<void()> wirkung = {});
  void Beschriften(QObject* ziel, int textNr);
  // A command that cannot work here (or not in the project's present state) stays disabled, and
  // its hint says why: language text `grundNr`. Should something enable it, the reason goes.
  void SperrGrundSetzen(QAction* a, int grundNr);
  void SperrGrundPruefen();  // the command's `changed`: enabled now, the reason goes
  // The hint of a command: its reason while it is disabled for one, its caption on the tool bar,
  // else none of its own, so that the menus show a hint only where it explains something.
  void HinweisSetzen(QAction* a);
  void SprachAktionenAbgleichen();
  void SignalPanelsAnlegen();
  class SignalPanels;                // a child QObject holding the panels' widgets
  SignalPanels* panels_ = nullptr;
  void HilfePanelAnlegen();
  HilfePanel* hilfePanel_ = nullptr;
  int hilfeWizardZustand_ = -1;
  int hilfePanelSprache_ = -1;

  KurvenfensterFabrik fabrik_;
  ProgrammHaken haken_;
  bool spracheAusRegistry_ = false;
  bool simaticManagerGeladen_ = false;
  std::unique_ptr<std::mutex> kritischerAbschnitt_;
  bool hauptGebunden_ = false;  // hauptAnbinden ran and hauptLoesen is still due
  std::unique_ptr<KomuThreadPlatz> komuThread_;
  std::unique_ptr<ModemThreadPlatz> modemThread_;

  std::vector<StatusFeld> felder_;
  StatusLeisteWidget* statusLeiste_ = nullptr;
  QTimer* timer800_ = nullptr;
  QTimer* timer200_ = nullptr;
  BildschirmschonerSperre* bildschirmschoner_ = nullptr;

  std::string ablageOrdner_;
  bool projektOffen_ = false;
  std::string projektOrdner_, projektDateiName_, projektDatei_;

  Projektbaum baum_;
  QTreeWidget* baumAnsicht_ = nullptr;
  QWidget* panelProjektBaum_ = nullptr;
  QPushButton* panelBigLogo_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  std::vector<Kurvenfenster*> offeneFenster_;

  QToolBar* werkzeuge_ = nullptr;
  // The two main menus: their top-level menus in order.
  std::vector<QMenu*> menueGeschlossen_;
  std::vector<QMenu*> menueOffen_;
  bool vollesMenue_ = false;
  // Every captioned component with its language text (menus, actions, tool buttons).
  std::vector<std::pair<QObject*, int>> beschriftungen_;
  QActionGroup* sprachGruppe_ = nullptr;
  QMenu* menuFenster_ = nullptr;
  QAction* fensterListeTrenner_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* aProjektOeffnenErzeugen_ = nullptr;
  QAction* aExtrasPatchVorgangRueckgaengig_ = nullptr;
  QAction* aProjektSchliessen_ = nullptr;
  QAction* aNeuesKurvenfenster_ = nullptr;
  QAction* aAsciiExport_ = nullptr;
  QAction* aBeenden_ = nullptr;
  QAction* aInfoUeber_ = nullptr;
  QAction* sortieren_[3] = {nullptr, nullptr, nullptr};
  std::vector<QAction*> projektWerkzeuge_;
  QAction* popupOeffnen_ = nullptr;
  QAction* popupSchliessen_ = nullptr;
  QAction* popupLoeschen_ = nullptr;
  QAction* popupUmbenennen_ = nullptr;
  QAction* popupNeu_ = nullptr;
  QAction* popupAlt_ = nullptr;
  QAction* popupNeuesFenster_ = nullptr;
  QAction* popupHintergrund_ = nullptr;
  QAction* popupKopieren_ = nullptr;
  QAction* popupGeheZu_ = nullptr;
  QAction* popupEigenschaften_ = nullptr;
  QLabel* panelBereiche_ = nullptr;
  QMenu* popupSortieren_ = nullptr;

  std::uint32_t spaeterTick_ = 0;  // 0: nothing waits to be opened
  std::string spaeterPfad_;
  bool geschlossen_ = false;
  bool schliesst_ = false;  // FormClose waits for the threads to end
  bool ersteAnzeige_ = true;
};

// The one main window of the run (null before it exists and after it is gone).
THauptForm* HauptForm();

}  // namespace core
