#pragma once
// The soft-controller library as the program binds it: fifteen functions by name
// (KelvoExportSuchen), over one process-wide SoftSps, plus the write of one recorded value into
// its areas.
#include <cstdint>
#include <functional>

#include "SoftSps.h"

namespace platform::softsps {

void S7AG_Komprimieren();          // removes every loaded block (a new program follows)
void S7AG_BSRoutine();             // operating-system part: takes the time of the cycle
int S7AG_BSRoutineReady();         // 1 while in RUN
void S7AG_Step7Zyklus();           // one OB1 cycle with the process-image copies
int S7AG_Step7ZyklusReady();       // 1 while in RUN
void S7AG_Stop();
void S7AG_SimulatorInit();         // fresh memory, no blocks, STOP
void S7AG_Start(std::uint8_t art); // RUN
// Loads a block file of `laenge` bytes (the buffer that S7C_ObjDateiLesenUndInBufferSchreiben
// filled). 1 when done, 0 when refused. `lokaldaten` is not needed by this controller.
int S7AG_BstWrite(std::uint8_t typ, std::uint16_t nummer, std::uint16_t laenge,
                  std::uint16_t lokaldaten, std::uint16_t* code);
std::uint16_t S7AG_GetCPUZustand();  // 0 STOP, 1 RUN
std::uint8_t* S7AG_GetEAPtr();       // inputs +0..127, outputs +128..255
std::uint8_t* S7AG_GetMPtr();
std::uint8_t* S7AG_GetPeriEPtr();
std::uint8_t* S7AG_GetPeriAPtr();
// `name` (at least 32 bytes) gets the controller's name; *arbeitsspeicher its memory in bytes;
// the thirteen values: input bytes, output bytes, flag bytes, timers, counters, local data,
// five block sizes (0, the caller presets them), peripheral input and output bytes. Null
// pointers are skipped.
void S7AG_GetAGInfoDaten(char* name, std::uint32_t* arbeitsspeicher, std::uint16_t* w1,
                         std::uint16_t* w2, std::uint16_t* w3, std::uint16_t* w4, std::uint16_t* w5,
                         std::uint16_t* w6, std::uint16_t* w7, std::uint16_t* w8, std::uint16_t* w9,
                         std::uint16_t* w10, std::uint16_t* w11, std::uint16_t* w12,
                         std::uint16_t* w13);

// The function of an export name, null for an unknown or hidden name (the run-time binding).
void* KelvoExportSuchen(const char* name);
// Test seams: hide one export name (nullptr shows all again); whether the library can be loaded.
void KelvoExportAusblenden(const char* name);
void KelvoLadbarSetzen(bool ladbar);
bool KelvoLadbar();

// The process-wide soft controller (for the recording's clock and for tests).
SoftSps& KelvoSoftSps();

// Writes one recorded value (code = OperandKennung) into `sps`: flags into the flag area,
// inputs into the peripheral inputs, outputs into the output image; other areas are not
// written. Width 1 sets or clears bit `bit`, 8 the byte, 16 and 32 big-endian. An address whose
// bytes do not lie wholly inside the area, or a bit above 7, writes nothing (false).
bool SoftSpsOperandSchreiben(SoftSps& sps, std::uint16_t code, std::uint16_t breite,
                             std::uint16_t byte, std::uint16_t bit, std::uint32_t wert);

}  // namespace platform::softsps
