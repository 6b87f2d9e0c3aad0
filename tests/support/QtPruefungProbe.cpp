// Must not compile: a GoogleTest test that uses Qt Test's checking macros, included the way a test
// file would include them. The ctest entry qt_pruefungen_gesperrt builds it and expects the
// compiler's refusal with the text of KeineQtPruefungen.h.
#include <gtest/gtest.h>

#include <QtTest/qtestcase.h>
#include <QtTest/qtestsystem.h>

namespace {

// Each check is named through PRUEFEN, so that this file spells no call of one itself.
#define PRUEFEN(makro, ...) makro(__VA_ARGS__)

TEST(QtPruefungProbe, QtPruefungenSindGesperrt) {
  PRUEFEN(QVERIFY, 1 + 1 == 3);
  PRUEFEN(QCOMPARE, 1 + 1, 3);
  PRUEFEN(QTRY_VERIFY, false);
}

}  // namespace
