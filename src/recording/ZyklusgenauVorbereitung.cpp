#include "ZyklusgenauVorbereitung.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "DateiErsetzen.h"
#include "Einstellungen.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Pfade.h"
#include "Protokoll.h"
#include "S7Nummern.h"
#include "Sprachen.h"
#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "Bedingungen.h"
#include "VerbindungClass.h"
#include "Zyklusgenau.h"

namespace aufzeichnung {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMaxBausteinListe = 5000;
constexpr std::uint32_t kZykluszeitFrage = 200;

// Texts of the program's own that the mended checks use.
constexpr int kTextSatzZuLang = 9170;
constexpr int kTextRingZuKlein = 9171;
constexpr int kTextKeinMesswertImDB = 9172;
constexpr int kTextKeineDatenDBs = 9173;
constexpr int kTextOB1SchonGepatcht = 9174;
constexpr int kTextKeineSicherung = 9175;
constexpr int kTextStartAbgelehnt = 9072;
constexpr int kTextProgrammEndet = 9074;

std::string Fc(std::uint16_t n) { return "FC" + std::to_string(n); }
std::string Db(std::uint16_t n) { return "DB" + std::to_string(n); }

bool IstZeitOderZaehler(const std::string& operand) {
  const char c = operand.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(operand[0])));
  return c == 'T' || c == 'C' || c == 'Z';
}

bool DateiLoeschen(const std::string& pfad) {
  std::error_code f;
  fs::remove(platform::PfadFinden(pfad), f);
  return !f;
}

// The names (without extension) of the block files of the backup folder that the restore deletes.
std::vector<std::string> SicherungsBausteine(const std::string& ordner) {
  std::vector<std::string> namen;
  std::error_code f;
  for (const auto& e : fs::directory_iterator(platform::PfadFinden(ordner), f)) {
    std::string endung = e.path().extension().string();
    for (char& c : endung) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string name = e.path().stem().string();
    if (e.is_regular_file(f) && endung == ".MC7" && !name.empty() && name[0] != 'O' && name[0] != 'o') {
      namen.push_back(name);
    }
  }
  return namen;
}

// While a run goes, the connection leaves the named failure of an upload to the run, which tells it
// in its list as well as in the box.
class UploadMeldungUebernehmen {
 public:
  explicit UploadMeldungUebernehmen(plc::VerbindungClass& v) : v_(v) { v_.AbweichungSelbstMelden(false); }
  ~UploadMeldungUebernehmen() { v_.AbweichungSelbstMelden(true); }
  UploadMeldungUebernehmen(const UploadMeldungUebernehmen&) = delete;
  UploadMeldungUebernehmen& operator=(const UploadMeldungUebernehmen&) = delete;

 private:
  plc::VerbindungClass& v_;
};

bool OrdnerLoeschen(const std::string& ordner) {
  std::error_code f;
  const std::string p = platform::PfadFinden(ordner);
  if (!fs::exists(p, f)) return true;
  fs::remove_all(p, f);
  return !f;
}

}  // namespace

// ---- Block numbers --------------------------------------------------------------------------------

SignalBreiten BreitenDerSignale(const std::vector<Mc7Signal>& signale) {
  SignalBreiten b;
  for (const Mc7Signal& s : signale) {
    b.bits = b.bits || s.bitBreite == 1;
    b.b8 = b.b8 || s.bitBreite == 8;
    b.b16 = b.b16 || s.bitBreite == 16;
    b.b32 = b.b32 || s.bitBreite == 32;
  }
  return b;
}

std::set<std::uint16_t> VorhandeneBausteine(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& liste,
                                            std::uint8_t typ) {
  std::set<std::uint16_t> r;
  for (const auto& [t, n] : liste) {
    if (t == typ) r.insert(n);
  }
  return r;
}

bool FreieFCsVergeben(const std::set<std::uint16_t>& vorhanden, std::uint32_t start, std::uint32_t grenze,
                      const SignalBreiten& breiten, ZyklusgenauBausteinnummern& n) {
  std::vector<std::uint16_t*> rollen = {&n.mainFc};
  if (breiten.bits) rollen.push_back(&n.boolFc);
  if (breiten.b8) rollen.push_back(&n.byteFc);
  if (breiten.b16) rollen.push_back(&n.wordFc);
  if (breiten.b32) rollen.push_back(&n.dwordFc);
  for (std::uint16_t* r : rollen) *r = 0;
  std::size_t i = 0;
  for (std::uint32_t nr = std::max<std::uint32_t>(start, 1); nr < grenze && nr <= 65535 && i < rollen.size(); ++nr) {
    if (!vorhanden.count(static_cast<std::uint16_t>(nr))) *rollen[i++] = static_cast<std::uint16_t>(nr);
  }
  return i == rollen.size();
}

bool FreieDBsVergeben(std::uint32_t modus, const std::set<std::uint16_t>& vorhanden, std::uint32_t start,
                      std::uint32_t grenze, ZyklusgenauBausteinnummern& n) {
  std::vector<std::uint16_t*> plaetze;
  n.varsDb = 0;
  n.pufferDb = 0;
  for (std::uint16_t& r : n.ringDbs) r = 0;
  if (modus == ModusZyklusgenauPermanent) {
    for (std::uint16_t& r : n.ringDbs) plaetze.push_back(&r);
    plaetze.push_back(&n.varsDb);
  } else {
    plaetze.push_back(&n.varsDb);
    if (modus == ModusZyklusgenauDynamisch) {
      plaetze.push_back(&n.pufferDb);
    } else {
      for (std::uint16_t& r : n.ringDbs) plaetze.push_back(&r);
    }
  }
  std::size_t i = 0;
  for (std::uint32_t nr = std::max<std::uint32_t>(start, 1); nr < grenze && nr <= 65535 && i < plaetze.size(); ++nr) {
    if (!vorhanden.count(static_cast<std::uint16_t>(nr))) *plaetze[i++] = static_cast<std::uint16_t>(nr);
  }
  return i == plaetze.size();
}

// ---- Sizes ----------------------------------------------------------------------------------------

std::uint32_t RingBytesBerechnen(std::uint32_t einstellung, std::uint32_t satzLaenge) {
  if (satzLaenge == 0) return 0;
  std::uint32_t bytes = einstellung / satzLaenge * satzLaenge;
  if (bytes % 2 != 0) ++bytes;
  return bytes;
}

int RingGroessePruefen(std::uint32_t einstellung, std::uint32_t satzLaenge) {
  if (satzLaenge > kRingLeseBytes) return kTextSatzZuLang;
  if (einstellung < satzLaenge) return kTextRingZuKlein;
  return 0;
}

std::string VorlagenOrdner(std::uint32_t modus) {
  const char* name = modus == ModusZyklusgenauPermanent ? "MC7_2/" : modus == ModusOfflineAufzeichnung ? "mc7_off/" : "MC7/";
  return platform::PfadFinden(platform::SystemOrdner() + name);
}

// ---- The preparation run ---------------------------------------------------------------------------

ZyklusgenauVorbereitung::ZyklusgenauVorbereitung(VorbereitungsAuftrag auftrag)
    : a_(std::move(auftrag)), v_(*a_.verbindung) {
  if (a_.vorlagenOrdner.empty()) a_.vorlagenOrdner = VorlagenOrdner(a_.modus);
  if (!a_.vorlagenOrdner.empty() && a_.vorlagenOrdner.back() != '/') a_.vorlagenOrdner += '/';
  if (!a_.fensterOrdner.empty() && a_.fensterOrdner.back() != '/') a_.fensterOrdner += '/';
  breiten_ = BreitenDerSignale(a_.signale);
  std::vector<std::uint16_t> b = Mc7Breiten(a_.signale);
  datenLaenge_ = PackGroesse(b);
}

void ZyklusgenauVorbereitung::Zeile(const std::string& text) {
  if (a_.fortschritt) a_.fortschritt(text);
}
void ZyklusgenauVorbereitung::Zeile(int nr) { Zeile(core::SprachText(nr)); }

void ZyklusgenauVorbereitung::Warten(std::uint32_t ms) {
  if (a_.warten) {
    a_.warten(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

// The buffer or ring data blocks get their size, OB1 its call of MAIN, and the controller's memory
// is compressed when the settings ask for it. False (with its line) when a file cannot be patched
// or the controller does not answer.
bool ZyklusgenauVorbereitung::PufferUndOB1Patchen(const std::vector<std::uint16_t>& dbs, std::uint32_t groesse) {
  Zeile("");
  for (std::uint16_t d : dbs) {
    Zeile(core::SprachTextF(1513, static_cast<int>(d)));
    if (!PufferDBGroesseSetzen(Datei(Db(d)), d, groesse)) {
      Zeile(1507);
      return false;
    }
  }
  Zeile("");
  Zeile(1514);
  if (!OB1Patchen(Datei("OB1"), n_.mainFc)) {
    Zeile(1507);
    return false;
  }
  Zeile("");
  if (a_.einstellungen.bKomprimierenDurchfuehren) {
    Zeile(1515);
    if (!v_.AGKomprimieren()) return Komm();
  }
  return true;
}

bool ZyklusgenauVorbereitung::Komm() {
  kommFehler_ = true;
  return false;
}

bool ZyklusgenauVorbereitung::EndeAngefordert() {
  if (!core::ProgrammEndeAngefordert()) return false;
  if (grund_.empty()) {
    grund_ = core::SprachText(kTextProgrammEndet);
    Zeile(grund_);
    core::FehlerProtokoll(grund_);
  }
  return true;
}

bool ZyklusgenauVorbereitung::UploadFehlgeschlagen() {
  const std::string text = v_.UploadAbweichung();
  if (text.empty()) return false;
  grund_ = text;
  Zeile(text);
  core::FehlerProtokoll(text);
  if (!a_.ruhig) core::FehlerMeldung(text);
  return false;
}

std::string ZyklusgenauVorbereitung::SicherungsOrdner() const { return MC7SicherungsPfad(a_.projektOrdner); }
std::string ZyklusgenauVorbereitung::Datei(const std::string& name) const {
  return SicherungsOrdner() + name + ".MC7";
}

bool ZyklusgenauVorbereitung::Ausfuehren(const std::function<bool(const ZyklusgenauVorbereitung&)>& bestaetigen) {
  if (!Pruefen() || EndeAngefordert()) return false;
  if (!a_.schnellStart && bestaetigen && !bestaetigen(*this)) return false;
  return Laden();
}

bool ZyklusgenauVorbereitung::Pruefen() {
  const UploadMeldungUebernehmen uebernehmen(v_);
  kommFehler_ = false;
  grund_.clear();
  schliessen_ = false;
  // What the controller cannot record is refused before the controller is touched.
  if (a_.modus != ModusZyklusgenauPermanent) {
    for (const Mc7Signal& s : a_.signale) {
      if (IstZeitOderZaehler(s.operand)) {
        FehlerMelden(1639);
        return false;
      }
    }
    const std::uint32_t einstellung =
        a_.modus == ModusOfflineAufzeichnung ? a_.einstellungen.iSizeRingSpeicherOffline : a_.einstellungen.RingSpeicherSize;
    const std::uint32_t satz = datenLaenge_ + kSatzKopf;
    if (const int nr = RingGroessePruefen(einstellung, satz); nr != 0) {
      FehlerMelden(nr, static_cast<int>(satz), static_cast<int>(nr == kTextSatzZuLang ? kRingLeseBytes : einstellung));
      return false;
    }
  } else {
    if (a_.trigger.startB) {
      FehlerMelden(1678);
      return false;
    }
    if (a_.einstellungen.iAnzahlRingSpeicher == 0) {
      FehlerMelden(kTextKeineDatenDBs);
      return false;
    }
    permanent_ = PermanentCodeErzeugen(0, a_.signale);
    messwerteProDb_ = PermanentMesswerteProDB(a_.einstellungen.iSizeRingSpeicherDBMode2, permanent_.bitsProMesswert);
    if (messwerteProDb_ == 0) {
      FehlerMelden(kTextKeinMesswertImDB, static_cast<int>(a_.einstellungen.iSizeRingSpeicherDBMode2));
      return false;
    }
  }
  return a_.modus == ModusZyklusgenauPermanent ? PruefenPermanent() : PruefenDynamisch();
}

bool ZyklusgenauVorbereitung::Gemeinsam() {
  // OB1 must exist.
  bool vorhanden = true;
  if (v_.BausteinVorhanden(&vorhanden, "OB1") && !vorhanden) {
    FehlerMelden(1671);
    return false;
  }
  bool gepatcht = false;
  // A failed upload is reported by the connection object, a wrong block by the run.
  if (!IstOB1Gepatcht(&v_, &gepatcht, false)) return UploadFehlgeschlagen();
  Zeile(1494);
  if (!v_.VerbindungAufbauen(true, true, 3)) return Komm();
  Zeile("");
  bool run = false, unbekannt = false;
  if (!v_.BetriebszustandLesen(&run, &unbekannt)) return false;
  if (unbekannt) {
    grund_ = core::SprachText(1495);
    core::InfoMeldungNr(1495);
    return false;
  }
  if (EndeAngefordert()) return false;
  if (gepatcht) {
    Zeile(1496);
    if (!OriginalProgrammWiederherstellen(v_, a_.projektOrdner, a_.einstellungen.bKomprimierenDurchfuehren, false,
                                          false)) {
      return false;
    }
    Zeile("");
  } else {
    MC7SicherungLoeschen(a_.projektOrdner);
  }
  if (!v_.ZyklusDatenLesen(&zyklusAktuell_, &zyklusMax_)) return Komm();
  if (zyklusMax_ > kZykluszeitFrage && core::JaNeinFrageNr(1497, static_cast<int>(zyklusMax_)) != core::kIdYes) {
    return false;
  }
  return NummernVergeben();
}

bool ZyklusgenauVorbereitung::NummernVergeben() {
  Zeile("");
  Zeile(1498);
  // The whole list: a number is free only when no block of that number exists; a list the
  // controller could not give completely is no list to choose from.
  std::vector<std::pair<std::uint8_t, std::uint16_t>> liste(kMaxBausteinListe);
  int anzahl = 0;
  if (!v_.BausteinverzeichnisLesen(liste, &anzahl)) return Komm();
  liste.resize(static_cast<std::size_t>(std::clamp(anzahl, 0, static_cast<int>(kMaxBausteinListe))));
  const plc::AGInfo& info = v_.CpuInfo();
  n_ = ZyklusgenauBausteinnummern{};
  if (a_.modus == ModusZyklusgenauPermanent) {
    n_.ringDbs.assign(a_.einstellungen.iAnzahlRingSpeicher, 0);
  } else if (a_.modus == ModusOfflineAufzeichnung) {
    n_.ringDbs.assign(std::max<std::size_t>(a_.einstellungen.RingSpeicherDB.size(), 1), 0);
  }
  SignalBreiten fcBreiten = breiten_;
  if (a_.modus == ModusZyklusgenauPermanent) fcBreiten = SignalBreiten{};
  const bool fcsOk = FreieFCsVergeben(VorhandeneBausteine(liste, platform::s7::kBausteinFC), a_.einstellungen.iFCSuchStart,
                                      info.bausteinWerte[4], fcBreiten, n_);
  const bool dbsOk = FreieDBsVergeben(a_.modus, VorhandeneBausteine(liste, platform::s7::kBausteinDB),
                                      a_.einstellungen.iDBSuchStart, info.bausteinWerte[1], n_);
  // The numbers go into the window's settings.
  a_.einstellungen.iProtokollDB = n_.pufferDb;
  if (a_.modus == ModusOfflineAufzeichnung) {
    a_.einstellungen.RingSpeicherDB.assign(n_.ringDbs.begin(), n_.ringDbs.end());
  }
  if (!dbsOk) {
    FehlerMelden(1499);
    return false;
  }
  if (!fcsOk) {
    FehlerMelden(1500);
    return false;
  }
  return true;
}

bool ZyklusgenauVorbereitung::PruefenDynamisch() { return Gemeinsam(); }

bool ZyklusgenauVorbereitung::PruefenPermanent() {
  const std::uint32_t groesstKiB = v_.CpuInfo().bausteinWerte[6];
  if (groesstKiB != 0 && a_.einstellungen.iSizeRingSpeicherDBMode2 > groesstKiB * 1024u) {
    FehlerMelden(1934, static_cast<int>(groesstKiB));
    return false;
  }
  return Gemeinsam();
}

std::vector<std::string> ZyklusgenauVorbereitung::BestaetigungsListe() const {
  std::vector<std::string> l;
  auto f = [](const char* muster, int n) {
    char b[64];
    std::snprintf(b, sizeof b, muster, n);
    return std::string(b);
  };
  l.push_back(f("FC%d (MAIN)", n_.mainFc));
  l.push_back(f("DB%d (VARS)", n_.varsDb));
  if (a_.modus == ModusZyklusgenauPermanent) {
    for (std::uint16_t d : n_.ringDbs) l.push_back(f("DB%d (BUFFER)", d));
    return l;
  }
  if (a_.modus == ModusZyklusgenauDynamisch) {
    l.push_back(f("DB%d (Buffer)", n_.pufferDb));
  } else {
    for (std::uint16_t d : n_.ringDbs) l.push_back(f("DB%d (Buffer)", d));
  }
  if (breiten_.bits) l.push_back(f("FC%d (BOOL)", n_.boolFc));
  if (breiten_.b8) l.push_back(f("FC%d (BYTE)", n_.byteFc));
  if (breiten_.b16) l.push_back(f("FC%d (WORD)", n_.wordFc));
  if (breiten_.b32) l.push_back(f("FC%d (DWORD)", n_.dwordFc));
  return l;
}

bool ZyklusgenauVorbereitung::OrdnerAnlegen() {
  std::error_code f;
  fs::create_directories(SicherungsOrdner(), f);
  if (!fs::is_directory(SicherungsOrdner(), f)) {
    FehlerMelden(1501);
    return false;
  }
  ordnerAngelegt_ = true;
  return true;
}

bool ZyklusgenauVorbereitung::SicherungAnlegen() {
  if (!OrdnerAnlegen()) return false;
  if (!OB1Sichern(v_, Datei("OB1"))) return v_.UploadAbweichung().empty() ? Komm() : UploadFehlgeschlagen();
  // A saved OB1 that already calls a recording is no original to put back later.
  Mc7Block ob1;
  if (!Mc7DateiLesen(Datei("OB1"), kMc7VorlageDbMax, &ob1) || OB1TraegtPatchmarken(ob1)) {
    FehlerMelden(kTextOB1SchonGepatcht);
    DateiLoeschen(Datei("OB1"));
    return false;
  }
  return true;
}

bool ZyklusgenauVorbereitung::Kopieren(const std::string& vorlage, const std::string& ziel) {
  const std::string quelle = platform::PfadFinden(a_.vorlagenOrdner + vorlage);
  if (!platform::DateiKopierenErsetzend(quelle, Datei(ziel))) {
    FehlerMelden(1493);
    return false;
  }
  return true;
}

bool ZyklusgenauVorbereitung::SpeicherPruefen(const std::vector<std::string>& dateien, const std::string& groessterDb) {
  std::uint64_t lade = 0, code = 0;
  for (const std::string& d : dateien) {
    std::uint32_t c = 0, l = 0;
    MC7LaengenLesen(Datei(d), &c, &l);
    lade += l;
    code += c;
  }
  std::uint32_t c = 0, dbLaenge = 0;
  MC7LaengenLesen(Datei(groessterDb), &c, &dbLaenge);
  const std::uint32_t groesstKiB = v_.CpuInfo().bausteinWerte[6];
  if (groesstKiB != 0 && dbLaenge > groesstKiB * 1024u) {
    FehlerMelden(1934, static_cast<int>(groesstKiB));
    MC7SicherungLoeschen(a_.projektOrdner);
    return false;
  }
  Zeile(1516);
  std::uint32_t arbeitFrei = 0, ladeFrei = 0, arbeitGesamt = 0, ladeGesamt = 0;
  if (!v_.SpeicherAngabenLesen(&arbeitFrei, &ladeFrei, &arbeitGesamt, &ladeGesamt)) return Komm();
  Zeile(core::SprachTextF(1517, static_cast<int>(arbeitFrei)));
  Zeile(core::SprachTextF(1518, static_cast<int>(ladeFrei)));
  const std::uint64_t rest = a_.einstellungen.iSollRestSpeicher;
  if (arbeitFrei < lade + rest) {
    FehlerMelden(1519, static_cast<int>(lade + rest));
    MC7SicherungLoeschen(a_.projektOrdner);
    return false;
  }
  if (ladeFrei < code + rest) {
    FehlerMelden(1520, static_cast<int>(code + rest));
    MC7SicherungLoeschen(a_.projektOrdner);
    return false;
  }
  return true;
}

bool ZyklusgenauVorbereitung::BlockLaden(const std::string& name, int text, int nummer) {
  if (EndeAngefordert()) return false;
  Zeile(core::SprachTextF(text, nummer));
  const std::string pfad = Datei(name);
  const bool ok = a_.laden ? a_.laden(pfad) : v_.BausteinInAGUebertragen(pfad);
  if (!ok) {
    // The restore deletes only blocks that were loaded.
    Zeile(1635);
    DateiLoeschen(pfad);
    return Komm();
  }
  rueckroll_.push_back(name);
  return true;
}

bool ZyklusgenauVorbereitung::OB1Laden() {
  if (EndeAngefordert()) return false;
  Zeile("");
  Zeile(1528);
  const std::string pfad = Datei("OB1") + ".new";
  const bool ok = a_.laden ? a_.laden(pfad) : v_.BausteinInAGUebertragen(pfad);
  if (!ok) {
    Zeile(1635);
    DateiLoeschen(pfad);
    return Komm();
  }
  ob1Geladen_ = true;
  return true;
}

bool ZyklusgenauVorbereitung::AGStartenNachFrage() {
  bool run = false;
  if (!v_.VerbindungAufbauen(true, true, 3) || !v_.BetriebszustandLesen(&run)) return false;
  if (run) {
    core::InfoMeldungNr(1535);
    return true;
  }
  if (core::JaNeinFrageNr(1536) != core::kIdYes) return false;
  v_.AGNeustart();
  Warten(2000);
  if (!v_.BetriebszustandLesen(&run) || !run) core::InfoMeldungNr(1537);
  return run;
}

bool ZyklusgenauVorbereitung::RunPruefen(bool warteVorJedemVersuch) {
  bool startVersucht = false;
  for (;;) {
    if (warteVorJedemVersuch) Warten(1000);
    if (EndeAngefordert()) return false;
    bool run = false;
    if (!v_.BetriebszustandLesen(&run)) return false;
    if (run) return !EndeAngefordert();
    if (warImRun_ || startVersucht) {
      FehlerMelden(1530);
      if (!OriginalProgrammWiederherstellen(v_, a_.projektOrdner, a_.einstellungen.bKomprimierenDurchfuehren, false,
                                            false)) {
        FehlerMelden(1531);
      } else {
        // The restore took every loaded block out again.
        rueckroll_.clear();
        ob1Geladen_ = false;
      }
      if (core::JaNeinFrageNr(1532) == core::kIdYes) AGStartenNachFrage();
      return false;
    }
    if (core::JaNeinFrageNr(1533) != core::kIdYes) {
      // Not to be started: the run ends, its blocks are taken out, and the list says why.
      if (!EndeAngefordert()) {
        grund_ = core::SprachText(kTextStartAbgelehnt);
        startAbgelehnt_ = true;
      }
      return false;
    }
    if (EndeAngefordert()) return false;
    AGStartenNachFrage();
    startVersucht = true;
  }
}

bool ZyklusgenauVorbereitung::Laden() {
  const UploadMeldungUebernehmen uebernehmen(v_);
  startAbgelehnt_ = false;
  if (EndeAngefordert()) return false;
  return a_.modus == ModusZyklusgenauPermanent ? LadenPermanent() : LadenDynamisch();
}

bool ZyklusgenauVorbereitung::LadenDynamisch() {
  const bool offline = a_.modus == ModusOfflineAufzeichnung;
  if (!SicherungAnlegen()) return false;
  // The templates under their numbers.
  struct Rolle {
    bool benutzt;
    const char* vorlage;
    std::uint16_t nummer;
  };
  const Rolle fcs[] = {{breiten_.bits, "FC5.MC7", n_.boolFc},
                       {breiten_.b8, "FC2.MC7", n_.byteFc},
                       {breiten_.b16, "FC3.MC7", n_.wordFc},
                       {breiten_.b32, "FC4.MC7", n_.dwordFc}};
  std::vector<std::uint16_t> puffer = offline ? n_.ringDbs : std::vector<std::uint16_t>{n_.pufferDb};
  if (!Kopieren("FC1.MC7", Fc(n_.mainFc))) return false;
  for (const Rolle& r : fcs) {
    if (r.benutzt && !Kopieren(r.vorlage, Fc(r.nummer))) return false;
  }
  for (std::uint16_t d : puffer) {
    if (!Kopieren("DB2.MC7", Db(d))) return false;
  }
  if (!Kopieren("DB1.MC7", Db(n_.varsDb))) return false;

  // The call code.
  Zeile(1502);
  const Mc7Code aufruf = ZyklusgenauAufrufCodeErzeugen(a_.signale, {n_.boolFc, n_.byteFc, n_.wordFc, n_.dwordFc});
  Zeile("");
  // The trigger.
  std::vector<std::uint8_t> trigger;
  if (a_.trigger.startB) {
    int verweigerung = kTextTriggerNichtGelesen;
    if (a_.bedingungenPruefen && !a_.bedingungenPruefen(a_.trigger, verweigerung)) {
      FehlerMelden(verweigerung);
      return false;
    }
    const BedingungsErgebnis& fc12 = a_.trigger.ergebnisse[11];
    const plc::AGInfo& info = v_.CpuInfo();
    auto ueber = [](std::uint32_t hoechst, std::uint32_t groesse) { return hoechst != 0 && hoechst >= groesse; };
    if (ueber(fc12.hoechsterEingang, info.eingangsBytes) || ueber(fc12.hoechsterAusgang, info.ausgangsBytes) ||
        ueber(fc12.hoechsterMerker, info.merkerBytes) || ueber(fc12.hoechsterTimer, info.zeiten) ||
        ueber(fc12.hoechsterZaehler, info.zaehler)) {
      FehlerMelden(1503);
      schliessen_ = true;
      return false;
    }
  }
  if (!TriggerCodeErzeugen(a_.fensterOrdner + "FC12.MC7", a_.trigger.startB, n_.varsDb, &trigger)) return false;
  Zeile(core::SprachTextF(1506, static_cast<int>(n_.mainFc)));
  if (!MainVorlageAnpassen(Datei(Fc(n_.mainFc)), n_.mainFc, n_.varsDb, aufruf.BigEndian(), trigger)) {
    Zeile(1507);
    return false;
  }
  Zeile("");
  const int fcTexte[] = {1508, 1509, 1510, 1511};
  for (int i = 0; i < 4; ++i) {
    if (!fcs[i].benutzt) continue;
    Zeile(core::SprachTextF(fcTexte[i], static_cast<int>(fcs[i].nummer)));
    if (!FCVorlageAnpassen(Datei(Fc(fcs[i].nummer)), fcs[i].nummer, n_.varsDb)) {
      Zeile(1507);
      return false;
    }
    Zeile("");
  }
  // The ring in whole records.
  const std::uint32_t satz = datenLaenge_ + kSatzKopf;
  ringBytes_ = RingBytesBerechnen(
      offline ? a_.einstellungen.iSizeRingSpeicherOffline : a_.einstellungen.RingSpeicherSize, satz);
  Zeile(core::SprachTextF(1512, static_cast<int>(n_.varsDb)));
  std::vector<std::uint32_t> ringe(n_.ringDbs.begin(), n_.ringDbs.end());
  const VarsDBWerte w = VarsDBWerteFuerFenster(a_.trigger, offline, n_.varsDb, ringBytes_, datenLaenge_, n_.pufferDb,
                                               ringe, a_.einstellungen.Interval);
  if (!VarsDBVorlageAnpassen(Datei(Db(n_.varsDb)), w)) {
    Zeile(1507);
    return false;
  }
  if (!PufferUndOB1Patchen(puffer, ringBytes_)) return false;
  // Memory: every block once, the buffer DB twice (mode 2) or once per ring DB.
  std::vector<std::string> dateien = {"OB1", Fc(n_.mainFc)};
  for (const Rolle& r : fcs) {
    if (r.benutzt) dateien.push_back(Fc(r.nummer));
  }
  if (offline) {
    for (std::uint16_t d : puffer) dateien.push_back(Db(d));
  } else {
    dateien.insert(dateien.end(), {Db(n_.pufferDb), Db(n_.pufferDb)});
  }
  dateien.push_back(Db(n_.varsDb));
  if (!SpeicherPruefen(dateien, Db(puffer.front()))) return false;
  if (!v_.BetriebszustandLesen(&warImRun_)) warImRun_ = false;
  // Loading: the recording blocks, then OB1 that calls them.
  for (std::uint16_t d : puffer) {
    if (!BlockLaden(Db(d), 1525, d)) return false;
  }
  const int ladeTexte[] = {1521, 1522, 1523, 1524};
  for (int i = 0; i < 4; ++i) {
    if (fcs[i].benutzt && !BlockLaden(Fc(fcs[i].nummer), ladeTexte[i], fcs[i].nummer)) return false;
  }
  if (!BlockLaden(Db(n_.varsDb), 1526, n_.varsDb)) return false;
  if (!BlockLaden(Fc(n_.mainFc), 1527, n_.mainFc)) return false;
  if (!OB1Laden()) return false;
  Zeile("");
  Zeile(1529);
  return RunPruefen(false);
}

bool ZyklusgenauVorbereitung::LadenPermanent() {
  OrdnerLoeschen(SicherungsOrdner());
  if (!SicherungAnlegen()) return false;
  if (!Kopieren("FC1.MC7", Fc(n_.mainFc)) || !Kopieren("DB1.MC7", Db(n_.varsDb))) return false;
  for (std::uint16_t d : n_.ringDbs) {
    if (!Kopieren("DB10.MC7", Db(d))) return false;
  }
  Zeile(1502);
  permanent_ = PermanentCodeErzeugen(n_.varsDb, a_.signale);
  Zeile("");
  Zeile(core::SprachTextF(1506, static_cast<int>(n_.mainFc)));
  const std::vector<std::uint8_t> ohneTrigger(8, 0xFF);
  if (!MainVorlageAnpassen(Datei(Fc(n_.mainFc)), n_.mainFc, n_.varsDb, permanent_.code.BigEndian(), ohneTrigger)) {
    Zeile(1507);
    return false;
  }
  Zeile("");
  ringBytes_ = RingBytesBerechnen(a_.einstellungen.iSizeRingSpeicherDBMode2, datenLaenge_ + kSatzKopf);
  Zeile(core::SprachTextF(1512, static_cast<int>(n_.varsDb)));
  messwerteProDb_ = PermanentMesswerteProDB(a_.einstellungen.iSizeRingSpeicherDBMode2, permanent_.bitsProMesswert);
  if (!PermanentVarsDBAnpassen(Datei(Db(n_.varsDb)), n_.varsDb, static_cast<std::uint16_t>(messwerteProDb_),
                               n_.ringDbs)) {
    Zeile(1507);
    return false;
  }
  if (!PufferUndOB1Patchen(n_.ringDbs, a_.einstellungen.iSizeRingSpeicherDBMode2)) return false;
  std::vector<std::string> dateien = {"OB1", Fc(n_.mainFc), Db(n_.varsDb)};
  for (std::uint16_t d : n_.ringDbs) dateien.push_back(Db(d));
  if (!SpeicherPruefen(dateien, Db(n_.ringDbs.front()))) return false;
  if (!v_.BetriebszustandLesen(&warImRun_)) warImRun_ = false;
  for (std::uint16_t d : n_.ringDbs) {
    if (!BlockLaden(Db(d), 1525, d)) return false;
  }
  if (!BlockLaden(Db(n_.varsDb), 1526, n_.varsDb)) return false;
  if (!BlockLaden(Fc(n_.mainFc), 1527, n_.mainFc)) return false;
  Zeile("");
  Warten(500);
  if (!OB1Laden()) return false;
  Zeile("");
  Zeile(1529);
  return RunPruefen(true);
}

bool ZyklusgenauVorbereitung::Zurueckrollen() {
  std::size_t geloescht = 0;
  const bool geladen = HatGeladen();
  if (geladen) Zeile(1636);
  const bool verbunden = geladen && v_.VerbindungAufbauen(true, true, 3);
  // The controller's own OB1 goes back first, so that nothing calls the blocks deleted after it.
  if (verbunden && ob1Geladen_ && v_.BausteinInAGUebertragen(Datei("OB1"))) {
    ob1Geladen_ = false;
    DateiLoeschen(Datei("OB1"));
    DateiLoeschen(Datei("OB1") + ".new");
  }
  if (verbunden && !ob1Geladen_) {
    for (const std::string& name : rueckroll_) {
      if (!v_.BausteinLoeschen(name)) break;
      DateiLoeschen(Datei(name));
      ++geloescht;
    }
  }
  rueckroll_.erase(rueckroll_.begin(), rueckroll_.begin() + static_cast<std::ptrdiff_t>(geloescht));
  if (HatGeladen()) {
    Zeile(1635);
    core::FehlerMeldungNr(1637);
    return false;
  }
  // Nothing of this run is in the controller any more and its OB1 is still its own: the backup
  // folder has nothing left to put back.
  if (ordnerAngelegt_ && !ob1Geladen_) OrdnerLoeschen(SicherungsOrdner());
  return true;
}

void ZyklusgenauLaufzeitUebernehmen(const ZyklusgenauVorbereitung& p, std::uint32_t modus,
                                    const std::string& projektOrdner) {
  AufzeichnungsLaufzeit& z = Aufzeichnung::Instanz().laufzeit;
  const ZyklusgenauBausteinnummern& n = p.Nummern();
  z.varsDb = n.varsDb;
  z.ringDb = modus == ModusOfflineAufzeichnung ? (n.ringDbs.empty() ? 0 : n.ringDbs.front()) : n.pufferDb;
  z.ringGroesse = p.RingBytes();
  z.projektOrdner = projektOrdner;
  z.komprimieren = p.Einstellungen().bKomprimierenDurchfuehren;
  if (modus == ModusZyklusgenauPermanent) {
    z.datenDbs = n.ringDbs;
    z.datenDbIndex = 0;
    z.saetzeProBlock = p.MesswerteProDB();
    z.packReihenfolge = p.Permanent().reihenfolge;
    z.byteAusrichten = p.Permanent().auffuellen;
  }
}

bool OfflineAufzeichnungStarten(plc::VerbindungClass& v, const ZyklusgenauVorbereitung& p, const std::string& crvPfad,
                                const std::string& projektDatei) {
  const int vars = p.Nummern().varsDb;
  const bool ok = ZyklusgenauStartBitsSetzen(v, vars, true);
  const std::string crv = platform::PfadFinden(crvPfad);
  platform::ProfilSchreiben("INIT", "OfflineAufzeichnungAktiv", "1", crv);
  platform::ProfilSchreiben("INIT", "OfflineAufzeichnungVarDB", std::to_string(vars).c_str(), crv);
  platform::ProfilSchreiben("INIT", "OfflineAufzeichnungSizeDB", std::to_string(p.RingBytes()).c_str(), crv);
  // The ring blocks go with the marks at once: the PC may be switched off before the window
  // saves its settings, and the fetch needs them.
  const auto& ringe = p.Nummern().ringDbs;
  std::string ohne;
  for (std::uint32_t i : Aufzeichnung::Instanz().laufzeit.ohneWerte) ohne += (ohne.empty() ? "" : ",") + std::to_string(i);
  platform::ProfilSchreiben("INIT", "OfflineOhneWerte", ohne.c_str(), crv);
  platform::ProfilSchreiben("INIT", "iAnzahlRingSpeicherOfflineAufzeichnung", std::to_string(ringe.size()).c_str(), crv);
  for (std::size_t i = 0; i < ringe.size(); ++i) {
    platform::ProfilSchreiben("INIT", ("RingSpeicherDB" + std::to_string(i)).c_str(), std::to_string(ringe[i]).c_str(), crv);
  }
  core::LetzteEinstellungSchreiben("OfflineAufzeichnungPrj", projektDatei);
  core::LetzteEinstellungSchreiben("OfflineAufzeichnungFenster", crv);
  return ok;
}

// ---- Restore ---------------------------------------------------------------------------------------

bool PatchRueckgaengigMachen(plc::VerbindungClass& v, const std::string& projektOrdner, bool komprimieren,
                             bool nachfragen) {
  const std::string ordner = MC7SicherungsPfad(projektOrdner);
  const std::string ob1 = platform::PfadFinden(ordner + "OB1.MC7");
  std::error_code f;
  const bool ob1Da = fs::is_regular_file(ob1, f);
  if (!ob1Da && MC7SicherungBausteineZaehlen(projektOrdner) == 0) core::FehlerMeldungNr(1670);
  const bool warVerbunden = v.Verbunden();
  if (!warVerbunden && !v.VerbindungAufbauen(true, true, 3)) {
    core::FehlerMeldungNr(1591);
    return false;
  }
  core::KomuProtokoll("Restaurieren START --------------------------------");
  if (ob1Da) {
    while (!v.BausteinInAGUebertragen(ob1)) {
      if (!nachfragen || core::JaNeinFrageNr(1933) != core::kIdYes) {
        v.VerbindungAbbauen();
        return false;
      }
      v.VerbindungAbbauen();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      v.VerbindungAufbauen(true, true, 3);
    }
    core::KomuProtokoll("Restaurieren OB1 erfolgreich");
    DateiLoeschen(ob1);
  } else {
    // Without the saved OB1 an OB1 that still calls the recording cannot be put back.
    bool gepatcht = false;
    if (!IstOB1Gepatcht(&v, &gepatcht, false) || gepatcht) {
      core::FehlerMeldungNr(kTextKeineSicherung);
      if (!warVerbunden) v.VerbindungAbbauen();
      return false;
    }
  }
  bool alle = true;
  for (const std::string& name : SicherungsBausteine(ordner)) {
    if (!v.BausteinLoeschen(name)) {
      alle = false;
      break;
    }
    DateiLoeschen(ordner + name + ".MC7");
    core::KomuProtokoll("Restaurieren: Löschen von " + name);
  }
  if (komprimieren) v.AGKomprimieren();
  if (!warVerbunden) v.VerbindungAbbauen();
  if (alle && fs::exists(platform::PfadFinden(ordner), f)) {
    OrdnerLoeschen(ordner);
    core::KomuProtokoll("Restaurieren ENDE --------------------------------");
  }
  return true;
}

bool OriginalProgrammWiederherstellen(plc::VerbindungClass& v, const std::string& projektOrdner, bool komprimieren,
                                      bool fragen, bool melden) {
  bool gepatcht = false;
  if (!IstOB1Gepatcht(&v, &gepatcht, false)) return false;
  if (!gepatcht) return true;
  if (fragen && core::JaNeinFrageNr(1178) != core::kIdYes) return false;
  bool ok = PatchRueckgaengigMachen(v, projektOrdner, komprimieren);
  // Success means the controller runs its own OB1 again.
  if (ok && (!IstOB1Gepatcht(&v, &gepatcht, false) || gepatcht)) ok = false;
  if (!ok) {
    core::FehlerMeldungNr(1179);
    return false;
  }
  if (melden) core::InfoMeldungNr(1180);
  return true;
}

std::vector<std::string> ProgrammZurueckBisFrist(plc::VerbindungClass& v, const std::string& projektOrdner,
                                                 bool komprimieren, std::uint32_t fristMs, std::uint32_t pauseMs) {
  const std::string ordner = MC7SicherungsPfad(projektOrdner);
  const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(fristMs);
  // The services fail quietly while the controller is away: what is left is told once, at the end.
  struct BoxenZurueck {
    plc::VerbindungClass& v;
    bool vorher;
    ~BoxenZurueck() { v.KeineBoxenSetzen(vorher); }
  } boxen{v, v.KeineBoxen()};
  v.KeineBoxenSetzen(true);
  for (bool erster = true;; erster = false) {
    if (!erster) {
      const auto jetzt = std::chrono::steady_clock::now();
      if (jetzt >= ende) break;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          std::chrono::milliseconds(pauseMs), ende - jetzt));
    }
    // A line that went (the stop's abort request may have cut an exchange, or the plug is
    // pulled) is connected anew, without a box for each failed attempt.
    if (v.Verbunden() && !v.LeitungOffen()) v.VerbindungAbbauen();
    if (!v.Verbunden() && !v.VerbindungAufbauen(true, true, 1)) continue;
    bool gepatcht = false;
    if (!IstOB1Gepatcht(&v, &gepatcht, false)) continue;
    if (!gepatcht && MC7SicherungBausteineZaehlen(projektOrdner) == 0) return {};
    std::error_code f;
    if (gepatcht && !fs::is_regular_file(platform::PfadFinden(ordner + "OB1.MC7"), f)) {
      // Nothing to put back from: PatchRueckgaengigMachen says so, and no try changes that.
      PatchRueckgaengigMachen(v, projektOrdner, komprimieren, false);
      return {};
    }
    PatchRueckgaengigMachen(v, projektOrdner, komprimieren, false);
    if (v.LeitungOffen() && IstOB1Gepatcht(&v, &gepatcht, false) && !gepatcht &&
        MC7SicherungBausteineZaehlen(projektOrdner) == 0) {
      return {};
    }
  }
  std::vector<std::string> uebrig;
  std::error_code f;
  if (fs::is_regular_file(platform::PfadFinden(ordner + "OB1.MC7"), f)) uebrig.push_back("OB1");
  std::vector<std::string> bausteine = SicherungsBausteine(ordner);
  std::sort(bausteine.begin(), bausteine.end());
  uebrig.insert(uebrig.end(), bausteine.begin(), bausteine.end());
  return uebrig;
}

}  // namespace aufzeichnung
