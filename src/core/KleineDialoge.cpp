#include "KleineDialoge.h"

#include <cstdio>

extern "C" char* U_strcpyBisToken(char* ziel, const char* quelle, char d1, char d2, char d3, char d4,
                                  char d5) {
  const char trenner[5] = {d1, d2, d3, d4, d5};
  char* z = ziel;
  for (const char* q = quelle; *q != '\0'; ++q) {
    bool stopp = false;
    for (char t : trenner) stopp = stopp || (t != '\0' && *q == t);
    if (stopp) break;
    *z++ = *q;
  }
  *z = '\0';
  return ziel;
}

namespace core {

std::string StrcpyBisToken(const std::string& quelle, char d1, char d2, char d3, char d4, char d5) {
  std::string ziel(quelle.size() + 1, '\0');
  U_strcpyBisToken(ziel.data(), quelle.c_str(), d1, d2, d3, d4, d5);
  ziel.resize(std::char_traits<char>::length(ziel.c_str()));
  return ziel;
}

std::string FortschrittProzentText(int position, int minimum, int maximum) {
  if (maximum == 0 || maximum == minimum) return "";
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%2.0f%%",
                static_cast<double>(position) / static_cast<double>(maximum - minimum) * 100.0);
  return puffer;
}

}  // namespace core
