#include "AuswertungAnbindungGui.h"

#include "AsciiExportDlg.h"
#include "AuswertungsHakenGui.h"
#include "Druck.h"
#include "DruckenDlg.h"
#include "GeheZuKommentarfeldDlg.h"
#include "GeheZuZeitangabeDlg.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "MesspunkteTabelleDlg.h"

namespace analyse {

void AuswertungAnbinden(core::ProgrammHaken& haken) {
  haken.textExport = [](core::THauptForm& h) {
    TextExportBefehl(&h, dynamic_cast<signale::TMDI_GraphForm*>(h.AktivesKurvenfenster()));
  };
  signale::AuswertungsHaken s;
  s.messpunkteTabelle = [](QWidget* owner, signale::GraphClass& kurve) { MesspunkteTabelleZeigen(owner, kurve); };
  s.geheZuKommentarfeld = [] { GeheZuKommentarfeldZeigen(); };
  s.geheZuZeitangabe = [](signale::TMDI_GraphForm& fenster) { GeheZuZeitangabeZeigen(fenster); };
  s.drucken = [](signale::TMDI_GraphForm& fenster) { DruckDialogZeigen(fenster); };
  DruckEinstellungenLaden();
  signale::AuswertungsHakenSetzen(std::move(s));
}

}  // namespace analyse
