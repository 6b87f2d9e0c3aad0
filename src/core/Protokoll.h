#pragma once
// The program's three logs in the program folder:
//   Error-protocol.txt  program start and end, connections, recording starts, errors;
//   Komu_Protokoll.txt  one line per call into the communication library;
//   _DebugDatei.TXT     the trace of the main window's close.
// Every function may be called from any thread; each log has its own lock, so an entry is never
// split and the communication protocol is never written while it is being closed. A log that
// cannot be opened is skipped: the entry is lost and the program goes on.
//
// The files are Windows-1252 like the program's other text files (texts are converted from UTF-8
// when they are written) with '\n' line ends.
#include <cstdint>
#include <functional>
#include <string>

namespace core {

inline constexpr const char* kProtokollProgrammName = "Zantro-Analyzer";
inline constexpr const char* kProtokollVersion = "V3.2.2.7";
// An entry that follows more than this many milliseconds without entries gets an empty line.
inline constexpr std::uint32_t kProtokollPauseMs = 3600000;
// The communication protocol starts anew when it is above this size.
inline constexpr std::uint64_t kKomuProtokollGrenze = 52428800;
// One text is written at most this many times in a row to the communication protocol.
inline constexpr int kKomuWiederholungen = 11;

// Appends "<date> <time> - <context> - <message>" to the error protocol. The first entry of a run
// is preceded by the run's header line. Without a context the name of the recording window is
// used (see AufzeichnungsFensterNameSetzen), else the context is empty. Does nothing while muted.
void FehlerProtokoll(const std::string& meldung, const char* kontext = nullptr);

// Appends "<date>  <time> :<message>" to the communication protocol, opening it when it is
// closed. A text equal to the previous one is written at most 11 times in a row. Returns the
// previous-message buffer, which now holds this message.
std::string KomuProtokoll(const std::string& meldung);
// Closes the communication protocol (end of a recording, program end); the next entry opens it.
void KomuProtokollSchliessen();

// Appends "<date>  <time> :<message>" to the shutdown trace.
void DebugDateiSchreiben(const std::string& meldung);

// The exit routine: "PRG BEENDET-NORMAL" when the normal-end flag is set, else
// "PRG BEENDET-ERROR-ABNORMAL"; then closes the communication protocol. Register it with
// std::atexit from main(): this file's state then outlives the call.
void ProgrammEndeProtokollieren();

// The mute flag: a second program instance sets it before it ends, so that it leaves no entries.
void FehlerProtokollStummSetzen(bool stumm);
bool FehlerProtokollStumm();
// The normal-end flag, set when the main window's close completed.
void NormalesEndeSetzen(bool normal);
bool NormalesEnde();
// The name of the signal window that records, the default context of error-protocol entries;
// "" when none records. The main window keeps it current.
void AufzeichnungsFensterNameSetzen(const std::string& name);
// The project storage folder whose free space the run's header names; the program folder while
// none is set.
void ProtokollAblageOrdnerSetzen(const std::string& ordner);

// The millisecond tick for the one-hour rule; nullptr puts back platform::TickMs. For tests.
void ProtokollTickSetzen(std::function<std::uint32_t()> tick);
// Starts a new run as far as the logs are concerned: the communication protocol is closed, the
// header is written again, the tick of the last entry, the previous message and every flag and
// name above go back to their start values. For tests.
void ProtokollZuruecksetzen();

// The full paths of the three logs.
std::string FehlerProtokollPfad();
std::string KomuProtokollPfad();
std::string DebugDateiPfad();

}  // namespace core
