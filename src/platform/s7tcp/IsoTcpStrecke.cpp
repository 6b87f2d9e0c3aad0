#include "IsoTcpStrecke.h"

namespace platform::s7 {

namespace {
constexpr std::size_t kMaxPduGesamt = 65535;  // a reassembled PDU grows no larger
}

Ergebnis IsoTcpStrecke::Verbinden(const std::string& ip, std::uint16_t port, int rack, int slot,
                                  std::uint8_t typ, int timeoutMs) {
  Schliessen();
  if (rack < 0 || rack > 7 || slot < 0 || slot > 31) return Schlecht(Fehler::kParameter);
  if (Ergebnis e = socket_.Verbinden(ip, port, timeoutMs); !e.Ok()) return e;
  const std::vector<std::uint8_t> cr = VerbindungsAnfrage(0x0100, FernerTsap(typ, rack, slot));
  const Frist frist(timeoutMs);
  Ergebnis e = socket_.Senden(cr, frist);
  std::span<const std::uint8_t> cc;
  if (e.Ok()) {
    e = RahmenLesen(frist, cc);
    if (e.fehler == Fehler::kProtokoll) e = Schlecht(Fehler::kVerbindungsaufbau);
  }
  if (e.Ok()) e = VerbindungsBestaetigungPruefen(cc);
  if (!e.Ok()) Schliessen();
  return e;
}

void IsoTcpStrecke::Schliessen() {
  socket_.Schliessen();
  pduPuffer_.clear();
}

Ergebnis IsoTcpStrecke::Senden(std::span<const std::uint8_t> pdu, int timeoutMs) {
  if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
  if (pdu.size() + kIsoKopf > kMaxRahmen) return Schlecht(Fehler::kParameter);
  aus_.assign(kIsoKopf, 0);
  aus_.insert(aus_.end(), pdu.begin(), pdu.end());
  IsoKopfSetzen(aus_);
  return socket_.Senden(aus_, Frist(timeoutMs));
}

Ergebnis IsoTcpStrecke::RahmenLesen(const Frist& frist, std::span<const std::uint8_t>& rahmen) {
  rahmen = {};
  if (Ergebnis e = socket_.Fuellen(4, frist); !e.Ok()) return e;
  std::size_t laenge = 0;
  if (Ergebnis e = TpktLaenge(std::span<const std::uint8_t>(socket_.Vorne(), 4), laenge); !e.Ok()) return e;
  if (Ergebnis e = socket_.Fuellen(laenge, frist); !e.Ok()) return e;
  rahmen_.assign(socket_.Vorne(), socket_.Vorne() + laenge);
  socket_.Verbrauchen(laenge);
  rahmen = rahmen_;
  return Gut();
}

Ergebnis IsoTcpStrecke::Empfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) {
  pdu = {};
  if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
  const Frist frist(timeoutMs);
  pduPuffer_.clear();
  for (;;) {
    std::span<const std::uint8_t> rahmen;
    if (Ergebnis e = RahmenLesen(frist, rahmen); !e.Ok()) return e;
    std::span<const std::uint8_t> nutz;
    bool letzter = false;
    if (Ergebnis e = DatenRahmenPruefen(rahmen, nutz, letzter); !e.Ok()) return e;
    if (letzter && pduPuffer_.empty()) {
      pdu = nutz;  // the usual case: one frame, read in place
      return Gut();
    }
    if (pduPuffer_.size() + nutz.size() > kMaxPduGesamt) return Schlecht(Fehler::kProtokoll);
    pduPuffer_.insert(pduPuffer_.end(), nutz.begin(), nutz.end());
    if (letzter) {
      pdu = pduPuffer_;
      return Gut();
    }
  }
}

}  // namespace platform::s7
