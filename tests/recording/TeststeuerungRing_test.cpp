// End to end on the test controller: the recording blocks of the system folder, patched as the
// preparation patches them and loaded through an ordinary Ethernet connection, record an input
// pattern that the test sets cycle by cycle (the controller in single-step mode), and the ring
// reader decodes from the bytes read over S7 exactly that pattern, cycle by cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Aufzeichnung.h"
#include "Datentypen.h"
#include "Mc7Bausteine.h"
#include "MpiV2.h"
#include "OfflineAufzeichnung.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "VerbindungClass.h"
#include "Zyklusgenau.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;

class TeststeuerungRing : public aufzeichnungstest::SteuerungsprozessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten("teststeuerung_ring", true, {"--uhr", "2030-01-02 03:04:05"}));
    ASSERT_TRUE(v_->VerbindungAufbauen(true, true, 1));
  }
  void TearDown() override {
    if (v_) v_->VerbindungAbbauen();
    SteuerungsprozessTest::TearDown();
  }
  std::string Pfad(const std::string& name) const { return (ordner_ / name).string(); }
  // The template `name` of `ordner` copied as `ziel` into the test's folder.
  std::string Kopie(const std::string& ordner, const std::string& name, const std::string& ziel) {
    fs::copy_file(testhilfe::QuellSystemOrdner() + "/" + ordner + "/" + name, Pfad(ziel),
                  fs::copy_options::overwrite_existing);
    return Pfad(ziel);
  }
  // The controller's own program (OB1 counting MW 0) loaded, and saved as the preparation saves it;
  // the path of the saved OB1.
  std::string EigenesOB1LadenUndSichern() {
    const std::string ob1 = Pfad("OB1.MC7");
    EXPECT_TRUE(Mc7DateiSchreiben(
        ob1, aufzeichnungstest::Uebersetzen("ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n")));
    EXPECT_TRUE(v_->BausteinInAGUebertragen(ob1));
    fs::create_directories(ordner_ / "sicherung");
    const std::string gesichert = Pfad("sicherung/OB1.MC7");
    EXPECT_TRUE(OB1Sichern(*v_, gesichert));
    return gesichert;
  }
  // One read of the ring reader from data block `db`: the records its plan names from its
  // position (a read stops at the ring end), read over S7 and decoded into `a`; false when the
  // read failed.
  bool RingEinmalLesen(std::uint16_t db, RingZustand& z, std::uint32_t ringBytes, std::uint32_t satz,
                       const std::vector<SignalPlatz>& plaetze, std::vector<std::uint32_t>& letzte, RingAuswertung& a) {
    const RingLesung l = RingLeseplan(static_cast<std::uint32_t>(z.position), ringBytes, satz);
    z.position = static_cast<std::int32_t>(l.position);
    std::vector<std::uint8_t> daten(l.anzahl * satz);
    std::uint16_t status = 0;
    if (platform::MPI_V2_ReadDBByte(v_->Handle(), l.position, l.anzahl * satz, daten.data(), db, &status) != 0) {
      return false;
    }
    a = RingDatenAuswerten(z, daten, l.anzahl, satz, plaetze, letzte);
    return true;
  }
  bool EingaengeSchreiben(std::uint32_t wert) {
    auto var = std::make_unique<platform::StrukturStatusSteuernVariable>();
    plc::VariableInitialisieren(*var);
    std::snprintf(var->operandText.data(), var->operandText.size(), "ED0");
    var->operandKennung = core::OperandKennungAus(core::BereichEingang, core::BreiteDoppelwort);
    var->byteAdresse = 0;
    var->elementGroesse = 4;
    var->schreiben = 1;
    var->wertSchreiben = wert;
    platform::StrukturStatusSteuernVariable* zeiger = var.get();
    return v_->VariablenSteuern(&zeiger, 1);
  }
};

// The input pattern of cycle n: ED 0 (EB 0..3).
std::uint32_t Muster(std::uint32_t n) { return (n * 0x9E3779B1u) ^ (n << 3); }

TEST_F(TeststeuerungRing, ErzeugtesProgrammNimmtDasEingangsmusterAufUndDerRingleserDekodiertEsZyklusFuerZyklus) {
  constexpr std::uint16_t kVars = 40, kRing = 41, kMain = 50;
  const BreitenFCs fcs{51, 52, 53, 54};
  // Every width; bits of two bytes; the window order differs from the record order.
  const std::vector<Mc7Signal> signale = {{"E0.0", 1, 0, 0, 0}, {"EW2", 16, 2, 0, 0}, {"E1.2", 1, 1, 2, 0},
                                          {"ED0", 32, 0, 0, 0}, {"EB1", 8, 1, 0, 0},  {"E0.5", 1, 0, 5, 0}};
  const std::vector<std::uint16_t> breiten = Mc7Breiten(signale);
  const std::vector<SignalPlatz> plaetze = SatzPlaetze(breiten);
  const std::uint32_t satz = kSatzKopf + PackGroesse(breiten);
  ASSERT_EQ(satz, 10u + 4 + 2 + 1 + 1);
  const std::uint32_t saetze = 7, ringBytes = saetze * satz;

  // The controller's own program, saved; then the blocks as the preparation makes them.
  const std::string gesichert = EigenesOB1LadenUndSichern();
  ASSERT_FALSE(HasFailure());

  const Mc7Code aufruf = ZyklusgenauAufrufCodeErzeugen(signale, fcs);
  const std::string main = Kopie("MC7", "FC1.MC7", "FC50.MC7");
  ASSERT_TRUE(MainVorlageAnpassen(main, kMain, kVars, aufruf.BigEndian(), std::vector<std::uint8_t>(8, 0xFF)));
  std::vector<std::string> dateien;
  const std::pair<const char*, std::uint16_t> breitenFCs[] = {
      {"FC5.MC7", fcs.boolFc}, {"FC2.MC7", fcs.byteFc}, {"FC3.MC7", fcs.wordFc}, {"FC4.MC7", fcs.dwordFc}};
  for (auto [name, nummer] : breitenFCs) {
    const std::string pfad = Kopie("MC7", name, "FC" + std::to_string(nummer) + ".MC7");
    ASSERT_TRUE(FCVorlageAnpassen(pfad, nummer, kVars));
    dateien.push_back(pfad);
  }
  VarsDBWerte w;
  w.nummer = kVars;
  w.ringBytes = ringBytes;
  w.satzLaenge = satz;
  w.datenLaenge = static_cast<std::uint16_t>(satz - kSatzKopf);
  w.ringDBs = {kRing};
  const std::string vars = Kopie("MC7", "DB1.MC7", "DB40.MC7");
  ASSERT_TRUE(VarsDBVorlageAnpassen(vars, w));
  const std::string ring = Kopie("MC7", "DB2.MC7", "DB41.MC7");
  ASSERT_TRUE(PufferDBGroesseSetzen(ring, kRing, ringBytes));
  ASSERT_TRUE(OB1Patchen(gesichert, kMain));
  for (const std::string& pfad : {ring, vars}) ASSERT_TRUE(v_->BausteinInAGUebertragen(pfad)) << pfad;
  for (const std::string& pfad : dateien) ASSERT_TRUE(v_->BausteinInAGUebertragen(pfad)) << pfad;
  ASSERT_TRUE(v_->BausteinInAGUebertragen(main));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(gesichert + ".new"));
  bool run = false;
  ASSERT_TRUE(v_->BetriebszustandLesen(&run));
  ASSERT_TRUE(run);

  // Before the start bits nothing is recorded.
  ASSERT_TRUE(EingaengeSchreiben(Muster(0)));
  const std::uint64_t vorher = prozess_.Zyklen(1);
  ASSERT_GT(vorher, 0u);
  ASSERT_TRUE(ZyklusgenauStartBitsSetzen(*v_, kVars, true));

  RingZustand z;
  std::vector<std::uint32_t> letzte(signale.size(), 0);
  std::uint32_t n = 1, erwartet = 1;
  const std::uint8_t start[8] = {0x30, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00};
  std::uint32_t uhrStart = 0;
  std::uint16_t uhrMs = 0;
  ASSERT_TRUE(BcdZeitDekodieren(start, uhrStart, uhrMs));
  for (int runde = 0; runde < 6; ++runde) {
    // Three cycles, each with its own inputs, then the reader's reads until it has them.
    for (int i = 0; i < 3; ++i, ++n) {
      ASSERT_TRUE(EingaengeSchreiben(Muster(n)));
      ASSERT_EQ(prozess_.Zyklen(1), vorher + n) << "cycle " << n;
    }
    for (int lesung = 0; lesung < 4 && erwartet < n; ++lesung) {  // a read stops at the ring end
      RingAuswertung a;
      ASSERT_TRUE(RingEinmalLesen(kRing, z, ringBytes, satz, plaetze, letzte, a));
      ASSERT_FALSE(a.bcdFehler);
      for (const RingAuswertung::Schritt& s : a.schritte) {
        ASSERT_EQ(s.art, RingAuswertung::Art::Werte);
        // The time stamp is the controller's clock, set to 2030-01-02 03:04:05 at its start.
        EXPECT_GE(s.sekunden, uhrStart);
        EXPECT_LT(s.sekunden, uhrStart + 60);
        const std::uint32_t e = Muster(erwartet);
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(e >> 24), static_cast<std::uint8_t>(e >> 16),
                                   static_cast<std::uint8_t>(e >> 8), static_cast<std::uint8_t>(e)};
        const std::vector<std::uint32_t> soll = {b[0] & 1u, static_cast<std::uint32_t>(b[2] << 8 | b[3]),
                                                 (b[1] >> 2) & 1u, e, b[1], (b[0] >> 5) & 1u};
        EXPECT_EQ(s.werte, soll) << "cycle " << erwartet;
        ++erwartet;
      }
    }
    EXPECT_EQ(erwartet, n) << "round " << runde;
  }
  EXPECT_EQ(z.ueberlauf, 0);
  EXPECT_EQ(z.vorigerZaehler, 18);
  // The records written, as the offline status reads them (DBW 116, DBW 118).
  std::uint8_t zahl[4] = {};
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v_->Handle(), 116, 4, zahl, kVars, &status), 0);
  EXPECT_EQ(zahl[0] << 24 | zahl[1] << 16 | zahl[2] << 8 | zahl[3], 18);
  EXPECT_TRUE(seam_.meldungen.empty());
}

// The permanent mode on the test controller: each data block filled by the generated sample code
// is marked ready, uploaded whole, decoded sample by sample and acknowledged; the PC's stop ends
// the recording.
TEST_F(TeststeuerungRing, PermanentModusFuelltDatenbausteineDieHochgeladenUndQuittiertWerden) {
  constexpr std::uint16_t kVars = 60, kMain = 61;
  const std::vector<std::uint16_t> datenDBs = {62, 63};
  const std::vector<Mc7Signal> signale = {{"E0.0", 1, 0, 0, 0}, {"EW2", 16, 2, 0, 0}, {"E1.2", 1, 1, 2, 0},
                                          {"ED0", 32, 0, 0, 0}, {"EB1", 8, 1, 0, 0}};
  const std::string ob1 = EigenesOB1LadenUndSichern();
  ASSERT_FALSE(HasFailure());

  const PermanentCode code = PermanentCodeErzeugen(kVars, signale);
  const std::string main = Kopie("MC7_2", "FC1.MC7", "FC61.MC7");
  ASSERT_TRUE(MainVorlageAnpassen(main, kMain, kVars, code.code.BigEndian(), std::vector<std::uint8_t>(8, 0xFF)));
  constexpr std::uint32_t kGroesse = 120;
  const std::uint32_t proDB = PermanentMesswerteProDB(kGroesse, code.bitsProMesswert);
  ASSERT_EQ(code.bitsProMesswert, 32u + 16 + 8 + 2 + 6);  // the bits padded to a byte
  ASSERT_EQ(proDB, (120u * 8 - 80) / 64);
  const std::string vars = Kopie("MC7_2", "DB1.MC7", "DB60.MC7");
  ASSERT_TRUE(PermanentVarsDBAnpassen(vars, kVars, static_cast<std::uint16_t>(proDB), datenDBs));
  for (std::uint16_t db : datenDBs) {
    const std::string pfad = Kopie("MC7_2", "DB10.MC7", "DB" + std::to_string(db) + ".MC7");
    ASSERT_TRUE(PufferDBGroesseSetzen(pfad, db, kGroesse));
    ASSERT_TRUE(v_->BausteinInAGUebertragen(pfad));
  }
  ASSERT_TRUE(v_->BausteinInAGUebertragen(vars));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(main));
  ASSERT_TRUE(OB1Patchen(ob1, kMain));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(ob1 + ".new"));

  std::vector<std::uint16_t> breiten;
  for (int i : code.reihenfolge) breiten.push_back(signale[static_cast<std::size_t>(i)].bitBreite);
  std::uint32_t n = 1, erwartet = 1;
  const std::uint64_t start = prozess_.Zyklen(1);  // the first cycle records sample 0 (inputs 0)
  ASSERT_GT(start, 0u);
  for (int fuellung = 0; fuellung < 4; ++fuellung) {
    const std::uint16_t db = datenDBs[static_cast<std::size_t>(fuellung) % 2];
    bool bereit = true;
    ASSERT_TRUE(DatenBereitLesen(*v_, db, &bereit));
    EXPECT_FALSE(bereit);
    // The rest of this fill, cycle by cycle (the first fill began with the sample of cycle 0).
    const std::uint32_t bis = (static_cast<std::uint32_t>(fuellung) + 1) * proDB;
    for (; n < bis; ++n) {
      ASSERT_TRUE(EingaengeSchreiben(Muster(n)));
      ASSERT_EQ(prozess_.Zyklen(1), start + n);
    }
    ASSERT_TRUE(DatenBereitLesen(*v_, db, &bereit));
    ASSERT_TRUE(bereit) << "fill " << fuellung;
    std::vector<std::uint8_t> block(kOB1UploadMax);
    std::uint32_t laenge = 0;
    ASSERT_TRUE(v_->BausteinEmpfangen(10, db, block.data(), kOB1UploadMax, &laenge));
    block.resize(laenge);
    const PermanentBlock b = PermanentBlockAuswerten(block, breiten, proDB, code.auffuellen, 0, 0, 1.0);
    EXPECT_FALSE(b.ueberlauf);
    ASSERT_EQ(b.saetze.size(), proDB);
    for (const PermanentBlock::Satz& satz : b.saetze) {
      const std::uint32_t e = fuellung == 0 && erwartet == 1 ? 0 : Muster(erwartet - 1);
      const std::uint8_t x[4] = {static_cast<std::uint8_t>(e >> 24), static_cast<std::uint8_t>(e >> 16),
                                 static_cast<std::uint8_t>(e >> 8), static_cast<std::uint8_t>(e)};
      // Packing order: ED0, EW2, EB1, E0.0, E1.2.
      const std::vector<std::uint32_t> soll = {e, static_cast<std::uint32_t>(x[2] << 8 | x[3]), x[1], x[0] & 1u,
                                               (x[1] >> 2) & 1u};
      EXPECT_EQ(satz.werte, soll) << "sample " << erwartet - 1;
      ++erwartet;
    }
    ASSERT_TRUE(DatenBereitQuittieren(*v_, db));
  }
  // The stop: DBB 0 of VARS = 0; the data blocks stay as they are.
  ASSERT_TRUE(SteuerDBZuruecksetzen(*v_, kVars));
  std::uint8_t vorher[4] = {}, nachher[4] = {};
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v_->Handle(), 0, 4, vorher, kVars, &status), 0);
  ASSERT_TRUE(EingaengeSchreiben(Muster(n)));
  ASSERT_GT(prozess_.Zyklen(proDB), 0u);
  ASSERT_EQ(platform::MPI_V2_ReadDBByte(v_->Handle(), 0, 4, nachher, kVars, &status), 0);
  EXPECT_EQ(nachher[2] << 8 | nachher[3], vorher[2] << 8 | vorher[3]);  // nothing more written
  EXPECT_TRUE(seam_.meldungen.empty());
}

// The offline recording on the test controller: the ring data blocks are filled in turn, the
// state in VARS (running, records written, memory full, stopped) reads as the offline panel reads
// it, and each ring data block read from its start gives the records in order.
TEST_F(TeststeuerungRing, OfflineFuelltDieRingbausteineNacheinanderUndMeldetSeinenZustand) {
  constexpr std::uint16_t kVars = 70, kMain = 71;
  const std::vector<std::uint16_t> ringDBs = {72, 73};
  const BreitenFCs fcs{74, 75, 76, 77};
  const std::vector<Mc7Signal> signale = {{"EB1", 8, 1, 0, 0}, {"E0.5", 1, 0, 5, 0}};
  const std::vector<std::uint16_t> breiten = Mc7Breiten(signale);
  const std::vector<SignalPlatz> plaetze = SatzPlaetze(breiten);
  const std::uint32_t satz = kSatzKopf + PackGroesse(breiten), ringBytes = 4 * satz;  // 4 records each
  const std::string ob1 = EigenesOB1LadenUndSichern();
  ASSERT_FALSE(HasFailure());
  const std::string main = Kopie("mc7_off", "FC1.MC7", "FC71.MC7");
  ASSERT_TRUE(MainVorlageAnpassen(main, kMain, kVars, ZyklusgenauAufrufCodeErzeugen(signale, fcs).BigEndian(),
                                  std::vector<std::uint8_t>(8, 0xFF)));
  const std::pair<const char*, std::uint16_t> breitenFCs[] = {{"FC5.MC7", fcs.boolFc}, {"FC2.MC7", fcs.byteFc}};
  for (auto [name, nummer] : breitenFCs) {
    const std::string pfad = Kopie("mc7_off", name, "FC" + std::to_string(nummer) + ".MC7");
    ASSERT_TRUE(FCVorlageAnpassen(pfad, nummer, kVars));
    ASSERT_TRUE(v_->BausteinInAGUebertragen(pfad));
  }
  VarsDBWerte w;
  w.nummer = kVars;
  w.offline = true;
  w.ringBytes = ringBytes;
  w.satzLaenge = satz;
  w.datenLaenge = static_cast<std::uint16_t>(satz - kSatzKopf);
  w.ringDBs = ringDBs;
  const std::string vars = Kopie("mc7_off", "DB1.MC7", "DB70.MC7");
  ASSERT_TRUE(VarsDBVorlageAnpassen(vars, w));
  for (std::uint16_t db : ringDBs) {
    const std::string pfad = Kopie("mc7_off", "DB2.MC7", "DB" + std::to_string(db) + ".MC7");
    ASSERT_TRUE(PufferDBGroesseSetzen(pfad, db, ringBytes));
    ASSERT_TRUE(v_->BausteinInAGUebertragen(pfad));
  }
  ASSERT_TRUE(v_->BausteinInAGUebertragen(vars));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(main));
  ASSERT_TRUE(OB1Patchen(ob1, kMain));
  ASSERT_TRUE(v_->BausteinInAGUebertragen(ob1 + ".new"));
  const std::uint64_t start = prozess_.Zyklen(1);
  ASSERT_GT(start, 0u);
  bool laeuft = true, gestoppt = false, voll = true;
  std::uint32_t anzahl = 99;
  ASSERT_TRUE(ZyklusgenauStatusLesen(*v_, kVars, &laeuft, &anzahl, &gestoppt, &voll));
  EXPECT_FALSE(laeuft);
  EXPECT_EQ(anzahl, 0u);

  ASSERT_TRUE(ZyklusgenauStartBitsSetzen(*v_, kVars, true));
  for (std::uint32_t n = 1; n <= 5; ++n) {
    ASSERT_TRUE(EingaengeSchreiben(Muster(n)));
    ASSERT_EQ(prozess_.Zyklen(1), start + n);
  }
  ASSERT_TRUE(ZyklusgenauStatusLesen(*v_, kVars, &laeuft, &anzahl, &gestoppt, &voll));
  EXPECT_TRUE(laeuft);
  EXPECT_FALSE(gestoppt);
  EXPECT_FALSE(voll);
  EXPECT_EQ(anzahl, 5u);
  for (std::uint32_t n = 6; n <= 10; ++n) {
    ASSERT_TRUE(EingaengeSchreiben(Muster(n)));
    ASSERT_EQ(prozess_.Zyklen(1), start + n);
  }
  // Two blocks of four records: full after eight, and stopped.
  ASSERT_TRUE(ZyklusgenauStatusLesen(*v_, kVars, &laeuft, &anzahl, &gestoppt, &voll));
  EXPECT_FALSE(laeuft);
  EXPECT_TRUE(gestoppt);
  EXPECT_TRUE(voll);
  EXPECT_EQ(anzahl, 8u);
  // The fetch: every ring block from its start; the counters run on across the blocks.
  RingZustand z;
  std::vector<std::uint32_t> letzte(signale.size(), 0);
  std::uint32_t erwartet = 1;
  for (std::uint16_t db : ringDBs) {
    z.position = 0;
    for (int lesung = 0; lesung < 2; ++lesung) {
      RingAuswertung a;
      ASSERT_TRUE(RingEinmalLesen(db, z, ringBytes, satz, plaetze, letzte, a));
      for (const RingAuswertung::Schritt& s : a.schritte) {
        const std::uint32_t e = Muster(erwartet++);
        EXPECT_EQ(s.werte, (std::vector<std::uint32_t>{(e >> 16) & 0xFF, (e >> 29) & 1}));
      }
    }
  }
  EXPECT_EQ(erwartet, 9u);
  EXPECT_EQ(z.ueberlauf, 0);
  EXPECT_TRUE(seam_.meldungen.empty());
}

// A protected test controller: the connection object learns that writing needs the password,
// a wrong one is refused with its message, the right one is taken.
TEST(TeststeuerungSchutz, PasswortWirdVerlangtGeprueftUndAngenommen) {
  testhilfe::TestUmgebung umgebung;
  testhilfe::SkriptSeam seam;
  const fs::path ordner = fs::temp_directory_path() / ("teststeuerung_schutz_" + std::to_string(::getpid()));
  fs::remove_all(ordner);
  aufzeichnungstest::Steuerungsprozess prozess;
  ASSERT_TRUE(prozess.Starten(ordner, false, {"--passwort", "geheim"}));
  plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Teststeuerung", plc::WegS7Ethernet);
  satz.ipAdresse = "127.0.0.1";
  satz.slot = 2;
  {
    plc::VerbindungClass v;
    v.InstanzAnlegen(&satz);
    platform::MPI_V2_RFC1006PortSetzen(v.Handle(), prozess.Port());
    ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
    int notwendig = 0;
    std::uint16_t status = 0;
    ASSERT_EQ(platform::MPI_V2_MPI_IstPasswortAbfrageNotwendig(v.Handle(), &notwendig, 'W', &status), 0);
    EXPECT_EQ(notwendig, 1);
    const auto setzen = [&](const char* text) {
      ASSERT_TRUE(platform::MPI_V2_MPI_PasswortStringToBin(text, satz.passwort.data(), platform::kMpiPasswortKodierung));
    };
    setzen("falsch");
    EXPECT_FALSE(v.PasswortPruefen('W', &satz, false));
    EXPECT_EQ(seam.meldungen.size(), 1u);
    EXPECT_FALSE(v.PasswortAkzeptiert());
    setzen("geheim");
    EXPECT_TRUE(v.PasswortPruefen('W', &satz, false));
    EXPECT_TRUE(v.PasswortAkzeptiert());
    v.VerbindungAbbauen();
  }
  prozess.Beenden();
  fs::remove_all(ordner);
}

}  // namespace
