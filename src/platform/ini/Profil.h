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
#include <optional>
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
// Several writes to one file that replace it once. Each write is taken as ProfilSchreiben takes it
// and all of them are applied in their order to the file's content in memory, giving the bytes the
// single calls would give; the file is then replaced once, atomically. So a section written anew
// (deleted, then its keys written one by one) is either wholly in the file or the old file stays,
// whatever the disk's room or a crash, and a save of many keys costs one replacement, not one each.
class ProfilStapel {
 public:
  explicit ProfilStapel(std::string datei);
  // Collects a write as ProfilSchreiben(sektion, schluessel, wert, datei) would make it. A name
  // that ProfilSchreiben refuses is refused here (false) and not collected; a null section with
  // a null key and value (the "flush") collects nothing and gives true.
  bool Schreiben(const char* sektion, const char* schluessel, const char* wert);
  // Applies the collected writes and replaces the file when its bytes change (a missing file is
  // created only by a write of a value, never by deletes). True when the file holds them
  // all; false leaves the file as it was, with the reason in errno. The collection is emptied
  // either way.
  bool Ausfuehren();
  std::size_t Anzahl() const { return aenderungen_.size(); }
  const std::string& Datei() const { return datei_; }

 private:
  struct Aenderung {
    std::string sektion;
    std::optional<std::string> schluessel;
    std::optional<std::string> wert;
  };
  std::string datei_;
  std::vector<Aenderung> aenderungen_;
};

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
