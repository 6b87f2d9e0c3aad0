// Zantro-Analyzer: records the operands of S7 and S5 controllers over time and shows the
// recorded signals.
#include <QApplication>
#include <QMainWindow>

#include <clocale>

#include "OberflaecheGui.h"
#include "Sprachen.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Numbers in files and texts are written with the C locale whatever the desktop uses.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(core::ProgrammTitel());
  core::QtOberflaechenSeam seam;

  core::SprachPoolAnlegen();
  if (!core::SpracheLaden("English", core::kEnglish)) return 1;

  QMainWindow hauptfenster;
  hauptfenster.setWindowTitle(core::ProgrammTitel());
  hauptfenster.resize(1024, 700);
  hauptfenster.show();
  int ergebnis = QApplication::exec();
  core::SprachPoolFreigeben();
  return ergebnis;
}
