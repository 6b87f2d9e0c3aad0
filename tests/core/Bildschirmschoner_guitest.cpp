// The screen saver is held off while a recording runs: the freedesktop screen-saver service on a
// private session bus (a dbus-daemon of the test's own) gets Inhibit at the start and UnInhibit
// with its cookie at the end; without the service, or without a bus, nothing happens.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>

#include "BildschirmschonerGui.h"
#include "Protokoll.h"
#include "TestUmgebung.h"

namespace {

// The desktop's service as far as the program uses it.
class SchonerDienst : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  QStringList aufrufe;
  uint naechstesCookie = 4711;

 public slots:
  uint Inhibit(const QString& programm, const QString& grund) {
    aufrufe << QString("Inhibit %1 %2").arg(programm, grund.isEmpty() ? "-" : "grund");
    return naechstesCookie++;
  }
  void UnInhibit(uint cookie) { aufrufe << QString("UnInhibit %1").arg(cookie); }
};

class BildschirmschonerTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) UEBERSPRINGEN_ODER_SCHEITERN("dbus-daemon is not installed (Debian package dbus-daemon)");
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 5000));
    adresse = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(adresse.isEmpty());
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus("programm");
    QDBusConnection::disconnectFromBus("desktop");
    if (bus.state() != QProcess::NotRunning) {
      bus.terminate();
      bus.waitForFinished(3000);
    }
  }
  QDBusConnection Verbinden(const char* name) { return QDBusConnection::connectToBus(adresse, name); }

  QProcess bus;
  QString adresse;
};

TEST_F(BildschirmschonerTest, SperreWirdAngefordertUndMitIhremCookieFreigegeben) {
  QDBusConnection desktop = Verbinden("desktop");
  ASSERT_TRUE(desktop.isConnected());
  SchonerDienst dienst;
  ASSERT_TRUE(desktop.registerObject("/org/freedesktop/ScreenSaver", &dienst, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(desktop.registerService("org.freedesktop.ScreenSaver"));

  core::BildschirmschonerSperre sperre(Verbinden("programm"));
  sperre.Setzen(true);
  sperre.Setzen(true);  // a second start asks nothing more
  ASSERT_TRUE(QTest::qWaitFor([&] { return sperre.Cookie().has_value(); }, 5000));
  EXPECT_EQ(*sperre.Cookie(), 4711u);
  sperre.Setzen(false);
  EXPECT_FALSE(sperre.Cookie().has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dienst.aufrufe.size() == 2; }, 5000));
  EXPECT_EQ(dienst.aufrufe, (QStringList{"Inhibit Zantro-Analyzer grund", "UnInhibit 4711"}));

  // A stop that comes before the desktop answered: the cookie is given back at once.
  sperre.Setzen(true);
  sperre.Setzen(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dienst.aufrufe.size() == 4; }, 5000));
  EXPECT_EQ(dienst.aufrufe.mid(2), (QStringList{"Inhibit Zantro-Analyzer grund", "UnInhibit 4712"}));
  EXPECT_FALSE(sperre.Cookie().has_value());
}

TEST_F(BildschirmschonerTest, OhneDienstUndOhneBusGeschiehtNichts) {
  {
    core::BildschirmschonerSperre sperre(Verbinden("programm"));
    sperre.Setzen(true);
    EXPECT_TRUE(sperre.AnfrageLaeuft());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sperre.AnfrageLaeuft(); }, 5000)) << "the bus answers with an error";
    EXPECT_FALSE(sperre.Cookie().has_value());
    sperre.Setzen(false);
  }
  {
    core::BildschirmschonerSperre ohneBus(QDBusConnection("keine-verbindung"));
    ohneBus.Setzen(true);
    ohneBus.Setzen(false);
    EXPECT_FALSE(ohneBus.Cookie().has_value());
  }
  EXPECT_FALSE(std::filesystem::exists(core::FehlerProtokollPfad())) << "nothing is logged";
}

}  // namespace

#include "Bildschirmschoner_guitest.moc"
