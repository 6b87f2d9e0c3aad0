#pragma once
// Binds the searches, tables and exports to the main window's commands and to the signal
// windows' hooks (called once by the executable before the main window is made).
namespace core {
struct ProgrammHaken;
}

namespace analyse {

void AuswertungAnbinden(core::ProgrammHaken& haken);

}  // namespace analyse
