#include "Verbindungen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Protokoll.h"

namespace plc {

std::array<VerbindungsDaten, kMaxVerbindungen> VerbindungsTabelle;
int AnzahlVerbindungen = 0;
std::uint32_t LastConnection = 0;

namespace {

constexpr const char* kConnection = "Connection";
constexpr const char* kRouting = "Routing";
constexpr const char* kNetlinkPro = "NetlinkPro";

// Language texts.
constexpr int kTextDateiNichtGelesen = 1073;  // "%s": the path
constexpr int kTextZuVieleVerbindungen = 1771;
constexpr int kTextDateiNichtGeschrieben = 9300;  // "%s": the path

// Every value is read with a 200-byte buffer (at most 199 characters).
constexpr std::size_t kLesePuffer = 200;

std::string Text(const std::string& pfad, const char* sektion, const char* schluessel) {
  return platform::ProfilLesen(sektion, schluessel, "", kLesePuffer, pfad);
}

// The unsigned decimal number at the start of `text` (leading blanks skipped). `vorgabe` when
// the text does not start with a digit or the number exceeds `max` (a value too large for its
// field is not wrapped into it).
std::uint32_t Zahl(std::string_view text, std::uint32_t max, std::uint32_t vorgabe = 0) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return vorgabe;
  std::uint64_t wert = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    wert = wert * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (wert > max) return vorgabe;
  }
  return static_cast<std::uint32_t>(wert);
}

std::uint32_t U32(const std::string& pfad, const char* sektion, const char* schluessel) {
  return Zahl(Text(pfad, sektion, schluessel), 0xFFFFFFFFu);
}
std::uint16_t U16(const std::string& pfad, const char* sektion, const char* schluessel) {
  return static_cast<std::uint16_t>(Zahl(Text(pfad, sektion, schluessel), 0xFFFF));
}
std::uint8_t U8(const std::string& pfad, const char* sektion, const char* schluessel,
                std::uint8_t vorgabe = 0) {
  return static_cast<std::uint8_t>(Zahl(Text(pfad, sektion, schluessel), 0xFF, vorgabe));
}
std::uint8_t Flag(const std::string& pfad, const char* sektion, const char* schluessel) {
  return U32(pfad, sektion, schluessel) != 0 ? 1 : 0;
}

// Cuts a UTF-8 text to at most `max` characters (code points), as the file's Windows-1252
// characters count.
std::string Kuerzen(std::string text, std::size_t max) {
  std::size_t zeichen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (zeichen == max) {
      text.resize(i);
      break;
    }
    ++zeichen;
  }
  return text;
}

bool IdVergeben(std::uint32_t id) {
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    if (VerbindungsTabelle[i].connectionId == id) return true;
  }
  return false;
}

// The number of a file name "Connection_<n>.con"; 0 when the name is not of that form.
std::uint32_t DateiNummer(const std::string& pfad) {
  std::string name = platform::U_GetFilenameVonPfad(pfad);
  constexpr std::string_view kVorne = "connection_";
  if (name.size() <= kVorne.size() + 4) return 0;
  for (std::size_t i = 0; i < kVorne.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kVorne[i]) return 0;
  }
  std::string_view zahl(name.data() + kVorne.size(), name.size() - kVorne.size() - 4);
  if (zahl.empty() || zahl.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return Zahl(zahl, 0xFFFFFFFFu);
}

bool Schreiben(const std::string& pfad, const char* sektion, const char* schluessel,
               const std::string& wert) {
  return platform::ProfilSchreiben(sektion, schluessel, wert.c_str(), pfad);
}
bool Schreiben(const std::string& pfad, const char* sektion, const char* schluessel, std::uint32_t wert) {
  return Schreiben(pfad, sektion, schluessel, std::to_string(wert));
}

bool GleichOhneFall(std::string_view a, std::string_view b) {
  return platform::U_StringVergleichrossKlein(a, b);
}

std::string_view OhneBlanksAmEnde(std::string_view t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

}  // namespace

// ---- New records ---------------------------------------------------------------------------

std::uint32_t NeueVerbindungsId() {
  std::uint32_t id = platform::TickMs();
  while (id == 0 || IdVergeben(id)) ++id;
  return id;
}

VerbindungsDaten NeueVerbindungsDaten(const std::string& name, std::uint8_t typ) {
  VerbindungsDaten d;
  d.beschreibung = name;
  d.ipAdresse = "000.000.000.000";
  d.typ = typ;
  d.connectionId = NeueVerbindungsId();
  d.mpiHoechsteAdresse = 31;
  d.mpiPcAdresse = 0;
  d.com = 1;
  d.baudrate = 38400;
  d.mpiPlcAdresse = 2;
  d.timeout = 2000;
  d.busRate = 187500;
  d.netLinkProIp = "000.000.000.000";
  d.netLinkProCpuAdresse = 2;
  d.netLinkProPgAdresse = 0;
  d.netLinkProTimeout = 3000000;
  d.netLinkProHsa = 31;
  platform::MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(&d.netLinkProBusParameter,
                                                                   d.netLinkProBusParameter.baudratenCode);
  d.keineAutoBaudrate = 0;
  d.netLinkProPort = platform::MPI_V2_GetStdPortNummer_NetLinkPro();
  d.segment = 0;
  d.rack = 0;
  d.slot = 2;
  d.routing = platform::MPI_DLL_ROUTING_STRUCT{};
  return d;
}

std::string VerbindungsOrdner() {
  return platform::PfadFinden(platform::SystemOrdner() + "CONNECTIONS") + "/";
}

std::string NeuerVerbindungsDateiPfad() {
  const std::string ordner = VerbindungsOrdner();
  std::uint32_t n = platform::TickMs();
  std::string pfad;
  do {
    pfad = ordner + "Connection_" + std::to_string(n++) + ".con";
  } while (platform::U_DateiVorhanden(platform::PfadFinden(pfad)));
  return pfad;
}

// ---- Files ---------------------------------------------------------------------------------

bool VerbindungLesen(const std::string& pfadEingabe, VerbindungsDaten& satz) {
  const std::string pfad = platform::PfadFinden(pfadEingabe);
  if (!platform::U_DateiVorhanden(pfad)) return false;

  satz.typ = U8(pfad, kConnection, "TYPE");
  satz.dateiPfad = pfad;
  satz.s71200 = Flag(pfad, kConnection, "S71200");
  satz.mpiPlcAdresse = U32(pfad, kConnection, "MPI-PLC");
  satz.beschreibung = Text(pfad, kConnection, "Description");
  satz.mpiPcAdresse = U32(pfad, kConnection, "MPI-PC");
  satz.mpiHoechsteAdresse = U32(pfad, kConnection, "MPI-H");
  satz.com = U32(pfad, kConnection, "COM");
  satz.baudrate = U32(pfad, kConnection, "BAUDRATE");
  satz.timeout = U32(pfad, kConnection, "TIMEOUT");
  satz.busRate = U32(pfad, kConnection, "SEK");
  satz.connectionId = U32(pfad, kConnection, "ConnectionID");
  satz.ipAdresse = Text(pfad, kConnection, "IP");
  satz.segment = U32(pfad, kConnection, "Segment");
  satz.rack = U32(pfad, kConnection, "Rack");
  satz.slot = U32(pfad, kConnection, "Slot");

  satz.netLinkProIp = Kuerzen(Text(pfad, kNetlinkPro, "IP"), 49);
  satz.netLinkProCpuAdresse = U8(pfad, kNetlinkPro, "CPU-ADR");
  satz.netLinkProPgAdresse = U8(pfad, kNetlinkPro, "PG-ADR");
  satz.netLinkProTimeout = U32(pfad, kNetlinkPro, "TIMEOUT");
  satz.netLinkProHsa = U8(pfad, kNetlinkPro, "HSA");
  satz.keineAutoBaudrate = Flag(pfad, kNetlinkPro, "AUTO-AUS");
  satz.netLinkProPort = U16(pfad, kNetlinkPro, "PORT");
  platform::MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(&satz.netLinkProBusParameter, pfad, kNetlinkPro);

  satz.routing = platform::MPI_DLL_ROUTING_STRUCT{};
  satz.routing.ipAdresse.clear();
  satz.routing.zielMpiDp = 0;
  satz.routingAktiv = Flag(pfad, kRouting, "Aktiv");
  satz.routing.slot = U8(pfad, kRouting, "Slot", 2);
  satz.routing.rack = U8(pfad, kRouting, "Rack");
  satz.routing.mpiDpAdresse = U8(pfad, kRouting, "MPI-DP-ADR", 2);
  satz.routing.ipAdresse = Kuerzen(Text(pfad, kRouting, "IP-ADR"), 50);
  satz.routing.subnetzHi = U16(pfad, kRouting, "Subnetz-Hi");
  satz.routing.subnetzLo = U16(pfad, kRouting, "Subnetz-Lo");
  satz.routing.zielMpiDp = Flag(pfad, kRouting, "ZielMPI_DP");

  if (satz.connectionId == 0) {
    // A stable identity: the file's own number when it is free, else a fresh one; written back
    // so that the signals bound to this connection find it again after the next start.
    std::uint32_t id = DateiNummer(pfad);
    if (id == 0 || IdVergeben(id)) id = NeueVerbindungsId();
    satz.connectionId = id;
    if (!Schreiben(pfad, kConnection, "ConnectionID", id)) {
      core::FehlerProtokoll("Connection file not written: " + pfad + " (ConnectionID)");
      core::FehlerMeldungNr(kTextDateiNichtGeschrieben, pfad);
    }
  }
  return true;
}

bool VerbindungSchreiben(const std::string& pfadEingabe, const VerbindungsDaten& satz) {
  const std::string pfad = platform::PfadFinden(pfadEingabe);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(pfad).parent_path(), ec);

  bool gut = Schreiben(pfad, kConnection, "TYPE", satz.typ) &&
             Schreiben(pfad, kConnection, "Description", satz.beschreibung) &&
             Schreiben(pfad, kConnection, "ConnectionID", satz.connectionId) &&
             Schreiben(pfad, kConnection, "S71200", satz.s71200) &&
             Schreiben(pfad, kRouting, "Aktiv", satz.routingAktiv) &&
             Schreiben(pfad, kRouting, "Slot", satz.routing.slot) &&
             Schreiben(pfad, kRouting, "Rack", satz.routing.rack) &&
             Schreiben(pfad, kRouting, "MPI-DP-ADR", satz.routing.mpiDpAdresse) &&
             Schreiben(pfad, kRouting, "IP-ADR", satz.routing.ipAdresse) &&
             Schreiben(pfad, kRouting, "Subnetz-Hi", satz.routing.subnetzHi) &&
             Schreiben(pfad, kRouting, "Subnetz-Lo", satz.routing.subnetzLo) &&
             Schreiben(pfad, kRouting, "ZielMPI_DP", satz.routing.zielMpiDp);
  if (gut) {
    switch (satz.typ) {
      case WegS7NetLinkPro:
        gut = Schreiben(pfad, kNetlinkPro, "IP", satz.netLinkProIp) &&
              Schreiben(pfad, kNetlinkPro, "CPU-ADR", satz.netLinkProCpuAdresse) &&
              Schreiben(pfad, kNetlinkPro, "PG-ADR", satz.netLinkProPgAdresse) &&
              Schreiben(pfad, kNetlinkPro, "TIMEOUT", satz.netLinkProTimeout) &&
              Schreiben(pfad, kNetlinkPro, "HSA", satz.netLinkProHsa) &&
              Schreiben(pfad, kNetlinkPro, "AUTO-AUS", satz.keineAutoBaudrate) &&
              Schreiben(pfad, kNetlinkPro, "PORT", satz.netLinkProPort) &&
              platform::MPI_V2_NetLinkPro_BusParamStructInDateiSchreiben(&satz.netLinkProBusParameter, pfad,
                                                                         kNetlinkPro);
        break;
      case WegS7SimaticNet:
        gut = Schreiben(pfad, kConnection, "MPI-PLC", satz.mpiPlcAdresse);
        break;
      default:
        gut = Schreiben(pfad, kConnection, "MPI-PLC", satz.mpiPlcAdresse) &&
              Schreiben(pfad, kConnection, "MPI-PC", satz.mpiPcAdresse) &&
              Schreiben(pfad, kConnection, "MPI-H", satz.mpiHoechsteAdresse) &&
              Schreiben(pfad, kConnection, "COM", satz.com) &&
              Schreiben(pfad, kConnection, "BAUDRATE", satz.baudrate) &&
              Schreiben(pfad, kConnection, "TIMEOUT", satz.timeout) &&
              Schreiben(pfad, kConnection, "SEK", satz.busRate) &&
              Schreiben(pfad, kConnection, "IP", satz.ipAdresse) &&
              Schreiben(pfad, kConnection, "Segment", satz.segment) &&
              Schreiben(pfad, kConnection, "Rack", satz.rack) &&
              Schreiben(pfad, kConnection, "Slot", satz.slot);
        break;
    }
  }
  if (!gut) core::FehlerProtokoll("Connection file not written: " + pfad);
  return gut;
}

// ---- Table ---------------------------------------------------------------------------------

void VerbindungsTabelleLeeren() {
  for (auto& satz : VerbindungsTabelle) satz = VerbindungsDaten{};
  AnzahlVerbindungen = 0;
}

bool VerbindungAnhaengen(const VerbindungsDaten& satz) {
  if (AnzahlVerbindungen >= kMaxVerbindungen) return false;
  VerbindungsTabelle[AnzahlVerbindungen++] = satz;
  return true;
}

bool VerbindungEntfernen(int index) {
  if (index < 0 || index >= AnzahlVerbindungen) return false;
  for (int i = index; i + 1 < AnzahlVerbindungen; ++i) {
    VerbindungsTabelle[i] = std::move(VerbindungsTabelle[i + 1]);
  }
  VerbindungsTabelle[--AnzahlVerbindungen] = VerbindungsDaten{};
  return true;
}

void VerbindungsTabelleLaden() {
  VerbindungsTabelleLeeren();
  core::TTarvoDirectorySearch suche(VerbindungsOrdner(), "con");
  suche.Suchen();
  std::vector<std::string> dateien;
  for (int i = 0; i < suche.Anzahl(); ++i) {
    if (!suche.IstVerzeichnis(i)) dateien.push_back(suche.GetName(i));
  }
  // In name order, as the program always found them.
  std::sort(dateien.begin(), dateien.end(), [](const std::string& a, const std::string& b) {
    return platform::U_strcpyUpcase(a) < platform::U_strcpyUpcase(b);
  });
  for (const std::string& name : dateien) {
    if (AnzahlVerbindungen >= kMaxVerbindungen) break;
    const std::string pfad = suche.Ordner() + name;
    VerbindungsDaten& satz = VerbindungsTabelle[AnzahlVerbindungen];
    satz = VerbindungsDaten{};
    if (!VerbindungLesen(pfad, satz)) {
      satz = VerbindungsDaten{};
      core::FehlerMeldungNr(kTextDateiNichtGelesen, pfad);
      continue;
    }
    satz.passwort.fill(0);
    if (++AnzahlVerbindungen == kMaxVerbindungen) {
      core::FehlerMeldungNr(kTextZuVieleVerbindungen);
      break;
    }
  }
  if (AnzahlVerbindungen > 0) return;

  // A new installation: the simulated controller, so that the program records without hardware.
  VerbindungsDaten sim = NeueVerbindungsDaten("Simulator", WegS7Simulator);
  sim.dateiPfad = NeuerVerbindungsDateiPfad();
  if (!VerbindungSchreiben(sim.dateiPfad, sim)) {
    core::FehlerMeldungNr(kTextDateiNichtGeschrieben, sim.dateiPfad);
  }
  VerbindungAnhaengen(sim);
}

// ---- Names and lookups ---------------------------------------------------------------------

const char* VerbindungsTypName(int typ) {
  switch (typ) {
    case WegS7RS232:
      return "S7-RS232";
    case WegS7NetLink:
      return "S7-NetLink";
    case WegS7Simulator:
      return "S7-Simulator";
    case WegS7Ethernet:
      return "S7-Ethernet";
    case WegS5RS232:
      return "S5-RS232";
    case WegS7NetLinkPro:
      return "S7-NetLink-PRO";
    case WegS7SimaticNet:
      return "S7-SIMATIC Net";
    default:
      return "?";
  }
}

std::uint8_t VerbindungsTypCode(std::string_view text) {
  for (std::uint8_t typ = 1; typ <= 8; ++typ) {
    if (typ == 3) continue;
    if (text == VerbindungsTypName(typ)) return typ;
  }
  return 0;
}

bool IstS7Verbindung(int typ) {
  return typ == WegS7RS232 || typ == WegS7NetLink || typ == WegS7Ethernet || typ == WegS7NetLinkPro ||
         typ == WegS7SimaticNet;
}

std::vector<std::string> VerbindungsListenEintraege() {
  std::vector<std::string> eintraege;
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    const VerbindungsDaten& s = VerbindungsTabelle[i];
    eintraege.push_back(s.beschreibung + " (" + VerbindungsTypName(s.typ) + ")");
  }
  return eintraege;
}

int VerbindungsListenIndex(std::uint32_t id) {
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    if (VerbindungsTabelle[i].connectionId == id) return i;
  }
  return -1;
}

std::uint32_t VerbindungsIdAusName(std::string_view text) {
  // A list item "<description> (<kind name>)": the bracket at the end must name the entry's own
  // kind, and what stands before it (without trailing blanks) its description.
  const std::string_view ganz = OhneBlanksAmEnde(text);
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    const VerbindungsDaten& s = VerbindungsTabelle[i];
    const std::string klammer = std::string("(") + VerbindungsTypName(s.typ) + ")";
    if (ganz.size() < klammer.size() || !GleichOhneFall(ganz.substr(ganz.size() - klammer.size()), klammer)) {
      continue;
    }
    const std::string_view vorne = OhneBlanksAmEnde(ganz.substr(0, ganz.size() - klammer.size()));
    if (GleichOhneFall(vorne, s.beschreibung)) return s.connectionId;
  }
  // A plain description.
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    const VerbindungsDaten& s = VerbindungsTabelle[i];
    if (GleichOhneFall(ganz, OhneBlanksAmEnde(s.beschreibung))) return s.connectionId;
  }
  return 0;
}

VerbindungsDaten* VerbindungsSatz(std::uint32_t id) {
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    if (VerbindungsTabelle[i].connectionId == id) return &VerbindungsTabelle[i];
  }
  return nullptr;
}

std::string VerbindungsName(std::uint32_t id) {
  const VerbindungsDaten* s = VerbindungsSatz(id);
  return s != nullptr ? s->beschreibung : std::string();
}

std::string VerbindungsNameMitTyp(std::uint32_t id) {
  const VerbindungsDaten* s = VerbindungsSatz(id);
  if (s == nullptr) return {};
  return s->beschreibung + "-" + VerbindungsTypName(s->typ);
}

int VerbindungsTyp(std::uint32_t id) {
  const VerbindungsDaten* s = VerbindungsSatz(id);
  return s != nullptr ? s->typ : -1;
}

std::vector<std::string> VerbindungsIdsAuflisten(std::span<const std::uint32_t> signalIds) {
  std::vector<std::uint32_t> gesehen;
  std::vector<std::string> liste;
  for (std::uint32_t id : signalIds) {
    if (std::find(gesehen.begin(), gesehen.end(), id) != gesehen.end()) continue;
    gesehen.push_back(id);
    liste.push_back(std::to_string(static_cast<std::int32_t>(id)));
  }
  return liste;
}

}  // namespace plc
