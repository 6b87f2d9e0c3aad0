#pragma once
// Binds the recording to the main window's shared state (stop code, stop request, activity
// counter, pending status text, critical section). Call it once the main window exists, and
// HauptAnbindungLoesen before it goes away.
namespace core {
class THauptForm;
}

namespace aufzeichnung {

void HauptFormAnbinden(core::THauptForm& haupt);
void HauptAnbindungLoesen();

}  // namespace aufzeichnung
