// Work handed to a worker thread while the GUI thread keeps serving its events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Abbruch.h"
#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "SkriptSeam.h"

using namespace core;

namespace {

struct EndeZuruecksetzen {
  ~EndeZuruecksetzen() { ProgrammEndeZuruecksetzen(); }
};

// The ticks of a timer, counted for another thread that waits for them.
struct Takte {
  std::mutex m;
  std::condition_variable cv;
  int anzahl = 0;
  void Tick() {
    {
      std::lock_guard<std::mutex> l(m);
      ++anzahl;
    }
    cv.notify_all();
  }
  // Waits until `n` more ticks than at the call came, at most `grenze`; whether they came.
  bool Abwarten(int n, std::chrono::milliseconds grenze) {
    std::unique_lock<std::mutex> l(m);
    const int ziel = anzahl + n;
    return cv.wait_for(l, grenze, [&] { return anzahl >= ziel; });
  }
};

// Runs `f` with a 10 ms timer on the calling thread whose ticks `takte` counts.
template <class F>
void MitTimer(Takte& takte, F&& f) {
  QTimer takt;
  takt.setInterval(10);
  QObject::connect(&takt, &QTimer::timeout, [&] { takte.Tick(); });
  takt.start();
  f();
}

TEST(ImHintergrund, RunsOnAnotherThreadWhileTheGuiThreadKeepsTicking) {
  testhilfe::SkriptSeam seam;
  std::thread::id arbeitsThread;
  bool sanduhrWaehrenddessen = false;
  // The work ends only once the GUI thread's timer has ticked 20 times while it ran: it cannot end
  // unless the GUI thread keeps serving its events meanwhile.
  Takte takte;
  bool gesehen = false;
  MitTimer(takte, [&] {
    EXPECT_TRUE(ImHintergrund([&] {
      arbeitsThread = std::this_thread::get_id();
      sanduhrWaehrenddessen = SanduhrZaehler() > 0;
      gesehen = takte.Abwarten(20, std::chrono::seconds(10));
    }));
  });
  EXPECT_TRUE(gesehen) << "the GUI thread's timer stood still while the work ran";
  EXPECT_NE(arbeitsThread, std::this_thread::get_id());
  EXPECT_TRUE(sanduhrWaehrenddessen);
  EXPECT_EQ(SanduhrZaehler(), 0u);
  EXPECT_EQ(HintergrundTiefe(), 0);
}

TEST(ImHintergrund, OffTheGuiThreadTheWorkRunsInPlace) {
  std::thread::id drinnen;
  std::thread([&] {
    ImHintergrund([&] { drinnen = std::this_thread::get_id(); });
    EXPECT_EQ(drinnen, std::this_thread::get_id());
  }).join();
}

TEST(ImHintergrund, AbortableWorkIsGivenUpWhenTheProgramIsAskedToEnd) {
  EndeZuruecksetzen zuruecksetzen;
  std::atomic<bool> abbruchGesehen{false};
  QElapsedTimer uhr;
  uhr.start();
  const bool fertig = ImHintergrund([&] {
    // The end is asked for on the GUI thread once the work runs, as SIGTERM asks it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { ProgrammEndeAnfordern(); }, Qt::QueuedConnection);
    // A connection attempt that would wait 5 s.
    if (!platform::AbbrechbarWarten(5000)) abbruchGesehen = true;
  });
  EXPECT_FALSE(fertig);
  EXPECT_TRUE(abbruchGesehen);
  EXPECT_LT(uhr.elapsed(), 5000) << "the 5 s wait was waited out";
}

TEST(ImHintergrund, WorkThatMustCompleteRunsToItsEnd) {
  EndeZuruecksetzen zuruecksetzen;
  bool abbruchGesehen = false, fertig = false;
  EXPECT_TRUE(ImHintergrund(
      [&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { ProgrammEndeAnfordern(); }, Qt::QueuedConnection);
        abbruchGesehen = !platform::AbbrechbarWarten(300);
        fertig = true;
      },
      HintergrundArt::Vollenden));
  EXPECT_FALSE(abbruchGesehen);
  EXPECT_TRUE(fertig);
}

// A Cancel the caller offers is the work's abort request: chosen on the GUI thread while the work
// runs (as its button does), or set by the program's end, it makes the work give up; not chosen,
// the work runs to its end.
TEST(ImHintergrund, ACancelOfTheCallerIsTheWorksAbortRequest) {
  EndeZuruecksetzen zuruecksetzen;
  enum class Wer { Niemand, Nutzer, Programmende };
  for (Wer wer : {Wer::Niemand, Wer::Nutzer, Wer::Programmende}) {
    SCOPED_TRACE(static_cast<int>(wer));
    std::atomic<bool> abbrechen{false};
    std::atomic<bool> laeuft{false};
    bool abbruchGesehen = false;
    QTimer knopf;
    knopf.setInterval(5);
    QObject::connect(&knopf, &QTimer::timeout, [&] {
      if (!laeuft.load()) return;
      if (wer == Wer::Nutzer) abbrechen.store(true);
      if (wer == Wer::Programmende) ProgrammEndeAnfordern();
    });
    knopf.start();
    const bool fertig = ImHintergrund(
        [&] {
          laeuft = true;
          // Work that is asked to give up waits for that (20 s, far more than it takes).
          if (wer != Wer::Niemand) abbruchGesehen = !platform::AbbrechbarWarten(20000);
        },
        HintergrundArt::Abbrechbar, &abbrechen);
    knopf.stop();
    EXPECT_EQ(fertig, wer == Wer::Niemand);
    EXPECT_EQ(abbruchGesehen, wer != Wer::Niemand);
    EXPECT_EQ(abbrechen.load(), wer != Wer::Niemand);
    EXPECT_EQ(HintergrundTiefe(), 0);
    ProgrammEndeZuruecksetzen();
  }
}

TEST(ImHintergrund, AnExceptionOfTheWorkReachesTheCaller) {
  EXPECT_THROW(ImHintergrund([] { throw std::runtime_error("broken"); }), std::runtime_error);
  EXPECT_EQ(HintergrundTiefe(), 0);
  EXPECT_EQ(SanduhrZaehler(), 0u);
}

}  // namespace
