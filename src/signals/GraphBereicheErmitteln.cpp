// GraphClass: the range rebuild, which cuts a value file into ranges on several threads and finds
// its minimum and maximum on the way.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "GraDatei.h"
#include "GraScanner.h"
#include "GraphClass.h"
#include "GraphLesenIntern.h"
#include "Stueckweise.h"

namespace signale {

namespace {

// The range rebuild's state while it cuts a value file into ranges.
struct BereichsAufbau {
  std::vector<Bereich> neu;
  std::uint32_t ersterSatz = 0;  // first record of the current range
  std::uint32_t gesammelt = 0;   // records in it so far
  std::uint32_t start = 0;       // its start relative to t0
  std::uint32_t t0 = 0;          // time of the file's first record that is no pause marker
  std::uint32_t grenze = 0;      // a range closes when it holds this many records
  std::uint32_t maxMs = 0;

  // The next record of the file. A record that is no pause marker starts a new range when the
  // current one is full or the record lies outside the range's time (before its start, or more
  // than maxMs after it); a pause marker only when the range is full to the last record. Once
  // the table is full the last range takes every record that follows.
  void Satz(std::uint32_t sek, std::uint16_t ms) {
    const bool platz = neu.size() + 1 < kMaxBereiche;
    if (IstPause(sek)) {
      if (gesammelt > grenze && platz) Schliessen(start);
    } else {
      const std::uint32_t t = SatzZeitMs(sek, ms);
      if ((t - (t0 + start) > maxMs || gesammelt >= grenze) && gesammelt > 0 && platz) Schliessen(t - t0);
    }
    ++gesammelt;
  }

  void Schliessen(std::uint32_t naechsterStart) {
    neu.push_back(Bereich{ersterSatz, gesammelt, start});
    ersterSatz += gesammelt;
    gesammelt = 0;
    start = naechsterStart;
  }
};

// A record of a stretch that the range cut must take on its own (see ScanStueck).
struct ScanBruch {
  std::uint32_t index;  // in the stretch
  std::uint32_t sekunden;
  std::uint16_t millisekunden;
  std::uint32_t zeitDavor;  // time of the record before it in the stretch (the first has none)
};

// One stretch of a scan, evaluated on its own by any thread: the minimum and maximum of the
// converted values as T (a value that is not a number never counts) and the records the range
// cut must take one by one ("breaks"): the stretch's first record, pause markers, the record
// after a pause marker, and every record whose time lies before that of the record before it.
// Between two breaks the records are no pause markers and their times do not fall, so the cut
// takes a run of them at once after comparing its first and last time with the range's.
template <class T>
struct ScanStueck {
  // A stretch with more breaks keeps none: the cut reads it again and takes it record by record.
  static constexpr std::size_t kMaxBrueche = 64;

  std::uint32_t soll = 0;     // records asked for
  std::uint32_t gelesen = 0;  // whole records the read brought
  T mn{}, mx{};
  std::uint32_t letzteZeit = 0;     // of the stretch's last record
  bool dicht = false;               // more than kMaxBrueche breaks
  std::vector<ScanBruch> brueche;   // ascending
  std::atomic<bool> fertig{false};  // evaluated
};

// How the values of a signal compare once typed, for taking eight records at once: as 32-bit
// integers with or without sign, as the 16-bit integer in their low half, or otherwise (FLOATs,
// converted values: one record at a time).
enum class WertArt { Einzeln, Ganz32, Vorzeichenlos32, Ganz16 };

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZANTRO_ACHT_AUF_EINMAL 1

using intern::AchtExtremeNehmen;
using intern::AchtSaetze;
using intern::AchtSaetzeLaden;

bool AchtAufEinmalMoeglich() {
  static const bool ja = __builtin_cpu_supports("avx2");
  return ja;
}

// Records from i on, eight at a time, as long as none of the eight is a break (see ScanStueck):
// record i - 1 is no pause marker and lies at time `vorher`, which follows the last record
// taken. The minimum and maximum of the values taken go into mn and mx. Gives the index of the
// first record not taken. Reads up to 6 bytes past the last record it takes.
template <WertArt A, class T>
__attribute__((target("avx2"))) std::uint32_t AchtAufEinmal(const std::uint8_t* daten, std::uint32_t i,
                                                            std::uint32_t n, T& mn, T& mx,
                                                            std::uint32_t& vorher) {
  static_assert(A != WertArt::Einzeln && sizeof(T) == 4);
  __m256i kleinste = _mm256_set1_epi32(std::bit_cast<std::int32_t>(mn));
  __m256i groesste = _mm256_set1_epi32(std::bit_cast<std::int32_t>(mx));
  __m256i letzte = _mm256_set1_epi32(std::bit_cast<std::int32_t>(vorher));
  const __m256i tausend = _mm256_set1_epi32(1000);
  const __m256i untereHaelfte = _mm256_set1_epi32(0xFFFF);
  const __m256i alleBits = _mm256_set1_epi32(-1);
  const __m256i davor = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  const __m256i achte = _mm256_set1_epi32(7);
  for (; i + 8 <= n; i += 8) {
    const AchtSaetze a = AchtSaetzeLaden(daten + std::size_t{i} * kSatzGroesse);
    const __m256i sek = a.sek, msWert = a.msWert, wertHoch = a.wertHoch;
    const __m256i t =
        _mm256_add_epi32(_mm256_mullo_epi32(sek, tausend), _mm256_and_si256(msWert, untereHaelfte));
    // A pause marker, or a time before the one of the record before it.
    const __m256i vorige = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(t, davor), letzte, 1);
    const __m256i steigt = _mm256_cmpeq_epi32(_mm256_max_epu32(t, vorige), t);
    const __m256i bruch =
        _mm256_or_si256(_mm256_cmpeq_epi32(sek, alleBits), _mm256_xor_si256(steigt, alleBits));
    if (!_mm256_testz_si256(bruch, bruch)) break;
    __m256i wert = _mm256_or_si256(_mm256_srli_epi32(msWert, 16), _mm256_slli_epi32(wertHoch, 16));
    if constexpr (A == WertArt::Vorzeichenlos32) {
      kleinste = _mm256_min_epu32(kleinste, wert);
      groesste = _mm256_max_epu32(groesste, wert);
    } else {
      if constexpr (A == WertArt::Ganz16) wert = _mm256_srai_epi32(_mm256_slli_epi32(wert, 16), 16);
      kleinste = _mm256_min_epi32(kleinste, wert);
      groesste = _mm256_max_epi32(groesste, wert);
    }
    letzte = _mm256_permutevar8x32_epi32(t, achte);
  }
  AchtExtremeNehmen(kleinste, groesste, mn, mx);
  vorher = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(letzte));
  return i;
}
#endif

template <WertArt A, class T, class Wandeln>
void StueckAuswerten(const std::uint8_t* daten, std::uint32_t n, Wandeln wandeln, T mn, T mx,
                     ScanStueck<T>& s) {
  s.brueche.clear();
  s.dicht = false;
  std::uint32_t vorher = 0;
  bool vorherPause = true;  // the first record is a break
#ifdef ZANTRO_ACHT_AUF_EINMAL
  const bool acht = A != WertArt::Einzeln && AchtAufEinmalMoeglich();
#endif
  std::uint32_t i = 0;
  while (i < n) {
#ifdef ZANTRO_ACHT_AUF_EINMAL
    if constexpr (A != WertArt::Einzeln) {
      if (acht && !vorherPause) i = AchtAufEinmal<A>(daten, i, n, mn, mx, vorher);
    }
#endif
    // Eight records one at a time: at the end, or where eight at once found a break.
    const std::uint32_t bis = std::min(n, i + 8);
    for (const std::uint8_t* p = daten + std::size_t{i} * kSatzGroesse; i < bis; ++i, p += kSatzGroesse) {
      const std::uint32_t sek = U32Lesen(p);
      const bool pause = IstPause(sek);
      const std::uint16_t ms = U16Lesen(p + 4);
      const std::uint32_t t = SatzZeitMs(sek, ms);
      if (pause || vorherPause || t < vorher) [[unlikely]] {
        if (s.brueche.size() < ScanStueck<T>::kMaxBrueche) {
          s.brueche.push_back(ScanBruch{i, sek, ms, vorher});
        } else {
          s.dicht = true;
        }
      }
      vorher = t;
      vorherPause = pause;
      if (!pause) {
        const T x = wandeln(U32Lesen(p + 6));
        if (x < mn) mn = x;
        if (x > mx) mx = x;
      }
    }
  }
  if (s.dicht) s.brueche.clear();
  s.letzteZeit = vorher;
  s.mn = mn;
  s.mx = mx;
}

// Records of one stretch of the range rebuild: one read, evaluated while it is still in the
// processor's cache.
constexpr std::uint32_t kStueck = 16384;

// The block a thread reads a stretch into, kept for its next one (16 bytes more: eight records
// at once read a little past the last one).
std::uint8_t* StueckBlock() {
  thread_local const auto block =
      std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kStueck} * kSatzGroesse + 16);
  return block.get();
}

// Cuts the records of stretch `s` (file records from `erster` on) into ranges: exactly as
// `BereichsAufbau::Satz` record by record. Breaks come with their own time; a run between breaks
// that lies wholly within the current range's time and record limit is taken at once; the few
// other records (where a range ends within a run) are read from the file one at a time, and
// where the time limit ends a range within a run, the record that ends it is found by bisection
// (the times of a run do not fall, so the records within the limit form its beginning).
// False when the file no longer holds a record it held at the start.
template <class T>
bool BereicheSchneiden(BereichsAufbau& a, const ScanStueck<T>& s, std::uint64_t erster, GraScanner& scanner,
                       std::vector<std::uint8_t>& puffer) {
  const std::uint32_t n = s.gelesen;
  if (s.dicht) {
    puffer.resize(std::size_t{n} * kSatzGroesse);
    if (scanner.LesenNach(erster, n, puffer.data()) != n) return false;
    for (const std::uint8_t* p = puffer.data(); p < puffer.data() + puffer.size(); p += kSatzGroesse) {
      a.Satz(U32Lesen(p), U16Lesen(p + 4));
    }
    return true;
  }
  constexpr std::uint64_t kRunde = std::uint64_t{1} << 32;  // times wrap around after 2^32 ms
  // Records read from the file a few hundred at a time: where ranges are short, the next ones
  // are already there.
  constexpr std::uint32_t kNachlesen = 256;
  bool gelesen = true;
  std::uint32_t da = 0, daAnzahl = 0;  // records [da, da + daAnzahl) of the stretch are in `puffer`
  auto satz = [&](std::uint32_t i) {
    if (i < da || i >= da + daAnzahl) {
      const std::uint32_t soll = std::min(kNachlesen, n - i);
      puffer.resize(std::size_t{kNachlesen} * kSatzGroesse);
      da = i;
      daAnzahl = scanner.LesenNach(erster + i, soll, puffer.data());
      if (daAnzahl != soll) {
        gelesen = false;
        return GraSatz{};
      }
    }
    return GraSatzDekodieren(puffer.data() + std::size_t{i - da} * kSatzGroesse);
  };
  auto zeit = [&](std::uint32_t i) {
    const GraSatz g = satz(i);
    return SatzZeitMs(g.sekunden, g.millisekunden);
  };
  const std::vector<ScanBruch>& brueche = s.brueche;
  std::size_t b = 0;
  bool davorBekannt = false;  // the time of record i - 1, which is no pause marker
  std::uint32_t davor = 0;
  std::uint32_t i = 0;
  while (i < n && gelesen) {
    while (b < brueche.size() && brueche[b].index < i) ++b;
    const std::uint32_t bruch = b < brueche.size() ? brueche[b].index : n;
    if (i == bruch) {
      const ScanBruch& r = brueche[b];
      a.Satz(r.sekunden, r.millisekunden);
      davorBekannt = !IstPause(r.sekunden);
      davor = SatzZeitMs(r.sekunden, r.millisekunden);
      ++i;
      continue;
    }
    // [i, bruch): no pause markers, times that do not fall from record i - 1 on.
    if (davorBekannt && a.gesammelt > 0 && a.gesammelt < a.grenze) {
      // The range takes times from its start to maxMs after it, counted around 2^32 ms: a run
      // from at or after the start up to the end of that span or of the 32 bits, whichever comes
      // first; a run from after the wrap-around up to the end of the span.
      const std::uint32_t basis = a.t0 + a.start;
      const std::uint64_t oben = std::uint64_t{basis} + a.maxMs;
      std::uint64_t grenze = kRunde;  // none: record by record
      if (davor >= basis) {
        grenze = std::min(oben, kRunde - 1);
      } else if (oben >= kRunde && davor <= oben - kRunde) {
        grenze = oben - kRunde;
      }
      if (grenze < kRunde) {
        const std::uint32_t ende = i + std::min(bruch - i, a.grenze - a.gesammelt);
        const std::uint32_t laufEnde =
            bruch < n ? brueche[b].zeitDavor : s.letzteZeit;  // of record bruch - 1
        std::uint32_t bis = ende;
        if (laufEnde > grenze) {
          std::uint32_t unten = i, drueber = ende;  // the first beyond the limit lies in [unten, drueber]
          while (unten < drueber && gelesen) {
            const std::uint32_t mitte = unten + (drueber - unten) / 2;
            if (zeit(mitte) > grenze) {
              drueber = mitte;
            } else {
              unten = mitte + 1;
            }
          }
          bis = unten;
        }
        if (bis > i && gelesen) {
          a.gesammelt += bis - i;
          i = bis;
          davorBekannt = false;
          continue;
        }
      }
    }
    const GraSatz g = satz(i);
    if (!gelesen) break;
    a.Satz(g.sekunden, g.millisekunden);
    davorBekannt = true;
    davor = SatzZeitMs(g.sekunden, g.millisekunden);
    ++i;
  }
  return gelesen;
}

// Reads the file with the conversion of `u`, values kept as T; min and max as doubles (0 when
// the file holds no value). The threads of the pool read and evaluate stretches of the file side
// by side, none waiting for another; whichever thread finds the next stretches in file order
// evaluated cuts them into ranges. A read that brings fewer records than the file held at the
// start ends the scan after the records it did bring.
template <class T, WertArt A, class Typisieren>
bool BereicheDurchlaufen(GraScanner& scanner, BereichsAufbau& a, const Umrechnung& u, Typisieren typisieren,
                         double& minimum, double& maximum) {
  constexpr T kLeerMn = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                                             : std::numeric_limits<T>::max();
  constexpr T kLeerMx = std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity()
                                                             : std::numeric_limits<T>::lowest();
  const std::uint64_t gesamt = scanner.SatzAnzahl();
  const auto stuecke = static_cast<unsigned>(
      std::min<std::uint64_t>((gesamt + kStueck - 1) / kStueck, std::numeric_limits<unsigned>::max()));
  auto stueck = std::make_unique<ScanStueck<T>[]>(stuecke);
  const bool identitaet = u.IstIdentitaet();

  // Owned by the thread that cuts (one at a time: `schneidet`).
  T mn = kLeerMn, mx = kLeerMx;
  bool ok = true;
  std::vector<std::uint8_t> schnittPuffer;
  std::atomic<std::uint64_t> geschnitten{0};  // stretches cut so far
  std::atomic<bool> schneidet{false};
  std::atomic<bool> ende{false};  // a short read ended the scan

  auto bereit = [&](std::uint64_t k) { return k < stuecke && stueck[k].fertig.load(); };
  auto schneiden = [&] {
    for (;;) {
      if (schneidet.exchange(true)) return;  // another thread cuts: it comes to this stretch too
      for (std::uint64_t k = geschnitten.load(); !ende.load() && bereit(k); k = geschnitten.load()) {
        ScanStueck<T>& s = stueck[k];
        const bool ganz = BereicheSchneiden(a, s, k * kStueck, scanner, schnittPuffer);
        // In file order and only when strictly beyond: the value a scan record by record keeps.
        if (s.mn < mn) mn = s.mn;
        if (s.mx > mx) mx = s.mx;
        if (!ganz || s.gelesen != s.soll) {
          ok = false;
          ende.store(true);
        }
        std::vector<ScanBruch>().swap(s.brueche);
        geschnitten.store(k + 1);
      }
      schneidet.store(false);
      // A stretch finished while the others were being cut, after they were looked at.
      if (ende.load() || !bereit(geschnitten.load())) return;
    }
  };

  StueckweiseAusfuehren(stuecke, [&](unsigned k) {
    if (ende.load()) return;
    std::uint8_t* block = StueckBlock();
    ScanStueck<T>& s = stueck[k];
    const std::uint64_t von = std::uint64_t{k} * kStueck;
    s.soll = static_cast<std::uint32_t>(std::min<std::uint64_t>(kStueck, gesamt - von));
    s.gelesen = scanner.LesenNach(von, s.soll, block);
    if (identitaet) {
      StueckAuswerten<A>(
          block, s.gelesen, [&](std::uint32_t v) { return typisieren(v); }, kLeerMn, kLeerMx, s);
    } else {
      StueckAuswerten<WertArt::Einzeln>(
          block, s.gelesen, [&](std::uint32_t v) { return typisieren(u.UmrechnenVoll(v)); }, kLeerMn, kLeerMx,
          s);
    }
    s.fertig.store(true);
    schneiden();
  });
  if (mn <= mx) {
    minimum = static_cast<double>(mn);
    maximum = static_cast<double>(mx);
  }
  return ok;
}

}  // namespace

bool GraphClass::BereicheErmitteln(const std::string& pfad, std::uint32_t maxSaetze, std::uint32_t maxMs,
                                   double& minimum, double& maximum) {
  FensterDaten::Umbau umbau(fenster_);
  BereichsTabelle ersatz;
  BereichsTabelle& tab = fenster_ ? fenster_->bereiche_ : ersatz;
  tab.Leeren();
  minimum = maximum = 0.0;
  // One open for the whole rebuild; the records counted now are the ones the table covers.
  GraScanner scanner(pfad);
  if (scanner.SatzAnzahl() == 0) {
    tab.MindestensEiner();
    if (tab.Angezeigt() >= tab.Anzahl()) tab.AngezeigtSetzen(0);
    return scanner.Offen() || !DateiGroesse(pfad).has_value();
  }
  GraKopf kopf;
  GraDateiKopfLesen(scanner, kopf);
  KopfUebernehmen(kopf);
  DauerAusDateiSetzen(kopf.spanneSekunden);

  BereichsAufbau a;
  a.grenze = std::max<std::uint32_t>(maxSaetze, 2) - 1;
  a.maxMs = maxMs;
  // Relative starts count from the first record that is no pause marker.
  a.t0 = kopf.hatErsten ? SatzZeitMs(kopf.erster.sekunden, kopf.erster.millisekunden) : 0;
  const Umrechnung u = UmrechnungsDaten();
  bool ok = false;
  switch (u.AnzeigeTyp()) {
    case kTypDword:
      ok = BereicheDurchlaufen<std::uint32_t, WertArt::Vorzeichenlos32>(
          scanner, a, u, [](std::uint32_t v) { return v; }, minimum, maximum);
      break;
    case kTypFloat:
      ok = BereicheDurchlaufen<float, WertArt::Einzeln>(
          scanner, a, u, [](std::uint32_t v) { return std::bit_cast<float>(v); }, minimum, maximum);
      break;
    case kTypInt:
      ok = BereicheDurchlaufen<std::int32_t, WertArt::Ganz16>(
          scanner, a, u,
          [](std::uint32_t v) { return static_cast<std::int32_t>(static_cast<std::int16_t>(v & 0xFFFFu)); },
          minimum, maximum);
      break;
    default:
      ok = BereicheDurchlaufen<std::int32_t, WertArt::Ganz32>(
          scanner, a, u, [](std::uint32_t v) { return static_cast<std::int32_t>(v); }, minimum, maximum);
      break;
  }
  if (!ok) {
    tab.MindestensEiner();
    if (tab.Angezeigt() >= tab.Anzahl()) tab.AngezeigtSetzen(0);
    return false;
  }
  // The records after the last close form the final range, however few they are.
  if (a.gesammelt > 0) a.neu.push_back(Bereich{a.ersterSatz, a.gesammelt, a.start});
  tab.Ersetzen(std::move(a.neu));
  tab.MindestensEiner();
  if (tab.Angezeigt() >= tab.Anzahl()) tab.AngezeigtSetzen(tab.Anzahl() - 1);
  return true;
}

}  // namespace signale
