#pragma once
// A few worker threads that share one piece of work with the thread that asks for it: the work
// is cut into numbered stretches, every thread takes the next free number until none is left,
// and the call returns when all of them have run. Meant for work of well under a millisecond
// per stretch (decoding a loaded range), where starting threads each time would cost more than
// the work.
#include <functional>

namespace signale {

// Threads that take part in one call, the calling one included (1 on a single core).
unsigned StueckweiseBreite();

// Runs arbeit(0) .. arbeit(anzahl - 1), each exactly once, on the calling thread and the
// workers; returns when every one has returned. While another thread's call holds the workers,
// the calling thread does all stretches itself instead of waiting.
void StueckweiseAusfuehren(unsigned anzahl, const std::function<void(unsigned)>& arbeit);

}  // namespace signale
