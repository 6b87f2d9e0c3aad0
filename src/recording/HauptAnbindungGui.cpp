#include "HauptAnbindungGui.h"

#include "Aufzeichnung.h"
#include "HauptformularForm.h"

namespace aufzeichnung {

void HauptFormAnbinden(core::THauptForm& haupt) {
  HauptAnbindung a;
  a.stopCode = &haupt.stopCode;
  a.stopAnforderung = &haupt.stopAnforderung;
  a.aktivitaet = &haupt.aktivitaet;
  a.ausstehenderText = &haupt.ausstehenderText;
  core::THauptForm* h = &haupt;
  a.abschnitt.betreten = [h] { h->KritischenAbschnittBetreten(); };
  a.abschnitt.verlassen = [h] { h->KritischenAbschnittVerlassen(); };
  HauptAnbindungSetzen(a);
}

void HauptAnbindungLoesen() { HauptAnbindungSetzen(HauptAnbindung{}); }

}  // namespace aufzeichnung
