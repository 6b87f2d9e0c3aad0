#include "DruckenGui.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPageLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GraDatei.h"
#include "GraScanner.h"
#include "GraphMalen.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

QColor Farbe(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QFont DruckSchrift(int punkte) {
  QFont f("Arial");
  f.setPointSize(punkte);
  return f;
}

// An outline drawn as one closed path, so its corners join.
void RechteckZeichnen(QPainter& p, int l, int o, int r, int u) {
  QPainterPath pfad;
  pfad.moveTo(l, o);
  pfad.lineTo(r, o);
  pfad.lineTo(r, u);
  pfad.lineTo(l, u);
  pfad.closeSubpath();
  p.drawPath(pfad);
}

std::string ZeitText(std::uint32_t sek, bool mitDatum) {
  const core::DatumUhrzeit d = core::SekundenZuDatumRecord(sek);
  char puffer[40];
  if (mitDatum)
    std::snprintf(puffer, sizeof puffer, "%02d.%02d.%02d %02d:%02d:%02d", d.tag, d.monat, d.jahr % 100, d.stunde,
                  d.minute, d.sekunde);
  else
    std::snprintf(puffer, sizeof puffer, "%02d:%02d:%02d", d.stunde, d.minute, d.sekunde);
  return puffer;
}

// The first record of [von, bis] of a value file that carries a time, and the time of the last.
bool ErsteZeit(const std::string& pfad, std::uint32_t von, std::uint32_t bis, std::uint32_t& sek, std::uint16_t& ms,
               std::uint32_t& letzteMs) {
  signale::GraScanner s(pfad);
  bool gefunden = false;
  s.Durchlaufen(
      [&](const signale::GraSaetze& b) {
        for (std::uint32_t i = 0; i < b.Anzahl(); ++i)
          if (!b.Pause(i)) {
            if (!gefunden) {
              sek = b.Sekunden(i);
              ms = b.Millisekunden(i);
              gefunden = true;
            }
            letzteMs = b.ZeitMs(i);
          }
        return true;
      },
      von, std::uint64_t{bis} + 1);
  return gefunden;
}

// The time of a value file's first record that is not a pause marker.
bool DateiAnfang(const std::string& pfad, std::uint32_t& zeitMs) {
  signale::GraScanner s(pfad);
  bool gefunden = false;
  s.Durchlaufen([&](const signale::GraSaetze& b) {
    for (std::uint32_t i = 0; i < b.Anzahl() && !gefunden; ++i)
      if (!b.Pause(i)) {
        zeitMs = b.ZeitMs(i);
        gefunden = true;
      }
    return !gefunden;
  });
  return gefunden;
}

}  // namespace

double DruckerVerhaeltnis(QPaintDevice& drucker) {
  const QFont f = DruckSchrift(7);
  const int druckerW = QFontMetrics(f, &drucker).horizontalAdvance('W');
  const int schirmW = QFontMetrics(f).horizontalAdvance('W');
  if (druckerW <= 0 || schirmW <= 0) return 1.0;
  return static_cast<double>(druckerW) / schirmW;
}

double DruckerMsProPixel(double fensterMsProPixel, QPaintDevice& drucker) {
  return fensterMsProPixel / DruckerVerhaeltnis(drucker);
}

DruckDokument::DruckDokument(std::vector<DruckKurve> kurven, std::uint32_t vonMs, std::uint32_t bisMs,
                             FussWerte fuss, const DruckEinstellungen& einstellungen)
    : kurven_(std::move(kurven)), vonMs_(vonMs), bisMs_(bisMs), fuss_(std::move(fuss)), e_(einstellungen) {
  e_.Begrenzen();
}

void DruckDokument::GeometrieVonDrucker(QPrinter& drucker, double msProPixel) {
  const QFontMetrics fm(DruckSchrift(7), &drucker);
  GeraeteMasse m;
  m.breiteMm = drucker.widthMM();
  m.hoeheMm = drucker.heightMM();
  m.breitePx = drucker.width();
  m.hoehePx = drucker.height();
  const QRectF papier = drucker.paperRect(QPrinter::DevicePixel);
  const QRectF seite = drucker.pageRect(QPrinter::DevicePixel);
  m.physBreite = static_cast<int>(papier.width());
  m.physHoehe = static_cast<int>(papier.height());
  m.versatzX = static_cast<int>(seite.left() - papier.left());
  m.versatzY = static_cast<int>(seite.top() - papier.top());
  m.zeilenHoehe = fm.height();
  m.zeichenBreite = fm.horizontalAdvance('W');
  geo_ = GeometrieBerechnen(m, e_);
  msProPixel_ = msProPixel > 0 ? msProPixel : 1.0;
  dpi_ = drucker.logicalDpiY();
}

bool DruckDokument::LayoutErstellen(const std::function<bool(int)>& weiter) {
  std::vector<bool> bits;
  for (const DruckKurve& k : kurven_) bits.push_back(k.bit);
  baender_ = BaenderAnordnen(bits, geo_, e_, letzteSignale_);
  seiten_.clear();
  satzAnzahl_ = 0;
  ersterGeladen_ = endeGeladen_ = 0;
  if (kurven_.empty()) return true;
  satzAnzahl_ = signale::DateiGroesse(kurven_.front().graPfad).value_or(0) / signale::kSatzGroesse;
  const bool ok = SeitentabelleErstellen(kurven_.front().graPfad, vonMs_, bisMs_, geo_.signalFlaeche.Breite(),
                                         msProPixel_, letzteSignale_, seiten_, weiter);
  BlockLaden(0);
  return ok;
}

void DruckDokument::BlockLaden(std::uint32_t erster) {
  ersterGeladen_ = erster;
  const std::uint64_t rest = satzAnzahl_ > erster ? satzAnzahl_ - erster : 0;
  endeGeladen_ = erster + static_cast<std::uint32_t>(std::min<std::uint64_t>(rest, kBlockSaetze));
}

int DruckDokument::AlleSeitenDrucken(QPrinter& drucker, const std::function<bool(int)>& weiter) {
  if (seiten_.empty()) return 0;
  QPainter p;
  if (!p.begin(&drucker)) return -1;
  int gedruckt = 0;
  for (int i = 0; i < Seitenanzahl(); ++i) {
    if (weiter && !weiter(i)) break;
    if (i > 0) drucker.newPage();
    SeiteZeichnen(p, i);
    ++gedruckt;
  }
  p.end();
  return gedruckt;
}

void DruckDokument::SeiteZeichnen(QPainter& p, int seite, const std::function<bool()>& weiter) {
  if (seite < 0 || seite >= Seitenanzahl()) return;
  const DruckSeite& s = seiten_[seite];
  if (s.letzterSatz >= endeGeladen_) BlockLaden(s.ersterSatz);
  p.save();
  p.setFont(DruckSchrift(7));
  const QFontMetrics fm(p.font(), p.device());
  geo_.zeilenHoehe = fm.height();
  geo_.zeichenBreite = fm.horizontalAdvance('W');

  FussZeileZeichnen(p, geo_.raender.unten - geo_.fussHoehe, seite);
  std::uint32_t startSek = 0;
  std::uint16_t startMs = 0;
  std::uint32_t letzteMs = 0;
  const bool hatStart =
      ErsteZeit(kurven_.front().graPfad, s.ersterSatz, s.letzterSatz, startSek, startMs, letzteMs);
  if (hatStart) ZeitachseZeichnen(p, startSek, startMs);
  const std::uint32_t start = signale::SatzZeitMs(startSek, startMs);
  // The first signal's own start: the background is placed by times relative to it.
  std::uint32_t anfang = 0;
  const bool hatAnfang = hatStart && DateiAnfang(kurven_.front().graPfad, anfang);

  for (std::uint32_t i = s.erstesSignal; i <= s.letztesSignal && i < kurven_.size(); ++i) {
    if (weiter && !weiter()) break;
    const DruckKurve& k = kurven_[i];
    const Band& b = baender_[i];
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(geo_.raender.links, b.oben - geo_.zeilenHoehe, geo_.raender.Breite(), geo_.zeilenHoehe),
               Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(k.titel));
    BandZeichnen(p, b);
    if (!hatStart) continue;
    // The background signal where the screen shows it: moved by the window's shift, from the
    // page's first time to its last; under the signal's own curve, as on the screen, so that the
    // thin grey line never covers the recorded one.
    if (!k.hintergrundPfad.empty() && hatAnfang)
      HintergrundZeichnen(p, k, b, start - anfang, letzteMs - anfang);
    KurveZeichnen(p, k, b, s.ersterSatz, s.letzterSatz - s.ersterSatz + 1);
    if (e_.cbBeschriftungenDrucken) KommentareZeichnen(p, k, b, start - ursprung_, letzteMs - ursprung_);
  }
  p.restore();
}

void DruckDokument::BandZeichnen(QPainter& p, const Band& b) {
  const DruckGeometrie& g = geo_;
  if (!e_.cbRasterDrucken) {
    p.setPen(QPen(Qt::black, 0));
    RechteckZeichnen(p, g.signalFlaeche.links - 1, b.oben - 1, g.signalFlaeche.rechts + 1, b.unten + 1);
    return;
  }
  p.setPen(QPen(Farbe(e_.dwRasterFarbe), 0));
  for (int i = 0;; ++i) {
    const int y = b.oben + static_cast<int>(i * g.pixelProMm);
    if (y >= b.unten || g.pixelProMm <= 0) break;
    p.drawLine(g.raender.links, y, g.raender.rechts, y);
  }
  p.drawLine(g.raender.links, b.unten, g.raender.rechts, b.unten);
  for (int i = 0;; ++i) {
    const int x = g.raender.links + static_cast<int>(i * g.pixelProMm);
    if (x > g.raender.rechts || g.pixelProMm <= 0) break;
    p.drawLine(x, b.oben, x, b.unten);
  }
  p.drawLine(g.raender.rechts, b.oben, g.raender.rechts, b.unten);
  p.setPen(QPen(Qt::black, 0));
}

// One curve on a page: samples placed at x = signal area left + trunc(r / ms per pixel) (r from
// the page's left edge, see signale::ZeitlinienR), joined by steps, the pen lifted at a pause
// marker and where time runs backwards, close samples at one height thinned out.
class DruckDokument::KurvenZug {
 public:
  KurvenZug(const DruckDokument& d, const DruckKurve& k, const Band& b, bool hintergrund)
      : d_(d), k_(k), hintergrund_(hintergrund) {
    staerke_ = hintergrund ? 1 : d.e_.iLinienStaerke;
    oben_ = b.oben;
    unten_ = k.bit ? b.unten - 1 : b.unten;
    spanne_ = k.maximum - k.minimum;
    skala_ = spanne_ != 0 ? (b.unten - b.oben) / spanne_ : 0;
    links_ = d.geo_.signalFlaeche.links;
    rechts_ = d.geo_.signalFlaeche.rechts;
    maxX_ = links_;
  }
  void Pause() { offen_ = false; }
  // False when r lies right of the signal area: the curve ends there.
  bool Punkt(std::int64_t r, std::uint32_t roh) {
    const double px = static_cast<double>(r) / d_.msProPixel_;
    if (px > rechts_ - links_) return false;
    const int nx = links_ + static_cast<int>(px);
    const int ny = Y(roh);
    // Time running backwards lifts the pen.
    if (nx < maxX_) {
      offen_ = false;
      return true;
    }
    if (offen_ && ny == ly_ && nx - lx_ < 5) return true;  // the same height within 5 px: thinned out
    if (!offen_) {
      linie_.moveTo(nx, ny);
      offen_ = true;
    } else {
      linie_.lineTo(nx, ly_);
      linie_.lineTo(nx, ny);
    }
    lx_ = nx;
    ly_ = ny;
    maxX_ = nx;
    if (d_.e_.cbMesspunkteDrucken && !hintergrund_) punkte_.emplace_back(nx, ny);
    return true;
  }
  // The print line width and the signal's colour; a background signal thin and grey. Without
  // colour printing foreground curves are black.
  void Zeichnen(QPainter& p) const {
    std::uint32_t farbe = d_.e_.cbFarbdruck ? k_.farbe : 0;
    if (hintergrund_) farbe = d_.e_.cbFarbdruck ? k_.hintergrundFarbe : 0x00C0C0C0;
    // A page drawn scaled down (the preview) keeps every curve at least one pixel of its target
    // wide and solid, as a PDF viewer or a printer shows a line thinner than its dots: a printer's
    // 5-dot pen would otherwise become a faint half-pixel line on the screen.
    const double massstab = std::abs(p.worldTransform().m11());
    const double breite = massstab > 0 && staerke_ * massstab < 1.0 ? 1.0 / massstab : staerke_;
    QPen stift(Farbe(farbe), breite);
    stift.setCapStyle(Qt::FlatCap);
    stift.setJoinStyle(Qt::MiterJoin);
    p.setPen(stift);
    p.setBrush(Qt::NoBrush);
    p.drawPath(linie_);
    // Four pixels left above each measuring point, red in colour prints, else grey.
    const QColor punktFarbe = d_.e_.cbFarbdruck ? QColor(255, 0, 0) : QColor(0x80, 0x80, 0x80);
    for (const QPoint& q : punkte_) p.fillRect(q.x() - 1, q.y() - 3, 2, 2, punktFarbe);
    p.setPen(QPen(Qt::black, 0));
  }

 private:
  int Y(std::uint32_t roh) const {
    if (k_.bit) return (roh & 1) ? oben_ + staerke_ - 1 : unten_;
    if (spanne_ == 0) return unten_ - (unten_ - oben_) / 2;
    const double z = k_.zahl ? k_.zahl(roh) : static_cast<double>(roh);
    return std::clamp(static_cast<int>(unten_ - (z - k_.minimum) * skala_), oben_, unten_);
  }

  const DruckDokument& d_;
  const DruckKurve& k_;
  bool hintergrund_;
  int staerke_ = 1, oben_ = 0, unten_ = 0, links_ = 0, rechts_ = 0;
  double spanne_ = 0, skala_ = 0;
  QPainterPath linie_;
  std::vector<QPoint> punkte_;  // measuring points
  bool offen_ = false;
  int lx_ = 0, ly_ = 0, maxX_ = 0;
};

void DruckDokument::KurveZeichnen(QPainter& p, const DruckKurve& k, const Band& b, std::uint32_t erster,
                                  std::uint32_t anzahl) {
  signale::GraScanner scanner(k.graPfad);
  const signale::GraSaetze satz = scanner.Lesen(erster, anzahl);
  if (satz.Leer()) return;
  KurvenZug zug(*this, k, b, false);
  bool hatStart = false;
  std::uint32_t startMs = 0;
  for (std::uint32_t i = 0; i < satz.Anzahl(); ++i) {
    if (satz.Pause(i)) {
      zug.Pause();
      continue;
    }
    // x from the first drawn sample's time; a time before it lies far right and ends the curve
    // like the area's right edge does.
    const std::uint32_t t = satz.ZeitMs(i);
    if (!hatStart) {
      startMs = t;
      hatStart = true;
    }
    std::int64_t r = 0;
    signale::ZeitlinienR(static_cast<std::uint32_t>(t - startMs), 0, false, 0, r);
    if (!zug.Punkt(r, satz.Wert(i))) break;
  }
  zug.Zeichnen(p);
}

void DruckDokument::HintergrundZeichnen(QPainter& p, const DruckKurve& k, const Band& b, std::uint32_t vonRel,
                                        std::uint32_t bisRel) {
  // The background file's times count from its own first record, as on the screen.
  std::uint32_t anfang = 0;
  if (!DateiAnfang(k.hintergrundPfad, anfang)) return;
  const std::int64_t verschiebung = k.hintergrundVerschiebungMs;
  const std::int64_t ab = std::max<std::int64_t>(0, static_cast<std::int64_t>(vonRel) - verschiebung);
  std::uint32_t erster = 0;
  if (ab > 0xFFFFFFFFll || !signale::GraDateiIndexZuZeitBinaer(k.hintergrundPfad, static_cast<std::uint32_t>(ab), erster))
    return;
  const std::int64_t spanne = static_cast<std::int64_t>(bisRel) - vonRel;
  KurvenZug zug(*this, k, b, true);
  signale::GraScanner scanner(k.hintergrundPfad);
  scanner.Durchlaufen(
      [&](const signale::GraSaetze& satz) {
        for (std::uint32_t i = 0; i < satz.Anzahl(); ++i) {
          if (satz.Pause(i)) {
            zug.Pause();
            continue;
          }
          std::int64_t r = 0;
          const std::uint32_t rel = satz.ZeitMs(i) - anfang;
          if (!signale::ZeitlinienR(rel, vonRel, true, verschiebung, r)) continue;
          // Nothing after the page's last time.
          if (r > spanne || !zug.Punkt(r, satz.Wert(i))) return false;
        }
        return true;
      },
      erster);
  zug.Zeichnen(p);
}

void DruckDokument::KommentareZeichnen(QPainter& p, const DruckKurve& k, const Band& b, std::uint32_t tErster,
                                      std::uint32_t tLetzter) {
  const int lh = geo_.zeilenHoehe;
  const int cw = geo_.zeichenBreite;
  const QFont druckSchrift = p.font();
  for (const DruckKommentar& c : k.kommentare) {
    if (c.zeitMs < tErster || c.zeitMs > tLetzter) continue;
    // In a colour print the box shows the label's own font and colours; otherwise black on white
    // in the print font.
    QFont schrift = druckSchrift;
    if (e_.cbFarbdruck && !c.schriftFamilie.empty() && c.schriftPunkte > 0) {
      schrift = QFont(QString::fromStdString(c.schriftFamilie));
      schrift.setPointSizeF(c.schriftPunkte);
      schrift.setBold(c.fett);
      schrift.setItalic(c.kursiv);
    }
    p.setFont(schrift);
    const QFontMetrics fm(schrift, p.device());
    const double rel = c.relHoehe > 1.0 ? 0.0 : c.relHoehe;
    const int y = b.oben - 2 * lh + static_cast<int>((b.unten - b.oben) * rel);
    const int x = geo_.signalFlaeche.links + static_cast<int>((c.zeitMs - tErster) / msProPixel_);
    const QString text = QString::fromStdString(c.text);
    const int breite = cw + fm.horizontalAdvance(text);
    int links = x;
    if (links + breite > geo_.signalFlaeche.rechts) links = geo_.signalFlaeche.rechts - breite;
    const QRect kasten(links, y, breite, lh);
    if (e_.cbFarbdruck) {
      p.fillRect(kasten, Farbe(c.farbe));
      p.setPen(QPen(Farbe(c.textFarbe), 0));
    } else {
      p.fillRect(kasten, Qt::white);
      p.setPen(QPen(Qt::black, 0));
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(kasten);
    p.drawText(QRect(links + cw / 2, y, breite, lh), Qt::AlignLeft | Qt::AlignTop, text);
    // The tick: three one-pixel lines from the box's bottom one line down to the anchor's height.
    for (int d = 0; d < 3; ++d) p.drawLine(x + d, y + lh, x + d, y + 2 * lh);
  }
  p.setFont(druckSchrift);
  p.setPen(QPen(Qt::black, 0));
}

void DruckDokument::FussZeileZeichnen(QPainter& p, int oben, int seite) {
  FussWerte w = fuss_;
  w.seite = seite;
  w.seitenAnzahl = Seitenanzahl();
  const std::vector<Platzhalter> liste = PlatzhalterListe(w);
  const int lh = geo_.zeilenHoehe;
  const auto spalten = FussSpalten(geo_, oben);
  const std::array<const std::array<std::string, kFussZeilenMax>*, 3> texte = {&e_.FussZeileLinks, &e_.FussZeileMitte,
                                                                              &e_.FussZeileRechts};
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(Qt::NoBrush);
  for (int c = 0; c < 3; ++c) {
    const Rechteck& r = spalten[c];
    if (e_.bLogoDrucken && e_.iLogoPosition == c && !logo_.isNull()) {
      p.drawImage(QRect(r.links, r.oben, r.Breite(), r.Hoehe()), logo_);
      continue;
    }
    RechteckZeichnen(p, r.links, r.oben, r.rechts, r.unten);
    for (int i = 0; i < e_.iAnzahlFussZeilen; ++i) {
      const std::string z = PlatzhalterErsetzen((*texte[c])[i], liste);
      p.drawText(QRect(r.links, oben + i * lh + lh / 2, r.Breite(), lh), Qt::AlignHCenter | Qt::TextSingleLine,
                 QString::fromStdString(z));
    }
  }
}

void DruckDokument::ZeitachseZeichnen(QPainter& p, std::uint32_t startSek, std::uint16_t startMs) {
  const int lh = geo_.zeilenHoehe;
  const int oben = geo_.raender.oben;
  p.setPen(QPen(Qt::black, 0));
  p.drawLine(geo_.raender.links, oben, geo_.raender.rechts, oben);
  const QFontMetrics fm(p.font(), p.device());
  for (const Tick& t : ZeitachsenTicks(geo_, 0, msProPixel_)) {
    p.drawLine(t.x, oben, t.x, oben + (t.lang ? lh : lh / 2));
    if (!t.mitText) continue;
    // Seconds of the tick: the page's first second plus the offset, counted from its milliseconds.
    const std::uint32_t sek = startSek + (startMs + t.relMs) / 1000;
    const QString text = QString::fromStdString(ZeitText(sek, t.mitDatum));
    const int breite = fm.horizontalAdvance(text);
    const int y = oben + lh + lh / 5 + t.zeile * lh;
    p.drawText(QRect(t.x - breite / 2, y, breite + 1, lh), Qt::AlignLeft | Qt::AlignTop, text);
  }
}

}  // namespace analyse
