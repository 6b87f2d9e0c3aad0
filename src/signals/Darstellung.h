#pragma once
// The process-wide display colours and the preferences that new signals take, as the colours
// dialog and the preferences dialog edit them. The values live in core::Globals(); the global
// settings file loads them at start and stores them at exit.
#include <array>
#include <cstdint>
#include <string_view>

#include "Einstellungen.h"

namespace signale {

// The colours in the colour dialog's order: window, signal background, grid, time cursor,
// difference cursor, comparison signal.
inline constexpr std::size_t kDarstellungsFarben = 6;
using FarbListe = std::array<std::uint32_t, kDarstellungsFarben>;

struct FarbEintrag {
  int textNr;                                           // the entry's name
  std::uint32_t core::GlobaleEinstellungen::*variable;  // the colour it sets
};
const std::array<FarbEintrag, kDarstellungsFarben>& FarbTabelle();

// The values of the dialog's "Default" button.
inline constexpr FarbListe kStandardFarben = {0x00FFFFFF, 0x00897F3E, 0x0096963E,
                                              0x000000FF, 0x00FF0000, 0x0000FFFF};

FarbListe FarbenLesen(const core::GlobaleEinstellungen& g);
void FarbenSchreiben(core::GlobaleEinstellungen& g, const FarbListe& farben);

// A line width typed in the preferences: the number when the whole text is one from 1 to 10
// (blanks around it allowed), else 1.
int LinienStaerkeAusText(std::string_view text);

struct Vorlieben {
  bool klein = false;
  std::uint32_t farbe = 0;
  int linienStaerke = 2;
  bool messpunkte = true;
};
Vorlieben VorliebenLesen(const core::GlobaleEinstellungen& g);
// Stores the preferences; the colour also becomes the colour of the next new signal.
void VorliebenSchreiben(core::GlobaleEinstellungen& g, const Vorlieben& v);

}  // namespace signale
