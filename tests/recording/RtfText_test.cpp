// The notes file's RTF: what we write reads back unchanged, what other writers produce (font and
// colour tables, ignorable groups, Windows-1252 escapes, Unicode with replacement characters)
// reads as its plain text, and broken input ends without harm.
#include "RtfText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;

TEST(RtfText, RoundTripKeepsTextAndLines) {
  const char* const faelle[] = {
      "",
      "one line",
      "two\nlines",
      "ends with an empty line\n",
      "\n\nstarts with two empty lines",
      " leading and trailing blanks ",
      "back\\slash, {braces} and \\par as text",
      "tab\tbetween",
      "Umlaute \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F, Euro \xE2\x82\xAC, quotes \xE2\x80\x9E\xE2\x80\x9C",
      "\xC3\xA4"
      "1 digits right after an escape: \\1 {2}",
      "Greek \xCE\xA9\xCE\xB1, Cyrillic \xD0\x96, CJK \xE4\xB8\xAD",
      "outside the basic plane \xF0\x9F\x98\x80 and on",
      "Windows line ends\r\nare\r\nplain ones",
  };
  for (const char* f : faelle) {
    std::string erwartet = f;
    for (std::size_t i; (i = erwartet.find('\r')) != std::string::npos;) erwartet.erase(i, 1);
    const std::string rtf = RtfSchreiben(f);
    EXPECT_EQ(RtfLesen(rtf), erwartet) << rtf;
    EXPECT_TRUE(
        std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "RTF is 7-bit: " << rtf;
  }
}

TEST(RtfText, WriterEscapes) {
  const struct {
    const char* text;
    const char* enthalten;
  } faelle[] = {
      {"a\\b", "a\\\\b\\par"},
      {"{x}", "\\{x\\}\\par"},
      {"\xC3\xA4", "\\'e4\\par"},
      {"\xE2\x82\xAC", "\\'80\\par"},
      {"\xCE\xA9", "\\u937?\\par"},
      {"\xEF\xBF\xBD", "\\u-3?\\par"},
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?\\par"},
      {"x\ty", "x\\tab y\\par"},
      {"a\nb", "a\\par\r\nb\\par"},
  };
  for (const auto& f : faelle) {
    const std::string rtf = RtfSchreiben(f.text);
    EXPECT_NE(rtf.find(f.enthalten), std::string::npos) << f.enthalten << " in " << rtf;
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << rtf;
  }
}

TEST(RtfText, ReadsWhatOtherWritersProduce) {
  const struct {
    const char* name;
    const char* rtf;
    const char* text;
  } faelle[] = {
      {"RichEditDocument",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
       "{\\f1\\fswiss MS Sans Serif;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
       "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 Erste "
       "Zeile\\par\r\n"
       "Zweite {\\b fett} Zeile mit \\'e4\\'f6\\'fc\\par\r\n}\r\n",
       "Erste Zeile\nZweite fett Zeile mit \xC3\xA4\xC3\xB6\xC3\xBC"},
      {"UnicodeWithReplacement", "{\\rtf1\\uc1 Euro \\u8364?, Omega \\u937\\'3f!}",
       "Euro \xE2\x82\xAC, Omega \xCE\xA9!"},
      {"UnicodeTwoReplacements", "{\\rtf1\\uc2 A\\u937\\'4f\\'4dB}",
       "A\xCE\xA9"
       "B"},
      {"UnicodeNoReplacement", "{\\rtf1\\uc0 \\u937 x}", "\xCE\xA9x"},
      {"ReplacementCountEndsWithGroup", "{\\rtf1{\\uc3 \\u937 a}bc}",
       "\xCE\xA9"
       "bc"},
      {"NegativeUnicodeAndSurrogates", "{\\rtf1\\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
      {"LoneSurrogate", "{\\rtf1 a\\u-10179?b}",
       "a\xEF\xBF\xBD"
       "b"},
      {"EscapedSymbols", "{\\rtf1 \\\\ \\{ \\} \\~x\\-y\\_z}", "\\ { } \xC2\xA0xy-z"},
      {"LineTabAndQuotes", "{\\rtf1 a\\line b\\tab c \\ldblquote q\\rdblquote  \\emdash}",
       "a\nb\tc \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94"},
      {"IgnorableAndKnownDestinations",
       "{\\rtf1{\\*\\unknowngroup {nested} text}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}"
       "{\\pict\\wmetafile8 0123abcd}visible}",
       "visible"},
      {"UnknownWordsAndParametersSkipped", "{\\rtf1\\foo\\bar-12\\baz99 x\\qux y}", "xy"},
      {"BackslashLineEndIsAParagraph", "{\\rtf1 a\\\nb}", "a\nb"},
      {"BinaryDataSkipped", "{\\rtf1 a{\\*\\blob\\bin4 }{\\}}b}", "ab"},
      {"RawHighBytesAreWindows1252", "{\\rtf1 \xE4\x80}", "\xC3\xA4\xE2\x82\xAC"},
      {"LeadingWhitespace", "  \r\n{\\rtf1 x}", "x"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(RtfLesen(f.rtf), f.text) << f.name;
  }
}

TEST(RtfText, PlainTextFileIsTakenAsWindows1252) {
  EXPECT_EQ(RtfLesen("Notiz \xE4\r\nzweite\rdritte\nvierte"), "Notiz \xC3\xA4\nzweite\ndritte\nvierte");
}

TEST(RtfText, BrokenInputEndsWithoutHarm) {
  const struct {
    const char* rtf;
    const char* text;
  } faelle[] = {
      {"{\\rtf1 abc", "abc"},                   // group never closed
      {"{\\rtf1 a}}}b}", "ab"},                 // more closing than opening braces
      {"{\\rtf1 a\\'4", "a"},                   // escape cut off
      {"{\\rtf1 a\\'zz b}", "azz b"},           // escape without hex digits
      {"{\\rtf1 a\\", "a"},                     // lone backslash at the end
      {"{\\rtf1 a\\u}", "a"},                   // \u without a number
      {"{\\rtf1 a\\u99999999999999?b}", "ab"},  // \u out of range: no character
      {"{\\rtf1 a\\bin999999999 b}", "a"},      // binary longer than the text
      {"{\\rtf1 a\\bin-5 b}", "ab"},
  };
  for (const auto& f : faelle) EXPECT_EQ(RtfLesen(f.rtf), f.text) << f.rtf;
  // Deep nesting.
  std::string tief = "{\\rtf1 ";
  for (int i = 0; i < 100000; ++i) tief += '{';
  tief += "x";
  EXPECT_EQ(RtfLesen(tief), "x");
}

TEST(RtfText, FileRoundTrip) {
  testhilfe::TestUmgebung u(false);
  const std::string pfad = u.Pfad("Kurvenfenster.rtf");
  EXPECT_FALSE(RtfDateiLesen(pfad).has_value());
  ASSERT_TRUE(RtfDateiSchreiben(pfad, "Notes\n\xC3\xA4 line two"));
  EXPECT_EQ(RtfDateiLesen(pfad), std::optional<std::string>("Notes\n\xC3\xA4 line two"));
  EXPECT_NE(testhilfe::DateiLesen(pfad).find("\\'e4 line two\\par"), std::string::npos);
  EXPECT_FALSE(RtfDateiSchreiben(u.Pfad("missing folder/x.rtf"), "x"));
}

}  // namespace
