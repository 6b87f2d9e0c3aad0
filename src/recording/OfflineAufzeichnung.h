#pragma once
// The offline recording as the PC meets it again: the state of the controller's recording (read
// from its VARS data block), the fetch of the ring data blocks into the window's signals, and the
// marks of a pending offline recording.
//
// A fetch reads every ring data block in list order with the read cycle's ring reader, from the
// place where the previous fetch of this recording stopped. When a block cannot be read to its
// end (a read fails, or the block keeps delivering for longer than the block time), the fetch
// stops there: what was read is written to the value files, and each ring's read position and
// last counter go into the window's Kurvenfenster.crv, while the controller keeps its program and
// the marks stay. The next fetch resumes at those places, so that nothing is lost or stored twice.
// Only a fetch that read every block to its end is complete.
//
// Threads: the fetch and the status read wait on the controller; they run away from the GUI thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plc {
class VerbindungClass;
}

namespace aufzeichnung {

class AufzeichnungsFenster;

// ---- The controller's state --------------------------------------------------------------------

struct OfflineStatus {
  bool laeuft = false;    // DBB40 bit 2
  bool gestoppt = false;  // DBB60 bit 0 clear: stopped or not started
  bool voll = false;      // DBB60 bit 1: the ring memory is full
  std::uint32_t anzahl = 0;  // records written: DBW116 x 65536 + DBW118
};
OfflineStatus OfflineStatusAuswerten(std::uint8_t dbb40, std::uint8_t dbb60, std::uint16_t dbw116,
                                     std::uint16_t dbw118);
// Reads DBB40, DBB60, DBW116 and DBW118 of the VARS data block. False when not connected or the
// read fails.
bool ZyklusgenauStatusLesen(plc::VerbindungClass& v, int varsDb, bool* laeuft, std::uint32_t* anzahl,
                            bool* gestoppt, bool* voll);

// The panel's state line: text 1905 while the recording runs, text 1906 in its place when the
// memory is full, then text 1907 when it is stopped; the texts joined by one blank.
std::string OfflineZustandsText(bool laeuft, bool voll, bool gestoppt);

// ---- The window's offline recording -----------------------------------------------------------

// What Kurvenfenster.crv says of the pending offline recording: [INIT] OfflineAufzeichnungAktiv,
// OfflineAufzeichnungVarDB, OfflineAufzeichnungSizeDB (ring bytes per data block) and the ring
// data blocks "RingSpeicherDB%d" (count iAnzahlRingSpeicherOfflineAufzeichnung).
struct OfflineAufzeichnungsDaten {
  bool aktiv = false;
  int varsDb = 0;
  std::uint32_t ringBytes = 0;
  std::vector<std::uint16_t> ringDbs;
};
OfflineAufzeichnungsDaten OfflineAufzeichnungLesen(const std::string& crvPfad);

// The range of the recording's progress: (ring bytes / record size) x number of ring blocks.
std::uint32_t OfflineSaetzeGesamt(std::uint32_t ringBytes, std::uint32_t satzGroesse, std::size_t ringAnzahl);

// Where the fetch of one ring stands: the next read position and the counter of the last record
// read. Kept in [OfflineAbholen] of Kurvenfenster.crv as "Position%d" and "Zaehler%d".
struct RingAbholStand {
  std::int32_t position = 0;
  std::uint16_t zaehler = 0;
};
std::vector<std::optional<RingAbholStand>> RingAbholStaendeLesen(const std::string& crvPfad, std::size_t ringAnzahl);
bool RingAbholStaendeSchreiben(const std::string& crvPfad, const std::vector<std::optional<RingAbholStand>>& s);
bool RingAbholStaendeLoeschen(const std::string& crvPfad);

// Clears the marks of the pending offline recording: [INIT] OfflineAufzeichnungAktiv := "0" and
// the fetch positions in Kurvenfenster.crv, [LetzteEinstellungen] OfflineAufzeichnungPrj and
// OfflineAufzeichnungFenster := "" in the global settings.
void OfflineMarkenLoeschen(const std::string& crvPfad);

// ---- The fetch ------------------------------------------------------------------------------------

struct OfflineAbholAuftrag {
  plc::VerbindungClass* verbindung = nullptr;  // connected
  AufzeichnungsFenster* fenster = nullptr;     // becomes the recording window while the fetch runs
  std::vector<std::uint16_t> ringDbs;
  std::uint32_t ringBytes = 0;
  std::uint32_t blockZeitMs = 60000;  // a block that delivers longer than this is left for later
  // The clock in ms; empty: the monotonic clock.
  std::function<std::uint64_t()> jetztMs;
  // The number of good reads so far (any thread).
  std::function<void(std::uint32_t)> fortschritt;
};

enum class OfflineAbholErgebnis {
  Vollstaendig,    // every ring block was read to its end
  Unterbrochen,    // stopped at a block; the positions are stored for the next fetch
  NichtMoeglich,   // another recording runs, or no connection, or no ring blocks
};
struct OfflineAbholung {
  OfflineAbholErgebnis ergebnis = OfflineAbholErgebnis::NichtMoeglich;
  std::uint16_t db = 0;  // Unterbrochen: the ring block the fetch stopped at
};

// Fetches the ring blocks into the window's signals and writes the signals' buffers to their
// value files. A complete fetch clears the stored positions; restoring the controller's program
// and clearing the marks is the caller's (only after a complete fetch).
OfflineAbholung OfflineDatenAbholen(const OfflineAbholAuftrag& auftrag);

}  // namespace aufzeichnung
