#include "Einstellungen.h"

#include <cctype>

#include <climits>
#include <mutex>

#include "Pfade.h"
#include "Profil.h"
#include "Sprachen.h"

namespace core {

long long DezimalZahlLesen(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negativ = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativ = text[i++] == '-';
  long long wert = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (wert > (LLONG_MAX - 9) / 10) {
      wert = LLONG_MAX;
      break;
    }
    wert = wert * 10 + (text[i] - '0');
  }
  return negativ ? -wert : wert;
}

namespace {

constexpr const char* kInit = "INIT";
constexpr const char* kVars = "VARS";
constexpr const char* kColors = "Colors";

// Guards g_projektDatei: the GUI sets it, worker threads read project settings through it.
std::mutex g_projektDateiLock;
std::string g_projektDatei;

// The stored number as the 32-bit value it was written from ("4294967295" and "-1" alike).
std::uint32_t Zahl32(const std::string& text) { return static_cast<std::uint32_t>(DezimalZahlLesen(text)); }

// Each Lese* replaces `ziel` only when the key holds a non-empty value.
void LeseU32(const char* sektion, const char* schluessel, std::uint32_t& ziel) {
  bool gefunden = false;
  std::string text = IniLesen(sektion, schluessel, EinstellungsDateiPfad(), &gefunden);
  if (gefunden) ziel = Zahl32(text);
}

void LeseInt(const char* sektion, const char* schluessel, int& ziel) {
  std::uint32_t w = static_cast<std::uint32_t>(ziel);
  LeseU32(sektion, schluessel, w);
  ziel = static_cast<int>(w);
}

void LeseBool(const char* sektion, const char* schluessel, bool& ziel) {
  std::uint32_t w = ziel ? 1 : 0;
  LeseU32(sektion, schluessel, w);
  ziel = w != 0;
}

// A colour read from the file passes the colour rule; a default stays as it is.
void LeseFarbe(const char* schluessel, std::uint32_t& ziel) {
  bool gefunden = false;
  std::string text = IniLesen(kColors, schluessel, EinstellungsDateiPfad(), &gefunden);
  if (gefunden) ziel = HellsteFarbeErsetzen(Zahl32(text));
}

// Collects a number into the save of the settings file.
void Schreibe(platform::ProfilStapel& stapel, const char* sektion, const char* schluessel, std::uint32_t wert) {
  stapel.Schreiben(sektion, schluessel, std::to_string(wert).c_str());
}

}  // namespace

std::string IniLesen(const std::string& sektion, const std::string& schluessel, const std::string& datei,
                     bool* gefunden) {
  std::string wert = platform::ProfilLesen(sektion.c_str(), schluessel.c_str(), "", kIniPufferGroesse, datei);
  if (gefunden != nullptr) *gefunden = !wert.empty();
  return wert;
}

bool IniSchreiben(const std::string& sektion, const std::string& schluessel, const std::string& wert,
                  const std::string& datei) {
  return platform::ProfilSchreiben(sektion.c_str(), schluessel.c_str(), wert.c_str(), datei);
}

std::string EinstellungsDateiPfad() { return platform::ProgrammOrdner() + kEinstellungsDateiName; }

bool LetzteEinstellungLesen(const std::string& schluessel, std::string& puffer) {
  bool gefunden = false;
  puffer = IniLesen(kLetzteEinstellungen, schluessel, EinstellungsDateiPfad(), &gefunden);
  return gefunden;
}

void LetzteEinstellungSchreiben(const std::string& schluessel, const std::string& wert) {
  IniSchreiben(kLetzteEinstellungen, schluessel, wert, EinstellungsDateiPfad());
}

void ProjektDateiPfadSetzen(const std::string& pfad) {
  std::lock_guard lock(g_projektDateiLock);
  g_projektDatei = pfad;
}

std::string ProjektDateiPfad() {
  std::lock_guard lock(g_projektDateiLock);
  return g_projektDatei;
}

bool ProjektEinstellungLesen(const std::string& schluessel, std::string& puffer) {
  const std::string datei = ProjektDateiPfad();
  puffer.clear();
  if (datei.empty()) return false;
  bool gefunden = false;
  puffer = IniLesen(kLetzteEinstellungen, schluessel, datei, &gefunden);
  return gefunden;
}

bool ProjektEinstellungSchreiben(const std::string& schluessel, const std::string& wert) {
  const std::string datei = ProjektDateiPfad();
  if (datei.empty()) return true;
  return IniSchreiben(kLetzteEinstellungen, schluessel, wert, datei);
}

std::uint32_t HellsteFarbeErsetzen(std::uint32_t farbe) { return farbe == 0x00FFFFFFu ? 0x00FEFEFEu : farbe; }

void GlobaleEinstellungen::StandardWerte() {
  const GlobaleEinstellungen standard;
  LastConnection = standard.LastConnection;
  LastColor = standard.LastColor;
  bBevorzugteEinstellungKlein = standard.bBevorzugteEinstellungKlein;
  tcBevorzugteSignalfarbe = standard.tcBevorzugteSignalfarbe;
  iBevorzugteLinienStaerke = standard.iBevorzugteLinienStaerke;
  bBevorzugtMesspunkteAnzeigen = standard.bBevorzugtMesspunkteAnzeigen;
  iAufzeichnungsBuffer.store(standard.iAufzeichnungsBuffer.load());
  ZeitCursor = standard.ZeitCursor;
  DiffCursor = standard.DiffCursor;
  SignalHintergrund = standard.SignalHintergrund;
  Raster = standard.Raster;
  VergleichsSignal = standard.VergleichsSignal;
  Fenster = standard.Fenster;
  BeschriftungT = standard.BeschriftungT;
  BeschriftungH = standard.BeschriftungH;
  SortierungSignalFenster = standard.SortierungSignalFenster;
  LetztesProjekt = standard.LetztesProjekt;
  HilfeWizardSichtbar = standard.HilfeWizardSichtbar;
  Sprache = standard.Sprache;
}

GlobaleEinstellungen& Globals() {
  static GlobaleEinstellungen g;
  return g;
}

int GlobaleEinstellungenLesen(bool spracheAusRegistry) {
  GlobaleEinstellungen& g = Globals();
  g.StandardWerte();

  LeseU32(kInit, "LastConnection", g.LastConnection);
  LeseBool(kInit, "bBevorzugteEinstellungKlein", g.bBevorzugteEinstellungKlein);
  LeseU32(kInit, "tcBevorzugteSignalfarbe", g.tcBevorzugteSignalfarbe);
  LeseInt(kInit, "iBevorzugteLinienStaerke", g.iBevorzugteLinienStaerke);
  if (g.iBevorzugteLinienStaerke == 0) g.iBevorzugteLinienStaerke = 1;
  LeseBool(kInit, "bBevorzugtMesspunkteAnzeigen", g.bBevorzugtMesspunkteAnzeigen);
  g.LastColor = g.tcBevorzugteSignalfarbe;

  bool gefunden = false;
  std::string text = IniLesen(kVars, "iAufzeichnungsBuffer", EinstellungsDateiPfad(), &gefunden);
  if (gefunden) {
    long long n = DezimalZahlLesen(text);
    if (n > kAufzeichnungsBufferMax) n = kAufzeichnungsBufferMax;
    if (n < kAufzeichnungsBufferMin) n = kAufzeichnungsBufferMin;
    g.iAufzeichnungsBuffer.store(static_cast<int>(n));
  }

  LeseFarbe("ZeitCursor", g.ZeitCursor);
  LeseFarbe("DiffCursor", g.DiffCursor);
  LeseFarbe("SignalHintergrund", g.SignalHintergrund);
  LeseFarbe("Raster", g.Raster);
  LeseFarbe("VergleichsSignal", g.VergleichsSignal);
  LeseFarbe("Fenster", g.Fenster);
  LeseFarbe("BeschriftungT", g.BeschriftungT);
  LeseFarbe("BeschriftungH", g.BeschriftungH);

  LeseInt(kInit, "SortierungSignalFenster", g.SortierungSignalFenster);
  std::string projekt = IniLesen(kInit, "LetztesProjekt", EinstellungsDateiPfad(), &gefunden);
  if (gefunden) g.LetztesProjekt = projekt;
  LeseBool(kInit, "HilfeWizardSichtbar", g.HilfeWizardSichtbar);

  if (!spracheAusRegistry) {
    int sprache = 0;
    LeseInt(kInit, "Sprache", sprache);
    if (sprache >= kDeutsch && sprache <= kEspanol) g.Sprache = sprache;
  }
  return g.Sprache;
}

void GlobaleEinstellungenSchreiben() {
  const GlobaleEinstellungen& g = Globals();
  // All keys in one save: the file is replaced (and synced) once, not once per key.
  platform::ProfilStapel stapel(EinstellungsDateiPfad());
  Schreibe(stapel, kInit, "LastConnection", g.LastConnection);
  Schreibe(stapel, kInit, "LastColor", g.LastColor);
  Schreibe(stapel, kInit, "bBevorzugteEinstellungKlein", g.bBevorzugteEinstellungKlein ? 1 : 0);
  Schreibe(stapel, kInit, "tcBevorzugteSignalfarbe", g.tcBevorzugteSignalfarbe);
  Schreibe(stapel, kInit, "iBevorzugteLinienStaerke", static_cast<std::uint32_t>(g.iBevorzugteLinienStaerke));
  Schreibe(stapel, kInit, "bBevorzugtMesspunkteAnzeigen", g.bBevorzugtMesspunkteAnzeigen ? 1 : 0);
  Schreibe(stapel, kVars, "iAufzeichnungsBuffer", static_cast<std::uint32_t>(g.iAufzeichnungsBuffer.load()));
  Schreibe(stapel, kColors, "ZeitCursor", g.ZeitCursor);
  Schreibe(stapel, kColors, "DiffCursor", g.DiffCursor);
  Schreibe(stapel, kColors, "SignalHintergrund", g.SignalHintergrund);
  Schreibe(stapel, kColors, "Raster", g.Raster);
  Schreibe(stapel, kColors, "VergleichsSignal", g.VergleichsSignal);
  Schreibe(stapel, kColors, "Fenster", g.Fenster);
  Schreibe(stapel, kColors, "BeschriftungT", g.BeschriftungT);
  Schreibe(stapel, kColors, "BeschriftungH", g.BeschriftungH);
  Schreibe(stapel, kInit, "SortierungSignalFenster", static_cast<std::uint32_t>(g.SortierungSignalFenster));
  stapel.Schreiben(kInit, "LetztesProjekt", g.LetztesProjekt.c_str());
  Schreibe(stapel, kInit, "HilfeWizardSichtbar", g.HilfeWizardSichtbar ? 1 : 0);
  Schreibe(stapel, kInit, "Sprache", static_cast<std::uint32_t>(AktuelleSprache()));
  stapel.Ausfuehren();
}

std::optional<std::string> OfflineAnzeigeText(const std::string& projekt, const std::string& fenster,
                                              const std::vector<std::string>& offeneCrvPfade) {
  if (projekt.empty()) return std::nullopt;
  auto klein = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string gesucht = klein(fenster);
  for (const std::string& p : offeneCrvPfade) {
    if (!fenster.empty() && klein(p) == gesucht) return std::nullopt;
  }
  const std::size_t schraeg = projekt.find_last_of("/\\");
  return SprachTextF(1980, schraeg == std::string::npos ? projekt : projekt.substr(schraeg + 1));
}

}  // namespace core
