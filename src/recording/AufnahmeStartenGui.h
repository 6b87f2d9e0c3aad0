#pragma once
// Where the start-recording dialog is opened from: a signal window's start command, the
// continuous recording's daily roll-over (checked by the main window's 800 ms timer, then the new
// dated window opened 2 s later and started automatically) and the unattended start at the
// program's first paint with "/SCRIPT".
namespace core {
class THauptForm;
class Kurvenfenster;
}  // namespace core

namespace aufzeichnung {

class FensterAufzeichnung;

// Binds the start dialog and the roll-over to the signal windows' commands.
void AufnahmeStartenAnbinden();

// The start dialog of a window, modal; `automatisch` presses start at once.
void StartDialogZeigen(FensterAufzeichnung& fenster, bool automatisch);

// The roll-over of a window: a recording window is stopped (quietly); a window that did not
// record must be the project's INIT window (text 2026); a full project tree refuses (2025). The
// window is copied without its values to the dated name, the copy is kept for the main window's
// deferred reopen, the continuous flag is set and the window closes. False, with its box, when no
// new window was made: a failed copy ends the roll-over there.
bool DauerAufzeichnungNeuesFenster(FensterAufzeichnung& fenster);

// The main window's 800 ms step: runs the roll-over of the recording window when it is due.
void DauerAufzeichnungPruefen(core::THauptForm& haupt);
// The main window's deferred reopen: starts the opened window automatically with the
// continuous flag off for the duration, on again afterwards.
void SpaeterGeoeffnetStarten(core::THauptForm& haupt, core::Kurvenfenster& fenster);
// The main window's first paint with "/SCRIPT": the unattended start, modal.
void SkriptStartZeigen(core::THauptForm& haupt);

}  // namespace aufzeichnung
