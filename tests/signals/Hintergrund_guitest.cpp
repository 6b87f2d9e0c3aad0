// The main window's signal panels and background commands with real signal windows: the scale
// controls and the panels follow the active window; a window's recording becomes its background,
// is shifted, brought back to the front (with its range table and marks rebuilt) and deleted;
// another window's recording is used as background, or its copy cancelled; the marker legend shows
// the mark pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Bereiche.h"
#include "Brasko.h"
#include "FensterDaten.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "Hintergrund.h"
#include "HintergrundVerschiebenDlg.h"
#include "KopieAbbrechen.h"
#include "KurvenfensterForm.h"
#include "MarkenLegendeDlg.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"
#include "Schreibgrenze.h"
#include "SignalGuiHilfe.h"
#include "SignalPanels.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "Zeitstempel.h"

namespace {

using namespace signale;
namespace fs = std::filesystem;

// Runs `antwort` on the next modal dialog once it is shown.
void DialogBeantworten(std::function<void(QDialog&)> antwort) {
  QTimer::singleShot(0, [antwort] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    antwort(*dlg);
  });
}

class HauptSignalPanelsTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    projekt = platform::U_FilenameVonPfadEntfernen(projektDatei);
    FensterAnlegen("A", {"MW2", "MW4", "MW6"}, 40000, 0);
    FensterAnlegen("B", {"MW2", "EW0"}, 300, 7);
    ASSERT_NO_FATAL_FAILURE(signaltest::HauptfensterZeigen(haupt, projektDatei));
  }
  void TearDown() override {
    haupt->AlleKurvenfensterSchliessen();
    haupt.reset();
  }

  // A window folder with recorded signals: `n` records 100 ms apart, values from `wert`.
  void FensterAnlegen(const std::string& name, const std::vector<std::string>& kurven, std::uint32_t n,
                      std::uint32_t wert) {
    const std::string ordner = projekt + name + "/";
    fs::create_directories(ordner);
    testhilfe::DateiSchreiben(ordner + core::kKurvenfensterDatei, "[INIT]\r\nCreateTicks=10\r\n");
    for (std::size_t i = 0; i < kurven.size(); ++i) {
      platform::ProfilSchreiben("ORDER", std::to_string(i).c_str(), kurven[i].c_str(),
                                ordner + core::kKurvenfensterDatei);
      signaltest::WortKurveSchreiben(ordner, kurven[i], n, wert);
    }
  }
  TMDI_GraphForm* Laden(const std::string& name) {
    const std::string crv = projekt + name + "/" + core::kKurvenfensterDatei;
    EXPECT_TRUE(haupt->KurvenfensterLaden(crv));
    core::Kurvenfenster* f = nullptr;
    EXPECT_TRUE(haupt->FensterOffen(crv, &f));
    auto* g = dynamic_cast<TMDI_GraphForm*>(f);
    // The loader's progress window took the activation away with it.
    haupt->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
    haupt->MdiBereich()->setActiveSubWindow(g->Unterfenster());
    QCoreApplication::processEvents();
    return g;
  }
  template <class T>
  T* W(const char* name) {
    auto* w = haupt->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Text(const char* label) { return W<QLabel>(label)->text(); }
  // Selects the window node `name` in the project tree.
  void FensterWaehlen(const char* name) {
    haupt->ProjektbaumAufbauen();
    for (QTreeWidgetItemIterator it(haupt->BaumAnsicht()); *it; ++it) {
      if ((*it)->text(0) == name) haupt->BaumAnsicht()->setCurrentItem(*it);
    }
    ASSERT_EQ(haupt->BaumAnsicht()->currentItem()->text(0), name);
  }
  void Ausloesen(const char* aktion) {
    auto* a = W<QAction>(aktion);
    ASSERT_TRUE(a->isEnabled()) << aktion;
    a->trigger();
    QCoreApplication::processEvents();
  }

  testhilfe::SkriptSeam seam;
  std::string ablage, projektDatei, projekt;
  std::unique_ptr<core::THauptForm> haupt;
};

TEST_F(HauptSignalPanelsTest, SkalaUndAnzeigenFolgenDemAktivenFenster) {
  // Without a window the commands say so and the info box is off.
  Ausloesen("aExtrasHintergrundVerschieben");
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1091});
  haupt->TimerTimer();
  EXPECT_FALSE(W<QGroupBox>("GroupBoxSignalInfo")->isEnabled());

  TMDI_GraphForm* a = Laden("A");
  ASSERT_EQ(haupt->AktivesKurvenfenster(), a);
  haupt->TimerTimer();
  EXPECT_TRUE(W<QGroupBox>("GroupBoxSignalInfo")->isEnabled());
  EXPECT_EQ(Text("lAnzahlMesspunkteInhalt"), "40000     ");
  EXPECT_EQ(Text("lAktuelleScallierungInhalt"), QString::asprintf("%2.2f", a->Skalierung()));
  EXPECT_FALSE(Text("lCursorPosRelativ").isEmpty());
  EXPECT_FALSE(Text("lCursorPosAbsolut").isEmpty());
  EXPECT_TRUE(Text("lDiffCursorDifferenz").isEmpty());  // the difference cursor is hidden

  // The field: Enter applies, 80000 becomes 50000; an empty field does nothing. (0 becomes 0.02,
  // which the window's rule for fast samples then widens.)
  auto* feld = W<QLineEdit>("eZeitachseSkalierung");
  for (auto [text, skala] : {std::pair{"80000", 50000.0}, std::pair{"12", 12.0}}) {
    feld->setText(text);
    QTest::keyClick(feld, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(a->Skalierung(), skala) << text;
  }
  feld->clear();
  QTest::keyClick(feld, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(a->Skalierung(), 12.0);

  // The track bar counts only with its focus and a second after the window was shown.
  auto* schieber = W<QSlider>("TrackBarZeitachse");
  haupt->schieberFokus = true;
  schieber->setValue(150);
  EXPECT_EQ(haupt->ausstehendeSkala, 0.0);  // within 1000 ms of the activation
  haupt->fensterGezeigtTick = platform::TickMs() - 2000;
  schieber->setValue(151);
  schieber->setValue(150);
  EXPECT_DOUBLE_EQ(haupt->ausstehendeSkala, 30.0);
  haupt->TimerTimer();
  EXPECT_DOUBLE_EQ(a->Skalierung(), 30.0);
  EXPECT_EQ(haupt->ausstehendeSkala, 0.0);
  EXPECT_EQ(feld->text(), "30");
  schieber->setValue(0);
  EXPECT_DOUBLE_EQ(haupt->ausstehendeSkala, 0.02);
  haupt->TimerTimer();
  haupt->schieberFokus = false;

  // A second window: the controls and the box show its state.
  TMDI_GraphForm* b = Laden("B");
  haupt->TimerTimer();
  EXPECT_EQ(Text("lAnzahlMesspunkteInhalt"), "300     ");
  EXPECT_EQ(feld->text().toStdString(), platform::U_FloatToStr(static_cast<float>(b->Skalierung())));
  haupt->MdiBereich()->setActiveSubWindow(a->Unterfenster());
  QCoreApplication::processEvents();
  haupt->TimerTimer();
  EXPECT_EQ(Text("lAnzahlMesspunkteInhalt"), "40000     ");
  EXPECT_EQ(schieber->value(), core::SchieberAusSkala(a->Skalierung()));
}

// A zoom rectangle dragged with the left button over the window's plot: the main window's scale
// field and track bar show the window's new scale, as its information box does.
TEST_F(HauptSignalPanelsTest, ZoomRechteckStelltSkalaFeldUndSchieberNach) {
  TMDI_GraphForm* a = Laden("A");
  const double vorher = a->Skalierung();
  auto* feld = W<QLineEdit>("eZeitachseSkalierung");
  auto* schieber = W<QSlider>("TrackBarZeitachse");
  ASSERT_EQ(feld->text().toStdString(), platform::U_FloatToStr(static_cast<float>(vorher)));
  QWidget* flaeche = a->Plattform();
  const auto maus = [flaeche](QEvent::Type art, QPoint p, Qt::MouseButton knopf, Qt::MouseButtons gedrueckt) {
    QMouseEvent e(art, QPointF(p), flaeche->mapToGlobal(QPointF(p)), knopf, gedrueckt, Qt::NoModifier);
    QApplication::sendEvent(flaeche, &e);
  };
  const int breite = flaeche->width();
  ASSERT_GT(breite, 200);
  maus(QEvent::MouseButtonPress, QPoint(breite / 4, 40), Qt::LeftButton, Qt::LeftButton);
  maus(QEvent::MouseMove, QPoint(breite / 4 + 10, 40), Qt::NoButton, Qt::LeftButton);
  maus(QEvent::MouseMove, QPoint(breite / 2, 60), Qt::NoButton, Qt::LeftButton);
  maus(QEvent::MouseButtonRelease, QPoint(breite / 2, 60), Qt::LeftButton, Qt::NoButton);
  const double skala = a->Skalierung();
  ASSERT_LT(skala, vorher) << "the rectangle zooms in";
  // The field shows the scale to the two decimals the signal information shows.
  EXPECT_DOUBLE_EQ(feld->text().toDouble(), QString::asprintf("%.2f", skala).toDouble()) << feld->text().toStdString();
  EXPECT_LE(feld->text().size(), QString::asprintf("%.2f", skala).size());
  EXPECT_EQ(schieber->value(), core::SchieberAusSkala(skala));
  haupt->TimerTimer();
  EXPECT_EQ(Text("lAktuelleScallierungInhalt"), QString::asprintf("%2.2f", skala));
  EXPECT_DOUBLE_EQ(a->Skalierung(), skala) << "showing the scale changes nothing";
}

// A window that kept another scale than the default shows it in the scale field and the track bar
// once it is open, however its activation and its loading interleave.
TEST_F(HauptSignalPanelsTest, GeoeffnetesFensterZeigtSeineGespeicherteSkala) {
  platform::ProfilSchreiben("INIT", "Scaling", "5", projekt + "A/" + core::kKurvenfensterDatei);
  TMDI_GraphForm* a = Laden("A");
  ASSERT_DOUBLE_EQ(a->Skalierung(), 5.0);
  haupt->TimerTimer();
  EXPECT_EQ(W<QLineEdit>("eZeitachseSkalierung")->text(), "5");
  EXPECT_EQ(W<QSlider>("TrackBarZeitachse")->value(), core::SchieberAusSkala(5.0));
}

TEST_F(HauptSignalPanelsTest, HintergrundAnlegenVerschiebenNachVorneUndLoeschen) {
  // The recording carries an event mark at record 5.
  std::string marken(80000, '\0');
  marken[10] = 2;
  testhilfe::DateiSchreiben(projekt + "A/Flags.bin", marken);
  TMDI_GraphForm* a = Laden("A");
  const std::string ordner = a->Logik().Ordner();
  ASSERT_EQ(a->Logik().Daten().BereichAnzahl(), 2u);  // 40000 records: two ranges

  // Refused without Yes; nothing moves.
  seam.antworten = {core::kIdNo};
  Ausloesen("aExtrasKurvenAlsHintergrund");
  EXPECT_TRUE(fs::exists(ordner + "MW2.GRA"));

  seam.antworten = {core::kIdYes};
  Ausloesen("aExtrasKurvenAlsHintergrund");
  auto& d = a->Logik().Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 3u);
  ASSERT_EQ(d.HintergrundAnzahl(), 3u);
  EXPECT_EQ(d.Kurve(0)->DateiSatzAnzahl(), 0u);  // the signals stay, without values
  EXPECT_EQ(d.BereichAnzahl(), 1u);
  EXPECT_FALSE(fs::exists(ordner + "MW2.GRA"));
  EXPECT_TRUE(fs::exists(ordner + "_background_/MW2.GRA"));
  EXPECT_FALSE(haupt->besetzt);

  // Shift: the dialog opens with the relative choice; 500 twice gives 1000; Cancel keeps it.
  for (int i = 0; i < 2; ++i) {
    DialogBeantworten([](QDialog& dlg) {
      auto& s = dynamic_cast<TDlgHintergrundSignalVerschieben&>(dlg);
      EXPECT_TRUE(s.rbVerschiebungRelativ->isChecked());
      s.eVerschiebung->setText("500");
      s.bButtonOk->click();
    });
    Ausloesen("aExtrasHintergrundVerschieben");
  }
  EXPECT_EQ(a->Logik().Einstellungen().VerschiebungHSignalMS, 1000);
  EXPECT_EQ(a->Plattform()->HintergrundVerschiebung(), 1000);
  DialogBeantworten([](QDialog& dlg) {
    auto& s = dynamic_cast<TDlgHintergrundSignalVerschieben&>(dlg);
    EXPECT_EQ(s.eVerschiebung->text(), "1000");
    s.rbKeineVerschiebung->click();
    s.bAbbuch->click();
  });
  Ausloesen("aExtrasHintergrundVerschieben");
  EXPECT_EQ(a->Logik().Einstellungen().VerschiebungHSignalMS, 1000);

  // A shift the settings file does not take is told once, with the file and the reason; the
  // window shows it all the same.
  seam.meldungen.clear();
  {
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    DialogBeantworten([](QDialog& dlg) {
      auto& s = dynamic_cast<TDlgHintergrundSignalVerschieben&>(dlg);
      s.eVerschiebung->setText("500");
      s.bButtonOk->click();
    });
    Ausloesen("aExtrasHintergrundVerschieben");
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text,
            core::SprachTextF(9165, a->Logik().CrvPfad(), std::string(std::strerror(EFBIG))));
  EXPECT_EQ(a->Logik().Einstellungen().VerschiebungHSignalMS, 1500);
  EXPECT_EQ(a->Plattform()->HintergrundVerschiebung(), 1500);

  // Back to the front: the values return and the window gets ranges and marks of them.
  seam.antworten = {core::kIdYes};
  Ausloesen("aExtrasHintergrundsKurvenNachVorne");
  EXPECT_FALSE(fs::exists(ordner + "_background_"));
  ASSERT_EQ(d.KurvenAnzahl(), 3u);
  EXPECT_EQ(d.HintergrundAnzahl(), 0u);
  EXPECT_EQ(d.Kurve(0)->DateiSatzAnzahl(), 40000u);
  EXPECT_EQ(d.BereichAnzahl(), 2u);
  EXPECT_TRUE(fs::exists(ordner + "bereiche.dat"));
  const auto zurueck = signaltest::FlagsLesenAlle(ordner + "Flags.bin");
  ASSERT_EQ(zurueck.size(), 40000u);
  EXPECT_EQ(zurueck[5], kMarkeEreignis);  // the marks came back with their values

  // Nothing left to shift or delete.
  seam.meldungen.clear();
  Ausloesen("aExtrasHintergrundsKurvenLoeschen");
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1105});
}

// The mend: a shorter recording from another window, brought to the front, must not keep the
// former ranges and marks of the window it joins.
TEST_F(HauptSignalPanelsTest, FremdeAufzeichnungNachVorneBautBereicheUndMarkenNeu) {
  TMDI_GraphForm* a = Laden("A");
  const std::string ordner = a->Logik().Ordner();
  ASSERT_EQ(a->Logik().Daten().BereichAnzahl(), 2u);

  // Use window B as background: only MW2 is shared.
  haupt->ProjektbaumAufbauen();
  QTreeWidgetItemIterator it(haupt->BaumAnsicht());
  for (; *it; ++it) {
    if ((*it)->text(0) == "B") haupt->BaumAnsicht()->setCurrentItem(*it);
  }
  ASSERT_EQ(haupt->BaumAnsicht()->currentItem()->text(0), "B");
  seam.antworten = {core::kIdYes};
  Ausloesen("PopUpAlsHintergrundSignalVerwenden");
  auto& d = a->Logik().Daten();
  ASSERT_EQ(d.HintergrundAnzahl(), 1u);
  EXPECT_EQ(d.Hintergrundkurve(0)->Operand, "MW2");
  EXPECT_FALSE(fs::exists(ordner + "_background_/EW0.GRA"));

  seam.antworten = {core::kIdYes};
  Ausloesen("aExtrasHintergrundsKurvenNachVorne");
  ASSERT_EQ(d.KurvenAnzahl(), 3u);
  EXPECT_EQ(d.Kurve(0)->DateiSatzAnzahl(), 300u);
  ASSERT_EQ(d.BereichAnzahl(), 1u);
  EXPECT_EQ(d.BereichKopie(0).SatzAnzahl, 300u);
  EXPECT_EQ(fs::file_size(ordner + "Flags.bin"), 600u);
  // bereiche.dat on disk describes the new recording too.
  FensterDaten neu(ordner);
  ASSERT_TRUE(neu.BereicheLaden());
  EXPECT_EQ(neu.BereichAnzahl(), 1u);
}

// Background signal i is drawn in the band of signal i and read out beside it: another window's
// recording taken as background pairs each signal with its own values, whatever the order of the
// window's signals (they were taken in the order of the file names: MW2's values beside MW6).
TEST_F(HauptSignalPanelsTest, FremdeAufzeichnungGehoertZuDenGleichnamigenSignalen) {
  FensterAnlegen("C", {"MW6", "MW2", "MW4"}, 50, 0);
  TMDI_GraphForm* c = Laden("C");
  haupt->ProjektbaumAufbauen();
  QTreeWidgetItemIterator it(haupt->BaumAnsicht());
  for (; *it; ++it) {
    if ((*it)->text(0) == "A") haupt->BaumAnsicht()->setCurrentItem(*it);
  }
  ASSERT_EQ(haupt->BaumAnsicht()->currentItem()->text(0), "A");
  seam.antworten = {core::kIdYes};
  Ausloesen("PopUpAlsHintergrundSignalVerwenden");
  auto& d = c->Logik().Daten();
  ASSERT_EQ(d.KurvenAnzahl(), 3u);
  ASSERT_EQ(d.HintergrundAnzahl(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.Hintergrundkurve(i)->Operand, d.Kurve(i)->Operand) << i;
  }
}

// Cancel in the progress window while another window's recording is copied in: the copy gives up
// between its pieces, the window keeps the background it had and its folder holds nothing new,
// the recording it came from stays as it was, and no box reports a failure the user asked for.
TEST_F(HauptSignalPanelsTest, FremdeAufzeichnungAbbrechenLaesstAllesWieEsWar) {
  FensterAnlegen("C", {"MW2", "MW4"}, 500, 3);
  TMDI_GraphForm* a = Laden("A");
  const std::string ordner = a->Logik().Ordner();
  auto& d = a->Logik().Daten();
  // What the window shows before the command: B's recording of MW2 as background.
  ASSERT_NO_FATAL_FAILURE(FensterWaehlen("B"));
  seam.antworten = {core::kIdYes};
  Ausloesen("PopUpAlsHintergrundSignalVerwenden");
  ASSERT_EQ(d.HintergrundAnzahl(), 1u);
  const auto fensterVorher = signaltest::OrdnerInhalt(ordner);
  const auto quelleVorher = signaltest::OrdnerInhalt(projekt + "C/");
  seam.meldungen.clear();

  ASSERT_NO_FATAL_FAILURE(FensterWaehlen("C"));
  bool halbGemacht = false;
  {
    // Before the third piece C's MW2.GRA is copied whole.
    signaltest::KopieAbbrechen abbrechen(3);
    abbrechen.beimAnhalten = [&] { halbGemacht = signaltest::OrdnerInhalt(ordner) != fensterVorher; };
    seam.antworten = {core::kIdYes};
    Ausloesen("PopUpAlsHintergrundSignalVerwenden");
    EXPECT_TRUE(abbrechen.Angehalten());
    EXPECT_TRUE(abbrechen.gedrueckt) << "no Cancel in the copy's progress window";
  }
  EXPECT_TRUE(halbGemacht);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1092});  // the question alone
  EXPECT_EQ(signaltest::OrdnerInhalt(ordner), fensterVorher);
  EXPECT_EQ(signaltest::OrdnerInhalt(projekt + "C/"), quelleVorher);
  ASSERT_EQ(d.KurvenAnzahl(), 3u);
  EXPECT_EQ(d.Kurve(0)->DateiSatzAnzahl(), 40000u);
  ASSERT_EQ(d.HintergrundAnzahl(), 1u);
  EXPECT_EQ(d.Hintergrundkurve(0)->Operand, "MW2");
  EXPECT_EQ(d.Hintergrundkurve(0)->DateiSatzAnzahl(), 300u);  // B's recording, not C's
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);      // the progress window is gone
}

TEST_F(HauptSignalPanelsTest, HintergrundLoeschen) {
  TMDI_GraphForm* a = Laden("A");
  seam.antworten = {core::kIdYes};
  Ausloesen("aExtrasKurvenAlsHintergrund");
  ASSERT_EQ(a->Logik().Daten().HintergrundAnzahl(), 3u);
  seam.antworten = {core::kIdYes};
  Ausloesen("aExtrasHintergrundsKurvenLoeschen");
  EXPECT_EQ(a->Logik().Daten().HintergrundAnzahl(), 0u);
  EXPECT_FALSE(fs::exists(a->Logik().Ordner() + "_background_"));
  // While the window records the commands refuse.
  a->Logik().Daten().AufzeichnungSetzen(true);
  seam.meldungen.clear();
  Ausloesen("aExtrasKurvenAlsHintergrund");
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1108});
  a->Logik().Daten().AufzeichnungSetzen(false);
}

TEST(MarkenLegende, ZeigtDieBilderDerMarken) {
  // Pictures in plain colours, so that each line can be found by its colour.
  const QColor farben[] = {Qt::black, Qt::red,     Qt::green,  Qt::blue,
                           Qt::cyan,  Qt::magenta, Qt::yellow, Qt::gray};
  auto bild = [&](int i) {
    QPixmap p(16, 16);
    p.fill(farben[i]);
    return p;
  };
  auto pruefen = [&](int anzahl, std::vector<int> erwartet) {
    TDlgPickerLegende dlg(nullptr, anzahl, bild);
    dlg.resize(300, 200);
    dlg.show();
    QCoreApplication::processEvents();
    const QImage img = dlg.PaintBox->grab().toImage();
    std::vector<int> gefunden;
    for (int y = 10; y < 10 + 20 * 5; y += 20) {
      for (int i = 0; i < 8; ++i) {
        if (img.pixelColor(18, y + 8) == farben[i]) gefunden.push_back(i);
      }
    }
    EXPECT_EQ(gefunden, erwartet) << anzahl;
  };
  pruefen(8, {1, 2, 4, 6, 7});
  pruefen(3, {1, 2});
  // The window's own pictures are there for every mark with a line.
  for (int m : {1, 2, 4, 6, 7}) EXPECT_FALSE(MarkenBild(static_cast<std::uint16_t>(m)).isNull()) << m;
}

}  // namespace
