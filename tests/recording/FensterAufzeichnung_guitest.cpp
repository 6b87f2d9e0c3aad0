// A signal window records: from the simulator through the start that the start dialog calls, with
// its signals moving on screen, its messages arriving as posted window messages and its timer
// stopping it on a stop request or a stop code; and from the Snap7 server, across a restart of
// the server, with the gap marked and nothing lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <unistd.h>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "../platform/Snap7Peer.h"
#include "Aufzeichnung.h"
#include "FensterAufzeichnungGui.h"
#include "GraDatei.h"
#include "GraExtreme.h"
#include "GraphClass.h"
#include "GraphPlattformWidget.h"
#include "KleineDialogeDlg.h"
#include "AufzeichnungsInfoDlg.h"
#include "KomuThread.h"
#include "MeldungenDlg.h"
#include "KurvenEigenschaftenDlg.h"
#include "KurvenfensterForm.h"
#include "MpiV2.h"
#include "NeueKurveDlg.h"
#include "Profil.h"
#include "S7AGSimulator.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "SyncBeobachter.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "VersetzteUhr.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"

namespace {

using namespace aufzeichnung;

class FensterAufzeichnungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    aufzeichnungstest::VerbindungenVorbereiten();
    Aufzeichnung::Instanz().wiederverbindenPauseMs = 50;
    aufzeichnungstest::AufzeichnungAnbinden(thread);
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
  }
  void TearDown() override {
    aufzeichnungstest::AufzeichnungAbbauen(form, thread);
    Haken() = AufzeichnungsHaken{};
    aufzeichnungstest::VerbindungenAufraeumen();
  }
  void Verbindung(std::uint8_t typ, std::uint32_t id, const std::string& ip = "127.0.0.1") {
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(typ, id, "Presse", ip));
  }
  // A window of these signals (description files written first), open and shown.
  FensterAufzeichnung& Fenster(const std::vector<std::string>& operanden, std::uint32_t id) {
    form = aufzeichnungstest::FensterOeffnen(ordner, operanden, id);
    form->Logik().Einstellungen().Interval = 100;
    QCoreApplication::processEvents();
    FensterAufzeichnung* f = FensterAufzeichnungVon(*form);
    EXPECT_NE(f, nullptr);
    return *f;
  }
  template <typename F>
  bool Laufen(std::uint32_t ms, F bis) {
    return aufzeichnungstest::Laufen(ms, bis);
  }
  // Waits (at most `ms`) until signal `kurve` of `f` shows at least `n` samples.
  bool Zeigt(FensterAufzeichnung& f, std::uint32_t n, std::uint32_t ms, std::uint32_t kurve = 0) {
    signale::FensterDaten& d = f.Daten();
    return Laufen(ms, [&] {
      auto l = d.Sperren();
      return d.Kurve(kurve)->AnzeigeAnzahl() >= n;
    });
  }
  std::uint32_t Saetze(std::uint32_t kurve) {
    signale::GraLeser l(form->Logik().Daten().Kurve(kurve)->GraPfad());
    return l.SatzAnzahl();
  }

  testhilfe::SkriptSeam seam;
  TKomuThread thread;
  std::string ordner;
  std::unique_ptr<signale::TMDI_GraphForm> form;
};

TEST_F(FensterAufzeichnungTest, SimulatorAufzeichnungBewegtDieKurvenUndEndetAufAnforderung) {
  Verbindung(plc::WegS7Simulator, 4711);
  platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern&) {});
  FensterAufzeichnung& f = Fenster({"MW20", "MB10", "EB0"}, 4711);
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  signale::FensterDaten& d = f.Daten();
  EXPECT_TRUE(d.Aufzeichnung());
  EXPECT_TRUE(form->Aktion("aAufzeichnungStarten")->isChecked());
  EXPECT_TRUE(form->Logik().Beobachten()) << "the start switches observe mode on";
  EXPECT_FALSE(form->Aktion("aNeueKurveErstellen")->isEnabled());
  EXPECT_FALSE(form->FensterSchliessenErlaubt());
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1062});
  ASSERT_NE(f.InfoFenster(), nullptr) << "the start shows the recording information";
  EXPECT_TRUE(f.InfoFenster()->isVisible());

  // The signals move on screen while the window records.
  ASSERT_TRUE(Zeigt(f, 5, 3000));
  EXPECT_TRUE(Laufen(1000, [&] { return !f.InfoFenster()->isVisible(); }))
      << "once values are stored the information window goes";
  const QImage vorher = form->Plattform()->grab().toImage();
  ASSERT_TRUE(Laufen(3000, [&] { return form->Plattform()->grab().toImage() != vorher; }));

  // A message posted from another thread arrives in the window's system list.
  std::thread([&] { f.NachrichtPosten(FensterNachricht{WM_SYSTEMMELDUNG, 2, 0, "Lesefehler"}); }).join();
  ASSERT_TRUE(Laufen(1000, [&] { return f.Meldungen().system.Anzahl() >= 2; }));
  EXPECT_EQ(f.Meldungen().system.Zeilen().back().text, "Lesefehler");
  ASSERT_NE(f.MeldungsDialog('s'), nullptr);
  EXPECT_TRUE(f.MeldungsDialog('s')->isVisible()) << "a read error (priority 2) shows the system messages";

  // The window timer stops on the main window's stop request; no box for a requested stop.
  seam.meldungen.clear();
  Haupt().stopAnforderung->store(true);
  ASSERT_TRUE(Laufen(2000, [&] { return !d.Aufzeichnung(); }));
  EXPECT_TRUE(seam.Nummern().empty());
  EXPECT_FALSE(thread.Aktiv());
  EXPECT_EQ(Aufzeichnung::Instanz().Fenster(), nullptr);
  EXPECT_EQ(f.InfoFenster(), nullptr);
  EXPECT_FALSE(form->Aktion("aAufzeichnungStarten")->isChecked());
  EXPECT_FALSE(form->Logik().Beobachten());
  EXPECT_TRUE(form->Aktion("aNeueKurveErstellen")->isEnabled());
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, form->CrvPfad()), "0");
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Modus", "", 10, form->CrvPfad()), "0");

  // Everything on disk: the same records in every value file, one mark each in Flags.bin.
  const std::uint32_t n = Saetze(0);
  EXPECT_GE(n, 5u);
  for (std::uint32_t i = 1; i < 3; ++i) EXPECT_EQ(Saetze(i), n) << i;
  EXPECT_EQ(std::filesystem::file_size(d.FlagsPfad()), n * signale::kMarkenGroesse);
  EXPECT_TRUE(std::filesystem::exists(ordner + "bereiche.dat"));
  const std::string sys = testhilfe::DateiLesen(ordner + "System_Messages.txt");
  EXPECT_NE(sys.find(core::SprachText(1162)), std::string::npos) << sys;
  EXPECT_NE(sys.find("Lesefehler"), std::string::npos) << sys;
  EXPECT_NE(sys.find(core::SprachText(1171)), std::string::npos) << sys;
  EXPECT_TRUE(form->FensterSchliessenErlaubt());
}

// The stop writes the window's description files beside the GUI thread, which serves its events
// meanwhile, and then, as before, the ranges file and the message lists (the system messages
// synced last); a description file that could not be written is told with the file and the
// system's reason.
TEST_F(FensterAufzeichnungTest, StoppSchreibtDieBeschreibungsdateienNebenDerOberflaeche) {
  Verbindung(plc::WegS7Simulator, 4711);
  FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 4711);
  const std::string mw20 = f.Daten().Kurve(0)->IniPfad(), mb10 = f.Daten().Kurve(1)->IniPfad();
  const std::string meldungen = ordner + "System_Messages.txt";
  for (bool voll : {false, true}) {
    SCOPED_TRACE(voll ? "MB10.INI not written" : "all written");
    ASSERT_TRUE(f.Vorbereiten(true));
    ASSERT_TRUE(f.Starten());
    ASSERT_TRUE(Zeigt(f, 2, 3000));
    seam.meldungen.clear();
    // Descriptions changed meanwhile: the stop's save has something to write to each file.
    f.Daten().Kurve(0)->Description = voll ? "Presse 2" : "Presse";
    f.Daten().Kurve(1)->Description = voll ? "Stempel 2" : "Stempel";
    if (voll) {
      // A folder where the file should go: it can't be replaced, whoever runs the test.
      std::filesystem::remove(mb10);
      ASSERT_TRUE(std::filesystem::create_directory(mb10));
    }
    std::vector<testhilfe::SyncBeobachter::Sync> syncs;
    {
      testhilfe::SyncBeobachter beobachter;
      form->AufzeichnungStoppen();
      syncs = beobachter.Syncs();
    }
    ASSERT_FALSE(f.Daten().Aufzeichnung());
    // The description files written before the message lists (the window's timer may write a
    // minimum or maximum before and after the stop's own writes).
    std::set<std::string> vorher;
    bool listen = false;
    for (const auto& s : syncs) {
      if (s.pfad == meldungen) listen = true;
      if (s.pfad != mw20 && s.pfad != mb10) continue;
      if (!listen) vorher.insert(s.pfad);
      EXPECT_FALSE(s.aufGuiThread) << s.pfad;
      EXPECT_TRUE(s.guiLiefWeiter) << s.pfad;
    }
    EXPECT_TRUE(listen);
    const std::set<std::string> erwartet =
        voll ? std::set<std::string>{mw20} : std::set<std::string>{mw20, mb10};
    EXPECT_EQ(vorher, erwartet);
    if (voll) {
      ASSERT_FALSE(seam.Nummern().empty());
      EXPECT_EQ(seam.Nummern()[0], 9165);
      EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, mb10, std::string(std::strerror(EISDIR))));
    } else {
      EXPECT_TRUE(seam.Nummern().empty());
    }
  }
  std::filesystem::remove(mb10);
}

// The stop's progress window speaks the language chosen, to its last step, and that step closes
// it whatever its text is.
TEST_F(FensterAufzeichnungTest, StoppSchritteInDerGewaehltenSprache) {
  ASSERT_TRUE(core::SpracheLaden("Français", core::kFrancais));
  Verbindung(plc::WegS7Simulator, 4711);
  FensterAufzeichnung& f = Fenster({"MW20"}, 4711);
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  signale::FensterDaten& d = f.Daten();
  ASSERT_TRUE(Zeigt(f, 1, 3000));
  // Each step lets the event loop run once: the texts are read from the progress window then.
  std::vector<std::string> schritte;
  QTimer wache;
  QObject::connect(&wache, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<core::TDlgFortschrittForm*>(w); p && p->isVisible()) {
        const std::string t = p->LabelMeldung->text().toStdString();
        if (schritte.empty() || schritte.back() != t) schritte.push_back(t);
      }
  });
  wache.start(0);
  form->AufzeichnungStoppen();
  wache.stop();
  ASSERT_FALSE(d.Aufzeichnung());
  ASSERT_FALSE(schritte.empty());
  for (const int nr : {9516, 9517, 9518})
    EXPECT_NE(std::find(schritte.begin(), schritte.end(), core::SprachText(nr)), schritte.end()) << nr;
  EXPECT_EQ(schritte.back(), core::SprachText(9512));
  EXPECT_EQ(core::SprachText(9512), "<Prêt>");
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<core::TDlgFortschrittForm*>(w) && w->isVisible()) << "the last step closes it";
}

TEST_F(FensterAufzeichnungTest, StopCodesDesTimersBeendenMitIhrerMeldung) {
  struct Fall {
    std::uint64_t frei;
    int text;
  };
  for (const Fall& fall : {Fall{10485759u, 1175}, Fall{1ull << 40, 0}}) {
    SCOPED_TRACE(fall.frei);
    Verbindung(plc::WegS7Simulator, 4711);
    // Room enough until the first sample is stored: a loaded machine may run the first free-space
    // check before the first read cycle.
    std::atomic<std::uint64_t> frei = 1ull << 40;
    Haken().speicherPruefungMs = 100;
    Haken().freierSpeicher = [&](const std::string&) { return std::optional<std::uint64_t>(frei.load()); };
    FensterAufzeichnung& f = Fenster({"MW20"}, 4711);
    ASSERT_TRUE(f.Vorbereiten(true));
    ASSERT_TRUE(f.Starten());
    ASSERT_TRUE(Zeigt(f, 1, 5000));
    seam.meldungen.clear();
    frei = fall.frei;
    const bool gestoppt = Laufen(1500, [&] { return !f.Daten().Aufzeichnung(); });
    if (fall.text != 0) {
      ASSERT_TRUE(gestoppt);
      // The stop ran in the window's timer: its box comes once the timer's step has returned.
      ASSERT_TRUE(Laufen(2000, [&] { return !seam.meldungen.empty(); }));
      EXPECT_EQ(seam.Nummern(), std::vector<int>{fall.text});
      EXPECT_EQ(Haupt().stopCode->load(), 0);
      EXPECT_GE(Saetze(0), 1u) << "what was recorded is on disk";
    } else {
      EXPECT_FALSE(gestoppt);
      form->AufzeichnungStoppen();
      EXPECT_TRUE(seam.Nummern().empty());
    }
    form.reset();
    plc::VerbindungsTabelleLeeren();
    std::filesystem::remove_all(ordner);
  }
}

// The program's seam shows a box asked for on another thread (the storing thread's "lost some of
// the samples") on the GUI thread later; so does this one, recording what the GUI thread shows.
class GuiThreadSeam : public testhilfe::SkriptSeam {
 public:
  int MeldungZeigen(const core::Meldung& m) override {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) return SkriptSeam::MeldungZeigen(m);
    if (m.art == core::MeldungsArt::Fehler || m.art == core::MeldungsArt::Info) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [m] { core::MeldungAusgeben(m); }, Qt::QueuedConnection);
      return 1;
    }
    return m.art == core::MeldungsArt::JaNeinAbbrechen ? core::kIdCancel : core::kIdNo;
  }
};

// The disk fills while the window records at 20 ms: every write past 20 bytes fails (the value
// files, the description files' minimum and maximum, the ranges file). The first failure box is
// held open, as a user who is away leaves it: the window's timer goes on meanwhile, the free-space
// check stops the recording with code 4 and the stop's box follows; each failure is told once.
// Once the disk is freed the window opens again with every sample the value files took before
// the stop, the value files in step.
TEST_F(FensterAufzeichnungTest, VollePlatteStopptAuchMitOffenemFehlerkasten) {
  GuiThreadSeam gui;
  Verbindung(plc::WegS7Simulator, 4711);
  std::atomic<std::uint64_t> frei = 1ull << 40;
  Haken().speicherPruefungMs = 100;
  Haken().freierSpeicher = [&](const std::string&) { return std::optional<std::uint64_t>(frei.load()); };
  FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 4711);
  form->Logik().Einstellungen().Interval = 20;
  f.Daten().AufzeichnungsBufferSetzen(10);
  f.Daten().SchreibWiederholPauseSetzen(std::chrono::milliseconds(20));
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  // Both value files hold records before the disk fills.
  ASSERT_TRUE(Laufen(10000, [&] { return Saetze(0) >= 10 && Saetze(1) >= 10; }));
  const std::string bereiche = ordner + "bereiche.dat";
  std::filesystem::remove(bereiche);

  bool imKasten = false, gestopptImKasten = false;
  gui.beimZeigen = [&](const core::Meldung& m) {
    if (imKasten || m.textNummer != 9165) return;
    imKasten = true;
    frei = 0;  // the free-space check sees the full disk from now on
    gestopptImKasten = testhilfe::WartenBis([&] { return !f.Daten().Aufzeichnung(); }, 10000);
  };
  std::uint32_t vorVoll = 0;
  {
    testhilfe::Schreibgrenze grenze(20);
    ASSERT_TRUE(grenze.Gesetzt());
    vorVoll = std::min(Saetze(0), Saetze(1));
    // A new extreme of MW20 (it held one value so far): the timer hands it to the writer, which
    // cannot write it.
    platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern& k) { k.MerkerZeiger()[21] ^= 1; });
    ASSERT_TRUE(Laufen(10000, [&] { return imKasten; })) << "no failure box";
    EXPECT_TRUE(gestopptImKasten) << "the recording did not stop while the failure box was open";
    ASSERT_TRUE(Laufen(5000, [&] { return !f.Daten().Aufzeichnung(); }));
    ASSERT_TRUE(Laufen(5000, [&] {
      const auto n = gui.Nummern();
      return std::find(n.begin(), n.end(), 1175) != n.end();
    })) << "no box of the free-space stop";
    // Each file that was not saved is told once, however often the timer met it.
    std::map<std::string, int> kaesten;
    for (const auto& m : gui.meldungen) {
      if (m.textNummer == 9165) ++kaesten[m.text];
    }
    for (const auto& [text, anzahl] : kaesten) EXPECT_EQ(anzahl, 1) << text;
    bool bereicheGemeldet = false;
    for (const auto& m : gui.meldungen) {
      bereicheGemeldet = bereicheGemeldet || (m.textNummer == 9165 && m.text.find(bereiche) != std::string::npos);
    }
    EXPECT_TRUE(bereicheGemeldet) << "the ranges file that was not written is told";
    // Replaced whole or not at all: never a part of a ranges file.
    EXPECT_FALSE(std::filesystem::exists(bereiche)) << std::filesystem::file_size(bereiche);
  }
  // The disk is free again: the window opens with every record of its value files.
  const std::uint32_t n = Saetze(0);
  EXPECT_GE(n, vorVoll) << "records on disk before it filled are gone";
  EXPECT_EQ(Saetze(1), n);
  {
    signale::GraLeser a(ordner + "MW20.GRA"), b(ordner + "MB10.GRA");
    for (std::uint32_t i = 0; i < n; ++i) {
      signale::GraSatz x{}, y{};
      ASSERT_TRUE(a.SatzLesen(i, x) && b.SatzLesen(i, y));
      ASSERT_TRUE(x.sekunden == y.sekunden && x.millisekunden == y.millisekunden) << i;
    }
  }
  form.reset();
  form = std::make_unique<signale::TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
  form->Laden({{ordner + "MW20.INI", true}, {ordner + "MB10.INI", true}}, {});
  signale::FensterDaten& d = form->Logik().Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 2u);
  auto l = d.Sperren();
  EXPECT_EQ(d.Kurve(0)->AnzeigeAnzahl(), n);
  EXPECT_EQ(d.Kurve(1)->AnzeigeAnzahl(), n);
}

// The minimum and maximum of a recording whose last samples set new extremes, ended by the stop
// and by the stop of the program's end: the description files hold those of the value files when
// the stop returns, with no step of the window's timer after the last sample.
TEST_F(FensterAufzeichnungTest, StoppSchreibtDieLetztenExtremeInDieBeschreibungsdateien) {
  for (const bool programmEnde : {false, true}) {
    SCOPED_TRACE(programmEnde ? "the program's end" : "the stop");
    std::filesystem::remove_all(ordner);
    Verbindung(plc::WegS7Simulator, 4711);
    platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern& k) {
      k.MerkerZeiger()[20] = 0x10;
      k.MerkerZeiger()[21] = 0x00;
      k.MerkerZeiger()[10] = 50;
    });
    FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 4711);
    form->Logik().Einstellungen().Interval = 20;
    ASSERT_TRUE(f.Vorbereiten(true));
    ASSERT_TRUE(f.Starten());
    ASSERT_TRUE(Zeigt(f, 3, 5000));
    ASSERT_TRUE(Laufen(3000, [&] { return platform::ProfilLesen("INIT", "Max", "", 20, ordner + "MW20.INI") == "4096"; }));
    // From here no step of the window's timer comes; the last samples raise MW20's maximum and
    // lower MB10's minimum.
    QTimer* timer = form->findChild<QTimer*>("Timer");
    ASSERT_NE(timer, nullptr);
    timer->stop();
    platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern& k) {
      k.MerkerZeiger()[20] = 0x30;
      k.MerkerZeiger()[21] = 0x39;
      k.MerkerZeiger()[10] = 7;
    });
    auto gespeichert = [&](std::uint32_t kurve, std::uint32_t wert) {
      auto l = f.Daten().Sperren();
      const signale::GraphClass* k = f.Daten().Kurve(kurve);
      return k->AnzeigeAnzahl() > 0 && k->Anzeigepuffer()[k->AnzeigeAnzahl() - 1].Wert == wert;
    };
    ASSERT_TRUE(Laufen(3000, [&] { return gespeichert(0, 0x3039) && gespeichert(1, 7); }));
    if (programmEnde) core::ProgrammEndeAnfordern();
    form->AufzeichnungStoppen();
    core::ProgrammEndeZuruecksetzen();
    ASSERT_FALSE(f.Daten().Aufzeichnung());
    // Worked out from what the simulator held: MW20 from 4096 to 12345, MB10 from 50 down to 7.
    struct Erwartet {
      const char* datei;
      const char* min;
      const char* max;
    };
    for (const Erwartet& e : {Erwartet{"MW20", "4096", "12345"}, Erwartet{"MB10", "7", "50"}}) {
      std::uint32_t mn = 0, mx = 0;
      ASSERT_TRUE(aufzeichnungstest::GraExtreme(ordner + e.datei + ".GRA", mn, mx)) << e.datei;
      EXPECT_EQ(std::to_string(mn), e.min) << e.datei << ": the value file";
      EXPECT_EQ(std::to_string(mx), e.max) << e.datei << ": the value file";
      const std::string ini = ordner + e.datei + ".INI";
      EXPECT_EQ(platform::ProfilLesen("INIT", "Min", "", 20, ini), e.min) << e.datei;
      EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 20, ini), e.max) << e.datei;
    }
    form.reset();
    plc::VerbindungsTabelleLeeren();
  }
}

TEST_F(FensterAufzeichnungTest, StartbefehlFragtVorDemStoppUndVerlangtSignale) {
  Verbindung(plc::WegS7Simulator, 4711);
  FensterAufzeichnung& f = Fenster({"MW20"}, 4711);
  int dialoge = 0;
  StartDialogSetzen([&](FensterAufzeichnung& x) {
    EXPECT_EQ(&x, &f);
    ++dialoge;
  });
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_EQ(dialoge, 1) << "an idle window with signals opens the start dialog";
  EXPECT_FALSE(form->Aktion("aAufzeichnungStarten")->isChecked());

  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  seam.antworten = {core::kIdNo};
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1154});
  EXPECT_TRUE(f.Daten().Aufzeichnung()) << "No keeps the recording";
  EXPECT_TRUE(form->Logik().Beobachten()) << "observe mode is back on after No";
  seam.antworten = {core::kIdYes};
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_FALSE(f.Daten().Aufzeichnung());
  EXPECT_EQ(dialoge, 1);
  StartDialogSetzen({});

  // The manage-signals command opens its dialog for this window.
  std::vector<std::string> geoeffnet;
  plc::DialogAusfuehrerSetzen([&](QDialog& d) {
    geoeffnet.push_back(d.metaObject()->className());
    return static_cast<int>(QDialog::Rejected);
  });
  form->Aktion("aKurvenVerwalten")->trigger();
  plc::DialogAusfuehrerSetzen(nullptr);
  EXPECT_EQ(geoeffnet, std::vector<std::string>{"aufzeichnung::TDlgKurvenVerwalten"});
}

TEST_F(FensterAufzeichnungTest, SignaleAusDenDialogenWerdenAufgezeichnet) {
  // A new installation's simulator connection; an empty window gets three words and four bits
  // through the new-signal dialog (the properties of each series' first signal confirmed).
  std::filesystem::create_directories(plc::VerbindungsOrdner());
  plc::VerbindungsTabelleLaden();
  ASSERT_EQ(plc::AnzahlVerbindungen, 1);
  std::deque<std::function<int(QDialog&)>> antworten;
  auto serie = [](const char* operand, const char* typ, const char* anzahl) {
    return [=](QDialog& dlg) {
      auto& d = dynamic_cast<signale::TDlgNeueKurveEstellen&>(dlg);
      d.show();
      d.eOperand->setText(operand);
      d.cbDatentyp->setCurrentIndex(d.cbDatentyp->findText(typ));
      d.eAnzahl->setText(anzahl);
      d.bWeiterClick();
      return d.result();
    };
  };
  auto eigenschaften = [](QDialog& dlg) {
    auto& d = dynamic_cast<signale::TDlgKurvenEigenschaftenForm&>(dlg);
    d.show();
    d.bOkClick();
    return d.result();
  };
  antworten = {serie("MW10", "INT", "3"), eigenschaften, serie("M1.6", "BOOL", "4"), eigenschaften};
  plc::DialogAusfuehrerSetzen([&](QDialog& d) {
    if (antworten.empty()) return static_cast<int>(QDialog::Rejected);
    auto a = std::move(antworten.front());
    antworten.pop_front();
    return a(d);
  });
  std::filesystem::create_directories(ordner);
  form = std::make_unique<signale::TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
  form->resize(900, 600);
  form->show();
  form->Laden({}, {});
  form->Aktion("aNeueKurveErstellen")->trigger();
  form->Aktion("aNeueKurveErstellen")->trigger();
  plc::DialogAusfuehrerSetzen(nullptr);
  ASSERT_TRUE(antworten.empty());
  signale::FensterDaten& d = form->Logik().Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 7u);
  platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern& k) {
    k.MerkerZeiger()[10] = 0x12;
    k.MerkerZeiger()[11] = 0x34;
    k.MerkerZeiger()[1] = 0x40;
  });

  form->Logik().Einstellungen().Interval = 50;
  FensterAufzeichnung& f = *FensterAufzeichnungVon(*form);
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  ASSERT_TRUE(Zeigt(f, 5, 5000, 6));
  form->AufzeichnungStoppen();
  const std::uint32_t n = Saetze(0);
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Saetze(i), n) << d.Kurve(i)->Operand;
  signale::GraLeser mw10(d.Kurve(0)->GraPfad()), m16(d.Kurve(3)->GraPfad());
  signale::GraSatz a, b;
  ASSERT_TRUE(mw10.SatzLesen(0, a));
  ASSERT_TRUE(m16.SatzLesen(0, b));
  EXPECT_EQ(a.wert, 0x1234u);
  EXPECT_EQ(b.wert, 1u) << "M1.6 is bit 6 of 0x40";
}

TEST_F(FensterAufzeichnungTest, Snap7NeustartWirdUeberbruecktUndDieLueckeMarkiert) {
  if (!s7test::PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN(s7test::kPeersFehlen);
  // The samples are stamped by the program's clock: the outage moves it on by 3.5 s (a gap is
  // above 3 s) instead of lasting that long.
  testhilfe::VersetzteUhr uhr;
  const std::string ip = s7test::EigeneAdresse();
  const std::uint16_t port = s7test::FreierPort(ip);
  auto server = std::make_unique<s7test::KnotenProzess>();
  ASSERT_TRUE(s7test::Snap7ServerStarten(*server, ip, port));
  Verbindung(plc::WegS7Ethernet, 815, ip);
  Haken().verbindungAngelegt = [port](plc::VerbindungClass& v) { platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port); };
  FensterAufzeichnung& f = Fenster({"MW2", "MB5"}, 815);
  form->Logik().Einstellungen().Interval = 25;
  f.Daten().AufzeichnungsBufferSetzen(500);  // the gap rule looks back 50 samples in the write buffer
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  // The gap rule measures against the mean interval of the last 50 samples.
  ASSERT_TRUE(Zeigt(f, 60, 10000));
  // The server pattern: byte i holds (i * 7 + 3) & 0xFF in the flags.
  {
    auto l = f.Daten().Sperren();
    EXPECT_EQ(f.Daten().Kurve(1)->Anzeigepuffer()[0].Wert, (5u * 7 + 3) & 0xFF);
    EXPECT_EQ(f.Daten().Kurve(0)->Anzeigepuffer()[0].Wert, ((2u * 7 + 3) & 0xFF) << 8 | ((3u * 7 + 3) & 0xFF));
  }
  std::uint32_t vorDemAusfall;
  {
    auto l = f.Daten().Sperren();
    vorDemAusfall = f.Daten().ErsteKurve()->AnzeigeAnzahl();
  }
  server.reset();  // the server goes away
  uhr.Vorstellen(3500);
  server = std::make_unique<s7test::KnotenProzess>();
  ASSERT_TRUE(s7test::Snap7ServerStarten(*server, ip, port));
  auto wiederVerbunden = [&] {
    for (const auto& z : f.Meldungen().system.Zeilen()) {
      if (z.text == core::SprachTextF(1579, "S7-Ethernet", "Presse")) return true;
    }
    return false;
  };
  ASSERT_TRUE(Laufen(20000, wiederVerbunden)) << "the system list tells that the connection is back";
  const std::uint32_t beimWiederverbinden = [&] {
    auto l = f.Daten().Sperren();
    return f.Daten().ErsteKurve()->AnzeigeAnzahl();
  }();
  ASSERT_TRUE(Zeigt(f, beimWiederverbinden + 5, 15000)) << "the recording goes on after the server is back";
  EXPECT_TRUE(f.Daten().Aufzeichnung());
  form->AufzeichnungStoppen();
  // Nothing recorded before is lost, and the gap carries its mark.
  const std::uint32_t n = Saetze(0);
  EXPECT_GE(n, vorDemAusfall + 5);
  const std::string marken = testhilfe::DateiLesen(f.Daten().FlagsPfad());
  ASSERT_EQ(marken.size(), n * signale::kMarkenGroesse);
  bool luecke = false;
  for (std::size_t i = 0; i + 1 < marken.size(); i += signale::kMarkenGroesse) {
    const std::uint16_t m = static_cast<std::uint8_t>(marken[i]) | static_cast<std::uint8_t>(marken[i + 1]) << 8;
    if (m == signale::kMarkeLuecke) luecke = true;
  }
  EXPECT_TRUE(luecke);
}

TEST_F(FensterAufzeichnungTest, AssistentenVerbindungZumSnap7ServerNimmtAuf) {
  // A connection record has no port: the server listens on 102 of an address of this process.
  if (!s7test::PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN(s7test::kPeersFehlen);
  const std::string ip = s7test::EigeneAdresse();
  if (!s7test::Port102Offen(ip)) UEBERSPRINGEN_ODER_SCHEITERN(std::string("port 102: ") + s7test::kPort102Hinweis);
  s7test::KnotenProzess server;
  ASSERT_TRUE(s7test::Snap7ServerStarten(server, ip, 102));
  std::filesystem::create_directories(plc::VerbindungsOrdner());

  // The wizard: name and kind, then the Ethernet settings, tested from the dialog.
  std::deque<std::function<int(QDialog&)>> antworten;
  antworten.push_back([](QDialog& dlg) {
    auto& w = dynamic_cast<plc::TDlgEditVerbindung1Form&>(dlg);
    w.eBezeichnung->setText("Presse");
    w.cb->setCurrentText("S7-Ethernet");
    w.bWeiterClick();
    return w.result();
  });
  antworten.push_back([&](QDialog& dlg) {
    auto& d = dynamic_cast<plc::TTDlgEthernetSetup&>(dlg);
    const QStringList teile = QString::fromStdString(ip).split('.');
    for (int i = 0; i < 4; ++i) d.eIp.e[i]->setText(teile[i]);
    d.eSlot->setText("2");
    d.bTestVerbindungClick();
    d.bOKClick();
    return d.result();
  });
  plc::DialogAusfuehrerSetzen([&](QDialog& d) {
    if (antworten.empty()) return static_cast<int>(QDialog::Rejected);
    auto a = std::move(antworten.front());
    antworten.pop_front();
    return a(d);
  });
  {
    plc::TDlgVerbindungenVerwaltenForm verwalten(nullptr);
    verwalten.bNeueVerbindungClick();
    ASSERT_EQ(plc::AnzahlVerbindungen, 1);
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1443}) << "the test from the dialog reached the server";
    // Renamed in the manage dialog.
    seam.eingaben = {std::string("Presse 2")};
    verwalten.ZeileWaehlen(0);
    verwalten.bUmbenennenClick();
  }
  plc::DialogAusfuehrerSetzen(nullptr);
  const plc::VerbindungsDaten satz = plc::VerbindungsTabelle[0];
  EXPECT_EQ(satz.beschreibung, "Presse 2");
  EXPECT_EQ(satz.ipAdresse, ip);

  // The connection as read back from its file records a window.
  plc::VerbindungsTabelleLeeren();
  plc::VerbindungsTabelleLaden();
  ASSERT_EQ(plc::AnzahlVerbindungen, 1);
  FensterAufzeichnung& f = Fenster({"MB5", "MW20"}, satz.connectionId);
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  ASSERT_TRUE(Zeigt(f, 3, 5000, 1));
  form->AufzeichnungStoppen();
  signale::GraLeser mb5(f.Daten().Kurve(0)->GraPfad()), mw20(f.Daten().Kurve(1)->GraPfad());
  signale::GraSatz a, b;
  ASSERT_TRUE(mb5.SatzLesen(0, a));
  ASSERT_TRUE(mw20.SatzLesen(0, b));
  // The server's pattern: byte i of the flags holds (i * 7 + 3) & 0xFF.
  EXPECT_EQ(a.wert, (5u * 7 + 3) & 0xFF);
  EXPECT_EQ(b.wert, ((20u * 7 + 3) & 0xFF) << 8 | ((21u * 7 + 3) & 0xFF));
}

}  // namespace
