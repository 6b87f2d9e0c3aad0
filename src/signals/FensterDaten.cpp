#include "FensterDaten.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "Befehle.h"
#include "Einstellungen.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Protokoll.h"
#include "WertSchreiber.h"

namespace signale {

void FensterRueckmeldung::SystemMeldung(int, const std::string&) {}
void FensterRueckmeldung::Signalton() {}
void FensterRueckmeldung::ZeitachseNeuZeichnen() {}
void FensterRueckmeldung::AufzeichnungsSekunden(std::uint32_t) {}
bool FensterRueckmeldung::FullDebug() const { return core::FullDebugAktiv(); }

FensterDaten::FensterDaten(std::string ordner, FensterRueckmeldung* rueckmeldung)
    : ordner_(std::move(ordner)),
      rueckmeldung_(rueckmeldung ? rueckmeldung : &standard_),
      globalerBuffer_(&core::Globals().iAufzeichnungsBuffer) {
  if (!ordner_.empty() && ordner_.back() != '/') ordner_ += '/';
}

FensterDaten::~FensterDaten() {
  HintergrundSchreibenBeenden();
  auto sperre = Sperren();
  kurven_.clear();
  hintergrund_.clear();
}

void FensterDaten::UmbauBeginnen() {
  auto sperre = Sperren();
  ++umbauTiefe_;
}

void FensterDaten::UmbauBeenden() {
  auto sperre = Sperren();
  if (umbauTiefe_ > 0) --umbauTiefe_;
}

bool FensterDaten::WirdUmgebaut() const {
  auto sperre = Sperren();
  return umbauTiefe_ > 0;
}

std::string FensterDaten::FlagsPfad() const { return platform::PfadFinden(ordner_ + "Flags.bin"); }

std::string FensterDaten::BereichePfad() const { return platform::PfadFinden(ordner_ + "bereiche.dat"); }

GraphClass* FensterDaten::KurveHinzufuegen(std::unique_ptr<GraphClass> kurve) {
  auto sperre = Sperren();
  GraphClass* k = kurve.get();
  (k->Hintergrund ? hintergrund_ : kurven_).push_back(std::move(kurve));
  return k;
}

namespace {

// Takes entry `index` out of `liste` (null when there is none).
std::unique_ptr<GraphClass> Entnehmen(std::vector<std::unique_ptr<GraphClass>>& liste, std::uint32_t index) {
  if (index >= liste.size()) return nullptr;
  auto k = std::move(liste[index]);
  liste.erase(liste.begin() + index);
  return k;
}

}  // namespace

std::unique_ptr<GraphClass> FensterDaten::KurveEntnehmen(std::uint32_t index) {
  auto sperre = Sperren();
  return Entnehmen(kurven_, index);
}

std::unique_ptr<GraphClass> FensterDaten::HintergrundEntnehmen(std::uint32_t index) {
  auto sperre = Sperren();
  return Entnehmen(hintergrund_, index);
}

void FensterDaten::KurveVerschieben(std::uint32_t ziel, std::uint32_t quelle) {
  auto sperre = Sperren();
  auto verschieben = [&](std::vector<std::unique_ptr<GraphClass>>& liste) {
    if (ziel >= liste.size() || quelle >= liste.size() || ziel == quelle) return;
    auto k = std::move(liste[quelle]);
    liste.erase(liste.begin() + quelle);
    liste.insert(liste.begin() + ziel, std::move(k));
  };
  const bool mitHintergrund = hintergrund_.size() == kurven_.size();
  verschieben(kurven_);
  if (mitHintergrund) verschieben(hintergrund_);
}

void FensterDaten::AlleKurvenEntfernen() {
  auto sperre = Sperren();
  kurven_.clear();
  bereiche_.Zuruecksetzen();
}

void FensterDaten::AlleHintergrundEntfernen() {
  auto sperre = Sperren();
  hintergrund_.clear();
}

int FensterDaten::HintergrundVersatzErmitteln(const std::string& operand, std::uint32_t kopieNummer,
                                              int unten) const {
  for (const auto& k : kurven_) {
    if (k->Operand == operand && k->KopieNummer == kopieNummer) {
      return k->KurvenInnenRechteck.bottom - unten + 1;
    }
  }
  return 0;
}

std::uint32_t FensterDaten::BereichAnzahl() const {
  auto sperre = Sperren();
  return bereiche_.Anzahl();
}

std::uint32_t FensterDaten::AngezeigterBereich() const {
  auto sperre = Sperren();
  return bereiche_.Angezeigt();
}

Bereich FensterDaten::BereichKopie(std::uint32_t index) const {
  auto sperre = Sperren();
  return index < bereiche_.Anzahl() ? bereiche_[index] : Bereich{};
}

bool FensterDaten::BereichHinzufuegen(std::uint32_t startMs, std::uint32_t ersterSatz) {
  auto sperre = Sperren();
  return BereichHinzufuegenGesperrt(startMs, ersterSatz);
}

bool FensterDaten::BereichHinzufuegenGesperrt(std::uint32_t startMs, std::uint32_t ersterSatz) {
  if (bereiche_.Anzahl() + 1 > kMaxBereiche) return false;
  // The stamp stays for whoever watches restructurings; no wait is needed after it, because
  // this runs with the lock held and the GUI reads the table only with the lock or in an Umbau.
  anfragen.umbauStempel = platform::TickMs();
  bereiche_.Anhaengen(Bereich{ersterSatz, 0, startMs});
  ansicht.horzScrollBereich = 1000;
  rueckmeldung_->ZeitachseNeuZeichnen();
  anfragen.umbauStempel = platform::TickMs();
  return true;
}

bool FensterDaten::BereichLaden(std::uint32_t index, bool minMaxNeu) {
  Umbau umbau(this);
  if (index >= bereiche_.Anzahl()) return false;
  bool ok = true;
  for (const auto& k : kurven_) {
    if (Aufzeichnung()) k->PufferSchreiben();
    if (!k->BereichNeuLaden(index, minMaxNeu)) {
      ok = false;
      break;
    }
  }
  if (!ok) return false;
  for (const auto& h : hintergrund_) h->BereichNeuLaden(index, minMaxNeu);
  auto sperre = Sperren();
  bereiche_.AngezeigtSetzen(index);
  return true;
}

void FensterDaten::HintergrundSchreibenStarten() {
  auto sperre = Sperren();
  if (schreiber_ || schreiberEndet_) return;
  uebergabe_.erlaubt.store(true, std::memory_order_relaxed);
  schreiber_ = std::make_shared<WertSchreiber>(
      [this](const void* kennung, WertSchreiber::Art art, int versuche) {
        GraphClass::SchreiberMeldung(*this, kennung, static_cast<int>(art), versuche);
      },
      [this] { return SchreibWiederholPause(); }, kurven_.size(), std::size_t{kSchreibGroesse} * kSatzGroesse);
}

void FensterDaten::HintergrundSchreibenBeenden() {
  std::shared_ptr<WertSchreiber> w;
  {
    auto sperre = Sperren();
    if (!schreiber_) return;
    // Until the writer has written what it holds, the storing thread keeps its samples in the
    // write buffers: a record written now would land before older ones.
    w = std::move(schreiber_);
    schreiberEndet_ = true;
    uebergabe_.erlaubt.store(false, std::memory_order_relaxed);
  }
  w->Beenden();
  auto sperre = Sperren();
  schreiberEndet_ = false;
  schreiberVerworfen_ += w->Verworfen();
}

void FensterDaten::UebergabeErlauben(bool an) {
  auto sperre = Sperren();
  uebergabe_.erlaubt.store(an, std::memory_order_relaxed);
}

bool FensterDaten::SchreibtImHintergrund() const {
  auto sperre = Sperren();
  return schreiber_ != nullptr;
}

bool FensterDaten::BereicheSpeichern() const {
  BereichsTabelle kopie;
  {
    auto sperre = Sperren();
    kopie = bereiche_;
  }
  return BereicheDateiSchreiben(BereichePfad(), kopie);
}

namespace {

// Records of the value file that the ranges must cover exactly; unknown without one.
std::uint32_t SatzAnzahlVon(const std::string& graPfad) {
  if (graPfad.empty()) return 0xFFFFFFFFu;
  auto groesse = DateiGroesse(graPfad);
  if (!groesse) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*groesse / kSatzGroesse, 0xFFFFFFFEu));
}

}  // namespace

bool FensterDaten::BereicheLaden() {
  const GraphClass* erste = ErsteKurve();
  const std::uint32_t saetze = SatzAnzahlVon(erste ? erste->GraPfad() : std::string());
  std::vector<Bereich> eintraege;
  const BereicheLesen r = BereicheDateiLesen(BereichePfad(), saetze, eintraege);
  Umbau umbau(this);
  if (r == BereicheLesen::Ok) {
    bereiche_.Ersetzen(std::move(eintraege));
  } else {
    bereiche_.Zuruecksetzen();
    if (r == BereicheLesen::Fehlt) bereiche_.Leeren();  // an empty table: rebuild
  }
  if (bereiche_.Anzahl() > 0 && bereiche_.Angezeigt() >= bereiche_.Anzahl()) {
    bereiche_.AngezeigtSetzen(bereiche_.Anzahl() - 1);
  }
  return r != BereicheLesen::Ungueltig;
}

bool FensterDaten::BereicheDateiVorhanden() const { return DateiGroesse(BereichePfad()).has_value(); }

std::uint32_t FensterDaten::BereicheDateiVersion() const {
  return signale::BereicheDateiVersion(BereichePfad());
}

bool FensterDaten::BereicheVorbereiten(GraphClass& kurve, const std::string& graPfad, bool neuAufbauen) {
  // The ranges follow the window's first signal: take its value file once it is open.
  GraphClass* erste = ErsteKurve();
  GraphClass* quelle = &kurve;
  std::string pfad = graPfad;
  if (erste && erste != &kurve && !erste->GraPfad().empty() && DateiGroesse(erste->GraPfad()).has_value()) {
    quelle = erste;
    pfad = erste->GraPfad();
  }
  if (!DateiGroesse(pfad)) return true;
  std::vector<Bereich> eintraege;
  // One read of bereiche.dat; a missing file, another version or a table that does not fit the
  // value file is rebuilt.
  const BereicheLesen r = neuAufbauen ? BereicheLesen::Ungueltig
                                      : BereicheDateiLesen(BereichePfad(), SatzAnzahlVon(pfad), eintraege);
  if (r == BereicheLesen::Ok) {
    Umbau umbau(this);
    bereiche_.Ersetzen(std::move(eintraege));
    if (bereiche_.Angezeigt() >= bereiche_.Anzahl()) {
      bereiche_.AngezeigtSetzen(bereiche_.Anzahl() - 1);
    }
    return true;
  }
  double mn = 0, mx = 0;
  if (!quelle->BereicheErmitteln(pfad, kMaxLadeSaetze, 86400000u, mn, mx)) return false;
  // The rebuilt table serves the window whether or not its file is written; a file that could not
  // be written is told as the window's other saves are, and the next load rebuilds it again.
  core::SpeichernOderMelden(BereichePfad(), [this] { return BereicheSpeichern(); });
  return true;
}

void FensterDaten::WertDateienAngleichen() {
  HintergrundSchreibenBeenden();
  auto sperre = Sperren();
  schreibVoll_ = false;
  schreibStau_ = false;
  kurzGemeldet_ = false;
  std::optional<std::uint64_t> gemeinsam;
  // Records the writer gave up count as samples the disk did not take.
  bool angleichen = schreiberVerworfen_ > 0;
  schreiberVerworfen_ = 0;
  for (const auto& k : kurven_) {
    angleichen = angleichen || k->SchreibAnzahl() > 0;  // samples the disk did not take
    if (k->GraPfad().empty()) continue;
    const auto groesse = DateiGroesse(platform::PfadFinden(k->GraPfad()));
    if (!groesse) {
      // A signal left out of the read cycle never got a file and holds nothing to cut; one whose
      // samples the disk never let into a file holds none of them, and the others keep as many.
      if (k->DateiSatzAnzahl() > 0 || k->SchreibAnzahl() > 0) {
        angleichen = true;
        gemeinsam = 0;
      }
      continue;
    }
    const std::uint64_t n = *groesse / kSatzGroesse;
    if (gemeinsam && *gemeinsam != n) angleichen = true;
    if (*groesse % kSatzGroesse != 0) angleichen = true;
    gemeinsam = gemeinsam ? std::min(*gemeinsam, n) : n;
  }
  if (!gemeinsam || !angleichen) return;
  SaetzeBehaltenGesperrt(static_cast<std::uint32_t>(std::min<std::uint64_t>(*gemeinsam, 0xFFFFFFFFu)));
}

std::uint32_t FensterDaten::WertDateiSaetze() const {
  std::optional<std::uint64_t> gemeinsam;
  for (const auto& k : kurven_) {
    if (k->GraPfad().empty()) continue;
    const auto groesse = DateiGroesse(platform::PfadFinden(k->GraPfad()));
    const std::uint64_t n = groesse ? *groesse / kSatzGroesse : 0;
    gemeinsam = gemeinsam ? std::min(*gemeinsam, n) : n;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(gemeinsam.value_or(0), 0xFFFFFFFFu));
}

void FensterDaten::WertDateienKuerzen(std::uint32_t saetze) {
  HintergrundSchreibenBeenden();
  auto sperre = Sperren();
  SaetzeBehaltenGesperrt(saetze);
}

void FensterDaten::SaetzeBehaltenGesperrt(std::uint32_t saetze) {
  for (const auto& k : kurven_) k->SaetzeBehalten(saetze);
  for (std::uint32_t i = 0; i < bereiche_.Anzahl(); ++i) {
    Bereich& b = bereiche_[i];
    b.SatzAnzahl = b.ErsterSatz >= saetze ? 0 : std::min(b.SatzAnzahl, saetze - b.ErsterSatz);
  }
  core::FehlerProtokoll("Value files cut back to " + std::to_string(saetze) + " records each.", ordner_.c_str());
}

void FensterDaten::WerteLoeschen(const std::vector<std::string>& graPfade) {
  Umbau umbau(this);
  for (const std::string& p : graPfade) std::remove(platform::PfadFinden(p).c_str());
  const std::string flags = FlagsPfad();
  if (DateiGroesse(flags)) std::remove(flags.c_str());
  for (const auto& k : kurven_) k->Zuruecksetzen();
  auto sperre = Sperren();
  bereiche_.Zuruecksetzen();
}

void FensterDaten::UebergabeEinarbeiten() const {
  // The lock is held; the cycles handed over belong to this object's own signals.
  GraphClass::UebergabeSpeichern(const_cast<FensterDaten&>(*this));
}

void FensterDaten::AufschubEinarbeiten() const {
  // The lock is held; the cycles put aside belong to this object's own buffers.
  GraphClass::AufschubSpeichern(const_cast<FensterDaten&>(*this));
}

bool FensterDaten::ZeitpunktSichtbar(std::uint32_t relMs) const {
  if (kurven_.empty()) return false;
  const std::uint32_t r =
      bereiche_.Angezeigt() < bereiche_.Anzahl() ? bereiche_[bereiche_.Angezeigt()].StartMs : 0;
  double skala = ansicht.msProPixel.load();
  if (!(skala > 0.0)) skala = 0.1;
  const double px = std::trunc((static_cast<double>(relMs) - static_cast<double>(r)) / skala);
  const double scroll = ansicht.horzScrollPos.load();
  return scroll <= px && px < scroll + ansicht.clientBreite.load() - 50;
}

}  // namespace signale
