#pragma once
// What the start-recording dialog, the continuous recording's daily roll-over and the unattended
// start decide without widgets: the sampling interval from the edit and its unit, the roll-over
// time, the operand checks against the controller's areas and data blocks, the refusals by mode
// and connection kind, the checks of every connection before a start (temporary connection
// objects), the roll-over rule and the names of the windows it creates, and Startup.ini.
//
// Everything here runs on the GUI thread. Boxes and questions go through the message seam.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AufzeichnungsFenster.h"
#include "TriggerEinstellungen.h"
#include "VerbindungClass.h"
#include "Zeitstempel.h"

namespace signale {
struct KurvenfensterEinstellungen;
}

namespace aufzeichnung {

// ---- Sampling interval ---------------------------------------------------------------------

inline constexpr std::uint32_t kMaxAbtastIntervallMs = 3600000;
// The unit combo's entries in their order.
enum IntervallEinheit : int { EinheitMs = 0, EinheitSekunden = 1, EinheitMinuten = 2 };

// The interval in ms of the edit's text (blanks around it ignored) in the given unit, cut to one
// hour. Nothing for a text that is not a whole number of 0 or more (a negative interval would
// wrap to a huge unsigned one) or for an unknown unit.
std::optional<std::uint32_t> IntervallAusEingabe(std::string_view text, int einheit);

// How the dialog shows an interval: in min when it is at least 60,000 and a multiple of 60,000,
// in s when it is at least 1000 and a multiple of 1000, else in ms.
struct IntervallAnzeige {
  std::uint32_t zahl = 0;
  int einheit = EinheitMs;
};
IntervallAnzeige IntervallFuerAnzeige(std::uint32_t ms);

// ---- Roll-over time ------------------------------------------------------------------------

// "%02d:%02d".
std::string UhrzeitText(int stunde, int minute);
bool UhrzeitGueltig(int stunde, int minute);
// A typed time of day in the form the roll-over compares with the clock: "7:5" gives "07:05";
// nothing when it is no valid time (hour 0-23, a colon, minute 0-59). A time kept as typed would
// never equal the clock's "%02d:%02d" and the recording would never roll over at it.
std::optional<std::string> UhrzeitNormalisieren(std::string_view text);

// ---- Operands against the controller's areas -------------------------------------------------

enum class OperandBereichArt { Keiner, Eingang, Ausgang, Merker, Peripherie, Zeit, Zaehler, Datenbaustein };
// By the operand's first letter: E/I inputs, A/Q outputs, M flags, P peripherals, T timers, C/Z
// counters, D data blocks.
OperandBereichArt OperandBereichAusText(std::string_view operand);
// The operand's last byte: its byte address, + 1 for a word, + 3 for a double word.
std::uint32_t OperandLetztesByte(std::uint16_t kennung, std::uint16_t byteAdresse);
// The size of an area as the controller's information tells it (0: not known).
std::uint32_t BereichsGroesse(OperandBereichArt art, const plc::AGInfo& info);
// The last byte must lie below the size; an area of unknown size is not checked.
bool OperandImBereich(std::uint32_t letztesByte, std::uint32_t groesse);
// A data-block operand's last byte must lie inside the block.
bool OperandImDatenbaustein(std::uint32_t letztesByte, std::uint32_t dbLaenge);

// ---- Refusals by mode and connection kind (language text, 0 when none) ------------------------

// With an S7-1200 only mode 0.
int S71200ModusPruefen(std::uint32_t modus, bool s71200);
// Mode 1 with the statement-list recording trigger.
int TriggerModusPruefen(std::uint32_t modus, bool startB);
// Timers or counters in modes 2 and 3, or on an S7-1200.
int ZeitZaehlerPruefen(std::uint32_t modus, bool zeitOderZaehler, bool s71200);
// After the preparation: a cycle-exact mode, snapshots or mode 3 on an S5 or simulator
// connection (`typen`: the connection kinds of the groups).
int VerbindungsArtPruefen(std::uint32_t modus, bool snapShots, const std::vector<int>& typen);
// No connection at all; more than one in a cycle-exact mode or in offline recording (the code
// loaded into the first connection's controller reads every signal there).
int VerbindungsAnzahlPruefen(std::uint32_t modus, std::size_t gruppen);

// ---- Controller checks before a start ------------------------------------------------------

// One signal of the window as the checks see it.
struct StartSignal {
  std::string operand;
  std::uint16_t kennung = 0;
  std::uint16_t byteAdresse = 0;
  std::uint16_t dbNr = 0;
  std::uint32_t connectionId = 0;
};

// A question (number `nr`, text `text`) whose Yes lets the start go on: asked, or in quiet mode
// (an unattended start, which must never wait for a click) answered Yes without asking and noted
// with its text in the error protocol. True for Yes.
bool WeiterFragen(bool ruhig, int nr, const std::string& text);

struct SteuerungsPruefung {
  std::uint32_t modus = ModusAbtastgenau;
  // Quiet mode (an unattended start, which must never wait for a click): the information box of a
  // controller not in RUN is left out, and the questions whose Yes lets the start go on (OB1
  // still carries an earlier recording's addition, other PG/OP connections, a missing data block,
  // an operand beyond its area) are not asked: the start goes on as with Yes, and the error
  // protocol says so.
  bool ruhig = false;
  std::vector<StartSignal> signale;
  // The dialog's message line (text 1308 while a connection is checked).
  std::function<void(const std::string&)> meldung;
  // The beep before the question of an operand outside its area.
  std::function<void()> signalton;
};

// Each connection group in turn on a temporary connection object: the record must exist (1307),
// the connection is made; a single S7 group is asked about other PG/OP connections in the
// cycle-exact modes; in mode 0 a controller not in RUN is reported (1309) and the start goes on;
// every operand is checked against the controller's areas (1669) and data blocks; timers and
// counters are refused in mode 2 and on an S7-1200; modes 1-3 pass the password check for
// writing and reading. A group that could not be connected or was refused by its password gives
// 1311. False when the start must end (after the box or a No); the temporary object is
// disconnected and freed after each group.
// An operand whose data block is missing or that lies beyond its area cannot be read: the
// controller refuses it in every read. When the start goes on past its question, its index in
// p.signale is added to `nichtLesen`, so that the recording leaves it out of the read cycle.
bool SteuerungenPruefen(const SteuerungsPruefung& p, std::vector<std::uint32_t>* nichtLesen = nullptr);

// True when some group of these connections uses an S7-1200 over Ethernet.
bool IstS7_1200Verbindung(const std::vector<std::uint32_t>& connectionIds);

// ---- Disk space ----------------------------------------------------------------------------

inline constexpr std::uint64_t kMinFreierSpeicher = 209715200;  // 200 MiB
// Free bytes of the file system of `ordner` (the recording's free-space hook when set) and the
// text the dialog shows; nothing when it cannot be told.
std::optional<std::uint64_t> FreierSpeicherLesen(const std::string& ordner, std::string* text);

// ---- Snapshot ranges -----------------------------------------------------------------------

// The window has snapshot ranges: its ranges file is named and exists.
bool SnapShotBereicheVorhanden(const signale::KurvenfensterEinstellungen& e);
// The tick when snapshot ranges were last saved (0: never); the dialog shows the snapshot box
// bold for 50 s after it.
std::atomic<std::uint32_t>& SnapShotBereicheGespeichertTick();
inline constexpr std::uint32_t kSnapShotHervorhebenMs = 50000;

// ---- Texts ---------------------------------------------------------------------------------

// "Mode=Scan exact", ... for the error protocol.
const char* ModusProtokollText(std::uint32_t modus);
// "+++ Start recording (Mode=...)."
std::string StartProtokollZeile(std::uint32_t modus);
// Text 1928 followed by 1929 (statement-list trigger), 1930 (start at a date and time) and 1931
// (stop at a date and time) as they apply.
std::string TriggerInfoText(const TriggerEinstellungen& t);

// ---- Continuous recording: the daily roll-over ---------------------------------------------

inline constexpr std::uint32_t kRolloverSperreMs = 90000;
inline constexpr std::uint32_t kRolloverHoechstSekunden = 86700;

struct RolloverLage {
  bool aufzeichnungsFenster = false;  // a window records
  bool dauerAn = false;               // the continuous flag
  std::uint32_t jetztTick = 0;
  std::uint32_t letzterTick = 0;      // of the last roll-over
  std::uint32_t sekunden = 0;         // recorded so far
  int stunde = 0, minute = 0;         // the clock now
  int sollStunde = 0, sollMinute = 0; // the roll-over time
};
// More than 90,000 ms since the last roll-over (or more than 86,700 s recorded), and the clock's
// "%02d:%02d" equal to the roll-over time (or more than 86,700 s recorded).
bool RolloverFaellig(const RolloverLage& l);

// The process-wide state of the roll-over.
struct RolloverZustand {
  std::uint32_t letzterTick = 0;
  bool laeuft = false;  // a roll-over runs (the timer must not start a second one inside it)
};
RolloverZustand& Rollover();

// The clock of the roll-over (local time and ms tick); tests set their own, empty functions put
// back the system's.
struct RolloverUhr {
  std::function<core::LokaleZeit()> zeit;
  std::function<std::uint32_t()> tick;
};
void RolloverUhrSetzen(RolloverUhr uhr);
core::LokaleZeit RolloverZeit();
std::uint32_t RolloverTick();

// "%d-%02d-%02d-[%02dh-%02dm]" of the date and time; while `vorhanden` reports a folder of that
// name, the same followed by "-%d" with a counter from 2.
std::string NeuerFensterName(const core::DatumUhrzeit& jetzt, const std::function<bool(const std::string&)>& vorhanden);

// The window of `fensterOrdner` is the project's template window INIT (case ignored).
bool IstInitFenster(const std::string& fensterOrdner, const std::string& projektOrdner);

// ---- Unattended start ----------------------------------------------------------------------

// Startup.ini of the program folder, section [Startup].
struct StartupEinstellungen {
  std::string prj;           // full path of the project file
  std::string signalwindow;  // a window of that project
};
std::string StartupPfad();
StartupEinstellungen StartupLesen(const std::string& pfad);
// "%s-%s": the date text without its '.' and the time text without its ':'.
std::string SkriptFensterName(std::string datum, std::string zeit);
// [INIT] bDauerAufzeichnung of the window `fenster` beside the project file: a value that is not
// empty and not 0.
bool SkriptDauerAufzeichnung(const std::string& prj, const std::string& fenster);

}  // namespace aufzeichnung
