#pragma once
// Symbols (symbolic names) of a window's signals: the name a signal is listed under, and the
// import of symbol files. A symbol file is a Windows-1252 text file in one of two forms:
//  - tab-separated: TAB, operand, TAB, symbol, TAB, further fields;
//  - fixed columns: a record code, ',', the symbol in 24 columns, the operand in 12 columns,
//    further columns.
// Lines beginning with "//" or ';' (also after a leading TAB and blanks) are comments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signale {

class GraphClass;

// The name a signal is listed under: its operand, "DB<n>.<operand>" when the operand begins with
// 'D', followed by "(<copy number>)" for copies above the first.
std::string KurvenListenName(const GraphClass& k);

// A symbol as a signal keeps it: at most 254 characters.
std::string SymbolKuerzen(const std::string& symbol);

// One entry of a symbol file, both texts in UTF-8.
struct SymbolEintrag {
  std::string operand;  // blanks removed
  std::string symbol;   // at most 254 characters
};

// One line of a symbol file (Windows-1252, with or without its line end). Nothing for a comment,
// an empty line, or a line that fits neither form. Each line stands on its own: nothing of an
// earlier line carries over.
std::optional<SymbolEintrag> SymbolZeileLesen(std::string_view zeile);

// A row of the symbol editor: the signal's listed name and its symbol.
struct SymbolZeile {
  std::string name;
  std::string symbol;
};

// Gives `symbol` to every row whose name equals `operand`, case ignored; the number of rows set.
int SymbolSetzen(std::vector<SymbolZeile>& zeilen, const std::string& operand, const std::string& symbol);

// Reads the symbol file at `pfad` and sets the symbols of the matching rows. False (rows
// unchanged) when the file is missing or cannot be read. Lines of any length are read whole.
bool SymboleImportieren(const std::string& pfad, std::vector<SymbolZeile>& zeilen);

}  // namespace signale
