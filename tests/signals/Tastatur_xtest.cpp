// The signal window's keys as a user meets them on a real X display: a click on a signal's title
// and one on the plot, then a key sent to the active window (through the window system, to
// whatever widget holds the focus) selects, scrolls, opens the properties or jumps to a gap mark.
// Standalone, as a subwindow of an MDI area and in the program's main window; Tab moves the focus
// between the drawing surface and the label strip. Snapshot markers in the main window: their
// numbers and a double click on one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "AS511Bausteine.h"
#include "AuswertungsHakenGui.h"
#include "BeschriftungPlattformWidget.h"
#include "Brasko.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "MyLabelWidget.h"
#include "Profil.h"
#include "ProgrammAnbindungGui.h"
#include "Projekte.h"
#include "SignalGuiHilfe.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "SnapShot.h"
#include "Sprachen.h"
#include "TestUmgebung.h"
#include "Ueberspringen.h"
#include "VerbindungClass.h"
#include "XServer.h"
#include "Zeitstempel.h"

namespace {

using namespace signale;

// One key of the window's table, pressed with signal 1 of 4 selected and the view scrolled to
// `startScroll` pixels (at 30 ms per pixel; the signals hold 200 s sampled every 10 ms, gap marks
// at 50 s and 150 s).
struct TastenFall {
  const char* name;
  int taste;
  Qt::KeyboardModifiers mod;
  int startScroll;
  int auswahlDanach;   // index of the selected signal afterwards
  int scrollDanach;    // horizontal scroll afterwards
  bool eigenschaften;  // the properties dialog opened
  int kurvenDanach = 4;  // signals left (a removal asks question 1263 first, answered Yes)
};

void PrintTo(const TastenFall& f, std::ostream* os) { *os << f.name; }

// Where the window lives: alone or as a subwindow of an MDI area.
enum class Ort { Allein, Mdi, Haupt };
void PrintTo(Ort o, std::ostream* os) { *os << (o == Ort::Allein ? "alone" : o == Ort::Mdi ? "MDI" : "main"); }

class TastaturTest : public testhilfe::ProgrammOrdnerTest,
                     protected signaltest::DialogSkript,
                     public ::testing::WithParamInterface<std::tuple<TastenFall, Ort>> {
 protected:
  static constexpr std::uint32_t kSaetze = 20000;

  void SetUp() override {
    if (!testhilfe::XServerFehlt().empty()) UEBERSPRINGEN_ODER_SCHEITERN(testhilfe::XServerFehlt());
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    ordner = umgebung.Pfad("Projekt/Tasten/");
    std::filesystem::create_directories(ordner);
    for (const char* name : {"M0.0", "MW2", "MW4", "MW6"}) {
      testhilfe::DateiSchreiben(ordner + name + ".INI", std::string("[INIT]\r\nD=") + (name[1] == '0' ? "1" : "3") +
                                                            "\r\nOperand=" + name + "\r\nColor=255\r\n");
      std::vector<GraSatz> s(kSaetze);
      for (std::uint32_t i = 0; i < kSaetze; ++i) {
        s[i] = {signaltest::kBasis + i / 100, static_cast<std::uint16_t>(i % 100 * 10), (i / 50) % 2 * 100};
      }
      signaltest::GraSchreiben(ordner + name + ".GRA", s);
    }
    // Gap marks at records 5000 (50 s) and 15000 (150 s).
    std::string flags(kSaetze * 2, '\0');
    flags[5000 * 2] = 1;
    flags[15000 * 2] = 1;
    testhilfe::DateiSchreiben(ordner + "Flags.bin", flags);
  }
  void TearDown() override {
    fenster = nullptr;
    if (haupt) haupt->AlleKurvenfensterSchliessen();
    haupt.reset();
    bereich.reset();
    allein.reset();
    // What the whole program bound for the main window goes with it.
    core::ProgrammHakenSetzen({});
    signale::AuswertungsHakenSetzen({});
    KurvenfensterErweiterungSetzen({});
    plc::PasswortAbfrageSetzen(nullptr);
    plc::AS511StatusTextSetzen(nullptr);
    DialogeAbbauen();
  }

  // Opens the window at `ort`, shows it and waits until its top-level window is active.
  void Oeffnen(Ort ort) {
    if (ort == Ort::Allein) {
      allein = std::make_unique<TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
      fenster = allein.get();
      fenster->resize(900, 700);
      oben = fenster;
    } else if (ort == Ort::Haupt) {
      // The whole program: a project with the window's folder, opened in the main window.
      programm::ProgrammAnbinden();
      const std::string ablage = umgebung.Pfad("Projects/");
      std::filesystem::create_directories(ablage);
      std::string projektDatei;
      ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
      const std::string pordner = platform::U_FilenameVonPfadEntfernen(projektDatei) + "Fenster 1/";
      std::filesystem::create_directories(pordner);
      for (const auto& e : std::filesystem::directory_iterator(ordner))
        std::filesystem::copy(e.path(), pordner + e.path().filename().string(),
                              std::filesystem::copy_options::recursive);
      const std::string crv = pordner + core::kKurvenfensterDatei;
      testhilfe::DateiSchreiben(crv, "[INIT]\r\nCreateTicks=10\r\n");
      const char* namen[] = {"M0.0", "MW2", "MW4", "MW6"};
      for (int i = 0; i < 4; ++i) platform::ProfilSchreiben("ORDER", std::to_string(i).c_str(), namen[i], crv);
      ASSERT_NO_FATAL_FAILURE(signaltest::FensterImHauptfensterOeffnen(haupt, projektDatei, crv, fenster));
      oben = haupt.get();
      ASSERT_EQ(fenster->Logik().Daten().KurvenAnzahl(), 4u);
      return;
    } else {
      bereich = std::make_unique<QMdiArea>();
      bereich->resize(1000, 800);
      bereich->show();
      fenster = new TMDI_GraphForm(bereich.get(), ordner + "Kurvenfenster.crv");
      fenster->Unterfenster()->resize(900, 700);
      fenster->Unterfenster()->show();
      oben = bereich.get();
    }
    oben->show();
    fenster->Laden({{ordner + "M0.0.INI", true}, {ordner + "MW2.INI", true}, {ordner + "MW4.INI", true},
                    {ordner + "MW6.INI", true}},
                   {});
    oben->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(oben));
    if (ort == Ort::Mdi) bereich->setActiveSubWindow(fenster->Unterfenster());
    ASSERT_EQ(fenster->Logik().Daten().KurvenAnzahl(), 4u);
    ASSERT_EQ(fenster->BereichAnzahl(), 1);
  }

  // A y inside the band of signal `index` (the same rows on the surface and the label strip).
  int BandY(int index) const {
    for (int y = 0; y < fenster->Plattform()->height(); ++y) {
      if (fenster->Plattform()->KurveAnPosition(y) == index) return y + 3;
    }
    return -1;
  }

  // A click as the window system delivers it: at `w`'s point `p`, through the top-level window.
  void Klick(QWidget* w, QPoint p) {
    QTest::mouseClick(oben->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(oben, p));
  }
  void Taste(int taste, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    QTest::keyClick(oben->windowHandle(), static_cast<Qt::Key>(taste), mod);
  }

  int Auswahl() const { return fenster->Logik().SelektiertIndex(); }

  std::string ordner;
  testhilfe::SkriptSeam seam;
  std::unique_ptr<TMDI_GraphForm> allein;
  std::unique_ptr<QMdiArea> bereich;
  std::unique_ptr<core::THauptForm> haupt;
  TMDI_GraphForm* fenster = nullptr;
  QWidget* oben = nullptr;
};

TEST_P(TastaturTest, TasteNachKlickAufTitelUndKurve) {
  const auto& [fall, ort] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Oeffnen(ort));
  fenster->HorzLeiste()->setValue(fall.startScroll);
  ASSERT_EQ(fenster->Logik().HorzScroll(), fall.startScroll);

  // A click on signal 1's title selects it; a click into the plot keeps the selection.
  const int y = BandY(1);
  ASSERT_GE(y, 0);
  Klick(fenster->Beschriftung(), QPoint(40, y));
  ASSERT_EQ(Auswahl(), 1);
  Klick(fenster->Plattform(), QPoint(fenster->Plattform()->width() / 2, y));
  ASSERT_EQ(Auswahl(), 1);
  EXPECT_EQ(QApplication::focusWidget(), fenster->Plattform());

  const std::size_t boxen = seam.meldungen.size();
  if (fall.kurvenDanach < 4) seam.antworten.push_back(core::kIdYes);
  Taste(fall.taste, fall.mod);
  EXPECT_EQ(fenster->Logik().Daten().KurvenAnzahl(), static_cast<std::uint32_t>(fall.kurvenDanach));
  std::vector<int> fragen;
  for (std::size_t i = boxen; i < seam.meldungen.size(); ++i) fragen.push_back(seam.meldungen[i].textNummer);
  EXPECT_EQ(fragen, fall.kurvenDanach < 4 ? std::vector<int>{1263} : std::vector<int>{});
  EXPECT_EQ(Auswahl(), fall.auswahlDanach);
  EXPECT_EQ(fenster->Logik().HorzScroll(), fall.scrollDanach);
  EXPECT_EQ(fenster->HorzLeiste()->value(), fall.scrollDanach);
  const bool dialog = std::find(geoeffnet.begin(), geoeffnet.end(), "signale::TDlgKurvenEigenschaftenForm") != geoeffnet.end();
  EXPECT_EQ(dialog, fall.eigenschaften);
}

// Expected values from the key table: Down/Up the next/previous signal, Right/Left 10 pixels (50
// with Ctrl), Home/End the first/last signal, Enter the properties, Ctrl+Del the removal of the
// selected signal, '+'/'-' the next/previous gap
// mark placed 100 pixels from the left edge: 50 s / 30 ms = pixel 1666 -> 1566 from the start;
// 150 s / 30 ms = pixel 5000 -> 4900 from a view at 5500 (the cursor's time about 165 s).
const TastenFall kFaelle[] = {
    {"Runter", Qt::Key_Down, Qt::NoModifier, 100, 2, 100, false},
    {"Hoch", Qt::Key_Up, Qt::NoModifier, 100, 0, 100, false},
    {"Rechts", Qt::Key_Right, Qt::NoModifier, 100, 1, 110, false},
    {"StrgRechts", Qt::Key_Right, Qt::ControlModifier, 100, 1, 150, false},
    {"Links", Qt::Key_Left, Qt::NoModifier, 100, 1, 90, false},
    {"StrgLinks", Qt::Key_Left, Qt::ControlModifier, 100, 1, 50, false},
    {"LinksAmAnfang", Qt::Key_Left, Qt::NoModifier, 4, 1, 0, false},
    {"Pos1", Qt::Key_Home, Qt::NoModifier, 100, 0, 100, false},
    {"Ende", Qt::Key_End, Qt::NoModifier, 100, 3, 100, false},
    {"Eingabe", Qt::Key_Return, Qt::NoModifier, 100, 1, 100, true},
    // Ctrl+Del removes the selected signal after a question; the one below it takes its place
    // and the selection. Del alone does nothing.
    {"StrgEntf", Qt::Key_Delete, Qt::ControlModifier, 100, 1, 100, false, 3},
    {"Entf", Qt::Key_Delete, Qt::NoModifier, 100, 1, 100, false},
    {"Plus", Qt::Key_Plus, Qt::NoModifier, 0, 1, 1566, false},
    {"Minus", Qt::Key_Minus, Qt::NoModifier, 5500, 1, 4900, false},
};

INSTANTIATE_TEST_SUITE_P(Tasten, TastaturTest, ::testing::Combine(::testing::ValuesIn(kFaelle),
                                                                  ::testing::Values(Ort::Allein, Ort::Mdi, Ort::Haupt)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Ort::Allein ? "Allein" : std::get<1>(info.param) == Ort::Mdi ? "Mdi" : "Haupt");
                         });

// Tab moves the focus from the surface to the label strip and back; the keys work from either.
class TabTest : public TastaturTest {};

TEST_F(TabTest, TabWechseltZwischenFlaecheUndBeschriftung) {
  for (Ort ort : {Ort::Allein, Ort::Mdi, Ort::Haupt}) {
    SCOPED_TRACE(::testing::PrintToString(ort));
    TearDown();
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    ASSERT_NO_FATAL_FAILURE(Oeffnen(ort));
    // The active window's focus is on the drawing surface without a click.
    EXPECT_EQ(QApplication::focusWidget(), fenster->Plattform());
    Klick(fenster->Beschriftung(), QPoint(40, BandY(0)));
    ASSERT_EQ(Auswahl(), 0);
    EXPECT_EQ(QApplication::focusWidget(), fenster->Beschriftung());
    Taste(Qt::Key_Down);
    EXPECT_EQ(Auswahl(), 1);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fenster->Plattform());
    Taste(Qt::Key_Down);
    EXPECT_EQ(Auswahl(), 2);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fenster->Beschriftung());
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), fenster->Plattform());
  }
}

// Keyboard only: the window opened from the project tree with Enter takes the focus on its
// drawing surface, and its keys work at once.
TEST_F(TabTest, AusDemProjektbaumGeoeffnetNimmtDieTasten) {
  ASSERT_NO_FATAL_FAILURE(Oeffnen(Ort::Haupt));
  const std::string crv = fenster->CrvPfad();
  haupt->AlleKurvenfensterSchliessen();
  fenster = nullptr;
  QTreeWidget* baum = haupt->BaumAnsicht();
  QTreeWidgetItem* knoten = nullptr;
  for (QTreeWidgetItemIterator it(baum); *it && !knoten; ++it) {
    if ((*it)->text(0) == "Fenster 1") knoten = *it;
  }
  ASSERT_NE(knoten, nullptr);
  baum->setFocus();
  baum->setCurrentItem(knoten);
  Taste(Qt::Key_Return);
  core::Kurvenfenster* kf = nullptr;
  ASSERT_TRUE(haupt->FensterOffen(crv, &kf));
  fenster = dynamic_cast<signale::TMDI_GraphForm*>(kf);
  ASSERT_NE(fenster, nullptr);
  ASSERT_TRUE(testhilfe::WartenBis([&] { return QApplication::focusWidget() == fenster->Plattform(); }));
  const int vorher = Auswahl();
  ASSERT_GE(vorher, 0);
  Taste(Qt::Key_Down);
  EXPECT_EQ(Auswahl(), vorher + 1);
  Taste(Qt::Key_End);
  EXPECT_EQ(Auswahl(), 3);
}

// Snapshot markers in the program's main window as a user meets them: three snapshots taken 5,
// 10 and 15 s into the recording, written to the folder in another order, are labelled
// "Snapshot 1" to "Snapshot 3" from left to right; a double click on a marker (through the window
// system) opens the manage-signals dialog on its evaluation page with that snapshot alone.
class SnapShotMarkenTest : public TastaturTest {
 protected:
  // A snapshot file name as the recording writes it, `sekunden` after the first sample.
  static std::string SnapShotName(std::uint32_t sekunden, int hundertstel, int nr) {
    const core::DatumUhrzeit d = core::SekundenZuDatumRecord(signaltest::kBasis + sekunden);
    char b[80];
    std::snprintf(b, sizeof b, "%d-%02d-%02d_%02d-%02d-%02d-%d-Bed1-(%d).ssbin", d.jahr, d.monat, d.tag, d.stunde,
                  d.minute, d.sekunde, hundertstel, nr);
    return b;
  }
};

TEST_F(SnapShotMarkenTest, MarkenInZeitfolgeUndDoppelklickOeffnetDieAuswertung) {
  const std::vector<std::string> namen = {SnapShotName(5, 0, 1), SnapShotName(10, 50, 2), SnapShotName(15, 5, 3)};
  std::filesystem::create_directories(ordner + "SNAPSHOTS");
  for (int i : {2, 0, 1}) testhilfe::DateiSchreiben(ordner + "SNAPSHOTS/" + namen[i], "x");
  ASSERT_NO_FATAL_FAILURE(Oeffnen(Ort::Haupt));

  // Numbered in time order, placed at (t - 0) / 30 ms - scroll 0 + 25 from left to right.
  const auto& marken = fenster->Plattform()->SnapShotMarken();
  ASSERT_EQ(marken.size(), 3u);
  const int links[] = {5000 / 30 + 25, 10500 / 30 + 25, 15050 / 30 + 25};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(marken[i]->Text(), core::SprachTextF(1900, i + 1));
    EXPECT_EQ(marken[i]->SnapShotName, namen[i]);
    EXPECT_TRUE(marken[i]->isVisible());
    EXPECT_EQ(marken[i]->x(), links[i]);
  }

  // A double click on "Snapshot 2" opens the evaluation of its snapshot.
  int seite = -1, anzahl = -1;
  QString datum;
  antworten.push_back([&](QDialog& d) {
    if (auto* reiter = d.findChild<QTabWidget*>()) seite = reiter->currentIndex();
    if (auto* cb = d.findChild<QComboBox*>("cbDatum")) {
      anzahl = cb->count();
      datum = cb->currentText();
    }
    return static_cast<int>(QDialog::Accepted);
  });
  geoeffnet.clear();
  const QPoint mitte = marken[1]->rect().center();
  QTest::mouseDClick(oben->windowHandle(), Qt::LeftButton, Qt::NoModifier, marken[1]->mapTo(oben, mitte));
  ASSERT_EQ(geoeffnet, std::vector<std::string>{"aufzeichnung::TDlgKurvenVerwalten"});
  EXPECT_EQ(seite, 5);  // the snapshot evaluation page
  EXPECT_EQ(anzahl, 1);
  EXPECT_EQ(datum.toStdString(), aufzeichnung::SnapShotDaten({namen[1]}).front());
}

}  // namespace
