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

// Counting a single value over a large file: every record is looked at, so the file is split into
// as many stretches as the machine has cores (at most four), each counted by a thread with a
// scanner of its own; the calling thread reports the progress and passes a stop on.
constexpr std::uint64_t kParallelAb = 4'000'000;

struct ParallelZaehlung {
  std::uint64_t anzahl = 0;
  bool abgebrochen = false;
};

ParallelZaehlung ParallelZaehlen(const WertSuchAuftrag& a, std::uint64_t n, const std::function<bool(int)>& fortschritt) {
  const unsigned kerne = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::uint64_t gesamt = n - a.ab;
  const std::uint64_t stueck = (gesamt + kerne - 1) / kerne;
  std::atomic<std::uint64_t> erledigt{0};
  std::atomic<bool> halt{false};
  std::atomic<unsigned> fertig{0};
  std::vector<std::uint64_t> anzahlen(kerne, 0);
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kerne; ++t) {
    threads.emplace_back([&, t] {
      const std::uint64_t von = a.ab + t * stueck;
      const std::uint64_t bis = std::min(n, von + stueck);
      signale::GraScanner scanner(a.graPfad);
      std::uint64_t z = 0;
      if (von < bis) {
        MitVergleich(a.werte.front(), a.art, false, [&](auto schluessel, auto w, auto art) {
          scanner.Durchlaufen(
              [&](const signale::GraSaetze& b) {
                const std::uint32_t anz = b.Anzahl();
                for (std::uint32_t i = 0; i < anz; ++i) {
                  z += !b.Pause(i) & Vgl<decltype(art)::value>(schluessel(b.Wert(i)), w);
                }
                erledigt.fetch_add(anz, std::memory_order_relaxed);
                return !halt.load(std::memory_order_relaxed);
              },
              von, bis);
          return 0;
        });
      }
      anzahlen[t] = z;
      {
        std::lock_guard<std::mutex> l(m);
        ++fertig;
      }
      cv.notify_one();
    });
  }
  ParallelZaehlung r;
  {
    std::unique_lock<std::mutex> l(m);
    while (fertig.load() < kerne) {
      cv.wait_for(l, std::chrono::milliseconds(50));
      if (fortschritt && !halt.load() && !fortschritt(Prozent(erledigt.load(), gesamt))) {
        halt.store(true);
        r.abgebrochen = true;
      }
    }
  }
  for (auto& t : threads) t.join();
  for (std::uint64_t z : anzahlen) r.anzahl += z;
  return r;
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

  if (!a.folge && a.zaehlen && n > a.ab && n - a.ab >= kParallelAb) {
    const ParallelZaehlung z = ParallelZaehlen(a, n, fortschritt);
    e.anzahl = z.anzahl;
    e.abgebrochen = z.abgebrochen;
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
