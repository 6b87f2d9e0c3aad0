#pragma once
// Pieces the sources of the soft controller share: the numbering of areas, logic functions and
// conditions in decoded instructions, and the decoder (SoftSpsDekodieren.cpp) that block loading
// calls. Not for use outside src/platform/softsps.
#include <cstddef>
#include <cstdint>

#include "SoftSps.h"

namespace platform::softsps::intern {

// Areas of decoded operands.
// kV: the caller's local data (the V area), reached only through area-crossing pointers.
enum : std::uint8_t { kPE = 0, kE = 1, kA = 2, kM = 3, kDB = 4, kDI = 5, kL = 6, kV = 7, kPA = 8 };

// Logic functions of bit operations and brackets, as the second byte of FF cx codes them.
enum : std::uint8_t { kU, kUN, kO, kON, kX, kXN };

// Conditions of jumps (the c of FF c8) and status-bit checks (the c of FF cx); kSpa is the
// unconditional jump.
enum : std::uint8_t {
  kSps = 0x0, kSpo = 0x1, kSpp = 0x2, kSpm = 0x4, kSpu = 0x5, kSpn = 0x6, kSpbin = 0x7, kSpz = 0x8,
  kSpbnb = 0x9, kSppz = 0xA, kSpbn = 0xB, kSpmz = 0xC, kSpbb = 0xD, kSpbi = 0xE, kSpb = 0xF,
  kSpa = 0x10,
};

// The big-endian word at byte `i` of `bytes` code bytes (0 past the end).
std::uint16_t Wort(const std::uint8_t* c, std::size_t bytes, std::size_t i);

// Decodes one instruction at byte `pos`; its length in bytes, 0 for an unknown instruction.
std::size_t Dekodieren(const std::uint8_t* c, std::size_t n, std::size_t pos, detail::Befehl* b,
                       std::int32_t* sprungWorte);

}  // namespace platform::softsps::intern
