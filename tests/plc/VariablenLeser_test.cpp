// The batched reader: cutting a group's descriptors into single shots, the runs of a table and
// the value getters.
#include "VariablenLeser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "S7Protokoll.h"

namespace {

using namespace plc;

// Fills a table as the start of a recording does: each descriptor gets the current request
// number, and when it no longer fits, a new number.
void Fuellen(VariablenTabelle& t, const std::vector<std::uint16_t>& codes,
             const std::vector<std::uint8_t>& groessen) {
  int anfrage = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    ASSERT_TRUE(VariableAnlegen(t));
    StrukturStatusSteuernVariable& v = t[t.Anzahl() - 1];
    v.operandKennung = codes[i];
    v.byteAdresse = static_cast<std::uint16_t>(4 * i);
    v.elementGroesse = groessen[i];
    v.lesen = 1;
    v.anfrageNummer = anfrage;
    int letzte = 0;
    PDUGrenzeErmitteln(t.Zeiger(), t.Anzahl(), anfrage, &letzte);
    if (letzte >= 0) v.anfrageNummer = ++anfrage;
  }
}

struct Lauf {
  int start, anzahl;
};

std::vector<Lauf> Laeufe(VariablenTabelle& t) {
  std::vector<int> starts(kMaxVariablenJeGruppe), anzahlen(kMaxVariablenJeGruppe);
  int n = -1;
  EXPECT_TRUE(VariablenGruppieren(t.Zeiger(), t.Anzahl(), starts.data(), anzahlen.data(), &n));
  std::vector<Lauf> l;
  for (int k = 0; k < n; ++k) l.push_back({starts[k], anzahlen[k]});
  return l;
}

TEST(PduGrenzeTest, WoerterDoppelwoerterUndBits) {
  struct Fall {
    const char* name;
    std::uint16_t code;
    std::uint8_t groesse;
    int passen;  // descriptors of one request
  };
  const Fall faelle[] = {
      {"Woerter", 0x0201, 2, 30},        // request 58 + 30 x 6 = 238; the 31st makes 244
      {"Doppelwoerter", 0x7301, 4, 24},  // answer 42 + 24 x 8 = 234; the 25th makes 242
      {"Bits", 0x0001, 1, 30},           // like bytes: at least 2 answer bytes each
      {"Bytes", 0x1101, 1, 30},         {"BitEinzeln", 0x7001, 0, 30},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    VariablenTabelle t;
    Fuellen(t, std::vector<std::uint16_t>(40, f.code), std::vector<std::uint8_t>(40, f.groesse));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(t[i].anfrageNummer, i < f.passen ? 0 : 1) << i;
    int letzte = 5;
    PDUGrenzeErmitteln(t.Zeiger(), f.passen, 0, &letzte);
    EXPECT_EQ(letzte, -1);
    t[f.passen].anfrageNummer = 0;
    PDUGrenzeErmitteln(t.Zeiger(), t.Anzahl(), 0, &letzte);
    EXPECT_EQ(letzte, f.passen - 1);
  }
}

TEST(PduGrenzeTest, NurLesendeDerEigenenAnfrageZaehlen) {
  VariablenTabelle t;
  Fuellen(t, std::vector<std::uint16_t>(30, 0x0201), std::vector<std::uint8_t>(30, 2));
  ASSERT_TRUE(VariableAnlegen(t));
  t[30] = t[0];
  t[30].lesen = 0;  // a write descriptor does not count
  ASSERT_TRUE(VariableAnlegen(t));
  t[31] = t[0];
  t[31].anfrageNummer = 7;  // nor does one of another request
  int letzte = 0;
  PDUGrenzeErmitteln(t.Zeiger(), t.Anzahl(), 0, &letzte);
  EXPECT_EQ(letzte, -1);
}

struct PackFall {
  const char* name;
  std::vector<std::uint16_t> codes;
  std::vector<std::uint8_t> groessen;
  std::size_t rahmen;
};

std::vector<std::uint16_t> Wiederholen(std::vector<std::uint16_t> muster, std::size_t n) {
  std::vector<std::uint16_t> v;
  while (v.size() < n) v.push_back(muster[v.size() % muster.size()]);
  return v;
}

TEST(PackenTest, ZweihundertOperandenInRahmen) {
  const std::vector<std::uint16_t> gemischt = Wiederholen({0x0001, 0x0201, 0x7301, 0x1101, 0x5401}, 200);
  std::vector<std::uint8_t> gemischtGroessen;
  for (std::uint16_t c : gemischt) {
    gemischtGroessen.push_back(c == 0x7301 ? 4 : (c == 0x0201 || c == 0x5401) ? 2 : 1);
  }
  const PackFall faelle[] = {
      {"Woerter", std::vector<std::uint16_t>(200, 0x0201), std::vector<std::uint8_t>(200, 2), 7},
      {"Doppelwoerter", std::vector<std::uint16_t>(200, 0x0301), std::vector<std::uint8_t>(200, 4), 9},
      {"Bits", std::vector<std::uint16_t>(200, 0x2001), std::vector<std::uint8_t>(200, 1), 7},
      {"Gemischt", gemischt, gemischtGroessen, 7},
  };
  for (const PackFall& f : faelle) {
    SCOPED_TRACE(f.name);
    VariablenTabelle t;
    Fuellen(t, f.codes, f.groessen);
    ASSERT_EQ(t.Anzahl(), 200);
    const std::vector<Lauf> laeufe = Laeufe(t);
    EXPECT_EQ(laeufe.size(), f.rahmen);
    int summe = 0;
    for (std::size_t k = 0; k < laeufe.size(); ++k) {
      const Lauf& l = laeufe[k];
      EXPECT_EQ(l.start, summe);
      summe += l.anzahl;
      // Every frame fits the 240-byte PDU as modelled, and holds at most 30 items.
      int anfrage = kAnfrageKopf, antwort = kAntwortKopf;
      for (int i = l.start; i < l.start + l.anzahl; ++i) {
        EXPECT_EQ(t[i].anfrageNummer, t[l.start].anfrageNummer);
        anfrage += kAnfrageJeVariable;
        antwort += kAntwortJeVariable + std::max<int>(t[i].elementGroesse, 2);
      }
      EXPECT_LT(anfrage, kPduGrenze);
      EXPECT_LT(antwort, kPduGrenze);
      EXPECT_LE(l.anzahl, 30);
      // And it is full: the next descriptor would not have fitted.
      if (k + 1 < laeufe.size()) {
        const StrukturStatusSteuernVariable& naechste = t[l.start + l.anzahl];
        EXPECT_TRUE(anfrage + kAnfrageJeVariable >= kPduGrenze ||
                    antwort + kAntwortJeVariable + std::max<int>(naechste.elementGroesse, 2) >= kPduGrenze);
      }
    }
    EXPECT_EQ(summe, 200);
  }
}

TEST(PackenTest, LeereTabelleUndEinzelneLaeufe) {
  VariablenTabelle t;
  EXPECT_TRUE(Laeufe(t).empty());
  Fuellen(t, {0x0101, 0x0101, 0x0101}, {1, 1, 1});
  t[1].anfrageNummer = 5;
  const std::vector<Lauf> l = Laeufe(t);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].start, 1);
  EXPECT_EQ(l[1].anzahl, 1);
}

TEST(VariablenTest, HoechstensZweihundertDeskriptoren) {
  VariablenTabelle t;
  for (int i = 0; i < kMaxVariablenJeGruppe; ++i) ASSERT_TRUE(VariableAnlegen(t));
  EXPECT_FALSE(VariableAnlegen(t));
  EXPECT_EQ(t.Anzahl(), 200);
  EXPECT_EQ(t.Zeiger()[199], &t[199]);
  const StrukturStatusSteuernVariable& v = t[0];
  EXPECT_EQ(v.reserve36, 1);
  EXPECT_EQ(v.reserve44, -1);
  EXPECT_EQ(v.reserve48, 1);
  EXPECT_EQ(v.reserve52, 0);
  EXPECT_EQ(v.anfrageNummer, 0);
  EXPECT_EQ(v.lesen, 0);
  t.Freigeben();
  EXPECT_EQ(t.Anzahl(), 0);
  EXPECT_TRUE(VariableAnlegen(t));
}

TEST(VariablenTest, InitialisierenBehaeltDenPuffer) {
  StrukturStatusSteuernVariable v;
  v.datenPuffer[3] = 9;
  v.operandKennung = 0x0201;
  v.wertGelesen = 5;
  v.operandText[0] = 'M';
  v.reserve44 = 0;
  VariableInitialisieren(v);
  EXPECT_EQ(v.datenPuffer[3], 9);
  EXPECT_EQ(v.operandKennung, 0);
  EXPECT_EQ(v.wertGelesen, 0u);
  EXPECT_EQ(v.operandText[0], '\0');
  EXPECT_EQ(v.reserve44, -1);
}

TEST(VariablenTest, BitBreiteUndElementGroesse) {
  struct Fall {
    std::uint16_t code;
    int bits;
    int bytes;
  };
  const Fall faelle[] = {{0x0001, 1, 0},  {0x7001, 1, 0},  {0x1101, 8, 1},  {0x3101, 8, 1},  {0x2201, 16, 2},
                         {0x3201, 16, 2}, {0x5401, 16, 2}, {0x6401, 16, 2}, {0x0301, 32, 4}, {0x3301, 32, 4},
                         {0x4101, 0, -1}, {0x4301, 0, -1}, {0x3001, 0, -1}, {0x0000, 0, -1}, {0x8101, 0, -1}};
  for (const Fall& f : faelle) {
    StrukturStatusSteuernVariable v;
    v.operandKennung = f.code;
    StrukturStatusSteuernVariable* t[] = {&v};
    EXPECT_EQ(OperandBitBreite(f.code), f.bits) << std::hex << f.code;
    EXPECT_EQ(OperandByteAnzahl(t, 0), f.bytes) << std::hex << f.code;
  }
}

// ---- Value getters -------------------------------------------------------------------------

enum class Holer { DWord, Word, Byte, Bit };

struct HolFall {
  const char* name;
  Holer holer;
  std::uint8_t groesse;
  std::uint8_t deskriptorBit;
  std::uint16_t byte, bit;
  bool gut;
  std::uint32_t wert;
};

TEST(WertHolenTest, NachElementGroesseUndAdresse) {
  const HolFall faelle[] = {
      {"DWord", Holer::DWord, 4, 0, 10, 0, true, 0xA1B2C3D4},
      {"DWordVersetzt", Holer::DWord, 4, 0, 11, 0, false, 0},
      {"DWordAusWort", Holer::DWord, 2, 0, 10, 0, false, 0},
      {"WordAusWort", Holer::Word, 2, 0, 10, 0, true, 0xC3D4},
      {"WordAusWortVersetzt", Holer::Word, 2, 0, 11, 0, false, 0},
      {"WordAusDWordVorne", Holer::Word, 4, 0, 10, 0, true, 0xA1B2},
      {"WordAusDWordMitte", Holer::Word, 4, 0, 11, 0, true, 0xB2C3},
      {"WordAusDWordHinten", Holer::Word, 4, 0, 12, 0, true, 0xC3D4},
      {"WordAusDWordZuWeit", Holer::Word, 4, 0, 13, 0, false, 0},
      {"ByteAusByte", Holer::Byte, 1, 0, 10, 0, true, 0xD4},
      {"ByteAusWort0", Holer::Byte, 2, 0, 10, 0, true, 0xC3},
      {"ByteAusWort1", Holer::Byte, 2, 0, 11, 0, true, 0xD4},
      {"ByteAusWortVorher", Holer::Byte, 2, 0, 9, 0, false, 0},
      {"ByteAusDWord0", Holer::Byte, 4, 0, 10, 0, true, 0xA1},
      {"ByteAusDWord3", Holer::Byte, 4, 0, 13, 0, true, 0xD4},
      {"ByteAusDWord4", Holer::Byte, 4, 0, 14, 0, false, 0},
      {"ByteAusBit", Holer::Byte, 0, 0, 10, 0, false, 0},
      {"BitEinzeln", Holer::Bit, 0, 5, 10, 5, true, 0xA1B2C3D4},
      {"BitEinzelnAnderesBit", Holer::Bit, 0, 5, 10, 4, false, 0},
      {"BitAusByte", Holer::Bit, 1, 0, 10, 2, true, 1},  // 0xD4 = 1101 0100
      {"BitAusByteNull", Holer::Bit, 1, 0, 10, 0, true, 0},
      {"BitAusDWord", Holer::Bit, 4, 0, 11, 1, true, 1},  // 0xB2 = 1011 0010
      {"BitAusDWordZuWeit", Holer::Bit, 4, 0, 14, 0, false, 0},
      {"BitNummerZuGross", Holer::Bit, 1, 0, 10, 8, false, 0},
  };
  for (const HolFall& f : faelle) {
    StrukturStatusSteuernVariable v;
    v.byteAdresse = 10;
    v.bitNummer = f.deskriptorBit;
    v.elementGroesse = f.groesse;
    v.wertGelesen = f.groesse == 1 ? 0xD4 : (f.groesse == 2 ? 0xC3D4 : 0xA1B2C3D4);
    const OperandAdresse a{f.bit, f.byte};
    std::uint32_t wert = 0xEEEEEEEE;
    bool gut = false;
    switch (f.holer) {
      case Holer::DWord:
        gut = DWordWertHolen(v, a, &wert);
        break;
      case Holer::Word:
        gut = WordWertHolen(v, a, &wert);
        break;
      case Holer::Byte:
        gut = ByteWertHolen(v, a, &wert);
        break;
      case Holer::Bit:
        gut = BitWertHolen(v, a, &wert);
        break;
    }
    EXPECT_EQ(gut, f.gut) << f.name;
    if (f.gut) {
      EXPECT_EQ(wert, f.wert) << f.name;
    }
  }
}


// ---- Packing the requests to the limit -------------------------------------------------------

namespace packen {

// An operand set: per descriptor its item size (0 = bit, 1, 2, 4) in this order.
struct Satz {
  const char* name;
  std::vector<std::uint8_t> groessen;
};

std::vector<std::uint8_t> Wiederholt(std::initializer_list<std::uint8_t> muster, int n) {
  std::vector<std::uint8_t> r;
  for (int i = 0; r.size() < static_cast<std::size_t>(n); ++i) r.push_back(*(muster.begin() + i % muster.size()));
  return r;
}

// The item on the wire for a descriptor of that size, as the library builds it.
platform::s7::Variable S7Variable(std::uint8_t groesse, int i) {
  platform::s7::Variable v;
  v.bereich = platform::s7::kBereichMerker;
  v.start = static_cast<std::uint32_t>(4 * i);
  v.transport = groesse == 0 ? platform::s7::kTransportBit : platform::s7::kTransportByte;
  v.anzahl = groesse == 0 ? 1 : groesse;
  return v;
}

struct Fall {
  const char* satz;
  int pdu;
  int elemente;  // items per request the connection takes
  int anfragen;  // the least number of requests, worked out by hand
};

class AnfragenPacken : public ::testing::TestWithParam<Fall> {};

// A read request takes 12 + 12 n bytes, its answer 14 + the sum of 4 + data (padded to even but
// the last): at 240 bytes 19 items fit a request, from 252 bytes on the 20-item limit decides.
TEST_P(AnfragenPacken, JedeAnfrageEinLaufUndHoechstensSoVieleWieNoetig) {
  const Fall f = GetParam();
  const std::vector<Satz> saetze = {
      {"99 gemischt", Wiederholt({1, 2}, 99)},
      {"30 Doppelwoerter", Wiederholt({4}, 30)},
      {"40 Bits", Wiederholt({0}, 40)},
      {"7 Woerter", Wiederholt({2}, 7)},
  };
  const auto s = std::find_if(saetze.begin(), saetze.end(), [&](const Satz& x) { return std::string(x.name) == f.satz; });
  ASSERT_NE(s, saetze.end());
  VariablenTabelle t;
  std::vector<platform::s7::Variable> draht;
  for (std::size_t i = 0; i < s->groessen.size(); ++i) {
    ASSERT_TRUE(VariableAnlegen(t));
    t[static_cast<int>(i)].elementGroesse = s->groessen[i];
    t[static_cast<int>(i)].lesen = 1;
    draht.push_back(S7Variable(s->groessen[i], static_cast<int>(i)));
  }
  const int ende = AnfragenNummerieren(t.Zeiger(), t.Anzahl(), 0, [&](int erster, int rest) {
    return platform::s7::ElementeInEinerLeseAnfrage(std::span(draht).subspan(erster, rest), f.pdu, f.elemente);
  });
  const std::vector<Lauf> laeufe = Laeufe(t);
  EXPECT_EQ(ende, f.anfragen);
  ASSERT_EQ(static_cast<int>(laeufe.size()), f.anfragen);
  // Every run goes out as exactly one request of the client.
  for (const Lauf& l : laeufe) {
    std::vector<platform::s7::Teilanfrage> plan;
    ASSERT_TRUE(platform::s7::LesenPlanen(std::span(draht).subspan(l.start, l.anzahl), f.pdu, f.elemente, plan).Ok());
    EXPECT_EQ(plan.size(), 1u) << "run from " << l.start;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, AnfragenPacken,
    ::testing::Values(Fall{"99 gemischt", 960, 20, 5}, Fall{"99 gemischt", 480, 20, 5},
                      Fall{"99 gemischt", 240, 20, 6},   // 19 a request
                      Fall{"99 gemischt", 64, 20, 25},   // 4 a request (12 + 48 = 60)
                      Fall{"30 Doppelwoerter", 240, 20, 2}, Fall{"30 Doppelwoerter", 960, 20, 2},
                      Fall{"30 Doppelwoerter", 960, 10, 3},
                      Fall{"40 Bits", 240, 20, 3}, Fall{"40 Bits", 960, 20, 2},
                      Fall{"7 Woerter", 960, 20, 1}));

// Before a connection: the 240-byte model and the item limit; 99 mixed items make 5 runs of 20
// and 19 (the model alone would take 30 a run).
TEST(AnfragenPackenModell, ModellUndElementgrenze) {
  VariablenTabelle t;
  const auto g = Wiederholt({1, 2}, 99);
  for (std::size_t i = 0; i < g.size(); ++i) {
    ASSERT_TRUE(VariableAnlegen(t));
    t[static_cast<int>(i)].elementGroesse = g[i];
    t[static_cast<int>(i)].lesen = 1;
  }
  AnfragenNummerieren(t.Zeiger(), t.Anzahl(), 0,
                      [&](int erster, int rest) { return ModellAnfrageElemente(t.Zeiger(), erster, rest); });
  const std::vector<Lauf> l = Laeufe(t);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l.back().anzahl, 19);
  EXPECT_EQ(ModellAnfrageElemente(t.Zeiger(), 0, 99), 20);
  // Double words: the answer model takes 24 (42 + 24 x 8 = 234) below the item limit.
  for (int i = 0; i < t.Anzahl(); ++i) t[i].elementGroesse = 4;
  EXPECT_EQ(ModellAnfrageElemente(t.Zeiger(), 0, 99), 20);
  EXPECT_EQ(ModellAnfrageElemente(t.Zeiger(), 90, 9), 9);
}

}  // namespace packen

}  // namespace
