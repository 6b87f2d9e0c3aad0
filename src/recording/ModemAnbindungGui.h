#pragma once
// Binds the modem thread to the main window: the thread in the main window's slot, its reports
// delivered on the GUI thread to the system messages of the window that queued the SMS, and its
// message boxes shown there.
#include <functional>
#include <memory>

#include "KomuModem.h"

namespace core {
class ModemThreadPlatz;
}  // namespace core

namespace aufzeichnung {

// The modem thread for the main window's slot, known as Modem() until it is ended. `umgebung`
// lets tests put in their clock and settings; its reports and boxes are always taken over here.
std::unique_ptr<core::ModemThreadPlatz> ModemThreadAnlegen(TKomuModem::Umgebung umgebung = {});

// Delivers a report on the GUI thread: to the open window whose settings file it names, else to
// the recording window, else into the error protocol.
void SmsBerichtZustellen(const SmsBericht& b);

// Runs `f` on the GUI thread (queued; any thread may call it). Nothing happens once the modem
// thread's slot is gone.
void AufGuiThread(std::function<void()> f);

}  // namespace aufzeichnung
