// Zantro-Analyzer: records the operands of S7 and S5 controllers over time and shows the
// recorded signals.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "Brasko.h"
#include "KomuThread.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "OberflaecheGui.h"
#include "ProgrammAnbindungGui.h"
#include "Programmstart.h"
#include "Protokoll.h"
#include "Registry.h"
#include "Sprachen.h"
#ifdef ZANTRO_TESTBAU
#include "TestNaehte.h"
#endif

namespace {

// SIGTERM and SIGINT only write a byte here; the GUI thread reads it and closes the program the
// way closing its window does.
int g_beendenRohr[2] = {-1, -1};

void BeendenSignal(int) {
  char b = 1;
  [[maybe_unused]] auto n = ::write(g_beendenRohr[1], &b, 1);
}

std::atomic<bool> g_absturzGemeldet{false};

// A crash still leaves "PRG BEENDET-ERROR-ABNORMAL" where the system lets us: the log line is
// written from the handler as a last attempt, with an alarm that ends the process should the
// attempt hang, and the signal then ends the process as it would have.
void AbsturzSignal(int signal) {
  std::signal(signal, SIG_DFL);
  if (!g_absturzGemeldet.exchange(true)) {
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(2);
    core::NormalesEndeSetzen(false);
    core::ProgrammEndeProtokollieren();
  }
  std::raise(signal);
}

void SignaleEinrichten() {
  if (::pipe2(g_beendenRohr, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction sa {};
    sa.sa_handler = BeendenSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
  }
}

void AbsturzSignaleEinrichten() {
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, AbsturzSignal);
}

// A stop request that is not through after this long ends the process the hard way, so that
// a service manager never has to kill it: the log then says the end was abnormal.
constexpr int kBeendenFristMs = 9000;

void NotfallEnde() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kBeendenFristMs));
    core::NormalesEndeSetzen(false);
    core::FehlerProtokoll("Program did not end within the time allowed after a stop request.");
    core::ProgrammEndeProtokollieren();
    std::_Exit(3);
  }).detach();
}

// SIGTERM or SIGINT: every box still open counts as Cancel or No, every nested event loop
// (modal boxes, waits for a worker) returns, so whatever runs in them - a stop of a recording,
// a connection attempt - finishes or gives up once. The ordered close then runs in main(), from
// the outermost level, never inside another step.
void SystemBeenden() {
  if (core::ProgrammEndeAngefordert()) return;
  core::ProgrammEndeAnfordern();
  NotfallEnde();
  QCoreApplication::exit(core::HauptForm() != nullptr ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  SignaleEinrichten();
  QApplication app(argc, argv);
  // Numbers in files and texts are written with the C locale whatever the desktop uses.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(core::ProgrammTitel());
  QApplication::setQuitOnLastWindowClosed(true);
  core::QtOberflaechenSeam seam;

  QSocketNotifier* beenden = nullptr;
  if (g_beendenRohr[0] >= 0) {
    beenden = new QSocketNotifier(g_beendenRohr[0], QSocketNotifier::Read, &app);
    QObject::connect(beenden, &QSocketNotifier::activated, &app, [] {
      char puffer[16];
      while (::read(g_beendenRohr[0], puffer, sizeof puffer) > 0) {
      }
      SystemBeenden();
    });
  }

  try {
    // A new program folder gets the system folder shipped with the program before any text is read.
    // Without one nothing can start: the user is told which folder failed and why, in a box and on
    // standard error, in the language the start would have taken.
    core::SprachPoolAnlegen();
    if (core::EinrichtFehler fehler; !core::SystemOrdnerEinrichten(&fehler)) {
      const std::string text = core::EinrichtFehlerText(fehler, core::SprachWunsch());
      std::fprintf(stderr, "%s: %s\n", core::ProgrammTitel(), text.c_str());
      std::fflush(stderr);
      QMessageBox box(QMessageBox::Critical, core::ProgrammTitel(), QString::fromStdString(text), QMessageBox::Ok);
      box.exec();
      core::SprachPoolFreigeben();
      return 4;
    }

    // The one-shot language choice of the registry; it is blanked only once this process is the
    // running instance, so a second start never uses it up.
    std::string registrySprache;
    bool registryGelesen = platform::RegistryLesen("Language", registrySprache);
    bool spracheAusRegistry = false;
    if (int id = core::SprachIdAusRegistryWert(registrySprache); id != 0) {
      spracheAusRegistry = core::SpracheLaden(core::SprachDateiName(id), id);
    }
    if (!spracheAusRegistry && !core::SpracheLaden("English", core::kEnglish)) {
      core::SprachPoolFreigeben();
      return 1;
    }

    core::EinzelInstanz instanz(core::EinzelInstanzPfad());
    if (!instanz.Erwerben()) {
      core::FehlerProtokollStummSetzen(true);
      std::string text = core::SprachText(1634);
      std::fprintf(stderr, "%s: %s\n", core::ProgrammTitel(), text.c_str());
      std::fflush(stderr);
      QMessageBox box(QMessageBox::Information, core::ProgrammTitel(), QString::fromStdString(text),
                      QMessageBox::Ok);
      box.exec();
      core::SprachPoolFreigeben();
      return 2;
    }
    if (registryGelesen && core::RegistrySpracheGilt(registrySprache)) {
      platform::RegistrySchreiben("Language", " ");
    }

    if (platform::U_10() != 0) {
      QMessageBox::critical(nullptr, core::ProgrammTitel(),
                            QString::fromUtf8("Fehler: Das Betriebsystem wurde nicht erkannt.\n\n"
                                              "Error: Unknown Operating System."));
      return 1;
    }

    std::atexit(core::ProgrammEndeProtokollieren);
    AbsturzSignaleEinrichten();

    // The main window's hooks into the subsystems and the signal windows' recording part.
    programm::ProgrammAnbinden();
    aufzeichnung::KomuThreadVorrangSetzen(true);
#ifdef ZANTRO_TESTBAU
    // Only the test build that the end-to-end tests start has these seams.
    programm::TestNaehteInstallieren();
#endif

    int ergebnis = 0;
    {
      core::THauptForm hauptfenster(signale::KurvenfensterFabrik(), spracheAusRegistry);
      hauptfenster.show();
      ergebnis = QApplication::exec();
      // A stop request left the event loop: recordings are stopped and the window closes in
      // order. An exit without the window's close (should not happen) still stops the threads.
      if (!hauptfenster.Geschlossen()) hauptfenster.SystemBeenden();
      if (!hauptfenster.Geschlossen()) hauptfenster.close();
    }
    core::SprachPoolFreigeben();
    return ergebnis;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, core::ProgrammTitel(), QString::fromUtf8(e.what()));
    return 1;
  }
}
