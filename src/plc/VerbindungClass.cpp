#include "VerbindungClass.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "AS511.h"
#include "Abbruch.h"
#include "Brasko.h"
#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "Protokoll.h"
#include "S7AGSimulator.h"
#include "S7AGZugriff.h"
#include "VerbindungIntern.h"

namespace plc {

using namespace platform;
using intern::Format;
using intern::Komu;
using intern::Sanduhr;

std::atomic<int> OffeneKommunikationen{0};
std::atomic<bool> TraceAktiv{false};
std::atomic<bool> SimaticNetVorhanden{false};

// One line's turn-taking (see LeitungsSperre).
struct VerbindungClass::Leitung {
  std::recursive_mutex sperre;
  std::atomic<int> abbauVorgemerkt{0};
};

namespace {

// Language texts.
constexpr int kTextPortFehler = 1573;        // %d COM
constexpr int kTextPortNichtDa = 1574;       // %d COM
constexpr int kTextBusStart = 1575;          // %d address
constexpr int kTextKommunikation = 1576;     // %d address
constexpr int kTextKeinRouting = 9709;       // %s kind name
constexpr int kTextPortSchliessen = 1577;
constexpr int kTextSimaticNet = 1738;

// The PDU setting happens once per process, before the first instance.
std::once_flag pduEinmal;

// The instance cache with a count of live objects: the last object to go deletes the instances.
struct Cache {
  std::mutex sperre;  // guards paare, anzahl and objekte
  std::array<std::pair<std::uint32_t, int>, kInstanzCacheGroesse> paare{};
  int anzahl = 0;
  int objekte = 0;
};
Cache& InstanzCache() {
  static Cache c;
  return c;
}

std::mutex seamSperre;  // guards the three seams
std::function<bool(VerbindungsDaten&)> passwortAbfrage;
std::function<bool(AGInfo&)> simulatorInfo;
std::function<void(std::uint32_t)> warten;

void Warten(std::uint32_t ms) {
  std::function<void(std::uint32_t)> w;
  {
    std::lock_guard<std::mutex> l(seamSperre);
    w = warten;
  }
  if (w) {
    w(ms);
  } else {
    platform::AbbrechbarWarten(ms);
  }
}

// Connecting and closing hold the lock of the line they talk on, so that a connect never begins
// while another object's close of the same line still waits for the adapter's or the controller's
// goodbye (and the other way round): the GUI thread serves its events while it waits for either,
// and a timer may start the next connect meanwhile. The line is the serial port for the serial
// kinds (the PC adapter and the S5 cable), else the library instance, which the objects of one
// connection record share. Nested calls of one thread (a connect that closes again after a
// failed step) take it again.
//
// A close asked for on the GUI thread runs on a worker: it is put down for its line before that
// worker starts (abbauVorgemerkt), and a connect or test that gets the lock while a close is put
// down lets it go again and waits, so that the close asked for first is also done first, however
// the threads are scheduled.
VerbindungClass::Leitung* LeitungsSperre(int typ, int com, int handle) {
  static std::mutex tabelleSperre;  // guards tabelle
  static std::map<std::int64_t, std::unique_ptr<VerbindungClass::Leitung>> tabelle;
  std::int64_t schluessel = 0;
  if (typ == WegS7RS232 || typ == WegS5RS232) {
    schluessel = -1 - static_cast<std::int64_t>(com);
  } else if (handle != -1) {
    schluessel = handle;
  } else {
    return nullptr;
  }
  std::lock_guard<std::mutex> l(tabelleSperre);
  auto& leitung = tabelle[schluessel];
  if (!leitung) leitung = std::make_unique<VerbindungClass::Leitung>();
  return leitung.get();
}

// Holds a line's lock for its lifetime. A connect that waits for it gives up when the program is
// asked to end (Belegt() is false then); a close waits to the end, since whoever holds the line
// either closes too or gives up its attempts then.
class LeitungBelegen {
 public:
  // `abbau`: a close, which waits to the end and may be one put down before; else a connect or a
  // test, which gives way to a close put down and gives up when the program is asked to end.
  LeitungBelegen(VerbindungClass::Leitung* leitung, bool abbau) : leitung_(leitung) {
    if (leitung_ == nullptr) return;
    if (abbau) {
      leitung_->sperre.lock();
      ++TiefeDiesesFadens();
      return;
    }
    // Looks again every few milliseconds: a close holds the line for a goodbye of up to a second
    // or so, and the wait must end when the program is asked to end.
    for (;;) {
      if (leitung_->sperre.try_lock()) {
        // A nested hold of this thread (it already has the line) does not give way.
        if (leitung_->abbauVorgemerkt.load() == 0 || TiefeDiesesFadens() > 0) break;
        leitung_->sperre.unlock();
      }
      if (platform::AbbruchAngefordert()) {
        leitung_ = nullptr;
        belegt_ = false;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ++TiefeDiesesFadens();
  }
  ~LeitungBelegen() {
    if (leitung_ == nullptr) return;
    --TiefeDiesesFadens();
    leitung_->sperre.unlock();
  }
  LeitungBelegen(const LeitungBelegen&) = delete;
  LeitungBelegen& operator=(const LeitungBelegen&) = delete;
  bool Belegt() const { return belegt_; }

 private:
  // How many lines this thread holds now.
  static int& TiefeDiesesFadens() {
    static thread_local int tiefe = 0;
    return tiefe;
  }
  VerbindungClass::Leitung* leitung_;
  bool belegt_ = true;
};

bool SimulatorInfoStandard(AGInfo& info) {
  info.eingangsBytes = simulator::SteuerungsKern::kProzessabbildGroesse;
  info.ausgangsBytes = simulator::SteuerungsKern::kProzessabbildGroesse;
  info.merkerBytes = static_cast<std::uint16_t>(simulator::kSimMerkerBytes);
  info.zeiten = static_cast<std::uint16_t>(simulator::kSimZeiten);
  info.zaehler = static_cast<std::uint16_t>(simulator::kSimZaehler);
  info.peripherieGrenze = static_cast<std::uint16_t>(simulator::kSimPeripherieBytes - 1);
  info.bausteinWerte[1] = simulator::kSimHoechsterDatenbaustein;
  info.modulText = "S7-Simulator";
  return true;
}

}  // namespace

namespace dienste {
std::function<bool(VerbindungsDaten&)> PasswortAbfrage() {
  std::lock_guard<std::mutex> l(seamSperre);
  return passwortAbfrage;
}
void Warten(std::uint32_t ms) { plc::Warten(ms); }
}  // namespace dienste

int InstanzCacheAnzahl() {
  Cache& c = InstanzCache();
  std::lock_guard<std::mutex> l(c.sperre);
  return c.anzahl;
}

void PasswortAbfrageSetzen(std::function<bool(VerbindungsDaten&)> abfrage) {
  std::lock_guard<std::mutex> l(seamSperre);
  passwortAbfrage = std::move(abfrage);
}
void SimulatorAGInfoQuelleSetzen(std::function<bool(AGInfo&)> quelle) {
  std::lock_guard<std::mutex> l(seamSperre);
  simulatorInfo = std::move(quelle);
}
void VerbindungWartenSetzen(std::function<void(std::uint32_t)> w) {
  std::lock_guard<std::mutex> l(seamSperre);
  warten = std::move(w);
}

// ---- Life cycle ------------------------------------------------------------------------------

VerbindungClass::VerbindungClass() : puffer_(kDatenPuffer, 0) {
  std::call_once(pduEinmal, [] { MPI_V2_PDU_2_Festlegen(kMpiPduKennung, kMpiPdu); });
  Cache& c = InstanzCache();
  std::lock_guard<std::mutex> l(c.sperre);
  ++c.objekte;
}

VerbindungClass::~VerbindungClass() {
  if (verbunden_ || portOffen_) {
    const bool k = keineBoxen_;
    keineBoxen_ = true;
    VerbindungAbbauen();
    keineBoxen_ = k;
  }
  if (eigeneInstanz_ && handle_ != -1) MPI_V2_InstanzLoeschen(handle_);
  Cache& c = InstanzCache();
  std::lock_guard<std::mutex> l(c.sperre);
  if (--c.objekte > 0) return;
  // The last object: no live object uses a cached instance any more.
  for (int k = 0; k < c.anzahl; ++k) {
    if (c.paare[k].second != -1) MPI_V2_InstanzLoeschen(c.paare[k].second);
    c.paare[k] = {0, -1};
  }
  c.anzahl = 0;
}

int VerbindungClass::Typ() const { return satz_ != nullptr ? static_cast<int>(satz_->typ) : 0; }
bool VerbindungClass::IstS7() const { return IstS7Verbindung(Typ()); }
bool VerbindungClass::LeitungOffen() const {
  if (!verbunden_ || !IstS7()) return verbunden_;
  return MPI_V2_VerhandeltePdu(handle_) > 0;  // 0 once the library's link is closed
}

void VerbindungClass::InstanzAnlegen(VerbindungsDaten* satz) {
  satz_ = satz;
  if (satz == nullptr) return;
  Cache& c = InstanzCache();
  {
    std::lock_guard<std::mutex> l(c.sperre);
    for (int k = 0; k < c.anzahl; ++k) {
      if (c.paare[k].first == satz->connectionId) {
        handle_ = c.paare[k].second;
        return;
      }
    }
  }
  const MpiArtEintrag* eintrag = MpiArtZumVerbindungsTyp(satz->typ);
  int art = eintrag != nullptr ? eintrag->art : 0;
  if (art == kMpiArtSimaticNet && !SimaticNetVorhanden) {
    core::InfoMeldungNr(kTextSimaticNet);
    art = 0;
  }
  handle_ = -1;
  if (art != 0) {
    int h = -1;
    letztesErgebnis_ = MPI_V2_NeueInstanzAnlegen(&h, art, 0);
    Komu("MPI_V2_NeueInstanzAnlegen");
    if (letztesErgebnis_ == kMpiOk) handle_ = h;
  }
  std::lock_guard<std::mutex> l(c.sperre);
  if (c.anzahl < kInstanzCacheGroesse) {
    c.paare[c.anzahl++] = {satz->connectionId, handle_};
  } else {
    eigeneInstanz_ = true;  // the cache is full: this object keeps its own instance
  }
}

void VerbindungClass::Fehler(const std::string& text, int ergebnis, std::uint16_t status) {
  // A step that a stop cut short (the user's, or the end of the program) did not fail.
  if (platform::AbbruchAngefordert()) return;
  core::FehlerProtokoll(text + Format(" Errorcode=%d, %u", ergebnis, static_cast<unsigned>(status)));
}

// ---- Connecting ------------------------------------------------------------------------------

bool VerbindungClass::SchnittstelleOeffnen() {
  if (portOffen_) return true;
  int portFehler = 0;
  letztesErgebnis_ = MPI_V2_MPI_SchnittstelleOeffnen(handle_, static_cast<std::uint16_t>(satz_->com),
                                                     satz_->baudrate, &portFehler);
  Komu("MPI_V2_MPI_SchnittstelleOeffnen");
  if (letztesErgebnis_ == kMpiOk) {
    portOffen_ = true;
    portBoxGezeigt_ = false;
    return true;
  }
  // In the error protocol like every other failed step of a connect, so that an unattended
  // reconnect to an adapter that does not answer leaves a line per attempt. The box is shown even
  // when boxes are suppressed, since the user must fix the port; but then once until the port
  // opens again: a recording reconnects every second for as long as the adapter is unplugged and
  // would pile up a box per attempt. A try with more to come says nothing: the last one decides.
  Fehler("Error MPI_V2_MPI_SchnittstelleOeffnen.", letztesErgebnis_, 0);
  if (!zwischenVersuch_ && (!keineBoxen_ || !portBoxGezeigt_)) {
    portBoxGezeigt_ = true;
    core::FehlerMeldungNr(portFehler != 0 ? kTextPortFehler : kTextPortNichtDa, satz_->com);
  }
  return false;
}

bool VerbindungClass::KommunikationZumAGAufbauen(bool bMitAG) {
  if (verbunden_) return true;
  int hoechste = static_cast<int>(satz_->mpiHoechsteAdresse);
  int eigene = static_cast<int>(satz_->mpiPcAdresse);
  int ag = static_cast<int>(satz_->mpiPlcAdresse);
  if (Typ() == WegS7NetLinkPro) {
    hoechste = satz_->netLinkProHsa;
    eigene = satz_->netLinkProPgAdresse;
    ag = satz_->netLinkProCpuAdresse;
  }
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_EinleitungsSequenz(handle_, hoechste, eigene, &status);
  Komu("MPI_V2_EinleitungsSequenz");
  if (letztesErgebnis_ != kMpiOk || status != 0) {
    Fehler("Error MPI_V2_EinleitungsSequenz.", letztesErgebnis_, status);
    if (!keineBoxen_) core::FehlerMeldungNr(kTextBusStart, ag);
    return false;
  }
  if (!bMitAG) {
    verbunden_ = true;
    return true;
  }
  const int mitRouting = satz_->routingAktiv ? 1 : 0;
  if (mitRouting) {
    MPI_V2_MPIRoutingStructUebernehmen(handle_, &satz_->routing);
    Komu("MPI_V2_MPIRoutingStructUebernehmen");
  }
  letztesErgebnis_ = MPI_V2_KommunikationZumAGAufbauen(handle_, ag, &status, -1, -1, mitRouting);
  Komu("MPI_V2_KommunikationZumAGAufbauen");
  if (letztesErgebnis_ != kMpiOk || status != 0) {
    // Only a communication that opened is counted, so the counter shows real connections.
    Fehler("Error MPI_V2_KommunikationZumAGAufbauen.", letztesErgebnis_, status);
    // A kind whose connect request cannot carry routing refuses a routed connect.
    if (!keineBoxen_ && mitRouting && letztesErgebnis_ == kMpiFehlerNichtUnterstuetzt) {
      core::FehlerMeldungNr(kTextKeinRouting, std::string(VerbindungsTypName(Typ())));
    } else if (!keineBoxen_) {
      core::FehlerMeldungNr(kTextKommunikation, ag);
    }
    return false;
  }
  ++OffeneKommunikationen;
  kommunikationGezaehlt_ = true;
  verbunden_ = true;
  return true;
}

// Closes a transport that opened while the link to the controller failed, so that an endless
// reconnect leaks no sockets or ports.
void VerbindungClass::TransportSchliessen() {
  switch (Typ()) {
    case WegS7RS232:
      if (portOffen_) {
        MPI_V2_MPI_SchnittstelleSchliessen(handle_);
        Komu("MPI_V2_MPI_SchnittstelleSchliessen");
        portOffen_ = false;
      }
      break;
    case WegS7NetLink:
      MPI_V2_VerbindungZuNetLinkAbbauen(handle_);
      Komu("MPI_V2_VerbindungZuNetLinkAbbauen");
      break;
    case WegS7Ethernet:
      MPI_V2_VerbindungZuCPAbbauen_Tarvo_RFC1006(handle_);
      Komu("MPI_V2_VerbindungZuCPAbbauen_Tarvo_RFC1006");
      break;
    case WegS7NetLinkPro:
      MPI_V2_VerbindungZuNetLinkProAbbauen(handle_);
      Komu("MPI_V2_VerbindungZuNetLinkProAbbauen");
      break;
    case WegS7SimaticNet:
      SimaticManager_CloseS7online(handle_);
      Komu("SimaticManager_CloseS7online");
      break;
    default: break;
  }
}

bool VerbindungClass::TryAufbauen(bool bMitAG, bool bVoll, int slot) {
  switch (Typ()) {
    case WegS7RS232:
      if (SchnittstelleOeffnen() && KommunikationZumAGAufbauen(bMitAG)) return true;
      break;
    case WegS7NetLink:
      if (bVoll) {
        MPI_V2_SetNetLinkTimeOutLesen(handle_, leseTimeoutUs_);
        Komu("MPI_V2_SetNetLinkTimeOutLesen");
        MPI_V2_SetNetLinkTimeOutSchreiben(handle_, schreibTimeoutUs_);
        Komu("MPI_V2_SetNetLinkTimeOutSchreiben");
      }
      letztesErgebnis_ = MPI_V2_VerbindungZuNetLinkAufbauen(handle_, satz_->ipAdresse.c_str());
      Komu("MPI_V2_VerbindungZuNetLinkAufbauen");
      if (letztesErgebnis_ != kMpiOk) {
        Fehler("Error MPI_V2_VerbindungZuNetLinkAufbauen.", letztesErgebnis_, 0);
      } else if (KommunikationZumAGAufbauen(bMitAG)) {
        return true;
      }
      break;
    case WegS7Simulator:
      return S7AGZugriff_DLLLaden();
    case WegS7Ethernet:
      if (bVoll) {
        MPI_V2_SetTimeOutLesen_Tarvo_RFC1006(handle_, leseTimeoutUs_);
        Komu("MPI_V2_SetTimeOutLesen_Tarvo_RFC1006");
        MPI_V2_SetTimeOutSchreiben_Tarvo_RFC1006(handle_, schreibTimeoutUs_);
        Komu("MPI_V2_SetTimeOutSchreiben_Tarvo_RFC1006");
      }
      if (s71200_) {
        MPI_V2_KommunikationAufS7_1200Umstellen(handle_);
        Komu("MPI_V2_KommunikationAufS7_1200Umstellen");
      }
      letztesErgebnis_ = MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006(handle_, satz_->ipAdresse.c_str(), slot, 0);
      Komu("MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006");
      if (letztesErgebnis_ != kMpiOk) {
        Fehler("Error MPI_V2_VerbindungZuCPAufbauen_Tarvo_RFC1006.", letztesErgebnis_, 0);
      } else if (KommunikationZumAGAufbauen(bMitAG)) {
        return true;
      }
      break;
    case WegS5RS232:
      if (TraceAktiv && !traceOffen_) {
        AS511_TraceSchalten(true);
        traceOffen_ = true;
      }
      if (iAS511_bVerbindungHerstellen(satz_->com)) return true;
      Fehler("Error iAS511_bVerbindungHerstellen.", 0, 0);
      return false;
    case WegS7NetLinkPro:
      if (bVoll) {
        MPI_V2_SetNetLinkProTimeOutLesen(handle_, kTimeoutStandardUs);
        Komu("MPI_V2_SetNetLinkProTimeOutLesen");
        MPI_V2_SetNetLinkProTimeOutSchreiben(handle_, kTimeoutStandardUs);
        Komu("MPI_V2_SetNetLinkProTimeOutSchreiben");
      }
      MPI_V2_SetPortNummer_NetLinkPro(handle_, satz_->netLinkProPort);
      Komu("MPI_V2_SetPortNummer_NetLinkPro");
      letztesErgebnis_ = MPI_V2_VerbindungZuNetLinkProAufbauen(handle_, satz_->netLinkProIp.c_str());
      Komu("MPI_V2_VerbindungZuNetLinkProAufbauen");
      if (letztesErgebnis_ != kMpiOk) {
        Fehler("Error MPI_V2_VerbindungZuNetLinkProAufbauen.", letztesErgebnis_, 0);
      } else {
        MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung(handle_, satz_->keineAutoBaudrate == 0);
        Komu("MPI_V2_NetLinkPro_SetAutomatischeBaudratenErkennung");
        MPI_V2_NetLinkPro_BusParamStructBeschreiben(handle_, &satz_->netLinkProBusParameter);
        Komu("MPI_V2_NetLinkPro_BusParamStructBeschreiben");
        if (KommunikationZumAGAufbauen(bMitAG)) return true;
      }
      break;
    case WegS7SimaticNet: {
      if (!SimaticNetVorhanden || handle_ == -1) {
        Fehler("Error SimaticManager_OpenS7online.", kMpiFehlerNichtVerfuegbar, 0);
        return false;
      }
      int fehler = 0;
      SimaticManager_OpenS7online(handle_, "S7Online", &fehler);
      Komu("SimaticManager_OpenS7online");
      if (fehler != 0) {
        Fehler("Error SimaticManager_OpenS7online.", fehler, 0);
      } else if (KommunikationZumAGAufbauen(bMitAG)) {
        return true;
      }
      break;
    }
    default: return false;
  }
  TransportSchliessen();
  return false;
}

VerbindungClass::Leitung* VerbindungClass::DieLeitung() const {
  if (satz_ == nullptr || !VerbindenImHintergrund()) return nullptr;
  return LeitungsSperre(Typ(), satz_->com, handle_);
}

bool VerbindungClass::VerbindenImHintergrund() const {
  const int typ = Typ();
  return (IstS7() && typ != WegS7Simulator) || typ == WegS5RS232;
}

bool VerbindungClass::VerbindungAufbauen(bool bMitAG, bool bVoll, int nVersuche) {
  if (verbunden_) return true;
  if (satz_ == nullptr) return false;
  if (!VerbindenImHintergrund()) return VerbindungAufbauenHier(bMitAG, bVoll, nVersuche);
  bool ok = false;
  core::ImHintergrund([&] { ok = VerbindungAufbauenHier(bMitAG, bVoll, nVersuche); });
  return ok;
}

bool VerbindungClass::VerbindungAufbauenHier(bool bMitAG, bool bVoll, int nVersuche) {
  if (verbunden_) return true;
  if (satz_ == nullptr) return false;
  const LeitungBelegen leitung(DieLeitung(), false);
  if (!leitung.Belegt()) return false;
  int slot = static_cast<int>(satz_->slot);
  s71200_ = Typ() == WegS7Ethernet && satz_->s71200 != 0;
  if (s71200_) slot = 0;
  Sanduhr sanduhr;
  const int typ = Typ();
  if (TraceAktiv && !traceOffen_ && typ != WegS7Simulator && typ != WegS5RS232 && handle_ != -1) {
    MPI_V2_TraceFileOeffnen(handle_);
    Komu("MPI_V2_TraceFileOeffnen");
    traceOffen_ = true;
  }
  const bool boxenVorher = keineBoxen_;
  const int versuche = std::max(1, nVersuche);
  for (int versuch = 1;; ++versuch) {
    keineBoxen_ = versuch < versuche ? true : boxenVorher;
    zwischenVersuch_ = versuch < versuche;
    verbunden_ = TryAufbauen(bMitAG, bVoll, slot);
    zwischenVersuch_ = false;
    if (verbunden_ && bMitAG && typ != WegS5RS232) {
      passwortAkzeptiert_ = false;
      AGInfo info;
      bool ok = false;
      if (s71200_) {
        bool run = false;
        ok = BetriebszustandLesen(&run);
      } else {
        ok = AGInfoLesen(info);
      }
      if (!ok) {
        VerbindungAbbauen();
      } else {
        if (bVoll && !s71200_) VerbindungsRessourcenLesen(&pgVerbindungen_, &opVerbindungen_, &kommLast_);
        for (std::uint16_t* w : {&info.eingangsBytes, &info.ausgangsBytes, &info.merkerBytes, &info.zeiten,
                                 &info.zaehler, &info.peripherieGrenze}) {
          if (*w == 0) *w = 32000;
        }
        if (info.merkerBytes < 120) info.merkerBytes = 32000;
        if (info.peripherieGrenze < 127) info.peripherieGrenze = 127;
        info_ = info;
      }
    }
    // A program that is ending gives the remaining attempts up.
    if (verbunden_ || versuch >= versuche || platform::AbbruchAngefordert()) {
      if (!verbunden_ && traceOffen_) {
        if (typ == WegS5RS232) {
          AS511_TraceSchalten(false);
        } else {
          MPI_V2_TraceFileSchliessen(handle_);
          Komu("MPI_V2_TraceFileSchliessen");
        }
        traceOffen_ = false;
      }
      keineBoxen_ = boxenVorher;
      if (verbunden_ && bMitAG) {
        std::string zeile = Format("Connection established. (%s, %s, Firmware=%s)", info_.bestellNummer.c_str(),
                                   info_.modulText.c_str(), info_.firmware.c_str());
        if (pgVerbindungen_ != -1) {
          zeile += Format(" PG=%d, OP=%d, MAXK=%d%%", pgVerbindungen_, opVerbindungen_, kommLast_);
        }
        core::FehlerProtokoll(zeile);
      }
      snapshotNummer = 0;
      letzteZustandsPruefung = 0;
      letzterDienstErfolg = verbunden_;
      return verbunden_;
    }
    Warten(500);
  }
}

bool VerbindungClass::AGInfoLesen(AGInfo& info) {
  if (!verbunden_) return false;
  info = AGInfo{};
  if (Typ() == WegS7Simulator) {
    for (int k = 5; k < 10; ++k) info.bausteinWerte[k] = 64000;
    std::function<bool(AGInfo&)> quelle;
    {
      std::lock_guard<std::mutex> l(seamSperre);
      quelle = simulatorInfo;
    }
    return quelle ? quelle(info) : SimulatorInfoStandard(info);
  }
  if (!IstS7()) return true;
  auto abfragen = [&](std::uint16_t id) -> std::span<const std::uint8_t> {
    int laenge = 0;
    std::uint16_t status = 0;
    letztesErgebnis_ = MPI_V2_MPI_InfoUeberAGAbfragen(handle_, puffer_, id, 0, &laenge, &status);
    Komu(Format("MPI_V2_MPI_InfoUeberAGAbfragen_%04X_0000", id));
    if (letztesErgebnis_ != kMpiOk || status != 0 || laenge < 0 || laenge > static_cast<int>(puffer_.size())) {
      Fehler(Format("Error SZL %04X 0000 info.", id), letztesErgebnis_, status);
      return {};
    }
    return {puffer_.data(), static_cast<std::size_t>(laenge)};
  };
  auto a = abfragen(0x0014);
  std::uint16_t w14[7] = {};
  if (a.empty() || !MPI_V2_MPI_Auswerten_SZL_0014_0000(a, w14)) return false;
  info.eingangsBytes = w14[0];
  info.ausgangsBytes = w14[1];
  info.merkerBytes = w14[2];
  info.zeiten = w14[3];
  info.zaehler = w14[4];
  a = abfragen(0x0015);
  std::uint16_t w15[10] = {};
  if (a.empty() || !MPI_V2_MPI_Auswerten_SZL_0015_0000(a, w15)) return false;
  for (int k = 0; k < 10; ++k) info.bausteinWerte[k] = k == 7 ? 0 : w15[k];
  if (info.bausteinWerte[1] != 0) --info.bausteinWerte[1];
  a = abfragen(0x0011);
  std::uint8_t fw[4] = {};
  if (a.empty() || !MPI_V2_MPI_Auswerten_SZL_0011_0000(a, &info.bestellNummer, &info.modulText, fw)) return false;
  info.firmware = Format("%c%u.%u.%u", static_cast<char>(fw[0]), unsigned{fw[1]}, unsigned{fw[2]}, unsigned{fw[3]});
  return true;
}

bool VerbindungClass::VerbindungsRessourcenLesen(int* pg, int* op, int* last) {
  *pg = -1;
  *op = -1;
  *last = 0;
  if (!IstS7()) return true;
  if (!verbunden_) return false;
  int laenge = 0;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_GetMoeglicheSZLs(handle_, std::span(puffer_.data(), 2000), &laenge, &status);
  Komu("MPI_V2_MPI_GetMoeglicheSZLs");
  std::uint16_t ids[1000] = {};
  int n = 0;
  if (letztesErgebnis_ != kMpiOk || status != 0 || laenge <= 0 || laenge > 2000 ||
      !MPI_V2_MPI_Auswerten_SZL_0000_0000(std::span(puffer_.data(), static_cast<std::size_t>(laenge)), ids, 1000,
                                          &n) ||
      std::find(ids, ids + n, 0x0132) == ids + n) {
    return true;
  }
  letztesErgebnis_ = MPI_V2_MPI_InfoUeberAGAbfragen(handle_, puffer_, 0x0132, 1, &laenge, &status);
  Komu("MPI_V2_MPI_InfoUeberAGAbfragen_0132_0001");
  std::uint8_t w[11] = {};
  if (letztesErgebnis_ != kMpiOk || status != 0 || laenge <= 0 ||
      !MPI_V2_Auswerten_SZL_0132_0001(std::span(puffer_.data(), static_cast<std::size_t>(laenge)), w)) {
    Fehler("Error SZL 0132 0001 info.", letztesErgebnis_, status);
    return false;
  }
  *pg = w[1];
  *op = w[3];
  *last = w[8];
  return true;
}

bool VerbindungClass::VerbindungAbbauen() {
  // An adapter takes its leave of the station and the bus, and an S5 controller is told that a
  // running status job ends: each waits for the peer's answer. Called on the GUI thread this runs
  // through core::ImHintergrund, always to its end, so that the link is closed when it returns.
  if (!VerbindenImHintergrund() || !(verbunden_ || portOffen_)) return VerbindungAbbauenHier();
  // Put down on the line before the worker starts: a connect that a timer starts meanwhile comes
  // after this close, even when it reaches the line first.
  Leitung* vorgemerkt = DieLeitung();
  if (vorgemerkt != nullptr) vorgemerkt->abbauVorgemerkt.fetch_add(1);
  bool ok = true;
  core::ImHintergrund([&] { ok = VerbindungAbbauenHier(vorgemerkt); }, core::HintergrundArt::Vollenden);
  return ok;
}

bool VerbindungClass::VerbindungAbbauenHier(Leitung* vorgemerkt) {
  Sanduhr sanduhr;
  // Only an open link says goodbye on the line. An object that holds nothing open takes no lock:
  // that close also runs on the GUI thread itself, which must never wait for one.
  const LeitungBelegen leitung(verbunden_ || portOffen_ ? DieLeitung() : nullptr, true);
  if (vorgemerkt != nullptr) vorgemerkt->abbauVorgemerkt.fetch_sub(1);
  switch (Typ()) {
    case WegS7RS232:
      if (verbunden_) {
        MPI_V2_MPI_KommunikationAbschliessen(handle_);
        Komu("MPI_V2_MPI_KommunikationAbschliessen");
      }
      if (portOffen_) {
        letztesErgebnis_ = MPI_V2_MPI_SchnittstelleSchliessen(handle_);
        Komu("MPI_V2_MPI_SchnittstelleSchliessen");
        if (letztesErgebnis_ != kMpiOk) {
          Komu("Fehler MPI_V2_MPI_SchnittstelleSchliessen");
          if (!keineBoxen_) core::FehlerMeldungNr(kTextPortSchliessen);
        }
        portOffen_ = false;
      }
      break;
    case WegS7NetLink:
    case WegS7Ethernet:
    case WegS7NetLinkPro:
    case WegS7SimaticNet:
      if (verbunden_) {
        if (Typ() != WegS7SimaticNet) {
          MPI_V2_MPI_KommunikationAbschliessen(handle_);
          Komu("MPI_V2_MPI_KommunikationAbschliessen");
        }
        TransportSchliessen();
      }
      break;
    case WegS5RS232:
      iAS511_bVerbindungAbbauen();
      break;
    default: break;
  }
  if (kommunikationGezaehlt_) {
    --OffeneKommunikationen;
    kommunikationGezaehlt_ = false;
  }
  verbunden_ = false;
  if (traceOffen_) {
    if (Typ() == WegS5RS232) {
      AS511_TraceSchalten(false);
    } else if (handle_ != -1) {
      MPI_V2_TraceFileSchliessen(handle_);
      Komu("MPI_V2_TraceFileSchliessen");
    }
    traceOffen_ = false;
  }
  core::FehlerProtokoll("Connection closed.");
  return true;
}

bool VerbindungClass::Testverbindung(std::string* text, bool bKurz) {
  if (text != nullptr) text->clear();
  if (satz_ == nullptr) return false;
  if (!VerbindenImHintergrund()) return TestverbindungHier(bKurz);
  bool ok = false;
  core::ImHintergrund([&] { ok = TestverbindungHier(bKurz); });
  return ok;
}

bool VerbindungClass::TestverbindungHier(bool bKurz) {
  // The whole test, its connect and its close, is one turn on the line.
  const LeitungBelegen leitung(DieLeitung(), false);
  if (!leitung.Belegt()) return false;
  const bool boxenVorher = keineBoxen_;
  int versuche = 3;
  if (bKurz) {
    TimeoutZeitenAufKurzSetzen();
    keineBoxen_ = true;
    versuche = 1;
  }
  Sanduhr sanduhr;
  Komu("---Testverbindung--- START");
  bool ok = false;
  switch (Typ()) {
    case WegS7Simulator: ok = true; break;
    case WegS5RS232:
      ok = iAS511_bVerbindungHerstellen(satz_->com);
      if (ok) iAS511_bVerbindungAbbauen();
      break;
    default:
      if (IstS7()) {
        ok = VerbindungAufbauenHier(true, !bKurz, versuche);
        if (ok) VerbindungAbbauen();
      }
      break;
  }
  keineBoxen_ = boxenVorher;
  Komu("---Testverbindung--- ENDE");
  if (bKurz) TimeoutZeitenAufStandardSetzen();
  return ok;
}

// ---- Time-outs -------------------------------------------------------------------------------

namespace {
void LeseTimeoutSetzen(int typ, int handle, std::uint32_t netLinkUs, std::uint32_t proUs, std::uint32_t rfcUs,
                       std::uint32_t seriellMs) {
  if (handle == -1) return;
  switch (typ) {
    case WegS7NetLink:
      MPI_V2_SetNetLinkTimeOutLesen(handle, netLinkUs);
      Komu("MPI_V2_SetNetLinkTimeOutLesen");
      break;
    case WegS7NetLinkPro:
      MPI_V2_SetNetLinkProTimeOutLesen(handle, proUs);
      Komu("MPI_V2_SetNetLinkProTimeOutLesen");
      break;
    case WegS7Ethernet:
      MPI_V2_SetTimeOutLesen_Tarvo_RFC1006(handle, rfcUs);
      Komu("MPI_V2_SetTimeOutLesen_Tarvo_RFC1006");
      break;
    case WegS7RS232:
      MPI_V2_SetTimeOut_RS232(handle, seriellMs);
      Komu("MPI_V2_SetTimeOut_RS232");
      break;
    default: break;
  }
}
}  // namespace

void VerbindungClass::TimeoutZeitenAufStandardSetzen() {
  Komu("TimeoutZeitenAufStandardSetzen()");
  LeseTimeoutSetzen(Typ(), handle_, leseTimeoutUs_, kTimeoutStandardUs, leseTimeoutUs_,
                    satz_ != nullptr ? satz_->timeout : 0);
}
void VerbindungClass::TimeoutZeitenAufLangSetzen() {
  Komu("TimeoutZeitenAufLangSetzen()");
  LeseTimeoutSetzen(Typ(), handle_, kTimeoutLangUs, kTimeoutLangUs, kTimeoutLangUs, kTimeoutLangMs);
}
void VerbindungClass::TimeoutZeitenAufKurzSetzen() {
  Komu("TimeoutZeitenAufKurzSetzen()");
  LeseTimeoutSetzen(Typ(), handle_, kTimeoutKurzUs, kTimeoutKurzUs, kTimeoutKurzUs, kTimeoutKurzMs);
}

}  // namespace plc
