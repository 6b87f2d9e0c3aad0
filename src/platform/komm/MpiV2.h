#pragma once
// The communication library through which every S7 connection talks to its controller. The
// program calls it by these names; the conventions:
//   - most functions take the instance handle first and return a signed result, 0 = done;
//   - most also fill a 16-bit status word, 0 = done; a call counts as failed when either is not 0;
//   - a few return true/false or nonzero/0; their comments say so.
// The library writes no protocol lines (the callers do); with tracing switched on for an
// instance it writes its own trace file, Komm-Trace.txt in the program folder.
//
// Instance kinds: 100 serial MPI adapter, 101 NetLink, 104 RFC 1006 (ISO on TCP), 106 NetLink
// PRO, 107 SIMATIC NET. Kinds 100, 101, 104 and 106 have their transports here; the transport
// calls of SIMATIC NET (Windows software) answer kMpiFehlerNichtVerfuegbar with status
// kMpiStatusNichtVerfuegbar.
//
// Thread safety: the instance table is locked; calls on one instance are serialised by the
// instance's own lock, so an instance is safe to use from the GUI and the communication thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// ---- Instance kinds ------------------------------------------------------------------------
inline constexpr int kMpiArtRS232 = 100;
inline constexpr int kMpiArtNetLink = 101;
inline constexpr int kMpiArtRFC1006 = 104;
inline constexpr int kMpiArtNetLinkPro = 106;
inline constexpr int kMpiArtSimaticNet = 107;

// The kinds, one row each, and what differs between them outside their links: the type of the
// connection record that opens the kind (1 serial adapter, 2 NetLink, 5 Ethernet, 7 NetLink PRO,
// 8 SIMATIC NET) and the link header that the kind keeps in front of an uploaded block (see
// MPI_V2_MPI_BausteinEmpfangen). A new kind is one row here and its link.
struct MpiArtEintrag {
  int art;
  int verbindungsTyp;
  int uploadLinkKopf;
};
inline constexpr std::array<MpiArtEintrag, 5> kMpiArten = {{
    {kMpiArtRS232, 1, 0},
    {kMpiArtNetLink, 2, 4},
    {kMpiArtRFC1006, 5, 6},
    {kMpiArtNetLinkPro, 7, 3},
    {kMpiArtSimaticNet, 8, 6},
}};
// The row of a kind, or of a connection record's type; null when there is none.
constexpr const MpiArtEintrag* MpiArtSuchen(int art) {
  for (const MpiArtEintrag& e : kMpiArten) {
    if (e.art == art) return &e;
  }
  return nullptr;
}
constexpr const MpiArtEintrag* MpiArtZumVerbindungsTyp(int typ) {
  for (const MpiArtEintrag& e : kMpiArten) {
    if (e.verbindungsTyp == typ) return &e;
  }
  return nullptr;
}

// ---- Results -------------------------------------------------------------------------------
inline constexpr int kMpiOk = 0;
inline constexpr int kMpiFehlerHandle = -1;             // no instance with this handle
inline constexpr int kMpiFehlerParameter = -2;          // an argument is invalid
inline constexpr int kMpiFehlerArt = -3;                // the call does not belong to this kind
inline constexpr int kMpiFehlerNichtVerfuegbar = -4;    // the kind has no transport here
inline constexpr int kMpiFehlerNichtVerbunden = -5;     // transport or communication not open
inline constexpr int kMpiFehlerNichtUnterstuetzt = -6;  // the service is not offered
inline constexpr int kMpiFehlerZeitueberschreitung = -7;
inline constexpr int kMpiFehlerVerbindung = -8;      // connect refused, connection lost
inline constexpr int kMpiFehlerProtokoll = -9;       // a malformed answer from the peer
inline constexpr int kMpiFehlerSteuerung = -10;      // the controller refused (status: its code)
inline constexpr int kMpiFehlerPufferZuKlein = -11;  // the caller's buffer cannot take it
// An upload brought another length than the controller announced for it, or another block than
// the one asked for (MPI_V2_MPI_UploadBefund tells which).
inline constexpr int kMpiFehlerUploadAbweichung = -12;

// ---- Status words --------------------------------------------------------------------------
// The controller's own codes pass through unchanged. Of those, the program reacts to these:
inline constexpr std::uint16_t kMpiStatusElementFehler = 0xD0AA;  // items of a single shot refused
inline constexpr std::uint16_t kMpiStatusDownloadVerweigert = 0xD20F;
inline constexpr std::uint16_t kMpiStatusKomprimierenNochmal = 0xD240;
inline constexpr std::uint16_t kMpiStatusZyklusNochmal = 0xD406;
// Failures found by the library itself carry 0xFF00 | -result (e.g. 0xFF04 not available).
constexpr std::uint16_t MpiEigenerStatus(int ergebnis) {
  return static_cast<std::uint16_t>(0xFF00 | ((-ergebnis) & 0xFF));
}
inline constexpr std::uint16_t kMpiStatusNichtVerfuegbar = MpiEigenerStatus(kMpiFehlerNichtVerfuegbar);

// A short English text for a result ("interface not available", ...).
const char* MpiFehlerText(int ergebnis);

inline constexpr int kMpiPdu = 240;                    // what the program packs its frames for
inline constexpr std::size_t kMpiDatenPuffer = 65535;  // the callers' answer buffers
inline constexpr int kMpiMaxVariablen = 200;           // descriptors of one single shot

// ---- Records the program hands over ----------------------------------------------------------

// Target of S7 routing.
struct MPI_DLL_ROUTING_STRUCT {
  std::uint8_t slot = 2;
  std::uint8_t rack = 0;
  std::uint8_t mpiDpAdresse = 2;
  std::string ipAdresse = "0.0.0.0";  // at most 50 characters
  std::uint16_t subnetzHi = 0;
  std::uint16_t subnetzLo = 0;
  std::uint8_t zielMpiDp = 1;  // 1: target reached over MPI/DP, 0: over TCP/IP
};

// Bus parameters of a NetLink PRO adapter. The program itself touches only the bus profile
// (byte 16 of the library's record: 0 MPI, 1 DP) and the baud-rate code (byte 17).
struct NETLINKPRO_BUS_PARAM_STRUCT {
  std::uint16_t tslot = 0;    // slot time in bit times
  std::uint16_t minTsdr = 0;  // station delay
  std::uint16_t maxTsdr = 0;
  std::uint8_t tqui = 0;  // quiet time
  std::uint8_t tset = 0;  // setup time
  std::uint32_t ttr = 0;  // target rotation time
  std::uint8_t gapFaktor = 0;
  std::uint8_t wiederholungen = 0;
  std::uint8_t busProfil = 0;      // byte 16: 0 MPI, 1 DP
  std::uint8_t baudratenCode = 2;  // byte 17: 0 9.6k, 1 19.2k, 2 187.5k, 3 500k, 4 1.5M, ...
  friend bool operator==(const NETLINKPRO_BUS_PARAM_STRUCT&, const NETLINKPRO_BUS_PARAM_STRUCT&) = default;
};

// The variable descriptor of a single shot. The program fills operand, address, item size and
// flags; the library fills the value read (the controller's big-endian bytes as a number) and
// copies the item's bytes into the data buffer.
struct StrukturStatusSteuernVariable {
  std::array<char, 50> operandText{};
  std::uint16_t operandKennung = 0;  // OperandKennung
  std::uint16_t byteAdresse = 0;     // timer or counter number for those
  std::uint16_t dbNummer = 0;
  std::uint8_t bitNummer = 0;
  std::uint32_t wertGelesen = 0;
  std::uint32_t wertSchreiben = 0;
  std::array<std::uint8_t, 2> geloescht{};
  std::int32_t schreiben = 0;       // write flag
  std::int32_t lesen = 0;           // read flag
  std::uint8_t elementGroesse = 0;  // 1, 2 or 4 bytes; 0 = a single bit
  std::int32_t reserve36 = 1;
  std::array<std::uint8_t, 255> datenPuffer{};
  std::int32_t reserve44 = -1;
  std::int32_t reserve48 = 1;
  std::int32_t reserve52 = 0;
  std::int32_t anfrageNummer = 0;  // the single shot this descriptor belongs to
};

// Block directory: seven lists in the order OB, FB, FC, DB, SDB, SFB, SFC.
struct BausteinListe {
  std::array<std::uint16_t, 2100> nummern{};
  std::uint16_t anzahl = 0;
};
struct BausteinverzeichnisStruct {
  BausteinListe ob, fb, fc, db, sdb, sfb, sfc;
};

// One memory record of system status list 0x0013.
struct MpiSpeicherSatz {
  bool vorhanden = false;
  std::uint16_t index = 0;  // 1 work memory, 2 integrated load memory, 3 plugged load memory, ...
  std::uint32_t groesse = 0;
  std::uint32_t belegt = 0;
};

// ---- Process and instances -----------------------------------------------------------------

// Once per process before the first instance: the library's fixed key text and the PDU size the
// program packs its frames for. 0 when the key is "ZAN7KO" and the size 240..960.
inline constexpr const char* kMpiPduKennung = "ZAN7KO";
int MPI_V2_PDU_2_Festlegen(const char* kennung, int pdu);
int MPI_V2_PduGroesse();

// Creates an instance of `art` (100, 101, 104, 106, 107); *handle > 0 on success.
int MPI_V2_NeueInstanzAnlegen(int* handle, int art, int reserve);
// Closes whatever the instance has open and deletes it.
int MPI_V2_InstanzLoeschen(int handle);
// Number of live instances (diagnostics and tests).
int MPI_V2_InstanzAnzahl();

// ---- Time-outs -----------------------------------------------------------------------------
int MPI_V2_SetTimeOut_RS232(int handle, std::uint32_t millisekunden);
int MPI_V2_SetNetLinkTimeOutLesen(int handle, std::uint32_t mikrosekunden);
int MPI_V2_SetNetLinkTimeOutSchreiben(int handle, std::uint32_t mikrosekunden);
int MPI_V2_SetNetLinkProTimeOutLesen(int handle, std::uint32_t mikrosekunden);
int MPI_V2_SetNetLinkProTimeOutSchreiben(int handle, std::uint32_t mikrosekunden);
int MPI_V2_SetTimeOutLesen_Tarvo_RFC1006(int handle, std::uint32_t mikrosekunden);
int MPI_V2_SetTimeOutSchreiben_Tarvo_RFC1006(int handle, std::uint32_t mikrosekunden);
// The instance's current read and write time-outs in microseconds (tests).
int MPI_V2_TimeOutsLesen(int handle, std::uint32_t* lesenUs, std::uint32_t* schreibenUs);

// ---- Trace ---------------------------------------------------------------------------------
// While open, every call on the instance appends one line to the trace file.
int MPI_V2_TraceFileOeffnen(int handle);
int MPI_V2_TraceFileSchliessen(int handle);
std::string MPI_V2_TraceDateiPfad();

// ---- SIMATIC NET ---------------------------------------------------------------------------
// SIMATIC NET is not present on this platform: false.
bool MPI_V2_SimaticManagerDLLFunktionenLaden();
void MPI_V2_SimaticManagerDLLFreigeben();
// Kind 107: *fehler gets kMpiFehlerNichtVerfuegbar.
int SimaticManager_OpenS7online(int handle, const char* zugang, int* fehler);
int SimaticManager_CloseS7online(int handle);

// ---- Transports per kind -------------------------------------------------------------------
// Kind 100. *portFehler tells whether the serial port itself failed.
int MPI_V2_MPI_SchnittstelleOeffnen(int handle, std::uint16_t com, std::uint32_t baudrate, int* portFehler);
int MPI_V2_MPI_SchnittstelleSchliessen(int handle);
// Kind 101.
int MPI_V2_VerbindungZuNetLinkAufbauen(int handle, const char* ipAdresse);
int MPI_V2_VerbindungZuNetLinkAbbauen(int handle);
// Kind 104: TCP port 102 (see MPI_V2_RFC1006PortSetzen), ISO connect with rack and slot, PDU
// negotiation.
int MPI_V2_KommunikationAufS7_1200Umstellen(int handle);
int MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(int handle, const char* ipAdresse, int slot, int rack);
int MPI_V2_VerbindungZuCPAbbauen_Tarvo_RFC1006(int handle);
// The TCP port of kind-104 connects of this instance (102 unless set; tests use others).
int MPI_V2_RFC1006PortSetzen(int handle, std::uint16_t port);
// The PDU size the peer granted; 0 while not connected.
int MPI_V2_VerhandeltePdu(int handle);
// How many of the leading read descriptors (read flag 1) one read request of this connection
// carries: the negotiated PDU and the items per request decide. 0 while not connected, for a
// kind that does not go through a PDU, and for a descriptor the library does not take.
int MPI_V2_LeseElementeJeAnfrage(int handle, StrukturStatusSteuernVariable** variablen, int anzahl);
// S7 requests this instance has sent since it was created (0 for kinds that do not count them).
std::uint64_t MPI_V2_AnfragenGesendet(int handle);
// Kind 106.
std::uint16_t MPI_V2_GetStdPortNummer_NetLinkPro();
int MPI_V2_SetPortNummer_NetLinkPro(int handle, std::uint16_t port);
int MPI_V2_VerbindungZuNetLinkProAufbauen(int handle, const char* ipAdresse);
int MPI_V2_VerbindungZuNetLinkProAbbauen(int handle);
int MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung(int handle, bool an);
int MPI_V2_NetLinkPro_BusParamStructBeschreiben(int handle, const NETLINKPRO_BUS_PARAM_STRUCT* p);

// Bus parameter records (no instance needed). Baud-rate codes outside 0..11 take 187.5 kbit/s
// for MPI and 1.5 Mbit/s for DP.
void MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                            std::uint8_t baudratenCode);
void MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                           std::uint8_t baudratenCode);
void MPI_V2_NetLinkPro_BusParamStructKopieren(NETLINKPRO_BUS_PARAM_STRUCT* ziel,
                                              const NETLINKPRO_BUS_PARAM_STRUCT* quelle);
// Writes the record as the keys BP-TSLOT, BP-MINTSDR, BP-MAXTSDR, BP-TQUI, BP-TSET, BP-TTR,
// BP-GAP, BP-RETRY, BP-PROFIL, BP-BAUD into `sektion` of the INI file. False when a key could not
// be written.
bool MPI_V2_NetLinkPro_BusParamStructInDateiSchreiben(const NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                      const std::string& datei, const char* sektion);
// Reads those keys; without BP-PROFIL and BP-BAUD the record gets the MPI standard values for
// 187.5 kbit/s, and every key missing or not a number keeps the standard value of the profile and
// baud-rate code read. False when the file does not exist (the record is then the standard).
bool MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(NETLINKPRO_BUS_PARAM_STRUCT* p, const std::string& datei,
                                                   const char* sektion);

// ---- Bus start, routing, communication with the controller --------------------------------
int MPI_V2_EinleitungsSequenz(int handle, int hoechsteAdresse, int eigeneAdresse, std::uint16_t* status);
int MPI_V2_MPIRoutingStructUebernehmen(int handle, const MPI_DLL_ROUTING_STRUCT* routing);
// Opens the communication with the controller at `agAdresse`. With `mitRouting` the target given
// to MPI_V2_MPIRoutingStructUebernehmen is reached through the station at `agAdresse` (kind 104
// and the serial adapter offer no routing: kMpiFehlerNichtUnterstuetzt).
int MPI_V2_KommunikationZumAGAufbauen(int handle, int agAdresse, std::uint16_t* status, int reserve1,
                                      int reserve2, int mitRouting);
int MPI_V2_MPI_KommunikationAbschliessen(int handle);

// ---- Variables in single shots -------------------------------------------------------------
// Reads the `anzahl` descriptors whose read flag is 1 in one job (the library splits it as the
// negotiated PDU requires). The answer goes into `puffer`, its length into *laenge; take the
// values out with MPI_V2_MPI_StatusVarDatenVomAGAuswerten. Status kMpiStatusElementFehler (with
// result 0) when the controller refused items.
int MPI_V2_MPI_AufrufStatusVarSingleShot(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                         StrukturStatusSteuernVariable** variablen, std::uint16_t* status,
                                         int anzahl);
// Fills each descriptor's value and data buffer from the answer. Nonzero when every item was
// good; a refused item leaves its descriptor as it was and gives 0.
int MPI_V2_MPI_StatusVarDatenVomAGAuswerten(int handle, std::span<const std::uint8_t> antwort,
                                            StrukturStatusSteuernVariable** variablen, int anzahl);
// The descriptors whose items the answer of a read single shot shows as refused: per refused item
// its index among the `anzahl` descriptors and the controller's return code (0x05 address out of
// range, 0x0A no such object, ...), in order. Stops where the answer ends.
struct AbgewieseneVariable {
  int index = 0;
  std::uint8_t rueckgabe = 0;
};
std::vector<AbgewieseneVariable> MPI_V2_AbgewieseneVariablen(std::span<const std::uint8_t> antwort,
                                                              StrukturStatusSteuernVariable* const* variablen,
                                                              int anzahl);
// Writes the value to write of every descriptor whose write flag is 1 (bits as 0/1, other items
// big-endian in their item size).
int MPI_V2_MPI_AufrufSteuernVarSingleShot(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                          StrukturStatusSteuernVariable** variablen, std::uint16_t* status,
                                          int anzahl);
// Nonzero when the controller took every item.
int MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(int handle, std::span<const std::uint8_t> antwort,
                                             StrukturStatusSteuernVariable** variablen, int anzahl);

// ---- Area reads ----------------------------------------------------------------------------
int MPI_V2_ReadDBByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                      std::uint16_t db, std::uint16_t* status);
int MPI_ANA_ReadMerkerByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                           std::uint16_t* status);
int MPI_ANA_ReadEingangsByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                             std::uint16_t* status);
int MPI_ANA_ReadAusgangsByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                             std::uint16_t* status);
int MPI_ANA_ReadPeripherieEingangsByte(int handle, std::uint32_t start, std::uint32_t anzahl,
                                       std::uint8_t* puffer, std::uint16_t* status);
// Timers and counters: `anzahl` numbers, two bytes each in the buffer.
int MPI_ANA_ReadTimer(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                      std::uint16_t* status);
int MPI_ANA_ReadCounter(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                        std::uint16_t* status);

// The OP-protocol read: `elemente` holds `anzahl` 10-byte ANY addresses (0x10, transport size,
// count, DB, area, 24-bit address). The answer items follow each other in `antwort`: return code,
// transport size (4: length in bits, 9: in bytes), length u16 big-endian, the data, one fill byte
// after data of odd length.
int MPI_V2_OP_Protokoll_Daten_Lesen(int handle, const std::uint8_t* elemente, int anzahl,
                                    std::span<std::uint8_t> antwort, int* antwortLaenge,
                                    std::uint16_t* status);

// ---- System status lists -------------------------------------------------------------------
// The answer in `puffer`: list ID, index, record length and record count (u16 big-endian each),
// then the records as the controller sends them.
int MPI_V2_MPI_InfoUeberAGAbfragen(int handle, std::span<std::uint8_t> puffer, std::uint16_t szlId,
                                   std::uint16_t index, int* laenge, std::uint16_t* status);
int MPI_V2_MPI_GetMoeglicheSZLs(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                std::uint16_t* status);
int MPI_V2_MPI_GetCPUFehlerLEDsSZL(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                   std::uint16_t* status);
// Evaluations of such answers; false when the answer is not the list asked for or too short.
// The list IDs of list 0x0000 (at most `max`).
bool MPI_V2_MPI_Auswerten_SZL_0000_0000(std::span<const std::uint8_t> antwort, std::uint16_t* ids, int max,
                                        int* anzahl);
// Order number (record 1), module text (record 6, the hardware) and the four firmware bytes
// (record 7: a letter and three numbers); texts without trailing blanks.
bool MPI_V2_MPI_Auswerten_SZL_0011_0000(std::span<const std::uint8_t> antwort, std::string* bestellNummer,
                                        std::string* modulText, std::uint8_t firmware[4]);
// Records 1..5 of the memory list (work memory, then the load memories).
bool MPI_V2_MPI_Auswerten_SZL_0013_0000(std::span<const std::uint8_t> antwort, MpiSpeicherSatz saetze[5]);
// Input image bytes, output image bytes, flag bytes, timers, counters, logical address area,
// local data (records 1..7; a missing record gives 0).
bool MPI_V2_MPI_Auswerten_SZL_0014_0000(std::span<const std::uint8_t> antwort, std::uint16_t werte[7]);
// Block counts of OB, DB, SDB, FB, FC, then the largest block sizes in KiB of the same types.
bool MPI_V2_MPI_Auswerten_SZL_0015_0000(std::span<const std::uint8_t> antwort, std::uint16_t werte[10]);
// The LEDs SF, BF1 and BF2: lit and the LED's status byte.
bool MPI_V2_MPI_Auswerten_SZL_0019_0000(std::span<const std::uint8_t> antwort, bool an[3],
                                        std::uint32_t wert[3]);
// Eleven figures of the communication status: 1 general state, 2 reserved PG connections,
// 3 PG connections in use, 4 reserved OP connections, 5 OP connections in use, 6 configured S7
// connections, 7 S7 connections in use, 8 free connection resources, 9 the maximum communication
// load in %, 10 reserved and 11 used basic-communication connections.
bool MPI_V2_Auswerten_SZL_0132_0001(std::span<const std::uint8_t> antwort, std::uint8_t werte[11]);
// The operating state byte (8 RUN, 4 STOP, ...).
bool MPI_V2_MPI_Auswerten_SZL_0424_0000(std::span<const std::uint8_t> antwort, std::uint8_t* zustand);

// ---- Blocks --------------------------------------------------------------------------------
// Block names as the program writes them: "OB1", "FB10", "FC3", "DB5", "SDB99", "SFC", "SFB".
bool MpiBausteinNameZerlegen(const char* name, std::uint8_t* typ, std::uint16_t* nummer);

int MPI_V2_MPI_GetBausteinverzeichnis_AG(int handle, BausteinverzeichnisStruct* verzeichnis,
                                         std::uint16_t* status);
// Nonzero when the block exists; *status 0 when the controller could tell. `zeitstempel` (may be
// null) gets the block's load length in [0] and its MC7 length in [1].
int MPI_V2_MPI_BausteinVorhanden(int handle, const char* name, std::uint16_t* status,
                                 std::uint32_t zeitstempel[2]);
// The seven-character and three-byte block identifiers; nonzero when the name is a block name.
int MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung(int handle, const char* name, char kennung[8]);
int MPI_V2_MPI_GetBausteinDreiByteKennung(int handle, const char* name, std::uint8_t kennung[3]);
// Block data by the three-byte identifier; werte[0] load length (low 16 bits), werte[1] MC7
// length, werte[2] the length the program takes (the MC7 length).
int MPI_V2_MPI_BausteinDatenImAGAbfragen(int handle, const std::uint8_t kennung[3], std::uint16_t werte[3],
                                         std::uint16_t* status);
// Reads a block out of the controller. The buffer receives a transfer header of ours (zeros
// except the seven-character identifier at 0 and the block length, u32 big-endian, at 8) and then
// the block as the controller keeps it; *empfangen counts both. Callers drop 24 bytes ahead of the
// block: the link header of the kind (kMpiArten), which they keep in front of `puffer`, and this
// transfer header, which therefore takes the rest of the 24 for the instance's kind.
inline constexpr int kMpiUploadVorspann = 24;
constexpr int MpiUploadLinkKopf(int art) {
  const MpiArtEintrag* e = MpiArtSuchen(art);
  return e != nullptr ? e->uploadLinkKopf : 0;
}
constexpr int MpiUploadKopf(int art) { return kMpiUploadVorspann - MpiUploadLinkKopf(art); }
int MPI_V2_MPI_BausteinEmpfangen(int handle, const char kennung[8], std::uint8_t* puffer,
                                 std::uint32_t* empfangen, std::uint32_t groesse, std::uint16_t* status);
// What the instance's last upload brought against what it asked for: the block length the
// controller announced at the upload's start (0: none), the bytes that came, and the type and
// number in the header of the block that came. An upload whose length is not the announced one,
// or whose header names another block, fails with kMpiFehlerUploadAbweichung.
struct MpiUploadBefund {
  std::uint32_t angekuendigt = 0;
  std::uint32_t erhalten = 0;
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
};
int MPI_V2_MPI_UploadBefund(int handle, MpiUploadBefund* befund);
// Loads an MC7 block image (as the compiler writes it) into the controller.
int MPI_V2_MPI_BausteinInAGUebertragen(int handle, std::span<const std::uint8_t> mc7, const char* name,
                                       std::uint16_t* status);
int MPI_V2_MPI_BausteinLoeschen(int handle, const char* name, std::uint16_t* status);
int MPI_V2_MPI_AGKomprimieren(int handle, std::uint16_t* status);

// ---- Operating state, cycle, stacks, nodes -------------------------------------------------
int MPI_V2_MPI_Neustart(int handle, std::uint16_t* status);
int MPI_V2_MPI_Stop(int handle, std::uint16_t* status);
// werte: 0 shortest, 1 longest, 3 last cycle time in ms (from the OB1 start information).
int MPI_V2_MPI_GetZyklusDaten(int handle, std::uint16_t werte[5], std::uint16_t* status);
// The stacks of a controller in STOP, read as two system status lists: the block stack (list
// 0x00E0, records of 10 bytes: block type, 0, number, DB register, DI register, interrupt level,
// 0; the outermost block first) and the interrupt stack of one level (list 0x00E1 with the level
// as index, one record of 44 bytes: interrupted block type, 0, number, its instruction, called
// block type, 0, number, return instruction, DB register, DI register, status word, accumulators
// 1-4, address registers 1 and 2, level, 0; big-endian). A controller that does not keep its
// stacks refuses the lists.
inline constexpr std::uint16_t kSzlBausteinStapel = 0x00E0;
inline constexpr std::uint16_t kSzlUnterbrechungsStapel = 0x00E1;
inline constexpr std::size_t kSzlBausteinStapelSatz = 10;
inline constexpr std::size_t kSzlUnterbrechungsStapelSatz = 44;
// The interrupt stack of level `ebene` as the stack dump keeps it (host order, texts zero-filled):
// 0 char[10] interrupted block ("FC5"), 10 u16 its instruction, 12 char[10] called block, 22 u16
// return instruction, 24 u16 DB register, 26 u16 DI register, 28 u16 status word, 30/34/38/42
// u32 accumulators 1-4, 46/50 u32 address registers 1 and 2, 54 u8 level. `groesse` must be at
// least kMpiUStackGroesse.
inline constexpr std::size_t kMpiUStackGroesse = 55;
int MPI_V2_MPI_GetUStackDatenVomAG(int handle, std::uint8_t ebene, std::uint8_t* ausgabe, std::size_t groesse,
                                   std::uint16_t* status);
// The block stack, outermost first, kMpiBStackEintrag bytes per entry (host order): 0 char[10]
// block name ("OB1"), 10 u16 DB register, 12 u16 DI register, 14 u8 interrupt level, 15 zero.
// As many entries as fit into `groesse`; *anzahl gets their number.
inline constexpr std::size_t kMpiBStackEintrag = 16;
int MPI_V2_MPI_GetBStackDatenVomAG(int handle, std::uint8_t* eintraege, std::size_t groesse, short* anzahl,
                                   std::uint16_t* status);
// The stations of the bus after the bus start: one status byte per address (0x30 a station, 0x10
// none) from byte 6 on (kinds 100 and 106) or from byte 1 on (kind 101, byte 0 the number of
// addresses), 0xFF behind address 126. The buffer must hold 134 bytes.
int MPI_V2_MPI_ErreichbareTeilnehmer(int handle, std::uint8_t* puffer, int reserve);
// Kind 100: the station the adapter is plugged into; its protocol does not tell, so *adresse is
// 255 (unknown) once the adapter is open.
int MPI_V2_MPI_GetDirektAngeschlosseneCPU(int handle, int* adresse);

// ---- Password ------------------------------------------------------------------------------
inline constexpr std::uint8_t kMpiPasswortKodierung = 0x55;
// The 8-byte form of a password text (at most 8 characters, padded with blanks). True when done.
bool MPI_V2_MPI_PasswortStringToBin(const char* text, std::uint8_t bin[8], std::uint8_t kodierung);
// *notwendig := 1 when the controller's protection level asks a password for the access ('R'
// read, 'W' write).
int MPI_V2_MPI_IstPasswortAbfrageNotwendig(int handle, int* notwendig, char zugriff, std::uint16_t* status);
int MPI_V2_MPI_PasswortUebergeben(int handle, const std::uint8_t passwort[8], int* akzeptiert,
                                  std::uint16_t* status);

}  // namespace platform
