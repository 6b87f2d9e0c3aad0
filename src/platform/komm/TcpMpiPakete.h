#pragma once
// What the NetLink and the NetLink PRO clients make of the bytes their adapter sends: pure
// functions without a socket, so that the checks can be driven with any bytes. Internal to
// src/platform/komm.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "KommTransport.h"

namespace platform::komm {

// ---- NetLink ------------------------------------------------------------------------------
// Every packet: <channel> <channel> <length of what follows the head> <packet number>
// <sFlags u16 LE> <rFlags u16 LE>, then that many bytes.
inline constexpr std::size_t kNetLinkKopf = 8;

// The length of the whole packet that starts with this head.
inline std::size_t NetLinkPaketLaenge(std::span<const std::uint8_t, kNetLinkKopf> kopf) {
  return kNetLinkKopf + kopf[2];
}

// The answer to "is our connection number free?": FF 07 02 .. 97 00 00 00 <number> <00 free>.
// False for any other packet.
bool NetLinkNummerAntwort(std::span<const std::uint8_t> p, bool* frei);

// The list of reachable partners: FF 07 87 .. 96 00 .. 0A 02, then one byte per address 0..126
// (0x30 a station that takes part in the bus, 0xFF nobody). Any byte other than 0x30 is no
// station for us. False, and the list untouched, for any other packet.
bool NetLinkStationsliste(std::span<const std::uint8_t> p, TeilnehmerListe& liste);

// A station's MPI packet, FF 07 <len> .. C2 02 <conn> <conn> <station> 00 00 22 <MPI length>
// <function> ...: its function byte (D0 connected, 05 confirmed, F1 data, B0 acknowledgement,
// 80 disconnected); -1 for any other packet.
int NetLinkFunktion(std::span<const std::uint8_t> p);

// A station's data message (function F1): its message number and the S7 PDU inside. False when
// its MPI length does not fit the packet or no S7 PDU is inside (a protocol error).
bool NetLinkDaten(std::span<const std::uint8_t> p, std::uint8_t* nummer, std::span<const std::uint8_t>* pdu);

// A packet the NetLink numbered with sFlags 0x82 asks for a network acknowledgement: its first
// 13 bytes with length 5 and 01 09 behind the MPI head. False when the packet asks for none.
bool NetLinkNetzQuittung(std::span<const std::uint8_t> p, std::array<std::uint8_t, 13>& quittung);

// The message number that follows `n` on a connection: the first is 0, after 255 comes 1.
inline std::uint8_t NetLinkNaechsteNummer(std::uint8_t n) {
  return n == 255 ? 1 : static_cast<std::uint8_t>(n + 1);
}

// ---- NetLink PRO --------------------------------------------------------------------------
// Every message: a 16-bit big-endian length (never 0) and that many bytes.
inline constexpr std::size_t kNetLinkProLaengenWort = 2;
inline constexpr std::size_t kNetLinkProKopf = 6;  // head of the station's messages
inline constexpr std::size_t kNetLinkProListe = kNetLinkProKopf + kBusAdressen;

// The length of the message behind the length word; 0 is no message.
inline std::size_t NetLinkProLaenge(std::span<const std::uint8_t, kNetLinkProLaengenWort> wort) {
  return static_cast<std::size_t>(wort[0] << 8 | wort[1]);
}

// The station list: a 6-byte head and one byte per address 0..126 (0x30 a station), 133 bytes
// in all. Any byte other than 0x30 is no station for us. False, and the list untouched, for a
// message of another length.
bool NetLinkProStationsliste(std::span<const std::uint8_t> a, TeilnehmerListe& liste);

// The answer to the connect request to station `ag`: 04 <80|ag> .. 0C .. <its connection> D0
// ...; its connection number into *seine. False when the station did not take the connection.
bool NetLinkProVerbunden(std::span<const std::uint8_t> a, std::uint8_t ag, std::uint8_t* seine);

// The answer to the confirmation, 04 .. 05 ...
bool NetLinkProBestaetigt(std::span<const std::uint8_t> a);

// A station's message with an S7 PDU behind the 6-byte head; false when none is inside.
bool NetLinkProPdu(std::span<const std::uint8_t> a, std::span<const std::uint8_t>* pdu);

}  // namespace platform::komm
