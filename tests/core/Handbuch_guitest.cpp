// The user manuals that the build makes from the help pages: one PDF per language in the program
// folder, opened by the Help menu's manual command, holding every help page of its language.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>
#include <string>
#include <vector>

#include "HauptformularForm.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

// Runs of white space become one blank, so that a title broken over two lines still matches.
std::string Verdichtet(const std::string& text) {
  return QString::fromStdString(text).simplified().toStdString();
}

std::string PdfText(const std::string& pfad) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QString::fromStdString(pfad),
                                       QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return p.readAllStandardOutput().toStdString();
}

// The titles of every help page of a language, the index and the pages in subfolders included.
std::vector<std::string> SeitenTitel(const std::string& ordner) {
  std::vector<std::string> titel;
  static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                     QRegularExpression::DotMatchesEverythingOption);
  for (const auto& e : fs::recursive_directory_iterator(ordner)) {
    if (e.path().extension() != ".htm") continue;
    auto m = re.match(QString::fromStdString(testhilfe::DateiLesen(e.path().string())));
    if (m.hasMatch()) titel.push_back(Verdichtet(m.captured(1).toStdString()));
  }
  return titel;
}

class HandbuchTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // The manual's action of `form`, whose file opener notes in `geoeffnet` what it is asked to open.
  QAction* HandbuchAktion(THauptForm& form) {
    form.dateiOeffnen = [this](const std::string& p) {
      geoeffnet.push_back(p);
      return true;
    };
    return form.findChild<QAction*>("aHilfeHandbuchAnzeigen");
  }
  // What `aktion` is asked to open when chosen now.
  std::vector<std::string> Gewaehlt(QAction* aktion) {
    geoeffnet.clear();
    aktion->trigger();
    return geoeffnet;
  }
  // The manual's file name of `sprache`.
  static std::string HandbuchName(const SprachInfo& sprache) {
    return std::string("Zantro-Analyzer-") + sprache.kuerzel + ".PDF";
  }

  testhilfe::SkriptSeam seam;
  std::vector<std::string> geoeffnet;
};

TEST_F(HandbuchTest, EveryLanguageOpensItsOwnManualWithEveryHelpPage) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
      << "pdftotext (poppler-utils) is needed to read the manuals back";
  const std::string gebaut = QCoreApplication::applicationDirPath().toStdString() + "/";
  THauptForm form;
  QAction* aktion = HandbuchAktion(form);
  ASSERT_NE(aktion, nullptr);
  for (const auto& sprache : Sprachen()) {
    SCOPED_TRACE(sprache.name);
    const std::string name = HandbuchName(sprache);
    ASSERT_TRUE(fs::exists(gebaut + name)) << gebaut + name << " was not built";
    fs::copy_file(gebaut + name, umgebung.Pfad(name));
    ASSERT_TRUE(SpracheLaden(sprache.name, sprache.id));
    ASSERT_TRUE(aktion->isEnabled());
    ASSERT_EQ(Gewaehlt(aktion), std::vector<std::string>{umgebung.Pfad(name)});
    EXPECT_TRUE(seam.Nummern().empty());

    const std::string text = Verdichtet(PdfText(umgebung.Pfad(name)));
    ASSERT_FALSE(text.empty());
    const auto titel = SeitenTitel(testhilfe::QuellSystemOrdner() + "/HELP/" + sprache.kuerzel);
    ASSERT_FALSE(titel.empty());
    for (const auto& t : titel) EXPECT_NE(text.find(t), std::string::npos) << t;
  }
}

// A program folder of its own (ZANTRO_HOME) holds no manuals: each language's manual is the one
// installed beside the program file; one put into the program folder is taken before it.
TEST_F(HandbuchTest, TheManualBesideTheProgramServesAProgramFolderWithoutOne) {
  const std::string gebaut = QCoreApplication::applicationDirPath().toStdString() + "/";
  ASSERT_NE(gebaut, umgebung.Ordner());
  THauptForm form;
  QAction* aktion = HandbuchAktion(form);
  ASSERT_NE(aktion, nullptr);
  for (const auto& sprache : Sprachen()) {
    SCOPED_TRACE(sprache.name);
    const std::string name = HandbuchName(sprache);
    ASSERT_TRUE(fs::exists(gebaut + name)) << gebaut + name << " was not built";
    ASSERT_TRUE(SpracheLaden(sprache.name, sprache.id));
    EXPECT_EQ(Gewaehlt(aktion), std::vector<std::string>{gebaut + name});
    EXPECT_TRUE(seam.Nummern().empty());
  }
  ASSERT_TRUE(SpracheLaden("English", kEnglish));
  testhilfe::DateiSchreiben(umgebung.Pfad("zantro-analyzer-en.pdf"), "%PDF-1.4\n");
  EXPECT_EQ(Gewaehlt(aktion), std::vector<std::string>{umgebung.Pfad("zantro-analyzer-en.pdf")});
}

}  // namespace
