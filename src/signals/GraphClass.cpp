// GraphClass: construction, names and files, the description file and the settings operations.
#include "GraphClass.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "Brasko.h"
#include "Cp1252.h"
#include "Datentypen.h"
#include "GraDatei.h"
#include "Pfade.h"
#include "Profil.h"

namespace signale {

// Characters are counted by their UTF-8 lead bytes (a byte whose top two bits are not 10), and the
// cut falls just before the lead byte of character n + 1, so a multi-byte character is never
// split. A string of n characters or fewer comes back whole; with n = 0 any non-empty string gives
// "".
std::string Utf8Kuerzen(const std::string& s, std::size_t n) {
  std::size_t zeichen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (zeichen == n) return s.substr(0, i);
      ++zeichen;
    }
  }
  return s;
}

namespace {

// Atomic because WertWeitergebenZielSetzen may store it while WertWeitergeben loads it on another
// thread; null means values are passed nowhere.
std::atomic<OperandSchreibenZiel> gWeitergabeZiel{nullptr};

// A text value as it goes into the description file: one line, at most 254 characters.
std::string TextFeld(const std::string& s) {
  // The cut counts characters, not bytes; the line breaks become spaces afterwards, which keeps
  // the length, so a value can never spill onto a second line of the file.
  std::string t = Utf8Kuerzen(s, kTextFeldLaenge);
  std::replace(t.begin(), t.end(), '\r', ' ');
  std::replace(t.begin(), t.end(), '\n', ' ');
  return t;
}

// The path with its extension (the part after the last '.' of the file name) replaced.
std::string EndungErsetzen(const std::string& pfad, const char* endung) {
  // Only '/' counts as a folder separator. A '.' in a folder name, as in "a.b/c" with ".INI",
  // gives "a.b/c.INI"; "x/y.GRA" gives "x/y.INI".
  std::size_t schraeg = pfad.find_last_of('/');
  std::size_t punkt = pfad.find_last_of('.');
  if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg)) {
    return pfad + endung;
  }
  return pfad.substr(0, punkt) + endung;
}

// A base name is used as a file name in the window folder: no folder separators in it.
std::string BasisNameSauber(std::string basis) {
  // '/', '\\' and NUL become '_'; "." and ".." alone would name the folder itself or its parent,
  // so they become "_" too.
  for (char& c : basis) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (basis == "." || basis == "..") basis = "_";
  return basis;
}

// Example: dbNr 10 and operand "DBW4" give "DB10_DBW4".
std::string DbBasisName(std::uint16_t dbNr, const std::string& operand) {
  return "DB" + std::to_string(dbNr) + "_" + operand;
}

// The value goes through DoubleZuFloat first, so the text holds no more than float precision.
std::string FloatText(double d) { return platform::U_FloatToStr(DoubleZuFloat(d)); }

std::string Dezimal(std::uint32_t v) { return std::to_string(v); }

// Reads one line of at most `grenze` bytes; the rest of a longer line is skipped. False at the end.
bool ZeileLesen(std::istream& ein, std::string& zeile, std::size_t grenze) {
  zeile.clear();
  std::streambuf* sb = ein.rdbuf();
  bool etwas = false;
  for (;;) {
    int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) return etwas;
    etwas = true;
    if (c == '\n') break;
    if (zeile.size() < grenze) zeile.push_back(static_cast<char>(c));
  }
  if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
  return true;
}

}  // namespace

void WertWeitergebenZielSetzen(OperandSchreibenZiel ziel) { gWeitergabeZiel = ziel; }

std::uint16_t KennungBitBreite(std::uint16_t kennung) { return core::KennungBitBreite(kennung); }

// Operand first takes the name cut to kOperandLaenge characters; a name such as "DB10_DBW4" sets
// the file names from the whole name and keeps the part after '_' as the operand. A name starting
// with "DB" but no digit gets file names built from dbNr and the operand, made unique unless
// loading. SetKlein must precede Layout, which reads the heights it sets. OperandZerlegen then
// sets DBNr to 0, so dbNr counts only for the file name built here.
GraphClass::GraphClass(bool laden, FensterDaten* fenster, bool klein, bool druck, bool mitZeichenflaeche,
                       bool hintergrund, int y, const std::string& name, std::uint16_t dbNr,
                       std::uint32_t typ, std::uint32_t farbe, std::uint32_t connectionId,
                       const core::Rechteck* druckRechteck)
    : fenster_(fenster),
      anzeige_(kAnzeigeGroesse),
      schreibSaetze_(std::size_t{kSchreibGroesse} * kSatzGroesse),
      schreibMarken_(kSchreibGroesse),
      warteschlange_(kWarteschlangeGroesse) {
  Small = klein;
  Hintergrund = hintergrund;
  ConnectionID = connectionId;
  DBNr = dbNr;
  Druckmodus = druck;
  OhneZeichenflaeche = !mitZeichenflaeche;
  KopieNummer = 1;
  if (druckRechteck) DruckRechteck = *druckRechteck;

  Operand = Utf8Kuerzen(name, kOperandLaenge);
  YAuto = true;
  YMin = YMax = 0.0;

  const bool db = name.size() >= 2 && name[0] == 'D' && name[1] == 'B';
  if (db && name.size() > 2 && name[2] >= '0' && name[2] <= '9') {
    // A base name such as DB10_DBW4. Without '_' it names no file of the program's.
    std::size_t unter = name.find('_');
    // Without '_' neither the file names nor the operand change.
    if (unter != std::string::npos) {
      DateinamenSetzen(name);
      Operand = Utf8Kuerzen(name.substr(unter + 1), kOperandLaenge);
    }
  } else if (db) {
    std::string basis = DbBasisName(dbNr, Operand);
    if (!laden) EindeutigerName(basis);
    DateinamenSetzen(basis);
  }
  std::size_t klammer = name.find('(');
  if (klammer != std::string::npos) {
    // The copy number is whatever TextZuInt makes of the text after '('; a result of 0 or below
    // leaves it at 1.
    std::int32_t n = TextZuInt(name.substr(klammer + 1));
    KopieNummer = n > 0 ? static_cast<std::uint32_t>(n) : 1u;
  }

  D = typ;
  // In print mode the colour is always 0, whatever `farbe` holds.
  Color = druck ? 0u : farbe;
  SetKlein(klein);
  Layout(y);
  Zuruecksetzen();
  // The print rectangle replaces both curve rectangles that Layout and Zuruecksetzen set just
  // before.
  if (druckRechteck) KurvenRechteck = KurvenInnenRechteck = *druckRechteck;
  LD = 2;
  OperandZerlegen(Operand);
  SatzGroesse = kSatzGroesse;

  // Runs last because it needs the final operand, copy number and inner rectangle.
  if (Hintergrund && fenster_) {
    HintergrundVersatzY =
        fenster_->HintergrundVersatzErmitteln(Operand, KopieNummer, KurvenInnenRechteck.bottom);
  }
}

GraphClass::~GraphClass() = default;

// The height comes from the type: a BOOL signal uses HoeheBit, every other type HoeheWert.
// Example: y = 100, not small, not BOOL: h = 120, the curve rectangle runs from 100 to 220 and its
// inner one from 110 to 210. Only a small BOOL signal keeps its inner rectangle unpadded.
void GraphClass::Layout(int y) {
  const int h = static_cast<int>(D == kTypBool ? HoeheBit : HoeheWert);
  TitelRechteck = {5, y, 175, y + h};
  KurvenRechteck = {25, y, 500, y + h};
  KurvenInnenRechteck = KurvenRechteck;
  if (!(D == kTypBool && IstKlein())) {
    KurvenInnenRechteck.top += 10;
    KurvenInnenRechteck.bottom -= 10;
  }
  TitelInnenRechteck = TitelRechteck;
  core::RectVergroessern(TitelInnenRechteck, -10);
}

// Only the heights change; the rectangles follow at the next Layout.
void GraphClass::SetKlein(bool klein) {
  Small = klein;
  HoeheBit = klein ? 18 : 50;
  HoeheWert = klein ? 60 : 120;
}

void GraphClass::SetMesspunkte(bool an) {
  MP = an;
  if (fenster_) fenster_->anfragen.neuZeichnen = true;
}

// Unlike Layout, keeps the curve rectangle's current height instead of taking it from the type,
// and gives the title the same height.
void GraphClass::SetPositionY(int y) {
  const int h = KurvenRechteck.bottom - KurvenRechteck.top;
  KurvenRechteck.top = y;
  KurvenRechteck.bottom = y + h;
  KurvenInnenRechteck = KurvenRechteck;
  if (!(D == kTypBool && IstKlein())) {
    KurvenInnenRechteck.top += 10;
    KurvenInnenRechteck.bottom -= 10;
  }
  TitelRechteck = {5, y, 175, y + h};
  TitelInnenRechteck = TitelRechteck;
  core::RectVergroessern(TitelInnenRechteck, -10);
}

// All three value forms are zeroed, so whichever the type uses starts from 0; BOOL gets 0..1.
void GraphClass::MinMaxNachTyp() {
  MinWert = MaxWert = 0;
  MinWertU = MaxWertU = 0;
  MinWertF = MaxWertF = 0.0;
  if (AnzeigeTyp() == kTypBool) MaxWert = 1;
}

// Umbau is taken before the lock. Limits and layout are reset only for a signal that is drawn on
// screen; print and no-surface signals keep theirs.
void GraphClass::Zuruecksetzen() {
  FensterDaten::Umbau umbau(fenster_);
  SperrGriff sperre;  // the write buffer is the storing thread's too
  if (fenster_) sperre = fenster_->Sperren();
  anzeigeAnzahl_ = 0;
  SchreibAnzahlKuerzen(0);
  startSekunden_ = 0;
  startMs_ = 0;
  dauerSekunden_ = 0;
  dauerText_.clear();
  dauerTextSekunden_ = 0;
  letzteRelZeit_ = 0;
  letzteEchteRelZeit_ = 0;
  dateiSatzAnzahl_ = 0;
  geschriebeneSaetze_ = 0;
  ersterGeladenerSatz_ = 0;
  endeGeladenerSatz_ = 0;
  pauseGespeichert_ = false;
  letzterInAnzeige_ = false;
  vorigePause_ = true;
  ErsterGezeichneterIndex = 0;
  if (!OhneZeichenflaeche && !Druckmodus) {
    MinMaxNachTyp();
    Layout(KurvenRechteck.top);
  }
}

// The write buffer is emptied and both counts are clamped even when there is no file. A file is
// cut only when longer than kept: a missing file or a shorter one counts as success. Example: 100
// records cut the value file to 100 × kSatzGroesse bytes. Only the first curve cuts the flags
// file, at kMarkenGroesse per record; `&& ok` after the call makes the second cut run even when
// the first failed.
bool GraphClass::SaetzeBehalten(std::uint32_t saetze) {
  SchreibAnzahlKuerzen(0);
  dateiSatzAnzahl_ = std::min(dateiSatzAnzahl_, saetze);
  geschriebeneSaetze_ = std::min(geschriebeneSaetze_, saetze);
  auto kuerzen = [](const std::string& pfad, std::uint64_t laenge) {
    const auto groesse = DateiGroesse(pfad);
    return !groesse || *groesse <= laenge || ::truncate(pfad.c_str(), static_cast<off_t>(laenge)) == 0;
  };
  if (graPfad_.empty()) return true;
  bool ok = kuerzen(platform::PfadFinden(graPfad_), std::uint64_t{saetze} * kSatzGroesse);
  if (IstErsteKurve()) ok = kuerzen(fenster_->FlagsPfad(), std::uint64_t{saetze} * kMarkenGroesse) && ok;
  return ok;
}

// Only the display and connection settings are copied; names, paths, address and values stay.
void GraphClass::EinstellungenKopieren(const GraphClass& quelle) {
  D = quelle.D;
  ConnectionID = quelle.ConnectionID;
  Color = quelle.Color;
  LD = quelle.LD;
  MP = quelle.MP;
  Visible = quelle.Visible;
  Description = quelle.Description;
  Unity = quelle.Unity;
}

// The current byte and bit addresses go in as defaults for OperandBereichsCode to overwrite. The
// width follows from the new code.
void GraphClass::OperandZerlegen(const std::string& operand) {
  std::uint16_t code = 0, nummer = ByteAdresse, bit = BitAdresse;
  core::OperandBereichsCode(operand, code, nummer, bit);
  Kennung = code;
  ByteAdresse = nummer;
  BitAdresse = static_cast<std::uint8_t>(bit);
  Breite = KennungBitBreite(Kennung);
  DBNr = 0;
}

// A name already containing '(' is returned unchanged. Otherwise base, base(2), base(3) … are
// tried until no .INI of that name exists in the window folder, up to 100000. Example: with
// "X.INI" and "X(2).INI" present, name becomes "X(3)" and KopieNummer 3.
void GraphClass::EindeutigerName(std::string& name) {
  if (name.find('(') != std::string::npos) return;
  std::string basis = (!Operand.empty() && Operand[0] == 'D') ? DbBasisName(DBNr, Operand) : Operand;
  basis = BasisNameSauber(basis);
  const std::string ordner = fenster_ ? fenster_->Ordner() : std::string();
  std::uint32_t n = 1;
  std::string kandidat = basis;
  while (DateiGroesse(platform::PfadFinden(ordner + kandidat + ".INI")).has_value() && n < 100000) {
    ++n;
    kandidat = basis + "(" + std::to_string(n) + ")";
  }
  KopieNummer = n;
  name = kandidat;
}

// Both paths come from the same cleaned base name, in the window folder or, without a window,
// relative.
void GraphClass::DateinamenSetzen(const std::string& basisName) {
  const std::string ordner = fenster_ ? fenster_->Ordner() : std::string();
  const std::string basis = BasisNameSauber(basisName);
  iniPfad_ = platform::PfadFinden(ordner + basis + ".INI");
  graPfad_ = platform::PfadFinden(ordner + basis + ".GRA");
}

void GraphClass::DateinamenAusOperand() {
  DateinamenSetzen((!Operand.empty() && Operand[0] == 'D') ? DbBasisName(DBNr, Operand) : Operand);
}

// Reading stops at the first line starting with "M:"; lines starting with ';' or '/', empty lines
// and lines without '=' are skipped. Each value is parsed as number and flag alike, and unknown
// keys are ignored. Text values are cut by bytes before conversion from CP1252, so their limit
// counts source bytes.
bool GraphClass::IniLaden(const std::string& pfad) {
  const std::string ini = platform::PfadFinden(EndungErsetzen(pfad, ".INI"));
  std::ifstream datei(ini, std::ios::binary);
  if (!datei) return false;
  iniPfad_ = ini;

  auto text = [](const std::string& roh, std::size_t grenze) {
    return platform::Cp1252ZuUtf8(roh.substr(0, std::min(roh.size(), grenze)));
  };
  std::string zeile;
  // Whole lines are read (up to a sane limit), so that a long value is never taken for a key.
  while (ZeileLesen(datei, zeile, 65536)) {
    if (zeile.empty() || zeile[0] == ';' || zeile[0] == '/') continue;
    if (zeile.rfind("M:", 0) == 0) break;
    std::size_t gleich = zeile.find('=');
    if (gleich == std::string::npos) continue;
    const std::string schluessel = zeile.substr(0, gleich);
    const std::string wert = zeile.substr(gleich + 1);
    const bool flag = TextZuInt(wert) != 0;
    const auto zahl = static_cast<std::uint32_t>(TextZuInt(wert));
    if (schluessel == "Small") {
      // A background signal keeps its size; the file's "Small" is ignored for it.
      if (!Hintergrund) SetKlein(flag);
    } else if (schluessel == "Hex") {
      Hex = flag;
    } else if (schluessel == "D") {
      D = zahl;
    } else if (schluessel == "Color") {
      Color = zahl;
    } else if (schluessel == "MP") {
      MP = flag;
    } else if (schluessel == "ConnectionID") {
      ConnectionID = zahl;
    } else if (schluessel == "LD") {
      // The widths the properties dialog offers: a foreign or hand-edited file's 100000 would
      // paint the whole window in the signal's colour.
      LD = static_cast<std::uint32_t>(std::clamp(TextZuInt(wert), 1, 10));
    } else if (schluessel == "LA") {
      LA = zahl;
    } else if (schluessel == "Description") {
      Description = text(wert, kTextFeldLaenge);
    } else if (schluessel == "Unity") {
      Unity = text(wert, kTextFeldLaenge);
    } else if (schluessel == "Symbol") {
      Symbol = text(wert, kTextFeldLaenge);
    } else if (schluessel == "Visible") {
      Visible = flag;
    } else if (schluessel == "YAuto") {
      YAuto = flag;
    } else if (schluessel == "YMin") {
      YMin = TextZuDouble(wert);
    } else if (schluessel == "YMax") {
      YMax = TextZuDouble(wert);
    } else if (schluessel == "Operand") {
      Operand = text(wert, kOperandLaenge);
    } else if (schluessel == "DBNr") {
      DBNr = static_cast<std::uint16_t>(zahl);
    } else if (schluessel == "ID") {
      ID = zahl;
    } else if (schluessel == "BitsIgnore") {
      BitsIgnore = zahl;
    } else if (schluessel == "BitsShift") {
      BitsShift = TextZuInt(wert);
    } else if (schluessel == "AddToSignal") {
      AddToSignal = TextZuDouble(wert);
    } else if (schluessel == "UGR") {
      UGR = TextZuDouble(wert);
    } else if (schluessel == "OGR") {
      OGR = TextZuDouble(wert);
    } else if (schluessel == "Bipolar") {
      Bipolar = flag;
    }
  }
  datei.close();
  // A BOOL signal never shifts bits, whatever the file says.
  if (D == kTypBool) BitsShift = 0;
  graPfad_ = platform::PfadFinden(EndungErsetzen(iniPfad_, ".GRA"));

  // Without a window, or with no range shown, loading starts at record 0 with up to kMaxLadeSaetze
  // records.
  std::uint32_t erster = 0, anzahl = kMaxLadeSaetze;
  if (fenster_) {
    // The lock is held only while the shown range is read from the table, not during the load.
    auto sperre = fenster_->Sperren();
    const BereichsTabelle& tab = fenster_->Bereiche();
    if (tab.Angezeigt() < tab.Anzahl()) {
      erster = tab[tab.Angezeigt()].ErsterSatz;
      anzahl = tab[tab.Angezeigt()].SatzAnzahl;
    }
  }
  const bool ok = BereichLaden(graPfad_, erster, anzahl, !(OhneZeichenflaeche || Druckmodus));
  if (!OhneZeichenflaeche && fenster_) {
    fenster_->anfragen.neuZeichnen = true;
    fenster_->anfragen.horzScrollBereich = true;
  }
  return ok;
}

bool GraphClass::IniSpeichern() { return IniAuftrag().Ausfuehren(); }

// Gives the job unexecuted; IniSpeichern runs it. A signal without a path is named as unique
// first.
platform::ProfilStapel GraphClass::IniAuftrag() {
  if (iniPfad_.empty()) {
    std::string name;
    EindeutigerName(name);
    DateinamenSetzen(name);
  }
  // One replacement of the file for all keys: a full disk leaves the old description whole.
  platform::ProfilStapel stapel(iniPfad_);
  auto schreiben = [&stapel](const char* schluessel, const std::string& wert) {
    stapel.Schreiben("INIT", schluessel, wert.c_str());
  };
  schreiben("Small", Small ? "1" : "0");
  schreiben("D", Dezimal(D));
  schreiben("Hex", Hex ? "1" : "0");
  schreiben("Color", Dezimal(Color));
  schreiben("LD", Dezimal(LD));
  schreiben("LA", Dezimal(LA));
  schreiben("Description", TextFeld(Description));
  schreiben("YAuto", YAuto ? "1" : "0");
  schreiben("YMin", FloatText(YMin));
  schreiben("YMax", FloatText(YMax));
  schreiben("Unity", TextFeld(Unity));
  schreiben("Symbol", TextFeld(Symbol));
  schreiben("ConnectionID", Dezimal(ConnectionID));
  schreiben("MP", MP ? "1" : "0");
  schreiben("Visible", Visible ? "1" : "0");
  schreiben("Operand", TextFeld(Utf8Kuerzen(Operand, kOperandLaenge)));
  schreiben("DBNr", Dezimal(DBNr));
  schreiben("ID", Dezimal(ID));
  schreiben("BitsIgnore", Dezimal(BitsIgnore));
  // Written as a signed 16-bit value: -3 stays -3, while 70000 becomes 4464.
  schreiben("BitsShift",
            std::to_string(static_cast<std::int16_t>(static_cast<std::uint32_t>(BitsShift) & 0xFFFFu)));
  schreiben("AddToSignal", FloatText(AddToSignal));
  schreiben("UGR", FloatText(UGR));
  schreiben("OGR", FloatText(OGR));
  schreiben("Bipolar", Bipolar ? "1" : "0");
  return stapel;
}

bool GraphClass::IniSpeichernOderMelden() {
  // The path is read once the save has run: a signal without names gets them there.
  return core::SpeichernOderMelden(iniPfad_, [this] { return IniSpeichern(); });
}

// A type without minimum and maximum counts as success; a failed write is remembered in
// minMaxNichtGespeichert_.
bool GraphClass::MinMaxSpeichern() {
  std::optional<platform::ProfilStapel> stapel = MinMaxAuftrag();
  if (!stapel) return true;
  const bool ok = stapel->Ausfuehren();
  minMaxNichtGespeichert_ = !ok;
  return ok;
}

namespace {

// Whether the description file of a signal of data type `d` holds a minimum and maximum.
bool MinMaxTyp(std::uint32_t d) {
  switch (d) {
    case kTypBool:
    case kTypByte:
    case kTypWord:
    case kTypInt:
    case kTypDint:
    case kTypDword:
    case kTypFloat:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<platform::ProfilStapel> GraphClass::MinMaxAuftrag() {
  // An unknown type has no minimum and maximum to write: no file is named for it.
  if (!MinMaxTyp(D)) return std::nullopt;
  if (iniPfad_.empty()) {
    std::string name;
    EindeutigerName(name);
    DateinamenSetzen(name);
  }
  platform::ProfilStapel stapel(iniPfad_);
  MinMaxDazu(stapel);
  return stapel;
}

// The values are read under the window lock and written after it is released. False for a type
// MinMaxTyp rejects, leaving the job unchanged.
bool GraphClass::MinMaxDazu(platform::ProfilStapel& stapel) {
  if (!MinMaxTyp(D)) return false;
  std::string min, max;
  {
    SperrGriff sperre;
    if (fenster_) sperre = fenster_->Sperren();
    if (D == kTypDword) {
      // "%d" of the unsigned pair, as the file has always held it; the reader takes both forms.
      min = std::to_string(static_cast<std::int32_t>(MinWertU));
      max = std::to_string(static_cast<std::int32_t>(MaxWertU));
    } else if (D == kTypFloat) {
      min = FestkommaText(MinWertF, 5);
      max = FestkommaText(MaxWertF, 5);
    } else {
      min = std::to_string(MinWert);
      max = std::to_string(MaxWert);
    }
  }
  stapel.Schreiben("INIT", "Min", min.c_str());
  stapel.Schreiben("INIT", "Max", max.c_str());
  return true;
}

// False when either key is missing or empty, or for an unknown type; then no value changes.
bool GraphClass::MinMaxLesen() {
  if (iniPfad_.empty()) {
    std::string name;
    EindeutigerName(name);
    DateinamenSetzen(name);
  }
  const std::string min = platform::ProfilLesen("INIT", "Min", "", 256, iniPfad_);
  const std::string max = platform::ProfilLesen("INIT", "Max", "", 256, iniPfad_);
  if (min.empty() || max.empty()) return false;
  switch (D) {
    case kTypBool:
    case kTypByte:
    case kTypWord:
    case kTypInt:
    case kTypDint:
      MinWert = TextZuInt(min);
      MaxWert = TextZuInt(max);
      return true;
    case kTypDword:
      MinWertU = static_cast<std::uint32_t>(TextZuInt(min));
      MaxWertU = static_cast<std::uint32_t>(TextZuInt(max));
      return true;
    case kTypFloat:
      MinWertF = TextZuDouble(min);
      MaxWertF = TextZuDouble(max);
      return true;
    default:
      return false;
  }
}

// Passes the signal's address parts and the value to the target; with no target set nothing
// happens.
void GraphClass::WertWeitergeben(std::uint32_t wert) const {
  if (OperandSchreibenZiel ziel = gWeitergabeZiel.load()) {
    ziel(Kennung, Breite, ByteAdresse, BitAdresse, wert);
  }
}

}  // namespace signale
