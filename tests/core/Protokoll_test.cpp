#include "Protokoll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "TestUmgebung.h"

namespace {
namespace fs = std::filesystem;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

constexpr const char* kJetzt = "05.03.2024 07:08:09";
constexpr const char* kKomuJetzt = "05.03.2024  07:08:09 :";

// A fresh run of the logs in its own program folder, with a fixed clock and a tick the test sets.
class ProtokollTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    core::ProtokollZuruecksetzen();
    platform::SystemUhrSetzen([] { return platform::SystemZeitpunkt{5, 3, 2024, 7, 8, 9, 0}; });
    core::ProtokollTickSetzen([this] { return tick.load(); });
    // A network path as storage folder makes the header's free-space text fixed.
    core::ProtokollAblageOrdnerSetzen("//server/projekte");
  }
  void TearDown() override {
    core::ProtokollZuruecksetzen();
    core::ProtokollTickSetzen(nullptr);
    platform::SystemUhrSetzen(nullptr);
  }

  static std::string Kopf() {
    return "\nZantro-Analyzer V3.2.2.7 - OS=" + core::WindowsVersionName() + " - HD-Mem=HD-???\n";
  }
  static std::string Eintrag(const std::string& kontext, const std::string& meldung) {
    return std::string(kJetzt) + " - " + kontext + " - " + meldung + "\n";
  }
  static std::string KomuZeile(const std::string& meldung) {
    return std::string(kKomuJetzt) + meldung + "\n";
  }
  std::string Fehlerprotokoll() const { return DateiLesen(core::FehlerProtokollPfad()); }
  std::string Komuprotokoll() const { return DateiLesen(core::KomuProtokollPfad()); }

  std::atomic<std::uint32_t> tick{1000};
};

// ---- Error protocol ----------------------------------------------------------------------------

TEST_F(ProtokollTest, KopfEinmalProLaufUndWiederImNaechstenLauf) {
  core::FehlerProtokoll("PRG START");
  core::FehlerProtokoll("zweite", "Verbindung");
  EXPECT_EQ(core::FehlerProtokollPfad(), umgebung.Pfad("Error-protocol.txt"));
  EXPECT_EQ(Fehlerprotokoll(), Kopf() + Eintrag("", "PRG START") + Eintrag("Verbindung", "zweite"));

  core::ProtokollZuruecksetzen();  // the next program run appends its own header
  core::ProtokollAblageOrdnerSetzen("//server/projekte");
  core::FehlerProtokoll("PRG START");
  EXPECT_EQ(Fehlerprotokoll(), Kopf() + Eintrag("", "PRG START") + Eintrag("Verbindung", "zweite") + Kopf() +
                                   Eintrag("", "PRG START"));
}

TEST_F(ProtokollTest, KopfNenntDenFreienSpeicherDesAblageordners) {
  core::ProtokollAblageOrdnerSetzen(umgebung.Ordner());
  core::FehlerProtokoll("PRG START");
  std::string inhalt = Fehlerprotokoll();
  std::string frei;
  std::uint64_t bytes = 0;
  ASSERT_TRUE(core::FreierSpeicherText(umgebung.Ordner(), frei, bytes));
  auto p = inhalt.find(" - HD-Mem=");
  ASSERT_NE(p, std::string::npos);
  EXPECT_NE(inhalt.find(" - HD-Mem=HD-???"), p);
  EXPECT_EQ(inhalt.substr(0, p), "\nZantro-Analyzer V3.2.2.7 - OS=" + core::WindowsVersionName());
}

struct PausenFall {
  const char* name;
  std::uint32_t erster, zweiter;
  bool leerNachErstem, leerNachZweitem;
};

class ProtokollPausenTest : public ProtokollTest, public ::testing::WithParamInterface<PausenFall> {};

TEST_P(ProtokollPausenTest, LeerzeileNachMehrAlsEinerStundeOhneEintrag) {
  const auto& f = GetParam();
  tick = f.erster;
  core::FehlerProtokoll("eins");
  tick = f.zweiter;
  core::FehlerProtokoll("zwei");
  EXPECT_EQ(Fehlerprotokoll(), Kopf() + Eintrag("", "eins") + (f.leerNachErstem ? "\n" : "") +
                                   Eintrag("", "zwei") + (f.leerNachZweitem ? "\n" : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ProtokollPausenTest,
    ::testing::Values(PausenFall{"MinuteAbstand", 1000, 61000, false, false},
                      PausenFall{"EinundsechzigMinuten", 1000, 1000 + 61 * 60000, false, true},
                      PausenFall{"GenauEineStunde", 1000, 3601000, false, false},
                      PausenFall{"EineStundeUndEineMs", 1000, 3601001, false, true},
                      PausenFall{"TickBeimErstenEintragSchonUeberEinerStunde", 3600001, 3600002, true, false},
                      PausenFall{"UeberDenTickUmlauf", 0xFFFFFF00u, 0x100, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtokollTest, KontextVorAufzeichnungsfensterVorLeer) {
  core::FehlerProtokoll("ohne");
  core::AufzeichnungsFensterNameSetzen("Kessel-1");
  core::FehlerProtokoll("fenster");
  core::FehlerProtokoll("gegeben", "VerbindungClass");
  core::FehlerProtokoll("leer gegeben", "");
  core::AufzeichnungsFensterNameSetzen("");
  core::FehlerProtokoll("wieder ohne");
  EXPECT_EQ(Fehlerprotokoll(), Kopf() + Eintrag("", "ohne") + Eintrag("Kessel-1", "fenster") +
                                   Eintrag("VerbindungClass", "gegeben") + Eintrag("", "leer gegeben") +
                                   Eintrag("", "wieder ohne"));
}

TEST_F(ProtokollTest, StummSchreibtNichts) {
  core::FehlerProtokollStummSetzen(true);
  core::FehlerProtokoll("zweite Instanz");
  EXPECT_FALSE(fs::exists(core::FehlerProtokollPfad()));
  core::FehlerProtokollStummSetzen(false);
  core::FehlerProtokoll("PRG START");
  EXPECT_EQ(Fehlerprotokoll(), Kopf() + Eintrag("", "PRG START"));  // the header comes now
}

TEST_F(ProtokollTest, TexteStehenInWindows1252) {
  core::FehlerProtokoll("Prüfung fehlgeschlagen", "Größe");
  EXPECT_NE(Fehlerprotokoll().find("Gr\xF6\xDF"
                                   "e - Pr\xFC"
                                   "fung"),
            std::string::npos);
  core::KomuProtokoll("Schließen");
  EXPECT_NE(Komuprotokoll().find("Schlie\xDF"
                                 "en\n"),
            std::string::npos);
}

TEST_F(ProtokollTest, ProgrammendeNachNormalemUndAbnormalemEnde) {
  core::ProgrammEndeProtokollieren();
  core::NormalesEndeSetzen(true);
  core::ProgrammEndeProtokollieren();
  EXPECT_EQ(Fehlerprotokoll(),
            Kopf() + Eintrag("", "PRG BEENDET-ERROR-ABNORMAL") + Eintrag("", "PRG BEENDET-NORMAL"));
}

// ---- Communication protocol --------------------------------------------------------------------

TEST_F(ProtokollTest, KomuOeffnetMitZweiLeerzeilenUndBleibtOffen) {
  EXPECT_EQ(core::KomuProtokoll("MPI_V2_Instanz"), "MPI_V2_Instanz");
  core::KomuProtokoll("Lesen");
  EXPECT_EQ(core::KomuProtokollPfad(), umgebung.Pfad("Komu_Protokoll.txt"));
  EXPECT_EQ(Komuprotokoll(), "\n\n" + KomuZeile("MPI_V2_Instanz") + KomuZeile("Lesen"));
  core::KomuProtokollSchliessen();
  core::KomuProtokoll("Lesen 2");
  EXPECT_EQ(Komuprotokoll(),
            "\n\n" + KomuZeile("MPI_V2_Instanz") + KomuZeile("Lesen") + "\n\n" + KomuZeile("Lesen 2"));
}

TEST_F(ProtokollTest, KomuHoechstensElfGleicheInFolge) {
  for (int i = 0; i < 12; ++i) EXPECT_EQ(core::KomuProtokoll("Status lesen"), "Status lesen");
  core::KomuProtokoll("Anderes");
  core::KomuProtokoll("Status lesen");  // the count starts again
  std::string erwartet = "\n\n";
  for (int i = 0; i < 11; ++i) erwartet += KomuZeile("Status lesen");
  erwartet += KomuZeile("Anderes") + KomuZeile("Status lesen");
  EXPECT_EQ(Komuprotokoll(), erwartet);
}

TEST_F(ProtokollTest, KomuGrossKleinschreibungZaehltAlsVerschieden) {
  for (int i = 0; i < 12; ++i) core::KomuProtokoll(i % 2 == 0 ? "lesen" : "Lesen");
  std::string erwartet = "\n\n";
  for (int i = 0; i < 12; ++i) erwartet += KomuZeile(i % 2 == 0 ? "lesen" : "Lesen");
  EXPECT_EQ(Komuprotokoll(), erwartet);
}

TEST_F(ProtokollTest, KomuLeerzeileNachAufbauenUndAbbauen) {
  core::KomuProtokoll("MPI_V2_VerbindungAufbauen");
  core::KomuProtokoll("Lesen");
  core::KomuProtokoll("MPI_V2_VerbindungAbbauen");
  EXPECT_EQ(Komuprotokoll(), "\n\n" + KomuZeile("MPI_V2_VerbindungAufbauen") + "\n" + KomuZeile("Lesen") +
                                 KomuZeile("MPI_V2_VerbindungAbbauen") + "\n");
}

struct GroessenFall {
  const char* name;
  std::uint64_t groesse;
  bool neu;
};

class KomuGroessenTest : public ProtokollTest, public ::testing::WithParamInterface<GroessenFall> {};

TEST_P(KomuGroessenTest, BeimOeffnenUeberDerGrenzeNeuBegonnen) {
  std::string pfad = umgebung.Pfad("Komu_Protokoll.txt");
  DateiSchreiben(pfad, "");
  fs::resize_file(pfad, GetParam().groesse);  // sparse: no 50 MiB written
  core::KomuProtokoll("erste");
  std::string zeile = "\n\n" + KomuZeile("erste");
  if (GetParam().neu) {
    EXPECT_EQ(Komuprotokoll(), zeile);
  } else {
    EXPECT_EQ(fs::file_size(pfad), GetParam().groesse + zeile.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Grenze, KomuGroessenTest,
                         ::testing::Values(GroessenFall{"GenauAnDerGrenze", 52428800, false},
                                           GroessenFall{"EinByteDarueber", 52428801, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtokollTest, KomuWaechstAuchOffenNichtUeberDieGrenze) {
  std::string pfad = umgebung.Pfad("Komu_Protokoll.txt");
  DateiSchreiben(pfad, "");
  fs::resize_file(pfad, 52428800 - 10);
  core::KomuProtokoll("erste");  // opened below the limit, now above it
  ASSERT_GT(fs::file_size(pfad), 52428800u);
  core::KomuProtokoll("zweite");
  EXPECT_EQ(Komuprotokoll(), "\n\n" + KomuZeile("zweite"));
  core::KomuProtokoll("dritte");
  EXPECT_EQ(Komuprotokoll(), "\n\n" + KomuZeile("zweite") + KomuZeile("dritte"));
}

TEST_F(ProtokollTest, ProgrammendeSchliesstDasKomuProtokoll) {
  core::KomuProtokoll("eins");
  core::ProgrammEndeProtokollieren();
  core::KomuProtokoll("zwei");  // opens again
  EXPECT_EQ(Komuprotokoll(), "\n\n" + KomuZeile("eins") + "\n\n" + KomuZeile("zwei"));
}

// Writers on several threads and a closer: every line arrives whole.
TEST_F(ProtokollTest, GleichzeitigeSchreiberTeilenKeinenEintrag) {
  constexpr int kThreads = 4;
  constexpr int kEintraege = 300;
  std::vector<std::thread> threads;
  std::atomic<bool> fertig{false};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEintraege; ++i) {
        std::string text = "T" + std::to_string(t) + " Eintrag " + std::to_string(i) +
                           std::string(static_cast<std::size_t>(i % 50), 'x');
        core::KomuProtokoll(text);
        core::FehlerProtokoll(text, "Thread");
      }
    });
  }
  std::thread schliesser([&] {
    while (!fertig) core::KomuProtokollSchliessen();
  });
  for (auto& t : threads) t.join();
  fertig = true;
  schliesser.join();

  auto pruefen = [](const std::string& inhalt, const std::string& anfang, int erwartet) {
    std::istringstream zeilen(inhalt);
    std::string z;
    int eintraege = 0;
    while (std::getline(zeilen, z)) {
      if (z.empty() || z.rfind("Zantro-Analyzer ", 0) == 0) continue;
      ASSERT_EQ(z.rfind(anfang, 0), 0u) << z;
      auto p = z.find(" Eintrag ");
      ASSERT_NE(p, std::string::npos) << z;
      std::size_t nummer = std::stoul(z.substr(p + 9));
      EXPECT_EQ(z.size() - z.find_last_not_of('x') - 1, nummer % 50) << z;
      ++eintraege;
    }
    EXPECT_EQ(eintraege, erwartet);
  };
  pruefen(Komuprotokoll(), kKomuJetzt, kThreads * kEintraege);
  pruefen(Fehlerprotokoll(), std::string(kJetzt) + " - Thread - ", kThreads * kEintraege);
}

// ---- Shutdown trace ----------------------------------------------------------------------------

TEST_F(ProtokollTest, DebugDateiZeilen) {
  core::DebugDateiSchreiben("Schließe Hauptform");
  core::DebugDateiSchreiben("Schließe Hauptform:CriticalSection");
  EXPECT_EQ(core::DebugDateiPfad(), umgebung.Pfad("_DebugDatei.TXT"));
  EXPECT_EQ(DateiLesen(core::DebugDateiPfad()), std::string(kKomuJetzt) +
                                                    "Schlie\xDF"
                                                    "e Hauptform\n" +
                                                    kKomuJetzt +
                                                    "Schlie\xDF"
                                                    "e Hauptform:CriticalSection\n");
}

}  // namespace
