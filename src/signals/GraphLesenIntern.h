#pragma once
// What the range loads (GraphLesen.cpp) and the range rebuild (GraphBereicheErmitteln.cpp) share
// for taking eight value-file records at once with AVX2. Not for use outside src/signals.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <cstdint>

#include "Messpunkt.h"

namespace signale::intern {

// The 32-bit fields of eight records at p, each field of all eight in one register in record
// order: the seconds; the milliseconds with the value's low half above them; the value's high
// half (with the next record's first bytes above it). Reads 6 bytes past the eighth record.
struct AchtSaetze {
  __m256i sek, msWert, wertHoch;
};

__attribute__((target("avx2"), always_inline)) inline AchtSaetze AchtSaetzeLaden(const std::uint8_t* p) {
  // Records k and k + 4 side by side in one register (k = 0..3); unpacking gathers the fields.
  auto satz = [p](int k) { return reinterpret_cast<const __m128i*>(p + k * kSatzGroesse); };
  const __m256i y0 = _mm256_loadu2_m128i(satz(4), satz(0));
  const __m256i y1 = _mm256_loadu2_m128i(satz(5), satz(1));
  const __m256i y2 = _mm256_loadu2_m128i(satz(6), satz(2));
  const __m256i y3 = _mm256_loadu2_m128i(satz(7), satz(3));
  const __m256i a01 = _mm256_unpacklo_epi32(y0, y1), a23 = _mm256_unpacklo_epi32(y2, y3);
  const __m256i b01 = _mm256_unpackhi_epi32(y0, y1), b23 = _mm256_unpackhi_epi32(y2, y3);
  return {_mm256_unpacklo_epi64(a01, a23), _mm256_unpackhi_epi64(a01, a23), _mm256_unpacklo_epi64(b01, b23)};
}

// Takes the eight lanes of the running extremes (typed as T) into mn and mx.
template <class T>
__attribute__((target("avx2"), always_inline)) inline void AchtExtremeNehmen(__m256i kleinste, __m256i groesste, T& mn,
                                                                              T& mx) {
  alignas(32) T k[8], g[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(k), kleinste);
  _mm256_store_si256(reinterpret_cast<__m256i*>(g), groesste);
  for (int j = 0; j < 8; ++j) {
    if (k[j] < mn) mn = k[j];
    if (g[j] > mx) mx = g[j];
  }
}

}  // namespace signale::intern

#endif
