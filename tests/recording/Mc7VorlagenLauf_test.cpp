// The block templates of the system folder, patched as the preparation patches them, run in the
// project's MC7 interpreter: the generated program records a known input pattern cycle by cycle,
// and the readers of the recording (ring reader, permanent data blocks) decode exactly that
// pattern. Also the fields the PC reads and writes: start bits, trigger result, memory full,
// records written, the permanent mode's ready, acknowledge and overflow bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "SoftSps.h"
#include "TestUmgebung.h"
#include "Zyklusgenau.h"

namespace {

using namespace aufzeichnung;
namespace stl = platform::stlcomp;
namespace simulator = platform::simulator;

Mc7Block Vorlage(const std::string& ordner, const std::string& name) {
  Mc7Block b;
  EXPECT_TRUE(Mc7DateiLesen(testhilfe::QuellSystemOrdner() + "/" + ordner + "/" + name, kMc7VorlageDbMax, &b))
      << ordner << "/" << name;
  return b;
}

Mc7Block Uebersetzt(const std::string& quelle) {
  const stl::QuellErgebnis q = stl::QuelleUebersetzen(quelle, stl::Mnemonik::Deutsch);
  EXPECT_TRUE(q.fehler.empty());
  return q.bausteine.empty() ? Mc7Block{} : stl::Mc7DateiErzeugen(q.bausteine[0]);
}

// 2026-12-13 10:20:30.000 as the controller's clock shows it.
constexpr std::int64_t kUhrStart = 1797157230000LL;

class VorlagenLauf : public ::testing::Test {
 public:
  void SetUp() override {
    sps_.UhrSetzen([this] { return tick_; });
    sps_.DatumsuhrSetzen([this] { return kUhrStart + tick_; });
    sps_.Kern().DatenbausteinAnlegen(5, 16);  // the data block some signals live in
  }
  void CodeLaden(const Mc7Block& b) {
    ASSERT_TRUE(Mc7BlockGueltig(b));
    ASSERT_TRUE(sps_.BausteinLaden(b[5], static_cast<std::uint16_t>(Mc7Be16(b, 6)), b.data(), b.size()));
  }
  void DatenLaden(const Mc7Block& b) {
    const std::uint16_t nummer = static_cast<std::uint16_t>(Mc7Be16(b, 6));
    const std::uint32_t laenge = Mc7Codelaenge(b);
    ASSERT_TRUE(sps_.Kern().DatenbausteinAnlegen(nummer, laenge));
    std::memcpy(sps_.Kern().DatenbausteinZeiger(nummer), b.data() + kMc7Kopf, laenge);
  }
  std::uint8_t* Db(std::uint16_t n) { return sps_.Kern().DatenbausteinZeiger(n); }
  std::uint32_t DbWort(std::uint16_t n, std::uint32_t byte) { return Db(n)[byte] << 8 | Db(n)[byte + 1]; }
  std::uint32_t DbDoppel(std::uint16_t n, std::uint32_t byte) { return DbWort(n, byte) << 16 | DbWort(n, byte + 2); }
  void Ob1MitAufruf(std::uint16_t mainFc) {
    const Mc7Block ob1 = Uebersetzt("ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n");
    Mc7Block neu;
    ASSERT_TRUE(OB1Patch(ob1, mainFc, &neu));
    CodeLaden(neu);
  }
  // One cycle with the inputs set first (through the peripheral inputs, as a module would).
  void Zyklus(std::uint32_t n) {
    std::uint8_t* pe = sps_.Kern().PeripherieEingaengeZeiger();
    pe[0] = static_cast<std::uint8_t>(n * 37 + 5);
    pe[1] = static_cast<std::uint8_t>(n);
    pe[2] = static_cast<std::uint8_t>(n >> 8);
    pe[3] = static_cast<std::uint8_t>(n * 7);
    pe[4] = static_cast<std::uint8_t>(0xA0 + n);
    pe[5] = static_cast<std::uint8_t>(n * 3);
    pe[6] = static_cast<std::uint8_t>(n * 5);
    pe[7] = static_cast<std::uint8_t>(n * 11);
    Db(5)[0] = static_cast<std::uint8_t>(0x40 + n);
    Db(5)[1] = static_cast<std::uint8_t>(n * 13);
    Db(5)[2] = static_cast<std::uint8_t>(n % 2 ? 0x08 : 0);  // DBX 2.3
    sps_.Zyklus();
    tick_ += 10;
  }
  // The values the signals must have in cycle n (window order).
  static std::vector<std::uint32_t> Erwartet(const std::vector<Mc7Signal>& signale, std::uint32_t n) {
    const std::uint8_t e[8] = {static_cast<std::uint8_t>(n * 37 + 5), static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(n >> 8),     static_cast<std::uint8_t>(n * 7),
                               static_cast<std::uint8_t>(0xA0 + n),   static_cast<std::uint8_t>(n * 3),
                               static_cast<std::uint8_t>(n * 5),      static_cast<std::uint8_t>(n * 11)};
    const std::uint8_t db[3] = {static_cast<std::uint8_t>(0x40 + n), static_cast<std::uint8_t>(n * 13),
                                static_cast<std::uint8_t>(n % 2 ? 0x08 : 0)};
    std::vector<std::uint32_t> r;
    for (const Mc7Signal& s : signale) {
      const std::uint8_t* q = s.db != 0 ? db : e;
      std::uint32_t v = 0;
      if (s.bitBreite == 1) {
        v = (q[s.byteAdresse] >> s.bit) & 1;
      } else {
        for (std::uint32_t i = 0; i < s.bitBreite / 8u; ++i) v = v << 8 | q[s.byteAdresse + i];
      }
      r.push_back(v);
    }
    return r;
  }

  platform::softsps::SoftSps sps_;
  std::uint32_t tick_ = 0;
};

// A window with every width, inputs and data-block operands, in a mixed order.
const std::vector<Mc7Signal> kSignale = {
    {"E0.1", 1, 0, 1, 0},  {"EW2", 16, 2, 0, 0},   {"DB5.DBW0", 16, 0, 0, 5}, {"E0.7", 1, 0, 7, 0},
    {"ED4", 32, 4, 0, 0},  {"EB1", 8, 1, 0, 0},    {"DB5.DBX2.3", 1, 2, 3, 5}, {"E0.0", 1, 0, 0, 0},
    {"DB5.DBB1", 8, 1, 0, 5}, {"E0.2", 1, 0, 2, 0}, {"E0.3", 1, 0, 3, 0},     {"E0.4", 1, 0, 4, 0},
    {"E0.5", 1, 0, 5, 0},  {"E0.6", 1, 0, 6, 0},
};

struct Ring {
  std::uint16_t vars = 0, main = 0;
  std::vector<std::uint16_t> ringDBs;
  std::uint32_t ringBytes = 0, satz = 0;
  std::vector<SignalPlatz> plaetze;
};

// Loads the templates of `ordner` patched for kSignale: MAIN FC 20, BOOL 21, BYTE 22, WORD 23,
// DWORD 24, VARS DB 30, ring DBs from 31.
Ring Vorbereiten(VorlagenLauf& t, const std::string& ordner, std::uint32_t ringSetting, int ringDBs,
                 const std::vector<std::uint8_t>& trigger, std::uint32_t intervall = 0) {
  Ring r;
  r.vars = 30;
  r.main = 20;
  const std::vector<std::uint16_t> breiten = Mc7Breiten(kSignale);
  r.plaetze = SatzPlaetze(breiten);
  const std::uint16_t daten = PackGroesse(breiten);
  r.satz = daten + kSatzKopf;
  const std::uint32_t saetze = ringSetting / r.satz;
  r.ringBytes = saetze * r.satz + (saetze * r.satz) % 2;
  for (int i = 0; i < ringDBs; ++i) r.ringDBs.push_back(static_cast<std::uint16_t>(31 + i));

  const BreitenFCs fcs{21, 22, 23, 24};
  const Mc7Code aufruf = ZyklusgenauAufrufCodeErzeugen(kSignale, fcs);
  Mc7Block main = Vorlage(ordner, "FC1.MC7");
  EXPECT_TRUE(MainVorlagePatchen(main, r.main, r.vars, aufruf.BigEndian(), trigger));
  t.CodeLaden(main);
  const std::pair<const char*, std::uint16_t> breitenFCs[] = {
      {"FC5.MC7", fcs.boolFc}, {"FC2.MC7", fcs.byteFc}, {"FC3.MC7", fcs.wordFc}, {"FC4.MC7", fcs.dwordFc}};
  for (auto [name, nummer] : breitenFCs) {
    Mc7Block fc = Vorlage(ordner, name);
    EXPECT_TRUE(FCVorlagePatchen(fc, nummer, r.vars));
    t.CodeLaden(fc);
  }
  VarsDBWerte w;
  w.nummer = r.vars;
  w.offline = ordner == "mc7_off";
  w.ringBytes = r.ringBytes;
  w.satzLaenge = r.satz;
  w.datenLaenge = daten;
  w.ringDBs = r.ringDBs;
  w.startBedingung = trigger.size() != 8 || trigger[0] != 0xFF;
  w.intervallMs = intervall;
  Mc7Block vars = Vorlage(ordner, "DB1.MC7");
  EXPECT_TRUE(VarsDBVorlagePatchen(vars, w));
  t.DatenLaden(vars);
  for (std::uint16_t db : r.ringDBs) {
    Mc7Block ring = Vorlage(ordner, "DB2.MC7");
    EXPECT_TRUE(PufferDBGroessePatchen(ring, db, r.ringBytes));
    t.DatenLaden(ring);
  }
  t.Ob1MitAufruf(r.main);
  t.sps_.Starten();
  return r;
}

void StartBits(VorlagenLauf& t, std::uint16_t vars, bool an) {
  std::uint8_t* v = t.Db(vars);
  v[16] = static_cast<std::uint8_t>(an ? v[16] | 1 : v[16] & ~1);
  v[40] = static_cast<std::uint8_t>(an ? v[40] | 4 : v[40] & ~4);
}

// What the ring reader stores out of the ring (in its reads of at most 150 bytes), as (time,
// values) per stored record, and the pause markers as empty value lists.
struct Gelesen {
  std::uint32_t sekunden;
  std::uint16_t ms;
  std::vector<std::uint32_t> werte;
};
std::vector<Gelesen> RingLesen(VorlagenLauf& t, const Ring& r, std::uint16_t db, RingZustand& z,
                               std::vector<std::uint32_t>& letzte, int lesungen) {
  std::vector<Gelesen> g;
  for (int i = 0; i < lesungen; ++i) {
    const RingLesung l = RingLeseplan(static_cast<std::uint32_t>(z.position), r.ringBytes, r.satz);
    z.position = static_cast<std::int32_t>(l.position);
    std::span<const std::uint8_t> daten(t.Db(db) + l.position, l.anzahl * r.satz);
    const RingAuswertung a = RingDatenAuswerten(z, daten, l.anzahl, r.satz, r.plaetze, letzte);
    EXPECT_FALSE(a.bcdFehler);
    for (const RingAuswertung::Schritt& s : a.schritte) {
      if (s.art == RingAuswertung::Art::Werte) g.push_back({s.sekunden, s.ms, s.werte});
      if (s.art == RingAuswertung::Art::Pause) g.push_back({0, 0, {}});
    }
  }
  return g;
}

// 2026-12-13 10:20:30 in seconds of the recording's calendar, as the reader decodes the clock.
std::uint32_t Sekunden(std::uint32_t tick) {
  std::uint8_t dt[8] = {0x26, 0x12, 0x13, 0x10, 0x20, 0x30, 0, 0};
  std::uint32_t s = 0;
  std::uint16_t ms = 0;
  EXPECT_TRUE(BcdZeitDekodieren(dt, s, ms));
  return s + tick / 1000;
}

TEST_F(VorlagenLauf, DynamischerRingNimmtJedenZyklusAufUndDerRingleserDekodiertGenauDasMuster) {
  // A ring of 6 records: the pattern runs round it three times while the reader keeps up.
  const Ring r = Vorbereiten(*this, "MC7", 6 * 24, 1, std::vector<std::uint8_t>(8, 0xFF));
  ASSERT_EQ(r.satz, 4u + 2 + 2 + 1 + 1 + 2 + kSatzKopf);  // ED4, EW2, DBW0, EB1, DBB1, 10 bits
  const std::uint16_t ring = r.ringDBs[0];

  Zyklus(0);  // no start bits: nothing is recorded
  EXPECT_EQ(DbDoppel(r.vars, 116), 0u);
  EXPECT_EQ(DbWort(ring, 0), 0u);

  StartBits(*this, r.vars, true);
  RingZustand z;
  std::vector<std::uint32_t> letzte(kSignale.size(), 0);
  std::uint32_t n = 1;
  for (int runde = 0; runde < 9; ++runde) {
    const std::uint32_t von = n;
    for (int i = 0; i < 2; ++i) Zyklus(n++);
    const std::vector<Gelesen> g = RingLesen(*this, r, ring, z, letzte, 2);
    ASSERT_EQ(g.size(), 2u) << "round " << runde;
    for (std::uint32_t k = 0; k < 2; ++k) {
      const std::uint32_t zyklus = von + k;
      EXPECT_EQ(g[k].werte, Erwartet(kSignale, zyklus)) << "cycle " << zyklus;
      const std::uint32_t tick = (zyklus + 1) * 10;  // cycle 0 ran at 0, cycle n at 10 n
      EXPECT_EQ(g[k].sekunden, Sekunden(tick - 10));
      EXPECT_EQ(g[k].ms, (tick - 10) % 1000);
    }
  }
  EXPECT_EQ(z.ueberlauf, 0);
  EXPECT_EQ(z.vorigerZaehler, 18);
  // Records written: DBW 116 high, DBW 118 low; the trigger result holds (no start condition).
  EXPECT_EQ(DbDoppel(r.vars, 116), 18u);
  EXPECT_EQ(Db(r.vars)[60] & 1, 1);
  // The PC's stop clears the start bits: no further records.
  StartBits(*this, r.vars, false);
  Zyklus(n++);
  EXPECT_EQ(DbDoppel(r.vars, 116), 18u);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(VorlagenLauf, TriggerFalschSchreibtPauseUndHaeltDieLeseposition) {
  // Trigger: true while flag M 20.0 is set (the compiled condition ends in BEB).
  const Mc7Block fc12 = Uebersetzt("FUNCTION FC12\nBEGIN\nU M 20.0\nBEB\nEND_FUNCTION\n");
  std::vector<std::uint8_t> trigger;
  ASSERT_EQ(TriggerCodeAusFC12(fc12, 30, &trigger), TriggerCodeFehler::Keiner);
  const Ring r = Vorbereiten(*this, "MC7", 10 * 24, 1, trigger);
  const std::uint16_t ring = r.ringDBs[0];
  StartBits(*this, r.vars, true);
  RingZustand z;
  std::vector<std::uint32_t> letzte(kSignale.size(), 0);
  std::uint8_t* m = sps_.Kern().MerkerZeiger();
  m[20] = 1;
  Zyklus(1);
  Zyklus(2);
  m[20] = 0;
  Zyklus(3);
  EXPECT_EQ(Db(r.vars)[60] & 1, 0);  // the trigger result
  // The first false cycle leaves the next record unwritten; from the second on it reads "false".
  std::vector<Gelesen> g = RingLesen(*this, r, ring, z, letzte, 1);
  ASSERT_EQ(g.size(), 2u);
  Zyklus(4);
  g = RingLesen(*this, r, ring, z, letzte, 1);
  ASSERT_EQ(g.size(), 1u);  // the pause
  EXPECT_TRUE(g[0].werte.empty());
  EXPECT_EQ(z.position, static_cast<std::int32_t>(2 * r.satz));
  m[20] = 1;
  Zyklus(5);
  EXPECT_EQ(Db(r.vars)[60] & 1, 1);
  g = RingLesen(*this, r, ring, z, letzte, 1);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].werte, Erwartet(kSignale, 5));
  EXPECT_EQ(z.vorigerZaehler, 3);  // counters run on without gaps
  EXPECT_EQ(DbDoppel(r.vars, 116), 3u);
}

TEST_F(VorlagenLauf, IntervallLaesstZyklenDazwischenAus) {
  const Ring r = Vorbereiten(*this, "MC7", 20 * 24, 1, std::vector<std::uint8_t>(8, 0xFF), 30);
  StartBits(*this, r.vars, true);
  for (std::uint32_t n = 1; n <= 10; ++n) Zyklus(n);  // ticks 0..90: records at 0, 30, 60, 90
  EXPECT_EQ(DbDoppel(r.vars, 116), 4u);
  RingZustand z;
  std::vector<std::uint32_t> letzte(kSignale.size(), 0);
  const std::vector<Gelesen> g = RingLesen(*this, r, r.ringDBs[0], z, letzte, 1);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[1].werte, Erwartet(kSignale, 4));
  EXPECT_EQ(g[3].ms, 90);
}

TEST_F(VorlagenLauf, OfflineFuelltDieRingDBsNacheinanderUndHaeltBeiVollemSpeicher) {
  const Ring r = Vorbereiten(*this, "mc7_off", 3 * 24, 3, std::vector<std::uint8_t>(8, 0xFF));
  StartBits(*this, r.vars, true);
  EXPECT_EQ(Db(r.vars)[40] & 4, 4);  // runs
  for (std::uint32_t n = 1; n <= 12; ++n) Zyklus(n);
  // 3 data blocks of 3 records: full after 9, the controller stopped by itself.
  EXPECT_EQ(DbDoppel(r.vars, 116), 9u);
  EXPECT_EQ(Db(r.vars)[60] & 3, 2);  // bit 0 clear (stopped), bit 1 set (memory full)
  EXPECT_EQ(Db(r.vars)[40] & 4, 0);
  // The fetch: every ring data block from position 0 until the position stays.
  RingZustand z;
  std::vector<std::uint32_t> letzte(kSignale.size(), 0);
  std::uint32_t zyklus = 1;
  for (std::uint16_t db : r.ringDBs) {
    z.position = 0;
    const std::vector<Gelesen> g = RingLesen(*this, r, db, z, letzte, 3);
    ASSERT_EQ(g.size(), 3u) << "DB " << db;
    for (const Gelesen& s : g) EXPECT_EQ(s.werte, Erwartet(kSignale, zyklus++));
  }
  EXPECT_EQ(z.ueberlauf, 0);
}

TEST_F(VorlagenLauf, OfflineStartUndStoppZeit) {
  const Ring r = Vorbereiten(*this, "mc7_off", 20 * 24, 1, std::vector<std::uint8_t>(8, 0xFF));
  // Start 2026-12-13 10:21, stop 10:23 (the clock starts at 10:20:30).
  std::uint8_t* v = Db(r.vars);
  const std::uint8_t start[7] = {26, 12, 13, 0, 10, 21, 0}, stopp[7] = {26, 12, 13, 0, 10, 23, 0};
  std::memcpy(v + 122, start, 7);
  std::memcpy(v + 130, stopp, 7);
  StartBits(*this, r.vars, true);
  Zyklus(1);
  EXPECT_EQ(DbDoppel(r.vars, 116), 0u);
  EXPECT_EQ(v[60] & 1, 0);  // not started
  tick_ = 30000;            // 10:21:00
  Zyklus(2);
  Zyklus(3);
  EXPECT_EQ(DbDoppel(r.vars, 116), 2u);
  EXPECT_EQ(v[60] & 1, 1);
  tick_ = 150000;  // 10:23:00
  Zyklus(4);
  EXPECT_EQ(DbDoppel(r.vars, 116), 2u);
  EXPECT_EQ(v[60] & 3, 0);  // stopped, not full
  EXPECT_EQ(v[40] & 4, 0);
}

TEST_F(VorlagenLauf, PermanentFuelltDatenDBsImWechselMitBereitQuittungUndUeberlauf) {
  const std::uint16_t vars = 30, main = 20;
  const std::vector<std::uint16_t> datenDBs = {31, 32};
  const PermanentCode code = PermanentCodeErzeugen(vars, kSignale);
  Mc7Block m = Vorlage("MC7_2", "FC1.MC7");
  ASSERT_TRUE(MainVorlagePatchen(m, main, vars, code.code.BigEndian(), std::vector<std::uint8_t>(8, 0xFF)));
  CodeLaden(m);
  const std::uint32_t groesse = 200;
  const std::uint32_t proDB = PermanentMesswerteProDB(groesse, code.bitsProMesswert);
  Mc7Block v = Vorlage("MC7_2", "DB1.MC7");
  ASSERT_TRUE(PermanentVarsDBPatchen(v, vars, static_cast<std::uint16_t>(proDB), datenDBs));
  DatenLaden(v);
  for (std::uint16_t db : datenDBs) {
    Mc7Block d = Vorlage("MC7_2", "DB10.MC7");
    ASSERT_TRUE(PufferDBGroessePatchen(d, db, groesse));
    DatenLaden(d);
  }
  Ob1MitAufruf(main);
  sps_.Starten();

  std::vector<std::uint16_t> breiten;
  std::vector<Mc7Signal> gepackt;
  for (int i : code.reihenfolge) {
    breiten.push_back(kSignale[static_cast<std::size_t>(i)].bitBreite);
    gepackt.push_back(kSignale[static_cast<std::size_t>(i)]);
  }
  auto hochladen = [&](std::uint16_t db) {
    std::vector<std::uint8_t> block(kBausteinKopf, 0);
    block.insert(block.end(), Db(db), Db(db) + groesse);
    return PermanentBlockAuswerten(block, breiten, proDB, code.auffuellen, 0, 0, 1.0);
  };
  std::uint32_t n = 1;
  for (std::uint32_t i = 0; i < proDB; ++i) Zyklus(n++);
  EXPECT_EQ(Db(31)[8] & 1, 1);  // ready
  EXPECT_EQ(Db(32)[8] & 1, 0);
  PermanentBlock b = hochladen(31);
  EXPECT_FALSE(b.ueberlauf);
  ASSERT_EQ(b.saetze.size(), proDB);
  for (std::uint32_t k = 0; k < proDB; ++k) EXPECT_EQ(b.saetze[k].werte, Erwartet(gepackt, k + 1)) << k;
  Db(31)[8] = 0;  // acknowledged (DatenBereitQuittieren)
  for (std::uint32_t i = 0; i < proDB; ++i) Zyklus(n++);
  EXPECT_EQ(Db(32)[8] & 1, 1);
  // DB 32 is not acknowledged; DB 31 is filled again, then DB 32 once more: an overflow.
  for (std::uint32_t i = 0; i < 2 * proDB; ++i) Zyklus(n++);
  b = hochladen(32);
  EXPECT_TRUE(b.ueberlauf);
  EXPECT_EQ(b.saetze.front().werte, Erwartet(gepackt, 3 * proDB + 1));
  // The PC's stop: DBB 0 = 0 ends the recording.
  Db(vars)[0] = 0;
  const std::uint32_t fuellung = DbDoppel(31, 0);
  for (std::uint32_t i = 0; i < 2 * proDB; ++i) Zyklus(n++);
  EXPECT_EQ(DbDoppel(31, 0), fuellung);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

}  // namespace
