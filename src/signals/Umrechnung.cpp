#include "Umrechnung.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace signale {

float BitsZuFloat(std::uint32_t v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

std::uint32_t FloatZuBits(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

float DoubleZuFloat(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<float>::max();
  if (d > kMax) {
    // Values that still round to FLT_MAX stay finite; the rest overflow as the hardware would.
    return d < kMax * (1.0 + 0x1p-25) ? std::numeric_limits<float>::max()
                                      : std::numeric_limits<float>::infinity();
  }
  if (d < -kMax) {
    return d > -kMax * (1.0 + 0x1p-25) ? -std::numeric_limits<float>::max()
                                       : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(d);
}

std::int32_t DoubleZuInt32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(d);
}

std::uint32_t DoubleZuUInt32(double d) {
  if (std::isnan(d) || d <= 0.0) return 0;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(d);
}

namespace {

// trunc(a) modulo 2^32, for the 32-bit wrap-around addition; 0 for a value that is not finite.
std::uint32_t Addend(double a) {
  if (!std::isfinite(a)) return 0;
  double r = std::fmod(std::trunc(a), 4294967296.0);  // exact, |r| < 2^32
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(r)));
}

}  // namespace

std::uint32_t Umrechnung::UmrechnenVoll(std::uint32_t v) const {
  switch (D) {
    case kTypBool:
    case kTypByte:
    case kTypWord:
    case kTypDword:
    case kTypInt:
    case kTypDint:
      if (BitsIgnore >= 1 && BitsIgnore <= 4) v &= ~((1u << BitsIgnore) - 1u);
      break;
    default:
      break;
  }
  // |BitsShift| without overflow at INT_MIN; beyond the width every bit is shifted out.
  const bool rechts = BitsShift > 0;
  const std::uint32_t s = BitsShift < 0 ? static_cast<std::uint32_t>(-(std::int64_t{BitsShift}))
                                        : static_cast<std::uint32_t>(BitsShift);
  switch (D) {
    case kTypBool:
    case kTypByte: {
      std::uint32_t b = v & 0xFFu;
      if (s != 0) v = s >= 8 ? 0u : (rechts ? b >> s : (b << s) & 0xFFu);
      break;
    }
    case kTypWord:
    case kTypInt:
      if (s != 0) {
        if (rechts) {
          v = static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> (s > 31 ? 31 : s)) & 0xFFFFu;
        } else {
          v = s >= 16 ? 0u : ((v & 0xFFFFu) << s) & 0xFFFFu;
        }
      }
      break;
    case kTypDint:
      if (s != 0) {
        if (rechts) {
          v = static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> (s > 31 ? 31 : s));
        } else {
          v = s >= 32 ? 0u : v << s;
        }
      }
      break;
    case kTypDword:
      if (s != 0) v = s >= 32 ? 0u : (rechts ? v >> s : v << s);
      break;
    case kTypFloat:
      if (AddToSignal != 0.0) {
        v = FloatZuBits(DoubleZuFloat(static_cast<double>(BitsZuFloat(v)) + AddToSignal));
      }
      return v;
    default:
      return v;
  }
  if (AddToSignal != 0.0) v += Addend(AddToSignal);
  if (IstNormiert()) v = Normieren(v);
  return v;
}

std::uint32_t Umrechnung::Normieren(std::uint32_t v) const {
  if (!IstNormiert()) return v;
  const double unten = Bipolar ? -kAnalogVollausschlag : 0.0;
  const double x = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFFu));
  const double r = (x - unten) / (kAnalogVollausschlag - unten) * (OGR - UGR) + UGR;
  return FloatZuBits(DoubleZuFloat(r));
}

double WertAlsZahl(std::uint32_t v, std::uint32_t anzeigeTyp) {
  switch (anzeigeTyp) {
    case kTypDword:
      return static_cast<double>(v);
    case kTypFloat:
      return static_cast<double>(BitsZuFloat(v));
    case kTypInt:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFFu));
    default:
      return static_cast<std::int32_t>(v);
  }
}

std::string FestkommaText(double d, int stellen) {
  char b[400];
  auto r = std::to_chars(b, b + sizeof b, d, std::chars_format::fixed, stellen);
  if (r.ec != std::errc()) return "*";
  return std::string(b, r.ptr);
}

std::string WertZuText(std::uint32_t v, std::uint32_t anzeigeTyp, bool hex) {
  char b[64];
  std::string t;
  switch (anzeigeTyp) {
    case kTypBool:
      return v != 0 ? "1" : "0";
    case kTypByte:
    case kTypWord:
      if (hex) {
        std::snprintf(b, sizeof b, anzeigeTyp == kTypByte ? "0x%02X" : "0x%04X", v);
      } else {
        std::snprintf(b, sizeof b, "%d", static_cast<std::int32_t>(v));
      }
      t = b;
      break;
    case kTypDint:
      std::snprintf(b, sizeof b, "%d", static_cast<std::int32_t>(v));
      t = b;
      break;
    case kTypDword:
      std::snprintf(b, sizeof b, hex ? "0x%08X" : "%u", v);
      t = b;
      break;
    case kTypFloat: {
      float f = BitsZuFloat(v);
      if (std::isnan(f)) {
        t = f < 0 ? "-nan" : "nan";
      } else if (std::isinf(f)) {
        t = f < 0 ? "-inf" : "inf";
      } else {
        t = FestkommaText(f);
      }
      break;
    }
    case kTypInt:
      std::snprintf(b, sizeof b, "%d",
                    static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v))));
      t = b;
      break;
    default:
      return "*";
  }
  return t.size() > 20 ? std::string("*") : t;
}

namespace {

std::size_t BlanksUeberspringen(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  return i;
}

}  // namespace

std::int32_t TextZuInt(const std::string& text) {
  std::size_t i = BlanksUeberspringen(text);
  bool negativ = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativ = text[i++] == '-';
  std::uint64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10u + static_cast<std::uint64_t>(text[i++] - '0');
  }
  if (negativ) v = ~v + 1u;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

double TextZuDouble(const std::string& text) {
  // strtod in the C locale: the decimal point is '.', whatever locale the process runs in.
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, kC);
}

}  // namespace signale
