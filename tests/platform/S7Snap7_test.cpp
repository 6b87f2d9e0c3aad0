// The S7 client against a third-party peer: the open-source Snap7 server (npm package node-snap7,
// started by tests/peers/snap7-server.js on a loopback address of its own), cross-checked with the
// pure-JS client nodes7. Skipped with a message when tests/peers/node_modules is not installed
// (scripts/peers-install.sh installs it; scripts/test.sh runs it), failed then when CI is set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "S7Client.h"
#include "Snap7Peer.h"

using namespace platform::s7;
using namespace s7test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a Variable from its fields, with count 1, data block 0 and bit 0 as defaults, so a single
// flag byte needs three arguments; Var(kBereichMerker, 1, kTransportBit, 1, 0, 1) names bit 1 of
// flag byte 1.
Variable Var(std::uint8_t bereich, std::uint32_t start, std::uint8_t transport, std::uint16_t anzahl = 1,
             std::uint16_t db = 0, std::uint8_t bit = 0) {
  Variable v;
  v.bereich = bereich;
  v.start = start;
  v.transport = transport;
  v.anzahl = anzahl;
  v.db = db;
  v.bit = bit;
  return v;
}

// One Snap7 server serves the whole suite and is started once in SetUpTestSuite; each test gets
// its own client, which SetUp connects before the test body runs.
class Snap7Peer : public ::testing::Test {
 protected:
  // Only the outcome of the start is kept here; SetUp reports it per test, after the check for
  // installed peers, so a missing install is skipped (or failed under CI) instead of showing up as
  // a failed start.
  static void SetUpTestSuite() { bereit_ = GeteiltenServerStarten(server_, ip_, port_); }
  static void TearDownTestSuite() {
    // Releases the shared server after the last test of the suite; resetting the pointer keeps a
    // later suite start from seeing a stale object.
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN(kPeersFehlen);
    ASSERT_TRUE(bereit_) << "the Snap7 server did not start on " << ip_ << ":" << port_;
    // Both time limits are set before connecting, so the connect itself already runs under them.
    client_.ZeitlimitSetzen(3000, 3000);
    // On failure the name of the client's last error is printed with the assertion.
    ASSERT_TRUE(client_.Verbinden(ip_, 0, 2, 3000, port_).Ok())
        << FehlerName(client_.LetztesErgebnis().fehler);
  }
  // What the server itself holds (its own view, not through any S7 client).
  Bytes Speicher(const std::string& bereich, int index, std::size_t start, std::size_t n) {
    // Reads straight from the server process: the area is named by text ("MK", "PE", "PA", "DB",
    // "TM", "CT") and index is the data block number, 0 for the other areas.
    return ServerSpeicher(*server_, bereich, index, start, n);
  }
  // Static members are shared by every test of the fixture; only client_ is per test.
  static inline KnotenProzess* server_ = nullptr;
  static inline std::string ip_;
  static inline std::uint16_t port_ = 0;
  static inline bool bereit_ = false;
  S7Client client_;
};

TEST_F(Snap7Peer, HandeltDieGroesstePduAus) {
  // Without a wish the client and Snap7 agree on 960.
  EXPECT_EQ(client_.PduGroesse(), 960);
  client_.PduWunschSetzen(240);
  // Connecting again on the same client takes the new wish of 240 into effect.
  ASSERT_TRUE(client_.Verbinden(ip_, 0, 2, 3000, port_).Ok());
  EXPECT_EQ(client_.PduGroesse(), 240);
}

TEST_F(Snap7Peer, LiestMerkerEingaengeAusgaengeDatenbausteineZeitenZaehler) {
  // Snap7 keeps timer and counter n at byte n / 2 of their areas, so the runs start at 0.
  const std::vector<Variable> vars = {
      Var(kBereichMerker, 5, kTransportByte),       Var(kBereichMerker, 10, kTransportWort),
      Var(kBereichMerker, 20, kTransportDWort),     Var(kBereichMerker, 1, kTransportBit, 1, 0, 1),
      Var(kBereichEingaenge, 0, kTransportByte, 4), Var(kBereichEingaenge, 3, kTransportBit, 1, 0, 4),
      Var(kBereichAusgaenge, 4, kTransportWort),    Var(kBereichDB, 100, kTransportByte, 8, 1),
      Var(kBereichDB, 2, kTransportDWort, 1, 10),   Var(kBereichDB, 7, kTransportBit, 1, 1, 6),
      Var(kBereichZeiten, 0, kTransportZeit, 4),    Var(kBereichZaehler, 0, kTransportZaehler, 2)};
  // Timers and counters take 2 bytes each, so 4 timers expect 8 bytes and 2 counters 4; a bit item
  // expects one byte holding 0 or 1, e.g. bit 1 of flag byte 1 is (pattern of byte 1 >> 1) & 1.
  const std::vector<Bytes> erwartet = {
      Muster(5, 1, kSaatMK),   Muster(10, 2, kSaatMK),
      Muster(20, 4, kSaatMK),  {static_cast<std::uint8_t>((Muster(1, kSaatMK) >> 1) & 1)},
      Muster(0, 4, kSaatPE),   {static_cast<std::uint8_t>((Muster(3, kSaatPE) >> 4) & 1)},
      Muster(4, 2, kSaatPA),   Muster(100, 8, kSaatDB1),
      Muster(2, 4, kSaatDB10), {static_cast<std::uint8_t>((Muster(7, kSaatDB1) >> 6) & 1)},
      Muster(0, 8, kSaatTM),   Muster(0, 4, kSaatCT)};
  std::vector<LeseAntwort> a;
  ASSERT_TRUE(client_.Lesen(vars, a).Ok());
  for (std::size_t i = 0; i < vars.size(); ++i) {
    EXPECT_EQ(a[i].rueckgabe, kElementOk) << i;
    EXPECT_EQ(a[i].daten, erwartet[i]) << i;
  }
  // Each alone, too: one item per request.
  for (std::size_t i = 0; i < vars.size(); ++i) {
    // A span of one element sends each item in its own request; the answer vector is reused, so
    // the result sits at a[0].
    ASSERT_TRUE(client_.Lesen({&vars[i], 1}, a).Ok()) << i;
    EXPECT_EQ(a[0].daten, erwartet[i]) << i;
  }
}

// Operands the server does not have, among ones it has, in one request: a flag word past its 1024
// flag bytes, a data block it does not hold, an output byte past its 256. Each refused item says
// why, the others still bring their bytes, and the link stays usable.
TEST_F(Snap7Peer, AbgewieseneElementeZwischenGutenInEinerAnfrage) {
  const std::vector<Variable> vars = {Var(kBereichMerker, 10, kTransportWort), Var(kBereichMerker, 2000, kTransportWort),
                                      Var(kBereichDB, 0, kTransportWort, 1, 99), Var(kBereichDB, 4, kTransportWort, 1, 1),
                                      Var(kBereichAusgaenge, 300, kTransportByte), Var(kBereichMerker, 1, kTransportBit, 1, 0, 1)};
  std::vector<LeseAntwort> a;
  const Ergebnis e = client_.Lesen(vars, a);
  // The request as a whole reports kElement, yet an answer exists for every item in request order.
  EXPECT_EQ(e.fehler, Fehler::kElement);
  ASSERT_EQ(a.size(), vars.size());
  EXPECT_EQ(a[0].rueckgabe, kElementOk);
  EXPECT_EQ(a[0].daten, Muster(10, 2, kSaatMK));
  EXPECT_NE(a[1].rueckgabe, kElementOk);
  EXPECT_NE(a[2].rueckgabe, kElementOk);
  EXPECT_EQ(a[3].rueckgabe, kElementOk);
  EXPECT_EQ(a[3].daten, Muster(4, 2, kSaatDB1));
  EXPECT_NE(a[4].rueckgabe, kElementOk);
  EXPECT_EQ(a[5].rueckgabe, kElementOk);
  EXPECT_EQ(a[5].daten, (Bytes{static_cast<std::uint8_t>((Muster(1, kSaatMK) >> 1) & 1)}));
  // A refused item must not drop the connection: a plain read afterwards still succeeds.
  EXPECT_TRUE(client_.Verbunden());
  ASSERT_TRUE(client_.Lesen({&vars[0], 1}, a).Ok());
  EXPECT_EQ(a[0].daten, Muster(10, 2, kSaatMK));
}

TEST_F(Snap7Peer, SchreibenKommtBeimServerAn) {
  const std::vector<Variable> vars = {
      Var(kBereichMerker, 900, kTransportWort),       Var(kBereichMerker, 910, kTransportBit, 1, 0, 5),
      Var(kBereichAusgaenge, 200, kTransportByte, 3), Var(kBereichEingaenge, 200, kTransportDWort),
      Var(kBereichDB, 200, kTransportDWort, 1, 10),   Var(kBereichDB, 500, kTransportByte, 5, 1),
      Var(kBereichZeiten, 0, kTransportZeit, 2),      Var(kBereichZaehler, 0, kTransportZaehler)};
  // Each buffer matches its item's size: a word is 2 bytes, a bit 1, a dword 4, two timers 4, one
  // counter 2.
  const Bytes w = {0xCA, 0xFE}, bit = {1}, ab = {1, 2, 3}, ed = {9, 8, 7, 6}, dd = {0x11, 0x22, 0x33, 0x44},
              db = {5, 4, 3, 2, 1}, t = {0x10, 0x20, 0x30, 0x40}, z = {0x09, 0x99};
  const std::vector<std::span<const std::uint8_t>> daten = {w, bit, ab, ed, dd, db, t, z};
  // The byte holding the target bit is read first, so the check below can require that writing bit
  // 5 sets only 0x20 and leaves the other seven bits as they were.
  const std::uint8_t m910 = Speicher("MK", 0, 910, 1).at(0);
  std::vector<std::uint8_t> codes;
  ASSERT_TRUE(client_.Schreiben(vars, daten, codes).Ok());
  EXPECT_EQ(codes, Bytes(vars.size(), kElementOk));
  EXPECT_EQ(Speicher("MK", 0, 900, 2), w);
  EXPECT_EQ(Speicher("MK", 0, 910, 1), (Bytes{static_cast<std::uint8_t>(m910 | 0x20)}));
  EXPECT_EQ(Speicher("PA", 0, 200, 3), ab);
  EXPECT_EQ(Speicher("PE", 0, 200, 4), ed);
  EXPECT_EQ(Speicher("DB", 10, 200, 4), dd);
  EXPECT_EQ(Speicher("DB", 1, 500, 5), db);
  EXPECT_EQ(Speicher("TM", 0, 0, 4), t);
  EXPECT_EQ(Speicher("CT", 0, 0, 2), z);
  // And back through our own client.
  std::vector<LeseAntwort> a;
  ASSERT_TRUE(client_.Lesen(vars, a).Ok());
  for (std::size_t i = 0; i < vars.size(); ++i) {
    // Bit items are skipped here and compared on their own after the loop.
    if (vars[i].transport == kTransportBit) continue;
    EXPECT_EQ(a[i].daten, Bytes(daten[i].begin(), daten[i].end())) << i;
  }
  EXPECT_EQ(a[1].daten, bit);
  // A byte range longer than the PDU, written and read back in pieces.
  Bytes lang(600);
  // A pattern of 600 bytes: i = 0 gives 255, i = 250 gives 5, i = 251 starts again at 255.
  for (std::size_t i = 0; i < lang.size(); ++i) lang[i] = static_cast<std::uint8_t>(255 - i % 251);
  // With a PDU of 240, 600 bytes do not fit one request, so the write and the read that follows
  // must be split by the client.
  client_.PduWunschSetzen(240);
  ASSERT_TRUE(client_.Verbinden(ip_, 0, 2, 3000, port_).Ok());
  ASSERT_TRUE(client_.BereichSchreiben(kBereichDB, 1, 400, lang).Ok());
  EXPECT_EQ(Speicher("DB", 1, 400, 600), lang);
  Bytes zurueck(600);
  ASSERT_TRUE(client_.DBBytesLesen(1, 400, zurueck).Ok());
  EXPECT_EQ(zurueck, lang);
}

TEST_F(Snap7Peer, GruppeVon200OperandenInDenWenigstenAnfragen) {
  std::vector<Variable> vars;
  for (int i = 0; i < 200; ++i) {
    // Operand i sits at byte 2i: i % 3 == 0 is a DB1 word, 1 a flag byte, 2 a flag bit numbered i
    // % 8; i = 5 is bit 5 of flag byte 10.
    const std::uint32_t a = static_cast<std::uint32_t>(i * 2);
    if (i % 3 == 0)
      vars.push_back(Var(kBereichDB, a, kTransportWort, 1, 1));
    else if (i % 3 == 1)
      vars.push_back(Var(kBereichMerker, a, kTransportByte));
    else
      vars.push_back(Var(kBereichMerker, a, kTransportBit, 1, 0, static_cast<std::uint8_t>(i % 8)));
  }
  for (const int pdu : {960, 240}) {
    client_.PduWunschSetzen(pdu);
    ASSERT_TRUE(client_.Verbinden(ip_, 0, 2, 3000, port_).Ok());
    ASSERT_EQ(client_.PduGroesse(), pdu);
    // The difference in sent requests counts only this read, not the connect before it.
    const std::uint64_t vorher = client_.AnfragenGesendet();
    std::vector<LeseAntwort> a;
    ASSERT_TRUE(client_.Lesen(vars, a).Ok());
    // 200 items: 20 a request at 960 (Snap7 takes no more), 19 at 240 (12 + 12 x 19 = 240).
    EXPECT_EQ(client_.AnfragenGesendet() - vorher, pdu == 960 ? 10u : 11u);
    for (std::size_t i = 0; i < vars.size(); ++i) {
      const Variable& v = vars[i];
      // Data block items carry DB1's pattern, all others the flag pattern.
      const int saat = v.bereich == kBereichDB ? kSaatDB1 : kSaatMK;
      // VariableBytes gives the byte count of a non-bit item, which the expected pattern must
      // match.
      const Bytes erwartet = v.transport == kTransportBit
                                 ? Bytes{static_cast<std::uint8_t>((Muster(v.start, saat) >> v.bit) & 1)}
                                 : Muster(v.start, VariableBytes(v), saat);
      EXPECT_EQ(a[i].daten, erwartet) << i;
    }
  }
}

TEST_F(Snap7Peer, ZustandStartStopUndSystemzustandslisten) {
  std::uint8_t z = 0;
  ASSERT_TRUE(client_.BetriebszustandLesen(z).Ok());
  // The test expects 8 while the server runs, 4 after Stoppen and 8 again after Neustart.
  EXPECT_EQ(z, 8);
  ASSERT_TRUE(client_.Stoppen().Ok());
  ASSERT_TRUE(client_.BetriebszustandLesen(z).Ok());
  EXPECT_EQ(z, 4);
  ASSERT_TRUE(client_.Neustart().Ok());
  ASSERT_TRUE(client_.BetriebszustandLesen(z).Ok());
  EXPECT_EQ(z, 8);
  SzlDaten szl;
  ASSERT_TRUE(client_.SzlLesen(0x0011, 0x0000, szl).Ok());
  EXPECT_EQ(szl.kopf.id, 0x0011);
  EXPECT_GT(szl.kopf.satzAnzahl, 0);
  // The records arrive as one flat byte vector: 3 records of 20 bytes each would make 60 bytes.
  EXPECT_EQ(szl.saetze.size(), static_cast<std::size_t>(szl.kopf.satzAnzahl) * szl.kopf.satzLaenge);
  // An identifier the server does not know comes back as an S7 error, not as a link failure.
  EXPECT_EQ(client_.SzlLesen(0x7777, 0x0000, szl).fehler, Fehler::kS7);
  std::uint16_t stufe = 0;
  ASSERT_TRUE(client_.SchutzstufeLesen(stufe).Ok());
  EXPECT_GE(stufe, 1);
  EXPECT_TRUE(client_.PasswortSenden(PasswortKodieren("ABC")).Ok());  // Snap7 takes any
  EXPECT_TRUE(client_.Verbunden());
}

TEST_F(Snap7Peer, BausteinverzeichnisUndVerweigerteUebertragung) {
  std::vector<std::uint16_t> nummern;
  // The server holds data blocks 1 and 10 only, and no FC at all, so that list is empty.
  ASSERT_TRUE(client_.BausteinlisteLesen(kBausteinDB, nummern).Ok());
  EXPECT_EQ(nummern, (std::vector<std::uint16_t>{1, 10}));
  ASSERT_TRUE(client_.BausteinlisteLesen(kBausteinFC, nummern).Ok());
  EXPECT_TRUE(nummern.empty());
  BausteinInfo info;
  ASSERT_TRUE(client_.BausteinInfoLesen(kBausteinDB, 10, info).Ok());
  EXPECT_TRUE(info.vorhanden);
  // Snap7 answers a missing block without filling in the S7 header of its answer: whatever the
  // bytes hold, the block must not come out as present.
  const Ergebnis fehlt = client_.BausteinInfoLesen(kBausteinDB, 2, info);
  EXPECT_FALSE(fehlt.Ok() && info.vorhanden);
  // Should the answer for the missing block have cost the connection, it is rebuilt so the
  // transfer checks below run on a live link.
  if (!client_.Verbunden()) {
    ASSERT_TRUE(client_.Verbinden(ip_, 0, 2, 3000, port_).Ok());
  }
  // Snap7 refuses block transfer as a controller that wants a password does.
  Bytes block;
  // Upload and download must both come back as the same kS7 result with the same code.
  EXPECT_EQ(client_.BausteinHochladen(kBausteinDB, 1, block), Schlecht(Fehler::kS7, 0xD241));
  // An 80-byte zeroed block file whose first two bytes are 0x70.
  Bytes datei(36 + 8 + 36, 0);
  datei[0] = datei[1] = 0x70;
  EXPECT_EQ(client_.BausteinLaden(kBausteinDB, 3, datei), Schlecht(Fehler::kS7, 0xD241));
  EXPECT_TRUE(client_.Verbunden());
}

// The numbers of a nodes7 JSON array value "name":[1,2,3].
Bytes JsonBytes(const std::string& json, const std::string& name) {
  // Finds the first "name":[ and reads integers separated by commas up to ']'; a missing key gives
  // an empty result. "IB16.4":[1,2,3,4] gives {1, 2, 3, 4}; each number is cut to one byte.
  Bytes b;
  const std::string schluessel = "\"" + name + "\":[";
  const std::size_t p = json.find(schluessel);
  if (p == std::string::npos) return b;
  std::size_t i = p + schluessel.size();
  while (i < json.size() && json[i] != ']') {
    std::size_t gelesen = 0;
    // stoi skips leading white space and reports in gelesen how many characters it used, which
    // moves i past the number.
    b.push_back(static_cast<std::uint8_t>(std::stoi(json.substr(i), &gelesen)));
    i += gelesen;
    if (i < json.size() && json[i] == ',') ++i;
  }
  return b;
}

TEST_F(Snap7Peer, Nodes7LiestDasSelbe) {
  KnotenProzess nodes7;
  // The nodes7 script reads the same five ranges through its own client and prints them as one
  // JSON line.
  ASSERT_TRUE(nodes7.Starten({PeerOrdner() + "nodes7-read.js", "--ip", ip_, "--port", std::to_string(port_),
                              "MB40.16", "DB1,BYTE300.8", "IB16.4", "QB24.4", "DB10,BYTE40.6"}));
  std::string json;
  ASSERT_TRUE(nodes7.ZeileLesen(json, 15000));
  // The line must start with '{', otherwise it is printed as the failure message.
  ASSERT_EQ(json.rfind("{", 0), 0u) << json;
  const std::vector<Variable> vars = {
      Var(kBereichMerker, 40, kTransportByte, 16), Var(kBereichDB, 300, kTransportByte, 8, 1),
      Var(kBereichEingaenge, 16, kTransportByte, 4), Var(kBereichAusgaenge, 24, kTransportByte, 4),
      Var(kBereichDB, 40, kTransportByte, 6, 10)};
  std::vector<LeseAntwort> a;
  ASSERT_TRUE(client_.Lesen(vars, a).Ok());
  const char* namen[] = {"MB40.16", "DB1,BYTE300.8", "IB16.4", "QB24.4", "DB10,BYTE40.6"};
  for (std::size_t i = 0; i < vars.size(); ++i) {
    EXPECT_EQ(a[i].daten, JsonBytes(json, namen[i])) << namen[i];
    // The size check also fails when both sides come back empty.
    EXPECT_EQ(a[i].daten.size(), VariableBytes(vars[i]));
  }
}

// Connection records carry no port: a recording through a connection file reaches port 102,
// which only root may open.
TEST(Snap7PeerPort102, VerbindetOhnePortangabe) {
  if (!PeersInstalliert()) UEBERSPRINGEN_ODER_SCHEITERN(kPeersFehlen);
  const unsigned pid = static_cast<unsigned>(::getpid());
  const std::string ip =
      "127.1." + std::to_string(50 + (pid / 250) % 200) + "." + std::to_string(1 + pid % 250);
  // Skipped, or failed under CI, when port 102 cannot be opened on that address.
  if (!Port102Offen(ip)) UEBERSPRINGEN_ODER_SCHEITERN(std::string("port 102: ") + kPort102Hinweis);
  KnotenProzess server;
  ASSERT_TRUE(server.Starten({PeerOrdner() + "snap7-server.js", "--ip", ip, "--port", "102"}));
  std::string zeile;
  ASSERT_TRUE(server.ZeileLesen(zeile, 20000));
  // The server reports its port once it listens; only then is it connected to.
  ASSERT_EQ(zeile, "READY 102");
  S7Client c;
  // No port is given here, so the connection reaches the server's port 102 only through the
  // client's default.
  ASSERT_TRUE(c.Verbinden(ip, 0, 2, 3000).Ok());
  Bytes mb(4);
  ASSERT_TRUE(c.BereichLesen(kBereichMerker, 0, 0, mb).Ok());
  EXPECT_EQ(mb, Muster(0, 4, kSaatMK));
}

}  // namespace
