#pragma once
// Time stamps of the program's own calendar. A stamp counts seconds in local time: day number x
// 86400 + seconds of the day, where 1 January 2000 is day 1. The calendar is part of every stored
// value file, message file and settings file: a year is a leap year exactly when it is NOT a
// multiple of 400 (2000 has 365 days, 2001..2399 have 366). Do not "correct" it to the Gregorian
// rule, or every stored stamp changes its meaning.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

using SekundenZeitstempel = std::uint32_t;

// Marks a pause in value files and "no time" in duration texts.
inline constexpr SekundenZeitstempel kKeinZeitstempel = 0xFFFFFFFFu;
inline constexpr std::uint32_t kSekundenProTag = 86400;

// A date and time handed around as one value.
struct DatumUhrzeit {
  std::uint8_t tag = 0;
  std::uint8_t monat = 0;
  std::uint16_t jahr = 0;  // four digits
  std::uint8_t stunde = 0;
  std::uint8_t minute = 0;
  std::uint8_t sekunde = 0;

  friend bool operator==(const DatumUhrzeit&, const DatumUhrzeit&) = default;
};

// The calendar of the program (see above).
bool IstSchaltjahr(int jahr);
// 28..31 for months 1..12, 0 for any other month number.
int TageImMonat(int monat, int jahr);
int TageImJahr(int jahr);

// Date and time to a stamp. No field is range-checked: a day, hour or minute beyond its usual
// range adds its count; the result wraps in 32 bits.
SekundenZeitstempel DatumZuSekunden(std::uint16_t tag, std::uint16_t monat, std::uint16_t jahr,
                                    std::uint16_t stunde, std::uint16_t minute, std::uint16_t sekunde);
SekundenZeitstempel DatumRecordZuSekunden(const DatumUhrzeit& d);
// The inverse. A stamp below 86400 gives day 0 of January 2000; no year below 2000 comes out.
void SekundenZuDatum(SekundenZeitstempel stamp, std::uint16_t& tag, std::uint16_t& monat, std::uint16_t& jahr,
                     std::uint16_t& stunde, std::uint16_t& minute, std::uint16_t& sekunde);
DatumUhrzeit SekundenZuDatumRecord(SekundenZeitstempel stamp);

// ---- Current time --------------------------------------------------------------------------

// One reading of the local clock: date and time plus its milliseconds (0..999).
struct LokaleZeit {
  DatumUhrzeit datum;
  std::uint16_t millisekunden = 0;
};

using UhrFunktion = std::function<LokaleZeit()>;

// Replaces the local clock (tests); an empty function restores the system clock.
void UhrSetzen(UhrFunktion uhr);
// Reads the clock in force once. The system clock gives the milliseconds of the same reading
// (0..999), so that samples taken less than 10 ms apart keep time stamps of their own.
LokaleZeit LokaleZeitLesen();
// The current local date and time as a stamp.
SekundenZeitstempel JetztInSekunden();
// The same, with the milliseconds of the same reading.
SekundenZeitstempel JetztInSekunden(std::uint16_t& millisekunden);

// The date and time the main window caches (refreshed by its 200 ms timer and by the read
// cycle). Safe to set and read from any thread. All fields are 0 until the first refresh.
void GecachtesDatumSetzen(const DatumUhrzeit& d);
DatumUhrzeit GecachtesDatum();

// True when the given minute (second 0) is not later than the cached date and time.
bool ZeitpunktErreicht(std::uint8_t tag, std::uint8_t monat, std::uint16_t jahr, std::uint8_t stunde,
                       std::uint8_t minute);

// ---- Durations -----------------------------------------------------------------------------

struct MillisekundenTeile {
  std::uint32_t tage = 0;
  std::uint32_t stunden = 0;
  std::uint32_t minuten = 0;
  std::uint32_t sekunden = 0;
  std::uint32_t millisekunden = 0;
};

void MillisekundenZerlegen(std::uint32_t ms, std::uint32_t& tage, std::uint32_t& stunden,
                           std::uint32_t& minuten, std::uint32_t& sekunden, std::uint32_t& millisekunden);
MillisekundenTeile MillisekundenZerlegen(std::uint32_t ms);

// A duration in milliseconds as text (language texts 1541..1545).
std::string DauerText(std::uint32_t ms);
// A duration in seconds as text (language texts 1552..1555) written into `text`;
// kKeinZeitstempel gives "-", and a duration of 0 leaves `text` as it is. Returns `text`.
std::string& SekundenZuDauerText(std::string& text, std::uint32_t sekunden);

// ---- Date and time text fields -------------------------------------------------------------

// Reads a number as atoi does: leading white space, an optional sign, decimal digits up to the
// first other character; 0 when there are none. Saturates instead of overflowing.
int AtoiLesen(std::string_view text);

// The number right after the n-th occurrence of `trennzeichen` (n = 0: the number at the start);
// 0 when the text has fewer occurrences. Numbers are read like atoi (blanks, sign, digits).
int ZahlNachTrennzeichen(std::string_view text, char trennzeichen, int n);
// dd.mm.yy: the year comes back as typed (the caller adds 2000).
int TagAusDatumText(std::string_view text);
int MonatAusDatumText(std::string_view text);
int JahrAusDatumText(std::string_view text);
// hh:mm
int StundeAusZeitText(std::string_view text);
int MinuteAusZeitText(std::string_view text);
// A time of day typed as hours, ':' and minutes: 0..23 and 0..59, no blank at the start or
// right after the colon.
bool UhrzeitPruefen(std::string_view text);

}  // namespace core
