#include "TriggerEinstellungen.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Einstellungen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"

namespace aufzeichnung {

namespace {

constexpr const char* kTrigger = "Trigger";
constexpr const char* kCondition = "Condition";
constexpr const char* kConditionSel = "ConditionSel";
constexpr const char* kEventTypes = "EventTypes";

std::string Lesen(const std::string& sektion, const std::string& schluessel, const std::string& datei,
                  bool* gefunden) {
  return core::IniLesen(sektion, schluessel, datei, gefunden);
}

std::uint8_t Byte(long long w) { return static_cast<std::uint8_t>(std::clamp<long long>(w, 0, 255)); }
std::uint16_t Wort(long long w) { return static_cast<std::uint16_t>(std::clamp<long long>(w, 0, 65535)); }

void DatumLesen(const std::string& datei, const char* datumKey, const char* zeitKey, core::DatumUhrzeit& d) {
  bool da = false;
  const std::string datum = Lesen(kTrigger, datumKey, datei, &da);
  if (da) {
    d.tag = Byte(core::TagAusDatumText(datum));
    d.monat = Byte(core::MonatAusDatumText(datum));
    d.jahr = Wort(2000LL + core::JahrAusDatumText(datum));
  }
  const std::string zeit = Lesen(kTrigger, zeitKey, datei, &da);
  if (da) {
    d.stunde = Byte(core::StundeAusZeitText(zeit));
    d.minute = Byte(core::MinuteAusZeitText(zeit));
  }
}

std::string Schluessel(int n) { return "C" + std::to_string(n); }

}  // namespace

long long DezimalLesen(const std::string& text) { return core::DezimalZahlLesen(text); }

void TriggerSektionLesen(const std::string& crvPfad, TriggerEinstellungen& t) {
  const std::string datei = platform::PfadFinden(crvPfad);
  bool da = false;
  std::string w = Lesen(kTrigger, "StartType", datei, &da);
  t.startTyp = da ? Byte(DezimalLesen(w)) : 2;
  w = Lesen(kTrigger, "StartB", datei, &da);
  t.startB = da && DezimalLesen(w) != 0;
  DatumLesen(datei, "StartDate", "StartTime", t.start);
  w = Lesen(kTrigger, "StopType", datei, &da);
  t.stopTyp = da ? Byte(DezimalLesen(w)) : 2;
  w = Lesen(kTrigger, "StopB", datei, &da);
  t.stopB = da ? static_cast<std::int32_t>(std::clamp<long long>(DezimalLesen(w), INT32_MIN, INT32_MAX)) : 0;
  DatumLesen(datei, "StopDate", "StopTime", t.stopp);
  w = Lesen(kTrigger, "StopDelay", datei, &da);
  if (da) {
    const std::string rate = Lesen(kTrigger, "StopDelayRate", datei, nullptr);
    std::uint32_t s = 0;
    t.stopDelayUngueltig = !StopDelaySekunden(w, DezimalLesen(rate) == 1 ? 1 : 0, &s);
    t.stopDelay = t.stopDelayUngueltig ? 0 : s;
  }
}

void EreignisSektionenLesen(const std::string& crvPfad, TriggerEinstellungen& t, int zeilen) {
  const std::string datei = platform::PfadFinden(crvPfad);
  const std::string syntax = Lesen(kTrigger, "AWLSyntax", datei, nullptr);
  t.englischeSyntax = !syntax.empty() && syntax[0] == 'e';
  zeilen = std::clamp(zeilen, 0, kEreignisZeilen);
  for (int n = 1; n <= zeilen; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    std::string text = Lesen(kCondition, Schluessel(n), datei, nullptr);
    if (text.size() > kEreignisTextLaenge) text.resize(kEreignisTextLaenge);
    t.ereignisText[i] = text;
    t.bedingungsWahl[i] = Byte(DezimalLesen(Lesen(kConditionSel, Schluessel(n), datei, nullptr)));
    t.ereignisTyp[i] = Byte(DezimalLesen(Lesen(kEventTypes, Schluessel(n), datei, nullptr)));
  }
}

bool TriggerEinstellungenLaden(const std::string& crvPfad, TriggerEinstellungen& t) {
  EreignisSektionenLesen(crvPfad, t);
  TriggerSektionLesen(crvPfad, t);
  return true;
}

std::string DatumFeldText(const core::DatumUhrzeit& d) {
  char b[48];
  std::snprintf(b, sizeof b, "%02d.%02d.%02d", d.tag, d.monat, static_cast<int>(d.jahr) - 2000);
  return b;
}

std::string ZeitFeldText(const core::DatumUhrzeit& d) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d", d.stunde, d.minute);
  return b;
}

StopDelayAnzeige StopDelayFuerAnzeige(std::uint32_t sekunden) {
  if (sekunden > 60 && sekunden % 60 == 0) return {sekunden / 60, 1};
  return {sekunden, 0};
}

bool StopDelaySekunden(const std::string& text, int einheit, std::uint32_t* sekunden) {
  long long w = DezimalLesen(text);
  if (w < 0) return false;
  if (einheit == 1) w = w > LLONG_MAX / 60 ? LLONG_MAX : w * 60;
  if (w > static_cast<long long>(kMaxStopDelaySekunden)) return false;
  *sekunden = static_cast<std::uint32_t>(w);
  return true;
}

bool StopDelayPruefen(const TriggerEinstellungen& t) {
  if (!t.stopDelayUngueltig) return true;
  core::FehlerMeldungNr(9760, kMaxStopDelaySekunden);
  return false;
}

void TriggerSektionSchreiben(const std::string& crvPfad, const TriggerFelder& f) {
  const std::string datei = platform::PfadFinden(crvPfad);
  core::IniSchreiben(kTrigger, "StartType", std::to_string(f.startTyp), datei);
  core::IniSchreiben(kTrigger, "StartB", f.startB ? "1" : "0", datei);
  core::IniSchreiben(kTrigger, "StartDate", f.startDatum, datei);
  core::IniSchreiben(kTrigger, "StartTime", f.startZeit, datei);
  core::IniSchreiben(kTrigger, "StopType", std::to_string(f.stopTyp), datei);
  core::IniSchreiben(kTrigger, "StopB", std::to_string(f.stopB), datei);
  core::IniSchreiben(kTrigger, "StopDate", f.stopDatum, datei);
  core::IniSchreiben(kTrigger, "StopTime", f.stopZeit, datei);
  core::IniSchreiben(kTrigger, "StopDelay", f.stopDelay, datei);
  core::IniSchreiben(kTrigger, "StopDelayRate", std::to_string(f.stopDelayEinheit), datei);
  core::IniSchreiben(kTrigger, "AWLSyntax", f.englischeSyntax ? "e" : "d", datei);
}

void EreignisZeileSchreiben(const std::string& crvPfad, int n, const std::string& text, int bedingung,
                            int typ) {
  const std::string datei = platform::PfadFinden(crvPfad);
  core::IniSchreiben(kCondition, Schluessel(n), text, datei);
  if (bedingung >= 0) core::IniSchreiben(kConditionSel, Schluessel(n), std::to_string(bedingung), datei);
  if (typ >= 0) core::IniSchreiben(kEventTypes, Schluessel(n), std::to_string(typ), datei);
}

}  // namespace aufzeichnung
