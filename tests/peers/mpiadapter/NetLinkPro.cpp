// An emulated NetLink PRO adapter (MPI over TCP, standard port 7777) in front of the test
// controller: a test peer, not part of the program. It listens on a loopback port, speaks the
// NetLink PRO framing as libnodave describes it (nodave.c, daveProtoNLpro) and forwards the S7
// PDUs for the controller's bus address over ISO-on-TCP to a test controller (zantro_teststeuerung).
//
//   zantro_netlinkpro --port P [--lauschen 0] [--adresse 2] [--adresse2 A --port2 P2]
//                     [--stationen 5,9] [--passive ""] [--pdu 240] [--busrate 2] [--zeichen-ms 500]
//
// --port is the test controller's ISO-on-TCP port, --adresse its bus address; --adresse2/--port2
// put a second test controller on the bus; --stationen and --passive are stations that only show
// in the list of reachable partners; --pdu the largest PDU the bus carries (a setup-communication
// answer is limited to it); --busrate the bus rate code the adapter's bus runs at (the bus
// parameters of the client must name it, or the adapter hears nobody); --zeichen-ms how long a
// frame may stay incomplete. Prints "READY <port>" once it listens (--lauschen 0: a free port).
// Ends on SIGTERM, SIGINT or when standard input closes.
//
// Standard input takes one command a line, each answered on standard output with "OK <line>" or
// "NICHT <line>" (unknown, or not in this protocol): STUMM (take everything in, answer nothing),
// WIEDER (answer again), WEG <address> / DA <address> (a station leaves / comes back to the bus;
// the connections to it are lost), NEUSTART (the adapter forgets everything and drops its TCP
// clients), FEHLER? (answered with "FEHLER <n>", the number of protocol errors of the client so
// far). The NetLink PRO frames carry no acknowledgements and no checksum, so ACK-VERLIEREN,
// DLE-VERLIEREN and PRUEFSUMME-FALSCH are answered with NICHT.
//
// Framing (libnodave): every frame is a big-endian 16-bit length and that many bytes.
//   01 03 02 <20 bytes>   bus parameters (local address at [16], rate code at [15], highest
//                          address at [17]); answered with 01 03 20 "V00.83".
//   01 07 02              list of reachable partners; answered with 133 bytes: 01 07 20 00 00 00,
//                          one byte per address 0..125 (0x30 active, 0x00 passive, 0x10 nobody),
//                          00.
//   01 04 02              the client leaves the adapter; answered with 01 04 20.
//   02                    (one byte, STX) answered with one byte DLE (10).
//   04 8a 8l 0D 00 cc E0 04 00 80 00 02 00 02 01 00 01 00   connect to address a (l = local
//                          address or 0, cc the client's connection number); answered with
//                          04 8a 8l 0C cc nn D0 <the same 11 bytes>, nn the adapter's number.
//                          An address where no controller answers gets no answer. Routed
//                          (04 00 80 00 02 01 <11+n> 01 00 06 <n> 02 <subnet> <target> <type>
//                          <rack/slot>, libnodave's later _daveConnectPLCNLpro), the station at a
//                          passes the connection on to the controller at the target's MPI
//                          address; the answer carries the request's bytes after D0.
//   04 8a 8l 0C nn cc 05 07   second connect step; answered with 04 8a 8l 0C cc nn 05 01.
//   14 8a 8l 0C nn cc <PDU>   an S7 PDU; answered with 14 8a 8l 0C cc nn <answer PDU>.
//   04 8a 8l 0C nn cc 80      disconnect; answered with 04 8a 8l 0C cc nn 80.
// In the frames on a connection, nn at [4] is the adapter's connection number (given at [5] of
// the connect answer) and cc at [5] the client's own (from [5] of the connect request).
// libnodave's _daveSendWithPrefixNLpro and _daveSendWithPrefix2NLpro write them from
// connectionNumber2 (the connect answer's [5]) and connectionNumber (0x14 for its first
// connection) over the 14 14 their prefixes start with. A frame whose pair is not one this
// adapter gave is refused. The adapter numbers its connections from 05 on, so a client that
// sent the initial 14 14 or the two numbers swapped is refused on its first connection.
// Everything else, and everything out of order, is logged ("FEHLER: ...") and not answered.
#include <iostream>

#include "TcpEmulator.h"

namespace {

using namespace mpiemu;

constexpr std::uint8_t kStx = 0x02, kDle = 0x10;
const Bytes kVersion = {'V', '0', '0', '.', '8', '3'};

struct Client : TcpKunde {
  bool busParameter = false;
  bool busOk = false;
  int lokal = 0;
  int hsa = 126;
};

class NetLinkPro final : public TcpEmulator<Client> {
 public:
  explicit NetLinkPro(int zeichenMs) : TcpEmulator(std::chrono::milliseconds(zeichenMs), "frame") {}

 private:
  // A big-endian 16-bit length and that many bytes; a length of 0 or above 1024 breaks the stream.
  int Abtrennen(Bytes& ein, Bytes& nutz) override {
    if (ein.size() < 2) return 0;
    const std::size_t laenge = static_cast<std::size_t>(ein[0]) << 8 | ein[1];
    if (laenge == 0 || laenge > 1024) {
      Fehler("frame length " + std::to_string(laenge) + " out of range");
      return -1;
    }
    if (ein.size() < 2 + laenge) return 0;
    nutz.assign(ein.begin() + 2, ein.begin() + 2 + static_cast<long>(laenge));
    ein.erase(ein.begin(), ein.begin() + 2 + static_cast<long>(laenge));
    return 1;
  }

  bool Senden(Client& c, const Bytes& nutz) {
    Bytes r = {static_cast<std::uint8_t>(nutz.size() >> 8), static_cast<std::uint8_t>(nutz.size())};
    r.insert(r.end(), nutz.begin(), nutz.end());
    return AllesSchreiben(c.fd, r);
  }

  bool Bearbeiten(Client& c, const Bytes& f) override {
    if (f.size() == 1) {
      if (f[0] != kStx) {
        Fehler("single byte frame " + Hex2(f[0]) + " is no STX");
        return true;
      }
      return Senden(c, {kDle});
    }
    if (f[0] == 0x01) return Adapterbefehl(c, f);
    if (f[0] == 0x04 || f[0] == 0x14) return Verbindungsnachricht(c, f);
    Fehler("unknown frame: " + Hex(f));
    return true;
  }

  bool Adapterbefehl(Client& c, const Bytes& f) {
    if (f.size() < 3 || f[2] != 0x02) {
      Fehler("adapter command without 02 at [2]: " + Hex(f));
      return true;
    }
    switch (f[1]) {
      case 0x03: {
        if (f.size() != 23) {
          Fehler("bus parameters of " + std::to_string(f.size()) + " bytes, 23 wanted");
          return true;
        }
        const int lokal = f[16], rate = f[15], hsa = f[17];
        if (lokal > 126 || hsa < 1 || hsa > 126 || lokal > hsa || rate > 6) {
          Fehler("bus parameters out of range: local " + std::to_string(lokal) + ", highest " +
                 std::to_string(hsa) + ", rate " + std::to_string(rate));
          return true;
        }
        c.busParameter = true;
        c.lokal = lokal;
        c.hsa = hsa;
        c.busOk = rate == DerBus().busRate && !DerBus().Anwesend(lokal);
        if (rate != DerBus().busRate) {
          Melden("bus runs at " + RateName(DerBus().busRate) + ", client set " + RateName(rate) + ": nobody heard");
        } else if (!c.busOk) {
          Melden("local address " + std::to_string(lokal) + " is taken on the bus: adapter stays off the bus");
        } else {
          Melden("bus parameters: local address " + std::to_string(lokal) + ", highest " + std::to_string(hsa));
        }
        Bytes a = {0x01, 0x03, 0x20};
        a.insert(a.end(), kVersion.begin(), kVersion.end());
        return Senden(c, a);
      }
      case 0x0D: {
        Bytes a = {0x01, 0x0D, 0x20};
        a.insert(a.end(), kVersion.begin(), kVersion.end());
        return Senden(c, a);
      }
      case 0x07: {
        if (f.size() != 3) {
          Fehler("partner list request of " + std::to_string(f.size()) + " bytes");
          return true;
        }
        if (!c.busParameter) {
          Fehler("partner list asked before the bus parameters");
          return true;
        }
        Bytes a = {0x01, 0x07, 0x20, 0x00, 0x00, 0x00};
        if (c.busOk) {
          const auto l = DerBus().Liste(c.lokal, c.hsa, 0x30, 0x00, 0x10);
          a.insert(a.end(), l.begin(), l.end());
        } else {
          a.resize(a.size() + 126, 0x10);
          if (c.lokal <= 125) a[6 + static_cast<std::size_t>(c.lokal)] = 0x30;
        }
        a.push_back(0x00);
        return Senden(c, a);
      }
      case 0x04:
        c.busParameter = false;
        c.verbindungen.clear();
        return Senden(c, {0x01, 0x04, 0x20});
      default:
        Fehler("unknown adapter command: " + Hex(f));
        return true;
    }
  }

  Verbindung* Finden(Client& c, const Bytes& f) {
    const auto v = c.verbindungen.find(f[4]);
    if (v == c.verbindungen.end()) {
      Fehler("no connection " + Hex2(f[4]) + ": " + Hex(f));
      return nullptr;
    }
    if (v->second.clientNr != f[5] || v->second.adresse != (f[1] & 0x7F)) {
      Fehler("connection " + Hex2(f[4]) + " belongs to client number " + Hex2(v->second.clientNr) +
             " and address " + std::to_string(v->second.adresse) + ": " + Hex(f));
      return nullptr;
    }
    return &v->second;
  }

  Bytes Kopf(const Client& c, std::uint8_t erstes, const Verbindung& v) const {
    return {erstes, static_cast<std::uint8_t>(0x80 | v.adresse), static_cast<std::uint8_t>(0x80 | c.lokal), 0x0C,
            v.clientNr, v.eigeneNr};
  }

  bool Verbindungsnachricht(Client& c, const Bytes& f) {
    if (f.size() < 7 || !(f[1] & 0x80) || !(f[2] & 0x80)) {
      Fehler("connection frame without its header: " + Hex(f));
      return true;
    }
    if (!c.busParameter) {
      Fehler("connection frame before the bus parameters: " + Hex(f));
      return true;
    }
    if ((f[2] & 0x7F) != 0 && (f[2] & 0x7F) != c.lokal) {
      Fehler("frame names local address " + std::to_string(f[2] & 0x7F) + ", the adapter has " +
             std::to_string(c.lokal));
      return true;
    }
    const int adresse = f[1] & 0x7F;
    if (f[0] == 0x14) {
      if (f[3] != 0x0C) {
        Fehler("data frame with " + Hex2(f[3]) + " at [3]");
        return true;
      }
      Verbindung* v = Finden(c, f);
      if (!v || v->Zurueckstellen(f)) return true;
      if (!v->bereit) {
        Fehler("data before the second connect step");
        return true;
      }
      // The controller's answer comes back to the main loop; the connection's next frames wait.
      const auto danach = [this, &c, nn = v->eigeneNr](bool gut, const Bytes& antwort) {
        return Beantworten(c, nn, gut, antwort);
      };
      if (!WeiterleitenImHintergrund(*v, Bytes(f.begin() + 6, f.end()), danach) && !v->iso->Offen()) {
        c.verbindungen.erase(v->eigeneNr);
      }
      return true;
    }
    if (f[6] == 0xE0) {
      const Bytes teil(f.begin() + 7, f.end());
      int ziel = -1;
      if (f[3] != 0x0D || f[4] != 0x00 || !VerbindungsAnfrageLesen(teil, &ziel)) {
        Fehler("connect request not as documented: " + Hex(f));
        return true;
      }
      if (!c.busOk) {
        Melden("no controller answers at address " + std::to_string(adresse));
        return true;
      }
      const std::uint16_t port = DerBus().VerbindungsPort(adresse, ziel);
      if (port == 0) return true;
      Verbindung v;
      v.adresse = adresse;
      v.clientNr = f[5];
      v.eigeneNr = FreieNummer(naechste_, c.verbindungen);
      Bytes a = Kopf(c, 0x04, v);
      a.push_back(0xD0);
      a.insert(a.end(), teil.begin(), teil.end());
      const std::uint8_t nr = v.eigeneNr;
      // The number is taken while the controller is asked; no answer when it refuses.
      auto& neu = c.verbindungen.emplace(nr, std::move(v)).first->second;
      VerbindenImHintergrund(neu, port, [this, &c, nr, adresse, a](bool gut) {
        if (!gut) {
          c.verbindungen.erase(nr);
          return true;
        }
        Melden("connected to address " + std::to_string(adresse) + " as " + Hex2(nr));
        return Senden(c, a);
      });
      return true;
    }
    if (f[3] != 0x0C) {
      Fehler("connection frame with " + Hex2(f[3]) + " at [3]: " + Hex(f));
      return true;
    }
    if (f[6] == 0x05) {
      if (f.size() != 8 || f[7] != 0x07) {
        Fehler("second connect step is 05 07: " + Hex(f));
        return true;
      }
      Verbindung* v = Finden(c, f);
      if (!v || v->Zurueckstellen(f)) return true;
      if (v->bereit) Fehler("second connect step repeated");
      v->bereit = true;
      Bytes a = Kopf(c, 0x04, *v);
      a.insert(a.end(), {0x05, 0x01});
      return Senden(c, a);
    }
    if (f[6] == 0x80) {
      if (f.size() != 7) {
        Fehler("disconnect of " + std::to_string(f.size()) + " bytes: " + Hex(f));
        return true;
      }
      Verbindung* v = Finden(c, f);
      if (!v || v->Zurueckstellen(f)) return true;
      Bytes a = Kopf(c, 0x04, *v);
      a.push_back(0x80);
      c.verbindungen.erase(v->eigeneNr);
      Melden("disconnected");
      return Senden(c, a);
    }
    Fehler("unknown connection function " + Hex2(f[6]) + ": " + Hex(f));
    return true;
  }

  // The main loop's part of a data frame once its controller work is done (`gut`: whether it
  // went through; `antwort`: the controller's answer PDU).
  bool Beantworten(Client& c, std::uint8_t nn, bool gut, const Bytes& antwort) {
    const auto it = c.verbindungen.find(nn);
    Verbindung& v = it->second;
    if (!gut) {
      if (!v.iso->Offen()) c.verbindungen.erase(it);
      return true;
    }
    // The client acknowledges nothing here: a job of the controller follows the answer at once.
    const Bytes* nachgereicht = v.nachzureichen.empty() ? nullptr : &v.nachzureichen.front();
    for (const Bytes* pdu : {&antwort, nachgereicht}) {
      if (pdu == nullptr || pdu->empty()) continue;
      Bytes a = Kopf(c, 0x14, v);
      a.insert(a.end(), pdu->begin(), pdu->end());
      if (!Senden(c, a)) return false;
    }
    v.nachzureichen.clear();
    return true;
  }

  std::uint8_t naechste_ = 0x04;
};

}  // namespace

int main(int argc, char** argv) {
  NameSetzen("netlinkpro");
  const Argumente a(argc, argv);
  bool gut = true;
  const long lauschen = a.Zahl("lauschen", 0, &gut);
  const long zeichenMs = a.Zahl("zeichen-ms", 500, &gut);
  if (!gut || !BusEinrichten(a) || lauschen < 0 || lauschen > 65535 || zeichenMs < 1) {
    std::cerr << "usage: zantro_netlinkpro --port P [--lauschen 0] [--adresse 2] [--adresse2 A --port2 P2]"
                 " [--stationen 5,9] [--passive \"\"] [--pdu 240] [--busrate 2] [--zeichen-ms 500]\n";
    return 2;
  }
  SignaleEinrichten();
  std::uint16_t port = 0;
  const int lauscher = Lauschen(static_cast<std::uint16_t>(lauschen), &port);
  if (lauscher < 0) {
    std::cerr << "cannot listen\n";
    return 1;
  }
  std::cout << "READY " << port << std::endl;
  BefehleLesen({});
  NetLinkPro(static_cast<int>(zeichenMs)).Laufen(lauscher);
  return 0;
}
