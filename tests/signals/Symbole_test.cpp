// Symbol files: both line forms, comments, lines that fit neither form, lines of any length, and
// the rows of the symbol editor that a file fills.
#include "Symbole.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestUmgebung.h"

namespace {

using namespace signale;

// A text padded with blanks to `breite` columns.
std::string Spalte(const std::string& text, std::size_t breite) {
  return text + std::string(breite - text.size(), ' ');
}

// Record code, ',', symbol in 24 columns, operand in 12 columns, type and comment.
std::string FesteZeile(const std::string& code, const std::string& symbol, const std::string& operand) {
  return code + "," + Spalte(symbol, 24) + Spalte(operand, 12) + "BOOL    Kommentar";
}

struct ZeilenFall {
  const char* name;
  std::string zeile;
  std::optional<std::pair<std::string, std::string>> erwartet;  // operand, symbol
};

TEST(SymbolZeile, BothFormsCommentsAndMalformedLines) {
  using P = std::pair<std::string, std::string>;
  const std::string lang(300, 's');
  const std::vector<ZeilenFall> faelle = {
      {"fixed columns, blank inside the operand removed", FesteZeile("126", "Motor_ein", "E 0.0"),
       P{"E0.0", "Motor_ein"}},
      {"fixed columns keep a blank inside the symbol", FesteZeile("126", "Motor ein", "A 4.1"),
       P{"A4.1", "Motor ein"}},
      {"fixed columns with CR LF", FesteZeile("1", "Pumpe", "MW 20") + "\r\n", P{"MW20", "Pumpe"}},
      {"fixed columns, line ends inside the operand", "126," + Spalte("Kurz", 24) + "M 1", P{"M1", "Kurz"}},
      {"fixed columns, line ends inside the symbol: no operand", "126,Kurz", std::nullopt},
      {"fixed columns, ',' only at position 0", "," + Spalte("X", 24) + "E 1.0", std::nullopt},
      {"fixed columns, no ',' in the first 20", std::string(20, '1') + "," + Spalte("X", 24) + "E1.0",
       std::nullopt},
      {"fixed columns, ',' at position 19", std::string(19, '1') + "," + Spalte("Y", 24) + "E1.0",
       P{"E1.0", "Y"}},
      {"tab-separated", "\tM 10.1\tVentil\tBOOL", P{"M10.1", "Ventil"}},
      {"tab-separated after blanks", "\t   M10.2\tKlappe\tBOOL\tmehr\r\n", P{"M10.2", "Klappe"}},
      {"tab-separated, symbol field to the line end", "\tM1.0\tVentil\r\n", P{"M1.0", "Ventil"}},
      {"tab-separated, empty symbol field", "\tM1.0\t", P{"M1.0", ""}},
      {"tab-separated, no symbol field", "\tM1.0", std::nullopt},
      {"tab-separated, empty operand", "\t\tVentil\t", std::nullopt},
      {"tab-separated DB operand", "\tDB10.DBW 4\tDruck\tINT", P{"DB10.DBW4", "Druck"}},
      {"Windows-1252 symbol", "\tM2.0\tT\xFCr offen\t", P{"M2.0", "T\xC3\xBCr offen"}},
      {"symbol cut to 254 characters", "\tM3.0\t" + lang + "\t", P{"M3.0", std::string(254, 's')}},
      {"a TAB and only blanks read in fixed columns", "\t   ", std::nullopt},
      {"comment //", "// " + FesteZeile("126", "X", "E0.0"), std::nullopt},
      {"comment ;", ";" + FesteZeile("126", "X", "E0.0"), std::nullopt},
      {"comment // after TAB and blanks", "\t  //M1.0\tX\t", std::nullopt},
      {"comment ; after TAB", "\t;M1.0\tX\t", std::nullopt},
      {"one slash is no comment", "\t/M1.0\tX\t", P{"/M1.0", "X"}},
      {"empty line", "", std::nullopt},
      {"line end only", "\r\n", std::nullopt},
  };
  for (const auto& f : faelle) {
    const auto e = SymbolZeileLesen(f.zeile);
    ASSERT_EQ(e.has_value(), f.erwartet.has_value()) << f.name;
    if (e) {
      EXPECT_EQ(e->operand, f.erwartet->first) << f.name;
      EXPECT_EQ(e->symbol, f.erwartet->second) << f.name;
    }
  }
}

TEST(SymbolZeile, SetIgnoresCaseAndMatchesWholeNames) {
  std::vector<SymbolZeile> zeilen = {{"E0.0", ""}, {"E0.0(2)", ""}, {"DB10.DBW4", "alt"}, {"e0.0", ""}};
  EXPECT_EQ(SymbolSetzen(zeilen, "e0.0", "Motor_ein"), 2);
  EXPECT_EQ(SymbolSetzen(zeilen, "DBW4", "Druck"), 0) << "a DB signal is named with its block";
  EXPECT_EQ(SymbolSetzen(zeilen, "db10.dbw4", "Druck"), 1);
  EXPECT_EQ(zeilen[0].symbol, "Motor_ein");
  EXPECT_EQ(zeilen[1].symbol, "") << "a copy keeps its own name";
  EXPECT_EQ(zeilen[2].symbol, "Druck");
  EXPECT_EQ(zeilen[3].symbol, "Motor_ein");
}

class SymbolDateiTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::vector<SymbolZeile> zeilen = {{"E0.0", ""},      {"M10.1", ""}, {"M10.2", "bleibt"},
                                     {"DB10.DBW4", ""}, {"M5.0", ""},  {"MW20", ""}};
  const std::string& Symbol(const std::string& name) {
    for (const auto& z : zeilen) {
      if (z.name == name) return z.symbol;
    }
    static const std::string kein = "<none>";
    return kein;
  }
};

TEST_F(SymbolDateiTest, FixedColumnFile) {
  const std::string pfad = umgebung.Pfad("Symbole.ASC");
  testhilfe::DateiSchreiben(pfad, FesteZeile("126", "Motor_ein", "e 0.0") + "\r\n" + "; comment line\r\n" +
                                      FesteZeile("126", "Druck", "DB10.DBW 4") + "\r\n" +
                                      FesteZeile("126", "Unbekannt", "A 9.9") + "\r\n" + "no comma here\r\n");
  ASSERT_TRUE(SymboleImportieren(pfad, zeilen));
  EXPECT_EQ(Symbol("E0.0"), "Motor_ein");
  EXPECT_EQ(Symbol("DB10.DBW4"), "Druck");
  EXPECT_EQ(Symbol("M10.2"), "bleibt") << "rows no line names keep their symbols";
  EXPECT_EQ(Symbol("M10.1"), "");
}

TEST_F(SymbolDateiTest, TabSeparatedFileCarriesNothingFromLineToLine) {
  const std::string pfad = umgebung.Pfad("Symbole.SEQ");
  testhilfe::DateiSchreiben(pfad,
                            "\tM 10.1\tVentil\tBOOL\tZu\r\n"
                            "\tM5.0\r\n"     // no symbol field: not the one before
                            "\tM10.2\t\r\n"  // an empty symbol field empties the symbol
                            "\t  // \tE0.0\tKommentar\r\n"
                            "\tMW 20\tDrehzahl");  // last line without a line end
  ASSERT_TRUE(SymboleImportieren(pfad, zeilen));
  EXPECT_EQ(Symbol("M10.1"), "Ventil");
  EXPECT_EQ(Symbol("M5.0"), "");
  EXPECT_EQ(Symbol("M10.2"), "");
  EXPECT_EQ(Symbol("E0.0"), "");
  EXPECT_EQ(Symbol("MW20"), "Drehzahl");
}

TEST_F(SymbolDateiTest, LongLinesAreReadWhole) {
  // A line far longer than any buffer: its tail is no line of its own, even where it looks like
  // one, and the line after it is read as usual.
  const std::string pfad = umgebung.Pfad("Lang.asc");
  const std::string langeZeile = "\tM10.1\t" + std::string(3000, 'v') + "\t" + std::string(600, 'x') +
                                 "\tM5.0\tFalsch\t" + std::string(5000, 'y');
  testhilfe::DateiSchreiben(pfad, langeZeile + "\r\n" + FesteZeile("126", "Motor_ein", "E 0.0") + "\r\n");
  ASSERT_TRUE(SymboleImportieren(pfad, zeilen));
  EXPECT_EQ(Symbol("M10.1"), std::string(254, 'v'));
  EXPECT_EQ(Symbol("M5.0"), "");
  EXPECT_EQ(Symbol("E0.0"), "Motor_ein");
}

TEST_F(SymbolDateiTest, MissingFileLeavesTheRows) {
  const auto vorher = zeilen;
  EXPECT_FALSE(SymboleImportieren(umgebung.Pfad("fehlt.asc"), zeilen));
  EXPECT_FALSE(SymboleImportieren(umgebung.Ordner(), zeilen)) << "a folder is no symbol file";
  ASSERT_EQ(zeilen.size(), vorher.size());
  for (std::size_t i = 0; i < zeilen.size(); ++i) EXPECT_EQ(zeilen[i].symbol, vorher[i].symbol);
}

}  // namespace
