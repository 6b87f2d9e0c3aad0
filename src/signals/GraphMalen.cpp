#include "GraphMalen.h"

#include <algorithm>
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
// picture is the one sample-by-sample drawing gives.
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

KurvenErgebnis KurveZeichnen(MalZiel& ziel, GraphClass& k, const MalParameter& p, std::uint32_t start,
                             std::uint32_t ende, std::vector<MarkenSymbol>* marken) {
  KurvenErgebnis erg;
  if (!k.Visible || p.ladend) return erg;
  if (!p.druck && (BandUnsichtbar(k, p) || !p.bereichGueltig)) return erg;
  if (!(p.msProPixel > 0)) return erg;
  k.SkalierungGeaendert = false;

  const bool hg = k.Hintergrund;
  std::uint32_t farbe = hg ? p.vergleichsSignal : k.Color;
  int breite = hg ? 1 : static_cast<int>(k.LD);
  if (p.druck) {
    breite = p.druckLinienBreite;
    if (!p.farbDruck) farbe = hg ? 0x00C0C0C0 : 0;
  }
  if (breite < 1) breite = 1;
  ziel.StiftSetzen(farbe, breite);

  const double kehrwert = 1.0 / p.msProPixel;
  const Sichtbereich s = SichtbereichBerechnen(k, p, kehrwert);
  const std::uint32_t n = k.AnzeigeAnzahl();
  const Messpunkt* puf = k.Anzeigepuffer();
  if (!p.druck && start == 0) {
    start = StartIndexSuchen(k, p);
    if (marken && k.IstErsteKurve()) marken->clear();
  }
  const std::uint32_t bis = ende != 0 ? std::min(ende, n) : n;
  if (!hg) k.LA = 1;

  // Band rows.
  const bool istBool = k.AnzeigeTyp() == kTypBool;
  int t = k.KurvenInnenRechteck.top - (p.druck ? 0 : p.vertScroll);
  int b = k.KurvenInnenRechteck.bottom - (p.druck ? 0 : p.vertScroll);
  if (istBool) b -= 1;
  if (hg && !p.druck) {
    t += k.HintergrundVersatzY;
    b += k.HintergrundVersatzY;
  }
  const int yHoch = t + breite - 1;
  const int yTief = b;
  const bool punkte = k.MP && !hg;
  const std::uint32_t punktFarbe = p.druck ? (p.farbDruck ? kMessPunktFarbe : 0x00808080) : kMessPunktFarbe;
  const bool ersteKurve = marken && k.IstErsteKurve();
  const int xVerschiebung = p.druck ? p.seiteLinks : -p.horzScroll;
  const std::int64_t verschiebung = hg ? p.verschiebungMs : 0;
  // On a page x counts from the first sample drawn.
  std::int64_t druckBasis = 0;
  bool druckBasisGesetzt = false;

  // y of a step, with what does not change per sample taken out of the loop.
  const std::uint32_t anzeigeTyp = k.AnzeigeTyp();
  const bool mitte = MinGleichMax(k);
  const double minimum = MinimumZahl(k);
  const double skal = k.YSkalierung;
  const int yMitte = b - (b - t) / 2;
  const bool begrenzen = !k.YAuto;
  const int yOben = k.KurvenInnenRechteck.top - p.vertScroll,
            yUnten = k.KurvenInnenRechteck.bottom - p.vertScroll;
  auto yRechnen = [&](std::uint32_t roh) {
    int y = mitte ? yMitte : TruncInt(b - (WertAlsZahl(roh, anzeigeTyp) - minimum) * skal);
    if (begrenzen) y = std::clamp(y, yOben, yUnten);
    return y;
  };

  Stift stift(ziel, breite, p.jedeBewegung);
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
    if (hg && verschiebung < 0) {
      if (r < -verschiebung) continue;
    }
    r += verschiebung;
    int xa;
    if (p.druck) {
      if (!druckBasisGesetzt) {
        druckBasis = r;
        druckBasisGesetzt = true;
      }
      xa = static_cast<int>(static_cast<double>(r - druckBasis) * kehrwert) + kKurvenLinks;
    } else {
      xa = static_cast<int>(static_cast<double>(r) * kehrwert) + kKurvenLinks;
    }
    const int x = xa + xVerschiebung;
    if (p.druck ? x > p.seiteRechts : xa > s.grenze + 10) break;  // hard limit
    if (ersteKurve && m.Marke != kMarkeKeine && marken->size() < kMaxMarkenSymbole) {
      marken->push_back({m.Marke, static_cast<std::uint16_t>(std::clamp(xa - p.horzScroll, 0, 65535))});
    }
    if (!p.druck && xa < s.links) continue;

    int y;
    bool hoch = false;
    if (istBool) {
      hoch = m.Wert != 0;
      y = hoch ? yHoch : yTief;
    } else {
      y = yRechnen(m.Wert);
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
    } else if (istBool) {
      stift.LineTo(x, vorY);
      stift.LineTo(x, y);
    } else {
      // The previous sample's level is the y it was drawn at.
      stift.LineTo(x, vorY);
      stift.LineTo(x, y);
    }
    vorX = x;
    vorY = y;
    erg.gezeichnet = true;
    if (punkte) {
      if (p.druck) {
        stift.Punkt(x, y - 2, punktFarbe);
        stift.Punkt(x, y - 3, punktFarbe);
        stift.Punkt(x - 1, y - 2, punktFarbe);
        stift.Punkt(x - 1, y - 3, punktFarbe);
      } else if (istBool && hoch && breite == 1) {
        stift.Punkt(x + 1, t + 1, punktFarbe);
      } else {
        stift.Punkt(x, y - 1, punktFarbe);
      }
    }
    if (!p.druck && xa > s.rechts) {  // the first sample past the visible part ends it
      ++i;
      break;
    }
  }
  stift.Abschliessen();
  erg.ende = i;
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
