#pragma once
// What the files of the communication library share: the instance table, the call frame (lock,
// trace, status) and the byte and list helpers of more than one service family. Not for callers
// outside src/platform/komm.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "KommTransport.h"
#include "MpiV2.h"

namespace platform::komm::intern {

// ---- Instances -----------------------------------------------------------------------------

struct Instanz {
  std::mutex sperre;  // one call at a time on this instance
  int handle = 0;
  int art = 0;
  std::uint32_t timeoutLesenUs = 3000000;
  std::uint32_t timeoutSchreibenUs = 3000000;
  std::uint32_t timeoutRs232Ms = 2000;
  bool spur = false;
  bool s71200 = false;
  std::uint16_t rfcPort = 102;
  std::uint16_t netLinkProPort = 0;
  bool autoBaud = true;
  NETLINKPRO_BUS_PARAM_STRUCT busParam;
  MPI_DLL_ROUTING_STRUCT routing;
  bool routingGesetzt = false;
  bool kommunikation = false;  // communication with the controller opened
  bool busGestartet = false;   // adapter kinds: the bus parameters were taken
  VerbindungsZiel ziel;        // adapter kinds: what the transport calls gathered so far
  std::unique_ptr<KommTransport> transport;
  MpiUploadBefund upload;      // the last upload's length and header
};

std::shared_ptr<Instanz> Suchen(int handle);
// The transport a new instance of `art` gets (none for kinds without one here).
std::unique_ptr<KommTransport> NeuerTransport(int art);
bool HatTransport(int art);
bool IstAdapterArt(int art);

// Ends a call: fills the status (our own code when the result failed without one) and traces.
int Ende(Instanz& i, const char* aufruf, int ergebnis, std::uint16_t* status, std::uint16_t s = 0);

// Runs `f` on the instance under its lock; kMpiFehlerHandle when there is none.
template <class F>
int MitInstanz(int handle, std::uint16_t* status, F&& f) {
  std::shared_ptr<Instanz> i = Suchen(handle);
  if (!i) {
    if (status != nullptr) *status = MpiEigenerStatus(kMpiFehlerHandle);
    return kMpiFehlerHandle;
  }
  std::lock_guard lock(i->sperre);
  return f(*i);
}

// Whether the instance can serve a call to the controller: kMpiOk, not available for the kinds
// without transport, not connected while the communication is not open.
int Bereit(const Instanz& i);
// Start of a call that answers into the caller's buffer: the length is cleared first, then the
// instance must be ready and the length given.
int AntwortBereit(const Instanz& i, int* laenge);
// Closes whatever the instance has open.
void Schliessen(Instanz& i);

// A service call of the transport on a ready instance.
template <class F>
int Dienst(int handle, const char* aufruf, std::uint16_t* status, F&& f) {
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, aufruf, e, status);
    std::uint16_t s = 0;
    e = f(*i.transport, &s);
    return Ende(i, aufruf, e, status, s);
  });
}

// ---- Bytes ---------------------------------------------------------------------------------

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, static_cast<std::uint16_t>(v >> 16));
  PutU16(p + 2, static_cast<std::uint16_t>(v));
}
inline std::uint32_t GrossEndian(std::span<const std::uint8_t> d) {
  std::uint32_t v = 0;
  for (std::uint8_t b : d) v = v << 8 | b;
  return v;
}

// ---- Variables -----------------------------------------------------------------------------

// The items of the descriptors whose read (or write) flag is 1, and which descriptor each serves.
int ElementeBilden(StrukturStatusSteuernVariable** variablen, int anzahl, bool schreiben,
                   std::vector<Element>& elemente, std::vector<StrukturStatusSteuernVariable*>& zu);

// ---- System status lists -------------------------------------------------------------------

struct SzlAnsicht {
  std::uint16_t id = 0;
  std::uint16_t index = 0;
  std::uint16_t satzLaenge = 0;
  std::uint16_t satzAnzahl = 0;
  const std::uint8_t* saetze = nullptr;
};
// Checks the header of an answer and that its records lie inside it; `idNiedrig` is the low
// byte the list ID must have, `minLaenge` the record length the evaluation needs at least.
bool SzlPruefen(std::span<const std::uint8_t> a, std::uint8_t idNiedrig, std::uint16_t minLaenge, SzlAnsicht* s);
// Reads list `id` at `index` on a ready instance into `daten` and checks the answer with
// SzlPruefen (by the low byte of `id`; with `einSatz` it must hold a record): the transport's
// result and status, or kMpiFehlerProtokoll (status 0) when the check fails.
int SzlLesenPruefen(Instanz& i, std::uint16_t id, std::uint16_t index, std::uint16_t minLaenge, bool einSatz,
                    std::vector<std::uint8_t>& daten, SzlAnsicht* a, std::uint16_t* s);

// ---- Blocks --------------------------------------------------------------------------------

inline constexpr std::uint8_t kTypOB = 0x08;
inline constexpr std::uint8_t kTypDB = 0x0A;
inline constexpr std::uint8_t kTypSDB = 0x0B;
inline constexpr std::uint8_t kTypFC = 0x0C;
inline constexpr std::uint8_t kTypSFC = 0x0D;
inline constexpr std::uint8_t kTypFB = 0x0E;
inline constexpr std::uint8_t kTypSFB = 0x0F;

// ---- NetLink PRO bus parameters ------------------------------------------------------------

void StandardWerteSetzen(NETLINKPRO_BUS_PARAM_STRUCT* p, bool dp, std::uint8_t code);
bool BaudCodeGueltig(std::uint8_t code);

}  // namespace platform::komm::intern

// The library's files (MpiV2*.cpp, which alone include this header) implement the functions of
// namespace platform with the internal helpers and the transport's types by their short names.
namespace platform {
using namespace komm::intern;
using komm::Element;
using komm::ElementAntwort;
using komm::KommTransport;
}  // namespace platform
