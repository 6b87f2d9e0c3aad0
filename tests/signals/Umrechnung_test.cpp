// Conversion of raw values, value texts and the number texts of the description file.
#include "Umrechnung.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Brasko.h"

namespace {

using signale::Umrechnung;

struct UmrechnungsFall {
  const char* name;
  Umrechnung u;
  std::uint32_t roh;
  std::uint32_t erwartet;
};

class UmrechnungTabelle : public ::testing::TestWithParam<UmrechnungsFall> {};

TEST_P(UmrechnungTabelle, GibtDenErwartetenWert) {
  const auto& f = GetParam();
  EXPECT_EQ(f.u.Umrechnen(f.roh), f.erwartet) << f.name;
}

Umrechnung U(std::uint32_t d, std::uint32_t ignore = 0, std::int32_t shift = 0, double add = 0) {
  Umrechnung u;
  u.D = d;
  u.BitsIgnore = ignore;
  u.BitsShift = shift;
  u.AddToSignal = add;
  return u;
}

INSTANTIATE_TEST_SUITE_P(
    Bits, UmrechnungTabelle,
    ::testing::Values(UmrechnungsFall{"word ignore 4", U(3, 4), 0x1234, 0x1230},
                      UmrechnungsFall{"word ignore 4 shift 4", U(3, 4, 4), 0x1234, 0x0123},
                      UmrechnungsFall{"word ignore shift add 2.9", U(3, 4, 4, 2.9), 0x1234, 0x0125},
                      UmrechnungsFall{"byte shift left 1", U(2, 0, -1), 0x81, 0x02},
                      UmrechnungsFall{"dint arithmetic right", U(7, 0, 1), 0x80000000u, 0xC0000000u},
                      UmrechnungsFall{"dword logical right", U(4, 0, 1), 0x80000000u, 0x40000000u},
                      UmrechnungsFall{"dword left", U(4, 0, -4), 0x0FFFFFFFu, 0xFFFFFFF0u},
                      UmrechnungsFall{"int right keeps sign in 16 bits", U(6, 0, 4), 0xFFFFFF00u, 0xFFF0u},
                      UmrechnungsFall{"ignore 5 changes nothing", U(3, 5), 0x1237, 0x1237},
                      UmrechnungsFall{"bool ignore 1", U(1, 1), 1, 0},
                      UmrechnungsFall{"add wraps in 32 bits", U(4, 0, 0, 2.0), 0xFFFFFFFFu, 1},
                      UmrechnungsFall{"negative add truncates toward zero", U(7, 0, 0, -1.9), 5, 4},
                      UmrechnungsFall{"unknown type untouched", U(9, 4, 4, 3.0), 0x1234, 0x1234},
                      // Shifts beyond the width shift every bit out, never undefined behaviour.
                      UmrechnungsFall{"byte shift 9", U(2, 0, 9), 0xFF, 0},
                      UmrechnungsFall{"word shift left 16", U(3, 0, -16), 0xFFFF, 0},
                      UmrechnungsFall{"dword shift 40", U(4, 0, 40), 0xFFFFFFFFu, 0},
                      UmrechnungsFall{"dword shift left 32", U(4, 0, -32), 1, 0},
                      UmrechnungsFall{"dint shift 100 keeps sign", U(7, 0, 100), 0x80000000u, 0xFFFFFFFFu},
                      UmrechnungsFall{"shift INT_MIN", U(4, 0, std::numeric_limits<std::int32_t>::min()),
                                      0xFFFFFFFFu, 0},
                      // Additions far beyond 32 bits wrap through 64 bits; non-numbers add nothing.
                      UmrechnungsFall{"add 2^32 + 3", U(4, 0, 0, 4294967299.0), 1, 4},
                      UmrechnungsFall{"add -2^32 - 1", U(4, 0, 0, -4294967297.0), 5, 4},
                      UmrechnungsFall{"add nan", U(4, 0, 0, std::nan("")), 7, 7},
                      UmrechnungsFall{"add inf", U(4, 0, 0, HUGE_VAL), 7, 7}));

float F(std::uint32_t v) { return signale::BitsZuFloat(v); }
std::uint32_t B(float f) { return signale::FloatZuBits(f); }

TEST(Umrechnung, FloatBekommtNurDieAddition) {
  Umrechnung u = U(5, 4, 3, 1.5);
  EXPECT_FLOAT_EQ(F(u.Umrechnen(B(2.25f))), 3.75f);
  u.AddToSignal = 0;
  EXPECT_EQ(u.Umrechnen(B(2.25f)), B(2.25f));
  // Beyond the float range the sum becomes infinite, as the hardware rounds, without UB.
  u.AddToSignal = 1e300;
  EXPECT_TRUE(std::isinf(F(u.Umrechnen(B(1.0f)))));
}

struct NormFall {
  double ugr, ogr;
  bool bipolar;
  std::uint32_t roh;
  double erwartet;
};

class Normieren : public ::testing::TestWithParam<NormFall> {};

TEST_P(Normieren, SkaliertDieUnteren16BitAlsInt) {
  const auto& f = GetParam();
  Umrechnung u = U(6);
  u.UGR = f.ugr;
  u.OGR = f.ogr;
  u.Bipolar = f.bipolar;
  ASSERT_TRUE(u.IstNormiert());
  EXPECT_EQ(u.AnzeigeTyp(), signale::kTypFloat);
  EXPECT_FLOAT_EQ(F(u.Umrechnen(f.roh)), static_cast<float>(f.erwartet));
}

INSTANTIATE_TEST_SUITE_P(
    Analog, Normieren,
    ::testing::Values(NormFall{0, 100, false, 13824, 50.0}, NormFall{0, 100, true, 13824, 75.0},
                      NormFall{0, 100, true, 0xCA00, 25.0}, NormFall{0, 100, true, 0xFFFFCA00u, 25.0},
                      NormFall{-10, 10, false, 27648, 10.0},
                      // Far outside the float range: infinite, defined.
                      NormFall{0, 1e300, false, 27648, std::numeric_limits<double>::infinity()}));

TEST(Umrechnung, OhneGueltigeGrenzenWirdNichtSkaliert) {
  Umrechnung u = U(6);
  EXPECT_FALSE(u.IstNormiert());  // both 0
  u.UGR = 10;
  u.OGR = 5;
  EXPECT_FALSE(u.IstNormiert());  // upper below lower
  EXPECT_EQ(u.Umrechnen(0xFFFF), 0xFFFFu);
  EXPECT_EQ(signale::WertZuText(0xFFFF, u.AnzeigeTyp(), false), "-1");
  u.D = 3;
  u.UGR = 0;
  u.OGR = 100;
  EXPECT_FALSE(u.IstNormiert());  // only INT is scaled
}

struct TextFall {
  std::uint32_t wert;
  std::uint32_t typ;
  bool hex;
  const char* text;
};

class WertTexte : public ::testing::TestWithParam<TextFall> {};

TEST_P(WertTexte, FormatNachTyp) {
  const auto& f = GetParam();
  EXPECT_EQ(signale::WertZuText(f.wert, f.typ, f.hex), f.text);
}

INSTANTIATE_TEST_SUITE_P(
    Typen, WertTexte,
    ::testing::Values(TextFall{5, 1, false, "1"}, TextFall{0, 1, true, "0"}, TextFall{0xAB, 2, false, "171"},
                      TextFall{0xAB, 2, true, "0xAB"}, TextFall{0x1F, 3, true, "0x001F"},
                      TextFall{0xFFFFFFFFu, 7, true, "-1"}, TextFall{0xFFFFFFFFu, 4, false, "4294967295"},
                      TextFall{0xFFFFFFFFu, 4, true, "0xFFFFFFFF"}, TextFall{0x8000, 6, false, "-32768"},
                      TextFall{0x0001FFFF, 6, true, "-1"}, TextFall{0x3FC00000u, 5, false, "1.500000"},
                      // "%f" of 1e15 has 23 characters: too long for a value text.
                      TextFall{signale::FloatZuBits(1e15f), 5, false, "*"}, TextFall{1, 0, false, "*"}));

TEST(Zahltexte, GleitkommaTexteGehenUnveraendertZurueck) {
  // What the description file writes, its reader takes back: the value as a 32-bit float.
  for (double d : {0.1, -3.25, 1e-7, 123456.789, 0.0, 1e30}) {
    const float f = signale::DoubleZuFloat(d);
    EXPECT_EQ(static_cast<float>(signale::TextZuDouble(platform::U_FloatToStr(f))), f) << d;
  }
}

TEST(Zahltexte, GanzzahlenWieAtoi) {
  EXPECT_EQ(signale::TextZuInt("  -12abc"), -12);
  EXPECT_EQ(signale::TextZuInt("x1"), 0);
  EXPECT_EQ(signale::TextZuInt("+7"), 7);
  EXPECT_EQ(static_cast<std::uint32_t>(signale::TextZuInt("4294967295")), 0xFFFFFFFFu);
  EXPECT_EQ(signale::TextZuInt("99999999999999999999999"),
            signale::TextZuInt("99999999999999999999999"));  // no overflow trap
  EXPECT_DOUBLE_EQ(signale::TextZuDouble(" 2.5x"), 2.5);
  EXPECT_DOUBLE_EQ(signale::TextZuDouble("abc"), 0.0);
}

}  // namespace
