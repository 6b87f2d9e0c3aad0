#pragma once
// The server loop of the emulated TCP adapters (NetLink, NetLink PRO): accepts clients on the
// listening socket, reads what they send and cuts it into the adapter's frames, drops a client
// whose frame stays incomplete too long or whose stream breaks, carries out the commands of
// standard input between rounds, and drops all clients on NEUSTART. While the adapter is silent
// (STUMM) it takes everything in and handles nothing. The adapter supplies its framing and what a
// frame does. What waits for a test controller runs on the connection's worker (Hintergrund):
// the loop picks up finished work each round, so one client's connect or PDU never holds up
// another client, nor the acknowledgements and time-outs of the adapter's other connections.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <string>
#include <vector>

#include "MpiBus.h"

namespace mpiemu {

// What every TCP client of an emulated adapter has; the adapter's client adds its own state.
struct TcpKunde {
  int fd = -1;
  Bytes ein;                  // received, not yet a whole frame
  Uhr::time_point teilSeit;   // since when `ein` has waited for the rest of its frame
  std::map<std::uint8_t, Verbindung> verbindungen;  // by the adapter's connection number
};

template <class Client>
class TcpEmulator {
 public:
  // `zeichen`: how long a frame may stay incomplete; `rahmenName`: the frame's name in the log.
  TcpEmulator(Uhr::duration zeichen, std::string rahmenName) : zeichen_(zeichen), rahmenName_(std::move(rahmenName)) {}
  virtual ~TcpEmulator() = default;

  void Laufen(int lauscher) {
    int neustarts = Zustand().neustarts;
    while (!ende) {
      if (Zustand().neustarts != neustarts) {
        neustarts = Zustand().neustarts;
        Melden("restart: all clients dropped");
        for (auto& c : clients_) ::close(c.fd);
        clients_.clear();
      }
      std::vector<pollfd> p = {{lauscher, POLLIN, 0}, {Wecker(), POLLIN, 0}};
      for (auto& c : clients_) p.push_back({c.fd, POLLIN, 0});
      if (::poll(p.data(), p.size(), 20) < 0 && errno != EINTR) return;
      if (p[0].revents & POLLIN) Annehmen(lauscher);
      std::size_t i = 2;
      for (auto c = clients_.begin(); c != clients_.end(); ++i) {
        bool offen = true;
        if (i < p.size() && (p[i].revents & (POLLIN | POLLHUP | POLLERR))) offen = Lesen(*c);
        if (offen && !c->ein.empty() && Uhr::now() - c->teilSeit > zeichen_) {
          Fehler(rahmenName_ + " incomplete for too long: " + Hex(c->ein));
          offen = false;
        }
        if (offen) Pruefen(*c);
        if (!offen) {
          ::close(c->fd);
          c = clients_.erase(c);
          Melden("client gone");
        } else {
          ++c;
        }
      }
      BefehleAusfuehren();
      // After the wake-up pipe was emptied: work that ends from here on wakes the next poll.
      for (auto c = clients_.begin(); c != clients_.end();) {
        // Work under way when the adapter fell silent ends as it would have before the command;
        // the frames held behind it count as taken in while silent, and are dropped.
        const auto bearbeiten = [&](const Bytes& rahmen) { return Zustand().stumm || Bearbeiten(*c, rahmen); };
        if (ArbeitAbholen(c->verbindungen, bearbeiten)) {
          ++c;
        } else {
          ::close(c->fd);
          c = clients_.erase(c);
          Melden("client gone");
        }
      }
    }
  }

 protected:
  // Takes the first whole frame off the front of `ein` into `rahmen`: 1 when one was taken, 0
  // when the frame is not whole yet, -1 when the stream cannot be framed (the client is dropped).
  virtual int Abtrennen(Bytes& ein, Bytes& rahmen) = 0;
  // Handles one frame of the client; false drops the client.
  virtual bool Bearbeiten(Client& c, const Bytes& rahmen) = 0;
  // Once a round for every client that stays.
  virtual void Pruefen(Client&) {}

  std::list<Client> clients_;

 private:
  void Annehmen(int lauscher) {
    const int fd = ::accept4(lauscher, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Each packet goes out when it is due, as from the adapter's own stack: with Nagle's algorithm
    // an answer written right behind an acknowledgement waited for the client's delayed ACK.
    const int eins = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
    clients_.emplace_back();
    clients_.back().fd = fd;
    Melden("client connected");
  }

  // Reads what came and handles every whole frame; false when the client is to be dropped.
  bool Lesen(Client& c) {
    std::uint8_t b[4096];
    const ssize_t n = ::recv(c.fd, b, sizeof b, 0);
    if (n <= 0) return false;
    if (Zustand().stumm) return true;
    if (c.ein.empty()) c.teilSeit = Uhr::now();
    c.ein.insert(c.ein.end(), b, b + n);
    for (;;) {
      Bytes rahmen;
      const int r = Abtrennen(c.ein, rahmen);
      if (r < 0) return false;
      if (r == 0) return true;
      c.teilSeit = Uhr::now();
      if (!Bearbeiten(c, rahmen)) return false;
    }
  }

  Uhr::duration zeichen_;
  std::string rahmenName_;
};

}  // namespace mpiemu
