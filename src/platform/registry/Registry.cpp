#include "Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Profil.h"

namespace platform {
namespace {

// Registry strings can be long; the profile functions cut at the buffer size.
constexpr std::size_t kWertGroesse = 65536;

std::string HomeOrdner() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/tmp";
}

std::string OhneSchraegstrichAmEnde(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string KonfigurationsOrdner() {
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return OhneSchraegstrichAmEnde(xdg);
  }
  return OhneSchraegstrichAmEnde(HomeOrdner()) + "/.config";
}

std::string RegistryDatei() {
  return KonfigurationsOrdner() + "/Tarvo-Software/Zantro-Analyzer-Registry.ini";
}

bool RegistryWertLesen(const std::string& schluessel, const std::string& name, std::string& wert) {
  const std::string datei = RegistryDatei();
  if (!ProfilSektionVorhanden(schluessel.c_str(), datei)) return false;
  wert = ProfilLesen(schluessel.c_str(), name.c_str(), "", kWertGroesse, datei);
  return true;
}

namespace {

// The registry file in one save of `werte` (name, text) of the key `schluessel`, its folder made
// when missing.
bool WerteSchreiben(const std::string& schluessel, const std::vector<std::pair<std::string, std::string>>& werte) {
  const std::string datei = RegistryDatei();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(datei).parent_path(), ec);
  if (ec) return false;
  ProfilStapel stapel(datei);
  for (const auto& [name, wert] : werte) {
    // In quotes, so that blanks at either end survive (the profile read removes one pair of quotes).
    const std::string inQuotes = "\"" + wert + "\"";
    if (!stapel.Schreiben(schluessel.c_str(), name.c_str(), inQuotes.c_str())) return false;
  }
  return stapel.Ausfuehren();
}

}  // namespace

bool RegistryWertSchreiben(const std::string& schluessel, const std::string& name, const std::string& wert) {
  return WerteSchreiben(schluessel, {{name, wert}});
}

bool RegistryMehrereSchreiben(const std::vector<std::pair<std::string, std::string>>& werte) {
  return WerteSchreiben(kProgrammSchluessel, werte);
}

bool RegistryLesen(const std::string& name, std::string& puffer) {
  return RegistryWertLesen(kProgrammSchluessel, name, puffer);
}

bool RegistrySchreiben(const std::string& name, const std::string& wert) {
  return RegistryWertSchreiben(kProgrammSchluessel, name, wert);
}

bool RegistryLesenInt(const std::string& name, int& wert) {
  std::string text;
  if (!RegistryLesen(name, text) || text.empty()) return false;
  // Like atoi, but without undefined behaviour: an out-of-range number is clamped.
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  wert = static_cast<int>(v);
  return true;
}

bool RegistrySchreibenInt(const std::string& name, int wert) {
  return RegistrySchreiben(name, std::to_string(wert));
}

}  // namespace platform
