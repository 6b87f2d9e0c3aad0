// Cycle-exact recordings end to end on the test controller, in the program's own path: the
// recording's preparation and connection, the controller preparation with the block templates of
// the system folder, the start, the read cycle on the communication thread, the stop and the
// restore. The controller runs in single-step mode; its own OB1 counts its cycles in MW 0 and
// copies the counter's low byte to MB 2 and its lowest bit to M 3.0, so every cycle has values of
// its own and a recording that takes every cycle holds consecutive counts. Afterwards the
// controller's program is byte-identical to before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AufnahmeStarten.h"
#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "Bedingungen.h"
#include "Datentypen.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "KomuThread.h"
#include "MpiV2.h"
#include "OfflineAufzeichnung.h"
#include "Profil.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "TriggerEinstellungen.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "ZyklusgenauVorbereitung.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
using Liste = aufzeichnungstest::BausteinListe;

const char* kOB1 =
    "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nL MB 1\nT MB 2\nU M 1.0\n= M 3.0\n"
    "END_ORGANIZATION_BLOCK\n";

class ModusFenster : public aufzeichnungstest::TestFenster {
 public:
  ModusFenster(const std::string& ordner, std::uint32_t modus) : TestFenster(ordner), modus_(modus) {}
  std::uint32_t Modus() const override { return modus_; }

 private:
  std::uint32_t modus_;
};

// The test controller with kOB1 and a way to it; the adapter on the way counts no protocol error.
class ZyklusgenauTest : public aufzeichnungstest::SteuerungsTest {
 protected:
  void TearDown() override {
    thread_.Beenden();
    VerbindungenFreigeben();
    if (!adapterFehlerErlaubt_) {
      EXPECT_EQ(weg_.Fehler(), 0) << "protocol errors the emulated adapter counted";
    }
    SteuerungsTest::TearDown();
  }
  std::string Projekt() const { return (ordner_ / "projekt").string() + "/"; }

  // A window of MW0, MB2 and M3.0 in `modus`, its recording prepared (connection made).
  void FensterVorbereiten(std::uint32_t modus, const std::string& name = "Fenster 1") {
    const std::string fo = Projekt() + name + "/";
    auto vorlage = aufzeichnungstest::FensterMitSignalen(fo, {"MW0", "MB2", "M3.0"}, 77);
    fenster_ = std::make_unique<ModusFenster>(fo, modus);
    for (std::uint32_t i = 0; i < vorlage->Daten().KurvenAnzahl(); ++i) {
      auto k = std::make_unique<signale::GraphClass>(true, &fenster_->Daten(), false, false, false, false, 15,
                                                     vorlage->Daten().Kurve(i)->Operand, 0, 0, 0, 0);
      ASSERT_TRUE(k->IniLaden(vorlage->Daten().Kurve(i)->IniPfad()));
      fenster_->Daten().KurveHinzufuegen(std::move(k));
    }
    ASSERT_TRUE(AufzeichnungVorbereiten(*fenster_, true)) << testing::PrintToString(seam_.Nummern());
  }
  // The controller preparation as the dialog runs it (quick start), with the system folder's
  // templates of the mode.
  std::unique_ptr<ZyklusgenauVorbereitung> Vorbereiten(std::uint32_t modus,
                                                       const signale::KurvenfensterEinstellungen& e) {
    Aufzeichnung& a = Aufzeichnung::Instanz();
    VorbereitungsAuftrag auftrag;
    auftrag.modus = modus;
    auftrag.verbindung = a.verbindungen.front().get();
    auftrag.projektOrdner = Projekt();
    auftrag.fensterOrdner = fenster_->Daten().Ordner();
    auftrag.vorlagenOrdner = testhilfe::QuellSystemOrdner() + "/" +
                             (modus == 1 ? "MC7_2" : modus == 3 ? "mc7_off" : "MC7") + "/";
    auftrag.schnellStart = true;
    auftrag.einstellungen = e;
    auftrag.trigger = a.trigger;
    auftrag.signale = Mc7SignaleAusFenster(fenster_->Daten());
    auftrag.warten = [](std::uint32_t) {};
    auftrag.bedingungenPruefen = [this](TriggerEinstellungen& t) { return BedingungenLadenUndPruefen(*fenster_, t); };
    auto p = std::make_unique<ZyklusgenauVorbereitung>(std::move(auftrag));
    EXPECT_TRUE(p->Ausfuehren(nullptr)) << testing::PrintToString(seam_.Nummern());
    return p;
  }
  std::size_t Gespeichert() {
    auto l = fenster_->Daten().Sperren();
    return fenster_->Daten().ErsteKurve()->AnzeigeAnzahl();
  }
  // The first record comes with the first cycle after the read cycle has set the start bits: one
  // cycle at a time until it is stored, each read by two whole steps of the read cycle before the
  // next one runs, so that no second cycle's record is still on its way when the first is found.
  void ErstenSatzAbwarten() {
    for (int zyklus = 0; zyklus < 500 && Gespeichert() == 0; ++zyklus) {
      ASSERT_GT(prozess_.Zyklen(1), 0u);
      ASSERT_TRUE(thread_.SchritteAbwarten(thread_.Schritte() + 2, 5000));
    }
    ASSERT_GT(Gespeichert(), 0u);
  }
  bool WartenBis(std::size_t n) {
    return testhilfe::WartenBis([&] { return Gespeichert() >= n; }, 5000);
  }
  // Stop, and the controller's program as it was before.
  // The stop cuts the read cycle's step short, in the middle of an exchange when it comes at one:
  // the frame an adapter then offers is taken by nobody and counts as the client's error there.
  void StoppenUndVergleichen() {
    EXPECT_EQ(weg_.Fehler(), fehlerBasis_) << "protocol errors the emulated adapter counted while recording";
    adapterFehlerErlaubt_ = true;
    AufzeichnungStoppen(*fenster_);
    thread_.Beenden();
    ProgrammWieVorher();
    EXPECT_FALSE(fs::exists(MC7SicherungsPfad(Projekt())));
  }
  // The three files: MW0 counts on by one from sample to sample, MB2 and M3.0 follow it.
  void WerteFolgenDemZaehler(std::size_t mindestens) {
    std::vector<signale::GraSatz> mw, mb, m;
    for (std::uint32_t k = 0; k < 3; ++k) {
      signale::GraLeser l(fenster_->Daten().Kurve(k)->GraPfad());
      auto& ziel = k == 0 ? mw : k == 1 ? mb : m;
      for (std::uint64_t i = 0; i < l.SatzAnzahl(); ++i) {
        signale::GraSatz s;
        l.SatzLesen(i, s);
        ziel.push_back(s);
      }
    }
    ASSERT_GE(mw.size(), mindestens);
    ASSERT_EQ(mb.size(), mw.size());
    ASSERT_EQ(m.size(), mw.size());
    for (std::size_t i = 0; i < mw.size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(mw[i].wert, (mw[i - 1].wert + 1) & 0xFFFF) << "sample " << i;
      }
      EXPECT_EQ(mb[i].wert, mw[i].wert & 0xFF) << "sample " << i;
      EXPECT_EQ(m[i].wert, mw[i].wert & 1) << "sample " << i;
    }
  }

  std::unique_ptr<ModusFenster> fenster_;
  TKomuThread thread_;
  bool adapterFehlerErlaubt_ = false;
  int fehlerBasis_ = 0;  // errors counted before the recording started
};

// Each test runs over every way the program reaches a controller: directly over Ethernet and
// through the serial PC adapter, the NetLink and the NetLink PRO (emulated in front of the test
// controller).
class ZyklusgenauEndeZuEnde : public ZyklusgenauTest,
                              public ::testing::WithParamInterface<aufzeichnungstest::Zugang> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(SteuerungEinrichten("zg_e2e", kOB1, 77, GetParam())); }
};

TEST_P(ZyklusgenauEndeZuEnde, DynamischNimmtJedenZyklusAufUndStelltDasProgrammWiederHer) {
  FensterVorbereiten(ModusZyklusgenauDynamisch);
  signale::KurvenfensterEinstellungen e;
  e.Interval = 0;  // every cycle
  e.iFCSuchStart = 10;
  e.iDBSuchStart = 10;
  auto p = Vorbereiten(ModusZyklusgenauDynamisch, e);
  ASSERT_TRUE(p);
  // With our patch in OB1 the start's controller checks ask first (1981); No ends the start. An
  // unattended start is not asked: it goes on as with Yes and says so in the error protocol. The
  // test controller serves one client at a time: the recording's connection steps aside meanwhile.
  plc::VerbindungClass& aufzeichnend = *Aufzeichnung::Instanz().verbindungen.front();
  aufzeichnend.VerbindungAbbauen();
  for (const bool ruhig : {false, true}) {
    SCOPED_TRACE(ruhig ? "unattended" : "asked");
    const signale::GraphClass& k = *fenster_->Daten().Kurve(0);
    SteuerungsPruefung pruefung;
    pruefung.modus = ModusAbtastgenau;
    pruefung.ruhig = ruhig;
    StartSignal s;
    s.operand = k.Operand;
    s.connectionId = k.ConnectionID;
    std::uint16_t nummer = 0, bit = 0;
    ASSERT_TRUE(core::OperandBereichsCode(k.Operand, s.kennung, nummer, bit));
    s.byteAdresse = nummer;
    pruefung.signale = {s};
    seam_.antworten = {core::kIdNo};
    EXPECT_EQ(SteuerungenPruefen(pruefung), ruhig);
    EXPECT_EQ(seam_.Nummern(), ruhig ? std::vector<int>{} : std::vector<int>{1981});
    std::string frage = core::SprachText(1981);
    std::replace(frage.begin(), frage.end(), '\n', ' ');
    const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
    EXPECT_EQ(
        protokoll.find("Unattended start, not asked, goes on as with Yes: " + frage) != std::string::npos,
        ruhig)
        << protokoll;
    seam_.meldungen.clear();
  }
  ASSERT_TRUE(aufzeichnend.VerbindungAufbauen(true, true, 1));
  // The serial line closed and opened again at once may cross a last frame of the adapter's; that
  // belongs to the step aside, not to the recording.
  fehlerBasis_ = weg_.Fehler();
  ZyklusgenauLaufzeitUebernehmen(*p, ModusZyklusgenauDynamisch, Projekt());
  AufzeichnungStarten(*fenster_, thread_);
  ASSERT_NO_FATAL_FAILURE(ErstenSatzAbwarten());
  // From then on each cycle brings exactly one sample, whatever the pace.
  for (int runde = 0; runde < 8; ++runde) {
    const std::size_t vorher = Gespeichert();
    ASSERT_GT(prozess_.Zyklen(runde + 1), 0u);
    ASSERT_TRUE(WartenBis(vorher + runde + 1)) << "round " << runde;
    EXPECT_EQ(Gespeichert(), vorher + runde + 1);
  }
  StoppenUndVergleichen();
  WerteFolgenDemZaehler(37);
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

TEST_P(ZyklusgenauEndeZuEnde, PermanentHoltVolleDatenbausteineUndStelltDasProgrammWiederHer) {
  FensterVorbereiten(ModusZyklusgenauPermanent);
  signale::KurvenfensterEinstellungen e;
  e.iSizeRingSpeicherDBMode2 = 100;
  e.iAnzahlRingSpeicher = 2;
  auto p = Vorbereiten(ModusZyklusgenauPermanent, e);
  ASSERT_TRUE(p);
  // 16 + 8 + 1 bits, padded to 32: (800 - 80) / 32 = 22 samples per data block.
  ASSERT_EQ(p->MesswerteProDB(), 22u);
  ZyklusgenauLaufzeitUebernehmen(*p, ModusZyklusgenauPermanent, Projekt());
  AufzeichnungStarten(*fenster_, thread_);
  // Three data blocks in turn (the first one again at the end), each read once full.
  for (int block = 1; block <= 3; ++block) {
    ASSERT_GT(prozess_.Zyklen(22), 0u);
    ASSERT_TRUE(WartenBis(22u * block)) << "block " << block;
    EXPECT_EQ(Gespeichert(), 22u * block);
  }
  StoppenUndVergleichen();
  WerteFolgenDemZaehler(66);
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

// With a start condition the controller itself decides per cycle whether a sample is taken: the
// window's condition FC12 holds while M 3.0, the counter's lowest bit, is set, so exactly every
// other cycle is recorded and every sample holds an odd count.
TEST_P(ZyklusgenauEndeZuEnde, DynamischMitStartbedingungNimmtNurDieZyklenAufInDenenSieGilt) {
  const std::string fo = Projekt() + "Fenster 1/";
  fs::create_directories(fo);
  ASSERT_TRUE(BedingungSpeichern(fo, 11, {"U M 3.0", "BEB"}));
  TriggerFelder felder;
  felder.startB = true;
  TriggerSektionSchreiben(fo + "Kurvenfenster.crv", felder);
  FensterVorbereiten(ModusZyklusgenauDynamisch);
  ASSERT_TRUE(Aufzeichnung::Instanz().trigger.startB);
  signale::KurvenfensterEinstellungen e;
  e.Interval = 0;
  e.iFCSuchStart = 10;
  e.iDBSuchStart = 10;
  auto p = Vorbereiten(ModusZyklusgenauDynamisch, e);
  ASSERT_TRUE(p);
  ZyklusgenauLaufzeitUebernehmen(*p, ModusZyklusgenauDynamisch, Projekt());
  AufzeichnungStarten(*fenster_, thread_);
  ASSERT_NO_FATAL_FAILURE(ErstenSatzAbwarten());
  // Twenty cycles more: ten of them hold the condition.
  const std::size_t vorher = Gespeichert();
  ASSERT_GT(prozess_.Zyklen(20), 0u);
  ASSERT_TRUE(WartenBis(vorher + 10));
  StoppenUndVergleichen();
  std::vector<std::uint32_t> mw, m;
  for (std::uint32_t k : {0u, 2u}) {
    signale::GraLeser l(fenster_->Daten().Kurve(k)->GraPfad());
    for (std::uint64_t i = 0; i < l.SatzAnzahl(); ++i) {
      signale::GraSatz s;
      ASSERT_TRUE(l.SatzLesen(i, s));
      EXPECT_FALSE(signale::IstPause(s.sekunden)) << "record " << i << " of signal " << k;
      (k == 0 ? mw : m).push_back(s.wert);
    }
  }
  ASSERT_EQ(mw.size(), vorher + 10);
  ASSERT_EQ(m.size(), mw.size());
  for (std::size_t i = 0; i < mw.size(); ++i) {
    EXPECT_EQ(mw[i] & 1, 1u) << "sample " << i;
    EXPECT_EQ(m[i], 1u) << "sample " << i;
    if (i > 0) {
      EXPECT_EQ(mw[i], (mw[i - 1] + 2) & 0xFFFF) << "sample " << i;
    }
  }
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

TEST_P(ZyklusgenauEndeZuEnde, OfflineLaedtStartetFuelltSeineRingeUndWirdAbgeholt) {
  FensterVorbereiten(ModusOfflineAufzeichnung);
  signale::KurvenfensterEinstellungen e;
  e.Interval = 0;
  e.iSizeRingSpeicherOffline = 140;  // 10 records of 14 bytes
  e.RingSpeicherDB.assign(2, 0);
  auto p = Vorbereiten(ModusOfflineAufzeichnung, e);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Nummern().ringDbs.size(), 2u);
  plc::VerbindungClass& v = *Aufzeichnung::Instanz().verbindungen.front();
  ASSERT_TRUE(OfflineAufzeichnungStarten(v, *p, fenster_->CrvPfad(), Projekt() + "Projekt.prj"));
  EXPECT_EQ(platform::ProfilLesen("INIT", "OfflineAufzeichnungAktiv", "", 10, fenster_->CrvPfad()), "1");
  EXPECT_EQ(platform::ProfilLesen("INIT", "OfflineAufzeichnungSizeDB", "", 10, fenster_->CrvPfad()), "140");
  // 15 cycles: the first ring full, the second half.
  ASSERT_GT(prozess_.Zyklen(15), 0u);
  std::uint8_t zahl[4] = {};
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), 116, 4, zahl, p->Nummern().varsDb, &status), 0);
  EXPECT_EQ(zahl[0] << 24 | zahl[1] << 16 | zahl[2] << 8 | zahl[3], 15);
  for (int r = 0; r < 2; ++r) {
    std::vector<std::uint8_t> ring(140);
    ASSERT_EQ(platform::MPI_V2_ReadDBByte(v.Handle(), 0, 140, ring.data(), p->Nummern().ringDbs[r], &status), 0);
    EXPECT_EQ(ring[0] << 8 | ring[1], r == 0 ? 1 : 11) << "first counter of ring " << r;
  }
  // The fetch as the offline panel runs it: both rings into the window's value files, the 15
  // samples in order. Then the program goes back as after a complete fetch.
  OfflineAbholAuftrag abholen;
  abholen.verbindung = &v;
  abholen.fenster = fenster_.get();
  abholen.ringDbs = p->Nummern().ringDbs;
  abholen.ringBytes = 140;
  ASSERT_EQ(OfflineDatenAbholen(abholen).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  WerteFolgenDemZaehler(15);
  ASSERT_TRUE(OriginalProgrammWiederherstellen(v, Projekt(), true, false, false));
  v.VerbindungAbbauen();
  ProgrammWieVorher();
}

// The stop's abort request comes in the middle of the read cycle's exchange with the controller:
// the exchange runs to its end, and the stop clears the start bits and puts the controller's
// program back on the same line, the adapter counting no fault. The adapter holds each of its
// frames back 100 ms, so that the step fetching the new samples is waiting on it when the stop
// comes.
class ZyklusgenauStoppImAustausch : public ZyklusgenauEndeZuEnde {};

TEST_P(ZyklusgenauStoppImAustausch, StelltDasProgrammTrotzdemWiederHer) {
  FensterVorbereiten(ModusZyklusgenauDynamisch);
  signale::KurvenfensterEinstellungen e;
  e.Interval = 0;
  e.iFCSuchStart = 10;
  e.iDBSuchStart = 10;
  auto p = Vorbereiten(ModusZyklusgenauDynamisch, e);
  ASSERT_TRUE(p);
  ZyklusgenauLaufzeitUebernehmen(*p, ModusZyklusgenauDynamisch, Projekt());
  AufzeichnungStarten(*fenster_, thread_);
  ASSERT_NO_FATAL_FAILURE(ErstenSatzAbwarten());
  // New samples in the controller: the read cycle fetches them, and the stop comes meanwhile.
  ASSERT_EQ(weg_.Befehl("LANGSAM 100"), "OK LANGSAM 100");
  const std::size_t vorher = Gespeichert();
  ASSERT_GT(prozess_.Zyklen(20), 0u);
  ASSERT_TRUE(WartenBis(vorher + 1));
  StoppenUndVergleichen();
  EXPECT_EQ(weg_.Fehler(), 0) << "protocol errors the emulated adapter counted";
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

INSTANTIATE_TEST_SUITE_P(Seriell, ZyklusgenauStoppImAustausch,
                         ::testing::Values(aufzeichnungstest::kZugaenge[3]), aufzeichnungstest::ZugangName);

// Stops of cycle-exact recordings over the serial PC adapter at both of its usual line rates, one
// after the other on one adapter. The stop's abort request comes while the read cycle exchanges
// frames with the adapter: each frame of the adapter is held back a little longer from stop to
// stop, so that the request meets the dialogue at ever other points. The exchange under way runs
// to its end, so the adapter counts no fault, the stop clears the start bits and puts the
// controller's program back on a clean line without a box, and every sample the controller took
// before the stop is stored. ZANTRO_STOPPS sets the number of stops of each case (3 unless set).
struct StoppFall {
  const char* name;
  std::uint32_t modus;
  std::uint32_t baud;
};
const StoppFall kStoppFaelle[] = {
    {"Permanent38400", ModusZyklusgenauPermanent, 38400},
    {"Permanent19200", ModusZyklusgenauPermanent, 19200},
    {"Dynamisch38400", ModusZyklusgenauDynamisch, 38400},
    {"Dynamisch19200", ModusZyklusgenauDynamisch, 19200},
};
std::string StoppFallName(const ::testing::TestParamInfo<StoppFall>& info) { return info.param.name; }
void PrintTo(const StoppFall& f, std::ostream* os) { *os << f.name; }

class ZyklusgenauStoppUeberDenPcAdapter : public ZyklusgenauTest, public ::testing::WithParamInterface<StoppFall> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        SteuerungEinrichten("zg_stopp", kOB1, 77, aufzeichnungstest::kZugaenge[3], GetParam().baud));
  }
  static int Stopps() {
    const char* n = std::getenv("ZANTRO_STOPPS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 3;
  }
};

TEST_P(ZyklusgenauStoppUeberDenPcAdapter, LaesstDenDialogDesAdaptersHeil) {
  const StoppFall& fall = GetParam();
  const bool permanent = fall.modus == ModusZyklusgenauPermanent;
  for (int stopp = 0; stopp < Stopps(); ++stopp) {
    SCOPED_TRACE("stop " + std::to_string(stopp + 1));
    ASSERT_NO_FATAL_FAILURE(FensterVorbereiten(fall.modus, "Fenster " + std::to_string(stopp + 1)));
    signale::KurvenfensterEinstellungen e;
    e.Interval = 0;
    e.iFCSuchStart = 10;
    e.iDBSuchStart = 10;
    e.iSizeRingSpeicherDBMode2 = 100;  // mode 1: 22 samples per data block
    e.iAnzahlRingSpeicher = 2;
    auto p = Vorbereiten(fall.modus, e);
    ASSERT_TRUE(p);
    ZyklusgenauLaufzeitUebernehmen(*p, fall.modus, Projekt());
    const std::string langsam = "LANGSAM " + std::to_string(stopp * 37 % 150);
    ASSERT_EQ(weg_.Befehl("LANGSAM 0"), "OK LANGSAM 0");
    AufzeichnungStarten(*fenster_, thread_);
    // Samples in the controller, and the stop while the read cycle fetches them or polls for more.
    std::size_t erwartet = 0;
    if (permanent) {
      ASSERT_GT(prozess_.Zyklen(22), 0u);
      ASSERT_TRUE(WartenBis(22));
      ASSERT_EQ(weg_.Befehl(langsam), "OK " + langsam);
      ASSERT_GT(prozess_.Zyklen(22), 0u);
      erwartet = 44;
    } else {
      ASSERT_NO_FATAL_FAILURE(ErstenSatzAbwarten());
      ASSERT_EQ(weg_.Befehl(langsam), "OK " + langsam);
      erwartet = Gespeichert() + 20;
      ASSERT_GT(prozess_.Zyklen(20), 0u);
    }
    ASSERT_TRUE(WartenBis(erwartet));
    AufzeichnungStoppen(*fenster_);
    EXPECT_EQ(weg_.Fehler(), 0) << "protocol errors the emulated adapter counted";
    EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
    ASSERT_EQ(weg_.Befehl("LANGSAM 0"), "OK LANGSAM 0");
    ProgrammWieVorher();
    v_->VerbindungAbbauen();
    EXPECT_FALSE(fs::exists(MC7SicherungsPfad(Projekt())));
    WerteFolgenDemZaehler(erwartet);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seriell, ZyklusgenauStoppUeberDenPcAdapter, ::testing::ValuesIn(kStoppFaelle),
                         StoppFallName);

INSTANTIATE_TEST_SUITE_P(Zugaenge, ZyklusgenauEndeZuEnde, ::testing::ValuesIn(aufzeichnungstest::kZugaenge),
                         aufzeichnungstest::ZugangName);

}  // namespace
