#pragma once
// Binds the recording to the main window: its shared state (stop code, stop request, activity
// counter, pending status text, critical section) and its communication thread. The program sets
// these as the main window's hooks; HauptFormAnbinden runs once the main window exists,
// HauptAnbindungLoesen before it goes away.
#include <memory>

namespace core {
class THauptForm;
class KomuThreadPlatz;
}  // namespace core

namespace aufzeichnung {

class TKomuThread;

void HauptFormAnbinden(core::THauptForm& haupt);
void HauptAnbindungLoesen();

// The communication thread for the main window's slot: a TKomuThread, idle until a recording
// starts, and known to the recording (Aufzeichnung::Instanz().Thread()) until it is ended.
std::unique_ptr<core::KomuThreadPlatz> KomuThreadAnlegen();
// The TKomuThread in the main window's slot; null when the slot holds none.
TKomuThread* KomuThreadVon(core::THauptForm& haupt);

}  // namespace aufzeichnung
