// Connecting to a controller that never answers: the attempts run off the GUI thread, which keeps
// serving its timers, and a program that is asked to end gives the remaining attempts up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "../platform/Snap7Peer.h"
#include "MpiV2.h"
#include "Oberflaeche.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"

namespace {

using namespace plc;

class VerbindungStill : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ip_ = s7test::EigeneAdresse();
    port_ = s7test::FreierPort(ip_);
    peer_ = std::make_unique<s7test::StillerPeer>(ip_, port_);
    ASSERT_TRUE(peer_->Bereit());
    satz_ = NeueVerbindungsDaten("Silent", WegS7Ethernet);
    satz_.ipAdresse = ip_;
    satz_.slot = 2;
    objekt_ = std::make_unique<VerbindungClass>();
    objekt_->InstanzAnlegen(&satz_);
    platform::MPI_V2_RFC1006PortSetzen(objekt_->Handle(), port_);
  }
  void TearDown() override {
    objekt_.reset();
    core::ProgrammEndeZuruecksetzen();
  }

  // Runs `f` with a 10 ms timer on this (the GUI) thread and returns the longest gap between two
  // of its ticks.
  template <class F>
  qint64 LaengsteTimerPause(F&& f) {
    QElapsedTimer uhr;
    uhr.start();
    qint64 letzter = 0, laengste = 0;
    QTimer takt;
    takt.setInterval(10);
    QObject::connect(&takt, &QTimer::timeout, [&] {
      laengste = std::max(laengste, uhr.elapsed() - letzter);
      letzter = uhr.elapsed();
    });
    takt.start();
    f();
    return std::max(laengste, uhr.elapsed() - letzter);
  }

  testhilfe::SkriptSeam seam_;
  std::string ip_;
  std::uint16_t port_ = 0;
  std::unique_ptr<s7test::StillerPeer> peer_;
  VerbindungsDaten satz_;
  std::unique_ptr<VerbindungClass> objekt_;
};

TEST_F(VerbindungStill, ConnectionTestWaitsOutItsTimeOutWhileTheGuiThreadKeepsTicking) {
  bool ok = true;
  QElapsedTimer uhr;
  uhr.start();
  const qint64 pause = LaengsteTimerPause([&] { ok = objekt_->Testverbindung(nullptr, true); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(peer_->Angerufen());
  EXPECT_GE(uhr.elapsed(), 1000) << "the peer was waited for";
  EXPECT_LT(pause, 100) << "the GUI thread waited on the network";
  EXPECT_FALSE(seam_.sanduhr);
}

TEST_F(VerbindungStill, AttemptsAreGivenUpWhenTheProgramIsAskedToEnd) {
  // The end is asked for once the first attempt has reached the silent peer.
  QTimer beobachter;
  beobachter.setInterval(1);
  QObject::connect(&beobachter, &QTimer::timeout, [&] {
    if (!peer_->Angerufen()) return;
    beobachter.stop();
    core::ProgrammEndeAnfordern();
  });
  beobachter.start();
  QElapsedTimer uhr;
  uhr.start();
  bool ok = true;
  const qint64 pause = LaengsteTimerPause([&] { ok = objekt_->VerbindungAufbauen(true, true, 3); });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(objekt_->Verbunden());
  EXPECT_LT(uhr.elapsed(), 1500) << "three attempts of seconds each were not all waited out";
  EXPECT_LT(pause, 100);
}

}  // namespace
