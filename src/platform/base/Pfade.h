#pragma once
// The program folder, case-insensitive lookup of existing files, and the millisecond tick.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The program folder with a trailing '/': the folder of the executable, or the folder that the
// environment variable ZANTRO_HOME names (tests use a temporary one).
std::string ProgrammOrdner();
// Sets the program folder for the rest of the run (tests); an empty text goes back to the default.
void ProgrammOrdnerSetzen(const std::string& ordner);
// "<program folder>__SYSTEM/", spelled as the folder on disk is spelled when it exists.
std::string SystemOrdner();

// The folder of the program file itself with a trailing '/', whatever ZANTRO_HOME says: what the
// build or the installation lays beside the program (the shipped system folder, the manuals, the
// default print logo) is found there.
std::string ProgrammDateiOrdner();
// Sets it for the rest of the run (tests); an empty text goes back to the default.
void ProgrammDateiOrdnerSetzen(const std::string& ordner);
// A file the program ships beside its program file, which a user may put into the program folder
// in its place (the manuals, the print logo): `name` in the program folder, else beside the program
// file, each found without regard to case; empty when neither holds it as a file.
std::string MitgelieferteDateiFinden(const std::string& name);

// The path of an existing file or folder whose components match `pfad` without regard to case
// ("Kurvenfenster.CRV" finds "Kurvenfenster.crv"). When nothing matches, `pfad` comes back as it is,
// so that a caller creating a new file uses the spelling it asked for. An exact match always wins.
std::string PfadFinden(std::string_view pfad);

// A steady millisecond counter that wraps at 2^32 like the Windows tick counter.
std::uint32_t TickMs();
// Tests put a counter of their own in TickMs's place (any thread may read it); nullptr goes back
// to the steady clock.
void TickUhrSetzen(std::uint32_t (*uhr)());

}  // namespace platform
