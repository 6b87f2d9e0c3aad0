#include "DemoProgramm.h"

namespace platform::simulator {

std::uint8_t DemoProgramm::ZaehlerByte(std::uint64_t t) {
  return static_cast<std::uint8_t>((t / 100) & 0xFF);
}

bool DemoProgramm::BlinkBit(std::uint64_t t) { return ((t / 1000) & 1) != 0; }

std::uint16_t DemoProgramm::RampenWort(std::uint64_t t) {
  return static_cast<std::uint16_t>((t % 10000) * 27648 / 10000);
}

std::uint8_t DemoProgramm::Lauflicht(std::uint64_t t) {
  return static_cast<std::uint8_t>(1u << ((t / 500) % 8));
}

std::uint16_t DemoProgramm::DreieckWort(std::uint64_t t) {
  std::uint64_t phase = t % 20000;
  return static_cast<std::uint16_t>(phase < 10000 ? phase / 10 : (20000 - phase) / 10);
}

void DemoProgramm::Ausfuehren(SteuerungsKern& kern, std::uint64_t t) {
  std::uint8_t* m = kern.MerkerZeiger();
  std::size_t mGroesse = kern.Groesse(Bereich::Merker);
  if (mGroesse > DemoAdressen::kZaehlerByte) m[DemoAdressen::kZaehlerByte] = ZaehlerByte(t);
  if (mGroesse > DemoAdressen::kBlinkByte) {
    std::uint8_t& b = m[DemoAdressen::kBlinkByte];
    b = static_cast<std::uint8_t>((b & ~1u) | (BlinkBit(t) ? 1u : 0u));
  }
  if (mGroesse >= DemoAdressen::kRampenWort + 2) {
    std::uint16_t w = RampenWort(t);
    m[DemoAdressen::kRampenWort] = static_cast<std::uint8_t>(w >> 8);
    m[DemoAdressen::kRampenWort + 1] = static_cast<std::uint8_t>(w);
  }
  if (mGroesse >= DemoAdressen::kZyklusDWort + 4) {
    auto z = static_cast<std::uint32_t>(kern.Zyklen());
    for (int i = 0; i < 4; ++i) {
      m[DemoAdressen::kZyklusDWort + i] = static_cast<std::uint8_t>(z >> (24 - 8 * i));
    }
  }
  std::uint8_t licht = Lauflicht(t);
  kern.Schreiben(Bereich::Ausgaenge, 0, DemoAdressen::kLauflichtByte, 1, &licht);
  std::uint16_t dreieck = DreieckWort(t);
  std::uint8_t wort[2] = {static_cast<std::uint8_t>(dreieck >> 8), static_cast<std::uint8_t>(dreieck)};
  kern.Schreiben(Bereich::Datenbaustein, DemoAdressen::kDreieckDb, DemoAdressen::kDreieckWort, 2, wort);
}

}  // namespace platform::simulator
