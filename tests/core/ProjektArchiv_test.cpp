#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <csignal>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Abbruch.h"
#include "Einstellungen.h"
#include "Profil.h"
#include "ProjektArchiv.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;
using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

namespace {

// Every file below a folder with its bytes, and every folder (as "name/" with no content).
std::map<std::string, std::string> Inhalt(const fs::path& ordner) {
  std::map<std::string, std::string> inhalt;
  for (const auto& e : fs::recursive_directory_iterator(ordner)) {
    std::string rel = e.path().lexically_relative(ordner).generic_string();
    if (e.is_directory()) {
      inhalt[rel + "/"] = "";
    } else {
      inhalt[rel] = DateiLesen(e.path().string());
    }
  }
  return inhalt;
}

// Every file below a folder with its size, and every folder (as "name/" with size 0): what a
// failed check prints stays short where the files are large.
std::map<std::string, std::uintmax_t> Bestand(const fs::path& ordner) {
  std::map<std::string, std::uintmax_t> bestand;
  for (const auto& e : fs::recursive_directory_iterator(ordner)) {
    std::string rel = e.path().lexically_relative(ordner).generic_string();
    bestand[e.is_directory() ? rel + "/" : rel] = e.is_directory() ? 0 : e.file_size();
  }
  return bestand;
}

// Writes an archive with the given entries; a name ending in '/' is a folder. `link` entries are
// stored as Unix symbolic links pointing at their content.
void ArchivBauen(const std::string& pfad, const std::vector<std::pair<std::string, std::string>>& eintraege,
                 const std::vector<std::pair<std::string, std::string>>& links = {},
                 zip_int32_t methode = ZIP_CM_DEFAULT) {
  int fehler = 0;
  zip_t* za = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
  ASSERT_NE(za, nullptr);
  auto datei = [&](const std::string& name, const std::string& text) {
    void* kopie = malloc(text.size() + 1);
    memcpy(kopie, text.data(), text.size());
    zip_source_t* q = zip_source_buffer(za, kopie, text.size(), 1);
    return zip_file_add(za, name.c_str(), q, ZIP_FL_ENC_RAW);
  };
  for (const auto& [name, text] : eintraege) {
    if (!name.empty() && name.back() == '/') {
      ASSERT_GE(zip_dir_add(za, name.c_str(), ZIP_FL_ENC_RAW), 0) << name;
    } else {
      const zip_int64_t i = datei(name, text);
      ASSERT_GE(i, 0) << name;
      ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(i), methode, 0), 0) << name;
    }
  }
  for (const auto& [name, ziel] : links) {
    zip_int64_t i = datei(name, ziel);
    ASSERT_GE(i, 0);
    ASSERT_EQ(zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16), 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

class ProjektArchivTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string ablage = umgebung.Pfad("Projects/");
  std::string woanders = umgebung.Pfad("Anderswo/");
  testhilfe::SkriptSeam seam;

  void SetUp() override {
    fs::create_directories(ablage);
    fs::create_directories(woanders);
  }

  // The project Plant with two signal windows, a binary value file and an empty folder.
  std::string Anlage(const std::string& ordner, const std::string& name = "Plant") {
    std::string datei;
    EXPECT_EQ(ProjektAnlegen(ordner, name, datei), AnlegeErgebnis::Ok);
    std::string p = ordner + name + "/";
    fs::create_directories(p + "Pumpe/SNAPSHOTS");
    fs::create_directories(p + "Leer");
    std::string binaer;
    for (int i = 0; i < 70000; ++i) binaer += static_cast<char>((i * 7) & 0xFF);
    DateiSchreiben(p + "Pumpe/Kurvenfenster.CRV", "[Allgemein]\r\nName=Pumpe\r\n");
    DateiSchreiben(p + "Pumpe/DB10.DBW4.GRA", binaer);
    DateiSchreiben(p + "Pumpe/SNAPSHOTS/1.ssbin", std::string(3, '\0'));
    DateiSchreiben(p + "Ventil.txt", "");
    return datei;
  }
};

TEST_F(ProjektArchivTest, PackedProjectUnpacksIntoAByteIdenticalCopy) {
  std::string datei = Anlage(woanders);
  std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  auto ergebnis = ArchivLaden(archiv, ablage);
  ASSERT_TRUE(ergebnis.ok);
  EXPECT_EQ(ergebnis.projektOrdner, ablage + "Plant/");
  EXPECT_EQ(ergebnis.projektDatei, ablage + "Plant/Plant.ZA7");
  EXPECT_EQ(Inhalt(ablage + "Plant"), Inhalt(woanders + "Plant"));
  EXPECT_FALSE(fs::exists(ablage + kArchivTempOrdner));
  EXPECT_TRUE(seam.meldungen.empty());
  // The project is listed.
  auto liste = ProjektListeLesen(ablage, kSortierungName);
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].name, "Plant");
}

TEST_F(ProjektArchivTest, LoadingTwiceNumbersTheSecondCopyAndRenamesItsProjectFile) {
  Anlage(woanders);
  std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  ASSERT_TRUE(ArchivLaden(archiv, ablage).ok);
  auto zweite = ArchivLaden(archiv, ablage);
  ASSERT_TRUE(zweite.ok);
  EXPECT_EQ(zweite.projektOrdner, ablage + "Plant(2)/");
  EXPECT_EQ(zweite.projektDatei, ablage + "Plant(2)/Plant(2).ZA7");
  EXPECT_TRUE(fs::exists(ablage + "Plant(2)/Plant(2).ZA7"));
  EXPECT_FALSE(fs::exists(ablage + "Plant(2)/Plant.ZA7"));
  EXPECT_EQ(DateiLesen(ablage + "Plant(2)/Pumpe/DB10.DBW4.GRA"), DateiLesen(woanders + "Plant/Pumpe/DB10.DBW4.GRA"));
  EXPECT_EQ(ArchivLaden(archiv, ablage).projektOrdner, ablage + "Plant(3)/");
  EXPECT_EQ(ProjektListeLesen(ablage, kSortierungName).size(), 3u);
}

// The windows open at the last close, listed by their paths in the packed project, are those of
// the loaded copy: loaded as "Plant(2)", the list names Plant(2)'s window folders, and opening
// the project finds them.
TEST_F(ProjektArchivTest, LoadedCopyListsItsOwnWindowsAsOpenLastTime) {
  const std::string datei = Anlage(woanders);
  fs::create_directories(woanders + "Plant/Ventil");
  DateiSchreiben(woanders + "Plant/Ventil/Kurvenfenster.CRV", "[Allgemein]\r\nName=Ventil\r\n");
  ASSERT_TRUE(OffeneFensterSchreiben(
      datei, {woanders + "Plant/Pumpe/Kurvenfenster.CRV", woanders + "Plant/Ventil/Kurvenfenster.CRV"}));
  ASSERT_EQ(OffeneFensterLesen(datei).size(), 2u);
  std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  ASSERT_TRUE(ArchivLaden(archiv, ablage).ok);
  const auto zweite = ArchivLaden(archiv, ablage);
  ASSERT_TRUE(zweite.ok);
  for (const auto& [ordner, projektDatei] :
       {std::pair{ablage + "Plant/", ablage + "Plant/Plant.ZA7"},
        std::pair{ablage + "Plant(2)/", ablage + "Plant(2)/Plant(2).ZA7"}}) {
    SCOPED_TRACE(ordner);
    EXPECT_EQ(OffeneFensterLesen(projektDatei),
              (std::vector<std::string>{ordner + "Pumpe/Kurvenfenster.CRV", ordner + "Ventil/Kurvenfenster.CRV"}));
  }
  EXPECT_TRUE(seam.meldungen.empty());
}

// A window's snapshot range file, named by its full path in the packed project, is the loaded
// copy's own file; one outside the packed project keeps its name.
TEST_F(ProjektArchivTest, LoadedCopyNamesItsOwnSnapshotRangeFiles) {
  Anlage(woanders);
  fs::create_directories(woanders + "Plant/Ventil");
  DateiSchreiben(woanders + "Plant/Pumpe/Default.SnapShot", "Bereiche");
  DateiSchreiben(woanders + "Plant/Pumpe/Kurvenfenster.CRV",
                 "[Allgemein]\r\nName=Pumpe\r\n[INIT]\r\nSnapShotBereicheFileMitPfad=" + woanders +
                     "Plant/Pumpe/Default.SnapShot\r\n");
  const std::string aussen = umgebung.Pfad("Bereiche/Linie.SnapShot");
  fs::create_directories(umgebung.Pfad("Bereiche"));
  DateiSchreiben(aussen, "Linie");
  DateiSchreiben(woanders + "Plant/Ventil/Kurvenfenster.CRV",
                 "[Allgemein]\r\nName=Ventil\r\n[INIT]\r\nSnapShotBereicheFileMitPfad=" + aussen + "\r\n");
  std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  ASSERT_TRUE(ArchivLaden(archiv, ablage).ok);
  ASSERT_TRUE(ArchivLaden(archiv, ablage).ok);
  for (const std::string& ordner : {ablage + "Plant/", ablage + "Plant(2)/"}) {
    SCOPED_TRACE(ordner);
    EXPECT_EQ(platform::ProfilLesen("INIT", "SnapShotBereicheFileMitPfad", "", 500, ordner + "Pumpe/Kurvenfenster.CRV"),
              ordner + "Pumpe/Default.SnapShot");
    EXPECT_EQ(platform::ProfilLesen("INIT", "SnapShotBereicheFileMitPfad", "", 500, ordner + "Ventil/Kurvenfenster.CRV"),
              aussen);
  }
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(ProjektArchivTest, PackingWithoutTheFolderNameUnpacksTheFilesAtTheTop) {
  Anlage(woanders);
  std::string archiv = umgebung.Pfad("flach.zip");
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, false, false, true));
  std::string ziel = umgebung.Pfad("Flach/");
  ASSERT_TRUE(ProjektEntzippen(archiv, ziel, true));
  EXPECT_EQ(Inhalt(ziel), Inhalt(woanders + "Plant"));
  // Such an archive holds no project folder at its top: the load refuses it.
  EXPECT_FALSE(ArchivLaden(archiv, ablage).ok);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2001});
  EXPECT_FALSE(fs::exists(ablage + kArchivTempOrdner));
  EXPECT_TRUE(fs::is_empty(ablage));
}

TEST_F(ProjektArchivTest, LoadRefusesArchivesWithoutExactlyOneFolderAtTheTop) {
  struct Fall {
    const char* name;
    std::vector<std::pair<std::string, std::string>> eintraege;
  } faelle[] = {
      {"two folders", {{"A/a.ZA7", "x"}, {"B/b.ZA7", "y"}}},
      {"folder and file", {{"A/a.ZA7", "x"}, {"readme.txt", "y"}}},
      {"empty", {}},
  };
  for (const auto& f : faelle) {
    seam.meldungen.clear();
    std::string archiv = umgebung.Pfad("f.ANA_ZIP");
    ArchivBauen(archiv, f.eintraege);
    if (f.eintraege.empty()) DateiSchreiben(archiv, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_FALSE(ArchivLaden(archiv, ablage).ok) << f.name;
    EXPECT_EQ(seam.Nummern(), std::vector<int>{2001}) << f.name;
    EXPECT_TRUE(fs::is_empty(ablage)) << f.name;
  }
}

// Archives that try to write outside their target are refused whole: not even their harmless
// entries are written.
TEST_F(ProjektArchivTest, HostileArchivesWriteNothingOutsideTheirTarget) {
  struct Fall {
    const char* name;
    std::vector<std::pair<std::string, std::string>> eintraege;
    std::vector<std::pair<std::string, std::string>> links;
  } faelle[] = {
      {"parent", {{"Plant/Plant.ZA7", "[PRJ]"}, {"../boese.txt", "x"}}, {}},
      {"deep parent", {{"Plant/Plant.ZA7", "[PRJ]"}, {"Plant/../../boese.txt", "x"}}, {}},
      {"backslash parent", {{"Plant/Plant.ZA7", "[PRJ]"}, {"Plant\\..\\..\\boese.txt", "x"}}, {}},
      {"absolute", {{"Plant/Plant.ZA7", "[PRJ]"}, {"/tmp/zantro-boese.txt", "x"}}, {}},
      {"drive letter", {{"Plant/Plant.ZA7", "[PRJ]"}, {"C:/boese.txt", "x"}}, {}},
      {"link", {{"Plant/Plant.ZA7", "[PRJ]"}}, {{"Plant/Weg", "../../Anderswo"}}},
      {"link then file through it", {{"Plant/Plant.ZA7", "[PRJ]"}, {"Plant/Weg/boese.txt", "x"}},
       {{"Plant/Weg", "../../Anderswo"}}},
  };
  for (const auto& f : faelle) {
    seam.meldungen.clear();
    std::string archiv = umgebung.Pfad("boese.ANA_ZIP");
    ArchivBauen(archiv, f.eintraege, f.links);
    auto vorher = Inhalt(umgebung.Ordner());
    EXPECT_FALSE(ArchivLaden(archiv, ablage).ok) << f.name;
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1995}) << f.name;
    EXPECT_EQ(Inhalt(umgebung.Ordner()), vorher) << f.name;
    EXPECT_FALSE(fs::exists("/tmp/zantro-boese.txt")) << f.name;
    // Unpacked straight into a folder, the same archive leaves that folder empty.
    std::string ziel = umgebung.Pfad("Ziel/");
    EXPECT_FALSE(ProjektEntzippen(archiv, ziel, false)) << f.name;
    EXPECT_TRUE(!fs::exists(ziel) || fs::is_empty(ziel)) << f.name;
    fs::remove_all(ziel);
  }
}

// The free space an archive may fill is what the drive has beyond the room a recording keeps; the
// sizes the entries declare are added up before anything is written.
TEST_F(ProjektArchivTest, ArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  // 8 MiB of zeros pack into a few kilobytes; with the project file the entries declare 8 MiB + 5.
  const std::uint64_t noetig = 8ull * 1024 * 1024 + 5;
  const std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ArchivBauen(archiv, {{"Plant/", ""}, {"Plant/Plant.ZA7", "[PRJ]"}, {"Plant/Flags.bin", std::string(8 << 20, '\0')}});
  ASSERT_LT(fs::file_size(archiv), 1u << 20);
  struct Fall {
    const char* name;
    std::uint64_t frei;
    bool geladen;
  } faelle[] = {
      {"one byte short", kArchivPlatzReserve + noetig - 1, false},
      {"less than the reserve", 100ull * 1024 * 1024, false},
      {"exactly enough", kArchivPlatzReserve + noetig, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    seam.meldungen.clear();
    std::vector<std::string> gefragt;
    const FreierPlatzFunktion frei = [&](const std::string& ordner) -> std::optional<std::uint64_t> {
      gefragt.push_back(ordner);
      return f.frei;
    };
    const auto vorher = Inhalt(umgebung.Ordner());
    const ArchivLadeErgebnis e = ArchivLaden(archiv, ablage, frei);
    EXPECT_EQ(e.ok, f.geladen);
    ASSERT_FALSE(gefragt.empty());
    EXPECT_EQ(gefragt.front().rfind(ablage, 0), 0u) << "the drive of the target: " << gefragt.front();
    if (f.geladen) {
      EXPECT_TRUE(seam.meldungen.empty());
      EXPECT_EQ(fs::file_size(e.projektOrdner + "Flags.bin"), 8u << 20);
      fs::remove_all(e.projektOrdner);
      continue;
    }
    ASSERT_EQ(seam.Nummern(), std::vector<int>{9155});
    EXPECT_EQ(seam.meldungen[0].text,
              SprachTextF(9155, std::string("8.0 MB"), std::string(f.frei < kArchivPlatzReserve ? "100.0 MB" : "208.0 MB"),
                          std::string("200.0 MB")));
    EXPECT_EQ(Inhalt(umgebung.Ordner()), vorher) << "nothing written";
    // Unpacked straight into a folder, nothing is made at all.
    const std::string ziel = umgebung.Pfad("Ziel/Tief/");
    EXPECT_FALSE(ProjektEntzippen(archiv, ziel, false, frei));
    EXPECT_FALSE(fs::exists(umgebung.Pfad("Ziel")));
  }
}

// Patches the uncompressed size that the local and the central header of entry `name` declare.
void GroesseAendern(const std::string& archiv, const std::string& name, std::uint32_t groesse) {
  std::string z = DateiLesen(archiv);
  auto setzen = [&](std::size_t at) {
    for (int k = 0; k < 4; ++k) z[at + k] = static_cast<char>((groesse >> (8 * k)) & 0xFF);
  };
  int gefunden = 0;
  for (std::size_t i = 0; i + 46 < z.size(); ++i) {
    if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0) {
      setzen(i + 22);
      ++gefunden;
    } else if (z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0) {
      setzen(i + 24);
      ++gefunden;
    }
  }
  ASSERT_EQ(gefunden, 2) << "local and central header";
  DateiSchreiben(archiv, z);
}

// An entry that holds more than it declares is damaged: no more than the declared bytes are
// written, the archive is refused, and what it wrote so far goes again.
TEST_F(ProjektArchivTest, EntryHoldingMoreThanItDeclaresIsRefusedAndLeavesNothing) {
  for (auto [name, methode] : {std::pair{"stored", ZIP_CM_STORE}, std::pair{"deflated", ZIP_CM_DEFLATE}}) {
    SCOPED_TRACE(name);
    seam.meldungen.clear();
    const std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
    ArchivBauen(archiv, {{"Plant/", ""}, {"Plant/Plant.ZA7", "[PRJ]"}, {"Plant/Flags.bin", std::string(300000, 'z')}},
                {}, methode);
    GroesseAendern(archiv, "Plant/Flags.bin", 1000);
    const std::string ziel = umgebung.Pfad("Ziel/");
    EXPECT_FALSE(ProjektEntzippen(archiv, ziel, true));
    EXPECT_EQ(seam.Nummern(), std::vector<int>{1995});
    EXPECT_FALSE(fs::exists(ziel)) << "no partial folder or file";
    const auto vorher = Inhalt(umgebung.Ordner());
    EXPECT_FALSE(ArchivLaden(archiv, ablage).ok);
    EXPECT_EQ(Inhalt(umgebung.Ordner()), vorher);
    // Into a folder that was there: it stays, without what the archive wrote.
    fs::create_directories(ziel);
    DateiSchreiben(ziel + "eigen.txt", "mine");
    EXPECT_FALSE(ProjektEntzippen(archiv, ziel, false));
    EXPECT_EQ(Inhalt(ziel), (std::map<std::string, std::string>{{"eigen.txt", "mine"}}));
    fs::remove_all(ziel);
  }
}

// A file that cannot be written while unpacking (here the process may write no file beyond
// 100 KB, as a drive that fills up after the space check) is told as a write failure with the file
// and the reason, not as a damaged archive, and what was unpacked goes again.
TEST_F(ProjektArchivTest, WriteFailureWhileUnpackingIsToldAsSuchAndLeavesNothing) {
  const std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ArchivBauen(archiv, {{"Plant/", ""}, {"Plant/Plant.ZA7", "[PRJ]"}, {"Plant/Flags.bin", std::string(300000, 'z')}});
  const std::string ziel = umgebung.Pfad("Ziel/");
  struct rlimit vorher {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &vorher), 0);
  struct rlimit grenze = vorher;
  grenze.rlim_cur = 100000;
  const auto alterHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &grenze), 0);
  const bool entpackt = ProjektEntzippen(archiv, ziel, true);
  ::setrlimit(RLIMIT_FSIZE, &vorher);
  std::signal(SIGXFSZ, alterHandler);
  EXPECT_FALSE(entpackt);
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9156});
  EXPECT_EQ(seam.meldungen[0].text,
            SprachTextF(9156, (fs::path(umgebung.Pfad("Ziel")) / "Plant" / "Flags.bin").string(),
                        std::string(std::strerror(EFBIG))));
  EXPECT_FALSE(fs::exists(ziel)) << "no partial folder or file";
}

TEST_F(ProjektArchivTest, DamagedOrMissingArchives) {
  std::string archiv = umgebung.Pfad("kaputt.ANA_ZIP");
  DateiSchreiben(archiv, "kein zip");
  EXPECT_FALSE(ArchivLaden(archiv, ablage).ok);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1995});
  EXPECT_FALSE(fs::exists(ablage + kArchivTempOrdner));
  // A chosen file that is gone ends silently.
  seam.meldungen.clear();
  EXPECT_FALSE(ArchivLaden(umgebung.Pfad("fehlt.ANA_ZIP"), ablage).ok);
  EXPECT_TRUE(seam.meldungen.empty());
  // Without the report flag the failure is silent.
  EXPECT_FALSE(ProjektEntzippen(archiv, umgebung.Pfad("Z/"), false));
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(ProjektArchivTest, LeftoverTemporaryFolderIsRemovedByTheNextLoad) {
  Anlage(woanders);
  std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  fs::create_directories(ablage + kArchivTempOrdner + "/Alt");
  DateiSchreiben(ablage + kArchivTempOrdner + "/Alt/x.ZA7", "x");
  auto ergebnis = ArchivLaden(archiv, ablage);
  ASSERT_TRUE(ergebnis.ok);
  EXPECT_EQ(ergebnis.projektOrdner, ablage + "Plant/");
  EXPECT_FALSE(fs::exists(ablage + kArchivTempOrdner));
}

TEST_F(ProjektArchivTest, UnreadableProjectFolderIsReportedEvenWithoutTheReportFlag) {
  EXPECT_FALSE(ProjektZippen(woanders + "Fehlt/", umgebung.Pfad("x.ANA_ZIP"), true, true, false));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1993});
  EXPECT_FALSE(fs::exists(umgebung.Pfad("x.ANA_ZIP")));
}

TEST_F(ProjektArchivTest, UnwritableArchiveIsReportedOnlyWithTheReportFlag) {
  Anlage(woanders);
  std::string archiv = umgebung.Pfad("fehlt/ordner/x.ANA_ZIP");
  EXPECT_FALSE(ProjektZippen(woanders + "Plant/", archiv, true, true, false));
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_FALSE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1994});
}

TEST_F(ProjektArchivTest, SaveRefusesNonAsciiNamesDirectlyInsideTheProjectFolder) {
  // A signal-window folder named Prüfstand is refused before the question.
  std::string datei = Anlage(ablage);
  fs::create_directories(ablage + "Plant/Prüfstand");
  EXPECT_FALSE(ArchivSpeichernFreigeben(datei));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2007});
  // Its project file is named after it, so a project called Prüfstand is refused as well.
  seam.meldungen.clear();
  std::string pruef;
  ASSERT_EQ(ProjektAnlegen(ablage, "Prüfstand", pruef), AnlegeErgebnis::Ok);
  EXPECT_FALSE(ArchivSpeichernFreigeben(pruef));
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2007});
  // Deeper levels are not examined, and a project folder itself named Prüfstand is fine.
  seam.meldungen.clear();
  fs::rename(pruef, ablage + "Prüfstand/P.ZA7");
  pruef = ablage + "Prüfstand/P.ZA7";
  fs::create_directories(ablage + "Prüfstand/Pumpe/Straße");
  seam.antworten = {kIdYes};
  EXPECT_TRUE(ArchivSpeichernFreigeben(pruef));
  ASSERT_EQ(seam.meldungen.size(), 1u);
  EXPECT_EQ(seam.meldungen[0].textNummer, 2002);
  EXPECT_NE(seam.meldungen[0].text.find("P.ZA7"), std::string::npos);
  // No is no.
  EXPECT_FALSE(ArchivSpeichernFreigeben(pruef));
  // The project with the umlaut name packs and comes back under its name.
  std::string archiv = umgebung.Pfad("p.ANA_ZIP");
  seam.meldungen.clear();
  ASSERT_TRUE(ArchivSpeichern(pruef, archiv));
  ASSERT_EQ(seam.Nummern(), std::vector<int>{2005});
  EXPECT_NE(seam.meldungen[0].text.find(archiv), std::string::npos);
  fs::remove_all(ablage + "Prüfstand");
  auto ergebnis = ArchivLaden(archiv, ablage);
  ASSERT_TRUE(ergebnis.ok);
  EXPECT_EQ(ergebnis.projektDatei, ablage + "Prüfstand/Prüfstand.ZA7");
  EXPECT_TRUE(fs::is_directory(ablage + "Prüfstand/Pumpe/Straße"));
}

TEST_F(ProjektArchivTest, AnArchiveSavedIntoItsOwnProjectFolderDoesNotPackItself) {
  Anlage(ablage);
  std::string archiv = ablage + "Plant/Plant.ANA_ZIP";
  DateiSchreiben(archiv, "alt");
  ASSERT_TRUE(ProjektZippen(ablage + "Plant/", archiv, true, true, true));
  std::string ziel = umgebung.Pfad("Z/");
  ASSERT_TRUE(ProjektEntzippen(archiv, ziel, true));
  EXPECT_FALSE(fs::exists(ziel + "Plant/Plant.ANA_ZIP"));
  EXPECT_TRUE(fs::exists(ziel + "Plant/Pumpe/DB10.DBW4.GRA"));
}

// The work of a thread that the program asks to end part-way: the abort request is set at the
// first progress report at which `wann` holds (or at once with Jetzt), and the reports that still
// come after it are counted (work that gives up promptly sends none).
class Aufgeben {
 public:
  explicit Aufgeben(std::function<bool(double anteil)> wann) : wann_(std::move(wann)) {}
  ArchivFortschritt Fortschritt() {
    return [this](double anteil) {
      if (abbruch_.load()) {
        ++danach;
      } else if (wann_(anteil)) {
        abbruch_.store(true);
      }
    };
  }
  void Jetzt() { abbruch_.store(true); }
  bool Angefordert() const { return abbruch_.load(); }
  int danach = 0;

 private:
  std::function<bool(double)> wann_;
  std::atomic<bool> abbruch_{false};
  platform::AbbruchBereich bereich_{abbruch_};
};

// 1 MiB that deflate cannot shrink, so that a file is read and written in many chunks.
std::string Rauschen(std::uint32_t saat) {
  std::string s(1 << 20, '\0');
  for (char& c : s) {
    saat = saat * 1664525u + 1013904223u;
    c = static_cast<char>(saat >> 24);
  }
  return s;
}

// An unpacking given up between two entries or inside one leaves nothing it made behind, shows no
// box and fails, whether it unpacks into the storage folder (the load) or straight into a folder.
TEST_F(ProjektArchivTest, UnpackingGivenUpPartWayLeavesNothingBehindAndShowsNoBox) {
  const std::string archiv = umgebung.Pfad("Plant.ANA_ZIP");
  ArchivBauen(archiv, {{"Plant/", ""}, {"Plant/Plant.ZA7", "[PRJ]"}, {"Plant/A.bin", Rauschen(1)},
                       {"Plant/B.bin", Rauschen(2)}});
  // When to give up, by the size the first large file has reached on disk.
  struct Fall {
    const char* name;
    bool sofort;  // asked before it starts
    std::function<bool(std::uintmax_t groesse)> wann;
  } faelle[] = {
      {"inside an entry", false, [](std::uintmax_t n) { return n > 0 && n < (1u << 20); }},
      {"once the first large file is whole", false, [](std::uintmax_t n) { return n == (1u << 20); }},
      {"before the first entry", true, nullptr},
  };
  const auto groesse = [](const std::string& datei) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(datei, ec);
    return ec ? std::uintmax_t{0} : n;
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto vorher = Bestand(umgebung.Ordner());
    {
      // The load: the temporary folder goes as well.
      const std::string a = ablage + kArchivTempOrdner + "/Plant/A.bin";
      Aufgeben aufgeben([&](double) { return f.wann(groesse(a)); });
      if (f.sofort) aufgeben.Jetzt();
      EXPECT_FALSE(ArchivLaden(archiv, ablage, {}, aufgeben.Fortschritt()).ok);
      EXPECT_TRUE(aufgeben.Angefordert());
      EXPECT_EQ(aufgeben.danach, 0) << "went on after the request";
      EXPECT_TRUE(seam.meldungen.empty());
      EXPECT_EQ(Bestand(umgebung.Ordner()), vorher);
    }
    {
      // Into a folder that was there: it stays, with only its own file.
      const std::string ziel = umgebung.Pfad("Ziel/");
      fs::create_directories(ziel);
      DateiSchreiben(ziel + "eigen.txt", "mine");
      Aufgeben aufgeben([&](double) { return f.wann(groesse(ziel + "Plant/A.bin")); });
      if (f.sofort) aufgeben.Jetzt();
      EXPECT_FALSE(ProjektEntzippen(archiv, ziel, true, {}, aufgeben.Fortschritt()));
      EXPECT_TRUE(aufgeben.Angefordert());
      EXPECT_EQ(aufgeben.danach, 0);
      EXPECT_TRUE(seam.meldungen.empty());
      EXPECT_EQ(Bestand(ziel), (std::map<std::string, std::uintmax_t>{{"eigen.txt", 4}}));
      fs::remove_all(ziel);
    }
    {
      // Into folders this call made: they go.
      const std::string ziel = umgebung.Pfad("Neu/Tief/");
      Aufgeben aufgeben([&](double) { return f.wann(groesse(ziel + "Plant/A.bin")); });
      if (f.sofort) aufgeben.Jetzt();
      EXPECT_FALSE(ProjektEntzippen(archiv, ziel, true, {}, aufgeben.Fortschritt()));
      EXPECT_TRUE(seam.meldungen.empty());
      EXPECT_FALSE(fs::exists(umgebung.Pfad("Neu")));
    }
  }
  // Not asked to give up, the same archive loads whole.
  const auto e = ArchivLaden(archiv, ablage);
  ASSERT_TRUE(e.ok);
  EXPECT_TRUE(DateiLesen(e.projektOrdner + "B.bin") == Rauschen(2));
}

// A packing given up part-way shows no box, fails, and leaves the archive's folder as it was: no
// new archive, no temporary file, and an older archive of that name untouched.
TEST_F(ProjektArchivTest, PackingGivenUpPartWayLeavesNoArchiveAndShowsNoBox) {
  const std::string datei = Anlage(woanders);
  DateiSchreiben(woanders + "Plant/Pumpe/A.bin", Rauschen(1));
  DateiSchreiben(woanders + "Plant/Pumpe/B.bin", Rauschen(2));
  const std::string ordner = umgebung.Pfad("Sicherungen/");
  const std::string archiv = ordner + "Plant.ANA_ZIP";
  struct Fall {
    const char* name;
    std::optional<std::string> alt;  // the archive that was there before
    double bei;                      // the share of the work at which to give up
  } faelle[] = {
      {"half-way, no archive before", std::nullopt, 0.5},
      {"half-way over an older archive", std::string("older archive"), 0.5},
      {"before it starts", std::nullopt, 0.0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    fs::create_directories(ordner);
    if (f.alt) DateiSchreiben(archiv, *f.alt);
    const auto vorher = Bestand(ordner);
    std::vector<double> anteile;
    Aufgeben aufgeben([&](double anteil) {
      anteile.push_back(anteil);
      return anteil >= f.bei;
    });
    if (f.bei == 0.0) aufgeben.Jetzt();
    EXPECT_FALSE(ProjektZippen(woanders + "Plant/", archiv, true, true, true, aufgeben.Fortschritt()));
    EXPECT_TRUE(aufgeben.Angefordert());
    EXPECT_EQ(aufgeben.danach, 0) << "went on after the request";
    if (f.bei > 0.0) {
      ASSERT_FALSE(anteile.empty());
      EXPECT_LT(anteile.back(), 1.0) << "given up before the end";
    }
    EXPECT_TRUE(seam.meldungen.empty());
    EXPECT_EQ(Bestand(ordner), vorher) << "no new archive, no temporary file";
    if (f.alt) {
      EXPECT_TRUE(DateiLesen(archiv) == *f.alt) << "the older archive stays as it was";
    }
    // The save command asked to give up shows no confirmation either.
    if (f.bei == 0.0) {
      EXPECT_FALSE(ArchivSpeichern(datei, archiv));
      EXPECT_TRUE(seam.meldungen.empty());
      EXPECT_EQ(Bestand(ordner), vorher);
    }
    fs::remove_all(ordner);
  }
  // Not asked to give up, the same project packs whole.
  fs::create_directories(ordner);
  ASSERT_TRUE(ProjektZippen(woanders + "Plant/", archiv, true, true, true));
  ASSERT_TRUE(ProjektEntzippen(archiv, umgebung.Pfad("Z/"), true));
  EXPECT_TRUE(Inhalt(umgebung.Pfad("Z/Plant")) == Inhalt(woanders + "Plant"));
}

TEST(ArchivGroesse, TextFollowsTheUnit) {
  struct Fall {
    std::uint64_t bytes;
    const char* text;
  } faelle[] = {{0, "0 Bytes"},
                {1000, "1000 Bytes"},
                {1023, "1023 Bytes"},
                {1024, "1.0 KB"},
                {1536, "1.5 KB"},
                {1048575, "1024.0 KB"},
                {1048576, "1.0 MB"},
                {5 * 1048576 + 524288, "5.5 MB"},
                {1073741824, "1.0 GB"},
                {4294967295u, "4.0 GB"},
                {4294967296u + 1000, "1000 Bytes"}};  // read as a 32-bit count
  for (const auto& f : faelle) EXPECT_EQ(ArchivGroesseText(f.bytes), f.text) << f.bytes;
}

TEST_F(ProjektArchivTest, ProjectFileIsNamedAfterItsFolder) {
  fs::create_directories(ablage + "Neu(2)");
  DateiSchreiben(ablage + "Neu(2)/Neu.za7", "[PRJ]\r\nType=ZA\r\n");
  EXPECT_EQ(ProjektDateiNachOrdnerBenennen(ablage + "Neu(2)/"), ablage + "Neu(2)/Neu(2).ZA7");
  EXPECT_TRUE(fs::exists(ablage + "Neu(2)/Neu(2).ZA7"));
  // Same name in another case stays as it is.
  fs::create_directories(ablage + "Alt");
  DateiSchreiben(ablage + "Alt/ALT.za7", "x");
  EXPECT_EQ(ProjektDateiNachOrdnerBenennen(ablage + "Alt/"), ablage + "Alt/ALT.za7");
  // Two project files: nothing is renamed.
  DateiSchreiben(ablage + "Alt/Zwei.ZA7", "x");
  EXPECT_EQ(ProjektDateiNachOrdnerBenennen(ablage + "Alt/"), "");
  EXPECT_TRUE(fs::exists(ablage + "Alt/Zwei.ZA7"));
}

}  // namespace
