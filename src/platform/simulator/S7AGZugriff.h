#pragma once
// Access to the simulated controller for connections of kind "S7-Simulator": binds the eight
// functions of the simulator (S7AGSimulator.h) by name and maps operand codes onto its areas.
// Loading happens on the GUI thread while no recording runs; reads come from the communication
// thread. The binding is guarded by a lock of its own.
#include <cstdint>

namespace platform {

// True when bound already; otherwise binds all eight functions. When the simulator cannot be
// loaded, or any function is missing, nothing stays bound and the result is false.
bool S7AGZugriff_DLLLaden();
// Unbinds the simulator (nothing happens when it is not bound).
void S7AGZugriff_DLLFreigeben();
bool S7AGZugriff_Geladen();
// Bound, and the simulated controller is in RUN.
bool S7AGZugriff_CPUInRun();

// Reads one operand (code = OperandKennung; `nummer` the byte address or timer/counter number;
// `breite` the width in bits 1, 8, 16 or 32; `db` the data-block number). Words and double words
// are big-endian. Data blocks are addressed through the simulator's 8-bit interface: DB1..DB255
// and byte addresses 0..255.
// Every address is checked against its area: an unknown code, a data block outside 1..255, a
// byte address past the area (also where a word or double word would run past it), or a bit
// number above 7 is refused, never wrapped. Refused reads and reads while unbound give false.
bool S7AGZugriff_OperandLesenGeprueft(std::uint16_t code, std::uint16_t nummer, std::uint16_t bit,
                                      std::uint16_t breite, std::uint16_t db, std::uint32_t* wert);
// The same with 0 for a refused read.
std::uint32_t S7AGZugriff_OperandLesen(std::uint16_t code, std::uint16_t nummer, std::uint16_t bit,
                                       std::uint16_t breite, std::uint16_t db);

}  // namespace platform
