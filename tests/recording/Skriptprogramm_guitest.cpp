// The program itself started with /SCRIPT: after its countdown it copies the project's INIT
// window and records it unattended. A service manager's SIGTERM ends it cleanly in any state: while
// it records, while the box of a recording that stopped by itself is open (full disk, value file
// too large), while it connects to a controller that never answers, and after a refused start.
// The tests start the test build of the program, whose seams (tests/app/testbau/TestNaehte.h) shorten the
// countdown's second to 50 ms and the free-space check's period to 500 ms, and fake the disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "../peers/mpiadapter/MpiAdapterTest.h"
#include "../platform/Snap7Peer.h"
#include "Mc7Bausteine.h"
#include "OfflineAufzeichnung.h"
#include "OfflineSteuerung.h"
#include "Einstellungen.h"
#include "GraScanner.h"
#include "TeststeuerungProzess.h"
#include "GraDatei.h"
#include "GraExtreme.h"
#include "GraphClass.h"
#include "Kurvenfenster.h"
#include "Profil.h"
#include "Projekte.h"
#include "Registry.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "Brasko.h"
#include "Verbindungen.h"
#include "VerbindungsDialogLogik.h"
#include "Ueberspringen.h"
#include "Zeitgrenze.h"

namespace {

namespace fs = std::filesystem;

using testhilfe::WartenBis;

// The periods of every start: one second of the countdown and of its pauses lasts 50 ms, the
// free-space and file-size check runs every 500 ms.
constexpr const char* kPerioden = "sekunde=50\npruefung=500\n";

class SkriptProgrammTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    programm_ = QCoreApplication::applicationDirPath().toStdString() + "/Zantro-Analyzer-Testbau";
    if (!fs::exists(programm_)) UEBERSPRINGEN_ODER_SCHEITERN("the test build of the program is not built");
    platform::RegistrySchreiben("Language", "U.S. English");
  }
  void TearDown() override {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(5000);
    }
  }

  // A connection file of `typ`; its id.
  std::uint32_t Verbindung(plc::Verbindungsweg typ, const std::string& ip = {}) {
    plc::VerbindungsTabelleLeeren();
    fs::create_directories(plc::VerbindungsOrdner());
    const int i = plc::NeueVerbindungAnlegen("Controller", typ);
    plc::VerbindungsTabelle[i].ipAdresse = ip;
    EXPECT_TRUE(plc::NeueVerbindungSpeichern(plc::VerbindungsTabelle[i]));
    const std::uint32_t id = plc::VerbindungsTabelle[i].connectionId;
    plc::VerbindungsTabelleLeeren();
    return id;
  }

  // The serial PC adapter on COM3 at 38400 baud before the controller at MPI address 2.
  static void SeriellerAdapter(plc::VerbindungsDaten& s) {
    s.com = 3;
    s.baudrate = 38400;
    s.mpiPlcAdresse = 2;
    s.mpiPcAdresse = 0;
    s.mpiHoechsteAdresse = 31;
  }

  // A project whose INIT window has `signale` (MW2 and MB0) of connection `id`, sampled every
  // 100 ms, in `modus`; Startup.ini names it.
  void Projekt(std::uint32_t id, std::uint32_t modus = 0, const std::vector<std::string>& signale = {"MW2", "MB0"}) {
    const std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    std::string projektDatei;
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    projektDatei_ = projektDatei;
    projekt_ = platform::U_FilenameVonPfadEntfernen(projektDatei);
    const std::string crv = projekt_ + "INIT/Kurvenfenster.crv";
    aufzeichnungstest::FensterMitSignalen(projekt_ + "INIT/", signale, id).reset();
    signale::ReihenfolgeSchreiben(crv, signale);
    platform::ProfilSchreiben("INIT", "Interval", "100", crv);
    platform::ProfilSchreiben("INIT", "LastRecordingType", std::to_string(modus).c_str(), crv);
    testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                              "[Startup]\r\nprj=" + projektDatei + "\r\nsignalwindow=INIT\r\n");
  }

  // The test build with `argumente` ("/SCRIPT"); its seams read the file that Naehte writes (the
  // periods alone unless the test wrote more before).
  void Starten(const QStringList& argumente = {"/SCRIPT"}) {
    if (!fs::exists(NaehtePfad())) Naehte("");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZANTRO_HOME", QString::fromStdString(umgebung.Ordner()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZANTRO_TESTNAEHTE", QString::fromStdString(NaehtePfad()));
    p_.setProcessEnvironment(env);
    p_.start(QString::fromStdString(programm_), argumente);
    ASSERT_TRUE(p_.waitForStarted());
  }

  std::string NaehtePfad() { return umgebung.Pfad("TestNaehte.txt"); }
  void Naehte(const std::string& inhalt) { testhilfe::DateiSchreiben(NaehtePfad(), kPerioden + inhalt); }
  // Where the seams list the writes they cut short, one "<wanted> <taken> <cycles>" line each.
  std::string BerichtPfad() { return umgebung.Pfad("Kurz.txt"); }
  // True once the recording has stored `zyklen` read cycles while the disk took nothing: between
  // the first write it refused whole and one refused later.
  bool VollWaehrend(std::uint64_t zyklen) {
    std::istringstream bericht(testhilfe::DateiLesen(BerichtPfad()));
    std::uint64_t gewollt = 0, genommen = 0, zyklus = 0;
    std::optional<std::uint64_t> erster;
    while (bericht >> gewollt >> genommen >> zyklus) {
      if (genommen != 0) continue;
      if (!erster) erster = zyklus;
      if (zyklus >= *erster + zyklen) return true;
    }
    return false;
  }
  std::string Protokoll() { return testhilfe::DateiLesen(umgebung.Pfad("Error-protocol.txt")); }
  bool ImProtokoll(const std::string& text, int ms) {
    return WartenBis([&] { return Protokoll().find(text) != std::string::npos; }, ms);
  }

  // A project whose values go to the files every 10 samples, started; the folder of the window that
  // records, once its value files hold their first records (empty when it never did).
  std::string MitErstenWertenStarten() {
    testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n");
    Naehte("");
    Projekt(Verbindung(plc::WegS7Simulator));
    Starten();
    const std::string fenster = AufzeichnendesFenster();
    if (fenster.empty()) return fenster;
    const bool werte = WartenBis(
        [&] { return fs::exists(fenster + "MB0.GRA") && fs::file_size(fenster + "MB0.GRA") >= 100; }, 10000);
    EXPECT_TRUE(werte);
    return werte ? fenster : std::string();
  }

  // MW2's description file in `fenster` can take nothing: a folder stands in its place. The
  // program may replace the file at any moment, so the folder is put there until it holds; the
  // program's failure to write it reaches the error protocol.
  void BeschreibungSperren(const std::string& fenster) {
    ASSERT_TRUE(WartenBis(
        [&] {
          std::error_code ec;
          fs::remove(fenster + "MW2.INI", ec);
          return fs::create_directory(fenster + "MW2.INI", ec);
        },
        5000));
    ASSERT_TRUE(ImProtokoll((fenster + "MW2.INI").c_str(), 12500)) << Protokoll();
  }


  // The project's windows, INIT aside.
  std::set<std::string> Fenster() {
    std::set<std::string> namen;
    for (const auto& e : fs::directory_iterator(projekt_)) {
      if (e.is_directory() && e.path().filename() != "INIT") namen.insert(e.path().filename().string());
    }
    return namen;
  }
  // Waits (countdown included) until the copy of INIT records; its folder. The windows `alte` are
  // not looked at (a run before that never ended its recording).
  std::string AufzeichnendesFenster(const std::set<std::string>& alte = {}) {
    std::string fenster;
    auto aufzeichnend = [&] {
      for (const auto& e : fs::directory_iterator(projekt_)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name == "INIT" || alte.count(name) != 0) continue;
        const std::string crv = e.path().string() + "/Kurvenfenster.crv";
        if (platform::ProfilLesen("RECORDING", "Aktiv", "", 10, crv) == std::string("1")) {
          fenster = e.path().string() + "/";
          return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(WartenBis(aufzeichnend, 40000)) << Protokoll();
    return fenster;
  }

  // SIGTERM; the program must end by itself, normally, within `grenzeMs`.
  void BeendenUndPruefen(qint64 grenzeMs = 10000) {
    QElapsedTimer uhr;
    uhr.start();
    p_.terminate();
    ASSERT_TRUE(p_.waitForFinished(30000));
    std::fprintf(stderr, "SIGTERM to exit: %lld ms\n", static_cast<long long>(uhr.elapsed()));
    EXPECT_LT(uhr.elapsed(), grenzeMs);
    EXPECT_EQ(p_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p_.exitCode(), 0) << p_.readAllStandardError().toStdString();  // a sanitizer's report
    const std::string protokoll = Protokoll();
    EXPECT_NE(protokoll.find("PRG BEENDET-NORMAL"), std::string::npos) << protokoll;
    EXPECT_EQ(protokoll.find("PRG BEENDET-ERROR-ABNORMAL"), std::string::npos) << protokoll;
  }

  // The window was stopped in order: Aktiv 0, bereiche.dat, and both value files hold the same
  // number of whole records, record i of each the sample of the same cycle. The record count.
  std::size_t GestopptPruefen(const std::string& fenster) {
    EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, fenster + "Kurvenfenster.crv"), "0");
    EXPECT_TRUE(fs::exists(fenster + "bereiche.dat"));
    EXPECT_EQ(fs::file_size(fenster + "MW2.GRA") % 10, 0u);
    EXPECT_EQ(fs::file_size(fenster + "MB0.GRA") % 10, 0u);
    signale::GraLeser a(fenster + "MW2.GRA"), b(fenster + "MB0.GRA");
    EXPECT_EQ(a.SatzAnzahl(), b.SatzAnzahl());
    for (std::uint32_t i = 0; i < std::min(a.SatzAnzahl(), b.SatzAnzahl()); ++i) {
      signale::GraSatz x{}, y{};
      const bool gelesen = a.SatzLesen(i, x) && b.SatzLesen(i, y);
      if (!gelesen || x.sekunden != y.sekunden || x.millisekunden != y.millisekunden) {
        ADD_FAILURE() << "record " << i << " is not the same sample in both value files";
        break;
      }
    }
    return a.SatzAnzahl();
  }

  // The minimum and maximum in signal `name`'s description file are those of its value file.
  void ExtremePruefen(const std::string& fenster, const std::string& name) {
    std::uint32_t mn = 0, mx = 0;
    ASSERT_TRUE(aufzeichnungstest::GraExtreme(fenster + name + ".GRA", mn, mx)) << name;
    const std::string ini = fenster + name + ".INI";
    EXPECT_EQ(platform::ProfilLesen("INIT", "Min", "", 20, ini), std::to_string(mn)) << name;
    EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 20, ini), std::to_string(mx)) << name;
  }

  // The test controller on `ip` (port 102, or a free one for an adapter in front of it), its cycle
  // `zyklusMs` long and run only when asked (`schritte`), with the test's own connection to it
  // beside the program's, over Ethernet: the controller gets the OB1 of `ob1Quelle`, and the test
  // keeps its program as it then stood.
  struct EigeneSteuerung {
    mpitest::Peer prozess;
    plc::VerbindungsDaten satz;
    std::unique_ptr<plc::VerbindungClass> v;
    aufzeichnung::Mc7Block vorherOB1;
    aufzeichnungstest::BausteinListe vorherListe;
  };
  void SteuerungStarten(EigeneSteuerung& s, const std::string& ip, bool port102, const char* ob1Quelle,
                        int zyklusMs = 2, bool schritte = true) {
    const fs::path peers = umgebung.Pfad("peers");
    fs::create_directories(peers);
    ASSERT_TRUE(s.prozess.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", peers.string(), "--ip", ip, "--port",
                                   port102 ? "102" : "0", "--zyklus-ms", std::to_string(zyklusMs), "--schritte",
                                   schritte ? "1" : "0"}));
    s.satz = plc::NeueVerbindungsDaten("Teststeuerung", plc::WegS7Ethernet);
    s.satz.ipAdresse = ip;
    s.satz.slot = 2;
    s.v = std::make_unique<plc::VerbindungClass>();
    s.v->InstanzAnlegen(&s.satz);
    platform::MPI_V2_RFC1006PortSetzen(s.v->Handle(), s.prozess.Port());
    const std::string ob1Datei = umgebung.Pfad("OB1.MC7");
    ASSERT_TRUE(aufzeichnung::Mc7DateiSchreiben(ob1Datei, aufzeichnungstest::Uebersetzen(ob1Quelle)));
    ASSERT_TRUE(s.v->VerbindungAufbauen(true, true, 1));
    ASSERT_TRUE(s.v->BausteinInAGUebertragen(ob1Datei));
    s.vorherOB1 = aufzeichnungstest::OB1Hochladen(*s.v);
    s.vorherListe = aufzeichnungstest::BausteineAuflisten(*s.v);
    ASSERT_FALSE(s.vorherOB1.empty());
  }

  std::string programm_;
  std::string projektDatei_;
  std::string projekt_;
  QProcess p_;
};

TEST_F(SkriptProgrammTest, ZeichnetUnbeaufsichtigtAufUndEndetSauberAufSigterm) {
  // The values go to the files every 10 samples (not every 5000), so the test sees them arrive.
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n");
  Projekt(Verbindung(plc::WegS7Simulator));
  Starten();
  const std::string fenster = AufzeichnendesFenster();
  ASSERT_FALSE(fenster.empty());
  ASSERT_TRUE(
      WartenBis([&] { return fs::exists(fenster + "MB0.GRA") && fs::file_size(fenster + "MB0.GRA") >= 100; }, 20000));
  BeendenUndPruefen();
  EXPECT_GE(GestopptPruefen(fenster), 10u);
  // MW2 ramps up and MB0 counts: the last samples set new maxima, which the end kept.
  ExtremePruefen(fenster, "MW2");
  ExtremePruefen(fenster, "MB0");
  EXPECT_NE(Protokoll().find("+++ Start recording"), std::string::npos);
  // INIT itself kept no values.
  EXPECT_FALSE(fs::exists(projekt_ + "INIT/MW2.GRA") && fs::file_size(projekt_ + "INIT/MW2.GRA") > 0);
}

// A slow disk (each sync 300 ms longer) does not turn the end into the emergency exit: the end
// after a recording of three signals saves each file it changes once, with one sync, and leaves no
// temporary file behind. The description files follow the rising minimum and maximum while the
// recording runs; the signal comes while the window's writer thread syncs one of them, so that the
// end finds none begun: each file the end writes, it writes once with its final content.
TEST_F(SkriptProgrammTest, LangsamePlatteEndetMitEinemSyncJeDatei) {
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n");
  Projekt(Verbindung(plc::WegS7Simulator), 0, {"MW2", "MB0", "MW4"});
  const std::string syncs = umgebung.Pfad("Syncs.txt");
  Naehte("syncs=" + syncs + "\n");
  Starten();
  const std::string fenster = AufzeichnendesFenster();
  ASSERT_FALSE(fenster.empty());
  ASSERT_TRUE(
      WartenBis([&] { return fs::exists(fenster + "MW4.GRA") && fs::file_size(fenster + "MW4.GRA") >= 100; }, 20000));
  // A sync of a description file that lasts 1.5 s, begun before the signal: the end is asked for
  // while it lasts, and every later sync lasts 300 ms.
  Naehte("syncs=" + syncs + "\nsyncdauer=1500\n");
  fs::remove(syncs);
  ASSERT_TRUE(WartenBis(
      [&] {
        std::istringstream liste(testhilfe::DateiLesen(syncs));
        for (std::string zeile; std::getline(liste, zeile);) {
          if (zeile.rfind("0 ", 0) == 0 && fs::path(zeile.substr(2)).extension() == ".INI") return true;
        }
        return false;
      },
      20000))
      << testhilfe::DateiLesen(syncs);
  Naehte("syncs=" + syncs + "\nsyncdauer=300\n");
  // Exit 0 with "PRG BEENDET-NORMAL" is the end within the program's own limit (else exit 3).
  BeendenUndPruefen(30000);
  EXPECT_GE(GestopptPruefen(fenster), 10u);
  // The end's syncs: those begun once the program had the signal.
  std::map<std::string, int> jeDatei;
  std::istringstream liste(testhilfe::DateiLesen(syncs));
  for (std::string zeile; std::getline(liste, zeile);) {
    if (zeile.rfind("1 ", 0) == 0) ++jeDatei[fs::weakly_canonical(zeile.substr(2)).string()];
  }
  for (const char* datei : {"Zantro-Analyzer.ini", "Kurvenfenster.crv"}) {
    EXPECT_TRUE(std::any_of(jeDatei.begin(), jeDatei.end(), [&](const auto& e) {
      return fs::path(e.first).filename() == datei;
    })) << datei << " was not saved";
  }
  for (const auto& [pfad, n] : jeDatei) {
    EXPECT_EQ(n, 1) << pfad << " was synced " << n << " times\n" << testhilfe::DateiLesen(syncs);
  }
  for (const char* name : {"MW2", "MB0", "MW4"}) ExtremePruefen(fenster, name);
  for (const auto& e : fs::recursive_directory_iterator(umgebung.Ordner())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// The disk fills while the recording runs: value-file writes take only part of a record, then none
// while 15 samples and more pile up, then the free space falls below 10 MiB and the recording stops
// by itself (stop code 4); SIGTERM comes while its box is open. Once with the disk full to the end,
// once with writing working again before the stop.
TEST_F(SkriptProgrammTest, VolleFestplatteStopptUndSigtermImStoppKastenEndetSauber) {
  for (const bool wiederFrei : {false, true}) {
    SCOPED_TRACE(wiederFrei ? "writing works again before the stop" : "the disk stays full");
    fs::remove_all(umgebung.Pfad("Projects"));
    fs::remove(umgebung.Pfad("Error-protocol.txt"));
    fs::remove(BerichtPfad());
    const std::string fenster = MitErstenWertenStarten();
    ASSERT_FALSE(fenster.empty());
    Naehte("schreiben=15\n");  // one record and half of the next per write
    const auto vorher = fs::file_size(fenster + "MW2.GRA");
    ASSERT_TRUE(WartenBis([&] { return fs::file_size(fenster + "MW2.GRA") > vorher; }, 5000));
    // The disk stays full while the recording stores 15 read cycles (1.5 s at 100 ms): a gap that
    // long would show in the file should they be lost.
    Naehte("schreiben=0\nbericht=" + BerichtPfad() + "\n");
    ASSERT_TRUE(WartenBis([&] { return VollWaehrend(15); }, 20000)) << testhilfe::DateiLesen(BerichtPfad());
    if (wiederFrei) {
      Naehte("frei=1000\n");  // the free-space check still sees too little, but writes work again
    } else {
      Naehte("schreiben=0\nfrei=1000\n");
    }
    // The free-space check stops the recording at its next run, box or no box.
    ASSERT_TRUE(ImProtokoll("stop code 4", 12500)) << Protokoll();
    BeendenUndPruefen();
    EXPECT_GE(GestopptPruefen(fenster), 10u);
    if (wiederFrei) {
      // Nothing was lost: the samples of the full spell reached the files once there was room.
      signale::GraLeser a(fenster + "MW2.GRA");
      std::uint32_t luecke = 0;
      signale::GraSatz vor{}, satz{};
      for (std::uint32_t i = 0; i < a.SatzAnzahl(); ++i) {
        ASSERT_TRUE(a.SatzLesen(i, satz));
        if (i > 0) luecke = std::max(luecke, (satz.sekunden - vor.sekunden) * 1000u + satz.millisekunden - vor.millisekunden);
        vor = satz;
      }
      EXPECT_LT(luecke, 1000u);
    }
  }
}

// Unattended (quiet mode), the disk fills while MW2 still ramps up: its description file can take
// no new maximum (a folder stands in its place), the value files nothing. No box waits for a click:
// the failure goes to the error protocol, and the free-space check stops the recording.
TEST_F(SkriptProgrammTest, VolleFestplatteStopptOhneAufEinenKastenZuWarten) {
  const std::string fenster = MitErstenWertenStarten();
  ASSERT_FALSE(fenster.empty());
  ASSERT_NO_FATAL_FAILURE(BeschreibungSperren(fenster));
  Naehte("schreiben=0\nfrei=1000\n");
  ASSERT_TRUE(ImProtokoll("stop code 4", 12500)) << Protokoll();
  BeendenUndPruefen();
  GestopptPruefen(fenster);
  fs::remove(fenster + "MW2.INI");
}

// The first value file grows beyond 2000 MiB: stop code 5, SIGTERM while its box is open.
TEST_F(SkriptProgrammTest, ZuGrosseWertdateiStopptUndSigtermImStoppKastenEndetSauber) {
  Naehte("");
  Projekt(Verbindung(plc::WegS7Simulator));
  Starten();
  const std::string fenster = AufzeichnendesFenster();
  ASSERT_FALSE(fenster.empty());
  Naehte("groesse=2098200577\n");  // 2001 MiB and a byte
  ASSERT_TRUE(ImProtokoll("stop code 5", 12500)) << Protokoll();
  BeendenUndPruefen();
  GestopptPruefen(fenster);
}

// The controller is switched on but never answers: SIGTERM while the start connects to it.
TEST_F(SkriptProgrammTest, SigtermWaehrendDesVerbindensMitStummerSteuerung) {
  const std::string ip = s7test::EigeneAdresse();
  s7test::StillerPeer peer(ip, 102);
  if (!peer.Bereit()) UEBERSPRINGEN_ODER_SCHEITERN("port 102 on " + ip + " cannot be opened (" + s7test::kPort102Hinweis + ")");
  Projekt(Verbindung(plc::WegS7Ethernet, ip));
  Starten();
  ASSERT_TRUE(WartenBis([&] { return peer.Angerufen(); }, 40000)) << Protokoll();
  BeendenUndPruefen();
}

// A window whose signals are MW2, MB0 and DB10.DBW0, started unattended on the test controller,
// which has no DB10: no question waits for a click. The start goes on without DB10.DBW0 (the
// error protocol says so, and names it as left out of the read cycle), and MW2 and MB0 record
// for the whole run: the refused item no longer fails each read, which had ended the recording
// within a second.
TEST_F(SkriptProgrammTest, FehlenderDatenbausteinHaeltDenUnbeaufsichtigtenStartNichtAuf) {
  if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG))
    UEBERSPRINGEN_ODER_SCHEITERN("the test controller is not built");
  const std::string ip = s7test::EigeneAdresse();
  if (!s7test::Port102Offen(ip)) {
    UEBERSPRINGEN_ODER_SCHEITERN("port 102 on " + ip + " cannot be opened (" + s7test::kPort102Hinweis + ")");
  }
  const fs::path peers = umgebung.Pfad("peers");
  fs::create_directories(peers);
  mpitest::Peer steuerung;
  ASSERT_TRUE(steuerung.Starten(
      {ZANTRO_TESTSTEUERUNG, "--ordner", peers.string(), "--ip", ip, "--port", "102", "--zyklus-ms", "5"}));
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n");
  const std::uint32_t id = Verbindung(plc::WegS7Ethernet, ip);
  Projekt(id);
  {
    const std::string init = projekt_ + "INIT/";
    signale::FensterDaten schreiber(init);
    signale::GraphClass k(false, &schreiber, false, false, false, false, 15, "DBW0", 10, 3u, 255, id);
    k.DBNr = 10;
    k.IniSpeichern();
    signale::ReihenfolgeSchreiben(init + "Kurvenfenster.crv", {"MW2", "MB0", "DB10_DBW0"});
  }
  Starten();
  const std::string fenster = AufzeichnendesFenster();
  ASSERT_FALSE(fenster.empty());
  // 30 samples at 100 ms.
  ASSERT_TRUE(WartenBis(
      [&] { return fs::exists(fenster + "MW2.GRA") && fs::file_size(fenster + "MW2.GRA") >= 300; }, 20000))
      << Protokoll();
  BeendenUndPruefen();
  EXPECT_GE(GestopptPruefen(fenster), 30u);
  EXPECT_FALSE(fs::exists(fenster + "DB10_DBW0.GRA") && fs::file_size(fenster + "DB10_DBW0.GRA") > 0);
  const std::string protokoll = Protokoll();
  std::string frage = core::SprachTextF(9121, std::string("DB10"));
  std::replace(frage.begin(), frage.end(), '\n', ' ');
  EXPECT_NE(protokoll.find("Unattended start, not asked, goes on as with Yes: " + frage), std::string::npos)
      << protokoll;
  EXPECT_NE(
      protokoll.find("Operands left out of the read cycle (the controller cannot deliver them): DB10.DBW0"),
      std::string::npos)
      << protokoll;
  EXPECT_EQ(protokoll.find("stop code"), std::string::npos) << protokoll;
  steuerung.Beenden();
}

// Offline recording on the simulator is refused with its text (nothing is loaded into a
// controller), and the program then ends normally.
TEST_F(SkriptProgrammTest, OfflineAufzeichnungWirdAbgelehntUndDasProgrammEndetNormal) {
  Projekt(Verbindung(plc::WegS7Simulator), 3);
  Starten();
  ASSERT_TRUE(ImProtokoll("Start refused: " + core::SprachText(1827), 40000)) << Protokoll();
  BeendenUndPruefen();
  EXPECT_EQ(Protokoll().find("+++ Start recording"), std::string::npos);
}

// The INIT window records over an MPI adapter (the emulated adapter in front of the test
// controller); SIGTERM while it records and while the adapter does not answer: the program ends
// normally within 2 s, without waiting out the adapter's time-outs. Over the serial adapter the
// read under way at the SIGTERM waits for an answer held back 8 s (the record's time-out is
// longer): the stop gives that answer its second and no more, so the program ends well before it.
struct AdapterFall {
  const char* name;
  plc::Verbindungsweg typ;
  const char* emulator;
  bool stumm;
};
class SkriptProgrammAdapterTest : public SkriptProgrammTest, public ::testing::WithParamInterface<AdapterFall> {};

TEST_P(SkriptProgrammAdapterTest, SigtermEndetSauberInnerhalbZweierSekunden) {
  const AdapterFall& fall = GetParam();
  if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || !mpitest::ProgrammDa(fall.emulator)) {
    UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
  }
  const fs::path peers = umgebung.Pfad("peers");
  fs::create_directories(peers);
  mpitest::Peer steuerung, adapter;
  ASSERT_TRUE(steuerung.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", peers.string(), "--ip", "127.0.0.1", "--port", "0",
                                 "--zyklus-ms", "5"}));
  std::vector<std::string> args = {fall.emulator, "--port", std::to_string(steuerung.Port())};
  if (fall.typ == plc::WegS7RS232) args.insert(args.end(), {"--baud", "38400"});
  ASSERT_TRUE(adapter.Starten(args));

  plc::VerbindungsTabelleLeeren();
  fs::create_directories(plc::VerbindungsOrdner());
  const int i = plc::NeueVerbindungAnlegen("Controller", fall.typ);
  plc::VerbindungsDaten& s = plc::VerbindungsTabelle[i];
  s.ipAdresse = "127.0.0.1";
  s.netLinkProIp = "127.0.0.1";
  s.netLinkProPort = adapter.Port();
  s.netLinkProCpuAdresse = 2;
  s.netLinkProPgAdresse = 0;
  s.netLinkProHsa = 31;
  SeriellerAdapter(s);
  constexpr int kGehaltenMs = 8000;
  if (fall.typ == plc::WegS7RS232 && !fall.stumm) s.timeout = 2 * kGehaltenMs;
  ASSERT_TRUE(plc::NeueVerbindungSpeichern(s));
  const std::uint32_t id = s.connectionId;
  plc::VerbindungsTabelleLeeren();
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n[NetLink]\r\nPort=" + std::to_string(adapter.Port()) +
                                                                    "\r\n[SerialPorts]\r\nCOM3=" + adapter.Pty() + "\r\n");
  Projekt(id);
  Starten();
  const std::string fenster = AufzeichnendesFenster();
  ASSERT_FALSE(fenster.empty());
  ASSERT_TRUE(testhilfe::WartenBis([&] { return fs::exists(fenster + "MB0.GRA") && fs::file_size(fenster + "MB0.GRA") >= 50; },
                     10000))
      << Protokoll();
  if (fall.stumm) {
    ASSERT_EQ(adapter.Befehl("STUMM"), "OK STUMM");
    // The read fails, the connection is dropped and the reconnect attempts run into the silent
    // adapter.
    std::size_t geschlossen = std::string::npos;
    ASSERT_TRUE(testhilfe::WartenBis([&] {
      const std::string p = Protokoll();
      const auto lesefehler = p.find("Error Var single shot.");
      if (lesefehler == std::string::npos) return false;
      geschlossen = p.find("Connection closed.", lesefehler);
      return geschlossen != std::string::npos;
    }, 20000)) << Protokoll();
    // Every failed attempt leaves its line in the error protocol, the first one as soon as that
    // attempt has waited out the adapter's answer time-out (the record's default: 3 s over TCP,
    // 2 s on the serial line). The bound allows twice that.
    constexpr int kVersuchGrenzeMs = 2 * 3000;
    ASSERT_TRUE(testhilfe::WartenBis([&] { return Protokoll().find("Error MPI_V2_", geschlossen) != std::string::npos; },
                                     kVersuchGrenzeMs))
        << "no reconnect attempt in the error protocol\n" << Protokoll();
  } else if (fall.typ == plc::WegS7RS232) {
    // SIGTERM while a read waits for its answer: the adapter holds its answers back (for less
    // than the time-out), and the stop cuts the read short.
    const std::string langsam = "LANGSAM " + std::to_string(kGehaltenMs);
    ASSERT_EQ(adapter.Befehl(langsam), "OK " + langsam);
    ASSERT_TRUE(testhilfe::WartenBis([&] { return adapter.Befehl("GEHALTEN?") != "GEHALTEN 0"; }, 5000));
  }
  // A stop that waited for the held answer would end after it; the bound leaves room for a loaded
  // machine and a sanitized build.
  BeendenUndPruefen(fall.typ == plc::WegS7RS232 && !fall.stumm ? kGehaltenMs - 2000 : testhilfe::Zeitgrenze(2000));
  // A stop is no failure: a recording that ran without one ends without an error line.
  if (!fall.stumm) {
    EXPECT_EQ(Protokoll().find("Error"), std::string::npos) << Protokoll();
  }
  EXPECT_GE(GestopptPruefen(fenster), 5u);
  EXPECT_NE(Protokoll().find("Connection established. (6ES7 315-2EH14-0AB0, "), std::string::npos) << Protokoll();
  adapter.Beenden();
  steuerung.Beenden();
}

const AdapterFall kAdapterFaelle[] = {
    {"NetLinkAufnahme", plc::WegS7NetLink, ZANTRO_NETLINK, false},
    {"NetLinkAusfall", plc::WegS7NetLink, ZANTRO_NETLINK, true},
    {"NetLinkProAufnahme", plc::WegS7NetLinkPro, ZANTRO_NETLINKPRO, false},
    {"NetLinkProAusfall", plc::WegS7NetLinkPro, ZANTRO_NETLINKPRO, true},
    {"PcAdapterAufnahme", plc::WegS7RS232, ZANTRO_PCADAPTER, false},
    {"PcAdapterAusfall", plc::WegS7RS232, ZANTRO_PCADAPTER, true},
};
INSTANTIATE_TEST_SUITE_P(Adapter, SkriptProgrammAdapterTest, ::testing::ValuesIn(kAdapterFaelle),
                         [](const ::testing::TestParamInfo<AdapterFall>& i) { return std::string(i.param.name); });

// The test controller as the program's controller, with the test's own connection beside the
// program's over Ethernet: the controller gets its OB1 (MW2 counts up each cycle), and the test
// looks at its program while the program runs. The program reaches it by `zugang` (directly over
// Ethernet on port 102 of an address of its own, or through an emulated adapter, a serial one at
// `baud`); its INIT window records MW2 and MB0 in `modus`. The controller's cycle lasts `zyklusMs`.
class SkriptSteuerungTest : public SkriptProgrammTest {
 protected:
  void TearDown() override {
    if (eigen_) eigen_->VerbindungAbbauen();
    SkriptProgrammTest::TearDown();
    weg_.Beenden();
    steuerung_.Beenden();
  }

  void SteuerungEinrichten(const aufzeichnungstest::Zugang& zugang, std::uint32_t modus, bool schritte,
                           std::uint32_t baud = 38400, int zyklusMs = 2) {
    if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || (zugang.emulator && !mpitest::ProgrammDa(zugang.emulator))) {
      UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    }
    const bool direkt = zugang.emulator == nullptr;
    const std::string ip = direkt ? s7test::EigeneAdresse() : std::string("127.0.0.1");
    if (direkt && !s7test::Port102Offen(ip)) {
      UEBERSPRINGEN_ODER_SCHEITERN("port 102 on " + ip + " cannot be opened (" + s7test::kPort102Hinweis + ")");
    }
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten(
        eigene_, ip, direkt, "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 2\nL 1\n+I\nT MW 2\nEND_ORGANIZATION_BLOCK\n",
        zyklusMs, schritte));

    testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n");
    plc::VerbindungsTabelleLeeren();
    fs::create_directories(plc::VerbindungsOrdner());
    const int i = plc::NeueVerbindungAnlegen("Controller", zugang.typ);
    ASSERT_TRUE(weg_.Einrichten(zugang, steuerung_.Port(), plc::VerbindungsTabelle[i], umgebung.Ordner(), baud));
    plc::VerbindungsTabelle[i].ipAdresse = ip;
    ASSERT_TRUE(plc::NeueVerbindungSpeichern(plc::VerbindungsTabelle[i]));
    const std::uint32_t id = plc::VerbindungsTabelle[i].connectionId;
    plc::VerbindungsTabelleLeeren();
    Projekt(id, modus);
    // The test's own connection wrote its lines into the same error protocol: the program's come after.
    eigeneZeilen_ = Protokoll().size();
  }

  // The controller's program as it was before the program touched it: OB1 byte for byte, no block
  // more or less.
  void ProgrammWieVorher() {
    ASSERT_TRUE(eigen_->VerbindungAufbauen(true, true, 1));
    EXPECT_EQ(aufzeichnungstest::OB1Hochladen(*eigen_), vorherOB1_);
    EXPECT_EQ(aufzeichnungstest::BausteineAuflisten(*eigen_), vorherListe_);
  }

  EigeneSteuerung eigene_;
  mpitest::Peer& steuerung_ = eigene_.prozess;
  std::unique_ptr<plc::VerbindungClass>& eigen_ = eigene_.v;
  const aufzeichnung::Mc7Block& vorherOB1_ = eigene_.vorherOB1;
  const aufzeichnungstest::BausteinListe& vorherListe_ = eigene_.vorherListe;
  aufzeichnungstest::Zugangsweg weg_;
  std::size_t eigeneZeilen_ = 0;
};

// SIGTERM while the unattended start prepares a cycle-exact recording (mode 1) of the test
// controller, over Ethernet and over the serial adapter at 19200 baud: while it checks the
// controller, once the controller holds the first generated block, and once OB1 is patched. The
// controller runs its cycle only when asked and is never asked, so the start cannot get beyond
// OB1 patched: the case's step is where the program stands when the signal comes. The program
// ends normally, the controller's OB1 is its own byte for byte, no generated block is left, and
// no half-written ".new" file stays in the backup folder.
enum class VorbereitungsSchritt { Pruefen, ErsterBaustein, OB1Gepatcht };
struct VorbereitungsFall {
  const char* name;
  bool seriell;
  VorbereitungsSchritt schritt;
};
class SkriptVorbereitungTest : public SkriptSteuerungTest, public ::testing::WithParamInterface<VorbereitungsFall> {};

TEST_P(SkriptVorbereitungTest, SigtermInJedemSchrittLaesstDieSteuerungWieSieWar) {
  const VorbereitungsFall& fall = GetParam();
  ASSERT_NO_FATAL_FAILURE(SteuerungEinrichten(aufzeichnungstest::kZugaenge[fall.seriell ? 3 : 0],
                                              aufzeichnung::ModusZyklusgenauPermanent, true, 19200));
  if (IsSkipped()) return;
  // On the serial line every answer comes a little late, so each step lasts long enough to be met.
  if (fall.seriell) {
    ASSERT_EQ(weg_.Befehl("LANGSAM 50"), "OK LANGSAM 50");
  }
  Starten();

  auto bausteine = [&] {
    return eigen_->VerbindungAufbauen(true, true, 1) ? aufzeichnungstest::BausteineAuflisten(*eigen_) : vorherListe_;
  };
  switch (fall.schritt) {
    case VorbereitungsSchritt::Pruefen:
      // The program is connected and checks: nothing is loaded yet.
      ASSERT_TRUE(WartenBis([&] { return Protokoll().find("Connection established.", eigeneZeilen_) != std::string::npos; },
                            40000))
          << Protokoll();
      break;
    case VorbereitungsSchritt::ErsterBaustein:
      ASSERT_TRUE(WartenBis([&] { return bausteine().size() > vorherListe_.size(); }, 60000)) << Protokoll();
      break;
    case VorbereitungsSchritt::OB1Gepatcht:
      ASSERT_TRUE(WartenBis(
          [&] {
            return eigen_->VerbindungAufbauen(true, true, 1) && aufzeichnungstest::OB1Hochladen(*eigen_) != vorherOB1_;
          },
          60000))
          << Protokoll();
      break;
  }
  BeendenUndPruefen();
  EXPECT_EQ(Protokoll().find("+++ Start recording"), std::string::npos) << Protokoll();
  ProgrammWieVorher();
  for (const auto& e : fs::recursive_directory_iterator(umgebung.Ordner())) {
    EXPECT_NE(e.path().extension(), ".new") << e.path();
  }
  EXPECT_EQ(weg_.Fehler(), 0);
}

const VorbereitungsFall kVorbereitungsFaelle[] = {
    {"EthernetPruefen", false, VorbereitungsSchritt::Pruefen},
    {"EthernetErsterBaustein", false, VorbereitungsSchritt::ErsterBaustein},
    {"EthernetOB1Gepatcht", false, VorbereitungsSchritt::OB1Gepatcht},
    {"Seriell19200Pruefen", true, VorbereitungsSchritt::Pruefen},
    {"Seriell19200ErsterBaustein", true, VorbereitungsSchritt::ErsterBaustein},
    {"Seriell19200OB1Gepatcht", true, VorbereitungsSchritt::OB1Gepatcht},
};
INSTANTIATE_TEST_SUITE_P(Vorbereitung, SkriptVorbereitungTest, ::testing::ValuesIn(kVorbereitungsFaelle),
                         [](const ::testing::TestParamInfo<VorbereitungsFall>& i) { return std::string(i.param.name); });

// A cycle-exact recording (mode 1, permanent; mode 2, dynamic) of the test controller, started
// unattended over Ethernet, NetLink, NetLink PRO and the serial adapter at 38400 baud, on a disk
// that fills: for a spell the value files take nothing while the controller's samples keep coming,
// then they take writes again but the free space has fallen below 10 MiB. The recording stops by
// itself with stop code 4, and its stop gives the controller its own program back with no box
// waiting: OB1 byte for byte, no generated block left, before the test sends anything. SIGTERM then
// comes while the stop's box is open, and the program ends normally. Every sample the recording
// stored before the stop is on disk: the value files in step, no gap where the writes were refused,
// the description files' minimum and maximum those of the value files, and the window opens again
// with all of them. In the cases `ohneKasten` MW2's description file can take nothing either (a
// folder stands in its place): its failure goes to the error protocol, and no box holds the
// window's timer, so the free-space stop still comes.
struct VollFall {
  const char* name;
  int zugang;  // index in aufzeichnungstest::kZugaenge
  std::uint32_t modus;
  int zyklusMs;  // the serial line reads fewer samples a second than a 2 ms cycle makes
  bool ohneKasten;
};
class SkriptZyklusgenauVollTest : public SkriptSteuerungTest, public ::testing::WithParamInterface<VollFall> {};

TEST_P(SkriptZyklusgenauVollTest, VolleFestplatteStopptStelltDasProgrammHerUndBehaeltDieWerte) {
  const VollFall& fall = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      SteuerungEinrichten(aufzeichnungstest::kZugaenge[fall.zugang], fall.modus, false, 38400, fall.zyklusMs));
  if (IsSkipped()) return;
  platform::ProfilSchreiben("INIT", "Interval", "0", projekt_ + "INIT/Kurvenfenster.crv");  // every cycle
  Starten();
  const std::string fenster = AufzeichnendesFenster();
  ASSERT_FALSE(fenster.empty());
  ASSERT_TRUE(WartenBis([&] { return fs::exists(fenster + "MW2.GRA") && fs::file_size(fenster + "MW2.GRA") >= 100; },
                        30000))
      << Protokoll();
  if (fall.ohneKasten) {
    ASSERT_NO_FATAL_FAILURE(BeschreibungSperren(fenster));
  }
  // The disk takes nothing while 20 writes of the value files are refused, 10 samples each and more.
  Naehte("schreiben=0\nbericht=" + BerichtPfad() + "\n");
  ASSERT_TRUE(WartenBis(
      [&] {
        std::istringstream bericht(testhilfe::DateiLesen(BerichtPfad()));
        std::uint64_t gewollt = 0, genommen = 0, zyklus = 0;
        int abgelehnt = 0;
        while (bericht >> gewollt >> genommen >> zyklus) abgelehnt += genommen == 0;
        return abgelehnt >= 20;
      },
      20000))
      << testhilfe::DateiLesen(BerichtPfad()) << Protokoll();
  // Writes work again, but the free-space check sees too little: it stops the recording.
  Naehte("frei=1000\n");
  ASSERT_TRUE(ImProtokoll("stop code 4", 30000)) << Protokoll();
  // The stop restored the controller by itself; its box waits for a click now.
  ProgrammWieVorher();
  BeendenUndPruefen();
  const std::size_t saetze = GestopptPruefen(fenster);
  EXPECT_GE(saetze, 10u);
  if (fall.ohneKasten) fs::remove(fenster + "MW2.INI");
  const std::vector<std::string> signale =
      fall.ohneKasten ? std::vector<std::string>{"MB0"} : std::vector<std::string>{"MW2", "MB0"};
  for (const std::string& name : signale) ExtremePruefen(fenster, name);
  // No gap: the samples of the full spell reached the files once they took writes again. MW2
  // counts the controller's cycles, and every cycle is sampled: one more from record to record.
  signale::GraLeser a(fenster + "MW2.GRA");
  signale::GraSatz vor{}, satz{};
  for (std::uint32_t i = 0; i < a.SatzAnzahl(); vor = satz, ++i) {
    ASSERT_TRUE(a.SatzLesen(i, satz));
    ASSERT_FALSE(signale::IstPause(satz.sekunden)) << "a pause marker at record " << i;
    if (i == 0) continue;
    ASSERT_EQ(satz.wert, (vor.wert + 1) & 0xFFFFu) << "record " << i;
    ASSERT_LE(std::uint64_t{vor.sekunden} * 1000 + vor.millisekunden,
              std::uint64_t{satz.sekunden} * 1000 + satz.millisekunden)
        << "record " << i;
  }
  // The window opens with every record of its value files.
  {
    signale::FensterDaten daten(fenster);
    EXPECT_TRUE(daten.BereicheLaden());
    std::uint64_t inBereichen = 0;
    for (std::uint32_t b = 0; b < daten.Bereiche().Anzahl(); ++b) inBereichen += daten.Bereiche()[b].SatzAnzahl;
    EXPECT_EQ(inBereichen, saetze);
    for (const std::string& name : signale) {
      signale::GraphClass k(true, &daten, false, false, false, false, 15, name, 0, 0, 0, 0);
      EXPECT_TRUE(k.IniLaden(fenster + name + ".INI")) << name;
      EXPECT_EQ(k.DateiSatzAnzahl(), saetze) << name;
    }
  }
  EXPECT_NE(Protokoll().find("+++ Start recording", eigeneZeilen_), std::string::npos);
  EXPECT_EQ(weg_.Fehler(), 0);
}

const VollFall kVollFaelle[] = {
    {"EthernetPermanent", 0, aufzeichnung::ModusZyklusgenauPermanent, 2, false},
    {"EthernetDynamisch", 0, aufzeichnung::ModusZyklusgenauDynamisch, 2, false},
    {"NetLinkPermanent", 2, aufzeichnung::ModusZyklusgenauPermanent, 2, false},
    {"NetLinkDynamisch", 2, aufzeichnung::ModusZyklusgenauDynamisch, 2, false},
    {"NetLinkProPermanent", 1, aufzeichnung::ModusZyklusgenauPermanent, 2, false},
    {"NetLinkProDynamisch", 1, aufzeichnung::ModusZyklusgenauDynamisch, 2, false},
    {"PcAdapterPermanent", 3, aufzeichnung::ModusZyklusgenauPermanent, 20, false},
    {"PcAdapterDynamisch", 3, aufzeichnung::ModusZyklusgenauDynamisch, 20, false},
    {"EthernetPermanentOhneKasten", 0, aufzeichnung::ModusZyklusgenauPermanent, 2, true},
    {"NetLinkDynamischOhneKasten", 2, aufzeichnung::ModusZyklusgenauDynamisch, 2, true},
};
INSTANTIATE_TEST_SUITE_P(Zyklusgenau, SkriptZyklusgenauVollTest, ::testing::ValuesIn(kVollFaelle),
                         [](const ::testing::TestParamInfo<VollFall>& i) { return std::string(i.param.name); });

// SIGTERM while a cycle-exact recording (mode 1 or 2) of the test controller runs, over Ethernet,
// the serial PC adapter at 38400 and 19200 baud, the NetLink and the NetLink PRO. The controller
// runs its cycle only when the test asks; its OB1 counts its cycles in MW 0, copies the counter's
// low byte to MB 2 and its lowest bit to M 3.0. The test runs cycles no faster than the program
// stores them, so the controller's rings never run over, until the value files hold samples of
// two data blocks (mode 1) or 30 samples (mode 2); then it runs a few cycles more, a different
// number each time (over the serial adapter each answer also comes a little later each time), so
// that the signal meets the read cycle at ever other points, and sends SIGTERM at once. (The
// answers come at most 111 ms late: at about 150 ms for each answer the stop's restore over the
// serial line outlasts the program's end limit.) The program
// ends normally within its end limit, the controller's OB1 is its own byte for byte, no generated
// block is left, no half-written file stays behind, the adapter counts no protocol error, and the
// value files hold every sample handed over before the signal once and in order, the counter on by
// one from sample to sample. ZANTRO_SIGTERMS sets the number of runs of each case (2 unless set).
struct ZyklusgenauSigtermFall {
  const char* name;
  std::uint32_t modus;
  std::size_t zugang;  // aufzeichnungstest::kZugaenge
  std::uint32_t baud;
};
void PrintTo(const ZyklusgenauSigtermFall& f, std::ostream* os) { *os << f.name; }
class SkriptZyklusgenauSigtermTest : public SkriptProgrammTest,
                                     public ::testing::WithParamInterface<ZyklusgenauSigtermFall> {
 protected:
  static int Laeufe() {
    const char* n = std::getenv("ZANTRO_SIGTERMS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 2;
  }
  // The records of a value file of `fenster` (`name`.GRA) as they stand on disk.
  static std::vector<signale::GraSatz> Saetze(const std::string& fenster, const std::string& name) {
    std::vector<signale::GraSatz> saetze;
    if (!fs::exists(fenster + name + ".GRA")) return saetze;
    signale::GraLeser l(fenster + name + ".GRA");
    for (std::uint32_t i = 0; i < l.SatzAnzahl(); ++i) {
      signale::GraSatz s{};
      if (!l.SatzLesen(i, s)) break;
      saetze.push_back(s);
    }
    return saetze;
  }
};

TEST_P(SkriptZyklusgenauSigtermTest, EndetSauberUndLaesstSteuerungUndWerteHeil) {
  const ZyklusgenauSigtermFall& fall = GetParam();
  const aufzeichnungstest::Zugang& zugang = aufzeichnungstest::kZugaenge[fall.zugang];
  const bool direkt = zugang.emulator == nullptr;
  const bool permanent = fall.modus == aufzeichnung::ModusZyklusgenauPermanent;
  if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || (!direkt && !mpitest::ProgrammDa(zugang.emulator))) {
    UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
  }
  // Over Ethernet the program reaches the controller on port 102 of an address of its own.
  const std::string ip = direkt ? s7test::EigeneAdresse() : std::string("127.0.0.1");
  if (direkt && !s7test::Port102Offen(ip)) {
    UEBERSPRINGEN_ODER_SCHEITERN("port 102 on " + ip + " cannot be opened (" + s7test::kPort102Hinweis + ")");
  }
  // The test's own connection beside the program's, over Ethernet: the controller gets its OB1,
  // and the test looks at its program after each run.
  EigeneSteuerung s;
  ASSERT_NO_FATAL_FAILURE(SteuerungStarten(s, ip, direkt,
                                           "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nL MB 1\n"
                                           "T MB 2\nU M 1.0\n= M 3.0\nEND_ORGANIZATION_BLOCK\n"));
  mpitest::Peer& steuerung = s.prozess;
  plc::VerbindungClass* eigen = s.v.get();
  const aufzeichnung::Mc7Block& vorherOB1 = s.vorherOB1;
  const aufzeichnungstest::BausteinListe& vorherListe = s.vorherListe;
  eigen->VerbindungAbbauen();
  std::uint64_t zyklen = 0;  // the cycles the controller has run
  auto zyklenLaufen = [&](int n) {
    const std::string antwort = steuerung.Befehl("ZYKLUS " + std::to_string(n));
    if (antwort.rfind("ZYKLEN ", 0) != 0) return false;
    zyklen = std::stoull(antwort.substr(7));
    return true;
  };

  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[VARS]\r\niAufzeichnungsBuffer=10\r\n");
  plc::VerbindungsTabelleLeeren();
  fs::create_directories(plc::VerbindungsOrdner());
  const int i = plc::NeueVerbindungAnlegen("Controller", zugang.typ);
  aufzeichnungstest::Zugangsweg weg;
  ASSERT_TRUE(weg.Einrichten(zugang, steuerung.Port(), plc::VerbindungsTabelle[i], umgebung.Ordner(), fall.baud));
  plc::VerbindungsTabelle[i].ipAdresse = ip;
  ASSERT_TRUE(plc::NeueVerbindungSpeichern(plc::VerbindungsTabelle[i]));
  const std::uint32_t id = plc::VerbindungsTabelle[i].connectionId;
  plc::VerbindungsTabelleLeeren();
  Projekt(id, fall.modus, {"MW0", "MB2", "M3.0"});
  // Small rings: every cycle sampled, the blocks numbered from 10, data blocks (mode 1) or a ring
  // (mode 2) of 100 bytes; mode 1 takes three data blocks of 22 samples each.
  const std::string initCrv = projekt_ + "INIT/Kurvenfenster.crv";
  for (auto [schluessel, wert] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Interval", "0"}, {"iFCSuchStart", "10"}, {"iDBSuchStart", "10"}, {"iSizeRingSpeicherDBMode2", "100"},
           {"iAnzahlRingSpeicher", "3"}}) {
    platform::ProfilSchreiben("INIT", schluessel, wert, initCrv);
  }
  constexpr std::uint64_t kSaetzeProDB = 22;
  // The controller runs ahead of what the value files hold by less than its rings take (mode 1:
  // 66 samples in three data blocks, mode 2: 71 records).
  constexpr std::uint64_t kVorlauf = 40;

  // A run that fails is counted and the next one goes on, so that a run of many tells how often.
  int sauber = 0;
  auto fehlschlaege = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
  for (int lauf = 0; lauf < Laeufe(); ++lauf) {
    SCOPED_TRACE("run " + std::to_string(lauf + 1));
    const int fehlschlaegeVorher = fehlschlaege();
    const int fehlerVorher = weg.Fehler();
    fs::remove(umgebung.Pfad("Error-protocol.txt"));
    if (zugang.typ == plc::WegS7RS232) {
      ASSERT_EQ(weg.Befehl("LANGSAM 0"), "OK LANGSAM 0");
    }
    const std::set<std::string> alte = Fenster();
    Starten();
    const std::string fenster = AufzeichnendesFenster(alte);
    ASSERT_FALSE(fenster.empty());
    // Cycles while the value files fill: before their first records one every 50 ms at most (the
    // read cycle sets its start bits after the window went active), then no further ahead of the
    // last stored counter than the rings take.
    QElapsedTimer uhr;
    uhr.start();
    const std::uint64_t zyklenVorher = zyklen;
    const std::size_t ziel = permanent ? 2 * kSaetzeProDB - 4 : 30;
    std::size_t gespeichert = 0;
    ASSERT_TRUE(WartenBis(
        [&] {
          const std::vector<signale::GraSatz> mw = Saetze(fenster, "MW0");
          gespeichert = mw.size();
          if (gespeichert >= ziel) return true;
          const bool weiter =
              mw.empty() ? zyklen < zyklenVorher + kVorlauf + static_cast<std::uint64_t>(uhr.elapsed()) / 50
                         : (zyklen & 0xFFFF) < std::uint64_t{mw.back().wert} + kVorlauf;
          return weiter && !zyklenLaufen(1);
        },
        60000))
        << "stored " << gespeichert << " after " << zyklen - zyklenVorher << " cycles\n"
        << Protokoll();
    // Handed over before the signal: the whole data blocks behind the records on disk (mode 1),
    // the records on disk (mode 2).
    const std::size_t uebergeben = permanent ? (gespeichert + kSaetzeProDB - 1) / kSaetzeProDB * kSaetzeProDB : gespeichert;
    // The moment of the signal: a few cycles more, and over the serial adapter answers that come
    // a little later each run.
    if (zugang.typ == plc::WegS7RS232) {
      const std::string langsam = "LANGSAM " + std::to_string(lauf * 37 % 148);
      ASSERT_EQ(weg.Befehl(langsam), "OK " + langsam);
    }
    const int mehr = (lauf * 7 + static_cast<int>(fall.zugang) * 5) % 23;
    if (mehr > 0) {
      ASSERT_TRUE(zyklenLaufen(mehr));
    }
    BeendenUndPruefen();
    EXPECT_NE(Protokoll().find("+++ Start recording"), std::string::npos) << Protokoll();
    // A read that the end cut short is no failure: no box (in quiet mode its line) names a block
    // that could not be read.
    const std::string text = core::SprachText(1587);
    EXPECT_EQ(Protokoll().find(text.substr(text.find("%s") + 2)), std::string::npos) << Protokoll();
    EXPECT_EQ(weg.Fehler() - fehlerVorher, 0) << "protocol errors the emulated adapter counted";
    // The controller's program as before.
    ASSERT_TRUE(eigen->VerbindungAufbauen(true, true, 1));
    EXPECT_EQ(aufzeichnungstest::OB1Hochladen(*eigen), vorherOB1);
    EXPECT_EQ(aufzeichnungstest::BausteineAuflisten(*eigen), vorherListe);
    eigen->VerbindungAbbauen();
    EXPECT_FALSE(fs::exists(aufzeichnung::MC7SicherungsPfad(projekt_)));
    for (const auto& e : fs::recursive_directory_iterator(umgebung.Ordner())) {
      EXPECT_NE(e.path().extension(), ".new") << e.path();
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    // Every sample handed over is stored, once and in order: MW 0 on by one from sample to
    // sample, MB 2 and M 3.0 of the same cycle, and no more than the controller has run.
    const std::vector<signale::GraSatz> mw = Saetze(fenster, "MW0"), mb = Saetze(fenster, "MB2"),
                                        m = Saetze(fenster, "M3.0");
    std::fprintf(stderr, "handed over %zu, stored %zu, cycles %llu\n", uebergeben, mw.size(),
                 static_cast<unsigned long long>(zyklen - zyklenVorher));
    ASSERT_GE(mw.size(), uebergeben);
    ASSERT_EQ(mb.size(), mw.size());
    ASSERT_EQ(m.size(), mw.size());
    EXPECT_LE(mw.size(), zyklen - zyklenVorher);
    for (std::size_t k = 0; k < mw.size(); ++k) {
      if (k > 0) {
        EXPECT_EQ(mw[k].wert, (mw[k - 1].wert + 1) & 0xFFFF) << "sample " << k;
      }
      EXPECT_EQ(mb[k].wert, mw[k].wert & 0xFF) << "sample " << k;
      EXPECT_EQ(m[k].wert, mw[k].wert & 1) << "sample " << k;
      EXPECT_EQ(mb[k].sekunden, mw[k].sekunden) << "sample " << k;
      EXPECT_EQ(mb[k].millisekunden, mw[k].millisekunden) << "sample " << k;
    }
    if (fehlschlaege() == fehlschlaegeVorher) ++sauber;
  }
  std::fprintf(stderr, "%s: %d of %d runs clean\n", fall.name, sauber, Laeufe());
  weg.Beenden();
  steuerung.Beenden();
}

const ZyklusgenauSigtermFall kZyklusgenauSigtermFaelle[] = {
    {"PermanentEthernet", aufzeichnung::ModusZyklusgenauPermanent, 0, 38400},
    {"DynamischEthernet", aufzeichnung::ModusZyklusgenauDynamisch, 0, 38400},
    {"PermanentPcAdapter38400", aufzeichnung::ModusZyklusgenauPermanent, 3, 38400},
    {"DynamischPcAdapter38400", aufzeichnung::ModusZyklusgenauDynamisch, 3, 38400},
    {"PermanentPcAdapter19200", aufzeichnung::ModusZyklusgenauPermanent, 3, 19200},
    {"DynamischPcAdapter19200", aufzeichnung::ModusZyklusgenauDynamisch, 3, 19200},
    {"PermanentNetLink", aufzeichnung::ModusZyklusgenauPermanent, 2, 38400},
    {"DynamischNetLink", aufzeichnung::ModusZyklusgenauDynamisch, 2, 38400},
    {"PermanentNetLinkPro", aufzeichnung::ModusZyklusgenauPermanent, 1, 38400},
    {"DynamischNetLinkPro", aufzeichnung::ModusZyklusgenauDynamisch, 1, 38400},
};
INSTANTIATE_TEST_SUITE_P(Zyklusgenau, SkriptZyklusgenauSigtermTest, ::testing::ValuesIn(kZyklusgenauSigtermFaelle),
                         [](const ::testing::TestParamInfo<ZyklusgenauSigtermFall>& i) {
                           return std::string(i.param.name);
                         });

// A pending offline recording in the test controller, fetched by the program over the serial PC
// adapter at 38400 baud (window INIT, signals MW10 and MW12, VARS DB100, ring blocks from DB101).
class SkriptOfflineTest : public SkriptProgrammTest {
 protected:
  // The controller with `ringe` ring blocks of `ringBytes` holding records 1..`saetze`, the
  // recording's OB1 loaded, the adapter before it, the window's marks of the pending recording.
  void SetUp() override {
    SkriptProgrammTest::SetUp();
    if (IsSkipped()) return;
    if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || !mpitest::ProgrammDa(ZANTRO_PCADAPTER)) {
      UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    }
  }
  void OfflineVorbereiten(std::uint16_t ringBytes, std::uint16_t ringe, std::uint16_t saetze) {
    fs::create_directories(umgebung.Pfad("steuerung/"));
    ASSERT_TRUE(steuerung.Starten(umgebung.Pfad("steuerung/")));
    ASSERT_NO_FATAL_FAILURE(aufzeichnungstest::OfflineRingFuellen(steuerung.Port(), ringBytes, ringe, saetze));
    ASSERT_TRUE(adapter.Starten({ZANTRO_PCADAPTER, "--port", std::to_string(steuerung.Port()), "--baud", "38400"}));

    plc::VerbindungsTabelleLeeren();
    fs::create_directories(plc::VerbindungsOrdner());
    const int i = plc::NeueVerbindungAnlegen("Controller", plc::WegS7RS232);
    plc::VerbindungsDaten& s = plc::VerbindungsTabelle[i];
    SeriellerAdapter(s);
    ASSERT_TRUE(plc::NeueVerbindungSpeichern(s));
    const std::uint32_t id = s.connectionId;
    plc::VerbindungsTabelleLeeren();
    testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=" + adapter.Pty() + "\r\n");
    Projekt(id, 3, {"MW10", "MW12"});
    fenster = projekt_ + "INIT/";
    crv = fenster + "Kurvenfenster.crv";
    const std::string bytes = std::to_string(ringBytes), anzahl = std::to_string(ringe);
    for (auto [schluessel, wert] : std::initializer_list<std::pair<const char*, const char*>>{
             {"OfflineAufzeichnungAktiv", "1"}, {"OfflineAufzeichnungVarDB", "100"},
             {"OfflineAufzeichnungSizeDB", bytes.c_str()}, {"iAnzahlRingSpeicherOfflineAufzeichnung", anzahl.c_str()}}) {
      platform::ProfilSchreiben("INIT", schluessel, wert, crv);
    }
    for (std::uint16_t k = 0; k < ringe; ++k) {
      platform::ProfilSchreiben("INIT", ("RingSpeicherDB" + std::to_string(k)).c_str(), std::to_string(101 + k).c_str(),
                                crv);
    }
    ASSERT_NO_FATAL_FAILURE(aufzeichnungstest::OfflineProgrammLaden(steuerung.Port(), projekt_, umgebung.Pfad("patch/")));
    core::LetzteEinstellungSchreiben("OfflineAufzeichnungPrj", projektDatei_);
    core::LetzteEinstellungSchreiben("OfflineAufzeichnungFenster", crv);
  }
  void TearDown() override {
    SkriptProgrammTest::TearDown();
    adapter.Beenden();
    steuerung.Beenden();
  }

  bool Offen() { return platform::ProfilLesen("INIT", "OfflineAufzeichnungAktiv", "", 10, crv) == std::string("1"); }
  std::uintmax_t Groesse() { return fs::exists(fenster + "MW10.GRA") ? fs::file_size(fenster + "MW10.GRA") : 0; }

  // Both value files hold records 1..`saetze` of the controller, each once, times rising.
  void AllesEinmalPruefen(std::uint32_t saetze) {
    for (std::uint32_t k = 0; k < 2; ++k) {
      signale::GraScanner scanner(fenster + (k == 0 ? "MW10.GRA" : "MW12.GRA"));
      const signale::GraSaetze r = scanner.Lesen(0, static_cast<std::uint32_t>(scanner.SatzAnzahl()));
      std::vector<std::uint32_t> werte, erwartet;
      std::uint64_t vorher = 0;
      int rueckwaerts = 0;
      for (std::uint32_t j = 0; j < r.Anzahl(); ++j) {
        if (r.Pause(j)) continue;
        const std::uint64_t zeit = std::uint64_t{r.Sekunden(j)} * 1000 + r.Millisekunden(j);
        if (zeit <= vorher && ++rueckwaerts <= 3) ADD_FAILURE() << "record " << j << " of signal " << k << " not later";
        vorher = zeit;
        werte.push_back(r.Wert(j));
      }
      for (std::uint32_t n = 1; n <= saetze; ++n) erwartet.push_back(10 * n + k);
      EXPECT_EQ(werte.size(), erwartet.size()) << "signal " << k;
      EXPECT_TRUE(werte == erwartet) << "signal " << k << ": the records are not 1.." << saetze << " once each";
    }
  }

  aufzeichnungstest::Steuerungsprozess steuerung;
  mpitest::Peer adapter;
  std::string fenster, crv;
};

// The controller holds 52 records in two ring blocks, each answer of the adapter comes late: the
// fetch lasts several seconds. SIGTERM once the first records are stored ends the program normally
// within 2 s, the fetch given up between two ring reads. The next start fetches the rest: every
// record once, times rising, the values the controller's program recorded. With `volleFestplatte`
// the value files take nothing while the first start fetches, and SIGTERM comes once a write was
// refused: nothing read then counts as fetched, and the next start, with room on the disk,
// fetches every record.
class SkriptAbholenTest : public SkriptOfflineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SkriptAbholenTest, SigtermWaehrendDesAbholensUndDerNaechsteStartHoltDenRest) {
  const bool volleFestplatte = GetParam();
  ASSERT_NO_FATAL_FAILURE(OfflineVorbereiten(aufzeichnungstest::kRingBytes, 2, 52));
  // Each answer of the adapter comes late: the fetch of the two ring blocks lasts several seconds.
  ASSERT_EQ(adapter.Befehl("LANGSAM 200"), "OK LANGSAM 200");
  if (volleFestplatte) {
    Naehte("abholen=1\nschreiben=0\nbericht=" + BerichtPfad() + "\n");
  } else {
    Naehte("abholen=1\n");
  }
  Starten({});
  if (volleFestplatte) {
    ASSERT_TRUE(WartenBis([&] { return !testhilfe::DateiLesen(BerichtPfad()).empty(); }, 60000)) << Protokoll();
  } else {
    ASSERT_TRUE(WartenBis([&] { return Groesse() > 0; }, 60000)) << Protokoll();
  }
  ASSERT_TRUE(Offen()) << "the fetch ended before the test could interrupt it";
  BeendenUndPruefen(testhilfe::Zeitgrenze(2000));
  EXPECT_TRUE(Offen());
  const auto teil = Groesse();
  EXPECT_EQ(teil % 10, 0u);
  EXPECT_LT(teil, 52u * 10u);

  ASSERT_EQ(adapter.Befehl("LANGSAM 0"), "OK LANGSAM 0");
  Naehte("abholen=1\n");
  Starten({});
  ASSERT_TRUE(WartenBis([&] { return !Offen(); }, 60000)) << Protokoll();
  BeendenUndPruefen();
  AllesEinmalPruefen(52);
}

INSTANTIATE_TEST_SUITE_P(Platte, SkriptAbholenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "VolleFestplatte" : "MitPlatz");
                         });

// A ring as a 10 ms offline recording over a few minutes fills it: three ring blocks of 8,000
// bytes, 1,713 records, fetched at 38400 baud as the adapter's line takes them, with no delay of
// its own: the fetch lasts well over five seconds. SIGTERM while the first ring block is read (as
// soon as the fetch stored its starting places), or in the middle of the second one (once the
// first block is stored): the program ends normally (exit 0, no emergency exit), the marks stay
// with the recording in the controller, and what the value files hold is stored with its resume
// place. The next start fetches the rest and puts the controller's program back: records
// 1..1,713 once each, times rising.
class SkriptLangesAbholenTest : public SkriptOfflineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SkriptLangesAbholenTest, SigtermWaehrendEinesLangenAbholensUndDerNaechsteStartHoltDenRest) {
  const bool ersterBlock = GetParam();
  constexpr std::uint16_t kRing = 8000, kRinge = 3, kSaetze = 3 * (8000 / aufzeichnungstest::kSatz);
  static_assert(kSaetze == 1713);
  ASSERT_NO_FATAL_FAILURE(OfflineVorbereiten(kRing, kRinge, kSaetze));
  Naehte("abholen=1\n");
  Starten({});
  if (ersterBlock) {
    ASSERT_TRUE(WartenBis([&] { return aufzeichnung::AbholSaetzeLesen(crv).has_value(); }, 120000)) << Protokoll();
  } else {
    ASSERT_TRUE(WartenBis([&] { return Groesse() > 0; }, 120000)) << Protokoll();
  }
  ASSERT_TRUE(Offen()) << "the fetch ended before the test could interrupt it";
  // The program's own end limit is 9 s; past it the emergency exit ends with 3.
  BeendenUndPruefen(9000);
  EXPECT_TRUE(Offen()) << "the recording stays in the controller: so do its marks";
  const auto teil = Groesse();
  EXPECT_EQ(teil % 10, 0u);
  if (!ersterBlock) {
    EXPECT_GE(teil, 571u * 10u) << "the first ring block was stored";
  }
  EXPECT_LT(teil, kSaetze * 10u);
  EXPECT_EQ(aufzeichnung::AbholSaetzeLesen(crv), std::optional<std::uint32_t>(static_cast<std::uint32_t>(teil / 10)))
      << "the value files hold what the stored places say";

  Naehte("abholen=1\n");
  Starten({});
  ASSERT_TRUE(WartenBis([&] { return !Offen(); }, 120000)) << Protokoll();
  BeendenUndPruefen();
  AllesEinmalPruefen(kSaetze);
}

INSTANTIATE_TEST_SUITE_P(Seriell, SkriptLangesAbholenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "ImErstenBlock" : "ImZweitenBlock");
                         });

}  // namespace
