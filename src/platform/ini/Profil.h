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
std::string ProfilLesen(const char* sektion, const char* schluessel, const char* vorgabe, std::size_t groesse,
                        const std::string& datei);
// GetPrivateProfileInt: the decimal number at the start of the value (a leading '-' allowed),
// `vorgabe` when the key is missing; a value that does not start with a number gives 0.
int ProfilLesenInt(const char* sektion, const char* schluessel, int vorgabe, const std::string& datei);
// WritePrivateProfileString. schluessel == nullptr deletes the section, wert == nullptr the key.
bool ProfilSchreiben(const char* sektion, const char* schluessel, const char* wert, const std::string& datei);
// The names of all sections, and the keys of one section, in file order (first spelling).
std::vector<std::string> ProfilSektionen(const std::string& datei);
std::vector<std::string> ProfilSchluessel(const char* sektion, const std::string& datei);
// True when the file holds the section (a section without keys counts).
bool ProfilSektionVorhanden(const char* sektion, const std::string& datei);

// How long after a file's last change (mtime or ctime) its cached content is compared byte for
// byte on every access, because a second change within one tick of the file clock would keep
// size and times (default 2 s). A negative value restores the default. For tests of the cache.
void ProfilUnsichereZeitSetzen(long long nanosekunden);

// Details that the functions above share:
// - A section line is "[name]" (the name runs to the last ']' of the line); a key line is
//   "key=value"; a line without '=' and a line starting with ';' are neither. Lines before the
//   first section belong to no section. Only the first section of a name is searched.
// - ProfilLesen gives an empty text (not `vorgabe`) for a key whose value is empty; trailing
//   blanks of `vorgabe` are removed. A null section or key gives `vorgabe`.
// - ProfilSchreiben writes "key=value" with the key spelled as the file has it; a value that is
//   already stored leaves the file untouched. A value is one line: line breaks in it become
//   blanks. A key that is empty, holds '=' or a line break or starts with '[' or ';', and a
//   section that is empty or holds a line break, are refused (false), as they could not be read
//   back. Deleting a key removes all its lines in the section, deleting a section removes every
//   section of that name, so that no older copy comes back; deleting what does not exist is a
//   success that leaves the file (or its absence) as it was. A missing folder is not created.
// - Existing files are found without regard to case; a file starting with a UTF-8 byte order
//   mark is read and written as UTF-8.

}  // namespace platform
