#pragma once
// Serial ports: which device a COM number stands for, and a small port interface that the modem
// dialogue, the S5 link and the serial MPI adapter talk through (a POSIX terminal device behind
// it; tests may put their own in its place).
//
// The port is a plain file descriptor in non-blocking mode with termios settings; every wait is a
// poll() with a time-out, so the port works from any thread (std::thread included) and no call
// waits longer than it was told.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The global settings file's section that maps COM numbers to devices: key "COM<n>", value the
// device path (for example COM3=/dev/ttyUSB0). A missing or empty key means "/dev/ttyS<n - 1>".
inline constexpr const char* kSeriellSektion = "SerialPorts";
// The device path of COM port `com` (1 = first port).
std::string SeriellerPortPfad(std::uint32_t com);
// The device of COM port `com` when the settings name none: /dev/ttyS<com - 1>.
std::string SeriellerStandardPfad(std::uint32_t com);
// Maps COM port `com` to the device `pfad` in the settings; a path that is empty or the default
// device removes the key. Every user of the COM number (the serial MPI adapter, the S5 link, the
// SMS modem) opens that device from its next open on. False when the settings file could not be
// written.
bool SeriellenPortZuordnen(std::uint32_t com, const std::string& pfad);
// True when `pfad` names a character device that is there (links followed).
bool SeriellesGeraetVorhanden(const std::string& pfad);
// The serial devices in the device folder `ordner` (the system's is "/dev"), as full paths: USB
// converters (ttyUSB<n>, then ttyACM<n>), the links of serial/by-id (names that stay with the
// converter whatever number it gets), then the built-in ports ttyS<n>; each kind by its number.
// Empty when the folder cannot be read.
std::vector<std::string> SerielleGeraeteSuchen(const std::string& ordner);

enum class Paritaet { Keine, Ungerade, Gerade };

// The line settings of a port. No flow control (neither RTS/CTS nor XON/XOFF).
struct SeriellEinstellungen {
  std::uint32_t baud = 9600;  // a rate the system knows (50 ... 4000000)
  int datenBits = 8;          // 5 ... 8
  Paritaet paritaet = Paritaet::Keine;
  int stopBits = 1;           // 1 or 2
};

// One serial port, used by one thread at a time.
class SeriellerPort {
 public:
  virtual ~SeriellerPort() = default;
  // Opens the device for reading and writing, not shared, with the given settings; both
  // directions are purged. With parity, a byte that arrives with a parity error is dropped. False
  // when it is open already, cannot be opened or does not take the settings.
  virtual bool Oeffnen(const std::string& pfad, const SeriellEinstellungen& einstellungen) = 0;
  virtual bool Offen() const = 0;
  virtual void Schliessen() = 0;
  // Writes the bytes and waits until they are out (at most 2 s); false on failure.
  virtual bool Schreiben(const std::uint8_t* daten, std::size_t anzahl) = 0;
  // Reads up to `anzahl` bytes into `ziel`, waiting at most `ms` in all: returns as soon as all
  // came, the time is up, `abbruch` (may be null) is set, or the device is gone. The flag is
  // looked at between the bytes and between the slices of the wait (at most 20 ms each), so a
  // set flag ends the read within one slice. Returns the number of bytes read.
  virtual std::size_t Lesen(std::uint8_t* ziel, std::size_t anzahl, std::uint32_t ms,
                            const std::atomic<bool>* abbruch = nullptr) = 0;
  // Drops what was received and not read yet.
  virtual void EingangLeeren() = 0;

  // 8 data bits, no parity, one stop bit at `baud`.
  bool Oeffnen(const std::string& pfad, std::uint32_t baud) {
    SeriellEinstellungen e;
    e.baud = baud;
    return Oeffnen(pfad, e);
  }
  // Waits at most `ms` for one byte; false when none came (or `abbruch` was set).
  bool ByteLesen(std::uint8_t& byte, std::uint32_t ms, const std::atomic<bool>* abbruch = nullptr) {
    return Lesen(&byte, 1, ms, abbruch) == 1;
  }
};

// The port over the system's terminal device. Any thread may create, use and destroy it (one at a
// time).
std::unique_ptr<SeriellerPort> SeriellerPortAnlegen();

}  // namespace platform
