// The panel of a pending offline recording against the test controller: a window whose settings
// say that an offline recording waits opens with the panel instead of its drawing surface and
// reads the controller's state; the fetch takes the ring blocks into the window's signals, puts
// the drawing surface back and clears the marks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "Aufzeichnung.h"
#include "Einstellungen.h"
#include "FensterAufzeichnungGui.h"
#include "GraScanner.h"
#include "KomuThread.h"
#include "Mc7Bausteine.h"
#include "MpiV2.h"
#include "OfflineRingSatz.h"
#include "OfflineAufzeichnung.h"
#include "OfflinePanelGui.h"
#include "Profil.h"
#include "S7Client.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
using Bytes = std::vector<std::uint8_t>;

using aufzeichnungstest::Datensatz;
using aufzeichnungstest::kRingBytes;
using aufzeichnungstest::kSatz;

class OfflinePanelTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    aufzeichnungstest::VerbindungenVorbereiten();
    aufzeichnungstest::AufzeichnungAnbinden(thread);
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    steuerung = umgebung.Pfad("steuerung/");
    ASSERT_TRUE(prozess.Starten(steuerung));
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(plc::WegS7Ethernet, 815));
    const std::uint16_t port = prozess.Port();
    Haken().verbindungAngelegt = [port](plc::VerbindungClass& v) { platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port); };
  }
  void TearDown() override {
    aufzeichnungstest::AufzeichnungAbbauen(form, thread);
    Haken() = AufzeichnungsHaken{};
    aufzeichnungstest::VerbindungenAufraeumen();
    prozess.Beenden();
  }
  // The blocks the offline start leaves in the controller: VARS DB100 and the ring blocks, filled
  // as the controller's program would have: records 1..40 in DB101, 41..52 in DB102; the state
  // says "running" with 52 records.
  void SteuerungFuellen() {
    OB1Laden();
    platform::s7::S7Client c;
    ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, prozess.Port()).Ok());
    for (auto [db, groesse] : {std::pair<std::uint16_t, std::uint16_t>{100, 120}, {101, kRingBytes}, {102, kRingBytes}}) {
      Bytes b = aufzeichnungstest::DatenbausteinDatei(db, groesse);
      std::fill(b.begin() + 36, b.begin() + 36 + groesse, 0);
      Mc7PruefsummeSetzen(b, true);
      ASSERT_TRUE(c.BausteinLaden(0x0A, db, b).Ok());
    }
    // The controller takes a loaded block into its memory with its next cycle.
    ASSERT_TRUE(aufzeichnungstest::Laufen(5000, [&] {
      std::uint8_t x[1];
      return c.DBBytesLesen(102, kRingBytes - 1, x).Ok();
    }));
    auto schreiben = [&](std::uint16_t db, std::uint32_t start, const Bytes& d) {
      ASSERT_TRUE(c.BereichSchreiben(platform::s7::kBereichDB, db, start, d).Ok());
    };
    Bytes r1, r2;
    for (std::uint16_t n = 1; n <= 40; ++n) { const Bytes s = Datensatz(n); r1.insert(r1.end(), s.begin(), s.end()); }
    for (std::uint16_t n = 41; n <= 52; ++n) { const Bytes s = Datensatz(n); r2.insert(r2.end(), s.begin(), s.end()); }
    schreiben(101, 0, r1);
    schreiben(102, 0, r2);
    schreiben(100, 40, Bytes{0x04});
    schreiben(100, 60, Bytes{0x01});
    schreiben(100, 116, Bytes{0, 0, 0, 52});
  }
  // The controller's own program.
  void OB1Laden() {
    platform::s7::S7Client c;
    ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, prozess.Port()).Ok());
    const Bytes ob1 = aufzeichnungstest::Uebersetzen("ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n");
    ASSERT_TRUE(c.BausteinLaden(0x08, 1, ob1).Ok());
  }
  void FensterEinstellungen() {
    fs::create_directories(ordner);
    const std::string crv = ordner + "Kurvenfenster.crv";
    testhilfe::DateiSchreiben(crv,
                              "[INIT]\r\nLastRecordingType=3\r\nOfflineAufzeichnungAktiv=1\r\nOfflineAufzeichnungVarDB=100\r\n"
                              "OfflineAufzeichnungSizeDB=560\r\niAnzahlRingSpeicherOfflineAufzeichnung=2\r\n"
                              "RingSpeicherDB0=101\r\nRingSpeicherDB1=102\r\n");
    core::LetzteEinstellungSchreiben("OfflineAufzeichnungPrj", umgebung.Pfad("Projekt/Projekt.prj"));
    core::LetzteEinstellungSchreiben("OfflineAufzeichnungFenster", crv);
  }

  testhilfe::SkriptSeam seam;
  TKomuThread thread;
  std::string ordner, steuerung;
  aufzeichnungstest::Steuerungsprozess prozess;
  std::unique_ptr<signale::TMDI_GraphForm> form;
};

TEST_F(OfflinePanelTest, FensterZeigtDenZustandUndHoltDieDatenVollstaendig) {
  SteuerungFuellen();
  FensterEinstellungen();
  form = aufzeichnungstest::FensterOeffnen(ordner, {"MW10", "MW12"}, 815);
  FensterAufzeichnung* f = FensterAufzeichnungVon(*form);
  ASSERT_NE(f, nullptr);
  TOfflinePanel* p = OfflinePanelVon(*f);
  ASSERT_NE(p, nullptr);
  // The panel comes up in place of the drawing surface and reads the state.
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return p->isVisible() && p->lInhaltAktuellerZustand->text() != "?"; }));
  EXPECT_TRUE(form->OfflinePanelSichtbar());
  EXPECT_EQ(p->lInhaltAktuellerZustand->text().toStdString(), core::SprachText(1905));
  EXPECT_EQ(p->ProgressBarAufzeichnungsVerlauf->maximum(), 80);
  EXPECT_EQ(p->ProgressBarAufzeichnungsVerlauf->value(), 52);
  EXPECT_FALSE(p->lFehlerGetZustandOffline->isVisible());
  EXPECT_NE(p->lInhaltInfoRamSpeicher->text(), "?");

  p->bOfflineAufzeichnungAbolen->click();
  EXPECT_TRUE(seam.Nummern().empty()) << "the controller's own OB1 needed nothing put back";
  EXPECT_FALSE(form->OfflinePanelSichtbar()) << "the drawing surface is back";
  signale::FensterDaten& d = form->Logik().Daten();
  for (std::uint32_t k = 0; k < 2; ++k) {
    signale::GraScanner s(d.Kurve(k)->GraPfad());
    ASSERT_EQ(s.SatzAnzahl(), 52u);
    const signale::GraSaetze r = s.Lesen(0, 52);
    for (std::uint32_t i = 0; i < 52; ++i) EXPECT_EQ(r.Wert(i), 10 * (i + 1) + k) << k << "/" << i;
  }
  const std::string crv = ordner + "Kurvenfenster.crv";
  EXPECT_FALSE(OfflineAufzeichnungLesen(crv).aktiv);
  std::string w = "x";
  core::LetzteEinstellungLesen("OfflineAufzeichnungPrj", w);
  EXPECT_EQ(w, "");
  EXPECT_EQ(Aufzeichnung::Instanz().Fenster(), nullptr);
}

TEST_F(OfflinePanelTest, VerwerfenNachFrageLaesstDieDatenInDerSteuerung) {
  OB1Laden();
  FensterEinstellungen();
  form = aufzeichnungstest::FensterOeffnen(ordner, {"MW10", "MW12"}, 815);
  TOfflinePanel* p = OfflinePanelVon(*FensterAufzeichnungVon(*form));
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return p->isVisible(); }));
  // Without VARS block the state cannot be read.
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return p->lFehlerGetZustandOffline->isVisible(); }));
  // While the recording waits, no new one starts: the start command refuses without its dialog.
  int startDialoge = 0;
  StartDialogSetzen([&](FensterAufzeichnung&) { ++startDialoge; });
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1901});
  EXPECT_EQ(startDialoge, 0);
  seam.antworten.push_back(core::kIdNo);
  p->bOfflineAufzeichnungVerwerfen->click();
  EXPECT_TRUE(form->OfflinePanelSichtbar());
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_EQ(startDialoge, 0);
  seam.antworten.push_back(core::kIdYes);
  p->bOfflineAufzeichnungVerwerfen->click();
  EXPECT_FALSE(form->OfflinePanelSichtbar());
  EXPECT_FALSE(OfflineAufzeichnungLesen(ordner + "Kurvenfenster.crv").aktiv);
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1901, 1904, 1901, 1904}));
  // Discarded, the window starts again.
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_EQ(startDialoge, 1);
  StartDialogSetzen({});
}

}  // namespace
