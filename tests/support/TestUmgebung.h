#pragma once
// A temporary program folder for one test: ZANTRO_HOME and the user's config folder point into
// it, __SYSTEM is copied from the source tree's data/system, and the language is English.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <string>

#include "Ueberspringen.h"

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

// Runs `arbeit` on the calling (GUI) thread while a timer ticks every 10 ms; how often it ticked.
// Work that waits beside the GUI thread lets it tick on: EXPECT_GT(GuiTakteWaehrend(...), 10).
int GuiTakteWaehrend(const std::function<void()>& arbeit);

// A fixture that gives each test its own program folder.
class ProgrammOrdnerTest : public ::testing::Test {
 protected:
  TestUmgebung umgebung;
};

}  // namespace testhilfe
