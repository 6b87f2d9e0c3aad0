#pragma once
// The ring data block of the cycle-exact dynamic and offline recordings: its records
// (ZyklusgenauDatensatz), how much of the ring one read takes, the BCD time stamp, and the
// evaluation of one read's records against the reader's state. Pure functions: the read cycle
// fetches the bytes and stores what the evaluation hands back.
//
// A record: u16 counter, 8 bytes DATE_AND_TIME (BCD), then the packed values; all big-endian.
// Counter 1..0x7FFE in sequence; 0xFFFF a time stamp without values (every signal again with its
// last value; the read position stays); 0xFFFE trigger condition false; 0xFFFA and 0 invalid.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace aufzeichnung {

inline constexpr std::uint16_t kZaehlerNurZeit = 0xFFFF;
inline constexpr std::uint16_t kZaehlerTriggerFalsch = 0xFFFE;
inline constexpr std::uint16_t kZaehlerUngueltig = 0xFFFA;
inline constexpr std::uint16_t kZaehlerMax = 0x7FFE;
inline constexpr std::uint32_t kSatzKopf = 10;
inline constexpr std::uint32_t kRingLeseBytes = 150;  // one ring read transfers at most this
inline constexpr int kSchlechteSaetzeBisUeberspringen = 4;

// Where a signal's value lies in the value part of a record (assigned by the code generation).
struct SignalPlatz {
  std::uint16_t byteVersatz = 0;
  std::uint8_t bit = 0;
  std::uint16_t bitBreite = 8;  // 1, 8, 16 or 32
};

// The packed value size: the bytes of all signals that are not bits, plus one byte for every
// started group of 8 bit signals.
std::uint16_t PackGroesse(std::span<const std::uint16_t> bitBreiten);
// The record order that the generated controller code writes: window indexes of all 32-bit
// signals, then all 16-bit, then all 8-bit, then all bit signals, each group in window order
// (signals of another width are left out).
std::vector<int> SatzReihenfolge(std::span<const std::uint16_t> bitBreiten);
// Each signal's place in the value part (per window index): in record order every signal that is
// not a bit at the next byte, then the bits, 8 to a byte from bit 0.
std::vector<SignalPlatz> SatzPlaetze(std::span<const std::uint16_t> bitBreiten);

// The next ring read: whole records within 150 bytes, never across the ring's end; when none fits
// before the end any more, reading starts over at 0.
struct RingLesung {
  std::uint32_t position = 0;
  std::uint32_t anzahl = 0;  // records
};
RingLesung RingLeseplan(std::uint32_t position, std::uint32_t ringGroesse, std::uint32_t satzGroesse);

// The BCD DATE_AND_TIME of bytes 2..9 of a record: year 00-70 2000-2070, 71-99 1971-1999; the upper
// 12 bits of the last word are the ms. False when a digit is above 9.
bool BcdZeitDekodieren(const std::uint8_t* p, std::uint32_t& sekunden, std::uint16_t& ms);

// A signal's value out of the value part of a record.
std::uint32_t WertAusSatz(const std::uint8_t* werte, const SignalPlatz& platz);

// The reader's state (reset by each preparation).
struct RingZustand {
  std::uint16_t zaehler = 0;
  std::uint16_t vorigerZaehler = 0;
  std::int32_t position = 0;
  std::int32_t ueberlauf = 0;
  std::int32_t lesungen = 0;
  std::uint32_t vorigeZeitMs = 0;
  std::int32_t schlechteSaetze = 0;
  // Records the ring holds (0: unknown, as in the offline fetch, whose rings are never written
  // over). Set by the read cycle; it tells a controller that lapped the reader.
  std::uint32_t ringSaetze = 0;
  // The counter of the last record taken (not set back to 0 after 0x7FFE; 0: none yet).
  std::uint16_t letzterZaehler = 0;
  // The controller lapped the reader: its records are passed over, not stored, up to the place
  // where it writes next; there lies the oldest record it still holds, and storing goes on from it.
  bool suchen = false;
  std::uint16_t gesuchterZaehler = 0;  // the last record passed over while searching
};

// What the evaluation of one read asks the read cycle to do, in order.
struct RingAuswertung {
  // LueckenMarke: records the controller wrote over before they were read are lost; the last
  // sample stored before them is marked as a gap.
  enum class Art { Werte, Pause, UeberlaufMarke, LueckenMarke };
  struct Schritt {
    Art art = Art::Werte;
    std::uint32_t sekunden = 0;
    std::uint16_t ms = 0;
    std::vector<std::uint32_t> werte;  // per signal (Werte); empty for a time-only record
  };
  std::vector<Schritt> schritte;
  std::string status;            // "Value read ...", "Trigger==false...." or "Invalid value! ..."
  bool statusAnzeigen = false;   // also into the main window's pending status text
  bool bcdFehler = false;        // an invalid time stamp: stop code 2
};

// Evaluates the records of one read (`daten`, `anzahl` records of `satzGroesse` bytes, read at
// z.position) and advances the state. `letzteWerte` holds each signal's last value (for a
// time-only record) and is updated.
// Stored samples never go back in time, and no record is stored twice: a record older than the
// last one stored lies where the controller has not written yet, and is read again until it has.
// A controller that lapped the reader (its counter ahead by whole rings) wrote over records not
// yet read: they are counted in the overflow counter, the last sample before them is marked as a
// gap, and storing goes on from the oldest record the ring still holds.
RingAuswertung RingDatenAuswerten(RingZustand& z, std::span<const std::uint8_t> daten, std::uint32_t anzahl,
                                  std::uint32_t satzGroesse, std::span<const SignalPlatz> plaetze,
                                  std::vector<std::uint32_t>& letzteWerte);

// One data block of the cycle-exact permanent recording as uploaded: the 36-byte block header,
// two u32 and a byte that the storing does not use, the overflow flag, and from byte 10 the
// records. A record holds every signal in packing order as a bit stream: bit signals one after
// the other from bit 0 of the current byte (after 8 bits the next byte); bytes, words and double
// words big-endian at the next whole byte. With `byteAusrichten` a record that leaves bits open
// ends at the next byte. Record r (from 0) gets the base time plus (r + 1) x `msProSatz` ms
// (truncated). Records that would reach past the block's end are not taken.
inline constexpr std::uint32_t kBausteinKopf = 36;
struct PermanentBlock {
  bool ueberlauf = false;
  struct Satz {
    std::uint32_t sekunden = 0;
    std::uint16_t ms = 0;
    std::vector<std::uint32_t> werte;  // per signal
  };
  std::vector<Satz> saetze;
};
PermanentBlock PermanentBlockAuswerten(std::span<const std::uint8_t> block, std::span<const std::uint16_t> bitBreiten,
                                       std::uint32_t saetzeProBlock, bool byteAusrichten,
                                       std::uint32_t basisSekunden, std::uint16_t basisMs, double msProSatz);

}  // namespace aufzeichnung
