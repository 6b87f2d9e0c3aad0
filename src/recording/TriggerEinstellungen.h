#pragma once
// The trigger settings of a signal window: how a recording starts (at once, at a date and time,
// only while the statement-list trigger holds) and stops (by hand, at a date and time, with a
// delay), the mnemonic set of the condition programs, the ten event rows (type, watched
// condition, text) and the result places of the conditions in the soft controller's memory.
//
// Stored in the window's Kurvenfenster.crv: [Trigger], [Condition], [ConditionSel] and
// [EventTypes]. The manage-signals dialog writes them at its close; the window and every
// recording preparation read them back.
#include <array>
#include <cstdint>
#include <string>

#include "Zeitstempel.h"

namespace aufzeichnung {

inline constexpr int kEreignisZeilen = 12;       // rows 11 and 12 exist but are never shown
inline constexpr int kSichtbareEreignisse = 10;  // rows 1..10 drive events
inline constexpr int kErgebnisSlots = 12;
inline constexpr int kTriggerSlot = 10;          // the result of the recording trigger FC11
inline constexpr std::size_t kEreignisTextLaenge = 299;

// Event type of a row.
enum Ereignistyp : std::uint8_t {
  EreignisKeins = 0,
  EreignisMeldung = 1,   // a line in the user-message list and an event mark
  EreignisSMS = 2,       // an SMS request
  EreignisSnapShot = 3,  // a snapshot of controller memory
  EreignisSMS2 = 4,      // stored by older files: an SMS as well (the dialog offers 0..3)
};

// Where a condition's result bit lies in the soft controller's memory, and the highest addresses
// its program uses. The place is kept as area and byte (not as a pointer), so that it stays valid
// whatever the soft controller does with its memory; it is resolved at each check.
struct BedingungsErgebnis {
  char bereich = 0;  // 'M' flags, 'A' output image, 0: no result
  std::uint32_t byte = 0;
  std::uint8_t bit = 0;
  std::uint8_t vorherZustand = 0;  // the bit at the last check (edge detection)
  std::uint32_t hoechsterEingang = 0;
  std::uint32_t hoechsterAusgang = 0;
  std::uint32_t hoechsterMerker = 0;
  std::uint32_t hoechsterTimer = 0;
  std::uint32_t hoechsterZaehler = 0;

  bool HatErgebnis() const { return bereich != 0; }
};

struct TriggerEinstellungen {
  // ---- Start and stop. The defaults are those of a window without [Trigger].
  std::uint8_t startTyp = 2;  // 2 at once, 1 at the start date and time, 0 neither
  bool startB = false;        // store only while the statement-list trigger holds
  core::DatumUhrzeit start{};
  std::uint8_t stopTyp = 2;  // 1 at the stop date and time, 2 by hand, 0 neither
  std::int32_t stopB = 0;    // stop condition number (marks FC n as used; never stops)
  core::DatumUhrzeit stopp{};
  std::uint32_t stopDelay = 0;  // seconds after the stop time
  // The stored delay does not fit in 32-bit milliseconds (or is negative); such settings are
  // refused before a recording (see StopDelayPruefen).
  bool stopDelayUngueltig = false;

  // ---- Conditions and events
  bool englischeSyntax = false;
  std::array<std::uint8_t, kEreignisZeilen> bedingungsWahl{};  // 0 none, k = FCk
  std::array<std::uint8_t, kEreignisZeilen> ereignisTyp{};     // Ereignistyp
  std::array<std::string, kEreignisZeilen> ereignisText{};
  // Slots 0..9: the result of event row 1..10's chosen condition; slot 10 the recording trigger
  // FC11. The highest addresses of slot i are those of condition i + 1 (slot 11: FC12).
  std::array<BedingungsErgebnis, kErgebnisSlots> ergebnisse{};
};

// ---- Reading ---------------------------------------------------------------------------------

// Reads [Trigger] over `t`: missing start and stop types give 2, a missing StartB off, StopB 0;
// missing dates, times and delay keep what `t` holds. Years are 2000 + the number of the file.
void TriggerSektionLesen(const std::string& crvPfad, TriggerEinstellungen& t);
// Reads AWLSyntax and, for rows 1..`zeilen`, [Condition], [ConditionSel], [EventTypes] Cn
// (missing: "" and 0).
void EreignisSektionenLesen(const std::string& crvPfad, TriggerEinstellungen& t,
                            int zeilen = kSichtbareEreignisse);
// Both of the above: what the window and the recording read. Always true.
bool TriggerEinstellungenLaden(const std::string& crvPfad, TriggerEinstellungen& t);

// ---- Texts of the dialog's fields ------------------------------------------------------------

// "dd.mm.yy" (year - 2000) and "hh:mm".
std::string DatumFeldText(const core::DatumUhrzeit& d);
std::string ZeitFeldText(const core::DatumUhrzeit& d);

// The delay as the dialog shows it: seconds, or minutes when above 60 and a whole multiple of 60.
struct StopDelayAnzeige {
  std::uint32_t zahl = 0;
  int einheit = 0;  // 0 seconds, 1 minutes
};
StopDelayAnzeige StopDelayFuerAnzeige(std::uint32_t sekunden);

// The largest delay in seconds whose milliseconds still fit in 32 bits.
inline constexpr std::uint32_t kMaxStopDelaySekunden = 0xFFFFFFFFu / 1000u;
// The delay of a typed text and unit (0 seconds, 1 minutes) in seconds; nothing when it is
// negative or its milliseconds would not fit in 32 bits.
bool StopDelaySekunden(const std::string& text, int einheit, std::uint32_t* sekunden);
// Shows the refusal of a delay that is too long (with the largest allowed value) and gives false
// when the settings carry one.
bool StopDelayPruefen(const TriggerEinstellungen& t);

// The values of [Trigger] as the dialog writes them.
struct TriggerFelder {
  int startTyp = 2;
  bool startB = false;
  std::string startDatum, startZeit;
  int stopTyp = 2;
  int stopB = -1;
  std::string stopDatum, stopZeit;
  std::string stopDelay;  // as typed
  int stopDelayEinheit = 0;
  bool englischeSyntax = false;
};
void TriggerSektionSchreiben(const std::string& crvPfad, const TriggerFelder& f);
// One event row n (1..12): text, and the two indexes when not negative.
void EreignisZeileSchreiben(const std::string& crvPfad, int n, const std::string& text, int bedingung,
                            int typ);

// The decimal number at the start of a text (blanks, sign, digits), saturating; 0 for none.
long long DezimalLesen(const std::string& text);

}  // namespace aufzeichnung
