#pragma once
// Settings that outlive a run: the global settings file Zantro-Analyzer.ini in the program folder
// (preferences, colours, buffer size, language, last-used values), the section
// LetzteEinstellungen of the open project's file, and the process-wide preference values that the
// rest of the program reads.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

// Values read through IniLesen are cut to 199 characters (a 200-byte buffer with its zero).
inline constexpr std::size_t kIniPufferGroesse = 200;
inline constexpr const char* kEinstellungsDateiName = "Zantro-Analyzer.ini";
inline constexpr const char* kLetzteEinstellungen = "LetzteEinstellungen";

// The decimal number at the start of a stored value (blanks, a sign, digits), saturating; 0 for
// none.
long long DezimalZahlLesen(const std::string& text);

// Reads a value (default ""); `gefunden`, when given, tells whether the value read is not empty.
// A missing key and an empty value read alike.
std::string IniLesen(const std::string& sektion, const std::string& schluessel, const std::string& datei,
                     bool* gefunden = nullptr);
// Writes a value; true on success.
bool IniSchreiben(const std::string& sektion, const std::string& schluessel, const std::string& wert,
                  const std::string& datei);

// "<program folder>Zantro-Analyzer.ini".
std::string EinstellungsDateiPfad();

// Section LetzteEinstellungen of the global settings file. The read leaves the value (or "") in
// `puffer` and returns whether it is not empty.
bool LetzteEinstellungLesen(const std::string& schluessel, std::string& puffer);
void LetzteEinstellungSchreiben(const std::string& schluessel, const std::string& wert);

// The main window's indicator of a pending offline recording: the text it shows (language text
// 1980 with the project file's name) when [LetzteEinstellungen] OfflineAufzeichnungPrj is set and
// no open window has the settings file OfflineAufzeichnungFenster (paths compared without regard
// to case); nothing when it is hidden.
std::optional<std::string> OfflineAnzeigeText(const std::string& projekt, const std::string& fenster,
                                              const std::vector<std::string>& offeneCrvPfade);

// The project file of the open project; the main window sets it when it opens or closes a project
// (empty: no project open). Safe to call from any thread.
void ProjektDateiPfadSetzen(const std::string& pfad);
std::string ProjektDateiPfad();
// Section LetzteEinstellungen of the open project's file. With no project open the read gives ""
// and false and the write does nothing. The write returns false (errno set) when the file did not
// take the value.
bool ProjektEinstellungLesen(const std::string& schluessel, std::string& puffer);
bool ProjektEinstellungSchreiben(const std::string& schluessel, const std::string& wert);

// Colours are 0x00BBGGRR. Pure white 0x00FFFFFF becomes 0x00FEFEFE; every other colour is kept.
std::uint32_t HellsteFarbeErsetzen(std::uint32_t farbe);

// The process-wide preference values (defaults as below until GlobaleEinstellungenLesen ran).
// Threads: iAufzeichnungsBuffer is read by the communication thread while the GUI may change it,
// so it is atomic. Every other field belongs to the GUI thread: it is read at start and changed by
// the GUI's dialogs; worker threads do not touch it.
struct GlobaleEinstellungen {
  // [INIT]
  std::uint32_t LastConnection = 0;          // ConnectionID chosen last
  std::uint32_t LastColor = 0x00FF0000;      // colour last given to a new signal
  bool bBevorzugteEinstellungKlein = false;  // new signals drawn small
  std::uint32_t tcBevorzugteSignalfarbe = 0x00FF0000;
  int iBevorzugteLinienStaerke = 2;
  bool bBevorzugtMesspunkteAnzeigen = true;
  // [VARS] samples kept per signal before the value file is written, 10..5000
  std::atomic<int> iAufzeichnungsBuffer{5000};
  // [Colors]
  std::uint32_t ZeitCursor = 0x0000FFFF;
  std::uint32_t DiffCursor = 0x00FF0000;
  std::uint32_t SignalHintergrund = 0x00EBEBEB;
  std::uint32_t Raster = 0x00C8C8C8;
  std::uint32_t VergleichsSignal = 0x00C0C0C0;
  std::uint32_t Fenster = 0x00FFFFFF;
  std::uint32_t BeschriftungT = 0x00000000;
  std::uint32_t BeschriftungH = 0x0000FFFF;
  // [INIT]
  int SortierungSignalFenster = 2;  // 0 by name, 1 newest first, 2 newest last
  std::string LetztesProjekt;       // project file opened last
  bool HilfeWizardSichtbar = true;
  int Sprache = 0;  // language id read from the file at start, 0 = none

  // Sets every field to its default.
  void StandardWerte();
};

GlobaleEinstellungen& Globals();

inline constexpr int kAufzeichnungsBufferMin = 10;
inline constexpr int kAufzeichnungsBufferMax = 5000;

// Reads sections INIT, VARS and Colors of the global settings file into Globals(), after setting
// every field to its default: a missing or empty key keeps the default. Sprache is read only when
// the start did not take a language from the registry (`spracheAusRegistry` false); the result is
// that language id (1..5), or 0 when none was read or the stored id is not a language. The caller
// applies it.
int GlobaleEinstellungenLesen(bool spracheAusRegistry);
// Writes every key of Globals() back in its fixed order; Sprache is the current language
// (AktuelleSprache). Write failures are ignored.
void GlobaleEinstellungenSchreiben();

}  // namespace core
