#include "KurvenfensterForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QMetaObject>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <vector>

#include "AuswertungsHakenGui.h"
#include "BeschriftungPlattformWidget.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "KleineDialogeDlg.h"
#include "KurvenEigenschaftenDlg.h"
#include "MenueKuerzelGui.h"
#include "MenueKuerzel.h"
#include "MyLabelWidget.h"
#include "NeueKurveDlg.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Sprachen.h"
#include "SymboleEditierenDlg.h"
#include "Zeitstempel.h"

namespace signale {

// One of the two time axes: it paints and handles the mouse through the window.
class ZeitachsenWidget : public QWidget {
 public:
  ZeitachsenWidget(TMDI_GraphForm* form, bool oben) : QWidget(form), form_(form), oben_(oben) {
    setFixedHeight(oben ? 40 : 50);
    setObjectName(oben ? "PaintBoxZeitachseOben" : "PaintBoxZeitAchse");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->AchseMalen(p, oben_, width(), height());
  }
  void mousePressEvent(QMouseEvent* e) override {
    form_->AchseMaus(oben_, e->pos().x(), e->pos().y(), false);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    form_->AchseMaus(oben_, e->pos().x(), e->pos().y(), true);
  }

 private:
  TMDI_GraphForm* form_;
  bool oben_;
};

namespace {

constexpr int kTextZeitmessungOhneWirkung = 9472;  // hint of the time-measurement switch

// The sub-window's system menu (restore, move, size, minimise, maximise, stay on top, close) in
// the program's language; Qt gives it its own English captions.
void SystemMenueBeschriften(QMdiSubWindow* unter) {
  QMenu* menue = unter ? unter->systemMenu() : nullptr;
  if (!menue) return;
  int nr = 9524;
  for (QAction* a : menue->actions()) {
    if (a->isSeparator()) continue;
    if (nr > 9530) break;
    a->setText(QString::fromStdString(core::SprachText(nr++)));
  }
  core::MenueKuerzelSetzen(menue);
}

// The window whose actions the main window's buttons carry now, and those connections.
struct Bindung {
  QPointer<TMDI_GraphForm> fenster;
  std::vector<QMetaObject::Connection> verbindungen;
  std::vector<QPointer<QAction>> knoepfe;
};
Bindung& AktuelleBindung() {
  static Bindung b;
  return b;
}

// Main-window component -> window action. Commands without a dialog in this program are not
// listed: their buttons stay disabled.
struct Paar {
  const char* komponente;
  const char* aktion;
};
constexpr Paar kPaare[] = {
    {"Kurvenfenster_GeheZuZeitangabe", "aGeheZuZeitangabe"},
    {"Mausbutton_GeheZuZeitangabe", "aGeheZuZeitangabe"},
    {"aKurvenfensterDrucken", "aDrucken"},
    {"Mausbutton_Drucken", "aDrucken"},
    {"Kurvenfenster_Eigenschaften", "aEigenschaftenDerSelektiertenKurve"},
    {"Kurvenfenster_EigenschaftenSelKurve", "aEigenschaftenDerSelektiertenKurve"},
    {"Kurvenfenster_NeueKurveHinzufuegen", "aNeueKurveErstellen"},
    {"aDateiNeueKurveHinzufuegen", "aNeueKurveErstellen"},
    {"Mausbutton_NeueKurveErstellen", "aNeueKurveErstellen"},
    {"Mausbutton_SelKurveBearbeiten", "aEigenschaftenDerSelektiertenKurve"},
    {"Kurvenfenster_OperandEntfernen", "aOperandEntfernen"},
    {"Kurvenfenster_NextBereich", "aNextBereich"},
    {"Kurvenfenster_PriorBereich", "aPriorBereich"},
    {"Kurvenfenster_LastBereich", "aLastBereich"},
    {"Kurvenfenster_FirstBereich", "aFirstBereich"},
    {"Kurvenfenster_SignalBeobachten", "aSignalBeobachten"},
    {"Kurvenfenster_KurveninhaltLoeschen", "aKurveninhaltLoeschen"},
    {"Kurvenfenster_KurvenKomplettLoeschen", "aKurvenKomplettLoeschen"},
    {"Kurvenfenster_RasterHorzZeigen", "aRasterHorzZeigen"},
    {"Kurvenfenster_RasterVertZeigen", "aRasterVertZeigen"},
    {"Kurvenfenster_Seitevor", "aSeiteVor"},
    {"Kurvenfenster_Seitezurueck", "aSeiteZurueck"},
    {"Mausbutton_NextBereich", "aNextBereich"},
    {"Mausbutton_LastBereich", "aLastBereich"},
    {"Mausbutton_PriorBereich", "aPriorBereich"},
    {"Mausbutton_FirstBereich", "aFirstBereich"},
    {"Mausbutton_SignalBeobachten", "aSignalBeobachten"},
    {"Mausbutton_KurveninhaltLoeschen", "aKurveninhaltLoeschen"},
    {"Mausbutton_KurvenKomplettLoeschen", "aKurvenKomplettLoeschen"},
    {"Mausbutton_Raster_Horz", "aRasterHorzZeigen"},
    {"Mausbutton_Raster_Vert", "aRasterVertZeigen"},
    {"Mausbutton_Zeitmessen", "aZeitmessung"},
    {"Mausbutton_Seitevor", "aSeiteVor"},
    {"Mausbutton_Seitezurueck", "aSeiteZurueck"},
    {"Kurvenfenster_AufzeichnungStarten", "aAufzeichnungStarten"},
    {"Mausbutton_AufzeichnungStarten", "aAufzeichnungStarten"},
    {"Kurvenfenster_KurvenVerwalten", "aKurvenVerwalten"},
    {"Mausbutton_Kurvenverwalten", "aKurvenVerwalten"},
    {"Kurvenfenster_SystemMeldungenAnzeigen", "aSystemMeldungenAnzeigen"},
    {"Kurvenfenster_AnwenderMeldungenAnzeigen", "aAnwenderMeldungenAnzeigen"},
    {"Kurvenfenster_TriggerMeldungenAnzeigen", "aTriggerMeldungenAnzeigen"},
    {"Kurvenfenster_SymboleEditieren", "aSymboleEditieren"},
    {"Kurvenfenster_AnzeigeAktualisieren", "aAnzeigeAktualisieren"},
};

KurvenfensterErweiterungFabrik& ErweiterungsFabrik() {
  static KurvenfensterErweiterungFabrik f;
  return f;
}

}  // namespace

void KurvenfensterErweiterungSetzen(KurvenfensterErweiterungFabrik fabrik) { ErweiterungsFabrik() = std::move(fabrik); }

namespace {
// Signal windows follow the language from the first window on (once per run).
void SprachWechselAnmelden();
}  // namespace

TMDI_GraphForm::TMDI_GraphForm(QMdiArea* bereich, const std::string& crvPfad)
    : QWidget(nullptr), crvPfad_(crvPfad) {
  logik_ = std::make_unique<KurvenfensterLogik>(crvPfad, this, this);
  setObjectName("TMDI_GraphForm");
  setFocusPolicy(Qt::StrongFocus);

  plattform_ = new TGraphPlattformWin(logik_->Daten(), this);
  beschriftung_ = new TBeschriftungPlattformWin(*plattform_, this);
  beschriftung_->setFixedWidth(180);
  achseOben_ = new ZeitachsenWidget(this, true);
  achseUnten_ = new ZeitachsenWidget(this, false);
  horz_ = new QScrollBar(Qt::Horizontal, this);
  vert_ = new QScrollBar(Qt::Vertical, this);
  bGoPriorPicker_ = new QToolButton(achseOben_);
  bGoPriorPicker_->setText("<");
  bGoPriorPicker_->setObjectName("bGoPriorPicker");
  bGoPriorPicker_->setToolTip(QString::fromStdString(core::SprachText(2023)));
  bGoNextPicker_ = new QToolButton(achseOben_);
  bGoNextPicker_->setText(">");
  bGoNextPicker_->setObjectName("bGoNextPicker");
  bGoNextPicker_->setToolTip(QString::fromStdString(core::SprachText(2024)));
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
  lHintergrundSignalVerschoben_->hide();
  lHintergrundSignalVerschoben_->installEventFilter(this);
  legendeTimer_ = new QTimer(this);
  legendeTimer_->setObjectName("legendeTimer");
  legendeTimer_->setSingleShot(true);
  connect(legendeTimer_, &QTimer::timeout, this, &TMDI_GraphForm::MarkenLegendeZeigen);
  SprachWechselAnmelden();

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

  connect(horz_, &QScrollBar::valueChanged, this, [this](int v) {
    if (ansichtLaeuft_) return;
    logik_->HorzScrollSetzen(v);
    HinweisePositionieren();
    FlaechenNeuZeichnen();
    ZeitachsenNeuZeichnen();
  });
  connect(vert_, &QScrollBar::valueChanged, this, [this](int v) {
    if (ansichtLaeuft_) return;
    logik_->vertScroll = v;
    AnsichtUebernehmen();
    plattform_->NeuZeichnen();
    beschriftung_->NeuZeichnen();
  });
  connect(bGoNextPicker_, &QToolButton::clicked, this, [this] {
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
  });
  connect(plattform_, &TGraphPlattformWin::befehl, this, &TMDI_GraphForm::Befehl);
  connect(plattform_, &TGraphPlattformWin::kurvenAnordnenNoetig, this, [this] {
    logik_->KurvenAnordnen();
    AnsichtUebernehmen();
    FlaechenNeuZeichnen();
  });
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
  connect(beschriftung_, &TBeschriftungPlattformWin::eigenschaftenGewuenscht, this, [this](int index) {
    if (index < 0) return;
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
    plattform_->BeschriftungsPositionenSpeichern();
    if (logik_->KurveVerschieben(static_cast<std::uint32_t>(ziel), static_cast<std::uint32_t>(quelle))) {
      plattform_->BeschriftungsPositionenWiederherstellen();
      FlaechenNeuZeichnen();
    }
  });
  plattform_->installEventFilter(this);
  beschriftung_->installEventFilter(this);

  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &TMDI_GraphForm::TimerTimer);
  timer_->start();

  if (bereich) {
    unter_ = new QMdiSubWindow;
    unter_->setAttribute(Qt::WA_DeleteOnClose);
    unter_->setWidget(this);
    unter_->setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    unter_->resize(900, 500);
    unterObjekt_ = unter_.data();
    unter_->installEventFilter(this);
    SystemMenueBeschriften(unter_);
    bereich->addSubWindow(unter_);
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
    aktionen_[n]->setEnabled(erweiterung_ != nullptr);
  }
}

TMDI_GraphForm::~TMDI_GraphForm() {
  // The recording's part refers to the widgets and the logic: it goes first.
  erweiterung_.reset();
  if (AktuelleBindung().fenster == this || !AktuelleBindung().fenster) HauptmenueVerbinden(false);
  timer_->stop();
  // The surface and the strip refer to the window data: they go before the logic does.
  delete beschriftung_;
  delete plattform_;
  beschriftung_ = nullptr;
  plattform_ = nullptr;
}

void TMDI_GraphForm::AktionenAnlegen() {
  auto neu = [this](const char* name, const char* text, auto handler, bool pruefbar = false) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    a->setObjectName(name);
    a->setCheckable(pruefbar);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, handler);
    addAction(a);
    aktionen_[name] = a;
    return a;
  };
  neu("aNextBereich", "Nächster Bereich", [this] {
    logik_->NextBereich();
    AnsichtUebernehmen();
  });
  neu("aPriorBereich", "Vorheriger Bereich", [this] {
    logik_->PriorBereich();
    AnsichtUebernehmen();
  });
  neu("aLastBereich", "Letzter Bereich", [this] {
    logik_->LastBereich();
    AnsichtUebernehmen();
  });
  neu("aFirstBereich", "Erster Bereich", [this] {
    logik_->FirstBereich();
    AnsichtUebernehmen();
  });
  neu("aSeiteVor", "Nächste Seite anzeigen", [this] {
    logik_->SeiteVor();
    AnsichtUebernehmen();
  });
  neu("aSeiteZurueck", "Vorherige Seite anzeigen", [this] {
    logik_->SeiteZurueck();
    AnsichtUebernehmen();
  });
  neu(
      "aSignalBeobachten", "Kurvensignal beobachten",
      [this] {
        logik_->SignalBeobachtenUmschalten();
        aktionen_["aSignalBeobachten"]->setChecked(logik_->Beobachten());
        AktionenFreigeben();
      },
      true);
  neu("aKurveninhaltLoeschen", "Kurveninhalt loeschen", [this] {
    if (logik_->Aufzeichnend()) return;
    logik_->KurveninhaltLoeschen(true);
    AnsichtUebernehmen();
  });
  neu("aKurvenKomplettLoeschen", "Kurven komplett loeschen", [this] {
    if (logik_->Aufzeichnend()) return;
    bool ja = false;
    {
      core::TDlgStopSchildForm frage(this, core::SprachText(1184), &ja);
      frage.exec();
    }
    if (!ja) return;
    if (logik_->Daten().KurvenAnzahl() == 0) {
      Signalton();
      return;
    }
    logik_->KurvenKomplettLoeschen();
    AnsichtUebernehmen();
  });
  neu("aOperandEntfernen", "Operand entfernen", [this] {
    plattform_->BeschriftungsPositionenSpeichern();
    if (logik_->OperandEntfernen()) {
      plattform_->BeschriftungsPositionenWiederherstellen();
      AnsichtUebernehmen();
    }
  });
  neu(
      "aRasterHorzZeigen", "Horizontales Raster anzeigen",
      [this] {
        auto& e = logik_->Einstellungen();
        e.RasterHorz = !e.RasterHorz;
        aktionen_["aRasterHorzZeigen"]->setChecked(e.RasterHorz);
        plattform_->RasterSetzen(e.RasterHorz, e.RasterVert);
        FlaechenNeuZeichnen();
      },
      true)
      ->setChecked(true);
  neu(
      "aRasterVertZeigen", "Vertikales Raster anzeigen",
      [this] {
        auto& e = logik_->Einstellungen();
        e.RasterVert = !e.RasterVert;
        aktionen_["aRasterVertZeigen"]->setChecked(e.RasterVert);
        plattform_->RasterSetzen(e.RasterHorz, e.RasterVert);
        FlaechenNeuZeichnen();
      },
      true)
      ->setChecked(true);
  // A drag over the surface always shows its time span and changes the scale, so this switch has
  // nothing of its own to switch: it stays checked and off.
  QAction* zeitmessung = neu("aZeitmessung", "Skallierung ändern bzw. Zeitmessung", [] {}, true);
  zeitmessung->setChecked(true);
  zeitmessung->setEnabled(false);
  neu("aAnzeigeAktualisieren", "", [this] { FlaechenNeuZeichnen(); });
  neu("aNeueKurveErstellen", "Neue Kurve erstellen", [this] { NeueKurvenErstellen(); });
  neu(
      "aAufzeichnungStarten", "Aufzeichnung starten",
      [this] {
        if (erweiterung_) erweiterung_->AufzeichnungStartenOderStoppen();
        aktionen_["aAufzeichnungStarten"]->setChecked(logik_->Aufzeichnend());
      },
      true);
  neu("aGeheZuZeitangabe", "Gehe zu ...", [this] {
    if (logik_->Daten().KurvenAnzahl() == 0) {
      core::FehlerMeldungNr(1185);
      return;
    }
    if (Auswertung().geheZuZeitangabe) Auswertung().geheZuZeitangabe(*this);
  })->setEnabled(static_cast<bool>(Auswertung().geheZuZeitangabe));
  neu("aDrucken", "Drucken", [this] {
    if (Auswertung().drucken) Auswertung().drucken(*this);
  })->setEnabled(static_cast<bool>(Auswertung().drucken));
  neu("aKurvenVerwalten", "Kurven verwalten", [this] {
    if (erweiterung_) erweiterung_->KurvenVerwalten();
  });
  neu("aSystemMeldungenAnzeigen", "Systemmeldungen", [this] {
    if (erweiterung_) erweiterung_->MeldungenAnzeigen('s');
  });
  neu("aAnwenderMeldungenAnzeigen", "Anwendermeldungen", [this] {
    if (erweiterung_) erweiterung_->MeldungenAnzeigen('u');
  });
  neu("aTriggerMeldungenAnzeigen", "Triggermeldungen", [this] {
    if (erweiterung_) erweiterung_->MeldungenAnzeigen('t');
  });
  neu("aEigenschaftenDerSelektiertenKurve", "Eigenschaften der selektierten Kurve",
      [this] { KurveEigenschaftenBearbeiten(logik_->Selektiert()); });
  neu("aSymboleEditieren", "Symbole editieren", [this] { SymboleEditierenBefehl(*this); });
  // The scale change and its arithmetic are the drawing surface's "standard time axis" too.
}

void TMDI_GraphForm::EigeneTastenSetzen() {
  const std::pair<const char*, QKeySequence> tasten[] = {
      {"aDrucken", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"aSeiteVor", QKeySequence(Qt::Key_F12)},
      {"aSeiteZurueck", QKeySequence(Qt::Key_F11)},
      {"aAnzeigeAktualisieren", QKeySequence(Qt::Key_F5)},
  };
  for (const auto& [name, taste] : tasten) aktionen_[name]->setShortcut(taste);
}

QAction* TMDI_GraphForm::Aktion(const std::string& name) const {
  auto it = aktionen_.find(name);
  return it == aktionen_.end() ? nullptr : it->second;
}

QWidget* TMDI_GraphForm::ZeitachseOben() const { return achseOben_; }
QWidget* TMDI_GraphForm::ZeitachseUnten() const { return achseUnten_; }

void TMDI_GraphForm::AktionenFreigeben() {
  // In observe mode the range and page actions are off.
  const bool frei = !logik_->Beobachten();
  for (const char* n :
       {"aNextBereich", "aPriorBereich", "aLastBereich", "aFirstBereich", "aSeiteVor", "aSeiteZurueck"}) {
    aktionen_[n]->setEnabled(frei);
  }
  const bool aufz = logik_->Aufzeichnend();
  aktionen_["aKurveninhaltLoeschen"]->setEnabled(!aufz);
  aktionen_["aKurvenKomplettLoeschen"]->setEnabled(!aufz);
  aktionen_["aNeueKurveErstellen"]->setEnabled(!aufz);
}

// ---- Captions and the language -------------------------------------------------------------------

namespace {

// Window action <- the main window's action of the same role; `hinweis`: the hint too.
struct TextQuelle {
  const char* aktion;
  const char* haupt;
  bool hinweis;
};
constexpr TextQuelle kTextQuellen[] = {
    {"aDrucken", "aKurvenfensterDrucken", true},
    {"aOperandEntfernen", "Kurvenfenster_OperandEntfernen", true},
    {"aEigenschaftenDerSelektiertenKurve", "Kurvenfenster_EigenschaftenSelKurve", true},
    {"aKurvenVerwalten", "Kurvenfenster_KurvenVerwalten", true},
    {"aNextBereich", "Kurvenfenster_NextBereich", true},
    {"aPriorBereich", "Kurvenfenster_PriorBereich", true},
    {"aLastBereich", "Kurvenfenster_LastBereich", true},
    {"aFirstBereich", "Kurvenfenster_FirstBereich", true},
    {"aAufzeichnungStarten", "Kurvenfenster_AufzeichnungStarten", true},
    {"aSignalBeobachten", "Kurvenfenster_SignalBeobachten", true},
    {"aKurveninhaltLoeschen", "Kurvenfenster_KurveninhaltLoeschen", true},
    {"aKurvenKomplettLoeschen", "Kurvenfenster_KurvenKomplettLoeschen", true},
    {"aGeheZuZeitangabe", "Kurvenfenster_GeheZuZeitangabe", true},
    {"aSystemMeldungenAnzeigen", "Kurvenfenster_SystemMeldungenAnzeigen", false},
    {"aAnwenderMeldungenAnzeigen", "Kurvenfenster_AnwenderMeldungenAnzeigen", false},
    {"aTriggerMeldungenAnzeigen", "Kurvenfenster_TriggerMeldungenAnzeigen", false},
    {"aRasterHorzZeigen", "Kurvenfenster_RasterHorzZeigen", true},
    {"aRasterVertZeigen", "Kurvenfenster_RasterVertZeigen", true},
    {"aZeitmessung", "Kurvenfenster_Zeitmessen", false},  // its hint tells why it is off
    {"aNeueKurveErstellen", "aDateiNeueKurveHinzufuegen", false},
    {"aSeiteVor", "Kurvenfenster_Seitevor", true},
    {"aSeiteZurueck", "Kurvenfenster_Seitezurueck", true},
    {"aSymboleEditieren", "Kurvenfenster_SymboleEditieren", true},
};

// Runs after every language load. The windows take their texts from the main window's actions,
// so they do it from a posted event: by then every listener (the main window's too) has run.
void SpracheGewechselt(int) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* f = qobject_cast<TMDI_GraphForm*>(w)) {
      QCoreApplication::postEvent(f, new QEvent(QEvent::LanguageChange));
    }
  }
}

void SprachWechselAnmelden() {
  static const bool angemeldet = [] {
    core::SprachWechselMelden(&SpracheGewechselt);
    return true;
  }();
  (void)angemeldet;
}

}  // namespace

void TMDI_GraphForm::AktionsTexteUebernehmen() {
  // The time-measurement switch's hint tells why it is off, with or without a main window.
  if (QAction* z = Aktion("aZeitmessung")) {
    z->setToolTip(QString::fromStdString(core::SprachText(kTextZeitmessungOhneWirkung)));
  }
  core::THauptForm* haupt = core::HauptForm();
  if (!haupt) return;  // the captions of the form stay
  for (const TextQuelle& q : kTextQuellen) {
    QAction* eigene = Aktion(q.aktion);
    auto* quelle = haupt->findChild<QAction*>(q.haupt);
    if (!eigene || !quelle) continue;
    // The menu's access key belongs to the menu item only.
    eigene->setText(core::KuerzelEntfernen(quelle->text()));
    if (q.hinweis) eigene->setToolTip(quelle->toolTip());
  }
}

void TMDI_GraphForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) SpracheUebernehmen();
  QWidget::changeEvent(e);
}

void TMDI_GraphForm::SpracheUebernehmen() {
  AktionsTexteUebernehmen();
  SystemMenueBeschriften(unter_);
  // While the window records the timer decides what this label shows.
  if (!logik_->Aufzeichnend()) {
    lSignalHinzufuegen_->setText(QString::fromStdString(core::SprachText(1913)));
    lSignalHinzufuegen_->adjustSize();
  }
  bGoPriorPicker_->setToolTip(QString::fromStdString(core::SprachText(2023)));
  bGoNextPicker_->setToolTip(QString::fromStdString(core::SprachText(2024)));
  plattform_->SpracheSetzen();
  HintergrundLabelAktualisieren();
  ZeitachsenNeuZeichnen();  // the signal count on the upper axis
}

void TMDI_GraphForm::HintergrundLabelAktualisieren() {
  if (!lHintergrundSignalVerschoben_) return;
  std::string text;
  if (logik_->Daten().HintergrundAnzahl() > 0) {
    const std::int32_t ms = logik_->Einstellungen().VerschiebungHSignalMS;
    text = ms != 0 ? core::SprachTextF(1188, static_cast<int>(ms)) : core::SprachText(1187);
  }
  const QString q = QString::fromStdString(text);
  if (lHintergrundSignalVerschoben_->text() != q) {
    lHintergrundSignalVerschoben_->setText(q);
    lHintergrundSignalVerschoben_->adjustSize();
    lHintergrundSignalVerschoben_->resize(std::min(lHintergrundSignalVerschoben_->width(), 176),
                                          lHintergrundSignalVerschoben_->height());
  }
  lHintergrundSignalVerschoben_->setVisible(!text.empty());
}

void TMDI_GraphForm::HauptmenueVerbinden(bool binden) {
  Bindung& b = AktuelleBindung();
  for (auto& v : b.verbindungen) QObject::disconnect(v);
  b.verbindungen.clear();
  for (auto& k : b.knoepfe) {
    if (k) {
      k->setEnabled(false);
      if (k->isCheckable()) k->setChecked(false);
    }
  }
  b.knoepfe.clear();
  b.fenster = nullptr;
  core::THauptForm* haupt = core::HauptForm();
  if (!binden || !haupt) return;
  b.fenster = this;
  for (const Paar& paar : kPaare) {
    auto* knopf = haupt->findChild<QAction*>(paar.komponente);
    QAction* eigene = Aktion(paar.aktion);
    if (!knopf || !eigene) continue;
    b.knoepfe.push_back(knopf);
    knopf->setEnabled(eigene->isEnabled());
    if (knopf->isCheckable()) knopf->setChecked(eigene->isChecked());
    if (knopf->toolTip().isEmpty() || knopf->text().isEmpty()) knopf->setToolTip(eigene->text());
    b.verbindungen.push_back(connect(knopf, &QAction::triggered, eigene, [eigene, knopf] {
      eigene->trigger();
      if (knopf->isCheckable()) knopf->setChecked(eigene->isChecked());
    }));
    b.verbindungen.push_back(connect(eigene, &QAction::changed, knopf, [eigene, knopf] {
      knopf->setEnabled(eigene->isEnabled());
      if (knopf->isCheckable()) knopf->setChecked(eigene->isChecked());
    }));
  }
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
  std::string ordner = platform::U_FilenameVonPfadEntfernen(crvPfad_);
  core::BackslashEntfernen(ordner);
  return platform::U_GetFilenameVonPfad(ordner);
}

bool TMDI_GraphForm::Laden(const std::vector<core::KurvenEintrag>& kurven,
                           const std::function<void(int)>& fortschritt) {
  logik_->bereicheNeuAufbauen =
      platform::ProfilLesen("RECORDING", "Aktiv", "", 200, logik_->CrvPfad()) == std::string("1");
  logik_->KurvenfensterIniLaden();
  std::vector<std::string> pfade;
  for (const auto& k : kurven) pfade.push_back(k.pfad);
  logik_->Laden(pfade, fortschritt);
  const auto& e = logik_->Einstellungen();
  plattform_->RasterSetzen(e.RasterHorz, e.RasterVert);
  plattform_->HintergrundVerschiebungSetzen(e.VerschiebungHSignalMS);
  HintsLaden();
  SnapShotsLaden();
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  HauptmenueVerbinden(true);
  AnsichtUebernehmen();
  FlaechenNeuZeichnen();
  return true;
}

void TMDI_GraphForm::EinstellungenSpeichern() { logik_->KurvenfensterIniSpeichern(false); }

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
  d.BereicheSpeichern();
  logik_->KurvenfensterIniSpeichern(false);
  AktionenFreigeben();
}

int TMDI_GraphForm::AngezeigterBereich() const {
  return static_cast<int>(logik_->Daten().AngezeigterBereich());
}
int TMDI_GraphForm::BereichAnzahl() const { return static_cast<int>(logik_->Daten().BereichAnzahl()); }

// ---- Labels and markers ------------------------------------------------------------------------

void TMDI_GraphForm::HintsLaden() {
  if (logik_->Daten().KurvenAnzahl() == 0 && logik_->Daten().HintergrundAnzahl() == 0) return;
  for (const HinweisEintrag& h : HinweiseLesen(logik_->CrvPfad())) {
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

void TMDI_GraphForm::HinweiseSpeichern() {
  const auto& d = logik_->Daten();
  if (d.Ladend() || logik_->skalaAenderungLaeuft || d.KurvenAnzahl() == 0) return;
  std::vector<HinweisEintrag> liste;
  for (TMyLabel* l : plattform_->Beschriftungen()) {
    liste.push_back({l->ZeitMs, l->y() + plattform_->VertScroll(), l->TextFarbe(), l->Farbe(), l->Text()});
  }
  HinweiseSchreiben(logik_->CrvPfad(), liste);
}

void TMDI_GraphForm::HinweisePositionieren() {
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

// ---- Painting ----------------------------------------------------------------------------------

void TMDI_GraphForm::AnsichtUebernehmen() {
  if (!plattform_) return;
  ansichtLaeuft_ = true;
  const int breite = plattform_->width();
  logik_->ClientBreiteSetzen(breite);
  // The bar always reaches the position shown, so that the start stays reachable by dragging.
  horz_->setRange(0, std::max({0, logik_->HorzBereich() - breite + kSeitenRand, logik_->HorzScroll()}));
  horz_->setPageStep(std::max(1, breite - kSeitenRand));
  horz_->setValue(logik_->HorzScroll());
  const int hoehe = logik_->PlattformHoehe();
  vert_->setRange(0, std::max(0, hoehe - plattform_->height()));
  vert_->setPageStep(std::max(1, plattform_->height()));
  vert_->setValue(logik_->vertScroll);
  plattform_->ScrollSetzen(logik_->HorzScroll(), logik_->vertScroll);
  plattform_->BeschriftungsBreiteSetzen(beschriftung_->width());
  plattform_->SetZeitCursor(logik_->zeitCursorLinks);
  plattform_->ZeitCursorZielSetzen(logik_->CursorZiel());
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  ansichtLaeuft_ = false;
  HintergrundLabelAktualisieren();
  achseOben_->update();
  achseUnten_->update();
}

std::vector<GraphClass*> TMDI_GraphForm::StatistikGeaendert() {
  std::vector<GraphClass*> r;
  FensterDaten& d = logik_->Daten();
  auto sperre = d.Sperren();
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
    GraphClass* k = d.Kurve(i);
    k->NeueDaten.store(false, std::memory_order_relaxed);
    if (k->KomplettNeuZeichnen.exchange(false, std::memory_order_acq_rel)) r.push_back(k);
  }
  return r;
}

void TMDI_GraphForm::NeueWerteZeichnen() {
  // A signal whose minimum or maximum moved (or that holds its first few samples) asked for its
  // band to be drawn anew; the others draw what is new since their last drawing.
  const std::vector<GraphClass*> statistik = StatistikGeaendert();
  plattform_->NeuesZeichnen(std::vector<const GraphClass*>(statistik.begin(), statistik.end()));
  if (statistik.empty()) return;
  // The titles show the new minimum and maximum; the description files keep them.
  beschriftung_->NeuZeichnen();
  for (GraphClass* k : statistik) k->MinMaxSpeichern();
}

void TMDI_GraphForm::OfflinePanelSetzen(QWidget* panel) {
  offlinePanel_ = panel;
  if (!panel) return;
  panel->setParent(this);
  if (auto* raster = qobject_cast<QGridLayout*>(layout())) raster->addWidget(panel, 1, 0, 1, 3);
  panel->hide();
}

void TMDI_GraphForm::OfflinePanelZeigen(bool zeigen) {
  if (!offlinePanel_) return;
  offlinePanel_->setVisible(zeigen);
  plattform_->setVisible(!zeigen);
  beschriftung_->setVisible(!zeigen);
  vert_->setVisible(!zeigen);
  if (zeigen) {
    offlinePanel_->raise();
  } else {
    plattform_->raise();
    FlaechenNeuZeichnen();
  }
}

bool TMDI_GraphForm::OfflinePanelSichtbar() const { return offlinePanel_ && offlinePanel_->isVisible(); }

void TMDI_GraphForm::FlaechenNeuZeichnen() {
  if (!plattform_) return;
  AnsichtUebernehmen();
  plattform_->NeuZeichnen();
  beschriftung_->NeuZeichnen();
}

void TMDI_GraphForm::ZeitachsenNeuZeichnen() {
  if (achseOben_) achseOben_->update();
  if (achseUnten_) achseUnten_->update();
}

std::function<void()>& SignaltonBeobachter() {
  static std::function<void()> beobachter;
  return beobachter;
}

void SignaltonGeben(QObject* fenster) {
  if (QThread::currentThread() != fenster->thread()) {
    QMetaObject::invokeMethod(fenster, [fenster] { SignaltonGeben(fenster); }, Qt::QueuedConnection);
    return;
  }
  if (SignaltonBeobachter()) SignaltonBeobachter()();
  QApplication::beep();
}

void TMDI_GraphForm::Signalton() { SignaltonGeben(this); }

void TMDI_GraphForm::SystemMeldung(int prioritaet, const std::string& text) {
  if (erweiterung_) erweiterung_->SystemMeldungPosten(prioritaet, text);
}

void TMDI_GraphForm::ZeitachseNeuZeichnen() {
  // The storing thread: hand the repaint to the GUI thread.
  QMetaObject::invokeMethod(
      this,
      [this] {
        AnsichtUebernehmen();
        ZeitachsenNeuZeichnen();
      },
      Qt::QueuedConnection);
}

int TMDI_GraphForm::DatenLinksAufAchse() const {
  return plattform_->mapTo(this, QPoint(0, 0)).x() + kDatenLinks;
}

void TMDI_GraphForm::AchseMalen(QPainter& p, bool oben, int breite, int hoehe) {
  const QColor panel = palette().color(QPalette::Window);
  p.fillRect(0, 0, breite, hoehe, panel);
  const auto& d = logik_->Daten();
  if (d.KurvenAnzahl() == 0) return;
  const int x0 = DatenLinksAufAchse();
  std::uint32_t anzahl = d.BereichAnzahl();
  const std::uint32_t angezeigt = d.AngezeigterBereich();
  if (angezeigt >= std::max<std::uint32_t>(anzahl, 1)) return;
  if (anzahl == 0) anzahl = 1;
  const std::uint32_t r = logik_->BereichStart();
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(Qt::black);
  const QFontMetrics fm(f);
  for (const ZeitachsenTick& t : ZeitachsenTicks(x0, breite, logik_->HorzScroll(), logik_->Skala(), r)) {
    const int laenge = t.lang ? 10 : 5;
    if (oben) {
      p.drawLine(t.x, hoehe - 1, t.x, hoehe - 1 - laenge);
    } else {
      p.drawLine(t.x, 0, t.x, laenge);
    }
    if (!t.lang) continue;
    std::string text = oben ? logik_->ZeitpunktAlsText(t.zeitMs, !t.mitDatum) : core::DauerText(t.zeitMs);
    text += " ";
    const QString q = QString::fromStdString(text);
    const int y = (t.textZeile == 0 ? 12 : 22) + (oben ? hoehe - 40 : 0);
    p.drawText(t.x - fm.horizontalAdvance(q) / 2, y + fm.ascent(), q);
  }
  if (oben) {
    p.drawText(30 + 30, hoehe / 2 - 10 + fm.ascent(),
               QString::fromStdString(core::SprachTextF(1153, static_cast<int>(d.KurvenAnzahl()))));
  }
  // The cursor mark.
  const int x = std::max(x0, plattform_->mapTo(this, QPoint(0, 0)).x() + logik_->zeitCursorLinks) + 2;
  p.setPen(QColor(255, 0, 0));
  if (oben) {
    p.drawLine(x, hoehe - 5, x, hoehe - 1);
  } else {
    p.drawLine(x, 0, x, 3);
  }
  letzteCursorMarke_ = x;
  // The recording indicator blinks at 3,3 of the upper axis while the window records.
  if (oben && logik_->Aufzeichnend() && blinkPhase_) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x80, 0, 0));
    p.setBrush(QColor(0xFF, 0, 0));
    p.drawEllipse(QRect(4, 4, 16, 16));
    p.restore();
  }
  // The mark icons of the first signal's curve, centred on their x, at the top of the upper axis.
  if (oben) {
    const int flaecheLinks = plattform_->mapTo(this, QPoint(0, 0)).x();
    for (const MarkenSymbol& m : plattform_->MarkenSymbole()) {
      const QPixmap bild = MarkenBild(m.marke);
      if (bild.isNull()) continue;
      const int mx = flaecheLinks + m.x;
      p.drawPixmap(mx - bild.width() / 2, 1, bild);
    }
    markenAnzahl_ = plattform_->MarkenSymbole().size();
  }
  // The range bar.
  if (!oben && anzahl > 1) {
    const BereichsBalken b = BereichsBalkenRechnen(x0, breite, hoehe, anzahl, angezeigt);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(palette().color(QPalette::Button));
    p.drawRect(b.aussenLinks, b.oben, b.aussenRechts - b.aussenLinks, b.unten - b.oben);
    p.fillRect(b.blockLinks, b.oben + 3 - 1, std::max(1, b.blockBreite - 4), b.unten - b.oben - 3,
               QColor(0x80, 0x80, 0x80));
  }
}

void TMDI_GraphForm::AchseMaus(bool oben, int x, int y, bool doppel) {
  if (oben) {
    // A double click is the manage-signals command; every other press shows the marker legend.
    // The legend waits for the double-click interval, else its modal loop would swallow the
    // second click of a double click.
    if (doppel) {
      legendeTimer_->stop();
      if (QAction* a = Aktion("aKurvenVerwalten"); a && a->isEnabled()) a->trigger();
    } else {
      legendeTimer_->start(QApplication::doubleClickInterval());
    }
    return;
  }
  if (logik_->BereichsBalkenKlick(x, y, DatenLinksAufAchse(), achseUnten_->width(), achseUnten_->height())) {
    AnsichtUebernehmen();
    FlaechenNeuZeichnen();
  }
}

// ---- Commands, keys, timer ---------------------------------------------------------------------

void TMDI_GraphForm::Befehl(PlattformBefehl b, int index) {
  switch (b) {
    case PlattformBefehl::KurveninhaltLoeschen:
      aktionen_["aKurveninhaltLoeschen"]->trigger();
      break;
    case PlattformBefehl::KurvenKomplettLoeschen:
      aktionen_["aKurvenKomplettLoeschen"]->trigger();
      break;
    case PlattformBefehl::OperandLoeschen:
      aktionen_["aOperandEntfernen"]->trigger();
      break;
    case PlattformBefehl::AdresseAendern:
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

void TMDI_GraphForm::TasteGedrueckt(int taste, Qt::KeyboardModifiers mod, const QString& text) {
  if (text == "+") {
    bGoNextPicker_->click();
    return;
  }
  if (text == "-") {
    bGoPriorPicker_->click();
    return;
  }
  GraphClass* sel = logik_->Selektiert();
  if (!sel) return;
  const int index = logik_->SelektiertIndex();
  const int n = static_cast<int>(logik_->Daten().KurvenAnzahl());
  const bool strg = mod & Qt::ControlModifier;
  switch (taste) {
    case Qt::Key_Delete:
      if (strg && !logik_->Aufzeichnend()) aktionen_["aOperandEntfernen"]->trigger();
      return;
    case Qt::Key_Down:
      logik_->KurveSelektieren(index + 1, false);
      break;
    case Qt::Key_Up:
      logik_->KurveSelektieren(index - 1, true);
      break;
    case Qt::Key_Right:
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
      return;
    default:
      return;
  }
  SelektierteKurveSichtbarMachen();
}

void TMDI_GraphForm::SelektierteKurveSichtbarMachen() {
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
    auto* dlg = new core::TDlgFortschrittForm(this, core::SprachTextF(9006, name), 0, 100);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<core::TDlgFortschrittForm> anzeige(dlg);
    QTimer takt;
    takt.setInterval(100);
    connect(&takt, &QTimer::timeout, this, [&] {
      if (anzeige) anzeige->FortschrittSetzen(prozent.load());
    });
    dlg->show();
    takt.start();
    bool ok = false;
    core::ImHintergrund([&] { ok = arbeit(prozent); });
    takt.stop();
    if (anzeige) anzeige->close();
    return ok;
  };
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
  if (objekt == unterObjekt_ && ereignis->type() == QEvent::Close) {
    if (!FensterSchliessenErlaubt()) {
      ereignis->ignore();
      return true;
    }
    return false;
  }
  if ((objekt == plattform_ || objekt == beschriftung_) && ereignis->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(ereignis);
    TasteGedrueckt(k->key(), k->modifiers(), k->text());
    return false;
  }
  if ((objekt == plattform_ || objekt == beschriftung_) && ereignis->type() == QEvent::Wheel) {
    auto* w = static_cast<QWheelEvent*>(ereignis);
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
  if (haupt && haupt->unbeaufsichtigt && logik_->Aufzeichnend() && haupt->aufzeichnungsFenster) {
    AufzeichnungStoppen();
  }
  if (logik_->Aufzeichnend()) {
    core::FehlerMeldungNr(1062);
    return false;
  }
  logik_->KurvenfensterIniSpeichern(false);
  if (erweiterung_) erweiterung_->FensterSchliesst();
  if (AktuelleBindung().fenster == this) HauptmenueVerbinden(false);
  return true;
}

void TMDI_GraphForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = achseOben_->width();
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
    QTimer::singleShot(0, this, [this] { FlaechenNeuZeichnen(); });
  }
}

void TMDI_GraphForm::TimerTimer() {
  if (auto* h = core::HauptForm(); h && h->besetzt) return;
  try {
    auto& d = logik_->Daten();
    if (d.Ladend()) return;
    ++timerSchritte_;
    // A value read-out that the storing asked for (observe mode).
    if (const std::int64_t index = d.anfragen.wertTextIndex.exchange(-1); index >= 0) {
      beschriftung_->WertTextZeichnen(0, static_cast<std::uint32_t>(index));
    }
    const int breite = plattform_->width();
    if (logik_->zeitCursorLinks < 5 || logik_->zeitCursorLinks > breite - 10) {
      logik_->zeitCursorLinks = std::clamp(logik_->zeitCursorLinks, 5, std::max(5, breite - 10));
      plattform_->SetZeitCursor(logik_->zeitCursorLinks);
    }
    if (d.anfragen.horzScrollBereich.exchange(false)) {
      logik_->HorzBereichNeu();
      AnsichtUebernehmen();
    }
    if (d.anfragen.neuZeichnen.exchange(false)) {
      FlaechenNeuZeichnen();
      // The last samples of a recording may have moved a minimum or maximum after the last
      // drawing step: the description files keep the final ones.
      for (GraphClass* k : StatistikGeaendert()) k->MinMaxSpeichern();
    } else if (d.Aufzeichnung()) {
      NeueWerteZeichnen();
    }
    if (plattform_->MarkenSymbole().size() != markenAnzahl_) achseOben_->update();
    // The time cursor blinks every 500 ms; it shows while the window is the active one, has
    // signals and does not follow a recording. The recording indicator blinks with it.
    if (timerSchritte_ % 5 == 0) {
      blinkPhase_ = !blinkPhase_;
      plattform_->ZeitCursorBlinkSetzen(blinkPhase_);
      if (d.Aufzeichnung()) achseOben_->update(QRect(0, 0, 24, 24));
    }
    const bool aktiv = unterObjekt_.isNull() || AktuelleBindung().fenster == this;
    const bool zeigen = aktiv && d.KurvenAnzahl() > 0 && !logik_->Beobachten();
    if (plattform_->ZeitCursorSichtbar() != zeigen) plattform_->ZeitCursorSichtbarSetzen(zeigen);
    if (d.Aufzeichnung() && timerSchritte_ % 5 == 0) {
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
          lSignalHinzufuegen_->hide();
        }
      }
    } else {
      const QString text = QString::fromStdString(core::SprachText(1913));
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
  if (kurve < 0 || index < 0) return;
  beschriftung_->WertTextZeichnen(static_cast<std::uint32_t>(kurve), static_cast<std::uint32_t>(index));
}

void TMDI_GraphForm::AufzeichnungsZustandZeigen(bool aufzeichnend) {
  aktionen_["aAufzeichnungStarten"]->setChecked(aufzeichnend);
  if (aufzeichnend) {
    aktionen_["aSignalBeobachten"]->setEnabled(true);
    if (!logik_->Beobachten()) {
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
      if (auto* w = h->findChild<QWidget*>(n); w && !aufzeichnend) w->setEnabled(true);
    }
  }
  AktionenFreigeben();
  achseOben_->update();
}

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
  if (anzahl == ueberlaufGezeigt_) return;
  ueberlaufGezeigt_ = anzahl;
  if (anzahl == 0) {
    lOverflow_->clear();
    lOverflow_->hide();
    return;
  }
  lOverflow_->setText(QString::fromStdString(core::SprachTextF(1146, anzahl)));
  lOverflow_->adjustSize();
  lOverflow_->move(std::max(4, achseUnten_->width() - lOverflow_->width() - 8), 4);
  lOverflow_->show();
}

// ---- Signals of the window -----------------------------------------------------------------------

bool TMDI_GraphForm::NeueKurvenErstellen() {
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
  const auto vorher = KurvenfensterLogik::EigenschaftenMerken(*kurve);
  plattform_->BeschriftungsPositionenSpeichern();
  KurvenEigenschaftenAbfragen(this, *kurve, logik_->Aufzeichnend());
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
    if (l->Signal != kurve || l->AbstandZumSignal < 0) continue;
    const int top = HinweisTopSkaliert(kurve->KurvenRechteck.top, l->AbstandZumSignal, l->height(), faktor);
    l->move(l->x(), top - vert);
  }
}

core::KurvenfensterFabrik KurvenfensterFabrik() {
  return [](QMdiArea* bereich, const std::string& crvPfad) -> core::Kurvenfenster* {
    return new TMDI_GraphForm(bereich, crvPfad);
  };
}

}  // namespace signale
