#pragma once
// The OP-protocol reader: another way of reading a connection group's variables. The group's
// operands are merged into contiguous ranges per memory area (an image per area, and per data
// block), the ranges are read as S7 ANY items with MPI_V2_OP_Protokoll_Daten_Lesen, the answers
// are copied into the images, and every descriptor takes its value out of its image.
//
// The images are bounded: byte addresses 0..65535, timer and counter numbers 0..32767. An operand
// that reaches past them is refused when the items are built, so that no answer is ever written
// past an image.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "MpiV2.h"

namespace plc {

using platform::StrukturStatusSteuernVariable;

inline constexpr int kMaxOPAbbilder = 50;
inline constexpr std::size_t kOPAbbildBytes = 65536;
inline constexpr std::size_t kOPZahlen = 32768;  // timers or counters of one image
inline constexpr std::size_t kOPElementBytes = 10;
// Gaps of up to this many unwanted bytes are read along rather than starting a new item.
inline constexpr int kOPLueckeMax = 12;

// The bytes of one memory area (or one data block) of a group.
struct OPBereichsAbbild {
  std::uint16_t operandKennung = 0;  // of the first variable that made it; the high nibble names the area
  std::int32_t niedrigsteAdresse = -1;
  std::int32_t hoechsteAdresse = -1;
  std::uint16_t dbNummer = 0;
  std::array<std::uint8_t, kOPAbbildBytes> abbild{};
  std::array<std::uint8_t, kOPAbbildBytes> gewuenscht{};  // 1: a variable needs the byte (or number)
  std::array<std::uint16_t, kOPZahlen> zahlen{};          // timer and counter values by number
};
using OPAbbilder = std::array<std::unique_ptr<OPBereichsAbbild>, kMaxOPAbbilder>;

// The area of an operand code (the high nibble: M 0, E 1, A 2, PE 3, PA 4, T 5, Z 6, DB 7).
constexpr int OPBereich(std::uint16_t code) { return (code >> 12) & 0x0F; }

// Marks every descriptor's bytes in the image of its area (making images as needed) and builds
// the items of each image in image order (10 bytes each in `elemente`). False when more than 50
// areas are needed, when an operand cannot be read this way (peripheral outputs, an unknown area,
// an item size other than 0, 1, 2, 4) or when it reaches past its image, or when pdu is too small
// to carry an item.
bool OPAnforderungErstellen(StrukturStatusSteuernVariable* const* tabelle, int anzahl, OPAbbilder& abbilder,
                            int* abbildAnzahl, std::vector<std::uint8_t>& elemente, std::uint16_t* elementAnzahl,
                            std::uint16_t pdu);

// Reads all items into the images (in groups whose answer fits the PDU), then fills every
// descriptor's value read from its image. False when the library fails, an answer item is refused
// or malformed, or a descriptor has no image. *status (may be null) gets the library's status of
// a failed call.
bool OPVariablenLesen(int handle, StrukturStatusSteuernVariable* const* tabelle, int anzahl,
                      OPAbbilder& abbilder, int abbildAnzahl, const std::vector<std::uint8_t>& elemente,
                      std::uint16_t elementAnzahl, std::uint16_t pdu, int* ergebnis = nullptr,
                      std::uint16_t* status = nullptr);

// Frees every image; the count becomes 0.
bool OPPufferFreigeben(OPAbbilder& abbilder, int* abbildAnzahl);

}  // namespace plc
