// The links per kind, the bus start, routing and the communication with the controller.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MpiV2Intern.h"

namespace platform {

// ---- Adapter links -------------------------------------------------------------------------

namespace {

// Opens the adapter of an adapter kind with the instance's time-outs.
int AdapterOeffnen(Instanz& i, const char* aufruf, int art, bool* portFehler) {
  if (i.art != art) return Ende(i, aufruf, kMpiFehlerArt, nullptr);
  Schliessen(i);
  if (!i.transport) i.transport = NeuerTransport(i.art);
  if (!i.transport) return Ende(i, aufruf, kMpiFehlerNichtVerfuegbar, nullptr);
  i.ziel.timeoutLesenUs = art == kMpiArtRS232 ? i.timeoutRs232Ms * 1000u : i.timeoutLesenUs;
  i.ziel.timeoutSchreibenUs = art == kMpiArtRS232 ? i.timeoutRs232Ms * 1000u : i.timeoutSchreibenUs;
  i.ziel.timeoutSeriellMs = i.timeoutRs232Ms;
  std::uint16_t s = 0;
  const int e = i.transport->AdapterOeffnen(i.ziel, portFehler, &s);
  return Ende(i, aufruf, e, nullptr, s);
}

int AdapterSchliessen(int handle, const char* aufruf, int art) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art != art) return Ende(i, aufruf, kMpiFehlerArt, nullptr);
    Schliessen(i);
    return Ende(i, aufruf, kMpiOk, nullptr);
  });
}

}  // namespace

int MPI_V2_MPI_SchnittstelleOeffnen(int handle, std::uint16_t com, std::uint32_t baud, int* portFehler) {
  if (portFehler != nullptr) *portFehler = 0;
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    i.ziel.com = com;
    i.ziel.baudrate = baud;
    bool fehler = false;
    const int e = AdapterOeffnen(i, "MPI_V2_MPI_SchnittstelleOeffnen", kMpiArtRS232, &fehler);
    if (portFehler != nullptr) *portFehler = fehler ? 1 : 0;
    return e;
  });
}
int MPI_V2_MPI_SchnittstelleSchliessen(int handle) {
  return AdapterSchliessen(handle, "MPI_V2_MPI_SchnittstelleSchliessen", kMpiArtRS232);
}
int MPI_V2_VerbindungZuNetLinkAufbauen(int handle, const char* ip) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (ip == nullptr) return Ende(i, "MPI_V2_VerbindungZuNetLinkAufbauen", kMpiFehlerParameter, nullptr);
    i.ziel.ipAdresse = ip;
    i.ziel.port = komm::NetLinkPort();
    return AdapterOeffnen(i, "MPI_V2_VerbindungZuNetLinkAufbauen", kMpiArtNetLink, nullptr);
  });
}
int MPI_V2_VerbindungZuNetLinkAbbauen(int handle) {
  return AdapterSchliessen(handle, "MPI_V2_VerbindungZuNetLinkAbbauen", kMpiArtNetLink);
}
int MPI_V2_VerbindungZuNetLinkProAufbauen(int handle, const char* ip) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (ip == nullptr) return Ende(i, "MPI_V2_VerbindungZuNetLinkProAufbauen", kMpiFehlerParameter, nullptr);
    i.ziel.ipAdresse = ip;
    i.ziel.port = i.netLinkProPort != 0 ? i.netLinkProPort : MPI_V2_GetStdPortNummer_NetLinkPro();
    return AdapterOeffnen(i, "MPI_V2_VerbindungZuNetLinkProAufbauen", kMpiArtNetLinkPro, nullptr);
  });
}
int MPI_V2_VerbindungZuNetLinkProAbbauen(int handle) {
  return AdapterSchliessen(handle, "MPI_V2_VerbindungZuNetLinkProAbbauen", kMpiArtNetLinkPro);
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
    if (!i.transport) i.transport = NeuerTransport(i.art);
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
    i.ziel.autoBaud = an;
    return Ende(i, "MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung", kMpiOk, nullptr);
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
    if (p->busProfil > 1 || !BaudCodeGueltig(p->baudratenCode)) {
      return Ende(i, "MPI_V2_NetLinkPro_BusParamStructBeschreiben", kMpiFehlerParameter, nullptr);
    }
    // Taken onto the bus by the bus start that follows.
    i.busParam = *p;
    i.ziel.busParameter = *p;
    return Ende(i, "MPI_V2_NetLinkPro_BusParamStructBeschreiben", kMpiOk, nullptr);
  });
}


// ---- Bus start, routing, communication -----------------------------------------------------

int MPI_V2_EinleitungsSequenz(int handle, int hoechste, int eigene, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_EinleitungsSequenz";
  return MitInstanz(handle, status, [&](Instanz& i) {
    if (!HatTransport(i.art)) return Ende(i, kAufruf, kMpiFehlerNichtVerfuegbar, status);
    if (i.art == kMpiArtRFC1006) {
      // Over ISO on TCP there is no bus to start: the transport must stand.
      int e = i.transport && i.transport->Verbunden() ? kMpiOk : kMpiFehlerNichtVerbunden;
      return Ende(i, kAufruf, e, status);
    }
    if (!i.transport || !i.transport->AdapterOffen()) return Ende(i, kAufruf, kMpiFehlerNichtVerbunden, status);
    if (eigene < 0 || eigene > 126 || hoechste < 1 || hoechste > 126) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    i.ziel.eigeneAdresse = eigene;
    i.ziel.hoechsteAdresse = hoechste;
    if (i.art == kMpiArtRS232) {
      // The serial adapter's bus runs at 187.5 kbit/s unless the adapter finds another rate.
      MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(&i.ziel.busParameter, 2);
    }
    std::uint16_t s = 0;
    const int e = i.transport->BusStarten(i.ziel, &s);
    i.busGestartet = e == kMpiOk;
    return Ende(i, kAufruf, e, status, s);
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

int MPI_V2_KommunikationZumAGAufbauen(int handle, int agAdresse, std::uint16_t* status, int /*reserve1*/,
                                      int /*reserve2*/, int mitRouting) {
  constexpr const char* kAufruf = "MPI_V2_KommunikationZumAGAufbauen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    if (!HatTransport(i.art)) return Ende(i, kAufruf, kMpiFehlerNichtVerfuegbar, status);
    if (i.art == kMpiArtRFC1006) {
      if (!i.transport || !i.transport->Verbunden()) {
        return Ende(i, kAufruf, kMpiFehlerNichtVerbunden, status);
      }
      // The ISO connection reaches the CPU at rack and slot directly; S7 routing through it to
      // another subnet is not offered.
      if (mitRouting != 0) return Ende(i, kAufruf, kMpiFehlerNichtUnterstuetzt, status);
      i.kommunikation = true;
      return Ende(i, kAufruf, kMpiOk, status);
    }
    if (!i.transport || !i.transport->AdapterOffen() || !i.busGestartet) {
      return Ende(i, kAufruf, kMpiFehlerNichtVerbunden, status);
    }
    if (agAdresse < 0 || agAdresse > 126) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    // The serial adapter's dialog offers no routing.
    if (mitRouting != 0 && (i.art == kMpiArtRS232 || !i.routingGesetzt)) {
      return Ende(i, kAufruf, kMpiFehlerNichtUnterstuetzt, status);
    }
    i.kommunikation = false;
    i.transport->AgTrennen();
    i.ziel.agAdresse = agAdresse;
    i.ziel.mitRouting = mitRouting != 0;
    i.ziel.routing = i.routing;
    i.ziel.timeoutLesenUs = i.art == kMpiArtRS232 ? i.timeoutRs232Ms * 1000u : i.timeoutLesenUs;
    i.ziel.timeoutSchreibenUs = i.art == kMpiArtRS232 ? i.timeoutRs232Ms * 1000u : i.timeoutSchreibenUs;
    std::uint16_t s = 0;
    const int e = i.transport->Verbinden(i.ziel, &s);
    i.kommunikation = e == kMpiOk;
    return Ende(i, kAufruf, e, status, s);
  });
}

int MPI_V2_MPI_KommunikationAbschliessen(int handle) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (!HatTransport(i.art)) {
      return Ende(i, "MPI_V2_MPI_KommunikationAbschliessen", kMpiFehlerNichtVerfuegbar, nullptr);
    }
    i.kommunikation = false;
    // An adapter closes the controller's connection and stays on the bus.
    if (IstAdapterArt(i.art) && i.transport) i.transport->AgTrennen();
    return Ende(i, "MPI_V2_MPI_KommunikationAbschliessen", kMpiOk, nullptr);
  });
}


int MPI_V2_MPI_ErreichbareTeilnehmer(int handle, std::uint8_t* puffer, int /*reserve*/) {
  constexpr const char* kAufruf = "MPI_V2_MPI_ErreichbareTeilnehmer";
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    if (i.art == kMpiArtRFC1006) {
      // Kind 104 reaches one CPU and has no bus to list.
      return Ende(i, kAufruf, kMpiFehlerNichtUnterstuetzt, nullptr);
    }
    if (!HatTransport(i.art)) return Ende(i, kAufruf, kMpiFehlerNichtVerfuegbar, nullptr);
    if (puffer == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, nullptr);
    if (!i.transport || !i.transport->AdapterOffen() || !i.busGestartet) {
      return Ende(i, kAufruf, kMpiFehlerNichtVerbunden, nullptr);
    }
    komm::TeilnehmerListe liste{};
    std::uint16_t s = 0;
    const int e = i.transport->TeilnehmerLesen(liste, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, nullptr, s);
    // The layout of the adapter's answer: the NetLink's list starts at byte 1 behind the number
    // of addresses, the others' at byte 6 behind their head; 0xFF ends the list.
    std::size_t anfang = 6;
    if (i.art == kMpiArtNetLink) {
      anfang = 1;
      puffer[0] = static_cast<std::uint8_t>(komm::kBusAdressen);
    } else {
      std::memset(puffer, 0, 6);
    }
    std::memcpy(puffer + anfang, liste.data(), liste.size());
    puffer[anfang + liste.size()] = 0xFF;
    return Ende(i, kAufruf, kMpiOk, nullptr);
  });
}

int MPI_V2_MPI_GetDirektAngeschlosseneCPU(int handle, int* adresse) {
  if (adresse != nullptr) *adresse = 255;
  return MitInstanz(handle, nullptr, [&](Instanz& i) {
    constexpr const char* kAufruf = "MPI_V2_MPI_GetDirektAngeschlosseneCPU";
    if (i.art != kMpiArtRS232) {
      return Ende(i, kAufruf, HatTransport(i.art) ? kMpiFehlerNichtUnterstuetzt : kMpiFehlerNichtVerfuegbar, nullptr);
    }
    // The adapter's protocol does not tell which station it is plugged into: 255, unknown.
    if (!i.transport || !i.transport->AdapterOffen()) return Ende(i, kAufruf, kMpiFehlerNichtVerbunden, nullptr);
    return Ende(i, kAufruf, kMpiOk, nullptr);
  });
}

}  // namespace platform
