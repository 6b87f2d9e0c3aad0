// A condition typed into the manage-signals dialog and used by an event row: the window records,
// and every rising edge of the condition adds its message line and its mark. What the dialog lets
// the user change while the window records (a stop time, an event's text) reaches the recording.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>

#include "Aufzeichnung.h"
#include "FensterAufzeichnungGui.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "KelvoS7AG.h"
#include "KomuThread.h"
#include "KurvenVerwaltenDlg.h"
#include "KurvenfensterForm.h"
#include "MeldungenDlg.h"
#include "S7AGSimulator.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "TriggerSeitenDlg.h"
#include "TriggerSoftSps.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"
#include "VersetzteUhr.h"
#include "Zeitstempel.h"

namespace {

using namespace aufzeichnung;

class FensterEreignisseTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    aufzeichnungstest::VerbindungenVorbereiten();
    platform::simulator::SimulatorDemoSetzen(false);
    platform::softsps::KelvoLadbarSetzen(true);
    KelvoS7AG_DLLFreigeben();
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    KelvoS7AG_StartPauseSetzen(0);
    aufzeichnungstest::AufzeichnungAnbinden(thread);
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(plc::WegS7Simulator, 4711));
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
  }
  void TearDown() override {
    aufzeichnungstest::AufzeichnungAbbauen(form, thread);
    core::UhrSetzen({});
    plc::DialogAusfuehrerSetzen(nullptr);
    KelvoS7AG_StartPauseSetzen(10);
    KelvoS7AG_DLLFreigeben();
    signale::WertWeitergebenZielSetzen(nullptr);
    aufzeichnungstest::VerbindungenAufraeumen();
  }

  // The manage-signals dialog of the window, opened by its command, changed by `aendern` and
  // closed with OK.
  void DialogBearbeiten(const std::function<void(TDlgKurvenVerwalten&)>& aendern) {
    plc::DialogAusfuehrerSetzen([&aendern](QDialog& dlg) {
      auto& d = dynamic_cast<TDlgKurvenVerwalten&>(dlg);
      d.show();
      aendern(d);
      d.bOk->click();
      return d.result();
    });
    form->Aktion("aKurvenVerwalten")->trigger();
    plc::DialogAusfuehrerSetzen(nullptr);
  }

  static void Eingang(std::uint8_t wert) {
    platform::simulator::SimulatorBearbeiten([wert](platform::simulator::SteuerungsKern& k) {
      k.Schreiben(platform::simulator::Bereich::Eingaenge, 0, 0, 1, &wert);
      k.Schreiben(platform::simulator::Bereich::PeripherieEingaenge, 0, 0, 1, &wert);
    });
  }

  testhilfe::SkriptSeam seam;
  TKomuThread thread;
  std::string ordner;
  std::unique_ptr<signale::TMDI_GraphForm> form;
};

TEST_F(FensterEreignisseTest, BedingungAusDemDialogMeldetJedeSteigendeFlanke) {
  form = aufzeichnungstest::FensterOeffnen(ordner, {"EB0", "MW20"}, 4711);

  // The condition and an event row that reports its rising edges, typed into the dialog.
  DialogBearbeiten(aufzeichnungstest::FlankenMeldungEintragen);
  ASSERT_TRUE(seam.meldungen.empty()) << ::testing::PrintToString(seam.Nummern());

  Eingang(0);
  form->Logik().Einstellungen().Interval = 20;
  FensterAufzeichnung& f = *FensterAufzeichnungVon(*form);
  ASSERT_TRUE(f.Vorbereiten(true)) << ::testing::PrintToString(seam.Nummern());
  ASSERT_TRUE(f.Starten());
  for (std::uint8_t w : {0, 1, 1, 0, 1, 0}) {
    Eingang(w);
    ASSERT_TRUE(thread.SchritteAbwarten(thread.Schritte() + 3, 5000));
    QCoreApplication::processEvents();
  }
  form->AufzeichnungStoppen();

  // One line per rising edge in the user messages, which pop up (the lines are posted to the
  // GUI thread).
  const auto& zeilen = f.Meldungen().anwender.Zeilen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return zeilen.size() >= 2 && f.MeldungsDialog('u') != nullptr; }, 5000));
  ASSERT_EQ(zeilen.size(), 2u);
  EXPECT_EQ(zeilen[0].text, "Edge seen");
  EXPECT_EQ(zeilen[1].text, "Edge seen");
  ASSERT_NE(f.MeldungsDialog('u'), nullptr);
  EXPECT_TRUE(f.MeldungsDialog('u')->isVisible());
  // Two event marks in Flags.bin, on the records whose EB0 went to 1.
  signale::GraLeser leser(f.Daten().ErsteKurve()->GraPfad());
  const std::string marken = testhilfe::DateiLesen(f.Daten().FlagsPfad());
  ASSERT_EQ(marken.size(), leser.SatzAnzahl() * signale::kMarkenGroesse);
  int ereignisse = 0;
  for (std::size_t i = 1; i < leser.SatzAnzahl(); ++i) {
    const int marke = static_cast<std::uint8_t>(marken[2 * i]) | static_cast<std::uint8_t>(marken[2 * i + 1]) << 8;
    if (marke != signale::kMarkeEreignis) continue;
    ++ereignisse;
    signale::GraSatz s, vorher;
    leser.SatzLesen(static_cast<std::uint32_t>(i), s);
    leser.SatzLesen(static_cast<std::uint32_t>(i - 1), vorher);
    EXPECT_EQ(s.wert, 1u);
    EXPECT_EQ(vorher.wert, 0u);
  }
  EXPECT_EQ(ereignisse, 2);
  const std::string datei = testhilfe::DateiLesen(ordner + "User_Messages.txt");
  EXPECT_NE(datei.find("Edge seen"), std::string::npos) << "the list is kept in its file";
}

TEST_F(FensterEreignisseTest, AenderungenImDialogWaehrendDerAufzeichnungGeltenFuerSie) {
  // A local clock held at 1 June 2025, 10:00 (its seconds run).
  core::UhrSetzen([beginn = std::chrono::steady_clock::now()] {
    core::LokaleZeit z;
    z.datum = core::DatumUhrzeit{1, 6, 2025, 10, 0, 0};
    testhilfe::SekundenLaufenLassen(z, beginn);
    return z;
  });
  form = aufzeichnungstest::FensterOeffnen(ordner, {"EB0"}, 4711);
  DialogBearbeiten(aufzeichnungstest::FlankenMeldungEintragen);
  ASSERT_TRUE(seam.meldungen.empty()) << ::testing::PrintToString(seam.Nummern());

  Eingang(0);
  form->Logik().Einstellungen().Interval = 20;
  FensterAufzeichnung& f = *FensterAufzeichnungVon(*form);
  ASSERT_TRUE(f.Vorbereiten(true)) << ::testing::PrintToString(seam.Nummern());
  ASSERT_TRUE(f.Starten());
  ASSERT_TRUE(thread.SchritteAbwarten(thread.Schritte() + 3, 5000));

  // While it records, the event's text changes in the dialog: the next edge reports the new one.
  DialogBearbeiten([](TDlgKurvenVerwalten& d) {
    d.PageControl1->setCurrentWidget(d.tsEvents);
    d.Seiten().ereignisse[0].text->setText("Edge again");
    emit d.Seiten().ereignisse[0].text->textEdited("Edge again");
  });
  ASSERT_TRUE(seam.meldungen.empty()) << ::testing::PrintToString(seam.Nummern());
  Eingang(1);
  const auto& zeilen = f.Meldungen().anwender.Zeilen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !zeilen.empty(); }, 5000));
  EXPECT_EQ(zeilen[0].text, "Edge again");

  // The recording is to stop at 10:00 today, which the clock has reached.
  DialogBearbeiten([](TDlgKurvenVerwalten& d) {
    d.PageControl1->setCurrentWidget(d.tsTrigger);
    TDlgTriggerSeiten& s = d.Seiten();
    s.rbStopDurchUhrzeit->click();
    s.eDatumStop->setText("01.06.25");
    s.eUhrzeitStop->setText("10:00");
    s.eZeitOfs->setText("0");
  });
  ASSERT_TRUE(seam.meldungen.empty()) << ::testing::PrintToString(seam.Nummern());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Daten().Aufzeichnung(); }, 10000))
      << "a stop time set while the window records ends the recording when it is reached";
  std::vector<std::string> trigger;
  for (const auto& z : f.Meldungen().trigger.Zeilen()) trigger.push_back(z.text);
  EXPECT_EQ(trigger, std::vector<std::string>{core::SprachText(1922)});
}

}  // namespace
