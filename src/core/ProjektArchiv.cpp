#include "ProjektArchiv.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Abbruch.h"
#include "Brasko.h"
#include "DateiErsetzen.h"
#include "Dateihilfen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"

namespace core {
namespace fs = std::filesystem;

namespace {

std::string MitSchraegstrich(std::string pfad) {
  if (pfad.empty() || pfad.back() != '/') pfad += '/';
  return pfad;
}

std::string OhneSchraegstrich(std::string pfad) {
  while (pfad.size() > 1 && pfad.back() == '/') pfad.pop_back();
  return pfad;
}

struct ZipSchliesser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipArchiv = std::unique_ptr<zip_t, ZipSchliesser>;

struct ZipDateiSchliesser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct FdSchliesser {
  int fd = -1;
  ~FdSchliesser() {
    if (fd >= 0) ::close(fd);
  }
};

// One entry to pack: its path on disk and its name in the archive ("" for no file: a folder).
struct PackEintrag {
  fs::path datei;
  std::string name;
  bool ordner = false;
};

// Lists the folders and regular files below `ordner` (links are left out). False when the folder
// cannot be read, or when the work is given up meanwhile.
bool PackListe(const fs::path& ordner, const std::string& praefix, const fs::path& archiv,
               std::vector<PackEintrag>& liste) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(ordner, ec))) return false;
  fs::recursive_directory_iterator it(ordner, fs::directory_options::none, ec), ende;
  if (ec) return false;
  std::error_code gleich;
  for (; it != ende; it.increment(ec)) {
    if (ec || platform::AbbruchAngefordert()) return false;
    auto status = it->symlink_status(ec);
    if (ec) return false;
    std::string relativ = it->path().lexically_relative(ordner).generic_string();
    if (fs::is_directory(status)) {
      liste.push_back({it->path(), praefix + relativ + "/", true});
    } else if (fs::is_regular_file(status) && !fs::equivalent(it->path(), archiv, gleich)) {
      liste.push_back({it->path(), praefix + relativ, false});
    }
  }
  return !ec;  // a listing that broke off is no listing
}

// True when an archive entry's name may be unpacked below a target folder: relative, no drive
// letter, no ".." part. `sicher` gets the name with '/' separators and without "." parts.
bool EintragsNameSicher(const std::string& name, std::string& sicher) {
  std::string n = name;
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  if (n.empty() || n.front() == '/') return false;
  if (n.size() >= 2 && n[1] == ':') return false;
  sicher.clear();
  std::size_t start = 0;
  while (start <= n.size()) {
    std::size_t ende = n.find('/', start);
    if (ende == std::string::npos) ende = n.size();
    std::string teil = n.substr(start, ende - start);
    if (teil == "..") return false;
    if (!teil.empty() && teil != ".") {
      if (!sicher.empty()) sicher += '/';
      sicher += teil;
    }
    start = ende + 1;
  }
  if (sicher.empty()) return false;
  if (n.back() == '/') sicher += '/';
  return true;
}

// True when the entry is a link or a special file by its Unix attributes.
bool EintragIstKeineDatei(zip_t* za, zip_uint64_t i) {
  zip_uint8_t system = 0;
  zip_uint32_t attribute = 0;
  if (zip_file_get_external_attributes(za, i, 0, &system, &attribute) != 0) return true;
  if (system != ZIP_OPSYS_UNIX) return false;
  unsigned art = (attribute >> 16) & S_IFMT;
  return art != 0 && art != S_IFREG && art != S_IFDIR;
}

// What an unpacking made, so that a refused archive can take it away again: the files and folders
// in the order they were made.
struct Angelegt {
  std::vector<fs::path> pfade;
  bool behalten = false;
  ~Angelegt() {
    if (behalten) return;
    std::error_code ec;
    for (auto it = pfade.rbegin(); it != pfade.rend(); ++it) fs::remove(*it, ec);
  }
};

// Creates the folders of `relativ` below `basis` one by one; an existing part must be a real
// folder (a link there could lead elsewhere).
bool OrdnerAnlegen(const fs::path& basis, const fs::path& relativ, Angelegt& angelegt) {
  fs::path p = basis;
  for (const auto& teil : relativ) {
    p /= teil;
    std::error_code ec;
    auto status = fs::symlink_status(p, ec);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) return false;
      continue;
    }
    if (!fs::create_directory(p, ec) || ec) return false;
    angelegt.pfade.push_back(p);
  }
  return true;
}

enum class EntpackErgebnis { Ok, Beschaedigt, ZuWenigPlatz, Abgebrochen, SchreibFehler };

// The file that could not be written while unpacking, and the system's reason.
struct SchreibFehlerInfo {
  std::string pfad;
  int fehler = 0;
};

// Writes entry `i` to `ziel`, at most the size the entry declares: an entry that holds more is
// damaged (its declared size is what the space check counted). A file that cannot be made or
// written (a full drive after the space check, a drive that fails or takes no files) is a write
// failure, told in `schreibFehler`, not a damaged archive. `geschrieben` is told every chunk
// written; between chunks an abort request ends the work.
EntpackErgebnis DateiAuspacken(zip_t* za, zip_uint64_t i, const fs::path& ziel, Angelegt& angelegt,
                               const std::function<void(zip_uint64_t)>& geschrieben,
                               SchreibFehlerInfo& schreibFehler) {
  constexpr auto kBeschaedigt = EntpackErgebnis::Beschaedigt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, i, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return kBeschaedigt;
  std::unique_ptr<zip_file_t, ZipDateiSchliesser> datei(zip_fopen_index(za, i, 0));
  if (!datei) return kBeschaedigt;
  std::error_code ec;
  const bool neu = !fs::exists(fs::symlink_status(ziel, ec));
  const auto fehlgeschlagen = [&](int fehler) {
    schreibFehler = {ziel.string(), fehler};
    return EntpackErgebnis::SchreibFehler;
  };
  FdSchliesser fd{::open(ziel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)};
  // A link in the entry's place would lead the file elsewhere: the archive is refused for it.
  if (fd.fd < 0) return errno == ELOOP ? kBeschaedigt : fehlgeschlagen(errno);
  if (neu) angelegt.pfade.push_back(ziel);
  std::vector<char> puffer(1 << 16);
  zip_uint64_t gesamt = 0;
  for (;;) {
    if (platform::AbbruchAngefordert()) return EntpackErgebnis::Abgebrochen;
    // One byte more than the entry may still hold shows an entry that holds more.
    const zip_uint64_t erlaubt = st.size - gesamt + 1;
    zip_int64_t n = zip_fread(datei.get(), puffer.data(), std::min<zip_uint64_t>(puffer.size(), erlaubt));
    if (n < 0) return kBeschaedigt;
    if (n == 0) break;
    if (static_cast<zip_uint64_t>(n) > st.size - gesamt) return kBeschaedigt;
    if (!platform::AllesSchreiben(fd.fd, {puffer.data(), static_cast<std::size_t>(n)}))
      return fehlgeschlagen(errno);
    gesamt += static_cast<zip_uint64_t>(n);
    geschrieben(static_cast<zip_uint64_t>(n));
  }
  if (gesamt != st.size) return kBeschaedigt;
  if (::close(fd.fd) != 0) {
    fd.fd = -1;
    return fehlgeschlagen(errno);
  }
  fd.fd = -1;
  if ((st.valid & ZIP_STAT_MTIME) != 0) {
    // The content is what matters; the time is a courtesy.
    struct timespec zeiten[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
    ::utimensat(AT_FDCWD, ziel.c_str(), zeiten, AT_SYMLINK_NOFOLLOW);
  }
  return EntpackErgebnis::Ok;
}

struct PlatzBedarf {
  std::uint64_t noetig = 0;  // the sum of the entries' declared sizes
  std::uint64_t frei = 0;    // the drive's free bytes
};

std::optional<std::uint64_t> FreierPlatzLesen(const std::string& ordner, const FreierPlatzFunktion& freierPlatz) {
  if (freierPlatz) return freierPlatz(ordner);
  std::string text;
  std::uint64_t bytes = 0;
  if (!FreierSpeicherText(ordner, text, bytes)) return std::nullopt;
  return bytes;
}

EntpackErgebnis Entpacken(const std::string& archivPfad, const fs::path& ziel,
                          const FreierPlatzFunktion& freierPlatz, const ArchivFortschritt& fortschritt,
                          PlatzBedarf& bedarf, SchreibFehlerInfo& schreibFehler) {
  int fehler = 0;
  ZipArchiv za(zip_open(platform::PfadFinden(archivPfad).c_str(), ZIP_RDONLY, &fehler));
  if (!za) return EntpackErgebnis::Beschaedigt;
  zip_int64_t anzahl = zip_get_num_entries(za.get(), 0);
  if (anzahl < 0) return EntpackErgebnis::Beschaedigt;
  // Every entry is checked before anything is written, and the sizes they declare are added up.
  std::vector<std::string> namen;
  std::uint64_t summe = 0;
  for (zip_int64_t i = 0; i < anzahl; ++i) {
    if (platform::AbbruchAngefordert()) return EntpackErgebnis::Abgebrochen;
    const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    std::string sicher;
    if (name == nullptr || !EintragsNameSicher(name, sicher)) return EntpackErgebnis::Beschaedigt;
    if (EintragIstKeineDatei(za.get(), static_cast<zip_uint64_t>(i))) return EntpackErgebnis::Beschaedigt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
      return EntpackErgebnis::Beschaedigt;
    }
    summe = st.size > UINT64_MAX - summe ? UINT64_MAX : summe + st.size;
    namen.push_back(sicher);
  }
  // The space a recording keeps is not for archives.
  if (const auto frei = FreierPlatzLesen(ziel.string(), freierPlatz)) {
    const std::uint64_t nutzbar = *frei > kArchivPlatzReserve ? *frei - kArchivPlatzReserve : 0;
    if (summe > nutzbar) {
      bedarf = {summe, *frei};
      return EntpackErgebnis::ZuWenigPlatz;
    }
  }
  if (platform::AbbruchAngefordert()) return EntpackErgebnis::Abgebrochen;
  Angelegt angelegt;
  std::error_code ec;
  // The target's missing folders are made one by one, so that a refusal can take them away again.
  fs::path basis = ziel;
  fs::path fehlend;
  while (!basis.empty() && !fs::exists(fs::symlink_status(basis, ec)) && basis.has_relative_path()) {
    fehlend = basis.filename() / fehlend;
    basis = basis.parent_path();
  }
  if (!fehlend.empty() && !OrdnerAnlegen(basis, fehlend, angelegt)) return EntpackErgebnis::Beschaedigt;
  if (!fs::is_directory(fs::symlink_status(ziel, ec))) return EntpackErgebnis::Beschaedigt;
  std::uint64_t erledigt = 0;
  const auto geschrieben = [&](zip_uint64_t n) {
    erledigt += n;
    if (fortschritt) fortschritt(static_cast<double>(erledigt) / static_cast<double>(summe));
  };
  for (zip_int64_t i = 0; i < anzahl; ++i) {
    // Given up: what was made so far goes again with `angelegt`.
    if (platform::AbbruchAngefordert()) return EntpackErgebnis::Abgebrochen;
    const std::string& name = namen[static_cast<std::size_t>(i)];
    fs::path relativ(name);
    if (!OrdnerAnlegen(ziel, relativ.parent_path(), angelegt)) return EntpackErgebnis::Beschaedigt;
    if (name.back() == '/') continue;
    const EntpackErgebnis e = DateiAuspacken(za.get(), static_cast<zip_uint64_t>(i), ziel / relativ, angelegt,
                                             geschrieben, schreibFehler);
    if (e != EntpackErgebnis::Ok) return e;
  }
  if (platform::AbbruchAngefordert()) return EntpackErgebnis::Abgebrochen;
  angelegt.behalten = true;
  return EntpackErgebnis::Ok;
}

// A size as the messages show it: "1.5 GB", "200.0 MB", "12.0 KB", "100 Bytes".
std::string PlatzText(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  char text[64];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu Bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1048576) {
    std::snprintf(text, sizeof text, "%.1f KB", b / 1024.0);
  } else if (bytes < 1073741824) {
    std::snprintf(text, sizeof text, "%.1f MB", b / 1048576.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", b / 1073741824.0);
  }
  return text;
}

// The path of `pfad`'s file in the loaded copy: its window folder and file name under the copy's
// folder; empty for a path without a folder.
std::string PfadInDerKopie(const std::string& pfad, const std::string& projektOrdner) {
  std::string t = pfad;
  std::replace(t.begin(), t.end(), '\\', '/');
  const auto datei = t.rfind('/');
  if (datei == std::string::npos || datei == 0) return {};
  const auto fenster = t.rfind('/', datei - 1);
  return MitSchraegstrich(projektOrdner) + t.substr(fenster == std::string::npos ? 0 : fenster + 1);
}

// The windows open at the last close are listed in the project file by their full paths, which
// point into the folder the project was packed from. In the loaded copy they are its own window
// folders. Paths that already lie there leave the file untouched.
void OffeneFensterUmziehen(const std::string& projektDatei, const std::string& projektOrdner) {
  std::vector<std::string> neu;
  bool geaendert = false;
  for (int i = 0; i < 1000; ++i) {
    const std::string wert =
        platform::ProfilLesen("OpenSignalWindows", ("Open" + std::to_string(i)).c_str(), "", 500, projektDatei);
    if (wert.empty()) break;
    const std::string pfad = PfadInDerKopie(wert, projektOrdner);
    if (pfad.empty()) continue;
    geaendert = geaendert || pfad != wert;
    neu.push_back(pfad);
  }
  if (geaendert) OffeneFensterSchreiben(projektDatei, neu);
}

// A window's snapshot range file is named by its full path too ([INIT] SnapShotBereicheFileMitPfad
// of its settings file). One that the copy holds under the same window folder and name becomes the
// copy's; a file outside the packed project is left as it is named.
void SnapShotDateienUmziehen(const std::string& projektOrdner) {
  std::error_code ec;
  for (fs::directory_iterator it(projektOrdner, ec), ende; !ec && it != ende; it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    const std::string crv = platform::PfadFinden(it->path().string() + "/" + kKurvenfensterDatei);
    if (!platform::U_DateiVorhanden(crv)) continue;
    const std::string wert = platform::ProfilLesen("INIT", "SnapShotBereicheFileMitPfad", "", 500, crv);
    const std::string pfad = PfadInDerKopie(wert, projektOrdner);
    if (!pfad.empty() && pfad != wert && platform::U_DateiVorhanden(platform::PfadFinden(pfad))) {
      platform::ProfilSchreiben("INIT", "SnapShotBereicheFileMitPfad", pfad.c_str(), crv);
    }
  }
}

}  // namespace

bool ProjektZippen(const std::string& projektOrdner, const std::string& archivPfad, bool relativerOrdner,
                   bool /*extraOption*/, bool fehlerMelden, const ArchivFortschritt& fortschritt) {
  fs::path ordner(platform::PfadFinden(OhneSchraegstrich(projektOrdner)));
  std::string praefix = relativerOrdner ? ordner.filename().string() + "/" : std::string();
  std::vector<PackEintrag> liste;
  if (relativerOrdner) liste.push_back({ordner, praefix, true});
  if (!PackListe(ordner, praefix, fs::path(archivPfad), liste)) {
    if (!platform::AbbruchAngefordert()) FehlerMeldungNr(1993);
    return false;
  }
  int fehler = 0;
  ZipArchiv za(zip_open(archivPfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler));
  bool ok = za != nullptr;
  // zip_close does the writing: it asks between entries and between chunks whether to give up,
  // and then removes its temporary file and leaves the archive path as it was.
  if (ok) {
    ok = zip_register_cancel_callback_with_state(
             za.get(), [](zip_t*, void*) -> int { return platform::AbbruchAngefordert() ? 1 : 0; }, nullptr,
             nullptr) == 0;
  }
  if (ok && fortschritt) {
    ok = zip_register_progress_callback_with_state(
             za.get(), 0.001,
             [](zip_t*, double anteil, void* f) { (*static_cast<const ArchivFortschritt*>(f))(anteil); }, nullptr,
             const_cast<ArchivFortschritt*>(&fortschritt)) == 0;
  }
  for (std::size_t i = 0; ok && i < liste.size(); ++i) {
    const auto& e = liste[i];
    if (e.ordner) {
      ok = zip_dir_add(za.get(), e.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
      continue;
    }
    zip_source_t* quelle = zip_source_file(za.get(), e.datei.c_str(), 0, -1);
    if (quelle == nullptr) {
      ok = false;
      break;
    }
    if (zip_file_add(za.get(), e.name.c_str(), quelle, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(quelle);
      ok = false;
    }
  }
  // libzip writes a temporary file beside the archive and renames it only when it is complete; a
  // failed close has removed it again, and the archive is discarded unwritten.
  if (ok && !platform::AbbruchAngefordert() && zip_close(za.get()) == 0) {
    za.release();
    return true;
  }
  if (fehlerMelden && !platform::AbbruchAngefordert()) FehlerMeldungNr(1994);
  return false;
}

bool ProjektEntzippen(const std::string& archivPfad, const std::string& zielOrdner, bool fehlerMelden,
                      const FreierPlatzFunktion& freierPlatz, const ArchivFortschritt& fortschritt) {
  SanduhrAn();
  PlatzBedarf bedarf;
  SchreibFehlerInfo schreibFehler;
  const EntpackErgebnis e = Entpacken(archivPfad, fs::path(OhneSchraegstrich(zielOrdner)), freierPlatz,
                                      fortschritt, bedarf, schreibFehler);
  SanduhrAus();
  if (e == EntpackErgebnis::Abgebrochen) {
    // The program is ending: nobody is left to read a box.
  } else if (e == EntpackErgebnis::ZuWenigPlatz && fehlerMelden) {
    FehlerMeldungNr(9155, PlatzText(bedarf.noetig), PlatzText(bedarf.frei), PlatzText(kArchivPlatzReserve));
  } else if (e == EntpackErgebnis::SchreibFehler && fehlerMelden) {
    FehlerMeldungNr(9156, schreibFehler.pfad, std::string(std::strerror(schreibFehler.fehler)));
  } else if (e != EntpackErgebnis::Ok && fehlerMelden) {
    FehlerMeldungNr(1995);
  }
  return e == EntpackErgebnis::Ok;
}

bool NichtAsciiNameImOrdner(const std::string& ordner) {
  std::error_code ec;
  for (fs::directory_iterator it(platform::PfadFinden(OhneSchraegstrich(ordner)), ec), ende; !ec && it != ende;
       it.increment(ec)) {
    for (unsigned char c : it->path().filename().string()) {
      if (c >= 0x80) return true;
    }
  }
  return false;
}

std::string ArchivGroesseText(std::uint64_t bytes) { return PlatzText(static_cast<std::uint32_t>(bytes)); }

std::string FreierProjektOrdner(const std::string& ablageOrdner, const std::string& name) {
  std::string ablage = MitSchraegstrich(ablageOrdner);
  std::string ziel = ablage + name + "/";
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(platform::PfadFinden(OhneSchraegstrich(ziel)), ec)); ++n) {
    ziel = ablage + name + "(" + std::to_string(n) + ")/";
  }
  return ziel;
}

std::string ProjektDateiNachOrdnerBenennen(const std::string& projektOrdner) {
  std::string ordner = MitSchraegstrich(projektOrdner);
  std::string name = fs::path(OhneSchraegstrich(ordner)).filename().string();
  std::string erwartet = ordner + name + "." + kProjektEndung;
  TTarvoDirectorySearch suche(ordner, kProjektEndung);
  suche.Suchen();
  if (suche.Anzahl() != 1 || suche.IstVerzeichnis(0)) return {};
  std::string vorhanden = suche.GetPfad(0);
  if (TextGleich(vorhanden, erwartet)) return vorhanden;
  std::error_code ec;
  fs::rename(vorhanden, erwartet, ec);
  return ec ? vorhanden : erwartet;
}

bool ArchivSpeichernFreigeben(const std::string& projektDatei) {
  if (NichtAsciiNameImOrdner(platform::U_FilenameVonPfadEntfernen(projektDatei))) {
    InfoMeldungNr(2007);
    return false;
  }
  return JaNeinFrageNr(2002, platform::U_GetFilenameVonPfad(projektDatei)) == kIdYes;
}

bool ArchivPacken(const std::string& projektDatei, const std::string& archivPfad,
                  const ArchivFortschritt& fortschritt) {
  SanduhrAn();
  const bool ok =
      ProjektZippen(platform::U_FilenameVonPfadEntfernen(projektDatei), archivPfad, true, true, true, fortschritt);
  SanduhrAus();
  return ok;
}

void ArchivGespeichertMelden(const std::string& archivPfad) {
  std::error_code ec;
  if (fs::is_regular_file(archivPfad, ec)) {
    InfoMeldungNr(2005, archivPfad, ArchivGroesseText(fs::file_size(archivPfad, ec)));
  }
}

bool ArchivSpeichern(const std::string& projektDatei, const std::string& archivPfad) {
  const bool ok = ArchivPacken(projektDatei, archivPfad);
  if (ok) ArchivGespeichertMelden(archivPfad);
  return ok;
}

ArchivLadeErgebnis ArchivLaden(const std::string& archivPfad, const std::string& ablageOrdner,
                               const FreierPlatzFunktion& freierPlatz, const ArchivFortschritt& fortschritt) {
  ArchivLadeErgebnis ergebnis;
  std::error_code ec;
  if (!fs::is_regular_file(platform::PfadFinden(archivPfad), ec)) return ergebnis;
  std::string ablage = MitSchraegstrich(ablageOrdner);
  fs::path temp(ablage + kArchivTempOrdner);
  // A leftover of an interrupted load goes first.
  if (fs::exists(fs::symlink_status(temp, ec))) VerzeichnisLoeschen(temp.string(), false);
  if (!ProjektEntzippen(archivPfad, temp.string(), true, freierPlatz, fortschritt) || platform::AbbruchAngefordert()) {
    VerzeichnisLoeschen(temp.string(), false);
    return ergebnis;
  }
  std::vector<fs::path> oben;
  for (fs::directory_iterator it(temp, ec), ende; !ec && it != ende; it.increment(ec)) oben.push_back(it->path());
  if (oben.size() != 1 || !fs::is_directory(fs::symlink_status(oben[0], ec))) {
    FehlerMeldungNr(2001);
    VerzeichnisLoeschen(temp.string(), false);
    return ergebnis;
  }
  std::string ziel = FreierProjektOrdner(ablage, oben[0].filename().string());
  bool verschoben = VerzeichnisVerschieben(oben[0].string(), ziel);
  VerzeichnisLoeschen(temp.string(), false);
  if (!verschoben) {
    FehlerMeldungNr(2000);
    return ergebnis;
  }
  ergebnis.ok = true;
  ergebnis.projektOrdner = ziel;
  ergebnis.projektDatei = ProjektDateiNachOrdnerBenennen(ziel);
  OffeneFensterUmziehen(ergebnis.projektDatei, ziel);
  SnapShotDateienUmziehen(ziel);
  return ergebnis;
}

}  // namespace core
