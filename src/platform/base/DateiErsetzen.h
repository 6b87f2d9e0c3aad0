#pragma once
// Saving a file again without ever leaving it half written.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Where a replacement stopped.
enum class ErsetzenFehler {
  Keiner,
  Anlegen,    // the new file could not be created beside the target (folder missing, no right)
  Schreiben,  // it could not be written completely, synced or renamed over the target
};

// Writes `bytes` to a new file in the target's folder, syncs it and renames it over `pfad`, so
// that after a crash, a power loss or a full disk `pfad` holds either its old or its new content,
// never a part of it. A symbolic link is kept and the file it points to replaced; an existing
// file keeps its permission bits, a new one gets 0666 less the umask. On failure the new file is
// removed, `pfad` is as it was, errno tells why and `fehler` (when given) tells where it stopped.
// The new files of earlier replacements of `pfad` whose process ended before its rename (killed,
// or ended the hard way) are removed first; those of a process still running are left to it.
bool DateiErsetzen(const std::string& pfad, std::string_view bytes, ErsetzenFehler* fehler = nullptr);

// Copies the regular file `quelle` over `ziel` the same way: `ziel` holds its old content or all of
// `quelle`'s, never a part, and takes `quelle`'s permission bits (as a plain copy does). On failure
// errno tells why. Work that is asked to give up (platform::AbbruchAngefordert) stops between
// pieces of 1 MB and fails the same way.
bool DateiKopierenErsetzend(const std::string& quelle, const std::string& ziel);

// Syncs the folder that holds `datei`, so that a rename into it (or a new name in it) outlasts a
// power loss as the file's synced content does. Some file systems cannot sync a folder: that is no
// failure (errno stays as it was).
void OrdnerSyncen(const std::string& datei);

// Writes all of `daten` to `fd`; a write interrupted by a signal is taken up again. On failure errno
// tells why (a write that takes nothing counts as a full drive, ENOSPC).
bool AllesSchreiben(int fd, std::string_view daten);

// Copies what is left of the open file `ein` to `aus`, in pieces of 64 MB by the kernel's copy
// (1 MB reads and writes where the file systems do not allow it), so that work asked to give up
// (the program ends) stops between pieces: a window's value files hold gigabytes. False on
// failure or when given up (errno tells why); `aus` may then hold a part.
bool StueckweiseKopieren(int ein, int aus);

// A seam for tests of a copy in progress: `haken` runs on the copying thread before each piece of
// StueckweiseKopieren, before it looks at the request to give up (none when empty). Set it before
// the copy starts and clear it once the copy has ended.
void KopierStueckHakenSetzen(std::function<void()> haken);

// A seam for tests of where and in which order files are saved: `haken` runs on the saving thread
// with the target's path before each replacement of DateiErsetzen and DateiKopierenErsetzend is
// synced (none when empty). Set it before the saves and clear it once they have ended.
void SyncHakenSetzen(std::function<void(const std::string& pfad)> haken);

}  // namespace platform
