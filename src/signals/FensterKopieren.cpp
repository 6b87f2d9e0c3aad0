#include "FensterKopieren.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "Abbruch.h"
#include "Bereiche.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "GraDatei.h"
#include "Kurvenfenster.h"
#include "Messpunkt.h"
#include "Pfade.h"
#include "Projekte.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace signale {

namespace fs = std::filesystem;

namespace {

struct DateiSchliessen {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using Datei = std::unique_ptr<std::FILE, DateiSchliessen>;

std::string MitSchraegstrich(std::string o) {
  if (o.empty() || o.back() != '/') o += '/';
  return o;
}

std::string OhneSchraegstrich(std::string o) {
  while (o.size() > 1 && o.back() == '/') o.pop_back();
  return o;
}

// An existing folder of that path, found without regard to case.
bool OrdnerVorhanden(const std::string& pfad) {
  return platform::U_VerzeichnisVorhanden(platform::PfadFinden(OhneSchraegstrich(pfad)));
}

bool IstDatenDatei(const std::string& name) {
  return core::TextGleich(platform::U_GetDateiEndung(name), "GRA") ||
         core::TextGleich(name, "bereiche.dat") || core::TextGleich(name, "flags.bin");
}

// A plain file (a symbolic link is not followed).
bool IstNormaleDatei(const std::string& pfad) {
  std::error_code ec;
  return fs::symlink_status(pfad, ec).type() == fs::file_type::regular;
}

// The value files of a folder, by name so that the order does not depend on the file system.
std::vector<std::string> GraDateien(const std::string& ordner) {
  core::TTarvoDirectorySearch suche(ordner, "GRA");
  suche.Suchen();
  std::vector<std::string> namen;
  for (int i = 0; i < suche.Anzahl(); ++i) {
    if (!suche.IstVerzeichnis(i) && IstNormaleDatei(suche.GetPfad(i))) namen.push_back(suche.GetName(i));
  }
  std::sort(namen.begin(), namen.end(), core::TextKleiner);
  return namen;
}

// The value file whose records the selection is measured on: the window's first signal ([ORDER]
// key "0"), else the first value file by name. All signals of a window store in step, so any of
// them gives the same records; the first signal is the one Flags.bin and the ranges follow.
std::string BezugsGraDatei(const std::string& ordner) {
  std::string crv = core::ErsteKurvenfensterDatei(ordner);
  if (!crv.empty()) {
    std::string basis = core::IniLesen("ORDER", "0", crv);
    if (NameImOrdner(basis)) {
      std::string gra = platform::PfadFinden(ordner + basis + ".GRA");
      if (IstNormaleDatei(gra)) return gra;
    }
  }
  auto namen = GraDateien(ordner);
  return namen.empty() ? std::string() : ordner + namen.front();
}

// Records erster..letzter of one value file into a new file; every record must be there.
bool SaetzeKopieren(const std::string& quelle, const std::string& ziel, std::uint32_t erster,
                    std::uint32_t letzter) {
  GraLeser leser(quelle);
  if (!leser.Offen() || letzter >= leser.SatzAnzahl()) return false;
  Datei aus(std::fopen(ziel.c_str(), "wb"));
  if (!aus) return false;
  constexpr std::uint32_t kBlock = 4096;
  std::vector<std::uint8_t> puffer(std::size_t{kBlock} * kSatzGroesse);
  for (std::uint64_t i = erster; i <= letzter;) {
    if (platform::AbbruchAngefordert()) return false;  // the program ends: the copy gives up
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, letzter - i + 1));
    if (leser.SaetzeLesen(static_cast<std::uint32_t>(i), n, puffer.data()) != n) return false;
    const std::size_t bytes = std::size_t{n} * kSatzGroesse;
    if (std::fwrite(puffer.data(), 1, bytes, aus.get()) != bytes) return false;
    i += n;
  }
  return std::fclose(aus.release()) == 0;
}

bool FlagsKopieren(const std::string& quelle, const std::string& ziel, std::uint32_t erster,
                   std::uint32_t letzter) {
  const std::uint32_t n = letzter - erster + 1;
  std::vector<std::uint16_t> marken(n, 0);
  if (!FlagsLesen(quelle, erster, n, marken.data())) return false;
  std::vector<std::uint8_t> b(std::size_t{n} * kMarkenGroesse);
  for (std::uint32_t i = 0; i < n; ++i) U16Schreiben(b.data() + std::size_t{i} * kMarkenGroesse, marken[i]);
  Datei aus(std::fopen(ziel.c_str(), "wb"));
  if (!aus || std::fwrite(b.data(), 1, b.size(), aus.get()) != b.size()) return false;
  return std::fclose(aus.release()) == 0;
}

// Time of the first record at or after `index` that is not a pause marker, in ms of the day count.
bool ErsteEchteZeit(const GraLeser& leser, std::uint32_t index, std::uint32_t& zeit) {
  GraSatz s;
  std::uint32_t j = 0;
  if (!leser.EchterSatzAb(index, s, j)) return false;
  zeit = SatzZeitMs(s.sekunden, s.millisekunden);
  return true;
}

// The source's ranges cut to records erster..letzter and moved to the copy's record 0 and time 0.
// False when the source's table cannot be used (the copy then rebuilds its own).
bool BereicheZuschneiden(const std::string& quellOrdner, const std::string& bezugGra, std::uint32_t erster,
                         std::uint32_t letzter, BereichsTabelle& tabelle) {
  GraLeser leser(bezugGra);
  if (!leser.Offen()) return false;
  std::vector<Bereich> quelle;
  if (BereicheDateiLesen(quellOrdner + "bereiche.dat", leser.SatzAnzahl(), quelle) != BereicheLesen::Ok) {
    return false;
  }
  // The copy's relative times count from its first record that is not a pause marker.
  std::uint32_t t0 = 0, neuT0 = 0;
  if (!ErsteEchteZeit(leser, 0, t0) || !ErsteEchteZeit(leser, erster, neuT0)) return false;
  const std::uint32_t basis = neuT0 - t0;
  std::vector<Bereich> neu;
  const std::uint64_t ende = std::uint64_t{letzter} + 1;
  for (const Bereich& b : quelle) {
    const std::uint64_t von = std::max<std::uint64_t>(b.ErsterSatz, erster);
    const std::uint64_t bis = std::min<std::uint64_t>(std::uint64_t{b.ErsterSatz} + b.SatzAnzahl, ende);
    if (von >= bis) continue;
    Bereich c;
    c.ErsterSatz = static_cast<std::uint32_t>(von - erster);
    c.SatzAnzahl = static_cast<std::uint32_t>(bis - von);
    c.StartMs = neu.empty() || b.StartMs < basis ? 0u : b.StartMs - basis;
    neu.push_back(c);
  }
  if (neu.empty()) return false;
  tabelle.Ersetzen(std::move(neu));
  return true;
}

KopierErgebnis Fehler(KopierErgebnis e, KopierFehler f, int nr, const std::string* name = nullptr) {
  e.fehler = f;
  e.textNr = nr;
  e.name = name ? *name : std::string();
  e.meldung = name ? core::SprachTextF(nr, *name) : core::SprachText(nr);
  return e;
}

}  // namespace

std::string KopieNameVorschlagen(const std::string& projektOrdner, const std::string& quellName) {
  const std::string o = MitSchraegstrich(projektOrdner);
  for (int n = 2;; ++n) {
    std::string name = quellName + " (" + std::to_string(n) + ")";
    if (!OrdnerVorhanden(o + name)) return name;
  }
}

bool AuswahlSaetzeBestimmen(const std::string& graPfad, std::uint32_t t1, std::uint32_t t2,
                            std::uint32_t& erster, std::uint32_t& letzter) {
  if (t1 > t2) std::swap(t1, t2);
  std::uint32_t a = 0;
  if (!GraDateiIndexZuZeit(graPfad, t1, a)) return false;
  std::uint32_t b = 0;
  if (!GraDateiIndexZuZeit(graPfad, t2, b)) {
    // The second cursor lies past the recording: up to its end.
    GraLeser leser(graPfad);
    if (!leser.Offen() || leser.SatzAnzahl() == 0) return false;
    b = leser.SatzAnzahl() - 1;
  }
  erster = a > 0 ? a - 1 : 0;
  letzter = b;
  return true;
}

bool OhneDatenKopieren(const std::string& quelle, const std::string& ziel) {
  const std::string q = MitSchraegstrich(platform::PfadFinden(OhneSchraegstrich(quelle)));
  const std::string z = MitSchraegstrich(ziel);
  std::error_code ec;
  if (!fs::create_directory(OhneSchraegstrich(z), ec) || ec) return false;
  core::TTarvoDirectorySearch suche(q, "*");
  suche.Suchen();
  for (int i = 0; i < suche.Anzahl(); ++i) {
    const std::string name = suche.GetName(i);
    if (suche.IstVerzeichnis(i) || IstDatenDatei(name) || !IstNormaleDatei(q + name)) continue;
    if (!platform::U_DateiKopieren(q + name, z + name)) return false;
  }
  return true;
}

bool AuswahlDatenKopieren(const std::string& quelle, const std::string& ziel, std::uint32_t erster,
                          std::uint32_t letzter) {
  if (letzter < erster) return false;
  const std::string q = MitSchraegstrich(platform::PfadFinden(OhneSchraegstrich(quelle)));
  const std::string z = MitSchraegstrich(ziel);
  for (const auto& name : GraDateien(q)) {
    if (!SaetzeKopieren(q + name, z + name, erster, letzter)) return false;
  }
  const std::string flags = platform::PfadFinden(q + "Flags.bin");
  if (IstNormaleDatei(flags) && !FlagsKopieren(flags, z + "Flags.bin", erster, letzter)) return false;
  const std::string bezug = BezugsGraDatei(q);
  BereichsTabelle tabelle;
  if (!bezug.empty() && BereicheZuschneiden(q, bezug, erster, letzter, tabelle)) {
    if (!BereicheDateiSchreiben(z + "bereiche.dat", tabelle)) return false;
  }
  return true;
}

KopierErgebnis FensterKopieren(const KopierAuftrag& a) {
  KopierErgebnis e;
  for (const std::string* name : {&a.quellName, &a.neuerName}) {
    if (core::OrdnerNamePruefen(*name) != core::NamensFehler::Ok) {
      return Fehler(e, KopierFehler::NameUngueltig, 9400, name);
    }
  }
  const std::string projekt = MitSchraegstrich(a.projektOrdner);
  const std::string quelle = MitSchraegstrich(platform::PfadFinden(projekt + a.quellName));
  if (!platform::U_VerzeichnisVorhanden(OhneSchraegstrich(quelle))) {
    return Fehler(e, KopierFehler::QuelleFehlt, 9740, &a.quellName);
  }
  const std::string ziel = projekt + a.neuerName + "/";
  if (OrdnerVorhanden(ziel) || platform::U_DateiVorhanden(platform::PfadFinden(projekt + a.neuerName))) {
    return Fehler(e, KopierFehler::ZielVorhanden, 1085);
  }
  e.zielOrdner = ziel;

  std::uint32_t t1 = std::min(a.zeitCursorMs, a.differenzCursorMs);
  std::uint32_t t2 = std::max(a.zeitCursorMs, a.differenzCursorMs);
  if (a.art == KopierArt::Auswahl) {
    const std::string bezug = BezugsGraDatei(quelle);
    if (bezug.empty() || !AuswahlSaetzeBestimmen(bezug, t1, t2, e.ersterSatz, e.letzterSatz)) {
      return Fehler(e, KopierFehler::AuswahlLeer, 9741);
    }
    e.beschriftungsOffsetMs = t1;
  }

  bool ok = false;
  switch (a.art) {
    case KopierArt::Vollstaendig:
      // Removes what it created itself when it fails.
      ok = core::VerzeichnisKopieren(quelle, ziel);
      break;
    case KopierArt::OhneDaten:
      ok = OhneDatenKopieren(quelle, ziel);
      break;
    case KopierArt::Auswahl:
      ok = OhneDatenKopieren(quelle, ziel) && AuswahlDatenKopieren(quelle, ziel, e.ersterSatz, e.letzterSatz);
      break;
  }
  if (!ok) {
    std::error_code ec;
    if (OrdnerVorhanden(ziel)) fs::remove_all(OhneSchraegstrich(ziel), ec);
    e.zielOrdner.clear();
    return Fehler(e, KopierFehler::Kopieren, 1086);
  }

  e.crvPfad = core::ErsteKurvenfensterDatei(ziel);
  if (e.crvPfad.empty()) e.crvPfad = ziel + core::kKurvenfensterDatei;
  core::IniSchreiben("INIT", "CreateTicks", std::to_string(core::JetztInSekunden()), e.crvPfad);
  core::IniSchreiben("INIT", "CreateTicksNeu", "1", e.crvPfad);
  if (a.art == KopierArt::Auswahl) {
    core::IniSchreiben("INIT", "BeschriftungsOffsetMS", std::to_string(t1), e.crvPfad);
  }
  return e;
}

}  // namespace signale
