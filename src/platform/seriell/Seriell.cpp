#include "Seriell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>
#include <tuple>

#include "Pfade.h"
#include "Profil.h"
#include "SeriellTermios.h"

namespace platform {

namespace {

std::string EinstellungsDatei() { return ProgrammOrdner() + "Zantro-Analyzer.ini"; }
std::string ComSchluessel(std::uint32_t com) { return "COM" + std::to_string(com); }

std::string Getrimmt(std::string pfad) {
  while (!pfad.empty() && (pfad.back() == ' ' || pfad.back() == '\t')) pfad.pop_back();
  while (!pfad.empty() && (pfad.front() == ' ' || pfad.front() == '\t')) pfad.erase(0, 1);
  return pfad;
}

}  // namespace

std::string SeriellerStandardPfad(std::uint32_t com) {
  return "/dev/ttyS" + std::to_string(com > 0 ? com - 1 : 0);
}

std::string SeriellerPortPfad(std::uint32_t com) {
  const std::string pfad =
      Getrimmt(ProfilLesen(kSeriellSektion, ComSchluessel(com).c_str(), "", 260, EinstellungsDatei()));
  return pfad.empty() ? SeriellerStandardPfad(com) : pfad;
}

bool SeriellenPortZuordnen(std::uint32_t com, const std::string& pfad) {
  const std::string wert = Getrimmt(pfad);
  const bool standard = wert.empty() || wert == SeriellerStandardPfad(com);
  return ProfilSchreiben(kSeriellSektion, ComSchluessel(com).c_str(), standard ? nullptr : wert.c_str(),
                         EinstellungsDatei());
}

bool SeriellesGeraetVorhanden(const std::string& pfad) {
  struct stat st {};
  return !pfad.empty() && ::stat(pfad.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<std::string> SerielleGeraeteSuchen(const std::string& ordner) {
  namespace fs = std::filesystem;
  const fs::path wurzel(ordner);
  // Rank of a name: its kind's place in the list and its number; -1 for names that are no
  // serial device.
  static constexpr std::string_view kArten[] = {"ttyUSB", "ttyACM", "", "ttyS"};
  struct Eintrag {
    int art;
    unsigned long nummer;
    std::string pfad;
  };
  std::vector<Eintrag> liste;
  std::error_code fehler;
  for (fs::directory_iterator i(wurzel, fehler), ende; !fehler && i != ende; i.increment(fehler)) {
    const std::string name = i->path().filename().string();
    for (int art = 0; art < 4; ++art) {
      const std::string_view kopf = kArten[art];
      if (kopf.empty() || name.size() <= kopf.size() || name.compare(0, kopf.size(), kopf) != 0) continue;
      const std::string zahl = name.substr(kopf.size());
      if (zahl.size() > 6 ||
          !std::all_of(zahl.begin(), zahl.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      liste.push_back({art, std::stoul(zahl), (wurzel / name).string()});
    }
  }
  fehler.clear();
  for (fs::directory_iterator i(wurzel / "serial" / "by-id", fehler), ende; !fehler && i != ende;
       i.increment(fehler)) {
    liste.push_back({2, 0, i->path().string()});
  }
  std::sort(liste.begin(), liste.end(), [](const Eintrag& a, const Eintrag& b) {
    return std::tie(a.art, a.nummer, a.pfad) < std::tie(b.art, b.nummer, b.pfad);
  });
  std::vector<std::string> pfade;
  for (auto& e : liste) pfade.push_back(std::move(e.pfad));
  return pfade;
}

namespace {

using Uhr = std::chrono::steady_clock;

constexpr int kScheibeMs = 20;               // the longest single wait of a read
constexpr std::uint32_t kSchreibLimitMs = 2000;

bool Geschwindigkeit(std::uint32_t baud, speed_t& s) {
  static constexpr std::pair<std::uint32_t, speed_t> kRaten[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
      {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& [b, k] : kRaten) {
    if (b == baud) {
      s = k;
      return true;
    }
  }
  return false;
}

bool DatenBits(int bits, tcflag_t& c) {
  switch (bits) {
    case 5: c = CS5; return true;
    case 6: c = CS6; return true;
    case 7: c = CS7; return true;
    case 8: c = CS8; return true;
    default: return false;
  }
}

}  // namespace

bool SeriellTermiosSetzen(const SeriellEinstellungen& e, termios& t) {
  speed_t geschwindigkeit = B0;
  tcflag_t groesse = 0;
  if (!Geschwindigkeit(e.baud, geschwindigkeit) || !DatenBits(e.datenBits, groesse) ||
      (e.stopBits != 1 && e.stopBits != 2)) {
    return false;
  }
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= groesse | CLOCAL | CREAD;
  if (e.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
  if (e.paritaet != Paritaet::Keine) {
    t.c_cflag |= PARENB;
    if (e.paritaet == Paritaet::Ungerade) t.c_cflag |= PARODD;
    t.c_iflag |= INPCK | IGNPAR;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return ::cfsetispeed(&t, geschwindigkeit) == 0 && ::cfsetospeed(&t, geschwindigkeit) == 0;
}

namespace {

// Milliseconds left until `ende` (0 when it has passed).
int Rest(Uhr::time_point ende) {
  // Rounded up: a wait never ends before its time.
  const auto r = std::chrono::ceil<std::chrono::milliseconds>(ende - Uhr::now()).count();
  return r > 0 ? static_cast<int>(std::min<long long>(r, 1 << 30)) : 0;
}

// A pseudo-terminal has no line and drops PARENB. glibc's tcsetattr reads the settings back and
// reports the dropped bit as a refused setting once the pty kept settings of an earlier open, so
// a port opened again after a close would fail. On a pty whose settings took all but PARENB (the
// rate, the size, the stop bits and PARODD) the setting stands.
bool PtyOhneParitaet(int fd, const termios& soll) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // UNIX 98 pseudo-terminal slaves.
  if (major(st.st_rdev) < 136 || major(st.st_rdev) > 143) return false;
  termios ist{};
  if (::tcgetattr(fd, &ist) != 0) return false;
  constexpr tcflag_t kMaske = CSIZE | CSTOPB | PARODD | CREAD | CLOCAL;
  return (ist.c_cflag & kMaske) == (soll.c_cflag & kMaske) && ::cfgetospeed(&ist) == ::cfgetospeed(&soll) &&
         (ist.c_iflag & (INPCK | IGNPAR)) == (soll.c_iflag & (INPCK | IGNPAR));
}

class TerminalPort : public SeriellerPort {
 public:
  using SeriellerPort::Oeffnen;

  bool Oeffnen(const std::string& pfad, const SeriellEinstellungen& e) override {
    if (fd_ >= 0) return false;
    termios probe{};
    if (!SeriellTermiosSetzen(e, probe)) return false;
    const int fd = ::open(pfad.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios t{};
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) {
      ::close(fd);
      return false;
    }
    // Not shared: further opens of the device fail while this one holds it.
    if (::ioctl(fd, TIOCEXCL) != 0) {
      ::close(fd);
      return false;
    }
    if (!SeriellTermiosSetzen(e, t) || (::tcsetattr(fd, TCSANOW, &t) != 0 && !PtyOhneParitaet(fd, t))) {
      ::ioctl(fd, TIOCNXCL);
      ::close(fd);
      return false;
    }
    // Bytes that came in before the open belong to no dialogue of this one. The output is left
    // alone: every write waits until the driver has taken its bytes, so nothing of ours waits
    // there, and on a pseudo-terminal a flush of the output drops what the last open wrote and
    // the kernel has not handed to the other end yet (the DLE that acknowledges a serial
    // adapter's last frame, when a reconnect follows at once).
    ::tcflush(fd, TCIFLUSH);
    fd_ = fd;
    return true;
  }

  bool Offen() const override { return fd_ >= 0; }

  void Schliessen() override {
    if (fd_ < 0) return;
    // The exclusive mark stays with the device while another end holds it open (a
    // pseudo-terminal's peer): take it off so that the next open succeeds.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }

  bool Schreiben(const std::uint8_t* daten, std::size_t anzahl) override {
    if (fd_ < 0) return false;
    const Uhr::time_point ende = Uhr::now() + std::chrono::milliseconds(kSchreibLimitMs);
    std::size_t geschrieben = 0;
    while (geschrieben < anzahl) {
      const ssize_t n = ::write(fd_, daten + geschrieben, anzahl - geschrieben);
      if (n > 0) {
        geschrieben += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      const int rest = Rest(ende);
      if (rest == 0) return false;
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, rest);
      if (r < 0 && errno != EINTR) return false;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) return false;
    }
    // Until the bytes have left the driver's output queue (the line takes its time per byte).
    for (;;) {
      int warten = 0;
      if (::ioctl(fd_, TIOCOUTQ, &warten) != 0 || warten <= 0) return true;
      const int rest = Rest(ende);
      if (rest == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(rest, 2)));
    }
  }

  std::size_t Lesen(std::uint8_t* ziel, std::size_t anzahl, std::uint32_t ms,
                    const std::atomic<bool>* abbruch) override {
    if (fd_ < 0 || anzahl == 0) return 0;
    const Uhr::time_point ende = Uhr::now() + std::chrono::milliseconds(ms);
    std::size_t gelesen = 0;
    for (;;) {
      if (abbruch && abbruch->load()) return gelesen;
      const ssize_t n = ::read(fd_, ziel + gelesen, anzahl - gelesen);
      if (n > 0) {
        gelesen += static_cast<std::size_t>(n);
        if (gelesen == anzahl) return gelesen;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return gelesen;
      const int rest = Rest(ende);
      if (rest == 0) return gelesen;
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, std::min(rest, kScheibeMs));
      if (r < 0 && errno != EINTR) return gelesen;
      // A device that is gone (hang-up without data) ends the read at once.
      if (r > 0 && (p.revents & POLLIN) == 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return gelesen;
    }
  }

  void EingangLeeren() override {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
  }

  ~TerminalPort() override { Schliessen(); }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<SeriellerPort> SeriellerPortAnlegen() { return std::make_unique<TerminalPort>(); }

}  // namespace platform
