#include "KelvoS7AG.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace platform::softsps {

namespace {

std::mutex g_bindungSperre;  // guards g_verborgen and g_ladbar
std::string g_verborgen;
bool g_ladbar = true;

}  // namespace

SoftSps& KelvoSoftSps() {
  static SoftSps sps;
  return sps;
}

void S7AG_Komprimieren() { KelvoSoftSps().BausteineLoeschen(); }
void S7AG_BSRoutine() {}
int S7AG_BSRoutineReady() { return KelvoSoftSps().ImRun() ? 1 : 0; }
void S7AG_Step7Zyklus() { KelvoSoftSps().Zyklus(); }
int S7AG_Step7ZyklusReady() { return KelvoSoftSps().ImRun() ? 1 : 0; }
void S7AG_Stop() { KelvoSoftSps().Stoppen(); }

void S7AG_SimulatorInit() {
  SoftSps& sps = KelvoSoftSps();
  sps.BausteineLoeschen();
  sps.Kern().Urloeschen();
}

void S7AG_Start(std::uint8_t) { KelvoSoftSps().Starten(); }

int S7AG_BstWrite(std::uint8_t typ, std::uint16_t nummer, std::uint16_t laenge, std::uint16_t,
                  std::uint16_t* code) {
  if (code == nullptr) return 0;
  std::vector<std::uint8_t> datei(laenge);
  std::memcpy(datei.data(), code, laenge);
  return KelvoSoftSps().BausteinLaden(typ, nummer, datei.data(), datei.size()) ? 1 : 0;
}

std::uint16_t S7AG_GetCPUZustand() { return KelvoSoftSps().ImRun() ? 1 : 0; }
std::uint8_t* S7AG_GetEAPtr() { return KelvoSoftSps().Kern().EAZeiger(); }
std::uint8_t* S7AG_GetMPtr() { return KelvoSoftSps().Kern().MerkerZeiger(); }
std::uint8_t* S7AG_GetPeriEPtr() { return KelvoSoftSps().Kern().PeripherieEingaengeZeiger(); }
std::uint8_t* S7AG_GetPeriAPtr() { return KelvoSoftSps().Kern().PeripherieAusgaengeZeiger(); }

void S7AG_GetAGInfoDaten(char* name, std::uint32_t* arbeitsspeicher, std::uint16_t* w1,
                         std::uint16_t* w2, std::uint16_t* w3, std::uint16_t* w4, std::uint16_t* w5,
                         std::uint16_t* w6, std::uint16_t* w7, std::uint16_t* w8, std::uint16_t* w9,
                         std::uint16_t* w10, std::uint16_t* w11, std::uint16_t* w12,
                         std::uint16_t* w13) {
  using simulator::Bereich;
  simulator::SteuerungsKern& k = KelvoSoftSps().Kern();
  if (name) std::snprintf(name, 32, "%s", "Kelvo soft controller");
  if (arbeitsspeicher) *arbeitsspeicher = 65536;
  std::uint16_t* werte[] = {w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13};
  const std::size_t inhalt[] = {simulator::SteuerungsKern::kProzessabbildGroesse,
                                simulator::SteuerungsKern::kProzessabbildGroesse,
                                k.Groesse(Bereich::Merker), 256, 256, 0, 0, 0, 0, 0, 0,
                                k.Groesse(Bereich::PeripherieEingaenge),
                                k.Groesse(Bereich::PeripherieAusgaenge)};
  for (std::size_t i = 0; i < 13; ++i) {
    if (werte[i]) *werte[i] = static_cast<std::uint16_t>(std::min<std::size_t>(inhalt[i], 65535));
  }
}

void* KelvoExportSuchen(const char* name) {
  if (name == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> sperre(g_bindungSperre);
    if (!g_ladbar || g_verborgen == name) return nullptr;
  }
  struct Export {
    const char* name;
    void* funktion;
  };
  static const Export kExporte[] = {
      {"S7AG_Komprimieren", reinterpret_cast<void*>(&S7AG_Komprimieren)},
      {"S7AG_BSRoutine", reinterpret_cast<void*>(&S7AG_BSRoutine)},
      {"S7AG_BSRoutineReady", reinterpret_cast<void*>(&S7AG_BSRoutineReady)},
      {"S7AG_Step7Zyklus", reinterpret_cast<void*>(&S7AG_Step7Zyklus)},
      {"S7AG_Step7ZyklusReady", reinterpret_cast<void*>(&S7AG_Step7ZyklusReady)},
      {"S7AG_Stop", reinterpret_cast<void*>(&S7AG_Stop)},
      {"S7AG_SimulatorInit", reinterpret_cast<void*>(&S7AG_SimulatorInit)},
      {"S7AG_Start", reinterpret_cast<void*>(&S7AG_Start)},
      {"S7AG_BstWrite", reinterpret_cast<void*>(&S7AG_BstWrite)},
      {"S7AG_GetCPUZustand", reinterpret_cast<void*>(&S7AG_GetCPUZustand)},
      {"S7AG_GetEAPtr", reinterpret_cast<void*>(&S7AG_GetEAPtr)},
      {"S7AG_GetMPtr", reinterpret_cast<void*>(&S7AG_GetMPtr)},
      {"S7AG_GetPeriEPtr", reinterpret_cast<void*>(&S7AG_GetPeriEPtr)},
      {"S7AG_GetPeriAPtr", reinterpret_cast<void*>(&S7AG_GetPeriAPtr)},
      {"S7AG_GetAGInfoDaten", reinterpret_cast<void*>(&S7AG_GetAGInfoDaten)},
  };
  for (const Export& e : kExporte) {
    if (std::strcmp(e.name, name) == 0) return e.funktion;
  }
  return nullptr;
}

void KelvoExportAusblenden(const char* name) {
  std::lock_guard<std::mutex> sperre(g_bindungSperre);
  g_verborgen = name ? name : "";
}

void KelvoLadbarSetzen(bool ladbar) {
  std::lock_guard<std::mutex> sperre(g_bindungSperre);
  g_ladbar = ladbar;
}

bool KelvoLadbar() {
  std::lock_guard<std::mutex> sperre(g_bindungSperre);
  return g_ladbar;
}

bool SoftSpsOperandSchreiben(SoftSps& sps, std::uint16_t code, std::uint16_t breite,
                             std::uint16_t byte, std::uint16_t bit, std::uint32_t wert) {
  using simulator::Bereich;
  simulator::SteuerungsKern& k = sps.Kern();
  std::uint8_t* basis;
  std::size_t groesse;
  switch (code) {
    case 0x0001: case 0x0101: case 0x0201: case 0x0301:
      basis = k.MerkerZeiger();
      groesse = k.Groesse(Bereich::Merker);
      break;
    case 0x1001: case 0x1101: case 0x1201: case 0x1301:
      basis = k.PeripherieEingaengeZeiger();
      groesse = k.Groesse(Bereich::PeripherieEingaenge);
      break;
    case 0x2001: case 0x2101: case 0x2201: case 0x2301:
      basis = k.EAZeiger() + simulator::SteuerungsKern::kProzessabbildGroesse;
      groesse = simulator::SteuerungsKern::kProzessabbildGroesse;
      break;
    default:
      return false;
  }
  std::size_t bytes = breite == 1 || breite == 8 ? 1 : breite == 16 ? 2 : breite == 32 ? 4 : 0;
  if (bytes == 0 || static_cast<std::size_t>(byte) + bytes > groesse) return false;
  std::uint8_t* p = basis + byte;
  if (breite == 1) {
    if (bit > 7) return false;
    *p = static_cast<std::uint8_t>(wert ? (*p | (1u << bit)) : (*p & ~(1u << bit)));
    return true;
  }
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(wert >> (8 * (bytes - 1 - i)));
  return true;
}

}  // namespace platform::softsps
