// The program itself started with /SCRIPT: after its countdown it copies the project's INIT
// window, records it unattended, and stops the recording cleanly when it is sent SIGTERM.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <filesystem>
#include <functional>

#include "GraDatei.h"
#include "Kurvenfenster.h"
#include "Profil.h"
#include "Projekte.h"
#include "Registry.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "Brasko.h"
#include "Verbindungen.h"
#include "VerbindungsDialogLogik.h"

namespace {

namespace fs = std::filesystem;

bool Warten(const std::function<bool()>& bedingung, int ms) {
  QElapsedTimer uhr;
  uhr.start();
  while (!bedingung()) {
    if (uhr.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class SkriptProgrammTest : public testhilfe::ProgrammOrdnerTest {};

TEST_F(SkriptProgrammTest, ZeichnetUnbeaufsichtigtAufUndEndetSauberAufSigterm) {
  const std::string programm = QCoreApplication::applicationDirPath().toStdString() + "/Zantro-Analyzer";
  if (!fs::exists(programm)) GTEST_SKIP() << "program not built";
  // The simulator connection and a project whose INIT window has two of its signals.
  plc::VerbindungsTabelleLeeren();
  fs::create_directories(plc::VerbindungsOrdner());
  const int i = plc::NeueVerbindungAnlegen("Simulator", plc::WegS7Simulator);
  ASSERT_TRUE(plc::NeueVerbindungSpeichern(plc::VerbindungsTabelle[i]));
  const std::uint32_t id = plc::VerbindungsTabelle[i].connectionId;
  plc::VerbindungsTabelleLeeren();
  const std::string ablage = umgebung.Pfad("Projects/");
  fs::create_directories(ablage);
  std::string projektDatei;
  ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
  const std::string projekt = platform::U_FilenameVonPfadEntfernen(projektDatei);
  aufzeichnungstest::FensterMitSignalen(projekt + "INIT/", {"MW2", "MB0"}, id).reset();
  signale::ReihenfolgeSchreiben(projekt + "INIT/Kurvenfenster.crv", {"MW2", "MB0"});
  platform::ProfilSchreiben("INIT", "Interval", "100", projekt + "INIT/Kurvenfenster.crv");
  testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                            "[Startup]\r\nprj=" + projektDatei + "\r\nsignalwindow=INIT\r\n");
  platform::RegistrySchreiben("Language", "U.S. English");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZANTRO_HOME", QString::fromStdString(umgebung.Ordner()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(programm), {"/SCRIPT"});
  ASSERT_TRUE(p.waitForStarted());

  // The countdown takes 10 s; then a copy of INIT named by date and time records.
  std::string fenster;
  auto aufzeichnend = [&] {
    for (const auto& e : fs::directory_iterator(projekt)) {
      const std::string name = e.path().filename().string();
      if (!e.is_directory() || name == "INIT") continue;
      const std::string crv = e.path().string() + "/Kurvenfenster.crv";
      if (platform::ProfilLesen("RECORDING", "Aktiv", "", 10, crv) == std::string("1")) {
        fenster = e.path().string() + "/";
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(Warten(aufzeichnend, 40000)) << testhilfe::DateiLesen(umgebung.Pfad("Error-protocol.txt"));
  Warten([] { return false; }, 1500);  // some samples

  p.terminate();  // SIGTERM
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, fenster + "Kurvenfenster.crv"), "0")
      << "the recording was stopped in order";
  for (const char* op : {"MW2", "MB0"}) {
    signale::GraLeser l(fenster + op + ".GRA");
    EXPECT_GE(l.SatzAnzahl(), 5u) << op;
  }
  EXPECT_TRUE(fs::exists(fenster + "bereiche.dat"));
  const std::string protokoll = testhilfe::DateiLesen(umgebung.Pfad("Error-protocol.txt"));
  EXPECT_NE(protokoll.find("+++ Start recording"), std::string::npos) << protokoll;
  EXPECT_NE(protokoll.find("PRG BEENDET-NORMAL"), std::string::npos) << protokoll;
  // INIT itself kept no values.
  EXPECT_FALSE(fs::exists(projekt + "INIT/MW2.GRA") && fs::file_size(projekt + "INIT/MW2.GRA") > 0);
}

}  // namespace
