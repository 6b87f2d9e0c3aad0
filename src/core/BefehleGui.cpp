// The main window's commands: its action list, the two main menus, the tool bar, the captions
// from the language texts, the language menu, the maintenance prompt and the user manual.
#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QFileDialog>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "Befehle.h"
#include "Brasko.h"
#include "HauptformularForm.h"
#include "KleineDialogeDlg.h"
#include "MenueKuerzelGui.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Programmstart.h"
#include "Protokoll.h"
#include "Sprachen.h"

namespace core {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(SprachText(nr)); }

// Why a command stays disabled: it has no effect of its own in this program, and the texts say
// where its work is done instead (or that nothing comes with the program for it).
constexpr int kGrundSuchdialog = 9610;         // go to a date, search a value: the search dialog
constexpr int kGrundFensterSchliessen = 9611;  // the window's close button, the tree's Close
constexpr int kGrundExport = 9612;             // the text export
constexpr int kGrundSymboldatei = 9613;        // the symbol editor imports symbol files
constexpr int kGrundKeineSeite = 9614;         // no page of its own comes with the program
constexpr int kGrundZeitmessung = 9472;        // a drag always measures (the window's switch too)
// The property that holds a command's reason while it has one.
constexpr char kSperrGrund[] = "zantroSperrGrund";

void SprachWechselGemeldet(int) {
  if (auto* h = HauptForm()) h->TexteSetzen();
}

bool MitDesktopOeffnen(const std::string& pfad) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(pfad)));
}

// The drawing surface of a signal window and the paint box in it; both are the surface when it
// has no paint box of its own.
QWidget* Zeichenflaeche(QWidget* fenster) {
  if (auto* w = fenster->findChild<QWidget*>("Plattform")) return w;
  for (auto* w : fenster->findChildren<QWidget*>()) {
    if (w->inherits("signale::TGraphPlattformWin")) return w;
  }
  return nullptr;
}

// The signal window's commands that the main window offers in its signal-window menu; the
// active signal window binds the items named Kurvenfenster_<name> to its own actions.
struct FensterEintrag {
  const char* name;
  int textNr;
  bool trennerDavor;
  int taste = 0;  // its key; it reaches the bound window's command wherever the focus is
  int grund = 0;  // no window command to bind: why it stays disabled
};
constexpr FensterEintrag kFensterEintraege[] = {
    {"Kurvenfenster_EigenschaftenSelKurve", 1023, false},
    {"Kurvenfenster_KurvenVerwalten", 1024, false},
    {"Kurvenfenster_SymboleEditieren", 1057, false},
    {"Kurvenfenster_OperandEntfernen", 1910, false},
    {"Kurvenfenster_AufzeichnungStarten", 1037, true},
    {"Kurvenfenster_SignalBeobachten", 1038, false},
    {"Kurvenfenster_FirstBereich", 1036, true},
    {"Kurvenfenster_PriorBereich", 1034, false},
    {"Kurvenfenster_NextBereich", 1033, false},
    {"Kurvenfenster_LastBereich", 1035, false},
    {"Kurvenfenster_Seitezurueck", 1053, false, Qt::Key_F11},
    {"Kurvenfenster_Seitevor", 1052, false, Qt::Key_F12},
    {"Kurvenfenster_GeheZuZeitangabe", 1041, true},
    {"Kurvenfenster_GeheZuDatum", 1025, false, 0, kGrundSuchdialog},
    {"Kurvenfenster_SucheMesswert", 1026, false, 0, kGrundSuchdialog},
    {"Kurvenfenster_SystemMeldungenAnzeigen", 1042, true},
    {"Kurvenfenster_TriggerMeldungenAnzeigen", 1909, false},
    {"Kurvenfenster_AnwenderMeldungenAnzeigen", 1043, false},
    {"Kurvenfenster_RasterHorzZeigen", 1046, true},
    {"Kurvenfenster_RasterVertZeigen", 1047, false},
    {"Kurvenfenster_Zeitmessen", 1048, false, 0, kGrundZeitmessung},
};
// Checkable items (their state follows the bound window's action).
bool Umschaltbar(std::string_view name) {
  return name == "Kurvenfenster_AufzeichnungStarten" || name == "Kurvenfenster_SignalBeobachten" ||
         name == "Kurvenfenster_RasterHorzZeigen" || name == "Kurvenfenster_RasterVertZeigen" ||
         name == "Kurvenfenster_Zeitmessen";
}

}  // namespace

QAction* THauptForm::Befehl(const char* name, int textNr, std::function<void()> wirkung) {
  auto* a = new QAction(this);
  a->setObjectName(name);
  if (wirkung) {
    connect(a, &QAction::triggered, this, std::move(wirkung));
  } else {
    a->setEnabled(false);  // its target lives in another library, which binds it
  }
  if (textNr > 0) Beschriften(a, textNr);
  return a;
}

void THauptForm::Beschriften(QObject* ziel, int textNr) { beschriftungen_.emplace_back(ziel, textNr); }

void THauptForm::SperrGrundSetzen(QAction* a, int grundNr) {
  a->setProperty(kSperrGrund, grundNr);
  connect(a, &QAction::changed, this, &THauptForm::SperrGrundPruefen, Qt::UniqueConnection);
  HinweisSetzen(a);
}

void THauptForm::SperrGrundPruefen() {
  auto* a = qobject_cast<QAction*>(sender());
  if (!a || !a->isEnabled() || !a->property(kSperrGrund).isValid()) return;
  // Bound and enabled after all: the reason no longer holds, nor when it is disabled again later
  // (a bound command is disabled only while nothing it acts on is there).
  a->setProperty(kSperrGrund, QVariant());
  HinweisSetzen(a);
}

void THauptForm::HinweisSetzen(QAction* a) {
  const QVariant grund = a->property(kSperrGrund);
  if (grund.isValid() && !a->isEnabled()) {
    a->setToolTip(T(grund.toInt()));
    return;
  }
  int textNr = 0;
  if (werkzeuge_ && werkzeuge_->actions().contains(a)) {
    for (const auto& [ziel, nr] : beschriftungen_) {
      if (ziel == a) textNr = nr;
    }
  }
  a->setToolTip(textNr > 0 ? T(textNr) : QString());
}

void THauptForm::MenuesAnlegen() {
  static bool listenerAngemeldet = false;
  if (!listenerAngemeldet) {
    SprachWechselMelden(&SprachWechselGemeldet);
    listenerAngemeldet = true;
  }
  if (!dateiOeffnen) dateiOeffnen = &MitDesktopOeffnen;
  if (!dateiWaehlen) {
    dateiWaehlen = [this](const QString& titel, const QString& ordner, const QString& filter) {
      return QFileDialog::getOpenFileName(this, titel, ordner, filter);
    };
  }
  auto* st = style();

  // ---- The action list
  aProjektOeffnenErzeugen_ =
      Befehl("aProjektOeffnenErzeugen", 1013, [this] { ProjektOeffnenErzeugen(false); });
  aProjektSchliessen_ = Befehl("aProjektSchliessen", 1014, [this] { ProjektSchliessen(); });
  auto* aKurvenfensterOeffnen =
      Befehl("aKurvenfensterOeffnen", 1015, [this] { KurvenfensterOeffnenDialog(); });
  aNeuesKurvenfenster_ = Befehl("aNeuesKurvenfenster", 1016, [this] { NeuesKurvenfenster(); });
  aNeuesKurvenfenster_->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  auto* aKurvenfensterSchliessen = Befehl("aKurvenfensterSchliessen", 1017);
  SperrGrundSetzen(aKurvenfensterSchliessen, kGrundFensterSchliessen);
  auto* aDateiNeueKurveHinzufuegen = Befehl("aDateiNeueKurveHinzufuegen", 1031);
  // Commands without a caption of their own: the signal window binds them where it offers them.
  Befehl("aKurveLaden", 0, [this] { KurveLadenDialog(); });
  Befehl("aKurveSpeichern", 0);
  Befehl("aSucheUhrzeit", 0);
  Befehl("aSucheKurve", 0);
  auto* aDateiKurvenExportieren = Befehl("aDateiKurvenExportieren", 1032);
  SperrGrundSetzen(aDateiKurvenExportieren, kGrundExport);
  aAsciiExport_ = Befehl("aAsciiExport", 1640, [this] {
    if (haken_.textExport) haken_.textExport(*this);
  });
  auto* aKurvenfensterDrucken = Befehl("aKurvenfensterDrucken", 1598);
  aKurvenfensterDrucken->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  auto* aSymbolikdateiImportieren = Befehl("aSymbolikdateiImportieren", 1051);
  SperrGrundSetzen(aSymbolikdateiImportieren, kGrundSymboldatei);
  aBeenden_ = Befehl("aBeenden", 1018, [this] { close(); });

  auto* aFensterUeberlappend = Befehl("aFensterUeberlappend", 1019, [this] { mdi_->cascadeSubWindows(); });
  auto* aFensterUntereinander = Befehl("aFensterUntereinander", 1020, [this] { FensterUntereinander(); });
  auto* aFensterNebeneinander = Befehl("aFensterNebeneinander", 1021, [this] { FensterNebeneinander(); });
  auto* aFensterAlleSchliessen =
      Befehl("aFensterAlleSchliessen", 1022, [this] { AlleKurvenfensterSchliessen(); });
  auto* aFensterHilfPanelZeigen = Befehl("aFensterHilfPanelZeigen", 1142);

  auto* aSucheMesswert = Befehl("aSucheMesswert", 1027);
  SperrGrundSetzen(aSucheMesswert, kGrundSuchdialog);
  auto* aExtrasEinstellungen = Befehl("aExtrasEinstellungen", 1028);
  if (haken_.einstellungenBearbeiten) {
    aExtrasEinstellungen->setEnabled(true);
    connect(aExtrasEinstellungen, &QAction::triggered, this,
            [this] { haken_.einstellungenBearbeiten(this); });
  }
  auto* aFarbenEinstellen = Befehl("aFarbenEinstellen", 1144);
  if (haken_.farbenEinstellen) {
    aFarbenEinstellen->setEnabled(true);
    connect(aFarbenEinstellen, &QAction::triggered, this, [this] { haken_.farbenEinstellen(this); });
  }
  auto* aExtrasWartung = Befehl("aExtrasWartung", 1029, [this] { Wartung(); });
  auto* aExtrasSMSEmailVersenden = Befehl("aExtrasSMSEmailVersenden", 1054);
  if (haken_.smsDialog) {
    aExtrasSMSEmailVersenden->setEnabled(true);
    connect(aExtrasSMSEmailVersenden, &QAction::triggered, this, [this] { haken_.smsDialog(*this); });
  }
  auto* aExtrasPatchVorgangRueckgaengig = Befehl("aExtrasPatchVorgangRueckgaengig", 1055);
  if (haken_.patchRueckgaengig) {
    connect(aExtrasPatchVorgangRueckgaengig, &QAction::triggered, this, [this] { haken_.patchRueckgaengig(*this); });
  }
  aExtrasPatchVorgangRueckgaengig_ = aExtrasPatchVorgangRueckgaengig;
  auto* aExtrasStatusFensterAufnahmeZeigen = Befehl("aExtrasStatusFensterAufnahmeZeigen", 1056, [this] {
    if (!aufnahmeStatusFensterZeigen || !aufnahmeStatusFensterZeigen()) InfoMeldungNr(1100);
  });
  auto* aExtrasKurvenAlsHintergrund = Befehl("aExtrasKurvenAlsHintergrund", 1058);
  auto* aExtrasHintergrundsKurvenLoeschen = Befehl("aExtrasHintergrundsKurvenLoeschen", 1059);
  auto* aExtrasHintergrundsKurvenNachVorne = Befehl("aExtrasHintergrundsKurvenNachVorne", 1060);
  auto* aExtrasHintergrundVerschieben = Befehl("aExtrasHintergrundVerschieben", 1109);

  auto* aVerbindungenVerwalten = Befehl("aVerbindungenVerwalten", 1030);
  if (haken_.verbindungenVerwalten) {
    aVerbindungenVerwalten->setEnabled(true);
    connect(aVerbindungenVerwalten, &QAction::triggered, this,
            [this] { haken_.verbindungenVerwalten(this); });
  }

  aInfoUeber_ = Befehl("aInfoUeber", 1044, [this] {
    // The big logo is hidden while the about box shows.
    bool logo = panelBigLogo_->isVisible();
    panelBigLogo_->setVisible(false);
    TDlgInfoUeberForm info(this);
    info.exec();
    panelBigLogo_->setVisible(logo && !projektOffen_);
  });
  // F5 redraws the active signal window; no menu entry of its own, the window binds it.
  auto* aAnzeigeAktualisieren = Befehl("Kurvenfenster_AnzeigeAktualisieren", 0);
  aAnzeigeAktualisieren->setShortcut(QKeySequence(Qt::Key_F5));
  addAction(aAnzeigeAktualisieren);
  auto* aHilfeHandbuchAnzeigen = Befehl("aHilfeHandbuchAnzeigen", 1143, [this] { HandbuchAnzeigen(); });
  auto* aFAQ = Befehl("aFAQ", 1050);
  auto* aHilfeOstrane = Befehl("aHilfeOstrane", 1141);
  auto* aKompatibleSMSModemsAnzeigen = Befehl("aKompatibleSMSModemsAnzeigen", 1045);
  for (auto* a : {aFAQ, aHilfeOstrane, aKompatibleSMSModemsAnzeigen}) SperrGrundSetzen(a, kGrundKeineSeite);

  // Languages: fixed captions, one checked.
  sprachGruppe_ = new QActionGroup(this);
  sprachGruppe_->setExclusive(true);
  static const char* const kSprachAktionen[] = {"aDeutsch", "aEnglish", "aItalian", "aFrancais", "aEspanol"};
  static const char* const kSprachNamen[] = {"Deutsch", "English", "Italiano", "Français", "Español"};
  for (int i = 0; i < 5; ++i) {
    auto* a = new QAction(QString::fromUtf8(kSprachNamen[i]), sprachGruppe_);
    a->setObjectName(kSprachAktionen[i]);
    a->setCheckable(true);
    a->setData(i + 1);
    connect(a, &QAction::triggered, this, [this, i] { SpracheWaehlen(i + 1); });
  }

  // ---- The main menu while no project is open
  auto menue = [this](std::vector<QMenu*>& leiste, const char* name, int textNr) {
    auto* m = new QMenu(this);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m->setToolTipsVisible(true);  // a disabled command's reason shows on hover
    Beschriften(m, textNr);
    leiste.push_back(m);
    return m;
  };
  QMenu* m = menue(menueGeschlossen_, "MenuPrjGeschlossen_Datei", 1124);
  m->addAction(aProjektOeffnenErzeugen_);
  m->addSeparator();
  m->addAction(aBeenden_);
  m = menue(menueGeschlossen_, "MenuPrjGeschlossen_Verbindungen", 1126);
  m->addAction(aVerbindungenVerwalten);
  m = menue(menueGeschlossen_, "MenuPrjGeschlossen_Extras", 1127);
  m->addActions({aExtrasEinstellungen, aFarbenEinstellen, aExtrasSMSEmailVersenden});
  m->addSeparator();
  m->addAction(aExtrasWartung);
  m = menue(menueGeschlossen_, "MenuPrjGeschlossen_Sprache", 1595);
  m->addActions(sprachGruppe_->actions());
  m = menue(menueGeschlossen_, "MenuPrjGeschlossen_Hilfe", 1049);
  m->addActions({aHilfeHandbuchAnzeigen, aFAQ, aKompatibleSMSModemsAnzeigen, aHilfeOstrane});
  m->addSeparator();
  m->addAction(aInfoUeber_);

  // ---- The full main menu
  m = menue(menueOffen_, "Menu_Datei", 1124);
  m->addActions({aProjektOeffnenErzeugen_, aProjektSchliessen_});
  m->addSeparator();
  m->addActions({aNeuesKurvenfenster_, aKurvenfensterOeffnen, aKurvenfensterSchliessen});
  m->addSeparator();
  m->addActions({aDateiNeueKurveHinzufuegen, aSymbolikdateiImportieren});
  m->addSeparator();
  m->addActions({aDateiKurvenExportieren, aAsciiExport_, aKurvenfensterDrucken});
  m->addSeparator();
  m->addAction(aBeenden_);
  m = menue(menueOffen_, "Menu_Signalfenster", 1125);
  for (const auto& e : kFensterEintraege) {
    if (e.trennerDavor) m->addSeparator();
    auto* a = Befehl(e.name, e.textNr);
    a->setCheckable(Umschaltbar(e.name));
    if (e.taste) a->setShortcut(QKeySequence(e.taste));
    if (e.grund) SperrGrundSetzen(a, e.grund);
    m->addAction(a);
    if (std::string_view(e.name) == "Kurvenfenster_SymboleEditieren") {
      // Emptying and deleting signals sit in their own submenu.
      auto* loeschen = new QMenu(this);
      loeschen->setObjectName("SubMenuLoeschen");
      loeschen->setToolTipsVisible(true);
      Beschriften(loeschen, 1004);
      for (auto [name, nr] : {std::pair{"Kurvenfenster_KurveninhaltLoeschen", 1039},
                              std::pair{"Kurvenfenster_KurvenKomplettLoeschen", 1040}}) {
        loeschen->addAction(Befehl(name, nr));
      }
      m->addMenu(loeschen);
    }
  }
  m = menue(menueOffen_, "Menu_Verbindungen", 1126);
  m->addAction(aVerbindungenVerwalten);
  m = menue(menueOffen_, "Menu_Extras", 1127);
  m->addActions({aExtrasEinstellungen, aFarbenEinstellen});
  auto* hintergrund = new QMenu(this);
  hintergrund->setObjectName("SubMenuHintergrundsignale");
  hintergrund->setToolTipsVisible(true);
  Beschriften(hintergrund, 1061);
  hintergrund->addActions({aExtrasKurvenAlsHintergrund, aExtrasHintergrundsKurvenLoeschen,
                           aExtrasHintergrundsKurvenNachVorne, aExtrasHintergrundVerschieben});
  m->addMenu(hintergrund);
  m->addSeparator();
  m->addActions({aSucheMesswert, aExtrasStatusFensterAufnahmeZeigen, aExtrasPatchVorgangRueckgaengig,
                 aExtrasSMSEmailVersenden});
  m->addSeparator();
  m->addAction(aExtrasWartung);
  menuFenster_ = menue(menueOffen_, "Menu_Fenster", 1128);
  menuFenster_->addActions(
      {aFensterUeberlappend, aFensterUntereinander, aFensterNebeneinander, aFensterAlleSchliessen});
  menuFenster_->addSeparator();
  menuFenster_->addAction(aFensterHilfPanelZeigen);
  fensterListeTrenner_ = menuFenster_->addSeparator();
  fensterListeTrenner_->setVisible(false);
  m = menue(menueOffen_, "Menu_Sprache", 1595);
  m->addActions(sprachGruppe_->actions());
  m = menue(menueOffen_, "Menu_Hilfe", 1049);
  m->addActions({aHilfeHandbuchAnzeigen, aFAQ, aKompatibleSMSModemsAnzeigen, aHilfeOstrane});
  m->addSeparator();
  m->addAction(aInfoUeber_);

  // ---- Tool bar
  werkzeuge_ = addToolBar("Werkzeuge");
  werkzeuge_->setObjectName("ToolBar");
  auto* knopfOeffnen = Befehl("Mausbutton_ProjektOeffnen", 1013, [this] { ProjektOeffnenErzeugen(false); });
  knopfOeffnen->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
  werkzeuge_->addAction(knopfOeffnen);
  werkzeuge_->addAction(aNeuesKurvenfenster_);
  projektWerkzeuge_.push_back(aNeuesKurvenfenster_);
  // The signal-window buttons: shown with an open project; they act on the active signal window
  // and stay disabled until a signal window binds them. Their hints are the window commands'.
  struct Knopf {
    const char* name;
    const char* thema;
    QStyle::StandardPixmap ersatz;
    bool umschaltbar;
    bool trennerDavor;
    int textNr;
    int grund = 0;  // the window's command it is bound to is always off: why
  };
  static const Knopf knoepfe[] = {
      {"Mausbutton_NeueKurveErstellen", "list-add", QStyle::SP_FileDialogNewFolder, false, true, 1031},
      {"Mausbutton_SelKurveBearbeiten", "document-properties", QStyle::SP_FileDialogDetailedView, false,
       false, 1023},
      {"Mausbutton_Kurvenverwalten", "view-list-details", QStyle::SP_FileDialogListView, false, false, 1024},
      {"Mausbutton_GeheZuZeitangabe", "go-jump", QStyle::SP_FileDialogContentsView, false, false, 1041},
      {"Mausbutton_FirstBereich", "go-first", QStyle::SP_MediaSkipBackward, false, true, 1036},
      {"Mausbutton_PriorBereich", "go-previous", QStyle::SP_MediaSeekBackward, false, false, 1034},
      {"Mausbutton_NextBereich", "go-next", QStyle::SP_MediaSeekForward, false, false, 1033},
      {"Mausbutton_LastBereich", "go-last", QStyle::SP_MediaSkipForward, false, false, 1035},
      {"Mausbutton_KurveninhaltLoeschen", "edit-clear", QStyle::SP_DialogResetButton, false, true, 1039},
      {"Mausbutton_KurvenKomplettLoeschen", "edit-delete", QStyle::SP_TrashIcon, false, false, 1040},
      {"Mausbutton_AufzeichnungStarten", "media-record", QStyle::SP_MediaPlay, true, true, 1037},
      {"Mausbutton_SignalBeobachten", "view-preview", QStyle::SP_ComputerIcon, true, false, 1038},
      {"Mausbutton_Raster_Horz", "view-grid", QStyle::SP_ToolBarHorizontalExtensionButton, true, true, 1046},
      {"Mausbutton_Raster_Vert", "view-grid", QStyle::SP_ToolBarVerticalExtensionButton, true, false, 1047},
      {"Mausbutton_Zeitmessen", "measure", QStyle::SP_FileDialogInfoView, true, false, 1048,
       kGrundZeitmessung},
      {"Mausbutton_Seitezurueck", "go-previous-view", QStyle::SP_ArrowBack, false, false, 1053},
      {"Mausbutton_Seitevor", "go-next-view", QStyle::SP_ArrowForward, false, false, 1052},
      {"Mausbutton_Drucken", "document-print", QStyle::SP_DialogSaveButton, false, false, 1598},
  };
  for (const auto& k : knoepfe) {
    if (k.trennerDavor) projektWerkzeuge_.push_back(werkzeuge_->addSeparator());
    auto* a = Befehl(k.name, k.textNr);
    a->setIcon(QIcon::fromTheme(k.thema, st->standardIcon(k.ersatz)));
    a->setCheckable(k.umschaltbar);
    werkzeuge_->addAction(a);
    projektWerkzeuge_.push_back(a);
    if (k.grund) SperrGrundSetzen(a, k.grund);
  }
  panelBereiche_ = new QLabel(werkzeuge_);
  panelBereiche_->setObjectName("PanelBereiche");
  panelBereiche_->setMinimumWidth(panelBereiche_->fontMetrics().horizontalAdvance("00000/00000") + 12);
  panelBereiche_->setAlignment(Qt::AlignCenter);
  panelBereiche_->setFrameShape(QFrame::StyledPanel);
  projektWerkzeuge_.push_back(werkzeuge_->addSeparator());
  projektWerkzeuge_.push_back(werkzeuge_->addWidget(panelBereiche_));

  // ---- Tree popup
  popup_ = new QMenu(this);
  popup_->setToolTipsVisible(true);
  popupOeffnen_ = popup_->addAction(QString(), this, [this] { KnotenOeffnen(); });
  popupOeffnen_->setObjectName("PopUpKurvenfensterOeffnen");
  popupSchliessen_ = popup_->addAction(QString(), this, [this] { KnotenSchliessen(); });
  popupSchliessen_->setObjectName("PopUpSchliessen");
  popupNeu_ = popup_->addAction(QString(), this, [this] { KnotenAlsNeuKennzeichnen(true); });
  popupNeu_->setObjectName("PopUpAlsNeuKennzeichnen");
  popupAlt_ = popup_->addAction(QString(), this, [this] { KnotenAlsNeuKennzeichnen(false); });
  popupAlt_->setObjectName("PopUpAlsAltKennzeichnen");
  popupUmbenennen_ = popup_->addAction(QString(), this, [this] { KnotenUmbenennen(); });
  popupUmbenennen_->setObjectName("PopUpUmbenennen");
  popupLoeschen_ = popup_->addAction(QString(), this, [this] { KnotenLoeschen(); });
  popupLoeschen_->setObjectName("PopUpLoeschen");
  // Commands of a window node that other libraries bind: present, and disabled while nothing is
  // bound to them. Those of a signal node act inside the signal window.
  popupHintergrund_ = popup_->addAction(QString());
  popupHintergrund_->setObjectName("PopUpAlsHintergrundSignalVerwenden");
  popupKopieren_ = popup_->addAction(QString());
  popupKopieren_->setObjectName("PopUpKopieren");
  popupGeheZu_ = popup_->addAction(QString(), this, [this] { KnotenKurveZeigen(false); });
  popupGeheZu_->setObjectName("PopUpGeheZu");
  popupEigenschaften_ = popup_->addAction(QString(), this, [this] { KnotenKurveZeigen(true); });
  popupEigenschaften_->setObjectName("PopUpEigenschaften");
  for (auto* a : {popupHintergrund_, popupKopieren_}) a->setEnabled(false);
  popupSortieren_ = popup_->addMenu(QString());
  popupSortieren_->setObjectName("SubSortieren");
  popupSortieren_->setToolTipsVisible(true);
  for (int i = 0; i < 3; ++i) {
    sortieren_[i] = popupSortieren_->addAction(QString(), this, [this, i] { SortierungSetzen(i); });
    sortieren_[i]->setCheckable(true);
    Beschriften(sortieren_[i], 1010 + i);
  }
  sortieren_[0]->setObjectName("SortierenAlphabet");
  sortieren_[1]->setObjectName("SortierenDatumNeueAmAnfang");
  sortieren_[2]->setObjectName("SortierenDatumNeueAmEnde");
  popup_->addSeparator();
  popupNeuesFenster_ = popup_->addAction(QString(), this, [this] { NeuesKurvenfenster(); });
  popupNeuesFenster_->setObjectName("PopUpNeuesFensterErzeugen");
  const std::pair<QObject*, int> popupTexte[] = {
      {popupOeffnen_, 1001},     {popupSchliessen_, 1002},    {popupGeheZu_, 1003},
      {popupLoeschen_, 1004},    {popupKopieren_, 1000},      {popupNeu_, 1660},
      {popupAlt_, 1661},         {popupUmbenennen_, 1005},    {popupNeuesFenster_, 1006},
      {popupHintergrund_, 1007}, {popupEigenschaften_, 1008}, {popupSortieren_, 1009},
  };
  for (const auto& [ziel, nr] : popupTexte) Beschriften(ziel, nr);

  HauptmenueUmschalten(false);
}

void THauptForm::HauptmenueUmschalten(bool projektOffen) {
  vollesMenue_ = projektOffen;
  auto* leiste = menuBar();
  leiste->clear();
  leiste->setObjectName(projektOffen ? "MainMenu1" : "MenuWennPrjGeschlossen");
  for (auto* m : projektOffen ? menueOffen_ : menueGeschlossen_) leiste->addMenu(m);
}

void THauptForm::TexteSetzen() {
  for (const auto& [ziel, nr] : beschriftungen_) {
    if (auto* m = qobject_cast<QMenu*>(ziel)) {
      m->setTitle(T(nr));
    } else if (auto* a = qobject_cast<QAction*>(ziel)) {
      a->setText(T(nr));
      HinweisSetzen(a);
    }
  }
  for (auto* a : sprachGruppe_->actions()) a->setChecked(a->data().toInt() == AktuelleSprache());
  // The signal windows follow the language through their own listener.
  panelBigLogo_->setText(QString("%1\n\n%2").arg(ProgrammTitel(), T(9420)));
  panelBigLogo_->adjustSize();
  LogoZentrieren();
  TitelAktualisieren();
  FenstermenueAktualisieren();
  // The access keys: the full menu first, whose entries are a superset of the short one's.
  MenueLeisteKuerzelSetzen(menueOffen_);
  MenueLeisteKuerzelSetzen(menueGeschlossen_);
  MenueKuerzelSetzen(popup_);
}

void THauptForm::SpracheWaehlen(int id) {
  // The message field keeps its text until the next message: a language text there (the stop's
  // "<Ready>", say) is shown in the new language at once.
  const int meldung = SprachTextNummer(StatusFeldText(feldMeldung));
  // A language that fails to load keeps the old texts (the loader says why).
  if (!SpracheLaden(SprachDateiName(id), id)) {
    TexteSetzen();
    return;
  }
  if (meldung >= 0) StatusFeldTextSetzen(feldMeldung, SprachText(meldung));
}

// ---- Window arrangement ------------------------------------------------------------------------

void THauptForm::FensterUntereinander() {
  auto fenster = mdi_->subWindowList();
  fenster.removeIf([](QMdiSubWindow* w) { return w->isMinimized() || w->isHidden(); });
  if (fenster.isEmpty()) return;
  const QRect r = mdi_->viewport()->rect();
  const int h = r.height() / static_cast<int>(fenster.size());
  for (int i = 0; i < fenster.size(); ++i) {
    fenster[i]->showNormal();
    fenster[i]->setGeometry(0, i * h, r.width(), h);
  }
}

void THauptForm::FensterNebeneinander() {
  auto fenster = mdi_->subWindowList();
  fenster.removeIf([](QMdiSubWindow* w) { return w->isMinimized() || w->isHidden(); });
  if (fenster.isEmpty()) return;
  const QRect r = mdi_->viewport()->rect();
  const int b = r.width() / static_cast<int>(fenster.size());
  for (int i = 0; i < fenster.size(); ++i) {
    fenster[i]->showNormal();
    fenster[i]->setGeometry(i * b, 0, b, r.height());
  }
}

// A file-dialog filter: the language text naming the files, then the patterns.
QString DateiFilter(int textNr, const char* muster) { return QString("%1 (%2)").arg(T(textNr), muster); }

void THauptForm::KurvenfensterOeffnenDialog() {
  if (!projektOffen_) return;
  const QString datei = dateiWaehlen(T(1015), Q(projektOrdner_), DateiFilter(9000, "*.crv *.CRV *.Crv"));
  if (datei.isEmpty()) return;
  std::string pfad = platform::PfadFinden(datei.toStdString());
  if (!platform::U_DateiVorhanden(pfad)) return;
  Kurvenfenster* offen = nullptr;
  if (FensterOffen(pfad, &offen)) {
    mdi_->setActiveSubWindow(offen->Unterfenster());
  } else {
    KurvenfensterLaden(pfad);
  }
}

void THauptForm::KurveLadenDialog() {
  Kurvenfenster* fenster = AktivesKurvenfenster();
  if (!fenster) return;
  const std::string ordner = platform::U_FilenameVonPfadEntfernen(fenster->CrvPfad());
  const QString datei = dateiWaehlen(QString(), Q(ordner), DateiFilter(9001, "*.GRA *.gra"));
  if (datei.isEmpty()) return;
  const std::string pfad = platform::PfadFinden(datei.toStdString());
  if (platform::U_DateiVorhanden(pfad)) fenster->WerteDateiLaden(pfad);
}

// ---- User manual -------------------------------------------------------------------------------

void THauptForm::HandbuchAnzeigen() {
  // A manual in the program folder, else the one installed beside the program file.
  HandbuchWahl wahl = HandbuchSuchen(AktuelleSprache(), platform::ProgrammOrdner(), [](const std::string& p) {
    return platform::MitgelieferteDateiFinden(std::filesystem::path(p).filename().string());
  });
  if (!wahl.vorhanden) {
    FehlerMeldungNr(1123, wahl.pfad);
  } else if (!dateiOeffnen(wahl.pfad)) {
    FehlerMeldungNr(9981, wahl.pfad);
  }
}

// ---- Maintenance prompt ------------------------------------------------------------------------

void THauptForm::Wartung() {
  std::string eingabe;
  if (!EingabeDialog(SprachText(1069), SprachText(1070), "", eingabe)) return;
  WartungsEingabeAusfuehren(eingabe);
}

void THauptForm::WartungsEingabeAusfuehren(const std::string& eingabe) {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  switch (WartungsBefehlErkennen(eingabe)) {
    case WartungsBefehl::FullDebug:
      FullDebugSetzen(true);
      InfoMeldung("Fulldebug = 1");
      break;
    case WartungsBefehl::Mpi: {
      int offen = haken_.offeneSchnittstellen ? haken_.offeneSchnittstellen() : 0;
      if (offen == 0) {
        InfoMeldung("Ok - Schnittstellen sind geschlossen!");
      } else {
        FehlerMeldung(TextFormatieren("Achtung: Schnittstellen sind noch offen: %d!", {offen}));
      }
      break;
    }
    case WartungsBefehl::Log: {
      std::string pfad = FehlerProtokollPfad();
      if (!platform::U_DateiVorhanden(pfad) || !dateiOeffnen(pfad)) FehlerMeldungNr(9981, pfad);
      break;
    }
    case WartungsBefehl::Export:
      // The export dialog, or its error 1091 without an active signal window.
      if (haken_.textExport) {
        haken_.textExport(*this);
      } else {
        InfoMeldungNr(9980);
      }
      break;
    case WartungsBefehl::TraceEin:
    case WartungsBefehl::TraceAus: {
      bool an = WartungsBefehlErkennen(eingabe) == WartungsBefehl::TraceEin;
      if (haken_.traceSetzen) haken_.traceSetzen(an);
      InfoMeldung(an ? "TRACEON" : "TRACEOFF");
      break;
    }
    case WartungsBefehl::Diag: {
      if (!aktiv) {
        FehlerMeldungNr(1882);
        break;
      }
      QWidget* flaeche = Zeichenflaeche(aktiv->Unterfenster());
      if (!flaeche)
        flaeche = aktiv->Unterfenster()->widget() ? aktiv->Unterfenster()->widget() : aktiv->Unterfenster();
      QWidget* paintBox = flaeche->findChild<QWidget*>("PaintBox");
      if (!paintBox) paintBox = flaeche;
      const QRect f = flaeche->geometry();
      const QRect p = paintBox == flaeche ? QRect(QPoint(0, 0), f.size()) : paintBox->geometry();
      InfoMeldung(
          TextFormatieren("Plattformdaten: x=%d, y=%d, w=%d, H=%d\nPaintboxdaten: x=%d, y=%d, w=%d, H=%d\n",
                          {f.x(), f.y(), f.width(), f.height(), p.x(), p.y(), p.width(), p.height()}));
      break;
    }
    case WartungsBefehl::HPlus:
      if (aktiv) {
        for (auto* leiste : aktiv->Unterfenster()->findChildren<QScrollBar*>()) {
          if (leiste->orientation() != Qt::Horizontal) continue;
          leiste->setMaximum(leiste->maximum() + 10000);
          break;
        }
      }
      break;
    case WartungsBefehl::Unbekannt:
      InfoMeldungNr(1072);
      break;
  }
}

}  // namespace core
