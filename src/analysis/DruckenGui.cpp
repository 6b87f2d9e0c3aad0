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
    KurveZeichnen(p, k.graPfad, k, b, s.ersterSatz, s.letzterSatz - s.ersterSatz + 1, false);
    // The background signal from the same record on, as far as the page reaches.
    if (!k.hintergrundPfad.empty()) KurveZeichnen(p, k.hintergrundPfad, k, b, s.ersterSatz, kBlockSaetze, true);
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

void DruckDokument::KurveZeichnen(QPainter& p, const std::string& pfad, const DruckKurve& k, const Band& b,
                                  std::uint32_t erster, std::uint32_t anzahl, bool hintergrund) {
  signale::GraScanner scanner(pfad);
  const signale::GraSaetze satz = scanner.Lesen(erster, anzahl);
  if (satz.Leer()) return;
  // The print line width and the signal's colour; a background signal thin and grey. Without
  // colour printing foreground curves are black.
  const int staerke = hintergrund ? 1 : e_.iLinienStaerke;
  std::uint32_t farbe = e_.cbFarbdruck ? k.farbe : 0;
  if (hintergrund) farbe = e_.cbFarbdruck ? k.hintergrundFarbe : 0x00C0C0C0;
  const int oben = b.oben;
  const int unten = k.bit ? b.unten - 1 : b.unten;
  const double spanne = k.maximum - k.minimum;
  const double skala = spanne != 0 ? (b.unten - b.oben) / spanne : 0;
  const auto y = [&](std::uint32_t roh) {
    if (k.bit) return (roh & 1) ? oben + staerke - 1 : unten;
    if (spanne == 0) return unten - (unten - oben) / 2;
    const double z = k.zahl ? k.zahl(roh) : static_cast<double>(roh);
    return std::clamp(static_cast<int>(unten - (z - k.minimum) * skala), oben, unten);
  };
  const int links = geo_.signalFlaeche.links;
  const int rechts = geo_.signalFlaeche.rechts;
  QPen stift(Farbe(farbe), staerke);
  stift.setCapStyle(Qt::FlatCap);
  stift.setJoinStyle(Qt::MiterJoin);
  p.setPen(stift);
  p.setBrush(Qt::NoBrush);
  QPainterPath linie;
  std::vector<QPoint> punkte;  // measuring points
  bool hatStart = false;
  std::uint32_t startMs = 0;
  bool offen = false;
  int lx = 0, ly = 0, maxX = links;
  for (std::uint32_t i = 0; i < satz.Anzahl(); ++i) {
    // A pause marker lifts the pen.
    if (satz.Pause(i)) {
      offen = false;
      continue;
    }
    // x from the first drawn sample's time; a time before it lies far right and ends the curve
    // like the area's right edge does.
    const std::uint32_t t = satz.ZeitMs(i);
    if (!hatStart) {
      startMs = t;
      hatStart = true;
    }
    const double px = static_cast<double>(t - startMs) / msProPixel_;
    if (px > rechts - links) break;
    const int nx = links + static_cast<int>(px);
    const int ny = y(satz.Wert(i));
    // Time running backwards lifts the pen.
    if (nx < maxX) {
      offen = false;
      continue;
    }
    if (offen && ny == ly && nx - lx < 5) continue;  // the same height within 5 px: thinned out
    if (!offen) {
      linie.moveTo(nx, ny);
      offen = true;
    } else {
      linie.lineTo(nx, ly);
      linie.lineTo(nx, ny);
    }
    lx = nx;
    ly = ny;
    maxX = nx;
    if (e_.cbMesspunkteDrucken && !hintergrund) punkte.emplace_back(nx, ny);
  }
  p.drawPath(linie);
  // Four pixels left above each measuring point, red in colour prints, else grey.
  const QColor punktFarbe = e_.cbFarbdruck ? QColor(255, 0, 0) : QColor(0x80, 0x80, 0x80);
  for (const QPoint& q : punkte) p.fillRect(q.x() - 1, q.y() - 3, 2, 2, punktFarbe);
  p.setPen(QPen(Qt::black, 0));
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
