#include "GraScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "GehalteneDatei.h"

namespace signale {

namespace {

// The block of the last scanner that ended on this thread, kept for the next one: a range load
// or a scan then reads into memory that is already there instead of fresh pages each time.
constexpr std::uint32_t kMaxGemerkteSaetze = 1u << 18;  // 2.5 MiB
thread_local std::unique_ptr<std::uint8_t[]> tGemerkt;
thread_local std::uint32_t tGemerktSaetze = 0;

}  // namespace

namespace {

DateiStand StandAus(const struct stat& st) {
  DateiStand stand;
  stand.geraet = static_cast<std::uint64_t>(st.st_dev);
  stand.knoten = static_cast<std::uint64_t>(st.st_ino);
  stand.groesse = static_cast<std::uint64_t>(st.st_size);
  stand.geaendertNs = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  return stand;
}

int LesendOeffnen(const std::string& pfad, DateiStand& stand) {
  stand = DateiStand{};
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  stand = StandAus(st);
  return fd;
}

}  // namespace

int DateiLesendOeffnen(const std::string& pfad, std::uint64_t& groesse) {
  DateiStand stand;
  const int fd = LesendOeffnen(pfad, stand);
  groesse = stand.groesse;
  return fd;
}

std::size_t AllesLesen(int fd, void* ziel, std::size_t n, std::uint64_t pos) {
  auto* p = static_cast<std::uint8_t*>(ziel);
  std::size_t gelesen = 0;
  while (gelesen < n) {
    const ssize_t r = ::pread(fd, p + gelesen, n - gelesen, static_cast<off_t>(pos + gelesen));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    gelesen += static_cast<std::size_t>(r);
  }
  return gelesen;
}

GraScanner::GraScanner(const std::string& pfad, std::uint32_t blockSaetze, bool folge)
    : blockSaetze_(blockSaetze == 0 ? 1 : blockSaetze) {
  fd_ = LesendOeffnen(pfad, stand_);
  if (fd_ < 0) return;
  anzahl_ = stand_.groesse / kSatzGroesse;
  // The kernel's own read-ahead, widened for a file read front to back, keeps up with a scan.
  // (Asking it for the next blocks explicitly made cold scans several times slower.)
  if (folge) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

GraScanner::GraScanner(GehalteneDatei& gehalten, const std::string& pfad, std::uint32_t blockSaetze)
    : blockSaetze_(blockSaetze == 0 ? 1 : blockSaetze) {
  struct stat st {};
  fd_ = gehalten.Oeffnen(pfad, st, schliessen_);
  if (fd_ < 0) return;
  stand_ = StandAus(st);
  anzahl_ = stand_.groesse / kSatzGroesse;
}

GraScanner::~GraScanner() {
  if (fd_ >= 0 && schliessen_) ::close(fd_);
  if (puffer_ && pufferSaetze_ >= tGemerktSaetze && pufferSaetze_ <= kMaxGemerkteSaetze) {
    tGemerkt = std::move(puffer_);
    tGemerktSaetze = pufferSaetze_;
  }
}

bool GraScanner::BlockBereit(std::uint32_t n) {
  if (n <= pufferSaetze_) return true;
  if (tGemerkt && tGemerktSaetze >= n) {
    puffer_ = std::move(tGemerkt);
    pufferSaetze_ = tGemerktSaetze;
    tGemerktSaetze = 0;
    return true;
  }
  puffer_.reset(new (std::nothrow) std::uint8_t[std::size_t{n} * kSatzGroesse]);
  pufferSaetze_ = puffer_ ? n : 0;
  return puffer_ != nullptr;
}

GraSaetze GraScanner::Naechste() { return LesenIntern(position_, blockSaetze_); }

GraSaetze GraScanner::Lesen(std::uint64_t von, std::uint32_t n) { return LesenIntern(von, n); }

GraSaetze GraScanner::LesenIntern(std::uint64_t von, std::uint32_t n) {
  if (fd_ < 0 || fehler_ || von >= anzahl_ || n == 0) return {};
  if (anzahl_ - von < n) n = static_cast<std::uint32_t>(anzahl_ - von);
  if (!BlockBereit(n)) {
    fehler_ = true;
    return {};
  }
  const std::size_t soll = std::size_t{n} * kSatzGroesse;
  const std::size_t ist = AllesLesen(fd_, puffer_.get(), soll, von * kSatzGroesse);
  if (ist != soll) {
    // The file lost records it held at the start: what was read whole still counts, the scan
    // ends after it.
    fehler_ = true;
    n = static_cast<std::uint32_t>(ist / kSatzGroesse);
  }
  position_ = von + n;
  return GraSaetze(puffer_.get(), n, von);
}

std::uint32_t GraScanner::LesenNach(std::uint64_t von, std::uint32_t n, std::uint8_t* ziel) const {
  if (fd_ < 0 || von >= anzahl_ || n == 0) return 0;
  if (anzahl_ - von < n) n = static_cast<std::uint32_t>(anzahl_ - von);
  return static_cast<std::uint32_t>(AllesLesen(fd_, ziel, std::size_t{n} * kSatzGroesse, von * kSatzGroesse) /
                                    kSatzGroesse);
}

bool GraScanner::SatzLesen(std::uint64_t index, GraSatz& satz) {
  if (fd_ < 0 || index >= anzahl_) return false;
  std::uint8_t b[kSatzGroesse];
  if (AllesLesen(fd_, b, kSatzGroesse, index * kSatzGroesse) != kSatzGroesse) return false;
  satz = GraSatzDekodieren(b);
  return true;
}

}  // namespace signale
