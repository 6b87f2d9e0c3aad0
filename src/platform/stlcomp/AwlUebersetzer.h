#pragma once
// Statement list (German or English mnemonics) to MC7, the machine code of S7 controllers.
//
// One statement line is translated on its own (ZeileUebersetzen); a whole source with block
// frames ("FUNCTION FC3" ... "BEGIN" ... "END_FUNCTION") becomes one block per frame
// (QuelleUebersetzen), with its jumps resolved and a closing BE. Mc7Datei.h writes the blocks
// as block files.
//
// Encodings: the general (long) forms of bit and load/transfer operations are used for every
// address, the short two-byte forms for timers and counters below 256; UC FC n is 3D nn 700B
// 0002 (FB70 nnnn for n >= 256), as the programming tools emit it. A call may carry a parameter
// list of area-crossing pointers ("UC FC 5 (P#E 1.0, P#V 18.1)", also "UC SFC 1 (...)"): the jump
// passes over them, and the called FC reaches them as "#name" of its VAR_INPUT/VAR_OUTPUT/VAR_IN_OUT.
// Address registers (LAR1, TAR1, +AR1, ... AR2, TAR), register-indirect operands inside an area
// ("L DBB [AR1,P#0.0]") and across areas ("T W [AR2,P#2.0]", "U [AR1,P#0.0]"), and memory-indirect
// ones ("T DBD [LD 6]") have their MC7 forms (BE, FB 0x-2x, 79, FE, BA/BB, 51/58/59).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::stlcomp {

enum class Mnemonik : std::uint8_t { Deutsch, Englisch };

// Reasons for a refused line or source.
enum class Fehler : int {
  Keiner = 0,
  UnbekannteOperation = 1,
  FalscherOperand = 2,
  AdresseZuGross = 3,
  OperandFehlt = 4,
  OperandZuviel = 5,
  FalscheMarke = 6,
  UnbekannteMarke = 7,
  DoppelteMarke = 8,
  Klammerfehler = 9,
  Bausteinrahmen = 10,
  SprungZuWeit = 11,
  NichtAusfuehrbar = 12,  // a statement of the S7-400 (ENT, LEAVE) the controllers here do not run
  FalscheSprungliste = 13,  // a jump list not followed by SPA jumps only, up to its label
};

// What a statement addresses, so that a caller can check it against the memory of the
// controller that runs it. Unbekannt: a statement whose operand no check here knows (a caller
// that runs only what it knows refuses it).
enum class OperandBereich : std::uint8_t {
  Unbekannt, Keiner, Eingang, Ausgang, Merker, PeripherieEingang, PeripherieAusgang, Zeit, Zaehler,
  Baustein, Konstante, Marke, Status,
  Datenbaustein,  // DBX/DBB/DBW/DBD of the open data block, and AUF DB (adresse: its number)
  Instanzbaustein,  // DIX/DIB/DIW/DID, and AUF DI
  Lokal,  // local data L
};

struct Zugriff {
  OperandBereich bereich = OperandBereich::Unbekannt;
  std::uint32_t adresse = 0;  // byte address, timer/counter or block number
  std::uint8_t bytes = 0;     // 0 for a bit, else 1, 2 or 4
  int spalte = 0;             // 1-based column of the operand (of the operation when it has none)
};

struct ZeilenErgebnis {
  Fehler fehler = Fehler::Keiner;
  int fehlerSpalte = 0;            // 1-based column where the fault was found
  bool istAnweisung = false;       // false for empty and comment lines
  std::string marke;               // label defined on the line ("M001")
  std::string sprungZiel;          // label a jump goes to; its offset word is left 0
  std::vector<std::uint16_t> code; // the MC7 words in host order
  std::string text;                // the line as the compiler writes it
  int klammerTiefe = 0;            // +1 for an opening bracket, -1 for ')'
  bool istBausteinEnde = false;    // BE
  Zugriff zugriff;                 // what a valid statement addresses
};

// A formal parameter of an FC (IN, OUT and IN_OUT in declaration order): its name and width
// (0 for a BOOL, else 1, 2 or 4 bytes). Statements reach it as "#name"; the code names it by the
// word offset of its pointer in the caller's parameter list (2 for the first, 4 for the second...).
struct FormalParameter {
  std::string name;  // upper case
  std::uint8_t bytes = 0;
};

// Translates one statement line. Blank lines and "//" comment lines are valid, without code.
ZeilenErgebnis ZeileUebersetzen(std::string_view zeile, Mnemonik mnemonik);
// The same inside an FC with these parameters.
ZeilenErgebnis ZeileUebersetzen(std::string_view zeile, Mnemonik mnemonik, std::span<const FormalParameter> parameter);

// Block types as block files and the soft controller number them.
inline constexpr std::uint8_t kBausteinOB = 8;
inline constexpr std::uint8_t kBausteinDB = 10;
inline constexpr std::uint8_t kBausteinFC = 12;
inline constexpr std::uint8_t kBausteinFB = 14;

struct Baustein {
  std::uint8_t typ = kBausteinFC;
  std::uint16_t nummer = 0;
  std::uint16_t lokaldaten = 0;               // bytes of VAR_TEMP
  std::vector<FormalParameter> parameter;     // an FC's IN, OUT and IN_OUT parameters
  std::vector<std::uint8_t> daten;            // a data block's data (its initial values)
  std::vector<std::uint16_t> code;            // host-order words, ending in BE
  std::vector<std::uint16_t> anweisungsWorte; // word offset of every statement
};

struct QuellFehler {
  int zeile = 0;   // 1-based
  int spalte = 0;  // 1-based, 0 when the whole line is meant
  Fehler fehler = Fehler::Keiner;
};

struct QuellErgebnis {
  std::vector<Baustein> bausteine;
  std::vector<QuellFehler> fehler;
};

// Translates a statement-list source with one or more block frames (OB, FC, FB, and data blocks
// "DATA_BLOCK DB n" with a STRUCT of elementary types, BOOLs packed, and their initial values).
QuellErgebnis QuelleUebersetzen(std::string_view quelle, Mnemonik mnemonik);

// S5TIME (BCD value with time base in bits 12-13) <-> milliseconds.
std::uint32_t S5ZeitZuMs(std::uint16_t s5zeit);
// The smallest time base that holds `ms` (rounded down to it); false beyond 9990 s.
bool MsZuS5Zeit(std::uint64_t ms, std::uint16_t* s5zeit);

}  // namespace platform::stlcomp
