#pragma once
// MC7 block files of the cycle-exact recordings: reading and writing them, their checksum, the
// patches of the block templates (block number, VARS data block, call code, trigger code, data
// sizes), the OB1 patch with its footer markers, and the code generators that hand each signal to
// the recording functions of the templates.
//
// A block file: 36-byte header ('p' 'p', attribute at 3, block type at 5, number at 6, load length
// = file length at 8, code time stamp at 20, code length at 34; big-endian), the code (MC7 words,
// big-endian; for a data block its data), the description part and the footer with two 8-byte
// name fields at load length - 28 and - 20 and the checksum at load length - 10.
//
// Every patch checks the offsets and lengths it takes from a file before it uses them: a block
// whose header, description part or placeholders do not fit is refused, never patched past its
// end. The in-memory functions are pure; the file functions read the whole file, patch it and
// write it anew (false, and nothing written, when the file is missing, too large or read short).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Zyklusgenau.h"

namespace plc {
class VerbindungClass;
}
namespace signale {
class FensterDaten;
}

namespace aufzeichnung {

using Mc7Block = std::vector<std::uint8_t>;

inline constexpr std::size_t kMc7Kopf = 36;
inline constexpr std::size_t kMc7VorlageFcMax = 32768;  // FC and VARS templates
inline constexpr std::size_t kMc7VorlageDbMax = 65536;  // buffer DB template and OB1 files
inline constexpr std::uint32_t kOB1UploadMax = 65526;
inline constexpr std::size_t kMc7AufrufPufferBytes = 9000;

// The two footer names of a patched OB1.
inline constexpr std::string_view kOB1Patchmarke1 = "zantro7z";
inline constexpr std::string_view kOB1Patchmarke2 = "zykgen01";

// ---- Fields -------------------------------------------------------------------------------------
std::uint16_t Mc7Be16(const Mc7Block& b, std::size_t pos);
std::uint32_t Mc7Be32(const Mc7Block& b, std::size_t pos);
void Mc7Be16Setzen(Mc7Block& b, std::size_t pos, std::uint32_t wert);
void Mc7Be32Setzen(Mc7Block& b, std::size_t pos, std::uint32_t wert);
inline std::uint32_t Mc7Ladelaenge(const Mc7Block& b) { return Mc7Be32(b, 8); }
inline std::uint16_t Mc7Codelaenge(const Mc7Block& b) { return Mc7Be16(b, 34); }

// A block file that the patches can work on: 'p' 'p', load length equal to the file's length,
// and the code followed by at least the 28 footer bytes up to the checksum.
bool Mc7BlockGueltig(const Mc7Block& b);

// ---- Checksum ------------------------------------------------------------------------------------
// The checksum of a block in memory (0 for a buffer without 'p' 'p' or too short for its code);
// with `schreiben` also stored big-endian at load length - 10 (not when that lies outside).
std::uint16_t Mc7PruefsummeSetzen(Mc7Block& b, bool schreiben);

// ---- Files ---------------------------------------------------------------------------------------
// Reads the whole file; false when it is missing, larger than `max` or read short.
bool Mc7DateiLesen(const std::string& pfad, std::size_t max, Mc7Block* b);
bool Mc7DateiSchreiben(const std::string& pfad, const Mc7Block& b);
// Load length (offset 8) and code length (offset 34); both 0 when the file cannot be read.
void MC7LaengenLesen(const std::string& pfad, std::uint32_t* codeLaenge, std::uint32_t* ladeLaenge);

// ---- Template patches (in memory) ---------------------------------------------------------------
// Every place where the words 0x10B1, 0x2001, 0x10B2 follow each other opens the VARS data block:
// number <= 255 goes into the low byte of the middle word, a larger number replaces the middle and
// the last word by 0xFB78 and the number. The count of places replaced.
int VarsDBVerweiseSetzen(Mc7Block& b, std::uint16_t varsDb);

bool FCVorlagePatchen(Mc7Block& b, std::uint16_t nummer, std::uint16_t varsDb);
// The VARS references, the block number, and the two placeholders of the code replaced: the first
// (00 00 00 00 00 00 FF FF) by the call code, the second (00 00 00 00 FF FF FF FF, after the
// first) by the trigger code (both big-endian bytes).
bool MainVorlagePatchen(Mc7Block& b, std::uint16_t nummer, std::uint16_t varsDb, std::span<const std::uint8_t> aufruf,
                        std::span<const std::uint8_t> trigger);

// A set time of the offline recording (start or stop at a date and time).
struct VarsZeitpunkt {
  int jahr = 2000, monat = 1, tag = 1, stunde = 0, minute = 0;
};
struct VarsDBWerte {
  std::uint16_t nummer = 0;
  bool offline = false;                 // mode 3
  std::uint32_t ringBytes = 0;          // ring size in bytes (per ring DB)
  std::uint32_t satzLaenge = 0;         // record length: data part + 10
  std::uint16_t datenLaenge = 0;        // data part of a record
  std::vector<std::uint16_t> ringDBs;   // mode 2: the buffer DB; mode 3: every ring DB
  bool startBedingung = false;          // the window's StartB
  std::uint32_t intervallMs = 0;
  std::optional<VarsZeitpunkt> start;   // mode 3, start type 1
  std::optional<VarsZeitpunkt> stopp;   // mode 3, stop type 1
};
// Data offsets (file offset - 36) of the VARS fields.
inline constexpr std::size_t kVarsErsterDB = 4;
inline constexpr std::size_t kVarsEndZeiger = 12;
inline constexpr std::size_t kVarsDatenLaenge = 18;
inline constexpr std::size_t kVarsOhneStartBedingung = 60;
inline constexpr std::size_t kVarsIntervall = 62;
inline constexpr std::size_t kVarsWeitereRingDBs = 72;
inline constexpr std::size_t kVarsStartZeit = 122;
inline constexpr std::size_t kVarsStoppZeit = 130;
inline constexpr std::size_t kVarsMinDaten = 137;
inline constexpr std::size_t kVarsMaxRingDBs = 20;
struct TriggerEinstellungen;
// The VARS fields of a window's recording: mode 2 the buffer DB, mode 3 the window's ring DBs
// (`ringDBs`) and, with start or stop type 1, the set times of its trigger settings.
VarsDBWerte VarsDBWerteFuerFenster(const TriggerEinstellungen& t, bool offline, std::uint16_t varsDb,
                                   std::uint32_t ringBytes, std::uint16_t datenLaenge, std::uint16_t pufferDb,
                                   std::span<const std::uint32_t> ringDBs, std::uint32_t intervallMs);
// The end pointer: P#DBX of the end of the last whole record.
std::uint32_t VarsEndZeiger(std::uint32_t ringBytes, std::uint32_t satzLaenge);
bool VarsDBVorlagePatchen(Mc7Block& b, const VarsDBWerte& w);

// The buffer (ring) data block resized to `groesse` zero data bytes, its array length in the
// description part (little-endian at 15 after the data) and the block number set.
bool PufferDBGroessePatchen(Mc7Block& b, std::uint16_t nummer, std::uint32_t groesse);

// Mode 1: data word 8 samples per data DB, word 14 the data DB count, from word 16 the numbers.
bool PermanentVarsDBPatchen(Mc7Block& b, std::uint16_t nummer, std::uint16_t messwerteProDB,
                            std::span<const std::uint16_t> datenDBs);

// The OB1 patch: the code time stamp counted up, a call of MAIN (UC FC, no parameters) put before
// the first statement, lengths and network table moved on, the footer markers written, checksum.
bool OB1Patch(const Mc7Block& ob1, std::uint16_t mainFc, Mc7Block* neu);
// True when the footer of `ob1` carries the two markers.
bool OB1TraegtPatchmarken(const Mc7Block& ob1);

// ---- Template patches (files) -------------------------------------------------------------------
bool FCVorlageAnpassen(const std::string& pfad, std::uint16_t nummer, std::uint16_t varsDb);
bool MainVorlageAnpassen(const std::string& pfad, std::uint16_t nummer, std::uint16_t varsDb,
                         std::span<const std::uint8_t> aufruf, std::span<const std::uint8_t> trigger);
bool VarsDBVorlageAnpassen(const std::string& pfad, const VarsDBWerte& w);
bool PufferDBGroesseSetzen(const std::string& pfad, std::uint16_t nummer, std::uint32_t groesse);
bool PermanentVarsDBAnpassen(const std::string& pfad, std::uint16_t nummer, std::uint16_t messwerteProDB,
                             std::span<const std::uint16_t> datenDBs);
// Writes the patched copy of the saved OB1 as `pfad` + ".new". A file above 65536 bytes: text 1590.
bool OB1Patchen(const std::string& pfad, std::uint16_t mainFc);

// ---- Code generation -----------------------------------------------------------------------------
// A signal as the generators see it.
struct Mc7Signal {
  std::string operand;          // operand text; its first letter gives the area
  std::uint16_t bitBreite = 0;  // 1, 8, 16, 32
  std::uint16_t byteAdresse = 0;
  std::uint8_t bit = 0;
  std::uint16_t db = 0;
};

// The signals of a window in window order.
std::vector<Mc7Signal> Mc7SignaleAusFenster(const signale::FensterDaten& d);
// The same for the window's signals at the indexes `indexe`, in that order.
std::vector<Mc7Signal> Mc7SignaleAusFenster(const signale::FensterDaten& d, const std::vector<std::uint32_t>& indexe);
// The signals' widths, for the record order and places of Zyklusgenau.h.
std::vector<std::uint16_t> Mc7Breiten(std::span<const Mc7Signal> signale);

struct Mc7Code {
  std::vector<std::uint16_t> worte;  // host order
  std::vector<std::uint8_t> BigEndian() const;
};
struct BreitenFCs {
  std::uint16_t boolFc = 0, byteFc = 0, wordFc = 0, dwordFc = 0;
};
// The call code of modes 2 and 3: per signal, in record order, one call of its width's FC.
Mc7Code ZyklusgenauAufrufCodeErzeugen(std::span<const Mc7Signal> signale, const BreitenFCs& fcs);

// The trigger code out of the compiled condition FC12 (its block file): the code without its final
// BE, whose last word must be BEB (0x0500), which is replaced by: open VARS, = DBX 60.0, NOT, BEB.
enum class TriggerCodeFehler { Keiner, DateiFehlt, KeinBEB };
TriggerCodeFehler TriggerCodeAusFC12(const Mc7Block& fc12, std::uint16_t varsDb, std::vector<std::uint8_t>* code);
// Reads the file through the compiler library's reader (3000 bytes at most); text 1504 when it is
// missing, 1505 when it does not end in BEB. Without a start condition: 8 bytes 0xFF.
bool TriggerCodeErzeugen(const std::string& fc12Pfad, bool startBedingung, std::uint16_t varsDb,
                         std::vector<std::uint8_t>* code);

// Mode 1: the words that load one operand (empty for an unknown area).
void OperandLadenCode(std::string_view operand, std::uint16_t db, std::vector<std::uint16_t>* worte);
struct PermanentCode {
  Mc7Code code;
  std::vector<int> reihenfolge;  // the signal index of each position in a sample
  std::uint32_t bitsProMesswert = 0;
  bool auffuellen = false;       // the sample ends with a partly filled bit byte after other widths
};
PermanentCode PermanentCodeErzeugen(std::uint16_t varsDb, std::span<const Mc7Signal> signale);
// (data DB bytes x 8 - 80) / bits per sample, at most 65535.
std::uint32_t PermanentMesswerteProDB(std::uint32_t datenDbBytes, std::uint32_t bitsProMesswert);

// ---- Controller side ------------------------------------------------------------------------------
// Connects (text 1591 when that fails), uploads OB1 and compares its footer with the markers.
// True when the question could be answered (*gepatcht then holds the answer).
bool IstOB1Gepatcht(plc::VerbindungClass* v, bool* gepatcht, bool trennen);
// Connects (1591), uploads OB1 and writes it to `pfad` (1592 cannot open, 1593 written short).
bool OB1Sichern(plc::VerbindungClass& v, const std::string& pfad);

// ---- Backup folder ---------------------------------------------------------------------------------
std::string MC7SicherungsPfad(const std::string& projektOrdner);
bool IstPatchSicherungVorhanden(const std::string& projektOrdner);
bool MC7SicherungLoeschen(const std::string& projektOrdner);
int MC7SicherungBausteineZaehlen(const std::string& projektOrdner);

}  // namespace aufzeichnung
