// S5 block lists, naming addresses by block, the stack read and the stack texts: the lists and
// stacks come from the scripted AS511 peer on a pseudo-terminal; naming and texts are checked on
// lists and CPU kinds given as values.
#include "AS511Bausteine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AS511.h"
#include "AS511Peer.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using namespace plc;
using Bytes = std::vector<std::uint8_t>;
using platform::AS511CpuArt;

// Splits each 16-bit word into two bytes, high byte first, so the stack fixtures can be written as
// the words they hold; for example 0x0190 becomes 0x01, 0x90.
Bytes Worte(std::initializer_list<std::uint16_t> w) {
  Bytes b;
  for (std::uint16_t x : w) {
    b.push_back(static_cast<std::uint8_t>(x >> 8));
    b.push_back(static_cast<std::uint8_t>(x));
  }
  return b;
}

// The English texts of the stack dump, so that the lines can be compared as they read.
void StackTexteLaden(const testhilfe::TestUmgebung& u) {
  // Adds entries 1698 to 1720 to the end of the test copy of English.dat, writes the file back and
  // loads it. The leading newline keeps the first added entry on its own line even if the file has
  // no final newline. The ASSERT stops the test if loading fails.
  const std::string pfad = u.Pfad("__SYSTEM/Sprachen/English.dat");
  std::string inhalt = testhilfe::DateiLesen(pfad);
  inhalt +=
      "\n1698=Interrupt stack\n1699=Instruction register: %04X\n1700=Block: %s\n"
      "1701=Step address: %04X   relative: %04X\n1702=Block stack pointer: %04X\n1703=Data block: %s\n"
      "1704=ACCU1: %04X   ACCU2: %04X\n1705=Condition codes:\n1706=Interrupt causes:\n"
      "1707=Step address: %05X   relative: %04X\n1708=Block stack pointer: %05X\n"
      "1709=Data block: %s   address: %04X   length: %04X\n1710=Status word: %04X\n"
      "1711=Extended status word: %04X\n1712=ACCU1: %04X%04X   ACCU2: %04X%04X\n"
      "1713=ACCU3: %04X%04X   ACCU4: %04X%04X\n1714=Registers: %04X   address registers: %04X %04X\n"
      "1715=Control bits\n1716=%d control bits set\n1717=No control bit set\n"
      "1718=Reading the block lists of the S5 controller...\n1719=Block stack\n"
      "1720=Block           Data block\n";
  testhilfe::DateiSchreiben(pfad, inhalt);
  ASSERT_TRUE(core::SprachDateiLesen(pfad));
}

// Each piece of text ending in '\n' becomes one line; any text after the last newline is not
// returned.
std::vector<std::string> Zeilen(const std::string& t) {
  std::vector<std::string> r;
  std::size_t a = 0;
  for (std::size_t e; (e = t.find('\n', a)) != std::string::npos; a = e + 1) r.push_back(t.substr(a, e - a));
  return r;
}
// The line must match exactly, not just contain the text.
bool Enthaelt(const std::vector<std::string>& zeilen, const std::string& z) {
  return std::find(zeilen.begin(), zeilen.end(), z) != zeilen.end();
}

// Lists: DB1 at 0x0100, DB2 at 0x0200, PB3 at 0x0180, OB1 at 0x0200 (same start as DB2), FB4 at
// 0x0300; SB lists nothing; FX5 at 0x0400 but the controller reports no FX blocks.
std::unique_ptr<AS511BausteinAdressen> Listen() {
  // In each list the index is the block number and the value is its start. 0 means there is no
  // block with that number, and 0xFFFF ends the list. For example, the DB list {0x0050, 0x0100,
  // 0x0200} puts DB0 at 0x0050, DB1 at 0x0100 and DB2 at 0x0200.
  auto a = std::make_unique<AS511BausteinAdressen>();
  // Makes the lists that setzen never fills (SB, DX) read as empty from their first slot on.
  for (auto& l : a->listen) l[0] = 0xFFFF;
  auto setzen = [&](AS511BausteinAdressen::Liste l, std::initializer_list<std::uint16_t> starts) {
    std::size_t k = 0;
    for (std::uint16_t s : starts) a->listen[l][k++] = s;
    a->listen[l][k] = 0xFFFF;
    a->anzahl[l] = static_cast<std::uint16_t>(k);
  };
  setzen(AS511BausteinAdressen::DB, {0x0050, 0x0100, 0x0200});
  setzen(AS511BausteinAdressen::PB, {0, 0, 0, 0x0180});
  setzen(AS511BausteinAdressen::OB, {0, 0x0200});
  setzen(AS511BausteinAdressen::FB, {0, 0, 0, 0, 0x0300});
  setzen(AS511BausteinAdressen::FX, {0, 0, 0, 0, 0, 0x0400});
  // Overrides the count of 6 that setzen stored, while the FX5 entry stays in the list. The naming
  // cases show the effect: the containing lookup at 0x0400 ignores FX, but the exact search still
  // finds FX5.
  a->anzahl[AS511BausteinAdressen::FX] = 0;
  return a;
}

// ---- Naming ------------------------------------------------------------------------------------

struct NamensFall {
  const char* name;
  // Passed as the second field of AS511CpuArt. With it set, addresses are compared with the list
  // starts times 16: 0x1800 is PB3's start 0x0180.
  bool paragraphen;
  std::uint32_t adresse;
  // Expected result of AS511_BausteinZuAdresse, or "" when that call returns false.
  std::string enthaltend;  // "" = none
  // Expected result of AS511_BausteinStartSuchen, which only matches an address equal to a block
  // start.
  std::string exakt;       // "" = none
};
class NamensTest : public ::testing::TestWithParam<NamensFall> {};

TEST_P(NamensTest, AdresseZuBaustein) {
  const auto a = Listen();
  const AS511CpuArt cpu{1, GetParam().paragraphen, false, 0};
  std::uint8_t typ = 0;
  std::uint16_t nr = 0;
  const bool e = AS511_BausteinZuAdresse(*a, cpu, GetParam().adresse, &typ, &nr);
  EXPECT_EQ(e ? AS511_BausteinName(typ, nr) : "", GetParam().enthaltend);
  const bool x = AS511_BausteinStartSuchen(*a, cpu, GetParam().adresse, &typ, &nr);
  EXPECT_EQ(x ? AS511_BausteinName(typ, nr) : "", GetParam().exakt);
}
// Worked cases: 0x0150 lies between DB1 at 0x0100 and the next start 0x0180 (PB3), so it is in
// DB1. 0x0200 is the start of both DB2 and OB1, and both lookups answer DB2. 0x1808 is 0x180
// paragraphs plus 8, so it is inside PB3 but not at its start.
INSTANTIATE_TEST_SUITE_P(
    Faelle, NamensTest,
    ::testing::Values(NamensFall{"UnterDemErstenStart", false, 0x00FF, "", ""},  // DB0's start never counts
                      NamensFall{"ImDB1", false, 0x0150, "DB1", ""},
                      NamensFall{"PBUeberDB1", false, 0x0190, "PB3", ""},
                      NamensFall{"GleicherStartBleibtBeimDB", false, 0x0200, "DB2", "DB2"},
                      NamensFall{"FB", false, 0x0333, "FB4", ""},
                      NamensFall{"FXOhneAnzahlZaehltNicht", false, 0x0400, "FB4", "FX5"},
                      NamensFall{"ParagraphenGeteilt", true, 0x1800, "PB3", "PB3"},
                      NamensFall{"ParagraphNichtExakt", true, 0x1808, "PB3", ""}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Texts -------------------------------------------------------------------------------------

class S5TextTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // Each text test needs the added stack texts, so they are loaded before every test.
  void SetUp() override { StackTexteLaden(umgebung); }
};

TEST_F(S5TextTest, UStackLayoutAMitBausteinVersatzUndBits) {
  const auto a = Listen();
  // Entries are counted from 1. Index 2 decodes bytes 24..47, and indexes 0 and 3 are rejected
  // further down.
  Bytes u(48, 0);  // two entries of 24 bytes; the second is decoded
  Bytes e(24, 0);
  e[0] = 0x80;  // X: STOPS
  e[1] = 0x41;  // Y: QVZ, ASPFA
  e[3] = 0x03;  // Z: VKE, ERAB
  auto wort = [&](std::size_t k, std::uint16_t w) {
    e[k] = static_cast<std::uint8_t>(w >> 8);
    e[k + 1] = static_cast<std::uint8_t>(w);
  };
  // 0x0110 lies between DB1 at 0x0100 and PB3 at 0x0180, so the data block reads DB1.
  wort(12, 0x0110);  // DB register in DB1
  wort(14, 0x1234);
  // 0x0190 minus PB3's start 0x0180 is 0x10 bytes, which the text shows as "relative: 0008", so
  // the offset counts words.
  wort(16, 0x0190);  // step in PB3 (start 0x0180)
  // Word 18 is the instruction register, word 20 is ACCU2 and word 22 is ACCU1, as the expected
  // lines below show.
  wort(18, 0x7000);
  wort(20, 0x0002);
  wort(22, 0x0001);
  std::copy(e.begin(), e.end(), u.begin() + 24);
  const auto d = AS511_UStackAuswerten(u, 2, *a, AS511CpuArt{2, false, false, 0});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->layout, 'A');
  std::string t;
  AS511_UStackText(*d, t);
  const auto z = Zeilen(t);
  ASSERT_GE(z.size(), 2u);
  EXPECT_EQ(z[0], "******* Interrupt stack *******");
  for (const char* erwartet :
       {"Instruction register: 7000", "Block: PB3", "Step address: 0190   relative: 0008", "Block stack pointer: 1234",
        "Data block: DB1", "ACCU1: 0001   ACCU2: 0002", "Condition codes: VKE ERAB ",
        "Interrupt causes: STOPS QVZ ASPFA "}) {
    EXPECT_TRUE(Enthaelt(z, erwartet)) << erwartet << "\n" << t;
  }
  // A third entry is not there.
  EXPECT_FALSE(AS511_UStackAuswerten(u, 3, *a, AS511CpuArt{2, false, false, 0}));
  EXPECT_FALSE(AS511_UStackAuswerten(u, 0, *a, AS511CpuArt{2, false, false, 0}));
}

TEST_F(S5TextTest, UStackLayoutCInParagraphenOhneBaustein) {
  const auto a = Listen();
  Bytes u(72, 0);
  // The step address is made of word 14 (high) and word 12 (low), here 0x00001000. That is
  // paragraph 0x100, the start of DB1, so the relative offset is 0000.
  u[12] = 0x10;  // step 0x00001000 (w14 high, w12 low): paragraph 0x100, DB1
  u[67] = 0x99;  // DB register 0x99 x 16: below every start -> "-"
  u[65] = 0x80;  // Z: ANZ1
  u[1] = 0x02;   // Y: STOP
  const auto d = AS511_UStackAuswerten(u, 1, *a, AS511CpuArt{1, true, false, 0});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->layout, 'C');
  EXPECT_EQ(d->baustein, "DB1");
  EXPECT_EQ(d->datenbaustein, "-");
  std::string t;
  AS511_UStackText(*d, t);
  const auto z = Zeilen(t);
  EXPECT_TRUE(Enthaelt(z, "Step address: 01000   relative: 0000")) << t;
  EXPECT_TRUE(Enthaelt(z, "Block stack pointer: E0000")) << t;
  EXPECT_TRUE(Enthaelt(z, "UAMK: 0000 0000  UALW: 0000 0000")) << t;
  EXPECT_TRUE(Enthaelt(z, "Condition codes: ANZ1 ")) << t;
  EXPECT_TRUE(Enthaelt(z, "Interrupt causes: STOP ")) << t;
  // Layout B for a byte-addressed CPU: an unknown block prints "?".
  Bytes b(54, 0);
  // An all-zero 54-byte stack on a CPU without paragraph addressing is decoded as layout B. There
  // the unknown names print "?", while layout C prints "-" for its data block.
  const auto db = AS511_UStackAuswerten(b, 1, *a, AS511CpuArt{1, false, false, 0});
  ASSERT_TRUE(db);
  EXPECT_EQ(db->layout, 'B');
  EXPECT_EQ(db->baustein, "?");
  EXPECT_EQ(db->datenbaustein, "?");
}

struct SteuerFall {
  const char* name;
  AS511CpuArt cpu;
  // Status bytes handed to AS511_SteuerbitsText. Each set bit counts as one control bit, as the
  // sums in the cases show.
  Bytes status;
  // Expected return value of AS511_SteuerbitsText.
  bool stop;
  std::vector<std::string> zeilen;  // lines that must be there
  // Compared with the second-to-last line of the text.
  std::string summe;
};
class SteuerbitsTest : public S5TextTest, public ::testing::WithParamInterface<SteuerFall> {};

TEST_P(SteuerbitsTest, ZeilenUndStopbit) {
  const SteuerFall& f = GetParam();
  std::string t;
  EXPECT_EQ(AS511_SteuerbitsText(f.status, f.cpu, t), f.stop);
  const auto z = Zeilen(t);
  ASSERT_GE(z.size(), 4u);
  EXPECT_EQ(z[0], std::string(24, '*'));
  EXPECT_EQ(z[1], "Control bits");
  for (const auto& e : f.zeilen) EXPECT_TRUE(Enthaelt(z, e)) << e << "\n" << t;
  EXPECT_EQ(z[z.size() - 2], f.summe) << t;
  // No control-bit line may be a bare "@" or contain "---".
  for (const auto& l : z) EXPECT_FALSE(l == "@" || l.find("---") != std::string::npos) << l;
}
INSTANTIATE_TEST_SUITE_P(
    Faelle, SteuerbitsTest,
    ::testing::Values(
        SteuerFall{"Wortgroesse2Stop", {2, false, false, 0}, {0x01, 0x10, 0x40}, true,
                   {"QUITT ", "REMAN ", "STOANZ "}, "3 control bits set"},
        SteuerFall{"Wortgroesse2Leer", {2, false, false, 0}, {}, false, {}, "No control bit set"},
        SteuerFall{"ByteAdressiertStop", {1, false, false, 0}, {0x81, 0, 0x40}, true,
                   {"@>>STP<< MP-STP ", "@RUN-6 "}, "3 control bits set"},
        SteuerFall{"ParagraphVariante5OhneStop", {1, true, false, 0x0415}, {0x80}, false, {"@>>STP<< "},
                   "1 control bits set"},
        SteuerFall{"AndereParagraphCPU",
                   {1, true, false, 0},
                   Bytes{0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05},
                   false,
                   {"@EINP 150U ", "@EOVH MEHRP ", "@PGSTP STP "},
                   "4 control bits set"}),
    [](const auto& i) { return std::string(i.param.name); });

// Builds one block-stack entry line as expected in the text: two spaces, the block name, twelve
// spaces, then the data block name.
std::string E(const std::string& baustein, const std::string& db) {
  return "  " + baustein + std::string(12, ' ') + db;
}

struct BStackFall {
  const char* name;
  AS511CpuArt cpu;
  Bytes stapel;
  // When empty, AS511_BStackText must leave the output string empty.
  std::vector<std::string> eintraege;  // the entry lines; empty: no text at all
};
class BStackTest : public S5TextTest, public ::testing::WithParamInterface<BStackFall> {};

TEST_P(BStackTest, EintraegeBisZumErstenOhneBaustein) {
  const auto a = Listen();
  std::string t;
  AS511_BStackText(GetParam().stapel, *a, GetParam().cpu, t);
  if (GetParam().eintraege.empty()) {
    EXPECT_EQ(t, "");
    return;
  }
  const auto z = Zeilen(t);
  ASSERT_GE(z.size(), 5u);
  EXPECT_EQ(z[1], "Block stack");
  EXPECT_EQ(z[4], "Block           Data block");
  EXPECT_EQ(std::vector<std::string>(z.begin() + 5, z.end()), GetParam().eintraege);
}
// In VierByte the third pair returns to 0x0010, below DB0's start of 0x0050. In Wortgroesse2 the
// second return address, 0x0190, is not an exact start, so only the first entry is printed; with
// variant 4, 0x0190 counts as inside PB3. In the paragraph cases, 0x1810 and 0x3008 fall in PB3
// and FB4 (starts 0x0180 and 0x0300 times 16).
INSTANTIATE_TEST_SUITE_P(
    Faelle, BStackTest,
    ::testing::Values(
        // Byte addressing: DB address, return address; the third entry has no block and ends the walk.
        BStackFall{"VierByte", {1, false, false, 0},
                   Worte({0x0100, 0x0190, 0x0000, 0x0310, 0x0000, 0x0010, 0x0100, 0x0190}),
                   {E("PB3", "DB1"), E("FB4", "-")}},
        BStackFall{"UngeradeLaengeGekuerzt", {1, false, false, 0}, Bytes{0x01, 0x00, 0x01, 0x90, 0x07}, {E("PB3", "DB1")}},
        // Word size 2: the last four bytes are dropped, blocks by exact start (variant 0).
        BStackFall{"Wortgroesse2", {2, false, false, 0}, Worte({0x0200, 0x0180, 0x0100, 0x0190, 0, 0}),
                   {E("PB3", "DB2")}},
        BStackFall{"Wortgroesse2Variante4Enthaltend", {2, false, false, 4}, Worte({0x0200, 0x0190, 0, 0}),
                   {E("PB3", "DB2")}},
        BStackFall{"ZuKurz", {1, false, false, 0}, Bytes{0x01, 0x00, 0x01}, {}},
        // Paragraphs: DB paragraph x 16, 32-bit return address.
        BStackFall{"SechsByte", {1, true, false, 0}, Worte({0x0100, 0x0000, 0x1810}), {E("PB3", "DB1")}},
        BStackFall{"ZehnByte", {1, true, true, 0}, Worte({0x0000, 0x3008, 0x0000, 0x2000, 0x0000}),
                   {E("FB4", "DB2")}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Over the pseudo-terminal ------------------------------------------------------------------

class S5PeerTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    // An empty path means no pseudo-terminal was opened for the scripted peer, so the test cannot
    // run.
    ASSERT_FALSE(peer_.Pfad().empty());
    peer_.Anschliessen();
  }
  void TearDown() override {
    // Detaches the peer, clears the status-text callback and resets the global block addresses, so
    // the next test does not see this test's lists.
    testhilfe::AS511Peer::Loesen();
    AS511StatusTextSetzen(nullptr);
    AS511_BausteinAdressenSetzen(AS511BausteinAdressen{});
  }
  // Block counts DB 3, SB 0, PB 4, FB 5, OB 2, FX `fx`, DX 0; each list answers its type byte
  // as the start of block 1.
  void Verbinden(std::uint16_t fx) {
    Bytes s(68, 0);
    const std::uint16_t anzahl[7] = {3, 0, 4, 5, 2, fx, 0};
    // Only the low byte of each count is written, at offsets 45, 47, …, 57 of the 0x18 answer.
    for (int k = 0; k < 7; ++k) s[45 + 2 * k] = static_cast<std::uint8_t>(anzahl[k]);
    peer_.Antwort(0x18, s);
    peer_.Antwort(0x19, {0, 0, 0, 1});
    // The answer to each 0x1B list job is a leading 0 followed by the words 0x0000 and 0x00tt,
    // where tt is the requested type byte. So block 1 of every list starts at the type value, for
    // example OB at 16.
    peer_.Skripten(0x1B, [](const Bytes& job) { return Bytes{0, 0, 0, 0, job.at(1)}; });
    ASSERT_TRUE(platform::iAS511_bVerbindungHerstellen(1));
  }
  std::vector<std::uint8_t> ListenTypen() {
    std::vector<std::uint8_t> t;
    for (const auto& j : peer_.Jobs()) {
      // Only the two-byte 0x1B jobs are list requests; their second byte is the list type.
      if (j.size() == 2 && j[0] == 0x1B) t.push_back(j[1]);
    }
    return t;
  }
  testhilfe::AS511Peer peer_;
};

TEST_F(S5PeerTest, ListenLesenEndetStatusjobUndSchreibtDatei) {
  Verbinden(1);
  std::vector<std::string> anzeigen;
  AS511StatusTextSetzen([&](const std::string& t) { anzeigen.push_back(t); });
  const std::uint16_t liste[2] = {0x3210, 0x0020};
  // Starts a status job, so that the list read has to end it first.
  ASSERT_TRUE(platform::iAS511_bStatusVarStarten(liste, 4));
  const std::string datei = umgebung.Pfad("listen.bin");
  // The 4-byte "KOPF" header must survive; the lists are appended after it.
  testhilfe::DateiSchreiben(datei, "KOPF");
  const unsigned sanduhr = core::SanduhrZaehler();
  ASSERT_TRUE(AS511_BausteinListenLesen(&datei));
  // The hourglass counter must not move while the lists are read.
  EXPECT_EQ(core::SanduhrZaehler(), sanduhr);
  EXPECT_EQ(anzeigen.size(), 1u);
  EXPECT_FALSE(platform::AS511_StatusJobLaeuft());
  // DB, SB, PB, FB, OB, then FX (it has blocks), not DX; the job was ended before.
  EXPECT_EQ(ListenTypen(), (std::vector<std::uint8_t>{1, 2, 4, 8, 16, 5}));
  const auto jobs = peer_.Jobs();
  const auto ende = std::find_if(jobs.begin(), jobs.end(), [](const Bytes& j) { return j[0] == 0x10; });
  const auto erste = std::find_if(jobs.begin(), jobs.end(), [](const Bytes& j) { return j[0] == 0x1B; });
  // The 0x10 job that ends the status job must come before the first list request.
  EXPECT_LT(ende, erste);

  const auto a = AS511_BausteinAdressen();
  EXPECT_EQ(a.listen[AS511BausteinAdressen::OB][1], 16);
  EXPECT_EQ(a.listen[AS511BausteinAdressen::OB][2], 0xFFFF);
  EXPECT_EQ(a.anzahl[AS511BausteinAdressen::FB], 5);
  const std::string inhalt = testhilfe::DateiLesen(datei);
  // The 4 header bytes plus 7 lists of 2048 bytes each, that is 1024 words per list.
  ASSERT_EQ(inhalt.size(), 4u + 7u * 2048u);
  // Lists in the order DB, SB, PB, FB, OB, FX, DX; words little-endian; block 1 at word 1.
  const std::uint8_t typen[7] = {1, 2, 4, 8, 16, 5, 0};
  for (int k = 0; k < 7; ++k) {
    const std::size_t o = 4 + static_cast<std::size_t>(k) * 2048;
    EXPECT_EQ(static_cast<std::uint8_t>(inhalt[o + 2]), typen[k]) << k;
    // Byte o+4 is the low byte of word 2. It holds the 0xFFFF end marker for each list that was
    // read, and 0 for DX, which was not read.
    EXPECT_EQ(static_cast<std::uint8_t>(inhalt[o + 4]), typen[k] != 0 ? 0xFF : 0) << k;
  }
}

struct ListenFehler {
  const char* name;
  // Replaces only the answer to the PB list request (type 4). All other lists get a normal answer.
  std::function<Bytes(const Bytes&)> pbAntwort;
};
class S5ListenFehlerTest : public S5PeerTest, public ::testing::WithParamInterface<ListenFehler> {};

TEST_P(S5ListenFehlerTest, ErsterFehlerHaeltAnUndLeitungBleibtImTakt) {
  Verbinden(0);
  peer_.Skripten(0x1B, [f = GetParam().pbAntwort](const Bytes& job) {
    return job.at(1) == 4 ? f(job) : Bytes{0, 0, 0, 0, 0x20};
  });
  const std::string datei = umgebung.Pfad("listen.bin");
  EXPECT_FALSE(AS511_BausteinListenLesen(&datei));
  // Reading stops at PB, so the FB, OB and later lists are never requested.
  EXPECT_EQ(ListenTypen(), (std::vector<std::uint8_t>{1, 2, 4}));
  // When a read fails, no list file is written.
  EXPECT_FALSE(std::filesystem::exists(datei));
  const auto a = AS511_BausteinAdressen();
  EXPECT_EQ(a.listen[AS511BausteinAdressen::PB][1], 0) << "a refused list stays empty";
  // The next job is answered as usual.
  peer_.Antwort(0x1D, {0, 0, 0});
  bool run = false;
  EXPECT_TRUE(platform::iAS511_bBetriebszustand(&run));
}
INSTANTIATE_TEST_SUITE_P(
    Faelle, S5ListenFehlerTest,
    ::testing::Values(ListenFehler{"UngeradeLaenge", [](const Bytes&) { return Bytes{0, 0, 1, 2}; }},
                      ListenFehler{"MehrAls1023Eintraege",
                                   [](const Bytes&) {
                                     // After the leading 0 come 2048 bytes, that is 1024 words,
                                     // one more than the 1023 entries the name allows.
                                     Bytes b(1 + 2 * 1024, 0x11);
                                     b[0] = 0;
                                     return b;
                                   }},
                      ListenFehler{"SteuerungMeldetFehler", [](const Bytes&) { return Bytes{5}; }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(S5PeerTest, StacksLesenInReihenfolgeUndBegrenzt) {
  Verbinden(0);
  const std::uint16_t liste[2] = {0x3210, 0x0020};
  ASSERT_TRUE(platform::iAS511_bStatusVarStarten(liste, 4));
  // Answers the 0x1D job with 2 bytes; the rest of the 32-byte buffer s must read 0 afterwards.
  peer_.Antwort(0x1D, {0x80, 0x01});
  peer_.Antwort(0x1C, Bytes(54, 0x22));
  peer_.Antwort(0x1E, Worte({0x0100, 0x0190}));
  // The buffers are filled with 0xEE so that the checks can see which bytes were cleared or
  // copied.
  Bytes u(500, 0xEE), s(32, 0xEE), b(500, 0xEE);
  int ul = -1, bl = -1;
  ASSERT_TRUE(platform::iAS511_bStacksLesen(u, &ul, s, b, &bl));
  EXPECT_FALSE(platform::AS511_StatusJobLaeuft());
  EXPECT_EQ(ul, 54);
  EXPECT_EQ(bl, 4);
  EXPECT_EQ(s[0], 0x80);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(u[53], 0x22);
  EXPECT_EQ(u[54], 0) << "the rest of the buffer is cleared";
  std::vector<std::uint8_t> folge;
  for (const auto& j : peer_.Jobs()) folge.push_back(j[0]);
  // The last four jobs must be: end of the status job (0x10), then 0x1D, 0x1C and 0x1E in that
  // order.
  EXPECT_EQ(std::vector<std::uint8_t>(folge.end() - 4, folge.end()), (std::vector<std::uint8_t>{0x10, 0x1D, 0x1C, 0x1E}));

  // An interrupt stack longer than the buffer fails the read and is not copied.
  peer_.Antwort(0x1C, Bytes(60, 0x33));
  // 54 bytes is less than the 60 the peer now sends, so the read must fail, report length 0 and
  // leave the buffer unchanged.
  Bytes klein(54, 0);
  EXPECT_FALSE(platform::iAS511_bStacksLesen(klein, &ul, s, b, &bl));
  EXPECT_EQ(ul, 0);
  EXPECT_EQ(klein, Bytes(54, 0));
}

}  // namespace
