#include "PcAdapterRahmen.h"

namespace platform::komm {

std::vector<std::uint8_t> PcAdapterRahmen(std::span<const std::uint8_t> inhalt) {
  std::vector<std::uint8_t> r;
  r.reserve(inhalt.size() + inhalt.size() / 8 + 3);
  std::uint8_t bcc = 0;
  for (std::uint8_t b : inhalt) {
    r.push_back(b);
    bcc ^= b;
    if (b == kDle) {
      r.push_back(kDle);
      bcc ^= kDle;
    }
  }
  r.push_back(kDle);
  r.push_back(kEtx);
  bcc ^= kDle ^ kEtx;
  r.push_back(bcc);
  return r;
}

void PcAdapterLeser::Neu() {
  z_ = Z::Daten;
  bcc_ = 0;
  inhalt_.clear();
}

PcAdapterLeser::Stand PcAdapterLeser::Byte(std::uint8_t b) {
  switch (z_) {
    case Z::Daten:
      bcc_ ^= b;
      if (b == kDle) {
        z_ = Z::NachDle;
      } else {
        inhalt_.push_back(b);
      }
      return Stand::Weiter;
    case Z::NachDle:
      bcc_ ^= b;
      if (b == kDle) {
        inhalt_.push_back(kDle);
        z_ = Z::Daten;
      } else if (b == kEtx) {
        z_ = Z::Bcc;
      } else {
        // Not a frame as the link builds them: the rest up to its DLE ETX and BCC is dropped.
        z_ = Z::Verwerfen;
      }
      return Stand::Weiter;
    case Z::Bcc: {
      const bool gut = b == bcc_ && !inhalt_.empty();
      z_ = Z::Daten;
      bcc_ = 0;
      return gut ? Stand::Fertig : Stand::Falsch;
    }
    case Z::Verwerfen:
      if (b == kDle) z_ = Z::VerwerfenDle;
      return Stand::Weiter;
    case Z::VerwerfenDle:
      z_ = b == kEtx ? Z::VerwerfenBcc : Z::Verwerfen;
      return Stand::Weiter;
    case Z::VerwerfenBcc:
      Neu();
      return Stand::Falsch;
  }
  return Stand::Falsch;
}

}  // namespace platform::komm
