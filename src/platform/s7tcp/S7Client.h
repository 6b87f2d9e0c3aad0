#pragma once
// The S7 client: builds every S7 request, checks every answer and drives them over a link that
// carries S7 PDUs (S7Strecke): ISO-on-TCP (RFC 1006, TCP port 102) or an MPI adapter. One object
// is one connection to one controller, used by one thread at a time. Every wait of a link is
// bounded by the connect time-out or the read/write time-outs, so a call that gets no answer
// fails with kZeitueberschreitung instead of hanging. A time-out, a closed connection or a
// malformed frame closes the link (the stream can no longer be trusted), and later calls fail
// with kNichtVerbunden until the next Verbinden. A refusal by the controller (kS7, e.g. status
// 0xD0AA) and item errors (kElement) keep it open.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "S7Protokoll.h"
#include "S7Strecke.h"

namespace platform::s7 {

// A system status list: its header and the bytes of all its records, gathered over every
// fragment. `kopf.satzAnzahl` is cut to the whole records that actually arrived.
struct SzlDaten {
  SzlKopf kopf;
  std::vector<std::uint8_t> saetze;
};

class S7Client {
 public:
  S7Client();
  ~S7Client();
  S7Client(const S7Client&) = delete;
  S7Client& operator=(const S7Client&) = delete;

  // TCP connect to ip:port (IPv4 text, leading zeros allowed: "192.168.000.010"), ISO connect
  // with the local TSAP 0x0100 and the remote TSAP of type, rack and slot, then setup
  // communication asking for PduWunsch() bytes and keeping what the peer grants. Each step has
  // timeoutMs. A connected object is disconnected first.
  Ergebnis Verbinden(const std::string& ip, int rack, int slot, int timeoutMs, std::uint16_t port = 102,
                     std::uint8_t verbindungsTyp = kVerbindungPG);
  // Setup communication over a link that is already open (the PDU asked for is PduWunsch(), at
  // most the link's limit); the client owns the link from then on, also when the setup fails.
  Ergebnis Verbinden(std::unique_ptr<S7Strecke> strecke, int timeoutMs);
  void Trennen();
  bool Verbunden() const { return strecke_ && strecke_->Offen(); }
  // The negotiated PDU size (0 when not connected).
  int PduGroesse() const { return Verbunden() ? pdu_ : 0; }
  // The PDU size the next connect asks for (64..960; default 960).
  void PduWunschSetzen(int pdu);
  int PduWunsch() const { return pduWunsch_; }
  // Time allowed for each answer and for handing each request to the socket (default 3000 ms).
  void ZeitlimitSetzen(int leseMs, int schreibMs);
  // Items per request at most (default 20, as many controllers and Snap7 allow no more).
  void MaxElementeSetzen(int n) { maxElemente_ = n < 1 ? 1 : n; }
  int MaxElemente() const { return maxElemente_; }
  // How many of the leading items one read request carries on this connection (the negotiated
  // PDU and the item limit); 0 when not connected or for an invalid item.
  int ElementeInEinerLeseAnfrage(std::span<const Variable> vars) const;
  // S7 requests sent on this connection (the setup included).
  std::uint64_t AnfragenGesendet() const { return anfragen_; }
  // Outcome of the last call.
  Ergebnis LetztesErgebnis() const { return letztes_; }

  // Reads the items in as few requests as the PDU allows. `antworten` gets one entry per item,
  // in order: return code 0xFF and the item's bytes (big-endian, as the controller holds them),
  // or the item's return code and zeros. Item errors give kElement with the first bad code.
  Ergebnis Lesen(std::span<const Variable> vars, std::vector<LeseAntwort>& antworten);
  // Writes the items; `daten[i]` must hold exactly VariableBytes(vars[i]) bytes. `rueckgaben`
  // gets the return code of each item (0xFF good).
  Ergebnis Schreiben(std::span<const Variable> vars, std::span<const std::span<const std::uint8_t>> daten,
                     std::vector<std::uint8_t>& rueckgaben);
  // A byte range of an area (for timers and counters: `start` is the first number and the range
  // holds 2 bytes per timer or counter), in as many requests as needed.
  Ergebnis BereichLesen(std::uint8_t bereich, std::uint16_t db, std::uint32_t start,
                        std::span<std::uint8_t> ziel);
  Ergebnis BereichSchreiben(std::uint8_t bereich, std::uint16_t db, std::uint32_t start,
                            std::span<const std::uint8_t> quelle);
  Ergebnis DBBytesLesen(std::uint16_t db, std::uint32_t start, std::span<std::uint8_t> ziel) {
    return BereichLesen(kBereichDB, db, start, ziel);
  }

  // System status list `id` with `index`, all fragments.
  Ergebnis SzlLesen(std::uint16_t id, std::uint16_t index, SzlDaten& szl);
  // Operating state from list 0x0424: 8 RUN, 4 STOP, ... (the low half of the mode byte).
  Ergebnis BetriebszustandLesen(std::uint8_t& zustand);

  // The protection level in force (list 0x0232 index 4): 1 none, 2 write-protected, 3 read- and
  // write-protected; block services then need the password.
  Ergebnis SchutzstufeLesen(std::uint16_t& stufe);
  // Hands the password in its 8-byte form (PasswortKodieren) to the controller for this
  // connection; a wrong one gives kS7 with the controller's status (0xD602).
  Ergebnis PasswortSenden(const std::array<std::uint8_t, 8>& kodiert);

  // Numbers of the blocks of one type (kBausteinOB, kBausteinDB ...); none is not an error.
  Ergebnis BausteinlisteLesen(std::uint8_t typ, std::vector<std::uint16_t>& nummern);
  // Whether the block exists and its lengths; a missing block gives Ok with vorhanden false.
  Ergebnis BausteinInfoLesen(std::uint8_t typ, std::uint16_t nummer, BausteinInfo& info);
  // Upload: the whole block as the controller keeps it (start, slices, end).
  // *angekuendigt (optional) gets the length the controller announced at the start (0: none).
  Ergebnis BausteinHochladen(std::uint8_t typ, std::uint16_t nummer, std::vector<std::uint8_t>& block,
                             std::uint32_t* angekuendigt = nullptr);
  // Download of a whole block file (MC7 header of 36 bytes first): request, the controller's
  // slice requests answered, its end acknowledged, then the block inserted ("_INSE").
  Ergebnis BausteinLaden(std::uint8_t typ, std::uint16_t nummer, std::span<const std::uint8_t> block);
  Ergebnis BausteinLoeschen(std::uint8_t typ, std::uint16_t nummer);  // "_DELE"
  Ergebnis Komprimieren();                                            // "_GARB"
  Ergebnis Neustart();                                                // "P_PROGRAM"
  Ergebnis Stoppen();

 private:
  Ergebnis Merken(Ergebnis e);
  Ergebnis Fehlschlag(Ergebnis e);  // closes the link on transport and framing errors
  void AnfrageBeginnen();
  std::uint16_t NaechsteReferenz();
  // Sends the PDU in sende_ and waits for the answer PDU.
  Ergebnis Austausch(std::span<const std::uint8_t>& antwort);
  Ergebnis PiDienst(std::string_view dienst, std::span<const std::uint8_t> argumente);
  // A user-data exchange with all fragments; `sammeln` gets each fragment's payload.
  template <typename F>
  Ergebnis UserDataAlle(std::uint8_t gruppe, std::uint8_t sub, std::span<const std::uint8_t> daten,
                        UserDataAntwort& letzte, F&& sammeln);

  std::unique_ptr<S7Strecke> strecke_;
  int pdu_ = 0;
  int pduWunsch_ = kStandardPdu;
  int leseMs_ = 3000;
  int schreibMs_ = 3000;
  int maxElemente_ = kStandardMaxElemente;
  std::uint16_t referenz_ = 0;
  std::uint64_t anfragen_ = 0;
  Ergebnis letztes_;
  std::vector<std::uint8_t> sende_;  // the S7 PDU of the request being built
  std::vector<Teilanfrage> plan_;
};

}  // namespace platform::s7
