#pragma once
// Holds the desktop's screen saver off while a recording runs, through the freedesktop
// screen-saver interface (org.freedesktop.ScreenSaver, Inhibit/UnInhibit) on the session bus.
// Without a session bus or without that service nothing happens and nothing is logged. The
// calls are asynchronous: the GUI thread never waits for the bus.
#include <QDBusConnection>
#include <QObject>
#include <cstdint>
#include <optional>

namespace core {

class BildschirmschonerSperre : public QObject {
  Q_OBJECT
 public:
  explicit BildschirmschonerSperre(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~BildschirmschonerSperre() override;

  // true: the screen saver is to be held off; false: released. Repeating a state does nothing.
  void Setzen(bool sperren);
  bool Gewuenscht() const { return gewuenscht_; }
  // The desktop's cookie while it holds the screen saver off for us.
  std::optional<std::uint32_t> Cookie() const { return cookie_; }
  // true while an inhibit request waits for the desktop's answer.
  bool AnfrageLaeuft() const { return anfrageLaeuft_; }

 private:
  void Freigeben();

  QDBusConnection bus_;
  bool gewuenscht_ = false;
  bool anfrageLaeuft_ = false;
  std::optional<std::uint32_t> cookie_;
};

}  // namespace core
