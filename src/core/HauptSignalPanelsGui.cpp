// The main window's controls that act on the active signal window: the time-scale track bar and
// field, the signal-info box, the cursor panel, and the background-signal commands.
#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Brasko.h"
#include "HauptformularForm.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "SignalPanels.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace core {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kSchieberMaximum = 1000;

}  // namespace

// The widgets of the panels and the keys of their change checks. A child of the main window.
class THauptForm::SignalPanels : public QObject {
 public:
  explicit SignalPanels(THauptForm* haupt) : QObject(haupt), haupt_(haupt) { setObjectName("SignalPanels"); }

  QToolBar* leiste = nullptr;
  QWidget* PanelZeitachseSteuerung = nullptr;
  QSlider* TrackBarZeitachse = nullptr;
  QLineEdit* eZeitachseSkalierung = nullptr;
  QGroupBox* GroupBoxSignalInfo = nullptr;
  QLabel* lAnzahlMesspunkte = nullptr;
  QLabel* lSignalDauer = nullptr;
  QLabel* lAktuelleScallierung = nullptr;
  QLabel* lAnzahlMesspunkteInhalt = nullptr;
  QLabel* lSignalDauerInhalt = nullptr;
  QLabel* lAktuelleScallierungInhalt = nullptr;
  QGroupBox* GroupBoxCursor = nullptr;
  QLabel* lCursor = nullptr;
  QLabel* lDiffCursor = nullptr;
  QLabel* lDifferenz = nullptr;
  QLabel* lCursorPosRelativ = nullptr;
  QLabel* lCursorPosAbsolut = nullptr;
  QLabel* lDiffCursorPosRelativ = nullptr;
  QLabel* lDiffCursorPosAbsolut = nullptr;
  QLabel* lDiffCursorDifferenz = nullptr;
  double aenderungsSchluessel = -1.0;  // the signal-info box's change key
  int sprache = -1;                    // the language the captions were set in

  void TexteSetzen() {
    sprache = AktuelleSprache();
    leiste->setWindowTitle(Q(SprachText(9990)));
    GroupBoxSignalInfo->setTitle(Q(SprachText(9991)));
    lAnzahlMesspunkte->setText(Q(SprachText(9992)));
    lSignalDauer->setText(Q(SprachText(9993)));
    lAktuelleScallierung->setText(Q(SprachText(9994)));
    GroupBoxCursor->setTitle(Q(SprachText(9995)));
    lCursor->setText(Q(SprachText(9996)));
    lDiffCursor->setText(Q(SprachText(9997)));
    lDifferenz->setText(Q(SprachText(9998)));
  }

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override {
    if (objekt == TrackBarZeitachse) {
      if (ereignis->type() == QEvent::FocusIn) haupt_->schieberFokus = true;    // TrackBarZeitachseEnter
      if (ereignis->type() == QEvent::FocusOut) haupt_->schieberFokus = false;  // TrackBarZeitachseExit
    }
    if (objekt == eZeitachseSkalierung && ereignis->type() == QEvent::KeyPress) {
      const int taste = static_cast<QKeyEvent*>(ereignis)->key();
      // Enter is consumed once the scale is applied; every other key goes on into the field.
      if ((taste == Qt::Key_Return || taste == Qt::Key_Enter) && haupt_->AktivesKurvenfenster()) {
        haupt_->eZeitachseSkalierungKeyPress(taste);
        return true;
      }
    }
    return QObject::eventFilter(objekt, ereignis);
  }

 private:
  THauptForm* haupt_;
};

void THauptForm::SignalPanelsAnlegen() {
  auto* p = new SignalPanels(this);
  panels_ = p;
  p->leiste = new QToolBar(this);
  p->leiste->setObjectName("PanelSignalAnzeigen");
  p->leiste->setMovable(false);
  addToolBar(Qt::BottomToolBarArea, p->leiste);

  p->PanelZeitachseSteuerung = new QWidget(p->leiste);
  p->PanelZeitachseSteuerung->setObjectName("PanelZeitachseSteuerung");
  auto* zeitachse = new QHBoxLayout(p->PanelZeitachseSteuerung);
  zeitachse->setContentsMargins(4, 2, 4, 2);
  p->TrackBarZeitachse = new QSlider(Qt::Horizontal, p->PanelZeitachseSteuerung);
  p->TrackBarZeitachse->setObjectName("TrackBarZeitachse");
  p->TrackBarZeitachse->setRange(0, kSchieberMaximum);
  p->TrackBarZeitachse->setFocusPolicy(Qt::StrongFocus);
  p->TrackBarZeitachse->setMinimumWidth(160);
  p->TrackBarZeitachse->installEventFilter(p);
  p->eZeitachseSkalierung = new QLineEdit(p->PanelZeitachseSteuerung);
  p->eZeitachseSkalierung->setObjectName("eZeitachseSkalierung");
  p->eZeitachseSkalierung->setMaximumWidth(80);
  p->eZeitachseSkalierung->installEventFilter(p);
  zeitachse->addWidget(p->TrackBarZeitachse, 1);
  zeitachse->addWidget(p->eZeitachseSkalierung);
  p->leiste->addWidget(p->PanelZeitachseSteuerung);

  auto zeile = [](QGroupBox* box, QLabel*& titel, QLabel*& inhalt, const char* titelName, const char* name,
                  QVBoxLayout* layout) {
    auto* z = new QHBoxLayout;
    titel = new QLabel(box);
    titel->setObjectName(titelName);
    inhalt = new QLabel(box);
    inhalt->setObjectName(name);
    z->addWidget(titel);
    z->addWidget(inhalt, 1);
    layout->addLayout(z);
  };
  p->GroupBoxSignalInfo = new QGroupBox(p->leiste);
  p->GroupBoxSignalInfo->setObjectName("GroupBoxSignalInfo");
  auto* info = new QVBoxLayout(p->GroupBoxSignalInfo);
  info->setContentsMargins(4, 2, 4, 2);
  zeile(p->GroupBoxSignalInfo, p->lAnzahlMesspunkte, p->lAnzahlMesspunkteInhalt, "lAnzahlMesspunkte",
        "lAnzahlMesspunkteInhalt", info);
  zeile(p->GroupBoxSignalInfo, p->lSignalDauer, p->lSignalDauerInhalt, "lSignalDauer", "lSignalDauerInhalt",
        info);
  zeile(p->GroupBoxSignalInfo, p->lAktuelleScallierung, p->lAktuelleScallierungInhalt, "lAktuelleScallierung",
        "lAktuelleScallierungInhalt", info);
  p->lAnzahlMesspunkteInhalt->setText("<AnzMesspunkte>");
  p->leiste->addWidget(p->GroupBoxSignalInfo);

  p->GroupBoxCursor = new QGroupBox(p->leiste);
  p->GroupBoxCursor->setObjectName("GroupBoxCursor");
  auto* cursor = new QGridLayout(p->GroupBoxCursor);
  cursor->setContentsMargins(4, 2, 4, 2);
  auto label = [p](const char* name) {
    auto* l = new QLabel(p->GroupBoxCursor);
    l->setObjectName(name);
    return l;
  };
  p->lCursor = label("lCursor");
  p->lDiffCursor = label("lDiffCursor");
  p->lDifferenz = label("lDifferenz");
  p->lCursorPosRelativ = label("lCursorPosRelativ");
  p->lCursorPosAbsolut = label("lCursorPosAbsolut");
  p->lDiffCursorPosRelativ = label("lDiffCursorPosRelativ");
  p->lDiffCursorPosAbsolut = label("lDiffCursorPosAbsolut");
  p->lDiffCursorDifferenz = label("lDiffCursorDifferenz");
  cursor->addWidget(p->lCursor, 0, 0);
  cursor->addWidget(p->lCursorPosRelativ, 0, 1);
  cursor->addWidget(p->lCursorPosAbsolut, 0, 2);
  cursor->addWidget(p->lDiffCursor, 1, 0);
  cursor->addWidget(p->lDiffCursorPosRelativ, 1, 1);
  cursor->addWidget(p->lDiffCursorPosAbsolut, 1, 2);
  cursor->addWidget(p->lDifferenz, 2, 0);
  cursor->addWidget(p->lDiffCursorDifferenz, 2, 1, 1, 2);
  p->leiste->addWidget(p->GroupBoxCursor);
  p->TexteSetzen();
  p->leiste->setVisible(false);  // shown while signal windows are open

  // Both can fire while the main window is being destroyed (its children are hidden after its own
  // members are gone); they do nothing then. The activation is handled once the event loop runs
  // again, when the list of open windows is whole.
  connect(p->TrackBarZeitachse, &QSlider::valueChanged, this, [this](int) {
    if (HauptForm() == this) TrackBarZeitachseChange();
  });
  connect(
      mdi_, &QMdiArea::subWindowActivated, this,
      [this](QMdiSubWindow*) {
        if (HauptForm() != this) return;
        // The scale controls follow the active window; positioning them is no user change.
        fensterGezeigtTick = platform::TickMs();
        if (Kurvenfenster* aktiv = AktivesKurvenfenster()) {
          panels_->leiste->setVisible(true);
          ZeitachseSkalaZeigen(aktiv->Skalierung());
        }
        panels_->aenderungsSchluessel = -1.0;
        SignalInfoAktualisieren();
        CursorAnzeigeAktualisieren();
      },
      Qt::QueuedConnection);  // queued: closing all windows activates the next one half-way

  // The background commands: the actions are there from the start, disabled until now.
  const std::pair<const char*, void (THauptForm::*)()> befehle[] = {
      {"aExtrasKurvenAlsHintergrund", &THauptForm::aExtrasKurvenAlsHintergrundExecute},
      {"aExtrasHintergrundsKurvenLoeschen", &THauptForm::aExtrasHintergrundsKurvenLoeschenExecute},
      {"aExtrasHintergrundsKurvenNachVorne", &THauptForm::aExtrasHintergrundsKurvenNachVorneExecute},
      {"aExtrasHintergrundVerschieben", &THauptForm::aExtrasHintergrundVerschiebenExecute},
      {"PopUpAlsHintergrundSignalVerwenden", &THauptForm::PopUpAlsHintergrundSignalVerwendenClick},
  };
  for (const auto& [name, methode] : befehle) {
    auto* a = findChild<QAction*>(name);
    if (!a) continue;
    connect(a, &QAction::triggered, this, methode);
    a->setEnabled(true);
  }
}

// ---- Time-scale controls ---------------------------------------------------------------------------

void THauptForm::ZeitachseSkalaZeigen(double skala) {
  if (!panels_) return;
  panels_->eZeitachseSkalierung->setText(Q(SkalaFeldText(skala)));
  const int position = SchieberAusSkala(skala);
  if (position <= panels_->TrackBarZeitachse->maximum()) {
    const bool vorher = schieberFokus;
    schieberFokus = false;  // positioning is no user change
    panels_->TrackBarZeitachse->setValue(position);
    schieberFokus = vorher;
  }
}

void THauptForm::TrackBarZeitachseChange() {
  if (!SchieberAenderungZaehlt(AktivesKurvenfenster() != nullptr, schieberFokus, platform::TickMs(),
                               fensterGezeigtTick)) {
    return;
  }
  ausstehendeSkala = SkalaAusSchieber(panels_->TrackBarZeitachse->value());
}

void THauptForm::eZeitachseSkalierungKeyPress(int taste) {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  if (!aktiv) return;
  const auto skala = SkalaAusFeld(panels_->eZeitachseSkalierung->text().toStdString());
  if (!skala) return;
  if (taste == Qt::Key_Return || taste == Qt::Key_Enter) aktiv->SkalierungAnwenden(0, *skala);
}

void THauptForm::SignalPanelsSchritt() {
  if (!panels_) return;
  if (panels_->sprache != AktuelleSprache()) panels_->TexteSetzen();
  panels_->leiste->setVisible(!offeneFenster_.empty());
  if (ausstehendeSkala != 0.0) {
    Kurvenfenster* aktiv = AktivesKurvenfenster();
    KurvenfensterSignalInfo info;
    if (aktiv && aktiv->SignalInfoLesen(info)) {
      panels_->eZeitachseSkalierung->setText(Q(SkalaFeldText(ausstehendeSkala)));
      aktiv->SkalierungAnwenden(aktiv->ZeitAmLinkenRand(), ausstehendeSkala);
    }
    ausstehendeSkala = 0.0;
  }
  SignalInfoAktualisieren();
  CursorAnzeigeAktualisieren();
}

// ---- Signal-info box and cursor panel --------------------------------------------------------------

void THauptForm::SignalInfoAktualisieren() {
  if (!panels_) return;
  auto* p = panels_;
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  KurvenfensterSignalInfo info;
  if (!aktiv || !aktiv->SignalInfoLesen(info)) {
    p->lAnzahlMesspunkteInhalt->clear();
    p->lSignalDauerInhalt->clear();
    p->lAktuelleScallierungInhalt->clear();
    p->GroupBoxSignalInfo->setEnabled(false);
    return;
  }
  p->GroupBoxSignalInfo->setEnabled(true);
  const auto texte =
      SignalInfoPruefen(p->aenderungsSchluessel, info.saetze, info.ausstehend, info.aufzeichnend, info.skala,
                        info.dauer, p->lAnzahlMesspunkteInhalt->text().toStdString());
  if (!texte) return;
  p->lAktuelleScallierungInhalt->setText(Q(texte->skala));
  p->lAnzahlMesspunkteInhalt->setText(Q(texte->messpunkte));
  p->lSignalDauerInhalt->setText(Q(texte->dauer));
}

void THauptForm::CursorAnzeigeAktualisieren() {
  if (!panels_) return;
  auto* p = panels_;
  for (auto* l : {p->lCursorPosRelativ, p->lCursorPosAbsolut, p->lDiffCursorPosRelativ,
                  p->lDiffCursorPosAbsolut, p->lDiffCursorDifferenz}) {
    l->clear();
  }
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  KurvenfensterCursorInfo info;
  if (!aktiv || !aktiv->CursorInfoLesen(info)) return;
  p->lCursorPosRelativ->setText(Q(DauerText(info.zeitMs)));
  p->lCursorPosAbsolut->setText(Q(info.zeitAbsolut));
  if (!info.diffSichtbar) return;
  p->lDiffCursorPosRelativ->setText(Q(DauerText(info.diffMs)));
  p->lDiffCursorPosAbsolut->setText(Q(info.diffAbsolut));
  p->lDiffCursorDifferenz->setText(Q(DifferenzText(info.zeitMs, info.diffMs)));
}

// ---- Background commands ---------------------------------------------------------------------------

namespace {

// Keeps the main window's timers and the windows' timers idle while files move.
class BesetztSolange {
 public:
  explicit BesetztSolange(THauptForm& h) : h_(h) { h_.besetzt = true; }
  ~BesetztSolange() { h_.besetzt = false; }

 private:
  THauptForm& h_;
};

}  // namespace

void THauptForm::aExtrasKurvenAlsHintergrundExecute() {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  if (!aktiv) return FehlerMeldungNr(1091);
  if (aktiv->Aufzeichnend()) return FehlerMeldungNr(1108);
  KurvenfensterSignalInfo info;
  if (!aktiv->SignalInfoLesen(info)) return FehlerMeldungNr(1101);
  if (JaNeinFrageNr(1102) != kIdYes) return;
  BesetztSolange besetzt(*this);
  aktiv->HintergrundBefehlAusfuehren(HintergrundBefehl::KurvenAlsHintergrund);
}

void THauptForm::aExtrasHintergrundsKurvenLoeschenExecute() {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  if (!aktiv) return FehlerMeldungNr(1091);
  if (aktiv->Aufzeichnend()) return FehlerMeldungNr(1108);
  if (!aktiv->HintergrundVorhanden()) return InfoMeldungNr(1105);
  if (JaNeinFrageNr(1106) != kIdYes) return;
  aktiv->HintergrundBefehlAusfuehren(HintergrundBefehl::Loeschen);
}

void THauptForm::aExtrasHintergrundsKurvenNachVorneExecute() {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  if (!aktiv) return FehlerMeldungNr(1091);
  if (aktiv->Aufzeichnend()) return FehlerMeldungNr(1108);
  if (!aktiv->HintergrundVorhanden()) return InfoMeldungNr(1105);
  if (JaNeinFrageNr(1107) != kIdYes) return;
  BesetztSolange besetzt(*this);
  aktiv->HintergrundBefehlAusfuehren(HintergrundBefehl::NachVorne);
}

void THauptForm::aExtrasHintergrundVerschiebenExecute() {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  if (!aktiv) return FehlerMeldungNr(1091);
  if (!aktiv->HintergrundVorhanden()) return InfoMeldungNr(1105);
  if (aktiv == aufzeichnungsFenster && aktiv->Aufzeichnend()) return InfoMeldungNr(1108);
  aktiv->HintergrundBefehlAusfuehren(HintergrundBefehl::Verschieben);
}

void THauptForm::PopUpAlsHintergrundSignalVerwendenClick() {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  if (!aktiv) return FehlerMeldungNr(1091);
  const auto* e = baum_.FensterPfad(baum_.FensterVon(SelektierterKnoten()));
  if (!e) return;
  const std::string quelle = platform::U_FilenameVonPfadEntfernen(e->pfad);
  const std::string ziel = platform::U_FilenameVonPfadEntfernen(aktiv->CrvPfad());
  if (JaNeinFrageNr(1092, quelle, ziel) != kIdYes) return;
  aktiv->HintergrundAusFenster(quelle);
}

}  // namespace core
