#pragma once
// The rules of the manage-signals dialog that need no widgets: the recording-mode line, the texts
// of the signal list, the notes file and the page the dialog reopens on.
#include <string>

namespace signale {
class GraphClass;
}

namespace aufzeichnung {

// Pages of the manage-signals dialog in their fixed order; the index is what the window's
// settings file keeps in [Sonst] DlgKurvenVerwalten.
enum KurvenVerwaltenSeite : int {
  SeiteSignale = 0,
  SeiteEvents = 1,
  SeiteBedingung = 2,
  SeiteTrigger = 3,
  SeiteSnapShot = 4,
  SeiteSnapShotAuswerten = 5,
  SeiteNotizen = 6,
  kKurvenVerwaltenSeiten = 7,
};

// The help page of a page ("" for an index outside the pages).
const char* KurvenVerwaltenHilfeSeite(int seite);

// The line over the dialog from [RECORDING] Modus of the window's file, read as text (at most 50
// characters): empty when the key is missing or empty (the line is hidden), else text 1663, three
// blanks and the mode's name (texts 1666, 1664, 1665 for modes 0, 1, 2, "Offline-Aufzeichnung"
// for 3, nothing for any other value).
std::string AufzeichnungsModusZeile(const std::string& modusWert);
std::string AufzeichnungsModusZeileLesen(const std::string& crvPfad);

// Column 0 of the signal list: the operand, "DB<n>.<operand>" for an operand beginning with D,
// "(<copy>)" appended from the second copy on.
std::string SignalListenOperand(const signale::GraphClass& k);

// A text typed into the symbol, unit or description column, cut to the 254 characters those
// fields hold (never inside a character).
std::string SignalFeldBegrenzen(const std::string& text);

// The notes file: the window's settings file with the extension "rtf".
std::string NotizenPfad(const std::string& crvPfad);

// [Sonst] DlgKurvenVerwalten of the window's file: the page index, or -1 when it is missing or
// names no page.
int LetzteSeiteLesen(const std::string& crvPfad);
void LetzteSeiteSchreiben(const std::string& crvPfad, int seite);

}  // namespace aufzeichnung
