// The SMS queue and the modem thread: the limit per recording, reports of what was sent, the retry
// after a minute's pause, the give-up after five failures in a row, and what happens to SMS still
// waiting, against a scripted modem on a pseudo-terminal and a test clock. The modem's COM port
// opens the device the connection dialogs chose for it.
#include "KomuModem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ModemPeer.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "VerbindungsDialogLogik.h"
#include "Zeitgrenze.h"

namespace {

using namespace aufzeichnung;
using testhilfe::ModemPeer;
using Teile = std::vector<ModemPeer::Teil>;

TEST(SmsWarteschlange, NineteenPerRecordingAndBadTextsAreRefusedWithAMessage) {
  testhilfe::TestUmgebung umgebung;
  aufzeichnungstest::TestFenster f(umgebung.Pfad("F/"));
  SmsWarteschlange q;
  for (int i = 1; i <= 19; ++i) {
    EXPECT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0171;Message=m" + std::to_string(i))) << i;
  }
  EXPECT_FALSE(q.Einreihen(&f, EreignisSMS, "Target=0171;Message=m20"));
  EXPECT_EQ(q.Wartend(), 19u);
  f.NachrichtenVerarbeiten();
  auto zeilen = f.Meldungen().system.Zeilen();
  ASSERT_EQ(zeilen.size(), 1u);
  EXPECT_EQ(zeilen[0].text, core::SprachText(1571));
  EXPECT_EQ(zeilen[0].prioritaet, "1");

  // A new recording counts from the start; what waits stays queued.
  q.Zuruecksetzen();
  EXPECT_EQ(q.Wartend(), 19u);
  EXPECT_TRUE(q.Einreihen(&f, EreignisSMS2, "Target=0171;Message=again"));
  EXPECT_EQ(q.AlleEntnehmen().back().laufendeNummer, 1);
  EXPECT_FALSE(q.Einreihen(&f, EreignisSMS, "Target=01a71;Message=x"));
  EXPECT_FALSE(q.Einreihen(&f, EreignisSMS, "Target=" + std::string(100, '1') + ";Message=x"));
  f.NachrichtenVerarbeiten();
  zeilen = f.Meldungen().system.Zeilen();
  ASSERT_EQ(zeilen.size(), 3u);
  EXPECT_EQ(zeilen[1].text, core::SprachText(1572));
  EXPECT_EQ(zeilen[2].text, core::SprachText(1572));
  EXPECT_EQ(q.Wartend(), 0u);
}

class KomuModemTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // Starts the thread on the peer (COM 1; none: as the settings say) with the given device.
  void Starten(ModemPeer* peer, int modem = kModemComtimeEco) {
    if (peer) peer->Eintragen(umgebung.Ordner(), 1);
    ModemPort().com.store(1);
    auto u = std::make_unique<testhilfe::TestModemUhr>();
    uhr = u.get();
    TKomuModem::Umgebung umg;
    umg.warteschlange = &q;
    umg.uhr = std::move(u);
    umg.einstellungen = [modem] {
      SmsEinstellungen e;
      e.modem = modem;
      e.dienst = 1;
      return e;
    };
    umg.melden = [this](const SmsBericht& b) {
      {
        std::lock_guard<std::mutex> l(sperre);
        berichte.push_back(b);
        zeiten.push_back(uhr->JetztMs());
      }
      cv.notify_all();
    };
    umg.hinweis = [this](int nr) {
      std::lock_guard<std::mutex> l(sperre);
      hinweise.push_back(nr);
    };
    modem_ = std::make_unique<TKomuModem>(std::move(umg));
  }
  bool BerichteAbwarten(std::size_t n, int maxMs = 20000) {
    std::unique_lock<std::mutex> l(sperre);
    return cv.wait_for(l, std::chrono::milliseconds(maxMs), [&] { return berichte.size() >= n; });
  }
  std::vector<int> Nummern() {
    std::lock_guard<std::mutex> l(sperre);
    std::vector<int> r;
    for (const auto& b : berichte) r.push_back(b.textNr);
    return r;
  }
  void TearDown() override { modem_.reset(); }

  SmsWarteschlange q;
  testhilfe::TestModemUhr* uhr = nullptr;
  std::unique_ptr<TKomuModem> modem_;
  std::mutex sperre;
  std::condition_variable cv;
  std::vector<SmsBericht> berichte;
  std::vector<std::uint32_t> zeiten;  // the test clock at each report
  std::vector<int> hinweise;
};

TEST_F(KomuModemTest, QueuedSmsAreSentInOrderAndReported) {
  ModemPeer peer(ModemPeer::Immer());
  aufzeichnungstest::TestFenster f(umgebung.Pfad("F/"));
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=+49 (171) 123-45,Message=Pump down"));
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0172;Message=Tank full"));
  Starten(&peer);
  ASSERT_TRUE(BerichteAbwarten(2));
  std::lock_guard<std::mutex> l(sperre);
  EXPECT_EQ(berichte[0].textNr, 1567);
  EXPECT_EQ(berichte[0].prioritaet, 0);
  EXPECT_EQ(berichte[0].fenster, f.CrvPfad());
  EXPECT_EQ(berichte[0].text, core::SprachTextF(1567, 1, std::string("+4917112345"), std::string("Pump down")));
  EXPECT_EQ(berichte[1].text, core::SprachTextF(1567, 2, std::string("0172"), std::string("Tank full")));
  const auto befehle = peer.Befehle();
  EXPECT_EQ(befehle[4], "AT*A+4917112345 Pump down");
  EXPECT_EQ(befehle.back(), "AT*A0172 Tank full");
  EXPECT_EQ(q.Wartend(), 0u);
}

TEST_F(KomuModemTest, AFailedSmsIsTriedAgainAfterAMinuteAndGivenUpAfterFiveFailures) {
  // The modem refuses every send.
  ModemPeer peer(ModemPeer::Immer({{"AT*A", {{0, "\r\nERROR\r\n"}}}}));
  aufzeichnungstest::TestFenster f(umgebung.Pfad("F/"));
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0171;Message=first"));
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0172;Message=second"));
  Starten(&peer);
  // The fifth failure says the give-up at once: no "next try in one minute" that never comes.
  ASSERT_TRUE(BerichteAbwarten(6)) << ::testing::PrintToString(Nummern());
  EXPECT_EQ(Nummern(), (std::vector<int>{1570, 1570, 1570, 1570, 9153, 9153}));
  {
    // One pause between the fourth failure and the give-up: the fifth try's.
    std::lock_guard<std::mutex> l(sperre);
    EXPECT_LT(zeiten[4] - zeiten[3], 2 * kSmsPauseMs);
  }
  {
    std::lock_guard<std::mutex> l(sperre);
    EXPECT_EQ(berichte[0].prioritaet, 1);
    EXPECT_EQ(berichte[0].text, core::SprachTextF(1570, 1, std::string("0171")));
    EXPECT_EQ(berichte[4].text, core::SprachTextF(9153, 1, std::string("0171"), kSmsMaxFehlschlaege));
    EXPECT_EQ(berichte[5].text, core::SprachTextF(9153, 2, std::string("0172"), kSmsMaxFehlschlaege));
  }
  // Each try sent the same SMS again: five sends, each after the minute's pause.
  int sends = 0;
  for (const auto& b : peer.Befehle()) sends += b.rfind("AT*A", 0) == 0;
  EXPECT_EQ(sends, 5);
  EXPECT_GE(uhr->JetztMs(), 4u * kSmsPauseMs);
  EXPECT_EQ(q.Wartend(), 0u);

  // Given up: an SMS of the same recording is reported at once, not sent.
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0173;Message=third"));
  ASSERT_TRUE(BerichteAbwarten(7));
  EXPECT_EQ(Nummern().back(), 9153);
  // The next recording sends again.
  q.Zuruecksetzen();
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0174;Message=fourth"));
  ASSERT_TRUE(BerichteAbwarten(8));
  EXPECT_EQ(Nummern().back(), 1570);
}

// A message too long for the modem's command is no failure of the modem: it is reported once as
// too long, with the room there is, never tried again, and the SMS after it goes out.
TEST_F(KomuModemTest, AMessageTooLongForTheCommandIsReportedOnceAndNotTriedAgain) {
  ModemPeer peer(ModemPeer::Immer());
  aufzeichnungstest::TestFenster f(umgebung.Pfad("F/"));
  const std::size_t platz = kSmsBefehlMax - std::string("AT*A0171 ").size();
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0171;Message=" + std::string(platz + 1, 'x')));
  ASSERT_TRUE(q.Einreihen(&f, EreignisSMS, "Target=0172;Message=Tank full"));
  Starten(&peer);
  ASSERT_TRUE(BerichteAbwarten(2)) << ::testing::PrintToString(Nummern());
  EXPECT_EQ(Nummern(), (std::vector<int>{9430, 1567}));
  {
    std::lock_guard<std::mutex> l(sperre);
    EXPECT_EQ(berichte[0].prioritaet, 1);
    EXPECT_EQ(berichte[0].text, core::SprachTextF(9430, 1, std::string("0171"), static_cast<int>(platz)));
    EXPECT_TRUE(hinweise.empty()) << "no box for it";
  }
  EXPECT_EQ(q.Fehlschlaege(), 0);
  EXPECT_EQ(uhr->JetztMs() / kSmsPauseMs, 0u) << "no minute's pause for it";
  for (const auto& b : peer.Befehle()) EXPECT_EQ(b.find("xxx"), std::string::npos) << b;
}

// The boxes the dialogue asks for (a modem that does not answer "ATE") come one at a time: while
// one is open (its nested event loop runs), the next goes to the error protocol; in quiet mode
// none opens and the error protocol keeps the text.
TEST_F(KomuModemTest, DialogueBoxesComeOneAtATimeAndNoneInQuietMode) {
  testhilfe::SkriptSeam seam;
  int verschachtelt = 0;
  seam.beimZeigen = [&](const core::Meldung&) {
    if (verschachtelt++ < 3) ModemHinweisZeigen(1561, false);
  };
  ModemHinweisZeigen(1561, false);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1561});
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  std::size_t zaehler = 0;
  for (std::size_t p = protokoll.find(core::SprachText(1561)); p != std::string::npos;
       p = protokoll.find(core::SprachText(1561), p + 1)) {
    ++zaehler;
  }
  EXPECT_EQ(zaehler, 1u) << "the hint that came while the box was open";
  // Once it is closed, the next hint shows its box again.
  verschachtelt = 3;
  ModemHinweisZeigen(1561, false);
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1561, 1561}));

  ModemHinweisZeigen(1561, true);
  EXPECT_EQ(seam.Nummern().size(), 2u) << "no box in quiet mode";
  const std::string danach = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(danach.rfind(core::SprachText(1561)), protokoll.rfind(core::SprachText(1561)));
}

TEST_F(KomuModemTest, ASuccessAfterAFailureStartsTheCountAgain) {
  std::atomic<int> versuche{0};
  ModemPeer peer([&versuche](const std::string& b) -> Teile {
    if (b.rfind("AT*A", 0) == 0 && versuche.fetch_add(1) == 0) return {{0, "\r\nERROR\r\n"}};
    if (b.rfind("AT*A", 0) == 0) return {{0, "\r\nOK\r\n\r\nSMS OK\r\n"}};
    return {{0, "\r\nOK\r\n"}};
  });
  ASSERT_TRUE(q.Einreihen(nullptr, EreignisSMS, "Target=0171;Message=x"));
  Starten(&peer);
  ASSERT_TRUE(BerichteAbwarten(2));
  EXPECT_EQ(Nummern(), (std::vector<int>{1570, 1567}));
  EXPECT_EQ(q.Fehlschlaege(), 0);
}

// The device chosen for a COM port in a serial connection dialog holds for the modem on that port
// too: the settings key the dialog writes is the one the modem thread opens its port by.
TEST_F(KomuModemTest, TheDeviceChosenForTheComPortInAConnectionDialogHoldsForTheModem) {
  ModemPeer peer(ModemPeer::Immer());
  plc::ComZuordnung zuordnung;
  zuordnung.Setzen(1, peer.Pfad());
  ASSERT_TRUE(zuordnung.Speichern());
  ASSERT_TRUE(q.Einreihen(nullptr, EreignisSMS, "Target=0172;Message=Tank full"));
  Starten(nullptr);
  ASSERT_TRUE(BerichteAbwarten(1));
  EXPECT_EQ(Nummern(), std::vector<int>{1567});
  ASSERT_FALSE(peer.Befehle().empty());
  EXPECT_EQ(peer.Befehle().back(), "AT*A0172 Tank full");
}

TEST_F(KomuModemTest, PortThatDoesNotOpenIsReportedAsSuch) {
  platform::ProfilSchreiben("SerialPorts", "COM1", umgebung.Pfad("gone").c_str(),
                            umgebung.Pfad("Zantro-Analyzer.ini"));
  ASSERT_TRUE(q.Einreihen(nullptr, EreignisSMS, "Target=0171;Message=x"));
  Starten(nullptr);
  // Kept for the next try after each failure (the test clock lets the minute's pauses pass at
  // once, so the tries follow each other at once), given up after the fifth.
  ASSERT_TRUE(BerichteAbwarten(5)) << ::testing::PrintToString(Nummern());
  EXPECT_EQ(Nummern(), (std::vector<int>{1568, 1568, 1568, 1568, 9153}));
  EXPECT_EQ(q.Wartend(), 0u);
}

TEST_F(KomuModemTest, EndingTheProgramReportsWhatStillWaits) {
  ModemPeer peer([](const std::string&) { return Teile{}; });  // silent: the first SMS hangs
  ASSERT_TRUE(q.Einreihen(nullptr, EreignisSMS, "Target=0171;Message=x"));
  ASSERT_TRUE(q.Einreihen(nullptr, EreignisSMS, "Target=0172;Message=y"));
  Starten(&peer);
  ASSERT_TRUE(peer.BefehleAbwarten(1));
  modem_->Beenden();
  EXPECT_EQ(q.Wartend(), 0u);
  EXPECT_TRUE(Nummern().empty() || Nummern() == std::vector<int>{1570}) << "never reported as sent";
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(protokoll.find(core::SprachTextF(9154, 2, std::string("0172"))), std::string::npos);
}

TEST_F(KomuModemTest, EndingTheProgramWhileTheModemKeepsSendingTakesAboutASecond) {
  // A byte every 10 ms: no read slice stays empty, and no answer ends before its 256 bytes.
  auto peer = std::make_unique<ModemPeer>(ModemPeer::Immer({{"ATE", {{10, "#", true}}}}));
  ASSERT_TRUE(q.Einreihen(nullptr, EreignisSMS, "Target=0171;Message=x"));
  Starten(peer.get());
  ASSERT_TRUE(peer->BefehleAbwarten(1));
  std::mutex m;
  std::condition_variable c;
  bool fertig = false;
  const auto start = std::chrono::steady_clock::now();
  std::thread ende([&] {
    modem_->Beenden();
    std::lock_guard<std::mutex> l(m);
    fertig = true;
    c.notify_all();
  });
  bool rechtzeitig = false;
  {
    std::unique_lock<std::mutex> l(m);
    rechtzeitig = c.wait_for(l, std::chrono::seconds(20), [&] { return fertig; });
  }
  const auto dauer = std::chrono::steady_clock::now() - start;
  if (!rechtzeitig) peer.reset();  // the dialogue fails without its peer, and the thread ends
  ende.join();
  ASSERT_TRUE(rechtzeitig) << "the end waited for a dialogue that does not end";
  // A second for the SMS under way, then it gives up between two bytes.
  EXPECT_LT(dauer, std::chrono::milliseconds(testhilfe::Zeitgrenze(3000)));
  for (int nr : Nummern()) EXPECT_NE(nr, 1567);
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(protokoll.find(core::SprachTextF(9154, 1, std::string("0171"))), std::string::npos);
}

TEST_F(KomuModemTest, DirectSendRunsOnTheThreadAndLogsTheDialogue) {
  ModemPeer peer(ModemPeer::Immer());
  Starten(&peer);
  std::mutex m;
  std::condition_variable c;
  std::vector<std::string> zeilen;
  int ergebnis = -1;
  SmsDirektAuftrag a;
  a.einstellungen.modem = kModemComtimeEco;
  a.einstellungen.zielrufnummer = "+49 171 5";
  a.einstellungen.nachricht = "Test";
  a.protokoll = [&](const std::string& z) {
    std::lock_guard<std::mutex> l(m);
    zeilen.push_back(z);
  };
  a.fertig = [&](int r) {
    {
      std::lock_guard<std::mutex> l(m);
      ergebnis = r;
    }
    c.notify_all();
  };
  ASSERT_TRUE(modem_->DirektSenden(std::move(a)));
  {
    std::unique_lock<std::mutex> l(m);
    EXPECT_TRUE(c.wait_for(l, std::chrono::seconds(20), [&] { return ergebnis != -1; }));
  }
  // The thread ends before what its callbacks reach goes.
  modem_->Beenden();
  EXPECT_EQ(ergebnis, kSmsGesendet);
  ASSERT_FALSE(zeilen.empty());
  EXPECT_EQ(zeilen.front(), "ATE");
  EXPECT_EQ(peer.Befehle().back(), "AT*A+491715 Test");
}

}  // namespace
