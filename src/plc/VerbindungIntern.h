#pragma once
// Small pieces the sources of this library share: the communication log line, printf-style text,
// the hourglass scope, and the seams of the connection object (VerbindungClass.cpp) that its
// services (VerbindungDienste.cpp) reach through. Not for use outside src/plc.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Oberflaeche.h"
#include "Protokoll.h"
#include "Verbindungen.h"

namespace plc {

namespace intern {

inline void Komu(const std::string& zeile) { core::KomuProtokoll(zeile); }

// printf-style text of at most 599 characters.
inline std::string Format(const char* f, auto... a) {
  char b[600];
  std::snprintf(b, sizeof b, f, a...);
  return b;
}

// The hourglass for the length of a scope.
struct Sanduhr {
  Sanduhr() { core::SanduhrAn(); }
  ~Sanduhr() { core::SanduhrAus(); }
  Sanduhr(const Sanduhr&) = delete;
  Sanduhr& operator=(const Sanduhr&) = delete;
};

}  // namespace intern

namespace dienste {
// The password prompt set with PasswortAbfrageSetzen (empty when none is).
std::function<bool(VerbindungsDaten&)> PasswortAbfrage();
// Waits `ms` milliseconds through the connection object's wait seam.
void Warten(std::uint32_t ms);
}  // namespace dienste

}  // namespace plc
