// Data-block and local operands, opening data blocks and display marks: the words the compiler
// writes (as the cycle-exact call and trigger code of the recording writes them) and what the
// controller engine does with them, with the data-block registers and the local data of each
// block as a call leaves them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "SoftSps.h"

namespace {

using platform::stlcomp::Mnemonik;
using Worte = std::vector<std::uint16_t>;

Worte Zeile(const char* text, Mnemonik m = Mnemonik::Deutsch) {
  const platform::stlcomp::ZeilenErgebnis e = platform::stlcomp::ZeileUebersetzen(text, m);
  EXPECT_EQ(e.fehler, platform::stlcomp::Fehler::Keiner) << text;
  return e.code;
}

TEST(DatenbausteinLokal, CodeworteWieSieDerAufrufcodeSchreibt) {
  struct Fall {
    const char* de;
    const char* en;
    Worte code;
  };
  const Fall faelle[] = {
      {"BLD 1", "BLD 1", {0x1001}},
      {"BLD 177", "BLD 177", {0x10B1}},
      {"AUF DB 1", "OPN DB 1", {0x2001}},
      {"AUF DB 255", "OPN DB 255", {0x20FF}},
      {"AUF DB 256", "OPN DB 256", {0xFB78, 0x0100}},
      {"AUF DI 3", "OPN DI 3", {0xFB79, 0x0003}},
      {"AUF DB [LW 0]", "OPN DB [LW 0]", {0xFB68, 0x0000}},
      {"AUF DB [MW 10]", "OPN DB [MW 10]", {0xFB38, 0x000A}},
      {"AUF DB [DBW 4]", "OPN DB [DBW 4]", {0xFB48, 0x0004}},
      {"= L 18.0", "= L 18.0", {0x4160, 0x0012}},
      {"= L 18.3", "= L 18.3", {0x4163, 0x0012}},
      {"U DBX 4.3", "A DBX 4.3", {0x0043, 0x0004}},
      {"UN DBX 4.3", "AN DBX 4.3", {0x00C3, 0x0004}},
      {"= DBX 60.0", "= DBX 60.0", {0x4140, 0x003C}},
      {"S DIX 1.7", "S DIX 1.7", {0x0957, 0x0001}},
      {"L DBB 8", "L DBB 8", {0x7E41, 0x0008}},
      {"L DBW 8", "L DBW 8", {0x7E42, 0x0008}},
      {"L DBD 8", "L DBD 8", {0x7E43, 0x0008}},
      {"T DBW 4", "T DBW 4", {0x7E46, 0x0004}},
      {"T LB 19", "T LB 19", {0x7E65, 0x0013}},
      {"T LW 21", "T LW 21", {0x7E66, 0x0015}},
      {"T LD 19", "T LD 19", {0x7E67, 0x0013}},
      {"L DIW 2", "L DIW 2", {0x7E52, 0x0002}},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(Zeile(f.de), f.code) << f.de;
    EXPECT_EQ(Zeile(f.en, Mnemonik::Englisch), f.code) << f.en;
  }
  for (const char* falsch : {"AUF DB 0", "AUF DB 65536", "AUF M 3", "AUF DB [MB 3]", "BLD 256", "L DBX 1.0"}) {
    EXPECT_NE(platform::stlcomp::ZeileUebersetzen(falsch, Mnemonik::Deutsch).fehler, platform::stlcomp::Fehler::Keiner)
        << falsch;
  }
  EXPECT_EQ(platform::stlcomp::ZeileUebersetzen("L DBW 8", Mnemonik::Deutsch).zugriff.bereich,
            platform::stlcomp::OperandBereich::Datenbaustein);
  EXPECT_EQ(platform::stlcomp::ZeileUebersetzen("= L 1.0", Mnemonik::Deutsch).zugriff.bereich,
            platform::stlcomp::OperandBereich::Lokal);
}

class DatenbausteinLokalSps : public ::testing::Test {
 protected:
  void Laden(const std::string& quelle) {
    const auto q = platform::stlcomp::QuelleUebersetzen(quelle, Mnemonik::Deutsch);
    ASSERT_TRUE(q.fehler.empty());
    for (const auto& b : q.bausteine) {
      const std::vector<std::uint8_t> datei = platform::stlcomp::Mc7DateiErzeugen(b);
      ASSERT_TRUE(sps_.BausteinLaden(b.typ, b.nummer, datei.data(), datei.size())) << int(b.nummer);
    }
  }
  std::uint16_t Wort(std::uint16_t db, std::uint32_t byte) {
    const std::uint8_t* p = sps_.Kern().DatenbausteinZeiger(db);
    return static_cast<std::uint16_t>(p[byte] << 8 | p[byte + 1]);
  }
  platform::softsps::SoftSps sps_;
};

TEST_F(DatenbausteinLokalSps, RegisterUndLokaldatenJeAufruf) {
  ASSERT_TRUE(sps_.Kern().DatenbausteinAnlegen(7, 8));
  ASSERT_TRUE(sps_.Kern().DatenbausteinAnlegen(8, 2));
  sps_.Kern().DatenbausteinZeiger(7)[2] = 0x01;  // DBX 2.0
  Laden(
      "ORGANIZATION_BLOCK OB1\nVAR_TEMP\n t : ARRAY[1..4] OF BYTE\nEND_VAR\nBEGIN\n"
      "BLD 1\nAUF DB 7\nL DBW 0\nL 1\n+I\nT DBW 0\nT LW 0\n"
      "UC FC 5\n"
      "L LW 0\nT DBW 4\n"          // the caller's local data and DB register are back
      "L 7\nT MW 10\nAUF DB [MW 10]\nU DBX 2.0\n= DBX 2.1\n"
      "END_ORGANIZATION_BLOCK\n"
      "FUNCTION FC5\nVAR_TEMP\n u : ARRAY[1..2] OF BYTE\nEND_VAR\nBEGIN\n"
      "AUF DB 8\nL 99\nT LW 0\nL LW 0\nT DBW 0\n"
      "END_FUNCTION\n");
  sps_.Starten();
  sps_.Zyklus();
  sps_.Zyklus();
  EXPECT_EQ(Wort(7, 0), 2);
  EXPECT_EQ(Wort(7, 4), 2);   // OB1's LW 0, not FC5's 99
  EXPECT_EQ(Wort(8, 0), 99);  // FC5 wrote into the block it opened
  EXPECT_EQ(sps_.Kern().DatenbausteinZeiger(7)[2], 0x03);
  EXPECT_EQ(sps_.Zugriffsfehler(), 0u);
}

TEST_F(DatenbausteinLokalSps, OhneOffenenBausteinOderUeberDieLokaldatenHinausWirdNichtsBeruehrt) {
  ASSERT_TRUE(sps_.Kern().DatenbausteinAnlegen(7, 2));
  Laden(
      "ORGANIZATION_BLOCK OB1\nVAR_TEMP\n t : ARRAY[1..2] OF BYTE\nEND_VAR\nBEGIN\n"
      "L 5\nT DBW 0\n"       // no data block open yet
      "T LW 2\n"             // past the two bytes of local data
      "AUF DB 9\nT DBW 0\n"  // a data block that does not exist
      "AUF DB 7\nT DBW 1\n"  // past its end
      "L 4\nT DBB 1\n"
      "END_ORGANIZATION_BLOCK\n");
  sps_.Starten();
  sps_.Zyklus();
  EXPECT_EQ(sps_.Zugriffsfehler(), 4u);
  EXPECT_EQ(Wort(7, 0), 0x0004);
}

}  // namespace
