// The start-recording dialog on a window of simulator signals: what it shows, a start in each
// unit, the refusals in their order (nothing is connected or started after one), the controller
// status panel, the automatic start at the first showing, a start on an S5 controller that is slow
// to answer (it waits beside the GUI thread); the continuous recording's daily
// roll-over into a dated window that goes on recording; the unattended start of "/SCRIPT"
// from the main window's first paint; and a start on the test controller past operands it cannot
// deliver, asked or unattended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "AS511.h"
#include "AS511Peer.h"
#include "AufnahmeStarten.h"
#include "AufnahmeStartenDlg.h"
#include "AufnahmeStartenGui.h"
#include "Aufzeichnung.h"
#include "Bereiche.h"
#include "Brasko.h"
#include "FensterAufzeichnungGui.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "Meldungen.h"
#include "HauptAnbindungGui.h"
#include "HauptformularForm.h"
#include "KomuThread.h"
#include "Kurvenfenster.h"
#include "KurvenfensterForm.h"
#include "Messpunkt.h"
#include "Pfade.h"
#include "Profil.h"
#include "Programmstart.h"
#include "ProjektBaum.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "SkriptDlg.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "Verbindungen.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;

template <typename F>
bool Laufen(std::uint32_t ms, F bis) {
  return testhilfe::WartenBis(bis, static_cast<int>(ms));
}

std::uint32_t Saetze(const std::string& graPfad) {
  signale::GraLeser l(graPfad);
  return l.SatzAnzahl();
}

// ---- The dialog on a window of its own -------------------------------------------------------

class AufnahmeStartenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    aufzeichnungstest::VerbindungenVorbereiten();
    aufzeichnungstest::AufzeichnungAnbinden(thread);
    Haken().verbindungAngelegt = [this](plc::VerbindungClass&) { ++verbindungen; };
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
  }
  void TearDown() override {
    if (form && form->Logik().Daten().Aufzeichnung()) form->AufzeichnungStoppen();
    aufzeichnungstest::AufzeichnungAbbauen(form, thread);
    Haken() = AufzeichnungsHaken{};
    StartDialogSetzen({});
    RolloverSetzen({});
    aufzeichnungstest::VerbindungenAufraeumen();
    platform::simulator::SimulatorRunSetzen(true);
    signale::ProzessDauerAufzeichnung() = {};
    core::OpProtokollAktivSetzen(false);
  }
  void Verbindung(std::uint8_t typ, std::uint32_t id, std::uint8_t s71200 = 0) {
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(typ, id, "Presse", "127.0.0.1", s71200));
  }
  FensterAufzeichnung& Fenster(const std::vector<std::string>& operanden, std::uint32_t id) {
    form = aufzeichnungstest::FensterOeffnen(ordner, operanden, id);
    QCoreApplication::processEvents();
    FensterAufzeichnung* f = FensterAufzeichnungVon(*form);
    EXPECT_NE(f, nullptr);
    return *f;
  }
  bool Nimmt() { return form->Logik().Daten().Aufzeichnung(); }
  // Waits up to 3 s for the first sample of the first signal.
  bool ErsterWertDa(FensterAufzeichnung& f) {
    return Laufen(3000, [&] {
      auto l = f.Daten().Sperren();
      return f.Daten().ErsteKurve()->AnzeigeAnzahl() >= 1;
    });
  }
  // Records until the first sample has arrived, then stops; the boxes so far are forgotten.
  void ErsteWerteAufzeichnen(FensterAufzeichnung& f) {
    ASSERT_TRUE(f.Vorbereiten(true));
    ASSERT_TRUE(f.Starten());
    ASSERT_TRUE(ErsterWertDa(f));
    form->AufzeichnungStoppen();
    seam.meldungen.clear();
  }

  testhilfe::SkriptSeam seam;
  TKomuThread thread;
  std::string ordner;
  std::unique_ptr<signale::TMDI_GraphForm> form;
  int verbindungen = 0;
};

TEST_F(AufnahmeStartenTest, ZeigtDasFensterUndFolgtDemModus) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 11);
  signale::KurvenfensterEinstellungen& e = form->Logik().Einstellungen();
  struct Fall {
    std::uint32_t ms;
    const char* zahl;
    int einheit;
  } faelle[] = {{3000, "3", EinheitSekunden}, {120000, "2", EinheitMinuten}, {1500, "1500", EinheitMs}};
  for (const Fall& fall : faelle) {
    e.Interval = fall.ms;
    TDlgAufnahmeStarten dlg(nullptr, false, f);
    EXPECT_EQ(dlg.eAbfrageintervall->text(), fall.zahl) << fall.ms;
    EXPECT_EQ(dlg.cbEinheit->currentIndex(), fall.einheit) << fall.ms;
  }

  e.LastRecordingType = ModusOfflineAufzeichnung;
  e.LifeByteAktiv = true;
  e.LifeByte = 7;
  signale::ProzessDauerAufzeichnung() = {true, 6, 30};
  {
    TDlgAufnahmeStarten dlg(nullptr, false, f);
    EXPECT_EQ(dlg.windowTitle().toStdString(), core::SprachText(1296));
    EXPECT_EQ(dlg.lKurvenfensterWert->text(), "Fenster 1");
    EXPECT_EQ(dlg.lAnzahlKurvenWert->text(), "2");
    EXPECT_EQ(dlg.lSpeicherortDerKurveWert->text().toStdString(), f.Daten().Ordner());
    EXPECT_FALSE(dlg.lFreierFestplattenspeicherWert->text().isEmpty());
    ASSERT_EQ(dlg.cbAufzeichnungsArt->count(), 4);
    EXPECT_EQ(dlg.cbAufzeichnungsArt->currentIndex(), ModusOfflineAufzeichnung);
    EXPECT_EQ(dlg.cbEinheit->itemText(2).toStdString(), core::SprachText(1351));
    // Mode 3: the options without the snapshot box; an interval of 0 shows the offline hint.
    EXPECT_FALSE(dlg.gbOptionenAbtastgenau->isHidden());
    EXPECT_TRUE(dlg.cbSnapShotsAktivieren->isHidden());
    dlg.eAbfrageintervall->setText(" 0 ");
    EXPECT_EQ(dlg.lHinweisOfflineAufzeichnung->text().toStdString(), core::SprachText(1829));
    EXPECT_FALSE(dlg.lHinweisOfflineAufzeichnung->isHidden());
    // The other modes keep the hint's text up to date but do not show it.
    dlg.cbAufzeichnungsArt->setCurrentIndex(ModusAbtastgenau);
    EXPECT_EQ(dlg.lHinweisOfflineAufzeichnung->text(), "0");
    EXPECT_TRUE(dlg.lHinweisOfflineAufzeichnung->isHidden());
    EXPECT_FALSE(dlg.cbSnapShotsAktivieren->isHidden());
    EXPECT_FALSE(dlg.cbSnapShotsAktivieren->isEnabled()) << "no snapshot ranges";
    dlg.cbAufzeichnungsArt->setCurrentIndex(ModusZyklusgenauDynamisch);
    EXPECT_TRUE(dlg.gbOptionenAbtastgenau->isHidden());
    EXPECT_TRUE(dlg.lHinweisOfflineAufzeichnung->isHidden());
    EXPECT_TRUE(dlg.bEinstellungen->isEnabled());  // the expert settings
    // The button names the dialog it opens, not the group it sits in.
    EXPECT_EQ(dlg.bEinstellungen->text().toStdString(), core::SprachText(1484) + " ...");
    EXPECT_NE(dlg.bEinstellungen->text(), dlg.gbOptionenAbtastgenau->title());
    // The continuous recording and the life sign.
    EXPECT_FALSE(dlg.lDauerAufzeichnungInfo->isHidden());
    EXPECT_EQ(dlg.lDauerAufzeichnungInfo->text().toStdString(), core::SprachTextF(2008, std::string("06:30")));
    EXPECT_FALSE(dlg.lLifeByte->isHidden());
    EXPECT_EQ(dlg.lLifeByte->text().toStdString(), core::SprachTextF(2061, 7));
    // Closing keeps the chosen mode as the window's last one.
    dlg.reject();
    EXPECT_EQ(e.LastRecordingType, ModusZyklusgenauDynamisch);
  }
  // A roll-over time that is no time of day switches the continuous recording off.
  signale::ProzessDauerAufzeichnung() = {true, 24, 0};
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  EXPECT_FALSE(signale::ProzessDauerAufzeichnung().an);
  EXPECT_TRUE(dlg.lDauerAufzeichnungInfo->isHidden());
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_EQ(verbindungen, 0) << "opening the dialog on a simulator window connects nothing";
}

TEST_F(AufnahmeStartenTest, StartetInJederEinheit) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 11);
  struct Fall {
    const char* text;
    int einheit;
    std::uint32_t ms;
  } faelle[] = {{"200", EinheitMs, 200}, {"1", EinheitSekunden, 1000}, {"1", EinheitMinuten, 60000}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.ms);
    core::ProtokollZuruecksetzen();
    fs::remove(core::FehlerProtokollPfad());
    seam.meldungen.clear();
    const std::string alterSnapShot = form->Logik().SnapShotPfad() + "2026-03-04_05-06-07-25-Bed2-(0).ssbin";
    fs::create_directories(form->Logik().SnapShotPfad());
    testhilfe::DateiSchreiben(alterSnapShot, "x");
    TDlgAufnahmeStarten dlg(nullptr, false, f);
    dlg.eAbfrageintervall->setText(fall.text);
    dlg.cbEinheit->setCurrentIndex(fall.einheit);
    seam.antworten = {core::kIdYes};  // the old values of the previous run go
    dlg.bStartenButton->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << testhilfe::DateiLesen(core::FehlerProtokollPfad());
    EXPECT_FALSE(fs::exists(alterSnapShot)) << "a start removes the last recording's snapshots";
    EXPECT_TRUE(Nimmt());
    EXPECT_EQ(form->Logik().Einstellungen().Interval, fall.ms);
    EXPECT_EQ(f.AbtastIntervallMs(), fall.ms);
    EXPECT_EQ(form->Logik().Einstellungen().LastRecordingType, ModusAbtastgenau);
    EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, platform::PfadFinden(f.CrvPfad())), "1");
    const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
    EXPECT_NE(protokoll.find("Fenster 1 - +++ Start recording (Mode=Scan exact)."), std::string::npos) << protokoll;
    // It records: the first sample arrives at once.
    EXPECT_TRUE(ErsterWertDa(f));
    form->AufzeichnungStoppen();
    EXPECT_FALSE(Nimmt());
    for (int nr : seam.Nummern()) EXPECT_EQ(nr, 1306) << "only the question about the old values";
  }
}

// The stop writes the window's ranges file last; when that fails, the user is told with the
// file and the system's reason, as with every other file of the window.
TEST_F(AufnahmeStartenTest, StoppMeldetEineBereichsdateiDieNichtGeschriebenWurde) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20"}, 11);
  ASSERT_TRUE(f.Vorbereiten(true));
  ASSERT_TRUE(f.Starten());
  ASSERT_TRUE(ErsterWertDa(f));
  seam.meldungen.clear();
  // A folder where the file should go: it can't be opened for writing, whoever runs the test.
  const std::string bereiche = f.Daten().BereichePfad();
  fs::remove(bereiche);
  ASSERT_TRUE(fs::create_directory(bereiche));
  form->AufzeichnungStoppen();
  EXPECT_FALSE(Nimmt());
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, bereiche, std::string(std::strerror(EISDIR))));
  fs::remove(bereiche);
}

TEST_F(AufnahmeStartenTest, VerweigerungenStartenNichts) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20", "MW2047"}, 11);
  // A snapshot of the last recording survives every refused start.
  const std::string alterSnapShot = form->Logik().SnapShotPfad() + "2026-03-04_05-06-07-25-Bed2-(0).ssbin";
  fs::create_directories(form->Logik().SnapShotPfad());
  testhilfe::DateiSchreiben(alterSnapShot, "x");
  struct Fall {
    const char* was;
    int modus;
    const char* intervall;
    std::vector<int> antworten;
    std::vector<int> texte;
    bool verbunden;  // a connection was made before the refusal
    std::function<void()> vorher;
  } faelle[] = {
      {"operand past the flags: No", 0, "100", {core::kIdNo}, {1669}, true, {}},
      {"negative interval", 0, "-5", {}, {9123}, false, {}},
      {"interval that is no number", 0, "5x", {}, {9123}, false, {}},
      {"cycle-exact on the simulator", 1, "100", {core::kIdYes}, {1669, 1629}, true, {}},
      {"offline on the simulator", 3, "100", {core::kIdYes}, {1669, 1827}, true, {}},
      {"too little disk space", 0, "100", {}, {1305}, false,
       [] { Haken().freierSpeicher = [](const std::string&) { return std::optional<std::uint64_t>(100u << 20); }; }},
      {"statement-list trigger in mode 1", 1, "100", {}, {1678}, false,
       [&f] { platform::ProfilSchreiben("Trigger", "StartB", "1", platform::PfadFinden(f.CrvPfad())); }},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    seam.meldungen.clear();
    verbindungen = 0;
    if (fall.vorher) fall.vorher();
    TDlgAufnahmeStarten dlg(nullptr, false, f);
    dlg.cbAufzeichnungsArt->setCurrentIndex(fall.modus);
    dlg.eAbfrageintervall->setText(fall.intervall);
    dlg.cbEinheit->setCurrentIndex(EinheitMs);
    seam.antworten.assign(fall.antworten.begin(), fall.antworten.end());
    const std::string zeile = dlg.lAktuelleMeldung->text().toStdString();
    dlg.bStartenButtonClick();
    EXPECT_EQ(seam.Nummern(), fall.texte);
    // The line shows again what it showed before, not the check's "Checking connection ...".
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.lAktuelleMeldung->text().toStdString(), zeile);
    if (!seam.meldungen.empty() && fall.texte.front() == 1305) {
      EXPECT_NE(seam.meldungen[0].text.find("200"), std::string::npos) << seam.meldungen[0].text;
    }
    EXPECT_NE(dlg.result(), QDialog::Accepted) << "the dialog stays open";
    EXPECT_FALSE(Nimmt());
    EXPECT_FALSE(thread.Aktiv());
    EXPECT_TRUE(Aufzeichnung::Instanz().verbindungen.empty()) << "everything connected is freed";
    EXPECT_EQ(verbindungen > 0, fall.verbunden);
    EXPECT_TRUE(fs::exists(alterSnapShot));
    Haken().freierSpeicher = nullptr;
  }
  // The old values are kept when the user says No.
  f.ModusSetzen(ModusAbtastgenau);
  platform::ProfilSchreiben("Trigger", "StartB", "0", platform::PfadFinden(f.CrvPfad()));
  ASSERT_NO_FATAL_FAILURE(ErsteWerteAufzeichnen(f));
  seam.antworten = {core::kIdNo};
  verbindungen = 0;
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  dlg.bStartenButtonClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1306});
  EXPECT_EQ(verbindungen, 0);
  EXPECT_GE(Saetze(f.Daten().ErsteKurve()->GraPfad()), 1u);
}

// A controller that cannot be reached: the start is refused with its box, and the line that said
// which connection was being checked shows the trigger's state again.
TEST_F(AufnahmeStartenTest, GescheiterteVerbindungspruefungLaesstKeinePruefzeileStehen) {
  Verbindung(plc::WegS7Ethernet, 12);  // nothing listens on the loopback address
  FensterAufzeichnung& f = Fenster({"MW20"}, 12);
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  dlg.cbAufzeichnungsArt->setCurrentIndex(ModusAbtastgenau);
  dlg.show();
  const std::string zeile = dlg.lAktuelleMeldung->text().toStdString();
  dlg.bStartenButtonClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1311});
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.lAktuelleMeldung->text().toStdString(), zeile);
  EXPECT_FALSE(Nimmt());
}

// In every language and mode the dialog makes room for its texts: opened in a mode with fewer
// rows, it grows when a mode with more is chosen, and no label is squeezed below the size its text
// needs (the underscores of the window's path stay visible).
TEST_F(AufnahmeStartenTest, InJederSpracheUndJedemModusHabenDieTexteIhrenPlatz) {
  struct EnglischDanach {
    ~EnglischDanach() { core::SpracheLaden("English", core::kEnglish); }
  } englisch;
  Verbindung(plc::WegS7Simulator, 11);
  ordner = umgebung.Pfad("Projekt/my_background_plant/");
  FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 11);
  for (const core::SprachInfo& sprache : core::Sprachen()) {
    SCOPED_TRACE(sprache.name);
    ASSERT_TRUE(core::SpracheLaden(sprache.name, sprache.id));
    f.Form().Logik().Einstellungen().LastRecordingType = ModusZyklusgenauDynamisch;
    TDlgAufnahmeStarten dlg(nullptr, false, f);
    dlg.show();
    for (int modus :
         {ModusAbtastgenau, ModusZyklusgenauPermanent, ModusZyklusgenauDynamisch, ModusOfflineAufzeichnung}) {
      for (const char* intervall : {"50", "0"}) {
        dlg.cbAufzeichnungsArt->setCurrentIndex(modus);
        dlg.eAbfrageintervall->setText(intervall);
        QCoreApplication::processEvents();  // the layout's requests
        for (QLabel* l : dlg.findChildren<QLabel*>()) {
          if (!l->isVisible()) continue;
          const std::string wo =
              std::to_string(modus) + "/" + intervall + " " + l->objectName().toStdString();
          if (l->wordWrap()) {
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << wo;
          } else {
            EXPECT_GE(l->width(), l->sizeHint().width()) << wo;
            EXPECT_GE(l->height(), l->sizeHint().height()) << wo;
          }
        }
      }
    }
    dlg.reject();
  }
}

TEST_F(AufnahmeStartenTest, S71200NurAbtastgenauOhneSnapShots) {
  Verbindung(plc::WegS7Ethernet, 12, 1);
  FensterAufzeichnung& f = Fenster({"MW20"}, 12);
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  EXPECT_TRUE(dlg.IstS7_1200Verbindung());
  EXPECT_FALSE(dlg.cbSnapShotsAktivieren->isEnabled());
  EXPECT_FALSE(dlg.cbSnapShotsAktivieren->isChecked());
  dlg.cbAufzeichnungsArt->setCurrentIndex(ModusOfflineAufzeichnung);
  dlg.bStartenButtonClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2047});
  EXPECT_TRUE(core::OpProtokollAktiv()) << "an S7-1200 is read through the OP protocol";
  EXPECT_EQ(verbindungen, 0);
}

TEST_F(AufnahmeStartenTest, HilfeKnopfUndF1ZeigenDieSeite) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20"}, 11);
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  QTest::keyClick(&dlg, Qt::Key_F1);
  dlg.bHilfe->click();
  ASSERT_EQ(seam.hilfeSeiten.size(), 2u);
  for (const auto& s : seam.hilfeSeiten) EXPECT_NE(s.find("DlgAufzeichnungStarten.htm"), std::string::npos) << s;
}

TEST_F(AufnahmeStartenTest, SteuerungsZustandImPanel) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20"}, 11);
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  // Quick start is off until the controller reads RUN, and says so.
  EXPECT_FALSE(dlg.bStartenButtonSchnell->isEnabled());
  EXPECT_EQ(dlg.bStartenButtonSchnell->toolTip().toStdString(), core::SprachText(9630));
  dlg.SPSZustandAnzeigen(true, true);
  EXPECT_TRUE(dlg.lRun->property("leuchtet").toBool());
  EXPECT_FALSE(dlg.lStop->property("leuchtet").toBool());
  EXPECT_TRUE(dlg.bStartenButtonSchnell->isEnabled()) << "quick start while the controller runs";
  EXPECT_TRUE(dlg.bStartenButtonSchnell->toolTip().isEmpty());
  platform::simulator::SimulatorRunSetzen(false);
  dlg.SPSZustandAnzeigen(true, true);
  EXPECT_FALSE(dlg.lRun->property("leuchtet").toBool());
  EXPECT_TRUE(dlg.lStop->property("leuchtet").toBool());
  EXPECT_TRUE(seam.meldungen.empty());
  // A connection that is gone: a box only when boxes are wanted.
  plc::VerbindungsTabelleLeeren();
  dlg.SPSZustandAnzeigen(false, false);
  EXPECT_TRUE(seam.meldungen.empty());
  dlg.SPSZustandAnzeigen(true, true);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1307});
  // The panel belongs to a single S7 controller; a simulator window does not show it.
  dlg.show();
  EXPECT_TRUE(Laufen(1000, [&] { return dlg.gbSPSStatus->isHidden(); }));
  dlg.reject();
}

// An S5 controller that takes its time to answer one job: the start's check of the controller
// (its operating state) and the status job the preparation starts wait on the serial line beside
// the GUI thread. The peer answers the job once the GUI thread's timer has ticked 20 times since
// the job came, or after 4 s (within the line's time-out) when it does not tick.
struct LangsamerS5Job {
  const char* was;
  std::uint8_t funktion;
  std::vector<std::uint8_t> antwort;
};

class AufnahmeStartenS5 : public AufnahmeStartenTest, public ::testing::WithParamInterface<LangsamerS5Job> {};

TEST_P(AufnahmeStartenS5, WartetNebenDemGuiFaden) {
  using Bytes = testhilfe::AS511Peer::Bytes;
  // The GUI timer's ticks, which the peer's answer waits for.
  std::mutex taktSperre;
  std::condition_variable taktNeu;
  int takte = 0;
  std::atomic<int> takteImJob{-1};
  QTimer uhr;
  QObject::connect(&uhr, &QTimer::timeout, [&] {
    {
      std::lock_guard<std::mutex> l(taktSperre);
      ++takte;
    }
    taktNeu.notify_all();
  });
  testhilfe::AS511Peer peer;
  ASSERT_FALSE(peer.Pfad().empty());
  peer.Anschliessen();
  platform::AS511_ZeitlimitSetzen(6000);
  struct Loesen {
    ~Loesen() {
      testhilfe::AS511Peer::Loesen();
      platform::AS511_ZeitlimitSetzen(0);
    }
  } loesen;
  peer.Antwort(0x18, Bytes(68, 0));
  peer.Antwort(0x19, {0, 0, 0, 1});
  peer.Skripten(GetParam().funktion, [&](const Bytes&) {
    std::unique_lock<std::mutex> l(taktSperre);
    const int anfang = takte;
    taktNeu.wait_for(l, std::chrono::seconds(4), [&] { return takte >= anfang + 20; });
    int erster = -1;  // the first such job is the one the start waits for
    takteImJob.compare_exchange_strong(erster, takte - anfang);
    return GetParam().antwort;
  });
  Verbindung(plc::WegS5RS232, 31);
  FensterAufzeichnung& f = Fenster({"MW20"}, 31);
  TDlgAufnahmeStarten dlg(nullptr, false, f);
  uhr.start(10);
  dlg.bStartenButton->click();
  EXPECT_GT(takteImJob.load(), 10) << "the GUI thread waited for the controller";
  EXPECT_EQ(dlg.result(), QDialog::Accepted) << ::testing::PrintToString(seam.Nummern());
  // The recording ends while the peer still answers.
  if (Nimmt()) form->AufzeichnungStoppen();
  uhr.stop();
}

INSTANTIATE_TEST_SUITE_P(Jobs, AufnahmeStartenS5,
                         ::testing::Values(LangsamerS5Job{"Betriebszustand", 0x1D, {0x00, 0x00, 0x00, 0x00}},
                                           LangsamerS5Job{"StatusStart", 0x0E, {0x00}}),
                         [](const ::testing::TestParamInfo<LangsamerS5Job>& i) { return std::string(i.param.was); });

TEST_F(AufnahmeStartenTest, AutomatischStartetBeimErstenZeigenOhneFrage) {
  Verbindung(plc::WegS7Simulator, 11);
  FensterAufzeichnung& f = Fenster({"MW20", "MB10"}, 11);
  ASSERT_NO_FATAL_FAILURE(ErsteWerteAufzeichnen(f));
  TDlgAufnahmeStarten dlg(nullptr, true, f);
  EXPECT_TRUE(dlg.Automatisch());
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_TRUE(Nimmt());
  EXPECT_TRUE(seam.meldungen.empty()) << "no question about the old values";
}

// ---- Operands the controller cannot deliver ---------------------------------------------------

// The test controller without data block 10 and with 2048 flag bytes: a window of MW10, DB10.DBW0
// and MW2047 (its last byte lies beyond the flags), in either order of the first two. The start
// goes on past the questions about DB10.DBW0 and MW2047, asked and answered Yes, or unattended
// (not asked). They are left out of the read cycle: the recording of MW10 runs on (each read of
// the refused items failed before, and the sixth failure in a row stopped the recording within a
// second), and the other two get no samples. The error protocol names them once. MW10 leads the
// recording whatever its place was: the window's ranges and marks follow its value file, and the
// window loads again with them.
class NichtLieferbareOperandenTest : public aufzeichnungstest::SteuerungsTest {
 protected:
  struct Operand {
    const char* name;
    std::uint16_t db;
  };
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SteuerungEinrichten(
        "start_db", "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 10\nL 1\n+I\nT MW 10\nEND_ORGANIZATION_BLOCK\n",
        78));
    aufzeichnungstest::AufzeichnungAnbinden(thread_);
  }
  // A window of its own in folder `name` with these signals in this order.
  void FensterBauen(const std::string& name, const std::vector<Operand>& operanden) {
    ordner_ = umgebung.Pfad("Projekt/" + name + "/");
    fs::create_directories(ordner_);
    std::vector<core::KurvenEintrag> kurven;
    {
      signale::FensterDaten schreiber(ordner_);
      for (const Operand& o : operanden) {
        signale::GraphClass k(false, &schreiber, false, false, false, false, 15, o.name, o.db, 3u, 255, 78);
        if (o.db == 0) k.DateinamenSetzen(o.name);
        k.DBNr = o.db;
        k.IniSpeichern();
        kurven.push_back({k.IniPfad(), true});
      }
    }
    FensterOeffnen(kurven);
  }
  void FensterOeffnen(const std::vector<core::KurvenEintrag>& kurven) {
    fenster_ = nullptr;
    form_.reset();
    form_ = std::make_unique<signale::TMDI_GraphForm>(nullptr, ordner_ + "Kurvenfenster.crv");
    form_->resize(900, 450);
    form_->show();
    form_->Laden(kurven, {});
    QCoreApplication::processEvents();
    fenster_ = FensterAufzeichnungVon(*form_);
    ASSERT_NE(fenster_, nullptr);
    ASSERT_EQ(fenster_->Daten().KurvenAnzahl(), kurven.size());
  }
  void TearDown() override {
    if (form_ && form_->Logik().Daten().Aufzeichnung()) form_->AufzeichnungStoppen();
    aufzeichnungstest::AufzeichnungAbbauen(form_, thread_);
    haupt_.reset();
    SteuerungsTest::TearDown();
  }
  // The window's signal of this operand text (null when it has none).
  signale::GraphClass* Signal(const std::string& operand) {
    auto l = fenster_->Daten().Sperren();
    for (std::uint32_t i = 0; i < fenster_->Daten().KurvenAnzahl(); ++i) {
      if (fenster_->Daten().Kurve(i)->Operand == operand) return fenster_->Daten().Kurve(i);
    }
    return nullptr;
  }
  std::uint32_t Proben(const signale::GraphClass* k) {
    auto l = fenster_->Daten().Sperren();
    return k->AnzeigeAnzahl();
  }
  static std::size_t Vorkommen(const std::string& text, const std::string& teil) {
    std::size_t n = 0;
    for (std::size_t p = text.find(teil); p != std::string::npos; p = text.find(teil, p + 1)) ++n;
    return n;
  }

  TKomuThread thread_;
  std::unique_ptr<core::THauptForm> haupt_;
  std::unique_ptr<signale::TMDI_GraphForm> form_;
  FensterAufzeichnung* fenster_ = nullptr;
  std::string ordner_;
};

TEST_F(NichtLieferbareOperandenTest, DieAnderenSignaleZeichnenDenGanzenLaufAuf) {
  const Operand mw10{"MW10", 0}, dbw0{"DBW0", 10}, mw2047{"MW2047", 0};
  struct Fall {
    const char* was;
    std::vector<Operand> operanden;
    bool unbeaufsichtigt;
    std::vector<int> fragen;
  } faelle[] = {
      {"recorded signal first, asked, Yes", {mw10, dbw0, mw2047}, false, {9121, 1669}},
      {"recorded signal first, unattended", {mw10, dbw0, mw2047}, true, {}},
      {"left-out signal first, asked, Yes", {dbw0, mw10, mw2047}, false, {9121, 1669}},
      {"left-out signal first, unattended", {dbw0, mw10, mw2047}, true, {}},
  };
  int nummer = 0;
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    ASSERT_NO_FATAL_FAILURE(FensterBauen("Fenster " + std::to_string(++nummer), fall.operanden));
    core::ProtokollZuruecksetzen();
    std::filesystem::remove(core::FehlerProtokollPfad());
    seam_.meldungen.clear();
    seam_.antworten.assign(4, core::kIdYes);
    if (fall.unbeaufsichtigt) {
      haupt_ = std::make_unique<core::THauptForm>();
      haupt_->unbeaufsichtigt = true;
    }
    {
      TDlgAufnahmeStarten dlg(nullptr, fall.unbeaufsichtigt, *fenster_);
      dlg.cbAufzeichnungsArt->setCurrentIndex(ModusAbtastgenau);
      dlg.eAbfrageintervall->setText("20");
      dlg.cbEinheit->setCurrentIndex(EinheitMs);
      if (fall.unbeaufsichtigt) {
        dlg.exec();  // starts by itself at its first showing
      } else {
        dlg.bStartenButtonClick();
      }
    }
    ASSERT_TRUE(form_->Logik().Daten().Aufzeichnung()) << testing::PrintToString(seam_.Nummern());
    EXPECT_EQ(seam_.Nummern(), fall.fragen);
    signale::GraphClass* gelesen = Signal("MW10");
    signale::GraphClass* db = Signal("DBW0");
    signale::GraphClass* hinten = Signal("MW2047");
    ASSERT_TRUE(gelesen && db && hinten);
    // The recorded signal leads: the window's first place is its own.
    EXPECT_EQ(fenster_->Daten().ErsteKurve(), gelesen);
    // 75 samples of MW10 at 20 ms: well past the second in which six refused reads had ended it.
    ASSERT_TRUE(aufzeichnungstest::Laufen(
        15000, [&] { return Proben(gelesen) >= 75 || !form_->Logik().Daten().Aufzeichnung(); }));
    EXPECT_TRUE(form_->Logik().Daten().Aufzeichnung()) << "the recording goes on";
    EXPECT_EQ(Haupt().stopCode->load(), 0);
    EXPECT_EQ(Proben(db), 0u);
    EXPECT_EQ(Proben(hinten), 0u);
    form_->AufzeichnungStoppen();
    ASSERT_FALSE(form_->Logik().Daten().Aufzeichnung());
    EXPECT_EQ(seam_.Nummern(), fall.fragen) << "no box at the stop either";
    signale::GraLeser l(gelesen->GraPfad());
    const std::uint32_t saetze = l.SatzAnzahl();
    ASSERT_GE(saetze, 75u);
    signale::GraSatz erster, letzter;
    l.SatzLesen(0, erster);
    l.SatzLesen(saetze - 1, letzter);
    EXPECT_GE(
        signale::RelativeZeit(letzter.sekunden, letzter.millisekunden, erster.sekunden, erster.millisekunden),
        74u * 15u)
        << "the samples span the run";
    EXPECT_EQ(Saetze(db->GraPfad()), 0u);
    EXPECT_EQ(Saetze(hinten->GraPfad()), 0u);
    // The ranges cover MW10's records (one range for this short run), and Flags.bin holds one
    // mark per record.
    std::vector<signale::Bereich> bereiche;
    ASSERT_EQ(signale::BereicheDateiLesen(ordner_ + "bereiche.dat", saetze, bereiche),
              signale::BereicheLesen::Ok);
    ASSERT_EQ(bereiche.size(), 1u);
    EXPECT_EQ(bereiche[0].ErsterSatz, 0u);
    EXPECT_EQ(bereiche[0].SatzAnzahl, saetze);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(ordner_ + "Flags.bin", ec), std::uintmax_t{saetze} * signale::kMarkenGroesse)
        << ec.message();
    const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
    EXPECT_EQ(Vorkommen(protokoll, "Operands left out of the read cycle"), 1u) << protokoll;
    EXPECT_NE(protokoll.find("DB10.DBW0, MW2047"), std::string::npos) << protokoll;
    EXPECT_EQ(protokoll.find("Operands refused by the controller"), std::string::npos) << protokoll;
    // A move to the first place is noted once, when there was one.
    EXPECT_EQ(Vorkommen(protokoll, "moved to the window's first place"), fall.operanden[0].db != 0 ? 1u : 0u)
        << protokoll;
    // Unattended, the protocol says what was decided in the questions' stead.
    const std::size_t entschieden =
        Vorkommen(protokoll, "Unattended start, not asked, goes on as with Yes: ");
    EXPECT_EQ(entschieden, fall.unbeaufsichtigt ? 2u : 0u) << protokoll;
    if (fall.unbeaufsichtigt) {
      for (std::string frage : {core::SprachTextF(9121, std::string("DB10")),
                                core::SprachTextF(1669, std::string("MW2047"), 2048)}) {
        std::replace(frage.begin(), frage.end(), '\n', ' ');
        EXPECT_NE(protokoll.find(frage), std::string::npos) << frage << "\n" << protokoll;
      }
    }
    haupt_.reset();

    // Loaded again in the order its settings file keeps, the window shows MW10's samples in the
    // same range, and its ranges file stays as the recording left it.
    const std::string bereicheVorher = testhilfe::DateiLesen(ordner_ + "bereiche.dat");
    ASSERT_NO_FATAL_FAILURE(FensterOeffnen(core::KurvenReihenfolgeLesen(ordner_ + "Kurvenfenster.crv")));
    signale::FensterDaten& d = fenster_->Daten();
    ASSERT_NE(d.ErsteKurve(), nullptr);
    EXPECT_EQ(d.ErsteKurve()->Operand, "MW10");
    EXPECT_EQ(Proben(d.ErsteKurve()), saetze);
    ASSERT_EQ(d.BereichAnzahl(), 1u);
    EXPECT_EQ(d.BereichKopie(0).SatzAnzahl, saetze);
    EXPECT_EQ(testhilfe::DateiLesen(ordner_ + "bereiche.dat"), bereicheVorher);
    fenster_ = nullptr;
    form_.reset();
  }
}

// After such a run the left-out signal moved back to the first place holds no samples, but the
// window does: the start asks whether to delete them (here No, and they stay).
TEST_F(NichtLieferbareOperandenTest, AlteWerteHinterEinemLeerenErstenSignalWerdenErfragt) {
  ASSERT_NO_FATAL_FAILURE(FensterBauen("Fenster", {{"DBW0", 10}, {"MW10", 0}, {"MW2047", 0}}));
  seam_.antworten.assign(2, core::kIdYes);
  {
    TDlgAufnahmeStarten dlg(nullptr, false, *fenster_);
    dlg.cbAufzeichnungsArt->setCurrentIndex(ModusAbtastgenau);
    dlg.eAbfrageintervall->setText("20");
    dlg.cbEinheit->setCurrentIndex(EinheitMs);
    dlg.bStartenButtonClick();
  }
  ASSERT_TRUE(form_->Logik().Daten().Aufzeichnung()) << testing::PrintToString(seam_.Nummern());
  signale::GraphClass* gelesen = Signal("MW10");
  ASSERT_NE(gelesen, nullptr);
  ASSERT_TRUE(aufzeichnungstest::Laufen(15000, [&] { return Proben(gelesen) >= 5; }));
  form_->AufzeichnungStoppen();
  const std::uint32_t saetze = Saetze(gelesen->GraPfad());
  ASSERT_GE(saetze, 5u);
  ASSERT_TRUE(form_->Logik().KurveVerschieben(0, 1));
  ASSERT_EQ(fenster_->Daten().ErsteKurve()->Operand, "DBW0");
  seam_.meldungen.clear();
  seam_.antworten = {core::kIdNo};
  TDlgAufnahmeStarten dlg(nullptr, false, *fenster_);
  EXPECT_FALSE(dlg.AufnahmeStarten(ModusAbtastgenau));
  EXPECT_EQ(seam_.Nummern(), std::vector<int>{1306});
  EXPECT_FALSE(form_->Logik().Daten().Aufzeichnung());
  EXPECT_EQ(Saetze(gelesen->GraPfad()), saetze);
}

// ---- Continuous recording and unattended start in the main window ----------------------------

class DauerAufzeichnungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    aufzeichnungstest::VerbindungenVorbereiten();
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(plc::WegS7Simulator, 11));
    FensterAufzeichnungAnbinden();
    SkriptWartenSetzen([](int) {});
    RolloverUhrSetzen({[this] { return uhr; }, [this] { return tick; }});
    Rollover() = {};
    core::ProgrammHaken haken;
    haken.hauptAnbinden = [](core::THauptForm& h) { HauptFormAnbinden(h); };
    haken.komuThreadAnlegen = [] { return KomuThreadAnlegen(); };
    haken.hauptLoesen = [] { HauptAnbindungLoesen(); };
    haken.dauerAufzeichnungPruefen = [](core::THauptForm& h) { DauerAufzeichnungPruefen(h); };
    haken.spaeterGeoeffnetStarten = [](core::THauptForm& h, core::Kurvenfenster& k) { SpaeterGeoeffnetStarten(h, k); };
    haken.skriptStart = [](core::THauptForm& h) { SkriptStartZeigen(h); };
    core::ProgrammHakenSetzen(haken);

    const std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    projekt = platform::U_FilenameVonPfadEntfernen(projektDatei);
    // The template window INIT with two signals of the simulator.
    const std::string init = projekt + "INIT/";
    aufzeichnungstest::FensterMitSignalen(init, {"MW20", "MB10"}, 11).reset();
    signale::ReihenfolgeSchreiben(init + core::kKurvenfensterDatei, {"MW20", "MB10"});
    platform::ProfilSchreiben("INIT", "Interval", "100", init + core::kKurvenfensterDatei);
    Zeit(2024, 3, 6, 23, 59, 0);
  }
  void TearDown() override {
    if (haupt) {
      for (auto* k : std::vector<core::Kurvenfenster*>(haupt->OffeneFenster())) {
        if (k->Aufzeichnend()) k->AufzeichnungStoppen();
      }
      haupt->AlleKurvenfensterSchliessen();
      haupt.reset();
    }
    VerbindungenFreigeben();
    core::ProgrammHakenSetzen({});
    Haken() = AufzeichnungsHaken{};
    signale::KurvenfensterErweiterungSetzen({});
    StartDialogSetzen({});
    RolloverSetzen({});
    RolloverUhrSetzen({});
    Rollover() = {};
    SkriptWartenSetzen({});
    platform::SystemUhrSetzen(nullptr);
    aufzeichnungstest::VerbindungenAufraeumen();
    signale::ProzessDauerAufzeichnung() = {};
  }
  void Zeit(int jahr, int monat, int tag, int stunde, int minute, int sekunde) {
    uhr.datum.jahr = static_cast<std::uint16_t>(jahr);
    uhr.datum.monat = static_cast<std::uint8_t>(monat);
    uhr.datum.tag = static_cast<std::uint8_t>(tag);
    uhr.datum.stunde = static_cast<std::uint8_t>(stunde);
    uhr.datum.minute = static_cast<std::uint8_t>(minute);
    uhr.datum.sekunde = static_cast<std::uint8_t>(sekunde);
  }
  void HauptfensterZeigen(std::vector<std::string> kommandozeile = {}) {
    haupt = std::make_unique<core::THauptForm>(signale::KurvenfensterFabrik());
    haupt->kommandozeile = std::move(kommandozeile);
    haupt->resize(1200, 800);
    haupt->show();
  }
  signale::TMDI_GraphForm* Offen(const std::string& name) {
    core::Kurvenfenster* k = nullptr;
    if (!haupt->FensterOffen(platform::PfadFinden(projekt + name + "/" + core::kKurvenfensterDatei), &k)) {
      return nullptr;
    }
    return dynamic_cast<signale::TMDI_GraphForm*>(k);
  }
  signale::TMDI_GraphForm* Aufzeichnend() { return dynamic_cast<signale::TMDI_GraphForm*>(haupt->aufzeichnungsFenster); }
  std::uint32_t Anzahl(signale::TMDI_GraphForm* f) {
    signale::FensterDaten& d = f->Logik().Daten();
    auto l = d.Sperren();
    return d.ErsteKurve()->AnzeigeAnzahl();
  }

  testhilfe::SkriptSeam seam;
  std::string projektDatei, projekt;
  std::unique_ptr<core::THauptForm> haupt;
  core::LokaleZeit uhr;
  std::uint32_t tick = 1000000;
};

TEST_F(DauerAufzeichnungTest, RolltTaeglichInEinDatiertesFensterUndZeichnetWeiter) {
  HauptfensterZeigen();
  ASSERT_TRUE(haupt->ProjektOeffnen(projektDatei));
  ASSERT_TRUE(haupt->KurvenfensterLaden(projekt + "INIT/" + core::kKurvenfensterDatei));
  signale::TMDI_GraphForm* init = Offen("INIT");
  ASSERT_NE(init, nullptr);
  signale::ProzessDauerAufzeichnung() = {true, 0, 0};

  // The start of a continuous recording asks, then hands over to the roll-over of INIT.
  seam.antworten = {core::kIdYes};
  {
    TDlgAufnahmeStarten dlg(haupt.get(), false, *FensterAufzeichnungVon(*init));
    dlg.bStartenButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2009});
  // INIT closes; 2 s later the dated copy opens and records.
  ASSERT_TRUE(Laufen(8000, [&] { return Aufzeichnend() != nullptr; })) << testhilfe::DateiLesen(core::FehlerProtokollPfad());
  signale::TMDI_GraphForm* erstes = Aufzeichnend();
  EXPECT_EQ(erstes->Name(), "2024-03-06-[23h-59m]");
  EXPECT_EQ(Offen("INIT"), nullptr);
  EXPECT_TRUE(signale::ProzessDauerAufzeichnung().an);
  EXPECT_TRUE(fs::exists(projekt + "2024-03-06-[23h-59m]/MW20.INI"));
  EXPECT_EQ(haupt->Baum().FensterKnoten(erstes->CrvPfad()) >= 0, true);
  const std::string ersteGra = erstes->Logik().Daten().ErsteKurve()->GraPfad();

  // 23:59 with the roll-over at 00:00: nothing happens, though the tick is far past the lock.
  tick += 200000;
  ASSERT_TRUE(Laufen(3000, [&] { return Anzahl(erstes) >= 5; }));
  const std::uint32_t letzterRollover = Rollover().letzterTick;
  DauerAufzeichnungPruefen(*haupt);
  QCoreApplication::processEvents();
  EXPECT_EQ(Aufzeichnend(), erstes);
  EXPECT_EQ(Rollover().letzterTick, letzterRollover);
  EXPECT_TRUE(erstes->Aufzeichnend());

  // 00:00:30 of the next day: the recording rolls over.
  Zeit(2024, 3, 7, 0, 0, 30);
  ASSERT_TRUE(Laufen(5000, [&] { return Aufzeichnend() != erstes; }));
  const std::uint32_t gespeichert = Saetze(ersteGra);
  EXPECT_GE(gespeichert, 5u) << "what the old window recorded is in its value file";
  ASSERT_TRUE(Laufen(8000, [&] { return Aufzeichnend() != nullptr; }));
  signale::TMDI_GraphForm* zweites = Aufzeichnend();
  EXPECT_EQ(zweites->Name(), "2024-03-07-[00h-00m]");
  ASSERT_TRUE(Laufen(3000, [&] { return Anzahl(zweites) >= 3; }));
  EXPECT_EQ(Saetze(ersteGra), gespeichert) << "the old window is stopped and closed";
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, platform::PfadFinden(projekt + "2024-03-06-[23h-59m]/" + core::kKurvenfensterDatei)), "0");
  // The last sample of the old window and the first of the new one lie seconds apart.
  signale::GraLeser alt(ersteGra);
  signale::GraSatz letzter;
  std::uint32_t index = 0;
  ASSERT_TRUE(alt.EchterSatzBis(alt.SatzAnzahl() - 1, letzter, index));
  std::uint32_t ersterNeu = 0;
  {
    signale::FensterDaten& d = zweites->Logik().Daten();
    auto l = d.Sperren();
    const signale::GraphClass* k = d.ErsteKurve();
    for (std::uint32_t i = 0; i < k->AnzeigeAnzahl() && ersterNeu == 0; ++i) {
      if (!signale::IstPause(k->Anzeigepuffer()[i].Sekunden)) ersterNeu = k->Anzeigepuffer()[i].Sekunden;
    }
  }
  EXPECT_GE(ersterNeu, letzter.sekunden);
  EXPECT_LE(ersterNeu - letzter.sekunden, 10u);
  EXPECT_TRUE(seam.Nummern() == std::vector<int>{2009}) << "the roll-over asks nothing";
  EXPECT_TRUE(signale::ProzessDauerAufzeichnung().an);

  // The new window's system messages are its own (its start); the old window keeps its lines.
  const FensterMeldungen altesFenster(platform::PfadFinden(projekt + "2024-03-06-[23h-59m]") + "/");
  ASSERT_GE(altesFenster.system.Anzahl(), 1u);
  std::vector<std::string> alteZeilen;
  for (const MeldungsZeile& z : altesFenster.system.Zeilen()) alteZeilen.push_back(MeldungsZeileKodieren(z));
  const FensterMeldungen neuAufPlatte(zweites->Logik().Ordner());
  for (const Meldungsliste* neu : std::initializer_list<const Meldungsliste*>{
           &FensterAufzeichnungVon(*zweites)->Meldungen().system, &neuAufPlatte.system}) {
    for (const MeldungsZeile& z : neu->Zeilen()) {
      EXPECT_EQ(std::count(alteZeilen.begin(), alteZeilen.end(), MeldungsZeileKodieren(z)), 0)
          << "copied from the old window: " << z.zeit << " " << z.text;
    }
  }
}

TEST_F(DauerAufzeichnungTest, RolloverVerweigerungen) {
  HauptfensterZeigen();
  ASSERT_TRUE(haupt->ProjektOeffnen(projektDatei));
  // A window that is not INIT and does not record: 2026, no new window.
  const std::string anderes = projekt + "Linie/";
  aufzeichnungstest::FensterMitSignalen(anderes, {"MW20"}, 11).reset();
  signale::ReihenfolgeSchreiben(anderes + core::kKurvenfensterDatei, {"MW20"});
  haupt->ProjektbaumAufbauen();
  ASSERT_TRUE(haupt->KurvenfensterLaden(anderes + core::kKurvenfensterDatei));
  signale::TMDI_GraphForm* linie = Offen("Linie");
  ASSERT_NE(linie, nullptr);
  EXPECT_FALSE(DauerAufzeichnungNeuesFenster(*FensterAufzeichnungVon(*linie)));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2026});
  EXPECT_FALSE(fs::exists(projekt + "2024-03-06-[23h-59m]"));

  // A failed copy (the dated name is taken by a file) ends the roll-over with the copy's box:
  // INIT stays open and nothing is to be reopened.
  ASSERT_TRUE(haupt->KurvenfensterLaden(projekt + "INIT/" + core::kKurvenfensterDatei));
  signale::TMDI_GraphForm* init = Offen("INIT");
  ASSERT_NE(init, nullptr);
  testhilfe::DateiSchreiben(projekt + "2024-03-06-[23h-59m]", "");
  seam.meldungen.clear();
  signale::ProzessDauerAufzeichnung() = {false, 0, 0};
  EXPECT_FALSE(DauerAufzeichnungNeuesFenster(*FensterAufzeichnungVon(*init)));
  ASSERT_EQ(seam.meldungen.size(), 1u);
  EXPECT_NE(seam.Nummern()[0], 2026);
  EXPECT_FALSE(haupt->OeffnenAusstehend()) << "nothing is to be reopened";
  haupt->TimerTimer();
  EXPECT_NE(Offen("INIT"), nullptr);
  EXPECT_EQ(haupt->OffeneFenster().size(), 2u);
  EXPECT_FALSE(signale::ProzessDauerAufzeichnung().an);
}

TEST_F(DauerAufzeichnungTest, SpaeterOeffnenStartetNurDasGeoeffneteFenster) {
  HauptfensterZeigen();
  ASSERT_TRUE(haupt->ProjektOeffnen(projektDatei));
  ASSERT_TRUE(haupt->KurvenfensterLaden(projekt + "INIT/" + core::kKurvenfensterDatei));
  // A window left recording by a crash: its opening asks, and No leaves it closed.
  const std::string alt = projekt + "Alt/";
  aufzeichnungstest::FensterMitSignalen(alt, {"MW20"}, 11).reset();
  signale::ReihenfolgeSchreiben(alt + core::kKurvenfensterDatei, {"MW20"});
  platform::ProfilSchreiben("RECORDING", "Aktiv", "1", alt + core::kKurvenfensterDatei);
  seam.antworten = {core::kIdNo};
  haupt->SpaeterOeffnen(alt + core::kKurvenfensterDatei);
  // The timer opens it two seconds later.
  ASSERT_TRUE(Laufen(5000, [&] {
    haupt->TimerTimer();
    return !haupt->OeffnenAusstehend();
  }));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2032});
  EXPECT_EQ(Offen("Alt"), nullptr);
  EXPECT_EQ(Aufzeichnend(), nullptr) << "INIT, open before, is not started in its place";
}

TEST(Kommandozeile, SkriptSchalterIrgendwoOhneGrossKlein) {
  EXPECT_TRUE(core::KommandozeileMitSkript({"/SCRIPT"}));
  EXPECT_TRUE(core::KommandozeileMitSkript({"-x", "/script"}));
  EXPECT_TRUE(core::KommandozeileMitSkript({"abc/Script=1"}));
  EXPECT_FALSE(core::KommandozeileMitSkript({}));
  EXPECT_FALSE(core::KommandozeileMitSkript({"SCRIPT", "/SCRIP"}));
}

TEST_F(DauerAufzeichnungTest, OhneSkriptSchalterKeinSkriptStart) {
  int aufrufe = 0;
  core::ProgrammHaken haken;
  haken.skriptStart = [&](core::THauptForm&) { ++aufrufe; };
  core::ProgrammHakenSetzen(haken);
  HauptfensterZeigen({"-platform", "offscreen"});
  QCoreApplication::processEvents();
  haupt->hide();
  haupt->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(aufrufe, 0);
  haupt.reset();
  HauptfensterZeigen({"/Script"});
  ASSERT_TRUE(Laufen(2000, [&] { return aufrufe == 1; }));
  haupt->hide();
  haupt->show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(aufrufe, 1) << "once, at the first showing only";
}

TEST_F(DauerAufzeichnungTest, SkriptStartKopiertInitUndZeichnetAuf) {
  platform::SystemUhrSetzen([] {
    platform::SystemZeitpunkt z;
    z.tag = 7;
    z.monat = 3;
    z.jahr = 2024;
    z.stunde = 12;
    z.minute = 34;
    z.sekunde = 56;
    return z;
  });
  testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                            "[Startup]\r\nprj=" + projektDatei + "\r\nsignalwindow=INIT\r\n");
  // The modal countdown dialog is counted down by hand.
  std::vector<QString> zaehler;
  bool gesehen = false;
  QTimer abwarten;
  abwarten.setInterval(20);
  QObject::connect(&abwarten, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TDlgScriptDialog*>(QApplication::activeModalWidget());
    if (!dlg || gesehen) return;
    gesehen = true;
    abwarten.stop();
    EXPECT_EQ(dlg->windowTitle().toStdString(), core::SprachText(9532));
    EXPECT_EQ(dlg->lInhaltProjekt->text().toStdString(), projektDatei);
    EXPECT_EQ(dlg->lInhaltSignalfenster->text(), "07032024-123456");
    EXPECT_FALSE(dlg->DauerAufzeichnung());
    for (int i = 0; i < 10; ++i) {
      zaehler.push_back(dlg->lCountDown->text());
      dlg->Timer1Timer();
    }
  });
  abwarten.start();
  HauptfensterZeigen({"/script"});
  ASSERT_TRUE(Laufen(8000, [&] { return Aufzeichnend() != nullptr; })) << testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_TRUE(gesehen);
  ASSERT_EQ(zaehler.size(), 10u);
  EXPECT_EQ(zaehler.front(), "10");
  EXPECT_EQ(zaehler.back(), "1");
  EXPECT_TRUE(haupt->unbeaufsichtigt);
  EXPECT_EQ(Aufzeichnend()->Name(), "07032024-123456");
  EXPECT_TRUE(fs::exists(projekt + "07032024-123456/MW20.INI"));
  EXPECT_TRUE(seam.meldungen.empty()) << seam.meldungen.front().text;
  // In quiet mode the close stops the one recording window first.
  EXPECT_TRUE(haupt->FormClose());
  EXPECT_EQ(Aufzeichnend(), nullptr);
}

TEST_F(DauerAufzeichnungTest, SkriptStartMitDaueraufzeichnungRolltAusInit) {
  platform::ProfilSchreiben("INIT", "bDauerAufzeichnung", "1", projekt + "INIT/" + core::kKurvenfensterDatei);
  platform::ProfilSchreiben("INIT", "cUhrzeitDaueraufzeichnung", "00:00", projekt + "INIT/" + core::kKurvenfensterDatei);
  testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                            "[Startup]\r\nprj=" + projektDatei + "\r\nsignalwindow=INIT\r\n");
  HauptfensterZeigen();
  {
    // The flag is that of INIT, the window that is copied and recorded, whatever window
    // Startup.ini names (one without the flag here).
    fs::create_directories(projekt + "Anderes/");
    platform::ProfilSchreiben("INIT", "bDauerAufzeichnung", "0", projekt + "Anderes/" + core::kKurvenfensterDatei);
    testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                              "[Startup]\r\nprj=" + projektDatei + "\r\nsignalwindow=Anderes\r\n");
    EXPECT_TRUE(TDlgScriptDialog(haupt.get()).DauerAufzeichnung());
    platform::ProfilSchreiben("INIT", "bDauerAufzeichnung", "0", projekt + "INIT/" + core::kKurvenfensterDatei);
    platform::ProfilSchreiben("INIT", "bDauerAufzeichnung", "1", projekt + "Anderes/" + core::kKurvenfensterDatei);
    EXPECT_FALSE(TDlgScriptDialog(haupt.get()).DauerAufzeichnung());
    platform::ProfilSchreiben("INIT", "bDauerAufzeichnung", "1", projekt + "INIT/" + core::kKurvenfensterDatei);
    testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                              "[Startup]\r\nprj=" + projektDatei + "\r\nsignalwindow=INIT\r\n");
    TDlgScriptDialog dlg(haupt.get());
    EXPECT_TRUE(dlg.DauerAufzeichnung());
    EXPECT_EQ(dlg.lInhaltSignalfenster->text(), "Copy of 'Init' (Permanent Recording)");
    dlg.SkriptAusfuehren();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(haupt->unbeaufsichtigt);
  // INIT itself does not record: its start hands over to the roll-over, without the question.
  ASSERT_TRUE(Laufen(8000, [&] { return Aufzeichnend() != nullptr; }));
  EXPECT_EQ(Aufzeichnend()->Name(), "2024-03-06-[23h-59m]");
  EXPECT_EQ(Offen("INIT"), nullptr);
  EXPECT_TRUE(signale::ProzessDauerAufzeichnung().an);
  EXPECT_TRUE(seam.meldungen.empty()) << seam.meldungen.front().text;
  // The question it did not ask is in the error protocol with what was decided.
  std::string frage = core::SprachTextF(2009, std::string("00:00"));
  std::replace(frage.begin(), frage.end(), '\n', ' ');
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(protokoll.find("Unattended start, not asked, goes on as with Yes: " + frage), std::string::npos)
      << protokoll;
}

TEST_F(DauerAufzeichnungTest, SkriptStartOhneProjektOderInit) {
  HauptfensterZeigen();
  // No prj in Startup.ini: text 2018 once the countdown ends.
  testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"), "[Startup]\r\nsignalwindow=INIT\r\n");
  {
    TDlgScriptDialog dlg(haupt.get());
    EXPECT_EQ(dlg.Zaehler(), 10);
    for (int i = 0; i < 9; ++i) dlg.Timer1Timer();
    EXPECT_TRUE(seam.meldungen.empty());
    dlg.Timer1Timer();
    EXPECT_EQ(seam.Nummern(), std::vector<int>{2018});
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(haupt->ProjektOffen());
  }
  // A project without INIT: the copy's own box, and the run stops there.
  fs::remove_all(projekt + "INIT");
  testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"), "[Startup]\r\nprj=" + projektDatei + "\r\n");
  seam.meldungen.clear();
  {
    TDlgScriptDialog dlg(haupt.get());
    dlg.SkriptAusfuehren();
    ASSERT_EQ(seam.meldungen.size(), 1u);
    EXPECT_NE(seam.Nummern()[0], 2018);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  EXPECT_TRUE(haupt->ProjektOffen());
  EXPECT_TRUE(haupt->OffeneFenster().empty());
  EXPECT_FALSE(haupt->unbeaufsichtigt) << "no quiet mode without a window to record";
  // Cancel closes without a run.
  seam.meldungen.clear();
  TDlgScriptDialog dlg(haupt.get());
  dlg.bAbbruch->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_TRUE(seam.meldungen.empty());
}

}  // namespace
