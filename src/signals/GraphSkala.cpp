// GraphClass: value texts, the minimum and maximum texts of the title, and the y scale.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "GraphClass.h"
#include "Umrechnung.h"

namespace signale {

// Index past the display buffer's loaded samples, including any index on an empty buffer, gives
// "*"; otherwise the stored value is formatted by the display type, in hex when Hex is set.
std::string GraphClass::WertText(std::uint32_t index) const {
  if (index >= anzeigeAnzahl_) return "*";
  return WertZuText(anzeige_[index].Wert, AnzeigeTyp(), Hex);
}

void GraphClass::MinMaxTexte(std::string& min, std::string& max) const {
  // Hidden and background signals, and a window still loading, leave both texts as the caller
  // passed them.
  if (!Visible || Hintergrund || (fenster_ && fenster_->Ladend())) return;
  char a[64], b[64];
  switch (AnzeigeTyp()) {
    case kTypBool:
      min = "FALSE";
      max = " TRUE";
      return;
    case kTypByte:
    case kTypWord:
    case kTypDint:
      // The hex width follows the declared type D, not the display type: a BYTE shows two digits,
      // a WORD four, and a DINT stays decimal even with Hex.
      if (Hex && D == kTypByte) {
        std::snprintf(a, sizeof a, "      Min: 0x%02X", static_cast<unsigned>(MinWert));
        std::snprintf(b, sizeof b, "      Max: 0x%02X", static_cast<unsigned>(MaxWert));
      } else if (Hex && D == kTypWord) {
        std::snprintf(a, sizeof a, "      Min: 0x%04X", static_cast<unsigned>(MinWert));
        std::snprintf(b, sizeof b, "      Max: 0x%04X", static_cast<unsigned>(MaxWert));
      } else {
        std::snprintf(a, sizeof a, "      Min: %d", MinWert);
        std::snprintf(b, sizeof b, "      Max: %d", MaxWert);
      }
      break;
    case kTypDword:
      std::snprintf(a, sizeof a, Hex ? "      Min: 0x%08X" : "      Min: %u", MinWertU);
      std::snprintf(b, sizeof b, Hex ? "      Max: 0x%08X" : "      Max: %u", MaxWertU);
      break;
    case kTypFloat:
      min = "      Min: " + FestkommaText(MinWertF);
      max = "      Max: " + FestkommaText(MaxWertF);
      return;
    case kTypInt:
      // Only the low 16 bits count, with their sign: MinWert 0x0000FFFF shows as -1.
      std::snprintf(a, sizeof a, "      Min: %d",
                    static_cast<int>(static_cast<std::int16_t>(MinWert & 0xFFFF)));
      std::snprintf(b, sizeof b, "      Max: %d",
                    static_cast<int>(static_cast<std::int16_t>(MaxWert & 0xFFFF)));
      break;
    default:
      // Any other type leaves both texts unchanged.
      return;
  }
  min = a;
  max = b;
}

void GraphClass::SkalierungBerechnen() {
  if (fenster_) {
    const BereichsTabelle& tab = fenster_->bereiche_;
    // Returns early when a range table exists and its shown index is at or past its count.
    if (tab.Anzahl() > 0 && tab.Angezeigt() >= tab.Anzahl()) return;
  }
  const double h = KurvenInnenRechteck.bottom - KurvenInnenRechteck.top;
  double d = 0;
  switch (AnzeigeTyp()) {
    case kTypBool:
      d = 1;
      break;
    case kTypByte:
    case kTypWord:
    case kTypInt:
    case kTypDint:
      // In 64 bits: the span of two DINT values does not fit 32.
      d = static_cast<double>(std::int64_t{MaxWert} - std::int64_t{MinWert});
      break;
    case kTypDword:
      d = static_cast<double>(std::int64_t{MaxWertU} - std::int64_t{MinWertU});
      break;
    case kTypFloat:
      d = MaxWertF - MinWertF;
      break;
    default:
      return;
  }
  // Pixels per value unit: an inner height of 100 with minimum 0 and maximum 50 gives 2.0; equal
  // limits, or a non-finite result, give 0.
  double neu = d != 0 ? h / d : 0.0;
  if (!std::isfinite(neu)) neu = 0.0;
  // The flag is only raised, and only on a real change.
  if (neu != YSkalierung) {
    YSkalierung = neu;
    SkalierungGeaendert = true;
  }
}

}  // namespace signale
