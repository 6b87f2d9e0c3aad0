// GraphClass: reading value files back (time span, range loads, the range rebuild, lookups),
// value texts, the y scale and the statistics over a whole file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "GraDatei.h"
#include "GraScanner.h"
#include "GraphClass.h"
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

// ---- Texts and scale -------------------------------------------------------------------------

std::string GraphClass::WertText(std::uint32_t index) const {
  if (index >= anzeigeAnzahl_) return "*";
  return WertZuText(anzeige_[index].Wert, AnzeigeTyp(), Hex);
}

void GraphClass::MinMaxTexte(std::string& min, std::string& max) const {
  if (!Visible || Hintergrund || (fenster_ && fenster_->Ladend())) return;
  char a[64], b[64];
  switch (AnzeigeTyp()) {
    case kTypBool:
      min = "FALSE";
      max = " TRUE";
      return;
    case kTypByte:
    case kTypWord:
    case kTypDint:
      if (Hex && D == kTypByte) {
        std::snprintf(a, sizeof a, "      Min: 0x%02X", static_cast<unsigned>(MinWert));
        std::snprintf(b, sizeof b, "      Max: 0x%02X", static_cast<unsigned>(MaxWert));
      } else if (Hex && D == kTypWord) {
        std::snprintf(a, sizeof a, "      Min: 0x%04X", static_cast<unsigned>(MinWert));
        std::snprintf(b, sizeof b, "      Max: 0x%04X", static_cast<unsigned>(MaxWert));
      } else {
        std::snprintf(a, sizeof a, "      Min: %d", MinWert);
        std::snprintf(b, sizeof b, "      Max: %d", MaxWert);
      }
      break;
    case kTypDword:
      std::snprintf(a, sizeof a, Hex ? "      Min: 0x%08X" : "      Min: %u", MinWertU);
      std::snprintf(b, sizeof b, Hex ? "      Max: 0x%08X" : "      Max: %u", MaxWertU);
      break;
    case kTypFloat:
      min = "      Min: " + FestkommaText(MinWertF);
      max = "      Max: " + FestkommaText(MaxWertF);
      return;
    case kTypInt:
      std::snprintf(a, sizeof a, "      Min: %d",
                    static_cast<int>(static_cast<std::int16_t>(MinWert & 0xFFFF)));
      std::snprintf(b, sizeof b, "      Max: %d",
                    static_cast<int>(static_cast<std::int16_t>(MaxWert & 0xFFFF)));
      break;
    default:
      return;
  }
  min = a;
  max = b;
}

void GraphClass::SkalierungBerechnen() {
  if (fenster_) {
    const BereichsTabelle& tab = fenster_->bereiche_;
    if (tab.Anzahl() > 0 && tab.Angezeigt() >= tab.Anzahl()) return;
  }
  const double h = KurvenInnenRechteck.bottom - KurvenInnenRechteck.top;
  double d = 0;
  switch (AnzeigeTyp()) {
    case kTypBool:
      d = 1;
      break;
    case kTypByte:
    case kTypWord:
    case kTypInt:
    case kTypDint:
      // In 64 bits: the span of two DINT values does not fit 32.
      d = static_cast<double>(std::int64_t{MaxWert} - std::int64_t{MinWert});
      break;
    case kTypDword:
      d = static_cast<double>(std::int64_t{MaxWertU} - std::int64_t{MinWertU});
      break;
    case kTypFloat:
      d = MaxWertF - MinWertF;
      break;
    default:
      return;
  }
  double neu = d != 0 ? h / d : 0.0;
  if (!std::isfinite(neu)) neu = 0.0;
  if (neu != YSkalierung) {
    YSkalierung = neu;
    SkalierungGeaendert = true;
  }
}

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

// Decodes the records of a range into display samples in one pass: times relative to (s0, ms0),
// the marks (none without `marken`), values converted by `wandeln` and typed by `typisieren` for
// the running minimum and maximum (T). A FLOAT that is not a number takes the previous sample's
// value (0 before the first record of `p`).
template <class T, class Wandeln, class Typisieren>
void RangeDekodieren(const std::uint8_t* p, std::uint32_t n, const std::uint16_t* marken, Messpunkt* ziel,
                     std::uint32_t s0, std::uint32_t ms0, Wandeln wandeln, Typisieren typisieren, bool nanPruefen,
                     LaufendesMinMax& mm, std::uint32_t typ) {
  bool gesetzt = false;
  T mn{}, mx{};
  std::uint32_t vorher = 0;
  for (std::uint32_t i = 0; i < n; ++i, p += kSatzGroesse) {
    const std::uint32_t sek = U32Lesen(p);
    const std::uint16_t ms = U16Lesen(p + 4);
    std::uint32_t w = wandeln(U32Lesen(p + 6));
    Messpunkt& m = ziel[i];
    m.Sekunden = sek;
    m.Millisekunden = ms;
    m.Marke = marken ? marken[i] : std::uint16_t{kMarkeKeine};
    const bool pause = IstPause(sek);
    m.RelZeit = pause ? kKeineRelZeit : RelativeZeit(sek, ms, s0, ms0);
    if (nanPruefen && std::isnan(std::bit_cast<float>(w))) [[unlikely]]
      w = vorher;
    m.Wert = w;
    vorher = w;
    if (pause) continue;
    const T x = typisieren(w);
    if (!gesetzt) {
      mn = mx = x;
      gesetzt = true;
    } else {
      mn = x < mn ? x : mn;
      mx = x > mx ? x : mx;
    }
  }
  if (!gesetzt) return;
  // Hand the typed extremes to the running statistics in the form it keeps them.
  if constexpr (std::is_same_v<T, float>) {
    mm.Wert(FloatZuBits(mn), typ);
    mm.Wert(FloatZuBits(mx), typ);
  } else {
    mm.Wert(static_cast<std::uint32_t>(mn), typ);
    mm.Wert(static_cast<std::uint32_t>(mx), typ);
  }
}

}  // namespace

bool GraphClass::BereichLaden(const std::string& pfad, std::uint32_t erster, std::uint32_t anzahl,
                              bool minMaxNeu) {
  FensterDaten::Umbau umbau(fenster_);
  GraScanner scanner(pfad, 1);
  dateiSatzAnzahl_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(scanner.SatzAnzahl(), 0xFFFFFFFFull));
  anzahl = std::min(anzahl, kMaxLadeSaetze);
  anzeigeAnzahl_ = 0;
  ErsterGezeichneterIndex = 0;
  letzterInAnzeige_ = false;
  // A missing file, or one without a whole record, loads nothing and is no failure; a file that
  // is there but cannot be read is one.
  if (!scanner.Offen()) return !DateiGroesse(pfad).has_value();
  if (scanner.SatzAnzahl() == 0) return true;

  GraKopf kopf;
  GraDateiKopfLesen(scanner, kopf);
  KopfUebernehmen(kopf);
  DauerAusDateiSetzen(kopf.spanneSekunden);

  const Umrechnung u = UmrechnungsDaten();
  const std::uint32_t typ = u.AnzeigeTyp();
  const bool identitaet = u.IstIdentitaet();
  const bool nan = typ == kTypFloat;
  // Decodes n records at p into ziel with the marks m (or none) into mm.
  auto dekodieren = [&](const std::uint8_t* p, std::uint32_t n, const std::uint16_t* m, Messpunkt* ziel,
                        LaufendesMinMax& mm) {
    auto laden = [&](auto typisieren, auto tag) {
      using T = decltype(tag);
      if (identitaet) {
        RangeDekodieren<T>(
            p, n, m, ziel, startSekunden_, startMs_, [](std::uint32_t v) { return v; }, typisieren, nan, mm, typ);
      } else {
        RangeDekodieren<T>(
            p, n, m, ziel, startSekunden_, startMs_, [&](std::uint32_t v) { return u.UmrechnenVoll(v); },
            typisieren, nan, mm, typ);
      }
    };
    switch (typ) {
      case kTypDword:
        laden([](std::uint32_t v) { return v; }, std::uint32_t{});
        break;
      case kTypFloat:
        laden([](std::uint32_t v) { return std::bit_cast<float>(v); }, float{});
        break;
      case kTypInt:
        laden([](std::uint32_t v) { return static_cast<std::int32_t>(static_cast<std::int16_t>(v & 0xFFFFu)); },
              std::int32_t{});
        break;
      default:
        laden([](std::uint32_t v) { return static_cast<std::int32_t>(v); }, std::int32_t{});
        break;
    }
  };
  auto istNan = [&](std::uint32_t roh) {
    return std::isnan(std::bit_cast<float>(identitaet ? roh : u.UmrechnenVoll(roh)));
  };
  const bool ersteKurve = IstErsteKurve();
  LaufendesMinMax mm;
  std::vector<std::uint16_t> marken;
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
    const int flags = ersteKurve ? ::open(fenster_->FlagsPfad().c_str(), O_RDONLY | O_CLOEXEC) : -1;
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
        mk.resize(cnt);
        std::size_t ist = 0;
        if (flags >= 0) {
          ist = AllesLesen(flags, mk.data(), std::size_t{cnt} * kMarkenGroesse,
                           (std::uint64_t{erster} + von) * kMarkenGroesse) /
                kMarkenGroesse;
        }
        std::fill(mk.begin() + static_cast<std::ptrdiff_t>(ist), mk.end(), std::uint16_t{kMarkeKeine});
        if constexpr (std::endian::native != std::endian::little) {
          for (std::size_t i = 0; i < ist; ++i) {
            mk[i] = U16Lesen(reinterpret_cast<const std::uint8_t*>(mk.data() + i));
          }
        }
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
    if (flags >= 0) ::close(flags);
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
    if (n > 0 && ersteKurve) {
      marken.resize(n);
      FlagsLesen(fenster_->FlagsPfad(), erster, n, marken.data());
    }
    dekodieren(b.Daten(), n, marken.empty() ? nullptr : marken.data(), anzeige_.data(), mm);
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

namespace {

// The range rebuild's state while it reads a value file block by block.
struct BereichsAufbau {
  std::vector<Bereich> neu;
  std::uint32_t ersterSatz = 0;  // first record of the current range
  std::uint32_t gesammelt = 0;   // records in it so far
  std::uint32_t start = 0;       // its start relative to t0
  std::uint32_t t0 = 0;          // time of the file's first record that is no pause marker
  std::uint32_t grenze = 0;      // a range closes when it holds this many records
  std::uint32_t maxMs = 0;
};

// One block of records: ranges and the running minimum and maximum of the converted values as T
// (a value that is not a number never counts). Kept tight: it runs once per record of files of
// hundreds of megabytes.
template <class T, class Wandeln>
void BereicheScannen(BereichsAufbau& a, const std::uint8_t* daten, std::uint32_t n, Wandeln wandeln, T& mn,
                     T& mx) {
  std::uint32_t ersterSatz = a.ersterSatz, gesammelt = a.gesammelt, start = a.start;
  const std::uint32_t t0 = a.t0, grenze = a.grenze, maxMs = a.maxMs;
  T kleinster = mn, groesster = mx;
  auto schliessen = [&](std::uint32_t naechsterStart) {
    a.neu.push_back(Bereich{ersterSatz, gesammelt, start});
    ersterSatz += gesammelt;
    gesammelt = 0;
    start = naechsterStart;
  };
  std::uint32_t i = 0;
  while (i < n) {
    // The common case runs without a test of its own per record: records that are no pause
    // marker, within the range's time and below its record limit.
    const std::uint32_t basis = t0 + start;
    const std::uint32_t bisGrenze = gesammelt < grenze ? grenze - gesammelt : 0;
    const std::uint32_t ende = gesammelt == 0 ? i : i + std::min(n - i, bisGrenze);
    const std::uint32_t anfang = i;
    for (const std::uint8_t* p = daten + std::size_t{i} * kSatzGroesse; i < ende; ++i, p += kSatzGroesse) {
      const std::uint32_t sek = U32Lesen(p);
      if (IstPause(sek) || SatzZeitMs(sek, U16Lesen(p + 4)) - basis > maxMs) break;
      const T x = wandeln(U32Lesen(p + 6));
      if (x < kleinster) kleinster = x;
      if (x > groesster) groesster = x;
    }
    gesammelt += i - anfang;
    if (i >= n) break;
    // One record the loop above leaves to this one: a pause marker, a record beyond the time or
    // count limit, or the first record of a range.
    const std::uint8_t* p = daten + std::size_t{i} * kSatzGroesse;
    const std::uint32_t sek = U32Lesen(p);
    const bool platz = a.neu.size() + 1 < kMaxBereiche;
    if (IstPause(sek)) {
      // A pause marker never starts a range unless the range is full to the last record.
      if (gesammelt > grenze && platz) schliessen(start);
      ++gesammelt;
    } else {
      const std::uint32_t t = SatzZeitMs(sek, U16Lesen(p + 4));
      if ((t - basis > maxMs || gesammelt >= grenze) && gesammelt > 0 && platz) schliessen(t - t0);
      ++gesammelt;
      const T x = wandeln(U32Lesen(p + 6));
      if (x < kleinster) kleinster = x;
      if (x > groesster) groesster = x;
    }
    ++i;
  }
  a.ersterSatz = ersterSatz;
  a.gesammelt = gesammelt;
  a.start = start;
  mn = kleinster;
  mx = groesster;
}

// Reads the file with the conversion of `u`, values kept as T; min and max as doubles (0 when
// the file holds no value).
template <class T, class Typisieren>
bool BereicheDurchlaufen(GraScanner& scanner, BereichsAufbau& a, const Umrechnung& u, Typisieren typisieren,
                         double& minimum, double& maximum) {
  T mn = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                              : std::numeric_limits<T>::max();
  T mx = std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity()
                                              : std::numeric_limits<T>::lowest();
  const bool identitaet = u.IstIdentitaet();
  auto scannen = [&](const std::uint8_t* daten, std::uint32_t n) {
    if (identitaet) {
      BereicheScannen<T>(
          a, daten, n, [&](std::uint32_t v) { return typisieren(v); }, mn, mx);
    } else {
      BereicheScannen<T>(
          a, daten, n, [&](std::uint32_t v) { return typisieren(u.UmrechnenVoll(v)); }, mn, mx);
    }
  };
  // The next block is read while this one is scanned, so that the scan costs little more than
  // the read. A read that brings fewer records than the file held at the start ends the scan
  // after the records it did bring.
  const std::uint64_t gesamt = scanner.SatzAnzahl();
  const std::uint32_t block = kScanBlockSaetze * 4;
  auto bloecke = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{block} * kSatzGroesse * 2);
  std::uint8_t* puffer[2] = {bloecke.get(), bloecke.get() + std::size_t{block} * kSatzGroesse};
  auto soll = [&](std::uint64_t von) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(block, gesamt - von));
  };
  bool ok = true;
  std::uint32_t jetzt = scanner.LesenNach(0, soll(0), puffer[0]);
  std::uint64_t pos = 0;
  while (pos < gesamt) {
    const std::uint32_t erwartet = soll(pos);
    const std::uint64_t weiter = pos + erwartet;
    std::uint32_t naechste = 0;
    const bool vorlesen = jetzt == erwartet && weiter < gesamt;
    const int i = static_cast<int>((pos / block) & 1u);
    if (vorlesen) {
      StueckweiseAusfuehren(2, [&](unsigned k) {
        if (k == 0) {
          scannen(puffer[i], jetzt);
        } else {
          naechste = scanner.LesenNach(weiter, soll(weiter), puffer[1 - i]);
        }
      });
    } else {
      scannen(puffer[i], jetzt);
    }
    if (jetzt != erwartet) {
      ok = false;
      break;
    }
    pos = weiter;
    jetzt = naechste;
  }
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
      ok = BereicheDurchlaufen<std::uint32_t>(
          scanner, a, u, [](std::uint32_t v) { return v; }, minimum, maximum);
      break;
    case kTypFloat:
      ok = BereicheDurchlaufen<float>(
          scanner, a, u, [](std::uint32_t v) { return std::bit_cast<float>(v); }, minimum, maximum);
      break;
    case kTypInt:
      ok = BereicheDurchlaufen<std::int32_t>(
          scanner, a, u,
          [](std::uint32_t v) { return static_cast<std::int32_t>(static_cast<std::int16_t>(v & 0xFFFFu)); },
          minimum, maximum);
      break;
    default:
      ok = BereicheDurchlaufen<std::int32_t>(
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
    if (h->anzeigeAnzahl_ > 0 && spanneImPuffer(*h, dh)) d = std::max(d, dh);
  }
  if (!(msProPixel > 0.0)) msProPixel = 0.1;
  return std::max(d / msProPixel + 50.0, 100.0);
}

}  // namespace signale
