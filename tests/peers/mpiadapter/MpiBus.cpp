#include "MpiBus.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

namespace mpiemu {

namespace {
std::string name_ = "mpiadapter";
std::mutex ausgabe_;
}  // namespace

std::atomic<bool> ende{false};

std::string Argumente::Text(const std::string& name, const std::string& vorgabe) const {
  for (std::size_t i = 1; i + 1 < argv_.size(); ++i) {
    if (argv_[i] == "--" + name) return argv_[i + 1];
  }
  return vorgabe;
}

long Argumente::Zahl(const std::string& name, long vorgabe, bool* gut) const {
  const std::string t = Text(name, "");
  if (t.empty()) return vorgabe;
  try {
    std::size_t pos = 0;
    const long v = std::stol(t, &pos, 0);
    if (pos == t.size()) return v;
  } catch (...) {
  }
  *gut = false;
  std::cerr << "--" << name << ": not a number: " << t << "\n";
  return vorgabe;
}

void NameSetzen(const std::string& name) { name_ = name; }

void Melden(const std::string& text) {
  std::lock_guard<std::mutex> l(ausgabe_);
  std::cerr << name_ << ": " << text << std::endl;
}

void Fehler(const std::string& text) {
  ++Zustand().fehlerZahl;
  Melden("FEHLER: " + text);
}

std::string Hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

std::string Hex(const Bytes& b, std::size_t max) {
  std::string s;
  for (std::size_t i = 0; i < b.size() && i < max; ++i) {
    if (i) s += ' ';
    s += Hex2(b[i]);
  }
  if (b.size() > max) s += " ...(" + std::to_string(b.size()) + ")";
  return s;
}

Stoerungen& Zustand() {
  static Stoerungen z;
  return z;
}

bool VerbindungsAnfrageLesen(const Bytes& teil, int* ziel) {
  *ziel = -1;
  static const Bytes kAnfang = {0x04, 0x00, 0x80, 0x00, 0x02};
  static const Bytes kOhne = {0x04, 0x00, 0x80, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00, 0x01, 0x00};
  if (teil == kOhne) return true;
  if (teil.size() < 13 || !std::equal(kAnfang.begin(), kAnfang.end(), teil.begin())) return false;
  const std::size_t n = teil[10];
  if (teil[5] != 0x01 || teil[6] != 11 + n || teil[7] != 0x01 || teil[8] != 0x00 || teil[9] != 0x06 ||
      teil[11] != 0x02 || (n != 1 && n != 4) || teil.size() != 12 + 6 + n + 2) {
    return false;
  }
  *ziel = n == 1 ? teil[18] : -2;
  return *ziel < 127;
}

std::string RateName(int code) {
  static const char* namen[] = {"9.6k", "19.2k", "187.5k", "500k", "1.5M", "45.45k", "93.75k"};
  return code >= 0 && code <= 6 ? namen[code] : "?" + std::to_string(code);
}

// ---------------------------------------------------------------------------------------------
// The bus

void Bus::Hinzufuegen(int adresse, Art art, std::uint16_t port) {
  std::lock_guard<std::mutex> l(m_);
  stationen_[adresse] = {art, port};
}
void Bus::Weg(int adresse) {
  std::lock_guard<std::mutex> l(m_);
  weg_.insert(adresse);
}
void Bus::Da(int adresse) {
  std::lock_guard<std::mutex> l(m_);
  weg_.erase(adresse);
}
bool Bus::Bekannt(int adresse) const {
  std::lock_guard<std::mutex> l(m_);
  return stationen_.count(adresse) != 0;
}
bool Bus::Anwesend(int adresse) const {
  std::lock_guard<std::mutex> l(m_);
  return stationen_.count(adresse) != 0 && weg_.count(adresse) == 0;
}
std::uint16_t Bus::SteuerungsPort(int adresse) const {
  std::lock_guard<std::mutex> l(m_);
  const auto s = stationen_.find(adresse);
  if (s == stationen_.end() || weg_.count(adresse) != 0 || s->second.art != Art::Steuerung) return 0;
  return s->second.port;
}
std::uint16_t Bus::VerbindungsPort(int adresse, int ziel) const {
  if (SteuerungsPort(adresse) == 0) {
    Melden("no controller answers at address " + std::to_string(adresse));
    return 0;
  }
  if (ziel == -1) return SteuerungsPort(adresse);
  // Routed: the station at the address passes the connection on to the target's controller.
  const std::uint16_t port = ziel >= 0 ? SteuerungsPort(ziel) : 0;
  if (port == 0) {
    Melden("routing through " + std::to_string(adresse) + ": no controller answers at the target");
    return 0;
  }
  Melden("routed through address " + std::to_string(adresse) + " to " + std::to_string(ziel));
  return port;
}
void Bus::Eintragen(std::span<std::uint8_t> liste, int eigene, int hsa, std::uint8_t aktiv,
                    std::uint8_t passiv) const {
  std::lock_guard<std::mutex> l(m_);
  const auto drin = [&](int adresse) {
    return adresse >= 0 && adresse < static_cast<int>(liste.size()) && adresse <= hsa;
  };
  for (const auto& [adresse, s] : stationen_) {
    if (!drin(adresse) || weg_.count(adresse) != 0) continue;
    liste[static_cast<std::size_t>(adresse)] = s.art == Art::Passiv ? passiv : aktiv;
  }
  if (drin(eigene)) liste[static_cast<std::size_t>(eigene)] = aktiv;
}

std::array<std::uint8_t, 126> Bus::Liste(int eigene, int hsa, std::uint8_t aktiv, std::uint8_t passiv,
                                         std::uint8_t frei) const {
  std::array<std::uint8_t, 126> liste;
  liste.fill(frei);
  Eintragen(liste, eigene, hsa, aktiv, passiv);
  return liste;
}

std::array<std::uint8_t, 127> Bus::ListeBis126(int eigene, int hsa, std::uint8_t aktiv, std::uint8_t passiv,
                                               std::uint8_t frei) const {
  std::array<std::uint8_t, 127> liste;
  liste.fill(frei);
  Eintragen(liste, eigene, hsa, aktiv, passiv);
  return liste;
}

Bus& DerBus() {
  static Bus b;
  return b;
}

namespace {
bool AdressListe(const std::string& text, std::vector<int>* aus) {
  std::stringstream s(text);
  std::string teil;
  while (std::getline(s, teil, ',')) {
    if (teil.empty()) continue;
    try {
      std::size_t pos = 0;
      const int a = std::stoi(teil, &pos);
      if (pos != teil.size() || a < 0 || a > 126) return false;
      aus->push_back(a);
    } catch (...) {
      return false;
    }
  }
  return true;
}
}  // namespace

bool BusEinrichten(const Argumente& a) {
  bool gut = true;
  Bus& bus = DerBus();
  const long adresse = a.Zahl("adresse", 2, &gut);
  const long port = a.Zahl("port", 0, &gut);
  const long adresse2 = a.Zahl("adresse2", -1, &gut);
  const long port2 = a.Zahl("port2", 0, &gut);
  bus.pduGrenze = static_cast<int>(a.Zahl("pdu", 240, &gut));
  bus.busRate = static_cast<int>(a.Zahl("busrate", 2, &gut));
  if (!gut) return false;
  if (adresse < 0 || adresse > 126 || port <= 0 || port > 65535) {
    std::cerr << "--adresse 0..126 and --port (the test controller's ISO-on-TCP port) are needed\n";
    return false;
  }
  if (bus.pduGrenze < 64 || bus.pduGrenze > 960 || bus.busRate < 0 || bus.busRate > 6) {
    std::cerr << "--pdu 64..960, --busrate 0..6\n";
    return false;
  }
  bus.Hinzufuegen(static_cast<int>(adresse), Art::Steuerung, static_cast<std::uint16_t>(port));
  if (adresse2 >= 0) {
    if (adresse2 > 126 || adresse2 == adresse || port2 <= 0 || port2 > 65535) {
      std::cerr << "--adresse2 needs another address 0..126 and --port2\n";
      return false;
    }
    bus.Hinzufuegen(static_cast<int>(adresse2), Art::Steuerung, static_cast<std::uint16_t>(port2));
  }
  std::vector<int> aktive, passive;
  if (!AdressListe(a.Text("stationen", "5,9"), &aktive) || !AdressListe(a.Text("passive", ""), &passive)) {
    std::cerr << "--stationen/--passive want addresses 0..126 separated by commas\n";
    return false;
  }
  for (int s : aktive) {
    if (!bus.Bekannt(s)) bus.Hinzufuegen(s, Art::Aktiv);
  }
  for (int s : passive) {
    if (!bus.Bekannt(s)) bus.Hinzufuegen(s, Art::Passiv);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Standard input and signals

namespace {
void Beenden(int) { ende = true; }

void Antworten(const std::string& zeile) {
  std::lock_guard<std::mutex> l(ausgabe_);
  std::cout << zeile << std::endl;
}

// Carries out one command; false for an unknown or unsuitable one.
bool Befehl(const std::string& zeile, const std::set<std::string>& erlaubt) {
  std::stringstream s(zeile);
  std::string wort;
  s >> wort;
  long n = 1;
  const bool mitZahl = static_cast<bool>(s >> n);
  if (wort == "FEHLER?") {
    Antworten("FEHLER " + std::to_string(Zustand().fehlerZahl.load()));
    return true;
  }
  if (wort == "GEHALTEN?") {
    Antworten("GEHALTEN " + std::to_string(Zustand().gehalten.load()));
    return true;
  }
  if (wort == "STUMM") {
    Zustand().stumm = true;
    Melden("stops answering");
    return true;
  }
  if (wort == "WIEDER") {
    Zustand().stumm = false;
    Melden("answers again");
    return true;
  }
  if (wort == "NEUSTART") {
    ++Zustand().neustarts;
    return true;
  }
  if (wort == "WEG" || wort == "DA") {
    if (!mitZahl || n < 0 || n > 126 || !DerBus().Bekannt(static_cast<int>(n))) return false;
    if (wort == "WEG") {
      DerBus().Weg(static_cast<int>(n));
      Melden("station " + std::to_string(n) + " leaves the bus");
    } else {
      DerBus().Da(static_cast<int>(n));
      Melden("station " + std::to_string(n) + " is back on the bus");
    }
    return true;
  }
  if (wort == "LANGSAM" && erlaubt.count(wort) != 0) {
    if (!mitZahl || n < 0 || n > 10000) return false;
    Zustand().langsamMs = static_cast<int>(n);
    Melden("answers held back " + std::to_string(n) + " ms");
    return true;
  }
  if (erlaubt.count(wort) == 0 || n < 1) return false;
  if (wort == "ACK-VERLIEREN") Zustand().ackVerlieren += static_cast<int>(n);
  else if (wort == "DLE-VERLIEREN") Zustand().dleVerlieren += static_cast<int>(n);
  else if (wort == "PRUEFSUMME-FALSCH") Zustand().pruefsummeFalsch += static_cast<int>(n);
  else return false;
  return true;
}
}  // namespace

void SignaleEinrichten() {
  struct sigaction sa {};
  sa.sa_handler = Beenden;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

namespace {
std::mutex befehleM_;
std::vector<std::string> befehle_;
std::set<std::string> erlaubt_;
int wecker_[2] = {-1, -1};
}  // namespace

void BefehleLesen(const std::set<std::string>& erlaubt) {
  erlaubt_ = erlaubt;
  if (::pipe2(wecker_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  std::thread([] {
    char c;
    std::string zeile;
    while (::read(0, &c, 1) > 0) {
      if (c == '\r') continue;
      if (c != '\n') {
        zeile += c;
        continue;
      }
      if (!zeile.empty()) {
        std::lock_guard<std::mutex> l(befehleM_);
        befehle_.push_back(zeile);
      }
      zeile.clear();
      [[maybe_unused]] const ssize_t n = ::write(wecker_[1], "x", 1);
    }
    ende = true;
    [[maybe_unused]] const ssize_t n = ::write(wecker_[1], "x", 1);
  }).detach();
}

int Wecker() { return wecker_[0]; }

void Wecken() {
  [[maybe_unused]] const ssize_t n = ::write(wecker_[1], "w", 1);
}

void BefehleAusfuehren() {
  char b[64];
  while (::read(wecker_[0], b, sizeof b) > 0) {
  }
  std::vector<std::string> zeilen;
  {
    std::lock_guard<std::mutex> l(befehleM_);
    zeilen.swap(befehle_);
  }
  for (const auto& zeile : zeilen) {
    const bool ok = Befehl(zeile, erlaubt_);
    if (zeile != "FEHLER?" && zeile != "GEHALTEN?") Antworten((ok ? "OK " : "NICHT ") + zeile);
  }
}

// ---------------------------------------------------------------------------------------------
// Sockets

int Lauschen(std::uint16_t port, std::uint16_t* tatsaechlich) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int eins = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &eins, sizeof eins);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
    ::close(fd);
    return -1;
  }
  *tatsaechlich = ntohs(a.sin_port);
  return fd;
}

bool AllesSchreiben(int fd, const Bytes& b) {
  std::size_t weg = 0;
  while (weg < b.size()) {
    const ssize_t n = ::send(fd, b.data() + weg, b.size() - weg, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 2000) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    weg += static_cast<std::size_t>(n);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// ISO-on-TCP to the test controller

bool IsoKanal::Verbinden(std::uint16_t port) {
  Trennen();
  {
    std::lock_guard<std::mutex> l(m_);
    if (abgebrochen_) return false;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  if (fd_ < 0) return false;
  const int eins = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    Melden("test controller on port " + std::to_string(port) + " cannot be reached");
    Trennen();
    return false;
  }
  // Connection request: TPDU size 1024, calling TSAP 01 00, called TSAP 01 02 (rack 0, slot 2).
  const Bytes cr = {0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                    0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, 0x02};
  Bytes cc;
  if (!AllesSchreiben(fd_, cr) || !TpktLesen(&cc, Uhr::now() + std::chrono::seconds(5)) || cc.size() < 7 ||
      (cc[5] & 0xF0) != 0xD0) {
    Melden("test controller on port " + std::to_string(port) + " refused the ISO connection");
    Trennen();
    return false;
  }
  return true;
}

bool IsoKanal::TpktLesen(Bytes* rahmen, Uhr::time_point frist) {
  rahmen->clear();
  std::size_t soll = 4;
  while (rahmen->size() < soll) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - Uhr::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (rest <= 0 || ::poll(&p, 1, static_cast<int>(rest)) <= 0) return false;
    std::uint8_t b[2048];
    const ssize_t n = ::recv(fd_, b, std::min(sizeof b, soll - rahmen->size()), 0);
    if (n <= 0) return false;
    rahmen->insert(rahmen->end(), b, b + n);
    if (rahmen->size() == 4 && soll == 4) {
      if ((*rahmen)[0] != 0x03) return false;
      soll = static_cast<std::size_t>((*rahmen)[2]) << 8 | (*rahmen)[3];
      if (soll < 7) return false;
    }
  }
  return true;
}

bool IsoKanal::Senden(const Bytes& pdu) {
  if (fd_ < 0) return false;
  Bytes dt = {0x03, 0x00, 0x00, 0x00, 0x02, 0xF0, 0x80};
  dt.insert(dt.end(), pdu.begin(), pdu.end());
  dt[2] = static_cast<std::uint8_t>(dt.size() >> 8);
  dt[3] = static_cast<std::uint8_t>(dt.size());
  return AllesSchreiben(fd_, dt);
}

bool IsoKanal::Lesen(Bytes* pdu) {
  if (fd_ < 0) return false;
  pdu->clear();
  const auto frist = Uhr::now() + std::chrono::seconds(5);
  for (;;) {
    Bytes rahmen;
    if (!TpktLesen(&rahmen, frist) || rahmen[4] < 2 || rahmen[5] != 0xF0) return false;
    pdu->insert(pdu->end(), rahmen.begin() + 7, rahmen.end());
    if (rahmen[6] & 0x80) return true;  // last data unit of the PDU
  }
}

void IsoKanal::Trennen() {
  std::lock_guard<std::mutex> l(m_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void IsoKanal::Abbrechen() {
  std::lock_guard<std::mutex> l(m_);
  abgebrochen_ = true;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

Hintergrund::Hintergrund(IsoKanal& iso, std::function<void()> dort, std::function<bool()> nachher)
    : danach(std::move(nachher)), iso_(iso) {
  faden_ = std::thread([this, dort = std::move(dort)] {
    dort();
    fertig_.store(true, std::memory_order_release);
    Wecken();
  });
}

Hintergrund::~Hintergrund() {
  if (!Fertig()) iso_.Abbrechen();
  faden_.join();
}

// ---------------------------------------------------------------------------------------------
// PDUs

namespace {
constexpr std::uint8_t kDownloadAnfordern = 0x1A;
constexpr std::uint8_t kDownloadBlock = 0x1B;
constexpr std::uint8_t kDownloadEnde = 0x1C;

// The S7 header and lengths: 0x32, a request (1) or user data (7) with 10 header bytes, or the
// client's answer (3) to a job of the controller with 12; parameter and data lengths that add up
// to the PDU.
bool PduPruefen(const Bytes& pdu, std::string* grund) {
  if (pdu.size() < 10) {
    *grund = "PDU shorter than its header";
    return false;
  }
  if (pdu[0] != 0x32) {
    *grund = "PDU does not start with 0x32";
    return false;
  }
  if (pdu[1] != 0x01 && pdu[1] != 0x07 && pdu[1] != 0x03) {
    *grund = "PDU type " + Hex2(pdu[1]) + " is no request";
    return false;
  }
  const std::size_t kopf = pdu[1] == 0x03 ? 12 : 10;
  const std::size_t plen = static_cast<std::size_t>(pdu[6]) << 8 | pdu[7];
  const std::size_t dlen = static_cast<std::size_t>(pdu[8]) << 8 | pdu[9];
  if (pdu.size() < kopf + 1 || kopf + plen + dlen != pdu.size()) {
    *grund = "PDU lengths " + std::to_string(plen) + "+" + std::to_string(dlen) + " do not fit its " +
             std::to_string(pdu.size()) + " bytes";
    return false;
  }
  return true;
}

// The controller's next job of a download: a request PDU whose function is a slice or the end.
bool AuftragLesen(Verbindung& v, Bytes* auftrag) {
  if (!v.iso->Lesen(auftrag)) {
    Melden("test controller sends no job of the download");
    return false;
  }
  if (auftrag->size() < 11 || (*auftrag)[1] != 0x01 ||
      ((*auftrag)[10] != kDownloadBlock && (*auftrag)[10] != kDownloadEnde)) {
    Melden("test controller sent no download job: " + Hex(*auftrag));
    return false;
  }
  v.offenerAuftrag = (*auftrag)[10];
  return true;
}
}  // namespace

bool WeiterleitenPruefen(Verbindung& v, const Bytes& pdu) {
  std::string grund;
  if (!PduPruefen(pdu, &grund)) {
    Fehler(grund + ": " + Hex(pdu));
    return false;
  }
  const bool antwortDesClients = pdu[1] == 0x03;
  if (antwortDesClients && pdu[12] != v.offenerAuftrag) {
    Fehler("answer to job " + Hex2(pdu[12]) + " where the controller asked " + Hex2(v.offenerAuftrag) + ": " +
           Hex(pdu));
    return false;
  }
  const int grenze = v.pdu > 0 ? v.pdu : DerBus().pduGrenze;
  if (static_cast<int>(pdu.size()) > grenze) {
    Fehler("PDU of " + std::to_string(pdu.size()) + " bytes is longer than the agreed " + std::to_string(grenze));
    return false;
  }
  if (!DerBus().Anwesend(v.adresse)) {
    Melden("station " + std::to_string(v.adresse) + " is not on the bus: no answer");
    v.iso->Trennen();
    return false;
  }
  return true;
}

bool Weiterleiten(Verbindung& v, const Bytes& pdu, Bytes* antwort) {
  antwort->clear();
  const bool antwortDesClients = pdu[1] == 0x03;
  const bool aufbau = pdu.size() >= 18 && pdu[10] == 0xF0;
  if (antwortDesClients) {
    const std::uint8_t beantwortet = v.offenerAuftrag;
    v.offenerAuftrag = 0;
    if (!v.iso->Senden(pdu)) {
      Melden("test controller does not take the answer");
      v.iso->Trennen();
      return false;
    }
    // After the end job the controller has all it asked for; after a slice it asks on.
    if (beantwortet == kDownloadEnde) return true;
    if (!AuftragLesen(v, antwort)) {
      v.iso->Trennen();
      return false;
    }
    return true;
  }
  // Setup communication: the bus carries at most pduGrenze bytes, so the controller is asked for
  // no more than that (a client may ask for 960, as libnodave does), and its answer gives the
  // client no more either. The controller then keeps to the size the client agreed.
  if (aufbau) {
    Bytes gekappt = pdu;
    const int gefragt = std::min(pdu[16] << 8 | pdu[17], DerBus().pduGrenze);
    gekappt[16] = static_cast<std::uint8_t>(gefragt >> 8);
    gekappt[17] = static_cast<std::uint8_t>(gefragt);
    if (!v.iso->Austausch(gekappt, antwort)) {
      Melden("test controller does not answer");
      v.iso->Trennen();
      return false;
    }
  } else if (!v.iso->Austausch(pdu, antwort)) {
    Melden("test controller does not answer");
    v.iso->Trennen();
    return false;
  }
  if (aufbau && antwort->size() >= 20 && (*antwort)[1] == 0x03 && (*antwort)[12] == 0xF0) {
    int angeboten = (*antwort)[18] << 8 | (*antwort)[19];
    angeboten = std::min(angeboten, DerBus().pduGrenze);
    (*antwort)[18] = static_cast<std::uint8_t>(angeboten >> 8);
    (*antwort)[19] = static_cast<std::uint8_t>(angeboten);
    v.pdu = angeboten;
  }
  // An answer longer than the size agreed with the client is the controller's fault, not the
  // client's: logged, not counted, and not passed on; the client's message is taken (its number
  // moves on) and gets no answer.
  if (!aufbau && v.pdu > 0 && static_cast<int>(antwort->size()) > v.pdu) {
    Melden("controller's fault: answer PDU of " + std::to_string(antwort->size()) + " bytes is longer than the " +
           std::to_string(v.pdu) + " agreed with the client; not passed on");
    antwort->clear();
    return true;
  }
  // A granted download request: the controller's first job follows its answer.
  if (pdu[1] == 0x01 && pdu[10] == kDownloadAnfordern && antwort->size() >= 12 && (*antwort)[1] == 0x03 &&
      (*antwort)[10] == 0 && (*antwort)[11] == 0) {
    Bytes auftrag;
    if (!AuftragLesen(v, &auftrag)) {
      v.iso->Trennen();
      return false;
    }
    v.nachzureichen.push_back(std::move(auftrag));
  }
  return true;
}

bool WeiterleitenImHintergrund(Verbindung& v, Bytes pdu, std::function<bool(bool gut, const Bytes& antwort)> danach) {
  if (!WeiterleitenPruefen(v, pdu)) return false;
  auto erg = std::make_shared<std::pair<bool, Bytes>>();
  v.ImHintergrund([&v, pdu = std::move(pdu), erg] { erg->first = Weiterleiten(v, pdu, &erg->second); },
                  [erg, danach = std::move(danach)] { return danach(erg->first, erg->second); });
  return true;
}

void VerbindenImHintergrund(Verbindung& v, std::uint16_t port, std::function<bool(bool gut)> danach) {
  auto gut = std::make_shared<bool>(false);
  v.ImHintergrund([&v, port, gut] { *gut = v.iso->Verbinden(port); },
                  [gut, danach = std::move(danach)] { return danach(*gut); });
}

}  // namespace mpiemu
