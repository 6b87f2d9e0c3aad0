#pragma once
// The simulated S7 controller behind connections of kind "S7-Simulator": one process-wide
// controller (SteuerungsKern) with the demo program (DemoProgramm.h), offered through the eight
// functions that the simulator access (S7AGZugriff.h) binds by name.
//
// The simulated controller has 128 bytes of inputs and 128 of outputs, 2048 flag bytes, timers
// and counters 0..255 (one byte each), 1024 bytes each of peripheral inputs and outputs, and the
// data blocks DB1..DB255 of 256 bytes each. It starts in RUN with the demo program running; time
// runs on a clock that tests can replace. Every function below first brings the controller up to
// the clock (RUN time, cycle counter, demo values).
//
// Thread safety: every function takes the simulator's lock. Whoever reads or writes through the
// area pointers holds SimulatorSperre() for as long as it does.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "SteuerungsKern.h"

namespace platform::simulator {

inline constexpr std::size_t kSimMerkerBytes = 2048;
inline constexpr std::size_t kSimPeripherieBytes = 1024;
inline constexpr std::size_t kSimZeiten = 256;
inline constexpr std::size_t kSimZaehler = 256;
inline constexpr std::uint16_t kSimHoechsterDatenbaustein = 255;
inline constexpr std::uint32_t kSimDatenbausteinBytes = 256;
inline constexpr std::uint32_t kSimZykluszeitMs = 10;

// Modes of S7AG_ReadWriteDatenbaustein.
inline constexpr std::uint8_t kDbLesen = 1;
inline constexpr std::uint8_t kDbSchreiben = 2;

// --- The eight functions of the simulator library -------------------------------------------
std::uint8_t* S7AG_GetEAPtr();     // inputs at +0..127, outputs at +128..255
std::uint8_t* S7AG_GetMPtr();      // flags
std::uint8_t* S7AG_GetTPtr();      // timers, one byte per number
std::uint8_t* S7AG_GetZPtr();      // counters, one byte per number
std::uint8_t* S7AG_GetPeriEPtr();  // peripheral inputs
std::uint8_t* S7AG_GetPeriAPtr();  // peripheral outputs
// Mode 1 reads `anzahl` bytes of the data block into the buffer, mode 2 writes them. 1 when done;
// 0 for an unknown mode, a data block that does not exist, or a range past the block's end.
int S7AG_ReadWriteDatenbaustein(std::uint8_t modus, std::uint8_t db, std::uint8_t byteAdresse,
                                std::uint16_t anzahl, std::uint8_t* puffer);
std::uint16_t S7AG_GetCPUZustand();  // kCpuZustandRun (2) or kCpuZustandStop

// The function of an export name, null for an unknown or hidden name (the run-time binding).
void* SimulatorExportSuchen(const char* name);

// --- Control of the simulated controller (tests, the program's own uses) --------------------
using SimulatorUhr = std::function<std::uint32_t()>;
// Replaces the millisecond clock (a wrapping 32-bit tick); an empty function restores
// platform::TickMs. The RUN time goes on from the new clock's present value.
void SimulatorUhrSetzen(SimulatorUhr uhr);
// Fresh memory, DB1..DB255 present and cleared, RUN, demo program on, RUN time 0.
void SimulatorZuruecksetzen();
void SimulatorRunSetzen(bool run);
void SimulatorDemoSetzen(bool aktiv);
std::uint64_t SimulatorLaufzeitMs();
// Runs `f` on the controller under the simulator's lock, after bringing it up to the clock.
void SimulatorBearbeiten(const std::function<void(SteuerungsKern&)>& f);
std::recursive_mutex& SimulatorSperre();

// --- Test seam for the binding -------------------------------------------------------------
// Hides one export name from SimulatorExportSuchen (nullptr shows all again).
void SimulatorExportAusblenden(const char* name);
// Whether the simulator library can be loaded at all (true by default).
void SimulatorLadbarSetzen(bool ladbar);
bool SimulatorLadbar();

}  // namespace platform::simulator
