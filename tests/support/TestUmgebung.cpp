#include "TestUmgebung.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Pfade.h"
#include "Sprachen.h"

namespace testhilfe {

std::string QuellOrdner() {
  const char* quelle = std::getenv("ZANTRO_SOURCE_DIR");
  return quelle != nullptr && *quelle ? quelle : ZANTRO_SOURCE_DIR_FALLBACK;
}

bool WartenBis(const std::function<bool()>& bedingung, int ms) {
  QElapsedTimer uhr;
  uhr.start();
  // Between two looks the thread serves its events in an event loop, as the program would, and
  // sleeps in it while none come; a condition that another thread makes true is looked at again
  // at the timer's next tick.
  QEventLoop schleife;
  QTimer takt;
  takt.setTimerType(Qt::PreciseTimer);
  takt.setInterval(2);
  QObject::connect(&takt, &QTimer::timeout, &schleife, &QEventLoop::quit);
  takt.start();
  while (!bedingung()) {
    if (uhr.elapsed() > ms) return bedingung();
    schleife.exec();
    // Objects closed with deleteLater go as they would in the program's event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

int GuiTakteWaehrend(const std::function<void()>& arbeit) {
  int takte = 0;
  QTimer uhr;
  QObject::connect(&uhr, &QTimer::timeout, [&] { ++takte; });
  uhr.start(10);
  arbeit();
  return takte;
}

std::string QuellSystemOrdner() { return QuellOrdner() + "/data/system"; }

TestUmgebung::TestUmgebung(bool mitSystemOrdner) {
  ordner_ = QDir(dir_.path()).absolutePath().toStdString() + "/";
  namespace fs = std::filesystem;
  if (mitSystemOrdner) {
    fs::copy(QuellSystemOrdner(), ordner_ + "__SYSTEM", fs::copy_options::recursive);
  }
  fs::create_directories(ordner_ + "config");
  setenv("ZANTRO_HOME", ordner_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (ordner_ + "config").c_str(), 1);
  platform::ProgrammOrdnerSetzen(ordner_);
  if (mitSystemOrdner) core::SpracheLaden("English", core::kEnglish);
}

TestUmgebung::~TestUmgebung() {
  platform::ProgrammOrdnerSetzen("");
  platform::ProgrammDateiOrdnerSetzen("");
}

std::string DateiLesen(const std::string& pfad) {
  std::ifstream in(pfad, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void DateiSchreiben(const std::string& pfad, const std::string& inhalt) {
  std::ofstream out(pfad, std::ios::binary | std::ios::trunc);
  out << inhalt;
}

}  // namespace testhilfe
