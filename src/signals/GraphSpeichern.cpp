// GraphClass: storing samples, the queue, the write-buffer flush, gap marks and new ranges.
#include <algorithm>
#include <cmath>
#include <thread>

#include "GraDatei.h"
#include "GraphClass.h"
#include "Oberflaeche.h"
#include "Protokoll.h"
#include "Zeitstempel.h"

namespace signale {

namespace {

constexpr const char* kSchreibFehlerText = "Error writing into the test point file!";
constexpr int kTextKurzGeschrieben = 1559;
constexpr int kSchreibVersuche = 5;

bool IstZeitOperand(const std::string& operand) {
  return !operand.empty() && (operand[0] == 'T' || operand[0] == 'Z' || operand[0] == 'C');
}

}  // namespace

void GraphClass::WertHinzufuegen(std::uint32_t wert, std::uint32_t sekunden,
                                 std::uint16_t millisekunden) {
  if (!fenster_) return;
  std::vector<GraphClass*> nachholen;
  bool kurz = false;
  {
    auto sperre = fenster_->Sperren();
    WertHinzufuegenGesperrt(wert, sekunden, millisekunden);
    if (!fenster_->nachholen_.empty() || fenster_->kurzGeschrieben_) {
      nachholen.swap(fenster_->nachholen_);
      kurz = fenster_->kurzGeschrieben_;
      fenster_->kurzGeschrieben_ = false;
    }
  }
  // What is left of a failed flush runs without the lock: the retries sleep, and the box waits
  // for the user.
  for (GraphClass* k : nachholen) k->PufferSchreibenMitWiederholung(kSchreibVersuche - 1, true);
  if (kurz) core::FehlerMeldungNr(kTextKurzGeschrieben);
}

bool GraphClass::WertInWarteschlange(std::uint32_t wert, std::uint32_t sekunden,
                                     std::uint16_t millisekunden) {
  std::unique_lock<std::mutex> sperre;
  if (fenster_) sperre = fenster_->Sperren();
  return WertInWarteschlangeGesperrt(wert, sekunden, millisekunden);
}

bool GraphClass::WertInWarteschlangeGesperrt(std::uint32_t wert, std::uint32_t sekunden,
                                             std::uint16_t millisekunden) {
  if (warteAnzahl_ + 1 >= kWarteschlangeGroesse) return false;
  warteschlange_[warteAnzahl_++] = WarteEintrag{wert, sekunden, millisekunden, 0};
  return true;
}

void GraphClass::WarteschlangeAbarbeiten() {
  if (!fenster_) return;
  auto sperre = fenster_->Sperren();
  if (fenster_->umbauTiefe_ == 0) WarteschlangeAbarbeitenGesperrt();
}

void GraphClass::WarteschlangeAbarbeitenGesperrt() {
  const std::uint32_t n = warteAnzahl_;
  warteAnzahl_ = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const WarteEintrag e = warteschlange_[i];
    WertHinzufuegenGesperrt(e.wert, e.sekunden, e.millisekunden);
    if (e.marke != 0) MarkeSetzenGesperrt(e.marke);
    WertWeitergeben(e.wert);
  }
}

void GraphClass::MarkeSetzen(std::uint16_t marke) {
  std::unique_lock<std::mutex> sperre;
  if (fenster_) sperre = fenster_->Sperren();
  MarkeSetzenGesperrt(marke);
}

void GraphClass::MarkeSetzenGesperrt(std::uint16_t marke) {
  if (warteAnzahl_ > 0) {
    // The newest sample still waits in the queue; it takes the mark along.
    warteschlange_[warteAnzahl_ - 1].marke = marke;
    return;
  }
  if (fenster_ && fenster_->umbauTiefe_ > 0) return;
  if (schreibAnzahl_ > 0) {
    schreib_[schreibAnzahl_ - 1].Marke = marke;
  } else if (IstErsteKurve() && dateiSatzAnzahl_ > 0) {
    // Already written: put the mark on the record's entry in Flags.bin.
    FlagSetzen(fenster_->FlagsPfad(), dateiSatzAnzahl_ - 1, marke);
  }
  if (letzterInAnzeige_ && anzeigeAnzahl_ > 0) anzeige_[anzeigeAnzahl_ - 1].Marke = marke;
}

void GraphClass::WertHinzufuegenGesperrt(std::uint32_t v, std::uint32_t s, std::uint16_t m) {
  FensterDaten& f = *fenster_;
  if (!f.NimmtWerteAn()) return;
  if (IstZeitOperand(Operand)) v &= 0x3FFu;
  if (f.umbauTiefe_ > 0) {
    if (!WertInWarteschlangeGesperrt(v, s, m)) ++verworfen_;
    return;
  }
  if (warteAnzahl_ > 0) WarteschlangeAbarbeitenGesperrt();

  // The write buffer is full only while its value file cannot be written: one more attempt,
  // else the sample is lost (the buffer keeps the older ones for the next attempt).
  if (schreibAnzahl_ >= kSchreibGroesse) {
    if (SchreibVersuch() == Flush::NichtGeoeffnet) f.NachzuholendesVormerken(this);
    if (schreibAnzahl_ >= kSchreibGroesse) {
      ++verworfen_;
      return;
    }
  }

  BereichsTabelle& tab = f.bereiche_;
  const bool pause = IstPause(s);
  if (pause) {
    if (pauseGespeichert_) return;
    if (anzeigeAnzahl_ == 0 && tab.Angezeigt() == 0) return;
    pauseGespeichert_ = true;
  } else {
    pauseGespeichert_ = false;
  }
  letzterRohwert_ = v;
  if (s == 0) s = core::JetztInSekunden(m);
  if (startSekunden_ == 0 && !pause) {
    startSekunden_ = s;
    startMs_ = m;
  }

  const std::uint32_t r = pause ? kKeineRelZeit : RelativeZeit(s, m, startSekunden_, startMs_);
  schreib_[schreibAnzahl_] = Messpunkt{s, m, v, r, kMarkeKeine};
  letzteRelZeit_ = r;
  if (!pause) letzteEchteRelZeit_ = r;

  const std::uint32_t c = UmrechnungsDaten().Umrechnen(v);
  const bool neuester = tab.NeuesterAngezeigt();
  letzterInAnzeige_ = false;
  if (neuester) {
    // Only the first signal opens ranges; any other one stops filling its display buffer when
    // it is full (its samples still go to the value file).
    if (anzeigeAnzahl_ < kAnzeigeGroesse) {
      anzeige_[anzeigeAnzahl_] = Messpunkt{s, m, c, r, kMarkeKeine};
      ++anzeigeAnzahl_;
      letzterInAnzeige_ = true;
      if (anzeigeAnzahl_ + 1 >= kAnzeigeGroesse) f.Rueckmeldung().Signalton();
    }
    if (!(D == kTypBool && IstKlein()) && f.Beobachten() && f.AufzeichnungsModus() != 1 &&
        f.anfragen.wertTextIndex.load() < 0 && anzeigeAnzahl_ > 0) {
      f.anfragen.wertTextIndex = static_cast<std::int64_t>(anzeigeAnzahl_) - 1;
    }
  }
  ++schreibAnzahl_;

  const bool statistikGeaendert = !pause && StatistikAufnehmen(c);

  const bool erste = IstErsteKurve();
  if (erste && tab.Anzahl() > 0) {
    Bereich& letzter = tab.Letzter();
    letzter.SatzAnzahl = tab.Anzahl() == 1 ? anzeigeAnzahl_
                                           : dateiSatzAnzahl_ + schreibAnzahl_ - letzter.ErsterSatz;
  }
  if (!pause) DauerSetzen(r / 1000u);
  if (erste && !pause && schreibAnzahl_ > 50) LueckenPruefen();
  if (erste && neuester) {
    const double w = ZeitachsenBreite(f.ansicht.msProPixel.load(), true);
    const int breite = w >= 2e9 ? 2000000000 : static_cast<int>(w);
    if (breite + 1000 > f.ansicht.horzScrollBereich.load()) {
      f.ansicht.horzScrollBereich = breite + 1000;
    }
  }
  if (erste && NeuerBereichNoetig()) NeuenBereichOeffnen();

  const bool neuesterNachher = tab.NeuesterAngezeigt();
  if ((neuesterNachher && f.ZeitpunktSichtbar(letzteRelZeit_)) || statistikGeaendert) {
    NeueDaten = true;
  }
  if (statistikGeaendert || anzeigeAnzahl_ < 5) KomplettNeuZeichnen = true;

  if (schreibAnzahl_ >= f.AufzeichnungsBuffer()) {
    if (SchreibVersuch() == Flush::NichtGeoeffnet) f.NachzuholendesVormerken(this);
  }
}

bool GraphClass::StatistikAufnehmen(std::uint32_t c) {
  const std::uint32_t typ = AnzeigeTyp();
  bool geaendert = false;
  const bool erster = anzeigeAnzahl_ == 1 && fenster_ && fenster_->bereiche_.Anzahl() == 1;
  auto aufnehmen = [&](auto wert, auto& mn, auto& mx) {
    if (erster) {
      mn = mx = wert;
      return;
    }
    if (wert > mx) {
      mx = wert;
      geaendert = true;
    }
    if (wert < mn) {
      mn = wert;
      geaendert = true;
    }
  };
  switch (typ) {
    case kTypBool:
      MinWert = 0;
      MaxWert = 1;
      break;
    case kTypByte:
    case kTypWord:
    case kTypDint:
      aufnehmen(static_cast<std::int32_t>(c), MinWert, MaxWert);
      break;
    case kTypInt:
      aufnehmen(static_cast<std::int32_t>(static_cast<std::int16_t>(c & 0xFFFFu)), MinWert,
                MaxWert);
      break;
    case kTypDword:
      aufnehmen(c, MinWertU, MaxWertU);
      break;
    case kTypFloat: {
      const float x = BitsZuFloat(c);
      // A value that is not a number leaves minimum and maximum as they were.
      if (!std::isnan(x)) aufnehmen(static_cast<double>(x), MinWertF, MaxWertF);
      break;
    }
    default:
      break;
  }
  if (!YAuto) YGrenzenAnwenden();
  return geaendert;
}

void GraphClass::YGrenzenAnwenden() {
  switch (AnzeigeTyp()) {
    case kTypDword:
      MinWertU = DoubleZuUInt32(YMin);
      MaxWertU = DoubleZuUInt32(YMax);
      break;
    case kTypFloat:
      MinWertF = YMin;
      MaxWertF = YMax;
      break;
    default:
      MinWert = DoubleZuInt32(YMin);
      MaxWert = DoubleZuInt32(YMax);
      break;
  }
}

void GraphClass::DauerSetzen(std::uint32_t sekunden) {
  if (sekunden == dauerSekunden_ && !dauerText_.empty()) return;
  dauerSekunden_ = sekunden;
  core::SekundenZuDauerText(dauerText_, sekunden);
  if (IstErsteKurve()) fenster_->Rueckmeldung().AufzeichnungsSekunden(sekunden);
}

void GraphClass::LueckenPruefen() {
  const std::uint32_t n = schreibAnzahl_;
  Messpunkt& a = schreib_[n - 1];
  Messpunkt& b = schreib_[n - 2];
  const Messpunkt& z = schreib_[n - 50];
  // A pause explains the gap after it; and pause markers have no time to measure by.
  if (IstPause(b.Sekunden) || IstPause(z.Sekunden)) return;
  const std::uint32_t ta = SatzZeitMs(a.Sekunden, a.Millisekunden);
  const std::uint32_t tb = SatzZeitMs(b.Sekunden, b.Millisekunden);
  const std::uint32_t tz = SatzZeitMs(z.Sekunden, z.Millisekunden);
  const std::uint64_t mittel = (ta - tz) / 50u;
  const std::uint32_t letzte = ta - tb;
  if (!(letzte > 20 * mittel && letzte > 3000)) return;
  a.Marke = kMarkeLuecke;
  b.Marke = kMarkeLuecke;
  if (!letzterInAnzeige_) return;
  int markiert = 0;
  for (std::uint32_t i = anzeigeAnzahl_; i > 0 && markiert < 2; --i) {
    if (IstPause(anzeige_[i - 1].Sekunden)) continue;
    anzeige_[i - 1].Marke = kMarkeLuecke;
    ++markiert;
  }
}

bool GraphClass::NeuerBereichNoetig() const {
  if (!fenster_) return false;
  const BereichsTabelle& tab = fenster_->bereiche_;
  if (tab.NeuesterAngezeigt()) return anzeigeAnzahl_ + kNeuerBereichReserve >= kAnzeigeGroesse;
  return tab.Letzter().SatzAnzahl + kAeltererBereichReserve > kAnzeigeGroesse;
}

void GraphClass::NeuenBereichOeffnen() {
  FensterDaten& f = *fenster_;
  BereichsTabelle& tab = f.bereiche_;
  // A full table keeps storing into its last range; flushing for a range that cannot be added
  // would only cost a file access per sample.
  if (tab.Anzahl() + 1 > kMaxBereiche) return;
  const bool debug = f.Rueckmeldung().FullDebug();
  if (debug) core::FehlerProtokoll("Create new area [Begin]");
  for (const auto& k : f.kurven_) {
    if (k->schreibAnzahl_ > 0 && k->SchreibVersuch() == Flush::NichtGeoeffnet) {
      f.NachzuholendesVormerken(k.get());
    }
  }
  const Bereich& letzter = tab.Letzter();
  // The start is the newest sample's time; a pause marker has none, so the one before it counts.
  f.BereichHinzufuegenGesperrt(letzteEchteRelZeit_, letzter.ErsterSatz + letzter.SatzAnzahl);
  if (!f.Beobachten()) f.anfragen.horzScrollBereich = true;
  if (debug) core::FehlerProtokoll("Create new area [End]");
}

GraphClass::Flush GraphClass::SchreibVersuch() {
  if (graPfad_.empty()) DateinamenAusOperand();
  const std::uint32_t n = schreibAnzahl_;
  kodiert_.resize(std::size_t{n} * kSatzGroesse);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Messpunkt& p = schreib_[i];
    GraSatzKodieren(GraSatz{p.Sekunden, p.Millisekunden, p.Wert},
                    kodiert_.data() + std::size_t{i} * kSatzGroesse);
  }
  const AnhaengeErgebnis e = GraSaetzeAnhaengen(graPfad_, kodiert_.data(), n);
  if (e.ergebnis == SchreibErgebnis::NichtGeoeffnet) return Flush::NichtGeoeffnet;
  bool kurz = e.ergebnis == SchreibErgebnis::Kurz;
  if (IstErsteKurve()) {
    marken_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) marken_[i] = schreib_[i].Marke;
    // One mark per record that reached the value file, no more, no fewer.
    const auto geschrieben = static_cast<std::uint32_t>(e.geschrieben);
    if (FlagsAnhaengen(fenster_->FlagsPfad(), e.saetzeVorher, marken_.data(), geschrieben) !=
        SchreibErgebnis::Ok) {
      kurz = true;
    }
  }
  schreibAnzahl_ = 0;
  const std::uint64_t gesamt = e.saetzeVorher + e.geschrieben;
  dateiSatzAnzahl_ = gesamt > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(gesamt);
  if (kurz) {
    if (fenster_) fenster_->KurzesSchreibenVormerken();
    return Flush::Kurz;
  }
  return Flush::Ok;
}

void GraphClass::SchreibFehlerMelden() {
  meldungsText_ = kSchreibFehlerText;
  if (fenster_) fenster_->Rueckmeldung().SystemMeldung(0, meldungsText_);
}

bool GraphClass::PufferSchreiben() {
  Flush r;
  {
    std::unique_lock<std::mutex> sperre;
    if (fenster_) sperre = fenster_->Sperren();
    r = SchreibVersuch();
  }
  bool ok = r == Flush::Ok;
  if (r == Flush::NichtGeoeffnet) ok = PufferSchreibenMitWiederholung(kSchreibVersuche - 1, false);
  if (fenster_) {
    bool kurz = false;
    {
      auto sperre = fenster_->Sperren();
      kurz = fenster_->kurzGeschrieben_;
      fenster_->kurzGeschrieben_ = false;
    }
    if (kurz) core::FehlerMeldungNr(kTextKurzGeschrieben);
  }
  return ok;
}

bool GraphClass::PufferSchreibenMitWiederholung(int versuche, bool vomSpeicherpfad) {
  for (int i = 0; i < versuche; ++i) {
    if (fenster_) fenster_->Rueckmeldung().Signalton();
    std::this_thread::sleep_for(fenster_ ? fenster_->SchreibWiederholPause()
                                         : std::chrono::milliseconds(200));
    std::unique_lock<std::mutex> sperre;
    if (fenster_) sperre = fenster_->Sperren();
    // While the window restructures, the storing thread leaves the buffers alone; the samples
    // stay and the next sample after it tries again.
    if (vomSpeicherpfad && fenster_ && fenster_->umbauTiefe_ > 0) return false;
    if (vomSpeicherpfad && schreibAnzahl_ == 0) return true;  // written meanwhile
    const Flush r = SchreibVersuch();
    if (r != Flush::NichtGeoeffnet) return r == Flush::Ok;
  }
  std::unique_lock<std::mutex> sperre;
  if (fenster_) sperre = fenster_->Sperren();
  SchreibFehlerMelden();
  return false;
}

}  // namespace signale
