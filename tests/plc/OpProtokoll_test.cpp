// The OP-protocol reader: the items built from a group's operands, the bounds of the images, the
// grouping of items into requests whose answers fit the PDU, answers checked before they are
// copied, and a whole read over the real S7 client against the fake S7 server.
#include "OpProtokoll.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "../platform/FakeS7Server.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "SkriptTransport.h"
#include "VariablenLeser.h"

namespace {

using namespace plc;
using platform::StrukturStatusSteuernVariable;
using Bytes = std::vector<std::uint8_t>;

// The second byte's low nibble gives the element size that Groesse derives, and the high nibble
// picks the area: the build cases expect flags under 0x0, inputs 0x1, outputs 0x2, peripheral
// inputs 0x3 and data blocks 0x7 to become areas 0x83, 0x81, 0x82, 0x80 and 0x84.
constexpr std::uint16_t kMB = 0x0101, kMW = 0x0201, kMD = 0x0301, kEB = 0x1101, kAW = 0x2201, kPEB = 0x3101,
                        kPAB = 0x4101, kT = 0x5401, kZ = 0x6401, kDBW = 0x7201, kDBB = 0x7101, kDBD = 0x7301;

struct Op {
  std::uint16_t code;
  std::uint16_t adresse;
  std::uint16_t db = 0;
};

// Bits 8..11 of the code, e.g. kMD 0x0301 gives 3 and so 4 bytes; kT 0x5401 and kZ 0x6401 have
// nibble 4 and fall to the default of 2.
std::uint8_t Groesse(std::uint16_t code) {
  switch ((code >> 8) & 0x0F) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 2;  // timers and counters
  }
}

// A group's descriptors.
struct Gruppe {
  explicit Gruppe(std::initializer_list<Op> ops) {
    for (const Op& o : ops) Hinzu(o);
  }
  // The descriptor lives on the heap under a unique_ptr in besitz, so the raw pointer handed to
  // the reader in zeiger stays valid while both vectors grow.
  void Hinzu(const Op& o) {
    auto v = std::make_unique<StrukturStatusSteuernVariable>();
    v->operandKennung = o.code;
    v->byteAdresse = o.adresse;
    v->dbNummer = o.db;
    v->elementGroesse = Groesse(o.code);
    v->lesen = 1;
    zeiger.push_back(v.get());
    besitz.push_back(std::move(v));
  }
  int Anzahl() const { return static_cast<int>(zeiger.size()); }
  std::vector<StrukturStatusSteuernVariable*> zeiger;
  std::vector<std::unique_ptr<StrukturStatusSteuernVariable>> besitz;
};

// Ten bytes: 0x10, transport size, count and DB number big-endian, area, then a 24-bit big-endian
// address.
Bytes Item(std::uint8_t ts, std::uint16_t anzahl, std::uint16_t db, std::uint8_t bereich, std::uint32_t adresse) {
  return {0x10,
          ts,
          static_cast<std::uint8_t>(anzahl >> 8),
          static_cast<std::uint8_t>(anzahl),
          static_cast<std::uint8_t>(db >> 8),
          static_cast<std::uint8_t>(db),
          bereich,
          static_cast<std::uint8_t>(adresse >> 16),
          static_cast<std::uint8_t>(adresse >> 8),
          static_cast<std::uint8_t>(adresse)};
}
// Byte areas are addressed in bits: MB14 becomes 112, and the highest byte 65535 becomes 0x07FFF8,
// still within 24 bits.
Bytes Bytebereich(std::uint8_t bereich, std::uint16_t von, std::uint16_t anzahl, std::uint16_t db = 0) {
  return Item(0x02, anzahl, db, bereich, static_cast<std::uint32_t>(von) * 8);
}
Bytes Alle(std::initializer_list<Bytes> items) {
  Bytes r;
  for (const auto& i : items) r.insert(r.end(), i.begin(), i.end());
  return r;
}

// Owns what OPAnforderungErstellen fills and frees the images on destruction; Erstellen may be
// called again on the same object.
struct Vorbereitet {
  OPAbbilder abbilder;
  int abbildAnzahl = 0;
  Bytes elemente;
  std::uint16_t elementAnzahl = 0;
  ~Vorbereitet() { OPPufferFreigeben(abbilder, &abbildAnzahl); }
  bool Erstellen(Gruppe& g, std::uint16_t pdu = 240) {
    return OPAnforderungErstellen(g.zeiger.data(), g.Anzahl(), abbilder, &abbildAnzahl, elemente, &elementAnzahl,
                                  pdu);
  }
};

// ---- Building the items ---------------------------------------------------------------------

struct BauFall {
  const char* name;
  std::vector<Op> ops;
  // Expected number of images, one per area or data block.
  int abbilder;
  // Expected items, concatenated; their count is the length divided by 10.
  Bytes elemente;
};

// 216 is the largest byte item whose data plus 4 bytes of answer header stays within the 220 the
// build test checks, so 300 flag bytes split into 216 and 84.
Bytes LangerLauf() {
  // Flags 0..299 all wanted: no item above 216 bytes.
  return Alle({Bytebereich(0x83, 0, 216), Bytebereich(0x83, 216, 84)});
}

std::vector<BauFall> BauFaelle() {
  // MD0..MD296 cover bytes 0..299 without a gap.
  std::vector<Op> lang;
  for (std::uint16_t a = 0; a < 300; a += 4) lang.push_back({kMD, a});
  std::vector<Op> ueberLuecke;
  // MW0..MW208 cover bytes 0..209.
  for (std::uint16_t a = 0; a < 210; a += 2) ueberLuecke.push_back({kMW, a});
  ueberLuecke.push_back({kMB, 221});  // a gap of 11 after byte 209: reading it along gives 222 bytes
  // The gap rule traced: MW10 and MB14 leave a gap of 2 and share an item of 5 bytes; MB0 and MB13
  // leave a gap of 12 that is still read along (14 bytes); MW10 and MB40 leave 28 and get two
  // items; Z3 and Z6 become one counter item from 3 with count 4.
  return {
      {"MW10 und MB14 in einem Element", {{kMW, 10}, {kMB, 14}}, 1, Bytebereich(0x83, 10, 5)},
      {"MW10 und MB40 in zweien", {{kMW, 10}, {kMB, 40}}, 1, Alle({Bytebereich(0x83, 10, 2), Bytebereich(0x83, 40, 1)})},
      {"Luecke von genau 12 wird mitgelesen", {{kMB, 0}, {kMB, 13}}, 1, Bytebereich(0x83, 0, 14)},
      {"T5 allein", {{kT, 5}}, 1, Item(0x1D, 1, 0, 0x1D, 5)},
      {"Z3 und Z6", {{kZ, 3}, {kZ, 6}}, 1, Item(0x1C, 4, 0, 0x1C, 3)},
      {"niedrigere Zeit nach der ersten", {{kT, 7}, {kT, 3}}, 1, Item(0x1D, 5, 0, 0x1D, 3)},
      {"zwei Datenbausteine", {{kDBW, 0, 10}, {kDBW, 0, 11}}, 2,
       Alle({Bytebereich(0x84, 0, 2, 10), Bytebereich(0x84, 0, 2, 11)})},
      {"Bereiche in Abbildreihenfolge", {{kAW, 4}, {kEB, 2}, {kPEB, 7}, {kDBD, 100, 3}}, 4,
       Alle({Bytebereich(0x82, 4, 2), Bytebereich(0x81, 2, 1), Bytebereich(0x80, 7, 1), Bytebereich(0x84, 100, 4, 3)})},
      {"langer Lauf wird geteilt", lang, 1, LangerLauf()},
      {"Luecke ueber die Grenze beginnt neu", ueberLuecke, 1,
       Alle({Bytebereich(0x83, 0, 210), Bytebereich(0x83, 221, 1)})},
      {"hoechstes Byte des Abbilds", {{kMB, 65535}}, 1, Bytebereich(0x83, 65535, 1)},
  };
}

class OpBauTest : public ::testing::TestWithParam<BauFall> {};

TEST_P(OpBauTest, ElementeWieErwartet) {
  Gruppe g({});
  for (const Op& o : GetParam().ops) g.Hinzu(o);
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  EXPECT_EQ(v.abbildAnzahl, GetParam().abbilder);
  EXPECT_EQ(v.elemente, GetParam().elemente);
  EXPECT_EQ(v.elementAnzahl, GetParam().elemente.size() / 10);
  // No item's answer alone is above what the PDU carries.
  for (std::size_t i = 0; i < v.elemente.size(); i += 10) {
    // Bytes 2..3 of an item hold its count.
    const int n = v.elemente[i + 2] << 8 | v.elemente[i + 3];
    // Transport size 0x02 counts bytes; the timer and counter items count 2-byte values.
    const int bytes = v.elemente[i + 1] == 0x02 ? n : 2 * n;
    EXPECT_LE(bytes + 4, 220) << i / 10;
  }
}
// gtest names take only letters, digits and underscores, so "T5 allein" becomes "T5_allein".
INSTANTIATE_TEST_SUITE_P(Faelle, OpBauTest, ::testing::ValuesIn(BauFaelle()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

struct AbweisFall {
  const char* name;
  Op op;
};
class OpAbweisTest : public ::testing::TestWithParam<AbweisFall> {};

// What would reach past an image, or cannot be read at all, is refused before any read.
TEST_P(OpAbweisTest, WirdBeimErstellenAbgewiesen) {
  // MB0 is valid on its own, so a refusal can come only from the added operand.
  Gruppe g({{kMB, 0}});
  g.Hinzu(GetParam().op);
  Vorbereitet v;
  EXPECT_FALSE(v.Erstellen(g));
}
// MD65533, MW65535 and DBD65534 end past byte 65535; the others are a timer number, a counter at
// the image's top, a PAB and an unknown code 0x9101, all expected to be refused.
INSTANTIATE_TEST_SUITE_P(Faelle, OpAbweisTest,
                         ::testing::Values(AbweisFall{"MD65533", {kMD, 65533}}, AbweisFall{"MW65535", {kMW, 65535}},
                                           AbweisFall{"DBD65534", {kDBD, 65534, 1}},
                                           AbweisFall{"T32768", {kT, 32768}}, AbweisFall{"Z65535", {kZ, 65535}},
                                           AbweisFall{"PAB3", {kPAB, 3}}, AbweisFall{"Unbekannt", {0x9101, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each data block takes an image of its own: 50 are accepted, and rebuilding with a 51st is
// refused.
TEST(OpProtokoll, FuenfzigDatenbausteineGehenEinundfuenfzigNicht) {
  Gruppe g({});
  for (std::uint16_t db = 1; db <= 50; ++db) g.Hinzu({kDBB, 0, db});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  EXPECT_EQ(v.abbildAnzahl, 50);
  g.Hinzu({kDBB, 0, 51});
  EXPECT_FALSE(v.Erstellen(g));
}

// The second build on the same object must carry only MB5, nothing left from MB100.
TEST(OpProtokoll, ErneutesErstellenBeginntMitLeerenAbbildern) {
  Gruppe a({{kMB, 100}});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(a));
  Gruppe b({{kMB, 5}});
  ASSERT_TRUE(v.Erstellen(b));
  EXPECT_EQ(v.elemente, Bytebereich(0x83, 5, 1)) << "byte 100 of the old group is still wanted";
}

// ---- Reading through a scripted transport ---------------------------------------------------

// Serves byte i of an area as (i + area) & 0xFF, timer and counter n as 0x0100 + n; records the
// items of every job; can refuse or shorten one item.
struct Skript {
  // Items of each job, in the order they were asked.
  std::vector<std::vector<platform::komm::Element>> auftraege;
  int verweigern = -1;  // item index (over all jobs) answered with 0x0A
  int kuerzen = -1;     // item index answered one byte short
  // Counts items over all jobs, so verweigern and kuerzen name a global item index, not one within
  // a job.
  int gesehen = 0;
};
class SkriptTransport final : public testhilfe::SkriptTransport {
 public:
  explicit SkriptTransport(std::shared_ptr<Skript> s) : s_(std::move(s)) {}
  int Lesen(std::span<const platform::komm::Element> elemente, std::vector<platform::komm::ElementAntwort>& a,
            std::uint16_t* status) override {
    *status = 0;
    s_->auftraege.emplace_back(elemente.begin(), elemente.end());
    a.clear();
    for (const auto& e : elemente) {
      platform::komm::ElementAntwort r;
      const int nr = s_->gesehen++;
      if (nr == s_->verweigern) {
        r.rueckgabe = 0x0A;
        a.push_back(r);
        continue;
      }
      r.rueckgabe = platform::komm::kElementOk;
      // Each timer or counter comes as two big-endian bytes 0x0100 + n, so T7 reads 0x0107.
      if (e.transport == platform::komm::kTransportZeit || e.transport == platform::komm::kTransportZaehler) {
        for (std::uint32_t k = 0; k < e.anzahl; ++k) {
          const std::uint32_t w = 0x0100 + e.start + k;
          r.daten.push_back(static_cast<std::uint8_t>(w >> 8));
          r.daten.push_back(static_cast<std::uint8_t>(w));
        }
      } else {
        // e.start is a byte number here: MW10 in the flags gets (10 + 0x83) & 0xFF = 0x8D and
        // 0x8E.
        for (std::uint32_t k = 0; k < e.anzahl; ++k) r.daten.push_back(static_cast<std::uint8_t>(e.start + k + e.bereich));
      }
      // Drops the last byte so the answer is one short of the count asked.
      if (nr == s_->kuerzen) r.daten.pop_back();
      a.push_back(std::move(r));
    }
    return platform::kMpiOk;
  }
  // Every SZL request is answered with a controller error and status 0xD401.
  int SzlLesen(std::uint16_t, std::uint16_t, std::vector<std::uint8_t>&, std::uint16_t* status) override {
    *status = 0xD401;
    return platform::kMpiFehlerSteuerung;
  }

 private:
  std::shared_ptr<Skript> s_;
};

class OpLeseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skript_ = std::make_shared<Skript>();
    // The lambda shares skript_, so what each transport records stays visible to the test.
    platform::komm::MPI_V2_TransportFabrikSetzen([s = skript_] { return std::make_unique<SkriptTransport>(s); });
    ASSERT_EQ(platform::MPI_V2_NeueInstanzAnlegen(&handle_, platform::kMpiArtRFC1006, 0), platform::kMpiOk);
    ASSERT_EQ(platform::MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(handle_, "127.0.0.1", 2, 0), platform::kMpiOk);
    std::uint16_t s = 0;
    ASSERT_EQ(platform::MPI_V2_KommunikationZumAGAufbauen(handle_, 2, &s, -1, -1, 0), platform::kMpiOk);
  }
  // Clears the factory so that no later test builds a transport over this fixture's Skript.
  void TearDown() override {
    platform::MPI_V2_InstanzLoeschen(handle_);
    platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
  }
  bool Lesen(Gruppe& g, Vorbereitet& v) {
    return OPVariablenLesen(handle_, g.zeiger.data(), g.Anzahl(), v.abbilder, v.abbildAnzahl, v.elemente,
                            v.elementAnzahl, 240);
  }
  std::shared_ptr<Skript> skript_;
  int handle_ = -1;
};

TEST_F(OpLeseTest, WerteKommenAusDenAbbildern) {
  Gruppe g({{kMW, 10}, {kMB, 14}, {kMD, 11}, {kT, 7}, {kT, 3}, {kDBW, 4, 9}, {kEB, 1}, {kZ, 2}});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  ASSERT_TRUE(Lesen(g, v));
  // Reproduces the script's byte value for an address and area.
  auto b = [](int adr, int bereich) { return static_cast<std::uint32_t>((adr + bereich) & 0xFF); };
  EXPECT_EQ(g.zeiger[0]->wertGelesen, b(10, 0x83) << 8 | b(11, 0x83));
  EXPECT_EQ(g.zeiger[1]->wertGelesen, b(14, 0x83));
  // MD11 overlaps MW10 and MB14: bytes 11..14, big-endian, from the same read.
  EXPECT_EQ(g.zeiger[2]->wertGelesen, b(11, 0x83) << 24 | b(12, 0x83) << 16 | b(13, 0x83) << 8 | b(14, 0x83));
  EXPECT_EQ(g.zeiger[3]->wertGelesen, 0x0107u);
  EXPECT_EQ(g.zeiger[4]->wertGelesen, 0x0103u) << "a lower timer number than the first one";
  EXPECT_EQ(g.zeiger[5]->wertGelesen, b(4, 0x84) << 8 | b(5, 0x84));
  EXPECT_EQ(g.zeiger[6]->wertGelesen, b(1, 0x81));
  EXPECT_EQ(g.zeiger[7]->wertGelesen, 0x0102u);
}

// Each block's five DBD give one 20-byte item, 24 bytes with its header; 9 items make 216, so 30
// items go as 9, 9, 9 and 3, four jobs.
TEST_F(OpLeseTest, GruppenPassenInDiePdu) {
  // 30 data blocks with 20 bytes each: 24 bytes of answer per item, 9 items per job (216).
  Gruppe g({});
  for (std::uint16_t db = 1; db <= 30; ++db) {
    for (std::uint16_t a = 0; a < 20; a += 4) g.Hinzu({kDBD, a, db});
  }
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  ASSERT_EQ(v.elementAnzahl, 30);
  ASSERT_TRUE(Lesen(g, v));
  ASSERT_EQ(skript_->auftraege.size(), 4u);
  for (const auto& auftrag : skript_->auftraege) {
    std::size_t antwort = 0;
    for (const auto& e : auftrag) antwort += platform::komm::ElementBytes(e) + 4;
    EXPECT_LE(antwort, 220u);
  }
  // Index 149 is the last descriptor, DBD16 of DB30, whose low byte is byte 19.
  EXPECT_EQ(g.zeiger[149]->wertGelesen & 0xFF, static_cast<std::uint32_t>((19 + 0x84) & 0xFF));
}

TEST_F(OpLeseTest, VerweigertesElementLaesstDasLesenScheitern) {
  // Two items in one (last) job: the refused second one must not leave MB40 silently at 0.
  Gruppe g({{kMW, 10}, {kMB, 40}});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  // Item 1 overall is MB40's item, the second in the only job.
  skript_->verweigern = 1;
  EXPECT_FALSE(Lesen(g, v));
}

TEST_F(OpLeseTest, KuerzereAntwortAlsAngefragtScheitert) {
  Gruppe g({{kMD, 20}});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  // Item 0 is MD20's item, which then brings 3 bytes instead of 4.
  skript_->kuerzen = 0;
  EXPECT_FALSE(Lesen(g, v));
}

TEST_F(OpLeseTest, ObersteBytesDesAbbildsOhneUeberlauf) {
  // Both reach byte 65535, the image's last; one past it does not fit into 16 bits.
  Gruppe g({{kMB, 65535}, {kMW, 65534}});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  ASSERT_TRUE(Lesen(g, v));
  // (65535 + 0x83) & 0xFF is 0x82.
  EXPECT_EQ(g.zeiger[0]->wertGelesen, static_cast<std::uint32_t>((65535 + 0x83) & 0xFF));
}

// ---- A whole read over the real S7 client ----------------------------------------------------

TEST(OpProtokollS7, LiestVomFakeServer) {
  // Makes sure no scripted transport factory is left installed for this read.
  platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
  s7test::FakeS7Server server(240);
  server.BereichAnlegen(platform::komm::kBereichMerker, 0, 512);
  // MB100..MB103 hold 12 34 56 78, so MD100 reads 0x12345678 and MB103 0x78.
  server.BereichSetzen(platform::komm::kBereichMerker, 0, 100, {0x12, 0x34, 0x56, 0x78});
  server.BereichAnlegen(platform::komm::kBereichDB, 5, 64);
  server.BereichSetzen(platform::komm::kBereichDB, 5, 8, {0xAB, 0xCD});
  server.BereichAnlegen(platform::komm::kBereichZeiten, 0, 64);
  // Two bytes per timer: timer 6 starts at byte 12 and holds 0x0250.
  server.BereichSetzen(platform::komm::kBereichZeiten, 0, 2 * 6, {0x02, 0x50});
  ASSERT_TRUE(server.Starten("127.0.0.1", 0));
  int h = -1;
  ASSERT_EQ(platform::MPI_V2_NeueInstanzAnlegen(&h, platform::kMpiArtRFC1006, 0), platform::kMpiOk);
  platform::MPI_V2_RFC1006PortSetzen(h, server.Port());
  ASSERT_EQ(platform::MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h, "127.0.0.1", 2, 0), platform::kMpiOk);
  std::uint16_t s = 0;
  ASSERT_EQ(platform::MPI_V2_KommunikationZumAGAufbauen(h, 2, &s, -1, -1, 0), platform::kMpiOk);

  Gruppe g({{kMD, 100}, {kMB, 103}, {kDBW, 8, 5}, {kT, 6}});
  Vorbereitet v;
  ASSERT_TRUE(v.Erstellen(g));
  EXPECT_TRUE(OPVariablenLesen(h, g.zeiger.data(), g.Anzahl(), v.abbilder, v.abbildAnzahl, v.elemente,
                               v.elementAnzahl, 240));
  EXPECT_EQ(g.zeiger[0]->wertGelesen, 0x12345678u);
  EXPECT_EQ(g.zeiger[1]->wertGelesen, 0x78u);
  EXPECT_EQ(g.zeiger[2]->wertGelesen, 0xABCDu);
  EXPECT_EQ(g.zeiger[3]->wertGelesen, 0x0250u);

  // A data block the controller does not have: the read fails, it does not invent zeros.
  Gruppe fehlt({{kDBW, 0, 77}});
  Vorbereitet w;
  ASSERT_TRUE(w.Erstellen(fehlt));
  int ergebnis = 0;
  EXPECT_FALSE(OPVariablenLesen(h, fehlt.zeiger.data(), fehlt.Anzahl(), w.abbilder, w.abbildAnzahl, w.elemente,
                                w.elementAnzahl, 240, &ergebnis));
  // Deletes the instance before stopping the server it is connected to.
  platform::MPI_V2_InstanzLoeschen(h);
  server.Stoppen();
}

}  // namespace
