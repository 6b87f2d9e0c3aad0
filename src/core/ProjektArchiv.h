#pragma once
// Project archives: a project folder packed into one zip file "<name>.ANA_ZIP" with the folder's
// name as its top level, and unpacked again into the project storage folder under a free name.
// Unpacking writes nothing outside its target folder: entries that climb out ("..") or are
// absolute, links and special files make the whole archive count as damaged.
//
// Packing and unpacking run beside the GUI thread (core::ImHintergrund) and give up promptly when
// the calling thread's work is asked to (platform::AbbruchAngefordert): then they show no box,
// return false and leave no archive, no partly unpacked folder and no temporary file behind.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace core {

inline constexpr const char* kArchivEndung = "ANA_ZIP";
// The file dialogs of Linux match filters by case, so both spellings are offered.
inline constexpr const char* kArchivFilter = "Zantro-ZIP-File (*.ANA_ZIP *.ana_zip)";
// The folder below the storage folder that an archive is unpacked into first.
inline constexpr const char* kArchivTempOrdner = "ZIP-TEMP-000001";

// Told the share of the work done so far (0 to 1) on the working thread, often (per chunk).
using ArchivFortschritt = std::function<void(double anteil)>;

// Packs every file and folder below `projektOrdner` into `archivPfad` (an existing archive is
// replaced only when the new one is complete). With `relativerOrdner` the entries are named
// "<folder name>/<path below it>", otherwise "<path below it>". `extraOption` is accepted for the
// callers' sake; both forms pack the same. An unreadable project folder is reported with text 1993
// whatever `fehlerMelden` says; a failed write with text 1994 when `fehlerMelden` is set.
// Links inside the project folder are not packed. Given up (see above): false, no box, and
// `archivPfad` as it was before.
bool ProjektZippen(const std::string& projektOrdner, const std::string& archivPfad, bool relativerOrdner,
                   bool extraOption, bool fehlerMelden, const ArchivFortschritt& fortschritt = {});

// The room a recording keeps free on its drive: an archive is unpacked only into what lies beyond it.
inline constexpr std::uint64_t kArchivPlatzReserve = 200ull * 1024 * 1024;
// The bytes free for the user on the drive of `ordner` (a folder not made yet: that of its nearest
// existing parent); nothing when it cannot be told. Empty: the file system's own figure.
using FreierPlatzFunktion = std::function<std::optional<std::uint64_t>(const std::string& ordner)>;

// Unpacks `archivPfad` into `zielOrdner` (created when missing) with the hourglass on. False, and
// text 1995 when `fehlerMelden` is set, when the archive cannot be read, holds an entry that would
// land outside the target (absolute, a drive letter, "..") or a link or special file (then nothing
// is written), an entry holds more bytes than it declares (never more than declared are written),
// or a file cannot be written. When the sizes the entries declare add up to more than the target
// drive's free space less kArchivPlatzReserve, nothing is written and the text is 9155 (needed,
// free, reserve). A refused archive leaves nothing behind: what it wrote is removed again, and the
// target folder too when this call made it. Given up between entries or between chunks of an
// entry: false, no box, and nothing left behind likewise.
bool ProjektEntzippen(const std::string& archivPfad, const std::string& zielOrdner, bool fehlerMelden,
                      const FreierPlatzFunktion& freierPlatz = {}, const ArchivFortschritt& fortschritt = {});

// True when the name of an entry directly inside `ordner` holds a character outside ASCII (the
// names are UTF-8; umlauts and ß are the usual ones). Deeper levels are not looked at.
bool NichtAsciiNameImOrdner(const std::string& ordner);

// The size of an archive as the confirmation shows it: "1000 Bytes", "1.5 KB", "2.0 MB",
// "1.0 GB" (the size is taken as an unsigned 32-bit count).
std::string ArchivGroesseText(std::uint64_t bytes);

// "<storage>/<name>/", or "<storage>/<name>(2)/", "(3)", ... the first that does not exist.
std::string FreierProjektOrdner(const std::string& ablageOrdner, const std::string& name);

// Names the project file after its folder: when `projektOrdner` holds exactly one .ZA7 file and it
// is not "<folder name>.ZA7" (case ignored), it is renamed so. Returns the project file's path, or
// "" when the folder holds no single project file.
std::string ProjektDateiNachOrdnerBenennen(const std::string& projektOrdner);

// The save command after the user chose the project: refuses names outside ASCII (text 2007) and
// asks text 2002 with the project file's name. True when the archive may be written.
bool ArchivSpeichernFreigeben(const std::string& projektDatei);
// Packs the project folder of `projektDatei` into `archivPfad` (the part that may run beside the
// GUI thread; failures are reported as ProjektZippen reports them).
bool ArchivPacken(const std::string& projektDatei, const std::string& archivPfad,
                  const ArchivFortschritt& fortschritt = {});
// Confirms a written archive with text 2005: its path and size.
void ArchivGespeichertMelden(const std::string& archivPfad);
// Both in a row: packs and confirms.
bool ArchivSpeichern(const std::string& projektDatei, const std::string& archivPfad);

// The load command after the user chose an archive: unpacks it into the temporary folder of the
// storage folder, checks that it holds exactly one folder (text 2001), moves that folder's content
// to a free project folder (text 2000 on failure), removes the temporary folder and names the
// project file after the new folder. Returns the new project file's path ("" when none), or
// nothing when the load failed. A missing archive ends silently, and so does a load given up
// (nothing of it is left in the storage folder).
struct ArchivLadeErgebnis {
  bool ok = false;
  std::string projektOrdner;
  std::string projektDatei;
};
ArchivLadeErgebnis ArchivLaden(const std::string& archivPfad, const std::string& ablageOrdner,
                               const FreierPlatzFunktion& freierPlatz = {}, const ArchivFortschritt& fortschritt = {});

}  // namespace core
