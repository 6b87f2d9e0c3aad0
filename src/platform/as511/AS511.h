#pragma once
// The S5 back end: an S5 controller on the AS511 programming interface of a serial port. One S5
// link at a time; the process-wide state below is guarded by a lock of its own (the GUI thread
// connects, the communication thread runs the status job).
//
// The wire protocol is ours: the AS511 framing at 9600 baud, 8 data bits, even parity, one stop
// bit. Every job of the programming device starts with STX, the controller answers DLE ACK,
// sends its own STX for the answer, the data (DLE doubled) and DLE ETX, which the programming
// device acknowledges with DLE ACK. Every length and count the controller sends is checked.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The device of COM port `com`: the global settings' COM mapping (Seriell.h) unless the function
// below says otherwise.
std::string AS511_PortPfad(std::uint32_t com);
// Maps COM numbers to device paths (tests: the pseudo-terminal); empty restores the default.
void AS511_PortPfadSetzen(std::function<std::string(std::uint32_t)> pfad);
// The time to wait for each byte of an answer, in milliseconds (1000 unless set).
void AS511_ZeitlimitSetzen(int ms);
// The wait before the second attempt to open the port (1000 ms; tests record it).
void AS511_WartenSetzen(std::function<void(std::uint32_t ms)> warten);

// The controller's system data (68 bytes) as words. Base addresses: +8 input image (outputs at
// +0x80 from it), +16 flags, +20 timers, +24 counters; +44..+56 the block counts DB, SB, PB, FB,
// OB, FX, DX; +60 the CPU variant.
struct AS511Systemdaten {
  std::array<std::uint8_t, 68> bytes{};
  std::uint16_t Wort(std::size_t offset) const {
    return offset + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]) : 0;
  }
  void WortSetzen(std::size_t offset, std::uint16_t w) {
    bytes[offset] = static_cast<std::uint8_t>(w >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(w);
  }
};
AS511Systemdaten AS511_AGParameter();
int AS511_Wortgroesse();       // 1 or 2; 0 while not connected
bool AS511_Paragraphen();      // addresses are 16-byte paragraphs
bool AS511_Adresseinheit2();   // timer and counter numbers count double
bool AS511_Verbunden();
bool AS511_StatusJobLaeuft();

// Opens the port at 9600 baud (a second attempt after 1000 ms), reads the system data, the three
// address flags and the word size. With word size 1 and more than 256 PBs every block count is
// halved. True when the link is up.
bool iAS511_bVerbindungHerstellen(std::uint32_t com);
// Ends a running status job and closes the port.
bool iAS511_bVerbindungAbbauen();
// Starts the status job with a request list of `bytes` bytes (code and address words,
// big-endian). False for an empty, odd or over-long list.
bool iAS511_bStatusVarStarten(const std::uint16_t* liste, std::uint16_t bytes);
// One answer of the status job into the 50-byte buffer (filled with 0xAB first). An answer longer
// than the buffer is refused, never written past it. *flag: the controller's status flag.
inline constexpr std::size_t kAS511StatusPuffer = 50;
bool iAS511_bStatusVarLesen(std::uint8_t puffer[kAS511StatusPuffer], bool* flag);
void iAS511_StatusVarBeenden();
// The start address of a data block (0 on failure), plus `wortOffset` words.
std::uint32_t iAS511_DBAnfangsAdresse(std::uint16_t db, std::uint16_t wortOffset);
// RUN: with word size 2 bit 6 of byte 2 clear, else bit 7 of byte 0 clear.
bool iAS511_bBetriebszustand(bool* run);
// Switches the back end's trace (lines in the communication protocol).
void AS511_TraceSchalten(bool an);

// What the stack texts and the block naming need to know of the connected CPU.
struct AS511CpuArt {
  int wortgroesse = 2;
  bool paragraphen = false;
  bool einheit2 = false;
  std::uint16_t variante = 0;  // word +60 of the system data
};
AS511CpuArt AS511_CpuArt();

// The block list of one block type (1 DB, 2 SB, 4 PB, 5 FX, 8 FB, 12 DX, 16 OB): the start
// address of block k at liste[k] (0 = no such block), 0xFFFF after the last entry. A list of more
// than 1023 entries, or an answer of odd length, is refused and leaves the list empty.
inline constexpr std::size_t kAS511ListenLaenge = 1024;
bool iAS511_bBausteinListeLesen(std::uint8_t typ, std::array<std::uint16_t, kAS511ListenLaenge>& liste,
                                std::uint16_t* anzahl);
// Ends a running status job, then reads the system status, the interrupt stack and the block
// stack into the given buffers (the rest of each is zero). *uLaenge and *bLaenge get the bytes
// received. An answer longer than its buffer fails the read. True when all three were read.
bool iAS511_bStacksLesen(std::span<std::uint8_t> uStack, int* uLaenge, std::span<std::uint8_t> status,
                         std::span<std::uint8_t> bStack, int* bLaenge);

}  // namespace platform
