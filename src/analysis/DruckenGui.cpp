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
  schriftPunkte_ = 7;
}

void DruckDokument::GeometrieSetzen(const DruckGeometrie& g, double msProPixel, int schriftPunkte) {
  geo_ = g;
  msProPixel_ = msProPixel > 0 ? msProPixel : 1.0;
  schriftPunkte_ = schriftPunkte;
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

void DruckDokument::SeiteZeichnen(QPainter& p, int seite) {
  if (seite < 0 || seite >= Seitenanzahl()) return;
  const DruckSeite& s = seiten_[seite];
  if (s.letzterSatz >= endeGeladen_) BlockLaden(s.ersterSatz);
  p.save();
  p.setFont(DruckSchrift(schriftPunkte_));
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
    const DruckKurve& k = kurven_[i];
    const Band& b = baender_[i];
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(geo_.raender.links, b.oben - geo_.zeilenHoehe, geo_.raender.Breite(), geo_.zeilenHoehe),
               Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(k.titel));
    BandZeichnen(p, b);
    if (!hatStart) continue;
    const std::uint32_t schwarz = 0;
    KurveZeichnen(p, k.graPfad, k, b, s, start, e_.cbFarbdruck ? k.farbe : schwarz);
    if (!k.hintergrundPfad.empty())
      KurveZeichnen(p, k.hintergrundPfad, k, b, s, start, e_.cbFarbdruck ? k.hintergrundFarbe : schwarz);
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
                                  const DruckSeite& s, std::uint32_t startMs, std::uint32_t farbe) {
  signale::GraScanner scanner(pfad);
  const signale::GraSaetze satz = scanner.Lesen(s.ersterSatz, s.letzterSatz - s.ersterSatz + 1);
  if (satz.Leer()) return;
  const double spanne = k.maximum - k.minimum;
  const auto y = [&](std::uint32_t roh) {
    const double z = k.zahl ? k.zahl(roh) : static_cast<double>(roh);
    if (k.bit) return (roh & 1) ? b.oben + 1 : b.unten - 1;
    if (spanne <= 0) return (b.oben + b.unten) / 2;
    const double a = std::clamp((z - k.minimum) / spanne, 0.0, 1.0);
    return b.unten - static_cast<int>(a * (b.unten - b.oben));
  };
  const int links = geo_.signalFlaeche.links;
  const int rechts = geo_.signalFlaeche.rechts;
  const auto x = [&](std::uint32_t t) {
    const double px = (static_cast<double>(static_cast<std::int32_t>(t - startMs))) / msProPixel_;
    return static_cast<int>(std::clamp(links + px, double(links), double(rechts)));
  };
  QPen stift(Farbe(farbe), e_.iLinienStaerke);
  stift.setCapStyle(Qt::FlatCap);
  stift.setJoinStyle(Qt::MiterJoin);
  p.setPen(stift);
  p.save();
  p.setClipRect(QRect(links, b.oben - e_.iLinienStaerke, rechts - links + 1, b.unten - b.oben + 2 * e_.iLinienStaerke));
  QPainterPath pfadLinie;
  bool offen = false;
  int lx = 0, ly = 0;
  for (std::uint32_t i = 0; i < satz.Anzahl(); ++i) {
    if (satz.Pause(i)) {
      offen = false;  // a pause breaks the curve
      continue;
    }
    const int nx = x(satz.ZeitMs(i));
    const int ny = y(satz.Wert(i));
    if (!offen) {
      pfadLinie.moveTo(nx, ny);
      offen = true;
    } else {
      pfadLinie.lineTo(nx, ly);
      pfadLinie.lineTo(nx, ny);
    }
    lx = nx;
    ly = ny;
    if (e_.cbMesspunkteDrucken) {
      pfadLinie.addRect(nx - 1, ny - 1, 2, 2);
      pfadLinie.moveTo(nx, ny);
    }
  }
  (void)lx;
  p.drawPath(pfadLinie);
  p.restore();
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
