#include "SoftSpsAnbindung.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "TriggerSoftSps.h"

namespace programm {

namespace {

// Index of the block-size value that the connection does not keep (value 8 of the list).
constexpr std::size_t kNichtBehaltenerWert = 7;

}  // namespace

bool SoftSpsAGInfoLesen(plc::AGInfo& info) {
  if (!aufzeichnung::KelvoS7AG_Gebunden()) return false;
  std::array<char, 200> name{};
  std::uint32_t arbeitsspeicher = 0;
  // Input, output and flag bytes, timers, counters, local data, five block sizes, peripheral
  // input and output bytes.
  std::array<std::uint16_t, 13> w{};
  aufzeichnung::KelvoS7AG_GetAGInfoDaten(name.data(), &arbeitsspeicher, &w[0], &w[1], &w[2], &w[3], &w[4],
                                         &w[5], &w[6], &w[7], &w[8], &w[9], &w[10], &w[11], &w[12]);
  name.back() = '\0';
  info.eingangsBytes = w[0];
  info.ausgangsBytes = w[1];
  info.merkerBytes = w[2];
  info.zeiten = w[3];
  info.zaehler = w[4];
  for (std::size_t k = 0; k < 5; ++k) {
    const std::size_t ziel = 5 + k;
    if (ziel != kNichtBehaltenerWert && w[6 + k] != 0) info.bausteinWerte[ziel] = w[6 + k];
  }
  const std::uint16_t peripherie = std::min(w[11], w[12]);
  info.peripherieGrenze = peripherie == 0 ? 0 : static_cast<std::uint16_t>(peripherie - 1);
  std::string text = name.data();
  text.erase(text.find_last_not_of(' ') + 1);
  info.modulText = text;
  return true;
}

bool SoftSpsBinden() {
  if (!aufzeichnung::KelvoS7AG_DLLLaden()) return false;
  plc::SimulatorAGInfoQuelleSetzen(SoftSpsAGInfoLesen);
  return true;
}

void SoftSpsFreigeben() {
  plc::SimulatorAGInfoQuelleSetzen(nullptr);
  aufzeichnung::KelvoS7AG_DLLFreigeben();
}

}  // namespace programm
