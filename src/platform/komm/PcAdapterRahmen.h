#pragma once
// The frames of the serial PC adapter's link (libnodave's "MPI" protocol, the 3964R-like dialog
// of the RS-232 MPI adapters): the sender sends STX, the receiver answers DLE, the sender sends
// the frame's bytes with every DLE doubled, then DLE ETX and the block check (BCC), and the
// receiver answers DLE (taken) or NAK (to be sent again). The BCC is the XOR of every byte on the
// line from the frame's first byte through the ETX; a doubled DLE cancels out.
#include <cstdint>
#include <span>
#include <vector>

namespace platform::komm {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kNak = 0x15;

// The frame's bytes as they go on the line after the receiver's DLE.
std::vector<std::uint8_t> PcAdapterRahmen(std::span<const std::uint8_t> inhalt);

// Takes a frame byte by byte as it comes after our DLE.
class PcAdapterLeser {
 public:
  enum class Stand {
    Weiter,     // more bytes belong to the frame
    Fertig,     // the frame is complete and its BCC right: Inhalt() holds it
    Falsch,     // the frame ended with a wrong BCC, a DLE before another byte than DLE or ETX, or empty
  };
  Stand Byte(std::uint8_t b);
  // The frame's contents (doubled DLEs taken as one).
  const std::vector<std::uint8_t>& Inhalt() const { return inhalt_; }
  void Neu();

 private:
  enum class Z { Daten, NachDle, Bcc, Verwerfen, VerwerfenDle, VerwerfenBcc } z_ = Z::Daten;
  std::uint8_t bcc_ = 0;
  std::vector<std::uint8_t> inhalt_;
};

}  // namespace platform::komm
