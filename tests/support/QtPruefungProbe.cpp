// Must not compile: a GoogleTest test that uses Qt Test's checking macros, included the way a test
// file would include them. The ctest entry qt_pruefungen_gesperrt builds it and expects the
// compiler's refusal with the text of KeineQtPruefungen.h.
#include <gtest/gtest.h>

#include <QtTest/qtestcase.h>
#include <QtTest/qtestsystem.h>

namespace {

TEST(QtPruefungProbe, QtPruefungenSindGesperrt) {
  QVERIFY(1 + 1 == 3);
  QCOMPARE(1 + 1, 3);
  QTRY_VERIFY(false);
}

}  // namespace
