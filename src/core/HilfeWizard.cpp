#include "HilfeWizard.h"

namespace core {

int HilfeWizardZustandBestimmen(const HilfeWizardLage& lage) {
  if (!lage.projektOffen) return 1;
  if (lage.baumLeer) return 2;
  if (!lage.aktivesFenster) return 5;
  if (!lage.fensterHatSignale) return 3;
  if (lage.fensterZeichnetAuf) return 6;
  return 4;
}

std::vector<HilfeWizardSchritt> HilfeWizardSchritte(int zustand, bool letztesProjektVorhanden) {
  std::vector<HilfeWizardSchritt> s;
  switch (zustand) {
    case 1:
      if (letztesProjektVorhanden) s.push_back({1111, kWizardLetztesProjekt});
      s.push_back({1112, kWizardProjektDialog});
      s.push_back({1113, kWizardNeuesProjekt});
      break;
    case 2:
      s = {{1114, kWizardNeuesFenster}, {1030, kWizardVerbindungen}};
      break;
    case 3:
      s = {{1115, kWizardNeuesSignal}, {1030, kWizardVerbindungen}};
      break;
    case 4:
      s = {{1115, kWizardNeuesSignal}, {1024, kWizardSignaleVerwalten}, {1030, kWizardVerbindungen},
           {1114, kWizardNeuesFenster}, {1116, kWizardTextLabel},        {1117, kWizardGeheZuKommentar}};
      break;
    case 5:
      s = {{1119, kWizardFensterOeffnenInfo}, {1677, kWizardFensterWiederOeffnen},
           {1114, kWizardNeuesFenster}, {1112, kWizardProjektDialog}};
      break;
    case 6:
      s = {{1024, kWizardSignaleVerwalten}};
      break;
    default:
      break;
  }
  if (zustand != 1 && zustand != 6) s.push_back({1014, kWizardProjektSchliessen});
  s.push_back({1120, kWizardVerbergen});
  return s;
}

}  // namespace core
