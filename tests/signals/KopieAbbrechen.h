#pragma once
// A long copy that the user cancels (window tests): the copy in pieces (platform::StueckweiseKopieren)
// stands before its `stueck`-th piece until the GUI thread has pressed Cancel in the progress window
// that is then the active modal window; then it goes on and looks at the request to give up. Both
// sides wait on conditions only. Without a Cancel button the copy is let go at once, so that a test
// of a window without one fails instead of hanging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "DateiErsetzen.h"
#include "KleineDialogeDlg.h"
#include "TestUmgebung.h"

namespace signaltest {

class KopieAbbrechen {
 public:
  explicit KopieAbbrechen(int stueck) {
    platform::KopierStueckHakenSetzen([this, stueck] {
      std::unique_lock<std::mutex> l(m_);
      if (++stuecke_ != stueck) return;
      angehalten_ = true;
      // The bound only keeps a broken test from hanging: the GUI thread answers within ms.
      cv_.wait_for(l, std::chrono::seconds(30), [this] { return weiter_; });
    });
    takt_.setInterval(5);
    QObject::connect(&takt_, &QTimer::timeout, [this] {
      {
        std::lock_guard<std::mutex> l(m_);
        if (!angehalten_ || weiter_) return;
      }
      // The copy stands between two pieces; the GUI thread runs meanwhile.
      if (beimAnhalten) beimAnhalten();
      auto* fortschritt = qobject_cast<core::TDlgFortschrittForm*>(QApplication::activeModalWidget());
      auto* knopf = fortschritt ? fortschritt->findChild<QPushButton*>("bAbbrechen") : nullptr;
      if (knopf && knopf->isVisible() && knopf->isEnabled()) {
        QTest::mouseClick(knopf, Qt::LeftButton);
        gedrueckt = true;
      }
      Weiter();
    });
    takt_.start();
  }
  ~KopieAbbrechen() {
    takt_.stop();
    Weiter();
    platform::KopierStueckHakenSetzen({});
  }
  KopieAbbrechen(const KopieAbbrechen&) = delete;
  KopieAbbrechen& operator=(const KopieAbbrechen&) = delete;

  // Whether the copy came to the piece it stands before.
  bool Angehalten() {
    std::lock_guard<std::mutex> l(m_);
    return angehalten_;
  }

  std::function<void()> beimAnhalten;  // runs on the GUI thread while the copy stands
  bool gedrueckt = false;              // Cancel was pressed in the modal progress window

 private:
  void Weiter() {
    {
      std::lock_guard<std::mutex> l(m_);
      weiter_ = true;
    }
    cv_.notify_all();
  }

  std::mutex m_;  // guards the three fields below
  std::condition_variable cv_;
  int stuecke_ = 0;
  bool angehalten_ = false;
  bool weiter_ = false;
  QTimer takt_;
};

// Every file and folder below `ordner` by its path there; a file with its size and a hash of its
// content (short enough for a failure message to show). Nothing for a folder that is not there.
inline std::map<std::string, std::string> OrdnerInhalt(const std::string& ordner) {
  std::map<std::string, std::string> inhalt;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(ordner, ec), ende; !ec && it != ende;
       it.increment(ec)) {
    const std::filesystem::directory_entry& e = *it;
    const std::string relativ = std::filesystem::relative(e.path(), ordner).string();
    if (!e.is_regular_file()) {
      inhalt[relativ] = "folder";
      continue;
    }
    const std::string daten = testhilfe::DateiLesen(e.path().string());
    inhalt[relativ] =
        std::to_string(daten.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(daten));
  }
  return inhalt;
}

}  // namespace signaltest
