// Signal painting without a display: the curve drawn into a pixel grid by the GDI rules, the
// per-column merging against the move-by-move reference, and the gesture arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <limits>
#include <random>

#include "GraphMalen.h"
#include "SignalTesthilfe.h"

using namespace signale;

namespace {

// A pixel grid with the same rules as the image target.
class GitterZiel : public MalZiel {
 public:
  GitterZiel(int b, int h) : b_(b), h_(h), px_(static_cast<std::size_t>(b * h), kLeer) {}
  static constexpr std::uint32_t kLeer = 0xFFFFFFFF;
  void StiftSetzen(std::uint32_t farbe, int breite) override {
    farbe_ = farbe;
    breite_ = breite;
  }
  void HLinie(int x0, int x1, int y) override {
    if (x0 == x1 && breite_ == 1) return;
    int a = x0, b = x1;
    if (breite_ == 1) b += x1 > x0 ? -1 : 1;
    if (a > b) std::swap(a, b);
    for (int r = 0; r < breite_; ++r)
      for (int x = a; x <= b; ++x) Setzen(x, y - breite_ / 2 + r, farbe_);
  }
  void VLauf(int x, int y0, int y1) override {
    for (int y = y0; y <= y1; ++y)
      for (int c = 0; c < breite_; ++c) Setzen(x - breite_ / 2 + c, y, farbe_);
  }
  void Pixel(int x, int y, std::uint32_t farbe) override { Setzen(x, y, farbe); }
  std::uint32_t At(int x, int y) const { return px_[static_cast<std::size_t>(y * b_ + x)]; }
  const std::vector<std::uint32_t>& Alle() const { return px_; }
  int vlaeufe = 0;

 private:
  void Setzen(int x, int y, std::uint32_t f) {
    if (x >= 0 && y >= 0 && x < b_ && y < h_) px_[static_cast<std::size_t>(y * b_ + x)] = f;
  }
  int b_, h_;
  std::vector<std::uint32_t> px_;
  std::uint32_t farbe_ = 0;
  int breite_ = 1;
};

constexpr std::uint32_t kFarbe = 0x00FF0000;  // blue

class MalenTest : public signaltest::FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    p.msProPixel = 10.0;
    p.clientBreite = 600;
    p.clientHoehe = 400;
  }
  // A signal with samples every `abstand` ms from time 0.
  GraphClass* Signal(const std::string& op, std::uint32_t typ, const std::vector<std::uint32_t>& werte,
                     std::uint32_t abstand = 100) {
    return MitWerten(op, typ, werte, abstand, kFarbe);
  }
  void Skala(GraphClass* k, std::int32_t min, std::int32_t max) {
    k->MinWert = min;
    k->MaxWert = max;
    k->SkalierungBerechnen();
  }
  MalParameter p;
};

TEST_F(MalenTest, BoolPulseRisesAtTheSecondSampleAndFallsAtTheFourth) {
  GraphClass* k = Signal("M1.0", kTypBool, {0, 1, 1, 0});
  // Inner rectangle 25..55: high level 25 (t + LD - 1), low level 54 (b - 1).
  GitterZiel z(600, 400);
  KurveZeichnen(z, *k, p, 0, 0, nullptr);
  EXPECT_EQ(z.At(30, 54), kFarbe);  // low before the rise
  EXPECT_EQ(z.At(35, 40), kFarbe);  // rising edge at x 35
  EXPECT_EQ(z.At(35, 25), kFarbe);  // reached by the next horizontal
  EXPECT_EQ(z.At(40, 25), kFarbe);  // high
  EXPECT_EQ(z.At(55, 40), kFarbe);  // falling edge at x 55
  EXPECT_NE(z.At(55, 54), kFarbe);  // the last LineTo leaves out its end pixel
  EXPECT_NE(z.At(40, 54), kFarbe);  // nothing low while high
  EXPECT_NE(z.At(60, 54), kFarbe);  // nothing after the last sample
}

TEST_F(MalenTest, WordStepsFollowTheValuesAndClampWhenYAutoIsOff) {
  GraphClass* k = Signal("MW2", kTypWord, {0, 100, 50});
  Skala(k, 0, 100);  // inner 25..125, one pixel per unit
  GitterZiel z(600, 400);
  KurveZeichnen(z, *k, p, 0, 0, nullptr);
  EXPECT_EQ(z.At(30, 125), kFarbe);
  EXPECT_EQ(z.At(35, 80), kFarbe);
  EXPECT_EQ(z.At(40, 25), kFarbe);
  EXPECT_EQ(z.At(45, 60), kFarbe);
  EXPECT_NE(z.At(45, 75), kFarbe);  // end pixel of the last move

  // YAuto off with 0..10 and a value of 20: the step stays at the inner top edge.
  GraphClass* k2 = Signal("MW4", kTypWord, {0, 20, 20});
  k2->YAuto = false;
  Skala(k2, 0, 10);
  GitterZiel z2(600, 400);
  KurveZeichnen(z2, *k2, p, 0, 0, nullptr);
  EXPECT_EQ(z2.At(40, k2->KurvenInnenRechteck.top), kFarbe);
  EXPECT_NE(z2.At(40, k2->KurvenInnenRechteck.top - 1), kFarbe);
}

TEST_F(MalenTest, MinimumEqualToMaximumDrawsTheMiddleLine) {
  GraphClass* k = Signal("MW2", kTypWord, {7, 7, 7});
  Skala(k, 7, 7);
  GitterZiel z(600, 400);
  KurveZeichnen(z, *k, p, 0, 0, nullptr);
  const int t = k->KurvenInnenRechteck.top, b = k->KurvenInnenRechteck.bottom;
  EXPECT_EQ(z.At(40, b - (b - t) / 2), kFarbe);
}

TEST_F(MalenTest, APauseLeavesAGap) {
  GraphClass* k = Signal("MW2", kTypWord, {0, 0});
  k->WertHinzufuegen(0, kPauseSekunden, 0xFFFF);
  k->WertHinzufuegen(0, signaltest::kBasis + 1, 0);  // 1000 ms: x 125
  k->WertHinzufuegen(0, signaltest::kBasis + 1, 100);
  Skala(k, 0, 100);
  GitterZiel z(600, 400);
  KurveZeichnen(z, *k, p, 0, 0, nullptr);
  EXPECT_EQ(z.At(30, 125), kFarbe);
  EXPECT_NE(z.At(80, 125), kFarbe);  // between 35 and 125 the pen is up
  EXPECT_EQ(z.At(130, 125), kFarbe);
}

TEST_F(MalenTest, MarkIconsStopAt199) {
  GraphClass* k = Signal("MW2", kTypWord, {});
  for (std::uint32_t i = 0; i < 250; ++i) {
    k->WertHinzufuegen(i, signaltest::kBasis + i / 10, static_cast<std::uint16_t>((i % 10) * 100));
    k->MarkeSetzen(kMarkeEreignis);
  }
  Skala(k, 0, 250);
  std::vector<MarkenSymbol> marken;
  p.msProPixel = 100.0;  // all 250 visible
  GitterZiel z(600, 400);
  KurveZeichnen(z, *k, p, 0, 0, &marken);
  EXPECT_EQ(marken.size(), 199u);
  EXPECT_EQ(marken[0].marke, kMarkeEreignis);
  EXPECT_EQ(marken[1].x, 26);
}

// Many samples per column: the merged drawing gives exactly the picture of every move drawn.
TEST_F(MalenTest, MergedColumnsGiveTheMoveByMovePicture) {
  std::mt19937 zufall(7);
  for (int breite : {1, 2, 3}) {
    for (double skala : {0.5, 3.0, 37.0}) {
      for (bool punkte : {false, true}) {
        fenster->AlleKurvenEntfernen();
        std::vector<std::uint32_t> werte(3000);
        for (auto& w : werte) w = zufall() % 100;
        GraphClass* k = Signal("MW2", kTypWord, werte, 7);
        k->LD = static_cast<std::uint32_t>(breite);
        k->MP = punkte;
        Skala(k, 0, 99);
        p.msProPixel = skala;
        GitterZiel a(600, 400), b(600, 400);
        KurveZeichnen(a, *k, p, 0, 0, nullptr);
        MalParameter ref = p;
        ref.jedeBewegung = true;
        KurveZeichnen(b, *k, ref, 0, 0, nullptr);
        EXPECT_EQ(a.Alle(), b.Alle()) << "width " << breite << " scale " << skala << " dots " << punkte;
      }
    }
  }
}

// The screen drawing takes the samples behind the first one of a pixel column in one tight
// loop; it must give what every move drawn one by one gives: the same pixels, mark icons, first
// drawn index and end index. A table of scenes over types, pen widths, dots, pauses, marks,
// time running backwards, background shifts, scroll, clamping and a given end.
struct SpaltenFall {
  const char* name;
  std::uint32_t typ;
  double skala;  // ms per pixel (samples are 0..6 ms apart)
  int scroll = 0;
  bool pausen = false;
  bool rueckwaerts = false;  // now and then a sample earlier than the one before
  bool hintergrund = false;
  std::int32_t verschiebung = 0;
  bool yAuto = true;
  std::uint32_t ende = 0;
  bool nan = false;        // FLOAT: now and then a NaN
  bool umgekehrt = false;  // minimum above maximum: the scale falls
};

class SpaltenTest : public MalenTest, public ::testing::WithParamInterface<SpaltenFall> {
 protected:
  // Value of sample i: a walk that stays on a row for a while, or noise over the band.
  std::uint32_t Wert(const SpaltenFall& f, std::mt19937& z, std::int64_t& gang) {
    gang = std::clamp<std::int64_t>(gang + static_cast<std::int64_t>(z() % 9) - 4, 0, 99);
    const std::int64_t w = (z() % 4 == 0) ? static_cast<std::int64_t>(z() % 100) : gang;
    switch (f.typ) {
      case kTypBool:
        return z() % 3 == 0 ? 1u : (gang > 50 ? 1u : 0u);
      case kTypInt:
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(w - 50));
      case kTypFloat:
        if (f.nan && z() % 11 == 0)
          return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
        return std::bit_cast<std::uint32_t>(static_cast<float>(w) / 8.0f - 3.0f);
      case kTypDword:
        return 4000000000u + static_cast<std::uint32_t>(w) * 1000u;
      default:
        return static_cast<std::uint32_t>(f.yAuto ? w : w * 2);  // beyond the maximum: clamped
    }
  }
  GraphClass* Szene(const SpaltenFall& f, std::uint32_t saat) {
    GraphClass* k = Signal("MW2", f.typ, {});
    std::mt19937 z(saat);
    std::int64_t gang = 50;
    std::uint32_t t = 0;
    for (int i = 0; i < 4000; ++i) {
      if (f.pausen && z() % 150 == 0) k->WertHinzufuegen(0, kPauseSekunden, 0xFFFF);
      std::uint32_t zeit = t;
      if (f.rueckwaerts && t > 40 && z() % 97 == 0) zeit = t - 30;
      k->WertHinzufuegen(Wert(f, z, gang), signaltest::kBasis + zeit / 1000,
                         static_cast<std::uint16_t>(zeit % 1000));
      if (z() % 40 == 0) k->MarkeSetzen(kMarkeEreignis);
      t += z() % 7;
    }
    k->MinWert = f.typ == kTypInt ? -50 : 0;
    k->MaxWert = f.typ == kTypInt ? 49 : 99;
    if (f.umgekehrt) std::swap(k->MinWert, k->MaxWert);
    k->MinWertU = 4000000000u;
    k->MaxWertU = 4000099000u;
    k->MinWertF = -3.0;
    k->MaxWertF = 99.0 / 8 - 3.0;
    k->YAuto = f.yAuto;
    k->SkalierungBerechnen();
    if (f.hintergrund) {
      k->Hintergrund = true;
      k->HintergrundVersatzY = 3;
    }
    return k;
  }
};

// Each scene is drawn once collecting the mark icons (as the window's first signal does) and
// once without (as every other signal is drawn, where the columns are reduced by value).
TEST_P(SpaltenTest, ColumnsGiveTheMoveByMovePicture) {
  const SpaltenFall& f = GetParam();
  std::uint32_t saat = 11;
  for (int breite : {1, 2, 3}) {
    for (bool punkte : {false, true}) {
      for (bool sammeln : {true, false}) {
        fenster->AlleKurvenEntfernen();
        GraphClass* k = Szene(f, ++saat);
        k->LD = static_cast<std::uint32_t>(breite);
        k->MP = punkte;
        p.msProPixel = f.skala;
        p.horzScroll = f.scroll;
        p.verschiebungMs = f.verschiebung;
        MalParameter ref = p;
        ref.jedeBewegung = true;
        GitterZiel a(600, 400), b(600, 400);
        std::vector<MarkenSymbol> ma, mb;
        const KurvenErgebnis ea = KurveZeichnen(a, *k, p, 0, f.ende, sammeln ? &ma : nullptr);
        const std::uint32_t erstA = k->ErsterGezeichneterIndex;
        k->ErsterGezeichneterIndex = 0;
        const KurvenErgebnis eb = KurveZeichnen(b, *k, ref, 0, f.ende, sammeln ? &mb : nullptr);
        const std::string was = std::string(f.name) + ", width " + std::to_string(breite) +
                                (punkte ? ", dots" : "") + (sammeln ? ", marks" : "");
        EXPECT_TRUE(ea.gezeichnet) << was;
        EXPECT_EQ(a.Alle(), b.Alle()) << was;
        EXPECT_EQ(ea.ende, eb.ende) << was;
        EXPECT_EQ(ea.gezeichnet, eb.gezeichnet) << was;
        EXPECT_EQ(erstA, k->ErsterGezeichneterIndex) << was;
        ASSERT_EQ(ma.size(), mb.size()) << was;
        for (std::size_t i = 0; i < ma.size(); ++i) {
          EXPECT_EQ(ma[i].marke, mb[i].marke) << was << " mark " << i;
          EXPECT_EQ(ma[i].x, mb[i].x) << was << " mark " << i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Szenen, SpaltenTest,
    ::testing::Values(
        SpaltenFall{"word dense", kTypWord, 37.0}, SpaltenFall{"word sparse", kTypWord, 0.7},
        SpaltenFall{"word few per column", kTypWord, 4.0}, SpaltenFall{"bool dense", kTypBool, 23.0},
        SpaltenFall{"bool few per column", kTypBool, 3.0}, SpaltenFall{"int", kTypInt, 11.0},
        SpaltenFall{"int dense", kTypInt, 53.0}, SpaltenFall{"float", kTypFloat, 11.0},
        SpaltenFall{"float with NaN", kTypFloat, 29.0, 0, false, false, false, 0, true, 0, true},
        SpaltenFall{"dword", kTypDword, 11.0}, SpaltenFall{"dword dense", kTypDword, 41.0},
        SpaltenFall{"falling scale", kTypWord, 31.0, 0, false, false, false, 0, true, 0, false, true},
        SpaltenFall{"int falling scale clamped", kTypInt, 31.0, 0, false, false, false, 0, false, 0, false,
                    true},
        SpaltenFall{"pauses dense", kTypWord, 61.0, 0, true}, SpaltenFall{"pauses", kTypWord, 13.0, 0, true},
        SpaltenFall{"time running backwards", kTypWord, 9.0, 0, false, true},
        SpaltenFall{"scrolled", kTypWord, 5.0, 1000},
        SpaltenFall{"clamped", kTypWord, 17.0, 0, false, false, false, 0, false},
        SpaltenFall{"background shifted back", kTypWord, 7.0, 0, false, false, true, -700},
        SpaltenFall{"background shifted on", kTypWord, 7.0, 0, false, false, true, 450},
        SpaltenFall{"given end", kTypWord, 19.0, 0, false, false, false, 0, true, 2500}),
    [](const ::testing::TestParamInfo<SpaltenFall>& i) {
      std::string n = i.param.name;
      for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

TEST_F(MalenTest, StartSearchBeginsAtMostOneStepBeforeTheFirstVisibleSample) {
  std::vector<std::uint32_t> werte(5000, 1);
  GraphClass* k = Signal("MW2", kTypWord, werte, 10);  // 1 px per sample
  p.msProPixel = 10.0;
  p.horzScroll = 2000;  // left limit 1990 -> sample 1965
  const std::uint32_t s = StartIndexSuchen(*k, p);
  EXPECT_LE(s, 1965u);
  EXPECT_GE(s + 50, 1965u);  // step = 5000 / 100
  GitterZiel z(600, 400);
  KurveZeichnen(z, *k, p, 0, 0, nullptr);
  EXPECT_GE(k->ErsterGezeichneterIndex, 1965u);
  EXPECT_LE(k->ErsterGezeichneterIndex, 1966u);
}

// A shifted background signal scrolled into view reaches the surface's left edge: the start
// search places its samples where the shift puts them (1000 px on, 500 px back at 10 ms per px).
TEST_F(MalenTest, ShiftedBackgroundReachesTheLeftEdgeAfterAScroll) {
  for (std::int32_t verschiebung : {10000, -5000}) {
    SCOPED_TRACE(verschiebung);
    fenster->AlleKurvenEntfernen();
    std::vector<std::uint32_t> werte(10000);
    for (std::size_t i = 0; i < werte.size(); ++i) werte[i] = i / 50 % 2;
    GraphClass* k = Signal("MW2", kTypWord, werte, 10);  // 1 px per sample, 10000 px
    Skala(k, 0, 1);
    k->Hintergrund = true;
    p.msProPixel = 10.0;
    p.horzScroll = 3000;
    p.verschiebungMs = verschiebung;
    GitterZiel z(600, 400);
    KurveZeichnen(z, *k, p, 0, 0, nullptr);
    for (int x = 0; x < 3; ++x) {
      bool gemalt = false;
      for (int y = 0; y < 400 && !gemalt; ++y) gemalt = z.At(x, y) != GitterZiel::kLeer;
      EXPECT_TRUE(gemalt) << "column " << x;
    }
  }
}

TEST_F(MalenTest, ValueAtPosition) {
  GraphClass* k = Signal("MW2", kTypWord, {10, 20, 30});
  struct Fall {
    int x;
    const char* text;
  } faelle[] = {{0, "10"}, {5, "10"}, {10, "20"}, {19, "20"}, {20, "30"}, {25, kKeinWertText}};
  for (const Fall& f : faelle) EXPECT_EQ(WertAnPosition(*k, f.x, p), f.text) << f.x;
  p.beobachten = true;
  EXPECT_EQ(WertAnPosition(*k, 25, p), "");
}

// A shifted background signal reads the value drawn at the position: samples at 0, 100 and 200 ms
// (10 ms per pixel) lie at x 10, 20 and 30 with a shift of +100 ms, at x -10, 0 and 10 with -100 ms.
TEST_F(MalenTest, ValueOfAShiftedBackgroundIsTheOneDrawnThere) {
  GraphClass* k = Signal("MW2", kTypWord, {10, 20, 30});
  k->Hintergrund = true;
  struct Fall {
    std::int32_t verschiebung;
    int x;
    const char* text;
  } faelle[] = {{100, 5, kKeinWertText}, {100, 10, "10"}, {100, 25, "20"}, {100, 30, "30"},
                {-100, 0, "20"},         {-100, 9, "20"}, {-100, 10, "30"}, {-100, 15, kKeinWertText}};
  for (const Fall& f : faelle) {
    p.verschiebungMs = f.verschiebung;
    EXPECT_EQ(WertAnPosition(*k, f.x, p), f.text) << f.verschiebung << " ms, x " << f.x;
  }
  // The foreground is not shifted.
  k->Hintergrund = false;
  p.verschiebungMs = 100;
  EXPECT_EQ(WertAnPosition(*k, 10, p), "20");
}

TEST_F(MalenTest, ValueAtTimeAcrossAPauseIsTheLastSampleBeforeThatTime) {
  // 10 at 0 ms, 20 at 100 ms, a pause, then 30 and 40 at 1000 and 1100 ms, 40 again at 1100 ms.
  GraphClass* k = Signal("MW2", kTypWord, {10, 20});
  k->WertHinzufuegen(0, kPauseSekunden, 0xFFFF);
  k->WertHinzufuegen(30, signaltest::kBasis + 1, 0);
  k->WertHinzufuegen(40, signaltest::kBasis + 1, 100);
  k->WertHinzufuegen(50, signaltest::kBasis + 1, 100);
  k->WertHinzufuegen(60, signaltest::kBasis + 1, 300);
  struct Fall {
    std::uint32_t ms;
    const char* text;
  } faelle[] = {{0, "10"},   {99, "10"},   {100, "20"},  {500, "20"},  // in the pause: the last before it
                {999, "20"}, {1000, "30"}, {1050, "30"}, {1100, "40"},  // the first of two at one time
                {1150, "50"}, {1300, "60"}, {1301, kKeinWertText}};
  for (const Fall& f : faelle) EXPECT_EQ(WertZurZeit(*k, f.ms, p), f.text) << f.ms;
}

TEST(Gesten, CursorGrabZoomStartAndTitleDrag) {
  EXPECT_TRUE(ZeitCursorGreift(100 + 2 + 9, 100));
  EXPECT_FALSE(ZeitCursorGreift(100 + 2 + 10, 100));
  EXPECT_TRUE(ZeitCursorGreift(100 + 2 - 9, 100));
  EXPECT_FALSE(ZeitCursorGreift(100 + 2 - 10, 100));
  EXPECT_FALSE(ZoomStartet(52, 50));
  EXPECT_TRUE(ZoomStartet(53, 50));
  EXPECT_FALSE(TitelZiehenStartet(104, 100));
  EXPECT_TRUE(TitelZiehenStartet(105, 100));
  EXPECT_EQ(LabelLinks(3, 0), 25);
  EXPECT_EQ(LabelLinks(40, 5), 35);
}

TEST(Gesten, ZoomArithmetic) {
  struct Fall {
    int von, bis;
    double ms;
    bool gueltig;
    double ergebnis;
  } faelle[] = {
      {100, 119, 10.0, false, 0},                                        // 19 pixels: dropped
      {100, 120, 10.0, true, 200.0 / 600}, {100, 120, 0.01, true, 0.5},  // below the minimum
      {100, 400, 10.0, true, 5.0},                                       // 3000 / 600
      {400, 100, 10.0, false, 0},                                        // right to left
  };
  for (const Fall& f : faelle) {
    MalParameter p;
    p.msProPixel = f.ms;
    p.clientBreite = 800;
    const ZoomErgebnis z = ZoomBerechnen(f.von, f.bis, p, 200);
    EXPECT_EQ(z.gueltig, f.gueltig) << f.von << ".." << f.bis;
    if (f.gueltig) {
      EXPECT_DOUBLE_EQ(z.msProPixel, std::max(0.5, f.ergebnis)) << f.von << ".." << f.bis;
    }
  }
  MalParameter p;
  p.msProPixel = 10.0;
  p.clientBreite = 800;
  p.horzScroll = 50;
  p.bereichStartMs = 7000;
  EXPECT_EQ(ZoomBerechnen(100, 200, p, 200).behaltenMs, 7000u + (50 + 100 - 35) * 10);
  p.horzScroll = 0;
  EXPECT_EQ(ZoomBerechnen(10, 200, p, 200).behaltenMs, 7000u);  // left of the data area
}

TEST(Gesten, LabelTimeAndPlacement) {
  MalParameter p;
  p.msProPixel = 2.5;
  p.horzScroll = 100;
  p.bereichStartMs = 1000;
  EXPECT_EQ(LabelZeit(25, p), 1000u + 250u);
  int links = -1;
  EXPECT_TRUE(LabelPosition(1250, 5000, p, links));
  EXPECT_EQ(links, 25);
  EXPECT_FALSE(LabelPosition(999, 5000, p, links));
  EXPECT_EQ(links, 0);
  EXPECT_FALSE(LabelPosition(5001, 5000, p, links));
}

}  // namespace
