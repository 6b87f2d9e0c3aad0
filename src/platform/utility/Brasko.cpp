#include "Brasko.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Cp1252.h"
#include "DateiErsetzen.h"
#include "Pfade.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path Gefunden(const std::string& pfad) { return fs::path(PfadFinden(pfad)); }

// ---- UTF-8 -------------------------------------------------------------------------------------

// The upper-case letter of the Windows-1252 character set.
char32_t Gross(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0xFF:
      return 0x178;  // ÿ
    case 0x161:
      return 0x160;  // š
    case 0x153:
      return 0x152;  // œ
    case 0x17E:
      return 0x17D;  // ž
    default:
      return c;
  }
}

std::string Grossbuchstaben(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t n = Utf8Lesen(text, i, c);
    if (n == 0) {  // not UTF-8: keep the byte as it is
      out += text[i];
      ++i;
      continue;
    }
    Utf8Schreiben(out, Gross(c));
    i += n;
  }
  return out;
}

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits from `pos`; false when there are none. Values above `grenze` stop growing
// at grenze + 1, so a caller sees them as too large without an overflow.
bool ZahlLesen(std::string_view s, std::size_t& pos, std::uint32_t grenze, std::uint32_t& wert) {
  if (pos >= s.size() || !IstZiffer(s[pos])) return false;
  std::uint64_t w = 0;
  while (pos < s.size() && IstZiffer(s[pos])) {
    w = std::min<std::uint64_t>(w * 10 + static_cast<std::uint64_t>(s[pos] - '0'), std::uint64_t{grenze} + 1);
    ++pos;
  }
  wert = static_cast<std::uint32_t>(w);
  return true;
}

// ---- Clock -------------------------------------------------------------------------------------

std::mutex g_uhrLock;
std::function<SystemZeitpunkt()> g_uhr;  // guarded by g_uhrLock; empty: the system clock

SystemZeitpunkt LokaleZeit() {
  using namespace std::chrono;
  auto jetzt = system_clock::now();
  std::time_t t = system_clock::to_time_t(jetzt);
  auto ms = duration_cast<milliseconds>(jetzt.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  SystemZeitpunkt z;
  z.tag = static_cast<std::uint16_t>(tm.tm_mday);
  z.monat = static_cast<std::uint16_t>(tm.tm_mon + 1);
  z.jahr = static_cast<std::uint16_t>(tm.tm_year + 1900);
  z.stunde = static_cast<std::uint16_t>(tm.tm_hour);
  z.minute = static_cast<std::uint16_t>(tm.tm_min);
  z.sekunde = static_cast<std::uint16_t>(tm.tm_sec);
  z.hundertstel = static_cast<std::uint16_t>((ms < 0 ? ms + 1000 : ms) / 10);
  return z;
}

struct BausteinTyp {
  const char* name;
  std::uint8_t code;
};
// Longer names first, so that "SDB" is not taken for "DB".
constexpr BausteinTyp kBausteinTypen[] = {{"SDB", kBausteinSDB}, {"SFC", kBausteinSFC}, {"SFB", kBausteinSFB},
                                          {"OB", kBausteinOB},   {"DB", kBausteinDB},   {"FC", kBausteinFC},
                                          {"FB", kBausteinFB}};

}  // namespace

// ---- Files -------------------------------------------------------------------------------------

bool U_DateiVorhanden(const std::string& pfad) {
  if (pfad.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(Gefunden(pfad), ec);
}

bool U_VerzeichnisVorhanden(const std::string& pfad) {
  if (pfad.empty()) return false;
  std::error_code ec;
  return fs::is_directory(Gefunden(pfad), ec);
}

bool U_DateiLoeschen(const std::string& pfad) {
  if (pfad.empty()) return false;
  std::error_code ec;
  fs::path p = Gefunden(pfad);
  auto status = fs::symlink_status(p, ec);
  if (ec || fs::is_directory(status)) return false;
  return fs::remove(p, ec) && !ec;
}

bool U_DateiKopieren(const std::string& quelle, const std::string& ziel) {
  if (quelle.empty() || ziel.empty()) return false;
  std::error_code ec;
  fs::path q = Gefunden(quelle);
  fs::path z = Gefunden(ziel);
  if (!fs::is_regular_file(q, ec)) return false;
  if (fs::exists(z, ec) && fs::equivalent(q, z, ec)) return true;
  // An existing target keeps its old content when the copy fails half-way (a full disk).
  return platform::DateiKopierenErsetzend(q.string(), z.string());
}

std::int64_t U_GetFileSizeBytes(const std::string& pfad) {
  if (pfad.empty()) return 0;
  std::error_code ec;
  fs::path p = Gefunden(pfad);
  if (!fs::is_regular_file(p, ec)) return 0;
  auto groesse = fs::file_size(p, ec);
  return ec ? 0 : static_cast<std::int64_t>(groesse);
}

// ---- Paths -------------------------------------------------------------------------------------

std::string U_FilenameVonPfadEntfernen(const std::string& pfad) {
  auto p = pfad.rfind('/');
  return p == std::string::npos ? std::string() : pfad.substr(0, p + 1);
}

std::string U_GetFilenameVonPfad(const std::string& pfad) {
  auto p = pfad.rfind('/');
  return p == std::string::npos ? pfad : pfad.substr(p + 1);
}

namespace {
// The position of the extension's '.', npos when the file name has none.
std::size_t EndungsPunkt(const std::string& pfad) {
  auto punkt = pfad.rfind('.');
  auto schraeg = pfad.rfind('/');
  if (punkt == std::string::npos) return punkt;
  if (schraeg != std::string::npos && punkt < schraeg) return std::string::npos;
  return punkt;
}
}  // namespace

std::string U_GetDateiEndung(const std::string& pfad) {
  auto p = EndungsPunkt(pfad);
  return p == std::string::npos ? std::string() : pfad.substr(p + 1);
}

void U_DateiEndungEntfernen(std::string& pfad) {
  auto p = EndungsPunkt(pfad);
  if (p != std::string::npos) pfad.erase(p);
}

void U_DateiEndungAendern(std::string& pfad, const std::string& endung) {
  U_DateiEndungEntfernen(pfad);
  pfad += '.';
  pfad += endung;
}

// ---- Decimal texts -----------------------------------------------------------------------------

std::string U_DWORDToStr(std::uint32_t wert) { return std::to_string(wert); }
std::string U_WORDToStr(std::uint16_t wert) { return std::to_string(wert); }
std::string U_INT16ToStr(std::int16_t wert) { return std::to_string(wert); }

std::string U_FloatToStr(float wert) {
  char puffer[64];
  auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, wert);
  if (fehler != std::errc()) return "0";
  return std::string(puffer, ende);
}

// ---- Byte order --------------------------------------------------------------------------------

std::uint16_t U_HiLoVertauschen(std::uint16_t wert) {
  return static_cast<std::uint16_t>((wert >> 8) | (wert << 8));
}

void U_WordArrayHiLoVertauschen(std::span<std::uint16_t> worte) {
  for (auto& w : worte) w = U_HiLoVertauschen(w);
}

// ---- Blanks and case ---------------------------------------------------------------------------

void U_LeerzeichenEntfernen(std::string& text) { std::erase(text, ' '); }

void U_LeerzeichenAmAnfangUndEndeEntfernen(std::string& text) {
  U_LeerzeichenAmEndeEntfernen(text);
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
}

void U_LeerzeichenAmEndeEntfernen(std::string& text) {
  auto p = text.find_last_not_of(' ');
  text.erase(p == std::string::npos ? 0 : p + 1);
}

void U_NewLineEntfernen(std::string& text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
}

void U_UpcaseString(std::string& text) { text = Grossbuchstaben(text); }

char U_UpcaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

std::string U_strcpyUpcase(std::string_view text) { return Grossbuchstaben(text); }

std::string U_strcpyOhneLeerzeichen(std::string_view text) {
  std::string out(text);
  U_LeerzeichenEntfernen(out);
  return out;
}

// ---- Text surgery ------------------------------------------------------------------------------

bool U_StringVergleichrossKlein(std::string_view a, std::string_view b) {
  return Grossbuchstaben(a) == Grossbuchstaben(b);
}

void U_ZeichenAusStringEntfernen(std::string& text, char c1, char c2, char c3, char c4) {
  std::erase_if(text, [&](char c) { return c != 0 && (c == c1 || c == c2 || c == c3 || c == c4); });
}

void U_DeleteSubString(std::string& text, std::size_t position, std::size_t anzahl) {
  if (position >= text.size()) return;
  text.erase(position, anzahl);
}

bool U_DeleteSubString(std::string& text, std::string_view teil) {
  if (teil.empty()) return false;
  auto p = text.find(teil);
  if (p == std::string::npos) return false;
  text.erase(p, teil.size());
  return true;
}

void U_InsertString(std::string& text, std::string_view teil, std::size_t position) {
  text.insert(std::min(position, text.size()), teil);
}

std::string U_strcpyBisZiffer(std::string_view text) {
  auto it = std::find_if(text.begin(), text.end(), IstZiffer);
  return std::string(text.begin(), it);
}

std::string U_strcpyNachToken(std::string_view text, char zeichen) {
  auto p = text.find(zeichen);
  return p == std::string_view::npos ? std::string() : std::string(text.substr(p + 1));
}

// ---- Clock -------------------------------------------------------------------------------------

void SystemUhrSetzen(std::function<SystemZeitpunkt()> uhr) {
  std::lock_guard lock(g_uhrLock);
  g_uhr = std::move(uhr);
}

SystemZeitpunkt SystemUhrLesen() {
  std::function<SystemZeitpunkt()> uhr;
  {
    std::lock_guard lock(g_uhrLock);
    uhr = g_uhr;
  }
  return uhr ? uhr() : LokaleZeit();
}

void U_GetAktuellesSystemDatum(std::uint16_t& tag, std::uint16_t& monat, std::uint16_t& jahr) {
  auto z = SystemUhrLesen();
  tag = z.tag;
  monat = z.monat;
  jahr = z.jahr;
}

void U_GetAktuelleSystemZeit(std::uint16_t& stunde, std::uint16_t& minute, std::uint16_t& sekunde,
                             std::uint16_t& hundertstel) {
  auto z = SystemUhrLesen();
  stunde = z.stunde;
  minute = z.minute;
  sekunde = z.sekunde;
  hundertstel = z.hundertstel;
}

std::string U_GetAktuellesSystemDatumStr() {
  auto z = SystemUhrLesen();
  char puffer[32];
  std::snprintf(puffer, sizeof puffer, "%02u.%02u.%04u", unsigned{z.tag}, unsigned{z.monat},
                unsigned{z.jahr});
  return puffer;
}

std::string U_GetAktuelleSystemZeitStr() {
  auto z = SystemUhrLesen();
  char puffer[32];
  std::snprintf(puffer, sizeof puffer, "%02u:%02u:%02u", unsigned{z.stunde}, unsigned{z.minute},
                unsigned{z.sekunde});
  return puffer;
}

// ---- Controller texts --------------------------------------------------------------------------

std::string U_GetBausteinStrTypNr(std::uint8_t typ, std::uint16_t nummer, bool mitLeerzeichen) {
  for (const auto& t : kBausteinTypen) {
    if (t.code == typ) {
      return std::string(t.name) + (mitLeerzeichen ? " " : "") + std::to_string(nummer);
    }
  }
  return std::string();
}

bool U_GetKennungAusBausteinStrOhneLeerz(std::string_view text, std::uint8_t& typ, std::uint16_t& nummer) {
  std::string s = U_strcpyUpcase(U_strcpyOhneLeerzeichen(text));
  for (const auto& t : kBausteinTypen) {
    std::string_view name(t.name);
    if (s.compare(0, name.size(), name) != 0) continue;
    std::size_t pos = name.size();
    std::uint32_t wert = 0;
    if (!ZahlLesen(s, pos, 65535, wert) || pos != s.size() || wert > 65535) return false;
    typ = t.code;
    nummer = static_cast<std::uint16_t>(wert);
    return true;
  }
  return false;
}

bool U_ByteBitAdresseVonParamStr(std::string_view text, std::uint16_t& byte, std::uint16_t& bit,
                                 std::uint32_t& dbNummer) {
  std::string s = U_strcpyUpcase(U_strcpyOhneLeerzeichen(text));
  std::size_t pos = 0;
  std::uint32_t db = 0;
  if (s.compare(0, 2, "DB") == 0) {
    std::size_t p = 2;
    std::uint32_t wert = 0;
    if (ZahlLesen(s, p, 0xFFFFFFFEu, wert) && p < s.size() && s[p] == '.') {
      db = wert;
      pos = p + 1;
    }
  }
  while (pos < s.size() && !IstZiffer(s[pos])) ++pos;
  std::uint32_t b = 0;
  if (!ZahlLesen(s, pos, 65535, b) || b > 65535) return false;
  std::uint32_t bi = 0;
  if (pos + 1 < s.size() && s[pos] == '.' && IstZiffer(s[pos + 1])) {
    ++pos;
    ZahlLesen(s, pos, 7, bi);
    if (bi > 7) return false;
  }
  byte = static_cast<std::uint16_t>(b);
  bit = static_cast<std::uint16_t>(bi);
  dbNummer = db;
  return true;
}

int U_10() { return 0; }

}  // namespace platform
