#include "TriggerSoftSps.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "Bedingungen.h"
#include "DateiErsetzen.h"
#include "KelvoS7AG.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "QS7Comp.h"

namespace aufzeichnung {

namespace {

// The library's functions as bound by name.
struct KelvoFunktionen {
  void (*komprimieren)() = nullptr;
  void (*bsRoutine)() = nullptr;
  int (*bsRoutineReady)() = nullptr;
  void (*step7Zyklus)() = nullptr;
  int (*step7ZyklusReady)() = nullptr;
  void (*stop)() = nullptr;
  void (*simulatorInit)() = nullptr;
  void (*start)(std::uint8_t) = nullptr;
  int (*bstWrite)(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t*) = nullptr;
  std::uint16_t (*getCPUZustand)() = nullptr;
  std::uint8_t* (*getEAPtr)() = nullptr;
  std::uint8_t* (*getMPtr)() = nullptr;
  std::uint8_t* (*getPeriEPtr)() = nullptr;
  std::uint8_t* (*getPeriAPtr)() = nullptr;
  void (*getAGInfoDaten)(char*, std::uint32_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*,
                         std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*,
                         std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*,
                         std::uint16_t*) = nullptr;
};

// The binding in force (null = not bound). A table, once published, is never changed or freed,
// so a thread that loaded the pointer may use it even while the GUI thread unbinds.
std::atomic<const KelvoFunktionen*> g_bindung{nullptr};
std::mutex g_bindungsSperre;  // guards g_bindungsTabellen (binding and unbinding)
std::deque<KelvoFunktionen> g_bindungsTabellen;

std::atomic<std::uint32_t> g_startPauseMs{10};

// The compiler context of the whole process.
platform::S7C_Kontext g_compilerKontext;

constexpr std::size_t kBausteinPuffer = 5000;

const KelvoFunktionen* Bindung() { return g_bindung.load(std::memory_order_acquire); }

template <class F>
bool Aufloesen(const char* name, F& ziel) {
  void* p = platform::softsps::KelvoExportSuchen(name);
  if (p == nullptr) return false;
  ziel = reinterpret_cast<F>(p);
  return true;
}

std::string MitSchraegstrich(std::string ordner) {
  if (!ordner.empty() && ordner.back() != '/') ordner += '/';
  return ordner;
}

bool Vorhanden(const std::string& pfad) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::PfadFinden(pfad), ec);
}

void LoeschenWennVorhanden(const std::string& pfad) {
  if (!Vorhanden(pfad)) return;
  std::error_code ec;
  std::filesystem::remove(platform::PfadFinden(pfad), ec);
}

// Compiles one source; on failure *anzahl, *zeile and *spalte describe the first error.
bool Uebersetzen(const std::string& quelle, int* anzahl, int* zeile, int* spalte) {
  int bausteine = 0;
  if (platform::S7C_MC7DateiAusAWLDateiErzeugen(-1, quelle.c_str(), &g_compilerKontext, &bausteine, 0, 0) ==
      1) {
    return true;
  }
  *anzahl = platform::S7C_GetFehlerAnzahl();
  *spalte = 0;
  *zeile = 0;
  platform::S7C_bGetFehlerInfoKompiliern(0, spalte, zeile);
  return false;
}

// Reads a block file and hands it to the controller; the library's result (1 = done), 0 when the
// file cannot be read.
int BausteinSchreiben(const KelvoFunktionen& k, const std::string& pfad, std::uint8_t typ,
                      std::uint16_t nummer, std::uint16_t lokaldaten) {
  // Words, so that the buffer is aligned for the library's u16 view of it.
  std::array<std::uint16_t, kBausteinPuffer / 2> puffer{};
  int laenge = 0;
  if (platform::S7C_ObjDateiLesenUndInBufferSchreiben(platform::PfadFinden(pfad).c_str(),
                                                      reinterpret_cast<std::uint8_t*>(puffer.data()),
                                                      static_cast<int>(kBausteinPuffer), &laenge) != 1) {
    return 0;
  }
  return k.bstWrite(typ, nummer, static_cast<std::uint16_t>(laenge), lokaldaten, puffer.data());
}

}  // namespace

bool BedingungVerwendet(const SoftSpsFenster& fenster, int n) {
  for (std::uint8_t wahl : fenster.bedingungsWahl) {
    if (wahl == n) return true;
  }
  if (n == 11 && fenster.startB && fenster.Abtastgenau()) return true;
  if (n == 12 && fenster.startB && !fenster.Abtastgenau()) return true;
  return n == fenster.stopB && fenster.Abtastgenau();
}

std::string BedingungsQuelle(const SoftSpsFenster& fenster, int n) {
  return MitSchraegstrich(fenster.ordner) + "FC" + std::to_string(n) + ".AWL";
}
std::string BedingungsBaustein(const SoftSpsFenster& fenster, int n) {
  return MitSchraegstrich(fenster.ordner) + "FC" + std::to_string(n) + ".MC7";
}
std::string Ob1Quelle(const SoftSpsFenster& fenster) { return MitSchraegstrich(fenster.ordner) + "OB1.AWL"; }
std::string Ob1Baustein(const SoftSpsFenster& fenster) {
  return MitSchraegstrich(fenster.ordner) + "OB1.MC7";
}

// ---- Binding ---------------------------------------------------------------------------------

bool KelvoS7AG_DLLLaden() {
  std::lock_guard<std::mutex> sperre(g_bindungsSperre);
  if (Bindung() != nullptr) return true;
  if (!platform::softsps::KelvoLadbar()) return false;
  KelvoFunktionen k;
  bool alle = Aufloesen("S7AG_Komprimieren", k.komprimieren) && Aufloesen("S7AG_BSRoutine", k.bsRoutine) &&
              Aufloesen("S7AG_BSRoutineReady", k.bsRoutineReady) &&
              Aufloesen("S7AG_Step7Zyklus", k.step7Zyklus) &&
              Aufloesen("S7AG_Step7ZyklusReady", k.step7ZyklusReady) && Aufloesen("S7AG_Stop", k.stop) &&
              Aufloesen("S7AG_SimulatorInit", k.simulatorInit) && Aufloesen("S7AG_Start", k.start) &&
              Aufloesen("S7AG_BstWrite", k.bstWrite) && Aufloesen("S7AG_GetCPUZustand", k.getCPUZustand) &&
              Aufloesen("S7AG_GetEAPtr", k.getEAPtr) && Aufloesen("S7AG_GetMPtr", k.getMPtr) &&
              Aufloesen("S7AG_GetPeriEPtr", k.getPeriEPtr) && Aufloesen("S7AG_GetPeriAPtr", k.getPeriAPtr) &&
              Aufloesen("S7AG_GetAGInfoDaten", k.getAGInfoDaten);
  if (!alle) return false;
  k.simulatorInit();
  g_bindungsTabellen.push_back(k);
  g_bindung.store(&g_bindungsTabellen.back(), std::memory_order_release);
  return true;
}

void KelvoS7AG_DLLFreigeben() {
  std::lock_guard<std::mutex> sperre(g_bindungsSperre);
  g_bindung.store(nullptr, std::memory_order_release);
}

bool KelvoS7AG_Gebunden() { return Bindung() != nullptr; }

// ---- OB1, compiling, loading -------------------------------------------------------------------

bool KelvoS7AG_OB1Erzeugen(const SoftSpsFenster& fenster) {
  std::string rumpf;
  for (int n = 1; n <= kAnzahlBedingungen; ++n) {
    if (BedingungVerwendet(fenster, n) && Vorhanden(BedingungsQuelle(fenster, n))) {
      rumpf += "    UC FC" + std::to_string(n) + "\n";
    }
  }
  if (rumpf.empty()) {
    LoeschenWennVorhanden(Ob1Quelle(fenster));
    LoeschenWennVorhanden(Ob1Baustein(fenster));
    return true;
  }
  const std::string text = "ORGANIZATION_BLOCK OB1\n"
                           "TITLE= ...\n\n"
                           "VAR_TEMP\n"
                           "    temp1: ARRAY[1..22] OF BYTE\n"
                           "END_VAR\n\n"
                           "BEGIN\n"
                           "NETWORK\n"
                           "TITLE=...\n\n" +
                           rumpf + "\nEND_ORGANIZATION_BLOCK\n\n";
  return platform::DateiErsetzen(platform::PfadFinden(Ob1Quelle(fenster)), text);
}

bool KelvoS7AG_BausteineUebersetzen(const SoftSpsFenster& fenster) {
  platform::S7C_LStackGroesseImOB1Ignorieren();
  if (fenster.englischeSyntax) {
    platform::S7C_TabelleAufEnglischEinstellen();
  } else {
    platform::S7C_TabelleAufDeutschEinstellen();
  }
  LoeschenWennVorhanden(Ob1Baustein(fenster));
  for (int n = 1; n <= kAnzahlBedingungen; ++n) LoeschenWennVorhanden(BedingungsBaustein(fenster, n));

  if (!KelvoS7AG_OB1Erzeugen(fenster)) {
    core::FehlerMeldungNr(1562);
    return false;
  }
  int anzahl = 0, zeile = 0, spalte = 0;
  if (Vorhanden(Ob1Quelle(fenster)) &&
      !Uebersetzen(platform::PfadFinden(Ob1Quelle(fenster)), &anzahl, &zeile, &spalte)) {
    core::FehlerMeldungNr(1563, anzahl, zeile, spalte);
    return false;
  }
  for (int n = 1; n <= kAnzahlBedingungen; ++n) {
    if (!BedingungVerwendet(fenster, n) && n != 12) continue;
    std::string quelle = BedingungsQuelle(fenster, n);
    if (!Vorhanden(quelle)) continue;
    if (!Uebersetzen(platform::PfadFinden(quelle), &anzahl, &zeile, &spalte)) {
      // The user knows the condition from its editor, which lists it by its name and shows the
      // statements without the frame.
      core::FehlerMeldungNr(1564, anzahl, BedingungsName(n - 1), EditorZeile(quelle, zeile), spalte);
      return false;
    }
  }
  return true;
}

bool KelvoS7AG_BausteineUebertragen(const SoftSpsFenster& fenster) {
  const KelvoFunktionen* k = Bindung();
  if (k == nullptr) return false;
  // Removes the blocks of an earlier recording: a condition that is not loaded now must not run.
  k->komprimieren();
  bool alleGeladen = true;
  if (Vorhanden(Ob1Baustein(fenster))) {
    alleGeladen = BausteinSchreiben(*k, Ob1Baustein(fenster), platform::stlcomp::kBausteinOB, 1, 20) == 1;
  }
  bool fcGeladen = false;
  for (int n = 1; n <= kAnzahlBedingungen; ++n) {
    std::string baustein = BedingungsBaustein(fenster, n);
    bool ereignis = n <= 10 && fenster.ereignisTyp[static_cast<std::size_t>(n - 1)] != 0;
    if (!Vorhanden(baustein) || !(ereignis || n == 11)) continue;
    if (n == 12 && !fenster.Abtastgenau()) continue;
    fcGeladen = true;
    if (BausteinSchreiben(*k, baustein, platform::stlcomp::kBausteinFC, static_cast<std::uint16_t>(n), 0) !=
        1) {
      alleGeladen = false;
    }
  }
  if (!fcGeladen) return true;
  if (!alleGeladen) {
    core::FehlerMeldungNr(1565);
    return false;
  }
  k->start(100);
  for (int i = 0; i < 3; ++i) {
    KelvoS7AG_Zyklus();
    std::uint32_t pause = g_startPauseMs.load(std::memory_order_relaxed);
    if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  if (!KelvoS7AG_CPULaeuft()) {
    core::FehlerMeldungNr(1566);
    return false;
  }
  return true;
}

// ---- During a recording ------------------------------------------------------------------------

void KelvoS7AG_OperandSchreiben(std::uint16_t code, std::uint16_t breite, std::uint16_t byte,
                                std::uint16_t bit, std::uint32_t wert) {
  if (Bindung() == nullptr) return;
  platform::softsps::SoftSpsOperandSchreiben(platform::softsps::KelvoSoftSps(), code, breite, byte, bit,
                                             wert);
}

void KelvoS7AG_BSRoutine() {
  const KelvoFunktionen* k = Bindung();
  if (k != nullptr && k->bsRoutineReady() != 0) k->bsRoutine();
}

void KelvoS7AG_Zyklus() {
  const KelvoFunktionen* k = Bindung();
  if (k == nullptr) return;
  if (k->bsRoutineReady() != 0) k->bsRoutine();
  if (k->step7ZyklusReady() != 0) k->step7Zyklus();
}

std::uint8_t* KelvoS7AG_BereichsZeiger(char bereich) {
  const KelvoFunktionen* k = Bindung();
  if (k == nullptr) return nullptr;
  switch (bereich) {
    case 'E':
      return k->getEAPtr();
    case 'A':
      return k->getEAPtr() + 128;
    case 'M':
      return k->getMPtr();
    default:
      return nullptr;
  }
}

bool KelvoS7AG_Starten() {
  const KelvoFunktionen* k = Bindung();
  if (k == nullptr) return false;
  k->start(100);
  return true;
}

bool KelvoS7AG_CPULaeuft() {
  const KelvoFunktionen* k = Bindung();
  return k != nullptr && k->getCPUZustand() != 0;
}

void KelvoS7AG_GetAGInfoDaten(char* name, std::uint32_t* arbeitsspeicher, std::uint16_t* w1,
                              std::uint16_t* w2, std::uint16_t* w3, std::uint16_t* w4, std::uint16_t* w5,
                              std::uint16_t* w6, std::uint16_t* w7, std::uint16_t* w8, std::uint16_t* w9,
                              std::uint16_t* w10, std::uint16_t* w11, std::uint16_t* w12,
                              std::uint16_t* w13) {
  const KelvoFunktionen* k = Bindung();
  if (k == nullptr) return;
  k->getAGInfoDaten(name, arbeitsspeicher, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13);
}

void KelvoS7AG_UhrSetzen(std::function<std::uint32_t()> uhr) {
  platform::softsps::KelvoSoftSps().UhrSetzen(std::move(uhr));
}

void KelvoS7AG_StartPauseSetzen(std::uint32_t ms) { g_startPauseMs.store(ms, std::memory_order_relaxed); }

}  // namespace aufzeichnung
