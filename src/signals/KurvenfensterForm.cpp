// TMDI_GraphForm: construction, the window's side of core::Kurvenfenster, labels and markers, commands,
// keys, events and the timer, and the commands on the window's signals.
#include "KurvenfensterForm.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <vector>

#include "AuswertungsHakenGui.h"
#include "BeschriftungPlattformWidget.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "KleineDialogeDlg.h"
#include "KurvenEigenschaftenDlg.h"
#include "KurvenfensterInternGui.h"
#include "MyLabelWidget.h"
#include "NeueKurveDlg.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Sprachen.h"

namespace signale {

namespace {

// The factory set by KurvenfensterErweiterungSetzen, held once per process. Only windows
// constructed after it is set get the recording extension.
KurvenfensterErweiterungFabrik& ErweiterungsFabrik() {
  static KurvenfensterErweiterungFabrik f;
  return f;
}

// A new window's size: 900 x 500 where the area it opens in has room for that, else as much of
// it as the area shows. The area has no scroll bars and places a window larger than itself partly
// outside, where the label strip and the title bar's menu could not be reached.
QSize UnterfensterGroesse(const QMdiArea* bereich) {
  // For example, a visible area with an 800 x 600 viewport gives 800 x 500, while a hidden area or
  // an empty viewport keeps 900 x 500.
  QSize groesse(900, 500);
  const QWidget* sicht = bereich->viewport();
  if (bereich->isVisible() && sicht->width() > 0 && sicht->height() > 0) groesse = groesse.boundedTo(sicht->size());
  return groesse;
}

}  // namespace

using intern::AktuelleBindung;
using intern::SprachWechselAnmelden;
using intern::SystemMenueBeschriften;

// Replaces the factory for windows created later; windows that already exist keep the extension
// they were given.
void KurvenfensterErweiterungSetzen(KurvenfensterErweiterungFabrik fabrik) { ErweiterungsFabrik() = std::move(fabrik); }

TMDI_GraphForm::TMDI_GraphForm(QMdiArea* bereich, const std::string& crvPfad)
    : QWidget(nullptr), crvPfad_(crvPfad) {
  // The logic comes first, because the drawing surface below is built on its window data.
  logik_ = std::make_unique<KurvenfensterLogik>(crvPfad, this, this);
  setObjectName("TMDI_GraphForm");

  plattform_ = new TGraphPlattformWin(logik_->Daten(), this);
  beschriftung_ = new TBeschriftungPlattformWin(*plattform_, this);
  beschriftung_->setFixedWidth(180);
  achseOben_ = new ZeitachsenWidget(this, true);
  achseUnten_ = new ZeitachsenWidget(this, false);
  horz_ = new QScrollBar(Qt::Horizontal, this);
  vert_ = new QScrollBar(Qt::Vertical, this);
  // The marker buttons are children of the top axis and are placed at its right edge in
  // resizeEvent.
  bGoPriorPicker_ = new QToolButton(achseOben_);
  bGoPriorPicker_->setText("<");
  bGoPriorPicker_->setObjectName("bGoPriorPicker");
  bGoPriorPicker_->setToolTip(QString::fromStdString(core::SprachText(2023)));
  bGoNextPicker_ = new QToolButton(achseOben_);
  bGoNextPicker_->setText(">");
  bGoNextPicker_->setObjectName("bGoNextPicker");
  bGoNextPicker_->setToolTip(QString::fromStdString(core::SprachText(2024)));
  // Clicks on this label and on lHintergrundSignalVerschoben_ are caught in eventFilter, which is
  // why both install the window as their filter.
  lSignalHinzufuegen_ = new QLabel(QString::fromStdString(core::SprachText(1913)), achseUnten_);
  lSignalHinzufuegen_->setObjectName("lSignalHinzufuegen");
  lSignalHinzufuegen_->setCursor(Qt::PointingHandCursor);
  lSignalHinzufuegen_->setStyleSheet("color: #0000ff; text-decoration: underline;");
  lSignalHinzufuegen_->adjustSize();
  lSignalHinzufuegen_->installEventFilter(this);
  lOverflow_ = new QLabel(achseUnten_);
  lOverflow_->setObjectName("lOverflow");
  lOverflow_->setStyleSheet("color: #ff0000;");
  lOverflow_->hide();
  lHintergrundSignalVerschoben_ = new QLabel(achseUnten_);
  lHintergrundSignalVerschoben_->setObjectName("lHintergrundSignalVerschoben");
  lHintergrundSignalVerschoben_->setCursor(Qt::PointingHandCursor);
  lHintergrundSignalVerschoben_->setStyleSheet("background-color: #c0c0c0;");
  lHintergrundSignalVerschoben_->setWordWrap(true);
  lHintergrundSignalVerschoben_->hide();
  lHintergrundSignalVerschoben_->installEventFilter(this);
  legendeTimer_ = new QTimer(this);
  legendeTimer_->setObjectName("legendeTimer");
  // A single-shot timer: each start shows the marker legend once when it fires.
  legendeTimer_->setSingleShot(true);
  connect(legendeTimer_, &QTimer::timeout, this, &TMDI_GraphForm::MarkenLegendeZeigen);
  SprachWechselAnmelden();

  // Row 0 is the top axis across all three columns. Row 1 holds the label strip, the drawing
  // surface and the vertical bar. Row 2 has the horizontal bar under the surface, and row 3 the
  // bottom axis. The stretch on row 1 and column 1 gives all extra space to the surface.
  auto* raster = new QGridLayout(this);
  raster->setContentsMargins(0, 0, 0, 0);
  raster->setSpacing(0);
  raster->addWidget(achseOben_, 0, 0, 1, 3);
  raster->addWidget(beschriftung_, 1, 0);
  raster->addWidget(plattform_, 1, 1);
  raster->addWidget(vert_, 1, 2);
  raster->addWidget(horz_, 2, 1);
  raster->addWidget(achseUnten_, 3, 0, 1, 3);
  raster->setRowStretch(1, 1);
  raster->setColumnStretch(1, 1);

  AktionenAnlegen();
  // Inside the main window its menu items carry the keys of these commands and reach the active
  // window's command wherever the focus is in the main window; keys of the window's own would
  // compete with them. A window of its own has them itself.
  if (!bereich) EigeneTastenSetzen();
  AktionsTexteUebernehmen();

  // A user scroll moves the logic's horizontal position and then redraws labels, surfaces and
  // axes. While ansichtLaeuft_ is set the change is ignored and the logic keeps its own value.
  connect(horz_, &QScrollBar::valueChanged, this, [this](int v) {
    if (ansichtLaeuft_) return;
    logik_->HorzScrollSetzen(v);
    HinweisePositionieren();
    FlaechenNeuZeichnen();
    ZeitachsenNeuZeichnen();
  });
  // The vertical bar drives the logic's vertScroll, which the wheel handler in eventFilter also
  // changes.
  connect(vert_, &QScrollBar::valueChanged, this, [this](int v) {
    if (ansichtLaeuft_) return;
    logik_->vertScroll = v;
    AnsichtUebernehmen();
    plattform_->NeuZeichnen();
    beschriftung_->NeuZeichnen();
  });
  connect(bGoNextPicker_, &QToolButton::clicked, this, [this] {
    // While a recording is followed in observe mode, marker navigation is refused with message
    // 2028 rather than moving the view.
    if (logik_->Aufzeichnend() && logik_->Beobachten()) {
      core::InfoMeldungNr(2028);
      return;
    }
    logik_->GeheZuMarke(true);
    AnsichtUebernehmen();
  });
  connect(bGoPriorPicker_, &QToolButton::clicked, this, [this] {
    if (logik_->Aufzeichnend() && logik_->Beobachten()) {
      core::InfoMeldungNr(2028);
      return;
    }
    logik_->GeheZuMarke(false);
    AnsichtUebernehmen();
  });

  connect(plattform_, &TGraphPlattformWin::zeitCursorBewegt, this, [this](int links) {
    logik_->ZeitCursorBewegt(links);
    ZeitachsenNeuZeichnen();
    beschriftung_->WerteAmZeitCursorZeichnen();
  });
  connect(plattform_, &TGraphPlattformWin::diffCursorBewegt, this,
          [this](int links) { logik_->diffCursorLinks = links; });
  connect(plattform_, &TGraphPlattformWin::zoomGewaehlt, this, [this](std::uint32_t behalten, double skala) {
    logik_->ZeitachseSkalierungAnwenden(behalten, skala);
    AnsichtUebernehmen();
    // The main window's scale field and track bar show the active window's scale.
    core::THauptForm* haupt = core::HauptForm();
    // The main window's scale display is updated only when this window is the active one, so
    // zooming a window in the background leaves it alone.
    if (haupt && haupt->AktivesKurvenfenster() == this) haupt->ZeitachseSkalaZeigen(Skalierung());
  });
  connect(plattform_, &TGraphPlattformWin::befehl, this, &TMDI_GraphForm::Befehl);
  connect(plattform_, &TGraphPlattformWin::kurvenAnordnenNoetig, this, [this] {
    logik_->KurvenAnordnen();
    AnsichtUebernehmen();
    FlaechenNeuZeichnen();
  });
  // geladen may be null. The signals are rearranged and the tree rebuilt even when the load
  // failed.
  connect(plattform_, &TGraphPlattformWin::kurveLaden, this, [this](const QString& pfad, bool* geladen) {
    const bool ok = logik_->KurveLaden(pfad.toStdString());
    if (geladen) *geladen = ok;
    logik_->KurvenAnordnen();
    KurvenGeaendert();
    FlaechenNeuZeichnen();
  });
  connect(plattform_, &TGraphPlattformWin::eigenschaftenGewuenscht, this,
          [this] { KurveEigenschaftenBearbeiten(logik_->Selektiert()); });
  connect(plattform_, &TGraphPlattformWin::meldungsText, this, [](const QString& text) {
    if (auto* h = core::HauptForm()) h->StatusFeldTextSetzen(h->feldMeldung, text.toStdString());
  });
  connect(plattform_, &TGraphPlattformWin::groesseGeaendert, this, [this] { AnsichtUebernehmen(); });
  connect(plattform_, &TGraphPlattformWin::snapShotAuswerten, this, [this](const QString& datei) {
    if (erweiterung_) erweiterung_->SnapShotAuswerten(datei.toStdString());
  });
  connect(beschriftung_, &TBeschriftungPlattformWin::eigenschaftenGewuenscht, this, [this](int index) {
    if (index < 0) return;
    // A negative index means no signal was hit, and the lambda returns before it is used.
    KurveEigenschaftenBearbeiten(logik_->Daten().Kurve(static_cast<std::uint32_t>(index)));
  });
  connect(plattform_, &TGraphPlattformWin::beschriftungNeuZeichnen, this, [this] {
    beschriftung_->NeuZeichnen();
    ZeitachsenNeuZeichnen();
  });
  connect(beschriftung_, &TBeschriftungPlattformWin::kurveSelektiert, this, [this](int index) {
    logik_->SelektiertSetzen(logik_->Daten().Kurve(static_cast<std::uint32_t>(index)));
  });
  connect(beschriftung_, &TBeschriftungPlattformWin::kurveVerschieben, this, [this](int ziel, int quelle) {
    // Label positions are saved before the move and restored only when it took effect, so that the
    // labels stay with their signals.
    plattform_->BeschriftungsPositionenSpeichern();
    if (logik_->KurveVerschieben(static_cast<std::uint32_t>(ziel), static_cast<std::uint32_t>(quelle))) {
      plattform_->BeschriftungsPositionenWiederherstellen();
      FlaechenNeuZeichnen();
    }
  });
  plattform_->installEventFilter(this);
  beschriftung_->installEventFilter(this);
  // A click on the drawing surface or the label strip gives it the keyboard focus, Tab moves it
  // between the two, and the window passes a focus it is given (its activation) to the surface;
  // their keys end in the window's key handler. The scroll bars and the marker buttons are
  // mouse controls (the keys have their own commands), so that Tab does not stop at them.
  plattform_->setFocusPolicy(Qt::StrongFocus);
  beschriftung_->setFocusPolicy(Qt::StrongFocus);
  setFocusPolicy(Qt::StrongFocus);
  // Focus given to the window itself passes on to the drawing surface.
  setFocusProxy(plattform_);
  for (QWidget* w : std::initializer_list<QWidget*>{horz_, vert_, bGoPriorPicker_, bGoNextPicker_})
    w->setFocusPolicy(Qt::NoFocus);

  timer_ = new QTimer(this);
  timer_->setObjectName("Timer");
  // A 100 ms tick. TimerTimer counts ticks, so every fifth one, 500 ms, drives blinking and the
  // observe step.
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &TMDI_GraphForm::TimerTimer);
  timer_->start();

  if (bereich) {
    unter_ = new QMdiSubWindow;
    // Closing the sub-window deletes it, and this widget with it as its content.
    unter_->setAttribute(Qt::WA_DeleteOnClose);
    unter_->setWidget(this);
    unter_->setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    unter_->resize(UnterfensterGroesse(bereich));
    // Kept as a plain QObject pointer for identity checks in eventFilter and the activation
    // handler, separate from unter_.
    unterObjekt_ = unter_.data();
    unter_->installEventFilter(this);
    SystemMenueBeschriften(unter_);
    bereich->addSubWindow(unter_);
    // The main menu is bound when this sub-window becomes active. It is unbound only when no
    // sub-window is active and the current binding is this window, so activating another window
    // leaves the rebinding to that window.
    connect(bereich, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
      if (w && static_cast<QObject*>(w) == unterObjekt_) {
        HauptmenueVerbinden(true);
      } else if (!w && AktuelleBindung().fenster == this) {
        HauptmenueVerbinden(false);
      }
    });
  }
  setWindowTitle(QString::fromStdString(Name()));
  if (unter_) unter_->setWindowTitle(QString::fromStdString(Name()));

  if (ErweiterungsFabrik()) erweiterung_ = ErweiterungsFabrik()(*this);
  for (const char* n : {"aAufzeichnungStarten", "aKurvenVerwalten", "aSystemMeldungenAnzeigen",
                        "aAnwenderMeldungenAnzeigen", "aTriggerMeldungenAnzeigen"}) {
    // These commands need the recording extension and stay disabled without one.
    aktionen_[n]->setEnabled(erweiterung_ != nullptr);
  }
}

TMDI_GraphForm::~TMDI_GraphForm() {
  // The recording's part refers to the widgets and the logic: it goes first.
  erweiterung_.reset();
  // The main menu is also unbound when nothing is bound, not only when this window holds it.
  if (AktuelleBindung().fenster == this || !AktuelleBindung().fenster) HauptmenueVerbinden(false);
  timer_->stop();
  // The surface and the strip refer to the window data: they go before the logic does.
  delete beschriftung_;
  delete plattform_;
  beschriftung_ = nullptr;
  plattform_ = nullptr;
}

// ---- core::Kurvenfenster -----------------------------------------------------------------------

void TMDI_GraphForm::CrvPfadSetzen(const std::string& crvPfad) {
  // The folder was renamed while the window was open: the caption follows. The signals keep the
  // files they were opened with until the window is opened again.
  crvPfad_ = crvPfad;
  setWindowTitle(QString::fromStdString(Name()));
  if (unter_) unter_->setWindowTitle(QString::fromStdString(Name()));
}

std::string TMDI_GraphForm::Name() const {
  // The caption is the window's folder name. For a settings file in ...\Fenster1\, the folder path
  // loses its trailing backslash and its last part, "Fenster1", is returned.
  std::string ordner = platform::U_FilenameVonPfadEntfernen(crvPfad_);
  core::BackslashEntfernen(ordner);
  return platform::U_GetFilenameVonPfad(ordner);
}

bool TMDI_GraphForm::Laden(const std::vector<core::KurvenEintrag>& kurven,
                           const std::function<void(int)>& fortschritt) {
  // Reads whether a recording was active from [RECORDING] in the same file, before anything else
  // is loaded.
  logik_->bereicheNeuAufbauen =
      platform::ProfilLesen("RECORDING", "Aktiv", "", 200, logik_->CrvPfad()) == std::string("1");
  // The settings are read before the signals load, so scale and background shift are in place when
  // they are drawn.
  logik_->KurvenfensterIniLaden();
  std::vector<std::string> pfade;
  for (const auto& k : kurven) pfade.push_back(k.pfad);
  logik_->Laden(pfade, fortschritt);
  const auto& e = logik_->Einstellungen();
  plattform_->RasterSetzen(e.RasterHorz, e.RasterVert);
  // Labels and snapshot markers are placed after the signals load, because HintsLaden does nothing
  // while the window has no signals and no background signals.
  HintsLaden();
  SnapShotsLaden();
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  HauptmenueVerbinden(true);
  AnsichtUebernehmen();
  FlaechenNeuZeichnen();
  if (erweiterung_) erweiterung_->FensterGeladen();
  // Always true; a signal that fails to load does not fail the window.
  return true;
}

void TMDI_GraphForm::EinstellungenSpeichern() { EinstellungenSpeichernOderMelden(); }

bool TMDI_GraphForm::EinstellungenSpeichernOderMelden(bool nebenGui, std::optional<platform::ProfilStapel> vorweg,
                                                      bool mitMinMax) {
  // One box for the whole save, naming the first file that was not written (the settings file or
  // a signal's description file).
  std::string datei = logik_->CrvPfad();
  return core::SpeichernOderMelden(datei, [&] {
    return logik_->KurvenfensterIniSpeichern(false, &datei, nebenGui, std::move(vorweg), mitMinMax);
  });
}

void TMDI_GraphForm::AufzeichnungStoppen() {
  if (erweiterung_) {
    erweiterung_->AufzeichnungStoppen();
    return;
  }
  // Without the recording's part nothing polls: the window only keeps what it holds.
  auto& d = logik_->Daten();
  d.WerteAnnehmen(false);
  d.AufzeichnungSetzen(false);
  d.BeobachtenSetzen(false);
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) d.Kurve(i)->PufferSchreiben();
  core::SpeichernOderMelden(d.BereichePfad(), [&d] { return d.BereicheSpeichern(); });
  EinstellungenSpeichernOderMelden();
  AktionenFreigeben();
}

int TMDI_GraphForm::AngezeigterBereich() const {
  return static_cast<int>(logik_->Daten().AngezeigterBereich());
}
int TMDI_GraphForm::BereichAnzahl() const { return static_cast<int>(logik_->Daten().BereichAnzahl()); }

// ---- Labels and markers ------------------------------------------------------------------------

void TMDI_GraphForm::HintsLaden() {
  // A window with neither signals nor background signals keeps no labels, and the file's [HINTS]
  // stay untouched.
  if (logik_->Daten().KurvenAnzahl() == 0 && logik_->Daten().HintergrundAnzahl() == 0) return;
  for (const HinweisEintrag& h : HinweiseLesen(logik_->CrvPfad())) {
    // The first label the surface refuses ends the loading, so every later hint is skipped.
    if (!plattform_->BeschriftungHinzufuegen(h.text, h.zeitMs, h.top, h.schriftFarbe, h.farbe)) break;
  }
  plattform_->BeschriftungenPositionieren();
}

void TMDI_GraphForm::SnapShotsLaden() {
  for (const auto& s : logik_->SnapShotDateien()) {
    if (!plattform_->SnapShotMarkeHinzufuegen(s.zeitMs, s.name)) break;
  }
  plattform_->BeschriftungenPositionieren();
}

std::optional<std::vector<HinweisEintrag>> TMDI_GraphForm::Hinweise() {
  const auto& d = logik_->Daten();
  // nullopt while loading, during a scale change, or with no signals. Saving then leaves [HINTS]
  // as they are in the file instead of writing an empty or half-built list.
  if (d.Ladend() || logik_->skalaAenderungLaeuft || d.KurvenAnzahl() == 0) return std::nullopt;
  std::vector<HinweisEintrag> liste;
  for (TMyLabel* l : plattform_->Beschriftungen()) {
    // top is stored in content coordinates: a label at y 40 with a vertical scroll of 120 is saved
    // as 160.
    liste.push_back({l->ZeitMs, l->y() + plattform_->VertScroll(), l->TextFarbe(), l->Farbe(), l->Text()});
  }
  return liste;
}

bool TMDI_GraphForm::HinweiseSpeichern() {
  const auto liste = Hinweise();
  // With no list available this counts as success and nothing is written.
  return !liste || HinweiseSchreiben(logik_->CrvPfad(), *liste);
}

void TMDI_GraphForm::HinweisePositionieren() {
  // Guarded because the horizontal scroll handler can run while the surface is gone.
  if (plattform_) plattform_->BeschriftungenPositionieren();
}

void TMDI_GraphForm::AlleHinweiseLoeschen() {
  plattform_->AlleBeschriftungenLoeschen();
  plattform_->AlleSnapShotMarkenLoeschen();
}

void TMDI_GraphForm::KurvenGeaendert() {
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  if (auto* h = core::HauptForm()) h->ProjektbaumAufbauen();
}

// ---- Commands, keys, timer ---------------------------------------------------------------------

void TMDI_GraphForm::Befehl(PlattformBefehl b, int index) {
  switch (b) {
    case PlattformBefehl::KurveninhaltLoeschen:
      // Triggered through the action so that the same enabling and checks apply as for the menu
      // command.
      aktionen_["aKurveninhaltLoeschen"]->trigger();
      break;
    case PlattformBefehl::KurvenKomplettLoeschen:
      aktionen_["aKurvenKomplettLoeschen"]->trigger();
      break;
    case PlattformBefehl::OperandLoeschen:
      aktionen_["aOperandEntfernen"]->trigger();
      break;
    case PlattformBefehl::AdresseAendern:
      // Redraws only when the address actually changed.
      if (logik_->AdresseAendern(logik_->Daten().Kurve(static_cast<std::uint32_t>(index))))
        FlaechenNeuZeichnen();
      break;
    case PlattformBefehl::NeueKurve:
      NeueKurvenErstellen();
      break;
    case PlattformBefehl::Eigenschaften:
      KurveEigenschaftenBearbeiten(logik_->Daten().Kurve(static_cast<std::uint32_t>(index)));
      break;
    case PlattformBefehl::StandardZeitachse:
      // Resets the time axis to 30 ms per pixel, the same value that KurvenfensterIniLaden falls
      // back to.
      logik_->SkalierungSetzen(30.0);
      AnsichtUebernehmen();
      break;
    case PlattformBefehl::KurvenVerwalten:
      if (aktionen_["aKurvenVerwalten"]->isEnabled()) aktionen_["aKurvenVerwalten"]->trigger();
      break;
    case PlattformBefehl::Suchen:
      if (aktionen_["aGeheZuZeitangabe"]->isEnabled()) aktionen_["aGeheZuZeitangabe"]->trigger();
      break;
    case PlattformBefehl::GeheZuKommentarfeld:
      if (Auswertung().geheZuKommentarfeld) Auswertung().geheZuKommentarfeld();
      break;
    default:
      // The background commands are the main window's; the others have no dialog here.
      HintergrundPlattformBefehl(b);
      break;
  }
}

bool TMDI_GraphForm::TasteGedrueckt(int taste, Qt::KeyboardModifiers mod, const QString& text) {
  // "+" and "-" are matched by text and work even with no signal selected. They go through the
  // marker buttons, so the observe-mode refusal applies.
  if (text == "+") {
    bGoNextPicker_->click();
    return true;
  }
  if (text == "-") {
    bGoPriorPicker_->click();
    return true;
  }
  GraphClass* sel = logik_->Selektiert();
  // Every other key needs a selected signal, and otherwise it is left to Qt.
  if (!sel) return false;
  const int index = logik_->SelektiertIndex();
  const int n = static_cast<int>(logik_->Daten().KurvenAnzahl());
  const bool strg = mod & Qt::ControlModifier;
  switch (taste) {
    case Qt::Key_Delete:
      if (!strg) return false;
      // Ctrl+Del is always consumed, but it removes the operand only while not recording.
      if (!logik_->Aufzeichnend()) aktionen_["aOperandEntfernen"]->trigger();
      return true;
    case Qt::Key_Down:
      // Down selects the next signal and Up the previous one, with the flag telling
      // KurveSelektieren which direction is meant.
      logik_->KurveSelektieren(index + 1, false);
      break;
    case Qt::Key_Up:
      logik_->KurveSelektieren(index - 1, true);
      break;
    case Qt::Key_Right:
      // A horizontal step of 10, or 50 with Ctrl held.
      logik_->HorzSchritt(strg ? 50 : 10);
      break;
    case Qt::Key_Left:
      logik_->HorzSchritt(strg ? -50 : -10);
      break;
    case Qt::Key_Home:
      if (index != 0) logik_->KurveSelektieren(0, false);
      break;
    case Qt::Key_End:
      if (index != n - 1) logik_->KurveSelektieren(n - 1, true);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      KurveEigenschaftenBearbeiten(sel);
      // Returns before the scroll-into-view below, since the dialog handles its own redraw.
      return true;
    default:
      return false;
  }
  // Every navigation key ends by scrolling the selected signal into view.
  SelektierteKurveSichtbarMachen();
  return true;
}

void TMDI_GraphForm::keyPressEvent(QKeyEvent* e) {
  if (TasteGedrueckt(e->key(), e->modifiers(), e->text())) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TMDI_GraphForm::focusNextPrevChild(bool naechstes) {
  // Tab and Shift+Tab alternate between the surface and the label strip only. From any other
  // child, Qt's own order applies.
  if (plattform_->hasFocus()) {
    beschriftung_->setFocus(naechstes ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  if (beschriftung_->hasFocus()) {
    plattform_->setFocus(naechstes ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return QWidget::focusNextPrevChild(naechstes);
}

void TMDI_GraphForm::SelektierteKurveSichtbarMachen() {
  // The logic picks a vertical position that shows the selected signal within the surface height,
  // starting from the current one.
  logik_->vertScroll = logik_->SelektierteKurveSichtbarPosition(logik_->vertScroll, plattform_->height());
  AnsichtUebernehmen();
  FlaechenNeuZeichnen();
}

bool TMDI_GraphForm::KurveEigenschaftenNachPfad(const std::string& iniPfad) {
  GraphClass* k = logik_->KurveNachPfad(iniPfad);
  if (!k) return false;
  KurveEigenschaftenBearbeiten(k);
  return true;
}

bool TMDI_GraphForm::KurveSelektierenNachPfad(const std::string& iniPfad) {
  GraphClass* k = logik_->KurveNachPfad(iniPfad);
  if (!k) return false;
  logik_->SelektiertSetzen(k);
  SelektierteKurveSichtbarMachen();
  return true;
}

bool TMDI_GraphForm::WerteDateiLaden(const std::string& graPfad) {
  // Copying a large value file from another folder runs beside the GUI thread, with its progress.
  const std::string name = platform::U_GetFilenameVonPfad(graPfad);
  auto mitFortschritt = [this, &name](const std::function<bool(std::atomic<int>&)>& arbeit) {
    std::atomic<int> prozent{0};
    // The dialog deletes itself on close. The QPointer notices when the user has closed it, so it
    // is not touched afterwards.
    auto* dlg = new core::TDlgFortschrittForm(this, core::SprachTextF(9006, name), 0, 100);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<core::TDlgFortschrittForm> anzeige(dlg);
    QTimer takt;
    takt.setInterval(100);
    // Every 100 ms the GUI thread copies the percentage that the work stores in the atomic into
    // the dialog.
    connect(&takt, &QTimer::timeout, this, [&] {
      if (anzeige) anzeige->FortschrittSetzen(prozent.load());
    });
    dlg->show();
    takt.start();
    bool ok = false;
    // prozent, ok, takt and anzeige are captured by reference, so they live only until this lambda
    // returns.
    core::ImHintergrund([&] { ok = arbeit(prozent); });
    takt.stop();
    if (anzeige) anzeige->close();
    return ok;
  };
  // Label positions are saved before the load, and they stay saved without restoring when the load
  // fails.
  plattform_->BeschriftungsPositionenSpeichern();
  if (!logik_->WerteDateiLaden(graPfad, mitFortschritt)) return false;
  plattform_->BeschriftungsPositionenWiederherstellen();
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  logik_->HorzBereichNeu();
  KurvenGeaendert();
  AnsichtUebernehmen();
  FlaechenNeuZeichnen();
  ZeitachsenNeuZeichnen();
  return true;
}

bool TMDI_GraphForm::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (objekt == lHintergrundSignalVerschoben_ && ereignis->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(ereignis)->button() == Qt::LeftButton) {
    HintergrundPlattformBefehl(PlattformBefehl::HintergrundSignalVerschieben);
    return true;
  }
  if (objekt == lSignalHinzufuegen_ && ereignis->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(ereignis)->button() == Qt::LeftButton) {
    NeueKurvenErstellen();
    return true;
  }
  // A close of the sub-window that FensterSchliessenErlaubt refuses is ignored and swallowed. An
  // allowed one goes on to Qt.
  if (objekt == unterObjekt_ && ereignis->type() == QEvent::Close) {
    if (!FensterSchliessenErlaubt()) {
      ereignis->ignore();
      return true;
    }
    return false;
  }
  if ((objekt == plattform_ || objekt == beschriftung_) && ereignis->type() == QEvent::Wheel) {
    auto* w = static_cast<QWheelEvent*>(ereignis);
    // A notch upward gives angleDelta 120 and scrolls up, and the result stays within [0, bar
    // maximum]. With vertScroll 50, one notch up gives 0, not -70.
    logik_->vertScroll = std::clamp(logik_->vertScroll - w->angleDelta().y(), 0, vert_->maximum());
    AnsichtUebernehmen();
    plattform_->NeuZeichnen();
    beschriftung_->NeuZeichnen();
    return true;
  }
  return QWidget::eventFilter(objekt, ereignis);
}

bool TMDI_GraphForm::FensterSchliessenErlaubt() {
  auto* haupt = core::HauptForm();
  // In unattended mode, the recording window stops its own recording so that the close can go
  // ahead.
  if (haupt && haupt->unbeaufsichtigt && logik_->Aufzeichnend() && haupt->aufzeichnungsFenster) {
    AufzeichnungStoppen();
  }
  if (logik_->Aufzeichnend()) {
    // Closing is refused with message 1062 while a recording still runs.
    core::FehlerMeldungNr(1062);
    return false;
  }
  // The settings are saved even when that save fails and its box is shown; the close goes on.
  EinstellungenSpeichernOderMelden();
  if (erweiterung_) erweiterung_->FensterSchliesst();
  if (AktuelleBindung().fenster == this) HauptmenueVerbinden(false);
  return true;
}

void TMDI_GraphForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = achseOben_->width();
  // Places the buttons against the top axis's right edge. At a width of 400, ">" sits at x 374 and
  // "<" at x 350.
  bGoNextPicker_->setGeometry(w - 26, 2, 22, 18);
  bGoPriorPicker_->setGeometry(w - 50, 2, 22, 18);
  lSignalHinzufuegen_->move(4, achseUnten_->height() - lSignalHinzufuegen_->height() - 4);
  lHintergrundSignalVerschoben_->move(4, 2);
  AnsichtUebernehmen();
}

void TMDI_GraphForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (logik_->vorErstemZeichnen) {
    logik_->vorErstemZeichnen = false;
    // The first drawing is put off by one pass of the event loop, when the layout has given the
    // widgets their sizes.
    QTimer::singleShot(0, this, [this] { FlaechenNeuZeichnen(); });
  }
}

void TMDI_GraphForm::TimerTimer() {
  core::THauptForm* h = core::HauptForm();
  // Ticks are skipped entirely while the main window reports itself busy.
  if (h && h->besetzt) return;
  // Qt fires this timer again only once the slot has returned: the boxes of failures found here
  // (a description file, a value file on a full disk, the end of a stop) are shown after it, or in
  // quiet mode only written to the error protocol, so that drawing, stop requests and the
  // free-space check go on whatever box is open.
  core::MeldungenNachreichen nachreichen(h && h->unbeaufsichtigt, Name());
  try {
    auto& d = logik_->Daten();
    // Nothing is done while data is loading, and such ticks are not counted towards the blink
    // phase.
    if (d.Ladend()) return;
    ++timerSchritte_;
    // A value read-out that the storing asked for (observe mode).
    if (const std::int64_t index = d.anfragen.wertTextIndex.exchange(-1); index >= 0) {
      beschriftung_->WertTextZeichnen(0, static_cast<std::uint32_t>(index));
    }
    const int breite = plattform_->width();
    if (logik_->zeitCursorLinks < 5 || logik_->zeitCursorLinks > breite - 10) {
      // Keeps the cursor 5 pixels from the left and 10 from the right edge. At width 300 the range
      // is 5 to 290; below 15 pixels wide it pins at 5.
      logik_->zeitCursorLinks = std::clamp(logik_->zeitCursorLinks, 5, std::max(5, breite - 10));
      plattform_->SetZeitCursor(logik_->zeitCursorLinks);
    }
    // A request left in anfragen, for example by AufzeichnungsZustandZeigen, is taken and reset
    // atomically on the next tick.
    if (d.anfragen.horzScrollBereich.exchange(false)) {
      logik_->HorzBereichNeu();
      AnsichtUebernehmen();
    }
    // What the writer thread made of the minimum and maximum handed to it at earlier steps.
    logik_->MinMaxErgebnisseMelden();
    if (d.anfragen.neuZeichnen.exchange(false)) {
      FlaechenNeuZeichnen();
      // The last samples of a recording may have moved a minimum or maximum after the last
      // drawing step: the description files keep the final ones.
      logik_->MinMaxSichern(StatistikGeaendert());
    } else if (d.Aufzeichnung()) {
      NeueWerteZeichnen();
    }
    // The top axis is repainted when the marker count differs from markenAnzahl_.
    if (plattform_->MarkenSymbole().size() != markenAnzahl_) achseOben_->update();
    // The time cursor blinks every 500 ms; it shows while the window is the active one, has
    // signals and does not follow a recording. The recording indicator blinks with it.
    if (timerSchritte_ % 5 == 0) {
      blinkPhase_ = !blinkPhase_;
      plattform_->ZeitCursorBlinkSetzen(blinkPhase_);
      if (d.Aufzeichnung()) achseOben_->update(QRect(0, 0, 24, 24));
    }
    // A window without a sub-window counts as always active.
    const bool aktiv = unterObjekt_.isNull() || AktuelleBindung().fenster == this;
    const bool zeigen = aktiv && d.KurvenAnzahl() > 0 && !logik_->Beobachten();
    if (plattform_->ZeitCursorSichtbar() != zeigen) plattform_->ZeitCursorSichtbarSetzen(zeigen);
    if (d.Aufzeichnung() && timerSchritte_ % 5 == 0) {
      // Every fifth tick of a recording, the observe step may name a range to show; a negative
      // value means no change.
      const int bereich = logik_->BeobachtenSchritt();
      if (bereich >= 0) logik_->BereichAnzeigen(static_cast<std::uint32_t>(bereich));
      AnsichtUebernehmen();
    }
    // Stop requests, disk space and file size, the information window.
    if (erweiterung_) erweiterung_->TimerSchritt();
    // In observe mode the range and page actions are off and the horizontal bar shrinks away.
    if (aktionen_["aNextBereich"]->isEnabled() == logik_->Beobachten()) AktionenFreigeben();
    if (logik_->Beobachten()) {
      if (horz_->height() > 5) horz_->setFixedHeight(1);
    } else if (horz_->height() < 5) {
      // The minimum and maximum are reset before the size hint is applied, so the fixed height of
      // 1 no longer holds.
      horz_->setMinimumHeight(0);
      horz_->setMaximumHeight(QWIDGETSIZE_MAX);
      horz_->setFixedHeight(horz_->sizeHint().height());
    }
    // The label below the signals: "add a signal" while idle; the roll-over time of a
    // continuous recording while it records.
    if (logik_->Aufzeichnend()) {
      if (lSignalHinzufuegen_->isVisible()) {
        const DauerAufzeichnung& dauer = ProzessDauerAufzeichnung();
        if (dauer.an) {
          lSignalHinzufuegen_->setText(QString::asprintf("%02d:%02d", dauer.stunde, dauer.minute));
          lSignalHinzufuegen_->adjustSize();
        } else {
          // Hidden while recording without a continuous-recording time, and shown again once
          // recording ends.
          lSignalHinzufuegen_->hide();
        }
      }
    } else {
      const QString text = QString::fromStdString(core::SprachText(1913));
      // Re-set when hidden or when the language text changed, so a language switch takes effect on
      // the next tick.
      if (lSignalHinzufuegen_->isHidden() || lSignalHinzufuegen_->text() != text) {
        lSignalHinzufuegen_->setText(text);
        lSignalHinzufuegen_->adjustSize();
        lSignalHinzufuegen_->show();
      }
    }
  } catch (const std::exception&) {
    // A failing step ends this tick; the next one tries again.
  }
}

void TMDI_GraphForm::FensterBefehl(int befehl, std::int64_t argument) {
  // Each number selects one refresh or action; numbers without a case, 6 and 7 included, do
  // nothing.
  switch (befehl) {
    case 1:
      if (argument >= 0) logik_->BereichAnzeigen(static_cast<std::uint32_t>(argument));
      AnsichtUebernehmen();
      break;
    case 2:
      if (auto* h = core::HauptForm()) h->KommunikationsFeldNeuZeichnen();
      break;
    case 3:
      FlaechenNeuZeichnen();
      achseOben_->update();
      break;
    case 4:
      HinweisePositionieren();
      beschriftung_->NeuZeichnen();
      break;
    case 5:
      plattform_->NeuZeichnen();
      break;
    case 8:
      HauptmenueVerbinden(true);
      break;
    case 9:
      if (auto* h = core::HauptForm()) h->FensterNebeneinander();
      break;
    case 10:
      FlaechenNeuZeichnen();
      break;
    default:
      break;
  }
}

void TMDI_GraphForm::MesspunktAnzeigen(std::int64_t kurve, std::int64_t index) {
  // Negative indices mean nothing to show and are ignored.
  if (kurve < 0 || index < 0) return;
  beschriftung_->WertTextZeichnen(static_cast<std::uint32_t>(kurve), static_cast<std::uint32_t>(index));
}

void TMDI_GraphForm::AufzeichnungsZustandZeigen(bool aufzeichnend) {
  aktionen_["aAufzeichnungStarten"]->setChecked(aufzeichnend);
  if (aufzeichnend) {
    aktionen_["aSignalBeobachten"]->setEnabled(true);
    if (!logik_->Beobachten()) {
      // When recording starts and nothing is selected, the first signal is selected so that
      // observe mode has a signal to follow.
      if (!logik_->Selektiert() && logik_->Daten().KurvenAnzahl() > 0) {
        logik_->SelektiertSetzen(logik_->Daten().Kurve(0));
        plattform_->SelektierteKurveSetzen(logik_->Selektiert());
      }
      if (logik_->Selektiert()) {
        logik_->SignalBeobachtenUmschalten();
        aktionen_["aSignalBeobachten"]->setChecked(logik_->Beobachten());
      }
    }
  } else {
    if (logik_->Beobachten()) logik_->SignalBeobachtenUmschalten();
    aktionen_["aSignalBeobachten"]->setChecked(false);
    // After a stop, the scroll range and redraw are requested through the shared flags, and the
    // next timer tick carries them out.
    logik_->Daten().anfragen.horzScrollBereich = true;
    logik_->Daten().anfragen.neuZeichnen = true;
  }
  // The main window's commands that change the window's files or the project.
  if (auto* h = core::HauptForm()) {
    for (const char* n : {"aExtrasKurvenAlsHintergrund", "aExtrasHintergrundsKurvenLoeschen",
                          "aExtrasHintergrundsKurvenNachVorne", "aProjektOeffnenErzeugen", "aProjektSchliessen",
                          "aDateiNeueKurveHinzufuegen"}) {
      if (auto* a = h->findChild<QAction*>(n)) a->setEnabled(!aufzeichnend);
    }
    for (const char* n : {"TrackBarZeitachse", "eZeitachseSkalierung"}) {
      // The scale controls are only re-enabled here when not recording; this code never disables
      // them.
      if (auto* w = h->findChild<QWidget*>(n); w && !aufzeichnend) w->setEnabled(true);
    }
  }
  AktionenFreigeben();
  achseOben_->update();
}

// Always forced, with cursor and message.
bool TMDI_GraphForm::ZeitpunktZeigen(std::uint32_t relMs) { return GeheZuZeitpunkt(true, relMs, true, true); }

bool TMDI_GraphForm::GeheZuZeitpunkt(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung) {
  const bool ok = logik_->GeheZuZeitpunkt(erzwingen, relMs, cursor, meldung);
  AnsichtUebernehmen();
  return ok;
}

bool TMDI_GraphForm::GeheZuZeitpunktIntern(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung) {
  const bool ok = logik_->GeheZuZeitpunktIntern(erzwingen, relMs, cursor, meldung);
  AnsichtUebernehmen();
  return ok;
}

void TMDI_GraphForm::AnzeigeAktualisieren() { aktionen_["aAnzeigeAktualisieren"]->trigger(); }

void TMDI_GraphForm::UeberlaufAnzeigen(int anzahl) {
  // Repeating the same count does nothing, and 0 clears and hides the label.
  if (anzahl == ueberlaufGezeigt_) return;
  ueberlaufGezeigt_ = anzahl;
  if (anzahl == 0) {
    lOverflow_->clear();
    lOverflow_->hide();
    return;
  }
  lOverflow_->setText(QString::fromStdString(core::SprachTextF(1146, anzahl)));
  lOverflow_->adjustSize();
  // Right-aligned on the bottom axis with an 8-pixel margin, but never left of x 4.
  lOverflow_->move(std::max(4, achseUnten_->width() - lOverflow_->width() - 8), 4);
  lOverflow_->show();
}

// ---- Signals of the window -----------------------------------------------------------------------

bool TMDI_GraphForm::NeueKurvenErstellen() {
  // No signals can be added while recording.
  if (logik_->Aufzeichnend()) return false;
  NeueKurveErgebnis e;
  if (!NeueKurvenAbfragen(this, logik_->Daten(), e)) return false;
  const int n =
      logik_->NeueKurvenAnlegen(e, [this](GraphClass& k) { KurveEigenschaftenBearbeiten(&k); });
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  FlaechenNeuZeichnen();
  ZeitachsenNeuZeichnen();
  return n > 0;
}

void TMDI_GraphForm::KurveEigenschaftenBearbeiten(GraphClass* kurve) {
  if (!kurve) return;
  // The properties before the dialog are kept so that EigenschaftenNachDialog can tell whether the
  // view must be adapted.
  const auto vorher = KurvenfensterLogik::EigenschaftenMerken(*kurve);
  plattform_->BeschriftungsPositionenSpeichern();
  KurvenEigenschaftenAbfragen(this, *kurve, logik_->Aufzeichnend());
  // Only when the change affects the layout are the view, the label positions and the label
  // scaling updated. Both surfaces redraw either way.
  if (logik_->EigenschaftenNachDialog(*kurve, vorher)) {
    AnsichtUebernehmen();
    plattform_->BeschriftungsPositionenWiederherstellen();
    HintsSkalieren(kurve);
  }
  FlaechenNeuZeichnen();
  ZeitachsenNeuZeichnen();
}

void TMDI_GraphForm::HintsSkalieren(GraphClass* kurve) {
  if (!kurve) return;
  const double faktor = HinweisSkalierFaktor(kurve->D == kTypBool, kurve->IstKlein());
  const int vert = plattform_->VertScroll();
  for (TMyLabel* l : plattform_->Beschriftungen()) {
    // Only labels attached to this signal are moved, and a negative distance means the label is
    // not tied to one.
    if (l->Signal != kurve || l->AbstandZumSignal < 0) continue;
    const int top = HinweisTopSkaliert(kurve->KurvenRechteck.top, l->AbstandZumSignal, l->height(), faktor);
    // The scaled top is in content coordinates, so the vertical scroll is subtracted to place the
    // label on screen.
    l->move(l->x(), top - vert);
  }
}

core::KurvenfensterFabrik KurvenfensterFabrik() {
  // With an area the window lives in a sub-window that owns it; without one, the caller owns the
  // returned window.
  return [](QMdiArea* bereich, const std::string& crvPfad) -> core::Kurvenfenster* {
    return new TMDI_GraphForm(bereich, crvPfad);
  };
}

}  // namespace signale
