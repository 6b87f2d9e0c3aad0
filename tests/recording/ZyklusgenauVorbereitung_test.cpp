// The controller preparation of the cycle-exact recordings against the test controller (a process
// of its own on loopback, reached through an Ethernet connection object) with small template
// blocks compiled here: blocks and numbers chosen, the rollback of exactly what was loaded when a
// load fails, the restore that leaves the controller's program byte-identical, the refusals that
// come before the controller is touched; and against the Snap7 server, which keeps no blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../platform/Snap7Peer.h"
#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "Bedingungen.h"
#include "GraDatei.h"
#include "KomuThread.h"
#include "TestFenster.h"
#include "Verbindungen.h"
#include "MpiV2.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "VerbindungClass.h"
#include "ZyklusgenauVorbereitung.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "Ueberspringen.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
using aufzeichnungstest::DatenbausteinDatei;
using aufzeichnungstest::Uebersetzen;
using Liste = aufzeichnungstest::BausteinListe;

// ---- Pure rules -----------------------------------------------------------------------------------

TEST(ZyklusgenauNummern, FreieFCsNachRollenUndBreiten) {
  // Free 5, 7, 8 from 5 on; bit and 32-bit signals only.
  ZyklusgenauBausteinnummern n;
  SignalBreiten b;
  b.bits = b.b32 = true;
  ASSERT_TRUE(FreieFCsVergeben({6, 9}, 5, 512, b, n));
  EXPECT_EQ(n.mainFc, 5);
  EXPECT_EQ(n.boolFc, 7);
  EXPECT_EQ(n.dwordFc, 8);
  EXPECT_EQ(n.byteFc, 0);
  EXPECT_EQ(n.wordFc, 0);
  // The bound itself is not a free number.
  EXPECT_FALSE(FreieFCsVergeben({}, 510, 512, b, n));
  EXPECT_TRUE(FreieFCsVergeben({}, 509, 512, b, n));
}

TEST(ZyklusgenauNummern, FreieDBsJeModus) {
  const std::set<std::uint16_t> vorhanden = {42};
  ZyklusgenauBausteinnummern n;
  n.ringDbs.assign(3, 0);
  // Permanent: the data DBs first, then VARS.
  ASSERT_TRUE(FreieDBsVergeben(ModusZyklusgenauPermanent, vorhanden, 40, 1000, n));
  EXPECT_EQ(n.ringDbs, (std::vector<std::uint16_t>{40, 41, 43}));
  EXPECT_EQ(n.varsDb, 44);
  // Dynamic: VARS, then the buffer.
  ASSERT_TRUE(FreieDBsVergeben(ModusZyklusgenauDynamisch, vorhanden, 41, 1000, n));
  EXPECT_EQ(n.varsDb, 41);
  EXPECT_EQ(n.pufferDb, 43);
  // Offline: VARS, then every ring DB; too few numbers below the bound: refused.
  n.ringDbs.assign(2, 0);
  ASSERT_TRUE(FreieDBsVergeben(ModusOfflineAufzeichnung, vorhanden, 40, 1000, n));
  EXPECT_EQ(n.varsDb, 40);
  EXPECT_EQ(n.ringDbs, (std::vector<std::uint16_t>{41, 43}));
  EXPECT_FALSE(FreieDBsVergeben(ModusOfflineAufzeichnung, vorhanden, 40, 43, n));
}

TEST(ZyklusgenauRing, GroesseInGanzenSaetzenUndGrenzen) {
  EXPECT_EQ(RingBytesBerechnen(1000, 13), 988u);  // 76 records
  EXPECT_EQ(RingBytesBerechnen(1000, 21), 988u);  // 47 records = 987, made even
  struct Fall {
    std::uint32_t ring, satz;
    int text;
  };
  for (const Fall& f : {Fall{1000, 150, 0}, Fall{1000, 151, 9170}, Fall{12, 12, 0}, Fall{11, 12, 9171},
                        Fall{100, 12, 0}}) {
    EXPECT_EQ(RingGroessePruefen(f.ring, f.satz), f.text) << f.ring << " " << f.satz;
  }
}

// ---- Against the test controller ------------------------------------------------------------------

const char* kOB1 = "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n";
// A MAIN template: the VARS reference, the start bit, the two placeholders.
const char* kMain =
    "FUNCTION FC1\nVAR_TEMP\n t : ARRAY[1..24] OF BYTE\nEND_VAR\nBEGIN\n"
    "BLD 177\nAUF DB 1\nBLD 178\nUN DBX 16.0\nBEB\n"
    "NOP 0\nNOP 0\nNOP 0\nNOP 1\n"
    "BLD 177\nAUF DB 1\nBLD 178\n"
    "NOP 0\nNOP 0\nNOP 1\nNOP 1\n"
    "END_FUNCTION\n";
std::string BreitenFC(int n) {
  return "FUNCTION FC" + std::to_string(n) + "\nBEGIN\nBLD 177\nAUF DB 1\nBLD 178\nL DBW 118\nL 1\n+I\nT DBW 118\nEND_FUNCTION\n";
}

class VorbereitungTest : public aufzeichnungstest::SteuerungsprozessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten("zgvorb", false));
    for (const char* o : {"projekt", "MC7", "MC7_2", "mc7_off"}) fs::create_directories(ordner_ / o);
    ASSERT_TRUE(v_->VerbindungAufbauen(true, true, 1));
    Schreiben(ordner_ / "OB1.MC7", Uebersetzen(kOB1));
    ASSERT_TRUE(v_->BausteinInAGUebertragen((ordner_ / "OB1.MC7").string()));
    // The templates of every mode.
    Mc7Block vars = DatenbausteinDatei(1, 140);
    std::fill(vars.begin() + 36, vars.begin() + 36 + 140, 0);
    Mc7PruefsummeSetzen(vars, true);
    Mc7Block puffer = DatenbausteinDatei(2, 10);
    for (const char* o : {"MC7", "mc7_off"}) {
      Schreiben(ordner_ / o / "FC1.MC7", Uebersetzen(kMain));
      for (int n : {2, 3, 4, 5}) Schreiben(ordner_ / o / ("FC" + std::to_string(n) + ".MC7"), Uebersetzen(BreitenFC(n)));
      Schreiben(ordner_ / o / "DB1.MC7", vars);
      Schreiben(ordner_ / o / "DB2.MC7", puffer);
    }
    Schreiben(ordner_ / "MC7_2" / "FC1.MC7", Uebersetzen(kMain));
    Schreiben(ordner_ / "MC7_2" / "DB1.MC7", vars);
    Schreiben(ordner_ / "MC7_2" / "DB10.MC7", puffer);
    vorherOB1_ = OB1();
    vorherListe_ = Bausteine();
  }
  static void Schreiben(const fs::path& p, const Mc7Block& b) { ASSERT_TRUE(Mc7DateiSchreiben(p.string(), b)); }
  Mc7Block OB1() { return aufzeichnungstest::OB1Hochladen(*v_); }
  Liste Bausteine() { return aufzeichnungstest::BausteineAuflisten(*v_); }
  bool Gepatcht() {
    bool g = false;
    EXPECT_TRUE(IstOB1Gepatcht(v_.get(), &g, false));
    return g;
  }
  std::string Projekt() const { return (ordner_ / "projekt").string() + "/"; }
  bool SicherungDa() const { return fs::exists(MC7SicherungsPfad(Projekt())); }
  VorbereitungsAuftrag Auftrag(std::uint32_t modus) {
    VorbereitungsAuftrag a;
    a.modus = modus;
    a.verbindung = v_.get();
    a.projektOrdner = Projekt();
    a.fensterOrdner = Projekt() + "Fenster/";
    a.vorlagenOrdner = (ordner_ / (modus == 1 ? "MC7_2" : modus == 3 ? "mc7_off" : "MC7")).string();
    a.schnellStart = true;
    a.einstellungen.iFCSuchStart = 20;
    a.einstellungen.iDBSuchStart = 30;
    a.einstellungen.iAnzahlRingSpeicher = 2;
    a.einstellungen.RingSpeicherDB.assign(2, 0);
    a.signale = {{"E0.0", 1, 0, 0, 0}, {"MB2", 8, 2, 0, 0}};
    a.fortschritt = [this](const std::string& z) { zeilen_.push_back(z); };
    a.warten = [](std::uint32_t) {};
    return a;
  }
  // A block (FC21 or DB31) of the controller's own in the middle of the numbers searched.
  void EigenenBausteinLaden(const std::string& name, const Mc7Block& b) {
    Schreiben(ordner_ / (name + ".MC7"), b);
    ASSERT_TRUE(v_->BausteinInAGUebertragen((ordner_ / (name + ".MC7")).string()));
  }

  Mc7Block vorherOB1_;
  Liste vorherListe_;
  std::vector<std::string> zeilen_;
};

TEST_F(VorbereitungTest, DynamischLaedtFreieNummernUndWiederherstellenLaesstDasProgrammUnveraendert) {
  EigenenBausteinLaden("FC21", Uebersetzen(BreitenFC(21)));
  EigenenBausteinLaden("DB31", DatenbausteinDatei(31, 4));
  vorherListe_ = Bausteine();
  ZyklusgenauVorbereitung p(Auftrag(ModusZyklusgenauDynamisch));
  ASSERT_TRUE(p.Ausfuehren(nullptr)) << testing::PrintToString(seam_.Nummern());
  // MAIN 20, BOOL 22 and BYTE 23 around the controller's FC21; VARS 30 and the buffer 32.
  EXPECT_EQ(p.Nummern().mainFc, 20);
  EXPECT_EQ(p.Nummern().boolFc, 22);
  EXPECT_EQ(p.Nummern().byteFc, 23);
  EXPECT_EQ(p.Nummern().varsDb, 30);
  EXPECT_EQ(p.Nummern().pufferDb, 32);
  EXPECT_EQ(p.Einstellungen().iProtokollDB, 32u);
  EXPECT_EQ(p.RingBytes(), 996u);  // 83 records of 12 bytes
  EXPECT_EQ(p.RueckrollListe(), (std::vector<std::string>{"DB32", "FC22", "FC23", "DB30", "FC20"}));
  Liste erwartet = vorherListe_;
  erwartet.insert(erwartet.end(), {{0x0C, 20}, {0x0C, 22}, {0x0C, 23}, {0x0A, 30}, {0x0A, 32}});
  std::sort(erwartet.begin(), erwartet.end());
  EXPECT_EQ(Bausteine(), erwartet);
  EXPECT_TRUE(Gepatcht());
  EXPECT_TRUE(IstPatchSicherungVorhanden(Projekt()));
  EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;

  ASSERT_TRUE(OriginalProgrammWiederherstellen(*v_, Projekt(), true, false, true));
  EXPECT_EQ(OB1(), vorherOB1_);
  EXPECT_EQ(Bausteine(), vorherListe_);
  EXPECT_FALSE(SicherungDa());
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1180}));
}

TEST_F(VorbereitungTest, EinFehlerBeiJedemLadeschrittNimmtGenauDasGeladeneZurueck) {
  // Loads in order: buffer DB, BOOL, BYTE, VARS, MAIN, the patched OB1.
  for (int fehlerBei = 0; fehlerBei < 6; ++fehlerBei) {
    SCOPED_TRACE(fehlerBei);
    seam_.meldungen.clear();
    VorbereitungsAuftrag a = Auftrag(ModusZyklusgenauDynamisch);
    std::vector<std::string> geladen;
    int aufrufe = 0;
    a.laden = [&](const std::string& pfad) {
      if (aufrufe++ == fehlerBei) return false;
      const bool ok = v_->BausteinInAGUebertragen(pfad);
      if (ok) geladen.push_back(fs::path(pfad).filename().string());
      return ok;
    };
    ZyklusgenauVorbereitung p(std::move(a));
    EXPECT_FALSE(p.Ausfuehren(nullptr));
    EXPECT_TRUE(p.KommunikationsFehler());
    ASSERT_EQ(p.RueckrollListe().size(), static_cast<std::size_t>(std::min(fehlerBei, 5)));
    for (std::size_t i = 0; i < p.RueckrollListe().size(); ++i) EXPECT_EQ(p.RueckrollListe()[i] + ".MC7", geladen[i]);
    EXPECT_EQ(Bausteine().size(), vorherListe_.size() + p.RueckrollListe().size());
    ASSERT_TRUE(p.Zurueckrollen());
    EXPECT_TRUE(p.RueckrollListe().empty());
    EXPECT_EQ(Bausteine(), vorherListe_);
    EXPECT_EQ(OB1(), vorherOB1_);
    EXPECT_FALSE(SicherungDa());
    EXPECT_TRUE(seam_.meldungen.empty());
  }
}

// The program asked to end (SIGTERM) at each step of a run of every mode: during the checks, at the
// confirmation, after each block loaded, and after the patched OB1: nothing more is loaded or
// started, the list and the error protocol say why once, and the rollback leaves the controller
// with its own OB1 and none of the run's blocks, and no backup folder (no "OB1.MC7.new") behind.
TEST_F(VorbereitungTest, ProgrammendeInJedemSchrittLaedtNichtsMehrUndNimmtAllesZurueck) {
  struct EndeZuruecksetzen {
    ~EndeZuruecksetzen() { core::ProgrammEndeZuruecksetzen(); }
  } zuruecksetzen;
  // Loads per mode: 1 two data DBs, VARS, MAIN, OB1; 2 buffer, BOOL, BYTE, VARS, MAIN, OB1; 3 two
  // ring DBs, BOOL, BYTE, VARS, MAIN, OB1.
  const std::map<std::uint32_t, int> ladungen = {
      {ModusZyklusgenauPermanent, 5}, {ModusZyklusgenauDynamisch, 6}, {ModusOfflineAufzeichnung, 7}};
  constexpr int kPruefen = -2, kBestaetigung = -1;
  const std::string ende = core::SprachText(9074);
  for (const auto& [modus, anzahl] : ladungen) {
    for (int schritt = kPruefen; schritt <= anzahl; ++schritt) {
      if (schritt == 0) continue;
      SCOPED_TRACE("mode " + std::to_string(modus) + ", step " + std::to_string(schritt));
      core::ProgrammEndeZuruecksetzen();
      zeilen_.clear();
      VorbereitungsAuftrag a = Auftrag(modus);
      a.schnellStart = schritt != kBestaetigung;
      const auto fortschritt = a.fortschritt;
      a.fortschritt = [&, fortschritt](const std::string& z) {
        // The checks have connected and go on to the state and the block list.
        if (schritt == kPruefen && z == core::SprachText(1494)) core::ProgrammEndeAnfordern();
        fortschritt(z);
      };
      int geladen = 0, nachDemEnde = 0;
      a.laden = [&](const std::string& pfad) {
        if (core::ProgrammEndeAngefordert()) ++nachDemEnde;
        const bool ok = v_->BausteinInAGUebertragen(pfad);
        if (++geladen == schritt) core::ProgrammEndeAnfordern();
        return ok;
      };
      ZyklusgenauVorbereitung p(std::move(a));
      EXPECT_FALSE(p.Ausfuehren([&](const ZyklusgenauVorbereitung&) {
        core::ProgrammEndeAnfordern();
        return true;
      }));
      EXPECT_EQ(nachDemEnde, 0);
      EXPECT_EQ(geladen, std::max(schritt, 0));
      EXPECT_EQ(std::count(zeilen_.begin(), zeilen_.end(), ende), 1) << testing::PrintToString(zeilen_);
      EXPECT_EQ(p.Grund(), ende);
      ASSERT_TRUE(p.Zurueckrollen()) << testing::PrintToString(seam_.Nummern());
      EXPECT_FALSE(p.HatGeladen());
      EXPECT_EQ(OB1(), vorherOB1_);
      EXPECT_EQ(Bausteine(), vorherListe_);
      EXPECT_FALSE(SicherungDa());
      EXPECT_TRUE(seam_.meldungen.empty()) << seam_.meldungen.front().text;
    }
  }
}

TEST_F(VorbereitungTest, EineMisslungeneLoeschungBeimZuruecknehmenBleibtStehen) {
  VorbereitungsAuftrag a = Auftrag(ModusZyklusgenauDynamisch);
  int aufrufe = 0;
  a.laden = [&](const std::string& pfad) { return aufrufe++ < 3 && v_->BausteinInAGUebertragen(pfad); };
  ZyklusgenauVorbereitung p(std::move(a));
  EXPECT_FALSE(p.Ausfuehren(nullptr));
  ASSERT_EQ(p.RueckrollListe().size(), 3u);
  // The controller is gone: nothing can be deleted, the list and the backup folder stay.
  prozess_.Beenden();
  EXPECT_FALSE(p.Zurueckrollen());
  EXPECT_EQ(p.RueckrollListe().size(), 3u);
  ASSERT_FALSE(seam_.Nummern().empty());
  EXPECT_EQ(seam_.Nummern().back(), 1637);
  EXPECT_TRUE(SicherungDa());
}

TEST_F(VorbereitungTest, PermanentLaedtDatenbausteineVorVarsUndStelltWiederHer) {
  ZyklusgenauVorbereitung p(Auftrag(ModusZyklusgenauPermanent));
  ASSERT_TRUE(p.Ausfuehren(nullptr)) << testing::PrintToString(seam_.Nummern());
  EXPECT_EQ(p.Nummern().ringDbs, (std::vector<std::uint16_t>{30, 31}));
  EXPECT_EQ(p.Nummern().varsDb, 32);
  EXPECT_EQ(p.Nummern().mainFc, 20);
  EXPECT_EQ(p.RueckrollListe(), (std::vector<std::string>{"DB30", "DB31", "DB32", "FC20"}));
  // The data DBs as large as set, zero; VARS with the samples per data DB and the numbers.
  std::uint32_t laenge = 0;
  ASSERT_TRUE(v_->BausteinLaengeLesen(&laenge, "DB30"));
  EXPECT_EQ(laenge, 1000u);
  std::uint8_t vars[22] = {};
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v_->Handle(), 0, 22, vars, 32, &status), 0);
  // 1000 data bytes, 9 bits per sample padded to 16: (8000 - 80) / 16 = 495.
  EXPECT_EQ(p.MesswerteProDB(), 495u);
  EXPECT_EQ(vars[8] << 8 | vars[9], 495);
  EXPECT_EQ(vars[14] << 8 | vars[15], 2);
  EXPECT_EQ(vars[16] << 8 | vars[17], 30);
  EXPECT_EQ(vars[18] << 8 | vars[19], 31);
  EXPECT_TRUE(Gepatcht());
  ASSERT_TRUE(OriginalProgrammWiederherstellen(*v_, Projekt(), true, false, false));
  EXPECT_EQ(OB1(), vorherOB1_);
  EXPECT_EQ(Bausteine(), vorherListe_);
}

TEST_F(VorbereitungTest, OfflineLaedtJedenRingbaustein) {
  VorbereitungsAuftrag a = Auftrag(ModusOfflineAufzeichnung);
  a.einstellungen.iSizeRingSpeicherOffline = 600;
  ZyklusgenauVorbereitung p(std::move(a));
  ASSERT_TRUE(p.Ausfuehren(nullptr)) << testing::PrintToString(seam_.Nummern());
  EXPECT_EQ(p.Nummern().varsDb, 30);
  EXPECT_EQ(p.Nummern().ringDbs, (std::vector<std::uint16_t>{31, 32}));
  EXPECT_EQ(p.Einstellungen().RingSpeicherDB, (std::vector<std::uint32_t>{31, 32}));
  EXPECT_EQ(p.RueckrollListe(), (std::vector<std::string>{"DB31", "DB32", "FC21", "FC22", "DB30", "FC20"}));
  // VARS: the first ring DB at 4, the second at 72.
  std::uint8_t vars[74] = {};
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v_->Handle(), 0, 74, vars, 30, &status), 0);
  EXPECT_EQ(vars[4] << 8 | vars[5], 31);
  EXPECT_EQ(vars[72] << 8 | vars[73], 32);
  ASSERT_TRUE(OriginalProgrammWiederherstellen(*v_, Projekt(), false, false, false));
  EXPECT_EQ(Bausteine(), vorherListe_);
}

TEST_F(VorbereitungTest, VerweigerungenVorDemErstenZugriff) {
  struct Fall {
    std::uint32_t modus;
    std::vector<Mc7Signal> signale;
    std::uint32_t datenDBs;
    int text;
  };
  const std::vector<Fall> faelle = {
      {ModusOfflineAufzeichnung, {{"T5", 16, 5, 0, 0}}, 2, 1639},
      {ModusZyklusgenauDynamisch, {{"Z3", 16, 3, 0, 0}}, 2, 1639},
      {ModusZyklusgenauPermanent, {{"MB2", 8, 2, 0, 0}}, 0, 9173},
      // 36 double words: a record of 154 bytes does not fit one ring read.
      {ModusZyklusgenauDynamisch, std::vector<Mc7Signal>(36, Mc7Signal{"MD0", 32, 0, 0, 0}), 2, 9170},
  };
  for (const Fall& f : faelle) {
    seam_.meldungen.clear();
    VorbereitungsAuftrag a = Auftrag(f.modus);
    a.signale = f.signale;
    a.einstellungen.iAnzahlRingSpeicher = f.datenDBs;
    ZyklusgenauVorbereitung p(std::move(a));
    EXPECT_FALSE(p.Ausfuehren(nullptr));
    EXPECT_EQ(seam_.Nummern(), (std::vector<int>{f.text}));
    EXPECT_TRUE(zeilen_.empty());
  }
  // A ring setting below one record.
  seam_.meldungen.clear();
  VorbereitungsAuftrag a = Auftrag(ModusZyklusgenauDynamisch);
  a.einstellungen.RingSpeicherSize = 11;
  EXPECT_FALSE(ZyklusgenauVorbereitung(std::move(a)).Ausfuehren(nullptr));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{9171}));
  EXPECT_EQ(Bausteine(), vorherListe_);
}

// With the start condition on, a refused condition of the window ends the preparation with its
// own message and then 9311 (the conditions refuse the start), never 1157, which says that the
// trigger settings could not be read; nothing stays in the controller.
TEST_F(VorbereitungTest, EineVerweigerteBedingungNenntDieBedingungenNichtDieTriggerEinstellungen) {
  const std::string fensterOrdner = Projekt() + "Fenster/";
  auto f = aufzeichnungstest::FensterMitSignalen(fensterOrdner, {"MB2"}, 1);
  testhilfe::DateiSchreiben(fensterOrdner + "Kurvenfenster.crv", "[INIT]\nInterval=20\n[Trigger]\nStartB=1\n");
  ASSERT_TRUE(BedingungSpeichern(fensterOrdner, 10, {"U E 0.0"}));
  VorbereitungsAuftrag a = Auftrag(ModusZyklusgenauDynamisch);
  a.trigger.startB = true;
  a.bedingungenPruefen = [&f](TriggerEinstellungen& t, int& verweigerung) {
    return BedingungenLadenUndPruefen(*f, t, &verweigerung);
  };
  ZyklusgenauVorbereitung p(std::move(a));
  EXPECT_FALSE(p.Ausfuehren(nullptr));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1222, 9311}));
  EXPECT_EQ(Bausteine(), vorherListe_);
  EXPECT_FALSE(Gepatcht());
}

TEST_F(VorbereitungTest, GepatchtesOB1OhneSicherungWirdWederGesichertNochAlsWiederhergestelltGemeldet) {
  // An OB1 that calls FC20 with the markers, and no backup folder.
  const std::string ob1 = (ordner_ / "OB1.MC7").string();
  ASSERT_TRUE(OB1Patchen(ob1, 20));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(ob1 + ".new"));
  ASSERT_TRUE(Gepatcht());
  const Mc7Block gepatcht = OB1();
  const Liste liste = Bausteine();

  EXPECT_FALSE(OriginalProgrammWiederherstellen(*v_, Projekt(), false, false, true));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1670, 9175, 1179}));
  seam_.meldungen.clear();
  ZyklusgenauVorbereitung p(Auftrag(ModusZyklusgenauDynamisch));
  EXPECT_FALSE(p.Ausfuehren(nullptr));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1670, 9175, 1179}));
  EXPECT_EQ(OB1(), gepatcht);
  EXPECT_EQ(Bausteine(), liste);
  EXPECT_FALSE(IstPatchSicherungVorhanden(Projekt()));
}

TEST_F(VorbereitungTest, EinGepatchtesOB1WirdZuerstWiederhergestellt) {
  ZyklusgenauVorbereitung erste(Auftrag(ModusZyklusgenauDynamisch));
  ASSERT_TRUE(erste.Ausfuehren(nullptr));
  // A second preparation puts the first one's blocks back first and patches the original OB1.
  ZyklusgenauVorbereitung zweite(Auftrag(ModusZyklusgenauDynamisch));
  ASSERT_TRUE(zweite.Ausfuehren(nullptr)) << testing::PrintToString(seam_.Nummern());
  EXPECT_EQ(zweite.Nummern().mainFc, 20);
  Mc7Block gesichert;
  ASSERT_TRUE(Mc7DateiLesen(MC7SicherungsPfad(Projekt()) + "OB1.MC7", kMc7VorlageDbMax, &gesichert));
  EXPECT_EQ(gesichert, vorherOB1_);
  ASSERT_TRUE(OriginalProgrammWiederherstellen(*v_, Projekt(), true, false, false));
  EXPECT_EQ(OB1(), vorherOB1_);
  EXPECT_EQ(Bausteine(), vorherListe_);
}

// ---- Against the Snap7 server -------------------------------------------------------------------------

TEST(ZyklusgenauSnap7, DieVorbereitungEndetBeimErstenVerweigertenSchrittMitDessenText) {
  if (!s7test::PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN("tests/peers/node_modules not installed");
  testhilfe::TestUmgebung umgebung;
  testhilfe::SkriptSeam seam;
  const std::string ip = s7test::EigeneAdresse();
  const std::uint16_t port = s7test::FreierPort(ip);
  s7test::KnotenProzess server;
  ASSERT_TRUE(s7test::Snap7ServerStarten(server, ip, port));
  plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Snap7", plc::WegS7Ethernet);
  satz.ipAdresse = ip;
  satz.slot = 2;
  plc::VerbindungClass v;
  v.InstanzAnlegen(&satz);
  platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port);
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  const fs::path projekt = fs::temp_directory_path() / ("zgsnap7_" + std::to_string(::getpid()));
  VorbereitungsAuftrag a;
  a.modus = ModusZyklusgenauDynamisch;
  a.verbindung = &v;
  a.projektOrdner = projekt.string() + "/";
  a.schnellStart = true;
  a.signale = {{"MB2", 8, 2, 0, 0}};
  ZyklusgenauVorbereitung p(std::move(a));
  EXPECT_FALSE(p.Ausfuehren(nullptr));
  EXPECT_TRUE(p.RueckrollListe().empty());
  EXPECT_TRUE(p.Zurueckrollen());
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1587}));  // the upload of OB1, as the connection reports it
  EXPECT_FALSE(fs::exists(projekt));
  v.VerbindungAbbauen();
}

// ---- The permanent mode's read cycle against the test controller ------------------------------------

// A signal window recording in the permanent mode.
class PermanentFenster : public aufzeichnungstest::TestFenster {
 public:
  using TestFenster::TestFenster;
  std::uint32_t Modus() const override { return ModusZyklusgenauPermanent; }
};

// The test plays the controller's part: it fills a data block, sets its ready flag and checks that
// the read cycle took the samples, acknowledged the block and cleared the control byte at the stop.
TEST_F(VorbereitungTest, PermanentLesezyklusHoltVolleDatenbausteineUndQuittiert) {
  aufzeichnungstest::VerbindungenVorbereiten();
  plc::VerbindungsDaten* satz = aufzeichnungstest::VerbindungAnlegen(plc::WegS7Ethernet, 77);
  ASSERT_NE(satz, nullptr);
  satz->slot = 2;
  const std::uint16_t port = prozess_.Port();
  Haken().verbindungAngelegt = [port](plc::VerbindungClass& v) { platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port); };
  // Data DB 40: three samples of MW20 (first in packing order) and MB10, ready, no overflow.
  Mc7Block daten = DatenbausteinDatei(40, 20);
  std::fill(daten.begin() + 36, daten.begin() + 56, 0);
  const std::uint8_t saetze[] = {0x12, 0x34, 0x56, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0x80};
  daten[36 + 8] = 1;
  std::copy(std::begin(saetze), std::end(saetze), daten.begin() + 36 + 10);
  Mc7PruefsummeSetzen(daten, true);
  Schreiben(ordner_ / "DB40.MC7", daten);
  ASSERT_TRUE(v_->BausteinInAGUebertragen((ordner_ / "DB40.MC7").string()));
  Schreiben(ordner_ / "DB41.MC7", DatenbausteinDatei(41, 20));
  ASSERT_TRUE(v_->BausteinInAGUebertragen((ordner_ / "DB41.MC7").string()));

  const std::string fensterOrdner = Projekt() + "Fenster 1/";
  fs::create_directories(fensterOrdner);
  std::unique_ptr<aufzeichnungstest::TestFenster> f;
  {
    auto vorlage = aufzeichnungstest::FensterMitSignalen(fensterOrdner, {"MB10", "MW20"}, 77);
    f = std::make_unique<PermanentFenster>(fensterOrdner);
    for (std::uint32_t i = 0; i < vorlage->Daten().KurvenAnzahl(); ++i) {
      auto k = std::make_unique<signale::GraphClass>(true, &f->Daten(), false, false, false, false, 15,
                                                     vorlage->Daten().Kurve(i)->Operand, 0, 0, 0, 0);
      ASSERT_TRUE(k->IniLaden(vorlage->Daten().Kurve(i)->IniPfad()));
      f->Daten().KurveHinzufuegen(std::move(k));
    }
  }
  v_->VerbindungAbbauen();  // done with this connection
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true)) << testing::PrintToString(seam_.Nummern());
  AufzeichnungsLaufzeit& z = Aufzeichnung::Instanz().laufzeit;
  z.varsDb = 41;
  z.datenDbs = {40, 42};
  z.saetzeProBlock = 3;
  z.packReihenfolge = {1, 0};
  TKomuThread thread;
  AufzeichnungStarten(*f, thread);
  auto gespeichert = [&] {
    auto l = f->Daten().Sperren();
    return f->Daten().ErsteKurve()->AnzeigeAnzahl();
  };
  ASSERT_TRUE(testhilfe::WartenBis([&] { return gespeichert() >= 3; }, 5000));
  EXPECT_EQ(gespeichert(), 3u);
  AufzeichnungStoppen(*f);
  thread.Beenden();
  ASSERT_TRUE(v_->VerbindungAufbauen(true, true, 1));
  auto lesen = [&](int db, std::uint32_t byte) {
    std::uint8_t b = 0xEE;
    std::uint16_t status = 0;
    EXPECT_EQ(platform::MPI_V2_ReadDBByte(v_->Handle(), byte, 1, &b, static_cast<std::uint16_t>(db), &status), 0);
    return b;
  };
  EXPECT_EQ(lesen(40, 8), 0);  // acknowledged once read
  EXPECT_EQ(lesen(41, 0), 0);  // the control byte cleared by the stop

  const std::vector<std::uint32_t> mb10 = {0x56, 0x02, 0x80}, mw20 = {0x1234, 0x0001, 0xFFFF};
  for (std::uint32_t k = 0; k < 2; ++k) {
    signale::GraLeser l(f->Daten().Kurve(k)->GraPfad());
    ASSERT_EQ(l.SatzAnzahl(), 3u) << k;
    signale::GraSatz vorher{};
    for (std::uint32_t i = 0; i < 3; ++i) {
      signale::GraSatz s;
      l.SatzLesen(i, s);
      EXPECT_EQ(s.wert, (k == 0 ? mb10 : mw20)[i]) << k << " " << i;
      if (i > 0) {
        EXPECT_GE(s.sekunden * 1000ull + s.millisekunden, vorher.sekunden * 1000ull + vorher.millisekunden);
      }
      vorher = s;
    }
  }
  VerbindungenFreigeben();
  Haken() = AufzeichnungsHaken{};
  aufzeichnungstest::VerbindungenAufraeumen();
}

}  // namespace
