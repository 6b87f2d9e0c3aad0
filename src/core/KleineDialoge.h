#pragma once
// What the small common dialogs compute without widgets, and the exported string helper.
#include <string>

// Copies `quelle` into `ziel` up to (without) the first character equal to any of d1..d5, or to
// its end; a delimiter 0 stops nothing. `ziel` must hold strlen(quelle) + 1 bytes. Returns `ziel`.
extern "C" char* U_strcpyBisToken(char* ziel, const char* quelle, char d1, char d2, char d3, char d4,
                                  char d5);

namespace core {

// The same for texts of this program.
std::string StrcpyBisToken(const std::string& quelle, char d1, char d2 = 0, char d3 = 0, char d4 = 0,
                           char d5 = 0);

// The progress window's percentage "%2.0f%%" of position / (max - min) * 100; "" when max is 0
// or max equals min.
std::string FortschrittProzentText(int position, int minimum, int maximum);

}  // namespace core
