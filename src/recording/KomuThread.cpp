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
#include "VorzugsMutex.h"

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

// Keeps the calling thread to its share of the processors it may run on: of `teile` threads the
// `teil`th takes every `teile`th processor from the `teil`th one on (fewer shares when there are
// fewer processors); nothing when it may run on one only.
void TeilNehmen(int teil, int teile) {
  cpu_set_t erlaubt;
  CPU_ZERO(&erlaubt);
  if (::pthread_getaffinity_np(::pthread_self(), sizeof erlaubt, &erlaubt) != 0 || CPU_COUNT(&erlaubt) < 2) return;
  const int anteile = std::min(teile, CPU_COUNT(&erlaubt));
  cpu_set_t menge;
  CPU_ZERO(&menge);
  int n = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &erlaubt) && n++ % anteile == teil % anteile) CPU_SET(cpu, &menge);
  }
  ::pthread_setaffinity_np(::pthread_self(), sizeof menge, &menge);
}

// How long after a slot a stand-in thread takes the turn that the main thread and the stand-ins
// before it have not taken (the first 300 µs, the second 600 µs): the read still falls into the
// slot's millisecond (a slot lies 100 µs past it).
constexpr std::uint64_t kVertreterVerzugUs = 300;

}  // namespace

void KomuThreadVorrangSetzen(bool an) { g_vorrang.store(an); }

TKomuThread::TKomuThread() {
  thread_ = std::thread([this] { Execute(0); });
  for (int i = 0; i < kVertreter; ++i) vertreter_[i] = std::thread([this, i] { Execute(i + 1); });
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
  zugCv_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (std::thread& t : vertreter_) {
    if (t.joinable()) t.join();
  }
}

void TKomuThread::AbfrageStarten() {
  aktiv_.store(true);
  cv_.notify_all();
  zugCv_.notify_all();
}

void TKomuThread::AbfrageStoppen() {
  if (aktiv_.exchange(false)) {
    if (Haupt().aktivitaet) Haupt().aktivitaet->store(0);
  }
  cv_.notify_all();
  zugCv_.notify_all();
}

void TKomuThread::AbbruchSetzen(bool an) {
  abbruch_.store(an);
  cv_.notify_all();
  zugCv_.notify_all();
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

void TKomuThread::Execute(int rolle) {
  const bool vertreter = rolle > 0;
  if (!vertreter) inExecute_.store(true);
  // The link's waits (sockets, serial line, pauses between attempts) look at the stop's abort
  // request: a stop or the end of the program does not wait out an adapter's time-out.
  platform::AbbruchBereich abbruchBereich(abbruch_);
  TeilNehmen(rolle, kVertreter + 1);
  // Turns never overlap: the threads share the favour of the window's lock, so a stand-in's turn
  // does not cost a barrier on every processor (twice, with the main thread's next turn).
  platform::VorzugsMutex::GruppeSetzen(vorzugsGruppe_);
  Aufzeichnung& a = Aufzeichnung::Instanz();
  bool vorrang = false;
  std::unique_lock<std::mutex> l(weckSperre_);
  while (!beendet_) {
    // Every thread that may take a turn runs ahead of ordinary work from its first wait on: a
    // stand-in that is put off behind other processes is no stand-in.
    if (!vorrang && g_vorrang.load()) {
      vorrang = true;
      VorrangNehmen();
    }
    const std::uint64_t runde = runde_;
    if (faelligUs_ != 0) {
      // A slot of the schedule: the main thread sleeps until it, the stand-ins a little longer,
      // and the first one awake takes the turn. On time the main thread takes every turn.
      const std::uint64_t bis = faelligUs_ + static_cast<std::uint64_t>(rolle) * kVertreterVerzugUs;
      zugCv_.wait_until(l, Aufzeichnung::TaktZeitpunkt(bis),
                        [&] { return beendet_ || abbruch_.load() || runde_ != runde; });
      if (Haken().zumZugGeweckt) {
        l.unlock();
        Haken().zumZugGeweckt(vertreter);
        l.lock();
      }
    } else if (vertreter) {
      // No slot set: the main thread runs the steps alone.
      ++ruhendeVertreter_;
      zugCv_.wait(l, [&] { return beendet_ || faelligUs_ != 0; });
      --ruhendeVertreter_;
      continue;
    } else {
      // Steps that are not on a schedule run 1 ms apart (one on a schedule whose slot has already
      // come is due at a passed time above and follows at once).
      zugCv_.wait_for(l, std::chrono::milliseconds(1), [this] { return beendet_; });
    }
    if (beendet_) break;
    if (runde_ != runde) continue;  // another thread took the turn meanwhile
    if (amZug_) {
      // Another thread runs this turn: its end sets the next slot.
      zugEndeErwartet_ = true;
      zugCv_.wait(l, [&] { return beendet_ || runde_ != runde; });
      continue;
    }
    amZug_ = true;
    faelligUs_ = 0;
    AufzeichnungsFenster* f = a.Fenster();
    if (besuch_ == 0 && (!aktiv_.load() || (f && a.laufzeit.pause.load()))) {
      ZugBeenden(0);
      if (!vertreter) zugCv_.wait_for(l, std::chrono::milliseconds(200), [this] { return beendet_ || aktiv_.load(); });
      continue;
    }
    if (vertreter) vertreterZuege_.fetch_add(1);
    l.unlock();
    const std::uint64_t faellig = Zug();
    l.lock();
    ZugBeenden(faellig);
  }
  if (!vertreter) inExecute_.store(false);
}

void TKomuThread::ZugBeenden(std::uint64_t faelligUs) {
  amZug_ = false;
  ++runde_;
  faelligUs_ = faelligUs;
  if (zugEndeErwartet_ || (ruhendeVertreter_ > 0 && faelligUs != 0)) {
    zugEndeErwartet_ = false;
    zugCv_.notify_all();
  }
}

void TKomuThread::AbfrageSchritt() {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  do {
    const std::uint64_t faellig = Zug();
    if (faellig > a.TaktJetztUs()) a.TaktWartenBis(faellig);
  } while (besuch_ != 0);
}

std::uint64_t TKomuThread::Zug() {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsFenster* f = a.Fenster();
  const HauptAnbindung& h = Haupt();
  if (besuch_ == 0) {
    const std::uint32_t jetzt = platform::TickMs();
    const std::uint32_t vorher = vorigerSchrittStart_.load();
    if (vorher != 0 && f) {
      a.laufzeit.abfragePeriodeMs.store(jetzt - vorher);
    }
    if (abbruch_.load() || !f || f->Daten().KurvenAnzahl() == 0 || (h.stopCode && h.stopCode->load() != 0)) {
      return 0;
    }
    {
      std::lock_guard<std::mutex> l(weckSperre_);
      schrittLaeuft_.store(true);
    }
    vorigerSchrittStart_.store(jetzt == 0 ? 1 : jetzt);
    pauseImSchritt_ = a.laufzeit.pause.load();
  }
  // The visits up to the first one on the schedule; the step goes on from the next connection in
  // the next turn, when its slot has come.
  std::uint64_t faellig = 0;
  while (!pauseImSchritt_ && besuch_ < a.verbindungen.size() && !abbruch_.load()) {
    VerbindungAbfragen(*a.verbindungen[besuch_++], faellig);
    if (faellig != 0 && besuch_ < a.verbindungen.size()) return faellig;
  }
  besuch_ = 0;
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
  // An aborted step does not wait for its slot (the stop waits for the step's end).
  return abbruch_.load() ? 0 : faellig;
}

}  // namespace aufzeichnung
