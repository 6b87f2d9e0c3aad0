#include "Dateihilfen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QNetworkInterface>
#include <QSysInfo>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "DateiErsetzen.h"
#include "Brasko.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"

namespace core {
namespace fs = std::filesystem;

namespace {

constexpr int kTextFreiGiB = 1556;
constexpr int kTextFreiMiB = 1557;
constexpr int kTextLoeschenBestaetigen = 9200;

std::string OhneSchraegstrichAmEnde(std::string pfad) {
  if (pfad.size() > 1 && pfad.back() == '/') pfad.pop_back();
  return pfad;
}

bool EndungPasst(const std::string& name, const std::string& endung) {
  if (endung == "*") return true;
  auto punkt = name.rfind('.');
  if (endung.empty()) return punkt == std::string::npos;
  if (punkt == std::string::npos) return false;
  return platform::U_StringVergleichrossKlein(std::string_view(name).substr(punkt + 1), endung);
}

// True when `innen` is `aussen` or lies below it (both made absolute, links resolved as far as
// the paths exist).
bool LiegtIn(const fs::path& innen, const fs::path& aussen) {
  std::error_code ec;
  fs::path i = fs::weakly_canonical(fs::absolute(innen, ec), ec);
  fs::path a = fs::weakly_canonical(fs::absolute(aussen, ec), ec);
  return std::mismatch(a.begin(), a.end(), i.begin(), i.end()).first == a.end();
}

// Copies the regular file `von` to the new file `nach` (it must not exist) with `von`'s permission
// bits, in pieces, so that work asked to give up (the program ends) stops between them. False on
// failure or when given up; `nach` may then hold a part.
bool DateiStueckweiseKopieren(const fs::path& von, const fs::path& nach) {
  const int ein = ::open(von.c_str(), O_RDONLY | O_CLOEXEC);
  if (ein < 0) return false;
  struct stat st {};
  if (::fstat(ein, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(ein);
    return false;
  }
  const int aus = ::open(nach.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IWUSR);
  if (aus < 0) {
    ::close(ein);
    return false;
  }
  bool ok = ::fchmod(aus, st.st_mode & 07777) == 0 && platform::StueckweiseKopieren(ein, aus);
  ok = ::close(aus) == 0 && ok;
  ::close(ein);
  return ok;
}

// Copies the content of folder `quelle` into the existing folder `ziel`. Links are copied as
// links; sockets, pipes and devices are left out.
bool InhaltKopieren(const fs::path& quelle, const fs::path& ziel) {
  std::error_code ec;
  for (fs::directory_iterator it(quelle, ec), ende; it != ende; it.increment(ec)) {
    if (ec) return false;
    const fs::path& von = it->path();
    fs::path nach = ziel / von.filename();
    auto status = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(von, nach, ec);
    } else if (fs::is_directory(status)) {
      if (!fs::create_directory(nach, ec) || ec || !InhaltKopieren(von, nach)) return false;
    } else if (fs::is_regular_file(status)) {
      if (!DateiStueckweiseKopieren(von, nach)) return false;
    }
    if (ec) return false;
  }
  return !ec;
}

bool InhaltVerschieben(const fs::path& quelle, const fs::path& ziel) {
  std::error_code ec;
  std::vector<fs::path> eintraege;
  for (fs::directory_iterator it(quelle, ec), ende; it != ende; it.increment(ec)) {
    if (ec) return false;
    eintraege.push_back(it->path());
  }
  if (ec) return false;
  for (const auto& von : eintraege) {
    fs::path nach = ziel / von.filename();
    fs::rename(von, nach, ec);
    if (!ec) continue;
    if (ec != std::errc::cross_device_link) return false;
    // Another file system: copy, then delete the original.
    ec.clear();
    auto status = fs::symlink_status(von, ec);
    if (ec) return false;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(von, nach, ec);
    } else if (fs::is_directory(status)) {
      if (!fs::create_directory(nach, ec) || ec || !InhaltKopieren(von, nach)) return false;
    } else {
      fs::copy_file(von, nach, fs::copy_options::none, ec);
    }
    if (ec) return false;
    fs::remove_all(von, ec);
    if (ec) return false;
  }
  return true;
}

// Checks and prepares copying or moving a folder's content: the source is a folder, the target
// does not exist and does not lie inside the source; then the target folder is created.
bool ZielAnlegen(const fs::path& quelle, const fs::path& ziel) {
  std::error_code ec;
  if (quelle.empty() || ziel.empty()) return false;
  if (fs::exists(fs::symlink_status(ziel, ec))) return false;
  if (!fs::is_directory(quelle, ec)) return false;
  if (LiegtIn(ziel, quelle)) return false;
  return fs::create_directory(ziel, ec) && !ec;
}

// ---- Pending user messages ---------------------------------------------------------------------

std::mutex g_anwenderMeldungenLock;
std::vector<AnwenderMeldung> g_anwenderMeldungen;  // guarded by g_anwenderMeldungenLock

// The first `zeichen` characters of a UTF-8 text; a byte that is no valid UTF-8 counts as one.
std::string ZeichenKuerzen(const std::string& text, std::size_t zeichen) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < zeichen && pos < text.size(); ++n) {
    auto b = static_cast<unsigned char>(text[pos]);
    std::size_t laenge = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t k = 1;
    while (k < laenge && pos + k < text.size() &&
           (static_cast<unsigned char>(text[pos + k]) & 0xC0) == 0x80) {
      ++k;
    }
    pos += k;
  }
  return text.substr(0, pos);
}

}  // namespace

// ---- TTarvoDirectorySearch ---------------------------------------------------------------------

TTarvoDirectorySearch::TTarvoDirectorySearch(const std::string& ordner, const std::string& endung)
    : ordner_(ordner), endung_(endung) {
  // The path of a file stands for its folder. Only the last component decides, and an existing
  // folder with a '.' in its name stays a folder.
  std::error_code ec;
  std::string letzter = platform::U_GetFilenameVonPfad(ordner_);
  if (letzter.find('.') != std::string::npos && !fs::is_directory(platform::PfadFinden(ordner_), ec)) {
    ordner_ = platform::U_FilenameVonPfadEntfernen(ordner_);
  }
  if (ordner_.empty() || ordner_.back() != '/') ordner_ += '/';
}

void TTarvoDirectorySearch::Suchen() {
  Leeren();
  std::error_code ec;
  for (fs::directory_iterator it(platform::PfadFinden(ordner_), ec), ende; !ec && it != ende;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    if (!EndungPasst(name, endung_)) continue;
    if (Anzahl() >= kMaxEintraege) break;
    std::error_code ec2;
    eintraege_.push_back({name, it->is_directory(ec2)});
  }
}

void TTarvoDirectorySearch::Leeren() { eintraege_.clear(); }

std::string TTarvoDirectorySearch::GetName(int i) const {
  return Gueltig(i) ? eintraege_[static_cast<std::size_t>(i)].name : std::string(" ");
}

std::string TTarvoDirectorySearch::GetPfad(int i) const {
  return Gueltig(i) ? ordner_ + eintraege_[static_cast<std::size_t>(i)].name : std::string(" ");
}

bool TTarvoDirectorySearch::IstVerzeichnis(int i) const {
  return Gueltig(i) && eintraege_[static_cast<std::size_t>(i)].verzeichnis;
}

// ---- Folders -----------------------------------------------------------------------------------

bool VerzeichnisLoeschen(const std::string& pfad, bool bestaetigen) {
  std::string p = pfad;
  BackslashEntfernen(p);
  if (p.empty()) return false;  // "/" or nothing: never the root
  std::error_code ec;
  fs::path gefunden(platform::PfadFinden(p));
  if (!fs::exists(fs::symlink_status(gefunden, ec))) return false;
  if (gefunden.lexically_normal() == gefunden.root_path()) return false;
  if (bestaetigen && JaNeinFrageNr(kTextLoeschenBestaetigen, gefunden.string()) != kIdYes) {
    return false;
  }
  fs::remove_all(gefunden, ec);
  if (ec) return false;
  return !fs::exists(fs::symlink_status(gefunden, ec));
}

bool VerzeichnisKopieren(const std::string& quelle, const std::string& ziel) {
  fs::path q(platform::PfadFinden(OhneSchraegstrichAmEnde(quelle)));
  fs::path z(OhneSchraegstrichAmEnde(ziel));
  if (!ZielAnlegen(q, z)) return false;
  if (InhaltKopieren(q, z)) return true;
  std::error_code ec;
  fs::remove_all(z, ec);  // no half copy stays behind
  return false;
}

bool VerzeichnisVerschieben(const std::string& quelle, const std::string& ziel) {
  fs::path q(platform::PfadFinden(OhneSchraegstrichAmEnde(quelle)));
  fs::path z(OhneSchraegstrichAmEnde(ziel));
  if (!ZielAnlegen(q, z)) return false;
  // What was moved before a failure stays in the target: it is the only copy now.
  return InhaltVerschieben(q, z);
}

bool VerzeichnisWaehlen(std::string& ordner) {
  auto gewaehlt = Seam().VerzeichnisWaehlen(ordner);
  if (!gewaehlt || gewaehlt->empty()) return false;
  ordner = OhneSchraegstrichAmEnde(*gewaehlt);
  return true;
}

std::string ErsteKurvenfensterDatei(const std::string& ordner) {
  std::string o = ordner;
  if (o.empty() || o.back() != '/') o += '/';
  std::error_code ec;
  for (fs::directory_iterator it(platform::PfadFinden(o), ec), ende; !ec && it != ende; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code ec2;
    if (EndungPasst(name, "CRV") && it->is_regular_file(ec2)) return o + name;
  }
  return std::string();
}

void BackslashEntfernen(std::string& pfad) {
  if (!pfad.empty() && pfad.back() == '/') pfad.pop_back();
}

// ---- System information ------------------------------------------------------------------------

bool FreierSpeicherText(const std::string& pfad, std::string& text, std::uint64_t& bytes) {
  auto unbekannt = [&] {
    bytes = 0;
    text = "HD-???";
    return false;
  };
  if (pfad.empty() || pfad.rfind("//", 0) == 0 || pfad.rfind("\\\\", 0) == 0) return unbekannt();
  // A folder that does not exist yet lies on the file system of its nearest existing parent.
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(platform::PfadFinden(pfad)), ec);
  if (ec) return unbekannt();
  while (!fs::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
  auto info = fs::space(p, ec);
  if (ec || info.available == static_cast<std::uintmax_t>(-1)) return unbekannt();
  bytes = info.available;
  if (bytes >= 1073741824ull) {
    text = SprachTextF(kTextFreiGiB, static_cast<double>(bytes) / 1024.0 / 1024.0 / 1024.0);
  } else {
    text = SprachTextF(kTextFreiMiB, static_cast<double>(bytes) / 1024.0 / 1024.0);
  }
  return true;
}

int WindowsVersion() { return 0; }

std::string WindowsVersionName() { return QSysInfo::prettyProductName().toStdString(); }

// ---- IP addresses ------------------------------------------------------------------------------

bool LokaleIpAdressen(std::vector<std::string>& liste) {
  std::vector<std::string> andere;
  std::vector<std::string> loopback;
  const auto schnittstellen = QNetworkInterface::allInterfaces();
  for (const auto& s : schnittstellen) {
    if (!s.flags().testFlag(QNetworkInterface::IsUp)) continue;
    for (const auto& eintrag : s.addressEntries()) {
      const QHostAddress& a = eintrag.ip();
      if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
      std::string textform = a.toString().toStdString();
      (a.isLoopback() ? loopback : andere).push_back(textform);
    }
  }
  const auto& gefunden = andere.empty() ? loopback : andere;
  if (gefunden.empty()) return false;
  liste.insert(liste.end(), gefunden.begin(), gefunden.end());
  return true;
}

bool IpAdresseNormieren(std::string& text) {
  std::vector<std::string> teile;
  std::size_t start = 0;
  while (true) {
    auto punkt = text.find('.', start);
    teile.push_back(text.substr(start, punkt == std::string::npos ? punkt : punkt - start));
    if (punkt == std::string::npos) break;
    start = punkt + 1;
  }
  if (teile.size() != 4) return false;
  std::string ergebnis;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    // The decimal value as atoi reads it (leading blanks, a sign, then digits), kept within a
    // range that no address part reaches so that a later check rejects it.
    const std::string& t = teile[i];
    std::size_t p = t.find_first_not_of(" \t");
    long long wert = 0;
    bool negativ = false;
    if (p != std::string::npos && (t[p] == '-' || t[p] == '+')) negativ = t[p++] == '-';
    while (p != std::string::npos && p < t.size() && t[p] >= '0' && t[p] <= '9') {
      wert = std::min(wert * 10 + (t[p] - '0'), 99999LL);
      ++p;
    }
    if (i > 0) ergebnis += '.';
    ergebnis += std::to_string(negativ ? -wert : wert);
  }
  text = ergebnis;
  return true;
}

bool NetLinkKonfigStarten() { return false; }

// ---- Pending user messages ---------------------------------------------------------------------

std::optional<AnwenderMeldung> MeldungVormerken(std::uint32_t zeitstempel, std::uint32_t ms,
                                                const std::string& text) {
  AnwenderMeldung m{zeitstempel, ms, ZeichenKuerzen(text, kAnwenderMeldungZeichen)};
  std::lock_guard lock(g_anwenderMeldungenLock);
  if (g_anwenderMeldungen.size() >= kMaxAnwenderMeldungen) return std::nullopt;
  g_anwenderMeldungen.push_back(m);
  return m;
}

std::vector<AnwenderMeldung> VorgemerkteMeldungenAbholen() {
  std::vector<AnwenderMeldung> abgeholt;
  std::lock_guard lock(g_anwenderMeldungenLock);
  abgeholt.swap(g_anwenderMeldungen);
  return abgeholt;
}

std::size_t VorgemerkteMeldungenAnzahl() {
  std::lock_guard lock(g_anwenderMeldungenLock);
  return g_anwenderMeldungen.size();
}

}  // namespace core
