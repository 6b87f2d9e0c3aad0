// The offline recording met again: the controller's state out of its VARS data block, and the
// fetch of ring data blocks filled in the test controller into the window's value files, whole
// or cut by the block time and resumed where it stopped, with the controller recording on
// meanwhile and the window opened anew.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Abbruch.h"
#include "Aufzeichnung.h"
#include "Einstellungen.h"
#include "GraDatei.h"
#include "GraScanner.h"
#include "Mc7Bausteine.h"
#include "MpiV2.h"
#include "OfflineRingSatz.h"
#include "OfflineAufzeichnung.h"
#include "Profil.h"
#include "S7Client.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"
#include "VerbindungClass.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;
using Bytes = std::vector<std::uint8_t>;

TEST(OfflineStatus, BitsUndAnzahlAusDemVarsBaustein) {
  struct Fall {
    std::uint8_t dbb40, dbb60;
    std::uint16_t w116, w118;
    OfflineStatus s;
  };
  const std::vector<Fall> faelle = {
      {0x04, 0x01, 0, 5, {true, false, false, 5}},
      {0x00, 0x00, 0, 0, {false, true, false, 0}},
      {0x00, 0x03, 2, 1, {false, false, true, 131073}},
      {0xFB, 0xFE, 0xFFFF, 0xFFFF, {false, true, true, 0xFFFFFFFFu}},
  };
  for (const Fall& f : faelle) {
    const OfflineStatus s = OfflineStatusAuswerten(f.dbb40, f.dbb60, f.w116, f.w118);
    EXPECT_EQ(s.laeuft, f.s.laeuft);
    EXPECT_EQ(s.gestoppt, f.s.gestoppt);
    EXPECT_EQ(s.voll, f.s.voll);
    EXPECT_EQ(s.anzahl, f.s.anzahl);
  }
  // 3 ring blocks of 1000 bytes with 12-byte records: 83 records each.
  EXPECT_EQ(OfflineSaetzeGesamt(1000, 12, 3), 249u);
  EXPECT_EQ(OfflineSaetzeGesamt(1000, 0, 3), 0u);
}

class OfflineZustand : public testhilfe::ProgrammOrdnerTest {};

// The panel's state line joins its texts with one blank: "Memory full: the recording has ended."
// and "Recording stopped." never run into each other.
TEST_F(OfflineZustand, DieTexteDerZustandszeileSindDurchEinLeerzeichenGetrennt) {
  auto text = [](int nr) {
    std::string t = core::SprachText(nr);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  struct Fall {
    bool laeuft, voll, gestoppt;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {true, false, false, text(1905)},
      {false, true, true, text(1906) + " " + text(1907)},
      {true, true, false, text(1906)},
      {false, false, true, text(1907)},
      {true, false, true, text(1905) + " " + text(1907)},
      {false, false, false, ""},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(OfflineZustandsText(f.laeuft, f.voll, f.gestoppt), f.erwartet) << f.laeuft << f.voll << f.gestoppt;
  }
}

// Two word signals: records of 10 + 4 bytes; a ring of 40 records (560 bytes); one read takes 10.
using aufzeichnungstest::Datensatz;
using aufzeichnungstest::kRingBytes;
using aufzeichnungstest::kSatz;
const std::vector<std::uint16_t> kRinge = {101, 102, 103};

class OfflineAbholenTest : public aufzeichnungstest::SteuerungsprozessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten("offline", false));
    ASSERT_TRUE(v_->VerbindungAufbauen(true, false, 0));
    // The ring blocks as the offline start loads them: zero data.
    for (std::uint16_t db : kRinge) {
      Bytes b = aufzeichnungstest::DatenbausteinDatei(db, kRingBytes);
      std::fill(b.begin() + 36, b.begin() + 36 + kRingBytes, 0);
      Mc7PruefsummeSetzen(b, true);
      const std::string pfad = (ordner_ / ("DB" + std::to_string(db) + ".MC7")).string();
      ASSERT_TRUE(Mc7DateiSchreiben(pfad, b));
      ASSERT_TRUE(v_->BausteinInAGUebertragen(pfad));
    }
    fensterOrdner_ = (ordner_ / "fenster").string() + "/";
    fenster_ = aufzeichnungstest::FensterMitSignalen(fensterOrdner_, {"MW10", "MW12"}, 1);
    fenster_->modus = ModusOfflineAufzeichnung;
  }
  void TearDown() override {
    fenster_.reset();
    SteuerungsprozessTest::TearDown();
  }
  // Writes records von..bis (counters) into ring `ring` from record place `platz` on.
  void Schreiben(std::uint16_t ring, std::uint32_t platz, std::uint16_t von, std::uint16_t bis) {
    Bytes d;
    for (std::uint16_t n = von; n <= bis; ++n) {
      const Bytes s = Datensatz(n);
      d.insert(d.end(), s.begin(), s.end());
    }
    // As the controller's program writes them, over a connection of their own; the program's
    // connection is closed meanwhile and opened again if it was open.
    const bool verbunden = v_->Verbunden();
    v_->VerbindungAbbauen();
    {
      platform::s7::S7Client c;
      ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, prozess_.Port()).Ok());
      ASSERT_TRUE(c.BereichSchreiben(platform::s7::kBereichDB, ring, platz * kSatz, d).Ok());
    }
    if (verbunden) {
      ASSERT_TRUE(v_->VerbindungAufbauen(true, false, 0));
    }
  }
  // The values of signal `i` in its value file.
  std::vector<std::uint32_t> Werte(std::uint32_t i) {
    signale::GraScanner s(fenster_->Daten().Kurve(i)->GraPfad());
    std::vector<std::uint32_t> w;
    const signale::GraSaetze r = s.Lesen(0, static_cast<std::uint32_t>(s.SatzAnzahl()));
    for (std::uint32_t k = 0; k < r.Anzahl(); ++k) {
      if (!r.Pause(k)) w.push_back(r.Wert(k));
    }
    return w;
  }
  // True when the stored samples of signal `i` follow each other in time.
  bool ZeitenSteigen(std::uint32_t i) {
    signale::GraScanner s(fenster_->Daten().Kurve(i)->GraPfad());
    const signale::GraSaetze r = s.Lesen(0, static_cast<std::uint32_t>(s.SatzAnzahl()));
    std::optional<std::uint32_t> vorher;
    for (std::uint32_t k = 0; k < r.Anzahl(); ++k) {
      if (r.Pause(k)) continue;
      if (vorher && r.ZeitMs(k) <= *vorher) return false;
      vorher = r.ZeitMs(k);
    }
    return true;
  }
  static std::vector<std::uint32_t> Erwartet(int bis, int plus) {
    std::vector<std::uint32_t> w;
    for (int n = 1; n <= bis; ++n) w.push_back(static_cast<std::uint32_t>(10 * n + plus));
    return w;
  }
  OfflineAbholAuftrag Auftrag() {
    OfflineAbholAuftrag a;
    a.verbindung = v_.get();
    a.fenster = fenster_.get();
    a.ringDbs = kRinge;
    a.ringBytes = kRingBytes;
    return a;
  }
  // Opens the window again from its folder, as after a restart of the program.
  void FensterNeuOeffnen() {
    std::vector<std::pair<std::string, std::string>> ini;
    for (std::uint32_t i = 0; i < fenster_->Daten().KurvenAnzahl(); ++i) {
      ini.emplace_back(fenster_->Daten().Kurve(i)->IniPfad(), fenster_->Daten().Kurve(i)->Operand);
    }
    fenster_ = std::make_unique<aufzeichnungstest::TestFenster>(fensterOrdner_);
    fenster_->modus = ModusOfflineAufzeichnung;
    for (const auto& [p, operand] : ini) {
      auto k = std::make_unique<signale::GraphClass>(true, &fenster_->Daten(), false, false, false, false, 15, operand, 0,
                                                     0, 0, 0);
      ASSERT_TRUE(k->IniLaden(p));
      fenster_->Daten().KurveHinzufuegen(std::move(k));
    }
  }

  std::string fensterOrdner_;
  std::unique_ptr<aufzeichnungstest::TestFenster> fenster_;
};

TEST_F(OfflineAbholenTest, AlleRingeWerdenVollstaendigUndInReihenfolgeGeholt) {
  // The first ring full (records 1..40), the second with 15 (41..55), the third never written.
  Schreiben(101, 0, 1, 40);
  Schreiben(102, 0, 41, 55);
  std::vector<std::uint32_t> fortschritt;
  OfflineAbholAuftrag a = Auftrag();
  a.fortschritt = [&](std::uint32_t n) { fortschritt.push_back(n); };
  ASSERT_EQ(OfflineDatenAbholen(a).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(55, 0));
  EXPECT_EQ(Werte(1), Erwartet(55, 1));
  EXPECT_FALSE(fortschritt.empty());
  EXPECT_EQ(Aufzeichnung::Instanz().Fenster(), nullptr);
  // The places stay until the marks go: a fetch repeated before the controller's program is back
  // (the program ended in between) finds nothing new and stores nothing twice.
  EXPECT_EQ(AbholSaetzeLesen(fenster_->CrvPfad()), std::optional<std::uint32_t>(55));
  FensterNeuOeffnen();
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(55, 0));
  EXPECT_EQ(Werte(1), Erwartet(55, 1));
}

TEST_F(OfflineAbholenTest, UnterbrochenesAbholenGehtNachNeustartDortWeiterOhneVerlustUndDoppelte) {
  Schreiben(101, 0, 1, 40);
  Schreiben(102, 0, 41, 55);
  // The clock stands while the first ring is read and jumps past the block time in the second:
  // the fetch stops after two reads of it (records 41..55 read, the place after record 55).
  std::uint64_t uhr = 0;
  int ring = 0;
  OfflineAbholAuftrag a = Auftrag();
  a.jetztMs = [&] { return uhr; };
  a.fortschritt = [&](std::uint32_t) {
    if (Aufzeichnung::Instanz().laufzeit.ring.vorigerZaehler >= 41) {
      ring = 2;
      uhr += 70000;
    }
  };
  const OfflineAbholung erste = OfflineDatenAbholen(a);
  ASSERT_EQ(erste.ergebnis, OfflineAbholErgebnis::Unterbrochen);
  EXPECT_EQ(erste.db, 102);
  EXPECT_EQ(ring, 2);
  EXPECT_EQ(Werte(0), Erwartet(55, 0));
  const auto staende = RingAbholStaendeLesen(fenster_->CrvPfad(), kRinge.size());
  ASSERT_TRUE(staende[0] && staende[1]);
  EXPECT_EQ(staende[0]->zaehler, 40);
  EXPECT_EQ(staende[1]->position, static_cast<std::int32_t>(15 * kSatz));
  EXPECT_EQ(staende[1]->zaehler, 55);
  EXPECT_FALSE(staende[2]);

  // The controller records on while the program is closed: the second ring fills up and the
  // third gets its first records.
  Schreiben(102, 15, 56, 80);
  Schreiben(103, 0, 81, 90);
  FensterNeuOeffnen();
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(90, 0));
  EXPECT_EQ(Werte(1), Erwartet(90, 1));
}

// The program is asked to end between two reads (SIGTERM): the fetch stops there, what it read is
// in the value files with the places, and a second fetch (after a restart) takes the rest: every
// record once, the times rising. Rings of 40 records, 10 a read: ring 101 gives its records in four
// reads, the fifth comes back to its start and the sixth finds the place unchanged (done); ring
// 102 (records 41..55) follows, ring 103 is never written.
class OfflineEndeTest : public OfflineAbholenTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(OfflineEndeTest, EndeZwischenZweiLesungenUndZweitesAbholenSpeichernJedenSatzEinmal) {
  Schreiben(101, 0, 1, 40);
  Schreiben(102, 0, 41, 55);
  const std::uint32_t nach = GetParam();
  std::atomic<bool> ende{false};
  OfflineAbholAuftrag a = Auftrag();
  a.fortschritt = [&](std::uint32_t n) {
    if (n == nach) ende = true;
  };
  {
    platform::AbbruchBereich bereich(ende);
    const OfflineAbholung erste = OfflineDatenAbholen(a);
    EXPECT_EQ(erste.ergebnis, OfflineAbholErgebnis::Abgebrochen);
    EXPECT_EQ(erste.db, nach < 6 ? 101 : 102);
  }
  const std::vector<std::uint32_t> gespeichert = Werte(0);
  EXPECT_LT(gespeichert.size(), 55u);
  EXPECT_EQ(AbholSaetzeLesen(fenster_->CrvPfad()), std::optional<std::uint32_t>(gespeichert.size()));

  FensterNeuOeffnen();
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(55, 0));
  EXPECT_EQ(Werte(1), Erwartet(55, 1));
  EXPECT_TRUE(ZeitenSteigen(0));
}

// After the first, third and fifth read of ring 101, after its last (the ring is done, the next
// one not begun) and after the first read of ring 102.
INSTANTIATE_TEST_SUITE_P(Lesungen, OfflineEndeTest, ::testing::Values(1u, 3u, 5u, 6u, 7u));

// The program ended after a fetch had written its values but before it stored its places (a
// power cut): the places of the fetch before it still hold. The next fetch reads from there again
// and first cuts the value files back to what those places say, so nothing is stored twice.
TEST_F(OfflineAbholenTest, WerteOhneIhreStellenWerdenNichtDoppeltGespeichert) {
  Schreiben(101, 0, 1, 40);
  Schreiben(102, 0, 41, 55);
  const std::string crv = fenster_->CrvPfad();
  const auto bisLesung = [&](std::uint32_t nach) {
    std::atomic<bool> ende{false};
    OfflineAbholAuftrag a = Auftrag();
    a.fortschritt = [&](std::uint32_t n) {
      if (n == nach) ende = true;
    };
    platform::AbbruchBereich bereich(ende);
    EXPECT_EQ(OfflineDatenAbholen(a).ergebnis, OfflineAbholErgebnis::Abgebrochen);
  };
  bisLesung(2);  // records 1..20
  ASSERT_EQ(Werte(0).size(), 20u);
  const std::string stellen = testhilfe::DateiLesen(crv);
  FensterNeuOeffnen();
  bisLesung(5);  // records 21..40, ring 101 done, 41..50
  ASSERT_EQ(Werte(0).size(), 50u);
  testhilfe::DateiSchreiben(crv, stellen);

  FensterNeuOeffnen();
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(55, 0));
  EXPECT_EQ(Werte(1), Erwartet(55, 1));
  EXPECT_TRUE(ZeitenSteigen(1));
}

// The disk is full while the fetch runs: the value files take nothing. The places the fetch
// stores never pass what the files hold, and the fetch does not end as complete (which would let
// the controller's recording be cleared). Once there is room again the next fetch, the window
// opened anew as after a restart of the program, stores every record once.
TEST_F(OfflineAbholenTest, VolleFestplatteBeimAbholenVerliertKeinenSatz) {
  Schreiben(101, 0, 1, 40);
  Schreiben(102, 0, 41, 55);
  fenster_->Daten().SchreibWiederholPauseSetzen(std::chrono::milliseconds(0));
  signale::WertDateiSchreibGrenzeSetzen([](std::size_t) -> std::optional<std::size_t> { return 0; });
  const OfflineAbholErgebnis voll = OfflineDatenAbholen(Auftrag()).ergebnis;
  signale::WertDateiSchreibGrenzeSetzen(nullptr);
  EXPECT_EQ(voll, OfflineAbholErgebnis::NichtGespeichert);
  EXPECT_EQ(AbholSaetzeLesen(fenster_->CrvPfad()).value_or(0), 0u);
  FensterNeuOeffnen();
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(55, 0));
  EXPECT_EQ(Werte(1), Erwartet(55, 1));
  EXPECT_TRUE(ZeitenSteigen(1));
}

// The fetch writes the window's ranges file after the value files; when that fails, the user is
// told with the file and the system's reason, as with every other file of the window.
TEST_F(OfflineAbholenTest, EineBereichsdateiDieNichtGeschriebenWurdeWirdGemeldet) {
  Schreiben(101, 0, 1, 12);
  // A folder where the file should go: it can't be opened for writing, whoever runs the test.
  const std::string bereiche = fenster_->Daten().BereichePfad();
  fs::remove(bereiche);
  ASSERT_TRUE(fs::create_directory(bereiche));
  seam_.meldungen.clear();
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Vollstaendig);
  EXPECT_EQ(Werte(0), Erwartet(12, 0));
  ASSERT_EQ(seam_.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam_.meldungen[0].text, core::SprachTextF(9165, bereiche, std::string(std::strerror(EISDIR))));
  fs::remove(bereiche);
}

TEST_F(OfflineAbholenTest, FehlgeschlageneLesungUnterbrichtStattWeiterzuspringen) {
  Schreiben(101, 0, 1, 12);
  prozess_.Beenden();  // the controller is gone: the first read fails
  ASSERT_EQ(OfflineDatenAbholen(Auftrag()).ergebnis, OfflineAbholErgebnis::Unterbrochen);
  const auto staende = RingAbholStaendeLesen(fenster_->CrvPfad(), kRinge.size());
  ASSERT_TRUE(staende[0]);
  EXPECT_EQ(staende[0]->position, 0);
  EXPECT_EQ(staende[0]->zaehler, 0);
  EXPECT_FALSE(staende[1]);
  EXPECT_TRUE(Werte(0).empty());
}

TEST_F(OfflineAbholenTest, MarkenUndStaendeWerdenGeloescht) {
  const std::string crv = fenster_->CrvPfad();
  platform::ProfilSchreiben("INIT", "OfflineAufzeichnungAktiv", "1", crv);
  platform::ProfilSchreiben("INIT", "OfflineAufzeichnungVarDB", "100", crv);
  platform::ProfilSchreiben("INIT", "OfflineAufzeichnungSizeDB", "560", crv);
  platform::ProfilSchreiben("INIT", "iAnzahlRingSpeicherOfflineAufzeichnung", "2", crv);
  platform::ProfilSchreiben("INIT", "RingSpeicherDB0", "101", crv);
  platform::ProfilSchreiben("INIT", "RingSpeicherDB1", "102", crv);
  core::LetzteEinstellungSchreiben("OfflineAufzeichnungPrj", "/x/Projekt.prj");
  core::LetzteEinstellungSchreiben("OfflineAufzeichnungFenster", crv);
  RingAbholStaendeSchreiben(crv, {RingAbholStand{28, 2}, std::nullopt}, 2);
  const OfflineAufzeichnungsDaten d = OfflineAufzeichnungLesen(crv);
  EXPECT_TRUE(d.aktiv);
  EXPECT_EQ(d.varsDb, 100);
  EXPECT_EQ(d.ringBytes, 560u);
  EXPECT_EQ(d.ringDbs, (std::vector<std::uint16_t>{101, 102}));

  OfflineMarkenLoeschen(crv);
  EXPECT_FALSE(OfflineAufzeichnungLesen(crv).aktiv);
  EXPECT_FALSE(RingAbholStaendeLesen(crv, 2)[0]);
  EXPECT_FALSE(AbholSaetzeLesen(crv));
  std::string w = "x";
  core::LetzteEinstellungLesen("OfflineAufzeichnungPrj", w);
  EXPECT_EQ(w, "");
}

}  // namespace
