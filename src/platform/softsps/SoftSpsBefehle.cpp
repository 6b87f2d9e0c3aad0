// SoftSps: the instruction interpreter that runs a block.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "AwlUebersetzer.h"
#include "SoftSps.h"
#include "SoftSpsIntern.h"

namespace platform::softsps {

using namespace intern;
using detail::Art;

namespace {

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

void SoftSps::ZeitAktualisieren(Zeit& z) {
  if (!z.laeuft || jetzt_ - z.start < z.dauer) return;
  z.laeuft = false;
  z.q = z.art == 2 || z.art == 3;  // on-delay timers switch on when they run out
}

SoftSps::Register SoftSps::Zustand() const {
  Register r;
  r.akku1 = akku1_;
  r.akku2 = akku2_;
  r.statuswort = static_cast<std::uint16_t>(er_ | vke_ << 1 | sta_ << 2 | oder_ << 3 | os_ << 4 | ov_ << 5 |
                                            cc0_ << 6 | cc1_ << 7 | br_ << 8);
  return r;
}

namespace {

// CC 1, CC 0, OV and OS of a REAL result, as the floating-point instructions set them. `r` is the
// rounded REAL, `genau` the result before rounding (in double, which holds it exactly or close
// enough to judge its size): a result below the normalised range is an underflow also when it
// rounds to 0 or up to the smallest normalised REAL; only an exact 0 is zero.
struct RealAnzeige {
  bool cc1, cc0, ov;
};
RealAnzeige RealBewerten(float r, double genau) {
  switch (std::fpclassify(r)) {
    case FP_NAN: return {true, true, true};
    case FP_INFINITE: return {!std::signbit(r), std::signbit(r), true};
    default: break;
  }
  if (genau != 0 && std::fabs(genau) < static_cast<double>(std::numeric_limits<float>::min())) {
    return {false, false, true};  // range underflow
  }
  return {r > 0, r < 0, false};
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
        // In double the product of two REALs is exact, a sum or difference is 0 only when the
        // exact one is, and a quotient is near enough to tell its size.
        const double dx = x, dy = y;
        const double genau = b.fkt == 0 ? dx + dy : b.fkt == 1 ? dx - dy : b.fkt == 2 ? dx * dy : dx / dy;
        RealAnzeige a = RealBewerten(r, genau);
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
        // e^x of a finite x is never 0, even where it lies below double's range.
        const double genau =
            b.fkt == 2 && r == 0 && std::isfinite(x) ? std::numeric_limits<double>::denorm_min() : r;
        RealAnzeige a = RealBewerten(f, genau);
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

// The cycle (SoftSps.cpp) runs OB1 with and without an observer.
template void SoftSps::Ausfuehren<false>(const Programm&, std::uint32_t, int);
template void SoftSps::Ausfuehren<true>(const Programm&, std::uint32_t, int);

}  // namespace platform::softsps
