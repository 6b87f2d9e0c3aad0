#pragma once
// A link that carries S7 PDUs to one controller: ISO-on-TCP, or an MPI adapter (serial PC
// adapter, NetLink, NetLink PRO) with the station's connection opened. The S7 client builds and
// checks the PDUs and drives any link through this interface, so that no link writes an S7
// service of its own. A link is used by one thread at a time.
#include <cstdint>
#include <span>

#include "S7Protokoll.h"

namespace platform::s7 {

class S7Strecke {
 public:
  virtual ~S7Strecke() = default;
  // Hands one S7 PDU to the link within timeoutMs.
  virtual Ergebnis Senden(std::span<const std::uint8_t> pdu, int timeoutMs) = 0;
  // Receives the next S7 PDU within timeoutMs; the span lives until the next call on the link.
  virtual Ergebnis Empfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) = 0;
  // Closes the link (the controller's connection and whatever carries it only for it).
  virtual void Schliessen() = 0;
  virtual bool Offen() const = 0;
  // The largest PDU the link carries; the setup communication asks for no more.
  virtual int PduGrenze() const { return kStandardPdu; }
};

}  // namespace platform::s7
