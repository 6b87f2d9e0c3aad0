#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "Oberflaeche.h"
#include "Protokoll.h"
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

// A save that fails is told with the file and the system's reason; one that failed without a
// reason counts as an I/O error; one that worked shows nothing.
TEST_F(OberflaecheTest, FailedSaveIsToldWithFileAndReason) {
  struct Fall {
    bool gelingt;
    int fehler;
    int gezeigt;  // the errno whose text the box shows; 0: no box
  };
  for (const Fall& f : {Fall{true, ENOSPC, 0}, Fall{false, ENOSPC, ENOSPC}, Fall{false, 0, EIO}}) {
    SCOPED_TRACE(f.fehler);
    seam.meldungen.clear();
    errno = EINTR;  // left over from before: not the save's reason
    EXPECT_EQ(SpeichernOderMelden("/p/FC1.AWL",
                                  [&] {
                                    if (f.fehler != 0) errno = f.fehler;
                                    return f.gelingt;
                                  }),
              f.gelingt);
    if (f.gezeigt == 0) {
      EXPECT_TRUE(seam.meldungen.empty());
      continue;
    }
    ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
    EXPECT_EQ(seam.meldungen[0].text,
              SprachTextF(9165, std::string("/p/FC1.AWL"), std::string(std::strerror(f.gezeigt))));
  }
}

// The saves of one command: nothing is shown while it runs, then one box for the first file that
// failed (a nested command's failures count for the outer one); a command whose saves all worked
// shows nothing, and the next command starts afresh.
TEST_F(OberflaecheTest, CommandTellsItsFirstFailedSaveOnceWhenItEnds) {
  auto scheitern = [](int fehler) {
    return [fehler] {
      errno = fehler;
      return false;
    };
  };
  {
    SpeicherFehlerSammeln befehl;
    EXPECT_TRUE(SpeichernOderMelden("/p/A.INI", [] { return true; }));
    {
      SpeicherFehlerSammeln dialog;  // a dialog the command opens
      EXPECT_FALSE(SpeichernOderMelden("/p/B.INI", scheitern(ENOSPC)));
    }
    EXPECT_TRUE(seam.meldungen.empty()) << "the command still runs";
    EXPECT_FALSE(SpeichernOderMelden("/p/C.INI", scheitern(EACCES)));
    SpeicherFehlerMelden("/p/D.INI", EROFS);
    EXPECT_TRUE(seam.meldungen.empty());
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text,
            SprachTextF(9165, std::string("/p/B.INI"), std::string(std::strerror(ENOSPC))));

  seam.meldungen.clear();
  { SpeicherFehlerSammeln befehl; }
  EXPECT_TRUE(seam.meldungen.empty());
  // Outside a command every failure is told at once; one without a reason as an I/O error.
  SpeicherFehlerMelden("/p/E.INI", 0);
  {
    SpeicherFehlerSammeln befehl;
    EXPECT_FALSE(SpeichernOderMelden("/p/F.INI", scheitern(EACCES)));
  }
  ASSERT_EQ(seam.Nummern(), (std::vector<int>{9165, 9165}));
  EXPECT_EQ(seam.meldungen[0].text,
            SprachTextF(9165, std::string("/p/E.INI"), std::string(std::strerror(EIO))));
  EXPECT_EQ(seam.meldungen[1].text,
            SprachTextF(9165, std::string("/p/F.INI"), std::string(std::strerror(EACCES))));
}

// A timer's slot keeps its boxes until it has returned: the event loop shows them after it, one
// per text while an equal one waits or is open, however often the slot met the failure; questions
// are asked at once. In quiet mode the texts go to the error protocol and no box is shown.
TEST_F(OberflaecheTest, BoxesOfATimerSlotComeAfterItOncePerText) {
  const std::string voll = std::strerror(ENOSPC);
  {
    MeldungenNachreichen schritt(false, "Fenster 1");
    FehlerMeldungNr(9165, std::string("/p/MW2.INI"), voll);
    FehlerMeldungNr(9165, std::string("/p/MW2.INI"), voll);  // met again in the same slot
    {
      MeldungenNachreichen innen(false, "");  // another window's slot within this one
      FehlerMeldungNr(1559);
    }
    EXPECT_EQ(JaNeinFrageNr(1547), kIdNo);
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1547});
  }
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1547}) << "not inside the slot";
  // While the box is open, the next step meets the same failure: it is not told twice.
  int offen = 0;
  seam.beimZeigen = [&](const Meldung& m) {
    if (m.textNummer != 9165 || offen++ > 0) return;
    MeldungenNachreichen naechster(false, "Fenster 1");
    FehlerMeldungNr(9165, std::string("/p/MW2.INI"), voll);
  };
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1547, 9165, 1559}));
  EXPECT_EQ(seam.meldungen[1].text, SprachTextF(9165, std::string("/p/MW2.INI"), voll));
  // Once it is closed, the failure met again is told again.
  {
    MeldungenNachreichen schritt(false, "Fenster 1");
    FehlerMeldungNr(9165, std::string("/p/MW2.INI"), voll);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1547, 9165, 1559, 9165}));

  // Quiet mode: the error protocol only, with the window's name.
  {
    MeldungenNachreichen schritt(true, "Fenster 1");
    FehlerMeldungNr(9165, std::string("/p/MB0.INI"), voll);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(seam.Nummern().size(), 4u);
  const std::string protokoll = testhilfe::DateiLesen(FehlerProtokollPfad());
  EXPECT_NE(protokoll.find(SprachTextF(9165, std::string("/p/MB0.INI"), voll)), std::string::npos) << protokoll;
  EXPECT_NE(protokoll.find("Fenster 1"), std::string::npos) << protokoll;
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
