#pragma once
// The help wizard of the main window: from what is open it picks a state, and for each state the
// clickable steps it offers (a language text and an action code each).
#include <vector>

namespace core {

// What the wizard looks at.
struct HilfeWizardLage {
  bool projektOffen = false;
  bool baumLeer = true;             // the project tree has no entries
  bool aktivesFenster = false;      // a signal window is active
  bool fensterHatSignale = false;   // ... and has signals
  bool fensterZeichnetAuf = false;  // ... and records
};

// 1 no project, 2 empty tree, 5 no active window, 3 window without signals, 6 window records,
// 4 window with signals (the first rule that matches, in this order).
int HilfeWizardZustandBestimmen(const HilfeWizardLage& lage);

// Action codes of the wizard's steps.
enum HilfeWizardAktion {
  kWizardLetztesProjekt = 1,    // open the project opened last
  kWizardProjektDialog = 2,     // the project dialog
  kWizardNeuesProjekt = 3,      // the project dialog, asking for a new project at once
  kWizardNeuesFenster = 4,      // a new signal window
  kWizardVerbindungen = 5,      // manage connections
  kWizardNeuesSignal = 6,       // a new signal in the active window
  kWizardSignaleVerwalten = 7,  // manage the active window's signals
  kWizardTextLabel = 8,         // a new text label in the active window
  kWizardGeheZuKommentar = 9,   // the active window's go-to-comment dialog
  kWizardProjektSchliessen = 10,
  kWizardFensterOeffnenInfo = 11,  // how a signal window is opened
  kWizardVerbergen = 100,          // hide the panel
  kWizardFensterWiederOeffnen = 101,  // reopen the windows open at the last close
};

struct HilfeWizardSchritt {
  int textNr;
  int aktion;
};
// The steps of a state in their order; step 1 only when the last project's file exists.
std::vector<HilfeWizardSchritt> HilfeWizardSchritte(int zustand, bool letztesProjektVorhanden);

// The top edge of the step at `index` in the panel.
inline int HilfeWizardOben(int index) { return 56 + 50 * index; }

}  // namespace core
