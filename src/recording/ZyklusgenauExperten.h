#pragma once
// What the expert settings dialog of the cycle-exact recordings decides without widgets: the
// values it shows and the checks of its OK button. The dialog only copies between its controls and
// these structures.
#include <cstdint>
#include <string>
#include <vector>

#include "Kurvenfenster.h"

namespace aufzeichnung {

// The dialog's controls as texts and flags.
struct ExpertenEingaben {
  std::string fcNummer, dbNummer, ringGroesse, restSpeicher, datenDBs;
  int offlineRingIndex = 0;  // list entry "1".."20"
  bool komprimieren = false;
  bool dauerAn = false;
  std::string uhrzeit;       // "hh:mm"
  bool lifeByteAktiv = false;
  std::string lifeByte;      // "MB<n>"
  bool opProtokoll = false;  // mode 0
};

// The controls filled from the window's settings for `modus`.
ExpertenEingaben ExpertenEingabenAus(std::uint32_t modus, const signale::KurvenfensterEinstellungen& e,
                                     const signale::DauerAufzeichnung& dauer, bool opProtokoll);

// A time of hours and minutes as the roll-over compares it: hour 0-23, minute 0-59, a ':', no
// blank at the start or after the ':'.
bool UhrzeitPruefen(const std::string& text, int* stunde, int* minute);

// OK: takes the values over into `e`, `dauer` and `*opProtokoll` (mode 0) and gives the texts of
// the fields refused, in order; the dialog closes only when none was.
struct ExpertenErgebnis {
  std::vector<int> fehler;
  bool opGeaendert = false;  // mode 0: the read protocol was taken over
};
ExpertenErgebnis ExpertenUebernehmen(std::uint32_t modus, const ExpertenEingaben& ein,
                                     signale::KurvenfensterEinstellungen& e, signale::DauerAufzeichnung& dauer,
                                     bool* opProtokoll);

}  // namespace aufzeichnung
