#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Einstellungen.h"
#include "HauptformularForm.h"
#include "HilfePanelGui.h"
#include "HilfeWizard.h"
#include "Sprachen.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

// A signal window whose signals and recording the test sets.
class WizardFenster : public PlatzhalterKurvenfensterForm {
 public:
  using PlatzhalterKurvenfensterForm::PlatzhalterKurvenfensterForm;
  bool Aufzeichnend() const override { return aufzeichnend; }
  bool SignalInfoLesen(KurvenfensterSignalInfo&) const override { return signale; }
  bool aufzeichnend = false;
  bool signale = false;
};

class HilfePanelTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  testhilfe::SkriptSeam seam;
  std::string projekt;
  std::vector<WizardFenster*> fenster;

  void SetUp() override {
    Globals().StandardWerte();
    ASSERT_EQ(ProjektAnlegen(umgebung.Pfad("Projects/"), "P", projekt), AnlegeErgebnis::Ok);
  }
  void TearDown() override { NormalesEndeSetzen(false); }
  std::unique_ptr<THauptForm> Form() {
    auto f = std::make_unique<THauptForm>([this](QMdiArea* bereich, const std::string& crv) -> Kurvenfenster* {
      auto* w = new WizardFenster(bereich, crv);
      fenster.push_back(w);
      return w;
    });
    return f;
  }
  // The captions (language text numbers) of the visible steps, top to bottom.
  static std::vector<std::string> Schritte(THauptForm& f) {
    std::vector<std::string> t;
    for (auto* l : f.HilfePanelWidget()->labels) {
      if (!l->isHidden()) t.push_back(l->text().toStdString());
    }
    return t;
  }
  static std::string T(int nr) { return SprachText(nr); }
  static void Klick(THauptForm& f, int index) {
    QTest::mouseClick(f.HilfePanelWidget()->labels[index], Qt::LeftButton);
  }
};

TEST_F(HilfePanelTest, WithoutAProjectOffersToOpenOrCreateOne) {
  auto f = Form();
  Globals().LetztesProjekt = umgebung.Pfad("Projects/Weg/Weg.ZA7");
  f->HilfePanelAktualisieren();
  auto* panel = f->HilfePanelWidget();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->lHilfPanelUeberschrift->text().toStdString(), T(1145));
  EXPECT_EQ(Schritte(*f), (std::vector<std::string>{T(1112), T(1113), T(1120)}));
  EXPECT_EQ(panel->labels[0]->y(), 56);
  EXPECT_EQ(panel->labels[1]->y(), 106);
  // With the last project's file present, opening it comes first and works.
  Globals().LetztesProjekt = projekt;
  f->HilfePanelAktualisieren();
  EXPECT_EQ(Schritte(*f).front(), T(1111));
  Klick(*f, 0);
  ASSERT_TRUE(f->ProjektOffen());
  EXPECT_EQ(f->ProjektDatei(), projekt);
  EXPECT_EQ(Schritte(*f), (std::vector<std::string>{T(1114), T(1030), T(1014), T(1120)}));
}

TEST_F(HilfePanelTest, FollowsTheProjectAndTheActiveWindow) {
  auto f = Form();
  ASSERT_TRUE(f->ProjektOeffnen(projekt));
  EXPECT_EQ(f->HilfeWizardZustand(), 2);
  // Code 6 without an active window does nothing.
  f->lHilfPanelAktionClick(kWizardNeuesSignal);
  EXPECT_TRUE(seam.meldungen.empty());
  // Code 4 makes a new window, which has no signals yet.
  seam.eingaben = {std::string("W1")};
  Klick(*f, 0);
  ASSERT_EQ(fenster.size(), 1u);
  f->MdiBereich()->setActiveSubWindow(fenster[0]);
  f->HilfePanelPruefen();
  EXPECT_EQ(f->HilfeWizardZustand(), 3);
  EXPECT_EQ(Schritte(*f), (std::vector<std::string>{T(1115), T(1030), T(1014), T(1120)}));
  fenster[0]->signale = true;
  f->HilfePanelPruefen();
  EXPECT_EQ(Schritte(*f), (std::vector<std::string>{T(1115), T(1024), T(1030), T(1114), T(1116), T(1117), T(1014),
                                                    T(1120)}));
  // A recording window offers only to manage its signals.
  fenster[0]->aufzeichnend = true;
  f->HilfePanelPruefen();
  EXPECT_EQ(Schritte(*f), (std::vector<std::string>{T(1024), T(1120)}));
  fenster[0]->aufzeichnend = false;
  f->HilfePanelPruefen();
  // Another window in the same state does not lay the steps out again.
  seam.eingaben = {std::string("W2")};
  f->lHilfPanelAktionClick(kWizardNeuesFenster);
  ASSERT_EQ(fenster.size(), 2u);
  fenster[1]->signale = true;
  f->MdiBereich()->setActiveSubWindow(fenster[1]);
  f->HilfePanelPruefen();
  int aufbauten = f->HilfePanelWidget()->aufbauten;
  f->MdiBereich()->setActiveSubWindow(fenster[0]);
  f->HilfePanelPruefen();
  EXPECT_EQ(f->HilfePanelWidget()->aufbauten, aufbauten);
  // Without an active window the panel explains how to open one.
  f->AlleKurvenfensterSchliessen();
  fenster.clear();
  f->HilfePanelPruefen();
  EXPECT_EQ(f->HilfeWizardZustand(), 5);
  EXPECT_EQ(Schritte(*f), (std::vector<std::string>{T(1119), T(1677), T(1114), T(1112), T(1014), T(1120)}));
  f->lHilfPanelAktionClick(kWizardFensterOeffnenInfo);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1121});
  // Closing the project through the panel.
  f->lHilfPanelAktionClick(kWizardProjektSchliessen);
  EXPECT_FALSE(f->ProjektOffen());
  EXPECT_EQ(f->HilfeWizardZustand(), 1);
}

TEST_F(HilfePanelTest, HidingAndShowingIsRemembered) {
  auto f = Form();
  f->show();
  auto* panel = f->HilfePanelWidget();
  ASSERT_TRUE(panel->isVisible());
  Klick(*f, static_cast<int>(Schritte(*f).size()) - 1);  // the last step hides the panel
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(Globals().HilfeWizardSichtbar);
  auto* zeigen = f->findChild<QAction*>("aFensterHilfPanelZeigen");
  ASSERT_TRUE(zeigen->isEnabled());
  zeigen->trigger();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(Globals().HilfeWizardSichtbar);
  zeigen->trigger();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1122});
  // A program started with the panel hidden keeps it hidden.
  Globals().HilfeWizardSichtbar = false;
  GlobaleEinstellungenSchreiben();
  auto g = Form();
  g->show();
  EXPECT_FALSE(g->HilfePanelWidget()->isVisible());
}

// Every caption a state can show fits its label in every language: a long caption wraps to
// more lines instead of being cut off at the label's bottom edge.
TEST_F(HilfePanelTest, EveryCaptionFitsItsLabelInEveryLanguage) {
  HilfePanel panel(nullptr);
  QLabel* l = panel.labels.front();
  for (const SprachInfo& sprache : Sprachen()) {
    ASSERT_TRUE(SpracheLaden(sprache.name, sprache.id)) << sprache.name;
    for (int zustand = 1; zustand <= 6; ++zustand) {
      for (const HilfeWizardSchritt& schritt : HilfeWizardSchritte(zustand, true)) {
        l->setText(QString::fromStdString(SprachText(schritt.textNr)));
        EXPECT_LE(l->heightForWidth(l->width()), l->height()) << sprache.name << " text " << schritt.textNr;
      }
    }
  }
  SpracheLaden("English", kEnglish);
}

}  // namespace
