#include "S7AGSimulator.h"

#include <cstring>
#include <string>

#include "DemoProgramm.h"
#include "Pfade.h"

namespace platform::simulator {
namespace {

KernGroessen SimGroessen() {
  KernGroessen g;
  g.merker = kSimMerkerBytes;
  g.peripherieEingaenge = kSimPeripherieBytes;
  g.peripherieAusgaenge = kSimPeripherieBytes;
  g.zeiten = kSimZeiten;
  g.zaehler = kSimZaehler;
  return g;
}

// The process-wide simulated controller and its clock; everything guarded by `sperre`.
struct Simulator {
  std::recursive_mutex sperre;
  SteuerungsKern kern{SimGroessen()};
  SimulatorUhr uhr;
  std::uint32_t letzterTick = 0;
  std::uint64_t laufzeitMs = 0;
  std::uint32_t zyklusRestMs = 0;
  bool demo = true;
  bool ladbar = true;
  std::string ausgeblendet;

  Simulator() { Zuruecksetzen(); }

  std::uint32_t Jetzt() const { return uhr ? uhr() : platform::TickMs(); }

  void Zuruecksetzen() {
    kern.Urloeschen();
    for (std::uint16_t db = 1; db <= kSimHoechsterDatenbaustein; ++db) {
      kern.DatenbausteinAnlegen(db, kSimDatenbausteinBytes);
    }
    kern.Starten();
    demo = true;
    laufzeitMs = 0;
    zyklusRestMs = 0;
    letzterTick = Jetzt();
    DemoProgramm::Ausfuehren(kern, laufzeitMs);
  }

  // Brings RUN time, cycle counter and demo values up to the clock.
  void Nachfuehren() {
    std::uint32_t jetzt = Jetzt();
    std::uint32_t delta = jetzt - letzterTick;  // wraps like the tick counter
    letzterTick = jetzt;
    if (!kern.ImRun()) return;
    laufzeitMs += delta;
    std::uint64_t summe = static_cast<std::uint64_t>(zyklusRestMs) + delta;
    kern.ZyklusBeenden(summe / kSimZykluszeitMs);
    zyklusRestMs = static_cast<std::uint32_t>(summe % kSimZykluszeitMs);
    if (demo) DemoProgramm::Ausfuehren(kern, laufzeitMs);
  }
};

Simulator& Sim() {
  static Simulator sim;
  return sim;
}

struct ExportEintrag {
  const char* name;
  void* funktion;
};

const ExportEintrag kExporte[] = {
    {"S7AG_GetEAPtr", reinterpret_cast<void*>(&S7AG_GetEAPtr)},
    {"S7AG_GetMPtr", reinterpret_cast<void*>(&S7AG_GetMPtr)},
    {"S7AG_GetTPtr", reinterpret_cast<void*>(&S7AG_GetTPtr)},
    {"S7AG_GetZPtr", reinterpret_cast<void*>(&S7AG_GetZPtr)},
    {"S7AG_GetPeriEPtr", reinterpret_cast<void*>(&S7AG_GetPeriEPtr)},
    {"S7AG_GetPeriAPtr", reinterpret_cast<void*>(&S7AG_GetPeriAPtr)},
    {"S7AG_ReadWriteDatenbaustein", reinterpret_cast<void*>(&S7AG_ReadWriteDatenbaustein)},
    {"S7AG_GetCPUZustand", reinterpret_cast<void*>(&S7AG_GetCPUZustand)},
};

}  // namespace

std::uint8_t* S7AG_GetEAPtr() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.EAZeiger();
}

std::uint8_t* S7AG_GetMPtr() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.MerkerZeiger();
}

std::uint8_t* S7AG_GetTPtr() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.ZeitenZeiger();
}

std::uint8_t* S7AG_GetZPtr() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.ZaehlerZeiger();
}

std::uint8_t* S7AG_GetPeriEPtr() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.PeripherieEingaengeZeiger();
}

std::uint8_t* S7AG_GetPeriAPtr() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.PeripherieAusgaengeZeiger();
}

int S7AG_ReadWriteDatenbaustein(std::uint8_t modus, std::uint8_t db, std::uint8_t byteAdresse,
                                std::uint16_t anzahl, std::uint8_t* puffer) {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  if (puffer == nullptr) return 0;
  switch (modus) {
    case kDbLesen:
      return Sim().kern.Lesen(Bereich::Datenbaustein, db, byteAdresse, anzahl, puffer) ? 1 : 0;
    case kDbSchreiben:
      return Sim().kern.Schreiben(Bereich::Datenbaustein, db, byteAdresse, anzahl, puffer) ? 1 : 0;
    default:
      return 0;
  }
}

std::uint16_t S7AG_GetCPUZustand() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().kern.CpuZustand();
}

void* SimulatorExportSuchen(const char* name) {
  if (name == nullptr) return nullptr;
  std::lock_guard lock(Sim().sperre);
  if (!Sim().ausgeblendet.empty() && Sim().ausgeblendet == name) return nullptr;
  for (const auto& e : kExporte) {
    if (std::strcmp(e.name, name) == 0) return e.funktion;
  }
  return nullptr;
}

void SimulatorUhrSetzen(SimulatorUhr uhr) {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  Sim().uhr = std::move(uhr);
  Sim().letzterTick = Sim().Jetzt();
}

void SimulatorZuruecksetzen() {
  std::lock_guard lock(Sim().sperre);
  Sim().Zuruecksetzen();
}

void SimulatorRunSetzen(bool run) {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  if (run) {
    Sim().kern.Starten();
  } else {
    Sim().kern.Stoppen();
  }
}

void SimulatorDemoSetzen(bool aktiv) {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  Sim().demo = aktiv;
}

std::uint64_t SimulatorLaufzeitMs() {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  return Sim().laufzeitMs;
}

void SimulatorBearbeiten(const std::function<void(SteuerungsKern&)>& f) {
  std::lock_guard lock(Sim().sperre);
  Sim().Nachfuehren();
  if (f) f(Sim().kern);
}

std::recursive_mutex& SimulatorSperre() { return Sim().sperre; }

void SimulatorExportAusblenden(const char* name) {
  std::lock_guard lock(Sim().sperre);
  Sim().ausgeblendet = name != nullptr ? name : "";
}

void SimulatorLadbarSetzen(bool ladbar) {
  std::lock_guard lock(Sim().sperre);
  Sim().ladbar = ladbar;
}

bool SimulatorLadbar() {
  std::lock_guard lock(Sim().sperre);
  return Sim().ladbar;
}

}  // namespace platform::simulator
