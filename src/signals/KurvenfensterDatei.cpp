// The signal window's settings file Kurvenfenster.crv ([INIT], [ORDER], [HINTS]) and the window
// logic's reading and writing of it, the description-file peeks, and the file names of signals.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "HintergrundArbeit.h"
#include "Kurvenfenster.h"
#include "KurvenfensterIntern.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Umrechnung.h"
#include "Zeitstempel.h"

namespace signale {

namespace {

using intern::EndungErsetzen;
using intern::OhneEndung;
using intern::TextGleichOhneFall;

constexpr const char* kInit = "INIT";
constexpr const char* kTrenner = "\xC2\xA7";  // the section sign, one byte in the file

// A value of [INIT]; nullopt when missing or empty.
std::optional<std::string> Wert(const std::string& crv, const char* schluessel) {
  // Returns nullopt both for a missing key and for a key stored with an empty value. Callers
  // therefore treat the two alike and keep the field's previous value, which is what lets an empty
  // LifeByte written by EinstellungenSammeln read back as "unchanged".
  std::string w = platform::ProfilLesen(kInit, schluessel, "", core::kIniPufferGroesse, crv);
  if (w.empty()) return std::nullopt;
  return w;
}

// Narrows the parsed int to unsigned, so a negative text such as "-1" comes back as a large value
// rather than being rejected.
std::uint32_t Zahl(const std::string& w) { return static_cast<std::uint32_t>(TextZuInt(w)); }

// A peek into a description file: the integer after the first line beginning with `praefix`.
int IniZeileLesen(const std::string& basisPfad, const char* praefix) {
  // The description file is the base path with its extension replaced by ".INI". A file that
  // cannot be opened yields 0, the same value as a stored 0, so callers cannot tell the two apart.
  std::ifstream datei(platform::PfadFinden(EndungErsetzen(basisPfad, ".INI")), std::ios::binary);
  if (!datei) return 0;
  const std::size_t n = std::char_traits<char>::length(praefix);
  std::string zeile;
  // Only the first 101 lines are looked at. Each line is cut to 100 characters before the prefix
  // is compared, so a prefix further along a long line is never found.
  for (int i = 0; i < 101 && std::getline(datei, zeile); ++i) {
    if (zeile.size() > 100) zeile.resize(100);
    // The prefix must start the line exactly, with case counted. For "DBNr=12" and prefix "DBNr=",
    // the number is parsed from "12" and the function returns 12.
    if (zeile.compare(0, n, praefix) == 0) return TextZuInt(zeile.substr(n));
  }
  return 0;
}

}  // namespace

// One record for the whole process, created on first use. Every window's EinstellungenLesen
// overwrites it from its own file, and every save writes it back, so the last window read or
// written decides its contents.
DauerAufzeichnung& ProzessDauerAufzeichnung() {
  static DauerAufzeichnung d;
  return d;
}

// Accepts only "MB" followed by a digit. The number is parsed from offset 2, so "MB12" gives 12,
// while "MB-1", "M12" and "MB" give -1. Anything above 63000, such as "MB70000", also gives -1.
// The result round-trips with the "MB" plus number that EinstellungenSammeln writes.
std::int32_t LifeByteAusText(const std::string& text) {
  if (text.size() < 3 || text[0] != 'M' || text[1] != 'B' ||
      !std::isdigit(static_cast<unsigned char>(text[2]))) {
    return -1;
  }
  long long n = std::strtoll(text.c_str() + 2, nullptr, 10);
  return (n < 0 || n > 63000) ? -1 : static_cast<std::int32_t>(n);
}

// Fills e from [INIT] in place: a key that is missing or empty leaves the field as the caller had
// it. SnapShotBereicheFileMitPfad is the exception, because it is read directly and becomes empty
// when absent.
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
  // Applied after reading, so a file holding 0, 1 or 2, or no key at all when the default is
  // lower, still ends with at least 3 ring buffers.
  if (e.iAnzahlRingSpeicher < 3) e.iAnzahlRingSpeicher = 3;
  flag("LifeByteAktiv", e.LifeByteAktiv);
  flag("ActivateSnapShot", e.ActivateSnapShot);
  flag("bKomprimierenDurchfuehren", e.bKomprimierenDurchfuehren);
  flag("NeueMeldungenZeigen", e.NeueMeldungenZeigen);
  // An unreadable value becomes -1 here rather than keeping the previous LifeByte.
  if (auto w = Wert(crv, "LifeByte")) e.LifeByte = LifeByteAusText(*w);
  if (auto w = Wert(crv, "VerschiebungHSignalMS")) e.VerschiebungHSignalMS = TextZuInt(*w);
  // The count sizes RingSpeicherDB before the per-index keys are read. Entries whose key is
  // missing stay 0. For a count of 3, the keys RingSpeicherDB0 to RingSpeicherDB2 are looked up.
  if (auto w = Wert(crv, "iAnzahlRingSpeicherOfflineAufzeichnung")) {
    std::uint32_t n = Zahl(*w);
    // A count of 0 (or text that parses to 0) is raised to 1 so that the vector is never left
    // empty by this branch.
    if (n == 0) n = 1;
    n = std::min<std::uint32_t>(n, 1000);  // a sane bound for a hand-edited file
    e.RingSpeicherDB.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string k = "RingSpeicherDB" + std::to_string(i);
      if (auto v = Wert(crv, k.c_str())) e.RingSpeicherDB[i] = Zahl(*v);
    }
  }
  // Keeps the invariant that RingSpeicherDB holds at least one entry even when the count key is
  // absent, which matches the at-least-one that EinstellungenSammeln writes.
  if (e.RingSpeicherDB.empty()) e.RingSpeicherDB.assign(1, 0);
  auto& dauer = ProzessDauerAufzeichnung();
  if (auto w = Wert(crv, "bDauerAufzeichnung")) dauer.an = TextZuInt(*w) != 0;
  // The time is a text such as "07:05", split by the core helpers into hour 7 and minute 5. It is
  // the same "%02d:%02d" form that EinstellungenSammeln produces.
  if (auto w = Wert(crv, "cUhrzeitDaueraufzeichnung")) {
    dauer.stunde = core::StundeAusZeitText(*w);
    dauer.minute = core::MinuteAusZeitText(*w);
  }
}

bool EinstellungenSchreiben(const std::string& crv, const KurvenfensterEinstellungen& e,
                            const KurvenfensterAnsichtsWerte& a) {
  std::error_code ec;
  // The folder is created first and any error is swallowed in ec. A failure then shows up only as
  // a false return from the write itself.
  std::filesystem::create_directories(platform::U_FilenameVonPfadEntfernen(crv), ec);
  // The writes are only collected into the batch here. Nothing reaches the file until Ausfuehren,
  // whose result is the return value.
  platform::ProfilStapel stapel(crv);
  EinstellungenSammeln(stapel, e, a);
  return stapel.Ausfuehren();
}

// Queues every [INIT] value of the window on the caller's batch without writing. This lets
// KurvenfensterIniSpeichern combine it with [ORDER] and [HINTS] in one replacement of the file.
void EinstellungenSammeln(platform::ProfilStapel& stapel, const KurvenfensterEinstellungen& e,
                          const KurvenfensterAnsichtsWerte& a) {
  auto s = [&](const char* k, const std::string& w) { stapel.Schreiben(kInit, k, w.c_str()); };
  auto u = [&](const char* k, std::uint32_t w) { s(k, std::to_string(w)); };
  auto b = [&](const char* k, bool w) { s(k, w ? "1" : "0"); };
  s("SnapShotBereicheFileMitPfad", e.SnapShotBereicheFileMitPfad);
  s("ca", "1");
  // Scaling is narrowed to float before formatting, so a double with more precision than float
  // does not read back exactly.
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
  // A LifeByte of -1 is written as an empty value. Wert turns that into nullopt on the next read,
  // so the reader leaves its LifeByte unchanged.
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
  // At least one ring entry is always written, matching the reader's minimum of one. Indices past
  // the vector's end, which only happens when it is empty, are written as 0.
  const std::size_t n = std::max<std::size_t>(e.RingSpeicherDB.size(), 1);
  u("iAnzahlRingSpeicherOfflineAufzeichnung", static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = "RingSpeicherDB" + std::to_string(i);
    u(k.c_str(), i < e.RingSpeicherDB.size() ? e.RingSpeicherDB[i] : 0);
  }
  const auto& dauer = ProzessDauerAufzeichnung();
  b("bDauerAufzeichnung", dauer.an);
  char uhr[16];
  // Formats the process-wide continuous-recording time. Hour 7 and minute 5 become "07:05", which
  // fits the 16-byte buffer with room to spare.
  std::snprintf(uhr, sizeof uhr, "%02d:%02d", dauer.stunde, dauer.minute);
  s("cUhrzeitDaueraufzeichnung", uhr);
  // Always written as 0, so after any save HinweiseLesen subtracts nothing from the stored hint
  // times. HinweiseSammeln writes zeitMs without adding an offset, which keeps the two consistent.
  s("BeschriftungsOffsetMS", "0");
}

bool ReihenfolgeSchreiben(const std::string& crv, const std::vector<std::string>& basisNamen) {
  platform::ProfilStapel stapel(crv);
  ReihenfolgeSammeln(stapel, basisNamen);
  return stapel.Ausfuehren();
}

void ReihenfolgeSammeln(platform::ProfilStapel& stapel, const std::vector<std::string>& basisNamen) {
  // Queued first with a null key and value, ahead of the numbered entries; HinweiseSammeln does
  // the same for [HINTS].
  stapel.Schreiben("ORDER", nullptr, nullptr);
  for (std::size_t i = 0; i < basisNamen.size(); ++i) {
    // Keys are the positions 0, 1, 2, ... and the values are the signal base names in window
    // order, as produced by KurvenBasisName.
    stapel.Schreiben("ORDER", std::to_string(i).c_str(), basisNamen[i].c_str());
  }
  // The marker is looked up in the file already on disk (stapel.Datei()), not in the pending
  // batch. The creation time in seconds is therefore stamped only while the file has no
  // CreateTicksNeu, normally on its first save.
  if (!Wert(stapel.Datei(), "CreateTicksNeu")) {
    stapel.Schreiben(kInit, "CreateTicks", std::to_string(core::JetztInSekunden()).c_str());
    stapel.Schreiben(kInit, "CreateTicksNeu", "1");
  }
}

// The offset in milliseconds that HinweiseLesen subtracts from each stored hint time. It is 0 when
// the key is missing, empty, or written by EinstellungenSammeln.
std::int32_t BeschriftungsOffset(const std::string& crv) {
  auto w = Wert(crv, "BeschriftungsOffsetMS");
  return w ? TextZuInt(*w) : 0;
}

std::vector<HinweisEintrag> HinweiseLesen(const std::string& crv) {
  std::vector<HinweisEintrag> r;
  const std::int32_t offset = BeschriftungsOffset(crv);
  // Reads Hint0, Hint1, ... in order and stops at the first missing or empty key, or once
  // kMaxHinweise entries are collected. A gap in the numbering therefore hides every later hint.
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
      // Fewer than four separators makes the entry malformed. The loop stops, and so do all hints
      // after it, not just this one.
      if (p == std::string::npos) break;
      teile.push_back(w.substr(von, p - von));
      // Advances past the whole separator, whatever its length in bytes.
      von = p + std::char_traits<char>::length(kTrenner);
    }
    if (teile.size() < 4) break;
    // Whatever follows the fourth separator is the text, taken as is. With fields "1500", "20",
    // "0", "255" and the rest "a<sep>b", the text is "a<sep>b".
    teile.push_back(w.substr(von));
    HinweisEintrag h;
    // The offset is subtracted in unsigned arithmetic. With stored "1500" and an offset of 500,
    // zeitMs becomes 1000.
    h.zeitMs = Zahl(teile[0]) - static_cast<std::uint32_t>(offset);
    h.top = TextZuInt(teile[1]);
    h.schriftFarbe = Zahl(teile[2]);
    h.farbe = Zahl(teile[3]);
    h.text = teile[4];
    r.push_back(std::move(h));
  }
  return r;
}

bool HinweiseSchreiben(const std::string& crv, const std::vector<HinweisEintrag>& hinweise) {
  platform::ProfilStapel stapel(crv);
  HinweiseSammeln(stapel, hinweise);
  return stapel.Ausfuehren();
}

// The keys are numbered from 0 without gaps, which is what HinweiseLesen needs to read every entry
// back. The text goes last, so a separator inside it does not shift the four numbers.
void HinweiseSammeln(platform::ProfilStapel& stapel, const std::vector<HinweisEintrag>& hinweise) {
  stapel.Schreiben("HINTS", nullptr, nullptr);
  for (std::size_t i = 0; i < hinweise.size(); ++i) {
    const auto& h = hinweise[i];
    const std::string k = "Hint" + std::to_string(i);
    const std::string w = std::to_string(h.zeitMs) + kTrenner + std::to_string(h.top) + kTrenner +
                          std::to_string(h.schriftFarbe) + kTrenner + std::to_string(h.farbe) + kTrenner +
                          h.text;
    stapel.Schreiben("HINTS", k.c_str(), w.c_str());
  }
}

// These three peek into the signal's description file for the values after "D=", "DBNr=" and
// "Small=", each 0 when absent.
int KurvenIniDatentypLesen(const std::string& p) { return IniZeileLesen(p, "D="); }
int KurvenIniDBNrLesen(const std::string& p) { return IniZeileLesen(p, "DBNr="); }
int KurvenIniKleinLesen(const std::string& p) { return IniZeileLesen(p, "Small="); }

// True only for a single plain file name: not empty, not "." or "..", and free of both slash kinds
// and NUL.
bool NameImOrdner(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The folder prefix is compared without case, and the remainder must be a single name under
// NameImOrdner. With folder "C:\a\", the path "C:\a\x.ini" passes, while "C:\a\b\x.ini" and
// "C:\a\" itself do not.
bool PfadImOrdner(const std::string& ordner, const std::string& pfad) {
  if (pfad.size() <= ordner.size() || !TextGleichOhneFall(pfad.substr(0, ordner.size()), ordner))
    return false;
  return NameImOrdner(pfad.substr(ordner.size()));
}

// The name under which a signal is listed in [ORDER]. A signal with a description file uses that
// file's name without extension. Otherwise an operand starting with 'D' gets a "DB<nr>_" prefix,
// so DBNr 10 and operand "DW4" give "DB10_DW4", and copy number 2 makes that "DB10_DW4(2)".
std::string KurvenBasisName(const GraphClass& k) {
  if (!k.IniPfad().empty()) return OhneEndung(platform::U_GetFilenameVonPfad(k.IniPfad()));
  std::string b = (!k.Operand.empty() && k.Operand[0] == 'D')
                      ? "DB" + std::to_string(k.DBNr) + "_" + k.Operand
                      : k.Operand;
  if (k.KopieNummer > 1) b += "(" + std::to_string(k.KopieNummer) + ")";
  return b;
}

// ---- KurvenfensterLogik: the settings file ------------------------------------------------------

bool KurvenfensterLogik::KurvenfensterIniLaden() {
  // Reads into einst_, so keys missing from the file keep the values einst_ already holds.
  EinstellungenLesen(crvPfad_, einst_);
  double s = einst_.Scaling;
  // Repairs a scale that cannot be drawn. 0 becomes 0.1, while a negative value, NaN or infinity
  // becomes 30.0 (NaN fails s > 0.0, and infinity fails isfinite).
  if (!(s > 0.0) || !std::isfinite(s)) s = s == 0.0 ? 0.1 : 30.0;
  daten_->ansicht.msProPixel = s;
  einst_.Scaling = s;
  daten_->ansicht.hintergrundVerschiebungMs = einst_.VerschiebungHSignalMS;
  // Always true, because a missing or unreadable file just leaves the defaults.
  return true;
}

bool KurvenfensterLogik::KurvenfensterIniSpeichern(bool nurKurven, std::string* fehlerDatei, bool nebenGui,
                                                   std::optional<platform::ProfilStapel> vorweg,
                                                   bool mitMinMax) {
  // Every file is tried, whatever failed before; the first failure is the one reported.
  bool ok = true;
  // Holds the errno of the first failure, restored at the end so that the caller's report can read
  // it. EIO stands in when the failing step left errno at 0.
  int fehler = 0;
  auto gescheitert = [&](const std::string& datei) {
    if (!ok) return;
    ok = false;
    fehler = errno != 0 ? errno : EIO;
    if (fehlerDatei) *fehlerDatei = datei;
  };
  std::error_code ec;
  // The folder error is ignored here; a missing folder surfaces as a failed write below.
  std::filesystem::create_directories(Ordner(), ec);
  // The settings file in one save: one replacement and one sync, however many sections change.
  platform::ProfilStapel stapel = vorweg ? std::move(*vorweg) : platform::ProfilStapel(crvPfad_);
  std::optional<std::vector<HinweisEintrag>> hinweise;
  // With nurKurven only the description files are written, and the settings file is replaced only
  // with whatever the caller's batch carried.
  if (!nurKurven) {
    einst_.Scaling = Skala();
    KurvenfensterAnsichtsWerte a{zeitCursorLinks, HorzScroll(), vertScroll};
    EinstellungenSammeln(stapel, einst_, a);
    std::vector<std::string> namen;
    for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i)
      namen.push_back(KurvenBasisName(*daten_->Kurve(i)));
    ReihenfolgeSammeln(stapel, namen);
    // nullopt means the display cannot give its labels now, and it is asked to save them itself
    // below. For TMDI_GraphForm that request writes nothing and succeeds.
    hinweise = anzeige_->Hinweise();
    if (hinweise) HinweiseSammeln(stapel, *hinweise);
  }
  errno = 0;
  // errno is cleared just before, so any errno seen afterwards was set by this write.
  const bool crvGeschrieben = stapel.Ausfuehren();
  if (!crvGeschrieben) gescheitert(crvPfad_);
  if (!nurKurven && !hinweise) {
    // A display that saves its labels itself.
    errno = 0;
    if (anzeige_->HinweiseSpeichern()) {
      // A successful label save re-arms HinweiseSichern, so the next failure there is reported
      // again.
      hinweisFehlerGemeldet_ = false;
    } else {
      gescheitert(crvPfad_);
    }
  } else if (!nurKurven && crvGeschrieben) {
    hinweisFehlerGemeldet_ = false;
  }
  // The description files, one sync each, go to the writer thread in signal order; their content
  // and names are settled here, on the GUI thread.
  using Art = BeschreibungsSchreiber::Art;
  std::vector<GraphClass*> mitExtremen;
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
    GraphClass* k = daten_->Kurve(i);
    // Each signal's content and file name come from its own batch. The extremes are added to it
    // only when mitMinMax is set and MinMaxDazu reports that it added them.
    platform::ProfilStapel stapel = k->IniAuftrag();
    const bool extreme = mitMinMax && k->MinMaxDazu(stapel);
    if (extreme) mitExtremen.push_back(k);
    // Queued in signal order. The writer thread performs the writes, and this loop only fills the
    // queue.
    schreiber_->Einreihen(std::move(stapel), Art::Ganz, extreme);
  }
  if (nebenGui) {
    // The waiting runs through core::ImHintergrund rather than directly on the calling thread.
    core::ImHintergrund([this] { schreiber_->Abwarten(); }, core::HintergrundArt::Vollenden);
  } else {
    schreiber_->Abwarten();
  }
  // Each result of a whole-file write is matched by path against the signals whose extremes went
  // along, telling each one whether its minimum and maximum are now on disk.
  for (const BeschreibungsSchreiber::Ergebnis& e : schreiber_->Abholen(Art::Ganz)) {
    for (GraphClass* k : mitExtremen) {
      if (k->IniPfad() == e.pfad) k->MinMaxGespeichert(e.ok);
    }
    if (e.ok) continue;
    // Sets errno to the writer's error code for that file before reporting it, so a first failure
    // coming from here keeps its own code.
    errno = e.fehler;
    gescheitert(e.pfad);
  }
  if (!ok) errno = fehler;
  return ok;
}

// Saves the labels on their own. A run of failures produces a single box: the flag stays set until
// a save succeeds.
bool KurvenfensterLogik::HinweiseSichern() {
  errno = 0;
  if (anzeige_->HinweiseSpeichern()) {
    hinweisFehlerGemeldet_ = false;
    return true;
  }
  // Captured at once, before anything else can change errno.
  const int fehler = errno;
  if (hinweisFehlerGemeldet_) return false;
  // Marked before the box: the window's timer keeps running while the box waits for the user.
  hinweisFehlerGemeldet_ = true;
  core::SpeicherFehlerMelden(crvPfad_, fehler);
  return false;
}

void KurvenfensterLogik::MinMaxSichern(const std::vector<GraphClass*>& kurven) {
  for (GraphClass* k : kurven) {
    // MinMaxAuftrag gives a batch only for signals with extremes to write; the others are skipped.
    if (auto stapel = k->MinMaxAuftrag()) schreiber_->Einreihen(std::move(*stapel), BeschreibungsSchreiber::Art::MinMax);
  }
  // Reports whatever minimum and maximum results the writer has ready at this point.
  MinMaxErgebnisseMelden();
}

void KurvenfensterLogik::MinMaxErgebnisseMelden() {
  const std::vector<BeschreibungsSchreiber::Ergebnis> ergebnisse =
      schreiber_->Abholen(BeschreibungsSchreiber::Art::MinMax);
  if (ergebnisse.empty()) return;
  // Taken in the order written: a spell of failures is under way while a signal of the window
  // failed at its last save, and only a failure that begins one is told.
  std::string datei;
  int fehler = 0;
  for (const BeschreibungsSchreiber::Ergebnis& e : ergebnisse) {
    // A signal may have left the window since it was handed in.
    GraphClass* k = nullptr;
    bool spell = false;
    for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) {
      GraphClass* kurve = daten_->Kurve(i);
      // The spell is checked across all signals still in the window, including the current one
      // before its own mark. A failure is therefore not told while any signal still carries the
      // not-saved state from an earlier step.
      spell = spell || kurve->MinMaxNichtGespeichert();
      if (kurve->IniPfad() == e.pfad) k = kurve;
    }
    // A result for a signal no longer in the window is dropped without marking or reporting.
    if (!k) continue;
    k->MinMaxGespeichert(e.ok);
    // Only the first new failure of this batch is kept, giving at most one box per call.
    if (!e.ok && !spell && datei.empty()) {
      datei = e.pfad;
      fehler = e.fehler;
    }
  }
  // Told once the signals are marked: the window's timer keeps running while the box waits.
  if (!datei.empty()) core::SpeicherFehlerMelden(datei, fehler);
}

bool KurvenfensterLogik::IniWertSchreiben(const std::string& schluessel, const std::string& wert) {
  std::error_code ec;
  // The folder is created first, errors ignored, so a single value can be written into a window
  // folder that does not exist yet.
  std::filesystem::create_directories(Ordner(), ec);
  return platform::ProfilSchreiben(kInit, schluessel.c_str(), wert.c_str(), crvPfad_);
}

std::string KurvenfensterLogik::IniWertLesen(const std::string& schluessel) const {
  // Returns an empty string for a missing key, with the same buffer size as the other [INIT]
  // reads.
  return platform::ProfilLesen(kInit, schluessel.c_str(), "", core::kIniPufferGroesse, crvPfad_);
}

}  // namespace signale
