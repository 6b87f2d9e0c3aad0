#include "GraDatei.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace signale {

namespace {

std::uint32_t AufU32(std::uint64_t n) {
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

// pwrite until `n` bytes or an error; returns the bytes written.
std::size_t AllesSchreiben(int fd, const void* quelle, std::size_t n, std::uint64_t pos) {
  const auto* p = static_cast<const std::uint8_t*>(quelle);
  std::size_t geschrieben = 0;
  while (geschrieben < n) {
    ssize_t r = ::pwrite(fd, p + geschrieben, n - geschrieben, static_cast<off_t>(pos + geschrieben));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    geschrieben += static_cast<std::size_t>(r);
  }
  return geschrieben;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::uint64_t> DateiGroesse(const std::string& pfad) {
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

GraLeser::GraLeser(const std::string& pfad) {
  std::uint64_t groesse = 0;
  fd_ = DateiLesendOeffnen(pfad, groesse);
  if (fd_ >= 0) anzahl_ = AufU32(groesse / kSatzGroesse);
}

GraLeser::~GraLeser() {
  if (fd_ >= 0) ::close(fd_);
}

bool GraLeser::SatzLesen(std::uint32_t index, GraSatz& satz) const {
  if (fd_ < 0 || index >= anzahl_) return false;
  std::uint8_t b[kSatzGroesse];
  if (AllesLesen(fd_, b, kSatzGroesse, std::uint64_t{index} * kSatzGroesse) != kSatzGroesse) {
    return false;
  }
  satz = GraSatzDekodieren(b);
  return true;
}

std::uint32_t GraLeser::SaetzeLesen(std::uint32_t index, std::uint32_t n, std::uint8_t* puffer) const {
  if (fd_ < 0 || index >= anzahl_) return 0;
  n = std::min(n, anzahl_ - index);
  std::size_t bytes =
      AllesLesen(fd_, puffer, std::size_t{n} * kSatzGroesse, std::uint64_t{index} * kSatzGroesse);
  return static_cast<std::uint32_t>(bytes / kSatzGroesse);
}

bool GraLeser::EchterSatzAb(std::uint32_t index, GraSatz& satz, std::uint32_t& gefunden,
                            std::uint32_t suchen) const {
  for (std::uint32_t i = index; i < anzahl_ && i - index < suchen; ++i) {
    if (!SatzLesen(i, satz)) return false;
    if (!IstPause(satz.sekunden)) {
      gefunden = i;
      return true;
    }
  }
  return false;
}

bool GraLeser::EchterSatzBis(std::uint32_t index, GraSatz& satz, std::uint32_t& gefunden,
                             std::uint32_t suchen) const {
  if (anzahl_ == 0) return false;
  if (index >= anzahl_) index = anzahl_ - 1;
  for (std::uint32_t k = 0; k < suchen && k <= index; ++k) {
    std::uint32_t i = index - k;
    if (!SatzLesen(i, satz)) return false;
    if (!IstPause(satz.sekunden)) {
      gefunden = i;
      return true;
    }
  }
  return false;
}

bool GraDateiKopfLesen(const std::string& pfad, GraKopf& kopf) {
  GraScanner scanner(pfad, 1, false);
  return GraDateiKopfLesen(scanner, kopf);
}

bool GraDateiKopfLesen(GraScanner& scanner, GraKopf& kopf) {
  kopf = GraKopf{};
  if (!scanner.Offen()) return false;
  const std::uint64_t n = scanner.SatzAnzahl();
  kopf.satzAnzahl = AufU32(n);
  if (n == 0) return true;
  // A file never starts with a pause marker when the program wrote it; look a little further
  // for hand-made ones. One read at each end.
  constexpr std::uint32_t kSuchen = 64;
  GraSaetze b = scanner.Lesen(0, kSuchen);
  for (std::uint32_t i = 0; i < b.Anzahl(); ++i) {
    if (!b.Pause(i)) {
      kopf.erster = b.Dekodiert(i);
      kopf.hatErsten = true;
      break;
    }
  }
  const std::uint64_t ab = n > kSuchen ? n - kSuchen : 0;
  b = scanner.Lesen(ab, kSuchen);
  if (b.Leer()) return true;
  kopf.letzterSatz = b.Dekodiert(b.Anzahl() - 1);
  for (std::uint32_t i = b.Anzahl(); i > 0; --i) {
    if (!b.Pause(i - 1)) {
      kopf.letzter = b.Dekodiert(i - 1);
      kopf.hatLetzten = true;
      break;
    }
  }
  // Below 21 bytes (fewer than three records) the file counts as empty for its time span.
  if (n >= 3 && kopf.hatErsten && kopf.hatLetzten) {
    // Whole seconds of the span in milliseconds, cut as the recording cuts its duration (the newest
    // sample's milliseconds since the first, / 1000): a window shows the same duration after the
    // stop and after loading.
    const std::int64_t ms = static_cast<std::int64_t>(kopf.letzter.sekunden - kopf.erster.sekunden) * 1000 +
                            kopf.letzter.millisekunden - kopf.erster.millisekunden;
    kopf.spanneSekunden = ms > 0 ? static_cast<std::uint32_t>(ms / 1000) : 0;
  }
  return true;
}

namespace {

// Relative time of the first real record at or after i; false when none remains.
bool RelZeitAb(const GraLeser& leser, std::uint32_t i, std::uint32_t t0, std::uint32_t& rel,
               std::uint32_t& index) {
  GraSatz s;
  if (!leser.EchterSatzAb(i, s, index)) return false;
  rel = SatzZeitMs(s.sekunden, s.millisekunden) - t0;
  return true;
}

bool ErsteZeit(const GraLeser& leser, std::uint32_t& t0) {
  GraSatz s;
  std::uint32_t i = 0;
  if (!leser.EchterSatzAb(0, s, i, 64)) return false;
  t0 = SatzZeitMs(s.sekunden, s.millisekunden);
  return true;
}

}  // namespace

bool GraDateiIndexZuZeit(const std::string& pfad, std::uint32_t relMs, std::uint32_t& index) {
  GraLeser leser(pfad);
  if (!leser.Offen()) return false;
  const std::uint32_t n = leser.SatzAnzahl();
  std::uint32_t t0 = 0;
  if (n == 0 || !ErsteZeit(leser, t0)) return false;
  const std::uint32_t schritt = n > 10000 ? 1000 : (n > 1000 ? 100 : 1);
  // Coarse steps while the records stay before the target.
  std::uint32_t von = 0;
  if (schritt > 1) {
    std::uint32_t p = 0;
    while (true) {
      std::uint32_t rel = 0, j = 0;
      if (!RelZeitAb(leser, p, t0, rel, j) || rel >= relMs) break;
      von = p;
      if (n - p <= schritt) break;
      p += schritt;
    }
  }
  // Fine: record by record from the last probe before the target, a block at a time.
  std::vector<std::uint8_t> puffer(std::size_t{4096} * kSatzGroesse);
  for (std::uint32_t i = von; i < n;) {
    std::uint32_t m = leser.SaetzeLesen(i, 4096, puffer.data());
    if (m == 0) return false;
    for (std::uint32_t k = 0; k < m; ++k) {
      GraSatz s = GraSatzDekodieren(puffer.data() + std::size_t{k} * kSatzGroesse);
      if (IstPause(s.sekunden)) continue;
      if (SatzZeitMs(s.sekunden, s.millisekunden) - t0 >= relMs) {
        index = i + k;
        return true;
      }
    }
    i += m;
  }
  return false;
}

bool GraDateiIndexZuZeitBinaer(const std::string& pfad, std::uint32_t relMs, std::uint32_t& index) {
  GraLeser leser(pfad);
  if (!leser.Offen()) return false;
  const std::uint32_t n = leser.SatzAnzahl();
  std::uint32_t t0 = 0;
  if (n == 0 || !ErsteZeit(leser, t0)) return false;
  // Lower bound: the first position whose next real record is at or after the target.
  std::uint32_t lo = 0, hi = n;  // answer in [lo, hi]; hi = n means "past the end"
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo) / 2;
    std::uint32_t rel = 0, j = 0;
    if (!RelZeitAb(leser, mid, t0, rel, j) || rel >= relMs) {
      hi = mid;
    } else {
      lo = j + 1;
    }
  }
  std::uint32_t rel = 0, j = 0;
  if (lo >= n || !RelZeitAb(leser, lo, t0, rel, j) || rel < relMs) return false;
  index = j;
  return true;
}

namespace {
std::mutex g_grenzeSperre;
WertDateiSchreibGrenze g_grenze;  // guarded by g_grenzeSperre
}  // namespace

void WertDateiSchreibGrenzeSetzen(WertDateiSchreibGrenze grenze) {
  std::lock_guard<std::mutex> l(g_grenzeSperre);
  g_grenze = std::move(grenze);
}

AnhaengeErgebnis GraSaetzeAnhaengen(const std::string& pfad, const std::uint8_t* daten,
                                    std::uint32_t saetze) {
  AnhaengeErgebnis e;
  Fd fd(::open(pfad.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) return e;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return e;
  std::uint64_t groesse = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t ganz = groesse / kSatzGroesse * kSatzGroesse;
  if (ganz != groesse && ::ftruncate(fd.get(), static_cast<off_t>(ganz)) != 0) return e;
  e.saetzeVorher = ganz / kSatzGroesse;
  std::size_t soll = std::size_t{saetze} * kSatzGroesse;
  std::size_t erlaubt = soll;
  {
    std::lock_guard<std::mutex> l(g_grenzeSperre);
    if (g_grenze) erlaubt = std::min(erlaubt, g_grenze(soll).value_or(soll));
  }
  std::size_t ist = AllesSchreiben(fd.get(), daten, erlaubt, ganz);
  e.geschrieben = ist / kSatzGroesse;
  if (ist != soll) {
    // Keep the whole records that arrived and nothing of the broken one.
    if (ist % kSatzGroesse != 0) {
      [[maybe_unused]] int r = ::ftruncate(fd.get(), static_cast<off_t>(ganz + e.geschrieben * kSatzGroesse));
    }
    e.ergebnis = SchreibErgebnis::Kurz;
  } else {
    e.ergebnis = SchreibErgebnis::Ok;
  }
  return e;
}

std::optional<std::uint64_t> NullEndeAbschneiden(const std::string& pfad) {
  Fd fd(::open(pfad.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto groesse = static_cast<std::uint64_t>(st.st_size);
  constexpr std::uint64_t kStueck = 65536;
  constexpr std::uint64_t kHoechstens = std::uint64_t{64} << 20;
  std::vector<std::uint8_t> b(kStueck);
  // The end of the last byte that is not zero, looked for from the end backwards.
  std::uint64_t ende = groesse;
  bool gefunden = false;
  while (ende > 0 && !gefunden) {
    if (groesse - ende >= kHoechstens) return groesse;
    const std::uint64_t von = ende > kStueck ? ende - kStueck : 0;
    const auto n = static_cast<std::size_t>(ende - von);
    if (AllesLesen(fd.get(), b.data(), n, von) != n) return std::nullopt;
    std::size_t i = n;
    while (i > 0 && b[i - 1] == 0) --i;
    if (i > 0) gefunden = true;
    ende = von + i;
  }
  // Whole records up to and with that byte. Without a record of zeros behind it no crash left
  // anything (a record's own value may end in zeros, and a partial record that holds data is left
  // to the readers, which never count it).
  std::uint64_t neu = (ende + kSatzGroesse - 1) / kSatzGroesse * kSatzGroesse;
  if (neu >= groesse) return groesse;
  // The zeros begin at a block of the file system (a multiple of 512 bytes): the record that
  // crosses the first such border after the data lost its rest there.
  const std::uint64_t block = (ende + 511) / 512 * 512;
  if (neu > block) neu -= kSatzGroesse;
  if (::ftruncate(fd.get(), static_cast<off_t>(neu)) != 0) return std::nullopt;
  return neu;
}

SchreibErgebnis FlagsAnhaengen(const std::string& pfad, std::uint64_t vorher, const std::uint16_t* marken,
                               std::uint32_t n) {
  Fd fd(::open(pfad.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) return SchreibErgebnis::NichtGeoeffnet;
  const std::uint64_t soll = vorher * kMarkenGroesse;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SchreibErgebnis::NichtGeoeffnet;
  if (static_cast<std::uint64_t>(st.st_size) != soll &&
      ::ftruncate(fd.get(), static_cast<off_t>(soll)) != 0) {
    return SchreibErgebnis::Kurz;
  }
  std::vector<std::uint8_t> b(std::size_t{n} * kMarkenGroesse);
  for (std::uint32_t i = 0; i < n; ++i) U16Schreiben(b.data() + std::size_t{i} * 2, marken[i]);
  std::size_t ist = AllesSchreiben(fd.get(), b.data(), b.size(), soll);
  if (ist != b.size()) {
    if (ist % kMarkenGroesse != 0) {
      [[maybe_unused]] int r = ::ftruncate(fd.get(), static_cast<off_t>(soll + ist / 2 * 2));
    }
    return SchreibErgebnis::Kurz;
  }
  return SchreibErgebnis::Ok;
}

bool FlagSetzen(const std::string& pfad, std::uint64_t index, std::uint16_t marke) {
  Fd fd(::open(pfad.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  if ((index + 1) * kMarkenGroesse > static_cast<std::uint64_t>(st.st_size)) return false;
  std::uint8_t b[2];
  U16Schreiben(b, marke);
  return AllesSchreiben(fd.get(), b, 2, index * kMarkenGroesse) == 2;
}

bool FlagsLesen(const std::string& pfad, std::uint32_t erster, std::uint32_t n, std::uint16_t* marken) {
  std::fill(marken, marken + n, std::uint16_t{0});
  Fd fd(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  std::vector<std::uint8_t> b(std::size_t{n} * kMarkenGroesse);
  std::size_t ist = AllesLesen(fd.get(), b.data(), b.size(), std::uint64_t{erster} * 2);
  for (std::size_t i = 0; i < ist / 2; ++i) marken[i] = U16Lesen(b.data() + i * 2);
  return true;
}

}  // namespace signale
