#pragma once
// Projects: a project is a folder below the project storage folder holding one project file
// "<name>.ZA7" (an INI file) and one subfolder per signal window. This file keeps the project
// file's keys, the project list with its sort modes, the checks of typed names and the list of
// windows that were open when a project was closed.
#include <cstdint>
#include <string>
#include <vector>

namespace core {

inline constexpr const char* kProjektEndung = "ZA7";
inline constexpr const char* kProjektTyp = "ZA";
inline constexpr const char* kProgrammVersion = "V3.2.2.7";
inline constexpr const char* kKurvenfensterDatei = "Kurvenfenster.CRV";
inline constexpr std::size_t kKommentarZeichen = 253;
inline constexpr int kMaxOffeneFenster = 9;

// Sort modes of the project list: 0 by name, 1 newest first, 2 oldest first.
inline constexpr int kSortierungName = 0;
inline constexpr int kSortierungNeuesteZuerst = 1;
inline constexpr int kSortierungAeltesteZuerst = 2;

// Why a typed name for a project or window folder is refused; Ok when it is usable.
enum class NamensFehler { Ok, Leer, Trennzeichen, Punkte, PunktAmAnfang, Doppelpunkt };
// A name becomes one folder below its parent: it must not be empty, hold '/', '\' or ':', be or
// contain "..", or begin with '.', so that it can never name a folder elsewhere.
NamensFehler OrdnerNamePruefen(const std::string& name);
// Shows the refusal (text 9400 with the name) and returns false when the name is not usable.
bool OrdnerNameMelden(const std::string& name);

// A typed project name as it is used: blanks at both ends and a file extension removed
// (" Anlage 3.txt " -> "Anlage 3").
std::string ProjektNameBereinigen(std::string name);

// One project of the list.
struct ProjektEintrag {
  std::string name;         // the project folder's name
  std::string kommentar;    // [PRJ] Comment, "-" when empty
  std::string pfad;         // full path of the project file
  std::uint32_t ticks = 0;  // CreateTicks, 0 when CreateTicksNeu is empty or missing
};

// Reads the projects of the storage folder (a folder counts when it holds exactly one .ZA7 file
// whose [PRJ] Type is exactly "ZA") and orders them by the sort mode. A mode outside 0..2 orders
// as mode 2. Equal ticks order by name, then comment, then path (case ignored).
std::vector<ProjektEintrag> ProjektListeLesen(const std::string& ablageOrdner, int sortierung);
// Orders a list as above (the list's own order for equal entries is not kept).
void ProjektListeSortieren(std::vector<ProjektEintrag>& liste, int sortierung);

// Creates "<storage>/<name>/" and its project file with [PRJ] Type, CreateDate, CreateTime,
// CreateTicks, CreateTicksNeu and VersionErstellt. The name must already be checked.
enum class AnlegeErgebnis { Ok, OrdnerVorhanden, OrdnerFehler, DateiFehler };
AnlegeErgebnis ProjektAnlegen(const std::string& ablageOrdner, const std::string& name,
                              std::string& projektDatei);

// Marks a project as new (CreateTicks = now) or old (CreateTicks = "100"); CreateTicksNeu = "1".
void ProjektAlsNeuKennzeichnen(const std::string& projektDatei);
void ProjektAlsAltKennzeichnen(const std::string& projektDatei);
bool ProjektKommentarSchreiben(const std::string& projektDatei, const std::string& kommentar);

// The windows that were open at the last close: Open0, Open1, ... of [OpenSignalWindows] until
// the first empty value. Entries whose file is missing, and entries that do not name a window
// settings file directly inside a folder of this project, are left out (a copied project must
// never reopen the original's windows).
std::vector<std::string> OffeneFensterLesen(const std::string& projektDatei);
// Deletes the section, then writes Open0.. for the given settings paths in their order, in one
// replacement of the project file: false (errno telling why) leaves the old list.
bool OffeneFensterSchreiben(const std::string& projektDatei, const std::vector<std::string>& pfade);
// True when `crvPfad` is a file directly inside a subfolder of the project folder.
bool PfadImProjekt(const std::string& projektOrdner, const std::string& crvPfad);

// Case-insensitive ordering of texts as the program compares names (upper-cased bytes).
bool TextKleiner(const std::string& a, const std::string& b);
bool TextGleich(const std::string& a, const std::string& b);

}  // namespace core
