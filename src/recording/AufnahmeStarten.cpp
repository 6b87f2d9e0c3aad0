// The start-recording dialog's decisions, the controller checks before a start, the daily
// roll-over rule and Startup.ini.
#include "AufnahmeStarten.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "Aufzeichnung.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "Datentypen.h"
#include "Einstellungen.h"
#include "Kurvenfenster.h"
#include "Mc7Bausteine.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "Sprachen.h"
#include "Verbindungen.h"

namespace aufzeichnung {

namespace {

constexpr int kTextVerbindungFehlt = 1307;
constexpr int kTextVerbindungPruefen = 1308;
constexpr int kTextNichtInRun = 1309;
constexpr int kTextVerbindungFehler = 1311;
constexpr int kTextAusserhalbBereich = 1669;
constexpr int kTextOB1Gepatcht = 1981;
constexpr int kTextPgOpVerbindungen = 1982;
constexpr int kTextDbFehlt = 9121;
constexpr int kTextDbZuKurz = 9122;

std::string Trimmen(std::string_view t) {
  std::size_t a = 0, e = t.size();
  while (a < e && std::isspace(static_cast<unsigned char>(t[a]))) ++a;
  while (e > a && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  return std::string(t.substr(a, e - a));
}

bool IstS5OderSimulator(int typ) { return typ == plc::WegS5RS232 || typ == plc::WegS7Simulator; }

// Whether the controller's OB1 carries the patch markers of a cycle-exact recording. The block list
// is read first (quietly): a controller without block services, or without OB1, has no patch and
// is not asked for an upload that would end in a box.
bool OB1TraegtPatch(plc::VerbindungClass& v) {
  std::vector<std::pair<std::uint8_t, std::uint16_t>> liste(5000);
  int anzahl = 0;
  if (!v.BausteinverzeichnisLesen(liste, &anzahl) || anzahl <= 0) return false;
  liste.resize(static_cast<std::size_t>(std::min<int>(anzahl, 5000)));
  const bool mitOB1 = std::any_of(liste.begin(), liste.end(), [](const auto& b) {
    return b.first == platform::s7::kBausteinOB && b.second == 1;
  });
  bool gepatcht = false;
  return mitOB1 && IstOB1Gepatcht(&v, &gepatcht, false) && gepatcht;
}

template <typename... A>
bool WeiterFragenNr(bool ruhig, int nr, const A&... args) {
  return WeiterFragen(ruhig, nr, core::SprachTextF(nr, args...));
}

struct TempVerbindung {
  plc::VerbindungClass v;
  ~TempVerbindung() {
    if (v.Verbunden()) v.VerbindungAbbauen();
  }
};

std::mutex& UhrSperre() {
  static std::mutex m;
  return m;
}
RolloverUhr& UhrSpeicher() {
  static RolloverUhr u;
  return u;
}

}  // namespace

// ---- Sampling interval ---------------------------------------------------------------------

std::optional<std::uint32_t> IntervallAusEingabe(std::string_view text, int einheit) {
  std::uint64_t faktor = 0;
  switch (einheit) {
    case EinheitMs: faktor = 1; break;
    case EinheitSekunden: faktor = 1000; break;
    case EinheitMinuten: faktor = 60000; break;
    default: return std::nullopt;
  }
  std::string t = Trimmen(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return std::nullopt;
  std::uint64_t zahl = 0;
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    zahl = zahl * 10 + static_cast<std::uint64_t>(c - '0');
    if (zahl > kMaxAbtastIntervallMs) zahl = kMaxAbtastIntervallMs + 1;  // the cap follows anyway
  }
  const std::uint64_t ms = zahl * faktor;
  return static_cast<std::uint32_t>(ms > kMaxAbtastIntervallMs ? kMaxAbtastIntervallMs : ms);
}

IntervallAnzeige IntervallFuerAnzeige(std::uint32_t ms) {
  if (ms >= 60000 && ms % 60000 == 0) return {ms / 60000, EinheitMinuten};
  if (ms >= 1000 && ms % 1000 == 0) return {ms / 1000, EinheitSekunden};
  return {ms, EinheitMs};
}

// ---- Roll-over time ------------------------------------------------------------------------

std::string UhrzeitText(int stunde, int minute) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d", stunde, minute);
  return b;
}

bool UhrzeitGueltig(int stunde, int minute) { return stunde >= 0 && stunde <= 23 && minute >= 0 && minute <= 59; }

std::optional<std::string> UhrzeitNormalisieren(std::string_view text) {
  const std::string t = Trimmen(text);
  if (t.empty() || !core::UhrzeitPruefen(t)) return std::nullopt;
  // Only digits on either side of the one colon: "7:5x" or "07:05:00" is no time of day.
  const std::size_t doppelpunkt = t.find(':');
  const std::string_view h = std::string_view(t).substr(0, doppelpunkt);
  const std::string_view m = std::string_view(t).substr(doppelpunkt + 1);
  auto ziffern = [](std::string_view s) {
    if (s.empty() || s.size() > 2) return false;
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  if (!ziffern(h) || !ziffern(m)) return std::nullopt;
  const int stunde = core::StundeAusZeitText(t);
  const int minute = core::MinuteAusZeitText(t);
  if (!UhrzeitGueltig(stunde, minute)) return std::nullopt;
  return UhrzeitText(stunde, minute);
}

// ---- Operands --------------------------------------------------------------------------------

OperandBereichArt OperandBereichAusText(std::string_view operand) {
  if (operand.empty()) return OperandBereichArt::Keiner;
  switch (std::toupper(static_cast<unsigned char>(operand[0]))) {
    case 'E':
    case 'I': return OperandBereichArt::Eingang;
    case 'A':
    case 'Q': return OperandBereichArt::Ausgang;
    case 'M': return OperandBereichArt::Merker;
    case 'P': return OperandBereichArt::Peripherie;
    case 'T': return OperandBereichArt::Zeit;
    case 'C':
    case 'Z': return OperandBereichArt::Zaehler;
    case 'D': return OperandBereichArt::Datenbaustein;
    default: return OperandBereichArt::Keiner;
  }
}

std::uint32_t OperandLetztesByte(std::uint16_t kennung, std::uint16_t byteAdresse) {
  switch (core::OperandBreiteVon(kennung)) {
    case core::BreiteWort: return std::uint32_t{byteAdresse} + 1;
    case core::BreiteDoppelwort: return std::uint32_t{byteAdresse} + 3;
    default: return byteAdresse;
  }
}

std::uint32_t BereichsGroesse(OperandBereichArt art, const plc::AGInfo& info) {
  switch (art) {
    case OperandBereichArt::Eingang: return info.eingangsBytes;
    case OperandBereichArt::Ausgang: return info.ausgangsBytes;
    case OperandBereichArt::Merker: return info.merkerBytes;
    case OperandBereichArt::Peripherie: return info.peripherieGrenze;
    case OperandBereichArt::Zeit: return info.zeiten;
    case OperandBereichArt::Zaehler: return info.zaehler;
    default: return 0;
  }
}

bool OperandImBereich(std::uint32_t letztesByte, std::uint32_t groesse) {
  return groesse == 0 || letztesByte < groesse;
}

bool OperandImDatenbaustein(std::uint32_t letztesByte, std::uint32_t dbLaenge) { return letztesByte < dbLaenge; }

// ---- Refusals --------------------------------------------------------------------------------

int S71200ModusPruefen(std::uint32_t modus, bool s71200) {
  return s71200 && modus != ModusAbtastgenau ? 2047 : 0;
}

int TriggerModusPruefen(std::uint32_t modus, bool startB) {
  return modus == ModusZyklusgenauPermanent && startB ? 1678 : 0;
}

int ZeitZaehlerPruefen(std::uint32_t modus, bool zeitOderZaehler, bool s71200) {
  if (!zeitOderZaehler) return 0;
  // Area pointers of the recording blocks have no timer or counter area.
  if (modus == ModusZyklusgenauDynamisch || modus == ModusOfflineAufzeichnung) return 1639;
  if (s71200) return 2046;
  return 0;
}

int VerbindungsArtPruefen(std::uint32_t modus, bool snapShots, const std::vector<int>& typen) {
  bool s5OderSim = false;
  for (int t : typen) s5OderSim = s5OderSim || IstS5OderSimulator(t);
  if (!s5OderSim) return 0;
  if (IstZyklusgenau(modus)) return 1629;
  if (snapShots) return 1826;
  if (modus == ModusOfflineAufzeichnung) return 1827;
  return 0;
}

int VerbindungsAnzahlPruefen(std::uint32_t modus, std::size_t gruppen) {
  if (gruppen == 0) return 1314;
  if (gruppen > 1 && (IstZyklusgenau(modus) || modus == ModusOfflineAufzeichnung)) return 1315;
  return 0;
}


// ---- Controller checks -----------------------------------------------------------------------

bool IstS7_1200Verbindung(const std::vector<std::uint32_t>& ids) {
  for (std::uint32_t id : ids) {
    const plc::VerbindungsDaten* s = plc::VerbindungsSatz(id);
    if (s && s->typ == plc::WegS7Ethernet && s->s71200 != 0) return true;
  }
  return false;
}

bool WeiterFragen(bool ruhig, int nr, const std::string& text) {
  if (!ruhig) return core::Seam().MeldungZeigen({core::MeldungsArt::JaNein, text, nr}) == core::kIdYes;
  std::string zeile = text;
  std::replace(zeile.begin(), zeile.end(), '\n', ' ');
  core::FehlerProtokoll("Unattended start, not asked, goes on as with Yes: " + zeile);
  return true;
}

bool SteuerungenPruefen(const SteuerungsPruefung& p, std::vector<std::uint32_t>* nichtLesen) {
  std::vector<std::uint32_t> ids;
  ids.reserve(p.signale.size());
  for (const StartSignal& s : p.signale) ids.push_back(s.connectionId);
  const Gruppierung gr = KurvenNachVerbindungGruppieren(ids);
  const bool zyklusgenau = IstZyklusgenau(p.modus);

  for (const Gruppierung::Gruppe& g : gr.gruppen) {
    plc::VerbindungsDaten* satz = plc::VerbindungsSatz(g.connectionId);
    if (!satz) {
      core::FehlerMeldungNr(kTextVerbindungFehlt);
      return false;
    }
    if (p.meldung) p.meldung(core::SprachTextF(kTextVerbindungPruefen, satz->beschreibung));
    TempVerbindung t;
    plc::VerbindungClass& v = t.v;
    v.InstanzAnlegen(satz);
    if (Haken().verbindungAngelegt) Haken().verbindungAngelegt(v);
    bool ok = v.VerbindungAufbauen(true, true, 3);
    const int typ = satz->typ;
    const bool s71200 = typ == plc::WegS7Ethernet && satz->s71200 != 0;

    if (ok) {
      // A single S7 controller that a cycle-exact recording would change.
      if (gr.gruppen.size() == 1 && plc::IstS7Verbindung(typ) && !s71200) {
        if (OB1TraegtPatch(v) && !WeiterFragenNr(p.ruhig, kTextOB1Gepatcht)) return false;
        const int pg = v.PgVerbindungen(), op = v.OpVerbindungen();
        if (zyklusgenau && pg >= 0 && op >= 0 && pg + op > 1) {
          std::string text = core::SprachTextF(kTextPgOpVerbindungen, pg + op);
          for (int nr : {1983, 1984, 1985}) text += "\n" + core::SprachText(nr);
          if (!WeiterFragen(p.ruhig, kTextPgOpVerbindungen, text)) return false;
        }
      }
      if (p.modus == ModusAbtastgenau && !p.ruhig) {
        bool run = false;
        if (v.BetriebszustandLesen(&run) && !run) core::InfoMeldungNr(kTextNichtInRun, satz->beschreibung);
      }
    }

    // The group's operands against the controller's areas and data blocks.
    bool zeitZaehler = false;
    for (std::uint32_t i = 0; i < g.anzahl; ++i) {
      const auto index = static_cast<std::uint32_t>(gr.reihenfolge[g.erstePosition + i]);
      const StartSignal& s = p.signale[index];
      const auto auslassen = [nichtLesen, index] {
        if (nichtLesen) nichtLesen->push_back(index);
      };
      const OperandBereichArt art = OperandBereichAusText(s.operand);
      zeitZaehler = zeitZaehler || art == OperandBereichArt::Zeit || art == OperandBereichArt::Zaehler;
      if (!ok || typ == plc::WegS5RS232) continue;
      const std::uint32_t letztes = OperandLetztesByte(s.kennung, s.byteAdresse);
      if (art == OperandBereichArt::Datenbaustein) {
        if (s71200 || typ == plc::WegS7Simulator) continue;
        char db[16];
        std::snprintf(db, sizeof db, "DB%u", unsigned{s.dbNr});
        // A query that failed is asked once more on a new link: the client closes the link after
        // an answer it cannot read (Snap7 answers so for a block it lacks), and every later
        // query on the closed link would fail too and call blocks missing that are there.
        bool vorhanden = false;
        bool gefragt = v.BausteinVorhanden(&vorhanden, db);
        if (!gefragt) {
          const bool keineBoxen = v.KeineBoxen();
          v.KeineBoxenSetzen(true);
          v.VerbindungAbbauen();
          if (v.VerbindungAufbauen(true, false, 1)) gefragt = v.BausteinVorhanden(&vorhanden, db);
          v.KeineBoxenSetzen(keineBoxen);
        }
        if (!gefragt || !vorhanden) {
          if (!WeiterFragenNr(p.ruhig, kTextDbFehlt, std::string(db))) return false;
          auslassen();
          continue;
        }
        std::uint32_t laenge = 0;
        if (v.BausteinLaengeLesen(&laenge, db) && !OperandImDatenbaustein(letztes, laenge)) {
          core::FehlerMeldungNr(kTextDbZuKurz, s.operand, std::string(db), static_cast<int>(laenge));
          return false;
        }
        continue;
      }
      const std::uint32_t groesse = BereichsGroesse(art, v.CpuInfo());
      if (!OperandImBereich(letztes, groesse)) {
        if (p.signalton && !p.ruhig) p.signalton();
        if (!WeiterFragenNr(p.ruhig, kTextAusserhalbBereich, s.operand, static_cast<int>(groesse)))
          return false;
        auslassen();
      }
    }
    if (const int nr = ZeitZaehlerPruefen(p.modus, zeitZaehler, s71200); nr != 0) {
      core::FehlerMeldungNr(nr);
      return false;
    }
    if (ok && p.modus != ModusAbtastgenau) {
      ok = v.PasswortPruefen('W', satz, false) && v.PasswortPruefen('R', satz, false);
    }
    if (!ok) {
      core::FehlerMeldungNr(kTextVerbindungFehler, satz->beschreibung);
      return false;
    }
  }
  return true;
}

// ---- Disk space ----------------------------------------------------------------------------

std::optional<std::uint64_t> FreierSpeicherLesen(const std::string& ordner, std::string* text) {
  if (Haken().freierSpeicher) {
    const auto frei = Haken().freierSpeicher(ordner);
    if (text) {
      if (!frei) {
        *text = "HD-???";
      } else if (*frei >= 1073741824ull) {
        *text = core::SprachTextF(1556, static_cast<double>(*frei) / 1073741824.0);
      } else {
        *text = core::SprachTextF(1557, static_cast<double>(*frei) / 1048576.0);
      }
    }
    return frei;
  }
  std::string t;
  std::uint64_t bytes = 0;
  const bool ok = core::FreierSpeicherText(ordner, t, bytes);
  if (text) *text = t;
  if (!ok) return std::nullopt;
  return bytes;
}

// ---- Snapshot ranges -----------------------------------------------------------------------

bool SnapShotBereicheVorhanden(const signale::KurvenfensterEinstellungen& e) {
  return !e.SnapShotBereicheFileMitPfad.empty() &&
         platform::U_DateiVorhanden(platform::PfadFinden(e.SnapShotBereicheFileMitPfad));
}

std::atomic<std::uint32_t>& SnapShotBereicheGespeichertTick() {
  static std::atomic<std::uint32_t> t{0};
  return t;
}

// ---- Texts ---------------------------------------------------------------------------------

const char* ModusProtokollText(std::uint32_t modus) {
  switch (modus) {
    case ModusZyklusgenauPermanent: return "Mode=Cyclic exact (permanent)";
    case ModusZyklusgenauDynamisch: return "Mode=Cyclic exact (dynamic)";
    case ModusOfflineAufzeichnung: return "Mode=Offline recording";
    default: return "Mode=Scan exact";
  }
}

std::string StartProtokollZeile(std::uint32_t modus) {
  char b[128];
  std::snprintf(b, sizeof b, "+++ Start recording (%s).", ModusProtokollText(modus));
  return b;
}

std::string TriggerInfoText(const TriggerEinstellungen& t) {
  std::string text = core::SprachText(1928);
  if (t.startB) text += " " + core::SprachText(1929);
  if (t.startTyp == 1) text += " " + core::SprachText(1930);
  if (t.stopTyp == 1) text += " " + core::SprachText(1931);
  return text;
}

// ---- Roll-over -------------------------------------------------------------------------------

bool RolloverFaellig(const RolloverLage& l) {
  if (!l.aufzeichnungsFenster || !l.dauerAn) return false;
  const bool ueberfaellig = l.sekunden > kRolloverHoechstSekunden;
  if (!(l.jetztTick - l.letzterTick > kRolloverSperreMs || ueberfaellig)) return false;
  return platform::U_StringVergleichrossKlein(UhrzeitText(l.stunde, l.minute),
                                              UhrzeitText(l.sollStunde, l.sollMinute)) ||
         ueberfaellig;
}

RolloverZustand& Rollover() {
  static RolloverZustand z;
  return z;
}

void RolloverUhrSetzen(RolloverUhr uhr) {
  std::lock_guard<std::mutex> l(UhrSperre());
  UhrSpeicher() = std::move(uhr);
}

core::LokaleZeit RolloverZeit() {
  std::function<core::LokaleZeit()> f;
  {
    std::lock_guard<std::mutex> l(UhrSperre());
    f = UhrSpeicher().zeit;
  }
  return f ? f() : core::LokaleZeitLesen();
}

std::uint32_t RolloverTick() {
  std::function<std::uint32_t()> f;
  {
    std::lock_guard<std::mutex> l(UhrSperre());
    f = UhrSpeicher().tick;
  }
  return f ? f() : platform::TickMs();
}

std::string NeuerFensterName(const core::DatumUhrzeit& j, const std::function<bool(const std::string&)>& vorhanden) {
  char zeit[32];
  std::snprintf(zeit, sizeof zeit, "[%02dh-%02dm]", int{j.stunde}, int{j.minute});
  char b[96];
  std::snprintf(b, sizeof b, "%d-%02d-%02d-%s", int{j.jahr}, int{j.monat}, int{j.tag}, zeit);
  std::string name = b;
  for (int n = 2; vorhanden && vorhanden(name); ++n) {
    std::snprintf(b, sizeof b, "%d-%02d-%02d-%s-%d", int{j.jahr}, int{j.monat}, int{j.tag}, zeit, n);
    name = b;
  }
  return name;
}

bool IstInitFenster(const std::string& fensterOrdner, const std::string& projektOrdner) {
  if (projektOrdner.empty()) return false;
  // The two folders reach here by different ways (the project's as the project file was named, in
  // Startup.ini say; the window's as found on disk): "a//b", "a/./b" and "a/x/../b" name one folder.
  const auto normal = [](const std::string& pfad) {
    std::string s = std::filesystem::path(pfad).lexically_normal().string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
  };
  return platform::U_StringVergleichrossKlein(normal(fensterOrdner), normal(projektOrdner) + "INIT/");
}

// ---- Unattended start ----------------------------------------------------------------------

std::string StartupPfad() { return platform::PfadFinden(platform::ProgrammOrdner() + "Startup.ini"); }

StartupEinstellungen StartupLesen(const std::string& pfad) {
  StartupEinstellungen s;
  s.prj = platform::ProfilLesen("Startup", "prj", "", 500, pfad);
  s.signalwindow = platform::ProfilLesen("Startup", "signalwindow", "", 500, pfad);
  return s;
}

std::string SkriptFensterName(std::string datum, std::string zeit) {
  platform::U_ZeichenAusStringEntfernen(datum, '.');
  platform::U_ZeichenAusStringEntfernen(zeit, ':');
  return datum + "-" + zeit;
}

bool SkriptDauerAufzeichnung(const std::string& prj, const std::string& fenster) {
  if (prj.empty() || fenster.empty()) return false;
  const std::string crv = platform::PfadFinden(platform::U_FilenameVonPfadEntfernen(prj) + fenster + "/" +
                                               core::kKurvenfensterDatei);
  const std::string wert = Trimmen(platform::ProfilLesen("INIT", "bDauerAufzeichnung", "", 200, crv));
  return !wert.empty() && DezimalLesen(wert) != 0;
}

}  // namespace aufzeichnung
