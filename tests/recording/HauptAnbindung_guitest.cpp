// The recording wired into the main window as the program does it: the main window's
// communication thread is a TKomuThread that idles until a recording starts and is joined at the
// close before the recording lets go of the main window's shared state; a recording then runs on
// that thread and reports through the main window's stop request and activity counter. The modem
// thread runs with the window and is joined at the close, after an SMS under way had its second
// beside the GUI thread.
#include "HauptAnbindungGui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Aufzeichnung.h"
#include "Cp1252.h"
#include "GraDatei.h"
#include "HauptformularForm.h"
#include "KomuModem.h"
#include "KomuThread.h"
#include "ModemAnbindungGui.h"
#include "ModemPeer.h"
#include "Profil.h"
#include "Sprachen.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace {

using namespace aufzeichnung;

class HauptAnbindungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    aufzeichnungstest::VerbindungenVorbereiten();
    // The program's hooks, with a note of what each one found.
    core::ProgrammHaken haken;
    haken.hauptAnbinden = [this](core::THauptForm& h) {
      aufrufe.push_back(h.KomuThread() == nullptr ? "anbinden" : "anbinden nach dem Thread");
      HauptFormAnbinden(h);
    };
    haken.komuThreadAnlegen = [this] {
      aufrufe.push_back("thread");
      return KomuThreadAnlegen();
    };
    haken.hauptLoesen = [this] {
      aufrufe.push_back(Aufzeichnung::Instanz().Thread() == nullptr ? "loesen" : "loesen vor dem Join");
      HauptAnbindungLoesen();
    };
    core::ProgrammHakenSetzen(haken);
  }
  void TearDown() override {
    core::ProgrammHakenSetzen({});
    VerbindungenFreigeben();
    aufzeichnungstest::VerbindungenAufraeumen();
    core::NormalesEndeSetzen(false);
  }

  testhilfe::SkriptSeam seam;
  std::vector<std::string> aufrufe;
};

TEST_F(HauptAnbindungTest, DerKomuThreadLaeuftLeerUndWirdVorDemLoesenBeendet) {
  for (bool schliessen : {true, false}) {
    SCOPED_TRACE(schliessen ? "close" : "destroyed without close");
    aufrufe.clear();
    core::ProtokollZuruecksetzen();
    std::filesystem::remove(core::DebugDateiPfad());
    const std::atomic<int>* stopCodeDesFensters = nullptr;
    {
      core::THauptForm form;
      EXPECT_EQ(aufrufe, (std::vector<std::string>{"anbinden", "thread"}));
      TKomuThread* thread = KomuThreadVon(form);
      ASSERT_NE(thread, nullptr);
      EXPECT_TRUE(form.KomuThread()->Laeuft());
      EXPECT_FALSE(form.KomuThread()->Aktiv());
      EXPECT_EQ(Aufzeichnung::Instanz().Thread(), thread);
      EXPECT_EQ(thread->Schritte(), 0u) << "idle: no poll step without a recording";

      // The recording sees the main window's own state.
      stopCodeDesFensters = &form.stopCode;
      EXPECT_EQ(Haupt().stopCode, &form.stopCode);
      EXPECT_EQ(Haupt().stopAnforderung, &form.stopAnforderung);
      EXPECT_EQ(Haupt().aktivitaet, &form.aktivitaet);
      EXPECT_EQ(Haupt().ausstehenderText, &form.ausstehenderText);
      Haupt().ausstehenderText->Setzen("Hallo");
      EXPECT_EQ(form.ausstehenderText.Abholen(), std::optional<std::string>("Hallo"));

      if (schliessen) {
        ASSERT_TRUE(form.FormClose());
        EXPECT_EQ(form.KomuThread(), nullptr);
      }
    }
    EXPECT_EQ(aufrufe, (std::vector<std::string>{"anbinden", "thread", "loesen"}));
    EXPECT_EQ(Aufzeichnung::Instanz().Thread(), nullptr);
    EXPECT_NE(Haupt().stopCode, stopCodeDesFensters) << "back to the recording's own state";
    EXPECT_NE(Haupt().stopCode, nullptr);
    if (!schliessen) continue;

    // The close's trace: the communication thread ends first, the critical section only after
    // both threads.
    const std::string spur = platform::Cp1252ZuUtf8(testhilfe::DateiLesen(core::DebugDateiPfad()));
    std::size_t vorher = 0;
    for (const char* zeile :
         {"Schließe Hauptform:Beenden des Komu-Threads", "Schließe Hauptform:Beenden des Modem-Threads",
          "Schließe Hauptform:CriticalSection", "Schließe Hauptform:S7AG_DLL_Freigeben", "Schließe Hauptform:Exit"}) {
      SCOPED_TRACE(zeile);
      const auto stelle = spur.find(zeile);
      ASSERT_NE(stelle, std::string::npos) << spur;
      EXPECT_GT(stelle, vorher);
      vorher = stelle;
    }
  }
}

TEST_F(HauptAnbindungTest, EineAufzeichnungLaeuftAufDemKomuThreadDesHauptfensters) {
  ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(plc::WegS7Simulator, 4711));
  auto f = aufzeichnungstest::FensterMitSignalen(umgebung.Pfad("Projekt/Fenster 1/"), {"MB10", "MW20"}, 4711);
  f->intervall = 20;

  core::THauptForm form;
  TKomuThread* thread = KomuThreadVon(form);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, *thread);
  EXPECT_TRUE(form.KomuThread()->Aktiv());
  ASSERT_TRUE(thread->SchritteAbwarten(5, 5000));
  EXPECT_GE(form.aktivitaet.load(), 1) << "the communication field of the main window moves";
  EXPECT_LE(form.aktivitaet.load(), 13);

  // The main window's stop request ends it through the window timer's check.
  form.stopAnforderung.store(true);
  FensterTimerZustand z;
  EXPECT_TRUE(AufzeichnungsTimerSchritt(*f, z, 0));
  AufzeichnungStoppen(*f);
  f->NachrichtenVerarbeiten();  // enters the main window's critical section
  EXPECT_FALSE(form.KomuThread()->Aktiv());
  EXPECT_EQ(form.aktivitaet.load(), 0);
  EXPECT_FALSE(form.stopAnforderung.load());
  EXPECT_TRUE(seam.Nummern().empty());
  signale::GraLeser l(f->Daten().Kurve(1)->GraPfad());
  EXPECT_GE(l.SatzAnzahl(), 5u);
  EXPECT_GE(f->Meldungen().system.Anzahl(), 2u);

  ASSERT_TRUE(form.FormClose());
  EXPECT_EQ(Aufzeichnung::Instanz().Thread(), nullptr);
}

}  // namespace

namespace {

// The main window with the recording's modem thread; the seam answers its boxes.
class ModemImHauptfenster : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    core::ProgrammHaken haken;
    haken.modemThreadAnlegen = [] { return aufzeichnung::ModemThreadAnlegen(); };
    haken.smsDialog = [](core::THauptForm&) {};
    core::ProgrammHakenSetzen(haken);
  }
  void TearDown() override {
    core::ProgrammHakenSetzen({});
    core::NormalesEndeSetzen(false);
  }
  testhilfe::TestUmgebung umgebung;
  testhilfe::SkriptSeam seam;
};

// The modem thread in the main window: it runs while the window is open, SMS still waiting when
// the window closes are reported as not sent, and it is joined at the close.
TEST_F(ModemImHauptfenster, TheModemThreadRunsWithTheWindowAndIsJoinedAtTheClose) {
  // COM 1 leads nowhere: the SMS waits for its next try when the window closes.
  platform::ProfilSchreiben("SerialPorts", "COM1", umgebung.Pfad("no-modem").c_str(),
                            umgebung.Pfad("Zantro-Analyzer.ini"));
  aufzeichnung::ModemPort().com.store(1);
  {
    core::THauptForm form;
    ASSERT_NE(form.ModemThread(), nullptr);
    EXPECT_TRUE(form.ModemThread()->Laeuft());
    ASSERT_NE(aufzeichnung::Modem(), nullptr);
    EXPECT_TRUE(form.findChild<QAction*>("aExtrasSMSEmailVersenden")->isEnabled());
    ASSERT_TRUE(aufzeichnung::SMSWarteschlange().Einreihen(nullptr, 2, "Target=0171;Message=late"));
    // The failed try is reported into the protocol (no window is open), then the window closes.
    const std::string erwartet = core::SprachTextF(1568, 1, std::string("0171"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return testhilfe::DateiLesen(core::FehlerProtokollPfad()).find(erwartet) != std::string::npos; },
        10000));
    EXPECT_TRUE(form.FormClose());
    EXPECT_EQ(form.ModemThread(), nullptr);
    EXPECT_EQ(aufzeichnung::Modem(), nullptr);
  }
  EXPECT_EQ(aufzeichnung::SMSWarteschlange().Wartend(), 0u);
  EXPECT_NE(testhilfe::DateiLesen(core::FehlerProtokollPfad()).find(core::SprachTextF(9154, 1, std::string("0171"))),
            std::string::npos);
}

// An SMS under way to a modem that does not answer when the main window closes: the close gives
// it its second beside the GUI thread, which keeps serving its timers, and then joins the thread.
TEST_F(ModemImHauptfenster, DasSchliessenWartetAufDieSmsNebenDemGuiFaden) {
  testhilfe::ModemPeer peer([](const std::string&) { return std::vector<testhilfe::ModemPeer::Teil>{}; });
  peer.Eintragen(umgebung.Ordner(), 1);
  aufzeichnung::ModemPort().com.store(1);
  aufzeichnung::SMSWarteschlange().Zuruecksetzen();  // no pause left by an earlier failure
  {
    core::THauptForm form;
    ASSERT_NE(form.ModemThread(), nullptr);
    ASSERT_TRUE(aufzeichnung::SMSWarteschlange().Einreihen(nullptr, 2, "Target=0171;Message=late"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ModemThread()->Sendet(); }, 10000));
    const int takte = testhilfe::GuiTakteWaehrend([&] { EXPECT_TRUE(form.FormClose()); });
    EXPECT_EQ(form.ModemThread(), nullptr);
    EXPECT_GT(takte, 10) << "the GUI thread waited for the modem";
  }
}

}  // namespace
