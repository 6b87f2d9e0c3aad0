#pragma once
// The transport under an instance: what the communication library needs from an S7 client. The
// library's own transports drive one S7 client over a link per kind (ISO-on-TCP for kind 104, the
// MPI adapters for kinds 100, 101 and 106); tests put in a scripted one for kind 104 through
// MPI_V2_TransportFabrikSetzen. Every call returns a result of MpiV2.h (0 = done) and fills
// *status (0 = done; the controller's code or 0xFF00 | -result otherwise).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MpiV2.h"
#include "S7Nummern.h"

namespace platform::komm {

// Memory areas and transport sizes of an item as S7 numbers them.
using s7::kBereichPeripherie;
using s7::kBereichEingaenge;
using s7::kBereichAusgaenge;
using s7::kBereichMerker;
using s7::kBereichDB;
using s7::kBereichZaehler;
using s7::kBereichZeiten;
using s7::kTransportBit;
using s7::kTransportByte;
using s7::kTransportZaehler;
using s7::kTransportZeit;
using s7::kElementOk;

struct Element {
  std::uint8_t bereich = kBereichMerker;
  std::uint16_t db = 0;
  std::uint32_t start = 0;   // byte address; the number for timers and counters
  std::uint8_t bit = 0;      // for bit items
  std::uint16_t anzahl = 1;  // elements of the transport size
  std::uint8_t transport = kTransportByte;
  friend bool operator==(const Element&, const Element&) = default;
};
// Bytes the item carries: bits 1, bytes `anzahl`, timers and counters 2 per number.
std::uint32_t ElementBytes(const Element& e);

struct ElementAntwort {
  std::uint8_t rueckgabe = 0;  // kElementOk or the controller's item code
  std::vector<std::uint8_t> daten;
};

struct VerbindungsZiel {
  std::string ipAdresse;  // the controller's (kind 104) or the adapter's address
  std::uint16_t port = 102;
  int rack = 0;
  int slot = 2;
  bool s71200 = false;
  std::uint32_t timeoutLesenUs = 3000000;
  std::uint32_t timeoutSchreibenUs = 3000000;
  // The adapter kinds (serial MPI adapter, NetLink, NetLink PRO):
  int com = 1;                       // the serial adapter's COM port
  std::uint32_t baudrate = 38400;    // the serial adapter's PC side
  std::uint32_t timeoutSeriellMs = 2000;
  int eigeneAdresse = 0;             // the PC's bus address
  int hoechsteAdresse = 31;          // the bus's highest station address
  int agAdresse = 2;                 // the controller's (or, routed, the gateway's) bus address
  NETLINKPRO_BUS_PARAM_STRUCT busParameter;  // bus profile, baud-rate code and timing
  bool autoBaud = false;             // find the bus's baud rate before taking the parameters
  bool mitRouting = false;           // reach `routing`'s target through the station at agAdresse
  MPI_DLL_ROUTING_STRUCT routing;
};

// Status bytes of a bus station in a station list.
inline constexpr std::uint8_t kTeilnehmerAktiv = 0x30;
inline constexpr std::uint8_t kTeilnehmerFehlt = 0x10;
inline constexpr int kBusAdressen = 127;  // stations 0..126
using TeilnehmerListe = std::array<std::uint8_t, kBusAdressen>;

class KommTransport {
 public:
  virtual ~KommTransport() = default;

  // Kind 104: connects to the controller. Adapter kinds: opens the S7 connection to the station
  // ziel.agAdresse (routed when ziel.mitRouting) over the adapter that AdapterOeffnen opened.
  virtual int Verbinden(const VerbindungsZiel& ziel, std::uint16_t* status) = 0;
  // Closes everything (for an adapter also its serial port or TCP connection).
  virtual void Trennen() = 0;
  virtual bool Verbunden() const = 0;

  // Adapter kinds; the defaults answer kMpiFehlerNichtUnterstuetzt. Opens the adapter's serial
  // port or TCP connection; *portFehler tells that the serial port itself could not be opened.
  virtual int AdapterOeffnen(const VerbindungsZiel& ziel, bool* portFehler, std::uint16_t* status);
  // Takes the PC onto the bus with the bus parameters (own and highest address, baud rate).
  virtual int BusStarten(const VerbindungsZiel& ziel, std::uint16_t* status);
  // The stations on the bus (kTeilnehmerAktiv or kTeilnehmerFehlt per address).
  virtual int TeilnehmerLesen(TeilnehmerListe& liste, std::uint16_t* status);
  // Closes the controller's S7 connection and keeps the adapter open.
  virtual void AgTrennen() {}
  virtual bool AdapterOffen() const { return false; }
  virtual int Pdu() const = 0;
  // How many of the leading items one read request carries on this connection; the default
  // knows no limit. S7 requests sent so far (0 when the transport does not count them).
  virtual int ElementeInEinerLeseAnfrage(std::span<const Element> elemente) const {
    return static_cast<int>(elemente.size());
  }
  virtual std::uint64_t AnfragenGesendet() const { return 0; }
  virtual void TimeoutsSetzen(std::uint32_t lesenUs, std::uint32_t schreibenUs) = 0;

  // All items in order, in as few requests as the PDU allows; `antworten` gets one entry per
  // item. Items the controller refused keep their code and give result 0 when the job went
  // through.
  virtual int Lesen(std::span<const Element> elemente, std::vector<ElementAntwort>& antworten,
                    std::uint16_t* status) = 0;
  // `daten[i]` holds item i's bytes; `rueckgaben` gets each item's code.
  virtual int Schreiben(std::span<const Element> elemente, std::span<const std::vector<std::uint8_t>> daten,
                        std::vector<std::uint8_t>& rueckgaben, std::uint16_t* status) = 0;
  // A system status list as the controller sends it: 8-byte header (ID, index, record length,
  // record count, big-endian) and the records.
  virtual int SzlLesen(std::uint16_t id, std::uint16_t index, std::vector<std::uint8_t>& daten,
                       std::uint16_t* status) = 0;

  // Block services; the defaults answer kMpiFehlerNichtUnterstuetzt.
  virtual int BausteinListe(std::uint8_t typ, std::vector<std::uint16_t>& nummern, std::uint16_t* status);
  virtual int BausteinInfo(std::uint8_t typ, std::uint16_t nummer, bool* vorhanden, std::uint32_t* ladeLaenge,
                           std::uint32_t* mc7Laenge, std::uint16_t* status);
  // *angekuendigt gets the block length the controller announced at the upload's start (0: none).
  virtual int Hochladen(std::uint8_t typ, std::uint16_t nummer, std::vector<std::uint8_t>& daten,
                        std::uint32_t* angekuendigt, std::uint16_t* status);
  virtual int Herunterladen(std::span<const std::uint8_t> mc7, std::uint16_t* status);
  virtual int Loeschen(std::uint8_t typ, std::uint16_t nummer, std::uint16_t* status);
  virtual int Komprimieren(std::uint16_t* status);
  virtual int Starten(std::uint16_t* status);
  virtual int Stoppen(std::uint16_t* status);
  // The password in its 8-byte form for this connection; a wrong one gives kMpiFehlerSteuerung
  // with the controller's code. Implementations keep and trace nothing of it.
  virtual int PasswortSetzen(std::span<const std::uint8_t, 8> kodiert, std::uint16_t* status);
};

using TransportFabrik = std::function<std::unique_ptr<KommTransport>()>;

// The library's own transport: the S7 client over ISO-on-TCP.
std::unique_ptr<KommTransport> EigenerS7Transport();
// The library's own transport of an adapter kind (100, 101, 106): the S7 client over that
// adapter; null for other kinds or when the build has no S7 client.
std::unique_ptr<KommTransport> EigenerAdapterTransport(int art);

// The TCP port of NetLink connects (the NetLink's standard port 1099 unless set; tests use others).
inline constexpr std::uint16_t kNetLinkStandardPort = 1099;
void NetLinkPortSetzen(std::uint16_t port);
std::uint16_t NetLinkPort();

// The transport every new kind-104 instance gets; an empty function restores the library's own
// S7 client. For tests.
void MPI_V2_TransportFabrikSetzen(TransportFabrik fabrik);

}  // namespace platform::komm
