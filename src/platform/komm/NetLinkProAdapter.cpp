// The NetLink PRO: MPI over TCP, by default on port 7777. Every message in both directions is a
// 16-bit big-endian length and that many bytes; the adapter keeps the bus's acknowledgements to
// itself. The messages (libnodave's NetLink PRO protocol):
//   01 03 02 27 ...   the bus parameters (below); the adapter answers with one message
//   01 07 02          the stations: the answer holds a 6-byte head and one status byte per address
//                     0..126 (0x30 a station, 0x10 none), 133 bytes
//   01 04 02          leave the bus
//   04 <80|plc> <80|pc> 0D 00 14 <connection request>   open the station's connection; the answer
//                     04 <80|plc> .. 0C .. <its connection> D0 ... gives the station's connection
//                     number, then 04 .. 0C <its> 14 05 07 confirms it (answer 04 .. 05 01)
//   14 <80|plc> <80|pc> 0C <its> 14 <S7 PDU>   an S7 PDU to the station; the station's PDUs
//                     come back behind a 6-byte head
//   00 01 02 (an STX alone) then 04 .. 0C <its> 14 80   close the station's connection
#include <algorithm>
#include <array>

#include "TcpMpiAdapter.h"
#include "TcpMpiPakete.h"

namespace platform::komm {

namespace {

constexpr std::uint8_t kVerbindung = 0x14;  // our connection number on the bus

// The bus-parameter message: 01 03 02 27 00 <Tslot u16 LE> <rate value u16 LE> <max Tsdr u16 LE>
// <min Tsdr u16 LE> 00 05 <baud-rate code> <own address> <highest address> 05 01 01 03 81.
std::vector<std::uint8_t> BusParameterNachricht(const NETLINKPRO_BUS_PARAM_STRUCT& p, int eigene, int hoechste) {
  // The value after Tslot by rate, as the adapter's documentation samples give it.
  const std::uint16_t rate = p.baudratenCode == 3 ? 0x64 : p.baudratenCode == 4 ? 0x96 : 0x14;
  auto le = [](std::uint16_t v) { return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; };
  std::vector<std::uint8_t> m = {0x01, 0x03, 0x02, 0x27, 0x00};
  for (std::uint16_t v : {p.tslot, rate, p.maxTsdr, p.minTsdr}) {
    const auto b = le(v);
    m.insert(m.end(), b.begin(), b.end());
  }
  m.insert(m.end(), {0x00, 0x05, p.baudratenCode, static_cast<std::uint8_t>(eigene), static_cast<std::uint8_t>(hoechste),
                     0x05, 0x01, 0x01, 0x03, 0x81});
  return m;
}

class NetLinkPro final : public TcpMpiAdapter {
 public:
  Ergebnis BusStarten(const VerbindungsZiel& ziel) override {
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    eigene_ = ziel.eigeneAdresse & 0x7F;
    if (!ziel.autoBaud) return ParameterSenden(ziel.busParameter, ziel);
    // Automatic detection: the rates of the profile in the order they are met most, each taken
    // with its standard parameters until the bus shows a station besides the PC.
    const bool dp = ziel.busParameter.busProfil == 1;
    static constexpr std::uint8_t kMpi[] = {2, 1, 4, 9, 10, 11};
    static constexpr std::uint8_t kDp[] = {4, 2, 9, 10, 11, 3, 6, 1, 0, 5};
    const std::span<const std::uint8_t> raten = dp ? std::span<const std::uint8_t>(kDp) : std::span<const std::uint8_t>(kMpi);
    for (std::uint8_t code : raten) {
      NETLINKPRO_BUS_PARAM_STRUCT p;
      if (dp) {
        MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&p, code);
      } else {
        MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(&p, code);
      }
      if (Ergebnis e = ParameterSenden(p, ziel); !e.Ok()) return e;
      TeilnehmerListe liste{};
      if (Ergebnis e = TeilnehmerLesen(liste); !e.Ok()) return e;
      for (int a = 0; a < kBusAdressen; ++a) {
        if (a != eigene_ && liste[static_cast<std::size_t>(a)] == kTeilnehmerAktiv) return s7::Gut();
      }
    }
    // No rate showed a station: the bus stays at the parameters of the record.
    return ParameterSenden(ziel.busParameter, ziel);
  }

  Ergebnis TeilnehmerLesen(TeilnehmerListe& liste) override {
    liste.fill(kTeilnehmerFehlt);
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    const Frist frist(zeitlimitMs_);
    if (Ergebnis e = Senden({0x01, 0x07, 0x02}, frist); !e.Ok()) return Fehlschlag(e);
    std::span<const std::uint8_t> a;
    if (Ergebnis e = Lesen(a, frist); !e.Ok()) return Fehlschlag(e);
    if (!NetLinkProStationsliste(a, liste)) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    return s7::Gut();
  }

  Ergebnis StationVerbinden(const VerbindungsZiel& ziel) override {
    if (station_) StationTrennen();
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    if (ziel.agAdresse < 0 || ziel.agAdresse > 126) return Schlecht(Fehler::kParameter);
    ag_ = static_cast<std::uint8_t>(ziel.agAdresse);
    eigene_ = ziel.eigeneAdresse & 0x7F;
    std::vector<std::uint8_t> m = {0x04, static_cast<std::uint8_t>(0x80 | ag_), static_cast<std::uint8_t>(0x80 | eigene_),
                                   0x0D, 0x00, kVerbindung};
    if (!MpiVerbindungsAnfrage(ziel, m)) return Schlecht(Fehler::kParameter);
    const Frist frist(zeitlimitMs_);
    if (Ergebnis e = Senden(m, frist); !e.Ok()) return Fehlschlag(e);
    std::span<const std::uint8_t> a;
    if (Ergebnis e = Lesen(a, frist); !e.Ok()) return Fehlschlag(e);
    if (!NetLinkProVerbunden(a, ag_, &seine_)) return Schlecht(Fehler::kVerbindungsaufbau);
    std::vector<std::uint8_t> bestaetigung = Kopf(0x04);
    bestaetigung.insert(bestaetigung.end(), {0x05, 0x07});
    if (Ergebnis e = Senden(bestaetigung, frist); !e.Ok()) return Fehlschlag(e);
    if (Ergebnis e = Lesen(a, frist); !e.Ok()) return Fehlschlag(e);
    if (!NetLinkProBestaetigt(a)) return Schlecht(Fehler::kVerbindungsaufbau);
    station_ = true;
    return s7::Gut();
  }

  void StationTrennen() override {
    if (!station_) return;
    station_ = false;
    if (!Offen()) return;
    const Frist frist(std::min(zeitlimitMs_, 1000));
    std::span<const std::uint8_t> a;
    if (!Senden({0x02}, frist).Ok() || !Lesen(a, frist).Ok()) return;
    std::vector<std::uint8_t> m = Kopf(0x04);
    m.push_back(0x80);
    if (Senden(m, frist).Ok()) Lesen(a, frist);
  }

  Ergebnis PduSenden(std::span<const std::uint8_t> pdu, int timeoutMs) override {
    if (!station_ || !Offen()) return Schlecht(Fehler::kNichtVerbunden);
    if (pdu.size() > 65535 - 6) return Schlecht(Fehler::kParameter);
    aus_ = Kopf(0x14);
    aus_.insert(aus_.end(), pdu.begin(), pdu.end());
    return Fehlschlag(Senden(aus_, Frist(timeoutMs)));
  }

  Ergebnis PduEmpfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) override {
    pdu = {};
    if (!station_ || !Offen()) return Schlecht(Fehler::kNichtVerbunden);
    const Frist frist(timeoutMs);
    std::span<const std::uint8_t> a;
    if (Ergebnis e = Lesen(a, frist); !e.Ok()) return Fehlschlag(e);
    if (!NetLinkProPdu(a, &pdu)) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    return s7::Gut();
  }

 private:
  // <typ> <80|plc> <80|pc> 0C <its connection> <ours>
  std::vector<std::uint8_t> Kopf(std::uint8_t typ) const {
    return {typ, static_cast<std::uint8_t>(0x80 | ag_), static_cast<std::uint8_t>(0x80 | eigene_), 0x0C, seine_, kVerbindung};
  }

  Ergebnis ParameterSenden(const NETLINKPRO_BUS_PARAM_STRUCT& p, const VerbindungsZiel& ziel) {
    const Frist frist(zeitlimitMs_);
    const int hoechste = std::clamp(ziel.hoechsteAdresse, 1, 126);
    if (Ergebnis e = Senden(BusParameterNachricht(p, eigene_, hoechste), frist); !e.Ok()) return Fehlschlag(e);
    // Nothing of the adapter's answer is known (its firmware version, it seems): one message,
    // taken as it is.
    std::span<const std::uint8_t> a;
    if (Ergebnis e = Lesen(a, frist); !e.Ok()) return Fehlschlag(e);
    aufBus_ = true;
    return s7::Gut();
  }

  // Leaves the bus the adapter was taken onto.
  void BusVerlassen() override {
    if (socket_.Offen() && aufBus_) {
      Ergebnis e = Senden({0x01, 0x04, 0x02}, Frist(zeitlimitMs_));
      std::span<const std::uint8_t> antwort;
      if (e.Ok()) Lesen(antwort, Frist(std::min(zeitlimitMs_, 500)));
    }
    aufBus_ = false;
  }
  void LinkVerloren() override { aufBus_ = false; }

  Ergebnis Senden(std::span<const std::uint8_t> nutz, const Frist& frist) {
    rahmen_.assign({static_cast<std::uint8_t>(nutz.size() >> 8), static_cast<std::uint8_t>(nutz.size())});
    rahmen_.insert(rahmen_.end(), nutz.begin(), nutz.end());
    return socket_.Senden(rahmen_, frist);
  }
  Ergebnis Senden(std::initializer_list<std::uint8_t> nutz, const Frist& frist) {
    const std::vector<std::uint8_t> v(nutz);
    return Senden(std::span<const std::uint8_t>(v), frist);
  }

  // One message; the span lives until the next read.
  Ergebnis Lesen(std::span<const std::uint8_t>& nutz, const Frist& frist) {
    nutz = {};
    constexpr std::size_t w = kNetLinkProLaengenWort;
    if (Ergebnis e = socket_.Fuellen(w, frist); !e.Ok()) return e;
    const std::size_t n = NetLinkProLaenge(std::span<const std::uint8_t, w>(socket_.Vorne(), w));
    if (n == 0) return Schlecht(Fehler::kProtokoll);
    if (Ergebnis e = socket_.Fuellen(w + n, frist); !e.Ok()) return e;
    ein_.assign(socket_.Vorne() + w, socket_.Vorne() + w + n);
    socket_.Verbrauchen(w + n);
    nutz = ein_;
    return s7::Gut();
  }

  bool aufBus_ = false;
  std::uint8_t ag_ = 2;
  int eigene_ = 0;
  std::uint8_t seine_ = 0;
  std::vector<std::uint8_t> rahmen_, aus_, ein_;
};

}  // namespace

std::unique_ptr<MpiAdapter> NeuerNetLinkProAdapter() { return std::make_unique<NetLinkPro>(); }

}  // namespace platform::komm
