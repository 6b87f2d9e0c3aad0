// The connection object of kind 5 against a third-party peer: the open-source Snap7 server
// (started by tests/peers/snap7-server.js on a loopback address of this process's own). Connect
// with the controller information, reads (single shot and OP protocol), writes, operating state,
// start and stop, the block list and what Snap7 offers of the services, then disconnect. What
// Snap7 does not offer is tested against the fake server in VerbindungClass_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/Snap7Peer.h"
#include "Brasko.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "OpProtokoll.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "VariablenLeser.h"
#include "VerbindungClass.h"

namespace {

using namespace plc;
using Bytes = std::vector<std::uint8_t>;

using s7test::kSaatDB1;
using s7test::kSaatDB10;
using s7test::kSaatMK;
using s7test::Muster;

class VerbindungSnap7 : public testhilfe::ProgrammOrdnerTest {
 protected:
  static void SetUpTestSuite() { bereit_ = s7test::GeteiltenServerStarten(server_, ip_, port_); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!s7test::PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN(s7test::kPeersFehlen);
    ASSERT_TRUE(bereit_) << "the Snap7 server did not start on " << ip_ << ":" << port_;
    core::ProtokollZuruecksetzen();
    platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
    VerbindungWartenSetzen([](std::uint32_t) {});
    satz_ = NeueVerbindungsDaten("Snap7", WegS7Ethernet);
    satz_.ipAdresse = ip_;
    satz_.slot = 2;
    objekt_ = std::make_unique<VerbindungClass>();
    objekt_->InstanzAnlegen(&satz_);
    platform::MPI_V2_RFC1006PortSetzen(objekt_->Handle(), port_);
  }
  void TearDown() override {
    objekt_.reset();
    VerbindungWartenSetzen(nullptr);
  }
  Bytes Speicher(const std::string& bereich, int index, std::size_t start, std::size_t n) {
    return s7test::ServerSpeicher(*server_, bereich, index, start, n);
  }
  std::string Fehlerprotokoll() { return testhilfe::DateiLesen(core::FehlerProtokollPfad()); }

  static inline s7test::KnotenProzess* server_ = nullptr;
  static inline std::string ip_;
  static inline std::uint16_t port_ = 0;
  static inline bool bereit_ = false;
  testhilfe::SkriptSeam seam_;
  VerbindungsDaten satz_;
  std::unique_ptr<VerbindungClass> objekt_;
};

platform::StrukturStatusSteuernVariable Variable(std::uint16_t code, std::uint16_t adresse, std::uint8_t groesse,
                                                 std::uint16_t db = 0) {
  platform::StrukturStatusSteuernVariable v;
  v.operandKennung = code;
  v.byteAdresse = adresse;
  v.dbNummer = db;
  v.elementGroesse = groesse;
  v.lesen = 1;
  return v;
}

// A read cycle of 99 flag bytes and words as a recording window holds them: the requests are cut
// for what the connection negotiated, every run is one S7 request, and Snap7, which takes 20 items
// a request, answers them all in 5.
TEST_F(VerbindungSnap7, LesezyklusMitDenWenigstenAnfragen) {
  VerbindungClass& v = *objekt_;
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1)) << Fehlerprotokoll();
  ASSERT_GT(platform::MPI_V2_VerhandeltePdu(v.Handle()), 240);
  VariablenTabelle t;
  for (int i = 0; i < 99; ++i) {
    ASSERT_TRUE(VariableAnlegen(t));
    t[i] = Variable(i % 2 ? 0x0201 : 0x0101, static_cast<std::uint16_t>(3 * i), i % 2 ? 2 : 1);
  }
  AnfragenNummerieren(t.Zeiger(), t.Anzahl(), 0, [&](int erster, int rest) {
    return platform::MPI_V2_LeseElementeJeAnfrage(v.Handle(), t.Zeiger() + erster, rest);
  });
  std::vector<int> starts(kMaxVariablenJeGruppe), anzahlen(kMaxVariablenJeGruppe);
  int laeufe = 0;
  ASSERT_TRUE(VariablenGruppieren(t.Zeiger(), t.Anzahl(), starts.data(), anzahlen.data(), &laeufe));
  EXPECT_EQ(laeufe, 5);

  const std::uint64_t vorher = platform::MPI_V2_AnfragenGesendet(v.Handle());
  Bytes puffer(platform::kMpiDatenPuffer);
  for (int r = 0; r < laeufe; ++r) {
    int laenge = 0;
    std::uint16_t status = 0;
    ASSERT_EQ(platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, t.Zeiger() + starts[r],
                                                             &status, anzahlen[r]),
              platform::kMpiOk);
    ASSERT_NE(platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
                  v.Handle(), std::span(puffer.data(), static_cast<std::size_t>(laenge)), t.Zeiger() + starts[r],
                  anzahlen[r]),
              0);
  }
  EXPECT_EQ(platform::MPI_V2_AnfragenGesendet(v.Handle()) - vorher, static_cast<std::uint64_t>(laeufe));
  for (int i = 0; i < 99; ++i) {
    const std::size_t a = static_cast<std::size_t>(3 * i);
    const std::uint32_t soll = i % 2 ? (Muster(a, kSaatMK) << 8 | Muster(a + 1, kSaatMK)) : Muster(a, kSaatMK);
    ASSERT_EQ(t[i].wertGelesen, soll) << i;
  }
}

TEST_F(VerbindungSnap7, VerbindetLiestSchreibtUndTrennt) {
  VerbindungClass& v = *objekt_;
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1)) << Fehlerprotokoll();
  EXPECT_FALSE(v.CpuInfo().bestellNummer.empty());
  EXPECT_FALSE(v.CpuInfo().firmware.empty());

  // Reading in a single shot, as the read cycle does.
  auto mw = Variable(0x0201, 10, 2);
  auto dbd = Variable(0x7301, 4, 4, 10);
  platform::StrukturStatusSteuernVariable* tabelle[] = {&mw, &dbd};
  Bytes puffer(platform::kMpiDatenPuffer);
  int laenge = 0;
  std::uint16_t status = 0;
  ASSERT_EQ(platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, tabelle, &status, 2),
            platform::kMpiOk);
  EXPECT_EQ(status, 0);
  ASSERT_NE(platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
                v.Handle(), std::span(puffer.data(), static_cast<std::size_t>(laenge)), tabelle, 2),
            0);
  EXPECT_EQ(mw.wertGelesen, static_cast<std::uint32_t>(Muster(10, kSaatMK) << 8 | Muster(11, kSaatMK)));
  EXPECT_EQ(dbd.wertGelesen >> 24, Muster(4, kSaatDB10));

  // The same through the OP protocol.
  auto mb = Variable(0x0101, 14, 1);
  auto db1 = Variable(0x7201, 300, 2, 1);
  platform::StrukturStatusSteuernVariable* op[] = {&mw, &mb, &db1};
  OPAbbilder abbilder;
  int abbildAnzahl = 0;
  Bytes elemente;
  std::uint16_t elementAnzahl = 0;
  ASSERT_TRUE(OPAnforderungErstellen(op, 3, abbilder, &abbildAnzahl, elemente, &elementAnzahl, 240));
  EXPECT_EQ(elementAnzahl, 2);  // MW10 and MB14 in one item
  ASSERT_TRUE(OPVariablenLesen(v.Handle(), op, 3, abbilder, abbildAnzahl, elemente, elementAnzahl, 240));
  EXPECT_EQ(mb.wertGelesen, Muster(14, kSaatMK));
  EXPECT_EQ(db1.wertGelesen, static_cast<std::uint32_t>(Muster(300, kSaatDB1) << 8 | Muster(301, kSaatDB1)));
  OPPufferFreigeben(abbilder, &abbildAnzahl);

  // Writing.
  auto w = Variable(0x0201, 700, 2);
  w.lesen = 0;
  w.schreiben = 1;
  w.wertSchreiben = 0xBEEF;
  platform::StrukturStatusSteuernVariable* schreiben[] = {&w};
  ASSERT_TRUE(v.VariablenSteuern(schreiben, 1));
  EXPECT_EQ(Speicher("MK", 0, 700, 2), (Bytes{0xBE, 0xEF}));

  ASSERT_TRUE(v.VerbindungAbbauen());
  EXPECT_FALSE(v.Verbunden());
  const std::string p = Fehlerprotokoll();
  const std::string zeile = "Connection established. (" + v.CpuInfo().bestellNummer + ", " + v.CpuInfo().modulText +
                            ", Firmware=" + v.CpuInfo().firmware + ")";
  EXPECT_NE(p.find(zeile), std::string::npos) << p;
  EXPECT_NE(p.find("Connection closed."), std::string::npos);
  EXPECT_TRUE(seam_.meldungen.empty());
}

TEST_F(VerbindungSnap7, BetriebszustandStartStopUndBausteinliste) {
  VerbindungClass& v = *objekt_;
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
  bool run = false, unbekannt = true;
  ASSERT_TRUE(v.BetriebszustandLesen(&run, &unbekannt));
  EXPECT_TRUE(run);
  EXPECT_FALSE(unbekannt);
  ASSERT_TRUE(v.AGStop());
  ASSERT_TRUE(v.BetriebszustandLesen(&run));
  EXPECT_FALSE(run);
  ASSERT_TRUE(v.AGNeustart());
  ASSERT_TRUE(v.BetriebszustandLesen(&run));
  EXPECT_TRUE(run);

  std::vector<std::pair<std::uint8_t, std::uint16_t>> paare(100);
  int n = 0;
  ASSERT_TRUE(v.BausteinverzeichnisLesen(paare, &n));
  ASSERT_EQ(n, 2);
  EXPECT_EQ(paare[0], std::make_pair(platform::kBausteinDB, std::uint16_t{1}));
  EXPECT_EQ(paare[1], std::make_pair(platform::kBausteinDB, std::uint16_t{10}));
  bool da = false;
  ASSERT_TRUE(v.BausteinVorhanden(&da, "DB10"));
  EXPECT_TRUE(da);
  v.VerbindungAbbauen();
}

// What else Snap7 offers: memory figures, LEDs, cycle data, block length, the communication
// resources and a password (it takes any). Upload is refused as by a protected controller.
TEST_F(VerbindungSnap7, WeitereDiensteSoweitSnap7SieBietet) {
  VerbindungClass& v = *objekt_;
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  EXPECT_GE(v.PgVerbindungen(), 0) << "list 0x0132 was not read";
  EXPECT_GE(v.OpVerbindungen(), 0);

  std::uint32_t arbeitFrei = 0, ladeFrei = 0, arbeitGesamt = 0, ladeGesamt = 0;
  ASSERT_TRUE(v.SpeicherAngabenLesen(&arbeitFrei, &ladeFrei, &arbeitGesamt, &ladeGesamt));
  EXPECT_GT(arbeitGesamt, 0u);
  EXPECT_LE(arbeitFrei, arbeitGesamt);
  EXPECT_GT(ladeGesamt, 0u);
  EXPECT_LE(ladeFrei, ladeGesamt);

  bool run = false;
  VerbindungClass::LED sf, bf1, bf2;
  ASSERT_TRUE(v.FehlerLEDsLesen(&run, &sf, &bf1, &bf2));
  EXPECT_TRUE(run);

  std::uint32_t letzte = 99, laengste = 99;
  EXPECT_TRUE(v.ZyklusDatenLesen(&letzte, &laengste));

  std::uint32_t laenge = 0;
  ASSERT_TRUE(v.BausteinLaengeLesen(&laenge, "DB10"));
  EXPECT_EQ(laenge, 256u);  // as the server script registers it

  std::uint8_t kodiert[8] = {};
  ASSERT_TRUE(platform::MPI_V2_MPI_PasswortStringToBin("ABC", kodiert, platform::kMpiPasswortKodierung));
  std::copy(kodiert, kodiert + 8, satz_.passwort.begin());
  EXPECT_TRUE(v.PasswortPruefen('W', &satz_, true));
  EXPECT_TRUE(v.PasswortAkzeptiert());

  Bytes puffer(4096);
  EXPECT_FALSE(v.BausteinEmpfangen(platform::kBausteinDB, 10, puffer.data(), 4096, &laenge));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1587}));
  EXPECT_NE(Fehlerprotokoll().find("Error download DB10. Errorcode="), std::string::npos);
  EXPECT_TRUE(v.Verbunden());
  v.VerbindungAbbauen();
}

}  // namespace
