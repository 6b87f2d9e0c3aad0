// Snapshot ranges and snapshot files: the range records and the range file, the range texts, the
// merging of touching ranges, the block headers, finding an operand's bytes in a snapshot file and
// its value text; then snapshots written from the Snap7 server, directly and by the read cycle of
// a running recording, and evaluated again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "../platform/Snap7Peer.h"
#include "AufnahmeStarten.h"
#include "Aufzeichnung.h"
#include "Brasko.h"
#include "Datentypen.h"
#include "KomuThread.h"
#include "MpiV2.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "SnapShot.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"

namespace {

using namespace aufzeichnung;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class SnapShotTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void TearDown() override { SnapShotBereiche().clear(); }
};

std::uint16_t U16(const Bytes& b, std::size_t o) { return static_cast<std::uint16_t>(b[o] | b[o + 1] << 8); }
std::uint32_t U32(const Bytes& b, std::size_t o) { return U16(b, o) | std::uint32_t{U16(b, o + 2)} << 16; }

// The old snapshots stay until the new recording has started: a failed start finds them again,
// a successful one loses them and keeps what the new recording took meanwhile.
TEST_F(SnapShotTest, AlteSnapShotsGehenErstNachDemStart) {
  const std::string f = umgebung.Pfad("fenster/");
  fs::create_directories(f + "SNAPSHOTS");
  testhilfe::DateiSchreiben(f + "SNAPSHOTS/alt.ssbin", "alt");
  // A start that fails.
  ASSERT_TRUE(AlteSnapShotsBeiseitelegen(f));
  EXPECT_FALSE(fs::exists(f + "SNAPSHOTS/alt.ssbin"));
  fs::create_directories(f + "SNAPSHOTS");  // made anew by the failed start, empty
  AlteSnapShotsZuruecklegen(f);
  EXPECT_TRUE(fs::exists(f + "SNAPSHOTS/alt.ssbin"));
  EXPECT_FALSE(fs::exists(f + "SNAPSHOTS~"));
  // A start that succeeds and takes a snapshot at once.
  ASSERT_TRUE(AlteSnapShotsBeiseitelegen(f));
  fs::create_directories(f + "SNAPSHOTS");
  testhilfe::DateiSchreiben(f + "SNAPSHOTS/neu.ssbin", "neu");
  ASSERT_TRUE(AlteSnapShotsLoeschen(f));
  EXPECT_TRUE(fs::exists(f + "SNAPSHOTS/neu.ssbin"));
  EXPECT_FALSE(fs::exists(f + "SNAPSHOTS/alt.ssbin"));
  EXPECT_FALSE(fs::exists(f + "SNAPSHOTS~"));
  // No folder: nothing to do.
  fs::remove_all(f + "SNAPSHOTS");
  EXPECT_TRUE(AlteSnapShotsBeiseitelegen(f));
  AlteSnapShotsZuruecklegen(f);
  EXPECT_FALSE(fs::exists(f + "SNAPSHOTS"));
}

TEST_F(SnapShotTest, BereichsSatzHat216BytesUndKuerztDenKommentar) {
  SnapShotBereich b{kSnapDatenbaustein, 0x0102, 300, 5, std::string(300, 'x')};
  const auto s = SnapShotBereichKodieren(b);
  const Bytes v(s.begin(), s.end());
  EXPECT_EQ(U16(v, 0), 0);
  EXPECT_EQ(v[2], 0x01);
  EXPECT_EQ(v[3], 0x71);
  EXPECT_EQ(U16(v, 4), 0x0102);
  EXPECT_EQ(U16(v, 6), 300);
  EXPECT_EQ(U16(v, 8), 5);
  EXPECT_EQ(v[10 + 204], 'x');
  EXPECT_EQ(v[10 + 205], 0) << "205 characters and the terminating zero";
  const SnapShotBereich z = SnapShotBereichDekodieren(s);
  EXPECT_EQ(z.kommentar.size(), 205u);
  b.kommentar.resize(205);
  EXPECT_EQ(z, b);
}

TEST_F(SnapShotTest, BereichsdateiSpeichernUndLaden) {
  const std::string datei = umgebung.Pfad("Default.SnapShot");
  auto& t = SnapShotBereiche();
  t = {{kSnapMerker, 10, 10, 0, "Merker"}, {kSnapTimer, 0, 5, 0, ""}, {kSnapDatenbaustein, 0, 100, 5, "DB"}};
  const auto tabelle = t;
  SnapShotBereicheGespeichertTick().store(0);
  ASSERT_TRUE(SnapShotBereicheSpeichern(datei));
  EXPECT_EQ(fs::file_size(datei), 3 * 216u);
  EXPECT_NE(SnapShotBereicheGespeichertTick().load(), 0u);
  t.clear();
  ASSERT_TRUE(SnapShotBereicheLaden(datei));
  EXPECT_EQ(t, tabelle);

  // An empty table writes nothing: the file keeps its ranges.
  t.clear();
  EXPECT_TRUE(SnapShotBereicheSpeichern(datei));
  EXPECT_EQ(fs::file_size(datei), 3 * 216u);

  // A missing file gives an empty table; a file of more than 100 records gives 100; a partial
  // last record does not count.
  t = tabelle;
  EXPECT_TRUE(SnapShotBereicheLaden(umgebung.Pfad("gibtsnicht.SnapShot")));
  EXPECT_TRUE(t.empty());
  std::string viele;
  for (int i = 0; i < 101; ++i) {
    const auto s = SnapShotBereichKodieren({kSnapMerker, static_cast<std::uint16_t>(i), 1, 0, ""});
    viele.append(reinterpret_cast<const char*>(s.data()), s.size());
  }
  testhilfe::DateiSchreiben(umgebung.Pfad("viele.SnapShot"), viele);
  EXPECT_TRUE(SnapShotBereicheLaden(umgebung.Pfad("viele.SnapShot")));
  ASSERT_EQ(t.size(), 100u);
  EXPECT_EQ(t.back().start, 99);
  testhilfe::DateiSchreiben(umgebung.Pfad("teil.SnapShot"), viele.substr(0, 216 * 2 + 100));
  EXPECT_TRUE(SnapShotBereicheLaden(umgebung.Pfad("teil.SnapShot")));
  EXPECT_EQ(t.size(), 2u);
}

TEST_F(SnapShotTest, BereichAlsTextInDenBuchstabenDerSprache) {
  // The English texts are loaded: IB, QB, C, PIB.
  struct Fall {
    std::uint16_t code, start, laenge, db;
    const char* text;
  } faelle[] = {
      {kSnapMerker, 10, 10, 0, "MB10 - MB19"},      {kSnapDatenbaustein, 0, 100, 5, "DB5.DBB0 - DB5.DBB99"},
      {kSnapEingaenge, 4, 1, 0, "IB4 - IB4"},       {kSnapAusgaenge, 7, 0, 0, "QB7 - QB7"},
      {kSnapTimer, 3, 5, 0, "T3 - T7"},             {kSnapZaehler, 0, 2, 0, "C0 - C1"},
      {kSnapPeripherie, 256, 16, 0, "PIB256 - PIB271"},
  };
  for (const auto& f : faelle) EXPECT_EQ(BereichAlsText(f.code, f.start, f.laenge, f.db), f.text) << f.text;
  EXPECT_EQ(BereichAlsText(0x0201, 0, 1, 0), std::nullopt);
}

TEST_F(SnapShotTest, GueltigeBereiche) {
  EXPECT_TRUE(SnapShotBereichGueltig(kSnapMerker, 0, 32767)) << "0 + 65534 is below 65535";
  EXPECT_FALSE(SnapShotBereichGueltig(kSnapMerker, 1, 32767)) << "65535 is not below 65535";
  EXPECT_FALSE(SnapShotBereichGueltig(kSnapMerker, 0, 0));
  EXPECT_FALSE(SnapShotBereichGueltig(0x0201, 0, 1));
  EXPECT_EQ(SnapShotDatenLaenge({kSnapTimer, 0, 5, 0, ""}), 10) << "two bytes per timer";
  EXPECT_EQ(SnapShotDatenLaenge({kSnapMerker, 0, 5, 0, ""}), 5);
}

TEST_F(SnapShotTest, BereicheZusammenfassen) {
  struct Fall {
    const char* was;
    std::uint16_t code, start, laenge, db;
    int ausser;
    int index;
    bool gewachsen;
    std::uint16_t neuStart, neuLaenge;
  } faelle[] = {
      {"MB20..29 behind MB10..19", kSnapMerker, 20, 10, 0, -1, 0, true, 10, 20},
      {"MB12..15 inside", kSnapMerker, 12, 4, 0, -1, 0, false, 10, 10},
      {"MB5..9 in front", kSnapMerker, 5, 5, 0, -1, 0, true, 5, 15},
      {"MB15..24 overlapping the end", kSnapMerker, 15, 10, 0, -1, 0, true, 10, 15},
      {"MB5..24 around it touches neither end", kSnapMerker, 5, 20, 0, -1, -1, false, 10, 10},
      {"MB30..39 apart", kSnapMerker, 30, 10, 0, -1, -1, false, 10, 10},
      {"the range itself is left out", kSnapMerker, 12, 4, 0, 0, -1, false, 10, 10},
      {"DB6.DBB5..14 next to DB5", kSnapDatenbaustein, 5, 10, 6, -1, -1, false, 0, 10},
      {"DB5.DBB5..14 with DB5", kSnapDatenbaustein, 5, 10, 5, -1, 1, true, 0, 15},
      {"T30000..46999 behind T0..29999 would outgrow the block", kSnapTimer, 30000, 17000, 0, -1, -1, false, 0,
       30000},
  };
  for (const auto& f : faelle) {
    std::vector<SnapShotBereich> t = {{kSnapMerker, 10, 10, 0, ""}, {kSnapDatenbaustein, 0, 10, 5, ""},
                                      {kSnapTimer, 0, 30000, 0, ""}};
    const Zusammenfassung z = BereicheZusammenfassen(t, f.ausser, f.code, f.start, f.laenge, f.db);
    EXPECT_EQ(z.index, f.index) << f.was;
    EXPECT_EQ(z.gewachsen, f.gewachsen) << f.was;
    const auto& r = t[f.code == kSnapMerker ? 0 : f.code == kSnapDatenbaustein ? 1 : 2];
    EXPECT_EQ(r.start, f.neuStart) << f.was;
    EXPECT_EQ(r.laenge, f.neuLaenge) << f.was;
  }
}

TEST_F(SnapShotTest, BlockKopfUndDateiname) {
  SnapShotBlockKopf k{2, kSnapTimer, 3, 10, 0, 0x01020304, 17};
  const auto h = SnapShotBlockKopfKodieren(k);
  const Bytes v(h.begin(), h.end());
  ASSERT_EQ(v.size(), 184u);
  EXPECT_EQ(U32(v, 0), 184u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v[4])), "Zantro-Analyzer");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v[84])), "V3.2.2.7");
  EXPECT_EQ(U16(v, 124), 2);
  EXPECT_EQ(U16(v, 126), 0x5401);
  EXPECT_EQ(U16(v, 128), 3);
  EXPECT_EQ(U16(v, 130), 10);
  EXPECT_EQ(U16(v, 132), 0);
  EXPECT_EQ(U32(v, 140), 0x01020304u);
  EXPECT_EQ(U32(v, 144), 17u);
  for (std::size_t i : {19u, 83u, 93u, 123u, 134u, 139u, 148u, 183u}) EXPECT_EQ(v[i], 0) << i;
  EXPECT_EQ(SnapShotDateiName(2026, 3, 4, 5, 6, 7, 25, 2, 0), "2026-03-04_05-06-07-25-Bed2-(0).ssbin");
  EXPECT_EQ(SnapShotDateiName(2026, 3, 4, 5, 6, 7, 25, 2, 1), "2026-03-04_05-06-07-25-Bed2-(1).ssbin");
}

// A snapshot file of blocks (code, start, db, data) as the writer lays it out.
struct TestBlock {
  std::uint16_t code, start, db;
  Bytes daten;
  std::uint32_t ms = 0;
};
Bytes Datei(const std::vector<TestBlock>& bloecke) {
  Bytes d;
  for (const auto& b : bloecke) {
    const auto h = SnapShotBlockKopfKodieren(
        {0, b.code, b.start, static_cast<std::uint16_t>(b.daten.size()), b.db, 0, b.ms});
    d.insert(d.end(), h.begin(), h.end());
    d.insert(d.end(), b.daten.begin(), b.daten.end());
  }
  return d;
}

TEST_F(SnapShotTest, BytesHolenSuchtDenErstenPassendenBlock) {
  Bytes db5(10), db10(8), timer(20);
  for (std::size_t i = 0; i < 10; ++i) db5[i] = static_cast<std::uint8_t>(0x50 + i);
  for (std::size_t i = 0; i < 8; ++i) db10[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (std::size_t i = 0; i < 20; ++i) timer[i] = static_cast<std::uint8_t>(i);
  const Bytes d = Datei({{kSnapDatenbaustein, 0, 5, db5, 3}, {kSnapDatenbaustein, 4, 10, db10, 5},
                         {kSnapTimer, 0, 0, timer, 9}});
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapDatenbaustein, 6, 10, 2), (Bytes{0xA2, 0xA3})) << "DB10 in the second block";
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapDatenbaustein, 8, 5, 2), (Bytes{0x58, 0x59}));
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapDatenbaustein, 9, 5, 2), std::nullopt) << "DBB10 is not in it";
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapDatenbaustein, 3, 10, 1), std::nullopt) << "DB10 starts at 4";
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapDatenbaustein, 0, 5, 0), (Bytes{0x50})) << "count 0 counts as 1";
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapTimer, 3, 0, 2), (Bytes{6, 7})) << "T3 at data offset 6";
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapTimer, 9, 0, 2), (Bytes{18, 19}));
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapTimer, 10, 0, 2), std::nullopt);
  EXPECT_EQ(SnapShotBytesHolen(d, kSnapMerker, 0, 0, 1), std::nullopt);
  EXPECT_EQ(SnapShotZeitWert(d), 9u) << "the time value of the last block";

  // A file cut inside the data of its last block, or a header of another size, ends the walk:
  // nothing is read past what the file holds.
  const Bytes kurz(d.begin(), d.end() - 1);
  EXPECT_EQ(SnapShotBytesHolen(kurz, kSnapTimer, 0, 0, 2), std::nullopt);
  EXPECT_EQ(SnapShotBytesHolen(kurz, kSnapDatenbaustein, 6, 10, 2), (Bytes{0xA2, 0xA3}));
  EXPECT_EQ(SnapShotZeitWert(kurz), 5u);
  Bytes falsch = d;
  falsch[0] = 0xFF;
  EXPECT_EQ(SnapShotBytesHolen(falsch, kSnapDatenbaustein, 6, 10, 2), std::nullopt);
  Bytes riesig = Datei({{kSnapMerker, 0, 0, Bytes(4)}});
  riesig[130] = 0xFF;
  riesig[131] = 0xFF;  // claims 65535 data bytes
  EXPECT_EQ(SnapShotBytesHolen(riesig, kSnapMerker, 0, 0, 1), std::nullopt);
  EXPECT_TRUE(SnapShotBloecke({}).empty());
}

TEST_F(SnapShotTest, VariablenWerte) {
  // MB10..MB17: 0x3F C0 00 00 (1.5 as a float), 0xFF FE, 0x81, 0x08.
  const Bytes merker = {0x3F, 0xC0, 0x00, 0x00, 0xFF, 0xFE, 0x81, 0x08};
  // Timers T0..T4, low byte first: T3 = 0x2110 (1 s base, 110 -> 1M 50S). Counters C0..C4: C4 = 7.
  Bytes timer(10), zaehler(10);
  timer[6] = 0x10;
  timer[7] = 0x21;
  zaehler[8] = 0x07;
  const Bytes d = Datei({{kSnapMerker, 10, 0, merker}, {kSnapTimer, 0, 0, timer}, {kSnapZaehler, 0, 0, zaehler},
                         {kSnapDatenbaustein, 0, 3, Bytes{0x12, 0x34}}});
  const std::string c4 = std::string(core::KennungZ()) + "4";
  struct Fall {
    std::string operand, format, wert;
  } faelle[] = {
      {"M16.7", "BOOL", "TRUE"},
      {"M16.1", "BOOL", "FALSE"},
      {"MB16", "BYTE", "0x81, 129dez"},
      {"MW14", "WORD", "65534dez, 0xFFFE"},
      {"MW14", "INT", "-2dez"},
      {"MW14", "FLOAT", ""},
      {"MD10", "FLOAT", "1.500000"},
      {"MD10", "DWORD", "1069547520dez, 0x3FC00000"},
      {"MD10", "DINT", "1069547520dez"},
      {"DB3.DBW0", "WORD", "4660dez, 0x1234"},
      {"T3", "WORD", "1M 50S "},
      {c4, "WORD", "C#007"},
      {"MB18", "BYTE", core::SprachText(1866)},
      {"DB4.DBW0", "WORD", core::SprachText(1866)},
      {"EB0", "BYTE", core::SprachText(1866)},
      {"XYZ", "BYTE", core::SprachText(1865)},
  };
  for (const auto& f : faelle) EXPECT_EQ(SnapShotVariableAuswerten(f.operand, f.format, d), f.wert) << f.operand;
}

TEST_F(SnapShotTest, VariablenlisteSpeichernUndLaden) {
  const std::string datei = umgebung.Pfad("Default.SnapShotVar");
  const std::vector<SnapShotVariable> zeilen = {
      {"MW10", "INT", "-2dez", "Drücke"}, {"MB4", "BYTE", "", ""}, {"T3", "WORD", "1M 50S ", ""}, {"", "", "", ""}};
  ASSERT_TRUE(SnapShotVariablenSchreiben(datei, zeilen));
  EXPECT_EQ(testhilfe::DateiLesen(datei),
            "MW10;INT;-2dez;Dr\xFC" "cke\r\nMB4;BYTE;;\r\nT3;WORD;1M 50S ;\r\n;;;\r\n")
      << "Windows-1252, and the trailing empty row as ';;;'";
  const auto gelesen = SnapShotVariablenLesen(datei);
  ASSERT_TRUE(gelesen);
  const std::string neu = core::SprachText(1866);
  EXPECT_EQ(*gelesen, (std::vector<SnapShotVariable>{
                          {"MW10", "INT", neu, "Drücke"}, {"MB4", "BYTE", "", ""}, {"T3", "WORD", neu, ""}, {}}))
      << "stored values wait for the evaluation";

  // A comment behind an empty format stays a comment; the list always ends with one empty row.
  testhilfe::DateiSchreiben(datei, "MW10;;;Zahl\nMB1;BYTE\n;;;\n;;;\n");
  EXPECT_EQ(*SnapShotVariablenLesen(datei),
            (std::vector<SnapShotVariable>{{"MW10", "", "", "Zahl"}, {"MB1", "BYTE", "", ""}, {}}));
  EXPECT_FALSE(SnapShotVariablenLesen(umgebung.Pfad("fehlt.SnapShotVar")));
}

TEST_F(SnapShotTest, DateilisteNachDatum) {
  const std::vector<std::string> namen = {
      "2026-03-04_05-06-07-25-Bed2-(0).ssbin", "2026-03-05_10-00-01-0-Bed0-(1).ssbin",
      "2026-03-04_23-59-58-99-Bed9-(2).ssbin"};
  EXPECT_EQ(SnapShotDaten(namen), (std::vector<std::string>{"2026-03-04", "2026-03-05"}));
  const auto z = SnapShotZeilen(namen, "2026-03-05");
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].nummer, 0);
  EXPECT_EQ(z[0].ereignis, 0);
  EXPECT_EQ(z[0].uhrzeit, "10:00:01");
  EXPECT_EQ(z[0].index, 1u) << "the second date's first row loads the first snapshot of that date";
  const auto v = SnapShotZeilen(namen, "2026-03-04");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].nummer, 1);
  EXPECT_EQ(v[1].ereignis, 9);
  EXPECT_EQ(v[1].uhrzeit, "23:59:58");
  EXPECT_EQ(v[1].index, 2u);
}

TEST_F(SnapShotTest, DateilisteInDerFolgeDerAufnahme) {
  // Within one second the hundredths decide ("-9-" before "-10-"); a later second or day comes
  // after them whatever its hundredths; equal times keep the order of their numbers.
  std::vector<std::string> namen = {
      "2026-03-04_05-06-08-0-Bed0-(4).ssbin",  "2026-03-04_05-06-07-10-Bed0-(2).ssbin",
      "2026-03-05_00-00-00-0-Bed0-(5).ssbin",  "2026-03-04_05-06-07-9-Bed1-(1).ssbin",
      "2026-03-04_05-06-07-85-Bed0-(3).ssbin", "2026-03-04_05-06-07-9-Bed0-(0).ssbin"};
  SnapShotNamenSortieren(namen);
  EXPECT_EQ(namen, (std::vector<std::string>{
                       "2026-03-04_05-06-07-9-Bed0-(0).ssbin", "2026-03-04_05-06-07-9-Bed1-(1).ssbin",
                       "2026-03-04_05-06-07-10-Bed0-(2).ssbin", "2026-03-04_05-06-07-85-Bed0-(3).ssbin",
                       "2026-03-04_05-06-08-0-Bed0-(4).ssbin", "2026-03-05_00-00-00-0-Bed0-(5).ssbin"}));
  const auto z = SnapShotZeilen(namen, "2026-03-04");
  ASSERT_EQ(z.size(), 5u);
  EXPECT_EQ(z[2].index, 2u) << "the third row of the day is the snapshot taken third";
}

// ---- Against the Snap7 server ----------------------------------------------------------------

class SnapShotSnap7 : public SnapShotTest {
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
    aufzeichnungstest::VerbindungenVorbereiten();
    platform::SystemUhrSetzen([] { return platform::SystemZeitpunkt{4, 3, 2026, 5, 6, 7, 25}; });
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    fs::create_directories(ordner);
  }
  void TearDown() override {
    platform::SystemUhrSetzen(nullptr);
    Haken() = AufzeichnungsHaken{};
    aufzeichnungstest::VerbindungenAufraeumen();
    SnapShotTest::TearDown();
  }
  plc::VerbindungsDaten* Satz(std::uint32_t id) {
    return aufzeichnungstest::VerbindungAnlegen(plc::WegS7Ethernet, id, "Presse", ip_);
  }
  // Writes a float into DB10.DBD4 through the connection, as a test sets the controller's memory.
  void FloatSchreiben(plc::VerbindungClass& v, float wert) {
    platform::StrukturStatusSteuernVariable w;
    w.operandKennung = 0x7301;
    w.byteAdresse = 4;
    w.dbNummer = 10;
    w.elementGroesse = 4;
    w.schreiben = 1;
    std::uint32_t bits;
    std::memcpy(&bits, &wert, 4);
    w.wertSchreiben = bits;
    platform::StrukturStatusSteuernVariable* t[] = {&w};
    ASSERT_TRUE(v.VariablenSteuern(t, 1));
  }
  Bytes DateiLesen(const std::string& name) {
    const std::string s = testhilfe::DateiLesen(ordner + "SNAPSHOTS/" + name);
    return Bytes(s.begin(), s.end());
  }

  static inline s7test::KnotenProzess* server_ = nullptr;
  static inline std::string ip_;
  static inline std::uint16_t port_ = 0;
  static inline bool bereit_ = false;
  testhilfe::SkriptSeam seam;
  std::string ordner;
};

TEST_F(SnapShotSnap7, SnapshotDerDatenbausteineErgibtWasDerTestSchrieb) {
  plc::VerbindungClass v;
  v.InstanzAnlegen(Satz(815));
  platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port_);
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  FloatSchreiben(v, 2.5f);
  SnapShotBereiche() = {{kSnapDatenbaustein, 0, 16, 10, ""},
                        {kSnapDatenbaustein, 300, 8, 1, ""},
                        {kSnapMerker, 100, 4, 0, ""},
                        {kSnapEingaenge, 2, 3, 0, ""}};
  aufzeichnungstest::TestFenster f(ordner);
  ASSERT_TRUE(SnapShotSchreiben(v, f, 2));
  ASSERT_TRUE(SnapShotSchreiben(v, f, 2));
  const std::string name0 = "2026-03-04_05-06-07-25-Bed2-(0).ssbin";
  const std::string name1 = "2026-03-04_05-06-07-25-Bed2-(1).ssbin";
  EXPECT_EQ(f.SnapShots(), (std::vector<std::string>{name0, name1})) << "a marker per snapshot";
  const Bytes d = DateiLesen(name0);
  ASSERT_EQ(d.size(), 4 * 184u + 16 + 8 + 4 + 3);
  const auto bloecke = SnapShotBloecke(d);
  ASSERT_EQ(bloecke.size(), 4u);
  EXPECT_EQ(bloecke[0].kopf.ereignis, 2);
  EXPECT_EQ(bloecke[1].kopf.db, 1);
  EXPECT_EQ(bloecke[1].kopf.start, 300);
  EXPECT_EQ(SnapShotVariableAuswerten("DB10.DBD4", "FLOAT", d), "2.500000");
  using s7test::Muster;
  EXPECT_EQ(Bytes(bloecke[0].daten.begin(), bloecke[0].daten.begin() + 4), Muster(0, 4, s7test::kSaatDB10));
  EXPECT_EQ(Bytes(bloecke[1].daten.begin(), bloecke[1].daten.end()), Muster(300, 8, s7test::kSaatDB1));
  EXPECT_EQ(Bytes(bloecke[2].daten.begin(), bloecke[2].daten.end()), Muster(100, 4, s7test::kSaatMK));
  EXPECT_EQ(Bytes(bloecke[3].daten.begin(), bloecke[3].daten.end()), Muster(2, 3, s7test::kSaatPE));
  const std::uint8_t mb101 = Muster(101, s7test::kSaatMK);
  char erwartet[32];
  std::snprintf(erwartet, sizeof erwartet, "0x%02X, %ddez", mb101, mb101);
  EXPECT_EQ(SnapShotVariableAuswerten("MB101", "BYTE", d), erwartet);
  EXPECT_EQ(SnapShotVariableAuswerten("MB104", "BYTE", d), core::SprachText(1866));
  f.NachrichtenVerarbeiten();
  EXPECT_TRUE(f.Meldungen().system.Zeilen().empty()) << "no failure reported";
  v.VerbindungAbbauen();
}

TEST_F(SnapShotSnap7, EinFehlgeschlagenerErsterBereichHinterlaesstKeineDatei) {
  plc::VerbindungClass v;
  v.InstanzAnlegen(Satz(816));
  platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port_);
  ASSERT_TRUE(v.VerbindungAufbauen(true, true, 1));
  SnapShotBereiche() = {{kSnapDatenbaustein, 0, 4, 99, ""}, {kSnapMerker, 0, 4, 0, ""}};  // DB99 does not exist
  aufzeichnungstest::TestFenster f(ordner);
  EXPECT_FALSE(SnapShotSchreiben(v, f, 0));
  EXPECT_TRUE(fs::is_empty(ordner + "SNAPSHOTS"));
  EXPECT_TRUE(f.SnapShots().empty()) << "no marker for a failed snapshot";
  f.NachrichtenVerarbeiten();
  ASSERT_EQ(f.Meldungen().system.Zeilen().size(), 1u);
  EXPECT_EQ(f.Meldungen().system.Zeilen()[0].text, core::SprachTextF(1885, "S7-Ethernet", "Presse"));

  // A range from a file that would not fit the block is refused the same way, before any read.
  SnapShotBereiche() = {{kSnapTimer, 1, 32767, 0, ""}};
  EXPECT_FALSE(SnapShotSchreiben(v, f, 0));
  EXPECT_TRUE(fs::is_empty(ordner + "SNAPSHOTS"));
  v.VerbindungAbbauen();
}

TEST_F(SnapShotSnap7, DieLesezyklusRundeNimmtDenAnstehendenSnapshot) {
  Satz(817);
  Haken().verbindungAngelegt = [](plc::VerbindungClass& v) { platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port_); };
  // An event of row 4 that asks for a snapshot once, from the communication thread as the event
  // check does.
  std::atomic<bool> angefordert{false};
  Haken().ereignissePruefen = [&](plc::VerbindungClass& v, signale::GraphClass*) {
    if (!angefordert.exchange(true)) v.snapshotAnstehend = 3;
  };
  SnapShotBereiche() = {{kSnapMerker, 20, 8, 0, ""}};
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"MB10"}, 817);
  TKomuThread thread;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  ASSERT_TRUE(thread.SchritteAbwarten(thread.Schritte() + 5, 10000));
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (f->SnapShots().empty() && std::chrono::steady_clock::now() < bis) {
    thread.SchritteAbwarten(thread.Schritte() + 1, 100);
  }
  Haupt().stopAnforderung->store(true);
  AufzeichnungStoppen(*f);
  thread.Beenden();
  VerbindungenFreigeben();
  f->NachrichtenVerarbeiten();
  const std::string name = "2026-03-04_05-06-07-25-Bed3-(0).ssbin";
  ASSERT_EQ(f->SnapShots(), std::vector<std::string>{name});
  const Bytes d = DateiLesen(name);
  ASSERT_EQ(d.size(), 184u + 8);
  EXPECT_EQ(Bytes(d.begin() + 184, d.end()), s7test::Muster(20, 8, s7test::kSaatMK));
  bool gemeldet = false;
  for (const auto& z : f->Meldungen().system.Zeilen()) {
    if (z.text == core::SprachTextF(1883, 3, "S7-Ethernet", "Presse")) gemeldet = true;
  }
  EXPECT_TRUE(gemeldet) << "the poll step reports the snapshot";
}

}  // namespace
