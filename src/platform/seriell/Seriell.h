#pragma once
// Serial ports: which device a COM number stands for, and a small port interface that the modem
// dialogue talks through (QSerialPort behind it; tests may put their own in its place).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The global settings file's section that maps COM numbers to devices: key "COM<n>", value the
// device path (for example COM3=/dev/ttyUSB0). A missing or empty key means "/dev/ttyS<n - 1>".
inline constexpr const char* kSeriellSektion = "SerialPorts";
// The device path of COM port `com` (1 = first port).
std::string SeriellerPortPfad(std::uint32_t com);

// One serial port, used by one thread at a time.
class SeriellerPort {
 public:
  virtual ~SeriellerPort() = default;
  // Opens the device for reading and writing, not shared, with `baud`, 8 data bits, no parity,
  // one stop bit and no flow control; both directions are purged. False when it is open already
  // or cannot be opened.
  virtual bool Oeffnen(const std::string& pfad, std::uint32_t baud) = 0;
  virtual bool Offen() const = 0;
  virtual void Schliessen() = 0;
  // Writes the bytes and waits until they are out (at most 2 s); false on failure.
  virtual bool Schreiben(const std::uint8_t* daten, std::size_t anzahl) = 0;
  // Waits at most `ms` for one byte; false when none came.
  virtual bool ByteLesen(std::uint8_t& byte, std::uint32_t ms) = 0;
};

// The port over QSerialPort. Create, use and destroy it on one thread.
std::unique_ptr<SeriellerPort> SeriellerPortAnlegen();

}  // namespace platform
