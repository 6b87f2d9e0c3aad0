#include "KomuThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "Abbruch.h"
#include "Aufzeichnung.h"
#include "Pfade.h"

namespace aufzeichnung {

namespace {

std::atomic<bool> g_vorrang{false};

// The calling thread ahead of ordinary work: a sampling interval of 1 ms is kept on a busy
// machine only when the step is not put off behind other processes. Every step waits at least
// until its slot or 1 ms, so the thread never holds a processor for itself.
void VorrangNehmen() {
  sched_param p{};
  p.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO) + 9);
  if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &p) == 0) return;
  const pid_t tid = static_cast<pid_t>(::gettid());
  for (int nice = -20; nice < 0; nice += 5) {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return;
  }
}

}  // namespace

void KomuThreadVorrangSetzen(bool an) { g_vorrang.store(an); }

TKomuThread::TKomuThread() {
  thread_ = std::thread([this] { Execute(); });
}

TKomuThread::~TKomuThread() {
  Beenden();
  // The recording must not keep a pointer to a thread that is gone (a later fetch or read asks it
  // whether to give up).
  Aufzeichnung::Instanz().ThreadZuruecknehmen(this);
}

void TKomuThread::Beenden() {
  {
    std::lock_guard<std::mutex> l(weckSperre_);
    beendet_ = true;
  }
  // A step waiting on a controller or an adapter gives up at once.
  abbruch_.store(true);
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TKomuThread::AbfrageStarten() {
  aktiv_.store(true);
  cv_.notify_all();
}

void TKomuThread::AbfrageStoppen() {
  if (aktiv_.exchange(false)) {
    if (Haupt().aktivitaet) Haupt().aktivitaet->store(0);
  }
  cv_.notify_all();
}

void TKomuThread::AbbruchSetzen(bool an) {
  abbruch_.store(an);
  cv_.notify_all();
}

bool TKomuThread::Warten(std::uint32_t ms) {
  std::unique_lock<std::mutex> l(weckSperre_);
  return !cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return beendet_ || abbruch_.load(); });
}

bool TKomuThread::WartenBis(std::chrono::steady_clock::time_point bis) {
  std::unique_lock<std::mutex> l(weckSperre_);
  return !cv_.wait_until(l, bis, [this] { return beendet_ || abbruch_.load(); });
}

bool TKomuThread::SchrittEndeAbwarten(std::uint32_t maxMs) {
  std::unique_lock<std::mutex> l(weckSperre_);
  return cv_.wait_for(l, std::chrono::milliseconds(maxMs), [this] { return !schrittLaeuft_.load(); });
}

bool TKomuThread::SchritteAbwarten(std::uint64_t n, std::uint32_t maxMs) {
  std::unique_lock<std::mutex> l(weckSperre_);
  return cv_.wait_for(l, std::chrono::milliseconds(maxMs), [this, n] { return schritte_.load() >= n; });
}

void TKomuThread::Execute() {
  inExecute_.store(true);
  // The link's waits (sockets, serial line, pauses between attempts) look at the stop's abort
  // request: a stop or the end of the program does not wait out an adapter's time-out.
  platform::AbbruchBereich abbruchBereich(abbruch_);
  std::unique_lock<std::mutex> l(weckSperre_);
  while (!beendet_) {
    // One step after another, 1 ms apart; a step that was paced by the scan-exact schedule is
    // followed at once by the next one, which the pause would only make late.
    if (!Aufzeichnung::Instanz().laufzeit.getaktet.exchange(false)) {
      cv_.wait_for(l, std::chrono::milliseconds(1), [this] { return beendet_; });
    }
    if (beendet_) break;
    AufzeichnungsFenster* f = Aufzeichnung::Instanz().Fenster();
    if (!aktiv_.load() || (f && Aufzeichnung::Instanz().laufzeit.pause.load())) {
      cv_.wait_for(l, std::chrono::milliseconds(200), [this] { return beendet_ || aktiv_.load(); });
      continue;
    }
    if (!vorrang_ && g_vorrang.load()) {
      vorrang_ = true;
      VorrangNehmen();
    }
    l.unlock();
    AbfrageSchritt();
    l.lock();
  }
  inExecute_.store(false);
}

void TKomuThread::AbfrageSchritt() {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsFenster* f = a.Fenster();
  const std::uint32_t jetzt = platform::TickMs();
  const std::uint32_t vorher = vorigerSchrittStart_.load();
  if (vorher != 0 && f) {
    a.laufzeit.abfragePeriodeMs.store(jetzt - vorher);
  }
  const HauptAnbindung& h = Haupt();
  if (abbruch_.load() || !f || f->Daten().KurvenAnzahl() == 0 || (h.stopCode && h.stopCode->load() != 0)) {
    return;
  }
  {
    std::lock_guard<std::mutex> l(weckSperre_);
    schrittLaeuft_.store(true);
  }
  vorigerSchrittStart_.store(jetzt == 0 ? 1 : jetzt);
  if (!a.laufzeit.pause.load()) {
    for (auto& v : a.verbindungen) {
      VerbindungAbfragen(*v);
      if (abbruch_.load()) break;
    }
  }
  if (h.aktivitaet) {
    int n = h.aktivitaet->load() + 1;
    if (n > 13) n = 1;
    h.aktivitaet->store(n);
  }
  if (!abbruch_.load() && a.Fenster()) {
    const std::uint32_t modus = f->Modus();
    if (modus == ModusAbtastgenau || (IstZyklusgenau(modus) && a.laufzeit.triggerAktiv.load())) {
      f->NachrichtPosten(FensterNachricht{WM_KURVENFENSTER_BEFEHL, BefehlKommunikationsFeld, 0, {}});
    }
  }
  {
    std::lock_guard<std::mutex> l(weckSperre_);
    schrittLaeuft_.store(false);
    schritte_.fetch_add(1);
  }
  cv_.notify_all();
}

}  // namespace aufzeichnung
