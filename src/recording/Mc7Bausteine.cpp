/*
 * Reads, checks, patches and writes MC7 blocks held as byte vectors, and builds the MC7
 * instruction words that get spliced into them. Each in-memory patch keeps the big-endian header
 * fields consistent: the block number at offset 6, the load length at 8 and the code length at 34.
 * Each patch ends by recomputing the checksum, because the checksum covers the bytes just changed.
 * The file wrappers read a block under a size cap, run one in-memory patch and rewrite the file
 * only when it succeeds. The code generators collect 16-bit words that Mc7Code::BigEndian turns
 * into bytes, which fill the main template's placeholders. Controller helpers upload OB1 to look
 * for the patch marks or to save it, and a backup folder inside the project holds saved blocks.
 */
#include "Mc7Bausteine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Brasko.h"
#include "DateiErsetzen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "Mc7Datei.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "QS7Comp.h"
#include "S7Nummern.h"
#include "TriggerEinstellungen.h"
#include "VerbindungClass.h"

namespace aufzeichnung {

namespace {

// Mc7BlockGueltig also demands at least this many bytes after the code. OB1Patch writes its two
// marks 28 and 20 bytes before the end, and OB1TraegtPatchmarken reads them from the same places.
constexpr std::size_t kFussNamen = 28;  // first footer name field, counted back from the end
// The two 8-byte patterns that MainVorlagePatchen replaces with the call code and the trigger
// code. Both are 8 bytes, which is why it subtracts 16 from the lengths.
constexpr std::array<std::uint8_t, 8> kPlatzhalterAufruf = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> kPlatzhalterTrigger = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

// Little-endian read with no range test, unlike Mc7Be16. The caller must keep pos + 1 inside the
// block.
std::uint16_t Le16(const Mc7Block& b, std::size_t pos) {
  return static_cast<std::uint16_t>(b[pos] | b[pos + 1] << 8);
}
// Stores only the low 16 bits of wert, low byte first. For example, 0x12345 becomes the bytes
// 0x45, 0x23.
void Le16Setzen(Mc7Block& b, std::size_t pos, std::uint32_t wert) {
  b[pos] = static_cast<std::uint8_t>(wert);
  b[pos + 1] = static_cast<std::uint8_t>(wert >> 8);
}

// First offset above 0 where `muster` starts at or after `ab`, 0 when none.
std::size_t Finden(const Mc7Block& b, std::span<const std::uint8_t> muster, std::size_t ab) {
  // Returning 0 for "not found" cannot clash with a real hit, because every caller starts the
  // search at kMc7Kopf or later. `ab` must not exceed the block size.
  if (b.size() < muster.size()) return 0;
  auto it = std::search(b.begin() + static_cast<std::ptrdiff_t>(ab), b.end(), muster.begin(), muster.end());
  return it == b.end() ? 0 : static_cast<std::size_t>(it - b.begin());
}

// The block number is stored as a big-endian word at offset 6 of the header.
void NummerSetzen(Mc7Block& b, std::uint16_t nummer) { Mc7Be16Setzen(b, 6, nummer); }

// Open data block D: AUF DB D (one word below 256, else 0xFB78 and the number).
void DBAuf(std::vector<std::uint16_t>& w, std::uint16_t db) {
  // For example, DB 12 gives the single word 0x200C, and DB 300 gives the two words 0xFB78,
  // 0x012C.
  if (db < 256) {
    w.push_back(static_cast<std::uint16_t>(0x2000 + db));
  } else {
    w.push_back(0xFB78);
    w.push_back(db);
  }
}

// The view stays valid only while the vector is neither resized nor destroyed.
std::string_view Bytes(const Mc7Block& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

// An empty folder stays empty, so MC7SicherungsPfad then yields the relative path "_M_C_7_/".
std::string Ordner(const std::string& projektOrdner) {
  if (projektOrdner.empty() || projektOrdner.back() == '/') return projektOrdner;
  return projektOrdner + "/";
}

// Reads, patches and writes a file; the checksum is computed before the write.
template <typename Patch>
bool DateiPatchen(const std::string& pfad, std::size_t max, Patch patch) {
  // The file is left untouched when reading fails, when the file is larger than max, or when the
  // patch returns false.
  Mc7Block b;
  if (!Mc7DateiLesen(pfad, max, &b) || !patch(b)) return false;
  return Mc7DateiSchreiben(pfad, b);
}

}  // namespace

// ---- Fields -------------------------------------------------------------------------------------

std::uint16_t Mc7Be16(const Mc7Block& b, std::size_t pos) {
  // Returns 0 when pos + 2 runs past the end, so reads from a short block come back as zeros. For
  // example, the bytes 0x12 0x34 give 0x1234.
  return pos + 2 <= b.size() ? static_cast<std::uint16_t>(b[pos] << 8 | b[pos + 1]) : 0;
}
std::uint32_t Mc7Be32(const Mc7Block& b, std::size_t pos) {
  // The high word is at pos and the low word at pos + 2. Each half is range-checked separately by
  // Mc7Be16.
  return static_cast<std::uint32_t>(Mc7Be16(b, pos)) << 16 | Mc7Be16(b, pos + 2);
}
// There is no range test here; the caller must make sure pos + 1 is inside the block. Only the low
// 16 bits of wert are stored.
void Mc7Be16Setzen(Mc7Block& b, std::size_t pos, std::uint32_t wert) {
  b[pos] = static_cast<std::uint8_t>(wert >> 8);
  b[pos + 1] = static_cast<std::uint8_t>(wert);
}
void Mc7Be32Setzen(Mc7Block& b, std::size_t pos, std::uint32_t wert) {
  Mc7Be16Setzen(b, pos, wert >> 16);
  Mc7Be16Setzen(b, pos + 2, wert);
}

bool Mc7BlockGueltig(const Mc7Block& b) {
  // A block needs the two 'p' bytes at the start, a load length equal to its real size, and room
  // for the code plus the 28-byte footer after the header.
  if (b.size() < kMc7Kopf + kFussNamen || b[0] != 'p' || b[1] != 'p') return false;
  if (Mc7Ladelaenge(b) != b.size()) return false;
  return kMc7Kopf + Mc7Codelaenge(b) + kFussNamen <= b.size();
}

// ---- Checksum ------------------------------------------------------------------------------------

std::uint16_t Mc7PruefsummeSetzen(Mc7Block& b, bool schreiben) {
  // The sum is taken over the whole buffer as it stands. It is written only when it is nonzero,
  // writing was asked for and the load length fits the buffer. For example, a load length of 200
  // puts it big-endian at bytes 190 and 191. The sum is returned either way.
  const std::uint16_t summe = platform::stlcomp::Mc7Pruefsumme(b.data(), b.size());
  const std::uint32_t laenge = b.size() >= kMc7Kopf ? Mc7Ladelaenge(b) : 0;
  if (summe != 0 && schreiben && laenge >= 10 && laenge <= b.size()) Mc7Be16Setzen(b, laenge - 10, summe);
  return summe;
}

// ---- Files ---------------------------------------------------------------------------------------

bool Mc7DateiLesen(const std::string& pfad, std::size_t max, Mc7Block* b) {
  // Opening at the end lets tellg give the size, so an oversized file is rejected before the
  // buffer is allocated. The seekg(0) then rewinds for the read.
  std::ifstream f(platform::PfadFinden(pfad), std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff groesse = f.tellg();
  if (groesse < 0 || static_cast<std::uint64_t>(groesse) > max) return false;
  b->assign(static_cast<std::size_t>(groesse), 0);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(b->data()), groesse);
  // A short read returns false, but the buffer has already been resized and partly filled.
  return f.gcount() == groesse;
}

bool Mc7DateiSchreiben(const std::string& pfad, const Mc7Block& b) {
  return platform::DateiErsetzen(platform::PfadFinden(pfad), Bytes(b));
}

// Both outputs are zeroed first, so a missing or too-short file reports lengths of 0. Only the
// header is read.
void MC7LaengenLesen(const std::string& pfad, std::uint32_t* codeLaenge, std::uint32_t* ladeLaenge) {
  *codeLaenge = 0;
  *ladeLaenge = 0;
  std::ifstream f(platform::PfadFinden(pfad), std::ios::binary);
  Mc7Block kopf(kMc7Kopf, 0);
  if (!f || !f.read(reinterpret_cast<char*>(kopf.data()), kMc7Kopf)) return;
  *ladeLaenge = Mc7Ladelaenge(kopf);
  *codeLaenge = Mc7Codelaenge(kopf);
}

// ---- Template patches (in memory) ---------------------------------------------------------------

int VarsDBVerweiseSetzen(Mc7Block& b, std::uint16_t varsDb) {
  // In the long form, byte pos + 3 alone cannot hold the number. The four bytes from pos + 2 then
  // receive 0xFB78 and the number, the same two words DBAuf emits for DBs above 255. The match
  // count is returned, but the callers here ignore it.
  static constexpr std::array<std::uint8_t, 6> kMarke = {0x10, 0xB1, 0x20, 0x01, 0x10, 0xB2};
  int anzahl = 0;
  for (std::size_t pos = 0; pos + kMarke.size() <= b.size(); ++pos) {
    if (!std::equal(kMarke.begin(), kMarke.end(), b.begin() + static_cast<std::ptrdiff_t>(pos))) continue;
    if (varsDb <= 255) {
      b[pos + 3] = static_cast<std::uint8_t>(varsDb);
    } else {
      Mc7Be16Setzen(b, pos + 2, 0xFB78);
      Mc7Be16Setzen(b, pos + 4, varsDb);
    }
    ++anzahl;
  }
  return anzahl;
}

// The checksum is written last because it must cover the redirected DB references and the new
// block number.
bool FCVorlagePatchen(Mc7Block& b, std::uint16_t nummer, std::uint16_t varsDb) {
  if (!Mc7BlockGueltig(b)) return false;
  VarsDBVerweiseSetzen(b, varsDb);
  NummerSetzen(b, nummer);
  Mc7PruefsummeSetzen(b, true);
  return true;
}

bool MainVorlagePatchen(Mc7Block& b, std::uint16_t nummer, std::uint16_t varsDb, std::span<const std::uint8_t> aufruf,
                        std::span<const std::uint8_t> trigger) {
  // The inserted code must have an even length because it replaces whole instruction words.
  if (!Mc7BlockGueltig(b) || aufruf.size() % 2 || trigger.size() % 2) return false;
  VarsDBVerweiseSetzen(b, varsDb);
  // The trigger placeholder is searched only after the end of the call placeholder, so the two
  // cannot overlap.
  const std::size_t p1 = Finden(b, kPlatzhalterAufruf, kMc7Kopf);
  const std::size_t p2 = p1 == 0 ? 0 : Finden(b, kPlatzhalterTrigger, p1 + kPlatzhalterAufruf.size());
  // Both placeholders must lie inside the code, on instruction words, the second after the first.
  const std::size_t codeEnde = kMc7Kopf + Mc7Codelaenge(b);
  if (p1 == 0 || p2 == 0 || p1 % 2 || p2 % 2 || p2 + kPlatzhalterTrigger.size() > codeEnde) return false;
  // Each placeholder's 8 bytes are removed. For example, code length 400 with a 12-byte call and 8
  // bytes of trigger gives 400 + 12 + 8 - 16 = 404. The result cannot wrap, because the code
  // already contains both placeholders.
  const std::size_t neuCode = Mc7Codelaenge(b) + aufruf.size() + trigger.size() - 16;
  if (neuCode > 0xFFFF) return false;
  // The header lengths are set before splicing because the header bytes are copied into the new
  // block unchanged.
  Mc7Be32Setzen(b, 8, static_cast<std::uint32_t>(Mc7Ladelaenge(b) + aufruf.size() + trigger.size() - 16));
  Mc7Be16Setzen(b, 34, static_cast<std::uint32_t>(neuCode));
  NummerSetzen(b, nummer);
  // The new block is built as: bytes up to p1, the call, the bytes between the two placeholders,
  // the trigger, then the rest including the footer.
  Mc7Block neu;
  neu.reserve(b.size() + aufruf.size() + trigger.size());
  neu.insert(neu.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(p1));
  neu.insert(neu.end(), aufruf.begin(), aufruf.end());
  neu.insert(neu.end(), b.begin() + static_cast<std::ptrdiff_t>(p1 + 8), b.begin() + static_cast<std::ptrdiff_t>(p2));
  neu.insert(neu.end(), trigger.begin(), trigger.end());
  neu.insert(neu.end(), b.begin() + static_cast<std::ptrdiff_t>(p2 + 8), b.end());
  b = std::move(neu);
  Mc7PruefsummeSetzen(b, true);
  return true;
}

// Offline mode copies every ring DB, cut to 16 bits, and takes the start or stop time only when
// its type is 1. Online mode uses the single buffer DB. The record length is the data length plus
// kSatzKopf.
VarsDBWerte VarsDBWerteFuerFenster(const TriggerEinstellungen& t, bool offline, std::uint16_t varsDb,
                                   std::uint32_t ringBytes, std::uint16_t datenLaenge, std::uint16_t pufferDb,
                                   std::span<const std::uint32_t> ringDBs, std::uint32_t intervallMs) {
  VarsDBWerte w;
  w.nummer = varsDb;
  w.offline = offline;
  w.ringBytes = ringBytes;
  w.datenLaenge = datenLaenge;
  w.satzLaenge = datenLaenge + kSatzKopf;
  w.startBedingung = t.startB;
  w.intervallMs = intervallMs;
  if (offline) {
    for (std::uint32_t db : ringDBs) w.ringDBs.push_back(static_cast<std::uint16_t>(db));
    auto zeit = [](const core::DatumUhrzeit& d) { return VarsZeitpunkt{d.jahr, d.monat, d.tag, d.stunde, d.minute}; };
    if (t.startTyp == 1) w.start = zeit(t.start);
    if (t.stopTyp == 1) w.stopp = zeit(t.stopp);
  } else {
    w.ringDBs = {pufferDb};
  }
  return w;
}

// When the ring size is not a whole number of records, the end moves back one byte. For example,
// 1000 bytes with 30-byte records gives 999, so the pointer is 0x84000000 + 7992 = 0x84001F38. The
// top byte matches the one Zeiger builds for area 4.
std::uint32_t VarsEndZeiger(std::uint32_t ringBytes, std::uint32_t satzLaenge) {
  std::uint32_t ende = ringBytes;
  if (satzLaenge != 0 && ringBytes % satzLaenge != 0 && ende > 0) --ende;
  return 0x84000000u + 8u * ende;
}

bool VarsDBVorlagePatchen(Mc7Block& b, const VarsDBWerte& w) {
  // A short data part is rejected so that the fixed offsets written below stay inside the block.
  // Online mode must have exactly one ring DB, and offline mode between one and kVarsMaxRingDBs.
  if (!Mc7BlockGueltig(b) || Mc7Codelaenge(b) < kVarsMinDaten) return false;
  const std::size_t ringDBs = w.ringDBs.size();
  if (ringDBs == 0 || ringDBs > kVarsMaxRingDBs || (!w.offline && ringDBs != 1)) return false;
  NummerSetzen(b, w.nummer);
  // Converts an offset within the data part into an offset within the whole block.
  auto d = [](std::size_t daten) { return kMc7Kopf + daten; };
  Mc7Be16Setzen(b, d(kVarsErsterDB), w.ringDBs[0]);
  Mc7Be32Setzen(b, d(kVarsEndZeiger), VarsEndZeiger(w.ringBytes, w.satzLaenge));
  Mc7Be16Setzen(b, d(kVarsDatenLaenge), w.datenLaenge);
  // The flag is stored inverted: 1 means there is no start condition.
  b[d(kVarsOhneStartBedingung)] = w.startBedingung ? 0 : 1;
  Mc7Be32Setzen(b, d(kVarsIntervall), w.intervallMs);
  if (w.offline) {
    // The first ring DB has its own field. The second goes to kVarsWeitereRingDBs, the third two
    // bytes later, and so on.
    for (std::size_t i = 1; i < ringDBs; ++i) Mc7Be16Setzen(b, d(kVarsWeitereRingDBs + 2 * (i - 1)), w.ringDBs[i]);
    // Layout of a time stamp: year minus 2000, month, day, an untouched byte at pos + 3, hour,
    // minute, then 0 at pos + 6.
    auto zeit = [&](std::size_t pos, const VarsZeitpunkt& z) {
      b[d(pos)] = static_cast<std::uint8_t>(z.jahr - 2000);
      b[d(pos + 1)] = static_cast<std::uint8_t>(z.monat);
      b[d(pos + 2)] = static_cast<std::uint8_t>(z.tag);
      b[d(pos + 4)] = static_cast<std::uint8_t>(z.stunde);
      b[d(pos + 5)] = static_cast<std::uint8_t>(z.minute);
      b[d(pos + 6)] = 0;
    };
    if (w.start) zeit(kVarsStartZeit, *w.start);
    if (w.stopp) zeit(kVarsStoppZeit, *w.stopp);
  }
  Mc7PruefsummeSetzen(b, true);
  return true;
}

// Rebuilds the DB with a zero-filled data part of groesse bytes, keeping the header and everything
// after the old code. For example, size 300 with old code 100 and groesse 2000 gives a load length
// of 2200.
bool PufferDBGroessePatchen(Mc7Block& b, std::uint16_t nummer, std::uint32_t groesse) {
  if (!Mc7BlockGueltig(b) || groesse > 0xFFFF) return false;
  const std::size_t alt = Mc7Codelaenge(b);
  const std::size_t rest = kMc7Kopf + alt;
  // The little-endian array length written at rest + 15 and rest + 16 must lie before the footer.
  if (rest + 17 > b.size() - kFussNamen) return false;  // the array length in the description part
  Mc7Block neu(b.begin(), b.begin() + kMc7Kopf);
  NummerSetzen(neu, nummer);
  // The new lengths are written into the header copy, and the block number is set there too.
  Mc7Be32Setzen(neu, 8, static_cast<std::uint32_t>(b.size() - alt + groesse));
  Mc7Be16Setzen(neu, 34, groesse);
  neu.resize(kMc7Kopf + groesse, 0);
  neu.insert(neu.end(), b.begin() + static_cast<std::ptrdiff_t>(rest), b.end());
  // rest + 15 in the old block is kMc7Kopf + groesse + 15 in the new one, because the data part
  // now has groesse bytes.
  Le16Setzen(neu, kMc7Kopf + groesse + 15, groesse);
  b = std::move(neu);
  Mc7PruefsummeSetzen(b, true);
  return true;
}

bool PermanentVarsDBPatchen(Mc7Block& b, std::uint16_t nummer, std::uint16_t messwerteProDB,
                            std::span<const std::uint16_t> datenDBs) {
  // The code-length test guarantees the DB list fits in the data part. An empty list is accepted
  // and stores a count of 0.
  if (!Mc7BlockGueltig(b) || Mc7Codelaenge(b) < 16 + 2 * datenDBs.size()) return false;
  NummerSetzen(b, nummer);
  Mc7Be16Setzen(b, kMc7Kopf + 8, messwerteProDB);
  Mc7Be16Setzen(b, kMc7Kopf + 14, static_cast<std::uint32_t>(datenDBs.size()));
  for (std::size_t i = 0; i < datenDBs.size(); ++i) Mc7Be16Setzen(b, kMc7Kopf + 16 + 2 * i, datenDBs[i]);
  Mc7PruefsummeSetzen(b, true);
  return true;
}

// The input block is not changed. The result goes to *neu, which receives the call words at the
// start of the code, then all of the old code and tables.
bool OB1Patch(const Mc7Block& ob1, std::uint16_t mainFc, Mc7Block* neu) {
  if (!Mc7BlockGueltig(ob1)) return false;
  // The network table behind the code: a 7-byte head with two little-endian lengths, those bytes,
  // then (at an even offset) N1 and N1 entries, N2 and N2 entries. Everything is checked to lie
  // before the footer.
  const std::size_t grenze = ob1.size() - kFussNamen;
  const std::size_t e = kMc7Kopf + Mc7Codelaenge(ob1);
  if (e + 7 > grenze) return false;
  std::size_t n = e + 7 + Le16(ob1, e + 3) + Le16(ob1, e + 5);
  n += n % 2;
  if (n + 2 > grenze) return false;
  const std::size_t n1 = Le16(ob1, n);
  const std::size_t n2Pos = n + 2 + 2 * n1;
  std::size_t n2 = 0;
  // When N1 is 0, the second list is neither read nor adjusted.
  if (n1 != 0) {
    if (n2Pos + 2 > grenze) return false;
    n2 = Le16(ob1, n2Pos);
    if (n2Pos + 2 + 2 * n2 > grenze) return false;
  }
  std::vector<std::uint16_t> aufruf;
  // The call uses the same UC FC form that ZyklusgenauAufrufCodeErzeugen emits, with no parameter
  // words. FC 20, for example, gives 0x3D14, 0x700B, 0x0002, which is 6 bytes.
  if (mainFc < 256) {
    aufruf = {static_cast<std::uint16_t>(0x3D00 + mainFc), 0x700B, 0x0002};
  } else {
    aufruf = {0xFB70, mainFc, 0x700B, 0x0002};
  }
  const std::size_t bytes = 2 * aufruf.size();
  if (Mc7Codelaenge(ob1) + bytes > 0xFFFF) return false;

  Mc7Block b = ob1;
  // A little-endian counter at offset 20 goes up by one on each patch and wraps from 0xFFFF to 0.
  const std::uint16_t stempel = static_cast<std::uint16_t>(Le16(b, 20) + 1);
  Le16Setzen(b, 20, stempel);
  Mc7Be16Setzen(b, 34, static_cast<std::uint32_t>(Mc7Codelaenge(b) + bytes));
  // This uses the vector size, which equals the load length because the block passed
  // Mc7BlockGueltig.
  Mc7Be32Setzen(b, 8, static_cast<std::uint32_t>(b.size() + bytes));
  if (n1 != 0) {
    // The table offsets found above are still valid in b, because the call words are inserted only
    // when neu is built.
    Le16Setzen(b, n + 2, Le16(b, n + 2) + static_cast<std::uint32_t>(bytes));
    // The first entry after N1 grows by the inserted byte count, while each of the N2 entries
    // grows by the inserted word count.
    for (std::size_t i = 0; i < n2; ++i) {
      const std::size_t pos = n2Pos + 2 + 2 * i;
      Le16Setzen(b, pos, Le16(b, pos) + static_cast<std::uint32_t>(aufruf.size()));
    }
  }
  neu->assign(b.begin(), b.begin() + kMc7Kopf);
  for (std::uint16_t w : aufruf) {
    neu->push_back(static_cast<std::uint8_t>(w >> 8));
    neu->push_back(static_cast<std::uint8_t>(w));
  }
  neu->insert(neu->end(), b.begin() + kMc7Kopf, b.end());
  const std::size_t l = neu->size();
  // The marks overwrite footer bytes of the lengthened block. The checksum is computed afterwards
  // so that it includes them.
  std::copy(kOB1Patchmarke1.begin(), kOB1Patchmarke1.end(), neu->begin() + static_cast<std::ptrdiff_t>(l - 28));
  std::copy(kOB1Patchmarke2.begin(), kOB1Patchmarke2.end(), neu->begin() + static_cast<std::ptrdiff_t>(l - 20));
  Mc7PruefsummeSetzen(*neu, true);
  return true;
}

bool OB1TraegtPatchmarken(const Mc7Block& ob1) {
  // The header load length is used instead of the vector size, so extra bytes after an uploaded
  // block are ignored.
  if (ob1.size() < kMc7Kopf) return false;
  const std::uint32_t l = Mc7Ladelaenge(ob1);
  if (l < kFussNamen || l > ob1.size()) return false;
  auto gleich = [&](std::size_t pos, std::string_view marke) {
    return std::equal(marke.begin(), marke.end(), ob1.begin() + static_cast<std::ptrdiff_t>(pos));
  };
  return gleich(l - 28, kOB1Patchmarke1) && gleich(l - 20, kOB1Patchmarke2);
}

// ---- Template patches (files) -------------------------------------------------------------------

bool FCVorlageAnpassen(const std::string& pfad, std::uint16_t nummer, std::uint16_t varsDb) {
  // Templates for function blocks are read with the FC size cap. PufferDBGroesseSetzen and
  // OB1Patchen use the DB cap instead.
  return DateiPatchen(pfad, kMc7VorlageFcMax, [&](Mc7Block& b) { return FCVorlagePatchen(b, nummer, varsDb); });
}

bool MainVorlageAnpassen(const std::string& pfad, std::uint16_t nummer, std::uint16_t varsDb,
                         std::span<const std::uint8_t> aufruf, std::span<const std::uint8_t> trigger) {
  return DateiPatchen(pfad, kMc7VorlageFcMax,
                      [&](Mc7Block& b) { return MainVorlagePatchen(b, nummer, varsDb, aufruf, trigger); });
}

bool VarsDBVorlageAnpassen(const std::string& pfad, const VarsDBWerte& w) {
  return DateiPatchen(pfad, kMc7VorlageFcMax, [&](Mc7Block& b) { return VarsDBVorlagePatchen(b, w); });
}

bool PufferDBGroesseSetzen(const std::string& pfad, std::uint16_t nummer, std::uint32_t groesse) {
  return DateiPatchen(pfad, kMc7VorlageDbMax,
                      [&](Mc7Block& b) { return PufferDBGroessePatchen(b, nummer, groesse); });
}

bool PermanentVarsDBAnpassen(const std::string& pfad, std::uint16_t nummer, std::uint16_t messwerteProDB,
                             std::span<const std::uint16_t> datenDBs) {
  return DateiPatchen(pfad, kMc7VorlageFcMax,
                      [&](Mc7Block& b) { return PermanentVarsDBPatchen(b, nummer, messwerteProDB, datenDBs); });
}

bool OB1Patchen(const std::string& pfad, std::uint16_t mainFc) {
  std::error_code fehler;
  const auto groesse = std::filesystem::file_size(platform::PfadFinden(pfad), fehler);
  if (fehler) return false;
  // An oversized file gets its own message, 1590. A failed read or a failed patch after this point
  // returns false without a message.
  if (groesse > kMc7VorlageDbMax) {
    core::FehlerMeldungNr(1590);
    return false;
  }
  Mc7Block ob1, neu;
  if (!Mc7DateiLesen(pfad, kMc7VorlageDbMax, &ob1) || !OB1Patch(ob1, mainFc, &neu)) return false;
  // The patched OB1 goes to a sibling file ending in ".new", and the original file is kept as it
  // was.
  return Mc7DateiSchreiben(pfad + ".new", neu);
}

// ---- Code generation -----------------------------------------------------------------------------

std::vector<std::uint8_t> Mc7Code::BigEndian() const {
  // The high byte is stored first. For example, 0x3D14 becomes 0x3D, 0x14.
  std::vector<std::uint8_t> b;
  b.reserve(2 * worte.size());
  for (std::uint16_t w : worte) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w));
  }
  return b;
}

std::vector<Mc7Signal> Mc7SignaleAusFenster(const signale::FensterDaten& d, const std::vector<std::uint32_t>& indexe) {
  std::vector<Mc7Signal> s;
  for (std::uint32_t i : indexe) {
    // Indexes past the curve count, or curves that come back null, are skipped. The result can
    // therefore be shorter than indexe, and its positions no longer line up with it.
    const signale::GraphClass* g = i < d.KurvenAnzahl() ? d.Kurve(i) : nullptr;
    if (g) s.push_back({g->Operand, signale::KennungBitBreite(g->Kennung), g->ByteAdresse, g->BitAdresse, g->DBNr});
  }
  return s;
}

std::vector<Mc7Signal> Mc7SignaleAusFenster(const signale::FensterDaten& d) {
  // Takes every curve, in index order.
  std::vector<std::uint32_t> alle(d.KurvenAnzahl());
  for (std::uint32_t i = 0; i < alle.size(); ++i) alle[i] = i;
  return Mc7SignaleAusFenster(d, alle);
}

std::vector<std::uint16_t> Mc7Breiten(std::span<const Mc7Signal> signale) {
  std::vector<std::uint16_t> b;
  b.reserve(signale.size());
  for (const Mc7Signal& s : signale) b.push_back(s.bitBreite);
  return b;
}

namespace {

// The area number of the generated pointers from an operand's first letter; -1 for another letter.
int ZeigerBereich(std::string_view operand) {
  // The test ignores case, and both letters of each pair give the same area.
  if (operand.empty()) return -1;
  switch (std::toupper(static_cast<unsigned char>(operand[0]))) {
    case 'P': return 0;
    case 'E': case 'I': return 1;
    case 'A': case 'Q': return 2;
    case 'M': return 3;
    case 'D': return 4;
    default: return -1;
  }
}

void Zeiger(std::vector<std::uint16_t>& w, int bereich, std::uint32_t byte, std::uint32_t bit) {
  // The top byte is 0x80 plus the area, and the rest is the bit address. For example, M 10.3 has
  // area 3 and 8 * 10 + 3 = 0x53, giving the words 0x8300, 0x0053.
  const std::uint32_t z = (0x80u + static_cast<std::uint32_t>(bereich)) << 24 | (8u * byte + bit);
  w.push_back(static_cast<std::uint16_t>(z >> 16));
  w.push_back(static_cast<std::uint16_t>(z));
}

// The address is a bit address: 0x0091 is 18 * 8 + 1, meaning L 18.1, and 0x0098 is 19 * 8,
// meaning L 19.0.
void Lokal(std::vector<std::uint16_t>& w, std::uint16_t bitAdresse) {
  w.push_back(0x8700);
  w.push_back(bitAdresse);
}

}  // namespace

Mc7Code ZyklusgenauAufrufCodeErzeugen(std::span<const Mc7Signal> signale, const BreitenFCs& fcs) {
  Mc7Code code;
  std::vector<std::uint16_t>& w = code.worte;
  // Every entry of reihenfolge must be a valid index into signale. Each signal is then emitted as
  // one block enclosed by BLD 1 and BLD 2.
  const std::vector<int> reihenfolge = SatzReihenfolge(Mc7Breiten(signale));
  int bereich = 0;  // a letter outside the table keeps the area of the signal before
  std::uint32_t bits = 0;
  for (std::size_t n = 0; n < reihenfolge.size(); ++n) {
    const Mc7Signal& s = signale[static_cast<std::size_t>(reihenfolge[n])];
    if (const int a = ZeigerBereich(s.operand); a >= 0) bereich = a;
    const bool imDB = bereich == 4;
    w.push_back(0x1001);  // BLD 1
    w.insert(w.end(), {0x4160, 0x0012});  // = L 18.0
    // When a DB bit has been copied to L 18.1, k moves the two flag bits and their pointers up by
    // one place, to L 18.2 and L 18.3.
    std::uint16_t k = 1;
    std::uint16_t fc = 0, sprung = 4;
    if (s.bitBreite == 1) {
      fc = fcs.boolFc;
      sprung = 8;
      if (imDB) {
        DBAuf(w, s.db);
        w.push_back(static_cast<std::uint16_t>(0x0040 + s.bit));  // U DBX B.b
        w.push_back(s.byteAdresse);
        w.insert(w.end(), {0x4161, 0x0012});  // = L 18.1
        k = 2;
      }
      // Only bit signals are counted in bits, but n counts all signals. For example, the first bit
      // signal sets the "first" flag, and it sets "last" only if it is the eighth bit signal or
      // the final signal overall.
      const bool letztes = bits % 8 == 7 || n + 1 == reihenfolge.size();
      const bool erstes = bits % 8 == 0;
      ++bits;
      w.push_back(letztes ? 0x681D : 0x681C);  // SET / CLR
      w.insert(w.end(), {static_cast<std::uint16_t>(0x4160 + k), 0x0012});
      w.push_back(erstes ? 0x681D : 0x681C);
      w.insert(w.end(), {static_cast<std::uint16_t>(0x4161 + k), 0x0012});
    } else {
      if (imDB) {
        DBAuf(w, s.db);
        // Any width other than 8 or 16 uses the double-word load. The value is parked in L 19,
        // which is where Lokal(0x0098) points.
        const std::uint16_t l = s.bitBreite == 8 ? 0x7E41 : s.bitBreite == 16 ? 0x7E42 : 0x7E43;
        w.insert(w.end(), {l, s.byteAdresse, static_cast<std::uint16_t>(l + 0x24), 0x0013});  // L DBx, T Lx 19
      }
      if (s.bitBreite == 16) w.insert(w.end(), {0x3003, 0xFFFF, 0x7E66, static_cast<std::uint16_t>(imDB ? 0x0015 : 0x0013)});
      fc = s.bitBreite == 8 ? fcs.byteFc : s.bitBreite == 16 ? fcs.wordFc : fcs.dwordFc;
      // In every call built in this file, the word after 0x700B is two more than the number of
      // parameter words that follow it. That is 2 in OB1Patch, 4 and 6 here for non-bit calls, and
      // 8 for bit calls.
      sprung = s.bitBreite == 16 ? 6 : 4;
    }
    if (fc < 256) {
      w.push_back(static_cast<std::uint16_t>(0x3D00 + fc));  // UC FC
    } else {
      w.insert(w.end(), {0xFB70, fc});
    }
    w.insert(w.end(), {0x700B, sprung});
    if (s.bitBreite == 1) {
      // A bit from a DB is passed through its copy in L 18.1. Any other bit is passed as a direct
      // area pointer. The two flag bits follow at L 18.k and L 18.(k+1).
      if (imDB) Lokal(w, 0x0091); else Zeiger(w, bereich, s.byteAdresse, s.bit);
      Lokal(w, static_cast<std::uint16_t>(0x0090 + k));
      Lokal(w, static_cast<std::uint16_t>(0x0091 + k));
    } else {
      if (imDB) Lokal(w, 0x0098); else Zeiger(w, bereich, s.byteAdresse, 0);
      if (s.bitBreite == 16) Lokal(w, 0x0098);
    }
    w.push_back(0x1002);  // BLD 2
  }
  return code;
}

TriggerCodeFehler TriggerCodeAusFC12(const Mc7Block& fc12, std::uint16_t varsDb, std::vector<std::uint8_t>* code) {
  // Every format problem maps to KeinBEB, the same as when the block does not end in BEB.
  if (fc12.size() < kMc7Kopf) return TriggerCodeFehler::KeinBEB;
  const std::size_t codeLaenge = Mc7Codelaenge(fc12);
  // The code length must be at least 4, so that w holds at least one word before back() is called.
  if (codeLaenge < 4 || codeLaenge % 2 || kMc7Kopf + codeLaenge > fc12.size()) return TriggerCodeFehler::KeinBEB;
  // For example, a code length of 10 gives n = 8: four words are read, and the last of them must
  // be 0x0500.
  const std::size_t n = codeLaenge - 2;  // without the final BE
  std::vector<std::uint16_t> w;
  for (std::size_t i = 0; i < n; i += 2) w.push_back(Mc7Be16(fc12, kMc7Kopf + i));
  if (w.back() != 0x0500) return TriggerCodeFehler::KeinBEB;
  w.pop_back();
  DBAuf(w, varsDb);
  w.insert(w.end(), {0x4140, 0x003C, 0x682D, 0x0500});  // = DBX 60.0, NOT, BEB
  *code = Mc7Code{w}.BigEndian();
  return TriggerCodeFehler::Keiner;
}

bool TriggerCodeErzeugen(const std::string& fc12Pfad, bool startBedingung, std::uint16_t varsDb,
                         std::vector<std::uint8_t>* code) {
  // Without a start condition, the trigger is eight 0xFF bytes. That is an even length, as
  // MainVorlagePatchen requires.
  if (!startBedingung) {
    code->assign(8, 0xFF);
    return true;
  }
  Mc7Block fc12(3000, 0);
  int laenge = 0;
  const std::string pfad = platform::PfadFinden(fc12Pfad);
  if (!std::filesystem::exists(pfad)) {
    core::FehlerMeldungNr(1504);
    return false;
  }
  // A missing file and a failed load both report 1504. A file that loads but cannot be converted
  // reports 1505.
  if (platform::S7C_ObjDateiLesenUndInBufferSchreiben(pfad.c_str(), fc12.data(), static_cast<int>(fc12.size()),
                                                      &laenge) != 1) {
    core::FehlerMeldungNr(1504);
    return false;
  }
  fc12.resize(static_cast<std::size_t>(laenge));
  if (TriggerCodeAusFC12(fc12, varsDb, code) != TriggerCodeFehler::Keiner) {
    core::FehlerMeldungNr(1505);
    return false;
  }
  return true;
}

void OperandLadenCode(std::string_view operand, std::uint16_t db, std::vector<std::uint16_t>* worte) {
  std::vector<std::uint16_t>& w = *worte;
  std::uint16_t byte = 0, bit = 0;
  std::uint32_t dbNr = 0;
  platform::U_ByteBitAdresseVonParamStr(operand, byte, bit, dbNr);
  auto zeichen = [&](std::size_t i) {
    return i < operand.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(operand[i]))) : '\0';
  };
  // Byte addresses up to 127 fit in a single instruction word. Higher addresses need the two-word
  // form.
  const bool kurz = byte <= 127;
  // Byte, word, double word or bit by the letter at `i`; `basis` short forms, `lang` two-word forms.
  auto ebm = [&](std::size_t i, std::array<std::uint16_t, 4> basis, std::array<std::uint16_t, 4> lang) {
    const char c = zeichen(i);
    const int art = c == 'B' ? 0 : c == 'W' ? 1 : c == 'D' ? 2 : 3;
    if (art == 3) {
      if (kurz) {
        // For example, M 5.2 gives 0x8000 + 0x200 + 5 = 0x8205, while E 200.1 goes to the long
        // form 0x0011, 200.
        w.push_back(static_cast<std::uint16_t>(basis[3] + 256 * bit + byte));
      } else {
        w.insert(w.end(), {static_cast<std::uint16_t>(lang[3] + bit), byte});
      }
    } else if (kurz) {
      w.push_back(static_cast<std::uint16_t>(basis[static_cast<std::size_t>(art)] + byte));
    } else {
      w.insert(w.end(), {lang[static_cast<std::size_t>(art)], byte});
    }
  };
  // An operand whose first letter is not handled below adds no words.
  switch (zeichen(0)) {
    case 'E': case 'I': ebm(1, {0x4A00, 0x5200, 0x5A00, 0xC000}, {0x7E11, 0x7E12, 0x7E13, 0x0010}); break;
    case 'A': case 'Q': ebm(1, {0x4A80, 0x5280, 0x5A80, 0xC080}, {0x7E21, 0x7E22, 0x7E23, 0x0020}); break;
    case 'M': ebm(1, {0x0A00, 0x1200, 0x1A00, 0x8000}, {0x7E31, 0x7E32, 0x7E33, 0x0030}); break;
    // Here the letter at index 2 selects the size. Any letter other than B or W gives the
    // double-word load, which always takes two words.
    case 'P': {
      const char c = zeichen(2);
      const std::uint16_t l = c == 'B' ? 0x7E01 : c == 'W' ? 0x7E02 : 0x7E03;
      w.insert(w.end(), {l, byte});
      break;
    }
    case 'T':
      // Timers and counters use a single word up to number 255 and two words above that.
      if (byte <= 255) w.push_back(static_cast<std::uint16_t>(0x0200 + byte)); else w.insert(w.end(), {0xFBE6, byte});
      break;
    case 'C': case 'Z':
      if (byte <= 255) w.push_back(static_cast<std::uint16_t>(0x4200 + byte)); else w.insert(w.end(), {0xFBF6, byte});
      break;
    case 'D': {
      // The DB that is opened comes from the db argument, not from the number written in the
      // operand.
      DBAuf(w, db);
      // "DB5.DBW4" or "DBW4": the letter after "DB" of the operand part.
      const std::size_t punkt = operand.find('.');
      // For example, "DB5.DBW4" has its dot at index 3 and 'B' at index 1, so teil is 4 and
      // zeichen(6) is 'W', giving 0x7E42, 4. With "DBW4", teil is 0 and zeichen(2) is 'W'.
      const std::size_t teil = punkt != std::string_view::npos && zeichen(1) == 'B' ? punkt + 1 : 0;
      const char c = zeichen(teil + 2);
      if (c == 'B' || c == 'W' || c == 'D') {
        w.insert(w.end(), {static_cast<std::uint16_t>(c == 'B' ? 0x7E41 : c == 'W' ? 0x7E42 : 0x7E43), byte});
      } else {
        w.insert(w.end(), {static_cast<std::uint16_t>(0x0040 + bit), byte});
      }
      break;
    }
    default: break;
  }
}

PermanentCode PermanentCodeErzeugen(std::uint16_t varsDb, std::span<const Mc7Signal> signale) {
  PermanentCode p;
  std::vector<std::uint16_t>& w = p.code.worte;
  // The order is also returned to the caller, so the record layout can be matched to the signals.
  p.reihenfolge = SatzReihenfolge(Mc7Breiten(signale));
  std::uint32_t bits = 0, bitSignale = 0, andere = 0;
  for (int i : p.reihenfolge) {
    const Mc7Signal& s = signale[static_cast<std::size_t>(i)];
    if (s.bitBreite == 1) {
      DBAuf(w, varsDb);
      w.insert(w.end(), {0x7E42, 0x0004, 0x2903, 0x7E41, 0x0006, 0x6847, 0x7E67, 0x0006});
      OperandLadenCode(s.operand, s.db, &w);
      w.insert(w.end(), {0xFB68, 0x0000, 0x5964, 0x0006});
      DBAuf(w, varsDb);
      w.insert(w.end(), {0x7E41, 0x0006, 0x3007, 0x0007, 0x2180, 0xFFB8, 0x000F, 0x7E42, 0x0004, 0x3007, 0x0001,
                         0x7900, 0x7E46, 0x0004, 0x3007, 0x0000, 0x7E45, 0x0006, 0x700B, 0x0007, 0x7E41, 0x0006,
                         0x1101, 0x7E45, 0x0006, 0xFFFF});
      // Only the bit position within the current byte is kept. For example, eight bit signals
      // bring it back to 0.
      bits = (bits + 1) % 8;
      ++bitSignale;
    } else {
      const std::uint16_t transfer = s.bitBreite == 32 ? 0xBBEC : s.bitBreite == 16 ? 0xBBE4 : 0xBAE4;
      // The step is the signal width in bytes: 1, 2 or 4.
      const std::uint16_t schritt = static_cast<std::uint16_t>(s.bitBreite / 8);
      DBAuf(w, varsDb);
      w.insert(w.end(), {0x7E42, 0x0004, 0x2903, 0x7E67, 0x0006});
      OperandLadenCode(s.operand, s.db, &w);
      w.insert(w.end(), {0xFB68, 0x0000, transfer, 0x0006});
      DBAuf(w, varsDb);
      w.insert(w.end(), {0x7E42, 0x0004, 0x3007, schritt, 0x7900, 0x7E46, 0x0004});
      andere += s.bitBreite;
    }
  }
  // Padding is added only when a byte is left partly filled and word-type values also exist. With
  // bit signals only, nothing is padded.
  if (bits != 0 && andere != 0) {
    p.auffuellen = true;
    DBAuf(w, varsDb);
    w.insert(w.end(), {0x7E42, 0x0004, 0x3007, 0x0001, 0x7900, 0x7E46, 0x0004, 0x3007, 0x0000, 0x7E45, 0x0006});
  }
  p.bitsProMesswert = andere + bitSignale;
  // For example, three bit signals and one 16-bit signal give 19 bits, padded to 24. Eight bit
  // signals and one 16-bit signal give 24 with no padding.
  if (p.auffuellen) p.bitsProMesswert = (p.bitsProMesswert + 7) / 8 * 8;
  return p;
}

std::uint32_t PermanentMesswerteProDB(std::uint32_t datenDbBytes, std::uint32_t bitsProMesswert) {
  // 80 bits of each data DB are kept back. For example, a 1000-byte DB with 24-bit values holds
  // (8000 - 80) / 24 = 330 values.
  if (bitsProMesswert == 0 || datenDbBytes * 8u < 80u) return 0;
  // The cap keeps the result inside the 16-bit field that PermanentVarsDBPatchen writes.
  return std::min<std::uint32_t>((datenDbBytes * 8u - 80u) / bitsProMesswert, 65535u);
}

// ---- Controller side ------------------------------------------------------------------------------

bool IstOB1Gepatcht(plc::VerbindungClass* v, bool* gepatcht, bool trennen) {
  // *gepatcht is set only when the whole upload succeeds. When trennen is set, the connection is
  // closed after the upload whether or not the upload worked.
  if (v == nullptr) return false;
  if (!v->VerbindungAufbauen(true, true, 3)) {
    core::FehlerMeldungNr(1591);
    return false;
  }
  Mc7Block ob1(kOB1UploadMax, 0);
  std::uint32_t laenge = 0;
  const bool ok = v->BausteinEmpfangen(platform::s7::kBausteinOB, 1, ob1.data(), kOB1UploadMax, &laenge);
  if (trennen) v->VerbindungAbbauen();
  if (!ok) return false;
  ob1.resize(std::min<std::size_t>(laenge, ob1.size()));
  *gepatcht = OB1TraegtPatchmarken(ob1);
  return true;
}

// Unlike IstOB1Gepatcht, this leaves the connection open. A failure to create the file reports
// 1592, and any other write failure reports 1593.
bool OB1Sichern(plc::VerbindungClass& v, const std::string& pfad) {
  if (!v.VerbindungAufbauen(true, true, 3)) {
    core::FehlerMeldungNr(1591);
    return false;
  }
  Mc7Block ob1(kOB1UploadMax, 0);
  std::uint32_t laenge = 0;
  if (!v.BausteinEmpfangen(platform::s7::kBausteinOB, 1, ob1.data(), kOB1UploadMax, &laenge)) return false;
  ob1.resize(std::min<std::size_t>(laenge, ob1.size()));
  platform::ErsetzenFehler fehler = platform::ErsetzenFehler::Keiner;
  if (!platform::DateiErsetzen(platform::PfadFinden(pfad), Bytes(ob1), &fehler)) {
    core::FehlerMeldungNr(fehler == platform::ErsetzenFehler::Anlegen ? 1592 : 1593);
    return false;
  }
  return true;
}

// ---- Backup folder ---------------------------------------------------------------------------------

std::string MC7SicherungsPfad(const std::string& projektOrdner) { return Ordner(projektOrdner) + "_M_C_7_/"; }

bool IstPatchSicherungVorhanden(const std::string& projektOrdner) {
  std::error_code f;
  // A backup counts as present only when OB1.MC7 exists there as a regular file.
  return std::filesystem::is_regular_file(platform::PfadFinden(MC7SicherungsPfad(projektOrdner) + "OB1.MC7"), f);
}

bool MC7SicherungLoeschen(const std::string& projektOrdner) {
  const std::string ordner = platform::PfadFinden(MC7SicherungsPfad(projektOrdner));
  std::error_code f;
  // A backup folder that does not exist counts as already deleted.
  if (!std::filesystem::exists(ordner, f)) return true;
  std::filesystem::remove_all(ordner, f);
  return !f;
}

int MC7SicherungBausteineZaehlen(const std::string& projektOrdner) {
  std::error_code f;
  int anzahl = 0;
  // If the folder cannot be opened, the error_code overload gives an empty range, so the count is
  // 0.
  for (const auto& e : std::filesystem::directory_iterator(platform::PfadFinden(MC7SicherungsPfad(projektOrdner)), f)) {
    const std::string name = e.path().filename().string();
    std::string endung = e.path().extension().string();
    for (char& c : endung) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The extension test ignores case. Names starting with O or o are not counted.
    if (e.is_regular_file(f) && endung == ".MC7" && !name.empty() && name[0] != 'O' && name[0] != 'o') ++anzahl;
  }
  return anzahl;
}

}  // namespace aufzeichnung
