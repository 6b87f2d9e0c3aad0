#pragma once
// The fake S7 server as the controller the recording's tests connect to.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../platform/FakeS7Server.h"

namespace aufzeichnungstest {

// One record of a system status list: `kopf`, then `text` padded with blanks (or zeros without a
// text) to `laenge` bytes.
inline std::vector<std::uint8_t> SzlSatz(std::initializer_list<std::uint8_t> kopf, std::size_t laenge,
                                         const char* text = nullptr) {
  std::vector<std::uint8_t> b(kopf);
  if (text) b.insert(b.end(), text, text + std::strlen(text));
  b.resize(laenge, text ? ' ' : 0);
  return b;
}

inline std::vector<std::uint8_t> SzlVerketten(std::initializer_list<std::vector<std::uint8_t>> teile) {
  std::vector<std::uint8_t> r;
  for (const auto& t : teile) r.insert(r.end(), t.begin(), t.end());
  return r;
}

// The system status lists the connection object reads at connect: a CPU 315-2 PN/DP, firmware
// V3.2.6, with 128 bytes of inputs and outputs, `merkerBytes` flag bytes and no timers; four PG and
// two OP connections reserved, `hoechstLast` as the maximum communication load.
inline void CpuListenAblegen(s7test::FakeS7Server& s, std::uint16_t merkerBytes, std::uint8_t hoechstLast) {
  using Bytes = std::vector<std::uint8_t>;
  const auto hi = static_cast<std::uint8_t>(merkerBytes >> 8);
  const auto lo = static_cast<std::uint8_t>(merkerBytes & 0xFF);
  s.SzlAblegen(0x0011, 0, 28,
               SzlVerketten({SzlSatz({0x00, 0x01}, 28, "6ES7 315-2EH14-0AB0"), SzlSatz({0x00, 0x06}, 28, "CPU 315-2 PN/DP"),
                             SzlVerketten({SzlSatz({0x00, 0x07}, 24), Bytes{'V', 3, 2, 6}})}));
  s.SzlAblegen(0x0014, 0, 8,
               SzlVerketten({SzlSatz({0, 1, 0, 0, 0, 128}, 8), SzlSatz({0, 2, 0, 0, 0, 128}, 8),
                             SzlSatz({0, 3, 0, 0, hi, lo}, 8), SzlSatz({0, 4, 0, 0, 0, 0}, 8),
                             SzlSatz({0, 5, 0, 0, 1, 0}, 8)}));
  s.SzlAblegen(0x0015, 0, 10,
               SzlVerketten({SzlSatz({0x08, 0, 0, 20, 0, 64}, 10), SzlSatz({0x0A, 0, 0x01, 0xFF, 0, 64}, 10),
                             SzlSatz({0x0C, 0, 0x02, 0x00, 0, 32}, 10)}));
  s.SzlAblegen(0x0000, 0, 2, Bytes{0x00, 0x11, 0x01, 0x32, 0x04, 0x24});
  Bytes r132(40, 0);
  r132[1] = 1;
  r132[3] = 4;
  r132[5] = 2;
  r132[19] = hoechstLast;
  s.SzlAblegen(0x0132, 1, 40, r132);
}

}  // namespace aufzeichnungstest
