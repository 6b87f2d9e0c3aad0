#include "GraphMalen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "FensterDaten.h"
#include "GraphClass.h"

namespace signale {

namespace {

// GDI-style pen moves with the vertical moves of one column merged. Horizontal moves go to the
// target at once; the pixels a chain of vertical moves covers on the current column are kept as
// one run [lo, hi] and drawn when the pen leaves the column. Dots of the column wait for that
// run too: a dot that a later vertical move of the same column paints over is dropped, so the
// picture is the one sample-by-sample drawing gives. The page drawing uses it; with `direkt`
// every move goes to the target as it comes (the reference picture).
class Stift {
 public:
  Stift(MalZiel& ziel, int breite, bool direkt) : ziel_(ziel), breit_(breite > 1), direkt_(direkt) {}
  ~Stift() { Abschliessen(); }

  void MoveTo(int x, int y) {
    Abschliessen();
    x_ = x;
    y_ = y;
  }
  void LineTo(int x, int y) {
    if (x == x_) {
      if (y == y_) return;
      // Pixels of this move: from y_ toward y, the end left out for a 1-pixel pen.
      int a = y_, b = y;
      if (!breit_) b += (y > y_) ? -1 : 1;
      const int lo = std::min(a, b), hi = std::max(a, b);
      if (direkt_) {
        ziel_.VLauf(x_, lo, hi);
        y_ = y;
        return;
      }
      if (!laufOffen_) {
        laufLo_ = lo;
        laufHi_ = hi;
        laufOffen_ = true;
      } else {
        laufLo_ = std::min(laufLo_, lo);
        laufHi_ = std::max(laufHi_, hi);
      }
      if (!punkte_.empty()) folge_.push_back(y);
      y_ = y;
      return;
    }
    Abschliessen();
    ziel_.HLinie(x_, x, y_);
    x_ = x;
  }
  // A measured-point dot at (x, y) in `farbe`, drawn after the column's strokes.
  void Punkt(int x, int y, std::uint32_t farbe) {
    if (x != x_ || direkt_) {
      ziel_.Pixel(x, y, farbe);
      return;
    }
    punkte_.push_back({y, farbe, static_cast<int>(folge_.size())});
    folge_.push_back(y_);
  }
  void Abschliessen() {
    if (laufOffen_) ziel_.VLauf(x_, laufLo_, laufHi_);
    laufOffen_ = false;
    if (!punkte_.empty()) PunkteZeichnen();
  }

 private:
  struct Punkt_ {
    int y;
    std::uint32_t farbe;
    int folgeIndex;  // position of the pen in `folge_` when the dot was set
  };
  // A dot survives unless a vertical move after it covers its row: walk the dots backward and
  // keep the hull of the moves from each dot's pen position to the column's last one.
  void PunkteZeichnen() {
    const int n = static_cast<int>(folge_.size());
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    int bis = n - 1;  // moves after folge_[bis] are already in [lo, hi]
    const int ende = folge_[n - 1];
    for (int i = static_cast<int>(punkte_.size()) - 1; i >= 0; --i) {
      const int von = punkte_[i].folgeIndex;
      for (int j = bis; j > von; --j) {
        lo = std::min({lo, folge_[j], folge_[j - 1]});
        hi = std::max({hi, folge_[j], folge_[j - 1]});
      }
      if (von < bis) bis = von;
      bool bedeckt = punkte_[i].y >= lo && punkte_[i].y <= hi;
      // A 1-pixel pen leaves out the end of its last move.
      if (bedeckt && !breit_ && punkte_[i].y == ende && (ende == lo || ende == hi) && lo != hi) {
        bedeckt = false;
        for (int j = von; j < n - 1; ++j) {
          if (folge_[j] == ende && folge_[j + 1] != ende) bedeckt = true;  // a move starts there
        }
      }
      if (!bedeckt) ziel_.Pixel(x_, punkte_[i].y, punkte_[i].farbe);
    }
    punkte_.clear();
    folge_.clear();
  }

  MalZiel& ziel_;
  bool breit_;
  bool direkt_;
  int x_ = 0, y_ = 0;
  bool laufOffen_ = false;
  int laufLo_ = 0, laufHi_ = 0;
  std::vector<Punkt_> punkte_;
  std::vector<int> folge_;  // pen rows of the column from the first dot on
};

}  // namespace

std::uint32_t ZeitAnPixel(int x, const MalParameter& p) {
  const double ms = std::trunc(static_cast<double>(x) * p.msProPixel);
  const double t = ms + p.bereichStartMs;
  if (!(t > 0)) return 0;
  if (t >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(t);
}

double WertZahl(const GraphClass& k, std::uint32_t wert) { return WertAlsZahl(wert, k.AnzeigeTyp()); }

double MinimumZahl(const GraphClass& k) {
  switch (k.AnzeigeTyp()) {
    case kTypDword:
      return k.MinWertU;
    case kTypFloat:
      return k.MinWertF;
    case kTypInt:
      return static_cast<std::int16_t>(k.MinWert);
    default:
      return k.MinWert;
  }
}

namespace {
bool MinGleichMax(const GraphClass& k) {
  switch (k.AnzeigeTyp()) {
    case kTypDword:
      return k.MinWertU == k.MaxWertU;
    case kTypFloat:
      return k.MinWertF == k.MaxWertF;
    default:
      return k.MinWert == k.MaxWert;
  }
}
int TruncInt(double d) {
  if (!(d == d)) return 0;
  if (d > 1e9) return 1000000000;
  if (d < -1e9) return -1000000000;
  return static_cast<int>(d);
}
}  // namespace

int StufenY(const GraphClass& k, double wert, int t, int b) {
  if (MinGleichMax(k)) return b - (b - t) / 2;
  return TruncInt(b - (wert - MinimumZahl(k)) * k.YSkalierung);
}

void YBegrenzen(const GraphClass& k, const MalParameter& p, int* y) {
  if (k.YAuto) return;
  const int oben = k.KurvenInnenRechteck.top - p.vertScroll;
  const int unten = k.KurvenInnenRechteck.bottom - p.vertScroll;
  if (*y < oben) *y = oben;
  if (*y > unten) *y = unten;
}

bool BandUnsichtbar(const GraphClass& k, const MalParameter& p) {
  if (p.druck) return false;
  return k.KurvenRechteck.bottom < p.vertScroll || k.KurvenRechteck.top > p.vertScroll + p.clientHoehe;
}

namespace {
struct Sichtbereich {
  int links = 0, rechts = 0, grenze = 0;
};
Sichtbereich SichtbereichBerechnen(const GraphClass& k, const MalParameter& p, double kehrwert) {
  Sichtbereich s;
  s.links = p.horzScroll - 10;
  s.rechts = s.links + p.clientBreite + 50;
  s.grenze = s.rechts;
  const Messpunkt* puf = k.Anzeigepuffer();
  if (k.AnzeigeAnzahl() > 1 && !IstPause(puf[0].Sekunden) && !IstPause(puf[1].Sekunden)) {
    const int a = AbsolutesX(puf[0].RelZeit, p, kehrwert);
    const int b = AbsolutesX(puf[1].RelZeit, p, kehrwert);
    if (b - a > 100) {
      s.links -= p.clientBreite;
      s.rechts += 2 * p.clientBreite;
      s.grenze += 2 * p.clientBreite;
    }
  }
  return s;
}
}  // namespace

std::uint32_t StartIndexSuchen(const GraphClass& k, const MalParameter& p) {
  const std::uint32_t n = k.AnzeigeAnzahl();
  if (n == 0) return 0;
  const double kehrwert = 1.0 / p.msProPixel;
  const Sichtbereich s = SichtbereichBerechnen(k, p, kehrwert);
  const std::uint32_t schritt = n < 1000 ? 1 : n / 100;
  const Messpunkt* puf = k.Anzeigepuffer();
  // A background signal's samples lie where its shift puts them.
  const std::int64_t verschiebung = k.Hintergrund ? p.verschiebungMs : 0;
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t j = i;
    while (j < n && IstPause(puf[j].Sekunden)) ++j;
    if (j >= n) break;
    std::int64_t r = 0;
    const bool gezeigt = ZeitlinienR(puf[j].RelZeit, p.bereichStartMs, k.Hintergrund, verschiebung, r);
    if (gezeigt && static_cast<int>(static_cast<double>(r) * kehrwert) + kKurvenLinks >= s.links) {
      i = j;
      break;
    }
    i = j + schritt;
  }
  if (i >= n) i = n - 1;
  return i < schritt ? i : i - schritt;
}

namespace {

// What a curve's drawing needs besides the samples, worked out once per drawing.
struct KurvenRahmen {
  bool hg = false;
  bool istBool = false;
  bool punkte = false;      // measured-point dots
  bool ersteKurve = false;  // collects the mark icons
  int breite = 1;
  std::uint32_t punktFarbe = kMessPunktFarbe;
  double kehrwert = 0;
  Sichtbereich s;
  int t = 0, b = 0;          // band rows
  int yHoch = 0, yTief = 0;  // BOOL levels
  int xVerschiebung = 0;     // absolute x to surface (or page) x
  std::int64_t verschiebung = 0;
  // y of a step
  std::uint32_t anzeigeTyp = 0;
  bool mitte = false;
  double minimum = 0, skal = 0;
  int yMitte = 0;
  bool begrenzen = false;
  int yOben = 0, yUnten = 0;

  int Y(std::uint32_t roh) const {
    int y = mitte ? yMitte : TruncInt(b - (WertAlsZahl(roh, anzeigeTyp) - minimum) * skal);
    if (begrenzen) y = std::clamp(y, yOben, yUnten);
    return y;
  }
};

KurvenRahmen RahmenBerechnen(MalZiel& ziel, GraphClass& k, const MalParameter& p,
                             std::vector<MarkenSymbol>* marken) {
  KurvenRahmen f;
  f.hg = k.Hintergrund;
  std::uint32_t farbe = f.hg ? p.vergleichsSignal : k.Color;
  int breite = f.hg ? 1 : static_cast<int>(k.LD);
  if (p.druck) {
    breite = p.druckLinienBreite;
    if (!p.farbDruck) farbe = f.hg ? 0x00C0C0C0 : 0;
  }
  if (breite < 1) breite = 1;
  f.breite = breite;
  ziel.StiftSetzen(farbe, breite);

  f.kehrwert = 1.0 / p.msProPixel;
  f.s = SichtbereichBerechnen(k, p, f.kehrwert);
  f.istBool = k.AnzeigeTyp() == kTypBool;
  f.t = k.KurvenInnenRechteck.top - (p.druck ? 0 : p.vertScroll);
  f.b = k.KurvenInnenRechteck.bottom - (p.druck ? 0 : p.vertScroll);
  if (f.istBool) f.b -= 1;
  if (f.hg && !p.druck) {
    f.t += k.HintergrundVersatzY;
    f.b += k.HintergrundVersatzY;
  }
  f.yHoch = f.t + breite - 1;
  f.yTief = f.b;
  f.punkte = k.MP && !f.hg;
  f.punktFarbe = p.druck ? (p.farbDruck ? kMessPunktFarbe : 0x00808080) : kMessPunktFarbe;
  f.ersteKurve = marken && k.IstErsteKurve();
  f.xVerschiebung = p.druck ? p.seiteLinks : -p.horzScroll;
  f.verschiebung = f.hg ? p.verschiebungMs : 0;
  f.anzeigeTyp = k.AnzeigeTyp();
  f.mitte = MinGleichMax(k);
  f.minimum = MinimumZahl(k);
  f.skal = k.YSkalierung;
  f.yMitte = f.b - (f.b - f.t) / 2;
  f.begrenzen = !k.YAuto;
  f.yOben = k.KurvenInnenRechteck.top - p.vertScroll;
  f.yUnten = k.KurvenInnenRechteck.bottom - p.vertScroll;
  return f;
}

// The drawing sample by sample: on a page (where close samples at one height are thinned out)
// and as the reference picture (`jedeBewegung`).
std::uint32_t KurveJeProbe(MalZiel& ziel, GraphClass& k, const MalParameter& p, const KurvenRahmen& f,
                           std::uint32_t start, std::uint32_t bis, std::vector<MarkenSymbol>* marken,
                           bool& gezeichnet) {
  const Messpunkt* puf = k.Anzeigepuffer();
  const Sichtbereich& s = f.s;
  // On a page x counts from the first sample drawn.
  std::int64_t druckBasis = 0;
  bool druckBasisGesetzt = false;

  Stift stift(ziel, f.breite, p.jedeBewegung);
  bool stiftOben = true;  // the next sample starts a new line
  int vorX = std::numeric_limits<int>::min(), vorY = 0;
  int maxX = std::numeric_limits<int>::min();
  bool ersterGezeichnet = false;
  std::uint32_t i = start;
  for (; i < bis; ++i) {
    const Messpunkt& m = puf[i];
    if (IstPause(m.Sekunden)) {
      stiftOben = true;
      continue;
    }
    std::int64_t r = 0;
    if (!ZeitlinienR(m.RelZeit, p.bereichStartMs, f.hg, f.verschiebung, r)) continue;
    int xa;
    if (p.druck) {
      if (!druckBasisGesetzt) {
        druckBasis = r;
        druckBasisGesetzt = true;
      }
      xa = static_cast<int>(static_cast<double>(r - druckBasis) * f.kehrwert) + kKurvenLinks;
    } else {
      xa = static_cast<int>(static_cast<double>(r) * f.kehrwert) + kKurvenLinks;
    }
    const int x = xa + f.xVerschiebung;
    if (p.druck ? x > p.seiteRechts : xa > s.grenze + 10) break;  // hard limit
    // Marks scrolled off to the left of the surface are not shown, so they are not collected.
    if (f.ersteKurve && m.Marke != kMarkeKeine && xa >= p.horzScroll && marken->size() < kMaxMarkenSymbole) {
      marken->push_back({m.Marke, static_cast<std::uint16_t>(std::min(xa - p.horzScroll, 65535))});
    }
    if (!p.druck && xa < s.links) continue;

    int y;
    bool hoch = false;
    if (f.istBool) {
      hoch = m.Wert != 0;
      y = hoch ? f.yHoch : f.yTief;
    } else {
      y = f.Y(m.Wert);
    }
    if (x == vorX && y == vorY && !stiftOben) continue;  // same pixel as the one before
    if (p.druck && !stiftOben && y == vorY && x - vorX < 5 && x >= vorX) continue;
    if (!ersterGezeichnet) {
      k.ErsterGezeichneterIndex = i;
      ersterGezeichnet = true;
    }
    if (x < maxX) {  // time running backwards breaks the line
      stiftOben = true;
      continue;
    }
    maxX = x;
    if (stiftOben) {
      stift.MoveTo(x, y);
      stiftOben = false;
    } else {
      // The previous sample's level is the y it was drawn at.
      stift.LineTo(x, vorY);
      stift.LineTo(x, y);
    }
    vorX = x;
    vorY = y;
    gezeichnet = true;
    if (f.punkte) {
      if (p.druck) {
        stift.Punkt(x, y - 2, f.punktFarbe);
        stift.Punkt(x, y - 3, f.punktFarbe);
        stift.Punkt(x - 1, y - 2, f.punktFarbe);
        stift.Punkt(x - 1, y - 3, f.punktFarbe);
      } else if (f.istBool && hoch && f.breite == 1) {
        stift.Punkt(x + 1, f.t + 1, f.punktFarbe);
      } else {
        stift.Punkt(x, y - 1, f.punktFarbe);
      }
    }
    if (!p.druck && xa > s.rechts) {  // the first sample past the visible part ends it
      ++i;
      break;
    }
  }
  stift.Abschliessen();
  return i;
}

// Absolute x of a relative time already shifted (r in ms from the range start).
inline int XVonR(std::int64_t r, double kehrwert) {
  return static_cast<int>(static_cast<double>(r) * kehrwert) + kKurvenLinks;
}

// The first r (relative time from the range start, shifted) whose x lies right of column xa,
// or false when it cannot be pinned down within a few steps.
bool SpaltenEnde(int xa, double msProPixel, double kehrwert, std::int64_t& ende) {
  const int xr = xa - kKurvenLinks;
  // trunc: x xr >= 0 ends where r / ms per pixel reaches xr + 1; a negative xr ends where
  // r / ms per pixel passes xr.
  const double schaetzung =
      xr >= 0 ? std::ceil((xr + 1.0) * msProPixel) : std::floor(xr * msProPixel) + 1.0;
  if (!(std::fabs(schaetzung) < 1e12)) return false;
  std::int64_t r = static_cast<std::int64_t>(schaetzung);
  for (int n = 0; XVonR(r - 1, kehrwert) > xa; ++n) {
    if (n > 64) return false;
    --r;
  }
  for (int n = 0; XVonR(r, kehrwert) <= xa; ++n) {
    if (n > 64) return false;
    ++r;
  }
  ende = r;
  return true;
}

enum class WertArt { Bool, Dword, Float, Int, Ganz };

template <WertArt A>
inline double ZahlVon(std::uint32_t v) {
  if constexpr (A == WertArt::Dword) {
    return static_cast<double>(v);
  } else if constexpr (A == WertArt::Float) {
    return static_cast<double>(std::bit_cast<float>(v));
  } else if constexpr (A == WertArt::Int) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFFu));
  } else {
    return static_cast<std::int32_t>(v);
  }
}

// Asks for the samples a few columns ahead of `m` while this one is taken: a dense drawing
// reads the display buffer faster than the hardware alone fetches it. An address past the
// buffer's end is only a hint and never read.
inline void VorausLaden(const Messpunkt* m) {
  constexpr std::uintptr_t kVoraus = 4096;  // bytes ahead
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(m) + kVoraus));
}

// The level of a sample as the column drawing takes it: b - (value - minimum) x scale. For the
// integer types it is clamped while still a double, to the band when YAuto is off, else to
// TruncInt's limits (truncating and clamping to whole rows commute), then truncated; a level in
// the middle (minimum equal to maximum) is folded into the scale, since b - (v - minimum) x 0 is b
// for every finite v - minimum.
template <WertArt A>
struct ZeilenRechnung {
  explicit ZeilenRechnung(const KurvenRahmen& f)
      : b(A != WertArt::Float && f.mitte ? f.yMitte : f.b),
        minimum(f.minimum),
        skal(A != WertArt::Float && f.mitte ? 0.0 : f.skal),
        dOben(f.begrenzen ? std::max(-1e9, static_cast<double>(f.yOben)) : -1e9),
        dUnten(f.begrenzen ? std::min(1e9, static_cast<double>(f.yUnten)) : 1e9) {}
  double Stufe(std::uint32_t v) const { return b - (ZahlVon<A>(v) - minimum) * skal; }
  int Ganz(std::uint32_t v) const {
    double d = Stufe(v);
    d = d > dOben ? d : dOben;  // in this order each is one max or min instruction
    d = d < dUnten ? d : dUnten;
    return static_cast<int>(d);
  }
  double b, minimum, skal, dOben, dUnten;
};

// What the tight loop over one column's samples carries (see SpaltenStift).
struct SpaltenLauf {
  int letzte;
  bool boolPunkt;
  int* zeilen;  // the column's row list, room for every sample still to come
  char* mit;    // BOOL with dots: whether the point carries the dot above it
  std::size_t n;
};

// The samples from i on whose time lies in [tVon, tVon + spanne) (a pause marker carries the
// largest time and so never does): per sample the level, appended to the row list when it
// moves the pen (the column's extent and its dots follow from that list when the column is
// closed). Returns the first index not taken. Kept out of line, and its state small, so that
// the state stays in registers:
// - the level is ZeilenRechnung's;
// - whether a sample moves the pen is as good as random, so the list grows by that flag, not by
//   a branch that would be mispredicted half of the time;
// - the mark icons are looked for only when they are collected (`MitMarken`).
template <WertArt A, bool Punkte, bool MitMarken>
[[gnu::noinline]] std::uint32_t SpalteLaufen(const Messpunkt* puf, std::uint32_t i, std::uint32_t bis,
                                             std::uint32_t tVon, std::uint32_t spanne, const KurvenRahmen& f,
                                             SpaltenLauf& z, std::vector<MarkenSymbol>* marken,
                                             std::uint16_t markenX) {
  const bool rechtsPunkt = Punkte && f.breite == 1;  // BOOL high level: the dot lies right of the column
  const ZeilenRechnung<A> rechnung(f);
  const int yHoch = f.yHoch, yTief = f.yTief;
  int letzte = z.letzte;
  bool boolPunkt = z.boolPunkt;
  int* zeile = z.zeilen + z.n;  // the next free row entry
  char* const mit = z.mit;
  const Messpunkt* m = puf + i;
  const Messpunkt* const ende = puf + bis;
  for (; m != ende; ++m) {
    if (m->RelZeit - tVon >= spanne || IstPause(m->Sekunden)) break;
    if constexpr (MitMarken) {
      if (m->Marke != kMarkeKeine && marken->size() < kMaxMarkenSymbole)
        marken->push_back({m->Marke, markenX});
    }
    int y;
    bool hoch = false;
    if constexpr (A == WertArt::Bool) {
      hoch = m->Wert != 0;
      y = hoch ? yHoch : yTief;
    } else if constexpr (A == WertArt::Float) {
      y = TruncInt(rechnung.Stufe(m->Wert));
      if (f.mitte) y = f.yMitte;
      if (f.begrenzen) y = std::clamp(y, f.yOben, f.yUnten);
    } else {
      y = rechnung.Ganz(m->Wert);
    }
    const bool neu = y != letzte;  // the pen moves
    if constexpr (A == WertArt::Bool && Punkte) {
      const bool rechts = hoch && rechtsPunkt;
      boolPunkt |= rechts & neu;
      mit[zeile - z.zeilen] = !rechts;
    }
    *zeile = y;
    zeile += static_cast<int>(neu);
    letzte = y;
  }
  z.letzte = letzte;
  z.boolPunkt = boolPunkt;
  z.n = static_cast<std::size_t>(zeile - z.zeilen);
  return static_cast<std::uint32_t>(m - puf);
}

// The same for the integer types with a pen wider than one pixel, without converting each
// sample to a row. The level is a monotone function of the value (rising or falling with the
// sign of the scale; rounding, clamping and truncating keep the order), so what the column
// needs follows from a few values:
// - its extent: the rows of the largest and the smallest value;
// - its surviving dots: a dot one row above a point survives unless a later point lies above
//   it, so the surviving rows are the distinct suffix minima of the rows, that is the rows of
//   the values that lie above every later one (a value that only ties a later one on its row
//   sets the same pixel as that later one);
// - its last level.
// One pass finds where the column ends, one pass backward over the values gathers those
// "records" without branches; only they and the lowest value are turned into rows. The row
// list gets the lowest level (whose dot never survives: the highest record lies above it),
// then the records in time order, the last sample's level last: PunkteAuswerten and
// Ausdehnung give from it the extent and the dots that the full list gives. The list needs
// room for one entry more than samples.
template <WertArt A>
[[gnu::noinline]] std::uint32_t SpalteVerdichten(const Messpunkt* puf, std::uint32_t i, std::uint32_t bis,
                                                 std::uint32_t tVon, std::uint32_t spanne,
                                                 const KurvenRahmen& f, SpaltenLauf& z) {
  const Messpunkt* const anfang = puf + i;
  const Messpunkt* const ende = puf + bis;
  const Messpunkt* m = anfang;
  for (; m != ende; ++m) {
    VorausLaden(m);
    // One branch for both ends of the column (a pause marker's time lies past every column).
    if ((m->RelZeit - tVon >= spanne) | IstPause(m->Sekunden)) break;
  }
  if (m == anfang) return i;
  // Keys in the order of the rows from the bottom up: the value's order as an unsigned number
  // (a signed value with its sign bit turned over), turned round when the scale falls. Unsigned,
  // one comparison gives the carry that counts a record.
  const std::uint32_t kippen = (A == WertArt::Dword ? 0u : 0x80000000u) ^ (f.skal < 0 ? 0xFFFFFFFFu : 0u);
  const auto schluessel = [kippen](std::uint32_t v) {
    if constexpr (A == WertArt::Int) {
      const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFFu));
      v = static_cast<std::uint32_t>(std::int32_t{s});
    }
    return v ^ kippen;
  };
  // Backward from the last sample: records as raw values after the list's first new entry.
  std::uint32_t* const rekorde = reinterpret_cast<std::uint32_t*>(z.zeilen + z.n + 1);
  const Messpunkt* q = m - 1;
  rekorde[0] = q->Wert;
  std::ptrdiff_t n = 1;
  std::uint32_t hoechster = schluessel(q->Wert);
  std::uint32_t tiefster = hoechster;
#pragma GCC unroll 4
  while (q != anfang) {
    --q;
    const std::uint32_t v = q->Wert;
    const std::uint32_t k = schluessel(v);
    rekorde[n] = v;
    n += hoechster < k;
    hoechster = hoechster < k ? k : hoechster;
    tiefster = k < tiefster ? k : tiefster;
  }
  // The lowest value back from its key (for INT only its low 16 bits count).
  const std::uint32_t tiefsterWert = tiefster ^ kippen;
  const ZeilenRechnung<A> rechnung(f);
  const auto zeile = [&rechnung](std::uint32_t v) { return rechnung.Ganz(v); };
  // The records turned into rows in time order (in place: the front half of the slots is read
  // before it is written).
  int* liste = z.zeilen + z.n;
  liste[0] = zeile(tiefsterWert);
  for (std::ptrdiff_t vorn = 1, hinten = n; vorn <= hinten; ++vorn, --hinten) {
    const auto a = static_cast<std::uint32_t>(liste[vorn]), e = static_cast<std::uint32_t>(liste[hinten]);
    liste[vorn] = zeile(e);
    liste[hinten] = zeile(a);
  }
  z.letzte = liste[n];
  z.n += static_cast<std::size_t>(n) + 1;
  return static_cast<std::uint32_t>(m - puf);
}

// The pen of the screen drawing, one pixel column at a time. A column keeps its opening level
// and the list of its points after it (a point only when it moves the pen); only when the pen
// leaves the column does the column reach the target: one vertical run, then the dots that no
// later move of the column paints over, then the horizontal into the next column. That is the
// picture of drawing every move as it comes:
// - the moves of a chain cover every row from its smallest to its largest point, except that
//   a 1-pixel pen leaves out the end of its last move: the last point when it is a new
//   extreme;
// - a dot one row above point k survives the column unless a later point lies above point k,
//   or, for a 1-pixel pen, unless that later point is the last one and exactly one row above
//   (the left-out end again) with every point in between not above point k.
class SpaltenStift {
 public:
  SpaltenStift(MalZiel& ziel, const KurvenRahmen& f)
      : ziel_(ziel),
        f_(f),
        breit_(f.breite > 1),
        punkte_(f.punkte),
        gemischt_(f.punkte && f.istBool && f.breite == 1) {}
  ~SpaltenStift() { Abschliessen(); }

  int X() const { return x_; }
  int Letzte() const { return letzte_; }

  // A new chain at (x, y); `rechts`: see Punkt.
  void MoveTo(int x, int y, bool rechts) {
    Abschliessen();
    Oeffnen(x, y);
    Vormerken(rechts);
  }
  // From the pen horizontally to x at its level, then vertically to y; `rechts`: see Punkt.
  void Schritt(int x, int y, bool rechts) {
    if (x != x_) {
      Abschliessen();
      ziel_.HLinie(x_, x, letzte_);
      Oeffnen(x, letzte_);
    }
    letzte_ = y;
    Vormerken(rechts);
  }
  // A further point of the open column. With dots, its dot lies one row above it, or (BOOL
  // high level with a 1-pixel pen, `rechts`) right of the column; a point whose dot lies right
  // of the column still hides the dots above it, so it joins the rows either way.
  void Punkt(int y, bool rechts) {
    letzte_ = y;
    Vormerken(rechts);
  }
  // The rest of the open column: the samples from i on whose time lies in [tVon, tVon +
  // spanne). Returns the first index not taken.
  template <WertArt A>
  std::uint32_t Fuellen(const Messpunkt* puf, std::uint32_t i, std::uint32_t bis, std::uint32_t tVon,
                        std::uint32_t spanne, std::vector<MarkenSymbol>* marken, std::uint16_t markenX) {
    Platz(bis - i + 1);
    SpaltenLauf z{letzte_, boolPunkt_, zeilen_.data(), mitPunkt_.data(), anzahl_};
    if constexpr (A == WertArt::Dword || A == WertArt::Int || A == WertArt::Ganz) {
      if (breit_ && !marken) {
        i = SpalteVerdichten<A>(puf, i, bis, tVon, spanne, f_, z);
        letzte_ = z.letzte;
        anzahl_ = z.n;
        return i;
      }
    }
    if (marken) {
      i = punkte_ ? SpalteLaufen<A, true, true>(puf, i, bis, tVon, spanne, f_, z, marken, markenX)
                  : SpalteLaufen<A, false, true>(puf, i, bis, tVon, spanne, f_, z, marken, markenX);
    } else {
      i = punkte_ ? SpalteLaufen<A, true, false>(puf, i, bis, tVon, spanne, f_, z, nullptr, markenX)
                  : SpalteLaufen<A, false, false>(puf, i, bis, tVon, spanne, f_, z, nullptr, markenX);
    }
    letzte_ = z.letzte;
    boolPunkt_ = z.boolPunkt;
    anzahl_ = z.n;
    return i;
  }

  void Abschliessen() {
    if (!offen_) return;
    offen_ = false;
    // One walk over the list gives the extents and, with dots, the surviving dots.
    int lo = start_, hi = start_, loVor = start_, hiVor = start_;
    int dots = 0;
    bool endZeile = false;
    if (anzahl_ != 0) {
      if (!punkte_) {
        Ausdehnung(lo, hi, loVor, hiVor);
      } else if (gemischt_) {
        dots = PunkteAuswerten<true, false>(lo, hi, loVor, hiVor, endZeile);
      } else if (breit_) {
        dots = PunkteAuswerten<false, true>(lo, hi, loVor, hiVor, endZeile);
      } else {
        dots = PunkteAuswerten<false, false>(lo, hi, loVor, hiVor, endZeile);
      }
    }
    if (lo != hi) {   // the pen moved on this column
      if (!breit_) {  // the end of the last move is left out
        if (letzte_ < loVor) ++lo;
        if (letzte_ > hiVor) --hi;
      }
      ziel_.VLauf(x_, lo, hi);
    }
    if (dots != 0) ziel_.Punkte(x_, bleibend_.data(), dots, f_.punktFarbe);
    if (endZeile) ziel_.Pixel(x_, letzte_, f_.punktFarbe);
    anzahl_ = 0;
    if (boolPunkt_) ziel_.Pixel(x_ + 1, f_.t + 1, f_.punktFarbe);
    boolPunkt_ = false;
  }

 private:
  void Oeffnen(int x, int y) {
    x_ = x;
    start_ = y;
    letzte_ = y;
    offen_ = true;
  }
  // Appends the pen's level to the list unless it is the last entry already.
  void Vormerken(bool rechts) {
    if (rechts) boolPunkt_ = true;
    if (anzahl_ > 0 && zeilen_[anzahl_ - 1] == letzte_) {
      mitPunkt_[anzahl_ - 1] = !rechts;
      return;
    }
    Platz(1);
    zeilen_[anzahl_] = letzte_;
    mitPunkt_[anzahl_] = !rechts;
    ++anzahl_;
  }
  void Platz(std::size_t mehr) {
    if (zeilen_.size() < anzahl_ + mehr) {
      zeilen_.resize(anzahl_ + mehr);
      mitPunkt_.resize(anzahl_ + mehr);
    }
  }
  // The extents of the column: of every point, and of the opening level with every point but
  // the last (the extent before the last point came). The list's last entry is the pen's level.
  void Ausdehnung(int& lo, int& hi, int& loVor, int& hiVor) const {
    const int n = static_cast<int>(anzahl_);
    const int* zeilen = zeilen_.data();
    int a = start_, b = start_;
    for (int k = 0; k < n - 1; ++k) {
      a = std::min(a, zeilen[k]);
      b = std::max(b, zeilen[k]);
    }
    loVor = a;
    hiVor = b;
    lo = std::min(a, zeilen[n - 1]);
    hi = std::max(b, zeilen[n - 1]);
  }
  // The same, walking the list backward and keeping the smallest row after each point; the
  // surviving dots are gathered without branches (whether a dot survives is as good as random)
  // into bleibend_ as the rows they are painted on (one above their points), their number
  // returned. `endZeile`: a dot on the end row, which a 1-pixel pen's last move leaves out.
  // `Gemischt`: some points carry no dot above them (BOOL high level with a 1-pixel pen); else
  // every one does and the marks are not looked at. `Breit`: a pen wider than one pixel, which
  // leaves out no end.
  template <bool Gemischt, bool Breit>
  int PunkteAuswerten(int& lo, int& hi, int& loVor, int& hiVor, bool& endZeile) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(anzahl_);
    const int ende = zeilen_[n - 1];
    if (bleibend_.size() < anzahl_) bleibend_.resize(zeilen_.size());
    int* bleibend = bleibend_.data();
    const int* zeilen = zeilen_.data();
    const char* mit = mitPunkt_.data();
    std::ptrdiff_t anzahl = 0;
    bleibend[anzahl] = ende - 1;  // nothing comes after the last point
    anzahl += !Gemischt || mit[n - 1] != 0;
    bool amEnde = false;
    int oben = std::numeric_limits<int>::max();   // smallest row after k, without the end
    int obenMitEnde = ende;                       // the same with it
    int unten = std::numeric_limits<int>::min();  // largest row after k, without the end
    for (std::ptrdiff_t k = n - 2; k >= 0; --k) {
      const int y = zeilen[k];
      const bool punkt = !Gemischt || mit[k] != 0;
      bleibend[anzahl] = y - 1;
      // Without marks every later point carries a dot: one on the same row as this one survives
      // too and sets the same pixel, so this one is left out.
      anzahl += (Gemischt ? y <= obenMitEnde : y < obenMitEnde) & punkt;
      if constexpr (!Breit) {
        amEnde |= (y == ende + 1) & (y <= oben) & punkt;
        oben = std::min(oben, y);
      }
      obenMitEnde = std::min(obenMitEnde, y);
      unten = std::max(unten, y);
    }
    endZeile = amEnde;
    if constexpr (Breit) {
      // A wide pen leaves out no end, so the extent before the last point is not needed.
      lo = std::min(start_, obenMitEnde);
      hi = std::max({start_, unten, ende});
      loVor = lo;
      hiVor = hi;
    } else {
      loVor = std::min(start_, oben);
      hiVor = std::max(start_, unten);
      lo = std::min(loVor, ende);
      hi = std::max(hiVor, ende);
    }
    return static_cast<int>(anzahl);
  }

  MalZiel& ziel_;
  const KurvenRahmen& f_;
  bool breit_;
  bool punkte_;
  bool gemischt_;  // see PunkteAuswerten
  bool offen_ = false;
  int x_ = 0;
  int start_ = 0;  // the column's opening level
  int letzte_ = 0;
  bool boolPunkt_ = false;
  // The rows of the column's points after its opening level, each differing from the one
  // before, with (BOOL with dots) whether each carries a dot above it; the first anzahl_
  // entries are in use.
  // The lists are sized for every sample a drawing may put on one column; they are kept per
  // thread from one drawing to the next, so that a redraw does not allocate and clear them anew
  // for each signal.
  struct Listen {
    std::vector<int> zeilen;
    std::vector<char> mitPunkt;
    std::vector<int> bleibend;
  };
  static Listen& ListenDesThreads() {
    thread_local Listen listen;
    return listen;
  }
  Listen& listen_ = ListenDesThreads();
  std::vector<int>& zeilen_ = listen_.zeilen;
  std::vector<char>& mitPunkt_ = listen_.mitPunkt;
  std::size_t anzahl_ = 0;
  std::vector<int>& bleibend_ = listen_.bleibend;  // rows the surviving dots are painted on
};

// The drawing on the screen at the cost of pixels: each sample that opens a pixel column goes
// through every rule one by one; the samples behind it on the same column are taken by a tight
// loop that only records their rows (see SpaltenLauf and SpaltenStift).
std::uint32_t KurveSpaltenweise(MalZiel& ziel, GraphClass& k, const MalParameter& p, const KurvenRahmen& f,
                                std::uint32_t start, std::uint32_t bis, std::vector<MarkenSymbol>* marken,
                                bool& gezeichnet) {
  const Messpunkt* puf = k.Anzeigepuffer();
  const Sichtbereich& s = f.s;
  WertArt art = WertArt::Ganz;
  if (f.istBool) {
    art = WertArt::Bool;
  } else if (f.anzeigeTyp == kTypDword) {
    art = WertArt::Dword;
  } else if (f.anzeigeTyp == kTypFloat) {
    art = WertArt::Float;
  } else if (f.anzeigeTyp == kTypInt) {
    art = WertArt::Int;
  }
  std::vector<MarkenSymbol>* sammeln = f.ersteKurve ? marken : nullptr;
  // The tight loop counts on a finite scale (it has no NaN check for integer values).
  const bool schnell = art == WertArt::Float || (std::isfinite(f.skal) && std::isfinite(f.minimum));

  SpaltenStift st(ziel, f);
  bool stiftOben = true;
  int maxX = std::numeric_limits<int>::min();
  bool ersterGezeichnet = false;
  // The time (RelZeit) where the column of `endeXa` ends.
  int endeXa = std::numeric_limits<int>::min();
  bool endeBekannt = false;
  std::uint32_t endeZeit = 0;
  std::uint32_t i = start;
  while (i < bis) {
    const Messpunkt& m = puf[i];
    if (IstPause(m.Sekunden)) {
      stiftOben = true;
      ++i;
      continue;
    }
    std::int64_t r = 0;
    if (!ZeitlinienR(m.RelZeit, p.bereichStartMs, f.hg, f.verschiebung, r)) {
      ++i;
      continue;
    }
    const int xa = XVonR(r, f.kehrwert);
    const int x = xa + f.xVerschiebung;
    if (xa > s.grenze + 10) break;  // hard limit
    const std::uint16_t markenX = static_cast<std::uint16_t>(std::clamp(xa - p.horzScroll, 0, 65535));
    // Marks scrolled off to the left of the surface are not shown, so they are not collected.
    std::vector<MarkenSymbol>* hier = xa >= p.horzScroll ? sammeln : nullptr;
    if (hier && m.Marke != kMarkeKeine && hier->size() < kMaxMarkenSymbole) {
      hier->push_back({m.Marke, markenX});
    }
    if (xa < s.links) {
      ++i;
      continue;
    }
    bool hoch = false;
    int y;
    if (f.istBool) {
      hoch = m.Wert != 0;
      y = hoch ? f.yHoch : f.yTief;
    } else {
      y = f.Y(m.Wert);
    }
    if (!stiftOben && x == st.X() && y == st.Letzte()) {  // same pixel as the one before
      ++i;
      continue;
    }
    if (!ersterGezeichnet) {
      k.ErsterGezeichneterIndex = i;
      ersterGezeichnet = true;
    }
    if (x < maxX) {  // time running backwards breaks the line
      stiftOben = true;
      ++i;
      continue;
    }
    maxX = x;
    // With dots, a BOOL high level with a 1-pixel pen has its dot right of the column.
    const bool rechts = f.punkte && f.istBool && hoch && f.breite == 1;
    if (stiftOben) {
      st.MoveTo(x, y, rechts);
      stiftOben = false;
    } else {
      if (x == st.X()) {
        st.Punkt(y, rechts);  // y differs: the same pixel was skipped above
      } else {
        st.Schritt(x, y, rechts);
      }
    }
    gezeichnet = true;
    ++i;
    if (xa > s.rechts) break;  // the first sample past the visible part ends it

    // The rest of this column.
    if (xa != endeXa) {
      std::int64_t rEnde = 0;
      endeBekannt = SpaltenEnde(xa, p.msProPixel, f.kehrwert, rEnde);
      endeXa = xa;
      if (endeBekannt) {
        const std::int64_t t = rEnde - f.verschiebung + p.bereichStartMs;
        endeZeit = static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, 0xFFFFFFFF));
      }
    }
    if (!endeBekannt || endeZeit <= m.RelZeit || !schnell) continue;
    const std::uint32_t spanne = endeZeit - m.RelZeit;
    switch (art) {
      case WertArt::Bool:
        i = st.Fuellen<WertArt::Bool>(puf, i, bis, m.RelZeit, spanne, hier, markenX);
        break;
      case WertArt::Dword:
        i = st.Fuellen<WertArt::Dword>(puf, i, bis, m.RelZeit, spanne, hier, markenX);
        break;
      case WertArt::Float:
        i = st.Fuellen<WertArt::Float>(puf, i, bis, m.RelZeit, spanne, hier, markenX);
        break;
      case WertArt::Int:
        i = st.Fuellen<WertArt::Int>(puf, i, bis, m.RelZeit, spanne, hier, markenX);
        break;
      case WertArt::Ganz:
        i = st.Fuellen<WertArt::Ganz>(puf, i, bis, m.RelZeit, spanne, hier, markenX);
        break;
    }
  }
  st.Abschliessen();
  return i;
}

}  // namespace

KurvenErgebnis KurveZeichnen(MalZiel& ziel, GraphClass& k, const MalParameter& p, std::uint32_t start,
                             std::uint32_t ende, std::vector<MarkenSymbol>* marken) {
  KurvenErgebnis erg;
  if (!k.Visible || p.ladend) return erg;
  if (!p.druck && (BandUnsichtbar(k, p) || !p.bereichGueltig)) return erg;
  if (!(p.msProPixel > 0)) return erg;
  // The y scale follows the minimum and maximum as they are now: while a recording runs they
  // grow with every sample.
  k.SkalierungBerechnen();
  k.SkalierungGeaendert = false;

  const KurvenRahmen f = RahmenBerechnen(ziel, k, p, marken);
  const std::uint32_t n = k.AnzeigeAnzahl();
  if (!p.druck && start == 0) {
    start = StartIndexSuchen(k, p);
    if (f.ersteKurve) marken->clear();
  }
  const std::uint32_t bis = ende != 0 ? std::min(ende, n) : n;
  if (!f.hg) k.LA = 1;
  if (p.druck || p.jedeBewegung) {
    erg.ende = KurveJeProbe(ziel, k, p, f, start, bis, marken, erg.gezeichnet);
  } else {
    erg.ende = KurveSpaltenweise(ziel, k, p, f, start, bis, marken, erg.gezeichnet);
  }
  return erg;
}

std::string WertAnPosition(const GraphClass& k, int x, const MalParameter& p) {
  return WertZurZeit(k, ZeitAnPixel(x, p), p);
}

std::string WertZurZeit(const GraphClass& k, std::uint32_t ms, const MalParameter& p) {
  // A background signal's sample lies where the window's shift puts it: the value read at a time
  // is the one drawn there.
  if (k.Hintergrund && p.verschiebungMs != 0) {
    const std::int64_t eigen = std::int64_t{ms} - p.verschiebungMs;
    if (eigen < 0) return p.beobachten ? std::string() : std::string(kKeinWertText);
    ms = static_cast<std::uint32_t>(std::min<std::int64_t>(eigen, UINT32_MAX));
  }
  const std::uint32_t n = k.AnzeigeAnzahl();
  const Messpunkt* puf = k.Anzeigepuffer();
  // Samples are in time order; a pause marker carries kKeineRelZeit and counts here with the time
  // of the sample before it. Bisection finds the first sample at `ms` or later (the read-out asks
  // this for every signal at each redraw of the label strip, with millions of samples shown).
  auto zeitBis = [puf](std::uint32_t i) -> std::uint32_t {
    while (IstPause(puf[i].Sekunden)) {
      if (i == 0) return 0;
      --i;
    }
    return puf[i].RelZeit;
  };
  std::uint32_t lo = 0, hi = n;
  while (lo < hi) {
    const std::uint32_t m = lo + (hi - lo) / 2;
    if (zeitBis(m) < ms) {
      lo = m + 1;
    } else {
      hi = m;
    }
  }
  std::uint32_t e = lo;
  while (e < n && IstPause(puf[e].Sekunden)) ++e;
  if (e < n && puf[e].RelZeit == ms) return k.WertText(e);
  // Else the last sample before `ms`, as long as something follows it (a pause or a later sample).
  std::uint32_t l = e;
  while (l > 0 && IstPause(puf[l - 1].Sekunden)) --l;
  if (l > 0 && l < n) return k.WertText(l - 1);
  return p.beobachten ? std::string() : std::string(kKeinWertText);
}

std::string WertTextAmZeitCursor(const GraphClass& k, const MalParameter& p) {
  if (p.zeitCursorZielGesetzt) return WertZurZeit(k, p.zeitCursorZielMs, p);
  const int xc = p.zeitCursorLinks + kCursorBreite / 2 - k.KurvenInnenRechteck.left + p.horzScroll;
  if (xc < 0 && !p.beobachten) return kKeinWertText;
  return WertAnPosition(k, xc, p);
}

ZoomErgebnis ZoomBerechnen(int mausDownX, int rechts, const MalParameter& p, int beschriftungsBreite) {
  ZoomErgebnis z;
  const int breite = rechts - mausDownX;
  if (breite < 20) return z;
  z.gueltig = true;
  const double ms = std::trunc(static_cast<double>(breite) * p.msProPixel);
  const int nenner = p.clientBreite - beschriftungsBreite;
  double skala = nenner > 0 ? ms / nenner : 0.0;
  if (!(skala >= 0.5)) skala = 0.5;
  z.msProPixel = skala;
  const double links = std::trunc(static_cast<double>(p.horzScroll + mausDownX - 35) * p.msProPixel);
  const double behalten = (links > 0 ? links : 0.0) + p.bereichStartMs;
  z.behaltenMs = behalten >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(behalten);
  return z;
}

std::uint32_t LabelZeit(int links, const MalParameter& p) {
  return ZeitAnPixel(p.horzScroll + links - kKurvenLinks, p);
}

bool LabelPosition(std::uint32_t zeitMs, std::uint32_t ende, const MalParameter& p, int& links) {
  if (zeitMs < p.bereichStartMs || zeitMs > ende || !(p.msProPixel > 0)) {
    links = 0;
    return false;
  }
  const double x =
      static_cast<double>(zeitMs - p.bereichStartMs) / p.msProPixel - p.horzScroll + kKurvenLinks;
  links = TruncInt(x);
  return true;
}

}  // namespace signale
