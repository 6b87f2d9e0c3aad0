#include "VerbindungsDialogLogik.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Datentypen.h"
#include "Oberflaeche.h"
#include "Seriell.h"
#include "VerbindungIntern.h"

namespace plc {

using intern::Format;

namespace {

constexpr int kTextDateiFehler = 1331;  // %s path

std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t o) {
  return static_cast<std::uint16_t>(d[o] | (d[o + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t o) {
  return static_cast<std::uint32_t>(d[o]) | (static_cast<std::uint32_t>(d[o + 1]) << 8) |
         (static_cast<std::uint32_t>(d[o + 2]) << 16) | (static_cast<std::uint32_t>(d[o + 3]) << 24);
}
// A zero-terminated text of at most `n` bytes.
std::string Text(std::span<const std::uint8_t> d, std::size_t o, std::size_t n) {
  std::string s;
  for (std::size_t i = o; i < o + n && d[i] != 0; ++i) s += static_cast<char>(d[i]);
  return s;
}

// The four parts of an address, each 0..255 and made of decimal digits only.
std::optional<std::array<std::uint32_t, 4>> IpTeile(std::string_view text) {
  std::array<std::uint32_t, 4> teile{};
  std::size_t teil = 0;
  std::size_t ziffern = 0;
  std::uint32_t wert = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (ziffern == 0 || teil >= 4) return std::nullopt;
      teile[teil++] = wert;
      wert = 0;
      ziffern = 0;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    wert = wert * 10 + static_cast<std::uint32_t>(c - '0');
    if (wert > 255) return std::nullopt;
    ++ziffern;
  }
  if (teil != 4) return std::nullopt;
  return teile;
}

constexpr int kTextIpUngueltig = 9651;
constexpr int kTextSlotUngueltig = 9652;
constexpr std::int64_t kSlotHoechster = 31;

std::string FelderVerbinden(const std::array<std::string, 4>& felder) {
  std::string ergebnis;
  for (std::size_t i = 0; i < felder.size(); ++i) {
    if (i > 0) ergebnis += '.';
    ergebnis += NameTrimmen(felder[i]);
  }
  return ergebnis;
}

constexpr BaudEintrag kMpiBaud[] = {{"19,2 kbit/s", 1}, {"187,5 kbit/s", 2}, {"1,5 Mbit/s", 4},
                                    {"3 Mbit/s", 9},    {"6 Mbit/s", 10},    {"12 Mbit/s", 11}};
constexpr BaudEintrag kDpBaud[] = {
    {"9,6 kbit/s", 0}, {"19,2 kbit/s", 1}, {"93,75 kbit/s", 6}, {"187,5 kbit/s", 2}, {"500 kbit/s", 3},
    {"1,5 Mbit/s", 4}, {"3 Mbit/s", 9},    {"6 Mbit/s", 10},    {"12 Mbit/s", 11},   {"45,45 kbit/s", 5}};

}  // namespace

// ---- Numbers and addresses ---------------------------------------------------------------------

std::int64_t ZahlAusText(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negativ = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) negativ = text[p++] == '-';
  std::int64_t wert = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    wert = std::min<std::int64_t>(wert * 10 + (text[p] - '0'), 999999999999LL);
    ++p;
  }
  return negativ ? -wert : wert;
}

bool IpAdresseInFelder(std::string_view text, std::array<std::string, 4>& felder) {
  const auto teile = IpTeile(NameTrimmen(text));
  if (!teile) return false;
  if (std::all_of(teile->begin(), teile->end(), [](std::uint32_t t) { return t == 255; })) return false;
  for (std::size_t i = 0; i < 4; ++i) felder[i] = std::to_string((*teile)[i]);
  return true;
}

std::string IpAusFeldern(const std::array<std::string, 4>& felder) {
  std::string text = FelderVerbinden(felder);
  // Each part as its decimal value: a typed "010" means ten, never eight.
  core::IpAdresseNormieren(text);
  return text;
}

bool IpFelderGueltig(const std::array<std::string, 4>& felder) {
  const auto teile = IpTeile(IpAusFeldern(felder));
  if (!teile) return false;
  const bool null = std::all_of(teile->begin(), teile->end(), [](std::uint32_t t) { return t == 0; });
  const bool alle = std::all_of(teile->begin(), teile->end(), [](std::uint32_t t) { return t == 255; });
  return !null && !alle;
}

// ---- Names ---------------------------------------------------------------------------------

std::string NameTrimmen(std::string_view name) {
  const auto anfang = name.find_first_not_of(" \t");
  if (anfang == std::string_view::npos) return {};
  const auto ende = name.find_last_not_of(" \t");
  return std::string(name.substr(anfang, ende - anfang + 1));
}

bool NamenGleich(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) ==
         0;
}

int VerbindungMitNamen(std::string_view name, int ausser) {
  for (int i = 0; i < AnzahlVerbindungen; ++i) {
    if (i != ausser && NamenGleich(VerbindungsTabelle[i].beschreibung, name)) return i;
  }
  return -1;
}

AssistentErgebnis AssistentPruefen(std::string_view name) {
  const std::string n = NameTrimmen(name);
  if (n.empty()) return AssistentErgebnis::NameLeer;
  if (VerbindungMitNamen(n) >= 0) return AssistentErgebnis::NameVorhanden;
  if (AnzahlVerbindungen >= kMaxVerbindungen) return AssistentErgebnis::TabelleVoll;
  return AssistentErgebnis::Anlegen;
}

int NeueVerbindungAnlegen(const std::string& name, std::uint8_t typ) {
  VerbindungsDaten satz = NeueVerbindungsDaten(NameTrimmen(name), typ);
  if (!VerbindungAnhaengen(satz)) return -1;
  return AnzahlVerbindungen - 1;
}

bool NeueVerbindungSpeichern(VerbindungsDaten& satz) {
  satz.dateiPfad = NeuerVerbindungsDateiPfad();
  if (!VerbindungSchreiben(satz.dateiPfad, satz)) {
    core::FehlerMeldungNr(kTextDateiFehler, satz.dateiPfad);
    return false;
  }
  return true;
}

std::vector<std::uint8_t> AssistentTypen(bool simaticNet) {
  std::vector<std::uint8_t> typen{WegS7RS232, WegS7NetLink, WegS7NetLinkPro, WegS7Ethernet};
  if (simaticNet) typen.push_back(WegS7SimaticNet);
  typen.push_back(WegS5RS232);
  typen.push_back(WegS7Simulator);
  return typen;
}

UmbenennenErgebnis VerbindungUmbenennen(int index, std::string_view neuerName) {
  if (index < 0 || index >= AnzahlVerbindungen) return UmbenennenErgebnis::UngueltigerIndex;
  const std::string name = NameTrimmen(neuerName);
  if (name.empty()) return UmbenennenErgebnis::Leer;
  VerbindungsDaten& satz = VerbindungsTabelle[index];
  if (name == satz.beschreibung) return UmbenennenErgebnis::Unveraendert;
  if (VerbindungMitNamen(name, index) >= 0) return UmbenennenErgebnis::NameVorhanden;
  satz.beschreibung = name;
  if (!satz.dateiPfad.empty()) VerbindungSchreiben(satz.dateiPfad, satz);
  return UmbenennenErgebnis::Umbenannt;
}

bool VerbindungLoeschen(int index) {
  if (index < 0 || index >= AnzahlVerbindungen) return false;
  const std::string pfad = VerbindungsTabelle[index].dateiPfad;
  if (!pfad.empty()) platform::U_DateiLoeschen(pfad);
  return VerbindungEntfernen(index);
}

std::vector<VerbindungsZeile> VerbindungsZeilen() {
  std::vector<VerbindungsZeile> zeilen;
  int i = 0;
  for (const std::string& eintrag : VerbindungsListenEintraege()) {
    VerbindungsZeile z;
    z.nummer = std::to_string(++i);
    const auto klammer = eintrag.rfind('(');
    if (klammer == std::string::npos) {
      z.beschreibung = eintrag;
    } else {
      z.beschreibung = eintrag.substr(0, klammer);
      while (!z.beschreibung.empty() && z.beschreibung.back() == ' ') z.beschreibung.pop_back();
      const auto zu = eintrag.find(')', klammer);
      z.typName = eintrag.substr(klammer + 1, zu == std::string::npos ? std::string::npos : zu - klammer - 1);
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

// ---- Serial MPI adapter ----------------------------------------------------------------------

int ListenPosition(std::span<const std::uint32_t> liste, std::uint32_t wert, int sonst) {
  const auto it = std::find(liste.begin(), liste.end(), wert);
  return it == liste.end() ? sonst : static_cast<int>(it - liste.begin());
}

std::uint32_t ListenWert(std::span<const std::uint32_t> liste, int position, std::uint32_t sonst) {
  if (position < 0 || position >= static_cast<int>(liste.size())) return sonst;
  return liste[static_cast<std::size_t>(position)];
}

std::uint32_t SeriellTimeout(std::string_view getippt) {
  const std::int64_t n = ZahlAusText(getippt);
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, kSeriellTimeoutMin, 0xFFFFFFFFLL));
}

namespace {
std::uint32_t Adresse(std::string_view text) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ZahlAusText(text), 0, 0xFFFFFFFFLL));
}
}  // namespace

void SeriellUebernehmen(const SeriellEingabe& e, VerbindungsDaten& satz) {
  satz.mpiHoechsteAdresse = ListenWert(kSeriellHoechsteAdressen, e.hoechstePosition, 31);
  satz.mpiPcAdresse = Adresse(e.pcAdresse);
  satz.mpiPlcAdresse = Adresse(e.plcAdresse);
  satz.com = static_cast<std::uint32_t>(std::clamp(e.comPosition, 0, 9) + 1);
  satz.baudrate = ListenWert(kSeriellBaudraten, e.baudPosition, kSeriellBaudraten[0]);
  satz.timeout = SeriellTimeout(e.timeout);
}

// ---- COM ports -------------------------------------------------------------------------------

std::string ComEintragText(std::uint32_t com, const std::string& geraet) {
  return core::SprachTextF(platform::SeriellesGeraetVorhanden(geraet) ? 9301 : 9302, com, geraet);
}

ComZuordnung::ComZuordnung() {
  for (std::uint32_t com = 1; com <= kComAnzahl; ++com) {
    anfang_[com - 1] = platform::SeriellerPortPfad(com);
    geraet_[com - 1] = anfang_[com - 1];
  }
}

const std::string& ComZuordnung::Geraet(std::uint32_t com) const {
  static const std::string kKeins;
  return com >= 1 && com <= kComAnzahl ? geraet_[com - 1] : kKeins;
}

void ComZuordnung::Setzen(std::uint32_t com, std::string_view pfad) {
  if (com < 1 || com > kComAnzahl) return;
  const std::string getrimmt = NameTrimmen(pfad);
  geraet_[com - 1] = getrimmt.empty() ? platform::SeriellerStandardPfad(com) : getrimmt;
}

namespace {
// Writes the devices that differ from what the settings give now.
bool ComGeraeteSchreiben(const std::array<std::string, kComAnzahl>& geraete) {
  for (std::uint32_t com = 1; com <= kComAnzahl; ++com) {
    const std::string& soll = geraete[com - 1];
    if (platform::SeriellerPortPfad(com) == soll) continue;
    if (!platform::SeriellenPortZuordnen(com, soll)) return false;
  }
  return true;
}
}  // namespace

bool ComZuordnung::Speichern() const { return ComGeraeteSchreiben(geraet_); }
bool ComZuordnung::Zuruecknehmen() const { return ComGeraeteSchreiben(anfang_); }

// ---- NetLink and Ethernet --------------------------------------------------------------------

void NetLinkUebernehmen(const NetLinkEingabe& e, VerbindungsDaten& satz) {
  satz.mpiPlcAdresse = static_cast<std::uint32_t>(std::clamp(e.plcPosition, 0, 126) + 1);
  satz.mpiHoechsteAdresse = ListenWert(kNetLinkHoechsteAdressen, e.hoechstePosition, 15);
  satz.ipAdresse = IpAusFeldern(e.ip);
}

std::optional<int> NetLinkPruefen(const NetLinkEingabe& e) {
  if (!IpTeile(IpAusFeldern(e.ip))) return kTextIpUngueltig;
  return std::nullopt;
}

std::optional<int> EthernetPruefen(const EthernetEingabe& e) {
  if (!IpTeile(IpAusFeldern(e.ip))) return kTextIpUngueltig;
  const std::string slot = NameTrimmen(e.slot);
  const bool zahl = !slot.empty() && slot.size() <= 2 &&
                    std::all_of(slot.begin(), slot.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!zahl || ZahlAusText(slot) > kSlotHoechster) return kTextSlotUngueltig;
  return std::nullopt;
}

void EthernetUebernehmen(const EthernetEingabe& e, VerbindungsDaten& satz) {
  satz.ipAdresse = IpAusFeldern(e.ip);
  satz.slot = static_cast<std::uint32_t>(std::clamp<std::int64_t>(ZahlAusText(e.slot), 0, 0xFFFFFFFFLL));
  satz.s71200 = e.s71200 ? 1 : 0;
}

// ---- S5 --------------------------------------------------------------------------------------

std::uint32_t S5TimeoutAnzeige(std::uint32_t gespeichert) { return std::max(gespeichert, kS5TimeoutMin); }

std::uint32_t S5Timeout(std::string_view getippt) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(ZahlAusText(getippt), kS5TimeoutMin, 0xFFFFFFFFLL));
}

// ---- NetLink PRO -----------------------------------------------------------------------------

std::span<const BaudEintrag> NetLinkProBaudraten(int profil) {
  if (profil == 0) return kMpiBaud;
  if (profil == 1) return kDpBaud;
  return {};
}

std::uint8_t NetLinkProBaudCode(int profil, int position) {
  const auto liste = NetLinkProBaudraten(profil);
  if (position >= 0 && position < static_cast<int>(liste.size()))
    return liste[static_cast<std::size_t>(position)].code;
  return profil == 0 ? 2 : 4;
}

int NetLinkProBaudPosition(int profil, std::uint8_t code) {
  const auto liste = NetLinkProBaudraten(profil);
  for (std::size_t i = 0; i < liste.size(); ++i) {
    if (liste[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

std::uint32_t NetLinkProTimeoutUs(std::string_view ms) {
  const std::int64_t us = ZahlAusText(ms) * 1000;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(us, kNetLinkProTimeoutMinUs, 0xFFFFFFFFLL));
}

std::uint16_t NetLinkProPort(bool eigenerPort, std::string_view getippt) {
  if (eigenerPort) {
    const std::int64_t port = ZahlAusText(getippt);
    if (port >= 1 && port <= 65534) return static_cast<std::uint16_t>(port);
  }
  return platform::MPI_V2_GetStdPortNummer_NetLinkPro();
}

std::optional<int> NetLinkProPruefen(const NetLinkProEingabe& e, NetLinkProWerte& werte) {
  if (!IpFelderGueltig(e.ip)) return 1684;
  const std::int64_t cpu = ZahlAusText(e.cpuAdresse);
  if (cpu < 0 || cpu > 126) return 1685;
  const std::int64_t pg = ZahlAusText(e.pgAdresse);
  if (pg < 0 || pg > 126) return 1686;
  werte.ip = IpAusFeldern(e.ip);
  werte.cpuAdresse = static_cast<std::uint8_t>(cpu);
  werte.pgAdresse = static_cast<std::uint8_t>(pg);
  werte.timeoutUs = NetLinkProTimeoutUs(e.timeoutMs);
  werte.profil = e.profilPosition == 0 ? 0 : 1;
  werte.keineAutoBaudrate = e.keineAutoBaudrate;
  werte.baudCode = NetLinkProBaudCode(werte.profil, e.baudPosition);
  werte.hsa = static_cast<std::uint8_t>(ListenWert(kNetLinkProHoechsteAdressen, e.hsaPosition, 31));
  werte.port = NetLinkProPort(e.eigenerPort, e.port);
  return std::nullopt;
}

void NetLinkProSpeichern(const NetLinkProWerte& werte, platform::NETLINKPRO_BUS_PARAM_STRUCT bus,
                         VerbindungsDaten& satz) {
  if (werte.keineAutoBaudrate) {
    if (werte.profil == 0) {
      platform::MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(&bus, werte.baudCode);
    } else {
      platform::MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(&bus, werte.baudCode);
    }
  }
  bus.busProfil = werte.profil;
  bus.baudratenCode = werte.baudCode;
  platform::MPI_V2_NetLinkPro_BusParamStructKopieren(&satz.netLinkProBusParameter, &bus);
  satz.keineAutoBaudrate = werte.keineAutoBaudrate ? 1 : 0;
  satz.netLinkProIp = werte.ip;
  satz.netLinkProCpuAdresse = werte.cpuAdresse;
  satz.netLinkProPgAdresse = werte.pgAdresse;
  satz.netLinkProTimeout = werte.timeoutUs;
  satz.netLinkProHsa = werte.hsa;
  satz.netLinkProPort = werte.port;
}

// ---- Routing ---------------------------------------------------------------------------------

std::optional<int> RoutingPruefen(const RoutingEingabe& e) {
  if (!e.aktiv) return std::nullopt;
  if (e.tcpIp && IpAusFeldern(e.ip) == "0.0.0.0") return 1763;
  if (!core::IstHexZahl(e.subnetzHi)) return 1764;
  if (!core::IstHexZahl(e.subnetzLo)) return 1765;
  if (core::HexZuZahl(e.subnetzHi) == 0 && core::HexZuZahl(e.subnetzLo) == 0) return 1766;
  return std::nullopt;
}

void RoutingUebernehmen(const RoutingEingabe& e, VerbindungsDaten& satz) {
  auto& r = satz.routing;
  r.slot = static_cast<std::uint8_t>(std::clamp(e.slot, 0, 31));
  r.rack = static_cast<std::uint8_t>(std::clamp(e.rack, 0, 9));
  r.mpiDpAdresse = static_cast<std::uint8_t>(std::clamp(e.zielAdresse, 0, 126));
  r.ipAdresse = IpAusFeldern(e.ip);
  r.subnetzHi = core::HexZuZahl(e.subnetzHi);
  r.subnetzLo = core::HexZuZahl(e.subnetzLo);
  r.zielMpiDp = e.tcpIp ? 0 : 1;
  satz.routingAktiv = e.aktiv ? 1 : 0;
}

RoutingEingabe RoutingAusSatz(const VerbindungsDaten& satz) {
  const auto& r = satz.routing;
  RoutingEingabe e;
  e.aktiv = satz.routingAktiv != 0;
  e.rack = r.rack;
  e.slot = r.slot;
  e.zielAdresse = r.mpiDpAdresse;
  e.tcpIp = r.zielMpiDp != 1;
  // The stored text split at '.' into (at most) four fields.
  std::size_t start = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto punkt = r.ipAdresse.find('.', start);
    e.ip[i] = start > r.ipAdresse.size()
                  ? std::string()
                  : r.ipAdresse.substr(start, punkt == std::string::npos ? std::string::npos : punkt - start);
    if (punkt == std::string::npos) {
      start = r.ipAdresse.size() + 1;
    } else {
      start = punkt + 1;
    }
  }
  e.subnetzHi = Format("%04X", static_cast<unsigned>(r.subnetzHi));
  e.subnetzLo = Format("%04X", static_cast<unsigned>(r.subnetzLo));
  return e;
}

// ---- Node picker -----------------------------------------------------------------------------

std::vector<std::string> TeilnehmerZeilen(std::span<const std::uint8_t> status, int direkt, int eigene) {
  std::vector<std::string> zeilen;
  for (std::size_t adresse = 0; adresse < status.size() && status[adresse] != 0xFF; ++adresse) {
    if (status[adresse] != 0x30) continue;
    const int a = static_cast<int>(adresse);
    if (a == direkt) {
      zeilen.push_back(Format("MPI %d (Direct)", a));
    } else if (a == eigene) {
      zeilen.push_back(Format("MPI %d (Pg)", a));
    } else {
      zeilen.push_back(Format("MPI %d", a));
    }
  }
  return zeilen;
}

std::optional<int> AdresseAusZeile(std::string_view zeile) {
  const auto p = zeile.find_first_of("0123456789");
  if (p == std::string_view::npos) return std::nullopt;
  return static_cast<int>(ZahlAusText(zeile.substr(p)));
}

// ---- Stack viewer ----------------------------------------------------------------------------

StackSatz StackSatzLesen(std::span<const std::uint8_t, kStackSatzGroesse> daten) {
  std::span<const std::uint8_t> d(daten);
  StackSatz s;
  s.baustein = Text(d, 0, 10);
  s.db1Text = Text(d, 10, 10);
  s.db2Text = Text(d, 20, 10);
  s.unterbrechung = Text(d, 30, 10);
  s.wert40 = U16(d, 40);
  s.aufgerufen = Text(d, 42, 10);
  s.wert52 = U16(d, 52);
  s.db1 = U16(d, 54);
  s.db2 = U16(d, 56);
  s.statusWort = U16(d, 58);
  for (std::size_t i = 0; i < 4; ++i) s.akku[i] = U32(d, 60 + 4 * i);
  s.ar[0] = U32(d, 76);
  s.ar[1] = U32(d, 80);
  s.ebene = d[84];
  return s;
}

std::vector<StackSatz> StackDateiLesen(const std::string& pfad) {
  std::vector<StackSatz> saetze;
  std::ifstream datei(pfad, std::ios::binary);
  if (!datei) return saetze;
  std::array<std::uint8_t, kStackSatzGroesse> puffer{};
  while (datei.read(reinterpret_cast<char*>(puffer.data()), puffer.size())) {
    saetze.push_back(StackSatzLesen(puffer));
  }
  return saetze;
}

std::string ZeigerText(std::uint32_t wert) {
  static constexpr const char* kBereiche[] = {"P", "E", "A", "M", "DBX", "DIX", "L", "V"};
  const char* bereich = (wert & 0x80000000u) != 0 ? kBereiche[(wert >> 24) & 7] : "";
  return Format("P#%s%lu.%lu", bereich, static_cast<unsigned long>((wert >> 3) & 0xFFFF),
                static_cast<unsigned long>(wert & 7));
}

std::vector<std::string> StackDetailZeilen(const StackSatz& s) {
  std::vector<std::string> z;
  z.push_back(Format("1. DB:\tDB%u", static_cast<unsigned>(s.db1)));
  z.push_back(Format("2. DB:\tDB%u", static_cast<unsigned>(s.db2)));
  for (int i = 0; i < 2; ++i) {
    z.push_back(Format("Accu%d........HEX=%08lX DEC=%d POINTER=%s", i + 1,
                       static_cast<unsigned long>(s.akku[i]), static_cast<int>(s.akku[i]),
                       ZeigerText(s.akku[i]).c_str()));
  }
  for (int i = 2; i < 4; ++i) {
    z.push_back(Format("Accu%d........HEX=%08lX", i + 1, static_cast<unsigned long>(s.akku[i])));
  }
  for (int i = 0; i < 2; ++i) {
    z.push_back(Format("AR%d..........HEX=%08lX  POINTER=%s", i + 1, static_cast<unsigned long>(s.ar[i]),
                       ZeigerText(s.ar[i]).c_str()));
  }
  z.push_back(core::SprachTextF(1725, s.unterbrechung));
  z.push_back(core::SprachTextF(1726, static_cast<unsigned>(s.wert40)));
  z.push_back(core::SprachTextF(1727, s.aufgerufen));
  z.push_back(core::SprachTextF(1728, static_cast<unsigned>(s.wert52)));
  z.push_back(core::SprachTextF(1729, static_cast<unsigned>(s.statusWort)));
  z.push_back(core::SprachTextF(1730, static_cast<unsigned>((s.statusWort >> 1) & 1)));
  z.push_back(core::SprachTextF(1731, static_cast<unsigned>((s.statusWort >> 7) & 1),
                                static_cast<unsigned>((s.statusWort >> 6) & 1)));
  z.push_back(core::SprachTextF(1732, static_cast<unsigned>(s.ebene)));
  return z;
}

std::vector<std::string> S5StackZeilen(const std::string& pfad) {
  std::vector<std::string> zeilen;
  std::ifstream datei(pfad, std::ios::binary);
  if (!datei) return zeilen;
  std::string zeile;
  while (std::getline(datei, zeile)) {
    // The file ends with the text's terminating zero byte.
    const auto null = zeile.find('\0');
    const bool ende = null != std::string::npos;
    if (ende) zeile.erase(null);
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    if (zeile.size() > 255) zeile.resize(255);
    while (!zeile.empty() && zeile.back() == ' ') zeile.pop_back();
    if (ende && zeile.empty()) break;
    zeilen.push_back(zeile);
    if (ende) break;
  }
  return zeilen;
}

// ---- Password --------------------------------------------------------------------------------

std::optional<std::array<std::uint8_t, 8>> PasswortAusEingabe(std::string_view text) {
  std::string ohneBlanks;
  for (char c : text) {
    if (c != ' ') ohneBlanks += c;
  }
  if (ohneBlanks.empty()) return std::nullopt;
  std::array<std::uint8_t, 8> bin{};
  if (!platform::MPI_V2_MPI_PasswortStringToBin(ohneBlanks.c_str(), bin.data(),
                                                platform::kMpiPasswortKodierung)) {
    return std::nullopt;
  }
  return bin;
}

// ---- Availability, routing label, SIMATIC NET ------------------------------------------------

bool SchnittstelleNichtVerfuegbar(int typ, int letztesErgebnis, bool simaticNet) {
  if (typ == WegS7SimaticNet && !simaticNet) return true;
  return IstS7Verbindung(typ) && letztesErgebnis == platform::kMpiFehlerNichtVerfuegbar;
}

int RoutingLabelText(const VerbindungsDaten& satz) { return satz.routingAktiv != 0 ? 1749 : 1750; }

bool SimaticNetGeraetUngeeignet(std::string_view geraet) {
  const std::string gross =
      QString::fromUtf8(geraet.data(), static_cast<qsizetype>(geraet.size())).toUpper().toStdString();
  return gross.find("NETLINK") != std::string::npos || gross.find("ETHERNET") != std::string::npos ||
         gross.find("TCP/IP") != std::string::npos;
}

}  // namespace plc
