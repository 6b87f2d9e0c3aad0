// Symbols of a window's signals: listed names and the import of symbol files.
#include "Symbole.h"

#include <filesystem>
#include <fstream>

#include "Brasko.h"
#include "Cp1252.h"
#include "GraphClass.h"

namespace signale {

namespace {

constexpr char kTab = '\t';
constexpr std::size_t kKommaBereich = 20;    // the ',' of the fixed form lies in the first 20 characters
constexpr std::size_t kSymbolSpalten = 24;   // fixed form: symbol columns after the ','
constexpr std::size_t kOperandSpalten = 12;  // fixed form: operand columns after the symbol

char Klein(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool GleichOhneFall(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Klein(a[i]) != Klein(b[i])) return false;
  }
  return true;
}

std::string_view OhneZeilenende(std::string_view z) {
  while (!z.empty() && (z.back() == '\r' || z.back() == '\n')) z.remove_suffix(1);
  return z;
}

SymbolEintrag Eintrag(std::string_view operand, std::string_view symbol) {
  return {platform::Cp1252ZuUtf8(platform::U_strcpyOhneLeerzeichen(operand)),
          SymbolKuerzen(platform::Cp1252ZuUtf8(symbol))};
}

}  // namespace

std::string KurvenListenName(const GraphClass& k) {
  std::string s = (!k.Operand.empty() && k.Operand[0] == 'D')
                      ? "DB" + std::to_string(k.DBNr) + "." + k.Operand
                      : k.Operand;
  if (k.KopieNummer > 1) s += "(" + std::to_string(k.KopieNummer) + ")";
  return s;
}

std::string SymbolKuerzen(const std::string& symbol) { return Utf8Kuerzen(symbol, kTextFeldLaenge); }

std::optional<SymbolEintrag> SymbolZeileLesen(std::string_view zeile) {
  zeile = OhneZeilenende(zeile);
  // After a leading TAB the line starts at its first character that is not a blank; a TAB
  // followed only by blanks is read in the fixed form.
  std::size_t p = 0;
  if (!zeile.empty() && zeile[0] == kTab) {
    const std::size_t erstes = zeile.find_first_not_of(' ', 1);
    if (erstes != std::string_view::npos) p = erstes;
  }
  const std::string_view rest = zeile.substr(p);
  if (rest.starts_with("//") || rest.starts_with(';')) return std::nullopt;

  if (p > 0) {
    // TAB, operand, TAB, symbol, TAB, further fields. Without the TAB after the operand the
    // line has no symbol field.
    const std::size_t tab1 = zeile.find(kTab, p);
    if (tab1 == std::string_view::npos) return std::nullopt;
    const std::size_t tab2 = zeile.find(kTab, tab1 + 1);
    const std::string_view symbol =
        zeile.substr(tab1 + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab1 - 1);
    SymbolEintrag e = Eintrag(zeile.substr(p, tab1 - p), symbol);
    if (e.operand.empty()) return std::nullopt;
    return e;
  }

  // Record code, ',', symbol in 24 columns, operand in 12 columns. The ',' is searched from the
  // second character on; a line shorter than the columns gives what it holds.
  const std::size_t komma = zeile.substr(0, kKommaBereich).find(',', 1);
  if (komma == std::string_view::npos) return std::nullopt;
  std::string_view symbol = zeile.substr(komma + 1, kSymbolSpalten);
  while (!symbol.empty() && symbol.back() == ' ') symbol.remove_suffix(1);
  const std::size_t opStart = komma + 1 + kSymbolSpalten;
  const std::string_view operand =
      opStart < zeile.size() ? zeile.substr(opStart, kOperandSpalten) : std::string_view();
  SymbolEintrag e = Eintrag(operand, symbol);
  if (e.operand.empty()) return std::nullopt;
  return e;
}

int SymbolSetzen(std::vector<SymbolZeile>& zeilen, const std::string& operand, const std::string& symbol) {
  int n = 0;
  for (SymbolZeile& z : zeilen) {
    if (GleichOhneFall(z.name, operand)) {
      z.symbol = symbol;
      ++n;
    }
  }
  return n;
}

bool SymboleImportieren(const std::string& pfad, std::vector<SymbolZeile>& zeilen) {
  std::error_code fehler;
  if (!std::filesystem::is_regular_file(pfad, fehler)) return false;
  std::ifstream datei(pfad, std::ios::binary);
  if (!datei) return false;
  std::vector<SymbolZeile> neu = zeilen;
  std::string zeile;
  while (std::getline(datei, zeile)) {
    if (auto e = SymbolZeileLesen(zeile)) SymbolSetzen(neu, e->operand, e->symbol);
  }
  if (datei.bad()) return false;
  zeilen = std::move(neu);
  return true;
}

}  // namespace signale
