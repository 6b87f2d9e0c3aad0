#include "Suche.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "GraDatei.h"
#include "GraScanner.h"
#include "Messpunkt.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

constexpr int kDWORD = 4, kFLOAT = 5, kINT = 6;

float AlsFloat(std::uint32_t roh) {
  float f;
  std::memcpy(&f, &roh, sizeof f);
  return f;
}

template <int Art, class T>
inline bool Vgl(T r, T w) {
  if constexpr (Art == kGleich) return r == w;
  if constexpr (Art == kUngleich) return r != w;
  if constexpr (Art == kGroesser) return r > w;
  if constexpr (Art == kGroesserGleich) return r >= w;
  if constexpr (Art == kKleiner) return r < w;
  if constexpr (Art == kKleinerGleich) return r <= w;
  return false;
}

// Calls f(key of a raw value, the entered value as that key's type, the comparison as a constant):
// one tight loop per type and operator.
template <class F>
auto MitVergleich(const SuchWert& w, int art, bool gleitAls32, F&& f) {
  auto mitArt = [&](auto schluessel, auto wert) {
    switch (art) {
      case kUngleich: return f(schluessel, wert, std::integral_constant<int, kUngleich>{});
      case kGroesser: return f(schluessel, wert, std::integral_constant<int, kGroesser>{});
      case kGroesserGleich: return f(schluessel, wert, std::integral_constant<int, kGroesserGleich>{});
      case kKleiner: return f(schluessel, wert, std::integral_constant<int, kKleiner>{});
      case kKleinerGleich: return f(schluessel, wert, std::integral_constant<int, kKleinerGleich>{});
      default: return f(schluessel, wert, std::integral_constant<int, kGleich>{});
    }
  };
  switch (w.typ) {
    case kDWORD:
      return mitArt([](std::uint32_t r) { return r; }, static_cast<std::uint32_t>(w.ganz));
    case kFLOAT:
      if (gleitAls32) return mitArt([](std::uint32_t r) { return AlsFloat(r); }, static_cast<float>(w.gleit));
      return mitArt([](std::uint32_t r) { return static_cast<double>(AlsFloat(r)); }, w.gleit);
    case kINT:
      return mitArt([](std::uint32_t r) { return static_cast<std::int32_t>(static_cast<std::int16_t>(r & 0xFFFFu)); },
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(w.ganz, INT32_MIN, INT32_MAX)));
    default:
      return mitArt([](std::uint32_t r) { return static_cast<std::int64_t>(static_cast<std::int32_t>(r)); }, w.ganz);
  }
}

int Prozent(std::uint64_t i, std::uint64_t n) { return n == 0 ? 100 : static_cast<int>(i * 100 / n); }

std::int64_t GanzzahlLesen(const std::string& text) {
  // As atoi reads it (leading blanks, a sign, digits up to the first other character), wide
  // enough for every DWORD.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negativ = false;
  if (*p == '+' || *p == '-') negativ = *p++ == '-';
  std::int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < (std::int64_t{1} << 40)) v = v * 10 + (*p - '0');
    ++p;
  }
  return negativ ? -v : v;
}

// Large files are scanned on several threads: the records are handed out in stretches in file
// order, each thread reads its stretch with pread into a block of its own (one open file shared by
// all), and the calling thread reports the progress and passes a stop on. A hit ends the stretches
// after it; the earliest hit in file order is the result, exactly as a scan front to back finds it.
constexpr std::uint64_t kParallelAb = 4'000'000;
// Stretches of at least 10 MB and four for each thread: long runs for the kernel's read-ahead of a
// file that is not in memory yet, and enough of them to even out threads that get less time.
constexpr std::uint64_t kMinStueckSaetze = 32 * std::uint64_t{signale::kScanBlockSaetze};
constexpr std::uint64_t kKein = std::numeric_limits<std::uint64_t>::max();

unsigned ScanThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

void Minimum(std::atomic<std::uint64_t>& a, std::uint64_t v) {
  std::uint64_t alt = a.load();
  while (v < alt && !a.compare_exchange_weak(alt, v)) {
  }
}

struct ParallelLauf {
  std::uint64_t treffer = kKein;  // the earliest hit
  std::uint64_t anzahl = 0;       // records counted before `bis`
  std::uint64_t bis = 0;          // every record before this one was examined
  bool abgebrochen = false;
};

// Examines records [von, bis). `macher()` gives each thread its examiner: a callable
// (std::uint64_t von, std::uint32_t n, std::uint64_t& treffer, std::uint64_t& anzahl) -> records
// examined, which reads and looks at records [von, von + n), sets `treffer` to the index of the
// first hit (and then stops) and adds what it counts to `anzahl`. Fewer records than asked
// without a hit mean the file lost records: nothing from there on counts, as a scan front to back
// ends there.
template <class Macher>
ParallelLauf ParallelPruefen(std::uint64_t von, std::uint64_t bis, Macher&& macher,
                             const std::function<bool(int)>& fortschritt) {
  const unsigned threads = ScanThreads();
  const std::uint64_t gesamt = bis - von;
  const std::uint64_t stueckSaetze = std::max(kMinStueckSaetze, (gesamt / (4 * threads) + signale::kScanBlockSaetze - 1) /
                                                                    signale::kScanBlockSaetze * signale::kScanBlockSaetze);
  const std::size_t stuecke = static_cast<std::size_t>((gesamt + stueckSaetze - 1) / stueckSaetze);
  std::vector<std::uint64_t> reichweite(stuecke), anzahlen(stuecke, 0);  // each stretch is one thread's
  std::atomic<std::size_t> naechstes{0};
  std::atomic<std::uint64_t> grenze{kKein};  // the earliest hit or lost record seen so far
  std::atomic<std::uint64_t> treffer{kKein};
  std::atomic<std::uint64_t> erledigt{0};
  std::atomic<bool> halt{false};
  unsigned fertig = 0;
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      auto pruefen = macher();
      for (;;) {
        const std::size_t c = naechstes.fetch_add(1);
        if (c >= stuecke) break;
        const std::uint64_t anfang = von + c * stueckSaetze;
        const std::uint64_t ende = std::min(bis, anfang + stueckSaetze);
        std::uint64_t p = anfang;
        std::uint64_t z = 0;
        while (p < ende && p < grenze.load(std::memory_order_relaxed) && !halt.load(std::memory_order_relaxed)) {
          const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(signale::kScanBlockSaetze, ende - p));
          std::uint64_t h = kKein;
          const std::uint32_t k = pruefen(p, n, h, z);
          erledigt.fetch_add(k, std::memory_order_relaxed);
          if (h != kKein) {
            Minimum(treffer, h);
            Minimum(grenze, h);
            p = h;
            break;
          }
          p += k;
          if (k < n) {
            Minimum(grenze, p);
            break;
          }
        }
        reichweite[c] = p;
        anzahlen[c] = z;
      }
      {
        std::lock_guard<std::mutex> l(m);
        ++fertig;
      }
      cv.notify_one();
    });
  }
  ParallelLauf r;
  // Asked right away and then every 50 ms, without the lock: a stop already given ends the scan
  // before it reads.
  for (;;) {
    if (fortschritt && !halt.load() && !fortschritt(Prozent(erledigt.load(), gesamt))) {
      halt.store(true);
      r.abgebrochen = true;
    }
    std::unique_lock<std::mutex> l(m);
    if (cv.wait_for(l, std::chrono::milliseconds(50), [&] { return fertig == threads; })) break;
  }
  for (auto& t : pool) t.join();
  // The stretches examined one after another from the start, up to the first that ended early.
  r.bis = von;
  for (std::size_t c = 0; c < stuecke; ++c) {
    r.anzahl += anzahlen[c];
    r.bis = reichweite[c];
    if (reichweite[c] != std::min(bis, von + (c + 1) * stueckSaetze)) break;
  }
  if (treffer.load() <= r.bis) {
    // Everything before the hit was examined: a stop that came later changes nothing.
    r.treffer = treffer.load();
    r.bis = r.treffer;
    r.abgebrochen = false;
  }
  return r;
}

// One file as a thread reads it: a block of its own, reused for every read, and the file opened
// once more, so that the kernel keeps a read-ahead for each thread's stretches. Where the path
// names another file by now, the thread reads through the shared opening.
class ScanBlock {
 public:
  ScanBlock(const std::string& pfad, const signale::GraScanner& gemeinsam)
      : eigen_(std::make_unique<signale::GraScanner>(pfad, 1)), quelle_(&gemeinsam) {
    const signale::DateiStand& a = eigen_->Stand();
    const signale::DateiStand& b = gemeinsam.Stand();
    if (eigen_->Offen() && a.geraet == b.geraet && a.knoten == b.knoten) quelle_ = eigen_.get();
  }
  // Records [von, von + n) into the block; the whole records read.
  std::uint32_t Lesen(std::uint64_t von, std::uint32_t n) { return quelle_->LesenNach(von, n, daten_.get()); }
  const std::uint8_t* Daten() const { return daten_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> daten_{
      new std::uint8_t[std::size_t{signale::kScanBlockSaetze} * signale::kSatzGroesse]};
  std::unique_ptr<signale::GraScanner> eigen_;
  const signale::GraScanner* quelle_;
};

// The value search's comparison over a block: `z` counts the hits that are no pause markers; the
// first one's position is returned (n when there is none). A search looks at the value field of
// sixteen records at a time and at the time field only where a value matches.
template <int Art, class Schluessel, class W>
std::uint32_t BlockPruefen(const std::uint8_t* d, std::uint32_t n, Schluessel schluessel, W w, bool zaehlen,
                           std::uint64_t& z) {
  const auto wert = [d](std::uint32_t i) { return signale::U32Lesen(d + std::size_t{i} * signale::kSatzGroesse + 6); };
  const auto pause = [d](std::uint32_t i) {
    return signale::IstPause(signale::U32Lesen(d + std::size_t{i} * signale::kSatzGroesse));
  };
  if (zaehlen) {
    std::uint64_t s = 0;
    for (std::uint32_t i = 0; i < n; ++i) s += Vgl<Art>(schluessel(wert(i)), w) & !pause(i);
    z += s;
    return n;
  }
  // Sixteen records at a time without a branch; a group with a candidate is looked at one by one.
  std::uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    bool irgendeiner = false;
    for (std::uint32_t k = 0; k < 16; ++k) irgendeiner |= Vgl<Art>(schluessel(wert(i + k)), w);
    if (!irgendeiner) continue;
    for (std::uint32_t k = i; k < i + 16; ++k) {
      if (Vgl<Art>(schluessel(wert(k)), w) && !pause(k)) return k;
    }
  }
  for (; i < n; ++i) {
    if (Vgl<Art>(schluessel(wert(i)), w) && !pause(i)) return i;
  }
  return n;
}

}  // namespace

SuchWert SuchWertLesen(const std::string& text, int datenTyp) {
  SuchWert w;
  w.typ = datenTyp;
  if (datenTyp == kFLOAT) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    w.gleit = std::strtod(t.c_str(), nullptr);
  } else {
    w.ganz = GanzzahlLesen(text);
  }
  return w;
}

namespace {

// Blanks, an optional sign, at least one digit, blanks; nothing else.
bool GanzzahlText(const std::string& text) {
  std::size_t i = 0;
  const auto leer = [&text](std::size_t k) { return text[k] == ' ' || text[k] == '\t'; };
  while (i < text.size() && leer(i)) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t ziffern = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == ziffern) return false;
  while (i < text.size() && leer(i)) ++i;
  return i == text.size();
}

}  // namespace

bool SuchWertGueltig(const std::string& text, int datenTyp) {
  if (datenTyp != kFLOAT) return GanzzahlText(text);
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', '.');
  const char* anfang = t.c_str();
  char* ende = nullptr;
  const double w = std::strtod(anfang, &ende);
  if (ende == anfang || !std::isfinite(w)) return false;
  while (*ende == ' ' || *ende == '\t') ++ende;
  return *ende == '\0';
}

bool WertVergleichen(const SuchWert& wert, std::uint32_t roh, int art, bool gleitAls32) {
  return MitVergleich(wert, art, gleitAls32, [roh](auto schluessel, auto w, auto a) {
    return Vgl<decltype(a)::value>(schluessel(roh), w);
  });
}

bool FolgenWertPasst(const SuchWert& wert, std::uint32_t roh) {
  if (wert.typ == kFLOAT) return std::fabs(wert.gleit - static_cast<double>(AlsFloat(roh))) <= 0.01;
  return WertVergleichen(wert, roh, kGleich);
}

std::string OhneLeerzeichen(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (c != ' ') r += c;
  }
  return r;
}

std::vector<std::string> FolgeZerlegen(const std::string& text) {
  std::vector<std::string> teile;
  const std::string t = OhneLeerzeichen(text);
  std::size_t anfang = 0;
  while (anfang <= t.size()) {
    const std::size_t komma = t.find(',', anfang);
    const std::string teil = t.substr(anfang, komma == std::string::npos ? std::string::npos : komma - anfang);
    if (!teil.empty()) teile.push_back(teil);
    if (komma == std::string::npos) break;
    anfang = komma + 1;
  }
  return teile;
}

std::optional<std::uint64_t>& SuchLetzterTreffer() {
  static std::optional<std::uint64_t> treffer;
  return treffer;
}

std::optional<std::uint64_t>& MultiSuchLetzterDatensatz() {
  static std::optional<std::uint64_t> datensatz;
  return datensatz;
}

WertSuchErgebnis WertSuchen(const WertSuchAuftrag& a, const std::function<bool(int)>& fortschritt) {
  WertSuchErgebnis e;
  signale::GraScanner scanner(a.graPfad);
  if (!scanner.Offen() || a.werte.empty()) return e;
  e.geoeffnet = true;
  signale::GraKopf kopf;
  const bool hatBasis = signale::GraDateiKopfLesen(scanner, kopf) && kopf.hatErsten;
  const std::uint64_t n = scanner.SatzAnzahl();
  auto treffer = [&](std::uint64_t index, std::uint32_t sek, std::uint16_t ms) {
    if (e.anzahl++ > 0 || a.zaehlen) return;
    e.gefunden = true;
    e.index = index;
    e.relMs = hatBasis ? signale::RelativeZeit(sek, ms, kopf.erster.sekunden, kopf.erster.millisekunden) : 0;
  };
  bool weiter = true;
  auto blockFertig = [&](const signale::GraSaetze& b) {
    if (!a.zaehlen && e.anzahl > 0) return false;
    if (fortschritt && !fortschritt(Prozent(b.ErsterIndex() + b.Anzahl(), n))) {
      e.abgebrochen = true;
      weiter = false;
      return false;
    }
    return true;
  };

  if (!a.folge && n > a.ab && n - a.ab >= kParallelAb) {
    MitVergleich(a.werte.front(), a.art, false, [&](auto schluessel, auto w, auto art) {
      const ParallelLauf lauf = ParallelPruefen(
          a.ab, n,
          [&] {
            return [&, block = ScanBlock(a.graPfad, scanner)](std::uint64_t von, std::uint32_t m, std::uint64_t& h,
                                                              std::uint64_t& z) mutable {
              const std::uint32_t k = block.Lesen(von, m);
              const std::uint32_t i = BlockPruefen<decltype(art)::value>(block.Daten(), k, schluessel, w, a.zaehlen, z);
              if (i < k) h = von + i;
              return k;
            };
          },
          fortschritt);
      e.abgebrochen = lauf.abgebrochen;
      if (a.zaehlen) {
        e.anzahl = lauf.anzahl;
      } else if (lauf.treffer != kKein) {
        signale::GraSatz satz;
        if (scanner.SatzLesen(lauf.treffer, satz)) treffer(lauf.treffer, satz.sekunden, satz.millisekunden);
      }
      return 0;
    });
  } else if (!a.folge) {
    MitVergleich(a.werte.front(), a.art, false, [&](auto schluessel, auto w, auto art) {
      scanner.Durchlaufen(
          [&](const signale::GraSaetze& b) {
            const std::uint32_t m = b.Anzahl();
            if (a.zaehlen) {
              std::uint64_t z = 0;
              for (std::uint32_t i = 0; i < m; ++i) {
                z += !b.Pause(i) & Vgl<decltype(art)::value>(schluessel(b.Wert(i)), w);
              }
              e.anzahl += z;
            } else {
              for (std::uint32_t i = 0; i < m; ++i) {
                if (!b.Pause(i) && Vgl<decltype(art)::value>(schluessel(b.Wert(i)), w)) {
                  treffer(b.Index(i), b.Sekunden(i), b.Millisekunden(i));
                  break;
                }
              }
            }
            return blockFertig(b);
          },
          a.ab);
      return 0;
    });
  } else {
    // The last `laenge` records stand in a ring; a sequence may start in one block and end in the
    // next. After a hit the next candidate starts after its last record.
    const std::size_t laenge = a.werte.size();
    struct Eintrag {
      std::uint32_t sek;
      std::uint16_t ms;
      std::uint32_t wert;
    };
    std::vector<Eintrag> ring(laenge);
    std::uint64_t gueltig = 0;  // consecutive records in the ring that are no pause markers
    std::uint64_t naechsterAnfang = a.ab;
    scanner.Durchlaufen(
        [&](const signale::GraSaetze& b) {
          for (std::uint32_t i = 0; i < b.Anzahl(); ++i) {
            const std::uint64_t index = b.Index(i);
            if (b.Pause(i)) {
              gueltig = 0;
              continue;
            }
            ring[index % laenge] = {b.Sekunden(i), b.Millisekunden(i), b.Wert(i)};
            if (++gueltig < laenge) continue;
            const std::uint64_t anfang = index + 1 - laenge;
            if (anfang < naechsterAnfang) continue;
            bool passt = true;
            for (std::size_t k = 0; k < laenge && passt; ++k) {
              passt = FolgenWertPasst(a.werte[k], ring[(anfang + k) % laenge].wert);
            }
            if (!passt) continue;
            const Eintrag& erster = ring[anfang % laenge];
            treffer(anfang, erster.sek, erster.ms);
            if (!a.zaehlen) break;
            naechsterAnfang = index + 1;
          }
          return blockFertig(b);
        },
        a.ab);
  }
  (void)weiter;
  return e;
}

MultiSuchErgebnis MultiSuchen(const std::vector<MultiBedingung>& zeilen, std::uint64_t ab,
                              const std::function<bool(int)>& fortschritt) {
  MultiSuchErgebnis e;
  e.index = ab;
  if (zeilen.empty()) return e;
  std::vector<std::unique_ptr<signale::GraScanner>> scanner;
  std::uint64_t ende = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t r = 0; r < zeilen.size(); ++r) {
    scanner.push_back(std::make_unique<signale::GraScanner>(zeilen[r].graPfad));
    if (!scanner.back()->Offen()) {
      e.nichtGeoeffnet = static_cast<int>(r);
      return e;
    }
    ende = std::min(ende, scanner.back()->SatzAnzahl());
  }
  signale::GraKopf kopf;
  const bool hatBasis = signale::GraDateiKopfLesen(*scanner[0], kopf) && kopf.hatErsten;
  if (ende > ab && ende - ab >= kParallelAb) {
    const ParallelLauf lauf = ParallelPruefen(
        ab, ende,
        [&] {
          std::vector<ScanBlock> bloecke;
          for (std::size_t r = 0; r < zeilen.size(); ++r) bloecke.emplace_back(zeilen[r].graPfad, *scanner[r]);
          return [&, bloecke = std::move(bloecke),
                  maske = std::vector<std::uint8_t>(signale::kScanBlockSaetze)](
                     std::uint64_t von, std::uint32_t m, std::uint64_t& h, std::uint64_t&) mutable {
            std::uint32_t k = m;
            for (std::size_t r = 0; r < zeilen.size(); ++r) {
              k = std::min(k, bloecke[r].Lesen(von, m));
            }
            // Row by row over the whole block, each with its comparison as a constant: a record
            // is a hit where every row holds and none is a pause marker.
            for (std::size_t r = 0; r < zeilen.size(); ++r) {
              const std::uint8_t* d = bloecke[r].Daten();
              MitVergleich(zeilen[r].wert, zeilen[r].art, true, [&](auto schluessel, auto w, auto art) {
                for (std::uint32_t i = 0; i < k; ++i) {
                  const std::uint8_t* satz = d + std::size_t{i} * signale::kSatzGroesse;
                  const std::uint8_t gilt = Vgl<decltype(art)::value>(schluessel(signale::U32Lesen(satz + 6)), w) &
                                            !signale::IstPause(signale::U32Lesen(satz));
                  maske[i] = r == 0 ? gilt : static_cast<std::uint8_t>(maske[i] & gilt);
                }
                return 0;
              });
            }
            for (std::uint32_t i = 0; i < k; ++i) {
              if (maske[i]) {
                h = von + i;
                break;
              }
            }
            return k;
          };
        },
        fortschritt);
    e.abgebrochen = lauf.abgebrochen;
    e.index = lauf.bis;
    if (lauf.treffer != kKein) {
      e.gefunden = true;
      e.index = lauf.treffer;
      signale::GraSatz satz;
      if (hatBasis && scanner[0]->SatzLesen(lauf.treffer, satz)) {
        e.relMs = signale::RelativeZeit(satz.sekunden, satz.millisekunden, kopf.erster.sekunden,
                                        kopf.erster.millisekunden);
      }
    }
    return e;
  }

  for (auto& s : scanner) s->Positionieren(ab);

  std::uint64_t index = ab;
  std::vector<signale::GraSaetze> bloecke(zeilen.size());
  while (index < ende) {
    std::uint32_t m = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
      bloecke[r] = scanner[r]->Naechste();
      m = std::min(m, bloecke[r].Anzahl());
    }
    if (m == 0) break;
    m = static_cast<std::uint32_t>(std::min<std::uint64_t>(m, ende - index));
    for (std::uint32_t i = 0; i < m; ++i) {
      bool alle = true;
      for (std::size_t r = 0; r < zeilen.size() && alle; ++r) {
        const signale::GraSaetze& b = bloecke[r];
        alle = !b.Pause(i) && WertVergleichen(zeilen[r].wert, b.Wert(i), zeilen[r].art, true);
      }
      if (alle) {
        e.gefunden = true;
        e.index = index + i;
        const signale::GraSaetze& b = bloecke[0];
        e.relMs = hatBasis ? signale::RelativeZeit(b.Sekunden(i), b.Millisekunden(i), kopf.erster.sekunden,
                                                   kopf.erster.millisekunden)
                           : 0;
        return e;
      }
    }
    index += m;
    e.index = index;
    // Blocks of files of different lengths stay aligned: every scanner moves to the same index.
    for (auto& s : scanner) s->Positionieren(index);
    if (fortschritt && !fortschritt(Prozent(index, ende))) {
      e.abgebrochen = true;
      return e;
    }
  }
  return e;
}

std::optional<MultiZeile> MultiZeileZerlegen(const std::string& text) {
  const std::size_t k1 = text.find(',');
  if (k1 == std::string::npos) return std::nullopt;
  const std::size_t k2 = text.find(',', k1 + 1);
  if (k2 == std::string::npos) return std::nullopt;
  MultiZeile z;
  z.operand = text.substr(0, k1);
  z.art = static_cast<int>(GanzzahlLesen(text.substr(k1 + 1, k2 - k1 - 1)));
  z.wert = text.substr(k2 + 1);
  // A part that is empty ends the list as a missing one does.
  if (z.operand.empty() || k2 == k1 + 1 || z.wert.empty()) return std::nullopt;
  if (z.art < 0 || z.art >= kVergleichsarten) z.art = kGleich;
  return z;
}

std::string MultiZeileText(const MultiZeile& z) { return z.operand + "," + std::to_string(z.art) + "," + z.wert; }

std::vector<MultiZeile> MultiZeilenLesen(const std::function<std::string(const std::string&)>& lesen) {
  std::vector<MultiZeile> zeilen;
  for (int n = 0; n < 10 && static_cast<int>(zeilen.size()) < kMaxMultiZeilen; ++n) {
    auto z = MultiZeileZerlegen(lesen("Multisuche" + std::to_string(n)));
    if (!z) break;
    zeilen.push_back(*z);
  }
  return zeilen;
}

void MultiZeilenSchreiben(const std::vector<MultiZeile>& zeilen,
                          const std::function<void(const std::string&, const std::string&)>& schreiben) {
  int n = 0;
  for (const MultiZeile& z : zeilen) schreiben("Multisuche" + std::to_string(n++), MultiZeileText(z));
  schreiben("Multisuche" + std::to_string(n), "-");
}

bool VersatzEingegeben(const ZeitVersatz& v) {
  return !v.tage.empty() || !v.stunden.empty() || !v.minuten.empty() || !v.sekunden.empty() ||
         !v.millisekunden.empty();
}

std::optional<std::string> VersatzFehler(const ZeitVersatz& v) {
  for (const std::string* feld : {&v.tage, &v.stunden, &v.minuten, &v.sekunden, &v.millisekunden}) {
    if (!feld->empty() && !GanzzahlText(*feld)) return *feld;
  }
  return std::nullopt;
}

std::uint32_t VersatzZiel(const ZeitVersatz& v) {
  if (!VersatzEingegeben(v)) return 0;
  const std::int64_t ms = GanzzahlLesen(v.tage) * 86'400'000 + GanzzahlLesen(v.stunden) * 3'600'000 +
                          GanzzahlLesen(v.minuten) * 60'000 + GanzzahlLesen(v.sekunden) * 1000 +
                          GanzzahlLesen(v.millisekunden);
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, 0xFFFFFFFFll));
}

DatumErgebnis DatumZiel(const std::string& datum, const std::string& uhrzeit, std::uint32_t ersterStempel,
                        std::uint32_t& ziel) {
  ziel = 0;
  if (datum.size() < 10 || uhrzeit.size() < 5) return DatumErgebnis::Ungueltig;
  const int tag = static_cast<int>(GanzzahlLesen(datum.substr(0, 2)));
  const int monat = static_cast<int>(GanzzahlLesen(datum.substr(3, 2)));
  const int jahr = static_cast<int>(GanzzahlLesen(datum.substr(6, 4)));
  const int stunde = static_cast<int>(GanzzahlLesen(uhrzeit.substr(0, 2)));
  const int minute = static_cast<int>(GanzzahlLesen(uhrzeit.substr(3, 2)));
  if (jahr < 2000 || monat < 1 || monat > 12 || tag < 1 || tag > core::TageImMonat(monat, jahr) || stunde > 23 ||
      minute > 59) {
    return DatumErgebnis::Ungueltig;
  }
  const std::uint64_t stempel = core::DatumZuSekunden(static_cast<std::uint16_t>(tag), static_cast<std::uint16_t>(monat),
                                                      static_cast<std::uint16_t>(jahr), static_cast<std::uint16_t>(stunde),
                                                      static_cast<std::uint16_t>(minute), 0);
  if (stempel < ersterStempel) return DatumErgebnis::VorBeginn;
  ziel = static_cast<std::uint32_t>(std::min<std::uint64_t>((stempel - ersterStempel) * 1000, 0xFFFFFFFFu));
  return DatumErgebnis::Ok;
}

}  // namespace analyse
