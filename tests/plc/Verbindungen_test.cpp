// Connection records: the .con file format, reading damaged files, stable IDs, the table at
// start and the lookups.
#include "Verbindungen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Profil.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

namespace {

using namespace plc;
using Liste = std::vector<std::string>;

class VerbindungenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    VerbindungsTabelleLeeren();
    ordner_ = VerbindungsOrdner();
    std::filesystem::create_directories(ordner_);
  }
  void TearDown() override { VerbindungsTabelleLeeren(); }

  std::string Datei(const std::string& name, const std::string& inhalt) {
    const std::string pfad = ordner_ + name;
    testhilfe::DateiSchreiben(pfad, inhalt);
    return pfad;
  }

  testhilfe::SkriptSeam seam_;
  std::string ordner_;
};

// ---- File format ---------------------------------------------------------------------------

const Liste kRoutingSchluessel = {"Aktiv",  "Slot",       "Rack",       "MPI-DP-ADR",
                                  "IP-ADR", "Subnetz-Hi", "Subnetz-Lo", "ZielMPI_DP"};
const Liste kKopfSchluessel = {"TYPE", "Description", "ConnectionID", "S71200"};

struct FormatFall {
  const char* name;
  std::uint8_t typ;
  Liste connection;
  Liste sektionen;
};

class VerbindungsFormatTest : public VerbindungenTest, public ::testing::WithParamInterface<FormatFall> {};

TEST_P(VerbindungsFormatTest, RundreiseMitGenauenSchluesseln) {
  const FormatFall& f = GetParam();
  VerbindungsDaten d = NeueVerbindungsDaten("Presse 3 (Halle 2)", f.typ);
  d.connectionId = 4000000000u;  // above 2^31: written as an unsigned number
  d.ipAdresse = "192.168.000.010";
  d.s71200 = 1;
  d.slot = 3;
  d.rack = 1;
  d.com = 4;
  d.mpiPlcAdresse = 7;
  d.routingAktiv = 1;
  d.routing.ipAdresse = "10.0.0.5";
  d.routing.subnetzHi = 0x1234;
  d.netLinkProIp = "172.16.0.9";
  d.netLinkProPort = 8000;
  d.keineAutoBaudrate = 1;
  platform::MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&d.netLinkProBusParameter, 9);
  const std::string pfad = ordner_ + "Connection_1.con";
  ASSERT_TRUE(VerbindungSchreiben(pfad, d));

  EXPECT_EQ(platform::ProfilSektionen(pfad), f.sektionen);
  EXPECT_EQ(platform::ProfilSchluessel("Connection", pfad), f.connection);
  EXPECT_EQ(platform::ProfilSchluessel("Routing", pfad), kRoutingSchluessel);
  EXPECT_EQ(platform::ProfilLesen("Connection", "ConnectionID", "", 200, pfad), "4000000000");
  EXPECT_EQ(platform::ProfilLesen("Connection", "TYPE", "", 200, pfad), std::to_string(f.typ));

  VerbindungsDaten g;
  ASSERT_TRUE(VerbindungLesen(pfad, g));
  EXPECT_EQ(g.typ, f.typ);
  EXPECT_EQ(g.beschreibung, d.beschreibung);
  EXPECT_EQ(g.connectionId, d.connectionId);
  EXPECT_EQ(g.dateiPfad, pfad);
  EXPECT_EQ(g.s71200, 1);
  EXPECT_EQ(g.routingAktiv, 1);
  EXPECT_EQ(g.routing.slot, 2);
  EXPECT_EQ(g.routing.mpiDpAdresse, 2);
  EXPECT_EQ(g.routing.ipAdresse, "10.0.0.5");
  EXPECT_EQ(g.routing.subnetzHi, 0x1234);
  EXPECT_EQ(g.routing.zielMpiDp, 1);
  if (f.typ == WegS7NetLinkPro) {
    // The kind-1 keys are not in the file and read as 0.
    EXPECT_EQ(g.mpiPlcAdresse, 0u);
    EXPECT_EQ(g.com, 0u);
    EXPECT_EQ(g.baudrate, 0u);
    EXPECT_EQ(g.ipAdresse, "");
    EXPECT_EQ(g.netLinkProIp, "172.16.0.9");
    EXPECT_EQ(g.netLinkProPort, 8000);
    EXPECT_EQ(g.netLinkProCpuAdresse, 2);
    EXPECT_EQ(g.netLinkProHsa, 31);
    EXPECT_EQ(g.netLinkProTimeout, 3000000u);
    EXPECT_EQ(g.keineAutoBaudrate, 1);
    EXPECT_EQ(g.netLinkProBusParameter, d.netLinkProBusParameter);
  } else if (f.typ == WegS7SimaticNet) {
    EXPECT_EQ(g.mpiPlcAdresse, 7u);
    EXPECT_EQ(g.com, 0u);
  } else {
    EXPECT_EQ(g.mpiPlcAdresse, 7u);
    EXPECT_EQ(g.com, 4u);
    EXPECT_EQ(g.baudrate, 38400u);
    EXPECT_EQ(g.mpiHoechsteAdresse, 31u);
    EXPECT_EQ(g.timeout, 2000u);
    EXPECT_EQ(g.busRate, 187500u);
    EXPECT_EQ(g.ipAdresse, "192.168.000.010");
    EXPECT_EQ(g.slot, 3u);
    EXPECT_EQ(g.rack, 1u);
    EXPECT_EQ(g.netLinkProIp, "");
  }
}

const Liste kAlleVerbindungsSchluessel = {"TYPE",   "Description", "ConnectionID", "S71200",   "MPI-PLC",
                                          "MPI-PC", "MPI-H",       "COM",          "BAUDRATE", "TIMEOUT",
                                          "SEK",    "IP",          "Segment",      "Rack",     "Slot"};

INSTANTIATE_TEST_SUITE_P(
    Arten, VerbindungsFormatTest,
    ::testing::Values(
        FormatFall{"Ethernet", WegS7Ethernet, kAlleVerbindungsSchluessel, {"Connection", "Routing"}},
        FormatFall{"RS232", WegS7RS232, kAlleVerbindungsSchluessel, {"Connection", "Routing"}},
        FormatFall{"Simulator", WegS7Simulator, kAlleVerbindungsSchluessel, {"Connection", "Routing"}},
        FormatFall{"SimaticNet",
                   WegS7SimaticNet,
                   {"TYPE", "Description", "ConnectionID", "S71200", "MPI-PLC"},
                   {"Connection", "Routing"}},
        FormatFall{"NetLinkPro", WegS7NetLinkPro, kKopfSchluessel, {"Connection", "Routing", "NetlinkPro"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(VerbindungenTest, NetLinkProAbschnittInSchreibreihenfolge) {
  VerbindungsDaten d = NeueVerbindungsDaten("NLP", WegS7NetLinkPro);
  const std::string pfad = ordner_ + "Connection_2.con";
  ASSERT_TRUE(VerbindungSchreiben(pfad, d));
  Liste schluessel = platform::ProfilSchluessel("NetlinkPro", pfad);
  ASSERT_GE(schluessel.size(), 7u);
  EXPECT_EQ(Liste(schluessel.begin(), schluessel.begin() + 7),
            (Liste{"IP", "CPU-ADR", "PG-ADR", "TIMEOUT", "HSA", "AUTO-AUS", "PORT"}));
  EXPECT_EQ(platform::ProfilLesen("NetlinkPro", "PORT", "", 200, pfad),
            std::to_string(platform::MPI_V2_GetStdPortNummer_NetLinkPro()));
}

TEST_F(VerbindungenTest, FehlgeschlagenesSchreibenWirdGemeldet) {
  testhilfe::DateiSchreiben(ordner_ + "keinOrdner", "x");
  VerbindungsDaten d = NeueVerbindungsDaten("X", WegS7Simulator);
  EXPECT_FALSE(VerbindungSchreiben(ordner_ + "keinOrdner/Connection_5.con", d));
  const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
  EXPECT_NE(protokoll.find("Connection file not written"), std::string::npos);
}

TEST_F(VerbindungenTest, FehlendeDateiLaesstDenSatzStehen) {
  VerbindungsDaten d;
  d.beschreibung = "bleibt";
  EXPECT_FALSE(VerbindungLesen(ordner_ + "Connection_404.con", d));
  EXPECT_EQ(d.beschreibung, "bleibt");
}

// ---- Damaged files -------------------------------------------------------------------------

struct KaputtFall {
  const char* name;
  std::string inhalt;
  std::function<void(const VerbindungsDaten&)> pruefen;
};

constexpr char kBinaer[] = "\x00\xff[[[=\n==\r\n[Connection\r\nTYPE\r\n=4\r\n\x80\x81";

TEST_F(VerbindungenTest, KaputteDateienLesenSichMitVorgaben) {
  const std::vector<KaputtFall> faelle = {
      {"OhneRouting", "[Connection]\r\nTYPE=5\r\nDescription=A\r\nConnectionID=77\r\n",
       [](const VerbindungsDaten& d) {
         EXPECT_EQ(d.typ, WegS7Ethernet);
         EXPECT_EQ(d.connectionId, 77u);
         EXPECT_EQ(d.routing.slot, 2);
         EXPECT_EQ(d.routing.rack, 0);
         EXPECT_EQ(d.routing.mpiDpAdresse, 2);
         EXPECT_EQ(d.routing.zielMpiDp, 0);
         EXPECT_EQ(d.routingAktiv, 0);
         EXPECT_EQ(d.routing.ipAdresse, "");
       }},
      {"FalscherAbschnitt", "[Verbindung]\r\nTYPE=5\r\nDescription=B\r\nConnectionID=78\r\n",
       [](const VerbindungsDaten& d) {
         EXPECT_EQ(d.typ, 0);
         EXPECT_EQ(d.beschreibung, "");
         EXPECT_NE(d.connectionId, 0u);
         EXPECT_NE(d.connectionId, 78u);
         EXPECT_EQ(d.routing.slot, 2);
       }},
      {"UnsinnigeWerte",
       "[Connection]\r\nTYPE=abc\r\nConnectionID=79\r\nCOM=-3\r\nSlot=99999999999\r\n"
       "BAUDRATE= 19200xyz\r\nMPI-PLC=2x\r\nS71200=ja\r\n"
       "[NetlinkPro]\r\nCPU-ADR=300\r\nPORT=70000\r\nHSA=31\r\nAUTO-AUS=5\r\n"
       "[Routing]\r\nSlot=x\r\nMPI-DP-ADR=\r\nRack=260\r\nAktiv=7\r\nZielMPI_DP=0\r\n",
       [](const VerbindungsDaten& d) {
         EXPECT_EQ(d.typ, 0);
         EXPECT_EQ(d.com, 0u);
         EXPECT_EQ(d.slot, 0u);  // too large: not wrapped
         EXPECT_EQ(d.baudrate, 19200u);
         EXPECT_EQ(d.mpiPlcAdresse, 2u);
         EXPECT_EQ(d.s71200, 0);
         EXPECT_EQ(d.netLinkProCpuAdresse, 0);  // 300 does not become 44
         EXPECT_EQ(d.netLinkProPort, 0);
         EXPECT_EQ(d.netLinkProHsa, 31);
         EXPECT_EQ(d.keineAutoBaudrate, 1);
         EXPECT_EQ(d.routing.slot, 2);
         EXPECT_EQ(d.routing.mpiDpAdresse, 2);
         EXPECT_EQ(d.routing.rack, 0);
         EXPECT_EQ(d.routingAktiv, 1);
       }},
      {"Binaer", std::string(kBinaer, sizeof kBinaer - 1),
       [](const VerbindungsDaten& d) {
         EXPECT_EQ(d.typ, 0);
         EXPECT_NE(d.connectionId, 0u);
         EXPECT_EQ(d.routing.slot, 2);
       }},
      {"LangeTexte",
       "[Connection]\r\nTYPE=2\r\nConnectionID=80\r\nDescription=" + std::string(300, 'x') +
           "\r\n[NetlinkPro]\r\nIP=" + std::string(80, '1') +
           "\r\n[Routing]\r\nIP-ADR=" + std::string(80, '2') + "\r\n",
       [](const VerbindungsDaten& d) {
         EXPECT_EQ(d.beschreibung.size(), 199u);
         EXPECT_EQ(d.netLinkProIp.size(), 49u);
         EXPECT_EQ(d.routing.ipAdresse.size(), 50u);
       }},
  };
  for (const KaputtFall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string pfad = Datei(std::string(f.name) + ".con", f.inhalt);
    VerbindungsDaten d;
    ASSERT_TRUE(VerbindungLesen(pfad, d));
    f.pruefen(d);
  }
}

// ---- Stable IDs ----------------------------------------------------------------------------

TEST_F(VerbindungenTest, IdNullBekommtEineStabileIdDieZurueckgeschriebenWird) {
  const std::string a =
      Datei("Connection_4711.con", "[Connection]\r\nTYPE=4\r\nDescription=A\r\nConnectionID=0\r\n");
  const std::string b = Datei("Alt.con", "[Connection]\r\nTYPE=4\r\nDescription=B\r\n");
  const std::string c = Datei("Kopie.con", "[Connection]\r\nTYPE=4\r\nDescription=C\r\n");
  VerbindungsTabelleLaden();
  ASSERT_EQ(AnzahlVerbindungen, 3);
  const std::uint32_t idA = VerbindungsIdAusName("A");
  const std::uint32_t idB = VerbindungsIdAusName("B");
  const std::uint32_t idC = VerbindungsIdAusName("C");
  EXPECT_EQ(idA, 4711u);  // the file's own number
  EXPECT_NE(idB, 0u);
  EXPECT_NE(idC, 0u);
  EXPECT_NE(idB, idC);
  EXPECT_NE(idB, idA);
  EXPECT_EQ(platform::ProfilLesen("Connection", "ConnectionID", "", 200, a), "4711");
  EXPECT_EQ(platform::ProfilLesen("Connection", "ConnectionID", "", 200, b), std::to_string(idB));

  // The next start finds the same identities.
  VerbindungsTabelleLaden();
  EXPECT_EQ(VerbindungsIdAusName("A"), idA);
  EXPECT_EQ(VerbindungsIdAusName("B"), idB);
  EXPECT_EQ(VerbindungsIdAusName("C"), idC);
  EXPECT_TRUE(seam_.meldungen.empty());
}

TEST_F(VerbindungenTest, DateiNummerWirdNichtDoppeltVergeben) {
  Datei("A.con", "[Connection]\r\nTYPE=4\r\nDescription=A\r\nConnectionID=4711\r\n");
  Datei("Connection_4711.con", "[Connection]\r\nTYPE=4\r\nDescription=B\r\nConnectionID=0\r\n");
  VerbindungsTabelleLaden();
  ASSERT_EQ(AnzahlVerbindungen, 2);
  EXPECT_EQ(VerbindungsIdAusName("A"), 4711u);
  EXPECT_NE(VerbindungsIdAusName("B"), 4711u);
  EXPECT_NE(VerbindungsIdAusName("B"), 0u);
}

// ---- The table at start --------------------------------------------------------------------

TEST_F(VerbindungenTest, NeueInstallationBekommtDenSimulator) {
  VerbindungsTabelleLaden();
  ASSERT_EQ(AnzahlVerbindungen, 1);
  const VerbindungsDaten& sim = VerbindungsTabelle[0];
  EXPECT_EQ(sim.typ, WegS7Simulator);
  EXPECT_EQ(sim.beschreibung, "Simulator");
  EXPECT_NE(sim.connectionId, 0u);
  ASSERT_FALSE(sim.dateiPfad.empty());
  EXPECT_TRUE(std::filesystem::exists(sim.dateiPfad));
  const std::uint32_t id = sim.connectionId;

  VerbindungsTabelleLaden();  // the next start reads it back, and makes no second one
  ASSERT_EQ(AnzahlVerbindungen, 1);
  EXPECT_EQ(VerbindungsTabelle[0].connectionId, id);
  EXPECT_EQ(VerbindungsTabelle[0].typ, WegS7Simulator);
  EXPECT_TRUE(seam_.meldungen.empty());
}

TEST_F(VerbindungenTest, TabelleInNamensreihenfolgeOhnePasswort) {
  Datei("Connection_3.con", "[Connection]\r\nTYPE=5\r\nDescription=Drei\r\nConnectionID=3\r\n");
  Datei("Connection_1.con", "[Connection]\r\nTYPE=4\r\nDescription=Eins\r\nConnectionID=1\r\n");
  Datei("connection_2.CON", "[Connection]\r\nTYPE=1\r\nDescription=Zwei\r\nConnectionID=2\r\n");
  Datei("Notiz.txt", "kein Eintrag");
  VerbindungsTabelleLaden();
  ASSERT_EQ(AnzahlVerbindungen, 3);
  EXPECT_EQ(VerbindungsListenEintraege(),
            (Liste{"Eins (S7-Simulator)", "Zwei (S7-RS232)", "Drei (S7-Ethernet)"}));
  EXPECT_EQ(VerbindungsTabelle[0].passwort[0], 0);
  EXPECT_EQ(VerbindungsListenIndex(3), 2);
  EXPECT_EQ(VerbindungsListenIndex(99), -1);
}

TEST_F(VerbindungenTest, HoechstensZweihundertVerbindungen) {
  for (int anzahl : {200, 201}) {
    SCOPED_TRACE(anzahl);
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
    seam_.meldungen.clear();
    for (int i = 1; i <= anzahl; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Connection_%04d.con", i);
      Datei(name, "[Connection]\r\nTYPE=4\r\nDescription=V" + std::to_string(i) +
                      "\r\nConnectionID=" + std::to_string(i) + "\r\n");
    }
    VerbindungsTabelleLaden();
    EXPECT_EQ(AnzahlVerbindungen, 200);
    EXPECT_EQ(VerbindungsTabelle[199].connectionId, 200u);
    EXPECT_EQ(seam_.Nummern(), std::vector<int>({1771}));
  }
}

// ---- Lookups -------------------------------------------------------------------------------

void Eintragen(const std::string& name, std::uint8_t typ, std::uint32_t id) {
  VerbindungsDaten d = NeueVerbindungsDaten(name, typ);
  d.connectionId = id;
  ASSERT_TRUE(VerbindungAnhaengen(d));
}

TEST_F(VerbindungenTest, IdAusNameMitKlammernImNamen) {
  Eintragen("Anlage", WegS7RS232, 1);
  Eintragen("Anlage (Halle 1)", WegS7Simulator, 2);
  Eintragen("Presse (alt) (S7-Ethernet)", WegS7Ethernet, 3);
  Eintragen("Presse (alt)", WegS7Ethernet, 4);
  Eintragen("Ofen", WegS5RS232, 5);
  struct Fall {
    const char* text;
    std::uint32_t id;
  };
  const Fall faelle[] = {
      {"Anlage (S7-RS232)", 1},
      {"Anlage (Halle 1) (S7-Simulator)", 2},  // not "Anlage", whose name ends at the first "("
      {"ANLAGE (halle 1)   (s7-simulator)", 2},
      {"anlage    (S7-RS232)", 1},
      {"Presse (alt) (S7-Ethernet) (S7-Ethernet)", 3},
      {"Presse (alt) (S7-Ethernet)", 4},
      {"Anlage (Halle 1)", 2},  // a plain description
      {"Ofen (S5-RS232)", 5},
      {"Ofen (S7-RS232)", 0},  // a kind that is not the entry's
      {"Unbekannt (S7-Simulator)", 0},
      {"", 0},
  };
  for (const Fall& f : faelle) EXPECT_EQ(VerbindungsIdAusName(f.text), f.id) << f.text;
  // Every list item finds its own entry.
  const Liste eintraege = VerbindungsListenEintraege();
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    EXPECT_EQ(VerbindungsIdAusName(eintraege[i]), VerbindungsTabelle[i].connectionId) << i;
  }
}

TEST_F(VerbindungenTest, NamenTypenUndSaetze) {
  struct Fall {
    int code;
    const char* name;
  };
  const Fall faelle[] = {{1, "S7-RS232"},
                         {2, "S7-NetLink"},
                         {3, "?"},
                         {4, "S7-Simulator"},
                         {5, "S7-Ethernet"},
                         {6, "S5-RS232"},
                         {7, "S7-NetLink-PRO"},
                         {8, "S7-SIMATIC Net"},
                         {0, "?"},
                         {9, "?"}};
  for (const Fall& f : faelle) {
    EXPECT_STREQ(VerbindungsTypName(f.code), f.name);
    if (std::string(f.name) != "?") {
      EXPECT_EQ(VerbindungsTypCode(f.name), f.code);
    }
  }
  EXPECT_EQ(VerbindungsTypCode("s7-ethernet"), 0);
  EXPECT_EQ(VerbindungsTypCode("?"), 0);
  for (int typ = 0; typ <= 9; ++typ) {
    EXPECT_EQ(IstS7Verbindung(typ), typ == 1 || typ == 2 || typ == 5 || typ == 7 || typ == 8);
  }

  Eintragen("Linie 1", WegS7Ethernet, 10);
  Eintragen("Linie 2", WegS7Simulator, 3000000000u);
  EXPECT_EQ(VerbindungsName(10), "Linie 1");
  EXPECT_EQ(VerbindungsNameMitTyp(3000000000u), "Linie 2-S7-Simulator");
  EXPECT_EQ(VerbindungsTyp(10), WegS7Ethernet);
  EXPECT_EQ(VerbindungsTyp(11), -1);
  EXPECT_EQ(VerbindungsName(11), "");
  EXPECT_EQ(VerbindungsNameMitTyp(11), "");
  EXPECT_EQ(VerbindungsSatz(11), nullptr);
  ASSERT_NE(VerbindungsSatz(10), nullptr);
  EXPECT_EQ(VerbindungsSatz(10), &VerbindungsTabelle[0]);

  const std::uint32_t ids[] = {10, 3000000000u, 10, 7, 3000000000u};
  EXPECT_EQ(VerbindungsIdsAuflisten(ids), (Liste{"10", "-1294967296", "7"}));

  EXPECT_NE(NeueVerbindungsId(), 10u);
  EXPECT_TRUE(VerbindungEntfernen(0));
  EXPECT_EQ(AnzahlVerbindungen, 1);
  EXPECT_EQ(VerbindungsTabelle[0].connectionId, 3000000000u);
  EXPECT_EQ(VerbindungsTabelle[1].connectionId, 0u);
  EXPECT_FALSE(VerbindungEntfernen(1));
}

}  // namespace
