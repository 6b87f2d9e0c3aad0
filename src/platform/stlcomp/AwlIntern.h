#pragma once
// Pieces the sources of the statement-list compiler share: an operand as it was read, and the
// readers of operands and numbers (AwlOperanden.cpp) that the line compiler (AwlUebersetzer.cpp)
// and the source compiler (AwlQuelle.cpp) use. Not for use outside src/platform/stlcomp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AwlUebersetzer.h"

namespace platform::stlcomp::intern {

enum class Bereich : std::uint8_t {
  Peripherie = 0, Eingang = 1, Ausgang = 2, Merker = 3, Datenbaustein = 4, Instanz = 5, Lokal = 6,
};
enum class Breite : std::uint8_t { Bit, Byte, Wort, DWort };
enum class OperandArt : std::uint8_t { Keiner, Speicher, Zeit, Zaehler, FC, FB, Konstante, Marke };

struct Operand {
  OperandArt art = OperandArt::Keiner;
  Bereich bereich = Bereich::Merker;
  Breite breite = Breite::Bit;
  bool peripherieAusgang = false;  // PA*/PQ* rather than PE*/PI*
  std::uint32_t adresse = 0;
  std::uint8_t bit = 0;
  std::string text;  // canonical text
  // constants
  std::vector<std::uint16_t> konstante;  // code words of "L <constant>"
  bool konstante32 = false;
  std::uint32_t wert = 0;
};

// The text in upper case, and without leading and trailing white space.
std::string Gross(std::string_view s);
std::string_view Trimmen(std::string_view s);
// A number in `basis` (digits 0-9 and A-F, '_' ignored) up to `grenze`; false for anything else.
bool ZahlLesen(std::string_view s, std::uint64_t grenze, std::uint64_t* wert, int basis = 10);
// Appends a double word as two code words, high word first.
void Wort32(std::vector<std::uint16_t>* w, std::uint32_t v);

// Constants of "L": the code words and the canonical text. False when `t` is no constant.
bool KonstanteLesen(std::string_view roh, Operand* o, Fehler* fehler);
// Memory operands, timers, counters and blocks ("E 1.2", "MW10", "T 5", "FC 3").
bool AdresseLesen(std::string_view roh, Mnemonik m, Operand* o, Fehler* fehler);
bool IstMarkenName(std::string_view s);
// "P#12.3" (no area: an area-internal pointer) or "P#<area> 12.3" with the areas of an
// area-crossing pointer: P, E/I, A/Q, M, DBX, DIX, L and V (the caller's local data).
bool ZeigerLesen(std::string_view roh, Mnemonik m, std::uint32_t* wert, std::string* text);

}  // namespace platform::stlcomp::intern
