#pragma once
// The offline recording as the PC meets it again: the state of the controller's recording (read
// from its VARS data block), the fetch of the ring data blocks into the window's signals, and the
// marks of a pending offline recording.
//
// A fetch reads every ring data block in list order with the read cycle's ring reader, from the
// place where the previous fetch of this recording stopped. After each block, and when it stops
// early, what was read goes to the value files and then each ring's read position and last
// counter go into the window's Kurvenfenster.crv, together with the number of records the value
// files hold with them. When a block cannot be read to its end (a read fails, or the block keeps
// delivering for longer than the block time) or the program is asked to end, the fetch stops
// there, while the controller keeps its program and the marks stay. The next fetch first cuts the
// value files back to the stored number (records a fetch wrote before it could store its places
// are read again) and resumes at the stored places, so that nothing is lost or stored twice. Only
// a fetch that read every block to its end is complete; the places stay until the marks go, so
// that a fetch repeated before the controller's program is back stores nothing twice either.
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
// data blocks "RingSpeicherDB%d" (count iAnzahlRingSpeicherOfflineAufzeichnung), and the window
// indexes the controller's code leaves out, "OfflineOhneWerte" (comma-separated, none when absent).
struct OfflineAufzeichnungsDaten {
  bool aktiv = false;
  int varsDb = 0;
  std::uint32_t ringBytes = 0;
  std::vector<std::uint16_t> ringDbs;
  std::vector<std::uint32_t> ohneWerte;
};
OfflineAufzeichnungsDaten OfflineAufzeichnungLesen(const std::string& crvPfad);

// The range of the recording's progress: (ring bytes / record size) x number of ring blocks.
std::uint32_t OfflineSaetzeGesamt(std::uint32_t ringBytes, std::uint32_t satzGroesse, std::size_t ringAnzahl);

// Where the fetch of one ring stands: the next read position and the counter of the last record
// read. Kept in [OfflineAbholen] of Kurvenfenster.crv as "Position%d" and "Zaehler%d", with
// "Saetze": the number of records the window's value files held when the places were stored.
struct RingAbholStand {
  std::int32_t position = 0;
  std::uint16_t zaehler = 0;
};
std::vector<std::optional<RingAbholStand>> RingAbholStaendeLesen(const std::string& crvPfad, std::size_t ringAnzahl);
// The stored record count; none when no fetch stored its places.
std::optional<std::uint32_t> AbholSaetzeLesen(const std::string& crvPfad);
bool RingAbholStaendeSchreiben(const std::string& crvPfad, const std::vector<std::optional<RingAbholStand>>& s,
                               std::uint32_t saetze);
bool RingAbholStaendeLoeschen(const std::string& crvPfad);

// Clears the marks of the pending offline recording: [INIT] OfflineAufzeichnungAktiv := "0" and
// the fetch positions in Kurvenfenster.crv, [LetzteEinstellungen] OfflineAufzeichnungPrj and
// OfflineAufzeichnungFenster := "" in the global settings.
void OfflineMarkenLoeschen(const std::string& crvPfad);

// The end of the offline recording in the controller: when its OB1 carries the recording call,
// the controller's own program is put back without a question or a report (a failure is told,
// 1179). Once the controller runs its own program the marks are cleared in the same step, before
// the caller shows any box; with `markenImmerLoeschen` (the discard) also when it could not be
// put back. Waits on the controller: away from the GUI thread.
struct OfflineRueckbau {
  bool zurueck = false;            // the controller runs its own program
  bool wiederhergestellt = false;  // it was put back now: the caller reports it (1180)
};
OfflineRueckbau OfflineProgrammZurueck(plc::VerbindungClass& v, const std::string& projektOrdner, bool komprimieren,
                                       const std::string& crvPfad, bool markenImmerLoeschen);

// After a fetch that stopped at a ring block it could not read: when the controller, asked over
// the connected `v`, runs its own program (its OB1 carries no recording call), the recording is no
// longer in the controller - a restore cut short, or one made another way - and the marks are
// cleared in the same step, so that the window does not wait for data that are gone. True then;
// false (the marks stay) while the controller runs the recording or cannot be asked. Waits on the
// controller: away from the GUI thread.
bool OfflineMarkenOhneAufzeichnungLoeschen(plc::VerbindungClass& v, const std::string& crvPfad);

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
  Abgebrochen,     // stopped on an end request (platform::AbbruchAngefordert); stored as above
  NichtGespeichert,  // the value files did not take what was read (a full disk): the stored
                     // positions stay where the files end, so the next fetch reads it again
  NichtMoeglich,   // another recording runs, or no connection, or no ring blocks
};
struct OfflineAbholung {
  OfflineAbholErgebnis ergebnis = OfflineAbholErgebnis::NichtMoeglich;
  std::uint16_t db = 0;  // Unterbrochen, Abgebrochen, NichtGespeichert: the ring block the fetch stopped at
};

// Fetches the ring blocks into the window's signals and writes the signals' buffers to their
// value files. The calling thread's end request (platform::AbbruchAngefordert) is looked at
// before every read. Restoring the controller's program and clearing the marks is the caller's
// (only after a complete fetch, see OfflineProgrammZurueck).
OfflineAbholung OfflineDatenAbholen(const OfflineAbholAuftrag& auftrag);

}  // namespace aufzeichnung
