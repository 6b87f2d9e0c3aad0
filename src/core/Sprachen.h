#pragma once
// Language texts: every visible text is taken by number from the language file of the current
// language (__SYSTEM/Sprachen/<name>.dat, Windows-1252 on disk, UTF-8 in memory).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace core {

enum Sprache : int { kDeutsch = 1, kEnglish = 2, kItaliano = 3, kFrancais = 4, kEspanol = 5 };

struct SprachInfo {
  int id;
  const char* name;    // file and menu name (UTF-8)
  const char* kuerzel; // help and manual suffix
};
// The five languages in menu order.
const std::vector<SprachInfo>& Sprachen();
// "DE", "EN", ...; "EN" for any id that is not a known language (also 0).
const char* SprachKuerzel(int id);

inline constexpr int kSprachTexte = 10000;
inline constexpr std::size_t kSprachPoolGroesse = 512000;
inline constexpr const char* kUnbekannterText = "Unbekannter String/Unknown String";
inline constexpr const char* kSprachDateiFehler = "Error when loading the language file!";
// Text 9210 as the program ships it in English, for when no language file can be read at all.
inline constexpr const char* kEinrichtFehlerEnglisch =
    "The program folder cannot be prepared: %s (%s). The program does not start.";

// The id of the current language; 0 before the first successful load.
int AktuelleSprache();
bool IstDeutsch();  // language 1
// German text when the language is German, else the English one (built-in text pairs).
const char* DeutschOderEnglisch(const char* deutsch, const char* englisch);

// Loads __SYSTEM/Sprachen/<name>.dat. On success the language becomes `id` and every listener
// registered with SprachWechselMelden runs (the main window checks its language action there).
// On failure the fixed error box is shown, the old texts stay and the result is false.
bool SpracheLaden(const std::string& name, int id);
// Reads a language file into a new table that replaces the current one as a whole once it is
// complete (threads that read texts meanwhile keep seeing the old table). False when the file
// cannot be opened; nothing changes then.
bool SprachDateiLesen(const std::string& pfad);
void SprachTextTabelleZuruecksetzen();
// Pool and table live for the whole run in this program; these exist for the start-up order.
void SprachPoolAnlegen();
void SprachPoolFreigeben();

// The text of 0..9999, kUnbekannterText when the file had none, "Index (%d) for string invalid!"
// for other indexes. Safe to call from any thread.
std::string SprachText(int index);

// The number of the current language's text that reads exactly `text` (the lowest when several
// do); -1 when none does or `text` holds nothing but blanks. A text shown as it is (a status
// message) is so shown again in another language.
int SprachTextNummer(std::string_view text);

// One argument of a formatted text.
struct TextArg {
  enum class Art { Ganzzahl, Vorzeichenlos, Text, Gleitkomma };
  Art art;
  long long ganz = 0;
  double gleit = 0;
  std::string text;

  template <class T>
  TextArg(const T& v) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_same_v<T, bool>) {
      art = Art::Ganzzahl;
      ganz = v ? 1 : 0;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      art = Art::Ganzzahl;
      ganz = v;
    } else if constexpr (std::is_integral_v<T>) {
      art = Art::Vorzeichenlos;
      ganz = static_cast<long long>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      art = Art::Gleitkomma;
      gleit = v;
    } else {
      art = Art::Text;
      text = std::string(std::string_view(v));
    }
  }
};

// Formats `format` printf-style with `args`, but only when its conversions fit the arguments in
// number and kind (%d %i %u %x %X %o %c take integers, %s texts, %f %e %g floating point; flags,
// width, precision, the length letters l/ll/h and %% are allowed). A text that does not fit is
// not used as a format: the result is the text unformatted with the arguments appended, so a
// broken language file can never read arguments that were not passed.
std::string TextFormatieren(std::string_view format, const std::vector<TextArg>& args);
// True when `format`'s conversions fit the kinds in `signatur` ('d' integer, 's' text, 'f' float).
bool PlatzhalterPassen(std::string_view format, std::string_view signatur);
// The signature of a format: one letter per conversion ('d', 's' or 'f'); "?" when it has a
// conversion that no argument can fill (%n, %p, '*' width, an unknown letter).
std::string PlatzhalterSignatur(std::string_view format);

// SprachText(nr) formatted with the arguments.
template <class... A>
std::string SprachTextF(int nr, const A&... args) {
  return TextFormatieren(SprachText(nr), std::vector<TextArg>{TextArg(args)...});
}

// A listener that runs on the GUI thread after every successful language load.
void SprachWechselMelden(void (*listener)(int id));

}  // namespace core
