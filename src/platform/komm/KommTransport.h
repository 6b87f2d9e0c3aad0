#pragma once
// The transport under an instance of kind 104: what the communication library needs from an S7
// client. The library's own client (S7 over ISO-on-TCP) is the default; tests put in a scripted
// one through MPI_V2_TransportFabrikSetzen. Every call returns a result of MpiV2.h (0 = done) and
// fills *status (0 = done; the controller's code or 0xFF00 | -result otherwise).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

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
  std::string ipAdresse;
  std::uint16_t port = 102;
  int rack = 0;
  int slot = 2;
  bool s71200 = false;
  std::uint32_t timeoutLesenUs = 3000000;
  std::uint32_t timeoutSchreibenUs = 3000000;
};

class KommTransport {
 public:
  virtual ~KommTransport() = default;

  virtual int Verbinden(const VerbindungsZiel& ziel, std::uint16_t* status) = 0;
  virtual void Trennen() = 0;
  virtual bool Verbunden() const = 0;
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
  virtual int Hochladen(std::uint8_t typ, std::uint16_t nummer, std::vector<std::uint8_t>& daten,
                        std::uint16_t* status);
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

// The transport every new kind-104 instance gets; an empty function restores the library's own
// S7 client. For tests.
void MPI_V2_TransportFabrikSetzen(TransportFabrik fabrik);

}  // namespace platform::komm
