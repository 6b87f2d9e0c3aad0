#pragma once
// Registry values of the program. The registry itself does not exist here: its keys are kept in a
// settings file under the user's config folder ($XDG_CONFIG_HOME, else $HOME/.config), one section
// per key path ("HKEY_LOCAL_MACHINE\Software\Tarvo-Software\Zantro-Analyzer"), one line per value,
// read and written through the profile functions. All values are strings; numbers are decimal
// text. A value keeps its exact text (blanks at either end included); line breaks in a value
// become blanks.
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The key of the program's values.
inline constexpr const char* kProgrammSchluessel =
    "HKEY_LOCAL_MACHINE\\Software\\Tarvo-Software\\Zantro-Analyzer";

// The user's config folder without a trailing '/': $XDG_CONFIG_HOME when it is an absolute path,
// else $HOME/.config (the home folder of the user database when HOME is not set).
std::string KonfigurationsOrdner();
// <config>/Tarvo-Software/Zantro-Analyzer-Registry.ini
std::string RegistryDatei();

// Reads a string value of a key. False when the key cannot be opened (file or section missing);
// otherwise true with the value, empty when the key has no such value. Never creates anything.
bool RegistryWertLesen(const std::string& schluessel, const std::string& name, std::string& wert);
// Writes a string value, creating the key (and the file and its folder) when missing.
bool RegistryWertSchreiben(const std::string& schluessel, const std::string& name, const std::string& wert);

// The values of the program's key.
bool RegistryLesen(const std::string& name, std::string& puffer);
bool RegistrySchreiben(const std::string& name, const std::string& wert);
// False when the key cannot be opened or the text is empty; `wert` is unchanged then. Otherwise
// `wert` becomes the decimal number at the start of the text (0 when it starts with none).
bool RegistryLesenInt(const std::string& name, int& wert);
bool RegistrySchreibenInt(const std::string& name, int wert);
// Several values of the program's key (name, text) in one save of the file: one replacement and
// one sync, not one each.
bool RegistryMehrereSchreiben(const std::vector<std::pair<std::string, std::string>>& werte);

}  // namespace platform
