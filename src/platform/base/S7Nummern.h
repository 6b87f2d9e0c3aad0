#pragma once
// The numbers S7 gives memory areas, transport sizes, item return codes and block types. The S7
// client, the communication library and the text helpers all speak of them.
#include <cstdint>

namespace platform::s7 {

// Memory areas of a variable item.
inline constexpr std::uint8_t kBereichPeripherie = 0x80;
inline constexpr std::uint8_t kBereichEingaenge = 0x81;
inline constexpr std::uint8_t kBereichAusgaenge = 0x82;
inline constexpr std::uint8_t kBereichMerker = 0x83;
inline constexpr std::uint8_t kBereichDB = 0x84;
inline constexpr std::uint8_t kBereichZaehler = 0x1C;
inline constexpr std::uint8_t kBereichZeiten = 0x1D;

// Transport sizes of a variable item (the unit its count is given in).
inline constexpr std::uint8_t kTransportBit = 0x01;
inline constexpr std::uint8_t kTransportByte = 0x02;
inline constexpr std::uint8_t kTransportChar = 0x03;
inline constexpr std::uint8_t kTransportWort = 0x04;
inline constexpr std::uint8_t kTransportInt = 0x05;
inline constexpr std::uint8_t kTransportDWort = 0x06;
inline constexpr std::uint8_t kTransportDInt = 0x07;
inline constexpr std::uint8_t kTransportReal = 0x08;
inline constexpr std::uint8_t kTransportZaehler = 0x1C;
inline constexpr std::uint8_t kTransportZeit = 0x1D;

// Item return code of a good item.
inline constexpr std::uint8_t kElementOk = 0xFF;

// Block types as the program numbers them.
inline constexpr std::uint8_t kBausteinOB = 0x08;
inline constexpr std::uint8_t kBausteinDB = 0x0A;
inline constexpr std::uint8_t kBausteinSDB = 0x0B;
inline constexpr std::uint8_t kBausteinFC = 0x0C;
inline constexpr std::uint8_t kBausteinSFC = 0x0D;
inline constexpr std::uint8_t kBausteinFB = 0x0E;
inline constexpr std::uint8_t kBausteinSFB = 0x0F;

}  // namespace platform::s7
