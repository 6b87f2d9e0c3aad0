#include "S7AGZugriff.h"

#include <mutex>

#include "S7AGSimulator.h"

namespace platform {
namespace {

using ZeigerFunktion = std::uint8_t* (*)();
using DbFunktion = int (*)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t*);
using ZustandFunktion = std::uint16_t (*)();

struct Bindung {
  bool geladen = false;
  ZeigerFunktion ea = nullptr;
  ZeigerFunktion m = nullptr;
  ZeigerFunktion t = nullptr;
  ZeigerFunktion z = nullptr;
  ZeigerFunktion periE = nullptr;
  ZeigerFunktion periA = nullptr;
  DbFunktion db = nullptr;
  ZustandFunktion zustand = nullptr;
};

std::mutex g_bindungSperre;
Bindung g_bindung;  // guarded by g_bindungSperre

template <class F>
bool Binden(const char* name, F* ziel) {
  void* f = simulator::SimulatorExportSuchen(name);
  *ziel = reinterpret_cast<F>(f);
  return f != nullptr;
}

Bindung BindungHolen() {
  std::lock_guard lock(g_bindungSperre);
  return g_bindung;
}

std::uint32_t GrossEndian(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Bytes that a width in bits takes from an area: bit and byte 1, word 2, double word 4.
int BytesFuerBreite(std::uint16_t breite) {
  switch (breite) {
    case 16:
      return 2;
    case 32:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

bool S7AGZugriff_DLLLaden() {
  std::lock_guard lock(g_bindungSperre);
  if (g_bindung.geladen) return true;
  if (!simulator::SimulatorLadbar()) return false;
  Bindung b;
  bool alle = Binden("S7AG_GetEAPtr", &b.ea);
  alle = Binden("S7AG_GetMPtr", &b.m) && alle;
  alle = Binden("S7AG_GetTPtr", &b.t) && alle;
  alle = Binden("S7AG_GetZPtr", &b.z) && alle;
  alle = Binden("S7AG_GetPeriEPtr", &b.periE) && alle;
  alle = Binden("S7AG_GetPeriAPtr", &b.periA) && alle;
  alle = Binden("S7AG_ReadWriteDatenbaustein", &b.db) && alle;
  alle = Binden("S7AG_GetCPUZustand", &b.zustand) && alle;
  if (!alle) {
    g_bindung = Bindung{};  // freed again: nothing stays bound
    return false;
  }
  b.geladen = true;
  g_bindung = b;
  return true;
}

void S7AGZugriff_DLLFreigeben() {
  std::lock_guard lock(g_bindungSperre);
  g_bindung = Bindung{};
}

bool S7AGZugriff_Geladen() { return BindungHolen().geladen; }

bool S7AGZugriff_CPUInRun() {
  Bindung b = BindungHolen();
  return b.geladen && b.zustand() == simulator::kCpuZustandRun;
}

bool S7AGZugriff_OperandLesenGeprueft(std::uint16_t code, std::uint16_t nummer, std::uint16_t bit,
                                      std::uint16_t breite, std::uint16_t db, std::uint32_t* wert) {
  if (wert == nullptr) return false;
  *wert = 0;
  Bindung b = BindungHolen();
  if (!b.geladen) return false;
  if ((code & 0xFF) != 0x01) return false;
  const unsigned bereich = code >> 12;
  const unsigned breitenCode = (code >> 8) & 0x0F;

  std::lock_guard lock(simulator::SimulatorSperre());
  const std::uint8_t* basis = nullptr;
  std::size_t groesse = 0;
  switch (bereich) {
    case 0:  // flags
      basis = b.m();
      groesse = simulator::kSimMerkerBytes;
      break;
    case 1:  // inputs
      basis = b.ea();
      groesse = simulator::SteuerungsKern::kProzessabbildGroesse;
      break;
    case 2:  // outputs
      basis = b.ea() + simulator::SteuerungsKern::kProzessabbildGroesse;
      groesse = simulator::SteuerungsKern::kProzessabbildGroesse;
      break;
    case 3:  // peripheral inputs
      basis = b.periE();
      groesse = simulator::kSimPeripherieBytes;
      break;
    case 4:  // peripheral outputs
      basis = b.periA();
      groesse = simulator::kSimPeripherieBytes;
      break;
    case 5:  // timers
    case 6:  // counters
      if (breitenCode != 4 || nummer >= (bereich == 5 ? simulator::kSimZeiten : simulator::kSimZaehler)) {
        return false;
      }
      *wert = (bereich == 5 ? b.t() : b.z())[nummer];
      return true;
    case 7: {  // data blocks through the 8-bit interface
      if (breitenCode > 3 || db < 1 || db > 255 || nummer > 255) return false;
      static constexpr int kBytes[] = {1, 1, 2, 4};
      const int n = kBytes[breitenCode];
      if (breitenCode == 0 && bit > 7) return false;
      std::uint8_t puffer[4] = {};
      if (b.db(simulator::kDbLesen, static_cast<std::uint8_t>(db), static_cast<std::uint8_t>(nummer),
               static_cast<std::uint16_t>(n), puffer) == 0) {
        return false;
      }
      *wert = breitenCode == 0 ? (puffer[0] >> bit) & 1u : GrossEndian(puffer, n);
      return true;
    }
    default:
      return false;
  }
  // Inputs, outputs, flags and peripherals: bits only where the area has them.
  if (breitenCode > 3 || (breitenCode == 0 && bereich >= 3)) return false;
  const int n = BytesFuerBreite(breite);
  if (static_cast<std::size_t>(nummer) + n > groesse) return false;
  const std::uint8_t* p = basis + nummer;
  if (breite == 1) {
    if (bit > 7) return false;
    *wert = (p[0] >> bit) & 1u;
  } else {
    *wert = GrossEndian(p, n);
  }
  return true;
}

std::uint32_t S7AGZugriff_OperandLesen(std::uint16_t code, std::uint16_t nummer, std::uint16_t bit,
                                       std::uint16_t breite, std::uint16_t db) {
  std::uint32_t wert = 0;
  S7AGZugriff_OperandLesenGeprueft(code, nummer, bit, breite, db, &wert);
  return wert;
}

}  // namespace platform
