// Signal windows inside the main window: the mark icons on the upper time axis and what a press
// on that axis does, captions that follow a language change, the label that tells the
// background shift, and renaming the folder of an open window (the window is closed and opened
// again from its new folder; refused while it records); the value read-outs that follow a dragged
// time cursor, the context menu and file filters in the chosen language, a comment label's text
// dialog, the project tree's signal commands and loading a value file into the active window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

#include "AuswertungsHakenGui.h"
#include "BeschriftungAendernDlg.h"
#include "BeschriftungPlattformWidget.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HintergrundVerschiebenDlg.h"
#include "KurvenfensterForm.h"
#include "MarkenLegendeDlg.h"
#include "MenueKuerzel.h"
#include "Messpunkt.h"
#include "ModalWaechter.h"
#include "MyLabelWidget.h"
#include "OberflaecheGui.h"
#include "Profil.h"
#include "ProjektArchiv.h"
#include "ProjektOeffnenDlg.h"
#include "Projekte.h"
#include "SignalGuiHilfe.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"
#include "VerbindungsDialogeDlg.h"

namespace {

using namespace signale;
namespace fs = std::filesystem;

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

// Waits (processing events) until `bedingung` holds or `ms` have passed.
bool Warten(const std::function<bool()>& bedingung, int ms = 3000) { return testhilfe::WartenBis(bedingung, ms); }

class FensterRestTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    const std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    std::string projektDatei;
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    projekt = platform::U_FilenameVonPfadEntfernen(projektDatei);
    datei = projektDatei;
  }
  void TearDown() override {
    if (haupt) {
      for (core::Kurvenfenster* f : haupt->OffeneFenster()) {
        if (auto* g = dynamic_cast<TMDI_GraphForm*>(f)) g->Logik().Daten().AufzeichnungSetzen(false);
      }
      haupt->AlleKurvenfensterSchliessen();
      haupt.reset();
    }
  }

  void HauptOeffnen() { signaltest::HauptfensterZeigen(haupt, datei); }

  // Signals of `n` records 100 ms apart in a window folder or its background folder.
  void KurvenSchreiben(const std::string& ordner, const std::vector<std::string>& kurven, std::uint32_t n) {
    fs::create_directories(ordner);
    for (const std::string& k : kurven) signaltest::WortKurveSchreiben(ordner, k, n);
  }
  void FensterAnlegen(const std::string& name, const std::vector<std::string>& kurven, std::uint32_t n,
                      const std::string& init = "") {
    const std::string ordner = projekt + name + "/";
    KurvenSchreiben(ordner, kurven, n);
    testhilfe::DateiSchreiben(ordner + core::kKurvenfensterDatei, "[INIT]\r\nCreateTicks=10\r\n" + init);
    for (std::size_t i = 0; i < kurven.size(); ++i) {
      platform::ProfilSchreiben("ORDER", std::to_string(i).c_str(), kurven[i].c_str(),
                                ordner + core::kKurvenfensterDatei);
    }
  }

  TMDI_GraphForm* Laden(const std::string& name) {
    const std::string crv = projekt + name + "/" + core::kKurvenfensterDatei;
    EXPECT_TRUE(haupt->KurvenfensterLaden(crv));
    core::Kurvenfenster* f = nullptr;
    EXPECT_TRUE(haupt->FensterOffen(crv, &f));
    auto* g = dynamic_cast<TMDI_GraphForm*>(f);
    if (!g) return nullptr;
    Aktivieren(g);
    return g;
  }
  void Aktivieren(TMDI_GraphForm* g) {
    // The loader's progress window took the activation away with it.
    haupt->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
    haupt->MdiBereich()->setActiveSubWindow(g->Unterfenster());
    QCoreApplication::processEvents();
  }
  void KnotenWaehlen(const std::string& text) {
    for (QTreeWidgetItemIterator it(haupt->BaumAnsicht()); *it; ++it) {
      if ((*it)->text(0) == QString::fromStdString(text)) haupt->BaumAnsicht()->setCurrentItem(*it);
    }
    ASSERT_NE(haupt->BaumAnsicht()->currentItem(), nullptr);
    ASSERT_EQ(haupt->BaumAnsicht()->currentItem()->text(0).toStdString(), text);
  }

  testhilfe::SkriptSeam seam;
  std::string projekt, datei;
  std::unique_ptr<core::THauptForm> haupt;
};

// ---- Mark icons on the upper axis --------------------------------------------------------------

// The surface's left edge in the coordinates of the upper axis.
int FlaecheLinks(TMDI_GraphForm* g) {
  return g->Plattform()->mapTo(g, QPoint(0, 0)).x() - g->ZeitachseOben()->mapTo(g, QPoint(0, 0)).x();
}

// True when the icon of `marke` is drawn centred on x of the axis picture at y 1.
bool SymbolBei(const QImage& achse, std::uint16_t marke, int x) {
  const QImage bild = MarkenBild(marke).toImage();
  int gedeckt = 0;
  for (int py = 0; py < bild.height(); ++py) {
    for (int px = 0; px < bild.width(); ++px) {
      const QColor c = bild.pixelColor(px, py);
      if (c.alpha() != 255) continue;
      ++gedeckt;
      if (achse.pixelColor(x - bild.width() / 2 + px, 1 + py) != c) return false;
    }
  }
  return gedeckt > 0;
}

// The pure red of the gap icon's middle anywhere in columns [x0, x1) of the strip (y 1 to 16).
bool RotImStreifen(const QImage& achse, int x0, int x1) {
  for (int y = 1; y <= 16; ++y) {
    for (int x = std::max(0, x0); x < std::min(achse.width(), x1); ++x) {
      if (achse.pixelColor(x, y) == QColor(255, 0, 0)) return true;
    }
  }
  return false;
}

TEST_F(FensterRestTest, MarkenSymboleFolgenDerKurveUndEinDruckZeigtDieLegende) {
  // 2000 records 100 ms apart (30 ms per pixel: 3.33 pixels each); a time gap at record 30 and a
  // STOP at record 90, i.e. at 100 and 300 pixels right of the data area's left edge (x 25).
  FensterAnlegen("A", {"MW2"}, 2000);
  std::string flags(2 * 2000, '\0');
  flags[2 * 30] = static_cast<char>(kMarkeLuecke);
  flags[2 * 90] = static_cast<char>(kMarkeStop);
  testhilfe::DateiSchreiben(projekt + "A/Flags.bin", flags);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  g->FlaechenNeuZeichnen();
  QCoreApplication::processEvents();

  const auto& marken = g->Plattform()->MarkenSymbole();
  ASSERT_EQ(marken.size(), 2u);
  EXPECT_EQ(marken[0].marke, kMarkeLuecke);
  EXPECT_EQ(marken[0].x, 125);
  EXPECT_EQ(marken[1].marke, kMarkeStop);
  EXPECT_EQ(marken[1].x, 325);
  const int links = FlaecheLinks(g);
  QImage oben = g->ZeitachseOben()->grab().toImage();
  EXPECT_TRUE(SymbolBei(oben, kMarkeLuecke, links + 125));
  EXPECT_TRUE(SymbolBei(oben, kMarkeStop, links + 325));

  // Scrolled by 150 pixels the gap lies left of the surface: its icon goes, not to the edge.
  g->HorzLeiste()->setValue(150);
  QCoreApplication::processEvents();
  oben = g->ZeitachseOben()->grab().toImage();
  EXPECT_TRUE(SymbolBei(oben, kMarkeStop, links + 175));
  EXPECT_FALSE(RotImStreifen(oben, links - 10, links + 40));

  // A press on the axis shows the marker legend once the double-click time has passed.
  QWidget* achse = g->ZeitachseOben();
  int legenden = 0;
  QTimer wache;
  QObject::connect(&wache, &QTimer::timeout, [&] {
    if (auto* l = qobject_cast<TDlgPickerLegende*>(QApplication::activeModalWidget())) {
      ++legenden;
      l->reject();
    }
  });
  wache.start(10);
  QTest::mouseClick(achse, Qt::LeftButton, {}, QPoint(links + 400, 8));
  EXPECT_EQ(legenden, 0);
  EXPECT_TRUE(Warten([&] { return legenden == 1; }));

  // A double click is the manage-signals command and shows no legend: the legend's pending
  // timer, started by the first press, is stopped by the double click.
  QAction* verwalten = g->Aktion("aKurvenVerwalten");
  ASSERT_NE(verwalten, nullptr);
  verwalten->setEnabled(true);
  QSignalSpy ausgeloest(verwalten, &QAction::triggered);
  auto* legendeTimer = g->findChild<QTimer*>("legendeTimer");
  ASSERT_NE(legendeTimer, nullptr);
  QTest::mousePress(achse, Qt::LeftButton, {}, QPoint(links + 400, 8));
  EXPECT_TRUE(legendeTimer->isActive()) << "a press alone waits to show the legend";
  QTest::mouseRelease(achse, Qt::LeftButton, {}, QPoint(links + 400, 8));
  QTest::mouseDClick(achse, Qt::LeftButton, {}, QPoint(links + 400, 8));
  EXPECT_FALSE(legendeTimer->isActive());
  QCoreApplication::processEvents();
  EXPECT_EQ(ausgeloest.count(), 1);
  EXPECT_EQ(legenden, 1);
}

// ---- Language ---------------------------------------------------------------------------------

TEST_F(FensterRestTest, BeschriftungenFolgenDemSprachwechsel) {
  FensterAnlegen("A", {"MW2"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  auto* knopf = g->findChild<QToolButton*>("bGoNextPicker");
  auto* hinzufuegen = g->findChild<QLabel*>("lSignalHinzufuegen");
  auto* beschriftung = g->Plattform()->KontextMenue()->findChild<QAction*>("PopUpNeueBeschriftung");
  ASSERT_TRUE(knopf && hinzufuegen && beschriftung);

  // Each row: window action, the main window's action of the same role, its text number, and
  // whether the hint goes along.
  struct Zeile {
    const char* aktion;
    const char* haupt;
    int nr;
    bool hinweis;
  };
  const Zeile zeilen[] = {
      {"aNextBereich", "Kurvenfenster_NextBereich", 1033, true},
      {"aSeiteZurueck", "Kurvenfenster_Seitezurueck", 1053, true},
      {"aZeitmessung", "Kurvenfenster_Zeitmessen", 1048, false},
      {"aEigenschaftenDerSelektiertenKurve", "Kurvenfenster_EigenschaftenSelKurve", 1023, true},
      {"aNeueKurveErstellen", "aDateiNeueKurveHinzufuegen", 1031, false},
      {"aSymboleEditieren", "Kurvenfenster_SymboleEditieren", 1057, true},
  };
  auto pruefen = [&](const char* sprache) {
    for (const Zeile& z : zeilen) {
      SCOPED_TRACE(std::string(sprache) + " " + z.aktion);
      QAction* a = g->Aktion(z.aktion);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->text(), core::KuerzelEntfernen(haupt->findChild<QAction*>(z.haupt)->text()));
      EXPECT_EQ(a->text(), T(z.nr));
      if (z.hinweis) {
        EXPECT_EQ(a->toolTip(), T(z.nr));
      }
    }
    EXPECT_EQ(knopf->toolTip(), T(2024));
    EXPECT_EQ(hinzufuegen->text(), T(1913));
    EXPECT_EQ(core::KuerzelEntfernen(beschriftung->text()), T(1129));
    // The time-measurement switch has no effect of its own: checked, off, and its hint says why;
    // the main window's tool button bound to it is off and checked too.
    QAction* zeit = g->Aktion("aZeitmessung");
    EXPECT_FALSE(zeit->isEnabled());
    EXPECT_TRUE(zeit->isChecked());
    EXPECT_FALSE(zeit->toolTip().isEmpty());
    EXPECT_EQ(zeit->toolTip(), T(9472));
    QAction* zeitHaupt = haupt->findChild<QAction*>("Mausbutton_Zeitmessen");
    EXPECT_FALSE(zeitHaupt->isEnabled());
    EXPECT_TRUE(zeitHaupt->isChecked());
  };
  pruefen("English");
  const QString englisch = T(1033);
  EXPECT_TRUE(haupt->findChild<QAction*>("Kurvenfenster_SymboleEditieren")->isEnabled())
      << "the symbol editor item is bound to the active window";

  haupt->SpracheWaehlen(1);
  QCoreApplication::processEvents();
  ASSERT_NE(T(1033), englisch);  // the German file is loaded
  pruefen("Deutsch");

  haupt->SpracheWaehlen(2);
  QCoreApplication::processEvents();
  pruefen("English again");
}

// Each entry of `eintraege` (separators and entries without a caption aside) has an access key,
// and no two of them have the same one.
void KuerzelPruefen(const QList<QAction*>& eintraege, const std::string& wo) {
  std::map<int, QString> vergeben;
  for (QAction* a : eintraege) {
    if (a->isSeparator() || a->text().isEmpty()) continue;
    const QKeySequence taste = QKeySequence::mnemonic(a->text());
    EXPECT_FALSE(taste.isEmpty()) << wo << ": " << a->text().toStdString();
    if (taste.isEmpty()) continue;
    const auto [it, neu] = vergeben.emplace(taste[0].toCombined(), a->text());
    EXPECT_TRUE(neu) << wo << ": " << a->text().toStdString() << " and " << it->second.toStdString();
  }
}

// The menu bar's menus, and every menu of the main window and its signal windows.
void AlleMenuesPruefen(core::THauptForm& haupt, const std::string& wo) {
  KuerzelPruefen(haupt.menuBar()->actions(), wo + " menu bar");
  for (QMenu* m : haupt.findChildren<QMenu*>()) {
    KuerzelPruefen(m->actions(), wo + " " + m->objectName().toStdString() + " " + m->title().toStdString());
  }
}

// Every menu entry gets an access key of its own in all five languages, in the menu bar with
// and without a project, the menus and submenus, the window list (a '&' of a window name shows
// as itself), and the tree's and the drawing surface's context menus.
TEST_F(FensterRestTest, JederMenuepunktHatEinEigenesKuerzelInJederSprache) {
  FensterAnlegen("A&B", {"MW2"}, 300);
  FensterAnlegen("C", {"MW2"}, 300);
  HauptOeffnen();
  ASSERT_NE(Laden("C"), nullptr);
  TMDI_GraphForm* g = Laden("A&B");
  ASSERT_NE(g, nullptr);
  for (int sprache = core::kDeutsch; sprache <= core::kEspanol; ++sprache) {
    SCOPED_TRACE(sprache);
    haupt->SpracheWaehlen(sprache);
    QCoreApplication::processEvents();  // the windows take their texts from a posted event
    ASSERT_EQ(core::AktuelleSprache(), sprache);
    g->Plattform()->MausYSetzen(40);  // over the signal: its items name it
    g->Plattform()->MenueVorbereiten();
    AlleMenuesPruefen(*haupt, "open");
    QStringList fenster;
    for (QAction* a : haupt->findChild<QMenu*>("Menu_Fenster")->actions()) {
      if (a->data().toInt() == 1111) fenster.push_back(core::KuerzelEntfernen(a->text()));
    }
    EXPECT_EQ(fenster, QStringList({"C", "A&B"}));
  }
  ASSERT_TRUE(haupt->ProjektSchliessen());
  for (int sprache = core::kDeutsch; sprache <= core::kEspanol; ++sprache) {
    SCOPED_TRACE(sprache);
    haupt->SpracheWaehlen(sprache);
    ASSERT_EQ(haupt->menuBar()->objectName(), "MenuWennPrjGeschlossen");
    AlleMenuesPruefen(*haupt, "closed");
  }
}

// ---- Background shift label -----------------------------------------------------------------------

TEST_F(FensterRestTest, HintergrundLabelZeigtDieVerschiebungUndOeffnetDenDialog) {
  FensterAnlegen("A", {"MW2"}, 300, "VerschiebungHSignalMS=250\r\n");
  KurvenSchreiben(projekt + "A/_background_/", {"MW2"}, 300);
  FensterAnlegen("B", {"MW2"}, 300, "VerschiebungHSignalMS=250\r\n");
  HauptOeffnen();

  TMDI_GraphForm* b = Laden("B");
  ASSERT_NE(b, nullptr);
  QLabel* lb = b->HintergrundVerschobenLabel();
  EXPECT_TRUE(lb->isHidden());  // no background signals: no text
  EXPECT_TRUE(lb->text().isEmpty());

  TMDI_GraphForm* a = Laden("A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Logik().Daten().HintergrundAnzahl(), 1u);
  // The window took its settings from the file (opening must not write the defaults over them).
  EXPECT_EQ(a->Logik().Einstellungen().VerschiebungHSignalMS, 250);
  EXPECT_EQ(platform::ProfilLesen("INIT", "VerschiebungHSignalMS", "", 200,
                                  projekt + "A/" + core::kKurvenfensterDatei),
            "250");
  QLabel* la = a->HintergrundVerschobenLabel();
  EXPECT_EQ(la->objectName(), "lHintergrundSignalVerschoben");
  EXPECT_TRUE(la->isVisible());
  EXPECT_EQ(la->text().toStdString(), core::SprachTextF(1188, 250));

  // A click on the label is the main window's shift command; "no shift" gives the other text.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TDlgHintergrundSignalVerschieben*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->rbKeineVerschiebung->click();
    dlg->bButtonOk->click();
  });
  QTest::mouseClick(la, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(a->Logik().Einstellungen().VerschiebungHSignalMS, 0);
  EXPECT_EQ(la->text(), T(1187));
  EXPECT_TRUE(la->isVisible());

  // Once the background signals are deleted the label goes.
  seam.antworten = {core::kIdYes};
  haupt->findChild<QAction*>("aExtrasHintergrundsKurvenLoeschen")->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(a->Logik().Daten().HintergrundAnzahl(), 0u);
  EXPECT_TRUE(la->isHidden());
}

// In every language the shift dialog is wide enough for its title beside the title bar's buttons,
// and the label shows the whole of a long shift's text (on two lines where the title column is too
// narrow for one), above the link that adds a signal.
TEST_F(FensterRestTest, HintergrundDialogUndLabelZeigenIhreTexteGanz) {
  FensterAnlegen("A", {"MW2"}, 300, "VerschiebungHSignalMS=250\r\n");
  KurvenSchreiben(projekt + "A/_background_/", {"MW2"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* a = Laden("A");
  ASSERT_NE(a, nullptr);
  QLabel* la = a->HintergrundVerschobenLabel();
  QLabel* hinzufuegen = a->findChild<QLabel*>("lSignalHinzufuegen");
  ASSERT_NE(hinzufuegen, nullptr);
  struct SpracheZurueck {
    core::THauptForm& haupt;
    ~SpracheZurueck() { haupt.SpracheWaehlen(core::kEnglish); }
  } zurueck{*haupt};
  for (const core::SprachInfo& sprache : core::Sprachen()) {
    SCOPED_TRACE(sprache.name);
    haupt->SpracheWaehlen(sprache.id);
    ASSERT_EQ(core::AktuelleSprache(), sprache.id);
    bool gesehen = false;
    QTimer::singleShot(0, [&gesehen] {
      auto* dlg = qobject_cast<TDlgHintergrundSignalVerschieben*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      gesehen = true;
      QFont fett = dlg->font();
      fett.setBold(true);
      EXPECT_GE(dlg->width(),
                QFontMetrics(fett).horizontalAdvance(dlg->windowTitle()) + core::kTitelleistenRand);
      dlg->rbVerschiebungAbsolut->click();
      dlg->eVerschiebung->setText("-1234567");
      dlg->bButtonOk->click();
    });
    QTest::mouseClick(la, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(gesehen);
    ASSERT_EQ(la->text().toStdString(), core::SprachTextF(1188, -1234567));
    ASSERT_TRUE(la->isVisible());
    // The text as the label lays it out fits into the label.
    const QRect innen = la->contentsRect();
    const QRect noetig = la->fontMetrics().boundingRect(
        QRect(0, 0, innen.width(), 1000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, la->text());
    EXPECT_LE(noetig.width(), innen.width());
    EXPECT_LE(noetig.height(), innen.height());
    // It stays under the title column and above the link.
    EXPECT_LE(la->geometry().right(), a->Beschriftung()->width());
    EXPECT_LE(la->geometry().bottom(), hinzufuegen->geometry().top());
  }
}

// ---- Closing every window ------------------------------------------------------------------------

// The main window's close-all deletes each sub-window at once; the window inside it filters the
// sub-window's events until it goes itself, and the last of those arrive while the sub-window is
// half destroyed. Nothing may treat it as a sub-window any more then (the sanitizer build checks
// every cast), and afterwards no window, sub-window or bound menu item is left.
TEST_F(FensterRestTest, AlleSchliessenRaeumtJedesFensterAuf) {
  FensterAnlegen("A", {"MW2"}, 300);
  FensterAnlegen("B", {"MW4"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* a = Laden("A");
  TMDI_GraphForm* b = Laden("B");
  ASSERT_TRUE(a && b);
  QPointer<TMDI_GraphForm> fa(a), fb(b);
  QPointer<QMdiSubWindow> ua(a->Unterfenster()), ub(b->Unterfenster());
  QAction* weiter = haupt->findChild<QAction*>("Kurvenfenster_NextBereich");
  ASSERT_NE(weiter, nullptr);
  ASSERT_TRUE(weiter->isEnabled()) << "bound to the active window";

  haupt->AlleKurvenfensterSchliessen();
  EXPECT_FALSE(fa || fb || ua || ub);
  EXPECT_TRUE(haupt->OffeneFenster().empty());
  EXPECT_TRUE(haupt->MdiBereich()->subWindowList().empty());
  EXPECT_FALSE(weiter->isEnabled()) << "no window is bound any more";
  // Whatever the deletions posted runs without a window to reach.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(haupt->MdiBereich()->subWindowList().empty());
}

// ---- Renaming the folder of an open window --------------------------------------------------------

TEST_F(FensterRestTest, UmbenennenOeffnetDasFensterAusDemNeuenOrdner) {
  FensterAnlegen("A", {"MW2", "MW4"}, 40000);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  g->Aktion("aNextBereich")->trigger();
  const QRect platz = g->Unterfenster()->geometry();

  KnotenWaehlen("A");
  seam.eingaben = {std::string("Neu")};
  haupt->KnotenUmbenennen();

  EXPECT_FALSE(fs::exists(projekt + "A"));
  ASSERT_TRUE(fs::exists(projekt + "Neu/MW2.GRA"));
  ASSERT_EQ(haupt->OffeneFenster().size(), 1u);
  auto* neu = dynamic_cast<TMDI_GraphForm*>(haupt->OffeneFenster()[0]);
  ASSERT_NE(neu, nullptr);
  EXPECT_EQ(neu->Name(), "Neu");
  EXPECT_EQ(neu->Unterfenster()->windowTitle(), "Neu");
  EXPECT_EQ(neu->Unterfenster()->geometry(), platz);
  EXPECT_TRUE(core::TextGleich(neu->CrvPfad(), projekt + "Neu/" + core::kKurvenfensterDatei));
  // The signals were opened from the new folder, with their ranges.
  const auto& d = neu->Logik().Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(d.Kurve(i)->GraPfad().rfind(projekt + "Neu/", 0), 0u) << d.Kurve(i)->GraPfad();
    EXPECT_EQ(d.Kurve(i)->DateiSatzAnzahl(), 40000u);
  }
  EXPECT_EQ(d.BereichAnzahl(), 2u);
  EXPECT_EQ(haupt->BaumAnsicht()->currentItem()->text(0), "Neu");

  // Closing writes the settings into the new folder only: the old one does not come back.
  haupt->AlleKurvenfensterSchliessen();
  EXPECT_FALSE(fs::exists(projekt + "A"));
  EXPECT_EQ(platform::ProfilLesen("ORDER", "1", "", 200, projekt + "Neu/" + core::kKurvenfensterDatei), "MW4");
}

TEST_F(FensterRestTest, UmbenennenWaehrendDerAufzeichnungWirdAbgelehnt) {
  FensterAnlegen("A", {"MW2"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  g->Logik().Daten().AufzeichnungSetzen(true);

  KnotenWaehlen("A");
  seam.eingaben = {std::string("Neu")};
  haupt->KnotenUmbenennen();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1062});
  EXPECT_TRUE(seam.eingabeTitel.empty());  // refused before the name is asked for
  EXPECT_TRUE(fs::exists(projekt + "A/MW2.GRA"));
  EXPECT_FALSE(fs::exists(projekt + "Neu"));
  ASSERT_EQ(haupt->OffeneFenster().size(), 1u);
  EXPECT_EQ(haupt->OffeneFenster()[0], static_cast<core::Kurvenfenster*>(g));
  EXPECT_EQ(haupt->BaumAnsicht()->currentItem()->text(0), "A");
}

// ---- Read-outs at the time cursor, the context menu's language, labels, tree, value files -------

// The read-out of every signal while the time cursor is dragged: the value stored in the value
// file at the cursor's time, drawn as the read-out of that record would be.
TEST_F(FensterRestTest, ZeitcursorZiehenZeigtDieGespeichertenWerte) {
  FensterAnlegen("A", {"MW2", "MW4"}, 400);
  // MW4 counts down so that the two read-outs differ.
  std::vector<GraSatz> s = signaltest::GraLesen(projekt + "A/MW4.GRA");
  for (std::size_t i = 0; i < s.size(); ++i) s[i].wert = 1000 - static_cast<std::uint32_t>(i);
  signaltest::GraSchreiben(projekt + "A/MW4.GRA", s);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  TGraphPlattformWin* fl = g->Plattform();
  auto maus = [&](QEvent::Type art, int x, Qt::MouseButton knopf, Qt::MouseButtons gedrueckt) {
    QMouseEvent e(art, QPointF(x, 40), fl->mapToGlobal(QPointF(x, 40)), knopf, gedrueckt, Qt::NoModifier);
    QApplication::sendEvent(fl, &e);
  };
  // The read-outs as the records at the cursor's time show them (the file's times: 100 ms apart).
  auto erwartet = [&] {
    const MalParameter p = fl->Parameter();
    const int xc = p.zeitCursorLinks + 2 - kKurvenLinks + p.horzScroll;
    const auto ms = static_cast<std::uint32_t>(xc * p.msProPixel) + p.bereichStartMs;
    QImage bild = g->Beschriftung()->Bild().copy();
    QPainter painter(&bild);
    painter.setFont(BeschriftungsSchrift());
    painter.setBrush(FarbeZuQColor(kButtonFace));
    for (const char* op : {"MW2", "MW4"}) {
      const auto saetze = signaltest::GraLesen(projekt + "A/" + op + ".GRA");
      std::uint32_t index = 0;
      for (std::uint32_t i = 0; i < saetze.size(); ++i) {
        const std::uint32_t t = (saetze[i].sekunden - signaltest::kBasis) * 1000 + saetze[i].millisekunden;
        if (t <= ms) index = i;
      }
      for (std::uint32_t i = 0; i < g->Logik().Daten().KurvenAnzahl(); ++i) {
        GraphClass* k = g->Logik().Daten().Kurve(i);
        if (k->Operand == op) WertBeschriftungZeichnen(painter, *k, p, index);
      }
    }
    return bild;
  };
  // The cursor is grabbed only where it shows; the window's timer hides it while another window
  // is the active one, which a loaded machine may still have when the window has just opened.
  ASSERT_TRUE(Warten([&] { return fl->ZeitCursorSichtbar(); }));
  const int start = fl->ZeitCursorLinks() + 2;
  maus(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(fl->ZeitCursorGegriffen());
  for (int x : {start + 37, 333, 512}) {
    SCOPED_TRACE(x);
    const QImage vorher = g->Beschriftung()->Bild();
    maus(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(fl->ZeitCursorLinks(), x - 2);
    EXPECT_NE(g->Beschriftung()->Bild(), vorher) << "the read-outs changed with the cursor";
    EXPECT_EQ(g->Beschriftung()->Bild(), erwartet());
  }
  maus(QEvent::MouseButtonRelease, 512, Qt::LeftButton, Qt::NoButton);
}

// A dragged cursor redraws only the read-outs; what it leaves must be what a full redraw of the
// strip draws, pixel for pixel: a narrow value after a wide one leaves nothing of the wide one
// (not even the smoothed edge of its last glyph), and the unit below it is not drawn over itself.
TEST_F(FensterRestTest, AblesewertNachDemZiehenWieNachEinemNeuzeichnen) {
  FensterAnlegen("A", {"MW2"}, 400);
  // Wide and narrow values in turns of 5 s: 38888 (shown signed as -26648), then 7, then 20000.
  std::vector<GraSatz> s = signaltest::GraLesen(projekt + "A/MW2.GRA");
  const std::uint32_t werte[] = {38888, 7, 20000, 1};
  for (std::size_t i = 0; i < s.size(); ++i) s[i].wert = werte[i / 50 % 4];
  signaltest::GraSchreiben(projekt + "A/MW2.GRA", s);
  testhilfe::DateiSchreiben(projekt + "A/MW2.INI",
                            "[INIT]\r\nD=3\r\nOperand=MW2\r\nColor=255\r\nUnity=mm/s\r\n");
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Logik().Skala(), 30.0);
  TGraphPlattformWin* fl = g->Plattform();
  TBeschriftungPlattformWin* strip = g->Beschriftung();
  auto maus = [&](QEvent::Type art, int x, Qt::MouseButton knopf, Qt::MouseButtons gedrueckt) {
    QMouseEvent e(art, QPointF(x, 40), fl->mapToGlobal(QPointF(x, 40)), knopf, gedrueckt, Qt::NoModifier);
    QApplication::sendEvent(fl, &e);
  };
  // The surface's pixel x (cursor middle) shows the time (x - 25) x 30 ms: 5 s lie 167 pixels on.
  ASSERT_TRUE(Warten([&] { return fl->ZeitCursorSichtbar(); }));  // only a shown cursor is grabbed
  int x = fl->ZeitCursorLinks() + 2;
  maus(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(fl->ZeitCursorGegriffen());
  for (int ziel : {25 + 100, 25 + 200, 25 + 300, 25 + 400, 25 + 500, 25 + 350, 25 + 120}) {
    SCOPED_TRACE(ziel);
    // Through every column on the way, as a real drag goes.
    for (const int schritt = ziel > x ? 1 : -1; x != ziel;) {
      x += schritt;
      maus(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
    }
    const QImage gezogen = strip->grab().toImage();
    strip->NeuZeichnen();
    const QImage neu = strip->grab().toImage();
    ASSERT_EQ(gezogen.size(), neu.size());
    int abweichend = 0;
    for (int py = 0; py < neu.height(); ++py) {
      for (int px = 0; px < neu.width(); ++px) abweichend += gezogen.pixel(px, py) != neu.pixel(px, py);
    }
    EXPECT_EQ(abweichend, 0);
  }
  maus(QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton);
}

// The surface's context menu and the file dialogs' filters speak the chosen language.
TEST_F(FensterRestTest, KontextmenueUndDateifilterInDerGewaehltenSprache) {
  FensterAnlegen("A", {"MW2"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  QString filter;
  haupt->dateiWaehlen = [&](const QString&, const QString&, const QString& f) {
    filter = f;
    return QString();
  };
  struct Fall {
    int sprache;
    const char* fensterFilter;
    const char* werteFilter;
  };
  for (const Fall& fall : {Fall{core::kFrancais, "Fenêtres de signaux (*.crv *.CRV *.Crv)", "Fichiers de valeurs (*.GRA *.gra)"},
                           Fall{core::kEnglish, "Signal windows (*.crv *.CRV *.Crv)", "Value files (*.GRA *.gra)"}}) {
    SCOPED_TRACE(fall.sprache);
    haupt->SpracheWaehlen(fall.sprache);
    QCoreApplication::processEvents();
    QMenu* menue = g->Plattform()->KontextMenue();
    g->Plattform()->MenueVorbereiten();
    auto punkt = [&](const char* name) { return menue->findChild<QAction*>(QString::fromLatin1(name)); };
    // The items of the window's commands carry the captions of the main window's actions.
    const std::pair<const char*, const char*> gleich[] = {
        {"PopupNeueKurve", "aDateiNeueKurveHinzufuegen"},
        {"PopupKurvenVerwalten", "Kurvenfenster_KurvenVerwalten"},
        {"PopUpSuchen", "Kurvenfenster_GeheZuZeitangabe"},
        {"PopupKurveninhaltLoeschen", "Kurvenfenster_KurveninhaltLoeschen"},
        {"PopupKurvenKomplettLoeschen", "Kurvenfenster_KurvenKomplettLoeschen"},
        {"PopupOperandLoeschen", "Kurvenfenster_OperandEntfernen"},
    };
    for (const auto& [name, haupt_aktion] : gleich) {
      SCOPED_TRACE(name);
      ASSERT_NE(punkt(name), nullptr);
      auto* a = haupt->findChild<QAction*>(QString::fromLatin1(haupt_aktion));
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(core::KuerzelEntfernen(punkt(name)->text()), core::KuerzelEntfernen(a->text()));
    }
    EXPECT_EQ(core::KuerzelEntfernen(punkt("PopUpNeueBeschriftung")->text()), T(1129));
    for (const char* deutsch : {"Neue Kurve erstellen", "Kurven verwalten", "Gehe zu ...", "Kurveninhalt loeschen"}) {
      for (QAction* a : menue->findChildren<QAction*>()) {
        EXPECT_NE(core::KuerzelEntfernen(a->text()), QString::fromUtf8(deutsch));
      }
    }
    // Commands without a dialog are disabled: the search and go to a label while the analysis
    // library has not bound their dialogs.
    EXPECT_FALSE(punkt("PopUpSuchen")->isEnabled());
    EXPECT_FALSE(punkt("PopUpGeheZuKommentarfeld")->isEnabled());
    EXPECT_FALSE(g->Plattform()->LabelMenue()->findChild<QAction*>("PopupGeheZuHint")->isEnabled());
    int geheZu = 0;
    AuswertungsHaken haken;
    haken.geheZuKommentarfeld = [&] { ++geheZu; };
    haken.geheZuZeitangabe = [](TMDI_GraphForm&) {};
    AuswertungsHakenSetzen(haken);
    g->Plattform()->MenueVorbereiten();
    EXPECT_TRUE(punkt("PopUpSuchen")->isEnabled());
    EXPECT_TRUE(punkt("PopUpGeheZuKommentarfeld")->isEnabled());
    EXPECT_TRUE(g->Plattform()->LabelMenue()->findChild<QAction*>("PopupGeheZuHint")->isEnabled());
    punkt("PopUpGeheZuKommentarfeld")->trigger();
    EXPECT_EQ(geheZu, 1);
    AuswertungsHakenSetzen({});

    haupt->findChild<QAction*>("aKurvenfensterOeffnen")->trigger();
    EXPECT_EQ(filter, QString::fromUtf8(fall.fensterFilter));
    haupt->findChild<QAction*>("aKurveLaden")->trigger();
    EXPECT_EQ(filter, QString::fromUtf8(fall.werteFilter));
  }
}

// aKurveLaden: the value file chosen joins the active window with its description file. One of
// another folder is copied into the window folder, so that it is there when the window opens
// again; the other folder keeps its files.
TEST_F(FensterRestTest, KurveLadenBringtDieGewaehlteWertedateiInsAktiveFenster) {
  FensterAnlegen("A", {"MW2"}, 300);
  FensterAnlegen("B", {"MW8"}, 250);
  const std::string quellGra = testhilfe::DateiLesen(projekt + "B/MW8.GRA");
  const std::string quellIni = testhilfe::DateiLesen(projekt + "B/MW8.INI");
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  haupt->dateiWaehlen = [&](const QString&, const QString& start, const QString&) {
    EXPECT_EQ(start.toStdString(), projekt + "A/");
    return QString::fromStdString(projekt + "B/mw8.gra");  // found without regard to case
  };
  haupt->findChild<QAction*>("aKurveLaden")->trigger();
  ASSERT_EQ(g->Logik().Daten().KurvenAnzahl(), 2u);
  EXPECT_EQ(g->Logik().Daten().Kurve(1)->Operand, "MW8");
  EXPECT_EQ(g->Logik().Daten().Kurve(1)->AnzeigeAnzahl(), 250u);
  EXPECT_EQ(g->Logik().Daten().Kurve(1)->IniPfad(), projekt + "A/MW8.INI");
  EXPECT_TRUE(seam.Nummern().empty());
  EXPECT_TRUE(testhilfe::DateiLesen(projekt + "A/MW8.GRA") == quellGra);
  EXPECT_EQ(testhilfe::DateiLesen(projekt + "A/MW8.INI"), quellIni);
  EXPECT_TRUE(testhilfe::DateiLesen(projekt + "B/MW8.GRA") == quellGra);
  for (const auto& e : fs::directory_iterator(projekt + "A")) {
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
  }
  EXPECT_EQ(platform::ProfilLesen("ORDER", "1", "", 100, projekt + "A/" + core::kKurvenfensterDatei), "MW8");

  // Closed and opened again, the window shows the signal with its values.
  haupt->AlleKurvenfensterSchliessen();
  g = Laden("A");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Logik().Daten().KurvenAnzahl(), 2u);
  EXPECT_EQ(g->Logik().Daten().Kurve(1)->Operand, "MW8");
  EXPECT_EQ(g->Logik().Daten().Kurve(1)->AnzeigeAnzahl(), 250u);
  EXPECT_TRUE(seam.Nummern().empty());
}

// A signal of the same name in the window folder is overwritten only after a Yes; it keeps its
// place in the window. A copy that fails loads nothing and leaves no file behind.
TEST_F(FensterRestTest, KurveLadenFragtVorDemUeberschreibenUndLaesstNachFehlernNichtsZurueck) {
  FensterAnlegen("A", {"MW2", "MW4"}, 300);
  FensterAnlegen("B", {"MW2", "MW6"}, 120);
  const std::string altGra = testhilfe::DateiLesen(projekt + "A/MW2.GRA");
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  std::string gewaehlt;
  haupt->dateiWaehlen = [&](const QString&, const QString&, const QString&) {
    return QString::fromStdString(gewaehlt);
  };
  auto& d = g->Logik().Daten();

  // No: nothing changes.
  gewaehlt = projekt + "B/MW2.GRA";
  seam.antworten = {core::kIdNo};
  haupt->findChild<QAction*>("aKurveLaden")->trigger();
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9004});
  EXPECT_EQ(seam.meldungen.back().text, core::SprachTextF(9004, std::string("MW2"), std::string("A")));
  EXPECT_EQ(d.KurvenAnzahl(), 2u);
  EXPECT_EQ(d.Kurve(0)->AnzeigeAnzahl(), 300u);
  EXPECT_TRUE(testhilfe::DateiLesen(projekt + "A/MW2.GRA") == altGra);

  // Yes: the window's MW2 has B's values, in its old place, and keeps them after reopening.
  seam.antworten = {core::kIdYes};
  haupt->findChild<QAction*>("aKurveLaden")->trigger();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{9004, 9004}));
  ASSERT_EQ(d.KurvenAnzahl(), 2u);
  EXPECT_EQ(d.Kurve(0)->Operand, "MW2");
  EXPECT_EQ(d.Kurve(0)->AnzeigeAnzahl(), 120u);
  EXPECT_EQ(d.Kurve(1)->Operand, "MW4");
  EXPECT_EQ(d.Kurve(0)->KurvenRechteck.top, 15);
  EXPECT_TRUE(testhilfe::DateiLesen(projekt + "A/MW2.GRA") == testhilfe::DateiLesen(projekt + "B/MW2.GRA"));
  haupt->AlleKurvenfensterSchliessen();
  g = Laden("A");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Logik().Daten().KurvenAnzahl(), 2u);
  EXPECT_EQ(g->Logik().Daten().Kurve(0)->AnzeigeAnzahl(), 120u);

  // The value file cannot take its place (a folder holds its name): error 9005, no signal, no
  // description file and no temporary file in the window folder.
  fs::create_directories(projekt + "A/MW6.GRA");
  gewaehlt = projekt + "B/MW6.GRA";
  seam.antworten = {core::kIdYes};
  haupt->findChild<QAction*>("aKurveLaden")->trigger();
  EXPECT_EQ(seam.Nummern().back(), 9005);
  EXPECT_EQ(g->Logik().Daten().KurvenAnzahl(), 2u);
  EXPECT_FALSE(fs::exists(projekt + "A/MW6.INI"));
  for (const auto& e : fs::directory_iterator(projekt + "A")) {
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
  }
}

// Packing the open project into an archive first writes what its windows hold in memory (the
// symbols the symbol editor applied, new labels) as closing them would; the windows stay open and
// a recording window goes on recording.
TEST_F(FensterRestTest, ArchivDesOffenenProjektsNimmtDieUngespeichertenFenstereinstellungenMit) {
  FensterAnlegen("A", {"MW2", "MW4"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  {
    auto sperre = g->Logik().Daten().Sperren();
    g->Logik().Daten().Kurve(0)->Symbol = "Pumpendruck";
    g->Logik().Daten().Kurve(1)->Symbol = "Drehzahl";
  }
  TMyLabel* l = g->Plattform()->NeueBeschriftung(120, 40);
  ASSERT_NE(l, nullptr);
  l->TextZuweisen("Ventil offen");
  g->Logik().Daten().AufzeichnungSetzen(true);
  const std::string vorher = testhilfe::DateiLesen(projekt + "A/MW2.GRA");

  const std::string archiv = umgebung.Pfad("Sicherung.ANA_ZIP");
  seam.antworten = {core::kIdYes};
  std::string klasse;
  {
    testhilfe::ModalWaechter projektDialog([&](QDialog* d) {
      auto* p = dynamic_cast<core::TDlgProjektOeffnenForm*>(d);
      ASSERT_NE(p, nullptr);
      p->ProjektListeFuellen(datei);
      testhilfe::ModalWaechter dateiDialog([&](QDialog* f) {
        klasse = f->metaObject()->className();
        static_cast<QFileDialog*>(f)->selectFile(QString::fromStdString(archiv));
        f->accept();
      });
      p->bZIPSpeichern->click();
      d->reject();
    });
    haupt->findChild<QAction*>("aProjektOeffnenErzeugen")->trigger();
    EXPECT_EQ(projektDialog.klasse, "core::TDlgProjektOeffnenForm");
  }
  EXPECT_EQ(klasse, "QFileDialog");
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2002, 2005}));
  ASSERT_TRUE(fs::exists(archiv));
  EXPECT_TRUE(haupt->FensterOffen(projekt + "A/" + core::kKurvenfensterDatei, nullptr));
  EXPECT_TRUE(g->Logik().Aufzeichnend());
  EXPECT_TRUE(testhilfe::DateiLesen(projekt + "A/MW2.GRA") == vorher);

  const std::string entpackt = umgebung.Pfad("Entpackt/");
  ASSERT_TRUE(core::ProjektEntzippen(archiv, entpackt, true));
  const std::string a = entpackt + platform::U_GetFilenameVonPfad(projekt.substr(0, projekt.size() - 1)) + "/A/";
  EXPECT_EQ(platform::ProfilLesen("INIT", "Symbol", "", 100, a + "MW2.INI"), "Pumpendruck");
  EXPECT_EQ(platform::ProfilLesen("INIT", "Symbol", "", 100, a + "MW4.INI"), "Drehzahl");
  const std::string hinweis = platform::ProfilLesen("HINTS", "Hint0", "", 300, a + core::kKurvenfensterDatei);
  EXPECT_NE(hinweis.find("Ventil offen"), std::string::npos) << hinweis;
}

// A comment label's text and colours through its dialog (double click, or its menu item).
TEST_F(FensterRestTest, BeschriftungstextUeberSeinenDialog) {
  FensterAnlegen("A", {"MW2"}, 300);
  HauptOeffnen();
  TMDI_GraphForm* g = Laden("A");
  ASSERT_NE(g, nullptr);
  TMyLabel* l = g->Plattform()->NeueBeschriftung(120, 40);
  ASSERT_NE(l, nullptr);
  std::vector<std::string> dialoge;
  std::deque<std::function<int(QDialog&)>> antworten;
  plc::DialogAusfuehrerSetzen([&](QDialog& d) {
    dialoge.push_back(d.objectName().toStdString());
    if (antworten.empty()) return static_cast<int>(QDialog::Rejected);
    auto a = std::move(antworten.front());
    antworten.pop_front();
    return a(d);
  });
  QSignalSpy geaendert(g->Plattform(), &TGraphPlattformWin::beschriftungenGeaendert);
  antworten.push_back([&](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgBeschriftungAendern&>(dlg);
    EXPECT_EQ(d.windowTitle(), T(1320));
    EXPECT_EQ(d.eText->text().toStdString(), l->Text());
    d.eText->setText("Ventil auf");
    EXPECT_EQ(d.lVorschauIst->text(), "Ventil auf");
    // The background swatch opens the colour dialog: green.
    antworten.push_front([](QDialog& c) {
      dynamic_cast<QColorDialog&>(c).setCurrentColor(QColor(0, 255, 0));
      return static_cast<int>(QDialog::Accepted);
    });
    QTest::mouseClick(d.LabelHintergrundfarbeVorschau, Qt::LeftButton);
    EXPECT_EQ(d.lVorschauIst->palette().color(QPalette::Window), QColor(0, 255, 0));
    d.bOkClick();
    return static_cast<int>(QDialog::Accepted);
  });
  QTest::mouseDClick(l, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(dialoge, (std::vector<std::string>{"DlgBeschriftungAendern", "Farbdialog"}));
  EXPECT_EQ(l->Text(), "Ventil auf");
  EXPECT_EQ(l->Farbe(), 0x0000FF00u);
  EXPECT_EQ(core::Globals().BeschriftungH, 0x0000FF00u) << "new labels take the colours";
  EXPECT_EQ(geaendert.count(), 1);
  // The label's menu item opens the same dialog; Cancel changes nothing.
  g->Plattform()->LabelMausBewegung(l, QPoint(l->x() + 2, l->y() + 2));
  g->Plattform()->LabelMenue()->findChild<QAction*>("PopupEigenschaftenTextBeschriftung")->trigger();
  EXPECT_EQ(dialoge.size(), 3u);
  EXPECT_EQ(l->Text(), "Ventil auf");
  // The window's settings file keeps the new text.
  g->EinstellungenSpeichern();
  EXPECT_NE(testhilfe::DateiLesen(projekt + "A/" + core::kKurvenfensterDatei).find("Ventil auf"), std::string::npos);
  plc::DialogAusfuehrerSetzen(nullptr);
}

// A signal node of the project tree: go to the signal (the window opens, the signal is selected
// and scrolled into view) and its properties.
TEST_F(FensterRestTest, SignalknotenGehtZumSignalUndOeffnetSeineEigenschaften) {
  std::vector<std::string> kurven;
  for (int i = 0; i < 12; ++i) kurven.push_back("MW" + std::to_string(2 * i + 2));
  FensterAnlegen("A", kurven, 100);
  HauptOeffnen();
  KnotenWaehlen("MW24");
  QAction* geheZu = haupt->findChild<QAction*>("PopUpGeheZu");
  QAction* eigenschaften = haupt->findChild<QAction*>("PopUpEigenschaften");
  ASSERT_TRUE(geheZu && eigenschaften);
  EXPECT_TRUE(geheZu->isEnabled());
  EXPECT_TRUE(eigenschaften->isEnabled());
  geheZu->trigger();
  ASSERT_EQ(haupt->OffeneFenster().size(), 1u) << "the window opens";
  auto* g = dynamic_cast<TMDI_GraphForm*>(haupt->OffeneFenster()[0]);
  ASSERT_NE(g, nullptr);
  GraphClass* k = g->Logik().Selektiert();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Operand, "MW24");
  EXPECT_GT(g->Logik().vertScroll, 0);
  EXPECT_LE(k->KurvenRechteck.bottom - g->Logik().vertScroll, g->Plattform()->height()) << "scrolled into view";
  EXPECT_EQ(g->Plattform()->SelektierteKurve(), k);

  std::vector<std::string> dialoge;
  plc::DialogAusfuehrerSetzen([&](QDialog& d) {
    dialoge.push_back(d.metaObject()->className());
    return static_cast<int>(QDialog::Rejected);
  });
  KnotenWaehlen("MW4");
  eigenschaften->trigger();
  EXPECT_EQ(dialoge, std::vector<std::string>{"signale::TDlgKurvenEigenschaftenForm"});
  plc::DialogAusfuehrerSetzen(nullptr);
  // Without a selected node: error 1773; a window node has no parent: 1774.
  haupt->BaumAnsicht()->setCurrentItem(nullptr);
  haupt->KnotenKurveZeigen(false);
  KnotenWaehlen("A");
  haupt->KnotenKurveZeigen(false);
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1773, 1774}));
  // The functions themselves: an unknown path finds nothing.
  EXPECT_FALSE(g->KurveSelektierenNachPfad(projekt + "A/MW99.INI"));
  EXPECT_TRUE(g->KurveSelektierenNachPfad(projekt + "A/mw2.ini"));
  EXPECT_EQ(g->Logik().Selektiert()->Operand, "MW2");
  EXPECT_EQ(g->Logik().vertScroll, 5) << "the first band's top less 10";
}

}  // namespace
