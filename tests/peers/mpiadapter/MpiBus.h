#pragma once
// What the three emulated MPI adapters (tests/peers/mpiadapter) share: the emulated bus with its
// stations, the faults a test switches on through standard input, the ISO-on-TCP link to a test
// controller behind a station, and the checks on the S7 PDUs that pass through.
//
// The adapters are test peers, written from the public descriptions of the adapter protocols
// (libnodave's nodave.c/nodave.h); they share no code with the program's own client.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace mpiemu {

using Bytes = std::vector<std::uint8_t>;
using Uhr = std::chrono::steady_clock;

// "--name value" options.
class Argumente {
 public:
  Argumente(int argc, char** argv) : argv_(argv, argv + argc) {}
  std::string Text(const std::string& name, const std::string& vorgabe) const;
  // A number (decimal or 0x hex); `vorgabe` when missing; false in *gut for a text that is none.
  long Zahl(const std::string& name, long vorgabe, bool* gut) const;

 private:
  std::vector<std::string> argv_;
};

// The name the log lines carry ("pcadapter", "netlink", "netlinkpro").
void NameSetzen(const std::string& name);
// A line on standard error.
void Melden(const std::string& text);
// A protocol error of the client: logged ("FEHLER: ...") and counted.
void Fehler(const std::string& text);
std::string Hex(const Bytes& b, std::size_t max = 48);
std::string Hex2(unsigned v);

// Faults and bus changes asked for on standard input; the main loop reads them.
struct Stoerungen {
  std::atomic<int> fehlerZahl{0};        // protocol errors of the client so far
  std::atomic<bool> stumm{false};        // the adapter takes bytes in and answers nothing
  std::atomic<int> ackVerlieren{0};      // acknowledgement frames still to swallow
  std::atomic<int> dleVerlieren{0};      // single DLE acknowledgements still to swallow (serial)
  std::atomic<int> pruefsummeFalsch{0};  // frames still to send with a wrong BCC (serial)
  std::atomic<int> langsamMs{0};         // how long each answer is held back (serial)
  std::atomic<int> gehalten{0};          // answer frames being held back now (serial)
  std::atomic<int> neustarts{0};         // counts restarts: the adapter forgets everything
};
Stoerungen& Zustand();

// Station kinds in the list of reachable partners.
enum class Art { Steuerung, Aktiv, Passiv };

// The emulated bus: who is there, and which test controller answers for a controller station.
class Bus {
 public:
  // Station `adresse` (0..126); `port` the ISO-on-TCP port of its test controller (controllers).
  void Hinzufuegen(int adresse, Art art, std::uint16_t port = 0);
  void Weg(int adresse);
  void Da(int adresse);
  bool Anwesend(int adresse) const;
  bool Bekannt(int adresse) const;
  // The test controller's port for a controller station that is on the bus; 0 otherwise.
  std::uint16_t SteuerungsPort(int adresse) const;
  // The port a connection request to station `adresse` reaches: routed (`ziel` >= 0, -2 for a
  // target the request names unreadably) the target's controller behind it, else its own. 0, and
  // the reason on the emulator's output, when no controller answers there.
  std::uint16_t VerbindungsPort(int adresse, int ziel = -1) const;
  // 126 bytes, one per address 0..125: `aktiv` for an active station (and the adapter itself at
  // `eigene`), `passiv` for a passive one, `frei` where nobody answers or above `hsa`.
  std::array<std::uint8_t, 126> Liste(int eigene, int hsa, std::uint8_t aktiv, std::uint8_t passiv,
                                      std::uint8_t frei) const;
  // The same with address 126 too, as the NetLink lists them.
  std::array<std::uint8_t, 127> ListeBis126(int eigene, int hsa, std::uint8_t aktiv, std::uint8_t passiv,
                                            std::uint8_t frei) const;
  // The largest PDU the bus carries (the controllers offer what their MPI interface takes).
  int pduGrenze = 240;
  // Bus rate code the adapter's bus runs at (libnodave's codes: 0 9.6k, 1 19.2k, 2 187.5k,
  // 3 500k, 4 1.5M, 5 45.45k, 6 93.75k).
  int busRate = 2;

 private:
  struct Station {
    Art art;
    std::uint16_t port;
  };
  void Eintragen(std::span<std::uint8_t> liste, int eigene, int hsa, std::uint8_t aktiv,
                 std::uint8_t passiv) const;
  mutable std::mutex m_;
  std::map<int, Station> stationen_;
  std::set<int> weg_;
};
Bus& DerBus();

// Reads the common bus options: --adresse (controller, 2), --port (its test controller),
// --adresse2/--port2 (a second controller), --stationen "5,9" (active stations that only answer
// the bus scan), --passive "" (passive ones), --pdu 240, --busrate 2. False with a message on
// standard error for a bad option.
bool BusEinrichten(const Argumente& a);

// Standard input: a thread reads command lines and queues them, and sets `ende` when standard
// input closes. The main loop polls Wecker() and calls BefehleAusfuehren() after it has taken in
// what the client sent, so that a command takes effect after the bytes sent before it; each
// command is answered with "OK <line>" or "NICHT <line>" on standard output. `erlaubt` names the
// commands this adapter family has beyond the common ones.
extern std::atomic<bool> ende;
void SignaleEinrichten();
void BefehleLesen(const std::set<std::string>& erlaubt);
int Wecker();
void BefehleAusfuehren();
// Wakes the main loop from another thread (a controller link whose work is done).
void Wecken();

// A TCP listener on 127.0.0.1:`port` (0 = a free one); the socket, -1 on failure.
int Lauschen(std::uint16_t port, std::uint16_t* tatsaechlich);
// Writes all of `b` to a socket; false when the peer is gone.
bool AllesSchreiben(int fd, const Bytes& b);

// The link to one test controller over ISO-on-TCP (RFC 1006): TPKT, COTP connect with the
// controller's TSAPs (rack 0, slot 2), data transfer in DT TPDUs. Its calls wait for the
// controller, so they run on the connection's worker (Hintergrund), never in the main loop;
// Abbrechen() from the main loop makes a wait under way end at once.
class IsoKanal {
 public:
  IsoKanal() = default;
  IsoKanal(const IsoKanal&) = delete;
  IsoKanal& operator=(const IsoKanal&) = delete;
  ~IsoKanal() { Trennen(); }
  bool Verbinden(std::uint16_t port);
  // Sends one S7 PDU and waits (at most 5 s) for the controller's answer PDU.
  bool Austausch(const Bytes& pdu, Bytes* antwort) { return Senden(pdu) && Lesen(antwort); }
  // One S7 PDU to the controller; the next PDU the controller sends (at most 5 s).
  bool Senden(const Bytes& pdu);
  bool Lesen(Bytes* pdu);
  void Trennen();
  bool Offen() const { return fd_ >= 0; }
  // Shuts the link down so that a wait on it ends now, and refuses any later connect.
  void Abbrechen();

 private:
  bool TpktLesen(Bytes* rahmen, Uhr::time_point frist);
  // fd_ changes only on the worker and under m_; Abbrechen() reads it under m_.
  std::mutex m_;
  int fd_ = -1;
  bool abgebrochen_ = false;
};

// The controller work of one connection (its ISO connect, or one PDU and the controller's
// answer) on a thread of its own, so that the adapter's main loop never waits for a controller:
// `dort` runs on the thread, then the main loop is woken, and it runs `danach` (sending the
// adapter's answer) once it sees Fertig(). Destroying it (the connection dropped, a restart)
// breaks the wait on the link and joins the thread.
class Hintergrund {
 public:
  Hintergrund(IsoKanal& iso, std::function<void()> dort, std::function<bool()> danach);
  Hintergrund(const Hintergrund&) = delete;
  Hintergrund& operator=(const Hintergrund&) = delete;
  ~Hintergrund();
  bool Fertig() const { return fertig_.load(std::memory_order_acquire); }
  // The main loop's part; false drops the client.
  std::function<bool()> danach;

 private:
  IsoKanal& iso_;
  std::atomic<bool> fertig_{false};
  std::thread faden_;
};

// One connection of the client to a controller station, as the adapter keeps it.
struct Verbindung {
  int adresse = 0;                 // the controller's bus address
  std::uint8_t clientNr = 0;       // the client's connection number
  std::uint8_t eigeneNr = 0;       // the number the adapter gave the connection on the bus side
  bool bereit = false;             // the second connect step is done
  int pdu = 0;                     // PDU size agreed (0: not yet)
  int letzteNr = -1;               // number of the client's last data message
  Bytes letzteAntwort;             // the answer to it (sent again for a repeated message)
  std::uint8_t antwortNr = 0;      // number of the adapter's next answer message
  int quittungFuer = -1;           // answer number the client still has to acknowledge
  Uhr::time_point quittungsFrist;  // until then
  std::uint8_t offenerAuftrag = 0;   // function of the controller's job the client has to answer
  std::vector<Bytes> nachzureichen;  // PDUs the controller sent on its own, still to pass on
  std::unique_ptr<IsoKanal> iso = std::make_unique<IsoKanal>();
  // The controller work under way on this connection: one at a time, as a real adapter has one
  // PDU in flight per connection. The client's frames for the connection that come meanwhile
  // wait in `zurueck`, in order. While it runs, the worker owns the fields Weiterleiten() uses
  // (pdu, offenerAuftrag, nachzureichen, iso); the connection stays where it is in its map.
  std::unique_ptr<Hintergrund> arbeit;
  std::deque<Bytes> zurueck;

  // Starts `dort` off the main loop, `danach` to follow on it (see Hintergrund).
  void ImHintergrund(std::function<void()> dort, std::function<bool()> danach) {
    arbeit = std::make_unique<Hintergrund>(*iso, std::move(dort), std::move(danach));
  }
  // The client's frame waits behind the work under way (true), or is to be handled now.
  bool Zurueckstellen(const Bytes& rahmen) {
    if (!arbeit) return false;
    zurueck.push_back(rahmen);
    return true;
  }
};

// For the main loop, once a round: runs `danach` of every finished piece of work of the
// connections in `verbindungen`, then hands the frames held behind it to `bearbeiten` in order
// until one starts new work. Either may drop connections. False as soon as one of them returns
// false (the client is to be dropped).
template <class Bearbeiten>
bool ArbeitAbholen(std::map<std::uint8_t, Verbindung>& verbindungen, Bearbeiten bearbeiten) {
  std::vector<std::uint8_t> fertig;
  for (auto& [nr, v] : verbindungen) {
    if (v.arbeit && v.arbeit->Fertig()) fertig.push_back(nr);
  }
  for (const std::uint8_t nr : fertig) {
    auto it = verbindungen.find(nr);
    if (it == verbindungen.end() || !it->second.arbeit || !it->second.arbeit->Fertig()) continue;
    const std::function<bool()> danach = std::move(it->second.arbeit->danach);
    it->second.arbeit.reset();
    if (!danach()) return false;
    for (;;) {
      it = verbindungen.find(nr);
      if (it == verbindungen.end() || it->second.arbeit || it->second.zurueck.empty()) break;
      const Bytes rahmen = std::move(it->second.zurueck.front());
      it->second.zurueck.pop_front();
      if (!bearbeiten(rahmen)) return false;
    }
  }
  return true;
}

// The checks on one S7 PDU of the client on `v` before it is forwarded, made on the main loop
// when the PDU comes (so that a command of standard input takes effect after it): header,
// lengths, size against the agreed PDU size, the job a client's answer answers, the station on
// the bus. False (logged) when the PDU is refused; the connection is dead when its link is closed.
bool WeiterleitenPruefen(Verbindung& v, const Bytes& pdu);

// Forwards one S7 PDU of the client on `v` that passed WeiterleitenPruefen to its controller and
// returns the answer PDU in `antwort` (on the connection's worker: it waits for the controller).
// Limits the PDU size of a setup-communication answer to what the bus carries. False (logged)
// when the controller cannot be reached or answers wrongly; the connection is then dead.
//
// A block download turns the roles round: once the controller has granted the client's download
// request (function 0x1A), it asks for the block with jobs of its own (0x1B for each slice, 0x1C
// for the end) that the client answers. The granted request's answer comes in `antwort` and the
// controller's first job is left in v.nachzureichen: the adapter passes it on as a message of its
// own once the client has acknowledged the answer (at once where the client acknowledges
// nothing). The client's answer to a slice job is forwarded and the controller's next job comes
// back in `antwort`; its answer to the end job gets no answer (`antwort` empty).
bool Weiterleiten(Verbindung& v, const Bytes& pdu, Bytes* antwort);

// The two on the main loop: checks `pdu` and, when it passes, forwards it on the connection's
// worker; `danach(gut, antwort)` follows on the main loop with Weiterleiten's result. False when
// the PDU was refused (nothing started).
bool WeiterleitenImHintergrund(Verbindung& v, Bytes pdu, std::function<bool(bool gut, const Bytes& antwort)> danach);
// Opens the ISO link of the new connection `v` to the controller on `port` on its worker;
// `danach(gut)` follows on the main loop.
void VerbindenImHintergrund(Verbindung& v, std::uint16_t port, std::function<bool(bool gut)> danach);

// The connection request behind the function byte E0, as the NetLink and the NetLink PRO carry
// it (`teil`: from the 04 on). Without routing 04 00 80 00 02 00 02 01 00 01 00; routed (libnodave
// after 0.8.4, _daveConnectPLC_IBH's chal8R and _daveConnectPLCNLpro's b4 with routingData)
// 04 00 80 00 02 01 <11+n> 01 00 06 <n> 02 <subnet ID, 6 bytes> <target address, n bytes>
// <connection type> <rack/slot>, n = 1 for an MPI/DP address. False for anything else; *ziel
// is the routed target's bus address, -1 without routing, -2 for a target given as an IP
// address (the emulated network has no such subnet).
bool VerbindungsAnfrageLesen(const Bytes& teil, int* ziel);

// The number that follows message number `n` (1..255, then 1 again; the first is 0).
inline int NaechsteNr(int n) { return n >= 255 ? 1 : n + 1; }

// The adapter's number for a new connection: the first after `letzte` (1..127, then 1 again)
// that `belegt` does not hold; `letzte` becomes it.
inline std::uint8_t FreieNummer(std::uint8_t& letzte, const std::map<std::uint8_t, Verbindung>& belegt) {
  do {
    letzte = static_cast<std::uint8_t>(letzte >= 0x7F ? 0x01 : letzte + 1);
  } while (belegt.count(letzte) != 0);
  return letzte;
}

// Bus rate code -> name for the log.
std::string RateName(int code);

}  // namespace mpiemu
