#pragma once
// S7 over ISO-on-TCP (RFC 1006): TPKT and COTP around each S7 PDU on a TCP connection, by
// default to port 102. The connect sends the COTP connection request with the local TSAP 0x0100
// and the remote TSAP of connection type, rack and slot and checks the confirm.
#include <memory>
#include <string>
#include <vector>

#include "S7Strecke.h"
#include "TcpSocket.h"

namespace platform::s7 {

class IsoTcpStrecke final : public S7Strecke {
 public:
  Ergebnis Verbinden(const std::string& ip, std::uint16_t port, int rack, int slot, std::uint8_t typ,
                     int timeoutMs);
  Ergebnis Senden(std::span<const std::uint8_t> pdu, int timeoutMs) override;
  Ergebnis Empfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) override;
  void Schliessen() override;
  bool Offen() const override { return socket_.Offen(); }

 private:
  Ergebnis RahmenLesen(const Frist& frist, std::span<const std::uint8_t>& rahmen);

  TcpSocket socket_;
  std::vector<std::uint8_t> aus_;
  std::vector<std::uint8_t> rahmen_;     // the frame read last
  std::vector<std::uint8_t> pduPuffer_;  // reassembled PDU of several COTP fragments
};

}  // namespace platform::s7
