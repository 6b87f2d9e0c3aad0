// Byte-exact files of scripted recordings, compared with the files checked in under golden/.
// ZANTRO_GOLDEN_NEU=1 writes them anew (look at the diff before checking them in).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "SignalTesthilfe.h"

namespace {

using signale::GraphClass;
using signaltest::FensterTest;
using signaltest::kBasis;
using testhilfe::DateiLesen;

std::string GoldenOrdner() { return testhilfe::QuellOrdner() + "/tests/signals/golden/"; }

bool GoldenNeu() {
  const char* n = std::getenv("ZANTRO_GOLDEN_NEU");
  return n != nullptr && std::string(n) == "1";
}

// Compares `inhalt` with the golden file `name` (or writes it).
void GoldenVergleichen(const std::string& name, const std::string& inhalt) {
  const std::string pfad = GoldenOrdner() + name;
  if (GoldenNeu()) {
    testhilfe::DateiSchreiben(pfad, inhalt);
    return;
  }
  ASSERT_TRUE(signale::DateiGroesse(pfad).has_value()) << "missing golden file " << pfad;
  const std::string soll = DateiLesen(pfad);
  EXPECT_EQ(inhalt.size(), soll.size()) << name;
  EXPECT_TRUE(inhalt == soll) << name << " differs from its golden file";
}

std::string Sha256(const std::string& b) {
  return QCryptographicHash::hash(QByteArray(b.data(), static_cast<qsizetype>(b.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

class Golden : public FensterTest {
 protected:
  void Speichern(GraphClass* k, std::uint32_t wert, std::uint64_t ms) {
    k->WertHinzufuegen(wert, kBasis + static_cast<std::uint32_t>(ms / 1000),
                       static_cast<std::uint16_t>(ms % 1000));
  }
};

TEST_F(Golden, KurzeAufzeichnungMitPausenUndMarken) {
  fenster->AufzeichnungsBufferSetzen(100);
  GraphClass* wort = Neu("MW10", 3);
  GraphClass* dint = Neu("DBD4", 7, 10);
  wort->Description = "Füllstand";
  wort->Unity = "mm";
  wort->IniSpeichern();
  dint->IniSpeichern();
  auto beide = [&](std::uint32_t w, std::uint64_t ms) {
    Speichern(wort, w, ms);
    Speichern(dint, 0x80000000u + w, ms);
  };
  for (std::uint32_t i = 0; i < 60; ++i) {
    beide(i * 3, i * 100);
    if (i == 30) wort->MarkeSetzen(signale::kMarkeEreignis);
  }
  beide(1000, 5900 + 4000);  // a gap: the last two samples get the gap mark
  wort->WertHinzufuegen(0xABCD, signale::kPauseSekunden, 0xFFFF);
  dint->WertHinzufuegen(0xABCD, signale::kPauseSekunden, 0xFFFF);
  wort->WertHinzufuegen(0xABCE, signale::kPauseSekunden, 0xFFFF);  // stored once only
  for (std::uint32_t i = 0; i < 45; ++i) beide(2000 + i, 3600000 + i * 200);
  wort->MarkeSetzen(signale::kMarkeStop);
  // The stop of the recording writes every buffer and the range table.
  ASSERT_TRUE(wort->PufferSchreiben());
  ASSERT_TRUE(dint->PufferSchreiben());
  ASSERT_TRUE(fenster->BereicheSpeichern());

  // Checks made by hand, so that the golden files hold what they should.
  auto saetze = signaltest::GraLesen(wort->GraPfad());
  ASSERT_EQ(saetze.size(), 107u);
  EXPECT_EQ(saetze[61].sekunden, signale::kPauseSekunden);
  EXPECT_EQ(saetze[61].millisekunden, 0xFFFF);
  EXPECT_EQ(saetze[61].wert, 0xABCDu);
  EXPECT_EQ(saetze[62].sekunden, kBasis + 3600);
  auto marken = signaltest::FlagsLesenAlle(fenster->FlagsPfad());
  ASSERT_EQ(marken.size(), 107u);
  EXPECT_EQ(marken[30], signale::kMarkeEreignis);
  EXPECT_EQ(marken[59], signale::kMarkeLuecke);
  EXPECT_EQ(marken[60], signale::kMarkeLuecke);
  EXPECT_EQ(marken[106], signale::kMarkeStop);
  EXPECT_EQ(std::count_if(marken.begin(), marken.end(), [](std::uint16_t m) { return m != 0; }), 4);
  EXPECT_EQ(signaltest::GraLesen(dint->GraPfad())[5].wert, 0x8000000Fu);

  GoldenVergleichen("kurz_MW10.GRA", DateiLesen(wort->GraPfad()));
  GoldenVergleichen("kurz_DB10_DBD4.GRA", DateiLesen(dint->GraPfad()));
  GoldenVergleichen("kurz_Flags.bin", DateiLesen(fenster->FlagsPfad()));
  GoldenVergleichen("kurz_bereiche.dat", DateiLesen(fenster->BereichePfad()));
  GoldenVergleichen("kurz_MW10.INI", DateiLesen(wort->IniPfad()));
  GoldenVergleichen("kurz_DB10_DBD4.INI", DateiLesen(dint->IniPfad()));
}

// 70000 samples across the 30000-sample boundary: the first new range is followed (as the
// observe mode shows it), the next one opens while an older range is shown.
TEST_F(Golden, BereicheUeberDie30000Grenze) {
  GraphClass* k = Neu("MW10", 3);
  GraphClass* zweite = Neu("MB2", 2);
  std::ostringstream grenzen;
  std::uint32_t bereiche = 1;
  for (std::uint32_t i = 0; i < 70000; ++i) {
    if (i == 29981) {
      k->WertHinzufuegen(0, signale::kPauseSekunden, 0xFFFF);  // a pause right after the new range
      zweite->WertHinzufuegen(0, signale::kPauseSekunden, 0xFFFF);
    }
    Speichern(k, i & 0xFFFF, std::uint64_t{i} * 50 + (i >= 29981 ? 600000 : 0));
    Speichern(zweite, i & 0xFF, std::uint64_t{i} * 50 + (i >= 29981 ? 600000 : 0));
    const std::uint32_t n = fenster->BereichAnzahl();
    if (n != bereiche) {
      grenzen << "sample " << i << ": range " << n - 1 << " opens, display " << k->AnzeigeAnzahl() << "\n";
      bereiche = n;
      if (n == 2) {
        ASSERT_TRUE(fenster->BereichLaden(n - 1, false));  // follow the newest range
      }
    }
  }
  ASSERT_TRUE(k->PufferSchreiben());
  ASSERT_TRUE(zweite->PufferSchreiben());
  ASSERT_TRUE(fenster->BereicheSpeichern());

  std::vector<signale::Bereich> tabelle;
  {
    auto s = fenster->Sperren();
    tabelle = fenster->Bereiche().Eintraege();
  }
  const std::uint32_t saetze = static_cast<std::uint32_t>(signaltest::Groesse(k->GraPfad()) / 10);
  EXPECT_EQ(saetze, 70001u);
  ASSERT_EQ(tabelle.size(), 3u);
  std::uint32_t ende = 0;
  for (const auto& b : tabelle) {
    EXPECT_EQ(b.ErsterSatz, ende);
    EXPECT_LT(b.SatzAnzahl, 30000u);
    ende += b.SatzAnzahl;
    grenzen << "range " << b.ErsterSatz << " " << b.SatzAnzahl << " " << b.StartMs << "\n";
  }
  EXPECT_EQ(ende, saetze);
  EXPECT_EQ(signaltest::Groesse(fenster->BereichePfad()), 48u);
  EXPECT_EQ(signaltest::Groesse(fenster->FlagsPfad()), 2u * saetze);
  EXPECT_EQ(signaltest::Groesse(zweite->GraPfad()), 10u * saetze);

  // The records around each range boundary, and digests of the whole files.
  auto alle = signaltest::GraLesen(k->GraPfad());
  for (const auto& b : tabelle) {
    for (std::uint32_t i = b.ErsterSatz > 2 ? b.ErsterSatz - 2 : 0;
         i < std::min<std::uint32_t>(b.ErsterSatz + 3, saetze); ++i) {
      char zeile[96];
      std::snprintf(zeile, sizeof zeile, "record %u: %u %u %u\n", i, alle[i].sekunden, alle[i].millisekunden,
                    alle[i].wert);
      grenzen << zeile;
    }
  }
  grenzen << "MW10.GRA sha256 " << Sha256(DateiLesen(k->GraPfad())) << "\n";
  grenzen << "MB2.GRA sha256 " << Sha256(DateiLesen(zweite->GraPfad())) << "\n";
  grenzen << "Flags.bin sha256 " << Sha256(DateiLesen(fenster->FlagsPfad())) << "\n";
  GoldenVergleichen("grenze_bereiche.dat", DateiLesen(fenster->BereichePfad()));
  GoldenVergleichen("grenze_uebersicht.txt", grenzen.str());
}

}  // namespace
