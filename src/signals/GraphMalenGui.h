#pragma once
// The QImage side of signal painting: a MalZiel that writes pixels into an image by the GDI
// rules, colours from 0x00BBGGRR, and the parts of a signal that are drawn with a painter: the
// band background and dotted grid on the surface, the title column with its stripes and the
// value read-out on the label strip, and the mark icons.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <cstdint>
#include <string>

#include "GraphMalen.h"

class QPainter;

namespace signale {

class FensterDaten;
class GraphClass;

// 0x00BBGGRR to QColor and back (the only places where the byte order changes).
inline QColor FarbeZuQColor(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}
inline std::uint32_t QColorZuFarbe(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}
inline QRgb FarbeZuRgb(std::uint32_t bgr) {
  return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
              static_cast<int>((bgr >> 16) & 0xFF));
}

inline constexpr std::uint32_t kButtonFace = 0x00F0F0F0;  // the button-face colour
inline constexpr std::uint32_t kStreifenUngerade = 0x007C762F;
inline constexpr std::uint32_t kStreifenGerade = 0x00857F3D;

// Writes straight into a 32-bit image (Format_RGB32 or ARGB32), clipped to it.
class BildZiel : public MalZiel {
 public:
  explicit BildZiel(QImage& bild);
  void StiftSetzen(std::uint32_t farbe, int breite) override;
  void HLinie(int x0, int x1, int y) override;
  void VLauf(int x, int y0, int y1) override;
  void Pixel(int x, int y, std::uint32_t farbe) override;
  void Punkte(int x, const int* zeilen, int n, std::uint32_t farbe) override;
  // Rows y0..y1-1, columns x0..x1-1 (FillRect: right and bottom edges left out).
  void Fuellen(int x0, int y0, int x1, int y1, std::uint32_t farbe);
  // A dotted line (3 pixels on, 3 off from its start), the end pixel left out.
  void PunktLinie(int x0, int y0, int x1, int y1, std::uint32_t farbe);

 private:
  void Spanne(int x0, int x1, int y, QRgb farbe);  // x0..x1 inclusive, clipped
  QRgb* Zeile(int y) const { return reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * bpl_); }
  QImage& bild_;
  uchar* bits_;  // detached once, at construction
  qsizetype bpl_;
  int b_, h_;
  QRgb farbe_ = 0;
  int breite_ = 1;
};

// The font of the label strip.
QFont BeschriftungsSchrift();

// Band background and grid of signal `k` on the surface image.
void RasterZeichnen(QImage& bild, const GraphClass& k, const MalParameter& p, bool raster);
// The whole signal: background and grid when `komplett`, then the curve from `start`.
KurvenErgebnis GraphZeichnen(QImage& bild, GraphClass& k, const MalParameter& p, std::uint32_t start,
                             bool komplett, std::vector<MarkenSymbol>* marken);
// What a value read-out shows, taken from its signal while the window's lock is held, so that
// the text work of drawing it (shaping, glyphs) runs without the lock. `zeigen` false: the signal
// has no read-out (background signal, no drawing area, printing, small BOOL band).
struct WertAnzeige {
  bool zeigen = false;
  bool istBool = false;
  bool klein = false;
  core::Rechteck titel, innen;  // title column and its inner rectangle, moved by the vertical scroll
  std::string text;             // value, and the background signal's value in brackets
  std::string einheit;          // empty for small bands
};
// `index` 0 = at the time cursor. Needs the window's lock.
WertAnzeige WertAnzeigeLesen(const GraphClass& k, const MalParameter& p, std::uint32_t index);
// Clears the read-out's box, the area the texts take and `vorher` (the area the read-out drawn
// before covered), then draws it; returns the area this read-out covers (smoothed glyph edges
// included), which the next one has to clear. Needs no lock.
QRect WertAnzeigeZeichnen(QPainter& painter, const WertAnzeige& w, const QRect& vorher = QRect());

// What a title column shows, taken like WertAnzeige under the lock.
struct TitelAnzeige {
  bool zeigen = false;
  bool istBool = false;
  bool klein = false;
  core::Rechteck titel, innen;
  std::string minText, maxText;
  int typ = 0;
  std::string titelText;  // TitelText
  std::string operand;    // "DB%d." operand
  std::string symbol;
  WertAnzeige wert;
};
TitelAnzeige TitelAnzeigeLesen(const GraphClass& k, const MalParameter& p);
// Title column on the label strip image; `selektiert` draws the selection frame. Returns the
// area its value read-out covers. Needs no lock.
QRect TitelZeichnen(QImage& strip, const TitelAnzeige& t, bool loeschen, bool selektiert);

// Both steps at once, for callers that hold the lock anyway (rows moved up by the vertical scroll).
QRect TitelZeichnen(QImage& strip, const GraphClass& k, const MalParameter& p, bool loeschen, bool selektiert);
QRect WertBeschriftungZeichnen(QPainter& painter, const GraphClass& k, const MalParameter& p,
                               std::uint32_t index, const QRect& vorher = QRect());
// The text of the title ("DB%d." operand "(n)" ,"symbol").
std::string TitelText(const GraphClass& k);
// The picture of a mark (gap, event, back in RUN, STOP, overflow); null for others. 16 x 16.
QPixmap MarkenBild(std::uint16_t marke);

}  // namespace signale
