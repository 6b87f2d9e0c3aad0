// A scan-exact recording of 99 signals from the simulated controller: the sampling interval the
// communication thread achieves at 10 ms and 1 ms, its jitter and the share of scheduled samples
// missing, and the CPU time of one poll step (read cycle of all signals, storing, flushing)
// without pacing beside reading the same 99 values straight from the simulator.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "KomuThread.h"
#include "Meldungen.h"
#include "Pfade.h"
#include "S7AGSimulator.h"
#include "S7AGZugriff.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace {

using Uhr = std::chrono::steady_clock;
using namespace aufzeichnung;

constexpr std::uint32_t kVerbindung = 4711;
constexpr int kSignale = 99;

// A recording window that notes the end of every poll step (its activity-field message).
class MessFenster : public AufzeichnungsFenster {
 public:
  explicit MessFenster(const std::string& ordner)
      : ordner_(ordner), daten_(std::make_unique<signale::FensterDaten>(ordner)), meldungen_(ordner) {}
  signale::FensterDaten& Daten() override { return *daten_; }
  std::string CrvPfad() const override { return ordner_ + "Kurvenfenster.crv"; }
  std::string Name() const override { return "Bench"; }
  std::uint32_t AbtastIntervallMs() const override { return intervall; }
  std::uint32_t Modus() const override { return ModusAbtastgenau; }
  void NachrichtPosten(FensterNachricht n) override {
    if (n.nummer != WM_KURVENFENSTER_BEFEHL || n.wParam != BefehlKommunikationsFeld) return;
    {
      std::lock_guard<std::mutex> l(sperre_);
      schrittEnden_.push_back(Uhr::now());
    }
    neu_.notify_all();
  }
  FensterMeldungen& Meldungen() override { return meldungen_; }
  void KurveninhaltLoeschen() override {
    std::vector<std::string> pfade;
    for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) pfade.push_back(daten_->Kurve(i)->GraPfad());
    daten_->WerteLoeschen(pfade);
  }
  void EinstellungenSpeichernMit(platform::ProfilStapel) override {}

  // Waits for the end of poll step number `n` (counted from 0) and returns its time.
  Uhr::time_point SchrittEnde(std::size_t n) {
    std::unique_lock<std::mutex> l(sperre_);
    neu_.wait_for(l, std::chrono::seconds(5), [&] { return schrittEnden_.size() > n; });
    return schrittEnden_.size() > n ? schrittEnden_[n] : Uhr::now();
  }
  std::size_t Schritte() {
    std::lock_guard<std::mutex> l(sperre_);
    return schrittEnden_.size();
  }

  std::uint32_t intervall = 10;

 private:
  std::string ordner_;
  std::unique_ptr<signale::FensterDaten> daten_;
  FensterMeldungen meldungen_;
  std::mutex sperre_;  // guards schrittEnden_
  std::condition_variable neu_;
  std::vector<Uhr::time_point> schrittEnden_;
};

// A temporary program folder with one simulator connection and a window of 99 signals (bytes and
// words spread over the flag area, so that the reader packs several request items).
class Aufbau {
 public:
  Aufbau() {
    ordner_ = std::filesystem::temp_directory_path() / ("zantro_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_ / "config");
    const std::string basis = ordner_.string() + "/";
    setenv("ZANTRO_HOME", basis.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (basis + "config").c_str(), 1);
    platform::ProgrammOrdnerSetzen(basis);
    plc::VerbindungWartenSetzen([](std::uint32_t) {});
    plc::VerbindungsTabelleLeeren();
    platform::simulator::SimulatorZuruecksetzen();
    plc::VerbindungsDaten d = plc::NeueVerbindungsDaten("Sim", plc::WegS7Simulator);
    d.connectionId = kVerbindung;
    plc::VerbindungAnhaengen(d);

    const std::string fensterOrdner = basis + "Projekt/Bench/";
    std::filesystem::create_directories(fensterOrdner);
    std::vector<std::string> operanden, ini;
    for (int i = 0; i < kSignale; ++i) {
      operanden.push_back((i % 2 ? "MW" : "MB") + std::to_string(i * 3));
    }
    {
      signale::FensterDaten schreiber(fensterOrdner);
      for (const auto& op : operanden) {
        signale::GraphClass k(false, &schreiber, false, false, false, false, 15, op, 0, op[1] == 'W' ? 3u : 2u,
                              255, kVerbindung);
        k.DateinamenSetzen(op);
        k.IniSpeichern();
        ini.push_back(k.IniPfad());
      }
    }
    fenster = std::make_unique<MessFenster>(fensterOrdner);
    for (std::size_t i = 0; i < ini.size(); ++i) {
      auto k = std::make_unique<signale::GraphClass>(true, &fenster->Daten(), false, false, false, false, 15,
                                                     operanden[i], 0, 0, 0, 0);
      k->IniLaden(ini[i]);
      fenster->Daten().KurveHinzufuegen(std::move(k));
    }
  }
  ~Aufbau() {
    fenster.reset();
    VerbindungenFreigeben();
    plc::VerbindungsTabelleLeeren();
    plc::VerbindungWartenSetzen(nullptr);
    platform::ProgrammOrdnerSetzen("");
    std::error_code f;
    std::filesystem::remove_all(ordner_, f);
  }

  std::unique_ptr<MessFenster> fenster;

 private:
  std::filesystem::path ordner_;
};

// Achieved interval between the ends of consecutive poll steps; the reported time is their mean.
void BM_Abtastintervall99Signale(benchmark::State& state) {
  Aufbau aufbau;
  MessFenster& f = *aufbau.fenster;
  f.intervall = static_cast<std::uint32_t>(state.range(0));
  TKomuThread thread;
  if (!AufzeichnungVorbereiten(f, false)) {
    state.SkipWithError("preparation failed");
    return;
  }
  AufzeichnungStarten(f, thread);
  // The first steps settle (connection, buffers); measuring starts after them.
  std::size_t n = 3;
  Uhr::time_point vorher = f.SchrittEnde(n);
  const Uhr::time_point beginn = vorher;
  std::vector<double> intervalle;
  for (auto _ : state) {
    const Uhr::time_point jetzt = f.SchrittEnde(++n);
    const double s = std::chrono::duration<double>(jetzt - vorher).count();
    state.SetIterationTime(s);
    intervalle.push_back(s * 1000.0);
    vorher = jetzt;
  }
  const double gesamtMs = std::chrono::duration<double, std::milli>(vorher - beginn).count();
  AufzeichnungStoppen(f);
  thread.Beenden();

  if (intervalle.empty()) return;
  // Samples the schedule asked for in the measured time against the steps that ran.
  const double geplant = gesamtMs / static_cast<double>(f.intervall);
  state.counters["fehlend_prozent"] = 100.0 * (geplant - static_cast<double>(intervalle.size())) / geplant;
  double summe = 0;
  for (double x : intervalle) summe += x;
  const double mittel = summe / static_cast<double>(intervalle.size());
  double quadrate = 0, maxAbweichung = 0;
  for (double x : intervalle) {
    quadrate += (x - mittel) * (x - mittel);
    maxAbweichung = std::max(maxAbweichung, std::abs(x - static_cast<double>(f.intervall)));
  }
  std::sort(intervalle.begin(), intervalle.end());
  state.counters["mittel_ms"] = mittel;
  state.counters["jitter_sd_ms"] = std::sqrt(quadrate / static_cast<double>(intervalle.size()));
  state.counters["max_abw_ms"] = maxAbweichung;
  state.counters["p99_ms"] = intervalle[std::min(intervalle.size() - 1, intervalle.size() * 99 / 100)];
  state.counters["min_ms"] = intervalle.front();
}
BENCHMARK(BM_Abtastintervall99Signale)->Arg(10)->Iterations(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Abtastintervall99Signale)->Arg(1)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One poll step on the calling thread, with no pacing (interval 0): CPU time of reading and
// storing 99 signals.
void BM_AbfrageSchritt99Signale(benchmark::State& state) {
  Aufbau aufbau;
  MessFenster& f = *aufbau.fenster;
  f.intervall = 0;
  TKomuThread thread;
  if (!AufzeichnungVorbereiten(f, false)) {
    state.SkipWithError("preparation failed");
    return;
  }
  AufzeichnungStarten(f, thread);
  // The thread ends; the benchmark runs the steps itself.
  thread.Beenden();
  for (auto _ : state) thread.AbfrageSchritt();
  state.counters["signale"] = kSignale;
  AufzeichnungStoppen(f);
  thread.Beenden();
}
BENCHMARK(BM_AbfrageSchritt99Signale)->Unit(benchmark::kMicrosecond);

// The same 99 values read straight from the simulated controller, for comparison.
void BM_Simulator99WerteDirekt(benchmark::State& state) {
  Aufbau aufbau;
  signale::FensterDaten& d = aufbau.fenster->Daten();
  std::vector<const signale::GraphClass*> kurven;
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) kurven.push_back(d.Kurve(i));
  for (auto _ : state) {
    std::uint32_t summe = 0;
    for (const signale::GraphClass* k : kurven) {
      summe += platform::S7AGZugriff_OperandLesen(k->Kennung, k->ByteAdresse, k->BitAdresse,
                                                 signale::KennungBitBreite(k->Kennung), k->DBNr);
    }
    benchmark::DoNotOptimize(summe);
  }
  state.counters["signale"] = kSignale;
}
BENCHMARK(BM_Simulator99WerteDirekt)->Unit(benchmark::kMicrosecond);

}  // namespace
