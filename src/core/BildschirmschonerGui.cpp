#include "BildschirmschonerGui.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Sprachen.h"

namespace core {

namespace {
constexpr const char* kDienst = "org.freedesktop.ScreenSaver";
constexpr const char* kPfad = "/org/freedesktop/ScreenSaver";
constexpr const char* kSchnittstelle = "org.freedesktop.ScreenSaver";
}  // namespace

BildschirmschonerSperre::BildschirmschonerSperre(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

BildschirmschonerSperre::~BildschirmschonerSperre() { Freigeben(); }

void BildschirmschonerSperre::Setzen(bool sperren) {
  if (sperren == gewuenscht_) return;
  gewuenscht_ = sperren;
  if (!sperren) {
    Freigeben();
    return;
  }
  if (anfrageLaeuft_ || cookie_ || !bus_.isConnected()) return;
  QDBusMessage m = QDBusMessage::createMethodCall(kDienst, kPfad, kSchnittstelle, "Inhibit");
  m << QStringLiteral("Zantro-Analyzer") << QString::fromStdString(SprachText(9003));
  anfrageLaeuft_ = true;
  auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    anfrageLaeuft_ = false;
    QDBusPendingReply<std::uint32_t> antwort = *w;
    // No service, or it refused: the screen saver stays as the desktop has it.
    if (antwort.isError()) return;
    cookie_ = antwort.value();
    if (!gewuenscht_) Freigeben();  // the recording ended while the request was on its way
  });
}

void BildschirmschonerSperre::Freigeben() {
  if (!cookie_) return;
  QDBusMessage m = QDBusMessage::createMethodCall(kDienst, kPfad, kSchnittstelle, "UnInhibit");
  m << static_cast<std::uint32_t>(*cookie_);
  cookie_.reset();
  if (bus_.isConnected()) bus_.asyncCall(m);
}

}  // namespace core
