#include "SoftSps.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstring>
#include <limits>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "Pfade.h"

namespace platform::softsps {

namespace {

// Areas of decoded operands.
// kV: the caller's local data (the V area), reached only through area-crossing pointers.
enum : std::uint8_t { kPE = 0, kE = 1, kA = 2, kM = 3, kDB = 4, kDI = 5, kL = 6, kV = 7, kPA = 8 };



// Logic functions of bit operations and brackets, as the second byte of FF cx codes them.
enum : std::uint8_t { kU, kUN, kO, kON, kX, kXN };

// Conditions of jumps (the c of FF c8) and status-bit checks (the c of FF cx); kSpa is the
// unconditional jump.
enum : std::uint8_t {
  kSps = 0x0, kSpo = 0x1, kSpp = 0x2, kSpm = 0x4, kSpu = 0x5, kSpn = 0x6, kSpbin = 0x7, kSpz = 0x8,
  kSpbnb = 0x9, kSppz = 0xA, kSpbn = 0xB, kSpmz = 0xC, kSpbb = 0xD, kSpbi = 0xE, kSpb = 0xF,
  kSpa = 0x10,
};

}  // namespace



namespace {

using Befehl = SoftSps::Befehl;
using detail::Art;

std::uint16_t Wort(const std::uint8_t* c, std::size_t bytes, std::size_t i) {
  return i + 1 < bytes ? static_cast<std::uint16_t>(c[i] << 8 | c[i + 1]) : 0;
}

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

// Decodes one instruction at byte `pos`; its length in bytes, 0 for an unknown instruction.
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

float AlsReal(std::uint32_t v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
std::uint32_t AusReal(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

}  // namespace

SoftSps::SoftSps() {
  aufrufe_.reserve(32);  // deeper than any call chain runs, so an entry never moves
  kern_.Stoppen();
}

void SoftSps::UhrSetzen(Uhr uhr) { uhr_ = std::move(uhr); }

void SoftSps::BausteineLoeschen() {
  bausteine_.clear();
  nachStartGeladen_ = false;
  kern_.Stoppen();
}

bool SoftSps::BausteinVorhanden(std::uint8_t typ, std::uint16_t nummer) const {
  return bausteine_.count(static_cast<std::uint32_t>(typ) << 16 | nummer) != 0;
}

bool SoftSps::BausteinLaden(std::uint8_t typ, std::uint16_t nummer, const std::uint8_t* datei,
                            std::size_t laenge) {
  using stlcomp::kMc7KopfLaenge;
  if (datei == nullptr || laenge < kMc7KopfLaenge + stlcomp::kMc7FussLaenge) return false;
  if (datei[0] != 'p' || datei[1] != 'p' || datei[5] != typ ||
      (static_cast<std::uint16_t>(datei[6] << 8 | datei[7])) != nummer) {
    return false;
  }
  std::size_t codeBytes = static_cast<std::size_t>(datei[34] << 8 | datei[35]);
  if (codeBytes % 2 || kMc7KopfLaenge + codeBytes + 12 > laenge) return false;
  std::uint16_t gespeichert = static_cast<std::uint16_t>(datei[laenge - 10] << 8 | datei[laenge - 9]);
  if (gespeichert != stlcomp::Mc7Pruefsumme(datei, laenge)) return false;

  const std::uint8_t* code = datei + kMc7KopfLaenge;
  Programm p;
  p.lokaldaten = static_cast<std::uint16_t>(datei[32] << 8 | datei[33]);
  std::vector<std::int32_t> indexVonWort(codeBytes / 2 + 1, -1);
  std::vector<std::pair<std::size_t, std::int32_t>> spruenge;  // (instruction, target word)
  std::size_t pos = 0;
  while (pos < codeBytes) {
    Befehl b;
    std::int32_t weite = 0;
    std::size_t n = Dekodieren(code, codeBytes, pos, &b, &weite);
    if (n == 0 || pos + n > codeBytes) return false;
    indexVonWort[pos / 2] = static_cast<std::int32_t>(p.befehle.size());
    if (b.art == Art::Sprung || b.art == Art::Schleife || b.art == Art::Sprungliste) {
      spruenge.emplace_back(p.befehle.size(), static_cast<std::int32_t>(pos / 2) + weite);
    }
    if (b.art == Art::Aufruf || b.art == Art::AufrufBedingt || b.art == Art::Sfc) {
      // The call's pointers go to the block's parameter table; the call keeps where they start.
      const std::size_t erster = b.wert;
      b.wert = static_cast<std::uint32_t>(p.parameter.size());
      for (std::size_t k = 0; k < b.breite; ++k) {
        const std::size_t at = erster + 4 * k;
        p.parameter.push_back(static_cast<std::uint32_t>(Wort(code, codeBytes, at)) << 16 | Wort(code, codeBytes, at + 2));
      }
    }
    p.befehle.push_back(b);
    pos += n;
  }
  for (auto [befehl, wort] : spruenge) {
    if (wort < 0 || static_cast<std::size_t>(wort) >= indexVonWort.size() - 1 || indexVonWort[wort] < 0) {
      return false;
    }
    p.befehle[befehl].ziel = indexVonWort[static_cast<std::size_t>(wort)];
  }
  // A jump list is followed by nothing but unconditional jumps up to its label.
  for (std::size_t i = 0; i < p.befehle.size(); ++i) {
    const Befehl& b = p.befehle[i];
    if (b.art != Art::Sprungliste) continue;
    if (b.ziel <= static_cast<std::int32_t>(i) || b.ziel - static_cast<std::int32_t>(i) - 1 > 255) return false;
    for (std::size_t k = i + 1; k < static_cast<std::size_t>(b.ziel); ++k) {
      if (p.befehle[k].art != Art::Sprung || p.befehle[k].fkt != kSpa) return false;
    }
  }
  if (nachStartGeladen_) {
    bausteine_.clear();
    nachStartGeladen_ = false;
  }
  bausteine_[static_cast<std::uint32_t>(typ) << 16 | nummer] = std::move(p);
  return true;
}

void SoftSps::Starten() {
  // A start from STOP is a warm restart: timers begin anew. A timer left running by the last
  // program would otherwise be measured against a clock that may have begun again at 0 (the next
  // recording's clock) and run out at once.
  if (!kern_.ImRun()) zeiten_.fill(Zeit{});
  kern_.Starten();
  stopBild_ = StopBild{};
  nachStartGeladen_ = true;
  jetzt_ = uhr_ ? uhr_() : platform::TickMs();
}

void SoftSps::Stoppen() { kern_.Stoppen(); }

bool SoftSps::ZeitLaeuft(std::uint16_t nummer) const { return nummer < 256 && zeiten_[nummer].laeuft; }

std::uint8_t* SoftSps::Bereich(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl) {
  std::uint8_t* basis = nullptr;
  std::size_t groesse = 0;
  switch (bereich) {
    case kE: basis = kern_.EAZeiger(); groesse = simulator::SteuerungsKern::kProzessabbildGroesse; break;
    case kA:
      basis = kern_.EAZeiger() + simulator::SteuerungsKern::kProzessabbildGroesse;
      groesse = simulator::SteuerungsKern::kProzessabbildGroesse;
      break;
    case kM: basis = kern_.MerkerZeiger(); groesse = kern_.Groesse(simulator::Bereich::Merker); break;
    case kPE:
      basis = kern_.PeripherieEingaengeZeiger();
      groesse = kern_.Groesse(simulator::Bereich::PeripherieEingaenge);
      break;
    case kPA:
      basis = kern_.PeripherieAusgaengeZeiger();
      groesse = kern_.Groesse(simulator::Bereich::PeripherieAusgaenge);
      break;
    case kDB:
    case kDI: {
      const std::uint16_t db = bereich == kDB ? dbRegister_ : diRegister_;
      basis = db == 0 ? nullptr : kern_.DatenbausteinZeiger(db);
      groesse = basis == nullptr ? 0 : kern_.Groesse(simulator::Bereich::Datenbaustein, db);
      break;
    }
    case kL:
      basis = lokalStapel_.data() + lokalBasis_;
      groesse = lokalGroesse_;
      break;
    case kV:
      basis = lokalStapel_.data() + vorBasis_;
      groesse = vorGroesse_;
      break;
    default: break;
  }
  if (basis == nullptr || static_cast<std::uint64_t>(adresse) + anzahl > groesse) {
    ++zugriffsFehler_;
    return nullptr;
  }
  return basis + adresse;
}

std::uint32_t SoftSps::Lesen(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl) {
  const std::uint8_t* p = Bereich(bereich, adresse, anzahl);
  if (p == nullptr) return 0;
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < anzahl; ++i) v = v << 8 | p[i];
  return v;
}

void SoftSps::Schreiben(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl, std::uint32_t wert) {
  std::uint8_t* p = Bereich(bereich, adresse, anzahl);
  if (p == nullptr) return;
  for (std::uint32_t i = 0; i < anzahl; ++i) p[i] = static_cast<std::uint8_t>(wert >> (8 * (anzahl - 1 - i)));
}

bool SoftSps::BitLesen(std::uint8_t bereich, std::uint32_t adresse, std::uint8_t bit) {
  const std::uint8_t* p = Bereich(bereich, adresse, 1);
  return p != nullptr && ((*p >> bit) & 1);
}

void SoftSps::BitSchreiben(std::uint8_t bereich, std::uint32_t adresse, std::uint8_t bit, bool wert) {
  std::uint8_t* p = Bereich(bereich, adresse, 1);
  if (p == nullptr) return;
  *p = static_cast<std::uint8_t>(wert ? (*p | (1u << bit)) : (*p & ~(1u << bit)));
}

bool SoftSps::ZeigerAufloesen(std::uint32_t zeiger, bool schreiben, std::uint8_t* bereich,
                              std::uint32_t* bitAdresse) const {
  if ((zeiger & 0x80000000u) == 0) return false;
  const std::uint8_t b = (zeiger >> 24) & 7;
  *bereich = b == kPE && schreiben ? static_cast<std::uint8_t>(kPA) : b;
  *bitAdresse = zeiger & 0x7FFFFu;
  return true;
}

bool SoftSps::ParameterZeiger(std::uint32_t wortVersatz, std::uint32_t* zeiger) const {
  const std::size_t index = wortVersatz / 2 - 1;
  if (parameter_ == nullptr || index >= parameterAnzahl_) return false;
  *zeiger = parameter_[index];
  return true;
}

bool SoftSps::Adressieren(const Befehl& b, bool schreiben, std::uint8_t* bereich, std::uint32_t* adresse,
                          std::uint8_t* bit) {
  std::uint32_t bitAdresse = 0;
  bool gut = true;
  switch (b.modus) {
    case detail::Modus::Direkt:
      *bereich = b.bereich;
      *adresse = b.adresse;
      *bit = b.bit;
      return true;
    case detail::Modus::Ar1Intern:
    case detail::Modus::Ar2Intern: {
      const std::uint32_t ar = b.modus == detail::Modus::Ar1Intern ? ar1_ : ar2_;
      *bereich = b.bereich;
      bitAdresse = (ar & 0x7FFFFu) + b.wert;
      break;
    }
    case detail::Modus::Ar1Bereich:
    case detail::Modus::Ar2Bereich: {
      const std::uint32_t ar = b.modus == detail::Modus::Ar1Bereich ? ar1_ : ar2_;
      gut = ZeigerAufloesen(ar, schreiben, bereich, &bitAdresse);
      bitAdresse += b.wert;
      break;
    }
    case detail::Modus::Speicher:
      *bereich = b.bereich;
      bitAdresse = Lesen(b.bit, b.adresse, 4) & 0x7FFFFu;
      break;
    case detail::Modus::Parameter: {
      std::uint32_t zeiger = 0;
      gut = ParameterZeiger(b.adresse, &zeiger) && ZeigerAufloesen(zeiger, schreiben, bereich, &bitAdresse);
      break;
    }
  }
  const bool bitZugriff = b.art != Art::Laden && b.art != Art::Transfer;
  if (!gut || (!bitZugriff && (bitAdresse & 7) != 0)) {
    ++zugriffsFehler_;
    return false;
  }
  *adresse = bitAdresse >> 3;
  *bit = static_cast<std::uint8_t>(bitAdresse & 7);
  return true;
}

namespace {

std::uint8_t Bcd2(unsigned v) { return static_cast<std::uint8_t>((v / 10 % 10) << 4 | v % 10); }

}  // namespace

// The PC's local date and time as milliseconds since 1970 (a controller clock has no time zone).
std::int64_t SoftSps::PcDatumsuhrMs() {
  const auto jetzt = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(jetzt);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(jetzt.time_since_epoch()).count() % 1000;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

namespace {

}  // namespace

void SoftSps::SystemfunktionAusfuehren(const Befehl& b, const std::uint32_t* parameter) {
  // A system function runs in its caller's frame: the caller's local data, which its pointers
  // name as the V area, are the local data here.
  auto aufloesen = [&](std::uint32_t zeiger, bool schreiben, std::uint8_t* bereich, std::uint32_t* bitAdresse) {
    if (!ZeigerAufloesen(zeiger, schreiben, bereich, bitAdresse) || (*bitAdresse & 7)) {
      ++zugriffsFehler_;
      return false;
    }
    if (*bereich == kV) *bereich = kL;
    return true;
  };
  // Writes through the n-th pointer of the call (0-based).
  auto ausgabe = [&](std::size_t n, std::uint32_t breite, std::uint32_t wert) {
    std::uint8_t bereich = 0;
    std::uint32_t bitAdresse = 0;
    if (n < b.breite && aufloesen(parameter[n], true, &bereich, &bitAdresse)) {
      Schreiben(bereich, bitAdresse >> 3, breite, wert);
    }
  };
  switch (b.adresse) {
    case 1: {  // READ_CLK (RET_VAL : INT, CDT : DATE_AND_TIME)
      // CDT is a complex parameter: its pointer leads to a six-byte DB pointer (DB number, then an
      // area-crossing pointer) that names the eight bytes to fill.
      if (b.breite < 2) break;
      std::uint8_t bereich = 0;
      std::uint32_t bitAdresse = 0;
      if (!aufloesen(parameter[1], false, &bereich, &bitAdresse)) break;
      const std::uint32_t db = Lesen(bereich, bitAdresse >> 3, 2);
      const std::uint32_t ziel = Lesen(bereich, (bitAdresse >> 3) + 2, 4);
      std::uint8_t zielBereich = 0;
      std::uint32_t zielAdresse = 0;
      if (!aufloesen(ziel, true, &zielBereich, &zielAdresse)) break;
      const std::int64_t ms = datumsuhr_ ? datumsuhr_() : PcDatumsuhrMs();
      const std::int64_t tage = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
      const std::int64_t imTag = ms - tage * 86400000;
      // Civil date from days since 1970-01-01.
      std::int64_t z = tage + 719468;
      const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
      const unsigned doe = static_cast<unsigned>(z - era * 146097);
      const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      const unsigned mp = (5 * doy + 2) / 153;
      const unsigned tag = doy - (153 * mp + 2) / 5 + 1;
      const unsigned monat = mp < 10 ? mp + 3 : mp - 9;
      const std::int64_t jahr = static_cast<std::int64_t>(yoe) + era * 400 + (monat <= 2 ? 1 : 0);
      const unsigned wochentag = static_cast<unsigned>(((tage % 7) + 7 + 4) % 7) + 1;  // 1 = Sunday
      const unsigned msTeil = static_cast<unsigned>(imTag % 1000);
      const std::uint8_t dt[8] = {
          Bcd2(static_cast<unsigned>(jahr % 100)), Bcd2(monat), Bcd2(tag),
          Bcd2(static_cast<unsigned>(imTag / 3600000)), Bcd2(static_cast<unsigned>(imTag / 60000 % 60)),
          Bcd2(static_cast<unsigned>(imTag / 1000 % 60)), Bcd2(msTeil / 10),
          static_cast<std::uint8_t>((msTeil % 10) << 4 | wochentag)};
      const std::uint16_t altDb = dbRegister_;
      if (zielBereich == kDB) dbRegister_ = static_cast<std::uint16_t>(db);
      std::uint8_t* p = Bereich(zielBereich, zielAdresse >> 3, 8);
      if (p != nullptr) std::memcpy(p, dt, 8);
      dbRegister_ = altDb;
      ausgabe(0, 2, 0);
      break;
    }
    case 64:  // TIME_TCK (RET_VAL : TIME): the millisecond tick, 0..2^31-1
      ausgabe(0, 4, jetzt_ & 0x7FFFFFFFu);
      break;
    default:
      break;  // a system function this controller does not have: nothing happens
  }
}

void SoftSps::ZeitAktualisieren(Zeit& z) {
  if (!z.laeuft || jetzt_ - z.start < z.dauer) return;
  z.laeuft = false;
  z.q = z.art == 2 || z.art == 3;  // on-delay timers switch on when they run out
}

void SoftSps::Zyklus() {
  if (!kern_.ImRun()) return;
  jetzt_ = uhr_ ? uhr_() : platform::TickMs();
  constexpr std::size_t kAbbild = simulator::SteuerungsKern::kProzessabbildGroesse;
  std::size_t periE = std::min(kAbbild, kern_.Groesse(simulator::Bereich::PeripherieEingaenge));
  std::memcpy(kern_.EAZeiger(), kern_.PeripherieEingaengeZeiger(), periE);
  constexpr std::uint32_t kOb1 = static_cast<std::uint32_t>(stlcomp::kBausteinOB) << 16 | 1;
  auto ob1 = bausteine_.find(kOb1);
  schritte_ = 0;
  // OB1 starts a new logic string, with no data block open and its local data at the bottom.
  vke_ = er_ = sta_ = oder_ = false;
  dbRegister_ = diRegister_ = 0;
  lokalBasis_ = lokalGroesse_ = 0;
  vorBasis_ = vorGroesse_ = 0;
  parameter_ = nullptr;
  parameterAnzahl_ = 0;
  if (ob1 != bausteine_.end()) {
    lokalGroesse_ = std::min<std::uint32_t>(ob1->second.lokaldaten, static_cast<std::uint32_t>(lokalStapel_.size()));
    std::fill_n(lokalStapel_.begin(), lokalGroesse_, 0);
    if (beobachter_) {
      Ausfuehren<true>(ob1->second, kOb1, 0);
    } else {
      Ausfuehren<false>(ob1->second, kOb1, 0);
    }
  }
  if (!kern_.ImRun()) return;  // watchdog
  std::size_t periA = std::min(kAbbild, kern_.Groesse(simulator::Bereich::PeripherieAusgaenge));
  std::memcpy(kern_.PeripherieAusgaengeZeiger(), kern_.EAZeiger() + kAbbild, periA);
  kern_.ZyklusBeenden();
}

SoftSps::Register SoftSps::Zustand() const {
  Register r;
  r.akku1 = akku1_;
  r.akku2 = akku2_;
  r.statuswort = static_cast<std::uint16_t>(er_ | vke_ << 1 | sta_ << 2 | oder_ << 3 | os_ << 4 | ov_ << 5 |
                                            cc0_ << 6 | cc1_ << 7 | br_ << 8);
  return r;
}

// A programming error (an invalid BCD number): a controller without an error block goes to STOP.
void SoftSps::Programmfehler() {
  StopFesthalten();
  kern_.Stoppen();
  schritte_ = std::numeric_limits<std::uint32_t>::max() - 1;  // unwinds every running block
}

// Only the fault that stops the controller counts: the blocks unwinding after it pass here too.
void SoftSps::StopFesthalten() {
  if (!kern_.ImRun()) return;
  stopBild_.stapel = aufrufe_;
  if (!stopBild_.stapel.empty()) {
    stopBild_.stapel.back().db = dbRegister_;
    stopBild_.stapel.back().di = diRegister_;
  }
  stopBild_.register_ = Zustand();
}

namespace {

// CC 1, CC 0, OV and OS of a REAL result, as the floating-point instructions set them.
struct RealAnzeige {
  bool cc1, cc0, ov;
};
RealAnzeige RealBewerten(float r) {
  switch (std::fpclassify(r)) {
    case FP_NAN: return {true, true, true};
    case FP_INFINITE: return {!std::signbit(r), std::signbit(r), true};
    case FP_SUBNORMAL: return {false, false, true};  // range underflow
    case FP_ZERO: return {false, false, false};
    default: return {r > 0, r < 0, false};
  }
}

// Three BCD digits (and the sign in bit 15) of ACCU 1-L, or seven (sign in bit 31) of ACCU 1; false
// for a digit above 9.
bool BcdLesen(std::uint32_t wert, int stellen, std::int32_t* ergebnis) {
  std::int32_t v = 0;
  for (int i = stellen - 1; i >= 0; --i) {
    std::uint32_t ziffer = (wert >> (4 * i)) & 0xF;
    if (ziffer > 9) return false;
    v = v * 10 + static_cast<std::int32_t>(ziffer);
  }
  bool negativ = stellen == 3 ? (wert & 0x8000u) != 0 : (wert & 0x80000000u) != 0;
  *ergebnis = negativ ? -v : v;
  return true;
}

std::uint32_t BcdSchreiben(std::uint32_t betrag, int stellen) {
  std::uint32_t r = 0;
  for (int i = 0; i < stellen; ++i) {
    r |= (betrag % 10) << (4 * i);
    betrag /= 10;
  }
  return r;
}

}  // namespace

template <bool kBeobachtet>
void SoftSps::Ausfuehren(const Programm& p, std::uint32_t baustein, int tiefe) {
  constexpr int kMaxTiefe = 16;
  constexpr std::uint32_t kMaxSchritte = 1000000;
  std::array<Klammer, 8> klammern{};
  std::size_t klammerTiefe = 0;
  // A check: the first in a logic string takes the checked state, a later one combines with the
  // RLO. The OR bit holds an AND string that an "O" ended (AND before OR).
  auto verknuepfen = [this](std::uint8_t fkt, bool x) {
    switch (fkt) {
      case kU: vke_ = (er_ ? (vke_ && x) : x) || oder_; break;
      case kUN: vke_ = (er_ ? (vke_ && !x) : !x) || oder_; break;
      case kO: vke_ = er_ ? (vke_ || x) : x; oder_ = false; break;
      case kON: vke_ = er_ ? (vke_ || !x) : !x; oder_ = false; break;
      case kX: vke_ = er_ ? (vke_ != x) : x; oder_ = false; break;
      case kXN: vke_ = er_ ? (vke_ != !x) : !x; oder_ = false; break;
      default: break;
    }
    er_ = true;
  };
  auto pruefen = [this, &verknuepfen](std::uint8_t fkt, bool x) {
    sta_ = x;
    verknuepfen(fkt, x);
  };
  // Ends the logic string (assignments, timer and counter operations, jumps on the RLO).
  auto abschliessen = [this] {
    er_ = false;
    oder_ = false;
  };
  auto anzeigen = [this](std::int64_t r) {  // CC 1 and CC 0 from a result's sign
    cc1_ = r > 0;
    cc0_ = r < 0;
  };
  auto ueberlauf = [this](bool ov) {  // OV follows the result; OS keeps an overflow
    ov_ = ov;
    os_ = os_ || ov;
  };
  auto divisionDurchNull = [this] { cc1_ = cc0_ = ov_ = os_ = true; };
  auto bedingung = [this](std::uint8_t c) {
    switch (c) {
      case kSps: return os_;
      case kSpo: return ov_;
      case kSpp: return cc1_ && !cc0_;
      case kSpm: return !cc1_ && cc0_;
      case kSpu: return cc1_ && cc0_;
      case kSpn: return cc1_ != cc0_;
      case kSpz: return !cc1_ && !cc0_;
      case kSppz: return !cc0_;
      case kSpmz: return !cc1_;
      case kSpbi: return br_;
      default: return false;
    }
  };
  auto blockEnde = [this] {
    os_ = false;
    oder_ = false;
    sta_ = true;
    er_ = false;
  };
  // The block on the block stack while it runs (the reserve keeps `rahmen` in place).
  aufrufe_.push_back({baustein, dbRegister_, diRegister_, 0});
  StapelEintrag* const rahmen = &aufrufe_.back();
  struct Abbauen {
    std::vector<StapelEintrag>& v;
    ~Abbauen() { v.pop_back(); }
  } abbauen{aufrufe_};
  const std::size_t anzahl = p.befehle.size();
  for (std::size_t i = 0; i < anzahl; ++i) {
    const Befehl& b = p.befehle[i];
    [[maybe_unused]] const std::size_t befehl = i;  // a jump changes i
    rahmen->befehl = static_cast<std::uint32_t>(i);
    if (++schritte_ > kMaxSchritte) {
      StopFesthalten();
      kern_.Stoppen();
      return;
    }
    switch (b.art) {
      case Art::Nop: break;
      case Art::Bit:
        if (b.modus == detail::Modus::Direkt) {
          pruefen(b.fkt, BitLesen(b.bereich, b.adresse, b.bit));
        } else {
          std::uint8_t bereich = 0, bit = 0;
          std::uint32_t adresse = 0;
          pruefen(b.fkt, Adressieren(b, false, &bereich, &adresse, &bit) && BitLesen(bereich, adresse, bit));
        }
        break;
      case Art::BitZeit: {
        Zeit& z = zeiten_[b.adresse];
        ZeitAktualisieren(z);
        pruefen(b.fkt, z.q);
        break;
      }
      case Art::BitZaehler: pruefen(b.fkt, zaehler_[b.adresse].wert != 0); break;
      case Art::StatusBit: pruefen(b.fkt, bedingung(b.bereich)); break;
      case Art::Zuw:
      case Art::Setzen:
      case Art::Ruecksetzen: {
        std::uint8_t bereich = b.bereich, bit = b.bit;
        std::uint32_t adresse = b.adresse;
        const bool ziel = b.modus == detail::Modus::Direkt || Adressieren(b, true, &bereich, &adresse, &bit);
        if (ziel && (b.art == Art::Zuw || vke_)) {
          BitSchreiben(bereich, adresse, bit, b.art == Art::Zuw ? vke_ : b.art == Art::Setzen);
        }
        sta_ = vke_;
        abschliessen();
        break;
      }
      case Art::FP:
      case Art::FN: {
        std::uint8_t bereich = b.bereich, bit = b.bit;
        std::uint32_t adresse = b.adresse;
        if (b.modus != detail::Modus::Direkt && !Adressieren(b, true, &bereich, &adresse, &bit)) bereich = 0xFF;
        bool merker = BitLesen(bereich, adresse, bit);
        bool alt = vke_;
        BitSchreiben(bereich, adresse, bit, alt);
        vke_ = b.art == Art::FP ? (alt && !merker) : (!alt && merker);
        sta_ = vke_;
        oder_ = false;
        er_ = true;
        break;
      }
      case Art::KlAuf:
        if (klammerTiefe < klammern.size()) klammern[klammerTiefe++] = {vke_, er_, oder_, b.fkt};
        er_ = false;
        oder_ = false;
        sta_ = true;
        break;
      case Art::KlZu: {
        if (klammerTiefe == 0) break;
        Klammer k = klammern[--klammerTiefe];
        bool x = vke_;
        vke_ = k.vke;
        er_ = k.er;
        oder_ = k.oder;
        verknuepfen(k.art, x);
        sta_ = true;
        break;
      }
      case Art::OderOhne:
        oder_ = vke_;
        er_ = false;
        sta_ = true;
        break;
      case Art::Not: vke_ = !vke_; sta_ = true; break;
      case Art::Set: vke_ = true; sta_ = true; abschliessen(); break;
      case Art::Clr: vke_ = false; sta_ = false; abschliessen(); break;
      case Art::Save: br_ = vke_; break;
      case Art::LadenKonst: akku2_ = akku1_; akku1_ = b.wert; break;
      case Art::Laden:
        akku2_ = akku1_;
        if (b.modus == detail::Modus::Direkt) {
          akku1_ = Lesen(b.bereich, b.adresse, b.breite);
        } else {
          std::uint8_t bereich = 0, bit = 0;
          std::uint32_t adresse = 0;
          akku1_ = Adressieren(b, false, &bereich, &adresse, &bit) ? Lesen(bereich, adresse, b.breite) : 0;
        }
        break;
      case Art::Transfer:
        if (b.modus == detail::Modus::Direkt) {
          Schreiben(b.bereich, b.adresse, b.breite, akku1_);
        } else {
          std::uint8_t bereich = 0, bit = 0;
          std::uint32_t adresse = 0;
          if (Adressieren(b, true, &bereich, &adresse, &bit)) Schreiben(bereich, adresse, b.breite, akku1_);
        }
        break;
      case Art::LadenParameterZeiger: {
        // L P##parameter: the parameter's pointer itself; the caller's local data (V) seen from
        // here.
        std::uint32_t zeiger = 0;
        if (!ParameterZeiger(b.adresse, &zeiger)) ++zugriffsFehler_;
        akku2_ = akku1_;
        akku1_ = zeiger;
        break;
      }
      case Art::AdressRegister: {
        // +AR adds a 16-bit signed bit offset and keeps the register's area byte.
        auto plus = [](std::uint32_t ar, std::uint32_t versatz) {
          const std::int32_t v = static_cast<std::int16_t>(versatz & 0xFFFF);
          return (ar & 0xFF000000u) | ((ar + static_cast<std::uint32_t>(v)) & 0x00FFFFFFu);
        };
        if (b.bereich != 0) {  // LAR1/TAR1/LAR2/TAR2 with a double word of memory
          switch (b.fkt) {
            case 0x3: ar1_ = Lesen(b.bereich, b.adresse, 4); break;
            case 0x7: Schreiben(b.bereich, b.adresse, 4, ar1_); break;
            case 0xB: ar2_ = Lesen(b.bereich, b.adresse, 4); break;
            default: Schreiben(b.bereich, b.adresse, 4, ar2_); break;
          }
          break;
        }
        switch (b.fkt) {
          case 0x01: ar1_ = ar2_; break;
          case 0x02: ar1_ = plus(ar1_, b.wert); break;
          case 0x03: ar1_ = b.wert; break;
          case 0x04: ar1_ = akku1_; break;
          case 0x05: akku2_ = akku1_; akku1_ = ar1_; break;
          case 0x06: ar1_ = plus(ar1_, akku1_); break;
          case 0x08: std::swap(ar1_, ar2_); break;
          case 0x09: ar2_ = ar1_; break;
          case 0x0A: ar2_ = plus(ar2_, b.wert); break;
          case 0x0B: ar2_ = b.wert; break;
          case 0x0C: ar2_ = akku1_; break;
          case 0x0D: akku2_ = akku1_; akku1_ = ar2_; break;
          case 0x0E: ar2_ = plus(ar2_, akku1_); break;
          default: break;
        }
        break;
      }
      case Art::Sfc:
        os_ = false;
        oder_ = false;
        sta_ = true;
        er_ = false;
        SystemfunktionAusfuehren(b, p.parameter.data() + b.wert);
        break;
      case Art::LadenStw:
        // The S7-300 loads RLO, OS, OV, CC 0, CC 1 and BR; /FC, STA and OR read as 0.
        akku2_ = akku1_;
        akku1_ = Zustand().statuswort & 0x1F2u;
        break;
      case Art::TransferStw:
        er_ = akku1_ & 1;
        vke_ = (akku1_ >> 1) & 1;
        sta_ = (akku1_ >> 2) & 1;
        oder_ = (akku1_ >> 3) & 1;
        os_ = (akku1_ >> 4) & 1;
        ov_ = (akku1_ >> 5) & 1;
        cc0_ = (akku1_ >> 6) & 1;
        cc1_ = (akku1_ >> 7) & 1;
        br_ = (akku1_ >> 8) & 1;
        break;
      case Art::LadenZeit:
      case Art::LadenZeitBcd: {
        Zeit& z = zeiten_[b.adresse];
        ZeitAktualisieren(z);
        static constexpr std::uint32_t kBasis[] = {10, 100, 1000, 10000};
        std::uint32_t basis = kBasis[(z.s5 >> 12) & 3];
        std::uint32_t rest = z.laeuft ? (z.dauer - (jetzt_ - z.start)) / basis : 0;
        akku2_ = akku1_;
        if (b.art == Art::LadenZeit) {
          akku1_ = rest;
        } else {
          akku1_ = (z.s5 & 0x3000u) | ((rest / 100) % 10) << 8 | ((rest / 10) % 10) << 4 | rest % 10;
        }
        break;
      }
      case Art::LadenZaehler:
      case Art::LadenZaehlerBcd: {
        std::uint16_t w = zaehler_[b.adresse].wert;
        akku2_ = akku1_;
        akku1_ = b.art == Art::LadenZaehler ? w : ((w / 100) << 8 | ((w / 10) % 10) << 4 | w % 10);
        break;
      }
      case Art::ZeitStart: {
        Zeit& z = zeiten_[b.adresse];
        ZeitAktualisieren(z);
        bool v = vke_, flanke = v && !z.flanke;
        bool start = flanke || (z.freigabe && v);
        z.freigabe = false;
        if (start && b.fkt != 4) {
          z.art = b.fkt;
          z.s5 = static_cast<std::uint16_t>(akku1_);
          z.dauer = stlcomp::S5ZeitZuMs(z.s5);
          z.start = jetzt_;
          z.laeuft = z.dauer > 0;
          z.q = b.fkt == 0 || b.fkt == 1 ? z.laeuft : (b.fkt == 2 || b.fkt == 3) && !z.laeuft;
        }
        switch (b.fkt) {
          case 0:  // SI: runs while the RLO stays 1
          case 2:  // SE
            if (!v) {
              z.laeuft = false;
              z.q = false;
            }
            break;
          case 4:  // SA: on while the RLO is 1, off-delay after its falling edge
            if (v) {
              z.art = 4;
              z.laeuft = false;
              z.q = true;
            } else if (z.flanke) {
              z.art = 4;
              z.s5 = static_cast<std::uint16_t>(akku1_);
              z.dauer = stlcomp::S5ZeitZuMs(z.s5);
              z.start = jetzt_;
              z.laeuft = z.dauer > 0;
              z.q = z.laeuft;
            }
            break;
          default: break;
        }
        z.flanke = v;
        abschliessen();
        break;
      }
      case Art::ZeitRuecksetzen:
        if (vke_) {
          Zeit& z = zeiten_[b.adresse];
          z.laeuft = false;
          z.q = false;
        }
        abschliessen();
        break;
      case Art::ZeitFreigabe: {
        Zeit& z = zeiten_[b.adresse];
        if (vke_ && !z.frFlanke) z.freigabe = true;
        z.frFlanke = vke_;
        abschliessen();
        break;
      }
      case Art::ZaehlerVor:
      case Art::ZaehlerRueck:
      case Art::ZaehlerSetzen: {
        Zaehler& z = zaehler_[b.adresse];
        bool& flanke = b.art == Art::ZaehlerVor ? z.fZv : b.art == Art::ZaehlerRueck ? z.fZr : z.fS;
        if (vke_ && !flanke) {
          if (b.art == Art::ZaehlerVor && z.wert < 999) ++z.wert;
          if (b.art == Art::ZaehlerRueck && z.wert > 0) --z.wert;
          if (b.art == Art::ZaehlerSetzen) {
            std::uint32_t bcd = akku1_ & 0xFFF;
            std::uint32_t w = ((bcd >> 8) & 0xF) * 100 + ((bcd >> 4) & 0xF) * 10 + (bcd & 0xF);
            z.wert = static_cast<std::uint16_t>(std::min<std::uint32_t>(w, 999));
          }
        }
        flanke = vke_;
        abschliessen();
        break;
      }
      case Art::ZaehlerRuecksetzen:
        if (vke_) zaehler_[b.adresse].wert = 0;
        abschliessen();
        break;
      case Art::VglI:
      case Art::VglD:
      case Art::VglR: {
        // ACCU 2 compared with ACCU 1. The result is the RLO of its own: a comparison does not
        // combine with the logic string before it.
        int vergleich;  // -1, 0, 1; 2 unordered
        if (b.art == Art::VglR) {
          float x = AlsReal(akku2_), y = AlsReal(akku1_);
          vergleich = std::isnan(x) || std::isnan(y) ? 2 : x < y ? -1 : x > y ? 1 : 0;
        } else {
          std::int32_t x = b.art == Art::VglI ? static_cast<std::int16_t>(akku2_) : static_cast<std::int32_t>(akku2_);
          std::int32_t y = b.art == Art::VglI ? static_cast<std::int16_t>(akku1_) : static_cast<std::int32_t>(akku1_);
          vergleich = x < y ? -1 : x > y ? 1 : 0;
        }
        bool r = false;
        if (vergleich != 2) {
          switch (b.fkt) {
            case 1: r = vergleich > 0; break;
            case 2: r = vergleich < 0; break;
            case 3: r = vergleich != 0; break;
            case 4: r = vergleich == 0; break;
            case 5: r = vergleich >= 0; break;
            case 6: r = vergleich <= 0; break;
            default: break;
          }
        }
        cc1_ = vergleich == 1 || vergleich == 2;
        cc0_ = vergleich == -1 || vergleich == 2;
        ueberlauf(vergleich == 2);
        vke_ = r;
        sta_ = r;
        oder_ = false;
        er_ = true;
        break;
      }
      case Art::ArithI: {
        // ACCU 2-L op ACCU 1-L. +I and -I keep ACCU 1-H and show the 16-bit result; *I leaves the
        // 32-bit product in ACCU 1, /I the quotient in ACCU 1-L and the remainder in ACCU 1-H;
        // both show the true result.
        std::int32_t x = static_cast<std::int16_t>(akku2_), y = static_cast<std::int16_t>(akku1_);
        switch (b.fkt) {
          case 0:
          case 1: {
            std::int32_t r = b.fkt == 0 ? x + y : x - y;
            ueberlauf(r > 32767 || r < -32768);
            anzeigen(static_cast<std::int16_t>(r));
            akku1_ = (akku1_ & 0xFFFF0000u) | (static_cast<std::uint32_t>(r) & 0xFFFF);
            break;
          }
          case 2: {
            std::int32_t r = x * y;
            ueberlauf(r > 32767 || r < -32768);
            anzeigen(r);
            akku1_ = static_cast<std::uint32_t>(r);
            break;
          }
          default: {
            if (y == 0) {
              divisionDurchNull();
              break;
            }
            std::int32_t q = x / y, rest = x % y;
            ueberlauf(q > 32767);
            anzeigen(q);
            akku1_ = (static_cast<std::uint32_t>(rest) & 0xFFFF) << 16 | (static_cast<std::uint32_t>(q) & 0xFFFF);
            break;
          }
        }
        break;
      }
      case Art::ArithD: {
        std::int64_t x = static_cast<std::int32_t>(akku2_), y = static_cast<std::int32_t>(akku1_);
        if ((b.fkt == 3 || b.fkt == 4) && y == 0) {
          divisionDurchNull();
          break;
        }
        std::int64_t r = b.fkt == 0 ? x + y : b.fkt == 1 ? x - y : b.fkt == 2 ? x * y : b.fkt == 3 ? x / y : x % y;
        ueberlauf(r > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min());
        // +D and -D show the 32-bit result, *D, /D and MOD the true one.
        anzeigen(b.fkt <= 1 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(r)) : r);
        akku1_ = static_cast<std::uint32_t>(r);
        break;
      }
      case Art::ArithR: {
        float x = AlsReal(akku2_), y = AlsReal(akku1_);
        float r = b.fkt == 0 ? x + y : b.fkt == 1 ? x - y : b.fkt == 2 ? x * y : x / y;
        RealAnzeige a = RealBewerten(r);
        cc1_ = a.cc1;
        cc0_ = a.cc0;
        ueberlauf(a.ov);
        akku1_ = AusReal(r);
        break;
      }
      case Art::RealFunktion: {
        double x = AlsReal(akku1_), r;
        switch (b.fkt) {
          case 0: r = x * x; break;
          case 1: r = std::sqrt(x); break;
          case 2: r = std::exp(x); break;
          case 3: r = std::log(x); break;
          case 4: r = std::sin(x); break;
          case 5: r = std::cos(x); break;
          case 6: r = std::tan(x); break;
          case 7: r = std::asin(x); break;
          case 8: r = std::acos(x); break;
          default: r = std::atan(x); break;
        }
        // Rounded to REAL; past its range (FLT_MAX and half a unit more) the result is infinite.
        constexpr double kRealGrenze = 3.4028235677973366e38;
        float f = std::isfinite(r) && std::fabs(r) >= kRealGrenze
                      ? std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(std::signbit(r) ? -1 : 1))
                      : static_cast<float>(r);
        RealAnzeige a = RealBewerten(f);
        cc1_ = a.cc1;
        cc0_ = a.cc0;
        ueberlauf(a.ov);
        akku1_ = AusReal(f);
        break;
      }
      case Art::PlusKonst:  // no status bit changes
        if (b.fkt == 0) {
          akku1_ = (akku1_ & 0xFFFF0000u) | ((akku1_ + b.wert) & 0xFFFF);
        } else {
          akku1_ += b.wert;
        }
        break;
      case Art::WortLogik: {
        std::uint32_t r;
        switch (b.fkt) {
          case 0: r = (akku1_ & 0xFFFF0000u) | (akku1_ & akku2_ & 0xFFFF); break;
          case 1: r = (akku1_ & 0xFFFF0000u) | ((akku1_ | akku2_) & 0xFFFF); break;
          case 2: r = (akku1_ & 0xFFFF0000u) | ((akku1_ ^ akku2_) & 0xFFFF); break;
          case 3: r = akku1_ & akku2_; break;
          case 4: r = akku1_ | akku2_; break;
          case 5: r = akku1_ ^ akku2_; break;
          case 6: r = (akku1_ & 0xFFFF0000u) | (akku1_ & b.wert & 0xFFFF); break;
          case 7: r = (akku1_ & 0xFFFF0000u) | ((akku1_ | b.wert) & 0xFFFF); break;
          case 8: r = (akku1_ & 0xFFFF0000u) | ((akku1_ ^ b.wert) & 0xFFFF); break;
          case 9: r = akku1_ & b.wert; break;
          case 10: r = akku1_ | b.wert; break;
          default: r = akku1_ ^ b.wert; break;
        }
        bool wort = b.fkt <= 2 || (b.fkt >= 6 && b.fkt <= 8);
        cc1_ = (wort ? (r & 0xFFFF) : r) != 0;
        cc0_ = false;
        ov_ = false;
        akku1_ = r;
        break;
      }
      case Art::Schieben: {
        // The count is the operand or ACCU 2-LL; 0 changes nothing. CC 1 takes the last bit
        // shifted out, CC 0 and OV become 0.
        std::uint32_t n = b.fkt >= 8 ? 1 : b.bit ? b.wert : (akku2_ & 0xFF);  // RLDA, RRDA: one place
        if (n == 0) break;
        std::uint32_t v = akku1_;
        bool raus = false;
        switch (b.fkt) {
          case 0: {  // SLW
            std::uint32_t w = v & 0xFFFF;
            raus = n <= 16 && ((w >> (16 - n)) & 1);
            w = n < 16 ? (w << n) & 0xFFFF : 0;
            v = (v & 0xFFFF0000u) | w;
            break;
          }
          case 1: {  // SRW
            std::uint32_t w = v & 0xFFFF;
            raus = n <= 16 && ((w >> (n - 1)) & 1);
            w = n < 16 ? w >> n : 0;
            v = (v & 0xFFFF0000u) | w;
            break;
          }
          case 2: {  // SSI: the sign fills from the left; beyond 16 as 16
            std::int32_t w = static_cast<std::int16_t>(v);
            std::uint32_t m = std::min<std::uint32_t>(n, 16);
            raus = (w >> (m - 1)) & 1;
            w >>= m;
            v = (v & 0xFFFF0000u) | (static_cast<std::uint32_t>(w) & 0xFFFF);
            break;
          }
          case 3:  // SLD
            raus = n <= 32 && ((v >> (32 - n)) & 1);
            v = n < 32 ? v << n : 0;
            break;
          case 4:  // SRD
            raus = n <= 32 && ((v >> (n - 1)) & 1);
            v = n < 32 ? v >> n : 0;
            break;
          case 5: {  // SSD: beyond 32 as 32
            std::int32_t w = static_cast<std::int32_t>(v);
            std::uint32_t m = std::min<std::uint32_t>(n, 32);
            raus = (w >> (m - 1)) & 1;
            w = m < 32 ? w >> m : w >> 31;
            v = static_cast<std::uint32_t>(w);
            break;
          }
          case 6:  // RLD: more than 32 rotates ((n - 1) mod 32) + 1 places
          case 7: {
            std::uint32_t m = (n - 1) % 32 + 1;
            if (b.fkt == 6) {
              v = m == 32 ? v : (v << m | v >> (32 - m));
              raus = v & 1;
            } else {
              v = m == 32 ? v : (v >> m | v << (32 - m));
              raus = (v >> 31) & 1;
            }
            break;
          }
          case 8:  // RLDA: one place through CC 1
            raus = (v >> 31) & 1;
            v = v << 1 | (cc1_ ? 1u : 0u);
            break;
          default:  // RRDA
            raus = v & 1;
            v = v >> 1 | (cc1_ ? 0x80000000u : 0u);
            break;
        }
        akku1_ = v;
        cc1_ = raus;
        cc0_ = false;
        ov_ = false;
        break;
      }
      case Art::Wandeln:
        switch (b.fkt) {
          case 0: akku1_ = (akku1_ & 0xFFFF0000u) | (~akku1_ & 0xFFFF); break;  // INVI
          case 1: {  // NEGI: -(-32768) stays -32768 and overflows
            std::int32_t x = static_cast<std::int16_t>(akku1_);
            std::int32_t r = -x;
            ueberlauf(r > 32767);
            anzeigen(static_cast<std::int16_t>(r));
            akku1_ = (akku1_ & 0xFFFF0000u) | (static_cast<std::uint32_t>(r) & 0xFFFF);
            break;
          }
          case 2: akku1_ ^= 0x80000000u; break;  // NEGR
          case 3: akku1_ &= 0x7FFFFFFFu; break;  // ABS
          case 4: akku1_ = AusReal(static_cast<float>(static_cast<std::int32_t>(akku1_))); break;
          case 5: {  // NEGD
            std::int64_t r = -static_cast<std::int64_t>(static_cast<std::int32_t>(akku1_));
            ueberlauf(r > std::numeric_limits<std::int32_t>::max());
            akku1_ = static_cast<std::uint32_t>(r);
            anzeigen(static_cast<std::int32_t>(akku1_));
            break;
          }
          case 6: akku1_ = ~akku1_; break;
          case 7: akku1_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(akku1_))); break;
          case 8:     // RND: to the nearest, a tie to the even number
          case 9:     // TRUNC
          case 10:    // RND+
          case 11: {  // RND-
            double f = AlsReal(akku1_);
            double g = b.fkt == 8 ? std::nearbyint(f) : b.fkt == 9 ? std::trunc(f) : b.fkt == 10 ? std::ceil(f)
                                                                                                 : std::floor(f);
            bool ov = !std::isfinite(g) || g > 2147483647.0 || g < -2147483648.0;
            ueberlauf(ov);  // out of range: ACCU 1 stays
            if (!ov) akku1_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(g));
            break;
          }
          case 12: akku1_ = (akku1_ & 0xFFFF0000u) | (akku1_ & 0xFF) << 8 | (akku1_ >> 8 & 0xFF); break;  // CAW
          default:  // CAD
            akku1_ = akku1_ << 24 | (akku1_ & 0xFF00u) << 8 | (akku1_ >> 8 & 0xFF00u) | akku1_ >> 24;
            break;
        }
        break;
      case Art::Bcd: {
        std::int32_t v = 0;
        switch (b.fkt) {
          case 0:  // BTI
            if (!BcdLesen(akku1_ & 0xFFF, 3, &v)) return Programmfehler();
            if (akku1_ & 0x8000u) v = -v;
            akku1_ = (akku1_ & 0xFFFF0000u) | (static_cast<std::uint32_t>(v) & 0xFFFF);
            break;
          case 1:  // ITB: beyond +-999 OV, ACCU 1 stays
            v = static_cast<std::int16_t>(akku1_);
            ueberlauf(v > 999 || v < -999);
            if (!ov_) {
              akku1_ = (akku1_ & 0xFFFF0000u) | (v < 0 ? 0xF000u : 0u) |
                       BcdSchreiben(static_cast<std::uint32_t>(v < 0 ? -v : v), 3);
            }
            break;
          case 2:  // BTD
            if (!BcdLesen(akku1_ & 0x0FFFFFFFu, 7, &v)) return Programmfehler();
            if (akku1_ & 0x80000000u) v = -v;
            akku1_ = static_cast<std::uint32_t>(v);
            break;
          default:  // DTB: beyond +-9 999 999 OV, ACCU 1 stays
            v = static_cast<std::int32_t>(akku1_);
            ueberlauf(v > 9999999 || v < -9999999);
            if (!ov_) {
              akku1_ = (v < 0 ? 0xF0000000u : 0u) | BcdSchreiben(static_cast<std::uint32_t>(v < 0 ? -v : v), 7);
            }
            break;
        }
        break;
      }
      case Art::Tak: std::swap(akku1_, akku2_); break;
      case Art::Push: akku2_ = akku1_; break;  // the two accumulators of the S7-300
      case Art::Pop: akku1_ = akku2_; break;
      case Art::Inc: akku1_ = (akku1_ & 0xFFFFFF00u) | ((akku1_ + b.wert) & 0xFF); break;
      case Art::Dec: akku1_ = (akku1_ & 0xFFFFFF00u) | ((akku1_ - b.wert) & 0xFF); break;
      case Art::Sprung: {
        bool springen;
        switch (b.fkt) {
          case kSpa: springen = true; break;
          case kSpb:
          case kSpbn:
          case kSpbb:
          case kSpbnb:
            // Jumps on the RLO end the logic string; SPBB and SPBNB keep the RLO in BR.
            springen = (b.fkt == kSpb || b.fkt == kSpbb) == vke_;
            if (b.fkt == kSpbb || b.fkt == kSpbnb) br_ = vke_;
            vke_ = true;
            sta_ = true;
            abschliessen();
            break;
          case kSpbi:
          case kSpbin:
            springen = (b.fkt == kSpbi) == br_;
            sta_ = true;
            abschliessen();
            break;
          case kSps:
            springen = os_;
            os_ = false;
            break;
          default: springen = bedingung(b.fkt); break;
        }
        if (springen) i = static_cast<std::size_t>(b.ziel) - 1;
        break;
      }
      case Art::Schleife: {
        std::uint32_t zaehler = (akku1_ - 1) & 0xFFFF;
        akku1_ = (akku1_ & 0xFFFF0000u) | zaehler;
        if (zaehler != 0) i = static_cast<std::size_t>(b.ziel) - 1;
        break;
      }
      case Art::Sprungliste: {
        // ACCU 1-LL picks one of the SPA that follow; past the last, the list's own label.
        std::size_t eintraege = static_cast<std::size_t>(b.ziel) - i - 1;
        std::size_t n = akku1_ & 0xFF;
        i = (n < eintraege ? i + 1 + n : static_cast<std::size_t>(b.ziel)) - 1;
        break;
      }
      case Art::BE:
      case Art::BEA:
        blockEnde();
        if constexpr (kBeobachtet) beobachter_(baustein, i, Zustand());
        return;
      case Art::BEB:
        if (vke_) {
          blockEnde();
          if constexpr (kBeobachtet) beobachter_(baustein, i, Zustand());
          return;
        }
        vke_ = true;
        oder_ = false;
        sta_ = true;
        er_ = false;
        break;
      case Art::Aufruf:
      case Art::AufrufBedingt: {
        // The called block starts a new logic string and leaves its status word to the caller.
        bool aufrufen = b.art == Art::Aufruf || vke_;
        os_ = false;
        oder_ = false;
        sta_ = true;
        er_ = false;
        if (b.art == Art::AufrufBedingt) vke_ = true;
        if (!aufrufen) break;
        auto it = bausteine_.find(b.adresse);
        if (it == bausteine_.end() || tiefe >= kMaxTiefe) break;  // not loaded: nothing runs
        // The called block gets its local data behind the caller's; the caller's data-block
        // registers and local data are back after the call.
        const std::uint16_t db = dbRegister_, di = diRegister_;
        const std::uint32_t basis = lokalBasis_, groesse = lokalGroesse_;
        const std::uint32_t neu = basis + groesse, lokal = it->second.lokaldaten;
        if (neu + lokal > lokalStapel_.size()) {
          Programmfehler();
          break;
        }
        std::fill_n(lokalStapel_.begin() + neu, lokal, 0);
        rahmen->db = db;
        rahmen->di = di;
        const std::uint32_t vorBasis = vorBasis_, vorGroesse = vorGroesse_;
        const std::uint32_t* parameter = parameter_;
        const std::size_t parameterAnzahl = parameterAnzahl_;
        vorBasis_ = basis;
        vorGroesse_ = groesse;
        parameter_ = p.parameter.data() + b.wert;
        parameterAnzahl_ = b.breite;
        lokalBasis_ = neu;
        lokalGroesse_ = lokal;
        Ausfuehren<kBeobachtet>(it->second, b.adresse, tiefe + 1);
        dbRegister_ = db;
        diRegister_ = di;
        lokalBasis_ = basis;
        lokalGroesse_ = groesse;
        vorBasis_ = vorBasis;
        vorGroesse_ = vorGroesse;
        parameter_ = parameter;
        parameterAnzahl_ = parameterAnzahl;
        break;
      }
      case Art::Auf:
        (b.bereich == kDB ? dbRegister_ : diRegister_) = static_cast<std::uint16_t>(b.adresse);
        break;
      case Art::AufIndirekt:
        dbRegister_ = static_cast<std::uint16_t>(Lesen(b.fkt, b.adresse, 2));
        break;
    }
    if constexpr (kBeobachtet) beobachter_(baustein, befehl, Zustand());
  }
}

}  // namespace platform::softsps
