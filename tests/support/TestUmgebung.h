#pragma once
// A temporary program folder for one test: ZANTRO_HOME and the user's config folder point into
// it, __SYSTEM is copied from the source tree's data/system, and the language is English.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <string>

namespace testhilfe {

class TestUmgebung {
 public:
  explicit TestUmgebung(bool mitSystemOrdner = true);
  ~TestUmgebung();
  // The program folder with a trailing '/'.
  const std::string& Ordner() const { return ordner_; }
  std::string Pfad(const std::string& relativ) const { return ordner_ + relativ; }

 private:
  QTemporaryDir dir_;
  std::string ordner_;
};

// The source tree (ZANTRO_SOURCE_DIR, else the tree the tests were built from) and its
// data/system folder.
std::string QuellOrdner();
std::string QuellSystemOrdner();

// Reads and writes whole files as bytes.
std::string DateiLesen(const std::string& pfad);
void DateiSchreiben(const std::string& pfad, const std::string& inhalt);

// Processes events until `bedingung` holds or `ms` have passed; whether it holds. Asynchronous
// results are waited for with it and then checked: ASSERT_TRUE(WartenBis([&] { return ...; })).
bool WartenBis(const std::function<bool()>& bedingung, int ms = 20000);

// True when the environment variable CI is set (not empty, not "0" or "false"): there every
// peer, port and tool the tests need must be present, and a test that cannot run fails.
bool ImCi();

// A fixture that gives each test its own program folder.
class ProgrammOrdnerTest : public ::testing::Test {
 protected:
  TestUmgebung umgebung;
};

}  // namespace testhilfe

// A test that cannot run here (a peer that is not installed, a port this user may not open, a tool
// that is missing): skipped with `grund` (a std::string or a text), but failed when CI is set, so
// that a run in CI never passes without having tested. Use it in a test body, SetUp or a void
// helper, like GTEST_SKIP.
#define UEBERSPRINGEN_ODER_SCHEITERN(grund)                                                      \
  do {                                                                                           \
    const std::string zantroGrund_(grund);                                                       \
    if (::testhilfe::ImCi()) GTEST_FAIL() << "cannot run here, and CI is set: " << zantroGrund_; \
    GTEST_SKIP() << zantroGrund_;                                                                \
  } while (false)
