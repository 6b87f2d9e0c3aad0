#pragma once
// An MPI adapter between the PC and the controllers' bus: the serial PC adapter, the NetLink
// (MPI over TCP, port 1099) and the NetLink PRO (MPI over TCP, port 7777). Each opens its own
// link (serial port or TCP), takes the PC onto the bus, lists the stations and opens the S7
// connection to one station, over which it then carries the S7 PDUs that the S7 client builds.
// Used by one thread at a time. Only built with the S7 client (ZANTRO_KOMM_MIT_S7TCP).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "KommTransport.h"
#include "S7Strecke.h"
#include "TcpSocket.h"  // s7::Frist

namespace platform::komm {

// The adapters answer in the S7 layer's results and keep its deadlines.
using s7::Ergebnis;
using s7::Fehler;
using s7::Frist;
using s7::Schlecht;

// A result of the S7 client's layers as a library result and status word.
int MpiErgebnis(const s7::Ergebnis& e, std::uint16_t* status);

class MpiAdapter {
 public:
  virtual ~MpiAdapter() = default;
  // Opens the adapter's serial port or TCP connection (*portFehler: the port could not be opened).
  virtual s7::Ergebnis Oeffnen(const VerbindungsZiel& ziel, bool* portFehler) = 0;
  // Leaves the bus (when on it) and closes the link.
  virtual void Schliessen() = 0;
  virtual bool Offen() const = 0;
  virtual s7::Ergebnis BusStarten(const VerbindungsZiel& ziel) = 0;
  virtual s7::Ergebnis TeilnehmerLesen(TeilnehmerListe& liste) = 0;
  // Opens the S7 connection to the station (routed to ziel.routing when ziel.mitRouting); a
  // station that does not answer gives kVerbindungsaufbau.
  virtual s7::Ergebnis StationVerbinden(const VerbindungsZiel& ziel) = 0;
  virtual void StationTrennen() = 0;
  virtual bool StationVerbunden() const = 0;
  virtual s7::Ergebnis PduSenden(std::span<const std::uint8_t> pdu, int timeoutMs) = 0;
  virtual s7::Ergebnis PduEmpfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) = 0;
  // The largest S7 PDU a frame of the adapter carries.
  virtual int PduGrenze() const { return 240; }
  // Time allowed for each answer of the adapter's own dialogues.
  void ZeitlimitSetzen(int ms) { zeitlimitMs_ = ms < 1 ? 1 : ms; }

 protected:
  int zeitlimitMs_ = 3000;
};

// The adapter of a kind (100, 101, 106); null for any other.
std::unique_ptr<MpiAdapter> NeuerMpiAdapter(int art);
std::unique_ptr<MpiAdapter> NeuerNetLinkAdapter();
std::unique_ptr<MpiAdapter> NeuerNetLinkProAdapter();
std::unique_ptr<MpiAdapter> NeuerSeriellAdapter();

// The S7 link through an adapter whose station connection is open; closing it closes the
// station's connection, the adapter stays open.
std::unique_ptr<s7::S7Strecke> AdapterStrecke(MpiAdapter& adapter);

// The request that opens an S7 connection to a bus station, as the three adapters carry it
// behind their own headers:
//   E0 04 00 80 00 02, then without routing 00 02 01 00 01 00, with routing
//   01 <11 + n> 01 00 06 <n> 02 <subnet ID: high part u16, 00 00, low part u16> <target address,
//   n bytes: the MPI/DP address or the four bytes of an IP address> 01 <rack << 5 | slot>
// (01: a PG connection). False when the routing target's IP text is not an address.
bool MpiVerbindungsAnfrage(const VerbindungsZiel& ziel, std::vector<std::uint8_t>& aus);

}  // namespace platform::komm
