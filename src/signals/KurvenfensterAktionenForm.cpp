// The signal window's commands as actions (their keys, captions and hints in the program's
// language), the system menu's captions, and the main window's buttons bound to the active window.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

#include "AuswertungsHakenGui.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "KleineDialogeDlg.h"
#include "KurvenfensterForm.h"
#include "KurvenfensterInternGui.h"
#include "MenueKuerzel.h"
#include "MenueKuerzelGui.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "SymboleEditierenDlg.h"

namespace signale {

namespace {

constexpr int kTextZeitmessungOhneWirkung = 9472;  // hint of the time-measurement switch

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

}  // namespace

using intern::AktuelleBindung;
using intern::Bindung;
using intern::SystemMenueBeschriften;

void intern::SystemMenueBeschriften(QMdiSubWindow* unter) {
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

Bindung& intern::AktuelleBindung() {
  static Bindung b;
  return b;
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

// Window action <- the main window's action of the same role; `hinweis`: its caption as the hint too.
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

}  // namespace

void intern::SprachWechselAnmelden() {
  static const bool angemeldet = [] {
    core::SprachWechselMelden(&SpracheGewechselt);
    return true;
  }();
  (void)angemeldet;
}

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
    if (q.hinweis) eigene->setToolTip(eigene->text());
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
    // The label stays under the title column, so that the time axis beside it can be read; a text
    // longer than the column wraps onto a second line instead of being cut.
    QLabel* l = lHintergrundSignalVerschoben_;
    l->setText(q);
    const QMargins rand = l->contentsMargins();
    const int einzeilig =
        l->fontMetrics().horizontalAdvance(q) + rand.left() + rand.right() + 2 * l->margin() + 1;
    const int breite = std::min(einzeilig, 176);
    l->resize(breite, l->heightForWidth(breite));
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
  // The scale field and the track bar show this window's scale (a window read its own from its
  // settings file while it loaded, after the area had announced it as the active window).
  haupt->ZeitachseSkalaZeigen(Skalierung());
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

}  // namespace signale
