#pragma once
// INI profile functions with the semantics of the Windows profile API that the program's files
// rely on: sections and keys match without regard to case, the first match wins, blanks around
// key and value are trimmed, one pair of enclosing quotes is removed, values are cut to the
// caller's buffer size, a write replaces its own line in place and leaves every other byte as it
// was, a new key goes to the end of its section, a missing file or section is created, a null key
// deletes a section and a null value deletes a key. Files are Windows-1252 with CRLF on disk;
// texts passed in and out are UTF-8. Calls from several threads are serialised; a write replaces
// the file atomically, so a crash never leaves half a file.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// GetPrivateProfileString: at most groesse - 1 characters (Windows-1252 characters) of the value,
// or of `vorgabe` when the key is missing or the file cannot be read.
std::string ProfilLesen(const char* sektion, const char* schluessel, const char* vorgabe,
                        std::size_t groesse, const std::string& datei);
// GetPrivateProfileInt: the decimal number at the start of the value (a leading '-' allowed),
// `vorgabe` when the key is missing; a value that does not start with a number gives 0.
int ProfilLesenInt(const char* sektion, const char* schluessel, int vorgabe, const std::string& datei);
// WritePrivateProfileString. schluessel == nullptr deletes the section, wert == nullptr the key.
bool ProfilSchreiben(const char* sektion, const char* schluessel, const char* wert,
                     const std::string& datei);
// The names of all sections, and the keys of one section, in file order (first spelling).
std::vector<std::string> ProfilSektionen(const std::string& datei);
std::vector<std::string> ProfilSchluessel(const char* sektion, const std::string& datei);

}  // namespace platform
