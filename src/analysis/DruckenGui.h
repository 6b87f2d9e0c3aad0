#pragma once
// A printout of signals: the layout on a target (a printer, or a preview's surface), the page
// table, and the drawing of one page with its footer, time axis, bands, grid and curves. The
// document owns what it reads; it touches no widget, so a print run may use it on a thread of
// its own as long as that thread alone paints into the printer.
#include <QImage>
#include <QPrinter>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Druck.h"

class QPainter;
class QPaintDevice;

namespace analyse {

// A comment label of the window assigned to a printed signal.
struct DruckKommentar {
  std::uint32_t zeitMs = 0;  // ms since the window's first sample
  std::string text;
  std::uint32_t textFarbe = 0;
  std::uint32_t farbe = 0x00FFFFFF;
  double relHoehe = 0;  // where its anchor lies in the band, 0..1 from the top
  // The label's font on the surface (its family empty: the print font), used in colour prints.
  std::string schriftFamilie;
  double schriftPunkte = 0;
  bool fett = false;
  bool kursiv = false;
};

// One printed signal, taken from the window before the print starts.
struct DruckKurve {
  std::string graPfad;
  std::string hintergrundPfad;  // empty: no background signal
  std::string titel;            // operand, symbol, unit and range as the title line shows them
  bool bit = false;
  double minimum = 0;
  double maximum = 1;
  std::uint32_t farbe = 0;  // 0x00BBGGRR
  std::uint32_t hintergrundFarbe = 0x00C0C0C0;  // the background signals' colour
  // The window's background shift (ms, signed): the background curve lies where the screen shows it.
  std::int32_t hintergrundVerschiebungMs = 0;
  // A raw value as a number on the band's scale (the window's conversion).
  std::function<double(std::uint32_t)> zahl;
  std::vector<DruckKommentar> kommentare;
  // The signal's description file, whose minimum and maximum the printout takes (empty: the
  // figures above stand), whether the band scales automatically, and the title line for a
  // minimum and a maximum text.
  std::string iniPfad;
  bool yAuto = true;
  std::function<std::string(const std::string& min, const std::string& max)> titelMit;
};

class DruckDokument {
 public:
  DruckDokument(std::vector<DruckKurve> kurven, std::uint32_t vonMs, std::uint32_t bisMs, FussWerte fuss,
                const DruckEinstellungen& einstellungen);

  // The geometry of a printer's page and the font measured on it. `msProPixel` is the
  // printer's milliseconds per pixel.
  void GeometrieVonDrucker(QPrinter& drucker, double msProPixel);
  const DruckGeometrie& Geometrie() const { return geo_; }
  // The printer's resolution in dots per inch at which the geometry was taken (0 before).
  int Aufloesung() const { return dpi_; }

  // Bands and page table; false when the first signal's file cannot be read or `weiter` stopped.
  bool LayoutErstellen(const std::function<bool(int)>& weiter = {});
  const std::vector<Band>& Baender() const { return baender_; }
  const std::vector<DruckSeite>& Seiten() const { return seiten_; }
  int Seitenanzahl() const { return static_cast<int>(seiten_.size()); }

  // The time (seconds x 1000 + ms) of the window's first sample, from which comment labels
  // count their times.
  void UrsprungSetzen(std::uint32_t zeitMs) { ursprung_ = zeitMs; }
  // The logo for the footer (null: none).
  void LogoSetzen(const QImage& logo) { logo_ = logo; }

  // Draws page `seite` (0-based) with `p`, which paints on the target of the geometry. When the
  // page reaches past the block of records loaded for it, the block from the page's first record
  // is taken. `weiter` (may be empty) is asked before each signal; false leaves the rest undrawn.
  void SeiteZeichnen(QPainter& p, int seite, const std::function<bool()>& weiter = {});

  // The block of at most 29999 records of the first signal that a page drawn last was taken
  // from: [ErsterGeladenerSatz, EndeGeladenerSatz). A new layout starts with the block at 0.
  std::uint32_t ErsterGeladenerSatz() const { return ersterGeladen_; }
  std::uint32_t EndeGeladenerSatz() const { return endeGeladen_; }

  // Prints every page onto `drucker` (its output, e.g. a PDF file, set by the caller), in order.
  // `weiter(i)` is asked before page i; false ends the run with the pages printed so far. The
  // number of pages printed; -1 when the printer could not begin the document.
  int AlleSeitenDrucken(QPrinter& drucker, const std::function<bool(int)>& weiter = {});

 private:
  void FussZeileZeichnen(QPainter& p, int oben, int seite);
  void ZeitachseZeichnen(QPainter& p, std::uint32_t startSek, std::uint16_t startMs);
  void BandZeichnen(QPainter& p, const Band& b);
  void KommentareZeichnen(QPainter& p, const DruckKurve& k, const Band& b, std::uint32_t tErster,
                          std::uint32_t tLetzter);
  class KurvenZug;
  // The records [erster, erster + anzahl) of the signal's value file as a curve in band `b`, from
  // the signal area's left edge at the first record's time until the right edge.
  void KurveZeichnen(QPainter& p, const DruckKurve& k, const Band& b, std::uint32_t erster, std::uint32_t anzahl);
  // The signal's background curve in band `b` for the page's times [vonRel, bisRel] (ms since the
  // first signal's first record): each sample at its own relative time plus the window's shift,
  // nothing outside the page's times.
  void HintergrundZeichnen(QPainter& p, const DruckKurve& k, const Band& b, std::uint32_t vonRel,
                           std::uint32_t bisRel);

  std::vector<DruckKurve> kurven_;
  std::uint32_t vonMs_;
  std::uint32_t bisMs_;
  FussWerte fuss_;
  DruckEinstellungen e_;
  DruckGeometrie geo_;
  double msProPixel_ = 1.0;
  int dpi_ = 0;
  std::vector<Band> baender_;
  std::vector<int> letzteSignale_;
  std::vector<DruckSeite> seiten_;
  void BlockLaden(std::uint32_t erster);

  QImage logo_;
  std::uint32_t ursprung_ = 0;
  std::uint64_t satzAnzahl_ = 0;  // records of the first signal's file at the layout
  std::uint32_t ersterGeladen_ = 0;
  std::uint32_t endeGeladen_ = 0;
};

// The print's milliseconds per pixel: the window's figure divided by how much wider "W" of the
// 7-point print font is on the printer than on the screen.
double DruckerMsProPixel(double fensterMsProPixel, QPaintDevice& drucker);
// How much wider "W" of the 7-point print font is on `drucker` than on the screen (1 when either
// cannot be measured).
double DruckerVerhaeltnis(QPaintDevice& drucker);
// Records a block holds (the most a range load of a signal brings in).
inline constexpr std::uint32_t kBlockSaetze = 29999;

}  // namespace analyse
