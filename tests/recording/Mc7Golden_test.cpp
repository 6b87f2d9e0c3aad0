// The template patches against golden files: the templates of the system folder patched for a
// table of block numbers, VARS numbers, signal sets and sizes must equal, byte for byte and
// checksum included, the files in tests/recording/mc7golden. Those were made by erzeugen.py
// there, which applies the patch rules on its own (its call code written out word by word), not
// by the program; they were checked by hand field by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;

// Derives the golden folder from the system folder by cutting the trailing "/data/system" off its
// path: "/x/data/system" gives "/x/tests/recording/mc7golden/".
std::string GoldOrdner() {
  std::string s = testhilfe::QuellSystemOrdner();
  return s.substr(0, s.size() - std::string("/data/system").size()) + "/tests/recording/mc7golden/";
}

Mc7Block Lesen(const std::string& pfad) {
  Mc7Block b;
  // EXPECT rather than ASSERT, so a failed read is reported but still returns the block, and the
  // caller goes on comparing it.
  EXPECT_TRUE(Mc7DateiLesen(pfad, kMc7VorlageDbMax, &b)) << pfad;
  return b;
}
Mc7Block Vorlage(const std::string& ordner, const std::string& name) {
  return Lesen(testhilfe::QuellSystemOrdner() + "/" + ordner + "/" + name);
}

// Splits each 16-bit word high byte first, so the result is twice as long as the list: 0x1001
// gives 0x10, 0x01.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint16_t> worte) {
  std::vector<std::uint8_t> b;
  for (std::uint16_t w : worte) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w));
  }
  return b;
}

// The hand-written words of erzeugen.py.
const std::vector<std::uint8_t> kAufrufA =
    Bytes({0x1001, 0x4160, 0x0012, 0x3003, 0xFFFF, 0x7E66, 0x0013, 0x3D17, 0x700B, 0x0006, 0x8300, 0x0020,
           0x8700, 0x0098, 0x1002, 0x1001, 0x4160, 0x0012, 0x681D, 0x4161, 0x0012, 0x681D, 0x4162, 0x0012,
           0x3D15, 0x700B, 0x0008, 0x8100, 0x0000, 0x8700, 0x0091, 0x8700, 0x0092, 0x1002});
const std::vector<std::uint8_t> kAufrufB =
    Bytes({0x1001, 0x4160, 0x0012, 0xFB70, 0x012D, 0x700B, 0x0004, 0x8100, 0x0020, 0x1002, 0x1001,
           0x4160, 0x0012, 0x2005, 0x7E42, 0x0000, 0x7E66, 0x0013, 0x3003, 0xFFFF, 0x7E66, 0x0015,
           0xFB70, 0x012C, 0x700B, 0x0006, 0x8700, 0x0098, 0x8700, 0x0098, 0x1002});
const std::vector<std::uint8_t> kTriggerB = Bytes({0x0030, 0x0014, 0x20FF, 0x4140, 0x003C, 0x682D, 0x0500});
const std::vector<std::uint8_t> kPermanent =
    Bytes({0x202D, 0x7E42, 0x0004, 0x2903, 0x7E67, 0x0006, 0x7E31, 0x0082, 0xFB68, 0x0000, 0xBAE4, 0x0006,
           0x202D, 0x7E42, 0x0004, 0x3007, 0x0001, 0x7900, 0x7E46, 0x0004});
// Eight 0xFF bytes; the preparation in the run test treats a trigger of eight bytes starting with
// 0xFF as having no start condition.
const std::vector<std::uint8_t> kOhneTrigger(8, 0xFF);

const char* kOB1 = "ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nU E 0.0\n= A 0.0\nEND_ORGANIZATION_BLOCK\n";

// One golden case: the file name to compare against, and a builder that fills the block and
// returns whether the patch call succeeded.
struct Fall {
  const char* golden;
  std::function<bool(Mc7Block*)> patch;
};

const std::vector<Fall>& Faelle() {
  // Built once on the first call; the lambdas only run inside the test, so every template read
  // happens there and reports under that test.
  static const std::vector<Fall> kFaelle = {
      {"FC5_BOOL_21_VARS30.MC7",
       [](Mc7Block* b) { *b = Vorlage("MC7", "FC5.MC7"); return FCVorlagePatchen(*b, 21, 30); }},
      {"FC3_WORD_300_VARS256.MC7",
       [](Mc7Block* b) { *b = Vorlage("MC7", "FC3.MC7"); return FCVorlagePatchen(*b, 300, 256); }},
      {"FC1_MAIN_20_VARS30.MC7",
       [](Mc7Block* b) {
         *b = Vorlage("MC7", "FC1.MC7");
         // Uses VARS 30 and the call code generated for FCs 21 to 24, the same VARS number that
         // the FC5 case patches in.
         return MainVorlagePatchen(*b, 20, 30, kAufrufA, kOhneTrigger);
       }},
      {"FC1_OFF_MAIN_256_VARS255.MC7",
       [](Mc7Block* b) {
         *b = Vorlage("mc7_off", "FC1.MC7");
         return MainVorlagePatchen(*b, 256, 255, kAufrufB, kTriggerB);
       }},
      {"DB1_VARS30.MC7",
       [](Mc7Block* b) {
         *b = Vorlage("MC7", "DB1.MC7");
         VarsDBWerte w;
         w.nummer = 30;
         // The same ring size and first ring DB (31) as the DB2_31_988 case below.
         w.ringBytes = 988;
         w.satzLaenge = 13;
         w.datenLaenge = 3;
         w.ringDBs = {31};
         w.intervallMs = 50;
         return VarsDBVorlagePatchen(*b, w);
       }},
      {"DB1_OFF_VARS255.MC7",
       [](Mc7Block* b) {
         *b = Vorlage("mc7_off", "DB1.MC7");
         VarsDBWerte w;
         w.nummer = 255;
         // Offline mode with three ring DBs, a start condition and both start and stop times set,
         // so every optional field of the offline template is patched.
         w.offline = true;
         w.ringBytes = 988;
         w.satzLaenge = 21;
         w.datenLaenge = 11;
         w.ringDBs = {40, 41, 42};
         w.startBedingung = true;
         w.start = VarsZeitpunkt{2026, 12, 13, 10, 21};
         w.stopp = VarsZeitpunkt{2026, 12, 13, 10, 23};
         return VarsDBVorlagePatchen(*b, w);
       }},
      {"DB2_31_988.MC7",
       [](Mc7Block* b) { *b = Vorlage("MC7", "DB2.MC7"); return PufferDBGroessePatchen(*b, 31, 988); }},
      {"DB10_44_8000.MC7",
       [](Mc7Block* b) { *b = Vorlage("MC7_2", "DB10.MC7"); return PufferDBGroessePatchen(*b, 44, 8000); }},
      {"DB1_PERM_45.MC7",
       [](Mc7Block* b) {
         *b = Vorlage("MC7_2", "DB1.MC7");
         const std::vector<std::uint16_t> dbs = {40, 41, 43};
         // VARS 45 with data DBs 40, 41 and 43; the same VARS number as the permanent FC1 case and
         // the code of kPermanent.
         return PermanentVarsDBPatchen(*b, 45, 3995, dbs);
       }},
      {"FC1_PERM_46_VARS45.MC7",
       [](Mc7Block* b) {
         *b = Vorlage("MC7_2", "FC1.MC7");
         return MainVorlagePatchen(*b, 46, 45, kPermanent, kOhneTrigger);
       }},
      {"OB1_MAIN255.MC7", [](Mc7Block* b) { return OB1Patch(Lesen(GoldOrdner() + "OB1_eingabe.MC7"), 255, b); }},
      {"OB1_MAIN256.MC7", [](Mc7Block* b) { return OB1Patch(Lesen(GoldOrdner() + "OB1_eingabe.MC7"), 256, b); }},
  };
  return kFaelle;
}

TEST(Mc7Golden, AngepassteVorlagenGleichenDenGoldenenDateien) {
  for (const Fall& f : Faelle()) {
    Mc7Block b;
    // ASSERT ends the whole test at the first failing patch, so later cases go unchecked.
    ASSERT_TRUE(f.patch(&b)) << f.golden;
    const Mc7Block gold = Lesen(GoldOrdner() + f.golden);
    EXPECT_EQ(b, gold) << f.golden;
    // The checksum word sits ten bytes before the end; it must equal what Mc7PruefsummeSetzen
    // returns for the patched block.
    EXPECT_EQ(Mc7Be16(b, b.size() - 10), Mc7PruefsummeSetzen(b, false)) << f.golden;
  }
}

TEST(Mc7Golden, EingabeOB1UndAufrufcodeWieVonHandAufgeschrieben) {
  // The saved OB1 of the golden cases is what the compiler makes of kOB1 (written anew with
  // ZANTRO_VORLAGEN_SCHREIBEN=1 in the environment).
  const platform::stlcomp::QuellErgebnis q = platform::stlcomp::QuelleUebersetzen(kOB1, platform::stlcomp::Mnemonik::Deutsch);
  ASSERT_EQ(q.bausteine.size(), 1u);
  if (std::getenv("ZANTRO_VORLAGEN_SCHREIBEN") != nullptr) {
    ASSERT_TRUE(Mc7DateiSchreiben(GoldOrdner() + "OB1_eingabe.MC7", platform::stlcomp::Mc7DateiErzeugen(q.bausteine[0])));
  }
  EXPECT_EQ(platform::stlcomp::Mc7DateiErzeugen(q.bausteine[0]), Lesen(GoldOrdner() + "OB1_eingabe.MC7"));
  // The generators give the words written out by hand.
  EXPECT_EQ(ZyklusgenauAufrufCodeErzeugen(std::vector<Mc7Signal>{{"E0.0", 1, 0, 0, 0}, {"MW4", 16, 4, 0, 0}},
                                          {21, 22, 23, 24})
                .BigEndian(),
            kAufrufA);
  // Covers a data-block operand and a 32-bit input; the bool and byte FCs share number 299 here.
  EXPECT_EQ(ZyklusgenauAufrufCodeErzeugen(std::vector<Mc7Signal>{{"DB5.DBW0", 16, 0, 0, 5}, {"ED4", 32, 4, 0, 0}},
                                          {299, 299, 300, 301})
                .BigEndian(),
            kAufrufB);
  // One byte flag signal for VARS 45 must give exactly the words that the permanent FC1 case
  // patches in.
  EXPECT_EQ(PermanentCodeErzeugen(45, std::vector<Mc7Signal>{{"MB130", 8, 130, 0, 0}}).code.BigEndian(), kPermanent);
  std::vector<std::uint8_t> trigger;
  const platform::stlcomp::QuellErgebnis fc12 =
      platform::stlcomp::QuelleUebersetzen("FUNCTION FC12\nBEGIN\nU M 20.0\nBEB\nEND_FUNCTION\n", platform::stlcomp::Mnemonik::Deutsch);
  ASSERT_EQ(fc12.bausteine.size(), 1u);
  // The trigger is taken from the compiled FC12 for VARS 255, so kTriggerB ties the compiler
  // output to the offline FC1 golden case.
  ASSERT_EQ(TriggerCodeAusFC12(platform::stlcomp::Mc7DateiErzeugen(fc12.bausteine[0]), 255, &trigger), TriggerCodeFehler::Keiner);
  EXPECT_EQ(trigger, kTriggerB);
}

}  // namespace
