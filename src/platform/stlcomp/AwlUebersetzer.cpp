/*
 * Turns one line of statement-list source, written with German or English mnemonics, into 16-bit
 * code words plus a normalized text. ZeileUebersetzen strips the comment and the final ';', splits
 * off a label, finds the operation in kOps for the chosen mnemonic set, and then tries encodings
 * in a fixed order. That order is: operand-less codes, shift counts, address registers, jumps,
 * special operands, FC parameters, indirect operands, and finally direct addresses or constants
 * through BitOperation, ZeitZaehlerOperation and LadenTransferieren. The result also reports the
 * label, jump target, bracket-depth change and accessed operand. On an error the code is emptied
 * and a 1-based column is recorded.
 */
#include "AwlUebersetzer.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "AwlIntern.h"

namespace platform::stlcomp {

using intern::AdresseLesen;
using intern::Bereich;
using intern::Breite;
using intern::Gross;
using intern::IstMarkenName;
using intern::KonstanteLesen;
using intern::Operand;
using intern::OperandArt;
using intern::Trimmen;
using intern::Wort32;
using intern::ZahlLesen;
using intern::ZeigerLesen;

namespace {

// --- Operations ---------------------------------------------------------------------------------

enum class Op : std::uint8_t {
  // Language-neutral operation identifiers. Both mnemonic sets resolve to these, so every later
  // step switches on Op and never on spelling.
  U, UN, O, ON, X, XN, Zuw, S, R, FP, FN,
  UKl, UNKl, OKl, ONKl, XKl, XNKl, KlZu,
  NOT, SET, CLR, SAVE,
  L, T, LC, FR, SI, SV, SE, SS, SA, ZV, ZR,
  GleichI, UngleichI, GroesserI, KleinerI, GroesserGleichI, KleinerGleichI,
  GleichD, UngleichD, GroesserD, KleinerD, GroesserGleichD, KleinerGleichD,
  GleichR, UngleichR, GroesserR, KleinerR, GroesserGleichR, KleinerGleichR,
  PlusI, MinusI, MalI, DurchI, PlusD, MinusD, MalD, DurchD, MOD, PlusR, MinusR, MalR, DurchR,
  UW, OW, XOW, UD, OD, XOD,
  ITD, DTR, RND, TRUNC, INVI, INVD, NEGI, NEGD, NEGR, ABS, TAK, INC, DEC, NOP,
  RNDPlus, RNDMinus, BTI, ITB, BTD, DTB, CAW, CAD, PUSH, POP, ENT, LEAVE,
  SQR, SQRT, EXP, LN, SIN, COS, TAN, ASIN, ACOS, ATAN, Plus,
  SLW, SRW, SSI, SLD, SRD, SSD, RLD, RRD, RLDA, RRDA,
  SPA, SPB, SPBN, SPZ, SPN, SPP, SPM, SPPZ, SPMZ, SPO, SPS, SPU, SPBI, SPBIN, SPBB, SPBNB, LOOP, SPL,
  BE, BEA, BEB, UC, CC, AUF, BLD,
  LAR1, LAR2, TAR1, TAR2, TAR, PlusAR1, PlusAR2,
};

// One spelling per mnemonic set for an operation. Many rows use the same text in both columns.
struct OpName {
  const char* deutsch;
  const char* englisch;
  Op op;
};

// Searched linearly in both directions. Only the column of the selected Mnemonik is compared, so
// "SE" parses to Op::SE with German mnemonics and to Op::SV with English ones.
constexpr OpName kOps[] = {
    {"U", "A", Op::U},          {"UN", "AN", Op::UN},       {"O", "O", Op::O},
    {"ON", "ON", Op::ON},       {"X", "X", Op::X},          {"XN", "XN", Op::XN},
    {"=", "=", Op::Zuw},        {"S", "S", Op::S},          {"R", "R", Op::R},
    {"FP", "FP", Op::FP},       {"FN", "FN", Op::FN},       {"U(", "A(", Op::UKl},
    {"UN(", "AN(", Op::UNKl},   {"O(", "O(", Op::OKl},      {"ON(", "ON(", Op::ONKl},
    {"X(", "X(", Op::XKl},      {"XN(", "XN(", Op::XNKl},   {")", ")", Op::KlZu},
    {"NOT", "NOT", Op::NOT},    {"SET", "SET", Op::SET},    {"CLR", "CLR", Op::CLR},
    {"SAVE", "SAVE", Op::SAVE}, {"L", "L", Op::L},          {"T", "T", Op::T},
    {"LC", "LC", Op::LC},       {"FR", "FR", Op::FR},       {"SI", "SP", Op::SI},
    {"SV", "SE", Op::SV},       {"SE", "SD", Op::SE},       {"SS", "SS", Op::SS},
    {"SA", "SF", Op::SA},       {"ZV", "CU", Op::ZV},       {"ZR", "CD", Op::ZR},
    {"==I", "==I", Op::GleichI}, {"<>I", "<>I", Op::UngleichI}, {">I", ">I", Op::GroesserI},
    {"<I", "<I", Op::KleinerI}, {">=I", ">=I", Op::GroesserGleichI},
    {"<=I", "<=I", Op::KleinerGleichI}, {"==D", "==D", Op::GleichD},
    {"<>D", "<>D", Op::UngleichD}, {">D", ">D", Op::GroesserD}, {"<D", "<D", Op::KleinerD},
    {">=D", ">=D", Op::GroesserGleichD}, {"<=D", "<=D", Op::KleinerGleichD},
    {"==R", "==R", Op::GleichR}, {"<>R", "<>R", Op::UngleichR}, {">R", ">R", Op::GroesserR},
    {"<R", "<R", Op::KleinerR}, {">=R", ">=R", Op::GroesserGleichR},
    {"<=R", "<=R", Op::KleinerGleichR}, {"+I", "+I", Op::PlusI}, {"-I", "-I", Op::MinusI},
    {"*I", "*I", Op::MalI},     {"/I", "/I", Op::DurchI},   {"+D", "+D", Op::PlusD},
    {"-D", "-D", Op::MinusD},   {"*D", "*D", Op::MalD},     {"/D", "/D", Op::DurchD},
    {"MOD", "MOD", Op::MOD},    {"+R", "+R", Op::PlusR},    {"-R", "-R", Op::MinusR},
    {"*R", "*R", Op::MalR},     {"/R", "/R", Op::DurchR},   {"UW", "AW", Op::UW},
    {"OW", "OW", Op::OW},       {"XOW", "XOW", Op::XOW},    {"UD", "AD", Op::UD},
    {"OD", "OD", Op::OD},       {"XOD", "XOD", Op::XOD},    {"ITD", "ITD", Op::ITD},
    {"DTR", "DTR", Op::DTR},    {"RND", "RND", Op::RND},    {"TRUNC", "TRUNC", Op::TRUNC},
    {"INVI", "INVI", Op::INVI}, {"INVD", "INVD", Op::INVD}, {"NEGI", "NEGI", Op::NEGI},
    {"NEGD", "NEGD", Op::NEGD}, {"NEGR", "NEGR", Op::NEGR}, {"ABS", "ABS", Op::ABS},
    {"TAK", "TAK", Op::TAK},    {"INC", "INC", Op::INC},    {"DEC", "DEC", Op::DEC},
    {"NOP", "NOP", Op::NOP},    {"SPA", "JU", Op::SPA},     {"SPB", "JC", Op::SPB},
    {"SPBN", "JCN", Op::SPBN},  {"SPZ", "JZ", Op::SPZ},     {"SPN", "JN", Op::SPN},
    {"SPP", "JP", Op::SPP},     {"SPM", "JM", Op::SPM},     {"SPPZ", "JPZ", Op::SPPZ},
    {"SPMZ", "JMZ", Op::SPMZ},  {"BE", "BE", Op::BE},       {"BEA", "BEU", Op::BEA},
    {"BEB", "BEC", Op::BEB},    {"UC", "UC", Op::UC},       {"CC", "CC", Op::CC},
    {"RND+", "RND+", Op::RNDPlus}, {"RND-", "RND-", Op::RNDMinus}, {"BTI", "BTI", Op::BTI},
    {"ITB", "ITB", Op::ITB},    {"BTD", "BTD", Op::BTD},    {"DTB", "DTB", Op::DTB},
    {"TAW", "CAW", Op::CAW},    {"TAD", "CAD", Op::CAD},    {"PUSH", "PUSH", Op::PUSH},
    {"POP", "POP", Op::POP},    {"ENT", "ENT", Op::ENT},    {"LEAVE", "LEAVE", Op::LEAVE},
    {"SQR", "SQR", Op::SQR},    {"SQRT", "SQRT", Op::SQRT}, {"EXP", "EXP", Op::EXP},
    {"LN", "LN", Op::LN},       {"SIN", "SIN", Op::SIN},    {"COS", "COS", Op::COS},
    {"TAN", "TAN", Op::TAN},    {"ASIN", "ASIN", Op::ASIN}, {"ACOS", "ACOS", Op::ACOS},
    {"ATAN", "ATAN", Op::ATAN}, {"+", "+", Op::Plus},       {"SLW", "SLW", Op::SLW},
    {"SRW", "SRW", Op::SRW},    {"SSI", "SSI", Op::SSI},    {"SLD", "SLD", Op::SLD},
    {"SRD", "SRD", Op::SRD},    {"SSD", "SSD", Op::SSD},    {"RLD", "RLD", Op::RLD},
    {"RRD", "RRD", Op::RRD},    {"RLDA", "RLDA", Op::RLDA}, {"RRDA", "RRDA", Op::RRDA},
    {"SPO", "JO", Op::SPO},     {"SPS", "JOS", Op::SPS},    {"SPU", "JUO", Op::SPU},
    {"SPBI", "JBI", Op::SPBI},  {"SPBIN", "JNBI", Op::SPBIN}, {"SPBB", "JCB", Op::SPBB},
    {"SPBNB", "JNB", Op::SPBNB}, {"LOOP", "LOOP", Op::LOOP}, {"SPL", "JL", Op::SPL},
    {"AUF", "OPN", Op::AUF},    {"BLD", "BLD", Op::BLD},
    {"LAR1", "LAR1", Op::LAR1}, {"LAR2", "LAR2", Op::LAR2}, {"TAR1", "TAR1", Op::TAR1},
    {"TAR2", "TAR2", Op::TAR2}, {"TAR", "CAR", Op::TAR},    {"+AR1", "+AR1", Op::PlusAR1},
    {"+AR2", "+AR2", Op::PlusAR2},
};

// Operations without an operand and their single code word.
struct EinfachCode {
  // Operation whose operand-less form is the single word below.
  Op op;
  std::uint16_t wort;
};
// An op found here with no operand always encodes to its word. With an operand, only the shift
// entries can still succeed, through SchiebeCode. Every other entry then fails with OperandZuviel.
constexpr EinfachCode kEinfach[] = {
    {Op::UKl, 0xBA00},   {Op::OKl, 0xBB00},  {Op::UNKl, 0xFFF1},  {Op::ONKl, 0xFFF3},
    {Op::XKl, 0xFFF4},   {Op::XNKl, 0xFFF5}, {Op::KlZu, 0xBF00},  {Op::NOT, 0x682D},
    {Op::SET, 0x681D},   {Op::CLR, 0x681C},  {Op::SAVE, 0x682C},  {Op::GroesserI, 0x2120},
    {Op::KleinerI, 0x2140}, {Op::UngleichI, 0x2160}, {Op::GleichI, 0x2180},
    {Op::GroesserGleichI, 0x21A0}, {Op::KleinerGleichI, 0x21C0}, {Op::GroesserR, 0x3120},
    {Op::KleinerR, 0x3140}, {Op::UngleichR, 0x3160}, {Op::GleichR, 0x3180},
    {Op::GroesserGleichR, 0x31A0}, {Op::KleinerGleichR, 0x31C0}, {Op::GroesserD, 0x3920},
    {Op::KleinerD, 0x3940}, {Op::UngleichD, 0x3960}, {Op::GleichD, 0x3980},
    {Op::GroesserGleichD, 0x39A0}, {Op::KleinerGleichD, 0x39C0}, {Op::PlusI, 0x7900},
    {Op::MinusI, 0x5900}, {Op::MalI, 0x6004}, {Op::DurchI, 0x6000}, {Op::PlusD, 0x600D},
    {Op::MinusD, 0x6009}, {Op::MalD, 0x600A}, {Op::DurchD, 0x600E}, {Op::MOD, 0x6001},
    {Op::PlusR, 0x600F}, {Op::MinusR, 0x600B}, {Op::MalR, 0x6007}, {Op::DurchR, 0x6003},
    {Op::ITD, 0x681E},   {Op::DTR, 0x6806},  {Op::RND, 0x685C},   {Op::TRUNC, 0x685F},
    {Op::INVI, 0x0100},  {Op::INVD, 0x680D}, {Op::NEGI, 0x0900},  {Op::NEGD, 0x6807},
    {Op::NEGR, 0x6006},  {Op::ABS, 0x6002},  {Op::TAK, 0x7002},   {Op::BE, 0x6500},
    {Op::BEA, 0x6501},   {Op::BEB, 0x0500},  {Op::RNDPlus, 0x685E}, {Op::RNDMinus, 0x685D},
    {Op::BTI, 0x680C},   {Op::ITB, 0x6808},  {Op::BTD, 0x680E},   {Op::DTB, 0x680A},
    {Op::CAW, 0x681A},   {Op::CAD, 0x681B},  {Op::PUSH, 0x682E},  {Op::POP, 0x683E},
    {Op::SQR, 0x601C},   {Op::SQRT, 0x6014}, {Op::EXP, 0x601B},   {Op::LN, 0x6013},
    {Op::SIN, 0x6010},   {Op::COS, 0x6011},  {Op::TAN, 0x6012},   {Op::ASIN, 0x6018},
    {Op::ACOS, 0x6019},  {Op::ATAN, 0x601A}, {Op::RLDA, 0x6818},  {Op::RRDA, 0x6828},
    // Shifts by ACCU 2-LL; with a count they are encoded by SchiebeCode.
    {Op::SLW, 0x6812},   {Op::SRW, 0x6822},  {Op::SSI, 0x6824},   {Op::SLD, 0x6813},
    {Op::SRD, 0x6823},   {Op::SSD, 0x6825},  {Op::RLD, 0x6817},   {Op::RRD, 0x6827},
};

// Shifts and rotations with a count: the largest count and the code word.
bool SchiebeCode(Op op, std::uint64_t n, std::uint16_t* wort) {
  // Word shifts accept counts 0..15. Double-word shifts and rotations accept 0..32.
  std::uint64_t hoechstens = op == Op::SLW || op == Op::SRW || op == Op::SSI ? 15 : 32;
  if (n > hoechstens) return false;
  // n is at most 32 here, so the count fits into the low byte or nibble used below.
  auto b = static_cast<std::uint16_t>(n);
  switch (op) {
    case Op::SLW: *wort = 0x6100 | b; return true;
    case Op::SRW: *wort = 0x6900 | b; return true;
    // SSI keeps its count in bits 4..7 rather than the low byte: n = 3 gives 0x6801 | 0x30 =
    // 0x6831.
    case Op::SSI: *wort = static_cast<std::uint16_t>(0x6801 | b << 4); return true;
    case Op::SLD: *wort = 0x2900 | b; return true;
    // SRD adds the count instead of OR-ing it: n = 32 gives 0xFEC0 + 0x20 = 0xFEE0.
    case Op::SRD: *wort = static_cast<std::uint16_t>(0xFEC0 + b); return true;
    case Op::SSD: *wort = 0x7100 | b; return true;
    case Op::RLD: *wort = 0x6400 | b; return true;
    case Op::RRD: *wort = 0x7400 | b; return true;
    // Non-shift ops return false. The caller passes n = 0 to use this as a "is this a shift" test.
    default: return false;
  }
}

// Status-bit checks (U OV, O ==0, X BIE ...): FF, then the condition in the high and the logic
// operation in the low nibble.
struct StatusBitName {
  // Status-bit operand spelling per mnemonic set, for example BIE versus BR.
  const char* deutsch;
  const char* englisch;
  // Placed in the high nibble of the second byte. For "O ==0" with O as logic 2 the word is 0xFF00
  // | 0x80 | 2 = 0xFF82.
  std::uint8_t bedingung;
};
constexpr StatusBitName kStatusBits[] = {
    {"OS", "OS", 0x0},   {"OV", "OV", 0x1},   {">0", ">0", 0x2},   {"<0", "<0", 0x4},
    {"UO", "UO", 0x5},   {"<>0", "<>0", 0x6}, {"==0", "==0", 0x8}, {">=0", ">=0", 0xA},
    {"<=0", "<=0", 0xC}, {"BIE", "BR", 0xE},
};

// Jumps: first word, followed by the word offset from the jump to its target.
struct SprungCode {
  // Jump operation and its first code word. The second word, the offset, is emitted as 0.
  Op op;
  std::uint16_t wort;
};
// Ops listed here always take a label as operand and produce exactly two words.
constexpr SprungCode kSpruenge[] = {
    {Op::SPA, 0x700B}, {Op::SPB, 0xFFF8}, {Op::SPBN, 0xFFB8}, {Op::SPZ, 0xFF88},
    {Op::SPN, 0xFF68}, {Op::SPP, 0xFF28}, {Op::SPM, 0xFF48},  {Op::SPPZ, 0xFFA8},
    {Op::SPMZ, 0xFFC8}, {Op::SPO, 0xFF18},  {Op::SPS, 0xFF08},   {Op::SPU, 0xFF58},
    {Op::SPBI, 0xFFE8}, {Op::SPBIN, 0xFF78}, {Op::SPBB, 0xFFD8}, {Op::SPBNB, 0xFF98},
    {Op::LOOP, 0x7008}, {Op::SPL, 0x7009},
};

// --- Encoding -----------------------------------------------------------------------------------

std::uint16_t BitZweitesByte(const Operand& o, bool zweiteForm) {
  // Area value in bits 4..6, bit number in the low bits, and 0x80 for the second form. Area 3 bit
  // 5 in the second form gives 0x35 | 0x80 = 0xB5.
  return static_cast<std::uint16_t>((static_cast<unsigned>(o.bereich) << 4) | o.bit |
                                    (zweiteForm ? 0x80 : 0));
}

// Bit logic, assignment, set/reset and edges on E/A/M bits.
bool BitOperation(Op op, const Operand& o, std::vector<std::uint16_t>* w) {
  // Only single-bit memory operands are handled. Anything else returns false so the caller can try
  // the next encoder.
  if (o.art != OperandArt::Speicher || o.breite != Breite::Bit) return false;
  std::uint16_t erstes;
  // The negated or paired operation (UN to U, R to S, FN to FP) shares the first byte with its
  // partner and differs only in bit 0x80 of the second byte.
  bool zweite = false;
  switch (op) {
    case Op::U: erstes = 0x00; break;
    case Op::UN: erstes = 0x00; zweite = true; break;
    case Op::O: erstes = 0x01; break;
    case Op::ON: erstes = 0x01; zweite = true; break;
    case Op::X: erstes = 0x05; break;
    case Op::XN: erstes = 0x05; zweite = true; break;
    case Op::S: erstes = 0x09; break;
    case Op::R: erstes = 0x09; zweite = true; break;
    case Op::FP: erstes = 0x49; break;
    case Op::FN: erstes = 0x49; zweite = true; break;
    // Assignment has no paired form, so zweite stays false.
    case Op::Zuw: erstes = 0x41; break;
    default: return false;
  }
  *w = {static_cast<std::uint16_t>(erstes << 8 | BitZweitesByte(o, zweite)),
        static_cast<std::uint16_t>(o.adresse)};
  return true;
}

// Timer and counter operations: short form (number below 256) or long form (FB xx nnnn).
struct ZeitZaehlerCode {
  // Operation this row encodes. It is matched together with zaehler, because U, R and others exist
  // for both timers and counters.
  Op op;
  bool zaehler;
  std::int16_t kurz;  // first byte of the short form, -1 when there is none
  std::uint8_t lang;  // second byte of the long form after FB
};
// Searched by (op, zaehler). A row with kurz -1, such as X on a timer, always uses the long form.
constexpr ZeitZaehlerCode kZeitZaehler[] = {
    {Op::U, false, 0xF8, 0xE0},  {Op::UN, false, 0xFC, 0xE1}, {Op::O, false, 0xF9, 0xE2},
    {Op::ON, false, 0xFD, 0xE3}, {Op::X, false, -1, 0xE4},    {Op::XN, false, -1, 0xE5},
    {Op::L, false, 0x02, 0xE6},  {Op::FR, false, 0x04, 0xE8}, {Op::LC, false, 0x0C, 0xE9},
    {Op::SA, false, 0x14, 0xEA}, {Op::SV, false, 0x1C, 0xEB}, {Op::SE, false, 0x24, 0xEC},
    {Op::SS, false, 0x2C, 0xED}, {Op::SI, false, 0x34, 0xEE}, {Op::R, false, 0x3C, 0xEF},
    {Op::U, true, 0xB8, 0xF0},   {Op::UN, true, -1, 0xF1},    {Op::O, true, 0xB9, 0xF2},
    {Op::ON, true, -1, 0xF3},    {Op::X, true, -1, 0xF4},     {Op::XN, true, -1, 0xF5},
    {Op::ZR, true, 0x54, 0xFA},  {Op::S, true, 0x5C, 0xFB},   {Op::ZV, true, 0x6C, 0xFD},
    {Op::R, true, 0x7C, 0xFF},
};
// Counter loads exist only in the short form.
constexpr ZeitZaehlerCode kZaehlerLaden[] = {
    {Op::L, true, 0x42, 0}, {Op::LC, true, 0x4C, 0},
};

// Returns false without touching f when op or operand kind do not fit, so the caller's default
// error applies. f is only set for an oversized counter-load address.
bool ZeitZaehlerOperation(Op op, const Operand& o, std::vector<std::uint16_t>* w, Fehler* f) {
  bool zaehler = o.art == OperandArt::Zaehler;
  if (o.art != OperandArt::Zeit && !zaehler) return false;
  // Counter L and LC have no rows in kZeitZaehler, so they are checked first. Because they only
  // have the short form, an address above 255 becomes AdresseZuGross instead of falling back to a
  // long form.
  for (const auto& z : kZaehlerLaden) {
    if (z.op == op && zaehler) {
      if (o.adresse > 255) {
        *f = Fehler::AdresseZuGross;
        return false;
      }
      *w = {static_cast<std::uint16_t>(z.kurz << 8 | o.adresse)};
      return true;
    }
  }
  for (const auto& z : kZeitZaehler) {
    if (z.op != op || z.zaehler != zaehler) continue;
    // The short form needs both a short code and an address below 256. "SE T 7" gives 0x2407,
    // while "U T 300" gives the long form {0xFBE0, 300}.
    if (z.kurz >= 0 && o.adresse < 256) {
      *w = {static_cast<std::uint16_t>(z.kurz << 8 | o.adresse)};
    } else {
      *w = {static_cast<std::uint16_t>(0xFB00 | z.lang), static_cast<std::uint16_t>(o.adresse)};
    }
    return true;
  }
  // The op has no entry for this operand kind, for example ZV on a timer.
  return false;
}

// L and T on bytes, words and double words (7E xx nnnn).
bool LadenTransferieren(Op op, const Operand& o, std::vector<std::uint16_t>* w) {
  // Bit operands are rejected here because they belong to BitOperation. The remaining widths are
  // byte, word and double word.
  if (o.art != OperandArt::Speicher || o.breite == Breite::Bit) return false;
  bool laden = op == Op::L;
  // A peripheral input may only be loaded and a peripheral output only transferred. Equality of
  // the two flags means the direction is wrong, so L on an output or T on an input fails.
  if (o.bereich == Bereich::Peripherie && o.peripherieAusgang == laden) return false;
  // Width code 1/2/3 for byte/word/dword, plus 4 for T. "T MW 20" with M as area value 3 gives
  // {0x7E00 | 0x30 | 6 = 0x7E36, 20}.
  unsigned art = o.breite == Breite::Byte ? 1 : o.breite == Breite::Wort ? 2 : 3;
  if (!laden) art += 4;
  *w = {static_cast<std::uint16_t>(0x7E00 | static_cast<unsigned>(o.bereich) << 4 | art),
        static_cast<std::uint16_t>(o.adresse)};
  return true;
}

// Canonical spelling used to build the normalized output text. It returns "?" if kOps has no row
// for op.
std::string OpText(Op op, Mnemonik m) {
  for (const OpName& n : kOps) {
    if (n.op == op) return m == Mnemonik::Deutsch ? n.deutsch : n.englisch;
  }
  return "?";
}

}  // namespace

// --- One line -------------------------------------------------------------------------------------

ZeilenErgebnis ZeileUebersetzen(std::string_view zeile, Mnemonik m) { return ZeileUebersetzen(zeile, m, {}); }

// Full translation of one source line. The parameter span lists the FC's formal parameters, which
// are addressed as "#name" by their position.
ZeilenErgebnis ZeileUebersetzen(std::string_view zeile, Mnemonik m, std::span<const FormalParameter> parameter) {
  ZeilenErgebnis e;
  // Comment and terminating ';' (outside of character constants).
  std::size_t ende = zeile.size();
  // Apostrophes toggle a character-constant state so that "//" inside a quoted constant does not
  // cut the line.
  bool inZeichen = false;
  for (std::size_t i = 0; i < zeile.size(); ++i) {
    if (zeile[i] == '\'') inZeichen = !inZeichen;
    if (!inZeichen && zeile.substr(i, 2) == "//") {
      ende = i;
      break;
    }
  }
  std::string_view rumpf = zeile.substr(0, ende);
  // Every column reported later is measured in the original line, so each left trim and skipped
  // label must add to this.
  std::size_t versatz = 0;  // columns cut from the left so far
  // Strips leading whitespace and records how many columns were removed.
  auto links = [&](std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && std::isspace(static_cast<unsigned char>(s[n]))) ++n;
    versatz += n;
    return s.substr(n);
  };
  rumpf = links(rumpf);
  while (!rumpf.empty() && std::isspace(static_cast<unsigned char>(rumpf.back()))) rumpf.remove_suffix(1);
  // At most one terminating ';' is removed, followed by the whitespace before it.
  if (!rumpf.empty() && rumpf.back() == ';') {
    rumpf.remove_suffix(1);
    while (!rumpf.empty() && std::isspace(static_cast<unsigned char>(rumpf.back()))) {
      rumpf.remove_suffix(1);
    }
  }
  // Blank or comment-only line: no code, not a statement, and the text keeps the trimmed original,
  // comment included.
  if (rumpf.empty()) {
    e.text = std::string(Trimmen(zeile));
    return e;
  }
  // Returns a copy of the partial result with its code cleared. The column becomes 1-based, so an
  // error at offset 0 is reported in column 1.
  auto fehler = [&](Fehler f, std::size_t spalte) {
    e.fehler = f;
    e.fehlerSpalte = static_cast<int>(spalte) + 1;
    e.code.clear();
    return e;
  };

  // Label "M001:"
  std::size_t doppelpunkt = rumpf.find(':');
  // A colon counts as a label end only at positions 1..4 and before any apostrophe. A line with no
  // apostrophe gives npos from find, which is larger than any position, so this condition passes.
  if (doppelpunkt != std::string_view::npos && doppelpunkt >= 1 && doppelpunkt <= 4 &&
      rumpf.find('\'') > doppelpunkt) {
    std::string marke = Gross(Trimmen(rumpf.substr(0, doppelpunkt)));
    if (!IstMarkenName(marke)) return fehler(Fehler::FalscheMarke, versatz);
    e.marke = marke;
    // Skips the label and its colon. The following links call then adds the spaces after it to
    // versatz.
    versatz += doppelpunkt + 1;
    rumpf = links(rumpf.substr(doppelpunkt + 1));
    // A label with nothing after it is reported as a missing operand.
    if (rumpf.empty()) return fehler(Fehler::OperandFehlt, versatz);
  }

  // Operation: up to a blank; an opening bracket belongs to it ("U(", "U (").
  std::size_t opEnde = 0;
  while (opEnde < rumpf.size() && !std::isspace(static_cast<unsigned char>(rumpf[opEnde]))) ++opEnde;
  // An assignment written without a blank ("=M 10.0") is split after the '=', while comparisons
  // such as "==I" keep their full text.
  if (rumpf[0] == '=' && opEnde > 1 && rumpf[1] != '=') opEnde = 1;  // "=M 10.0"
  std::string opText = Gross(rumpf.substr(0, opEnde));
  std::size_t operandSpalte = versatz + opEnde;
  std::string_view operandRoh = rumpf.substr(opEnde);
  {
    std::size_t n = 0;
    while (n < operandRoh.size() && std::isspace(static_cast<unsigned char>(operandRoh[n]))) ++n;
    operandSpalte += n;
    operandRoh = Trimmen(operandRoh);
  }
  // Joins "U (" into "U(". opText is non-empty here because rumpf starts with a non-space
  // character.
  if (operandRoh == "(" && opText.back() != '(') {
    opText += "(";
    operandRoh = {};
  }
  std::optional<Op> op;
  for (const OpName& n : kOps) {
    if (opText == (m == Mnemonik::Deutsch ? n.deutsch : n.englisch)) {
      op = n.op;
      break;
    }
  }
  // The error column is the start of the operation, after any label.
  if (!op) return fehler(Fehler::UnbekannteOperation, versatz);
  // Set before operand parsing, so later operand errors still report the line as a statement.
  e.istAnweisung = true;
  // Default column used by paths that never call zugriff, such as FB calls and AR2 transfers.
  e.zugriff.spalte = static_cast<int>(versatz) + 1;
  // Records the accessed operand. The column points at the operand, or at the operation when there
  // is none (Keiner).
  auto zugriff = [&](OperandBereich b, std::uint32_t adresse = 0, std::uint8_t bytes = 0) {
    e.zugriff = {b, adresse, bytes, static_cast<int>(b == OperandBereich::Keiner ? versatz : operandSpalte) + 1};
  };
  // The normalized text starts with the label, then the canonical spelling of the operation. Each
  // successful path appends its own operand text.
  std::string text = e.marke.empty() ? "" : e.marke + ": ";
  text += OpText(*op, m);

  // Operations without operand.
  for (const EinfachCode& c : kEinfach) {
    if (c.op != *op) continue;
    // An operand after an operation from kEinfach leaves this loop and is judged by the hatEinfach
    // branch below.
    if (!operandRoh.empty()) {
      // "O" without operand is the OR of AND terms; with one it is handled below.
      break;
    }
    e.code = {c.wort};
    zugriff(OperandBereich::Keiner);
    // Each opening-bracket operation raises the bracket depth by one, and ")" lowers it by one.
    if (*op == Op::UKl || *op == Op::UNKl || *op == Op::OKl || *op == Op::ONKl || *op == Op::XKl ||
        *op == Op::XNKl) {
      e.klammerTiefe = 1;
    }
    if (*op == Op::KlZu) e.klammerTiefe = -1;
    // Only BE marks the block end. BEA and BEB do not set this flag.
    e.istBausteinEnde = *op == Op::BE;
    e.text = text;
    return e;
  }
  bool hatEinfach = std::any_of(std::begin(kEinfach), std::end(kEinfach),
                                [&](const EinfachCode& c) { return c.op == *op; });
  bool wortLogik = *op == Op::UW || *op == Op::OW || *op == Op::XOW || *op == Op::UD ||
                   *op == Op::OD || *op == Op::XOD;
  // An operation from kEinfach given an operand: only a shift count is accepted. "SLW 16" reads as
  // 16 but exceeds 15, so it becomes FalscherOperand, while "NOT 3" becomes OperandZuviel.
  if (hatEinfach) {
    std::uint64_t n = 0;
    std::uint16_t wort = 0;
    if (ZahlLesen(operandRoh, 255, &n) && SchiebeCode(*op, n, &wort)) {
      e.code = {wort};
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + std::to_string(n);
      return e;
    }
    // Probing with count 0 tells a shift with a bad count apart from an operation that takes no
    // operand at all.
    bool schieben = SchiebeCode(*op, 0, &wort);
    return fehler(schieben ? Fehler::FalscherOperand : Fehler::OperandZuviel, operandSpalte);
  }
  // ENT and LEAVE are recognized names but are always rejected.
  if (*op == Op::ENT || *op == Op::LEAVE) return fehler(Fehler::NichtAusfuehrbar, versatz);

  // Address registers: LAR1/LAR2 (ACCU 1, P#, AR2, MD/DBD/DID/LD), TAR1/TAR2 (ACCU 1, AR2,
  // MD/DBD/DID/LD), TAR, +AR1/+AR2 (ACCU 1-L or P#).
  if (*op == Op::LAR1 || *op == Op::LAR2 || *op == Op::TAR1 || *op == Op::TAR2 || *op == Op::TAR ||
      *op == Op::PlusAR1 || *op == Op::PlusAR2) {
    // eins selects AR1 over AR2, laden marks LAR1/LAR2, and plus marks +AR1/+AR2. TAR sets none of
    // the three.
    const bool eins = *op == Op::LAR1 || *op == Op::TAR1 || *op == Op::PlusAR1;
    const bool laden = *op == Op::LAR1 || *op == Op::LAR2;
    const bool plus = *op == Op::PlusAR1 || *op == Op::PlusAR2;
    // Blanks are removed so that spellings like "AR 2" compare equal to "AR2".
    std::string g = Gross(operandRoh);
    g.erase(std::remove_if(g.begin(), g.end(), [](unsigned char c) { return std::isspace(c); }), g.end());
    zugriff(OperandBereich::Keiner);
    // Without an operand each of the seven register ops has its own single word in kOhne.
    if (operandRoh.empty()) {
      static constexpr std::pair<Op, std::uint16_t> kOhne[] = {
          {Op::LAR1, 0xFE04}, {Op::LAR2, 0xFE0C}, {Op::TAR1, 0xFE05}, {Op::TAR2, 0xFE0D},
          {Op::TAR, 0xFE08},  {Op::PlusAR1, 0xFE06}, {Op::PlusAR2, 0xFE0E}};
      for (auto [o2, wort] : kOhne) {
        if (o2 == *op) e.code = {wort};
      }
      e.text = text;
      return e;
    }
    // TAR exists only without an operand.
    if (*op == Op::TAR) return fehler(Fehler::OperandZuviel, operandSpalte);
    std::uint32_t zeiger = 0;
    std::string zeigerText;
    // AR2 is a valid operand only for LAR1 and TAR1. Other ops with "AR2" fall through to pointer
    // and address parsing and fail there.
    if (g == "AR2" && (*op == Op::LAR1 || *op == Op::TAR1)) {
      e.code = {static_cast<std::uint16_t>(*op == Op::LAR1 ? 0xFE01 : 0xFE09)};
      e.text = text + " AR2";
      return e;
    }
    // Pointer constant: +AR takes a 16-bit offset up to 0x7FFF in one word, and LAR takes the full
    // 32-bit pointer through Wort32. TAR1/TAR2 cannot take a constant.
    if (ZeigerLesen(operandRoh, m, &zeiger, &zeigerText)) {
      if (plus) {
        // +AR P#: a 16-bit area-internal offset.
        if (zeiger > 0x7FFF) return fehler(Fehler::FalscherOperand, operandSpalte);
        e.code = {static_cast<std::uint16_t>(eins ? 0xFE02 : 0xFE0A), static_cast<std::uint16_t>(zeiger)};
      } else if (laden) {
        e.code = {static_cast<std::uint16_t>(eins ? 0xFE03 : 0xFE0B)};
        Wort32(&e.code, zeiger);
      } else {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + zeigerText;
      return e;
    }
    Operand o;
    Fehler f = Fehler::FalscherOperand;
    // Otherwise only a double word in M or a later area (DB, DI, L, per kB) is allowed. +AR never
    // takes a memory operand.
    if (plus || !AdresseLesen(operandRoh, m, &o, &f) || o.art != OperandArt::Speicher || o.breite != Breite::DWort ||
        o.bereich < Bereich::Merker) {
      return fehler(Fehler::FalscherOperand, operandSpalte);
    }
    // 3 for load and 7 for transfer, plus 8 for AR2. "TAR2 LD 8" with L as area value 6 gives
    // {0xFE00 | 0x60 | 0xF = 0xFE6F, 8}.
    const unsigned art = (laden ? 3u : 7u) + (eins ? 0u : 8u);
    e.code = {static_cast<std::uint16_t>(0xFE00 | static_cast<unsigned>(o.bereich) << 4 | art),
              static_cast<std::uint16_t>(o.adresse)};
    // Indexed by area value. The check above admits only Merker and later, which map to named
    // areas.
    static constexpr OperandBereich kB[] = {OperandBereich::Unbekannt, OperandBereich::Unbekannt,
                                            OperandBereich::Unbekannt, OperandBereich::Merker,
                                            OperandBereich::Datenbaustein, OperandBereich::Instanzbaustein,
                                            OperandBereich::Lokal};
    zugriff(kB[static_cast<unsigned>(o.bereich)], o.adresse, 4);
    e.text = text + " " + o.text;
    return e;
  }

  // The remaining operations need an operand, except O and the six word-logic ops, which have
  // their own operand-free words.
  if (operandRoh.empty()) {
    if (*op == Op::O) {
      e.code = {0xFB00};
      zugriff(OperandBereich::Keiner);
      e.text = text;
      return e;
    }
    if (wortLogik) {
      static constexpr std::pair<Op, std::uint16_t> kWortLogik[] = {
          {Op::UW, 0x4100}, {Op::OW, 0x4900}, {Op::XOW, 0x5100},
          {Op::UD, 0x6837}, {Op::OD, 0x6847}, {Op::XOD, 0x6857}};
      for (auto [o, wort] : kWortLogik) {
        if (o == *op) e.code = {wort};
      }
      zugriff(OperandBereich::Keiner);
      e.text = text;
      return e;
    }
    // Column of the missing operand: just after the operation text and any blanks.
    return fehler(Fehler::OperandFehlt, operandSpalte);
  }

  // Jumps take a label.
  for (const SprungCode& s : kSpruenge) {
    if (s.op != *op) continue;
    std::string ziel = Gross(operandRoh);
    // The target must be a valid label name, checked with the same rule as label definitions.
    if (!IstMarkenName(ziel)) return fehler(Fehler::FalscheMarke, operandSpalte);
    e.sprungZiel = ziel;
    e.code = {s.wort, 0};
    zugriff(OperandBereich::Marke);
    e.text = text + " " + ziel;
    return e;
  }

  // Special operands are tried per operation. A case either returns or breaks out to parameter,
  // indirect and direct address handling.
  Operand o;
  Fehler f = Fehler::FalscherOperand;
  switch (*op) {
    case Op::Plus: {
      // + <INT> adds to ACCU 1-L, + L#<DINT> to ACCU 1.
      if (!KonstanteLesen(operandRoh, &o, &f)) return fehler(f, operandSpalte);
      if (o.konstante[0] == 0x3003) {
        e.code = {0x5800, o.konstante[1]};
      } else if (o.konstante[0] == 0x3803) {
        e.code = {0x6005, o.konstante[1], o.konstante[2]};
      } else {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + o.text;
      return e;
    }
    case Op::L:
    case Op::T:
      // Status word as operand, only for L and T.
      if (Gross(operandRoh) == "STW") {
        e.code = {static_cast<std::uint16_t>(*op == Op::L ? 0x7006 : 0x7007)};
        zugriff(OperandBereich::Status);
        e.text = text + " STW";
        return e;
      }
      break;
    case Op::U:
    case Op::UN:
    case Op::O:
    case Op::ON:
    case Op::X:
    case Op::XN: {
      // Blanks are removed so "== 0" matches "==0". A name that is no status bit breaks out and is
      // parsed as an address.
      std::string name = Gross(operandRoh);
      name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }),
                 name.end());
      for (const StatusBitName& sb : kStatusBits) {
        if (name != (m == Mnemonik::Deutsch ? sb.deutsch : sb.englisch)) continue;
        // Low nibble: the logic operation, 0..5 in the order U, UN, O, ON, X, XN.
        static constexpr std::pair<Op, std::uint8_t> kLogik[] = {
            {Op::U, 0}, {Op::UN, 1}, {Op::O, 2}, {Op::ON, 3}, {Op::X, 4}, {Op::XN, 5}};
        for (auto [lop, x] : kLogik) {
          if (lop == *op) e.code = {static_cast<std::uint16_t>(0xFF00 | sb.bedingung << 4 | x)};
        }
        zugriff(OperandBereich::Status);
        e.text = text + " " + name;
        return e;
      }
      break;
    }
    case Op::INC:
    case Op::DEC:
    case Op::NOP: {
      std::uint64_t v = 0;
      // NOP accepts only 0 or 1, and INC/DEC accept 0..255. "INC 5" gives 0x1100 | 5 = 0x1105.
      if (!ZahlLesen(operandRoh, *op == Op::NOP ? 1 : 255, &v)) return fehler(f, operandSpalte);
      if (*op == Op::NOP) {
        e.code = {static_cast<std::uint16_t>(v ? 0xFFFF : 0x0000)};
      } else {
        e.code = {static_cast<std::uint16_t>((*op == Op::INC ? 0x1100 : 0x1900) | v)};
      }
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + std::to_string(v);
      return e;
    }
    case Op::UW:
    case Op::OW:
    case Op::XOW:
    case Op::UD:
    case Op::OD:
    case Op::XOD: {
      // Double-word forms take a two-word value, and word forms take one.
      bool doppel = *op == Op::UD || *op == Op::OD || *op == Op::XOD;
      if (!KonstanteLesen(operandRoh, &o, &f)) return fehler(f, operandSpalte);
      // Word logic takes W#16# / DW#16# (or 2#) constants only.
      std::uint16_t art = o.konstante[0];
      std::uint32_t wert;
      // The constant's first word must be one of two kinds accepted for the operation's width. Any
      // other constant, such as a decimal one, is rejected.
      if (!doppel && (art == 0x3007 || art == 0x3002)) {
        wert = o.konstante[1];
      } else if (doppel && (art == 0x3807 || art == 0x3802)) {
        // The two value words are combined high then low into one 32-bit value, which Wort32
        // writes back out.
        wert = static_cast<std::uint32_t>(o.konstante[1]) << 16 | o.konstante[2];
      } else {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      std::uint16_t basis = *op == Op::UW ? 0x6834 : *op == Op::OW ? 0x6844 : *op == Op::XOW ? 0x6854
                            : *op == Op::UD ? 0x6836 : *op == Op::OD ? 0x6846 : 0x6856;
      e.code = {basis};
      if (doppel) {
        Wort32(&e.code, wert);
      } else {
        e.code.push_back(static_cast<std::uint16_t>(wert));
      }
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + o.text;
      return e;
    }
    case Op::BLD: {
      // A display mark of the programming tools; the controller passes over it.
      std::uint64_t v = 0;
      // BLD takes a number 0..255 in the low byte.
      if (!ZahlLesen(operandRoh, 255, &v)) return fehler(f, operandSpalte);
      e.code = {static_cast<std::uint16_t>(0x1000 | v)};
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + std::to_string(v);
      return e;
    }
    case Op::AUF: {
      // AUF DB n, AUF DI n; AUF DB [MW|DBW|DIW|LW n] takes the number from that word.
      std::string t = Gross(operandRoh);
      t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
      const bool di = t.rfind("DI", 0) == 0;
      if (t.rfind("DB", 0) != 0 && !di) return fehler(f, operandSpalte);
      const std::string rest = t.substr(2);
      const OperandBereich bereich = di ? OperandBereich::Instanzbaustein : OperandBereich::Datenbaustein;
      // The memory form exists only for DB. It needs a word operand in M or a later area and emits
      // the word's area in bits 4..6. "AUF DB [MW 4]" gives {0xFB38, 4}.
      if (!di && rest.size() > 2 && rest.front() == '[' && rest.back() == ']') {
        if (!AdresseLesen(rest.substr(1, rest.size() - 2), m, &o, &f) || o.art != OperandArt::Speicher ||
            o.breite != Breite::Wort || o.bereich < Bereich::Merker) {
          return fehler(Fehler::FalscherOperand, operandSpalte);
        }
        e.code = {static_cast<std::uint16_t>(0xFB08 | static_cast<unsigned>(o.bereich) << 4),
                  static_cast<std::uint16_t>(o.adresse)};
        zugriff(bereich);
        e.text = text + " DB [" + o.text + "]";
        return e;
      }
      std::uint64_t n = 0;
      // Block number 1..65535, where 0 is rejected.
      if (!ZahlLesen(rest, 65535, &n) || n == 0) return fehler(Fehler::FalscherOperand, operandSpalte);
      // DB numbers below 256 use one word ("AUF DB 10" gives 0x200A). DI and larger DB numbers
      // always take two words.
      if (!di && n < 256) {
        e.code = {static_cast<std::uint16_t>(0x2000 | n)};
      } else {
        e.code = {static_cast<std::uint16_t>(di ? 0xFB79 : 0xFB78), static_cast<std::uint16_t>(n)};
      }
      zugriff(bereich, static_cast<std::uint32_t>(n));
      e.text = text + (di ? " DI " : " DB ") + std::to_string(n);
      return e;
    }
    case Op::UC:
    case Op::CC: {
      // A call: the block, then a jump over its parameter list, one area-crossing pointer (two
      // words) per actual parameter: "UC FC 5 (P#E 1.0, P#V 18.1)". UC SFC n calls a system
      // function the same way.
      std::vector<std::uint16_t> liste;
      std::string listenText;
      std::string_view blockRoh = operandRoh;
      // The parameter list is optional. When present it must close with ')' at the very end of the
      // operand.
      const std::size_t auf = operandRoh.find('(');
      if (auf != std::string_view::npos) {
        if (operandRoh.back() != ')') return fehler(Fehler::FalscherOperand, operandSpalte + auf);
        blockRoh = Trimmen(operandRoh.substr(0, auf));
        std::string_view innen = operandRoh.substr(auf + 1, operandRoh.size() - auf - 2);
        // Splits on commas. Each entry must be a pointer whose top byte is non-zero, meaning it
        // carries an area, and it contributes two words via Wort32.
        while (!Trimmen(innen).empty()) {
          const std::size_t komma = innen.find(',');
          std::string_view eintrag = Trimmen(innen.substr(0, komma));
          std::uint32_t zeiger = 0;
          std::string zeigerText;
          if (!ZeigerLesen(eintrag, m, &zeiger, &zeigerText) || (zeiger >> 24) == 0) {
            return fehler(Fehler::FalscherOperand, operandSpalte + auf + 1);
          }
          Wort32(&liste, zeiger);
          listenText += (listenText.empty() ? "" : ", ") + zeigerText;
          if (komma == std::string_view::npos) break;
          innen = innen.substr(komma + 1);
        }
        // liste holds two words per parameter, so this limits a call to 255 parameters.
        if (liste.size() / 2 > 255) return fehler(Fehler::OperandZuviel, operandSpalte + auf);
      }
      // Jump offset over the jump word pair and the list: two parameters give four list words and
      // an offset of 6.
      const std::uint16_t sprung = static_cast<std::uint16_t>(2 + liste.size());
      const std::string listeAnzeige = listenText.empty() ? "" : " (" + listenText + ")";
      bool bedingt = *op == Op::CC;
      const std::string blockGross = Gross(blockRoh);
      // SFC is allowed only with UC. Its code is the call, the jump pair, then the list.
      if (blockGross.rfind("SFC", 0) == 0) {
        std::uint64_t n = 0;
        if (bedingt || !ZahlLesen(Trimmen(std::string_view(blockGross).substr(3)), 65535, &n)) {
          return fehler(Fehler::FalscherOperand, operandSpalte);
        }
        e.code = {0xFB74, static_cast<std::uint16_t>(n), 0x700B, sprung};
        e.code.insert(e.code.end(), liste.begin(), liste.end());
        zugriff(OperandBereich::Unbekannt);
        e.text = text + " SFC " + std::to_string(n) + listeAnzeige;
        return e;
      }
      if (!AdresseLesen(blockRoh, m, &o, &f)) return fehler(f, operandSpalte);
      if (o.art == OperandArt::FC) {
        // FC numbers below 256 fit in the low byte of the call word. Larger ones use the two-word
        // call. "UC FC 5" with two parameters gives 0x3D05, 0x700B, 6, then four pointer words.
        if (o.adresse < 256) {
          e.code = {static_cast<std::uint16_t>((bedingt ? 0x1D00 : 0x3D00) | o.adresse), 0x700B, sprung};
        } else {
          e.code = {static_cast<std::uint16_t>(bedingt ? 0xFB71 : 0xFB70), static_cast<std::uint16_t>(o.adresse),
                    0x700B, sprung};
        }
        e.code.insert(e.code.end(), liste.begin(), liste.end());
        zugriff(OperandBereich::Baustein, o.adresse);
        e.text = text + " " + o.text + listeAnzeige;
        return e;
      } else if (o.art == OperandArt::FB && !bedingt && liste.empty()) {
        e.zugriff.spalte = static_cast<int>(operandSpalte) + 1;  // an FB without instance: no check knows it
        if (o.adresse < 256) {
          e.code = {static_cast<std::uint16_t>(0x7500 | o.adresse)};
        } else {
          e.code = {0xFB72, static_cast<std::uint16_t>(o.adresse)};
        }
      } else {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      e.text = text + " " + o.text;
      return e;
    }
    default:
      break;
  }

  // A parameter of the FC: "#name" (bits with the bit operations, bytes, words and double
  // words with L and T) and "L P##name" (its pointer).
  {
    std::string g = Gross(operandRoh);
    // "L P##name" loads the parameter's pointer. Any other op with P## is not treated as a
    // parameter.
    const bool zeigerVon = *op == Op::L && g.rfind("P##", 0) == 0;
    if (g.rfind("#", 0) == 0 || zeigerVon) {
      const std::string name(Trimmen(std::string_view(g).substr(zeigerVon ? 3 : 1)));
      std::size_t index = parameter.size();
      // Names are compared against the uppercased text, so only entries whose stored name equals
      // that exact uppercase form match. The last matching entry wins.
      for (std::size_t k = 0; k < parameter.size(); ++k) {
        if (parameter[k].name == name) index = k;
      }
      if (index == parameter.size()) return fehler(Fehler::FalscherOperand, operandSpalte);
      const std::uint8_t bytes = parameter[index].bytes;
      std::uint16_t zweites = 0;
      if (zeigerVon) {
        zweites = 0xCB;
      } else if (bytes == 0) {
        static constexpr std::pair<Op, std::uint8_t> kBit[] = {
            {Op::U, 0x80},  {Op::UN, 0x81}, {Op::O, 0x82}, {Op::ON, 0x83}, {Op::X, 0x84}, {Op::XN, 0x85},
            {Op::S, 0x90},  {Op::R, 0x91},  {Op::Zuw, 0x92}, {Op::FP, 0x94}, {Op::FN, 0x95}};
        for (auto [bop, code] : kBit) {
          if (bop == *op) zweites = code;
        }
      } else if (*op == Op::L || *op == Op::T) {
        // Load gives 0xC1..0xC3 and transfer gives 0xC5..0xC7 by size. Any size other than 1 or 2
        // uses the double-word code.
        zweites = static_cast<std::uint16_t>((*op == Op::L ? 0xC0 : 0xC4) + (bytes == 1 ? 1 : bytes == 2 ? 2 : 3));
      }
      // Zero means the operation does not fit the parameter's kind, for example L on a bit or UN
      // on a word.
      if (zweites == 0) return fehler(Fehler::FalscherOperand, operandSpalte);
      // The second word is twice the 1-based position: the third parameter gives 6.
      e.code = {static_cast<std::uint16_t>(0xFB00 | zweites), static_cast<std::uint16_t>(2 * (index + 1))};
      zugriff(OperandBereich::Unbekannt);
      e.text = text + " " + (zeigerVon ? "P##" : "#") + name;
      return e;
    }
  }

  // Indirect operands: "<area> [AR1,P#x.y]" through an address register inside that area,
  // "B|W|D [AR1,P#x.y]" and "[AR1,P#x.y]" (bits) through an area-crossing pointer in it, and
  // "<area> [MD n]" (MD, DBD, DID or LD) through a pointer in memory.
  if (const std::size_t klammer = operandRoh.find('['); klammer != std::string_view::npos) {
    // Everything from '[' to the operand's end must form the bracket. Text after ']' is rejected.
    if (operandRoh.back() != ']') return fehler(Fehler::FalscherOperand, operandSpalte);
    std::string bereichText = Gross(Trimmen(operandRoh.substr(0, klammer)));
    std::string innen = Gross(operandRoh.substr(klammer + 1, operandRoh.size() - klammer - 2));
    innen.erase(std::remove_if(innen.begin(), innen.end(), [](unsigned char c) { return std::isspace(c); }),
                innen.end());
    const bool laden = *op == Op::L, transfer = *op == Op::T;
    static constexpr std::pair<Op, std::uint8_t> kPruef[] = {{Op::U, 0}, {Op::UN, 1}, {Op::O, 2},
                                                             {Op::ON, 3}, {Op::X, 4}, {Op::XN, 5}};
    static constexpr std::pair<Op, std::uint8_t> kSchreib[] = {{Op::S, 0}, {Op::R, 1}, {Op::Zuw, 2},
                                                               {Op::FP, 4}, {Op::FN, 5}};
    // At most one of pruef (checks) and schreib (writes) is set. Note that schreib skips 3 in
    // kSchreib.
    int pruef = -1, schreib = -1;
    for (auto [bop, k] : kPruef) {
      if (bop == *op) pruef = k;
    }
    for (auto [bop, k] : kSchreib) {
      if (bop == *op) schreib = k;
    }
    if (!laden && !transfer && pruef < 0 && schreib < 0) return fehler(Fehler::FalscherOperand, operandSpalte);
    // The area and width named before the bracket: none or B/W/D (area-crossing), else an
    // ordinary operand name without address.
    bool bereichsuebergreifend = bereichText.empty() || bereichText == "B" || bereichText == "W" || bereichText == "D";
    Operand ziel;
    if (!bereichsuebergreifend) {
      Fehler fz = Fehler::FalscherOperand;
      // Appends a dummy address so that AdresseLesen can classify the prefix: "DBW" becomes
      // "DBW0", while "DBX" and "E" become "DBX0.0" and "E0.0".
      if (!AdresseLesen(bereichText + (bereichText.size() <= 3 && (bereichText.back() == 'B' || bereichText.back() == 'W' ||
                                                                     bereichText.back() == 'D') && bereichText != "DBX" &&
                                                 bereichText != "DIX"
                                             ? "0"
                                             : "0.0"),
                        m, &ziel, &fz) ||
          ziel.art != OperandArt::Speicher) {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      // Keeps only the area-and-width part of the parsed text, dropping the dummy address.
      ziel.text = ziel.text.substr(0, ziel.text.find(' '));
    }
    const bool bitOp = pruef >= 0 || schreib >= 0;
    if (bereichsuebergreifend) {
      // Area-crossing bit operations must have no prefix, and L/T must have B, W or D.
      if (bitOp != bereichText.empty()) return fehler(Fehler::FalscherOperand, operandSpalte);
    } else if (bitOp != (ziel.breite == Breite::Bit)) {
      return fehler(Fehler::FalscherOperand, operandSpalte);
    }
    // Register-indirect: "AR1," or "AR2," then a pointer used as the offset, which must fit in 16
    // bits.
    if (innen.rfind("AR1,", 0) == 0 || innen.rfind("AR2,", 0) == 0) {
      const bool ar2 = innen[2] == '2';
      std::uint32_t versatz = 0;
      std::string versatzText;
      if (!ZeigerLesen(std::string_view(innen).substr(4), m, &versatz, &versatzText) || versatz > 0xFFFF) {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      const std::string registerText = std::string(" [AR") + (ar2 ? "2," : "1,") + versatzText + "]";
      if (bereichsuebergreifend) {
        std::uint16_t zweites;
        if (bitOp) {
          // Area-crossing codes: 0x10+check or 0x20+write for bits, or 1/2/3 (+4 for T) for B/W/D,
          // then +8 for AR2. "T D [AR2,P#0.0]" gives 3+4+8 = 0xFB0F.
          zweites = pruef >= 0 ? static_cast<std::uint16_t>(0x10 + pruef) : static_cast<std::uint16_t>(0x20 + schreib);
        } else {
          zweites = static_cast<std::uint16_t>((bereichText == "B" ? 1 : bereichText == "W" ? 2 : 3) + (transfer ? 4 : 0));
        }
        if (ar2) zweites += 8;
        e.code = {static_cast<std::uint16_t>(0xFB00 | zweites), static_cast<std::uint16_t>(versatz)};
        zugriff(OperandBereich::Unbekannt);
        e.text = text + " " + bereichText + (bereichText.empty() ? "" : " ") + registerText.substr(1);
        // Without a prefix the text is the operation directly followed by the bracket.
        if (bereichText.empty()) e.text = text + registerText;
        return e;
      }
      std::uint16_t wort;
      const unsigned bereich = static_cast<unsigned>(ziel.bereich);
      if (bitOp) {
        // Bit access to the peripheral area is rejected.
        if (ziel.bereich == Bereich::Peripherie) return fehler(Fehler::FalscherOperand, operandSpalte);
        // Write operations add 8 to the area nibble, and AR2 adds 8 to the operation nibble. "= M
        // [AR1,P#2.0]" gives 0x7900 | 0xB0 | 2 = 0x79B2.
        const unsigned hoch = pruef >= 0 ? bereich : bereich + 8;
        const unsigned tief = static_cast<unsigned>(pruef >= 0 ? pruef : schreib) + (ar2 ? 8 : 0);
        wort = static_cast<std::uint16_t>(0x7900 | hoch << 4 | tief);
      } else {
        // Same direction rule as direct peripheral access: only inputs may be loaded and only
        // outputs transferred.
        if (ziel.bereich == Bereich::Peripherie && ziel.peripherieAusgang == laden) {
          return fehler(Fehler::FalscherOperand, operandSpalte);
        }
        const unsigned art = (ziel.breite == Breite::Byte ? 1u : ziel.breite == Breite::Wort ? 2u : 3u) +
                             (transfer ? 4u : 0u) + (ar2 ? 8u : 0u);
        wort = static_cast<std::uint16_t>(0xBE00 | bereich << 4 | art);
      }
      e.code = {wort, static_cast<std::uint16_t>(versatz)};
      zugriff(OperandBereich::Unbekannt);
      e.text = text + " " + ziel.text + registerText;
      return e;
    }
    // Memory-indirect: the pointer in a double word of M, DB, DI or L.
    Operand zeiger;
    Fehler fz = Fehler::FalscherOperand;
    // Memory-indirect needs a named area, and the pointer must be a double word in M or a later
    // area.
    if (bereichsuebergreifend || !AdresseLesen(innen, m, &zeiger, &fz) || zeiger.art != OperandArt::Speicher ||
        zeiger.breite != Breite::DWort || zeiger.bereich < Bereich::Merker) {
      return fehler(Fehler::FalscherOperand, operandSpalte);
    }
    const unsigned zb = static_cast<unsigned>(zeiger.bereich), bereich = static_cast<unsigned>(ziel.bereich);
    std::uint16_t wort;
    if (bitOp) {
      if (ziel.bereich == Bereich::Peripherie) return fehler(Fehler::FalscherOperand, operandSpalte);
      // 51: U/O (UN/ON with the pointer area + 8), 58: X/S (XN/R), 59: =/FP (FN); the target area
      // + 8 picks the second of each pair.
      unsigned erstes, hoch = zb, tief = bereich;
      // Cases 0..5 are checks and 10 + write index are writes. "UN E [MD 4]" takes case 1, giving
      // 0x51, pointer nibble 3+8 = 0xB and E area value 1, so 0x51B1.
      switch (pruef >= 0 ? pruef : 10 + schreib) {
        case 0: erstes = 0x51; break;
        case 1: erstes = 0x51; hoch += 8; break;
        case 2: erstes = 0x51; tief += 8; break;
        case 3: erstes = 0x51; hoch += 8; tief += 8; break;
        case 4: erstes = 0x58; break;
        case 5: erstes = 0x58; hoch += 8; break;
        case 10: erstes = 0x58; tief += 8; break;
        case 11: erstes = 0x58; hoch += 8; tief += 8; break;
        case 12: erstes = 0x59; break;
        case 14: erstes = 0x59; tief += 8; break;
        case 15: erstes = 0x59; hoch += 8; tief += 8; break;
        default: return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      wort = static_cast<std::uint16_t>(erstes << 8 | hoch << 4 | tief);
    } else {
      if (ziel.bereich == Bereich::Peripherie && ziel.peripherieAusgang == laden) {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      // T adds 8 to the pointer-area nibble. "L DBW [MD 2]" gives 0xBB00 | 0x30 | 4 = 0xBB34, and
      // a double word would add 8 to the low nibble.
      const unsigned hoch = zb + (transfer ? 8u : 0u);
      if (ziel.breite == Breite::Byte) {
        wort = static_cast<std::uint16_t>(0xBA00 | hoch << 4 | bereich);
      } else {
        wort = static_cast<std::uint16_t>(0xBB00 | hoch << 4 | bereich | (ziel.breite == Breite::DWort ? 8u : 0u));
      }
    }
    e.code = {wort, static_cast<std::uint16_t>(zeiger.adresse)};
    zugriff(OperandBereich::Unbekannt);
    e.text = text + " " + ziel.text + " [" + zeiger.text + "]";
    return e;
  }

  // Direct operand. If it is no address and the op is L, the operand is tried as a constant, whose
  // full encoding becomes the code.
  bool adresse = AdresseLesen(operandRoh, m, &o, &f);
  if (!adresse && *op == Op::L) {
    Fehler fk = Fehler::FalscherOperand;
    if (KonstanteLesen(operandRoh, &o, &fk)) {
      e.code = o.konstante;
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + o.text;
      return e;
    }
    // A constant that was recognized but out of range reports that error instead of the generic
    // address error.
    if (fk != Fehler::FalscherOperand) f = fk;
  }
  if (!adresse) return fehler(f, operandSpalte);
  std::vector<std::uint16_t> w;
  Fehler fz = Fehler::FalscherOperand;
  // Tried in order: bit operations, then timers and counters, then L/T on bytes, words and double
  // words. fz only carries a counter-load range error.
  if (BitOperation(*op, o, &w) || ZeitZaehlerOperation(*op, o, &w, &fz) ||
      ((*op == Op::L || *op == Op::T) && LadenTransferieren(*op, o, &w))) {
    e.code = std::move(w);
    if (o.art == OperandArt::Zeit || o.art == OperandArt::Zaehler) {
      zugriff(o.art == OperandArt::Zeit ? OperandBereich::Zeit : OperandBereich::Zaehler, o.adresse);
    } else {
      static constexpr OperandBereich kBereich[] = {
          OperandBereich::PeripherieEingang, OperandBereich::Eingang,         OperandBereich::Ausgang,
          OperandBereich::Merker,            OperandBereich::Datenbaustein,   OperandBereich::Instanzbaustein,
          OperandBereich::Lokal};
      // Peripheral outputs override the table, which maps area value 0 to the peripheral input.
      OperandBereich b = o.peripherieAusgang ? OperandBereich::PeripherieAusgang
                                             : kBereich[static_cast<unsigned>(o.bereich)];
      // Indexed by width value: a bit counts as 0 bytes, then 1, 2 and 4.
      static constexpr std::uint8_t kBytes[] = {0, 1, 2, 4};
      zugriff(b, o.adresse, kBytes[static_cast<unsigned>(o.breite)]);
    }
    e.text = text + " " + o.text;
    return e;
  }
  // The address parsed but no encoder accepted it: FalscherOperand, or AdresseZuGross from a
  // counter load.
  return fehler(fz, operandSpalte);
}

}  // namespace platform::stlcomp
