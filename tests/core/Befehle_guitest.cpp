#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Befehle.h"
#include "Einstellungen.h"
#include "HauptformularForm.h"
#include "MenueKuerzel.h"
#include "ModalWaechter.h"
#include "Pfade.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;
using testhilfe::ModalWaechter;

namespace {

// A signal window with a drawing surface, a paint box and a horizontal scroll bar.
class FlaechenFenster : public PlatzhalterKurvenfensterForm {
 public:
  FlaechenFenster(QMdiArea* bereich, const std::string& crv) : PlatzhalterKurvenfensterForm(bereich, crv) {
    auto* flaeche = new QWidget(widget());
    flaeche->setObjectName("Plattform");
    flaeche->setGeometry(10, 20, 300, 200);
    auto* box = new QWidget(flaeche);
    box->setObjectName("PaintBox");
    box->setGeometry(0, 4, 280, 180);
    leiste = new QScrollBar(Qt::Horizontal, widget());
    leiste->setRange(0, 50);
  }
  QScrollBar* leiste = nullptr;
};

class BefehleTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ProgrammHaken haken;
    haken.verbindungenVerwalten = [this](QWidget* owner) { verwaltenOwner = owner; };
    haken.farbenEinstellen = [this](QWidget* owner) { farbenOwner = owner; };
    haken.einstellungenBearbeiten = [this](QWidget* owner) { einstellungenOwner = owner; };
    haken.traceSetzen = [this](bool an) { trace.push_back(an); };
    haken.offeneSchnittstellen = [this] { return offeneSchnittstellen; };
    ProgrammHakenSetzen(std::move(haken));
    FullDebugSetzen(false);
    std::string datei;
    ASSERT_EQ(ProjektAnlegen(umgebung.Pfad("Projects/"), "P", datei), AnlegeErgebnis::Ok);
    projekt = datei;
  }
  void TearDown() override {
    NormalesEndeSetzen(false);  // the close of a form sets it for the whole process
    ProgrammHakenSetzen({});
    FullDebugSetzen(false);
  }
  std::unique_ptr<THauptForm> Form(KurvenfensterFabrik fabrik = {}) {
    auto f = std::make_unique<THauptForm>(std::move(fabrik));
    f->dateiOeffnen = [this](const std::string& p) {
      geoeffnet.push_back(p);
      return oeffnenGelingt;
    };
    return f;
  }
  static QAction* A(THauptForm& f, const char* name) {
    auto* a = f.findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  static std::vector<std::string> Leiste(THauptForm& f) {
    std::vector<std::string> namen;
    for (auto* a : f.menuBar()->actions()) namen.push_back(a->objectName().toStdString());
    return namen;
  }
  // Every action reachable from the menu bar (submenus included), the tool bar and the tree popup.
  static std::vector<QAction*> AlleAktionen(THauptForm& f) {
    std::vector<QAction*> alle;
    std::function<void(QMenu*)> sammeln = [&](QMenu* m) {
      for (auto* a : m->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) {
          sammeln(a->menu());
        } else {
          alle.push_back(a);
        }
      }
    };
    for (bool offen : {false, true}) {
      f.HauptmenueUmschalten(offen);
      for (auto* a : f.menuBar()->actions()) sammeln(a->menu());
    }
    f.HauptmenueUmschalten(f.ProjektOffen());
    for (auto* a : f.findChild<QToolBar*>("ToolBar")->actions()) {
      if (!a->isSeparator() && !a->objectName().isEmpty()) alle.push_back(a);
    }
    return alle;
  }

  testhilfe::SkriptSeam seam;
  std::string projekt;
  QWidget* verwaltenOwner = nullptr;
  QWidget* farbenOwner = nullptr;
  QWidget* einstellungenOwner = nullptr;
  std::vector<bool> trace;
  int offeneSchnittstellen = 0;
  std::vector<std::string> geoeffnet;
  bool oeffnenGelingt = true;
};

TEST_F(BefehleTest, TheTwoMainMenusSwitchWithTheProject) {
  auto form = Form();
  const std::vector<std::string> geschlossen = {"MenuPrjGeschlossen_Datei", "MenuPrjGeschlossen_Verbindungen",
                                                "MenuPrjGeschlossen_Extras", "MenuPrjGeschlossen_Sprache",
                                                "MenuPrjGeschlossen_Hilfe"};
  const std::vector<std::string> offen = {"Menu_Datei",  "Menu_Signalfenster", "Menu_Verbindungen",
                                          "Menu_Extras", "Menu_Fenster",       "Menu_Sprache",
                                          "Menu_Hilfe"};
  for (int runde = 0; runde < 2; ++runde) {
    EXPECT_EQ(Leiste(*form), geschlossen);
    EXPECT_EQ(form->menuBar()->objectName(), "MenuWennPrjGeschlossen");
    ASSERT_TRUE(form->ProjektOeffnen(projekt));
    EXPECT_EQ(Leiste(*form), offen);
    EXPECT_EQ(form->menuBar()->objectName(), "MainMenu1");
    form->ProjektSchliessen();
  }
}

// Commands whose targets are not bound (the test's main window gets no hooks) are there but
// disabled; the active signal window binds its own (Kurvenfenster_*, Mausbutton_*).
TEST_F(BefehleTest, CommandsWithoutTheirTargetYetAreDisabled) {
  auto form = Form();
  ASSERT_TRUE(form->ProjektOeffnen(projekt));
  const std::set<std::string> bedienbar = {"aProjektOeffnenErzeugen",
                                           "aProjektSchliessen",
                                           "aKurvenfensterOeffnen",
                                           "aNeuesKurvenfenster",
                                           "aBeenden",
                                           "aFensterUeberlappend",
                                           "aFensterUntereinander",
                                           "aFensterNebeneinander",
                                           "aFensterAlleSchliessen",
                                           "aExtrasWartung",
                                           "aExtrasStatusFensterAufnahmeZeigen",
                                           "aExtrasKurvenAlsHintergrund",
                                           "aExtrasHintergrundsKurvenLoeschen",
                                           "aExtrasHintergrundsKurvenNachVorne",
                                           "aExtrasHintergrundVerschieben",
                                           "aVerbindungenVerwalten",
                                           "aFarbenEinstellen",
                                           "aExtrasEinstellungen",
                                           "aInfoUeber",
                                           "aHilfeHandbuchAnzeigen",
                                           "aFensterHilfPanelZeigen",
                                           "aDeutsch",
                                           "aEnglish",
                                           "aItalian",
                                           "aFrancais",
                                           "aEspanol",
                                           "Mausbutton_ProjektOeffnen"};
  std::set<std::string> gesehen;
  for (auto* a : AlleAktionen(*form)) {
    std::string name = a->objectName().toStdString();
    gesehen.insert(name);
    EXPECT_EQ(a->isEnabled(), bedienbar.count(name) == 1) << name;
  }
  for (const auto& name : bedienbar) EXPECT_EQ(gesehen.count(name), 1u) << name;
  for (const char* name : {"aExtrasPatchVorgangRueckgaengig", "aAsciiExport", "aExtrasSMSEmailVersenden",
                           "aFarbenEinstellen", "aExtrasKurvenAlsHintergrund", "Kurvenfenster_NextBereich",
                           "Kurvenfenster_OperandEntfernen", "Mausbutton_Drucken"}) {
    EXPECT_EQ(gesehen.count(name), 1u) << name;
  }
}

TEST_F(BefehleTest, EnabledCommandsDoTheirWork) {
  auto form = Form();
  form->resize(1000, 700);
  form->show();
  // Connections: the hook gets the main window as owner.
  A(*form, "aVerbindungenVerwalten")->trigger();
  EXPECT_EQ(verwaltenOwner, form.get());
  // Colours and display settings: their hooks get the main window as owner.
  A(*form, "aFarbenEinstellen")->trigger();
  EXPECT_EQ(farbenOwner, form.get());
  A(*form, "aExtrasEinstellungen")->trigger();
  EXPECT_EQ(einstellungenOwner, form.get());
  // Open or create project: the project dialog, from the menu and from the tool button.
  for (const char* name : {"aProjektOeffnenErzeugen", "Mausbutton_ProjektOeffnen"}) {
    ModalWaechter w([](QDialog* d) { d->reject(); });
    A(*form, name)->trigger();
    EXPECT_EQ(w.klasse, "core::TDlgProjektOeffnenForm") << name;
  }
  // About box: the big logo hides while it shows.
  auto* logo = form->findChild<QPushButton*>("PanelBigLogo");
  bool logoWaehrend = true;
  {
    ModalWaechter w([&](QDialog* d) {
      logoWaehrend = logo->isVisible();
      d->reject();
    });
    A(*form, "aInfoUeber")->trigger();
    EXPECT_EQ(w.klasse, "core::TDlgInfoUeberForm");
  }
  EXPECT_FALSE(logoWaehrend);
  EXPECT_TRUE(logo->isVisible());
  // Recording information: without a dialog the box says so; with one it is shown instead.
  A(*form, "aExtrasStatusFensterAufnahmeZeigen")->trigger();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1100});
  int gezeigt = 0;
  form->aufnahmeStatusFensterZeigen = [&] { return ++gezeigt > 0; };
  A(*form, "aExtrasStatusFensterAufnahmeZeigen")->trigger();
  EXPECT_EQ(gezeigt, 1);
  EXPECT_EQ(seam.meldungen.size(), 1u);

  // With a project: new windows, the window arrangement, opening a window file, closing.
  A(*form, "Mausbutton_ProjektOeffnen");
  ASSERT_TRUE(form->ProjektOeffnen(projekt));
  seam.eingaben = {std::string("W1"), std::string("W2")};
  A(*form, "aNeuesKurvenfenster")->trigger();
  A(*form, "aNeuesKurvenfenster")->trigger();
  ASSERT_EQ(form->OffeneFenster().size(), 2u);
  auto* w1 = form->OffeneFenster()[0]->Unterfenster();
  auto* w2 = form->OffeneFenster()[1]->Unterfenster();
  A(*form, "aFensterUntereinander")->trigger();
  EXPECT_EQ(w1->x(), w2->x());
  EXPECT_EQ(w1->width(), w2->width());
  EXPECT_EQ(w1->geometry().bottom() + 1, w2->y());
  A(*form, "aFensterNebeneinander")->trigger();
  EXPECT_EQ(w1->y(), w2->y());
  EXPECT_EQ(w1->geometry().right() + 1, w2->x());
  A(*form, "aFensterUeberlappend")->trigger();
  EXPECT_NE(w1->pos(), w2->pos());
  EXPECT_EQ(w1->size(), w2->size());
  // The window menu lists the open windows after its commands.
  int eintraege = 0;
  for (auto* a : form->findChild<QMenu*>("Menu_Fenster")->actions()) eintraege += a->data().toInt() == 1111;
  EXPECT_EQ(eintraege, 2);
  A(*form, "aFensterAlleSchliessen")->trigger();
  EXPECT_TRUE(form->OffeneFenster().empty());
  {
    std::string crv = form->ProjektOrdner() + "W2/Kurvenfenster.CRV";
    ModalWaechter w([&](QDialog* d) {
      static_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(crv));
      d->accept();
    });
    A(*form, "aKurvenfensterOeffnen")->trigger();
    EXPECT_EQ(w.klasse, "QFileDialog");
    ASSERT_EQ(form->OffeneFenster().size(), 1u);
    EXPECT_EQ(form->OffeneFenster()[0]->Name(), "W2");
  }
  A(*form, "aProjektSchliessen")->trigger();
  EXPECT_FALSE(form->ProjektOffen());
}

// Exit asks the main window to close (the close itself is the start-up subsystem's, tested there).
class SchliessZaehler : public THauptForm {
 public:
  int schliessen = 0;

 protected:
  void closeEvent(QCloseEvent* e) override {
    ++schliessen;
    e->ignore();
  }
};

TEST_F(BefehleTest, ExitClosesTheMainWindow) {
  SchliessZaehler form;
  form.show();
  A(form, "aBeenden")->trigger();
  EXPECT_EQ(form.schliessen, 1);
}

TEST_F(BefehleTest, ManualOfTheLanguageOrItsFallbackIsOpened) {
  // A program installed without manuals beside it.
  std::filesystem::create_directories(umgebung.Pfad("programm"));
  platform::ProgrammDateiOrdnerSetzen(umgebung.Pfad("programm"));
  auto form = Form();
  A(*form, "aHilfeHandbuchAnzeigen")->trigger();
  ASSERT_EQ(seam.Nummern(), std::vector<int>{1123});
  EXPECT_NE(seam.meldungen[0].text.find(umgebung.Pfad("Zantro-Analyzer-EN.PDF")), std::string::npos);
  EXPECT_TRUE(geoeffnet.empty());
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer-EN.PDF"), "%PDF-1.4\n");
  ASSERT_TRUE(SpracheLaden("Italiano", kItaliano));
  A(*form, "aHilfeHandbuchAnzeigen")->trigger();
  EXPECT_EQ(geoeffnet, std::vector<std::string>{umgebung.Pfad("Zantro-Analyzer-EN.PDF")});
  // A file that no program opens is reported, not passed over.
  oeffnenGelingt = false;
  A(*form, "aHilfeHandbuchAnzeigen")->trigger();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1123, 9981}));
}

// Language files whose every text names its language, so that a caption left behind shows.
void SprachDateiSchreiben(const std::string& pfad, char kennung) {
  std::string inhalt = "; test\n";
  for (int n = 1; n < kSprachTexte; ++n) {
    inhalt += std::to_string(n) + "=" + kennung + std::to_string(n) + (n == 1075 ? " %s %s" : "") + "\n";
  }
  testhilfe::DateiSchreiben(pfad, inhalt);
}

TEST_F(BefehleTest, LanguageMenuSwitchesEveryCaption) {
  for (auto [name, kennung] : {std::pair{"Deutsch", 'D'}, std::pair{"Italiano", 'I'}}) {
    SprachDateiSchreiben(umgebung.Pfad(std::string("__SYSTEM/Sprachen/") + name + ".dat"), kennung);
  }
  auto form = Form();
  ASSERT_TRUE(form->ProjektOeffnen(projekt));
  seam.eingaben = {std::string("W")};
  ASSERT_NE(form->NeuesKurvenfenster(), nullptr);
  const std::map<std::string, std::string> festeNamen = {{"aDeutsch", "Deutsch"},
                                                         {"aEnglish", "English"},
                                                         {"aItalian", "Italiano"},
                                                         {"aFrancais", "Français"},
                                                         {"aEspanol", "Español"}};
  for (auto [aktion, kennung] : {std::pair{"aDeutsch", 'D'}, std::pair{"aItalian", 'I'}}) {
    SCOPED_TRACE(aktion);
    A(*form, aktion)->trigger();
    EXPECT_TRUE(A(*form, aktion)->isChecked());
    std::vector<QObject*> beschriftet;
    for (bool offen : {false, true}) {
      form->HauptmenueUmschalten(offen);
      for (auto* a : form->menuBar()->actions()) {
        EXPECT_EQ(core::KuerzelEntfernen(a->text()).toStdString().substr(0, 1), std::string(1, kennung))
            << a->objectName().toStdString();
      }
    }
    form->HauptmenueUmschalten(true);
    for (auto* a : AlleAktionen(*form)) {
      std::string name = a->objectName().toStdString();
      // The captions as the language gives them, without the menu's access keys.
      std::string text = core::KuerzelEntfernen(a->text()).toStdString();
      if (a->data().toInt() == 1111) {
        EXPECT_EQ(text, "W");  // the window list keeps the windows' names
      } else if (festeNamen.count(name)) {
        EXPECT_EQ(text, festeNamen.at(name));
      } else {
        EXPECT_EQ(text.substr(0, 1), std::string(1, kennung)) << name << ": " << text;
        EXPECT_EQ(a->toolTip().toStdString().substr(0, 1), std::string(1, kennung)) << name;
      }
    }
    for (auto* m : form->findChildren<QMenu*>()) {
      if (m->objectName().isEmpty()) continue;  // Qt's own menus
      EXPECT_EQ(core::KuerzelEntfernen(m->title()).toStdString().substr(0, 1), std::string(1, kennung))
          << m->objectName().toStdString();
    }
  }
}

struct PromptFall {
  const char* name;
  std::optional<std::string> eingabe;
  bool mitFenster;
  std::vector<std::string> texte;  // the boxes shown, by their text
  std::vector<int> nummern;        // the language texts among them (-1 for a built-in text)
};

class WartungsPrompt : public BefehleTest, public ::testing::WithParamInterface<PromptFall> {};

TEST_P(WartungsPrompt, AnswersItsCommand) {
  const auto& f = GetParam();
  offeneSchnittstellen = std::string(f.name) == "MpiOffen" ? 2 : 0;
  testhilfe::DateiSchreiben(umgebung.Pfad("Error-protocol.txt"), "x\n");
  FlaechenFenster* fenster = nullptr;
  auto form = Form([&](QMdiArea* b, const std::string& p) { return fenster = new FlaechenFenster(b, p); });
  form->show();
  if (f.mitFenster) {
    ASSERT_TRUE(form->ProjektOeffnen(projekt));
    seam.eingaben = {std::string("W")};
    ASSERT_NE(form->NeuesKurvenfenster(), nullptr);
    form->MdiBereich()->setActiveSubWindow(fenster);
    ASSERT_NE(form->AktivesKurvenfenster(), nullptr);
  }
  seam.eingaben = {f.eingabe};
  seam.meldungen.clear();
  A(*form, "aExtrasWartung")->trigger();
  ASSERT_EQ(seam.eingabeTitel.size(), f.mitFenster ? 2u : 1u);
  EXPECT_EQ(seam.eingabeTitel.back(), SprachText(1069));
  std::vector<std::string> texte;
  std::vector<int> nummern;
  for (const auto& m : seam.meldungen) {
    texte.push_back(m.text);
    nummern.push_back(m.textNummer);
  }
  if (!f.texte.empty()) {
    EXPECT_EQ(texte, f.texte);
  }
  EXPECT_EQ(nummern, f.nummern);

  std::string name = f.name;
  EXPECT_EQ(FullDebugAktiv(), name == "FullDebug");
  EXPECT_EQ(trace, name == "TraceOn"    ? std::vector<bool>{true}
                   : name == "TraceOff" ? std::vector<bool>{false}
                                        : std::vector<bool>{});
  EXPECT_EQ(geoeffnet, name == "Log" ? std::vector<std::string>{umgebung.Pfad("Error-protocol.txt")}
                                     : std::vector<std::string>{});
  if (fenster) {
    EXPECT_EQ(fenster->leiste->maximum(), name == "HPlus" ? 10050 : 50);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabelle, WartungsPrompt,
    ::testing::Values(
        PromptFall{"FullDebug", "fulldebug", false, {"Fulldebug = 1"}, {-1}},
        PromptFall{"MpiZu", "MPI", false, {"Ok - Schnittstellen sind geschlossen!"}, {-1}},
        PromptFall{"MpiOffen", "mpi", false, {"Achtung: Schnittstellen sind noch offen: 2!"}, {-1}},
        PromptFall{"Log", "log", false, {}, {}}, PromptFall{"LogMitLeerzeichen", " LOG", false, {}, {1072}},
        PromptFall{"Export", "EXPORT", false, {}, {9980}},
        PromptFall{"TraceOn", "traceon", false, {"TRACEON"}, {-1}},
        PromptFall{"TraceOff", "TRACEOFF", false, {"TRACEOFF"}, {-1}},
        PromptFall{"DiagOhneFenster", "DIAG", false, {}, {1882}},
        PromptFall{"Diag",
                   "diag",
                   true,
                   {"Plattformdaten: x=10, y=20, w=300, H=200\nPaintboxdaten: x=0, y=4, w=280, H=180\n"},
                   {-1}},
        PromptFall{"HPlus", "h+", true, {}, {}}, PromptFall{"HPlusOhneFenster", "H+", false, {}, {}},
        PromptFall{"Abgebrochen", std::nullopt, false, {}, {}},
        PromptFall{"Unbekannt", "HALLO", false, {}, {1072}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The restore command of a cycle-exact recording: enabled by the 800 ms timer exactly while the
// open project holds saved blocks, and bound to its target.
TEST_F(BefehleTest, RestoreCommandFollowsTheSavedBlocks) {
  ProgrammHaken haken;
  bool gesichert = false;
  std::string gefragt;
  int ausgefuehrt = 0;
  haken.patchSicherungVorhanden = [&](const std::string& p) {
    gefragt = p;
    return gesichert;
  };
  haken.patchRueckgaengig = [&](THauptForm&) { ++ausgefuehrt; };
  ProgrammHakenSetzen(std::move(haken));
  auto form = Form();
  ASSERT_TRUE(form->ProjektOeffnen(projekt));
  QAction* a = A(*form, "aExtrasPatchVorgangRueckgaengig");
  // Waits on the timer, at most 5 s.
  auto bis = [](const std::function<bool()>& bedingung) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung() && uhr.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return bedingung();
  };
  ASSERT_TRUE(bis([&] { return !gefragt.empty(); }));
  EXPECT_EQ(gefragt, form->ProjektOrdner());
  EXPECT_FALSE(a->isEnabled());
  gesichert = true;
  ASSERT_TRUE(bis([&] { return a->isEnabled(); }));
  a->trigger();
  EXPECT_EQ(ausgefuehrt, 1);
  gesichert = false;
  EXPECT_TRUE(bis([&] { return !a->isEnabled(); }));
}
