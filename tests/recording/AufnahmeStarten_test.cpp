// What the start of a recording decides before it starts: the interval from the edit, the
// roll-over time, the operands against the controller's areas and data blocks (on the simulated
// controller and on an S7 server on loopback), the refusals by mode and connection kind, the daily
// roll-over rule with the names of its windows, and Startup.ini of the unattended start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "../platform/Snap7Peer.h"
#include "AufnahmeStarten.h"
#include "Aufzeichnung.h"
#include "Brasko.h"
#include "Datentypen.h"
#include "KommTransport.h"
#include "Kurvenfenster.h"
#include "MpiV2.h"
#include "Oberflaeche.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestSteuerung.h"
#include "TestUmgebung.h"
#include "Verbindungen.h"

namespace {

using namespace aufzeichnung;
using Bytes = std::vector<std::uint8_t>;

// ---- Interval ------------------------------------------------------------------------------

TEST(Intervall, AusZahlUndEinheit) {
  struct Fall {
    const char* text;
    int einheit;
    std::optional<std::uint32_t> ms;
  } faelle[] = {
      {"90", EinheitSekunden, 90000},
      {"2", EinheitMinuten, 120000},
      {"120", EinheitMinuten, 3600000},          // two hours are cut to one
      {"99999999999999", EinheitMinuten, 3600000},  // no overflow on the way to the cap
      {"1500", EinheitMs, 1500},
      {" 50 ", EinheitMs, 50},
      {"+20", EinheitMs, 20},
      {"0", EinheitMs, 0},
      {"3600001", EinheitMs, 3600000},
      {"-5", EinheitMs, std::nullopt},  // would wrap to a huge unsigned interval
      {"-1", EinheitMinuten, std::nullopt},
      {"", EinheitMs, std::nullopt},
      {"12a", EinheitMs, std::nullopt},
      {"1.5", EinheitSekunden, std::nullopt},
      {"5", 3, std::nullopt},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(IntervallAusEingabe(f.text, f.einheit), f.ms) << '"' << f.text << "\" unit " << f.einheit;
  }
}

TEST(Intervall, AnzeigeInDerGroesstenGanzenEinheit) {
  struct Fall {
    std::uint32_t ms, zahl;
    int einheit;
  } faelle[] = {
      {3000, 3, EinheitSekunden},  {120000, 2, EinheitMinuten}, {1500, 1500, EinheitMs},
      {60000, 1, EinheitMinuten},  {90000, 90, EinheitSekunden}, {50, 50, EinheitMs},
      {0, 0, EinheitMs},           {3600000, 60, EinheitMinuten}, {1000, 1, EinheitSekunden},
  };
  for (const Fall& f : faelle) {
    const IntervallAnzeige a = IntervallFuerAnzeige(f.ms);
    EXPECT_EQ(a.zahl, f.zahl) << f.ms;
    EXPECT_EQ(a.einheit, f.einheit) << f.ms;
    // What is shown comes back as the same interval.
    EXPECT_EQ(IntervallAusEingabe(std::to_string(a.zahl), a.einheit), f.ms) << f.ms;
  }
}

// ---- Roll-over time ------------------------------------------------------------------------

TEST(Uhrzeit, WirdSoGespeichertWieDieUhrSieVergleicht) {
  struct Fall {
    const char* text;
    std::optional<std::string> normal;
  } faelle[] = {
      {"7:5", "07:05"},   {"07:05", "07:05"}, {"00:00", "00:00"}, {"23:59", "23:59"}, {" 7:05 ", "07:05"},
      {"24:00", std::nullopt}, {"12:60", std::nullopt}, {"12", std::nullopt},     {"", std::nullopt},
      {"ab:cd", std::nullopt}, {"7: 5", std::nullopt},  {"07:05:00", std::nullopt}, {"-1:30", std::nullopt},
      {"123:4", std::nullopt},
  };
  for (const Fall& f : faelle) EXPECT_EQ(UhrzeitNormalisieren(f.text), f.normal) << '"' << f.text << '"';
}

// ---- Operands against the areas ------------------------------------------------------------

StartSignal Signal(const std::string& operand, std::uint32_t id, std::uint16_t db = 0) {
  StartSignal s;
  s.operand = operand;
  s.connectionId = id;
  s.dbNr = db;
  std::uint16_t code = 0, nummer = 0, bit = 0;
  EXPECT_TRUE(core::OperandBereichsCode(operand, code, nummer, bit)) << operand;
  s.kennung = code;
  s.byteAdresse = nummer;
  return s;
}

TEST(OperandBereich, LetztesByteGegenDieGroesse) {
  plc::AGInfo info;
  info.eingangsBytes = 128;
  info.ausgangsBytes = 64;
  info.merkerBytes = 100;
  info.peripherieGrenze = 256;
  info.zeiten = 256;
  info.zaehler = 128;
  struct Fall {
    const char* operand;
    std::uint32_t letztes;
    std::uint32_t groesse;
    bool drin;
  } faelle[] = {
      {"MB99", 99, 100, true},   {"MW98", 99, 100, true},   {"MW99", 100, 100, false},
      {"MD96", 99, 100, true},   {"MD97", 100, 100, false}, {"M99.7", 99, 100, true},
      {"EW126", 127, 128, true}, {"IW127", 128, 128, false}, {"AB63", 63, 64, true},
      {"QD61", 64, 64, false},   {"T255", 255, 256, true},  {"T256", 256, 256, false},
      {"Z127", 127, 128, true},  {"C128", 128, 128, false}, {"PEW254", 255, 256, true},
      {"PEW255", 256, 256, false},
  };
  for (const Fall& f : faelle) {
    const StartSignal s = Signal(f.operand, 1);
    const std::uint32_t letztes = OperandLetztesByte(s.kennung, s.byteAdresse);
    EXPECT_EQ(letztes, f.letztes) << f.operand;
    const std::uint32_t groesse = BereichsGroesse(OperandBereichAusText(f.operand), info);
    EXPECT_EQ(groesse, f.groesse) << f.operand;
    EXPECT_EQ(OperandImBereich(letztes, groesse), f.drin) << f.operand;
  }
  // An area whose size the controller did not tell is not checked.
  EXPECT_TRUE(OperandImBereich(40000, 0));
  EXPECT_EQ(OperandBereichAusText("DBW4"), OperandBereichArt::Datenbaustein);
  EXPECT_EQ(OperandBereichAusText("xyz"), OperandBereichArt::Keiner);
  // A word at byte 99 of a 100-byte data block ends at byte 100.
  EXPECT_FALSE(OperandImDatenbaustein(OperandLetztesByte(Signal("DBW99", 1, 10).kennung, 99), 100));
  EXPECT_TRUE(OperandImDatenbaustein(OperandLetztesByte(Signal("DBW98", 1, 10).kennung, 98), 100));
}

// ---- Refusals ------------------------------------------------------------------------------

TEST(Ablehnungen, NachModusUndVerbindungsart) {
  const int sim = plc::WegS7Simulator, s5 = plc::WegS5RS232, eth = plc::WegS7Ethernet;
  EXPECT_EQ(S71200ModusPruefen(0, true), 0);
  for (std::uint32_t m : {1u, 2u, 3u}) EXPECT_EQ(S71200ModusPruefen(m, true), 2047) << m;
  EXPECT_EQ(S71200ModusPruefen(2, false), 0);
  EXPECT_EQ(TriggerModusPruefen(1, true), 1678);
  for (std::uint32_t m : {0u, 2u, 3u}) EXPECT_EQ(TriggerModusPruefen(m, true), 0) << m;
  EXPECT_EQ(TriggerModusPruefen(1, false), 0);
  EXPECT_EQ(ZeitZaehlerPruefen(2, true, false), 1639);
  EXPECT_EQ(ZeitZaehlerPruefen(3, true, false), 1639);
  EXPECT_EQ(ZeitZaehlerPruefen(1, true, false), 0);
  EXPECT_EQ(ZeitZaehlerPruefen(0, true, true), 2046);
  EXPECT_EQ(ZeitZaehlerPruefen(0, true, false), 0);
  EXPECT_EQ(ZeitZaehlerPruefen(2, false, true), 0);

  struct Fall {
    std::uint32_t modus;
    bool snapShots;
    std::vector<int> typen;
    int text;
  } faelle[] = {
      {1, false, {sim}, 1629}, {2, false, {eth, s5}, 1629}, {0, true, {sim}, 1826},
      {3, false, {s5}, 1827},  {0, false, {sim, s5}, 0},    {3, false, {eth}, 0},
      {1, true, {eth}, 0},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(VerbindungsArtPruefen(f.modus, f.snapShots, f.typen), f.text) << f.modus << ' ' << f.snapShots;
  }
  EXPECT_EQ(VerbindungsAnzahlPruefen(0, 0), 1314);
  EXPECT_EQ(VerbindungsAnzahlPruefen(1, 2), 1315);
  EXPECT_EQ(VerbindungsAnzahlPruefen(2, 3), 1315);
  EXPECT_EQ(VerbindungsAnzahlPruefen(0, 5), 0);
  // Offline recording loads its code into the first connection's controller only.
  EXPECT_EQ(VerbindungsAnzahlPruefen(3, 2), 1315);
  EXPECT_EQ(VerbindungsAnzahlPruefen(3, 1), 0);
  EXPECT_EQ(VerbindungsAnzahlPruefen(1, 1), 0);
}

TEST(Texte, ProtokollzeileUndTriggerInfo) {
  EXPECT_EQ(StartProtokollZeile(0), "+++ Start recording (Mode=Scan exact).");
  EXPECT_EQ(StartProtokollZeile(1), "+++ Start recording (Mode=Cyclic exact (permanent)).");
  EXPECT_EQ(StartProtokollZeile(2), "+++ Start recording (Mode=Cyclic exact (dynamic)).");
  EXPECT_EQ(StartProtokollZeile(3), "+++ Start recording (Mode=Offline recording).");
  TriggerEinstellungen t;
  const std::string kurz = TriggerInfoText(t);
  EXPECT_EQ(kurz, core::SprachText(1928)) << "a window without trigger settings: the heading only";
  t.startB = true;
  t.startTyp = 1;
  t.stopTyp = 1;
  EXPECT_EQ(TriggerInfoText(t), kurz + " " + core::SprachText(1929) + " " + core::SprachText(1930) + " " +
                                     core::SprachText(1931));
}

// ---- Daily roll-over -----------------------------------------------------------------------

TEST(Rollover, FaelligNachUhrzeitSperreUndHoechstdauer) {
  struct Fall {
    const char* was;
    bool fenster, an;
    std::uint32_t jetzt, letzter, sekunden;
    int h, m, sollH, sollM;
    bool faellig;
  } faelle[] = {
      {"23:59, roll-over at 00:00", true, true, 500000, 0, 3600, 23, 59, 0, 0, false},
      {"00:00", true, true, 500000, 0, 3600, 0, 0, 0, 0, true},
      {"the same minute again, 60 s later", true, true, 560000, 500000, 60, 0, 0, 0, 0, false},
      {"90 s exactly is not more than 90 s", true, true, 590000, 500000, 90, 0, 1, 0, 1, false},
      {"more than 86,700 s, any time", true, true, 510000, 500000, 86701, 13, 17, 0, 0, true},
      {"86,700 s exactly", true, true, 600000, 0, 86700, 13, 17, 0, 0, false},
      {"no recording window", false, true, 500000, 0, 90000, 0, 0, 0, 0, false},
      {"continuous recording off", true, false, 500000, 0, 90000, 0, 0, 0, 0, false},
      {"the tick wrapped", true, true, 0x00020000u, 0xFFFF0000u, 10, 6, 30, 6, 30, true},
  };
  for (const Fall& f : faelle) {
    RolloverLage l;
    l.aufzeichnungsFenster = f.fenster;
    l.dauerAn = f.an;
    l.jetztTick = f.jetzt;
    l.letzterTick = f.letzter;
    l.sekunden = f.sekunden;
    l.stunde = f.h;
    l.minute = f.m;
    l.sollStunde = f.sollH;
    l.sollMinute = f.sollM;
    EXPECT_EQ(RolloverFaellig(l), f.faellig) << f.was;
  }
}

TEST(Rollover, NeuerFensterNameMitZaehlerAbZwei) {
  core::DatumUhrzeit j;
  j.jahr = 2024;
  j.monat = 3;
  j.tag = 7;
  j.stunde = 0;
  j.minute = 0;
  j.sekunde = 30;
  std::set<std::string> da;
  auto vorhanden = [&](const std::string& n) { return da.count(n) != 0; };
  EXPECT_EQ(NeuerFensterName(j, vorhanden), "2024-03-07-[00h-00m]");
  da.insert("2024-03-07-[00h-00m]");
  EXPECT_EQ(NeuerFensterName(j, vorhanden), "2024-03-07-[00h-00m]-2");
  da.insert("2024-03-07-[00h-00m]-2");
  EXPECT_EQ(NeuerFensterName(j, vorhanden), "2024-03-07-[00h-00m]-3");
  j.stunde = 14;
  j.minute = 5;
  j.monat = 12;
  j.tag = 31;
  EXPECT_EQ(NeuerFensterName(j, vorhanden), "2024-12-31-[14h-05m]");
}

TEST(Rollover, InitFensterDesProjekts) {
  EXPECT_TRUE(IstInitFenster("/p/Anlage/INIT/", "/p/Anlage/"));
  EXPECT_TRUE(IstInitFenster("/p/Anlage/Init", "/p/Anlage"));
  EXPECT_FALSE(IstInitFenster("/p/Anlage/INIT2/", "/p/Anlage/"));
  EXPECT_FALSE(IstInitFenster("/p/Andere/INIT/", "/p/Anlage/"));
  EXPECT_FALSE(IstInitFenster("/INIT/", ""));
  // One folder however its path is written (a project file named in Startup.ini by hand).
  EXPECT_TRUE(IstInitFenster("/p/Anlage/INIT/", "/p//Anlage/"));
  EXPECT_TRUE(IstInitFenster("/p/Anlage/INIT/", "/p/./Anlage"));
  EXPECT_TRUE(IstInitFenster("/p/Anlage/INIT/", "/p/alt/../Anlage/"));
  EXPECT_FALSE(IstInitFenster("/p/Anlage/INIT/", "/p/Anlage/../Andere/"));
}

// ---- Startup.ini ---------------------------------------------------------------------------

class StartupTest : public testhilfe::ProgrammOrdnerTest {};

TEST_F(StartupTest, LesenUndDaueraufzeichnungDesFensters) {
  EXPECT_EQ(StartupPfad(), umgebung.Pfad("Startup.ini"));
  StartupEinstellungen s = StartupLesen(StartupPfad());
  EXPECT_TRUE(s.prj.empty());
  EXPECT_TRUE(s.signalwindow.empty());
  const std::string prj = umgebung.Pfad("Projects/Anlage/Anlage.ZA7");
  testhilfe::DateiSchreiben(umgebung.Pfad("Startup.ini"),
                            "[Startup]\r\nprj=" + prj + "\r\nsignalwindow=Init\r\n");
  s = StartupLesen(StartupPfad());
  EXPECT_EQ(s.prj, prj);
  EXPECT_EQ(s.signalwindow, "Init");

  std::filesystem::create_directories(umgebung.Pfad("Projects/Anlage/INIT"));
  const std::string crv = umgebung.Pfad("Projects/Anlage/INIT/Kurvenfenster.crv");
  EXPECT_FALSE(SkriptDauerAufzeichnung(prj, "Init")) << "no settings file";
  for (auto [wert, an] : {std::pair{"", false}, {"0", false}, {"1", true}, {" 2", true}}) {
    testhilfe::DateiSchreiben(crv, std::string("[INIT]\r\nbDauerAufzeichnung=") + wert + "\r\n");
    EXPECT_EQ(SkriptDauerAufzeichnung(prj, "Init"), an) << '"' << wert << '"';
  }
  EXPECT_FALSE(SkriptDauerAufzeichnung("", "Init"));
  EXPECT_EQ(SkriptFensterName("07.03.2024", "12:34:56"), "07032024-123456");
}

// ---- Controller checks ---------------------------------------------------------------------

class SteuerungsPruefungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    aufzeichnungstest::VerbindungenVorbereiten();
  }
  void TearDown() override {
    Haken() = AufzeichnungsHaken{};
    aufzeichnungstest::VerbindungenAufraeumen();
    platform::simulator::SimulatorRunSetzen(true);
  }
  void Verbindung(std::uint8_t typ, std::uint32_t id, const char* name = "Presse") {
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(typ, id, name));
  }
  SteuerungsPruefung Pruefung(std::uint32_t modus, std::vector<StartSignal> signale) {
    SteuerungsPruefung p;
    p.modus = modus;
    p.signale = std::move(signale);
    p.meldung = [this](const std::string& t) { meldungen.push_back(t); };
    p.signalton = [this] { ++toene; };
    return p;
  }
  testhilfe::SkriptSeam seam;
  std::vector<std::string> meldungen;
  int toene = 0;
};

TEST_F(SteuerungsPruefungTest, SimulatorOperandenAusserhalbFragen) {
  Verbindung(plc::WegS7Simulator, 11);
  // Inside every area of the simulated controller: no box at all.
  EXPECT_TRUE(SteuerungenPruefen(Pruefung(0, {Signal("MW2046", 11), Signal("T255", 11), Signal("Z255", 11),
                                              Signal("EB127", 11), Signal("PEW1021", 11)})));
  EXPECT_TRUE(seam.meldungen.empty()) << seam.meldungen.front().text;
  ASSERT_FALSE(meldungen.empty());
  EXPECT_NE(meldungen.front().find("Presse"), std::string::npos) << meldungen.front();

  struct Fall {
    const char* operand;
    const char* groesse;
  } faelle[] = {{"MW2047", "2048"}, {"T256", "256"}, {"EW127", "128"}, {"PEW1022", "1023"}};
  for (const Fall& f : faelle) {
    for (int antwort : {core::kIdNo, core::kIdYes}) {
      SCOPED_TRACE(std::string(f.operand) + (antwort == core::kIdYes ? " yes" : " no"));
      seam.meldungen.clear();
      toene = 0;
      seam.antworten = {antwort};
      EXPECT_EQ(SteuerungenPruefen(Pruefung(0, {Signal("MB0", 11), Signal(f.operand, 11)})), antwort == core::kIdYes);
      ASSERT_EQ(seam.Nummern(), std::vector<int>{1669});
      EXPECT_NE(seam.meldungen[0].text.find(f.operand), std::string::npos) << seam.meldungen[0].text;
      EXPECT_NE(seam.meldungen[0].text.find(f.groesse), std::string::npos) << seam.meldungen[0].text;
      EXPECT_EQ(toene, 1);
    }
  }
}

TEST_F(SteuerungsPruefungTest, VerweigerungenUndHinweise) {
  Verbindung(plc::WegS7Simulator, 11);
  struct Fall {
    const char* was;
    std::uint32_t modus;
    std::vector<StartSignal> signale;
    bool stopp;  // the simulated controller is in STOP
    bool ruhig;
    bool ok;
    std::vector<int> texte;
  } faelle[] = {
      {"record missing", 0, {Signal("MB0", 11), Signal("MB1", 99)}, false, false, false, {1307}},
      {"timers in mode 2", 2, {Signal("MB0", 11), Signal("T5", 11)}, false, false, false, {1639}},
      {"counters in mode 2", 2, {Signal("Z5", 11)}, false, false, false, {1639}},
      {"timers in mode 0", 0, {Signal("T5", 11)}, false, false, true, {}},
      {"STOP in mode 0: told, the start goes on", 0, {Signal("MB0", 11)}, true, false, true, {1309}},
      {"STOP in quiet mode", 0, {Signal("MB0", 11)}, true, true, true, {}},
      {"STOP in mode 3 is not told here", 3, {Signal("MB0", 11)}, true, false, true, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    seam.meldungen.clear();
    platform::simulator::SimulatorRunSetzen(!f.stopp);
    SteuerungsPruefung p = Pruefung(f.modus, f.signale);
    p.ruhig = f.ruhig;
    EXPECT_EQ(SteuerungenPruefen(p), f.ok);
    EXPECT_EQ(seam.Nummern(), f.texte);
  }
}

// The fake S7 server as a controller with inputs of 128 bytes and data block 10 of 100 bytes.
class ServerPruefungTest : public SteuerungsPruefungTest {
 protected:
  void SetUp() override {
    SteuerungsPruefungTest::SetUp();
    server.BereichAnlegen(platform::komm::kBereichMerker, 0, 256, 0);
    // Four PG and two OP connections in use.
    aufzeichnungstest::CpuListenAblegen(server, 256, 0);
    Bytes db10(36 + 100, 0);
    db10[34] = 0;
    db10[35] = 100;
    server.BausteinAblegen(platform::kBausteinDB, 10, db10);
    ASSERT_TRUE(server.Starten("127.0.0.1", 0));
    port = server.Port();
    Haken().verbindungAngelegt = [this](plc::VerbindungClass& v) {
      platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port);
    };
    Verbindung(plc::WegS7Ethernet, 815, "Linie 3");
  }
  void TearDown() override {
    SteuerungsPruefungTest::TearDown();
    server.Stoppen();
  }
  s7test::FakeS7Server server{240};
  std::uint16_t port = 0;
};

TEST_F(ServerPruefungTest, DatenbausteinMussDaSeinUndDenOperandenFassen) {
  // Byte 98 and 99 of a 100-byte block: inside.
  EXPECT_TRUE(SteuerungenPruefen(Pruefung(0, {Signal("DBW98", 815, 10), Signal("EW126", 815)})));
  EXPECT_TRUE(seam.meldungen.empty()) << seam.meldungen.front().text;

  // A word at byte 99 ends at byte 100: refused, the start ends.
  seam.meldungen.clear();
  EXPECT_FALSE(SteuerungenPruefen(Pruefung(0, {Signal("DBW99", 815, 10), Signal("MB0", 815)})));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9122});
  EXPECT_EQ(seam.meldungen[0].art, core::MeldungsArt::Fehler);
  for (const char* teil : {"DBW99", "DB10", "100"}) {
    EXPECT_NE(seam.meldungen[0].text.find(teil), std::string::npos) << seam.meldungen[0].text;
  }

  // A block the controller does not have: the question, No ends, Yes goes on.
  for (int antwort : {core::kIdNo, core::kIdYes}) {
    seam.meldungen.clear();
    seam.antworten = {antwort};
    EXPECT_EQ(SteuerungenPruefen(Pruefung(0, {Signal("DBW4", 815, 11)})), antwort == core::kIdYes);
    ASSERT_EQ(seam.Nummern(), std::vector<int>{9121});
    EXPECT_EQ(seam.meldungen[0].art, core::MeldungsArt::JaNein);
    EXPECT_NE(seam.meldungen[0].text.find("DB11"), std::string::npos) << seam.meldungen[0].text;
  }

  // The inputs of this controller end at byte 127.
  seam.meldungen.clear();
  EXPECT_FALSE(SteuerungenPruefen(Pruefung(0, {Signal("EW127", 815)})));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1669});
}

TEST_F(ServerPruefungTest, WeitereVerbindungenImZyklusgenauenModusFragen) {
  // Mode 0 does not ask.
  EXPECT_TRUE(SteuerungenPruefen(Pruefung(0, {Signal("MB0", 815)})));
  EXPECT_TRUE(seam.meldungen.empty());
  seam.antworten = {core::kIdNo};
  EXPECT_FALSE(SteuerungenPruefen(Pruefung(1, {Signal("MB0", 815)})));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{1982});
  const std::string& text = seam.meldungen[0].text;
  EXPECT_NE(text.find('6'), std::string::npos) << text;
  for (int nr : {1983, 1984, 1985}) EXPECT_NE(text.find(core::SprachText(nr)), std::string::npos) << nr;
  seam.meldungen.clear();
  seam.antworten = {core::kIdYes};
  EXPECT_TRUE(SteuerungenPruefen(Pruefung(1, {Signal("MB0", 815)})));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1982});
}

// Unattended, the questions whose Yes lets the start go on are not asked: the check goes on as
// with Yes, names the operands to leave out and writes each decision into the error protocol. A
// box that ends the start stays.
TEST_F(ServerPruefungTest, UnbeaufsichtigtOhneFrageWieMitJa) {
  struct Fall {
    const char* was;
    std::uint32_t modus;
    std::vector<StartSignal> signale;
    bool ok;
    std::vector<int> texte;
    std::vector<std::uint32_t> nichtLesen;
    std::vector<int> entschieden;  // the questions the protocol names
  } faelle[] = {
      {"other PG/OP connections, cycle-exact", 1, {Signal("MB0", 815)}, true, {}, {}, {1982}},
      {"missing block and inputs past their end",
       0,
       {Signal("MB0", 815), Signal("DBW4", 815, 11), Signal("DBW98", 815, 10), Signal("EW127", 815)},
       true,
       {},
       {1, 3},
       {9121, 1669}},
      {"block too short still ends the start", 0, {Signal("DBW99", 815, 10)}, false, {9122}, {}, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    core::ProtokollZuruecksetzen();
    std::filesystem::remove(core::FehlerProtokollPfad());
    seam.meldungen.clear();
    toene = 0;
    SteuerungsPruefung p = Pruefung(f.modus, f.signale);
    p.ruhig = true;
    std::vector<std::uint32_t> nichtLesen;
    EXPECT_EQ(SteuerungenPruefen(p, &nichtLesen), f.ok);
    EXPECT_EQ(seam.Nummern(), f.texte);
    EXPECT_EQ(nichtLesen, f.nichtLesen);
    EXPECT_EQ(toene, 0) << "no beep without a question";
    const std::string protokoll = testhilfe::DateiLesen(core::FehlerProtokollPfad());
    std::size_t zeilen = 0;
    for (std::size_t i = protokoll.find("Unattended start"); i != std::string::npos;
         i = protokoll.find("Unattended start", i + 1))
      ++zeilen;
    EXPECT_EQ(zeilen, f.entschieden.size()) << protokoll;
    for (int nr : f.entschieden) {
      std::string anfang = core::SprachText(nr).substr(0, 12);
      EXPECT_NE(protokoll.find(anfang.substr(0, anfang.find('%'))), std::string::npos) << nr << "\n"
                                                                                       << protokoll;
    }
  }
  // Asked, a Yes leaves the operand out as well.
  seam.meldungen.clear();
  seam.antworten = {core::kIdYes};
  std::vector<std::uint32_t> nichtLesen;
  EXPECT_TRUE(SteuerungenPruefen(Pruefung(0, {Signal("MB0", 815), Signal("DBW4", 815, 11)}), &nichtLesen));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9121});
  EXPECT_EQ(nichtLesen, std::vector<std::uint32_t>{1});
}

TEST_F(ServerPruefungTest, NichtErreichbareSteuerungEndetMit1311) {
  server.Stoppen();
  EXPECT_FALSE(SteuerungenPruefen(Pruefung(0, {Signal("MB0", 815)})));
  ASSERT_FALSE(seam.Nummern().empty());
  EXPECT_EQ(seam.Nummern().back(), 1311);
  EXPECT_NE(seam.meldungen.back().text.find("Linie 3"), std::string::npos) << seam.meldungen.back().text;
}

// The Snap7 server as the controller: data blocks 1 (1024 bytes) and 10 (256 bytes). It answers the
// question for a block it lacks with a malformed frame, after which the client closes the link.
class Snap7PruefungTest : public SteuerungsPruefungTest {
 protected:
  static void SetUpTestSuite() { bereit_ = s7test::GeteiltenServerStarten(server_, ip_, port_); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!s7test::PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN(s7test::kPeersFehlen);
    ASSERT_TRUE(bereit_) << "the Snap7 server did not start on " << ip_ << ":" << port_;
    SteuerungsPruefungTest::SetUp();
    Haken().verbindungAngelegt = [](plc::VerbindungClass& v) { platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port_); };
    Verbindung(plc::WegS7Ethernet, 815, "Snap7");
    plc::VerbindungsSatz(815)->ipAdresse = ip_;
  }
  static inline s7test::KnotenProzess* server_ = nullptr;
  static inline std::string ip_;
  static inline std::uint16_t port_ = 0;
  static inline bool bereit_ = false;
};

// A block the controller lacks gets its question; the blocks checked after it still count as
// there: a query that lost the link is asked again on a new one, not taken for a missing block.
TEST_F(Snap7PruefungTest, FehlenderDatenbausteinStoertDiePruefungDerAnderenNicht) {
  seam.antworten = {core::kIdYes, core::kIdYes, core::kIdYes};
  EXPECT_TRUE(SteuerungenPruefen(
      Pruefung(0, {Signal("DBW4", 815, 1), Signal("DBW0", 815, 99), Signal("DBW8", 815, 10), Signal("DBW6", 815, 1)})));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9121});
  EXPECT_NE(seam.meldungen[0].text.find("DB99"), std::string::npos) << seam.meldungen[0].text;

  // The block's length is checked as well: a word at byte 255 ends past the 256 bytes of DB10.
  seam.meldungen.clear();
  EXPECT_FALSE(SteuerungenPruefen(Pruefung(0, {Signal("DBW0", 815, 99), Signal("DBW255", 815, 10)})));
  ASSERT_EQ(seam.Nummern(), (std::vector<int>{9121, 9122}));
  EXPECT_NE(seam.meldungen[1].text.find("DB10"), std::string::npos) << seam.meldungen[1].text;
}

}  // namespace
