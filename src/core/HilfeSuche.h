#pragma once
// The full-text search over the help pages: marks the hits of a search text in a page (the marked
// copy is written to SearchResult.htm in the program folder, never into the help folder), finds the
// pages that hold a text, and reads a page's title for the hit list.
#include <string>
#include <vector>

namespace core {

inline constexpr const char* kHilfeErgebnisSeite = "SearchResult.htm";
// A search text needs at least this many characters.
inline constexpr int kHilfeSuchMindestLaenge = 3;
// A marked line never grows beyond this; further hits in it stay unmarked.
inline constexpr int kMaxMarkierteZeile = 1999;

// "<program folder>SearchResult.htm": where the marked copy of a page is written.
std::string HilfeErgebnisDatei();

// Copies `seite` line by line to `ergebnisDatei`; from the first line holding "<BODY" (any case)
// on, every occurrence of `suchtext` (case ignored) in the text outside tags and entities is
// wrapped in a green-backed span. True when at least one occurrence was marked; false, too, when
// the page cannot be read or the copy cannot be written.
bool SeiteMarkieren(const std::string& seite, const std::string& suchtext, const std::string& ergebnisDatei);

// The same marking of one piece of a page; `imTag` carries the state "inside a tag" from line to
// line. Returns the marked text and sets `gefunden` when it marked something.
std::string ZeileMarkieren(const std::string& zeile, const std::string& suchtext, bool& imTag, bool& gefunden);

// The title of a page for the hit list: the first text of its body longer than three characters
// (runs of a single character are passed over), with &quot; &amp; &lt; &gt; decoded. "" when the
// page has no such text or cannot be read.
std::string SeitenTitel(const std::string& datei);

struct HilfeTreffer {
  std::string titel;  // the page title, or the file name when the title is shorter than 4
  std::string datei;  // the file name in the help folder
};
// Every page (*.htm, any case, directly in `hilfeOrdner`; the result page never) that holds
// `suchtext`, in the order of the folder listing sorted by file name.
std::vector<HilfeTreffer> HilfeSuchen(const std::string& hilfeOrdner, const std::string& suchtext,
                                      const std::string& ergebnisDatei);

}  // namespace core
