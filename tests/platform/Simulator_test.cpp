// The simulated controller: its engine, the demo program, the binding of its functions and the
// operand reads of simulator connections.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DemoProgramm.h"
#include "S7AGSimulator.h"
#include "S7AGZugriff.h"
#include "SteuerungsKern.h"

namespace {

using platform::simulator::Bereich;
using platform::simulator::SteuerungsKern;

// A simulator with a clock of its own, reset and bound for every test.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::simulator::SimulatorUhrSetzen([this] { return uhr_; });
    platform::simulator::SimulatorZuruecksetzen();
    platform::simulator::SimulatorExportAusblenden(nullptr);
    platform::simulator::SimulatorLadbarSetzen(true);
    platform::S7AGZugriff_DLLFreigeben();
    ASSERT_TRUE(platform::S7AGZugriff_DLLLaden());
  }
  void TearDown() override {
    platform::S7AGZugriff_DLLFreigeben();
    platform::simulator::SimulatorExportAusblenden(nullptr);
    platform::simulator::SimulatorLadbarSetzen(true);
    platform::simulator::SimulatorUhrSetzen(nullptr);
    platform::simulator::SimulatorZuruecksetzen();
  }
  void Warten(std::uint32_t ms) { uhr_ += ms; }

  static void Setzen(Bereich b, std::uint16_t db, std::uint32_t adresse, std::vector<std::uint8_t> bytes) {
    platform::simulator::SimulatorBearbeiten([&](SteuerungsKern& k) {
      ASSERT_TRUE(k.Schreiben(b, db, adresse, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    });
  }

  std::uint32_t uhr_ = 5000;  // any start value: only differences count
};

// ---- Operand reads -------------------------------------------------------------------------

struct Lesefall {
  const char* name;
  std::uint16_t code, nummer, bit, breite, db;
  std::uint32_t erwartet = 0;
};

class OperandLesenTest : public SimulatorTest, public ::testing::WithParamInterface<Lesefall> {};

TEST_P(OperandLesenTest, LiestJedenOperandTyp) {
  platform::simulator::SimulatorDemoSetzen(false);
  // Inputs and outputs share the process image: IW2 must read bytes 2/3, QW2 bytes 130/131.
  Setzen(Bereich::Eingaenge, 0, 0, {0x08, 0x00, 0xAB, 0xCD});
  Setzen(Bereich::Ausgaenge, 0, 0, {0x00, 0x00, 0x12, 0x34, 0x80});
  Setzen(Bereich::Merker, 0, 10, {0xDE, 0xAD, 0xBE, 0xEF});
  Setzen(Bereich::Merker, 0, 2044, {0x01, 0x02, 0x03, 0x04});
  Setzen(Bereich::PeripherieEingaenge, 0, 256, {0x6C, 0x00});
  Setzen(Bereich::PeripherieAusgaenge, 0, 5, {0x5A});
  Setzen(Bereich::Zeiten, 0, 5, {0x77});
  Setzen(Bereich::Zaehler, 0, 7, {0x99});
  Setzen(Bereich::Datenbaustein, 10, 0, {0x04, 0xA1, 0xB2, 0xC3, 0xD4});
  Setzen(Bereich::Datenbaustein, 255, 252, {0x11, 0x22, 0x33, 0x44});

  const Lesefall& f = GetParam();
  std::uint32_t wert = 0xFFFFFFFF;
  ASSERT_TRUE(platform::S7AGZugriff_OperandLesenGeprueft(f.code, f.nummer, f.bit, f.breite, f.db, &wert));
  EXPECT_EQ(wert, f.erwartet);
  EXPECT_EQ(platform::S7AGZugriff_OperandLesen(f.code, f.nummer, f.bit, f.breite, f.db), f.erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Operanden, OperandLesenTest,
    ::testing::Values(
        Lesefall{"E0_3", 0x1001, 0, 3, 1, 0, 1}, Lesefall{"E0_2", 0x1001, 0, 2, 1, 0, 0},
        Lesefall{"IW2", 0x1201, 2, 0, 16, 0, 0xABCD}, Lesefall{"QW2", 0x2201, 2, 0, 16, 0, 0x1234},
        Lesefall{"Q4_7", 0x2001, 4, 7, 1, 0, 1}, Lesefall{"QB4", 0x2101, 4, 0, 8, 0, 0x80},
        Lesefall{"MB10", 0x0101, 10, 0, 8, 0, 0xDE}, Lesefall{"MW11", 0x0201, 11, 0, 16, 0, 0xADBE},
        Lesefall{"MD10", 0x0301, 10, 0, 32, 0, 0xDEADBEEF},
        Lesefall{"MD2044_LetztesDoppelwort", 0x0301, 2044, 0, 32, 0, 0x01020304},
        Lesefall{"M10_1", 0x0001, 10, 1, 1, 0, 1},
        Lesefall{"AndereBreiteGibtDasByte", 0x0201, 12, 0, 0, 0, 0xBE},
        Lesefall{"PEW256", 0x3201, 256, 0, 16, 0, 0x6C00}, Lesefall{"PAB5", 0x4101, 5, 0, 8, 0, 0x5A},
        Lesefall{"T5", 0x5401, 5, 0, 16, 0, 0x77}, Lesefall{"Z7", 0x6401, 7, 0, 16, 0, 0x99},
        Lesefall{"DB10_DBX0_2", 0x7001, 0, 2, 1, 10, 1}, Lesefall{"DB10_DBX0_1", 0x7001, 0, 1, 1, 10, 0},
        Lesefall{"DB10_DBB1", 0x7101, 1, 0, 8, 10, 0xA1}, Lesefall{"DB10_DBW1", 0x7201, 1, 0, 16, 10, 0xA1B2},
        Lesefall{"DB10_DBD1", 0x7301, 1, 0, 32, 10, 0xA1B2C3D4},
        Lesefall{"DB255_DBD252", 0x7301, 252, 0, 32, 255, 0x11223344}),
    [](const auto& info) { return info.param.name; });

TEST_F(SimulatorTest, AdressenAusserhalbIhresBereichsWerdenAbgewiesen) {
  platform::simulator::SimulatorDemoSetzen(false);
  // Data that a wrapped address would hit: DB44 (300 & 0xFF), DB1 byte 0 (256 & 0xFF), IB0.
  Setzen(Bereich::Datenbaustein, 44, 0, {0x55, 0x55});
  Setzen(Bereich::Datenbaustein, 1, 0, {0x66, 0x66});
  Setzen(Bereich::Eingaenge, 0, 0, {0x77});
  Setzen(Bereich::Ausgaenge, 0, 0, {0x88});

  const Lesefall abgewiesen[] = {
      {"DB300", 0x7101, 0, 0, 8, 300},
      {"DB256", 0x7101, 0, 0, 8, 256},
      {"DB0", 0x7101, 0, 0, 8, 0},
      {"DBB256", 0x7101, 256, 0, 8, 1},
      {"DBW255", 0x7201, 255, 0, 16, 1},
      {"DBD253", 0x7301, 253, 0, 32, 1},
      {"DBX_Bit8", 0x7001, 0, 8, 1, 1},
      {"IB128", 0x1101, 128, 0, 8, 0},
      {"IW127", 0x1201, 127, 0, 16, 0},
      {"QB128", 0x2101, 128, 0, 8, 0},
      {"MD2045", 0x0301, 2045, 0, 32, 0},
      {"MB2048", 0x0101, 2048, 0, 8, 0},
      {"M0_8", 0x0001, 0, 8, 1, 0},
      {"PIB1024", 0x3101, 1024, 0, 8, 0},
      {"PQW1023", 0x4201, 1023, 0, 16, 0},
      {"T256", 0x5401, 256, 0, 16, 0},
      {"Z256", 0x6401, 256, 0, 16, 0},
      {"PeripherieBit", 0x3001, 0, 0, 1, 0},
      {"TimerMitByteBreite", 0x5101, 0, 0, 8, 0},
      {"EingangMitTimerBreite", 0x1401, 0, 0, 16, 0},
      {"UnbekannterBereich", 0x8101, 0, 0, 8, 0},
      {"KeinOperand", 0x1002, 0, 0, 8, 0},
  };
  for (const auto& f : abgewiesen) {
    std::uint32_t wert = 0x12345678;
    EXPECT_FALSE(platform::S7AGZugriff_OperandLesenGeprueft(f.code, f.nummer, f.bit, f.breite, f.db, &wert))
        << f.name;
    EXPECT_EQ(wert, 0u) << f.name;
    EXPECT_EQ(platform::S7AGZugriff_OperandLesen(f.code, f.nummer, f.bit, f.breite, f.db), 0u) << f.name;
  }
}

TEST_F(SimulatorTest, DatenbausteinAufrufPrueftBausteinUndBereich) {
  std::uint8_t puffer[8] = {};
  using platform::simulator::S7AG_ReadWriteDatenbaustein;
  const std::uint8_t daten[2] = {0xCA, 0xFE};
  EXPECT_EQ(S7AG_ReadWriteDatenbaustein(2, 7, 254, 2, const_cast<std::uint8_t*>(daten)), 1);
  EXPECT_EQ(S7AG_ReadWriteDatenbaustein(1, 7, 254, 2, puffer), 1);
  EXPECT_EQ(puffer[0], 0xCA);
  EXPECT_EQ(puffer[1], 0xFE);
  EXPECT_EQ(S7AG_ReadWriteDatenbaustein(1, 7, 255, 2, puffer), 0);  // past the block's end
  EXPECT_EQ(S7AG_ReadWriteDatenbaustein(1, 0, 0, 1, puffer), 0);    // DB0 does not exist
  EXPECT_EQ(S7AG_ReadWriteDatenbaustein(3, 7, 0, 1, puffer), 0);    // unknown mode
  EXPECT_EQ(S7AG_ReadWriteDatenbaustein(1, 7, 0, 1, nullptr), 0);
}

// ---- RUN/STOP and binding ------------------------------------------------------------------

TEST_F(SimulatorTest, RunUndStop) {
  EXPECT_TRUE(platform::S7AGZugriff_CPUInRun());
  EXPECT_EQ(platform::simulator::S7AG_GetCPUZustand(), 2);
  platform::simulator::SimulatorRunSetzen(false);
  EXPECT_FALSE(platform::S7AGZugriff_CPUInRun());
  EXPECT_NE(platform::simulator::S7AG_GetCPUZustand(), 2);
  platform::simulator::SimulatorRunSetzen(true);
  EXPECT_TRUE(platform::S7AGZugriff_CPUInRun());
  platform::S7AGZugriff_DLLFreigeben();
  EXPECT_FALSE(platform::S7AGZugriff_CPUInRun());  // unbound: not in RUN, whatever it does
}

TEST_F(SimulatorTest, EineFehlendeFunktionLaesstDasLadenScheitern) {
  const char* namen[] = {"S7AG_GetEAPtr",
                         "S7AG_GetMPtr",
                         "S7AG_GetTPtr",
                         "S7AG_GetZPtr",
                         "S7AG_GetPeriEPtr",
                         "S7AG_GetPeriAPtr",
                         "S7AG_ReadWriteDatenbaustein",
                         "S7AG_GetCPUZustand"};
  for (const char* name : namen) {
    platform::S7AGZugriff_DLLFreigeben();
    platform::simulator::SimulatorExportAusblenden(name);
    EXPECT_FALSE(platform::S7AGZugriff_DLLLaden()) << name;
    EXPECT_FALSE(platform::S7AGZugriff_Geladen()) << name;
    EXPECT_FALSE(platform::S7AGZugriff_CPUInRun()) << name;
    std::uint32_t wert = 0;
    EXPECT_FALSE(platform::S7AGZugriff_OperandLesenGeprueft(0x0101, 0, 0, 8, 0, &wert)) << name;
  }
  platform::simulator::SimulatorExportAusblenden(nullptr);
  EXPECT_TRUE(platform::S7AGZugriff_DLLLaden());
  EXPECT_TRUE(platform::S7AGZugriff_DLLLaden());  // loaded already: still true
  EXPECT_TRUE(platform::S7AGZugriff_CPUInRun());
}

TEST_F(SimulatorTest, NichtLadbarerSimulator) {
  platform::S7AGZugriff_DLLFreigeben();
  platform::simulator::SimulatorLadbarSetzen(false);
  EXPECT_FALSE(platform::S7AGZugriff_DLLLaden());
  EXPECT_FALSE(platform::S7AGZugriff_Geladen());
}

// ---- Demo program --------------------------------------------------------------------------

std::uint32_t Lesen(std::uint16_t code, std::uint16_t nummer, std::uint16_t bit, std::uint16_t breite,
                    std::uint16_t db = 0) {
  std::uint32_t wert = 0;
  EXPECT_TRUE(platform::S7AGZugriff_OperandLesenGeprueft(code, nummer, bit, breite, db, &wert));
  return wert;
}

TEST_F(SimulatorTest, DemoWerteFolgenDerLaufzeit) {
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 0u);  // MB0
  Warten(250);
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 2u);
  EXPECT_EQ(Lesen(0x0001, 1, 0, 1), 0u);  // M1.0
  EXPECT_EQ(Lesen(0x2101, 0, 0, 8), 1u);  // QB0: running light on Q0.0
  Warten(1250);                           // 1500 ms
  EXPECT_EQ(Lesen(0x0001, 1, 0, 1), 1u);
  EXPECT_EQ(Lesen(0x2101, 0, 0, 8), 8u);     // Q0.3
  EXPECT_EQ(Lesen(0x0301, 4, 0, 32), 150u);  // MD4: 10 ms cycles
  Warten(3500);                              // 5000 ms
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 50u);
  EXPECT_EQ(Lesen(0x0201, 2, 0, 16), 13824u);   // MW2: half the ramp
  EXPECT_EQ(Lesen(0x7201, 0, 0, 16, 1), 500u);  // DB1.DBW0 rising
  Warten(10000);                                // 15000 ms
  EXPECT_EQ(Lesen(0x7201, 0, 0, 16, 1), 500u);  // falling again
  EXPECT_EQ(Lesen(0x0201, 2, 0, 16), 13824u);
  Warten(10600);  // 25600 ms: MB0 has run past 255
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 0u);
}

TEST_F(SimulatorTest, StopHaeltDieWerteAn) {
  Warten(300);
  platform::simulator::SimulatorRunSetzen(false);
  Warten(5000);
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 3u);
  EXPECT_EQ(platform::simulator::SimulatorLaufzeitMs(), 300u);
  platform::simulator::SimulatorRunSetzen(true);
  Warten(100);
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 4u);
  EXPECT_EQ(Lesen(0x0301, 4, 0, 32), 40u);
}

TEST_F(SimulatorTest, OhneDemoBleibenGeschriebeneWerteStehen) {
  platform::simulator::SimulatorDemoSetzen(false);
  Setzen(Bereich::Merker, 0, 0, {0x42});
  Warten(1000);
  EXPECT_EQ(Lesen(0x0101, 0, 0, 8), 0x42u);
}

TEST_F(SimulatorTest, UhrUeberlaufZaehltWeiter) {
  uhr_ = 0xFFFFFF00u;
  platform::simulator::SimulatorZuruecksetzen();
  Warten(0x200);  // wraps past 0
  EXPECT_EQ(platform::simulator::SimulatorLaufzeitMs(), 0x200u);
}

// ---- The engine ----------------------------------------------------------------------------

TEST(SteuerungsKernTest, ZweiInstanzenTeilenKeinenSpeicher) {
  SteuerungsKern a;
  SteuerungsKern b;
  ASSERT_TRUE(a.DatenbausteinAnlegen(5, 100));
  ASSERT_TRUE(b.DatenbausteinAnlegen(5, 100));
  const std::uint8_t eins = 1;
  for (Bereich bereich :
       {Bereich::Eingaenge, Bereich::Ausgaenge, Bereich::Merker, Bereich::PeripherieEingaenge,
        Bereich::PeripherieAusgaenge, Bereich::Zeiten, Bereich::Zaehler, Bereich::Datenbaustein}) {
    ASSERT_TRUE(a.Schreiben(bereich, 5, 3, 1, &eins));
    std::uint8_t gelesen = 0xFF;
    ASSERT_TRUE(b.Lesen(bereich, 5, 3, 1, &gelesen));
    EXPECT_EQ(gelesen, 0);
  }
  a.Starten();
  a.ZyklusBeenden(3);
  EXPECT_FALSE(b.ImRun());
  EXPECT_EQ(b.Zyklen(), 0u);
  // The simulator's own controller is a third instance.
  platform::simulator::SimulatorBearbeiten(
      [](SteuerungsKern& sim) { EXPECT_NE(sim.MerkerZeiger(), nullptr); });
}

TEST(SteuerungsKernTest, BereicheUndDatenbausteineHabenGrenzen) {
  platform::simulator::KernGroessen g;
  g.merker = 16;
  SteuerungsKern k(g);
  std::uint8_t puffer[4] = {};
  EXPECT_EQ(k.Groesse(Bereich::Merker), 16u);
  EXPECT_TRUE(k.Lesen(Bereich::Merker, 0, 12, 4, puffer));
  EXPECT_FALSE(k.Lesen(Bereich::Merker, 0, 13, 4, puffer));
  EXPECT_FALSE(k.Lesen(Bereich::Merker, 0, 0xFFFFFFFFu, 2, puffer));  // no overflow of the sum
  EXPECT_EQ(k.Groesse(Bereich::Eingaenge), 128u);
  EXPECT_FALSE(k.Lesen(Bereich::Ausgaenge, 0, 127, 2, puffer));
  EXPECT_FALSE(k.Lesen(Bereich::Datenbaustein, 3, 0, 1, puffer));
  EXPECT_FALSE(k.DatenbausteinAnlegen(0, 10));
  EXPECT_FALSE(k.DatenbausteinAnlegen(3, 0));
  EXPECT_FALSE(k.DatenbausteinAnlegen(3, 65537));
  ASSERT_TRUE(k.DatenbausteinAnlegen(3, 4));
  EXPECT_TRUE(k.Lesen(Bereich::Datenbaustein, 3, 0, 4, puffer));
  EXPECT_FALSE(k.Lesen(Bereich::Datenbaustein, 3, 1, 4, puffer));
  EXPECT_TRUE(k.DatenbausteinLoeschen(3));
  EXPECT_FALSE(k.DatenbausteinVorhanden(3));
}

TEST(SteuerungsKernTest, UrloeschenLeertAlles) {
  SteuerungsKern k;
  const std::uint8_t wert = 9;
  k.Schreiben(Bereich::Merker, 0, 0, 1, &wert);
  k.DatenbausteinAnlegen(1, 10);
  k.Starten();
  k.ZyklusBeenden();
  k.Urloeschen();
  std::uint8_t gelesen = 0xFF;
  k.Lesen(Bereich::Merker, 0, 0, 1, &gelesen);
  EXPECT_EQ(gelesen, 0);
  EXPECT_TRUE(k.Datenbausteine().empty());
  EXPECT_FALSE(k.ImRun());
  EXPECT_EQ(k.Zyklen(), 0u);
}

}  // namespace
