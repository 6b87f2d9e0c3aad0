#pragma once
// Long work away from the GUI thread: connecting to a controller, testing a connection, stopping
// a recording. The GUI thread hands the work to a worker thread of its own and, while it waits,
// keeps serving its event loop - windows repaint, timers run, posted messages and the boxes the
// work asks for are shown - with the hourglass on and without user input, so nothing can be
// started twice meanwhile. Any code that may wait on a controller, the network or a full disk
// runs through here.
//
//   bool ok = false;
//   core::ImHintergrund([&] { ok = verbindung.VerbindungAufbauen(true, true, 3); });
//
// The work must not touch widgets (boxes and the hourglass go through the seam, which any thread
// may call). When the program is asked to end (core::ProgrammEndeAnfordern), abortable work sees
// platform::AbbruchAngefordert() turn true - the S7 client's waits and the pauses between
// connection attempts look at it - and the call returns as soon as the work has given up; work
// that must complete (a stop that flushes) is waited for.
#include <atomic>
#include <functional>

namespace core {

enum class HintergrundArt {
  Abbrechbar,  // given up when the program is asked to end
  Vollenden,   // always runs to its end
};

// Runs `arbeit` on a worker thread and waits for it as above; on a thread other than the GUI
// thread (or without an application object) it runs in place. True when the work ran to its end
// without an abort request. An exception of the work is thrown again here.
//
// `abbrechen` (abortable work only; may be null) is a Cancel the user may choose meanwhile: it is
// the work's abort request, so once it is set the work gives up exactly as when the program ends
// (and the call returns false). The GUI thread only sets it, never waits for the work to see it.
// With it the wait serves user input too: the caller shows an application-modal window (a
// progress window whose Cancel sets it), so that no other window takes input meanwhile.
bool ImHintergrund(const std::function<void()>& arbeit, HintergrundArt art = HintergrundArt::Abbrechbar,
                   std::atomic<bool>* abbrechen = nullptr);

// How many ImHintergrund calls the GUI thread is waiting in right now.
int HintergrundTiefe();

}  // namespace core
