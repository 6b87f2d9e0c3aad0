#pragma once
// What the program binds before its main window is created: the main window's hooks into the
// subsystems that the program core does not link (connections, communication library, simulator,
// soft controller, recording, analysis), the signal windows' recording part, the password prompt
// and the S5 back end's progress texts. The program calls it once at its start; window tests that
// need the main window as users get it call it too.
namespace programm {

void ProgrammAnbinden();

}  // namespace programm
