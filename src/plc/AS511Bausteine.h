#pragma once
// The block address lists of the connected S5 controller and what is built on them: naming an
// address by the block that holds it, and the texts of the interrupt stack, the control bits of
// the system status and the block stack that a stack dump writes when the controller stops.
//
// The lists are process-wide (one S5 link at a time) and locked; the naming and text functions
// exist twice: taking lists and CPU kind as values (pure, for tests and callers that hold a copy)
// and taking the current ones of the back end.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "AS511.h"

namespace plc {

// Block types of the S5 back end.
inline constexpr std::uint8_t kS5DB = 1, kS5SB = 2, kS5PB = 4, kS5FX = 5, kS5FB = 8, kS5DX = 12, kS5OB = 16;

// "DB%d", "SB%d", "PB%d", "FX%d", "FB%d", "DX%d", "OB%d"; "" for type 0 (and unknown types).
std::string AS511_BausteinName(std::uint8_t typ, std::uint16_t nummer);

// Seven lists of block start addresses (index = block number, 0 = none, 0xFFFF after the last
// entry) in the order DB, OB, PB, FB, FX, DX, SB, with the block counts of the system data.
struct AS511BausteinAdressen {
  enum Liste { DB, OB, PB, FB, FX, DX, SB, kListen };
  std::array<std::array<std::uint16_t, platform::kAS511ListenLaenge>, kListen> listen{};
  std::array<std::uint16_t, kListen> anzahl{};
  static std::uint8_t Typ(int liste);
};
AS511BausteinAdressen AS511_BausteinAdressen();
// Puts lists in place (the read below does; tests set their own).
void AS511_BausteinAdressenSetzen(const AS511BausteinAdressen& a);

// Where the block-list read shows what it does (the main window's message field). Empty: nowhere.
void AS511StatusTextSetzen(std::function<void(const std::string&)> anzeige);

// Reads the block lists of DB, SB, PB, FB and OB, and of FX and DX when the controller has any,
// after ending a running status job; the first failure stops. With a file, the seven lists are
// appended to it (2048 bytes each, little-endian words, order DB, SB, PB, FB, OB, FX, DX). True
// when every list was read (and written).
bool AS511_BausteinListenLesen(const std::string* datei);

// The block holding `adresse` (a byte address; the lists count paragraphs in paragraph mode):
// over the lists DB, OB, PB, SB, FB, DX, FX with a nonzero count, the highest start not above it
// (ties keep the earlier list; block 0 never counts). False below every start.
bool AS511_BausteinZuAdresse(const AS511BausteinAdressen& a, const platform::AS511CpuArt& cpu,
                             std::uint32_t adresse, std::uint8_t* typ, std::uint16_t* nummer);
bool AS511_BausteinZuAdresse(std::uint32_t adresse, std::uint8_t* typ, std::uint16_t* nummer);
// The block that starts exactly at `adresse`, searched in the order DB, OB, PB, SB, FB, DX, FX.
bool AS511_BausteinStartSuchen(const AS511BausteinAdressen& a, const platform::AS511CpuArt& cpu,
                               std::uint32_t adresse, std::uint8_t* typ, std::uint16_t* nummer);
bool AS511_BausteinStartSuchen(std::uint32_t adresse, std::uint8_t* typ, std::uint16_t* nummer);

// One decoded entry of the interrupt stack.
struct AS511UStack {
  char layout = 'A';                  // 'A' 24-byte, 'B' 54-byte, 'C' 72-byte entries
  std::array<std::uint8_t, 72> eintrag{};
  std::string baustein;               // the block of the step address, "?" when unknown
  std::string datenbaustein;          // the block of the DB register, "?" ("-" in layout C)
  std::uint32_t schritt = 0;          // step address
  std::uint32_t versatz = 0;          // offset of the step in its block
  bool einheit2 = false;
  std::uint16_t W(std::size_t k) const {
    return k + 1 < eintrag.size() ? static_cast<std::uint16_t>(eintrag[k] << 8 | eintrag[k + 1]) : 0;
  }
};
// Decodes the entry of depth `tiefe` (from 1). Nothing when the stack is too short for it.
std::optional<AS511UStack> AS511_UStackAuswerten(std::span<const std::uint8_t> uStack, int tiefe,
                                                 const AS511BausteinAdressen& a, const platform::AS511CpuArt& cpu);
std::optional<AS511UStack> AS511_UStackAuswerten(std::span<const std::uint8_t> uStack, int tiefe = 1);
// Appends the interrupt-stack text of a decoded entry.
void AS511_UStackText(const AS511UStack& u, std::string& text);
// Appends the control bits of the system status; returns the stop bit.
bool AS511_SteuerbitsText(std::span<const std::uint8_t> status, const platform::AS511CpuArt& cpu, std::string& text);
bool AS511_SteuerbitsText(std::span<const std::uint8_t> status, std::string& text);
// Appends the block-stack text (nothing for fewer than 4 bytes).
void AS511_BStackText(std::span<const std::uint8_t> bStack, const AS511BausteinAdressen& a,
                      const platform::AS511CpuArt& cpu, std::string& text);
void AS511_BStackText(std::span<const std::uint8_t> bStack, std::string& text);

}  // namespace plc
