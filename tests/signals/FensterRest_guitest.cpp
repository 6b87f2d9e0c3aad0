// Signal windows inside the main window: the mark icons on the upper time axis and what a press
// on that axis does, captions that follow a language change, the label that tells the
// background shift, and renaming the folder of an open window (the window is closed and opened
// again from its new folder; refused while it records).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HintergrundVerschiebenDlg.h"
#include "KurvenfensterForm.h"
#include "MarkenLegendeDlg.h"
#include "Messpunkt.h"
#include "Profil.h"
#include "Projekte.h"
#include "SignalGuiHilfe.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "Sprachen.h"

namespace {

using namespace signale;
namespace fs = std::filesystem;

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

// Waits (processing events) until `bedingung` holds or `ms` have passed.
bool Warten(const std::function<bool()>& bedingung, int ms = 3000) {
  for (int t = 0; t < ms; t += 10) {
    if (bedingung()) return true;
    QTest::qWait(10);
  }
  return bedingung();
}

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

  // A double click is the manage-signals command and shows no legend.
  QAction* verwalten = g->Aktion("aKurvenVerwalten");
  ASSERT_NE(verwalten, nullptr);
  verwalten->setEnabled(true);
  QSignalSpy ausgeloest(verwalten, &QAction::triggered);
  QTest::mouseDClick(achse, Qt::LeftButton, {}, QPoint(links + 400, 8));
  QTest::qWait(QApplication::doubleClickInterval() + 200);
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
      {"aZeitmessung", "Kurvenfenster_Zeitmessen", 1048, true},
      {"aEigenschaftenDerSelektiertenKurve", "Kurvenfenster_EigenschaftenSelKurve", 1023, true},
      {"aNeueKurveErstellen", "aDateiNeueKurveHinzufuegen", 1031, false},
  };
  auto pruefen = [&](const char* sprache) {
    for (const Zeile& z : zeilen) {
      SCOPED_TRACE(std::string(sprache) + " " + z.aktion);
      QAction* a = g->Aktion(z.aktion);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->text(), haupt->findChild<QAction*>(z.haupt)->text());
      EXPECT_EQ(a->text(), T(z.nr));
      if (z.hinweis) {
        EXPECT_EQ(a->toolTip(), T(z.nr));
      }
    }
    EXPECT_EQ(knopf->toolTip(), T(2024));
    EXPECT_EQ(hinzufuegen->text(), T(1913));
    EXPECT_EQ(beschriftung->text(), T(1129));
  };
  pruefen("English");
  const QString englisch = T(1033);

  haupt->SpracheWaehlen(1);
  QCoreApplication::processEvents();
  ASSERT_NE(T(1033), englisch);  // the German file is loaded
  pruefen("Deutsch");

  haupt->SpracheWaehlen(2);
  QCoreApplication::processEvents();
  pruefen("English again");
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

}  // namespace
