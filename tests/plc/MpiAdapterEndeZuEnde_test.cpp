// The program's connection object over the three MPI adapters, end to end: the emulated adapters
// of tests/peers/mpiadapter (strict about their protocols, written apart from our client) in front
// of the test controller, all started by the test on loopback and a pseudo-terminal. Each kind
// connects, logs the controller's order number and firmware, reads what the test wrote into the
// controller beforehand over Ethernet, lists the bus's stations and closes, without a protocol
// error counted by the adapter. Then what goes wrong: a wrong MPI address, routing (carried by the
// NetLink and the NetLink PRO, refused for the serial adapter), a block check error on the serial
// line, an adapter that falls silent and comes back.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../peers/mpiadapter/MpiAdapterTest.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "VerbindungsDialogLogik.h"

namespace {

using namespace plc;
namespace fs = std::filesystem;
using Var = platform::StrukturStatusSteuernVariable;

constexpr int kWoerter = 20;

// What the test writes into a controller: MW0 .. MW38, with a DLE and an ETX in the first word so
// that the serial link's escaping is on the way. `saat` tells two controllers apart.
std::uint16_t Wert(int i, std::uint16_t saat) { return static_cast<std::uint16_t>(0x1003 + saat + i * 0x0101); }

Var Wort(int i) {
  Var v;
  v.operandKennung = 0x0201;  // MW
  v.byteAdresse = static_cast<std::uint16_t>(2 * i);
  v.elementGroesse = 2;
  v.lesen = 1;
  return v;
}

struct Art {
  const char* name;
  Verbindungsweg typ;
  const char* emulator;
};
const Art kArten[] = {
    {"NetLinkPro", WegS7NetLinkPro, ZANTRO_NETLINKPRO},
    {"NetLink", WegS7NetLink, ZANTRO_NETLINK},
    {"PcAdapter", WegS7RS232, ZANTRO_PCADAPTER},
};
std::string ArtName(const ::testing::TestParamInfo<Art>& info) { return info.param.name; }

class MpiAdapterEndeZuEnde : public testhilfe::ProgrammOrdnerTest, public ::testing::WithParamInterface<Art> {
 protected:
  void SetUp() override {
    if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || !mpitest::ProgrammDa(GetParam().emulator)) {
      UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    }
    core::ProtokollZuruecksetzen();
    VerbindungWartenSetzen([](std::uint32_t) {});
    ordner_ = fs::temp_directory_path() / ("mpiende_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(ordner_);
  }
  void TearDown() override {
    objekt_.reset();
    adapter_.Beenden();
    for (auto& s : steuerungen_) s->Beenden();
    VerbindungWartenSetzen(nullptr);
    platform::komm::NetLinkPortSetzen(0);
    if (!ordner_.empty()) fs::remove_all(ordner_);
  }

  // A test controller with MW0..MW38 written over Ethernet; its port.
  std::uint16_t SteuerungStarten(std::uint16_t saat) {
    const fs::path o = ordner_ / ("steuerung" + std::to_string(steuerungen_.size()));
    fs::create_directories(o);
    auto s = std::make_unique<mpitest::Peer>();
    EXPECT_TRUE(s->Starten({ZANTRO_TESTSTEUERUNG, "--ordner", o.string(), "--ip", "127.0.0.1", "--port", "0",
                            "--zyklus-ms", "5"}));
    const std::uint16_t port = s->Port();
    steuerungen_.push_back(std::move(s));
    VerbindungsDaten satz = NeueVerbindungsDaten("Direkt", WegS7Ethernet);
    satz.ipAdresse = "127.0.0.1";
    satz.slot = 2;
    VerbindungClass v;
    v.InstanzAnlegen(&satz);
    platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port);
    EXPECT_TRUE(v.VerbindungAufbauen(true, false, 1));
    std::vector<Var> w(kWoerter);
    std::vector<Var*> zeiger;
    for (int i = 0; i < kWoerter; ++i) {
      w[i] = Wort(i);
      w[i].lesen = 0;
      w[i].schreiben = 1;
      w[i].wertSchreiben = Wert(i, saat);
      zeiger.push_back(&w[i]);
    }
    EXPECT_TRUE(v.VariablenSteuern(zeiger.data(), kWoerter));
    v.VerbindungAbbauen();  // done with this connection
    return port;
  }

  // The kind's emulator in front of the controller(s) and the program's record for it
  // (controller at MPI address 2, the PC at 0, highest address 31).
  void AdapterStarten(std::vector<std::string> weitere = {}) {
    std::vector<std::string> args = {GetParam().emulator, "--port", std::to_string(SteuerungStarten(0))};
    if (GetParam().typ == WegS7RS232) args.insert(args.end(), {"--baud", "38400"});
    args.insert(args.end(), weitere.begin(), weitere.end());
    ASSERT_TRUE(adapter_.Starten(args));
    satz_ = NeueVerbindungsDaten("Adapter", GetParam().typ);
    switch (GetParam().typ) {
      case WegS7NetLinkPro:
        satz_.netLinkProIp = "127.0.0.1";
        satz_.netLinkProPort = adapter_.Port();
        satz_.netLinkProCpuAdresse = 2;
        satz_.netLinkProPgAdresse = 0;
        satz_.netLinkProHsa = 31;
        break;
      case WegS7NetLink:
        satz_.ipAdresse = "127.0.0.1";
        testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"),
                                  "[NetLink]\r\nPort=" + std::to_string(adapter_.Port()) + "\r\n");
        break;
      default:
        satz_.com = 3;
        satz_.baudrate = 38400;
        satz_.timeout = 2000;
        testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=" + adapter_.Pty() + "\r\n");
        break;
    }
    satz_.mpiPlcAdresse = 2;
    satz_.mpiPcAdresse = 0;
    satz_.mpiHoechsteAdresse = 31;
    objekt_ = std::make_unique<VerbindungClass>();
    objekt_->InstanzAnlegen(&satz_);
  }
  void AgAdresse(int a) {
    satz_.mpiPlcAdresse = static_cast<std::uint32_t>(a);
    satz_.netLinkProCpuAdresse = static_cast<std::uint8_t>(a);
  }

  // MW0..MW38 in one read cycle.
  std::vector<std::uint16_t> Lesen(bool* ok) {
    std::vector<Var> w(kWoerter);
    std::vector<Var*> zeiger;
    for (int i = 0; i < kWoerter; ++i) {
      w[i] = Wort(i);
      zeiger.push_back(&w[i]);
    }
    std::vector<std::uint8_t> puffer(platform::kMpiDatenPuffer);
    int laenge = 0;
    std::uint16_t status = 0;
    *ok = platform::MPI_V2_MPI_AufrufStatusVarSingleShot(objekt_->Handle(), puffer, &laenge, zeiger.data(), &status,
                                                          kWoerter) == platform::kMpiOk &&
          platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
              objekt_->Handle(), std::span(puffer.data(), static_cast<std::size_t>(laenge)), zeiger.data(), kWoerter) != 0;
    std::vector<std::uint16_t> werte;
    for (const Var& v : w) werte.push_back(static_cast<std::uint16_t>(v.wertGelesen));
    return werte;
  }
  static std::vector<std::uint16_t> Soll(std::uint16_t saat) {
    std::vector<std::uint16_t> s;
    for (int i = 0; i < kWoerter; ++i) s.push_back(Wert(i, saat));
    return s;
  }
  std::string Fehlerprotokoll() { return testhilfe::DateiLesen(core::FehlerProtokollPfad()); }

  testhilfe::SkriptSeam seam_;
  fs::path ordner_;
  std::vector<std::unique_ptr<mpitest::Peer>> steuerungen_;
  mpitest::Peer adapter_;
  VerbindungsDaten satz_;
  std::unique_ptr<VerbindungClass> objekt_;
};

TEST_P(MpiAdapterEndeZuEnde, VerbindetLiestListetUndSchliesst) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten({"--passive", "20"}));
  VerbindungClass& v = *objekt_;
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1)) << Fehlerprotokoll();
  EXPECT_EQ(v.CpuInfo().bestellNummer, "6ES7 315-2EH14-0AB0");
  EXPECT_FALSE(v.CpuInfo().firmware.empty());
  EXPECT_EQ(platform::MPI_V2_VerhandeltePdu(v.Handle()), 240) << "a setup answer is limited to what the bus carries";
  bool ok = false;
  EXPECT_EQ(Lesen(&ok), Soll(0));
  EXPECT_TRUE(ok);

  // The bus: the PC at 0, the controller at 2, the stations 5 and 9 that only answer the scan and
  // the passive station 20, which the node picker does not offer; nobody at 126. The buffer is
  // filled as the node picker fills it.
  std::array<std::uint8_t, 500> knoten;
  knoten.fill(0xFF);
  int direkt = 0;
  ASSERT_TRUE(v.ErreichbareTeilnehmerLesen(knoten.data(), &direkt));
  for (int a = 0; a <= 126; ++a) {
    const bool da = a == 0 || a == 2 || a == 5 || a == 9;
    EXPECT_EQ(knoten[static_cast<std::size_t>(a)], da ? 0x30 : 0x10) << "address " << a;
  }
  EXPECT_EQ(direkt, 255) << "the adapters do not tell which station they are plugged into";
  EXPECT_EQ(TeilnehmerZeilen(knoten, direkt, 0),
            (std::vector<std::string>{"MPI 0 (Pg)", "MPI 2", "MPI 5", "MPI 9"}));

  ASSERT_TRUE(v.VerbindungAbbauen());
  const std::string p = Fehlerprotokoll();
  const std::string zeile = "Connection established. (6ES7 315-2EH14-0AB0, " + v.CpuInfo().modulText +
                            ", Firmware=" + v.CpuInfo().firmware + ")";
  EXPECT_NE(p.find(zeile), std::string::npos) << p;
  EXPECT_NE(p.find("Connection closed."), std::string::npos) << p;
  EXPECT_TRUE(seam_.meldungen.empty());
  EXPECT_EQ(adapter_.Fehler(), 0) << "protocol errors the emulated adapter counted";
}

// Nobody answers at the address: the connect fails within the time-out with the box that names
// the address, and the adapter counted no protocol error.
TEST_P(MpiAdapterEndeZuEnde, FalscheMpiAdresseGibtEinenKlarenFehler) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  AgAdresse(7);
  const auto vorher = std::chrono::steady_clock::now();
  EXPECT_FALSE(objekt_->VerbindungAufbauen(true, true, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::seconds(8));
  EXPECT_EQ(seam_.Nummern(), std::vector<int>{1576}) << "No communication with the controller at address 7";
  EXPECT_NE(Fehlerprotokoll().find("Error MPI_V2_KommunikationZumAGAufbauen."), std::string::npos);
  EXPECT_EQ(adapter_.Fehler(), 0);
}

// Routing to a second controller at MPI address 3 through the controller at 2: the NetLink and
// the NetLink PRO carry it in their connect request and read the second controller's values;
// the serial adapter's protocol has none, and the connect is refused with a message that says so.
TEST_P(MpiAdapterEndeZuEnde, RoutingZurZweitenStation) {
  const std::uint16_t zweite = SteuerungStarten(0x0200);
  ASSERT_NO_FATAL_FAILURE(AdapterStarten({"--adresse2", "3", "--port2", std::to_string(zweite)}));
  satz_.routingAktiv = 1;
  satz_.routing.zielMpiDp = 1;
  satz_.routing.mpiDpAdresse = 3;
  satz_.routing.subnetzHi = 0x0001;
  satz_.routing.subnetzLo = 0x0002;
  satz_.routing.rack = 0;
  satz_.routing.slot = 2;
  const bool verbunden = objekt_->VerbindungAufbauen(true, false, 1);
  if (GetParam().typ == WegS7RS232) {
    EXPECT_FALSE(verbunden);
    EXPECT_EQ(seam_.Nummern(), std::vector<int>{9709});
    ASSERT_FALSE(seam_.meldungen.empty());
    EXPECT_NE(seam_.meldungen[0].text.find("cannot route"), std::string::npos) << seam_.meldungen[0].text;
  } else {
    ASSERT_TRUE(verbunden) << Fehlerprotokoll();
    bool ok = false;
    EXPECT_EQ(Lesen(&ok), Soll(0x0200)) << "the second controller's values";
    EXPECT_TRUE(ok);
    objekt_->VerbindungAbbauen();
  }
  EXPECT_EQ(adapter_.Fehler(), 0);
}

// The adapter falls silent: a read fails with the connection error, and once the adapter answers
// again the connection is made anew and reads. On the serial line, frames of the adapter that come
// with a wrong block check are asked for again and the reads go on.
TEST_P(MpiAdapterEndeZuEnde, StummeAdapterUndFalscheBlockpruefung) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  VerbindungClass& v = *objekt_;
  platform::MPI_V2_SetTimeOut_RS232(v.Handle(), 500);
  platform::MPI_V2_SetNetLinkTimeOutLesen(v.Handle(), 500000);
  platform::MPI_V2_SetNetLinkProTimeOutLesen(v.Handle(), 500000);
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << Fehlerprotokoll();
  bool ok = false;
  if (GetParam().typ == WegS7RS232) {
    // Two wrong block checks in a row: the third try of the frame gets through.
    ASSERT_EQ(adapter_.Befehl("PRUEFSUMME-FALSCH 2"), "OK PRUEFSUMME-FALSCH 2");
    EXPECT_EQ(Lesen(&ok), Soll(0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(adapter_.Fehler(), 0);
    // A DLE lost on the line: our STX goes again once the wait for the DLE (1 s) is over, within a
    // time-out that allows it (set on the open adapter), and the adapter counts no error.
    platform::MPI_V2_SetTimeOut_RS232(v.Handle(), 2500);
    ASSERT_EQ(adapter_.Befehl("DLE-VERLIEREN"), "OK DLE-VERLIEREN");
    EXPECT_EQ(Lesen(&ok), Soll(0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(adapter_.Fehler(), 0);
    platform::MPI_V2_SetTimeOut_RS232(v.Handle(), 500);
  }
  ASSERT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
  Lesen(&ok);
  EXPECT_FALSE(ok);
  v.VerbindungAbbauen();
  ASSERT_EQ(adapter_.Befehl("WIEDER"), "OK WIEDER");
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << Fehlerprotokoll() << ::testing::PrintToString(seam_.Nummern());
  EXPECT_EQ(Lesen(&ok), Soll(0));
  EXPECT_TRUE(ok);
  v.VerbindungAbbauen();
}

// A connect that fails leaves its line in the error protocol, also when no box shows it (an
// unattended start): a NetLink or NetLink PRO whose port refuses the TCP connect, a serial adapter
// that does not answer.
TEST_P(MpiAdapterEndeZuEnde, EinFehlgeschlagenerVerbindungsaufbauStehtImFehlerprotokoll) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  // A port bound without listening: the kernel refuses every connect to it.
  const int abweiser = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof a;
  ASSERT_EQ(::bind(abweiser, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(abweiser, reinterpret_cast<sockaddr*>(&a), &laenge), 0);
  std::string zeile;
  switch (GetParam().typ) {
    case WegS7NetLink:
      platform::komm::NetLinkPortSetzen(ntohs(a.sin_port));
      zeile = "Error MPI_V2_VerbindungZuNetLinkAufbauen.";
      break;
    case WegS7NetLinkPro:
      satz_.netLinkProPort = ntohs(a.sin_port);
      zeile = "Error MPI_V2_VerbindungZuNetLinkProAufbauen.";
      break;
    default:
      ASSERT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
      zeile = "Error MPI_V2_MPI_SchnittstelleOeffnen.";
      break;
  }
  objekt_->KeineBoxenSetzen(true);
  EXPECT_FALSE(objekt_->VerbindungAufbauen(true, true, 1));
  ::close(abweiser);
  EXPECT_NE(Fehlerprotokoll().find(zeile), std::string::npos) << Fehlerprotokoll();
  EXPECT_EQ(adapter_.Fehler(), 0);
}

INSTANTIATE_TEST_SUITE_P(Arten, MpiAdapterEndeZuEnde, ::testing::ValuesIn(kArten), ArtName);

// An S5 controller whose cable's port does not open: the failed connect is in the error protocol.
class S5VerbindungTest : public testhilfe::ProgrammOrdnerTest {};
TEST_F(S5VerbindungTest, EinFehlgeschlagenerVerbindungsaufbauStehtImFehlerprotokoll) {
  core::ProtokollZuruecksetzen();
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"),
                            "[SerialPorts]\r\nCOM3=/dev/zantro-kein-port\r\n");
  VerbindungsDaten satz = NeueVerbindungsDaten("S5", WegS5RS232);
  satz.com = 3;
  VerbindungClass v;
  v.InstanzAnlegen(&satz);
  v.KeineBoxenSetzen(true);
  EXPECT_FALSE(v.VerbindungAufbauen(true, true, 1));
  const std::string p = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(p.find("Error iAS511_bVerbindungHerstellen."), std::string::npos) << p;
}

// A NetLink connection numbers its data messages 0, 1, .. 255, then 1 again; the emulated NetLink
// refuses a 0 after 255 unanswered. 300 reads on one connection take every number, the wrap
// included.
class MpiAdapterNachrichtNummern : public MpiAdapterEndeZuEnde {};

TEST_P(MpiAdapterNachrichtNummern, DreihundertLesevorgaengeAufEinerVerbindung) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  VerbindungClass& v = *objekt_;
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << Fehlerprotokoll();
  for (int i = 0; i < 300; ++i) {
    bool ok = false;
    ASSERT_EQ(Lesen(&ok), Soll(0)) << "read " << i;
    ASSERT_TRUE(ok) << "read " << i;
  }
  EXPECT_GE(platform::MPI_V2_AnfragenGesendet(v.Handle()), 300u);
  v.VerbindungAbbauen();
  EXPECT_EQ(adapter_.Fehler(), 0);
}

INSTANTIATE_TEST_SUITE_P(NetLink, MpiAdapterNachrichtNummern, ::testing::Values(kArten[1]), ArtName);

// The serial adapter is unplugged while a recording reads through it: its pseudo-terminal goes
// away. The recording's reconnect attempts (boxes suppressed, one try each, one a second for as
// long as the outage lasts) show the port's box once, not once per attempt; plugged in again the
// port opens, and the next outage shows the box once more. A connect that allows boxes (a
// dialog's test) shows it every time.
class MpiAdapterAbgezogen : public MpiAdapterEndeZuEnde {};

TEST_P(MpiAdapterAbgezogen, PortBoxEinmalJeAusfall) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  // The port is named by a link of its own that goes with the adapter: the pseudo-terminal's
  // number is free again once the emulator ends, and a test running beside this one may get it.
  const std::filesystem::path geraet = umgebung.Pfad("ttyAdapter");
  auto anstecken = [&] {
    std::error_code fehler;
    std::filesystem::remove(geraet, fehler);
    std::filesystem::create_symlink(adapter_.Pty(), geraet, fehler);
    ASSERT_FALSE(fehler) << fehler.message();
    testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"), "[SerialPorts]\r\nCOM3=" + geraet.string() + "\r\n");
  };
  ASSERT_NO_FATAL_FAILURE(anstecken());
  VerbindungClass& v = *objekt_;
  v.KeineBoxenSetzen(true);
  ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1)) << Fehlerprotokoll();
  auto abziehen = [&] {
    std::filesystem::remove(geraet);
    adapter_.Beenden();
    v.VerbindungAbbauen();  // as the read cycle does after the failed read
    for (int versuch = 0; versuch < 5; ++versuch) EXPECT_FALSE(v.VerbindungAufbauen(true, false, 1));
  };
  abziehen();
  ASSERT_EQ(seam_.Nummern(), (std::vector<int>{1573}));
  EXPECT_EQ(seam_.meldungen.back().text, core::SprachTextF(1573, 3));

  ASSERT_TRUE(adapter_.Starten({GetParam().emulator, "--port", std::to_string(steuerungen_[0]->Port()), "--baud", "38400"}));
  ASSERT_NO_FATAL_FAILURE(anstecken());
  ASSERT_TRUE(v.SchnittstelleOeffnen()) << Fehlerprotokoll();
  abziehen();
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1573, 1573}));

  seam_.meldungen.clear();
  v.KeineBoxenSetzen(false);
  for (int versuch = 0; versuch < 2; ++versuch) EXPECT_FALSE(v.VerbindungAufbauen(true, false, 1));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1573, 1573}));
}

// A connect of several tries to an adapter that is not there: the tries before the last say
// nothing, the last shows the port's box once.
TEST_P(MpiAdapterAbgezogen, NurDerLetzteVersuchZeigtDieBox) {
  ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  adapter_.Beenden();
  testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"),
                            "[SerialPorts]\r\nCOM3=" + umgebung.Pfad("ttyFehlt") + "\r\n");
  EXPECT_FALSE(objekt_->VerbindungAufbauen(true, false, 3));
  EXPECT_EQ(seam_.Nummern(), (std::vector<int>{1573}));
}

INSTANTIATE_TEST_SUITE_P(Seriell, MpiAdapterAbgezogen, ::testing::Values(kArten[2]), ArtName);

}  // namespace
