#include "AwlUebersetzer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace platform::stlcomp {

namespace {

// --- Operations ---------------------------------------------------------------------------------

enum class Op : std::uint8_t {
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

struct OpName {
  const char* deutsch;
  const char* englisch;
  Op op;
};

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
  Op op;
  std::uint16_t wort;
};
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
  std::uint64_t hoechstens = op == Op::SLW || op == Op::SRW || op == Op::SSI ? 15 : 32;
  if (n > hoechstens) return false;
  auto b = static_cast<std::uint16_t>(n);
  switch (op) {
    case Op::SLW: *wort = 0x6100 | b; return true;
    case Op::SRW: *wort = 0x6900 | b; return true;
    case Op::SSI: *wort = static_cast<std::uint16_t>(0x6801 | b << 4); return true;
    case Op::SLD: *wort = 0x2900 | b; return true;
    case Op::SRD: *wort = static_cast<std::uint16_t>(0xFEC0 + b); return true;
    case Op::SSD: *wort = 0x7100 | b; return true;
    case Op::RLD: *wort = 0x6400 | b; return true;
    case Op::RRD: *wort = 0x7400 | b; return true;
    default: return false;
  }
}

// Status-bit checks (U OV, O ==0, X BIE ...): FF, then the condition in the high and the logic
// operation in the low nibble.
struct StatusBitName {
  const char* deutsch;
  const char* englisch;
  std::uint8_t bedingung;
};
constexpr StatusBitName kStatusBits[] = {
    {"OS", "OS", 0x0},   {"OV", "OV", 0x1},   {">0", ">0", 0x2},   {"<0", "<0", 0x4},
    {"UO", "UO", 0x5},   {"<>0", "<>0", 0x6}, {"==0", "==0", 0x8}, {">=0", ">=0", 0xA},
    {"<=0", "<=0", 0xC}, {"BIE", "BR", 0xE},
};

// Jumps: first word, followed by the word offset from the jump to its target.
struct SprungCode {
  Op op;
  std::uint16_t wort;
};
constexpr SprungCode kSpruenge[] = {
    {Op::SPA, 0x700B}, {Op::SPB, 0xFFF8}, {Op::SPBN, 0xFFB8}, {Op::SPZ, 0xFF88},
    {Op::SPN, 0xFF68}, {Op::SPP, 0xFF28}, {Op::SPM, 0xFF48},  {Op::SPPZ, 0xFFA8},
    {Op::SPMZ, 0xFFC8}, {Op::SPO, 0xFF18},  {Op::SPS, 0xFF08},   {Op::SPU, 0xFF58},
    {Op::SPBI, 0xFFE8}, {Op::SPBIN, 0xFF78}, {Op::SPBB, 0xFFD8}, {Op::SPBNB, 0xFF98},
    {Op::LOOP, 0x7008}, {Op::SPL, 0x7009},
};

// --- Operands -----------------------------------------------------------------------------------

enum class Bereich : std::uint8_t {
  Peripherie = 0, Eingang = 1, Ausgang = 2, Merker = 3, Datenbaustein = 4, Instanz = 5, Lokal = 6,
};
enum class Breite : std::uint8_t { Bit, Byte, Wort, DWort };
enum class OperandArt : std::uint8_t { Keiner, Speicher, Zeit, Zaehler, FC, FB, Konstante, Marke };

struct Operand {
  OperandArt art = OperandArt::Keiner;
  Bereich bereich = Bereich::Merker;
  Breite breite = Breite::Bit;
  bool peripherieAusgang = false;  // PA*/PQ* rather than PE*/PI*
  std::uint32_t adresse = 0;
  std::uint8_t bit = 0;
  std::string text;  // canonical text
  // constants
  std::vector<std::uint16_t> konstante;  // code words of "L <constant>"
  bool konstante32 = false;
  std::uint32_t wert = 0;
};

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

std::string Gross(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string_view Trimmen(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool ZahlLesen(std::string_view s, std::uint64_t grenze, std::uint64_t* wert, int basis = 10) {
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
    if (z >= basis) return false;
    v = v * static_cast<std::uint64_t>(basis) + static_cast<std::uint64_t>(z);
    if (v > grenze) return false;
  }
  *wert = v;
  return true;
}

// "1H2M3S4MS", "2S", "1.5S" is not accepted (STEP 7 does not either). Result in ms.
bool DauerLesen(std::string_view s, std::uint64_t* ms) {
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
    if (summe > 0xFFFFFFFFULL) return false;
    etwas = true;
  }
  *ms = summe;
  return etwas;
}

std::uint16_t Bcd(std::uint32_t v) {
  return static_cast<std::uint16_t>(((v / 100) % 10) << 8 | ((v / 10) % 10) << 4 | (v % 10));
}

void Wort32(std::vector<std::uint16_t>* w, std::uint32_t v) {
  w->push_back(static_cast<std::uint16_t>(v >> 16));
  w->push_back(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Constants of "L": the code words and the canonical text. False when `t` is no constant.
bool KonstanteLesen(std::string_view roh, Operand* o, Fehler* fehler) {
  std::string t = Gross(roh);
  o->art = OperandArt::Konstante;
  o->text = t;
  auto& w = o->konstante;
  *fehler = Fehler::FalscherOperand;
  auto mit = [&](std::string_view praefix) { return t.rfind(praefix, 0) == 0; };
  std::uint64_t v = 0;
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
  if (mit("C#")) {
    if (!ZahlLesen(t.substr(2), 999, &v)) return false;
    w = {0x3008, Bcd(static_cast<std::uint32_t>(v))};
    return true;
  }
  if (mit("S5T#") || mit("S5TIME#")) {
    std::uint16_t s5 = 0;
    if (!DauerLesen(t.substr(t.find('#') + 1), &v) || !MsZuS5Zeit(v, &s5)) return false;
    w = {0x300C, s5};
    return true;
  }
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
  if (mit("B#(")) {
    if (t.back() != ')') return false;
    std::string innen = t.substr(3, t.size() - 4);
    std::vector<std::uint32_t> bytes;
    std::size_t pos = 0;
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
  bool negativ = !z.empty() && z.front() == '-';
  std::string_view ohneVorzeichen = z;
  if (negativ || (!z.empty() && z.front() == '+')) ohneVorzeichen.remove_prefix(1);
  if (ohneVorzeichen.empty() || !std::isdigit(static_cast<unsigned char>(ohneVorzeichen[0]))) {
    return false;
  }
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
  if (!ZahlLesen(ohneVorzeichen, 0x80000000ULL, &v)) {
    *fehler = Fehler::AdresseZuGross;
    return false;
  }
  std::int64_t s = negativ ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  if (s > 0x7FFFFFFFLL) {
    *fehler = Fehler::AdresseZuGross;
    return false;
  }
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

// Memory operands, timers, counters and blocks ("E 1.2", "MW10", "T 5", "FC 3").
bool AdresseLesen(std::string_view roh, Mnemonik m, Operand* o, Fehler* fehler) {
  std::string t = Gross(roh);
  t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }),
          t.end());
  *fehler = Fehler::FalscherOperand;
  for (const BereichName& b : kBereiche) {
    std::string_view name = m == Mnemonik::Deutsch ? b.deutsch : b.englisch;
    if (t.rfind(name, 0) != 0) continue;
    std::string_view rest = std::string_view(t).substr(name.size());
    if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) continue;
    o->art = b.art;
    o->bereich = b.bereich;
    o->breite = b.breite;
    o->peripherieAusgang = b.peripherieAusgang;
    std::uint64_t adresse = 0, bit = 0;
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

bool IstMarkenName(std::string_view s) {
  if (s.empty() || s.size() > 4) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return false;
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// "P#12.3" (no area: an area-internal pointer) or "P#<area> 12.3" with the areas of an
// area-crossing pointer: P, E/I, A/Q, M, DBX, DIX, L and V (the caller's local data).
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

// --- Encoding -----------------------------------------------------------------------------------

std::uint16_t BitZweitesByte(const Operand& o, bool zweiteForm) {
  return static_cast<std::uint16_t>((static_cast<unsigned>(o.bereich) << 4) | o.bit |
                                    (zweiteForm ? 0x80 : 0));
}

// Bit logic, assignment, set/reset and edges on E/A/M bits.
bool BitOperation(Op op, const Operand& o, std::vector<std::uint16_t>* w) {
  if (o.art != OperandArt::Speicher || o.breite != Breite::Bit) return false;
  std::uint16_t erstes;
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
    case Op::Zuw: erstes = 0x41; break;
    default: return false;
  }
  *w = {static_cast<std::uint16_t>(erstes << 8 | BitZweitesByte(o, zweite)),
        static_cast<std::uint16_t>(o.adresse)};
  return true;
}

// Timer and counter operations: short form (number below 256) or long form (FB xx nnnn).
struct ZeitZaehlerCode {
  Op op;
  bool zaehler;
  std::int16_t kurz;  // first byte of the short form, -1 when there is none
  std::uint8_t lang;  // second byte of the long form after FB
};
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

bool ZeitZaehlerOperation(Op op, const Operand& o, std::vector<std::uint16_t>* w, Fehler* f) {
  bool zaehler = o.art == OperandArt::Zaehler;
  if (o.art != OperandArt::Zeit && !zaehler) return false;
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
    if (z.kurz >= 0 && o.adresse < 256) {
      *w = {static_cast<std::uint16_t>(z.kurz << 8 | o.adresse)};
    } else {
      *w = {static_cast<std::uint16_t>(0xFB00 | z.lang), static_cast<std::uint16_t>(o.adresse)};
    }
    return true;
  }
  return false;
}

// L and T on bytes, words and double words (7E xx nnnn).
bool LadenTransferieren(Op op, const Operand& o, std::vector<std::uint16_t>* w) {
  if (o.art != OperandArt::Speicher || o.breite == Breite::Bit) return false;
  bool laden = op == Op::L;
  if (o.bereich == Bereich::Peripherie && o.peripherieAusgang == laden) return false;
  unsigned art = o.breite == Breite::Byte ? 1 : o.breite == Breite::Wort ? 2 : 3;
  if (!laden) art += 4;
  *w = {static_cast<std::uint16_t>(0x7E00 | static_cast<unsigned>(o.bereich) << 4 | art),
        static_cast<std::uint16_t>(o.adresse)};
  return true;
}

std::string OpText(Op op, Mnemonik m) {
  for (const OpName& n : kOps) {
    if (n.op == op) return m == Mnemonik::Deutsch ? n.deutsch : n.englisch;
  }
  return "?";
}

}  // namespace

// --- S5TIME ---------------------------------------------------------------------------------------

std::uint32_t S5ZeitZuMs(std::uint16_t s5zeit) {
  static constexpr std::uint32_t kBasis[] = {10, 100, 1000, 10000};
  std::uint32_t wert = ((s5zeit >> 8) & 0xF) * 100 + ((s5zeit >> 4) & 0xF) * 10 + (s5zeit & 0xF);
  return wert * kBasis[(s5zeit >> 12) & 3];
}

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

// --- One line -------------------------------------------------------------------------------------

ZeilenErgebnis ZeileUebersetzen(std::string_view zeile, Mnemonik m) { return ZeileUebersetzen(zeile, m, {}); }

ZeilenErgebnis ZeileUebersetzen(std::string_view zeile, Mnemonik m, std::span<const FormalParameter> parameter) {
  ZeilenErgebnis e;
  // Comment and terminating ';' (outside of character constants).
  std::size_t ende = zeile.size();
  bool inZeichen = false;
  for (std::size_t i = 0; i < zeile.size(); ++i) {
    if (zeile[i] == '\'') inZeichen = !inZeichen;
    if (!inZeichen && zeile.substr(i, 2) == "//") {
      ende = i;
      break;
    }
  }
  std::string_view rumpf = zeile.substr(0, ende);
  std::size_t versatz = 0;  // columns cut from the left so far
  auto links = [&](std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && std::isspace(static_cast<unsigned char>(s[n]))) ++n;
    versatz += n;
    return s.substr(n);
  };
  rumpf = links(rumpf);
  while (!rumpf.empty() && std::isspace(static_cast<unsigned char>(rumpf.back()))) rumpf.remove_suffix(1);
  if (!rumpf.empty() && rumpf.back() == ';') {
    rumpf.remove_suffix(1);
    while (!rumpf.empty() && std::isspace(static_cast<unsigned char>(rumpf.back()))) {
      rumpf.remove_suffix(1);
    }
  }
  if (rumpf.empty()) {
    e.text = std::string(Trimmen(zeile));
    return e;
  }
  auto fehler = [&](Fehler f, std::size_t spalte) {
    e.fehler = f;
    e.fehlerSpalte = static_cast<int>(spalte) + 1;
    e.code.clear();
    return e;
  };

  // Label "M001:"
  std::size_t doppelpunkt = rumpf.find(':');
  if (doppelpunkt != std::string_view::npos && doppelpunkt >= 1 && doppelpunkt <= 4 &&
      rumpf.find('\'') > doppelpunkt) {
    std::string marke = Gross(Trimmen(rumpf.substr(0, doppelpunkt)));
    if (!IstMarkenName(marke)) return fehler(Fehler::FalscheMarke, versatz);
    e.marke = marke;
    versatz += doppelpunkt + 1;
    rumpf = links(rumpf.substr(doppelpunkt + 1));
    if (rumpf.empty()) return fehler(Fehler::OperandFehlt, versatz);
  }

  // Operation: up to a blank; an opening bracket belongs to it ("U(", "U (").
  std::size_t opEnde = 0;
  while (opEnde < rumpf.size() && !std::isspace(static_cast<unsigned char>(rumpf[opEnde]))) ++opEnde;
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
  if (!op) return fehler(Fehler::UnbekannteOperation, versatz);
  e.istAnweisung = true;
  e.zugriff.spalte = static_cast<int>(versatz) + 1;
  auto zugriff = [&](OperandBereich b, std::uint32_t adresse = 0, std::uint8_t bytes = 0) {
    e.zugriff = {b, adresse, bytes, static_cast<int>(b == OperandBereich::Keiner ? versatz : operandSpalte) + 1};
  };
  std::string text = e.marke.empty() ? "" : e.marke + ": ";
  text += OpText(*op, m);

  // Operations without operand.
  for (const EinfachCode& c : kEinfach) {
    if (c.op != *op) continue;
    if (!operandRoh.empty()) {
      // "O" without operand is the OR of AND terms; with one it is handled below.
      break;
    }
    e.code = {c.wort};
    zugriff(OperandBereich::Keiner);
    if (*op == Op::UKl || *op == Op::UNKl || *op == Op::OKl || *op == Op::ONKl || *op == Op::XKl ||
        *op == Op::XNKl) {
      e.klammerTiefe = 1;
    }
    if (*op == Op::KlZu) e.klammerTiefe = -1;
    e.istBausteinEnde = *op == Op::BE;
    e.text = text;
    return e;
  }
  bool hatEinfach = std::any_of(std::begin(kEinfach), std::end(kEinfach),
                                [&](const EinfachCode& c) { return c.op == *op; });
  bool wortLogik = *op == Op::UW || *op == Op::OW || *op == Op::XOW || *op == Op::UD ||
                   *op == Op::OD || *op == Op::XOD;
  if (hatEinfach) {
    std::uint64_t n = 0;
    std::uint16_t wort = 0;
    if (ZahlLesen(operandRoh, 255, &n) && SchiebeCode(*op, n, &wort)) {
      e.code = {wort};
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + std::to_string(n);
      return e;
    }
    bool schieben = SchiebeCode(*op, 0, &wort);
    return fehler(schieben ? Fehler::FalscherOperand : Fehler::OperandZuviel, operandSpalte);
  }
  if (*op == Op::ENT || *op == Op::LEAVE) return fehler(Fehler::NichtAusfuehrbar, versatz);

  // Address registers: LAR1/LAR2 (ACCU 1, P#, AR2, MD/DBD/DID/LD), TAR1/TAR2 (ACCU 1, AR2,
  // MD/DBD/DID/LD), TAR, +AR1/+AR2 (ACCU 1-L or P#).
  if (*op == Op::LAR1 || *op == Op::LAR2 || *op == Op::TAR1 || *op == Op::TAR2 || *op == Op::TAR ||
      *op == Op::PlusAR1 || *op == Op::PlusAR2) {
    const bool eins = *op == Op::LAR1 || *op == Op::TAR1 || *op == Op::PlusAR1;
    const bool laden = *op == Op::LAR1 || *op == Op::LAR2;
    const bool plus = *op == Op::PlusAR1 || *op == Op::PlusAR2;
    std::string g = Gross(operandRoh);
    g.erase(std::remove_if(g.begin(), g.end(), [](unsigned char c) { return std::isspace(c); }), g.end());
    zugriff(OperandBereich::Keiner);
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
    if (*op == Op::TAR) return fehler(Fehler::OperandZuviel, operandSpalte);
    std::uint32_t zeiger = 0;
    std::string zeigerText;
    if (g == "AR2" && (*op == Op::LAR1 || *op == Op::TAR1)) {
      e.code = {static_cast<std::uint16_t>(*op == Op::LAR1 ? 0xFE01 : 0xFE09)};
      e.text = text + " AR2";
      return e;
    }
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
    if (plus || !AdresseLesen(operandRoh, m, &o, &f) || o.art != OperandArt::Speicher || o.breite != Breite::DWort ||
        o.bereich < Bereich::Merker) {
      return fehler(Fehler::FalscherOperand, operandSpalte);
    }
    const unsigned art = (laden ? 3u : 7u) + (eins ? 0u : 8u);
    e.code = {static_cast<std::uint16_t>(0xFE00 | static_cast<unsigned>(o.bereich) << 4 | art),
              static_cast<std::uint16_t>(o.adresse)};
    static constexpr OperandBereich kB[] = {OperandBereich::Unbekannt, OperandBereich::Unbekannt,
                                            OperandBereich::Unbekannt, OperandBereich::Merker,
                                            OperandBereich::Datenbaustein, OperandBereich::Instanzbaustein,
                                            OperandBereich::Lokal};
    zugriff(kB[static_cast<unsigned>(o.bereich)], o.adresse, 4);
    e.text = text + " " + o.text;
    return e;
  }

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
    return fehler(Fehler::OperandFehlt, operandSpalte);
  }

  // Jumps take a label.
  for (const SprungCode& s : kSpruenge) {
    if (s.op != *op) continue;
    std::string ziel = Gross(operandRoh);
    if (!IstMarkenName(ziel)) return fehler(Fehler::FalscheMarke, operandSpalte);
    e.sprungZiel = ziel;
    e.code = {s.wort, 0};
    zugriff(OperandBereich::Marke);
    e.text = text + " " + ziel;
    return e;
  }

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
      std::string name = Gross(operandRoh);
      name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }),
                 name.end());
      for (const StatusBitName& sb : kStatusBits) {
        if (name != (m == Mnemonik::Deutsch ? sb.deutsch : sb.englisch)) continue;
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
      bool doppel = *op == Op::UD || *op == Op::OD || *op == Op::XOD;
      if (!KonstanteLesen(operandRoh, &o, &f)) return fehler(f, operandSpalte);
      // Word logic takes W#16# / DW#16# (or 2#) constants only.
      std::uint16_t art = o.konstante[0];
      std::uint32_t wert;
      if (!doppel && (art == 0x3007 || art == 0x3002)) {
        wert = o.konstante[1];
      } else if (doppel && (art == 0x3807 || art == 0x3802)) {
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
      if (!ZahlLesen(rest, 65535, &n) || n == 0) return fehler(Fehler::FalscherOperand, operandSpalte);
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
      const std::size_t auf = operandRoh.find('(');
      if (auf != std::string_view::npos) {
        if (operandRoh.back() != ')') return fehler(Fehler::FalscherOperand, operandSpalte + auf);
        blockRoh = Trimmen(operandRoh.substr(0, auf));
        std::string_view innen = operandRoh.substr(auf + 1, operandRoh.size() - auf - 2);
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
        if (liste.size() / 2 > 255) return fehler(Fehler::OperandZuviel, operandSpalte + auf);
      }
      const std::uint16_t sprung = static_cast<std::uint16_t>(2 + liste.size());
      const std::string listeAnzeige = listenText.empty() ? "" : " (" + listenText + ")";
      bool bedingt = *op == Op::CC;
      const std::string blockGross = Gross(blockRoh);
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
    const bool zeigerVon = *op == Op::L && g.rfind("P##", 0) == 0;
    if (g.rfind("#", 0) == 0 || zeigerVon) {
      const std::string name(Trimmen(std::string_view(g).substr(zeigerVon ? 3 : 1)));
      std::size_t index = parameter.size();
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
        zweites = static_cast<std::uint16_t>((*op == Op::L ? 0xC0 : 0xC4) + (bytes == 1 ? 1 : bytes == 2 ? 2 : 3));
      }
      if (zweites == 0) return fehler(Fehler::FalscherOperand, operandSpalte);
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
      if (!AdresseLesen(bereichText + (bereichText.size() <= 3 && (bereichText.back() == 'B' || bereichText.back() == 'W' ||
                                                                     bereichText.back() == 'D') && bereichText != "DBX" &&
                                                 bereichText != "DIX"
                                             ? "0"
                                             : "0.0"),
                        m, &ziel, &fz) ||
          ziel.art != OperandArt::Speicher) {
        return fehler(Fehler::FalscherOperand, operandSpalte);
      }
      ziel.text = ziel.text.substr(0, ziel.text.find(' '));
    }
    const bool bitOp = pruef >= 0 || schreib >= 0;
    if (bereichsuebergreifend) {
      if (bitOp != bereichText.empty()) return fehler(Fehler::FalscherOperand, operandSpalte);
    } else if (bitOp != (ziel.breite == Breite::Bit)) {
      return fehler(Fehler::FalscherOperand, operandSpalte);
    }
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
          zweites = pruef >= 0 ? static_cast<std::uint16_t>(0x10 + pruef) : static_cast<std::uint16_t>(0x20 + schreib);
        } else {
          zweites = static_cast<std::uint16_t>((bereichText == "B" ? 1 : bereichText == "W" ? 2 : 3) + (transfer ? 4 : 0));
        }
        if (ar2) zweites += 8;
        e.code = {static_cast<std::uint16_t>(0xFB00 | zweites), static_cast<std::uint16_t>(versatz)};
        zugriff(OperandBereich::Unbekannt);
        e.text = text + " " + bereichText + (bereichText.empty() ? "" : " ") + registerText.substr(1);
        if (bereichText.empty()) e.text = text + registerText;
        return e;
      }
      std::uint16_t wort;
      const unsigned bereich = static_cast<unsigned>(ziel.bereich);
      if (bitOp) {
        if (ziel.bereich == Bereich::Peripherie) return fehler(Fehler::FalscherOperand, operandSpalte);
        const unsigned hoch = pruef >= 0 ? bereich : bereich + 8;
        const unsigned tief = static_cast<unsigned>(pruef >= 0 ? pruef : schreib) + (ar2 ? 8 : 0);
        wort = static_cast<std::uint16_t>(0x7900 | hoch << 4 | tief);
      } else {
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

  bool adresse = AdresseLesen(operandRoh, m, &o, &f);
  if (!adresse && *op == Op::L) {
    Fehler fk = Fehler::FalscherOperand;
    if (KonstanteLesen(operandRoh, &o, &fk)) {
      e.code = o.konstante;
      zugriff(OperandBereich::Konstante);
      e.text = text + " " + o.text;
      return e;
    }
    if (fk != Fehler::FalscherOperand) f = fk;
  }
  if (!adresse) return fehler(f, operandSpalte);
  std::vector<std::uint16_t> w;
  Fehler fz = Fehler::FalscherOperand;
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
      OperandBereich b = o.peripherieAusgang ? OperandBereich::PeripherieAusgang
                                             : kBereich[static_cast<unsigned>(o.bereich)];
      static constexpr std::uint8_t kBytes[] = {0, 1, 2, 4};
      zugriff(b, o.adresse, kBytes[static_cast<unsigned>(o.breite)]);
    }
    e.text = text + " " + o.text;
    return e;
  }
  return fehler(fz, operandSpalte);
}

// --- Whole sources ------------------------------------------------------------------------------

namespace {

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
  std::uint32_t byte = 0;
  std::uint8_t bit = 0;
  std::uint32_t bytes = 0;
};

// Initial values: TRUE/FALSE, decimal numbers, B#16#, W#16#, DW#16#, 16#.
bool DbWertLesen(std::string_view roh, std::int64_t* wert) {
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

struct OffeneZeile {
  int zeile;
  ZeilenErgebnis ergebnis;
  std::size_t wort;  // word offset of the statement in the block
};

}  // namespace

QuellErgebnis QuelleUebersetzen(std::string_view quelle, Mnemonik m) {
  QuellErgebnis r;
  enum class Zustand { Aussen, Kopf, Temp, Parameter, Rumpf, DbKopf, DbStruktur, DbWerte } zustand = Zustand::Aussen;
  std::vector<DbGlied> glieder;
  std::uint32_t dbByte = 0;  // next free byte of a data block's structure
  int dbBit = -1;            // last bit used in the byte before dbByte, -1 none
  // Places a member of `bytes` bytes (0: a bit) of a data block's structure.
  auto platzieren = [&](std::uint32_t bytes, std::uint32_t anzahl) {
    DbGlied g;
    if (bytes == 0 && anzahl == 1) {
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
  int klammer = 0;
  int kopfZeile = 0;
  auto fehler = [&](int zeile, int spalte, Fehler f) { r.fehler.push_back({zeile, spalte, f}); };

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
      std::size_t ziel = k + 1;
      while (ziel < zeilen.size() && zeilen[ziel].ergebnis.marke != e.sprungZiel) ++ziel;
      bool gut = ziel < zeilen.size() && ziel - k - 1 <= 255;
      for (std::size_t j = k + 1; gut && j < ziel; ++j) gut = zeilen[j].ergebnis.code[0] == 0x700B;
      if (!gut) fehler(zeilen[k].zeile, 0, Fehler::FalscheSprungliste);
    }
    if (klammer != 0) fehler(endZeile, 0, Fehler::Klammerfehler);
    if (zeilen.empty() || !zeilen.back().ergebnis.istBausteinEnde) b.code.push_back(0x6500);
    r.bausteine.push_back(b);
  };

  std::size_t pos = 0;
  while (pos <= quelle.size()) {
    std::size_t nl = quelle.find('\n', pos);
    std::string_view zeile =
        quelle.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? quelle.size() + 1 : nl + 1;
    ++zeilenNr;
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    std::string_view t = Trimmen(zeile);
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
        g.name = std::string(Trimmen(std::string_view(gz).substr(0, dp)));
        glieder.push_back(g);
        if (!wertText.empty()) {
          std::int64_t wert = 0;
          if (!DbWertLesen(wertText, &wert)) {
            fehler(zeilenNr, 1, Fehler::FalscherOperand);
            continue;
          }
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
          for (const DbGlied& g : glieder) {
            if (g.name == name) ziel = &g;
          }
        }
        if (ziel == nullptr || !DbWertLesen(std::string_view(z).substr(gleich + 2), &wert)) {
          fehler(zeilenNr, 1, Fehler::FalscherOperand);
          continue;
        }
        DbWertSchreiben(&b.daten, *ziel, wert);
      }
      continue;
    }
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
        std::uint32_t groesse = b.lokaldaten + VariablenGroesse(t);
        b.lokaldaten = static_cast<std::uint16_t>(std::min<std::uint32_t>(groesse, 65535));
      }
      continue;
    }
    // Body.
    if (beginnt("NETWORK") || beginnt("TITLE")) continue;
    ZeilenErgebnis e = ZeileUebersetzen(zeile, m, b.parameter);
    if (e.fehler != Fehler::Keiner) {
      fehler(zeilenNr, e.fehlerSpalte, e.fehler);
      continue;
    }
    if (!e.istAnweisung) continue;
    klammer += e.klammerTiefe;
    if (klammer < 0 || klammer > 7) {
      fehler(zeilenNr, 1, Fehler::Klammerfehler);
      klammer = std::max(klammer, 0);
    }
    std::size_t wort = zeilen.empty() ? 0 : zeilen.back().wort + zeilen.back().ergebnis.code.size();
    zeilen.push_back({zeilenNr, std::move(e), wort});
  }
  if (zustand != Zustand::Aussen) fehler(kopfZeile, 1, Fehler::Bausteinrahmen);
  if (r.bausteine.empty() && r.fehler.empty()) fehler(1, 1, Fehler::Bausteinrahmen);
  return r;
}

}  // namespace platform::stlcomp
