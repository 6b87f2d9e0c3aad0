// The test controller (tests/peers/teststeuerung) as the program meets it: a separate process on
// a loopback address, reached through an ordinary Ethernet connection object. Blocks compiled by
// the project's compiler are loaded, run cyclically, uploaded, the OB1 patch and its markers go
// through a real controller round trip, blocks are deleted, the memory is compressed, the
// controller is stopped and started, and the block store outlives the process. The Snap7 client
// (npm) checks that the controller answers its block and status-list calls as the connection
// object saw them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform/Snap7Peer.h"
#include "Abbruch.h"
#include "Aufzeichnung.h"
#include "AwlUebersetzer.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "MpiV2.h"
#include "Protokoll.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "Ueberspringen.h"
#include "VerbindungClass.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
using aufzeichnungstest::DatenbausteinDatei;
using aufzeichnungstest::Uebersetzen;

class TeststeuerungTest : public aufzeichnungstest::SteuerungsprozessTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(SteuerungStarten("teststeuerung", true)); }
  plc::VerbindungClass& Verbindung() { return *v_; }
  // A new connection object to the controller process now running.
  void NeuVerbinden() {
    v_.reset();
    v_ = aufzeichnungstest::TeststeuerungsVerbindung(satz_, prozess_.Port());
  }
  std::string Datei(const std::string& name, const std::vector<std::uint8_t>& b) {
    const std::string pfad = (ordner_ / name).string();
    EXPECT_TRUE(Mc7DateiSchreiben(pfad, b));
    return pfad;
  }
  std::uint16_t MerkerWort(std::uint32_t byte) {
    std::uint8_t b[2] = {};
    std::uint16_t status = 0;
    EXPECT_EQ(platform::MPI_ANA_ReadMerkerByte(Verbindung().Handle(), byte, 2, b, &status), 0);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  }
  // The controller runs in single-step mode: each check asks for its cycles and reads the flags
  // once the controller has answered that it ran them.
  // True when the flag word counts on by one in one cycle.
  bool Zaehlt(std::uint32_t byte) {
    const std::uint16_t a = MerkerWort(byte);
    if (prozess_.Zyklen(1) == 0) return false;
    return MerkerWort(byte) == static_cast<std::uint16_t>(a + 1);
  }
  // True when MW `byte` stays put while OB1's own counter MW0 runs on by 20 cycles.
  bool StehtWaehrendOB1Laeuft(std::uint32_t byte) {
    const std::uint16_t a = MerkerWort(byte), start = MerkerWort(0);
    if (prozess_.Zyklen(20) == 0) return false;
    return static_cast<std::uint16_t>(MerkerWort(0) - start) == 20 && MerkerWort(byte) == a;
  }
  std::vector<std::uint16_t> Bausteine(std::uint8_t typ) {
    std::vector<std::pair<std::uint8_t, std::uint16_t>> paare(5000);
    int anzahl = 0;
    EXPECT_TRUE(Verbindung().BausteinverzeichnisLesen(paare, &anzahl));
    std::vector<std::uint16_t> r;
    for (int i = 0; i < anzahl; ++i) {
      if (paare[static_cast<std::size_t>(i)].first == typ) r.push_back(paare[static_cast<std::size_t>(i)].second);
    }
    return r;
  }
};

const char* kOB1 = "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n";
const char* kFC5 = "FUNCTION FC5\nBEGIN\nL MW 2\nL 1\n+I\nT MW 2\nEND_FUNCTION\n";

// The backup of OB1 is what puts the controller back after a recording: a save that fails keeps
// the backup that was there and says why.
TEST_F(TeststeuerungTest, EineMisslungeneOB1SicherungLaesstDieAlteSicherungStehen) {
  plc::VerbindungClass& v = Verbindung();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("OB1.MC7", Uebersetzen(kOB1))));
  const std::string gesichert = (ordner_ / "OB1.bak").string();
  ASSERT_TRUE(OB1Sichern(v, gesichert));
  const std::string alt = testhilfe::DateiLesen(gesichert);
  ASSERT_FALSE(alt.empty());

  // A larger OB1 in the controller now, and a disk that takes less than the old backup.
  std::string groesser = "ORGANIZATION_BLOCK OB1\nBEGIN\n";
  for (int i = 0; i < 30; ++i) groesser += "L MW 0\nL 1\n+I\nT MW 0\n";
  groesser += "END_ORGANIZATION_BLOCK\n";
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("OB1.MC7", Uebersetzen(groesser))));
  {
    testhilfe::SkriptSeam seam;
    testhilfe::Schreibgrenze grenze(alt.size() / 2);
    ASSERT_TRUE(grenze.Gesetzt());
    EXPECT_FALSE(OB1Sichern(v, gesichert));
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1593});
  }
  EXPECT_EQ(testhilfe::DateiLesen(gesichert), alt);
  for (const auto& e : fs::directory_iterator(ordner_)) {
    EXPECT_NE(e.path().filename().string().front(), '.') << "no temporary file is left behind: " << e.path();
  }

  // A folder that is not there: the file cannot be created.
  testhilfe::SkriptSeam seam;
  EXPECT_FALSE(OB1Sichern(v, (ordner_ / "fehlt" / "OB1.bak").string()));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1592});
}

TEST_F(TeststeuerungTest, LaedtLaeuftPatchtOB1StelltWiederHerUndBehaeltSeineBausteine) {
  plc::VerbindungClass& v = Verbindung();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  EXPECT_EQ(v.CpuInfo().bestellNummer, "6ES7 315-2EH14-0AB0");

  // Download and run.
  const std::vector<std::uint8_t> ob1 = Uebersetzen(kOB1);
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("OB1.MC7", ob1)));
  bool vorhanden = false;
  ASSERT_TRUE(v.BausteinVorhanden(&vorhanden, "OB1"));
  EXPECT_TRUE(vorhanden);
  EXPECT_EQ(Bausteine(8), (std::vector<std::uint16_t>{1}));
  bool run = false;
  ASSERT_TRUE(v.BetriebszustandLesen(&run));
  EXPECT_TRUE(run);
  EXPECT_TRUE(Zaehlt(0));
  EXPECT_TRUE(StehtWaehrendOB1Laeuft(2));

  // The saved OB1 is the block as loaded; it carries no markers.
  const std::string gesichert = (ordner_ / "OB1.MC7").string();
  ASSERT_TRUE(OB1Sichern(v, gesichert));
  Mc7Block zurueck;
  ASSERT_TRUE(Mc7DateiLesen(gesichert, kMc7VorlageDbMax, &zurueck));
  EXPECT_EQ(zurueck, ob1);
  bool gepatcht = true;
  ASSERT_TRUE(IstOB1Gepatcht(&v, &gepatcht, false));
  EXPECT_FALSE(gepatcht);

  // The patched OB1 calls FC5 in the controller.
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("FC5.MC7", Uebersetzen(kFC5))));
  ASSERT_TRUE(OB1Patchen(gesichert, 5));
  ASSERT_TRUE(v.BausteinInAGUebertragen(gesichert + ".new"));
  ASSERT_TRUE(IstOB1Gepatcht(&v, &gepatcht, false));
  EXPECT_TRUE(gepatcht);
  EXPECT_TRUE(Zaehlt(2));
  EXPECT_TRUE(Zaehlt(0));

  // Restore: the saved OB1 back, FC5 deleted, the memory compressed.
  std::uint32_t arbeitFrei = 0, ladeFrei = 0, arbeitGesamt = 0, ladeGesamt = 0;
  ASSERT_TRUE(v.SpeicherAngabenLesen(&arbeitFrei, &ladeFrei, &arbeitGesamt, &ladeGesamt));
  ASSERT_TRUE(v.BausteinInAGUebertragen(gesichert));
  ASSERT_TRUE(v.BausteinLoeschen("FC5"));
  EXPECT_TRUE(v.AGKomprimieren());
  ASSERT_TRUE(IstOB1Gepatcht(&v, &gepatcht, false));
  EXPECT_FALSE(gepatcht);
  EXPECT_TRUE(Bausteine(12).empty());
  EXPECT_TRUE(StehtWaehrendOB1Laeuft(2));
  std::uint32_t arbeitFrei2 = 0, ladeFrei2 = 0;
  ASSERT_TRUE(v.SpeicherAngabenLesen(&arbeitFrei2, &ladeFrei2, &arbeitGesamt, &ladeGesamt));
  EXPECT_GT(ladeFrei2, ladeFrei);  // FC5 and the longer OB1 are gone
  EXPECT_GT(arbeitFrei2, arbeitFrei);

  // Stop: the cycle stands still.
  ASSERT_TRUE(v.AGStop());
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    ASSERT_TRUE(v.BetriebszustandLesen(&run));
  } while (run && std::chrono::steady_clock::now() < bis);
  EXPECT_FALSE(run);
  // Asked for 50 cycles in STOP, the controller answers without running one, and OB1's counter
  // stays put.
  const std::uint16_t gestoppt = MerkerWort(0);
  const std::uint64_t gelaufen = prozess_.Zyklen(1);
  ASSERT_GT(gelaufen, 0u);
  EXPECT_EQ(prozess_.Zyklen(50), gelaufen);
  EXPECT_EQ(MerkerWort(0), gestoppt);
  v.VerbindungAbbauen();

  // A new process on the same folder has the program and the state.
  v_.reset();
  prozess_.Beenden();
  ASSERT_TRUE(prozess_.Starten(ordner_ / "steuerung", true));
  NeuVerbinden();
  ASSERT_TRUE(Verbindung().VerbindungAufbauen(true, true, 1));
  EXPECT_EQ(Bausteine(8), (std::vector<std::uint16_t>{1}));
  ASSERT_TRUE(Verbindung().BetriebszustandLesen(&run));
  EXPECT_FALSE(run);
  ASSERT_TRUE(Verbindung().AGNeustart());
  EXPECT_TRUE(Zaehlt(0));
  Verbindung().VerbindungAbbauen();
  EXPECT_TRUE(seam_.meldungen.empty());
}

TEST_F(TeststeuerungTest, DatenbausteinWirdGelesenBeschriebenUndMitSeinenDatenHochgeladen) {
  plc::VerbindungClass& v = Verbindung();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("DB7.MC7", DatenbausteinDatei(7, 140))));
  EXPECT_EQ(Bausteine(10), (std::vector<std::uint16_t>{7}));

  std::uint8_t daten[140] = {};
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), 0, 140, daten, 7, &status), 0);
  EXPECT_EQ(daten[0], 0xA5);
  EXPECT_EQ(daten[139], 0xA5);

  // The start bits of a cycle-exact recording: DBX16.0 and DBX40.2.
  ASSERT_TRUE(ZyklusgenauStartBitsSetzen(v, 7, false));
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), 16, 1, daten, 7, &status), 0);
  EXPECT_EQ(daten[0], 0xA4);
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), 40, 1, daten, 7, &status), 0);
  EXPECT_EQ(daten[0], 0xA1);

  // The upload carries the data as they are now, with a valid checksum (once the controller has
  // taken them over, in RUN and in STOP alike).
  ASSERT_TRUE(v.AGStop());
  Mc7Block hoch(kOB1UploadMax);
  std::uint32_t laenge = 0;
  bool empfangen = true;
  ASSERT_TRUE(testhilfe::WartenBis([&] {
    empfangen = v.BausteinEmpfangen(10, 7, hoch.data(), kOB1UploadMax, &laenge);
    return !empfangen || (laenge > 36 + 40 && hoch[36 + 40] == 0xA1);
  }, 5000));
  ASSERT_TRUE(empfangen);
  hoch.resize(laenge);
  ASSERT_EQ(hoch.size(), DatenbausteinDatei(7, 140).size());
  EXPECT_EQ(hoch[36 + 16], 0xA4);
  EXPECT_EQ(hoch[36 + 40], 0xA1);
  EXPECT_EQ(Mc7Be16(hoch, hoch.size() - 10), Mc7PruefsummeSetzen(hoch, false));

  // Deleted: gone from the list and no longer readable.
  ASSERT_TRUE(v.BausteinLoeschen("DB7"));
  EXPECT_TRUE(Bausteine(10).empty());
  const int r = platform::MPI_V2_ReadDBByte(v.Handle(), 0, 1, daten, 7, &status);
  EXPECT_FALSE(r == 0 && status == 0);
  v.VerbindungAbbauen();
}

// The MAIN block of a cycle-exact recording as the tests use it: the VARS reference, the start
// bit, the two placeholders (call code, trigger code), then the count of committed samples in
// VARS DBW 116. The BOOL block counts its calls in VARS DBW 118.
const char* kMain =
    "FUNCTION FC1\nVAR_TEMP\n t : ARRAY[1..24] OF BYTE\nEND_VAR\nBEGIN\n"
    "BLD 177\nAUF DB 1\nBLD 178\nUN DBX 16.0\nBEB\n"
    "NOP 0\nNOP 0\nNOP 0\nNOP 1\n"
    "BLD 177\nAUF DB 1\nBLD 178\n"
    "NOP 0\nNOP 0\nNOP 1\nNOP 1\n"
    "BLD 177\nAUF DB 1\nBLD 178\nL DBW 116\nL 1\n+I\nT DBW 116\n"
    "END_FUNCTION\n";
const char* kBool = "FUNCTION FC5\nBEGIN\nBLD 177\nAUF DB 1\nBLD 178\nL DBW 118\nL 1\n+I\nT DBW 118\nEND_FUNCTION\n";
// The start condition: true while fewer than 50 samples were committed.
const char* kFC12 = "FUNCTION FC12\nBEGIN\nL DBW 116\nL 50\n<I\nBEB\nEND_FUNCTION\n";

TEST_F(TeststeuerungTest, ErzeugtesProgrammLaeuftMitTriggerUndGepatchtemOB1) {
  constexpr std::uint16_t kVars = 3, kMainFc = 20, kBoolFc = 300;
  plc::VerbindungClass& v = Verbindung();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("OB1.MC7", Uebersetzen(kOB1))));
  const std::string ob1 = (ordner_ / "OB1.MC7").string();
  ASSERT_TRUE(OB1Sichern(v, ob1));

  // VARS (no start bits yet), the BOOL block, MAIN with the call code of one input bit and the
  // trigger built from FC12, OB1 calling MAIN.
  Mc7Block vars = DatenbausteinDatei(1, 140);
  std::fill(vars.begin() + 36, vars.begin() + 36 + 140, 0);
  VarsDBWerte w;
  w.nummer = kVars;
  w.ringBytes = 988;
  w.satzLaenge = 11;
  w.datenLaenge = 1;
  w.ringDBs = {4};
  w.startBedingung = true;
  w.intervallMs = 0;
  ASSERT_TRUE(VarsDBVorlagePatchen(vars, w));
  const std::string varsPfad = Datei("DB3.MC7", vars);

  const std::string boolPfad = Datei("FC300.MC7", Uebersetzen(kBool));
  ASSERT_TRUE(FCVorlageAnpassen(boolPfad, kBoolFc, kVars));

  const std::vector<Mc7Signal> signale = {{"E0.0", 1, 0, 0, 0}};
  const Mc7Code aufruf = ZyklusgenauAufrufCodeErzeugen(signale, {kBoolFc, 0, 0, 0});
  std::vector<std::uint8_t> trigger;
  ASSERT_EQ(TriggerCodeAusFC12(Uebersetzen(kFC12), kVars, &trigger), TriggerCodeFehler::Keiner);
  const std::string mainPfad = Datei("FC20.MC7", Uebersetzen(kMain));
  ASSERT_TRUE(MainVorlageAnpassen(mainPfad, kMainFc, kVars, aufruf.BigEndian(), trigger));
  ASSERT_TRUE(OB1Patchen(ob1, kMainFc));

  for (const std::string& pfad : {varsPfad, boolPfad, mainPfad, ob1 + ".new"}) {
    ASSERT_TRUE(v.BausteinInAGUebertragen(pfad)) << pfad;
  }
  auto varsWort = [&](std::uint32_t byte) {
    std::uint8_t b[2] = {};
    std::uint16_t status = 0;
    EXPECT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), byte, 2, b, kVars, &status), 0);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  };
  EXPECT_TRUE(Zaehlt(0));
  EXPECT_EQ(varsWort(116), 0);  // no start bit: MAIN ends at once
  EXPECT_EQ(varsWort(118), 0);

  // Start bits: the samples are taken every cycle, committed while the trigger holds.
  ASSERT_TRUE(ZyklusgenauStartBitsSetzen(v, kVars, true));
  ASSERT_GT(prozess_.Zyklen(80), 0u);
  EXPECT_EQ(varsWort(118), 80);
  EXPECT_EQ(varsWort(116), 50);
  std::uint8_t ergebnis = 0xFF;
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), 60, 1, &ergebnis, kVars, &status), 0);
  EXPECT_EQ(ergebnis & 1, 0);  // the trigger result: false since the 50th sample

  // Stopped by the start bits, the program puts nothing more.
  ASSERT_TRUE(ZyklusgenauStartBitsSetzen(v, kVars, false));
  const std::uint16_t aufrufe = varsWort(118);
  const std::uint16_t start = MerkerWort(0);
  ASSERT_GT(prozess_.Zyklen(20), 0u);
  EXPECT_EQ(static_cast<std::uint16_t>(MerkerWort(0) - start), 20);
  EXPECT_EQ(varsWort(118), aufrufe);
  bool gepatcht = false;
  ASSERT_TRUE(IstOB1Gepatcht(&v, &gepatcht, false));
  EXPECT_TRUE(gepatcht);
  v.VerbindungAbbauen();
}

// Blocks go into the controller and come back byte for byte over every way the program reaches
// it: directly over Ethernet, and through the NetLink, the NetLink PRO and the serial PC adapter,
// whose link headers ahead of the uploaded block differ in length. OB1, a data block and SDB99
// each as the compiler or a hand-written file has it; compressing reads SDB99 first, and that read
// must not fail either.
class TeststeuerungZugang : public TeststeuerungTest,
                            public ::testing::WithParamInterface<aufzeichnungstest::Zugang> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten("teststeuerung", true, {"--passwort", "geheim"}));
  }
  void TearDown() override {
    zugang_.reset();
    weg_.Beenden();
    TeststeuerungTest::TearDown();
  }
  // The connection of the case's way to the controller (with its password), made: zugang_.
  void ZugangVerbinden() {
    zugangSatz_ = plc::NeueVerbindungsDaten("Zugang", GetParam().typ);
    zugangSatz_.connectionId = satz_.connectionId + 1;  // an instance of its own beside the test's v_
    ASSERT_TRUE(platform::MPI_V2_MPI_PasswortStringToBin("geheim", zugangSatz_.passwort.data(),
                                                         platform::kMpiPasswortKodierung));
    ASSERT_TRUE(weg_.Einrichten(GetParam(), prozess_.Port(), zugangSatz_, umgebung.Ordner()));
    zugang_ = std::make_unique<plc::VerbindungClass>();
    zugang_->InstanzAnlegen(&zugangSatz_);
    weg_.Anbinden(*zugang_);
    ASSERT_TRUE(zugang_->VerbindungAufbauen(true, true, 1))
        << testing::PrintToString(seam_.Nummern()) << testhilfe::DateiLesen(core::FehlerProtokollPfad());
  }
  aufzeichnungstest::Zugangsweg weg_;
  plc::VerbindungsDaten zugangSatz_;
  std::unique_ptr<plc::VerbindungClass> zugang_;
};

TEST_P(TeststeuerungZugang, BausteineKommenUnveraendertZurueck) {
  ASSERT_NO_FATAL_FAILURE(ZugangVerbinden());
  plc::VerbindungClass& v = *zugang_;

  // SDB99: a block file of type 0x0B with 20 data bytes.
  std::vector<std::uint8_t> sdb99 = DatenbausteinDatei(99, 20);
  sdb99[5] = 0x0B;
  Mc7PruefsummeSetzen(sdb99, true);
  const struct {
    std::uint8_t typ;
    std::uint16_t nummer;
    const char* datei;
    std::vector<std::uint8_t> block;
  } bausteine[] = {
      {0x08, 1, "OB1.MC7", Uebersetzen(kOB1)},
      {0x0A, 7, "DB7.MC7", DatenbausteinDatei(7, 140)},
      {0x0B, 99, "SDB99.MC7", sdb99},
  };
  for (const auto& b : bausteine) {
    ASSERT_TRUE(v.BausteinInAGUebertragen(Datei(b.datei, b.block)))
        << b.datei << testhilfe::DateiLesen(core::FehlerProtokollPfad());
  }
  for (const auto& b : bausteine) {
    Mc7Block hoch(kOB1UploadMax);
    std::uint32_t laenge = 0;
    ASSERT_TRUE(v.BausteinEmpfangen(b.typ, b.nummer, hoch.data(), kOB1UploadMax, &laenge)) << b.datei;
    hoch.resize(laenge);
    EXPECT_EQ(hoch, b.block) << b.datei;
  }
  EXPECT_TRUE(v.AGKomprimieren());
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
  v.VerbindungAbbauen();
  EXPECT_EQ(weg_.Fehler(), 0) << "protocol errors the emulated adapter counted";
}

// An upload that a stop cuts short is given up without a word: the stop's abort request stands
// for the read cycle's step while the stop runs (a full data block of a permanent recording is
// fetched by upload), and the step's end is no failure of the controller's. The serial adapter
// begins no exchange under the request, so there the upload is given up; a link whose answers are
// at hand may finish it. Without the request the same upload goes through.
TEST_P(TeststeuerungZugang, EinVomStoppAbgebrochenesHochladenMeldetNichts) {
  ASSERT_NO_FATAL_FAILURE(ZugangVerbinden());
  plc::VerbindungClass& v = *zugang_;
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("DB7.MC7", DatenbausteinDatei(7, 140))));
  const std::atomic<bool> abbruch{true};
  Mc7Block hoch(kOB1UploadMax);
  std::uint32_t laenge = 0;
  {
    platform::AbbruchBereich bereich(abbruch);
    const bool hochgeladen = v.BausteinEmpfangen(0x0A, 7, hoch.data(), kOB1UploadMax, &laenge);
    if (GetParam().typ == plc::WegS7RS232) {
      EXPECT_FALSE(hochgeladen);
    }
  }
  EXPECT_TRUE(seam_.Nummern().empty()) << testing::PrintToString(seam_.Nummern());
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_EQ(protokoll.find("DB7"), std::string::npos) << protokoll;
  // Connected anew as the stop does where the cut exchange gave up the controller's connection.
  if (!v.LeitungOffen()) {
    v.VerbindungAbbauen();
    ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  }
  EXPECT_TRUE(v.BausteinEmpfangen(0x0A, 7, hoch.data(), kOB1UploadMax, &laenge));
  EXPECT_GT(laenge, 140u);
  v.VerbindungAbbauen();
  EXPECT_EQ(weg_.Fehler(), 0) << "protocol errors the emulated adapter counted";
}

INSTANTIATE_TEST_SUITE_P(Zugaenge, TeststeuerungZugang, ::testing::ValuesIn(aufzeichnungstest::kZugaenge),
                         aufzeichnungstest::ZugangName);

// The uploads above run over every kind of the library's table that has a link here (SIMATIC NET
// has none: its connections answer "not available"), so that a kind added to the table, with its
// link header, has its blocks compared byte for byte.
TEST(TeststeuerungZugaenge, JedeArtMitVerbindungWirdHochgeladen) {
  for (const platform::MpiArtEintrag& art : platform::kMpiArten) {
    if (art.art == platform::kMpiArtSimaticNet) continue;
    const bool geprueft = std::any_of(std::begin(aufzeichnungstest::kZugaenge), std::end(aufzeichnungstest::kZugaenge),
                                      [&](const aufzeichnungstest::Zugang& z) { return z.typ == art.verbindungsTyp; });
    EXPECT_TRUE(geprueft) << "kind " << art.art << " (connection type " << art.verbindungsTyp << ")";
  }
}

TEST_F(TeststeuerungTest, Snap7ClientSiehtDieselbenBausteineUndListen) {
  if (!s7test::PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN("tests/peers/node_modules is not installed");
  plc::VerbindungClass& v = Verbindung();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  const std::vector<std::uint8_t> ob1 = Uebersetzen(kOB1);
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("OB1.MC7", ob1)));
  ASSERT_TRUE(v.BausteinInAGUebertragen(Datei("FC5.MC7", Uebersetzen(kFC5))));
  std::vector<std::uint8_t> hoch(kOB1UploadMax);
  std::uint32_t laenge = 0;
  ASSERT_TRUE(v.BausteinEmpfangen(8, 1, hoch.data(), kOB1UploadMax, &laenge));
  hoch.resize(laenge);
  v.VerbindungAbbauen();  // done with this connection

  s7test::KnotenProzess knoten;
  ASSERT_TRUE(knoten.Starten({s7test::PeerOrdner() + "snap7-client-check.js", "--ip", "127.0.0.1", "--port",
                              std::to_string(prozess_.Port())}));
  std::string zeile;
  ASSERT_TRUE(knoten.ZeileLesen(zeile, 15000));
  EXPECT_EQ(zeile.find("fehler"), std::string::npos) << zeile;
  std::string hex;
  for (std::uint8_t b : hoch) {
    static const char* z = "0123456789abcdef";
    hex += z[b >> 4];
    hex += z[b & 15];
  }
  EXPECT_EQ(hoch, ob1);
  EXPECT_NE(zeile.find("\"ob1\":\"" + hex + "\""), std::string::npos) << zeile;
  EXPECT_NE(zeile.find("\"ob\":[1]"), std::string::npos) << zeile;
  EXPECT_NE(zeile.find("\"fc\":[5]"), std::string::npos) << zeile;
  EXPECT_NE(zeile.find("\"status\":8"), std::string::npos) << zeile;  // RUN
  EXPECT_NE(zeile.find("\"OBCount\":1"), std::string::npos) << zeile;
  EXPECT_NE(zeile.find("\"FCCount\":1"), std::string::npos) << zeile;
  EXPECT_NE(zeile.find("\"DBCount\":0"), std::string::npos) << zeile;
  // The controller's clock is the host's: the year of today (as the client shows it, in UTC).
  const std::time_t t = std::time(nullptr);
  std::tm z{};
  ::gmtime_r(&t, &z);
  EXPECT_NE(zeile.find("\"uhr\":\"" + std::to_string(1900 + z.tm_year) + "-"), std::string::npos) << zeile;
}

}  // namespace
