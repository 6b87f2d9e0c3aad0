#pragma once
// TMDI_GraphForm: a signal window, the content of one MDI child of the main window. It shows the
// window's signals on the drawing surface between two time axes, with the label strip on the
// left and its own scroll bars; its commands are actions that the main window's tool buttons are
// bound to while the window is active. The logic (settings file, signals, ranges, scale, cursors,
// navigation) is KurvenfensterLogik; this class shows it.
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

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
  void EinstellungenSpeichern() override;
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
  // The window's actions by name ("aNextBereich", ...).
  QAction* Aktion(const std::string& name) const;

  // Binds the main window's tool buttons and menu items to this window's actions (or back).
  void HauptmenueVerbinden(bool binden);
  // Labels and markers from the settings file and the snapshot folder.
  void HintsLaden();
  void SnapShotsLaden();
  // Refused while the window records (error 1062).
  bool FensterSchliessenErlaubt();
  // Keys of the window (FormKeyDown / FormKeyPress).
  void TasteGedrueckt(int taste, Qt::KeyboardModifiers mod, const QString& text);
  // The 100 ms step.
  void TimerTimer();

  // ---- Signals of the window
  // The new-signal command: the dialog, then one signal per operand; the first one's properties
  // open at once. False when cancelled or while the window records.
  bool NeueKurvenErstellen();
  // The properties command of one signal (nothing for null).
  void KurveEigenschaftenBearbeiten(GraphClass* kurve);
  // Comment labels of a signal that changed its size keep their place on it.
  void HintsSkalieren(GraphClass* kurve);
  QLabel* SignalHinzufuegenLabel() const { return lSignalHinzufuegen_; }

  // ---- KurvenfensterAnzeige
  void FlaechenNeuZeichnen() override;
  void ZeitachsenNeuZeichnen() override;
  void Signalton() override;
  void HinweisePositionieren() override;
  void HinweiseSpeichern() override;
  void KurvenGeaendert() override;
  void AlleHinweiseLoeschen() override;

  // ---- FensterRueckmeldung (storing thread, lock held: only posts)
  void ZeitachseNeuZeichnen() override;

  // Painting and mouse of the axes (ZeitachsenWidget calls them).
  void AchseMalen(QPainter& p, bool oben, int breite, int hoehe);
  void AchseMaus(bool oben, int x, int y, bool doppel);

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void AktionenAnlegen();
  void AnsichtUebernehmen();  // logic view state -> widgets
  void Befehl(PlattformBefehl b, int index);
  void AktionenFreigeben();
  int DatenLinksAufAchse() const;  // L: the data area's left on the axes
  // Background commands: the window opened anew after its files changed; the shift set.
  void NachHintergrundNeuLaden();
  void HintergrundVerschiebungUebernehmen(std::int32_t ms);

  std::string crvPfad_;
  std::unique_ptr<KurvenfensterLogik> logik_;
  QPointer<QMdiSubWindow> unter_;
  TGraphPlattformWin* plattform_ = nullptr;
  TBeschriftungPlattformWin* beschriftung_ = nullptr;
  ZeitachsenWidget* achseOben_ = nullptr;
  ZeitachsenWidget* achseUnten_ = nullptr;
  QScrollBar* horz_ = nullptr;
  QScrollBar* vert_ = nullptr;
  QToolButton* bGoNextPicker_ = nullptr;
  QToolButton* bGoPriorPicker_ = nullptr;
  QLabel* lSignalHinzufuegen_ = nullptr;
  bool blinkPhase_ = false;
  std::size_t markenAnzahl_ = 0;  // mark icons on the upper axis as last painted
  QTimer* timer_ = nullptr;
  std::map<std::string, QAction*> aktionen_;
  int letzteCursorMarke_ = 0;
  unsigned timerSchritte_ = 0;
  bool ansichtLaeuft_ = false;
};

// The factory the main window creates signal windows with.
core::KurvenfensterFabrik KurvenfensterFabrik();

}  // namespace signale
