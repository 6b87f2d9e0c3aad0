#pragma once
// The unattended start: shown at the program's first paint when the command line holds
// "/SCRIPT". After a countdown of 10 s it opens the project named in Startup.ini, copies the
// project's template window INIT to a window named after the date and time (or, for a continuous
// recording, opens INIT itself, whose start then rolls over into a dated window), switches the
// program to quiet mode and starts the recording automatically. Cancel closes it without a run.
#include <QDialog>
#include <functional>
#include <string>

#include "AufnahmeStarten.h"

class QLabel;
class QPushButton;
class QTimer;

namespace aufzeichnung {

class TDlgScriptDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgScriptDialog(QWidget* owner);

  // One second of the countdown; at 0 the run starts.
  void Timer1Timer();
  void bAbbruchClick();
  void SkriptAusfuehren();

  int Zaehler() const { return zaehler_; }
  const StartupEinstellungen& Startup() const { return startup_; }
  const std::string& NeuerName() const { return neuerName_; }
  bool DauerAufzeichnung() const { return dauer_; }

  QLabel* lHinweis1 = nullptr;
  QLabel* lProjekt = nullptr;
  QLabel* lInhaltProjekt = nullptr;
  QLabel* lSignalfenster = nullptr;
  QLabel* lInhaltSignalfenster = nullptr;
  QLabel* lHinweis2 = nullptr;
  QLabel* lCountDown = nullptr;
  QPushButton* bAbbruch = nullptr;
  QTimer* Timer1 = nullptr;

 private:
  StartupEinstellungen startup_;
  std::string neuerName_;
  bool dauer_ = false;
  int zaehler_ = 10;
  bool gelaufen_ = false;
};

// The pauses of the run (1000 ms after the windows are closed and after the copy); tests set a
// function that does not sleep. Empty: a real sleep.
void SkriptWartenSetzen(std::function<void(int ms)> warten);

// How long one second of the countdown lasts in ms (default 1000); the test build of the program
// shortens it. Taken by each dialog when it is built.
void SkriptSekundeSetzen(int ms);

}  // namespace aufzeichnung
