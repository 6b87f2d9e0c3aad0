#include "DateiErsetzen.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Abbruch.h"

namespace platform {

bool AllesSchreiben(int fd, std::string_view daten) {
  while (!daten.empty()) {
    const ssize_t n = ::write(fd, daten.data(), daten.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    daten.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// A test's seam: set from the test's thread, run on the thread that copies or syncs.
template <class... A>
class TestHaken {
 public:
  void Setzen(std::function<void(A...)> haken) {
    std::lock_guard<std::mutex> l(sperre_);
    haken_ = std::move(haken);
  }
  void operator()(A... args) {
    std::function<void(A...)> haken;
    {
      std::lock_guard<std::mutex> l(sperre_);
      haken = haken_;
    }
    if (haken) haken(args...);
  }

 private:
  std::mutex sperre_;  // guards haken_
  std::function<void(A...)> haken_;
};

TestHaken<> g_stueckHaken;
TestHaken<const std::string&> g_syncHaken;

}  // namespace

void KopierStueckHakenSetzen(std::function<void()> haken) { g_stueckHaken.Setzen(std::move(haken)); }

void SyncHakenSetzen(std::function<void(const std::string&)> haken) { g_syncHaken.Setzen(std::move(haken)); }

bool StueckweiseKopieren(int ein, int aus) {
  bool kernel = true;
  std::vector<char> puffer;
  for (;;) {
    g_stueckHaken();
    if (AbbruchAngefordert()) {
      errno = ECANCELED;
      return false;
    }
    if (kernel) {
      const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, std::size_t{64} << 20, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        kernel = false;  // another file system or an old kernel: plain reads and writes
        continue;
      }
      if (n <= 0) return n == 0;
      continue;
    }
    if (puffer.empty()) puffer.resize(std::size_t{1} << 20);
    const ssize_t n = ::read(ein, puffer.data(), puffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    if (!AllesSchreiben(aus, std::string_view(puffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

void OrdnerSyncen(const std::string& datei) {
  const std::size_t schraeg = datei.rfind('/');
  const std::string ordner = schraeg == std::string::npos ? std::string(".") : datei.substr(0, schraeg + 1);
  const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int fehlerNr = errno;
  ::fsync(fd);
  ::close(fd);
  errno = fehlerNr;
}

namespace {

// Removes the new files that a replacement of `name` in `ordner` left there when its process ended
// before the rename (killed, or ended the hard way on a slow disk): ".<name>.tmp<pid>_<n>" of a
// process that no longer runs. The new files of a process still running are its own.
void VerwaisteNeueEntfernen(const std::string& ordner, const std::string& name) {
  DIR* d = ::opendir(ordner.empty() ? "." : ordner.c_str());
  if (d == nullptr) return;
  const int fehlerNr = errno;
  const std::string vorsilbe = "." + name + ".tmp";
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.size() <= vorsilbe.size() || n.substr(0, vorsilbe.size()) != vorsilbe) continue;
    const std::string_view rest = n.substr(vorsilbe.size());
    const std::size_t strich = rest.find('_');
    auto ziffern = [](std::string_view z) {
      return !z.empty() && z.size() <= 9 && z.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (strich == std::string_view::npos || !ziffern(rest.substr(0, strich)) || !ziffern(rest.substr(strich + 1))) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, strich))));
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink((ordner + std::string(n)).c_str());
  }
  ::closedir(d);
  errno = fehlerNr;
}

// Replaces `pfad` (a link: the file it points to) by a new file that `schreiben` fills, made
// beside it under a hidden name, synced and renamed over it. The new file takes `modus` when it is
// given, else the target's permission bits (a new one: 0666 less the umask).
bool Ersetzen(const std::string& pfad, const std::function<bool(int)>& schreiben, const mode_t* modus,
              ErsetzenFehler* fehler) {
  auto gescheitert = [&](ErsetzenFehler wo) {
    if (fehler) *fehler = wo;
    return false;
  };
  if (fehler) *fehler = ErsetzenFehler::Keiner;
  std::string ziel = pfad;
  struct stat lst {};
  if (::lstat(pfad.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char* echt = ::realpath(pfad.c_str(), nullptr);
    if (echt == nullptr) return gescheitert(ErsetzenFehler::Anlegen);
    ziel = echt;
    std::free(echt);
  }
  const std::size_t schraeg = ziel.rfind('/');
  const std::string ordner = schraeg == std::string::npos ? std::string() : ziel.substr(0, schraeg + 1);
  const std::string name = schraeg == std::string::npos ? ziel : ziel.substr(schraeg + 1);

  VerwaisteNeueEntfernen(ordner, name);
  // A hidden name of our own beside the target: the rename stays within one file system.
  static std::atomic<unsigned> zaehler{0};
  std::string temp;
  int fd = -1;
  for (int versuch = 0; versuch < 100 && fd < 0; ++versuch) {
    temp = ordner + "." + name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(zaehler.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return gescheitert(ErsetzenFehler::Anlegen);
  }
  if (fd < 0) return gescheitert(ErsetzenFehler::Anlegen);
  bool ok = true;
  struct stat alt {};
  if (modus != nullptr) {
    ok = ::fchmod(fd, *modus & 07777) == 0;
  } else if (::stat(ziel.c_str(), &alt) == 0) {
    ok = ::fchmod(fd, alt.st_mode & 07777) == 0;
  }
  ok = ok && schreiben(fd);
  if (ok) g_syncHaken(ziel);
  ok = ok && ::fdatasync(fd) == 0;
  int fehlerNr = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    fehlerNr = errno;
  }
  if (ok && ::rename(temp.c_str(), ziel.c_str()) != 0) {
    ok = false;
    fehlerNr = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = fehlerNr;
    return gescheitert(ErsetzenFehler::Schreiben);
  }
  OrdnerSyncen(ziel);
  return true;
}

}  // namespace

bool DateiErsetzen(const std::string& pfad, std::string_view bytes, ErsetzenFehler* fehler) {
  return Ersetzen(pfad, [bytes](int fd) { return AllesSchreiben(fd, bytes); }, nullptr, fehler);
}

bool DateiKopierenErsetzend(const std::string& quelle, const std::string& ziel) {
  const int ein = ::open(quelle.c_str(), O_RDONLY | O_CLOEXEC);
  if (ein < 0) return false;
  struct stat st {};
  bool ok = ::fstat(ein, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    ok = false;
    errno = EINVAL;
  }
  const mode_t modus = st.st_mode;
  ok = ok && Ersetzen(
                 ziel,
                 // Given up, the new file goes and the target stays as it was.
                 [ein](int aus) { return StueckweiseKopieren(ein, aus); },
                 &modus, nullptr);
  const int fehlerNr = errno;
  ::close(ein);
  errno = fehlerNr;
  return ok;
}

}  // namespace platform
