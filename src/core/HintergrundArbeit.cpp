#include "HintergrundArbeit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "Abbruch.h"
#include "Oberflaeche.h"

namespace core {

namespace {

std::atomic<int> g_tiefe{0};

bool AufGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

struct Zustand {
  std::mutex sperre;
  std::condition_variable fertigGemeldet;
  bool fertig = false;  // guarded by sperre
  std::atomic<bool> abbruch{false};
  std::exception_ptr fehler;

  bool Fertig() {
    std::lock_guard<std::mutex> l(sperre);
    return fertig;
  }
};

}  // namespace

int HintergrundTiefe() { return g_tiefe.load(); }

bool ImHintergrund(const std::function<void()>& arbeit, HintergrundArt art, std::atomic<bool>* abbrechen) {
  const bool abbrechbar = art == HintergrundArt::Abbrechbar;
  if (!abbrechbar) abbrechen = nullptr;
  if (!AufGuiThread()) {
    // In place; a Cancel given stays the work's abort request.
    std::optional<platform::AbbruchBereich> bereich;
    if (abbrechen) bereich.emplace(*abbrechen);
    arbeit();
    return !platform::AbbruchAngefordert();
  }
  Zustand z;
  // The work's abort request: the caller's Cancel when it offers one.
  std::atomic<bool>& abbruch = abbrechen ? *abbrechen : z.abbruch;
  QEventLoop schleife;
  SanduhrAn();
  g_tiefe.fetch_add(1);
  std::thread arbeiter([&] {
    {
      platform::AbbruchBereich bereich(abbruch);
      try {
        arbeit();
      } catch (...) {
        z.fehler = std::current_exception();
      }
    }
    {
      std::lock_guard<std::mutex> l(z.sperre);
      z.fertig = true;
    }
    z.fertigGemeldet.notify_all();
    QMetaObject::invokeMethod(&schleife, &QEventLoop::quit, Qt::QueuedConnection);
  });

  // A stop request of the program ends the wait of abortable work.
  QTimer wache;
  wache.setInterval(50);
  QObject::connect(&wache, &QTimer::timeout, &schleife, [&] {
    if (abbrechbar && ProgrammEndeAngefordert()) schleife.quit();
  });
  wache.start();
  if (!z.Fertig() && !(abbrechbar && ProgrammEndeAngefordert())) {
    // Input reaches only the caller's modal window then: its Cancel.
    schleife.exec(abbrechen ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  }
  wache.stop();
  // The loop also returns at once while the application leaves all its loops: the rest of the
  // wait still serves what the work asks of the GUI thread (a question it waits for, say).
  for (;;) {
    if (abbrechbar && ProgrammEndeAngefordert()) abbruch.store(true);
    {
      std::unique_lock<std::mutex> l(z.sperre);
      if (z.fertigGemeldet.wait_for(l, std::chrono::milliseconds(10), [&] { return z.fertig; })) break;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  arbeiter.join();
  g_tiefe.fetch_sub(1);
  SanduhrAus();
  if (z.fehler) std::rethrow_exception(z.fehler);
  return !abbruch.load();
}

}  // namespace core
