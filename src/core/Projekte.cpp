#include "Projekte.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Zeitstempel.h"

namespace core {

namespace fs = std::filesystem;

NamensFehler OrdnerNamePruefen(const std::string& name) {
  if (name.empty()) return NamensFehler::Leer;
  if (name.find_first_of("/\\") != std::string::npos) return NamensFehler::Trennzeichen;
  if (name.find(':') != std::string::npos) return NamensFehler::Doppelpunkt;
  if (name.find("..") != std::string::npos) return NamensFehler::Punkte;
  if (name.front() == '.') return NamensFehler::PunktAmAnfang;
  return NamensFehler::Ok;
}

bool OrdnerNameMelden(const std::string& name) {
  if (OrdnerNamePruefen(name) == NamensFehler::Ok) return true;
  FehlerMeldungNr(9400, name);
  return false;
}

std::string ProjektNameBereinigen(std::string name) {
  platform::U_LeerzeichenAmAnfangUndEndeEntfernen(name);
  // Only a real extension goes: a name that is nothing but a dot and letters stays.
  auto punkt = name.rfind('.');
  if (punkt != std::string::npos && punkt > 0) name.erase(punkt);
  platform::U_LeerzeichenAmEndeEntfernen(name);
  return name;
}

bool TextKleiner(const std::string& a, const std::string& b) {
  return platform::U_strcpyUpcase(a) < platform::U_strcpyUpcase(b);
}

bool TextGleich(const std::string& a, const std::string& b) {
  return platform::U_StringVergleichrossKlein(a, b);
}

namespace {

std::string PrjLesen(const std::string& schluessel, const std::string& datei, const char* vorgabe,
                     std::size_t groesse = kIniPufferGroesse) {
  return platform::ProfilLesen("PRJ", schluessel.c_str(), vorgabe, groesse, datei);
}

std::uint32_t ZahlLesen(const std::string& text) {
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

void ProjektListeSortieren(std::vector<ProjektEintrag>& liste, int sortierung) {
  auto schluessel = [sortierung](const ProjektEintrag& e) -> std::uint32_t {
    if (sortierung == kSortierungName) return 0;
    if (sortierung == kSortierungNeuesteZuerst) return 0xFFFFFFFFu - e.ticks;
    return e.ticks;
  };
  std::stable_sort(liste.begin(), liste.end(), [&](const ProjektEintrag& a, const ProjektEintrag& b) {
    auto ka = schluessel(a), kb = schluessel(b);
    if (ka != kb) return ka < kb;
    auto ga = std::make_tuple(platform::U_strcpyUpcase(a.name), platform::U_strcpyUpcase(a.kommentar),
                              platform::U_strcpyUpcase(a.pfad));
    auto gb = std::make_tuple(platform::U_strcpyUpcase(b.name), platform::U_strcpyUpcase(b.kommentar),
                              platform::U_strcpyUpcase(b.pfad));
    return ga < gb;
  });
}

std::vector<ProjektEintrag> ProjektListeLesen(const std::string& ablageOrdner, int sortierung) {
  std::vector<ProjektEintrag> liste;
  TTarvoDirectorySearch ordner(ablageOrdner, "*");
  ordner.Suchen();
  for (int i = 0; i < ordner.Anzahl(); ++i) {
    if (!ordner.IstVerzeichnis(i)) continue;
    TTarvoDirectorySearch dateien(ordner.GetPfad(i) + "/", kProjektEndung);
    dateien.Suchen();
    int gefunden = 0;
    std::string datei;
    for (int k = 0; k < dateien.Anzahl(); ++k) {
      if (dateien.IstVerzeichnis(k)) continue;
      ++gefunden;
      datei = dateien.GetPfad(k);
    }
    if (gefunden != 1 || !platform::U_DateiVorhanden(datei)) continue;
    if (PrjLesen("Type", datei, "") != kProjektTyp) continue;
    ProjektEintrag e;
    e.name = ordner.GetName(i);
    e.pfad = datei;
    e.kommentar = PrjLesen("Comment", datei, "", kKommentarZeichen + 1);
    if (e.kommentar.empty()) e.kommentar = "-";
    if (sortierung != kSortierungName && !PrjLesen("CreateTicksNeu", datei, "").empty()) {
      e.ticks = ZahlLesen(PrjLesen("CreateTicks", datei, "0000"));
    }
    liste.push_back(std::move(e));
  }
  ProjektListeSortieren(liste, sortierung);
  return liste;
}

AnlegeErgebnis ProjektAnlegen(const std::string& ablageOrdner, const std::string& name,
                              std::string& projektDatei) {
  std::string ordner = ablageOrdner + name + "/";
  std::error_code ec;
  if (fs::exists(platform::PfadFinden(ablageOrdner + name), ec)) return AnlegeErgebnis::OrdnerVorhanden;
  if (!fs::create_directories(ordner, ec) || ec) return AnlegeErgebnis::OrdnerFehler;
  projektDatei = ordner + name + "." + kProjektEndung;
  bool ok = IniSchreiben("PRJ", "Type", kProjektTyp, projektDatei);
  ok = ok && IniSchreiben("PRJ", "CreateDate", platform::U_GetAktuellesSystemDatumStr(), projektDatei);
  ok = ok && IniSchreiben("PRJ", "CreateTime", platform::U_GetAktuelleSystemZeitStr(), projektDatei);
  ok = ok && IniSchreiben("PRJ", "CreateTicks", std::to_string(JetztInSekunden()), projektDatei);
  ok = ok && IniSchreiben("PRJ", "CreateTicksNeu", "1", projektDatei);
  ok = ok && IniSchreiben("PRJ", "VersionErstellt", kProgrammVersion, projektDatei);
  return ok ? AnlegeErgebnis::Ok : AnlegeErgebnis::DateiFehler;
}

void ProjektAlsNeuKennzeichnen(const std::string& projektDatei) {
  IniSchreiben("PRJ", "CreateTicks", std::to_string(JetztInSekunden()), projektDatei);
  IniSchreiben("PRJ", "CreateTicksNeu", "1", projektDatei);
}

void ProjektAlsAltKennzeichnen(const std::string& projektDatei) {
  IniSchreiben("PRJ", "CreateTicks", "100", projektDatei);
  IniSchreiben("PRJ", "CreateTicksNeu", "1", projektDatei);
}

bool ProjektKommentarSchreiben(const std::string& projektDatei, const std::string& kommentar) {
  return IniSchreiben("Prj", "Comment", kommentar, projektDatei);
}

bool PfadImProjekt(const std::string& projektOrdner, const std::string& crvPfad) {
  std::error_code ec;
  fs::path projekt = fs::weakly_canonical(fs::path(projektOrdner), ec);
  if (ec) return false;
  fs::path datei = fs::weakly_canonical(fs::path(crvPfad), ec);
  if (ec) return false;
  // The file must sit in a folder whose parent is the project folder itself.
  return datei.has_parent_path() && datei.parent_path().has_parent_path() &&
         datei.parent_path().parent_path() == projekt;
}

std::vector<std::string> OffeneFensterLesen(const std::string& projektDatei) {
  std::vector<std::string> pfade;
  std::string projektOrdner = platform::U_FilenameVonPfadEntfernen(projektDatei);
  for (int i = 0;; ++i) {
    std::string wert = platform::ProfilLesen("OpenSignalWindows", ("Open" + std::to_string(i)).c_str(), "",
                                             500, projektDatei);
    if (wert.empty()) break;
    std::string pfad = platform::PfadFinden(wert);
    if (!platform::U_DateiVorhanden(pfad)) continue;
    if (!PfadImProjekt(projektOrdner, pfad)) continue;
    pfade.push_back(pfad);
  }
  return pfade;
}

bool OffeneFensterSchreiben(const std::string& projektDatei, const std::vector<std::string>& pfade) {
  // One replacement of the project file: the list is all new or all as it was.
  platform::ProfilStapel stapel(projektDatei);
  stapel.Schreiben("OpenSignalWindows", nullptr, nullptr);
  for (std::size_t i = 0; i < pfade.size(); ++i) {
    stapel.Schreiben("OpenSignalWindows", ("Open" + std::to_string(i)).c_str(), pfade[i].c_str());
  }
  return stapel.Ausfuehren();
}

}  // namespace core
