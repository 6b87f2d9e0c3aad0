#pragma once
// The utility library: small helpers for files and paths, number texts, byte order, blanks and
// case, text surgery, the local clock and controller block names. Texts are UTF-8, paths use '/'.
// Functions that changed a text in place take it by reference; those that filled an output
// buffer return the text.
//
// Existing files are found without regard to case (platform::PfadFinden), as the program's
// files were on the original file system.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "S7Nummern.h"

namespace platform {

// ---- Files -------------------------------------------------------------------------------------

bool U_DateiVorhanden(const std::string& pfad);        // an existing file (not a folder)
bool U_VerzeichnisVorhanden(const std::string& pfad);  // an existing folder
// Deletes a file (never a folder); true when it was deleted.
bool U_DateiLoeschen(const std::string& pfad);
// Copies a file, replacing an existing target; true on success. Source and target being the same
// file counts as success and leaves it as it is.
bool U_DateiKopieren(const std::string& quelle, const std::string& ziel);
// The size of a file in bytes; 0 when it does not exist or is not a file.
std::int64_t U_GetFileSizeBytes(const std::string& pfad);

// ---- Paths -------------------------------------------------------------------------------------

// The folder part with its trailing '/' ("" when the path has no '/').
std::string U_FilenameVonPfadEntfernen(const std::string& pfad);
// The file name: everything after the last '/'.
std::string U_GetFilenameVonPfad(const std::string& pfad);
// The extension of the file name without its '.' ("" when it has none).
std::string U_GetDateiEndung(const std::string& pfad);
// Cuts the extension and its '.' off the file name.
void U_DateiEndungEntfernen(std::string& pfad);
// Replaces the extension (given without '.'); a name without one gets it appended.
void U_DateiEndungAendern(std::string& pfad, const std::string& endung);

// ---- Decimal texts -----------------------------------------------------------------------------

std::string U_DWORDToStr(std::uint32_t wert);
std::string U_WORDToStr(std::uint16_t wert);
std::string U_INT16ToStr(std::int16_t wert);
// The shortest text that reads back (strtod/strtof in the C locale) as the same float:
// 0.1f gives "0.1", 1e10f gives "1e+10". Independent of the locale.
std::string U_FloatToStr(float wert);

// ---- Byte order --------------------------------------------------------------------------------

std::uint16_t U_HiLoVertauschen(std::uint16_t wert);
void U_WordArrayHiLoVertauschen(std::span<std::uint16_t> worte);

// ---- Blanks and case ---------------------------------------------------------------------------

void U_LeerzeichenEntfernen(std::string& text);  // every ' '
void U_LeerzeichenAmAnfangUndEndeEntfernen(std::string& text);
void U_LeerzeichenAmEndeEntfernen(std::string& text);
void U_NewLineEntfernen(std::string& text);  // every '\r' and '\n'
// Upper case as Windows-1252 knew it: ASCII letters, the accented Latin-1 letters and š œ ž ÿ.
// Other characters (and bytes that are not valid UTF-8) stay as they are; ß stays ß.
void U_UpcaseString(std::string& text);
char U_UpcaseChar(char c);  // ASCII letters only: one byte cannot hold another letter in UTF-8
std::string U_strcpyUpcase(std::string_view text);
std::string U_strcpyOhneLeerzeichen(std::string_view text);

// ---- Text surgery ------------------------------------------------------------------------------

// Equal without regard to case (the upper-casing above).
bool U_StringVergleichrossKlein(std::string_view a, std::string_view b);
// Removes every occurrence of each given character; 0 stands for none.
void U_ZeichenAusStringEntfernen(std::string& text, char c1, char c2 = 0, char c3 = 0, char c4 = 0);
// Removes `anzahl` characters (bytes) from `position` on; nothing when position is past the end.
void U_DeleteSubString(std::string& text, std::size_t position, std::size_t anzahl);
// Removes the first occurrence of `teil`; false when there is none.
bool U_DeleteSubString(std::string& text, std::string_view teil);
// Inserts `teil` before `position`; a position past the end appends.
void U_InsertString(std::string& text, std::string_view teil, std::size_t position);
// The text up to (without) the first digit.
std::string U_strcpyBisZiffer(std::string_view text);
// What follows the first `zeichen`; "" when the text holds none.
std::string U_strcpyNachToken(std::string_view text, char zeichen);

// ---- Clock (local time) ------------------------------------------------------------------------

struct SystemZeitpunkt {
  std::uint16_t tag = 1, monat = 1, jahr = 2000;
  std::uint16_t stunde = 0, minute = 0, sekunde = 0, hundertstel = 0;
};
// The clock behind every function below; nullptr puts back the local system clock. Tests set a
// fixed or stepped clock here. Safe against concurrent readers.
void SystemUhrSetzen(std::function<SystemZeitpunkt()> uhr);
SystemZeitpunkt SystemUhrLesen();

void U_GetAktuellesSystemDatum(std::uint16_t& tag, std::uint16_t& monat, std::uint16_t& jahr);
void U_GetAktuelleSystemZeit(std::uint16_t& stunde, std::uint16_t& minute, std::uint16_t& sekunde,
                             std::uint16_t& hundertstel);
std::string U_GetAktuellesSystemDatumStr();  // "dd.mm.yyyy"
std::string U_GetAktuelleSystemZeitStr();    // "hh:mm:ss"

// ---- Controller texts --------------------------------------------------------------------------

// S7 block type codes.
using s7::kBausteinOB;
using s7::kBausteinDB;
using s7::kBausteinSDB;
using s7::kBausteinFC;
using s7::kBausteinSFC;
using s7::kBausteinFB;
using s7::kBausteinSFB;

// The block name: "OB 1" with `mitLeerzeichen`, "OB1" without (the form the communication
// library and the block files use). "" for a type code that is no S7 block type.
std::string U_GetBausteinStrTypNr(std::uint8_t typ, std::uint16_t nummer, bool mitLeerzeichen);
// Parses a block name such as "DB10", "sfc 46" or "OB 1" (case and blanks ignored) into type code
// and number; false (outputs untouched) when it is none or the number is not 0..65535.
bool U_GetKennungAusBausteinStrOhneLeerz(std::string_view text, std::uint8_t& typ, std::uint16_t& nummer);
// Parses the byte and bit address of an operand text: "E 1.3" byte 1 bit 3, "MW10" byte 10 bit 0,
// "DB10.DBX4.2" data block 10 byte 4 bit 2 (`dbNummer` is 0 when no data block is named).
// False when no byte number is found, it is above 65535 or the bit is above 7.
bool U_ByteBitAdresseVonParamStr(std::string_view text, std::uint16_t& byte, std::uint16_t& bit,
                                 std::uint32_t& dbNummer);

// 0 when the operating system is supported; every system this program builds on is.
int U_10();

}  // namespace platform
