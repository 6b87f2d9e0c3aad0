// The signal window's logic: construction and the signals of the window (opening, creating,
// deleting, moving, laying out, selecting, re-addressing, taking in a value file).
#include "Kurvenfenster.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Abbruch.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "GraDatei.h"
#include "HintergrundArbeit.h"
#include "KurveUebernehmen.h"
#include "KurvenfensterIntern.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "Sprachen.h"

namespace signale {

namespace {

using intern::EndungErsetzen;
using intern::OhneEndung;
using intern::TextGleichOhneFall;

void DateiEntfernen(const std::string& pfad) {
  if (!pfad.empty()) std::remove(platform::PfadFinden(pfad).c_str());
}

}  // namespace

// ---- KurvenfensterLogik ------------------------------------------------------------------------

KurvenfensterLogik::KurvenfensterLogik(const std::string& crvPfad, FensterRueckmeldung* rueck,
                                       KurvenfensterAnzeige* anzeige)
    : rueck_(rueck),
      anzeige_(anzeige ? anzeige : &standardAnzeige_),
      crvPfad_(crvPfad),
      daten_(std::make_unique<FensterDaten>(platform::U_FilenameVonPfadEntfernen(crvPfad), rueck)),
      tick_([] { return platform::TickMs(); }),
      // A description file takes the minimum and maximum that follow a recording at most every
      // 5 s; the stop's save and every wait for the writes (closing, renaming) take the last ones.
      schreiber_(std::make_unique<BeschreibungsSchreiber>([] { return core::ProgrammEndeAngefordert(); },
                                                          std::chrono::seconds(5))) {
  daten_->ansicht.msProPixel = einst_.Scaling;
}

KurvenfensterLogik::~KurvenfensterLogik() = default;

std::string KurvenfensterLogik::Name() const {
  std::string ordner = Ordner();
  core::BackslashEntfernen(ordner);
  return platform::U_GetFilenameVonPfad(ordner);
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
  // A signal it replaces leaves with its files: nothing still to be written may bring one back.
  BeschreibungenAbwarten();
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
  // The signal is in the window whatever the order file makes of it; a failed save is told.
  core::SpeichernOderMelden(crvPfad_, [&] { return ReihenfolgeSchreiben(crvPfad_, namen); });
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
  // A value file left by a crash or a power loss may end in blocks of zeros that never held data:
  // they are cut before anything reads the file, so that no range, sample or time span shows them.
  if (!Aufzeichnend() && platform::U_DateiVorhanden(gra)) {
    const auto vorher = DateiGroesse(gra);
    const auto nachher = NullEndeAbschneiden(gra);
    if (vorher && nachher && *nachher < *vorher) {
      core::FehlerProtokoll(name + ": " + std::to_string(*vorher - *nachher) +
                                " bytes of zeros cut from the end of the value file.",
                            Name().c_str());
    }
  }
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
  // A description file still to be written would come back after the delete.
  BeschreibungenAbwarten();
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
  BeschreibungenAbwarten();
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
    BeschreibungenAbwarten();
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
  // The old description file takes what is still to be written before it is renamed.
  BeschreibungenAbwarten();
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
  k->IniSpeichernOderMelden();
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
  // One box for the command, however many description files (and the properties dialog's) fail.
  core::SpeicherFehlerSammeln sammeln;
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
    k->IniSpeichernOderMelden();
    neu.push_back(k);
    anzeige_->KurvenGeaendert();
  }
  for (std::size_t i = 1; i < neu.size(); ++i) {
    neu[i]->EinstellungenKopieren(*neu[0]);
    neu[i]->IniSpeichernOderMelden();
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
  {
    core::SpeicherFehlerSammeln sammeln;
    k.IniSpeichernOderMelden();
    for (std::uint32_t i = 0; i < daten_->HintergrundAnzahl(); ++i) {
      GraphClass* h = daten_->Hintergrundkurve(i);
      if (h->KurvenRechteck.top != k.KurvenRechteck.top) continue;
      h->SetKlein(k.Small);
      h->IniSpeichernOderMelden();
      break;
    }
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

}  // namespace signale
