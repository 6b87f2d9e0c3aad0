#include "Protokoll.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Brasko.h"
#include "Cp1252.h"
#include "Dateihilfen.h"
#include "Pfade.h"

namespace core {
namespace {

// The state lives at namespace scope, so it is built before main() and outlives an exit routine
// that main() registers.

std::atomic<bool> g_stumm{false};
std::atomic<bool> g_normalesEnde{false};

std::mutex g_tickLock;
std::function<std::uint32_t()> g_tick;  // guarded by g_tickLock; empty: platform::TickMs

// Error protocol.
std::mutex g_fehlerLock;
bool g_kopfGeschrieben = false;      // guarded by g_fehlerLock
std::uint32_t g_letzterTick = 0;     // guarded by g_fehlerLock
std::string g_aufzeichnungsFenster;  // guarded by g_fehlerLock
std::string g_ablageOrdner;          // guarded by g_fehlerLock

// Communication protocol.
std::mutex g_komuLock;
std::FILE* g_komuDatei = nullptr;  // guarded by g_komuLock
std::string g_komuVorher;          // guarded by g_komuLock
int g_komuGleiche = 0;             // guarded by g_komuLock: equal messages in a row so far

// Shutdown trace.
std::mutex g_debugLock;
std::string g_debugPfad;  // guarded by g_debugLock; built on the first call

std::uint32_t Tick() {
  std::function<std::uint32_t()> tick;
  {
    std::lock_guard lock(g_tickLock);
    tick = g_tick;
  }
  return tick ? tick() : platform::TickMs();
}

// Writes a UTF-8 text as Windows-1252.
void Schreiben(std::FILE* f, const std::string& text) {
  std::string kodiert = platform::Utf8ZuCp1252(text);
  std::fwrite(kodiert.data(), 1, kodiert.size(), f);
}

std::string DatumZeit(const char* zwischen) {
  return platform::U_GetAktuellesSystemDatumStr() + zwischen + platform::U_GetAktuelleSystemZeitStr();
}

// Opens the communication protocol; a file above the limit is deleted first. Needs g_komuLock.
void KomuOeffnen() {
  std::string pfad = KomuProtokollPfad();
  std::error_code ec;
  auto groesse = std::filesystem::file_size(pfad, ec);
  if (!ec && groesse > kKomuProtokollGrenze) std::filesystem::remove(pfad, ec);
  g_komuDatei = std::fopen(pfad.c_str(), "a");
  if (g_komuDatei != nullptr) Schreiben(g_komuDatei, "\n\n");
}

void KomuSchliessen() {
  if (g_komuDatei != nullptr) std::fclose(g_komuDatei);
  g_komuDatei = nullptr;
}

// True when the open communication protocol has grown above the limit. Needs g_komuLock.
bool KomuZuGross() {
  struct stat info {};
  if (fstat(fileno(g_komuDatei), &info) != 0) return false;
  return static_cast<std::uint64_t>(info.st_size) > kKomuProtokollGrenze;
}

}  // namespace

std::string FehlerProtokollPfad() {
  return platform::PfadFinden(platform::ProgrammOrdner() + "Error-protocol.txt");
}

std::string KomuProtokollPfad() {
  return platform::PfadFinden(platform::ProgrammOrdner() + "Komu_Protokoll.txt");
}

std::string DebugDateiPfad() {
  std::lock_guard lock(g_debugLock);
  if (g_debugPfad.empty()) {
    g_debugPfad = platform::PfadFinden(platform::ProgrammOrdner() + "_DebugDatei.TXT");
  }
  return g_debugPfad;
}

void FehlerProtokoll(const std::string& meldung, const char* kontext) {
  if (g_stumm) return;
  std::lock_guard lock(g_fehlerLock);
  std::FILE* f = std::fopen(FehlerProtokollPfad().c_str(), "a");
  if (f == nullptr) return;
  if (!g_kopfGeschrieben) {
    std::string ablage = g_ablageOrdner.empty() ? platform::ProgrammOrdner() : g_ablageOrdner;
    std::string frei;
    std::uint64_t bytes = 0;
    FreierSpeicherText(ablage, frei, bytes);
    Schreiben(f, std::string("\n") + kProtokollProgrammName + " " + kProtokollVersion +
                     " - OS=" + WindowsVersionName() + " - HD-Mem=" + frei + "\n");
    g_kopfGeschrieben = true;
  }
  std::string k = kontext != nullptr ? std::string(kontext) : g_aufzeichnungsFenster;
  std::uint32_t tick = Tick();
  Schreiben(f, DatumZeit(" ") + " - " + k + " - " + meldung + "\n");
  // Unsigned difference: right across the wrap of the 32-bit tick as well.
  if (static_cast<std::uint32_t>(tick - g_letzterTick) > kProtokollPauseMs) Schreiben(f, "\n");
  g_letzterTick = tick;
  std::fclose(f);
}

std::string KomuProtokoll(const std::string& meldung) {
  std::lock_guard lock(g_komuLock);
  if (meldung == g_komuVorher) {
    if (g_komuGleiche <= kKomuWiederholungen) ++g_komuGleiche;
  } else {
    g_komuVorher = meldung;
    g_komuGleiche = 1;
  }
  if (g_komuGleiche > kKomuWiederholungen) return g_komuVorher;

  if (g_komuDatei != nullptr && KomuZuGross()) {
    // A long recording keeps the file open: it starts anew here, as it would at an opening.
    KomuSchliessen();
    std::error_code ec;
    std::filesystem::remove(KomuProtokollPfad(), ec);
  }
  if (g_komuDatei == nullptr) KomuOeffnen();
  if (g_komuDatei == nullptr) return g_komuVorher;

  std::string zeile = DatumZeit("  ") + " :" + meldung + "\n";
  if (meldung.find("Abbauen") != std::string::npos || meldung.find("Aufbauen") != std::string::npos) {
    zeile += "\n";
  }
  Schreiben(g_komuDatei, zeile);
  std::fflush(g_komuDatei);
  return g_komuVorher;
}

void KomuProtokollSchliessen() {
  std::lock_guard lock(g_komuLock);
  KomuSchliessen();
}

void DebugDateiSchreiben(const std::string& meldung) {
  std::string pfad = DebugDateiPfad();
  std::lock_guard lock(g_debugLock);
  std::FILE* f = std::fopen(pfad.c_str(), "a");
  if (f == nullptr) return;
  Schreiben(f, DatumZeit("  ") + " :" + meldung + "\n");
  std::fclose(f);
}

void ProgrammEndeProtokollieren() {
  FehlerProtokoll(g_normalesEnde ? "PRG BEENDET-NORMAL" : "PRG BEENDET-ERROR-ABNORMAL");
  KomuProtokollSchliessen();
}

void FehlerProtokollStummSetzen(bool stumm) { g_stumm = stumm; }
bool FehlerProtokollStumm() { return g_stumm; }
void NormalesEndeSetzen(bool normal) { g_normalesEnde = normal; }
bool NormalesEnde() { return g_normalesEnde; }

void AufzeichnungsFensterNameSetzen(const std::string& name) {
  std::lock_guard lock(g_fehlerLock);
  g_aufzeichnungsFenster = name;
}

void ProtokollAblageOrdnerSetzen(const std::string& ordner) {
  std::lock_guard lock(g_fehlerLock);
  g_ablageOrdner = ordner;
}

void ProtokollTickSetzen(std::function<std::uint32_t()> tick) {
  std::lock_guard lock(g_tickLock);
  g_tick = std::move(tick);
}

void ProtokollZuruecksetzen() {
  {
    std::lock_guard lock(g_fehlerLock);
    g_kopfGeschrieben = false;
    g_letzterTick = 0;
    g_aufzeichnungsFenster.clear();
    g_ablageOrdner.clear();
  }
  {
    std::lock_guard lock(g_komuLock);
    KomuSchliessen();
    g_komuVorher.clear();
    g_komuGleiche = 0;
  }
  {
    std::lock_guard lock(g_debugLock);
    g_debugPfad.clear();
  }
  g_stumm = false;
  g_normalesEnde = false;
}

}  // namespace core
