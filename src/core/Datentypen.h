#pragma once
// Data types of signal values, operand codes and the operand parsers, and small converters used
// with operands (S5TIME, BCD, hexadecimal texts). The codes are stored in signal description
// files and used by every controller back end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Data type of a signal value.
enum DatenTyp : int {
  TypUnbekannt = 0,
  TypBOOL = 1,
  TypBYTE = 2,
  TypWORD = 3,
  TypDWORD = 4,
  TypFLOAT = 5,
  TypINT = 6,
  TypDINT = 7,
};

// Exact, case-sensitive name to code; TypUnbekannt for anything else.
DatenTyp TypNameZuCode(std::string_view name);
// "BOOL" .. "DINT"; "????" for an unknown code.
const char* TypCodeZuName(int code);
// Size in bytes: BOOL 0, BYTE 1, WORD 2, DWORD 4, FLOAT 4, INT 2, DINT 4, unknown 0.
int TypGroesse(int code);

// The type names of the same byte size as `typName` (all seven for an unknown name), in the
// order the type lists show them.
std::vector<std::string> TypenFuerTypName(std::string_view typName);
// The type names that fit an operand code; empty for a code that is not an operand.
std::vector<std::string> TypenZuBereich(std::uint16_t code);

// ---- Operand codes -------------------------------------------------------------------------

// (area << 12) | (width << 8) | 1; 0 means no operand.
using OperandKennung = std::uint16_t;

enum OperandBereich : int {
  BereichMerker = 0,
  BereichEingang = 1,
  BereichAusgang = 2,
  BereichPeripherieEingang = 3,
  BereichPeripherieAusgang = 4,
  BereichTimer = 5,
  BereichZaehler = 6,
  BereichDatenbaustein = 7,
};

enum OperandBreite : int {
  BreiteBit = 0,
  BreiteByte = 1,
  BreiteWort = 2,
  BreiteDoppelwort = 3,
  BreiteTimerZaehler = 4,
};

constexpr OperandKennung OperandKennungAus(int bereich, int breite) {
  return static_cast<OperandKennung>((bereich << 12) | (breite << 8) | 1);
}
constexpr int OperandBereichVon(OperandKennung code) { return code >> 12; }
// Width in bits of the value an operand code reads: 1, 8, 16 or 32 (timers and counters 16);
// 0 for an unknown code and for peripheral outputs, which are not read.
std::uint16_t KennungBitBreite(std::uint16_t kennung);
constexpr int OperandBreiteVon(OperandKennung code) { return (code >> 8) & 0x0F; }

inline constexpr OperandKennung kTimerKennung = OperandKennungAus(BereichTimer, BreiteTimerZaehler);
inline constexpr OperandKennung kZaehlerKennung = OperandKennungAus(BereichZaehler, BreiteTimerZaehler);

// True for the 24 codes that an operand can have.
bool IstGueltigeOperandKennung(OperandKennung code);

// Parses an operand typed by the user (upper case, no blanks; the caller converts), also in the
// form DBm.DBXn.b / DBm.DBBn / DBm.DBWn / DBm.DBDn. `code` is set to 0 first. On success the
// code, the byte address (`nummer`, low 16 bits), the byte width (0 bit, 1, 2, 4; timers and
// counters 2) and, in the data-block-number form only, `dbNummer` are written. The bit number of
// a bit operand is not read here.
bool OperandZerlegen(std::string_view text, std::uint16_t& code, std::uint16_t& nummer,
                     std::uint16_t& byteBreite, std::uint16_t& dbNummer);

// Parses a stored operand name (no data-block number) into code, byte address and bit number.
// `nummer` is written as soon as the area and width are known; `code` and, for bit operands,
// `bit` only on success. Outputs not written keep their values.
bool OperandBereichsCode(std::string_view text, std::uint16_t& code, std::uint16_t& nummer,
                         std::uint16_t& bit);
// The code of area letter E/I, A/Q or M with a width in bits (1, 8, 16, 32).
bool EAMBereichsCode(char buchstabe, std::uint8_t bits, std::uint16_t& code);
// The code of a peripheral operand (second character E/I or A/Q) with 8, 16 or 32 bits.
bool PeripherieBereichsCode(std::string_view text, std::uint8_t bits, std::uint16_t& code);

// ---- Value converters ----------------------------------------------------------------------

// An S5TIME value as "1H 2M 3S 4MS " (parts that are 0 are left out; "0MS" when all are).
bool S5TimeZuText(std::string& text, std::uint16_t wert);
// Three BCD digits (bits 0..11) to a number; false when a digit is above 9 (`zahl` is then 0).
bool BcdZuZahl(std::uint16_t wert, std::uint16_t& zahl);
// 1 to 4 characters, each 0..9 or A..F (upper case only).
bool IstHexZahl(std::string_view text);
// The first (at most) four characters as hexadecimal digits; other characters count 0.
std::uint16_t HexZuZahl(std::string_view text);

// ---- Area letters of the current language --------------------------------------------------

const char* KennungEB();   // "EB" / "IB"
const char* KennungAB();   // "AB" / "QB"
const char* KennungZ();    // "Z" / "C"
const char* KennungPEB();  // "PEB" / "PIB"

}  // namespace core
