// The checks, clamps and conversions behind the connection dialogs: addresses typed with leading
// zeros, time-out and port limits, baud-rate codes, the check order of NetLink PRO and routing,
// unique names, deleting and renaming records, the node list, the stack dump and the password.
#include "VerbindungsDialogLogik.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AS511.h"
#include "MpiV2.h"
#include "Profil.h"
#include "PtyPaar.h"
#include "Seriell.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

namespace {

using namespace plc;
using Felder = std::array<std::string, 4>;

// ---- Addresses -----------------------------------------------------------------------------

TEST(IpAdresse, TextInFelder) {
  struct Fall {
    const char* text;
    bool ok;
    Felder felder;
  };
  const Fall faelle[] = {
      {"192.168.1.10", true, {"192", "168", "1", "10"}},
      {"192.168.001.010", true, {"192", "168", "1", "10"}},  // decimal, never octal
      {"000.000.000.000", true, {"0", "0", "0", "0"}},
      {" 10.0.0.1 ", true, {"10", "0", "0", "1"}},
      {"255.255.255.255", false, {}},  // the broadcast address is no controller
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.2.3.256", false, {}},
      {"1..3.4", false, {}},
      {"0x1.2.3.4", false, {}},
      {"", false, {}},
  };
  for (const Fall& f : faelle) {
    Felder felder{"a", "b", "c", "d"};
    EXPECT_EQ(IpAdresseInFelder(f.text, felder), f.ok) << f.text;
    const Felder erwartet = f.ok ? f.felder : Felder{"a", "b", "c", "d"};
    EXPECT_EQ(felder, erwartet) << f.text;
  }
}

// What the Ethernet and NetLink dialogs refuse before they store or connect: an address with a
// number above 255, a slot that is no whole number from 0 to 31 (the connect request has five
// bits for it, so slot 34 would reach slot 2 and "x" slot 0).
TEST(IpAdresse, EthernetUndNetLinkPruefenAdresseUndSteckplatz) {
  struct Fall {
    Felder ip;
    const char* slot;
    std::optional<int> erwartet;
  };
  const Fall faelle[] = {
      {{"192", "168", "0", "1"}, "2", std::nullopt},
      {{"192", "168", "0", "1"}, " 31 ", std::nullopt},
      {{"192", "168", "0", "1"}, "0", std::nullopt},
      {{"0", "0", "0", "0"}, "2", std::nullopt},  // a new record's address, to be filled in
      {{"", "", "", ""}, "2", std::nullopt},
      {{"300", "1", "1", "1"}, "2", 9651},
      {{"10", "0", "256", "1"}, "2", 9651},
      {{"10", "0", "0", "999"}, "2", 9651},
      {{"192", "168", "0", "1"}, "32", 9652},
      {{"192", "168", "0", "1"}, "34", 9652},
      {{"192", "168", "0", "1"}, "x", 9652},
      {{"192", "168", "0", "1"}, "2x", 9652},
      {{"192", "168", "0", "1"}, "-1", 9652},
      {{"192", "168", "0", "1"}, "", 9652},
      {{"300", "1", "1", "1"}, "x", 9651},  // the address first, as the dialog shows it
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(IpAusFeldern(f.ip) + " slot \"" + f.slot + "\"");
    EthernetEingabe e;
    e.ip = f.ip;
    e.slot = f.slot;
    EXPECT_EQ(EthernetPruefen(e), f.erwartet);
    NetLinkEingabe n;
    n.ip = f.ip;
    EXPECT_EQ(NetLinkPruefen(n), f.erwartet == 9651 ? std::optional<int>(9651) : std::nullopt);
  }
}

TEST(IpAdresse, FelderWerdenAlsGemeinteAdresseGespeichert) {
  struct Fall {
    Felder felder;
    const char* erwartet;
    bool gueltig;
  };
  const Fall faelle[] = {
      {{"192", "168", "001", "010"}, "192.168.1.10", true},
      {{"010", "000", "000", "001"}, "10.0.0.1", true},
      {{" 7", "8 ", "9", "10"}, "7.8.9.10", true},
      {{"", "", "", ""}, "0.0.0.0", false},
      {{"0", "0", "0", "0"}, "0.0.0.0", false},
      {{"255", "255", "255", "255"}, "255.255.255.255", false},
      {{"300", "1", "1", "1"}, "300.1.1.1", false},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(IpAusFeldern(f.felder), f.erwartet);
    EXPECT_EQ(IpFelderGueltig(f.felder), f.gueltig) << f.erwartet;
    // What is stored reads back into the same fields.
    Felder zurueck;
    if (f.gueltig) {
      ASSERT_TRUE(IpAdresseInFelder(IpAusFeldern(f.felder), zurueck));
      EXPECT_EQ(IpAusFeldern(zurueck), f.erwartet);
    }
  }
}

// ---- Clamps --------------------------------------------------------------------------------

TEST(Grenzen, ZeitenUndPorts) {
  struct Fall {
    const char* name;
    std::uint32_t ist;
    std::uint32_t soll;
  };
  const std::uint16_t std = platform::MPI_V2_GetStdPortNummer_NetLinkPro();
  const Fall faelle[] = {
      {"serial 500", SeriellTimeout("500"), 2000},
      {"serial 2500", SeriellTimeout("2500"), 2500},
      {"serial text", SeriellTimeout("abc"), 2000},
      {"serial negative", SeriellTimeout("-9000"), 2000},
      {"S5 1000", S5Timeout("1000"), 2500},
      {"S5 3000", S5Timeout("3000"), 3000},
      {"S5 shown 1000", S5TimeoutAnzeige(1000), 2500},
      {"S5 shown 4000", S5TimeoutAnzeige(4000), 4000},
      {"PRO 1 ms", NetLinkProTimeoutUs("1"), 3000000},
      {"PRO 1 s", NetLinkProTimeoutUs("1000"), 3000000},
      {"PRO 10 s", NetLinkProTimeoutUs("10000"), 10000000},
      {"PRO huge", NetLinkProTimeoutUs("99999999"), 0xFFFFFFFFu},
      {"port 0", NetLinkProPort(true, "0"), std},
      {"port 65535", NetLinkProPort(true, "65535"), std},
      {"port 1", NetLinkProPort(true, "1"), 1},
      {"port 65534", NetLinkProPort(true, "65534"), 65534},
      {"port unchecked", NetLinkProPort(false, "5000"), std},
  };
  for (const Fall& f : faelle) EXPECT_EQ(f.ist, f.soll) << f.name;
}

TEST(Grenzen, BaudratenCodesNachListenposition) {
  struct Fall {
    int profil;
    int position;
    std::uint8_t code;
  };
  const Fall faelle[] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 4}, {0, 5, 11}, {0, -1, 2}, {0, 6, 2},
                         {1, 0, 0}, {1, 2, 6}, {1, 3, 2}, {1, 9, 5},  {1, -1, 4}, {1, 10, 4}};
  for (const Fall& f : faelle) {
    EXPECT_EQ(NetLinkProBaudCode(f.profil, f.position), f.code) << f.profil << "/" << f.position;
    if (f.position >= 0 && f.position < static_cast<int>(NetLinkProBaudraten(f.profil).size())) {
      EXPECT_EQ(NetLinkProBaudPosition(f.profil, f.code), f.position);
    }
  }
  EXPECT_EQ(NetLinkProBaudraten(0).size(), 6u);
  EXPECT_EQ(NetLinkProBaudraten(1).size(), 10u);
  EXPECT_TRUE(NetLinkProBaudraten(2).empty());
}

TEST(Grenzen, ListenVonHoechstenAdressen) {
  // The NetLink list offers 128, not 126: a record with 126 opens with its first entry.
  EXPECT_EQ(ListenPosition(kNetLinkHoechsteAdressen, 126, 0), 0);
  EXPECT_EQ(ListenPosition(kSeriellHoechsteAdressen, 126, 1), 3);
  EXPECT_EQ(ListenPosition(kSeriellHoechsteAdressen, 7, 1), 1);
  EXPECT_EQ(ListenWert(kSeriellBaudraten, 9, 19200), 19200u);
}

TEST(Grenzen, SeriellUebernehmen) {
  VerbindungsDaten satz = NeueVerbindungsDaten("x", WegS7RS232);
  SeriellEingabe e;
  e.comPosition = 3;
  e.baudPosition = 3;
  e.pcAdresse = "0";
  e.plcAdresse = "5";
  e.hoechstePosition = 2;
  e.timeout = "500";
  SeriellUebernehmen(e, satz);
  EXPECT_EQ(satz.com, 4u);
  EXPECT_EQ(satz.baudrate, 115200u);
  EXPECT_EQ(satz.mpiPlcAdresse, 5u);
  EXPECT_EQ(satz.mpiHoechsteAdresse, 63u);
  EXPECT_EQ(satz.timeout, 2000u);
}

// ---- COM ports -----------------------------------------------------------------------------

// The serial dialogs change the COM ports' devices in a copy of their own; Speichern writes the
// changed ones to the one settings key that the serial MPI adapter, the SMS modem (both open
// SeriellerPortPfad) and the S5 link (AS511_PortPfad) read, and Zuruecknehmen puts the settings
// back as they were (Cancel after a test, which writes them).
TEST(ComPorts, DieZuordnungGiltFuerJedenNutzerDesComPorts) {
  testhilfe::TestUmgebung umgebung;
  const std::string ini = umgebung.Pfad("Zantro-Analyzer.ini");
  testhilfe::DateiSchreiben(ini, "[SerialPorts]\r\nCOM2=/dev/ttyACM0\r\n");
  ComZuordnung z;
  EXPECT_EQ(z.Geraet(1), "/dev/ttyS0");
  EXPECT_EQ(z.Geraet(2), "/dev/ttyACM0");
  EXPECT_EQ(z.Geraet(10), "/dev/ttyS9");
  EXPECT_EQ(z.Geraet(0), "");
  EXPECT_EQ(z.Geraet(11), "");
  z.Setzen(4, "  /dev/ttyUSB0 ");
  z.Setzen(2, "");  // the default device again
  z.Setzen(11, "/dev/ttyUSB1");
  EXPECT_EQ(z.Geraet(4), "/dev/ttyUSB0");
  EXPECT_EQ(z.Geraet(2), "/dev/ttyS1");
  EXPECT_EQ(z.Geraet(11), "");
  EXPECT_EQ(platform::SeriellerPortPfad(4), "/dev/ttyS3") << "written only by Speichern";

  ASSERT_TRUE(z.Speichern());
  EXPECT_EQ(testhilfe::DateiLesen(ini), "[SerialPorts]\r\nCOM4=/dev/ttyUSB0\r\n");
  EXPECT_EQ(platform::SeriellerPortPfad(4), "/dev/ttyUSB0");
  EXPECT_EQ(platform::AS511_PortPfad(4), "/dev/ttyUSB0");
  EXPECT_EQ(platform::AS511_PortPfad(2), "/dev/ttyS1");

  ASSERT_TRUE(z.Zuruecknehmen());
  EXPECT_EQ(testhilfe::DateiLesen(ini), "[SerialPorts]\r\nCOM2=/dev/ttyACM0\r\n");
  EXPECT_EQ(platform::AS511_PortPfad(4), "/dev/ttyS3");
  EXPECT_EQ(platform::SeriellerPortPfad(2), "/dev/ttyACM0");
}

// Each COM port's entry names the device it opens, and says so when that device is missing.
TEST(ComPorts, EintragNenntDasGeraetUndObEsFehlt) {
  testhilfe::TestUmgebung umgebung;
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  EXPECT_EQ(ComEintragText(3, pty.Pfad()), "COM3 (" + pty.Pfad() + ")");
  EXPECT_EQ(ComEintragText(10, umgebung.Pfad("ttyUSB7")),
            "COM10 (" + umgebung.Pfad("ttyUSB7") + " is missing)");
  testhilfe::DateiSchreiben(umgebung.Pfad("ttyUSB7"), "");
  EXPECT_EQ(ComEintragText(10, umgebung.Pfad("ttyUSB7")),
            "COM10 (" + umgebung.Pfad("ttyUSB7") + " is missing)")
      << "a plain file is no device";
}

// ---- NetLink PRO ---------------------------------------------------------------------------

NetLinkProEingabe GuteProEingabe() {
  NetLinkProEingabe e;
  e.ip = {"192", "168", "000", "050"};
  e.cpuAdresse = "2";
  e.pgAdresse = "0";
  e.timeoutMs = "1";
  e.profilPosition = 1;
  e.baudPosition = 5;
  e.hsaPosition = 3;
  return e;
}

TEST(NetLinkPro, PruefungInDerReihenfolgeDesDialogs) {
  struct Fall {
    const char* name;
    void (*aendern)(NetLinkProEingabe&);
    std::optional<int> text;
  };
  const Fall faelle[] = {
      {"good", [](NetLinkProEingabe&) {}, std::nullopt},
      {"address 0.0.0.0",
       [](NetLinkProEingabe& e) {
         e.ip = {"0", "0", "0", "0"};
       },
       1684},
      {"address empty",
       [](NetLinkProEingabe& e) {
         e.ip = {"", "", "", ""};
       },
       1684},
      {"address part 300", [](NetLinkProEingabe& e) { e.ip[3] = "300"; }, 1684},
      {"address before CPU",
       [](NetLinkProEingabe& e) {
         e.ip = {"0", "0", "0", "0"}, e.cpuAdresse = "200";
       },
       1684},
      {"CPU 127", [](NetLinkProEingabe& e) { e.cpuAdresse = "127"; }, 1685},
      {"CPU negative", [](NetLinkProEingabe& e) { e.cpuAdresse = "-1"; }, 1685},
      {"CPU before PG", [](NetLinkProEingabe& e) { e.cpuAdresse = "127", e.pgAdresse = "127"; }, 1685},
      {"PG 127", [](NetLinkProEingabe& e) { e.pgAdresse = "127"; }, 1686},
      {"CPU 126 PG 126", [](NetLinkProEingabe& e) { e.cpuAdresse = "126", e.pgAdresse = "126"; },
       std::nullopt},
  };
  for (const Fall& f : faelle) {
    NetLinkProEingabe e = GuteProEingabe();
    f.aendern(e);
    NetLinkProWerte w;
    EXPECT_EQ(NetLinkProPruefen(e, w), f.text) << f.name;
  }
  NetLinkProWerte w;
  ASSERT_FALSE(NetLinkProPruefen(GuteProEingabe(), w));
  EXPECT_EQ(w.ip, "192.168.0.50");
  EXPECT_EQ(w.timeoutUs, 3000000u);
  EXPECT_EQ(w.profil, 1);
  EXPECT_EQ(w.baudCode, 4);
  EXPECT_EQ(w.hsa, 126);
  EXPECT_EQ(w.port, platform::MPI_V2_GetStdPortNummer_NetLinkPro());
}

TEST(NetLinkPro, HandeingestellteBusparameterWerdenAufStandardwerteGesetzt) {
  platform::NETLINKPRO_BUS_PARAM_STRUCT krumm;
  krumm.tslot = 4711;
  krumm.ttr = 99;
  for (bool handEingestellt : {true, false}) {
    VerbindungsDaten satz = NeueVerbindungsDaten("pro", WegS7NetLinkPro);
    NetLinkProEingabe e = GuteProEingabe();
    e.keineAutoBaudrate = handEingestellt;
    NetLinkProWerte w;
    ASSERT_FALSE(NetLinkProPruefen(e, w));
    NetLinkProSpeichern(w, krumm, satz);
    platform::NETLINKPRO_BUS_PARAM_STRUCT dp;
    platform::MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&dp, 4);
    if (handEingestellt) {
      EXPECT_EQ(satz.netLinkProBusParameter, dp);
    } else {
      EXPECT_EQ(satz.netLinkProBusParameter.tslot, 4711);
      EXPECT_EQ(satz.netLinkProBusParameter.busProfil, 1);
      EXPECT_EQ(satz.netLinkProBusParameter.baudratenCode, 4);
    }
    EXPECT_EQ(satz.keineAutoBaudrate, handEingestellt ? 1 : 0);
    EXPECT_EQ(satz.netLinkProIp, "192.168.0.50");
    EXPECT_EQ(satz.netLinkProHsa, 126);
  }
}

// ---- Routing -------------------------------------------------------------------------------

RoutingEingabe GutesRouting() {
  RoutingEingabe e;
  e.aktiv = true;
  e.rack = 1;
  e.slot = 3;
  e.tcpIp = true;
  e.zielAdresse = 7;
  e.ip = {"010", "1", "2", "3"};
  e.subnetzHi = "00A0";
  e.subnetzLo = "0000";
  return e;
}

TEST(Routing, PruefungNurBeiAktivemRoutingUndInDieserReihenfolge) {
  struct Fall {
    const char* name;
    void (*aendern)(RoutingEingabe&);
    std::optional<int> text;
  };
  const Fall faelle[] = {
      {"good", [](RoutingEingabe&) {}, std::nullopt},
      {"IP 0.0.0.0",
       [](RoutingEingabe& e) {
         e.ip = {"0", "0", "0", "000"};
       },
       1763},
      {"IP before subnet",
       [](RoutingEingabe& e) {
         e.ip = {"0", "0", "0", "0"}, e.subnetzHi = "x";
       },
       1763},
      {"IP 0 over MPI/DP",
       [](RoutingEingabe& e) {
         e.ip = {"0", "0", "0", "0"}, e.tcpIp = false;
       },
       std::nullopt},
      {"high lower case", [](RoutingEingabe& e) { e.subnetzHi = "1f"; }, 1764},
      {"high empty", [](RoutingEingabe& e) { e.subnetzHi = ""; }, 1764},
      {"high five digits", [](RoutingEingabe& e) { e.subnetzHi = "12345"; }, 1764},
      {"low lower case", [](RoutingEingabe& e) { e.subnetzLo = "1f"; }, 1765},
      {"both 0", [](RoutingEingabe& e) { e.subnetzHi = "0", e.subnetzLo = "0000"; }, 1766},
      {"inactive anything", [](RoutingEingabe& e) { e.aktiv = false, e.subnetzHi = "1f", e.ip = {}; },
       std::nullopt},
  };
  for (const Fall& f : faelle) {
    RoutingEingabe e = GutesRouting();
    f.aendern(e);
    EXPECT_EQ(RoutingPruefen(e), f.text) << f.name;
  }
}

TEST(Routing, UebernehmenUndWiederAnzeigen) {
  VerbindungsDaten satz = NeueVerbindungsDaten("r", WegS7Ethernet);
  RoutingUebernehmen(GutesRouting(), satz);
  EXPECT_EQ(satz.routingAktiv, 1);
  EXPECT_EQ(satz.routing.rack, 1);
  EXPECT_EQ(satz.routing.slot, 3);
  EXPECT_EQ(satz.routing.mpiDpAdresse, 7);
  EXPECT_EQ(satz.routing.ipAdresse, "10.1.2.3");
  EXPECT_EQ(satz.routing.subnetzHi, 0x00A0);
  EXPECT_EQ(satz.routing.subnetzLo, 0);
  EXPECT_EQ(satz.routing.zielMpiDp, 0);
  const RoutingEingabe zurueck = RoutingAusSatz(satz);
  EXPECT_EQ(zurueck.ip, (Felder{"10", "1", "2", "3"}));
  EXPECT_EQ(zurueck.subnetzHi, "00A0");
  EXPECT_EQ(zurueck.subnetzLo, "0000");
  EXPECT_TRUE(zurueck.tcpIp);
  EXPECT_EQ(RoutingLabelText(satz), 1749);
  satz.routingAktiv = 0;
  EXPECT_EQ(RoutingLabelText(satz), 1750);
}

// ---- Names, wizard, rename, delete ---------------------------------------------------------

class VerbindungsVerwaltungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    VerbindungsTabelleLeeren();
    std::filesystem::create_directories(VerbindungsOrdner());
  }
  void TearDown() override { VerbindungsTabelleLeeren(); }
  int Anlegen(const std::string& name, std::uint8_t typ) {
    const int i = NeueVerbindungAnlegen(name, typ);
    EXPECT_GE(i, 0);
    EXPECT_TRUE(NeueVerbindungSpeichern(VerbindungsTabelle[i]));
    return i;
  }
  testhilfe::SkriptSeam seam_;
};

TEST_F(VerbindungsVerwaltungTest, NamenOhneRuecksichtAufGrossKleinschreibung) {
  Anlegen("Presse Müller", WegS7Ethernet);
  Anlegen("Simulator", WegS7Simulator);
  struct Fall {
    const char* name;
    AssistentErgebnis ergebnis;
  };
  const Fall faelle[] = {
      {"", AssistentErgebnis::NameLeer},
      {"   \t ", AssistentErgebnis::NameLeer},
      {"presse müller", AssistentErgebnis::NameVorhanden},
      {"  PRESSE MÜLLER ", AssistentErgebnis::NameVorhanden},
      {"SIMULATOR", AssistentErgebnis::NameVorhanden},
      {"Presse", AssistentErgebnis::Anlegen},
  };
  for (const Fall& f : faelle) EXPECT_EQ(AssistentPruefen(f.name), f.ergebnis) << f.name;
  EXPECT_EQ(VerbindungMitNamen("simulator"), 1);
  EXPECT_EQ(VerbindungMitNamen("simulator", 1), -1);
}

TEST_F(VerbindungsVerwaltungTest, VolleTabelleNimmtKeinenNeuenSatz) {
  for (int i = 0; i < kMaxVerbindungen; ++i) ASSERT_GE(NeueVerbindungAnlegen("V" + std::to_string(i), 4), 0);
  EXPECT_EQ(AssistentPruefen("noch eine"), AssistentErgebnis::TabelleVoll);
  EXPECT_EQ(NeueVerbindungAnlegen("noch eine", 4), -1);
  EXPECT_EQ(AnzahlVerbindungen, kMaxVerbindungen);
}

TEST_F(VerbindungsVerwaltungTest, NeuerSatzNachLoeschenErbtNichts) {
  const int alt = Anlegen("Alt", WegS7Ethernet);
  VerbindungsDaten& a = VerbindungsTabelle[alt];
  a.routingAktiv = 1;
  a.s71200 = 1;
  a.passwort[0] = 0x42;
  a.ipAdresse = "10.0.0.9";
  a.slot = 5;
  const std::string pfad = a.dateiPfad;
  ASSERT_TRUE(std::filesystem::exists(pfad));
  ASSERT_TRUE(VerbindungLoeschen(alt));
  EXPECT_FALSE(std::filesystem::exists(pfad));
  EXPECT_EQ(AnzahlVerbindungen, 0);

  const int neu = NeueVerbindungAnlegen("Neu", WegS7Ethernet);
  ASSERT_EQ(neu, 0);
  const VerbindungsDaten& n = VerbindungsTabelle[neu];
  EXPECT_EQ(n.routingAktiv, 0);
  EXPECT_EQ(n.s71200, 0);
  EXPECT_EQ(n.passwort[0], 0);
  EXPECT_EQ(n.ipAdresse, "000.000.000.000");
  EXPECT_EQ(n.slot, 2u);
  EXPECT_TRUE(n.dateiPfad.empty());
}

TEST_F(VerbindungsVerwaltungTest, Umbenennen) {
  Anlegen("Presse", WegS7Ethernet);
  const int b = Anlegen("Band", WegS7Simulator);
  const std::string pfad = VerbindungsTabelle[b].dateiPfad;

  // Unchanged: no file is written (a removed file stays removed).
  std::filesystem::remove(pfad);
  EXPECT_EQ(VerbindungUmbenennen(b, "Band"), UmbenennenErgebnis::Unveraendert);
  EXPECT_FALSE(std::filesystem::exists(pfad));
  ASSERT_TRUE(VerbindungSchreiben(pfad, VerbindungsTabelle[b]));

  EXPECT_EQ(VerbindungUmbenennen(b, "  "), UmbenennenErgebnis::Leer);
  EXPECT_EQ(VerbindungUmbenennen(b, "PRESSE"), UmbenennenErgebnis::NameVorhanden);
  EXPECT_EQ(VerbindungsTabelle[b].beschreibung, "Band");
  EXPECT_EQ(VerbindungUmbenennen(7, "X"), UmbenennenErgebnis::UngueltigerIndex);

  // Its own name in other letters is a rename.
  EXPECT_EQ(VerbindungUmbenennen(b, " BAND "), UmbenennenErgebnis::Umbenannt);
  VerbindungsDaten gelesen;
  ASSERT_TRUE(VerbindungLesen(pfad, gelesen));
  EXPECT_EQ(gelesen.beschreibung, "BAND");
  EXPECT_EQ(VerbindungsIdAusName("band"), VerbindungsTabelle[b].connectionId);
}

TEST_F(VerbindungsVerwaltungTest, ZeilenDerVerwaltung) {
  Anlegen("Presse (alt)", WegS7Ethernet);
  Anlegen("Sim", WegS7Simulator);
  const auto z = VerbindungsZeilen();
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0].nummer, "1");
  EXPECT_EQ(z[0].beschreibung, "Presse (alt)");
  EXPECT_EQ(z[0].typName, "S7-Ethernet");
  EXPECT_EQ(z[1].beschreibung, "Sim");
  EXPECT_EQ(z[1].typName, "S7-Simulator");
}

TEST(Assistent, ArtenInDerReihenfolgeDesAssistenten) {
  EXPECT_EQ(AssistentTypen(false), (std::vector<std::uint8_t>{1, 2, 7, 5, 6, 4}));
  EXPECT_EQ(AssistentTypen(true), (std::vector<std::uint8_t>{1, 2, 7, 5, 8, 6, 4}));
}

// ---- Node list -----------------------------------------------------------------------------

TEST(Teilnehmer, ZeilenUndGewaehlteAdresse) {
  std::array<std::uint8_t, 500> status;
  status.fill(0xFF);
  status[0] = 0x30;  // own
  status[1] = 0x10;  // passive: not listed
  status[2] = 0x30;
  status[3] = 0x30;  // directly attached
  status[4] = 0x20;
  status[5] = 0xFF;  // ends the list
  status[6] = 0x30;
  EXPECT_EQ(TeilnehmerZeilen(status, 3, 0),
            (std::vector<std::string>{"MPI 0 (Pg)", "MPI 2", "MPI 3 (Direct)"}));
  EXPECT_EQ(TeilnehmerZeilen(status, 255, 9), (std::vector<std::string>{"MPI 0", "MPI 2", "MPI 3"}));
  EXPECT_EQ(AdresseAusZeile("MPI 12 (Direct)"), 12);
  EXPECT_EQ(AdresseAusZeile("MPI 0 (Pg)"), 0);
  EXPECT_EQ(AdresseAusZeile("..."), std::nullopt);
}

// ---- Stack dumps ---------------------------------------------------------------------------

TEST(Stack, ZeigerTexte) {
  struct Fall {
    std::uint32_t wert;
    const char* text;
  };
  const Fall faelle[] = {
      {0x84000010, "P#DBX2.0"}, {0x00000013, "P#2.3"},      {0x83000000 | (100 << 3) | 7, "P#M100.7"},
      {0x87000008, "P#V1.0"},   {0x8007FFFF, "P#P65535.7"}, {0x00000000, "P#0.0"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(ZeigerText(f.wert), f.text);
}

std::vector<std::uint8_t> StackSatzBytes(const char* name, std::uint16_t db1, std::uint32_t akku1) {
  std::vector<std::uint8_t> s(kStackSatzGroesse, 0);
  std::memcpy(s.data(), name, std::strlen(name));
  const std::string db = "DB" + std::to_string(db1);
  std::memcpy(s.data() + 10, db.data(), db.size());
  s[54] = static_cast<std::uint8_t>(db1);
  s[55] = static_cast<std::uint8_t>(db1 >> 8);
  for (int i = 0; i < 4; ++i) s[60 + i] = static_cast<std::uint8_t>(akku1 >> (8 * i));
  s[76 + 3] = 0x84;
  s[76] = 0x10;  // AR1 = P#DBX2.0
  s[84] = 3;
  return s;
}

TEST_F(VerbindungsVerwaltungTest, StackDateiUndDetails) {
  const std::string pfad = umgebung.Pfad("dump.bstack");
  auto a = StackSatzBytes("OB1", 10, 0x00000013);
  auto b = StackSatzBytes("FC7", 300, 0xFFFFFFFF);
  std::string inhalt(a.begin(), a.end());
  inhalt.append(b.begin(), b.end());
  inhalt += "short tail";
  testhilfe::DateiSchreiben(pfad, inhalt);
  const auto saetze = StackDateiLesen(pfad);
  ASSERT_EQ(saetze.size(), 2u);
  EXPECT_EQ(saetze[1].baustein, "FC7");
  EXPECT_EQ(saetze[1].db1Text, "DB300");
  EXPECT_EQ(saetze[1].db1, 300);
  EXPECT_EQ(saetze[1].ebene, 3);
  const auto z = StackDetailZeilen(saetze[1]);
  ASSERT_GE(z.size(), 8u);
  EXPECT_EQ(z[0], "1. DB:\tDB300");
  EXPECT_EQ(z[2], "Accu1........HEX=FFFFFFFF DEC=-1 POINTER=P#V65535.7");
  EXPECT_EQ(z[6], "AR1..........HEX=84000010  POINTER=P#DBX2.0");
  EXPECT_TRUE(StackDateiLesen(umgebung.Pfad("fehlt.bstack")).empty());
}

TEST_F(VerbindungsVerwaltungTest, S5StackTextOhneNachlaufendeBlanks) {
  const std::string pfad = umgebung.Pfad("s5.bstack");
  testhilfe::DateiSchreiben(pfad,
                            std::string("BSTACK:   \nPB 1  \n\nSTEUERBITS\n", 29) + std::string(1, '\0'));
  EXPECT_EQ(S5StackZeilen(pfad), (std::vector<std::string>{"BSTACK:", "PB 1", "", "STEUERBITS"}));
}

// ---- Password, availability, SIMATIC NET ---------------------------------------------------

TEST(Passwort, BlanksWerdenEntferntUndLeerBleibtOffen) {
  EXPECT_EQ(PasswortAusEingabe(""), std::nullopt);
  EXPECT_EQ(PasswortAusEingabe("   "), std::nullopt);
  std::array<std::uint8_t, 8> erwartet{};
  ASSERT_TRUE(
      platform::MPI_V2_MPI_PasswortStringToBin("abc", erwartet.data(), platform::kMpiPasswortKodierung));
  EXPECT_EQ(PasswortAusEingabe(" a b c "), erwartet);
  EXPECT_EQ(PasswortAusEingabe("123456789"), std::nullopt) << "longer than the library takes";
}

TEST(Verfuegbarkeit, NurDieAntwortNichtVerfuegbarZaehlt) {
  EXPECT_TRUE(SchnittstelleNichtVerfuegbar(WegS7NetLink, platform::kMpiFehlerNichtVerfuegbar, false));
  EXPECT_FALSE(SchnittstelleNichtVerfuegbar(WegS7Ethernet, platform::kMpiFehlerVerbindung, false));
  EXPECT_TRUE(SchnittstelleNichtVerfuegbar(WegS7SimaticNet, 0, false));
  EXPECT_FALSE(SchnittstelleNichtVerfuegbar(WegS7SimaticNet, 0, true));
  EXPECT_FALSE(SchnittstelleNichtVerfuegbar(WegS5RS232, platform::kMpiFehlerNichtVerfuegbar, false));
}

TEST(SimaticNet, UngeeigneteGeraete) {
  EXPECT_TRUE(SimaticNetGeraetUngeeignet("TCP/IP -> Intel(R) Ethernet"));
  EXPECT_TRUE(SimaticNetGeraetUngeeignet("netlink.MPI"));
  EXPECT_FALSE(SimaticNetGeraetUngeeignet("CP5611(MPI)"));
}

}  // namespace
