// The services of a connection against a scripted S7 transport that answers what no real peer
// here can be made to answer: a busy controller's cycle data, odd memory records, short LED
// lists and failing block queries.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KommTransport.h"
#include "MpiV2.h"
#include "Protokoll.h"
#include "SkriptSeam.h"
#include "SkriptTransport.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"

namespace {

using namespace plc;
using Bytes = std::vector<std::uint8_t>;

void Wort(Bytes& b, std::uint16_t w) {
  b.push_back(static_cast<std::uint8_t>(w >> 8));
  b.push_back(static_cast<std::uint8_t>(w));
}
void Doppelwort(Bytes& b, std::uint32_t d) {
  Wort(b, static_cast<std::uint16_t>(d >> 16));
  Wort(b, static_cast<std::uint16_t>(d));
}
// A system status list: header (ID, index, record length, record count) and the records.
Bytes Szl(std::uint16_t id, std::uint16_t satzLaenge, std::uint16_t anzahl, const Bytes& saetze) {
  Bytes b;
  Wort(b, id);
  Wort(b, 0);
  Wort(b, satzLaenge);
  Wort(b, anzahl);
  b.insert(b.end(), saetze.begin(), saetze.end());
  return b;
}

// One scripted answer: the controller's status (0 = done) and the list it sends.
struct SzlAntwort {
  std::uint16_t status = 0;
  Bytes daten;
};
struct DienstSkript {
  // Per list ID; the last answer repeats. Lists without a script come empty.
  std::map<std::uint16_t, std::deque<SzlAntwort>> szl;
  std::map<std::uint16_t, int> szlAufrufe;
  int infoErgebnis = platform::kMpiOk;
  bool vorhanden = true;
  std::uint32_t mc7Laenge = 0;
};

class DienstTransport final : public testhilfe::SkriptTransport {
 public:
  explicit DienstTransport(std::shared_ptr<DienstSkript> s) : s_(std::move(s)) {}
  int SzlLesen(std::uint16_t id, std::uint16_t, std::vector<std::uint8_t>& daten, std::uint16_t* status) override {
    ++s_->szlAufrufe[id];
    auto it = s_->szl.find(id);
    if (it == s_->szl.end() || it->second.empty()) {
      *status = 0;  // an empty list: what the connect reads finds nothing to correct
      daten = Szl(id, 2, 0, {});
      return platform::kMpiOk;
    }
    auto& q = it->second;
    const SzlAntwort a = q.front();
    if (q.size() > 1) q.pop_front();
    *status = a.status;
    daten = a.daten;
    return a.status == 0 ? platform::kMpiOk : platform::kMpiFehlerSteuerung;
  }
  int BausteinInfo(std::uint8_t, std::uint16_t, bool* vorhanden, std::uint32_t* lade, std::uint32_t* mc7,
                   std::uint16_t* status) override {
    *status = 0;
    *vorhanden = s_->vorhanden;
    *lade = s_->mc7Laenge + 36;
    *mc7 = s_->mc7Laenge;
    return s_->infoErgebnis;
  }

 private:
  std::shared_ptr<DienstSkript> s_;
};

class DienstTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    VerbindungWartenSetzen([](std::uint32_t) {});
    skript_ = std::make_shared<DienstSkript>();
    platform::komm::MPI_V2_TransportFabrikSetzen([s = skript_] { return std::make_unique<DienstTransport>(s); });
    satz_ = NeueVerbindungsDaten("Skript", WegS7Ethernet);
    satz_.ipAdresse = "127.0.0.1";
    objekt_ = std::make_unique<VerbindungClass>();
    objekt_->InstanzAnlegen(&satz_);
    ASSERT_TRUE(objekt_->VerbindungAufbauen(true, false, 1));
    skript_->szlAufrufe.clear();
  }
  void TearDown() override {
    objekt_.reset();
    platform::komm::MPI_V2_TransportFabrikSetzen(nullptr);
    VerbindungWartenSetzen(nullptr);
  }
  std::string Fehlerprotokoll() { return testhilfe::DateiLesen(core::FehlerProtokollPfad()); }
  std::string Komuprotokoll() { return testhilfe::DateiLesen(core::KomuProtokollPfad()); }

  testhilfe::SkriptSeam seam_;
  std::shared_ptr<DienstSkript> skript_;
  VerbindungsDaten satz_;
  std::unique_ptr<VerbindungClass> objekt_;
};

// ---- Cycle data: a busy controller (0xD406) is asked once more, never a third time ----------

SzlAntwort Zyklus(std::uint16_t letzte, std::uint16_t laengste) {
  Bytes r(12, 0);
  r[6] = static_cast<std::uint8_t>(letzte >> 8);
  r[7] = static_cast<std::uint8_t>(letzte);
  r[10] = static_cast<std::uint8_t>(laengste >> 8);
  r[11] = static_cast<std::uint8_t>(laengste);
  return {0, Szl(0x0222, 12, 1, r)};
}

struct ZyklusFall {
  const char* name;
  std::vector<SzlAntwort> antworten;
  bool ok;
  int aufrufe;
  bool zweiterVersuch;  // the log names the second try
};
class ZyklusTest : public DienstTest, public ::testing::WithParamInterface<ZyklusFall> {};

TEST_P(ZyklusTest, WiederholungNurBeiD406UndNurEinmal) {
  const ZyklusFall& f = GetParam();
  skript_->szl[0x0222] = std::deque<SzlAntwort>(f.antworten.begin(), f.antworten.end());
  std::uint32_t erster = 99, zweiter = 99;
  EXPECT_EQ(objekt_->ZyklusDatenLesen(&erster, &zweiter), f.ok);
  EXPECT_EQ(skript_->szlAufrufe[0x0222], f.aufrufe);
  EXPECT_EQ(erster, f.ok ? 12u : 0u);
  EXPECT_EQ(zweiter, f.ok ? 40u : 0u);
  EXPECT_EQ(Komuprotokoll().find("MPI_V2_MPI_GetZyklusDaten 2. Versuch") != std::string::npos, f.zweiterVersuch);
  EXPECT_EQ(Fehlerprotokoll().find("Error get cyclic time. Errorcode=") != std::string::npos, !f.ok);
}
INSTANTIATE_TEST_SUITE_P(
    Faelle, ZyklusTest,
    ::testing::Values(ZyklusFall{"SofortDa", {Zyklus(12, 40)}, true, 1, false},
                      ZyklusFall{"BeschaeftigtDannDa", {{0xD406, {}}, Zyklus(12, 40)}, true, 2, true},
                      ZyklusFall{"ZweimalBeschaeftigt", {{0xD406, {}}, {0xD406, {}}, Zyklus(12, 40)}, false, 2, true},
                      ZyklusFall{"AndererFehlerOhneWiederholung", {{0xD405, {}}, Zyklus(12, 40)}, false, 1, false}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Memory figures: the larger load memory of records 2 and 3 --------------------------------

struct Speicher {
  std::uint16_t index;
  std::uint32_t groesse, belegt;
};
struct SpeicherFall {
  const char* name;
  std::vector<Speicher> saetze;
  std::uint32_t arbeitFrei, ladeFrei, arbeitGesamt, ladeGesamt;
};
class SpeicherTest : public DienstTest, public ::testing::WithParamInterface<SpeicherFall> {};

TEST_P(SpeicherTest, LadespeicherWahl) {
  Bytes r;
  for (const Speicher& s : GetParam().saetze) {
    Bytes satz;
    Wort(satz, s.index);
    Wort(satz, 0);
    Doppelwort(satz, s.groesse);
    satz.resize(16, 0);
    Doppelwort(satz, s.belegt);  // used by code; the rest of the record (used by data) stays 0
    satz.resize(36, 0);
    r.insert(r.end(), satz.begin(), satz.end());
  }
  skript_->szl[0x0013] = {{0, Szl(0x0013, 36, static_cast<std::uint16_t>(GetParam().saetze.size()), r)}};
  std::uint32_t af = 1, lf = 1, ag = 1, lg = 1;
  ASSERT_TRUE(objekt_->SpeicherAngabenLesen(&af, &lf, &ag, &lg));
  EXPECT_EQ(af, GetParam().arbeitFrei);
  EXPECT_EQ(lf, GetParam().ladeFrei);
  EXPECT_EQ(ag, GetParam().arbeitGesamt);
  EXPECT_EQ(lg, GetParam().ladeGesamt);
}
INSTANTIATE_TEST_SUITE_P(
    Faelle, SpeicherTest,
    ::testing::Values(
        SpeicherFall{"GestecktGroesser", {{1, 1000, 200}, {2, 5000, 1000}, {3, 8000, 7000}}, 800, 1000, 1000, 8000},
        SpeicherFall{"IntegriertGroesser", {{1, 1000, 200}, {2, 9000, 1000}, {3, 8000, 7000}}, 800, 8000, 1000, 9000},
        SpeicherFall{"NurGesteckt", {{1, 1000, 200}, {3, 4000, 1000}}, 800, 3000, 1000, 4000},
        // Records 4 and 5 (largest card, backup memory) are no load memory, however large.
        SpeicherFall{"Saetze4Und5Zaehlen", {{1, 1000, 200}, {2, 5000, 1000}, {4, 64000, 0}, {5, 32000, 0}}, 800, 4000,
                     1000, 5000},
        SpeicherFall{"OhneLadespeicher", {{1, 1000, 200}}, 800, 0, 1000, 0},
        SpeicherFall{"BelegtUeberGroesseOhneUeberlauf", {{1, 100, 300}, {2, 100, 300}}, 0, 0, 100, 100}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(DienstTest, SpeicherAngabenOhneListeScheitern) {
  skript_->szl[0x0013] = {{0xD401, {}}};
  std::uint32_t af = 0, lf = 0;
  EXPECT_FALSE(objekt_->SpeicherAngabenLesen(&af, &lf, nullptr, nullptr));
  EXPECT_NE(Fehlerprotokoll().find("Error get mem info. Errorcode="), std::string::npos);
}

// ---- Error LEDs -------------------------------------------------------------------------------

Bytes Led(std::uint16_t id, std::uint8_t an, std::uint8_t blinkt) {
  Bytes b;
  Wort(b, id);
  b.push_back(an);
  b.push_back(blinkt);
  return b;
}
Bytes Verketten(std::initializer_list<Bytes> teile) {
  Bytes r;
  for (const auto& t : teile) r.insert(r.end(), t.begin(), t.end());
  return r;
}

struct LedFall {
  const char* name;
  std::vector<SzlAntwort> liste;
  std::array<bool, 3> an;
  std::array<std::uint32_t, 3> wert;
  bool warnung;
};
class LedTest : public DienstTest, public ::testing::WithParamInterface<LedFall> {};

TEST_P(LedTest, KurzeOderFehlendeListe) {
  Bytes zustand = {0, 0, 0, 8};  // RUN
  skript_->szl[0x0424] = {{0, Szl(0x0424, 4, 1, zustand)}};
  skript_->szl[0x0019] = std::deque<SzlAntwort>(GetParam().liste.begin(), GetParam().liste.end());
  bool run = false;
  VerbindungClass::LED sf, bf1, bf2;
  ASSERT_TRUE(objekt_->FehlerLEDsLesen(&run, &sf, &bf1, &bf2));
  EXPECT_TRUE(run);
  const VerbindungClass::LED* leds[3] = {&sf, &bf1, &bf2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(leds[k]->an, GetParam().an[k]) << k;
    EXPECT_EQ(leds[k]->wert, GetParam().wert[k]) << k;
  }
  EXPECT_EQ(Fehlerprotokoll().find("Warning GetFehlerLEDs is not supported.") != std::string::npos,
            GetParam().warnung);
}
INSTANTIATE_TEST_SUITE_P(
    Faelle, LedTest,
    ::testing::Values(
        LedFall{"Vollstaendig",
                {{0, Szl(0x0019, 4, 3, Verketten({Led(0x0001, 1, 0), Led(0x000B, 0, 0), Led(0x000C, 1, 1)}))}},
                {true, false, true}, {0, 0, 1}, false},
        // Only SF reported: the bus LEDs read as off.
        LedFall{"NurSF", {{0, Szl(0x0019, 4, 1, Led(0x0001, 1, 1))}}, {true, false, false}, {1, 0, 0}, false},
        // Three records announced, one sent: not read at all, the LEDs keep their preset.
        LedFall{"AbgeschnitteneListe", {{0, Szl(0x0019, 4, 3, Led(0x0001, 1, 0))}}, {false, false, false}, {1, 1, 1},
                true},
        LedFall{"SatzZuKurz", {{0, Szl(0x0019, 2, 1, Bytes{0, 1})}}, {false, false, false}, {1, 1, 1}, true},
        LedFall{"NichtAngeboten", {{0xD401, {}}}, {false, false, false}, {1, 1, 1}, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(DienstTest, LedsOhneBetriebszustandScheitern) {
  bool run = true;
  VerbindungClass::LED sf, bf1, bf2;
  sf.an = true;
  skript_->szl[0x0424] = {{0xD401, {}}};
  EXPECT_FALSE(objekt_->FehlerLEDsLesen(&run, &sf, &bf1, &bf2));
  EXPECT_FALSE(run);
  EXPECT_FALSE(sf.an);
  EXPECT_EQ(skript_->szlAufrufe[0x0019], 0);
}

// ---- Block length -----------------------------------------------------------------------------

struct LaengeFall {
  const char* name;
  int infoErgebnis;
  bool vorhanden;
  bool ok;
  std::uint32_t laenge;
};
class LaengeTest : public DienstTest, public ::testing::WithParamInterface<LaengeFall> {};

TEST_P(LaengeTest, LaengeBleibtNullWennNichtGelesen) {
  skript_->infoErgebnis = GetParam().infoErgebnis;
  skript_->vorhanden = GetParam().vorhanden;
  skript_->mc7Laenge = 312;
  std::uint32_t laenge = 77;
  EXPECT_EQ(objekt_->BausteinLaengeLesen(&laenge, "FC12"), GetParam().ok);
  EXPECT_EQ(laenge, GetParam().laenge);
}
INSTANTIATE_TEST_SUITE_P(Faelle, LaengeTest,
                         ::testing::Values(LaengeFall{"Vorhanden", platform::kMpiOk, true, true, 312},
                                           LaengeFall{"Fehlt", platform::kMpiOk, false, false, 0},
                                           LaengeFall{"AbfrageScheitert", platform::kMpiFehlerZeitueberschreitung,
                                                      true, false, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(DienstTest, LaengeEinesUngueltigenNamensFragtNicht) {
  std::uint32_t laenge = 5;
  EXPECT_FALSE(objekt_->BausteinLaengeLesen(&laenge, "XY7"));
  EXPECT_EQ(laenge, 0u);
}

}  // namespace
