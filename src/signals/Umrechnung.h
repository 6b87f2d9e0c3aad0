#pragma once
// Conversion of a raw controller value into the value a signal shows (ignored low bits, shift,
// added constant, analog scaling of INT values), and the texts of values. Pure functions of the
// signal's settings, so that searches and exports can use them without a signal object.
#include <cstdint>
#include <string>

namespace signale {

// Data type codes of a signal value.
enum Typ : std::uint32_t {
  kTypUnbekannt = 0,
  kTypBool = 1,
  kTypByte = 2,
  kTypWord = 3,
  kTypDword = 4,
  kTypFloat = 5,
  kTypInt = 6,
  kTypDint = 7,
};

inline constexpr double kAnalogVollausschlag = 27648.0;

struct Umrechnung {
  std::uint32_t D = 0;           // data type
  std::uint32_t BitsIgnore = 0;  // 1..4 low bits cleared; other values change nothing
  std::int32_t BitsShift = 0;    // positive shifts right, negative left
  double AddToSignal = 0.0;
  double UGR = 0.0;  // engineering range of a scaled INT
  double OGR = 0.0;
  bool Bipolar = false;  // -27648..27648 instead of 0..27648

  // INT with a range whose limits are not both 0 and where UGR < OGR.
  bool IstNormiert() const { return D == kTypInt && !(UGR == 0.0 && OGR == 0.0) && UGR < OGR; }
  // The type the converted value has: FLOAT for a scaled INT.
  std::uint32_t AnzeigeTyp() const { return IstNormiert() ? std::uint32_t{kTypFloat} : D; }

  // True when the conversion leaves every value as it is (no bits, shift, addition or scaling).
  bool IstIdentitaet() const {
    return BitsShift == 0 && AddToSignal == 0.0 && (BitsIgnore < 1 || BitsIgnore > 4) && !IstNormiert();
  }
  std::uint32_t Umrechnen(std::uint32_t roh) const { return IstIdentitaet() ? roh : UmrechnenVoll(roh); }
  std::uint32_t UmrechnenVoll(std::uint32_t roh) const;
  // Analog scaling alone (nothing unless IstNormiert).
  std::uint32_t Normieren(std::uint32_t v) const;
};

float BitsZuFloat(std::uint32_t v);
std::uint32_t FloatZuBits(float f);
// A double as the nearest float; values beyond the float range become infinite (never undefined).
float DoubleZuFloat(double d);
// A double truncated toward zero into int32, clamped at the type's limits (NaN gives 0).
std::int32_t DoubleZuInt32(double d);
std::uint32_t DoubleZuUInt32(double d);

// A converted value as a number, by its display type (signed for BOOL, BYTE, WORD, DINT; the
// low 16 bits signed for INT; unsigned for DWORD; the float for FLOAT).
double WertAlsZahl(std::uint32_t v, std::uint32_t anzeigeTyp);

// The text of a converted value: "1"/"0", "%d", "%u", hexadecimal with `hex` for BYTE, WORD and
// DWORD, "%f" for FLOAT, the low 16 bits signed for INT; "*" for a text above 20 characters or an
// unknown type.
std::string WertZuText(std::uint32_t v, std::uint32_t anzeigeTyp, bool hex);

// "%f" with the C locale's decimal point, whatever locale the process runs in.
std::string FestkommaText(double d, int stellen = 6);

// The standard conversions of decimal text: leading blanks skipped, optional sign, digits up to
// the first other character, 0 when there are none. Integers wrap through 64 bits into 32.
std::int32_t TextZuInt(const std::string& text);
double TextZuDouble(const std::string& text);

}  // namespace signale
