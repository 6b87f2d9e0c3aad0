#include "AufnahmeStartenGui.h"

#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <cstdio>

#include "AufnahmeStarten.h"
#include "AufnahmeStartenDlg.h"
#include "Brasko.h"
#include "FensterAufzeichnungGui.h"
#include "FensterKopierenDlg.h"
#include "GraphClass.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "Kurvenfenster.h"
#include "KurvenfensterForm.h"
#include "Meldungen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "SkriptDlg.h"

namespace aufzeichnung {

namespace {

constexpr int kTextBaumVoll = 2025;
constexpr int kTextNichtInit = 2026;

FensterAufzeichnung* AufzeichnungVon(core::Kurvenfenster* k) {
  auto* form = dynamic_cast<signale::TMDI_GraphForm*>(k);
  return form ? FensterAufzeichnungVon(*form) : nullptr;
}

}  // namespace

void StartDialogZeigen(FensterAufzeichnung& fenster, bool automatisch) {
  QWidget* owner = core::HauptForm() ? static_cast<QWidget*>(core::HauptForm()) : &fenster.Form();
  TDlgAufnahmeStarten dlg(owner, automatisch, fenster);
  dlg.exec();
}

void AufnahmeStartenAnbinden() {
  StartDialogSetzen([](FensterAufzeichnung& f) { StartDialogZeigen(f, false); });
  RolloverSetzen([](FensterAufzeichnung& f) { DauerAufzeichnungNeuesFenster(f); });
}

bool DauerAufzeichnungNeuesFenster(FensterAufzeichnung& fenster) {
  core::THauptForm* h = core::HauptForm();
  if (!h) return false;
  signale::TMDI_GraphForm& form = fenster.Form();
  bool gestoppt = false;
  if (fenster.Daten().Aufzeichnung()) {
    const bool vorher = h->unbeaufsichtigt;
    h->unbeaufsichtigt = true;
    fenster.AufzeichnungStartenOderStoppen();
    h->unbeaufsichtigt = vorher;
    gestoppt = true;
  }
  if (h->Baum().Anzahl() >= core::Projektbaum::kMaxEintraege) {
    core::FehlerMeldungNr(kTextBaumVoll);
    return false;
  }
  if (!gestoppt && !IstInitFenster(fenster.Daten().Ordner(), h->ProjektOrdner())) {
    core::FehlerMeldungNr(kTextNichtInit);
    return false;
  }
  const std::string projekt = h->ProjektOrdner();
  const std::string name = NeuerFensterName(RolloverZeit().datum, [&projekt](const std::string& n) {
    return platform::U_VerzeichnisVorhanden(platform::PfadFinden(projekt + n));
  });
  form.EinstellungenSpeichern();
  const signale::KopierErgebnis e =
      signale::FensterAutomatischKopieren(h, signale::PartnerVonHauptForm(*h), fenster.Name(), name, false);
  // The copy has shown why it failed; without the new window there is nothing to go on with.
  if (!e.Ok()) return false;
  // The new window's system messages begin with its own recording; the old window's lines stay
  // with the old window.
  std::remove(platform::PfadFinden(SystemMeldungsDatei(e.zielOrdner)).c_str());
  h->SpaeterOeffnen(e.crvPfad);
  signale::ProzessDauerAufzeichnung().an = true;
  QWidget* ziel = form.Unterfenster() ? static_cast<QWidget*>(form.Unterfenster()) : &form;
  QMetaObject::invokeMethod(ziel, [z = QPointer<QWidget>(ziel)] { if (z) z->close(); }, Qt::QueuedConnection);
  return true;
}

void DauerAufzeichnungPruefen(core::THauptForm& haupt) {
  RolloverZustand& z = Rollover();
  if (z.laeuft) return;  // the stop of a roll-over processes events: no second one inside it
  // Nor while the GUI waits on background work (a connection attempt, a stop): the next tick
  // looks again.
  if (core::HintergrundTiefe() > 0 || Aufzeichnung::Instanz().stoppLaeuft) return;
  FensterAufzeichnung* f = AufzeichnungVon(haupt.aufzeichnungsFenster);
  const signale::DauerAufzeichnung& dauer = signale::ProzessDauerAufzeichnung();
  if (!f || !dauer.an) return;
  RolloverLage l;
  l.aufzeichnungsFenster = true;
  l.dauerAn = dauer.an;
  {
    signale::FensterDaten& d = f->Daten();
    auto sperre = d.Sperren();
    if (const signale::GraphClass* k = d.ErsteKurve()) l.sekunden = k->DauerSekunden();
  }
  const core::LokaleZeit jetzt = RolloverZeit();
  l.jetztTick = RolloverTick();
  l.letzterTick = z.letzterTick;
  l.stunde = jetzt.datum.stunde;
  l.minute = jetzt.datum.minute;
  l.sollStunde = dauer.stunde;
  l.sollMinute = dauer.minute;
  if (!RolloverFaellig(l)) return;
  z.letzterTick = l.jetztTick;
  z.laeuft = true;
  DauerAufzeichnungNeuesFenster(*f);
  z.laeuft = false;
}

void SpaeterGeoeffnetStarten(core::THauptForm&, core::Kurvenfenster& fenster) {
  FensterAufzeichnung* f = AufzeichnungVon(&fenster);
  if (!f) return;
  signale::DauerAufzeichnung& dauer = signale::ProzessDauerAufzeichnung();
  dauer.an = false;
  StartDialogZeigen(*f, true);
  dauer.an = true;
}

void SkriptStartZeigen(core::THauptForm& haupt) {
  TDlgScriptDialog dlg(&haupt);
  dlg.exec();
}

}  // namespace aufzeichnung
