#include "KurveUebernehmen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "DateiErsetzen.h"

namespace signale {

namespace {

constexpr std::size_t kBlock = 1 << 20;

// Closes a descriptor when it goes out of scope.
struct Deskriptor {
  int fd = -1;
  ~Deskriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::uint64_t Groesse(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Copies `quelle` into a new temporary file beside `ziel` and syncs it. The temporary file's path,
// or nothing (and no file) on failure.
std::optional<std::string> InTemporaereDatei(const std::string& quelle, const std::string& ziel,
                                             const KopierFortschritt& fortschritt) {
  Deskriptor ein;
  ein.fd = ::open(quelle.c_str(), O_RDONLY | O_CLOEXEC);
  if (ein.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(ein.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  const std::filesystem::path z(ziel);
  std::string muster = (z.parent_path() / ("." + z.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(muster.begin(), muster.end());
  name.push_back('\0');
  Deskriptor aus;
  aus.fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (aus.fd < 0) return std::nullopt;
  const std::string temp(name.data());
  auto aufgeben = [&]() -> std::optional<std::string> {
    ::unlink(temp.c_str());
    return std::nullopt;
  };
  // The copy is readable as the program's other files are, not only by its owner.
  if (::fchmod(aus.fd, (st.st_mode & 0777) | S_IRUSR | S_IWUSR) != 0) return aufgeben();

  std::vector<char> puffer(kBlock);
  std::uint64_t kopiert = 0;
  for (;;) {
    const ssize_t n = ::read(ein.fd, puffer.data(), puffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return aufgeben();
    if (n == 0) break;
    for (ssize_t geschrieben = 0; geschrieben < n;) {
      const ssize_t w = ::write(aus.fd, puffer.data() + geschrieben, static_cast<std::size_t>(n - geschrieben));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return aufgeben();
      geschrieben += w;
    }
    kopiert += static_cast<std::uint64_t>(n);
    if (fortschritt && !fortschritt(kopiert)) return aufgeben();
  }
  if (::fsync(aus.fd) != 0) return aufgeben();
  const int fd = aus.fd;
  aus.fd = -1;
  if (::close(fd) != 0) return aufgeben();
  return temp;
}

}  // namespace

bool DateiSicherKopieren(const std::string& quelle, const std::string& ziel, const KopierFortschritt& fortschritt) {
  const auto temp = InTemporaereDatei(quelle, ziel, fortschritt);
  if (!temp) return false;
  if (::rename(temp->c_str(), ziel.c_str()) != 0) {
    ::unlink(temp->c_str());
    return false;
  }
  platform::OrdnerSyncen(ziel);
  return true;
}

bool KurvenDateienKopieren(const std::string& quellIni, const std::string& quellGra, const std::string& zielIni,
                           const std::string& zielGra, const std::function<bool(int)>& fortschritt) {
  const std::uint64_t gesamt = Groesse(quellIni) + Groesse(quellGra);
  std::uint64_t vorher = 0;
  const KopierFortschritt melden = [&](std::uint64_t kopiert) {
    if (!fortschritt) return true;
    const std::uint64_t n = vorher + kopiert;
    return fortschritt(gesamt == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(100, n * 100 / gesamt)));
  };
  const auto gra = InTemporaereDatei(quellGra, zielGra, melden);
  if (!gra) return false;
  vorher = Groesse(quellGra);
  const auto ini = InTemporaereDatei(quellIni, zielIni, melden);
  if (!ini) {
    ::unlink(gra->c_str());
    return false;
  }
  if (::rename(gra->c_str(), zielGra.c_str()) != 0) {
    ::unlink(gra->c_str());
    ::unlink(ini->c_str());
    return false;
  }
  if (::rename(ini->c_str(), zielIni.c_str()) != 0) {
    ::unlink(ini->c_str());
    return false;
  }
  platform::OrdnerSyncen(zielIni);
  return true;
}

}  // namespace signale
