// The signal window as a user meets it: a recorded window opens, shows its signals and time axes,
// pages, switches ranges from the range bar, refuses to close while it records and writes its
// settings file back.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <filesystem>

#include "GraphPlattformWidget.h"
#include "KurvenfensterForm.h"
#include "Profil.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"

namespace {

using namespace signale;

class KurvenfensterGuiTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    crv = ordner + "Kurvenfenster.crv";
    for (const char* name : {"M0.0", "MW2"}) {
      testhilfe::DateiSchreiben(ordner + name + ".INI", std::string("[INIT]\r\nD=") +
                                                            (name[1] == '0' ? "1" : "3") +
                                                            "\r\nOperand=" + name + "\r\nColor=255\r\n");
      std::vector<GraSatz> s(70000);
      for (std::uint32_t i = 0; i < s.size(); ++i) {
        s[i] = {signaltest::kBasis + i / 100, static_cast<std::uint16_t>(i % 100 * 10), (i / 50) % 2 * 100};
      }
      signaltest::GraSchreiben(ordner + name + ".GRA", s);
    }
  }

  std::unique_ptr<TMDI_GraphForm> Oeffnen() {
    auto f = std::make_unique<TMDI_GraphForm>(nullptr, crv);
    f->resize(1000, 500);
    f->show();
    f->Laden({{ordner + "M0.0.INI", true}, {ordner + "MW2.INI", true}}, {});
    QCoreApplication::processEvents();
    return f;
  }

  testhilfe::SkriptSeam seam;
  std::string ordner, crv;
};

TEST_F(KurvenfensterGuiTest, OeffnetZeigtUndNavigiert) {
  auto f = Oeffnen();
  auto& logik = f->Logik();
  ASSERT_EQ(logik.Daten().KurvenAnzahl(), 2u);
  EXPECT_EQ(f->BereichAnzahl(), 3);
  EXPECT_EQ(f->AngezeigterBereich(), 0);
  EXPECT_EQ(f->Name(), "Fenster 1");
  // The surface painted the first signal's band in the signal colour (red) somewhere.
  const QImage bild = f->Plattform()->Bild();
  ASSERT_FALSE(bild.isNull());
  bool rot = false;
  for (int y = 15; y < 65 && !rot; ++y) {
    for (int x = 25; x < std::min(bild.width(), 400) && !rot; ++x) {
      const QColor c = bild.pixelColor(x, y);
      rot = c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  }
  EXPECT_TRUE(rot);

  // A page forward, then the range actions.
  f->Aktion("aSeiteVor")->trigger();
  EXPECT_GT(logik.HorzScroll(), 0);
  EXPECT_EQ(f->HorzLeiste()->value(), logik.HorzScroll());
  f->Aktion("aNextBereich")->trigger();
  EXPECT_EQ(f->AngezeigterBereich(), 1);
  EXPECT_EQ(logik.HorzScroll(), 0);
  f->Aktion("aLastBereich")->trigger();
  EXPECT_EQ(f->AngezeigterBereich(), 2);
  f->Aktion("aFirstBereich")->trigger();
  EXPECT_EQ(f->AngezeigterBereich(), 0);

  // A press on the right end of the range bar shows the last range.
  QWidget* achse = f->ZeitachseUnten();
  f->AchseMaus(false, achse->width() - 2, achse->height() - 5, false);
  EXPECT_EQ(f->AngezeigterBereich(), 2);
  // The axes paint without trouble and show the range bar.
  const QImage unten = achse->grab().toImage();
  EXPECT_EQ(unten.pixelColor(achse->width() - 40, achse->height() - 10), QColor(0x80, 0x80, 0x80));
}

TEST_F(KurvenfensterGuiTest, SchliessenWaehrendDerAufzeichnungAbgelehntEinstellungenGeschrieben) {
  auto f = Oeffnen();
  f->Logik().Daten().AufzeichnungSetzen(true);
  EXPECT_FALSE(f->FensterSchliessenErlaubt());
  EXPECT_EQ(seam.Nummern().back(), 1062);
  f->Logik().Daten().AufzeichnungSetzen(false);
  f->Aktion("aSeiteVor")->trigger();
  ASSERT_TRUE(f->FensterSchliessenErlaubt());
  EXPECT_EQ(platform::ProfilLesen("ORDER", "0", "", 200, crv), "M0.0");
  EXPECT_EQ(platform::ProfilLesen("ORDER", "1", "", 200, crv), "MW2");
  EXPECT_EQ(platform::ProfilLesen("INIT", "HorzScrollbarPos", "", 200, crv),
            std::to_string(f->Logik().HorzScroll()));
  EXPECT_EQ(platform::ProfilLesen("INIT", "Scaling", "", 200, crv), "30");
}

TEST_F(KurvenfensterGuiTest, MdiUnterfensterVerweigertDasSchliessenBeimAufzeichnen) {
  QMdiArea bereich;
  bereich.resize(1200, 700);
  bereich.show();
  auto* f = new TMDI_GraphForm(&bereich, crv);
  QPointer<QMdiSubWindow> unter = f->Unterfenster();
  ASSERT_TRUE(unter);
  unter->show();
  f->Laden({{ordner + "M0.0.INI", true}}, {});
  f->Logik().Daten().AufzeichnungSetzen(true);
  EXPECT_FALSE(unter->close());
  EXPECT_TRUE(unter);
  f->Logik().Daten().AufzeichnungSetzen(false);
  EXPECT_TRUE(unter->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(unter);
}

}  // namespace
