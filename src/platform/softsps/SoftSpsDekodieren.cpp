// SoftSps: decoding MC7 code into the instruction list that a cycle runs.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "AwlUebersetzer.h"
#include "SoftSps.h"
#include "SoftSpsIntern.h"

namespace platform::softsps::intern {

using Befehl = SoftSps::Befehl;
using detail::Art;

std::uint16_t Wort(const std::uint8_t* c, std::size_t bytes, std::size_t i) {
  return i + 1 < bytes ? static_cast<std::uint16_t>(c[i] << 8 | c[i + 1]) : 0;
}

namespace {

// The parameter list of a call: the jump at `sprung` (700B J) passes over J words counted from
// itself, that is over (J - 2) / 2 pointers of two words. Sets the first pointer's byte position
// and the count; the length from `pos` to the end of the list, 0 for a malformed list.
std::size_t ParameterListe(const std::uint8_t* c, std::size_t n, std::size_t pos, std::size_t sprung, Befehl* b) {
  if (Wort(c, n, sprung) != 0x700B) return 0;
  const std::uint16_t j = Wort(c, n, sprung + 2);
  if (j < 2 || j % 2 || (j - 2) / 2 > 255) return 0;
  b->wert = static_cast<std::uint32_t>(sprung + 4);
  b->breite = static_cast<std::uint8_t>((j - 2) / 2);
  return sprung - pos + 2 * static_cast<std::size_t>(j);
}

// The logic operations of bit checks in the order the indirect forms number them (U UN O ON X XN),
// and the writing ones (S R = . FP FN).
constexpr Art kBitSchreibend[] = {Art::Setzen, Art::Ruecksetzen, Art::Zuw, Art::Nop, Art::FP, Art::FN};

}  // namespace

std::size_t Dekodieren(const std::uint8_t* c, std::size_t n, std::size_t pos, Befehl* b,
                       std::int32_t* sprungWorte) {
  std::uint8_t b0 = c[pos], b1 = c[pos + 1];
  std::uint16_t w2 = Wort(c, n, pos + 2);
  std::uint32_t d2 = static_cast<std::uint32_t>(w2) << 16 | Wort(c, n, pos + 4);
  auto bitOperand = [&](Art art, std::uint8_t fkt) -> std::size_t {
    std::uint8_t bereich = (b1 >> 4) & 7;  // inputs, outputs, flags, DBX, DIX, local data
    if (bereich < 1 || bereich > 6) return 0;
    b->art = art;
    b->fkt = fkt;
    b->bereich = bereich;
    b->bit = b1 & 7;
    b->adresse = w2;
    return 4;
  };
  auto zeitZaehler = [&](Art art, std::uint8_t fkt, std::uint32_t nummer, std::size_t laenge) {
    b->art = art;
    b->fkt = fkt;
    b->adresse = nummer;
    return nummer < 256 ? laenge : 0;
  };
  auto schieben = [&](std::uint8_t fkt, std::uint8_t hoechstens) -> std::size_t {
    if (b1 > hoechstens) return 0;
    b->art = Art::Schieben;
    b->fkt = fkt;
    b->bit = 1;  // the count is the operand, not ACCU 2-LL
    b->wert = b1;
    return 2;
  };
  // 51/58/59 xy: bit operations through a pointer in MD/DBD/DID/LD (area in x, B-E negated),
  // on the area in y (9-E: the second operation of the pair).
  auto speicherBit = [&]() -> std::size_t {
    const std::uint8_t h = b1 >> 4, l = b1 & 0x0F;
    const bool negiert = h >= 0xB, zweite = l >= 9;
    const std::uint8_t zeigerBereich = h & 7, bereich = l & 7;
    if (zeigerBereich < kM || zeigerBereich > kL || bereich < 1 || bereich > 6) return 0;
    if (b0 == 0x51) {
      b->art = Art::Bit;
      b->fkt = zweite ? (negiert ? kON : kO) : (negiert ? kUN : kU);
    } else if (b0 == 0x58) {
      if (zweite) {
        b->art = negiert ? Art::Ruecksetzen : Art::Setzen;
      } else {
        b->art = Art::Bit;
        b->fkt = negiert ? kXN : kX;
      }
    } else {
      if (!zweite && negiert) return 0;
      b->art = zweite ? (negiert ? Art::FN : Art::FP) : Art::Zuw;
    }
    b->bereich = bereich;
    b->modus = detail::Modus::Speicher;
    b->fkt = b->art == Art::Bit ? b->fkt : 0;
    b->bit = zeigerBereich;  // where the pointer lies (kept apart from fkt, the logic operation)
    b->adresse = w2;
    return 4;
  };
  // The short forms of byte addresses up to 127 (255 for flags): L/T of EB/AB, EW/AW, ED/AD, MB,
  // MW, MD, and the bit operations on M (80-B7) and on E/A (C0-F7; A with the address + 128).
  switch (b0) {
    case 0x0A: case 0x0B: case 0x12: case 0x13: case 0x1A: case 0x1B:
      b->art = b0 & 1 ? Art::Transfer : Art::Laden;
      b->breite = b0 < 0x10 ? 1 : b0 < 0x18 ? 2 : 4;
      b->bereich = kM;
      b->adresse = b1;
      return 2;
    case 0x4A: case 0x4B: case 0x52: case 0x53: case 0x5A: case 0x5B:
      b->art = b0 & 1 ? Art::Transfer : Art::Laden;
      b->breite = b0 < 0x50 ? 1 : b0 < 0x58 ? 2 : 4;
      b->bereich = b1 & 0x80 ? kA : kE;
      b->adresse = b1 & 0x7F;
      return 2;
    default:
      break;
  }
  if (b0 >= 0x80 && b0 <= 0xF7 && (b0 < 0xB8 || b0 >= 0xC0)) {
    static constexpr std::int8_t kKurzBit[7] = {kU, kO, -1, -1, kUN, kON, -2};  // -1 S/=, -2 R by row
    const std::uint8_t reihe = static_cast<std::uint8_t>(((b0 - (b0 >= 0xC0 ? 0xC0 : 0x80)) >> 3));
    const bool merker = b0 < 0xB8;
    switch (reihe) {
      case 0: case 1: case 4: case 5:
        b->art = Art::Bit;
        b->fkt = static_cast<std::uint8_t>(kKurzBit[reihe]);
        break;
      case 2: b->art = Art::Setzen; break;
      case 3: b->art = Art::Zuw; break;
      default: b->art = Art::Ruecksetzen; break;
    }
    b->bit = b0 & 7;
    b->bereich = merker ? kM : (b1 & 0x80 ? kA : kE);
    b->adresse = merker ? b1 : (b1 & 0x7F);
    return 2;
  }
  bool neg = (b1 & 0x80) != 0;
  switch (b0) {
    case 0x10: b->art = Art::Nop; return 2;  // BLD: a display mark for the programming tools
    case 0x20:  // AUF DB n (n < 256)
      b->art = Art::Auf;
      b->bereich = kDB;
      b->adresse = b1;
      return 2;
    case 0x00: if (b1 == 0) return 2; return bitOperand(Art::Bit, neg ? kUN : kU);
    case 0x01: if (b1 == 0) { b->art = Art::Wandeln; b->fkt = 0; return 2; }
               return bitOperand(Art::Bit, neg ? kON : kO);
    case 0x05: if (b1 == 0) { b->art = Art::BEB; return 2; } return bitOperand(Art::Bit, neg ? kXN : kX);
    case 0x09: if (b1 == 0) { b->art = Art::Wandeln; b->fkt = 1; return 2; }
               return bitOperand(neg ? Art::Ruecksetzen : Art::Setzen, 0);
    case 0x49: if (b1 == 0) { b->art = Art::WortLogik; b->fkt = 1; return 2; }
               return bitOperand(neg ? Art::FN : Art::FP, 0);
    case 0x41: if (b1 == 0) { b->art = Art::WortLogik; b->fkt = 0; return 2; }
               return neg ? 0 : bitOperand(Art::Zuw, 0);
    case 0x51: if (b1 == 0) { b->art = Art::WortLogik; b->fkt = 2; return 2; } return speicherBit();
    case 0x79:
      if (b1 == 0) { b->art = Art::ArithI; b->fkt = 0; return 2; }
      {  // bit operations through AR1 (low nibble 0-5) or AR2 (8-D); area + 8 for S R = FP FN
        const std::uint8_t k = b1 & 7, h = b1 >> 4;
        const std::uint8_t bereich = h & 7;
        if (k > 5 || bereich < 1 || bereich > 6) return 0;
        if (h < 8) {
          b->art = Art::Bit;
          b->fkt = k;
        } else {
          b->art = kBitSchreibend[k];
          if (b->art == Art::Nop) return 0;
        }
        b->bereich = bereich;
        b->modus = b1 & 8 ? detail::Modus::Ar2Intern : detail::Modus::Ar1Intern;
        b->wert = w2;
        return 4;
      }
    case 0x59: if (b1 == 0) { b->art = Art::ArithI; b->fkt = 1; return 2; } return speicherBit(); return 0;
    case 0x02: return zeitZaehler(Art::LadenZeit, 0, b1, 2);
    case 0x0C: return zeitZaehler(Art::LadenZeitBcd, 0, b1, 2);
    case 0x04: return zeitZaehler(Art::ZeitFreigabe, 0, b1, 2);
    case 0x34: return zeitZaehler(Art::ZeitStart, 0, b1, 2);  // SI
    case 0x1C: return zeitZaehler(Art::ZeitStart, 1, b1, 2);  // SV
    case 0x24: return zeitZaehler(Art::ZeitStart, 2, b1, 2);  // SE
    case 0x2C: return zeitZaehler(Art::ZeitStart, 3, b1, 2);  // SS
    case 0x14: return zeitZaehler(Art::ZeitStart, 4, b1, 2);  // SA
    case 0x3C: return zeitZaehler(Art::ZeitRuecksetzen, 0, b1, 2);
    case 0xF8: return zeitZaehler(Art::BitZeit, kU, b1, 2);
    case 0xFC: return zeitZaehler(Art::BitZeit, kUN, b1, 2);
    case 0xF9: return zeitZaehler(Art::BitZeit, kO, b1, 2);
    case 0xFD: return zeitZaehler(Art::BitZeit, kON, b1, 2);
    case 0x42: return zeitZaehler(Art::LadenZaehler, 0, b1, 2);
    case 0x4C: return zeitZaehler(Art::LadenZaehlerBcd, 0, b1, 2);
    case 0x6C: return zeitZaehler(Art::ZaehlerVor, 0, b1, 2);
    case 0x54: return zeitZaehler(Art::ZaehlerRueck, 0, b1, 2);
    case 0x5C: return zeitZaehler(Art::ZaehlerSetzen, 0, b1, 2);
    case 0x7C: return zeitZaehler(Art::ZaehlerRuecksetzen, 0, b1, 2);
    case 0xB8: return zeitZaehler(Art::BitZaehler, kU, b1, 2);
    case 0xB9: return zeitZaehler(Art::BitZaehler, kO, b1, 2);
    case 0x11: b->art = Art::Inc; b->wert = b1; return 2;
    case 0x61: return schieben(0, 15);  // SLW n
    case 0x69: return schieben(1, 15);  // SRW n
    case 0x29: return schieben(3, 32);  // SLD n
    case 0x71: return schieben(5, 32);  // SSD n
    case 0x64: return schieben(6, 32);  // RLD n
    case 0x74: return schieben(7, 32);  // RRD n
    case 0x58:
      if (b1 != 0) return speicherBit();
      b->art = Art::PlusKonst;  // + <INT>
      b->fkt = 0;
      b->wert = w2;
      return 4;
    case 0x19: b->art = Art::Dec; b->wert = b1; return 2;
    case 0x21: case 0x31: case 0x39: {
      if (b1 < 0x20 || b1 > 0xC0 || (b1 & 0x1F)) return 0;
      b->art = b0 == 0x21 ? Art::VglI : b0 == 0x31 ? Art::VglR : Art::VglD;
      b->fkt = static_cast<std::uint8_t>(b1 >> 5);  // 1 >, 2 <, 3 <>, 4 ==, 5 >=, 6 <=
      return 2;
    }
    case 0x28: b->art = Art::LadenKonst; b->wert = b1; return 2;
    case 0x30:
      if (b1 != 0x02 && b1 != 0x03 && b1 != 0x05 && b1 != 0x06 && b1 != 0x07 && b1 != 0x08 && b1 != 0x0C) {
        return 0;
      }
      b->art = Art::LadenKonst;
      b->wert = w2;  // an INT constant is 16 bits: ACCU 1-H becomes 0 (ITD widens it)
      return 4;
    case 0x38:
      if (b1 < 0x01 || b1 > 0x09 || b1 == 0x08) return 0;
      b->art = Art::LadenKonst;
      b->wert = d2;
      return 6;
    case 0x1D:
    case 0x3D:
      b->art = b0 == 0x3D ? Art::Aufruf : Art::AufrufBedingt;
      b->adresse = static_cast<std::uint32_t>(stlcomp::kBausteinFC) << 16 | b1;
      return ParameterListe(c, n, pos, pos + 2, b);
    case 0xBE: {  // L/T B|W|D of an area through AR1/AR2: area in the high, kind in the low nibble
      const std::uint8_t bereich = b1 >> 4, k = b1 & 0x0F;
      if (bereich > 6 || (k & 3) == 0) return 0;
      const bool laden = (k & 4) == 0;
      b->art = laden ? Art::Laden : Art::Transfer;
      b->breite = static_cast<std::uint8_t>(1u << ((k & 3) - 1));
      b->bereich = bereich == 0 && !laden ? static_cast<std::uint8_t>(kPA) : bereich;
      b->modus = k & 8 ? detail::Modus::Ar2Intern : detail::Modus::Ar1Intern;
      b->wert = w2;
      return 4;
    }
    case 0xBA:
    case 0xBB:
      if (b1 != 0) {  // L/T through a pointer in MD/DBD/DID/LD: its area high, the target's low
        const std::uint8_t zeigerBereich = (b1 >> 4) & 7, ziel = b1 & 0x0F;
        const bool laden = (b1 & 0x80) == 0;
        if (zeigerBereich < kM || zeigerBereich > kL || (ziel & 7) > 6) return 0;
        if (b0 == 0xBA && ziel > 6) return 0;
        b->art = laden ? Art::Laden : Art::Transfer;
        b->breite = b0 == 0xBA ? 1 : ziel & 8 ? 4 : 2;
        b->bereich = (ziel & 7) == 0 && !laden ? static_cast<std::uint8_t>(kPA) : static_cast<std::uint8_t>(ziel & 7);
        b->modus = detail::Modus::Speicher;
        b->bit = zeigerBereich;  // where the pointer lies
        b->adresse = w2;
        return 4;
      }
      b->art = Art::KlAuf;
      b->fkt = b0 == 0xBA ? kU : kO;
      return 2;
    case 0x75:
      b->art = Art::Aufruf;
      b->adresse = static_cast<std::uint32_t>(stlcomp::kBausteinFB) << 16 | b1;
      return 2;
    case 0x60:
      switch (b1) {
        case 0x04: b->art = Art::ArithI; b->fkt = 2; return 2;
        case 0x00: b->art = Art::ArithI; b->fkt = 3; return 2;
        case 0x0D: b->art = Art::ArithD; b->fkt = 0; return 2;
        case 0x09: b->art = Art::ArithD; b->fkt = 1; return 2;
        case 0x0A: b->art = Art::ArithD; b->fkt = 2; return 2;
        case 0x0E: b->art = Art::ArithD; b->fkt = 3; return 2;
        case 0x01: b->art = Art::ArithD; b->fkt = 4; return 2;
        case 0x0F: b->art = Art::ArithR; b->fkt = 0; return 2;
        case 0x0B: b->art = Art::ArithR; b->fkt = 1; return 2;
        case 0x07: b->art = Art::ArithR; b->fkt = 2; return 2;
        case 0x03: b->art = Art::ArithR; b->fkt = 3; return 2;
        case 0x06: b->art = Art::Wandeln; b->fkt = 2; return 2;  // NEGR
        case 0x02: b->art = Art::Wandeln; b->fkt = 3; return 2;  // ABS
        case 0x05: b->art = Art::PlusKonst; b->fkt = 1; b->wert = d2; return 6;  // + L#<DINT>
        default:
          // SQR 1C, SQRT 14, EXP 1B, LN 13, SIN 10, COS 11, TAN 12, ASIN 18, ACOS 19, ATAN 1A
          static constexpr std::pair<std::uint8_t, std::uint8_t> kReal[] = {
              {0x1C, 0}, {0x14, 1}, {0x1B, 2}, {0x13, 3}, {0x10, 4},
              {0x11, 5}, {0x12, 6}, {0x18, 7}, {0x19, 8}, {0x1A, 9}};
          for (auto [code, fkt] : kReal) {
            if (b1 == code) {
              b->art = Art::RealFunktion;
              b->fkt = fkt;
              return 2;
            }
          }
          return 0;
      }
    case 0x65:
      if (b1 > 1) return 0;
      b->art = b1 == 0 ? Art::BE : Art::BEA;
      return 2;
    case 0x68:
      switch (b1) {
        case 0x06: b->art = Art::Wandeln; b->fkt = 4; return 2;   // DTR
        case 0x07: b->art = Art::Wandeln; b->fkt = 5; return 2;   // NEGD
        case 0x0D: b->art = Art::Wandeln; b->fkt = 6; return 2;   // INVD
        case 0x1E: b->art = Art::Wandeln; b->fkt = 7; return 2;   // ITD
        case 0x5C: b->art = Art::Wandeln; b->fkt = 8; return 2;   // RND
        case 0x5F: b->art = Art::Wandeln; b->fkt = 9; return 2;   // TRUNC
        case 0x1C: b->art = Art::Clr; return 2;
        case 0x1D: b->art = Art::Set; return 2;
        case 0x2C: b->art = Art::Save; return 2;
        case 0x2D: b->art = Art::Not; return 2;
        case 0x37: b->art = Art::WortLogik; b->fkt = 3; return 2;
        case 0x47: b->art = Art::WortLogik; b->fkt = 4; return 2;
        case 0x57: b->art = Art::WortLogik; b->fkt = 5; return 2;
        case 0x5E: b->art = Art::Wandeln; b->fkt = 10; return 2;  // RND+
        case 0x5D: b->art = Art::Wandeln; b->fkt = 11; return 2;  // RND-
        case 0x1A: b->art = Art::Wandeln; b->fkt = 12; return 2;  // CAW
        case 0x1B: b->art = Art::Wandeln; b->fkt = 13; return 2;  // CAD
        case 0x0C: b->art = Art::Bcd; b->fkt = 0; return 2;       // BTI
        case 0x08: b->art = Art::Bcd; b->fkt = 1; return 2;       // ITB
        case 0x0E: b->art = Art::Bcd; b->fkt = 2; return 2;       // BTD
        case 0x0A: b->art = Art::Bcd; b->fkt = 3; return 2;       // DTB
        case 0x2E: b->art = Art::Push; return 2;
        case 0x3E: b->art = Art::Pop; return 2;
        // Shifts and rotations by ACCU 2-LL
        case 0x12: b->art = Art::Schieben; b->fkt = 0; return 2;  // SLW
        case 0x22: b->art = Art::Schieben; b->fkt = 1; return 2;  // SRW
        case 0x24: b->art = Art::Schieben; b->fkt = 2; return 2;  // SSI
        case 0x13: b->art = Art::Schieben; b->fkt = 3; return 2;  // SLD
        case 0x23: b->art = Art::Schieben; b->fkt = 4; return 2;  // SRD
        case 0x25: b->art = Art::Schieben; b->fkt = 5; return 2;  // SSD
        case 0x17: b->art = Art::Schieben; b->fkt = 6; return 2;  // RLD
        case 0x27: b->art = Art::Schieben; b->fkt = 7; return 2;  // RRD
        case 0x18: b->art = Art::Schieben; b->fkt = 8; return 2;  // RLDA
        case 0x28: b->art = Art::Schieben; b->fkt = 9; return 2;  // RRDA
        case 0x34: b->art = Art::WortLogik; b->fkt = 6; b->wert = w2; return 4;
        case 0x44: b->art = Art::WortLogik; b->fkt = 7; b->wert = w2; return 4;
        case 0x54: b->art = Art::WortLogik; b->fkt = 8; b->wert = w2; return 4;
        case 0x36: b->art = Art::WortLogik; b->fkt = 9; b->wert = d2; return 6;
        case 0x46: b->art = Art::WortLogik; b->fkt = 10; b->wert = d2; return 6;
        case 0x56: b->art = Art::WortLogik; b->fkt = 11; b->wert = d2; return 6;
        default:
          if ((b1 & 0x0F) != 0x01) return 0;
          b->art = Art::Schieben;  // SSI n: 68 n1
          b->fkt = 2;
          b->bit = 1;
          b->wert = b1 >> 4;
          return 2;
      }
    case 0x70:
      if (b1 == 0x02) { b->art = Art::Tak; return 2; }
      if (b1 == 0x06) { b->art = Art::LadenStw; return 2; }
      if (b1 == 0x07) { b->art = Art::TransferStw; return 2; }
      if (b1 == 0x0B || b1 == 0x08 || b1 == 0x09) {
        b->art = b1 == 0x0B ? Art::Sprung : b1 == 0x08 ? Art::Schleife : Art::Sprungliste;
        b->fkt = kSpa;
        *sprungWorte = static_cast<std::int16_t>(w2);
        return 4;
      }
      return 0;
    case 0x7E: {
      std::uint8_t bereich = b1 >> 4, art = b1 & 0x0F;
      if (bereich > 6 || art == 0 || art == 4 || art > 7) return 0;
      bool laden = art <= 3;
      b->art = laden ? Art::Laden : Art::Transfer;
      b->breite = static_cast<std::uint8_t>(1u << ((laden ? art : art - 4) - 1));
      b->bereich = bereich == 0 && !laden ? static_cast<std::uint8_t>(kPA) : bereich;
      b->adresse = w2;
      return 4;
    }
    case 0xBF: if (b1) return 0; b->art = Art::KlZu; return 2;
    case 0xFB:
      if (b1 == 0x00) { b->art = Art::OderOhne; return 2; }
      if (b1 == 0x78 || b1 == 0x79) {  // AUF DB n / AUF DI n
        b->art = Art::Auf;
        b->bereich = b1 == 0x78 ? kDB : kDI;
        b->adresse = w2;
        return 4;
      }
      if (b1 == 0x38 || b1 == 0x48 || b1 == 0x58 || b1 == 0x68) {  // AUF DB [MW|DBW|DIW|LW n]
        b->art = Art::AufIndirekt;
        b->bereich = kDB;
        b->fkt = static_cast<std::uint8_t>(b1 >> 4);  // area of the word that holds the number
        b->adresse = w2;
        return 4;
      }
      if (b1 == 0x70 || b1 == 0x71) {  // UC / CC FC n
        b->art = b1 == 0x70 ? Art::Aufruf : Art::AufrufBedingt;
        b->adresse = static_cast<std::uint32_t>(stlcomp::kBausteinFC) << 16 | w2;
        return ParameterListe(c, n, pos, pos + 4, b);
      }
      if (b1 == 0x74) {  // UC SFC n
        b->art = Art::Sfc;
        b->adresse = w2;
        return ParameterListe(c, n, pos, pos + 4, b);
      }
      if (b1 >= 0x01 && b1 <= 0x0F && (b1 & 3) != 0) {  // L/T B|W|D [ARx,P#]: area from the register
        b->art = b1 & 4 ? Art::Transfer : Art::Laden;
        b->breite = static_cast<std::uint8_t>(1u << ((b1 & 3) - 1));
        b->modus = b1 & 8 ? detail::Modus::Ar2Bereich : detail::Modus::Ar1Bereich;
        b->wert = w2;
        return 4;
      }
      if (b1 >= 0x10 && b1 <= 0x2D && (b1 & 7) <= 5) {  // U.. [ARx,P#] (1x), S R = FP FN [ARx,P#] (2x)
        if (b1 < 0x20) {
          b->art = Art::Bit;
          b->fkt = b1 & 7;
        } else {
          b->art = kBitSchreibend[b1 & 7];
          if (b->art == Art::Nop) return 0;
        }
        b->modus = b1 & 8 ? detail::Modus::Ar2Bereich : detail::Modus::Ar1Bereich;
        b->wert = w2;
        return 4;
      }
      if ((b1 >= 0x80 && b1 <= 0x85) || b1 == 0x90 || b1 == 0x91 || b1 == 0x92 || b1 == 0x94 || b1 == 0x95 ||
          (b1 >= 0xC1 && b1 <= 0xC3) || (b1 >= 0xC5 && b1 <= 0xC7) || b1 == 0xCB) {
        // A parameter of the running FC; w2 is the word offset of its pointer from the call's jump.
        if (w2 < 2 || w2 % 2) return 0;
        if (b1 <= 0x85) {
          b->art = Art::Bit;
          b->fkt = b1 & 7;
        } else if (b1 <= 0x95) {
          b->art = kBitSchreibend[b1 & 7];
        } else if (b1 == 0xCB) {
          b->art = Art::LadenParameterZeiger;
        } else {
          b->art = b1 & 4 ? Art::Transfer : Art::Laden;
          b->breite = static_cast<std::uint8_t>(1u << ((b1 & 3) - 1));
        }
        b->modus = detail::Modus::Parameter;
        b->adresse = w2;
        return 4;
      }
      if (b1 == 0x72) {
        b->art = Art::Aufruf;
        b->adresse = static_cast<std::uint32_t>(stlcomp::kBausteinFB) << 16 | w2;
        return 4;
      }
      if (b1 >= 0xE0 && b1 <= 0xE5) return zeitZaehler(Art::BitZeit, b1 & 0xF, w2, 4);
      if (b1 >= 0xF0 && b1 <= 0xF5) return zeitZaehler(Art::BitZaehler, b1 & 0xF, w2, 4);
      switch (b1) {
        case 0xE6: return zeitZaehler(Art::LadenZeit, 0, w2, 4);
        case 0xE8: return zeitZaehler(Art::ZeitFreigabe, 0, w2, 4);
        case 0xE9: return zeitZaehler(Art::LadenZeitBcd, 0, w2, 4);
        case 0xEA: return zeitZaehler(Art::ZeitStart, 4, w2, 4);
        case 0xEB: return zeitZaehler(Art::ZeitStart, 1, w2, 4);
        case 0xEC: return zeitZaehler(Art::ZeitStart, 2, w2, 4);
        case 0xED: return zeitZaehler(Art::ZeitStart, 3, w2, 4);
        case 0xEE: return zeitZaehler(Art::ZeitStart, 0, w2, 4);
        case 0xEF: return zeitZaehler(Art::ZeitRuecksetzen, 0, w2, 4);
        case 0xFA: return zeitZaehler(Art::ZaehlerRueck, 0, w2, 4);
        case 0xFB: return zeitZaehler(Art::ZaehlerSetzen, 0, w2, 4);
        case 0xFD: return zeitZaehler(Art::ZaehlerVor, 0, w2, 4);
        case 0xFF: return zeitZaehler(Art::ZaehlerRuecksetzen, 0, w2, 4);
        default: return 0;
      }
    case 0xFE:
      switch (b1) {
        // The address registers: LAR1 AR2, +AR1 P#, LAR1 P#, LAR1, TAR1, +AR1, TAR, TAR1 AR2, and
        // the same for AR2.
        case 0x01: case 0x04: case 0x05: case 0x06: case 0x08: case 0x09: case 0x0C: case 0x0D: case 0x0E:
          b->art = Art::AdressRegister;
          b->fkt = b1;
          return 2;
        case 0x02: case 0x0A:
          b->art = Art::AdressRegister;
          b->fkt = b1;
          b->wert = w2;
          return 4;
        case 0x03: case 0x0B:
          b->art = Art::AdressRegister;
          b->fkt = b1;
          b->wert = d2;
          return 6;
        default: break;
      }
      if ((b1 >> 4) >= 3 && (b1 >> 4) <= 6 && ((b1 & 0x0F) == 3 || (b1 & 0x0F) == 7 || (b1 & 0x0F) == 0xB ||
                                               (b1 & 0x0F) == 0xF)) {
        // LAR1/TAR1/LAR2/TAR2 with MD, DBD, DID or LD.
        b->art = Art::AdressRegister;
        b->fkt = b1 & 0x0F;
        b->bereich = b1 >> 4;
        b->adresse = w2;
        return 4;
      }
      // SRD n: FE C0+n
      if (b1 < 0xC0 || b1 > 0xE0) return 0;
      b->art = Art::Schieben;
      b->fkt = 4;
      b->bit = 1;
      b->wert = b1 - 0xC0u;
      return 2;
    case 0xFF: {
      static constexpr std::pair<std::uint8_t, std::uint8_t> kKlammern[] = {
          {0xF1, kUN}, {0xF3, kON}, {0xF4, kX}, {0xF5, kXN}};
      for (auto [code, fkt] : kKlammern) {
        if (b1 == code) {
          b->art = Art::KlAuf;
          b->fkt = fkt;
          return 2;
        }
      }
      if (b1 == 0xFF) return 2;
      // FF cx: c is the condition (the jumps' codes 0..F, see kSpa), x 0..5 the logic operation
      // of a status-bit check (U OV, O ==0, ...), x 8 a conditional jump.
      std::uint8_t bedingung = b1 >> 4, x = b1 & 0x0F;
      if (x == 8 && bedingung != 3) {
        b->art = Art::Sprung;
        b->fkt = bedingung;
        *sprungWorte = static_cast<std::int16_t>(w2);
        return 4;
      }
      static constexpr bool kPruefbar[16] = {true, true, true, false, true, true, true, false,
                                             true, false, true, false, true, false, true, false};
      if (x > 5 || !kPruefbar[bedingung]) return 0;
      b->art = Art::StatusBit;
      b->fkt = x;  // kU..kXN
      b->bereich = bedingung;
      return 2;
    }
    default:
      return 0;
  }
}

}  // namespace platform::softsps::intern
