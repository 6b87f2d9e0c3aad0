#include "SoftSps.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "Pfade.h"

namespace platform::softsps {

namespace {

// Areas of decoded operands.
enum : std::uint8_t { kPE = 0, kE = 1, kA = 2, kM = 3, kPA = 8 };



// Logic functions of bit operations and brackets.
enum : std::uint8_t { kU, kUN, kO, kON, kX, kXN };

}  // namespace



namespace {

using Befehl = SoftSps::Befehl;
using detail::Art;

std::uint16_t Wort(const std::uint8_t* c, std::size_t bytes, std::size_t i) {
  return i + 1 < bytes ? static_cast<std::uint16_t>(c[i] << 8 | c[i + 1]) : 0;
}

// Decodes one instruction at byte `pos`; its length in bytes, 0 for an unknown instruction.
std::size_t Dekodieren(const std::uint8_t* c, std::size_t n, std::size_t pos, Befehl* b,
                       std::int32_t* sprungWorte) {
  std::uint8_t b0 = c[pos], b1 = c[pos + 1];
  std::uint16_t w2 = Wort(c, n, pos + 2);
  std::uint32_t d2 = static_cast<std::uint32_t>(w2) << 16 | Wort(c, n, pos + 4);
  auto bitOperand = [&](Art art, std::uint8_t fkt) -> std::size_t {
    std::uint8_t bereich = (b1 >> 4) & 7;
    if (bereich < 1 || bereich > 3) return 0;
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
  bool neg = (b1 & 0x80) != 0;
  switch (b0) {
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
    case 0x51: if (b1 == 0) { b->art = Art::WortLogik; b->fkt = 2; return 2; } return 0;
    case 0x79: if (b1 == 0) { b->art = Art::ArithI; b->fkt = 0; return 2; } return 0;
    case 0x59: if (b1 == 0) { b->art = Art::ArithI; b->fkt = 1; return 2; } return 0;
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
      b->wert = b1 == 0x03 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(w2)))
                           : w2;
      return 4;
    case 0x38:
      if (b1 < 0x01 || b1 > 0x09 || b1 == 0x08) return 0;
      b->art = Art::LadenKonst;
      b->wert = d2;
      return 6;
    case 0x3D:
      if (Wort(c, n, pos + 2) != 0x700B) return 0;
      b->art = Art::Aufruf;
      b->adresse = static_cast<std::uint32_t>(stlcomp::kBausteinFC) << 16 | b1;
      return 2 + 2 * static_cast<std::size_t>(Wort(c, n, pos + 4));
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
        default: return 0;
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
        case 0x34: b->art = Art::WortLogik; b->fkt = 6; b->wert = w2; return 4;
        case 0x44: b->art = Art::WortLogik; b->fkt = 7; b->wert = w2; return 4;
        case 0x54: b->art = Art::WortLogik; b->fkt = 8; b->wert = w2; return 4;
        case 0x36: b->art = Art::WortLogik; b->fkt = 9; b->wert = d2; return 6;
        case 0x46: b->art = Art::WortLogik; b->fkt = 10; b->wert = d2; return 6;
        case 0x56: b->art = Art::WortLogik; b->fkt = 11; b->wert = d2; return 6;
        default: return 0;
      }
    case 0x70:
      if (b1 == 0x02) { b->art = Art::Tak; return 2; }
      if (b1 == 0x0B) { b->art = Art::Sprung; b->fkt = 0; *sprungWorte = static_cast<std::int16_t>(w2); return 4; }
      return 0;
    case 0x7E: {
      std::uint8_t bereich = b1 >> 4, art = b1 & 0x0F;
      if (bereich > 3 || art == 0 || art == 4 || art > 7) return 0;
      bool laden = art <= 3;
      b->art = laden ? Art::Laden : Art::Transfer;
      b->breite = static_cast<std::uint8_t>(1u << ((laden ? art : art - 4) - 1));
      b->bereich = bereich == 0 && !laden ? static_cast<std::uint8_t>(kPA) : bereich;
      b->adresse = w2;
      return 4;
    }
    case 0xBA: if (b1) return 0; b->art = Art::KlAuf; b->fkt = kU; return 2;
    case 0xBB: if (b1) return 0; b->art = Art::KlAuf; b->fkt = kO; return 2;
    case 0xBF: if (b1) return 0; b->art = Art::KlZu; return 2;
    case 0xFB:
      if (b1 == 0x00) { b->art = Art::OderOhne; return 2; }
      if (b1 == 0x70) {
        if (Wort(c, n, pos + 4) != 0x700B) return 0;
        b->art = Art::Aufruf;
        b->adresse = static_cast<std::uint32_t>(stlcomp::kBausteinFC) << 16 | w2;
        return 4 + 2 * static_cast<std::size_t>(Wort(c, n, pos + 6));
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
      // Conditional jumps: 1 SPB, 2 SPBN, 3 SPZ, 4 SPN, 5 SPP, 6 SPM, 7 SPPZ, 8 SPMZ.
      static constexpr std::pair<std::uint8_t, std::uint8_t> kSpruenge[] = {
          {0xF8, 1}, {0xB8, 2}, {0x88, 3}, {0x68, 4}, {0x28, 5}, {0x48, 6}, {0xA8, 7}, {0xC8, 8}};
      for (auto [code, fkt] : kSpruenge) {
        if (b1 == code) {
          b->art = Art::Sprung;
          b->fkt = fkt;
          *sprungWorte = static_cast<std::int16_t>(w2);
          return 4;
        }
      }
      return 0;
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

SoftSps::SoftSps() { kern_.Stoppen(); }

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
  std::vector<std::int32_t> indexVonWort(codeBytes / 2 + 1, -1);
  std::vector<std::pair<std::size_t, std::int32_t>> spruenge;  // (instruction, target word)
  std::size_t pos = 0;
  while (pos < codeBytes) {
    Befehl b;
    std::int32_t weite = 0;
    std::size_t n = Dekodieren(code, codeBytes, pos, &b, &weite);
    if (n == 0 || pos + n > codeBytes) return false;
    indexVonWort[pos / 2] = static_cast<std::int32_t>(p.befehle.size());
    if (b.art == Art::Sprung) spruenge.emplace_back(p.befehle.size(), static_cast<std::int32_t>(pos / 2) + weite);
    p.befehle.push_back(b);
    pos += n;
  }
  for (auto [befehl, wort] : spruenge) {
    if (wort < 0 || static_cast<std::size_t>(wort) >= indexVonWort.size() - 1 || indexVonWort[wort] < 0) {
      return false;
    }
    p.befehle[befehl].ziel = indexVonWort[static_cast<std::size_t>(wort)];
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
    default: break;
  }
  if (basis == nullptr || adresse + anzahl > groesse) {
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
  auto ob1 = bausteine_.find(static_cast<std::uint32_t>(stlcomp::kBausteinOB) << 16 | 1);
  schritte_ = 0;
  if (ob1 != bausteine_.end()) Ausfuehren(ob1->second, 0);
  if (!kern_.ImRun()) return;  // watchdog
  std::size_t periA = std::min(kAbbild, kern_.Groesse(simulator::Bereich::PeripherieAusgaenge));
  std::memcpy(kern_.PeripherieAusgaengeZeiger(), kern_.EAZeiger() + kAbbild, periA);
  kern_.ZyklusBeenden();
}

void SoftSps::Ausfuehren(const Programm& p, int tiefe) {
  constexpr int kMaxTiefe = 16;
  constexpr std::uint32_t kMaxSchritte = 1000000;
  std::array<Klammer, 8> klammern{};
  std::size_t klammerTiefe = 0;
  vke_ = false;
  er_ = false;
  oder_ = false;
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
  auto abschliessen = [this] {
    er_ = false;
    oder_ = false;
  };
  auto anzeigen = [this](std::int64_t r) {  // condition codes from a result's sign
    cc1_ = r > 0;
    cc0_ = r < 0;
  };
  const std::size_t anzahl = p.befehle.size();
  for (std::size_t i = 0; i < anzahl; ++i) {
    const Befehl& b = p.befehle[i];
    if (++schritte_ > kMaxSchritte) {
      kern_.Stoppen();
      return;
    }
    switch (b.art) {
      case Art::Nop: break;
      case Art::Bit: verknuepfen(b.fkt, BitLesen(b.bereich, b.adresse, b.bit)); break;
      case Art::BitZeit: {
        Zeit& z = zeiten_[b.adresse];
        ZeitAktualisieren(z);
        verknuepfen(b.fkt, z.q);
        break;
      }
      case Art::BitZaehler: verknuepfen(b.fkt, zaehler_[b.adresse].wert != 0); break;
      case Art::Zuw: BitSchreiben(b.bereich, b.adresse, b.bit, vke_); abschliessen(); break;
      case Art::Setzen: if (vke_) BitSchreiben(b.bereich, b.adresse, b.bit, true); abschliessen(); break;
      case Art::Ruecksetzen: if (vke_) BitSchreiben(b.bereich, b.adresse, b.bit, false); abschliessen(); break;
      case Art::FP:
      case Art::FN: {
        bool merker = BitLesen(b.bereich, b.adresse, b.bit);
        bool alt = vke_;
        BitSchreiben(b.bereich, b.adresse, b.bit, alt);
        vke_ = b.art == Art::FP ? (alt && !merker) : (!alt && merker);
        er_ = true;
        break;
      }
      case Art::KlAuf:
        if (klammerTiefe < klammern.size()) klammern[klammerTiefe++] = {vke_, er_, oder_, b.fkt};
        er_ = false;
        oder_ = false;
        break;
      case Art::KlZu: {
        if (klammerTiefe == 0) break;
        Klammer k = klammern[--klammerTiefe];
        bool x = vke_;
        vke_ = k.vke;
        er_ = k.er;
        oder_ = k.oder;
        verknuepfen(k.art, x);
        break;
      }
      case Art::OderOhne: oder_ = vke_; er_ = false; break;
      case Art::Not: vke_ = !vke_; break;
      case Art::Set: vke_ = true; abschliessen(); break;
      case Art::Clr: vke_ = false; abschliessen(); break;
      case Art::Save: br_ = vke_; break;
      case Art::LadenKonst: akku2_ = akku1_; akku1_ = b.wert; break;
      case Art::Laden: akku2_ = akku1_; akku1_ = Lesen(b.bereich, b.adresse, b.breite); break;
      case Art::Transfer: Schreiben(b.bereich, b.adresse, b.breite, akku1_); break;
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
        verknuepfen(kU, r);
        break;
      }
      case Art::ArithI: {
        std::int32_t x = static_cast<std::int16_t>(akku2_), y = static_cast<std::int16_t>(akku1_);
        std::int32_t r;
        if (b.fkt == 3 && y == 0) {
          ov_ = os_ = true;
          cc0_ = cc1_ = true;
          break;
        }
        r = b.fkt == 0 ? x + y : b.fkt == 1 ? x - y : b.fkt == 2 ? x * y : x / y;
        bool ueber = r > 32767 || r < -32768;
        if (ueber) ov_ = os_ = true; else ov_ = false;
        anzeigen(static_cast<std::int16_t>(r));
        akku1_ = (akku1_ & 0xFFFF0000u) | (static_cast<std::uint32_t>(r) & 0xFFFF);
        break;
      }
      case Art::ArithD: {
        std::int64_t x = static_cast<std::int32_t>(akku2_), y = static_cast<std::int32_t>(akku1_);
        if ((b.fkt == 3 || b.fkt == 4) && y == 0) {
          ov_ = os_ = true;
          cc0_ = cc1_ = true;
          break;
        }
        std::int64_t r = b.fkt == 0 ? x + y : b.fkt == 1 ? x - y : b.fkt == 2 ? x * y : b.fkt == 3 ? x / y : x % y;
        bool ueber = r > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min();
        if (ueber) ov_ = os_ = true; else ov_ = false;
        anzeigen(static_cast<std::int32_t>(r));
        akku1_ = static_cast<std::uint32_t>(r);
        break;
      }
      case Art::ArithR: {
        float x = AlsReal(akku2_), y = AlsReal(akku1_);
        float r = b.fkt == 0 ? x + y : b.fkt == 1 ? x - y : b.fkt == 2 ? x * y : x / y;
        ov_ = !std::isfinite(r);
        if (ov_) os_ = true;
        cc1_ = r > 0 || std::isnan(r);
        cc0_ = r < 0 || std::isnan(r);
        akku1_ = AusReal(r);
        break;
      }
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
      case Art::Wandeln:
        switch (b.fkt) {
          case 0: akku1_ = (akku1_ & 0xFFFF0000u) | (~akku1_ & 0xFFFF); break;  // INVI
          case 1: {  // NEGI
            std::int32_t r = -static_cast<std::int32_t>(static_cast<std::int16_t>(akku1_));
            akku1_ = (akku1_ & 0xFFFF0000u) | (static_cast<std::uint32_t>(r) & 0xFFFF);
            anzeigen(static_cast<std::int16_t>(r));
            break;
          }
          case 2: akku1_ ^= 0x80000000u; break;  // NEGR
          case 3: akku1_ &= 0x7FFFFFFFu; break;  // ABS
          case 4: akku1_ = AusReal(static_cast<float>(static_cast<std::int32_t>(akku1_))); break;
          case 5: {
            std::int64_t r = -static_cast<std::int64_t>(static_cast<std::int32_t>(akku1_));
            akku1_ = static_cast<std::uint32_t>(r);
            anzeigen(static_cast<std::int32_t>(akku1_));
            break;
          }
          case 6: akku1_ = ~akku1_; break;
          case 7: akku1_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(akku1_))); break;
          case 8:
          case 9: {
            float f = AlsReal(akku1_);
            double g = b.fkt == 8 ? std::nearbyint(static_cast<double>(f)) : std::trunc(static_cast<double>(f));
            if (!std::isfinite(g) || g > 2147483647.0 || g < -2147483648.0) {
              ov_ = os_ = true;
            } else {
              akku1_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(g));
            }
            break;
          }
          default: break;
        }
        break;
      case Art::Tak: std::swap(akku1_, akku2_); break;
      case Art::Inc: akku1_ = (akku1_ & 0xFFFFFF00u) | ((akku1_ + b.wert) & 0xFF); break;
      case Art::Dec: akku1_ = (akku1_ & 0xFFFFFF00u) | ((akku1_ - b.wert) & 0xFF); break;
      case Art::Sprung: {
        bool springen;
        switch (b.fkt) {
          case 0: springen = true; break;
          case 1: springen = vke_; break;
          case 2: springen = !vke_; break;
          case 3: springen = !cc1_ && !cc0_; break;
          case 4: springen = cc1_ != cc0_; break;
          case 5: springen = cc1_ && !cc0_; break;
          case 6: springen = !cc1_ && cc0_; break;
          case 7: springen = !cc0_; break;
          default: springen = !cc1_; break;
        }
        if (b.fkt == 1 || b.fkt == 2) {
          vke_ = true;
          abschliessen();
        }
        if (springen) i = static_cast<std::size_t>(b.ziel) - 1;
        break;
      }
      case Art::BE:
      case Art::BEA: return;
      case Art::BEB:
        if (vke_) return;
        vke_ = true;
        abschliessen();
        break;
      case Art::Aufruf: {
        auto it = bausteine_.find(b.adresse);
        if (it == bausteine_.end() || tiefe >= kMaxTiefe) break;  // not loaded: nothing runs
        bool vke = vke_;
        Ausfuehren(it->second, tiefe + 1);
        vke_ = vke;
        abschliessen();
        break;
      }
    }
  }
}

}  // namespace platform::softsps
