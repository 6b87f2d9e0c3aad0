#pragma once
// Bringing a signal's files from another folder into a window folder. The files are written under
// temporary names beside their targets first ('.' in front, so that no folder listing of the
// program takes them for signals), synced, and only then renamed to their names; a copy that fails
// or is given up leaves neither a half-written file nor a changed target behind.
#include <cstdint>
#include <functional>
#include <string>

namespace signale {

// `fortschritt(bytesKopiert)` after each block; false gives the copy up.
using KopierFortschritt = std::function<bool(std::uint64_t)>;

// Copies `quelle` to `ziel` (replacing it) as described above. False when the copy failed or was
// given up; `ziel` is then as it was.
bool DateiSicherKopieren(const std::string& quelle, const std::string& ziel,
                         const KopierFortschritt& fortschritt = {});

// A signal's description file and value file copied to `zielIni` and `zielGra`: both are copied
// under temporary names first and renamed only when both are complete, the value file first and
// the description file last (the window opens a signal by its description file).
// `fortschritt(prozent)` (0..100 over both files) may give up by returning false. False on
// failure; up to the renames the targets are as they were (only a failed last rename leaves the
// new value file beside the old description file).
bool KurvenDateienKopieren(const std::string& quellIni, const std::string& quellGra, const std::string& zielIni,
                           const std::string& zielGra, const std::function<bool(int)>& fortschritt = {});

}  // namespace signale
