#include "ProjektBaum.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"

namespace core {

namespace {

// Splits like strtok: runs of '-' separate, empty parts do not count.
std::vector<std::string> Teile(const std::string& text, std::size_t maxTeile) {
  std::vector<std::string> teile;
  std::size_t pos = 0;
  while (pos < text.size() && teile.size() + 1 < maxTeile) {
    while (pos < text.size() && text[pos] == '-') ++pos;
    if (pos >= text.size()) break;
    auto ende = text.find('-', pos);
    if (ende == std::string::npos) ende = text.size();
    teile.push_back(text.substr(pos, ende - pos));
    pos = ende;
  }
  while (pos < text.size() && text[pos] == '-') ++pos;
  if (pos < text.size()) teile.push_back(text.substr(pos));
  return teile;
}

bool BeginntMitDbUndNichtZiffer(const std::string& name) {
  return name.size() >= 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'D' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'B' &&
         !std::isdigit(static_cast<unsigned char>(name[2]));
}

bool IstDb0Datei(const std::string& name) {
  return name.size() >= 7 && platform::U_strcpyUpcase(name.substr(0, 6)) == "DB0_DB" &&
         std::isdigit(static_cast<unsigned char>(name[6]));
}

// The last folder of a path: "<...>/<folder>/<file>" -> folder.
std::string LetzterOrdner(const std::string& pfad) {
  std::string ordner = platform::U_FilenameVonPfadEntfernen(pfad);
  BackslashEntfernen(ordner);
  return platform::U_GetFilenameVonPfad(ordner);
}

}  // namespace

bool FensterNameDatumZerlegen(const std::string& name, int& jahr, int& monat, int& tag, std::string& rest,
                              std::string* jahrText, std::string* monatText) {
  auto teile = Teile(name, 4);
  if (teile.size() < 4) return false;
  int j = std::atoi(teile[0].c_str());
  int m = std::atoi(teile[1].c_str());
  int t = std::atoi(teile[2].c_str());
  if (j < 1990 || j > 2100 || m < 1 || m > 12 || t < 1 || t > 31) return false;
  jahr = j;
  monat = m;
  tag = t;
  rest = teile[3];
  if (jahrText) *jahrText = teile[0];
  if (monatText) *monatText = teile[1];
  return true;
}

std::string FensterSortSchluessel(int sortierung, std::uint32_t ticks) {
  if (sortierung == 0) return "000";
  char puffer[16];
  std::uint32_t wert = sortierung == 1 ? 0xFFFFFFFFu - ticks : ticks;
  std::snprintf(puffer, sizeof puffer, "%010u", wert);
  return puffer;
}

std::vector<KurvenEintrag> KurvenReihenfolgeLesen(const std::string& crvPfad) {
  std::vector<KurvenEintrag> liste;
  std::string ordner = platform::U_FilenameVonPfadEntfernen(crvPfad);
  auto schonDa = [&](const std::string& pfad) {
    return std::any_of(liste.begin(), liste.end(), [&](const KurvenEintrag& k) { return TextGleich(k.pfad, pfad); });
  };
  for (int i = 0; i < 500; ++i) {
    std::string name = platform::ProfilLesen("ORDER", std::to_string(i).c_str(), "", kIniPufferGroesse, crvPfad);
    if (name.empty()) break;
    // An entry names a signal of this window only: nothing that leads out of its folder.
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) continue;
    std::string pfad = platform::PfadFinden(ordner + name + ".INI");
    if (!platform::U_DateiVorhanden(pfad) || BeginntMitDbUndNichtZiffer(name) || schonDa(pfad)) continue;
    std::string sichtbar = IniLesen("INIT", "Visible", pfad);
    liste.push_back({pfad, !(!sichtbar.empty() && std::atoi(sichtbar.c_str()) == 0)});
  }
  TTarvoDirectorySearch dateien(ordner, "INI");
  dateien.Suchen();
  for (int i = 0; i < dateien.Anzahl(); ++i) {
    if (dateien.IstVerzeichnis(i)) continue;
    std::string name = dateien.GetName(i);
    std::string pfad = dateien.GetPfad(i);
    if (IstDb0Datei(name)) {
      if (platform::U_GetFileSizeBytes(pfad) < 50) platform::U_DateiLoeschen(pfad);
      continue;
    }
    if (BeginntMitDbUndNichtZiffer(name) || schonDa(pfad)) continue;
    liste.push_back({pfad, true});
  }
  return liste;
}

int Projektbaum::Hinzufuegen(ProjektbaumEintrag e) {
  if (Anzahl() >= kMaxEintraege) return -1;
  eintraege_.push_back(std::move(e));
  return Anzahl() - 1;
}

void Projektbaum::Aufbauen(const std::string& projektOrdner, int sortierung) {
  Leeren();
  struct Fenster {
    std::string schluessel, name;
  };
  std::vector<Fenster> fenster;
  TTarvoDirectorySearch ordner(projektOrdner, "*");
  ordner.Suchen();
  for (int i = 0; i < ordner.Anzahl(); ++i) {
    if (!ordner.IstVerzeichnis(i)) continue;
    std::string crv = platform::PfadFinden(ordner.GetPfad(i) + "/" + kKurvenfensterDatei);
    if (!platform::U_DateiVorhanden(crv)) continue;
    auto ticks = static_cast<std::uint32_t>(
        std::strtoul(platform::ProfilLesen("INIT", "CreateTicks", "0", kIniPufferGroesse, crv).c_str(), nullptr, 10));
    fenster.push_back({FensterSortSchluessel(sortierung, ticks), ordner.GetName(i)});
  }
  std::stable_sort(fenster.begin(), fenster.end(), [](const Fenster& a, const Fenster& b) {
    if (a.schluessel != b.schluessel) return a.schluessel < b.schluessel;
    return TextKleiner(a.name, b.name);
  });
  for (const auto& f : fenster) FensterEinfuegen(projektOrdner, f.name);
  // Signals only after all windows, so that the groups come first in the table.
  std::vector<int> fensterKnoten;
  for (int i = 0; i < Anzahl(); ++i) {
    if (eintraege_[i].art == KnotenArt::Fenster) fensterKnoten.push_back(i);
  }
  for (int k : fensterKnoten) {
    std::string crv = eintraege_[k].pfad;
    for (const auto& kurve : KurvenReihenfolgeLesen(crv)) KurveEinfuegen(k, crv, kurve.pfad);
  }
}

int Projektbaum::FensterEinfuegen(const std::string& projektOrdner, const std::string& ordnerName) {
  int eltern = -1;
  int jahr, monat, tag;
  std::string rest, jahrText, monatText;
  if (FensterNameDatumZerlegen(ordnerName, jahr, monat, tag, rest, &jahrText, &monatText)) {
    int jahrKnoten = -1;
    for (int i = 0; i < Anzahl(); ++i) {
      if (eintraege_[i].art == KnotenArt::Jahr && std::atoi(eintraege_[i].text.c_str()) == jahr) {
        jahrKnoten = i;
        break;
      }
    }
    std::string monatName = monatText + "-" + jahrText;
    int monatKnoten = -1;
    if (jahrKnoten < 0) {
      jahrKnoten = Hinzufuegen({KnotenArt::Jahr, "", jahrText, -1});
      if (jahrKnoten < 0) return -1;
    } else {
      for (int i = jahrKnoten + 1; i < Anzahl(); ++i) {
        if (eintraege_[i].art == KnotenArt::Monat && eintraege_[i].eltern == jahrKnoten &&
            eintraege_[i].text == monatName) {
          monatKnoten = i;
          break;
        }
      }
    }
    if (monatKnoten < 0) monatKnoten = Hinzufuegen({KnotenArt::Monat, "", monatName, jahrKnoten});
    if (monatKnoten < 0) return -1;
    eltern = monatKnoten;
  }
  return Hinzufuegen({KnotenArt::Fenster, projektOrdner + ordnerName + "/" + kKurvenfensterDatei, ordnerName, eltern});
}

int Projektbaum::KurveEinfuegen(int fensterKnoten, const std::string& crvPfad, const std::string& iniPfad) {
  int j, m, t;
  std::string rest;
  if (FensterNameDatumZerlegen(LetzterOrdner(iniPfad), j, m, t, rest)) return -1;
  if (fensterKnoten < 0 || fensterKnoten >= Anzahl() || eintraege_[fensterKnoten].art != KnotenArt::Fenster) {
    fensterKnoten = FensterKnoten(crvPfad);
  }
  if (fensterKnoten < 0) return -1;
  std::string name = platform::U_GetFilenameVonPfad(iniPfad);
  platform::U_DateiEndungEntfernen(name);
  return Hinzufuegen({KnotenArt::Signal, iniPfad, name, fensterKnoten});
}

bool Projektbaum::KurveEntfernen(const std::string& iniPfad) {
  for (int i = 0; i < Anzahl(); ++i) {
    if (eintraege_[i].art != KnotenArt::Signal || !TextGleich(eintraege_[i].pfad, iniPfad)) continue;
    eintraege_.erase(eintraege_.begin() + i);
    for (auto& e : eintraege_) {
      if (e.eltern > i) --e.eltern;
    }
    return true;
  }
  return false;
}

int Projektbaum::FensterKnoten(const std::string& crvPfad) const {
  for (int i = 0; i < Anzahl(); ++i) {
    if (eintraege_[i].art == KnotenArt::Fenster && TextGleich(eintraege_[i].pfad, crvPfad)) return i;
  }
  return -1;
}

const ProjektbaumEintrag* Projektbaum::FensterPfad(int knoten) const {
  if (knoten < 0 || knoten >= Anzahl() || eintraege_[knoten].art != KnotenArt::Fenster) return nullptr;
  return &eintraege_[knoten];
}

int Projektbaum::FensterVon(int knoten) const {
  if (knoten < 0 || knoten >= Anzahl()) return -1;
  if (eintraege_[knoten].art == KnotenArt::Fenster) return knoten;
  if (eintraege_[knoten].art == KnotenArt::Signal) return eintraege_[knoten].eltern;
  return -1;
}

void Projektbaum::FensterUmbenennen(int knoten, const std::string& ordnerName, const std::string& crvPfad) {
  if (knoten < 0 || knoten >= Anzahl()) return;
  eintraege_[knoten].text = ordnerName;
  eintraege_[knoten].pfad = crvPfad;
}

}  // namespace core
