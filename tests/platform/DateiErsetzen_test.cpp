// Saving a file again: the target holds its old or its new content, never a part of it, keeps its
// permission bits and leaves no temporary file behind.
#include "DateiErsetzen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "Schreibgrenze.h"
#include "TestUmgebung.h"

namespace {

namespace fs = std::filesystem;
using platform::ErsetzenFehler;

// The names in a folder, hidden ones included.
std::set<std::string> Namen(const std::string& ordner) {
  std::set<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) namen.insert(e.path().filename().string());
  return namen;
}

mode_t Modus(const std::string& pfad) {
  struct stat st {};
  EXPECT_EQ(::stat(pfad.c_str(), &st), 0) << pfad;
  return st.st_mode & 07777;
}

struct Fall {
  const char* name;
  std::optional<std::string> vorher;  // content of the target before, none: no file
  mode_t modus;                       // its permission bits
  bool ueberLink;                     // the target is reached through a symbolic link
  bool ordnerFehlt;                   // the target's folder does not exist
  std::string neu;                    // what is saved
  rlim_t grenze;                      // largest file the process may write, 0: no limit
  bool ok;
  ErsetzenFehler fehler;
};

void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

// A binary payload larger than the limits below, with NUL bytes and line ends of both kinds.
std::string Gross() {
  std::string s;
  for (int i = 0; i < 20000; ++i) s += static_cast<char>(i % 251);
  return s + "\r\n\n";
}

class DateiErsetzenTest : public ::testing::TestWithParam<Fall> {
 protected:
  void SetUp() override { vorherUmask_ = ::umask(022); }
  void TearDown() override { ::umask(vorherUmask_); }
  testhilfe::TestUmgebung umgebung{false};
  mode_t vorherUmask_ = 0;
};

TEST_P(DateiErsetzenTest, HoldsOldOrNewContentKeepsTheModeAndLeavesNoTemporaryFile) {
  const Fall& f = GetParam();
  const std::string ordner = umgebung.Pfad("daten/");
  if (!f.ordnerFehlt) fs::create_directories(ordner);
  // Through a link the file itself lies in another folder; the link stays a link.
  const std::string echtOrdner = f.ueberLink ? umgebung.Pfad("echt/") : ordner;
  if (f.ueberLink) fs::create_directories(echtOrdner);
  const std::string echt = echtOrdner + "Ziel.dat";
  const std::string pfad = ordner + "Ziel.dat";
  if (f.vorher) {
    testhilfe::DateiSchreiben(echt, *f.vorher);
    ASSERT_EQ(::chmod(echt.c_str(), f.modus), 0);
  }
  if (f.ueberLink) fs::create_symlink(echt, pfad);
  const std::set<std::string> namenVorher = f.ordnerFehlt ? std::set<std::string>{} : Namen(ordner);

  ErsetzenFehler fehler = ErsetzenFehler::Keiner;
  bool ok = false;
  int fehlerNr = 0;
  {
    std::optional<testhilfe::Schreibgrenze> grenze;
    if (f.grenze != 0) {
      grenze.emplace(f.grenze);
      ASSERT_TRUE(grenze->Gesetzt());
    }
    errno = 0;
    ok = platform::DateiErsetzen(pfad, f.neu, &fehler);
    fehlerNr = errno;
  }
  EXPECT_EQ(ok, f.ok);
  EXPECT_EQ(fehler, f.fehler);
  if (!f.ok) {
    EXPECT_NE(fehlerNr, 0) << "errno tells why";
  }

  if (f.ordnerFehlt) {
    EXPECT_FALSE(fs::exists(ordner)) << "nothing is created on the way";
    return;
  }
  const std::optional<std::string> erwartet = f.ok ? std::optional<std::string>(f.neu) : f.vorher;
  if (erwartet) {
    ASSERT_TRUE(fs::exists(echt));
    EXPECT_EQ(testhilfe::DateiLesen(echt), *erwartet);
    EXPECT_EQ(Modus(echt), f.vorher ? f.modus : mode_t{0644}) << "an existing file keeps its bits";
  } else {
    EXPECT_FALSE(fs::exists(echt));
  }
  if (f.ueberLink) {
    EXPECT_TRUE(fs::is_symlink(pfad)) << "the link is kept, the file it names replaced";
  }
  std::set<std::string> namenNachher = Namen(ordner);
  if (!f.vorher && f.ok && !f.ueberLink) namenNachher.erase("Ziel.dat");
  EXPECT_EQ(namenNachher, namenVorher) << "no temporary file is left behind";
  if (f.ueberLink) {
    EXPECT_EQ(Namen(echtOrdner), std::set<std::string>{"Ziel.dat"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, DateiErsetzenTest,
    ::testing::Values(
        Fall{"NeueDatei", std::nullopt, 0, false, false, "FUNCTION FC1\n", 0, true, ErsetzenFehler::Keiner},
        Fall{"ErsetztUndBehaeltDenModus", std::string(5000, 'a'), 0640, false, false, "kurz\r\n", 0, true,
             ErsetzenFehler::Keiner},
        Fall{"NurLesbarBleibtNurLesbar", "alt", 0444, false, false, Gross(), 0, true, ErsetzenFehler::Keiner},
        Fall{"LeererInhalt", "alt", 0600, false, false, "", 0, true, ErsetzenFehler::Keiner},
        Fall{"UeberEinenLink", "alt", 0640, true, false, "neu", 0, true, ErsetzenFehler::Keiner},
        Fall{"VolleDisk", "der alte Inhalt\n", 0640, false, false, Gross(), 4096, false,
             ErsetzenFehler::Schreiben},
        Fall{"VolleDiskNeueDatei", std::nullopt, 0, false, false, Gross(), 4096, false,
             ErsetzenFehler::Schreiben},
        Fall{"VolleDiskUeberEinenLink", "alt", 0600, true, false, Gross(), 1, false, ErsetzenFehler::Schreiben},
        Fall{"OrdnerFehlt", std::nullopt, 0, false, true, "neu", 0, false, ErsetzenFehler::Anlegen}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

}  // namespace

// Copying a file over another the same way: the target takes all of the source and its bits, or
// keeps what it held when the disk fills up half-way; a source that is no regular file is refused.
TEST(DateiKopierenErsetzendTest, TargetHoldsAllOfTheSourceOrItsOldContent) {
  testhilfe::TestUmgebung umgebung{false};
  const std::string ordner = umgebung.Pfad("k/");
  fs::create_directories(ordner);
  const std::string quelle = ordner + "Quelle.GRA", ziel = ordner + "Ziel.GRA";
  // More than the copy's 1 MB piece, so that it takes several reads.
  std::string inhalt;
  const std::string stueck = Gross();
  while (inhalt.size() < 2100000) inhalt += stueck;
  testhilfe::DateiSchreiben(quelle, inhalt);
  ASSERT_EQ(::chmod(quelle.c_str(), 0640), 0);
  testhilfe::DateiSchreiben(ziel, "der alte Inhalt");
  ASSERT_EQ(::chmod(ziel.c_str(), 0600), 0);

  {
    testhilfe::Schreibgrenze grenze(4096);
    ASSERT_TRUE(grenze.Gesetzt());
    errno = 0;
    EXPECT_FALSE(platform::DateiKopierenErsetzend(quelle, ziel));
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(testhilfe::DateiLesen(ziel), "der alte Inhalt");
  EXPECT_EQ(Namen(ordner), (std::set<std::string>{"Quelle.GRA", "Ziel.GRA"})) << "no temporary file is left";

  ASSERT_TRUE(platform::DateiKopierenErsetzend(quelle, ziel));
  EXPECT_EQ(testhilfe::DateiLesen(ziel), inhalt);
  EXPECT_EQ(Modus(ziel), mode_t{0640}) << "the copy takes the source's bits";
  EXPECT_EQ(testhilfe::DateiLesen(quelle), inhalt);

  EXPECT_TRUE(platform::DateiKopierenErsetzend(quelle, ordner + "Neu.GRA"));
  EXPECT_EQ(testhilfe::DateiLesen(ordner + "Neu.GRA"), inhalt);
  EXPECT_FALSE(platform::DateiKopierenErsetzend(ordner + "Fehlt.GRA", ziel));
  EXPECT_FALSE(platform::DateiKopierenErsetzend(ordner, ziel)) << "a folder is no file to copy";
  EXPECT_EQ(testhilfe::DateiLesen(ziel), inhalt);
}

// A save cut short by the end of its process (killed, or ended the hard way on a slow disk) leaves
// its new file ".<name>.tmp<pid>_<n>"; the next save of that file removes it. The new file of a
// process that still runs, and those of other files, stay.
TEST(DateiErsetzenVerwaist, TheNextSaveRemovesTheNewFileOfAnEndedProcess) {
  testhilfe::TestUmgebung umgebung{false};
  const std::string ordner = umgebung.Pfad("r/");
  fs::create_directories(ordner);
  const pid_t tot = ::fork();
  if (tot == 0) ::_exit(0);
  ASSERT_GT(tot, 0);
  ASSERT_EQ(::waitpid(tot, nullptr, 0), tot);
  const std::string t = std::to_string(tot), l = std::to_string(::getppid());
  const std::set<std::string> bleiben = {".x.ini.tmp" + l + "_0", ".y.ini.tmp" + t + "_0", ".x.ini.tmpA_0"};
  for (const std::string& n : bleiben) testhilfe::DateiSchreiben(ordner + n, "keep");
  testhilfe::DateiSchreiben(ordner + ".x.ini.tmp" + t + "_0", "half");
  testhilfe::DateiSchreiben(ordner + ".x.ini.tmp" + t + "_17", "half");
  ASSERT_TRUE(platform::DateiErsetzen(ordner + "x.ini", "[A]\r\n"));
  std::set<std::string> erwartet = bleiben;
  erwartet.insert("x.ini");
  EXPECT_EQ(Namen(ordner), erwartet);
}
