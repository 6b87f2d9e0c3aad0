// Statement-list compiler: reading operands (addresses, constants, pointers, durations) and S5TIME.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AwlIntern.h"
#include "AwlUebersetzer.h"

namespace platform::stlcomp {

namespace {

// Packs the three lowest decimal digits of v into a BCD word: hundreds go in bits 8–11, tens in
// bits 4–7 and units in bits 0–3. For example, 250 gives 0x0250. Higher digits are dropped, so
// callers keep v at 999 or below.
std::uint16_t Bcd(std::uint32_t v) {
  return static_cast<std::uint16_t>(((v / 100) % 10) << 8 | ((v / 10) % 10) << 4 | (v % 10));
}

}  // namespace

// --- S5TIME ---------------------------------------------------------------------------------------

std::uint32_t S5ZeitZuMs(std::uint16_t s5zeit) {
  // Decodes an S5TIME word. Bits 12–13 index this table of time bases in ms, and bits 0–11 hold
  // three BCD digits. For example, 0x2127 gives base index 2, which is 1000, and digits 127, so
  // the result is 127000 ms. The & 3 mask means bits 14–15 have no effect.
  static constexpr std::uint32_t kBasis[] = {10, 100, 1000, 10000};
  std::uint32_t wert = ((s5zeit >> 8) & 0xF) * 100 + ((s5zeit >> 4) & 0xF) * 10 + (s5zeit & 0xF);
  return wert * kBasis[(s5zeit >> 12) & 3];
}

// Tries the finest base first and keeps the first one whose quotient fits in three digits,
// dropping the remainder. For example, 12345 ms gives 1234 at base 10, which is too big, then 123
// at base 100, so the word is 0x1123 and means 12300 ms. Durations above 9999999 ms fit no base
// and return false, leaving *s5zeit untouched.
bool MsZuS5Zeit(std::uint64_t ms, std::uint16_t* s5zeit) {
  static constexpr std::uint32_t kBasis[] = {10, 100, 1000, 10000};
  for (std::uint16_t b = 0; b < 4; ++b) {
    std::uint64_t wert = ms / kBasis[b];
    if (wert <= 999) {
      *s5zeit = static_cast<std::uint16_t>(b << 12 | Bcd(static_cast<std::uint32_t>(wert)));
      return true;
    }
  }
  return false;
}

namespace intern {

// --- Operands -----------------------------------------------------------------------------------

namespace {

// One row of the operand-name table. It holds the prefix in both mnemonic languages and the
// operand kind, area and width that the prefix yields. peripherieAusgang is true only on the PA/PQ
// rows.
struct BereichName {
  const char* deutsch;
  const char* englisch;
  OperandArt art;
  Bereich bereich;
  Breite breite;
  bool peripherieAusgang;
};

// Longest names first so that "PEW" is not taken for "PE".
constexpr BereichName kBereiche[] = {
    {"PEB", "PIB", OperandArt::Speicher, Bereich::Peripherie, Breite::Byte, false},
    {"PEW", "PIW", OperandArt::Speicher, Bereich::Peripherie, Breite::Wort, false},
    {"PED", "PID", OperandArt::Speicher, Bereich::Peripherie, Breite::DWort, false},
    {"PAB", "PQB", OperandArt::Speicher, Bereich::Peripherie, Breite::Byte, true},
    {"PAW", "PQW", OperandArt::Speicher, Bereich::Peripherie, Breite::Wort, true},
    {"PAD", "PQD", OperandArt::Speicher, Bereich::Peripherie, Breite::DWort, true},
    {"EB", "IB", OperandArt::Speicher, Bereich::Eingang, Breite::Byte, false},
    {"EW", "IW", OperandArt::Speicher, Bereich::Eingang, Breite::Wort, false},
    {"ED", "ID", OperandArt::Speicher, Bereich::Eingang, Breite::DWort, false},
    {"AB", "QB", OperandArt::Speicher, Bereich::Ausgang, Breite::Byte, false},
    {"AW", "QW", OperandArt::Speicher, Bereich::Ausgang, Breite::Wort, false},
    {"AD", "QD", OperandArt::Speicher, Bereich::Ausgang, Breite::DWort, false},
    {"DBX", "DBX", OperandArt::Speicher, Bereich::Datenbaustein, Breite::Bit, false},
    {"DBB", "DBB", OperandArt::Speicher, Bereich::Datenbaustein, Breite::Byte, false},
    {"DBW", "DBW", OperandArt::Speicher, Bereich::Datenbaustein, Breite::Wort, false},
    {"DBD", "DBD", OperandArt::Speicher, Bereich::Datenbaustein, Breite::DWort, false},
    {"DIX", "DIX", OperandArt::Speicher, Bereich::Instanz, Breite::Bit, false},
    {"DIB", "DIB", OperandArt::Speicher, Bereich::Instanz, Breite::Byte, false},
    {"DIW", "DIW", OperandArt::Speicher, Bereich::Instanz, Breite::Wort, false},
    {"DID", "DID", OperandArt::Speicher, Bereich::Instanz, Breite::DWort, false},
    {"LB", "LB", OperandArt::Speicher, Bereich::Lokal, Breite::Byte, false},
    {"LW", "LW", OperandArt::Speicher, Bereich::Lokal, Breite::Wort, false},
    {"LD", "LD", OperandArt::Speicher, Bereich::Lokal, Breite::DWort, false},
    {"MB", "MB", OperandArt::Speicher, Bereich::Merker, Breite::Byte, false},
    {"MW", "MW", OperandArt::Speicher, Bereich::Merker, Breite::Wort, false},
    {"MD", "MD", OperandArt::Speicher, Bereich::Merker, Breite::DWort, false},
    {"FC", "FC", OperandArt::FC, Bereich::Merker, Breite::Wort, false},
    {"FB", "FB", OperandArt::FB, Bereich::Merker, Breite::Wort, false},
    {"E", "I", OperandArt::Speicher, Bereich::Eingang, Breite::Bit, false},
    {"A", "Q", OperandArt::Speicher, Bereich::Ausgang, Breite::Bit, false},
    {"M", "M", OperandArt::Speicher, Bereich::Merker, Breite::Bit, false},
    {"L", "L", OperandArt::Speicher, Bereich::Lokal, Breite::Bit, false},
    {"T", "T", OperandArt::Zeit, Bereich::Merker, Breite::Wort, false},
    {"Z", "C", OperandArt::Zaehler, Bereich::Merker, Breite::Wort, false},
};

}  // namespace

// Returns an upper-cased copy. Each char goes through unsigned char because toupper needs a value
// representable as unsigned char.
std::string Gross(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Returns a view of s without leading and trailing whitespace. It points into the same storage, so
// the owner of s must outlive the result.
std::string_view Trimmen(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Reads digits in the given base and skips underscores. Only upper-case A–F count as digits, so
// callers upper-case first. It fails on empty input, on any other character, on a digit not below
// basis, or once the value exceeds grenze. A string made only of underscores passes with value 0.
bool ZahlLesen(std::string_view s, std::uint64_t grenze, std::uint64_t* wert, int basis) {
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c == '_') continue;
    int z;
    if (c >= '0' && c <= '9') {
      z = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      z = c - 'A' + 10;
    } else {
      return false;
    }
    // Catches digits valid in hex but not in the requested base, such as '2' in a binary string or
    // 'A' in a decimal one.
    if (z >= basis) return false;
    v = v * static_cast<std::uint64_t>(basis) + static_cast<std::uint64_t>(z);
    // The limit is checked after every digit, so with the limits used in this code v never comes
    // near 64-bit overflow.
    if (v > grenze) return false;
  }
  *wert = v;
  return true;
}

namespace {

// "1H2M3S4MS", "2S", "1.5S" is not accepted (STEP 7 does not either). Result in ms.
bool DauerLesen(std::string_view s, std::uint64_t* ms) {
  // Adds up number-unit pairs, each a run of decimal digits up to 1e9 followed by MS, D, H, M or
  // S. MS is tested before M so that "4MS" is not read as 4 minutes followed by a stray S. For
  // example, "1H2M3S4MS" gives 3600000 + 120000 + 3000 + 4 = 3723004 ms. Units may repeat and may
  // come in any order. The text must already be upper-case.
  if (s.empty()) return false;
  std::uint64_t summe = 0;
  std::size_t i = 0;
  bool etwas = false;
  while (i < s.size()) {
    if (s[i] == '_') {
      ++i;
      continue;
    }
    std::size_t anfang = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // A unit letter with no digits before it, or any other non-digit character here, fails the
    // whole duration.
    if (i == anfang) return false;
    std::uint64_t zahl = 0;
    if (!ZahlLesen(s.substr(anfang, i - anfang), 1000000000ULL, &zahl)) return false;
    std::uint64_t faktor;
    if (s.substr(i, 2) == "MS") {
      faktor = 1;
      i += 2;
    } else if (i < s.size() && s[i] == 'D') {
      faktor = 86400000ULL;
      ++i;
    } else if (i < s.size() && s[i] == 'H') {
      faktor = 3600000ULL;
      ++i;
    } else if (i < s.size() && s[i] == 'M') {
      faktor = 60000ULL;
      ++i;
    } else if (i < s.size() && s[i] == 'S') {
      faktor = 1000ULL;
      ++i;
    } else {
      return false;
    }
    summe += zahl * faktor;
    // Each term is at most 1e9 × 86400000, and the sum is at most 0xFFFFFFFF before the add, so
    // the 64-bit sum cannot wrap before this 32-bit check.
    if (summe > 0xFFFFFFFFULL) return false;
    etwas = true;
  }
  *ms = summe;
  // etwas stays false only when s held nothing but underscores, and that input fails.
  return etwas;
}

}  // namespace

// Appends v as two 16-bit words with the high word first. For example, 0x12345678 becomes 0x1234,
// 0x5678.
void Wort32(std::vector<std::uint16_t>* w, std::uint32_t v) {
  w->push_back(static_cast<std::uint16_t>(v >> 16));
  w->push_back(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Tries each constant notation by prefix on the upper-cased text. Each sets o->konstante to a
// format word followed by one or two value words, except B#16#, which yields a single word. Each
// also sets o->text to a normalised spelling. fehler is preset to FalscherOperand, so every
// failure reports that code, except an oversized plain integer, which reports AdresseZuGross.
bool KonstanteLesen(std::string_view roh, Operand* o, Fehler* fehler) {
  std::string t = Gross(roh);
  o->art = OperandArt::Konstante;
  o->text = t;
  auto& w = o->konstante;
  *fehler = Fehler::FalscherOperand;
  // rfind with start position 0 can only match at index 0, so this is a prefix test.
  auto mit = [&](std::string_view praefix) { return t.rfind(praefix, 0) == 0; };
  std::uint64_t v = 0;
  // Character literals are read from roh, not t, so the characters keep their case. One to four
  // characters may sit between the quotes, with no quote inside. They are packed with the first
  // character highest. One or two characters give one value word, three or four give two.
  if (!roh.empty() && roh.front() == '\'') {
    if (roh.size() < 3 || roh.back() != '\'') return false;
    std::string_view zeichen = roh.substr(1, roh.size() - 2);
    if (zeichen.size() > 4 || zeichen.find('\'') != std::string_view::npos) return false;
    std::uint32_t wert = 0;
    for (char c : zeichen) wert = (wert << 8) | static_cast<unsigned char>(c);
    o->text = std::string(roh);
    if (zeichen.size() <= 2) {
      w = {0x3005, static_cast<std::uint16_t>(wert)};
    } else {
      w = {0x3805};
      Wort32(&w, wert);
    }
    return true;
  }
  // The byte value is ORed into the low 8 bits of the format word itself, so this form produces
  // exactly one word.
  if (mit("B#16#")) {
    if (!ZahlLesen(t.substr(5), 0xFF, &v, 16)) return false;
    w = {static_cast<std::uint16_t>(0x2800 | v)};
    return true;
  }
  if (mit("W#16#")) {
    if (!ZahlLesen(t.substr(5), 0xFFFF, &v, 16)) return false;
    w = {0x3007, static_cast<std::uint16_t>(v)};
    return true;
  }
  if (mit("DW#16#")) {
    if (!ZahlLesen(t.substr(6), 0xFFFFFFFFULL, &v, 16)) return false;
    w = {0x3807};
    Wort32(&w, static_cast<std::uint32_t>(v));
    return true;
  }
  // Underscores are removed first, so the 32-digit cap counts only digits. The number of digits,
  // not the value, picks the size: 2#0000000000000000001 has 19 digits and takes two value words
  // even though its value is 1.
  if (mit("2#")) {
    std::string bits = t.substr(2);
    bits.erase(std::remove(bits.begin(), bits.end(), '_'), bits.end());
    if (bits.size() > 32 || !ZahlLesen(bits, 0xFFFFFFFFULL, &v, 2)) return false;
    if (bits.size() <= 16) {
      w = {0x3002, static_cast<std::uint16_t>(v)};
    } else {
      w = {0x3802};
      Wort32(&w, static_cast<std::uint32_t>(v));
    }
    return true;
  }
  // Counter values 0–999 are stored as BCD. For example, C#123 gives value word 0x0123.
  if (mit("C#")) {
    if (!ZahlLesen(t.substr(2), 999, &v)) return false;
    w = {0x3008, Bcd(static_cast<std::uint32_t>(v))};
    return true;
  }
  // find('#') locates the separator for both prefixes. Parts finer than the chosen time base are
  // dropped by MsZuS5Zeit, and durations needing more than 9999999 ms fail there.
  if (mit("S5T#") || mit("S5TIME#")) {
    std::uint16_t s5 = 0;
    if (!DauerLesen(t.substr(t.find('#') + 1), &v) || !MsZuS5Zeit(v, &s5)) return false;
    w = {0x300C, s5};
    return true;
  }
  // One leading minus is allowed, and the magnitude may be at most 0x7FFFFFFF ms. A negative
  // duration is stored as its 32-bit two's-complement pattern, so T#-1MS gives 0xFFFF, 0xFFFF.
  if (mit("T#") || mit("TIME#")) {
    std::string_view rest = std::string_view(t).substr(t.find('#') + 1);
    bool negativ = !rest.empty() && rest.front() == '-';
    if (negativ) rest.remove_prefix(1);
    if (!DauerLesen(rest, &v) || v > 0x7FFFFFFFULL) return false;
    std::int64_t ms = negativ ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    w = {0x3809};
    Wort32(&w, static_cast<std::uint32_t>(ms));
    return true;
  }
  // A leading + or - is accepted. Negatives get the larger limit 0x80000000 so that L#-2147483648
  // fits. The text is rewritten from the value, so L#+007 becomes L#7.
  if (mit("L#")) {
    std::string_view rest = std::string_view(t).substr(2);
    bool negativ = !rest.empty() && rest.front() == '-';
    if (negativ || (!rest.empty() && rest.front() == '+')) rest.remove_prefix(1);
    if (!ZahlLesen(rest, negativ ? 0x80000000ULL : 0x7FFFFFFFULL, &v)) return false;
    std::int64_t s = negativ ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    w = {0x3803};
    Wort32(&w, static_cast<std::uint32_t>(static_cast<std::int32_t>(s)));
    o->text = "L#" + std::to_string(s);
    return true;
  }
  // t is at least "B#(" here, so back() is valid. The parts between commas are trimmed, and each
  // must be a number up to 255. Only two or four parts are accepted, packed first byte highest:
  // B#(1, 2) gives 0x0102. The text is rebuilt with ", " between the parts.
  if (mit("B#(")) {
    if (t.back() != ')') return false;
    std::string innen = t.substr(3, t.size() - 4);
    std::vector<std::uint32_t> bytes;
    std::size_t pos = 0;
    // The <= bound lets a trailing empty part after the last comma be examined, and it then fails
    // in ZahlLesen.
    while (pos <= innen.size()) {
      std::size_t komma = innen.find(',', pos);
      std::string teil(Trimmen(innen.substr(pos, komma == std::string::npos ? std::string::npos
                                                                              : komma - pos)));
      if (!ZahlLesen(teil, 255, &v)) return false;
      bytes.push_back(static_cast<std::uint32_t>(v));
      if (komma == std::string::npos) break;
      pos = komma + 1;
    }
    o->text = "B#(";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      o->text += (i ? ", " : "") + std::to_string(bytes[i]);
    }
    o->text += ")";
    if (bytes.size() == 2) {
      w = {0x3006, static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1])};
    } else if (bytes.size() == 4) {
      w = {0x3806};
      Wort32(&w, bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    } else {
      return false;
    }
    return true;
  }
  if (mit("P#")) {
    // P#byte.bit, or P#<area> byte.bit for inputs, outputs and flags.
    std::string rest = t.substr(2);
    // Spaces are removed so that "P#M 10.3" reads as "M10.3". With no letter the area byte stays
    // 0. For example, P#M10.3 gives 0x83 << 24 | (10 × 8 + 3) = 0x83000053.
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    std::uint32_t bereichsKennung = 0;
    std::string name;
    if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      char c = rest[0];
      if (c == 'E' || c == 'I') bereichsKennung = 0x81;
      else if (c == 'A' || c == 'Q') bereichsKennung = 0x82;
      else if (c == 'M') bereichsKennung = 0x83;
      else return false;
      name = std::string(1, c) + " ";
      rest.erase(0, 1);
    }
    std::size_t punkt = rest.find('.');
    std::uint64_t byte = 0, bit = 0;
    if (punkt == std::string::npos || !ZahlLesen(rest.substr(0, punkt), 65535, &byte) ||
        !ZahlLesen(rest.substr(punkt + 1), 7, &bit)) {
      return false;
    }
    w = {0x3804};
    Wort32(&w, bereichsKennung << 24 | static_cast<std::uint32_t>(byte << 3 | bit));
    o->text = "P#" + name + std::to_string(byte) + "." + std::to_string(bit);
    return true;
  }
  // Plain numbers: INT, larger ones as DINT; a point or exponent makes a REAL.
  std::string_view z = t;
  // The sign is stripped only for the digit check and the integer path; the REAL path hands the
  // signed text to strtof. A digit must follow the sign, so ".5" and "E3" fail.
  bool negativ = !z.empty() && z.front() == '-';
  std::string_view ohneVorzeichen = z;
  if (negativ || (!z.empty() && z.front() == '+')) ohneVorzeichen.remove_prefix(1);
  if (ohneVorzeichen.empty() || !std::isdigit(static_cast<unsigned char>(ohneVorzeichen[0]))) {
    return false;
  }
  // Any '.' or 'E' selects REAL. strtof must consume the whole string and give a finite value, so
  // "1.5X" and "1E99" fail. The float's bit pattern goes out as two words, and the text becomes
  // six-decimal exponent form: 1.5 gives "1.500000e+00".
  if (z.find_first_of(".E") != std::string_view::npos) {
    std::string kopie(z);
    char* ende = nullptr;
    float f = std::strtof(kopie.c_str(), &ende);
    if (ende == nullptr || *ende != '\0' || !std::isfinite(f)) return false;
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    w = {0x3801};
    Wort32(&w, bits);
    char puffer[48];
    std::snprintf(puffer, sizeof puffer, "%.6e", static_cast<double>(f));
    o->text = puffer;
    return true;
  }
  // The limit 0x80000000 admits -2147483648. A positive 2147483648 also passes here and is then
  // rejected by the s > 0x7FFFFFFF test below. Both cases report AdresseZuGross.
  if (!ZahlLesen(ohneVorzeichen, 0x80000000ULL, &v)) {
    *fehler = Fehler::AdresseZuGross;
    return false;
  }
  std::int64_t s = negativ ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  if (s > 0x7FFFFFFFLL) {
    *fehler = Fehler::AdresseZuGross;
    return false;
  }
  // Values in INT range take one value word. Larger ones become DINT and get L# text: 40000 gives
  // 0x3803, 0x0000, 0x9C40 and the text "L#40000".
  if (s >= -32768 && s <= 32767) {
    w = {0x3003, static_cast<std::uint16_t>(static_cast<std::int16_t>(s))};
    o->text = std::to_string(s);
  } else {
    w = {0x3803};
    Wort32(&w, static_cast<std::uint32_t>(static_cast<std::int32_t>(s)));
    o->text = "L#" + std::to_string(s);
  }
  return true;
}

// Removes all whitespace, then takes the first name in kBereiche, in table order, that prefixes
// the text and is directly followed by a digit. Bit-width memory operands need ".bit" with bit
// 0–7. Numbers up to 65535 are accepted; larger ones that still parse as 32-bit report
// AdresseZuGross. The text is normalised, so "mw 10" becomes "MW 10".
bool AdresseLesen(std::string_view roh, Mnemonik m, Operand* o, Fehler* fehler) {
  std::string t = Gross(roh);
  t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }),
          t.end());
  *fehler = Fehler::FalscherOperand;
  for (const BereichName& b : kBereiche) {
    std::string_view name = m == Mnemonik::Deutsch ? b.deutsch : b.englisch;
    if (t.rfind(name, 0) != 0) continue;
    std::string_view rest = std::string_view(t).substr(name.size());
    // A name followed by a letter is skipped so that a later, shorter row can still match.
    if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) continue;
    o->art = b.art;
    o->bereich = b.bereich;
    o->breite = b.breite;
    o->peripherieAusgang = b.peripherieAusgang;
    std::uint64_t adresse = 0, bit = 0;
    // The FC, FB, T and Z rows carry Wort width, so they never take a bit suffix.
    if (b.art == OperandArt::Speicher && b.breite == Breite::Bit) {
      std::size_t punkt = rest.find('.');
      if (punkt == std::string_view::npos) return false;
      if (!ZahlLesen(rest.substr(punkt + 1), 7, &bit)) return false;
      rest = rest.substr(0, punkt);
    }
    if (!ZahlLesen(rest, 0xFFFFFFFFULL, &adresse)) return false;
    if (adresse > 65535) {
      *fehler = Fehler::AdresseZuGross;
      return false;
    }
    o->adresse = static_cast<std::uint32_t>(adresse);
    o->bit = static_cast<std::uint8_t>(bit);
    o->text = std::string(name) + " " + std::to_string(adresse);
    if (b.art == OperandArt::Speicher && b.breite == Breite::Bit) o->text += "." + std::to_string(bit);
    return true;
  }
  return false;
}

// A label is one to four characters: a letter or underscore first, then letters, digits or
// underscores.
bool IstMarkenName(std::string_view s) {
  if (s.empty() || s.size() > 4) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return false;
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Parses a P# pointer into its raw 32-bit value with no format word. The area comes from this
// table and is tried in table order. For example, P#DBX2.1 gives 0x84 << 24 | 17 = 0x84000011.
// Without an area prefix the area byte is 0 and the text has no area name.
bool ZeigerLesen(std::string_view roh, Mnemonik m, std::uint32_t* wert, std::string* text) {
  std::string t = Gross(roh);
  t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
  if (t.rfind("P#", 0) != 0) return false;
  std::string rest = t.substr(2);
  struct Kennung {
    const char* deutsch;
    const char* englisch;
    std::uint32_t bereich;
  };
  static constexpr Kennung kKennungen[] = {{"DBX", "DBX", 0x84}, {"DIX", "DIX", 0x85}, {"P", "P", 0x80},
                                           {"E", "I", 0x81},     {"A", "Q", 0x82},     {"M", "M", 0x83},
                                           {"L", "L", 0x86},     {"V", "V", 0x87}};
  std::uint32_t bereich = 0;
  std::string name;
  for (const Kennung& k : kKennungen) {
    std::string_view n = m == Mnemonik::Deutsch ? k.deutsch : k.englisch;
    if (rest.rfind(n, 0) == 0) {
      bereich = k.bereich;
      name = std::string(n) + " ";
      rest.erase(0, n.size());
      break;
    }
  }
  std::size_t punkt = rest.find('.');
  std::uint64_t byte = 0, bit = 0;
  if (punkt == std::string::npos || !ZahlLesen(rest.substr(0, punkt), 65535, &byte) ||
      !ZahlLesen(rest.substr(punkt + 1), 7, &bit)) {
    return false;
  }
  *wert = bereich << 24 | static_cast<std::uint32_t>(byte << 3 | bit);
  *text = "P#" + name + std::to_string(byte) + "." + std::to_string(bit);
  return true;
}

}  // namespace intern

}  // namespace platform::stlcomp
