#pragma once
// Small pieces the sources of the signal window's logic share (Kurvenfenster.cpp,
// KurvenfensterDatei.cpp, KurvenfensterZeit.cpp): comparing and changing file names. Not for use
// outside src/signals.
#include <cctype>
#include <cstddef>
#include <string>

namespace signale::intern {

inline bool TextGleichOhneFall(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

inline std::string OhneEndung(const std::string& name) {
  std::size_t p = name.rfind('.');
  return p == std::string::npos ? name : name.substr(0, p);
}

inline std::string EndungErsetzen(const std::string& pfad, const char* endung) {
  std::size_t schraeg = pfad.rfind('/');
  std::size_t punkt = pfad.rfind('.');
  if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg)) return pfad + endung;
  return pfad.substr(0, punkt) + endung;
}

}  // namespace signale::intern
