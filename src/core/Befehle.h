#pragma once
// The main window's commands that need no widgets: reading the maintenance prompt's input,
// choosing the user manual's file, and the process-wide extra-logging switch.
#include <functional>
#include <string>
#include <string_view>

namespace core {

// The commands of the maintenance prompt.
enum class WartungsBefehl {
  FullDebug,  // "FULLDEBUG": extra logging while samples are stored
  Mpi,        // "MPI": are all communication interfaces closed?
  Log,        // "LOG": opens the error protocol
  Export,     // "EXPORT": the text export dialog
  TraceEin,   // "TRACEON": library traces from the next connect on
  TraceAus,   // "TRACEOFF"
  Diag,       // "DIAG": geometry of the active signal window's drawing surface
  HPlus,      // "H+": the active window's horizontal scroll range grows by 10000
  Unbekannt,
};

// The input is converted to upper case (ASCII letters only) and compared exactly: blanks around
// a command make it unknown.
WartungsBefehl WartungsBefehlErkennen(std::string_view eingabe);

// The extra-logging flag (FULLDEBUG) that the storing of samples reads; any thread may ask.
bool FullDebugAktiv();
void FullDebugSetzen(bool an);

// The user manual of a language: "<program folder>Zantro-Analyzer-<DE|EN|IT|FR|ES>.PDF"; when
// that file is missing, the German file for German and the English file for every other
// language. `finden` returns the existing file's real path (found without regard to case) or an
// empty text.
struct HandbuchWahl {
  std::string pfad;  // the file to open, or the last one tried when none exists
  bool vorhanden = false;
};
HandbuchWahl HandbuchSuchen(int sprache, const std::string& programmOrdner,
                            const std::function<std::string(const std::string&)>& finden);

}  // namespace core
