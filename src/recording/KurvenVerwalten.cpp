#include "KurvenVerwalten.h"

#include "Cp1252.h"
#include "Einstellungen.h"
#include "GraphClass.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "Symbole.h"
#include "TriggerEinstellungen.h"

namespace aufzeichnung {

namespace {

constexpr const char* kSonst = "Sonst";
constexpr const char* kSeitenSchluessel = "DlgKurvenVerwalten";

bool NurZiffern(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return s.find_first_not_of(' ', i) == std::string::npos;
  }
  return true;
}

}  // namespace

const char* KurvenVerwaltenHilfeSeite(int seite) {
  switch (seite) {
    case SeiteSignale:
      return "DialogMaintainSignals_Signals.htm";
    case SeiteEvents:
      return "DialogMaintainSignals_Events.htm";
    case SeiteBedingung:
      return "DialogMaintainSignals_Conditions.htm";
    case SeiteTrigger:
      return "DialogMaintainSignals_Trigger.htm";
    case SeiteSnapShot:
      return "DialogMaintainSignals_DefineSnapshots.htm";
    case SeiteSnapShotAuswerten:
      return "DialogMaintainSignals_EvaluateSnapshots.htm";
    case SeiteNotizen:
      return "DialogMaintainSignals_Comments.htm";
    default:
      return "";
  }
}

std::string AufzeichnungsModusZeile(const std::string& modusWert) {
  std::string wert = modusWert.substr(0, 50);
  if (wert.empty()) return {};
  std::string name;
  if (NurZiffern(wert)) {
    switch (DezimalLesen(wert)) {
      case 0:
        name = core::SprachText(1666);
        break;
      case 1:
        name = core::SprachText(1664);
        break;
      case 2:
        name = core::SprachText(1665);
        break;
      case 3:
        name = "Offline-Aufzeichnung";
        break;
      default:
        break;
    }
  }
  return core::SprachText(1663) + "   " + name;
}

std::string AufzeichnungsModusZeileLesen(const std::string& crvPfad) {
  return AufzeichnungsModusZeile(core::IniLesen("RECORDING", "Modus", platform::PfadFinden(crvPfad)));
}

std::string SignalListenOperand(const signale::GraphClass& k) { return signale::KurvenListenName(k); }

std::string SignalFeldBegrenzen(const std::string& text) {
  return signale::Utf8Kuerzen(text, signale::kTextFeldLaenge);
}

std::string NotizenPfad(const std::string& crvPfad) {
  const std::size_t schraeg = crvPfad.find_last_of('/');
  const std::size_t punkt = crvPfad.find_last_of('.');
  if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg))
    return crvPfad + ".rtf";
  return crvPfad.substr(0, punkt) + ".rtf";
}

int LetzteSeiteLesen(const std::string& crvPfad) {
  bool da = false;
  const std::string w = core::IniLesen(kSonst, kSeitenSchluessel, platform::PfadFinden(crvPfad), &da);
  if (!da || !NurZiffern(w)) return -1;
  const long long seite = DezimalLesen(w);
  return seite >= 0 && seite < kKurvenVerwaltenSeiten ? static_cast<int>(seite) : -1;
}

void LetzteSeiteSchreiben(const std::string& crvPfad, int seite) {
  core::IniSchreiben(kSonst, kSeitenSchluessel, std::to_string(seite), platform::PfadFinden(crvPfad));
}

}  // namespace aufzeichnung
