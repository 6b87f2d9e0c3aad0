// An emulated NetLink adapter (the IBH NetLink family: MPI over TCP, standard port 1099) in
// front of the test controller: a test peer, not part of the program. It listens on a loopback
// port, speaks the NetLink packets as libnodave describes them (nodave.c/nodave.h,
// daveProtoMPI_IBH, with the sampled answers chal/resp there) and forwards the S7 PDUs for the
// controller's bus address over ISO-on-TCP to a test controller (zantro_teststeuerung).
//
//   zantro_netlink --port P [--lauschen 0] [--adresse 2] [--adresse2 A --port2 P2]
//                  [--stationen 5,9] [--passive ""] [--pdu 240] [--eigene 0] [--hsa 31]
//                  [--zeichen-ms 500] [--quittung-ms 1000]
//
// --port is the test controller's ISO-on-TCP port, --adresse its bus address; --adresse2/--port2
// put a second test controller on the bus; --stationen and --passive are stations that only show
// in the list of reachable partners; --pdu the largest PDU the bus carries (a setup-communication
// answer is limited to it); --eigene and --hsa the NetLink's own bus address and highest station
// address (a NetLink is set up on its own, not by the client); --zeichen-ms how long a packet may
// stay incomplete; --quittung-ms how long the client may take to acknowledge an answer. Prints
// "READY <port>" once it listens. Ends on SIGTERM, SIGINT or when standard input closes.
//
// Standard input, one command a line, each answered on standard output with "OK <line>" or
// "NICHT <line>": STUMM / WIEDER (the adapter stops answering / answers again), WEG <address> /
// DA <address> (a station leaves / comes back; its connections are lost), ACK-VERLIEREN [n] (the
// next n acknowledgements of the client's data messages are not sent), NEUSTART (the adapter
// forgets everything and drops its TCP clients), FEHLER? (answered "FEHLER <n>": protocol errors
// of the client so far). The packets carry no checksum and no DLE: PRUEFSUMME-FALSCH and
// DLE-VERLIEREN are answered with NICHT.
//
// Packets (8-byte header: channel pair, length of what follows the header, packet number, two
// little-endian flag words). Client -> adapter starts 07 FF, adapter -> client FF 07.
//   07 FF 08 pn 00 00 96 00  00 00 00 00 00 00 0A 01     list of reachable partners; answered
//       FF 07 87 pn 96 00 00 00  00 00 00 00 00 hsa 0A 02, one byte per address 0..126 (FF nobody,
//       30 active, 00 passive), as libnodave's sampled answer (ibhsamples6.c, res1).
//   07 FF 06 pn 00 00 97 00  cc FF F0 F0 F0 F0            is client connection number cc free?
//       answered FF 07 02 pn 97 00 00 00  cc 00 (00 free, 01 in use).
//   07 FF ln pn 00 00 82 00  cc pp aa ll ml fn ...        an MPI message: cc the client's and pp
//       the adapter's connection number, aa the station, ll the local address, ml the length from
//       fn on. Answers: FF 07 ln 00 00 00 C2 02  cc pp aa 00 00 22 ml fn ...
//     fn E0 (pp 00, then 04 00 80 00 02 00 02 01 00 01 00): connect; answered D0 + the same 11
//        bytes with pp the adapter's number; no answer when no controller is at aa. Routed
//        (04 00 80 00 02 01 <11+n> 01 00 06 <n> 02 <subnet> <target> <type> <rack/slot>,
//        libnodave's later chal8R), aa passes the connection on to the controller at the
//        target's MPI address; the answer carries the request's bytes after D0.
//     fn 05 01: second connect step; answered 05 01.
//     fn F1 nr <PDU>: data; acknowledged B0 01 nr, then answered F1 m <answer PDU>, which the
//        client acknowledges with B0 01 m (07 FF 08 pn 00 00 82 00 cc pp aa ll 03 B0 01 m).
//        A repeated nr is acknowledged again and answered with the answer kept. The numbers of
//        a connection count 0, 1, .. 255, then 1 again (libnodave's _daveIncMessageNumber): a
//        number that does not follow the last one, such as a 0 after 255, is refused.
//     fn 80: disconnect; the packet is acknowledged on the network level, FF 07 05 pn 00 00 82 00
//        cc pp aa 01 09 (libnodave's form of that acknowledgement, _daveSendIBHNetAck), then
//        answered 80. libnodave's client reads two packets after its disconnect; which second
//        packet a NetLink sends is not documented, the acknowledgement is this emulator's choice.
// Everything else, and everything out of order, is logged ("FEHLER: ...") and not answered.
#include <iostream>

#include "TcpEmulator.h"

namespace {

using namespace mpiemu;

struct Client : TcpKunde {};

class NetLink final : public TcpEmulator<Client> {
 public:
  NetLink(int eigene, int hsa, int zeichenMs, int quittungMs)
      : TcpEmulator(std::chrono::milliseconds(zeichenMs), "packet"), eigene_(eigene), hsa_(hsa),
        quittung_(std::chrono::milliseconds(quittungMs)) {}

 private:
  // An 8-byte head whose third byte is the length of what follows it.
  int Abtrennen(Bytes& ein, Bytes& paket) override {
    if (ein.size() < 8) return 0;
    const std::size_t laenge = 8 + static_cast<std::size_t>(ein[2]);
    if (ein.size() < laenge) return 0;
    paket.assign(ein.begin(), ein.begin() + static_cast<long>(laenge));
    ein.erase(ein.begin(), ein.begin() + static_cast<long>(laenge));
    return 1;
  }

  void Pruefen(Client& c) override { QuittungenPruefen(c); }

  void QuittungenPruefen(Client& c) {
    for (auto& [nr, v] : c.verbindungen) {
      if (v.quittungFuer >= 0 && Uhr::now() > v.quittungsFrist) {
        Fehler("answer " + std::to_string(v.quittungFuer) + " on connection " + Hex2(nr) + " not acknowledged in time");
        v.quittungFuer = -1;
      }
    }
  }

  bool Bearbeiten(Client& c, const Bytes& p) override {
    if (p[0] != 0x07 || p[1] != 0xFF) {
      Fehler("packet does not start 07 FF: " + Hex(p));
      return true;
    }
    if (p[4] != 0 || p[5] != 0) {
      Fehler("packet with send flags " + Hex2(p[4]) + Hex2(p[5]) + ": " + Hex(p));
      return true;
    }
    if (p[6] == 0x96 && p[7] == 0x00) return Liste(c, p);
    if (p[6] == 0x97 && p[7] == 0x00) return Frei(c, p);
    if (p[6] == 0x82 && p[7] == 0x00) return MpiNachricht(c, p);
    Fehler("unknown packet kind " + Hex2(p[6]) + Hex2(p[7]) + ": " + Hex(p));
    return true;
  }

  bool Liste(Client& c, const Bytes& p) {
    const Bytes soll = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x01};
    if (p.size() != 16 || !std::equal(soll.begin(), soll.end(), p.begin() + 8)) {
      Fehler("partner list request not as documented: " + Hex(p));
      return true;
    }
    Bytes a = {0xFF, 0x07, 0x87, p[3], 0x96, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(hsa_), 0x0A, 0x02};
    const auto l = DerBus().ListeBis126(eigene_, hsa_, 0x30, 0x00, 0xFF);
    a.insert(a.end(), l.begin(), l.end());
    return AllesSchreiben(c.fd, a);
  }

  bool Frei(Client& c, const Bytes& p) {
    const Bytes soll = {0xFF, 0xF0, 0xF0, 0xF0, 0xF0};
    if (p.size() != 14 || !std::equal(soll.begin(), soll.end(), p.begin() + 9)) {
      Fehler("connection number query not as documented: " + Hex(p));
      return true;
    }
    bool belegt = false;
    for (const auto& [nr, v] : c.verbindungen) belegt = belegt || v.clientNr == p[8];
    return AllesSchreiben(c.fd, {0xFF, 0x07, 0x02, p[3], 0x97, 0x00, 0x00, 0x00, p[8],
                                 static_cast<std::uint8_t>(belegt ? 1 : 0)});
  }

  bool Antworten(Client& c, const Verbindung& v, const Bytes& nutz) {
    Bytes a = {0xFF, 0x07, static_cast<std::uint8_t>(7 + nutz.size()), 0x00, 0x00, 0x00, 0xC2, 0x02,
               v.clientNr, v.eigeneNr, static_cast<std::uint8_t>(v.adresse), 0x00, 0x00, 0x22,
               static_cast<std::uint8_t>(nutz.size())};
    a.insert(a.end(), nutz.begin(), nutz.end());
    return AllesSchreiben(c.fd, a);
  }

  // A numbered message to the client, which it acknowledges.
  bool Nachricht(Client& c, Verbindung& v, const Bytes& nachricht) {
    v.quittungFuer = nachricht[1];
    v.quittungsFrist = Uhr::now() + quittung_;
    return Antworten(c, v, nachricht);
  }
  // A job the controller sent on its own, once the client has acknowledged the answer before it.
  bool Nachreichen(Client& c, Verbindung& v) {
    if (v.nachzureichen.empty()) return true;
    Bytes n = {0xF1, v.antwortNr};
    n.insert(n.end(), v.nachzureichen.front().begin(), v.nachzureichen.front().end());
    v.nachzureichen.erase(v.nachzureichen.begin());
    v.antwortNr = static_cast<std::uint8_t>(NaechsteNr(v.antwortNr));
    return Nachricht(c, v, n);
  }

  bool MpiNachricht(Client& c, const Bytes& p) {
    if (p.size() < 14 || p[12] + 5u != p[2] || p[12] == 0) {
      Fehler("MPI length " + std::to_string(p.size() >= 13 ? p[12] : 0) + " does not fit packet length " +
             std::to_string(p[2]) + ": " + Hex(p));
      return true;
    }
    const int adresse = p[10];
    if (adresse > 126) {
      Fehler("station address " + std::to_string(adresse));
      return true;
    }
    // libnodave's sampled connect request (chal8) has 01 here although its local address is 0.
    if (p[11] != 0 && p[11] != eigene_ && !(p[13] == 0xE0 && p[11] == 0x01)) {
      Fehler("packet names local address " + std::to_string(p[11]) + ", the NetLink has " + std::to_string(eigene_));
      return true;
    }
    const std::uint8_t fn = p[13];
    if (fn == 0xE0) {
      const Bytes teil(p.begin() + 14, p.end());
      int ziel = -1;
      if (p[9] != 0 || p[12] != p.size() - 13 || !VerbindungsAnfrageLesen(teil, &ziel)) {
        Fehler("connect request not as documented: " + Hex(p));
        return true;
      }
      for (const auto& [nr, v] : c.verbindungen) {
        if (v.clientNr == p[8]) {
          Fehler("client connection number " + Hex2(p[8]) + " is in use");
          return true;
        }
      }
      const std::uint16_t port = DerBus().VerbindungsPort(adresse, ziel);
      if (port == 0) return true;
      Verbindung v;
      v.adresse = adresse;
      v.clientNr = p[8];
      v.eigeneNr = FreieNummer(naechste_, c.verbindungen);
      Bytes n = {0xD0};
      n.insert(n.end(), teil.begin(), teil.end());
      const std::uint8_t nr = v.eigeneNr;
      // The number is taken while the controller is asked; no answer when it refuses.
      auto& neu = c.verbindungen.emplace(nr, std::move(v)).first->second;
      VerbindenImHintergrund(neu, port, [this, &c, nr, adresse, n](bool gut) {
        const auto it = c.verbindungen.find(nr);
        if (!gut) {
          c.verbindungen.erase(it);
          return true;
        }
        Melden("connected to address " + std::to_string(adresse) + " as " + Hex2(nr));
        return Antworten(c, it->second, n);
      });
      return true;
    }
    const auto it = c.verbindungen.find(p[9]);
    if (it == c.verbindungen.end() || it->second.clientNr != p[8] || it->second.adresse != adresse) {
      Fehler("no connection " + Hex2(p[8]) + "/" + Hex2(p[9]) + " to address " + std::to_string(adresse) + ": " + Hex(p));
      return true;
    }
    Verbindung& v = it->second;
    if (v.Zurueckstellen(p)) return true;
    if (fn == 0x05) {
      if (p[12] != 2 || p[14] != 0x01) {
        Fehler("second connect step is 05 01: " + Hex(p));
        return true;
      }
      if (v.bereit) Fehler("second connect step repeated");
      v.bereit = true;
      return Antworten(c, v, {0x05, 0x01});
    }
    if (fn == 0x80) {
      if (p[12] != 1) {
        Fehler("disconnect with length " + std::to_string(p[12]));
        return true;
      }
      Bytes quittung(p.begin(), p.begin() + 13);
      std::swap(quittung[0], quittung[1]);
      quittung[2] = 5;
      quittung[11] = 0x01;
      quittung[12] = 0x09;
      const bool ok = AllesSchreiben(c.fd, quittung) && Antworten(c, v, {0x80});
      c.verbindungen.erase(it);
      Melden("disconnected");
      return ok;
    }
    if (fn == 0xB0) {
      if (p[12] != 3 || p[14] != 0x01) {
        Fehler("acknowledgement not B0 01 nr: " + Hex(p));
        return true;
      }
      if (v.quittungFuer < 0) {
        Fehler("acknowledgement " + std::to_string(p[15]) + " for no answer");
      } else if (p[15] != v.quittungFuer) {
        Fehler("acknowledgement " + std::to_string(p[15]) + " for answer " + std::to_string(v.quittungFuer));
      }
      v.quittungFuer = -1;
      return Nachreichen(c, v);
    }
    if (fn == 0xF1) {
      if (p[12] < 2 + 10) {
        Fehler("data message without PDU: " + Hex(p));
        return true;
      }
      if (!v.bereit) {
        Fehler("data before the second connect step");
        return true;
      }
      const int nr = p[14];
      if (v.quittungFuer >= 0) {
        Fehler("data message " + std::to_string(nr) + " before answer " + std::to_string(v.quittungFuer) +
               " was acknowledged");
        v.quittungFuer = -1;
      }
      const bool wiederholt = nr == v.letzteNr && !v.letzteAntwort.empty();
      if (!wiederholt && v.letzteNr >= 0 && nr != NaechsteNr(v.letzteNr)) {
        Fehler("message number " + std::to_string(nr) + " after " + std::to_string(v.letzteNr) + ": refused");
        return true;
      }
      if (Zustand().ackVerlieren > 0) {
        --Zustand().ackVerlieren;
        Melden("acknowledgement of message " + std::to_string(nr) + " lost");
      } else if (!Antworten(c, v, {0xB0, 0x01, static_cast<std::uint8_t>(nr)})) {
        return false;
      }
      if (wiederholt) {
        Melden("message " + std::to_string(nr) + " repeated: answer sent again");
        return Nachricht(c, v, v.letzteAntwort);
      }
      // The controller's answer comes back to the main loop; the connection's next frames wait.
      const auto danach = [this, &c, pp = v.eigeneNr, nr](bool gut, const Bytes& antwort) {
        return Beantworten(c, pp, nr, gut, antwort);
      };
      if (!WeiterleitenImHintergrund(v, Bytes(p.begin() + 15, p.end()), danach) && !v.iso->Offen()) {
        c.verbindungen.erase(it);
      }
      return true;
    }
    Fehler("unknown MPI function " + Hex2(fn) + ": " + Hex(p));
    return true;
  }

  // The main loop's part of a data message once its controller work is done (`gut`: whether it
  // went through; `antwort`: the controller's answer PDU).
  bool Beantworten(Client& c, std::uint8_t pp, int nr, bool gut, const Bytes& antwort) {
    const auto it = c.verbindungen.find(pp);
    Verbindung& v = it->second;
    if (!gut) {
      if (!v.iso->Offen()) c.verbindungen.erase(it);
      return true;
    }
    v.letzteNr = nr;
    v.letzteAntwort.clear();
    // An answer no packet carries (a bus set up for larger PDUs than the NetLink takes) is no
    // fault of the client's: logged, and the message taken without an answer.
    if (antwort.size() + 2 > 248) {
      Melden("answer PDU of " + std::to_string(antwort.size()) + " bytes does not fit a packet; not passed on");
      return true;
    }
    if (antwort.empty()) return true;  // the client's answer to the download's end job
    v.letzteAntwort = {0xF1, v.antwortNr};
    v.letzteAntwort.insert(v.letzteAntwort.end(), antwort.begin(), antwort.end());
    v.antwortNr = static_cast<std::uint8_t>(NaechsteNr(v.antwortNr));
    return Nachricht(c, v, v.letzteAntwort);
  }

  int eigene_, hsa_;
  Uhr::duration quittung_;
  std::uint8_t naechste_ = 0x13;
};

}  // namespace

int main(int argc, char** argv) {
  NameSetzen("netlink");
  const Argumente a(argc, argv);
  bool gut = true;
  const long lauschen = a.Zahl("lauschen", 0, &gut);
  const long eigene = a.Zahl("eigene", 0, &gut);
  const long hsa = a.Zahl("hsa", 31, &gut);
  const long zeichenMs = a.Zahl("zeichen-ms", 500, &gut);
  const long quittungMs = a.Zahl("quittung-ms", 1000, &gut);
  if (!gut || !BusEinrichten(a) || lauschen < 0 || lauschen > 65535 || eigene < 0 || eigene > 126 || hsa < 1 ||
      hsa > 126 || zeichenMs < 1 || quittungMs < 1 || DerBus().Bekannt(static_cast<int>(eigene))) {
    std::cerr << "usage: zantro_netlink --port P [--lauschen 0] [--adresse 2] [--adresse2 A --port2 P2]"
                 " [--stationen 5,9] [--passive \"\"] [--pdu 240] [--eigene 0] [--hsa 31] [--zeichen-ms 500]"
                 " [--quittung-ms 1000]\n";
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
  BefehleLesen({"ACK-VERLIEREN"});
  NetLink(static_cast<int>(eigene), static_cast<int>(hsa), static_cast<int>(zeichenMs), static_cast<int>(quittungMs))
      .Laufen(lauscher);
  return 0;
}
