#pragma once
// Connection records: every controller is reached through one configured connection, stored as
// the INI file "Connection_<number>.con" in __SYSTEM/CONNECTIONS/ and kept at run time in the
// process-wide table VerbindungsTabelle (at most 200 records), filled once at start.
//
// The table is changed on the GUI thread only, and only while no recording runs; the
// communication thread reads records (VerbindungsSatz, VerbindungsTyp) during a recording. There
// is no lock.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MpiV2.h"

namespace plc {

// Interface kind of a connection (key TYPE).
enum Verbindungsweg : std::uint8_t {
  WegKeiner = 0,
  WegS7RS232 = 1,
  WegS7NetLink = 2,
  WegS7Simulator = 4,
  WegS7Ethernet = 5,
  WegS5RS232 = 6,
  WegS7NetLinkPro = 7,
  WegS7SimaticNet = 8,
};

inline constexpr int kMaxVerbindungen = 200;

// One configured connection. Texts are UTF-8; their limits are counted in Windows-1252
// characters as the file holds them.
struct VerbindungsDaten {
  std::string beschreibung;        // [Connection] Description; unique among the records (no case)
  std::string ipAdresse;           // [Connection] IP: controller or adapter (kinds 2 and 5)
  std::uint8_t typ = WegKeiner;    // [Connection] TYPE
  std::string dateiPfad;           // the record's .con file; not stored
  std::uint32_t connectionId = 0;  // [Connection] ConnectionID
  // The controller password in the library's 8-byte form; byte 0 = 0: none known. Memory only.
  std::array<std::uint8_t, 8> passwort{};
  std::uint32_t mpiHoechsteAdresse = 0;                          // [Connection] MPI-H
  std::uint32_t mpiPcAdresse = 0;                                // [Connection] MPI-PC
  std::uint32_t com = 0;                                         // [Connection] COM
  std::uint32_t baudrate = 0;                                    // [Connection] BAUDRATE
  std::uint32_t mpiPlcAdresse = 0;                               // [Connection] MPI-PLC
  std::uint32_t timeout = 0;                                     // [Connection] TIMEOUT (ms, serial)
  std::uint32_t busRate = 0;                                     // [Connection] SEK
  std::string netLinkProIp;                                      // [NetlinkPro] IP (at most 49 characters)
  std::uint8_t netLinkProCpuAdresse = 0;                         // [NetlinkPro] CPU-ADR
  std::uint8_t netLinkProPgAdresse = 0;                          // [NetlinkPro] PG-ADR
  std::uint32_t netLinkProTimeout = 0;                           // [NetlinkPro] TIMEOUT (µs)
  std::uint8_t netLinkProHsa = 0;                                // [NetlinkPro] HSA
  platform::NETLINKPRO_BUS_PARAM_STRUCT netLinkProBusParameter;  // the library's keys
  std::uint8_t keineAutoBaudrate = 0;                            // [NetlinkPro] AUTO-AUS
  std::uint16_t netLinkProPort = 0;                              // [NetlinkPro] PORT
  std::uint32_t segment = 0;                                     // [Connection] Segment
  std::uint32_t rack = 0;                                        // [Connection] Rack
  std::uint32_t slot = 0;                                        // [Connection] Slot
  platform::MPI_DLL_ROUTING_STRUCT routing;                      // [Routing] Slot .. ZielMPI_DP
  std::uint8_t routingAktiv = 0;                                 // [Routing] Aktiv
  std::uint8_t s71200 = 0;                                       // [Connection] S71200
};

// The process-wide table: entries 0..AnzahlVerbindungen-1 are valid, in the order the files were
// found at start (sorted by file name), new records appended at the end.
extern std::array<VerbindungsDaten, kMaxVerbindungen> VerbindungsTabelle;
extern int AnzahlVerbindungen;
// The connection last chosen in a signal dialog ([INIT] LastConnection of the global settings).
extern std::uint32_t LastConnection;

// The values a new connection gets: description `name`, kind `typ`, a fresh ConnectionID and the
// standard addresses, ports and time-outs.
VerbindungsDaten NeueVerbindungsDaten(const std::string& name, std::uint8_t typ);
// A nonzero ConnectionID that no entry of the table has (from the millisecond tick).
std::uint32_t NeueVerbindungsId();
// "<system folder>CONNECTIONS/".
std::string VerbindungsOrdner();
// A path "Connection_<tick>.con" in the connection folder that no file has yet.
std::string NeuerVerbindungsDateiPfad();

// Reads one file into `satz`. False when the file does not exist (`satz` is untouched then).
// Missing keys, values that are no number or too large for their field read as 0 (routing slot
// and target address as 2). A file whose ConnectionID is 0 or missing gets a stable ID (the number
// of its file name when that is free, else a fresh one), which is written back to the file; a
// failed write-back is logged and shown (text 9300).
bool VerbindungLesen(const std::string& pfad, VerbindungsDaten& satz);
// Writes the keys of `satz` in their order (the file is created when missing). False, with a line
// in the error protocol, when a key could not be written.
bool VerbindungSchreiben(const std::string& pfad, const VerbindungsDaten& satz);
// Fills the table from all .con files of the connection folder (at start). A file that cannot be
// read shows text 1073 with its path and takes no entry; at 200 entries text 1771 is shown and the
// rest are ignored. When no connection was found, the simulator connection is created (the
// default connection of a new installation) and saved.
void VerbindungsTabelleLaden();
// Empties the table (tests, and before a new load).
void VerbindungsTabelleLeeren();
// Appends a record (false when the table is full) / removes entry `index`, moving later ones down.
bool VerbindungAnhaengen(const VerbindungsDaten& satz);
bool VerbindungEntfernen(int index);

// "S7-RS232", "S7-NetLink", "S7-Simulator", "S7-Ethernet", "S5-RS232", "S7-NetLink-PRO",
// "S7-SIMATIC Net"; "?" for any other code.
const char* VerbindungsTypName(int typ);
// The code whose name equals the text exactly (case-sensitive); 0 for any other text.
std::uint8_t VerbindungsTypCode(std::string_view text);
bool IstS7Verbindung(int typ);  // kinds 1, 2, 5, 7, 8

// The item texts of a connection list: "%s (%s)" (description, kind name) per entry in table
// order, and the index of the entry with `id` (-1 when none).
std::vector<std::string> VerbindungsListenEintraege();
int VerbindungsListenIndex(std::uint32_t id);
// The ConnectionID of a list item text (or of a plain description), 0 when none fits. An item
// text "<description> (<kind name>)" is matched against each entry's own description and kind
// name, so a description that itself contains "(" finds its own entry; blanks before the
// bracket and letter case do not matter.
std::uint32_t VerbindungsIdAusName(std::string_view text);
std::string VerbindungsName(std::uint32_t id);        // "" when none
std::string VerbindungsNameMitTyp(std::uint32_t id);  // "%s-%s"; "" when none
int VerbindungsTyp(std::uint32_t id);                 // -1 when none
VerbindungsDaten* VerbindungsSatz(std::uint32_t id);  // null when none
// The ConnectionIDs of a window's signals as "%d" texts, each once, in the order of first
// occurrence.
std::vector<std::string> VerbindungsIdsAuflisten(std::span<const std::uint32_t> signalIds);

}  // namespace plc
