#pragma once
// Records of an offline recording's ring data blocks as the controller's program writes them, for
// a window of two word signals: a 10-byte head (counter, BCD time) and the two words.
#include <cstdint>
#include <vector>

namespace aufzeichnungstest {

// 14-byte records; a ring of 40 records.
inline constexpr std::uint32_t kSatz = 14;
inline constexpr std::uint32_t kRingBytes = 40 * kSatz;

// Record `n`: counter n, time 2026-03-15 10:mm:ss (mm:ss from n seconds), values 10n and 10n + 1.
inline std::vector<std::uint8_t> Datensatz(std::uint16_t n) {
  auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
  const std::uint16_t a = static_cast<std::uint16_t>(10 * n), b = static_cast<std::uint16_t>(10 * n + 1);
  return {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0x26, 0x03, 0x15, 0x10,
          bcd(n / 60), bcd(n % 60), 0x00, 0x03,
          static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b >> 8),
          static_cast<std::uint8_t>(b)};
}

}  // namespace aufzeichnungstest
