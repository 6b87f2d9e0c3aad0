#pragma once
// S7 block files ("pp" header of 36 bytes, big-endian code, description part, 36-byte footer)
// as the compiler writes them, and their checksum.
//
// Header: 0-1 'p' 'p', 2 version 1, 3 attribute, 4 language (1 statement list), 5 block type,
// 6-7 number, 8-11 load length (whole file), 12-15 security 0, 16-21 and 22-27 time stamps,
// 28-29 length of the description part, 30-31 0, 32-33 local data in bytes, 34-35 code length.
// Description part: a 7-byte head (lengths 0), padding to an even offset, then the network
// table (one network: its byte length; then the word offset of every statement), little-endian.
// Footer: author, family, name (8 characters each), version, 0, checksum (big-endian), 8 zero
// bytes; so the name fields lie at load length - 28 and - 20 and the checksum at - 10.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AwlUebersetzer.h"

namespace platform::stlcomp {

inline constexpr std::size_t kMc7KopfLaenge = 36;
inline constexpr std::size_t kMc7FussLaenge = 36;

// One run of the block checksum's CRC-16 (polynomial 0x9003, most significant bit first,
// table-driven, no final XOR) over `anzahl` bytes, continuing from `crc`.
std::uint16_t Crc16Fortsetzen(const std::uint8_t* bytes, std::size_t anzahl, std::uint16_t crc);

// CRC-16, polynomial 0x9003, most significant bit first, start 0, over: bit 6 of the attribute
// byte (as a byte 0/1), the block type, the two code-length bytes and the code; 0 becomes 1.
// A file without 'p' 'p' or shorter than its header and code has no checksum: 0.
std::uint16_t Mc7Pruefsumme(const std::uint8_t* datei, std::size_t laenge);

// The block file of a compiled block, checksum included.
std::vector<std::uint8_t> Mc7DateiErzeugen(const Baustein& baustein);

}  // namespace platform::stlcomp
