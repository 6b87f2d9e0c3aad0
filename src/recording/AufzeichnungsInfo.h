#pragma once
// What the recording information window shows while a recording runs: whether values are being
// stored, under which condition the recording starts and how it ends, and the date and time. The
// window timer of the recording signal window builds the state each tick; the window
// (AufzeichnungsInfoDlg.h) only shows the texts computed here.
#include <cstdint>
#include <string>

#include "TriggerEinstellungen.h"
#include "Zeitstempel.h"

namespace aufzeichnung {

// Colours of the state label (0x00BBGGRR).
inline constexpr std::uint32_t kInfoFarbeSpeichert = 0x0000FF00;  // green
inline constexpr std::uint32_t kInfoFarbeWartet = 0x00C0C0C0;     // silver

struct AufzeichnungsInfoStand {
  TriggerEinstellungen trigger;  // the settings the recording runs with
  std::uint32_t modus = 0;       // AufzeichnungsModus
  bool triggerAn = false;        // values are being stored (the recording's trigger state)
  core::DatumUhrzeit jetzt{};    // the current date and time (InfoUhrzeitJetzt)
};

struct AufzeichnungsInfoTexte {
  std::string status;  // lStatusAufzeichnung
  std::uint32_t statusFarbe = kInfoFarbeWartet;
  std::string startInfo;     // lAufzeichnungsStartInfo
  std::string stopInfo;      // lAufzeichnungsStopInfo
  std::string datumUhrzeit;  // lDatumUhrzeit

  friend bool operator==(const AufzeichnungsInfoTexte&, const AufzeichnungsInfoTexte&) = default;
};

// The current date and time from the utility library's clock (what lDatumUhrzeit shows).
core::DatumUhrzeit InfoUhrzeitJetzt();

// "dd.mm.yyyy hh:mm", the start and stop times as the window shows them.
std::string InfoZeitText(const core::DatumUhrzeit& d);

// The texts of one refresh:
// - state: text 1149 on silver while the trigger is off, else text 1147 (1148 in a cycle-exact
//   mode) on green;
// - start: the parts joined by "/": text 1150 when the statement-list trigger is used, then the
//   start date and time for start type 1 or text 1151 for start type 2; text 1152 when no part;
// - stop: text 1150 when a stop condition (1 or above) is set, then the stop date and time for
//   stop type 1, else text 1152;
// - date and time: "dd.mm.yyyy hh:mm:ss".
AufzeichnungsInfoTexte AufzeichnungsInfoRechnen(const AufzeichnungsInfoStand& s);

}  // namespace aufzeichnung
