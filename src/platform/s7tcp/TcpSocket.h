#pragma once
// One non-blocking TCP connection with deadlines: what the links over TCP (ISO-on-TCP, the
// NetLink adapters) share. Every wait is a poll() bounded by its deadline; the calling thread's
// abort request (platform::AbbruchAngefordert) ends a wait within kAbbruchScheibeMs as a time-out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "S7Protokoll.h"

namespace platform::s7 {

// A point in time by which a step must be done.
struct Frist {
  std::chrono::steady_clock::time_point ende;
  explicit Frist(int ms);
  // Milliseconds left, at least 0.
  int Rest() const;
};

// "192.168.000.010" and "10.0.0.1": four decimal parts 0..255, blanks around allowed. False for
// anything else. The address is returned in network order.
bool Ipv4Lesen(const std::string& text, std::uint32_t& adresseNetz);

class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to ip:port within timeoutMs (kParameter for a bad address, kVerbindungsaufbau when
  // refused, kZeitueberschreitung when nothing answered). An open socket is closed first.
  Ergebnis Verbinden(const std::string& ip, std::uint16_t port, int timeoutMs);
  void Schliessen();
  bool Offen() const { return fd_ >= 0; }

  // Hands all bytes to the socket by the deadline.
  Ergebnis Senden(std::span<const std::uint8_t> bytes, const Frist& frist);
  // Makes at least n received bytes available at Vorne() (n at most kPuffer).
  Ergebnis Fuellen(std::size_t n, const Frist& frist);
  const std::uint8_t* Vorne() const { return ein_.data() + anfang_; }
  std::size_t Vorhanden() const { return ende_ - anfang_; }
  // Drops n bytes from the front (after Fuellen(n)).
  void Verbrauchen(std::size_t n);

  static constexpr std::size_t kPuffer = 2 * 65536;

 private:
  int fd_ = -1;
  std::vector<std::uint8_t> ein_;  // received bytes [anfang_, ende_)
  std::size_t anfang_ = 0;
  std::size_t ende_ = 0;
};

}  // namespace platform::s7
