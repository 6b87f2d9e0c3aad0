#pragma once
// S7 communication over ISO-on-TCP (RFC 1006): the frame layouts, the request builders and the
// checked parsers of everything a peer sends. Pure functions over bytes, no sockets: S7Client
// drives them over a TCP connection, the tests and the fuzz target call them directly.
//
// Layers of one frame:
//   TPKT   03 00 <length u16, the whole frame>
//   COTP   data: 02 F0 <0x80 = last fragment>; connect request/confirm with the TSAPs
//   S7     32 <type> 00 00 <reference u16> <parameter length u16> <data length u16>
//          [<error class> <error code> for acknowledgements], parameters, data
// Every number on the wire is big-endian. Every length or count that a peer sends is checked
// against the bytes that actually arrived before anything is read behind it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../base/S7Nummern.h"  // by path: the fuzz build sees only this folder

namespace platform::s7 {

// Connection types of the remote TSAP.
inline constexpr std::uint8_t kVerbindungPG = 1;
inline constexpr std::uint8_t kVerbindungOP = 2;
inline constexpr std::uint8_t kVerbindungS7Basis = 3;

// Fixed sizes of the S7 layer.
inline constexpr int kIsoKopf = 7;        // TPKT + COTP data header
inline constexpr int kAnfrageKopf = 10;   // S7 header of a job or user-data frame
inline constexpr int kAntwortKopf = 12;   // S7 header of an acknowledgement (with error bytes)
inline constexpr int kMinPdu = 64;        // smaller grants are refused
inline constexpr int kStandardPdu = 960;  // what a connect asks for
inline constexpr int kStandardMaxElemente = 20;
inline constexpr std::size_t kMaxRahmen = 65535;  // a TPKT length can't say more

enum class Fehler : int {
  kKeiner = 0,
  kNichtVerbunden = 1,         // no connection (never made, or dropped after an error)
  kZeitueberschreitung = 2,    // the peer did not answer in time
  kVerbindungGeschlossen = 3,  // the peer closed the connection (or sent a disconnect)
  kProtokoll = 4,              // a frame with a wrong length, count, type or reference
  kElement = 5,                // an item came back with a return code other than 0xFF (status)
  kS7 = 6,                     // the peer refused the job: status = error class << 8 | code
  kPduZuKlein = 7,             // the negotiated PDU can't carry the request
  kVerbindungsaufbau = 8,      // TCP connect or the ISO connect failed
  kParameter = 9,              // the call itself was wrong (bad item, address out of range)
  kPufferZuKlein = 10,         // the caller's buffer can't take what the peer sent
};
// A short English name for logs ("time-out", "protocol error", ...).
const char* FehlerName(Fehler f);

struct Ergebnis {
  Fehler fehler = Fehler::kKeiner;
  std::uint16_t status = 0;  // S7 status word or item return code; 0 when none
  bool Ok() const { return fehler == Fehler::kKeiner; }
  friend bool operator==(const Ergebnis&, const Ergebnis&) = default;
};
inline Ergebnis Gut() { return {}; }
inline Ergebnis Schlecht(Fehler f, std::uint16_t status = 0) { return {f, status}; }

// One variable item of a read or write job.
struct Variable {
  std::uint8_t bereich = kBereichMerker;
  std::uint16_t db = 0;      // data-block number for kBereichDB, else 0
  std::uint32_t start = 0;   // byte address; for timers and counters their number
  std::uint8_t bit = 0;      // bit 0..7 of kTransportBit items
  std::uint16_t anzahl = 1;  // elements of the transport size (1 for bits)
  std::uint8_t transport = kTransportByte;
};

// Bytes of one element of a transport size; 0 for an unknown size.
int ElementBytes(std::uint8_t transport);
// Bytes that the item reads or writes (0 when the item is invalid).
std::uint32_t VariableBytes(const Variable& v);
// Whether the item can be sent at all: known transport size, a count, timers and counters only
// with their own area and size, bits one at a time, the address within the 3-byte field.
bool VariableGueltig(const Variable& v);
// The 3-byte address field: bit address for bit and byte-based items, the number for timers and
// counters.
std::uint32_t AdressFeld(const Variable& v);

// One item of one request: which caller item it serves and at which byte of that item's data it
// starts. Items too large for one PDU become several byte reads (or writes).
struct TeilElement {
  std::size_t index = 0;
  std::uint32_t versatz = 0;
  Variable var;
};
using Teilanfrage = std::vector<TeilElement>;

// Cuts the items into as few requests as the PDU allows, in order: request and answer must both
// fit `pdu` bytes and a request holds at most `maxElemente` items. Fails with kParameter for an
// invalid item and kPduZuKlein when `pdu` can't carry even one byte.
Ergebnis LesenPlanen(std::span<const Variable> vars, int pdu, int maxElemente,
                     std::vector<Teilanfrage>& plan);
Ergebnis SchreibenPlanen(std::span<const Variable> vars, int pdu, int maxElemente,
                         std::vector<Teilanfrage>& plan);
// How many of the leading items the first read request of that plan carries whole (an item too
// large for one request goes out in pieces and counts as one); 0 for no items or an invalid one.
int ElementeInEinerLeseAnfrage(std::span<const Variable> vars, int pdu, int maxElemente);
// Sizes of a request and of its answer as they go on the wire (S7 header included).
int LeseAnfrageBytes(std::span<const TeilElement> teile);
int LeseAntwortBytes(std::span<const TeilElement> teile);
int SchreibAnfrageBytes(std::span<const TeilElement> teile);
int SchreibAntwortBytes(std::span<const TeilElement> teile);

// ---- ISO layer ----------------------------------------------------------------------------

// A whole connect request frame (TPKT + COTP CR) with the two TSAPs.
std::vector<std::uint8_t> VerbindungsAnfrage(std::uint16_t lokalerTsap, std::uint16_t fernerTsap);
// Remote TSAP of a connection type, rack and slot.
std::uint16_t FernerTsap(std::uint8_t typ, int rack, int slot);
// The length that a TPKT header announces; kProtokoll unless the version is 3 and the length
// holds at least the COTP length byte and its type.
Ergebnis TpktLaenge(std::span<const std::uint8_t> kopf4, std::size_t& laenge);
// A whole TPKT frame that must be the connect confirm.
Ergebnis VerbindungsBestaetigungPruefen(std::span<const std::uint8_t> rahmen);
// A whole TPKT frame that must carry data: `nutzdaten` gets its payload, `letzter` whether it
// ends the S7 PDU. A disconnect request gives kVerbindungGeschlossen.
Ergebnis DatenRahmenPruefen(std::span<const std::uint8_t> rahmen, std::span<const std::uint8_t>& nutzdaten,
                            bool& letzter);
// Puts the TPKT and COTP data header in front of a frame whose S7 PDU starts at byte 7.
void IsoKopfSetzen(std::vector<std::uint8_t>& rahmen);

// ---- S7 header -----------------------------------------------------------------------------

inline constexpr std::uint8_t kTypJob = 0x01;
inline constexpr std::uint8_t kTypAck = 0x02;
inline constexpr std::uint8_t kTypAckDaten = 0x03;
inline constexpr std::uint8_t kTypUserData = 0x07;

struct S7Kopf {
  std::uint8_t typ = 0;
  std::uint16_t referenz = 0;
  std::uint16_t fehler = 0;  // error class << 8 | code (acknowledgements only)
  std::span<const std::uint8_t> parameter;
  std::span<const std::uint8_t> daten;
};

// Splits an S7 PDU into its header, parameters and data: the protocol id must be 0x32, the type
// known, and the bytes received must hold header, parameters and data as announced (bytes behind
// them are left unread).
Ergebnis KopfPruefen(std::span<const std::uint8_t> pdu, S7Kopf& kopf);
// The answer to a job: header as above, type ack or ack-data, the reference of the request, no
// error in the header (else kS7 with it as status) and, when parameters came, the function code.
Ergebnis AntwortPruefen(std::span<const std::uint8_t> pdu, std::uint16_t referenz, std::uint8_t funktion,
                        S7Kopf& kopf);

// ---- Jobs: builders append an S7 PDU to `aus` ----------------------------------------------

inline constexpr std::uint8_t kFunktionSetup = 0xF0;
inline constexpr std::uint8_t kFunktionLesen = 0x04;
inline constexpr std::uint8_t kFunktionSchreiben = 0x05;
inline constexpr std::uint8_t kFunktionDownloadAnfordern = 0x1A;
inline constexpr std::uint8_t kFunktionDownloadBlock = 0x1B;
inline constexpr std::uint8_t kFunktionDownloadEnde = 0x1C;
inline constexpr std::uint8_t kFunktionUploadStart = 0x1D;
inline constexpr std::uint8_t kFunktionUpload = 0x1E;
inline constexpr std::uint8_t kFunktionUploadEnde = 0x1F;
inline constexpr std::uint8_t kFunktionPiDienst = 0x28;
inline constexpr std::uint8_t kFunktionStop = 0x29;

void SetupAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint16_t pdu);
// The PDU that the peer granted; never more than was asked for.
Ergebnis SetupAntwortAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                               std::uint16_t gefragt, std::uint16_t& gewaehrt);

void LeseAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz,
                      std::span<const TeilElement> teile);
// Per-item result of a read job.
struct LeseAntwort {
  std::uint8_t rueckgabe = 0;  // 0xFF good, else the peer's item return code
  std::vector<std::uint8_t> daten;
};
// Checks the answer to one request of a plan and copies each item's bytes into
// `antworten[teil.index].daten` at `teil.versatz` (each sized VariableBytes beforehand). An item
// that failed sets its return code. Item count, transport size, length and padding are checked;
// a good item must bring exactly the bytes asked for.
Ergebnis LeseAntwortAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                              std::span<const TeilElement> teile, std::span<LeseAntwort> antworten);

// Data of the write items of one request: `daten[teil.index]` holds the caller item's bytes.
void SchreibAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz,
                         std::span<const TeilElement> teile,
                         std::span<const std::span<const std::uint8_t>> daten);
// Return codes land in `rueckgaben[teil.index]`; a caller item split over requests keeps the
// first bad code.
Ergebnis SchreibAntwortAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                                 std::span<const TeilElement> teile, std::span<std::uint8_t> rueckgaben);

// ---- User data (system status lists, block directory) --------------------------------------

inline constexpr std::uint8_t kGruppeBausteine = 0x03;
inline constexpr std::uint8_t kGruppeSzl = 0x04;
inline constexpr std::uint8_t kSubBausteinlisteTyp = 0x02;
inline constexpr std::uint8_t kSubBausteinInfo = 0x03;
inline constexpr std::uint8_t kSubSzlLesen = 0x01;
inline constexpr std::uint8_t kGruppeSicherheit = 0x05;
inline constexpr std::uint8_t kSubPasswort = 0x01;

// The 8-byte form of a controller password as it travels: the text cut or padded with blanks to
// eight characters, each byte XOR 0x55, from the third on also XOR the encoded byte two before.
std::array<std::uint8_t, 8> PasswortKodieren(std::string_view text);

// First request of a user-data exchange with its request data (return code 0xFF, octet string).
void UserDataAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t gruppe,
                          std::uint8_t subfunktion, std::span<const std::uint8_t> daten);
// Request for the next fragment of a multi-fragment answer.
void UserDataFolgeBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t gruppe,
                        std::uint8_t subfunktion, std::uint8_t folge);

struct UserDataAntwort {
  std::uint8_t folge = 0;    // sequence number the next fragment request must carry
  bool weitere = false;      // more fragments follow
  std::uint16_t fehler = 0;  // error code of the parameters
  std::uint8_t rueckgabe = 0;
  std::span<const std::uint8_t> daten;  // the payload behind the 4-byte data header
};
// A user-data answer of the group and subfunction asked for: parameter head 00 01 12, answer
// type, the data header and its length checked against the bytes received. A nonzero error code
// is returned in `antwort.fehler` (with Gut()); the caller decides what it means.
Ergebnis UserDataAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz, std::uint8_t gruppe,
                           std::uint8_t subfunktion, UserDataAntwort& antwort);

struct SzlKopf {
  std::uint16_t id = 0;
  std::uint16_t index = 0;
  std::uint16_t satzLaenge = 0;
  std::uint16_t satzAnzahl = 0;
};
// The 8-byte header at the start of a system status list's first fragment.
Ergebnis SzlKopfLesen(std::span<const std::uint8_t> daten, SzlKopf& kopf);

// ASCII file name of a block: '0', the type as a hex digit, five decimal digits.
std::string BausteinName(std::uint8_t typ, std::uint16_t nummer);
bool BausteinTypGueltig(std::uint8_t typ);

struct BausteinInfo {
  bool vorhanden = false;
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
  std::uint8_t sprache = 0;
  std::uint32_t ladeLaenge = 0;  // length in load memory
  std::uint16_t mc7Laenge = 0;   // length of the MC7 code
};
// The data of a block-info answer (behind the data header).
Ergebnis BausteinInfoAuswerten(std::span<const std::uint8_t> daten, BausteinInfo& info);

// ---- Block transfer and PI services --------------------------------------------------------

void UploadStartBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t typ,
                      std::uint16_t nummer);
// The upload's id and the block length the controller announces for it (a count byte and that
// many ASCII digits after the id, the last six of which are the length; 0 when the answer carries
// none).
Ergebnis UploadStartAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz, std::uint32_t& id,
                              std::uint32_t& laenge);
void UploadBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t funktion,
                 std::uint32_t id);
// One slice of an upload: its bytes and whether more follow.
Ergebnis UploadAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                         std::span<const std::uint8_t>& stueck, bool& weitere);

void DownloadAnforderungBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t typ,
                              std::uint16_t nummer, std::uint32_t ladeLaenge, std::uint32_t mc7Laenge);
// A job that the peer sends during a download: 0x1B asks for the next slice, 0x1C ends.
Ergebnis DownloadJobPruefen(std::span<const std::uint8_t> pdu, std::uint8_t& funktion,
                            std::uint16_t& referenz);
// Our acknowledgement of the peer's 0x1B job carrying one slice.
void DownloadBlockAntwortBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz,
                               std::span<const std::uint8_t> stueck, bool weitere);
void DownloadEndeAntwortBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz);

// PI service (function 0x28): "_DELE", "_INSE", "_GARB", "P_PROGRAM" ...
void PiDienstBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::string_view dienst,
                   std::span<const std::uint8_t> argumente);
// Argument block of "_DELE" and "_INSE" for one block.
std::vector<std::uint8_t> BausteinArgumente(std::uint8_t typ, std::uint16_t nummer, char dateisystem);
void StopBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz);

}  // namespace platform::s7
