/*
 * Sets up the program folder at start, picks the start language, holds the single-instance lock,
 * places the main window within the screens, lays out the status bar, and runs worker threads.
 * SystemOrdnerEinrichten removes copies left by dead starts, then copies the shipped system folder
 * under a hidden per-process name and renames it into place. EinrichtFehlerText reads its language
 * file from the shipped folder, since the program folder may have none. State shared across
 * threads is the atomic OP-protocol flag, the mutex-guarded pending status text, and each
 * ArbeitsThread's stop flag, which is guarded by its mutex and condition variable.
 */
#include "Programmstart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "Brasko.h"
#include "Einstellungen.h"
#include "Pfade.h"
#include "Registry.h"
#include "Sprachen.h"

namespace core {

// ---- Program folder --------------------------------------------------------------------------

namespace {

// Prefix of the hidden copy folder; SystemOrdnerEinrichten appends the decimal pid, so only names
// made of this prefix and digits are taken as copies.
constexpr std::string_view kKopieVorsilbe = ".__SYSTEM.neu";

// Removes the hidden copies ".__SYSTEM.neu<pid>" in `ordner` whose start is no longer running.
void VerwaisteKopienEntfernen(const std::string& ordner) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, kKopieVorsilbe.size(), kKopieVorsilbe) != 0) continue;
    const std::string nummer = name.substr(kKopieVorsilbe.size());
    // At most 9 digits, so std::stol cannot overflow and the value fits pid_t; ".__SYSTEM.neu4711"
    // gives 4711, while ".__SYSTEM.neu" or ".__SYSTEM.neu12a" are skipped.
    if (nummer.empty() || nummer.size() > 9 || nummer.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(nummer));
    // A process that exists (or that we may not signal) may be a start copying now.
    if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
    std::error_code weg;
    // Errors are ignored: a leftover that cannot be removed stays until a later start.
    fs::remove_all(it->path(), weg);
  }
}

}  // namespace

bool SystemOrdnerEinrichten(EinrichtFehler* fehler) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Always yields false; an errno of 0 becomes EIO so the reported reason is never "success".
  auto gescheitert = [fehler](const std::string& ordner, int fehlerNr) {
    if (fehler != nullptr) *fehler = EinrichtFehler{ordner, fehlerNr != 0 ? fehlerNr : EIO};
    return false;
  };
  const std::string ordner = platform::ProgrammOrdner();
  // Cleanup runs even when the system folder already exists.
  VerwaisteKopienEntfernen(ordner);
  if (fs::is_directory(platform::SystemOrdner(), ec)) return true;
  const std::string systemName = ordner + "__SYSTEM";
  // A file (or anything else) in the system folder's place is nothing the program may remove.
  if (const std::string da = platform::PfadFinden(systemName); fs::exists(fs::symlink_status(da, ec))) {
    return gescheitert(da, ENOTDIR);
  }
  const std::string quelle = platform::PfadFinden(platform::ProgrammDateiOrdner() + "__SYSTEM");
  if (!fs::is_directory(quelle, ec)) return gescheitert(quelle, ENOENT);
  fs::create_directories(ordner, ec);
  if (ec) return gescheitert(ordner, ec.value());
  // When the program folder is the program file's own folder, source and target coincide, so no
  // copy is made and the missing system folder is reported.
  if (fs::equivalent(ordner, platform::ProgrammDateiOrdner(), ec)) return gescheitert(systemName, ENOENT);

  // For pid 4711 this is "<ordner>.__SYSTEM.neu4711", private to this process.
  const std::string neu = ordner + std::string(kKopieVorsilbe) + std::to_string(::getpid());
  // Clears a leftover of an earlier process that had the same pid.
  fs::remove_all(neu, ec);
  // create_directory returns false without an error when the folder already exists, hence EEXIST.
  if (!fs::create_directory(neu, ec)) return gescheitert(ordner, ec ? ec.value() : EEXIST);
  int fehlerNr = 0;
  std::string fehlerOrt = ordner;
  for (fs::directory_iterator it(quelle, ec), ende; !ec && it != ende; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The connections are what a user made in the other folder, not what the program ships.
    if (platform::U_StringVergleichrossKlein(name, "CONNECTIONS")) continue;
    fs::copy(it->path(), fs::path(neu) / name, fs::copy_options::recursive, ec);
    if (ec) break;
  }
  if (ec) {
    fehlerNr = ec.value();
  } else if (::rename(neu.c_str(), systemName.c_str()) != 0) {
    // A folder that another start renamed into place meanwhile is kept: this copy goes.
    fehlerNr = errno;
    fehlerOrt = systemName;
  }
  // On success the copy was renamed away; only a failed copy is removed here.
  if (fehlerNr != 0) fs::remove_all(neu, ec);
  // Success is judged by the result, so losing the rename race to another start still returns
  // true.
  if (fs::is_directory(platform::SystemOrdner(), ec)) return true;
  return gescheitert(fehlerOrt, fehlerNr);
}

int SprachWunsch() {
  std::string wert;
  if (platform::RegistryLesen("Language", wert)) {
    if (const int id = SprachIdAusRegistryWert(wert); id != 0) return id;
  }
  // Fallback to the settings file when the registry value is missing, too short or unknown.
  const long long id = DezimalZahlLesen(IniLesen("INIT", "Sprache", EinstellungsDateiPfad()));
  // Only ids from kDeutsch through kEspanol pass; an unreadable value gives 0.
  return id >= kDeutsch && id <= kEspanol ? static_cast<int>(id) : 0;
}

std::string EinrichtFehlerText(const EinrichtFehler& fehler, int sprachId) {
  const std::string grund = std::strerror(fehler.fehlerNr);
  const std::string shipped = platform::ProgrammDateiOrdner() + "__SYSTEM/Sprachen/";
  // Requested language first (0 meaning English), then English as a second try.
  const bool gelesen = SprachDateiLesen(shipped + SprachDateiName(sprachId != 0 ? sprachId : kEnglish) + ".dat") ||
                       SprachDateiLesen(shipped + SprachDateiName(kEnglish) + ".dat");
  // Text 9210 must exist in the loaded file; otherwise the built-in English template is used with
  // the same two arguments.
  if (gelesen && SprachText(9210) != kUnbekannterText) return SprachTextF(9210, fehler.ordner, grund);
  return TextFormatieren(kEinrichtFehlerEnglisch, {fehler.ordner, grund});
}

// ---- Language --------------------------------------------------------------------------------

int SprachIdAusRegistryWert(const std::string& wert) {
  // Values of 3 characters or fewer give 0 before any matching.
  if (!RegistrySpracheGilt(wert)) return 0;
  struct Paar {
    const char* name;
    int id;
  };
  static const Paar paare[] = {{"Deutsch", kDeutsch},
                               {"Italiano", kItaliano},
                               {"Français", kFrancais},
                               {"Español", kEspanol},
                               {"U.S. English", kEnglish}};
  for (const auto& p : paare) {
    if (platform::U_StringVergleichrossKlein(wert, p.name)) return p.id;
  }
  return 0;
}

bool RegistrySpracheGilt(const std::string& wert) { return wert.size() > 3; }

std::string SprachDateiName(int id) {
  for (const auto& s : Sprachen()) {
    if (s.id == id) return s.name;
  }
  // Unknown ids fall back to the English file name.
  return "English";
}

// ---- OP protocol ---------------------------------------------------------------------------

namespace {
// Atomic, so other threads may read the flag without a lock.
std::atomic<bool> g_opProtokoll{false};
}  // namespace

bool OpProtokollAktiv() { return g_opProtokoll.load(); }
void OpProtokollAktivSetzen(bool aktiv) { g_opProtokoll.store(aktiv); }

void OpProtokollAusEinstellungLesen() {
  std::string wert;
  // Only ever sets the flag; a value not beginning with '1' leaves it unchanged.
  if (LetzteEinstellungLesen("AbtastprotokollOP", wert) && !wert.empty() && wert[0] == '1') {
    OpProtokollAktivSetzen(true);
  }
}

// ---- Single instance -------------------------------------------------------------------------

EinzelInstanz::EinzelInstanz(std::string pfad) : pfad_(std::move(pfad)) {}
EinzelInstanz::~EinzelInstanz() { Freigeben(); }

bool EinzelInstanz::Erwerben() {
  // Calling again while holding the lock does not reopen the file.
  if (fd_ >= 0) return true;
  // O_CLOEXEC keeps child processes from inheriting the descriptor and with it the lock.
  int fd = ::open(pfad_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // LOCK_NB fails at once when another process holds the lock; the descriptor is closed so a
  // failed attempt keeps nothing open.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void EinzelInstanz::Freigeben() {
  // Once fd_ is -1 further calls do nothing, which lets the destructor call this after an explicit
  // release.
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

std::string EinzelInstanzPfad() { return platform::ProgrammOrdner() + "Zantro-Analyzer.lock"; }

// ---- Window placement ------------------------------------------------------------------------

FensterPlatz FensterPlatzLesen() {
  FensterPlatz platz;
  int maximiert = 0;
  // A missing AppMaximized leaves the default centred placement with no coordinates.
  if (!platform::RegistryLesenInt("AppMaximized", maximiert)) return platz;
  if (maximiert != 0) {
    platz.art = FensterPlatz::Art::Maximiert;
    return platz;
  }
  platz.art = FensterPlatz::Art::Gesetzt;
  int wert = 0;
  // Each coordinate is optional on its own; a missing one stays unset.
  if (platform::RegistryLesenInt("AppLeft", wert)) platz.links = wert;
  if (platform::RegistryLesenInt("AppTop", wert)) platz.oben = wert;
  if (platform::RegistryLesenInt("AppWidth", wert)) platz.breite = wert;
  if (platform::RegistryLesenInt("AppHeight", wert)) platz.hoehe = wert;
  return platz;
}

void FensterPlatzSchreiben(bool maximiert, int links, int oben, int breite, int hoehe) {
  // One save of the registry file for the whole placement.
  std::vector<std::pair<std::string, std::string>> werte = {{"AppMaximized", maximiert ? "1" : "0"}};
  if (!maximiert) {
    werte.insert(werte.end(), {{"AppLeft", std::to_string(links)},
                               {"AppTop", std::to_string(oben)},
                               {"AppWidth", std::to_string(breite)},
                               {"AppHeight", std::to_string(hoehe)}});
  }
  platform::RegistryMehrereSchreiben(werte);
}

Flaeche FensterAufBildschirme(Flaeche f, const std::vector<Flaeche>& bildschirme) {
  if (bildschirme.empty()) return f;
  // The largest width and the largest height may come from different screens.
  int grossBreite = 0, grossHoehe = 0;
  for (const Flaeche& s : bildschirme) {
    grossBreite = std::max(grossBreite, s.breite);
    grossHoehe = std::max(grossHoehe, s.hoehe);
  }
  // With screens 1920 and 1280 wide, a width of 5000 becomes 1920 and 100 becomes 320. A screen
  // narrower than the minimum lowers it, and max(...,1) keeps the upper bound at least the lower.
  f.breite = std::clamp(f.breite, std::min(kFensterMinBreite, grossBreite), std::max(grossBreite, 1));
  f.hoehe = std::clamp(f.hoehe, std::min(kFensterMinHoehe, grossHoehe), std::max(grossHoehe, 1));
  // In 64 bits: a stored edge near the int range must not overflow the sums.
  const auto erreichbar = [&f](const Flaeche& s) {
    const std::int64_t l = std::max<std::int64_t>(f.links, s.links);
    const std::int64_t r = std::min<std::int64_t>(std::int64_t{f.links} + f.breite, std::int64_t{s.links} + s.breite);
    const bool obenAufSchirm = f.oben >= s.oben && std::int64_t{f.oben} < std::int64_t{s.oben} + s.hoehe;
    // The top edge must lie vertically within the screen, and the horizontal overlap must be at
    // least 100 pixels, or the whole width when the window is narrower.
    return obenAufSchirm && r - l >= std::min(100, f.breite);
  };
  if (std::any_of(bildschirme.begin(), bildschirme.end(), erreichbar)) return f;
  // With primary {0,0,1920,1040} and window {5000,300,800,600}, links becomes
  // max(0,min(5000,1120))=1120 and oben stays 300.
  const Flaeche& s = bildschirme.front();
  f.links = std::max(s.links, static_cast<int>(std::min<std::int64_t>(
                                  f.links, std::int64_t{s.links} + s.breite - f.breite)));
  f.oben = std::max(s.oben, static_cast<int>(std::min<std::int64_t>(
                                f.oben, std::int64_t{s.oben} + s.hoehe - f.hoehe)));
  return f;
}

// ---- Status bar ------------------------------------------------------------------------------

void StatusFeldLayout(std::vector<StatusFeld>& felder, int left, int breite, int hoehe) {
  // Fields are placed right to left, starting 5 pixels in from the right edge.
  int rechts = left + breite - 5;
  for (std::size_t i = 0; i < felder.size(); ++i) {
    auto& f = felder[i];
    f.top = 2;
    // Each field spans from 2 to hoehe-2, and never below 2.
    f.bottom = 2 + std::max(0, hoehe - 4);
    f.right = rechts;
    // For left 0, width 800 and requested widths 100, 200, x: the fields span 695–795, 490–690,
    // then 5–485 for the last one.
    f.left = (i + 1 == felder.size()) ? 5 : rechts - f.breite;
    rechts = f.left - 5;
  }
}

std::string IntervallText(std::uint32_t ms) {
  char puffer[32];
  // The tests are strict: 120000 gives "2 Min", 60000 gives "60 Sec", 90000 gives "90 Sec", and
  // 1000 or 1500 give "1000 ms" and "1500 ms".
  if (ms > 60000 && ms % 60000 == 0) {
    std::snprintf(puffer, sizeof puffer, "%u Min", ms / 60000);
  } else if (ms > 1000 && ms % 1000 == 0) {
    std::snprintf(puffer, sizeof puffer, "%u Sec", ms / 1000);
  } else {
    std::snprintf(puffer, sizeof puffer, "%u ms", ms);
  }
  return puffer;
}

// ---- Pending status text ---------------------------------------------------------------------

void AusstehenderStatusText::Setzen(const std::string& text) {
  std::lock_guard<std::mutex> sperre(textSperre_);
  text_ = text.substr(0, 499);
}

std::optional<std::string> AusstehenderStatusText::Abholen() {
  std::lock_guard<std::mutex> sperre(textSperre_);
  // An empty text counts as nothing pending, so setting "" withdraws a pending one.
  if (text_.empty()) return std::nullopt;
  std::string text;
  // The swap empties text_ under the lock, so each text is handed out once.
  text.swap(text_);
  return text;
}

// ---- Worker threads --------------------------------------------------------------------------

ArbeitsThread::ArbeitsThread(std::string name, std::function<void()> schritt)
    : name_(std::move(name)), schritt_(std::move(schritt)) {
  // thread_ is the last member, so every member the loop uses is constructed before the thread
  // starts.
  thread_ = std::thread([this] { Schleife(); });
}

ArbeitsThread::~ArbeitsThread() { Beenden(); }

void ArbeitsThread::AktivSetzen(bool aktiv) {
  aktiv_.store(aktiv);
  wecker_.notify_all();
}

void ArbeitsThread::Beenden() {
  {
    std::lock_guard<std::mutex> sperre(zustandSperre_);
    // Set under the mutex so the loop cannot miss it between its check and its wait.
    stopp_ = true;
  }
  wecker_.notify_all();
  // The joinable check makes the destructor's second call do nothing.
  if (thread_.joinable()) thread_.join();
}

void ArbeitsThread::Schleife() {
  std::unique_lock<std::mutex> sperre(zustandSperre_);
  while (!stopp_) {
    if (aktiv_.load() && schritt_) {
      // The mutex is released during the step so Beenden and the wake-ups do not wait for a long
      // step.
      sperre.unlock();
      schritt_();
      sperre.lock();
      // One step after another, 1 ms apart, as long as nobody asks to stop.
      wecker_.wait_for(sperre, std::chrono::milliseconds(1), [this] { return stopp_; });
    } else {
      // schritt_ never changes after construction, so a thread without a step sleeps here until it
      // is stopped.
      wecker_.wait(sperre, [this] { return stopp_ || (aktiv_.load() && schritt_); });
    }
  }
}

}  // namespace core
