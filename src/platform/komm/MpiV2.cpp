#include "MpiV2.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "KommTransport.h"
#include "Pfade.h"
#include "Profil.h"

namespace platform {
namespace {

using komm::Element;
using komm::ElementAntwort;
using komm::KommTransport;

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
  std::unique_ptr<KommTransport> transport;
};

struct InstanzTabelle {
  std::mutex sperre;
  std::map<int, std::shared_ptr<Instanz>> instanzen;
  int naechsterHandle = 1;
};

InstanzTabelle& Tabelle() {
  static InstanzTabelle t;
  return t;
}

std::mutex g_fabrikSperre;
komm::TransportFabrik g_fabrik;  // guarded by g_fabrikSperre

std::atomic<int> g_pdu{kMpiPdu};

std::unique_ptr<KommTransport> NeuerTransport() {
  std::lock_guard lock(g_fabrikSperre);
  if (g_fabrik) return g_fabrik();
  return komm::EigenerS7Transport();
}

std::shared_ptr<Instanz> Suchen(int handle) {
  std::lock_guard lock(Tabelle().sperre);
  auto it = Tabelle().instanzen.find(handle);
  return it == Tabelle().instanzen.end() ? nullptr : it->second;
}

// ---- Trace ---------------------------------------------------------------------------------

std::mutex g_spurSperre;  // guards the trace file

void SpurSchreiben(const Instanz& i, const char* aufruf, int ergebnis, std::uint16_t status) {
  if (!i.spur) return;
  std::lock_guard lock(g_spurSperre);
  std::FILE* f = std::fopen(MPI_V2_TraceDateiPfad().c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f, "%10u [%d] %s -> %d, %u\n", platform::TickMs(), i.handle, aufruf, ergebnis,
               static_cast<unsigned>(status));
  std::fclose(f);
}

// Ends a call: fills the status (our own code when the result failed without one) and traces.
int Ende(Instanz& i, const char* aufruf, int ergebnis, std::uint16_t* status, std::uint16_t s = 0) {
  if (ergebnis != kMpiOk && s == 0) s = MpiEigenerStatus(ergebnis);
  if (status != nullptr) *status = s;
  SpurSchreiben(i, aufruf, ergebnis, s);
  return ergebnis;
}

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

bool HatTransport(int art) { return art == kMpiArtRFC1006; }

bool GueltigeArt(int art) {
  return art == kMpiArtRS232 || art == kMpiArtNetLink || art == kMpiArtRFC1006 || art == kMpiArtNetLinkPro ||
         art == kMpiArtSimaticNet;
}

// Whether the instance can serve a call to the controller: kMpiOk, not available for the kinds
// without transport, not connected while the communication is not open.
int Bereit(const Instanz& i) {
  if (!HatTransport(i.art)) return kMpiFehlerNichtVerfuegbar;
  if (!i.transport || !i.transport->Verbunden() || !i.kommunikation) {
    return kMpiFehlerNichtVerbunden;
  }
  return kMpiOk;
}

// Start of a call that answers into the caller's buffer: the length is cleared first, then the
// instance must be ready and the length given.
int AntwortBereit(const Instanz& i, int* laenge) {
  if (laenge != nullptr) *laenge = 0;
  const int e = Bereit(i);
  if (e != kMpiOk) return e;
  return laenge == nullptr ? kMpiFehlerParameter : kMpiOk;
}

void Schliessen(Instanz& i) {
  i.kommunikation = false;
  if (i.transport) i.transport->Trennen();
}

// ---- Bytes ---------------------------------------------------------------------------------

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, static_cast<std::uint16_t>(v >> 16));
  PutU16(p + 2, static_cast<std::uint16_t>(v));
}
std::uint32_t GrossEndian(std::span<const std::uint8_t> d) {
  std::uint32_t v = 0;
  for (std::uint8_t b : d) v = v << 8 | b;
  return v;
}

// ---- Variables -----------------------------------------------------------------------------

// The item of a descriptor; false when the descriptor names nothing that can be read or written.
bool ElementAusVariable(const StrukturStatusSteuernVariable& v, Element* e) {
  const std::uint16_t code = v.operandKennung;
  if ((code & 0xFF) != 0x01) return false;
  const unsigned bereich = code >> 12;
  const unsigned breite = (code >> 8) & 0x0F;
  static constexpr std::uint8_t kBereiche[] = {
      komm::kBereichMerker,     komm::kBereichEingaenge, komm::kBereichAusgaenge, komm::kBereichPeripherie,
      komm::kBereichPeripherie, komm::kBereichZeiten,    komm::kBereichZaehler,   komm::kBereichDB};
  if (bereich > 7) return false;
  *e = Element{};
  e->bereich = kBereiche[bereich];
  e->start = v.byteAdresse;
  if (bereich == 5 || bereich == 6) {
    if (breite != 4) return false;
    e->transport = bereich == 5 ? komm::kTransportZeit : komm::kTransportZaehler;
    e->anzahl = 1;
    return true;
  }
  if (breite > 3) return false;
  if (bereich == 7) {
    if (v.dbNummer == 0) return false;
    e->db = v.dbNummer;
  }
  switch (v.elementGroesse) {
    case 0:
      if (v.bitNummer > 7) return false;
      e->transport = komm::kTransportBit;
      e->bit = v.bitNummer;
      e->anzahl = 1;
      return true;
    case 1:
    case 2:
    case 4:
      e->transport = komm::kTransportByte;
      e->anzahl = v.elementGroesse;
      return true;
    default:
      return false;
  }
}

// The bytes a descriptor's value takes: bits 1, timers and counters 2, else the item size.
std::uint32_t WertBytes(const Element& e) { return komm::ElementBytes(e); }

int ElementeBilden(StrukturStatusSteuernVariable** variablen, int anzahl, bool schreiben,
                   std::vector<Element>& elemente, std::vector<StrukturStatusSteuernVariable*>& zu) {
  if (variablen == nullptr || anzahl < 1 || anzahl > kMpiMaxVariablen) return kMpiFehlerParameter;
  for (int k = 0; k < anzahl; ++k) {
    StrukturStatusSteuernVariable* v = variablen[k];
    if (v == nullptr) return kMpiFehlerParameter;
    if ((schreiben ? v->schreiben : v->lesen) != 1) continue;
    Element e;
    if (!ElementAusVariable(*v, &e)) return kMpiFehlerParameter;
    elemente.push_back(e);
    zu.push_back(v);
  }
  return elemente.empty() ? kMpiFehlerParameter : kMpiOk;
}

// Answer of a read single shot in the caller's buffer:
//   u16 item count, then per item: return code, 0, u16 byte count, the bytes, a fill byte after
//   an odd count.
// Answer of a write single shot: u16 item count, then one return code per item.
int LeseAntwortSchreiben(const std::vector<ElementAntwort>& antworten, std::span<std::uint8_t> puffer,
                         int* laenge) {
  std::size_t noetig = 2;
  for (const auto& a : antworten) noetig += 4 + a.daten.size() + (a.daten.size() & 1);
  if (noetig > puffer.size()) return kMpiFehlerPufferZuKlein;
  std::uint8_t* p = puffer.data();
  PutU16(p, static_cast<std::uint16_t>(antworten.size()));
  p += 2;
  for (const auto& a : antworten) {
    p[0] = a.rueckgabe;
    p[1] = 0;
    PutU16(p + 2, static_cast<std::uint16_t>(a.daten.size()));
    p += 4;
    if (!a.daten.empty()) std::memcpy(p, a.daten.data(), a.daten.size());
    p += a.daten.size();
    if (a.daten.size() & 1) *p++ = 0;
  }
  *laenge = static_cast<int>(noetig);
  return kMpiOk;
}

// ---- Areas ---------------------------------------------------------------------------------

int BereichLesen(int handle, const char* aufruf, std::uint8_t bereich, std::uint16_t db, std::uint32_t start,
                 std::uint32_t anzahl, std::uint8_t* puffer, std::uint16_t* status) {
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, aufruf, e, status);
    if (puffer == nullptr || anzahl == 0 || (bereich == komm::kBereichDB && db == 0)) {
      return Ende(i, aufruf, kMpiFehlerParameter, status);
    }
    const bool zahlen = bereich == komm::kBereichZeiten || bereich == komm::kBereichZaehler;
    // Whole areas are read in slices that a 16-bit item count can carry.
    constexpr std::uint32_t kStueck = 16384;
    std::uint32_t fertig = 0;
    while (fertig < anzahl) {
      const std::uint32_t n = std::min(kStueck, anzahl - fertig);
      Element el;
      el.bereich = bereich;
      el.db = db;
      el.start = start + fertig;
      el.anzahl = static_cast<std::uint16_t>(n);
      el.transport = zahlen
                         ? (bereich == komm::kBereichZeiten ? komm::kTransportZeit : komm::kTransportZaehler)
                         : komm::kTransportByte;
      std::vector<ElementAntwort> antworten;
      std::uint16_t s = 0;
      e = i.transport->Lesen(std::span<const Element>(&el, 1), antworten, &s);
      if (e != kMpiOk) return Ende(i, aufruf, e, status, s);
      if (antworten.size() != 1 || antworten[0].rueckgabe != komm::kElementOk) {
        return Ende(i, aufruf, kMpiOk, status, kMpiStatusElementFehler);
      }
      const std::uint32_t bytes = zahlen ? 2 * n : n;
      if (antworten[0].daten.size() != bytes) return Ende(i, aufruf, kMpiFehlerProtokoll, status);
      std::memcpy(puffer + (zahlen ? 2 * fertig : fertig), antworten[0].daten.data(), bytes);
      fertig += n;
    }
    return Ende(i, aufruf, kMpiOk, status);
  });
}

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
bool SzlPruefen(std::span<const std::uint8_t> a, std::uint8_t idNiedrig, std::uint16_t minLaenge,
                SzlAnsicht* s) {
  if (a.size() < 8) return false;
  s->id = U16(a.data());
  s->index = U16(a.data() + 2);
  s->satzLaenge = U16(a.data() + 4);
  s->satzAnzahl = U16(a.data() + 6);
  s->saetze = a.data() + 8;
  if ((s->id & 0xFF) != idNiedrig) return false;
  if (s->satzAnzahl > 0 && s->satzLaenge < minLaenge) return false;
  return 8 + static_cast<std::size_t>(s->satzLaenge) * s->satzAnzahl <= a.size();
}

int SzlAbfragen(int handle, const char* aufruf, std::uint16_t id, std::uint16_t index,
                std::span<std::uint8_t> puffer, int* laenge, std::uint16_t* status) {
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = AntwortBereit(i, laenge);
    if (e != kMpiOk) return Ende(i, aufruf, e, status);
    std::vector<std::uint8_t> daten;
    std::uint16_t s = 0;
    e = i.transport->SzlLesen(id, index, daten, &s);
    if (e != kMpiOk) return Ende(i, aufruf, e, status, s);
    if (daten.size() > puffer.size()) return Ende(i, aufruf, kMpiFehlerPufferZuKlein, status);
    if (!daten.empty()) std::memcpy(puffer.data(), daten.data(), daten.size());
    *laenge = static_cast<int>(daten.size());
    return Ende(i, aufruf, kMpiOk, status);
  });
}

std::string OhneBlanks(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  s = s.substr(0, s.find('\0'));
  while (!s.empty() && (s.back() == ' ')) s.pop_back();
  return s;
}

// ---- Blocks --------------------------------------------------------------------------------

constexpr std::uint8_t kTypOB = 0x08;
constexpr std::uint8_t kTypDB = 0x0A;
constexpr std::uint8_t kTypSDB = 0x0B;
constexpr std::uint8_t kTypFC = 0x0C;
constexpr std::uint8_t kTypSFC = 0x0D;
constexpr std::uint8_t kTypFB = 0x0E;
constexpr std::uint8_t kTypSFB = 0x0F;

bool SiebenByteKennungZerlegen(const char* k, std::uint8_t* typ, std::uint16_t* nummer) {
  if (k == nullptr || k[0] != '0') return false;
  char t = static_cast<char>(std::toupper(static_cast<unsigned char>(k[1])));
  int wert = 0;
  if (t >= '0' && t <= '9') {
    wert = t - '0';
  } else if (t >= 'A' && t <= 'F') {
    wert = t - 'A' + 10;
  } else {
    return false;
  }
  std::uint32_t n = 0;
  for (int j = 2; j < 7; ++j) {
    if (k[j] < '0' || k[j] > '9') return false;
    n = n * 10 + static_cast<std::uint32_t>(k[j] - '0');
  }
  if (n > 65535) return false;
  *typ = static_cast<std::uint8_t>(wert);
  *nummer = static_cast<std::uint16_t>(n);
  return true;
}

// ---- NetLink PRO bus parameters ------------------------------------------------------------

struct BusWerte {
  std::uint16_t tslot, minTsdr, maxTsdr;
  std::uint8_t tqui, tset;
  std::uint32_t ttr;
};

// Standard bus parameters by baud-rate code (0..11; 7 and 8 are not used).
BusWerte StandardBusWerte(bool dp, std::uint8_t code) {
  switch (code) {
    case 0:  // 9.6 kbit/s
      return {100, 11, 60, 0, 1, 6000};
    case 1:  // 19.2 kbit/s
      return dp ? BusWerte{100, 11, 60, 0, 1, 6000} : BusWerte{60, 12, 60, 0, 1, 19500};
    case 3:  // 500 kbit/s
      return {200, 11, 100, 0, 1, 40000};
    case 4:  // 1.5 Mbit/s
      return dp ? BusWerte{300, 11, 150, 0, 1, 60000} : BusWerte{350, 12, 150, 0, 1, 72000};
    case 5:  // 45.45 kbit/s
      return {640, 60, 400, 0, 95, 36000};
    case 6:  // 93.75 kbit/s
      return {100, 11, 60, 0, 1, 15000};
    case 9:  // 3 Mbit/s
      return {400, 11, 250, 3, 4, 90000};
    case 10:  // 6 Mbit/s
      return {600, 11, 450, 6, 8, 120000};
    case 11:  // 12 Mbit/s
      return {1000, 11, 800, 9, 16, 180000};
    default:  // 2: 187.5 kbit/s
      return dp ? BusWerte{100, 11, 60, 0, 1, 30000} : BusWerte{415, 12, 400, 0, 1, 36000};
  }
}

bool BaudCodeGueltig(std::uint8_t code) { return code <= 11 && code != 7 && code != 8; }

void StandardWerteSetzen(NETLINKPRO_BUS_PARAM_STRUCT* p, bool dp, std::uint8_t code) {
  if (!BaudCodeGueltig(code)) code = dp ? 4 : 2;
  BusWerte w = StandardBusWerte(dp, code);
  *p = NETLINKPRO_BUS_PARAM_STRUCT{};
  p->tslot = w.tslot;
  p->minTsdr = w.minTsdr;
  p->maxTsdr = w.maxTsdr;
  p->tqui = w.tqui;
  p->tset = w.tset;
  p->ttr = w.ttr;
  p->gapFaktor = 10;
  p->wiederholungen = dp ? 1 : 2;
  p->busProfil = dp ? 1 : 0;
  p->baudratenCode = code;
}

// An unsigned decimal value of at most `max`; false when the key is missing or its value is
// not such a number.
bool ZahlLesen(const std::string& datei, const char* sektion, const char* schluessel, std::uint32_t max,
               std::uint32_t* wert) {
  std::string text = ProfilLesen(sektion, schluessel, "", 32, datei);
  if (text.empty()) return false;
  std::uint32_t v = 0;
  auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (fehler != std::errc() || ende != text.data() + text.size() || v > max) return false;
  *wert = v;
  return true;
}

}  // namespace

std::uint32_t komm::ElementBytes(const Element& e) {
  switch (e.transport) {
    case kTransportBit:
      return 1;
    case kTransportZeit:
    case kTransportZaehler:
      return 2u * e.anzahl;
    default:
      return e.anzahl;
  }
}

int komm::KommTransport::BausteinListe(std::uint8_t, std::vector<std::uint16_t>&, std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::BausteinInfo(std::uint8_t, std::uint16_t, bool*, std::uint32_t*, std::uint32_t*,
                                      std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::Hochladen(std::uint8_t, std::uint16_t, std::vector<std::uint8_t>&,
                                   std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::Herunterladen(std::span<const std::uint8_t>, std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::Loeschen(std::uint8_t, std::uint16_t, std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::Komprimieren(std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::Starten(std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::Stoppen(std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::PasswortSetzen(std::span<const std::uint8_t, 8>, std::uint16_t* status) {
  *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}

void komm::MPI_V2_TransportFabrikSetzen(TransportFabrik fabrik) {
  std::lock_guard lock(g_fabrikSperre);
  g_fabrik = std::move(fabrik);
}

const char* MpiFehlerText(int ergebnis) {
  switch (ergebnis) {
    case kMpiOk:
      return "done";
    case kMpiFehlerHandle:
      return "no such instance";
    case kMpiFehlerParameter:
      return "invalid argument";
    case kMpiFehlerArt:
      return "call does not fit the interface kind";
    case kMpiFehlerNichtVerfuegbar:
      return "interface not available";
    case kMpiFehlerNichtVerbunden:
      return "not connected";
    case kMpiFehlerNichtUnterstuetzt:
      return "service not supported";
    case kMpiFehlerZeitueberschreitung:
      return "time-out";
    case kMpiFehlerVerbindung:
      return "connection failed or lost";
    case kMpiFehlerProtokoll:
      return "malformed answer";
    case kMpiFehlerSteuerung:
      return "refused by the controller";
    case kMpiFehlerPufferZuKlein:
      return "buffer too small";
    default:
      return "unknown result";
  }
}

// ---- Process and instances -----------------------------------------------------------------

int MPI_V2_PDU_2_Festlegen(const char* kennung, int pdu) {
  if (kennung == nullptr || std::strcmp(kennung, kMpiPduKennung) != 0) return kMpiFehlerParameter;
  if (pdu < kMpiPdu || pdu > 960) return kMpiFehlerParameter;
  g_pdu = pdu;
  return kMpiOk;
}

int MPI_V2_PduGroesse() { return g_pdu; }

int MPI_V2_NeueInstanzAnlegen(int* handle, int art, int /*reserve*/) {
  if (handle == nullptr) return kMpiFehlerParameter;
  *handle = -1;
  if (!GueltigeArt(art)) return kMpiFehlerArt;
  auto i = std::make_shared<Instanz>();
  i->art = art;
  i->netLinkProPort = MPI_V2_GetStdPortNummer_NetLinkPro();
  StandardWerteSetzen(&i->busParam, false, 2);
  if (HatTransport(art)) i->transport = NeuerTransport();
  std::lock_guard lock(Tabelle().sperre);
  i->handle = Tabelle().naechsterHandle++;
  Tabelle().instanzen[i->handle] = i;
  *handle = i->handle;
  return kMpiOk;
}

int MPI_V2_InstanzLoeschen(int handle) {
  std::shared_ptr<Instanz> i;
  {
    std::lock_guard lock(Tabelle().sperre);
    auto it = Tabelle().instanzen.find(handle);
    if (it == Tabelle().instanzen.end()) return kMpiFehlerHandle;
    i = it->second;
    Tabelle().instanzen.erase(it);
  }
  std::lock_guard lock(i->sperre);
  Schliessen(*i);
  return kMpiOk;
}

int MPI_V2_InstanzAnzahl() {
  std::lock_guard lock(Tabelle().sperre);
  return static_cast<int>(Tabelle().instanzen.size());
}

// ---- Time-outs -----------------------------------------------------------------------------

namespace {
int TimeoutSetzen(int handle, const char* aufruf, int art, bool lesen, std::uint32_t us) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != art) return Ende(i, aufruf, kMpiFehlerArt, nullptr);
    (lesen ? i.timeoutLesenUs : i.timeoutSchreibenUs) = us;
    if (i.transport) i.transport->TimeoutsSetzen(i.timeoutLesenUs, i.timeoutSchreibenUs);
    return Ende(i, aufruf, kMpiOk, nullptr);
  });
}
}  // namespace

int MPI_V2_SetTimeOut_RS232(int handle, std::uint32_t millisekunden) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtRS232) return Ende(i, "MPI_V2_SetTimeOut_RS232", kMpiFehlerArt, nullptr);
    i.timeoutRs232Ms = millisekunden;
    return Ende(i, "MPI_V2_SetTimeOut_RS232", kMpiOk, nullptr);
  });
}
int MPI_V2_SetNetLinkTimeOutLesen(int handle, std::uint32_t us) {
  return TimeoutSetzen(handle, "MPI_V2_SetNetLinkTimeOutLesen", kMpiArtNetLink, true, us);
}
int MPI_V2_SetNetLinkTimeOutSchreiben(int handle, std::uint32_t us) {
  return TimeoutSetzen(handle, "MPI_V2_SetNetLinkTimeOutSchreiben", kMpiArtNetLink, false, us);
}
int MPI_V2_SetNetLinkProTimeOutLesen(int handle, std::uint32_t us) {
  return TimeoutSetzen(handle, "MPI_V2_SetNetLinkProTimeOutLesen", kMpiArtNetLinkPro, true, us);
}
int MPI_V2_SetNetLinkProTimeOutSchreiben(int handle, std::uint32_t us) {
  return TimeoutSetzen(handle, "MPI_V2_SetNetLinkProTimeOutSchreiben", kMpiArtNetLinkPro, false, us);
}
int MPI_V2_SetTimeOutLesen_Tarvo_RFC1006(int handle, std::uint32_t us) {
  return TimeoutSetzen(handle, "MPI_V2_SetTimeOutLesen_Tarvo_RFC1006", kMpiArtRFC1006, true, us);
}
int MPI_V2_SetTimeOutSchreiben_Tarvo_RFC1006(int handle, std::uint32_t us) {
  return TimeoutSetzen(handle, "MPI_V2_SetTimeOutSchreiben_Tarvo_RFC1006", kMpiArtRFC1006, false, us);
}

int MPI_V2_TimeOutsLesen(int handle, std::uint32_t* lesenUs, std::uint32_t* schreibenUs) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (lesenUs != nullptr) {
      *lesenUs = i.art == kMpiArtRS232 ? i.timeoutRs232Ms * 1000u : i.timeoutLesenUs;
    }
    if (schreibenUs != nullptr) *schreibenUs = i.timeoutSchreibenUs;
    return kMpiOk;
  });
}

// ---- Trace ---------------------------------------------------------------------------------

std::string MPI_V2_TraceDateiPfad() { return platform::ProgrammOrdner() + "Komm-Trace.txt"; }

int MPI_V2_TraceFileOeffnen(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    i.spur = true;
    return Ende(i, "MPI_V2_TraceFileOeffnen", kMpiOk, nullptr);
  });
}

int MPI_V2_TraceFileSchliessen(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    int e = Ende(i, "MPI_V2_TraceFileSchliessen", kMpiOk, nullptr);
    i.spur = false;
    return e;
  });
}

// ---- SIMATIC NET ---------------------------------------------------------------------------

bool MPI_V2_SimaticManagerDLLFunktionenLaden() { return false; }
void MPI_V2_SimaticManagerDLLFreigeben() {}

int SimaticManager_OpenS7online(int handle, const char* /*zugang*/, int* fehler) {
  if (fehler != nullptr) *fehler = kMpiFehlerHandle;
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    int e = i.art == kMpiArtSimaticNet ? kMpiFehlerNichtVerfuegbar : kMpiFehlerArt;
    if (fehler != nullptr) *fehler = e;
    return Ende(i, "SimaticManager_OpenS7online", e, nullptr);
  });
}

int SimaticManager_CloseS7online(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    int e = i.art == kMpiArtSimaticNet ? kMpiFehlerNichtVerfuegbar : kMpiFehlerArt;
    return Ende(i, "SimaticManager_CloseS7online", e, nullptr);
  });
}

// ---- Transports ----------------------------------------------------------------------------

namespace {
// A transport call of a kind without transport: not available (wrong kind: kMpiFehlerArt).
int OhneTransport(int handle, const char* aufruf, int art) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    return Ende(i, aufruf, i.art == art ? kMpiFehlerNichtVerfuegbar : kMpiFehlerArt, nullptr);
  });
}
}  // namespace

int MPI_V2_MPI_SchnittstelleOeffnen(int handle, std::uint16_t /*com*/, std::uint32_t /*baud*/,
                                    int* portFehler) {
  if (portFehler != nullptr) *portFehler = 0;
  return OhneTransport(handle, "MPI_V2_MPI_SchnittstelleOeffnen", kMpiArtRS232);
}
int MPI_V2_MPI_SchnittstelleSchliessen(int handle) {
  return OhneTransport(handle, "MPI_V2_MPI_SchnittstelleSchliessen", kMpiArtRS232);
}
int MPI_V2_VerbindungZuNetLinkAufbauen(int handle, const char* /*ip*/) {
  return OhneTransport(handle, "MPI_V2_VerbindungZuNetLinkAufbauen", kMpiArtNetLink);
}
int MPI_V2_VerbindungZuNetLinkAbbauen(int handle) {
  return OhneTransport(handle, "MPI_V2_VerbindungZuNetLinkAbbauen", kMpiArtNetLink);
}
int MPI_V2_VerbindungZuNetLinkProAufbauen(int handle, const char* /*ip*/) {
  return OhneTransport(handle, "MPI_V2_VerbindungZuNetLinkProAufbauen", kMpiArtNetLinkPro);
}
int MPI_V2_VerbindungZuNetLinkProAbbauen(int handle) {
  return OhneTransport(handle, "MPI_V2_VerbindungZuNetLinkProAbbauen", kMpiArtNetLinkPro);
}

int MPI_V2_KommunikationAufS7_1200Umstellen(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtRFC1006)
      return Ende(i, "MPI_V2_KommunikationAufS7_1200Umstellen", kMpiFehlerArt, nullptr);
    i.s71200 = true;
    return Ende(i, "MPI_V2_KommunikationAufS7_1200Umstellen", kMpiOk, nullptr);
  });
}

int MPI_V2_RFC1006PortSetzen(int handle, std::uint16_t port) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtRFC1006) return Ende(i, "MPI_V2_RFC1006PortSetzen", kMpiFehlerArt, nullptr);
    if (port == 0) return Ende(i, "MPI_V2_RFC1006PortSetzen", kMpiFehlerParameter, nullptr);
    i.rfcPort = port;
    return Ende(i, "MPI_V2_RFC1006PortSetzen", kMpiOk, nullptr);
  });
}

int MPI_V2_VerhandeltePdu(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    return i.transport && i.transport->Verbunden() ? i.transport->Pdu() : 0;
  });
}

int MPI_V2_LeseElementeJeAnfrage(int handle, StrukturStatusSteuernVariable** variablen, int anzahl) {
  int n = 0;
  MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (!i.transport || !i.transport->Verbunden() || i.transport->Pdu() <= 0) return 0;
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    if (ElementeBilden(variablen, anzahl, false, elemente, zu) != kMpiOk) return 0;
    n = i.transport->ElementeInEinerLeseAnfrage(elemente);
    return 0;
  });
  return n;
}

std::uint64_t MPI_V2_AnfragenGesendet(int handle) {
  std::uint64_t n = 0;
  MitInstanz(handle, nullptr, [&](Instanz& i) {
    n = i.transport ? i.transport->AnfragenGesendet() : 0;
    return 0;
  });
  return n;
}

int MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(int handle, const char* ipAdresse, int slot, int rack) {
  constexpr const char* kAufruf = "MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006";
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtRFC1006) return Ende(i, kAufruf, kMpiFehlerArt, nullptr);
    if (ipAdresse == nullptr || slot < 0 || slot > 31 || rack < 0 || rack > 7) {
      return Ende(i, kAufruf, kMpiFehlerParameter, nullptr);
    }
    Schliessen(i);
    if (!i.transport) i.transport = NeuerTransport();
    if (!i.transport) return Ende(i, kAufruf, kMpiFehlerNichtVerfuegbar, nullptr);
    komm::VerbindungsZiel ziel;
    ziel.ipAdresse = ipAdresse;
    ziel.port = i.rfcPort;
    ziel.rack = rack;
    ziel.slot = slot;
    ziel.s71200 = i.s71200;
    ziel.timeoutLesenUs = i.timeoutLesenUs;
    ziel.timeoutSchreibenUs = i.timeoutSchreibenUs;
    std::uint16_t s = 0;
    int e = i.transport->Verbinden(ziel, &s);
    return Ende(i, kAufruf, e, nullptr, s);
  });
}

int MPI_V2_VerbindungZuCPAbbauen_Tarvo_RFC1006(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtRFC1006) {
      return Ende(i, "MPI_V2_VerbindungZuCPAbbauen_Tarvo_RFC1006", kMpiFehlerArt, nullptr);
    }
    Schliessen(i);
    return Ende(i, "MPI_V2_VerbindungZuCPAbbauen_Tarvo_RFC1006", kMpiOk, nullptr);
  });
}

std::uint16_t MPI_V2_GetStdPortNummer_NetLinkPro() { return 7777; }

int MPI_V2_SetPortNummer_NetLinkPro(int handle, std::uint16_t port) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtNetLinkPro) {
      return Ende(i, "MPI_V2_SetPortNummer_NetLinkPro", kMpiFehlerArt, nullptr);
    }
    i.netLinkProPort = port;
    return Ende(i, "MPI_V2_SetPortNummer_NetLinkPro", kMpiOk, nullptr);
  });
}

int MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung(int handle, bool an) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtNetLinkPro) {
      return Ende(i, "MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung", kMpiFehlerArt, nullptr);
    }
    i.autoBaud = an;
    return Ende(i, "MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung", kMpiFehlerNichtVerfuegbar, nullptr);
  });
}

int MPI_V2_NetLinkPro_BusParamStructBeschreiben(int handle, const NETLINKPRO_BUS_PARAM_STRUCT* p) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != kMpiArtNetLinkPro) {
      return Ende(i, "MPI_V2_NetLinkPro_BusParamStructBeschreiben", kMpiFehlerArt, nullptr);
    }
    if (p == nullptr) {
      return Ende(i, "MPI_V2_NetLinkPro_BusParamStructBeschreiben", kMpiFehlerParameter, nullptr);
    }
    i.busParam = *p;
    return Ende(i, "MPI_V2_NetLinkPro_BusParamStructBeschreiben", kMpiFehlerNichtVerfuegbar, nullptr);
  });
}

void MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                            std::uint8_t baudratenCode) {
  if (p != nullptr) StandardWerteSetzen(p, false, baudratenCode);
}

void MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                           std::uint8_t baudratenCode) {
  if (p != nullptr) StandardWerteSetzen(p, true, baudratenCode);
}

void MPI_V2_NetLinkPro_BusParamStructKopieren(NETLINKPRO_BUS_PARAM_STRUCT* ziel,
                                              const NETLINKPRO_BUS_PARAM_STRUCT* quelle) {
  if (ziel != nullptr && quelle != nullptr) *ziel = *quelle;
}

bool MPI_V2_NetLinkPro_BusParamStructInDateiSchreiben(const NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                      const std::string& datei, const char* sektion) {
  if (p == nullptr || sektion == nullptr) return false;
  const std::pair<const char*, std::uint32_t> werte[] = {
      {"BP-TSLOT", p->tslot},      {"BP-MINTSDR", p->minTsdr},
      {"BP-MAXTSDR", p->maxTsdr},  {"BP-TQUI", p->tqui},
      {"BP-TSET", p->tset},        {"BP-TTR", p->ttr},
      {"BP-GAP", p->gapFaktor},    {"BP-RETRY", p->wiederholungen},
      {"BP-PROFIL", p->busProfil}, {"BP-BAUD", p->baudratenCode}};
  bool alle = true;
  for (const auto& [schluessel, wert] : werte) {
    alle = ProfilSchreiben(sektion, schluessel, std::to_string(wert).c_str(), datei) && alle;
  }
  return alle;
}

bool MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(NETLINKPRO_BUS_PARAM_STRUCT* p, const std::string& datei,
                                                   const char* sektion) {
  if (p == nullptr) return false;
  StandardWerteSetzen(p, false, 2);
  if (sektion == nullptr) return false;
  std::FILE* f = std::fopen(datei.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  std::uint32_t profil = 0;
  std::uint32_t baud = 2;
  bool dp = ZahlLesen(datei, sektion, "BP-PROFIL", 1, &profil) && profil == 1;
  if (!ZahlLesen(datei, sektion, "BP-BAUD", 255, &baud) ||
      !BaudCodeGueltig(static_cast<std::uint8_t>(baud))) {
    baud = dp ? 4 : 2;
  }
  StandardWerteSetzen(p, dp, static_cast<std::uint8_t>(baud));
  std::uint32_t v = 0;
  if (ZahlLesen(datei, sektion, "BP-TSLOT", 0xFFFF, &v)) p->tslot = static_cast<std::uint16_t>(v);
  if (ZahlLesen(datei, sektion, "BP-MINTSDR", 0xFFFF, &v)) {
    p->minTsdr = static_cast<std::uint16_t>(v);
  }
  if (ZahlLesen(datei, sektion, "BP-MAXTSDR", 0xFFFF, &v)) {
    p->maxTsdr = static_cast<std::uint16_t>(v);
  }
  if (ZahlLesen(datei, sektion, "BP-TQUI", 0xFF, &v)) p->tqui = static_cast<std::uint8_t>(v);
  if (ZahlLesen(datei, sektion, "BP-TSET", 0xFF, &v)) p->tset = static_cast<std::uint8_t>(v);
  if (ZahlLesen(datei, sektion, "BP-TTR", 0xFFFFFFFF, &v)) p->ttr = v;
  if (ZahlLesen(datei, sektion, "BP-GAP", 0xFF, &v)) p->gapFaktor = static_cast<std::uint8_t>(v);
  if (ZahlLesen(datei, sektion, "BP-RETRY", 0xFF, &v)) {
    p->wiederholungen = static_cast<std::uint8_t>(v);
  }
  return true;
}

// ---- Bus start, routing, communication -----------------------------------------------------

int MPI_V2_EinleitungsSequenz(int handle, int /*hoechste*/, int /*eigene*/, std::uint16_t* status) {
  return MitInstanz(handle, status, [&](Instanz& i) {
    if (!HatTransport(i.art)) {
      return Ende(i, "MPI_V2_EinleitungsSequenz", kMpiFehlerNichtVerfuegbar, status);
    }
    // Over ISO on TCP there is no bus to start: the transport must stand.
    int e = i.transport && i.transport->Verbunden() ? kMpiOk : kMpiFehlerNichtVerbunden;
    return Ende(i, "MPI_V2_EinleitungsSequenz", e, status);
  });
}

int MPI_V2_MPIRoutingStructUebernehmen(int handle, const MPI_DLL_ROUTING_STRUCT* routing) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (routing == nullptr) {
      return Ende(i, "MPI_V2_MPIRoutingStructUebernehmen", kMpiFehlerParameter, nullptr);
    }
    i.routing = *routing;
    i.routingGesetzt = true;
    return Ende(i, "MPI_V2_MPIRoutingStructUebernehmen", kMpiOk, nullptr);
  });
}

int MPI_V2_KommunikationZumAGAufbauen(int handle, int /*agAdresse*/, std::uint16_t* status, int /*reserve1*/,
                                      int /*reserve2*/, int mitRouting) {
  constexpr const char* kAufruf = "MPI_V2_KommunikationZumAGAufbauen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    if (!HatTransport(i.art)) return Ende(i, kAufruf, kMpiFehlerNichtVerfuegbar, status);
    if (!i.transport || !i.transport->Verbunden()) {
      return Ende(i, kAufruf, kMpiFehlerNichtVerbunden, status);
    }
    // The ISO connection reaches the CPU at rack and slot directly; S7 routing through it to
    // another subnet is not offered.
    if (mitRouting != 0) return Ende(i, kAufruf, kMpiFehlerNichtUnterstuetzt, status);
    i.kommunikation = true;
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_KommunikationAbschliessen(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (!HatTransport(i.art)) {
      return Ende(i, "MPI_V2_MPI_KommunikationAbschliessen", kMpiFehlerNichtVerfuegbar, nullptr);
    }
    i.kommunikation = false;
    return Ende(i, "MPI_V2_MPI_KommunikationAbschliessen", kMpiOk, nullptr);
  });
}

// ---- Variables -----------------------------------------------------------------------------

int MPI_V2_MPI_AufrufStatusVarSingleShot(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                         StrukturStatusSteuernVariable** variablen, std::uint16_t* status,
                                         int anzahl) {
  constexpr const char* kAufruf = "MPI_V2_MPI_AufrufStatusVarSingleShot";
  return MitInstanz(handle, status, [&](Instanz& i) {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    int e = AntwortBereit(i, laenge);
    if (e == kMpiOk) e = ElementeBilden(variablen, anzahl, false, elemente, zu);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::vector<ElementAntwort> antworten;
    std::uint16_t s = 0;
    e = i.transport->Lesen(elemente, antworten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (antworten.size() != elemente.size()) return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    e = LeseAntwortSchreiben(antworten, puffer, laenge);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    bool alleGut = std::all_of(antworten.begin(), antworten.end(),
                               [](const ElementAntwort& a) { return a.rueckgabe == komm::kElementOk; });
    return Ende(i, kAufruf, kMpiOk, status, alleGut ? 0 : kMpiStatusElementFehler);
  });
}

int MPI_V2_MPI_StatusVarDatenVomAGAuswerten(int handle, std::span<const std::uint8_t> antwort,
                                            StrukturStatusSteuernVariable** variablen, int anzahl) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) -> int {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    if (ElementeBilden(variablen, anzahl, false, elemente, zu) != kMpiOk || antwort.size() < 2 ||
        U16(antwort.data()) != elemente.size()) {
      Ende(i, "MPI_V2_MPI_StatusVarDatenVomAGAuswerten", kMpiFehlerParameter, nullptr);
      return 0;
    }
    bool alle = true;
    std::size_t pos = 2;
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      if (pos + 4 > antwort.size()) {
        alle = false;
        break;
      }
      const std::uint8_t code = antwort[pos];
      const std::size_t n = U16(antwort.data() + pos + 2);
      pos += 4;
      if (pos + n > antwort.size()) {
        alle = false;
        break;
      }
      std::span<const std::uint8_t> daten = antwort.subspan(pos, n);
      pos += n + (n & 1);
      if (code != komm::kElementOk || n != WertBytes(elemente[k]) || n > 4) {
        alle = false;
        continue;
      }
      StrukturStatusSteuernVariable& v = *zu[k];
      v.wertGelesen = GrossEndian(daten);
      std::copy(daten.begin(), daten.end(), v.datenPuffer.begin());
    }
    Ende(i, "MPI_V2_MPI_StatusVarDatenVomAGAuswerten", alle ? kMpiOk : kMpiFehlerProtokoll, nullptr,
         alle ? 0 : kMpiStatusElementFehler);
    return alle ? 1 : 0;
  });
}

int MPI_V2_MPI_AufrufSteuernVarSingleShot(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                          StrukturStatusSteuernVariable** variablen, std::uint16_t* status,
                                          int anzahl) {
  constexpr const char* kAufruf = "MPI_V2_MPI_AufrufSteuernVarSingleShot";
  return MitInstanz(handle, status, [&](Instanz& i) {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    int e = AntwortBereit(i, laenge);
    if (e == kMpiOk) e = ElementeBilden(variablen, anzahl, true, elemente, zu);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (puffer.size() < 2 + elemente.size()) return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
    std::vector<std::vector<std::uint8_t>> daten;
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      const std::uint32_t n = WertBytes(elemente[k]);
      const std::uint32_t w = zu[k]->wertSchreiben;
      std::vector<std::uint8_t> d(n);
      if (elemente[k].transport == komm::kTransportBit) {
        d[0] = w != 0 ? 1 : 0;
      } else {
        for (std::uint32_t j = 0; j < n; ++j) d[j] = static_cast<std::uint8_t>(w >> (8 * (n - 1 - j)));
      }
      daten.push_back(std::move(d));
    }
    std::vector<std::uint8_t> rueckgaben;
    std::uint16_t s = 0;
    e = i.transport->Schreiben(elemente, daten, rueckgaben, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (rueckgaben.size() != elemente.size()) return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    PutU16(puffer.data(), static_cast<std::uint16_t>(rueckgaben.size()));
    std::copy(rueckgaben.begin(), rueckgaben.end(), puffer.begin() + 2);
    *laenge = static_cast<int>(2 + rueckgaben.size());
    bool alleGut = std::all_of(rueckgaben.begin(), rueckgaben.end(),
                               [](std::uint8_t r) { return r == komm::kElementOk; });
    return Ende(i, kAufruf, kMpiOk, status, alleGut ? 0 : kMpiStatusElementFehler);
  });
}

int MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(int handle, std::span<const std::uint8_t> antwort,
                                             StrukturStatusSteuernVariable** variablen, int anzahl) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) -> int {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    bool alle = ElementeBilden(variablen, anzahl, true, elemente, zu) == kMpiOk && antwort.size() >= 2 &&
                U16(antwort.data()) == elemente.size() && antwort.size() >= 2 + elemente.size();
    if (alle) {
      for (std::size_t k = 0; k < elemente.size(); ++k) {
        if (antwort[2 + k] != komm::kElementOk) alle = false;
      }
    }
    Ende(i, "MPI_V2_MPI_SteuernVarDatenVomAGAuswerten", alle ? kMpiOk : kMpiFehlerProtokoll, nullptr,
         alle ? 0 : kMpiStatusElementFehler);
    return alle ? 1 : 0;
  });
}

// ---- Area reads ----------------------------------------------------------------------------

int MPI_V2_ReadDBByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                      std::uint16_t db, std::uint16_t* status) {
  return BereichLesen(handle, "MPI_V2_ReadDBByte", komm::kBereichDB, db, start, anzahl, puffer, status);
}
int MPI_ANA_ReadMerkerByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                           std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadMerkerByte", komm::kBereichMerker, 0, start, anzahl, puffer,
                      status);
}
int MPI_ANA_ReadEingangsByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                             std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadEingangsByte", komm::kBereichEingaenge, 0, start, anzahl, puffer,
                      status);
}
int MPI_ANA_ReadAusgangsByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                             std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadAusgangsByte", komm::kBereichAusgaenge, 0, start, anzahl, puffer,
                      status);
}
int MPI_ANA_ReadPeripherieEingangsByte(int handle, std::uint32_t start, std::uint32_t anzahl,
                                       std::uint8_t* puffer, std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadPeripherieEingangsByte", komm::kBereichPeripherie, 0, start,
                      anzahl, puffer, status);
}
int MPI_ANA_ReadTimer(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                      std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadTimer", komm::kBereichZeiten, 0, start, anzahl, puffer, status);
}
int MPI_ANA_ReadCounter(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                        std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadCounter", komm::kBereichZaehler, 0, start, anzahl, puffer, status);
}

int MPI_V2_OP_Protokoll_Daten_Lesen(int handle, const std::uint8_t* elemente, int anzahl,
                                    std::span<std::uint8_t> antwort, int* antwortLaenge,
                                    std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_OP_Protokoll_Daten_Lesen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = AntwortBereit(i, antwortLaenge);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (elemente == nullptr || anzahl < 1 || anzahl > 255) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::vector<Element> liste;
    for (int k = 0; k < anzahl; ++k) {
      const std::uint8_t* a = elemente + 10 * k;
      Element el;
      el.transport = a[1];
      el.anzahl = U16(a + 2);
      el.db = U16(a + 4);
      el.bereich = a[6];
      const std::uint32_t adresse = static_cast<std::uint32_t>(a[7]) << 16 | U16(a + 8);
      const bool zahlen = el.transport == komm::kTransportZeit || el.transport == komm::kTransportZaehler;
      if (a[0] != 0x10 || el.anzahl == 0 || !(el.transport == komm::kTransportByte || zahlen) ||
          (zahlen && el.bereich != el.transport)) {
        return Ende(i, kAufruf, kMpiFehlerParameter, status);
      }
      el.start = zahlen ? adresse : adresse >> 3;
      liste.push_back(el);
    }
    std::vector<ElementAntwort> antworten;
    std::uint16_t s = 0;
    e = i.transport->Lesen(liste, antworten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (antworten.size() != liste.size()) return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < liste.size(); ++k) {
      const auto& a = antworten[k];
      const bool gut = a.rueckgabe == komm::kElementOk;
      const std::size_t n = gut ? a.daten.size() : 0;
      const bool zahlen = liste[k].transport != komm::kTransportByte;
      if (pos + 4 + n + (n & 1) > antwort.size()) {
        return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
      }
      antwort[pos] = a.rueckgabe;
      antwort[pos + 1] = gut ? (zahlen ? 0x09 : 0x04) : 0x00;
      PutU16(antwort.data() + pos + 2, static_cast<std::uint16_t>(zahlen ? n : 8 * n));
      if (n > 0) std::memcpy(antwort.data() + pos + 4, a.daten.data(), n);
      pos += 4 + n;
      if (n & 1) antwort[pos++] = 0;
    }
    *antwortLaenge = static_cast<int>(pos);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

// ---- System status lists -------------------------------------------------------------------

int MPI_V2_MPI_InfoUeberAGAbfragen(int handle, std::span<std::uint8_t> puffer, std::uint16_t szlId,
                                   std::uint16_t index, int* laenge, std::uint16_t* status) {
  return SzlAbfragen(handle, "MPI_V2_MPI_InfoUeberAGAbfragen", szlId, index, puffer, laenge, status);
}

int MPI_V2_MPI_GetMoeglicheSZLs(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                std::uint16_t* status) {
  return SzlAbfragen(handle, "MPI_V2_MPI_GetMoeglicheSZLs", 0x0000, 0x0000, puffer, laenge, status);
}

int MPI_V2_MPI_GetCPUFehlerLEDsSZL(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                   std::uint16_t* status) {
  return SzlAbfragen(handle, "MPI_V2_MPI_GetCPUFehlerLEDsSZL", 0x0019, 0x0000, puffer, laenge, status);
}

bool MPI_V2_MPI_Auswerten_SZL_0000_0000(std::span<const std::uint8_t> antwort, std::uint16_t* ids, int max,
                                        int* anzahl) {
  SzlAnsicht s;
  if (ids == nullptr || anzahl == nullptr || !SzlPruefen(antwort, 0x00, 2, &s)) return false;
  int n = 0;
  for (int k = 0; k < s.satzAnzahl && n < max; ++k) ids[n++] = U16(s.saetze + k * s.satzLaenge);
  *anzahl = n;
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0011_0000(std::span<const std::uint8_t> antwort, std::string* bestellNummer,
                                        std::string* modulText, std::uint8_t firmware[4]) {
  SzlAnsicht s;
  if (!SzlPruefen(antwort, 0x11, 28, &s)) return false;
  std::string bestell, modul;
  std::uint8_t fw[4] = {' ', 0, 0, 0};
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    switch (U16(r)) {
      case 0x0001:
        bestell = OhneBlanks(r + 2, 20);
        break;
      case 0x0006:
        modul = OhneBlanks(r + 2, 20);
        break;
      case 0x0007:
        fw[0] = r[24];
        fw[1] = r[25];
        fw[2] = r[26];
        fw[3] = r[27];
        break;
      default:
        break;
    }
  }
  if (bestellNummer != nullptr) *bestellNummer = bestell;
  if (modulText != nullptr) *modulText = modul;
  if (firmware != nullptr) std::memcpy(firmware, fw, 4);
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0013_0000(std::span<const std::uint8_t> antwort, MpiSpeicherSatz saetze[5]) {
  SzlAnsicht s;
  if (saetze == nullptr || !SzlPruefen(antwort, 0x13, 36, &s)) return false;
  for (int k = 0; k < 5; ++k) saetze[k] = MpiSpeicherSatz{};
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    const std::uint16_t index = U16(r);
    if (index < 1 || index > 5) continue;
    MpiSpeicherSatz& z = saetze[index - 1];
    z.vorhanden = true;
    z.index = index;
    z.groesse = U32(r + 4);
    z.belegt = U32(r + 16) + U32(r + 28);
  }
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0014_0000(std::span<const std::uint8_t> antwort, std::uint16_t werte[7]) {
  SzlAnsicht s;
  if (werte == nullptr || !SzlPruefen(antwort, 0x14, 8, &s)) return false;
  for (int k = 0; k < 7; ++k) werte[k] = 0;
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    const std::uint16_t index = U16(r);
    if (index >= 1 && index <= 7) werte[index - 1] = U16(r + 4);
  }
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0015_0000(std::span<const std::uint8_t> antwort, std::uint16_t werte[10]) {
  SzlAnsicht s;
  if (werte == nullptr || !SzlPruefen(antwort, 0x15, 6, &s)) return false;
  for (int k = 0; k < 10; ++k) werte[k] = 0;
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    int platz = -1;
    switch (U16(r) >> 8) {
      case kTypOB:
        platz = 0;
        break;
      case kTypDB:
        platz = 1;
        break;
      case kTypSDB:
        platz = 2;
        break;
      case kTypFB:
        platz = 3;
        break;
      case kTypFC:
        platz = 4;
        break;
      default:
        break;
    }
    if (platz < 0) continue;
    werte[platz] = U16(r + 2);
    werte[platz + 5] = U16(r + 4);
  }
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0019_0000(std::span<const std::uint8_t> antwort, bool an[3],
                                        std::uint32_t wert[3]) {
  SzlAnsicht s;
  if (an == nullptr || wert == nullptr || !SzlPruefen(antwort, 0x19, 4, &s)) return false;
  static constexpr std::uint16_t kLeds[3] = {0x0001, 0x000B, 0x000C};  // SF, BF1, BF2
  for (int j = 0; j < 3; ++j) {
    an[j] = false;
    wert[j] = 0;
  }
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    for (int j = 0; j < 3; ++j) {
      if (U16(r) != kLeds[j]) continue;
      an[j] = r[2] != 0;
      wert[j] = r[3];
    }
  }
  return true;
}

bool MPI_V2_Auswerten_SZL_0132_0001(std::span<const std::uint8_t> antwort, std::uint8_t werte[11]) {
  SzlAnsicht s;
  if (werte == nullptr || !SzlPruefen(antwort, 0x32, 36, &s) || s.satzAnzahl < 1) return false;
  const std::uint8_t* r = s.saetze;
  auto wort = [&](int w) { return static_cast<std::uint8_t>(std::min<int>(U16(r + 2 * w), 255)); };
  werte[0] = wort(0);
  werte[1] = wort(1);
  werte[2] = wort(3);
  werte[3] = wort(2);
  werte[4] = wort(4);
  werte[5] = wort(5);
  werte[6] = wort(6);
  werte[7] = wort(7);
  werte[8] = wort(9);
  werte[9] = r[34];
  werte[10] = r[35];
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0424_0000(std::span<const std::uint8_t> antwort, std::uint8_t* zustand) {
  SzlAnsicht s;
  if (zustand == nullptr || !SzlPruefen(antwort, 0x24, 4, &s) || s.satzAnzahl < 1) return false;
  *zustand = s.saetze[3];
  return true;
}

// ---- Blocks --------------------------------------------------------------------------------

bool MpiBausteinNameZerlegen(const char* name, std::uint8_t* typ, std::uint16_t* nummer) {
  if (name == nullptr || typ == nullptr || nummer == nullptr) return false;
  std::string n;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != ' ') n += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  static const std::pair<const char*, std::uint8_t> kTypen[] = {
      {"SDB", kTypSDB}, {"SFC", kTypSFC}, {"SFB", kTypSFB}, {"OB", kTypOB},
      {"DB", kTypDB},   {"FC", kTypFC},   {"FB", kTypFB}};
  for (const auto& [kuerzel, code] : kTypen) {
    const std::size_t l = std::strlen(kuerzel);
    if (n.compare(0, l, kuerzel) != 0) continue;
    const std::string zahl = n.substr(l);
    std::uint32_t wert = 0;
    auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    if (zahl.empty() || fehler != std::errc() || ende != zahl.data() + zahl.size() || wert > 65535) {
      return false;
    }
    *typ = code;
    *nummer = static_cast<std::uint16_t>(wert);
    return true;
  }
  return false;
}

int MPI_V2_MPI_GetBausteinverzeichnis_AG(int handle, BausteinverzeichnisStruct* verzeichnis,
                                         std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetBausteinverzeichnis_AG";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (verzeichnis == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    const std::pair<std::uint8_t, BausteinListe*> listen[] = {
        {kTypOB, &verzeichnis->ob},  {kTypFB, &verzeichnis->fb},   {kTypFC, &verzeichnis->fc},
        {kTypDB, &verzeichnis->db},  {kTypSDB, &verzeichnis->sdb}, {kTypSFB, &verzeichnis->sfb},
        {kTypSFC, &verzeichnis->sfc}};
    for (const auto& [typ, liste] : listen) {
      std::vector<std::uint16_t> nummern;
      std::uint16_t s = 0;
      e = i.transport->BausteinListe(typ, nummern, &s);
      if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
      if (nummern.size() > liste->nummern.size()) {
        return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
      }
      std::copy(nummern.begin(), nummern.end(), liste->nummern.begin());
      liste->anzahl = static_cast<std::uint16_t>(nummern.size());
    }
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_BausteinVorhanden(int handle, const char* name, std::uint16_t* status,
                                 std::uint32_t zeitstempel[2]) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinVorhanden";
  int vorhanden = 0;
  MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    if (!MpiBausteinNameZerlegen(name, &typ, &nummer)) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    bool da = false;
    std::uint32_t lade = 0, mc7 = 0;
    std::uint16_t s = 0;
    e = i.transport->BausteinInfo(typ, nummer, &da, &lade, &mc7, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    vorhanden = da ? 1 : 0;
    if (zeitstempel != nullptr) {
      zeitstempel[0] = lade;
      zeitstempel[1] = mc7;
    }
    return Ende(i, kAufruf, kMpiOk, status);
  });
  return vorhanden;
}

int MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung(int /*handle*/, const char* name, char kennung[8]) {
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
  if (kennung == nullptr || !MpiBausteinNameZerlegen(name, &typ, &nummer)) return 0;
  static constexpr char kHex[] = "0123456789ABCDEF";
  kennung[0] = '0';
  kennung[1] = kHex[typ & 0x0F];
  for (int k = 6; k >= 2; --k) {
    kennung[k] = static_cast<char>('0' + nummer % 10);
    nummer = static_cast<std::uint16_t>(nummer / 10);
  }
  kennung[7] = '\0';
  return 1;
}

int MPI_V2_MPI_GetBausteinDreiByteKennung(int /*handle*/, const char* name, std::uint8_t kennung[3]) {
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
  if (kennung == nullptr || !MpiBausteinNameZerlegen(name, &typ, &nummer)) return 0;
  kennung[0] = typ;
  kennung[1] = static_cast<std::uint8_t>(nummer >> 8);
  kennung[2] = static_cast<std::uint8_t>(nummer);
  return 1;
}

int MPI_V2_MPI_BausteinDatenImAGAbfragen(int handle, const std::uint8_t kennung[3], std::uint16_t werte[3],
                                         std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinDatenImAGAbfragen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (kennung == nullptr || werte == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    bool da = false;
    std::uint32_t lade = 0, mc7 = 0;
    std::uint16_t s = 0;
    e = i.transport->BausteinInfo(kennung[0], U16(kennung + 1), &da, &lade, &mc7, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (!da) return Ende(i, kAufruf, kMpiFehlerSteuerung, status);
    werte[0] = static_cast<std::uint16_t>(lade);
    werte[1] = static_cast<std::uint16_t>(mc7);
    werte[2] = static_cast<std::uint16_t>(mc7);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_BausteinEmpfangen(int handle, const char kennung[8], std::uint8_t* puffer,
                                 std::uint32_t* empfangen, std::uint32_t groesse, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinEmpfangen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    if (empfangen != nullptr) *empfangen = 0;
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    if (puffer == nullptr || empfangen == nullptr || !SiebenByteKennungZerlegen(kennung, &typ, &nummer)) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::vector<std::uint8_t> block;
    std::uint16_t s = 0;
    e = i.transport->Hochladen(typ, nummer, block, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (kMpiUploadKopf + block.size() > groesse) {
      return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
    }
    std::memset(puffer, 0, kMpiUploadKopf);
    std::memcpy(puffer, kennung, 7);
    PutU32(puffer + 8, static_cast<std::uint32_t>(block.size()));
    if (!block.empty()) std::memcpy(puffer + kMpiUploadKopf, block.data(), block.size());
    *empfangen = static_cast<std::uint32_t>(kMpiUploadKopf + block.size());
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_BausteinInAGUebertragen(int handle, std::span<const std::uint8_t> mc7, const char* /*name*/,
                                       std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinInAGUebertragen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (mc7.size() < 36) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    std::uint16_t s = 0;
    e = i.transport->Herunterladen(mc7, &s);
    return Ende(i, kAufruf, e, status, s);
  });
}

int MPI_V2_MPI_BausteinLoeschen(int handle, const char* name, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinLoeschen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    if (!MpiBausteinNameZerlegen(name, &typ, &nummer)) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::uint16_t s = 0;
    e = i.transport->Loeschen(typ, nummer, &s);
    return Ende(i, kAufruf, e, status, s);
  });
}

namespace {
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
}  // namespace

int MPI_V2_MPI_AGKomprimieren(int handle, std::uint16_t* status) {
  return Dienst(handle, "MPI_V2_MPI_AGKomprimieren", status,
                [](KommTransport& t, std::uint16_t* s) { return t.Komprimieren(s); });
}

int MPI_V2_MPI_Neustart(int handle, std::uint16_t* status) {
  return Dienst(handle, "MPI_V2_MPI_Neustart", status,
                [](KommTransport& t, std::uint16_t* s) { return t.Starten(s); });
}

int MPI_V2_MPI_Stop(int handle, std::uint16_t* status) {
  return Dienst(handle, "MPI_V2_MPI_Stop", status,
                [](KommTransport& t, std::uint16_t* s) { return t.Stoppen(s); });
}

int MPI_V2_MPI_GetZyklusDaten(int handle, std::uint16_t werte[5], std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetZyklusDaten";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (werte == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    for (int k = 0; k < 5; ++k) werte[k] = 0;
    // Interrupt status list 0x0222 of OB1: its start information holds the last, shortest and
    // longest cycle time (ms) at bytes 6, 8 and 10.
    std::vector<std::uint8_t> daten;
    std::uint16_t s = 0;
    e = i.transport->SzlLesen(0x0222, 0x0001, daten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    SzlAnsicht a;
    if (!SzlPruefen(daten, 0x22, 12, &a) || a.satzAnzahl < 1) {
      return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    }
    werte[3] = U16(a.saetze + 6);
    werte[0] = U16(a.saetze + 8);
    werte[1] = U16(a.saetze + 10);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

namespace {
// "OB1", "FC5", ... of a block type and number as the lists give them; empty for type 0.
std::string StapelBausteinName(std::uint8_t typ, std::uint16_t nummer) {
  const char* art = nullptr;
  switch (typ) {
    case 0x08: art = "OB"; break;
    case 0x0A: art = "DB"; break;
    case 0x0B: art = "SDB"; break;
    case 0x0C: art = "FC"; break;
    case 0x0D: art = "SFC"; break;
    case 0x0E: art = "FB"; break;
    case 0x0F: art = "SFB"; break;
    default: break;
  }
  if (art == nullptr) return typ == 0 ? std::string() : "?" + std::to_string(nummer);
  return art + std::to_string(nummer);
}
void StapelText(std::uint8_t* ziel, const std::string& text) {
  std::memset(ziel, 0, 10);
  std::memcpy(ziel, text.data(), std::min<std::size_t>(text.size(), 9));
}
void HostU16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
void HostU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
}  // namespace

int MPI_V2_MPI_GetUStackDatenVomAG(int handle, std::uint8_t ebene, std::uint8_t* ausgabe, std::size_t groesse,
                                   std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetUStackDatenVomAG";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (ausgabe == nullptr || groesse < kMpiUStackGroesse) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    std::vector<std::uint8_t> daten;
    std::uint16_t s = 0;
    e = i.transport->SzlLesen(kSzlUnterbrechungsStapel, ebene, daten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    SzlAnsicht a;
    if (!SzlPruefen(daten, kSzlUnterbrechungsStapel & 0xFF, kSzlUnterbrechungsStapelSatz, &a) || a.satzAnzahl < 1) {
      return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    }
    const std::uint8_t* r = a.saetze;
    std::memset(ausgabe, 0, kMpiUStackGroesse);
    StapelText(ausgabe, StapelBausteinName(r[0], U16(r + 2)));
    HostU16(ausgabe + 10, U16(r + 4));
    StapelText(ausgabe + 12, StapelBausteinName(r[6], U16(r + 8)));
    HostU16(ausgabe + 22, U16(r + 10));
    HostU16(ausgabe + 24, U16(r + 12));
    HostU16(ausgabe + 26, U16(r + 14));
    HostU16(ausgabe + 28, U16(r + 16));
    for (int k = 0; k < 6; ++k) HostU32(ausgabe + 30 + 4 * k, U32(r + 18 + 4 * k));
    ausgabe[54] = r[42];
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_GetBStackDatenVomAG(int handle, std::uint8_t* eintraege, std::size_t groesse, short* anzahl,
                                   std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetBStackDatenVomAG";
  if (anzahl != nullptr) *anzahl = 0;
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (eintraege == nullptr || anzahl == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    std::vector<std::uint8_t> daten;
    std::uint16_t s = 0;
    e = i.transport->SzlLesen(kSzlBausteinStapel, 0, daten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    SzlAnsicht a;
    if (!SzlPruefen(daten, kSzlBausteinStapel & 0xFF, kSzlBausteinStapelSatz, &a)) {
      return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    }
    const std::size_t platz = std::min<std::size_t>(groesse / kMpiBStackEintrag, 0x7FFF);
    const std::size_t n = std::min<std::size_t>(a.satzAnzahl, platz);
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t* r = a.saetze + k * a.satzLaenge;
      std::uint8_t* z = eintraege + k * kMpiBStackEintrag;
      std::memset(z, 0, kMpiBStackEintrag);
      StapelText(z, StapelBausteinName(r[0], U16(r + 2)));
      HostU16(z + 10, U16(r + 4));
      HostU16(z + 12, U16(r + 6));
      z[14] = r[8];
    }
    *anzahl = static_cast<short>(n);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_ErreichbareTeilnehmer(int handle, std::uint8_t* /*puffer*/, int /*reserve*/) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    // Kind 104 reaches one CPU and has no bus to list.
    int e = HatTransport(i.art) ? kMpiFehlerNichtUnterstuetzt : kMpiFehlerNichtVerfuegbar;
    return Ende(i, "MPI_V2_MPI_ErreichbareTeilnehmer", e, nullptr);
  });
}

int MPI_V2_MPI_GetDirektAngeschlosseneCPU(int handle, int* adresse) {
  if (adresse != nullptr) *adresse = 255;
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    int e = HatTransport(i.art) ? kMpiFehlerNichtUnterstuetzt : kMpiFehlerNichtVerfuegbar;
    return Ende(i, "MPI_V2_MPI_GetDirektAngeschlosseneCPU", e, nullptr);
  });
}

// ---- Password ------------------------------------------------------------------------------

bool MPI_V2_MPI_PasswortStringToBin(const char* text, std::uint8_t bin[8], std::uint8_t kodierung) {
  if (text == nullptr || bin == nullptr) return false;
  const std::size_t n = std::strlen(text);
  if (n == 0 || n > 8) return false;
  std::uint8_t klar[8];
  for (std::size_t k = 0; k < 8; ++k) klar[k] = k < n ? static_cast<std::uint8_t>(text[k]) : ' ';
  bin[0] = klar[0] ^ kodierung;
  bin[1] = klar[1] ^ kodierung;
  for (int k = 2; k < 8; ++k) bin[k] = klar[k] ^ kodierung ^ bin[k - 2];
  return true;
}

int MPI_V2_MPI_IstPasswortAbfrageNotwendig(int handle, int* notwendig, char zugriff, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_IstPasswortAbfrageNotwendig";
  if (notwendig != nullptr) *notwendig = 0;
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (notwendig == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    // Protection data, list 0x0232 index 4: the protection level in force at bytes 6-7
    // (1 none, 2 write protection, 3 read and write protection).
    std::vector<std::uint8_t> daten;
    std::uint16_t s = 0;
    e = i.transport->SzlLesen(0x0232, 0x0004, daten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    SzlAnsicht a;
    if (!SzlPruefen(daten, 0x32, 8, &a) || a.satzAnzahl < 1) {
      return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    }
    const std::uint16_t stufe = U16(a.saetze + 6);
    const bool schreiben = zugriff == 'W' || zugriff == 'w';
    *notwendig = (schreiben ? stufe >= 2 : stufe >= 3) ? 1 : 0;
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_PasswortUebergeben(int handle, const std::uint8_t passwort[8], int* akzeptiert,
                                  std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_PasswortUebergeben";
  if (akzeptiert != nullptr) *akzeptiert = 0;
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (passwort == nullptr || akzeptiert == nullptr) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::uint16_t s = 0;
    e = i.transport->PasswortSetzen(std::span<const std::uint8_t, 8>(passwort, 8), &s);
    if (e == kMpiFehlerSteuerung) return Ende(i, kAufruf, kMpiOk, status);  // rejected
    if (e == kMpiOk) *akzeptiert = 1;
    return Ende(i, kAufruf, e, status, s);
  });
}

}  // namespace platform
