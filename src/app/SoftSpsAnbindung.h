#pragma once
// The trigger soft controller as the program binds it at start and releases it at the close,
// and the controller information that simulator connections take from it while it is bound.
#include "VerbindungClass.h"

namespace programm {

// The soft controller's information as a simulator connection keeps it: input, output and flag
// bytes, timers and counters; the peripheral limit (the highest byte address that both peripheral
// areas have); the block sizes it reports (where it reports 0 the caller's presets stand); its
// name as the module text. No order number and no firmware. False, with `info` untouched, while
// the soft controller is not bound.
bool SoftSpsAGInfoLesen(plc::AGInfo& info);

// Binds the soft controller; when that succeeds, simulator connections take their information
// from it. A missing or incomplete library is silent and leaves them with their own.
bool SoftSpsBinden();

// Simulator connections go back to their own information, then the soft controller is unbound.
void SoftSpsFreigeben();

}  // namespace programm
