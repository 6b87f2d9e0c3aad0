// The value-file scanner: exactly the records of the file as it stood when the scanner opened it,
// across read-block boundaries, while the file grows, with a partial last record, and when the
// file is cut under it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GehalteneDatei.h"
#include "GraScanner.h"
#include "SignalTesthilfe.h"
#include "TestUmgebung.h"

namespace {

using signale::GraSaetze;
using signale::GraSatz;
using signale::GraScanner;
using signaltest::GraSchreiben;
using signaltest::kBasis;

// Record i: 10 ms apart from kBasis, value 1000 + i x 7, every 13th a pause marker.
GraSatz Satz(std::uint64_t i) {
  if (i % 13 == 12) return GraSatz{signale::kPauseSekunden, 0xFFFF, static_cast<std::uint32_t>(i)};
  const std::uint64_t t = i * 10;
  return GraSatz{kBasis + static_cast<std::uint32_t>(t / 1000), static_cast<std::uint16_t>(t % 1000),
                 static_cast<std::uint32_t>(1000 + i * 7)};
}

std::vector<GraSatz> Saetze(std::uint64_t von, std::uint64_t bis) {
  std::vector<GraSatz> r;
  for (std::uint64_t i = von; i < bis; ++i) r.push_back(Satz(i));
  return r;
}

void Anhaengen(const std::string& pfad, const std::vector<GraSatz>& saetze, const std::string& rest = "") {
  std::string b(saetze.size() * signale::kSatzGroesse, '\0');
  for (std::size_t i = 0; i < saetze.size(); ++i) {
    signale::GraSatzKodieren(saetze[i], reinterpret_cast<std::uint8_t*>(&b[i * 10]));
  }
  b += rest;
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
  ::close(fd);
}

// What a scan handed over: every record with the index the run gave it, and the run sizes.
struct Gesehen {
  std::vector<std::uint64_t> indizes;
  std::vector<GraSatz> saetze;
  std::vector<std::uint32_t> bloecke;

  bool operator()(const GraSaetze& b) {
    bloecke.push_back(b.Anzahl());
    for (std::uint32_t i = 0; i < b.Anzahl(); ++i) {
      indizes.push_back(b.Index(i));
      saetze.push_back(GraSatz{b.Sekunden(i), b.Millisekunden(i), b.Wert(i)});
    }
    return true;
  }
};

void GleichePruefen(const std::vector<GraSatz>& ist, std::uint64_t von, std::uint64_t bis) {
  ASSERT_EQ(ist.size(), bis - von);
  for (std::uint64_t i = von; i < bis; ++i) {
    const GraSatz s = Satz(i);
    const GraSatz& g = ist[i - von];
    ASSERT_TRUE(g.sekunden == s.sekunden && g.millisekunden == s.millisekunden && g.wert == s.wert) << i;
  }
}

class Scanner : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string Pfad() { return umgebung.Pfad("MW10.GRA"); }
};

struct BlockFall {
  std::uint64_t saetze;
  std::uint32_t block;
  std::uint64_t von, bis;  // records asked for; bis beyond the file means "to the end"
};

class ScannerBloecke : public Scanner, public ::testing::WithParamInterface<BlockFall> {};

TEST_P(ScannerBloecke, GibtGenauDieSaetzeInDateiordnung) {
  const BlockFall f = GetParam();
  GraSchreiben(Pfad(), Saetze(0, f.saetze));
  GraScanner s(Pfad(), f.block);
  ASSERT_TRUE(s.Offen());
  EXPECT_EQ(s.SatzAnzahl(), f.saetze);
  Gesehen g;
  EXPECT_TRUE(s.Durchlaufen(std::ref(g), f.von, f.bis));
  EXPECT_FALSE(s.Fehler());
  const std::uint64_t bis = std::min(f.bis, f.saetze);
  const std::uint64_t von = std::min(f.von, bis);
  ASSERT_NO_FATAL_FAILURE(GleichePruefen(g.saetze, von, bis));
  for (std::size_t i = 0; i < g.indizes.size(); ++i) ASSERT_EQ(g.indizes[i], von + i);
  // Full blocks except the last one.
  for (std::size_t k = 0; k < g.bloecke.size(); ++k) {
    EXPECT_GT(g.bloecke[k], 0u);
    if (k + 1 < g.bloecke.size()) {
      EXPECT_EQ(g.bloecke[k], f.block);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ScannerBloecke,
    ::testing::Values(BlockFall{0, 4, 0, GraScanner::kBisEnde},       // empty file: no block at all
                      BlockFall{1, 1, 0, GraScanner::kBisEnde},       // one record, block of one
                      BlockFall{56, 7, 0, GraScanner::kBisEnde},      // exactly 8 blocks
                      BlockFall{57, 7, 0, GraScanner::kBisEnde},      // one record over a boundary
                      BlockFall{55, 7, 0, GraScanner::kBisEnde},      // one short of it
                      BlockFall{100, 7, 13, 41},                      // a stretch within the file
                      BlockFall{100, 7, 14, 21},                      // exactly one block
                      BlockFall{100, 7, 10, 40},                      // a short last block inside
                      BlockFall{100, 7, 0, GraScanner::kBisEnde},     // many blocks, a short last one
                      BlockFall{100, 7, 95, 500},                     // end beyond the file
                      BlockFall{100, 7, 120, 130},                    // start beyond the file
                      BlockFall{2 * signale::kScanBlockSaetze + 5, signale::kScanBlockSaetze, 0,
                                GraScanner::kBisEnde}));              // the default block

TEST_F(Scanner, SiehtNurDieSaetzeVomOeffnenWennDieDateiWaechst) {
  GraSchreiben(Pfad(), Saetze(0, 50));
  GraScanner s(Pfad(), 8);
  Gesehen g;
  bool angehaengt = false;
  // The recording appends while the scan runs: 30 records and a partial one after the first block.
  EXPECT_TRUE(s.Durchlaufen([&](const GraSaetze& b) {
    if (!angehaengt) {
      Anhaengen(Pfad(), Saetze(50, 80), "\x01\x02\x03");
      angehaengt = true;
    }
    return g(b);
  }));
  ASSERT_NO_FATAL_FAILURE(GleichePruefen(g.saetze, 0, 50));
  EXPECT_FALSE(s.Fehler());
  // The next scan sees what was appended, the partial record still not.
  GraScanner neu(Pfad(), 8);
  EXPECT_EQ(neu.SatzAnzahl(), 80u);
  Gesehen g2;
  EXPECT_TRUE(neu.Durchlaufen(std::ref(g2)));
  ASSERT_NO_FATAL_FAILURE(GleichePruefen(g2.saetze, 0, 80));
}

TEST_F(Scanner, PartiellerLetzterSatzZaehltNicht) {
  GraSchreiben(Pfad(), Saetze(0, 20), std::string("\xAA\xBB\xCC\xDD\xEE\xFF\x11", 7));
  GraScanner s(Pfad(), 6);
  EXPECT_EQ(s.SatzAnzahl(), 20u);
  Gesehen g;
  EXPECT_TRUE(s.Durchlaufen(std::ref(g)));
  ASSERT_NO_FATAL_FAILURE(GleichePruefen(g.saetze, 0, 20));
  GraSatz x;
  EXPECT_FALSE(s.SatzLesen(20, x));
  EXPECT_TRUE(s.Lesen(20, 5).Leer());

  // Completed while the scanner is open: still the 20 records of the start.
  Anhaengen(Pfad(), {}, "abc");
  Gesehen g2;
  EXPECT_TRUE(s.Durchlaufen(std::ref(g2)));
  EXPECT_EQ(g2.saetze.size(), 20u);

  // A file below one record holds none.
  GraSchreiben(Pfad(), {}, "123456789");
  GraScanner klein(Pfad());
  EXPECT_TRUE(klein.Offen());
  EXPECT_EQ(klein.SatzAnzahl(), 0u);
  Gesehen g3;
  EXPECT_TRUE(klein.Durchlaufen(std::ref(g3)));
  EXPECT_TRUE(g3.bloecke.empty());
}

TEST_F(Scanner, DateiGekuerztEndetMitDenGanzenSaetzen) {
  GraSchreiben(Pfad(), Saetze(0, 50));
  GraScanner s(Pfad(), 8);
  Gesehen g;
  bool gekuerzt = false;
  // Cut to 20 records and a half after the first block: records 0..19 come, then the scan fails.
  EXPECT_FALSE(s.Durchlaufen([&](const GraSaetze& b) {
    if (!gekuerzt) {
      std::filesystem::resize_file(Pfad(), 205);
      gekuerzt = true;
    }
    return g(b);
  }));
  EXPECT_TRUE(s.Fehler());
  ASSERT_NO_FATAL_FAILURE(GleichePruefen(g.saetze, 0, 20));
  EXPECT_TRUE(s.Naechste().Leer());
}

TEST_F(Scanner, FehlendeDateiUndAbbruch) {
  GraScanner fehlt(Pfad());
  EXPECT_FALSE(fehlt.Offen());
  EXPECT_EQ(fehlt.SatzAnzahl(), 0u);
  EXPECT_FALSE(fehlt.Durchlaufen([](const GraSaetze&) { return true; }));
  EXPECT_TRUE(fehlt.Naechste().Leer());

  // A folder is no value file.
  GraScanner ordner(umgebung.Pfad(""));
  EXPECT_FALSE(ordner.Offen());

  GraSchreiben(Pfad(), Saetze(0, 30));
  GraScanner s(Pfad(), 4);
  int bloecke = 0;
  EXPECT_FALSE(s.Durchlaufen([&](const GraSaetze&) { return ++bloecke < 2; }));
  EXPECT_EQ(bloecke, 2);
  EXPECT_FALSE(s.Fehler());
}

TEST_F(Scanner, NaechsteLesenUndEinzelsaetze) {
  GraSchreiben(Pfad(), Saetze(0, 30));
  GraScanner s(Pfad(), 8);
  // Pulled block by block from a position, as scans of several files in step do.
  s.Positionieren(5);
  std::vector<std::uint32_t> bloecke;
  std::vector<GraSatz> alle;
  for (GraSaetze b = s.Naechste(); !b.Leer(); b = s.Naechste()) {
    EXPECT_EQ(b.ErsterIndex(), 5u + alle.size());
    bloecke.push_back(b.Anzahl());
    for (std::uint32_t i = 0; i < b.Anzahl(); ++i) alle.push_back(b.Dekodiert(i));
  }
  EXPECT_EQ(bloecke, (std::vector<std::uint32_t>{8, 8, 8, 1}));
  ASSERT_NO_FATAL_FAILURE(GleichePruefen(alle, 5, 30));
  EXPECT_EQ(s.Position(), 30u);
  s.Positionieren(1000);
  EXPECT_EQ(s.Position(), 30u);

  // A run larger than the block comes in one piece, cut to the file.
  const GraSaetze b = s.Lesen(2, 100);
  ASSERT_EQ(b.Anzahl(), 28u);
  EXPECT_EQ(b.Index(0), 2u);
  EXPECT_EQ(b.Wert(0), Satz(2).wert);
  EXPECT_TRUE(b.Pause(10));  // record 12
  EXPECT_EQ(b.ZeitMs(1), signale::SatzZeitMs(Satz(3).sekunden, Satz(3).millisekunden));

  GraSatz x;
  ASSERT_TRUE(s.SatzLesen(29, x));
  EXPECT_EQ(x.wert, Satz(29).wert);
  EXPECT_FALSE(s.SatzLesen(30, x));
}

TEST_F(Scanner, SatzindexUndVersatzUeber32Bit) {
  // A sparse file whose records lie beyond 4 GiB and beyond record index 2^32; only the records
  // written take space on the disk.
  const std::uint64_t index = (std::uint64_t{1} << 32) + 5;
  {
    const int fd = ::open(Pfad().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::uint8_t b[20];
    signale::GraSatzKodieren(Satz(1), b);
    signale::GraSatzKodieren(Satz(2), b + 10);
    const off_t pos = static_cast<off_t>(index * signale::kSatzGroesse);
    const bool ok = ::pwrite(fd, b, 20, pos) == 20;
    ::close(fd);
    if (!ok) UEBERSPRINGEN_ODER_SCHEITERN("the file system of the temporary folder takes no file this large");
  }
  GraScanner s(Pfad(), 4);
  ASSERT_EQ(s.SatzAnzahl(), index + 2);
  GraSatz x;
  ASSERT_TRUE(s.SatzLesen(index + 1, x));
  EXPECT_EQ(x.wert, Satz(2).wert);
  Gesehen g;
  EXPECT_TRUE(s.Durchlaufen(std::ref(g), index - 3));
  ASSERT_EQ(g.saetze.size(), 5u);
  EXPECT_EQ(g.indizes.front(), index - 3);
  EXPECT_EQ(g.saetze[0].sekunden, 0u);  // the hole reads as zeros
  EXPECT_EQ(g.saetze[3].wert, Satz(1).wert);
  EXPECT_EQ(g.saetze[4].wert, Satz(2).wert);
  std::filesystem::remove(Pfad());
}

// A held file is read through one descriptor from one scanner to the next while the path names
// it: grown, it shows its new size; replaced under its name, the new file is read and the old
// one let go; gone, nothing is held and the scanner finds no file.
TEST_F(Scanner, GehalteneDateiFolgtDemPfad) {
  using signale::GehalteneDatei;
  const int vorher = GehalteneDatei::Gehalten();
  GraSchreiben(Pfad(), Saetze(0, 20));
  GehalteneDatei h;
  int fd = -1;
  {
    GraScanner s(h, Pfad(), 8);
    ASSERT_TRUE(s.Offen());
    EXPECT_EQ(s.SatzAnzahl(), 20u);
    Gesehen g;
    EXPECT_TRUE(s.Durchlaufen(std::ref(g)));
    ASSERT_NO_FATAL_FAILURE(GleichePruefen(g.saetze, 0, 20));
    ASSERT_TRUE(h.Haelt());
    EXPECT_EQ(GehalteneDatei::Gehalten(), vorher + 1);
    struct stat st {};
    bool schliessen = true;
    fd = h.Oeffnen(Pfad(), st, schliessen);
    EXPECT_FALSE(schliessen);
  }
  // The scanner left the held descriptor open.
  EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);

  Anhaengen(Pfad(), Saetze(20, 33));
  {
    GraScanner s(h, Pfad(), 8);
    EXPECT_EQ(s.SatzAnzahl(), 33u);
    Gesehen g;
    EXPECT_TRUE(s.Durchlaufen(std::ref(g), 16));
    ASSERT_NO_FATAL_FAILURE(GleichePruefen(g.saetze, 16, 33));
  }

  // Replaced by another file under the same name (written beside it and renamed over it).
  const std::string neu = umgebung.Pfad("neu.GRA");
  GraSchreiben(neu, Saetze(100, 105));
  std::filesystem::rename(neu, Pfad());
  {
    GraScanner s(h, Pfad(), 8);
    ASSERT_TRUE(s.Offen());
    EXPECT_EQ(s.SatzAnzahl(), 5u);
    Gesehen g;
    EXPECT_TRUE(s.Durchlaufen(std::ref(g)));
    ASSERT_EQ(g.saetze.size(), 5u);
    EXPECT_EQ(g.saetze[0].wert, Satz(100).wert);
    EXPECT_EQ(g.saetze[4].wert, Satz(104).wert);
  }
  EXPECT_EQ(GehalteneDatei::Gehalten(), vorher + 1);

  std::filesystem::remove(Pfad());
  {
    GraScanner s(h, Pfad(), 8);
    EXPECT_FALSE(s.Offen());
    EXPECT_EQ(s.SatzAnzahl(), 0u);
  }
  EXPECT_FALSE(h.Haelt());
  EXPECT_EQ(GehalteneDatei::Gehalten(), vorher);

  // A folder is no file to hold.
  GraScanner ordner(h, umgebung.Pfad(""), 8);
  EXPECT_FALSE(ordner.Offen());
  EXPECT_FALSE(h.Haelt());
}

// Beyond the program's limit a file is opened for the one read and closed after it.
TEST_F(Scanner, HoechstensSovieleGehalteneDateien) {
  using signale::GehalteneDatei;
  GraSchreiben(Pfad(), Saetze(0, 3));
  const int vorher = GehalteneDatei::Gehalten();
  std::vector<GehalteneDatei> halter(static_cast<std::size_t>(GehalteneDatei::kMaxGehalten - vorher + 1));
  struct stat st {};
  for (std::size_t i = 0; i + 1 < halter.size(); ++i) {
    bool schliessen = true;
    ASSERT_GE(halter[i].Oeffnen(Pfad(), st, schliessen), 0);
    ASSERT_FALSE(schliessen);
  }
  EXPECT_EQ(GehalteneDatei::Gehalten(), GehalteneDatei::kMaxGehalten);
  bool schliessen = false;
  const int fd = halter.back().Oeffnen(Pfad(), st, schliessen);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(schliessen);
  EXPECT_FALSE(halter.back().Haelt());
  ::close(fd);
  {
    GraScanner s(halter.back(), Pfad(), 8);
    EXPECT_EQ(s.SatzAnzahl(), 3u);
  }
  EXPECT_EQ(GehalteneDatei::Gehalten(), GehalteneDatei::kMaxGehalten);
  halter.front().Schliessen();
  EXPECT_EQ(GehalteneDatei::Gehalten(), GehalteneDatei::kMaxGehalten - 1);
  halter.clear();
  EXPECT_EQ(GehalteneDatei::Gehalten(), vorher);
}

}  // namespace
