// The main of the test programs that need a real X server: keyboard focus and key delivery (a
// click that gives the focus, the active window taking the keys) exist only there, not on the
// offscreen platform. The program starts an Xvfb of its own on a free display (Xvfb picks the
// number and reports it through -displayfd), runs its tests on the xcb platform and ends the server
// afterwards. Without Xvfb the tests run offscreen and XServerFehlt() tells them so: they skip, or
// fail when CI is set.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <poll.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "XServer.h"

extern char** environ;

namespace {

std::string& Fehlergrund() {
  static std::string grund;
  return grund;
}

// Starts Xvfb and returns its process id (-1 on failure) and the display name.
pid_t XvfbStarten(std::string& anzeige) {
  int rohr[2];
  if (::pipe(rohr) != 0) return -1;
  std::vector<std::string> argumente = {"Xvfb", "-displayfd", std::to_string(rohr[1]), "-screen", "0",
                                        "1280x1024x24", "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : argumente) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int r = ::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ);
  ::close(rohr[1]);
  if (r != 0) {
    ::close(rohr[0]);
    Fehlergrund() = "Xvfb is not installed (Debian package xvfb)";
    return -1;
  }
  // Xvfb writes the display number and a newline once it accepts connections.
  std::string zahl;
  pollfd p{rohr[0], POLLIN, 0};
  while (::poll(&p, 1, 20000) > 0) {
    char c = 0;
    if (::read(rohr[0], &c, 1) != 1 || c == '\n') break;
    zahl += c;
  }
  ::close(rohr[0]);
  if (zahl.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    Fehlergrund() = "Xvfb did not report a display";
    return -1;
  }
  anzeige = ":" + zahl;
  return pid;
}

}  // namespace

namespace testhilfe {
const std::string& XServerFehlt() { return Fehlergrund(); }
}  // namespace testhilfe

// On the xcb platform Qt reaches the session bus (the accessibility bridge asks for it), and
// libdbus keeps a buffer of its own for the life of the process: LeakSanitizer, which the
// sanitized test builds run at exit, is told that this one is not the program's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  std::string anzeige;
  const pid_t xvfb = XvfbStarten(anzeige);
  if (xvfb > 0) {
    setenv("DISPLAY", anzeige.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // As in the offscreen tests' main: Qt's own settings go to a folder of this run.
  QTemporaryDir qtEinstellungen;
  if (qtEinstellungen.isValid()) {
    setenv("XDG_CONFIG_HOME", QDir(qtEinstellungen.path()).absolutePath().toLocal8Bit().constData(), 1);
    QSettings festlegen(QSettings::UserScope, QStringLiteral("QtProject"));
  }
  int ergebnis = 1;
  {
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ergebnis = RUN_ALL_TESTS();
  }
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }
  return ergebnis;
}
