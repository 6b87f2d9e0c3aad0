// Work handed to a worker thread while the GUI thread keeps serving its events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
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

// The longest gap between two ticks of a 10 ms timer on the calling thread while `f` runs.
template <class F>
qint64 LaengsteTimerPause(F&& f) {
  QElapsedTimer uhr;
  uhr.start();
  qint64 letzter = 0, laengste = 0;
  QTimer takt;
  takt.setInterval(10);
  QObject::connect(&takt, &QTimer::timeout, [&] {
    const qint64 jetzt = uhr.elapsed();
    laengste = std::max(laengste, jetzt - letzter);
    letzter = jetzt;
  });
  takt.start();
  f();
  laengste = std::max(laengste, uhr.elapsed() - letzter);
  return laengste;
}

TEST(ImHintergrund, RunsOnAnotherThreadWhileTheGuiThreadKeepsTicking) {
  testhilfe::SkriptSeam seam;
  std::thread::id arbeitsThread;
  bool sanduhrWaehrenddessen = false;
  const qint64 pause = LaengsteTimerPause([&] {
    EXPECT_TRUE(ImHintergrund([&] {
      arbeitsThread = std::this_thread::get_id();
      sanduhrWaehrenddessen = SanduhrZaehler() > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }));
  });
  EXPECT_NE(arbeitsThread, std::this_thread::get_id());
  EXPECT_TRUE(sanduhrWaehrenddessen);
  EXPECT_EQ(SanduhrZaehler(), 0u);
  EXPECT_EQ(HintergrundTiefe(), 0);
  EXPECT_LT(pause, 100) << "the GUI thread waited on the work";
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
  QTimer::singleShot(50, [] { ProgrammEndeAnfordern(); });
  QElapsedTimer uhr;
  uhr.start();
  const bool fertig = ImHintergrund([&] {
    // A connection attempt that would wait 5 s.
    if (!platform::AbbrechbarWarten(5000)) abbruchGesehen = true;
  });
  EXPECT_FALSE(fertig);
  EXPECT_TRUE(abbruchGesehen);
  EXPECT_LT(uhr.elapsed(), 1000);
}

TEST(ImHintergrund, WorkThatMustCompleteRunsToItsEnd) {
  EndeZuruecksetzen zuruecksetzen;
  QTimer::singleShot(20, [] { ProgrammEndeAnfordern(); });
  bool abbruchGesehen = false, fertig = false;
  EXPECT_TRUE(ImHintergrund(
      [&] {
        abbruchGesehen = !platform::AbbrechbarWarten(300);
        fertig = true;
      },
      HintergrundArt::Vollenden));
  EXPECT_FALSE(abbruchGesehen);
  EXPECT_TRUE(fertig);
}

TEST(ImHintergrund, AnExceptionOfTheWorkReachesTheCaller) {
  EXPECT_THROW(ImHintergrund([] { throw std::runtime_error("broken"); }), std::runtime_error);
  EXPECT_EQ(HintergrundTiefe(), 0);
  EXPECT_EQ(SanduhrZaehler(), 0u);
}

}  // namespace
