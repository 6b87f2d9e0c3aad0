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
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t j = i;
    while (j < n && IstPause(puf[j].Sekunden)) ++j;
    if (j >= n) break;
    if (AbsolutesX(puf[j].RelZeit, p, kehrwert) >= s.links) {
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
    std::int64_t r = static_cast<std::int64_t>(m.RelZeit) - p.bereichStartMs;
    if (f.hg && f.verschiebung < 0) {
      if (r < -f.verschiebung) continue;
    }
    r += f.verschiebung;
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
    if (f.ersteKurve && m.Marke != kMarkeKeine && marken->size() < kMaxMarkenSymbole) {
      marken->push_back({m.Marke, static_cast<std::uint16_t>(std::clamp(xa - p.horzScroll, 0, 65535))});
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

// What the tight loop over one column's samples carries (see SpaltenStift).
struct SpaltenLauf {
  int letzte, lo, hi;
  bool neuOben, neuUnten;  // the last point came as a new extreme
  bool bewegt, boolPunkt;
  int* zeilen;  // room for every sample still to come
  char* mit;
  std::size_t n;
};

// The samples from i on whose time lies in [tVon, tVon + spanne) (a pause marker carries the
// largest time and so never does): per sample the level, the chain's extent and, with dots,
// the row list. Returns the first index not taken. Kept out of line so that its state stays
// in registers.
template <WertArt A, bool Punkte>
[[gnu::noinline]] std::uint32_t SpalteLaufen(const Messpunkt* puf, std::uint32_t i, std::uint32_t bis,
                                             std::uint32_t tVon, std::uint32_t spanne, const KurvenRahmen& f,
                                             SpaltenLauf& z, std::vector<MarkenSymbol>* marken,
                                             std::uint16_t markenX) {
  const bool rechtsPunkt = f.breite == 1;  // BOOL high level: the dot lies right of the column
  const double b = f.b, minimum = f.minimum, skal = f.skal;
  const bool mitte = f.mitte, begrenzen = f.begrenzen;
  const int yOben = f.yOben, yUnten = f.yUnten, yMitte = f.yMitte, yHoch = f.yHoch, yTief = f.yTief;
  int letzte = z.letzte, lo = z.lo, hi = z.hi;
  bool neuOben = z.neuOben, neuUnten = z.neuUnten;
  bool bewegt = z.bewegt, boolPunkt = z.boolPunkt;
  int* const zeilen = z.zeilen;
  char* const mit = z.mit;
  std::size_t n = z.n;
  for (; i < bis; ++i) {
    const Messpunkt& m = puf[i];
    if (m.RelZeit - tVon >= spanne || IstPause(m.Sekunden)) break;
    if (marken && m.Marke != kMarkeKeine && marken->size() < kMaxMarkenSymbole) {
      marken->push_back({m.Marke, markenX});
    }
    int y;
    bool hoch = false;
    if constexpr (A == WertArt::Bool) {
      hoch = m.Wert != 0;
      y = hoch ? yHoch : yTief;
    } else {
      const double d = b - (ZahlVon<A>(m.Wert) - minimum) * skal;
      if constexpr (A == WertArt::Float) {
        y = TruncInt(d);
      } else {
        // An integer value gives no NaN: TruncInt's limits without its branches.
        y = static_cast<int>(std::min(std::max(d, -1e9), 1e9));
      }
      if (mitte) y = yMitte;
      if (begrenzen) y = std::clamp(y, yOben, yUnten);
    }
    // A sample on the same pixel as the one before changes nothing; written without branches,
    // since whether it does is as good as random.
    const bool neu = y != letzte;
    neuOben = (neu & (y < lo)) | (!neu & neuOben);
    neuUnten = (neu & (y > hi)) | (!neu & neuUnten);
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    letzte = y;
    bewegt |= neu;
    if constexpr (Punkte) {
      const bool rechts = A == WertArt::Bool && hoch && rechtsPunkt;
      boolPunkt |= rechts & neu;
      zeilen[n] = y;
      mit[n] = !rechts;
      n += neu;
    }
  }
  z = SpaltenLauf{letzte, lo, hi, neuOben, neuUnten, bewegt, boolPunkt, zeilen, mit, n};
  return i;
}

// The pen of the screen drawing, one pixel column at a time. A column keeps the extent [lo, hi]
// of the rows its chain of vertical moves passes through, its last point and whether that came
// as a new extreme; only when the pen leaves the column does the column reach the target: one vertical
// run, then the dots that no later move of the column paints over, then the horizontal into
// the next column. That is the picture of drawing every move as it comes:
// - the moves of a chain cover every row from its smallest to its largest point, except that
//   a 1-pixel pen leaves out the end of its last move: the last point when it is a new
//   extreme;
// - a dot one row above point k survives the column unless a later point lies above point k,
//   or, for a 1-pixel pen, unless that later point is the last one and exactly one row above
//   (the left-out end again) with every point in between not above point k.
class SpaltenStift {
 public:
  SpaltenStift(MalZiel& ziel, const KurvenRahmen& f)
      : ziel_(ziel), f_(f), breit_(f.breite > 1), punkte_(f.punkte) {}
  ~SpaltenStift() { Abschliessen(); }

  int X() const { return x_; }
  int Letzte() const { return letzte_; }

  // A new chain at (x, y).
  void MoveTo(int x, int y) {
    Abschliessen();
    Oeffnen(x, y);
  }
  // From the pen horizontally to x at its level, then vertically to y.
  void Schritt(int x, int y) {
    if (x != x_) {
      Abschliessen();
      ziel_.HLinie(x_, x, letzte_);
      Oeffnen(x, letzte_);
    }
    if (y != letzte_) Punkt(y);
  }
  // A further point of the open column (y differs from the last one).
  void Punkt(int y) {
    neuOben_ = y < lo_;
    neuUnten_ = y > hi_;
    lo_ = std::min(lo_, y);
    hi_ = std::max(hi_, y);
    letzte_ = y;
    bewegt_ = true;
  }
  // The dot of the point just added: one row above it, or (BOOL high level with a 1-pixel pen)
  // right of the column. A point whose dot lies right of the column still hides the dots above
  // it, so it joins the rows either way.
  void PunktVormerken(bool rechts) {
    if (rechts) boolPunkt_ = true;
    Platz(1);
    zeilen_[anzahl_] = letzte_;
    mitPunkt_[anzahl_] = !rechts;
    ++anzahl_;
  }

  // The rest of the open column: the samples from i on whose time lies in [tVon, tVon +
  // spanne). Returns the first index not taken.
  template <WertArt A>
  std::uint32_t Fuellen(const Messpunkt* puf, std::uint32_t i, std::uint32_t bis, std::uint32_t tVon,
                        std::uint32_t spanne, std::vector<MarkenSymbol>* marken, std::uint16_t markenX) {
    SpaltenLauf z{letzte_, lo_, hi_, neuOben_, neuUnten_, bewegt_, boolPunkt_, nullptr, nullptr, anzahl_};
    if (punkte_) {
      Platz(bis - i);
      z.zeilen = zeilen_.data();
      z.mit = mitPunkt_.data();
      i = SpalteLaufen<A, true>(puf, i, bis, tVon, spanne, f_, z, marken, markenX);
    } else {
      i = SpalteLaufen<A, false>(puf, i, bis, tVon, spanne, f_, z, marken, markenX);
    }
    letzte_ = z.letzte;
    lo_ = z.lo;
    hi_ = z.hi;
    neuOben_ = z.neuOben;
    neuUnten_ = z.neuUnten;
    bewegt_ = z.bewegt;
    boolPunkt_ = z.boolPunkt;
    anzahl_ = z.n;
    return i;
  }

  void Abschliessen() {
    if (!offen_) return;
    offen_ = false;
    if (bewegt_) {
      int lo = lo_, hi = hi_;
      if (!breit_) {  // the end of the last move is left out
        if (neuOben_) ++lo;
        if (neuUnten_) --hi;
      }
      ziel_.VLauf(x_, lo, hi);
    }
    if (anzahl_ != 0) PunkteZeichnen();
    if (boolPunkt_) ziel_.Pixel(x_ + 1, f_.t + 1, f_.punktFarbe);
    boolPunkt_ = false;
  }

 private:
  void Oeffnen(int x, int y) {
    x_ = x;
    letzte_ = y;
    lo_ = hi_ = y;
    neuOben_ = neuUnten_ = false;
    bewegt_ = false;
    offen_ = true;
  }
  void Platz(std::size_t mehr) {
    if (zeilen_.size() < anzahl_ + mehr) {
      zeilen_.resize(anzahl_ + mehr);
      mitPunkt_.resize(anzahl_ + mehr);
    }
  }
  // Walks the rows backward keeping the smallest row after each point; the surviving dots are
  // gathered without branches (whether a dot survives is as good as random) and then drawn.
  void PunkteZeichnen() {
    const int n = static_cast<int>(anzahl_);
    const int ende = zeilen_[n - 1];
    if (bleibend_.size() < anzahl_) bleibend_.resize(zeilen_.size());
    int* bleibend = bleibend_.data();
    int anzahl = 0;
    bleibend[anzahl] = ende;  // nothing comes after the last point
    anzahl += mitPunkt_[n - 1] != 0;
    bool endZeile = false;  // a dot on the end row, which a 1-pixel pen's last move leaves out
    int oben = std::numeric_limits<int>::max();  // smallest row after k, without the end
    const int obenMitEnde = ende;
    for (int k = n - 2; k >= 0; --k) {
      const int y = zeilen_[k];
      const bool punkt = mitPunkt_[k] != 0;
      bleibend[anzahl] = y;
      anzahl += (y <= std::min(oben, obenMitEnde)) & punkt;
      endZeile |= (y == ende + 1) & (y <= oben) & punkt;
      oben = std::min(oben, y);
    }
    for (int j = 0; j < anzahl; ++j) ziel_.Pixel(x_, bleibend[j] - 1, f_.punktFarbe);
    if (endZeile && !breit_) ziel_.Pixel(x_, ende, f_.punktFarbe);
    anzahl_ = 0;
  }

  MalZiel& ziel_;
  const KurvenRahmen& f_;
  bool breit_;
  bool punkte_;
  bool offen_ = false;
  int x_ = 0;
  int letzte_ = 0;
  int lo_ = 0, hi_ = 0;  // extent of the column's points
  bool neuOben_ = false, neuUnten_ = false;  // the last point came as a new extreme
  bool bewegt_ = false;
  bool boolPunkt_ = false;
  // Rows of the column's points from its first dot on, with whether each carries a dot above
  // it; the first anzahl_ entries are in use.
  std::vector<int> zeilen_;
  std::vector<char> mitPunkt_;
  std::size_t anzahl_ = 0;
  std::vector<int> bleibend_;  // rows of the surviving dots
};

// The drawing on the screen at the cost of pixels: each sample that opens a pixel column goes
// through every rule one by one; the samples behind it on the same column are taken by a tight
// loop that only follows the column's extent (see SpaltenStift).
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
    std::int64_t r = static_cast<std::int64_t>(m.RelZeit) - p.bereichStartMs;
    if (f.hg && f.verschiebung < 0 && r < -f.verschiebung) {
      ++i;
      continue;
    }
    r += f.verschiebung;
    const int xa = XVonR(r, f.kehrwert);
    const int x = xa + f.xVerschiebung;
    if (xa > s.grenze + 10) break;  // hard limit
    const std::uint16_t markenX = static_cast<std::uint16_t>(std::clamp(xa - p.horzScroll, 0, 65535));
    if (sammeln && m.Marke != kMarkeKeine && sammeln->size() < kMaxMarkenSymbole) {
      sammeln->push_back({m.Marke, markenX});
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
    if (stiftOben) {
      st.MoveTo(x, y);
      stiftOben = false;
    } else {
      if (x == st.X()) {
        st.Punkt(y);  // y differs: the same pixel was skipped above
      } else {
        st.Schritt(x, y);
      }
    }
    gezeichnet = true;
    if (f.punkte) {
      st.PunktVormerken(f.istBool && hoch && f.breite == 1);
    }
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
        i = st.Fuellen<WertArt::Bool>(puf, i, bis, m.RelZeit, spanne, sammeln, markenX);
        break;
      case WertArt::Dword:
        i = st.Fuellen<WertArt::Dword>(puf, i, bis, m.RelZeit, spanne, sammeln, markenX);
        break;
      case WertArt::Float:
        i = st.Fuellen<WertArt::Float>(puf, i, bis, m.RelZeit, spanne, sammeln, markenX);
        break;
      case WertArt::Int:
        i = st.Fuellen<WertArt::Int>(puf, i, bis, m.RelZeit, spanne, sammeln, markenX);
        break;
      case WertArt::Ganz:
        i = st.Fuellen<WertArt::Ganz>(puf, i, bis, m.RelZeit, spanne, sammeln, markenX);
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
  const std::uint32_t ms = ZeitAnPixel(x, p);
  const std::uint32_t n = k.AnzeigeAnzahl();
  const Messpunkt* puf = k.Anzeigepuffer();
  // Samples are in time order (pause markers carry the largest time); find the last sample not
  // after `ms` by bisection over the ones that are not pauses, then check the rule.
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t z = puf[i].RelZeit;
    if (IstPause(puf[i].Sekunden)) continue;
    if (z == ms) return k.WertText(i);
    if (z < ms && i + 1 < n && puf[i + 1].RelZeit > ms) return k.WertText(i);
    if (z > ms) break;
  }
  return p.beobachten ? std::string() : std::string(kKeinWertText);
}

std::string WertTextAmZeitCursor(const GraphClass& k, const MalParameter& p) {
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
