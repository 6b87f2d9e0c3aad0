// GraphClass: reading value files back (time span, range loads, lookups) and the statistics over
// a whole file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "GraDatei.h"
#include "GraScanner.h"
#include "GraphClass.h"
#include "GraphLesenIntern.h"
#include "WertSchreiber.h"
#include "Stueckweise.h"
#include "Oberflaeche.h"
#include "Zeitstempel.h"

namespace signale {

namespace {

// Running minimum and maximum of converted values by display type.
struct LaufendesMinMax {
  bool gesetzt = false;
  std::int32_t mn = 0, mx = 0;
  std::uint32_t mnU = 0, mxU = 0;
  double mnF = 0, mxF = 0;

  template <class T>
  static void Aufnehmen(bool erster, T w, T& mn, T& mx) {
    if (erster) {
      mn = mx = w;
    } else {
      if (w < mn) mn = w;
      if (w > mx) mx = w;
    }
  }
  void Wert(std::uint32_t c, std::uint32_t typ) {
    switch (typ) {
      case kTypDword:
        Aufnehmen(!gesetzt, c, mnU, mxU);
        break;
      case kTypFloat: {
        const float x = BitsZuFloat(c);
        if (std::isnan(x)) return;
        Aufnehmen(!gesetzt, static_cast<double>(x), mnF, mxF);
        break;
      }
      case kTypInt:
        Aufnehmen(!gesetzt, static_cast<std::int32_t>(static_cast<std::int16_t>(c & 0xFFFFu)), mn, mx);
        break;
      default:
        Aufnehmen(!gesetzt, static_cast<std::int32_t>(c), mn, mx);
        break;
    }
    gesetzt = true;
  }
  // Takes in the extremes another run found for the same display type.
  void Vereinen(const LaufendesMinMax& a) {
    if (!a.gesetzt) return;
    if (!gesetzt) {
      *this = a;
      return;
    }
    mn = std::min(mn, a.mn);
    mx = std::max(mx, a.mx);
    mnU = std::min(mnU, a.mnU);
    mxU = std::max(mxU, a.mxU);
    mnF = std::min(mnF, a.mnF);
    mxF = std::max(mxF, a.mxF);
  }
};

bool TypBekannt(std::uint32_t d) { return d >= kTypBool && d <= kTypDint; }

}  // namespace

// ---- Statistics over a whole file ------------------------------------------------------------

bool GraphClass::MinMaxBerechnen() {
  if (!YAuto) {
    FensterDaten::Umbau umbau(fenster_);
    YGrenzenAnwenden();
    return true;
  }
  GraScanner scanner(graPfad_);
  if (!scanner.Offen()) return false;
  if (scanner.SatzAnzahl() == 0) return true;
  if (!TypBekannt(D)) return false;

  const Umrechnung u = UmrechnungsDaten();
  const std::uint32_t typ = u.AnzeigeTyp();
  LaufendesMinMax mm;
  bool abgebrochen = false;
  bool ok = scanner.Durchlaufen([&](const GraSaetze& b) {
    for (std::uint32_t i = 0; i < b.Anzahl(); ++i) {
      if ((i & 1023u) == 0 && (core::EscGedrueckt() || core::ProgrammEndeAngefordert())) {
        abgebrochen = true;
        return false;
      }
      if (b.Pause(i)) continue;
      mm.Wert(u.Umrechnen(b.Wert(i)), typ);
    }
    return true;
  });
  if (abgebrochen || !ok) return false;
  if (mm.gesetzt) {
    FensterDaten::Umbau umbau(fenster_);
    switch (typ) {
      case kTypDword:
        MinWertU = mm.mnU;
        MaxWertU = mm.mxU;
        break;
      case kTypFloat:
        MinWertF = mm.mnF;
        MaxWertF = mm.mxF;
        break;
      default:
        MinWert = mm.mn;
        MaxWert = mm.mx;
        break;
    }
  }
  return true;
}

// ---- Reading ranges --------------------------------------------------------------------------

void GraphClass::KopfUebernehmen(const GraKopf& kopf) {
  // The time base is taken from any file with a record, also from one too short for a span:
  // relative times of its records are measured from it.
  if (kopf.hatErsten) {
    startSekunden_ = kopf.erster.sekunden;
    startMs_ = kopf.erster.millisekunden;
  }
}

bool GraphClass::GraDateiZeitspanne(const std::string& pfad, std::uint32_t& spanneSekunden,
                                    GraSatz* letzterSatz) {
  GraKopf kopf;
  spanneSekunden = 0;
  if (!GraDateiKopfLesen(pfad, kopf)) return false;
  spanneSekunden = kopf.spanneSekunden;
  KopfUebernehmen(kopf);
  if (letzterSatz) *letzterSatz = kopf.letzterSatz;
  return true;
}

namespace {

// How the values of a range compare once typed, for decoding eight records at once: as 32-bit
// integers with or without sign, as the 16-bit integer in their low half, or as floats; converted
// values other than by identity are decoded one at a time.
enum class VektorArt { Keine, Ganz32, Vorzeichenlos32, Ganz16, Gleitkomma };

template <VektorArt A>
using Art = std::integral_constant<VektorArt, A>;

std::atomic<bool> gVektorErlaubt{true};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZANTRO_VEKTOR_DEKODIEREN 1

bool Avx2Vorhanden() {
  static const bool ja = __builtin_cpu_supports("avx2");
  return ja;
}

// AVX-512 with byte permutes across the whole register (VBMI): four records become four display
// samples with one permute.
bool Avx512Vorhanden() {
  static const bool ja = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi");
  return ja;
}

std::atomic<bool> gAvx512Erlaubt{true};

using intern::AchtExtremeNehmen;
using intern::AchtSaetze;
using intern::AchtSaetzeLaden;

static_assert(offsetof(Messpunkt, Sekunden) == 0 && offsetof(Messpunkt, Wert) == 4 &&
              offsetof(Messpunkt, RelZeit) == 8 && offsetof(Messpunkt, Millisekunden) == 12 &&
              offsetof(Messpunkt, Marke) == 14);

// What a pause marker, or a lane that no sample reaches, counts as for the minimum and the maximum:
// nothing. The bit patterns of the two start values of a 32-bit lane, for both vector decodings.
template <VektorArt A>
constexpr std::array<std::int32_t, 2> LeereGrenzen() {
  if constexpr (A == VektorArt::Gleitkomma) {
    return {std::bit_cast<std::int32_t>(std::numeric_limits<float>::infinity()),
            std::bit_cast<std::int32_t>(-std::numeric_limits<float>::infinity())};
  } else if constexpr (A == VektorArt::Vorzeichenlos32) {
    return {-1, 0};  // all bits: the largest unsigned value
  } else {
    return {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  }
}

// Decodes records from i on eight at a time into ziel as RangeDekodieren does, as long as another
// record follows the eight (the last of the eight is read with 16 bytes, 6 of them the next
// record's). The minimum and maximum of the typed values of the records that are no pause
// markers go into mn and mx, their count into `echte`. FLOATs: a group of eight holding a value
// that is not a number or a zero is left to the caller (a NaN takes the value before it, and
// which zero is the extreme depends on the order of -0 and +0), and so is everything after it.
// Gives the index of the first record not decoded.
template <VektorArt A, bool Marken, class T>
__attribute__((target("avx2"))) std::uint32_t AchtDekodieren(const std::uint8_t* daten, std::uint32_t i,
                                                             std::uint32_t n, const std::uint16_t* marken,
                                                             Messpunkt* ziel, std::uint32_t s0, std::uint32_t ms0,
                                                             T& mn, T& mx, std::uint32_t& echte) {
  static_assert(A != VektorArt::Keine && sizeof(T) == 4);
  const __m256i sek0 = _mm256_set1_epi32(static_cast<std::int32_t>(s0));
  const __m256i millis0 = _mm256_set1_epi32(static_cast<std::int32_t>(ms0));
  const __m256i tausend = _mm256_set1_epi32(1000);
  const __m256i untereHaelfte = _mm256_set1_epi32(0xFFFF);
  const __m256i alleBits = _mm256_set1_epi32(-1);
  constexpr std::array<std::int32_t, 2> leer = LeereGrenzen<A>();
  const __m256i kleinsteLeer = _mm256_set1_epi32(leer[0]);
  const __m256i groessteLeer = _mm256_set1_epi32(leer[1]);
  __m256i kleinste = kleinsteLeer, groesste = groessteLeer;
  std::uint32_t pausen = 0, start = i;
  for (; i + 8 < n; i += 8) {
    const AchtSaetze a = AchtSaetzeLaden(daten + std::size_t{i} * kSatzGroesse);
    const __m256i sek = a.sek, msWert = a.msWert, wertHoch = a.wertHoch;
    const __m256i wert = _mm256_or_si256(_mm256_srli_epi32(msWert, 16), _mm256_slli_epi32(wertHoch, 16));
    if constexpr (A == VektorArt::Gleitkomma) {
      const __m256 f = _mm256_castsi256_ps(wert);
      const __m256 weg = _mm256_or_ps(_mm256_cmp_ps(f, f, _CMP_UNORD_Q),
                                      _mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_EQ_OQ));
      if (!_mm256_testz_ps(weg, weg)) break;
    }
    const __m256i ms = _mm256_and_si256(msWert, untereHaelfte);
    const __m256i pause = _mm256_cmpeq_epi32(sek, alleBits);
    const __m256i rel = _mm256_or_si256(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(sek, sek0), tausend), _mm256_sub_epi32(ms, millis0)),
        pause);
    __m256i msMarke = ms;
    if constexpr (Marken) {
      const __m256i m = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(marken + i)));
      msMarke = _mm256_or_si256(ms, _mm256_slli_epi32(m, 16));
    }
    // {seconds, value, relative time, milliseconds | mark << 16} of each record: records k and
    // k + 4 in register k, then two records to a store in record order.
    const __m256i swLo = _mm256_unpacklo_epi32(sek, wert), swHi = _mm256_unpackhi_epi32(sek, wert);
    const __m256i rmLo = _mm256_unpacklo_epi32(rel, msMarke), rmHi = _mm256_unpackhi_epi32(rel, msMarke);
    const __m256i r0 = _mm256_unpacklo_epi64(swLo, rmLo), r1 = _mm256_unpackhi_epi64(swLo, rmLo);
    const __m256i r2 = _mm256_unpacklo_epi64(swHi, rmHi), r3 = _mm256_unpackhi_epi64(swHi, rmHi);
    auto* z = reinterpret_cast<__m256i*>(ziel + i);
    _mm256_storeu_si256(z, _mm256_permute2x128_si256(r0, r1, 0x20));
    _mm256_storeu_si256(z + 1, _mm256_permute2x128_si256(r2, r3, 0x20));
    _mm256_storeu_si256(z + 2, _mm256_permute2x128_si256(r0, r1, 0x31));
    _mm256_storeu_si256(z + 3, _mm256_permute2x128_si256(r2, r3, 0x31));

    pausen += static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(pause)))));
    if constexpr (A == VektorArt::Gleitkomma) {
      const __m256 f = _mm256_castsi256_ps(wert);
      kleinste = _mm256_castps_si256(_mm256_min_ps(
          _mm256_castsi256_ps(kleinste), _mm256_blendv_ps(f, _mm256_castsi256_ps(kleinsteLeer), _mm256_castsi256_ps(pause))));
      groesste = _mm256_castps_si256(_mm256_max_ps(
          _mm256_castsi256_ps(groesste), _mm256_blendv_ps(f, _mm256_castsi256_ps(groessteLeer), _mm256_castsi256_ps(pause))));
    } else if constexpr (A == VektorArt::Vorzeichenlos32) {
      kleinste = _mm256_min_epu32(kleinste, _mm256_or_si256(wert, pause));
      groesste = _mm256_max_epu32(groesste, _mm256_andnot_si256(pause, wert));
    } else {
      __m256i x = wert;
      if constexpr (A == VektorArt::Ganz16) x = _mm256_srai_epi32(_mm256_slli_epi32(wert, 16), 16);
      kleinste = _mm256_min_epi32(kleinste, _mm256_blendv_epi8(x, kleinsteLeer, pause));
      groesste = _mm256_max_epi32(groesste, _mm256_blendv_epi8(x, groessteLeer, pause));
    }
  }
  const std::uint32_t echteHier = i - start - pausen;
  if (echteHier > 0) {
    AchtExtremeNehmen(kleinste, groesste, mn, mx);
    echte += echteHier;
  }
  return i;
}

// Byte i of the permute that turns four records (40 bytes, first table) and their four marks
// (8 bytes, second table: index + 64, followed by zeros) into four display samples laid out as
// {seconds, value, milliseconds, milliseconds | mark << 16}; the milliseconds in the third field
// become the relative time.
constexpr std::array<std::uint8_t, 64> ViererIndexBilden() {
  std::array<std::uint8_t, 64> b{};
  constexpr std::uint8_t kNull = 64 + 8;  // a zero byte of the second table
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned satz = k * kSatzGroesse, aus = k * sizeof(Messpunkt);
    for (unsigned j = 0; j < 4; ++j) {
      b[aus + j] = static_cast<std::uint8_t>(satz + j);          // seconds
      b[aus + 4 + j] = static_cast<std::uint8_t>(satz + 6 + j);  // value
    }
    b[aus + 8] = b[aus + 12] = static_cast<std::uint8_t>(satz + 4);  // milliseconds
    b[aus + 9] = b[aus + 13] = static_cast<std::uint8_t>(satz + 5);
    b[aus + 10] = b[aus + 11] = kNull;
    b[aus + 14] = static_cast<std::uint8_t>(64 + 2 * k);  // mark
    b[aus + 15] = static_cast<std::uint8_t>(64 + 2 * k + 1);
  }
  return b;
}
alignas(64) constexpr std::array<std::uint8_t, 64> kViererIndex = ViererIndexBilden();

// Takes the values (typed as A says) of the lanes `echt` of x into the running extremes.
template <VektorArt A>
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void ViererExtreme(
    __m512i x, __mmask16 echt, __m512i& kleinste, __m512i& groesste) {
  if constexpr (A == VektorArt::Gleitkomma) {
    const __m512 f = _mm512_castsi512_ps(x);
    kleinste = _mm512_castps_si512(
        _mm512_mask_min_ps(_mm512_castsi512_ps(kleinste), echt, _mm512_castsi512_ps(kleinste), f));
    groesste = _mm512_castps_si512(
        _mm512_mask_max_ps(_mm512_castsi512_ps(groesste), echt, _mm512_castsi512_ps(groesste), f));
  } else if constexpr (A == VektorArt::Vorzeichenlos32) {
    kleinste = _mm512_mask_min_epu32(kleinste, echt, kleinste, x);
    groesste = _mm512_mask_max_epu32(groesste, echt, groesste, x);
  } else {
    // (The zero-masking forms with every lane set: GCC 12 warns about the plain ones.)
    if constexpr (A == VektorArt::Ganz16) {
      x = _mm512_maskz_srai_epi32(0xFFFF, _mm512_maskz_slli_epi32(0xFFFF, x, 16), 16);
    }
    kleinste = _mm512_mask_min_epi32(kleinste, echt, kleinste, x);
    groesste = _mm512_mask_max_epi32(groesste, echt, groesste, x);
  }
}

// As AchtDekodieren, four records at a time with AVX-512: one 64-byte load, one permute and one
// 64-byte store make the four samples, the relative time worked out in the third field of each.
// Pause markers are rare: a group without one takes no per-record selection; a group with one
// puts no relative time (all bits set) in its place and leaves it out of the extremes. A group
// holding a FLOAT that is not a number or a zero is left to the caller, and so is everything
// after it. Takes groups as long as more than eight records follow (the load reads 24 bytes past
// the group's fourth record). Gives the index of the first record not decoded.
template <VektorArt A, bool Marken, class T>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint32_t ViererDekodieren(
    const std::uint8_t* daten, std::uint32_t i, std::uint32_t n, const std::uint16_t* marken, Messpunkt* ziel,
    std::uint32_t s0, std::uint32_t ms0, T& mn, T& mx, std::uint32_t& echte) {
  static_assert(A != VektorArt::Keine && sizeof(T) == 4 && sizeof(Messpunkt) == 16);
  static_assert(kMarkeKeine == 0);
  // Lanes of the seconds, the values and the relative times of the four samples.
  constexpr unsigned kSek = 0x1111u, kWert = 0x2222u, kRel = 0x4444u;
  const __m512i index = _mm512_load_si512(kViererIndex.data());
  // The relative time in 32-bit wrap-around: seconds x 1000 + milliseconds - (s0 x 1000 + ms0).
  const __m512i basis = _mm512_set1_epi32(static_cast<std::int32_t>(s0 * 1000u + ms0));
  __m512i tausend = _mm512_set1_epi32(1000);
  // Hidden from the compiler, which would otherwise multiply by shifts and adds: five operations
  // on the two ports that take 512-bit work where the multiplication takes two.
  __asm__("" : "+v"(tausend));
  const __m512i alleBits = _mm512_set1_epi32(-1);
  // Lanes no sample of the range reaches keep these.
  constexpr std::array<std::int32_t, 2> leer = LeereGrenzen<A>();
  __m512i kleinste = _mm512_set1_epi32(leer[0]);
  __m512i groesste = _mm512_set1_epi32(leer[1]);
  __m512i markenTafel = _mm512_setzero_si512();
  std::uint32_t pausen = 0;
  const std::uint32_t start = i;
  for (; i + 8 < n; i += 4) {
    const __m512i roh = _mm512_loadu_si512(daten + std::size_t{i} * kSatzGroesse);
    if constexpr (Marken) {
      markenTafel = _mm512_zextsi128_si512(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marken + i)));
    }
    const __m512i x = _mm512_permutex2var_epi8(roh, index, markenTafel);
    if constexpr (A == VektorArt::Gleitkomma) {
      const __m512 f = _mm512_castsi512_ps(x);
      const unsigned weg = _cvtmask16_u32(_mm512_mask_cmp_ps_mask(kWert, f, f, _CMP_UNORD_Q)) |
                           _cvtmask16_u32(_mm512_mask_cmp_ps_mask(kWert, f, _mm512_setzero_ps(), _CMP_EQ_OQ));
      if (weg != 0) break;
    }
    // The seconds moved into the third field, where the milliseconds are.
    const __m512i rel = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_bslli_epi128(x, 8), tausend),
                                         _mm512_sub_epi32(x, basis));
    __m512i aus = _mm512_mask_mov_epi32(x, _cvtu32_mask16(kRel), rel);
    const unsigned pause = _cvtmask16_u32(_mm512_mask_cmpeq_epi32_mask(kSek, x, alleBits));
    if (pause == 0) [[likely]] {
      ViererExtreme<A>(x, _cvtu32_mask16(kWert), kleinste, groesste);
    } else {
      aus = _mm512_mask_mov_epi32(aus, _cvtu32_mask16(pause << 2), alleBits);
      pausen += static_cast<std::uint32_t>(std::popcount(pause));
      ViererExtreme<A>(x, _cvtu32_mask16(kWert & ~(pause << 1)), kleinste, groesste);
    }
    _mm512_storeu_si512(ziel + i, aus);
  }
  const std::uint32_t echteHier = i - start - pausen;
  if (echteHier > 0) {
    alignas(64) T k[16], g[16];
    _mm512_store_si512(k, kleinste);
    _mm512_store_si512(g, groesste);
    for (int j = 1; j < 16; j += 4) {
      if (k[j] < mn) mn = k[j];
      if (g[j] > mx) mx = g[j];
    }
    echte += echteHier;
  }
  return i;
}
#endif

// Decodes the records of a range into display samples in one pass: times relative to (s0, ms0),
// the marks (none without `Marken`), values converted by `wandeln` and typed by `typisieren` for
// the running minimum and maximum (T). A FLOAT that is not a number takes the previous sample's
// value (0 before the first record of `p`). The loop has no branch per record: a pause marker
// changes the relative time and the extremes by selection, not by a jump. With A other than
// Keine (values as they are in the file) and AVX2 at hand, eight records are taken at once.
template <class T, bool Marken, bool NanPruefen, VektorArt A = VektorArt::Keine, class Wandeln, class Typisieren>
void RangeDekodieren(const std::uint8_t* p, std::uint32_t n, const std::uint16_t* marken, Messpunkt* ziel,
                     std::uint32_t s0, std::uint32_t ms0, Wandeln wandeln, Typisieren typisieren,
                     LaufendesMinMax& mm, std::uint32_t typ) {
  T mn, mx;
  if constexpr (std::is_floating_point_v<T>) {
    mn = std::numeric_limits<T>::infinity();
    mx = -std::numeric_limits<T>::infinity();
  } else {
    mn = std::numeric_limits<T>::max();
    mx = std::numeric_limits<T>::lowest();
  }
  std::uint32_t echte = 0;
  std::uint32_t vorher = 0;
  std::uint32_t i = 0;
  // Records [i, bis) one at a time.
  auto einzeln = [&](std::uint32_t bis) {
    for (const std::uint8_t* q = p + std::size_t{i} * kSatzGroesse; i < bis; ++i, q += kSatzGroesse) {
      const std::uint32_t sek = U32Lesen(q);
      const std::uint16_t ms = U16Lesen(q + 4);
      std::uint32_t w = wandeln(U32Lesen(q + 6));
      if constexpr (NanPruefen) {
        w = std::isnan(std::bit_cast<float>(w)) ? vorher : w;
        vorher = w;
      }
      const bool pause = IstPause(sek);
      Messpunkt& m = ziel[i];
      m.Sekunden = sek;
      m.Millisekunden = ms;
      m.Wert = w;
      m.RelZeit = pause ? kKeineRelZeit : RelativeZeit(sek, ms, s0, ms0);
      if constexpr (Marken) {
        m.Marke = marken[i];
      } else {
        m.Marke = kMarkeKeine;
      }
      const T x = typisieren(w);
      mn = !pause && x < mn ? x : mn;
      mx = !pause && x > mx ? x : mx;
      echte += pause ? 0u : 1u;
    }
  };
#ifdef ZANTRO_VEKTOR_DEKODIEREN
  if constexpr (A != VektorArt::Keine) {
    if (Avx512Vorhanden() && gVektorErlaubt.load(std::memory_order_relaxed) &&
        gAvx512Erlaubt.load(std::memory_order_relaxed)) {
      while (i + 8 < n) {
        const std::uint32_t j = ViererDekodieren<A, Marken>(p, i, n, marken, ziel, s0, ms0, mn, mx, echte);
        if (j > i) vorher = ziel[j - 1].Wert;
        i = j;
        // A group the vector way leaves to single records.
        if (i + 8 < n) einzeln(i + 4);
      }
    } else if (Avx2Vorhanden() && gVektorErlaubt.load(std::memory_order_relaxed)) {
      while (i + 8 < n) {
        const std::uint32_t j = AchtDekodieren<A, Marken>(p, i, n, marken, ziel, s0, ms0, mn, mx, echte);
        if (j > i) vorher = ziel[j - 1].Wert;
        i = j;
        // A group the vector way leaves to single records.
        if (i + 8 < n) einzeln(i + 8);
      }
    }
  }
#endif
  einzeln(n);
  if (echte == 0) return;
  // Hand the typed extremes to the running statistics in the form it keeps them.
  if constexpr (std::is_same_v<T, float>) {
    mm.Wert(FloatZuBits(mn), typ);
    mm.Wert(FloatZuBits(mx), typ);
  } else {
    mm.Wert(static_cast<std::uint32_t>(mn), typ);
    mm.Wert(static_cast<std::uint32_t>(mx), typ);
  }
}

// Opens the window's Flags.bin read-only through `gehalten`; -1 when there is none. The name as
// the program writes it is tried first: looking for it without regard to case costs a directory
// lookup each time.
int MarkenOeffnen(const FensterDaten& fenster, GehalteneDatei& gehalten, bool& schliessen) {
  struct stat st {};
  const int fd = gehalten.Oeffnen(fenster.Ordner() + "Flags.bin", st, schliessen);
  if (fd >= 0 || errno != ENOENT) return fd;
  return gehalten.Oeffnen(fenster.FlagsPfad(), st, schliessen);
}

// The marks of records [erster, erster + n) from Flags.bin open as `fd` (-1: there is none) into
// `ziel`; records Flags.bin holds no whole entry for have none.
void MarkenLesen(int fd, std::uint64_t erster, std::uint32_t n, std::uint16_t* ziel) {
  std::size_t ist = 0;
  if (fd >= 0) ist = AllesLesen(fd, ziel, std::size_t{n} * kMarkenGroesse, erster * kMarkenGroesse) / kMarkenGroesse;
  std::fill(ziel + ist, ziel + n, std::uint16_t{kMarkeKeine});
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < ist; ++i) ziel[i] = U16Lesen(reinterpret_cast<const std::uint8_t*>(ziel + i));
  }
}

}  // namespace

void VektorDekodierenErlauben(bool ja) { gVektorErlaubt.store(ja, std::memory_order_relaxed); }

void Avx512DekodierenErlauben(bool ja) {
#ifdef ZANTRO_VEKTOR_DEKODIEREN
  gAvx512Erlaubt.store(ja, std::memory_order_relaxed);
#else
  (void)ja;
#endif
}

void GraphClass::EndenLesen(GraScanner& scanner) {
  const DateiStand& stand = scanner.Stand();
  GemerkteEnden& g = gemerkteEnden_;
  if (!(g.gueltig && g.geraet == stand.geraet && g.knoten == stand.knoten && g.groesse == stand.groesse &&
        g.geaendertNs == stand.geaendertNs)) {
    GraKopf kopf;
    GraDateiKopfLesen(scanner, kopf);
    g.hatErsten = kopf.hatErsten;
    g.sekunden = kopf.erster.sekunden;
    g.ms = kopf.erster.millisekunden;
    g.spanne = kopf.spanneSekunden;
    g.geraet = stand.geraet;
    g.knoten = stand.knoten;
    g.groesse = stand.groesse;
    g.geaendertNs = stand.geaendertNs;
    // Kept only for a file whose last change lies well in the past: a change within the file
    // system's timestamp step of the one seen could leave size and change time as they were, one
    // after that moves the change time on.
    const std::int64_t jetztNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    g.gueltig = !scanner.Fehler() && jetztNs - stand.geaendertNs > 1'000'000'000;
  }
  if (g.hatErsten) {
    startSekunden_ = g.sekunden;
    startMs_ = g.ms;
  }
  DauerAusDateiSetzen(g.spanne);
}

bool GraphClass::BereichLaden(const std::string& pfad, std::uint32_t erster, std::uint32_t anzahl,
                              bool minMaxNeu) {
  FensterDaten::Umbau umbau(fenster_);
  // While a recording's writer runs, its records of this signal are written first; what it
  // cannot write yet still counts as the file's.
  std::uint64_t offen = 0;
  std::shared_ptr<WertSchreiber> schreiber;
  if (fenster_) {
    auto sperre = fenster_->Sperren();
    schreiber = fenster_->schreiber_;
  }
  if (schreiber) {
    schreiber->Abwarten(this);
    offen = schreiber->Offen(this);
  }
  GraScanner scanner(graGehalten_, pfad, 1);
  dateiSatzAnzahl_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(scanner.SatzAnzahl() + offen, 0xFFFFFFFFull));
  anzahl = std::min(anzahl, kMaxLadeSaetze);
  anzeigeAnzahl_ = 0;
  ErsterGezeichneterIndex = 0;
  letzterInAnzeige_ = false;
  // A missing file, or one without a whole record, loads nothing and is no failure; a file that
  // is there but cannot be read is one.
  if (!scanner.Offen()) return !DateiGroesse(pfad).has_value();
  if (scanner.SatzAnzahl() == 0) return true;

  EndenLesen(scanner);

  const Umrechnung u = UmrechnungsDaten();
  const std::uint32_t typ = u.AnzeigeTyp();
  const bool identitaet = u.IstIdentitaet();
  const bool nan = typ == kTypFloat;
  // Decodes n records at p into ziel with the marks m (or none) into mm.
  auto dekodieren = [&](const std::uint8_t* p, std::uint32_t n, const std::uint16_t* m, Messpunkt* ziel,
                        LaufendesMinMax& mm) {
    // `art`: how values as they are in the file compare (see VektorArt).
    auto laden = [&](auto typisieren, auto tag, auto art) {
      using T = decltype(tag);
      constexpr bool kNan = std::is_same_v<T, float>;
      auto mitWandeln = [&](auto wandeln, auto vektor) {
        constexpr VektorArt A = decltype(vektor)::value;
        if (m) {
          RangeDekodieren<T, true, kNan, A>(p, n, m, ziel, startSekunden_, startMs_, wandeln, typisieren, mm, typ);
        } else {
          RangeDekodieren<T, false, kNan, A>(p, n, m, ziel, startSekunden_, startMs_, wandeln, typisieren, mm, typ);
        }
      };
      if (identitaet) {
        mitWandeln([](std::uint32_t v) { return v; }, art);
      } else {
        mitWandeln([&](std::uint32_t v) { return u.UmrechnenVoll(v); }, Art<VektorArt::Keine>{});
      }
    };
    switch (typ) {
      case kTypDword:
        laden([](std::uint32_t v) { return v; }, std::uint32_t{}, Art<VektorArt::Vorzeichenlos32>{});
        break;
      case kTypFloat:
        laden([](std::uint32_t v) { return std::bit_cast<float>(v); }, float{}, Art<VektorArt::Gleitkomma>{});
        break;
      case kTypInt:
        laden([](std::uint32_t v) { return static_cast<std::int32_t>(static_cast<std::int16_t>(v & 0xFFFFu)); },
              std::int32_t{}, Art<VektorArt::Ganz16>{});
        break;
      default:
        laden([](std::uint32_t v) { return static_cast<std::int32_t>(v); }, std::int32_t{},
              Art<VektorArt::Ganz32>{});
        break;
    }
  };
  auto istNan = [&](std::uint32_t roh) {
    return std::isnan(std::bit_cast<float>(identitaet ? roh : u.UmrechnenVoll(roh)));
  };
  const bool ersteKurve = IstErsteKurve();
  LaufendesMinMax mm;
  std::uint32_t n = 0;

  // A long range is read and decoded in stretches on several threads, each straight from the
  // file into its place in the display buffer. Should the file turn out shorter than when it was
  // opened, the range is loaded again in one piece below, which keeps what could still be read.
  const std::uint64_t verfuegbar = erster < scanner.SatzAnzahl() ? scanner.SatzAnzahl() - erster : 0;
  const auto soll = static_cast<std::uint32_t>(std::min<std::uint64_t>(anzahl, verfuegbar));
  constexpr std::uint32_t kStreckeMin = 4096;
  const unsigned strecken = std::min(StueckweiseBreite(), soll / kStreckeMin);
  bool stueckweise = strecken > 1 && TypBekannt(D);
  if (stueckweise) {
    // The marks of the window's first signal, read by each stretch for itself.
    bool flagsSchliessen = true;
    const int flags = ersteKurve ? MarkenOeffnen(*fenster_, markenGehalten_, flagsSchliessen) : -1;
    const std::uint32_t laenge = (soll + strecken - 1) / strecken;
    std::vector<LaufendesMinMax> teilMm(strecken);
    std::vector<std::uint32_t> fuehrendNan(strecken, 0);
    std::atomic<bool> kurz{false};
    StueckweiseAusfuehren(strecken, [&](unsigned k) {
      const std::uint32_t von = k * laenge;
      if (von >= soll) return;
      const std::uint32_t cnt = std::min(laenge, soll - von);
      thread_local std::vector<std::uint8_t> roh;
      if (roh.size() < std::size_t{cnt} * kSatzGroesse) roh.resize(std::size_t{cnt} * kSatzGroesse);
      if (scanner.LesenNach(std::uint64_t{erster} + von, cnt, roh.data()) != cnt) {
        kurz = true;
        return;
      }
      const std::uint16_t* m = nullptr;
      if (ersteKurve) {
        thread_local std::vector<std::uint16_t> mk;
        if (mk.size() < cnt) mk.resize(cnt);
        MarkenLesen(flags, std::uint64_t{erster} + von, cnt, mk.data());
        m = mk.data();
      }
      Messpunkt* ziel = anzeige_.data() + von;
      // Leading values that are not a number take the value before the stretch, known only when
      // the stretch before is done: they are filled in afterwards.
      std::uint32_t l = 0;
      if (nan && k > 0) {
        while (l < cnt && istNan(U32Lesen(roh.data() + std::size_t{l} * kSatzGroesse + 6))) ++l;
        LaufendesMinMax weg;
        dekodieren(roh.data(), l, m, ziel, weg);
      }
      fuehrendNan[k] = l;
      dekodieren(roh.data() + std::size_t{l} * kSatzGroesse, cnt - l, m ? m + l : nullptr, ziel + l, teilMm[k]);
    });
    if (flags >= 0 && flagsSchliessen) ::close(flags);
    if (kurz) {
      stueckweise = false;
    } else {
      n = soll;
      for (unsigned k = 0; k < strecken; ++k) {
        const std::uint32_t von = k * laenge;
        if (fuehrendNan[k] > 0) {
          const std::uint32_t v = anzeige_[von - 1].Wert;
          bool echt = false;
          for (std::uint32_t i = von; i < von + fuehrendNan[k]; ++i) {
            anzeige_[i].Wert = v;
            echt = echt || !IstPause(anzeige_[i].Sekunden);
          }
          if (echt) mm.Wert(v, typ);
        }
        mm.Vereinen(teilMm[k]);
      }
    }
  }
  if (!stueckweise) {
    const GraSaetze b = scanner.Lesen(erster, anzahl);
    n = b.Anzahl();
    if (n == 0 && scanner.Fehler()) return false;
    if (n > 0 && !TypBekannt(D)) return false;
    // The marks of the window's first signal (none where Flags.bin holds no entry).
    const std::uint16_t* m = nullptr;
    if (n > 0 && ersteKurve) {
      bool flagsSchliessen = true;
      const int flags = MarkenOeffnen(*fenster_, markenGehalten_, flagsSchliessen);
      thread_local std::vector<std::uint16_t> marken;
      if (marken.size() < n) marken.resize(n);
      MarkenLesen(flags, erster, n, marken.data());
      if (flags >= 0 && flagsSchliessen) ::close(flags);
      m = marken.data();
    }
    dekodieren(b.Daten(), n, m, anzeige_.data(), mm);
  }
  anzeigeAnzahl_ = n;

  if (mm.gesetzt) {
    switch (typ) {
      case kTypDword:
        MinWertU = minMaxNeu ? mm.mnU : std::min(MinWertU, mm.mnU);
        MaxWertU = minMaxNeu ? mm.mxU : std::max(MaxWertU, mm.mxU);
        break;
      case kTypFloat:
        MinWertF = minMaxNeu ? mm.mnF : std::min(MinWertF, mm.mnF);
        MaxWertF = minMaxNeu ? mm.mxF : std::max(MaxWertF, mm.mxF);
        break;
      default:
        MinWert = minMaxNeu ? mm.mn : std::min(MinWert, mm.mn);
        MaxWert = minMaxNeu ? mm.mx : std::max(MaxWert, mm.mx);
        break;
    }
  }
  if (!YAuto) YGrenzenAnwenden();
  ersterGeladenerSatz_ = erster;
  endeGeladenerSatz_ = erster + n;
  SkalierungBerechnen();
  return true;
}

void GraphClass::DauerAusDateiSetzen(std::uint32_t sekunden) { dauerSekunden_ = sekunden; }

const std::string& GraphClass::DauerText() const {
  // A duration of 0 leaves the text as it was, as the formatting does.
  if (dauerSekunden_ != dauerTextSekunden_) {
    core::SekundenZuDauerText(dauerText_, dauerSekunden_);
    dauerTextSekunden_ = dauerSekunden_;
  }
  return dauerText_;
}

bool GraphClass::BereichNeuLaden(std::uint32_t bereich, bool minMaxNeu) {
  if (!fenster_) return false;
  core::SanduhrAn();
  bool ok = false;
  {
    FensterDaten::Umbau umbau(fenster_);
    const BereichsTabelle& tab = fenster_->bereiche_;
    if (bereich < tab.Anzahl()) {
      if (bereich + 1 == tab.Anzahl() && fenster_->Aufzeichnung()) PufferSchreiben();
      const Bereich b = tab[bereich];
      ok = BereichLaden(graPfad_, b.ErsterSatz, b.SatzAnzahl, minMaxNeu);
      fenster_->anfragen.horzScrollBereich = true;
    }
  }
  core::SanduhrAus();
  return ok;
}

// ---- Lookups ---------------------------------------------------------------------------------

bool GraphClass::ZeitZuIndex(const std::string& pfad, std::uint32_t relMs, std::uint32_t& index) const {
  return GraDateiIndexZuZeit(pfad, relMs, index);
}

bool GraphClass::IndexZuZeitSuchen(std::uint32_t& index, std::uint32_t relMs) const {
  if (relMs == 0) {
    GraLeser leser(graPfad_);
    if (!leser.Offen() || leser.SatzAnzahl() == 0) return false;
    index = 0;
    return true;
  }
  return GraDateiIndexZuZeitBinaer(graPfad_, relMs, index);
}

bool GraphClass::BereichZuZeit(std::uint32_t relMs, std::uint32_t& bereich) const {
  if (fenster_) {
    auto sperre = fenster_->Sperren();
    if (anzeigeAnzahl_ > 0) {
      const std::uint32_t erste = ErsteEchteAnzeigeRelZeit();
      const std::uint32_t letzte = LetzteEchteAnzeigeRelZeit();
      if (erste != kKeineRelZeit && erste <= relMs && relMs <= letzte) {
        bereich = fenster_->bereiche_.Angezeigt();
        return true;
      }
    }
  }
  GraKopf kopf;
  if (!GraDateiKopfLesen(graPfad_, kopf) || !kopf.hatErsten || !kopf.hatLetzten) return false;
  const std::uint32_t gesamt = RelativeZeit(kopf.letzter.sekunden, kopf.letzter.millisekunden,
                                            kopf.erster.sekunden, kopf.erster.millisekunden);
  if (gesamt == 0 || relMs > gesamt || !fenster_) return false;
  auto sperre = fenster_->Sperren();
  return fenster_->bereiche_.BereichZuZeit(relMs, bereich);
}

std::uint32_t GraphClass::LetzteEchteAnzeigeRelZeit() const {
  for (std::uint32_t i = anzeigeAnzahl_; i > 0; --i) {
    if (!IstPause(anzeige_[i - 1].Sekunden)) return anzeige_[i - 1].RelZeit;
  }
  return kKeineRelZeit;
}

std::uint32_t GraphClass::ErsteEchteAnzeigeRelZeit() const {
  for (std::uint32_t i = 0; i < anzeigeAnzahl_; ++i) {
    if (!IstPause(anzeige_[i].Sekunden)) return anzeige_[i].RelZeit;
  }
  return kKeineRelZeit;
}

double GraphClass::ZeitachsenBreite(double msProPixel, bool ausPuffer) const {
  auto spanneImPuffer = [](const GraphClass& k, double& d) {
    const std::uint32_t erste = k.ErsteEchteAnzeigeRelZeit();
    const std::uint32_t letzte = k.LetzteEchteAnzeigeRelZeit();
    if (erste == kKeineRelZeit || letzte == kKeineRelZeit) return false;
    d = static_cast<double>(letzte - erste);
    return true;
  };
  double d = 1000.0;
  if (ausPuffer) {
    if (anzeigeAnzahl_ > 0) spanneImPuffer(*this, d);
  } else {
    d = static_cast<double>(dauerSekunden_) * 1000.0;
  }
  if (fenster_ && fenster_->HintergrundAnzahl() > 0) {
    const GraphClass* h = fenster_->Hintergrundkurve(0);
    double dh = 0;
    // The shift moves the background's end later.
    const std::int32_t v = fenster_->ansicht.hintergrundVerschiebungMs.load(std::memory_order_relaxed);
    if (h->anzeigeAnzahl_ > 0 && spanneImPuffer(*h, dh)) d = std::max(d, dh + std::max(0, v));
  }
  if (!(msProPixel > 0.0)) msProPixel = 0.1;
  return std::max(d / msProPixel + 50.0, 100.0);
}

}  // namespace signale
