#include "Druck.h"

#include <algorithm>
#include <cmath>

#include "Einstellungen.h"
#include "GraScanner.h"

namespace analyse {

std::string Kuerzen(const std::string& text, std::size_t n) {
  if (text.size() <= n) return text;
  std::size_t ende = n;
  // Step back over continuation bytes so that no character is cut in half.
  while (ende > 0 && (static_cast<unsigned char>(text[ende]) & 0xC0) == 0x80) --ende;
  return text.substr(0, ende);
}

void DruckEinstellungen::Begrenzen() {
  for (auto* spalte : {&FussZeileLinks, &FussZeileMitte, &FussZeileRechts})
    for (auto& z : *spalte) z = Kuerzen(z, kFussZeileLaenge);
  iAnzahlFussZeilen = std::clamp(iAnzahlFussZeilen, 1, kFussZeilenMax);
  iLinienStaerke = std::clamp(iLinienStaerke, 1, kLinienStaerkeMax);
  iLogoPosition = std::clamp(iLogoPosition, 0, 2);
  // Margins, heights and the gap are millimetres on paper: a negative figure would put a band or
  // the footer outside the page.
  for (std::int32_t* mm : {&eRandOben, &eRandUnten, &eRandLinks, &eRandRechts, &iAbstandZwischenSignalen})
    *mm = std::clamp(*mm, 0, 1000);
  iHoeheBitSignale = std::clamp(iHoeheBitSignale, 1, 1000);
  iHoeheDigitaleSignale = std::clamp(iHoeheDigitaleSignale, 1, 1000);
}

DruckEinstellungen& Druckeinstellungen() {
  static DruckEinstellungen e;
  return e;
}

namespace {

// The stored value's leading decimal digits (no sign), 0 when there are none.
std::int64_t Ziffern(const std::string& w) {
  std::int64_t n = 0;
  for (char c : w) {
    if (c < '0' || c > '9') break;
    n = std::min<std::int64_t>(n * 10 + (c - '0'), 0xFFFFFFFFll);
  }
  return n;
}

struct Feld {
  const char* name;
  enum Art { Flag, Zahl, Farbe, Logo } art;
  void* ziel;
};

std::vector<Feld> FelderVorne(DruckEinstellungen& e) {
  return {{"cbBeschriftungenDrucken", Feld::Flag, &e.cbBeschriftungenDrucken},
          {"cbMesspunkteDrucken", Feld::Flag, &e.cbMesspunkteDrucken},
          {"cbFarbdruck", Feld::Flag, &e.cbFarbdruck},
          {"cbZeitlinieDrucken", Feld::Flag, &e.cbZeitlinieDrucken},
          {"cbRasterDrucken", Feld::Flag, &e.cbRasterDrucken},
          {"dwRasterFarbe", Feld::Farbe, &e.dwRasterFarbe},
          {"iLinienStaerke", Feld::Zahl, &e.iLinienStaerke},
          {"eRandOben", Feld::Zahl, &e.eRandOben},
          {"eRandUnten", Feld::Zahl, &e.eRandUnten},
          {"eRandLinks", Feld::Zahl, &e.eRandLinks},
          {"eRandRechts", Feld::Zahl, &e.eRandRechts}};
}

std::vector<Feld> FelderHinten(DruckEinstellungen& e) {
  return {{"iAnzahlFussZeilen", Feld::Zahl, &e.iAnzahlFussZeilen},
          {"iHoeheBitSignale", Feld::Zahl, &e.iHoeheBitSignale},
          {"iHoeheDigitaleSignale", Feld::Zahl, &e.iHoeheDigitaleSignale},
          {"iAbstandZwischenSignalen", Feld::Zahl, &e.iAbstandZwischenSignalen},
          {"bLogoDrucken", Feld::Logo, &e.bLogoDrucken},
          {"iLogoPosition", Feld::Zahl, &e.iLogoPosition}};
}

void FeldLesen(const Feld& f, const std::string& w) {
  switch (f.art) {
    case Feld::Flag: *static_cast<bool*>(f.ziel) = w[0] == '1'; break;
    case Feld::Logo: *static_cast<bool*>(f.ziel) = core::DezimalZahlLesen(w) != 0; break;
    case Feld::Farbe: *static_cast<std::uint32_t*>(f.ziel) = static_cast<std::uint32_t>(Ziffern(w)); break;
    case Feld::Zahl:
      // Unsigned text as written; what lies past the i32 range wraps as it did when written.
      *static_cast<std::int32_t*>(f.ziel) = static_cast<std::int32_t>(static_cast<std::uint32_t>(Ziffern(w)));
      break;
  }
}

std::string FeldText(const Feld& f) {
  switch (f.art) {
    case Feld::Flag:
    case Feld::Logo: return *static_cast<bool*>(f.ziel) ? "1" : "0";
    case Feld::Farbe: return std::to_string(*static_cast<std::uint32_t*>(f.ziel));
    case Feld::Zahl: return std::to_string(static_cast<std::uint32_t>(*static_cast<std::int32_t*>(f.ziel)));
  }
  return "";
}

std::string FussSchluessel(const char* spalte, int n) { return std::string(spalte) + std::to_string(n); }

}  // namespace

void DruckEinstellungenLaden() {
  DruckEinstellungen& e = Druckeinstellungen();
  e = DruckEinstellungen{};
  std::string w;
  for (const auto& liste : {FelderVorne(e), FelderHinten(e)})
    for (const Feld& f : liste)
      if (core::LetzteEinstellungLesen(f.name, w) && !w.empty()) FeldLesen(f, w);
  for (int n = 0; n < kFussZeilenMax; ++n) {
    if (core::LetzteEinstellungLesen(FussSchluessel("FussZeileLinks", n), w) && !w.empty()) e.FussZeileLinks[n] = w;
    if (core::LetzteEinstellungLesen(FussSchluessel("FussZeileRechts", n), w) && !w.empty()) e.FussZeileRechts[n] = w;
    if (core::LetzteEinstellungLesen(FussSchluessel("FussZeileMitte", n), w) && !w.empty()) e.FussZeileMitte[n] = w;
  }
  if (e.iLinienStaerke < 1) e.iLinienStaerke = 1;
  e.Begrenzen();
}

void DruckEinstellungenSpeichern() {
  DruckEinstellungen& e = Druckeinstellungen();
  e.Begrenzen();
  for (const Feld& f : FelderVorne(e)) core::LetzteEinstellungSchreiben(f.name, FeldText(f));
  for (int n = 0; n < kFussZeilenMax; ++n) {
    core::LetzteEinstellungSchreiben(FussSchluessel("FussZeileLinks", n), e.FussZeileLinks[n]);
    core::LetzteEinstellungSchreiben(FussSchluessel("FussZeileRechts", n), e.FussZeileRechts[n]);
    core::LetzteEinstellungSchreiben(FussSchluessel("FussZeileMitte", n), e.FussZeileMitte[n]);
  }
  for (const Feld& f : FelderHinten(e)) core::LetzteEinstellungSchreiben(f.name, FeldText(f));
}

// ---- Geometry

void FlaechenBerechnen(DruckGeometrie& g, const DruckEinstellungen& e) {
  g.fussHoehe = static_cast<int>((e.iAnzahlFussZeilen + 1) * g.pixelProMm * 3.0);
  g.nutzHoehe = g.raender.unten - g.raender.oben - g.fussHoehe;
  g.signalFlaeche = {g.raender.links, g.raender.oben + static_cast<int>(g.pixelProMm * 15), g.raender.rechts,
                     g.raender.unten - g.fussHoehe};
}

DruckGeometrie GeometrieBerechnen(const GeraeteMasse& m, const DruckEinstellungen& e, double pixelProMm) {
  const int mmB = m.breiteMm > 0 ? m.breiteMm : 1;
  const int mmH = m.hoeheMm > 0 ? m.hoeheMm : 1;
  const int physB = m.physBreite > 0 ? m.physBreite : m.breitePx;
  const int physH = m.physHoehe > 0 ? m.physHoehe : m.hoehePx;
  DruckGeometrie g;
  g.seite = {0, 0, physB, physH};
  g.druckbar = {m.versatzX, m.versatzY, physB - m.versatzX, physH - m.versatzY};
  const auto px = [](std::int64_t mm, int res, int size) { return static_cast<int>(mm * res / size); };
  g.raender = {px(e.eRandLinks, m.breitePx, mmB) - m.versatzX, px(e.eRandOben, m.hoehePx, mmH) - m.versatzY,
               physB - px(e.eRandRechts, m.breitePx, mmB) - m.versatzX,
               physH - px(e.eRandUnten, m.hoehePx, mmH) - m.versatzY};
  g.pixelProMm = pixelProMm > 0 ? pixelProMm : static_cast<double>(m.breitePx) / mmB;
  g.zeilenHoehe = m.zeilenHoehe;
  g.zeichenBreite = m.zeichenBreite;
  FlaechenBerechnen(g, e);
  return g;
}

DruckGeometrie GeometrieSkalieren(const DruckGeometrie& g, double skala, double pixelProMm, int zeilenHoehe,
                                  int zeichenBreite, const DruckEinstellungen& e) {
  const auto s = [skala](const Rechteck& r) {
    return Rechteck{static_cast<int>(r.links * skala), static_cast<int>(r.oben * skala),
                    static_cast<int>(r.rechts * skala), static_cast<int>(r.unten * skala)};
  };
  DruckGeometrie v = g;
  v.seite = s(g.seite);
  v.druckbar = s(g.druckbar);
  v.raender = s(g.raender);
  v.pixelProMm = pixelProMm;
  v.zeilenHoehe = zeilenHoehe;
  v.zeichenBreite = zeichenBreite;
  FlaechenBerechnen(v, e);
  return v;
}

// ---- Bands

bool IstBitOperand(std::uint16_t k) { return k == 0x0001 || k == 0x1001 || k == 0x2001 || k == 0x7001; }

std::vector<Band> BaenderAnordnen(const std::vector<bool>& istBit, const DruckGeometrie& g,
                                  const DruckEinstellungen& e, std::vector<int>& letzteSignale) {
  const int abstand = static_cast<int>(e.iAbstandZwischenSignalen * g.pixelProMm);
  std::vector<Band> baender;
  letzteSignale.assign(1, -1);
  for (std::size_t i = 0; i < istBit.size(); ++i) {
    const int hoehe = static_cast<int>((istBit[i] ? e.iHoeheBitSignale : e.iHoeheDigitaleSignale) * g.pixelProMm);
    Band b;
    b.oben = baender.empty() ? g.signalFlaeche.oben : baender.back().unten + abstand;
    b.unten = b.oben + hoehe;
    b.vertikaleSeite = static_cast<int>(letzteSignale.size()) - 1;
    // The first band of a page stays even when it is taller than the area: it could fit nowhere.
    if (b.unten > g.signalFlaeche.unten && letzteSignale.back() >= 0) {
      b.oben = g.signalFlaeche.oben;
      b.unten = b.oben + hoehe;
      letzteSignale.push_back(-1);
      ++b.vertikaleSeite;
    }
    letzteSignale.back() = static_cast<int>(i);
    baender.push_back(b);
  }
  if (letzteSignale.back() < 0) letzteSignale.clear();
  return baender;
}

// ---- Page table

namespace {

class Seitenschnitt {
 public:
  Seitenschnitt(int breite, double msProPixel, const std::vector<int>& letzte, std::vector<DruckSeite>& seiten)
      : letzte_(letzte), seiten_(seiten) {
    // A record fits while trunc(difference / ms per pixel) <= width: the largest such
    // difference, found once, so the scan compares integers.
    const double ms = msProPixel > 0 ? msProPixel : 1.0;
    const auto passt = [&](double d) { return std::trunc(d / ms) <= breite; };
    double d = std::floor((breite + 1.0) * ms);
    if (d > 4294967295.0) d = 4294967295.0;
    while (d > 0 && !passt(d)) --d;
    while (d < 4294967295.0 && passt(d + 1)) ++d;
    grenze_ = passt(d) ? static_cast<std::uint32_t>(d) : 0;
    keineZeit_ = !passt(0);
  }

  // One record of the first signal, in file order from the page table's base on.
  void Satz(std::uint64_t k, bool pause, std::uint32_t t) {
    if (!begonnen_) {
      s_ = k;
      begonnen_ = true;
    }
    bool passt = k - s_ + 5 < 30000;
    // A pause marker carries no time: it neither ends a page nor starts its time scale.
    if (passt && !pause && hatStart_) passt = !keineZeit_ && t - startZeit_ <= grenze_;
    if (!passt) {
      Hinzufuegen(s_, k - 1);
      s_ = k;
      hatStart_ = false;
    }
    if (!pause && !hatStart_) {
      startZeit_ = t;
      hatStart_ = true;
    }
  }
  // Records [von, Anzahl) of a block, as Satz() one by one would take them: the records that
  // stay on the current page are passed over in a tight loop, only a page's first record and
  // the one that ends it take the general step.
  void Block(const signale::GraSaetze& b, std::uint32_t von) {
    const std::uint32_t n = b.Anzahl();
    const std::uint64_t erster = b.ErsterIndex();
    const std::uint8_t* d = b.Daten();
    std::uint32_t i = von;
    while (i < n) {
      if (begonnen_ && hatStart_ && !keineZeit_) {
        // Satz() cuts at k - s + 5 >= 30000, that is at k = s + 29995.
        const std::uint64_t limit = s_ + 29995;
        const std::uint32_t ende =
            erster + n <= limit ? n : static_cast<std::uint32_t>(limit > erster + i ? limit - erster : i);
        const std::uint32_t start = startZeit_;
        const std::uint32_t grenze = grenze_;
        std::uint32_t j = i;
        for (; j < ende; ++j) {
          const std::uint8_t* r = d + std::size_t{j} * signale::kSatzGroesse;
          const std::uint32_t sek = signale::U32Lesen(r);
          const std::uint32_t t = sek * 1000u + signale::U16Lesen(r + 4);
          if (sek != signale::kPauseSekunden && t - start > grenze) break;
        }
        i = j;
        if (i >= n) break;
      }
      Satz(erster + i, b.Pause(i), b.Pause(i) ? 0 : b.ZeitMs(i));
      ++i;
    }
  }
  void Abschluss(std::uint64_t letzter) {
    if (begonnen_) Hinzufuegen(s_, letzter);
  }
  std::uint64_t Anfang() const { return s_; }

 private:
  void Hinzufuegen(std::uint64_t von, std::uint64_t bis) {
    for (std::size_t v = 0; v < letzte_.size(); ++v) {
      DruckSeite p;
      p.ersterSatz = static_cast<std::uint32_t>(von);
      p.letzterSatz = static_cast<std::uint32_t>(bis);
      p.erstesSignal = v == 0 ? 0 : static_cast<std::uint32_t>(letzte_[v - 1] + 1);
      p.letztesSignal = static_cast<std::uint32_t>(letzte_[v]);
      seiten_.push_back(p);
    }
  }

  std::uint32_t grenze_ = 0;
  bool keineZeit_ = false;
  const std::vector<int>& letzte_;
  std::vector<DruckSeite>& seiten_;
  bool begonnen_ = false;
  std::uint64_t s_ = 0;
  bool hatStart_ = false;
  std::uint32_t startZeit_ = 0;
};

}  // namespace

bool SeitentabelleErstellen(const std::string& graPfad, std::uint32_t vonMs, std::uint32_t bisMs, int breite,
                            double msProPixel, const std::vector<int>& letzteSignale,
                            std::vector<DruckSeite>& seiten, const std::function<bool(int)>& weiter) {
  seiten.clear();
  signale::GraScanner scanner(graPfad);
  if (!scanner.Offen()) return false;
  const std::uint64_t n = scanner.SatzAnzahl();
  if (n == 0 || letzteSignale.empty()) return true;

  Seitenschnitt schnitt(breite, msProPixel, letzteSignale, seiten);
  bool hatT0 = false;
  std::uint32_t t0 = 0;
  // The base: the record before the first one at or after the start time (record 0 for "from
  // the beginning"). Until it is known, the last record seen is kept so the base can be fed.
  bool basisGefunden = vonMs == 0;
  bool hatVorigen = false;
  std::uint64_t vorigerIndex = 0;
  bool vorigerPause = false;
  std::uint32_t vorigeZeit = 0;
  // The end: the first record at or after the end time; 0 = to the end of the file.
  std::uint64_t endeIndex = 0;
  bool endeGesucht = bisMs != 0;
  bool fertig = false;
  int letzterProzent = -1;

  const bool ok = scanner.Durchlaufen([&](const signale::GraSaetze& b) {
    for (std::uint32_t i = 0; i < b.Anzahl(); ++i) {
      // Without an end time, once the base is known, every further record only feeds the pages.
      if (basisGefunden && bisMs == 0) {
        schnitt.Block(b, i);
        break;
      }
      const std::uint64_t k = b.Index(i);
      const bool pause = b.Pause(i);
      const std::uint32_t t = pause ? 0 : b.ZeitMs(i);
      if (!pause && !hatT0) {
        t0 = t;
        hatT0 = true;
      }
      const std::uint32_t rel = t - t0;
      if (endeGesucht && !pause && rel >= bisMs) {
        endeIndex = k;
        endeGesucht = false;
      }
      if (!basisGefunden) {
        if (pause || rel < vonMs) {
          hatVorigen = true;
          vorigerIndex = k;
          vorigerPause = pause;
          vorigeZeit = t;
          continue;
        }
        basisGefunden = true;
        if (k > 0 && hatVorigen) schnitt.Satz(vorigerIndex, vorigerPause, vorigeZeit);
      }
      if (endeIndex != 0 && k > endeIndex) {
        schnitt.Abschluss(k);
        fertig = true;
        return false;
      }
      schnitt.Satz(k, pause, t);
    }
    if (weiter) {
      const int p = static_cast<int>((b.Index(b.Anzahl() - 1) + 1) * 100 / n);
      if (p != letzterProzent) {
        letzterProzent = p;
        if (!weiter(p)) return false;
      }
    }
    return true;
  });
  if (fertig) return true;
  if (!ok) {
    seiten.clear();
    return false;
  }
  if (basisGefunden) schnitt.Abschluss(n - 1);
  return true;
}

// ---- Footer

std::vector<Platzhalter> PlatzhalterListe(const FussWerte& w) {
  const std::string seite = std::to_string(w.seite + 1);
  const std::string anzahl = std::to_string(w.seitenAnzahl);
  return {{"{Seite}", seite},
          {"{Page}", seite},
          {"{Seitenanzahl}", anzahl},
          {"{Pagecount}", anzahl},
          {"{Datum}", w.datum},
          {"{Date}", w.datum},
          {"{Uhrzeit}", w.uhrzeit},
          {"{Time}", w.uhrzeit},
          {"{Projektpfad}", w.projektPfad},
          {"{Projectpath}", w.projektPfad},
          {"{Projekt}", w.projekt},
          {"{Project}", w.projekt},
          {"{Aufzeichnungsart}", w.aufzeichnungsart},
          {"{Recordingtype}", w.aufzeichnungsart},
          {"{Signaldauer}", w.signaldauer},
          {"{Signalduration}", w.signaldauer}};
}

std::string PlatzhalterErsetzen(const std::string& zeile, const std::vector<Platzhalter>& liste) {
  std::string z = Kuerzen(zeile, kFussPufferLaenge);
  if (z.find("__") == std::string::npos && z.find('{') == std::string::npos) return z;
  for (const Platzhalter& p : liste) {
    const std::size_t pos = z.find(p.schluessel);
    if (pos != std::string::npos) z.replace(pos, p.schluessel.size(), p.wert);
  }
  return Kuerzen(z, kFussPufferLaenge);
}

std::array<Rechteck, 3> FussSpalten(const DruckGeometrie& g, int oben) {
  const int links = g.raender.links;
  const double breite = g.raender.rechts - links;
  const int unten = g.raender.unten;
  const int mitteLinks = static_cast<int>(links + breite * 0.25);
  return {Rechteck{links, oben, static_cast<int>(links + breite * 0.25 - g.zeichenBreite / 2.0), unten},
          Rechteck{mitteLinks, oben, mitteLinks + static_cast<int>(breite * 0.5), unten},
          Rechteck{static_cast<int>(links + breite * 0.75 + g.zeichenBreite / 2.0), oben, g.raender.rechts, unten}};
}

// ---- Texts of a signal

namespace {
std::string OperandText(const std::string& operand, std::uint16_t dbNr) {
  if (!operand.empty() && operand[0] == 'D') return "DB" + std::to_string(dbNr) + "." + operand;
  return operand;
}
}  // namespace

std::string DruckListenText(const std::string& operand, std::uint16_t dbNr, const std::string& symbol) {
  std::string t = OperandText(operand, dbNr);
  if (!symbol.empty()) t += " (" + symbol + " )";
  return t;
}

std::string DruckTitel(const std::string& operand, std::uint16_t dbNr, const std::string& symbol,
                       const std::string& einheit, bool boolTyp, const std::string& min, const std::string& max) {
  std::string t = OperandText(operand, dbNr);
  if (!symbol.empty()) t += "-\"" + symbol + "\"";
  if (!einheit.empty()) t += "-" + einheit;
  t += boolTyp ? " (BOOL)" : " " + min + "," + max;
  return t;
}

// ---- Time axis

std::vector<Tick> ZeitachsenTicks(const DruckGeometrie& g, std::uint32_t t0, double msProPixel) {
  std::vector<Tick> ticks;
  const int abstand = 2 * g.zeilenHoehe;
  if (abstand <= 0) return ticks;
  int label = 0;
  for (int i = 0; i <= 1000; ++i) {
    const int x = g.raender.links + i * abstand;
    if (x > g.raender.rechts) break;
    Tick t;
    t.x = x;
    t.lang = i % 5 == 0;
    if (t.lang) {
      t.mitText = true;
      t.mitDatum = i % 4 == 0;
      t.zeile = label++ % 2;
      t.relMs = t0 + static_cast<std::uint32_t>(std::trunc(i * abstand * msProPixel));
    }
    ticks.push_back(t);
  }
  return ticks;
}

}  // namespace analyse
