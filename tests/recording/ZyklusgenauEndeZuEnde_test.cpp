// Cycle-exact recordings end to end on the test controller, in the program's own path: the
// recording's preparation and connection, the controller preparation with the block templates of
// the system folder, the start, the read cycle on the communication thread, the stop and the
// restore. The controller runs in single-step mode; its own OB1 counts its cycles in MW 0 and
// copies the counter's low byte to MB 2 and its lowest bit to M 3.0, so every cycle has values of
// its own and a recording that takes every cycle holds consecutive counts. Afterwards the
// controller's program is byte-identical to before.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "Messpunkt.h"
#include "GraphClass.h"
#include "../platform/Mc7Decoder.h"
#include "KomuThread.h"
#include "MpiV2.h"
#include "OfflineAufzeichnung.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "Relais.h"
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

// Small rings, so that a test fills them in a few dozen cycles: every cycle sampled, the generated
// blocks numbered from 10, the data blocks (mode 1) or the ring (mode 2) of 100 bytes, two of them
// (mode 1: 22 samples per data block of MW0, MB2 and M3.0).
signale::KurvenfensterEinstellungen KleineRinge() {
  signale::KurvenfensterEinstellungen e;
  e.Interval = 0;
  e.iFCSuchStart = 10;
  e.iDBSuchStart = 10;
  e.iSizeRingSpeicherDBMode2 = 100;
  e.iAnzahlRingSpeicher = 2;
  return e;
}

class ModusFenster : public aufzeichnungstest::TestFenster {
 public:
  ModusFenster(const std::string& ordner, std::uint32_t modus) : TestFenster(ordner), modus_(modus) {}
  std::uint32_t Modus() const override { return modus_; }

 private:
  std::uint32_t modus_;
};

// A cycle-exact recording of the test controller reached by `zugang`; the adapter counts no
// protocol error on the way.
class ZyklusgenauLauf : public aufzeichnungstest::SteuerungsTest {
 protected:
  void Einrichten(const aufzeichnungstest::Zugang& zugang) {
    ASSERT_NO_FATAL_FAILURE(SteuerungEinrichten("zg_e2e", kOB1, 77, zugang));
  }
  void TearDown() override {
    offline_.reset();
    thread_.Beenden();
    VerbindungenFreigeben();
    if (!adapterFehlerErlaubt_) {
      EXPECT_EQ(weg_.Fehler(), 0) << "protocol errors the emulated adapter counted";
    }
    SteuerungsTest::TearDown();
  }
  std::string Projekt() const { return (ordner_ / "projekt").string() + "/"; }

  // The fetch as the offline panel runs it: the rings of 140 bytes of `p` into the window's value
  // files over `v`.
  // `fortschritt` gets the number of good reads so far.
  OfflineAbholErgebnis OfflineAbholen(plc::VerbindungClass& v, const ZyklusgenauVorbereitung& p,
                                      std::function<void(std::uint32_t)> fortschritt = {}) {
    OfflineAbholAuftrag abholen;
    abholen.verbindung = &v;
    abholen.fenster = fenster_.get();
    abholen.ringDbs = p.Nummern().ringDbs;
    abholen.ringBytes = 140;
    abholen.fortschritt = std::move(fortschritt);
    return OfflineDatenAbholen(abholen).ergebnis;
  }

  // An offline recording of MW0, MB2 and M3.0 loaded and started in the controller over the
  // program's connection (`Verbindung()`): two rings of 140 bytes, 10 records of 14 bytes each;
  // the preparation in `offline_`.
  void OfflineStarten() {
    ASSERT_NO_FATAL_FAILURE(FensterVorbereiten(ModusOfflineAufzeichnung));
    signale::KurvenfensterEinstellungen e;
    e.Interval = 0;
    e.iSizeRingSpeicherOffline = 140;
    e.RingSpeicherDB.assign(2, 0);
    offline_ = Vorbereiten(ModusOfflineAufzeichnung, e);
    ASSERT_TRUE(offline_);
    ASSERT_EQ(offline_->Nummern().ringDbs.size(), 2u);
    ASSERT_TRUE(OfflineAufzeichnungStarten(Verbindung(), *offline_, fenster_->CrvPfad(), Projekt() + "Projekt.prj"));
  }
  static plc::VerbindungClass& Verbindung() { return *Aufzeichnung::Instanz().verbindungen.front(); }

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
    // As the preparation dialog builds it: the signals the start did not leave out.
    auftrag.signale = Mc7SignaleAusFenster(fenster_->Daten(), ZyklusgenauSignale(fenster_->Daten()));
    auftrag.warten = [](std::uint32_t) {};
    auftrag.bedingungenPruefen = [this](TriggerEinstellungen& t, int& verweigerung) {
      return BedingungenLadenUndPruefen(*fenster_, t, &verweigerung);
    };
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
  // The records of the three value files (MW0, MB2, M3.0); `plaetze`: the three signals' window
  // indexes.
  std::vector<std::vector<signale::GraSatz>> Saetze(std::array<std::uint32_t, 3> plaetze = {0, 1, 2}) {
    std::vector<std::vector<signale::GraSatz>> saetze(3);
    for (std::uint32_t k = 0; k < 3; ++k) {
      signale::GraLeser l(fenster_->Daten().Kurve(plaetze[k])->GraPfad());
      for (std::uint64_t i = 0; i < l.SatzAnzahl(); ++i) {
        signale::GraSatz s;
        EXPECT_TRUE(l.SatzLesen(i, s)) << "record " << i << " of signal " << k;
        saetze[k].push_back(s);
      }
    }
    return saetze;
  }
  // The three files: MW0 counts on by one from sample to sample, MB2 and M3.0 follow it. `plaetze`:
  // the three signals' window indexes.
  void WerteFolgenDemZaehler(std::size_t mindestens, std::array<std::uint32_t, 3> plaetze = {0, 1, 2}) {
    const std::vector<std::vector<signale::GraSatz>> saetze = Saetze(plaetze);
    const std::vector<signale::GraSatz>&mw = saetze[0], &mb = saetze[1], &m = saetze[2];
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

  // The start's check of the controller for a window of MW0 (scan-exact, as the start dialog runs
  // it before it knows the mode), its question answered `antwort`; true when the start goes on.
  bool SteuerungPruefen(bool ruhig, int antwort) {
    const signale::GraphClass& k = *fenster_->Daten().Kurve(0);
    SteuerungsPruefung pruefung;
    pruefung.modus = ModusAbtastgenau;
    pruefung.ruhig = ruhig;
    StartSignal s;
    s.operand = k.Operand;
    s.connectionId = k.ConnectionID;
    std::uint16_t nummer = 0, bit = 0;
    EXPECT_TRUE(core::OperandBereichsCode(k.Operand, s.kennung, nummer, bit));
    s.byteAdresse = nummer;
    pruefung.signale = {s};
    seam_.antworten = {antwort};
    return SteuerungenPruefen(pruefung);
  }

  std::unique_ptr<ModusFenster> fenster_;
  std::unique_ptr<ZyklusgenauVorbereitung> offline_;
  TKomuThread thread_;
  bool adapterFehlerErlaubt_ = false;
  int fehlerBasis_ = 0;  // errors counted before the recording started
};

// Each test runs over every way the program reaches a controller: directly over Ethernet and
// through the serial PC adapter, the NetLink and the NetLink PRO (emulated in front of the test
// controller).
class ZyklusgenauEndeZuEnde : public ZyklusgenauLauf,
                              public ::testing::WithParamInterface<aufzeichnungstest::Zugang> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Einrichten(GetParam())); }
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
  // recording's own connection is closed meanwhile.
  plc::VerbindungClass& aufzeichnend = *Aufzeichnung::Instanz().verbindungen.front();
  aufzeichnend.VerbindungAbbauen();
  for (const bool ruhig : {false, true}) {
    SCOPED_TRACE(ruhig ? "unattended" : "asked");
    EXPECT_EQ(SteuerungPruefen(ruhig, core::kIdNo), ruhig);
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
  ASSERT_NO_FATAL_FAILURE(OfflineStarten());
  const auto& p = offline_;
  plc::VerbindungClass& v = Verbindung();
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
  ASSERT_EQ(OfflineAbholen(v, *p), OfflineAbholErgebnis::Vollstaendig);
  WerteFolgenDemZaehler(15);
  ASSERT_TRUE(OriginalProgrammWiederherstellen(v, Projekt(), true, false, false));
  v.VerbindungAbbauen();
  ProgrammWieVorher();
}

// A fetch that stops at a ring block it cannot read asks the controller over the program's own
// connection whether it still runs the recording: while OB1 calls it, the marks stay; once the
// controller runs its own program again (restored another way, the ring blocks gone), the marks
// go. The question travels over every way to the controller, the adapter counting no fault.
TEST_P(ZyklusgenauEndeZuEnde, OfflineMarkenFolgenDemWasDieSteuerungHaelt) {
  ASSERT_NO_FATAL_FAILURE(OfflineStarten());
  const auto& p = offline_;
  plc::VerbindungClass& v = Verbindung();
  const std::string crv = fenster_->CrvPfad();
  ASSERT_GT(prozess_.Zyklen(5), 0u);

  // The recording runs; its first ring block is gone.
  ASSERT_TRUE(Direkt().BausteinLoeschen("DB" + std::to_string(p->Nummern().ringDbs[0])));
  ASSERT_EQ(OfflineAbholen(v, *p), OfflineAbholErgebnis::Unterbrochen);
  EXPECT_FALSE(OfflineMarkenOhneAufzeichnungLoeschen(v, crv));
  EXPECT_TRUE(OfflineAufzeichnungLesen(crv).aktiv) << "the controller still runs the recording";

  // The controller's own program back, made beside the program's connection.
  ASSERT_TRUE(OriginalProgrammWiederherstellen(Direkt(), Projekt(), true, false, false));
  ProgrammWieVorher();
  ASSERT_EQ(OfflineAbholen(v, *p), OfflineAbholErgebnis::Unterbrochen);
  EXPECT_TRUE(OfflineMarkenOhneAufzeichnungLoeschen(v, crv));
  EXPECT_FALSE(OfflineAufzeichnungLesen(crv).aktiv);
  v.VerbindungAbbauen();
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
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

// The line to the controller cut in the middle of a recording and put back a while later: the
// Ethernet line through a relay, or the NetLink or NetLink PRO switched off and on again (the
// serial adapter's line is the PC's own port and cannot be pulled this way). The controller records
// on meanwhile. The read cycle tries to connect again without end instead of stopping, fetches
// what the controller kept once the line is back, and records on.
struct Unterbrechung {
  aufzeichnungstest::Zugang zugang;
  std::uint32_t modus;
};
std::string UnterbrechungName(const ::testing::TestParamInfo<Unterbrechung>& info) {
  return std::string(info.param.zugang.name) +
         (info.param.modus == ModusZyklusgenauPermanent ? "_Permanent" : "_Dynamisch");
}
void PrintTo(const Unterbrechung& u, std::ostream* os) { *os << u.zugang.name << " mode " << u.modus; }

class ZyklusgenauLeitungWeg : public ZyklusgenauLauf, public ::testing::WithParamInterface<Unterbrechung> {
 protected:
  void SetUp() override {
    Aufzeichnung::Instanz().wiederverbindenPauseMs = 50;
    ASSERT_NO_FATAL_FAILURE(Einrichten(GetParam().zugang));
    if (GetParam().zugang.emulator == nullptr) {
      ASSERT_TRUE(relais_.Starten(prozess_.Port()));
      Haken().verbindungAngelegt = [this](plc::VerbindungClass& v) {
        platform::MPI_V2_RFC1006PortSetzen(v.Handle(), relais_.Port());
      };
    }
  }
  void TearDown() override {
    // An adapter left switched off by a failed test has no count to ask.
    if (adapterAus_) adapterFehlerErlaubt_ = true;
    ZyklusgenauLauf::TearDown();
    relais_.Beenden();
    Aufzeichnung::Instanz().wiederverbindenPauseMs = 1000;
    Aufzeichnung::Instanz().wiederherstellenFristMs = 6000;
  }
  bool LeitungSetzen(bool offen) {
    if (GetParam().zugang.emulator == nullptr) return relais_.LeitungSetzen(offen);
    if (offen) {
      adapterAus_ = !weg_.AdapterNeuStarten();
      return !adapterAus_;
    }
    adapterAus_ = true;
    weg_.Beenden();
    return true;
  }
  // The recording of the test's mode started, with blocks numbered from 10 (mode 2) or two data
  // blocks of 22 samples (mode 1).
  void Starten() {
    const std::uint32_t modus = GetParam().modus;
    FensterVorbereiten(modus);
    vorbereitung_ = Vorbereiten(modus, KleineRinge());
    ASSERT_TRUE(vorbereitung_);
    ZyklusgenauLaufzeitUebernehmen(*vorbereitung_, modus, Projekt());
    AufzeichnungStarten(*fenster_, thread_);
  }
  // The first samples stored: one full data block (mode 1), or the first record (mode 2).
  void ErsteSaetzeAbwarten() {
    if (GetParam().modus == ModusZyklusgenauPermanent) {
      ASSERT_GT(prozess_.Zyklen(22), 0u);
      ASSERT_TRUE(WartenBis(22));
    } else {
      ASSERT_NO_FATAL_FAILURE(ErstenSatzAbwarten());
    }
  }
  // Waits until the read cycle has made `n` connection attempts since the line went.
  static bool VersucheAbwarten(std::uint64_t n) {
    return testhilfe::WartenBis([n] { return Aufzeichnung::Instanz().laufzeit.verbindungsVersuche.load() >= n; },
                                10000);
  }
  std::vector<std::uint16_t> Marken(std::size_t n) {
    std::vector<std::uint16_t> m(n, 0xFFFF);
    EXPECT_TRUE(signale::FlagsLesen(fenster_->Daten().FlagsPfad(), 0, static_cast<std::uint32_t>(n), m.data()));
    return m;
  }

  aufzeichnungstest::Relais relais_;
  bool adapterAus_ = false;
  std::unique_ptr<ZyklusgenauVorbereitung> vorbereitung_;
};

TEST_P(ZyklusgenauLeitungWeg, NimmtNachDerUnterbrechungWeiterAufOhneEinenSatzZuVerlieren) {
  const bool permanent = GetParam().modus == ModusZyklusgenauPermanent;
  ASSERT_NO_FATAL_FAILURE(Starten());
  // Before the cut: one full data block (mode 1), or ten records after the first (mode 2).
  ASSERT_NO_FATAL_FAILURE(ErsteSaetzeAbwarten());
  if (!permanent) {
    const std::size_t erste = Gespeichert();
    ASSERT_GT(prozess_.Zyklen(10), 0u);
    ASSERT_TRUE(WartenBis(erste + 10));
  }
  const std::size_t vorher = Gespeichert();
  ASSERT_TRUE(LeitungSetzen(false));
  // The controller records on: the next data block filled and 8 samples into the one after (mode
  // 1), or 20 records into the ring of 71 (mode 2): nothing it holds is overwritten.
  ASSERT_GT(prozess_.Zyklen(permanent ? 30 : 20), 0u);
  // The read cycle tries to connect again and again; the recording does not stop.
  ASSERT_TRUE(VersucheAbwarten(3));
  EXPECT_EQ(Haupt().stopCode->load(), StopKeiner);
  EXPECT_EQ(Gespeichert(), vorher);
  ASSERT_TRUE(LeitungSetzen(true));
  // What the controller kept is fetched, and the recording goes on.
  std::size_t gesamt = 0;
  if (permanent) {
    ASSERT_TRUE(WartenBis(44));
    ASSERT_GT(prozess_.Zyklen(14), 0u);
    gesamt = 66;
  } else {
    ASSERT_TRUE(WartenBis(vorher + 20));
    ASSERT_GT(prozess_.Zyklen(5), 0u);
    gesamt = vorher + 25;
  }
  ASSERT_TRUE(WartenBis(gesamt));
  EXPECT_EQ(Haupt().stopCode->load(), StopKeiner);
  StoppenUndVergleichen();
  EXPECT_EQ(Gespeichert(), gesamt);
  WerteFolgenDemZaehler(gesamt);
  // The last sample before the break carries the gap's mark, and no other sample a mark.
  const std::vector<std::uint16_t> marken = Marken(gesamt);
  for (std::size_t i = 0; i < gesamt; ++i) {
    EXPECT_EQ(marken[i], i + 1 == vorher ? signale::kMarkeLuecke : signale::kMarkeKeine) << "sample " << i;
  }
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

// The controller stays away through the stop: the stop tries to put its program back until its
// time-out, then names what the controller still holds; the next start's check asks (1981), and
// its preparation puts the program back before it loads anew.
TEST_P(ZyklusgenauLeitungWeg, SteuerungBleibtBeimStoppWegUndDerNaechsteStartStelltSieWiederHer) {
  ASSERT_NO_FATAL_FAILURE(Starten());
  ASSERT_NO_FATAL_FAILURE(ErsteSaetzeAbwarten());
  ASSERT_TRUE(LeitungSetzen(false));
  ASSERT_TRUE(VersucheAbwarten(1));
  Aufzeichnung::Instanz().wiederherstellenFristMs = 300;
  adapterFehlerErlaubt_ = true;
  AufzeichnungStoppen(*fenster_);
  // The blocks loaded by the preparation: MAIN FC10, then the width FCs of the bit, byte and word
  // signals (mode 2: FC11-FC13; mode 1 has none), VARS DB10 and the ring DB11 (mode 2) or the two
  // data blocks DB11 and DB12 (mode 1).
  const std::string uebrig = GetParam().modus == ModusZyklusgenauPermanent
                                 ? "OB1, DB10, DB11, DB12, FC10"
                                 : "OB1, DB10, DB11, FC10, FC11, FC12, FC13";
  ASSERT_EQ(seam_.Nummern(), std::vector<int>{9010});
  EXPECT_EQ(seam_.meldungen.front().text, core::SprachTextF(9010, uebrig));
  EXPECT_TRUE(fs::exists(MC7SicherungsPfad(Projekt())));
  seam_.meldungen.clear();
  // Back on: the controller still runs the recording's OB1.
  ASSERT_TRUE(LeitungSetzen(true));
  EXPECT_NE(OB1(Direkt()), vorherOB1_);
  v_->VerbindungAbbauen();
  // The next start.
  EXPECT_TRUE(SteuerungPruefen(false, core::kIdYes));
  EXPECT_EQ(seam_.Nummern(), std::vector<int>{1981});
  seam_.meldungen.clear();
  ASSERT_NO_FATAL_FAILURE(Starten());
  ASSERT_NO_FATAL_FAILURE(ErsteSaetzeAbwarten());
  StoppenUndVergleichen();
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

// The start went on without DB99.DBW0, as the controller lacks DB99 (Yes to 9121): the recording
// leaves it out in every cycle-exact mode. The generated code opens no DB99 (a real controller
// would stop at it unless its program has OB121), the other signals record every cycle, the left-out
// one gets no samples instead of made-up zeros, and the controller's program is as before at the end.
class ZyklusgenauOhneBaustein : public ZyklusgenauLauf, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  static constexpr std::uint32_t kDb99 = 1;  // the left-out signal's window index
  static constexpr std::array<std::uint32_t, 3> kAndere = {0, 2, 3};  // MW0, MB2, M3.0
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Einrichten(aufzeichnungstest::kZugaenge[0])); }
  // MW0, DB99.DBW0, MB2 and M3.0, the second left out by the start: the signals behind it move up
  // one place in the records.
  void FensterOhneDb99Vorbereiten() {
    const std::string fo = Projekt() + "Fenster 1/";
    auto vorlage = aufzeichnungstest::FensterMitSignalen(fo, {"MW0", "MB2", "M3.0"}, 77);
    std::string dbIni;
    {
      signale::FensterDaten schreiber(fo);
      signale::GraphClass k(false, &schreiber, false, false, false, false, 15, "DBW0", 99, 3u, 255, 77);
      k.DBNr = 99;
      k.IniSpeichern();
      dbIni = k.IniPfad();
    }
    fenster_ = std::make_unique<ModusFenster>(fo, GetParam());
    std::vector<std::pair<std::string, std::string>> kurven;
    for (std::uint32_t i = 0; i < vorlage->Daten().KurvenAnzahl(); ++i) {
      kurven.emplace_back(vorlage->Daten().Kurve(i)->Operand, vorlage->Daten().Kurve(i)->IniPfad());
    }
    kurven.insert(kurven.begin() + 1, {"DBW0", dbIni});
    for (const auto& [operand, ini] : kurven) {
      auto k = std::make_unique<signale::GraphClass>(true, &fenster_->Daten(), false, false, false, false, 15, operand,
                                                     0, 0, 0, 0);
      ASSERT_TRUE(k->IniLaden(ini)) << ini;
      fenster_->Daten().KurveHinzufuegen(std::move(k));
    }
    ASSERT_EQ(fenster_->Daten().Kurve(kDb99)->DBNr, 99u);
    for (std::uint32_t i = 0; i < 4; ++i) {
      ASSERT_EQ(signale::KennungBitBreite(fenster_->Daten().Kurve(i)->Kennung), i <= 1 ? 16 : i == 2 ? 8 : 1)
          << fenster_->Daten().Kurve(i)->Operand;
    }
    ASSERT_TRUE(AufzeichnungVorbereiten(*fenster_, true, {kDb99})) << testing::PrintToString(seam_.Nummern());
  }
  // Every code block the preparation loaded, besides OB1: none opens DB99.
  void KeinZugriffAufDb99() {
    plc::VerbindungClass& v = Direkt();
    std::vector<std::pair<std::uint8_t, std::uint16_t>> code;
    for (const auto& b : Bausteine(v)) {
      if (b.first != 0x0A && std::find(vorherListe_.begin(), vorherListe_.end(), b) == vorherListe_.end()) code.push_back(b);
    }
    code.push_back({0x08, 1});
    ASSERT_GT(code.size(), 1u) << "the preparation loaded code blocks";
    for (const auto& [typ, nr] : code) {
      Mc7Block b(aufzeichnung::kOB1UploadMax);
      std::uint32_t laenge = 0;
      ASSERT_TRUE(v.BausteinEmpfangen(typ, nr, b.data(), static_cast<std::uint32_t>(b.size()), &laenge));
      b.resize(laenge);
      ASSERT_GE(b.size(), kMc7Kopf + Mc7Codelaenge(b));
      const std::uint8_t* c = b.data() + kMc7Kopf;
      for (const testhilfe::Mc7Anweisung& a : testhilfe::Mc7Disassemblieren(c, Mc7Codelaenge(b), false)) {
        const auto wort = [&](std::size_t i) { return static_cast<std::uint16_t>(c[2 * i] << 8 | c[2 * i + 1]); };
        const std::uint16_t w = wort(a.wort);
        const bool auf99 = w == 0x2063 || (w == 0xFB78 && a.wort + 1 < Mc7Codelaenge(b) / 2u && wort(a.wort + 1) == 99);
        EXPECT_FALSE(auf99) << "block type " << int{typ} << " number " << nr << " word " << a.wort << ": " << a.text;
      }
    }
    v.VerbindungAbbauen();  // done with this connection
  }
  std::uint64_t Db99Saetze() {
    {
      auto l = fenster_->Daten().Sperren();
      EXPECT_EQ(fenster_->Daten().Kurve(kDb99)->AnzeigeAnzahl(), 0u);
    }
    signale::GraLeser l(fenster_->Daten().Kurve(kDb99)->GraPfad());
    return l.SatzAnzahl();
  }
};

TEST_P(ZyklusgenauOhneBaustein, LaesstDenOperandenAusUndNimmtDieAnderenAuf) {
  const std::uint32_t modus = GetParam();
  ASSERT_NO_FATAL_FAILURE(FensterOhneDb99Vorbereiten());
  signale::KurvenfensterEinstellungen e = KleineRinge();
  e.iSizeRingSpeicherOffline = 140;  // 10 records of MW0, MB2 and M3.0 (14 bytes)
  e.RingSpeicherDB.assign(2, 0);
  auto p = Vorbereiten(GetParam(), e);
  ASSERT_TRUE(p);
  plc::VerbindungClass& v = *Aufzeichnung::Instanz().verbindungen.front();
  v.VerbindungAbbauen();
  ASSERT_NO_FATAL_FAILURE(KeinZugriffAufDb99());
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  if (modus == ModusOfflineAufzeichnung) {
    ASSERT_TRUE(OfflineAufzeichnungStarten(v, *p, fenster_->CrvPfad(), Projekt() + "Projekt.prj"));
    ASSERT_GT(prozess_.Zyklen(15), 0u);
    ASSERT_EQ(OfflineAbholen(v, *p), OfflineAbholErgebnis::Vollstaendig);
    WerteFolgenDemZaehler(15, kAndere);
    ASSERT_TRUE(OriginalProgrammWiederherstellen(v, Projekt(), true, false, false));
    v.VerbindungAbbauen();
    ProgrammWieVorher();
  } else {
    ZyklusgenauLaufzeitUebernehmen(*p, modus, Projekt());
    AufzeichnungStarten(*fenster_, thread_);
    if (modus == ModusZyklusgenauPermanent) {
      // 16 + 8 + 1 bits, padded to 32: (800 - 80) / 32 = 22 samples per data block.
      ASSERT_EQ(p->MesswerteProDB(), 22u);
      for (int block = 1; block <= 2; ++block) {
        ASSERT_GT(prozess_.Zyklen(22), 0u);
        ASSERT_TRUE(WartenBis(22u * block)) << "block " << block;
      }
    } else {
      ASSERT_NO_FATAL_FAILURE(ErstenSatzAbwarten());
      const std::size_t vorher = Gespeichert();
      ASSERT_GT(prozess_.Zyklen(10), 0u);
      ASSERT_TRUE(WartenBis(vorher + 10));
    }
    StoppenUndVergleichen();
    WerteFolgenDemZaehler(modus == ModusZyklusgenauPermanent ? 44 : 11, kAndere);
  }
  EXPECT_EQ(Db99Saetze(), 0u);
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  // The error protocol names the left-out operand once, as recorded without samples.
  const std::string zeile = core::SprachTextF(9073, std::string("DB99.DBW0"));
  const std::size_t stelle = protokoll.find(zeile);
  EXPECT_NE(stelle, std::string::npos) << protokoll;
  EXPECT_EQ(protokoll.find(zeile, stelle + 1), std::string::npos) << protokoll;
  EXPECT_EQ(protokoll.find("Operands left out of the read cycle"), std::string::npos) << protokoll;
}

INSTANTIATE_TEST_SUITE_P(Modi, ZyklusgenauOhneBaustein,
                         ::testing::Values(ModusZyklusgenauPermanent, ModusZyklusgenauDynamisch,
                                           ModusOfflineAufzeichnung),
                         [](const ::testing::TestParamInfo<std::uint32_t>& i) {
                           return i.param == ModusZyklusgenauPermanent  ? std::string("Permanent")
                                  : i.param == ModusZyklusgenauDynamisch ? std::string("Dynamisch")
                                                                         : std::string("Offline");
                         });

// The line stays away longer than the ring holds (mode 2): the controller writes 100 records into
// its ring of 71 places, one of which always holds the invalid record where the next one goes, and
// so writes over the first 30 of them. Once the line is back the reader takes the 70 the ring
// still holds, oldest first, and records on; the 30 written over count as overflow, and the last
// sample before the break carries the gap's mark once.
class ZyklusgenauRingUeberrundet : public ZyklusgenauLeitungWeg {};

TEST_P(ZyklusgenauRingUeberrundet, NimmtDieSaetzeDesRingsInZeitfolgeAufUndZaehltDieUeberschriebenen) {
  ASSERT_NO_FATAL_FAILURE(Starten());
  ASSERT_NO_FATAL_FAILURE(ErsteSaetzeAbwarten());
  const std::size_t erste = Gespeichert();
  ASSERT_GT(prozess_.Zyklen(10), 0u);
  ASSERT_TRUE(WartenBis(erste + 10));
  const std::size_t vorher = Gespeichert();
  ASSERT_TRUE(LeitungSetzen(false));
  ASSERT_GT(prozess_.Zyklen(100), 0u);
  ASSERT_TRUE(VersucheAbwarten(3));
  EXPECT_EQ(Gespeichert(), vorher);
  ASSERT_TRUE(LeitungSetzen(true));
  ASSERT_TRUE(WartenBis(vorher + 70)) << Gespeichert() - vorher << " stored after the break, overflow "
                                      << Aufzeichnung::Instanz().laufzeit.ueberlaeufe.load();
  ASSERT_GT(prozess_.Zyklen(5), 0u);
  const std::size_t gesamt = vorher + 75;
  ASSERT_TRUE(WartenBis(gesamt));
  EXPECT_EQ(Haupt().stopCode->load(), StopKeiner);
  EXPECT_EQ(Aufzeichnung::Instanz().laufzeit.ueberlaeufe.load(), 30);
  StoppenUndVergleichen();
  EXPECT_EQ(Gespeichert(), gesamt);
  // MW0 counts the cycles: one more from sample to sample, but 31 more over the break; no sample
  // earlier than the one before it (the single-stepped controller runs several cycles in one
  // millisecond); MB2 and M3.0 follow MW0.
  const std::vector<std::vector<signale::GraSatz>> saetze = Saetze();
  const std::vector<signale::GraSatz>&mw = saetze[0], &mb = saetze[1], &m = saetze[2];
  ASSERT_EQ(mw.size(), gesamt);
  ASSERT_EQ(mb.size(), gesamt);
  ASSERT_EQ(m.size(), gesamt);
  for (std::size_t i = 0; i < gesamt; ++i) {
    if (i > 0) {
      EXPECT_EQ(mw[i].wert, (mw[i - 1].wert + (i == vorher ? 31 : 1)) & 0xFFFF) << "sample " << i;
      EXPECT_LE(std::uint64_t{mw[i - 1].sekunden} * 1000 + mw[i - 1].millisekunden,
                std::uint64_t{mw[i].sekunden} * 1000 + mw[i].millisekunden)
          << "sample " << i;
    }
    EXPECT_EQ(mb[i].wert, mw[i].wert & 0xFF) << "sample " << i;
    EXPECT_EQ(m[i].wert, mw[i].wert & 1) << "sample " << i;
  }
  const std::vector<std::uint16_t> marken = Marken(gesamt);
  for (std::size_t i = 0; i < gesamt; ++i) {
    EXPECT_EQ(marken[i], i + 1 == vorher ? signale::kMarkeLuecke : signale::kMarkeKeine) << "sample " << i;
  }
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
}

INSTANTIATE_TEST_SUITE_P(Zugaenge, ZyklusgenauRingUeberrundet,
                         ::testing::Values(Unterbrechung{aufzeichnungstest::kZugaenge[0], ModusZyklusgenauDynamisch},
                                           Unterbrechung{aufzeichnungstest::kZugaenge[1], ModusZyklusgenauDynamisch},
                                           Unterbrechung{aufzeichnungstest::kZugaenge[2], ModusZyklusgenauDynamisch}),
                         UnterbrechungName);

INSTANTIATE_TEST_SUITE_P(
    Zugaenge, ZyklusgenauLeitungWeg,
    ::testing::Values(Unterbrechung{aufzeichnungstest::kZugaenge[0], ModusZyklusgenauPermanent},
                      Unterbrechung{aufzeichnungstest::kZugaenge[0], ModusZyklusgenauDynamisch},
                      Unterbrechung{aufzeichnungstest::kZugaenge[1], ModusZyklusgenauPermanent},
                      Unterbrechung{aufzeichnungstest::kZugaenge[1], ModusZyklusgenauDynamisch},
                      Unterbrechung{aufzeichnungstest::kZugaenge[2], ModusZyklusgenauPermanent},
                      Unterbrechung{aufzeichnungstest::kZugaenge[2], ModusZyklusgenauDynamisch}),
    UnterbrechungName);

// The line pulled in the middle of an offline fetch, after its first good read: the fetch stops
// at the block it could not read, keeps what it stored with its resume place, and keeps the marks
// (the controller cannot be asked whether it still runs the recording). With the line back, the
// next fetch reads the rest: every record once, in the controller's order; the controller's
// program then goes back.
class OfflineLeitungWeg : public ZyklusgenauLeitungWeg {};

TEST_P(OfflineLeitungWeg, AbholenHaeltDieMarkenUndDerNaechsteHoltDenRest) {
  ASSERT_NO_FATAL_FAILURE(OfflineStarten());
  plc::VerbindungClass& v = Verbindung();
  const std::string crv = fenster_->CrvPfad();
  ASSERT_GT(prozess_.Zyklen(15), 0u);

  bool gezogen = false;
  const OfflineAbholErgebnis ab = OfflineAbholen(v, *offline_, [&](std::uint32_t n) {
    if (n >= 1 && !gezogen) gezogen = LeitungSetzen(false);
  });
  ASSERT_TRUE(gezogen);
  EXPECT_EQ(ab, OfflineAbholErgebnis::Unterbrochen);
  EXPECT_FALSE(OfflineMarkenOhneAufzeichnungLoeschen(v, crv));
  EXPECT_TRUE(OfflineAufzeichnungLesen(crv).aktiv);
  const std::optional<std::uint32_t> teil = AbholSaetzeLesen(crv);
  ASSERT_TRUE(teil.has_value());
  EXPECT_EQ(*teil, 10u) << "the first ring block (one read) stored, the second not read";
  v.VerbindungAbbauen();

  ASSERT_TRUE(LeitungSetzen(true));
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  ASSERT_EQ(OfflineAbholen(v, *offline_), OfflineAbholErgebnis::Vollstaendig);
  WerteFolgenDemZaehler(15);
  ASSERT_TRUE(OriginalProgrammWiederherstellen(v, Projekt(), true, false, false));
  v.VerbindungAbbauen();
  ProgrammWieVorher();
}

INSTANTIATE_TEST_SUITE_P(
    Zugaenge, OfflineLeitungWeg,
    ::testing::Values(Unterbrechung{aufzeichnungstest::kZugaenge[0], ModusOfflineAufzeichnung},
                      Unterbrechung{aufzeichnungstest::kZugaenge[1], ModusOfflineAufzeichnung},
                      Unterbrechung{aufzeichnungstest::kZugaenge[2], ModusOfflineAufzeichnung}),
    [](const ::testing::TestParamInfo<Unterbrechung>& i) { return std::string(i.param.zugang.name); });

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

class ZyklusgenauStoppUeberDenPcAdapter : public ZyklusgenauLauf, public ::testing::WithParamInterface<StoppFall> {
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
    auto p = Vorbereiten(fall.modus, KleineRinge());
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
