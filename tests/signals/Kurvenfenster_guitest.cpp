// The signal window as a user meets it: a recorded window opens, shows its signals and time axes,
// pages, switches ranges from the range bar, refuses to close while it records and writes its
// settings file back; an empty window gets its signals through the new-signal and properties
// dialogs, reorders them by dragging titles and zooms with a rectangle.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <optional>
#include <deque>
#include <filesystem>
#include <functional>

#include "BeschriftungPlattformWidget.h"
#include "Datentypen.h"
#include "SignalGuiHilfe.h"
#include "Einstellungen.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "KurvenEigenschaftenDlg.h"
#include "KurvenfensterForm.h"
#include "MyLabelWidget.h"
#include "NeueKurveDlg.h"
#include "Profil.h"
#include "Schreibgrenze.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"
#include "SyncBeobachter.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"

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

// The upper time axis at 8.74 ms per pixel: its texts keep clear of the marker buttons at its
// right end (from the left button to the axis's end, y 2 to 20), at window widths that put a long
// tick of the first text row under them and whatever the scroll position. The axis is drawn alone
// (without its buttons), so a dark pixel there is a text the buttons would cover.
TEST_F(KurvenfensterGuiTest, ObereAchsenTexteBleibenVorDenMarkenKnoepfen) {
  auto f = Oeffnen();
  f->SkalierungAnwenden(0, 8.74);
  ASSERT_DOUBLE_EQ(f->Skalierung(), 8.74);
  QWidget* achse = f->ZeitachseOben();
  auto* knopf = achse->findChild<QWidget*>("bGoPriorPicker");
  ASSERT_NE(knopf, nullptr);
  const auto dunkel = [](const QImage& bild, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x < x1; ++x) n += bild.pixelColor(x, y).lightness() < 128;
    return n;
  };
  int texteDavor = 0;
  for (int breite = 900; breite < 1200; breite += 13) {
    f->resize(breite, 500);
    ASSERT_EQ(knopf->x(), achse->width() - 50);
    for (int scroll = 0; scroll < 60; scroll += 6) {
      SCOPED_TRACE(testing::Message() << "width " << breite << ", scroll " << scroll);
      f->HorzLeiste()->setValue(scroll);
      ASSERT_EQ(f->Logik().HorzScroll(), scroll);
      QImage bild(achse->size(), QImage::Format_RGB32);
      achse->render(&bild, QPoint(), QRegion(), QWidget::DrawWindowBackground);
      EXPECT_EQ(dunkel(bild, knopf->x(), bild.width(), 2, 20), 0);
      // Texts are written on that row at all, left of the buttons.
      texteDavor += dunkel(bild, 200, knopf->x(), 12, 20);
    }
  }
  EXPECT_GT(texteDavor, 0);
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

// On a full disk the save command and the close tell the user once which file was not saved, the
// first of the save however many keys and signals it holds; every file stays as it was and the
// window still closes.
TEST_F(KurvenfensterGuiTest, SpeichernAufVollerPlatteMeldetDieDateiEinmal) {
  auto f = Oeffnen();
  GraphClass* m0 = f->Logik().Daten().Kurve(0);
  GraphClass* mw2 = f->Logik().Daten().Kurve(1);
  const std::string m0Ini = ordner + "M0.0.INI", mw2Ini = ordner + "MW2.INI";
  struct Fall {
    const char* name;
    std::function<void()> aendern;
    std::function<void()> speichern;
    std::string datei;         // the file named in the box
    std::string grenzeNach;    // the disk takes a file as large as this one is now
  };
  const std::vector<Fall> faelle = {
      {"save command, settings file grows", [&] { f->Aktion("aSeiteVor")->trigger(); },
       [&] { f->EinstellungenSpeichern(); }, crv, crv},
      {"close, a description file grows", [&] { mw2->Description = std::string(100, 'x'); },
       [&] { EXPECT_TRUE(f->FensterSchliessenErlaubt()); }, mw2Ini, mw2Ini},
      {"save command, every file grows",
       [&] {
         f->Aktion("aSeiteVor")->trigger();
         m0->Description = std::string(150, 'y');
         mw2->Description = std::string(150, 'z');
       },
       [&] { f->EinstellungenSpeichern(); }, crv, m0Ini},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    f->EinstellungenSpeichern();
    ASSERT_TRUE(seam.meldungen.empty());
    fall.aendern();
    const std::string alt[] = {testhilfe::DateiLesen(crv), testhilfe::DateiLesen(m0Ini),
                               testhilfe::DateiLesen(mw2Ini)};
    {
      testhilfe::Schreibgrenze grenze(testhilfe::DateiLesen(fall.grenzeNach).size());
      ASSERT_TRUE(grenze.Gesetzt());
      fall.speichern();
    }
    ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
    EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, fall.datei, std::string(std::strerror(EFBIG))));
    EXPECT_EQ(testhilfe::DateiLesen(crv), alt[0]);
    EXPECT_EQ(testhilfe::DateiLesen(m0Ini), alt[1]);
    EXPECT_EQ(testhilfe::DateiLesen(mw2Ini), alt[2]);
    seam.meldungen.clear();
  }
}

// The window's timer writes the minimum and maximum of every signal whose figures moved, as often
// as once a second while a recording runs. A full disk is told once (the first file that failed),
// not at every step; while a signal that failed has not been saved since, a failure is not told
// again even when others are saved meanwhile; once every one has been saved, a failure is new.
TEST_F(KurvenfensterGuiTest, MinMaxAufVollerPlatteWirdEinmalGemeldetBisWiederGespeichert) {
  auto f = Oeffnen();
  auto& d = f->Logik().Daten();
  GraphClass* m0 = d.Kurve(0);
  GraphClass* mw2 = d.Kurve(1);
  const std::string m0Ini = ordner + "M0.0.INI", mw2Ini = ordner + "MW2.INI";
  // MW2's file is the larger one by far: a disk may take M0.0's and refuse MW2's.
  mw2->Description = std::string(200, 'd');
  ASSERT_TRUE(f->EinstellungenSpeichernOderMelden());
  int maximum = 1000;
  // One timer step in which the figures of `kurven` moved, with the writes it hands on made while
  // the disk takes files up to `grenze` bytes (0: any), and the next step that takes their results.
  auto schritt = [&](std::vector<GraphClass*> kurven, std::size_t grenze) {
    ++maximum;
    for (GraphClass* k : kurven) {
      auto sperre = d.Sperren();
      k->MaxWert = maximum;
      k->KomplettNeuZeichnen = true;
    }
    d.anfragen.neuZeichnen = true;
    {
      std::optional<testhilfe::Schreibgrenze> g;
      if (grenze != 0) {
        g.emplace(grenze);
        ASSERT_TRUE(g->Gesetzt());
      }
      f->TimerTimer();
      f->Logik().BeschreibungenAbwarten();
    }
    f->TimerTimer();
    // A box of the step comes once the step has returned.
    QCoreApplication::processEvents();
  };
  auto maxImIni = [](const std::string& ini) { return platform::ProfilLesen("INIT", "Max", "", 50, ini); };
  auto meldung = [](const std::string& ini) {
    return core::SprachTextF(9165, ini, std::string(std::strerror(EFBIG)));
  };

  schritt({m0, mw2}, 0);
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_EQ(maxImIni(mw2Ini), std::to_string(maximum));
  const std::size_t zwischen = testhilfe::DateiLesen(m0Ini).size() + 20;
  ASSERT_LT(zwischen, testhilfe::DateiLesen(mw2Ini).size());

  for (int i = 0; i < 3; ++i) schritt({m0, mw2}, 10);
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, meldung(m0Ini));
  EXPECT_EQ(maxImIni(m0Ini), "1001") << "the file keeps what it held";
  // M0.0 is saved again, MW2 still fails: the same spell.
  schritt({m0}, zwischen);
  EXPECT_EQ(maxImIni(m0Ini), std::to_string(maximum));
  schritt({mw2}, zwischen);
  schritt({m0, mw2}, zwischen);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9165});
  // Both saved: the spell is over, the next failure is told again.
  schritt({mw2}, 0);
  EXPECT_EQ(maxImIni(mw2Ini), std::to_string(maximum));
  schritt({mw2}, 10);
  schritt({m0, mw2}, 10);
  ASSERT_EQ(seam.Nummern(), (std::vector<int>{9165, 9165}));
  EXPECT_EQ(seam.meldungen[1].text, meldung(mw2Ini));
}

// The description files, one sync each, are written beside the GUI thread, which serves its events
// meanwhile: by the window's save as a recording's stop makes it, in signal order after the
// settings file, and after the timer step that hands on the minimum and maximum of a full redraw,
// which returns at once.
TEST_F(KurvenfensterGuiTest, BeschreibungsdateienWerdenNebenDerOberflaecheGeschrieben) {
  auto f = Oeffnen();
  auto& d = f->Logik().Daten();
  const std::string m0Ini = ordner + "M0.0.INI", mw2Ini = ordner + "MW2.INI";
  struct Fall {
    const char* name;
    std::function<void(testhilfe::SyncBeobachter&)> speichern;
    bool einstellungen;                // the settings file is synced first
    std::vector<std::string> dateien;  // the description files synced, in this order
  };
  // A full redraw of both signals with a new maximum, as the window's timer makes it.
  auto neuZeichnen = [&](std::int32_t maximum) {
    for (std::uint32_t i = 0; i < 2; ++i) {
      auto sperre = d.Sperren();
      d.Kurve(i)->MaxWert = maximum;
      d.Kurve(i)->KomplettNeuZeichnen = true;
    }
    d.anfragen.neuZeichnen = true;
    f->TimerTimer();
  };
  const std::vector<Fall> faelle = {
      {"save of the window",
       [&](testhilfe::SyncBeobachter&) {
         d.Kurve(0)->Description = "Pumpe";
         d.Kurve(1)->Description = "Druck";
         EXPECT_TRUE(f->EinstellungenSpeichernOderMelden(true));
       },
       true,
       {m0Ini, mw2Ini}},
      {"timer step after a full redraw",
       [&](testhilfe::SyncBeobachter& beobachter) {
         neuZeichnen(4711);
         EXPECT_TRUE(QTest::qWaitFor([&] { return beobachter.Syncs().size() >= 2; }, 30000));
         f->Logik().BeschreibungenAbwarten();
       },
       false,
       {m0Ini, mw2Ini}},
      // The timer ticks while the save waits for the disk: its minimum and maximum follow the save.
      {"full redraw during the save",
       [&](testhilfe::SyncBeobachter&) {
         f->Aktion("aSeiteVor")->trigger();
         d.Kurve(0)->Description = "Pumpe 2";
         d.Kurve(1)->Description = "Druck 2";
         QTimer::singleShot(0, [&] { neuZeichnen(4712); });
         EXPECT_TRUE(f->EinstellungenSpeichernOderMelden(true));
       },
       true,
       {m0Ini, mw2Ini, m0Ini, mw2Ini}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    std::vector<testhilfe::SyncBeobachter::Sync> syncs;
    {
      testhilfe::SyncBeobachter beobachter;
      fall.speichern(beobachter);
      syncs = beobachter.Syncs();
    }
    std::vector<std::string> dateien;
    bool einstellungen = false;
    for (const auto& sync : syncs) {
      if (sync.pfad == crv) {
        EXPECT_TRUE(dateien.empty()) << "the settings file after a description file";
        einstellungen = true;
        continue;
      }
      dateien.push_back(sync.pfad);
      EXPECT_FALSE(sync.aufGuiThread) << sync.pfad;
      EXPECT_TRUE(sync.guiLiefWeiter) << sync.pfad;
    }
    EXPECT_EQ(einstellungen, fall.einstellungen);
    EXPECT_EQ(dateien, fall.dateien);
    EXPECT_TRUE(seam.meldungen.empty());
  }
  EXPECT_EQ(platform::ProfilLesen("INIT", "Description", "", 50, m0Ini), "Pumpe 2");
  EXPECT_EQ(platform::ProfilLesen("INIT", "Description", "", 50, mw2Ini), "Druck 2");
  EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 50, m0Ini), "4712");
  EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 50, mw2Ini), "4712");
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

// A new window opens inside the area it is given, whatever the size of that area: a window
// wider than the area was placed with its left part outside it, where its label strip and its
// title bar's menu were out of reach (a main window's area has no scroll bars).
TEST_F(KurvenfensterGuiTest, NeuesUnterfensterLiegtGanzImBereich) {
  struct Fall {
    QSize bereich;
    QSize erwartet;  // the subwindow's size
  };
  const Fall faelle[] = {
      {{1400, 700}, {900, 500}},  // room enough: the usual size
      {{620, 460}, {620, 460}},   // a main window at its first size: the area's size
      {{620, 800}, {620, 500}},   // narrow only
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(testing::Message() << fall.bereich.width() << "x" << fall.bereich.height());
    QMdiArea bereich;
    bereich.resize(fall.bereich);
    bereich.show();
    auto* f = new TMDI_GraphForm(&bereich, crv);
    QPointer<QMdiSubWindow> unter = f->Unterfenster();
    ASSERT_TRUE(unter);
    unter->show();
    f->Laden({{ordner + "M0.0.INI", true}}, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(bereich.viewport()->rect().contains(unter->geometry())) << "subwindow at " << unter->x() << ","
                                                                      << unter->y() << " " << unter->width()
                                                                      << "x" << unter->height();
    EXPECT_EQ(unter->width(), fall.erwartet.width());
    EXPECT_EQ(unter->height(), fall.erwartet.height());
    unter->close();
  }
}

// ---- An empty window gets its signals through the dialogs ----------------------------------------

// The dialogs go through the dialog runner; each answer is a function of the dialog shown.
using signaltest::Antwort;

class NeueSignaleTest : public testhilfe::ProgrammOrdnerTest, protected signaltest::DialogSkript {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    ordner = umgebung.Pfad("Projekt/Neu/");
    std::filesystem::create_directories(ordner);
  }
  void TearDown() override { DialogeAbbauen(); }

  std::unique_ptr<TMDI_GraphForm> Oeffnen() {
    auto f = std::make_unique<TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
    f->resize(1000, 600);
    f->show();
    f->Laden({}, {});
    QCoreApplication::processEvents();
    return f;
  }

  // The new-signal dialog: a series of `anzahl` from `operand` of type `typ`.
  static Antwort NeueSerie(const char* operand, const char* typ, const char* anzahl) {
    return [=](QDialog& dlg) {
      auto& d = dynamic_cast<TDlgNeueKurveEstellen&>(dlg);
      d.show();
      d.eOperand->setText(operand);
      const int i = d.cbDatentyp->findText(typ);
      EXPECT_GE(i, 0) << typ;
      d.cbDatentyp->setCurrentIndex(i);
      d.eAnzahl->setText(anzahl);
      d.bWeiterClick();
      return d.result();
    };
  }
  // The colour dialog picks `farbe`.
  static Antwort FarbeWaehlen(QColor farbe) {
    return [=](QDialog& dlg) {
      auto* c = qobject_cast<QColorDialog*>(&dlg);
      EXPECT_NE(c, nullptr);
      if (c) c->setCurrentColor(farbe);
      return static_cast<int>(QDialog::Accepted);
    };
  }

  // The properties dialog of `operand`: the line colour changed to `farbe` through the colour
  // dialog, then `einstellen`, then OK.
  Antwort EigenschaftenMitFarbe(const char* operand, QColor farbe,
                                std::function<void(TDlgKurvenEigenschaftenForm&)> einstellen) {
    return [=, this](QDialog& dlg) {
      auto& d = dynamic_cast<TDlgKurvenEigenschaftenForm&>(dlg);
      d.show();
      EXPECT_EQ(d.lOperand->text(), operand);
      antworten.push_front(FarbeWaehlen(farbe));
      d.bLinienfarbeAendernClick();
      einstellen(d);
      d.bOkClick();
      return d.result();
    };
  }

  GraphClass* KurveMit(TMDI_GraphForm& f, const std::string& operand) {
    auto& d = f.Logik().Daten();
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
      if (d.Kurve(i)->Operand == operand) return d.Kurve(i);
    }
    return nullptr;
  }
  std::vector<std::string> Reihenfolge(TMDI_GraphForm& f) {
    std::vector<std::string> r;
    auto& d = f.Logik().Daten();
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) r.push_back(d.Kurve(i)->Operand);
    return r;
  }
  static void Maus(QWidget* w, QEvent::Type art, QPoint p, Qt::MouseButton knopf, Qt::MouseButtons gedrueckt) {
    QMouseEvent e(art, QPointF(p), w->mapToGlobal(QPointF(p)), knopf, gedrueckt, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static void Ziehen(QWidget* w, QPoint von, QPoint ueber, QPoint nach) {
    Maus(w, QEvent::MouseButtonPress, von, Qt::LeftButton, Qt::LeftButton);
    Maus(w, QEvent::MouseMove, ueber, Qt::NoButton, Qt::LeftButton);
    Maus(w, QEvent::MouseMove, nach, Qt::NoButton, Qt::LeftButton);
    Maus(w, QEvent::MouseButtonRelease, nach, Qt::LeftButton, Qt::NoButton);
  }
  // Whether a pixel of colour `farbe` lies in the rows [oben, unten) of `bild`.
  static bool FarbeInZeilen(const QImage& bild, QColor farbe, int oben, int unten) {
    for (int y = std::max(0, oben); y < std::min(unten, bild.height()); ++y) {
      for (int x = 0; x < bild.width(); ++x) {
        if (bild.pixelColor(x, y) == farbe) return true;
      }
    }
    return false;
  }

  testhilfe::SkriptSeam seam;
  std::string ordner;
};

TEST_F(NeueSignaleTest, DreiWorteUndVierBitsUeberDieDialogeDannZiehenUndZoomen) {
  auto f = Oeffnen();
  auto& logik = f->Logik();
  ASSERT_EQ(logik.Daten().KurvenAnzahl(), 0u);

  // ---- Three INT words as a series; the first one's properties open at once: colour, a fixed
  // y range and scaling to 0..100.
  const QColor blau(0x11, 0x22, 0x33);
  antworten.push_back(NeueSerie("MW10", "INT", "3"));
  antworten.push_back(EigenschaftenMitFarbe("MW10", blau, [](TDlgKurvenEigenschaftenForm& d) {
    d.cbYAchseAutomatisch->setChecked(false);
    d.cbYAchseAutomatischClick();
    d.eMin->setText("-10");
    d.eMax->setText("110");
    d.PageControl->setCurrentWidget(d.tsArithmetic);
    d.eUntereGrenze->setText("0");
    d.eObereGrenze->setText("100");
  }));
  f->Aktion("aNeueKurveErstellen")->trigger();
  EXPECT_TRUE(antworten.empty());
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"signale::TDlgNeueKurveEstellen",
                                                 "signale::TDlgKurvenEigenschaftenForm", "QColorDialog"}));
  EXPECT_TRUE(seam.meldungen.empty());
  ASSERT_EQ(Reihenfolge(*f), (std::vector<std::string>{"MW10", "MW12", "MW14"}));
  EXPECT_EQ(logik.Selektiert(), KurveMit(*f, "MW10"));
  // The others took the first one's settings; every one has its description file.
  for (const char* name : {"MW10", "MW12", "MW14"}) {
    const GraphClass* k = KurveMit(*f, name);
    EXPECT_EQ(k->Color, 0x00332211u) << name;
    EXPECT_EQ(k->ConnectionID, simulator) << name;
    EXPECT_EQ(k->D, static_cast<std::uint32_t>(core::TypINT)) << name;
    ASSERT_TRUE(std::filesystem::exists(ordner + name + ".INI")) << name;
  }
  const std::string ini = testhilfe::DateiLesen(ordner + "MW10.INI");
  for (const char* zeile : {"Color=3351057", "YAuto=0", "YMin=-10", "YMax=110", "UGR=0", "OGR=100"}) {
    EXPECT_NE(ini.find(zeile), std::string::npos) << zeile << "\n" << ini;
  }
  // Bands below one another: 120 pixels each, 10 apart.
  EXPECT_EQ(KurveMit(*f, "MW12")->KurvenRechteck.top, 145);
  EXPECT_EQ(KurveMit(*f, "MW14")->KurvenRechteck.top, 275);

  // ---- Four bits from the link under the label strip; the first one made small and green.
  const QColor gruen(0x00, 0xA0, 0x40);
  geoeffnet.clear();
  antworten.push_back(NeueSerie("M1.6", "BOOL", "4"));
  antworten.push_back(EigenschaftenMitFarbe(
      "M1.6", gruen, [](TDlgKurvenEigenschaftenForm& d) { d.rbDarstellungKlein->setChecked(true); }));
  QTest::mouseClick(f->SignalHinzufuegenLabel(), Qt::LeftButton);
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"signale::TDlgNeueKurveEstellen",
                                                 "signale::TDlgKurvenEigenschaftenForm", "QColorDialog"}));
  ASSERT_EQ(Reihenfolge(*f),
            (std::vector<std::string>{"MW10", "MW12", "MW14", "M1.6", "M1.7", "M2.0", "M2.1"}));
  GraphClass* m16 = KurveMit(*f, "M1.6");
  EXPECT_TRUE(m16->IstKlein());
  EXPECT_EQ(m16->KurvenRechteck.top, 405);
  EXPECT_EQ(m16->KurvenRechteck.bottom, 423);  // a small bit band is 18 high
  EXPECT_EQ(KurveMit(*f, "M1.7")->KurvenRechteck.top, 433);
  for (const char* name : {"M1.6", "M1.7", "M2.0", "M2.1"}) {
    EXPECT_EQ(KurveMit(*f, name)->Color, 0x0040A000u) << name;
    EXPECT_EQ(KurveMit(*f, name)->D, static_cast<std::uint32_t>(core::TypBOOL)) << name;
  }
  EXPECT_NE(testhilfe::DateiLesen(ordner + "M1.6.INI").find("Small=1"), std::string::npos);
  EXPECT_GT(logik.PlattformHoehe(), KurveMit(*f, "M2.1")->KurvenRechteck.bottom);

  // ---- The window shows them: values stored into MW10 paint in its colour inside its band.
  GraphClass* mw10 = KurveMit(*f, "MW10");
  logik.Daten().WerteAnnehmen(true);
  for (std::uint32_t t = 0; t < 3000; t += 100) {
    mw10->WertHinzufuegen(t / 100 % 2 ? 20000 : 5000, signaltest::kBasis + t / 1000,
                          static_cast<std::uint16_t>(t % 1000));
  }
  mw10->MarkeSetzen(2);  // an event on the newest sample
  logik.Daten().WerteAnnehmen(false);
  ASSERT_EQ(mw10->AnzeigeAnzahl(), 30u);
  f->FlaechenNeuZeichnen();
  EXPECT_TRUE(FarbeInZeilen(f->Plattform()->Bild(), blau, 15, 135));
  EXPECT_FALSE(FarbeInZeilen(f->Plattform()->Bild(), blau, 145, 265));
  // The event's icon stands on the upper axis, centred on its x on the surface.
  ASSERT_EQ(f->Plattform()->MarkenSymbole().size(), 1u);
  const MarkenSymbol marke = f->Plattform()->MarkenSymbole()[0];
  const QImage symbol = MarkenBild(2).toImage();
  ASSERT_FALSE(symbol.isNull());
  const QImage oben = f->ZeitachseOben()->grab().toImage();
  const int x0 = f->Plattform()->mapTo(f.get(), QPoint(0, 0)).x() + marke.x - symbol.width() / 2;
  int gleich = 0;
  for (int y = 0; y < symbol.height(); ++y) {
    for (int x = 0; x < symbol.width(); ++x) {
      gleich += symbol.pixelColor(x, y).alpha() == 255 && oben.pixelColor(x0 + x, 1 + y) == symbol.pixelColor(x, y);
    }
  }
  EXPECT_GT(gleich, symbol.width() * symbol.height() / 4);
  // The label strip draws the titles.
  EXPECT_FALSE(f->Beschriftung()->Bild().isNull());

  // ---- Enter on the selected signal opens its properties; a cancelled dialog changes nothing.
  geoeffnet.clear();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(f->Plattform(), &enter);
  EXPECT_EQ(geoeffnet, std::vector<std::string>{"signale::TDlgKurvenEigenschaftenForm"});
  EXPECT_EQ(mw10->Color, 0x00332211u);

  // ---- Dragging the title of MW14 onto MW10's puts it first; the bands are stacked anew.
  Ziehen(f->Beschriftung(), QPoint(50, 300), QPoint(50, 310), QPoint(50, 40));
  EXPECT_EQ(Reihenfolge(*f),
            (std::vector<std::string>{"MW14", "MW10", "MW12", "M1.6", "M1.7", "M2.0", "M2.1"}));
  EXPECT_EQ(KurveMit(*f, "MW14")->KurvenRechteck.top, 15);
  EXPECT_EQ(mw10->KurvenRechteck.top, 145);
  EXPECT_EQ(KurveMit(*f, "MW12")->KurvenRechteck.top, 275);

  // ---- A zoom rectangle of 300 pixels at 30 ms per pixel.
  const double vorher = logik.Skala();
  ASSERT_EQ(vorher, 30.0);
  QWidget* flaeche = f->Plattform();
  Ziehen(flaeche, QPoint(100, 60), QPoint(110, 60), QPoint(400, 80));
  const double erwartet = std::floor(300 * vorher) / (flaeche->width() - f->Beschriftung()->width());
  EXPECT_NEAR(logik.Skala(), erwartet, 0.01);
  EXPECT_NE(logik.Skala(), vorher);

  // ---- Saved: the order and the signals' files.
  f->EinstellungenSpeichern();
  const std::string crv = ordner + "Kurvenfenster.crv";
  EXPECT_EQ(platform::ProfilLesen("ORDER", "0", "", 200, crv), "MW14");
  EXPECT_EQ(platform::ProfilLesen("ORDER", "6", "", 200, crv), "M2.1");
}

// On a full disk a new series and its first signal's properties (whose OK saves that signal) tell
// the user once for the command, with the first file, not once per signal; the signals are there
// all the same. The properties command on its own tells it once too, and with room on the disk
// it is silent and writes the file.
TEST_F(NeueSignaleTest, NeueSerieAufVollerPlatteMeldetDieDateiEinmal) {
  auto f = Oeffnen();
  auto eigenschaftenOk = [](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgKurvenEigenschaftenForm&>(dlg);
    d.show();
    d.bOkClick();
    return d.result();
  };
  antworten.push_back(NeueSerie("MW10", "INT", "5"));
  antworten.push_back(eigenschaftenOk);
  {
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    f->Aktion("aNeueKurveErstellen")->trigger();
  }
  EXPECT_TRUE(antworten.empty());
  ASSERT_EQ(Reihenfolge(*f), (std::vector<std::string>{"MW10", "MW12", "MW14", "MW16", "MW18"}));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text,
            core::SprachTextF(9165, ordner + "MW10.INI", std::string(std::strerror(EFBIG))));

  GraphClass* mw14 = KurveMit(*f, "MW14");
  seam.meldungen.clear();
  antworten.push_back(eigenschaftenOk);
  {
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    f->KurveEigenschaftenBearbeiten(mw14);
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text,
            core::SprachTextF(9165, ordner + "MW14.INI", std::string(std::strerror(EFBIG))));
  EXPECT_FALSE(std::filesystem::exists(ordner + "MW14.INI"));
  seam.meldungen.clear();
  antworten.push_back(eigenschaftenOk);
  f->KurveEigenschaftenBearbeiten(mw14);
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_TRUE(std::filesystem::exists(ordner + "MW14.INI"));
}

TEST_F(NeueSignaleTest, KleinMachenSkaliertDieBeschriftungenDesSignals) {
  auto f = Oeffnen();
  antworten.push_back(NeueSerie("M4.0", "BOOL", "1"));
  antworten.push_back([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  ASSERT_TRUE(f->NeueKurvenErstellen());
  GraphClass* k = f->Logik().Daten().Kurve(0);
  ASSERT_EQ(k->KurvenRechteck.top, 15);
  ASSERT_EQ(k->KurvenRechteck.bottom, 65);
  // A label in the band, 20 pixels below its top.
  TMyLabel* l = f->Plattform()->BeschriftungHinzufuegen("x", 0, 35, 0, 0x00FFFFFF);
  ASSERT_NE(l, nullptr);
  l->move(60, 35);
  const int h = l->height();
  antworten.push_back([](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgKurvenEigenschaftenForm&>(dlg);
    d.show();
    d.rbDarstellungKlein->setChecked(true);
    d.bOkClick();
    return d.result();
  });
  f->Aktion("aEigenschaftenDerSelektiertenKurve")->trigger();
  EXPECT_TRUE(k->IstKlein());
  EXPECT_EQ(k->KurvenRechteck.bottom, 15 + 18);
  EXPECT_EQ(l->y(), 15 + static_cast<int>((20 + h) * 0.36) - h);
  EXPECT_EQ(l->x(), 60);
}

TEST_F(NeueSignaleTest, DieWerkzeugknoepfeGehoerenDemAktivenFenster) {
  core::THauptForm haupt;
  haupt.ProjektElementeSichtbar(true);  // a signal window exists only with an open project
  auto* neu = haupt.findChild<QAction*>("Mausbutton_NeueKurveErstellen");
  auto* eigenschaften = haupt.findChild<QAction*>("Mausbutton_SelKurveBearbeiten");
  ASSERT_NE(neu, nullptr);
  ASSERT_NE(eigenschaften, nullptr);
  EXPECT_FALSE(neu->isEnabled());
  {
    auto f = Oeffnen();  // loading binds the main window's buttons
    EXPECT_TRUE(neu->isEnabled());
    EXPECT_TRUE(eigenschaften->isEnabled());
    neu->trigger();
    EXPECT_EQ(geoeffnet, std::vector<std::string>{"signale::TDlgNeueKurveEstellen"});
    // While the window records no signal is added.
    f->Logik().Daten().AufzeichnungSetzen(true);
    EXPECT_FALSE(f->NeueKurvenErstellen());
    EXPECT_EQ(geoeffnet.size(), 1u);
    f->Logik().Daten().AufzeichnungSetzen(false);
  }
  // The window is gone: its buttons are disabled again.
  EXPECT_FALSE(neu->isEnabled());
  EXPECT_FALSE(eigenschaften->isEnabled());
}

}  // namespace
