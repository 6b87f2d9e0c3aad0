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

  // Runs `f` with a 10 ms timer on this (the GUI) thread and returns how often it ticked after the
  // silent peer had been called, while `f` still ran. A GUI thread that waited on the network
  // would not tick at all then; one that keeps serving its events ticks however loaded the
  // machine is, for the wait lasts a second or more.
  template <class F>
  int TicksWaehrendDesWartens(F&& f) {
    int ticks = 0;
    QTimer takt;
    takt.setInterval(10);
    QObject::connect(&takt, &QTimer::timeout, [&] {
      if (peer_->Angerufen()) ++ticks;
    });
    takt.start();
    f();
    return ticks;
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
  const int ticks = TicksWaehrendDesWartens([&] { ok = objekt_->Testverbindung(nullptr, true); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(peer_->Angerufen());
  EXPECT_GE(uhr.elapsed(), 1000) << "the peer was waited for";
  EXPECT_GE(ticks, 2) << "the GUI thread waited on the network";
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
  const bool ok = objekt_->VerbindungAufbauen(true, true, 3);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(objekt_->Verbunden());
  // The end request comes from a tick of this thread while the first attempt waits, so a GUI
  // thread that waited on the network would wait out all three attempts of 3 s each; one that
  // keeps ticking gives up the attempt under way, well before the second one would end.
  EXPECT_LT(uhr.elapsed(), 6000) << "the attempts were waited out";
}

}  // namespace
