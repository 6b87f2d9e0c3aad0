#include "TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Abbruch.h"

namespace platform::s7 {

namespace {

using Uhr = std::chrono::steady_clock;

// poll() on one socket until it is ready, the deadline runs out or the calling thread's work is
// asked to give up (which counts as a time-out). Same results as poll().
int Warten(pollfd& p, const Frist& frist) {
  for (;;) {
    const int rest = frist.Rest();
    const int n = ::poll(&p, 1, std::min(rest, platform::kAbbruchScheibeMs));
    if (n != 0) return n;
    if (rest <= platform::kAbbruchScheibeMs || platform::AbbruchAngefordert()) return 0;
  }
}

}  // namespace

Frist::Frist(int ms) : ende(Uhr::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)) {}

int Frist::Rest() const {
  const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - Uhr::now()).count();
  if (rest <= 0) return 0;
  return rest > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(rest);
}

bool Ipv4Lesen(const std::string& text, std::uint32_t& adresseNetz) {
  std::uint32_t teile[4] = {};
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (int t = 0; t < 4; ++t) {
    if (t > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    int ziffern = 0;
    std::uint32_t wert = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && ziffern < 4) {
      wert = wert * 10 + static_cast<std::uint32_t>(text[i] - '0');
      ++i;
      ++ziffern;
    }
    if (ziffern == 0 || ziffern > 3 || wert > 255) return false;
    teile[t] = wert;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  adresseNetz = htonl(teile[0] << 24 | teile[1] << 16 | teile[2] << 8 | teile[3]);
  return true;
}

TcpSocket::TcpSocket() : ein_(kPuffer) {}

TcpSocket::~TcpSocket() { Schliessen(); }

void TcpSocket::Schliessen() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  anfang_ = ende_ = 0;
}

Ergebnis TcpSocket::Verbinden(const std::string& ip, std::uint16_t port, int timeoutMs) {
  Schliessen();
  std::uint32_t adresse = 0;
  if (!Ipv4Lesen(ip, adresse) || port == 0) return Schlecht(Fehler::kParameter);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Schlecht(Fehler::kVerbindungsaufbau);
  const int eins = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
  sockaddr_in ziel{};
  ziel.sin_family = AF_INET;
  ziel.sin_port = htons(port);
  ziel.sin_addr.s_addr = adresse;
  const Frist frist(timeoutMs);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel) != 0) {
    if (errno != EINPROGRESS) {
      ::close(fd);
      return Schlecht(Fehler::kVerbindungsaufbau);
    }
    pollfd p{fd, POLLOUT, 0};
    int n = 0;
    do {
      n = Warten(p, frist);
    } while (n < 0 && errno == EINTR);
    if (n == 0) {
      ::close(fd);
      return Schlecht(Fehler::kZeitueberschreitung);
    }
    int fehler = 0;
    socklen_t len = sizeof fehler;
    if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &fehler, &len) != 0 || fehler != 0) {
      ::close(fd);
      return Schlecht(Fehler::kVerbindungsaufbau);
    }
  }
  fd_ = fd;
  return Gut();
}

Ergebnis TcpSocket::Senden(std::span<const std::uint8_t> bytes, const Frist& frist) {
  if (fd_ < 0) return Schlecht(Fehler::kNichtVerbunden);
  std::size_t gesendet = 0;
  while (gesendet < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + gesendet, bytes.size() - gesendet, MSG_NOSIGNAL);
    if (n > 0) {
      gesendet += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      const int r = Warten(p, frist);
      if (r == 0) return Schlecht(Fehler::kZeitueberschreitung);
      if (r < 0 && errno != EINTR) return Schlecht(Fehler::kVerbindungGeschlossen);
      continue;
    }
    return Schlecht(Fehler::kVerbindungGeschlossen);
  }
  return Gut();
}

Ergebnis TcpSocket::Fuellen(std::size_t n, const Frist& frist) {
  if (fd_ < 0) return Schlecht(Fehler::kNichtVerbunden);
  if (n > kPuffer / 2) return Schlecht(Fehler::kProtokoll);
  if (ende_ - anfang_ >= n) return Gut();
  if (anfang_ + n > ein_.size()) {  // move what is left to the front
    std::memmove(ein_.data(), ein_.data() + anfang_, ende_ - anfang_);
    ende_ -= anfang_;
    anfang_ = 0;
  }
  // Wait first, then read: an answer is never there the moment its request has left.
  while (ende_ - anfang_ < n) {
    pollfd p{fd_, POLLIN, 0};
    const int w = Warten(p, frist);
    if (w == 0) return Schlecht(Fehler::kZeitueberschreitung);
    if (w < 0) {
      if (errno == EINTR) continue;
      return Schlecht(Fehler::kVerbindungGeschlossen);
    }
    const ssize_t r = ::recv(fd_, ein_.data() + ende_, ein_.size() - ende_, 0);
    if (r > 0) {
      ende_ += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) return Schlecht(Fehler::kVerbindungGeschlossen);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return Schlecht(Fehler::kVerbindungGeschlossen);
  }
  return Gut();
}

void TcpSocket::Verbrauchen(std::size_t n) {
  anfang_ += std::min(n, ende_ - anfang_);
  if (anfang_ == ende_) anfang_ = ende_ = 0;
}

}  // namespace platform::s7
