/*
 * Paints signals into a QImage and draws each signal's title column. BildZiel keeps the image's
 * pixel pointer and size, clips every stroke to the image, and follows MalZiel's GDI-style line
 * rules. GraphZeichnen checks visibility, recomputes the scale, repaints the band and grid through
 * RasterZeichnen when needed, and then hands the curve to KurveZeichnen. For the title column,
 * TitelAnzeigeLesen and WertAnzeigeLesen copy texts and scrolled rectangles out of a GraphClass
 * into plain structs, and TitelZeichnen and WertAnzeigeZeichnen paint those structs with QPainter
 * and BildZiel. MarkenBild builds the mark icons in code.
 */
#include "GraphMalenGui.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Datentypen.h"
#include "FensterDaten.h"
#include "GraphClass.h"

namespace signale {

// The bits pointer, the row length and the size are read once, so each later write assumes the
// image keeps this buffer and size for as long as the BildZiel is used.
BildZiel::BildZiel(QImage& bild)
    : bild_(bild), bits_(bild.bits()), bpl_(bild.bytesPerLine()), b_(bild.width()), h_(bild.height()) {}

void BildZiel::StiftSetzen(std::uint32_t farbe, int breite) {
  farbe_ = FarbeZuRgb(farbe);
  // A width below 1 becomes 1, so a zero or negative width still draws a hairline and the pen
  // loops below run at least once.
  breite_ = breite < 1 ? 1 : breite;
}

void BildZiel::Spanne(int x0, int x1, int y, QRgb farbe) {
  // Rows outside the image are dropped. The run is then clipped at both sides, and x0 > x1 after
  // clipping means the run lay wholly outside.
  if (y < 0 || y >= h_) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= b_) x1 = b_ - 1;
  if (x0 > x1) return;
  QRgb* zeile = Zeile(y);
  std::fill(zeile + x0, zeile + x1 + 1, farbe);
}

void BildZiel::HLinie(int x0, int x1, int y) {
  // A zero-length hairline draws nothing, because its only pixel is the end pixel that is left
  // out. A wider pen still draws the point.
  if (x0 == x1 && breite_ == 1) return;
  int a = x0, b = x1;
  // The end pixel is left out in either direction. HLinie(10, 14) fills 10..13, and HLinie(14, 10)
  // gives b = 11 and, after the swap, fills 11..14.
  if (breite_ == 1) b += (x1 > x0) ? -1 : 1;
  if (a > b) std::swap(a, b);
  // The pen's rows start at y - w/2. Width 3 at y = 50 covers rows 49..51, and width 2 covers
  // 49..50.
  const int oben = y - breite_ / 2;
  for (int r = 0; r < breite_; ++r) Spanne(a, b, oben + r, farbe_);
}

void BildZiel::VLauf(int x, int y0, int y1) {
  // The pen's columns, clipped once for the whole run.
  const int links = std::max(x - breite_ / 2, 0);
  // The columns are x - w/2 .. x - w/2 + w - 1. For x = 40 that is 39..41 at width 3 and 38..41 at
  // width 4.
  const int rechts = std::min(x - breite_ / 2 + breite_ - 1, b_ - 1);
  if (y0 < 0) y0 = 0;
  if (y1 >= h_) y1 = h_ - 1;
  if (links > rechts || y0 > y1) return;
  const QRgb f = farbe_;
  QRgb* p = Zeile(y0) + links;
  // The row step is counted in QRgb pixels rather than bytes, so p moves down exactly one image
  // row per loop.
  const std::ptrdiff_t schritt = bpl_ / static_cast<qsizetype>(sizeof(QRgb));
  if (links == rechts) {
    for (int y = y0; y <= y1; ++y, p += schritt) *p = f;
  } else if (rechts - links == 1) {
    // Both pixels of a row in one store.
    const std::uint64_t paar = (static_cast<std::uint64_t>(f) << 32) | f;
    // Both halves of paar hold f, so this one store writes the colour to both pixels whatever the
    // byte order.
    for (int y = y0; y <= y1; ++y, p += schritt) std::memcpy(p, &paar, sizeof paar);
  } else {
    for (int y = y0; y <= y1; ++y, p += schritt) std::fill(p, p + (rechts - links + 1), f);
  }
}

void BildZiel::Pixel(int x, int y, std::uint32_t farbe) {
  // The unsigned casts turn negative coordinates into large values, so one comparison rejects both
  // sides.
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(b_) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(h_)) {
    return;
  }
  // FarbeZuRgb in three steps: 0x00BBGGRR byte-swapped is 0xRRGGBB00.
  Zeile(y)[x] = 0xFF000000u | (__builtin_bswap32(farbe) >> 8);
}

void BildZiel::Punkte(int x, const int* zeilen, int n, std::uint32_t farbe) {
  // The column is tested once; each row is still tested on its own.
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(b_)) return;
  const QRgb f = 0xFF000000u | (__builtin_bswap32(farbe) >> 8);
  for (int j = 0; j < n; ++j) {
    if (static_cast<unsigned>(zeilen[j]) < static_cast<unsigned>(h_)) Zeile(zeilen[j])[x] = f;
  }
}

void BildZiel::Fuellen(int x0, int y0, int x1, int y1, std::uint32_t farbe) {
  const QRgb f = FarbeZuRgb(farbe);
  // The rectangle is FillRect-style, with x1 and y1 exclusive. Rows are clipped here and columns
  // in Spanne.
  for (int y = std::max(0, y0); y < std::min(y1, h_); ++y) Spanne(x0, x1 - 1, y, f);
}

void BildZiel::PunktLinie(int x0, int y0, int x1, int y1, std::uint32_t farbe) {
  const QRgb f = FarbeZuRgb(farbe);
  if (y0 == y1) {
    if (y0 < 0 || y0 >= h_) return;
    const int schritt = x1 > x0 ? 1 : -1;
    int n = 0;
    QRgb* zeile = Zeile(y0);
    for (int x = x0; x != x1; x += schritt, ++n) {
      if (n % 6 < 3 && x >= 0 && x < b_) zeile[x] = f;
    }
  } else if (x0 == x1) {
    if (x0 < 0 || x0 >= b_) return;
    const int schritt = y1 > y0 ? 1 : -1;
    int n = 0;
    for (int y = y0; y != y1; y += schritt, ++n) {
      if (n % 6 < 3 && y >= 0 && y < h_) Zeile(y)[x0] = f;
    }
  }
}

QFont BeschriftungsSchrift() {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  return f;
}

void RasterZeichnen(QImage& bild, const GraphClass& k, const MalParameter& p, bool raster) {
  // Nothing is drawn for an invisible signal, a background signal, one without a drawing area, or
  // on a page. Both rectangles are moved up by the vertical scroll.
  if (!k.Visible || k.Hintergrund || k.OhneZeichenflaeche || p.druck) return;
  BildZiel z(bild);
  core::Rechteck aussen = k.KurvenRechteck, innen = k.KurvenInnenRechteck;
  aussen.top -= p.vertScroll;
  aussen.bottom -= p.vertScroll;
  innen.top -= p.vertScroll;
  innen.bottom -= p.vertScroll;
  // The fill is skipped when the band colour's low 24 bits are pure white. Otherwise it runs from
  // the band's scrolled left to the client's right edge.
  if ((p.signalHintergrund & 0x00FFFFFF) != 0x00FFFFFF) {
    const int links = std::max(0, aussen.left - p.horzScroll);
    z.Fuellen(links, aussen.top, p.clientBreite, aussen.bottom, p.signalHintergrund);
  }
  if (!raster) return;
  // This is the grid's phase. While the scroll is at most the inner left, x0 = left - scroll %
  // left (left 30, scroll 10 gives 20). Beyond that, x0 = (-scroll % 20) + 4, so scroll 47 gives
  // -7 + 4 = -3, because C++ % keeps the sign.
  int x0 = innen.left - (p.horzScroll % innen.left);
  if (p.horzScroll > innen.left) x0 = (-p.horzScroll % 20) + 4;
  const int bisX = p.clientBreite + 50;
  // Horizontal grid lines are drawn only for non-BOOL signals: at most 14 of them, 20 pixels apart
  // from the inner top, stopping past the inner bottom.
  if (k.AnzeigeTyp() != kTypBool && p.rasterHorz) {
    for (int j = 0; j < 14; ++j) {
      const int y = innen.top + 20 * j;
      if (y > innen.bottom) break;
      z.PunktLinie(x0 + 3, y, bisX, y, p.raster);
    }
  }
  if (p.rasterVert) {
    // For a small BOOL signal the vertical lines stay inside the inner rectangle; otherwise they
    // reach 10 pixels above and below it.
    const bool kleinBool = k.AnzeigeTyp() == kTypBool && k.IstKlein();
    const int oben = kleinBool ? innen.top : innen.top - 10;
    const int unten = kleinBool ? innen.bottom : innen.bottom + 10;
    for (int x = x0; x <= bisX; x += 20) z.PunktLinie(x, oben, x, unten, p.raster);
  }
}

KurvenErgebnis GraphZeichnen(QImage& bild, GraphClass& k, const MalParameter& p, std::uint32_t start,
                             bool komplett, std::vector<MarkenSymbol>* marken) {
  if (!k.Visible || p.ladend) return {};
  // The first drawn index is reset before the visibility checks, so a complete repaint resets it
  // even when the band is hidden.
  if (komplett) k.ErsterGezeichneterIndex = 0;
  if (!k.OhneZeichenflaeche && !k.IstErsteKurve() && BandUnsichtbar(k, p)) return {};
  if (!p.bereichGueltig) return {};
  k.SkalierungBerechnen();  // a changed scale repaints the band before the curve
  // The band and grid go down before the curve, so the curve lies on top. The end value 0 passed
  // below means the end of the display buffer.
  if (komplett || k.SkalierungGeaendert) RasterZeichnen(bild, k, p, true);
  BildZiel z(bild);
  return KurveZeichnen(z, k, p, start, 0, marken);
}

std::string TitelText(const GraphClass& k) {
  std::string t;
  // For example, operand "DW4" with DBNr 12, copy 2 and symbol X gives DB12.DW4(2),"X".
  if (!k.Operand.empty() && k.Operand[0] == 'D') t = "DB" + std::to_string(k.DBNr) + ".";
  t += k.Operand;
  if (k.KopieNummer > 1) t += "(" + std::to_string(k.KopieNummer) + ")";
  if (!k.Symbol.empty()) t += ",\"" + k.Symbol + "\"";
  return t;
}

namespace {
int HintergrundIndex(const GraphClass& k) {
  FensterDaten* f = k.Fenster();
  if (!f) return -1;
  for (std::uint32_t i = 0; i < f->KurvenAnzahl(); ++i) {
    // The curve's position counts only while it is below the window's background count. The
    // read-out then appends the background curve at that same index. Otherwise, or with no window,
    // the result is -1.
    if (f->Kurve(i) == &k) return i < f->HintergrundAnzahl() ? static_cast<int>(i) : -1;
  }
  return -1;
}
}  // namespace

namespace {
// The title column and its inner rectangle of `k`, moved up by the vertical scroll.
void TitelRechtecke(const GraphClass& k, const MalParameter& p, core::Rechteck& T, core::Rechteck& I) {
  T = k.TitelRechteck;
  I = k.TitelInnenRechteck;
  T.top -= p.vertScroll;
  T.bottom -= p.vertScroll;
  I.top -= p.vertScroll;
  I.bottom -= p.vertScroll;
}
}  // namespace

WertAnzeige WertAnzeigeLesen(const GraphClass& k, const MalParameter& p, std::uint32_t index) {
  WertAnzeige w;
  // Background, no-drawing-area and page cases return zeigen false. A small BOOL also stays
  // hidden, but its type and size are filled in.
  if (k.Hintergrund || k.OhneZeichenflaeche || p.druck) return w;
  w.istBool = k.AnzeigeTyp() == kTypBool;
  w.klein = k.IstKlein();
  if (w.istBool && w.klein) return w;
  w.zeigen = true;
  TitelRechtecke(k, p, w.titel, w.innen);
  // Index 0 means the value at the time cursor; any other index is the text of that sample. A
  // background value follows in parentheses, for example "12.5 (11.0)".
  w.text = index == 0 ? WertTextAmZeitCursor(k, p) : k.WertText(index);
  const int hi = HintergrundIndex(k);
  if (hi >= 0) {
    const GraphClass* hg = k.Fenster()->Hintergrundkurve(static_cast<std::uint32_t>(hi));
    w.text += " (" + (index == 0 ? WertTextAmZeitCursor(*hg, p) : hg->WertText(index)) + ")";
  }
  if (!w.klein) w.einheit = k.Unity;
  return w;
}

QRect WertAnzeigeZeichnen(QPainter& painter, const WertAnzeige& w, const QRect& vorher) {
  if (!w.zeigen) return {};
  const QFontMetrics fm(painter.font());
  const int h = fm.height();
  const core::Rechteck& T = w.titel;
  const core::Rechteck& I = w.innen;
  // Worked example: with inner top 100, bottom 160 and line height 13, y = 130 - 26 + 1 = 105,
  // then 118 after the step below. A BOOL read-out sits near the bottom, higher when a unit line
  // follows.
  int y = I.top + (I.bottom - I.top) / 2 - 2 * h + 1;
  if (w.istBool) y = !w.einheit.empty() ? I.bottom - 3 * h + 5 : I.bottom - 2 * h;
  y += h;
  // The box is cleared in the painter's current brush colour, so the caller must set the brush
  // before calling.
  const QColor grund = painter.brush().color();
  // The read-out stays inside the title column: below the striped bar, inside the frame and the
  // selection frame, so that clearing it never touches them.
  const QRect innen(QPoint(T.left + 3, T.top + 18), QPoint(T.right - 4, T.bottom - 4));
  // FillRect-style box: right and bottom edges left out.
  QRect flaeche = w.klein ? QRect(QPoint(I.left, y), QPoint(I.left + 70 - 1, y + 15 - 1))
                          : QRect(QPoint(I.left + 60, y), QPoint(I.right - 1, y + 15 - 1));
  const QString q = QString::fromStdString(w.text);
  const QString einheit = QString::fromStdString(w.einheit);
  // A small read-out is left-aligned at the inner left; otherwise it is right-aligned at the inner
  // right. The unit sits one line lower, right-aligned.
  const QPoint wertPos =
      w.klein ? QPoint(I.left, y + fm.ascent()) : QPoint(I.right - fm.horizontalAdvance(q), y + fm.ascent());
  const QPoint einheitPos(I.right - fm.horizontalAdvance(einheit), y + h + fm.ascent());
  // What the texts really cover: a glyph may reach past its advance, and the smoothed edges lie
  // in the pixel beside it.
  auto bedeckt = [&fm](const QString& t, QPoint pos) {
    return t.isEmpty() ? QRect() : fm.boundingRect(t).translated(pos).adjusted(-1, -1, 1, 1);
  };
  flaeche |= bedeckt(q, wertPos);
  flaeche |= bedeckt(einheit, einheitPos);
  // The clipped box is returned so that the next call can pass it as vorher and clear all of it.
  flaeche &= innen;
  // The previous read-out goes as a whole, also where it reached further than this one.
  painter.fillRect(flaeche | (vorher & innen), grund);
  // save and restore keep the clip from staying on the caller's painter.
  painter.save();
  painter.setClipRect(innen);
  painter.setPen(Qt::black);
  painter.drawText(wertPos, q);
  if (!einheit.isEmpty()) painter.drawText(einheitPos, einheit);
  painter.restore();
  return flaeche;
}

QRect WertBeschriftungZeichnen(QPainter& painter, const GraphClass& k, const MalParameter& p,
                               std::uint32_t index, const QRect& vorher) {
  return WertAnzeigeZeichnen(painter, WertAnzeigeLesen(k, p, index), vorher);
}

TitelAnzeige TitelAnzeigeLesen(const GraphClass& k, const MalParameter& p) {
  TitelAnzeige t;
  // In addition to WertAnzeigeLesen's cases, an invisible signal and a loading window return
  // zeigen false.
  if (!k.Visible || k.Hintergrund || k.OhneZeichenflaeche || p.druck || p.ladend) return t;
  t.zeigen = true;
  TitelRechtecke(k, p, t.titel, t.innen);
  t.istBool = k.AnzeigeTyp() == kTypBool;
  t.klein = k.IstKlein();
  // Minimum and maximum texts exist only for non-BOOL signals.
  if (!t.istBool) k.MinMaxTexte(t.minText, t.maxText);
  t.typ = static_cast<int>(k.D);
  t.titelText = TitelText(k);
  if (!k.Operand.empty() && k.Operand[0] == 'D') t.operand = "DB" + std::to_string(k.DBNr) + ".";
  t.operand += k.Operand;
  t.symbol = k.Symbol;
  t.wert = WertAnzeigeLesen(k, p, 0);
  return t;
}

QRect TitelZeichnen(QImage& strip, const TitelAnzeige& t, bool loeschen, bool selektiert) {
  if (!t.zeigen) return {};
  const core::Rechteck& T = t.titel;
  const core::Rechteck& I = t.innen;
  QPainter painter(&strip);
  painter.setFont(BeschriftungsSchrift());
  const QColor flaeche = FarbeZuQColor(kButtonFace);
  BildZiel z(strip);
  // A black fill, then the button face inset by one pixel with exclusive right and bottom, leaves
  // a one-pixel black frame.
  if (loeschen) {
    // Rectangle: a black frame around the button-face fill, right and bottom edges left out.
    z.Fuellen(T.left, T.top, T.right, T.bottom, 0);
    z.Fuellen(T.left + 1, T.top + 1, T.right - 1, T.bottom - 1, kButtonFace);
  }
  painter.setBrush(flaeche);
  // The read-out is cleared in the button face colour set as the brush just above. Its area is
  // returned to the caller.
  const QRect wert = WertAnzeigeZeichnen(painter, t.wert);
  const QFontMetrics fm(painter.font());
  painter.setPen(Qt::black);
  if (!t.istBool) {
    const QString qmx = QString::fromStdString(t.maxText), qmn = QString::fromStdString(t.minText);
    painter.drawText(I.right - fm.horizontalAdvance(qmx), I.top + 10 + fm.ascent(), qmx);
    painter.drawText(I.right - fm.horizontalAdvance(qmn), I.bottom - fm.height() + fm.ascent(), qmn);
  }
  if (!(t.istBool && t.klein)) {
    // The type name goes at the bottom left, except for a small BOOL.
    painter.drawText(I.left, I.bottom - fm.height() + fm.ascent(), QString::fromLatin1(core::TypCodeZuName(t.typ)));
  }
  if (selektiert) {
    // The selection frame: a dotted rectangle inside the title column.
    z.PunktLinie(T.left + 2, T.top + 2, T.right - 3, T.top + 2, 0);
    z.PunktLinie(T.right - 3, T.top + 2, T.right - 3, T.bottom - 3, 0);
    z.PunktLinie(T.right - 3, T.bottom - 3, T.left + 2, T.bottom - 3, 0);
    z.PunktLinie(T.left + 2, T.bottom - 3, T.left + 2, T.top + 2, 0);
  }
  // The striped bar: 17 lines, the end pixel of each left out.
  for (int y = T.top + 1; y <= T.top + 17; ++y) {
    // Rows T.top+1..T.top+17 alternate by parity. The hairline leaves out T.right-1, so each
    // stripe covers T.left+1..T.right-2.
    z.StiftSetzen((y & 1) ? kStreifenUngerade : kStreifenGerade, 1);
    z.HLinie(T.left + 1, T.right - 1, y);
  }
  // The title in white, centred on the column in the strip's font; a title wider than the column
  // is cut at the right with an ellipsis, so that the operand stays readable.
  const QString qt =
      fm.elidedText(QString::fromStdString(t.titelText), Qt::ElideRight, std::max(0, I.right - I.left));
  const int c = I.left + (I.right - I.left) / 2;
  // After eliding, the text fits the inner width. The max keeps the left edge from moving past the
  // inner left.
  const int x = std::max(I.left, c - fm.horizontalAdvance(qt) / 2);
  painter.setPen(Qt::white);
  painter.drawText(x, T.top + 2 + fm.ascent(), qt);
  return wert;
}

QRect TitelZeichnen(QImage& strip, const GraphClass& k, const MalParameter& p, bool loeschen, bool selektiert) {
  return TitelZeichnen(strip, TitelAnzeigeLesen(k, p), loeschen, selektiert);
}

QPixmap MarkenBild(std::uint16_t marke) {
  // Our own 16 x 16 pictures, drawn in code.
  QPixmap bild(16, 16);
  bild.fill(Qt::transparent);
  QPainter p(&bild);
  switch (marke) {
    case kMarkeLuecke:  // a gap: two bars with a space between
      p.fillRect(1, 3, 4, 10, QColor(128, 128, 128));
      p.fillRect(11, 3, 4, 10, QColor(128, 128, 128));
      p.fillRect(6, 7, 4, 2, QColor(255, 0, 0));
      break;
    case kMarkeEreignis:  // an event: a blue diamond
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 200));
      p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 8), QPoint(8, 15), QPoint(1, 8)}));
      break;
    case kMarkeRun:  // back in RUN: a green triangle
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 160, 0));
      p.drawPolygon(QPolygon({QPoint(3, 2), QPoint(14, 8), QPoint(3, 14)}));
      break;
    case kMarkeStop:  // STOP: a red square
      p.fillRect(3, 3, 10, 10, QColor(220, 0, 0));
      break;
    case kMarkeUeberlauf:  // overflow: an orange exclamation mark
      p.fillRect(6, 1, 4, 9, QColor(255, 140, 0));
      p.fillRect(6, 12, 4, 3, QColor(255, 140, 0));
      break;
    default:
      p.end();
      // An unknown mark gives a null QPixmap, which isNull() reports. The painter on bild is ended
      // before returning.
      return QPixmap();
  }
  return bild;
}

}  // namespace signale
