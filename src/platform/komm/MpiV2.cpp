// The communication library: instances, time-outs, trace and the results' texts. The services
// live in files of their own (MpiV2Verbindung: links and bus, MpiV2Variablen, MpiV2Szl,
// MpiV2Bausteine, MpiV2Betrieb: state, cycle and stacks, MpiV2Passwort, MpiV2BusParameter).
#include "MpiV2.h"

#include <atomic>
#include <cstdio>
#include <map>

#include "Pfade.h"
#include <cstring>

#include "MpiV2Intern.h"

namespace platform {

namespace {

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

bool GueltigeArt(int art) { return MpiArtSuchen(art) != nullptr; }

}  // namespace

std::unique_ptr<KommTransport> komm::intern::NeuerTransport(int art) {
  if (art == kMpiArtRFC1006) {
    std::lock_guard lock(g_fabrikSperre);
    if (g_fabrik) return g_fabrik();
    return komm::EigenerS7Transport();
  }
  if (IstAdapterArt(art)) return komm::EigenerAdapterTransport(art);
  return nullptr;
}

std::shared_ptr<Instanz> komm::intern::Suchen(int handle) {
  std::lock_guard lock(Tabelle().sperre);
  auto it = Tabelle().instanzen.find(handle);
  return it == Tabelle().instanzen.end() ? nullptr : it->second;
}

int komm::intern::Ende(Instanz& i, const char* aufruf, int ergebnis, std::uint16_t* status, std::uint16_t s) {
  if (ergebnis != kMpiOk && s == 0) s = MpiEigenerStatus(ergebnis);
  if (status != nullptr) *status = s;
  SpurSchreiben(i, aufruf, ergebnis, s);
  return ergebnis;
}

bool komm::intern::IstAdapterArt(int art) {
  return art == kMpiArtRS232 || art == kMpiArtNetLink || art == kMpiArtNetLinkPro;
}

bool komm::intern::HatTransport(int art) { return art == kMpiArtRFC1006 || IstAdapterArt(art); }

int komm::intern::Bereit(const Instanz& i) {
  if (!HatTransport(i.art)) return kMpiFehlerNichtVerfuegbar;
  if (!i.transport || !i.transport->Verbunden() || !i.kommunikation) {
    return kMpiFehlerNichtVerbunden;
  }
  return kMpiOk;
}

int komm::intern::AntwortBereit(const Instanz& i, int* laenge) {
  if (laenge != nullptr) *laenge = 0;
  const int e = Bereit(i);
  if (e != kMpiOk) return e;
  return laenge == nullptr ? kMpiFehlerParameter : kMpiOk;
}

void komm::intern::Schliessen(Instanz& i) {
  i.kommunikation = false;
  i.busGestartet = false;
  if (i.transport) i.transport->Trennen();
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
int komm::KommTransport::Hochladen(std::uint8_t, std::uint16_t, std::vector<std::uint8_t>&, std::uint32_t*,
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
int komm::KommTransport::AdapterOeffnen(const VerbindungsZiel&, bool* portFehler, std::uint16_t* status) {
  if (portFehler != nullptr) *portFehler = false;
  if (status != nullptr) *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::BusStarten(const VerbindungsZiel&, std::uint16_t* status) {
  if (status != nullptr) *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
  return kMpiFehlerNichtUnterstuetzt;
}
int komm::KommTransport::TeilnehmerLesen(TeilnehmerListe&, std::uint16_t* status) {
  if (status != nullptr) *status = MpiEigenerStatus(kMpiFehlerNichtUnterstuetzt);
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
    case kMpiFehlerUploadAbweichung:
      return "uploaded block differs from the one asked for";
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
  i->ziel.busParameter = i->busParam;
  i->ziel.autoBaud = art == kMpiArtNetLinkPro;
  i->transport = NeuerTransport(art);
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
    // An open adapter takes it at once: it bounds the wait for each whole answer.
    if (i.transport) i.transport->TimeoutsSetzen(millisekunden * 1000u, millisekunden * 1000u);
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


}  // namespace platform
