#include "MesspunkteTabelle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GraDatei.h"
#include "GraScanner.h"
#include "Zeitstempel.h"

namespace analyse {

TabellenAusschnitt TabellenAusschnittBerechnen(std::int64_t start, std::int64_t anzahl, std::uint32_t satzAnzahl) {
  const std::int64_t c = satzAnzahl;
  std::int64_t n = std::max<std::int64_t>(start, 0);
  std::int64_t m = std::max<std::int64_t>(anzahl, 0);
  if (n >= c) n = std::max<std::int64_t>(c - 10, 0);
  if (n + m > c) m = c - n;
  return TabellenAusschnitt{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(m)};
}

int TabellenWertTyp(int datenTyp, bool normiert) { return datenTyp == 6 && normiert ? 5 : datenTyp; }

bool MesspunkteTabelle::Laden(const std::string& graPfad, TabellenAusschnitt a, int wertTyp) {
  saetze_.clear();
  vorigeZeit_.clear();
  kurz_ = false;
  hatAnfang_ = false;
  start_ = a.start;
  wertTyp_ = wertTyp;
  signale::GraKopf kopf;
  hatDateiAnfang_ = signale::GraDateiKopfLesen(graPfad, kopf) && kopf.hatErsten;
  if (hatDateiAnfang_) dateiAnfang_ = kopf.erster;
  signale::GraScanner scanner(graPfad);
  if (!scanner.Offen()) return false;
  const signale::GraSaetze b = scanner.Lesen(a.start, a.anzahl);
  const std::uint32_t gelesen = b.Anzahl();
  kurz_ = gelesen < a.anzahl;
  saetze_.resize(gelesen);
  vorigeZeit_.resize(gelesen);
  std::uint32_t vorige = kKeine;
  for (std::uint32_t i = 0; i < gelesen; ++i) {
    const signale::GraSatz s = b.Dekodiert(i);
    saetze_[i] = s;
    vorigeZeit_[i] = vorige;
    if (!signale::IstPause(s.sekunden)) {
      const std::uint32_t t = signale::SatzZeitMs(s.sekunden, s.millisekunden);
      if (!hatAnfang_) {
        hatAnfang_ = true;
        anfangMs_ = t;
      }
      vorige = t;
    }
  }
  return true;
}

std::string MesspunkteTabelle::Zelle(std::uint32_t zeile, int spalte) const {
  const signale::GraSatz& s = saetze_[zeile];
  const bool pause = signale::IstPause(s.sekunden);
  const std::uint32_t t = signale::SatzZeitMs(s.sekunden, s.millisekunden);
  char puffer[400];
  switch (spalte) {
    case 0:
      return std::to_string(zeile);
    case 1:
      return std::to_string(zeile % 30 * 15);
    case 2: {
      if (pause) return "Trigger=0";
      std::uint16_t tag, monat, jahr, stunde, minute, sekunde;
      core::SekundenZuDatum(s.sekunden, tag, monat, jahr, stunde, minute, sekunde);
      // The milliseconds take three digits as in the text export: 5 ms after the second is ".005".
      std::snprintf(puffer, sizeof puffer, "%02d.%02d.%02d %02d:%02d:%02d.%03d", tag, monat, jahr - 2000, stunde,
                    minute, sekunde, static_cast<int>(s.millisekunden));
      return puffer;
    }
    case 3:
      return pause ? std::string() : core::DauerText(t - anfangMs_);
    case 4:
      if (zeile == 0) return "-";
      if (pause) return "Trigger=0";
      return vorigeZeit_[zeile] == kKeine ? std::string() : core::DauerText(t - vorigeZeit_[zeile]);
    case 5:
      switch (wertTyp_) {
        case 4:
          return std::to_string(s.wert);
        case 6:
          return std::to_string(static_cast<std::int16_t>(s.wert & 0xFFFFu));
        case 5: {
          float f;
          std::memcpy(&f, &s.wert, sizeof f);
          std::snprintf(puffer, sizeof puffer, "%f", static_cast<double>(f));
          return puffer;
        }
        default:
          return std::to_string(static_cast<std::int32_t>(s.wert));
      }
    case 6:
      return std::to_string((std::uint64_t{start_} + zeile) * signale::kSatzGroesse);
    default:
      return {};
  }
}

bool MesspunkteTabelle::ZielZeit(std::uint32_t zeile, std::uint32_t& relMs) const {
  if (zeile >= saetze_.size() || !hatDateiAnfang_) return false;
  const signale::GraSatz& s = saetze_[zeile];
  if (signale::IstPause(s.sekunden)) return false;
  relMs = signale::RelativeZeit(s.sekunden, s.millisekunden, dateiAnfang_.sekunden, dateiAnfang_.millisekunden);
  return true;
}

std::int64_t MesspunkteTabelle::WertSuchen(const std::string& text) const {
  for (std::uint32_t i = 0; i < saetze_.size(); ++i) {
    if (Zelle(i, 5) == text) return i;
  }
  return -1;
}

}  // namespace analyse
