#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "ModalWaechter.h"
#include "ProjektArchiv.h"
#include "ProjektOeffnenDlg.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;
using testhilfe::ModalWaechter;

namespace {

class ArchivDialogTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string ablage = umgebung.Pfad("Projects/");
  testhilfe::SkriptSeam seam;

  void SetUp() override {
    fs::create_directories(ablage);
    std::string datei;
    ASSERT_EQ(ProjektAnlegen(ablage, "Plant", datei), AnlegeErgebnis::Ok);
    fs::create_directories(ablage + "Plant/Pumpe");
    testhilfe::DateiSchreiben(ablage + "Plant/Pumpe/Kurvenfenster.CRV", "[Allgemein]\r\n");
  }
  std::unique_ptr<TDlgProjektOeffnenForm> Dialog() {
    ProjektDialogPartner p;
    p.ablageOrdner = [this] { return ablage; };
    p.ablageOrdnerSetzen = [](const std::string&) {};
    p.offeneProjektDatei = [] { return std::string(); };
    p.oeffnen = [](const std::string&) { return true; };
    return std::make_unique<TDlgProjektOeffnenForm>(nullptr, p, false);
  }
  // Chooses `pfad` in the next file dialog.
  static std::function<void(QDialog*)> Waehle(const std::string& pfad) {
    return [pfad](QDialog* d) {
      static_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(pfad));
      d->accept();
    };
  }
};

TEST_F(ArchivDialogTest, SaveAndLoadThroughTheProjectDialog) {
  auto dlg = Dialog();
  ASSERT_TRUE(dlg->bZIPSpeichern->isEnabled());
  ASSERT_TRUE(dlg->bZIPLaden->isEnabled());
  std::string archiv = umgebung.Pfad("Sicherung");
  {
    seam.antworten = {kIdYes};
    ModalWaechter w(Waehle(archiv));
    dlg->bZIPSpeichern->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  // The dialog adds the archive extension.
  archiv += ".ANA_ZIP";
  ASSERT_TRUE(fs::exists(archiv));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2002, 2005}));
  EXPECT_FALSE(dlg->PanelKeineProjekteMeldung->isVisible());
  {
    ModalWaechter w(Waehle(archiv));
    dlg->bZIPLaden->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  ASSERT_EQ(dlg->Liste().size(), 2u);
  int zeile = dlg->sg->currentRow();
  ASSERT_GE(zeile, 0);
  EXPECT_EQ(dlg->Liste()[zeile].name, "Plant(2)");
  EXPECT_EQ(dlg->Liste()[zeile].pfad, ablage + "Plant(2)/Plant(2).ZA7");
  EXPECT_TRUE(fs::exists(ablage + "Plant(2)/Pumpe/Kurvenfenster.CRV"));
}

TEST_F(ArchivDialogTest, CancelledChoicesWriteNothing) {
  auto dlg = Dialog();
  // No to the question: no file dialog, no archive.
  dlg->bZIPSpeichern->click();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2002});
  {
    seam.antworten = {kIdYes};
    ModalWaechter w([](QDialog* d) { d->reject(); });
    dlg->bZIPSpeichern->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  {
    ModalWaechter w([](QDialog* d) { d->reject(); });
    dlg->bZIPLaden->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  EXPECT_EQ(dlg->Liste().size(), 1u);
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2002, 2002}));
}

TEST_F(ArchivDialogTest, HelpButtonAndF1ShowTheProjectPage) {
  auto dlg = Dialog();
  QTest::keyClick(dlg.get(), Qt::Key_F1);
  dlg->bHilfe->click();
  ASSERT_EQ(seam.hilfeSeiten.size(), 2u);
  for (const auto& s : seam.hilfeSeiten) EXPECT_EQ(s, umgebung.Pfad("__SYSTEM/HELP/EN/DialogOpenProject.htm"));
}

}  // namespace
