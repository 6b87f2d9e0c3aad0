#include "Hintergrund.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <limits>

#include "Brasko.h"
#include "DateiErsetzen.h"
#include "GraDatei.h"
#include "GraScanner.h"
#include "Messpunkt.h"
#include "Pfade.h"

namespace signale {

namespace fs = std::filesystem;

namespace {

bool EndungIst(const std::string& name, const char* endung) {
  const std::string e(endung);
  if (name.size() < e.size()) return false;
  for (std::size_t i = 0; i < e.size(); ++i) {
    char c = name[name.size() - e.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != e[i]) return false;
  }
  return true;
}

// The regular files of a folder with the given extension (compared without case), by name.
std::vector<std::string> DateienMitEndung(const std::string& ordner, const char* endung) {
  std::vector<std::string> namen;
  std::error_code ec;
  const std::string o = platform::PfadFinden(ordner);
  for (const auto& e : fs::directory_iterator(o, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    if (EndungIst(name, endung)) namen.push_back(name);
  }
  std::sort(namen.begin(), namen.end());
  return namen;
}

std::string MitSchraegstrich(std::string ordner) {
  if (!ordner.empty() && ordner.back() != '/') ordner += '/';
  return ordner;
}

// Moves a file, replacing the target; across file systems by copy and delete. The target holds
// its old content or the whole new one, never a part.
bool DateiVerschieben(const std::string& quelle, const std::string& ziel) {
  std::error_code ec;
  fs::rename(quelle, ziel, ec);
  if (!ec) return true;
  if (!platform::DateiKopierenErsetzend(quelle, ziel)) return false;
  fs::remove(quelle, ec);
  return !ec;
}

}  // namespace

// ---- Background shift ----------------------------------------------------------------------------

std::string VerschiebungAlsText(std::int32_t ms) {
  return platform::U_DWORDToStr(static_cast<std::uint32_t>(ms));
}

std::int32_t VerschiebungTextLesen(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negativ = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negativ = text[i] == '-';
    ++i;
  }
  std::uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (negativ) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

std::int32_t VerschiebungBerechnen(VerschiebungsArt art, std::int32_t alt, const std::string& text) {
  const std::int32_t v = art == VerschiebungsArt::Keine ? 0 : VerschiebungTextLesen(text);
  if (art != VerschiebungsArt::Relativ) return v;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(alt) + static_cast<std::uint32_t>(v));
}

// ---- Marker legend -------------------------------------------------------------------------------

std::vector<LegendenZeile> LegendenZeilen(int bildAnzahl) {
  std::vector<LegendenZeile> zeilen;
  int y = 10;
  for (int i = 0; i < bildAnzahl; ++i) {
    int nr = 0;
    switch (i) {
      case kMarkeLuecke:
        nr = 2016;
        break;
      case kMarkeEreignis:
        nr = 2014;
        break;
      case kMarkeRun:
        nr = 2015;
        break;
      case kMarkeStop:
        nr = 1623;
        break;
      case kMarkeUeberlauf:
        nr = 2017;
        break;
      default:
        continue;
    }
    zeilen.push_back({i, nr, y});
    y += 20;
  }
  return zeilen;
}

// ---- File work -----------------------------------------------------------------------------------

bool KurvenInHintergrundVerschieben(const std::string& fensterOrdner,
                                    const std::vector<KurvenDateien>& kurven, const std::string& hgOrdner,
                                    const std::function<void(int)>& schritt) {
  const std::string hg = MitSchraegstrich(hgOrdner);
  int i = 0;
  for (const KurvenDateien& k : kurven) {
    const std::string ini = platform::PfadFinden(k.ini);
    const std::string gra = platform::PfadFinden(k.gra);
    if (!platform::DateiKopierenErsetzend(ini, hg + platform::U_GetFilenameVonPfad(ini))) return false;
    if (!DateiVerschieben(gra, hg + platform::U_GetFilenameVonPfad(gra))) return false;
    if (schritt) schritt(++i);
  }
  const std::string flags = platform::PfadFinden(MitSchraegstrich(fensterOrdner) + "Flags.bin");
  if (platform::U_DateiVorhanden(flags)) DateiVerschieben(flags, hg + "Flags.bin");
  return true;
}

int HintergrundAusFensterKopieren(const std::string& quellOrdner, const std::vector<std::string>& basisNamen,
                                  const std::string& hgOrdner, const std::function<void(int)>& schritt,
                                  bool& fehler) {
  fehler = false;
  const std::string quelle = MitSchraegstrich(quellOrdner);
  const std::string hg = MitSchraegstrich(hgOrdner);
  int gefunden = 0;
  int i = 0;
  for (const std::string& basis : basisNamen) {
    const std::string gra = platform::PfadFinden(quelle + basis + ".GRA");
    if (platform::U_DateiVorhanden(gra)) {
      ++gefunden;
      const std::string ini = platform::PfadFinden(quelle + basis + ".INI");
      if (!platform::DateiKopierenErsetzend(gra, hg + platform::U_GetFilenameVonPfad(gra)) ||
          !platform::DateiKopierenErsetzend(ini, hg + platform::U_GetFilenameVonPfad(ini))) {
        fehler = true;
        break;
      }
    }
    if (schritt) schritt(++i);
  }
  const std::string flags = platform::PfadFinden(quelle + "Flags.bin");
  if (gefunden > 0 && !fehler && platform::U_DateiVorhanden(flags))
    platform::DateiKopierenErsetzend(flags, hg + "Flags.bin");
  return gefunden;
}

std::vector<std::string> IniDateienIn(const std::string& ordner) {
  std::vector<std::string> pfade;
  for (const std::string& name : DateienMitEndung(ordner, ".INI"))
    pfade.push_back(MitSchraegstrich(ordner) + name);
  return pfade;
}

std::vector<std::string> HintergrundIniDateien(const std::string& hgOrdner, const std::vector<std::string>& basisNamen) {
  const std::string hg = MitSchraegstrich(hgOrdner);
  std::vector<std::string> pfade;
  for (const std::string& basis : basisNamen) {
    const std::string ini = platform::PfadFinden(hg + basis + ".INI");
    if (platform::U_DateiVorhanden(ini)) pfade.push_back(ini);
  }
  return pfade;
}

int GraDateienAnzahl(const std::string& ordner) {
  return static_cast<int>(DateienMitEndung(ordner, ".GRA").size());
}

bool HintergrundNachVorneVerschieben(const std::string& fensterOrdner, const std::string& hgOrdner,
                                     const std::function<void(int)>& schritt) {
  const std::string fenster = MitSchraegstrich(fensterOrdner);
  const std::string hg = MitSchraegstrich(platform::PfadFinden(MitSchraegstrich(hgOrdner)));
  int i = 0;
  for (const std::string& name : DateienMitEndung(hg, ".GRA")) {
    // The window's own file of that name (found without regard to case) makes room first.
    const std::string vorhanden = platform::PfadFinden(fenster + name);
    std::error_code ec;
    if (platform::U_DateiVorhanden(vorhanden) && !fs::remove(vorhanden, ec)) return false;
    if (!DateiVerschieben(hg + name, fenster + name)) return false;
    if (schritt) schritt(++i);
  }
  return true;
}

std::vector<std::uint16_t> LueckenMarkenErmitteln(const std::string& graPfad) {
  // Block by block through the scanner: a recording of millions of records read one record per
  // read call kept the GUI thread, which runs this for the command, busy for many seconds.
  GraScanner scanner(platform::PfadFinden(graPfad));
  const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(scanner.SatzAnzahl(), std::numeric_limits<std::uint32_t>::max()));
  std::vector<std::uint16_t> marken(n, kMarkeKeine);
  std::deque<std::pair<std::uint32_t, std::uint32_t>> letzte;  // {time, record} of real samples
  scanner.Durchlaufen(
      [&](const GraSaetze& b) {
        for (std::uint32_t j = 0; j < b.Anzahl(); ++j) {
          if (b.Pause(j)) continue;
          const std::uint32_t i = static_cast<std::uint32_t>(b.Index(j));
          letzte.emplace_back(b.ZeitMs(j), i);
          if (letzte.size() > 51) letzte.pop_front();
          if (letzte.size() <= 50) continue;
          const std::uint32_t k = static_cast<std::uint32_t>(letzte.size());
          const std::uint32_t mittel = (letzte[k - 1].first - letzte[k - 50].first) / 50;
          const std::uint32_t schritt = letzte[k - 1].first - letzte[k - 2].first;
          if (schritt > 20u * mittel && schritt > 3000u) {
            marken[letzte[k - 1].second] = kMarkeLuecke;
            marken[letzte[k - 2].second] = kMarkeLuecke;
          }
        }
        return true;
      },
      0, n);
  return marken;
}

bool FensterMarkenUndBereicheNeu(const std::string& fensterOrdner, const std::string& ersteGra,
                                 const std::string& mitgebrachteFlags) {
  const std::string fenster = MitSchraegstrich(fensterOrdner);
  std::error_code ec;
  const std::string bereiche = platform::PfadFinden(fenster + "bereiche.dat");
  if (platform::U_DateiVorhanden(bereiche)) fs::remove(bereiche, ec);
  const std::string flags = platform::PfadFinden(fenster + "Flags.bin");
  const std::string gra = platform::PfadFinden(ersteGra);
  if (!platform::U_DateiVorhanden(gra)) {
    // No recording joined: no marks either.
    if (platform::U_DateiVorhanden(flags)) fs::remove(flags, ec);
    return true;
  }
  const std::uint32_t saetze = GraLeser(gra).SatzAnzahl();
  const std::string mitgebracht = platform::PfadFinden(mitgebrachteFlags);
  if (!mitgebrachteFlags.empty() && platform::U_DateiVorhanden(mitgebracht) &&
      DateiGroesse(mitgebracht).value_or(0) == static_cast<std::uint64_t>(saetze) * kMarkenGroesse) {
    return platform::DateiKopierenErsetzend(mitgebracht, fenster + "Flags.bin");
  }
  const std::vector<std::uint16_t> marken = LueckenMarkenErmitteln(gra);
  std::vector<std::uint8_t> bytes(marken.size() * kMarkenGroesse);
  for (std::size_t i = 0; i < marken.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(marken[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(marken[i] >> 8);
  }
  const std::string ziel = platform::U_DateiVorhanden(flags) ? flags : fenster + "Flags.bin";
  return platform::DateiErsetzen(ziel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace signale
