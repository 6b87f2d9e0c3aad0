// The panel of a pending offline recording against the test controller: a window whose settings
// say that an offline recording waits opens with the panel instead of its drawing surface and
// reads the controller's state; the fetch takes the ring blocks into the window's signals, puts
// the drawing surface back and clears the marks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "../peers/mpiadapter/MpiAdapterTest.h"

#include "Aufzeichnung.h"
#include "Einstellungen.h"
#include "FensterAufzeichnungGui.h"
#include "GraScanner.h"
#include "KomuThread.h"
#include "Mc7Bausteine.h"
#include "MpiV2.h"
#include "OfflineRingSatz.h"
#include "OfflineSteuerung.h"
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
#include "Ueberspringen.h"
#include "Zeitgrenze.h"
#include "ZyklusgenauVorbereitung.h"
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
  void SteuerungFuellen() { ASSERT_NO_FATAL_FAILURE(aufzeichnungstest::OfflineRingFuellen(prozess.Port())); }
  void OB1Laden() {
    platform::s7::S7Client c;
    ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, prozess.Port()).Ok());
    aufzeichnungstest::OfflineOB1Laden(c);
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

  void AufzeichnungsProgrammLaden() {
    ASSERT_NO_FATAL_FAILURE(
        aufzeichnungstest::OfflineProgrammLaden(prozess.Port(), umgebung.Pfad("Projekt/"), umgebung.Pfad("patch/")));
  }
  // The window closed and opened anew, as at the program's next start; the boxes so far forgotten.
  void NeuOeffnen() {
    aufzeichnungstest::AufzeichnungAbbauen(form, thread);
    aufzeichnungstest::AufzeichnungAnbinden(thread);
    seam.meldungen.clear();
    form = aufzeichnungstest::FensterOeffnen(ordner, {"MW10", "MW12"}, 815);
    QCoreApplication::processEvents();
  }
  // The values of signal `k` in its value file.
  std::vector<std::uint32_t> Werte(std::uint32_t k) {
    signale::GraScanner s(form->Logik().Daten().Kurve(k)->GraPfad());
    const signale::GraSaetze r = s.Lesen(0, static_cast<std::uint32_t>(s.SatzAnzahl()));
    std::vector<std::uint32_t> w;
    for (std::uint32_t i = 0; i < r.Anzahl(); ++i) {
      if (!r.Pause(i)) w.push_back(r.Wert(i));
    }
    return w;
  }
  static std::vector<std::uint32_t> Erwartet(std::uint32_t bis, std::uint32_t plus) {
    std::vector<std::uint32_t> w;
    for (std::uint32_t n = 1; n <= bis; ++n) w.push_back(10 * n + plus);
    return w;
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

// The question before the discard says what the discard does: the recording and its data leave
// the controller (they are not fetched).
TEST_F(OfflinePanelTest, VerwerfenNachFrageNimmtDieAufzeichnungAusDerSteuerung) {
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
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1901, 9310, 1901, 9310}));
  // Discarded, the window starts again.
  form->Aktion("aAufzeichnungStarten")->trigger();
  EXPECT_EQ(startDialoge, 1);
  StartDialogSetzen({});
}

// The main window shows a new window and serves its event loop before the window has loaded its
// signals (its progress window of the loading): the panel reads the controller's state and memory
// once the signals are there, without Refresh.
TEST_F(OfflinePanelTest, ZustandUndSpeicherKommenBeimOeffnenOhneAktualisieren) {
  SteuerungFuellen();
  FensterEinstellungen();
  aufzeichnungstest::FensterMitSignalen(ordner, {"MW10", "MW12"}, 815).reset();
  form = std::make_unique<signale::TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
  form->resize(900, 450);
  form->show();
  QCoreApplication::processEvents();
  form->Laden({{ordner + "MW10.INI", true}, {ordner + "MW12.INI", true}}, {});
  TOfflinePanel* p = OfflinePanelVon(*FensterAufzeichnungVon(*form));
  ASSERT_NE(p, nullptr);
  const auto gelesen = [&] {
    return p->isVisible() && p->lInhaltAktuellerZustand->text() != "?" && p->lInhaltInfoRamSpeicher->text() != "?" &&
           p->lInhaltInfoLadeSpeicher->text() != "?";
  };
  EXPECT_TRUE(aufzeichnungstest::Laufen(10000, gelesen));
  EXPECT_EQ(p->lInhaltAktuellerZustand->text().toStdString(), core::SprachText(1905));
  EXPECT_EQ(p->ProgressBarAufzeichnungsVerlauf->value(), 52);
  EXPECT_TRUE(seam.Nummern().empty());
}

// In a main window of 800 x 600 the window opens at its default size inside the window area; the
// panel's buttons and its check box show their whole texts in every language.
TEST_F(OfflinePanelTest, DieKnoepfeZeigenIhreTexteInJederSprache) {
  struct EnglischDanach {
    ~EnglischDanach() { core::SpracheLaden("English", core::kEnglish); }
  } englisch;
  OB1Laden();
  FensterEinstellungen();
  aufzeichnungstest::FensterMitSignalen(ordner, {"MW10", "MW12"}, 815).reset();
  QMdiArea bereich;
  bereich.resize(800 - 250, 600 - 120);  // beside the project tree, under the menu and tool bars
  bereich.show();
  for (const core::SprachInfo& sprache : core::Sprachen()) {
    SCOPED_TRACE(sprache.name);
    ASSERT_TRUE(core::SpracheLaden(sprache.name, sprache.id));
    auto* f = new signale::TMDI_GraphForm(&bereich, ordner + "Kurvenfenster.crv");
    f->Unterfenster()->show();
    f->Laden({{ordner + "MW10.INI", true}, {ordner + "MW12.INI", true}}, {});
    TOfflinePanel* p = OfflinePanelVon(*FensterAufzeichnungVon(*f));
    ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return p->isVisible() && p->lFehlerGetZustandOffline->isVisible(); }));
    QCoreApplication::processEvents();  // the layout's requests
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             p->bAnzeigeAktualisieren, p->bOfflineAufzeichnungAbolen, p->bOfflineAufzeichnungVerwerfen,
             p->cbImmerAktualisieren}) {
      EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString() << ": " << b->text().toStdString();
      EXPECT_GE(b->height(), b->sizeHint().height()) << b->objectName().toStdString();
    }
    delete f->Unterfenster();
    QCoreApplication::processEvents();
  }
}

// The program is asked to end while the report of the restore is open (SIGTERM): by then the
// controller runs its own program again and the marks are gone with it, so the window opens
// normally the next time.
TEST_F(OfflinePanelTest, DieMarkenSindMitDemZurueckspielenWegVorJederMeldung) {
  SteuerungFuellen();
  AufzeichnungsProgrammLaden();
  FensterEinstellungen();
  form = aufzeichnungstest::FensterOeffnen(ordner, {"MW10", "MW12"}, 815);
  TOfflinePanel* p = OfflinePanelVon(*FensterAufzeichnungVon(*form));
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] { return p->isVisible() && p->lInhaltAktuellerZustand->text() != "?"; }));
  const std::string crv = ordner + "Kurvenfenster.crv";
  std::optional<bool> aktivBeiMeldung;
  std::string fensterBeiMeldung = "x";
  seam.beimZeigen = [&](const core::Meldung&) {
    if (aktivBeiMeldung) return;
    aktivBeiMeldung = OfflineAufzeichnungLesen(crv).aktiv;
    core::LetzteEinstellungLesen("OfflineAufzeichnungFenster", fensterBeiMeldung);
    core::ProgrammEndeAnfordern();
  };
  struct EndeZuruecksetzen {
    ~EndeZuruecksetzen() { core::ProgrammEndeZuruecksetzen(); }
  } zuruecksetzen;
  p->bOfflineAufzeichnungAbolen->click();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1180});
  ASSERT_TRUE(aktivBeiMeldung.has_value());
  EXPECT_FALSE(*aktivBeiMeldung) << "the marks outlived the restore";
  EXPECT_EQ(fensterBeiMeldung, "");
  EXPECT_EQ(Werte(0), Erwartet(52, 0));
  EXPECT_FALSE(fs::exists(MC7SicherungsPfad(umgebung.Pfad("Projekt/"))));
  seam.beimZeigen = {};
  core::ProgrammEndeZuruecksetzen();

  // Opened again: the drawing surface with the fetched values, no panel, no question.
  NeuOeffnen();
  EXPECT_FALSE(form->OfflinePanelSichtbar());
  EXPECT_EQ(Werte(1), Erwartet(52, 1));
  EXPECT_TRUE(seam.Nummern().empty());
}

// Over the serial PC adapter at 38400 baud the fetch takes long enough for a SIGTERM to come in
// the middle: the fetch gives up before its next read, keeps what it read with its places and
// leaves the program and the marks; no box. The next fetch takes the rest, each record once.
TEST_F(OfflinePanelTest, EndeWaehrendDesAbholensUeberDenSeriellenAdapter) {
  if (!mpitest::ProgrammDa(ZANTRO_PCADAPTER)) UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
  SteuerungFuellen();
  AufzeichnungsProgrammLaden();
  FensterEinstellungen();
  mpitest::Peer adapter;
  ASSERT_TRUE(adapter.Starten({ZANTRO_PCADAPTER, "--port", std::to_string(prozess.Port()), "--baud", "38400"}));
  plc::VerbindungsDaten* s = aufzeichnungstest::VerbindungAnlegen(plc::WegS7RS232, 816, "Seriell");
  ASSERT_NE(s, nullptr);
  s->com = 3;
  s->baudrate = 38400;
  s->timeout = 2000;
  s->mpiPlcAdresse = 2;
  s->mpiPcAdresse = 0;
  s->mpiHoechsteAdresse = 31;
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=" + adapter.Pty() + "\r\n");
  Haken() = AufzeichnungsHaken{};
  form = aufzeichnungstest::FensterOeffnen(ordner, {"MW10", "MW12"}, 816);
  TOfflinePanel* p = OfflinePanelVon(*FensterAufzeichnungVon(*form));
  ASSERT_TRUE(aufzeichnungstest::Laufen(20000, [&] { return p->isVisible() && p->lInhaltAktuellerZustand->text() != "?"; }));
  ASSERT_EQ(p->lInhaltAktuellerZustand->text().toStdString(), core::SprachText(1905));

  // SIGTERM as soon as the first read is in.
  QElapsedTimer seitEnde;
  struct EndeZuruecksetzen {
    ~EndeZuruecksetzen() { core::ProgrammEndeZuruecksetzen(); }
  } zuruecksetzen;
  QObject::connect(p->ProgressBarOfflineDatenHolen, &QProgressBar::valueChanged, p, [&](int n) {
    if (n < 1 || core::ProgrammEndeAngefordert()) return;
    core::ProgrammEndeAnfordern();
    seitEnde.start();
  });
  p->bOfflineAufzeichnungAbolen->click();
  ASSERT_TRUE(seitEnde.isValid());
  std::fprintf(stderr, "end request to the fetch's return: %lld ms\n", static_cast<long long>(seitEnde.elapsed()));
  EXPECT_LT(seitEnde.elapsed(), testhilfe::Zeitgrenze(2000));
  EXPECT_TRUE(seam.Nummern().empty());
  const std::string crv = ordner + "Kurvenfenster.crv";
  EXPECT_TRUE(OfflineAufzeichnungLesen(crv).aktiv);
  const std::vector<std::uint32_t> teil = Werte(0);
  EXPECT_LT(teil.size(), 52u);
  EXPECT_EQ(teil, Erwartet(static_cast<std::uint32_t>(teil.size()), 0));
  EXPECT_EQ(AbholSaetzeLesen(crv), std::optional<std::uint32_t>(teil.size()));
  core::ProgrammEndeZuruecksetzen();

  QObject::disconnect(p->ProgressBarOfflineDatenHolen, &QProgressBar::valueChanged, p, nullptr);
  p->OfflinePanelZeigen(true);
  p->bOfflineAufzeichnungAbolen->click();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1180});
  EXPECT_EQ(Werte(0), Erwartet(52, 0));
  EXPECT_EQ(Werte(1), Erwartet(52, 1));
  EXPECT_FALSE(OfflineAufzeichnungLesen(crv).aktiv);
  EXPECT_FALSE(form->OfflinePanelSichtbar());
  adapter.Beenden();
}

// The window's marks say that a recording waits, but the controller runs its own program again:
// a restore that the program's end cut short after it had put OB1 back (some blocks deleted, or
// all), or one made another way. The fetch cannot read the first ring block: the marks go with the
// recording that is gone, in the same step, the window leaves its panel and says so once; opened
// again it shows its drawing surface. While the controller still runs the recording, a missing
// block only stops the fetch: the marks and the panel stay.
struct OhneAufzeichnungFall {
  const char* name;
  bool ringe;                // VARS DB100 and the ring blocks loaded (DB101 then deleted)
  bool aufzeichnungLaeuft;  // OB1 calls the recording
};
void PrintTo(const OhneAufzeichnungFall& f, std::ostream* os) { *os << f.name; }

class OfflinePanelOhneAufzeichnungTest : public OfflinePanelTest,
                                         public ::testing::WithParamInterface<OhneAufzeichnungFall> {};

TEST_P(OfflinePanelOhneAufzeichnungTest, DieMarkenFolgenDemWasDieSteuerungHaelt) {
  const OhneAufzeichnungFall& fall = GetParam();
  if (fall.ringe) {
    SteuerungFuellen();
  } else {
    OB1Laden();
  }
  if (fall.aufzeichnungLaeuft) AufzeichnungsProgrammLaden();
  if (fall.ringe) {
    platform::s7::S7Client c;
    ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, prozess.Port()).Ok());
    ASSERT_TRUE(c.BausteinLoeschen(0x0A, 101).Ok());
  }
  FensterEinstellungen();
  form = aufzeichnungstest::FensterOeffnen(ordner, {"MW10", "MW12"}, 815);
  TOfflinePanel* p = OfflinePanelVon(*FensterAufzeichnungVon(*form));
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] {
    return p->isVisible() && (p->lInhaltAktuellerZustand->text() != "?" || p->lFehlerGetZustandOffline->isVisible());
  }));
  const std::string crv = ordner + "Kurvenfenster.crv";
  std::optional<bool> aktivBeiMeldung;
  seam.beimZeigen = [&](const core::Meldung&) {
    if (!aktivBeiMeldung) aktivBeiMeldung = OfflineAufzeichnungLesen(crv).aktiv;
  };
  p->bOfflineAufzeichnungAbolen->click();
  seam.beimZeigen = {};
  if (fall.aufzeichnungLaeuft) {
    EXPECT_EQ(seam.Nummern(), std::vector<int>{9190});
    EXPECT_TRUE(OfflineAufzeichnungLesen(crv).aktiv);
    EXPECT_TRUE(form->OfflinePanelSichtbar());
    return;
  }
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9012});
  ASSERT_TRUE(aktivBeiMeldung.has_value());
  EXPECT_FALSE(*aktivBeiMeldung) << "the marks outlived the recording";
  std::string fensterMarke = "x";
  core::LetzteEinstellungLesen("OfflineAufzeichnungFenster", fensterMarke);
  EXPECT_EQ(fensterMarke, "");
  EXPECT_FALSE(form->OfflinePanelSichtbar());

  // Opened again: the drawing surface, no panel, no box.
  NeuOeffnen();
  EXPECT_FALSE(form->OfflinePanelSichtbar());
  EXPECT_TRUE(seam.Nummern().empty());
}

const OhneAufzeichnungFall kOhneAufzeichnungFaelle[] = {
    {"EigenesProgrammOhneBausteine", false, false},
    {"EigenesProgrammRingDB101Geloescht", true, false},
    {"AufzeichnungLaeuftRingDB101Geloescht", true, true},
};
INSTANTIATE_TEST_SUITE_P(Steuerung, OfflinePanelOhneAufzeichnungTest, ::testing::ValuesIn(kOhneAufzeichnungFaelle),
                         [](const ::testing::TestParamInfo<OhneAufzeichnungFall>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
