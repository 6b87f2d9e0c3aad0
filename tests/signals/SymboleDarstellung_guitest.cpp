// The symbol editor on a real signal window (a symbol file in each form fills the signals'
// symbols, which reach the description files with the window's save), and the colours and
// preferences dialogs of the main window: their values survive a restart through the global
// settings file and show in a window drawn afterwards and in the signals created there.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>

#include "DarstellungDlg.h"
#include "DialogTeileWidget.h"
#include "Einstellungen.h"
#include "GraphClass.h"
#include "GraphPlattformWidget.h"
#include "KurvenEigenschaftenDlg.h"
#include "KurvenfensterForm.h"
#include "NeueKurveDlg.h"
#include "SignalGuiHilfe.h"
#include "SkriptSeam.h"
#include "SymboleEditierenDlg.h"
#include "TestUmgebung.h"

namespace {

using namespace signale;
using signaltest::Antwort;

Antwort FarbeNehmen(QColor farbe) {
  return [=](QDialog& dlg) {
    auto* c = qobject_cast<QColorDialog*>(&dlg);
    EXPECT_NE(c, nullptr);
    if (c) c->setCurrentColor(farbe);
    return static_cast<int>(QDialog::Accepted);
  };
}

std::uint32_t Bgr(QColor c) { return static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16); }

class SymboleTest : public testhilfe::ProgrammOrdnerTest, protected signaltest::DialogSkript {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    for (const auto& [datei, inhalt] : std::vector<std::pair<std::string, std::string>>{
             {"E0.0", "D=1\r\nOperand=E0.0\r\nSymbol=alt\r\n"},
             {"M10.1", "D=1\r\nOperand=M10.1\r\n"},
             {"DB10_DBW4", "D=3\r\nOperand=DBW4\r\nDBNr=10\r\n"},
             {"MW20", "D=3\r\nOperand=MW20\r\nSymbol=bleibt\r\n"}}) {
      testhilfe::DateiSchreiben(ordner + datei + ".INI", "[INIT]\r\n" + inhalt);
    }
  }
  void TearDown() override { DialogeAbbauen(); }

  std::unique_ptr<TMDI_GraphForm> Oeffnen() {
    auto f = std::make_unique<TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
    f->resize(900, 500);
    f->show();
    std::vector<core::KurvenEintrag> kurven;
    for (const char* n : {"E0.0", "M10.1", "DB10_DBW4", "MW20"})
      kurven.push_back({ordner + n + ".INI", true});
    f->Laden(kurven, {});
    QCoreApplication::processEvents();
    return f;
  }
  // The editor opened by the window's command; `a` works it and closes it.
  void Editieren(TMDI_GraphForm& f, std::function<void(TDlgSymboleEditieren&)> a) {
    antworten.push_back([a = std::move(a)](QDialog& dlg) {
      auto& d = dynamic_cast<TDlgSymboleEditieren&>(dlg);
      d.show();
      a(d);
      EXPECT_FALSE(d.isVisible()) << "the editor was to be closed";
      return d.result();
    });
    f.Aktion("aSymboleEditieren")->trigger();
    EXPECT_TRUE(antworten.empty());
  }
  // The open dialog picks `pfad`.
  static Antwort DateiWaehlen(const std::string& pfad) {
    return [=](QDialog& dlg) {
      auto* d = qobject_cast<QFileDialog*>(&dlg);
      EXPECT_NE(d, nullptr);
      if (!d) return static_cast<int>(QDialog::Rejected);
      d->selectFile(QString::fromStdString(pfad));
      return static_cast<int>(QDialog::Accepted);
    };
  }
  static std::vector<std::string> Symbole(TMDI_GraphForm& f) {
    std::vector<std::string> r;
    auto& d = f.Logik().Daten();
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) r.push_back(d.Kurve(i)->Symbol);
    return r;
  }
  static std::vector<std::string> Spalte(TDlgSymboleEditieren& d, int spalte) {
    std::vector<std::string> r;
    for (int z = 0; z < d.sg->rowCount(); ++z) r.push_back(d.sg->item(z, spalte)->text().toStdString());
    return r;
  }

  testhilfe::SkriptSeam seam;
  std::string ordner;
};

TEST_F(SymboleTest, FilesOfBothFormsFillTheGridAndApplyReachesTheSignals) {
  auto f = Oeffnen();
  const std::string fest = umgebung.Pfad("Anlage.ASC");
  testhilfe::DateiSchreiben(fest,
                            "126,Motor_ein               e 0.0       BOOL    Motor laeuft\r\n"
                            "126,Druck                   DB10.DBW 4  INT\r\n");
  const std::string tabs = umgebung.Pfad("Anlage.SEQ");
  testhilfe::DateiSchreiben(tabs, "\tM 10.1\tVentil\tBOOL\r\n\t;MW20\tnicht\t\r\n");

  Editieren(*f, [&](TDlgSymboleEditieren& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), core::SprachText(1057));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d.sg->horizontalHeaderItem(0)->text().toStdString(), core::SprachText(1256));
    EXPECT_EQ(d.sg->horizontalHeaderItem(1)->text().toStdString(), core::SprachText(1257));
    EXPECT_EQ(Spalte(d, 0), (std::vector<std::string>{"E0.0", "M10.1", "DB10.DBW4", "MW20"}));
    EXPECT_EQ(Spalte(d, 1), (std::vector<std::string>{"alt", "", "", "bleibt"}));

    antworten.push_back(DateiWaehlen(fest));
    d.bSymboleImportieren->click();
    EXPECT_EQ(Spalte(d, 1), (std::vector<std::string>{"Motor_ein", "", "Druck", "bleibt"}));
    antworten.push_back(DateiWaehlen(tabs));
    d.bSymboleImportieren->click();
    EXPECT_EQ(Spalte(d, 1), (std::vector<std::string>{"Motor_ein", "Ventil", "Druck", "bleibt"}));
    EXPECT_EQ(Symbole(*f), (std::vector<std::string>{"alt", "", "", "bleibt"})) << "only the grid so far";

    // A cancelled open dialog and a file that vanished change nothing.
    d.bSymboleImportieren->click();
    EXPECT_FALSE(d.SymboleImportieren(umgebung.Pfad("weg.asc")));
    // A symbol typed by hand is cut to 254 characters when applied.
    d.sg->item(3, 1)->setText(QString(300, QChar(0xFC)));
    d.bUebernehmen->click();
  });
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"signale::TDlgSymboleEditieren", "QFileDialog",
                                                 "QFileDialog", "QFileDialog"}));
  std::string lang;
  for (int i = 0; i < 254; ++i) lang += "\xC3\xBC";
  EXPECT_EQ(Symbole(*f), (std::vector<std::string>{"Motor_ein", "Ventil", "Druck", lang}));
  // The description files take the symbols with the window's save.
  EXPECT_NE(testhilfe::DateiLesen(ordner + "E0.0.INI").find("Symbol=alt"), std::string::npos);
  f->EinstellungenSpeichern();
  EXPECT_NE(testhilfe::DateiLesen(ordner + "E0.0.INI").find("Symbol=Motor_ein"), std::string::npos);
  EXPECT_NE(testhilfe::DateiLesen(ordner + "DB10_DBW4.INI").find("Symbol=Druck"), std::string::npos);
  EXPECT_NE(testhilfe::DateiLesen(ordner + "MW20.INI").find("Symbol=" + std::string(254, '\xFC') + "\r\n"),
            std::string::npos);
}

TEST_F(SymboleTest, DeleteAllAsksAndCancelKeepsTheSignals) {
  auto f = Oeffnen();
  Editieren(*f, [&](TDlgSymboleEditieren& d) {
    d.bAlleSymboleLoeschen->click();  // No
    EXPECT_EQ(Spalte(d, 1), (std::vector<std::string>{"alt", "", "", "bleibt"}));
    seam.antworten.push_back(core::kIdYes);
    d.bAlleSymboleLoeschen->click();
    EXPECT_EQ(Spalte(d, 1), (std::vector<std::string>{"", "", "", ""}));
    d.bAbbuch->click();
  });
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1467, 1467}));
  EXPECT_EQ(Symbole(*f), (std::vector<std::string>{"alt", "", "", "bleibt"}));
  Editieren(*f, [&](TDlgSymboleEditieren& d) {
    seam.antworten.push_back(core::kIdYes);
    d.bAlleSymboleLoeschen->click();
    d.bHilfe->click();
    d.bUebernehmen->click();
  });
  EXPECT_EQ(Symbole(*f), (std::vector<std::string>{"", "", "", ""}));
  ASSERT_EQ(seam.hilfeSeiten.size(), 1u);
  EXPECT_NE(seam.hilfeSeiten[0].find("DialogSymEdit.htm"), std::string::npos);
}

// ---- Colours and preferences ----------------------------------------------------------------------

class DarstellungTest : public testhilfe::ProgrammOrdnerTest, protected signaltest::DialogSkript {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    ordner = umgebung.Pfad("Projekt/Neu/");
    std::filesystem::create_directories(ordner);
  }
  void TearDown() override {
    DialogeAbbauen();
    core::Globals().StandardWerte();
  }
  // The dialog of type D opened by `befehl`; `a` works it and closes it.
  template <class D>
  void Bedienen(void (*befehl)(QWidget*), std::function<void(D&)> a) {
    antworten.push_back([a = std::move(a)](QDialog& dlg) {
      auto& d = dynamic_cast<D&>(dlg);
      d.show();
      a(d);
      EXPECT_FALSE(d.isVisible());
      return d.result();
    });
    befehl(nullptr);
    EXPECT_TRUE(antworten.empty());
  }
  void Farben(std::function<void(TDlgFarben&)> a) { Bedienen(&FarbenEinstellenBefehl, std::move(a)); }
  void Vorlieben(std::function<void(TDlgEinstellungenForm&)> a) {
    Bedienen(&EinstellungenBefehl, std::move(a));
  }
  // The colour of the list item `zeile` through the panel and the colour dialog.
  void ListenFarbe(TDlgFarben& d, int zeile, QColor farbe) {
    d.LB->setCurrentRow(zeile);
    antworten.push_front(FarbeNehmen(farbe));
    d.PanelFarbeClick();
  }
  static FarbListe Global() { return FarbenLesen(core::Globals()); }

  testhilfe::SkriptSeam seam;
  std::string ordner;
};

TEST_F(DarstellungTest, ColoursDialogDefaultsCancelAndWhite) {
  const FarbListe anfang = Global();
  EXPECT_EQ(anfang, (FarbListe{0x00FFFFFF, 0x00EBEBEB, 0x00C8C8C8, 0x0000FFFF, 0x00FF0000, 0x00C0C0C0}));
  // Default and Close: nothing changes.
  Farben([&](TDlgFarben& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), core::SprachText(1337));
    ASSERT_EQ(d.LB->count(), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(d.LB->item(i)->text().toStdString(), core::SprachText(FarbTabelle()[i].textNr));
    }
    EXPECT_EQ(d.LB->currentRow(), 0);
    EXPECT_EQ(d.PanelFarbe->Farbe(), anfang[0]);
    d.LB->setCurrentRow(2);
    EXPECT_EQ(d.PanelFarbe->Farbe(), anfang[2]) << "the panel shows the selected entry";
    d.ButtonDefault->click();
    EXPECT_EQ(d.ListenFarben(), kStandardFarben);
    EXPECT_EQ(d.PanelFarbe->Farbe(), 0x0096963Eu);
    d.bSchliessen->click();
  });
  EXPECT_EQ(Global(), anfang);
  // Default and OK: the six default values.
  Farben([&](TDlgFarben& d) {
    d.ButtonDefault->click();
    d.bOk->click();
  });
  EXPECT_EQ(Global(), kStandardFarben);
  // Pure white for the window is kept as 0xFEFEFE; a cancelled colour dialog changes nothing.
  Farben([&](TDlgFarben& d) {
    ListenFarbe(d, 0, Qt::white);
    EXPECT_EQ(d.ListenFarben()[0], 0x00FEFEFEu);
    d.LB->setCurrentRow(3);
    antworten.push_front([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    d.PanelFarbeClick();
    EXPECT_EQ(d.ListenFarben()[3], kStandardFarben[3]);
    d.bOk->click();
  });
  EXPECT_EQ(core::Globals().Fenster, 0x00FEFEFEu);
}

TEST_F(DarstellungTest, PreviewShowsTheListsColours) {
  Farben([&](TDlgFarben& d) {
    ListenFarbe(d, 1, QColor(0x12, 0x34, 0x56));
    ListenFarbe(d, 3, QColor(0xAA, 0x00, 0x77));
    QCoreApplication::processEvents();
    const QImage bild = d.PaintBoxVorschau->grab().toImage();
    std::set<QRgb> farben;
    for (int y = 0; y < bild.height(); ++y) {
      for (int x = 0; x < bild.width(); ++x) farben.insert(bild.pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_TRUE(farben.count(0x123456)) << "signal background";
    EXPECT_TRUE(farben.count(0xAA0077)) << "time cursor";
    EXPECT_TRUE(farben.count(QColor(0xC8, 0xC8, 0xC8).rgb() & 0xFFFFFF)) << "grid";
    d.bSchliessen->click();
  });
  EXPECT_EQ(core::Globals().SignalHintergrund, 0x00EBEBEBu) << "the preview is no setting";
}

TEST_F(DarstellungTest, LineWidthTypedOutsideItsRangeBecomesOne) {
  const struct {
    const char* text;
    int breite;
  } faelle[] = {{"0", 1}, {"11", 1}, {"10", 10}, {"abc", 1}, {"", 1}, {"-3", 1}, {"5x", 1}, {" 7 ", 7}};
  for (const auto& f : faelle) {
    Vorlieben([&](TDlgEinstellungenForm& d) {
      d.eLinienstaerke->setText(f.text);
      d.bOk->click();
    });
    EXPECT_EQ(core::Globals().iBevorzugteLinienStaerke, f.breite) << f.text;
  }
  // The up-down buttons step from the stored width and stop at 1 and 10.
  Vorlieben([&](TDlgEinstellungenForm& d) {
    EXPECT_EQ(d.eLinienstaerke->text(), "7");
    for (int i = 0; i < 5; ++i) d.UpDownHoch->click();
    EXPECT_EQ(d.eLinienstaerke->text(), "10");
    for (int i = 0; i < 12; ++i) d.UpDownRunter->click();
    EXPECT_EQ(d.eLinienstaerke->text(), "1");
    d.UpDownHoch->click();
    d.bSchliessen->click();
  });
  EXPECT_EQ(core::Globals().iBevorzugteLinienStaerke, 7) << "Close keeps the width";
}

TEST_F(DarstellungTest, ColoursAndPreferencesSurviveARestartAndShowInNewWindows) {
  // A signal whose properties set another colour first: the preferences' colour wins afterwards.
  core::Globals().LastColor = 0x00123456;
  const QColor fensterFarbe(0x30, 0x60, 0x90), hintergrund(0xE0, 0xD0, 0xA0), linie(0x80, 0x00, 0x40);
  Farben([&](TDlgFarben& d) {
    ListenFarbe(d, 0, fensterFarbe);
    ListenFarbe(d, 1, hintergrund);
    d.bOk->click();
  });
  Vorlieben([&](TDlgEinstellungenForm& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), core::SprachText(1028));
    EXPECT_TRUE(d.rbDarstellungStandard->isChecked());
    EXPECT_EQ(d.PanelLinienfarbe->Farbe(), 0x00FF0000u);
    EXPECT_EQ(d.eLinienstaerke->text(), "2");
    EXPECT_TRUE(d.cbMesspunkteZeigen->isChecked());
    d.rbDarstellungKlein->setChecked(true);
    antworten.push_front(FarbeNehmen(linie));
    d.bLinienfarbeAendern->click();
    EXPECT_EQ(d.PanelLinienfarbe->Farbe(), Bgr(linie));
    d.eLinienstaerke->setText("5");
    d.cbMesspunkteZeigen->setChecked(false);
    d.bOk->click();
  });
  EXPECT_EQ(core::Globals().LastColor, Bgr(linie));

  // The program ends and starts again.
  core::GlobaleEinstellungenSchreiben();
  core::Globals().StandardWerte();
  EXPECT_EQ(core::Globals().Fenster, 0x00FFFFFFu);
  core::GlobaleEinstellungenLesen(false);
  const core::GlobaleEinstellungen& g = core::Globals();
  EXPECT_EQ(g.Fenster, Bgr(fensterFarbe));
  EXPECT_EQ(g.SignalHintergrund, Bgr(hintergrund));
  EXPECT_EQ(g.Raster, 0x00C8C8C8u);
  EXPECT_TRUE(g.bBevorzugteEinstellungKlein);
  EXPECT_EQ(g.tcBevorzugteSignalfarbe, Bgr(linie));
  EXPECT_EQ(g.LastColor, Bgr(linie));
  EXPECT_EQ(g.iBevorzugteLinienStaerke, 5);
  EXPECT_FALSE(g.bBevorzugtMesspunkteAnzeigen);

  // A new window: a new signal takes the preferences; the surface shows the colours.
  auto f = std::make_unique<TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
  f->resize(900, 500);
  f->show();
  f->Laden({}, {});
  antworten.push_back([](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgNeueKurveEstellen&>(dlg);
    d.show();
    d.eOperand->setText("M0.0");
    d.cbDatentyp->setCurrentIndex(d.cbDatentyp->findText("BOOL"));
    EXPECT_TRUE(d.rbDarstellungKlein->isChecked());
    d.bWeiterClick();
    return d.result();
  });
  antworten.push_back([](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgKurvenEigenschaftenForm&>(dlg);
    d.show();
    d.bOkClick();
    return d.result();
  });
  f->Aktion("aNeueKurveErstellen")->trigger();
  ASSERT_EQ(f->Logik().Daten().KurvenAnzahl(), 1u);
  const GraphClass& k = *f->Logik().Daten().Kurve(0);
  EXPECT_EQ(k.Color, Bgr(linie));
  EXPECT_EQ(k.LD, 5u);
  EXPECT_FALSE(k.MP);
  EXPECT_TRUE(k.Small);
  f->FlaechenNeuZeichnen();
  QCoreApplication::processEvents();
  const QImage bild = f->Plattform()->grab().toImage();
  ASSERT_FALSE(bild.isNull());
  EXPECT_EQ(bild.pixelColor(5, bild.height() - 5), fensterFarbe) << "the window area below the signal";
  bool signalHintergrund = false;
  for (int y = k.KurvenRechteck.top; y < k.KurvenRechteck.bottom && !signalHintergrund; ++y) {
    signalHintergrund = bild.pixelColor(k.KurvenRechteck.left + 40, y) == hintergrund;
  }
  EXPECT_TRUE(signalHintergrund);
}

}  // namespace
