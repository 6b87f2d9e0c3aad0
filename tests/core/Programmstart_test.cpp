#include "Programmstart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "Einstellungen.h"
#include "KleineDialoge.h"
#include "Pfade.h"
#include "Registry.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

using namespace core;

namespace {

TEST(RegistrySprache, OneShotValueChoosesTheLanguage) {
  struct Fall {
    const char* wert;
    int id;
  } faelle[] = {{"Deutsch", 1}, {"u.s. english", 2}, {"ITALIANO", 3}, {"Français", 4},
                {"Español", 5}, {"Eng", 0},          {" ", 0},        {"", 0},
                {"Klingon", 0}};
  for (const auto& f : faelle) EXPECT_EQ(SprachIdAusRegistryWert(f.wert), f.id) << f.wert;
  EXPECT_FALSE(RegistrySpracheGilt("Eng"));
  EXPECT_TRUE(RegistrySpracheGilt("Klingon"));
  EXPECT_EQ(SprachDateiName(2), "English");
  EXPECT_EQ(SprachDateiName(4), "Français");
}

// The system folder a first start copies from beside the program file into a program folder that
// has none; a program folder with one of any spelling keeps it as it is.
TEST(SystemOrdner, AFirstStartCopiesTheShippedSystemFolderWithoutItsConnections) {
  namespace fs = std::filesystem;
  testhilfe::TestUmgebung umgebung(false);
  const std::string programm = umgebung.Pfad("programm/");
  fs::create_directories(programm + "__SYSTEM/Sprachen");
  fs::create_directories(programm + "__SYSTEM/HELP/EN");
  fs::create_directories(programm + "__SYSTEM/CONNECTIONS");
  testhilfe::DateiSchreiben(programm + "__SYSTEM/Sprachen/English.dat", "9512=<Ready>\r\n");
  testhilfe::DateiSchreiben(programm + "__SYSTEM/HELP/EN/index.htm", "<html></html>");
  testhilfe::DateiSchreiben(programm + "__SYSTEM/CONNECTIONS/Anlage.con", "[X]\r\n");
  platform::ProgrammDateiOrdnerSetzen(programm);

  struct Fall {
    const char* fall;
    const char* heim;       // the program folder, below the test's folder
    const char* vorhanden;  // a system folder it has already (holding an empty language file)
    bool kopiert;
    bool ergebnis;
  } faelle[] = {
      {"leerer Ordner", "leer/", nullptr, true, true},
      {"neuer Ordner", "neu/unter/", nullptr, true, true},
      {"Systemordner da", "da/", "__SYSTEM", false, true},
      {"anders geschrieben", "klein/", "__system", false, true},
      {"Ordner des Programms", "programm/", nullptr, false, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.fall);
    const std::string heim = umgebung.Pfad(f.heim);
    if (f.vorhanden) {
      fs::create_directories(heim + f.vorhanden + "/Sprachen");
      testhilfe::DateiSchreiben(heim + f.vorhanden + "/Sprachen/English.dat", "");
    }
    platform::ProgrammOrdnerSetzen(heim);
    EXPECT_EQ(SystemOrdnerEinrichten(), f.ergebnis);
    const std::string sprache = platform::PfadFinden(heim + "__SYSTEM/Sprachen/English.dat");
    EXPECT_EQ(testhilfe::DateiLesen(sprache), f.kopiert || !f.vorhanden ? "9512=<Ready>\r\n" : "");
    if (!f.kopiert) continue;
    EXPECT_EQ(testhilfe::DateiLesen(heim + "__SYSTEM/HELP/EN/index.htm"), "<html></html>");
    EXPECT_FALSE(fs::exists(heim + "__SYSTEM/CONNECTIONS"));
    EXPECT_FALSE(fs::exists(heim + "Zantro-Analyzer.ini"));
    int eintraege = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(heim)) ++eintraege;
    EXPECT_EQ(eintraege, 1);  // the system folder alone, nothing of the copy beside it
  }
  // Nothing shipped: a program folder without one stays without one.
  platform::ProgrammDateiOrdnerSetzen(umgebung.Pfad("nichts/"));
  platform::ProgrammOrdnerSetzen(umgebung.Pfad("ohne/"));
  EXPECT_FALSE(SystemOrdnerEinrichten());
  EXPECT_FALSE(fs::exists(umgebung.Pfad("ohne/__SYSTEM")));
}

// A program folder that cannot get its system folder: the setup says which folder and why, and
// leaves nothing of its copy behind.
TEST(SystemOrdner, ASetupThatFailsNamesTheFolderAndWhy) {
  namespace fs = std::filesystem;
  testhilfe::TestUmgebung umgebung(false);
  const std::string programm = umgebung.Pfad("programm/");
  fs::create_directories(programm + "__SYSTEM/Sprachen");
  platform::ProgrammDateiOrdnerSetzen(programm);
  testhilfe::DateiSchreiben(umgebung.Pfad("datei"), "");

  struct Fall {
    const char* fall;
    const char* heim;          // the program folder, below the test's folder
    const char* datei;         // a file made in it first (none: nothing)
    const char* fehlerOrdner;  // the folder named, below the test's folder
    int fehlerNr;
  } faelle[] = {
      {"a file named __SYSTEM", "heim/", "__SYSTEM", "heim/__SYSTEM", ENOTDIR},
      {"the same of another case", "klein/", "__system", "klein/__system", ENOTDIR},
      {"a file where the folder should be", "datei/heim/", nullptr, "datei/heim/", ENOTDIR},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.fall);
    const std::string heim = umgebung.Pfad(f.heim);
    if (f.datei != nullptr) {
      fs::create_directories(heim);
      testhilfe::DateiSchreiben(heim + f.datei, "kept");
    }
    platform::ProgrammOrdnerSetzen(heim);
    EinrichtFehler fehler;
    EXPECT_FALSE(SystemOrdnerEinrichten(&fehler));
    EXPECT_EQ(fehler.ordner, umgebung.Pfad(f.fehlerOrdner));
    EXPECT_EQ(fehler.fehlerNr, f.fehlerNr);
    if (f.datei == nullptr) continue;
    EXPECT_EQ(testhilfe::DateiLesen(heim + f.datei), "kept");
    int eintraege = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(heim)) ++eintraege;
    EXPECT_EQ(eintraege, 1);  // nothing of a copy beside it
  }

  // The text names both in the language asked for, read from beside the program file; with no
  // language file there it is English.
  const EinrichtFehler fehler{"/home/anlage/", EACCES};
  testhilfe::DateiSchreiben(programm + "__SYSTEM/Sprachen/Deutsch.dat", "9210=Ordner %s geht nicht (%s)\r\n");
  EXPECT_EQ(EinrichtFehlerText(fehler, kDeutsch), "Ordner /home/anlage/ geht nicht (Permission denied)");
  // A language without a file of its own falls back to English; none at all to the built-in text.
  EXPECT_EQ(EinrichtFehlerText(fehler, kItaliano),
            "The program folder cannot be prepared: /home/anlage/ (Permission denied). The program does not start.");
  SprachDateiLesen(testhilfe::QuellSystemOrdner() + "/Sprachen/English.dat");  // for the tests after this one
}

// A start killed during its copy leaves its hidden copy; the next start removes it, whether it sets
// up the system folder or finds one, but leaves the copy of a start that still runs.
TEST(SystemOrdner, TheNextStartRemovesTheCopyOfAKilledStart) {
  namespace fs = std::filesystem;
  testhilfe::TestUmgebung umgebung(false);
  const std::string programm = umgebung.Pfad("programm/");
  fs::create_directories(programm + "__SYSTEM/Sprachen");
  testhilfe::DateiSchreiben(programm + "__SYSTEM/Sprachen/English.dat", "9512=<Ready>\r\n");
  platform::ProgrammDateiOrdnerSetzen(programm);
  // The number of a process that has ended, and one that runs.
  const pid_t tot = ::fork();
  if (tot == 0) ::_exit(0);
  ASSERT_GT(tot, 0);
  ASSERT_EQ(::waitpid(tot, nullptr, 0), tot);
  const pid_t lebt = ::getppid();

  for (const bool systemDa : {false, true}) {
    SCOPED_TRACE(systemDa ? "with a system folder" : "without a system folder");
    const std::string heim = umgebung.Pfad(systemDa ? "da/" : "neu/");
    if (systemDa) fs::create_directories(heim + "__SYSTEM");
    const std::string verwaist = heim + ".__SYSTEM.neu" + std::to_string(tot);
    const std::string laufend = heim + ".__SYSTEM.neu" + std::to_string(lebt);
    fs::create_directories(verwaist + "/Sprachen");
    testhilfe::DateiSchreiben(verwaist + "/Sprachen/English.dat", "half");
    fs::create_directories(laufend);
    platform::ProgrammOrdnerSetzen(heim);
    EXPECT_TRUE(SystemOrdnerEinrichten());
    EXPECT_FALSE(fs::exists(verwaist));
    EXPECT_TRUE(fs::exists(laufend));
    EXPECT_TRUE(fs::is_directory(heim + "__SYSTEM"));
  }
}

TEST(Intervall, TextUsesSecondsAndMinutesOnlyAboveTheirUnit) {
  struct Fall {
    std::uint32_t ms;
    const char* text;
  } faelle[] = {{2000, "2 Sec"}, {120000, "2 Min"}, {60000, "60 Sec"}, {1500, "1500 ms"}, {1000, "1000 ms"}};
  for (const auto& f : faelle) EXPECT_EQ(IntervallText(f.ms), f.text);
}

TEST(StatusLeiste, FieldsArePlacedFromTheRightAndTheLastTakesTheRest) {
  std::vector<StatusFeld> felder(3);
  felder[0].breite = 50;
  felder[1].breite = 100;
  felder[2].breite = 30;
  StatusFeldLayout(felder, 0, 400, 24);
  EXPECT_EQ(felder[0].right, 395);
  EXPECT_EQ(felder[0].left, 345);
  EXPECT_EQ(felder[1].right, 340);
  EXPECT_EQ(felder[1].left, 240);
  EXPECT_EQ(felder[2].right, 235);
  EXPECT_EQ(felder[2].left, 5);
  EXPECT_EQ(felder[2].bottom - felder[2].top, 20);
}

TEST(FensterPlatz, StoredPlacementIsBroughtOntoTheScreens) {
  // A primary screen of 1920 x 1040 free pixels and a second one of 1280 x 1024 to its right.
  const std::vector<Flaeche> zwei = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  struct Fall {
    const char* was;
    Flaeche gespeichert;
    std::vector<Flaeche> bildschirme;
    Flaeche erwartet;
  };
  const Fall faelle[] = {
      {"on the primary screen", {100, 50, 1024, 700}, zwei, {100, 50, 1024, 700}},
      {"on the second screen", {2000, 100, 800, 600}, zwei, {2000, 100, 800, 600}},
      {"150 pixels of its top edge on the screen", {-650, 100, 800, 600}, zwei, {-650, 100, 800, 600}},
      {"larger than any screen and far off", {50000, -40000, 60000, 60000}, zwei, {0, 0, 1920, 1040}},
      {"right of every screen", {5000, 100, 800, 600}, zwei, {1120, 100, 800, 600}},
      {"top edge above the screen", {100, -300, 800, 600}, zwei, {100, 0, 800, 600}},
      {"only 50 pixels on the screen", {-750, 100, 800, 600}, zwei, {0, 100, 800, 600}},
      {"top edge below the second screen", {1920, 1030, 800, 600}, zwei, {1120, 440, 800, 600}},
      {"no size", {100, 100, 0, -5}, zwei, {100, 100, 320, 200}},
      {"the ends of the int range",
       {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
        std::numeric_limits<int>::max()},
       zwei,
       {0, 0, 1920, 1040}},
      {"no screen known", {50000, -40000, 60000, 60000}, {}, {50000, -40000, 60000, 60000}},
  };
  for (const Fall& f : faelle) {
    const Flaeche r = FensterAufBildschirme(f.gespeichert, f.bildschirme);
    EXPECT_EQ(r, f.erwartet) << f.was << ": " << r.links << "," << r.oben << " " << r.breite << "x" << r.hoehe;
  }
}

class StartTest : public testhilfe::ProgrammOrdnerTest {};

TEST_F(StartTest, LockIsHeldOnceAndFreedWithItsHolder) {
  EinzelInstanz erste(EinzelInstanzPfad());
  ASSERT_TRUE(erste.Erwerben());
  {
    EinzelInstanz zweite(EinzelInstanzPfad());
    EXPECT_FALSE(zweite.Erwerben());
  }
  erste.Freigeben();
  EinzelInstanz dritte(EinzelInstanzPfad());
  EXPECT_TRUE(dritte.Erwerben());
}

TEST_F(StartTest, WindowPlacementComesBackFromTheRegistry) {
  EXPECT_EQ(FensterPlatzLesen().art, FensterPlatz::Art::Zentriert);
  FensterPlatzSchreiben(false, 10, 20, 800, 600);
  auto platz = FensterPlatzLesen();
  EXPECT_EQ(platz.art, FensterPlatz::Art::Gesetzt);
  EXPECT_EQ(platz.links.value_or(-1), 10);
  EXPECT_EQ(platz.hoehe.value_or(-1), 600);
  FensterPlatzSchreiben(true, 0, 0, 0, 0);
  EXPECT_EQ(FensterPlatzLesen().art, FensterPlatz::Art::Maximiert);
}

TEST_F(StartTest, OpProtocolFlagFollowsTheLastSettingsFirstCharacter) {
  struct Fall {
    const char* wert;  // nullptr: key missing
    bool aktiv;
  };
  for (const Fall& f :
       {Fall{nullptr, false}, Fall{"1", true}, Fall{"10", true}, Fall{"0", false}, Fall{"", false}}) {
    SCOPED_TRACE(f.wert ? f.wert : "(missing)");
    OpProtokollAktivSetzen(false);
    if (f.wert) LetzteEinstellungSchreiben("AbtastprotokollOP", f.wert);
    OpProtokollAusEinstellungLesen();
    EXPECT_EQ(OpProtokollAktiv(), f.aktiv);
  }
  OpProtokollAktivSetzen(false);
}

TEST(AusstehenderText, IsTakenOnceAndNeverHalfWritten) {
  AusstehenderStatusText ablage;
  EXPECT_FALSE(ablage.Abholen());
  std::atomic<bool> ende{false};
  std::thread schreiber([&] {
    for (int i = 0; !ende; ++i) ablage.Setzen(i % 2 ? std::string(300, 'a') : std::string(300, 'b'));
  });
  for (int i = 0; i < 2000; ++i) {
    if (auto t = ablage.Abholen()) {
      ASSERT_EQ(t->size(), 300u);
      ASSERT_TRUE(t->find_first_not_of(t->front()) == std::string::npos);
    }
  }
  ende = true;
  schreiber.join();
  ablage.Setzen("x");
  EXPECT_EQ(ablage.Abholen().value_or(""), "x");
  EXPECT_FALSE(ablage.Abholen());
}

TEST(Arbeitsthread, RunsStepsWhileActiveAndJoinsOnEnd) {
  std::atomic<int> schritte{0};
  ArbeitsThread t("Test", [&] { ++schritte; });
  EXPECT_TRUE(t.Laeuft());
  EXPECT_EQ(schritte.load(), 0);  // idle until active
  t.AktivSetzen(true);
  while (schritte.load() < 3) std::this_thread::yield();
  t.Beenden();
  EXPECT_FALSE(t.Laeuft());
  int danach = schritte.load();
  EXPECT_EQ(schritte.load(), danach);
  ArbeitsThread leer("Leer");  // an idle worker without a step ends at once as well
  leer.Beenden();
  EXPECT_FALSE(leer.Laeuft());
}

TEST(StrcpyBisToken, StopsAtAnyGivenDelimiter) {
  struct Fall {
    const char* quelle;
    char d1, d2, d3;
    const char* ziel;
  } faelle[] = {{"DB10_DBW4", '_', 0, 0, "DB10"},
                {"ohne", '_', 0, 0, "ohne"},
                {"", '_', 0, 0, ""},
                {"12.05.2024 10:00", ' ', 0, 0, "12.05.2024"},
                {"text<b>", '<', '>', '\n', "text"},
                {"zeile\nzwei", '<', '>', '\n', "zeile"},
                {"a_b", 0, 0, 0, "a_b"}};
  for (const auto& f : faelle) {
    char ziel[64];
    std::memset(ziel, 'x', sizeof ziel);
    EXPECT_EQ(U_strcpyBisToken(ziel, f.quelle, f.d1, f.d2, f.d3, 0, 0), ziel);
    EXPECT_STREQ(ziel, f.ziel) << f.quelle;
    EXPECT_EQ(StrcpyBisToken(f.quelle, f.d1, f.d2, f.d3), f.ziel);
  }
}

TEST(Fortschritt, PercentText) {
  EXPECT_EQ(FortschrittProzentText(3, 0, 9), "33%");
  EXPECT_EQ(FortschrittProzentText(9, 0, 9), "100%");
  EXPECT_EQ(FortschrittProzentText(0, 0, 9), " 0%");
  EXPECT_EQ(FortschrittProzentText(1, 0, 0), "");
}

}  // namespace
