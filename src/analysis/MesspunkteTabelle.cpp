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

MesspunkteTabelle::MesspunkteTabelle() = default;
MesspunkteTabelle::~MesspunkteTabelle() = default;

bool MesspunkteTabelle::Laden(const std::string& graPfad, TabellenAusschnitt a, int wertTyp) {
  datei_.reset();
  block_.clear();
  zeilen_ = 0;
  kurz_ = false;
  anfangMs_ = 0;
  start_ = a.start;
  wertTyp_ = wertTyp;
  signale::GraKopf kopf;
  hatDateiAnfang_ = signale::GraDateiKopfLesen(graPfad, kopf) && kopf.hatErsten;
  if (hatDateiAnfang_) dateiAnfang_ = kopf.erster;
  auto datei = std::make_unique<signale::GraScanner>(graPfad, kBlockZeilen, false);
  if (!datei->Offen()) return false;
  // The rows are the records present now (value files only grow); the file stays open, so the
  // rows stay readable whatever happens to its name meanwhile.
  const std::uint64_t vorhanden = datei->SatzAnzahl() > a.start ? datei->SatzAnzahl() - a.start : 0;
  zeilen_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(vorhanden, a.anzahl));
  kurz_ = zeilen_ < a.anzahl;
  datei_ = std::move(datei);
  // Column 3 counts from the first non-marker row.
  for (std::uint32_t i = 0; i < zeilen_; ++i) {
    const signale::GraSatz s = Satz(i);
    if (!signale::IstPause(s.sekunden)) {
      anfangMs_ = signale::SatzZeitMs(s.sekunden, s.millisekunden);
      break;
    }
  }
  return true;
}

signale::GraSatz MesspunkteTabelle::Satz(std::uint32_t zeile) const {
  if (zeile - blockErste_ >= block_.size()) {
    block_.clear();
    blockErste_ = zeile / kBlockZeilen * kBlockZeilen;
    if (datei_) {
      const std::uint32_t n = std::min(kBlockZeilen, zeilen_ - blockErste_);
      const signale::GraSaetze b = datei_->Lesen(std::uint64_t{start_} + blockErste_, n);
      block_.resize(b.Anzahl());
      for (std::uint32_t i = 0; i < b.Anzahl(); ++i) block_[i] = b.Dekodiert(i);
    }
    if (zeile - blockErste_ >= block_.size()) return signale::GraSatz{signale::kPauseSekunden, 0xFFFF, 0};
  }
  return block_[zeile - blockErste_];
}

std::uint32_t MesspunkteTabelle::VorigeZeit(std::uint32_t zeile) const {
  while (zeile > 0) {
    const signale::GraSatz s = Satz(--zeile);
    if (!signale::IstPause(s.sekunden)) return signale::SatzZeitMs(s.sekunden, s.millisekunden);
  }
  return kKeine;
}

std::string MesspunkteTabelle::Zelle(std::uint32_t zeile, int spalte) const {
  const signale::GraSatz s = Satz(zeile);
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
      {
        const std::uint32_t vorige = VorigeZeit(zeile);
        return vorige == kKeine ? std::string() : core::DauerText(t - vorige);
      }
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
  if (zeile >= zeilen_ || !hatDateiAnfang_) return false;
  const signale::GraSatz s = Satz(zeile);
  if (signale::IstPause(s.sekunden)) return false;
  relMs = signale::RelativeZeit(s.sekunden, s.millisekunden, dateiAnfang_.sekunden, dateiAnfang_.millisekunden);
  return true;
}

std::int64_t MesspunkteTabelle::WertSuchen(const std::string& text) const {
  for (std::uint32_t i = 0; i < zeilen_; ++i) {
    if (Zelle(i, 5) == text) return i;
  }
  return -1;
}

}  // namespace analyse
