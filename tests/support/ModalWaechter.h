#pragma once
// Runs an action on the next modal dialog that opens and records its class (widget tests).
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

namespace testhilfe {

class ModalWaechter {
 public:
  explicit ModalWaechter(std::function<void(QDialog*)> aktion) : aktion_(std::move(aktion)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        klasse = d->metaObject()->className();
        timer_.stop();
        aktion_(d);
      }
    });
    timer_.start();
  }
  std::string klasse;

 private:
  QTimer timer_;
  std::function<void(QDialog*)> aktion_;
};

}  // namespace testhilfe
