#include "TestNaehte.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "Aufzeichnung.h"
#include "Bedingungen.h"
#include "DateiErsetzen.h"
#include "GraDatei.h"
#include "Oberflaeche.h"
#include "SkriptDlg.h"

namespace programm {

namespace {

std::optional<std::string> Text(const std::string& datei, const std::string& schluessel) {
  std::ifstream ein(datei);
  std::string zeile;
  while (std::getline(ein, zeile)) {
    if (zeile.rfind(schluessel + "=", 0) == 0) return zeile.substr(schluessel.size() + 1);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Wert(const std::string& datei, const std::string& schluessel) {
  const auto text = Text(datei, schluessel);
  if (!text) return std::nullopt;
  char* ende = nullptr;
  const unsigned long long n = std::strtoull(text->c_str(), &ende, 10);
  if (ende == text->c_str()) return std::nullopt;
  return n;
}

// Read cycles stored so far: the event check runs once after each.
std::atomic<std::uint64_t> g_zyklen{0};

// `abholen=1`: clicks the main window's note of a pending offline recording until the recorded
// window is open (the first click opens its project, the next one the window), then, once the
// window's offline panel shows the controller's state, its fetch button once.
void AbholenKlicken() {
  auto* uhr = new QTimer(qApp);
  QObject::connect(uhr, &QTimer::timeout, uhr, [uhr] {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* knopf = qobject_cast<QPushButton*>(w);
      if (knopf == nullptr || knopf->objectName() != "bOfflineAufzeichnungAbolen") continue;
      auto* zustand = knopf->parentWidget()->findChild<QLabel*>("lInhaltAktuellerZustand");
      if (!knopf->isVisible() || !knopf->isEnabled() || zustand == nullptr || zustand->text() == "?") return;
      uhr->stop();
      uhr->deleteLater();
      knopf->click();
      return;
    }
    for (QWidget* w : QApplication::allWidgets()) {
      if (w->objectName() != "PanelOfflineAufzeichnung" || !w->isVisible()) continue;
      QMouseEvent los(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
      QCoreApplication::sendEvent(w, &los);
      return;
    }
  });
  uhr->start(100);
}

}  // namespace

void TestNaehteInstallieren() {
  const char* env = std::getenv("ZANTRO_TESTNAEHTE");
  if (env == nullptr || *env == '\0') return;
  const std::string datei = env;
  aufzeichnung::AufzeichnungsHaken& h = aufzeichnung::Haken();
  h.freierSpeicher = [datei](const std::string& pfad) -> std::optional<std::uint64_t> {
    if (auto n = Wert(datei, "frei")) return n;
    return aufzeichnung::FreierSpeicher(pfad);
  };
  h.dateiGroesse = [datei](const std::string& pfad) -> std::optional<std::uint64_t> {
    if (auto n = Wert(datei, "groesse")) return n;
    return signale::DateiGroesse(pfad);
  };
  h.ereignissePruefen = [](plc::VerbindungClass& v, signale::GraphClass* kurve) {
    g_zyklen.fetch_add(1);
    aufzeichnung::EreignissePruefen(v, kurve);
  };
  signale::WertDateiSchreibGrenzeSetzen([datei](std::size_t bytes) -> std::optional<std::size_t> {
    const auto n = Wert(datei, "schreiben");
    if (!n) return std::nullopt;
    if (*n < bytes) {
      if (const auto bericht = Text(datei, "bericht")) {
        std::ofstream(*bericht, std::ios::app) << bytes << ' ' << *n << ' ' << g_zyklen.load() << '\n';
      }
    }
    return static_cast<std::size_t>(*n);
  });
  platform::SyncHakenSetzen([datei](const std::string& pfad) {
    if (const auto liste = Text(datei, "syncs")) {
      std::ofstream(*liste, std::ios::app) << (core::ProgrammEndeAngefordert() ? 1 : 0) << ' ' << pfad << '\n';
    }
    if (const auto ms = Wert(datei, "syncdauer"); ms && *ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(*ms));
    }
  });
  if (const auto ms = Wert(datei, "pruefung"); ms && *ms > 0) {
    h.speicherPruefungMs = static_cast<std::uint32_t>(*ms);
  }
  if (const auto ms = Wert(datei, "sekunde"); ms && *ms > 0 && *ms <= 1000) {
    const int sekunde = static_cast<int>(*ms);
    aufzeichnung::SkriptSekundeSetzen(sekunde);
    // The script's pauses between its steps stand for no condition: on the test's clock they
    // pass at once, after what is due on the GUI thread has run.
    aufzeichnung::SkriptWartenSetzen([](int) { QCoreApplication::processEvents(); });
  }
  if (Wert(datei, "abholen") == std::optional<std::uint64_t>(1)) AbholenKlicken();
}

}  // namespace programm
