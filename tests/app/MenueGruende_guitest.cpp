// The main window as the program binds it, with a project and a signal window open: every command
// of the menus, the tool bar and the pop-up menus that stays disabled says why in its hint, an
// enabled one shows no such reason, the menus show the hints on hover, and a reason goes once the
// command works after all.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolTip>
#include <filesystem>
#include <map>
#include <set>

#include "../signals/SignalGuiHilfe.h"
#include "../signals/SignalTesthilfe.h"
#include "AS511Bausteine.h"
#include "AuswertungsHakenGui.h"
#include "Brasko.h"
#include "GraphClass.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Mc7Bausteine.h"
#include "MenueKuerzel.h"
#include "Profil.h"
#include "ProgrammAnbindungGui.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "VerbindungClass.h"

namespace {

namespace fs = std::filesystem;

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

// The commands that cannot work in this program, and the text that says why, as the user reads
// them: each has no effect of its own here, or nothing that comes with the program to show.
const std::map<std::string, int>& Gruende() {
  static const std::map<std::string, int> gruende = {
      {"Kurvenfenster_GeheZuDatum", 9610},
      {"Kurvenfenster_SucheMesswert", 9610},
      {"aSucheMesswert", 9610},
      {"aKurvenfensterSchliessen", 9611},
      {"aDateiKurvenExportieren", 9612},
      {"aSymbolikdateiImportieren", 9613},
      {"aFAQ", 9614},
      {"aHilfeOstrane", 9614},
      {"aKompatibleSMSModemsAnzeigen", 9614},
      {"Kurvenfenster_Zeitmessen", 9472},
      {"Mausbutton_Zeitmessen", 9472},
      // Disabled while the project holds no saved controller program (this one holds none).
      {"aExtrasPatchVorgangRueckgaengig", 9615},
  };
  return gruende;
}

// Every text that tells why a command is disabled, in the language loaded.
std::set<QString> GrundTexte() {
  std::set<QString> texte;
  for (int nr : {9472, 9610, 9611, 9612, 9613, 9614, 9615}) texte.insert(T(nr));
  return texte;
}

struct Eintrag {
  QAction* aktion;
  std::string ort;
};

class MenueGruendeTest : public testhilfe::ProgrammOrdnerTest, protected signaltest::DialogSkript {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    programm::ProgrammAnbinden();
    const std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    const std::string ordner = platform::U_FilenameVonPfadEntfernen(projektDatei) + "Fenster 1/";
    fs::create_directories(ordner);
    signaltest::WortKurveSchreiben(ordner, "MW10", 120);
    signaltest::WortKurveSchreiben(ordner, "MW12", 60, 1000);
    const std::string crv = ordner + core::kKurvenfensterDatei;
    testhilfe::DateiSchreiben(crv, "[INIT]\r\nCreateTicks=10\r\n");
    platform::ProfilSchreiben("ORDER", "0", "MW10", crv);
    platform::ProfilSchreiben("ORDER", "1", "MW12", crv);

    ASSERT_NO_FATAL_FAILURE(signaltest::FensterImHauptfensterOeffnen(haupt, projektDatei, crv, fenster));
    // The window binds the main window's commands once it is the active one.
    ASSERT_TRUE(testhilfe::WartenBis([&] { return A("Kurvenfenster_FirstBereich")->isEnabled(); }));
    haupt->TimerTimer();  // the 800 ms step decides the restore command
  }
  void TearDown() override {
    if (haupt) haupt->AlleKurvenfensterSchliessen();
    haupt.reset();
    core::ProgrammHakenSetzen({});
    signale::AuswertungsHakenSetzen({});
    plc::PasswortAbfrageSetzen(nullptr);
    plc::AS511StatusTextSetzen(nullptr);
    DialogeAbbauen();
    core::SpracheLaden("English", core::kEnglish);
  }

  QAction* A(const char* name) {
    auto* a = haupt->findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }

  // The signal window's pop-up menu as a right click on its first signal prepares it.
  void KontextMenueOeffnen() {
    signale::TGraphPlattformWin* flaeche = fenster->Plattform();
    const auto& r = fenster->Logik().Daten().Kurve(0)->KurvenRechteck;
    const QPoint pos(flaeche->width() / 2, (r.top + r.bottom) / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, flaeche->mapToGlobal(pos));
    QApplication::sendEvent(flaeche, &e);
    flaeche->KontextMenue()->hide();
  }

  // Every command the user can reach: the menu bar's menus and the tool bar, the project tree's
  // pop-up menu and the signal window's two pop-up menus, with their submenus. Each menu must show
  // its commands' hints.
  std::vector<Eintrag> Befehle() {
    std::vector<Eintrag> liste;
    std::function<void(QMenu*, const std::string&, bool)> menue = [&](QMenu* m, const std::string& ort,
                                                                      bool nurSichtbare) {
      EXPECT_TRUE(m->toolTipsVisible()) << ort << " shows no hints";
      for (QAction* a : m->actions()) {
        if (a->isSeparator() || (nurSichtbare && !a->isVisible())) continue;
        const std::string wo = ort + " > " + core::KuerzelEntfernen(a->text()).toStdString();
        if (a->menu()) {
          menue(a->menu(), wo, nurSichtbare);
        } else {
          liste.push_back({a, wo + " (" + a->objectName().toStdString() + ")"});
        }
      }
    };
    for (QAction* a : haupt->menuBar()->actions()) {
      if (a->menu()) menue(a->menu(), core::KuerzelEntfernen(a->text()).toStdString(), true);
    }
    auto* leiste = haupt->findChild<QToolBar*>("ToolBar");
    EXPECT_NE(leiste, nullptr);
    for (QAction* a : leiste->actions()) {
      if (a->isSeparator() || !a->isVisible() || a->text().isEmpty()) continue;
      liste.push_back({a, "tool bar " + a->objectName().toStdString()});
    }
    // The tree's menu shows a part of its commands for each kind of node: all of them count.
    auto* baumMenue = qobject_cast<QMenu*>(A("PopUpKopieren")->parent());
    EXPECT_NE(baumMenue, nullptr);
    if (baumMenue) menue(baumMenue, "project tree", false);
    KontextMenueOeffnen();
    menue(fenster->Plattform()->KontextMenue(), "signal window", true);
    menue(fenster->Plattform()->LabelMenue(), "comment label", false);
    return liste;
  }

  // The walk in the language loaded: a disabled command tells why, an enabled one does not
  // pretend to be off.
  void Pruefen(const char* sprache) {
    SCOPED_TRACE(sprache);
    const std::set<QString> gruende = GrundTexte();
    std::set<std::string> gesehen, gesperrt;
    const std::vector<Eintrag> befehle = Befehle();
    EXPECT_GT(befehle.size(), 100u);  // the walk reached the menus
    for (const Eintrag& e : befehle) {
      const QString hinweis = e.aktion->toolTip();
      if (!e.aktion->isEnabled()) {
        gesperrt.insert(e.aktion->objectName().toStdString());
        EXPECT_TRUE(gruende.count(hinweis))
            << e.ort << " is disabled and does not say why: \"" << hinweis.toStdString() << "\"";
      } else {
        EXPECT_FALSE(gruende.count(hinweis)) << e.ort << " is enabled but says it is not";
      }
      gesehen.insert(e.aktion->objectName().toStdString());
    }
    // In this state exactly the commands that cannot work here are off.
    std::set<std::string> erwartet;
    for (const auto& [name, nr] : Gruende()) erwartet.insert(name);
    EXPECT_EQ(gesperrt, erwartet);
    for (const auto& [name, nr] : Gruende()) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(gesehen.count(name)) << "not reached by the walk";
      QAction* a = A(name.c_str());
      ASSERT_NE(a, nullptr);
      EXPECT_FALSE(a->isEnabled());
      EXPECT_EQ(a->toolTip(), T(nr));
    }
  }

  testhilfe::SkriptSeam seam;
  std::string projektDatei;
  std::unique_ptr<core::THauptForm> haupt;
  signale::TMDI_GraphForm* fenster = nullptr;
};

TEST_F(MenueGruendeTest, JederGesperrteBefehlSagtWarumInJederSprache) {
  Pruefen("English");
  const QString englisch = T(9614);
  haupt->SpracheWaehlen(core::kDeutsch);
  QCoreApplication::processEvents();
  ASSERT_NE(T(9614), englisch);  // the German texts are loaded
  Pruefen("Deutsch");
}

// What the user sees: hovering a disabled entry of an open menu shows its reason; an enabled
// entry shows none.
TEST_F(MenueGruendeTest, DasMenueZeigtDenGrundBeimDarueberfahren) {
  // The Help menu of the full main menu (the short one of a closed project holds the same action).
  auto* hilfe = haupt->findChild<QMenu*>("Menu_Hilfe");
  ASSERT_NE(hilfe, nullptr);
  hilfe->popup(haupt->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(testhilfe::WartenBis([&] { return hilfe->isVisible(); }));
  auto schweben = [&](QAction* a) {
    const QPoint p = hilfe->actionGeometry(a).center();
    QHelpEvent e(QEvent::ToolTip, p, hilfe->mapToGlobal(p));
    QApplication::sendEvent(hilfe, &e);
  };
  schweben(A("aFAQ"));
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), T(9614));
  schweben(A("aInfoUeber"));
  EXPECT_TRUE(testhilfe::WartenBis([] { return !QToolTip::isVisible(); }, 2000));
  hilfe->hide();
}

// A command that something enables after all keeps no reason that it is off, not even when it
// is disabled again later (a bound command is off only while what it acts on is missing). The
// restore command's reason follows the project's state.
TEST_F(MenueGruendeTest, DerGrundGehtWennDerBefehlWirkt) {
  QAction* datum = A("Kurvenfenster_GeheZuDatum");
  ASSERT_EQ(datum->toolTip(), T(9610));
  datum->setEnabled(true);
  EXPECT_NE(datum->toolTip(), T(9610));
  datum->setEnabled(false);
  EXPECT_NE(datum->toolTip(), T(9610));
  haupt->SpracheWaehlen(core::kDeutsch);
  QCoreApplication::processEvents();
  EXPECT_NE(datum->toolTip(), T(9610));

  QAction* zurueck = A("aExtrasPatchVorgangRueckgaengig");
  const std::string sicherung = aufzeichnung::MC7SicherungsPfad(haupt->ProjektOrdner());
  fs::create_directories(sicherung);
  haupt->TimerTimer();
  EXPECT_TRUE(zurueck->isEnabled());
  EXPECT_NE(zurueck->toolTip(), T(9615));
  fs::remove_all(sicherung);
  haupt->TimerTimer();
  EXPECT_FALSE(zurueck->isEnabled());
  EXPECT_EQ(zurueck->toolTip(), T(9615));
}

}  // namespace
