#pragma once
// The notes of a signal window are kept as a rich-text file (Kurvenfenster.rtf). The notes field
// holds plain text with paragraphs, so this is all the RTF the program reads and writes: text,
// paragraphs, tabs and any character (Windows-1252 as \'xx, others as \uN); fonts, colours,
// styles and pictures of a file written elsewhere are skipped when it is read.
#include <optional>
#include <string>

namespace aufzeichnung {

// An RTF document of `text` (UTF-8, lines separated by '\n'; a '\r' before '\n' is dropped).
// Every line ends with \par, so an empty last line survives the round trip.
std::string RtfSchreiben(const std::string& text);

// The plain text (UTF-8, lines separated by '\n') of an RTF document: paragraphs (\par) and line
// breaks (\line) become '\n', \tab a tab; \'xx is taken as Windows-1252, \uN as Unicode (with the
// \ucN replacement characters skipped); groups that are no text ({\fonttbl ...}, {\colortbl ...},
// {\* ...}, pictures and the like) and every unknown control word are skipped. The paragraph mark
// that ends the last paragraph adds no empty line. A text that does not begin with "{\rtf" is
// taken as a plain Windows-1252 text file.
std::string RtfLesen(const std::string& rtf);

// The notes file: written in one piece; false when it cannot be written.
bool RtfDateiSchreiben(const std::string& pfad, const std::string& text);
// Nothing when the file does not exist or cannot be read.
std::optional<std::string> RtfDateiLesen(const std::string& pfad);

}  // namespace aufzeichnung
