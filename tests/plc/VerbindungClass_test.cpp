// The connection object: connecting to the simulator and, over the communication library's real
// S7 client, to the fake S7 server; tries, boxes, the information read and its corrections, the
// log lines, the instance cache and the count of open communications; then the services.
#include "VerbindungClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Brasko.h"
#include "../platform/FakeS7Server.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "SkriptTransport.h"
#include "S7AGZugriff.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

namespace {

using namespace plc;
using Bytes = std::vector<std::uint8_t>;

Bytes Satz(std::initializer_list<std::uint8_t> kopf, std::size_t laenge, const char* text = nullptr) {
  Bytes b(kopf);
  if (text != nullptr) b.insert(b.end(), text, text + std::strlen(text));
  b.resize(laenge, text != nullptr ? ' ' : 0);
  return b;
}
Bytes Verketten(std::initializer_list<Bytes> teile) {
  Bytes r;
  for (const auto& t : teile) r.insert(r.end(), t.begin(), t.end());
  return r;
}

class VerbindungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    VerbindungWartenSetzen([this](std::uint32_t ms) { wartezeiten_.push_back(ms); });
    platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
    platform::simulator::SimulatorZuruecksetzen();
    instanzenVorher_ = platform::MPI_V2_InstanzAnzahl();
  }
  void TearDown() override {
    VerbindungWartenSetzen(nullptr);
    PasswortAbfrageSetzen(nullptr);
    EXPECT_EQ(platform::MPI_V2_InstanzAnzahl(), instanzenVorher_) << "an instance was left behind";
    EXPECT_EQ(InstanzCacheAnzahl(), 0);
  }
  std::string Fehlerprotokoll() { return testhilfe::DateiLesen(core::FehlerProtokollPfad()); }
  std::string Komuprotokoll() { return testhilfe::DateiLesen(core::KomuProtokollPfad()); }

  testhilfe::SkriptSeam seam_;
  std::vector<std::uint32_t> wartezeiten_;
  int instanzenVorher_ = 0;
};

// ---- Simulator -----------------------------------------------------------------------------

TEST_F(VerbindungTest, SimulatorVerbindetMitKorrigierterInfoUndProtokolliert) {
  VerbindungsDaten d = NeueVerbindungsDaten("Sim", WegS7Simulator);
  SimulatorAGInfoQuelleSetzen([](AGInfo& i) {
    i.eingangsBytes = 128;
    i.merkerBytes = 64;  // below 120: taken as unknown
    i.zeiten = 0;        // unknown
    i.modulText = "Soft-CPU";
    return true;
  });
  {
    VerbindungClass v;
    v.InstanzAnlegen(&d);
    EXPECT_EQ(v.Handle(), -1);
    ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
    EXPECT_EQ(v.CpuInfo().eingangsBytes, 128);
    EXPECT_EQ(v.CpuInfo().merkerBytes, 32000);
    EXPECT_EQ(v.CpuInfo().zeiten, 32000);
    EXPECT_EQ(v.CpuInfo().peripherieGrenze, 32000);
    EXPECT_EQ(v.CpuInfo().bausteinWerte[6], 64000);
    bool run = false;
    ASSERT_TRUE(v.BetriebszustandLesen(&run));
    EXPECT_TRUE(run);
    platform::simulator::SimulatorRunSetzen(false);
    ASSERT_TRUE(v.BetriebszustandLesen(&run));
    EXPECT_FALSE(run);
    v.VerbindungAbbauen();
    EXPECT_FALSE(v.Verbunden());
  }
  SimulatorAGInfoQuelleSetzen(nullptr);
  const std::string p = Fehlerprotokoll();
  EXPECT_NE(p.find("Connection established. (, Soft-CPU, Firmware=)"), std::string::npos) << p;
  EXPECT_EQ(p.find("PG="), std::string::npos);
  EXPECT_NE(p.find("Connection closed."), std::string::npos);
}

TEST_F(VerbindungTest, SimulatorDerNichtLadbarIstScheitertNachAllenVersuchen) {
  VerbindungsDaten d = NeueVerbindungsDaten("Sim", WegS7Simulator);
  platform::S7AGZugriff_DLLFreigeben();
  platform::simulator::SimulatorLadbarSetzen(false);
  VerbindungClass v;
  v.InstanzAnlegen(&d);
  EXPECT_FALSE(v.VerbindungAufbauen(true, true, 3));
  EXPECT_EQ(wartezeiten_, (std::vector<std::uint32_t>{500, 500}));
  platform::simulator::SimulatorLadbarSetzen(true);
}

TEST_F(VerbindungTest, AbbauenOhneVerbindungProtokolliertTrotzdem) {
  VerbindungsDaten d = NeueVerbindungsDaten("Sim", WegS7Simulator);
  VerbindungClass v;
  v.InstanzAnlegen(&d);
  EXPECT_TRUE(v.VerbindungAbbauen());
  EXPECT_NE(Fehlerprotokoll().find("Connection closed."), std::string::npos);
}

TEST_F(VerbindungTest, SimaticNetFehltScheitertOhneBibliotheksaufruf) {
  VerbindungsDaten d = NeueVerbindungsDaten("Net", WegS7SimaticNet);
  VerbindungClass v;
  v.InstanzAnlegen(&d);
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1738}));
  EXPECT_EQ(v.Handle(), -1);
  EXPECT_FALSE(v.VerbindungAufbauen(true, true, 2));
  EXPECT_EQ(Komuprotokoll().find("MPI_V2_"), std::string::npos);
}

// ---- The fake S7 server over the real client -------------------------------------------------

class VerbindungS7Test : public VerbindungTest {
 protected:
  void SetUp() override {
    VerbindungTest::SetUp();
    server_.BereichAnlegen(platform::komm::kBereichMerker, 0, 256);
    server_.SzlAblegen(0x0011, 0, 28,
                       Verketten({Satz({0x00, 0x01}, 28, "6ES7 315-2EH14-0AB0"),
                                  Satz({0x00, 0x06}, 28, "CPU 315-2 PN/DP"),
                                  Verketten({Satz({0x00, 0x07}, 24), Bytes{'V', 3, 2, 6}})}));
    server_.SzlAblegen(0x0014, 0, 8,
                       Verketten({Satz({0, 1, 0, 0, 0, 128}, 8), Satz({0, 2, 0, 0, 0, 128}, 8),
                                  Satz({0, 3, 0, 0, 0, 64}, 8),  // 64 flag bytes
                                  Satz({0, 4, 0, 0, 0, 0}, 8),   // no timers reported
                                  Satz({0, 5, 0, 0, 1, 0}, 8)}));
    server_.SzlAblegen(0x0015, 0, 10,
                       Verketten({Satz({0x08, 0, 0, 20, 0, 64}, 10), Satz({0x0A, 0, 0x01, 0xFF, 0, 64}, 10),
                                  Satz({0x0C, 0, 0x02, 0x00, 0, 32}, 10)}));
    server_.SzlAblegen(0x0000, 0, 2, Bytes{0x00, 0x11, 0x01, 0x32, 0x04, 0x24});
    Bytes r132(40, 0);
    r132[1] = 1;
    r132[3] = 4;    // reserved PG
    r132[5] = 2;    // reserved OP
    r132[19] = 20;  // maximum load
    server_.SzlAblegen(0x0132, 1, 40, r132);
    ASSERT_TRUE(server_.Starten("127.0.0.1", 0));
    satz_ = NeueVerbindungsDaten("Presse", WegS7Ethernet);
    satz_.ipAdresse = "127.0.0.1";
    satz_.slot = 2;
  }
  void TearDown() override {
    objekt_.reset();
    server_.Stoppen();
    VerbindungTest::TearDown();
  }
  VerbindungClass& Objekt() {
    if (!objekt_) {
      objekt_ = std::make_unique<VerbindungClass>();
      objekt_->InstanzAnlegen(&satz_);
      platform::MPI_V2_RFC1006PortSetzen(objekt_->Handle(), server_.Port());
    }
    return *objekt_;
  }

  s7test::FakeS7Server server_{240};
  VerbindungsDaten satz_;
  std::unique_ptr<VerbindungClass> objekt_;
};

TEST_F(VerbindungS7Test, VerbindetLiestInfoUndRessourcenUndTrenntWieder) {
  const int offenVorher = OffeneKommunikationen;
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  EXPECT_EQ(OffeneKommunikationen, offenVorher + 1);
  EXPECT_EQ(v.CpuInfo().bestellNummer, "6ES7 315-2EH14-0AB0");
  EXPECT_EQ(v.CpuInfo().firmware, "V3.2.6");
  EXPECT_EQ(v.CpuInfo().merkerBytes, 32000);
  EXPECT_EQ(v.CpuInfo().zeiten, 32000);
  EXPECT_EQ(v.CpuInfo().zaehler, 256);
  EXPECT_EQ(v.CpuInfo().bausteinWerte[1], 510);  // DB count less one
  EXPECT_EQ(v.PgVerbindungen(), 4);
  EXPECT_EQ(v.OpVerbindungen(), 2);
  EXPECT_EQ(v.KommunikationsLast(), 20);

  // A second connect makes no call at all.
  const auto anfragen = server_.Anfragen().size();
  EXPECT_TRUE(v.VerbindungAufbauen(true, true, 1));
  EXPECT_EQ(server_.Anfragen().size(), anfragen);

  v.VerbindungAbbauen();
  EXPECT_EQ(OffeneKommunikationen, offenVorher);
  EXPECT_EQ(platform::MPI_V2_VerhandeltePdu(v.Handle()), 0);
  const std::string p = Fehlerprotokoll();
  EXPECT_NE(p.find("Connection established. (6ES7 315-2EH14-0AB0, CPU 315-2 PN/DP, Firmware=V3.2.6) PG=4, "
                   "OP=2, MAXK=20%"),
            std::string::npos)
      << p;
  EXPECT_NE(p.find("Connection closed."), std::string::npos);
  EXPECT_NE(Komuprotokoll().find("MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006"), std::string::npos);
}

TEST_F(VerbindungS7Test, FehlendeInfoTrenntUndZaehltKeineOffeneKommunikation) {
  server_.SzlAblegen(0x0015, 0, 4, Bytes{0x08, 0, 0, 20});  // records too short to evaluate
  const int offenVorher = OffeneKommunikationen;
  VerbindungClass& v = Objekt();
  EXPECT_FALSE(v.VerbindungAufbauen(true, true, 2));
  EXPECT_FALSE(v.Verbunden());
  EXPECT_EQ(OffeneKommunikationen, offenVorher);
  EXPECT_EQ(platform::MPI_V2_VerhandeltePdu(v.Handle()), 0) << "the transport was left open";
}

TEST_F(VerbindungS7Test, GescheiterteKommunikationSchliesstTransportUndMeldetNurBeimLetztenVersuch) {
  satz_.routingAktiv = 1;  // ISO on TCP offers no routing: the controller link fails
  const int offenVorher = OffeneKommunikationen;
  VerbindungClass& v = Objekt();
  EXPECT_FALSE(v.VerbindungAufbauen(true, true, 3));
  EXPECT_EQ(wartezeiten_, (std::vector<std::uint32_t>{500, 500}));
  // The box says why: the kind cannot route.
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{9709}));
  ASSERT_FALSE(seam_.meldungen.empty());
  EXPECT_EQ(seam_.meldungen[0].text, core::SprachTextF(9709, std::string(VerbindungsTypName(WegS7Ethernet))));
  EXPECT_EQ(OffeneKommunikationen, offenVorher) << "a failed link must not count";
  EXPECT_EQ(platform::MPI_V2_VerhandeltePdu(v.Handle()), 0) << "the transport was left open";
  EXPECT_NE(Fehlerprotokoll().find("Errorcode="), std::string::npos);
}

TEST_F(VerbindungS7Test, S71200LiestZustandStattInfoMitSlot0) {
  satz_.s71200 = 1;
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  EXPECT_TRUE(v.S71200Modus());
  EXPECT_EQ(server_.LetzterTsap() & 0x1F, 0);  // slot 0
  EXPECT_NE(Fehlerprotokoll().find("Connection established. (, , Firmware=)"), std::string::npos);
}

TEST_F(VerbindungS7Test, KurzerTestAufGeschlossenenPortScheitertSchnellOhneBox) {
  s7test::FakeS7Server zu;
  ASSERT_TRUE(zu.Starten("127.0.0.1", 0));
  const std::uint16_t port = zu.Port();
  zu.Stoppen();  // nobody listens there now
  VerbindungClass& v = Objekt();
  platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port);
  std::string text = "alt";
  EXPECT_FALSE(v.Testverbindung(&text, true));
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(seam_.meldungen.empty());
  EXPECT_TRUE(wartezeiten_.empty()) << "one try only";
  EXPECT_FALSE(v.KeineBoxen());
  const std::string k = Komuprotokoll();
  EXPECT_NE(k.find("TimeoutZeitenAufKurzSetzen()"), std::string::npos);
  EXPECT_NE(k.find("TimeoutZeitenAufStandardSetzen()"), std::string::npos);
  EXPECT_LT(k.find("---Testverbindung--- START"), k.find("---Testverbindung--- ENDE"));
}

TEST_F(VerbindungS7Test, TestverbindungZumServerGelingtUndTrennt) {
  VerbindungClass& v = Objekt();
  EXPECT_TRUE(v.Testverbindung(nullptr, false));
  EXPECT_FALSE(v.Verbunden());
}

TEST_F(VerbindungS7Test, ObjekteDerselbenVerbindungTeilenEineInstanz) {
  VerbindungClass& a = Objekt();
  {
    VerbindungClass b;
    b.InstanzAnlegen(&satz_);
    EXPECT_EQ(b.Handle(), a.Handle());
    EXPECT_EQ(InstanzCacheAnzahl(), 1);
  }
  // b is gone, a still uses the instance.
  ASSERT_TRUE(a.VerbindungAufbauen(true, false, 1));
  a.VerbindungAbbauen();
}

// ---- Services --------------------------------------------------------------------------------

struct ZustandsFall {
  std::uint8_t zustand;
  bool run;
  bool unbekannt;
};
class BetriebszustandTest : public VerbindungS7Test, public ::testing::WithParamInterface<ZustandsFall> {};

TEST_P(BetriebszustandTest, ZustandsbyteWirdGedeutet) {
  server_.ZustandSetzen(GetParam().zustand);
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  bool run = !GetParam().run, unbekannt = !GetParam().unbekannt;
  ASSERT_TRUE(v.BetriebszustandLesen(&run, &unbekannt));
  EXPECT_EQ(run, GetParam().run);
  EXPECT_EQ(unbekannt, GetParam().unbekannt);
}
INSTANTIATE_TEST_SUITE_P(Zustaende, BetriebszustandTest,
                         ::testing::Values(ZustandsFall{8, true, false}, ZustandsFall{4, false, false},
                                           ZustandsFall{3, false, false}, ZustandsFall{5, true, true},
                                           ZustandsFall{9, true, true}));

Bytes Mc7Block(std::uint8_t typ, std::uint16_t nummer, std::size_t laenge) {
  Bytes b(laenge, 0);
  b[0] = 0x70;
  b[1] = 0x70;
  b[5] = typ;
  b[6] = static_cast<std::uint8_t>(nummer >> 8);
  b[7] = static_cast<std::uint8_t>(nummer);
  b[35] = 2;
  for (std::size_t i = 36; i < laenge; ++i) b[i] = static_cast<std::uint8_t>(i * 3);
  return b;
}

TEST_F(VerbindungS7Test, BausteinverzeichnisInTypreihenfolgeUndZuKleinerPufferScheitert) {
  server_.BausteinAblegen(platform::kBausteinDB, 10, Mc7Block(platform::kBausteinDB, 10, 60));
  server_.BausteinAblegen(platform::kBausteinOB, 1, Mc7Block(platform::kBausteinOB, 1, 60));
  server_.BausteinAblegen(platform::kBausteinFC, 3, Mc7Block(platform::kBausteinFC, 3, 60));
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  std::vector<std::pair<std::uint8_t, std::uint16_t>> paare(10);
  int n = -1;
  ASSERT_TRUE(v.BausteinverzeichnisLesen(paare, &n));
  ASSERT_EQ(n, 3);
  EXPECT_EQ(paare[0], std::make_pair(platform::kBausteinOB, std::uint16_t{1}));
  EXPECT_EQ(paare[1], std::make_pair(platform::kBausteinFC, std::uint16_t{3}));
  EXPECT_EQ(paare[2], std::make_pair(platform::kBausteinDB, std::uint16_t{10}));
  // Room for two: the list is refused as a whole, never cut.
  std::vector<std::pair<std::uint8_t, std::uint16_t>> klein(2);
  EXPECT_FALSE(v.BausteinverzeichnisLesen(klein, &n));
  EXPECT_EQ(n, 0);
}

TEST_F(VerbindungS7Test, DownloadUndUploadRundreiseLoeschenUndSfcUeberspringen) {
  const Bytes block = Mc7Block(platform::kBausteinFC, 20, 120);
  const std::string pfad = umgebung.Pfad("FC20.MC7");
  testhilfe::DateiSchreiben(pfad, std::string(block.begin(), block.end()));
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  ASSERT_TRUE(v.BausteinInAGUebertragen(pfad));
  EXPECT_EQ(server_.Baustein(platform::kBausteinFC, 20), block);

  Bytes puffer(4096, 0xEE);
  std::uint32_t laenge = 0;
  ASSERT_TRUE(v.BausteinEmpfangen(platform::kBausteinFC, 20, puffer.data(),
                                  static_cast<std::uint32_t>(puffer.size()), &laenge));
  ASSERT_EQ(laenge, block.size());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), puffer.begin()));

  bool da = false;
  ASSERT_TRUE(v.BausteinVorhanden(&da, "FC20"));
  EXPECT_TRUE(da);
  EXPECT_TRUE(v.BausteinLoeschen("FC20"));
  EXPECT_FALSE(server_.BausteinDa(platform::kBausteinFC, 20));
  // An absent block is deleted without a delete service.
  const auto pi = server_.PiDienste().size();
  EXPECT_TRUE(v.BausteinLoeschen("FC20"));
  EXPECT_EQ(server_.PiDienste().size(), pi);

  const std::string sfc = umgebung.Pfad("SFC46.MC7");
  const Bytes sfcBlock = Mc7Block(platform::kBausteinSFC, 46, 60);
  testhilfe::DateiSchreiben(sfc, std::string(sfcBlock.begin(), sfcBlock.end()));
  const auto anfragen = server_.Anfragen().size();
  EXPECT_TRUE(v.BausteinInAGUebertragen(sfc));
  EXPECT_EQ(server_.Anfragen().size(), anfragen);
  EXPECT_TRUE(seam_.meldungen.empty());
}

TEST_F(VerbindungS7Test, KurzeBausteindateiWirdAbgewiesen) {
  const std::string pfad = umgebung.Pfad("FC1.MC7");
  testhilfe::DateiSchreiben(pfad, "abc");
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  EXPECT_FALSE(v.BausteinInAGUebertragen(pfad));
}

TEST_F(VerbindungS7Test, UploadEinesFehlendenBausteinsMeldet1587) {
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  Bytes puffer(256);
  std::uint32_t laenge = 7;
  EXPECT_FALSE(v.BausteinEmpfangen(platform::kBausteinDB, 99, puffer.data(), 256, &laenge));
  EXPECT_EQ(laenge, 0u);
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1587}));
  EXPECT_NE(Fehlerprotokoll().find("Error download DB99. Errorcode="), std::string::npos);
}

TEST_F(VerbindungS7Test, VariablenSchreibenKommtAn) {
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  platform::StrukturStatusSteuernVariable var;
  var.operandKennung = 0x0201;  // MW
  var.byteAdresse = 10;
  var.elementGroesse = 2;
  var.schreiben = 1;
  var.wertSchreiben = 0x1234;
  platform::StrukturStatusSteuernVariable* tabelle[] = {&var};
  ASSERT_TRUE(v.VariablenSteuern(tabelle, 1));
  EXPECT_EQ(server_.BereichHolen(platform::komm::kBereichMerker, 0, 10, 2), (Bytes{0x12, 0x34}));
  // Past the end of the area: refused by the controller.
  var.byteAdresse = 300;
  EXPECT_FALSE(v.VariablenSteuern(tabelle, 1));
  EXPECT_NE(Fehlerprotokoll().find("Error set var. Errorcode="), std::string::npos);
}

TEST_F(VerbindungS7Test, StartUndStop) {
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  ASSERT_TRUE(v.AGStop());
  bool run = true;
  ASSERT_TRUE(v.BetriebszustandLesen(&run));
  EXPECT_FALSE(run);
  ASSERT_TRUE(v.AGNeustart());
  ASSERT_TRUE(v.BetriebszustandLesen(&run));
  EXPECT_TRUE(run);
}

TEST_F(VerbindungS7Test, NichtVerbundenVerweigertDienste) {
  VerbindungClass& v = Objekt();
  bool run = false;
  EXPECT_FALSE(v.BetriebszustandLesen(&run));
  EXPECT_FALSE(v.AGKomprimieren());
  EXPECT_FALSE(v.AGStop());
  std::uint32_t a = 0, b = 0;
  EXPECT_FALSE(v.ZyklusDatenLesen(&a, &b));
}

// ---- Password --------------------------------------------------------------------------------

Bytes Schutz(std::uint16_t stufe) {
  Bytes r(40, 0);
  r[0] = 0x00;
  r[1] = 0x04;
  r[7] = static_cast<std::uint8_t>(stufe);
  return r;
}

TEST_F(VerbindungS7Test, OhneSchutzWirdNichtGefragt) {
  server_.SzlAblegen(0x0232, 4, 40, Schutz(1));
  int abfragen = 0;
  PasswortAbfrageSetzen([&](VerbindungsDaten&) { return ++abfragen, false; });
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  EXPECT_TRUE(v.PasswortPruefen('W', &satz_, false));
  EXPECT_EQ(abfragen, 0);
  EXPECT_FALSE(v.PasswortAkzeptiert());
}

// A scripted transport stands in for a controller that protects its blocks and keeps refusing
// compress jobs, which the fake server cannot be made to do.
struct PasswortSkript {
  Bytes richtig;
  int versuche = 0;
  std::vector<std::uint16_t> komprimierStatus;  // answers of successive compress jobs
  int komprimiert = 0;
};
class PasswortTransport final : public testhilfe::SkriptTransport {
 public:
  explicit PasswortTransport(std::shared_ptr<PasswortSkript> s) : s_(std::move(s)) {}
  int SzlLesen(std::uint16_t id, std::uint16_t index, std::vector<std::uint8_t>& daten,
               std::uint16_t* status) override {
    *status = 0;
    daten = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(index >> 8),
             static_cast<std::uint8_t>(index), 0, 40, 0, 1};
    const Bytes r = Schutz(3);
    daten.insert(daten.end(), r.begin(), r.end());
    return platform::kMpiOk;
  }
  int BausteinInfo(std::uint8_t, std::uint16_t, bool* vorhanden, std::uint32_t*, std::uint32_t*,
                   std::uint16_t* status) override {
    *vorhanden = false;  // no SDB99
    *status = 0;
    return platform::kMpiOk;
  }
  int Komprimieren(std::uint16_t* status) override {
    const std::size_t k = static_cast<std::size_t>(s_->komprimiert++);
    *status = k < s_->komprimierStatus.size() ? s_->komprimierStatus[k] : 0;
    return *status == 0 ? platform::kMpiOk : platform::kMpiFehlerSteuerung;
  }
  int PasswortSetzen(std::span<const std::uint8_t, 8> kodiert, std::uint16_t* status) override {
    ++s_->versuche;
    *status = 0;
    return Bytes(kodiert.begin(), kodiert.end()) == s_->richtig ? platform::kMpiOk : platform::kMpiFehlerSteuerung;
  }

 private:
  std::shared_ptr<PasswortSkript> s_;
};

class VerbindungSkriptTest : public VerbindungTest {
 protected:
  void SetUp() override {
    VerbindungTest::SetUp();
    skript_ = std::make_shared<PasswortSkript>();
    platform::komm::MPI_V2_TransportFabrikSetzen(
        [s = skript_] { return std::make_unique<PasswortTransport>(s); });
    satz_ = NeueVerbindungsDaten("Skript", WegS7Ethernet);
    satz_.ipAdresse = "127.0.0.1";
    objekt_ = std::make_unique<VerbindungClass>();
    objekt_->InstanzAnlegen(&satz_);
    ASSERT_TRUE(objekt_->VerbindungAufbauen(true, false, 1));
  }
  void TearDown() override {
    objekt_.reset();
    platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
    VerbindungTest::TearDown();
  }
  std::shared_ptr<PasswortSkript> skript_;
  VerbindungsDaten satz_;
  std::unique_ptr<VerbindungClass> objekt_;
};

TEST_F(VerbindungSkriptTest, FalschesPasswortWirdVergessenRichtigesAngenommen) {
  std::uint8_t richtig[8] = {};
  ASSERT_TRUE(platform::MPI_V2_MPI_PasswortStringToBin("GEHEIM", richtig, platform::kMpiPasswortKodierung));
  skript_->richtig.assign(richtig, richtig + 8);
  std::vector<std::string> eingaben = {"FALSCH", "GEHEIM"};
  PasswortAbfrageSetzen([&](VerbindungsDaten& d) {
    const std::string t = eingaben.front();
    eingaben.erase(eingaben.begin());
    return platform::MPI_V2_MPI_PasswortStringToBin(t.c_str(), d.passwort.data(), platform::kMpiPasswortKodierung);
  });
  VerbindungClass& v = *objekt_;
  EXPECT_FALSE(v.PasswortPruefen('R', &satz_, false));
  EXPECT_EQ(satz_.passwort[0], 0) << "a rejected password is forgotten";
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1948}));
  EXPECT_TRUE(v.PasswortPruefen('R', &satz_, false));
  EXPECT_TRUE(v.PasswortAkzeptiert());
  EXPECT_EQ(skript_->versuche, 2);
  // Accepted on this link: no further transfer.
  EXPECT_TRUE(v.PasswortPruefen('W', &satz_, true));
  EXPECT_EQ(skript_->versuche, 2);
  // The password never reaches a log in the clear.
  EXPECT_EQ(Komuprotokoll().find("GEHEIM"), std::string::npos);
  EXPECT_EQ(Fehlerprotokoll().find("GEHEIM"), std::string::npos);
}

TEST_F(VerbindungSkriptTest, KomprimierenDasImmerWiederD240MeldetVierVersucheUndGelingt) {
  std::uint8_t pw[8] = {};
  ASSERT_TRUE(platform::MPI_V2_MPI_PasswortStringToBin("X", pw, platform::kMpiPasswortKodierung));
  skript_->richtig.assign(pw, pw + 8);
  std::copy(pw, pw + 8, satz_.passwort.begin());
  skript_->komprimierStatus = {0xD240, 0xD240, 0xD240, 0xD240};
  EXPECT_TRUE(objekt_->AGKomprimieren());
  EXPECT_EQ(skript_->komprimiert, 4);
  EXPECT_EQ(wartezeiten_, (std::vector<std::uint32_t>{2000, 2000, 2000, 2000}));
}

// Over the real S7 client: a wrong password is refused by the controller and forgotten, the
// right one opens the block services; neither appears in a log or the library's trace.
TEST_F(VerbindungS7Test, PasswortGehtUeberDenS7ClientZurSteuerung) {
  server_.SzlAblegen(0x0232, 4, 40, Schutz(3));
  std::uint8_t richtig[8] = {};
  ASSERT_TRUE(platform::MPI_V2_MPI_PasswortStringToBin("Lager7", richtig, platform::kMpiPasswortKodierung));
  server_.PasswortSetzen(Bytes(richtig, richtig + 8));
  std::vector<std::string> eingaben = {"Lager8", "Lager7"};
  PasswortAbfrageSetzen([&](VerbindungsDaten& d) {
    const std::string t = eingaben.front();
    eingaben.erase(eingaben.begin());
    return platform::MPI_V2_MPI_PasswortStringToBin(t.c_str(), d.passwort.data(), platform::kMpiPasswortKodierung);
  });
  TraceAktiv = true;
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  Bytes puffer(256);
  std::uint32_t laenge = 0;
  EXPECT_FALSE(v.BausteinEmpfangen(platform::kBausteinDB, 1, puffer.data(), 256, &laenge));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1948}));
  EXPECT_FALSE(server_.PasswortAngenommen());
  EXPECT_EQ(satz_.passwort[0], 0);
  EXPECT_TRUE(v.PasswortPruefen('R', &satz_, false));
  EXPECT_TRUE(server_.PasswortAngenommen());
  EXPECT_TRUE(v.PasswortAkzeptiert());
  v.VerbindungAbbauen();
  TraceAktiv = false;
  const std::string spur = testhilfe::DateiLesen(platform::MPI_V2_TraceDateiPfad());
  EXPECT_NE(spur.find("MPI_V2_MPI_PasswortUebergeben"), std::string::npos) << "the trace was not written";
  for (const std::string& log : {Komuprotokoll(), Fehlerprotokoll(), spur}) {
    EXPECT_EQ(log.find("Lager"), std::string::npos);
    EXPECT_EQ(log.find(std::string(reinterpret_cast<const char*>(richtig), 8)), std::string::npos);
  }
}

TEST_F(VerbindungS7Test, OhnePasswortMeldet1946) {
  server_.SzlAblegen(0x0232, 4, 40, Schutz(3));
  VerbindungClass& v = Objekt();
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  EXPECT_FALSE(v.PasswortPruefen('W', &satz_, false));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1946}));
}

}  // namespace
