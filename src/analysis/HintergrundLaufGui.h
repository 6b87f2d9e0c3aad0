#pragma once
// Long reads of value files (searches, the export) run on a thread of their own while the GUI
// thread keeps its event loop: the window stays responsive, a progress bar moves, and Esc or a
// stop request ends the work at its next progress report.
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "Oberflaeche.h"

namespace analyse {

// Runs `arbeit(fortschritt)` beside the GUI thread and returns its result. `fortschritt(p)` takes
// 0..100 and answers false once Esc is held, `halt` is set or `waechter` is gone. `balken` (may be
// null) shows the figure. The work itself must not touch widgets.
template <class R>
R ImHintergrund(QObject* waechter, QProgressBar* balken, const std::atomic<bool>* halt,
                const std::function<R(const std::function<bool(int)>&)>& arbeit) {
  QPointer<QObject> w(waechter);
  QPointer<QProgressBar> b(balken);
  std::atomic<int> prozent{0};
  std::atomic<bool> stopp{false};
  std::atomic<bool> fertig{false};
  R ergebnis{};
  std::thread t([&] {
    ergebnis = arbeit([&](int p) {
      prozent.store(p, std::memory_order_relaxed);
      return !stopp.load(std::memory_order_relaxed) && !core::EscGedrueckt() && !core::ProgrammEndeAngefordert();
    });
    fertig.store(true);
  });
  QEventLoop schleife;
  QTimer takt;
  takt.setInterval(50);
  QObject::connect(&takt, &QTimer::timeout, &schleife, [&] {
    if (!w || (halt && halt->load())) stopp.store(true);
    if (b) b->setValue(prozent.load(std::memory_order_relaxed));
    if (fertig.load()) schleife.quit();
  });
  takt.start();
  schleife.exec();
  t.join();
  return ergebnis;
}

}  // namespace analyse
