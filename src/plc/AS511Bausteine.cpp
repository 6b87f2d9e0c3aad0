/*
 * Reads the controller's block address lists into one process-wide table and uses it to name the
 * block that contains, or starts exactly at, a controller address. The decoders for interrupt
 * stack entries, control bits and the block stack build on those lookups and append readable lines
 * to a caller's text. The shared table and the status-text callback sit behind a single mutex, and
 * readers work on a copy. Each overload without a table or CPU argument takes that copy and the
 * current CPU kind, so names are only found once AS511_BausteinListenLesen has filled the table.
 */
#include "AS511Bausteine.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungIntern.h"

namespace plc {

using platform::AS511CpuArt;
using platform::kAS511ListenLaenge;
using intern::Format;
using intern::Sanduhr;

namespace {

// Numbers of language texts, passed to core::SprachText and core::SprachTextF for headings and
// formatted lines.
constexpr int kTextUStack = 1698;
constexpr int kTextBefehl = 1699;
constexpr int kTextBaustein = 1700;
constexpr int kTextSchritt = 1701;
constexpr int kTextBStackZeiger = 1702;
constexpr int kTextDatenbaustein = 1703;
constexpr int kTextAkku12 = 1704;
constexpr int kTextAnzeigen = 1705;
constexpr int kTextUrsachen = 1706;
constexpr int kTextSchrittLang = 1707;
constexpr int kTextBStackZeigerLang = 1708;
constexpr int kTextDatenbausteinAdresse = 1709;
constexpr int kTextStatuswort = 1710;
constexpr int kTextStatuswortE2 = 1711;
constexpr int kTextAkku12Lang = 1712;
constexpr int kTextAkku34Lang = 1713;
constexpr int kTextRegister = 1714;
constexpr int kTextSteuerbits = 1715;
constexpr int kTextBitsGesetzt = 1716;
constexpr int kTextKeinBit = 1717;
constexpr int kTextListenLesen = 1718;
constexpr int kTextBStack = 1719;
constexpr int kTextBStackKopf = 1720;

using L = AS511BausteinAdressen;

// One mutex guards both the block address table and the status-text callback.
struct Gemeinsam {
  std::mutex sperre;  // guards adressen and anzeige
  AS511BausteinAdressen adressen;
  std::function<void(const std::string&)> anzeige;
};
// A function-local static is created once, on the first call, and that creation is thread-safe in
// C++, so every caller shares the same instance.
Gemeinsam& G() {
  static Gemeinsam g;
  return g;
}

// The lists in the order naming searches them.
constexpr L::Liste kSuchReihenfolge[] = {L::DB, L::OB, L::PB, L::SB, L::FB, L::DX, L::FX};

// Paragraph CPUs keep their list entries in 16-byte units, so a byte address is divided down and
// truncated: 0x1234 becomes 0x123. Other CPUs use the address as it is.
std::uint32_t InListenEinheit(const AS511CpuArt& cpu, std::uint32_t adresse) {
  return cpu.paragraphen ? adresse / 16 : adresse;
}

// The containing block and its start (in list units).
bool Enthaltend(const L& a, const AS511CpuArt& cpu, std::uint32_t adresse, std::uint8_t* typ,
                std::uint16_t* nummer, std::uint32_t* start) {
  // Finds the highest nonzero list start that is not above the address, across all lists, and
  // treats the list index as the block number. If DB1 starts at 0x100 and OB1 at 0x180, address
  // 0x1A0 gives OB1 with start 0x180. Index 0 is never considered here. When nothing is found,
  // typ, nummer and start stay untouched.
  const std::uint32_t x = InListenEinheit(cpu, adresse);
  bool gefunden = false;
  std::uint32_t bester = 0;
  for (L::Liste l : kSuchReihenfolge) {
    // A list whose count is 0 is skipped even if it holds entries.
    if (a.anzahl[l] == 0) continue;
    const auto& liste = a.listen[l];
    // A list ends at its first 0xFFFF entry, or at kAS511ListenLaenge if there is none.
    for (std::size_t k = 1; k < kAS511ListenLaenge && liste[k] != 0xFFFF; ++k) {
      const std::uint32_t s = liste[k];
      // A zero entry stands for no block. A start only replaces the best one if it is strictly
      // higher, so on equal starts the first list in kSuchReihenfolge wins.
      if (s == 0 || s > x || (gefunden && s <= bester)) continue;
      gefunden = true;
      bester = s;
      *typ = L::Typ(l);
      *nummer = static_cast<std::uint16_t>(k);
    }
  }
  if (gefunden && start != nullptr) *start = bester;
  return gefunden;
}

// Gives the S5 block name when found and the caller's fallback ("?" or "-") otherwise.
std::string Name(bool gefunden, std::uint8_t typ, std::uint16_t nummer, const char* sonst) {
  return gefunden ? AS511_BausteinName(typ, nummer) : sonst;
}

// The names of the set bits from bit 7 down, each followed by a blank; empty names and "---"
// are left out. `anzahl` counts the names written.
std::string Bits(std::uint8_t wert, const std::array<const char*, 8>& namen, int* anzahl = nullptr) {
  // The name tables hold bit 7 at index 0. With kZ, the value 0x81 gives "ANZ1 ERAB ".
  std::string r;
  for (int bit = 7; bit >= 0; --bit) {
    if ((wert >> bit & 1) == 0) continue;
    const std::string n = namen[7 - bit];
    if (n.empty() || n == "---") continue;
    r += n + " ";
    if (anzahl != nullptr) ++*anzahl;
  }
  return r;
}

// Appends z and then a newline.
void Zeile(std::string& text, const std::string& z) { text += z + "\n"; }

using Namen = std::array<const char*, 8>;
// Each of these tables is read by Bits, index 0 naming bit 7.
constexpr Namen kZ = {"ANZ1", "ANZ0", "OVFL", "CARRY", "ODER", "STATUS", "VKE", "ERAB"};
// Cause-byte names for entries of layout A, B and C. For layout C, the A table is used instead
// when the CPU has einheit2.
constexpr Namen kXA = {"STOPS", "---", "SUF", "TRAF", "NNN", "STS", "STUEB", "---"};
constexpr Namen kYA = {"NAU", "QVZ", "---", "ZYK", "SYS-FE", "PEU", "BAU", "ASPFA"};
constexpr Namen kXB = {"NAU", "PEU", "BAU", "MPSTP", "ZYK", "QVZ", "ADF", "STP"};
constexpr Namen kYB = {"BCF", "S-6", "LZF", "REG", "STUEB", "STUEU", "WECXK", "DOPP"};
constexpr Namen kXC = {"", "KB", "KDB", "STS", "TRAF", "SUF", "STUEB", "STUEU"};
constexpr Namen kYC = {"", "", "QVZ", "ADF", "NAU", "ZYK", "STOP", ""};

// Control bits of CPUs with word size 2: bytes 0 to 5.
constexpr Namen kSteuerWort[6] = {
    {"---", "PBSSCH", "BSTSCH", "SCHTAE", "ADRBAU", "SPABBR", "NAUAS", "QUITT"},
    {"---", "---", "---", "REMAN", "---", "---", "---", "---"},
    {"STOZUS", "STOANZ", "NEUSTA", "---", "BATPUF", "---", "BARB", "BARBEND"},
    {"---", "UAFEHL", "MAFEHL", "EOVH", "---", "AF", "----", "---"},
    {"ASPNEP", "ASPNRA", "KOPFNI", "PROEND", "ASPNEEP", "PADRFE", "ASPLUE", "RAMADFE"},
    {"KEINAS", "SYNFEH", "NINEU", "---", "---", "---", "SUMF", "URLAD"}};
// Byte-addressed CPUs and paragraph CPUs of variant 5: bytes 0 to 7.
constexpr Namen kSteuerByte[8] = {
    {">>STP<<", "STP-6", "FE-STP", "BARBEND", "PG-STP", "STP-SCH", "STP-BEF", "MP-STP"},
    {">>ANL<<", "ANL-6", "NEUSTA", "MWA", "AWA", "ANL-2", "NEUZU", "MWA-ZUL"},
    {">>RUN<<", "RUN-6", "EINPROZ", "BARB", "OB1GEL", "FB0GEL", "OBPROZA", "OBWECKA"},
    {"32KWRAM", "16KWRAM", "8KWRAM", "EPROM", "KM-AUS", "KM-EIN", "DIG-EIN", "DIG-AUS"},
    {"URGELOE", "URL-IA", "STP-VER", "ANL-ABB", "UA-PG", "UA-SYS", "UA-PRFE", "UA-SCH"},
    {"DX0-FE", "FE-22", "MOD-FE", "RAM-FE", "DB0-FE", "DB1-FE", "DB2-FE", "KOR-FE"},
    {"NAU", "PEU", "BAU", "STUE-FE", "ZYK", "QVZ", "ADF", "WECK-FE"},
    {"BCF", "FE-6", "FE-5", "FE-4", "FE-3", "LZF", "REG-FE", "DOPP-FE"}};

// Other paragraph CPUs: 25 bytes, names given from bit 7 down here as well ("" = no name).
constexpr std::size_t kSteuerParagraphBytes = 25;
// Returned by value for each byte. For bytes not listed, every name is empty, so their set bits
// are neither printed nor counted.
Namen SteuerParagraph(std::size_t byte) {
  switch (byte) {
    case 1: return {"155U", "", "", "MEHRP", "", "BATT", "GEP", "EOVH"};
    case 3: return {"", "", "SYNCR", "", "", "", "", ""};
    case 10: return {"", "", "", "", "UANL", "", "", "AFEL"};
    case 11: return {"USYS", "UPROG", "BEARBE", "STOPS", "STS", "STP", "HALT", "PGSTP"};
    case 12: return {"MSEG", "ANEG", "AWEG", "URLER", "WIEZU", "NEUZU", "URLDF", "WIEDF"};
    case 13: return {"", "", "", "", "", "", "", "NEUDF"};
    case 17: return {"MODUN", "BGRUN", "BSTEF", "BSTKF", "", "", "PARIN", "QVZIN"};
    case 18: return {"QVZNIO", "", "", "FMODE", "UAFEHL", "SRAMF", "SEPRF", "DB0UN"};
    case 19: return {"FEDBX", "", "", "WEFES", "FDX0", "FDB1", "KDX0", "KDB1"};
    default: return {"", "", "", "", "", "", "", ""};
  }
}

// Names from bit 0 up (the order these CPUs list them in).
std::string BitsAufwaerts(std::uint8_t wert, const Namen& namen, int* anzahl) {
  // The table orientation is the same as in Bits (index 7 - bit), but the output runs from bit 0
  // up. Byte 11 with value 0x03 gives "PGSTP HALT ". anzahl must point somewhere, because it is
  // incremented without a check.
  std::string r;
  for (int bit = 0; bit <= 7; ++bit) {
    const std::string n = namen[7 - bit];
    if ((wert >> bit & 1) == 0 || n.empty()) continue;
    r += n + " ";
    ++*anzahl;
  }
  return r;
}

}  // namespace

// Maps a list index to its S5 type code. Any index outside 0..kListen-1 gives 0.
std::uint8_t AS511BausteinAdressen::Typ(int liste) {
  static constexpr std::uint8_t kTypen[kListen] = {kS5DB, kS5OB, kS5PB, kS5FB, kS5FX, kS5DX, kS5SB};
  return liste >= 0 && liste < kListen ? kTypen[liste] : 0;
}

// Writes the name without a blank, for example "DB10". Any type code not listed gives "".
std::string AS511_BausteinName(std::uint8_t typ, std::uint16_t nummer) {
  const char* vorsatz = nullptr;
  switch (typ) {
    case kS5DB: vorsatz = "DB"; break;
    case kS5SB: vorsatz = "SB"; break;
    case kS5PB: vorsatz = "PB"; break;
    case kS5FX: vorsatz = "FX"; break;
    case kS5FB: vorsatz = "FB"; break;
    case kS5DX: vorsatz = "DX"; break;
    case kS5OB: vorsatz = "OB"; break;
    default: return "";
  }
  return vorsatz + std::to_string(nummer);
}

// The copy is made while the lock is still held, so a concurrent AS511_BausteinAdressenSetzen
// cannot tear it.
AS511BausteinAdressen AS511_BausteinAdressen() {
  std::lock_guard<std::mutex> l(G().sperre);
  return G().adressen;
}

// Replaces the whole table at once.
void AS511_BausteinAdressenSetzen(const AS511BausteinAdressen& a) {
  std::lock_guard<std::mutex> l(G().sperre);
  G().adressen = a;
}

// The callback may be empty; AS511_BausteinListenLesen then shows nothing.
void AS511StatusTextSetzen(std::function<void(const std::string&)> anzeige) {
  std::lock_guard<std::mutex> l(G().sperre);
  G().anzeige = std::move(anzeige);
}

// Copies the callback under the lock and calls it after the lock is released, so the callback can
// use this module's lock-taking functions without deadlocking. If AS511_StatusJobLaeuft reports a
// job, iAS511_StatusVarBeenden is called before any list is read.
bool AS511_BausteinListenLesen(const std::string* datei) {
  Sanduhr sanduhr;
  std::function<void(const std::string&)> anzeige;
  {
    std::lock_guard<std::mutex> l(G().sperre);
    anzeige = G().anzeige;
  }
  if (anzeige) anzeige(core::SprachText(kTextListenLesen));
  if (platform::AS511_StatusJobLaeuft()) platform::iAS511_StatusVarBeenden();

  // Counts in the order of the system data: DB, SB, PB, FB, OB, FX, DX.
  const platform::AS511Systemdaten sys = platform::AS511_AGParameter();
  constexpr L::Liste kSystemReihenfolge[] = {L::DB, L::SB, L::PB, L::FB, L::OB, L::FX, L::DX};
  // Every list starts empty, so that no list of an earlier controller is left behind.
  auto neu = std::make_unique<AS511BausteinAdressen>();
  for (std::size_t k = 0; k < std::size(kSystemReihenfolge); ++k) {
    // The count words sit at system data offsets 44, 46, ... 56, in kSystemReihenfolge: DB at 44
    // and DX at 56.
    neu->anzahl[kSystemReihenfolge[k]] = sys.Wort(44 + 2 * k);
  }
  bool ok = true;
  for (L::Liste l : kSystemReihenfolge) {
    // FX and DX are only read when their count is nonzero; every other list is read in any case.
    if ((l == L::FX || l == L::DX) && neu->anzahl[l] == 0) continue;
    std::uint16_t n = 0;
    // The first failed read stops the loop, leaving the lists after it as they started. The
    // returned entry count n is not used.
    if (!platform::iAS511_bBausteinListeLesen(L::Typ(l), neu->listen[l], &n)) {
      ok = false;
      break;
    }
  }
  // Stored even after a failure, so a partly read table becomes the current one.
  AS511_BausteinAdressenSetzen(*neu);
  // The file is only written after a complete read and only when a path is given.
  if (!ok || datei == nullptr) return ok;
  // Every list is written whole, in system order, each word low byte first (0x1234 becomes 0x34,
  // 0x12). The bytes are appended to the file, and the result reports whether the flush succeeded.
  std::string bytes;
  bytes.reserve(std::size(kSystemReihenfolge) * 2 * kAS511ListenLaenge);
  for (L::Liste l : kSystemReihenfolge) {
    for (std::uint16_t w : neu->listen[l]) {
      bytes.push_back(static_cast<char>(w & 0xFF));
      bytes.push_back(static_cast<char>(w >> 8));
    }
  }
  std::ofstream f(*datei, std::ios::binary | std::ios::app);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f.flush());
}

// Looks up the block that contains the address, using the given table and CPU kind.
bool AS511_BausteinZuAdresse(const AS511BausteinAdressen& a, const AS511CpuArt& cpu, std::uint32_t adresse,
                             std::uint8_t* typ, std::uint16_t* nummer) {
  return Enthaltend(a, cpu, adresse, typ, nummer, nullptr);
}

// Searches a copy of the shared table, so a concurrent update cannot change it during the search.
bool AS511_BausteinZuAdresse(std::uint32_t adresse, std::uint8_t* typ, std::uint16_t* nummer) {
  const auto a = std::make_unique<AS511BausteinAdressen>(AS511_BausteinAdressen());
  return AS511_BausteinZuAdresse(*a, platform::AS511_CpuArt(), adresse, typ, nummer);
}

// Needs an exact match with a list entry. On paragraph CPUs the address must be a multiple of 16:
// 0x1230 is matched against 0x123, while 0x1234 fails. Unlike Enthaltend, this scan starts at
// index 0, ignores the counts and returns the first hit in kSuchReihenfolge. Address 0 never
// matches.
bool AS511_BausteinStartSuchen(const AS511BausteinAdressen& a, const AS511CpuArt& cpu, std::uint32_t adresse,
                               std::uint8_t* typ, std::uint16_t* nummer) {
  if (cpu.paragraphen && adresse % 16 != 0) return false;
  const std::uint32_t x = InListenEinheit(cpu, adresse);
  if (x == 0) return false;
  for (L::Liste l : kSuchReihenfolge) {
    const auto& liste = a.listen[l];
    for (std::size_t k = 0; k < kAS511ListenLaenge && liste[k] != 0xFFFF; ++k) {
      if (liste[k] != x) continue;
      *typ = L::Typ(l);
      *nummer = static_cast<std::uint16_t>(k);
      return true;
    }
  }
  return false;
}

// Same search, run on a copy of the shared table with the current CPU kind.
bool AS511_BausteinStartSuchen(std::uint32_t adresse, std::uint8_t* typ, std::uint16_t* nummer) {
  const auto a = std::make_unique<AS511BausteinAdressen>(AS511_BausteinAdressen());
  return AS511_BausteinStartSuchen(*a, platform::AS511_CpuArt(), adresse, typ, nummer);
}

// ---- Interrupt stack ---------------------------------------------------------------------------

std::optional<AS511UStack> AS511_UStackAuswerten(std::span<const std::uint8_t> uStack, int tiefe,
                                                 const AS511BausteinAdressen& a, const AS511CpuArt& cpu) {
  // Entry size depends on the CPU: layout A (word size 2 without einheit2) uses 24 bytes, layout B
  // (no paragraphs) 54 and layout C 72. Depth 1 is the first entry, so layout B at depth 2 reads
  // bytes 54..107 and needs at least 108 bytes.
  AS511UStack u;
  std::size_t laenge = 0;
  if (cpu.wortgroesse == 2 && !cpu.einheit2) {
    u.layout = 'A';
    laenge = 24;
  } else if (!cpu.paragraphen) {
    u.layout = 'B';
    laenge = 54;
  } else {
    u.layout = 'C';
    laenge = 72;
  }
  // Returns nullopt for a depth below 1 or a span too short for the whole entry.
  if (tiefe < 1) return std::nullopt;
  const std::size_t anfang = static_cast<std::size_t>(tiefe - 1) * laenge;
  if (anfang + laenge > uStack.size()) return std::nullopt;
  std::copy_n(uStack.begin() + static_cast<std::ptrdiff_t>(anfang), laenge, u.eintrag.begin());
  u.einheit2 = cpu.einheit2;

  std::uint32_t db = 0;
  switch (u.layout) {
    case 'A':
      u.schritt = u.W(16);
      db = u.W(12);
      break;
    case 'B':
      u.schritt = u.W(44);
      db = u.W(46);
      break;
    default:
      // Layout C builds a 32-bit step address high word first, from words 18/16 with einheit2 or
      // 14/12 without. Word 66 holds the data block in 16-byte units and is scaled to a byte
      // address.
      u.schritt = cpu.einheit2 ? (std::uint32_t{u.W(18)} << 16 | u.W(16)) : (std::uint32_t{u.W(14)} << 16 | u.W(12));
      db = std::uint32_t{u.W(66)} * 16;
      break;
  }
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
  std::uint32_t start = 0;
  // start comes back in list units, which are 16-byte units on paragraph CPUs.
  const bool baustein = Enthaltend(a, cpu, u.schritt, &typ, &nummer, &start);
  u.baustein = Name(baustein, typ, nummer, "?");
  if (baustein) {
    switch (u.layout) {
      // The offset is counted in words for A (a word size of 0 counts as 1) and in list units for
      // B. C scales the start back to bytes: step 0x12345 with start 0x1230 gives 0x45.
      case 'A': u.versatz = (u.schritt - start) / static_cast<std::uint32_t>(cpu.wortgroesse > 0 ? cpu.wortgroesse : 1); break;
      case 'B': u.versatz = u.schritt - start; break;
      default: u.versatz = u.schritt - start * 16; break;
    }
  }
  // typ and nummer are reused here. When no block is found, Name ignores their stale values and
  // uses the fallback.
  const bool datenbaustein = Enthaltend(a, cpu, db, &typ, &nummer, nullptr);
  u.datenbaustein = Name(datenbaustein, typ, nummer, u.layout == 'C' ? "-" : "?");
  return u;
}

std::optional<AS511UStack> AS511_UStackAuswerten(std::span<const std::uint8_t> uStack, int tiefe) {
  const auto a = std::make_unique<AS511BausteinAdressen>(AS511_BausteinAdressen());
  return AS511_UStackAuswerten(uStack, tiefe, *a, platform::AS511_CpuArt());
}

// Appends the decoded entry. Bytes 0 and 1 are the cause bytes; the condition byte sits at 3, 43
// or 65 depending on the layout. In layout C with einheit2, the status word comes from word 44,
// and the UAMK/UALW and second accumulator lines are left out.
void AS511_UStackText(const AS511UStack& u, std::string& text) {
  using core::SprachText;
  using core::SprachTextF;
  auto w = [&](std::size_t k) { return u.W(k); };
  Zeile(text, "******* " + SprachText(kTextUStack) + " *******");
  Zeile(text, "");
  const std::uint8_t x = u.eintrag[0], y = u.eintrag[1];
  std::uint8_t z = 0;
  switch (u.layout) {
    case 'A':
      z = u.eintrag[3];
      Zeile(text, SprachTextF(kTextBefehl, w(18)));
      Zeile(text, SprachTextF(kTextBaustein, u.baustein));
      Zeile(text, SprachTextF(kTextSchritt, u.schritt, u.versatz));
      Zeile(text, SprachTextF(kTextBStackZeiger, w(14)));
      Zeile(text, SprachTextF(kTextDatenbaustein, u.datenbaustein));
      Zeile(text, "");
      Zeile(text, SprachTextF(kTextAkku12, w(22), w(20)));
      Zeile(text, "");
      Zeile(text, "");
      Zeile(text, SprachText(kTextAnzeigen) + " " + Bits(z, kZ));
      Zeile(text, "");
      Zeile(text, SprachText(kTextUrsachen) + " " + Bits(x, kXA) + Bits(y, kYA));
      return;
    case 'B':
      z = u.eintrag[43];
      Zeile(text, SprachTextF(kTextBefehl, w(52)));
      Zeile(text, SprachTextF(kTextBaustein, u.baustein));
      Zeile(text, SprachTextF(kTextSchritt, u.schritt, u.versatz));
      Zeile(text, SprachTextF(kTextBStackZeiger, w(48)));
      Zeile(text, SprachTextF(kTextDatenbausteinAdresse, u.datenbaustein, w(46), w(24)));
      Zeile(text, SprachTextF(kTextStatuswort, w(50)));
      Zeile(text, SprachTextF(kTextRegister, w(22), w(4), w(2)));
      Zeile(text, "");
      Zeile(text, SprachTextF(kTextAkku12Lang, w(36), w(34), w(40), w(38)));
      Zeile(text, SprachTextF(kTextAkku34Lang, w(28), w(26), w(32), w(30)));
      Zeile(text, "");
      Zeile(text, SprachText(kTextAnzeigen) + " " + Bits(z, kZ));
      Zeile(text, "");
      Zeile(text, SprachText(kTextUrsachen) + " " + Bits(x, kXB) + Bits(y, kYB));
      return;
    default:
      z = u.eintrag[65];
      Zeile(text, SprachTextF(kTextBefehl, w(70)));
      Zeile(text, SprachTextF(kTextBaustein, u.baustein));
      Zeile(text, SprachTextF(kTextSchrittLang, u.schritt, u.versatz));
      Zeile(text, SprachTextF(kTextBStackZeigerLang, std::uint32_t{w(68)} + 0xE0000u));
      Zeile(text, SprachTextF(kTextDatenbausteinAdresse, u.datenbaustein, std::uint32_t{w(66)} * 16, w(46)));
      if (!u.einheit2) {
        Zeile(text, SprachTextF(kTextStatuswort, w(24)));
        Zeile(text, Format("UAMK: %04X %04X  UALW: %04X %04X", unsigned{w(10)}, unsigned{w(8)}, unsigned{w(6)},
                           unsigned{w(4)}));
      } else {
        Zeile(text, SprachTextF(kTextStatuswortE2, w(44)));
      }
      Zeile(text, "");
      Zeile(text, SprachTextF(kTextAkku12Lang, w(58), w(56), w(62), w(60)));
      if (!u.einheit2) Zeile(text, SprachTextF(kTextAkku34Lang, w(50), w(48), w(54), w(52)));
      Zeile(text, "");
      Zeile(text, SprachText(kTextAnzeigen) + " " + Bits(z, kZ));
      Zeile(text, "");
      Zeile(text, SprachText(kTextUrsachen) + " " + Bits(x, u.einheit2 ? kXA : kXC) + Bits(y, kYC));
      return;
  }
}

// ---- Control bits ----------------------------------------------------------------------------

bool AS511_SteuerbitsText(std::span<const std::uint8_t> status, const AS511CpuArt& cpu, std::string& text) {
  // Bytes beyond the span read as 0, so a short status gives no names for them instead of reading
  // past the end.
  auto byte = [&](std::size_t k) -> std::uint8_t { return k < status.size() ? status[k] : 0; };
  const std::string sterne(24, '*');
  Zeile(text, sterne);
  Zeile(text, core::SprachText(kTextSteuerbits));
  Zeile(text, sterne);
  Zeile(text, "");
  // CPUs whose word size is not 2 get the heading a second time.
  if (cpu.wortgroesse != 2) {
    Zeile(text, "");
    Zeile(text, core::SprachText(kTextSteuerbits));
    Zeile(text, "");
  }
  int gesetzt = 0;
  bool stop = false;
  // Skips lines of two characters or fewer. A byte with no named bit gives "" or "@", which is
  // dropped, while paragraph byte 0 always prints because of its "@EINP 150U " prefix.
  auto zeile = [&](const std::string& z) {
    if (z.size() > 2) Zeile(text, z);
  };
  // Three table sets are used: word size 2 uses six bytes, non-paragraph CPUs or paragraph variant
  // 5 use eight bytes, and all other paragraph CPUs use 25 bytes listed from bit 0 up. The stop
  // result is byte 2 bit 6 for the first set and byte 0 bit 7 for non-paragraph byte CPUs.
  // Otherwise it stays false.
  if (cpu.wortgroesse == 2) {
    for (std::size_t k = 0; k < std::size(kSteuerWort); ++k) zeile(Bits(byte(k), kSteuerWort[k], &gesetzt));
    stop = (byte(2) & 0x40) != 0;
  } else if (!cpu.paragraphen || (cpu.variante & 0x0F) == 5) {
    for (std::size_t k = 0; k < std::size(kSteuerByte); ++k) zeile("@" + Bits(byte(k), kSteuerByte[k], &gesetzt));
    stop = !cpu.paragraphen && (byte(0) & 0x80) != 0;
  } else {
    for (std::size_t k = 0; k < kSteuerParagraphBytes; ++k) {
      zeile((k == 0 ? "@EINP 150U " : "@") + BitsAufwaerts(byte(k), SteuerParagraph(k), &gesetzt));
    }
  }
  Zeile(text, "");
  // gesetzt counts only bits that have a printed name.
  Zeile(text, gesetzt > 0 ? core::SprachTextF(kTextBitsGesetzt, gesetzt) : core::SprachText(kTextKeinBit));
  Zeile(text, "");
  return stop;
}

bool AS511_SteuerbitsText(std::span<const std::uint8_t> status, std::string& text) {
  return AS511_SteuerbitsText(status, platform::AS511_CpuArt(), text);
}

// ---- Block stack -------------------------------------------------------------------------------

void AS511_BStackText(std::span<const std::uint8_t> bStack, const AS511BausteinAdressen& a, const AS511CpuArt& cpu,
                      std::string& text) {
  // The length is rounded down to even, and for word size 2 without einheit2 the last four bytes
  // are dropped. Anything below four bytes writes nothing, not even the heading.
  std::size_t laenge = bStack.size() & ~std::size_t{1};
  if (cpu.wortgroesse == 2 && !cpu.einheit2) laenge = laenge >= 4 ? laenge - 4 : 0;
  if (laenge < 4) return;
  // Entries are 4 bytes without paragraphs, 6 with paragraphs, and 10 with paragraphs and
  // einheit2. Words are read high byte first: 0x12 0x34 gives 0x1234.
  const std::size_t eintrag = !cpu.paragraphen ? 4 : (cpu.einheit2 ? 10 : 6);
  auto w = [&](std::size_t k) { return static_cast<std::uint32_t>(bStack[k] << 8 | bStack[k + 1]); };
  const std::string sterne(14, '*');
  Zeile(text, sterne);
  Zeile(text, core::SprachText(kTextBStack));
  Zeile(text, sterne);
  Zeile(text, "");
  Zeile(text, core::SprachText(kTextBStackKopf));
  // On these CPUs the return address must be an exact block start; elsewhere the block containing
  // it is named.
  const bool exakt = cpu.wortgroesse == 2 && (cpu.variante & 0xFF) != 4;
  // Stops at the first entry whose return address names no block, so later entries are not
  // printed.
  for (std::size_t p = 0; p + eintrag <= laenge; p += eintrag) {
    std::uint32_t db = 0, rueck = 0;
    switch (eintrag) {
      case 4:
        db = w(p);
        rueck = w(p + 2);
        break;
      case 6:
        // The data block word is in 16-byte units: 0x0123 becomes 0x1230. The return address is 32
        // bits, high word first.
        db = w(p) * 16;
        rueck = w(p + 2) << 16 | w(p + 4);
        break;
      default:
        // In 10-byte entries only the first eight bytes are read: return address, then data block
        // address.
        rueck = w(p) << 16 | w(p + 2);
        db = w(p + 4) << 16 | w(p + 6);
        break;
    }
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    const bool baustein = exakt ? AS511_BausteinStartSuchen(a, cpu, rueck, &typ, &nummer)
                                : Enthaltend(a, cpu, rueck, &typ, &nummer, nullptr);
    if (!baustein) break;
    const std::string name = AS511_BausteinName(typ, nummer);
    // A data block is only named if a DB or DX starts exactly at the address; otherwise "-" is
    // shown.
    const bool datenbaustein =
        AS511_BausteinStartSuchen(a, cpu, db, &typ, &nummer) && (typ == kS5DB || typ == kS5DX);
    Zeile(text, "  " + name + std::string(12, ' ') + Name(datenbaustein, typ, nummer, "-"));
  }
}

// Decodes the block stack with a copy of the shared table and the current CPU kind.
void AS511_BStackText(std::span<const std::uint8_t> bStack, std::string& text) {
  const auto a = std::make_unique<AS511BausteinAdressen>(AS511_BausteinAdressen());
  AS511_BStackText(bStack, *a, platform::AS511_CpuArt(), text);
}

}  // namespace plc
