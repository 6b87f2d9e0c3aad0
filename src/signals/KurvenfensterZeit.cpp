// The signal window's time: the arithmetic of cursors, time axes and the range bar, and the window
// logic's range navigation, time scale, scrolling and paging, going to a time or a mark, observe
// mode and the snapshot markers' times.
#include <algorithm>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "GraDatei.h"
#include "Kurvenfenster.h"
#include "KurvenfensterIntern.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Zeitstempel.h"

namespace signale {

using intern::EndungErsetzen;

// ---- Time arithmetic ---------------------------------------------------------------------------

std::uint32_t ZeitAmZeitCursorRechnen(int links, int breite, int scroll, double skala, std::uint32_t r) {
  // The cursor's middle column is taken in content pixels, with the scroll added before the clamp
  // at kDatenLinks. It is turned into milliseconds by the scale (ms per pixel, truncated) and
  // offset by the range start r. For example, a column 40 pixels past kDatenLinks at scale 2.5 and
  // r 1000 gives 1000 + 100 = 1100 ms.
  const int x = links + breite / 2 - 1 + scroll;
  return static_cast<std::uint32_t>(
             static_cast<std::int64_t>((x < kDatenLinks ? 0 : x - kDatenLinks) * skala)) +
         r;
}

// Unlike the time cursor, the scroll is added after the clamp. A cursor standing left of the data
// area therefore reads the time at the view's left edge, r + scroll * skala.
std::uint32_t ZeitAmDifferenzCursorRechnen(int links, int breite, int scroll, double skala, std::uint32_t r) {
  const int x = links + breite / 2 - 1;
  return static_cast<std::uint32_t>(
             static_cast<std::int64_t>(((x < kDatenLinks ? 0 : x - kDatenLinks) + scroll) * skala)) +
         r;
}

// Only with more than 50 samples and a scale finer than 10 ms per pixel: if the mean sampling
// interval of the first 50 samples would put neighbours more than 30 pixels apart, the scale is
// coarsened to exactly 30 pixels per interval. For example, a 600 ms interval at scale 1 spans 600
// pixels, so the scale becomes 20.
double SkalierungKorrigieren(double skala, const Messpunkt* puffer, std::uint32_t anzahl) {
  if (puffer && anzahl > 50 && skala < 10.0) {
    // Differences between neighbouring real samples among the first 50; a pause marker (and the
    // step from the sample before it to the one after it) is no sampling interval.
    std::uint64_t summe = 0;
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i < 50; ++i) {
      // Pairs that touch a pause marker are skipped and do not count toward n.
      if (IstPause(puffer[i].Sekunden) || IstPause(puffer[i - 1].Sekunden)) continue;
      // A backward step is skipped, since the unsigned difference would wrap to a huge interval.
      if (puffer[i].RelZeit < puffer[i - 1].RelZeit) continue;
      summe += puffer[i].RelZeit - puffer[i - 1].RelZeit;
      ++n;
    }
    if (n > 0) {
      const std::uint64_t m = summe / n;
      // The pixel spacing of one mean interval at the requested scale, truncated.
      if (static_cast<std::uint64_t>(static_cast<double>(m) / skala) > 30) {
        skala = static_cast<double>(m) * (1.0 / 30);
      }
    }
  }
  // A zero scale becomes 0.1, because callers divide by the scale.
  if (skala == 0.0) skala = 0.1;
  return skala;
}

// The bar runs from l - 30 across w = clientBreite - (l - 30) pixels, in an 8-pixel strip above
// the bottom. The block is w / anzahl wide (at least 10) and sits in proportion to the shown
// range. For example, l 130, client width 1100, 4 ranges and range 2 shown give outer 100..1097,
// block width 250 and block left 602.
BereichsBalken BereichsBalkenRechnen(int l, int clientBreite, int hoehe, std::uint32_t anzahl,
                                     std::uint32_t angezeigt) {
  BereichsBalken b;
  // No ranges counts as one, so the divisions below stay defined.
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

// Maps a click inside the strip linearly from l to the client width onto a range index, and
// returns -1 outside the strip or when the width leaves no room. For example, l 130, width 1130, 4
// ranges and x 630 give 4 * 500 / 1000 = 2.
int BereichsBalkenTreffer(int x, int y, int l, int clientBreite, int hoehe, std::uint32_t anzahl) {
  if (y < hoehe - 10 || y > hoehe - 2 || x < l || x >= clientBreite || clientBreite <= l) return -1;
  return static_cast<int>(static_cast<std::int64_t>(anzahl) * (x - l) / (clientBreite - l));
}

// A tick every 10 pixels from x0 up to the client width, at most 1000 of them. Every fifth tick is
// long and carries the time r + (10 * i + scroll) * skala. Ticks with i a multiple of 20 (every
// fourth long one) also carry the date. Long ticks alternate between the two text rows; for
// example, i = 20 is the fifth long tick, so it goes to row 0 with its date.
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

// Overlap is tracked per text row: a text fits only if it starts at or after the right end of the
// last text accepted in that row, and then it claims up to its own right end.
bool AchsenTextFrei(int links, int rechts, int& belegtBis) {
  if (links < belegtBis) return false;
  belegtBis = rechts;
  return true;
}

// Each long tick's text is centred on the tick. Texts that would overlap the previous text in the
// same row are dropped; both rows start free at the smallest int, so the first text of each row
// always fits.
std::vector<AchsenText> AchsenTexte(const std::vector<ZeitachsenTick>& ticks, const std::array<int, 2>& ende,
                                    int zeile0, int zeile1,
                                    const std::function<std::string(const ZeitachsenTick&)>& text,
                                    const std::function<std::string(const ZeitachsenTick&)>& uhrzeit,
                                    const std::function<int(const std::string&)>& textBreite) {
  std::vector<AchsenText> r;
  int belegtBis[2] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  std::string letzteUhrzeit;
  for (const ZeitachsenTick& t : ticks) {
    if (!t.lang) continue;
    const std::string q = text(t);
    const int w = textBreite(q);
    const int links = t.x - w / 2;
    std::string u;
    if (uhrzeit) {
      u = uhrzeit(t);
      // Only when a clock-time function is given: a text running past its row's end is dropped,
      // and so is one whose clock time repeats the last placed one, as happens when several ticks
      // fall in the same second.
      if (links + w > ende[t.textZeile & 1] || (!letzteUhrzeit.empty() && u == letzteUhrzeit)) continue;
    }
    if (!AchsenTextFrei(links, links + w, belegtBis[t.textZeile & 1])) continue;
    // The last clock time moves on only with a text that is actually placed.
    if (uhrzeit) letzteUhrzeit = u;
    r.push_back({links, t.textZeile == 0 ? zeile0 : zeile1, q});
  }
  return r;
}

// The two factors of each kind undo each other: 0.36 * 25/9 = 1 and 0.5 * 2 = 1, so going small
// and back restores a label's place.
double HinweisSkalierFaktor(bool istBool, bool jetztKlein) {
  if (jetztKlein) return istBool ? 0.36 : 0.5;
  return istBool ? 25.0 / 9.0 : 2.0;
}

// The distance from the band top to the label's lower edge is scaled, and the top is put back by
// the label's height. For example, band top 100, distance 40, height 20 and factor 0.5 give 100 +
// 30 - 20 = 110.
int HinweisTopSkaliert(int bandOben, int abstand, int hoehe, double faktor) {
  return bandOben + static_cast<int>((abstand + hoehe) * faktor) - hoehe;
}

// The name holds a date before its first '_' (year-month-day) and up to 11 characters of time
// after it (hour-minute-second-hundredths, split at '-'). Any name with an underscore is accepted.
// For example, time "12-30-05-42" in the start's second with a start at 100 ms gives 420 - 100 =
// 320 ms.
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

// ---- Ranges ------------------------------------------------------------------------------------

std::uint32_t KurvenfensterLogik::BereichStart() const {
  // Without ranges, or with a shown index past the list, the range start is 0.
  auto sperre = daten_->Sperren();
  const auto& t = daten_->Bereiche();
  return t.Angezeigt() < t.Anzahl() ? t[t.Angezeigt()].StartMs : 0;
}

// Only the lower bound is kept here; the upper one is left to callers that clamp with
// HorzScrollMaximum.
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
  // Widths at or above kMaxScrollBereich are capped there, so the value fits an int.
  daten_->ansicht.horzScrollBereich = breite >= kMaxScrollBereich ? kMaxScrollBereich : static_cast<int>(breite);
}

int KurvenfensterLogik::HorzScrollMaximum() const {
  // The last position that still fills a page of ClientBreite() - kSeitenRand pixels. For example,
  // a range 5000 pixels wide with a 900-pixel page gives 4100; a range narrower than a page gives
  // 0.
  return std::max(0, HorzBereich() - (ClientBreite() - kSeitenRand));
}

bool KurvenfensterLogik::BereichLaden(std::uint32_t index, bool minMaxNeu) {
  // The labels as they are go to the settings file before the range changes (a box for a failure
  // comes before the hourglass goes on).
  HinweiseSichern();
  core::SanduhrAn();
  const bool ok = daten_->BereichLaden(index, minMaxNeu);
  // The scroll range and the labels follow the new range only when it loaded; on failure they keep
  // the old one.
  if (ok) {
    HorzBereichNeu();
    anzeige_->HinweisePositionieren();
  }
  core::SanduhrAus();
  return ok;
}

// Going forward starts the new range at its left edge and going back starts at its last page, so
// paging runs on without a gap. An index past the last range only scrolls to the last page, using
// the page bound taken before anything changed. The time axes are repainted only when the shown
// range really changed.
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

// On the last range this asks for a range one past the end, which BereichAnzeigen turns into a
// scroll to the last page.
void KurvenfensterLogik::NextBereich() { BereichAnzeigen(daten_->AngezeigterBereich() + 1); }

void KurvenfensterLogik::PriorBereich() {
  const std::uint32_t b = daten_->AngezeigterBereich();
  // Already at the first range: the view goes to its start with a beep instead of loading.
  if (b == 0) {
    HorzScrollSetzen(0);
    anzeige_->Signalton();
    anzeige_->FlaechenNeuZeichnen();
    return;
  }
  BereichAnzeigen(b - 1);
}

void KurvenfensterLogik::LastBereich() {
  // At least 1, so n - 1 cannot wrap when there are no ranges; already on the last range, the view
  // goes to its last page with a beep.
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
  // Already at the first range: the view goes to its left edge with a beep.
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
  // A miss or a click on the shown range changes nothing and returns false; true only after a new
  // range was loaded.
  if (b < 0 || static_cast<std::uint32_t>(b) == daten_->AngezeigterBereich()) return false;
  if (!BereichLaden(static_cast<std::uint32_t>(b))) return false;
  HorzScrollSetzen(0);
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return true;
}

bool KurvenfensterLogik::KurveninhaltLoeschen(bool fragen) {
  // With fragen set, the user must answer yes to text 1183.
  if (fragen && core::JaNeinFrageNr(1183) != core::kIdYes) return false;
  // The value files of every description file of the folder (the names of the signals as the
  // loader lists them: only files directly inside the window folder).
  std::vector<std::string> gras;
  core::TTarvoDirectorySearch dateien(Ordner(), "INI");
  dateien.Suchen();
  for (int i = 0; i < dateien.Anzahl(); ++i) {
    if (dateien.IstVerzeichnis(i)) continue;
    // The .INI extension is swapped for .GRA; a path such as "x/a.INI" becomes "x/a.GRA".
    gras.push_back(EndungErsetzen(dateien.GetPfad(i), ".GRA"));
  }
  // The loaded curves' own value files are added as well, so a path may appear twice in the list.
  for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) gras.push_back(daten_->Kurve(i)->GraPfad());
  daten_->WerteLoeschen(gras);
  HorzScrollSetzen(0);
  // Index 0 makes the next jump to a mark start again from the cursor's time.
  markenIndex_ = 0;
  anzeige_->AlleHinweiseLoeschen();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  return true;
}

// ---- Time axis ---------------------------------------------------------------------------------

void KurvenfensterLogik::SkalierungSetzen(double skala) {
  const GraphClass* erste = daten_->ErsteKurve();
  // With a curve the scale is corrected against its loaded samples under the lock; without one
  // only a zero scale is replaced.
  if (erste) {
    auto sperre = daten_->Sperren();
    skala = SkalierungKorrigieren(skala, erste->Anzeigepuffer(), erste->AnzeigeAnzahl());
  } else if (skala == 0.0) {
    skala = 0.1;
  }
  daten_->ansicht.msProPixel = skala;
  einst_.Scaling = skala;
  // The scroll range depends on the scale, so it is recomputed after the scale is stored in both
  // the view and the settings.
  HorzBereichNeu();
  anzeige_->FlaechenNeuZeichnen();
}

void KurvenfensterLogik::ZeitachseSkalierungAnwenden(std::uint32_t behaltenMs, double skala) {
  // Before the first paint, and without any curve (with a beep), nothing changes.
  if (vorErstemZeichnen) return;
  const GraphClass* erste = daten_->ErsteKurve();
  if (!erste) {
    anzeige_->Signalton();
    return;
  }
  // While recording into a single range, a scale that would spread the samples so far over more
  // than 30000 pixels is refused with a beep. For example, 600000 ms at scale 10 gives 60000
  // pixels and is refused, while at scale 20 it gives exactly 30000 and is allowed.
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
  // Before the restructuring opens: a box for a failure must not hold the storing thread off.
  HinweiseSichern();
  FensterDaten::Umbau umbau(daten_.get());
  daten_->anfragen.umbauStempel = platform::TickMs();
  skalaAenderungLaeuft = true;
  const std::uint32_t r = BereichStart();
  std::uint32_t behalten = 0;
  // Outside observe mode, the time to keep in view is behaltenMs, or when that is 0 the time at
  // the left edge. For example, r 0, scroll 500 and scale 2 keep 1000 ms, which at a new scale of
  // 4 puts the scroll at 250.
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
    // The rescale can leave the shown index past the list; it is pulled back to the last range.
    if (t.Anzahl() > 0 && t.Angezeigt() >= t.Anzahl()) t.AngezeigtSetzen(t.Anzahl() - 1);
  }
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
  // The flag is cleared before the labels are placed again.
  skalaAenderungLaeuft = false;
  anzeige_->HinweisePositionieren();
}

// A page is the client width less kSeitenRand. For example, with range 5000 and page 900, a scroll
// of 4000 moves to 4900, while from 4900 the step would pass 5000, so the next range is shown
// instead.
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
  // From the left edge, paging back goes to the previous range, which opens on its last page.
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
  // Steps to the left stop at 0; steps to the right are not bounded here.
  HorzScrollSetzen(std::max(0, HorzScroll() + pixel));
  anzeige_->HinweisePositionieren();
  anzeige_->FlaechenNeuZeichnen();
  anzeige_->ZeitachsenNeuZeichnen();
}

std::uint32_t KurvenfensterLogik::ZeitAmZeitCursor() const {
  // An exact target set by a jump wins over the value computed from the pixel; without curves the
  // range start counts as 0.
  if (const auto ziel = CursorZiel()) return ziel->ms;
  return ZeitAmZeitCursorRechnen(zeitCursorLinks, zeitCursorBreite, HorzScroll(), Skala(),
                                 daten_->KurvenAnzahl() > 0 ? BereichStart() : 0);
}

std::optional<ZeitCursorZiel> KurvenfensterLogik::CursorZiel() const {
  // The target holds only while Gilt accepts the current cursor column, scroll, scale and range
  // start; any change falls back to the pixel time.
  if (!cursorZiel_ || daten_->KurvenAnzahl() == 0 ||
      !cursorZiel_->Gilt(zeitCursorLinks, HorzScroll(), Skala(), BereichStart())) {
    return std::nullopt;
  }
  return cursorZiel_;
}

void KurvenfensterLogik::ZeitCursorBewegt(int links) {
  zeitCursorLinks = links;
  // A cursor moved by hand drops the exact target.
  cursorZiel_.reset();
}

std::uint32_t KurvenfensterLogik::ZeitAmDifferenzCursor() const {
  // The difference cursor has no exact target and always reads its pixel time.
  return ZeitAmDifferenzCursorRechnen(diffCursorLinks, diffCursorBreite, HorzScroll(), Skala(),
                                      daten_->KurvenAnzahl() > 0 ? BereichStart() : 0);
}

std::string KurvenfensterLogik::ZeitpunktAlsText(std::uint32_t relMs, bool nurUhrzeit) const {
  const GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return {};
  std::uint32_t sek = 0, ms = 0;
  {
    auto sperre = daten_->Sperren();
    // An empty text is returned when nothing is loaded and there is at most one range.
    if (erste->AnzeigeAnzahl() == 0 && daten_->Bereiche().Anzahl() <= 1) return {};
    sek = erste->StartSekunden();
    ms = erste->StartMs();
  }
  // The sum of start milliseconds and relMs is taken in 64 bits before whole seconds are added.
  // For example, a start at 800 ms and relMs 1500 give start second + 2.
  const std::uint32_t stempel =
      sek + static_cast<std::uint32_t>((static_cast<std::uint64_t>(ms) + relMs) / 1000);
  const core::DatumUhrzeit d = core::SekundenZuDatumRecord(stempel);
  char text[40];
  if (nurUhrzeit) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", d.stunde, d.minute, d.sekunde);
  } else {
    // The format is day.month.two-digit year (year minus 2000) followed by the clock time.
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
  // A first quiet jump to 1000 ms, whose result is ignored, comes before the jump to relMs, which
  // alone may show messages.
  GeheZuZeitpunktIntern(erzwingen, 1000, cursor, false);
  return GeheZuZeitpunktIntern(erzwingen, relMs, cursor, meldung);
}

// Without a curve this reports success. If t is already visible and no reload is forced, the view
// stays and only a time before the range start is refused (unless recording). Otherwise the range
// holding t is loaded when needed, t must lie inside the loaded samples, and the view scrolls so
// that t stands 100 pixels from the left edge.
bool KurvenfensterLogik::GeheZuZeitpunktIntern(bool erzwingen, std::uint32_t t, bool cursor, bool meldung) {
  GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return true;
  std::uint32_t r = BereichStart();
  // Gives the times of the first and last non-pause samples in the loaded buffer; false when the
  // buffer is empty or holds only pauses.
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
    // t belongs to the shown range but lies outside what is loaded, so the same range is loaded
    // again, with a beep.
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
    // For example, t - r = 5000 ms at scale 10 gives 500 pixels, so the scroll becomes 400 and t
    // lands 100 pixels from the left edge; within the first 100 pixels the scroll stays at 0.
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

// Reads the value file from its end, skipping pause records. The last real record's index is
// returned only if its time relative to the first record is below relMs, that is, when relMs lies
// past the last real sample. An empty or unreadable file gives no index.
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

// Marks are the non-zero 16-bit entries of the flags file, one per record of the first curve's
// value file. The search starts at markenIndex_, or from the cursor's time when that index is 0. A
// found mark is jumped to with the cursor, and the index is left one past it in the direction of
// travel.
bool KurvenfensterLogik::GeheZuMarke(bool vorwaerts) {
  GraphClass* erste = daten_->ErsteKurve();
  if (!erste) return false;
  const std::uint32_t jetzt = tick_();
  // A second jump within 50 ticks of the last one is ignored.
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
  // A turn of direction moves the index by two. For example, after a backward jump to entry 40 the
  // index is 39, and turning forward makes it 41, so the search starts past the mark just shown.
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
  // Two bytes per entry, with the count capped at the largest 32-bit value.
  const std::uint32_t eintraege =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(*groesse / 2, 0xFFFFFFFFu));
  // Going backward with no position yet starts from the end of the file.
  if (!vorwaerts && markenIndex_ == 0 && eintraege > 0) markenIndex_ = eintraege - 1;
  core::SanduhrAn();
  constexpr std::uint32_t kBlock = 1000;
  std::vector<std::uint16_t> block(kBlock);
  bool gefunden = false;
  std::uint32_t satz = 0;
  if (vorwaerts) {
    for (std::uint32_t von = markenIndex_; von < eintraege && !gefunden; von += kBlock) {
      const std::uint32_t n = std::min(kBlock, eintraege - von);
      // A failed block read ends the search as not found.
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
    // Nothing found resets the index, so the next attempt starts from the cursor again.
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
  // The mark's time is its record's time minus that of the first record, in the same relative
  // milliseconds the window uses.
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
  // Switching off always works; switching on needs a selected curve, otherwise error 1181 is
  // shown.
  if (!selektiert_) {
    core::FehlerMeldungNr(1181);
    return false;
  }
  daten_->BeobachtenSetzen(true);
  return true;
}

// Returns -1 when the caller has nothing to load. If the shown range is the last one (or there are
// none), the view follows the newest sample by jumping to it once it is out of sight. Otherwise
// the index of the last range is returned for the caller to show.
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
  // Without a curve this reports success and leaves relMs as the caller set it.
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
  // The offset is subtracted from every snapshot time below.
  const std::int32_t offset = BeschriftungsOffset(crvPfad_);
  core::TTarvoDirectorySearch suche(ordner, "SSBIN");
  suche.Suchen();
  // Numbered in the order they were taken: by the time their names carry (the hundredths in a
  // name have no leading zero, so the names alone do not sort by time), then by name; the
  // earliest ones are kept when there are more than a window shows.
  struct Gefunden {
    std::uint32_t zeit;
    std::string name;
  };
  std::vector<Gefunden> alle;
  for (int i = 0; i < suche.Anzahl(); ++i) {
    if (suche.IstVerzeichnis(i)) continue;
    std::uint32_t t = 0;
    const std::string name = suche.GetName(i);
    // Names without an underscore are not snapshots of this window and are skipped.
    if (!SnapShotZeitAusDateiname(name, t)) continue;
    alle.push_back({t, name});
  }
  std::sort(alle.begin(), alle.end(),
            [](const Gefunden& a, const Gefunden& b) { return std::tie(a.zeit, a.name) < std::tie(b.zeit, b.name); });
  for (const Gefunden& g : alle) {
    // At most kMaxHinweise entries; later snapshots in the sorted order are dropped.
    if (r.size() >= kMaxHinweise) break;
    r.push_back({g.name, g.zeit - static_cast<std::uint32_t>(offset)});
  }
  return r;
}

bool KurvenfensterLogik::SnapShotsLoeschen() {
  const std::string ordner = platform::PfadFinden(SnapShotPfad());
  // A missing folder counts as already deleted.
  if (!platform::U_VerzeichnisVorhanden(ordner)) return true;
  return core::VerzeichnisLoeschen(ordner, false);
}

}  // namespace signale
