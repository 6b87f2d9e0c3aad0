// A signal window while it records from the simulator: its analog curves are scaled to their
// bands as the values arrive and right after the stop, the titles show the recorded minimum and
// maximum, and a value file that cannot be written reaches the system messages and the error
// protocol without a widget call on the storing thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Aufzeichnung.h"
#include "BeschriftungPlattformWidget.h"
#include "FensterAufzeichnungGui.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "KomuThread.h"
#include "KurvenfensterForm.h"
#include "Pfade.h"
#include "Profil.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "Verbindungen.h"
#include "Zeitstempel.h"

namespace {

using namespace aufzeichnung;

class LiveAnsichtTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    aufzeichnungstest::VerbindungenVorbereiten();
    aufzeichnungstest::AufzeichnungAnbinden(thread);
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(plc::WegS7Simulator, 4711));
  }
  void TearDown() override {
    signale::SignaltonBeobachter() = nullptr;
    platform::simulator::SimulatorUhrSetzen({});
    aufzeichnungstest::AufzeichnungAbbauen(form, thread);
    aufzeichnungstest::VerbindungenAufraeumen();
  }
  FensterAufzeichnung& Fenster(const std::vector<std::string>& operanden) {
    form = aufzeichnungstest::FensterOeffnen(ordner, operanden, 4711);
    form->Logik().Einstellungen().Interval = 100;
    QCoreApplication::processEvents();
    return *FensterAufzeichnungVon(*form);
  }
  template <typename F>
  bool Laufen(std::uint32_t ms, F bis) {
    return aufzeichnungstest::Laufen(ms, bis);
  }
  signale::GraphClass& Kurve(std::uint32_t i) { return *form->Logik().Daten().Kurve(i); }

  // Rows of the surface's picture that hold a pixel of `farbe` right of the data area's edge,
  // within the inner curve rectangle of signal `i` (one pixel around it allowed).
  std::pair<int, int> KurvenZeilen(const QImage& bild, std::uint32_t i, QColor farbe) {
    signale::GraphClass& k = Kurve(i);
    const int vs = form->Plattform()->VertScroll();
    const int oben = k.KurvenInnenRechteck.top - vs - 1, unten = k.KurvenInnenRechteck.bottom - vs + 1;
    int erste = -1, letzte = -1;
    for (int y = std::max(0, oben); y <= std::min(bild.height() - 1, unten); ++y) {
      for (int x = signale::kKurvenLinks; x < bild.width(); ++x) {
        if (bild.pixelColor(x, y) == farbe) {
          if (erste < 0) erste = y;
          letzte = y;
          break;
        }
      }
    }
    return {erste, letzte};
  }
  // Each analog signal's curve reaches the top and the bottom of its inner rectangle.
  void BaenderGefuellt(const char* wann) {
    SCOPED_TRACE(wann);
    const QImage bild = form->Plattform()->grab().toImage();
    for (std::uint32_t i = 0; i < form->Logik().Daten().KurvenAnzahl(); ++i) {
      SCOPED_TRACE(Kurve(i).Operand);
      const auto [erste, letzte] = KurvenZeilen(bild, i, QColor(255, 0, 0));
      const int vs = form->Plattform()->VertScroll();
      EXPECT_LE(erste, Kurve(i).KurvenInnenRechteck.top - vs + 1) << "the maximum lies at the band's top";
      EXPECT_GE(letzte, Kurve(i).KurvenInnenRechteck.bottom - vs - 1) << "the minimum lies at the band's bottom";
    }
  }
  // Minimum and maximum of the raw values in a signal's value file.
  std::pair<std::uint32_t, std::uint32_t> DateiExtreme(std::uint32_t i) {
    signale::GraLeser l(Kurve(i).GraPfad());
    std::uint32_t mn = 0xFFFFFFFFu, mx = 0;
    signale::GraSatz s;
    for (std::uint32_t r = 0; r < l.SatzAnzahl(); ++r) {
      EXPECT_TRUE(l.SatzLesen(r, s));
      if (signale::IstPause(s.sekunden)) continue;
      mn = std::min(mn, s.wert);
      mx = std::max(mx, s.wert);
    }
    return {mn, mx};
  }

  testhilfe::SkriptSeam seam;
  TKomuThread thread;
  std::string ordner;
  std::unique_ptr<signale::TMDI_GraphForm> form;
};

TEST_F(LiveAnsichtTest, RampeUndLauflichtFuellenIhreBaenderWaehrendUndNachDerAufzeichnung) {
  // The simulated controller runs ten times as fast: the ramp of MW2 climbs through its range in
  // a second, the running light of QB0 moves on every 50 ms.
  const std::uint32_t start = platform::TickMs();
  platform::simulator::SimulatorUhrSetzen([start] { return start + (platform::TickMs() - start) * 10u; });
  FensterAufzeichnung& f = Fenster({"MW2", "QB0"});
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  signale::FensterDaten& d = f.Daten();
  ASSERT_TRUE(Laufen(8000, [&] {
    auto l = d.Sperren();
    return Kurve(0).MaxWert - Kurve(0).MinWert > 20000 && Kurve(1).MaxWert > Kurve(1).MinWert &&
           Kurve(0).AnzeigeAnzahl() > 15;
  }));
  // The window timer draws what arrived: the bands are full while the recording runs.
  ASSERT_TRUE(Laufen(2000, [&] {
    const QImage bild = form->Plattform()->grab().toImage();
    const int vs = form->Plattform()->VertScroll();
    for (std::uint32_t i = 0; i < 2; ++i) {
      const auto [erste, letzte] = KurvenZeilen(bild, i, QColor(255, 0, 0));
      if (erste < 0 || erste > Kurve(i).KurvenInnenRechteck.top - vs + 1) return false;
      if (letzte < Kurve(i).KurvenInnenRechteck.bottom - vs - 1) return false;
    }
    return true;
  }));
  BaenderGefuellt("recording");

  form->AufzeichnungStoppen();
  ASSERT_FALSE(d.Aufzeichnung());
  // The stop's redraw request is taken up by the window's timer.
  ASSERT_TRUE(Laufen(2000, [&] { return !d.anfragen.neuZeichnen.load(); }));
  BaenderGefuellt("after the stop");

  // Minimum and maximum: in memory, in the description file and in the title strip, each the
  // extremes of the value file.
  for (std::uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(Kurve(i).Operand);
    const auto [mn, mx] = DateiExtreme(i);
    EXPECT_EQ(static_cast<std::uint32_t>(Kurve(i).MinWert), mn);
    EXPECT_EQ(static_cast<std::uint32_t>(Kurve(i).MaxWert), mx);
    EXPECT_EQ(platform::ProfilLesen("INIT", "Min", "", 20, Kurve(i).IniPfad()), std::to_string(mn));
    EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 20, Kurve(i).IniPfad()), std::to_string(mx));
  }
  EXPECT_GT(DateiExtreme(0).second, 20000u);
  // The strip shows each title as drawn from these statistics.
  const QImage strip = form->Beschriftung()->Bild();
  QImage erwartet = strip.copy();
  const signale::MalParameter p = form->Plattform()->Parameter();
  for (std::uint32_t i = 0; i < 2; ++i) {
    signale::TitelZeichnen(erwartet, Kurve(i), p, true, &Kurve(i) == form->Plattform()->SelektierteKurve());
  }
  EXPECT_EQ(strip, erwartet) << "the titles show the statistics of the whole recording";
}

TEST_F(LiveAnsichtTest, SchreibfehlerErreichtSystemmeldungenUndProtokollOhneWidgetAufrufImSpeicherthread) {
  FensterAufzeichnung& f = Fenster({"MW2"});
  form->Logik().Daten().SchreibWiederholPauseSetzen(std::chrono::milliseconds(1));
  form->Logik().Daten().AufzeichnungsBufferSetzen(10);
  // The value file's path is a folder: no write reaches it, whoever the program runs as.
  std::filesystem::remove(Kurve(0).GraPfad());
  std::filesystem::create_directories(Kurve(0).GraPfad());
  std::atomic<int> signaltoene{0}, fremdeThreads{0};
  QThread* gui = QApplication::instance()->thread();
  signale::SignaltonBeobachter() = [&] {
    ++signaltoene;
    if (QThread::currentThread() != gui) ++fremdeThreads;
  };
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  const std::string fehler = "Error writing into the test point file!";
  ASSERT_TRUE(Laufen(6000, [&] {
    for (const auto& z : f.Meldungen().system.Zeilen()) {
      if (z.text == fehler) return true;
    }
    return false;
  })) << "the system message list shows the write failure";
  EXPECT_TRUE(Laufen(2000, [&] { return signaltoene.load() > 0; })) << "each failed attempt beeps";
  EXPECT_EQ(fremdeThreads.load(), 0) << "the beeps are posted to the GUI thread";
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(protokoll.find(fehler + " " + Kurve(0).GraPfad()), std::string::npos) << protokoll;
  form->AufzeichnungStoppen();
}

}  // namespace
