// The recording main road: ring decoding, grouping, message lists and files, and whole recordings
// from the simulated controller and from an S7 server on loopback (stop codes, reconnect).
#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "../platform/FakeS7Server.h"
#include "Aufzeichnung.h"
#include "Dateihilfen.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "KommTransport.h"
#include "KomuModem.h"
#include "KomuThread.h"
#include "Meldungen.h"
#include "ModemPeer.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestSteuerung.h"
#include "TestUmgebung.h"
#include "VersetzteUhr.h"
#include "Verbindungen.h"
#include "Zyklusgenau.h"
#include "Zeitgrenze.h"

namespace {

using namespace aufzeichnung;
using Bytes = std::vector<std::uint8_t>;

// ---- Ring records ------------------------------------------------------------------------------

TEST(Ringlesen, LeseplanBleibtImRingUndBeginntVorne) {
  struct Fall {
    std::uint32_t pos, ring, satz, erwPos, erwAnzahl;
  } faelle[] = {
      {0, 1000, 12, 0, 12},    // 150 / 12 whole records
      {996, 1000, 12, 0, 12},  // nothing fits before the end: from 0 again
      {900, 1000, 12, 900, 8}, // only what fits before the end
      {0, 1000, 151, 0, 0},    // a record above 150 bytes gives nothing
      {98, 98, 14, 0, 7},      // a ring below 150 bytes: from 0 again, never past its end
  };
  for (const Fall& f : faelle) {
    const RingLesung l = RingLeseplan(f.pos, f.ring, f.satz);
    EXPECT_EQ(l.position, f.erwPos) << f.pos;
    EXPECT_EQ(l.anzahl, f.erwAnzahl) << f.pos;
  }
}

Bytes Datensatz(std::uint16_t zaehler, std::uint8_t jahr, std::uint8_t sekunde, std::uint16_t ms, std::uint16_t wert) {
  auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
  return Bytes{static_cast<std::uint8_t>(zaehler >> 8), static_cast<std::uint8_t>(zaehler), jahr, 0x03, 0x15, 0x10,
               0x20, bcd(sekunde), static_cast<std::uint8_t>(bcd(ms / 10)),
               static_cast<std::uint8_t>((ms % 10) << 4 | 0x3), static_cast<std::uint8_t>(wert >> 8),
               static_cast<std::uint8_t>(wert)};
}
Bytes Verketten(std::initializer_list<Bytes> t) {
  Bytes r;
  for (const auto& b : t) r.insert(r.end(), b.begin(), b.end());
  return r;
}

TEST(Ringlesen, BcdJahrUndMillisekunden) {
  std::uint32_t s70 = 0, s71 = 0;
  std::uint16_t ms = 0;
  const Bytes a = Datensatz(1, 0x70, 5, 123, 0), b = Datensatz(1, 0x71, 5, 123, 0);
  ASSERT_TRUE(BcdZeitDekodieren(a.data() + 2, s70, ms));
  EXPECT_EQ(ms, 123);
  EXPECT_EQ(s70, core::DatumZuSekunden(15, 3, 2070, 10, 20, 5));
  ASSERT_TRUE(BcdZeitDekodieren(b.data() + 2, s71, ms));
  EXPECT_EQ(s71, core::DatumZuSekunden(15, 3, 1971, 10, 20, 5));
  Bytes kaputt = a;
  kaputt[4] = 0x1A;
  EXPECT_FALSE(BcdZeitDekodieren(kaputt.data() + 2, s70, ms));
}

class RingAuswertungTest : public ::testing::Test {
 protected:
  RingAuswertung Lesen(const Bytes& daten) {
    return RingDatenAuswerten(z, daten, static_cast<std::uint32_t>(daten.size() / 12), 12, plaetze, letzte);
  }
  RingZustand z;
  std::vector<SignalPlatz> plaetze{SignalPlatz{0, 0, 16}};
  std::vector<std::uint32_t> letzte;
};

TEST_F(RingAuswertungTest, LueckeImZaehlerWirdErstBeimViertenMalUebersprungen) {
  const Bytes daten = Verketten({Datensatz(5, 0x24, 1, 0, 50), Datensatz(6, 0x24, 2, 0, 60), Datensatz(8, 0x24, 3, 0, 80)});
  RingAuswertung a = Lesen(daten);
  ASSERT_EQ(a.schritte.size(), 2u);
  EXPECT_EQ(z.position, 24);
  EXPECT_EQ(z.schlechteSaetze, 1);
  // The bad record is read again on its own three more times; the third of them skips it.
  const Bytes rest = Datensatz(8, 0x24, 3, 0, 80);
  EXPECT_TRUE(Lesen(rest).schritte.empty());
  EXPECT_TRUE(Lesen(rest).schritte.empty());
  a = Lesen(rest);
  ASSERT_EQ(a.schritte.size(), 1u);
  EXPECT_EQ(a.schritte[0].art, RingAuswertung::Art::UeberlaufMarke);
  EXPECT_EQ(z.ueberlauf, 1);
  EXPECT_EQ(z.position, 36);
  // After the skip the sequence goes on from 8.
  a = Lesen(Datensatz(9, 0x24, 4, 0, 90));
  ASSERT_EQ(a.schritte.size(), 1u);
  EXPECT_EQ(a.schritte[0].werte[0], 90u);
}

TEST_F(RingAuswertungTest, ZaehlerUeberlaufNurZeitUndTriggerFalsch) {
  z.vorigerZaehler = kZaehlerMax - 1;
  RingAuswertung a = Lesen(Verketten({Datensatz(kZaehlerMax, 0x24, 1, 0, 6), Datensatz(1, 0x24, 1, 0, 7)}));
  ASSERT_EQ(a.schritte.size(), 2u);  // 0x7FFE is followed by 1
  EXPECT_EQ(z.vorigerZaehler, 1);
  EXPECT_EQ(a.schritte[1].werte[0], 7u);
  // A time-only record repeats the last values and keeps the position.
  const std::int32_t pos = z.position;
  a = Lesen(Verketten({Datensatz(0xFFFF, 0x24, 2, 0, 999), Datensatz(2, 0x24, 3, 0, 8)}));
  ASSERT_EQ(a.schritte.size(), 1u);
  EXPECT_EQ(a.schritte[0].werte[0], 7u);
  EXPECT_EQ(z.position, pos);
  a = Lesen(Datensatz(0xFFFE, 0x24, 2, 0, 0));
  ASSERT_EQ(a.schritte.size(), 1u);
  EXPECT_EQ(a.schritte[0].art, RingAuswertung::Art::Pause);
  EXPECT_EQ(a.status.rfind("Trigger==false....", 0), 0u);
}

// A ring of 6 records of 12 bytes, written as the controller writes it: record n (from 1) into
// place (n - 1) mod 6, counter running on from `ersterZaehler` (after 0x7FFE comes 1), time
// n x 100 ms, value n, and the invalid record 0xFFFA into the place after it (where the next one
// goes), so that the ring holds the 5 newest records. The reader reads 4 records, the line goes while the controller writes
// `weg` more, then it reads again, the controller writes 2 more, and the reader reads on long
// after it has caught up with the controller.
struct Ueberrundung {
  const char* name;
  std::uint16_t ersterZaehler;
  std::uint32_t weg;
  std::uint32_t verloren;  // records written over before they were read
};
void PrintTo(const Ueberrundung& u, std::ostream* os) { *os << u.name; }

class RingUeberrundet : public ::testing::TestWithParam<Ueberrundung> {
 protected:
  static constexpr std::uint32_t kSaetze = 6, kSatz = 12;
  void Schreiben(std::uint32_t n) {
    const std::uint16_t zaehler =
        static_cast<std::uint16_t>((GetParam().ersterZaehler - 1 + n - 1) % kZaehlerMax + 1);
    const Bytes satz = Datensatz(zaehler, 0x24, static_cast<std::uint8_t>(n / 10), static_cast<std::uint16_t>(n % 10 * 100),
                                 static_cast<std::uint16_t>(n));
    std::copy(satz.begin(), satz.end(), ring_.begin() + (n - 1) % kSaetze * kSatz);
    const Bytes marke = Datensatz(kZaehlerUngueltig, 0x24, 0, 0, 0);
    std::copy(marke.begin(), marke.end(), ring_.begin() + n % kSaetze * kSatz);
  }
  // `lesungen` reads as the read cycle makes them; what they store: values, and -1 for a gap mark,
  // -2 for an overflow mark, -3 for a pause.
  void Lesen(int lesungen) {
    for (int i = 0; i < lesungen; ++i) {
      const RingLesung l = RingLeseplan(static_cast<std::uint32_t>(z_.position), kSaetze * kSatz, kSatz);
      z_.position = static_cast<std::int32_t>(l.position);
      z_.ringSaetze = kSaetze;
      const RingAuswertung a = RingDatenAuswerten(
          z_, std::span<const std::uint8_t>(ring_.data() + l.position, l.anzahl * kSatz), l.anzahl, kSatz, plaetze_,
          letzte_);
      EXPECT_FALSE(a.bcdFehler);
      for (const RingAuswertung::Schritt& s : a.schritte) {
        switch (s.art) {
          case RingAuswertung::Art::Werte:
            gelesen_.push_back(static_cast<long>(s.werte.at(0)));
            zeiten_.push_back(s.sekunden * 1000ull + s.ms);
            break;
          case RingAuswertung::Art::LueckenMarke: gelesen_.push_back(-1); break;
          case RingAuswertung::Art::UeberlaufMarke: gelesen_.push_back(-2); break;
          case RingAuswertung::Art::Pause: gelesen_.push_back(-3); break;
        }
      }
    }
  }
  Bytes ring_ = Bytes(kSaetze * kSatz, 0);
  RingZustand z_;
  std::vector<SignalPlatz> plaetze_{SignalPlatz{0, 0, 16}};
  std::vector<std::uint32_t> letzte_;
  std::vector<long> gelesen_;
  std::vector<std::uint64_t> zeiten_;
};

TEST_P(RingUeberrundet, SpeichertJedenSatzEinmalInZeitfolgeUndZaehltDieUeberschriebenen) {
  const Ueberrundung& u = GetParam();
  std::uint32_t n = 1;
  for (; n <= 4; ++n) Schreiben(n);
  Lesen(3);
  ASSERT_EQ(gelesen_, (std::vector<long>{1, 2, 3, 4}));
  for (std::uint32_t i = 0; i < u.weg; ++i, ++n) Schreiben(n);
  Lesen(12);
  Schreiben(n++);
  Schreiben(n++);
  Lesen(20);  // long after the reader has caught up: the older round is never taken
  // 1..4, the gap's mark when records were written over, the records the ring still held, and
  // the two written afterwards.
  std::vector<long> soll = {1, 2, 3, 4};
  if (u.verloren > 0) soll.push_back(-1);
  for (std::uint32_t k = 5 + u.verloren; k < n; ++k) soll.push_back(static_cast<long>(k));
  EXPECT_EQ(gelesen_, soll);
  EXPECT_EQ(z_.ueberlauf, static_cast<std::int32_t>(u.verloren));
  for (std::size_t i = 1; i < zeiten_.size(); ++i) EXPECT_LT(zeiten_[i - 1], zeiten_[i]) << "sample " << i;
  // The records after the gap follow the controller's counter.
  const std::uint16_t letzter = static_cast<std::uint16_t>((u.ersterZaehler - 1 + n - 2) % kZaehlerMax + 1);
  EXPECT_EQ(z_.vorigerZaehler, letzter);
}

INSTANTIATE_TEST_SUITE_P(
    Ausfaelle, RingUeberrundet,
    ::testing::Values(
        Ueberrundung{"ImRing", 1, 4, 0}, Ueberrundung{"RingVoll", 1, 5, 0},
        // The invalid record on the reader's place (5 written over); the reader waits on it until
        // 11 and 12 come, and 6 and 7 are written over meanwhile.
        Ueberrundung{"MarkeAufDemLeseplatz", 1, 6, 3}, Ueberrundung{"EinSatzMehrAlsDerRing", 1, 7, 2},
        Ueberrundung{"AnderthalbRinge", 1, 9, 4}, Ueberrundung{"UeberZweiRinge", 1, 14, 9},
        Ueberrundung{"UeberZaehlerende", 0x7FFB, 9, 4}),
    [](const ::testing::TestParamInfo<Ueberrundung>& i) { return std::string(i.param.name); });

TEST(PermanentBlock, BitstromZeitenUndBlockende) {
  // Signals: bit, bit, word, bit, byte. Record 0: bits 1,0, word 0x1234, bit 1, byte 0x56.
  std::vector<std::uint8_t> block(kBausteinKopf + 10, 0);
  block[kBausteinKopf + 9] = 1;  // overflow flag
  const std::vector<std::uint8_t> saetze = {
      0b01, 0x12, 0x34, 0b1, 0x56,  // the bit after the word starts a byte of its own
      0b10, 0xAB, 0xCD, 0b0, 0xEF,
  };
  block.insert(block.end(), saetze.begin(), saetze.end());
  const std::vector<std::uint16_t> breiten = {1, 1, 16, 1, 8};
  struct Fall {
    std::uint32_t saetze;
    bool ausrichten;
    std::size_t erwartet;
  };
  for (const Fall& f : {Fall{2, true, 2}, Fall{3, true, 2}}) {
    const PermanentBlock b = PermanentBlockAuswerten(block, breiten, f.saetze, f.ausrichten, 1000, 900, 40.5);
    EXPECT_TRUE(b.ueberlauf);
    ASSERT_EQ(b.saetze.size(), f.erwartet) << "a record past the block's end is not taken";
    EXPECT_EQ(b.saetze[0].werte, (std::vector<std::uint32_t>{1, 0, 0x1234, 1, 0x56}));
    EXPECT_EQ(b.saetze[1].werte, (std::vector<std::uint32_t>{0, 1, 0xABCD, 0, 0xEF}));
    // 900 + 40 = 940 ms; 900 + 81 = 981 ms.
    EXPECT_EQ(b.saetze[0].sekunden, 1000u);
    EXPECT_EQ(b.saetze[0].ms, 940u);
    EXPECT_EQ(b.saetze[1].ms, 981u);
  }
  // Milliseconds carry into the seconds.
  const PermanentBlock b = PermanentBlockAuswerten(block, breiten, 2, true, 1000, 990, 20.0);
  EXPECT_EQ(b.saetze[1].sekunden, 1001u);
  EXPECT_EQ(b.saetze[1].ms, 30u);
  EXPECT_TRUE(PermanentBlockAuswerten(std::span<const std::uint8_t>(block.data(), 20), breiten, 2, true, 0, 0, 1.0)
                  .saetze.empty());
}

TEST(Packung, GroesseUndPlaetze) {
  const std::vector<std::uint16_t> breiten{1, 16, 1, 8, 32, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(PackGroesse(breiten), 2 + 1 + 4 + 2);  // nine bits take two bytes
  // Record order: the 32-bit signal, the 16-bit, the 8-bit, then the bits from bit 0.
  EXPECT_EQ(SatzReihenfolge(breiten), (std::vector<int>{4, 1, 3, 0, 2, 5, 6, 7, 8, 9, 10, 11}));
  const auto p = SatzPlaetze(breiten);
  EXPECT_EQ(p[4].byteVersatz, 0);
  EXPECT_EQ(p[1].byteVersatz, 4);
  EXPECT_EQ(p[3].byteVersatz, 6);
  EXPECT_EQ(p[0].byteVersatz, 7);
  EXPECT_EQ(p[0].bit, 0);
  EXPECT_EQ(p[2].byteVersatz, 7);
  EXPECT_EQ(p[2].bit, 1);
  EXPECT_EQ(p[11].byteVersatz, 8);
  EXPECT_EQ(p[11].bit, 0);
  EXPECT_EQ(p[1].bitBreite, 16);
}

// ---- Grouping and the storage checks ------------------------------------------------------------

TEST(Gruppierung, ReihenfolgeDesErstenAuftretens) {
  const Gruppierung g = KurvenNachVerbindungGruppieren({20, 10, 20, 30});
  ASSERT_EQ(g.gruppen.size(), 3u);
  EXPECT_EQ(g.gruppen[0].connectionId, 20u);
  EXPECT_EQ(g.gruppen[1].connectionId, 10u);
  EXPECT_EQ(g.gruppen[2].connectionId, 30u);
  EXPECT_EQ(g.reihenfolge, (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(g.gruppen[1].erstePosition, 2u);
}

// The first signal the read cycle reads takes the first place when the first is left out; the
// left-out indexes before it move one place down.
TEST(Gruppierung, ErsterGelesenerSignalFuehrt) {
  struct Fall {
    const char* was;
    std::uint32_t anzahl;
    std::vector<std::uint32_t> ohne;
    std::optional<std::uint32_t> quelle;
    std::vector<std::uint32_t> danach;  // `ohne` after the move
  } faelle[] = {
      {"nothing left out", 3, {}, std::nullopt, {}},
      {"first one read", 3, {1, 2}, std::nullopt, {}},
      {"first left out", 3, {0, 2}, 1u, {1, 2}},
      {"first two left out", 4, {1, 0}, 2u, {2, 1}},
      {"left out behind the leader keep their place", 5, {0, 3, 1}, 2u, {1, 3, 2}},
      {"all left out", 2, {0, 1}, std::nullopt, {}},
      {"no signals", 0, {0}, std::nullopt, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    const std::optional<std::uint32_t> q = VorzuziehendeKurve(f.anzahl, f.ohne);
    EXPECT_EQ(q, f.quelle);
    if (q) {
      EXPECT_EQ(NachVorziehen(f.ohne, *q), f.danach);
    }
  }
}

TEST(Speicherpruefung, GrenzenFuerPlatzUndDateigroesse) {
  struct Fall {
    std::optional<std::uint64_t> frei, datei;
    int code;
  } faelle[] = {
      {10485759u, 0, StopSpeicherplatz}, {10485760u, 0, StopKeiner},
      {1ull << 40, 2097152000ull, StopKeiner}, {1ull << 40, 2001ull * 1048576, StopDateigroesse},
      {std::nullopt, std::nullopt, StopKeiner},
  };
  for (const Fall& f : faelle) EXPECT_EQ(SpeicherPruefen(f.frei, f.datei), f.code);
}

// ---- Message lists ----------------------------------------------------------------------------

class MeldungenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  testhilfe::SkriptSeam seam;
};

TEST_F(MeldungenTest, SemikolonImTextUeberstehtSpeichernUndLaden) {
  const std::string ordner = umgebung.Pfad("");
  Meldungsliste l('s', ordner + "System_Messages.txt");
  l.Hinzufuegen(2, "Read error; retry");
  l.MitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 10, 0, 0), 5, "Trigger; again", 1234);
  ASSERT_TRUE(l.Speichern());
  EXPECT_FALSE(std::filesystem::exists(ordner + "System_Messages.txt.neu"));
  Meldungsliste g('s', ordner + "System_Messages.txt");
  ASSERT_TRUE(g.Laden());
  ASSERT_EQ(g.Anzahl(), 2u);
  EXPECT_EQ(g.Zeilen()[0].text, "Read error; retry");
  EXPECT_EQ(g.Zeilen()[0].Prioritaet(), 2);
  EXPECT_EQ(g.Zeilen()[0].link, "");
  EXPECT_EQ(g.Zeilen()[1].zeit, "01.02.26 10:00:00.005");
  EXPECT_EQ(g.Zeilen()[1].text, "Trigger; again");
  EXPECT_EQ(g.Zeilen()[1].link, "1234");
  // A line of an older file without a link.
  testhilfe::DateiSchreiben(ordner + "System_Messages.txt", "01.02.26 10:00:00;2;Read error;\n");
  ASSERT_TRUE(g.Laden());
  ASSERT_EQ(g.Anzahl(), 1u);
  EXPECT_EQ(g.Zeilen()[0].text, "Read error");
  // An empty list removes the file.
  g.Leeren();
  ASSERT_TRUE(g.Speichern());
  EXPECT_FALSE(std::filesystem::exists(ordner + "System_Messages.txt"));
}

// Saving a window's lists on a full disk: each list whose file could not be written is told with
// its file, and keeps its old content.
TEST_F(MeldungenTest, AlleSpeichernMeldetJedeListeDieNichtGeschriebenWurde) {
  FensterMeldungen m(umgebung.Pfad(""));
  m.system.Hinzufuegen(2, "short");
  ASSERT_TRUE(m.AlleSpeichern());
  const std::string vorher = testhilfe::DateiLesen(umgebung.Pfad("System_Messages.txt"));
  for (int i = 0; i < 100; ++i) {
    m.system.Hinzufuegen(2, "a longer text of the system list " + std::to_string(i));
    m.trigger.Hinzufuegen(2, "a longer text of the trigger list " + std::to_string(i));
  }
  m.anwender.Hinzufuegen(2, "fits");
  {
    testhilfe::Schreibgrenze grenze(1000);
    ASSERT_TRUE(grenze.Gesetzt());
    EXPECT_FALSE(m.AlleSpeichern());
  }
  ASSERT_EQ(seam.Nummern(), (std::vector<int>{9165, 9165}));
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9165, m.system.Datei(), std::string(std::strerror(EFBIG))));
  EXPECT_EQ(seam.meldungen[1].text, core::SprachTextF(9165, m.trigger.Datei(), std::string(std::strerror(EFBIG))));
  EXPECT_EQ(testhilfe::DateiLesen(umgebung.Pfad("System_Messages.txt")), vorher);
  EXPECT_TRUE(std::filesystem::exists(umgebung.Pfad("User_Messages.txt")));
}

TEST_F(MeldungenTest, VerteilenNachNummerUndUebernahmeDerAnwenderMeldungen) {
  FensterMeldungen m(umgebung.Pfad(""));
  int betreten = 0, verlassen = 0;
  KritischerAbschnitt k{[&] { ++betreten; }, [&] { ++verlassen; }};
  EXPECT_EQ(NachrichtVerteilen({WM_SYSTEMMELDUNG, 0, 0, "info"}, m, k), nullptr);  // priority 0: no pop-up
  EXPECT_EQ(NachrichtVerteilen({WM_SYSTEMMELDUNG, 1, 0, "fault"}, m, k), &m.system);
  ASSERT_TRUE(core::MeldungVormerken(core::DatumZuSekunden(3, 4, 2025, 1, 2, 3), 777, "event A"));
  ASSERT_TRUE(core::MeldungVormerken(core::DatumZuSekunden(3, 4, 2025, 1, 2, 4), 778, "event B"));
  EXPECT_EQ(NachrichtVerteilen({WM_ANWENDERMELDUNG, 0, 0, "user"}, m, k), &m.anwender);
  EXPECT_EQ(betreten, 1);
  EXPECT_EQ(verlassen, 1);
  ASSERT_EQ(m.anwender.Anzahl(), 2u);
  EXPECT_EQ(m.anwender.Zeilen()[1].zeit, "03.04.25 01:02:04");
  EXPECT_EQ(m.anwender.Zeilen()[1].link, "778");
  EXPECT_EQ(core::VorgemerkteMeldungenAnzahl(), 0u);
  EXPECT_EQ(m.system.Anzahl(), 2u);
  EXPECT_EQ(NachrichtVerteilen({WM_KURVENFENSTER_BEFEHL, 2, 0, {}}, m, k), nullptr);
}

// ---- Whole recordings ---------------------------------------------------------------------------

using aufzeichnungstest::TestFenster;

class AufzeichnungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    aufzeichnungstest::VerbindungenVorbereiten();
    Aufzeichnung::Instanz().wiederverbindenPauseMs = 20;
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
  }
  void TearDown() override {
    thread.Beenden();
    VerbindungenFreigeben();
    Haken() = AufzeichnungsHaken{};
    aufzeichnungstest::VerbindungenAufraeumen();
    platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
  }
  // Writes the description files of the signals, then opens them as the window does.
  std::unique_ptr<TestFenster> FensterMit(const std::vector<std::string>& operanden, std::uint32_t id) {
    return aufzeichnungstest::FensterMitSignalen(ordner, operanden, id);
  }
  plc::VerbindungsDaten& Verbindung(std::uint8_t typ, std::uint32_t id) {
    EXPECT_TRUE(aufzeichnungstest::VerbindungAnlegen(typ, id));
    return *plc::VerbindungsSatz(id);
  }
  // Runs the window timer until it asks for the stop (stop code or request), at most `ms`.
  bool TimerBisStopp(TestFenster& f, std::uint32_t ms, std::uint32_t jetzt = 0) {
    FensterTimerZustand z;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < ende) {
      if (AufzeichnungsTimerSchritt(f, z, jetzt)) return true;
      thread.SchritteAbwarten(thread.Schritte() + 1, 100);
    }
    return false;
  }
  std::string Fehlerprotokoll() { return testhilfe::DateiLesen(core::FehlerProtokollPfad()); }

  testhilfe::SkriptSeam seam;
  std::string ordner;
  TKomuThread thread;
};

TEST_F(AufzeichnungTest, SimulatorAufzeichnungMit100msBisZumStopp) {
  Verbindung(plc::WegS7Simulator, 4711);
  platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern&) {});
  auto f = FensterMit({"MB10", "MW20", "EB0"}, 4711);
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  EXPECT_TRUE(f->Daten().Aufzeichnung());
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, f->CrvPfad()), "1");
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Modus", "", 10, f->CrvPfad()), "0");
  ASSERT_TRUE(thread.SchritteAbwarten(8, 5000));
  Haupt().stopAnforderung->store(true);
  ASSERT_TRUE(TimerBisStopp(*f, 10000));
  AufzeichnungStoppen(*f);
  f->NachrichtenVerarbeiten();

  EXPECT_FALSE(f->Daten().Aufzeichnung());
  EXPECT_EQ(Aufzeichnung::Instanz().Fenster(), nullptr);
  EXPECT_FALSE(thread.Aktiv());
  EXPECT_TRUE(seam.Nummern().empty()) << "a stop request shows no box";
  EXPECT_EQ(platform::ProfilLesen("RECORDING", "Aktiv", "", 10, f->CrvPfad()), "0");
  // Every signal stored one value per poll step, on disk, about 100 ms apart.
  std::size_t n0 = 0;
  for (std::uint32_t i = 0; i < 3; ++i) {
    signale::GraLeser l(f->Daten().Kurve(i)->GraPfad());
    ASSERT_GE(l.SatzAnzahl(), 8u) << i;
    if (i == 0) n0 = l.SatzAnzahl();
    EXPECT_EQ(l.SatzAnzahl(), n0);
    signale::GraSatz a, b;
    l.SatzLesen(1, a);
    l.SatzLesen(l.SatzAnzahl() - 1, b);
    const std::uint32_t spanne = signale::RelativeZeit(b.sekunden, b.millisekunden, a.sekunden, a.millisekunden);
    EXPECT_GE(spanne, (l.SatzAnzahl() - 2) * 90u);
  }
  // Flags.bin: one u16 mark per record of the first signal, none marked in a steady recording.
  const std::string marken = testhilfe::DateiLesen(f->Daten().FlagsPfad());
  EXPECT_EQ(marken.size(), n0 * signale::kMarkenGroesse);
  EXPECT_EQ(marken.find_first_not_of('\0'), std::string::npos) << "no gap, event or STOP mark";
  EXPECT_TRUE(std::filesystem::exists(ordner + "bereiche.dat"));
  const std::string sys = testhilfe::DateiLesen(ordner + "System_Messages.txt");
  EXPECT_NE(sys.find(core::SprachText(1162)), std::string::npos) << sys;
  EXPECT_NE(sys.find(core::SprachText(1171)), std::string::npos) << sys;
  EXPECT_EQ(f->gespeichert, 1);
}

// The stop waits for an SMS under way, at most a second: one that a modem finishes quickly once the
// stop has begun is sent and reported before the stop returns; one that a modem keeps busy stays
// queued for later.
TEST_F(AufzeichnungTest, DerStoppWartetHoechstensEineSekundeAufDieSmsImVersand) {
  using testhilfe::ModemPeer;
  struct Fall {
    const char* name;
    ModemPeer::Skript skript;
    bool gesendet;
  };
  // The modem answers nothing before the stop has begun, so that the SMS is under way then.
  std::atomic<bool> stoppBegonnen{false};
  const auto nachDemStopp = [&stoppBegonnen] { return stoppBegonnen.load(); };
  const Fall faelle[] = {
      {"quick",
       [&](const std::string& b) -> std::vector<ModemPeer::Teil> {
         if (b.rfind("AT*A", 0) == 0) return {{0, "\r\nOK\r\n\r\nSMS OK\r\n", false, nachDemStopp}};
         return {{0, "\r\nOK\r\n", false, nachDemStopp}};
       },
       true},
      // A byte every 10 ms from the first command on: the dialogue goes on for seconds.
      {"babbling", ModemPeer::Immer({{"ATE", {{10, "#", true}}}}), false},
  };
  Verbindung(plc::WegS7Simulator, 4711);
  platform::simulator::SimulatorBearbeiten([](platform::simulator::SteuerungsKern&) {});
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    stoppBegonnen = false;
    ModemPeer peer(fall.skript);
    peer.Eintragen(umgebung.Ordner(), 1);
    ModemPort().com.store(1);
    SmsWarteschlange q;
    std::mutex m;
    std::vector<int> berichte;
    TKomuModem::Umgebung u;
    u.warteschlange = &q;
    u.uhr = std::make_unique<testhilfe::TestModemUhr>();
    u.einstellungen = [] {
      SmsEinstellungen e;
      e.modem = kModemComtimeEco;
      return e;
    };
    u.melden = [&](const SmsBericht& b) {
      std::lock_guard<std::mutex> l(m);
      berichte.push_back(b.textNr);
    };
    auto modem = std::make_unique<TKomuModem>(std::move(u));
    ModemSetzen(modem.get());

    auto f = FensterMit({"MB10"}, 4711);
    ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
    AufzeichnungStarten(*f, thread);
    ASSERT_TRUE(thread.SchritteAbwarten(2, 5000));
    ASSERT_TRUE(q.Einreihen(f.get(), EreignisSMS, "Target=0171;Message=Pump down"));
    ASSERT_TRUE(peer.BefehleAbwarten(1)) << "the SMS is under way";
    stoppBegonnen = true;
    ModemPeer::BedingungGeaendert();
    const auto start = std::chrono::steady_clock::now();
    AufzeichnungStoppen(*f);
    const auto dauer = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(f->Daten().Aufzeichnung());
    EXPECT_LT(dauer, std::chrono::milliseconds(testhilfe::Zeitgrenze(3000)));
    {
      std::lock_guard<std::mutex> l(m);
      EXPECT_EQ(berichte, fall.gesendet ? std::vector<int>{1567} : std::vector<int>{});
    }
    EXPECT_EQ(q.Wartend(), fall.gesendet ? 0u : 1u);
    EXPECT_TRUE(modem->Laeuft());
    ModemSetzen(nullptr);
    modem.reset();
  }
}

// The stamps' wall clock as a test's schedule clock shows it (µs), on 1 March 2026 from 10:00.
void UhrFolgtDemTakt(std::function<std::uint64_t()> jetztUs) {
  core::UhrSetzen([jetztUs = std::move(jetztUs)] {
    const std::uint64_t ms = jetztUs() / 1000;
    core::LokaleZeit z;
    z.datum = core::DatumUhrzeit{1,
                                 3,
                                 2026,
                                 10,
                                 static_cast<std::uint8_t>(ms / 60000 % 60),
                                 static_cast<std::uint8_t>(ms / 1000 % 60)};
    z.millisekunden = static_cast<std::uint16_t>(ms % 1000);
    return z;
  });
}

// A scan-exact recording on a fake monotonic clock: each read takes the time the test gives it
// (the clock moves while the values are stored), each wait moves the clock to its end.
TEST_F(AufzeichnungTest, AbtastungFolgtDemFestenZeitplan) {
  Verbindung(plc::WegS7Simulator, 4711);
  auto f = FensterMit({"MB10", "MW20"}, 4711);
  f->intervall = 10;
  constexpr std::uint64_t t0 = 5'000'000;  // µs
  std::uint64_t jetzt = t0;
  std::vector<std::uint64_t> lesen, warten;
  // Read times in ms: steady 2, one slow read of 13 (late for its slot, the next one keeps its
  // time), one of 25 (the slot after it passes entirely and is skipped).
  const std::vector<std::uint64_t> dauer = {2, 2, 13, 2, 25, 2, 2};
  Aufzeichnung& a = Aufzeichnung::Instanz();
  a.taktUhr.jetztUs = [&] { return jetzt; };
  // The samples are stamped by the same clock: each in a millisecond of its own.
  UhrFolgtDemTakt([&] { return jetzt; });
  a.taktUhr.wartenBis = [&](std::uint64_t bis) {
    warten.push_back((bis - t0) / 1000);
    jetzt = std::max(jetzt, bis);
    return true;
  };
  Haken().ereignissePruefen = [&](plc::VerbindungClass&, signale::GraphClass*) {
    lesen.push_back((jetzt - t0) / 1000);
    jetzt += dauer[std::min(lesen.size() - 1, dauer.size() - 1)] * 1000;
  };
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  thread.Beenden();  // the test runs the poll steps itself
  AufzeichnungStarten(*f, thread);
  for (std::size_t i = 0; i < dauer.size(); ++i) thread.AbfrageSchritt();
  AufzeichnungStoppen(*f);
  a.taktUhr = TaktUhr{};
  core::UhrSetzen({});

  // Slots every 10 ms from 0: the read of slot 3 starts late at 33 after the slow one, slot 4 is
  // still at 40; the read from 40 to 65 covers all of slot 5 (50..60), so slot 6 runs at once.
  EXPECT_EQ(lesen, (std::vector<std::uint64_t>{0, 10, 20, 33, 40, 65, 70}));
  EXPECT_EQ(warten, (std::vector<std::uint64_t>{10, 20, 40, 70, 80}));
  EXPECT_EQ(a.laufzeit.takt.Verpasst(), 1u);
  signale::GraLeser l(f->Daten().Kurve(0)->GraPfad());
  EXPECT_EQ(l.SatzAnzahl(), dauer.size());
}

// A 1 ms scan-exact recording whose main thread wakes late for its slots: the stand-in thread
// takes the turns meanwhile and the samples go on; once the main thread is back, the two share
// the turns. Every step stores its sample in the value file.
TEST_F(AufzeichnungTest, DerVertreterLiestDieSlotsWennDerHauptfadenSpaetErwacht) {
  Verbindung(plc::WegS7Simulator, 4711);
  auto f = FensterMit({"MW20"}, 4711);
  f->intervall = 1;
  std::mutex m;
  std::condition_variable cv;
  bool halten = true;
  bool gehalten = false;
  Haken().zumZugGeweckt = [&](bool vertreter) {
    if (vertreter) return;
    std::unique_lock<std::mutex> l(m);
    gehalten = gehalten || halten;
    cv.notify_all();
    cv.wait(l, [&] { return !halten; });
  };
  auto freigeben = [&] {
    {
      std::lock_guard<std::mutex> l(m);
      halten = false;
    }
    cv.notify_all();
  };
  struct AmEnde {
    std::function<void()> tun;
    ~AmEnde() { tun(); }
  } amEnde{freigeben};
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  {
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return gehalten; })) << "the main thread woke for a slot";
  }
  const std::uint64_t vorher = thread.Schritte();
  const std::uint64_t zuegeVorher = thread.VertreterZuege();
  ASSERT_TRUE(thread.SchritteAbwarten(vorher + 200, 10000)) << "the steps go on while the main thread is held";
  // Every step was a stand-in's turn (one may have been under way when the two were counted).
  EXPECT_GE(thread.VertreterZuege() - zuegeVorher, 199u);
  freigeben();
  ASSERT_TRUE(thread.SchritteAbwarten(thread.Schritte() + 200, 10000));
  AufzeichnungStoppen(*f);
  EXPECT_TRUE(seam.Nummern().empty());
  signale::GraLeser l(f->Daten().Kurve(0)->GraPfad());
  // A step whose read ended in the millisecond of the record before it (a late read, then the
  // slot read at once) stores nothing: no two records share a millisecond.
  EXPECT_GE(l.SatzAnzahl() + Aufzeichnung::Instanz().laufzeit.gleicheMillisekunde.load(), vorher + 400);
  signale::GraSatz vorige, satz;
  for (std::uint32_t i = 1; i < l.SatzAnzahl(); ++i) {
    l.SatzLesen(i - 1, vorige);
    l.SatzLesen(i, satz);
    EXPECT_FALSE(satz.sekunden == vorige.sekunden && satz.millisekunden == vorige.millisekunden) << i;
  }
  EXPECT_EQ(testhilfe::DateiLesen(f->Daten().FlagsPfad()).size(), l.SatzAnzahl() * signale::kMarkenGroesse);
}

// The schedule's start moved back so that its slots fall 100 µs past the wall clock's
// millisecond: worked out by hand from where the wall clock stood at `jetzt`.
TEST(AbtastTaktTest, StartImTaktDerUhr) {
  struct Fall {
    const char* name;
    std::uint64_t start, jetzt, wandUsImMs, erwartet;
  } faelle[] = {
      // The read began 300 µs ago at wall .450 - 300 = .150: 50 µs back to .100.
      {"kurz danach", 10'000'000, 10'000'300, 450, 9'999'950},
      // Began exactly at .100: stays.
      {"schon im Takt", 10'000'000, 10'000'000, 100, 10'000'000},
      // Began at .050: 950 µs back, to the .100 of the millisecond before.
      {"knapp davor", 10'000'000, 10'002'000, 50, 9'999'050},
      // The read took 2.7 ms: it began at wall (.900 - 700) = .200: 100 back.
      {"lange Lesung", 10'000'000, 10'002'700, 900, 9'999'900},
      // A clock that starts near 0 is not moved below it.
      {"Uhr am Anfang", 40, 40, 0, 40},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::uint64_t s = AbtastTakt::StartImTaktDerUhr(f.start, f.jetzt, f.wandUsImMs);
    EXPECT_EQ(s, f.erwartet);
    EXPECT_LE(f.start - s, 999u) << "moved back by less than a millisecond";
  }
}

// The fake S7 server with what the connection object asks at connect.
class ServerAufzeichnungTest : public AufzeichnungTest {
 protected:
  void ServerEinrichten(s7test::FakeS7Server& s) {
    s.BereichAnlegen(platform::komm::kBereichMerker, 0, 256, 0x11);
    aufzeichnungstest::CpuListenAblegen(s, 64, 20);
  }
  void SetUp() override {
    AufzeichnungTest::SetUp();
    ServerEinrichten(server);
    ASSERT_TRUE(server.Starten("127.0.0.1", 0));
    port = server.Port();
    Haken().verbindungAngelegt = [this](plc::VerbindungClass& v) { platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port); };
    Verbindung(plc::WegS7Ethernet, 815);
  }
  void TearDown() override {
    AufzeichnungTest::TearDown();
    server.Stoppen();
  }
  s7test::FakeS7Server server{240};
  std::uint16_t port = 0;
};

TEST_F(ServerAufzeichnungTest, SechsFehlgeschlageneLesungenBeendenMitStopCode1) {
  auto f = FensterMit({"MB1", "MW2"}, 815);
  f->intervall = 10;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  // Three samples stored (a step whose read ends in the millisecond stored last stores none, as a
  // step a loaded machine's late read leaves to follow at once may).
  auto anzahl = [&] {
    auto l = f->Daten().Sperren();
    return f->Daten().Kurve(0)->AnzeigeAnzahl();
  };
  for (int i = 0; i < 500 && anzahl() < 3; ++i) thread.SchritteAbwarten(thread.Schritte() + 1, 20);
  ASSERT_GE(anzahl(), 3u);
  // From now on every read job is answered by closing the connection.
  server.EingriffSetzen([](std::span<const std::uint8_t> anfrage, std::vector<std::uint8_t>& rahmen) {
    if (anfrage.size() > 10 && anfrage[1] == 0x01 && anfrage[10] == 0x04) {
      rahmen.clear();
      return false;
    }
    return true;
  });
  ASSERT_TRUE(TimerBisStopp(*f, 20000));
  EXPECT_EQ(Haupt().stopCode->load(), StopKommunikation);
  AufzeichnungStoppen(*f);
  f->NachrichtenVerarbeiten();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1172}));
  EXPECT_EQ(Haupt().stopCode->load(), 0);
  signale::GraLeser l(f->Daten().Kurve(0)->GraPfad());
  EXPECT_GE(l.SatzAnzahl(), 3u) << "the samples before the failure are on disk" << Fehlerprotokoll();
  EXPECT_NE(Fehlerprotokoll().find("Error Var single shot. Errorcode="), std::string::npos);
  int lesefehler = 0;
  for (const auto& z : f->Meldungen().system.Zeilen()) lesefehler += z.Prioritaet() == 2;
  EXPECT_GE(lesefehler, 6);
}

// An operand the controller does not deliver (a flag word past its 256 flag bytes, which its
// information does not show) fails the reads; the read error names that operand, not only the
// connection.
TEST_F(ServerAufzeichnungTest, AbgewiesenerOperandWirdBeimLesefehlerGenannt) {
  auto f = FensterMit({"MB1", "MW300", "MW2"}, 815);
  f->intervall = 10;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  const std::string genannt = core::SprachTextF(9650, "MW300", "S7-Ethernet", "Presse");
  bool gefunden = false;
  for (int i = 0; i < 500 && !gefunden; ++i) {
    f->NachrichtenVerarbeiten();
    for (const auto& z : f->Meldungen().system.Zeilen()) gefunden = gefunden || z.text == genannt;
    if (!gefunden) thread.SchritteAbwarten(thread.Schritte() + 1, 20);
  }
  Haupt().stopAnforderung->store(true);
  ASSERT_TRUE(TimerBisStopp(*f, 20000));
  AufzeichnungStoppen(*f);
  EXPECT_TRUE(gefunden) << "no system message names MW300";
  EXPECT_NE(Fehlerprotokoll().find("Operands refused by the controller: MW300 (0x05)"), std::string::npos)
      << Fehlerprotokoll();
}

// While the server is gone the read cycle keeps reconnecting. Esc held down ends the attempts as
// a communication failure (stop code 1 and its box); the manual stop ends them as a manual stop.
TEST_F(ServerAufzeichnungTest, EscWaehrendDesWiederverbindensGibtStopCode1DerManuelleStoppKeinen) {
  struct Fall {
    const char* name;
    bool esc;
    int code;
    std::vector<int> boxen;
  } faelle[] = {{"Esc", true, StopKommunikation, {1172}}, {"manual stop", false, StopKeiner, {}}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    seam.meldungen.clear();
    auto f = FensterMit({"MB1"}, 815);
    f->intervall = 10;
    ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
    AufzeichnungStarten(*f, thread);
    ASSERT_TRUE(thread.SchritteAbwarten(thread.Schritte() + 3, 5000));
    server.Stoppen();
    // Wait until the reconnect loop has begun its first attempt.
    const std::string ersterVersuch = core::SprachTextF(1578, 1, "S7-Ethernet", "Presse");
    bool imWiederverbinden = false;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!imWiederverbinden && std::chrono::steady_clock::now() < ende) {
      f->NachrichtenVerarbeiten();
      for (const auto& z : f->Meldungen().system.Zeilen()) imWiederverbinden = imWiederverbinden || z.text == ersterVersuch;
      if (!imWiederverbinden) thread.SchritteAbwarten(thread.Schritte() + 1, 20);
    }
    ASSERT_TRUE(imWiederverbinden);
    EXPECT_EQ(Haupt().stopCode->load(), 0) << "reconnecting is no failure yet";
    if (fall.esc) {
      core::EscZustandSetzen(true);
      ASSERT_TRUE(TimerBisStopp(*f, 10000));
    } else {
      Haupt().stopAnforderung->store(true);
      ASSERT_TRUE(TimerBisStopp(*f, 10000));
    }
    EXPECT_EQ(Haupt().stopCode->load(), fall.code);
    AufzeichnungStoppen(*f);
    core::EscZustandSetzen(false);
    f->NachrichtenVerarbeiten();
    EXPECT_EQ(seam.Nummern(), fall.boxen);
    EXPECT_FALSE(thread.Aktiv());
    EXPECT_FALSE(f->Daten().Aufzeichnung());
    signale::GraLeser l(f->Daten().Kurve(0)->GraPfad());
    EXPECT_GE(l.SatzAnzahl(), 3u) << "the samples before the outage are on disk";
    bool verloren = false;
    for (const auto& z : f->Meldungen().system.Zeilen()) {
      verloren = verloren || z.text == core::SprachTextF(1580, "S7-Ethernet", "Presse");
    }
    EXPECT_EQ(verloren, fall.esc) << "only Esc reports the connection as lost";
    ASSERT_TRUE(server.Starten("127.0.0.1", port));
  }
}

TEST_F(ServerAufzeichnungTest, ServerNeustartWirdUeberbruecktUndDieLueckeMarkiert) {
  // The samples are stamped by the program's clock: the outage moves it on by 3.5 s (a gap is
  // above 3 s) instead of lasting that long.
  testhilfe::VersetzteUhr uhr;
  auto f = FensterMit({"MB1"}, 815);
  f->intervall = 20;
  f->Daten().AufzeichnungsBufferSetzen(500);  // the gap rule looks back 50 samples in the buffer
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  // The gap rule measures against the mean interval of the last 50 samples.
  ASSERT_TRUE(thread.SchritteAbwarten(60, 10000));
  server.Stoppen();
  uhr.Vorstellen(3500);
  s7test::FakeS7Server neu{240};
  ServerEinrichten(neu);
  ASSERT_TRUE(neu.Starten("127.0.0.1", port));
  // The read cycle notices the outage, reconnects (its system message says so) and records on.
  auto anzahl = [&] {
    auto l = f->Daten().Sperren();
    return f->Daten().Kurve(0)->AnzeigeAnzahl();
  };
  const std::string zurueck = core::SprachTextF(1579, "S7-Ethernet", "Presse");
  bool wiederVerbunden = false;
  for (int i = 0; i < 500 && !wiederVerbunden; ++i) {
    f->NachrichtenVerarbeiten();
    for (const auto& z : f->Meldungen().system.Zeilen()) wiederVerbunden = wiederVerbunden || z.text == zurueck;
    if (!wiederVerbunden) thread.SchritteAbwarten(thread.Schritte() + 1, 20);
  }
  ASSERT_TRUE(wiederVerbunden);
  const std::uint32_t beimWiederverbinden = anzahl();
  for (int i = 0; i < 500 && anzahl() < beimWiederverbinden + 5; ++i) {
    thread.SchritteAbwarten(thread.Schritte() + 1, 20);
  }
  ASSERT_GE(anzahl(), beimWiederverbinden + 5) << "the recording goes on after the server is back";
  EXPECT_EQ(Haupt().stopCode->load(), 0);
  Haupt().stopAnforderung->store(true);
  ASSERT_TRUE(TimerBisStopp(*f, 10000));
  AufzeichnungStoppen(*f);
  neu.Stoppen();
  f->NachrichtenVerarbeiten();
  EXPECT_TRUE(seam.Nummern().empty());
  const std::vector<signale::GraSatz> saetze = [&] {
    std::vector<signale::GraSatz> r;
    signale::GraLeser l(f->Daten().Kurve(0)->GraPfad());
    for (std::uint32_t i = 0; i < l.SatzAnzahl(); ++i) {
      signale::GraSatz x;
      l.SatzLesen(i, x);
      r.push_back(x);
    }
    return r;
  }();
  ASSERT_GE(saetze.size(), beimWiederverbinden + 5u) << "nothing recorded before or after the outage is lost";
  bool luecke = false;
  for (std::size_t i = 1; i < saetze.size(); ++i) {
    luecke = luecke || signale::RelativeZeit(saetze[i].sekunden, saetze[i].millisekunden, saetze[i - 1].sekunden,
                                             saetze[i - 1].millisekunden) > 3000;
  }
  EXPECT_TRUE(luecke);
  const auto marken = testhilfe::DateiLesen(f->Daten().FlagsPfad());
  bool markiert = false;
  for (std::size_t i = 0; i + 1 < marken.size(); i += 2) markiert = markiert || marken[i] == signale::kMarkeLuecke;
  EXPECT_TRUE(markiert) << "the gap carries its mark";
}

// A read longer than the interval, as the first ones on a link just made again may be: the
// schedule reads the slot it ended in at once. Both clocks are the test's (the stamps' wall clock
// follows the schedule's), and only the controller's answers take time: a read answered at once
// right behind the slow one ends in the same millisecond. Its record would repeat that
// millisecond of the value file; it is not stored, and the next slot reads anew.
TEST_F(ServerAufzeichnungTest, KeineZweiSaetzeInEinerMillisekunde) {
  auto f = FensterMit({"MB1", "MW2"}, 815);
  f->intervall = 10;
  constexpr std::uint64_t t0 = 5'000'000;  // µs
  std::atomic<std::uint64_t> jetzt{t0};
  std::atomic<bool> zaehlen{false};
  std::atomic<int> lesungen{0};
  // The third read of the recording takes 15 ms; the others take no time.
  server.EingriffSetzen([&](std::span<const std::uint8_t> anfrage, std::vector<std::uint8_t>&) {
    if (zaehlen.load() && anfrage.size() > 10 && anfrage[1] == 0x01 && anfrage[10] == 0x04 &&
        ++lesungen == 3) {
      jetzt += 15'000;
    }
    return true;
  });
  UhrFolgtDemTakt([&] { return jetzt.load(); });
  Aufzeichnung& a = Aufzeichnung::Instanz();
  a.taktUhr.jetztUs = [&] { return jetzt.load(); };
  a.taktUhr.wartenBis = [&](std::uint64_t bis) {
    if (bis > jetzt.load()) jetzt.store(bis);
    return true;
  };
  struct Zurueck {
    ~Zurueck() {
      core::UhrSetzen({});
      Aufzeichnung::Instanz().taktUhr = TaktUhr{};
    }
  } zurueck;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  thread.Beenden();  // the test runs the poll steps itself
  AufzeichnungStarten(*f, thread);
  zaehlen = true;
  for (int i = 0; i < 6; ++i) thread.AbfrageSchritt();
  AufzeichnungStoppen(*f);
  EXPECT_EQ(lesungen.load(), 6);
  // Reads at 0, 10, 20 (ending at 35), 35 (slot 3 at once, ending in the same millisecond: not
  // stored), 40 and 50.
  for (std::uint32_t k = 0; k < 2; ++k) {
    signale::GraLeser l(f->Daten().Kurve(k)->GraPfad());
    std::vector<std::uint32_t> ms;
    signale::GraSatz erster, satz;
    l.SatzLesen(0, erster);
    for (std::uint32_t i = 0; i < l.SatzAnzahl(); ++i) {
      l.SatzLesen(i, satz);
      ms.push_back(
          signale::RelativeZeit(satz.sekunden, satz.millisekunden, erster.sekunden, erster.millisekunden));
    }
    EXPECT_EQ(ms, (std::vector<std::uint32_t>{0, 10, 35, 40, 50})) << k;
  }
  EXPECT_EQ(a.laufzeit.gleicheMillisekunde.load(), 1u);
}

TEST_F(AufzeichnungTest, SpeicherplatzUndDateigroesseBeendenMitIhremCode) {
  struct Fall {
    std::uint64_t frei;
    bool grosseDatei;
    int code, text;
  } faelle[] = {{10485759u, false, StopSpeicherplatz, 1175}, {1ull << 40, true, StopDateigroesse, 1176}};
  Verbindung(plc::WegS7Simulator, 4711);
  for (const Fall& fall : faelle) {
    seam.meldungen.clear();
    auto f = FensterMit({"MB10"}, 4711);
    Haken().freierSpeicher = [&](const std::string&) { return std::optional<std::uint64_t>(fall.frei); };
    ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
    AufzeichnungStarten(*f, thread);
    ASSERT_TRUE(thread.SchritteAbwarten(thread.Schritte() + 3, 5000));
    if (fall.grosseDatei) {
      f->Daten().Kurve(0)->PufferSchreiben();
      std::filesystem::resize_file(f->Daten().Kurve(0)->GraPfad(), 2001ull * 1048576);  // sparse
    }
    ASSERT_TRUE(TimerBisStopp(*f, 2000, 20000));
    EXPECT_EQ(Haupt().stopCode->load(), fall.code);
    AufzeichnungStoppen(*f);
    EXPECT_EQ(seam.Nummern(), (std::vector<int>{fall.text}));
    EXPECT_EQ(Haupt().stopCode->load(), 0);
    std::filesystem::remove(f->Daten().Kurve(0)->GraPfad());
  }
}

TEST_F(AufzeichnungTest, EinunddreissigVerbindungenWerdenAbgelehnt) {
  auto f = std::make_unique<TestFenster>(ordner);
  for (std::uint32_t id = 1; id <= 31; ++id) {
    auto k = std::make_unique<signale::GraphClass>(false, &f->Daten(), false, false, false, false, 15, "MB1", 0, 2,
                                                   255, id);
    k->DateinamenSetzen("MB1_" + std::to_string(id));
    f->Daten().KurveHinzufuegen(std::move(k));
  }
  EXPECT_FALSE(AufzeichnungVorbereiten(*f, true));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1160}));
}

}  // namespace
