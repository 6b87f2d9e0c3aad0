// The block templates of the system folder (data/system/MC7, mc7_off, MC7_2) are compiled by the
// project's compiler from the statement-list sources beside them: every block file must be
// exactly what the compiler makes of its source, and carry what the template patches need.
// With ZANTRO_VORLAGEN_SCHREIBEN=1 in the environment the test writes the block files anew
// (after a change of a source), and then checks them as always.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "TestUmgebung.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
namespace stl = platform::stlcomp;

struct VorlagenOrdner {
  std::string ordner;
  std::vector<std::string> quellen;  // relative to data/system; a later block replaces an earlier one
  std::vector<std::string> dateien;
};

const std::vector<VorlagenOrdner>& Ordner() {
  static const std::vector<VorlagenOrdner> kOrdner = {
      {"MC7", {"MC7/Vorlagen.awl"}, {"FC1.MC7", "FC2.MC7", "FC3.MC7", "FC4.MC7", "FC5.MC7", "DB1.MC7", "DB2.MC7"}},
      {"mc7_off",
       {"MC7/Vorlagen.awl", "mc7_off/Vorlagen.awl"},
       {"FC1.MC7", "FC2.MC7", "FC3.MC7", "FC4.MC7", "FC5.MC7", "DB1.MC7", "DB2.MC7"}},
      {"MC7_2", {"MC7_2/Vorlagen.awl"}, {"FC1.MC7", "DB1.MC7", "DB10.MC7"}},
  };
  return kOrdner;
}

std::string Name(const stl::Baustein& b) {
  return std::string(b.typ == stl::kBausteinDB ? "DB" : "FC") + std::to_string(b.nummer) + ".MC7";
}

// The block files the sources of one folder give, by file name.
std::map<std::string, Mc7Block> Uebersetzt(const VorlagenOrdner& o) {
  std::map<std::string, Mc7Block> r;
  for (const std::string& q : o.quellen) {
    const std::string text = testhilfe::DateiLesen(testhilfe::QuellSystemOrdner() + "/" + q);
    EXPECT_FALSE(text.empty()) << q;
    const stl::QuellErgebnis e = stl::QuelleUebersetzen(text, stl::Mnemonik::Deutsch);
    for (const stl::QuellFehler& f : e.fehler) {
      ADD_FAILURE() << q << " line " << f.zeile << " column " << f.spalte << ": fault " << static_cast<int>(f.fehler);
    }
    for (const stl::Baustein& b : e.bausteine) r[Name(b)] = stl::Mc7DateiErzeugen(b);
  }
  return r;
}

TEST(Mc7SystemVorlagenTest, BlockdateienSindWasDerCompilerAusIhrenQuellenMacht) {
  const bool schreiben = std::getenv("ZANTRO_VORLAGEN_SCHREIBEN") != nullptr;
  for (const VorlagenOrdner& o : Ordner()) {
    const std::map<std::string, Mc7Block> neu = Uebersetzt(o);
    std::vector<std::string> namen;
    for (const auto& [name, block] : neu) namen.push_back(name);
    std::vector<std::string> erwartet = o.dateien;
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(namen, erwartet) << o.ordner;
    for (const auto& [name, block] : neu) {
      const std::string pfad = testhilfe::QuellSystemOrdner() + "/" + o.ordner + "/" + name;
      if (schreiben) {
        ASSERT_TRUE(Mc7DateiSchreiben(pfad, block)) << pfad;
      }
      Mc7Block datei;
      ASSERT_TRUE(Mc7DateiLesen(pfad, kMc7VorlageDbMax, &datei)) << pfad;
      EXPECT_EQ(datei, block) << pfad << " differs from its source; run with ZANTRO_VORLAGEN_SCHREIBEN=1";
      EXPECT_TRUE(Mc7BlockGueltig(datei)) << pfad;
      EXPECT_EQ(Mc7Be16(datei, datei.size() - 10), Mc7PruefsummeSetzen(datei, false)) << pfad;
    }
  }
}

// The first byte offset of `muster` in the block's code, 0 when it is not there.
std::size_t Finden(const Mc7Block& b, std::initializer_list<std::uint8_t> muster) {
  const std::vector<std::uint8_t> m(muster);
  const std::size_t ende = kMc7Kopf + Mc7Codelaenge(b);
  for (std::size_t i = 1; i + m.size() <= ende; ++i) {
    if (std::equal(m.begin(), m.end(), b.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  }
  return 0;
}

TEST(Mc7SystemVorlagenTest, VorlagenTragenWasDieAnpassungenBrauchen) {
  for (const VorlagenOrdner& o : Ordner()) {
    const std::map<std::string, Mc7Block> b = Uebersetzt(o);
    for (const auto& [name, block] : b) {
      if (name.rfind("FC", 0) != 0) continue;
      // Every code template opens VARS through the marker words (BLD 177, AUF DB 1, BLD 178).
      Mc7Block kopie = block;
      EXPECT_GT(VarsDBVerweiseSetzen(kopie, 300), 0) << o.ordner << "/" << name;
    }
    // MAIN: the two placeholders, the first before the second, both where the NOP groups are.
    const Mc7Block& main = b.at("FC1.MC7");
    const std::size_t p1 = Finden(main, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    const std::size_t p2 = Finden(main, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_NE(p1, 0u) << o.ordner;
    ASSERT_GT(p2, p1) << o.ordner;
    // VARS
    const Mc7Block& vars = b.at("DB1.MC7");
    EXPECT_GE(Mc7Codelaenge(vars), o.ordner == "MC7_2" ? 36u : kVarsMinDaten) << o.ordner;
  }
  // The ring and data blocks can be sized: their length stands at 15 after the data.
  for (const char* ordner : {"MC7", "MC7_2"}) {
    for (const auto& [name, block] : Uebersetzt(Ordner()[ordner == std::string("MC7") ? 0 : 2])) {
      if (name != "DB2.MC7" && name != "DB10.MC7") continue;
      const std::size_t e = kMc7Kopf + Mc7Codelaenge(block);
      EXPECT_EQ(block[e + 15] | block[e + 16] << 8, Mc7Codelaenge(block)) << name;
      Mc7Block gross = block;
      ASSERT_TRUE(PufferDBGroessePatchen(gross, 40, 1000)) << name;
      EXPECT_EQ(Mc7Codelaenge(gross), 1000u);
    }
  }
  // The offline VARS differs from the dynamic one only in its "ring data blocks in turn" bit.
  const Mc7Block dyn = Uebersetzt(Ordner()[0]).at("DB1.MC7"), off = Uebersetzt(Ordner()[1]).at("DB1.MC7");
  ASSERT_EQ(dyn.size(), off.size());
  for (std::size_t i = kMc7Kopf; i < kMc7Kopf + Mc7Codelaenge(dyn); ++i) {
    EXPECT_EQ(dyn[i] ^ off[i], i == kMc7Kopf + 30 ? 0x04 : 0) << "data byte " << i - kMc7Kopf;
  }
}

}  // namespace
