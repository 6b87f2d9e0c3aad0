#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "HilfeAnzeigenDlg.h"
#include "HilfeSuche.h"
#include "OberflaecheGui.h"
#include "Pfade.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;
using testhilfe::DateiSchreiben;

namespace {

class HilfeFensterTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  QtOberflaechenSeam seam;
  std::string ordner;

  void SetUp() override {
    // Pages of our own in place of the program's.
    ordner = platform::SystemOrdner() + "HELP/EN/";
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    DateiSchreiben(ordner + "Start.htm",
                   "<html><head><title>Start</title></head>\n<body>\n<h1>Getting started</h1>\n"
                   "<p>Open a <a href=\"Pumpe.htm\">pump page</a>.</p>\n</body></html>\n");
    DateiSchreiben(ordner + "Pumpe.htm",
                   "<html><head><title>Pumps</title></head>\n<body>\n<h1>Pump settings</h1>\n"
                   "<p>Every PUMP has a valve; see <a href=\"Ventil.htm#oben\">valves</a>.</p>\n</body></html>\n");
    DateiSchreiben(ordner + "Ventil.htm",
                   "<html><body>\n<h1><a name=\"oben\"></a>Valves</h1>\n<p>Nothing else.</p>\n</body></html>\n");
  }
  void TearDown() override {
    if (auto* f = HilfeFenster()) delete f;
  }
  static std::string Text(TDlgHtmlAnzeigen* f) { return f->CppWebBrowser->toPlainText().toStdString(); }
  static std::string Html(TDlgHtmlAnzeigen* f) { return f->CppWebBrowser->toHtml().toStdString(); }
};

TEST_F(HilfeFensterTest, HelpRequestsShowTheirPageInOneViewer) {
  HilfeAnzeigen("Start.htm");
  auto* f = HilfeFenster();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(f->windowTitle().toStdString(), "Zantro-Analyzer Help");
  EXPECT_EQ(f->AktuelleSeite(), ordner + "Start.htm");
  EXPECT_EQ(f->HilfeOrdner(), ordner);
  EXPECT_EQ(f->gb->title().toStdString(), ordner + "Start.htm");
  EXPECT_NE(Text(f).find("Getting started"), std::string::npos);
  HilfeAnzeigen("Pumpe.htm");
  EXPECT_EQ(HilfeFenster(), f);
  EXPECT_NE(Text(f).find("Pump settings"), std::string::npos);
  // A missing page shows its path.
  HilfeAnzeigen("Fehlt.htm");
  EXPECT_NE(Text(f).find("Fehlt.htm"), std::string::npos);
  // Closed, the viewer is gone; the next request builds it anew.
  f->close();
  ASSERT_TRUE(testhilfe::WartenBis([] { return HilfeFenster() == nullptr; }));
  HilfeAnzeigen("Start.htm");
  ASSERT_NE(HilfeFenster(), nullptr);
}

TEST_F(HilfeFensterTest, SearchListsHitsAndOpensThemMarked) {
  HilfeAnzeigen("Start.htm");
  auto* f = HilfeFenster();
  // Two characters are too few: the list stays as it is.
  f->eSuchfeld->setText("pu");
  f->bSuchen->click();
  EXPECT_EQ(f->LBFundstellen->count(), 0);
  f->eSuchfeld->setText("pump");
  f->bSuchen->click();
  ASSERT_EQ(f->LBFundstellen->count(), 2);
  EXPECT_EQ(f->LBFundstellen->item(0)->text().toStdString(), "Pump settings");
  EXPECT_EQ(f->FundDateien()[0], "Pumpe.htm");
  EXPECT_EQ(f->FundDateien()[1], "Start.htm");
  EXPECT_EQ(f->LBFundstellen->currentRow(), 0);
  // Enter in the hit list opens the hit, with its hits marked.
  f->activateWindow();
  f->LBFundstellen->setFocus();
  QTest::keyClick(f->LBFundstellen, Qt::Key_Return);
  EXPECT_EQ(f->AktuelleSeite(), ordner + "Pumpe.htm");
  EXPECT_EQ(f->gb->title().toStdString(), ordner + "Pumpe.htm");
  std::string html = Html(f);
  EXPECT_NE(html.find("background-color:#00ff00"), std::string::npos) << html;
  EXPECT_NE(Text(f).find("Every PUMP has"), std::string::npos);
  // The marked copy is written to the program folder, never into the help folder.
  EXPECT_TRUE(fs::exists(platform::ProgrammOrdner() + "SearchResult.htm"));
  EXPECT_FALSE(fs::exists(ordner + "SearchResult.htm"));
  // Its links lead to the help folder.
  emit f->CppWebBrowser->anchorClicked(QUrl("Ventil.htm#oben"));
  EXPECT_EQ(f->AktuelleSeite(), ordner + "Ventil.htm");
  EXPECT_NE(Text(f).find("Valves"), std::string::npos);
  // Back returns through the pages shown, the marked copy included.
  f->bZurueck->click();
  EXPECT_EQ(f->AktuelleSeite(), ordner + "Pumpe.htm");
  EXPECT_NE(Html(f).find("background-color:#00ff00"), std::string::npos);
  EXPECT_NE(Text(f).find("Every PUMP has"), std::string::npos);
  f->bZurueck->click();
  EXPECT_EQ(f->AktuelleSeite(), ordner + "Start.htm");
  f->bVor->click();
  EXPECT_EQ(f->AktuelleSeite(), ordner + "Pumpe.htm");
}

TEST_F(HilfeFensterTest, PrintsTheCurrentPage) {
  HilfeAnzeigen("Pumpe.htm");
  auto* f = HilfeFenster();
  f->eSuchfeld->setText("valve");
  f->SeiteAnzeigen(ordner + "Pumpe.htm");
  ASSERT_NE(Html(f).find("background-color:#00ff00"), std::string::npos);
  std::string pdf = umgebung.Pfad("seite.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  f->SeiteDrucken(printer);
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(pdf), "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  std::string text = p.readAllStandardOutput().toStdString();
  EXPECT_NE(text.find("Pump settings"), std::string::npos) << text;
  EXPECT_NE(text.find("Every PUMP has a valve"), std::string::npos) << text;
}

TEST_F(HilfeFensterTest, ViewerOpenedFromAModalDialogOutlivesIt) {
  QDialog dlg;
  bool benutzbar = false;
  QTimer::singleShot(0, &dlg, [&] {
    HilfeAnzeigen("Start.htm");
    // A child of the modal dialog can be used while the dialog is up.
    benutzbar = HilfeFenster() != nullptr && HilfeFenster()->parentWidget() == &dlg;
    dlg.accept();
  });
  dlg.exec();
  EXPECT_TRUE(benutzbar);
  ASSERT_NE(HilfeFenster(), nullptr);
  EXPECT_NE(HilfeFenster()->parentWidget(), &dlg);
  ASSERT_TRUE(testhilfe::WartenBis([] { return HilfeFenster() != nullptr && HilfeFenster()->isVisible(); }));
  EXPECT_EQ(HilfeFenster()->AktuelleSeite(), ordner + "Start.htm");
}

}  // namespace
