#pragma once
// Printing a signal window, the parts without widgets: the print settings kept in the global
// settings file, the page geometry from the device's figures, the bands of the printed signals,
// the page table cut from the first signal's times, the footer's placeholders and columns and
// the ticks of the time axis. The drawing itself (DruckenGui) only places what these compute.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace signale {
class GraphClass;
}

namespace analyse {

// ---- Settings
inline constexpr int kFussZeilenMax = 5;           // footer lines per column
inline constexpr std::size_t kFussZeileLaenge = 299;  // bytes a stored footer line keeps
inline constexpr std::size_t kFussPufferLaenge = 254;  // bytes of a footer line after its placeholders
inline constexpr int kLinienStaerkeMax = 15;

struct DruckEinstellungen {
  std::int32_t eRandOben = 15;  // margins in mm
  std::int32_t eRandUnten = 30;
  std::int32_t eRandLinks = 30;
  std::int32_t eRandRechts = 10;
  bool cbBeschriftungenDrucken = true;
  bool cbMesspunkteDrucken = false;
  bool cbFarbdruck = false;
  std::array<std::string, kFussZeilenMax> FussZeileLinks;
  std::array<std::string, kFussZeilenMax> FussZeileRechts{"Projekt={Projekt}", "", "Seite {Seite} von {Seitenanzahl}",
                                                          "", "{Datum}  {Uhrzeit}"};
  std::array<std::string, kFussZeilenMax> FussZeileMitte;
  bool cbRasterDrucken = true;
  bool cbZeitlinieDrucken = false;  // kept only; nothing depends on it
  std::uint32_t dwRasterFarbe = 0x00C8C8C8;
  std::int32_t iAnzahlFussZeilen = 5;  // 1..5
  std::int32_t iHoeheBitSignale = 5;   // band heights and gap in mm
  std::int32_t iHoeheDigitaleSignale = 15;
  std::int32_t iAbstandZwischenSignalen = 8;
  bool bLogoDrucken = false;
  std::int32_t iLogoPosition = 2;  // 0 left, 1 middle, 2 right
  std::int32_t iLinienStaerke = 5;  // 1..15

  // Brings every field into the range the drawing can use: footer lines cut to their storage,
  // line count 1..5, margins and sizes not negative, line width 1..15, logo column 0..2.
  void Begrenzen();
};

// The one record of the process (GUI thread).
DruckEinstellungen& Druckeinstellungen();
// [LetzteEinstellungen] of the global settings file: defaults first, then every non-empty key.
void DruckEinstellungenLaden();
// Writes every key in the settings' order.
void DruckEinstellungenSpeichern();

// ---- Geometry
// What the device reports: size in mm, printable size in pixels, physical page and printing
// offset in pixels, and the widths of "W" and the height of "Jg" in the print font.
struct GeraeteMasse {
  int breiteMm = 0, hoeheMm = 0;
  int breitePx = 0, hoehePx = 0;
  int physBreite = 0, physHoehe = 0;  // 0: the pixel size
  int versatzX = 0, versatzY = 0;
  int zeilenHoehe = 0;
  int zeichenBreite = 0;
};

struct Rechteck {
  int links = 0, oben = 0, rechts = 0, unten = 0;
  int Breite() const { return rechts - links; }
  int Hoehe() const { return unten - oben; }
  bool operator==(const Rechteck&) const = default;
};

struct DruckGeometrie {
  Rechteck seite;        // (0, 0, physical width, physical height)
  Rechteck druckbar;     // inside the printing offsets
  Rechteck raender;      // inside the margins
  Rechteck signalFlaeche;
  double pixelProMm = 1.0;
  int fussHoehe = 0;
  int nutzHoehe = 0;
  int zeilenHoehe = 0;
  int zeichenBreite = 0;
};

// The geometry of a page on the device; `pixelProMm` is HORZRES / HORZSIZE unless the caller
// scales it (a preview passes its own figure, 0 = the device's).
DruckGeometrie GeometrieBerechnen(const GeraeteMasse& g, const DruckEinstellungen& e, double pixelProMm = 0);
// Whether the margins, the title strip and the footer leave any room for the signal bands: margins
// wider or higher than the page would otherwise give a page per record with nothing drawn.
bool PlatzFuerSignale(const DruckGeometrie& g);
// Footer height, usable height and signal area from the rectangles and pixels per mm.
void FlaechenBerechnen(DruckGeometrie& g, const DruckEinstellungen& e);
// The geometry scaled onto a preview of `skala` preview pixels per device pixel.
DruckGeometrie GeometrieSkalieren(const DruckGeometrie& g, double skala, double pixelProMm,
                                  int zeilenHoehe, int zeichenBreite, const DruckEinstellungen& e);

// ---- Preview
struct Groesse {
  int breite = 0, hoehe = 0;
  bool operator==(const Groesse&) const = default;
};
// The preview form's size for a page of `physBreite` x `physHoehe` device pixels: in portrait 97 %
// of the main window's height and as wide as the page's proportions ask plus 40; in landscape 97 %
// of the main window's width and as high as the proportions ask plus the tool bar and 40.
Groesse VorschauFormGroesse(int physBreite, int physHoehe, bool hochformat, int hauptBreite, int hauptHoehe,
                            int leistenHoehe);
// The page's surface in the preview's frame of `rahmenBreite` x `rahmenHoehe`: 40 pixels less in
// the page's long direction, the other side from the page's proportions.
Groesse VorschauFlaecheGroesse(int physBreite, int physHoehe, bool hochformat, int rahmenBreite, int rahmenHoehe);

// ---- Bands
struct Band {
  int oben = 0, unten = 0;
  int vertikaleSeite = 0;  // 0-based
  int vordergrund = -1;    // for a background signal: index of its foreground band
};

// Stacks the bands of the foreground signals (`istBit` per signal) down the signal area, starting
// a new vertical page where a band would pass the area's bottom. `letzteSignale` gets, per
// vertical page, the index of its last signal.
std::vector<Band> BaenderAnordnen(const std::vector<bool>& istBit, const DruckGeometrie& g,
                                  const DruckEinstellungen& e, std::vector<int>& letzteSignale);

// Whether an operand code is a bit operand (flags, inputs, outputs, data-block bits).
bool IstBitOperand(std::uint16_t kennung);

// ---- Page table
struct DruckSeite {
  std::uint32_t ersterSatz = 0;
  std::uint32_t letzterSatz = 0;
  std::uint32_t erstesSignal = 0;
  std::uint32_t letztesSignal = 0;
  bool operator==(const DruckSeite&) const = default;
};

// Pages of a time slice hold at most this many records (fewer than one range load).
inline constexpr std::uint32_t kSeiteMaxSaetze = 29995;

// Cuts the records of the first signal's value file `graPfad` into time slices that fit `breite`
// pixels at `msProPixel`, from the time `vonMs` (0 = the beginning) to `bisMs` (0 = the end),
// both relative to the file's first sample; one table entry per slice and vertical page
// (`letzteSignale`). The file is read once, in pieces that a few threads read side by side while
// the pages are cut in file order; within steady runs of times a page's end is found by halving.
// `weiter` (may be empty) is asked on the calling thread with the share done (0..100) and stops
// the work with false. False, with an empty table, when the file cannot be read or the work was
// stopped; a start after the last record gives no page.
bool SeitentabelleErstellen(const std::string& graPfad, std::uint32_t vonMs, std::uint32_t bisMs, int breite,
                            double msProPixel, const std::vector<int>& letzteSignale,
                            std::vector<DruckSeite>& seiten, const std::function<bool(int)>& weiter = {});

// ---- Footer
// Placeholder keys in their order, German before English, with their values.
struct Platzhalter {
  std::string schluessel;
  std::string wert;
};
struct FussWerte {
  int seite = 0;  // 0-based
  int seitenAnzahl = 0;
  std::string datum, uhrzeit, projektPfad, projekt, aufzeichnungsart, signaldauer;
};
std::vector<Platzhalter> PlatzhalterListe(const FussWerte& w);
// Replaces the first occurrence of every key (exact case) in a line that holds "{" or "__"; the
// result is cut to kFussPufferLaenge bytes (at a character boundary).
std::string PlatzhalterErsetzen(const std::string& zeile, const std::vector<Platzhalter>& liste);

// The three footer columns (left, middle, right) between the margins.
std::array<Rechteck, 3> FussSpalten(const DruckGeometrie& g, int oben);

// ---- Time axis
struct Tick {
  int x = 0;
  bool lang = false;
  bool mitText = false;
  bool mitDatum = false;
  int zeile = 0;  // 0 or 1: the row of its text
  std::uint32_t relMs = 0;
};
std::vector<Tick> ZeitachsenTicks(const DruckGeometrie& g, std::uint32_t t0, double msProPixel);

// The text of the recording mode that the window's settings file `crvPfad` names ([RECORDING]
// Modus): empty when the key is missing or names no mode.
std::string AufzeichnungsModusText(const std::string& crvPfad);

// ---- Texts of a signal
// The dialog's list item: the operand ("DB%d.%s" for a data-block operand) and " (symbol )".
std::string DruckListenText(const std::string& operand, std::uint16_t dbNr, const std::string& symbol);
// The title line over a band: operand, -"symbol", -unit, then " (BOOL)" or the minimum and
// maximum texts joined by ",".
std::string DruckTitel(const std::string& operand, std::uint16_t dbNr, const std::string& symbol,
                       const std::string& einheit, bool boolTyp, const std::string& min, const std::string& max);

// ---- Minimum and maximum of a printed signal
// A printout scales and titles a signal with the minimum and maximum its description file holds
// (the whole recording's), not with those of the range the window shows.
// The signal on its own (no window) as its description file `iniPfad` describes it; null when the
// file cannot be read. `minMaxGefunden` tells whether the file holds a minimum and a maximum.
std::unique_ptr<signale::GraphClass> DruckSignalLaden(const std::string& iniPfad, bool& minMaxGefunden);
// A signal whose file holds none must have them worked out before printing, unless it is a BOOL
// signal (its scale is fixed).
bool DruckMinMaxFehlt(const signale::GraphClass& k, bool minMaxGefunden);
// Works them out from the whole value file, as for an automatic scale whatever the signal's own
// setting, and writes them to the description file. False when Esc or the program's end stopped
// the scan or the value file could not be read; nothing is written then. `speicherFehler` (when
// given) is 0 unless the description file did not take them: then the errno value telling why
// (any thread may run this; the caller tells the user).
bool DruckMinMaxBerechnen(signale::GraphClass& k, int* speicherFehler = nullptr);

// Cuts a UTF-8 text to at most `n` bytes without splitting a character.
std::string Kuerzen(const std::string& text, std::size_t n);

// Whether the file at `pfad` is a PDF document written to its end: a regular file whose last
// kilobyte holds the end-of-file mark. A disk that filled up while the document was written
// leaves it without one.
bool PdfVollstaendig(const std::string& pfad);

}  // namespace analyse
