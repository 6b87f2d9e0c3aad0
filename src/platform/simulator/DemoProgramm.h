#pragma once
// The program that runs in the simulated controller when nothing else drives its memory, so that
// a recording over a simulator connection sees values change. Every value is a function of the
// controller's RUN time, so the picture depends only on the clock the caller supplies.
//
// Addresses written (nothing else is touched):
//   MB0        counts up by one every 100 ms (wraps at 256)
//   M1.0       toggles every second (1 in odd seconds)
//   MW2        ramp 0..27648 (the analog full-scale value) once every 10 s
//   MD4        the controller's cycle counter (low 32 bits)
//   QB0        running light: one bit moves on every 500 ms (Q0.0 .. Q0.7)
//   DB1.DBW0   triangle 0..1000..0 over 20 s (steps of 10 ms); written only when DB1 exists
#include <cstdint>

#include "SteuerungsKern.h"

namespace platform::simulator {

struct DemoAdressen {
  static constexpr std::uint32_t kZaehlerByte = 0;    // MB0
  static constexpr std::uint32_t kBlinkByte = 1;      // M1.0
  static constexpr std::uint32_t kRampenWort = 2;     // MW2
  static constexpr std::uint32_t kZyklusDWort = 4;    // MD4
  static constexpr std::uint32_t kLauflichtByte = 0;  // QB0
  static constexpr std::uint16_t kDreieckDb = 1;      // DB1.DBW0
  static constexpr std::uint32_t kDreieckWort = 0;
};

class DemoProgramm {
 public:
  // Writes the demo values for `laufzeitMs` milliseconds of RUN time into the controller.
  static void Ausfuehren(SteuerungsKern& kern, std::uint64_t laufzeitMs);

  // The values themselves, for tests and documentation.
  static std::uint8_t ZaehlerByte(std::uint64_t laufzeitMs);
  static bool BlinkBit(std::uint64_t laufzeitMs);
  static std::uint16_t RampenWort(std::uint64_t laufzeitMs);
  static std::uint8_t Lauflicht(std::uint64_t laufzeitMs);
  static std::uint16_t DreieckWort(std::uint64_t laufzeitMs);
};

}  // namespace platform::simulator
