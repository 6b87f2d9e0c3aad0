// The decisions of the new-signal and properties dialogs without widgets: the checks in their
// order, the enable rules by data type, the series preview with the window's limit, and the
// round trip between a signal and the properties dialog's fields.
#include "SignalDialogLogik.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Datentypen.h"
#include "Einstellungen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "TestUmgebung.h"

namespace {

using namespace signale;
using Liste = std::vector<std::string>;

// ---- Checks of the new-signal dialog, in their order ------------------------------------------

NeueKurveEingabe Gut() {
  NeueKurveEingabe e;
  e.operand = "MW10";
  e.typName = "WORD";
  e.verbindungGewaehlt = true;
  e.connectionId = 7;
  e.verbindungsweg = 4;
  e.anzahl = "1";
  return e;
}

struct PruefFall {
  const char* name;
  void (*aendern)(NeueKurveEingabe&);
  int textNr;
  NeueKurveFeld fokus;
};

const std::vector<VorhandeneKurve> kVorhanden = {{"MW20", 7, 0}, {"DBW4", 7, 10}};

const PruefFall kPruefFaelle[] = {
    {"Gueltig", [](NeueKurveEingabe&) {}, 0, NeueKurveFeld::Keines},
    {"PeripherieEingangS5",
     [](NeueKurveEingabe& e) {
       e.operand = "PEW10";
       e.verbindungsweg = 6;
     },
     kTextPeripherieEingangS5, NeueKurveFeld::Keines},
    {"PeripherieEingangS7", [](NeueKurveEingabe& e) { e.operand = "PEW10"; }, 0, NeueKurveFeld::Keines},
    {"DbByteS5",
     [](NeueKurveEingabe& e) {
       e.operand = "DBB4";
       e.verbindungsweg = 6;
       e.dbNummer = "5";
       e.typName = "BYTE";
     },
     kTextDbBitByteS5, NeueKurveFeld::Keines},
    {"DbWortS5",
     [](NeueKurveEingabe& e) {
       e.operand = "DBW4";
       e.verbindungsweg = 6;
       e.dbNummer = "5";
     },
     0, NeueKurveFeld::Keines},
    {"PeripherieAusgang", [](NeueKurveEingabe& e) { e.operand = "PAW10"; }, kTextPeripherieAusgang,
     NeueKurveFeld::Keines},
    // A peripheral output is refused before a missing type or connection.
    {"PeripherieAusgangVorTyp",
     [](NeueKurveEingabe& e) {
       e.operand = "PAW10";
       e.typName.clear();
       e.verbindungGewaehlt = false;
     },
     kTextPeripherieAusgang, NeueKurveFeld::Keines},
    {"Unsinn", [](NeueKurveEingabe& e) { e.operand = "XY"; }, kTextOperandUngueltig, NeueKurveFeld::Operand},
    {"Leer", [](NeueKurveEingabe& e) { e.operand = ""; }, kTextOperandUngueltig, NeueKurveFeld::Operand},
    {"UngueltigVorTyp",
     [](NeueKurveEingabe& e) {
       e.operand = "Q";
       e.typName.clear();
     },
     kTextOperandUngueltig, NeueKurveFeld::Operand},
    {"KeinTyp",
     [](NeueKurveEingabe& e) {
       e.typName.clear();
       e.verbindungGewaehlt = false;
     },
     kTextKeinDatentyp, NeueKurveFeld::Datentyp},
    {"KeineVerbindung",
     [](NeueKurveEingabe& e) {
       e.verbindungGewaehlt = false;
       e.dbNummer = "";
       e.operand = "DBW6";
     },
     kTextKeineVerbindung, NeueKurveFeld::Verbindung},
    {"DbOhneNummer", [](NeueKurveEingabe& e) { e.operand = "DBW4"; }, kTextKeineDbNummer,
     NeueKurveFeld::DbNummer},
    {"DbOhneZiffer",
     [](NeueKurveEingabe& e) {
       e.operand = "DBW4";
       e.dbNummer = "DB";
     },
     kTextKeineDbNummer, NeueKurveFeld::DbNummer},
    {"DbNummerZuGross",
     [](NeueKurveEingabe& e) {
       e.operand = "DBW4";
       e.dbNummer = "70000";
     },
     kTextKeineDbNummer, NeueKurveFeld::DbNummer},
    {"DoppeltGleicheVerbindung", [](NeueKurveEingabe& e) { e.operand = "mw 20"; }, kTextOperandVorhanden,
     NeueKurveFeld::Operand},
    {"DoppeltAndereVerbindung",
     [](NeueKurveEingabe& e) {
       e.operand = "MW20";
       e.connectionId = 8;
     },
     0, NeueKurveFeld::Keines},
    {"DoppeltGleicherDb",
     [](NeueKurveEingabe& e) {
       e.operand = "DBW4";
       e.dbNummer = "DB10";
     },
     kTextOperandVorhanden, NeueKurveFeld::Operand},
    {"AndererDb",
     [](NeueKurveEingabe& e) {
       e.operand = "DBW4";
       e.dbNummer = "11";
     },
     0, NeueKurveFeld::Keines},
    {"DbNummerImOperand", [](NeueKurveEingabe& e) { e.operand = "DB10.DBW4"; }, kTextOperandVorhanden,
     NeueKurveFeld::Operand},
    {"AnzahlRiesig",
     [](NeueKurveEingabe& e) {
       e.mehrfach = true;
       e.anzahl = "99999999999999999999";
     },
     kTextAnzahlUngueltig, NeueKurveFeld::Anzahl},
    {"AnzahlNull",
     [](NeueKurveEingabe& e) {
       e.mehrfach = true;
       e.anzahl = "0";
     },
     kTextAnzahlUngueltig, NeueKurveFeld::Anzahl},
    {"AnzahlUeber99",
     [](NeueKurveEingabe& e) {
       e.mehrfach = true;
       e.anzahl = "100";
     },
     kTextAnzahlUngueltig, NeueKurveFeld::Anzahl},
    // Without the series box the count field is not read.
    {"BitUeber7Serie",
     [](NeueKurveEingabe& e) {
       e.operand = "M1.9";
       e.typName = "BOOL";
       e.mehrfach = true;
       e.anzahl = "2";
     },
     kTextOperandUngueltig, NeueKurveFeld::Operand},
    {"AnzahlOhneSerie", [](NeueKurveEingabe& e) { e.anzahl = "abc"; }, 0, NeueKurveFeld::Keines},
};

class NeueKurvePruefenTest : public ::testing::TestWithParam<PruefFall> {};

TEST_P(NeueKurvePruefenTest, ErsterFehlschlagEntscheidet) {
  NeueKurveEingabe e = Gut();
  GetParam().aendern(e);
  const NeueKurvePruefung p = NeueKurvePruefen(e, kVorhanden);
  EXPECT_EQ(p.textNr, GetParam().textNr);
  EXPECT_EQ(p.fokus, GetParam().fokus);
  if (p.textNr == 0) {
    EXPECT_FALSE(p.ergebnis.operanden.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Faelle, NeueKurvePruefenTest, ::testing::ValuesIn(kPruefFaelle),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NeueKurvePruefen, DoppeltNenntDenOperand) {
  NeueKurveEingabe e = Gut();
  e.operand = "MW20";
  EXPECT_EQ(NeueKurvePruefen(e, kVorhanden).argument, "MW20");
}

TEST(NeueKurvePruefen, ErgebnisSchreibtAlleFelder) {
  NeueKurveEingabe e = Gut();
  e.operand = " db w 8";
  e.dbNummer = "DB 12";
  e.typName = "INT";
  e.hexFreigegeben = false;  // INT: the box is off, its tick does not count
  e.hex = true;
  e.klein = true;
  const NeueKurvePruefung p = NeueKurvePruefen(e, kVorhanden);
  ASSERT_EQ(p.textNr, 0);
  EXPECT_EQ(p.ergebnis.operand, "DBW8");
  EXPECT_EQ(p.ergebnis.operanden, Liste{"DBW8"});
  EXPECT_EQ(p.ergebnis.dbNr, 12);
  EXPECT_EQ(p.ergebnis.datenTyp, core::TypINT);
  EXPECT_EQ(p.ergebnis.kennung, 0x7201);
  EXPECT_EQ(p.ergebnis.connectionId, 7u);
  EXPECT_FALSE(p.ergebnis.hex);
  EXPECT_TRUE(p.ergebnis.klein);

  e.typName = "WORD";
  e.hexFreigegeben = true;
  EXPECT_TRUE(NeueKurvePruefen(e, kVorhanden).ergebnis.hex);
}

TEST(NeueKurvePruefen, SerieGibtOperandenOhneLeerzeichen) {
  NeueKurveEingabe e = Gut();
  e.mehrfach = true;
  e.anzahl = "3";
  EXPECT_EQ(NeueKurvePruefen(e, kVorhanden).ergebnis.operanden, (Liste{"MW10", "MW12", "MW14"}));
}

TEST(NeueKurvePruefen, VollesFensterNimmtKeineSerieMehr) {
  std::vector<VorhandeneKurve> voll(99, VorhandeneKurve{"MB1", 7, 0});
  NeueKurveEingabe e = Gut();
  e.mehrfach = true;
  e.anzahl = "2";
  const NeueKurvePruefung p = NeueKurvePruefen(e, voll);
  EXPECT_EQ(p.textNr, kTextFensterVoll);
  EXPECT_EQ(p.zahlArgument, 99);
}

// ---- Series preview and count limits -----------------------------------------------------------

struct VorschauFall {
  const char* operand;
  int anzahl;
  std::uint32_t kurven;
  bool s5;
  Liste erwartet;
};

class VorschauTest : public ::testing::TestWithParam<VorschauFall> {};

TEST_P(VorschauTest, Eintraege) {
  const VorschauFall& f = GetParam();
  const OperandInfo info = OperandPruefen(f.operand);
  ASSERT_TRUE(info.gueltig) << f.operand;
  const bool s5Db = f.s5 && IstDatenbausteinOperand(info.kennung);
  EXPECT_EQ(VorschauEintraege(f.operand, info.byteBreite, SerienLaenge(f.anzahl, f.kurven), s5Db),
            f.erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, VorschauTest,
    ::testing::Values(VorschauFall{"MW10", 3, 0, false, {"MW 10", "MW 12", "MW 14"}},
                      VorschauFall{"M1.6", 4, 0, false, {"M 1.6", "M 1.7", "M 2.0", "M 2.1"}},
                      VorschauFall{"DBW4", 3, 0, true, {"DBW 4", "DBW 5", "DBW 6"}},
                      VorschauFall{"DBW4", 3, 0, false, {"DBW 4", "DBW 6", "DBW 8"}},
                      VorschauFall{"DBD0", 2, 0, true, {"DBD 0", "DBD 2"}},
                      VorschauFall{"MD4", 2, 0, false, {"MD 4", "MD 8"}},
                      VorschauFall{"MB7", 1, 0, false, {"MB 7"}},
                      // 97 signals and five wanted: two fit.
                      VorschauFall{"MW10", 5, 97, false, {"MW 10", "MW 12"}},
                      // 96 and four: three, not four (the window never holds 100).
                      VorschauFall{"MW10", 4, 96, false, {"MW 10", "MW 12", "MW 14"}},
                      VorschauFall{"MW10", 4, 99, false, {}}, VorschauFall{"MW10", 4, 150, false, {}},
                      // The address range ends the series.
                      VorschauFall{"MW65532", 4, 0, false, {"MW 65532", "MW 65534"}},
                      VorschauFall{"E65535.6", 4, 0, false, {"E 65535.6", "E 65535.7"}}),
    [](const auto& info) { return "Fall" + std::to_string(info.index); });

TEST(SerienLaenge, GrenzenDesFensters) {
  struct {
    int gewuenscht;
    std::uint32_t kurven;
    int erwartet;
  } faelle[] = {{1, 0, 1},  {99, 0, 99}, {99, 1, 98}, {5, 95, 4},         {1, 98, 1},
                {1, 99, 0}, {0, 0, 0},   {-3, 0, 0},  {2147483647, 0, 99}};
  for (const auto& f : faelle) {
    EXPECT_EQ(SerienLaenge(f.gewuenscht, f.kurven), f.erwartet) << f.gewuenscht << " " << f.kurven;
  }
}

TEST(AnzahlLesen, NurZahlenVonEinsBis99) {
  EXPECT_EQ(AnzahlLesen("1"), 1);
  EXPECT_EQ(AnzahlLesen(" 42 "), 42);
  EXPECT_EQ(AnzahlLesen("099"), 99);
  for (const char* t : {"", "0", "100", "4294967297", "99999999999999999999", "-1", "1a", "+5", " "}) {
    EXPECT_FALSE(AnzahlLesen(t).has_value()) << t;
  }
}

TEST(OperandBereinigen, DatenbausteinFormUndGrossschrift) {
  struct {
    const char* ein;
    const char* operand;
    const char* db;
  } faelle[] = {{"mw 10", "MW10", ""},
                {"db10.dbw4", "DBW4", "10"},
                {"DB3.DBX2.1", "DBX2.1", "3"},
                {"DBW4", "DBW4", ""},
                {"DB1.", "DB1.", ""}};
  for (const auto& f : faelle) {
    const OperandEingabe e = OperandBereinigen(f.ein);
    EXPECT_EQ(e.operand, f.operand) << f.ein;
    EXPECT_EQ(e.dbNummer, f.db) << f.ein;
  }
}

// ---- Enable rules by data type ----------------------------------------------------------------

struct FreigabeFall {
  int typ;
  bool hex;
  ArithmetikFreigabe arithmetik;
  bool yAutomatik;
};

TEST(Freigabe, NachDatentyp) {
  const FreigabeFall faelle[] = {
      {core::TypBOOL, false, {false, false, false, false}, false},
      {core::TypBYTE, true, {true, true, true, false}, true},
      {core::TypWORD, true, {true, true, true, false}, true},
      {core::TypDWORD, true, {true, true, true, false}, true},
      {core::TypFLOAT, false, {false, false, true, false}, true},
      {core::TypINT, false, {true, true, true, true}, true},
      {core::TypDINT, false, {true, true, true, false}, true},
  };
  for (const FreigabeFall& f : faelle) {
    SCOPED_TRACE(core::TypCodeZuName(f.typ));
    EXPECT_EQ(HexErlaubt(f.typ), f.hex);
    EXPECT_EQ(ArithmetikFreigabeFuer(f.typ, false), f.arithmetik);
    EXPECT_EQ(ArithmetikFreigabeFuer(f.typ, true), ArithmetikFreigabe{});
    const EigenschaftenFreigabe frei = EigenschaftenFreigabeFuer(f.typ, false);
    EXPECT_EQ(frei.yAutomatik, f.yAutomatik);
    EXPECT_TRUE(frei.datentyp && frei.verbindung && frei.darstellung && frei.messwerte);
    const EigenschaftenFreigabe aufz = EigenschaftenFreigabeFuer(f.typ, true);
    EXPECT_FALSE(aufz.datentyp || aufz.verbindung || aufz.darstellung || aufz.messwerte);
  }
}

// ---- Properties: signal <-> fields ------------------------------------------------------------

class EigenschaftenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::unique_ptr<GraphClass> Kurve(const std::string& operand, int typ, std::uint16_t db = 0) {
    auto k = std::make_unique<GraphClass>(false, &fenster, false, false, true, false, 15, operand, db,
                                          static_cast<std::uint32_t>(typ), 255, 7);
    k->DBNr = db;
    return k;
  }
  FensterDaten fenster{umgebung.Pfad("Fenster/")};
};

TEST_F(EigenschaftenTest, UnveraendertZurueckGeschriebenBleibtGleich) {
  auto k = Kurve("MW10", core::TypINT);
  k->Color = 0x123456;
  k->LD = 4;
  k->Description = "Druck";
  k->YAuto = false;
  k->YMin = -2.5;
  k->YMax = 0.1;
  k->BitsIgnore = 3;
  k->BitsShift = -5;
  k->AddToSignal = 1.25;
  k->UGR = -100;
  k->OGR = 100;
  k->Bipolar = true;
  const EigenschaftenWerte w = EigenschaftenLesen(*k);
  EXPECT_EQ(w.schieben, "5");
  EXPECT_TRUE(w.links);
  EXPECT_EQ(w.yMax, "0.1");
  auto kopie = Kurve("MW10", core::TypINT);
  EigenschaftenUebernehmen(w, *kopie);
  EXPECT_EQ(kopie->Color, 0x123456u);
  EXPECT_EQ(kopie->LD, 4u);
  EXPECT_EQ(kopie->Description, "Druck");
  EXPECT_FALSE(kopie->YAuto);
  EXPECT_DOUBLE_EQ(kopie->YMin, -2.5);
  EXPECT_FLOAT_EQ(static_cast<float>(kopie->YMax), 0.1f);
  EXPECT_EQ(kopie->BitsIgnore, 3u);
  EXPECT_EQ(kopie->BitsShift, -5);
  EXPECT_DOUBLE_EQ(kopie->AddToSignal, 1.25);
  EXPECT_DOUBLE_EQ(kopie->UGR, -100);
  EXPECT_DOUBLE_EQ(kopie->OGR, 100);
  EXPECT_TRUE(kopie->Bipolar);
  EXPECT_EQ(core::Globals().LastColor, 0x123456u);
}

TEST_F(EigenschaftenTest, UebernahmeRegeln) {
  struct Fall {
    const char* name;
    int typ;
    void (*aendern)(EigenschaftenWerte&);
    void (*pruefen)(const GraphClass&);
  };
  const Fall faelle[] = {
      {"YNullNullWirdAutomatisch", core::TypWORD,
       [](EigenschaftenWerte& w) {
         w.yAuto = false;
         w.yMin = "0";
         w.yMax = "0.0";
       },
       [](const GraphClass& k) { EXPECT_TRUE(k.YAuto); }},
      {"YBereichBleibt", core::TypWORD,
       [](EigenschaftenWerte& w) {
         w.yAuto = false;
         w.yMin = "-10";
         w.yMax = "250";
       },
       [](const GraphClass& k) {
         EXPECT_FALSE(k.YAuto);
         EXPECT_EQ(k.YMin, -10);
         EXPECT_EQ(k.YMax, 250);
       }},
      {"LinksDrei", core::TypWORD,
       [](EigenschaftenWerte& w) {
         w.schieben = "3";
         w.links = true;
       },
       [](const GraphClass& k) { EXPECT_EQ(k.BitsShift, -3); }},
      {"RechtsDrei", core::TypWORD,
       [](EigenschaftenWerte& w) {
         w.schieben = "3";
         w.links = false;
       },
       [](const GraphClass& k) { EXPECT_EQ(k.BitsShift, 3); }},
      {"LeeresSchiebenIstNull", core::TypWORD,
       [](EigenschaftenWerte& w) {
         w.schieben = "";
         w.links = true;
       },
       [](const GraphClass& k) { EXPECT_EQ(k.BitsShift, 0); }},
      {"BoolSchiebtNie", core::TypBOOL, [](EigenschaftenWerte& w) { w.schieben = "2"; },
       [](const GraphClass& k) { EXPECT_EQ(k.BitsShift, 0); }},
      {"UnsinnIstNull", core::TypINT,
       [](EigenschaftenWerte& w) {
         w.addition = "abc";
         w.untereGrenze = "1e999";
       },
       [](const GraphClass& k) {
         EXPECT_EQ(k.AddToSignal, 0.0);
         EXPECT_EQ(k.UGR, 0.0);
       }},
      {"ZahlMitRest", core::TypINT, [](EigenschaftenWerte& w) { w.addition = " 12.5kg"; },
       [](const GraphClass& k) { EXPECT_EQ(k.AddToSignal, 12.5); }},
      {"HexNurWennFrei", core::TypINT,
       [](EigenschaftenWerte& w) {
         w.hex = true;
         w.hexFreigegeben = false;
       },
       [](const GraphClass& k) { EXPECT_FALSE(k.Hex); }},
      {"TypWechsel", core::TypWORD, [](EigenschaftenWerte& w) { w.typName = "INT"; },
       [](const GraphClass& k) { EXPECT_EQ(k.D, static_cast<std::uint32_t>(core::TypINT)); }},
      {"Klein", core::TypWORD, [](EigenschaftenWerte& w) { w.klein = true; },
       [](const GraphClass& k) {
         EXPECT_TRUE(k.Small);
         EXPECT_TRUE(k.IstKlein());
       }},
      {"TexteGekuerzt", core::TypWORD,
       [](EigenschaftenWerte& w) {
         w.bemerkung = std::string(300, 'x');
         w.einheit = std::string(300, 'x') + "\xC3\xA4";
         w.symbol = std::string(253, 'x') + "\xC3\xA4\xC3\xA4";
       },
       [](const GraphClass& k) {
         EXPECT_EQ(k.Description.size(), 254u);
         EXPECT_EQ(k.Unity, std::string(254, 'x'));
         EXPECT_EQ(k.Symbol, std::string(253, 'x') + "\xC3\xA4");
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto k = Kurve("MW10", f.typ);
    EigenschaftenWerte w = EigenschaftenLesen(*k);
    f.aendern(w);
    ASSERT_EQ(EigenschaftenPruefen(w), 0);
    EigenschaftenUebernehmen(w, *k);
    f.pruefen(*k);
  }
}

TEST(EigenschaftenPruefen, TypVorVerbindung) {
  EigenschaftenWerte w;
  w.typName = "";
  w.verbindungGewaehlt = false;
  EXPECT_EQ(EigenschaftenPruefen(w), kTextEigenschaftenKeinTyp);
  w.typName = "WORD";
  EXPECT_EQ(EigenschaftenPruefen(w), kTextEigenschaftenKeineVerbindung);
  w.verbindungGewaehlt = true;
  EXPECT_EQ(EigenschaftenPruefen(w), 0);
}

TEST_F(EigenschaftenTest, TitelUndOperandInfo) {
  auto db = Kurve("DBW4", core::TypWORD, 10);
  db->OperandZerlegen("DBW4");
  db->DBNr = 10;
  EXPECT_EQ(KurvenTitel(*db), "DB10.DBW4");
  EXPECT_EQ(OperandInfoText(*db), "Operand code=0x7201\nByte address=4, bit=0, width=16, DB no.=10");
  auto m = Kurve("M1.6", core::TypBOOL);
  m->KopieNummer = 2;
  m->Symbol = "Pumpe";
  EXPECT_EQ(KurvenTitel(*m), "M1.6(2), \"Pumpe\"");
  EXPECT_EQ(OperandInfoText(*m), "Operand code=0x1\nByte address=1, bit=6, width=1, DB no.=0");
}

}  // namespace
