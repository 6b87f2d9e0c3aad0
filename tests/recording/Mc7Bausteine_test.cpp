// MC7 block files of the cycle-exact recordings: the checksum (against a bit-by-bit CRC written
// here), the template patches, the OB1 patch with its network table and markers, the generated
// call, trigger and permanent-mode code. Every expected byte is worked out by hand from the block
// layout; the blocks are built here byte by byte, not by the program's compiler.
#include "Mc7Bausteine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Mc7Datei.h"
#include "SkriptSeam.h"
#include "TriggerEinstellungen.h"

namespace {

using namespace aufzeichnung;
namespace fs = std::filesystem;
using Worte = std::vector<std::uint16_t>;

// CRC-16 polynomial 0x9003, MSB first, one bit at a time (independent of the table form).
std::uint16_t CrcBitweise(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t crc = 0;
  for (std::uint8_t b : bytes) {
    crc ^= static_cast<std::uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x9003 : crc << 1);
  }
  return crc;
}

// The checksum as the block layout defines it, worked out from the fields.
std::uint16_t ErwartetePruefsumme(const Mc7Block& b) {
  std::vector<std::uint8_t> folge = {static_cast<std::uint8_t>((b[3] >> 6) & 1), b[5], b[34], b[35]};
  const std::size_t code = static_cast<std::size_t>(b[34] << 8 | b[35]);
  folge.insert(folge.end(), b.begin() + 36, b.begin() + 36 + static_cast<std::ptrdiff_t>(code));
  const std::uint16_t crc = CrcBitweise(folge);
  return crc == 0 ? 1 : crc;
}

void Be(std::vector<std::uint8_t>& d, const Worte& w) {
  for (std::uint16_t x : w) {
    d.push_back(static_cast<std::uint8_t>(x >> 8));
    d.push_back(static_cast<std::uint8_t>(x));
  }
}

// A block file built by hand: header, code (words or data bytes), description part, 36-byte
// footer (author, family, name, version, checksum, 8 zero bytes).
Mc7Block Block(std::uint8_t typ, std::uint16_t nummer, const std::vector<std::uint8_t>& code,
               const std::vector<std::uint8_t>& beschreibung) {
  Mc7Block b(36, 0);
  b[0] = 'p';
  b[1] = 'p';
  b[2] = 1;
  b[3] = 0x41;  // attribute with bit 6
  b[4] = 1;
  b[5] = typ;
  b[6] = static_cast<std::uint8_t>(nummer >> 8);
  b[7] = static_cast<std::uint8_t>(nummer);
  b[20] = 0xFF;  // time stamp: a carry into byte 21 when counted up
  b[21] = 0x12;
  b[34] = static_cast<std::uint8_t>(code.size() >> 8);
  b[35] = static_cast<std::uint8_t>(code.size());
  b.insert(b.end(), code.begin(), code.end());
  b.insert(b.end(), beschreibung.begin(), beschreibung.end());
  for (const char* t : {"AUTHOR01", "FAMILY01", "NAME0001"}) b.insert(b.end(), t, t + 8);
  b.insert(b.end(), 12, 0);
  const std::uint32_t l = static_cast<std::uint32_t>(b.size());
  b[8] = static_cast<std::uint8_t>(l >> 24);
  b[9] = static_cast<std::uint8_t>(l >> 16);
  b[10] = static_cast<std::uint8_t>(l >> 8);
  b[11] = static_cast<std::uint8_t>(l);
  const std::uint16_t s = ErwartetePruefsumme(b);
  b[l - 10] = static_cast<std::uint8_t>(s >> 8);
  b[l - 9] = static_cast<std::uint8_t>(s);
  return b;
}

std::vector<std::uint8_t> CodeBytes(const Worte& w) {
  std::vector<std::uint8_t> d;
  Be(d, w);
  return d;
}

Worte CodeWorte(const Mc7Block& b) {
  Worte w;
  const std::size_t n = static_cast<std::size_t>(b[34] << 8 | b[35]);
  for (std::size_t i = 0; i < n; i += 2) w.push_back(static_cast<std::uint16_t>(b[36 + i] << 8 | b[37 + i]));
  return w;
}

std::uint16_t GespeichertePruefsumme(const Mc7Block& b) {
  return static_cast<std::uint16_t>(b[b.size() - 10] << 8 | b[b.size() - 9]);
}

// ---- Checksum ------------------------------------------------------------------------------------

TEST(Mc7Pruefsumme, FolgtDerBlockdefinitionUndSchreibtBeiLadelaengeMinus10) {
  Mc7Block b = Block(12, 3, CodeBytes({0x1001, 0x4160, 0x0012, 0x6500}), {1, 0, 0, 0, 0, 0, 0, 0});
  b[b.size() - 10] = 0;
  b[b.size() - 9] = 0;
  const std::uint16_t erwartet = ErwartetePruefsumme(b);
  EXPECT_EQ(Mc7PruefsummeSetzen(b, false), erwartet);
  EXPECT_EQ(GespeichertePruefsumme(b), 0);  // not written without the flag
  EXPECT_EQ(Mc7PruefsummeSetzen(b, true), erwartet);
  EXPECT_EQ(GespeichertePruefsumme(b), erwartet);
  // Only bit 6 of the attribute byte counts.
  Mc7Block c = b;
  c[3] = 0x40;
  EXPECT_EQ(Mc7PruefsummeSetzen(c, false), erwartet);
  c[3] = 0x01;
  EXPECT_NE(Mc7PruefsummeSetzen(c, false), erwartet);
  // Header bytes outside the sum do not count.
  c = b;
  c[6] = 0x77;
  c[20] = 0x00;
  EXPECT_EQ(Mc7PruefsummeSetzen(c, false), erwartet);
}

TEST(Mc7Pruefsumme, NullWirdEinsUndOhnePpGibtEsKeine) {
  // Code whose last word is the CRC of everything before it: the whole sum is 0, stored as 1.
  std::vector<std::uint8_t> folge = {1, 12, 0x00, 0x04, 0x12, 0x34};
  const std::uint16_t crc = CrcBitweise(folge);
  Mc7Block b = Block(12, 1, {0x12, 0x34, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)},
                     {1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Mc7PruefsummeSetzen(b, true), 1);
  EXPECT_EQ(GespeichertePruefsumme(b), 1);

  b[0] = 'x';
  const Mc7Block vorher = b;
  EXPECT_EQ(Mc7PruefsummeSetzen(b, true), 0);
  EXPECT_EQ(b, vorher);
}

TEST(Mc7Pruefsumme, FortsetzenIstEinLaufInTeilen) {
  const std::vector<std::uint8_t> d = {0x00, 0x0C, 0x00, 0x06, 0x10, 0x01, 0x3D, 0x05, 0x65, 0x00};
  std::uint16_t crc = platform::stlcomp::Crc16Fortsetzen(d.data(), 4, 0);
  crc = platform::stlcomp::Crc16Fortsetzen(d.data() + 4, d.size() - 4, crc);
  EXPECT_EQ(crc, CrcBitweise(d));
}

// ---- FC and MAIN templates -------------------------------------------------------------------------

TEST(Mc7Vorlagen, FcVorlageSetztVarsVerweiseNummerUndPruefsumme) {
  const Worte code = {0x10B1, 0x2001, 0x10B2, 0x7E42, 0x0004, 0x10B1, 0x2001, 0x10B2, 0x6500};
  struct Fall {
    std::uint16_t vars;
    Worte erwartet;
  };
  const Fall faelle[] = {
      {1, code},
      {255, {0x10B1, 0x20FF, 0x10B2, 0x7E42, 0x0004, 0x10B1, 0x20FF, 0x10B2, 0x6500}},
      {256, {0x10B1, 0xFB78, 0x0100, 0x7E42, 0x0004, 0x10B1, 0xFB78, 0x0100, 0x6500}},
      {4711, {0x10B1, 0xFB78, 0x1267, 0x7E42, 0x0004, 0x10B1, 0xFB78, 0x1267, 0x6500}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.vars);
    Mc7Block b = Block(12, 2, CodeBytes(code), {1, 0, 0, 0, 0, 0, 0, 0});
    const std::size_t laenge = b.size();
    ASSERT_TRUE(FCVorlagePatchen(b, 300, f.vars));
    EXPECT_EQ(CodeWorte(b), f.erwartet);
    EXPECT_EQ(b[6], 0x01);
    EXPECT_EQ(b[7], 0x2C);
    EXPECT_EQ(b.size(), laenge);
    EXPECT_EQ(GespeichertePruefsumme(b), ErwartetePruefsumme(b));
  }
}

TEST(Mc7Vorlagen, MainVorlageSetztAufrufUndTriggerCodeAnDiePlatzhalter) {
  const Worte code = {0x10B1, 0x2001, 0x10B2, 0x0000, 0x0000, 0x0000, 0xFFFF, 0x1234,
                      0x0000, 0x0000, 0xFFFF, 0xFFFF, 0x6500};
  Mc7Block b = Block(12, 1, CodeBytes(code), {1, 0, 0, 0, 0, 0, 0, 0});
  const std::size_t laenge = b.size();
  const std::vector<std::uint8_t> aufruf = {0xAB, 0xCD, 0xEF, 0x01};
  const std::vector<std::uint8_t> trigger = {0x20, 0x07, 0x41, 0x40, 0x00, 0x3C, 0x68, 0x2D, 0x05, 0x00};
  ASSERT_TRUE(MainVorlagePatchen(b, 17, 7, aufruf, trigger));
  EXPECT_EQ(CodeWorte(b), (Worte{0x10B1, 0x2007, 0x10B2, 0xABCD, 0xEF01, 0x1234, 0x2007, 0x4140, 0x003C, 0x682D,
                                 0x0500, 0x6500}));
  EXPECT_EQ(b.size(), laenge + 4 + 10 - 16);
  EXPECT_EQ(Mc7Ladelaenge(b), b.size());
  EXPECT_EQ(Mc7Codelaenge(b), 24);
  EXPECT_EQ(Mc7Be16(b, 6), 17);
  EXPECT_EQ(std::string(b.end() - 28, b.end() - 20), "FAMILY01");  // the footer moved along
  EXPECT_EQ(GespeichertePruefsumme(b), ErwartetePruefsumme(b));
}

TEST(Mc7Vorlagen, MainVorlageOhnePlatzhalterOderMitPlatzhalterAusserhalbDesCodesWirdAbgelehnt) {
  const std::vector<std::uint8_t> ff(8, 0xFF);
  Mc7Block ohne = Block(12, 1, CodeBytes({0x0000, 0x0000, 0x0000, 0xFFFF, 0x6500}), {1, 0, 0, 0, 0, 0, 0, 0});
  Mc7Block vorher = ohne;
  EXPECT_FALSE(MainVorlagePatchen(ohne, 1, 2, ff, ff));
  // The second placeholder only in the description part behind the code: refused, not patched.
  Mc7Block aussen = Block(12, 1, CodeBytes({0x0000, 0x0000, 0x0000, 0xFFFF, 0x6500}),
                          {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_FALSE(MainVorlagePatchen(aussen, 1, 2, ff, ff));
  // A load length that is not the file's length.
  Mc7Block kurz = Block(12, 1, CodeBytes({0x0000, 0x0000, 0x0000, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF}),
                        {1, 0, 0, 0, 0, 0, 0, 0});
  kurz[11] = static_cast<std::uint8_t>(kurz[11] + 2);
  EXPECT_FALSE(MainVorlagePatchen(kurz, 1, 2, ff, ff));
}

// ---- VARS and buffer data blocks --------------------------------------------------------------------

TEST(Mc7Vorlagen, VarsDBFelderDesDynamischenUndDesOfflineModus) {
  const std::vector<std::uint8_t> daten(140, 0xAA);
  {
    Mc7Block b = Block(10, 1, daten, {1, 0, 0, 0, 0, 0, 0, 0});
    VarsDBWerte w;
    w.nummer = 44;
    w.ringBytes = 988;  // 47 records of 21 bytes (987) rounded up to even
    w.satzLaenge = 21;
    w.datenLaenge = 11;
    w.ringDBs = {300};
    w.startBedingung = false;
    w.intervallMs = 50;
    ASSERT_TRUE(VarsDBVorlagePatchen(b, w));
    auto d = [&](std::size_t i) { return b[36 + i]; };
    EXPECT_EQ(Mc7Be16(b, 6), 44);
    EXPECT_EQ(Mc7Be16(b, 36 + 4), 300);
    EXPECT_EQ(Mc7Be32(b, 36 + 12), 0x84000000u + 8u * 987u);  // 0x84001ED8
    EXPECT_EQ(Mc7Be16(b, 36 + 18), 11);
    EXPECT_EQ(d(60), 1);
    EXPECT_EQ(Mc7Be32(b, 36 + 62), 50u);
    EXPECT_EQ(d(72), 0xAA);   // mode 3 fields untouched
    EXPECT_EQ(d(122), 0xAA);
    EXPECT_EQ(d(2), 0xAA);    // other bytes carried over
    EXPECT_EQ(GespeichertePruefsumme(b), ErwartetePruefsumme(b));
  }
  {
    Mc7Block b = Block(10, 1, daten, {1, 0, 0, 0, 0, 0, 0, 0});
    VarsDBWerte w;
    w.nummer = 45;
    w.offline = true;
    w.ringBytes = 988;  // 76 records of 13 bytes exactly
    w.satzLaenge = 13;
    w.datenLaenge = 3;
    w.ringDBs = {40, 41, 43};
    w.startBedingung = true;
    w.intervallMs = 1000;
    w.start = VarsZeitpunkt{2026, 12, 13, 7, 45};
    w.stopp = VarsZeitpunkt{2027, 1, 2, 23, 59};
    ASSERT_TRUE(VarsDBVorlagePatchen(b, w));
    auto d = [&](std::size_t i) { return b[36 + i]; };
    EXPECT_EQ(Mc7Be16(b, 36 + 4), 40);
    EXPECT_EQ(Mc7Be32(b, 36 + 12), 0x84001EE0u);
    EXPECT_EQ(d(60), 0);
    EXPECT_EQ(Mc7Be32(b, 36 + 62), 1000u);
    EXPECT_EQ(Mc7Be16(b, 36 + 72), 41);
    EXPECT_EQ(Mc7Be16(b, 36 + 74), 43);
    EXPECT_EQ(d(76), 0xAA);
    const std::vector<std::uint8_t> start(b.begin() + 36 + 122, b.begin() + 36 + 129);
    EXPECT_EQ(start, (std::vector<std::uint8_t>{26, 12, 13, 0xAA, 7, 45, 0}));
    const std::vector<std::uint8_t> stopp(b.begin() + 36 + 130, b.begin() + 36 + 137);
    EXPECT_EQ(stopp, (std::vector<std::uint8_t>{27, 1, 2, 0xAA, 23, 59, 0}));
    EXPECT_EQ(GespeichertePruefsumme(b), ErwartetePruefsumme(b));
  }
  // Too few data bytes for the fields: refused.
  Mc7Block klein = Block(10, 1, std::vector<std::uint8_t>(136, 0), {1, 0, 0, 0, 0, 0, 0, 0});
  VarsDBWerte w;
  w.ringDBs = {2};
  EXPECT_FALSE(VarsDBVorlagePatchen(klein, w));
}

TEST(Mc7Vorlagen, VarsWerteAusDenFenstereinstellungen) {
  TriggerEinstellungen t;
  t.startTyp = 1;
  t.start = core::DatumUhrzeit{13, 12, 2026, 7, 45, 30};
  t.stopTyp = 2;
  t.startB = true;
  const std::vector<std::uint32_t> ringe = {40, 41};
  const VarsDBWerte offline = VarsDBWerteFuerFenster(t, true, 44, 988, 3, 300, ringe, 20);
  EXPECT_EQ(offline.ringDBs, (std::vector<std::uint16_t>{40, 41}));
  EXPECT_EQ(offline.satzLaenge, 13u);
  ASSERT_TRUE(offline.start.has_value());
  EXPECT_EQ(offline.start->jahr, 2026);
  EXPECT_EQ(offline.start->minute, 45);
  EXPECT_FALSE(offline.stopp.has_value());
  EXPECT_TRUE(offline.startBedingung);
  const VarsDBWerte dynamisch = VarsDBWerteFuerFenster(t, false, 44, 988, 3, 300, ringe, 20);
  EXPECT_EQ(dynamisch.ringDBs, (std::vector<std::uint16_t>{300}));
  EXPECT_FALSE(dynamisch.start.has_value());  // set times only in the offline recording
  EXPECT_EQ(dynamisch.intervallMs, 20u);
}

TEST(Mc7Vorlagen, PufferDBErhaeltGroesseUndArraylaenge) {
  // Two data bytes, then a description part of 20 bytes whose bytes 15-16 hold the array length.
  std::vector<std::uint8_t> beschreibung(20, 0x11);
  beschreibung[15] = 2;
  beschreibung[16] = 0;
  Mc7Block b = Block(10, 2, {0x55, 0x66}, beschreibung);
  const std::size_t alt = b.size();
  ASSERT_TRUE(PufferDBGroessePatchen(b, 301, 988));
  EXPECT_EQ(b.size(), alt - 2 + 988);
  EXPECT_EQ(Mc7Ladelaenge(b), b.size());
  EXPECT_EQ(Mc7Codelaenge(b), 988);
  EXPECT_EQ(Mc7Be16(b, 6), 301);
  for (std::size_t i = 36; i < 36 + 988; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[36 + 988 + 15], 0xDC);
  EXPECT_EQ(b[36 + 988 + 16], 0x03);
  EXPECT_EQ(b[36 + 988 + 14], 0x11);
  EXPECT_EQ(std::string(b.end() - 20, b.end() - 12), "NAME0001");
  EXPECT_EQ(GespeichertePruefsumme(b), ErwartetePruefsumme(b));

  // A description part too short for the array length: refused.
  Mc7Block kurz = Block(10, 2, {0x55, 0x66}, {});
  EXPECT_FALSE(PufferDBGroessePatchen(kurz, 3, 100));
}

TEST(Mc7Vorlagen, PermanentVarsDB) {
  Mc7Block b = Block(10, 1, std::vector<std::uint8_t>(40, 0), {1, 0, 0, 0, 0, 0, 0, 0});
  const std::vector<std::uint16_t> dbs = {40, 41, 43};
  ASSERT_TRUE(PermanentVarsDBPatchen(b, 44, 3995, dbs));
  EXPECT_EQ(Mc7Be16(b, 6), 44);
  EXPECT_EQ(Mc7Be16(b, 36 + 8), 3995);
  EXPECT_EQ(Mc7Be16(b, 36 + 14), 3);
  EXPECT_EQ(Mc7Be16(b, 36 + 16), 40);
  EXPECT_EQ(Mc7Be16(b, 36 + 18), 41);
  EXPECT_EQ(Mc7Be16(b, 36 + 20), 43);
  EXPECT_EQ(GespeichertePruefsumme(b), ErwartetePruefsumme(b));
}

// ---- OB1 -----------------------------------------------------------------------------------------------

// OB1 with three code words and a description part: head (L1 = 2, L2 = 1), three bytes, then at
// the next even offset N1 = 1 (network length 6), N2 = 3 (statements at words 0, 1, 2).
Mc7Block Ob1(bool mitNetzen) {
  std::vector<std::uint8_t> beschreibung = {1, 0, 0, 2, 0, 1, 0, 0xA1, 0xA2, 0xA3};
  if (mitNetzen) {
    beschreibung.insert(beschreibung.end(), {1, 0, 6, 0, 3, 0, 0, 0, 1, 0, 2, 0});
  } else {
    beschreibung.insert(beschreibung.end(), {0, 0, 0x77, 0x77});
  }
  return Block(8, 1, CodeBytes({0xAAAA, 0xBBBB, 0x6500}), beschreibung);
}

TEST(Mc7OB1, PatchFuegtAufrufEinUndSchiebtNetzwerktabelleUndMarken) {
  struct Fall {
    std::uint16_t main;
    Worte aufruf;
    std::uint8_t netz;  // first network length afterwards
    std::uint8_t plus;  // words added to each statement offset
  };
  const Fall faelle[] = {
      {255, {0x3DFF, 0x700B, 0x0002}, 12, 3},
      {256, {0xFB70, 0x0100, 0x700B, 0x0002}, 14, 4},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.main);
    const Mc7Block alt = Ob1(true);
    Mc7Block neu;
    ASSERT_TRUE(OB1Patch(alt, f.main, &neu));
    const std::size_t bytes = 2 * f.aufruf.size();
    ASSERT_EQ(neu.size(), alt.size() + bytes);
    EXPECT_EQ(Mc7Ladelaenge(neu), neu.size());
    EXPECT_EQ(Mc7Codelaenge(neu), 6 + bytes);
    EXPECT_EQ(neu[20], 0x00);  // 0x12FF + 1, little-endian
    EXPECT_EQ(neu[21], 0x13);
    Worte code = f.aufruf;
    code.insert(code.end(), {0xAAAA, 0xBBBB, 0x6500});
    EXPECT_EQ(CodeWorte(neu), code);
    const std::size_t e = 36 + 6 + bytes;
    const std::vector<std::uint8_t> beschreibung(neu.begin() + static_cast<std::ptrdiff_t>(e),
                                                 neu.begin() + static_cast<std::ptrdiff_t>(e + 22));
    EXPECT_EQ(beschreibung, (std::vector<std::uint8_t>{1, 0, 0, 2, 0, 1, 0, 0xA1, 0xA2, 0xA3, 1, 0, f.netz, 0, 3, 0,
                                                      f.plus, 0, static_cast<std::uint8_t>(1 + f.plus), 0,
                                                      static_cast<std::uint8_t>(2 + f.plus), 0}));
    EXPECT_EQ(std::string(neu.end() - 28, neu.end() - 20), "zantro7z");
    EXPECT_EQ(std::string(neu.end() - 20, neu.end() - 12), "zykgen01");
    EXPECT_EQ(GespeichertePruefsumme(neu), ErwartetePruefsumme(neu));
    EXPECT_TRUE(OB1TraegtPatchmarken(neu));
    EXPECT_FALSE(OB1TraegtPatchmarken(alt));
  }
}

TEST(Mc7OB1, OhneNetzwerkeBleibtDieTabelleUndKaputteTabellenWerdenAbgelehnt) {
  const Mc7Block alt = Ob1(false);
  Mc7Block neu;
  ASSERT_TRUE(OB1Patch(alt, 5, &neu));
  const std::size_t e = 36 + 12;
  EXPECT_EQ(std::vector<std::uint8_t>(neu.begin() + e + 10, neu.begin() + e + 14),
            (std::vector<std::uint8_t>{0, 0, 0x77, 0x77}));

  // Lengths in the head that reach past the footer, and an entry count past it.
  Mc7Block lang = Ob1(true);
  lang[36 + 6 + 3] = 0xF0;
  EXPECT_FALSE(OB1Patch(lang, 5, &neu));
  Mc7Block viele = Ob1(true);
  viele[36 + 6 + 10 + 4] = 200;  // N2
  EXPECT_FALSE(OB1Patch(viele, 5, &neu));
}

TEST(Mc7OB1, DateiPatchSchreibtNeuUndLehntZuGrosseDateiMitTextAb) {
  testhilfe::SkriptSeam seam;
  const fs::path ordner = fs::temp_directory_path() / ("mc7ob1_" + std::to_string(::getpid()));
  fs::create_directories(ordner);
  const std::string pfad = (ordner / "OB1.MC7").string();
  const Mc7Block alt = Ob1(true);
  ASSERT_TRUE(Mc7DateiSchreiben(pfad, alt));
  ASSERT_TRUE(OB1Patchen(pfad, 9));
  Mc7Block gelesen, neu;
  ASSERT_TRUE(Mc7DateiLesen(pfad, kMc7VorlageDbMax, &gelesen));
  EXPECT_EQ(gelesen, alt);  // the saved OB1 stays
  ASSERT_TRUE(Mc7DateiLesen(pfad + ".new", kMc7VorlageDbMax, &neu));
  const Worte neuCode = CodeWorte(neu);
  EXPECT_EQ(Worte(neuCode.begin(), neuCode.begin() + 3), (Worte{0x3D09, 0x700B, 0x0002}));
  std::uint32_t code = 0, lade = 0;
  MC7LaengenLesen(pfad + ".new", &code, &lade);
  EXPECT_EQ(code, 12u);
  EXPECT_EQ(lade, neu.size());
  MC7LaengenLesen((ordner / "fehlt.MC7").string(), &code, &lade);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(lade, 0u);

  Mc7Block gross = Ob1(true);
  gross.resize(65537, 0);
  ASSERT_TRUE(Mc7DateiSchreiben(pfad, gross));
  EXPECT_FALSE(OB1Patchen(pfad, 9));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1590}));
  fs::remove_all(ordner);
}

// ---- Call code of modes 2 and 3 ----------------------------------------------------------------------

Mc7Signal Sig(const char* operand, std::uint16_t breite, std::uint16_t byte, std::uint8_t bit = 0,
              std::uint16_t db = 0) {
  return Mc7Signal{operand, breite, byte, bit, db};
}

TEST(Mc7Aufrufcode, EinzelnesBitTraegtBeideMarkenUndDenZeigerAufDenEingang) {
  const std::vector<Mc7Signal> s = {Sig("E1.2", 1, 1, 2)};
  const Mc7Code c = ZyklusgenauAufrufCodeErzeugen(s, {7, 2, 3, 4});
  EXPECT_EQ(c.worte, (Worte{0x1001, 0x4160, 0x0012, 0x681D, 0x4161, 0x0012, 0x681D, 0x4162, 0x0012, 0x3D07, 0x700B,
                            0x0008, 0x8100, 0x000A, 0x8700, 0x0091, 0x8700, 0x0092, 0x1002}));
  EXPECT_EQ(c.BigEndian().size(), 2 * c.worte.size());
  EXPECT_EQ(c.BigEndian()[0], 0x10);
  EXPECT_EQ(c.BigEndian()[1], 0x01);
}

TEST(Mc7Aufrufcode, DatenbausteinBitMitZweiwortFormen) {
  const std::vector<Mc7Signal> s = {Sig("DB5.DBX4.3", 1, 4, 3, 5)};
  EXPECT_EQ(ZyklusgenauAufrufCodeErzeugen(s, {300, 0, 0, 0}).worte,
            (Worte{0x1001, 0x4160, 0x0012, 0x2005, 0x0043, 0x0004, 0x4161, 0x0012, 0x681D, 0x4162, 0x0012, 0x681D,
                   0x4163, 0x0012, 0xFB70, 0x012C, 0x700B, 0x0008, 0x8700, 0x0091, 0x8700, 0x0092, 0x8700, 0x0093,
                   0x1002}));
}

TEST(Mc7Aufrufcode, AlleBreitenInSatzreihenfolgeMitPlaetzen) {
  const std::vector<Mc7Signal> s = {Sig("MB10", 8, 10), Sig("E0.0", 1, 0), Sig("MD20", 32, 20), Sig("AW4", 16, 4),
                                    Sig("DB300.DBW8", 16, 8, 0, 300)};
  const Mc7Code c = ZyklusgenauAufrufCodeErzeugen(s, {5, 2, 3, 255});
  const Worte erwartet = {
      // MD20
      0x1001, 0x4160, 0x0012, 0x3DFF, 0x700B, 0x0004, 0x8300, 0x00A0, 0x1002,
      // AW4
      0x1001, 0x4160, 0x0012, 0x3003, 0xFFFF, 0x7E66, 0x0013, 0x3D03, 0x700B, 0x0006, 0x8200, 0x0020, 0x8700, 0x0098,
      0x1002,
      // DB300.DBW8
      0x1001, 0x4160, 0x0012, 0xFB78, 0x012C, 0x7E42, 0x0008, 0x7E66, 0x0013, 0x3003, 0xFFFF, 0x7E66, 0x0015, 0x3D03,
      0x700B, 0x0006, 0x8700, 0x0098, 0x8700, 0x0098, 0x1002,
      // MB10
      0x1001, 0x4160, 0x0012, 0x3D02, 0x700B, 0x0004, 0x8300, 0x0050, 0x1002,
      // E0.0
      0x1001, 0x4160, 0x0012, 0x681D, 0x4161, 0x0012, 0x681D, 0x4162, 0x0012, 0x3D05, 0x700B, 0x0008, 0x8100, 0x0000,
      0x8700, 0x0091, 0x8700, 0x0092, 0x1002};
  EXPECT_EQ(c.worte, erwartet);
  const std::vector<SignalPlatz> p = SatzPlaetze(Mc7Breiten(s));
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[2].byteVersatz, 0);  // MD20
  EXPECT_EQ(p[3].byteVersatz, 4);  // AW4
  EXPECT_EQ(p[4].byteVersatz, 6);  // DBW8
  EXPECT_EQ(p[0].byteVersatz, 8);  // MB10
  EXPECT_EQ(p[1].byteVersatz, 9);  // E0.0
  EXPECT_EQ(p[1].bit, 0);
  EXPECT_EQ(p[3].bitBreite, 16);
}

TEST(Mc7Aufrufcode, NeunBitsTeilenSichZweiBytesMitDenMarkenAnDenGrenzen) {
  std::vector<Mc7Signal> s;
  for (int i = 0; i < 9; ++i) s.push_back(Sig("M0.0", 1, static_cast<std::uint16_t>(i / 8), static_cast<std::uint8_t>(i % 8)));
  const Worte w = ZyklusgenauAufrufCodeErzeugen(s, {5, 0, 0, 0}).worte;
  ASSERT_EQ(w.size(), 9u * 19u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const std::size_t a = 19u * static_cast<std::size_t>(i);
    EXPECT_EQ(w[a + 3], i == 7 || i == 8 ? 0x681D : 0x681C);  // last bit of its byte / of the list
    EXPECT_EQ(w[a + 6], i == 0 || i == 8 ? 0x681D : 0x681C);  // first bit of its byte
  }
  const std::vector<SignalPlatz> p = SatzPlaetze(Mc7Breiten(s));
  EXPECT_EQ(p[7].byteVersatz, 0);
  EXPECT_EQ(p[7].bit, 7);
  EXPECT_EQ(p[8].byteVersatz, 1);
  EXPECT_EQ(p[8].bit, 0);
}

// ---- Trigger code ---------------------------------------------------------------------------------------

TEST(Mc7Triggercode, BEBWirdZumSchreibenDesErgebnisses) {
  const Mc7Block fc12 = Block(12, 12, CodeBytes({0x1234, 0x0500, 0x6500}), {1, 0, 0, 0, 0, 0, 0, 0});
  std::vector<std::uint8_t> code;
  ASSERT_EQ(TriggerCodeAusFC12(fc12, 7, &code), TriggerCodeFehler::Keiner);
  EXPECT_EQ(code, CodeBytes({0x1234, 0x2007, 0x4140, 0x003C, 0x682D, 0x0500}));
  ASSERT_EQ(TriggerCodeAusFC12(fc12, 256, &code), TriggerCodeFehler::Keiner);
  EXPECT_EQ(code, CodeBytes({0x1234, 0xFB78, 0x0100, 0x4140, 0x003C, 0x682D, 0x0500}));
  const Mc7Block ohneBeb = Block(12, 12, CodeBytes({0x1234, 0x6500}), {1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(TriggerCodeAusFC12(ohneBeb, 7, &code), TriggerCodeFehler::KeinBEB);
}

TEST(Mc7Triggercode, DateiFehltOderEndetFalschMitTextOhneStartbedingungAchtMalFF) {
  testhilfe::SkriptSeam seam;
  const fs::path ordner = fs::temp_directory_path() / ("mc7trg_" + std::to_string(::getpid()));
  fs::create_directories(ordner);
  std::vector<std::uint8_t> code;
  ASSERT_TRUE(TriggerCodeErzeugen((ordner / "FC12.MC7").string(), false, 3, &code));
  EXPECT_EQ(code, std::vector<std::uint8_t>(8, 0xFF));
  EXPECT_FALSE(TriggerCodeErzeugen((ordner / "FC12.MC7").string(), true, 3, &code));
  ASSERT_TRUE(Mc7DateiSchreiben((ordner / "FC12.MC7").string(),
                                Block(12, 12, CodeBytes({0x1234, 0x6500}), {1, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_FALSE(TriggerCodeErzeugen((ordner / "FC12.MC7").string(), true, 3, &code));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1504, 1505}));
  fs::remove_all(ordner);
}

// ---- Permanent mode -----------------------------------------------------------------------------------

TEST(Mc7Permanent, OperandLadecode) {
  struct Fall {
    const char* operand;
    std::uint16_t db;
    Worte erwartet;
  };
  const Fall faelle[] = {
      {"MB130", 0, {0x7E31, 0x0082}}, {"MB127", 0, {0x0A7F}},          {"E1.2", 0, {0xC201}},
      {"I1.2", 0, {0xC201}},          {"T300", 0, {0xFBE6, 0x012C}},   {"T5", 0, {0x0205}},
      {"Z7", 0, {0x4207}},            {"C300", 0, {0xFBF6, 0x012C}},   {"EW200", 0, {0x7E12, 0x00C8}},
      {"AD4", 0, {0x5A84}},           {"QB1", 0, {0x4A81}},            {"A200.7", 0, {0x0027, 0x00C8}},
      {"M3.1", 0, {0x8103}},          {"MW8", 0, {0x1208}},            {"PEW256", 0, {0x7E02, 0x0100}},
      {"DB5.DBW4", 5, {0x2005, 0x7E42, 0x0004}},                        {"DB300.DBX2.6", 300, {0xFB78, 0x012C, 0x0046, 0x0002}},
      {"DB7.DBD12", 7, {0x2007, 0x7E43, 0x000C}},                        {"X1", 0, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.operand);
    Worte w;
    OperandLadenCode(f.operand, f.db, &w);
    EXPECT_EQ(w, f.erwartet);
  }
}

TEST(Mc7Permanent, CodeUndBitsProMesswert) {
  // 3 bits and one byte: the byte first, then the bits, then the padding words; 8 + 3 -> 16.
  const std::vector<Mc7Signal> s = {Sig("M0.0", 1, 0, 0), Sig("M0.1", 1, 0, 1), Sig("MB5", 8, 5), Sig("M0.2", 1, 0, 2)};
  const PermanentCode p = PermanentCodeErzeugen(10, s);
  EXPECT_EQ(p.reihenfolge, (std::vector<int>{2, 0, 1, 3}));
  EXPECT_TRUE(p.auffuellen);
  EXPECT_EQ(p.bitsProMesswert, 16u);
  const Worte byteTeil = {0x200A, 0x7E42, 0x0004, 0x2903, 0x7E67, 0x0006, 0x0A05, 0xFB68, 0x0000, 0xBAE4,
                          0x0006, 0x200A, 0x7E42, 0x0004, 0x3007, 0x0001, 0x7900, 0x7E46, 0x0004};
  ASSERT_GT(p.code.worte.size(), byteTeil.size());
  EXPECT_EQ(Worte(p.code.worte.begin(), p.code.worte.begin() + static_cast<std::ptrdiff_t>(byteTeil.size())), byteTeil);
  const Worte bitTeil = {0x200A, 0x7E42, 0x0004, 0x2903, 0x7E41, 0x0006, 0x6847, 0x7E67, 0x0006, 0x8000,
                         0xFB68, 0x0000, 0x5964, 0x0006, 0x200A, 0x7E41, 0x0006, 0x3007, 0x0007, 0x2180,
                         0xFFB8, 0x000F, 0x7E42, 0x0004, 0x3007, 0x0001, 0x7900, 0x7E46, 0x0004, 0x3007,
                         0x0000, 0x7E45, 0x0006, 0x700B, 0x0007, 0x7E41, 0x0006, 0x1101, 0x7E45, 0x0006, 0xFFFF};
  EXPECT_EQ(Worte(p.code.worte.begin() + 19, p.code.worte.begin() + 19 + 41), bitTeil);
  const Worte polster = {0x200A, 0x7E42, 0x0004, 0x3007, 0x0001, 0x7900, 0x7E46, 0x0004, 0x3007, 0x0000, 0x7E45, 0x0006};
  ASSERT_EQ(p.code.worte.size(), 19u + 3u * 41u + polster.size());
  EXPECT_EQ(Worte(p.code.worte.end() - static_cast<std::ptrdiff_t>(polster.size()), p.code.worte.end()), polster);

  // Only bits: no padding, 13 bits give 13.
  std::vector<Mc7Signal> bits;
  for (int i = 0; i < 13; ++i) bits.push_back(Sig("E0.0", 1, 0, 0));
  const PermanentCode b = PermanentCodeErzeugen(300, bits);
  EXPECT_FALSE(b.auffuellen);
  EXPECT_EQ(b.bitsProMesswert, 13u);
  EXPECT_EQ(b.code.worte[0], 0xFB78);
  EXPECT_EQ(b.code.worte[1], 300);

  EXPECT_EQ(PermanentMesswerteProDB(8000, 16), 3995u);
  EXPECT_EQ(PermanentMesswerteProDB(65534, 1), 65535u);
}

// ---- Backup folder -------------------------------------------------------------------------------------

TEST(Mc7Sicherung, OrdnerPruefenZaehlenLoeschen) {
  const fs::path projekt = fs::temp_directory_path() / ("mc7prj_" + std::to_string(::getpid()));
  fs::create_directories(projekt);
  const std::string ordner = projekt.string() + "/";
  EXPECT_EQ(MC7SicherungsPfad(ordner), ordner + "_M_C_7_/");
  EXPECT_EQ(MC7SicherungsPfad(projekt.string()), ordner + "_M_C_7_/");
  EXPECT_FALSE(IstPatchSicherungVorhanden(ordner));
  EXPECT_EQ(MC7SicherungBausteineZaehlen(ordner), 0);
  fs::create_directories(MC7SicherungsPfad(ordner));
  for (const char* n : {"OB1.MC7", "OB1.MC7.new", "FC20.MC7", "DB7.mc7", "notiz.txt"}) {
    std::ofstream(MC7SicherungsPfad(ordner) + n) << "x";
  }
  EXPECT_TRUE(IstPatchSicherungVorhanden(ordner));
  EXPECT_EQ(MC7SicherungBausteineZaehlen(ordner), 2);
  EXPECT_TRUE(MC7SicherungLoeschen(ordner));
  EXPECT_FALSE(fs::exists(MC7SicherungsPfad(ordner)));
  EXPECT_TRUE(MC7SicherungLoeschen(ordner));
  fs::remove_all(projekt);
}

}  // namespace
