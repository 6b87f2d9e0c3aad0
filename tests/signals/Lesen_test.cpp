// Reading value files back: time span, range loads, the range rebuild, bereiche.dat, lookups,
// value texts and statistics over a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "Oberflaeche.h"
#include "Schreibgrenze.h"
#include "SignalTesthilfe.h"
#include "SkriptSeam.h"

namespace {

using signale::Bereich;
using signale::GraphClass;
using signale::GraSatz;
using signale::kPauseSekunden;
using signaltest::FensterTest;
using signaltest::GraSchreiben;
using signaltest::kBasis;

constexpr GraSatz kPause{kPauseSekunden, 0xFFFF, 0};

// n records `schritt` ms apart from kBasis; value = wert0 + index.
std::vector<GraSatz> Saetze(std::uint32_t n, std::uint32_t schritt = 100, std::uint32_t wert0 = 0,
                            std::uint64_t startMs = 0) {
  std::vector<GraSatz> r;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint64_t t = startMs + std::uint64_t{i} * schritt;
    r.push_back(GraSatz{kBasis + static_cast<std::uint32_t>(t / 1000), static_cast<std::uint16_t>(t % 1000),
                        wert0 + i});
  }
  return r;
}

class Lesen : public FensterTest {
 protected:
  // A signal with a value file of these records, as the first signal of the window.
  GraphClass* MitDatei(const std::vector<GraSatz>& saetze, std::uint32_t typ = 7,
                       const std::string& operand = "MD10", const std::string& anhang = "") {
    GraphClass* k = Neu(operand, typ);
    GraSchreiben(k->GraPfad(), saetze, anhang);
    return k;
  }
  std::vector<Bereich> Tabelle() {
    auto s = fenster->Sperren();
    return fenster->Bereiche().Eintraege();
  }
};

TEST_F(Lesen, Zeitspanne) {
  GraphClass* k = Neu("MD10", 7);
  std::uint32_t spanne = 99;
  EXPECT_FALSE(k->GraDateiZeitspanne(k->GraPfad(), spanne));
  EXPECT_EQ(spanne, 0u);

  GraSchreiben(k->GraPfad(), Saetze(2, 5000));  // 20 bytes: too short for a span
  EXPECT_TRUE(k->GraDateiZeitspanne(k->GraPfad(), spanne));
  EXPECT_EQ(spanne, 0u);
  EXPECT_EQ(k->StartSekunden(), kBasis);  // the time base is still taken

  auto s = Saetze(10, 1000, 0, 250);
  s.push_back(kPause);
  GraSchreiben(k->GraPfad(), s);
  GraSatz letzter;
  EXPECT_TRUE(k->GraDateiZeitspanne(k->GraPfad(), spanne, &letzter));
  EXPECT_EQ(spanne, 9u);  // ends at the record before the pause marker
  EXPECT_EQ(letzter.sekunden, kPauseSekunden);
  EXPECT_EQ(k->StartMs(), 250u);
}

TEST_F(Lesen, BereichLadenLiestHoechstens29999Saetze) {
  GraphClass* k = MitDatei(Saetze(40000, 10));
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 40000, true));
  EXPECT_EQ(k->AnzeigeAnzahl(), 29999u);
  EXPECT_EQ(k->DateiSatzAnzahl(), 40000u);
  EXPECT_EQ(k->EndeGeladenerSatz(), 29999u);
  EXPECT_EQ(k->DauerSekunden(), 399u);
  EXPECT_EQ(k->DauerText(), "6 min 39 s");
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 35000, 29999, true));
  EXPECT_EQ(k->AnzeigeAnzahl(), 5000u);
  EXPECT_EQ(k->ErsterGeladenerSatz(), 35000u);
  EXPECT_EQ(k->Anzeigepuffer()[0].RelZeit, 350000u);
  EXPECT_EQ(k->MinWert, 35000);
  EXPECT_EQ(k->MaxWert, 39999);
  // Without reset the stored minimum and maximum only widen.
  k->MinWert = 100;
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 200, 10, false));
  EXPECT_EQ(k->MinWert, 100);
  EXPECT_EQ(k->MaxWert, 39999);
}

TEST_F(Lesen, BereichLadenMitMarkenPausenUndUmrechnung) {
  auto s = Saetze(6, 100, 0x10);
  s[3] = kPause;
  GraphClass* k = MitDatei(s, 3, "MW4");
  GraphClass* zweite = MitDatei(s, 3, "MW6");
  k->BitsShift = 4;
  zweite->BitsShift = 4;
  testhilfe::DateiSchreiben(fenster->FlagsPfad(), std::string("\0\0\1\0\0\0\0\0\2\0", 10));
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 6, true));
  ASSERT_TRUE(zweite->BereichLaden(zweite->GraPfad(), 0, 6, true));
  const signale::Messpunkt* p = k->Anzeigepuffer();
  EXPECT_EQ(p[1].Marke, 1);
  EXPECT_EQ(p[4].Marke, 2);
  EXPECT_EQ(p[5].Marke, 0);                        // Flags.bin holds 5 entries: the rest read 0
  EXPECT_EQ(zweite->Anzeigepuffer()[1].Marke, 0);  // marks belong to the first signal
  EXPECT_EQ(p[3].RelZeit, signale::kKeineRelZeit);
  EXPECT_EQ(p[4].RelZeit, 400u);
  EXPECT_EQ(p[2].Wert, 0x12u >> 4);
  EXPECT_EQ(k->WertText(2), "1");
  EXPECT_EQ(k->WertText(6), "*");
  EXPECT_EQ(k->MaxWert, 0x15 >> 4);  // the pause marker's value is no sample
}

TEST_F(Lesen, FloatOhneZahlWirdDurchDenVorigenWertErsetzt) {
  std::vector<GraSatz> s = Saetze(3);
  s[0].wert = signale::FloatZuBits(std::nanf(""));
  s[1].wert = signale::FloatZuBits(2.5f);
  s[2].wert = signale::FloatZuBits(std::nanf(""));
  GraphClass* k = MitDatei(s, 5, "MD20");
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 3, true));
  EXPECT_EQ(k->Anzeigepuffer()[0].Wert, 0u);
  EXPECT_EQ(k->Anzeigepuffer()[2].Wert, signale::FloatZuBits(2.5f));
  EXPECT_DOUBLE_EQ(k->MinWertF, 0.0);  // the stand-in 0 is drawn, so it counts
  EXPECT_DOUBLE_EQ(k->MaxWertF, 2.5);
}

struct KaputtFall {
  const char* name;
  std::uint32_t saetze;
  std::string anhang;  // bytes after the whole records
  std::uint32_t geladen;
};

class KaputteWertdatei : public Lesen, public ::testing::WithParamInterface<KaputtFall> {};

TEST_P(KaputteWertdatei, LaedtOhneGuteSaetzeZuVerlieren) {
  const KaputtFall& f = GetParam();
  GraphClass* k = MitDatei(Saetze(f.saetze), 7, "MD10", f.anhang);
  EXPECT_TRUE(k->BereichLaden(k->GraPfad(), 0, 29999, true)) << f.name;
  EXPECT_EQ(k->AnzeigeAnzahl(), f.geladen) << f.name;
  double mn, mx;
  EXPECT_TRUE(k->BereicheErmitteln(k->GraPfad(), 29999, 86400000, mn, mx)) << f.name;
  std::uint32_t summe = 0;
  for (const Bereich& b : Tabelle()) summe += b.SatzAnzahl;
  EXPECT_EQ(summe, f.geladen) << f.name;
  EXPECT_GE(Tabelle().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Dateien, KaputteWertdatei,
                         ::testing::Values(KaputtFall{"partial last record", 25, "\x01\x02\x03", 25},
                                           KaputtFall{"zero bytes", 0, "", 0},
                                           KaputtFall{"only a partial record", 0, "abcdefg", 0},
                                           KaputtFall{"one record", 1, "", 1}));

// A long range is decoded in stretches; whatever the cut, every sample must come out as one pass
// from the start of the range gives it. The file holds runs of FLOATs that are not a number and
// pause markers around every place the range could be cut into 2, 3 or 4 stretches, a
// Flags.bin that ends inside the range and a partial record at the end.
struct LangFall {
  const char* name;
  std::uint32_t typ;
  const char* operand;
  std::uint32_t erster;
};

class LangerBereich : public Lesen, public ::testing::WithParamInterface<LangFall> {};

TEST_P(LangerBereich, GleichtEinemDurchgangVomAnfang) {
  const LangFall& f = GetParam();
  constexpr std::uint32_t kSaetze = 31000;
  constexpr std::uint32_t kMarken = 25000;
  const bool gleitkomma = f.typ == 5;
  const std::uint32_t n = std::min(29999u, kSaetze - f.erster);
  std::vector<std::uint32_t> grenzen;  // relative to the range start
  for (std::uint32_t teile : {2u, 3u, 4u}) {
    const std::uint32_t laenge = (n + teile - 1) / teile;
    for (std::uint32_t k = 1; k < teile; ++k) grenzen.push_back(k * laenge);
  }
  std::vector<GraSatz> s = Saetze(kSaetze, 10);
  const std::uint32_t nan = signale::FloatZuBits(std::nanf(""));
  for (std::uint32_t i = 0; i < kSaetze; ++i) {
    s[i].wert = gleitkomma ? signale::FloatZuBits(static_cast<float>(i % 977) * 0.5f - 100.0f)
                           : static_cast<std::uint32_t>(static_cast<std::int32_t>(i % 977) * 3 - 1000);
  }
  for (std::uint32_t b : grenzen) {
    const std::uint32_t g = f.erster + b;
    if (g + 3 >= kSaetze) continue;
    for (std::uint32_t i = g - 1; i <= g + 1; ++i) s[i].wert = gleitkomma ? nan : s[i].wert;
    s[g + 2] = kPause;
  }
  // The range's very first record is not a number either (it stands in as 0), and one cut falls
  // on a pause marker that carries one.
  if (gleitkomma) s[f.erster].wert = nan;
  s[f.erster + 10000] = GraSatz{kPauseSekunden, 0xFFFF, gleitkomma ? nan : 0};
  GraphClass* k = MitDatei(s, f.typ, f.operand, "\x01\x02\x03");
  std::string flags(std::size_t{kMarken} * 2, '\0');
  for (std::uint32_t i = 0; i < kMarken; ++i) flags[std::size_t{i} * 2] = static_cast<char>(i % 5);
  testhilfe::DateiSchreiben(fenster->FlagsPfad(), flags);

  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), f.erster, 29999, true)) << f.name;
  ASSERT_EQ(k->AnzeigeAnzahl(), n) << f.name;
  std::uint32_t vorher = 0;
  double mn = std::numeric_limits<double>::max(), mx = -mn;
  for (std::uint32_t r = 0; r < n; ++r) {
    const std::uint32_t i = f.erster + r;
    const signale::Messpunkt& m = k->Anzeigepuffer()[r];
    const bool pause = s[i].sekunden == kPauseSekunden;
    std::uint32_t w = s[i].wert;
    if (gleitkomma && std::isnan(signale::BitsZuFloat(w))) w = vorher;
    vorher = w;
    ASSERT_EQ(m.Sekunden, s[i].sekunden) << f.name << " record " << i;
    ASSERT_EQ(m.Wert, w) << f.name << " record " << i;
    ASSERT_EQ(m.Marke, i < kMarken ? i % 5 : 0u) << f.name << " record " << i;
    ASSERT_EQ(m.RelZeit, pause ? signale::kKeineRelZeit : i * 10) << f.name << " record " << i;
    if (pause) continue;
    const double x = gleitkomma ? signale::BitsZuFloat(w) : static_cast<std::int32_t>(w);
    mn = std::min(mn, x);
    mx = std::max(mx, x);
  }
  if (gleitkomma) {
    EXPECT_DOUBLE_EQ(k->MinWertF, mn) << f.name;
    EXPECT_DOUBLE_EQ(k->MaxWertF, mx) << f.name;
  } else {
    EXPECT_EQ(k->MinWert, mn) << f.name;
    EXPECT_EQ(k->MaxWert, mx) << f.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Typen, LangerBereich,
                         ::testing::Values(LangFall{"float from the start", 5, "MD20", 0},
                                           LangFall{"float inside", 5, "MD20", 503},
                                           LangFall{"float to the end", 5, "MD20", 19001},
                                           LangFall{"dint inside", 7, "MD10", 503},
                                           LangFall{"dint to the end", 7, "MD10", 19001}));

// Range loads decode four records at once with AVX-512 or eight with AVX2 where the processor
// can, and record by record elsewhere; every way must give the display buffer and the extremes a
// plain walk over the records gives. The file holds pause markers inside, at the ends of and filling a group of eight,
// FLOATs that are not a number or zeros of either sign, INTs whose high half is not their sign,
// DWORDs above 2^31 and negative DINTs; Flags.bin ends inside the last ranges. The counts leave
// part of a group, and the long ranges are cut into stretches.
struct VektorFall {
  const char* name;
  std::uint32_t typ;
  const char* operand;
  std::uint32_t erster;
  std::uint32_t anzahl;
  bool ersteKurve;     // the window's first signal: marks from Flags.bin
  bool nullen = false;  // FLOATs: positive but for -0 and then +0 at the same place of a group
};

class VektorUndEinzeln : public Lesen, public ::testing::WithParamInterface<VektorFall> {
 protected:
  void TearDown() override {
    signale::VektorDekodierenErlauben(true);
    signale::Avx512DekodierenErlauben(true);
    Lesen::TearDown();
  }
};

TEST_P(VektorUndEinzeln, GebenWasDieSaetzeSagen) {
  const VektorFall& f = GetParam();
  constexpr std::uint32_t kSaetze = 31000;
  constexpr std::uint32_t kMarken = kSaetze - 7;
  const bool gleitkomma = f.typ == 5;
  std::vector<GraSatz> s = Saetze(kSaetze, 10);
  for (std::uint32_t i = 0; i < kSaetze; ++i) {
    const std::uint32_t r = i - f.erster;
    if (gleitkomma && f.nullen) {
      s[i].wert = signale::FloatZuBits(r == 3 ? -0.0f : r == 27 ? 0.0f : 1.0f + static_cast<float>(i % 50));
    } else if (gleitkomma) {
      float x = static_cast<float>(i % 1000) * 0.25f;  // 0 is the minimum: its sign counts
      if (i % 13 == 5 || i % 400 == 8) x = std::nanf("");
      if (i % 101 == 7) x = -0.0f;
      if (i % 103 == 9) x = 0.0f;
      s[i].wert = signale::FloatZuBits(x);
    } else if (f.typ == 3) {
      s[i].wert = (i * 40503u) & 0xFFFFu;
    } else {
      s[i].wert = i * 0x9E3779B1u;  // every bit pattern, the sign of either half set or not
    }
    // Pause markers hold values beyond every real one, which must not reach the extremes.
    if (i % 37 == 36 || (r >= 16 && r < 24) || r + 1 == f.anzahl) {
      const bool oben = i % 2 == 0;
      std::uint32_t w = oben ? 0x7FFFFFFFu : 0x80000000u;
      if (gleitkomma) {
        w = signale::FloatZuBits(oben ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
      } else if (f.typ == 4) {
        w = oben ? 0xFFFFFFFFu : 0u;
      } else if (f.typ == 6) {
        w = oben ? 0x7FFFu : 0x8000u;
      }
      s[i] = GraSatz{kPauseSekunden, 0xFFFF, w};
    }
  }
  if (gleitkomma && f.erster == 0) s[f.erster].wert = signale::FloatZuBits(std::nanf(""));
  if (!f.ersteKurve) MitDatei(Saetze(3), 7, "MD30");
  GraphClass* k = MitDatei(s, f.typ, f.operand);
  std::string flags(std::size_t{kMarken} * 2, '\0');
  for (std::uint32_t i = 0; i < kMarken; ++i) flags[std::size_t{i} * 2] = static_cast<char>(1 + i % 7);
  testhilfe::DateiSchreiben(fenster->FlagsPfad(), flags);

  // What the records say, taken one after the other (the first of two equal extremes stays,
  // which decides between -0 and +0).
  const std::uint32_t n = std::min({f.anzahl, 29999u, kSaetze - f.erster});
  std::vector<signale::Messpunkt> erwartet;
  std::int32_t mn = std::numeric_limits<std::int32_t>::max(), mx = std::numeric_limits<std::int32_t>::min();
  std::uint32_t mnU = 0xFFFFFFFFu, mxU = 0;
  float mnF = std::numeric_limits<float>::infinity(), mxF = -mnF;
  std::uint32_t vorher = 0;
  for (std::uint32_t i = f.erster; i < f.erster + n; ++i) {
    std::uint32_t w = s[i].wert;
    if (gleitkomma && std::isnan(signale::BitsZuFloat(w))) w = vorher;
    vorher = w;
    const bool pause = s[i].sekunden == kPauseSekunden;
    const std::uint16_t marke = f.ersteKurve && i < kMarken ? static_cast<std::uint16_t>(1 + i % 7) : 0;
    erwartet.emplace_back(s[i].sekunden, s[i].millisekunden, w, pause ? signale::kKeineRelZeit : i * 10, marke);
    if (pause) continue;
    const auto ganz = f.typ == 6 ? std::int32_t{static_cast<std::int16_t>(w & 0xFFFFu)} : static_cast<std::int32_t>(w);
    if (ganz < mn) mn = ganz;
    if (ganz > mx) mx = ganz;
    if (w < mnU) mnU = w;
    if (w > mxU) mxU = w;
    if (signale::BitsZuFloat(w) < mnF) mnF = signale::BitsZuFloat(w);
    if (signale::BitsZuFloat(w) > mxF) mxF = signale::BitsZuFloat(w);
  }

  // AVX-512 where the processor has it, AVX2 where it has that, record by record.
  for (int weise : {0, 1, 2}) {
    SCOPED_TRACE(std::string(f.name) + (weise == 0   ? ", four at once where possible"
                                        : weise == 1 ? ", eight at once where possible"
                                                     : ", record by record"));
    signale::VektorDekodierenErlauben(weise < 2);
    signale::Avx512DekodierenErlauben(weise == 0);
    ASSERT_TRUE(k->BereichLaden(k->GraPfad(), f.erster, f.anzahl, true));
    ASSERT_EQ(k->AnzeigeAnzahl(), n);
    for (std::uint32_t r = 0; r < n; ++r) {
      const signale::Messpunkt& a = k->Anzeigepuffer()[r];
      const signale::Messpunkt& e = erwartet[r];
      ASSERT_EQ(a.Sekunden, e.Sekunden) << "record " << r;
      ASSERT_EQ(a.Millisekunden, e.Millisekunden) << "record " << r;
      ASSERT_EQ(a.Wert, e.Wert) << "record " << r;
      ASSERT_EQ(a.RelZeit, e.RelZeit) << "record " << r;
      ASSERT_EQ(a.Marke, e.Marke) << "record " << r;
    }
    switch (f.typ) {
      case 4:
        EXPECT_EQ(k->MinWertU, mnU);
        EXPECT_EQ(k->MaxWertU, mxU);
        break;
      case 5:
        EXPECT_EQ(std::bit_cast<std::uint64_t>(k->MinWertF), std::bit_cast<std::uint64_t>(double{mnF}));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(k->MaxWertF), std::bit_cast<std::uint64_t>(double{mxF}));
        break;
      default:
        EXPECT_EQ(k->MinWert, mn);
        EXPECT_EQ(k->MaxWert, mx);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, VektorUndEinzeln,
    ::testing::Values(VektorFall{"int, fewer than a group", 6, "MW4", 3, 5, true},
                      VektorFall{"int, one group with no record after it", 6, "MW4", 3, 8, true},
                      VektorFall{"dword, one group and one", 4, "MD10", 1, 9, false},
                      VektorFall{"dint from a pause marker", 7, "MD10", 36, 41, true},
                      VektorFall{"float, short", 5, "MD20", 7, 203, true},
                      VektorFall{"word in stretches", 3, "MW4", 11, 8195, true},
                      VektorFall{"int, longest range, no marks", 6, "MW4", 100, 29999, false},
                      VektorFall{"float, longest range", 5, "MD20", 0, 29999, true},
                      VektorFall{"float, no marks", 5, "MD20", 10, 20003, false},
                      VektorFall{"float, -0 is the first minimum", 5, "MD20", 40, 64, true, true},
                      VektorFall{"dword past the end of Flags.bin", 4, "MD10", 18655, 29999, true},
                      VektorFall{"dint to the end of the file", 7, "MD10", 21003, 29999, true},
                      VektorFall{"byte in stretches", 2, "MB7", 5, 12001, true},
                      VektorFall{"bool, no marks", 1, "M2.3", 33, 29999, false}));

// A range load takes the time base and the span from the file as it is at each load: after
// records were appended, and after the file was written anew with as many records.
TEST_F(Lesen, BereichLadenNimmtDieEndenDerDateiWieSieJetztIst) {
  GraphClass* k = MitDatei(Saetze(100, 1000));
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 100, true));
  EXPECT_EQ(k->DauerSekunden(), 99u);
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 100, true));
  EXPECT_EQ(k->DauerSekunden(), 99u);

  GraSchreiben(k->GraPfad(), Saetze(150, 1000));
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 100, true));
  EXPECT_EQ(k->DauerSekunden(), 149u);
  EXPECT_EQ(k->Anzeigepuffer()[10].RelZeit, 10000u);

  GraSchreiben(k->GraPfad(), Saetze(150, 500, 0, 3000));  // same size, later start, half the step
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 100, true));
  EXPECT_EQ(k->StartSekunden(), kBasis + 3);
  EXPECT_EQ(k->DauerSekunden(), 74u);  // 3.0 s .. 77.5 s
  EXPECT_EQ(k->Anzeigepuffer()[10].RelZeit, 5000u);
}

// The value file and Flags.bin stay open from one range load to the next; every load still reads
// the files the names stand for at that moment: replaced under their names (written beside them
// and renamed over them), cut short in place, gone.
TEST_F(Lesen, LangerBereichLiestDieDateienWieSieJetztSind) {
  constexpr std::uint32_t kSaetze = 31000;
  GraphClass* k = MitDatei(Saetze(kSaetze, 10, 0));
  auto marken = [](std::uint32_t n, char m) {
    std::string b(std::size_t{n} * 2, '\0');
    for (std::uint32_t i = 0; i < n; ++i) b[std::size_t{i} * 2] = m;
    return b;
  };
  auto ersetzen = [&](const std::string& pfad, const std::string& inhalt) {
    testhilfe::DateiSchreiben(pfad + ".neu", inhalt);
    std::filesystem::rename(pfad + ".neu", pfad);
  };
  auto pruefen = [&](std::uint32_t erster, std::uint32_t n, std::uint32_t wert0, std::uint16_t marke,
                     const char* fall) {
    ASSERT_TRUE(k->BereichLaden(k->GraPfad(), erster, 29999, true)) << fall;
    ASSERT_EQ(k->AnzeigeAnzahl(), n) << fall;
    for (std::uint32_t r = 0; r < n; ++r) {
      const signale::Messpunkt& m = k->Anzeigepuffer()[r];
      ASSERT_EQ(m.Wert, wert0 + erster + r) << fall << " record " << r;
      ASSERT_EQ(m.Marke, marke) << fall << " record " << r;
      ASSERT_EQ(m.RelZeit, (erster + r) * 10) << fall << " record " << r;
    }
  };
  testhilfe::DateiSchreiben(fenster->FlagsPfad(), marken(kSaetze, 1));
  ASSERT_NO_FATAL_FAILURE(pruefen(0, 29999, 0, 1, "first load"));
  ASSERT_NO_FATAL_FAILURE(pruefen(1000, 29999, 0, 1, "the same files again"));

  signaltest::GraSchreiben(k->GraPfad() + ".neu", Saetze(kSaetze, 10, 500000));
  std::filesystem::rename(k->GraPfad() + ".neu", k->GraPfad());
  ersetzen(fenster->FlagsPfad(), marken(kSaetze, 3));
  ASSERT_NO_FATAL_FAILURE(pruefen(0, 29999, 500000, 3, "both replaced"));

  std::filesystem::resize_file(k->GraPfad(), std::uintmax_t{20000} * 10);
  std::filesystem::remove(fenster->FlagsPfad());
  ASSERT_NO_FATAL_FAILURE(pruefen(0, 20000, 500000, 0, "value file cut, Flags.bin gone"));

  std::filesystem::remove(k->GraPfad());
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 29999, true));
  EXPECT_EQ(k->AnzeigeAnzahl(), 0u);
  EXPECT_EQ(signale::GehalteneDatei::Gehalten(), 0);
}

TEST_F(Lesen, UnbekannterTypLaedtNicht) {
  GraphClass* k = MitDatei(Saetze(5), 9);
  EXPECT_FALSE(k->BereichLaden(k->GraPfad(), 0, 5, true));
}

TEST_F(Lesen, FehlendeDateiIstLeer) {
  GraphClass* k = Neu("MD10", 7);
  EXPECT_TRUE(k->BereichLaden(k->GraPfad(), 0, 100, true));
  EXPECT_EQ(k->AnzeigeAnzahl(), 0u);
}

// ---- The range rebuild -------------------------------------------------------------------------

TEST_F(Lesen, BereicheNachSatzgrenzeUndLetzteSaetzeAbgedeckt) {
  GraphClass* k = MitDatei(Saetze(95, 100, 10));
  double mn = 0, mx = 0;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 30, 86400000, mn, mx));
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 29, 0}, {29, 29, 2900}, {58, 29, 5800}, {87, 8, 8700}}));
  EXPECT_EQ(mn, 10.0);
  EXPECT_EQ(mx, 104.0);
  EXPECT_EQ(k->DauerSekunden(), 9u);
}

// A file of several read blocks: a time gap on the first record of the second block, a pause
// marker on the first record of the third, and a partial record at the end.
TEST_F(Lesen, BereicheUeberLeseblockgrenzen) {
  auto s = Saetze(131072, 10, 10);
  auto spaeter = Saetze(300000 - 131072, 10, 10 + 131072, 1310720 + 90000000);
  s.insert(s.end(), spaeter.begin(), spaeter.end());
  s[262144] = kPause;
  GraphClass* k = MitDatei(s, 7, "MD10", "\x01\x02");
  double mn = 0, mx = 0;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 100000, 86400000, mn, mx));
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 99999, 0},
                                             {99999, 31073, 999990},
                                             {131072, 99999, 91310720},
                                             {231071, 68929, 92310710}}));
  EXPECT_EQ(mn, 10.0);
  EXPECT_EQ(mx, 300009.0);
}

TEST_F(Lesen, BereicheNachZeitluecke) {
  auto s = Saetze(20, 1000);
  auto spaeter = Saetze(5, 1000, 100, 20000 + 3600000);
  s.insert(s.end(), spaeter.begin(), spaeter.end());
  GraphClass* k = MitDatei(s);
  double mn, mx;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 29999, 60000, mn, mx));
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 20, 0}, {20, 5, 3620000}}));
}

TEST_F(Lesen, PausenBeginnenKeinenBereich) {
  // A pause marker where a range is full, and a pause followed by a resume a day later.
  auto s = Saetze(29, 100);
  s.push_back(kPause);
  auto weiter = Saetze(10, 100, 50, 2900 + 90000000);
  s.insert(s.end(), weiter.begin(), weiter.end());
  GraphClass* k = MitDatei(s);
  double mn, mx;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 30, 86400000, mn, mx));
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 30, 0}, {30, 10, 90002900}}));
  EXPECT_EQ(mx, 59.0);  // the pause marker's value does not count
}

TEST_F(Lesen, LeereDateiErgibtEinenLeerenBereich) {
  GraphClass* k = MitDatei({});
  double mn, mx;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 29999, 86400000, mn, mx));
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 0, 0}}));
}

// The range rebuild reads a file in stretches of 16384 records on several threads and takes
// runs of records at once; its ranges and extremes must be those of the rules applied record
// by record. The files put range borders, pause markers, clocks set back, time gaps, the 2^32 ms
// wrap-around of the times and a partial last record at and around the stretch borders, and
// whole stretches full of pause markers and clocks set back.

constexpr std::uint32_t kStueck = 16384;

// The ranges and extremes by the rules, one record after the other: a record that is no pause
// marker starts a new range when the range already holds max - 1 records, or its time lies
// before the range's start or more than maxMs after it (in 32-bit milliseconds that wrap
// around); a pause marker only when the range holds more than max - 1 records; starts count
// from the first record that is no pause marker; once the table holds 100000 ranges the last
// takes all the rest.
struct Nachrechnung {
  std::vector<Bereich> bereiche;
  double mn = 0, mx = 0;
};

Nachrechnung Nachrechnen(const std::vector<GraSatz>& saetze, std::uint32_t maxSaetze, std::uint32_t maxMs,
                         const std::function<std::optional<double>(std::uint32_t)>& wert) {
  auto zeit = [](const GraSatz& s) {
    return static_cast<std::uint32_t>(s.sekunden * 1000u + s.millisekunden);
  };
  Nachrechnung r;
  const std::uint32_t voll = std::max<std::uint32_t>(maxSaetze, 2) - 1;
  std::uint32_t t0 = 0;
  for (const GraSatz& s : saetze) {
    if (s.sekunden != kPauseSekunden) {
      t0 = zeit(s);
      break;
    }
  }
  std::uint32_t erster = 0, anzahl = 0, start = 0;
  std::optional<double> mn, mx;
  for (const GraSatz& s : saetze) {
    const bool platz = r.bereiche.size() + 1 < signale::kMaxBereiche;
    bool neu = false;
    if (s.sekunden == kPauseSekunden) {
      neu = anzahl > voll && platz;
    } else {
      const std::uint32_t seitStart = zeit(s) - (t0 + start);
      neu = anzahl > 0 && platz && (anzahl >= voll || seitStart > maxMs);
    }
    if (neu) {
      r.bereiche.push_back(Bereich{erster, anzahl, start});
      erster += anzahl;
      anzahl = 0;
      if (s.sekunden != kPauseSekunden) start = zeit(s) - t0;
    }
    ++anzahl;
    if (s.sekunden == kPauseSekunden) continue;
    if (const auto w = wert(s.wert)) {
      if (!mn || *w < *mn) mn = *w;
      if (!mx || *w > *mx) mx = *w;
    }
  }
  if (anzahl > 0) r.bereiche.push_back(Bereich{erster, anzahl, start});
  r.mn = mn.value_or(0.0);
  r.mx = mx.value_or(0.0);
  return r;
}

struct Ereignis {
  enum Art { Pause, Sprung } art;
  std::uint32_t index;
  std::int64_t ms = 0;  // a jump moves the time of this record and all after it
};

struct SchnittFall {
  const char* name;
  std::uint32_t saetze;
  std::uint64_t startMs;  // of the first record, since 1970
  std::vector<Ereignis> ereignisse;
  std::uint32_t maxSaetze;
  std::uint32_t maxMs;
  std::uint32_t typ = signale::kTypDint;
  std::int32_t shift = 0;
  std::string anhang;
};

void PrintTo(const SchnittFall& f, std::ostream* os) { *os << f.name; }

constexpr std::uint64_t kStartMs = std::uint64_t{kBasis} * 1000;
// 5 s before the 32-bit millisecond times wrap around.
constexpr std::uint64_t kVorUeberlaufMs = (std::uint64_t{180} << 32) - 5000;
constexpr std::uint32_t kTag = 86400000;

// Records 10 ms apart with values spread over all bits (FLOATs: numbers, -0, 0 and some that
// are not a number).
std::vector<GraSatz> SchnittDatei(const SchnittFall& f) {
  std::vector<GraSatz> s(f.saetze);
  std::int64_t t = static_cast<std::int64_t>(f.startMs);
  std::size_t e = 0;
  for (std::uint32_t i = 0; i < f.saetze; ++i, t += 10) {
    bool pause = false;
    for (; e < f.ereignisse.size() && f.ereignisse[e].index == i; ++e) {
      if (f.ereignisse[e].art == Ereignis::Pause) pause = true;
      t += f.ereignisse[e].ms;
    }
    std::uint32_t wert = i * 2654435761u + 12345u;
    if (f.typ == signale::kTypFloat) {
      const float x = i % 997 == 5    ? std::nanf("")
                      : i % 1009 == 7 ? -0.0f
                                      : static_cast<float>(wert % 200001) - 100000.0f;
      wert = signale::FloatZuBits(x);
    }
    // A pause marker's value lies beyond all others: it must not count.
    s[i] = pause ? GraSatz{kPauseSekunden, 0xFFFF, 0x7FFFFFFFu}
                 : GraSatz{static_cast<std::uint32_t>(t / 1000), static_cast<std::uint16_t>(t % 1000), wert};
  }
  return s;
}

// The value as the signal shows it.
std::function<std::optional<double>(std::uint32_t)> Anzeigewert(const SchnittFall& f) {
  return [typ = f.typ, shift = f.shift](std::uint32_t v) -> std::optional<double> {
    switch (typ) {
      case signale::kTypFloat: {
        float x;
        std::memcpy(&x, &v, 4);
        if (std::isnan(x)) return std::nullopt;
        return x;
      }
      case signale::kTypDword:
        return static_cast<double>(v);
      case signale::kTypInt:
        return static_cast<std::int16_t>(v & 0xFFFFu);
      default:
        return static_cast<std::int32_t>(v) >> shift;
    }
  };
}

// A pause marker every 97 records in the second stretch; in the third the clock goes back by 5 ms
// every 50 records.
std::vector<Ereignis> VieleBrueche() {
  std::vector<Ereignis> e;
  for (std::uint32_t i = kStueck; i < 2 * kStueck; i += 97) e.push_back({Ereignis::Pause, i});
  for (std::uint32_t i = 2 * kStueck; i < 3 * kStueck; i += 50) e.push_back({Ereignis::Sprung, i, -15});
  return e;
}

SchnittFall Fall(const char* name, std::uint32_t saetze, std::uint64_t startMs,
                 std::vector<Ereignis> ereignisse, std::uint32_t maxSaetze, std::uint32_t maxMs,
                 std::uint32_t typ = signale::kTypDint, std::int32_t shift = 0, std::string anhang = "") {
  return SchnittFall{name,  saetze, startMs, std::move(ereignisse), maxSaetze,
                     maxMs, typ,    shift,   std::move(anhang)};
}

class BereicheWieNachgerechnet : public Lesen, public ::testing::WithParamInterface<SchnittFall> {};

TEST_P(BereicheWieNachgerechnet, GleicheBereicheUndExtremwerte) {
  const SchnittFall& f = GetParam();
  const std::vector<GraSatz> s = SchnittDatei(f);
  GraphClass* k = MitDatei(s, f.typ, "MD10", f.anhang);
  k->BitsShift = f.shift;
  double mn = -1, mx = -1;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), f.maxSaetze, f.maxMs, mn, mx));
  const Nachrechnung r = Nachrechnen(s, f.maxSaetze, f.maxMs, Anzeigewert(f));
  const std::vector<Bereich> t = Tabelle();
  ASSERT_EQ(t.size(), r.bereiche.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    ASSERT_EQ(t[i], r.bereiche[i]) << "range " << i << ": " << t[i].ErsterSatz << " " << t[i].SatzAnzahl
                                   << " " << t[i].StartMs << " instead of " << r.bereiche[i].ErsterSatz << " "
                                   << r.bereiche[i].SatzAnzahl << " " << r.bereiche[i].StartMs;
  }
  EXPECT_EQ(mn, r.mn);
  EXPECT_EQ(mx, r.mx);
}

INSTANTIATE_TEST_SUITE_P(
    Dateien, BereicheWieNachgerechnet,
    ::testing::Values(
        Fall("border on the stretch borders", 3 * kStueck + 7, kStartMs, {}, kStueck + 1, kTag),
        Fall("border one before", 3 * kStueck + 7, kStartMs, {}, kStueck, kTag),
        Fall("border one after", 3 * kStueck + 7, kStartMs, {}, kStueck + 2, kTag),
        Fall("time limit on a stretch border", 3 * kStueck, kStartMs, {}, 100000, 163830),
        Fall("pauses around stretch borders", 4 * kStueck, kStartMs,
             {{Ereignis::Pause, 0},
              {Ereignis::Pause, kStueck - 1},
              {Ereignis::Pause, kStueck},
              {Ereignis::Pause, 2 * kStueck - 1},
              {Ereignis::Pause, 2 * kStueck},
              {Ereignis::Pause, 2 * kStueck + 1},
              {Ereignis::Pause, 4 * kStueck - 1}},
             29999, kTag, signale::kTypInt),
        // Pause markers where the range holds its last record and more.
        Fall("pauses in a full range", 3 * kStueck, kStartMs,
             {{Ereignis::Pause, kStueck - 1}, {Ereignis::Pause, kStueck}, {Ereignis::Pause, kStueck + 1}},
             kStueck, kTag),
        Fall("clock set back", 4 * kStueck, kStartMs,
             {{Ereignis::Sprung, kStueck, -5000},
              {Ereignis::Sprung, 20000, -1},
              {Ereignis::Sprung, 2 * kStueck - 1, -20},
              {Ereignis::Sprung, 3 * kStueck + 1, -3600000}},
             29999, kTag, signale::kTypDword),
        Fall("time gaps and a short span", 4 * kStueck, kStartMs,
             {{Ereignis::Sprung, kStueck - 1, 100},
              {Ereignis::Sprung, kStueck, 7200000},
              {Ereignis::Pause, 40000}},
             100000, 60000, signale::kTypFloat),
        // The times wrap around at record 16884; pause markers (whose time is 64535) just after.
        Fall("times wrap around", 3 * kStueck, kVorUeberlaufMs - 10 * kStueck,
             {{Ereignis::Pause, 16890}, {Ereignis::Pause, 16895}, {Ereignis::Pause, 16911}}, 29999, kTag),
        Fall("times wrap around, short span and clock set back", 3 * kStueck, kVorUeberlaufMs - 10 * kStueck,
             {{Ereignis::Sprung, kStueck + 501, -3000}}, 100000, 60000),
        Fall("partial last record", 2 * kStueck + 1, kStartMs, {}, 29999, kTag, signale::kTypDint, 0,
             std::string("\x01\x02\x03", 3)),
        Fall("converted values", 2 * kStueck + 3, kStartMs, {}, 29999, kTag, signale::kTypDint, 4),
        Fall("table full", 100010, kStartMs, {{Ereignis::Pause, kStueck}}, 2, kTag),
        Fall("stretches full of breaks", 4 * kStueck, kStartMs, VieleBrueche(), 1000, 60000)),
    [](const ::testing::TestParamInfo<SchnittFall>& i) {
      std::string n;
      for (const char* c = i.param.name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return n;
    });

// ---- bereiche.dat ------------------------------------------------------------------------------

TEST_F(Lesen, BereicheDateiSchreibenUndLesen) {
  GraphClass* k = MitDatei(Saetze(70, 100));
  double mn, mx;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 30, 86400000, mn, mx));
  ASSERT_TRUE(fenster->BereicheSpeichern());
  const std::string datei = testhilfe::DateiLesen(fenster->BereichePfad());
  ASSERT_EQ(datei.size(), 48u);
  EXPECT_EQ(datei.substr(0, 12), std::string("\x0C\0\0\0\x03\0\0\0\x03\0\0\0", 12));
  EXPECT_EQ(datei.substr(36, 12), std::string("\x3A\0\0\0\x0C\0\0\0\xA8\x16\0\0", 12));
  EXPECT_EQ(fenster->BereicheDateiVersion(), 3u);
  fenster->Bereiche().Zuruecksetzen();
  EXPECT_TRUE(fenster->BereicheLaden());
  EXPECT_EQ(Tabelle().size(), 3u);
}

// A disk that fills under the save: the ranges file keeps its old table whole, the failure says
// why, and a rebuilt table that cannot be written is told (9165) and still serves the window.
TEST_F(Lesen, BereicheDateiBleibtBeiVollerPlatteGanz) {
  testhilfe::SkriptSeam seam;
  GraphClass* k = MitDatei(Saetze(70, 100));
  double mn, mx;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 30, 86400000, mn, mx));
  ASSERT_TRUE(fenster->BereicheSpeichern());
  const std::string vorher = testhilfe::DateiLesen(fenster->BereichePfad());
  ASSERT_EQ(vorher.size(), 48u);
  fenster->Bereiche().Zuruecksetzen();  // one range: 24 bytes, more than the disk takes
  {
    testhilfe::Schreibgrenze grenze(20);
    ASSERT_TRUE(grenze.Gesetzt());
    errno = 0;
    EXPECT_FALSE(fenster->BereicheSpeichern());
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(testhilfe::DateiLesen(fenster->BereichePfad()), vorher);
    // The rebuild of a window opened on that disk: the table is there, its file was not written.
    testhilfe::DateiSchreiben(fenster->BereichePfad(), "");
    EXPECT_TRUE(fenster->BereicheVorbereiten(*k, k->GraPfad(), true));
  }
  EXPECT_EQ(Tabelle().size(), 1u);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{9165});
  ASSERT_EQ(seam.meldungen.size(), 1u);
  EXPECT_NE(seam.meldungen[0].text.find(fenster->BereichePfad()), std::string::npos) << seam.meldungen[0].text;
  EXPECT_TRUE(testhilfe::DateiLesen(fenster->BereichePfad()).empty());
  // No hidden copy is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    EXPECT_EQ(e.path().filename().string().find(".bereiche.dat"), std::string::npos) << e.path();
  }
}

struct BereicheDateiFall {
  const char* name;
  std::string inhalt;
};

std::string Kopf(std::uint32_t satz, std::uint32_t version, std::uint32_t n) {
  std::string b(12, '\0');
  signale::U32Schreiben(reinterpret_cast<std::uint8_t*>(&b[0]), satz);
  signale::U32Schreiben(reinterpret_cast<std::uint8_t*>(&b[4]), version);
  signale::U32Schreiben(reinterpret_cast<std::uint8_t*>(&b[8]), n);
  return b;
}

std::string Eintrag(std::uint32_t erster, std::uint32_t anzahl, std::uint32_t start) {
  std::string b(12, '\0');
  signale::BereichKodieren(Bereich{erster, anzahl, start}, reinterpret_cast<std::uint8_t*>(&b[0]));
  return b;
}

class SchlechteBereicheDatei : public Lesen, public ::testing::WithParamInterface<BereicheDateiFall> {};

TEST_P(SchlechteBereicheDatei, WirdAusDerWertdateiNeuAufgebaut) {
  GraphClass* k = MitDatei(Saetze(40000, 10));
  testhilfe::DateiSchreiben(fenster->BereichePfad(), GetParam().inhalt);
  EXPECT_TRUE(fenster->BereicheVorbereiten(*k, k->GraPfad(), false)) << GetParam().name;
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 29998, 0}, {29998, 10002, 299980}})) << GetParam().name;
  // And the rebuilt table was written.
  EXPECT_EQ(signaltest::Groesse(fenster->BereichePfad()), 12u + 2 * 12);
}

INSTANTIATE_TEST_SUITE_P(
    Dateien, SchlechteBereicheDatei,
    ::testing::Values(
        BereicheDateiFall{"version 2", Kopf(12, 2, 1) + Eintrag(0, 40000, 0)},
        BereicheDateiFall{"zero bytes", ""}, BereicheDateiFall{"half a header", Kopf(12, 3, 1).substr(0, 7)},
        BereicheDateiFall{"record size 16",
                          Kopf(16, 3, 2) + Eintrag(0, 29998, 0) + Eintrag(29998, 10002, 299980)},
        BereicheDateiFall{"count above the entries",
                          Kopf(12, 3, 3) + Eintrag(0, 29998, 0) + Eintrag(29998, 10002, 299980)},
        BereicheDateiFall{"count 0", Kopf(12, 3, 0)},
        BereicheDateiFall{"count above 100000", Kopf(12, 3, 100001)},
        BereicheDateiFall{"ranges with a hole",
                          Kopf(12, 3, 2) + Eintrag(0, 20000, 0) + Eintrag(29998, 10002, 299980)},
        BereicheDateiFall{"beyond the value file",
                          Kopf(12, 3, 2) + Eintrag(0, 29998, 0) + Eintrag(29998, 20000, 299980)},
        BereicheDateiFall{"last records not covered", Kopf(12, 3, 1) + Eintrag(0, 29998, 0)},
        BereicheDateiFall{"range larger than a display buffer", Kopf(12, 3, 1) + Eintrag(0, 40000, 0)}));

TEST_F(Lesen, GesundeBereicheDateiWirdGenommen) {
  GraphClass* k = MitDatei(Saetze(40000, 10));
  testhilfe::DateiSchreiben(fenster->BereichePfad(),
                            Kopf(12, 3, 2) + Eintrag(0, 20000, 0) + Eintrag(20000, 20000, 123));
  EXPECT_TRUE(fenster->BereicheVorbereiten(*k, k->GraPfad(), false));
  EXPECT_EQ(Tabelle(), (std::vector<Bereich>{{0, 20000, 0}, {20000, 20000, 123}}));
  // The rebuild request of the loader rebuilds it all the same.
  EXPECT_TRUE(fenster->BereicheVorbereiten(*k, k->GraPfad(), true));
  EXPECT_EQ(Tabelle().size(), 2u);
  EXPECT_EQ(Tabelle()[0].SatzAnzahl, 29998u);
}

TEST_F(Lesen, FehlendeBereicheDatei) {
  EXPECT_TRUE(fenster->BereicheLaden());
  EXPECT_EQ(fenster->BereichAnzahl(), 0u);
  EXPECT_FALSE(fenster->BereicheDateiVorhanden());
  EXPECT_EQ(fenster->BereicheDateiVersion(), 0u);
}

// ---- Switching the shown range -----------------------------------------------------------------

TEST_F(Lesen, BereichWechselnLaedtJedeKurve) {
  GraphClass* k = MitDatei(Saetze(100, 100));
  GraphClass* zweite = MitDatei(Saetze(100, 100, 1000), 7, "MD14");
  double mn, mx;
  ASSERT_TRUE(k->BereicheErmitteln(k->GraPfad(), 30, 86400000, mn, mx));
  ASSERT_TRUE(fenster->BereichLaden(2, true));
  EXPECT_EQ(fenster->AngezeigterBereich(), 2u);
  EXPECT_EQ(zweite->ErsterGeladenerSatz(), 58u);
  EXPECT_EQ(zweite->AnzeigeAnzahl(), 29u);
  EXPECT_EQ(zweite->Anzeigepuffer()[0].Wert, 1058u);
  EXPECT_FALSE(fenster->BereichLaden(9, true));
  EXPECT_EQ(fenster->AngezeigterBereich(), 2u);
  // A signal that cannot load keeps the shown range.
  zweite->D = 0;
  EXPECT_FALSE(fenster->BereichLaden(1, true));
  EXPECT_EQ(fenster->AngezeigterBereich(), 2u);
}

// ---- Lookups -----------------------------------------------------------------------------------

struct IndexFall {
  const char* name;
  std::uint32_t saetze;
  std::uint32_t zeit;
  bool gefunden;
  std::uint32_t index;
};

class IndexZuZeit : public Lesen, public ::testing::WithParamInterface<IndexFall> {};

TEST_P(IndexZuZeit, SchrittweiseUndBinaer) {
  const IndexFall& f = GetParam();
  auto s = Saetze(f.saetze, 100);
  if (f.saetze > 40) s[40] = kPause;  // a pause marker never answers
  GraphClass* k = MitDatei(s);
  std::uint32_t a = 12345, b = 12345;
  EXPECT_EQ(signale::GraDateiIndexZuZeit(k->GraPfad(), f.zeit, a), f.gefunden) << f.name;
  EXPECT_EQ(k->IndexZuZeitSuchen(b, f.zeit), f.gefunden) << f.name;
  if (f.gefunden) {
    EXPECT_EQ(a, f.index) << f.name;
    EXPECT_EQ(b, f.index) << f.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dateien, IndexZuZeit,
    ::testing::Values(
        IndexFall{"record 7 of 50", 50, 700, true, 7}, IndexFall{"between records", 50, 650, true, 7},
        IndexFall{"on a pause marker", 50, 4000, true, 41}, IndexFall{"last record", 50, 4900, true, 49},
        IndexFall{"past the end", 50, 4901, false, 0}, IndexFall{"empty file", 0, 0, false, 0},
        IndexFall{"one record, time 0", 1, 0, true, 0}, IndexFall{"one record, later", 1, 1, false, 0},
        IndexFall{"steps of 100", 5000, 123450, true, 1235},
        IndexFall{"steps of 1000", 25000, 2412300, true, 24123},
        IndexFall{"steps of 1000, first", 25000, 1, true, 1},
        IndexFall{"steps of 1000, past the end", 25000, 2500000, false, 0}));

TEST_F(Lesen, BereichZuZeitSuchtBinaerUndLaesstDieAnzeige) {
  GraphClass* k = MitDatei(Saetze(1000, 100));
  {
    auto s = fenster->Sperren();
    fenster->Bereiche().Ersetzen({{0, 300, 0}, {300, 300, 30000}, {600, 400, 60000}});
  }
  ASSERT_TRUE(fenster->BereichLaden(1, true));
  std::uint32_t b = 99;
  EXPECT_TRUE(k->BereichZuZeit(31000, b));  // in the loaded range
  EXPECT_EQ(b, 1u);
  EXPECT_TRUE(k->BereichZuZeit(70000, b));
  EXPECT_EQ(b, 2u);
  EXPECT_TRUE(k->BereichZuZeit(60000, b));  // a range starting at the time itself
  EXPECT_EQ(b, 2u);
  EXPECT_TRUE(k->BereichZuZeit(5, b));
  EXPECT_EQ(b, 0u);
  EXPECT_FALSE(k->BereichZuZeit(99901, b));   // after the last record
  EXPECT_EQ(k->ErsterGeladenerSatz(), 300u);  // the shown data stayed
  EXPECT_EQ(fenster->AngezeigterBereich(), 1u);
}

TEST_F(Lesen, ZeitachsenBreite) {
  GraphClass* k = Neu("MD10", 7);
  EXPECT_EQ(k->ZeitachsenBreite(10, true), 150.0);
  EXPECT_EQ(k->ZeitachsenBreite(100, true), 100.0);
  auto s = Saetze(20, 1000);
  s.push_back(kPause);
  GraSchreiben(k->GraPfad(), s);
  ASSERT_TRUE(k->BereichLaden(k->GraPfad(), 0, 100, true));
  EXPECT_EQ(k->ZeitachsenBreite(10, true), 19000 / 10 + 50.0);  // the pause marker has no time
  EXPECT_EQ(k->ZeitachsenBreite(10, false), 19000 / 10 + 50.0);
  EXPECT_EQ(k->ZeitachsenBreite(0, true), 19000 / 0.1 + 50.0);
  // A longer background signal widens the axis.
  auto h =
      std::make_unique<GraphClass>(true, fenster.get(), false, false, true, true, 15, "MD10", 0, 7, 255, 0);
  std::filesystem::create_directories(ordner + "_background_");
  GraSchreiben(ordner + "_background_/MD10.GRA", Saetze(50, 1000));
  GraphClass* hg = fenster->KurveHinzufuegen(std::move(h));
  ASSERT_TRUE(hg->BereichLaden(ordner + "_background_/MD10.GRA", 0, 100, true));
  EXPECT_EQ(k->ZeitachsenBreite(10, true), 49000 / 10 + 50.0);
}

// ---- Statistics and texts ----------------------------------------------------------------------

TEST_F(Lesen, MinMaxUeberDieGanzeDatei) {
  std::vector<GraSatz> s = Saetze(5);
  s[0].wert = 5;
  s[1].wert = static_cast<std::uint32_t>(-3);
  s[2] = GraSatz{kPauseSekunden, 0xFFFF, static_cast<std::uint32_t>(-100)};
  s[3].wert = 7;
  s[4].wert = static_cast<std::uint32_t>(-1);
  GraphClass* k = MitDatei(s);
  ASSERT_TRUE(k->MinMaxBerechnen());
  EXPECT_EQ(k->MinWert, -3);
  EXPECT_EQ(k->MaxWert, 7);
  core::EscZustandSetzen(true);
  EXPECT_FALSE(k->MinMaxBerechnen());
  core::EscZustandSetzen(false);
  k->YAuto = false;
  k->YMin = -1.9;
  k->YMax = 1e12;
  ASSERT_TRUE(k->MinMaxBerechnen());
  EXPECT_EQ(k->MinWert, -1);
  EXPECT_EQ(k->MaxWert, std::numeric_limits<std::int32_t>::max());
}

TEST_F(Lesen, SkalierungOhneUeberlauf) {
  GraphClass* k = Neu("MD10", 7);
  k->MinWert = std::numeric_limits<std::int32_t>::min();
  k->MaxWert = std::numeric_limits<std::int32_t>::max();
  k->SkalierungBerechnen();
  const double h = k->KurvenInnenRechteck.bottom - k->KurvenInnenRechteck.top;
  EXPECT_EQ(h, 100.0);
  EXPECT_DOUBLE_EQ(k->YSkalierung, h / 4294967295.0);
  EXPECT_TRUE(k->SkalierungGeaendert);
  k->MinWert = k->MaxWert = 4;
  k->SkalierungBerechnen();
  EXPECT_EQ(k->YSkalierung, 0.0);
}

struct MinMaxTextFall {
  std::uint32_t typ;
  bool hex;
  const char* min;
  const char* max;
};

class MinMaxTexte : public Lesen, public ::testing::WithParamInterface<MinMaxTextFall> {};

TEST_P(MinMaxTexte, NachTyp) {
  const auto& f = GetParam();
  GraphClass* k = Neu("MW10", f.typ);
  k->Hex = f.hex;
  k->MinWert = -2;
  k->MaxWert = 0x1AB;
  k->MinWertU = 1;
  k->MaxWertU = 0xFFFFFFFFu;
  k->MinWertF = -0.5;
  k->MaxWertF = 2;
  std::string min = "alt", max = "alt";
  k->MinMaxTexte(min, max);
  EXPECT_EQ(min, f.min);
  EXPECT_EQ(max, f.max);
}

INSTANTIATE_TEST_SUITE_P(
    Typen, MinMaxTexte,
    ::testing::Values(MinMaxTextFall{1, false, "FALSE", " TRUE"},
                      MinMaxTextFall{3, false, "      Min: -2", "      Max: 427"},
                      MinMaxTextFall{3, true, "      Min: 0xFFFFFFFE", "      Max: 0x01AB"},
                      MinMaxTextFall{2, true, "      Min: 0xFFFFFFFE", "      Max: 0x1AB"},
                      MinMaxTextFall{4, false, "      Min: 1", "      Max: 4294967295"},
                      MinMaxTextFall{4, true, "      Min: 0x00000001", "      Max: 0xFFFFFFFF"},
                      MinMaxTextFall{5, false, "      Min: -0.500000", "      Max: 2.000000"},
                      MinMaxTextFall{6, false, "      Min: -2", "      Max: 427"},
                      MinMaxTextFall{0, false, "alt", "alt"}));

TEST_F(Lesen, MinMaxTexteNurFuerSichtbareVordergrundsignale) {
  GraphClass* k = Neu("MW10", 1);
  std::string min = "alt", max = "alt";
  k->Visible = false;
  k->MinMaxTexte(min, max);
  EXPECT_EQ(min, "alt");
  k->Visible = true;
  fenster->LadenSetzen(true);
  k->MinMaxTexte(min, max);
  EXPECT_EQ(min, "alt");
}

}  // namespace
