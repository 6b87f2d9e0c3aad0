#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::setlocale(LC_ALL, "C");
  // Qt takes the folder of its own settings (the file dialogs' QtProject.conf) from the first
  // QSettings made and writes there whenever a dialog closes. Each test points the user's config
  // folder into its own program folder, which is gone by the time the last dialog is destroyed, so
  // that folder would be made again and left behind. One folder of this run, made before any test
  // and removed after the application, takes those writes instead.
  QTemporaryDir qtEinstellungen;
  if (qtEinstellungen.isValid()) {
    setenv("XDG_CONFIG_HOME", QDir(qtEinstellungen.path()).absolutePath().toLocal8Bit().constData(), 1);
    QSettings festlegen(QSettings::UserScope, QStringLiteral("QtProject"));
  }
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
