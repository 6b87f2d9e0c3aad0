#pragma once
// How a signal is painted, as pure functions over a small paint-parameters object: the mapping
// of time to pixels, the levels and steps of a curve, the measured-point dots, the mark icons a
// curve collects, the value under a pixel, and the arithmetic of the surface's gestures (cursor
// grab, zoom rectangle, label drag). The pixels themselves go to a MalZiel; GraphMalenGui.h has
// the one that writes into a QImage.
//
// Drawing cost follows pixels: on the screen the first sample of each pixel column goes through
// every rule, and the samples behind it on that column are taken by a tight loop up to the time
// where the column ends, keeping only the column's extent, its last level and its dot rows. A
// column reaches the target as one vertical stroke, its surviving dots and the horizontal into
// the next column, and looks exactly as if every sample had been drawn GDI-style with
// MoveTo/LineTo (the page drawing merges the vertical moves of a column the same way).
//
// Coordinates: a sample at relative time t (ms since the window's first sample) lies at the
// absolute x = trunc((t - R) x (1 / ms per pixel)) + 25, R the start of the shown range; the
// surface shows x - horizontal scroll. Call the painting with the window's lock held.
#include <cstdint>
#include <string>
#include <vector>

#include "Oberflaeche.h"

namespace signale {

class GraphClass;

inline constexpr int kKurvenLinks = 25;                       // left edge of every signal's data area
inline constexpr int kMaxMarkenSymbole = 199;                 // mark icons collected per drawing
inline constexpr std::uint32_t kMessPunktFarbe = 0x000000FF;  // red, 0x00BBGGRR

// Everything a drawing needs besides the signal itself.
struct MalParameter {
  double msProPixel = 30.0;
  int horzScroll = 0;
  int vertScroll = 0;
  int clientBreite = 0;
  int clientHoehe = 0;
  std::uint32_t bereichStartMs = 0;  // R, the shown range's start
  bool bereichGueltig = true;        // the shown range index is below the range count
  std::int32_t verschiebungMs = 0;   // background-signal shift
  bool rasterHorz = true;
  bool rasterVert = true;
  bool beobachten = false;  // observe mode
  bool ladend = false;      // the window loads its signals
  int zeitCursorLinks = 5;  // left of the time cursor's 5-pixel column
  // The time a go-to put the cursor on (relative ms), while the cursor has not moved since: the
  // read-outs show the value at that time rather than at the start of the cursor's pixel.
  bool zeitCursorZielGesetzt = false;
  std::uint32_t zeitCursorZielMs = 0;
  // Colours (0x00BBGGRR)
  std::uint32_t signalHintergrund = 0x00EBEBEB;
  std::uint32_t raster = 0x00C8C8C8;
  std::uint32_t vergleichsSignal = 0x00C0C0C0;
  std::uint32_t fenster = 0x00FFFFFF;
  // On a page (print): x counts from the first drawn sample and from the page's left edge.
  bool druck = false;
  int seiteLinks = 0;
  int seiteRechts = 0;
  bool farbDruck = true;
  int druckLinienBreite = 1;
  // Every move goes to the target as it comes (no merging per column): the reference picture
  // that tests and the benchmark compare with.
  bool jedeBewegung = false;
};

// The time a go-to put the time cursor on, with the view it placed it in: it stands for the
// cursor's time while the cursor, the scroll position, the scale and the shown range stay as they
// were.
struct ZeitCursorZiel {
  std::uint32_t ms = 0;
  int links = 0;
  int horzScroll = 0;
  double msProPixel = 0.0;
  std::uint32_t bereichStartMs = 0;
  bool Gilt(int zeitCursorLinks, int scroll, double skala, std::uint32_t bereichStart) const {
    return zeitCursorLinks == links && scroll == horzScroll && skala == msProPixel &&
           bereichStart == bereichStartMs;
  }
};

// A mark icon collected by the first signal's curve: mark (index of its picture) and x on the
// surface (the window adds the surface's own left when it draws it on the axis).
struct MarkenSymbol {
  std::uint16_t marke = 0;
  std::uint16_t x = 0;
};

// Where the pixels go. Lines follow GDI: a LineTo leaves out its end pixel (for pens wider than
// one pixel both ends are drawn, so that the strokes join); a pen of width w covers the rows (or
// columns) from -(w/2) to (w-1)/2 around the line.
class MalZiel {
 public:
  virtual ~MalZiel() = default;
  virtual void StiftSetzen(std::uint32_t farbe, int breite) = 0;
  // From (x0, y) toward (x1, y) / from (x, y0) toward (x, y1), the end left out for width 1.
  virtual void HLinie(int x0, int x1, int y) = 0;
  // Rows y0..y1 (inclusive, y0 <= y1) of column x in the pen's width.
  virtual void VLauf(int x, int y0, int y1) = 0;
  virtual void Pixel(int x, int y, std::uint32_t farbe) = 0;
  // Pixels at rows zeilen[0..n) of column x, all in `farbe` (one call for a column's dots).
  virtual void Punkte(int x, const int* zeilen, int n, std::uint32_t farbe) {
    for (int j = 0; j < n; ++j) Pixel(x, zeilen[j], farbe);
  }
};

// ---- Time and pixels
// Absolute x of relative time `relMs` (before the horizontal scroll is taken off).
inline int AbsolutesX(std::uint32_t relMs, const MalParameter& p, double kehrwert) {
  const double r = static_cast<double>(static_cast<std::int64_t>(relMs) - p.bereichStartMs);
  return static_cast<int>(r * kehrwert) + kKurvenLinks;
}
// Where a sample lies on the time line of what is shown, in ms from its left edge (before the
// pixel mapping): its time minus the time at the left edge (`nullMs`: on the screen the shown
// range's start, on a page the page's first sample), for a background signal plus the window's
// background shift (`VerschiebungHSignalMS`), so that it lies where the screen shows it. A
// background sample that the shift moves before the left edge is not drawn (false). The screen
// and the page place every sample through this one rule.
inline bool ZeitlinienR(std::int64_t zeitMs, std::int64_t nullMs, bool hintergrund, std::int64_t verschiebungMs,
                        std::int64_t& r) {
  r = zeitMs - nullMs;
  if (!hintergrund) return true;
  r += verschiebungMs;
  return r >= 0;
}
// Relative time at pixel `x` of the curve (x counted from the data area's left edge, scroll
// included): trunc(x x ms per pixel) + R.
std::uint32_t ZeitAnPixel(int x, const MalParameter& p);

// ---- Painting one signal
struct KurvenErgebnis {
  std::uint32_t ende = 0;  // index where the loop ended
  bool gezeichnet = false;
};
// The curve of `k` from `start` (0 = search the first visible sample) up to `ende` (0 = the
// end of the display buffer). `marken` (may be null) collects the mark icons of the window's
// first signal. Sets k.ErsterGezeichneterIndex.
KurvenErgebnis KurveZeichnen(MalZiel& ziel, GraphClass& k, const MalParameter& p, std::uint32_t start,
                             std::uint32_t ende, std::vector<MarkenSymbol>* marken);
// The first index from which drawing starts: the search in steps of a hundredth of the buffer.
std::uint32_t StartIndexSuchen(const GraphClass& k, const MalParameter& p);
// Whether a signal's band lies wholly outside the visible rows.
bool BandUnsichtbar(const GraphClass& k, const MalParameter& p);
// The value of a display sample as a number for the y scale (INT as signed 16 bits, FLOAT and
// scaled INT from their bits) and the type's minimum.
double WertZahl(const GraphClass& k, std::uint32_t wert);
double MinimumZahl(const GraphClass& k);
// y of a value in the band (without clamping): b - (value - minimum) x YSkalierung, truncated;
// the middle when minimum equals maximum.
int StufenY(const GraphClass& k, double wert, int t, int b);
// Clamps y into the inner curve rectangle (scrolled) when YAuto is off.
void YBegrenzen(const GraphClass& k, const MalParameter& p, int* y);

// Text of the sample at pixel `x` of the curve (x from the data area's left, scroll included):
// the first display sample at that time or the last one before it whose successor lies after
// it; "         * " when none (empty in observe mode).
std::string WertAnPosition(const GraphClass& k, int x, const MalParameter& p);
// The same for the relative time `ms`.
std::string WertZurZeit(const GraphClass& k, std::uint32_t ms, const MalParameter& p);
inline const char* kKeinWertText = "         * ";

// The value read-out's text at the time cursor: xc = cursor left + 2 - 25 + scroll, or at the
// time a go-to put the cursor on while it has not moved since.
std::string WertTextAmZeitCursor(const GraphClass& k, const MalParameter& p);

// ---- Gestures of the surface
inline constexpr int kCursorBreite = 5;
// The time cursor's middle is its left + 2; a click less than 10 pixels from it grabs it.
inline bool ZeitCursorGreift(int x, int cursorLinks) {
  const int d = x - (cursorLinks + kCursorBreite / 2);
  return d > -10 && d < 10;
}
// A zoom rectangle starts after more than 2 pixels of horizontal movement.
inline bool ZoomStartet(int x, int mausDownX) { return x - mausDownX > 2 || mausDownX - x > 2; }
struct ZoomErgebnis {
  bool gueltig = false;          // false: dropped with a beep (inverted or narrower than 20)
  double msProPixel = 0;         // the new scale
  std::uint32_t behaltenMs = 0;  // time kept at the left edge
};
// The zoom from a rectangle drawn from `mausDownX` to `rechts`.
ZoomErgebnis ZoomBerechnen(int mausDownX, int rechts, const MalParameter& p, int beschriftungsBreite);
// A dragged label's left (not below 25) and its anchor time.
inline int LabelLinks(int x, int griffX) { return x - griffX < kKurvenLinks ? kKurvenLinks : x - griffX; }
std::uint32_t LabelZeit(int links, const MalParameter& p);
// Left of a label anchored at `zeitMs`, or false when it lies outside R..E.
bool LabelPosition(std::uint32_t zeitMs, std::uint32_t ende, const MalParameter& p, int& links);
// A title dragged more than 4 pixels vertically starts a reorder.
inline bool TitelZiehenStartet(int y, int mausDownY) { return y - mausDownY > 4 || mausDownY - y > 4; }

}  // namespace signale
