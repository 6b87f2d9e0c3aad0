// The NetLink: MPI over TCP on the NetLink's port (1099), in the packets libnodave documents for
// the IBH NetLink. Every packet has an 8-byte head:
//   <channel> <channel> <length of what follows the head> <packet number> <sFlags u16 LE> <rFlags u16 LE>
// Ours go out on channels 07 FF, the NetLink's come back on FF 07. Behind the head of a packet to
// a station (rFlags 0x82): <our connection> <its connection> <plc> 00 <length> <function> ...;
// behind the head of a station's packet (rFlags 0x2C2): <conn> <conn> <plc> 00 00 22 <length>
// <function> .... Functions: E0 connect, D0 connect accepted, 05 confirm, F1 data with a message
// number and the S7 PDU, B0 the acknowledgement of a message number, 80 disconnect.
//   07 FF 06 01 00 00 97 00 <conn> FF F0 F0 F0 F0   ask for a connection slot: the answer's byte 9
//                                                   is 0 when our connection number is free
//   07 FF 08 01 00 00 96 00 00 00 00 00 00 00 0A 01 the stations: FF 07 87 01 96 .. then one byte
//                                                   per address 0..126 from byte 16 on, 30 for a
//                                                   station, FF for none
// The NetLink takes its bus parameters from its own configuration; there is nothing to start.
#include <algorithm>
#include <array>

#include "TcpMpiAdapter.h"
#include "TcpMpiPakete.h"

namespace platform::komm {

namespace {

constexpr int kSuchePakete = 5;  // packets looked at for an awaited answer (acknowledgements come between)

class NetLink final : public TcpMpiAdapter {
 public:
  Ergebnis BusStarten(const VerbindungsZiel&) override {
    return Offen() ? s7::Gut() : Schlecht(Fehler::kNichtVerbunden);
  }

  Ergebnis TeilnehmerLesen(TeilnehmerListe& liste) override {
    liste.fill(kTeilnehmerFehlt);
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    const Frist frist(zeitlimitMs_);
    static constexpr std::uint8_t kFrage[] = {0x07, 0xFF, 0x08, 0x01, 0x00, 0x00, 0x96, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x01};
    if (Ergebnis e = socket_.Senden(kFrage, frist); !e.Ok()) return Fehlschlag(e);
    std::span<const std::uint8_t> p;
    if (Ergebnis e = Warten(
            frist, p, [&liste](std::span<const std::uint8_t> b) { return NetLinkStationsliste(b, liste); });
        !e.Ok()) {
      return Fehlschlag(e);
    }
    return s7::Gut();
  }

  Ergebnis StationVerbinden(const VerbindungsZiel& ziel) override {
    if (station_) StationTrennen();
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    if (ziel.agAdresse < 0 || ziel.agAdresse > 126) return Schlecht(Fehler::kParameter);
    ag_ = static_cast<std::uint8_t>(ziel.agAdresse);
    const Frist frist(zeitlimitMs_);
    std::span<const std::uint8_t> p;
    // A free connection number of ours, from 20 on.
    bool frei = false;
    for (int versuch = 0; versuch < 10 && !frei; ++versuch) {
      unsere_ = static_cast<std::uint8_t>(20 + versuch);
      const std::uint8_t frage[] = {0x07, 0xFF, 0x06, 0x01, 0x00, 0x00, 0x97, 0x00, unsere_, 0xFF, 0xF0, 0xF0, 0xF0, 0xF0};
      if (Ergebnis e = socket_.Senden(frage, frist); !e.Ok()) return Fehlschlag(e);
      if (Ergebnis e = Warten(
              frist, p, [&frei](std::span<const std::uint8_t> b) { return NetLinkNummerAntwort(b, &frei); });
          !e.Ok()) {
        return Fehlschlag(e);
      }
    }
    if (!frei) return Schlecht(Fehler::kVerbindungsaufbau);
    // The connection request.
    std::vector<std::uint8_t> anfrage;
    if (!MpiVerbindungsAnfrage(ziel, anfrage)) return Schlecht(Fehler::kParameter);
    std::vector<std::uint8_t> m = {0x07, 0xFF, 0x00, 0x02, 0x00, 0x00, 0x82, 0x00, unsere_, 0x00, ag_, 0x01,
                                   static_cast<std::uint8_t>(anfrage.size())};
    m.insert(m.end(), anfrage.begin(), anfrage.end());
    m[2] = static_cast<std::uint8_t>(m.size() - kNetLinkKopf);
    if (Ergebnis e = socket_.Senden(m, frist); !e.Ok()) return Fehlschlag(e);
    Ergebnis e = Warten(frist, p, [](std::span<const std::uint8_t> b) {
      const int f = NetLinkFunktion(b);
      return f == 0xD0 || f == 0x80;
    });
    if (e.fehler == Fehler::kZeitueberschreitung) return Schlecht(Fehler::kVerbindungsaufbau);
    if (!e.Ok()) return Fehlschlag(e);
    if (p[15] != 0xD0) return Schlecht(Fehler::kVerbindungsaufbau);  // the station refused
    seine_ = p[9];
    // The confirmation.
    const std::uint8_t bestaetigung[] = {0x07, 0xFF, 0x07, 0x03, 0x00, 0x00, 0x82, 0x00,
                                         unsere_, seine_, ag_, 0x00, 0x02, 0x05, 0x01};
    if (Ergebnis f = socket_.Senden(bestaetigung, frist); !f.Ok()) return Fehlschlag(f);
    e = Warten(frist, p, [](std::span<const std::uint8_t> b) { return NetLinkFunktion(b) == 0x05; });
    if (!e.Ok()) return Fehlschlag(e);
    seine_ = p[9];
    paketNummer_ = 4;
    nachrichtNummer_ = 0;
    station_ = true;
    return s7::Gut();
  }

  void StationTrennen() override {
    if (!station_) return;
    station_ = false;
    if (!Offen()) return;
    const std::uint8_t m[] = {0x07, 0xFF, 0x06, 0x08, 0x00, 0x00, 0x82, 0x00, unsere_, seine_, ag_, 0x00, 0x01, 0x80};
    const Frist frist(std::min(zeitlimitMs_, 1000));
    if (!socket_.Senden(m, frist).Ok()) return;
    std::span<const std::uint8_t> p;
    // Packets before the station's 80 are passed over, and one that comes after it (the NetLink's
    // acknowledgement of our disconnect packet, say) by the next dialogue's wait.
    Warten(frist, p, [](std::span<const std::uint8_t> b) { return NetLinkFunktion(b) == 0x80; });
  }

  Ergebnis PduSenden(std::span<const std::uint8_t> pdu, int timeoutMs) override {
    if (!station_ || !Offen()) return Schlecht(Fehler::kNichtVerbunden);
    if (pdu.size() > static_cast<std::size_t>(PduGrenze())) return Schlecht(Fehler::kParameter);
    const auto mpiLaenge = static_cast<std::uint8_t>(2 + pdu.size());
    aus_ = {0x07,           0xFF, static_cast<std::uint8_t>(mpiLaenge + 5),
            paketNummer_++, 0x00, 0x00,
            0x82,           0x00, unsere_,
            seine_,         ag_,  0x00,
            mpiLaenge,      0xF1, nachrichtNummer_};
    nachrichtNummer_ = NetLinkNaechsteNummer(nachrichtNummer_);
    aus_.insert(aus_.end(), pdu.begin(), pdu.end());
    return Fehlschlag(socket_.Senden(aus_, Frist(timeoutMs)));
  }

  Ergebnis PduEmpfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) override {
    pdu = {};
    if (!station_ || !Offen()) return Schlecht(Fehler::kNichtVerbunden);
    const Frist frist(timeoutMs);
    std::span<const std::uint8_t> p;
    if (Ergebnis e =
            Warten(frist, p, [](std::span<const std::uint8_t> b) { return NetLinkFunktion(b) == 0xF1; });
        !e.Ok()) {
      return Fehlschlag(e);
    }
    std::uint8_t nummer = 0;
    std::span<const std::uint8_t> inhalt;
    if (!NetLinkDaten(p, &nummer, &inhalt)) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    // The station's message is acknowledged with its number.
    const std::uint8_t quittung[] = {0x07,    0xFF,   0x08, 0x05, 0x00, 0x00, 0x82, 0x00,
                                     unsere_, seine_, ag_,  0x00, 0x03, 0xB0, 0x01, nummer};
    if (Ergebnis e = socket_.Senden(quittung, frist); !e.Ok()) return Fehlschlag(e);
    pdu = inhalt;
    return s7::Gut();
  }

 private:
  // Reads packets until one fits `passt`; packets between are the NetLink's acknowledgements (a
  // packet it numbered with sFlags 0x82 gets the network acknowledgement it asks for).
  template <class P>
  Ergebnis Warten(const Frist& frist, std::span<const std::uint8_t>& p, P&& passt) {
    for (int k = 0; k < kSuchePakete; ++k) {
      if (Ergebnis e = PaketLesen(frist, p); !e.Ok()) return e;
      if (passt(p)) return s7::Gut();
    }
    return Schlecht(Fehler::kProtokoll);
  }

  Ergebnis PaketLesen(const Frist& frist, std::span<const std::uint8_t>& p) {
    p = {};
    if (Ergebnis e = socket_.Fuellen(kNetLinkKopf, frist); !e.Ok()) return e;
    const std::size_t n =
        NetLinkPaketLaenge(std::span<const std::uint8_t, kNetLinkKopf>(socket_.Vorne(), kNetLinkKopf));
    if (Ergebnis e = socket_.Fuellen(n, frist); !e.Ok()) return e;
    ein_.assign(socket_.Vorne(), socket_.Vorne() + n);
    socket_.Verbrauchen(n);
    p = ein_;
    if (std::array<std::uint8_t, 13> quittung{}; NetLinkNetzQuittung(p, quittung)) {
      if (Ergebnis e = socket_.Senden(quittung, frist); !e.Ok()) return e;
    }
    return s7::Gut();
  }

  std::uint8_t ag_ = 2;
  std::uint8_t unsere_ = 20;
  std::uint8_t seine_ = 0;
  std::uint8_t paketNummer_ = 4;
  std::uint8_t nachrichtNummer_ = 0;
  std::vector<std::uint8_t> aus_, ein_;
};

}  // namespace

std::unique_ptr<MpiAdapter> NeuerNetLinkAdapter() { return std::make_unique<NetLink>(); }

}  // namespace platform::komm
