#pragma once
// The conditions of a signal window and the events they drive.
//
// A condition is a small statement-list function FC1..FC12 in the file "FC<n>.AWL" of the window
// folder; its last statement assigns the result bit. Conditions 1..10 drive the event rows,
// condition 11 is the statement-list recording trigger run by the soft controller, condition 12
// the trigger that cycle-exact dynamic recording builds into the controller (it ends with BEB).
//
// The analysis (BedingungenAuswerten) finds the result place of each condition in the soft
// controller's memory and the highest addresses its program uses, and refuses a condition whose
// last statement is no assignment or that writes an operand the window records. The event check
// (EreignissePruefen) runs after each stored sample on the communication thread and acts on a
// rising edge of a row's condition.
#include <cstdint>
#include <string>
#include <vector>

#include "TriggerEinstellungen.h"

namespace signale {
class FensterDaten;
class GraphClass;
}  // namespace signale
namespace plc {
class VerbindungClass;
}

namespace aufzeichnung {

class AufzeichnungsFenster;
struct SoftSpsFenster;

inline constexpr int kAnzahlBedingungsDateien = 12;

// "<folder>FC<index + 1>.AWL" (index 0..11); an existing file is found without regard to case.
std::string BedingungsdateiPfad(const std::string& ordner, int index);

// The name of condition index + 1 (index 0..11) as the condition editor lists it: text 1271 with
// the number, text 1219 for the statement-list trigger FC11, text 1220 for the controller's FC12.
std::string BedingungsName(int index);

// Splits one statement line: false for an empty line, a comment ("//..."), "NETWORK" and "TITLE"
// lines. A label ("M001:") is skipped; `operand` loses every blank and ends before '/' or ';'.
bool AWLZeileZerlegen(const std::string& zeile, std::string& operation, std::string& operand);

// ---- Condition files as the editor keeps them ---------------------------------------------------

// Writes condition index + 1 from the editor's lines (leading and trailing blank lines dropped);
// no lines at all deletes the file. False when the file cannot be written.
bool BedingungSpeichern(const std::string& ordner, int index, const std::vector<std::string>& zeilen);
// The statement lines of condition index + 1 (empty when there is no file): the lines after
// BEGIN up to END_FUNCTION, without TITLE and NETWORK lines.
std::vector<std::string> BedingungLaden(const std::string& ordner, int index);
// The line (from 1) as the condition editor shows it, once loaded with BedingungLaden, of line
// `dateiZeile` of the condition file `pfad`: what the compiler names by the file's line. A line
// of the frame before the statements keeps its number.
int EditorZeile(const std::string& pfad, int dateiZeile);
bool BedingungLoeschen(const std::string& ordner, int index);

// ---- Analysis ----------------------------------------------------------------------------------

// Analyses the condition files of `ordner` against the signals of `daten` and fills the result
// slots of `t`. While the window records, nothing is read: true. False when a condition is
// refused; *fehlerIndex then holds its index (0..11). A wrong last statement of conditions 1..11
// shows its message only with `meldungen`; condition 12 and written recorded operands always do.
bool BedingungenAuswerten(const std::string& ordner, const signale::FensterDaten& daten, TriggerEinstellungen& t,
                          bool meldungen, int* fehlerIndex);

// The texts of a start refused by BedingungenLadenUndPruefen.
inline constexpr int kTextTriggerNichtGelesen = 1157;
inline constexpr int kTextBedingungenVerweigert = 9311;

// What the recording preparation runs: the window's settings (AufzeichnungsFenster::
// TriggerEinstellungenLaden), the stop-delay check and the analysis with messages. On false,
// `verweigerung` (when given) holds the text that tells why the start is refused: 1157 when the
// trigger settings could not be read, 9311 when the stop delay or a condition was refused (its own
// message came first).
bool BedingungenLadenUndPruefen(AufzeichnungsFenster& f, TriggerEinstellungen& t, int* verweigerung = nullptr);

// True when an event row has both a type and a condition, or the statement-list trigger is on in
// scan-exact recording.
bool BedingungenAktiv(const TriggerEinstellungen& t, std::uint32_t modus);

// The soft controller's view of the window's settings.
SoftSpsFenster SoftSpsFensterAus(const std::string& ordner, std::uint32_t modus, const TriggerEinstellungen& t);

// The preparation's soft-controller step: the programs are compiled, loaded and started when
// conditions are active, and the previous states of all results are cleared.
bool SoftSpsVorbereiten(AufzeichnungsFenster& f, TriggerEinstellungen& t);

// The bit at a result place (false when the slot has none or the soft controller is not bound).
bool ErgebnisBit(const BedingungsErgebnis& e);

// ---- During a recording (communication thread) --------------------------------------------------

// The result of the recording trigger FC11.
bool TriggerErgebnis();

// The event check after a stored sample; `kurve` is the first signal stored in this cycle.
void EreignissePruefen(plc::VerbindungClass& v, signale::GraphClass* kurve);

}  // namespace aufzeichnung
