#pragma once
// Watches the saves of platform::DateiErsetzen while it lives (the GUI thread constructs it): each
// file synced, in order, and whether its sync ran on the GUI thread. A sync on another thread is
// held until the GUI thread has served its events three more times (at most 10 s), as on a slow
// disk: a save that held the window would not see it go on.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DateiErsetzen.h"

namespace testhilfe {

class SyncBeobachter {
 public:
  struct Sync {
    std::string pfad;
    bool aufGuiThread = false;
    bool guiLiefWeiter = false;  // the GUI thread served its events while the sync was held
  };

  SyncBeobachter() {
    QObject::connect(&takt_, &QTimer::timeout, [this] {
      {
        std::lock_guard<std::mutex> l(sperre_);
        ++takte_;
      }
      weiter_.notify_all();
    });
    takt_.start(5);
    platform::SyncHakenSetzen([this](const std::string& pfad) { Gesehen(pfad); });
  }
  ~SyncBeobachter() { platform::SyncHakenSetzen({}); }
  SyncBeobachter(const SyncBeobachter&) = delete;
  SyncBeobachter& operator=(const SyncBeobachter&) = delete;

  std::vector<Sync> Syncs() const {
    std::lock_guard<std::mutex> l(sperre_);
    return syncs_;
  }

 private:
  void Gesehen(const std::string& pfad) {
    Sync s{pfad, std::this_thread::get_id() == gui_, false};
    std::unique_lock<std::mutex> l(sperre_);
    if (!s.aufGuiThread) {
      const long bis = takte_ + 3;
      s.guiLiefWeiter = weiter_.wait_for(l, std::chrono::seconds(10), [&] { return takte_ >= bis; });
    }
    syncs_.push_back(s);
  }

  const std::thread::id gui_ = std::this_thread::get_id();
  QTimer takt_;
  mutable std::mutex sperre_;  // guards takte_ and syncs_
  std::condition_variable weiter_;
  long takte_ = 0;
  std::vector<Sync> syncs_;
};

}  // namespace testhilfe
