#pragma once
// Background (comparison) signals without widgets: the background shift as the shift dialog
// reads and writes it, the lines of the marker legend, and the file work of the background
// commands (making a window's signals its background, copying another
// window's recording in as background, bringing the background to the front).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace signale {

// ---- Background shift ----------------------------------------------------------------------------
// The shift as the dialog shows it: its unsigned 32-bit decimal text (-1000 gives 4294966296).
std::string VerschiebungAlsText(std::int32_t ms);
// The dialog's text as a number: leading white space skipped, an optional sign, then digits up to
// the first other character, accumulated with 32-bit wrap-around; no digits give 0.
std::int32_t VerschiebungTextLesen(const std::string& text);

enum class VerschiebungsArt { Keine, Absolut, Relativ };
// The new shift after OK: the value for Keine and Absolut (the no-shift choice has the text "0"),
// the old shift plus the value (32-bit wrap-around) for Relativ.
std::int32_t VerschiebungBerechnen(VerschiebungsArt art, std::int32_t alt, const std::string& text);

// ---- Marker legend -------------------------------------------------------------------------------
struct LegendenZeile {
  int bild = 0;    // image index = mark value
  int textNr = 0;  // language text
  int y = 0;
};
// The legend's lines for an image list of `bildAnzahl` images: marks 1, 2, 4, 6, 7 only, from
// y 10 in steps of 20.
std::vector<LegendenZeile> LegendenZeilen(int bildAnzahl);

// ---- File work of the background commands ------------------------------------------------------
struct KurvenDateien {
  std::string ini;  // description file
  std::string gra;  // value file
};
// Signals to background: per signal its description file is copied (overwriting) and its value
// file moved into `hgOrdner` under the same names; stops at the first failure. The window's
// Flags.bin travels with the values. `schritt(i)` after each signal. False on failure.
bool KurvenInHintergrundVerschieben(const std::string& fensterOrdner,
                                    const std::vector<KurvenDateien>& kurven, const std::string& hgOrdner,
                                    const std::function<void(int)>& schritt);
// Another window's recording as background: for each base name whose value file exists in
// `quellOrdner`, the value file and the description file of the same base name ("INI") are
// copied into `hgOrdner`; so is the source window's Flags.bin. Returns the number of value files
// found; `fehler` is set (and the loop ends) when a copy fails.
int HintergrundAusFensterKopieren(const std::string& quellOrdner, const std::vector<std::string>& basisNamen,
                                  const std::string& hgOrdner, const std::function<void(int)>& schritt,
                                  bool& fehler);
// The ".INI" files of a folder, sorted by name.
std::vector<std::string> IniDateienIn(const std::string& ordner);
// The description files in `hgOrdner` of the signals named `basisNamen` (found without regard to
// case), in that order; names without one there are left out. Background signal i is drawn in
// the band of signal i and read out beside it, so they load in the window's order, as opening
// the window loads them.
std::vector<std::string> HintergrundIniDateien(const std::string& hgOrdner, const std::vector<std::string>& basisNamen);
// Background to front: every ".GRA" of `hgOrdner` replaces the file of that name in the window
// folder; stops at the first failure (files already moved stay). False on failure.
bool HintergrundNachVorneVerschieben(const std::string& fensterOrdner, const std::string& hgOrdner,
                                     const std::function<void(int)>& schritt);
// The number of ".GRA" files in a folder (the progress steps of the command above).
int GraDateienAnzahl(const std::string& ordner);
// The window a recording joins gets marks and ranges of that recording: Flags.bin is written
// anew with one mark per record of `ersteGra` (the first signal's value file) - taken from
// `mitgebrachteFlags` when that file has exactly that many, else the time-gap marks found in the
// value file - and bereiche.dat is removed, so that opening the first signal rebuilds the range
// table from its value file. False when Flags.bin could not be written.
bool FensterMarkenUndBereicheNeu(const std::string& fensterOrdner, const std::string& ersteGra,
                                 const std::string& mitgebrachteFlags);
// The time-gap marks of a value file: a record whose step from the record before exceeds
// 20 times the mean step of the last 50 records and 3000 ms marks itself and the record before
// (pause markers are skipped and left unmarked). One mark per record.
std::vector<std::uint16_t> LueckenMarkenErmitteln(const std::string& graPfad);

}  // namespace signale
