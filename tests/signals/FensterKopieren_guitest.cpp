// The copy dialog of a signal window: the name it offers, the range box that follows the cursors
// and the contents box, a copy of the selected records, a name that exists, a copy cancelled in
// its progress window, and the automatic mode with a result its caller can check.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "Einstellungen.h"
#include "FensterKopierenDlg.h"
#include "KopieAbbrechen.h"
#include "Kurvenfenster.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"

namespace {

namespace fs = std::filesystem;
using signale::KopierErgebnis;
using signale::KopierFehler;
using signale::TDlgFensterKopieren;
using signaltest::kBasis;

class FensterKopierenDlgTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    projekt = umgebung.Pfad("Projekt/");
    const std::string ordner = projekt + "Anlage/";
    fs::create_directories(ordner);
    std::vector<signale::GraSatz> saetze;
    for (std::uint32_t i = 0; i < 50; ++i) saetze.push_back({kBasis + i, 0, i});
    signaltest::GraSchreiben(ordner + "MW10.GRA", saetze);
    testhilfe::DateiSchreiben(ordner + "MW10.INI", "[Kurve]\n");
    signale::ReihenfolgeSchreiben(ordner + "Kurvenfenster.crv", {"MW10"});
    fs::create_directories(projekt + "Anlage (2)");
  }

  // A partner for the window "Anlage"; with `cursor` its difference cursor is shown.
  signale::FensterKopierenPartner Partner(bool cursor, std::uint32_t t1 = 0, std::uint32_t t2 = 0) {
    signale::FensterKopierenPartner p;
    p.projektOrdner = projekt;
    p.selektierterName = "Anlage";
    p.cursorZeiten = [=](const std::string& name, std::uint32_t& a, std::uint32_t& b) {
      a = t1;
      b = t2;
      return cursor && name == "Anlage";
    };
    p.eingetragen = [this](const KopierErgebnis& e) { eingetragen.push_back(e.crvPfad); };
    return p;
  }

  testhilfe::SkriptSeam seam;
  std::string projekt;
  std::vector<std::string> eingetragen;
};

TEST_F(FensterKopierenDlgTest, BietetDenNaechstenFreienNamenAn) {
  TDlgFensterKopieren dlg(nullptr, Partner(false), std::nullopt, std::nullopt, false, false);
  EXPECT_EQ(dlg.QuellName(), "Anlage");
  EXPECT_EQ(dlg.eNeuerName->text(), "Anlage (3)");
  EXPECT_TRUE(dlg.cbMitInhatKopieren->isChecked());
  // Without the difference cursor the range box stays disabled.
  EXPECT_FALSE(dlg.cnNurAuswahlKopieren->isEnabled());
  EXPECT_TRUE(dlg.bOk->isDefault());
}

TEST_F(FensterKopierenDlgTest, BereichsfeldFolgtDemInhaltsfeld) {
  TDlgFensterKopieren dlg(nullptr, Partner(true, 5000, 9000), std::nullopt, std::nullopt, false, false);
  ASSERT_TRUE(dlg.cnNurAuswahlKopieren->isEnabled());
  dlg.cnNurAuswahlKopieren->setChecked(true);
  dlg.cbMitInhatKopieren->click();
  EXPECT_FALSE(dlg.cnNurAuswahlKopieren->isChecked());
  EXPECT_FALSE(dlg.cnNurAuswahlKopieren->isEnabled());
  dlg.cbMitInhatKopieren->click();
  EXPECT_TRUE(dlg.cnNurAuswahlKopieren->isEnabled());
}

TEST_F(FensterKopierenDlgTest, KopiertDieSaetzeZwischenDenCursorn) {
  TDlgFensterKopieren dlg(nullptr, Partner(true, 9000, 5000), std::nullopt, std::nullopt, false, false);
  dlg.cnNurAuswahlKopieren->setChecked(true);
  dlg.bOk->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(dlg.Ergebnis().Ok());
  auto saetze = signaltest::GraLesen(projekt + "Anlage (3)/MW10.GRA");
  ASSERT_EQ(saetze.size(), 6u);  // records 4..9
  EXPECT_EQ(saetze.front().wert, 4u);
  EXPECT_EQ(saetze.back().wert, 9u);
  EXPECT_EQ(core::IniLesen("INIT", "BeschriftungsOffsetMS", dlg.Ergebnis().crvPfad), "5000");
  EXPECT_EQ(eingetragen, std::vector<std::string>{dlg.Ergebnis().crvPfad});
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(FensterKopierenDlgTest, VorhandenerNameLaesstDenDialogOffen) {
  TDlgFensterKopieren dlg(nullptr, Partner(false), std::nullopt, std::nullopt, false, false);
  dlg.show();
  dlg.eNeuerName->setText("anlage (2)");
  dlg.bOk->click();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1085});
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(eingetragen.empty());
  // A name that would leave the project folder is refused the same way.
  dlg.eNeuerName->setText("../Anderswo");
  dlg.bOk->click();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1085, 9400}));
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(fs::exists(umgebung.Pfad("Anderswo")));
  dlg.eNeuerName->setText("  Zweite  ");
  dlg.bOk->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(fs::exists(projekt + "Zweite/MW10.GRA"));
}

// Cancel in the progress window while the copy is under way: the copy gives up between its
// pieces, the half-made window folder goes, the source stays as it was, the project tree gets
// nothing and no box reports a failure the user asked for.
TEST_F(FensterKopierenDlgTest, AbbrechenRaeumtDieHalbeKopieWeg) {
  const auto quelle = signaltest::OrdnerInhalt(projekt + "Anlage/");
  TDlgFensterKopieren dlg(nullptr, Partner(false), std::nullopt, std::nullopt, false, false);
  dlg.show();
  dlg.eNeuerName->setText("Kopie");
  bool halbGemacht = false;
  {
    // Before the third piece the first file of the window is copied whole.
    signaltest::KopieAbbrechen abbrechen(3);
    abbrechen.beimAnhalten = [&] { halbGemacht = !signaltest::OrdnerInhalt(projekt + "Kopie/").empty(); };
    dlg.bOk->click();
    EXPECT_TRUE(abbrechen.Angehalten());
    EXPECT_TRUE(abbrechen.gedrueckt) << "no Cancel in the copy's progress window";
  }
  EXPECT_TRUE(halbGemacht);
  EXPECT_FALSE(fs::exists(projekt + "Kopie"));
  EXPECT_EQ(signaltest::OrdnerInhalt(projekt + "Anlage/"), quelle);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(eingetragen.empty());
  EXPECT_TRUE(seam.meldungen.empty());
}

struct AutomatikFall {
  const char* name;
  const char* quelle;
  const char* neu;
  bool mitInhalt;
  KopierFehler fehler;
  int textNr;  // the box shown, 0 for none
};

class Automatik : public FensterKopierenDlgTest, public ::testing::WithParamInterface<AutomatikFall> {};

TEST_P(Automatik, ErgebnisIstPruefbar) {
  const AutomatikFall& f = GetParam();
  KopierErgebnis e =
      signale::FensterAutomatischKopieren(nullptr, Partner(false), f.quelle, f.neu, f.mitInhalt);
  EXPECT_EQ(e.fehler, f.fehler);
  if (f.fehler == KopierFehler::Keiner) {
    EXPECT_TRUE(seam.meldungen.empty());
    EXPECT_EQ(eingetragen, std::vector<std::string>{e.crvPfad});
    EXPECT_EQ(fs::exists(projekt + f.neu + "/MW10.GRA"), f.mitInhalt);
    EXPECT_TRUE(fs::exists(projekt + f.neu + "/MW10.INI"));
  } else {
    EXPECT_EQ(e.textNr, f.textNr);
    EXPECT_FALSE(e.meldung.empty());
    EXPECT_EQ(seam.Nummern(), std::vector<int>{f.textNr});
    EXPECT_TRUE(eingetragen.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Automatik,
    ::testing::Values(
        AutomatikFall{"OhneDaten", "Anlage", "2023-05-03-Anlage", false, KopierFehler::Keiner, 0},
        AutomatikFall{"MitDaten", "Anlage", "Tagesfenster", true, KopierFehler::Keiner, 0},
        AutomatikFall{"ZielVorhanden", "Anlage", "Anlage (2)", false, KopierFehler::ZielVorhanden, 1085},
        AutomatikFall{"QuelleFehlt", "INIT", "2023-05-03-INIT", false, KopierFehler::QuelleFehlt, 9740},
        AutomatikFall{"NameAusserhalb", "Anlage", "../x", false, KopierFehler::NameUngueltig, 9400}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
