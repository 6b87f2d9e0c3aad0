// The main window's help wizard with a real signal window: with signals the wizard offers the
// window's commands, and its text-label step places a label at (100, 50) of the drawing surface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <filesystem>

#include "Brasko.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HilfeWizard.h"
#include "KurvenfensterForm.h"
#include "MyLabelWidget.h"
#include "Profil.h"
#include "Projekte.h"
#include "SignalGuiHilfe.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"

namespace {

namespace fs = std::filesystem;

class HilfeWizardFensterTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    std::string ordner = platform::U_FilenameVonPfadEntfernen(projektDatei) + "A/";
    fs::create_directories(ordner);
    testhilfe::DateiSchreiben(ordner + core::kKurvenfensterDatei, "[INIT]\r\nCreateTicks=10\r\n");
    platform::ProfilSchreiben("ORDER", "0", "MW2", ordner + core::kKurvenfensterDatei);
    signaltest::WortKurveSchreiben(ordner, "MW2", 200, 0);
    ASSERT_NO_FATAL_FAILURE(signaltest::HauptfensterZeigen(haupt, projektDatei));
    crv = ordner + core::kKurvenfensterDatei;
  }
  void TearDown() override {
    haupt->AlleKurvenfensterSchliessen();
    haupt.reset();
  }

  testhilfe::SkriptSeam seam;
  std::string projektDatei, crv;
  std::unique_ptr<core::THauptForm> haupt;
};

TEST_F(HilfeWizardFensterTest, TextLabelStepPlacesALabelInTheActiveWindow) {
  ASSERT_TRUE(haupt->KurvenfensterLaden(crv));
  core::Kurvenfenster* k = nullptr;
  ASSERT_TRUE(haupt->FensterOffen(crv, &k));
  auto* fenster = dynamic_cast<signale::TMDI_GraphForm*>(k);
  ASSERT_NE(fenster, nullptr);
  haupt->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
  haupt->MdiBereich()->setActiveSubWindow(fenster->Unterfenster());
  QCoreApplication::processEvents();
  haupt->HilfePanelPruefen();
  EXPECT_EQ(haupt->HilfeWizardZustand(), 4);
  haupt->lHilfPanelAktionClick(core::kWizardTextLabel);
  const auto& labels = fenster->Plattform()->Beschriftungen();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->pos(), QPoint(100, 50));
  EXPECT_TRUE(seam.meldungen.empty());
}

}  // namespace
