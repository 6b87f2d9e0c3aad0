#include "Oberflaeche.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "Pfade.h"
#include "Protokoll.h"

namespace core {
namespace {

// Without a window system (tools, early start-up) boxes go to stderr and questions say No.
class KonsolenSeam : public OberflaechenSeam {
 public:
  int MeldungZeigen(const Meldung& m) override {
    std::fprintf(stderr, "%s: %s\n", ProgrammTitel(), m.text.c_str());
    if (m.art == MeldungsArt::JaNeinAbbrechen) return kIdCancel;
    return m.art == MeldungsArt::JaNein ? kIdNo : 1;
  }
  std::optional<std::string> Eingabe(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> VerzeichnisWaehlen(const std::string&) override { return std::nullopt; }
  void Sanduhr(bool) override {}
  void HilfeSeiteZeigen(const std::string&) override {}
};

KonsolenSeam g_konsole;
std::atomic<OberflaechenSeam*> g_seam{&g_konsole};
std::atomic<unsigned> g_sanduhr{0};
std::atomic<bool> g_esc{false};
std::atomic<bool> g_programmEnde{false};

// The open SpeicherFehlerSammeln of this thread and the first failure they keep.
struct SpeicherSammlung {
  int tiefe = 0;
  int fehler = 0;  // errno of the first failed save; 0: none
  std::string pfad;
};
thread_local SpeicherSammlung t_speicherSammlung;

// The open MeldungenNachreichen of this thread and the boxes they keep.
struct Nachreichung {
  int tiefe = 0;
  std::vector<Meldung> meldungen;
};
thread_local Nachreichung t_nachreichung;

// The boxes handed on by a MeldungenNachreichen that wait to be shown or are open (text number
// and text): an equal one is left out meanwhile.
std::mutex g_offeneSperre;
std::set<std::pair<int, std::string>> g_offene;

}  // namespace

OberflaechenSeam& Seam() { return *g_seam.load(); }
void SeamSetzen(OberflaechenSeam* seam) { g_seam.store(seam != nullptr ? seam : &g_konsole); }

const char* ProgrammTitel() { return "Zantro-Analyzer"; }

int MeldungAusgeben(const Meldung& m) {
  Nachreichung& n = t_nachreichung;
  if (n.tiefe > 0 && (m.art == MeldungsArt::Fehler || m.art == MeldungsArt::Info)) {
    n.meldungen.push_back(m);
    return 1;
  }
  return Seam().MeldungZeigen(m);
}

MeldungenNachreichen::MeldungenNachreichen(bool ruhig, std::string ort) : ruhig_(ruhig), ort_(std::move(ort)) {
  ++t_nachreichung.tiefe;
}

MeldungenNachreichen::~MeldungenNachreichen() {
  Nachreichung& n = t_nachreichung;
  if (--n.tiefe > 0 || n.meldungen.empty()) return;
  std::vector<Meldung> meldungen;
  meldungen.swap(n.meldungen);
  for (Meldung& m : meldungen) {
    // Nobody answers once the program ends, and the event loop may not come again.
    if (ruhig_ || ProgrammEndeAngefordert()) {
      FehlerProtokoll(m.text, ort_.empty() ? nullptr : ort_.c_str());
      continue;
    }
    const std::pair<int, std::string> schluessel(m.textNummer, m.text);
    {
      std::lock_guard<std::mutex> l(g_offeneSperre);
      if (!g_offene.insert(schluessel).second) continue;  // the same box waits or is open
    }
    auto zeigen = [m = std::move(m), schluessel] {
      MeldungAusgeben(m);
      std::lock_guard<std::mutex> l(g_offeneSperre);
      g_offene.erase(schluessel);
    };
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, std::move(zeigen), Qt::QueuedConnection);
    } else {
      zeigen();  // no event loop, no timer slot to hold
    }
  }
}

void FehlerMeldung(const std::string& text) { MeldungAusgeben({MeldungsArt::Fehler, text, -1}); }
void InfoMeldung(const std::string& text) { MeldungAusgeben({MeldungsArt::Info, text, -1}); }
int JaNeinFrage(const std::string& text) { return MeldungAusgeben({MeldungsArt::JaNein, text, -1}); }
int JaNeinAbbrechenFrage(const std::string& text) {
  return MeldungAusgeben({MeldungsArt::JaNeinAbbrechen, text, -1});
}

bool SpeichernOderMelden(const std::string& pfad, const std::function<bool()>& speichern) {
  errno = 0;
  if (speichern()) return true;
  SpeicherFehlerMelden(pfad, errno);
  return false;
}

void SpeicherFehlerMelden(const std::string& pfad, int fehler) {
  // A save that failed without a reason of the system's counts as an I/O error.
  if (fehler == 0) fehler = EIO;
  SpeicherSammlung& s = t_speicherSammlung;
  if (s.tiefe > 0) {
    if (!s.fehler) {
      s.fehler = fehler;
      s.pfad = pfad;
    }
    return;
  }
  FehlerMeldungNr(9165, pfad, std::string(std::strerror(fehler)));
}

SpeicherFehlerSammeln::SpeicherFehlerSammeln() { ++t_speicherSammlung.tiefe; }

SpeicherFehlerSammeln::~SpeicherFehlerSammeln() {
  SpeicherSammlung& s = t_speicherSammlung;
  if (--s.tiefe > 0 || s.fehler == 0) return;
  const int fehler = s.fehler;
  const std::string pfad = std::move(s.pfad);
  s.fehler = 0;
  s.pfad.clear();
  SpeicherFehlerMelden(pfad, fehler);
}

void SanduhrAn() {
  if (g_sanduhr.fetch_add(1) == 0) Seam().Sanduhr(true);
}

void SanduhrAus() {
  unsigned alt = g_sanduhr.load();
  while (alt > 0 && !g_sanduhr.compare_exchange_weak(alt, alt - 1)) {
  }
  if (g_sanduhr.load() == 0) Seam().Sanduhr(false);
}

unsigned SanduhrZaehler() { return g_sanduhr.load(); }

void ProgrammEndeAnfordern() { g_programmEnde.store(true); }
bool ProgrammEndeAngefordert() { return g_programmEnde.load(); }
void ProgrammEndeZuruecksetzen() { g_programmEnde.store(false); }

bool EscGedrueckt() { return g_esc.load(std::memory_order_relaxed); }
void EscZustandSetzen(bool gedrueckt) { g_esc.store(gedrueckt, std::memory_order_relaxed); }

bool EingabeDialog(const std::string& titel, const std::string& frage, const std::string& vorgabe,
                   std::string& ergebnis) {
  auto e = Seam().Eingabe(titel.empty() ? ProgrammTitel() : titel, frage, vorgabe);
  if (!e) return false;
  ergebnis = *e;
  return true;
}

std::string HilfeSeitenPfad(const std::string& seite) {
  return platform::PfadFinden(platform::SystemOrdner() + "HELP/" + SprachKuerzel(AktuelleSprache()) + "/" + seite);
}

void HilfeAnzeigen(const std::string& seite) { Seam().HilfeSeiteZeigen(HilfeSeitenPfad(seite)); }

std::string ZahlZuText(int n) { return std::to_string(n); }

void RectKopieren(Rechteck& ziel, const Rechteck& quelle) { ziel = quelle; }

void RectVergroessern(Rechteck& r, int n) {
  r.left -= n;
  r.top -= n;
  r.right += n;
  r.bottom += n;
}

}  // namespace core
