#include "Datentypen.h"

#include <climits>

#include "Sprachen.h"
#include "Zeitstempel.h"

namespace core {

namespace {

struct TypEintrag {
  DatenTyp code;
  const char* name;
  int groesse;
};

constexpr TypEintrag kTypen[] = {
    {TypBOOL, "BOOL", 0},   {TypBYTE, "BYTE", 1}, {TypWORD, "WORD", 2}, {TypDWORD, "DWORD", 4},
    {TypFLOAT, "FLOAT", 4}, {TypINT, "INT", 2},   {TypDINT, "DINT", 4},
};

constexpr const char* kUnbekannterTyp = "????";

// The character at index i (0-based), '\0' past the end.
char Zeichen(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

std::string_view Rest(std::string_view text, std::size_t ab) {
  return ab < text.size() ? text.substr(ab) : std::string_view();
}

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal digits from index `ab` on; the value is kept in 16 bits (the low 16 bits of
// the typed number). `ende` is the index of the first non-digit.
std::uint16_t ZiffernLesen(std::string_view text, std::size_t ab, std::size_t& ende) {
  std::uint32_t wert = 0;
  ende = ab;
  while (IstZiffer(Zeichen(text, ende))) {
    wert = (wert * 10u + static_cast<std::uint32_t>(text[ende] - '0')) & 0xFFFFu;
    ++ende;
  }
  return static_cast<std::uint16_t>(wert);
}

// 'B', 'W', 'D' to the width of the operand code.
bool BreiteAusBuchstabe(char c, int& breite) {
  switch (c) {
    case 'B':
      breite = BreiteByte;
      return true;
    case 'W':
      breite = BreiteWort;
      return true;
    case 'D':
      breite = BreiteDoppelwort;
      return true;
    default:
      return false;
  }
}

std::uint16_t ByteBreite(int breite) {
  switch (breite) {
    case BreiteBit:
      return 0;
    case BreiteByte:
      return 1;
    case BreiteWort:
      return 2;
    case BreiteDoppelwort:
      return 4;
    default:
      return 2;  // timer, counter
  }
}

// 'B', 'W', 'D' to a width in bits.
bool BitsAusBuchstabe(char c, std::uint8_t& bits) {
  switch (c) {
    case 'B':
      bits = 8;
      return true;
    case 'W':
      bits = 16;
      return true;
    case 'D':
      bits = 32;
      return true;
    default:
      return false;
  }
}

bool BreiteAusBits(std::uint8_t bits, int& breite) {
  switch (bits) {
    case 1:
      breite = BreiteBit;
      return true;
    case 8:
      breite = BreiteByte;
      return true;
    case 16:
      breite = BreiteWort;
      return true;
    case 32:
      breite = BreiteDoppelwort;
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Data types ----------------------------------------------------------------------------

DatenTyp TypNameZuCode(std::string_view name) {
  for (const TypEintrag& t : kTypen) {
    if (name == t.name) return t.code;
  }
  return TypUnbekannt;
}

const char* TypCodeZuName(int code) {
  for (const TypEintrag& t : kTypen) {
    if (code == t.code) return t.name;
  }
  return kUnbekannterTyp;
}

int TypGroesse(int code) {
  for (const TypEintrag& t : kTypen) {
    if (code == t.code) return t.groesse;
  }
  return 0;
}

std::vector<std::string> TypenFuerTypName(std::string_view typName) {
  switch (TypNameZuCode(typName)) {
    case TypBOOL:
      return {"BOOL"};
    case TypBYTE:
      return {"BYTE"};
    case TypWORD:
    case TypINT:
      return {"WORD", "INT"};
    case TypDWORD:
    case TypFLOAT:
    case TypDINT:
      return {"DWORD", "FLOAT", "DINT"};
    default:
      return {"BOOL", "BYTE", "WORD", "INT", "DWORD", "FLOAT", "DINT"};
  }
}

std::vector<std::string> TypenZuBereich(std::uint16_t code) {
  if (!IstGueltigeOperandKennung(code)) return {};
  switch (OperandBreiteVon(code)) {
    case BreiteBit:
      return {"BOOL"};
    case BreiteByte:
      return {"BYTE"};
    case BreiteWort:
      return {"WORD", "INT"};
    case BreiteDoppelwort:
      return {"DWORD", "FLOAT", "DINT"};
    default:
      return {"WORD"};  // timer, counter
  }
}

// ---- Operand codes -------------------------------------------------------------------------

bool IstGueltigeOperandKennung(OperandKennung code) {
  if ((code & 0xFF) != 1) return false;
  const int breite = OperandBreiteVon(code);
  switch (OperandBereichVon(code)) {
    case BereichMerker:
    case BereichEingang:
    case BereichAusgang:
    case BereichDatenbaustein:
      return breite <= BreiteDoppelwort;
    case BereichPeripherieEingang:
    case BereichPeripherieAusgang:
      return breite >= BreiteByte && breite <= BreiteDoppelwort;
    case BereichTimer:
    case BereichZaehler:
      return breite == BreiteTimerZaehler;
    default:
      return false;
  }
}

bool OperandZerlegen(std::string_view text, std::uint16_t& code, std::uint16_t& nummer,
                     std::uint16_t& byteBreite, std::uint16_t& dbNummer) {
  code = 0;
  const char c1 = Zeichen(text, 0);
  if (c1 < 'A' || c1 > 'Z') return false;

  int bereich = 0;
  int breite = BreiteBit;
  std::size_t nAb = 0;  // index where the byte address (or timer/counter number) starts
  bool mitDbNummer = false;
  std::uint16_t db = 0;

  switch (c1) {
    case 'M':
    case 'E':
    case 'I':
    case 'A':
    case 'Q': {
      bereich = c1 == 'M' ? BereichMerker : (c1 == 'E' || c1 == 'I') ? BereichEingang : BereichAusgang;
      const char c2 = Zeichen(text, 1);
      if (IstZiffer(c2)) {
        breite = BreiteBit;
        nAb = 1;
      } else if (BreiteAusBuchstabe(c2, breite)) {
        nAb = 2;
      } else {
        return false;
      }
      break;
    }
    case 'P': {
      const char c2 = Zeichen(text, 1);
      if (c2 == 'E' || c2 == 'I') {
        bereich = BereichPeripherieEingang;
      } else if (c2 == 'A' || c2 == 'Q') {
        bereich = BereichPeripherieAusgang;
      } else {
        return false;
      }
      if (!BreiteAusBuchstabe(Zeichen(text, 2), breite)) return false;
      nAb = 3;
      break;
    }
    case 'T':
      bereich = BereichTimer;
      breite = BreiteTimerZaehler;
      nAb = 1;
      break;
    case 'Z':
    case 'C':
      bereich = BereichZaehler;
      breite = BreiteTimerZaehler;
      nAb = 1;
      break;
    case 'D': {
      if (Zeichen(text, 1) != 'B') return false;
      bereich = BereichDatenbaustein;
      std::size_t artIndex = 2;  // index of X, B, W or D
      if (IstZiffer(Zeichen(text, 2))) {
        // DBm.DBXn / DBm.DBBn / ...
        std::size_t ende = 0;
        db = ZiffernLesen(text, 2, ende);
        const std::size_t punkt = text.find('.');
        if (punkt == std::string_view::npos || Zeichen(text, punkt + 1) != 'D' ||
            Zeichen(text, punkt + 2) != 'B') {
          return false;
        }
        artIndex = punkt + 3;
        mitDbNummer = true;
      }
      const char art = Zeichen(text, artIndex);
      if (art == 'X') {
        breite = BreiteBit;
      } else if (!BreiteAusBuchstabe(art, breite)) {
        return false;
      }
      nAb = artIndex + 1;
      break;
    }
    default:
      return false;
  }

  if (!IstZiffer(Zeichen(text, nAb))) return false;
  std::size_t ende = 0;
  const std::uint16_t n = ZiffernLesen(text, nAb, ende);
  // A bit operand needs the '.' before its bit number; the other forms must not have one.
  const bool punktDanach = text.find('.', ende) != std::string_view::npos;
  if ((breite == BreiteBit) != punktDanach) return false;

  code = OperandKennungAus(bereich, breite);
  nummer = n;
  byteBreite = ByteBreite(breite);
  if (mitDbNummer) dbNummer = db;
  return true;
}

bool EAMBereichsCode(char buchstabe, std::uint8_t bits, std::uint16_t& code) {
  int bereich = 0;
  switch (buchstabe) {
    case 'M':
      bereich = BereichMerker;
      break;
    case 'E':
    case 'I':
      bereich = BereichEingang;
      break;
    case 'A':
    case 'Q':
      bereich = BereichAusgang;
      break;
    default:
      return false;
  }
  int breite = 0;
  if (!BreiteAusBits(bits, breite)) return false;
  code = OperandKennungAus(bereich, breite);
  return true;
}

bool PeripherieBereichsCode(std::string_view text, std::uint8_t bits, std::uint16_t& code) {
  int bereich = 0;
  switch (Zeichen(text, 1)) {
    case 'E':
    case 'I':
      bereich = BereichPeripherieEingang;
      break;
    case 'A':
    case 'Q':
      bereich = BereichPeripherieAusgang;
      break;
    default:
      return false;
  }
  int breite = 0;
  if (!BreiteAusBits(bits, breite) || breite == BreiteBit) return false;
  code = OperandKennungAus(bereich, breite);
  return true;
}

bool OperandBereichsCode(std::string_view text, std::uint16_t& code, std::uint16_t& nummer,
                         std::uint16_t& bit) {
  std::uint16_t c = 0;
  std::size_t nAb = 0;
  const char c1 = Zeichen(text, 0);
  switch (c1) {
    case 'T':
      c = kTimerKennung;
      nAb = 1;
      break;
    case 'Z':
    case 'C':
      c = kZaehlerKennung;
      nAb = 1;
      break;
    case 'E':
    case 'I':
    case 'A':
    case 'Q':
    case 'M': {
      const char c2 = Zeichen(text, 1);
      std::uint8_t bits = 1;
      if (IstZiffer(c2)) {
        nAb = 1;
      } else if (BitsAusBuchstabe(c2, bits)) {
        nAb = 2;
      } else {
        return false;
      }
      if (!EAMBereichsCode(c1, bits, c)) return false;
      break;
    }
    case 'P': {
      std::uint8_t bits = 0;
      if (!BitsAusBuchstabe(Zeichen(text, 2), bits)) return false;
      if (!PeripherieBereichsCode(text, bits, c)) return false;
      nAb = 3;
      break;
    }
    case 'D': {
      if (Zeichen(text, 1) != 'B') return false;
      const char art = Zeichen(text, 2);
      int breite = BreiteBit;
      if (art != 'X' && !BreiteAusBuchstabe(art, breite)) return false;
      c = OperandKennungAus(BereichDatenbaustein, breite);
      nAb = 3;
      break;
    }
    default:
      return false;
  }

  nummer = static_cast<std::uint16_t>(AtoiLesen(Rest(text, nAb)));
  if (OperandBreiteVon(c) == BreiteBit) {
    const std::size_t punkt = text.find('.');
    if (punkt == std::string_view::npos) return false;
    bit = static_cast<std::uint16_t>(AtoiLesen(Rest(text, punkt + 1)));
  }
  code = c;
  return true;
}

// ---- Value converters ----------------------------------------------------------------------

bool S5TimeZuText(std::string& text, std::uint16_t wert) {
  static constexpr std::uint32_t kBasisMs[] = {10, 100, 1000, 10000};
  const std::uint32_t basis = kBasisMs[(wert >> 12) & 0x3];
  const std::uint32_t zaehler = ((wert >> 8) & 0xFu) * 100u + ((wert >> 4) & 0xFu) * 10u + (wert & 0xFu);
  std::uint32_t ms = zaehler * basis;
  const std::uint32_t stunden = ms / 3600000u;
  ms %= 3600000u;
  const std::uint32_t minuten = ms / 60000u;
  ms %= 60000u;
  const std::uint32_t sekunden = ms / 1000u;
  ms %= 1000u;

  text.clear();
  if (stunden != 0) text += std::to_string(stunden) + "H ";
  if (minuten != 0) text += std::to_string(minuten) + "M ";
  if (sekunden != 0) text += std::to_string(sekunden) + "S ";
  if (ms != 0) text += std::to_string(ms) + "MS ";
  if (text.empty()) text = "0MS";
  return true;
}

bool BcdZuZahl(std::uint16_t wert, std::uint16_t& zahl) {
  zahl = 0;
  const unsigned hunderter = (wert >> 8) & 0xFu;
  const unsigned zehner = (wert >> 4) & 0xFu;
  const unsigned einer = wert & 0xFu;
  if (hunderter > 9 || zehner > 9 || einer > 9) return false;
  zahl = static_cast<std::uint16_t>(hunderter * 100 + zehner * 10 + einer);
  return true;
}

bool IstHexZahl(std::string_view text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (!IstZiffer(c) && !(c >= 'A' && c <= 'F')) return false;
  }
  return true;
}

std::uint16_t HexZuZahl(std::string_view text) {
  std::uint16_t wert = 0;
  for (char c : text.substr(0, 4)) {
    unsigned ziffer = 0;
    if (IstZiffer(c)) {
      ziffer = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      ziffer = static_cast<unsigned>(c - 'A' + 10);
    }
    wert = static_cast<std::uint16_t>(wert << 4 | ziffer);
  }
  return wert;
}

// ---- Area letters --------------------------------------------------------------------------

const char* KennungEB() { return IstDeutsch() ? "EB" : "IB"; }
const char* KennungAB() { return IstDeutsch() ? "AB" : "QB"; }
const char* KennungZ() { return IstDeutsch() ? "Z" : "C"; }
const char* KennungPEB() { return IstDeutsch() ? "PEB" : "PIB"; }


std::uint16_t KennungBitBreite(std::uint16_t kennung) {
  switch (kennung) {
    case 0x0001:
    case 0x1001:
    case 0x2001:
    case 0x7001:
      return 1;
    case 0x0101:
    case 0x1101:
    case 0x2101:
    case 0x7101:
    case 0x3101:
      return 8;
    case 0x0201:
    case 0x1201:
    case 0x2201:
    case 0x7201:
    case 0x3201:
    case 0x5401:
    case 0x6401:
      return 16;
    case 0x0301:
    case 0x1301:
    case 0x2301:
    case 0x7301:
    case 0x3301:
      return 32;
    default:
      return 0;
  }
}

}  // namespace core
