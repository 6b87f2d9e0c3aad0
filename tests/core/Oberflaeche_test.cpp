#include <gtest/gtest.h>

#include "Oberflaeche.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

using namespace core;

namespace {

class OberflaecheTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  testhilfe::SkriptSeam seam;
};

TEST_F(OberflaecheTest, HourglassStaysUntilTheOutermostOff) {
  SanduhrAn();
  SanduhrAn();
  SanduhrAus();
  EXPECT_TRUE(seam.sanduhr);
  SanduhrAus();
  EXPECT_FALSE(seam.sanduhr);
  SanduhrAus();  // unmatched: stays at 0
  EXPECT_EQ(SanduhrZaehler(), 0u);
  SanduhrAn();
  EXPECT_TRUE(seam.sanduhr);
  SanduhrAus();
}

TEST_F(OberflaecheTest, QuestionsCarryTheirTextNumberAndAnswer) {
  seam.antworten = {kIdYes, kIdCancel};
  EXPECT_EQ(JaNeinFrageNr(1547), kIdYes);
  EXPECT_EQ(JaNeinAbbrechenFrageNr(1548), kIdCancel);
  EXPECT_EQ(JaNeinFrage("free text"), kIdNo);  // unscripted
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1547, 1548, -1}));
}

TEST_F(OberflaecheTest, InputDialogUsesTheProgramTitleWhenNoCaption) {
  seam.eingaben = {std::string("typed"), std::nullopt};
  std::string ergebnis = "old";
  EXPECT_TRUE(EingabeDialog("", "Name?", "x", ergebnis));
  EXPECT_EQ(ergebnis, "typed");
  EXPECT_FALSE(EingabeDialog("Caption", "Name?", "x", ergebnis));
  EXPECT_EQ(ergebnis, "typed");
  EXPECT_EQ(seam.eingabeTitel, (std::vector<std::string>{"Zantro-Analyzer", "Caption"}));
}

TEST_F(OberflaecheTest, HelpFolderFollowsTheLanguage) {
  struct Fall {
    const char* name;
    int id;
    const char* ordner;
  };
  for (const Fall& f : {Fall{"Deutsch", 1, "DE"}, Fall{"English", 2, "EN"}, Fall{"Italiano", 3, "IT"},
                        Fall{"Français", 4, "FR"}, Fall{"Español", 5, "ES"}}) {
    ASSERT_TRUE(SpracheLaden(f.name, f.id));
    EXPECT_EQ(HilfeSeitenPfad("DlgRouting.htm"),
              umgebung.Pfad(std::string("__SYSTEM/HELP/") + f.ordner + "/DlgRouting.htm"));
  }
  EXPECT_STREQ(SprachKuerzel(0), "EN");  // before any language was loaded
}

TEST(Rechteck, GrowsOnEverySide) {
  Rechteck r{10, 20, 30, 40};
  Rechteck k;
  RectKopieren(k, r);
  RectVergroessern(k, 2);
  EXPECT_EQ(k.left, 8);
  EXPECT_EQ(k.top, 18);
  EXPECT_EQ(k.right, 32);
  EXPECT_EQ(k.bottom, 42);
}

}  // namespace
