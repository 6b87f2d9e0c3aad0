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

}  // namespace platform
