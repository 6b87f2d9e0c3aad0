// The program file users install holds no test seam: none of the environment variables through
// which tests steer a program or read their own setup occurs in its bytes, and the installer of the
// seams is not linked in. The test build of the program, built from the same main routine, does
// hold them, which shows that the search finds what it looks for.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <string>

#include "TestUmgebung.h"

namespace {

std::string ProgrammDatei(const std::string& name) {
  return QCoreApplication::applicationDirPath().toStdString() + "/" + name;
}

bool Enthaelt(const std::string& bytes, const std::string& text) { return bytes.find(text) != std::string::npos; }

TEST(Programmdatei, DasInstallierteProgrammHatKeineTestnaehte) {
  const std::string programm = ProgrammDatei("Zantro-Analyzer");
  const std::string testbau = ProgrammDatei("Zantro-Analyzer-Testbau");
  if (!std::filesystem::exists(programm) || !std::filesystem::exists(testbau)) {
    UEBERSPRINGEN_ODER_SCHEITERN("the program and its test build are not built");
  }
  const std::string bytes = testhilfe::DateiLesen(programm);
  ASSERT_GT(bytes.size(), 100000u);
  for (const char* variable :
       {"ZANTRO_TESTNAEHTE", "ZANTRO_SOURCE_DIR", "ZANTRO_GOLDEN_NEU", "ZANTRO_VORLAGEN_SCHREIBEN"}) {
    EXPECT_FALSE(Enthaelt(bytes, variable)) << variable;
  }
  EXPECT_FALSE(Enthaelt(bytes, "TestNaehteInstallieren"));
  // The program folder's variable is the program's own.
  EXPECT_TRUE(Enthaelt(bytes, "ZANTRO_HOME"));

  const std::string testBytes = testhilfe::DateiLesen(testbau);
  EXPECT_TRUE(Enthaelt(testBytes, "ZANTRO_TESTNAEHTE"));
  EXPECT_TRUE(Enthaelt(testBytes, "TestNaehteInstallieren"));
}

}  // namespace
