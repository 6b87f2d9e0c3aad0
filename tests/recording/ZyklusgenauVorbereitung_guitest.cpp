// The preparation dialog on a signal window whose connection is the test controller (its cycle in
// single-step mode): the quick start of the start dialog runs the preparation by itself and the
// recording takes every cycle until the stop puts the controller's program back; loading in RUN
// must be asked for; the confirmation declined loads nothing and leaves the dialog open for
// another start.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "AufnahmeStartenDlg.h"
#include "Aufzeichnung.h"
#include "FensterAufzeichnungGui.h"
#include "GraDatei.h"
#include "HauptformularForm.h"
#include "KomuThread.h"
#include "MpiV2.h"
#include "OfflineAufzeichnung.h"
#include "OfflinePanelGui.h"
#include "SkriptSeam.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "ZyklusgenauVorbereitung.h"
#include "ZyklusgenauVorbereitungDlg.h"
#include "Protokoll.h"
#include "Sprachen.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
using Liste = aufzeichnungstest::BausteinListe;

const char* kOB1 =
    "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nL MB 1\nT MB 2\nEND_ORGANIZATION_BLOCK\n";

class VorbereitungsDialogTest : public aufzeichnungstest::SteuerungsTest {
 protected:
  void SetUp() override { Einrichten(aufzeichnungstest::kZugaenge[0]); }
  // The controller reached over `zugang`, and the window with MW0 and MB2 on it.
  void Einrichten(const aufzeichnungstest::Zugang& zugang) {
    ASSERT_NO_FATAL_FAILURE(SteuerungEinrichten("zg_dlg", kOB1, 77, zugang));
    aufzeichnungstest::AufzeichnungAnbinden(thread_);
    form_ = aufzeichnungstest::FensterOeffnen(umgebung.Pfad("Projekt/Fenster 1/"), {"MW0", "MB2"}, 77);
    QCoreApplication::processEvents();
    fenster_ = FensterAufzeichnungVon(*form_);
    ASSERT_NE(fenster_, nullptr);
    form_->Logik().Einstellungen().Interval = 0;
  }
  void TearDown() override {
    if (form_ && form_->Logik().Daten().Aufzeichnung()) form_->AufzeichnungStoppen();
    aufzeichnungstest::AufzeichnungAbbauen(form_, thread_);
    SteuerungsTest::TearDown();
  }
  std::size_t Gespeichert() {
    auto l = fenster_->Daten().Sperren();
    return fenster_->Daten().ErsteKurve()->AnzeigeAnzahl();
  }
  // At least `mindestens` records in MW0's value file, each counting on by one from the one before.
  void ZaehlerLueckenlos(std::uint64_t mindestens) {
    signale::GraLeser l(fenster_->Daten().Kurve(0)->GraPfad());
    ASSERT_GE(l.SatzAnzahl(), mindestens) << testing::PrintToString(seam_.Nummern());
    signale::GraSatz a, b;
    for (std::uint64_t i = 1; i < l.SatzAnzahl(); ++i) {
      l.SatzLesen(i - 1, a);
      l.SatzLesen(i, b);
      EXPECT_EQ(b.wert, (a.wert + 1) & 0xFFFF) << i;
    }
  }

  TKomuThread thread_;
  std::unique_ptr<signale::TMDI_GraphForm> form_;
  FensterAufzeichnung* fenster_ = nullptr;
};

TEST_F(VorbereitungsDialogTest, SchnellstartBereitetVorNimmtJedenZyklusAufUndStelltWiederHer) {
  {
    TDlgAufnahmeStarten dlg(nullptr, false, *fenster_);
    dlg.cbAufzeichnungsArt->setCurrentIndex(ModusZyklusgenauDynamisch);
    dlg.eAbfrageintervall->setText("0");
    seam_.antworten.assign(5, core::kIdYes);
    dlg.bStartenButtonSchnellClick();
  }
  ASSERT_TRUE(form_->Logik().Daten().Aufzeichnung()) << testing::PrintToString(seam_.Nummern());
  ASSERT_TRUE(aufzeichnungstest::Laufen(5000, [&] {
    if (Gespeichert() > 0) return true;
    prozess_.Zyklen(1);
    return false;
  }));
  // Two more poll steps fetch what the cycles run so far left in the controller (the wait above
  // may have run one more than the first record needed).
  auto abholen = [&] { ASSERT_TRUE(thread_.SchritteAbwarten(thread_.Schritte() + 2, 5000)); };
  for (int runde = 1; runde <= 5; ++runde) {
    ASSERT_NO_FATAL_FAILURE(abholen());
    const std::size_t vorher = Gespeichert();
    ASSERT_GT(prozess_.Zyklen(runde), 0u);
    ASSERT_TRUE(aufzeichnungstest::Laufen(5000, [&] { return Gespeichert() >= vorher + runde; })) << runde;
    ASSERT_NO_FATAL_FAILURE(abholen());
    EXPECT_EQ(Gespeichert(), vorher + runde);
  }
  form_->AufzeichnungStoppen();
  EXPECT_FALSE(form_->Logik().Daten().Aufzeichnung());
  ProgrammWieVorher();
  // MW0 counted on by one in every sample.
  ZaehlerLueckenlos(16);
}

TEST_F(VorbereitungsDialogTest, AbgelehnteBestaetigungLaedtNichts) {
  fenster_->ModusSetzen(ModusZyklusgenauDynamisch);
  ASSERT_TRUE(fenster_->Vorbereiten(true));
  int erfolg = -1;
  TDlgZyklusGenaueAufzeichnungForm dlg(nullptr, false, &erfolg, *fenster_);
  EXPECT_EQ(erfolg, 0);
  EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());
  std::vector<std::string> liste;
  dlg.bestaetigen = [&](const ZyklusgenauVorbereitung& p) {
    liste = p.BestaetigungsListe();
    return false;
  };
  dlg.show();
  // The controller runs: loading in RUN must be asked for.
  EXPECT_FALSE(dlg.cbImZustandRUNUebertragen->isHidden());
  dlg.bVorgangStartenClick();
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1534}));
  EXPECT_TRUE(liste.empty());
  seam_.meldungen.clear();
  dlg.cbImZustandRUNUebertragen->setChecked(true);
  dlg.bVorgangStartenClick();
  // MAIN, VARS, the buffer, the WORD and BYTE blocks: all from 1 on, as the controller has none.
  EXPECT_EQ(liste, (std::vector<std::string>{"FC1 (MAIN)", "DB1 (VARS)", "DB2 (Buffer)", "FC2 (BYTE)", "FC3 (WORD)"}));
  EXPECT_EQ(erfolg, 0);
  // The run can be started again.
  EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_GT(dlg.LB->count(), 0);
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
  dlg.close();
  VerbindungenFreigeben();
  plc::VerbindungClass& v = Direkt();
  EXPECT_EQ(Bausteine(v), vorherListe_);
  EXPECT_FALSE(fs::exists(MC7SicherungsPfad(umgebung.Pfad("Projekt/"))));
}

// An offline recording runs in the controller while the program is closed; the window opened
// again shows its panel, and the fetch takes every record into the window, in order and once,
// and puts the controller's own program back.
TEST_F(VorbereitungsDialogTest, OfflineAufzeichnungLaeuftOhneProgrammUndWirdNachDemNeustartGeholt) {
  {
    TDlgAufnahmeStarten dlg(nullptr, false, *fenster_);
    dlg.cbAufzeichnungsArt->setCurrentIndex(ModusOfflineAufzeichnung);
    dlg.eAbfrageintervall->setText("0");
    seam_.antworten.assign(5, core::kIdYes);
    dlg.bStartenButtonSchnellClick();
  }
  const std::string ordner = umgebung.Pfad("Projekt/Fenster 1/");
  ASSERT_TRUE(OfflineAufzeichnungLesen(ordner + "Kurvenfenster.crv").aktiv) << testing::PrintToString(seam_.Nummern());
  EXPECT_FALSE(form_->Logik().Daten().Aufzeichnung()) << "the PC does not record";
  EXPECT_TRUE(form_->OfflinePanelSichtbar());
  const std::uint64_t zyklen = prozess_.Zyklen(30);  // the controller's cycle count
  // The program closes; the controller records on.
  form_.reset();
  fenster_ = nullptr;
  VerbindungenFreigeben();
  ASSERT_EQ(prozess_.Zyklen(20), zyklen + 20);
  // The program starts again and opens the window.
  form_ = aufzeichnungstest::FensterOeffnen(ordner, {"MW0", "MB2"}, 77);
  fenster_ = FensterAufzeichnungVon(*form_);
  ASSERT_NE(fenster_, nullptr);
  TOfflinePanel* p = OfflinePanelVon(*fenster_);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return p->isVisible() && p->lInhaltAktuellerZustand->text() != "?"; }));
  EXPECT_FALSE(p->lFehlerGetZustandOffline->isVisible());
  p->bOfflineAufzeichnungAbolen->click();
  EXPECT_FALSE(form_->OfflinePanelSichtbar());
  EXPECT_FALSE(OfflineAufzeichnungLesen(ordner + "Kurvenfenster.crv").aktiv);
  ProgrammWieVorher();
  // MW0 counted on by one in every record: all 50 cycles, none twice.
  ZaehlerLueckenlos(50);
}

TEST_F(VorbereitungsDialogTest, DerWiederherstellenBefehlDesHauptfensters) {
  const std::string projekt = umgebung.Pfad("Projekt/");
  PatchRueckgaengigAusfuehren(nullptr, projekt);
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1091}));
  seam_.meldungen.clear();
  PatchRueckgaengigAusfuehren(form_.get(), projekt);
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1096}));
  // A saved OB1 while the controller's OB1 is its own: nothing to put back.
  seam_.meldungen.clear();
  fs::create_directories(MC7SicherungsPfad(projekt));
  fs::copy_file(ordner_ / "OB1.MC7", MC7SicherungsPfad(projekt) + "OB1.MC7");
  PatchRueckgaengigAusfuehren(form_.get(), projekt);
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1097}));
  fs::remove_all(MC7SicherungsPfad(projekt));

  // Prepared and loaded, then put back by the command. The window's scale was below 5 ms per
  // pixel: the preparation sets 50, and the main window's scale field shows it.
  core::THauptForm haupt;
  form_->SkalierungAnwenden(0, 1.0);
  ASSERT_LT(form_->Skalierung(), 5.0);
  seam_.meldungen.clear();
  fenster_->ModusSetzen(ModusZyklusgenauDynamisch);
  ASSERT_TRUE(fenster_->Vorbereiten(true));
  {
    int erfolg = 0;
    TDlgZyklusGenaueAufzeichnungForm dlg(nullptr, false, &erfolg, *fenster_);
    dlg.bestaetigen = [](const ZyklusgenauVorbereitung&) { return true; };
    dlg.cbImZustandRUNUebertragen->setChecked(true);
    dlg.bVorgangStartenClick();
    ASSERT_EQ(erfolg, 1) << testing::PrintToString(seam_.Nummern());
  }
  EXPECT_EQ(form_->Skalierung(), 50.0);
  auto* feld = haupt.findChild<QLineEdit*>("eZeitachseSkalierung");
  ASSERT_NE(feld, nullptr);
  EXPECT_EQ(feld->text(), "50");
  VerbindungenFreigeben();
  PatchRueckgaengigAusfuehren(form_.get(), projekt);
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1098}));
  EXPECT_FALSE(fs::exists(MC7SicherungsPfad(projekt)));
  ProgrammWieVorher();
}

std::vector<std::string> Zeilen(const QListWidget& lb) {
  std::vector<std::string> z;
  for (int i = 0; i < lb.count(); ++i) z.push_back(lb.item(i)->text().toStdString());
  return z;
}

// A run that fails while the dialog stays open ends its list with why and what to do, and the
// start button works again: a step refused by the run (no free data block from the search start
// on, 1499), the blocks not confirmed, and a controller that no longer answers. Nothing is
// loaded.
TEST_F(VorbereitungsDialogTest, FehlgeschlagenerLaufSagtWarumUndLaesstNochmalStarten) {
  fenster_->ModusSetzen(ModusZyklusgenauDynamisch);
  ASSERT_TRUE(fenster_->Vorbereiten(true));
  int erfolg = -1;
  TDlgZyklusGenaueAufzeichnungForm dlg(nullptr, false, &erfolg, *fenster_);
  int bestaetigt = 0;
  dlg.bestaetigen = [&](const ZyklusgenauVorbereitung&) {
    ++bestaetigt;
    return false;
  };
  dlg.show();
  dlg.cbImZustandRUNUebertragen->setChecked(true);
  const std::string nochmal = core::SprachTextF(9505, std::string("Start preparation"));
  ASSERT_EQ(dlg.bVorgangStarten->text().remove('&').toStdString(), "Start preparation");
  signale::KurvenfensterEinstellungen& e = form_->Logik().Einstellungen();
  const auto dbStart = e.iDBSuchStart;

  e.iDBSuchStart = 65534;
  dlg.bVorgangStartenClick();
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1499}));
  EXPECT_EQ(bestaetigt, 0);
  std::vector<std::string> z = Zeilen(*dlg.LB);
  ASSERT_GE(z.size(), 3u);
  EXPECT_EQ(z[z.size() - 3], core::SprachText(9500));
  EXPECT_EQ(z[z.size() - 2], core::SprachTextF(9504, core::SprachText(1499)));
  EXPECT_EQ(z.back(), nochmal);
  EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(erfolg, 0);

  // Again, with the search start put right: the run gets to the confirmation.
  e.iDBSuchStart = dbStart;
  seam_.meldungen.clear();
  dlg.bVorgangStartenClick();
  EXPECT_EQ(bestaetigt, 1);
  EXPECT_TRUE(seam_.meldungen.empty());
  z = Zeilen(*dlg.LB);
  ASSERT_GE(z.size(), 3u);
  EXPECT_EQ(z[z.size() - 3], core::SprachText(9500));
  EXPECT_EQ(z[z.size() - 2], core::SprachText(9503));
  EXPECT_EQ(z.back(), nochmal);
  EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());

  // The controller goes away: the run cannot read from it.
  prozess_.Beenden();
  dlg.bVorgangStartenClick();
  EXPECT_EQ(bestaetigt, 1);
  z = Zeilen(*dlg.LB);
  ASSERT_GE(z.size(), 3u);
  EXPECT_EQ(z[z.size() - 3], core::SprachText(9500));
  EXPECT_EQ(z.back(), nochmal);
  EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(erfolg, 0);
}

// The controller switched off and on again while the dialog is open: the connection the dialog
// made went with it, and the next run connects anew, reads OB1 and gets to the confirmation; so
// do the controller's start and stop buttons. A run refused because the controller is in RUN says
// so in the list as well as in its box.
TEST_F(VorbereitungsDialogTest, NachDemNeustartDerSteuerungVerbindetDerNaechsteLaufNeu) {
  fenster_->ModusSetzen(ModusZyklusgenauDynamisch);
  ASSERT_TRUE(fenster_->Vorbereiten(true));
  int erfolg = -1;
  TDlgZyklusGenaueAufzeichnungForm dlg(nullptr, false, &erfolg, *fenster_);
  std::vector<std::string> liste;
  dlg.bestaetigen = [&](const ZyklusgenauVorbereitung& p) {
    liste = p.BestaetigungsListe();
    return false;
  };
  dlg.show();
  const std::string nochmal = core::SprachTextF(9505, std::string("Start preparation"));
  ASSERT_TRUE(dlg.bVorgangStarten->isEnabled());

  // In RUN without the box ticked: refused, with the reason in the list.
  dlg.bVorgangStartenClick();
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1534}));
  EXPECT_TRUE(liste.empty());
  EXPECT_EQ(Zeilen(*dlg.LB),
            (std::vector<std::string>{"", core::SprachText(9500),
                                      core::SprachTextF(9504, core::SprachText(1534)), nochmal}));
  EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());

  ASSERT_NO_FATAL_FAILURE(SteuerungNeuStarten());
  seam_.meldungen.clear();
  dlg.cbImZustandRUNUebertragen->setChecked(true);
  for (int lauf = 1; lauf <= 2; ++lauf) {
    liste.clear();
    dlg.bVorgangStartenClick();
    EXPECT_TRUE(seam_.meldungen.empty()) << lauf << ": " << seam_.meldungen.front().text;
    EXPECT_EQ(liste, (std::vector<std::string>{"FC1 (MAIN)", "DB1 (VARS)", "DB2 (Buffer)", "FC2 (BYTE)",
                                               "FC3 (WORD)"}))
        << lauf;
    const std::vector<std::string> z = Zeilen(*dlg.LB);
    ASSERT_GE(z.size(), 2u);
    EXPECT_EQ(z[z.size() - 2], core::SprachText(9503)) << lauf;
    EXPECT_TRUE(dlg.bVorgangStarten->isEnabled());
    seam_.meldungen.clear();
  }
  EXPECT_EQ(erfolg, 0);
  // Restarted once more: the button that starts the controller reads its state anew as well (it
  // runs already).
  ASSERT_NO_FATAL_FAILURE(SteuerungNeuStarten());
  dlg.bAGStartClick();
  EXPECT_EQ(seam_.Nummern(), std::vector<int>{1535});
  dlg.close();
  VerbindungenFreigeben();
  ProgrammWieVorher();
}

// Without a connection to the controller the dialog says so, and only what works without one is
// enabled.
TEST_F(VorbereitungsDialogTest, OhneVerbindungZeigtDerDialogDenHinweis) {
  fenster_->ModusSetzen(ModusZyklusgenauDynamisch);
  int erfolg = -1;
  TDlgZyklusGenaueAufzeichnungForm dlg(nullptr, false, &erfolg, *fenster_);
  dlg.show();
  EXPECT_TRUE(dlg.lVerbindungsfehler->isVisible());
  EXPECT_FALSE(dlg.lStopHinweis->isVisible());
  EXPECT_FALSE(dlg.lAGStopHinweis->isVisible());
  for (QPushButton* b : {dlg.bVorgangStarten, dlg.bAGStart, dlg.bAGStop}) {
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(b->toolTip(), dlg.lVerbindungsfehler->text()) << b->objectName().toStdString();
  }
  for (QPushButton* b : {dlg.bExpertenEinstellungen, dlg.bHilfe, dlg.bSchliessen}) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// The start dialog showed the controller in RUN; in the preparation dialog the controller is
// stopped, the run loads its blocks and asks whether to start the controller, and the answer is
// No: the blocks and the patched OB1 are taken out, the list says why, the dialog stays open for
// another run, and once it is closed the start dialog shows the controller in STOP.
TEST_F(VorbereitungsDialogTest, NichtGestarteteSteuerungLaesstDenDialogOffenMitDemGrund) {
  TDlgAufnahmeStarten start(nullptr, false, *fenster_);
  start.cbAufzeichnungsArt->setCurrentIndex(ModusZyklusgenauDynamisch);
  start.eAbfrageintervall->setText("0");
  start.show();
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return start.lRun->property("leuchtet").toBool(); }));
  ASSERT_FALSE(start.lStop->property("leuchtet").toBool());
  std::vector<std::string> zeilen;
  bool offen = false, startbar = false, gesehen = false;
  QTimer warten;
  warten.setInterval(10);
  QObject::connect(&warten, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TDlgZyklusGenaueAufzeichnungForm*>(QApplication::activeModalWidget());
    if (dlg == nullptr || gesehen) return;
    gesehen = true;
    warten.stop();
    dlg->bestaetigen = [](const ZyklusgenauVorbereitung&) { return true; };
    seam_.antworten = {core::kIdYes, core::kIdNo};  // stop it (1539); do not start it (1533)
    dlg->bAGStopClick();
    dlg->bVorgangStartenClick();
    zeilen = Zeilen(*dlg->LB);
    offen = dlg->isVisible();
    startbar = dlg->bVorgangStarten->isEnabled();
    dlg->bSchliessen->click();
  });
  warten.start();
  seam_.antworten = {core::kIdYes};  // the start dialog's own question of other PG/OP connections (1982)
  EXPECT_FALSE(start.AufnahmeStarten(ModusZyklusgenauDynamisch));
  ASSERT_TRUE(gesehen) << testing::PrintToString(seam_.Nummern());
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1982, 1539, 1533}));
  EXPECT_TRUE(offen);
  EXPECT_TRUE(startbar);
  const std::string grund = core::SprachTextF(9504, core::SprachText(9072));
  EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), grund), zeilen.end()) << testing::PrintToString(zeilen);
  EXPECT_FALSE(form_->Logik().Daten().Aufzeichnung());
  EXPECT_TRUE(start.lStop->property("leuchtet").toBool());
  EXPECT_FALSE(start.lRun->property("leuchtet").toBool());
  start.close();
  VerbindungenFreigeben();
  ProgrammWieVorher();
}

// A controller whose uploads of OB1 do not bring OB1 as it announced it (20 bytes cut off, 20
// bytes more, or the header of SDB1): the preparation names the failure in its list, in the error
// protocol and, unless the start is unattended, in a box; an unattended run ends by itself without
// a box. Nothing is loaded, and the controller's program stays as it was. Directly and over the
// serial adapter.
class UploadAbweichungTest : public VorbereitungsDialogTest,
                             public ::testing::WithParamInterface<aufzeichnungstest::Zugang> {
 protected:
  void SetUp() override { Einrichten(GetParam()); }
  void TearDown() override {
    haupt_.reset();
    VorbereitungsDialogTest::TearDown();
  }

  std::unique_ptr<core::THauptForm> haupt_;
};

TEST_P(UploadAbweichungTest, DerFalscheBausteinWirdBenanntUndNichtsGeladen) {
  const std::size_t n = vorherOB1_.size();
  ASSERT_GT(n, 36u);
  const struct Fall {
    const char* art;
    std::string text;
    bool unbeaufsichtigt;
  } faelle[] = {
      {"KURZ", core::SprachTextF(9070, std::string("OB1"), static_cast<int>(n - 20), static_cast<int>(n)), true},
      {"LANG", core::SprachTextF(9070, std::string("OB1"), static_cast<int>(n + 20), static_cast<int>(n)), true},
      {"TAUSCH", core::SprachTextF(9071, std::string("OB1"), std::string("SDB1")), true},
      {"KURZ", core::SprachTextF(9070, std::string("OB1"), static_cast<int>(n - 20), static_cast<int>(n)), false},
  };
  ASSERT_EQ(faelle[0].text, "Block OB1: " + std::to_string(n - 20) + " of " + std::to_string(n) + " bytes.");
  ASSERT_EQ(faelle[2].text, "Block OB1: the controller sent SDB1.");
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(std::string(fall.art) + (fall.unbeaufsichtigt ? ", unattended" : ", attended"));
    haupt_ = std::make_unique<core::THauptForm>();
    haupt_->unbeaufsichtigt = fall.unbeaufsichtigt;
    core::ProtokollZuruecksetzen();
    fs::remove(core::FehlerProtokollPfad());
    seam_.meldungen.clear();
    ASSERT_TRUE(prozess_.UploadOB1(fall.art));
    fenster_->ModusSetzen(ModusZyklusgenauDynamisch);
    ASSERT_TRUE(fenster_->Vorbereiten(true));
    int erfolg = -1;
    {
      TDlgZyklusGenaueAufzeichnungForm dlg(nullptr, true, &erfolg, *fenster_);
      dlg.exec();  // runs by itself at its first showing and closes when it failed
      EXPECT_EQ(erfolg, 0);
      const std::vector<std::string> z = Zeilen(*dlg.LB);
      EXPECT_NE(std::find(z.begin(), z.end(), fall.text), z.end()) << testing::PrintToString(z);
    }
    QCoreApplication::processEvents();  // boxes a worker handed over
    if (fall.unbeaufsichtigt) {
      EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
    } else {
      ASSERT_EQ(seam_.meldungen.size(), 1u);
      EXPECT_EQ(seam_.meldungen.front().text, fall.text);
    }
    const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
    EXPECT_NE(protokoll.find(fall.text), std::string::npos) << protokoll;
    VerbindungenFreigeben();
    ASSERT_TRUE(prozess_.UploadOB1("NORMAL"));
    ProgrammWieVorher();
    v_->VerbindungAbbauen();  // done with this connection
    EXPECT_FALSE(fs::exists(MC7SicherungsPfad(umgebung.Pfad("Projekt/"))));
  }
}

const aufzeichnungstest::Zugang kUploadZugaenge[] = {aufzeichnungstest::kZugaenge[0], aufzeichnungstest::kZugaenge[3]};
INSTANTIATE_TEST_SUITE_P(Zugaenge, UploadAbweichungTest, ::testing::ValuesIn(kUploadZugaenge),
                         aufzeichnungstest::ZugangName);

}  // namespace
