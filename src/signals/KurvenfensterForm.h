#pragma once
// TMDI_GraphForm: a signal window, the content of one MDI child of the main window. It shows the
// window's signals on the drawing surface between two time axes, with the label strip on the
// left and its own scroll bars; its commands are actions that the main window's tool buttons are
// bound to while the window is active. The logic (settings file, signals, ranges, scale, cursors,
// navigation) is KurvenfensterLogik; this class shows it.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kurvenfenster.h"
#include "KurvenfensterSeamForm.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QScrollBar;
class QTimer;
class QToolButton;

namespace signale {

class TBeschriftungPlattformWin;
class TGraphPlattformWin;
class ZeitachsenWidget;
enum class PlattformBefehl;
class TMDI_GraphForm;

// What the recording adds to a signal window: the start and stop command, the manage-signals
// dialog, the message lists, the posted window messages and the recording steps of the 100 ms
// timer. The recording's widget library sets the factory (KurvenfensterErweiterungSetzen); a
// window made without one keeps these commands disabled.
class KurvenfensterErweiterung {
 public:
  virtual ~KurvenfensterErweiterung() = default;
  // aAufzeichnungStarten: the stop question when a recording runs, else the start dialog.
  virtual void AufzeichnungStartenOderStoppen() = 0;
  // The ordered stop; nothing unless the window records.
  virtual void AufzeichnungStoppen() = 0;
  virtual void KurvenVerwalten() = 0;
  // A double click on a snapshot marker: the manage-signals dialog on its evaluation page with
  // that snapshot file.
  virtual void SnapShotAuswerten(const std::string& datei) { (void)datei; }
  // The message list 's' (system), 'u' (user) or 't' (trigger) is shown.
  virtual void MeldungenAnzeigen(char art) = 0;
  // The recording steps of the window's 100 ms timer (after the window's own steps).
  virtual void TimerSchritt() = 0;
  // The window closes (it does not record): the message lists are saved and not shown again.
  virtual void FensterSchliesst() = 0;
  // A row for the window's system message list. Any thread; never waits (the row is posted).
  virtual void SystemMeldungPosten(int prioritaet, const std::string& text) = 0;
  // The window has loaded its signals (TMDI_GraphForm::Laden).
  virtual void FensterGeladen() {}
};
// Every message beep of a signal window goes through here (on the GUI thread; from any other
// thread it is posted there). Tests watch it through SignaltonBeobachter.
void SignaltonGeben(QObject* fenster);
std::function<void()>& SignaltonBeobachter();

using KurvenfensterErweiterungFabrik = std::function<std::unique_ptr<KurvenfensterErweiterung>(TMDI_GraphForm&)>;
void KurvenfensterErweiterungSetzen(KurvenfensterErweiterungFabrik fabrik);

class TMDI_GraphForm : public QWidget,
                       public core::Kurvenfenster,
                       public FensterRueckmeldung,
                       public KurvenfensterAnzeige {
  Q_OBJECT
 public:
  // Creates the window and its MDI child in `bereich` (null: a window of its own, for tests).
  TMDI_GraphForm(QMdiArea* bereich, const std::string& crvPfad);
  ~TMDI_GraphForm() override;

  // ---- core::Kurvenfenster
  QMdiSubWindow* Unterfenster() override { return unter_; }
  std::string CrvPfad() const override { return crvPfad_; }
  void CrvPfadSetzen(const std::string& crvPfad) override;
  std::string Name() const override;
  bool Laden(const std::vector<core::KurvenEintrag>& kurven,
             const std::function<void(int)>& fortschritt) override;
  // Saves the window's settings, the order, the labels and every description file; a file that
  // could not be written is told in one box (through the message seam).
  void EinstellungenSpeichern() override;
  // `nebenGui`: the description files are waited for while the GUI thread serves its events;
  // `mitMinMax`: they take every signal's minimum and maximum in the same write (see
  // KurvenfensterLogik::KurvenfensterIniSpeichern).
  bool EinstellungenSpeichernOderMelden(bool nebenGui = false,
                                        std::optional<platform::ProfilStapel> vorweg = std::nullopt,
                                        bool mitMinMax = false);
  bool Aufzeichnend() const override { return logik_->Aufzeichnend(); }
  void AufzeichnungStoppen() override;
  std::uint32_t AbtastIntervallMs() const override { return logik_->Einstellungen().Interval; }
  int AngezeigterBereich() const override;
  int BereichAnzahl() const override;
  // The main window's signal panels and background commands (KurvenfensterHintergrundForm.cpp).
  bool SignalInfoLesen(core::KurvenfensterSignalInfo& info) const override;
  bool CursorInfoLesen(core::KurvenfensterCursorInfo& info) override;
  double Skalierung() const override;
  std::uint32_t ZeitAmLinkenRand() const override;
  void SkalierungAnwenden(std::uint32_t behaltenMs, double skala) override;
  bool HintergrundVorhanden() const override;
  bool HintergrundBefehlAusfuehren(core::HintergrundBefehl befehl) override;
  bool HintergrundAusFenster(const std::string& quellOrdner) override;
  // The marker legend (a press on the upper time axis).
  void MarkenLegendeZeigen();
  // The surface's background commands go to the main window's actions; false for other commands.
  bool HintergrundPlattformBefehl(PlattformBefehl b);

  // ---- Parts
  KurvenfensterLogik& Logik() { return *logik_; }
  TGraphPlattformWin* Plattform() const { return plattform_; }
  TBeschriftungPlattformWin* Beschriftung() const { return beschriftung_; }
  QWidget* ZeitachseOben() const;
  QWidget* ZeitachseUnten() const;
  QScrollBar* HorzLeiste() const { return horz_; }
  QScrollBar* VertLeiste() const { return vert_; }
  // The window's actions by name ("aNextBereich", ...).
  QAction* Aktion(const std::string& name) const;

  // Binds the main window's tool buttons and menu items to this window's actions (or back).
  void HauptmenueVerbinden(bool binden);
  // Labels and markers from the settings file and the snapshot folder.
  void HintsLaden();
  void SnapShotsLaden();
  // Refused while the window records (error 1062).
  bool FensterSchliessenErlaubt();
  // Keys of the window (FormKeyDown / FormKeyPress); true when the key was the window's.
  bool TasteGedrueckt(int taste, Qt::KeyboardModifiers mod, const QString& text);
  // The 100 ms step.
  void TimerTimer();
  // A posted window command (WM_KURVENFENSTER_BEFEHL): 1 show range `argument`, 2 the main
  // window's communication field, 3 complete redraw and upper axis, 4 labels and value texts,
  // 5 redraw, 8 bind the main menu, 9 tile the windows side by side, 10 complete redraw; the
  // continuous-recording roll-over (6) belongs to the recording. Others do nothing.
  void FensterBefehl(int befehl, std::int64_t argument);
  // WM_MESSPUNKT_ANZEIGEN: the value read-out of signal `kurve` at sample `index`.
  void MesspunktAnzeigen(std::int64_t kurve, std::int64_t index);
  // The recording's part of the window (null without one).
  KurvenfensterErweiterung* Erweiterung() const { return erweiterung_.get(); }
  // Actions, the main window's commands and the observe mode at the start (true) and the stop
  // (false) of a recording of this window.
  void AufzeichnungsZustandZeigen(bool aufzeichnend);
  // Moves the view to `relMs` (ms since the first sample) with the time cursor on it.
  bool ZeitpunktZeigen(std::uint32_t relMs);
  // Moves the view to `relMs` as KurvenfensterLogik::GeheZuZeitpunkt does, and shows it.
  bool GeheZuZeitpunkt(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung);
  bool GeheZuZeitpunktIntern(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung);
  // Refreshes the display (aAnzeigeAktualisieren).
  void AnzeigeAktualisieren();
  // The overflow label: hidden and empty for 0, else the count of overflows of the recording.
  void UeberlaufAnzeigen(int anzahl);
  QLabel* UeberlaufLabel() const { return lOverflow_; }

  // ---- Signals of the window
  // The new-signal command: the dialog, then one signal per operand; the first one's properties
  // open at once. False when cancelled or while the window records.
  bool NeueKurvenErstellen();
  // The properties command of one signal (nothing for null).
  void KurveEigenschaftenBearbeiten(GraphClass* kurve);
  // Comment labels of a signal that changed its size keep their place on it.
  void HintsSkalieren(GraphClass* kurve);
  // The project tree's commands on a signal, found by its description file (case ignored).
  bool KurveEigenschaftenNachPfad(const std::string& iniPfad) override;
  bool KurveSelektierenNachPfad(const std::string& iniPfad) override;
  // The selected signal scrolled vertically into view.
  void SelektierteKurveSichtbarMachen();
  // aKurveLaden: the signal of a value file joins the window (its description file beside it).
  bool WerteDateiLaden(const std::string& graPfad) override;
  QLabel* SignalHinzufuegenLabel() const { return lSignalHinzufuegen_; }

  // ---- KurvenfensterAnzeige
  void FlaechenNeuZeichnen() override;
  // The panel of a pending offline recording (made by the recording's part): shown in place of
  // the drawing surface, which comes back when it is hidden.
  void OfflinePanelSetzen(QWidget* panel);
  void OfflinePanelZeigen(bool zeigen);
  bool OfflinePanelSichtbar() const;
  void ZeitachsenNeuZeichnen() override;
  void Signalton() override;
  void HinweisePositionieren() override;
  bool HinweiseSpeichern() override;
  std::optional<std::vector<HinweisEintrag>> Hinweise() override;
  void KurvenGeaendert() override;
  void AlleHinweiseLoeschen() override;

  // ---- FensterRueckmeldung (storing thread, lock held: only posts). The message beep is
  // KurvenfensterAnzeige's Signalton, which posts itself when called from another thread.
  void ZeitachseNeuZeichnen() override;
  void SystemMeldung(int prioritaet, const std::string& text) override;

  // Painting and mouse of the axes (ZeitachsenWidget calls them).
  void AchseMalen(QPainter& p, bool oben, int breite, int hoehe);
  void AchseMaus(bool oben, int x, int y, bool doppel);

  // Captions and hints of the window's actions from the main window's actions of the same role
  // (at construction and after every language change).
  void AktionsTexteUebernehmen();
  // The label below the signals that tells the background shift (empty and hidden without
  // background signals); a click on it is the main window's shift command.
  QLabel* HintergrundVerschobenLabel() const { return lHintergrundSignalVerschoben_; }

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;
  void changeEvent(QEvent* e) override;  // a language change
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // The keys reach the window from the drawing surface or the label strip, whichever has the focus.
  void keyPressEvent(QKeyEvent* e) override;
  // Tab moves the focus between the drawing surface and the label strip.
  bool focusNextPrevChild(bool naechstes) override;

 private:
  void AktionenAnlegen();
  // Ctrl+P, F12, F11 and F5 on the window's own commands (a window outside the main window).
  void EigeneTastenSetzen();
  void AnsichtUebernehmen();  // logic view state -> widgets
  // The recording's drawing step of the timer: new samples, bands whose scale changed, titles.
  void NeueWerteZeichnen();
  // The signals whose full-redraw request was set (minimum or maximum moved); the requests clear.
  std::vector<GraphClass*> StatistikGeaendert();
  void Befehl(PlattformBefehl b, int index);
  void AktionenFreigeben();
  int DatenLinksAufAchse() const;  // L: the data area's left on the axes
  // Background commands: the window opened anew after its files changed; the shift set.
  void NachHintergrundNeuLaden();
  void HintergrundVerschiebungUebernehmen(std::int32_t ms);

  std::string crvPfad_;
  std::unique_ptr<KurvenfensterLogik> logik_;
  QPointer<QMdiSubWindow> unter_;
  // The same sub-window as a plain object, for telling it apart in the event filter and in the
  // MDI area's signals: comparing with unter_ casts to QMdiSubWindow, which is undefined for the
  // events the sub-window still sends from ~QWidget (its children's removal), when it is one no
  // more.
  QPointer<QObject> unterObjekt_;
  TGraphPlattformWin* plattform_ = nullptr;
  TBeschriftungPlattformWin* beschriftung_ = nullptr;
  ZeitachsenWidget* achseOben_ = nullptr;
  ZeitachsenWidget* achseUnten_ = nullptr;
  QScrollBar* horz_ = nullptr;
  QScrollBar* vert_ = nullptr;
  QToolButton* bGoNextPicker_ = nullptr;
  QToolButton* bGoPriorPicker_ = nullptr;
  QLabel* lSignalHinzufuegen_ = nullptr;
  QLabel* lOverflow_ = nullptr;
  int ueberlaufGezeigt_ = 0;
  QLabel* lHintergrundSignalVerschoben_ = nullptr;
  QTimer* legendeTimer_ = nullptr;  // a press on the upper axis waits out a double click
  QPointer<QWidget> offlinePanel_;
  void SpracheUebernehmen();
  void HintergrundLabelAktualisieren();
  bool blinkPhase_ = false;
  std::size_t markenAnzahl_ = 0;  // mark icons on the upper axis as last painted
  QTimer* timer_ = nullptr;
  std::map<std::string, QAction*> aktionen_;
  int letzteCursorMarke_ = 0;
  unsigned timerSchritte_ = 0;
  bool ansichtLaeuft_ = false;
  int letzteHorzPos_ = -1;
  std::unique_ptr<KurvenfensterErweiterung> erweiterung_;
};

// The factory the main window creates signal windows with.
core::KurvenfensterFabrik KurvenfensterFabrik();

}  // namespace signale
