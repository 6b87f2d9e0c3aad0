#pragma once
// Windows-1252 <-> UTF-8. Files that the program keeps in Windows-1252 (settings files,
// language files, message files) are converted here at the edge; in memory every text is UTF-8.
#include <string>
#include <string_view>

namespace platform {

std::string Cp1252ZuUtf8(std::string_view text);
// Characters that Windows-1252 cannot hold become '?'. Invalid UTF-8 bytes are taken as
// Windows-1252 bytes of their own, so that a text read from an old file survives a round trip.
std::string Utf8ZuCp1252(std::string_view text);

// Decodes the UTF-8 character at text[i]; returns its length in bytes, 0 when the bytes there are
// no valid UTF-8 (overlong forms and surrogates included).
std::size_t Utf8Lesen(std::string_view text, std::size_t i, char32_t& c);
// Appends the UTF-8 form of c.
void Utf8Schreiben(std::string& out, char32_t c);

}  // namespace platform
