#include "HilfePanelGui.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "Brasko.h"
#include "Einstellungen.h"
#include "HauptformularForm.h"
#include "Oberflaeche.h"
#include "Sprachen.h"

namespace core {
namespace {

constexpr const char* kAktionsCode = "wizardAktion";

}  // namespace

HilfePanel::HilfePanel(QWidget* parent) : QFrame(parent) {
  setObjectName("PanelHilfe");
  setFrameShape(QFrame::StyledPanel);
  setFixedWidth(150);
  lHilfPanelUeberschrift = new QLabel(this);
  lHilfPanelUeberschrift->setObjectName("lHilfPanelUeberschrift");
  lHilfPanelUeberschrift->setGeometry(9, 12, 129, 33);
  lHilfPanelUeberschrift->setWordWrap(true);
  QFont titel = lHilfPanelUeberschrift->font();
  titel.setBold(true);
  titel.setPointSizeF(titel.pointSizeF() * 1.2);
  lHilfPanelUeberschrift->setFont(titel);
  for (int i = 0; i < kLabelAnzahl; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QString("lHilfPanelAktion%1").arg(i));
    // The labels stand 50 pixels apart; 48 pixels of height hold three wrapped lines of the bold
    // system font, so a long caption is not cut off below its second line.
    l->setGeometry(9, HilfeWizardOben(i), 129, 48);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    QFont schrift = l->font();
    schrift.setBold(true);
    schrift.setUnderline(true);
    l->setFont(schrift);
    QPalette farben = l->palette();
    farben.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));  // navy
    l->setPalette(farben);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    l->hide();
    labels.push_back(l);
  }
}

void HilfePanel::SchritteZeigen(const std::vector<HilfeWizardSchritt>& schritte) {
  ++aufbauten;
  lHilfPanelUeberschrift->setText(QString::fromStdString(SprachText(1145)));
  for (auto* l : labels) l->hide();
  for (std::size_t i = 0; i < schritte.size() && i < labels.size(); ++i) {
    auto* l = labels[i];
    l->setText(QString::fromStdString(SprachText(schritte[i].textNr)));
    l->setProperty(kAktionsCode, schritte[i].aktion);
    l->move(9, HilfeWizardOben(static_cast<int>(i)));
    l->show();
  }
}

bool HilfePanel::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (ereignis->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(ereignis)->button() == Qt::LeftButton) {
    QVariant code = objekt->property(kAktionsCode);
    if (code.isValid()) {
      emit aktion(code.toInt());
      return true;
    }
  }
  return QFrame::eventFilter(objekt, ereignis);
}

// ---- The main window's side ----------------------------------------------------------------------

void THauptForm::HilfePanelAnlegen() {
  hilfePanel_ = new HilfePanel(centralWidget());
  centralWidget()->layout()->addWidget(hilfePanel_);
  connect(hilfePanel_, &HilfePanel::aktion, this, &THauptForm::lHilfPanelAktionClick);
  if (auto* zeigen = findChild<QAction*>("aFensterHilfPanelZeigen")) {
    zeigen->setEnabled(true);
    connect(zeigen, &QAction::triggered, this, &THauptForm::aFensterHilfPanelZeigenExecute);
  }
  hilfePanel_->setVisible(Globals().HilfeWizardSichtbar);
  HilfePanelAktualisieren();
}

int THauptForm::HilfeWizardZustand() const {
  HilfeWizardLage lage;
  lage.projektOffen = projektOffen_;
  lage.baumLeer = baum_.Anzahl() == 0;
  if (Kurvenfenster* aktiv = AktivesKurvenfenster()) {
    lage.aktivesFenster = true;
    KurvenfensterSignalInfo info;
    lage.fensterHatSignale = aktiv->SignalInfoLesen(info);
    lage.fensterZeichnetAuf = aktiv->Aufzeichnend();
  }
  return HilfeWizardZustandBestimmen(lage);
}

void THauptForm::HilfePanelAktualisieren() {
  if (hilfePanel_ == nullptr) return;
  hilfeWizardZustand_ = HilfeWizardZustand();
  hilfePanelSprache_ = AktuelleSprache();
  const std::string& letztes = Globals().LetztesProjekt;
  hilfePanel_->SchritteZeigen(HilfeWizardSchritte(hilfeWizardZustand_, !letztes.empty() && platform::U_DateiVorhanden(letztes)));
}

void THauptForm::HilfePanelPruefen() {
  if (hilfePanel_ == nullptr) return;
  if (HilfeWizardZustand() != hilfeWizardZustand_ || AktuelleSprache() != hilfePanelSprache_) HilfePanelAktualisieren();
}

void THauptForm::lHilfPanelAktionClick(int code) {
  Kurvenfenster* aktiv = AktivesKurvenfenster();
  auto ausloesen = [](QObject* besitzer, const char* name) {
    auto* a = besitzer != nullptr ? besitzer->findChild<QAction*>(name) : nullptr;
    if (a != nullptr && a->isEnabled()) a->trigger();
  };
  // The window's drawing surface, for the commands that act on it.
  auto flaeche = [aktiv]() -> QWidget* {
    for (auto* w : aktiv->Unterfenster()->findChildren<QWidget*>()) {
      if (w->inherits("signale::TGraphPlattformWin")) return w;
    }
    return nullptr;
  };
  switch (code) {
    case kWizardLetztesProjekt:
      if (!Globals().LetztesProjekt.empty()) ProjektOeffnen(Globals().LetztesProjekt);
      break;
    case kWizardProjektDialog:
      ProjektOeffnenErzeugen(false);
      break;
    case kWizardNeuesProjekt:
      ProjektOeffnenErzeugen(true);
      break;
    case kWizardNeuesFenster:
      ausloesen(this, "aNeuesKurvenfenster");
      break;
    case kWizardVerbindungen:
      ausloesen(this, "aVerbindungenVerwalten");
      break;
    case kWizardNeuesSignal:
      if (aktiv) ausloesen(this, "aDateiNeueKurveHinzufuegen");
      break;
    case kWizardSignaleVerwalten:
      if (aktiv) ausloesen(this, "Kurvenfenster_KurvenVerwalten");
      break;
    case kWizardTextLabel:
      if (aktiv) {
        if (QWidget* f = flaeche()) QMetaObject::invokeMethod(f, "NeueBeschriftungBei", Q_ARG(int, 100), Q_ARG(int, 50));
      }
      break;
    case kWizardGeheZuKommentar:
      if (aktiv) ausloesen(flaeche(), "PopUpGeheZuKommentarfeld");
      break;
    case kWizardProjektSchliessen:
      ProjektSchliessen();
      break;
    case kWizardFensterOeffnenInfo:
      InfoMeldungNr(1121);
      break;
    case kWizardVerbergen:
      hilfePanel_->hide();
      Globals().HilfeWizardSichtbar = false;
      break;
    case kWizardFensterWiederOeffnen:
      OffeneFensterOeffnen();
      break;
    default:
      break;
  }
  HilfePanelPruefen();
}

void THauptForm::aFensterHilfPanelZeigenExecute() {
  if (hilfePanel_ == nullptr) return;
  if (hilfePanel_->isVisible()) {
    InfoMeldungNr(1122);
    return;
  }
  hilfePanel_->show();
  Globals().HilfeWizardSichtbar = true;
  HilfePanelAktualisieren();
}

}  // namespace core
