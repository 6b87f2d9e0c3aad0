// The communication library: instances and kinds, the single shots with their descriptors and
// status words, area reads, system status list evaluations, the bus-parameter file and the trace.
// Kind 104 runs once against a scripted transport (to see exactly what the library asks for and
// how it takes answers apart) and once through the real S7 client against the fake S7 server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "FakeS7Server.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "Pfade.h"
#include "Profil.h"

namespace {

using namespace platform;
using komm::Element;
using komm::ElementAntwort;

// ---- A scripted transport ------------------------------------------------------------------

struct Skript {
  komm::VerbindungsZiel ziel;
  bool verbunden = false;
  std::vector<std::vector<Element>> gelesen;      // the items of every read job
  std::vector<std::vector<Element>> geschrieben;  // the items of every write job
  std::vector<std::vector<std::uint8_t>> schreibDaten;
  // Answers: by default every item is good and carries the bytes 0x11, 0x22, ... of its size.
  std::vector<std::uint8_t> codes;  // item codes by position (missing: good)
  int ergebnis = kMpiOk;
  std::uint16_t status = 0;
  std::vector<std::uint8_t> szl;
};

class SkriptTransport final : public komm::KommTransport {
 public:
  explicit SkriptTransport(std::shared_ptr<Skript> s) : s_(std::move(s)) {}
  int Verbinden(const komm::VerbindungsZiel& ziel, std::uint16_t* status) override {
    s_->ziel = ziel;
    s_->verbunden = s_->ergebnis == kMpiOk;
    *status = s_->status;
    return s_->ergebnis;
  }
  void Trennen() override { s_->verbunden = false; }
  bool Verbunden() const override { return s_->verbunden; }
  int Pdu() const override { return 480; }
  void TimeoutsSetzen(std::uint32_t lesen, std::uint32_t schreiben) override {
    s_->ziel.timeoutLesenUs = lesen;
    s_->ziel.timeoutSchreibenUs = schreiben;
  }
  int Lesen(std::span<const Element> elemente, std::vector<ElementAntwort>& antworten,
            std::uint16_t* status) override {
    s_->gelesen.emplace_back(elemente.begin(), elemente.end());
    *status = s_->status;
    if (s_->ergebnis != kMpiOk) return s_->ergebnis;
    antworten.clear();
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      ElementAntwort a;
      a.rueckgabe = k < s_->codes.size() ? s_->codes[k] : komm::kElementOk;
      if (a.rueckgabe == komm::kElementOk) {
        for (std::uint32_t j = 0; j < komm::ElementBytes(elemente[k]); ++j) {
          a.daten.push_back(static_cast<std::uint8_t>(0x11 * (j + 1) + k));
        }
      }
      antworten.push_back(a);
    }
    return kMpiOk;
  }
  int Schreiben(std::span<const Element> elemente, std::span<const std::vector<std::uint8_t>> daten,
                std::vector<std::uint8_t>& rueckgaben, std::uint16_t* status) override {
    s_->geschrieben.emplace_back(elemente.begin(), elemente.end());
    for (const auto& d : daten) s_->schreibDaten.push_back(d);
    *status = s_->status;
    if (s_->ergebnis != kMpiOk) return s_->ergebnis;
    rueckgaben.clear();
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      rueckgaben.push_back(k < s_->codes.size() ? s_->codes[k] : komm::kElementOk);
    }
    return kMpiOk;
  }
  int SzlLesen(std::uint16_t, std::uint16_t, std::vector<std::uint8_t>& daten,
               std::uint16_t* status) override {
    *status = s_->status;
    daten = s_->szl;
    return s_->ergebnis;
  }

 private:
  std::shared_ptr<Skript> s_;
};

StrukturStatusSteuernVariable Variable(std::uint16_t code, std::uint16_t byte, std::uint8_t groesse,
                                       std::uint16_t db = 0, std::uint8_t bit = 0) {
  StrukturStatusSteuernVariable v;
  v.operandKennung = code;
  v.byteAdresse = byte;
  v.elementGroesse = groesse;
  v.dbNummer = db;
  v.bitNummer = bit;
  v.lesen = 1;
  return v;
}

class KommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skript_ = std::make_shared<Skript>();
    komm::MPI_V2_TransportFabrikSetzen([s = skript_] { return std::make_unique<SkriptTransport>(s); });
  }
  void TearDown() override {
    for (int h : handles_) MPI_V2_InstanzLoeschen(h);
    komm::MPI_V2_TransportFabrikSetzen(nullptr);
  }
  int Neu(int art) {
    int h = -1;
    EXPECT_EQ(MPI_V2_NeueInstanzAnlegen(&h, art, 0), kMpiOk);
    handles_.push_back(h);
    return h;
  }
  // A kind-104 instance with the communication to the controller open.
  int Verbunden() {
    int h = Neu(kMpiArtRFC1006);
    std::uint16_t status = 1;
    EXPECT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h, "192.168.0.10", 2, 0), kMpiOk);
    EXPECT_EQ(MPI_V2_EinleitungsSequenz(h, 31, 0, &status), kMpiOk);
    EXPECT_EQ(MPI_V2_KommunikationZumAGAufbauen(h, 2, &status, -1, -1, 0), kMpiOk);
    EXPECT_EQ(status, 0);
    return h;
  }

  std::shared_ptr<Skript> skript_;
  std::vector<int> handles_;
  std::array<std::uint8_t, kMpiDatenPuffer> puffer_{};
};

// ---- Instances and kinds -------------------------------------------------------------------

TEST_F(KommTest, ArtenOhneTransportSindNichtVerfuegbar) {
  struct Fall {
    int art;
    int (*oeffnen)(int h);
  };
  const Fall faelle[] = {
      {kMpiArtSimaticNet,
       [](int h) {
         int fehler = 0;
         int e = SimaticManager_OpenS7online(h, "S7Online", &fehler);
         EXPECT_EQ(fehler, kMpiFehlerNichtVerfuegbar);
         return e;
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.art);
    int h = Neu(f.art);
    EXPECT_EQ(f.oeffnen(h), kMpiFehlerNichtVerfuegbar);
    std::uint16_t status = 0;
    EXPECT_EQ(MPI_V2_EinleitungsSequenz(h, 31, 0, &status), kMpiFehlerNichtVerfuegbar);
    EXPECT_EQ(status, kMpiStatusNichtVerfuegbar);
    status = 0;
    EXPECT_EQ(MPI_V2_KommunikationZumAGAufbauen(h, 2, &status, -1, -1, 0), kMpiFehlerNichtVerfuegbar);
    EXPECT_EQ(status, kMpiStatusNichtVerfuegbar);
    auto v = Variable(0x0201, 10, 2);
    StrukturStatusSteuernVariable* tabelle[] = {&v};
    int laenge = -1;
    status = 0;
    EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1),
              kMpiFehlerNichtVerfuegbar);
    EXPECT_EQ(status, kMpiStatusNichtVerfuegbar);
    EXPECT_EQ(laenge, 0);
    status = 0;
    EXPECT_EQ(MPI_V2_ReadDBByte(h, 0, 4, puffer_.data(), 1, &status), kMpiFehlerNichtVerfuegbar);
    EXPECT_STREQ(MpiFehlerText(kMpiFehlerNichtVerfuegbar), "interface not available");
  }
  EXPECT_FALSE(MPI_V2_SimaticManagerDLLFunktionenLaden());
}

TEST_F(KommTest, FalscheArtUndUnbekannteInstanz) {
  int h = -5;
  EXPECT_EQ(MPI_V2_NeueInstanzAnlegen(&h, 105, 0), kMpiFehlerArt);
  EXPECT_EQ(h, -1);
  int serial = Neu(kMpiArtRS232);
  EXPECT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(serial, "1.2.3.4", 2, 0), kMpiFehlerArt);
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_EinleitungsSequenz(987654, 31, 0, &status), kMpiFehlerHandle);
  EXPECT_NE(status, 0);
  const int vorher = MPI_V2_InstanzAnzahl();
  int eth = Neu(kMpiArtRFC1006);
  EXPECT_EQ(MPI_V2_InstanzAnzahl(), vorher + 1);
  EXPECT_EQ(MPI_V2_InstanzLoeschen(eth), kMpiOk);
  EXPECT_EQ(MPI_V2_InstanzLoeschen(eth), kMpiFehlerHandle);
  EXPECT_EQ(MPI_V2_InstanzAnzahl(), vorher);
}

TEST_F(KommTest, VerbindenReichtZielUndZeitlimitsWeiter) {
  int h = Neu(kMpiArtRFC1006);
  EXPECT_EQ(MPI_V2_SetTimeOutLesen_Tarvo_RFC1006(h, 20000000), kMpiOk);
  EXPECT_EQ(MPI_V2_SetTimeOutSchreiben_Tarvo_RFC1006(h, 4000000), kMpiOk);
  EXPECT_EQ(MPI_V2_SetNetLinkTimeOutLesen(h, 1), kMpiFehlerArt);
  EXPECT_EQ(MPI_V2_RFC1006PortSetzen(h, 10102), kMpiOk);
  EXPECT_EQ(MPI_V2_KommunikationAufS7_1200Umstellen(h), kMpiOk);
  EXPECT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h, "192.168.000.010", 0, 0), kMpiOk);
  EXPECT_EQ(skript_->ziel.ipAdresse, "192.168.000.010");
  EXPECT_EQ(skript_->ziel.port, 10102);
  EXPECT_EQ(skript_->ziel.slot, 0);
  EXPECT_TRUE(skript_->ziel.s71200);
  EXPECT_EQ(skript_->ziel.timeoutLesenUs, 20000000u);
  EXPECT_EQ(skript_->ziel.timeoutSchreibenUs, 4000000u);
  EXPECT_EQ(MPI_V2_VerhandeltePdu(h), 480);
  // Routing through an ISO connection is not offered.
  MPI_DLL_ROUTING_STRUCT routing;
  EXPECT_EQ(MPI_V2_MPIRoutingStructUebernehmen(h, &routing), kMpiOk);
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_KommunikationZumAGAufbauen(h, 2, &status, -1, -1, 1), kMpiFehlerNichtUnterstuetzt);
  EXPECT_NE(status, 0);
  EXPECT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h, "1.2.3.4", 32, 0), kMpiFehlerParameter);
}

TEST_F(KommTest, FehlschlagDesVerbindensKommtMitStatus) {
  skript_->ergebnis = kMpiFehlerZeitueberschreitung;
  int h = Neu(kMpiArtRFC1006);
  EXPECT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h, "10.0.0.1", 2, 0), kMpiFehlerZeitueberschreitung);
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_EinleitungsSequenz(h, 31, 0, &status), kMpiFehlerNichtVerbunden);
  EXPECT_EQ(status, MpiEigenerStatus(kMpiFehlerNichtVerbunden));
}

// ---- Single shots --------------------------------------------------------------------------

TEST_F(KommTest, DeskriptorenWerdenZuS7Elementen) {
  int h = Verbunden();
  struct Fall {
    StrukturStatusSteuernVariable v;
    Element e;
  };
  std::vector<Fall> faelle = {
      {Variable(0x0201, 10, 2), {komm::kBereichMerker, 0, 10, 0, 2, komm::kTransportByte}},
      {Variable(0x1001, 3, 1), {komm::kBereichEingaenge, 0, 3, 0, 1, komm::kTransportByte}},
      {Variable(0x2301, 4, 4), {komm::kBereichAusgaenge, 0, 4, 0, 4, komm::kTransportByte}},
      {Variable(0x3201, 256, 2), {komm::kBereichPeripherie, 0, 256, 0, 2, komm::kTransportByte}},
      {Variable(0x4101, 8, 1), {komm::kBereichPeripherie, 0, 8, 0, 1, komm::kTransportByte}},
      {Variable(0x5401, 7, 2), {komm::kBereichZeiten, 0, 7, 0, 1, komm::kTransportZeit}},
      {Variable(0x6401, 9, 2), {komm::kBereichZaehler, 0, 9, 0, 1, komm::kTransportZaehler}},
      {Variable(0x7001, 3, 0, 5, 2), {komm::kBereichDB, 5, 3, 2, 1, komm::kTransportBit}},
      {Variable(0x7301, 100, 4, 300), {komm::kBereichDB, 300, 100, 0, 4, komm::kTransportByte}},
  };
  std::vector<StrukturStatusSteuernVariable*> tabelle;
  for (auto& f : faelle) tabelle.push_back(&f.v);
  int laenge = 0;
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle.data(), &status,
                                                 static_cast<int>(tabelle.size())),
            kMpiOk);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(skript_->gelesen.size(), 1u);
  ASSERT_EQ(skript_->gelesen[0].size(), faelle.size());
  for (std::size_t k = 0; k < faelle.size(); ++k) EXPECT_EQ(skript_->gelesen[0][k], faelle[k].e) << k;

  ASSERT_NE(MPI_V2_MPI_StatusVarDatenVomAGAuswerten(h, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                    tabelle.data(), static_cast<int>(tabelle.size())),
            0);
  // Values are the item's bytes big-endian (the script answers 0x11, 0x22, ... plus the index).
  EXPECT_EQ(faelle[0].v.wertGelesen, 0x1122u);
  EXPECT_EQ(faelle[1].v.wertGelesen, 0x12u);
  EXPECT_EQ(faelle[2].v.wertGelesen, 0x13243546u);
  EXPECT_EQ(faelle[5].v.wertGelesen, 0x1627u);  // timer: two bytes
  EXPECT_EQ(faelle[7].v.wertGelesen, 0x18u);    // bit item: its one byte
  EXPECT_EQ(faelle[8].v.datenPuffer[3], 0x4C);
}

TEST_F(KommTest, AbgewieseneElementeGebenD0AAUndLassenIhrenDeskriptorStehen) {
  int h = Verbunden();
  auto a = Variable(0x0201, 0, 2);
  auto b = Variable(0x7201, 0, 2, 99);
  auto c = Variable(0x0101, 4, 1);
  b.wertGelesen = 0xBEEF;
  StrukturStatusSteuernVariable* tabelle[] = {&a, &b, &c};
  skript_->codes = {komm::kElementOk, 0x0A, komm::kElementOk};
  int laenge = 0;
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 3), kMpiOk);
  EXPECT_EQ(status, kMpiStatusElementFehler);
  EXPECT_EQ(MPI_V2_MPI_StatusVarDatenVomAGAuswerten(h, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                    tabelle, 3),
            0);
  EXPECT_EQ(a.wertGelesen, 0x1122u);
  EXPECT_EQ(b.wertGelesen, 0xBEEFu);
  EXPECT_EQ(c.wertGelesen, 0x13u);
}

TEST_F(KommTest, AuswertungPrueftDieAntwort) {
  int h = Verbunden();
  auto a = Variable(0x0201, 0, 2);
  auto b = Variable(0x0301, 4, 4);
  StrukturStatusSteuernVariable* tabelle[] = {&a, &b};
  int laenge = 0;
  std::uint16_t status = 0;
  ASSERT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 2), kMpiOk);
  // Another number of descriptors than the answer holds; an answer cut short.
  EXPECT_EQ(MPI_V2_MPI_StatusVarDatenVomAGAuswerten(h, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                    tabelle, 1),
            0);
  EXPECT_EQ(MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
                h, std::span<const std::uint8_t>(puffer_.data(), laenge - 3), tabelle, 2),
            0);
  EXPECT_EQ(b.wertGelesen, 0u);
  // The answer does not fit the caller's buffer.
  std::array<std::uint8_t, 8> klein{};
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, klein, &laenge, tabelle, &status, 2),
            kMpiFehlerPufferZuKlein);
}

TEST_F(KommTest, UngueltigeDeskriptorenUndTransportfehler) {
  int h = Verbunden();
  int laenge = 0;
  std::uint16_t status = 0;
  for (auto v : {Variable(0x0201, 0, 3), Variable(0x7101, 0, 1, 0), Variable(0x0001, 0, 0, 0, 8),
                 Variable(0x5101, 0, 2), Variable(0x9101, 0, 1)}) {
    StrukturStatusSteuernVariable* tabelle[] = {&v};
    EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1),
              kMpiFehlerParameter);
  }
  auto v = Variable(0x0201, 0, 2);
  StrukturStatusSteuernVariable* tabelle[] = {&v};
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 0),
            kMpiFehlerParameter);
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 201),
            kMpiFehlerParameter);
  skript_->ergebnis = kMpiFehlerSteuerung;
  skript_->status = 0x8500;
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1),
            kMpiFehlerSteuerung);
  EXPECT_EQ(status, 0x8500);
  skript_->ergebnis = kMpiFehlerZeitueberschreitung;
  skript_->status = 0;
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1),
            kMpiFehlerZeitueberschreitung);
  EXPECT_EQ(status, MpiEigenerStatus(kMpiFehlerZeitueberschreitung));
}

TEST_F(KommTest, OhneKommunikationZumAGKeinSingleShot) {
  int h = Neu(kMpiArtRFC1006);
  ASSERT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h, "10.0.0.1", 2, 0), kMpiOk);
  auto v = Variable(0x0201, 0, 2);
  StrukturStatusSteuernVariable* tabelle[] = {&v};
  int laenge = 0;
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1),
            kMpiFehlerNichtVerbunden);
  std::uint16_t s2 = 0;
  ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h, 2, &s2, -1, -1, 0), kMpiOk);
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1), kMpiOk);
  ASSERT_EQ(MPI_V2_MPI_KommunikationAbschliessen(h), kMpiOk);
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h, puffer_, &laenge, tabelle, &status, 1),
            kMpiFehlerNichtVerbunden);
}

TEST_F(KommTest, SchreibenSendetDieWerteGrossEndian) {
  int h = Verbunden();
  auto bit = Variable(0x7001, 8, 0, 4, 0);
  bit.wertSchreiben = 5;  // any value other than 0 is 1
  auto byte = Variable(0x0101, 1, 1);
  byte.wertSchreiben = 0x1AB;
  auto wort = Variable(0x2201, 2, 2);
  wort.wertSchreiben = 0x12345678;
  auto dwort = Variable(0x7301, 0, 4, 7);
  dwort.wertSchreiben = 0xA1B2C3D4;
  auto nurLesen = Variable(0x0101, 9, 1);
  for (auto* v : {&bit, &byte, &wort, &dwort}) v->schreiben = 1;
  StrukturStatusSteuernVariable* tabelle[] = {&bit, &byte, &nurLesen, &wort, &dwort};
  int laenge = 0;
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_MPI_AufrufSteuernVarSingleShot(h, puffer_, &laenge, tabelle, &status, 5), kMpiOk);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(skript_->geschrieben.size(), 1u);
  ASSERT_EQ(skript_->geschrieben[0].size(), 4u);  // the descriptor without write flag stays out
  EXPECT_EQ(skript_->geschrieben[0][0].transport, komm::kTransportBit);
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(skript_->schreibDaten[0], Bytes({0x01}));
  EXPECT_EQ(skript_->schreibDaten[1], Bytes({0xAB}));
  EXPECT_EQ(skript_->schreibDaten[2], Bytes({0x56, 0x78}));
  EXPECT_EQ(skript_->schreibDaten[3], Bytes({0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_NE(MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(h, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                     tabelle, 5),
            0);

  skript_->codes = {komm::kElementOk, 0x05};
  ASSERT_EQ(MPI_V2_MPI_AufrufSteuernVarSingleShot(h, puffer_, &laenge, tabelle, &status, 5), kMpiOk);
  EXPECT_EQ(status, kMpiStatusElementFehler);
  EXPECT_EQ(MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(h, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                     tabelle, 5),
            0);
}

// ---- Areas and OP protocol -----------------------------------------------------------------

TEST_F(KommTest, BereichsLesenInStuecken) {
  int h = Verbunden();
  std::vector<std::uint8_t> ziel(40000);
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_ReadDBByte(h, 10, 40000, ziel.data(), 7, &status), kMpiOk);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(skript_->gelesen.size(), 3u);  // slices of 16384 bytes
  EXPECT_EQ(skript_->gelesen[0][0], (Element{komm::kBereichDB, 7, 10, 0, 16384, komm::kTransportByte}));
  EXPECT_EQ(skript_->gelesen[2][0].start, 10u + 32768u);
  EXPECT_EQ(skript_->gelesen[2][0].anzahl, 40000 - 32768);
  EXPECT_EQ(ziel[0], 0x11);
  EXPECT_EQ(ziel[16384], 0x11);

  skript_->gelesen.clear();
  std::uint8_t zeiten[6] = {};
  ASSERT_EQ(MPI_ANA_ReadTimer(h, 4, 3, zeiten, &status), kMpiOk);
  EXPECT_EQ(skript_->gelesen[0][0], (Element{komm::kBereichZeiten, 0, 4, 0, 3, komm::kTransportZeit}));
  EXPECT_EQ(MPI_V2_ReadDBByte(h, 0, 4, zeiten, 0, &status), kMpiFehlerParameter);  // DB0
  skript_->codes = {0x0A};
  EXPECT_EQ(MPI_ANA_ReadMerkerByte(h, 0, 2, zeiten, &status), kMpiOk);
  EXPECT_EQ(status, kMpiStatusElementFehler);
}

TEST_F(KommTest, OpProtokollLiestAnyElemente) {
  int h = Verbunden();
  // MB10..MB14 as one byte item; T5; DB3.DBB0..1.
  const std::uint8_t elemente[] = {
      0x10, 0x02, 0x00, 0x05, 0x00, 0x00, 0x83, 0x00, 0x00, 0x50,  // 10 x 8 = 0x50
      0x10, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x1D, 0x00, 0x00, 0x05,
      0x10, 0x02, 0x00, 0x02, 0x00, 0x03, 0x84, 0x00, 0x00, 0x00};
  skript_->codes = {komm::kElementOk, komm::kElementOk, 0x0A};
  int laenge = 0;
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_OP_Protokoll_Daten_Lesen(h, elemente, 3, puffer_, &laenge, &status), kMpiOk);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(skript_->gelesen[0].size(), 3u);
  EXPECT_EQ(skript_->gelesen[0][0], (Element{komm::kBereichMerker, 0, 10, 0, 5, komm::kTransportByte}));
  EXPECT_EQ(skript_->gelesen[0][1], (Element{komm::kBereichZeiten, 0, 5, 0, 1, komm::kTransportZeit}));
  const std::vector<std::uint8_t> erwartet = {0xFF, 0x04, 0x00, 0x28, 0x11, 0x22,
                                              0x33, 0x44, 0x55, 0x00,  // 5 bytes = 40 bits, fill byte
                                              0xFF, 0x09, 0x00, 0x02, 0x12, 0x23,  // timer: length in bytes
                                              0x0A, 0x00, 0x00, 0x00};             // refused item
  ASSERT_EQ(laenge, static_cast<int>(erwartet.size()));
  EXPECT_TRUE(std::equal(erwartet.begin(), erwartet.end(), puffer_.begin()));

  std::uint8_t falsch[10] = {0x11, 0x02, 0x00, 0x01, 0, 0, 0x83, 0, 0, 0};
  EXPECT_EQ(MPI_V2_OP_Protokoll_Daten_Lesen(h, falsch, 1, puffer_, &laenge, &status), kMpiFehlerParameter);
}

// ---- System status lists -------------------------------------------------------------------

std::vector<std::uint8_t> Szl(std::uint16_t id, std::uint16_t index, std::uint16_t satzLaenge,
                              std::vector<std::vector<std::uint8_t>> saetze) {
  std::vector<std::uint8_t> a = {static_cast<std::uint8_t>(id >> 8),
                                 static_cast<std::uint8_t>(id),
                                 static_cast<std::uint8_t>(index >> 8),
                                 static_cast<std::uint8_t>(index),
                                 static_cast<std::uint8_t>(satzLaenge >> 8),
                                 static_cast<std::uint8_t>(satzLaenge),
                                 0,
                                 static_cast<std::uint8_t>(saetze.size())};
  for (auto& s : saetze) {
    s.resize(satzLaenge, 0);
    a.insert(a.end(), s.begin(), s.end());
  }
  return a;
}

std::vector<std::uint8_t> Text(std::vector<std::uint8_t> kopf, const char* t) {
  kopf.insert(kopf.end(), t, t + std::strlen(t));
  return kopf;
}

TEST(SzlAuswertungTest, ModulkennungUndBereiche) {
  auto s11 = Szl(0x0011, 0, 28,
                 {Text({0x00, 0x01}, "6ES7 315-2EH14-0AB0 "),
                  Text({0x00, 0x06}, "6ES7 315-2EH14-0AB0 "),
                  {0x00, 0x07, ' ', ' ', ' ', ' ', ' ', ' ', ' ',  ' ',  ' ', ' ', ' ', ' ',
                   ' ',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 0x00, 'V', 3,   2,   6}});
  std::string bestell, modul;
  std::uint8_t fw[4] = {};
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0011_0000(s11, &bestell, &modul, fw));
  EXPECT_EQ(bestell, "6ES7 315-2EH14-0AB0");
  EXPECT_EQ(modul, "6ES7 315-2EH14-0AB0");
  EXPECT_EQ(fw[0], 'V');
  EXPECT_EQ(fw[1], 3);
  EXPECT_EQ(fw[3], 6);

  auto s14 = Szl(0x0014, 0, 8,
                 {{0, 1, 0, 0, 0, 128},
                  {0, 2, 0, 0, 0, 128},
                  {0, 3, 0, 0, 0x08, 0x00},
                  {0, 4, 0, 0, 0x01, 0x00},
                  {0, 5, 0, 0, 0x01, 0x00},
                  {0, 7, 0, 0, 0x40, 0x00}});
  std::uint16_t w14[7] = {};
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0014_0000(s14, w14));
  EXPECT_EQ(w14[0], 128);
  EXPECT_EQ(w14[2], 2048);
  EXPECT_EQ(w14[4], 256);
  EXPECT_EQ(w14[5], 0);  // record 6 missing
  EXPECT_EQ(w14[6], 0x4000);

  auto s15 = Szl(0x0015, 0, 10,
                 {{0x08, 0, 0, 20, 0, 64},
                  {0x0A, 0, 0x01, 0xFF, 0, 64},
                  {0x0C, 0, 0x02, 0x00, 0, 32},
                  {0x0E, 0, 0x02, 0x00, 0, 16}});
  std::uint16_t w15[10] = {};
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0015_0000(s15, w15));
  EXPECT_EQ(w15[0], 20);   // OB count
  EXPECT_EQ(w15[1], 511);  // DB count
  EXPECT_EQ(w15[4], 512);  // FC count
  EXPECT_EQ(w15[6], 64);   // largest DB in KiB
  EXPECT_EQ(w15[9], 32);   // largest FC
  EXPECT_EQ(w15[8], 16);   // largest FB

  std::uint8_t zustand = 0;
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0424_0000(Szl(0x0424, 0, 20, {{0x51, 0x44, 0xFF, 0x08}}), &zustand));
  EXPECT_EQ(zustand, 8);

  std::vector<std::uint8_t> r132(40, 0);
  r132[1] = 1;
  r132[3] = 4;    // reserved PG
  r132[5] = 2;    // reserved OP
  r132[7] = 1;    // PG in use
  r132[19] = 20;  // maximum load
  std::uint8_t w132[11] = {};
  ASSERT_TRUE(MPI_V2_Auswerten_SZL_0132_0001(Szl(0x0132, 1, 40, {r132}), w132));
  EXPECT_EQ(w132[1], 4);
  EXPECT_EQ(w132[2], 1);
  EXPECT_EQ(w132[3], 2);
  EXPECT_EQ(w132[8], 20);

  std::uint16_t ids[8] = {};
  int n = 0;
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0000_0000(
      Szl(0x0000, 0, 2, {{0x00, 0x11}, {0x01, 0x32}, {0x04, 0x24}}), ids, 8, &n));
  ASSERT_EQ(n, 3);
  EXPECT_EQ(ids[1], 0x0132);

  bool an[3] = {};
  std::uint32_t wert[3] = {};
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0019_0000(
      Szl(0x0019, 0, 4, {{0x00, 0x01, 1, 0}, {0x00, 0x04, 1, 0}, {0x00, 0x0C, 1, 2}}), an, wert));
  EXPECT_TRUE(an[0]);
  EXPECT_FALSE(an[1]);
  EXPECT_TRUE(an[2]);
  EXPECT_EQ(wert[2], 2u);
}

TEST(SzlAuswertungTest, KaputteAntwortenWerdenAbgelehnt) {
  std::uint16_t w14[7] = {};
  auto gut = Szl(0x0014, 0, 8, {{0, 1, 0, 0, 0, 128}, {0, 2, 0, 0, 0, 128}});
  ASSERT_TRUE(MPI_V2_MPI_Auswerten_SZL_0014_0000(gut, w14));
  auto kurz = gut;
  kurz.pop_back();  // the record count says more than arrived
  EXPECT_FALSE(MPI_V2_MPI_Auswerten_SZL_0014_0000(kurz, w14));
  EXPECT_FALSE(MPI_V2_MPI_Auswerten_SZL_0014_0000(std::span<const std::uint8_t>(gut.data(), 7), w14));
  auto falscheListe = Szl(0x0015, 0, 8, {{0, 1}});
  EXPECT_FALSE(MPI_V2_MPI_Auswerten_SZL_0014_0000(falscheListe, w14));
  auto kurzeSaetze = Szl(0x0014, 0, 4, {{0, 1, 0, 0}});
  EXPECT_FALSE(MPI_V2_MPI_Auswerten_SZL_0014_0000(kurzeSaetze, w14));
  std::uint8_t zustand = 0;
  EXPECT_FALSE(MPI_V2_MPI_Auswerten_SZL_0424_0000(Szl(0x0424, 0, 20, {}), &zustand));
}

TEST_F(KommTest, SzlAbfrageKopiertDieAntwort) {
  int h = Verbunden();
  skript_->szl = Szl(0x0424, 0, 20, {{0x51, 0x44, 0xFF, 0x04}});
  int laenge = 0;
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_MPI_InfoUeberAGAbfragen(h, puffer_, 0x0424, 0, &laenge, &status), kMpiOk);
  EXPECT_EQ(status, 0);
  std::uint8_t zustand = 0;
  ASSERT_TRUE(
      MPI_V2_MPI_Auswerten_SZL_0424_0000(std::span<const std::uint8_t>(puffer_.data(), laenge), &zustand));
  EXPECT_EQ(zustand, 4);
  std::array<std::uint8_t, 10> klein{};
  EXPECT_EQ(MPI_V2_MPI_InfoUeberAGAbfragen(h, klein, 0x0424, 0, &laenge, &status), kMpiFehlerPufferZuKlein);
}

// ---- Blocks and password -------------------------------------------------------------------

TEST(BausteinNamenTest, NamenUndKennungen) {
  struct Fall {
    const char* name;
    bool gut;
    std::uint8_t typ;
    std::uint16_t nummer;
    const char* sieben;
  };
  const Fall faelle[] = {{"OB1", true, 0x08, 1, "0800001"},
                         {"SDB99", true, 0x0B, 99, "0B00099"},
                         {"fc 12", true, 0x0C, 12, "0C00012"},
                         {"DB65535", true, 0x0A, 65535, "0A65535"},
                         {"FB7", true, 0x0E, 7, "0E00007"},
                         {"SFC46", true, 0x0D, 46, "0D00046"},
                         {"DB65536", false, 0, 0, ""},
                         {"XB1", false, 0, 0, ""},
                         {"DB", false, 0, 0, ""},
                         {"DB1x", false, 0, 0, ""}};
  for (const Fall& f : faelle) {
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    EXPECT_EQ(MpiBausteinNameZerlegen(f.name, &typ, &nummer), f.gut) << f.name;
    char sieben[8] = {};
    std::uint8_t drei[3] = {};
    EXPECT_EQ(MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung(0, f.name, sieben) != 0, f.gut);
    EXPECT_EQ(MPI_V2_MPI_GetBausteinDreiByteKennung(0, f.name, drei) != 0, f.gut);
    if (!f.gut) continue;
    EXPECT_EQ(typ, f.typ) << f.name;
    EXPECT_EQ(nummer, f.nummer) << f.name;
    EXPECT_STREQ(sieben, f.sieben);
    EXPECT_EQ(drei[0], f.typ);
    EXPECT_EQ(drei[1] << 8 | drei[2], f.nummer);
  }
}

TEST(PasswortTest, AchtByteForm) {
  std::uint8_t bin[8] = {};
  ASSERT_TRUE(MPI_V2_MPI_PasswortStringToBin("A", bin, kMpiPasswortKodierung));
  const std::uint8_t erwartet[8] = {0x14, 0x75, 0x61, 0x00, 0x14, 0x75, 0x61, 0x00};
  EXPECT_EQ(std::memcmp(bin, erwartet, 8), 0);
  EXPECT_FALSE(MPI_V2_MPI_PasswortStringToBin("", bin, kMpiPasswortKodierung));
  EXPECT_FALSE(MPI_V2_MPI_PasswortStringToBin("NEUNZEICH", bin, kMpiPasswortKodierung));
}

TEST_F(KommTest, PasswortBedarfAusDerSchutzstufe) {
  int h = Verbunden();
  struct Fall {
    std::uint8_t stufe;
    char zugriff;
    int notwendig;
  };
  for (const Fall f : {Fall{1, 'W', 0}, Fall{2, 'W', 1}, Fall{2, 'R', 0}, Fall{3, 'R', 1}}) {
    skript_->szl = Szl(0x0232, 4, 40, {{0x00, 0x04, 0x00, f.stufe, 0x00, 0x00, 0x00, f.stufe}});
    int notwendig = -1;
    std::uint16_t status = 1;
    ASSERT_EQ(MPI_V2_MPI_IstPasswortAbfrageNotwendig(h, &notwendig, f.zugriff, &status), kMpiOk);
    EXPECT_EQ(notwendig, f.notwendig) << int(f.stufe) << f.zugriff;
  }
  // Our own S7 client offers no password transfer: a clear failure, not an acceptance.
  const std::uint8_t pw[8] = {};
  int akzeptiert = -1;
  std::uint16_t status = 0;
  EXPECT_EQ(MPI_V2_MPI_PasswortUebergeben(h, pw, &akzeptiert, &status), kMpiFehlerNichtUnterstuetzt);
  EXPECT_EQ(akzeptiert, 0);
}

// ---- NetLink PRO bus parameters and trace --------------------------------------------------

class KommDateiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ordner_ = dir_.path().toStdString() + "/";
    platform::ProgrammOrdnerSetzen(ordner_);
  }
  void TearDown() override { platform::ProgrammOrdnerSetzen(""); }
  QTemporaryDir dir_;
  std::string ordner_;
};

TEST_F(KommDateiTest, BusParameterRundreise) {
  const std::string datei = ordner_ + "bus.con";
  NETLINKPRO_BUS_PARAM_STRUCT dp;
  MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&dp, 11);
  dp.ttr = 123456;
  ASSERT_TRUE(MPI_V2_NetLinkPro_BusParamStructInDateiSchreiben(&dp, datei, "NetlinkPro"));
  NETLINKPRO_BUS_PARAM_STRUCT gelesen;
  ASSERT_TRUE(MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(&gelesen, datei, "NetlinkPro"));
  EXPECT_EQ(gelesen, dp);
  EXPECT_EQ(gelesen.busProfil, 1);
  EXPECT_EQ(gelesen.baudratenCode, 11);

  // Garbage and missing keys fall back to the standard values of profile and baud rate.
  ProfilSchreiben("NetlinkPro", "BP-TSLOT", "viel", datei);
  ProfilSchreiben("NetlinkPro", "BP-TQUI", "300", datei);
  ProfilSchreiben("NetlinkPro", "BP-TTR", nullptr, datei);
  NETLINKPRO_BUS_PARAM_STRUCT standard;
  MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&standard, 11);
  ASSERT_TRUE(MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(&gelesen, datei, "NetlinkPro"));
  EXPECT_EQ(gelesen.tslot, standard.tslot);
  EXPECT_EQ(gelesen.tqui, standard.tqui);
  EXPECT_EQ(gelesen.ttr, standard.ttr);
  EXPECT_EQ(gelesen.maxTsdr, dp.maxTsdr);

  ProfilSchreiben("NetlinkPro", "BP-BAUD", "7", datei);  // no such code
  ProfilSchreiben("NetlinkPro", "BP-PROFIL", "0", datei);
  ASSERT_TRUE(MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(&gelesen, datei, "NetlinkPro"));
  EXPECT_EQ(gelesen.busProfil, 0);
  EXPECT_EQ(gelesen.baudratenCode, 2);

  EXPECT_FALSE(MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(&gelesen, ordner_ + "fehlt.con", "NetlinkPro"));
  NETLINKPRO_BUS_PARAM_STRUCT mpi;
  MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(&mpi, 99);
  EXPECT_EQ(gelesen.baudratenCode, mpi.baudratenCode);
  EXPECT_EQ(mpi.baudratenCode, 2);
}

TEST_F(KommDateiTest, SpurNurWennEingeschaltet) {
  komm::MPI_V2_TransportFabrikSetzen(nullptr);
  int h = -1;
  ASSERT_EQ(MPI_V2_NeueInstanzAnlegen(&h, kMpiArtSimaticNet, 0), kMpiOk);
  int fehler = 0;
  SimaticManager_OpenS7online(h, "S7Online", &fehler);
  std::ifstream vorher(MPI_V2_TraceDateiPfad());
  EXPECT_FALSE(vorher.good());
  ASSERT_EQ(MPI_V2_TraceFileOeffnen(h), kMpiOk);
  SimaticManager_OpenS7online(h, "S7Online", &fehler);
  ASSERT_EQ(MPI_V2_TraceFileSchliessen(h), kMpiOk);
  SimaticManager_CloseS7online(h);
  std::ifstream in(MPI_V2_TraceDateiPfad());
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("SimaticManager_OpenS7online -> -4, 65284"), std::string::npos);
  EXPECT_EQ(s.str().find("Close"), std::string::npos);
  MPI_V2_InstanzLoeschen(h);
}

// ---- Kind 104 through the real S7 client -----------------------------------------------------

class KommS7Test : public ::testing::Test {
 protected:
  void SetUp() override {
    komm::MPI_V2_TransportFabrikSetzen(nullptr);
    server_.BereichAnlegen(komm::kBereichMerker, 0, 256);
    server_.BereichAnlegen(komm::kBereichEingaenge, 0, 128);
    server_.BereichAnlegen(komm::kBereichAusgaenge, 0, 128);
    server_.BereichAnlegen(komm::kBereichDB, 10, 400);
    server_.BereichAnlegen(komm::kBereichZeiten, 0, 64);
    server_.BereichAnlegen(komm::kBereichZaehler, 0, 64);
    ASSERT_TRUE(server_.Starten("127.0.0.1", 0));
    ASSERT_EQ(MPI_V2_NeueInstanzAnlegen(&h_, kMpiArtRFC1006, 0), kMpiOk);
    ASSERT_EQ(MPI_V2_RFC1006PortSetzen(h_, server_.Port()), kMpiOk);
  }
  void TearDown() override {
    MPI_V2_InstanzLoeschen(h_);
    server_.Stoppen();
  }
  void Verbinden() {
    ASSERT_EQ(MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h_, "127.0.0.1", 2, 0), kMpiOk);
    std::uint16_t status = 1;
    ASSERT_EQ(MPI_V2_EinleitungsSequenz(h_, 31, 0, &status), kMpiOk);
    ASSERT_EQ(MPI_V2_KommunikationZumAGAufbauen(h_, 2, &status, -1, -1, 0), kMpiOk);
  }
  s7test::FakeS7Server server_{240};
  int h_ = -1;
  std::array<std::uint8_t, kMpiDatenPuffer> puffer_{};
};

TEST_F(KommS7Test, LesenUndSchreibenJedesBereichs) {
  Verbinden();
  EXPECT_EQ(MPI_V2_VerhandeltePdu(h_), 240);
  server_.BereichSetzen(komm::kBereichMerker, 0, 10, {0x12, 0x34});
  server_.BereichSetzen(komm::kBereichEingaenge, 0, 1, {0x80});
  server_.BereichSetzen(komm::kBereichAusgaenge, 0, 2, {0xAB, 0xCD, 0xEF, 0x01});
  server_.BereichSetzen(komm::kBereichDB, 10, 300, {0x04});
  server_.BereichSetzen(komm::kBereichZeiten, 0, 10, {0x21, 0x50});  // T5
  server_.BereichSetzen(komm::kBereichZaehler, 0, 6, {0x01, 0x23});  // Z3

  std::vector<StrukturStatusSteuernVariable> v = {Variable(0x0201, 10, 2), Variable(0x1001, 1, 1),
                                                  Variable(0x2301, 2, 4),  Variable(0x7001, 300, 0, 10, 2),
                                                  Variable(0x5401, 5, 2),  Variable(0x6401, 3, 2)};
  std::vector<StrukturStatusSteuernVariable*> tabelle;
  for (auto& x : v) tabelle.push_back(&x);
  int laenge = 0;
  std::uint16_t status = 1;
  ASSERT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h_, puffer_, &laenge, tabelle.data(), &status, 6), kMpiOk);
  EXPECT_EQ(status, 0);
  ASSERT_NE(MPI_V2_MPI_StatusVarDatenVomAGAuswerten(h_, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                    tabelle.data(), 6),
            0);
  EXPECT_EQ(v[0].wertGelesen, 0x1234u);
  EXPECT_EQ(v[1].wertGelesen, 0x80u);
  EXPECT_EQ(v[2].wertGelesen, 0xABCDEF01u);
  EXPECT_EQ(v[3].wertGelesen, 1u);  // DB10.DBX300.2
  EXPECT_EQ(v[4].wertGelesen, 0x2150u);
  EXPECT_EQ(v[5].wertGelesen, 0x0123u);

  auto w = Variable(0x7201, 20, 2, 10);
  w.schreiben = 1;
  w.wertSchreiben = 0xBEEF;
  StrukturStatusSteuernVariable* wt[] = {&w};
  ASSERT_EQ(MPI_V2_MPI_AufrufSteuernVarSingleShot(h_, puffer_, &laenge, wt, &status, 1), kMpiOk);
  EXPECT_EQ(status, 0);
  EXPECT_NE(MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(
                h_, std::span<const std::uint8_t>(puffer_.data(), laenge), wt, 1),
            0);
  EXPECT_EQ(server_.BereichHolen(komm::kBereichDB, 10, 20, 2), std::vector<std::uint8_t>({0xBE, 0xEF}));

  std::uint8_t ring[150] = {};
  server_.BereichSetzen(komm::kBereichDB, 10, 100, {9, 8, 7});
  ASSERT_EQ(MPI_V2_ReadDBByte(h_, 100, 150, ring, 10, &status), kMpiOk);
  EXPECT_EQ(ring[2], 7);

  // A whole data block larger than the PDU, and timers in their two-byte form.
  std::vector<std::uint8_t> ganz(400);
  server_.BereichSetzen(komm::kBereichDB, 10, 399, {0x5C});
  ASSERT_EQ(MPI_V2_ReadDBByte(h_, 0, 400, ganz.data(), 10, &status), kMpiOk);
  EXPECT_EQ(ganz[100], 9);
  EXPECT_EQ(ganz[399], 0x5C);
  std::uint8_t zeiten[6] = {};
  ASSERT_EQ(MPI_ANA_ReadTimer(h_, 4, 3, zeiten, &status), kMpiOk);
  EXPECT_EQ(zeiten[2], 0x21);
  EXPECT_EQ(zeiten[3], 0x50);
  EXPECT_EQ(MPI_V2_ReadDBByte(h_, 300, 200, ganz.data(), 10, &status), kMpiOk);
  EXPECT_EQ(status, kMpiStatusElementFehler);  // past the block's end
}

TEST_F(KommS7Test, FehlendeBereicheGebenD0AA) {
  Verbinden();
  auto a = Variable(0x0201, 10, 2);
  auto b = Variable(0x7201, 0, 2, 99);  // the server has no DB99
  StrukturStatusSteuernVariable* tabelle[] = {&a, &b};
  int laenge = 0;
  std::uint16_t status = 0;
  ASSERT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h_, puffer_, &laenge, tabelle, &status, 2), kMpiOk);
  EXPECT_EQ(status, kMpiStatusElementFehler);
  EXPECT_EQ(MPI_V2_MPI_StatusVarDatenVomAGAuswerten(h_, std::span<const std::uint8_t>(puffer_.data(), laenge),
                                                    tabelle, 2),
            0);
}

TEST_F(KommS7Test, PeerDerMittenImRahmenSchliesst) {
  Verbinden();
  server_.EingriffSetzen([](std::span<const std::uint8_t>, std::vector<std::uint8_t>& rahmen) {
    rahmen.resize(rahmen.size() / 2);
    return false;
  });
  auto a = Variable(0x0201, 10, 2);
  StrukturStatusSteuernVariable* tabelle[] = {&a};
  int laenge = 0;
  std::uint16_t status = 0;
  const int e = MPI_V2_MPI_AufrufStatusVarSingleShot(h_, puffer_, &laenge, tabelle, &status, 1);
  EXPECT_NE(e, kMpiOk);
  EXPECT_NE(status, 0);
  // The connection is gone: later calls fail at once.
  EXPECT_EQ(MPI_V2_MPI_AufrufStatusVarSingleShot(h_, puffer_, &laenge, tabelle, &status, 1),
            kMpiFehlerNichtVerbunden);
}

TEST_F(KommS7Test, OhneServerScheitertDasVerbinden) {
  server_.Stoppen();
  EXPECT_EQ(MPI_V2_SetTimeOutLesen_Tarvo_RFC1006(h_, 500000), kMpiOk);
  const int e = MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(h_, "127.0.0.1", 2, 0);
  EXPECT_TRUE(e == kMpiFehlerVerbindung || e == kMpiFehlerZeitueberschreitung) << e;
}

}  // namespace
