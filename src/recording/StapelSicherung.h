#pragma once
// The stack dump of a controller that went to STOP during a recording: into the recording
// window's "USTACK/" folder as "<tick>.bstack". S7: one 540-byte record per block-stack entry,
// from the deepest entry to the outermost, each with the interrupt stack of its level (the
// layout the stack viewer reads, VerbindungsDialogLogik.h). S5: the decoded stacks as one text
// with its terminating zero byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace plc {
class VerbindungClass;
}

namespace aufzeichnung {

class AufzeichnungsFenster;

inline constexpr std::size_t kStapelSatzGroesse = 540;
inline constexpr int kStapelHoechstEintraege = 50;

// The interrupt-stack level of block-stack entry `index` (entries of kMpiBStackEintrag bytes,
// level byte at 14): its own level, or when that is 0 the level of the nearest deeper entry
// (higher index) that has one; 0 when none has one or `index` lies outside 0..anzahl-1.
std::uint8_t UStackEbeneFuerEintrag(std::span<const std::uint8_t> eintraege, int anzahl, int index);

// "<window folder>USTACK/<tick>.bstack".
std::string StapelDateiPfad(const std::string& fensterOrdner, std::uint32_t tick);

// Writes the stack dump of `v` for the stop at `tick`. An S7-1200 writes nothing (true). False
// when the file could not be made (S5: after error text 1741).
bool StacksSpeichern(plc::VerbindungClass& v, AufzeichnungsFenster& f, std::uint32_t tick);

}  // namespace aufzeichnung
