// GraphClass: storing samples, the queue, the write-buffer flush, gap marks and new ranges.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>

#include "GraDatei.h"
#include "GraphClass.h"
#include "Oberflaeche.h"
#include "Protokoll.h"
#include "WertSchreiber.h"
#include "Zeitstempel.h"

namespace signale {

namespace {

constexpr const char* kSchreibFehlerText = "Error writing into the test point file!";
constexpr int kTextKurzGeschrieben = 1559;
constexpr int kSchreibVersuche = 5;

bool IstZeitOperand(const std::string& operand) {
  const char c = operand.c_str()[0];  // '\0' for an empty text
  return c == 'T' || c == 'Z' || c == 'C';
}

// How a sample of the short way counts for minimum and maximum: not at all (BOOL keeps 0 and 1),
// as a signed 32-bit or 16-bit value, or as an unsigned 32-bit one.
enum : std::uint8_t { kStatistikKeine, kStatistikInt32, kStatistikInt16, kStatistikUInt32 };

// The conversion of a signal that converts something, kept out of the storing path's way.
[[gnu::noinline]] std::uint32_t Umgerechnet(const GraphClass& k, std::uint32_t v) {
  return k.UmrechnungsDaten().UmrechnenVoll(v);
}

// Takes the values of the records satz[0..n) into minimum `mn` and maximum `mx` as one after the
// other would: a sample above the maximum raises it, else one below the minimum lowers it. `Art`
// is how a value counts (kStatistikInt32, kStatistikInt16: its low 16 bits and their sign,
// kStatistikUInt32). While mn <= mx (after the first sample) that is the plain minimum and
// maximum, taken four records at a time: each compared as a signed key (an unsigned value with its
// sign bit flipped).
template <std::uint8_t Art, typename T>
void SaetzeMinMax(const std::uint8_t* satz, std::uint32_t n, T& mn, T& mx) {
  auto wert = [satz](std::uint32_t j) { return U32Lesen(satz + std::size_t{j} * kSatzGroesse + 6); };
  if (!(mn <= mx)) {
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t v = wert(j);
      const T x = Art == kStatistikInt16 ? static_cast<T>(static_cast<std::int16_t>(v & 0xFFFFu)) : static_cast<T>(v);
      if (x > mx) {
        mx = x;
      } else if (x < mn) {
        mn = x;
      }
    }
    return;
  }
  constexpr std::uint32_t kKippen = Art == kStatistikUInt32 ? 0x80000000u : 0u;
  auto schluessel = [](std::uint32_t v) {
    if constexpr (Art == kStatistikInt16) {
      return std::int32_t{static_cast<std::int16_t>(v & 0xFFFFu)};
    } else {
      return static_cast<std::int32_t>(v ^ kKippen);
    }
  };
  std::int32_t a = static_cast<std::int32_t>(static_cast<std::uint32_t>(mn) ^ kKippen);
  std::int32_t b = static_cast<std::int32_t>(static_cast<std::uint32_t>(mx) ^ kKippen);
  std::uint32_t j = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    __m128i va = _mm_set1_epi32(a), vb = _mm_set1_epi32(b);
    const __m128i kippen = _mm_set1_epi32(static_cast<int>(kKippen));
    for (; j + 4 <= n; j += 4) {
      __m128i v = _mm_setr_epi32(static_cast<int>(wert(j)), static_cast<int>(wert(j + 1)),
                                 static_cast<int>(wert(j + 2)), static_cast<int>(wert(j + 3)));
      if constexpr (Art == kStatistikInt16) {
        v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
      } else {
        v = _mm_xor_si128(v, kippen);
      }
      __m128i m = _mm_cmpgt_epi32(va, v);
      va = _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, va));
      m = _mm_cmpgt_epi32(v, vb);
      vb = _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, vb));
    }
    alignas(16) std::int32_t ka[4], kb[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ka), va);
    _mm_store_si128(reinterpret_cast<__m128i*>(kb), vb);
    for (int l = 0; l < 4; ++l) {
      a = std::min(a, ka[l]);
      b = std::max(b, kb[l]);
    }
  }
#endif
  for (; j < n; ++j) {
    const std::int32_t x = schluessel(wert(j));
    a = std::min(a, x);
    b = std::max(b, x);
  }
  mn = static_cast<T>(static_cast<std::uint32_t>(a) ^ kKippen);
  mx = static_cast<T>(static_cast<std::uint32_t>(b) ^ kKippen);
}

}  // namespace

void GraphClass::NachholenUebernehmen(FensterDaten& f, std::vector<GraphClass*>& kurven, bool& kurz) {
  if (!f.nachzuholen_) return;
  kurven.swap(f.nachholen_);
  kurz = f.kurzGeschrieben_;
  f.kurzGeschrieben_ = false;
  f.nachzuholen_ = false;
}

void GraphClass::Nachholen(const std::vector<GraphClass*>& kurven, bool kurz) {
  // What is left of a failed flush runs without the lock: the retries sleep, and the box waits
  // for the user.
  for (GraphClass* k : kurven) k->PufferSchreibenMitWiederholung(kSchreibVersuche - 1, true);
  if (kurz) core::FehlerMeldungNr(kTextKurzGeschrieben);
}

struct GraphClass::EinfachZyklus {
  // A cycle of time `s`, `m` as window `f` finds it now.
  EinfachZyklus(const FensterDaten& f, std::uint32_t s, std::uint16_t m)
      : sekunden(s), millisekunden(m), jetzt(SatzZeitMs(s, m)) {
    Pruefen(f);
  }
  std::uint32_t sekunden;
  std::uint16_t millisekunden;
  std::uint32_t jetzt;      // SatzZeitMs of the cycle's time
  std::uint64_t stand = 0;  // the window's lock count
  bool moeglich = false;    // the window lets its signals take the short way
  // What the window decides: no full write buffer or write jam, a sample with a time (not a
  // pause marker), nobody watching for value texts.
  void Pruefen(const FensterDaten& f) {
    stand = f.stand_;
    moeglich = !(f.schreibVoll_ | f.schreibStau_) && sekunden - 1u < kPauseSekunden - 1u &&
               !f.beobachten_.load(std::memory_order_relaxed);
  }
};

template <typename Wert, typename Roh>
bool GraphClass::ZyklusAufschieben(FensterDaten& f, const EinfachZyklus& z, std::size_t n, Wert werte, Roh roh) {
  // What EinfachAnhaengen checks of every signal, for all of them at once: nobody else took the
  // lock, no flush or new range due, no new second, no time gap.
  FensterDaten::Aufschub& a = f.aufschub_;
  if (!(a.bereit && z.moeglich && z.stand == a.stand && a.anzahl < a.rest && n == a.spalten.size() &&
        z.jetzt - a.vorigeMs <= 3000u && z.jetzt - a.basis < 1000u)) {
    return false;
  }
  // Put aside when the cycle holds the window's signals in the order of the cycle that made it
  // ready: each record goes behind those its signal holds.
  const std::size_t versatz = std::size_t{a.anzahl} * kSatzGroesse;
  std::uint8_t* const* ziele = a.ziele.data();
  auto ablegen = [&](std::size_t i, std::uint32_t v) {
    GraSatzKodieren(GraSatz{z.sekunden, z.millisekunden, v}, ziele[i] + versatz);
  };
  const auto* kurven = f.kurven_.data();
  std::size_t i = 0;
  if constexpr (std::is_same_v<Roh, FensterReihenfolge>) {
    if (a.fensterReihenfolge) {
      for (; i < n; ++i) ablegen(i, werte(i));
    }
  } else {
    if (a.fensterReihenfolge) {
      for (; i < n && roh(i) == kurven[i].get(); ++i) ablegen(i, werte(i));
    } else {
      const std::uint32_t* spalten = a.spalten.data();
      for (; i < n && roh(i) == kurven[spalten[i]].get(); ++i) ablegen(i, werte(i));
    }
  }
  if (i != n) [[unlikely]]
    return false;
  ++a.anzahl;
  a.vorigeMs = z.jetzt;
  return true;
}

template <typename Wert, typename Roh>
bool GraphClass::ZyklusSchnellAufschieben(FensterDaten& f, std::size_t n, Wert werte, Roh roh,
                                          std::uint32_t sekunden, std::uint16_t millisekunden) {
  // Only while this thread gets the lock at once, nothing waits that was handed over, and the
  // window takes samples: else the full way, which finds the same and does more.
  if (!f.mutex_.try_lockBevorzugt()) [[unlikely]]
    return false;
  bool aufgeschoben = false;
  if (!f.UebergabeWartet() && f.annahme_.load(std::memory_order_relaxed)) [[likely]] {
    const EinfachZyklus z(f, sekunden, millisekunden);
    // A cycle in the window's order stores as many values as the window has signals.
    if constexpr (std::is_same_v<Roh, FensterReihenfolge>) n = std::min(n, f.kurven_.size());
    aufgeschoben = ZyklusAufschieben(f, z, n, werte, roh);
  }
  f.mutex_.unlock();
  return aufgeschoben;
}

template <typename Kurve, typename Wert, typename Roh>
void GraphClass::ZyklusSpeichern(FensterDaten& f, std::size_t n, Kurve kurve, Wert werte,
                                 std::uint32_t sekunden, std::uint16_t millisekunden, Roh roh) {
  constexpr bool aufschiebbar = !std::is_same_v<Roh, NichtAufschiebbar>;
  // Whether the window takes samples is read once per cycle, so that a cycle goes into every
  // value file or into none.
  if (!f.annahme_.load(std::memory_order_relaxed)) return;
  EinfachZyklus z(f, sekunden, millisekunden);
  FensterDaten::Aufschub& a = f.aufschub_;
  // What EinfachAnhaengen checks of every signal, for all of them at once: nobody else took the
  // lock, no flush or new range due, no new second, no time gap.
  if constexpr (aufschiebbar) {
    if (ZyklusAufschieben(f, z, n, werte, roh)) [[likely]]
      return;
  }
  if (a.anzahl != 0) AufschubSpeichern(f);
  a.bereit = false;
  bool alleEinfach = aufschiebbar && n == f.kurven_.size();
  for (std::size_t i = 0; i < n; ++i) {
    GraphClass* k = kurve(i);
    if (k == nullptr) continue;
    const std::uint32_t v = werte(i);
    if (z.moeglich && k->EinfachAnhaengen(z, v)) [[likely]]
      continue;
    alleEinfach = false;
    k->AnhaengenVollUndPruefen(v, sekunden, millisekunden);
    z.Pruefen(f);  // the long way may have flushed, found the disk full or opened a range
  }
  if (alleEinfach && z.moeglich) AufschubVorbereiten(f, z, kurve);
}

template <typename Kurve>
void GraphClass::AufschubVorbereiten(FensterDaten& f, const EinfachZyklus& z, Kurve kurve) {
  // Every signal stored this cycle the short way, so each found the window as it is now and its
  // newest sample is this cycle's. The cycles put aside may take the short way for all alike
  // while their time base and duration are the same, and as long as the signal with the fewest
  // samples left before its flush or new range can take them.
  FensterDaten::Aufschub& a = f.aufschub_;
  const std::size_t n = f.kurven_.size();
  if (n == 0) return;
  // Which signal of the window each place of the cycle holds: every one once. Mostly the places
  // are those found for the cycles before (a permutation of the window's signals): then a look
  // at each place does.
  bool wieVorher = a.spalten.size() == n;
  for (std::size_t i = 0; wieVorher && i < n; ++i) wieVorher = kurve(i) == f.kurven_[a.spalten[i]].get();
  if (!wieVorher) {
    a.spalten.resize(n);
    a.gesehen.assign(n, 0);
    a.fensterReihenfolge = true;
    for (std::size_t i = 0; i < n; ++i) {
      const GraphClass* k = kurve(i);
      std::size_t j = i;
      if (f.kurven_[j].get() != k) {
        for (j = 0; j < n && f.kurven_[j].get() != k; ++j) {
        }
      }
      if (j == n || a.gesehen[j]) {
        a.spalten.clear();
        return;
      }
      a.gesehen[j] = 1;
      a.spalten[i] = static_cast<std::uint32_t>(j);
      a.fensterReihenfolge = a.fensterReihenfolge && j == i;
    }
  }
  const GraphClass& erste = *f.kurven_.front();
  const std::uint32_t basis = erste.einfachStartMs_ + erste.einfachSekundeMs_;
  std::uint32_t rest = FensterDaten::kAufschubZyklen;
  for (const auto& k : f.kurven_) {
    if (k->einfachStand_ != z.stand || k->vorigeZeitMs_ != z.jetzt ||
        k->einfachStartMs_ + k->einfachSekundeMs_ != basis || k->einfachSchreibEnde_ <= k->schreibAnzahl_) {
      return;  // the places stay known for the next cycle
    }
    rest = std::min(rest, k->einfachSchreibEnde_ - k->schreibAnzahl_);
  }
  a.ziele.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    GraphClass& k = *f.kurven_[a.spalten[i]];
    a.ziele[i] = k.schreibSaetze_.data() + std::size_t{k.schreibAnzahl_} * kSatzGroesse;
  }
  a.bereit = true;
  a.stand = z.stand;
  a.rest = rest;
  a.basis = basis;
  a.vorigeMs = z.jetzt;
}

void GraphClass::AufschubSpeichern(FensterDaten& f) {
  FensterDaten::Aufschub& a = f.aufschub_;
  for (std::size_t i = 0; i < f.kurven_.size(); ++i) f.kurven_[i]->AufschubUebernehmen(f);
  a.anzahl = 0;
  a.bereit = false;
}

template <typename Fuellen>
bool GraphClass::ZyklusSperren(FensterDaten& f, SperrGriff& griff, std::size_t anzahl, bool mitKurven,
                               std::uint32_t sekunden, std::uint16_t millisekunden, Fuellen fuellen) {
  using Uebergabe = FensterDaten::Uebergabe;
  Uebergabe& u = f.uebergabe_;
  if (!f.mutex_.try_lockBevorzugt()) [[unlikely]] {
    // The storing thread alone writes `ende`, `breite` and the places; a place is free once the
    // holder that stored its cycle advanced `anfang` past it.
    const std::uint32_t ende = u.ende.load(std::memory_order_relaxed);
    if (u.erlaubt.load(std::memory_order_relaxed) && anzahl <= u.breite &&
        ende - u.anfang.load(std::memory_order_acquire) < Uebergabe::kPlaetze) {
      const std::size_t platz = ende % Uebergabe::kPlaetze;
      const std::size_t von = platz * u.breite;
      if (fuellen(u.werte.data() + von, u.kurven.data() + von)) {
        u.zyklen[platz] = Uebergabe::Zyklus{sekunden, millisekunden, mitKurven, static_cast<std::uint32_t>(anzahl)};
        u.ende.store(ende + 1, std::memory_order_release);
        return false;
      }
    }
    f.mutex_.lockBevorzugt();
  }
  griff = SperrGriff(f.mutex_, std::adopt_lock);
  if (f.UebergabeWartet()) UebergabeSpeichern(f);
  if (anzahl > u.breite && u.erlaubt.load(std::memory_order_relaxed)) {
    // The ring is empty and nobody else reads it while this thread holds the lock.
    u.breite = static_cast<std::uint32_t>(anzahl);
    u.zyklen.resize(Uebergabe::kPlaetze);
    u.werte.assign(std::size_t{Uebergabe::kPlaetze} * anzahl, 0);
    u.kurven.assign(std::size_t{Uebergabe::kPlaetze} * anzahl, nullptr);
  }
  return true;
}

void GraphClass::UebergabeSpeichern(FensterDaten& f) {
  using Uebergabe = FensterDaten::Uebergabe;
  Uebergabe& u = f.uebergabe_;
  const std::uint32_t ende = u.ende.load(std::memory_order_acquire);
  for (std::uint32_t i = u.anfang.load(std::memory_order_relaxed); i != ende; ++i) {
    const std::size_t platz = i % Uebergabe::kPlaetze;
    const Uebergabe::Zyklus z = u.zyklen[platz];
    const std::uint32_t* w = u.werte.data() + platz * u.breite;
    auto wert = [w](std::size_t j) { return w[j]; };
    if (z.mitKurven) {
      GraphClass* const* k = u.kurven.data() + platz * u.breite;
      auto kurve = [k](std::size_t j) { return k[j]; };
      ZyklusSpeichern(f, z.anzahl, kurve, wert, z.sekunden, z.millisekunden, kurve);
    } else {
      ZyklusSpeichern(
          f, std::min<std::size_t>(z.anzahl, f.kurven_.size()),
          [kurven = f.kurven_.data()](std::size_t j) { return kurven[j].get(); }, wert, z.sekunden,
          z.millisekunden, FensterReihenfolge{});
    }
    // The place is free for the storing thread once its cycle is stored.
    u.anfang.store(i + 1, std::memory_order_release);
  }
}

void GraphClass::AufschubUebernehmen(FensterDaten& f) {
  // What EinfachAnhaengen does for each cycle put aside, in their order, with this signal's state
  // held in registers.
  const FensterDaten::Aufschub& a = f.aufschub_;
  const std::uint32_t anzahl = a.anzahl;
  // The records are in place behind those the write buffer holds; minimum and maximum as
  // EinfachAnhaengen takes them sample by sample.
  const std::uint8_t* const satz = schreibSaetze_.data() + std::size_t{schreibAnzahl_} * kSatzGroesse;
  auto satzBei = [satz](std::uint32_t j) { return GraSatzDekodieren(satz + std::size_t{j} * kSatzGroesse); };
  auto jetzt = [&](std::uint32_t j) {
    const GraSatz g = satzBei(j);
    return SatzZeitMs(g.sekunden, g.millisekunden);
  };
  auto minMax = [&](auto saetzeMinMax, auto& mn, auto& mx) {
    const auto mn0 = mn, mx0 = mx;
    saetzeMinMax(satz, anzahl, mn, mx);
    return mn != mn0 || mx != mx0;
  };
  bool geaendert = false;
  if (einfachStatistik_ == kStatistikUInt32) {
    geaendert = minMax(SaetzeMinMax<kStatistikUInt32, std::uint32_t>, MinWertU, MaxWertU);
  } else if (einfachStatistik_ == kStatistikInt16) {
    geaendert = minMax(SaetzeMinMax<kStatistikInt16, std::int32_t>, MinWert, MaxWert);
  } else if (einfachStatistik_ != kStatistikKeine) {
    geaendert = minMax(SaetzeMinMax<kStatistikInt32, std::int32_t>, MinWert, MaxWert);
  }  // BOOL keeps 0 and 1
  schreibAnzahl_ += anzahl;
  const std::uint32_t anzeigeVorher = anzeigeAnzahl_;
  if (einfachNeuester_) {
    Messpunkt* p = anzeige_.data() + anzeigeAnzahl_;
    for (std::uint32_t j = 0; j < anzahl; ++j) {
      const GraSatz g = satzBei(j);
      p[j] = Messpunkt{g.sekunden, g.millisekunden, g.wert, SatzZeitMs(g.sekunden, g.millisekunden) - einfachStartMs_,
                       kMarkeKeine};
    }
    anzeigeAnzahl_ += anzahl;
  }
  const std::uint32_t letzteR = jetzt(anzahl - 1) - einfachStartMs_;
  letzterRohwert_ = satzBei(anzahl - 1).wert;
  letzteRelZeit_ = letzteR;
  letzteEchteRelZeit_ = letzteR;
  vorigeZeitMs_ = jetzt(anzahl - 1);

  if (einfachErste_) {
    if (einfachNeuester_ && einfachErsteRelZeit_ == kKeineRelZeit) {
      einfachErsteRelZeit_ = jetzt(0) - einfachStartMs_;
    }
    EinfachErsteKurve(f, letzteR);
  }
  if (!NeueDaten.load(std::memory_order_relaxed)) {
    bool neu = geaendert;
    for (std::uint32_t j = 0; !neu && einfachNeuester_ && j < anzahl; ++j) {
      neu = f.ZeitpunktSichtbar(jetzt(j) - einfachStartMs_);
    }
    if (neu) NeueDaten.store(true, std::memory_order_release);
  }
  if (!KomplettNeuZeichnen.load(std::memory_order_relaxed) &&
      (geaendert || anzeigeVorher + (einfachNeuester_ ? 1u : 0u) < 5u)) {
    KomplettNeuZeichnen.store(true, std::memory_order_release);
  }
}

void GraphClass::WertHinzufuegen(std::uint32_t wert, std::uint32_t sekunden, std::uint16_t millisekunden) {
  if (!fenster_) return;
  auto sperre = fenster_->SperrenZumSpeichern();
  ZyklusSpeichern(
      *fenster_, 1, [this](std::size_t) { return this; }, [wert](std::size_t) { return wert; }, sekunden,
      millisekunden, NichtAufschiebbar{});
  if (!fenster_->nachzuholen_) return;
  std::vector<GraphClass*> nachholen;
  bool kurz = false;
  NachholenUebernehmen(*fenster_, nachholen, kurz);
  sperre.unlock();
  Nachholen(nachholen, kurz);
}

void GraphClass::WerteHinzufuegen(FensterDaten& fenster, std::span<const KurvenWert> werte,
                                  std::uint32_t sekunden, std::uint16_t millisekunden) {
  // Signals of another window are never found in the window's order.
  const KurvenWert* w = werte.data();
  if (ZyklusSchnellAufschieben(
          fenster, werte.size(), [w](std::size_t i) { return w[i].wert; },
          [w](std::size_t i) { return w[i].kurve; }, sekunden, millisekunden)) [[likely]] {
    return;
  }
  std::vector<GraphClass*> nachholen;
  bool kurz = false;
  bool fremde = false;  // signals of another window, stored one by one afterwards
  {
    SperrGriff sperre;
    const bool gesperrt = ZyklusSperren(
        fenster, sperre, werte.size(), true, sekunden, millisekunden, [&](std::uint32_t* w, GraphClass** k) {
          for (std::size_t i = 0; i < werte.size(); ++i) {
            // Signals of another window are stored under that window's lock: not handed over.
            if (werte[i].kurve != nullptr && werte[i].kurve->fenster_ != &fenster) return false;
            w[i] = werte[i].wert;
            k[i] = werte[i].kurve;
          }
          return true;
        });
    if (!gesperrt) return;
    ZyklusSpeichern(
        fenster, werte.size(),
        [&](std::size_t i) -> GraphClass* {
          GraphClass* k = werte[i].kurve;
          if (k == nullptr || k->fenster_ == &fenster) return k;
          fremde = true;
          return nullptr;
        },
        [&](std::size_t i) { return werte[i].wert; }, sekunden, millisekunden,
        [&](std::size_t i) { return werte[i].kurve; });
    if (fenster.nachzuholen_) NachholenUebernehmen(fenster, nachholen, kurz);
  }
  if (!nachholen.empty() || kurz) Nachholen(nachholen, kurz);
  if (!fremde) return;
  for (const KurvenWert& w : werte) {
    if (w.kurve != nullptr && w.kurve->fenster_ != &fenster)
      w.kurve->WertHinzufuegen(w.wert, sekunden, millisekunden);
  }
}

void GraphClass::WerteHinzufuegen(FensterDaten& fenster, std::span<const std::uint32_t> werte,
                                  std::uint32_t sekunden, std::uint16_t millisekunden) {
  if (ZyklusSchnellAufschieben(
          fenster, werte.size(), [w = werte.data()](std::size_t i) { return w[i]; }, FensterReihenfolge{},
          sekunden, millisekunden)) [[likely]] {
    return;
  }
  std::vector<GraphClass*> nachholen;
  bool kurz = false;
  {
    SperrGriff sperre;
    if (!ZyklusSperren(fenster, sperre, werte.size(), false, sekunden, millisekunden,
                       [&](std::uint32_t* w, GraphClass**) {
                         std::copy(werte.begin(), werte.end(), w);
                         return true;
                       })) {
      return;
    }
    ZyklusSpeichern(
        fenster, std::min(werte.size(), fenster.kurven_.size()),
        [kurven = fenster.kurven_.data()](std::size_t i) { return kurven[i].get(); },
        [w = werte.data()](std::size_t i) { return w[i]; }, sekunden, millisekunden, FensterReihenfolge{});
    if (fenster.nachzuholen_) NachholenUebernehmen(fenster, nachholen, kurz);
  }
  if (!nachholen.empty() || kurz) Nachholen(nachholen, kurz);
}

void GraphClass::PausenHinzufuegen(FensterDaten& fenster) {
  std::vector<GraphClass*> nachholen;
  bool kurz = false;
  {
    auto sperre = fenster.Sperren();
    for (const auto& k : fenster.kurven_) k->WertHinzufuegenGesperrt(0, kPauseSekunden, 0xFFFF);
    NachholenUebernehmen(fenster, nachholen, kurz);
  }
  if (!nachholen.empty() || kurz) Nachholen(nachholen, kurz);
}

bool GraphClass::WertInWarteschlange(std::uint32_t wert, std::uint32_t sekunden,
                                     std::uint16_t millisekunden) {
  SperrGriff sperre;
  if (fenster_) sperre = fenster_->Sperren();
  return WertInWarteschlangeGesperrt(wert, sekunden, millisekunden);
}

bool GraphClass::WertInWarteschlangeGesperrt(std::uint32_t wert, std::uint32_t sekunden,
                                             std::uint16_t millisekunden) {
  if (warteAnzahl_ + 1 >= kWarteschlangeGroesse) return false;
  warteschlange_[warteAnzahl_++] = WarteEintrag{wert, sekunden, millisekunden, 0};
  return true;
}

void GraphClass::WarteschlangeAbarbeiten() {
  if (!fenster_) return;
  auto sperre = fenster_->Sperren();
  if (fenster_->umbauTiefe_ == 0) WarteschlangeAbarbeitenGesperrt();
}

void GraphClass::WarteschlangeAbarbeitenGesperrt() {
  const std::uint32_t n = warteAnzahl_;
  warteAnzahl_ = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const WarteEintrag e = warteschlange_[i];
    WertHinzufuegenGesperrt(e.wert, e.sekunden, e.millisekunden);
    if (e.marke != 0) MarkeSetzenGesperrt(e.marke);
    WertWeitergeben(e.wert);
  }
}

void GraphClass::MarkeSetzen(std::uint16_t marke) {
  SperrGriff sperre;
  if (fenster_) sperre = fenster_->Sperren();
  MarkeSetzenGesperrt(marke);
}

void GraphClass::MarkeSetzenGesperrt(std::uint16_t marke) {
  if (warteAnzahl_ > 0) {
    // The newest sample still waits in the queue; it takes the mark along.
    warteschlange_[warteAnzahl_ - 1].marke = marke;
    return;
  }
  if (schreibAnzahl_ > 0) {
    schreibMarken_[schreibAnzahl_ - 1] = marke;
    schreibMarkenBelegt_ = true;
  } else if (IstErsteKurve() && geschriebeneSaetze_ > 0) {
    // Already written: put the mark on the record's entry in Flags.bin (through the writer while
    // one runs: the record may still wait there).
    if (fenster_->schreiber_) {
      fenster_->schreiber_->MarkeSetzen(fenster_->FlagsPfad(), geschriebeneSaetze_ - 1, marke);
    } else {
      FlagSetzen(fenster_->FlagsPfad(), geschriebeneSaetze_ - 1, marke);
    }
  }
  // While the window restructures, its display buffers belong to the GUI.
  if (fenster_ && fenster_->umbauTiefe_ > 0) return;
  if (letzterInAnzeige_ && anzeigeAnzahl_ > 0) anzeige_[anzeigeAnzahl_ - 1].Marke = marke;
}

Messpunkt GraphClass::SchreibEintrag(std::uint32_t i) const {
  const GraSatz s = GraSatzDekodieren(schreibSaetze_.data() + std::size_t{i} * kSatzGroesse);
  const bool pause = IstPause(s.sekunden);
  return Messpunkt{
      s.sekunden, s.millisekunden, s.wert,
      pause ? kKeineRelZeit : RelativeZeit(s.sekunden, s.millisekunden, startSekunden_, startMs_),
      schreibMarken_[i]};
}

bool GraphClass::SeltenesVorbereiten(std::uint32_t v, std::uint32_t& s, std::uint16_t& m, bool& pause) {
  FensterDaten& f = *fenster_;
  if (f.umbauTiefe_ > 0) {
    if (!WertInWarteschlangeGesperrt(v, s, m)) ++verworfen_;
    return false;
  }
  if (warteAnzahl_ > 0) WarteschlangeAbarbeitenGesperrt();

  // A write buffer is full only while its value file cannot be written. Then the sample is
  // lost in every signal of the window alike, so that record i of each value file stays the same
  // sample: the first signal decides once per cycle, after one more attempt to write the full
  // buffers, and the others follow (the buffers keep the older samples for the next attempt).
  if (f.schreibVoll_ || f.schreibStau_ || schreibAnzahl_ >= kSchreibGroesse) {
    if (IstErsteKurve()) {
      StauPruefen(f);
    } else if (schreibAnzahl_ >= kSchreibGroesse) {
      f.schreibStau_ = true;
    }
    if (f.schreibStau_) {
      ++verworfen_;
      return false;
    }
  }

  BereichsTabelle& tab = f.bereiche_;
  if (tab.Anzahl() == 0) {
    tab.MindestensEiner();  // a table emptied for a rebuild holds one range again
    ++f.stand_;
  }
  pause = IstPause(s);
  if (pause) {
    if (pauseGespeichert_) return false;
    if (anzeigeAnzahl_ == 0 && tab.Angezeigt() == 0) return false;
    pauseGespeichert_ = true;
  } else {
    pauseGespeichert_ = false;
  }
  letzterRohwert_ = v;
  if (s == 0) s = core::JetztInSekunden(m);
  if (startSekunden_ == 0 && !pause) {
    startSekunden_ = s;
    startMs_ = m;
  }
  return true;
}

bool GraphClass::UmrechnungFrei() const {
  // A scaled INT has UGR < OGR, so not both 0.
  const bool normiert = D == kTypInt && UGR < OGR;
  return BitsShift == 0 && (BitsIgnore - 1u) > 3u && AddToSignal == 0.0 && !normiert;
}

[[gnu::always_inline]] inline bool GraphClass::StatistikAufnehmen(std::uint32_t c, std::uint32_t anzeigeTyp, bool erster) {
  bool geaendert = false;
  auto aufnehmen = [&](auto w, auto& mn, auto& mx) {
    if (erster) {
      mn = mx = w;
    } else if (w > mx) {
      mx = w;
      geaendert = true;
    } else if (w < mn) {
      mn = w;
      geaendert = true;
    }
  };
  switch (anzeigeTyp) {
    case kTypBool:
      MinWert = 0;
      MaxWert = 1;
      break;
    case kTypByte:
    case kTypWord:
    case kTypDint:
      aufnehmen(static_cast<std::int32_t>(c), MinWert, MaxWert);
      break;
    case kTypInt:
      aufnehmen(static_cast<std::int32_t>(static_cast<std::int16_t>(c & 0xFFFFu)), MinWert, MaxWert);
      break;
    case kTypDword:
      aufnehmen(c, MinWertU, MaxWertU);
      break;
    case kTypFloat: {
      const float x = BitsZuFloat(c);
      // A value that is not a number leaves minimum and maximum as they were.
      if (!std::isnan(x)) aufnehmen(static_cast<double>(x), MinWertF, MaxWertF);
      break;
    }
    default:
      break;
  }
  return geaendert;
}

void GraphClass::ScrollBereichNachfuehren(FensterDaten& f) const {
  ScrollBereichAufBreite(f, ZeitachsenBreite(f.ansicht.msProPixel.load(std::memory_order_relaxed), true));
}

void GraphClass::ScrollBereichAufBreite(FensterDaten& f, double breite) {
  const int b = breite >= 2e9 ? 2000000000 : static_cast<int>(breite);
  if (b + 1000 > f.ansicht.horzScrollBereich.load(std::memory_order_relaxed)) {
    f.ansicht.horzScrollBereich.store(b + 1000, std::memory_order_relaxed);
  }
}

void GraphClass::WertHinzufuegenGesperrt(std::uint32_t v, std::uint32_t s, std::uint16_t m) {
  GraphClass* selbst = this;
  ZyklusSpeichern(
      *fenster_, 1, [selbst](std::size_t) { return selbst; }, [v](std::size_t) { return v; }, s, m,
      NichtAufschiebbar{});
}

void GraphClass::AnhaengenVollUndPruefen(std::uint32_t v, std::uint32_t s, std::uint16_t m) {
  AnhaengenVoll(v, s, m);
  EinfachPruefen();
}

bool GraphClass::EinfachAnhaengen(const EinfachZyklus& z, std::uint32_t v) {
  // The usual sample of a running recording is appended with the least work; the long way is
  // taken at least once per second of recording time (the duration moves on). What the last
  // sample stored the long way found (nothing queued or restructuring, a time base, a range table,
  // a signal that converts nothing and scales itself, which range is shown, whether this is the
  // first signal, how many samples fit before the flush or a new range) holds while no one else
  // took the lock since; what changes from sample to sample is checked here. Anything else takes
  // the full way, which does the same and more.
  const std::uint32_t r = z.jetzt - einfachStartMs_;  // RelativeZeit to the time base
  // No flush or new range due, no new second (the duration moves on), no time gap.
  const std::uint32_t n = schreibAnzahl_;
  if (einfachStand_ != z.stand || n >= einfachSchreibEnde_ || r - einfachSekundeMs_ >= 1000u ||
      z.jetzt - vorigeZeitMs_ > 3000u) {
    return false;
  }
  // Its mark is kMarkeKeine already (see schreibMarken_).
  GraSatzKodieren(GraSatz{z.sekunden, z.millisekunden, v}, schreibSaetze_.data() + std::size_t{n} * kSatzGroesse);
  schreibAnzahl_ = n + 1;
  letzterRohwert_ = v;
  letzteRelZeit_ = r;
  letzteEchteRelZeit_ = r;
  vorigeZeitMs_ = z.jetzt;
  if (einfachNeuester_) {
    anzeige_[anzeigeAnzahl_] = Messpunkt{z.sekunden, z.millisekunden, v, r, kMarkeKeine};
    ++anzeigeAnzahl_;
  }

  // Minimum and maximum, as StatistikAufnehmen takes them for the types of the short way.
  bool geaendert = false;
  if (einfachStatistik_ == kStatistikUInt32) {
    if (v > MaxWertU) {
      MaxWertU = v;
      geaendert = true;
    } else if (v < MinWertU) {
      MinWertU = v;
      geaendert = true;
    }
  } else if (einfachStatistik_ != kStatistikKeine) {
    // An INT counts with its low 16 bits and their sign.
    const std::int32_t w = static_cast<std::int32_t>(v << einfachSchieben_) >> einfachSchieben_;
    if (w > MaxWert) {
      MaxWert = w;
      geaendert = true;
    } else if (w < MinWert) {
      MinWert = w;
      geaendert = true;
    }
  }

  if (einfachErste_) EinfachErsteKurve(*fenster_, r);
  if (!NeueDaten.load(std::memory_order_relaxed) &&
      (geaendert || (einfachNeuester_ && fenster_->ZeitpunktSichtbar(r)))) {
    NeueDaten.store(true, std::memory_order_release);
  }
  if (!KomplettNeuZeichnen.load(std::memory_order_relaxed) && (geaendert || anzeigeAnzahl_ < 5)) {
    KomplettNeuZeichnen.store(true, std::memory_order_release);
  }
  return true;
}

void GraphClass::EinfachErsteKurve(FensterDaten& f, std::uint32_t r) {
  Bereich& letzter = f.bereiche_.Letzter();
  // As the long way counts them: the display buffer's samples while the table holds one range (one
  // more than it held before this sample), else the records since the range's first.
  letzter.SatzAnzahl = einfachEinBereich_ ? (einfachNeuester_ ? anzeigeAnzahl_ : anzeigeAnzahl_ + 1)
                                          : dateiSatzAnzahl_ + schreibAnzahl_ - letzter.ErsterSatz;
  if (!einfachNeuester_) return;
  // The width of the time axis as ZeitachsenBreite takes it from the display buffers, from what
  // the long way found and this sample.
  if (einfachErsteRelZeit_ == kKeineRelZeit) einfachErsteRelZeit_ = r;
  double skala = f.ansicht.msProPixel.load(std::memory_order_relaxed);
  if (!(skala > 0.0)) skala = 0.1;
  const double d = std::max(static_cast<double>(r - einfachErsteRelZeit_), einfachHintergrundSpanne_);
  ScrollBereichAufBreite(f, std::max(d / skala + 50.0, 100.0));
}

void GraphClass::EinfachPruefen() {
  // After a sample stored the long way: may the next one take the short way? Not while the window
  // restructures (its tables and buffers are the GUI's then, and not to be read here).
  FensterDaten& f = *fenster_;
  if (f.umbauTiefe_ != 0) {
    einfachStand_ = f.stand_ - 1;
    return;
  }
  const BereichsTabelle& tab = f.bereiche_;
  const std::uint32_t bereiche = tab.Anzahl();
  const bool moeglich = dauerSekunden_ <= 0xFFFFFFFFu / 1000u && warteAnzahl_ == 0 && startSekunden_ != 0 && bereiche > 0 &&
                        !vorigePause_ && !pauseGespeichert_ && letzterInAnzeige_ == (tab.Angezeigt() == bereiche - 1) &&
                        YAuto && !IstZeitOperand(Operand) && UmrechnungFrei() &&
                        (D == kTypBool || D == kTypByte || D == kTypWord || D == kTypInt || D == kTypDint ||
                         D == kTypDword);
  einfachStand_ = moeglich ? f.stand_ : f.stand_ - 1;
  einfachSchreibEnde_ = 0;
  if (!moeglich) return;
  einfachNeuester_ = tab.Angezeigt() == bereiche - 1;
  einfachEinBereich_ = bereiche == 1;
  einfachErste_ = f.ErsteKurve() == this;
  einfachSekundeMs_ = dauerSekunden_ * 1000u;
  einfachStartMs_ = startSekunden_ * 1000u + startMs_;
  einfachStatistik_ = D == kTypBool    ? kStatistikKeine
                      : D == kTypInt   ? kStatistikInt16
                      : D == kTypDword ? kStatistikUInt32
                                       : kStatistikInt32;
  einfachSchieben_ = einfachStatistik_ == kStatistikInt16 ? 16 : 0;
  einfachErsteRelZeit_ = kKeineRelZeit;
  einfachHintergrundSpanne_ = 0.0;
  if (einfachErste_ && einfachNeuester_) {
    einfachErsteRelZeit_ = ErsteEchteAnzeigeRelZeit();
    if (const GraphClass* h = f.Hintergrundkurve(0)) {
      const std::uint32_t erste = h->ErsteEchteAnzeigeRelZeit();
      const std::uint32_t letzte = h->LetzteEchteAnzeigeRelZeit();
      if (erste != kKeineRelZeit && letzte != kKeineRelZeit) {
        einfachHintergrundSpanne_ = static_cast<double>(letzte - erste) +
                                    std::max(0, f.ansicht.hintergrundVerschiebungMs.load(std::memory_order_relaxed));
      }
    }
  }
  // How many samples the short way may take: up to the one that brings the write buffer to the
  // flush (a changed buffer setting counts from the next sample stored the long way, at the latest
  // the one that starts the next second); while the newest range is shown, up to the one that
  // leaves kNeuerBereichReserve + 1 places of the display buffer (the long way opens the new
  // range); for the first signal while an older range is shown, up to the one that leaves
  // kAeltererBereichReserve records to the newest range.
  std::int64_t rest = std::int64_t{f.AufzeichnungsBuffer()} - 1 - schreibAnzahl_;
  if (einfachNeuester_) {
    const std::int64_t frei = std::int64_t{kAnzeigeGroesse} - kNeuerBereichReserve - 1 - anzeigeAnzahl_;
    rest = std::min(rest, anzeigeAnzahl_ == 0 ? std::int64_t{0} : frei);
  } else if (einfachErste_) {
    // The newest range's record count with the next sample.
    const std::uint32_t satz = einfachEinBereich_ ? anzeigeAnzahl_ + 1
                                                  : dateiSatzAnzahl_ + schreibAnzahl_ + 1 - tab.Letzter().ErsterSatz;
    const std::uint32_t hoechstens = kAnzeigeGroesse - kAeltererBereichReserve;
    if (satz > hoechstens) {
      rest = 0;
    } else if (!einfachEinBereich_) {
      rest = std::min<std::int64_t>(rest, hoechstens - satz + 1);
    }
  }
  einfachSchreibEnde_ = schreibAnzahl_ + static_cast<std::uint32_t>(std::max<std::int64_t>(rest, 0));
}

void GraphClass::AnhaengenVoll(std::uint32_t v, std::uint32_t s, std::uint16_t m) {
  FensterDaten& f = *fenster_;
  if (IstZeitOperand(Operand)) v &= 0x3FFu;
  // The usual sample takes the short way; a restructuring, queued samples, a full write buffer,
  // an emptied range table, a pause marker, a sample without time and the first sample take the
  // long one.
  BereichsTabelle& tab = f.bereiche_;
  bool pause = false;
  if ((f.umbauTiefe_ | warteAnzahl_) != 0 || schreibAnzahl_ >= kSchreibGroesse || (f.schreibVoll_ | f.schreibStau_) ||
      tab.Anzahl() == 0 || s - 1u >= kPauseSekunden - 1u || startSekunden_ == 0) {
    if (!SeltenesVorbereiten(v, s, m, pause)) return;
  } else {
    pauseGespeichert_ = false;
    letzterRohwert_ = v;
  }

  const std::uint32_t r = pause ? kKeineRelZeit : RelativeZeit(s, m, startSekunden_, startMs_);
  GraSatzKodieren(GraSatz{s, m, v}, schreibSaetze_.data() + std::size_t{schreibAnzahl_} * kSatzGroesse);
  letzteRelZeit_ = r;

  // Most signals convert nothing; only the others pay for the conversion.
  const bool normiert = D == kTypInt && UGR < OGR;
  const std::uint32_t c = UmrechnungFrei() ? v : Umgerechnet(*this, v);
  const std::uint32_t anzeigeTyp = normiert ? std::uint32_t{kTypFloat} : D;
  const std::uint32_t bereiche = tab.Anzahl();  // at least 1 here
  const bool neuester = tab.Angezeigt() == bereiche - 1;
  letzterInAnzeige_ = false;
  if (neuester) {
    // Only the first signal opens ranges; any other one stops filling its display buffer when
    // it is full (its samples still go to the value file).
    if (anzeigeAnzahl_ < kAnzeigeGroesse) {
      anzeige_[anzeigeAnzahl_] = Messpunkt{s, m, c, r, kMarkeKeine};
      ++anzeigeAnzahl_;
      letzterInAnzeige_ = true;
      if (anzeigeAnzahl_ + 1 >= kAnzeigeGroesse) f.Rueckmeldung().Signalton();
    }
    if (f.beobachten_.load(std::memory_order_relaxed) && !(D == kTypBool && IstKlein()) &&
        f.AufzeichnungsModus() != 1 && f.anfragen.wertTextIndex.load() < 0 && anzeigeAnzahl_ > 0) {
      f.anfragen.wertTextIndex = static_cast<std::int64_t>(anzeigeAnzahl_) - 1;
    }
  }
  ++schreibAnzahl_;

  // Minimum and maximum (a scaled INT counts as FLOAT).
  bool statistikGeaendert = false;
  if (!pause) {
    statistikGeaendert = StatistikAufnehmen(c, anzeigeTyp, anzeigeAnzahl_ == 1 && bereiche == 1);
    if (!YAuto) [[unlikely]]
      YGrenzenAnwenden();
  }

  const bool erste = !f.kurven_.empty() && f.kurven_.front().get() == this;
  if (erste) {
    Bereich& letzter = tab.Letzter();
    letzter.SatzAnzahl =
        bereiche == 1 ? anzeigeAnzahl_ : dateiSatzAnzahl_ + schreibAnzahl_ - letzter.ErsterSatz;
  }
  if (!pause) {
    letzteEchteRelZeit_ = r;
    const std::uint32_t sekunden = r / 1000u;
    if (sekunden != dauerSekunden_) [[unlikely]]
      DauerSetzen(sekunden, erste);
    // Gap marks: cheap test first, the mean only for a step above 3 s.
    const std::uint32_t jetzt = SatzZeitMs(s, m);
    const std::uint32_t letzte = jetzt - vorigeZeitMs_;
    if (letzte > 3000 && erste && schreibAnzahl_ > 50 && !vorigePause_) [[unlikely]]
      LueckenPruefen(letzte);
    vorigeZeitMs_ = jetzt;
  }
  vorigePause_ = pause;
  bool neuesterNachher = neuester;
  if (erste) {
    if (neuester) ScrollBereichNachfuehren(f);
    const bool neu = neuester ? anzeigeAnzahl_ + kNeuerBereichReserve >= kAnzeigeGroesse
                              : tab.Letzter().SatzAnzahl + kAeltererBereichReserve > kAnzeigeGroesse;
    if (neu) [[unlikely]] {
      NeuenBereichOeffnen();
      neuesterNachher = tab.NeuesterAngezeigt();
    }
  }

  // The request flags: looked at first, since they are mostly set already.
  if (!NeueDaten.load(std::memory_order_relaxed) &&
      (statistikGeaendert || (neuesterNachher && f.ZeitpunktSichtbar(letzteRelZeit_)))) {
    NeueDaten.store(true, std::memory_order_release);
  }
  if (!KomplettNeuZeichnen.load(std::memory_order_relaxed) && (statistikGeaendert || anzeigeAnzahl_ < 5)) {
    KomplettNeuZeichnen.store(true, std::memory_order_release);
  }

  if (schreibAnzahl_ >= f.AufzeichnungsBuffer()) [[unlikely]] {
    if (Leeren() == Flush::NichtGeoeffnet) f.NachzuholendesVormerken(this);
    if (schreibAnzahl_ >= kSchreibGroesse) f.schreibVoll_ = true;  // the next cycle decides
  }
}

void GraphClass::StauPruefen(FensterDaten& f) {
  bool stau = false;
  for (const auto& k : f.kurven_) {
    if (k->schreibAnzahl_ < kSchreibGroesse) continue;
    if (k->Leeren() == Flush::NichtGeoeffnet) f.NachzuholendesVormerken(k.get());
    stau = stau || k->schreibAnzahl_ >= kSchreibGroesse;
  }
  f.schreibStau_ = stau;
  f.schreibVoll_ = stau;
}

void GraphClass::YGrenzenAnwenden() {
  switch (AnzeigeTyp()) {
    case kTypDword:
      MinWertU = DoubleZuUInt32(YMin);
      MaxWertU = DoubleZuUInt32(YMax);
      break;
    case kTypFloat:
      MinWertF = YMin;
      MaxWertF = YMax;
      break;
    default:
      MinWert = DoubleZuInt32(YMin);
      MaxWert = DoubleZuInt32(YMax);
      break;
  }
}

void GraphClass::DauerSetzen(std::uint32_t sekunden, bool erste) {
  dauerSekunden_ = sekunden;
  if (erste) fenster_->Rueckmeldung().AufzeichnungsSekunden(sekunden);
}

void GraphClass::LueckenPruefen(std::uint32_t letzte) {
  const std::uint32_t n = schreibAnzahl_;
  const std::uint8_t* z = schreibSaetze_.data() + std::size_t{n - 50} * kSatzGroesse;
  const std::uint8_t* a = schreibSaetze_.data() + std::size_t{n - 1} * kSatzGroesse;
  // A pause marker has no time to measure by.
  if (IstPause(U32Lesen(z))) return;
  const std::uint32_t mittel =
      (SatzZeitMs(U32Lesen(a), U16Lesen(a + 4)) - SatzZeitMs(U32Lesen(z), U16Lesen(z + 4))) / 50u;
  if (letzte <= std::uint64_t{20} * mittel) return;
  schreibMarken_[n - 1] = kMarkeLuecke;
  schreibMarken_[n - 2] = kMarkeLuecke;
  schreibMarkenBelegt_ = true;
  if (!letzterInAnzeige_) return;
  int markiert = 0;
  for (std::uint32_t i = anzeigeAnzahl_; i > 0 && markiert < 2; --i) {
    if (IstPause(anzeige_[i - 1].Sekunden)) continue;
    anzeige_[i - 1].Marke = kMarkeLuecke;
    ++markiert;
  }
}

bool GraphClass::NeuerBereichNoetig() const {
  if (!fenster_) return false;
  const BereichsTabelle& tab = fenster_->bereiche_;
  if (tab.NeuesterAngezeigt()) return anzeigeAnzahl_ + kNeuerBereichReserve >= kAnzeigeGroesse;
  return tab.Letzter().SatzAnzahl + kAeltererBereichReserve > kAnzeigeGroesse;
}

void GraphClass::NeuenBereichOeffnen() {
  FensterDaten& f = *fenster_;
  BereichsTabelle& tab = f.bereiche_;
  // A full table keeps storing into its last range; flushing for a range that cannot be added
  // would only cost a file access per sample.
  if (tab.Anzahl() + 1 > kMaxBereiche) return;
  const bool debug = f.Rueckmeldung().FullDebug();
  if (debug) core::FehlerProtokoll("Create new area [Begin]");
  for (const auto& k : f.kurven_) {
    if (k->schreibAnzahl_ > 0 && k->Leeren() == Flush::NichtGeoeffnet) {
      f.NachzuholendesVormerken(k.get());
    }
  }
  const Bereich& letzter = tab.Letzter();
  // The start is the newest sample's time; a pause marker has none, so the one before it counts.
  f.BereichHinzufuegenGesperrt(letzteEchteRelZeit_, letzter.ErsterSatz + letzter.SatzAnzahl);
  ++f.stand_;  // every signal's short way looks at the range table again
  if (!f.Beobachten()) f.anfragen.horzScrollBereich = true;
  if (debug) core::FehlerProtokoll("Create new area [End]");
}

GraphClass::Flush GraphClass::Leeren() {
  if (fenster_ != nullptr) {
    if (fenster_->schreiber_) return Abgeben(*fenster_->schreiber_);
    if (fenster_->schreiberEndet_) return Flush::Wartet;
  }
  return SchreibVersuch();
}

GraphClass::Flush GraphClass::Abgeben(WertSchreiber& w) {
  const std::uint32_t n = schreibAnzahl_;
  if (n == 0) return Flush::Ok;
  // The writer holds at most two full buffers of a signal; beyond that the samples wait here, and
  // once the buffer is full the write jam takes over as it does when the disk takes nothing.
  if (!w.Platz(this, n, 2 * kSchreibGroesse)) return Flush::Wartet;
  if (graPfad_.empty()) DateinamenAusOperand();
  WertSchreiber::Auftrag a;
  a.kennung = this;
  a.graPfad = graPfad_;
  a.anzahl = n;
  a.ersterSatz = geschriebeneSaetze_;
  if (IstErsteKurve()) {
    a.flagsPfad = fenster_->FlagsPfad();
    a.marken.assign(schreibMarken_.begin(), schreibMarken_.begin() + n);
  }
  a.saetze.swap(schreibSaetze_);
  w.Abgeben(std::move(a), schreibSaetze_);
  SchreibAnzahlKuerzen(0);
  // The records count as the file's from now on: the writer appends them in this order.
  const std::uint64_t gesamt = std::uint64_t{geschriebeneSaetze_} + n;
  dateiSatzAnzahl_ = gesamt > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(gesamt);
  geschriebeneSaetze_ = dateiSatzAnzahl_;
  return Flush::Ok;
}

void GraphClass::SchreiberMeldung(FensterDaten& f, const void* kennung, int art, int versuche) {
  const auto a = static_cast<WertSchreiber::Art>(art);
  if (a == WertSchreiber::Art::NichtGeoeffnet) f.Rueckmeldung().Signalton();
  auto sperre = f.Sperren();
  if (a == WertSchreiber::Art::WiederGut) {
    f.kurzGemeldet_ = false;
    return;
  }
  if (a == WertSchreiber::Art::Kurz) {
    // One box per spell of failing writes; the storing thread shows it after its next cycle.
    if (!f.kurzGemeldet_) {
      f.kurzGemeldet_ = true;
      f.KurzesSchreibenVormerken();
    }
    return;
  }
  if (versuche != WertSchreiber::kVersuche) return;
  for (const auto& k : f.kurven_) {
    if (k.get() == kennung) k->SchreibFehlerMelden();
  }
}

GraphClass::Flush GraphClass::SchreibVersuch() {
  if (graPfad_.empty()) DateinamenAusOperand();
  const std::uint32_t n = schreibAnzahl_;
  const AnhaengeErgebnis e = GraSaetzeAnhaengen(graPfad_, schreibSaetze_.data(), n);
  if (e.ergebnis == SchreibErgebnis::NichtGeoeffnet) return Flush::NichtGeoeffnet;
  bool kurz = e.ergebnis == SchreibErgebnis::Kurz;
  if (IstErsteKurve()) {
    // One mark per record that reached the value file, no more, no fewer.
    const auto geschrieben = static_cast<std::uint32_t>(e.geschrieben);
    if (FlagsAnhaengen(fenster_->FlagsPfad(), e.saetzeVorher, schreibMarken_.data(), geschrieben) !=
        SchreibErgebnis::Ok) {
      kurz = true;
    }
  }
  // What did not reach the file stays in the buffer, in order, for the next attempt: every value
  // file of the window keeps holding the same samples under the same record numbers.
  const std::uint32_t rest = n - static_cast<std::uint32_t>(std::min<std::uint64_t>(e.geschrieben, n));
  if (rest > 0) {
    const std::uint32_t von = n - rest;
    std::memmove(schreibSaetze_.data(), schreibSaetze_.data() + std::size_t{von} * kSatzGroesse,
                 std::size_t{rest} * kSatzGroesse);
  }
  SchreibAnzahlKuerzen(rest);
  const std::uint64_t gesamt = e.saetzeVorher + e.geschrieben;
  dateiSatzAnzahl_ = gesamt > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(gesamt);
  geschriebeneSaetze_ = dateiSatzAnzahl_;
  if (kurz) {
    // One box per spell of failing writes, not one per attempt.
    if (fenster_ && !fenster_->kurzGemeldet_) {
      fenster_->kurzGemeldet_ = true;
      fenster_->KurzesSchreibenVormerken();
    }
    return Flush::Kurz;
  }
  if (fenster_ && fenster_->kurzGemeldet_) {
    // The spell is over once nothing of the window waits for the disk any more.
    bool wartet = false;
    for (const auto& k : fenster_->kurven_) wartet = wartet || k->schreibAnzahl_ > 0;
    if (!wartet) fenster_->kurzGemeldet_ = false;
  }
  return Flush::Ok;
}

void GraphClass::SchreibAnzahlKuerzen(std::uint32_t rest) {
  const std::uint32_t n = schreibAnzahl_;
  schreibAnzahl_ = rest;
  // Marks other than kMarkeKeine are rare: only then are they moved and cleared.
  if (!schreibMarkenBelegt_) return;
  std::copy(schreibMarken_.begin() + (n - rest), schreibMarken_.begin() + n, schreibMarken_.begin());
  std::fill(schreibMarken_.begin() + rest, schreibMarken_.begin() + n, kMarkeKeine);
  schreibMarkenBelegt_ = rest > 0;
}

void GraphClass::SchreibFehlerMelden() {
  meldungsText_ = kSchreibFehlerText;
  core::FehlerProtokoll(std::string(kSchreibFehlerText) + " " + graPfad_);
  if (fenster_) fenster_->Rueckmeldung().SystemMeldung(0, meldungsText_);
}

bool GraphClass::PufferSchreiben() {
  Flush r = Flush::Ok;
  std::shared_ptr<WertSchreiber> w;
  {
    SperrGriff sperre;
    if (fenster_) {
      sperre = fenster_->Sperren();
      w = fenster_->schreiber_;
    }
    r = w ? Abgeben(*w) : SchreibVersuch();
  }
  bool ok = r == Flush::Ok;
  if (w) {
    // Everything of this signal on disk: what the writer holds, then what waited here for room.
    ok = w->Abwarten(this);
    if (r == Flush::Wartet) {
      {
        auto sperre = fenster_->Sperren();
        r = fenster_->schreiber_ == w ? Abgeben(*w) : Flush::Wartet;
      }
      ok = r == Flush::Ok && w->Abwarten(this);
    }
  } else if (r == Flush::NichtGeoeffnet) {
    ok = PufferSchreibenMitWiederholung(kSchreibVersuche - 1, false);
  }
  if (fenster_) {
    bool kurz = false;
    {
      auto sperre = fenster_->Sperren();
      kurz = fenster_->kurzGeschrieben_;
      fenster_->kurzGeschrieben_ = false;
      fenster_->nachzuholen_ = !fenster_->nachholen_.empty();
    }
    if (kurz) core::FehlerMeldungNr(kTextKurzGeschrieben);
  }
  return ok;
}

bool GraphClass::PufferSchreibenMitWiederholung(int versuche, bool vomSpeicherpfad) {
  for (int i = 0; i < versuche; ++i) {
    if (fenster_) fenster_->Rueckmeldung().Signalton();
    std::this_thread::sleep_for(fenster_ ? fenster_->SchreibWiederholPause()
                                         : std::chrono::milliseconds(200));
    SperrGriff sperre;
    if (fenster_) sperre = fenster_->Sperren();
    // While the window restructures, the storing thread leaves the buffers alone; the samples
    // stay and the next sample after it tries again.
    if (vomSpeicherpfad && fenster_ && fenster_->umbauTiefe_ > 0) return false;
    if (vomSpeicherpfad && schreibAnzahl_ == 0) return true;  // written meanwhile
    const Flush r = SchreibVersuch();
    if (r != Flush::NichtGeoeffnet) return r == Flush::Ok;
  }
  SperrGriff sperre;
  if (fenster_) sperre = fenster_->Sperren();
  SchreibFehlerMelden();
  return false;
}

}  // namespace signale
