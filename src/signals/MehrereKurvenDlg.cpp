#include "MehrereKurvenDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "DialogTeileWidget.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "Verbindungen.h"
#include "VerbindungenGui.h"

namespace signale {

namespace {
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
}  // namespace

TDlgMehrereGraphenEditForm::TDlgMehrereGraphenEditForm(QWidget* owner, TMDI_GraphForm* fenster,
                                                       int ersterIndex, int anzahl)
    : QDialog(owner), fenster_(fenster), ersterIndex_(ersterIndex), anzahl_(anzahl) {
  setObjectName("DlgMehrereGraphenEditForm");
  setWindowTitle(T(1381));
  gb = new QGroupBox(this);
  gb->setObjectName("gb");
  lFarbe = new QLabel(T(1382), gb);
  PanelFarbe = new FarbFeld(gb, [this] { PanelFarbeClick(); });
  PanelFarbe->setObjectName("PanelFarbe");
  cbFarbeUebernehmen = new QCheckBox(T(1384), gb);
  cbFarbeUebernehmen->setObjectName("cbFarbeUebernehmen");
  lVerbindung = new QLabel(T(1383), gb);
  cbVerbindung = new QComboBox(gb);
  cbVerbindung->setObjectName("cbVerbindung");
  cbVerbindungUebernehmen = new QCheckBox(T(1384), gb);
  cbVerbindungUebernehmen->setObjectName("cbVerbindungUebernehmen");
  auto* r = new QGridLayout(gb);
  r->addWidget(lFarbe, 0, 0);
  r->addWidget(PanelFarbe, 0, 1);
  r->addWidget(cbFarbeUebernehmen, 0, 2);
  r->addWidget(lVerbindung, 1, 0);
  r->addWidget(cbVerbindung, 1, 1);
  r->addWidget(cbVerbindungUebernehmen, 1, 2);
  r->setColumnStretch(1, 1);

  bOk = DialogKnopf(this, 1213, "bOk");
  bOk->setDefault(true);
  bAbbruch = DialogKnopf(this, 1214, "bAbbruch");
  bHilfe = DialogKnopf(this, 1215, "bHilfe");
  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(gb);
  aussen->addLayout(KnopfReihe({bOk, bAbbruch, bHilfe}));

  connect(bOk, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f1, &QShortcut::activated, this, [this] { bHilfeClick(); });
  FormCreate();
}

void TDlgMehrereGraphenEditForm::FormCreate() {
  // The connection of the run's first signal is preselected.
  std::uint32_t verbindung = 0;
  if (fenster_ && ersterIndex_ >= 0) {
    const FensterDaten& d = fenster_->Logik().Daten();
    if (const GraphClass* k = d.Kurve(static_cast<std::uint32_t>(ersterIndex_))) verbindung = k->ConnectionID;
  }
  plc::VerbindungenInComboBox(cbVerbindung, verbindung);
  PanelFarbe->FarbeSetzen(0);
  const bool aufzeichnend = fenster_ && fenster_->Aufzeichnend();
  for (QWidget* w : std::initializer_list<QWidget*>{lVerbindung, cbVerbindung, cbVerbindungUebernehmen}) {
    w->setEnabled(!aufzeichnend);
  }
}

void TDlgMehrereGraphenEditForm::PanelFarbeClick() {
  const auto farbe = FarbeWaehlen(this, PanelFarbe->Farbe());
  if (!farbe) return;
  PanelFarbe->FarbeSetzen(*farbe);
  cbFarbeUebernehmen->setChecked(true);
}

void TDlgMehrereGraphenEditForm::bOKClick() {
  if (fenster_ && ersterIndex_ >= 0) {
    // A connection is taken only while its controls are enabled, so never during a recording.
    const bool verbindungSetzen = cbVerbindungUebernehmen->isEnabled() &&
                                  cbVerbindungUebernehmen->isChecked() && cbVerbindung->currentIndex() >= 0;
    const std::uint32_t verbindung =
        verbindungSetzen ? plc::VerbindungsIdAusName(cbVerbindung->currentText().toStdString()) : 0;
    const bool farbeSetzen = cbFarbeUebernehmen->isChecked();
    FensterDaten& d = fenster_->Logik().Daten();
    std::vector<GraphClass*> lauf;
    {
      auto sperre = d.Sperren();
      const std::uint32_t ende =
          std::min<std::uint32_t>(d.KurvenAnzahl(), static_cast<std::uint32_t>(ersterIndex_) +
                                                        static_cast<std::uint32_t>(std::max(anzahl_, 0)));
      for (std::uint32_t i = static_cast<std::uint32_t>(ersterIndex_); i < ende; ++i) {
        GraphClass* k = d.Kurve(i);
        if (verbindungSetzen) k->ConnectionID = verbindung;
        if (farbeSetzen) k->Color = PanelFarbe->Farbe();
        lauf.push_back(k);
      }
    }
    // One box for the run, naming the first file that was not written.
    core::SpeicherFehlerSammeln sammeln;
    for (GraphClass* k : lauf) k->IniSpeichernOderMelden();
  }
  accept();
}

void TDlgMehrereGraphenEditForm::bHilfeClick() { core::HilfeAnzeigen("DlgEditMultipleSignals.htm"); }

}  // namespace signale
