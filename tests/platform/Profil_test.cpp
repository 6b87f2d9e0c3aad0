/*
 * Tests the profile functions that read and write INI-style settings files the way the Windows
 * profile calls do. ProfilLesen, ProfilLesenInt, ProfilSektionen, ProfilSchluessel and
 * ProfilSektionVorhanden read; ProfilSchreiben sets, replaces or deletes a key or a whole section;
 * ProfilStapel collects writes and applies them together in Ausfuehren. Each test builds a file in
 * the fixture's temporary folder with DateiSchreiben, calls the functions, and compares whole
 * files with DateiLesen, so lines a write must not touch are checked too. Later tests cover the
 * cache of read files, parallel writers, a write held in its sync through SyncHakenSetzen, and a
 * full disk through Schreibgrenze; each test that sets a hook resets it before it ends.
 */
#include "Profil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <cerrno>
#include <filesystem>
#include <future>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DateiErsetzen.h"
#include "Schreibgrenze.h"
#include "TestUmgebung.h"

namespace {

using testhilfe::DateiLesen;
using testhilfe::DateiSchreiben;

// One line of a file: its text and its line end.
using Zeile = std::pair<std::string, std::string>;

// Each pair adds its own line end, so a file with a missing last line end can be built:
// {{"[A]","\r\n"},{"x=1",""}} gives "[A]\r\nx=1".
std::string Verbinden(const std::vector<Zeile>& zeilen) {
  std::string s;
  for (const auto& [text, ende] : zeilen) s += text + ende;
  return s;
}

// A settings file as Windows programs leave them: a comment and a stray key before the first
// section, odd case, blanks, quotes, a line without '=', a commented-out key, duplicate keys and
// sections, Windows-1252 bytes (0xE7 'ç', 0x80 '€', 0xC4 'Ä').
std::vector<Zeile> WindowsDatei(const std::string& ende) {
  // The write cases address these lines by the index in the trailing comments, so adding or moving
  // a line means updating those indices. The split literals keep the letter after a hex escape out
  // of the escape, since a hex escape takes every hex digit that follows it.
  std::vector<std::string> texte = {
      "; Zantro settings, written on Windows",  // 0
      "Vorher=before any section",              // 1
      "",                                       // 2
      "[Init]",                                 // 3
      "LastConnection=7",                       // 4
      "  Spaced Key   =   spaced value   ",     // 5
      "Quoted=\"  keep blanks  \"",             // 6
      "Single='x'",                             // 7
      "Mixed=\"a'",                             // 8
      "Empty=",                                 // 9
      "NoEquals",                               // 10
      ";Commented=1",                           // 11
      "Dup=first",                              // 12
      "DUP=second",                             // 13
      "Umlaut=Fran\xE7"
      "ais \x80",                     // 14
      "\xC4nderung=upper A umlaut",   // 15
      "",                             // 16
      "[ Colors ]",                   // 17
      "Fenster=16777215",             // 18
      "",                             // 19
      "[INIT]",                       // 20
      "Second=in duplicate section",  // 21
      "LastConnection=99",            // 22
  };
  // Every line gets the same end, so the read and write tests can run the same content once with
  // CRLF and once with LF.
  std::vector<Zeile> zeilen;
  for (auto& t : texte) zeilen.emplace_back(t, ende);
  return zeilen;
}

// Every test gets a fresh temporary folder that is removed with the fixture, so file names can be
// reused between tests.
class ProfilTest : public ::testing::Test {
 protected:
  std::string Pfad(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  // Lists the plain names in the folder, in directory order and without descending. The tests use
  // it to show that no temporary or second file was left behind.
  std::vector<std::string> Dateinamen() const {
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path().toStdString())) {
      namen.push_back(e.path().filename().string());
    }
    return namen;
  }
  QTemporaryDir dir_;
};

// --- Reading --------------------------------------------------------------------------------------

struct LeseFall {
  // A null section or key is passed through as is; those cases expect the default.
  const char* sektion;
  const char* schluessel;
  const char* vorgabe;
  // Buffer size as in GetPrivateProfileString: at most groesse - 1 characters come back, and 0 or
  // 1 give an empty string.
  std::size_t groesse;
  std::string erwartet;
};

// Lookup ignores case and surrounding blanks in section and key names, also for the Windows-1252
// 'Ä' in "\xC4nderung". An empty value returns "" rather than the default, while a line without
// '=' or starting with ';' is no key. For duplicate keys the first one wins, and quotes are
// dropped only when both ends carry the same kind. Cutting counts characters: "Français €" has 10,
// so size 11 keeps all of it, size 10 drops the '€', and size 5 leaves "Fran".
const std::vector<LeseFall> kLeseFaelle = {
    {"init", "lastconnection", "-", 200, "7"},
    {"INIT", "spaced key", "-", 200, "spaced value"},
    {" Init ", "  Spaced Key ", "-", 200, "spaced value"},
    {"Init", "Quoted", "-", 200, "  keep blanks  "},
    {"Init", "Single", "-", 200, "x"},
    {"Init", "Mixed", "-", 200, "\"a'"},
    {"Init", "Empty", "dflt", 200, ""},
    {"Init", "NoEquals", "dflt", 200, "dflt"},
    {"Init", ";Commented", "dflt", 200, "dflt"},
    {"Init", "dup", "-", 200, "first"},
    {"Init", "Umlaut", "-", 200, "Français €"},
    {"Init", "ÄNDERUNG", "-", 200, "upper A umlaut"},
    {"Init", "änderung", "-", 200, "upper A umlaut"},
    {"COLORS", "fenster", "-", 200, "16777215"},
    // Only the first section of a name is searched.
    {"Init", "Second", "dflt", 200, "dflt"},
    {"Init", "Vorher", "dflt", 200, "dflt"},
    {"Missing", "LastConnection", "dflt", 200, "dflt"},
    // Values are cut to groesse - 1 Windows-1252 characters, after the quotes went.
    {"Init", "Umlaut", "-", 5, "Fran"},
    {"Init", "Umlaut", "-", 6, "Franç"},
    {"Init", "Umlaut", "-", 10, "Français "},
    {"Init", "Umlaut", "-", 11, "Français €"},
    {"Init", "Quoted", "-", 4, "  k"},
    {"Init", "LastConnection", "-", 1, ""},
    {"Init", "LastConnection", "-", 0, ""},
    // The default loses its trailing blanks and is cut alike.
    {"Init", "Missing", "abc   ", 200, "abc"},
    {"Init", "Missing", "ç€xyz", 3, "ç€"},
    {"Init", nullptr, "dflt", 200, "dflt"},
    {nullptr, "LastConnection", "dflt", 200, "dflt"},
};

// Both line ends are tried so that a '\r' left in a value (such as "7\r") would fail every case.
// The trace names section, key, size and line end of the failing case.
TEST_F(ProfilTest, LiestWieWindowsBeiCrLfUndLf) {
  for (const char* ende : {"\r\n", "\n"}) {
    const std::string datei = Pfad(std::string("win") + (ende[0] == '\r' ? "crlf" : "lf") + ".ini");
    DateiSchreiben(datei, Verbinden(WindowsDatei(ende)));
    for (const LeseFall& f : kLeseFaelle) {
      SCOPED_TRACE(std::string(f.sektion ? f.sektion : "(null)") + "/" +
                   (f.schluessel ? f.schluessel : "(null)") + " size " + std::to_string(f.groesse) +
                   (ende[0] == '\r' ? " CRLF" : " LF"));
      EXPECT_EQ(platform::ProfilLesen(f.sektion, f.schluessel, f.vorgabe, f.groesse, datei), f.erwartet);
    }
  }
}

// The same missing path goes to all three readers; none of them may fail or create the file.
TEST_F(ProfilTest, FehlendeDateiGibtVorgabe) {
  EXPECT_EQ(platform::ProfilLesen("A", "b", "dflt", 200, Pfad("gibtsnicht.ini")), "dflt");
  EXPECT_EQ(platform::ProfilLesenInt("A", "b", 42, Pfad("gibtsnicht.ini")), 42);
  EXPECT_TRUE(platform::ProfilSektionen(Pfad("gibtsnicht.ini")).empty());
}

// Blanks before the number are skipped and digits are read up to the first other character, so "
// 42abc" gives 42. No digits gives 0, but an empty value gives the default like a missing key.
// 4294967295 wraps to -1 in 32 bits, a leading '+' is accepted, and quotes are removed before
// parsing. The section "z" finds "[Z]".
TEST_F(ProfilTest, ZahlenWieGetPrivateProfileInt) {
  const std::string datei = Pfad("zahlen.ini");
  DateiSchreiben(datei,
                 "[Z]\r\nA=12\r\nB=-5\r\nC= 42abc\r\nD=abc\r\nE=\r\nF=4294967295\r\nG=+8\r\nH=\"17\"\r\n");
  const std::vector<std::pair<const char*, int>> faelle = {
      {"A", 12}, {"B", -5}, {"C", 42}, {"D", 0}, {"E", 99}, {"F", -1}, {"G", 8}, {"H", 17}, {"X", 99}};
  for (const auto& [schluessel, erwartet] : faelle) {
    SCOPED_TRACE(schluessel);
    EXPECT_EQ(platform::ProfilLesenInt("z", schluessel, 99, datei), erwartet);
  }
}

TEST_F(ProfilTest, SektionenUndSchluesselInDateiReihenfolge) {
  const std::string datei = Pfad("liste.ini");
  DateiSchreiben(datei, Verbinden(WindowsDatei("\r\n")));
  // A section name met twice is listed once, in the spelling of its first header; "[ Colors ]"
  // comes back trimmed and "Vorher" is no section.
  EXPECT_EQ(platform::ProfilSektionen(datei), (std::vector<std::string>{"Init", "Colors"}));
  // Only the first "Init" section is listed. Lines without '=', commented keys and "DUP" (a repeat
  // of "Dup") are left out, and "\xC4nderung" comes back as "Änderung".
  EXPECT_EQ(platform::ProfilSchluessel("INIT", datei),
            (std::vector<std::string>{"LastConnection", "Spaced Key", "Quoted", "Single", "Mixed", "Empty",
                                      "Dup", "Umlaut", "Änderung"}));
  EXPECT_TRUE(platform::ProfilSektionVorhanden("colors", datei));
  EXPECT_FALSE(platform::ProfilSektionVorhanden("Vorher", datei));
}

// A byte order mark keeps the file in UTF-8: the size still counts characters (6 gives the 5
// characters "Franç"), and the written "€" stays as UTF-8 bytes with the mark kept at the front.
TEST_F(ProfilTest, Utf8DateiMitBomBleibtUtf8) {
  const std::string datei = Pfad("utf8.ini");
  DateiSchreiben(datei,
                 "\xEF\xBB\xBF[A]\r\nk=Fran\xC3\xA7"
                 "ais\r\n");
  EXPECT_EQ(platform::ProfilLesen("A", "k", "", 200, datei), "Français");
  EXPECT_EQ(platform::ProfilLesen("A", "k", "", 6, datei), "Franç");
  ASSERT_TRUE(platform::ProfilSchreiben("A", "k", "€", datei));
  EXPECT_EQ(DateiLesen(datei), "\xEF\xBB\xBF[A]\r\nk=\xE2\x82\xAC\r\n");
}

// --- Writing ------------------------------------------------------------------------------------

struct SchreibFall {
  const char* name;
  const char* sektion;
  const char* schluessel;
  // A null value deletes the key; a null key (with a null value) deletes every section of that
  // name.
  const char* wert;
  // Turns the lines of the Windows file into the expected ones; `ende` is the file's line end.
  std::function<void(std::vector<Zeile>&, const std::string& ende)> erwartet;
};

// Replacing keeps the key's spelling and line end from the file, and leading blanks before the
// key, but drops the blanks around '='. A value equal to the stored one after leading blanks, or
// to its quoted form, leaves the bytes unchanged.
const std::vector<SchreibFall> kSchreibFaelle = {
    {"replace keeps the file's spelling and line end", "init", "lastconnection", "12",
     [](auto& z, auto&) { z[4].first = "LastConnection=12"; }},
    {"replace a key with blanks", "Init", "spaced KEY", "neu",
     [](auto& z, auto&) { z[5].first = "  Spaced Key=neu"; }},
    {"same value leaves the file alone", "Init", "LastConnection", "7", [](auto&, auto&) {}},
    {"same value after leading blanks", "Init", "LastConnection", "  7", [](auto&, auto&) {}},
    {"same quoted value", "Init", "Quoted", "\"  keep blanks  \"", [](auto&, auto&) {}},
    {"new key after the last non-empty line of its section", "Init", "NeuerSchluessel", "1",
     [](auto& z, auto&) {
       // Index 16 is the blank line after "\xC4nderung" (index 15), so the key lands after the
       // section's last non-empty line. It ends in "\r\n" in the LF pass as well.
       z.insert(z.begin() + 16, Zeile{"NeuerSchluessel=1", "\r\n"});
     }},
    {"new key goes to the first section of a name", "INIT", "Second", "x",
     [](auto& z, auto&) {
       // The key exists only in the later "[INIT]" (index 21), yet it is added to the first
       // section of that name.
       z.insert(z.begin() + 16, Zeile{"Second=x", "\r\n"});
     }},
    {"new key in a section followed by a blank line", "colors", "Raster", "13158600",
     [](auto& z, auto&) {
       // Index 19 is the blank line after "Fenster" (index 18), so the key goes before it.
       z.insert(z.begin() + 19, Zeile{"Raster=13158600", "\r\n"});
     }},
    {"new section at the end", "Neu", "K", "V",
     [](auto& z, auto&) {
       // No section matches, so the header and key are appended after the last line.
       z.emplace_back("[Neu]", "\r\n");
       z.emplace_back("K=V", "\r\n");
     }},
    {"Windows-1252 value", "Init", "Umlaut", "ç€", [](auto& z, auto&) { z[14].first = "Umlaut=\xE7\x80"; }},
    {"line breaks in a value cannot add lines", "Init", "LastConnection", "a\r\n[Evil]\nx=1",
     [](auto& z, auto&) { z[4].first = "LastConnection=a  [Evil] x=1"; }},
    {"delete a key removes all its lines in the section", "Init", "dup", nullptr,
     [](auto& z, auto&) { z.erase(z.begin() + 12, z.begin() + 14); }},
    {"delete a key only in the first section", "Init", "LastConnection", nullptr,
     [](auto& z, auto&) { z.erase(z.begin() + 4); }},
    {"delete every section of a name", "init", nullptr, nullptr,
     [](auto& z, auto&) {
       // The later range is erased first so the indices of the earlier range still point at the
       // original lines. Indices 3 to 16 include the blank line at 16, and "[ Colors ]" at 17
       // stays, as does the blank line at 19.
       z.erase(z.begin() + 20, z.end());
       z.erase(z.begin() + 3, z.begin() + 17);
     }},
    {"delete a missing key", "Init", "Missing", nullptr, [](auto&, auto&) {}},
    {"delete a missing section", "Missing", nullptr, nullptr, [](auto&, auto&) {}},
    {"delete a line that is no key", "Init", "NoEquals", nullptr, [](auto&, auto&) {}},
};

// Each case starts from a fresh copy of the file, so the cases are independent; ASSERT stops a
// case whose write failed before its bytes are compared.
TEST_F(ProfilTest, SchreibenAendertNurDieEigeneZeile) {
  for (const char* ende : {"\r\n", "\n"}) {
    for (const SchreibFall& f : kSchreibFaelle) {
      SCOPED_TRACE(std::string(f.name) + (ende[0] == '\r' ? " CRLF" : " LF"));
      const std::string datei = Pfad("schreiben.ini");
      std::vector<Zeile> zeilen = WindowsDatei(ende);
      DateiSchreiben(datei, Verbinden(zeilen));
      ASSERT_TRUE(platform::ProfilSchreiben(f.sektion, f.schluessel, f.wert, datei));
      f.erwartet(zeilen, ende);
      EXPECT_EQ(DateiLesen(datei), Verbinden(zeilen));
    }
  }
}

// Writes of a new value, a new quoted value and a delete are read back. The quotes and surrounding
// blanks written for "Text" are gone when it is read. Deleting "Init" also removes "[INIT]" and
// its "Second" key, while "Colors" stays.
TEST_F(ProfilTest, GeschriebenerWertWirdGelesen) {
  const std::string datei = Pfad("rund.ini");
  DateiSchreiben(datei, Verbinden(WindowsDatei("\r\n")));
  ASSERT_TRUE(platform::ProfilSchreiben("Init", "Umlaut", "ç€", datei));
  ASSERT_TRUE(platform::ProfilSchreiben("Neu", "Text", "  \"quoted\"  ", datei));
  ASSERT_TRUE(platform::ProfilSchreiben("Init", "Dup", nullptr, datei));
  EXPECT_EQ(platform::ProfilLesen("init", "umlaut", "", 200, datei), "ç€");
  EXPECT_EQ(platform::ProfilLesen("neu", "text", "", 200, datei), "quoted");
  EXPECT_EQ(platform::ProfilLesen("Init", "Dup", "weg", 200, datei), "weg");
  ASSERT_TRUE(platform::ProfilSchreiben("Init", nullptr, nullptr, datei));
  EXPECT_EQ(platform::ProfilLesen("Init", "Second", "weg", 200, datei), "weg");
  EXPECT_EQ(platform::ProfilLesen("Colors", "Fenster", "", 200, datei), "16777215");
}

// Rejected are keys with '=', empty or blank-only keys, keys starting with '[' or ';', line breaks
// in a key or section, and an empty section. The final byte comparison shows that none of the
// refused calls changed the file.
TEST_F(ProfilTest, UngueltigeNamenWerdenAbgelehnt) {
  const std::string datei = Pfad("abgelehnt.ini");
  const std::string vorher = Verbinden(WindowsDatei("\r\n"));
  DateiSchreiben(datei, vorher);
  const std::vector<std::pair<const char*, const char*>> faelle = {
      {"Init", "a=b"}, {"Init", ""},     {"Init", "  "}, {"Init", "[x"},
      {"Init", ";x"},  {"Init", "a\nb"}, {"", "k"},      {"a\r\nb", "k"}};
  for (const auto& [sektion, schluessel] : faelle) {
    SCOPED_TRACE(std::string(sektion) + "/" + schluessel);
    EXPECT_FALSE(platform::ProfilSchreiben(sektion, schluessel, "1", datei));
  }
  EXPECT_EQ(DateiLesen(datei), vorher);
}

struct AnlegeFall {
  const char* name;
  const char* vorher;  // nullptr: no file
  const char* sektion;
  const char* schluessel;
  const char* wert;
  const char* nachher;  // nullptr: still no file
};

// A new file is written with CRLF. Deletes on a missing file succeed but create nothing. When the
// last line has no end, one is added before a new line, while a replacement keeps it unended. A
// key for an empty section goes right after the header, and a comment counts as the section's last
// line. Stray keys before the first section are never matched. Deleting the last section also
// removes the header and value lines, leaving "[A]\r\nx=1\r\n".
const std::vector<AnlegeFall> kAnlegeFaelle = {
    {"missing file is created", nullptr, "Sektion", "Key", "Wert", "[Sektion]\r\nKey=Wert\r\n"},
    {"deleting a key creates no file", nullptr, "Sektion", "Key", nullptr, nullptr},
    {"deleting a section creates no file", nullptr, "Sektion", nullptr, nullptr, nullptr},
    {"empty file", "", "A", "x", "1", "[A]\r\nx=1\r\n"},
    {"last line without line end, new key", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
    {"last line without line end, new section", "[A]\r\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"last line without line end, replaced", "[A]\r\nx=1", "A", "x", "2", "[A]\r\nx=2"},
    {"empty section followed by blank lines", "[A]\r\n\r\n\r\n[B]\r\n", "A", "x", "1",
     "[A]\r\nx=1\r\n\r\n\r\n[B]\r\n"},
    {"comment at the end of a section counts as its last line", "[A]\r\nx=1\r\n; note\r\n\r\n", "A", "y", "2",
     "[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n"},
    {"lines before the first section stay", "k=1\r\n", "A", "k", "2", "k=1\r\n[A]\r\nk=2\r\n"},
    {"delete the last section", "[A]\r\nx=1\r\n[B]\r\ny=2", "B", nullptr, nullptr, "[A]\r\nx=1\r\n"},
};

// The file is removed first so that "nullptr: no file" cases really start without one; every call
// must return true, even when nothing is created.
TEST_F(ProfilTest, DateiUndSektionWerdenAngelegt) {
  for (const AnlegeFall& f : kAnlegeFaelle) {
    SCOPED_TRACE(f.name);
    const std::string datei = Pfad("anlegen.ini");
    std::filesystem::remove(datei);
    if (f.vorher != nullptr) DateiSchreiben(datei, f.vorher);
    EXPECT_TRUE(platform::ProfilSchreiben(f.sektion, f.schluessel, f.wert, datei));
    if (f.nachher == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(datei));
    } else {
      EXPECT_EQ(DateiLesen(datei), f.nachher);
    }
  }
}

// The write fails rather than creating the missing folder.
TEST_F(ProfilTest, FehlenderOrdnerWirdNichtAngelegt) {
  EXPECT_FALSE(platform::ProfilSchreiben("A", "k", "1", Pfad("fehlt/datei.ini")));
  EXPECT_FALSE(std::filesystem::exists(Pfad("fehlt")));
}

// The existing file is found under any case of its name, and the write goes into it instead of
// making a second file under the caller's spelling.
TEST_F(ProfilTest, DateinameOhneRuecksichtAufGrossKlein) {
  DateiSchreiben(Pfad("Kurvenfenster.crv"), "[RECORDING]\r\nA=1\r\n");
  EXPECT_EQ(platform::ProfilLesen("recording", "a", "", 200, Pfad("KURVENFENSTER.CRV")), "1");
  ASSERT_TRUE(platform::ProfilSchreiben("RECORDING", "B", "2", Pfad("kurvenfenster.CRV")));
  EXPECT_EQ(Dateinamen(), std::vector<std::string>{"Kurvenfenster.crv"});
  EXPECT_EQ(DateiLesen(Pfad("Kurvenfenster.crv")), "[RECORDING]\r\nA=1\r\nB=2\r\n");
}

// A write replaces the file as a whole: no temporary file stays, the permission bits stay, and a
// symbolic link stays a link to the changed file.
TEST_F(ProfilTest, ErsetzenLaesstRechteUndVerknuepfungen) {
  const std::string datei = Pfad("rechte.ini");
  DateiSchreiben(datei, "[A]\r\nx=1\r\n");
  // A mode other than the usual default, so that keeping the permission bits is visible.
  ASSERT_EQ(::chmod(datei.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(datei.c_str(), Pfad("link.ini").c_str()), 0);
  // Several replacements in a row; each must clean up after itself, as the final name list shows.
  // The last one leaves x=4.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(platform::ProfilSchreiben("A", "x", std::to_string(i).c_str(), datei));
  // Written through the link: the target changes and the link itself is still a link afterwards.
  ASSERT_TRUE(platform::ProfilSchreiben("A", "y", "ueber link", Pfad("link.ini")));
  struct stat st {};
  ASSERT_EQ(::stat(datei.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(Pfad("link.ini")));
  EXPECT_EQ(DateiLesen(datei), "[A]\r\nx=4\r\ny=ueber link\r\n");
  auto namen = Dateinamen();
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"link.ini", "rechte.ini"}));
}

// With a folder at the path, the write fails, the read gives the default, and the folder stays
// with nothing created next to it.
TEST_F(ProfilTest, OrdnerStattDateiMeldetFehler) {
  const std::string datei = Pfad("ordner.ini");
  std::filesystem::create_directory(datei);
  EXPECT_FALSE(platform::ProfilSchreiben("A", "x", "2", datei));
  EXPECT_EQ(platform::ProfilLesen("A", "x", "dflt", 200, datei), "dflt");
  EXPECT_TRUE(std::filesystem::is_directory(datei));
  EXPECT_EQ(Dateinamen(), std::vector<std::string>{"ordner.ini"});
}

// --- Several writes, one replacement ------------------------------------------------------------

struct Schreibvorgang {
  const char* sektion;
  const char* schluessel;
  const char* wert;
};

struct StapelFall {
  const char* name;
  const char* vorher;  // nullptr: no file
  std::vector<Schreibvorgang> schreiben;
  const char* nachher;  // worked out by hand where given; nullptr: compared with the single calls only
};

// Must stay defined before kStapelFaelle: the cases hold its c_str(), and objects in one
// translation unit are initialized in the order they are defined.
const std::string kWindowsDatei = Verbinden(WindowsDatei("\r\n"));

// A section deleted and then written again moves to the end of the file, as with single writes. A
// section written and then deleted again leaves the file as it was. The same holds for a section
// rewritten with its old content, which must keep even the inode. Refused entries fail alone and
// do not stop the rest of the batch.
const std::vector<StapelFall> kStapelFaelle = {
    {"section written anew: deleted, then its keys",
     "[A]\r\nx=1\r\n[HINTS]\r\nHint0=alt\r\nHint1=alt\r\n[B]\r\ny=2\r\n",
     {{"HINTS", nullptr, nullptr}, {"HINTS", "Hint0", "neu"}},
     "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[HINTS]\r\nHint0=neu\r\n"},
    {"keys after a section delete find the section made by the first of them", kWindowsDatei.c_str(),
     {{"Init", nullptr, nullptr}, {"Init", "A", "1"}, {"init", "b", "2"}, {"INIT", "a", "3"}}, nullptr},
    {"replace, add and delete keys of one section", kWindowsDatei.c_str(),
     {{"Init", "LastConnection", "8"},
      {"init", "NEUER", "x"},
      {"Init", "dup", nullptr},
      {"Init", "Neuer", "y"},
      {" INIT ", "  Spaced key ", "z"},
      {"Init", "\xC3\x84NDERUNG", "gro\xC3\x9F"}},
     nullptr},
    {"new sections and deletes of what is missing", kWindowsDatei.c_str(),
     {{"Missing", nullptr, nullptr},
      {"Init", "Missing", nullptr},
      {"Neu1", "k", "1"},
      {"neu1", "K", "2"},
      {"Neu2", "k", "\xC3\xA7\xE2\x82\xAC"},
      {"colors", "Fenster", nullptr}},
     nullptr},
    {"values already stored", kWindowsDatei.c_str(),
     {{"Init", "LastConnection", "7"}, {"Init", "Quoted", "\"  keep blanks  \""}}, kWindowsDatei.c_str()},
    {"refused names are left out, the others written", "[A]\r\nx=1\r\n",
     {{"A", "a=b", "1"}, {"A", "y", "2"}, {"", "k", "1"}, {"A", "[z", "3"}, {nullptr, nullptr, nullptr}},
     "[A]\r\nx=1\r\ny=2\r\n"},
    {"the last section written anew as it stood", "[A]\r\nx=1\r\n[H]\r\nHint0=a\r\nHint1=b\r\n",
     {{"H", nullptr, nullptr}, {"H", "Hint0", "a"}, {"H", "Hint1", "b"}},
     "[A]\r\nx=1\r\n[H]\r\nHint0=a\r\nHint1=b\r\n"},
    {"a section written and deleted again", "[A]\r\nx=1\r\n",
     {{"X", "a", "1"}, {"X", "b", "2"}, {"x", nullptr, nullptr}}, "[A]\r\nx=1\r\n"},
    {"line feeds only and no line end at the end", "[A]\nx=1",
     {{"A", "y", "2"}, {"B", "z", "3"}, {"a", "x", "4"}}, nullptr},
    {"UTF-8 file with byte order mark", "\xEF\xBB\xBF[Init]\r\n\xC3\x84=1\r\n",
     {{"init", "\xC3\xA4", "2"}, {"Init", "\xC3\x84", "\xE2\x82\xAC"}}, nullptr},
    {"missing file: deletes create nothing", nullptr,
     {{"A", nullptr, nullptr}, {"A", "k", nullptr}}, nullptr},
    {"missing file: created by the first value", nullptr,
     {{"A", "k", nullptr}, {"A", "k", "v"}, {"B", "k", "w"}, {"a", "K", "x"}},
     "[A]\r\nk=x\r\n[B]\r\nk=w\r\n"},
    {"missing file: a value written and its section deleted leave an empty file", nullptr,
     {{"A", "k", "1"}, {"a", nullptr, nullptr}}, ""},
};

// The batch gives the bytes that the same writes give one by one, and refuses what they refuse.
TEST_F(ProfilTest, StapelGibtDieBytesDerEinzelnenSchreibvorgaenge) {
  // Each case runs twice, once through single ProfilSchreiben calls on "einzeln" and once through
  // the batch on "stapel". Every batch call must return what the single call returned.
  for (const StapelFall& f : kStapelFaelle) {
    SCOPED_TRACE(f.name);
    const std::string einzeln = Pfad("einzeln.ini");
    const std::string stapel = Pfad("stapel.ini");
    std::filesystem::remove(einzeln);
    std::filesystem::remove(stapel);
    if (f.vorher != nullptr) {
      DateiSchreiben(einzeln, f.vorher);
      DateiSchreiben(stapel, f.vorher);
    }
    struct stat vorher {};
    // Records whether the file existed and its inode, to test later that unchanged bytes are not
    // written again.
    const bool gab = ::stat(stapel.c_str(), &vorher) == 0;
    platform::ProfilStapel s(stapel);
    for (const Schreibvorgang& v : f.schreiben) {
      EXPECT_EQ(s.Schreiben(v.sektion, v.schluessel, v.wert),
                platform::ProfilSchreiben(v.sektion, v.schluessel, v.wert, einzeln));
    }
    if (f.vorher != nullptr) {
      // Schreiben only collects writes, so the file must still hold its old bytes before
      // Ausfuehren.
      EXPECT_EQ(DateiLesen(stapel), f.vorher) << "nothing is written before Ausfuehren";
    }
    ASSERT_TRUE(s.Ausfuehren());
    // The batch is emptied by Ausfuehren.
    EXPECT_EQ(s.Anzahl(), 0u);
    ASSERT_EQ(std::filesystem::exists(stapel), std::filesystem::exists(einzeln));
    if (f.nachher != nullptr) {
      ASSERT_TRUE(std::filesystem::exists(stapel));
      EXPECT_EQ(DateiLesen(stapel), f.nachher);
    }
    // gab is false whenever vorher is null, so the comparison never sees a null pointer.
    if (gab && DateiLesen(stapel) == f.vorher) {
      struct stat nachher {};
      ASSERT_EQ(::stat(stapel.c_str(), &nachher), 0);
      // A replacing write would bring a new inode, so the same inode shows the file was not
      // rewritten.
      EXPECT_EQ(nachher.st_ino, vorher.st_ino) << "bytes that stay as they were are not written again";
    }
    if (std::filesystem::exists(einzeln)) {
      EXPECT_EQ(DateiLesen(stapel), DateiLesen(einzeln));
      // What the batch wrote is what the profile functions read afterwards.
      EXPECT_EQ(platform::ProfilSektionen(stapel), platform::ProfilSektionen(einzeln));
    }
  }
}

// A section written anew that the disk cannot take leaves the old file, byte for byte, where the
// single writes would have deleted the section and then failed on its keys.
TEST_F(ProfilTest, StapelDenDiePlatteNichtFasstLaesstDieAlteDatei) {
  // The batch deletes "Init" and writes 40 long keys into it, so the new content is larger than
  // the old file.
  const std::string datei = Pfad("voll.ini");
  DateiSchreiben(datei, kWindowsDatei);
  EXPECT_EQ(platform::ProfilLesen("Init", "LastConnection", "", 200, datei), "7");
  platform::ProfilStapel s(datei);
  ASSERT_TRUE(s.Schreiben("Init", nullptr, nullptr));
  for (int i = 0; i < 40; ++i) {
    const std::string k = "Hint" + std::to_string(i);
    ASSERT_TRUE(s.Schreiben("Init", k.c_str(), "a label text that makes the file grow"));
  }
  {
    // The limit is set to the old file's size and lives only in this block; reads below run
    // without it.
    testhilfe::Schreibgrenze grenze(kWindowsDatei.size());
    ASSERT_TRUE(grenze.Gesetzt());
    errno = 0;
    // Ausfuehren fails with errno EFBIG, and the checks below show the file unchanged byte for
    // byte with no temporary file left, and the batch emptied.
    EXPECT_FALSE(s.Ausfuehren());
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(DateiLesen(datei), kWindowsDatei);
  EXPECT_EQ(Dateinamen(), std::vector<std::string>{"voll.ini"});
  EXPECT_EQ(platform::ProfilLesen("Init", "LastConnection", "", 200, datei), "7");
  EXPECT_EQ(platform::ProfilLesen("Init", "Hint0", "fehlt", 200, datei), "fehlt");
  EXPECT_EQ(s.Anzahl(), 0u) << "a failed batch is not kept for the next one";

  const std::string ordner = Pfad("ordner.ini");
  std::filesystem::create_directory(ordner);
  // A batch aimed at a folder reports EISDIR and leaves the folder as it is.
  platform::ProfilStapel o(ordner);
  ASSERT_TRUE(o.Schreiben("A", "x", "1"));
  errno = 0;
  EXPECT_FALSE(o.Ausfuehren());
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(ordner));
}

// --- Cache ---------------------------------------------------------------------------------------

// Changes by others are seen at once, even when they keep the size and fall into the same tick of
// the file clock as the read before.
TEST_F(ProfilTest, FremdeAenderungenGleicherGroesseWerdenGesehen) {
  const std::string datei = Pfad("fremd.ini");
  // Values cycle through single digits, so every content has the same size and follows the last
  // read almost at once. Each read must still return the new value.
  for (int i = 0; i < 50; ++i) {
    const std::string wert = std::to_string(i % 10);
    DateiSchreiben(datei, "[A]\r\nx=" + wert + "\r\n");
    ASSERT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), wert) << "round " << i;
  }
  // After the cache has seen its own write, a write by another hand must still win.
  ASSERT_TRUE(platform::ProfilSchreiben("A", "x", "7", datei));
  DateiSchreiben(datei, "[A]\r\nx=8\r\n");
  EXPECT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), "8");
  std::filesystem::remove(datei);
  EXPECT_EQ(platform::ProfilLesen("A", "x", "weg", 200, datei), "weg");
}

// With no racy window every access trusts the file's identity: a change of size, of inode (a
// file renamed over it) or of its times must still be seen.
TEST_F(ProfilTest, KennungDerDateiErkenntAenderungen) {
  // The window is set to 0 for this test and reset with -1 when the object goes out of scope, also
  // when an EXPECT fails.
  struct Fenster {
    Fenster() { platform::ProfilUnsichereZeitSetzen(0); }
    ~Fenster() { platform::ProfilUnsichereZeitSetzen(-1); }
  } fenster;
  const std::string datei = Pfad("kennung.ini");
  DateiSchreiben(datei, "[A]\r\nx=1\r\n");
  EXPECT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), "1");
  EXPECT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), "1");
  // The size changes from "x=1" to "x=22".
  DateiSchreiben(datei, "[A]\r\nx=22\r\n");
  EXPECT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), "22");
  // A rename over the file keeps the size and brings a new inode.
  DateiSchreiben(Pfad("neu.tmp"), "[A]\r\nx=33\r\n");
  std::filesystem::rename(Pfad("neu.tmp"), datei);
  EXPECT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), "33");
  ASSERT_TRUE(platform::ProfilSchreiben("A", "x", "44", datei));
  EXPECT_EQ(platform::ProfilLesen("A", "x", "", 200, datei), "44");
  std::filesystem::remove(datei);
  EXPECT_EQ(platform::ProfilLesen("A", "x", "weg", 200, datei), "weg");
}

// Six threads each write 20 keys, alternating between two sections, with a read between writes.
// Afterwards all 120 keys must be present and "Gerade" must hold the 60 keys of the even threads,
// so no write may overwrite another's.
TEST_F(ProfilTest, GleichzeitigeSchreiberVerlierenNichts) {
  const std::string datei = Pfad("threads.ini");
  constexpr int kThreads = 6;
  constexpr int kJeThread = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kJeThread; ++i) {
        const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        // The return value is not checked inside the threads; the reads after join check what
        // arrived.
        platform::ProfilSchreiben(t % 2 == 0 ? "Gerade" : "Ungerade", key.c_str(), key.c_str(), datei);
        platform::ProfilLesen("Gerade", "k0_0", "", 200, datei);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kJeThread; ++i) {
      const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_EQ(platform::ProfilLesen(t % 2 == 0 ? "Gerade" : "Ungerade", key.c_str(), "", 200, datei), key);
    }
  }
  EXPECT_EQ(platform::ProfilSchluessel("Gerade", datei).size(), std::size_t{kThreads / 2 * kJeThread});
}

// A write waiting for the disk (its sync held, as on a slow disk) holds only the writers of its own
// file: the file reads as it stood, other files are read and written meanwhile, and a second
// writer of the same file follows it without losing its keys.
TEST_F(ProfilTest, LangsameSchreibendeHaeltNurDieSchreiberIhrerDatei) {
  const std::string langsam = Pfad("langsam.ini"), andere = Pfad("andere.ini");
  ASSERT_TRUE(platform::ProfilSchreiben("S", "Alt", "1", langsam));
  std::mutex m;
  std::condition_variable cv;
  bool gehalten = false, frei = false;
  // Only writes of "langsam.ini" are held; the hook waits until the main thread sets frei.
  platform::SyncHakenSetzen([&](const std::string& pfad) {
    if (pfad != langsam) return;
    std::unique_lock<std::mutex> l(m);
    if (gehalten) return;  // only the first write waits
    gehalten = true;
    cv.notify_all();
    cv.wait(l, [&] { return frei; });
  });
  std::thread erster([&] { EXPECT_TRUE(platform::ProfilSchreiben("S", "Erster", "1", langsam)); });
  {
    std::unique_lock<std::mutex> l(m);
    // Waits up to 10 s until the first writer sits in its sync.
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return gehalten; }));
  }
  // Atomic because the second writer's thread sets it while the main thread reads it.
  std::atomic<bool> zweiterFertig = false;
  std::thread zweiter([&] {
    platform::ProfilStapel stapel(langsam);
    stapel.Schreiben("S", "Zweiter", "2");
    EXPECT_TRUE(stapel.Ausfuehren());
    zweiterFertig = true;
  });
  // On its own thread, so that a read held by the write fails the test instead of hanging it.
  auto waehrenddessen = std::async(std::launch::async, [&] {
    // The read cut at size 20 must give the old content: "1" for "Alt", and the default "-" for
    // "Erster", which is still being written.
    std::string r = platform::ProfilLesen("S", "Alt", "", 20, langsam);
    r += platform::ProfilLesen("S", "Erster", "-", 20, langsam);
    r += platform::ProfilSchreiben("S", "Frei", "ja", andere) ? "+" : "!";
    return r + platform::ProfilLesen("S", "Frei", "", 20, andere);
  });
  const bool nichtGehalten = waehrenddessen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(nichtGehalten) << "the reads and the other file waited for the held write";
  // The batch writer of the same file must still be waiting behind the held write.
  EXPECT_FALSE(zweiterFertig.load());
  {
    std::lock_guard<std::mutex> l(m);
    frei = true;
  }
  cv.notify_all();
  erster.join();
  zweiter.join();
  platform::SyncHakenSetzen({});
  // "1" and "-" from the held file, "+" for the write to the other file, and "ja" for its read.
  EXPECT_EQ(waehrenddessen.get(), "1-+ja");
  EXPECT_EQ(platform::ProfilLesen("S", "Alt", "", 20, langsam), "1");
  EXPECT_EQ(platform::ProfilLesen("S", "Erster", "", 20, langsam), "1");
  // All three keys being there afterwards shows the second writer built on the first writer's
  // content.
  EXPECT_EQ(platform::ProfilLesen("S", "Zweiter", "", 20, langsam), "2");
}

// Two writers of one file by two spellings of its path: the first is held in its sync (a slow
// disk) while the second writes. The second waits for the first and writes on top of its content,
// so that one file comes out holding both keys, however the path was spelled.
struct SchreibweisenFall {
  const char* name;
  bool vorhanden;       // the file exists before the writes
  const char* erster;   // the first writer's path, below the test's folder
  const char* zweiter;  // the second's
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const SchreibweisenFall& f, std::ostream* os) { *os << f.name; }

class ProfilSchreibweisenTest : public ProfilTest, public ::testing::WithParamInterface<SchreibweisenFall> {};

// Two paths name one file, through a double slash, a linked folder or another case of the name,
// and the second writer must not write beside or over the first.
TEST_P(ProfilSchreibweisenTest, SchreiberEinerDateiVerlierenNichts) {
  const SchreibweisenFall& f = GetParam();
  namespace fs = std::filesystem;
  fs::create_directory(Pfad("ordner"));
  // "verweis" links to "ordner", so "verweis/X.INI" names the same file as "ordner/X.INI".
  fs::create_directory_symlink(Pfad("ordner"), Pfad("verweis"));
  if (f.vorhanden) DateiSchreiben(Pfad("ordner/X.INI"), "[S]\r\nAlt=1\r\n");
  std::mutex m;
  std::condition_variable cv;
  int syncs = 0;
  bool frei = false;
  // Counts every sync; only the first one waits, until frei is set.
  platform::SyncHakenSetzen([&](const std::string&) {
    std::unique_lock<std::mutex> l(m);
    ++syncs;
    cv.notify_all();
    if (syncs == 1) cv.wait(l, [&] { return frei; });  // only the first write waits
  });
  std::thread erster([&] { EXPECT_TRUE(platform::ProfilSchreiben("S", "Erster", "1", Pfad(f.erster))); });
  std::unique_lock<std::mutex> l(m);
  // The first writer must reach its sync within 10 s before the second starts.
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return syncs == 1; }));
  l.unlock();
  std::thread zweiter([&] { EXPECT_TRUE(platform::ProfilSchreiben("S", "Zweiter", "2", Pfad(f.zweiter))); });
  // The second writer must wait for the first; one that went ahead reaches its own sync. Given no
  // sync within 2 s, it waits, as it should: the first is let go either way.
  l.lock();
  // A second writer that waits, as required, never reaches its sync, so this usually times out
  // after 2 s. Either way the first writer is then released.
  cv.wait_for(l, std::chrono::seconds(2), [&] { return syncs >= 2; });
  frei = true;
  cv.notify_all();
  l.unlock();
  erster.join();
  zweiter.join();
  platform::SyncHakenSetzen({});

  std::vector<std::string> dateien;
  for (const auto& e : fs::directory_iterator(Pfad("ordner"))) dateien.push_back(e.path().filename().string());
  // Exactly one file in the folder, whatever case each writer used for its name.
  ASSERT_EQ(dateien.size(), 1u) << "files: " << ::testing::PrintToString(dateien);
  const std::string datei = Pfad("ordner/" + dateien[0]);
  EXPECT_EQ(platform::ProfilLesen("S", "Erster", "", 20, datei), "1");
  EXPECT_EQ(platform::ProfilLesen("S", "Zweiter", "", 20, datei), "2");
  if (f.vorhanden) {
    EXPECT_EQ(platform::ProfilLesen("S", "Alt", "", 20, datei), "1");
  }
  // Read back through either spelling, from the cache and from the disk alike.
  EXPECT_EQ(platform::ProfilLesen("S", "Erster", "", 20, Pfad(f.zweiter)), "1");
  EXPECT_EQ(platform::ProfilLesen("S", "Zweiter", "", 20, Pfad(f.erster)), "2");
  EXPECT_NE(DateiLesen(datei).find("Zweiter=2\r\n"), std::string::npos) << DateiLesen(datei);
}

// The third case has no file yet, so two spellings must agree on the name of a file that does not
// exist. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Profil, ProfilSchreibweisenTest,
    ::testing::Values(SchreibweisenFall{"DoppelterSchraegstrich", true, "ordner/X.INI", "ordner//X.INI"},
                      SchreibweisenFall{"OrdnerUeberVerweis", true, "ordner/X.INI", "verweis/X.INI"},
                      SchreibweisenFall{"NeueDateiAndereSchreibung", false, "ordner/NEU.INI", "verweis//neu.ini"}),
    [](const ::testing::TestParamInfo<SchreibweisenFall>& i) { return std::string(i.param.name); });

}  // namespace
