// Statement-list compiler: whole sources with block frames, FC parameters and data blocks.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

#include "AwlIntern.h"
#include "AwlUebersetzer.h"

namespace platform::stlcomp {

using intern::Gross;
using intern::Trimmen;
using intern::ZahlLesen;

// --- Whole sources ------------------------------------------------------------------------------

namespace {

// Returns the byte size of an elementary type by exact, upper-case match, and 0 for anything else,
// which callers treat as not understood. BOOL counts as 1 here; parameters and single data-block
// members treat it as a bit instead.
std::uint32_t TypGroesse(std::string_view typ) {
  static constexpr std::pair<const char*, std::uint32_t> kTypen[] = {
      {"BOOL", 1}, {"BYTE", 1}, {"CHAR", 1}, {"WORD", 2}, {"INT", 2}, {"S5TIME", 2},
      {"DATE", 2}, {"DWORD", 4}, {"DINT", 4}, {"REAL", 4}, {"TIME", 4}, {"TIME_OF_DAY", 4}};
  for (auto [name, groesse] : kTypen) {
    if (typ == name) return groesse;
  }
  return 0;
}

// "name : TYPE" or "name : ARRAY[a..b] OF TYPE" -> bytes (0 when not understood).
std::uint32_t VariablenGroesse(std::string_view zeile) {
  // The type is the text after the first ':'. A trailing ';', whitespace and any ":= initial
  // value" are stripped before lookup. Array bounds are read with strtol, so "ARRAY[1..10] OF INT"
  // gives 10 × 2 = 20 bytes. Reversed bounds, more than 65536 elements or an unknown element type
  // give 0.
  std::string t = Gross(zeile);
  std::size_t dp = t.find(':');
  if (dp == std::string::npos) return 0;
  std::string typ(Trimmen(std::string_view(t).substr(dp + 1)));
  while (!typ.empty() && (typ.back() == ';' || std::isspace(static_cast<unsigned char>(typ.back())))) {
    typ.pop_back();
  }
  std::size_t gleich = typ.find(":=");
  if (gleich != std::string::npos) typ = std::string(Trimmen(typ.substr(0, gleich)));
  if (typ.rfind("ARRAY", 0) == 0) {
    std::size_t auf = typ.find('['), punkte = typ.find(".."), zu = typ.find(']'),
                of = typ.find(" OF ");
    if (auf == std::string::npos || punkte == std::string::npos || zu == std::string::npos ||
        of == std::string::npos) {
      return 0;
    }
    long von = std::strtol(typ.c_str() + auf + 1, nullptr, 10);
    long bis = std::strtol(typ.c_str() + punkte + 2, nullptr, 10);
    std::uint32_t element = TypGroesse(Trimmen(std::string_view(typ).substr(of + 4)));
    if (bis < von || bis - von > 65535) return 0;
    return static_cast<std::uint32_t>(bis - von + 1) * element;
  }
  return TypGroesse(typ);
}

// The width of a parameter's type (0 for BOOL); false for a type a parameter cannot have here.
bool ParameterBreite(std::string_view zeile, FormalParameter* p) {
  // The name is the upper-cased text before ':'. BOOL gives 0 bytes, and other known types keep
  // their TypGroesse size, which is at most 4 and so fits the uint8_t. An unknown type or an empty
  // name returns false.
  std::string t = Gross(zeile);
  std::size_t dp = t.find(':');
  if (dp == std::string::npos) return false;
  p->name = std::string(Trimmen(std::string_view(t).substr(0, dp)));
  std::string typ(Trimmen(std::string_view(t).substr(dp + 1)));
  while (!typ.empty() && (typ.back() == ';' || std::isspace(static_cast<unsigned char>(typ.back())))) typ.pop_back();
  if (typ == "BOOL") {
    p->bytes = 0;
    return !p->name.empty();
  }
  const std::uint32_t g = TypGroesse(typ);
  if (g == 0) return false;
  p->bytes = static_cast<std::uint8_t>(g);
  return !p->name.empty();
}

// A member of a data block: where it lies and its width (0: a bit).
struct DbGlied {
  std::string name;
  // Offset of the member's first byte in the block's data.
  std::uint32_t byte = 0;
  // Bit number within byte; used only when bytes is 0.
  std::uint8_t bit = 0;
  // Width of a single value. For an array this is the element size, and the element count is not
  // stored.
  std::uint32_t bytes = 0;
};

// Initial values: TRUE/FALSE, decimal numbers, B#16#, W#16#, DW#16#, 16#.
bool DbWertLesen(std::string_view roh, std::int64_t* wert) {
  // Any text containing "16#" is read as hex from just after its last occurrence, so B#16#, W#16#,
  // DW#16# and plain 16# share one path. Decimal values allow one leading minus and no plus, with
  // a magnitude up to 0xFFFFFFFF.
  std::string t = Gross(Trimmen(roh));
  if (t == "TRUE") { *wert = 1; return true; }
  if (t == "FALSE") { *wert = 0; return true; }
  std::size_t raute = t.rfind("16#");
  std::uint64_t v = 0;
  if (raute != std::string::npos) {
    if (!ZahlLesen(std::string_view(t).substr(raute + 3), 0xFFFFFFFFULL, &v, 16)) return false;
    *wert = static_cast<std::int64_t>(v);
    return true;
  }
  const bool negativ = !t.empty() && t[0] == '-';
  if (!ZahlLesen(std::string_view(t).substr(negativ ? 1 : 0), 0xFFFFFFFFULL, &v)) return false;
  *wert = negativ ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

// A bit member sets or clears its single bit. Wider members are written most significant byte
// first: an INT of 300 at byte 4 gives daten[4] = 0x01 and daten[5] = 0x2C. Negative values leave
// their two's-complement low bytes, so -1 in a WORD gives FF FF. daten must already reach g.byte +
// g.bytes.
void DbWertSchreiben(std::vector<std::uint8_t>* daten, const DbGlied& g, std::int64_t wert) {
  if (g.bytes == 0) {
    std::uint8_t& b = (*daten)[g.byte];
    b = static_cast<std::uint8_t>(wert ? (b | 1u << g.bit) : (b & ~(1u << g.bit)));
    return;
  }
  for (std::uint32_t i = 0; i < g.bytes; ++i) {
    (*daten)[g.byte + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(wert) >> (8 * (g.bytes - 1 - i)));
  }
}

// A translated statement held until the end of its block, so that labels defined later can still
// be resolved.
struct OffeneZeile {
  int zeile;
  ZeilenErgebnis ergebnis;
  std::size_t wort;  // word offset of the statement in the block
};

}  // namespace

// Scans the source line by line, and zustand records the current place in a block. Code-block
// statements are buffered until their END_ line, when abschliessen resolves jumps and appends the
// block. Data blocks are laid out and filled as lines arrive and are appended at END_DATA_BLOCK.
// Errors are collected with line and column, and the scan continues after each one.
QuellErgebnis QuelleUebersetzen(std::string_view quelle, Mnemonik m) {
  QuellErgebnis r;
  enum class Zustand { Aussen, Kopf, Temp, Parameter, Rumpf, DbKopf, DbStruktur, DbWerte } zustand = Zustand::Aussen;
  std::vector<DbGlied> glieder;
  std::uint32_t dbByte = 0;  // next free byte of a data block's structure
  int dbBit = -1;            // last bit used in the byte before dbByte, -1 none
  // Places a member of `bytes` bytes (0: a bit) of a data block's structure.
  auto platzieren = [&](std::uint32_t bytes, std::uint32_t anzahl) {
    // Consecutive BOOLs share a byte until bit 7; the next BOOL then starts a new byte. Any other
    // member ends the packing. Members wider than a byte, and all arrays, start on an even byte.
    // For example, BOOL then INT puts the BOOL at 0.0 and the INT at 2, and the data ends at 4.
    DbGlied g;
    if (bytes == 0 && anzahl == 1) {
      // dbBit below 7 means byte dbByte - 1 still has a free bit.
      if (dbBit >= 0 && dbBit < 7) {
        g.byte = dbByte - 1;
        g.bit = static_cast<std::uint8_t>(++dbBit);
      } else {
        g.byte = dbByte++;
        dbBit = 0;
      }
      return g;
    }
    dbBit = -1;
    if ((bytes > 1 || anzahl > 1) && dbByte % 2) ++dbByte;
    g.byte = dbByte;
    g.bytes = bytes;
    dbByte += bytes * anzahl;
    return g;
  };
  Baustein b;
  std::vector<OffeneZeile> zeilen;
  int zeilenNr = 0;
  // Running bracket depth over the block's statements, kept between 0 and 7.
  int klammer = 0;
  // Header line of the open block, used for the error if the source ends inside it.
  int kopfZeile = 0;
  auto fehler = [&](int zeile, int spalte, Fehler f) { r.fehler.push_back({zeile, spalte, f}); };

  // Builds label-to-word offsets, keeping the first of any duplicate and reporting the rest. It
  // then concatenates the code, records where each statement starts, and patches each jump's
  // second word with target minus own offset. For example, a label at word 10 and a jump at word 4
  // give 6. An unknown label leaves the jump word as translated.
  auto abschliessen = [&](int endZeile) {
    std::map<std::string, std::size_t> marken;
    for (const OffeneZeile& z : zeilen) {
      if (z.ergebnis.marke.empty()) continue;
      if (!marken.emplace(z.ergebnis.marke, z.wort).second) fehler(z.zeile, 1, Fehler::DoppelteMarke);
    }
    b.code.clear();
    b.anweisungsWorte.clear();
    for (const OffeneZeile& z : zeilen) {
      b.anweisungsWorte.push_back(static_cast<std::uint16_t>(b.code.size()));
      std::vector<std::uint16_t> code = z.ergebnis.code;
      if (!z.ergebnis.sprungZiel.empty()) {
        auto it = marken.find(z.ergebnis.sprungZiel);
        if (it == marken.end()) {
          fehler(z.zeile, 0, Fehler::UnbekannteMarke);
        } else {
          long weite = static_cast<long>(it->second) - static_cast<long>(z.wort);
          if (weite < -32768 || weite > 32767) fehler(z.zeile, 0, Fehler::SprungZuWeit);
          code[1] = static_cast<std::uint16_t>(static_cast<std::int16_t>(weite));
        }
      }
      b.code.insert(b.code.end(), code.begin(), code.end());
    }
    // A jump list (SPL) is followed by at most 255 unconditional jumps up to its own label.
    for (std::size_t k = 0; k < zeilen.size(); ++k) {
      const ZeilenErgebnis& e = zeilen[k].ergebnis;
      if (e.code.empty() || e.code[0] != 0x7009) continue;
      // Searches forward for the statement carrying the list's target label. The label must exist,
      // at most 255 statements may lie between, and each one must start with 0x700B.
      std::size_t ziel = k + 1;
      while (ziel < zeilen.size() && zeilen[ziel].ergebnis.marke != e.sprungZiel) ++ziel;
      bool gut = ziel < zeilen.size() && ziel - k - 1 <= 255;
      for (std::size_t j = k + 1; gut && j < ziel; ++j) gut = zeilen[j].ergebnis.code[0] == 0x700B;
      if (!gut) fehler(zeilen[k].zeile, 0, Fehler::FalscheSprungliste);
    }
    // A non-zero depth at block end means the brackets did not balance.
    if (klammer != 0) fehler(endZeile, 0, Fehler::Klammerfehler);
    // 0x6500 is appended unless the last statement is already marked as block end, including when
    // the block has no statements.
    if (zeilen.empty() || !zeilen.back().ergebnis.istBausteinEnde) b.code.push_back(0x6500);
    r.bausteine.push_back(b);
  };

  std::size_t pos = 0;
  // The <= bound also processes a last line with no newline. Setting pos past the end stops the
  // loop.
  while (pos <= quelle.size()) {
    std::size_t nl = quelle.find('\n', pos);
    std::string_view zeile =
        quelle.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? quelle.size() + 1 : nl + 1;
    ++zeilenNr;
    // Drops the CR of a CRLF ending so that keyword tests and trimming see the bare line.
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    std::string_view t = Trimmen(zeile);
    // Only declaration lines lose a trailing "//" comment. A comment starting the line is skipped
    // by the beginnt("//") tests, and body lines go to ZeileUebersetzen untouched.
    if (zustand != Zustand::Rumpf && zustand != Zustand::Aussen) {
      // Declarations may end in a comment.
      if (std::size_t kommentar = t.find("//"); kommentar != std::string_view::npos && kommentar > 0) {
        t = Trimmen(t.substr(0, kommentar));
      }
    }
    std::string g = Gross(t);
    auto beginnt = [&](std::string_view w) { return g.rfind(w, 0) == 0; };

    if (zustand == Zustand::Aussen) {
      if (t.empty() || beginnt("//")) continue;
      std::string_view name;
      std::uint8_t typ = 0;
      // FUNCTION_BLOCK is tested before FUNCTION because FUNCTION is a prefix of it.
      if (beginnt("ORGANIZATION_BLOCK")) {
        typ = kBausteinOB;
        name = "OB";
      } else if (beginnt("DATA_BLOCK")) {
        typ = kBausteinDB;
        name = "DB";
      } else if (beginnt("FUNCTION_BLOCK")) {
        typ = kBausteinFB;
        name = "FB";
      } else if (beginnt("FUNCTION")) {
        typ = kBausteinFC;
        name = "FC";
      }
      if (typ == 0) {
        fehler(zeilenNr, 1, Fehler::Bausteinrahmen);
        continue;
      }
      // Drops the keyword, removes spaces and cuts at ':', so "FUNCTION FC 12 : VOID" becomes
      // "FC12". The name must match the block kind, with a number from 1 to 65535.
      std::string rest(Trimmen(std::string_view(g).substr(g.find_first_of(" \t") == std::string::npos
                                                               ? g.size()
                                                               : g.find_first_of(" \t"))));
      rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
      std::size_t dp = rest.find(':');
      if (dp != std::string::npos) rest = rest.substr(0, dp);
      std::uint64_t nummer = 0;
      if (rest.rfind(name, 0) != 0 || !ZahlLesen(std::string_view(rest).substr(2), 65535, &nummer) ||
          nummer == 0) {
        fehler(zeilenNr, 1, Fehler::Bausteinrahmen);
        continue;
      }
      // All per-block state is reset here so that nothing carries over from the previous block.
      b = Baustein{};
      b.typ = typ;
      b.nummer = static_cast<std::uint16_t>(nummer);
      zeilen.clear();
      klammer = 0;
      kopfZeile = zeilenNr;
      zustand = typ == kBausteinDB ? Zustand::DbKopf : Zustand::Kopf;
      glieder.clear();
      dbByte = 0;
      dbBit = -1;
      continue;
    }
    if (zustand == Zustand::DbKopf || zustand == Zustand::DbStruktur || zustand == Zustand::DbWerte) {
      if (t.empty() || beginnt("//")) continue;
      // END_DATA_BLOCK closes the block in any data-block state and appends it. It reports a frame
      // error unless the BEGIN section was reached.
      if (beginnt("END_DATA_BLOCK")) {
        if (zustand != Zustand::DbWerte) fehler(zeilenNr, 1, Fehler::Bausteinrahmen);
        r.bausteine.push_back(b);
        zustand = Zustand::Aussen;
      } else if (zustand == Zustand::DbKopf) {
        if (beginnt("STRUCT")) {
          zustand = Zustand::DbStruktur;
        } else if (beginnt("BEGIN")) {
          zustand = Zustand::DbWerte;
        }
      } else if (zustand == Zustand::DbStruktur) {
        if (beginnt("END_STRUCT")) {
          if (dbByte % 2) ++dbByte;  // a structure ends on a word boundary
          // Zero-fills the data up to the laid-out size. Initial values written earlier stay in
          // place, because resize only appends.
          b.daten.resize(dbByte, 0);
          zustand = Zustand::DbKopf;
          continue;
        }
        // "name : TYPE [:= value];" or "name : ARRAY[a..b] OF TYPE;"
        std::string z(t);
        if (!z.empty() && z.back() == ';') z.pop_back();
        std::string wertText;
        if (std::size_t gleich = z.find(":="); gleich != std::string::npos) {
          wertText = z.substr(gleich + 2);
          z = z.substr(0, gleich);
        }
        std::string gz = Gross(z);
        std::size_t dp = gz.find(':');
        std::string typ = dp == std::string::npos ? "" : std::string(Trimmen(std::string_view(gz).substr(dp + 1)));
        DbGlied g;
        if (typ.rfind("ARRAY", 0) == 0) {
          const std::uint32_t gesamt = VariablenGroesse(gz);
          const std::size_t of = typ.find(" OF ");
          const std::uint32_t element = of == std::string::npos ? 0 : TypGroesse(Trimmen(std::string_view(typ).substr(of + 4)));
          // Arrays take no initial value. Their element count is total size divided by element
          // size.
          if (gesamt == 0 || element == 0 || !wertText.empty()) {
            fehler(zeilenNr, 1, Fehler::FalscherOperand);
            continue;
          }
          g = platzieren(element, gesamt / element);
        } else {
          const std::uint32_t bytes = typ == "BOOL" ? 0 : TypGroesse(typ);
          if (dp == std::string::npos || (bytes == 0 && typ != "BOOL")) {
            fehler(zeilenNr, 1, Fehler::FalscherOperand);
            continue;
          }
          g = platzieren(bytes, 1);
        }
        // The name is stored upper-cased, and the lookup after BEGIN also upper-cases, so names
        // match regardless of case.
        g.name = std::string(Trimmen(std::string_view(gz).substr(0, dp)));
        glieder.push_back(g);
        if (!wertText.empty()) {
          std::int64_t wert = 0;
          if (!DbWertLesen(wertText, &wert)) {
            fehler(zeilenNr, 1, Fehler::FalscherOperand);
            continue;
          }
          // dbByte now lies past the member just placed, so growing to it makes room for the
          // initial value.
          b.daten.resize(std::max<std::size_t>(b.daten.size(), dbByte), 0);
          DbWertSchreiben(&b.daten, g, wert);
        }
      } else {
        // Actual values after BEGIN: "name := value;"
        std::string z(t);
        if (!z.empty() && z.back() == ';') z.pop_back();
        std::size_t gleich = z.find(":=");
        std::int64_t wert = 0;
        const DbGlied* ziel = nullptr;
        if (gleich != std::string::npos) {
          const std::string name = Gross(Trimmen(std::string_view(z).substr(0, gleich)));
          // The loop does not stop at the first match, so the last member with that name wins.
          for (const DbGlied& g : glieder) {
            if (g.name == name) ziel = &g;
          }
        }
        // ziel is null whenever ":=" is missing, so the short-circuit keeps gleich + 2 from being
        // used with npos.
        if (ziel == nullptr || !DbWertLesen(std::string_view(z).substr(gleich + 2), &wert)) {
          fehler(zeilenNr, 1, Fehler::FalscherOperand);
          continue;
        }
        DbWertSchreiben(&b.daten, *ziel, wert);
      }
      continue;
    }
    // Checked before the header states, so an END_ line also closes a block that never reached
    // BEGIN, with an error reported.
    if (beginnt("END_ORGANIZATION_BLOCK") || beginnt("END_FUNCTION_BLOCK") ||
        beginnt("END_FUNCTION")) {
      if (zustand != Zustand::Rumpf) fehler(zeilenNr, 1, Fehler::Bausteinrahmen);
      abschliessen(zeilenNr);
      zustand = Zustand::Aussen;
      continue;
    }
    if (zustand == Zustand::Kopf || zustand == Zustand::Temp || zustand == Zustand::Parameter) {
      if (beginnt("BEGIN")) {
        zustand = Zustand::Rumpf;
      } else if (beginnt("VAR_TEMP")) {
        zustand = Zustand::Temp;
      } else if (beginnt("VAR_INPUT") || beginnt("VAR_OUTPUT") || beginnt("VAR_IN_OUT")) {
        // The parameters of an FC, in declaration order.
        if (b.typ != kBausteinFC) fehler(zeilenNr, 1, Fehler::Bausteinrahmen);
        zustand = Zustand::Parameter;
      } else if (beginnt("END_VAR")) {
        zustand = Zustand::Kopf;
      } else if (zustand == Zustand::Parameter && !t.empty() && !beginnt("//")) {
        FormalParameter fp;
        if (!ParameterBreite(t, &fp)) {
          fehler(zeilenNr, 1, Fehler::FalscherOperand);
        } else {
          b.parameter.push_back(fp);
        }
      } else if (zustand == Zustand::Temp && !t.empty() && !beginnt("//")) {
        // Each TEMP line adds its size, and lines that are not understood add 0. The total is
        // clamped to 65535.
        std::uint32_t groesse = b.lokaldaten + VariablenGroesse(t);
        b.lokaldaten = static_cast<std::uint16_t>(std::min<std::uint32_t>(groesse, 65535));
      }
      continue;
    }
    // Body.
    if (beginnt("NETWORK") || beginnt("TITLE")) continue;
    // The statement translator receives the parameters declared so far in this block.
    ZeilenErgebnis e = ZeileUebersetzen(zeile, m, b.parameter);
    if (e.fehler != Fehler::Keiner) {
      fehler(zeilenNr, e.fehlerSpalte, e.fehler);
      continue;
    }
    if (!e.istAnweisung) continue;
    klammer += e.klammerTiefe;
    // On an error the depth is clamped at 0, so one stray closing bracket does not make every
    // later line fail too.
    if (klammer < 0 || klammer > 7) {
      fehler(zeilenNr, 1, Fehler::Klammerfehler);
      klammer = std::max(klammer, 0);
    }
    // The word offset is the previous statement's offset plus its code length, and 0 for the first
    // statement.
    std::size_t wort = zeilen.empty() ? 0 : zeilen.back().wort + zeilen.back().ergebnis.code.size();
    zeilen.push_back({zeilenNr, std::move(e), wort});
  }
  // A block still open at the end of the source is reported at its header line and is not added to
  // the result.
  if (zustand != Zustand::Aussen) fehler(kopfZeile, 1, Fehler::Bausteinrahmen);
  if (r.bausteine.empty() && r.fehler.empty()) fehler(1, 1, Fehler::Bausteinrahmen);
  return r;
}

}  // namespace platform::stlcomp
