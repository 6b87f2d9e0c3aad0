// The text export: the golden files are written by hand from the export's rules (German and
// English date forms, a leap day of the program's calendar, a pause, every value type).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AsciiExport.h"
#include "Messpunkt.h"
#include "Sprachen.h"
#include "TestUmgebung.h"
#include "Zeitstempel.h"

namespace {

using analyse::AsciiExportSchreiben;
using analyse::ExportAuftrag;
using analyse::ExportErgebnis;
using analyse::ExportSignal;

// 29 February 2001 exists in the program's calendar: 2000 has 365 days (day 1 = 1 January 2000),
// 2001 366, so 29 February 2001 is day 366 + 31 + 28 = 425.
constexpr std::uint32_t kSchalttag = 425u * 86400u;
constexpr std::uint32_t kPause = signale::kPauseSekunden;

struct Satz {
  std::uint32_t sekunden;
  std::uint16_t ms;
  std::uint32_t wert;
};

std::string GraInhalt(const std::vector<Satz>& saetze) {
  std::string s(saetze.size() * signale::kSatzGroesse, '\0');
  for (std::size_t i = 0; i < saetze.size(); ++i) {
    signale::GraSatzKodieren({saetze[i].sekunden, saetze[i].ms, saetze[i].wert},
                             reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
  }
  return s;
}

// The same four record times in every file, with each signal's own values.
std::vector<Satz> Saetze(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
  return {{kSchalttag + 13 * 3600 + 45 * 60 + 30, 5, w0},
          {kPause, 0, w1},
          {kSchalttag + 13 * 3600 + 45 * 60 + 31, 250, w2},
          {kSchalttag + 86400, 999, w3}};
}

class AsciiExportTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner_ = umgebung.Ordner();
    Gra("MW10", Saetze(0xFFFF, 7, 0, 12));
    Gra("MW12", Saetze(0xFFFF, 0, 0x8000, 0x12340005));
    Gra("DB5_DBD4", Saetze(0xFFFFFFFF, 0, 1, 0x80000000));
    Gra("MD20", Saetze(0x3FC00000, 0, 0xBE800000, 0x449A5000));  // 1.5, 0, -0.25, 1234.5
  }
  void TearDown() override { core::SpracheLaden("English", core::kEnglish); }

  void Gra(const std::string& name, const std::vector<Satz>& saetze) {
    testhilfe::DateiSchreiben(ordner_ + name + ".GRA", GraInhalt(saetze));
  }

  ExportAuftrag Auftrag() {
    ExportAuftrag a;
    a.zielPfad = ordner_ + analyse::kExportDateiName;
    a.signale = {{ordner_ + "MW10.GRA", 3, analyse::ExportSignalName("MW10", 0, "")},
                 {ordner_ + "MW12.GRA", 6, analyse::ExportSignalName("MW12", 0, "")},
                 {ordner_ + "DB5_DBD4.GRA", 4, analyse::ExportSignalName("DBD4", 5, "Zähler")},
                 {ordner_ + "MD20.GRA", 5, analyse::ExportSignalName("MD20", 0, "")}};
    a.zeichen = analyse::ExportZeichenAus("\"", ";");
    a.satzAnzahl = 4;
    analyse::ExportSpracheUebernehmen(a);
    return a;
  }

  std::string ordner_;
};

TEST_F(AsciiExportTest, GermanAndEnglishFilesMatchTheGoldenFilesByteForByte) {
  const std::string quelle = testhilfe::QuellOrdner() + "/tests/analysis/golden/";
  struct Fall {
    const char* sprache;
    int id;
    const char* golden;
  };
  for (const Fall& f : {Fall{"Deutsch", core::kDeutsch, "export_de.csv"}, Fall{"English", core::kEnglish, "export_en.csv"}}) {
    SCOPED_TRACE(f.sprache);
    ASSERT_TRUE(core::SpracheLaden(f.sprache, f.id));
    ExportAuftrag a = Auftrag();
    std::vector<int> schritte;
    auto b = AsciiExportSchreiben(a, [&](int p) {
      schritte.push_back(p);
      return true;
    });
    EXPECT_EQ(b.ergebnis, ExportErgebnis::Fertig);
    EXPECT_EQ(b.zeilen, 4u);
    EXPECT_EQ(testhilfe::DateiLesen(a.zielPfad), testhilfe::DateiLesen(quelle + f.golden));
    EXPECT_EQ(schritte, (std::vector<int>{0, 25, 50, 75}));
  }
}

TEST_F(AsciiExportTest, DelimiterAndSeparatorRules) {
  struct Fall {
    const char* begrenzung;
    const char* trennung;
    const char* erwartet;  // header and first line of MW10 and DB5.DBD4
  };
  const Fall faelle[] = {
      {" ", "", "Date;Time;MW10;DB5.DBD4\r\n2001-02-29;13:45:30.005;65535;4294967295\r\n"},
      {"'", "\t", "'Date'\t'Time'\t'MW10'\t'DB5.DBD4'\r\n'2001-02-29'\t'13:45:30.005'\t'65535'\t'4294967295'\r\n"},
      {"", ",;", "Date,Time,MW10,DB5.DBD4\r\n2001-02-29,13:45:30.005,65535,4294967295\r\n"},
      // Characters beyond ASCII as the file's Windows-1252 bytes: \xAB and \xA7.
      {"\xC2\xAB", "\xC2\xA7",
       "\xAB" "Date\xAB\xA7\xABTime\xAB\xA7\xABMW10\xAB\xA7\xAB" "DB5.DBD4\xAB\r\n"
       "\xAB" "2001-02-29\xAB\xA7\xAB" "13:45:30.005\xAB\xA7\xAB" "65535\xAB\xA7\xAB" "4294967295\xAB\r\n"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.begrenzung);
    ExportAuftrag a = Auftrag();
    a.signale = {a.signale[0], {ordner_ + "DB5_DBD4.GRA", 4, analyse::ExportSignalName("DBD4", 5, "")}};
    a.zeichen = analyse::ExportZeichenAus(f.begrenzung, f.trennung);
    a.satzAnzahl = 1;
    ASSERT_EQ(AsciiExportSchreiben(a, {}).ergebnis, ExportErgebnis::Fertig);
    EXPECT_EQ(testhilfe::DateiLesen(a.zielPfad), f.erwartet);
  }
}

TEST(ExportZeichen, OnlyCharactersTheFileCanHoldAreTaken) {
  EXPECT_TRUE(analyse::ExportZeichenSchreibbar(""));
  EXPECT_TRUE(analyse::ExportZeichenSchreibbar(";"));
  EXPECT_TRUE(analyse::ExportZeichenSchreibbar("?"));
  EXPECT_TRUE(analyse::ExportZeichenSchreibbar("\xC2\xA7"));      // the section sign
  EXPECT_TRUE(analyse::ExportZeichenSchreibbar("\xE2\x82\xAC"));  // the euro sign, 0x80 in the file
  EXPECT_FALSE(analyse::ExportZeichenSchreibbar("\xE2\x86\x92")); // an arrow
}

TEST_F(AsciiExportTest, FailuresAreReportedAndKeepWhatWasWritten) {
  // A chosen signal shorter than the window's first signal ends the export at its first missing
  // record, naming it.
  {
    ExportAuftrag a = Auftrag();
    Gra("MW12", {{kSchalttag, 0, 1}, {kSchalttag + 1, 0, 2}});
    auto b = AsciiExportSchreiben(a, {});
    EXPECT_EQ(b.ergebnis, ExportErgebnis::ZuKurz);
    EXPECT_EQ(b.signal, 1);
    EXPECT_EQ(b.zeilen, 2u);
    const std::string inhalt = testhilfe::DateiLesen(a.zielPfad);
    EXPECT_EQ(std::count(inhalt.begin(), inhalt.end(), '\n'), 3);  // header and two whole lines
    SetUp();
  }
  {
    // A value file that is there but cannot be read (a folder by its name, whoever runs the
    // test) ends the export before its first record, naming it.
    ExportAuftrag a = Auftrag();
    a.signale[2].graPfad = ordner_ + "Ordner.GRA";
    std::filesystem::create_directory(a.signale[2].graPfad);
    auto b = AsciiExportSchreiben(a, {});
    EXPECT_EQ(b.ergebnis, ExportErgebnis::NichtGeoeffnet);
    EXPECT_EQ(b.signal, 2);
    EXPECT_EQ(b.zeilen, 0u);
  }
  {
    ExportAuftrag a = Auftrag();
    a.zielPfad = ordner_ + "kein/Ordner/x.csv";
    EXPECT_EQ(AsciiExportSchreiben(a, {}).ergebnis, ExportErgebnis::DateiNichtAngelegt);
  }
  {
    // A full disk: every write fails with ENOSPC.
    ExportAuftrag a = Auftrag();
    a.zielPfad = "/dev/full";
    EXPECT_EQ(AsciiExportSchreiben(a, {}).ergebnis, ExportErgebnis::Schreibfehler);
  }
  {
    ExportAuftrag a = Auftrag();
    auto b = AsciiExportSchreiben(a, [](int p) { return p < 50; });
    EXPECT_EQ(b.ergebnis, ExportErgebnis::Abgebrochen);
    EXPECT_EQ(b.zeilen, 2u);
  }
  {
    ExportAuftrag a = Auftrag();
    a.satzAnzahl = 0;
    EXPECT_EQ(AsciiExportSchreiben(a, {}).ergebnis, ExportErgebnis::Leer);
    EXPECT_EQ(testhilfe::DateiLesen(a.zielPfad), "\"Date\";\"Time\";\"MW10\";\"MW12\";\"DB5.DBD4 'Z\xe4hler'\";\"MD20\"\r\n");
  }
}

// A window that went on without an operand the controller could not deliver: that signal has no
// value file (or one without records). Exported with the recorded signal, every record of that one
// is a line and the other's cells are empty, wherever it stands in the list; chosen alone, the
// window's first signal gives date and time.
TEST_F(AsciiExportTest, SignalsThatNeverRecordedAreEmptyColumns) {
  const std::string mw10 = ordner_ + "MW10.GRA", dbw0 = ordner_ + "DB10_DBW0.GRA";
  const ExportSignal recorded{mw10, 3, "MW10"}, never{dbw0, 3, "DB10.DBW0"};
  const std::string datum[4] = {"\"2001-02-29\";\"13:45:30.005\"", "\"Trigger=0\";\"Trigger=0\"",
                                "\"2001-02-29\";\"13:45:31.250\"", "\"2001-03-01\";\"00:00:00.999\""};
  const std::string wert[4] = {"\"65535\"", "\"7\"", "\"0\"", "\"12\""};
  struct Fall {
    const char* name;
    bool leereDatei;                    // DB10_DBW0.GRA exists with 0 bytes, else it is missing
    std::vector<ExportSignal> signale;
    std::string zeitPfad;
    std::function<std::string(int)> zeile;  // the cells after date and time of record k
  };
  const Fall faelle[] = {
      {"missing, after", false, {recorded, never}, mw10, [&](int k) { return wert[k] + ";\"\""; }},
      {"missing, before", false, {never, recorded}, mw10, [&](int k) { return "\"\";" + wert[k]; }},
      {"empty file, before", true, {never, recorded}, mw10, [&](int k) { return "\"\";" + wert[k]; }},
      {"alone", false, {never}, mw10, [](int) { return std::string("\"\""); }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove(dbw0);
    if (f.leereDatei) testhilfe::DateiSchreiben(dbw0, "");
    ExportAuftrag a = Auftrag();
    a.signale = f.signale;
    a.zeitGraPfad = f.zeitPfad;
    const auto b = AsciiExportSchreiben(a, {});
    EXPECT_EQ(b.ergebnis, ExportErgebnis::Fertig);
    EXPECT_EQ(b.zeilen, 4u);
    std::string erwartet = "\"Date\";\"Time\"";
    for (const ExportSignal& sig : f.signale) erwartet += ";\"" + sig.name + "\"";
    erwartet += "\r\n";
    for (int k = 0; k < 4; ++k) erwartet += datum[k] + ";" + f.zeile(k) + "\r\n";
    EXPECT_EQ(testhilfe::DateiLesen(a.zielPfad), erwartet);
  }
  // Without any records to take date and time from, the lines keep their fields, empty.
  ExportAuftrag a = Auftrag();
  a.signale = {never};
  a.satzAnzahl = 2;
  ASSERT_EQ(AsciiExportSchreiben(a, {}).ergebnis, ExportErgebnis::Fertig);
  EXPECT_EQ(testhilfe::DateiLesen(a.zielPfad), "\"Date\";\"Time\";\"DB10.DBW0\"\r\n\"\";\"\";\"\"\r\n\"\";\"\";\"\"\r\n");
}

// A disk that takes `bytes` bytes of the export and then no more.
analyse::ExportSchreibGrenze VolleDisk(std::size_t bytes) {
  auto rest = std::make_shared<std::size_t>(bytes);
  return [rest](std::size_t n) {
    const std::size_t k = std::min(n, *rest);
    *rest -= k;
    return k;
  };
}

// The count of lines is what reached the file: a line whose last byte was lost does not count.
TEST_F(AsciiExportTest, AFullDiskCountsOnlyTheLinesThatReachedTheFile) {
  ASSERT_TRUE(core::SpracheLaden("English", core::kEnglish));
  // The English golden file: the header and four record lines, each ending in CR LF.
  const std::string golden = testhilfe::DateiLesen(testhilfe::QuellOrdner() + "/tests/analysis/golden/export_en.csv");
  std::vector<std::size_t> enden;  // the offset after each line's LF
  for (std::size_t i = 0; i < golden.size(); ++i) {
    if (golden[i] == '\n') enden.push_back(i + 1);
  }
  ASSERT_EQ(enden.size(), 5u);
  struct Fall {
    const char* name;
    std::size_t bytes;
    std::uint64_t zeilen;
  };
  const Fall faelle[] = {
      {"nothing", 0, 0},
      {"the header but its LF", enden[0] - 1, 0},
      {"the header", enden[0], 0},
      {"two lines and half the third", (enden[2] + enden[3]) / 2, 2},
      {"three lines but the last LF", enden[3] - 1, 2},
      {"three lines", enden[3], 3},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ExportAuftrag a = Auftrag();
    a.schreibGrenze = VolleDisk(f.bytes);
    const auto b = AsciiExportSchreiben(a, {});
    EXPECT_EQ(b.ergebnis, ExportErgebnis::Schreibfehler);
    EXPECT_EQ(b.zeilen, f.zeilen);
    EXPECT_EQ(testhilfe::DateiLesen(a.zielPfad), golden.substr(0, f.bytes)) << "what the disk took stays";
  }
  // All of it fits: every line counts.
  ExportAuftrag a = Auftrag();
  a.schreibGrenze = VolleDisk(golden.size());
  const auto b = AsciiExportSchreiben(a, {});
  EXPECT_EQ(b.ergebnis, ExportErgebnis::Fertig);
  EXPECT_EQ(b.zeilen, 4u);
  // A device that takes nothing at all.
  a = Auftrag();
  a.zielPfad = "/dev/full";
  EXPECT_EQ(AsciiExportSchreiben(a, {}).zeilen, 0u);
}

// An export long enough to be formatted in many blocks on several threads: every byte, the count
// of lines, the progress and the ends (Esc, a short value file, a full disk) are those of the
// records taken one after the other. The records make every kind of line meet the blocks' edges:
// pauses, seconds that change every few records, milliseconds of four digits.
class AsciiExportVieleBloecke : public AsciiExportTest {
 protected:
  static constexpr std::uint32_t kSaetze = 150'000;

  void SetUp() override {
    AsciiExportTest::SetUp();
    ASSERT_TRUE(core::SpracheLaden("English", core::kEnglish));
    for (std::uint32_t k = 0; k < kSaetze; ++k) {
      Satz s{kSchalttag + 20 * 3600 + k / 3, static_cast<std::uint16_t>(k % 3 * 333), 0};
      if (k % 7 == 3) s.sekunden = kPause;
      if (k % 11 == 5) s.ms = static_cast<std::uint16_t>(1000 + k % 9000);
      wort_.push_back({s.sekunden, s.ms, (k * 7919u) & 0xFFFFu});
      gleit_.push_back({s.sekunden, s.ms, 0x3F800000u + k * 4099u});
    }
    Gra("LANG_W", wort_);
    Gra("LANG_F", gleit_);
  }

  ExportAuftrag LangerAuftrag() {
    ExportAuftrag a = Auftrag();
    a.signale = {{ordner_ + "LANG_W.GRA", 3, "MW10"}, {ordner_ + "LANG_F.GRA", 5, "MD20"}};
    a.satzAnzahl = kSaetze;
    return a;
  }

  // The file as the records give it, line by line: the header and the first `zeilen` lines, with
  // the floating-point signal `gleitende` times.
  std::string Erwartet(std::uint32_t zeilen, int gleitende = 1) const {
    std::string t = "\"Date\";\"Time\";\"MW10\"";
    for (int g = 0; g < gleitende; ++g) t += ";\"MD20\"";
    t += "\r\n";
    for (std::uint32_t k = 0; k < zeilen; ++k) {
      const Satz& s = wort_[k];
      if (s.sekunden == kPause) {
        t += "\"Trigger=0\";\"Trigger=0\"";
      } else {
        std::uint16_t tag, monat, jahr, stunde, minute, sekunde;
        core::SekundenZuDatum(s.sekunden, tag, monat, jahr, stunde, minute, sekunde);
        char c[64];
        std::snprintf(c, sizeof c, "\"%04d-%02d-%02d\";\"%02d:%02d:%02d.%03u\"", jahr, monat, tag, stunde, minute,
                      sekunde, static_cast<unsigned>(s.ms));
        t += c;
      }
      t += ";\"";
      analyse::ExportWertAnhaengen(t, 3, s.wert);
      for (int g = 0; g < gleitende; ++g) {
        t += "\";\"";
        analyse::ExportWertAnhaengen(t, 5, gleit_[k].wert);
      }
      t += "\"\r\n";
    }
    return t;
  }

  // Whether the file at `pfad` holds exactly `erwartet`; else where it first differs.
  static ::testing::AssertionResult DateiIst(const std::string& pfad, const std::string& erwartet) {
    const std::string inhalt = testhilfe::DateiLesen(pfad);
    if (inhalt == erwartet) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << inhalt.size() << " bytes against " << erwartet.size() << ", first difference at byte "
           << std::mismatch(inhalt.begin(), inhalt.end(), erwartet.begin(), erwartet.end()).first - inhalt.begin();
  }

  std::vector<Satz> wort_, gleit_;
};

TEST_F(AsciiExportVieleBloecke, EveryByteAndTheProgressAreThoseOfTheRecordsInOrder) {
  ExportAuftrag a = LangerAuftrag();
  std::vector<int> schritte;
  const auto b = AsciiExportSchreiben(a, [&](int p) {
    schritte.push_back(p);
    return true;
  });
  EXPECT_EQ(b.ergebnis, ExportErgebnis::Fertig);
  EXPECT_EQ(b.zeilen, kSaetze);
  ASSERT_TRUE(DateiIst(a.zielPfad, Erwartet(kSaetze)));
  // Asked at the first record, every 1024th and wherever the percentage changes: 0 .. 99 in order.
  std::vector<int> stops;
  for (std::uint64_t k = 0; k < kSaetze; ++k) {
    if (k % 1024 == 0 || k * 100 / kSaetze != (k - 1) * 100 / kSaetze) stops.push_back(static_cast<int>(k * 100 / kSaetze));
  }
  EXPECT_EQ(schritte, stops);
}

// Eleven floating-point values a line take far longer to format than to write: the writer waits,
// further threads join the export while it runs, and the file stays that of the records in order.
TEST_F(AsciiExportVieleBloecke, ThreadsJoiningTheExportKeepTheOrder) {
  ExportAuftrag a = LangerAuftrag();
  a.signale.resize(12, a.signale[1]);
  const auto b = AsciiExportSchreiben(a, {});
  EXPECT_EQ(b.ergebnis, ExportErgebnis::Fertig);
  EXPECT_EQ(b.zeilen, kSaetze);
  EXPECT_TRUE(DateiIst(a.zielPfad, Erwartet(kSaetze, 11)));
}

// A process that may start no more threads: the writing thread formats every block itself and
// the file is the same. The export runs in a child process that is refused every new thread (as
// a user whose process limit is reached; root would be let through, so the child gives up root
// first).
TEST_F(AsciiExportVieleBloecke, WithoutThreadsTheWriterFormatsEveryBlock) {
  // A folder the child may write in, whoever it runs as, with the value files.
  char muster[] = "/tmp/zantro_export_XXXXXX";
  ASSERT_NE(::mkdtemp(muster), nullptr);
  struct Wegraeumen {
    std::string pfad;
    ~Wegraeumen() { std::filesystem::remove_all(pfad); }
  } wegraeumen{muster};
  const std::string eigen = std::string(muster) + "/";
  ASSERT_EQ(::chmod(muster, 0777), 0);
  ExportAuftrag a = LangerAuftrag();
  for (ExportSignal& sig : a.signale) {
    const std::string kopie = eigen + std::filesystem::path(sig.graPfad).filename().string();
    std::filesystem::copy_file(sig.graPfad, kopie);
    ASSERT_EQ(::chmod(kopie.c_str(), 0644), 0);
    sig.graPfad = kopie;
  }
  a.zielPfad = eigen + "export.txt";
  const pid_t kind = ::fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    const rlimit keine{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &keine) != 0) ::_exit(11);
    try {
      std::thread t([] {});
      t.join();
      ::_exit(12);
    } catch (const std::system_error&) {
    }
    const auto b = AsciiExportSchreiben(a, {});
    ::_exit(b.ergebnis == ExportErgebnis::Fertig && b.zeilen == kSaetze ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status)) << "the export ended with signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10, 11: the child could not be limited; 12: a thread started anyway; "
                                       "13: the export's result or line count";
  EXPECT_TRUE(DateiIst(a.zielPfad, Erwartet(kSaetze)));
}

TEST_F(AsciiExportVieleBloecke, TheEndsKeepTheLinesBeforeThem) {
  // Esc at 37 %: the lines before the first record of 37 % (55,500) were written.
  {
    ExportAuftrag a = LangerAuftrag();
    const auto b = AsciiExportSchreiben(a, [](int p) { return p < 37; });
    EXPECT_EQ(b.ergebnis, ExportErgebnis::Abgebrochen);
    EXPECT_EQ(b.zeilen, 55'500u);
    EXPECT_TRUE(testhilfe::DateiLesen(a.zielPfad) == Erwartet(55'500));
  }
  // The second signal ends after 100,003 records.
  {
    Gra("LANG_F", std::vector<Satz>(gleit_.begin(), gleit_.begin() + 100'003));
    ExportAuftrag a = LangerAuftrag();
    const auto b = AsciiExportSchreiben(a, {});
    EXPECT_EQ(b.ergebnis, ExportErgebnis::ZuKurz);
    EXPECT_EQ(b.signal, 1);
    EXPECT_EQ(b.zeilen, 100'003u);
    EXPECT_TRUE(testhilfe::DateiLesen(a.zielPfad) == Erwartet(100'003));
    Gra("LANG_F", gleit_);
  }
  // The disk is full in the middle of a line far into the file.
  {
    const std::string ganz = Erwartet(kSaetze);
    const std::size_t bytes = ganz.size() * 3 / 5;
    ASSERT_NE(ganz[bytes - 1], '\n');
    ExportAuftrag a = LangerAuftrag();
    a.schreibGrenze = VolleDisk(bytes);
    const auto b = AsciiExportSchreiben(a, {});
    EXPECT_EQ(b.ergebnis, ExportErgebnis::Schreibfehler);
    EXPECT_EQ(b.zeilen, static_cast<std::uint64_t>(std::count(ganz.begin(), ganz.begin() + bytes, '\n')) - 1);
    EXPECT_TRUE(testhilfe::DateiLesen(a.zielPfad) == ganz.substr(0, bytes));
  }
}

TEST(AsciiExportWerte, ValueTextsByType) {
  struct Fall {
    int typ;
    std::uint32_t roh;
    const char* text;
  };
  const Fall faelle[] = {
      {1, 1, "1"},           {2, 255, "255"},         {3, 0xFFFF, "65535"},         {7, 0xFFFFFFFF, "-1"},
      {4, 0xFFFFFFFF, "4294967295"}, {6, 0xFFFF, "-1"}, {6, 0x00017FFF, "32767"},     {5, 0x3FC00000, "1,500000"},
      {5, 0xC2F6E979, "-123,456001"},
  };
  for (const Fall& f : faelle) {
    std::string s;
    analyse::ExportWertAnhaengen(s, f.typ, f.roh);
    EXPECT_EQ(s, f.text) << f.typ << " " << f.roh;
  }
  // FLOAT is "%f" by definition: every kind of bit pattern (tiny, huge, negative zero, NaN,
  // infinities, halfway cases of the sixth place) gives exactly the C library's digits.
  std::uint32_t bits = 0x12345678u;
  std::vector<std::uint32_t> muster = {0x00000001u, 0x80000000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x7F800000u,
                                       0xFF800000u, 0x7FC00000u, 0x3A83126Fu, 0x358637BDu, 0x3F800001u};
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    muster.push_back(bits);
  }
  for (std::uint32_t b : muster) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    char c[400];
    std::snprintf(c, sizeof c, "%f", static_cast<double>(f));
    std::string erwartet = c;
    std::replace(erwartet.begin(), erwartet.end(), '.', ',');
    std::string s;
    analyse::ExportWertAnhaengen(s, 5, b);
    ASSERT_EQ(s, erwartet) << std::hex << b;
  }
  EXPECT_EQ(analyse::ExportListenName("DBW2", 5, "Druck"), "DB5.DBW2, Druck");
  EXPECT_EQ(analyse::ExportListenName("MW10", 0, ""), "MW10");
}

}  // namespace
