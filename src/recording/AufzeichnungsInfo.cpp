/*
 * Turns a snapshot of the recording's trigger settings, mode, trigger state and time into the four
 * label texts and the status colour of the recording information window. AufzeichnungsInfoRechnen
 * reads no clock itself: the caller passes the time, taken from InfoUhrzeitJetzt.
 */
#include "AufzeichnungsInfo.h"

#include <cstdio>

#include "AufzeichnungsFenster.h"
#include "Brasko.h"
#include "Sprachen.h"

namespace aufzeichnung {

namespace {

// A "/" goes only between parts, so appending "A" and then "B" to an empty string gives "A/B".
void Anfuegen(std::string& ziel, const std::string& teil) {
  if (!ziel.empty()) ziel += '/';
  ziel += teil;
}

}  // namespace

core::DatumUhrzeit InfoUhrzeitJetzt() {
  const platform::SystemZeitpunkt z = platform::SystemUhrLesen();
  core::DatumUhrzeit d;
  d.tag = static_cast<std::uint8_t>(z.tag);
  d.monat = static_cast<std::uint8_t>(z.monat);
  d.jahr = z.jahr;
  d.stunde = static_cast<std::uint8_t>(z.stunde);
  d.minute = static_cast<std::uint8_t>(z.minute);
  d.sekunde = static_cast<std::uint8_t>(z.sekunde);
  return d;
}

std::string InfoZeitText(const core::DatumUhrzeit& d) {
  char b[64];
  std::snprintf(b, sizeof b, "%02u.%02u.%04u %02u:%02u", unsigned{d.tag}, unsigned{d.monat}, unsigned{d.jahr},
                unsigned{d.stunde}, unsigned{d.minute});
  return b;
}

AufzeichnungsInfoTexte AufzeichnungsInfoRechnen(const AufzeichnungsInfoStand& s) {
  AufzeichnungsInfoTexte r;
  const TriggerEinstellungen& t = s.trigger;
  if (!s.triggerAn) {
    r.status = core::SprachText(1149);
    r.statusFarbe = kInfoFarbeWartet;
  } else {
    r.status = core::SprachText(IstZyklusgenau(s.modus) ? 1148 : 1147);
    r.statusFarbe = kInfoFarbeSpeichert;
  }

  if (t.startB) Anfuegen(r.startInfo, core::SprachText(1150));
  if (t.startTyp == 1) Anfuegen(r.startInfo, InfoZeitText(t.start));
  if (t.startTyp == 2) Anfuegen(r.startInfo, core::SprachText(1151));
  // Example: with startB off and startTyp 0 no part is added, so the text falls back to 1152.
  if (r.startInfo.empty()) r.startInfo = core::SprachText(1152);

  // The dialog writes -1 for "no stop condition"; only a condition number counts.
  if (t.stopB >= 1) Anfuegen(r.stopInfo, core::SprachText(1150));
  // A second part is always added. With stopB 2 and stopTyp 0 the text reads "1150/1152"; with
  // stopB -1 only the time or 1152 remains.
  Anfuegen(r.stopInfo, t.stopTyp == 1 ? InfoZeitText(t.stopp) : core::SprachText(1152));

  char b[64];
  // Unlike InfoZeitText, this line also shows the seconds.
  std::snprintf(b, sizeof b, "%02u.%02u.%04u %02u:%02u:%02u", unsigned{s.jetzt.tag}, unsigned{s.jetzt.monat},
                unsigned{s.jetzt.jahr}, unsigned{s.jetzt.stunde}, unsigned{s.jetzt.minute},
                unsigned{s.jetzt.sekunde});
  r.datumUhrzeit = b;
  return r;
}

}  // namespace aufzeichnung
