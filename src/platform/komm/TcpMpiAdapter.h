#pragma once
// What the MPI adapters over TCP (NetLink, NetLink PRO) share: the TCP link to the adapter, the
// state of the station's connection, and the rule that a time-out, a closed stream or a frame
// out of order closes the link (the stream's state is unknown then; the next connect opens it
// again). Internal to src/platform/komm.
#include "MpiAdapter.h"
#include "TcpSocket.h"

namespace platform::komm {

class TcpMpiAdapter : public MpiAdapter {
 public:
  s7::Ergebnis Oeffnen(const VerbindungsZiel& ziel, bool* portFehler) override {
    if (portFehler != nullptr) *portFehler = false;
    Schliessen();
    return socket_.Verbinden(ziel.ipAdresse, ziel.port, zeitlimitMs_);
  }
  void Schliessen() override {
    if (station_) StationTrennen();
    BusVerlassen();
    socket_.Schliessen();
  }
  bool Offen() const override { return socket_.Offen(); }
  bool StationVerbunden() const override { return station_; }

 protected:
  // Before the link closes: the adapter's goodbye, when it has one (the link may be closed already).
  virtual void BusVerlassen() {}
  // The link was closed after a failure: what the adapter knew of the bus is gone.
  virtual void LinkVerloren() {}

  s7::Ergebnis Fehlschlag(s7::Ergebnis e) {
    if (e.fehler == s7::Fehler::kZeitueberschreitung || e.fehler == s7::Fehler::kVerbindungGeschlossen ||
        e.fehler == s7::Fehler::kProtokoll) {
      station_ = false;
      LinkVerloren();
      socket_.Schliessen();
    }
    return e;
  }

  s7::TcpSocket socket_;
  bool station_ = false;
};

}  // namespace platform::komm
