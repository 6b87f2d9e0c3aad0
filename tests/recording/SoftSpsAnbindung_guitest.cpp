// The program's wiring of the soft controller: while it is bound, a simulator connection reports
// the soft controller's information; released, or never bound, the connection keeps its own and
// still connects.
#include "SoftSpsAnbindung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "KelvoS7AG.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "TestUmgebung.h"
#include "TriggerSoftSps.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace {

using platform::simulator::Bereich;

class SoftSpsAnbindungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    plc::VerbindungWartenSetzen([](std::uint32_t) {});
    platform::simulator::SimulatorZuruecksetzen();
    platform::softsps::KelvoExportAusblenden(nullptr);
    platform::softsps::KelvoLadbarSetzen(true);
    programm::SoftSpsFreigeben();
  }
  void TearDown() override {
    programm::SoftSpsFreigeben();
    platform::softsps::KelvoLadbarSetzen(true);
    plc::VerbindungWartenSetzen(nullptr);
  }

  // Connects a simulator connection with its CPU; the information it kept and the connection
  // line of the error protocol.
  plc::AGInfo Verbinden(std::string* zeile) {
    core::ProtokollZuruecksetzen();
    plc::VerbindungsDaten d = plc::NeueVerbindungsDaten("Sim", plc::WegS7Simulator);
    plc::VerbindungClass v;
    v.InstanzAnlegen(&d);
    EXPECT_TRUE(v.VerbindungAufbauen(true, true, 1));
    plc::AGInfo info = v.CpuInfo();
    v.VerbindungAbbauen();
    std::string p = testhilfe::DateiLesen(core::FehlerProtokollPfad());
    auto anfang = p.find("Connection established.");
    *zeile = anfang == std::string::npos ? std::string() : p.substr(anfang, p.find('\n', anfang) - anfang);
    return info;
  }
};

TEST_F(SoftSpsAnbindungTest, BoundSoftControllerGivesTheSimulatorConnectionItsInformation) {
  ASSERT_TRUE(programm::SoftSpsBinden());
  std::string zeile;
  plc::AGInfo info = Verbinden(&zeile);
  EXPECT_NE(zeile.find("Connection established. (, Kelvo soft controller, Firmware=)"), std::string::npos)
      << zeile;

  // The sizes are the soft controller's own, not the corrections' stand-ins for unknown values.
  auto& kern = platform::softsps::KelvoSoftSps().Kern();
  EXPECT_EQ(info.eingangsBytes, 128);
  EXPECT_EQ(info.ausgangsBytes, 128);
  EXPECT_EQ(info.merkerBytes, kern.Groesse(Bereich::Merker));
  EXPECT_EQ(info.zeiten, 256);
  EXPECT_EQ(info.zaehler, 256);
  EXPECT_EQ(
      info.peripherieGrenze,
      std::min(kern.Groesse(Bereich::PeripherieEingaenge), kern.Groesse(Bereich::PeripherieAusgaenge)) - 1);
  // It reports no block sizes, so the connection's presets stand.
  for (int k = 5; k < 10; ++k) EXPECT_EQ(info.bausteinWerte[k], 64000) << k;
  EXPECT_TRUE(info.bestellNummer.empty());
  EXPECT_TRUE(info.firmware.empty());
}

// Released, or never bound because the library is missing: the source is not asked, and the
// simulator connection connects with its own information.
TEST_F(SoftSpsAnbindungTest, UnboundSoftControllerLeavesTheSimulatorItsOwnInformation) {
  struct Fall {
    const char* name;
    bool ladbar;
    bool erstBindenDannFreigeben;
  };
  for (const Fall& fall : {Fall{"released", true, true}, Fall{"not loadable", false, false}}) {
    SCOPED_TRACE(fall.name);
    platform::softsps::KelvoLadbarSetzen(fall.ladbar);
    if (fall.erstBindenDannFreigeben) {
      ASSERT_TRUE(programm::SoftSpsBinden());
      programm::SoftSpsFreigeben();
    } else {
      EXPECT_FALSE(programm::SoftSpsBinden());
    }
    EXPECT_FALSE(aufzeichnung::KelvoS7AG_Gebunden());
    std::string zeile;
    plc::AGInfo info = Verbinden(&zeile);
    EXPECT_NE(zeile.find("Connection established. (, S7-Simulator, Firmware=)"), std::string::npos) << zeile;
    EXPECT_EQ(info.merkerBytes, platform::simulator::kSimMerkerBytes);

    // Asked directly while unbound, the source declines and touches nothing.
    plc::AGInfo unberuehrt;
    unberuehrt.modulText = "vorher";
    unberuehrt.bausteinWerte[6] = 7;
    EXPECT_FALSE(programm::SoftSpsAGInfoLesen(unberuehrt));
    EXPECT_EQ(unberuehrt.modulText, "vorher");
    EXPECT_EQ(unberuehrt.bausteinWerte[6], 7);
    EXPECT_EQ(unberuehrt.merkerBytes, 0);
  }
}

}  // namespace
