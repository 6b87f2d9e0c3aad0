#include "Dateihilfen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {
namespace fs = std::filesystem;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

class DateihilfenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // A folder below the program folder, created, with a trailing '/'.
  std::string Ordner(const std::string& name) {
    std::string p = umgebung.Pfad(name) + "/";
    fs::create_directories(p);
    return p;
  }
};

// ---- Folder listing ----------------------------------------------------------------------------

std::set<std::string> Namen(const core::TTarvoDirectorySearch& s) {
  std::set<std::string> n;
  for (int i = 0; i < s.Anzahl(); ++i) n.insert(s.GetName(i));
  return n;
}

struct ListenFall {
  const char* endung;
  std::set<std::string> namen;
};

class ListenTest : public DateihilfenTest, public ::testing::WithParamInterface<ListenFall> {};

TEST_P(ListenTest, PasstDieEndungOhneRuecksichtAufGrossschreibungAnUndUeberspringtPunktnamen) {
  std::string o = Ordner("liste");
  for (const char* n : {"a.crv", "B.CRV", "c.gra", ".versteckt.crv", "ohne"}) DateiSchreiben(o + n, "x");
  fs::create_directory(o + "sub");
  fs::create_directory(o + ".git");

  core::TTarvoDirectorySearch s(o, GetParam().endung);
  s.Suchen();
  EXPECT_EQ(Namen(s), GetParam().namen);
  for (int i = 0; i < s.Anzahl(); ++i) {
    EXPECT_EQ(s.IstVerzeichnis(i), s.GetName(i) == "sub");
    EXPECT_EQ(s.GetPfad(i), o + s.GetName(i));
  }
  s.Suchen();  // a second listing replaces the first
  EXPECT_EQ(static_cast<std::size_t>(s.Anzahl()), GetParam().namen.size());
}

INSTANTIATE_TEST_SUITE_P(Endungen, ListenTest,
                         ::testing::Values(ListenFall{"crv", {"a.crv", "B.CRV"}},
                                           ListenFall{"GRA", {"c.gra"}},
                                           ListenFall{"*", {"a.crv", "B.CRV", "c.gra", "ohne", "sub"}},
                                           ListenFall{"", {"ohne", "sub"}}, ListenFall{"ini", {}}));

TEST_F(DateihilfenTest, EinDateipfadListetDenOrdnerDerDatei) {
  std::string o = Ordner("mit.punkt");  // a folder whose name has a '.' stays that folder
  DateiSchreiben(o + "Projekt.ZA7", "x");
  fs::create_directory(o + "INIT");

  core::TTarvoDirectorySearch ausDatei(o + "Projekt.ZA7", "*");
  EXPECT_EQ(ausDatei.Ordner(), o);
  ausDatei.Suchen();
  EXPECT_EQ(Namen(ausDatei), (std::set<std::string>{"INIT", "Projekt.ZA7"}));

  std::string ohneSchraegstrich = o.substr(0, o.size() - 1);
  core::TTarvoDirectorySearch ausOrdner(ohneSchraegstrich, "*");
  EXPECT_EQ(ausOrdner.Ordner(), o);
}

TEST_F(DateihilfenTest, UngueltigeIndizesUndFehlenderOrdner) {
  core::TTarvoDirectorySearch s(umgebung.Pfad("gibtsnicht/"), "*");
  s.Suchen();
  EXPECT_EQ(s.Anzahl(), 0);
  for (int i : {-1, 0, 5}) {
    EXPECT_EQ(s.GetName(i), " ");
    EXPECT_EQ(s.GetPfad(i), " ");
    EXPECT_FALSE(s.IstVerzeichnis(i));
  }
  std::string o = Ordner("eins");
  DateiSchreiben(o + "x.crv", "x");
  core::TTarvoDirectorySearch t(o, "crv");
  t.Suchen();
  ASSERT_EQ(t.Anzahl(), 1);
  EXPECT_EQ(t.GetName(1), " ");
  t.Leeren();
  EXPECT_EQ(t.Anzahl(), 0);
}

// ---- Deleting, copying and moving folders ------------------------------------------------------

// quelle/ a.txt, tief/b.txt and a link to a folder outside the tree.
class OrdnerKopierTest : public DateihilfenTest {
 protected:
  void SetUp() override {
    quelle = Ordner("quelle");
    aussen = Ordner("aussen");
    DateiSchreiben(aussen + "geheim.txt", "draussen");
    DateiSchreiben(quelle + "a.txt", "A");
    fs::create_directory(quelle + "tief");
    DateiSchreiben(quelle + "tief/b.txt", "B");
    fs::create_directory_symlink(aussen, quelle + "link");
  }
  std::string quelle, aussen;
};

TEST_F(OrdnerKopierTest, KopiertDenInhaltOhneLinksZuFolgen) {
  std::string ziel = umgebung.Pfad("kopie");
  ASSERT_TRUE(core::VerzeichnisKopieren(quelle, ziel + "/"));
  EXPECT_EQ(DateiLesen(ziel + "/a.txt"), "A");
  EXPECT_EQ(DateiLesen(ziel + "/tief/b.txt"), "B");
  EXPECT_TRUE(fs::is_symlink(ziel + "/link"));
  EXPECT_EQ(DateiLesen(quelle + "a.txt"), "A");  // the source stays
}

TEST_F(OrdnerKopierTest, InEinenVorhandenenOrdnerWirdNichtsKopiert) {
  std::string ziel = Ordner("vorhanden");
  DateiSchreiben(ziel + "a.txt", "eigen");
  EXPECT_FALSE(core::VerzeichnisKopieren(quelle, ziel));
  EXPECT_EQ(DateiLesen(ziel + "a.txt"), "eigen");
  EXPECT_FALSE(fs::exists(ziel + "tief"));
  EXPECT_FALSE(core::VerzeichnisVerschieben(quelle, ziel));
  EXPECT_TRUE(fs::exists(quelle + "tief/b.txt"));
}

TEST_F(OrdnerKopierTest, ZielInDerQuelleUndFehlendeQuelleWerdenAbgelehnt) {
  EXPECT_FALSE(core::VerzeichnisKopieren(quelle, quelle + "tief/innen"));
  EXPECT_FALSE(fs::exists(quelle + "tief/innen"));
  EXPECT_FALSE(core::VerzeichnisKopieren(umgebung.Pfad("fehlt"), umgebung.Pfad("neu")));
  EXPECT_FALSE(fs::exists(umgebung.Pfad("neu")));
}

TEST_F(DateihilfenTest, EinHalberKopierlaufHinterlaesstKeinenZielordner) {
  // A source tree whose deepest folder still has a valid path, but whose copy under a target with
  // a much longer name does not: the copy fails after its first files.
  std::string q = Ordner("q");
  DateiSchreiben(q + "a.txt", "A");
  std::string tief = q;
  while (tief.size() < 3900) tief += std::string(200, 'd') + "/";
  fs::create_directories(tief);
  DateiSchreiben(tief + "b.txt", "B");
  std::string ziel = umgebung.Pfad(std::string(250, 'z'));
  EXPECT_FALSE(core::VerzeichnisKopieren(q, ziel));
  EXPECT_FALSE(fs::exists(ziel));
}

TEST_F(OrdnerKopierTest, VerschiebenLeertDieQuelle) {
  std::string ziel = umgebung.Pfad("neu");
  ASSERT_TRUE(core::VerzeichnisVerschieben(quelle, ziel));
  EXPECT_EQ(DateiLesen(ziel + "/tief/b.txt"), "B");
  EXPECT_TRUE(fs::is_symlink(ziel + "/link"));
  EXPECT_TRUE(fs::is_directory(quelle));
  EXPECT_TRUE(fs::is_empty(quelle));
}

TEST_F(OrdnerKopierTest, LoeschenEntferntDenBaumAberNichtDasLinkZiel) {
  ASSERT_TRUE(core::VerzeichnisLoeschen(quelle, false));  // with its trailing '/'
  EXPECT_FALSE(fs::exists(quelle));
  EXPECT_EQ(DateiLesen(aussen + "geheim.txt"), "draussen");
  EXPECT_FALSE(core::VerzeichnisLoeschen(quelle, false));  // gone already
  EXPECT_FALSE(core::VerzeichnisLoeschen("/", false));
  EXPECT_FALSE(core::VerzeichnisLoeschen("", false));
  EXPECT_TRUE(core::VerzeichnisLoeschen(aussen + "geheim.txt", false));  // a single file
  EXPECT_FALSE(fs::exists(aussen + "geheim.txt"));
}

TEST_F(OrdnerKopierTest, LoeschenMitBestaetigungFragtZuerst) {
  testhilfe::SkriptSeam seam;
  seam.antworten = {core::kIdNo, core::kIdYes};
  EXPECT_FALSE(core::VerzeichnisLoeschen(quelle, true));
  EXPECT_TRUE(fs::exists(quelle + "a.txt"));
  EXPECT_TRUE(core::VerzeichnisLoeschen(quelle, true));
  EXPECT_FALSE(fs::exists(quelle));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{9200, 9200}));
}

TEST_F(DateihilfenTest, VerzeichnisWaehlenUeberDieOberflaeche) {
  testhilfe::SkriptSeam seam;
  seam.ordner = {std::string("/daten/Projekte/"), std::nullopt};
  std::string o = "/vorher";
  EXPECT_TRUE(core::VerzeichnisWaehlen(o));
  EXPECT_EQ(o, "/daten/Projekte");
  EXPECT_FALSE(core::VerzeichnisWaehlen(o));
  EXPECT_EQ(o, "/daten/Projekte");
}

TEST_F(DateihilfenTest, ErsteKurvenfensterDateiUndSchraegstrich) {
  std::string o = Ordner("fenster");
  EXPECT_EQ(core::ErsteKurvenfensterDatei(o), "");
  DateiSchreiben(o + "MW10.GRA", "x");
  DateiSchreiben(o + "Kurvenfenster.CRV", "x");
  EXPECT_EQ(core::ErsteKurvenfensterDatei(o), o + "Kurvenfenster.CRV");
  EXPECT_EQ(core::ErsteKurvenfensterDatei(o.substr(0, o.size() - 1)), o + "Kurvenfenster.CRV");

  std::string p = "/a/b//";
  core::BackslashEntfernen(p);
  EXPECT_EQ(p, "/a/b/");
  core::BackslashEntfernen(p);
  core::BackslashEntfernen(p);
  EXPECT_EQ(p, "/a/b");
}

// ---- System information ------------------------------------------------------------------------

TEST_F(DateihilfenTest, FreierSpeicherEinesLokalenPfads) {
  for (const std::string& pfad : {umgebung.Ordner(), umgebung.Pfad("noch/nicht/da/")}) {
    std::string text;
    std::uint64_t bytes = 0;
    ASSERT_TRUE(core::FreierSpeicherText(pfad, text, bytes)) << pfad;
    EXPECT_GT(bytes, 0u);
    double gib = static_cast<double>(bytes) / 1024 / 1024 / 1024;
    std::string erwartet =
        bytes >= 1073741824ull ? core::SprachTextF(1556, gib) : core::SprachTextF(1557, gib * 1024);
    EXPECT_EQ(text, erwartet);
  }
}

TEST_F(DateihilfenTest, FreierSpeicherEinesNetzwerkpfads) {
  for (const std::string pfad : {"//server/freigabe", "\\\\server\\freigabe", ""}) {
    std::string text = "alt";
    std::uint64_t bytes = 77;
    EXPECT_FALSE(core::FreierSpeicherText(pfad, text, bytes)) << pfad;
    EXPECT_EQ(text, "HD-???");
    EXPECT_EQ(bytes, 0u);
  }
}

TEST(Dateihilfen, BetriebssystemUndIpAdressen) {
  EXPECT_EQ(core::WindowsVersion(), 0);
  EXPECT_FALSE(core::WindowsVersionName().empty());

  std::vector<std::string> liste = {"vorher"};
  if (core::LokaleIpAdressen(liste)) {
    ASSERT_GE(liste.size(), 2u);
    EXPECT_EQ(liste.front(), "vorher");  // appended, not replaced
    for (std::size_t i = 1; i < liste.size(); ++i) {
      std::string normiert = liste[i];
      EXPECT_TRUE(core::IpAdresseNormieren(normiert));
      EXPECT_EQ(normiert, liste[i]);
    }
  }
  EXPECT_FALSE(core::NetLinkKonfigStarten());
}

struct IpFall {
  const char* ein;
  bool ok;
  const char* aus;
};

class IpAdresseTest : public ::testing::TestWithParam<IpFall> {};

TEST_P(IpAdresseTest, Normieren) {
  std::string t = GetParam().ein;
  EXPECT_EQ(core::IpAdresseNormieren(t), GetParam().ok);
  EXPECT_EQ(t, GetParam().aus);
}

INSTANTIATE_TEST_SUITE_P(Faelle, IpAdresseTest,
                         ::testing::Values(IpFall{"192.168.001.010", true, "192.168.1.10"},
                                           IpFall{"10.0.0", false, "10.0.0"},
                                           IpFall{" 10. 0 .0.1", true, "10.0.0.1"},
                                           IpFall{"1.2.3.4.5", false, "1.2.3.4.5"},
                                           IpFall{"...", true, "0.0.0.0"}, IpFall{"", false, ""},
                                           IpFall{"1.2.3.99999999999999999999", true, "1.2.3.99999"}));

// ---- Pending user messages ---------------------------------------------------------------------

class VormerkTest : public ::testing::Test {
 protected:
  void SetUp() override { core::VorgemerkteMeldungenAbholen(); }
  void TearDown() override { core::VorgemerkteMeldungenAbholen(); }
};

TEST_F(VormerkTest, Die255MeldungWirdVerworfen) {
  for (std::uint32_t i = 0; i < 254; ++i) {
    auto m = core::MeldungVormerken(1000 + i, i, "Meldung " + std::to_string(i));
    ASSERT_TRUE(m.has_value()) << i;
    EXPECT_EQ(m->zeitstempel, 1000 + i);
  }
  EXPECT_FALSE(core::MeldungVormerken(1, 1, "zu viel").has_value());
  EXPECT_EQ(core::VorgemerkteMeldungenAnzahl(), 254u);

  auto alle = core::VorgemerkteMeldungenAbholen();
  ASSERT_EQ(alle.size(), 254u);
  EXPECT_EQ(alle.front().text, "Meldung 0");
  EXPECT_EQ(alle.back().text, "Meldung 253");
  EXPECT_EQ(alle.back().ms, 253u);
  EXPECT_EQ(core::VorgemerkteMeldungenAnzahl(), 0u);
  EXPECT_TRUE(core::MeldungVormerken(1, 1, "wieder Platz").has_value());
}

TEST_F(VormerkTest, LangerTextWirdNach255ZeichenAnEinerZeichengrenzeGekuerzt) {
  std::string lang;
  for (int i = 0; i < 300; ++i) lang += "ä";
  auto m = core::MeldungVormerken(0, 0, "x" + lang);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->text, "x" + lang.substr(0, 254 * 2));
  EXPECT_EQ(core::MeldungVormerken(0, 0, std::string(255, 'a'))->text.size(), 255u);
  EXPECT_EQ(core::MeldungVormerken(0, 0, std::string(256, 'a'))->text.size(), 255u);
}

TEST_F(VormerkTest, SchreiberUndLeserInVerschiedenenThreadsVerlierenNichts) {
  constexpr int kAnzahl = 5000;
  int angenommen = 0;
  std::atomic<bool> fertig{false};
  std::thread schreiber([&] {
    for (int i = 0; i < kAnzahl; ++i) {
      if (core::MeldungVormerken(0, static_cast<std::uint32_t>(i), "m")) ++angenommen;
    }
    fertig = true;
  });
  std::vector<std::uint32_t> gelesen;
  auto abholen = [&] {
    for (const auto& m : core::VorgemerkteMeldungenAbholen()) gelesen.push_back(m.ms);
  };
  while (!fertig) abholen();
  schreiber.join();
  abholen();
  EXPECT_EQ(static_cast<int>(gelesen.size()), angenommen);
  EXPECT_TRUE(std::is_sorted(gelesen.begin(), gelesen.end()));
}

}  // namespace
