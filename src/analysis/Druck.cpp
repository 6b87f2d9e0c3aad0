#include "Druck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Brasko.h"
#include "Einstellungen.h"
#include "GraScanner.h"
#include "GraphClass.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"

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

bool PdfVollstaendig(const std::string& pfad) {
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const off_t n = std::min<off_t>(st.st_size, 1024);
    std::string ende(static_cast<std::size_t>(n), '\0');
    ok = ::pread(fd, ende.data(), ende.size(), st.st_size - n) == n && ende.find("%%EOF") != std::string::npos;
  }
  ::close(fd);
  return ok;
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

bool PlatzFuerSignale(const DruckGeometrie& g) {
  return g.signalFlaeche.Breite() > 0 && g.signalFlaeche.Hoehe() > 0;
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

// ---- Preview

Groesse VorschauFormGroesse(int physBreite, int physHoehe, bool hochformat, int hauptBreite, int hauptHoehe,
                            int leistenHoehe) {
  const double aspekt = physHoehe > 0 ? static_cast<double>(physBreite) / physHoehe : 1.0;
  Groesse g;
  if (hochformat) {
    g.hoehe = static_cast<int>(0.97 * hauptHoehe);
    g.breite = static_cast<int>(g.hoehe * aspekt + 40);
  } else {
    g.breite = static_cast<int>(0.97 * hauptBreite);
    g.hoehe = static_cast<int>(aspekt > 0 ? g.breite / aspekt + leistenHoehe + 40 : hauptHoehe);
  }
  return g;
}

Groesse VorschauFlaecheGroesse(int physBreite, int physHoehe, bool hochformat, int rahmenBreite, int rahmenHoehe) {
  const double aspekt = physHoehe > 0 ? static_cast<double>(physBreite) / physHoehe : 1.0;
  Groesse g;
  if (hochformat) {
    g.hoehe = std::max(0, rahmenHoehe - 40);
    g.breite = static_cast<int>(g.hoehe * aspekt);
  } else {
    g.breite = std::max(0, rahmenBreite - 40);
    g.hoehe = aspekt > 0 ? static_cast<int>(g.breite / aspekt) : 0;
  }
  return g;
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

// Records of one piece of the page table's work (2.5 MiB): read and tested by one thread, then cut
// when the pieces before it are.
constexpr std::uint32_t kStueckSaetze = 1u << 18;
// Two records in a row whose times differ by less than this rise steadily: over the records of
// one page (fewer than 30000) such steps add up to less than 2^31 ms, so within a run of them the
// distance from a page's start time grows with the index and the end of the page can be found by
// halving the run instead of testing every record.
constexpr std::uint32_t kStetigerSchritt = 1u << 16;

// One piece of the first signal's file as read, with the records at which the times stop rising
// steadily: a pause marker, the record after one, a step back or a jump in time.
struct Stueck {
  const std::uint8_t* daten = nullptr;  // the piece's first record
  std::uint64_t erster = 0;             // its file index
  std::uint32_t anzahl = 0;
  std::vector<std::uint32_t> unstetig;  // position << 1 | 1 for a pause marker, ascending

  // The entry of `unstetig` at or after position i; `u` walks along with i, which only grows.
  bool Unstetig(std::uint32_t i, std::size_t& u) const {
    while (u < unstetig.size() && (unstetig[u] >> 1) < i) ++u;
    return u < unstetig.size() && (unstetig[u] >> 1) == i;
  }
  bool Pause(std::uint32_t i, std::size_t& u) const { return Unstetig(i, u) && (unstetig[u] & 1u); }
  // Seconds x 1000 + ms of record i (meaningless for a pause marker).
  std::uint32_t Zeit(std::uint32_t i) const {
    const std::uint8_t* r = daten + std::size_t{i} * signale::kSatzGroesse;
    return signale::SatzZeitMs(signale::U32Lesen(r), signale::U16Lesen(r + 4));
  }
};

// Whether any of the `n` records at `d` is a pause marker or does not step on steadily from the
// one before it, whose time is `vorZeit` (the last record's time on return). No branch per record.
bool GruppeUnruhig(const std::uint8_t* d, std::uint32_t n, std::uint32_t& vorZeit) {
  std::uint32_t unruhig = 0;
  std::uint32_t vz = vorZeit;
  for (std::uint32_t i = 0; i < n; ++i, d += signale::kSatzGroesse) {
    const std::uint32_t sek = signale::U32Lesen(d);
    const std::uint32_t t = signale::SatzZeitMs(sek, signale::U16Lesen(d + 4));
    unruhig |= static_cast<std::uint32_t>(signale::IstPause(sek)) | static_cast<std::uint32_t>(t - vz >= kStetigerSchritt);
    vz = t;
  }
  vorZeit = vz;
  return unruhig != 0;
}

// Reads records [erster, erster + anzahl) with the one before them into `puffer` and marks where
// their times stop rising steadily. False when the file gave fewer bytes than asked for.
bool StueckLesen(int fd, std::uint64_t erster, std::uint32_t anzahl, std::vector<std::uint8_t>& puffer, Stueck& s) {
  const std::uint32_t vorher = erster > 0 ? 1 : 0;
  const std::size_t bytes = (std::size_t{vorher} + anzahl) * signale::kSatzGroesse;
  if (puffer.size() < bytes) puffer.resize(bytes);
  s.daten = puffer.data() + vorher * signale::kSatzGroesse;
  s.erster = erster;
  s.anzahl = anzahl;
  s.unstetig.clear();
  // The file's first record follows nothing: it counts as unsteady.
  bool vorPause = true;
  std::uint32_t vorZeit = 0;
  if (vorher) {
    std::uint8_t* r = puffer.data();
    if (signale::AllesLesen(fd, r, signale::kSatzGroesse, (erster - 1) * signale::kSatzGroesse) != signale::kSatzGroesse)
      return false;
    vorPause = signale::IstPause(signale::U32Lesen(r));
    vorZeit = signale::SatzZeitMs(signale::U32Lesen(r), signale::U16Lesen(r + 4));
  }
  // Read in parts, each tested while it is in the core's cache; groups of 64 records
  // are first tested without a branch, and only a group with an unsteady record is looked at
  // one record at a time.
  constexpr std::uint32_t kTeil = 32768;  // 320 KiB
  constexpr std::uint32_t kGruppe = 64;
  for (std::uint32_t teil = 0; teil < anzahl; teil += kTeil) {
    const std::uint32_t teilEnde = std::min(anzahl, teil + kTeil);
    std::uint8_t* ziel = const_cast<std::uint8_t*>(s.daten) + std::size_t{teil} * signale::kSatzGroesse;
    const std::size_t teilBytes = std::size_t{teilEnde - teil} * signale::kSatzGroesse;
    if (signale::AllesLesen(fd, ziel, teilBytes, (erster + teil) * signale::kSatzGroesse) != teilBytes) return false;
    for (std::uint32_t von = teil; von < teilEnde; von += kGruppe) {
      const std::uint32_t bis = std::min(teilEnde, von + kGruppe);
      const std::uint8_t* d = s.daten + std::size_t{von} * signale::kSatzGroesse;
      std::uint32_t vz = vorZeit;
      if (GruppeUnruhig(d, bis - von, vz) || vorPause) [[unlikely]] {
        for (std::uint32_t i = von; i < bis; ++i, d += signale::kSatzGroesse) {
          const std::uint32_t sek = signale::U32Lesen(d);
          const std::uint32_t t = signale::SatzZeitMs(sek, signale::U16Lesen(d + 4));
          const bool pause = signale::IstPause(sek);
          if (pause || vorPause || t - vorZeit >= kStetigerSchritt) s.unstetig.push_back(i << 1 | (pause ? 1u : 0u));
          vorPause = pause;
          vorZeit = t;
        }
      } else {
        vorPause = false;
        vorZeit = vz;
      }
    }
  }
  return true;
}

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

  // Whether the cut can halve steady runs (see kStetigerSchritt).
  bool Halbierbar() const { return !keineZeit_ && grenze_ < 0x80000000u; }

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
    // A record with a time now lies within its page's time.
    letzterPasst_ = !pause;
  }

  // The records of a stretch from position `von` on, as Satz() one by one would take them.
  // Inside a steady run the records that stay on the current page are passed over by halving:
  // only a page's first record, the one that ends it and the unsteady ones take the general step.
  void StueckSchneiden(const Stueck& st, std::uint32_t von) {
    const std::uint32_t n = st.anzahl;
    const bool halbieren = Halbierbar();
    std::size_t u = 0;
    std::uint32_t i = von;
    while (i < n) {
      const std::uint64_t limit = s_ + kSeiteMaxSaetze;  // Satz() cuts at k - s + 5 >= 30000
      // The record before lies within the page and this one steps on steadily from it: up to
      // the next unsteady record the distance from the page's start time only grows.
      if (halbieren && letzterPasst_ && hatStart_ && st.erster + i < limit && !st.Unstetig(i, u)) {
        const std::uint64_t lauf = u < st.unstetig.size() ? st.unstetig[u] >> 1 : n;
        const std::uint32_t ende = static_cast<std::uint32_t>(std::min({lauf, limit - st.erster, std::uint64_t{n}}));
        i = ErsterDrueber(st, i, ende);
        if (i >= n) break;
      }
      const bool pause = st.Pause(i, u);
      Satz(st.erster + i, pause, pause ? 0 : st.Zeit(i));
      ++i;
    }
  }

  void Abschluss(std::uint64_t letzter) {
    if (begonnen_) Hinzufuegen(s_, letzter);
  }

 private:
  // The first record of [lo, hi) whose time lies past the page's; hi when none does. The times
  // rise over [lo - 1, hi).
  std::uint32_t ErsterDrueber(const Stueck& st, std::uint32_t lo, std::uint32_t hi) const {
    const std::uint32_t start = startZeit_;
    while (lo < hi) {
      const std::uint32_t mitte = lo + (hi - lo) / 2;
      if (st.Zeit(mitte) - start > grenze_)
        hi = mitte;
      else
        lo = mitte + 1;
    }
    return lo;
  }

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
  bool letzterPasst_ = false;
};

// The cut over the whole file: finds the base (the record before the first one at or after the
// start time) and the end (the first record at or after the end time) record by record, and
// hands every record from the base on to the page cut.
class Tabellenschnitt {
 public:
  Tabellenschnitt(std::uint32_t vonMs, std::uint32_t bisMs, Seitenschnitt& schnitt)
      : vonMs_(vonMs), bisMs_(bisMs), basisGefunden_(vonMs == 0), endeGesucht_(bisMs != 0), schnitt_(schnitt) {}

  // True when the table is complete before the end of the file.
  bool Stueck(const analyse::Stueck& st) {
    std::size_t u = 0;
    for (std::uint32_t i = 0; i < st.anzahl; ++i) {
      // Without an end time, once the base is known, every further record only feeds the pages.
      if (basisGefunden_ && bisMs_ == 0) {
        schnitt_.StueckSchneiden(st, i);
        return false;
      }
      const std::uint64_t k = st.erster + i;
      const bool pause = st.Pause(i, u);
      const std::uint32_t t = pause ? 0 : st.Zeit(i);
      if (!pause && !hatT0_) {
        t0_ = t;
        hatT0_ = true;
      }
      const std::uint32_t rel = t - t0_;
      if (endeGesucht_ && !pause && rel >= bisMs_) {
        endeIndex_ = k;
        endeGesucht_ = false;
      }
      if (!basisGefunden_) {
        if (pause || rel < vonMs_) {
          hatVorigen_ = true;
          vorigerIndex_ = k;
          vorigerPause_ = pause;
          vorigeZeit_ = t;
          continue;
        }
        basisGefunden_ = true;
        if (k > 0 && hatVorigen_) schnitt_.Satz(vorigerIndex_, vorigerPause_, vorigeZeit_);
      }
      if (endeIndex_ != 0 && k > endeIndex_) {
        schnitt_.Abschluss(k);
        return true;
      }
      schnitt_.Satz(k, pause, t);
    }
    return false;
  }
  bool BasisGefunden() const { return basisGefunden_; }

 private:
  std::uint32_t vonMs_, bisMs_;
  bool basisGefunden_;
  bool endeGesucht_;
  Seitenschnitt& schnitt_;
  bool hatT0_ = false;
  std::uint32_t t0_ = 0;
  bool hatVorigen_ = false;
  std::uint64_t vorigerIndex_ = 0;
  bool vorigerPause_ = false;
  std::uint32_t vorigeZeit_ = 0;
  std::uint64_t endeIndex_ = 0;
};

struct DateiZu {
  int fd;
  ~DateiZu() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool SeitentabelleErstellen(const std::string& graPfad, std::uint32_t vonMs, std::uint32_t bisMs, int breite,
                            double msProPixel, const std::vector<int>& letzteSignale,
                            std::vector<DruckSeite>& seiten, const std::function<bool(int)>& weiter) {
  seiten.clear();
  std::uint64_t groesse = 0;
  const DateiZu datei{signale::DateiLesendOeffnen(graPfad, groesse)};
  if (datei.fd < 0) return false;
  ::posix_fadvise(datei.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const std::uint64_t n = groesse / signale::kSatzGroesse;
  if (n == 0 || letzteSignale.empty()) return true;

  Seitenschnitt schnitt(breite, msProPixel, letzteSignale, seiten);
  Tabellenschnitt tabelle(vonMs, bisMs, schnitt);
  const std::uint64_t stuecke = (n + kStueckSaetze - 1) / kStueckSaetze;
  // The pieces are dealt out in turn to as many threads as the machine has cores (at most four).
  // Each reads its piece and marks the steady runs beside the others, then waits until the pieces
  // before it are cut and cuts its own while the records are still in its cache: the pages run
  // through the file in order, the reading does not.
  const unsigned threads =
      static_cast<unsigned>(std::min<std::uint64_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u), stuecke));
  constexpr std::uint64_t kHalt = std::numeric_limits<std::uint64_t>::max();
  std::atomic<std::uint64_t> geschnitten{0};  // pieces cut so far; kHalt once the caller stops
  std::atomic<bool> halt{false};
  std::atomic<bool> lesefehler{false};
  std::atomic<bool> vorzeitigFertig{false};
  std::atomic<bool> gestoppt{false};
  std::atomic<unsigned> fertigeThreads{0};
  std::mutex m;
  std::condition_variable cv;
  int letzterProzent = -1;
  const auto fragen = [&](std::uint64_t bis) {
    const int p = static_cast<int>(std::min(bis, n) * 100 / n);
    if (p == letzterProzent) return true;
    letzterProzent = p;
    return weiter(p);
  };
  const auto arbeit = [&](unsigned r, bool selbstFragen) {
    std::vector<std::uint8_t> puffer;
    Stueck st;
    for (std::uint64_t j = r; j < stuecke && !halt.load(std::memory_order_relaxed); j += threads) {
      const std::uint64_t erster = j * kStueckSaetze;
      const bool ok = StueckLesen(datei.fd, erster, static_cast<std::uint32_t>(std::min<std::uint64_t>(kStueckSaetze, n - erster)),
                                  puffer, st);
      for (std::uint64_t g = geschnitten.load(std::memory_order_acquire); g != j && !halt.load();
           g = geschnitten.load(std::memory_order_acquire))
        geschnitten.wait(g, std::memory_order_acquire);
      if (halt.load()) break;
      if (!ok) {
        lesefehler.store(true);
        halt.store(true);
      } else if (tabelle.Stueck(st)) {
        vorzeitigFertig.store(true);
        halt.store(true);
      } else if (selbstFragen && weiter && !fragen(erster + st.anzahl)) {
        gestoppt.store(true);
        halt.store(true);
      }
      geschnitten.store(j + 1, std::memory_order_release);
      geschnitten.notify_all();
    }
    {
      std::lock_guard<std::mutex> l(m);
      ++fertigeThreads;
    }
    cv.notify_one();
  };
  if (threads == 1) {
    arbeit(0, true);
  } else {
    std::vector<std::thread> pool;
    for (unsigned r = 0; r < threads; ++r) pool.emplace_back(arbeit, r, false);
    {
      std::unique_lock<std::mutex> l(m);
      while (fertigeThreads.load() < threads) {
        cv.wait_for(l, std::chrono::milliseconds(50));
        if (!weiter || halt.load()) continue;
        if (!fragen(geschnitten.load() * kStueckSaetze)) {
          gestoppt.store(true);
          halt.store(true);
          geschnitten.store(kHalt);
          geschnitten.notify_all();
        }
      }
    }
    for (auto& t : pool) t.join();
  }
  if (vorzeitigFertig.load()) return true;
  if (lesefehler.load() || gestoppt.load()) {
    seiten.clear();
    return false;
  }
  if (tabelle.BasisGefunden()) schnitt.Abschluss(n - 1);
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

std::string AufzeichnungsModusText(const std::string& crvPfad) {
  const std::string w = core::IniLesen("RECORDING", "Modus", platform::PfadFinden(crvPfad));
  if (w.empty() || w.find_first_not_of("0123456789") != std::string::npos || w.size() > 9) return {};
  switch (std::stoi(w)) {
    case 0: return core::SprachText(1666);
    case 1: return core::SprachText(1664);
    case 2: return core::SprachText(1665);
    case 3: return "Offline-Recording";
    default: return {};
  }
}

// ---- Texts of a signal

namespace {
std::string OperandText(const std::string& operand, std::uint16_t dbNr) {
  if (!operand.empty() && operand[0] == 'D') return "DB" + std::to_string(dbNr) + "." + operand;
  return operand;
}

// A symbol taken over with blanks around it (a padded column of a symbol list) is printed without
// them; one of blanks only is no symbol.
std::string SymbolText(const std::string& symbol) {
  const std::size_t a = symbol.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return symbol.substr(a, symbol.find_last_not_of(" \t") - a + 1);
}
}  // namespace

std::string DruckListenText(const std::string& operand, std::uint16_t dbNr, const std::string& symbol) {
  std::string t = OperandText(operand, dbNr);
  if (const std::string s = SymbolText(symbol); !s.empty()) t += " (" + s + ")";
  return t;
}

std::string DruckTitel(const std::string& operand, std::uint16_t dbNr, const std::string& symbol,
                       const std::string& einheit, bool boolTyp, const std::string& min, const std::string& max) {
  std::string t = OperandText(operand, dbNr);
  if (const std::string s = SymbolText(symbol); !s.empty()) t += "-\"" + s + "\"";
  if (!einheit.empty()) t += "-" + einheit;
  // The minimum and maximum texts bring their own leading blanks.
  t += boolTyp ? " (BOOL)" : min + "," + max;
  return t;
}

// ---- Minimum and maximum of a printed signal

std::unique_ptr<signale::GraphClass> DruckSignalLaden(const std::string& iniPfad, bool& minMaxGefunden) {
  minMaxGefunden = false;
  const std::string basis = std::filesystem::path(iniPfad).stem().string();
  auto k = std::make_unique<signale::GraphClass>(true, nullptr, false, true, false, false, 0, basis, 0, 0, 0, 0);
  // IniLaden also fails for a value file it cannot read; only the description file counts here.
  k->IniLaden(iniPfad);
  if (k->IniPfad().empty() || !platform::U_DateiVorhanden(k->IniPfad())) return nullptr;
  minMaxGefunden = k->MinMaxLesen();
  return k;
}

bool DruckMinMaxFehlt(const signale::GraphClass& k, bool minMaxGefunden) {
  return !minMaxGefunden && k.D != signale::kTypBool;
}

bool DruckMinMaxBerechnen(signale::GraphClass& k, int* speicherFehler) {
  if (speicherFehler) *speicherFehler = 0;
  const bool yAuto = k.YAuto;
  k.YAuto = true;
  const bool ok = k.MinMaxBerechnen() && !core::EscGedrueckt() && !core::ProgrammEndeAngefordert();
  k.YAuto = yAuto;
  if (!ok) return false;
  errno = 0;
  if (!k.MinMaxSpeichern() && speicherFehler) *speicherFehler = errno != 0 ? errno : EIO;
  return true;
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
