// The program started in a program folder that cannot get its system folder: it says which folder
// and why, on standard error and in a box, in the language the start would have taken (German here,
// read from the system folder shipped beside the program file), and ends with a non-zero code
// without starting (no settings file, no error protocol, nothing copied). SIGTERM closes the box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "Registry.h"
#include "TestUmgebung.h"

namespace {

namespace fs = std::filesystem;

struct StartFall {
  const char* name;
  bool systemDatei;  // a file named __SYSTEM in the program folder; else the folder is read-only
};

class SystemOrdnerStartTest : public testhilfe::ProgrammOrdnerTest, public ::testing::WithParamInterface<StartFall> {};

TEST_P(SystemOrdnerStartTest, SagtWelcherOrdnerUndWarumUndStartetNicht) {
  const std::string programm = QCoreApplication::applicationDirPath().toStdString() + "/Zantro-Analyzer-Testbau";
  if (!fs::exists(programm)) UEBERSPRINGEN_ODER_SCHEITERN("the test build of the program is not built");
  platform::RegistrySchreiben("Language", "Deutsch");
  const std::string heim = umgebung.Pfad("heim/");
  fs::create_directories(heim);
  std::string ordner = heim;
  int fehlerNr = EACCES;
  if (GetParam().systemDatei) {
    testhilfe::DateiSchreiben(heim + "__SYSTEM", "");
    ordner = heim + "__SYSTEM";
    fehlerNr = ENOTDIR;
  } else {
    ASSERT_EQ(::chmod(heim.c_str(), 0555), 0);
  }
  QString befehl = QString::fromStdString(programm);
  QStringList argumente;
  // Root writes into a read-only folder anyway: the program runs without the capabilities that
  // let it, as any other user would.
  if (!GetParam().systemDatei && ::geteuid() == 0) {
    argumente = {"--bounding-set=-dac_override,-dac_read_search", "--", befehl};
    befehl = "setpriv";
  }
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZANTRO_HOME", QString::fromStdString(heim));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(befehl, argumente);
  ASSERT_TRUE(p.waitForStarted());
  const std::string erwartet = "Der Programmordner kann nicht eingerichtet werden: " + ordner + " (" +
                               std::strerror(fehlerNr) + "). Das Programm startet nicht.";
  std::string fehlerAusgabe;
  const bool gesagt = testhilfe::WartenBis(
      [&] {
        fehlerAusgabe += p.readAllStandardError().toStdString();
        return fehlerAusgabe.find(erwartet) != std::string::npos || p.state() == QProcess::NotRunning;
      },
      20000);
  EXPECT_TRUE(gesagt && fehlerAusgabe.find(erwartet) != std::string::npos) << fehlerAusgabe;
  // The box waits for its OK; a stop request closes it, and the program ends without starting.
  EXPECT_EQ(p.state(), QProcess::Running) << "no box";
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(p.exitCode(), 0);
  ::chmod(heim.c_str(), 0755);
  EXPECT_FALSE(fs::exists(heim + "Zantro-Analyzer.ini"));
  EXPECT_FALSE(fs::exists(heim + "Error-protocol.txt"));
  int eintraege = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(heim)) ++eintraege;
  EXPECT_EQ(eintraege, GetParam().systemDatei ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Start, SystemOrdnerStartTest,
                         ::testing::Values(StartFall{"DateiStattSystemordner", true},
                                           StartFall{"SchreibgeschuetzterOrdner", false}),
                         [](const ::testing::TestParamInfo<StartFall>& i) { return std::string(i.param.name); });

}  // namespace
