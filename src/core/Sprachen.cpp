#include "Sprachen.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Cp1252.h"
#include "Oberflaeche.h"
#include "Pfade.h"

namespace core {
namespace {

// One complete set of texts. A load builds a new one and swaps it in as a whole, so a thread
// that formats a text during a language switch sees either the old or the new table.
struct TextTabelle {
  std::array<std::string, kSprachTexte> texte;
  std::array<bool, kSprachTexte> belegt{};
};

std::mutex g_tabelleLock;                  // guards g_tabelle (the pointer, not the table)
std::shared_ptr<const TextTabelle> g_tabelle;
std::atomic<int> g_sprache{0};
std::mutex g_listenerLock;
std::vector<void (*)(int)> g_listener;     // guarded by g_listenerLock

std::shared_ptr<const TextTabelle> Tabelle() {
  std::lock_guard lock(g_tabelleLock);
  return g_tabelle;
}

void TabelleSetzen(std::shared_ptr<const TextTabelle> t) {
  std::lock_guard lock(g_tabelleLock);
  g_tabelle = std::move(t);
}

bool IstLeerzeichen(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trimmen(std::string s) {
  std::size_t a = 0;
  while (a < s.size() && IstLeerzeichen(s[a])) ++a;
  std::size_t e = s.size();
  while (e > a && IstLeerzeichen(s[e - 1])) --e;
  return s.substr(a, e - a);
}

void ErsetzenAlle(std::string& s, std::string_view was, char durch) {
  std::size_t pos = 0;
  while ((pos = s.find(was, pos)) != std::string::npos) {
    s.replace(pos, was.size(), 1, durch);
    pos += 1;
  }
}

}  // namespace

const std::vector<SprachInfo>& Sprachen() {
  static const std::vector<SprachInfo> liste = {{kDeutsch, "Deutsch", "DE"},
                                                {kEnglish, "English", "EN"},
                                                {kItaliano, "Italiano", "IT"},
                                                {kFrancais, "Français", "FR"},
                                                {kEspanol, "Español", "ES"}};
  return liste;
}

const char* SprachKuerzel(int id) {
  for (const auto& s : Sprachen()) {
    if (s.id == id) return s.kuerzel;
  }
  return "EN";
}

int AktuelleSprache() { return g_sprache.load(); }
bool IstDeutsch() { return g_sprache.load() == kDeutsch; }
const char* DeutschOderEnglisch(const char* deutsch, const char* englisch) {
  return IstDeutsch() ? deutsch : englisch;
}

void SprachTextTabelleZuruecksetzen() { TabelleSetzen(std::make_shared<TextTabelle>()); }
void SprachPoolAnlegen() { SprachTextTabelleZuruecksetzen(); }
void SprachPoolFreigeben() { TabelleSetzen(nullptr); }

bool SprachDateiLesen(const std::string& pfad) {
  std::FILE* f = std::fopen(platform::PfadFinden(pfad).c_str(), "r");
  if (f == nullptr) return false;
  auto neu = std::make_shared<TextTabelle>();
  std::size_t fuellstand = 0;
  char zeile[1000];
  // A line longer than 999 characters is read in pieces, each a line of its own.
  while (std::fgets(zeile, sizeof zeile, f) != nullptr) {
    std::string z = Trimmen(zeile);
    if (z.empty() || z[0] == ';' || z[0] == '/') continue;
    ErsetzenAlle(z, "{n}", '\n');
    ErsetzenAlle(z, "{r}", '\r');
    ErsetzenAlle(z, "{t}", '\t');
    if (z[0] < '0' || z[0] > '9') continue;
    std::size_t gleich = z.find('=');
    if (gleich == std::string::npos) continue;
    std::string text = z.substr(gleich + 1);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (fuellstand + text.size() + 100 >= kSprachPoolGroesse) break;
    long index = std::strtol(z.c_str(), nullptr, 10);
    if (index < 0 || index >= kSprachTexte) continue;
    neu->texte[index] = platform::Cp1252ZuUtf8(text);
    neu->belegt[index] = true;
    fuellstand += text.size() + 1;
  }
  std::fclose(f);
  TabelleSetzen(std::move(neu));
  return true;
}

bool SpracheLaden(const std::string& name, int id) {
  std::string pfad = platform::SystemOrdner() + "Sprachen/" + name + ".dat";
  if (!SprachDateiLesen(pfad)) {
    FehlerMeldung(kSprachDateiFehler);
    return false;
  }
  g_sprache.store(id);
  std::vector<void (*)(int)> listener;
  {
    std::lock_guard lock(g_listenerLock);
    listener = g_listener;
  }
  for (auto* l : listener) l(id);
  return true;
}

void SprachWechselMelden(void (*listener)(int id)) {
  std::lock_guard lock(g_listenerLock);
  g_listener.push_back(listener);
}

std::string SprachText(int index) {
  if (index < 0 || index >= kSprachTexte) {
    return TextFormatieren("Index (%d) for string invalid!", {index});
  }
  auto t = Tabelle();
  if (!t || !t->belegt[index]) return kUnbekannterText;
  return t->texte[index];
}

int SprachTextNummer(std::string_view text) {
  if (Trimmen(std::string(text)).empty()) return -1;
  auto t = Tabelle();
  if (!t) return -1;
  for (int i = 0; i < kSprachTexte; ++i) {
    if (t->belegt[i] && t->texte[i] == text) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Checked formatting

namespace {

struct Umwandlung {
  std::size_t anfang = 0, ende = 0;  // the conversion's characters in the format
  std::string flags, breite, genauigkeit, laenge;
  char art = 0;                      // the conversion letter
  char klasse = '?';                 // 'd', 's', 'f', '%' or '?'
};

// Parses the conversion that starts at format[pos] == '%'.
Umwandlung UmwandlungLesen(std::string_view f, std::size_t pos) {
  Umwandlung u;
  u.anfang = pos;
  std::size_t i = pos + 1;
  while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) u.flags += f[i++];
  while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == '*')) u.breite += f[i++];
  if (i < f.size() && f[i] == '.') {
    u.genauigkeit = ".";
    ++i;
    while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == '*')) u.genauigkeit += f[i++];
  }
  while (i < f.size() && std::string_view("hlLqjzt").find(f[i]) != std::string_view::npos) u.laenge += f[i++];
  if (i < f.size() && f.substr(i, 3) == "I64") {
    u.laenge += "ll";
    i += 3;
  }
  if (i >= f.size()) {
    u.ende = f.size();
    return u;  // a lone '%' at the end
  }
  u.art = f[i];
  u.ende = i + 1;
  bool stern = u.breite.find('*') != std::string::npos || u.genauigkeit.find('*') != std::string::npos;
  if (stern || u.breite.size() > 3 || u.genauigkeit.size() > 4) return u;
  switch (u.art) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
      u.klasse = 'd';
      break;
    case 's':
      u.klasse = 's';
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
      u.klasse = 'f';
      break;
    case '%':
      u.klasse = u.flags.empty() && u.breite.empty() && u.genauigkeit.empty() && u.laenge.empty() ? '%' : '?';
      break;
    default:
      break;
  }
  return u;
}

std::vector<Umwandlung> Umwandlungen(std::string_view f) {
  std::vector<Umwandlung> liste;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    Umwandlung u = UmwandlungLesen(f, i);
    liste.push_back(u);
    i = u.ende - 1;
  }
  return liste;
}

bool ArtPasst(char klasse, TextArg::Art art) {
  switch (klasse) {
    case 'd': return art == TextArg::Art::Ganzzahl || art == TextArg::Art::Vorzeichenlos;
    case 's': return art == TextArg::Art::Text;
    case 'f': return art == TextArg::Art::Gleitkomma;
    default: return false;
  }
}

std::string EinzelnFormatieren(const Umwandlung& u, const TextArg& a) {
  std::string spec = "%" + u.flags + u.breite + u.genauigkeit;
  char puffer[512];
  int n = 0;
  // Without "ll" an integer is 32 bits wide, as on the platform the files were written for.
  bool breit = u.laenge.find("ll") != std::string::npos || u.laenge == "q" || u.laenge == "j";
  switch (u.art) {
    case 'd': case 'i':
      spec += "lld";
      n = std::snprintf(puffer, sizeof puffer, spec.c_str(),
                        breit ? a.ganz : static_cast<long long>(static_cast<std::int32_t>(a.ganz)));
      break;
    case 'u': case 'x': case 'X': case 'o':
      spec += "ll";
      spec += u.art;
      n = std::snprintf(puffer, sizeof puffer, spec.c_str(),
                        breit ? static_cast<unsigned long long>(a.ganz)
                              : static_cast<unsigned long long>(static_cast<std::uint32_t>(a.ganz)));
      break;
    case 'c': {
      char c = static_cast<char>(a.ganz & 0xFF);
      std::string zeichen = platform::Cp1252ZuUtf8(std::string_view(&c, 1));
      return zeichen;
    }
    case 's': {
      spec += 's';
      n = std::snprintf(nullptr, 0, spec.c_str(), a.text.c_str());
      if (n < 0) return a.text;
      std::string out(static_cast<std::size_t>(n) + 1, '\0');
      std::snprintf(out.data(), out.size(), spec.c_str(), a.text.c_str());
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    default:
      spec += u.art;
      n = std::snprintf(puffer, sizeof puffer, spec.c_str(), a.gleit);
      break;
  }
  if (n < 0) return {};
  return std::string(puffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof puffer - 1));
}

std::string ArgText(const TextArg& a) {
  switch (a.art) {
    case TextArg::Art::Ganzzahl: return std::to_string(a.ganz);
    case TextArg::Art::Vorzeichenlos: return std::to_string(static_cast<unsigned long long>(a.ganz));
    case TextArg::Art::Gleitkomma: {
      char p[64];
      std::snprintf(p, sizeof p, "%g", a.gleit);
      return p;
    }
    case TextArg::Art::Text: return a.text;
  }
  return {};
}

}  // namespace

std::string PlatzhalterSignatur(std::string_view format) {
  std::string sig;
  for (const auto& u : Umwandlungen(format)) {
    if (u.klasse == '%') continue;
    sig += u.klasse;
  }
  return sig;
}

bool PlatzhalterPassen(std::string_view format, std::string_view signatur) {
  return PlatzhalterSignatur(format) == signatur;
}

std::string TextFormatieren(std::string_view format, const std::vector<TextArg>& args) {
  auto liste = Umwandlungen(format);
  std::size_t benoetigt = 0;
  bool passt = true;
  for (const auto& u : liste) {
    if (u.klasse == '%') continue;
    if (benoetigt >= args.size() || !ArtPasst(u.klasse, args[benoetigt].art)) {
      passt = false;
      break;
    }
    ++benoetigt;
  }
  if (!passt || benoetigt != args.size()) {
    std::string out = kUnbekannterText;
    for (const auto& a : args) out += " " + ArgText(a);
    return out;
  }
  std::string out;
  std::size_t pos = 0, argNr = 0;
  for (const auto& u : liste) {
    out.append(format.substr(pos, u.anfang - pos));
    if (u.klasse == '%') {
      out += '%';
    } else {
      out += EinzelnFormatieren(u, args[argNr++]);
    }
    pos = u.ende;
  }
  out.append(format.substr(pos));
  return out;
}

}  // namespace core
