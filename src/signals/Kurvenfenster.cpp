#include "Kurvenfenster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Abbruch.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "GraDatei.h"
#include "HintergrundArbeit.h"
#include "KurveUebernehmen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"
#include "Sprachen.h"
#include "Umrechnung.h"
#include "Zeitstempel.h"

namespace signale {

namespace {

constexpr const char* kInit = "INIT";
constexpr const char* kTrenner = "\xC2\xA7";  // the section sign, one byte in the file

// A value of [INIT]; nullopt when missing or empty.
std::optional<std::string> Wert(const std::string& crv, const char* schluessel) {
  std::string w = platform::ProfilLesen(kInit, schluessel, "", core::kIniPufferGroesse, crv);
  if (w.empty()) return std::nullopt;
  return w;
}

std::uint32_t Zahl(const std::string& w) { return static_cast<std::uint32_t>(TextZuInt(w)); }

bool TextGleichOhneFall(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string OhneEndung(const std::string& name) {
  std::size_t p = name.rfind('.');
  return p == std::string::npos ? name : name.substr(0, p);
}

std::string EndungErsetzen(const std::string& pfad, const char* endung) {
  std::size_t schraeg = pfad.rfind('/');
  std::size_t punkt = pfad.rfind('.');
  if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg)) return pfad + endung;
  return pfad.substr(0, punkt) + endung;
}

void DateiEntfernen(const std::string& pfad) {
  if (!pfad.empty()) std::remove(platform::PfadFinden(pfad).c_str());
}

// A peek into a description file: the integer after the first line beginning with `praefix`.
int IniZeileLesen(const std::string& basisPfad, const char* praefix) {
  std::ifstream datei(platform::PfadFinden(EndungErsetzen(basisPfad, ".INI")), std::ios::binary);
  if (!datei) return 0;
  const std::size_t n = std::char_traits<char>::length(praefix);
  std::string zeile;
  for (int i = 0; i < 101 && std::getline(datei, zeile); ++i) {
    if (zeile.size() > 100) zeile.resize(100);
    if (zeile.compare(0, n, praefix) == 0) return TextZuInt(zeile.substr(n));
  }
  return 0;
}

}  // namespace

DauerAufzeichnung& ProzessDauerAufzeichnung() {
  static DauerAufzeichnung d;
  return d;
}

std::int32_t LifeByteAusText(const std::string& text) {
  if (text.size() < 3 || text[0] != 'M' || text[1] != 'B' ||
      !std::isdigit(static_cast<unsigned char>(text[2]))) {
    return -1;
  }
  long long n = std::strtoll(text.c_str() + 2, nullptr, 10);
  return (n < 0 || n > 63000) ? -1 : static_cast<std::int32_t>(n);
}

void EinstellungenLesen(const std::string& crv, KurvenfensterEinstellungen& e) {
  if (auto w = Wert(crv, "Scaling")) e.Scaling = TextZuDouble(*w);
  e.SnapShotBereicheFileMitPfad =
      platform::ProfilLesen(kInit, "SnapShotBereicheFileMitPfad", "", core::kIniPufferGroesse, crv);
  auto zahl = [&](const char* k, std::uint32_t& ziel) {
    if (auto w = Wert(crv, k)) ziel = Zahl(*w);
  };
  auto flag = [&](const char* k, bool& ziel) {
    if (auto w = Wert(crv, k)) ziel = TextZuInt(*w) != 0;
  };
  zahl("Interval", e.Interval);
  zahl("LastRecordingType", e.LastRecordingType);
  zahl("RingSpeicherSize", e.RingSpeicherSize);
  zahl("iSizeRingSpeicherDBMode2", e.iSizeRingSpeicherDBMode2);
  zahl("iSizeRingSpeicherOffline", e.iSizeRingSpeicherOffline);
  zahl("iFCSuchStart", e.iFCSuchStart);
  zahl("iDBSuchStart", e.iDBSuchStart);
  zahl("iSollRestSpeicher", e.iSollRestSpeicher);
  zahl("Overflow", e.Overflow);
  zahl("iProtokollDB", e.iProtokollDB);
  zahl("iAnzahlRingspeicher", e.iAnzahlRingSpeicher);
  if (e.iAnzahlRingSpeicher < 3) e.iAnzahlRingSpeicher = 3;
  flag("LifeByteAktiv", e.LifeByteAktiv);
  flag("ActivateSnapShot", e.ActivateSnapShot);
  flag("bKomprimierenDurchfuehren", e.bKomprimierenDurchfuehren);
  flag("NeueMeldungenZeigen", e.NeueMeldungenZeigen);
  if (auto w = Wert(crv, "LifeByte")) e.LifeByte = LifeByteAusText(*w);
  if (auto w = Wert(crv, "VerschiebungHSignalMS")) e.VerschiebungHSignalMS = TextZuInt(*w);
  if (auto w = Wert(crv, "iAnzahlRingSpeicherOfflineAufzeichnung")) {
    std::uint32_t n = Zahl(*w);
    if (n == 0) n = 1;
    n = std::min<std::uint32_t>(n, 1000);  // a sane bound for a hand-edited file
    e.RingSpeicherDB.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string k = "RingSpeicherDB" + std::to_string(i);
      if (auto v = Wert(crv, k.c_str())) e.RingSpeicherDB[i] = Zahl(*v);
    }
  }
  if (e.RingSpeicherDB.empty()) e.RingSpeicherDB.assign(1, 0);
  auto& dauer = ProzessDauerAufzeichnung();
  if (auto w = Wert(crv, "bDauerAufzeichnung")) dauer.an = TextZuInt(*w) != 0;
  if (auto w = Wert(crv, "cUhrzeitDaueraufzeichnung")) {
    dauer.stunde = core::StundeAusZeitText(*w);
    dauer.minute = core::MinuteAusZeitText(*w);
  }
}

void EinstellungenSchreiben(const std::string& crv, const KurvenfensterEinstellungen& e,
                            const KurvenfensterAnsichtsWerte& a) {
  std::error_code ec;
  std::filesystem::create_directories(platform::U_FilenameVonPfadEntfernen(crv), ec);
  auto s = [&](const char* k, const std::string& w) { platform::ProfilSchreiben(kInit, k, w.c_str(), crv); };
  auto u = [&](const char* k, std::uint32_t w) { s(k, std::to_string(w)); };
  auto b = [&](const char* k, bool w) { s(k, w ? "1" : "0"); };
  s("SnapShotBereicheFileMitPfad", e.SnapShotBereicheFileMitPfad);
  s("ca", "1");
  s("Scaling", platform::U_FloatToStr(static_cast<float>(e.Scaling)));
  s("CursorPos", std::to_string(a.CursorPos));
  s("HorzScrollbarPos", std::to_string(a.HorzScrollbarPos));
  s("VertScrollbarPos", std::to_string(a.VertScrollbarPos));
  u("Interval", e.Interval);
  b("ActivateSnapShot", e.ActivateSnapShot);
  u("LastRecordingType", e.LastRecordingType);
  u("RingSpeicherSize", e.RingSpeicherSize);
  u("iSizeRingSpeicherDBMode2", e.iSizeRingSpeicherDBMode2);
  u("iSizeRingSpeicherOffline", e.iSizeRingSpeicherOffline);
  b("LifeByteAktiv", e.LifeByteAktiv);
  s("LifeByte", e.LifeByte < 0 ? std::string() : "MB" + std::to_string(e.LifeByte));
  u("iFCSuchStart", e.iFCSuchStart);
  u("iDBSuchStart", e.iDBSuchStart);
  u("iSollRestSpeicher", e.iSollRestSpeicher);
  u("iAnzahlRingSpeicher", e.iAnzahlRingSpeicher);
  u("Overflow", e.Overflow);
  s("VerschiebungHSignalMS", std::to_string(e.VerschiebungHSignalMS));
  s("NeueMeldungenZeigen", e.NeueMeldungenZeigen ? "1" : "0");
  b("bKomprimierenDurchfuehren", e.bKomprimierenDurchfuehren);
  u("iProtokollDB", e.iProtokollDB);
  const std::size_t n = std::max<std::size_t>(e.RingSpeicherDB.size(), 1);
  u("iAnzahlRingSpeicherOfflineAufzeichnung", static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = "RingSpeicherDB" + std::to_string(i);
    u(k.c_str(), i < e.RingSpeicherDB.size() ? e.RingSpeicherDB[i] : 0);
  }
  const auto& dauer = ProzessDauerAufzeichnung();
  b("bDauerAufzeichnung", dauer.an);
  char uhr[16];
  std::snprintf(uhr, sizeof uhr, "%02d:%02d", dauer.stunde, dauer.minute);
  s("cUhrzeitDaueraufzeichnung", uhr);
  s("BeschriftungsOffsetMS", "0");
}

void ReihenfolgeSchreiben(const std::string& crv, const std::vector<std::string>& basisNamen) {
  platform::ProfilSchreiben("ORDER", nullptr, nullptr, crv);
  for (std::size_t i = 0; i < basisNamen.size(); ++i) {
    platform::ProfilSchreiben("ORDER", std::to_string(i).c_str(), basisNamen[i].c_str(), crv);
  }
  if (!Wert(crv, "CreateTicksNeu")) {
    platform::ProfilSchreiben(kInit, "CreateTicks", std::to_string(core::JetztInSekunden()).c_str(), crv);
    platform::ProfilSchreiben(kInit, "CreateTicksNeu", "1", crv);
  }
}

std::int32_t BeschriftungsOffset(const std::string& crv) {
  auto w = Wert(crv, "BeschriftungsOffsetMS");
  return w ? TextZuInt(*w) : 0;
}

std::vector<HinweisEintrag> HinweiseLesen(const std::string& crv) {
  std::vector<HinweisEintrag> r;
  const std::int32_t offset = BeschriftungsOffset(crv);
  for (std::uint32_t i = 0; r.size() < kMaxHinweise; ++i) {
    const std::string k = "Hint" + std::to_string(i);
    std::string w = platform::ProfilLesen("HINTS", k.c_str(), "", core::kIniPufferGroesse, crv);
    if (w.empty()) break;
    // Four numbers, each ended by a separator; the rest of the line is the text, which may
    // hold the separator itself.
    std::vector<std::string> teile;
    std::size_t von = 0;
    while (teile.size() < 4) {
      const std::size_t p = w.find(kTrenner, von);
      if (p == std::string::npos) break;
      teile.push_back(w.substr(von, p - von));
      von = p + std::char_traits<char>::length(kTrenner);
    }
    if (teile.size() < 4) break;
    teile.push_back(w.substr(von));
    HinweisEintrag h;
    h.zeitMs = Zahl(teile[0]) - static_cast<std::uint32_t>(offset);
    h.top = TextZuInt(teile[1]);
    h.schriftFarbe = Zahl(teile[2]);
    h.farbe = Zahl(teile[3]);
    h.text = teile[4];
    r.push_back(std::move(h));
  }
  return r;
}

void HinweiseSchreiben(const std::string& crv, const std::vector<HinweisEintrag>& hinweise) {
  platform::ProfilSchreiben("HINTS", nullptr, nullptr, crv);
  for (std::size_t i = 0; i < hinweise.size(); ++i) {
    const auto& h = hinweise[i];
    const std::string k = "Hint" + std::to_string(i);
    const std::string w = std::to_string(h.zeitMs) + kTrenner + std::to_string(h.top) + kTrenner +
                          std::to_string(h.schriftFarbe) + kTrenner + std::to_string(h.farbe) + kTrenner +
                          h.text;
    platform::ProfilSchreiben("HINTS", k.c_str(), w.c_str(), crv);
  }
}

int KurvenIniDatentypLesen(const std::string& p) { return IniZeileLesen(p, "D="); }
int KurvenIniDBNrLesen(const std::string& p) { return IniZeileLesen(p, "DBNr="); }
int KurvenIniKleinLesen(const std::string& p) { return IniZeileLesen(p, "Small="); }

bool NameImOrdner(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool PfadImOrdner(const std::string& ordner, const std::string& pfad) {
  if (pfad.size() <= ordner.size() || !TextGleichOhneFall(pfad.substr(0, ordner.size()), ordner))
    return false;
  return NameImOrdner(pfad.substr(ordner.size()));
}

std::string KurvenBasisName(const GraphClass& k) {
  if (!k.IniPfad().empty()) return OhneEndung(platform::U_GetFilenameVonPfad(k.IniPfad()));
  std::string b = (!k.Operand.empty() && k.Operand[0] == 'D')
                      ? "DB" + std::to_string(k.DBNr) + "_" + k.Operand
                      : k.Operand;
  if (k.KopieNummer > 1) b += "(" + std::to_string(k.KopieNummer) + ")";
  return b;
}

// ---- Time arithmetic ---------------------------------------------------------------------------

std::uint32_t ZeitAmZeitCursorRechnen(int links, int breite, int scroll, double skala, std::uint32_t r) {
  const int x = links + breite / 2 - 1 + scroll;
  return static_cast<std::uint32_t>(
             static_cast<std::int64_t>((x < kDatenLinks ? 0 : x - kDatenLinks) * skala)) +
         r;
}

std::uint32_t ZeitAmDifferenzCursorRechnen(int links, int breite, int scroll, double skala, std::uint32_t r) {
  const int x = links + breite / 2 - 1;
  return static_cast<std::uint32_t>(
             static_cast<std::int64_t>(((x < kDatenLinks ? 0 : x - kDatenLinks) + scroll) * skala)) +
         r;
}

double SkalierungKorrigieren(double skala, const Messpunkt* puffer, std::uint32_t anzahl) {
  if (puffer && anzahl > 50 && skala < 10.0) {
    // Differences between neighbouring real samples among the first 50; a pause marker (and the
    // step from the sample before it to the one after it) is no sampling interval.
    std::uint64_t summe = 0;
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i < 50; ++i) {
      if (IstPause(puffer[i].Sekunden) || IstPause(puffer[i - 1].Sekunden)) continue;
      if (puffer[i].RelZeit < puffer[i - 1].RelZeit) continue;
      summe += puffer[i].RelZeit - puffer[i - 1].RelZeit;
      ++n;
    }
    if (n > 0) {
      const std::uint64_t m = summe / n;
      if (static_cast<std::uint64_t>(static_cast<double>(m) / skala) > 30) {
        skala = static_cast<double>(m) * (1.0 / 30);
      }
    }
  }
  if (skala == 0.0) skala = 0.1;
  return skala;
}

BereichsBalken BereichsBalkenRechnen(int l, int clientBreite, int hoehe, std::uint32_t anzahl,
                                     std::uint32_t angezeigt) {
  BereichsBalken b;
  if (anzahl == 0) anzahl = 1;
  const int w = clientBreite - (l - 30);
  b.aussenLinks = l - 30;
  b.aussenRechts = l - 30 + w - 3;
  b.oben = hoehe - 10;
  b.unten = hoehe - 2;
  b.blockBreite = std::max(w / static_cast<int>(anzahl), 10);
  b.blockLinks = l - 30 + static_cast<int>(static_cast<double>(angezeigt) / anzahl * w) + 2;
  return b;
}

int BereichsBalkenTreffer(int x, int y, int l, int clientBreite, int hoehe, std::uint32_t anzahl) {
  if (y < hoehe - 10 || y > hoehe - 2 || x < l || x >= clientBreite || clientBreite <= l) return -1;
  return static_cast<int>(static_cast<std::int64_t>(anzahl) * (x - l) / (clientBreite - l));
}

std::vector<ZeitachsenTick> ZeitachsenTicks(int x0, int clientBreite, int scroll, double skala,
                                            std::uint32_t r) {
  std::vector<ZeitachsenTick> ticks;
  int lange = 0;
  for (int i = 0; i < 1000; ++i) {
    const int x = x0 + 10 * i;
    if (x > clientBreite) break;
    ZeitachsenTick t;
    t.x = x;
    t.lang = i % 5 == 0;
    if (t.lang) {
      t.zeitMs = r + static_cast<std::uint32_t>(static_cast<std::int64_t>((10.0 * i + scroll) * skala));
      t.mitDatum = i % 4 == 0;
      t.textZeile = lange % 2;
      ++lange;
    }
    ticks.push_back(t);
  }
  return ticks;
}

double HinweisSkalierFaktor(bool istBool, bool jetztKlein) {
  if (jetztKlein) return istBool ? 0.36 : 0.5;
  return istBool ? 25.0 / 9.0 : 2.0;
}

int HinweisTopSkaliert(int bandOben, int abstand, int hoehe, double faktor) {
  return bandOben + static_cast<int>((abstand + hoehe) * faktor) - hoehe;
}

bool SnapShotZeitRechnen(const std::string& name, std::uint32_t startSekunden, std::uint32_t startMs,
                         std::uint32_t& relMs) {
  const std::size_t unter = name.find('_');
  if (unter == std::string::npos) return false;
  const std::string datum = name.substr(0, unter);
  const std::string zeit = name.substr(unter + 1, 11);
  const int jahr = core::ZahlNachTrennzeichen(datum, '-', 0);
  const int monat = core::ZahlNachTrennzeichen(datum, '-', 1);
  const int tag = core::ZahlNachTrennzeichen(datum, '-', 2);
  const int h = core::ZahlNachTrennzeichen(zeit, '-', 0);
  const int m = core::ZahlNachTrennzeichen(zeit, '-', 1);
  const int s = core::ZahlNachTrennzeichen(zeit, '-', 2);
  const int n = core::ZahlNachTrennzeichen(zeit, '-', 3);
  const std::uint32_t stempel = core::DatumZuSekunden(
      static_cast<std::uint16_t>(tag), static_cast<std::uint16_t>(monat), static_cast<std::uint16_t>(jahr),
      static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(s));
  relMs = (stempel - startSekunden) * 1000u + static_cast<std::uint32_t>(n) * 10u - startMs;
  return true;
}

// ---- KurvenfensterLogik ------------------------------------------------------------------------

KurvenfensterLogik::KurvenfensterLogik(const std::string& crvPfad, FensterRueckmeldung* rueck,
                                       KurvenfensterAnzeige* anzeige)
    : rueck_(rueck),
      anzeige_(anzeige ? anzeige : &standardAnzeige_),
      crvPfad_(crvPfad),
      daten_(std::make_unique<FensterDaten>(platform::U_FilenameVonPfadEntfernen(crvPfad), rueck)),
      tick_([] { return platform::TickMs(); }) {
  daten_->ansicht.msProPixel = einst_.Scaling;
}

KurvenfensterLogik::~KurvenfensterLogik() = default;

std::string KurvenfensterLogik::Name() const {
  std::string ordner = Ordner();
  core::BackslashEntfernen(ordner);
  return platform::U_GetFilenameVonPfad(ordner);
}

bool KurvenfensterLogik::KurvenfensterIniLaden() {
  EinstellungenLesen(crvPfad_, einst_);
  double s = einst_.Scaling;
  if (!(s > 0.0) || !std::isfinite(s)) s = s == 0.0 ? 0.1 : 30.0;
  daten_->ansicht.msProPixel = s;
  einst_.Scaling = s;
  return true;
}

bool KurvenfensterLogik::KurvenfensterIniSpeichern(bool nurKurven) {
  std::error_code ec;
  std::filesystem::create_directories(Ordner(), ec);
  if (!nurKurven) {
    einst_.Scaling = Skala();
    KurvenfensterAnsichtsWerte a{zeitCursorLinks, HorzScroll(), vertScroll};
    EinstellungenSchreiben(crvPfad_, einst_, a);
    std::vector<std::string> namen;
    for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i)
      namen.push_back(KurvenBasisName(*daten_->Kurve(i)));
    ReihenfolgeSchreiben(crvPfad_, namen);
    anzeige_->HinweiseSpeichern();
  }
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) daten_->Kurve(i)->IniSpeichern();
  return true;
}

void KurvenfensterLogik::IniWertSchreiben(const std::string& schluessel, const std::string& wert) {
  std::error_code ec;
  std::filesystem::create_directories(Ordner(), ec);
  platform::ProfilSchreiben(kInit, schluessel.c_str(), wert.c_str(), crvPfad_);
}

std::string KurvenfensterLogik::IniWertLesen(const std::string& schluessel) const {
  return platform::ProfilLesen(kInit, schluessel.c_str(), "", core::kIniPufferGroesse, crvPfad_);
}

// ---- Signals -----------------------------------------------------------------------------------

bool KurvenfensterLogik::Laden(const std::vector<std::string>& iniPfade,
                               const std::function<void(int)>& fortschritt) {
  daten_->LadenSetzen(true);
  std::vector<std::string> namen;
  int i = 0;
  // The window's ranges are prepared once, by the first signal with a value file.
  bereicheVorbereitet_ = false;
  for (const std::string& pfad : iniPfade) {
    ++i;
    if (!PfadImOrdner(Ordner(), pfad)) continue;  // only files of this window's folder
    if (daten_->KurvenAnzahl() + 1 >= kMaxKurven + 1) {
      core::FehlerMeldungNr(1063, static_cast<int>(kMaxKurven));
      break;
    }
    if (KurveLaden(pfad)) namen.push_back(platform::U_GetFilenameVonPfad(pfad));
    if (fortschritt) fortschritt(i);
  }
  // Background signals: the same names in the background folder.
  if (platform::U_VerzeichnisVorhanden(platform::PfadFinden(HintergrundPfad()))) {
    bool gemeldet = false;
    for (const std::string& name : namen) {
      if (!NameImOrdner(name)) continue;
      const std::string p = platform::PfadFinden(HintergrundPfad() + name);
      if (!platform::U_DateiVorhanden(p)) {
        if (!gemeldet) core::FehlerMeldungNr(1662);
        gemeldet = true;
        continue;
      }
      KurveLaden(p);
    }
  }
  daten_->LadenSetzen(false);
  bereicheVorbereitet_ = false;
  KurvenAnordnen();
  HorzBereichNeu();
  anzeige_->HinweisePositionieren();
  anzeige_->FlaechenNeuZeichnen();
  return true;
}

namespace {

// True when `pfad` names a file directly inside the folder `ordner`: by name (case ignored), or
// because its folder is the same folder on disk (another spelling, a link).
bool DateiImOrdner(const std::string& ordner, const std::string& pfad) {
  if (PfadImOrdner(ordner, pfad)) return true;
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::path(pfad).parent_path(), ordner, ec) && !ec;
}

}  // namespace

bool KurvenfensterLogik::WerteDateiLaden(const std::string& graPfad, const LangeArbeit& ausfuehren) {
  if (Aufzeichnend()) return false;
  std::string ini = platform::PfadFinden(EndungErsetzen(graPfad, ".INI"));
  if (!platform::U_DateiVorhanden(ini)) {
    core::FehlerMeldungNr(9002, ini);
    return false;
  }
  if (KurveNachPfad(ini)) return false;
  // A signal of another folder would not come back with the window: its files are copied in.
  GraphClass* ersetzt = nullptr;
  if (!DateiImOrdner(Ordner(), ini)) {
    const std::string name = OhneEndung(platform::U_GetFilenameVonPfad(ini));
    const std::string zielIni = platform::PfadFinden(Ordner() + name + ".INI");
    const std::string zielGra = platform::PfadFinden(EndungErsetzen(zielIni, ".GRA"));
    ersetzt = KurveNachPfad(zielIni);
    const bool belegt = ersetzt || platform::U_DateiVorhanden(zielIni) || platform::U_DateiVorhanden(zielGra);
    if (belegt && core::JaNeinFrageNr(9004, name, Name()) != core::kIdYes) return false;
    if (!ersetzt && daten_->KurvenAnzahl() + 1 >= kMaxKurven + 1) {
      core::FehlerMeldungNr(1063, static_cast<int>(kMaxKurven));
      return false;
    }
    const std::string quellGra = platform::PfadFinden(EndungErsetzen(ini, ".GRA"));
    auto kopieren = [&](std::atomic<int>& prozent) {
      return KurvenDateienKopieren(ini, quellGra, zielIni, zielGra, [&](int p) {
        prozent.store(p);
        return !platform::AbbruchAngefordert();
      });
    };
    bool ok = false;
    if (ausfuehren) {
      ok = ausfuehren(kopieren);
    } else {
      std::atomic<int> prozent{0};
      core::ImHintergrund([&] { ok = kopieren(prozent); });
    }
    if (!ok) {
      core::FehlerMeldungNr(9005, name, Name());
      return false;
    }
    ini = zielIni;
  } else if (daten_->KurvenAnzahl() + 1 >= kMaxKurven + 1) {
    core::FehlerMeldungNr(1063, static_cast<int>(kMaxKurven));
    return false;
  }
  // The signal whose files were overwritten gives its place to the new one (a background
  // signal of that place stays with it).
  int platz = -1;
  for (std::uint32_t i = 0; ersetzt && i < daten_->KurvenAnzahl(); ++i) {
    if (daten_->Kurve(i) == ersetzt) platz = static_cast<int>(i);
  }
  if (!KurveLaden(ini)) return false;
  if (platz >= 0) {
    GraphClass* neu = daten_->Kurve(daten_->KurvenAnzahl() - 1);
    daten_->KurveVerschieben(static_cast<std::uint32_t>(platz), daten_->KurvenAnzahl() - 1);
    auto weg = daten_->KurveEntnehmen(static_cast<std::uint32_t>(platz) + 1);
    if (selektiert_ == weg.get()) selektiert_ = neu;
    weg.reset();
  }
  KurvenAnordnen();
  // The window's ranges follow its first signal (the load above checked them against its new
  // value file): when that one was replaced, the shown range is loaded again for all signals.
  if (platz == 0) BereichLaden(std::min(daten_->AngezeigterBereich(), daten_->BereichAnzahl() - 1), true);
  std::vector<std::string> namen;
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) namen.push_back(KurvenBasisName(*daten_->Kurve(i)));
  ReihenfolgeSchreiben(crvPfad_, namen);
  return true;
}

GraphClass* KurvenfensterLogik::KurveNachPfad(const std::string& iniPfad) const {
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    GraphClass* k = daten_->Kurve(i);
    if (!k->IniPfad().empty() && core::TextGleich(k->IniPfad(), iniPfad)) return k;
  }
  return nullptr;
}

bool KurvenfensterLogik::KurveLaden(const std::string& iniPfad) {
  // A background signal is one whose file lies in this window's own background folder; the
  // names of the folders above the window (project, plant) have no say in it.
  const bool hintergrund = PfadImOrdner(HintergrundPfad(), iniPfad);
  const std::string gra = platform::PfadFinden(EndungErsetzen(iniPfad, ".GRA"));
  const int typ = KurvenIniDatentypLesen(iniPfad);
  const int db = KurvenIniDBNrLesen(iniPfad);
  int klein = KurvenIniKleinLesen(iniPfad);
  const std::string datei = platform::U_GetFilenameVonPfad(iniPfad);
  if (hintergrund) klein = KurvenIniKleinLesen(Ordner() + datei);
  const std::string name = OhneEndung(datei);
  GraphClass* k = KurveAnlegen(name, static_cast<std::uint16_t>(db), true, klein != 0, typ, hintergrund);
  if (!k) return false;
  k->SetMesspunkte(true);
  if (!hintergrund && !bereicheVorbereitet_ && platform::U_DateiVorhanden(gra)) {
    const bool ok = daten_->BereicheVorbereiten(*k, gra, bereicheNeuAufbauen);
    bereicheNeuAufbauen = false;
    bereicheVorbereitet_ = ok && daten_->Ladend();
  }
  k->IniLaden(iniPfad);
  if (k->ID == 0) k->ID = platform::TickMs() + daten_->KurvenAnzahl();
  if (!selektiert_ && daten_->KurvenAnzahl() == 1) selektiert_ = daten_->ErsteKurve();
  return true;
}

GraphClass* KurvenfensterLogik::KurveAnlegen(const std::string& name, std::uint16_t dbNr, bool laden,
                                             bool klein, int datenTyp, bool hintergrund) {
  const std::uint32_t n = hintergrund ? daten_->HintergrundAnzahl() : daten_->KurvenAnzahl();
  if (n + 1 >= kMaxKurven + 1) return nullptr;
  int y = kErsteBandOben;
  if (n > 0) {
    const GraphClass* letzte = hintergrund ? daten_->Hintergrundkurve(n - 1) : daten_->Kurve(n - 1);
    y = letzte->KurvenRechteck.bottom + kBandAbstand;
  }
  auto k = std::make_unique<GraphClass>(laden, daten_.get(), klein, false, true, hintergrund, y, name, dbNr,
                                        static_cast<std::uint32_t>(datenTyp), 255, 0);
  GraphClass* z = daten_->KurveHinzufuegen(std::move(k));
  if (!hintergrund && daten_->KurvenAnzahl() == 1) zeitCursorLinks = kDatenLinks - zeitCursorBreite / 2;
  return z;
}

bool KurvenfensterLogik::KurveLoeschen(std::uint32_t index) {
  if (index >= daten_->KurvenAnzahl()) return false;
  if (Aufzeichnend()) {
    // The communication thread still stores into it.
    core::FehlerMeldungNr(9850);
    return false;
  }
  const std::uint32_t hg = daten_->HintergrundAnzahl();
  if (hg > 0 && hg != daten_->KurvenAnzahl()) {
    core::FehlerMeldungNr(1915);
    return false;
  }
  GraphClass* k = daten_->Kurve(index);
  DateiEntfernen(k->IniPfad());
  DateiEntfernen(k->GraPfad());
  if (hg > 0) {
    const GraphClass* h = daten_->Hintergrundkurve(index);
    DateiEntfernen(h->IniPfad());
    DateiEntfernen(h->GraPfad());
  }
  if (selektiert_ == k) selektiert_ = nullptr;
  const bool letzte = index + 1 == daten_->KurvenAnzahl();
  auto weg = daten_->KurveEntnehmen(index);
  if (hg > 0) daten_->HintergrundEntnehmen(index);
  weg.reset();
  if (!letzte) {
    KurvenAnordnen();
    if (!selektiert_) KurveSelektieren(static_cast<int>(index), false);
  } else if (!selektiert_ && daten_->KurvenAnzahl() > 0) {
    selektiert_ = daten_->Kurve(daten_->KurvenAnzahl() - 1);
  }
  if (daten_->KurvenAnzahl() == 0) {
    FensterDaten::Umbau umbau(daten_.get());
    auto sperre = daten_->Sperren();
    daten_->Bereiche().Zuruecksetzen();
  }
  anzeige_->KurvenGeaendert();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return true;
}

bool KurvenfensterLogik::OperandEntfernen() {
  if (!selektiert_) return false;
  if (core::JaNeinFrageNr(1263, selektiert_->Operand) != core::kIdYes) return false;
  const int i = SelektiertIndex();
  return i >= 0 && KurveLoeschen(static_cast<std::uint32_t>(i));
}

void KurvenfensterLogik::KurvenKomplettLoeschen() {
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    DateiEntfernen(daten_->Kurve(i)->IniPfad());
    DateiEntfernen(daten_->Kurve(i)->GraPfad());
  }
  anzeige_->AlleHinweiseLoeschen();
  selektiert_ = nullptr;
  daten_->AlleKurvenEntfernen();
  if (daten_->HintergrundAnzahl() > 0) HintergrundSignaleLoeschen();
  anzeige_->KurvenGeaendert();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
}

void KurvenfensterLogik::AlleKurvenEntfernen(bool dateienLoeschen) {
  if (dateienLoeschen) {
    for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
      DateiEntfernen(daten_->Kurve(i)->IniPfad());
      DateiEntfernen(daten_->Kurve(i)->GraPfad());
    }
  }
  selektiert_ = nullptr;
  daten_->AlleKurvenEntfernen();
}

void KurvenfensterLogik::HintergrundSignaleLoeschen() {
  core::VerzeichnisLoeschen(platform::PfadFinden(HintergrundPfad()), false);
  daten_->AlleHintergrundEntfernen();
  daten_->anfragen.horzScrollBereich = true;
}

bool KurvenfensterLogik::KurveVerschieben(std::uint32_t ziel, std::uint32_t quelle) {
  const std::uint32_t hg = daten_->HintergrundAnzahl();
  if (hg > 0 && hg != daten_->KurvenAnzahl()) {
    core::FehlerMeldungNr(1914);
    return false;
  }
  if (ziel >= daten_->KurvenAnzahl() || quelle >= daten_->KurvenAnzahl()) return false;
  daten_->KurveVerschieben(ziel, quelle);
  int y = kErsteBandOben;
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    GraphClass* k = daten_->Kurve(i);
    k->SetPositionY(y);
    if (GraphClass* h = daten_->Hintergrundkurve(i)) h->SetPositionY(y);
    if (k->Visible) y = k->KurvenRechteck.bottom + kBandAbstand;
  }
  return true;
}

int KurvenfensterLogik::KurvenAnordnen() {
  int y = kErsteBandOben;
  auto legen = [](GraphClass* k, int y) {
    const int h = static_cast<int>(k->D == kTypBool ? k->HoeheBit : k->HoeheWert);
    k->KurvenRechteck.bottom = k->KurvenRechteck.top + h;
    k->SetPositionY(y);
  };
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    GraphClass* k = daten_->Kurve(i);
    legen(k, y);
    if (GraphClass* h = daten_->Hintergrundkurve(i)) {
      h->KurvenRechteck = k->KurvenRechteck;
      h->KurvenInnenRechteck = k->KurvenInnenRechteck;
      h->TitelRechteck = k->TitelRechteck;
      h->TitelInnenRechteck = k->TitelInnenRechteck;
    }
    y = k->KurvenRechteck.bottom + kBandAbstand;
  }
  return y;
}

int KurvenfensterLogik::PlattformHoehe() const {
  int unten = 0;
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    unten = std::max(unten, daten_->Kurve(i)->KurvenRechteck.bottom);
  }
  return std::max(unten + 50, 200);
}

int KurvenfensterLogik::SelektiertIndex() const {
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    if (daten_->Kurve(i) == selektiert_) return static_cast<int>(i);
  }
  return -1;
}

void KurvenfensterLogik::KurveSelektieren(int index, bool rueckwaertsZuerst) {
  selektiert_ = nullptr;
  const int n = static_cast<int>(daten_->KurvenAnzahl());
  if (n == 0) return;
  auto sichtbar = [&](int i) {
    return i >= 0 && i < n && daten_->Kurve(static_cast<std::uint32_t>(i))->Visible;
  };
  if (sichtbar(index)) {
    selektiert_ = daten_->Kurve(static_cast<std::uint32_t>(index));
    return;
  }
  auto vor = [&]() -> bool {
    for (int i = index + 1; i < n; ++i) {
      if (sichtbar(i)) {
        selektiert_ = daten_->Kurve(static_cast<std::uint32_t>(i));
        return true;
      }
    }
    return false;
  };
  auto zurueck = [&]() -> bool {
    for (int i = std::min(index - 1, n - 1); i >= 0; --i) {
      if (sichtbar(i)) {
        selektiert_ = daten_->Kurve(static_cast<std::uint32_t>(i));
        return true;
      }
    }
    return false;
  };
  if (rueckwaertsZuerst) {
    if (!zurueck()) vor();
  } else {
    if (!vor()) zurueck();
  }
}

int KurvenfensterLogik::SelektierteKurveSichtbarPosition(int vert, int clientHoehe) const {
  if (!selektiert_) return vert;
  const auto& r = selektiert_->KurvenRechteck;
  if (r.bottom > vert + clientHoehe) return r.bottom - clientHoehe + 10;
  if (r.top < vert) return std::max(0, r.top - 10);
  return vert;
}

bool KurvenfensterLogik::AdresseAendern(GraphClass* k) {
  if (!k) return false;
  if (Aufzeichnend()) {
    core::FehlerMeldungNr(9850);
    return false;
  }
  std::string praefix;
  for (char c : k->Operand) {
    if (std::isdigit(static_cast<unsigned char>(c))) break;
    praefix += c;
  }
  std::string antwort;
  if (!core::EingabeDialog(core::SprachText(1941), core::SprachTextF(1942, k->Operand), praefix, antwort)) {
    return false;
  }
  platform::U_LeerzeichenAmAnfangUndEndeEntfernen(antwort);
  if (TextGleichOhneFall(antwort, praefix)) return false;
  const bool bit = k->D == kTypBool;
  bool ok = !antwort.empty();
  int punkte = 0;
  for (char c : antwort) {
    if (c == '.') {
      ++punkte;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      ok = false;
    }
  }
  if (punkte > 1 || (punkte == 1 && !bit)) ok = false;
  const std::size_t punkt = antwort.find('.');
  const std::string bytes = antwort.substr(0, punkt);
  if (bytes.empty() || bytes.size() > 5 || std::atoi(bytes.c_str()) > 5000) ok = false;
  if (ok && bit) {
    const std::string bits = punkt == std::string::npos ? std::string() : antwort.substr(punkt + 1);
    if (bits.empty() || bits.size() > 1 || bits[0] > '7') ok = false;
  }
  if (!ok) {
    core::FehlerMeldungNr(1943);
    return false;
  }
  const std::string neu = praefix + antwort;
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    if (daten_->Kurve(i) != k && daten_->Kurve(i)->Operand == neu) {
      core::FehlerMeldungNr(1424, neu);
      return false;
    }
  }
  const std::string basis =
      (!neu.empty() && neu[0] == 'D') ? "DB" + std::to_string(k->DBNr) + "_" + neu : neu;
  const std::string neuIni = platform::PfadFinden(Ordner() + basis + ".INI");
  if (platform::U_DateiVorhanden(neuIni)) {
    core::FehlerMeldungNr(1424, neu);
    return false;
  }
  const std::string altIni = k->IniPfad(), altGra = k->GraPfad();
  const std::uint16_t db = k->DBNr;
  k->Operand = neu;
  k->KopieNummer = 1;
  k->OperandZerlegen(neu);
  k->DBNr = db;
  k->DateinamenSetzen(basis);
  std::error_code ec;
  if (!altIni.empty() && platform::U_DateiVorhanden(altIni))
    std::filesystem::rename(altIni, k->IniPfad(), ec);
  if (!altGra.empty() && platform::U_DateiVorhanden(altGra))
    std::filesystem::rename(altGra, k->GraPfad(), ec);
  k->IniSpeichern();
  anzeige_->KurvenGeaendert();
  return true;
}

bool KurvenfensterLogik::KurveAnPosition(int y, int& index, std::string& operand) const {
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    const GraphClass* k = daten_->Kurve(i);
    if (!k->Visible) continue;
    if (y >= k->KurvenRechteck.top - 10 && y < k->KurvenRechteck.bottom) {
      index = static_cast<int>(i);
      operand = k->Operand;
      return true;
    }
  }
  return false;
}

int KurvenfensterLogik::NeueKurvenAnlegen(const NeueKurveErgebnis& e,
                                          const std::function<void(GraphClass&)>& eigenschaften) {
  if (Aufzeichnend()) return 0;
  const core::GlobaleEinstellungen& g = core::Globals();
  std::vector<GraphClass*> neu;
  for (const std::string& op : e.operanden) {
    if (daten_->KurvenAnzahl() + 1 >= kMaxKurven + 1) {
      core::FehlerMeldungNr(1063, static_cast<int>(kMaxKurven));
      break;
    }
    GraphClass* k = KurveAnlegen(op, e.dbNr, false, e.klein, e.datenTyp, false);
    if (!k) break;
    // The window does not record: nothing stores into the new signal meanwhile.
    k->ConnectionID = e.connectionId;
    k->OperandZerlegen(op);
    k->DBNr = e.dbNr;
    k->Hex = e.hex;
    k->Color = g.LastColor;
    k->LD = static_cast<std::uint32_t>(std::clamp(g.iBevorzugteLinienStaerke, 1, 10));
    k->SetMesspunkte(g.bBevorzugtMesspunkteAnzeigen);
    // The tick grows and the count grows by one per signal: the IDs of one series differ
    // without waiting between two signals.
    k->ID = platform::TickMs() + daten_->KurvenAnzahl();
    if (!selektiert_) selektiert_ = k;
    anzeige_->FlaechenNeuZeichnen();
    if (neu.empty() && eigenschaften) eigenschaften(*k);
    if (k->IniPfad().empty()) {
      std::string name;
      k->EindeutigerName(name);
      k->DateinamenSetzen(name);
    }
    // The project tree lists the description files: each new signal has one at once.
    k->IniSpeichern();
    neu.push_back(k);
    anzeige_->KurvenGeaendert();
  }
  for (std::size_t i = 1; i < neu.size(); ++i) {
    neu[i]->EinstellungenKopieren(*neu[0]);
    neu[i]->IniSpeichern();
  }
  if (!neu.empty()) {
    // A copied type may change a band's height.
    KurvenAnordnen();
    daten_->anfragen.horzScrollBereich = true;
    anzeige_->FlaechenNeuZeichnen();
    anzeige_->ZeitachsenNeuZeichnen();
  }
  return static_cast<int>(neu.size());
}

KurvenfensterLogik::EigenschaftenStand KurvenfensterLogik::EigenschaftenMerken(const GraphClass& k) {
  return {k.YAuto, k.YMin, k.YMax, k.Small, k.D};
}

bool KurvenfensterLogik::EigenschaftenNachDialog(GraphClass& k, const EigenschaftenStand& vorher) {
  k.IniSpeichern();
  for (std::uint32_t i = 0; i < daten_->HintergrundAnzahl(); ++i) {
    GraphClass* h = daten_->Hintergrundkurve(i);
    if (h->KurvenRechteck.top != k.KurvenRechteck.top) continue;
    h->SetKlein(k.Small);
    h->IniSpeichern();
    break;
  }
  const bool kleinGeaendert = k.Small != vorher.klein;
  const bool hoeheGeaendert = (k.D == kTypBool) != (vorher.typ == kTypBool);
  if (kleinGeaendert || hoeheGeaendert) KurvenAnordnen();
  if (k.YAuto != vorher.yAuto || k.YMin != vorher.yMin || k.YMax != vorher.yMax) {
    BereichAnzeigen(daten_->AngezeigterBereich(), true);
    // A signal without recorded values has no range to load: its fixed limits apply at once.
    if (!k.YAuto) k.MinMaxBerechnen();
  }
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return kleinGeaendert;
}

// ---- Ranges ------------------------------------------------------------------------------------

std::uint32_t KurvenfensterLogik::BereichStart() const {
  auto sperre = daten_->Sperren();
  const auto& t = daten_->Bereiche();
  return t.Angezeigt() < t.Anzahl() ? t[t.Angezeigt()].StartMs : 0;
}

void KurvenfensterLogik::HorzScrollSetzen(int s) { daten_->ansicht.horzScrollPos = std::max(0, s); }

void KurvenfensterLogik::HorzBereichNeu() {
  const GraphClass* erste = daten_->ErsteKurve();
  if (!erste) {
    daten_->ansicht.horzScrollBereich = 0;
    return;
  }
  auto sperre = daten_->Sperren();
  // Hours of samples at the finest scale are more pixels than an int holds.
  const double breite = erste->ZeitachsenBreite(Skala(), true);
  daten_->ansicht.horzScrollBereich = breite >= kMaxScrollBereich ? kMaxScrollBereich : static_cast<int>(breite);
}

int KurvenfensterLogik::HorzScrollMaximum() const {
  return std::max(0, HorzBereich() - (ClientBreite() - kSeitenRand));
}

bool KurvenfensterLogik::BereichLaden(std::uint32_t index, bool minMaxNeu) {
  core::SanduhrAn();
  anzeige_->HinweiseSpeichern();
  const bool ok = daten_->BereichLaden(index, minMaxNeu);
  if (ok) {
    HorzBereichNeu();
    anzeige_->HinweisePositionieren();
  }
  core::SanduhrAus();
  return ok;
}

void KurvenfensterLogik::BereichAnzeigen(std::uint32_t index, bool minMaxNeu) {
  const std::uint32_t alt = daten_->AngezeigterBereich();
  const int seite = std::max(0, HorzBereich() - (ClientBreite() - kSeitenRand));
  if (index < daten_->BereichAnzahl()) {
    if (!BereichLaden(index, minMaxNeu)) return;
    if (index > alt) HorzScrollSetzen(0);
    if (index < alt) HorzScrollSetzen(std::max(0, HorzBereich() - (ClientBreite() - kSeitenRand)));
  } else if (index > alt) {
    HorzScrollSetzen(seite);
  }
  if (daten_->AngezeigterBereich() != alt) {
    anzeige_->ZeitachsenNeuZeichnen();
  }
  anzeige_->HinweisePositionieren();
  anzeige_->FlaechenNeuZeichnen();
}

void KurvenfensterLogik::NextBereich() { BereichAnzeigen(daten_->AngezeigterBereich() + 1); }

void KurvenfensterLogik::PriorBereich() {
  const std::uint32_t b = daten_->AngezeigterBereich();
  if (b == 0) {
    HorzScrollSetzen(0);
    anzeige_->Signalton();
    anzeige_->FlaechenNeuZeichnen();
    return;
  }
  BereichAnzeigen(b - 1);
}

void KurvenfensterLogik::LastBereich() {
  const std::uint32_t n = std::max<std::uint32_t>(daten_->BereichAnzahl(), 1);
  if (daten_->AngezeigterBereich() + 1 >= n) {
    HorzScrollSetzen(std::max(0, HorzBereich() - (ClientBreite() - kSeitenRand)));
    anzeige_->Signalton();
    anzeige_->FlaechenNeuZeichnen();
    return;
  }
  BereichAnzeigen(n - 1);
}

void KurvenfensterLogik::FirstBereich() {
  if (daten_->AngezeigterBereich() == 0) {
    HorzScrollSetzen(0);
    anzeige_->Signalton();
    anzeige_->FlaechenNeuZeichnen();
    return;
  }
  BereichAnzeigen(0);
}

bool KurvenfensterLogik::BereichsBalkenKlick(int x, int y, int l, int clientBreite, int hoehe) {
  const int b = BereichsBalkenTreffer(x, y, l, clientBreite, hoehe, daten_->BereichAnzahl());
  if (b < 0 || static_cast<std::uint32_t>(b) == daten_->AngezeigterBereich()) return false;
  if (!BereichLaden(static_cast<std::uint32_t>(b))) return false;
  HorzScrollSetzen(0);
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return true;
}

bool KurvenfensterLogik::KurveninhaltLoeschen(bool fragen) {
  if (fragen && core::JaNeinFrageNr(1183) != core::kIdYes) return false;
  // The value files of every description file of the folder (the names of the signals as the
  // loader lists them: only files directly inside the window folder).
  std::vector<std::string> gras;
  core::TTarvoDirectorySearch dateien(Ordner(), "INI");
  dateien.Suchen();
  for (int i = 0; i < dateien.Anzahl(); ++i) {
    if (dateien.IstVerzeichnis(i)) continue;
    gras.push_back(EndungErsetzen(dateien.GetPfad(i), ".GRA"));
  }
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) gras.push_back(daten_->Kurve(i)->GraPfad());
  daten_->WerteLoeschen(gras);
  HorzScrollSetzen(0);
  markenIndex_ = 0;
  anzeige_->AlleHinweiseLoeschen();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return true;
}

// ---- Time axis ---------------------------------------------------------------------------------

void KurvenfensterLogik::SkalierungSetzen(double skala) {
  const GraphClass* erste = daten_->ErsteKurve();
  if (erste) {
    auto sperre = daten_->Sperren();
    skala = SkalierungKorrigieren(skala, erste->Anzeigepuffer(), erste->AnzeigeAnzahl());
  } else if (skala == 0.0) {
    skala = 0.1;
  }
  daten_->ansicht.msProPixel = skala;
  einst_.Scaling = skala;
  HorzBereichNeu();
  anzeige_->FlaechenNeuZeichnen();
}

void KurvenfensterLogik::ZeitachseSkalierungAnwenden(std::uint32_t behaltenMs, double skala) {
  if (vorErstemZeichnen) return;
  const GraphClass* erste = daten_->ErsteKurve();
  if (!erste) {
    anzeige_->Signalton();
    return;
  }
  if (Aufzeichnend() && daten_->BereichAnzahl() == 1) {
    std::uint32_t neueste = 0;
    bool geladen = false;
    {
      auto sperre = daten_->Sperren();
      if (erste->AnzeigeAnzahl() > 0) {
        geladen = true;
        neueste = erste->LetzteRelZeit();
      }
    }
    const double s = skala == 0.0 ? 0.1 : skala;
    if (geladen && static_cast<double>(neueste) / s > 30000.0) {
      anzeige_->Signalton();
      return;
    }
  }
  FensterDaten::Umbau umbau(daten_.get());
  daten_->anfragen.umbauStempel = platform::TickMs();
  anzeige_->HinweiseSpeichern();
  skalaAenderungLaeuft = true;
  const std::uint32_t r = BereichStart();
  std::uint32_t behalten = 0;
  if (!Beobachten()) {
    behalten = behaltenMs != 0
                   ? behaltenMs
                   : r + static_cast<std::uint32_t>(static_cast<std::int64_t>(HorzScroll() * Skala()));
  }
  SkalierungSetzen(skala);
  if (!Beobachten()) {
    const double px = (static_cast<double>(behalten) - static_cast<double>(r)) / Skala();
    // Not past the last page of the new range: zoomed far out, the whole range fits one page.
    HorzScrollSetzen(std::min(static_cast<int>(std::max(0.0, std::min(px, 2e9))), HorzScrollMaximum()));
  }
  {
    auto sperre = daten_->Sperren();
    auto& t = daten_->Bereiche();
    if (t.Anzahl() > 0 && t.Angezeigt() >= t.Anzahl()) t.AngezeigtSetzen(t.Anzahl() - 1);
  }
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  skalaAenderungLaeuft = false;
  anzeige_->HinweisePositionieren();
}

void KurvenfensterLogik::SeiteVor() {
  const int p = ClientBreite() - kSeitenRand;
  if (HorzScroll() + p <= HorzBereich()) {
    HorzScrollSetzen(HorzScroll() + p);
    anzeige_->HinweisePositionieren();
    anzeige_->FlaechenNeuZeichnen();
    anzeige_->ZeitachsenNeuZeichnen();
  } else {
    NextBereich();
  }
}

void KurvenfensterLogik::SeiteZurueck() {
  if (HorzScroll() == 0) {
    PriorBereich();
    return;
  }
  HorzScrollSetzen(std::max(0, HorzScroll() - (ClientBreite() - kSeitenRand)));
  anzeige_->HinweisePositionieren();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
}

void KurvenfensterLogik::HorzSchritt(int pixel) {
  HorzScrollSetzen(std::max(0, HorzScroll() + pixel));
  anzeige_->HinweisePositionieren();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
}

std::uint32_t KurvenfensterLogik::ZeitAmZeitCursor() const {
  if (const auto ziel = CursorZiel()) return ziel->ms;
  return ZeitAmZeitCursorRechnen(zeitCursorLinks, zeitCursorBreite, HorzScroll(), Skala(),
                                 daten_->KurvenAnzahl() > 0 ? BereichStart() : 0);
}

std::optional<ZeitCursorZiel> KurvenfensterLogik::CursorZiel() const {
  if (!cursorZiel_ || daten_->KurvenAnzahl() == 0 ||
      !cursorZiel_->Gilt(zeitCursorLinks, HorzScroll(), Skala(), BereichStart())) {
    return std::nullopt;
  }
  return cursorZiel_;
}

void KurvenfensterLogik::ZeitCursorBewegt(int links) {
  zeitCursorLinks = links;
  cursorZiel_.reset();
}

std::uint32_t KurvenfensterLogik::ZeitAmDifferenzCursor() const {
  return ZeitAmDifferenzCursorRechnen(diffCursorLinks, diffCursorBreite, HorzScroll(), Skala(),
                                      daten_->KurvenAnzahl() > 0 ? BereichStart() : 0);
}

std::string KurvenfensterLogik::ZeitpunktAlsText(std::uint32_t relMs, bool nurUhrzeit) const {
  const GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return {};
  std::uint32_t sek = 0, ms = 0;
  {
    auto sperre = daten_->Sperren();
    if (erste->AnzeigeAnzahl() == 0 && daten_->Bereiche().Anzahl() <= 1) return {};
    sek = erste->StartSekunden();
    ms = erste->StartMs();
  }
  const std::uint32_t stempel =
      sek + static_cast<std::uint32_t>((static_cast<std::uint64_t>(ms) + relMs) / 1000);
  const core::DatumUhrzeit d = core::SekundenZuDatumRecord(stempel);
  char text[40];
  if (nurUhrzeit) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", d.stunde, d.minute, d.sekunde);
  } else {
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", d.tag, d.monat, d.jahr - 2000, d.stunde,
                  d.minute, d.sekunde);
  }
  return text;
}

bool KurvenfensterLogik::ZeitpunktSichtbar(std::uint32_t relMs) const {
  auto sperre = daten_->Sperren();
  return daten_->ZeitpunktSichtbar(relMs);
}

bool KurvenfensterLogik::GeheZuZeitpunkt(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung) {
  GeheZuZeitpunktIntern(erzwingen, 1000, cursor, false);
  return GeheZuZeitpunktIntern(erzwingen, relMs, cursor, meldung);
}

bool KurvenfensterLogik::GeheZuZeitpunktIntern(bool erzwingen, std::uint32_t t, bool cursor, bool meldung) {
  GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return true;
  std::uint32_t r = BereichStart();
  auto geladeneSpanne = [&](std::uint32_t& von, std::uint32_t& bis) {
    auto sperre = daten_->Sperren();
    const Messpunkt* p = erste->Anzeigepuffer();
    const std::uint32_t n = erste->AnzeigeAnzahl();
    bool hat = false;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!IstPause(p[i].Sekunden)) {
        von = p[i].RelZeit;
        hat = true;
        break;
      }
    }
    for (std::uint32_t i = n; i > 0 && hat; --i) {
      if (!IstPause(p[i - 1].Sekunden)) {
        bis = p[i - 1].RelZeit;
        break;
      }
    }
    return hat;
  };
  if (ZeitpunktSichtbar(t) && !erzwingen) {
    if (!Aufzeichnend() && t < r) {
      core::FehlerMeldungNr(1902);
      return false;
    }
  } else {
    std::uint32_t b = 0;
    if (!erste->BereichZuZeit(t, b)) {
      if (meldung) core::InfoMeldungNr(1182);
      return false;
    }
    bool neuLaden = false;
    std::uint32_t von = 0, bis = 0;
    const bool hat = geladeneSpanne(von, bis);
    if (b == daten_->AngezeigterBereich() && hat && (t > bis || t < von)) {
      anzeige_->Signalton();
      neuLaden = true;
    }
    if (b != daten_->AngezeigterBereich() || erzwingen || neuLaden) {
      BereichLaden(b, false);
      anzeige_->FlaechenNeuZeichnen();
      anzeige_->ZeitachsenNeuZeichnen();
    }
    r = BereichStart();
    von = bis = 0;
    const bool hatNeu = geladeneSpanne(von, bis);
    if (t < r || !hatNeu || t > bis) {
      core::FehlerMeldungNr(1902);
      return false;
    }
    const int px = static_cast<int>(static_cast<double>(t - r) / Skala());
    const int s = px < 101 ? 0 : px - 100;
    if (s < HorzBereich()) HorzScrollSetzen(s);
  }
  // The pixel that shows t: the curve draws a sample at trunc((t - R) / scale) - scroll.
  const int x = static_cast<int>(std::trunc((static_cast<double>(t) - static_cast<double>(r)) / Skala())) -
                HorzScroll();
  if (cursor) {
    // The cursor's middle column stands on that pixel, and the read-outs show the value at t
    // itself (not at the start of the pixel) until the cursor or the view moves.
    zeitCursorLinks = erste->KurvenInnenRechteck.left + x - zeitCursorBreite / 2;
    cursorZiel_ = ZeitCursorZiel{t, zeitCursorLinks, HorzScroll(), Skala(), r};
  }
  anzeige_->HinweisePositionieren();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return true;
}

std::optional<std::uint32_t> LetzterEchterSatzVor(const std::string& graPfad, std::uint32_t relMs) {
  GraLeser leser(graPfad);
  GraSatz s0, s;
  if (!leser.Offen() || !leser.SatzLesen(0, s0)) return std::nullopt;
  for (std::uint32_t i = leser.SatzAnzahl(); i > 0; --i) {
    if (!leser.SatzLesen(i - 1, s)) return std::nullopt;
    if (IstPause(s.sekunden)) continue;
    const std::uint32_t t = SatzZeitMs(s.sekunden, s.millisekunden) - SatzZeitMs(s0.sekunden, s0.millisekunden);
    if (t < relMs) return i - 1;
    return std::nullopt;
  }
  return std::nullopt;
}

bool KurvenfensterLogik::GeheZuMarke(bool vorwaerts) {
  GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return false;
  const std::uint32_t jetzt = tick_();
  if (sprungGemacht_ && jetzt - letzterSprung_ < 50) return false;
  if (markenIndex_ == 0) {
    std::uint32_t idx = 0;
    const std::uint32_t zeit = ZeitAmZeitCursor();
    if (erste->IndexZuZeitSuchen(idx, zeit)) {
      markenIndex_ = idx;
    } else if (const auto letzter = vorwaerts ? std::nullopt : LetzterEchterSatzVor(erste->GraPfad(), zeit)) {
      // The cursor lies right of the last sample: the search backward starts at that sample.
      markenIndex_ = *letzter + 1;
    } else {
      anzeige_->Signalton();
      return false;
    }
  }
  const int richtung = vorwaerts ? 1 : 0;
  if (letzteRichtung_ != -1 && richtung != letzteRichtung_) {
    if (vorwaerts) {
      markenIndex_ += 2;
    } else if (markenIndex_ >= 2) {
      markenIndex_ -= 2;
    }
  }
  letzteRichtung_ = richtung;
  const std::string flags = FlagsPfad();
  const auto groesse = DateiGroesse(flags);
  if (!groesse) {
    core::FehlerMeldungNr(2029);
    return false;
  }
  const std::uint32_t eintraege =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(*groesse / 2, 0xFFFFFFFFu));
  if (!vorwaerts && markenIndex_ == 0 && eintraege > 0) markenIndex_ = eintraege - 1;
  core::SanduhrAn();
  constexpr std::uint32_t kBlock = 1000;
  std::vector<std::uint16_t> block(kBlock);
  bool gefunden = false;
  std::uint32_t satz = 0;
  if (vorwaerts) {
    for (std::uint32_t von = markenIndex_; von < eintraege && !gefunden; von += kBlock) {
      const std::uint32_t n = std::min(kBlock, eintraege - von);
      if (!FlagsLesen(flags, von, n, block.data())) break;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (block[i] != 0) {
          gefunden = true;
          satz = von + i;
          break;
        }
      }
    }
  } else {
    std::uint32_t bis = std::min(markenIndex_, eintraege);  // entries below this
    while (bis > 0 && !gefunden) {
      const std::uint32_t n = std::min(kBlock, bis);
      const std::uint32_t von = bis - n;
      if (!FlagsLesen(flags, von, n, block.data())) break;
      for (std::uint32_t i = n; i > 0; --i) {
        if (block[i - 1] != 0) {
          gefunden = true;
          satz = von + i - 1;
          break;
        }
      }
      bis = von;
    }
  }
  core::SanduhrAus();
  if (!gefunden) {
    markenIndex_ = 0;
    core::InfoMeldungNr(vorwaerts ? 2030 : 2031);
    return false;
  }
  GraLeser leser(erste->GraPfad());
  GraSatz s0, sn;
  if (!leser.Offen() || !leser.SatzLesen(0, s0) || !leser.SatzLesen(satz, sn)) {
    core::FehlerMeldungNr(1368);
    return false;
  }
  const std::uint32_t t =
      SatzZeitMs(sn.sekunden, sn.millisekunden) - SatzZeitMs(s0.sekunden, s0.millisekunden);
  GeheZuZeitpunktIntern(false, t, true, true);
  markenIndex_ = vorwaerts ? satz + 1 : (satz > 0 ? satz - 1 : 0);
  letzterSprung_ = jetzt;
  sprungGemacht_ = true;
  return true;
}

// ---- Observe mode ------------------------------------------------------------------------------

bool KurvenfensterLogik::SignalBeobachtenUmschalten() {
  if (Beobachten()) {
    daten_->BeobachtenSetzen(false);
    return true;
  }
  if (!selektiert_) {
    core::FehlerMeldungNr(1181);
    return false;
  }
  daten_->BeobachtenSetzen(true);
  return true;
}

int KurvenfensterLogik::BeobachtenSchritt() {
  if (!Beobachten() || !selektiert_) return -1;
  std::uint32_t neueste = 0;
  bool geladen = false;
  std::uint32_t anzahl = 0, angezeigt = 0;
  {
    auto sperre = daten_->Sperren();
    geladen = selektiert_->AnzeigeAnzahl() > 0;
    neueste = selektiert_->LetzteRelZeit();
    anzahl = daten_->Bereiche().Anzahl();
    angezeigt = daten_->Bereiche().Angezeigt();
  }
  if (!geladen) return -1;
  if (anzahl == 0 || angezeigt + 1 >= anzahl) {
    if (!ZeitpunktSichtbar(neueste)) GeheZuZeitpunktIntern(false, neueste, false, false);
    return -1;
  }
  return static_cast<int>(anzahl - 1);
}

// ---- Snapshot markers --------------------------------------------------------------------------

bool KurvenfensterLogik::SnapShotZeitAusDateiname(const std::string& name, std::uint32_t& relMs) const {
  const GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return true;
  std::uint32_t sek, ms;
  {
    auto sperre = daten_->Sperren();
    sek = erste->StartSekunden();
    ms = erste->StartMs();
  }
  return SnapShotZeitRechnen(name, sek, ms, relMs);
}

std::vector<KurvenfensterLogik::SnapShotDatei> KurvenfensterLogik::SnapShotDateien() const {
  std::vector<SnapShotDatei> r;
  if (daten_->KurvenAnzahl() == 0 && daten_->HintergrundAnzahl() == 0) return r;
  const std::string ordner = platform::PfadFinden(SnapShotPfad());
  if (!platform::U_VerzeichnisVorhanden(ordner)) return r;
  const std::int32_t offset = BeschriftungsOffset(crvPfad_);
  core::TTarvoDirectorySearch suche(ordner, "SSBIN");
  suche.Suchen();
  for (int i = 0; i < suche.Anzahl() && r.size() < kMaxHinweise; ++i) {
    if (suche.IstVerzeichnis(i)) continue;
    std::uint32_t t = 0;
    const std::string name = suche.GetName(i);
    if (!SnapShotZeitAusDateiname(name, t)) continue;
    r.push_back({name, t - static_cast<std::uint32_t>(offset)});
  }
  return r;
}

bool KurvenfensterLogik::SnapShotsLoeschen() {
  const std::string ordner = platform::PfadFinden(SnapShotPfad());
  if (!platform::U_VerzeichnisVorhanden(ordner)) return true;
  return core::VerzeichnisLoeschen(ordner, false);
}

}  // namespace signale
