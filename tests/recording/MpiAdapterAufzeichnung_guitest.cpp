// A signal window records over the three MPI adapters, through the start the start dialog calls:
// the emulated NetLink, NetLink PRO and serial PC adapter (tests/peers/mpiadapter) in front of the
// test controller, into which the test first writes known words over Ethernet. The stored values
// are the controller's and the connection's log line names its order number and firmware. Then the
// adapter falls silent in the middle of the recording: the connection error, the reconnect once it
// answers again, the gap marked, and no sample missing before or after the outage.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../peers/mpiadapter/MpiAdapterTest.h"
#include "Aufzeichnung.h"
#include "FensterAufzeichnungGui.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "KomuThread.h"
#include "KurvenfensterForm.h"
#include "MpiV2.h"
#include "KommTransport.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestFensterGui.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "VersetzteUhr.h"
#include "Ueberspringen.h"

namespace {

using namespace aufzeichnung;
namespace fs = std::filesystem;
using Var = platform::StrukturStatusSteuernVariable;

// The words written into the controller: MW0, MW2, ... with a DLE and an ETX in the first one so
// that the serial link's escaping is on the way.
std::uint16_t Wert(int i) { return static_cast<std::uint16_t>(0x1003 + i * 0x0101); }

struct Art {
  const char* name;
  plc::Verbindungsweg typ;
  const char* emulator;
  int signale;
  std::uint32_t intervall;
};
const Art kArten[] = {
    {"NetLinkPro", plc::WegS7NetLinkPro, ZANTRO_NETLINKPRO, 20, 100},
    {"NetLink", plc::WegS7NetLink, ZANTRO_NETLINK, 20, 100},
    {"PcAdapter", plc::WegS7RS232, ZANTRO_PCADAPTER, 5, 200},
};
std::string ArtName(const ::testing::TestParamInfo<Art>& info) { return info.param.name; }

constexpr std::uint32_t kId = 4242;

class MpiAdapterAufzeichnung : public testhilfe::ProgrammOrdnerTest, public ::testing::WithParamInterface<Art> {
 protected:
  void SetUp() override {
    if (!mpitest::ProgrammDa(ZANTRO_TESTSTEUERUNG) || !mpitest::ProgrammDa(GetParam().emulator)) {
      UEBERSPRINGEN_ODER_SCHEITERN("peer programs not built");
    }
    core::ProtokollZuruecksetzen();
    aufzeichnungstest::VerbindungenVorbereiten();
    Aufzeichnung::Instanz().wiederverbindenPauseMs = 50;
    aufzeichnungstest::AufzeichnungAnbinden(thread_);
    // Short adapter time-outs: a silent adapter is noticed within half a second.
    Haken().verbindungAngelegt = [](plc::VerbindungClass& v) {
      platform::MPI_V2_SetTimeOut_RS232(v.Handle(), 500);
      platform::MPI_V2_SetNetLinkTimeOutLesen(v.Handle(), 500000);
      platform::MPI_V2_SetNetLinkProTimeOutLesen(v.Handle(), 500000);
      platform::MPI_V2_SetNetLinkTimeOutSchreiben(v.Handle(), 500000);
      platform::MPI_V2_SetNetLinkProTimeOutSchreiben(v.Handle(), 500000);
    };
    ordner_ = umgebung.Pfad("Projekt/Fenster 1/");
    peers_ = fs::path(umgebung.Pfad("peers"));
    fs::create_directories(peers_);
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten());
    ASSERT_NO_FATAL_FAILURE(AdapterStarten());
  }
  void TearDown() override {
    aufzeichnungstest::AufzeichnungAbbauen(form_, thread_);
    Haken() = AufzeichnungsHaken{};
    aufzeichnungstest::VerbindungenAufraeumen();
    adapter_.Beenden();
    steuerung_.Beenden();
    platform::komm::NetLinkPortSetzen(0);
  }

  // The test controller with the kind's words written over Ethernet.
  void SteuerungStarten() {
    ASSERT_TRUE(steuerung_.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", peers_.string(), "--ip", "127.0.0.1", "--port",
                                    "0", "--zyklus-ms", "5"}));
    plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Direkt", plc::WegS7Ethernet);
    satz.ipAdresse = "127.0.0.1";
    satz.slot = 2;
    plc::VerbindungClass v;
    v.InstanzAnlegen(&satz);
    platform::MPI_V2_RFC1006PortSetzen(v.Handle(), steuerung_.Port());
    ASSERT_TRUE(v.VerbindungAufbauen(true, false, 1));
    const int n = GetParam().signale;
    std::vector<Var> w(static_cast<std::size_t>(n));
    std::vector<Var*> zeiger;
    for (int i = 0; i < n; ++i) {
      Var& x = w[static_cast<std::size_t>(i)];
      x.operandKennung = 0x0201;  // MW
      x.byteAdresse = static_cast<std::uint16_t>(2 * i);
      x.elementGroesse = 2;
      x.schreiben = 1;
      x.wertSchreiben = Wert(i);
      zeiger.push_back(&x);
    }
    ASSERT_TRUE(v.VariablenSteuern(zeiger.data(), n));
    v.VerbindungAbbauen();  // done with this connection
  }

  // The emulator in front of the controller and the connection record of the recording
  // (controller at MPI address 2, the PC at 0, highest address 31).
  void AdapterStarten() {
    std::vector<std::string> args = {GetParam().emulator, "--port", std::to_string(steuerung_.Port())};
    if (GetParam().typ == plc::WegS7RS232) args.insert(args.end(), {"--baud", "38400"});
    ASSERT_TRUE(adapter_.Starten(args));
    plc::VerbindungsDaten* s = aufzeichnungstest::VerbindungAnlegen(GetParam().typ, kId, "Presse");
    ASSERT_NE(s, nullptr);
    switch (GetParam().typ) {
      case plc::WegS7NetLinkPro:
        s->netLinkProIp = "127.0.0.1";
        s->netLinkProPort = adapter_.Port();
        s->netLinkProCpuAdresse = 2;
        s->netLinkProPgAdresse = 0;
        s->netLinkProHsa = 31;
        break;
      case plc::WegS7NetLink:
        testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"),
                                  "[NetLink]\r\nPort=" + std::to_string(adapter_.Port()) + "\r\n");
        break;
      default:
        s->com = 3;
        s->baudrate = 38400;
        s->timeout = 2000;
        testhilfe::DateiSchreiben(umgebung.Pfad("Zantro-Analyzer.ini"),
                                  "[SerialPorts]\r\nCOM3=" + adapter_.Pty() + "\r\n");
        break;
    }
    s->mpiPlcAdresse = 2;
    s->mpiPcAdresse = 0;
    s->mpiHoechsteAdresse = 31;
  }

  // The window of MW0, MW2, ... at `intervall`, prepared and started.
  FensterAufzeichnung& Starten(std::uint32_t intervall) {
    std::vector<std::string> operanden;
    for (int i = 0; i < GetParam().signale; ++i) operanden.push_back("MW" + std::to_string(2 * i));
    form_ = aufzeichnungstest::FensterOeffnen(ordner_, operanden, kId);
    form_->Logik().Einstellungen().Interval = intervall;
    QCoreApplication::processEvents();
    FensterAufzeichnung* f = FensterAufzeichnungVon(*form_);
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(f->Vorbereiten(true));
    EXPECT_TRUE(f->Starten());
    return *f;
  }
  std::uint32_t Angezeigt(FensterAufzeichnung& f) {
    auto l = f.Daten().Sperren();
    return f.Daten().ErsteKurve()->AnzeigeAnzahl();
  }
  bool SystemMeldung(FensterAufzeichnung& f, const std::string& text) {
    for (const auto& z : f.Meldungen().system.Zeilen()) {
      if (z.text == text) return true;
    }
    return false;
  }
  // The stored records of signal i.
  std::vector<signale::GraSatz> Saetze(FensterAufzeichnung& f, std::uint32_t i) {
    signale::GraLeser l(f.Daten().Kurve(i)->GraPfad());
    std::vector<signale::GraSatz> s(l.SatzAnzahl());
    for (std::uint32_t k = 0; k < l.SatzAnzahl(); ++k) EXPECT_TRUE(l.SatzLesen(k, s[k]));
    return s;
  }
  static std::int64_t Ms(const signale::GraSatz& s) { return std::int64_t{s.sekunden} * 1000 + s.millisekunden; }
  // The marks of Flags.bin, one per record of the first signal.
  std::vector<std::uint16_t> Marken(FensterAufzeichnung& f, std::size_t saetze) {
    const std::string roh = testhilfe::DateiLesen(f.Daten().FlagsPfad());
    EXPECT_EQ(roh.size(), saetze * signale::kMarkenGroesse);
    std::vector<std::uint16_t> m(roh.size() / signale::kMarkenGroesse);
    for (std::size_t r = 0; r < m.size(); ++r) {
      const std::size_t i = r * signale::kMarkenGroesse;
      m[r] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(roh[i]) | static_cast<std::uint8_t>(roh[i + 1]) << 8);
    }
    return m;
  }
  // The gap rule: a step is a gap when it is above 3000 ms and above 20 times the mean step of the
  // 50 records before it (only with more than 50 records in the write buffer, which the test's
  // buffer of 500 holds). Its two records carry gap mark 1; no other record carries a mark.
  static bool IstLuecke(const std::vector<signale::GraSatz>& s, std::size_t k) {
    if (k < 50) return false;
    const std::int64_t letzte = Ms(s[k]) - Ms(s[k - 1]);
    const std::int64_t mittel = (Ms(s[k]) - Ms(s[k - 50])) / 50;
    return letzte > 3000 && letzte > 20 * mittel;
  }
  void LueckenMarkenPruefen(FensterAufzeichnung& f, const std::vector<signale::GraSatz>& s) {
    const std::vector<std::uint16_t> m = Marken(f, s.size());
    for (std::size_t r = 0; r < m.size(); ++r) {
      const bool daneben = (r + 1 < s.size() && IstLuecke(s, r + 1)) || (r > 0 && IstLuecke(s, r));
      EXPECT_EQ(m[r], daneben ? std::uint16_t{signale::kMarkeLuecke} : std::uint16_t{0})
          << "record " << r << " of " << s.size() << (daneben ? " beside a gap" : "");
    }
  }
  std::string Fehlerprotokoll() { return testhilfe::DateiLesen(core::FehlerProtokollPfad()); }
  std::string TypName() const { return plc::VerbindungsTypName(GetParam().typ); }

  testhilfe::SkriptSeam seam_;
  TKomuThread thread_;
  std::string ordner_;
  fs::path peers_;
  mpitest::Peer steuerung_, adapter_;
  std::unique_ptr<signale::TMDI_GraphForm> form_;
};

TEST_P(MpiAdapterAufzeichnung, ZeichnetDieWerteDerSteuerungAuf) {
  FensterAufzeichnung& f = Starten(GetParam().intervall);
  ASSERT_TRUE(f.Daten().Aufzeichnung()) << Fehlerprotokoll();
  ASSERT_TRUE(aufzeichnungstest::Laufen(15000, [&] { return Angezeigt(f) >= 10; })) << Fehlerprotokoll();
  form_->AufzeichnungStoppen();
  ASSERT_FALSE(f.Daten().Aufzeichnung());

  const auto erste = Saetze(f, 0);
  ASSERT_GE(erste.size(), 10u);
  for (int i = 0; i < GetParam().signale; ++i) {
    const auto s = Saetze(f, static_cast<std::uint32_t>(i));
    ASSERT_EQ(s.size(), erste.size()) << "MW" << 2 * i;
    for (std::size_t k = 0; k < s.size(); ++k) {
      ASSERT_EQ(s[k].wert, Wert(i)) << "MW" << 2 * i << " record " << k;
      ASSERT_EQ(Ms(s[k]), Ms(erste[k])) << "record " << k << " is one sample in all value files";
    }
  }
  // Every sample stored once: the stamps rise strictly. How far apart they lie is the link's and
  // the machine's speed (the serial link's is measured by its benchmark); a late read may leave a
  // step of several intervals, and only a step the gap rule takes for an outage carries a mark.
  for (std::size_t k = 1; k < erste.size(); ++k) EXPECT_GT(Ms(erste[k]) - Ms(erste[k - 1]), 0) << k;
  LueckenMarkenPruefen(f, erste);
  const std::string p = Fehlerprotokoll();
  EXPECT_NE(p.find("Connection established. (6ES7 315-2EH14-0AB0, "), std::string::npos) << p;
  EXPECT_NE(p.find("Firmware="), std::string::npos) << p;
  EXPECT_EQ(adapter_.Fehler(), 0) << "protocol errors the emulated adapter counted";
}

// The adapter falls silent for a while (the program's clock moves on by 3.5 s meanwhile, a gap
// is above 20 intervals) and answers again.
TEST_P(MpiAdapterAufzeichnung, StummerAdapterWirdUeberbruecktUndDieLueckeMarkiert) {
  testhilfe::VersetzteUhr uhr;
  const std::uint32_t intervall = GetParam().typ == plc::WegS7RS232 ? 100 : 50;
  FensterAufzeichnung& f = Starten(intervall);
  f.Daten().AufzeichnungsBufferSetzen(500);  // the gap rule looks back 50 samples in the write buffer
  ASSERT_TRUE(f.Daten().Aufzeichnung()) << Fehlerprotokoll();
  ASSERT_TRUE(aufzeichnungstest::Laufen(20000, [&] { return Angezeigt(f) >= 60; })) << Fehlerprotokoll();

  ASSERT_EQ(adapter_.Befehl("STUMM"), "OK STUMM");
  // The read fails and the reconnect begins: its first attempt is in the system list.
  ASSERT_TRUE(aufzeichnungstest::Laufen(10000, [&] {
    return SystemMeldung(f, core::SprachTextF(1578, 1, TypName(), "Presse"));
  })) << Fehlerprotokoll();
  uhr.Vorstellen(3500);
  ASSERT_EQ(adapter_.Befehl("WIEDER"), "OK WIEDER");
  ASSERT_TRUE(aufzeichnungstest::Laufen(20000, [&] {
    return SystemMeldung(f, core::SprachTextF(1579, TypName(), "Presse"));
  })) << "the system list tells that the connection is back\n" << Fehlerprotokoll();
  const std::uint32_t zurueck = Angezeigt(f);
  ASSERT_TRUE(aufzeichnungstest::Laufen(15000, [&] { return Angezeigt(f) >= zurueck + 10; }));
  EXPECT_TRUE(f.Daten().Aufzeichnung());
  form_->AufzeichnungStoppen();

  const auto s = Saetze(f, 0);
  // The stamps rise strictly. The outage is one step of 3.5 s at least, a gap by the rule, and its
  // two records carry the gap mark; a record carries a mark only beside a step the rule takes for
  // a gap. (A loaded machine may hold a read up for a few intervals: such a step is no gap, and
  // how long it is says nothing of the program.) The first step after the outage is a whole
  // interval at least, less the millisecond by which the new schedule's start may move back to the
  // wall clock's millisecond: the schedule starts anew from the read that ended the reconnect, and
  // its reads can only end later than planned.
  const std::int64_t iv = intervall;
  std::size_t ausfall = 0;  // the record after the outage
  for (std::size_t k = 1; k < s.size(); ++k) {
    const std::int64_t d = Ms(s[k]) - Ms(s[k - 1]);
    EXPECT_GT(d, 0) << "record " << k << " of " << s.size();
    if (d >= 3500 && ausfall == 0) ausfall = k;
  }
  ASSERT_GT(ausfall, 0u) << "the outage is in the records";
  EXPECT_TRUE(IstLuecke(s, ausfall)) << "record " << ausfall;
  if (ausfall + 1 < s.size()) {
    EXPECT_GE(Ms(s[ausfall + 1]) - Ms(s[ausfall]), iv - 1) << "the first step after the outage";
  }
  LueckenMarkenPruefen(f, s);
  for (const auto& x : s) ASSERT_EQ(x.wert, Wert(0));
  const std::string p = Fehlerprotokoll();
  EXPECT_NE(p.find("Connection established. (6ES7 315-2EH14-0AB0, "), std::string::npos) << p;
}

INSTANTIATE_TEST_SUITE_P(Arten, MpiAdapterAufzeichnung, ::testing::ValuesIn(kArten), ArtName);

}  // namespace
