#pragma once
// The smallest and largest raw value of a value file's records, as a description file's Min and
// Max must hold them after a recording.
#include <algorithm>
#include <cstdint>
#include <string>

#include "GraDatei.h"

namespace aufzeichnungstest {

// False when the file holds no record or one cannot be read.
inline bool GraExtreme(const std::string& graPfad, std::uint32_t& mn, std::uint32_t& mx) {
  signale::GraLeser leser(graPfad);
  if (leser.SatzAnzahl() == 0) return false;
  mn = 0xFFFFFFFFu;
  mx = 0;
  for (std::uint32_t i = 0; i < leser.SatzAnzahl(); ++i) {
    signale::GraSatz satz{};
    if (!leser.SatzLesen(i, satz)) return false;
    mn = std::min(mn, satz.wert);
    mx = std::max(mx, satz.wert);
  }
  return true;
}

}  // namespace aufzeichnungstest
