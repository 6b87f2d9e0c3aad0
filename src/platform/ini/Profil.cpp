#include "Profil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Cp1252.h"
#include "DateiErsetzen.h"
#include "Pfade.h"

namespace platform {
namespace {

// How a file is cached:
// Every call first takes the file's identity with stat() (device, inode, size, mtime and ctime in
// nanoseconds). When it matches the cached entry, the parsed lines are used as they are; a file
// changed by anyone else gets a new identity and is read again. File times only advance with the
// kernel's coarse clock, so a file changed twice within one tick can keep its identity: an entry
// whose mtime (or ctime) lies less than g_unsichereZeitNs before the moment it was read is "racy" and its
// bytes are compared with the file on every access until that time has passed. Our own writes replace the
// cached entry with what they wrote.
constexpr std::size_t kMaxDateienImSpeicher = 128;
constexpr long long kUnsichereZeitStandardNs = 2'000'000'000;  // also covers FAT's 2-second times
std::atomic<long long> g_unsichereZeitNs{kUnsichereZeitStandardNs};

// ---------------------------------------------------------------------------------------------
// Characters

bool IstLeer(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

using FaltTabelle = std::array<unsigned char, 256>;

// Upper to lower case of Windows-1252 (letters of ASCII, Latin-1 and the five of 0x80..0x9F).
FaltTabelle Cp1252Faltung() {
  FaltTabelle t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 0x20);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 0x20);
  }
  t[0x8A] = 0x9A;  // Š
  t[0x8C] = 0x9C;  // Œ
  t[0x8E] = 0x9E;  // Ž
  t[0x9F] = 0xFF;  // Ÿ
  return t;
}

FaltTabelle AsciiFaltung() {
  FaltTabelle t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 0x20);
  return t;
}

const FaltTabelle kCp1252Faltung = Cp1252Faltung();
const FaltTabelle kAsciiFaltung = AsciiFaltung();

std::string_view Getrimmt(std::string_view s) {
  std::size_t a = 0;
  std::size_t e = s.size();
  while (a < e && IstLeer(s[a])) ++a;
  while (e > a && IstLeer(s[e - 1])) --e;
  return s.substr(a, e - a);
}

// Cuts a UTF-8 text to at most `n` characters.
std::string Utf8Schneiden(std::string s, std::size_t n) {
  std::size_t zeichen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (zeichen == n) {
        s.resize(i);
        break;
      }
      ++zeichen;
    }
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Parsed file

struct Zeile {
  enum class Art : unsigned char { Sonstige, Sektion, Schluessel };
  std::size_t anfang = 0;      // first byte of the line
  std::size_t inhaltEnde = 0;  // end of its text (before CR LF / LF)
  std::size_t ende = 0;        // after its line end
  Art art = Art::Sonstige;
  bool leer = true;            // nothing but blanks
  std::size_t nameAnfang = 0;  // section name or key, trimmed
  std::size_t nameEnde = 0;
  std::size_t wertAnfang = 0;  // value, trimmed
  std::size_t wertEnde = 0;
};

struct Sektion {
  std::size_t kopf = 0;  // line of "[name]"
  std::size_t ende = 0;  // one past its last line
  std::string gefaltet;
  // Built on the first lookup in the section (a write parses the file again, and most writes are
  // followed by reads of only a few sections).
  mutable bool indiziert = false;
  mutable std::unordered_map<std::string, std::size_t> schluessel;  // folded key -> first line
  mutable std::vector<std::size_t> schluesselFolge;                 // lines of the first spellings
};

struct Inhalt {
  std::string bytes;
  bool utf8 = false;  // the file starts with a UTF-8 byte order mark and is kept in UTF-8
  std::vector<Zeile> zeilen;
  std::vector<Sektion> sektionen;
  std::unordered_map<std::string, std::size_t> sektionIndex;  // folded name -> first section

  const FaltTabelle& Faltung() const { return utf8 ? kAsciiFaltung : kCp1252Faltung; }

  std::string Gefaltet(std::string_view s) const {
    const FaltTabelle& t = Faltung();
    std::string out(s);
    for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
  }
  // A text of the caller (UTF-8) in the file's encoding.
  std::string Kodiert(std::string_view utf8Text) const {
    return utf8 ? std::string(utf8Text) : Utf8ZuCp1252(utf8Text);
  }
  std::string Dekodiert(std::string_view dateiText) const {
    return utf8 ? std::string(dateiText) : Cp1252ZuUtf8(dateiText);
  }
  std::string_view Name(const Zeile& z) const {
    return std::string_view(bytes).substr(z.nameAnfang, z.nameEnde - z.nameAnfang);
  }
  std::string_view Wert(const Zeile& z) const {
    return std::string_view(bytes).substr(z.wertAnfang, z.wertEnde - z.wertAnfang);
  }

  const Sektion* SektionFinden(std::string_view name) const {
    auto it = sektionIndex.find(Gefaltet(Getrimmt(Kodiert(name))));
    return it == sektionIndex.end() ? nullptr : &sektionen[it->second];
  }
  void Indizieren(const Sektion& s) const {
    if (s.indiziert) return;
    for (std::size_t i = s.kopf + 1; i < s.ende; ++i) {
      const Zeile& z = zeilen[i];
      if (z.art == Zeile::Art::Schluessel && s.schluessel.emplace(Gefaltet(Name(z)), i).second) {
        s.schluesselFolge.push_back(i);
      }
    }
    s.indiziert = true;
  }
  const Zeile* SchluesselFinden(const Sektion& s, std::string_view schluessel) const {
    Indizieren(s);
    auto it = s.schluessel.find(Gefaltet(Getrimmt(Kodiert(schluessel))));
    return it == s.schluessel.end() ? nullptr : &zeilen[it->second];
  }
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

void ZeileEinordnen(const std::string& b, Zeile& z) {
  std::size_t a = z.anfang;
  std::size_t e = z.inhaltEnde;
  while (a < e && IstLeer(b[a])) ++a;
  while (e > a && IstLeer(b[e - 1])) --e;
  z.leer = a == e;
  if (z.leer || b[a] == ';') return;  // blank line or comment
  if (b[a] == '[') {
    std::size_t zu = b.rfind(']', e - 1);
    if (zu == std::string::npos || zu <= a) return;  // "[" without "]": neither section nor key
    std::size_t na = a + 1;
    std::size_t ne = zu;
    while (na < ne && IstLeer(b[na])) ++na;
    while (ne > na && IstLeer(b[ne - 1])) --ne;
    z.art = Zeile::Art::Sektion;
    z.nameAnfang = na;
    z.nameEnde = ne;
    return;
  }
  std::size_t gleich = b.find('=', a);
  if (gleich == std::string::npos || gleich >= e) return;  // no '=': not a key
  std::size_t ne = gleich;
  while (ne > a && IstLeer(b[ne - 1])) --ne;
  if (ne == a) return;  // "=value" has no key
  std::size_t wa = gleich + 1;
  while (wa < e && IstLeer(b[wa])) ++wa;
  z.art = Zeile::Art::Schluessel;
  z.nameAnfang = a;
  z.nameEnde = ne;
  z.wertAnfang = wa;
  z.wertEnde = e;
}

void Zerlegen(Inhalt& in) {
  const std::string& b = in.bytes;
  in.zeilen.clear();
  in.sektionen.clear();
  in.sektionIndex.clear();
  in.utf8 = b.compare(0, kBom.size(), kBom) == 0;
  std::size_t pos = in.utf8 ? kBom.size() : 0;
  while (pos < b.size()) {
    Zeile z;
    z.anfang = pos;
    std::size_t nl = b.find('\n', pos);
    z.ende = nl == std::string::npos ? b.size() : nl + 1;
    z.inhaltEnde = nl == std::string::npos ? b.size() : nl;
    if (z.inhaltEnde > z.anfang && b[z.inhaltEnde - 1] == '\r') --z.inhaltEnde;
    ZeileEinordnen(b, z);
    in.zeilen.push_back(z);
    pos = z.ende;
  }
  for (std::size_t i = 0; i < in.zeilen.size(); ++i) {
    const Zeile& z = in.zeilen[i];
    if (z.art == Zeile::Art::Sektion) {
      if (!in.sektionen.empty()) in.sektionen.back().ende = i;
      Sektion s;
      s.kopf = i;
      s.gefaltet = in.Gefaltet(in.Name(z));
      in.sektionIndex.emplace(s.gefaltet, in.sektionen.size());
      in.sektionen.push_back(std::move(s));
    }
  }
  if (!in.sektionen.empty()) in.sektionen.back().ende = in.zeilen.size();
}

// ---------------------------------------------------------------------------------------------
// File access and cache

struct Kennung {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t groesse = 0;
  long long mtime = 0;
  long long ctime = 0;

  static Kennung Aus(const struct stat& st) {
    Kennung k;
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    k.groesse = st.st_size;
    k.mtime = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    k.ctime = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
    return k;
  }
  bool operator==(const Kennung&) const = default;
};

struct Eintrag {
  Kennung kennung;
  bool sicher = false;  // the mtime lies far enough back that a change must show in the identity
  std::uint64_t benutzt = 0;
  Inhalt inhalt;
};

// Serialises every profile call of the process and guards g_dateien, g_zugriffe and
// g_schreibSperren. It is not held while a file is written and synced: a slow disk then holds only
// the writers of that file, not every reader of the process.
// Both maps are keyed on the file's identity (see Identitaet), not on its path as the caller spells
// it: "dir//X.INI", a folder reached through a link and another case of the name are one file, so
// its writers take one lock and its readers share one cached content.
std::mutex g_profilLock;
std::unordered_map<std::string, Eintrag> g_dateien;  // identity -> cached content
std::uint64_t g_zugriffe = 0;
// Identity -> the lock its writers take in turn, from loading the content to the cached result.
std::unordered_map<std::string, std::weak_ptr<std::mutex>> g_schreibSperren;

// The identity of an existing file: its device and inode. A replacement gives the file a new inode,
// so a writer that waited for another one loads the file again and finds its new identity.
std::string Identitaet(dev_t dev, ino_t ino) { return std::to_string(dev) + ":" + std::to_string(ino); }

// The identity of a file not yet there: its folder as it is on disk (found without regard to case,
// links and "." or ".." resolved) and its name folded for case, as existing files are found, so that
// two writers creating "NEU.INI" and "neu.ini" in one folder by any spelling create one file.
std::string NeueIdentitaet(const std::string& pfad) {
  const std::size_t schraeg = pfad.rfind('/');
  std::string ordner = schraeg == std::string::npos ? std::string(".") : pfad.substr(0, schraeg + 1);
  std::string name = schraeg == std::string::npos ? pfad : pfad.substr(schraeg + 1);
  ordner = PfadFinden(ordner);
  if (char* echt = ::realpath(ordner.c_str(), nullptr)) {
    ordner = echt;
    std::free(echt);
  }
  for (char& c : name) c = static_cast<char>(kAsciiFaltung[static_cast<unsigned char>(c)]);
  return "neu:" + ordner + "/" + name;
}

long long JetztNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

bool Sicher(const Kennung& k, long long gelesenUm) {
  const long long fenster = g_unsichereZeitNs.load();
  return gelesenUm - k.mtime >= fenster && gelesenUm - k.ctime >= fenster;
}

enum class Ladung { Ok, Fehlt, Fehler };

// The path of `datei` as spelled on disk (found without regard to case) and its stat().
Ladung Aufloesen(const std::string& datei, std::string& pfad, struct stat& st) {
  auto keineDatei = [&st] {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return Ladung::Fehler;
  };
  pfad = datei;
  if (::stat(pfad.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? Ladung::Ok : keineDatei();
  if (errno != ENOENT && errno != ENOTDIR) return Ladung::Fehler;
  std::string gefunden = PfadFinden(datei);
  if (gefunden == datei || ::stat(gefunden.c_str(), &st) != 0) return Ladung::Fehlt;
  if (!S_ISREG(st.st_mode)) return keineDatei();
  pfad = std::move(gefunden);
  return Ladung::Ok;
}

bool AllesLesen(int fd, std::string& out) {
  out.clear();
  char puffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(puffer, static_cast<std::size_t>(n));
  }
}

bool DateiLesen(const std::string& pfad, Kennung& kennung, std::string& bytes) {
  int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The identity is taken before the bytes: a change during the read gives a newer identity later.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    kennung = Kennung::Aus(st);
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    ok = AllesLesen(fd, bytes);
  }
  ::close(fd);
  return ok;
}

void Verdraengen() {
  while (g_dateien.size() > kMaxDateienImSpeicher) {
    auto aeltester = g_dateien.begin();
    for (auto it = g_dateien.begin(); it != g_dateien.end(); ++it) {
      if (it->second.benutzt < aeltester->second.benutzt) aeltester = it;
    }
    g_dateien.erase(aeltester);
  }
}

// The current content of `datei` (g_profilLock held). `pfad` receives the resolved path and
// `identitaet` the identity of the content loaded (empty when the file is missing or unreadable).
Ladung Laden(const std::string& datei, std::string& pfad, std::string& identitaet, const Inhalt** inhalt) {
  struct stat st {};
  if (Ladung l = Aufloesen(datei, pfad, st); l != Ladung::Ok) {
    identitaet.clear();
    return l;
  }
  Kennung jetzt = Kennung::Aus(st);
  identitaet = Identitaet(jetzt.dev, jetzt.ino);
  auto it = g_dateien.find(identitaet);
  if (it != g_dateien.end() && it->second.kennung == jetzt && it->second.sicher) {
    it->second.benutzt = ++g_zugriffe;
    *inhalt = &it->second.inhalt;
    return Ladung::Ok;
  }
  long long gelesenUm = JetztNs();
  Kennung kennung;
  std::string bytes;
  if (!DateiLesen(pfad, kennung, bytes)) {
    if (it != g_dateien.end()) g_dateien.erase(it);
    identitaet.clear();
    return errno == ENOENT ? Ladung::Fehlt : Ladung::Fehler;
  }
  // Replaced between stat() and open(): the content read is that of the new file.
  if (kennung.dev != jetzt.dev || kennung.ino != jetzt.ino) {
    identitaet = Identitaet(kennung.dev, kennung.ino);
    it = g_dateien.find(identitaet);
  }
  if (it == g_dateien.end()) {
    it = g_dateien.emplace(identitaet, Eintrag{}).first;
  }
  Eintrag& e = it->second;
  if (e.inhalt.bytes != bytes) {
    e.inhalt.bytes = std::move(bytes);
    Zerlegen(e.inhalt);
  }
  e.kennung = kennung;
  e.sicher = Sicher(kennung, gelesenUm);
  e.benutzt = ++g_zugriffe;
  *inhalt = &e.inhalt;
  Verdraengen();
  // Verdraengen never removes the entry just used: it has the newest access count.
  return Ladung::Ok;
}

// Takes what we just wrote as the cached content of `pfad`; the content of its identity before the
// write (`alt`) is dropped.
void NachSchreiben(const std::string& pfad, const std::string& alt, std::string bytes) {
  g_dateien.erase(alt);
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0) return;
  Eintrag& e = g_dateien[Identitaet(st.st_dev, st.st_ino)];
  e.kennung = Kennung::Aus(st);
  e.sicher = false;  // just written: within the racy window by definition
  e.benutzt = ++g_zugriffe;
  e.inhalt.bytes = std::move(bytes);
  Zerlegen(e.inhalt);
  Verdraengen();
}

// The write lock of the file of identity `identitaet` (g_profilLock held).
std::shared_ptr<std::mutex> SchreibSperre(const std::string& identitaet) {
  std::shared_ptr<std::mutex> sperre = g_schreibSperren[identitaet].lock();
  if (!sperre) {
    if (g_schreibSperren.size() > 64) {
      std::erase_if(g_schreibSperren, [](const auto& e) { return e.second.expired(); });
    }
    sperre = std::make_shared<std::mutex>();
    g_schreibSperren[identitaet] = sperre;
  }
  return sperre;
}

// Replaces `datei` with the content `aendern(inhalt, vorhanden, neu)` makes of it (false: nothing
// changes, which counts as written). The lock of the file's identity is taken first and the content
// loaded under it, so writers of one file, however they spell its path, never lose each other's
// keys; the file is then written and synced without g_profilLock. True when the file holds the
// change; false with errno otherwise.
template <class F>
bool Umschreiben(const std::string& datei, F&& aendern) {
  std::unique_lock lock(g_profilLock);
  std::shared_ptr<std::mutex> sperre;
  std::string gesperrt;
  std::unique_lock<std::mutex> dateiLock;
  for (;;) {
    std::string pfad;
    std::string identitaet;
    const Inhalt* in = nullptr;
    const Ladung l = Laden(datei, pfad, identitaet, &in);
    if (l == Ladung::Fehler) return false;
    if (l == Ladung::Fehlt) {
      pfad = datei;
      identitaet = NeueIdentitaet(datei);
    }
    if (!sperre || identitaet != gesperrt) {
      // Waiting for another writer of the file without g_profilLock, then loading again: that
      // writer may have changed (so replaced) the file, or it may have been renamed meanwhile.
      if (dateiLock.owns_lock()) dateiLock.unlock();
      sperre = SchreibSperre(identitaet);
      gesperrt = identitaet;
      lock.unlock();
      dateiLock = std::unique_lock<std::mutex>(*sperre);
      lock.lock();
      continue;
    }
    const Inhalt leer;
    std::string neu;
    if (!aendern(l == Ladung::Ok ? *in : leer, l == Ladung::Ok, neu)) return true;
    lock.unlock();
    const bool ok = DateiErsetzen(pfad, neu);
    const int fehler = errno;
    lock.lock();
    if (!ok) {
      g_dateien.erase(identitaet);
      errno = fehler;
      return false;
    }
    NachSchreiben(pfad, identitaet, std::move(neu));
    return true;
  }
}

bool IstZeilenumbruch(char c) { return c == '\r' || c == '\n'; }

using Bereiche = std::vector<std::pair<std::size_t, std::size_t>>;

// The content without the byte ranges [anfang, ende) given in ascending order.
void ZeilenEntfernen(const Inhalt& in, std::string& neu, const Bereiche& bereiche) {
  neu.clear();
  std::size_t pos = 0;
  for (const auto& [a, e] : bereiche) {
    neu.append(in.bytes, pos, a - pos);
    pos = e;
  }
  neu.append(in.bytes, pos, std::string::npos);
}

// The new content for a write, or false when nothing changes.
bool Aendern(const Inhalt& in, const std::string& sektion, const char* schluessel, const char* wert,
             std::string& neu) {
  const Sektion* s = in.SektionFinden(sektion);
  if (schluessel == nullptr) {  // delete every section of that name
    if (s == nullptr) return false;
    std::string gefaltet = s->gefaltet;
    Bereiche bereiche;
    for (const Sektion& t : in.sektionen) {
      if (t.gefaltet != gefaltet) continue;
      bereiche.emplace_back(in.zeilen[t.kopf].anfang, in.zeilen[t.ende - 1].ende);
    }
    ZeilenEntfernen(in, neu, bereiche);
    return true;
  }
  std::string name(Getrimmt(in.Kodiert(schluessel)));
  if (wert == nullptr) {  // delete the key (every line of it in the section, so none comes back)
    if (s == nullptr) return false;
    std::string gefaltet = in.Gefaltet(name);
    Bereiche bereiche;
    for (std::size_t i = s->kopf + 1; i < s->ende; ++i) {
      const Zeile& z = in.zeilen[i];
      if (z.art == Zeile::Art::Schluessel && in.Gefaltet(in.Name(z)) == gefaltet) {
        bereiche.emplace_back(z.anfang, z.ende);
      }
    }
    if (bereiche.empty()) return false;
    ZeilenEntfernen(in, neu, bereiche);
    return true;
  }

  // A value is one line: line breaks become blanks; leading blanks go as Windows drops them.
  std::string w = in.Kodiert(wert);
  for (char& c : w) {
    if (IstZeilenumbruch(c)) c = ' ';
  }
  std::size_t a = 0;
  while (a < w.size() && IstLeer(w[a])) ++a;
  w.erase(0, a);

  if (s == nullptr) {  // new section at the end of the file
    neu = in.bytes;
    if (!neu.empty() && neu.back() != '\n') neu += "\r\n";
    neu += "[" + std::string(Getrimmt(in.Kodiert(sektion))) + "]\r\n" + name + "=" + w + "\r\n";
    return true;
  }
  if (const Zeile* z = in.SchluesselFinden(*s, name)) {  // replace the line in place
    if (in.Wert(*z) == w) return false;
    neu.assign(in.bytes, 0, z->nameAnfang);
    neu.append(in.Name(*z));
    neu += '=';
    neu += w;
    neu.append(in.bytes, z->inhaltEnde, std::string::npos);
    return true;
  }
  // A new key goes directly after the last non-empty line of its section.
  std::size_t letzte = s->kopf;
  for (std::size_t i = s->kopf + 1; i < s->ende; ++i) {
    if (!in.zeilen[i].leer) letzte = i;
  }
  const Zeile& z = in.zeilen[letzte];
  neu.assign(in.bytes, 0, z.ende);
  if (z.ende == z.inhaltEnde) neu += "\r\n";  // the last line of the file had no line end
  neu += name + "=" + w + "\r\n";
  neu.append(in.bytes, z.ende, std::string::npos);
  return true;
}

bool SektionGueltig(std::string_view s) {
  if (Getrimmt(s).empty()) return false;
  for (char c : s) {
    if (IstZeilenumbruch(c)) return false;
  }
  return true;
}

bool SchluesselGueltig(std::string_view k) {
  std::string_view t = Getrimmt(k);
  if (t.empty() || t.front() == '[' || t.front() == ';') return false;
  for (char c : t) {
    if (c == '=' || IstZeilenumbruch(c)) return false;
  }
  return true;
}

// The decimal number at the start of a text like the Windows profile functions take it: blanks,
// a sign, digits; the value wraps at 32 bits.
int ZahlAmAnfang(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IstLeer(s[i])) ++i;
  bool negativ = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negativ = s[i++] == '-';
  std::uint32_t wert = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    wert = wert * 10u + static_cast<std::uint32_t>(s[i] - '0');
  }
  if (negativ) wert = 0u - wert;
  return static_cast<int>(wert);
}

}  // namespace

std::string ProfilLesen(const char* sektion, const char* schluessel, const char* vorgabe, std::size_t groesse,
                        const std::string& datei) {
  if (groesse == 0) return {};
  auto standard = [&]() {
    std::string v = vorgabe != nullptr ? vorgabe : "";
    while (!v.empty() && IstLeer(v.back())) v.pop_back();
    return Utf8Schneiden(std::move(v), groesse - 1);
  };
  if (sektion == nullptr || schluessel == nullptr) return standard();

  std::lock_guard lock(g_profilLock);
  std::string pfad, identitaet;
  const Inhalt* in = nullptr;
  if (Laden(datei, pfad, identitaet, &in) != Ladung::Ok) return standard();
  const Sektion* s = in->SektionFinden(sektion);
  const Zeile* z = s != nullptr ? in->SchluesselFinden(*s, schluessel) : nullptr;
  if (z == nullptr) return standard();
  std::string_view w = in->Wert(*z);
  if (w.size() >= 2 && (w.front() == '"' || w.front() == '\'') && w.back() == w.front()) {
    w = w.substr(1, w.size() - 2);
  }
  if (in->utf8) return Utf8Schneiden(std::string(w), groesse - 1);
  return Cp1252ZuUtf8(w.substr(0, groesse - 1));
}

int ProfilLesenInt(const char* sektion, const char* schluessel, int vorgabe, const std::string& datei) {
  std::string text = ProfilLesen(sektion, schluessel, "", 64, datei);
  if (text.empty()) return vorgabe;
  return ZahlAmAnfang(text);
}

bool ProfilSchreiben(const char* sektion, const char* schluessel, const char* wert,
                     const std::string& datei) {
  if (sektion == nullptr) return schluessel == nullptr && wert == nullptr;  // "flush": nothing to do
  if (!SektionGueltig(sektion)) return false;
  if (schluessel != nullptr && !SchluesselGueltig(schluessel)) return false;

  return Umschreiben(datei, [&](const Inhalt& in, bool vorhanden, std::string& neu) {
    if (!vorhanden && (schluessel == nullptr || wert == nullptr)) return false;  // nothing to delete
    return Aendern(in, sektion, schluessel, wert, neu);
  });
}

ProfilStapel::ProfilStapel(std::string datei) : datei_(std::move(datei)) {}

bool ProfilStapel::Schreiben(const char* sektion, const char* schluessel, const char* wert) {
  if (sektion == nullptr) return schluessel == nullptr && wert == nullptr;
  if (!SektionGueltig(sektion)) return false;
  if (schluessel != nullptr && !SchluesselGueltig(schluessel)) return false;
  Aenderung a;
  a.sektion = sektion;
  if (schluessel != nullptr) {
    a.schluessel = schluessel;
    if (wert != nullptr) a.wert = wert;
  }
  aenderungen_.push_back(std::move(a));
  return true;
}

bool ProfilStapel::Ausfuehren() {
  const std::vector<Aenderung> liste = std::move(aenderungen_);
  aenderungen_.clear();
  if (liste.empty()) return true;

  // A missing file: deletes find nothing; the first value written creates it.
  return Umschreiben(datei_, [&liste](const Inhalt& geladen, bool vorhanden, std::string& ergebnis) {
    Inhalt arbeit;
    arbeit.bytes = geladen.bytes;
    Zerlegen(arbeit);
    bool geaendert = false;
    std::string neu;
    for (const Aenderung& a : liste) {
      const char* schluessel = a.schluessel ? a.schluessel->c_str() : nullptr;
      const char* wert = a.wert ? a.wert->c_str() : nullptr;
      if (!Aendern(arbeit, a.sektion, schluessel, wert, neu)) continue;
      arbeit.bytes.swap(neu);
      Zerlegen(arbeit);
      geaendert = true;
    }
    // A section written anew as it stood (the labels of a window saved again) leaves the file alone.
    if (!geaendert || (vorhanden && arbeit.bytes == geladen.bytes)) return false;
    ergebnis = std::move(arbeit.bytes);
    return true;
  });
}

std::vector<std::string> ProfilSektionen(const std::string& datei) {
  std::vector<std::string> namen;
  std::lock_guard lock(g_profilLock);
  std::string pfad, identitaet;
  const Inhalt* in = nullptr;
  if (Laden(datei, pfad, identitaet, &in) != Ladung::Ok) return namen;
  for (std::size_t i = 0; i < in->sektionen.size(); ++i) {
    const Sektion& s = in->sektionen[i];
    if (in->sektionIndex.at(s.gefaltet) == i) {
      namen.push_back(in->Dekodiert(in->Name(in->zeilen[s.kopf])));
    }
  }
  return namen;
}

std::vector<std::string> ProfilSchluessel(const char* sektion, const std::string& datei) {
  std::vector<std::string> namen;
  if (sektion == nullptr) return namen;
  std::lock_guard lock(g_profilLock);
  std::string pfad, identitaet;
  const Inhalt* in = nullptr;
  if (Laden(datei, pfad, identitaet, &in) != Ladung::Ok) return namen;
  const Sektion* s = in->SektionFinden(sektion);
  if (s == nullptr) return namen;
  in->Indizieren(*s);
  for (std::size_t i : s->schluesselFolge) namen.push_back(in->Dekodiert(in->Name(in->zeilen[i])));
  return namen;
}

bool ProfilSektionVorhanden(const char* sektion, const std::string& datei) {
  if (sektion == nullptr) return false;
  std::lock_guard lock(g_profilLock);
  std::string pfad, identitaet;
  const Inhalt* in = nullptr;
  if (Laden(datei, pfad, identitaet, &in) != Ladung::Ok) return false;
  return in->SektionFinden(sektion) != nullptr;
}

void ProfilUnsichereZeitSetzen(long long nanosekunden) {
  g_unsichereZeitNs.store(nanosekunden < 0 ? kUnsichereZeitStandardNs : nanosekunden);
}

}  // namespace platform
