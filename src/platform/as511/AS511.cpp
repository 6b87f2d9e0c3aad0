#include "AS511.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "Seriell.h"

namespace platform {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kDle = 0x10;
constexpr std::size_t kMaxAntwort = 4096;
constexpr std::size_t kMaxVerworfen = 65536;

// The jobs of our AS511 dialect (function byte of a job).
constexpr std::uint8_t kJobSystemdaten = 0x18;   // answer: 68 bytes
constexpr std::uint8_t kJobKennwerte = 0x19;     // answer: flag, paragraphs, unit 2, word size
constexpr std::uint8_t kJobStatusStart = 0x0E;   // data: the request list
constexpr std::uint8_t kJobStatusLesen = 0x0F;   // answer: flag byte, then the values
constexpr std::uint8_t kJobStatusEnde = 0x10;
constexpr std::uint8_t kJobDBAdresse = 0x1A;     // data: DB number; answer: start (2 bytes)
constexpr std::uint8_t kJobZustand = 0x1D;       // answer: the system status bytes
constexpr std::uint8_t kJobBausteinListe = 0x1B; // data: block type; answer: start words
constexpr std::uint8_t kJobUStack = 0x1C;        // answer: the interrupt stack
constexpr std::uint8_t kJobBStack = 0x1E;        // answer: the block stack

struct Zustand {
  std::mutex sperre;  // guards everything below and the serial port's use
  std::unique_ptr<SeriellerPort> port;
  AS511Systemdaten systemdaten;
  int wortgroesse = 0;
  bool paragraphen = false;
  bool einheit2 = false;
  bool kennung21 = false;
  bool jobLaeuft = false;
  bool trace = false;
  int zeitlimitMs = 1000;
  std::function<std::string(std::uint32_t)> pfad;
  std::function<void(std::uint32_t)> warten;
};
Zustand& Z() {
  static Zustand z;
  return z;
}

bool Senden(Zustand& z, const std::vector<std::uint8_t>& b) {
  return z.port && z.port->Schreiben(b.data(), b.size());
}

bool ByteLesen(Zustand& z, std::uint8_t* b) {
  return z.port && z.port->ByteLesen(*b, static_cast<std::uint32_t>(z.zeitlimitMs));
}

bool Erwarten(Zustand& z, std::uint8_t a, std::uint8_t b) {
  std::uint8_t x = 0, y = 0;
  return ByteLesen(z, &x) && x == a && ByteLesen(z, &y) && y == b;
}

// One job: STX / DLE ACK, function and data (DLE doubled) DLE EOT / DLE ACK, then the controller's
// STX / DLE ACK, its answer (DLE doubled) DLE ETX / DLE ACK. The answer's first byte is the
// controller's result (0 = done); `antwort` gets the rest. At most `max` bytes are taken.
bool Job(Zustand& z, std::uint8_t funktion, const std::vector<std::uint8_t>& daten, std::vector<std::uint8_t>& antwort,
         std::size_t max) {
  antwort.clear();
  if (!z.port) return false;
  z.port->EingangLeeren();
  if (!Senden(z, {kStx}) || !Erwarten(z, kDle, kAck)) return false;
  // The function byte is data like the rest: a DLE among them is doubled (0x10 ends a status job).
  std::vector<std::uint8_t> inhalt = {funktion};
  inhalt.insert(inhalt.end(), daten.begin(), daten.end());
  std::vector<std::uint8_t> rahmen;
  for (std::uint8_t b : inhalt) {
    rahmen.push_back(b);
    if (b == kDle) rahmen.push_back(kDle);
  }
  rahmen.push_back(kDle);
  rahmen.push_back(kEot);
  if (!Senden(z, rahmen) || !Erwarten(z, kDle, kAck)) return false;
  std::uint8_t b = 0;
  if (!ByteLesen(z, &b) || b != kStx || !Senden(z, {kDle, kAck})) return false;
  std::vector<std::uint8_t> roh;
  // A controller that sends more than the job can take is refused, not followed: the rest of its
  // frame is read and dropped (up to a limit) so that the next job starts in step.
  bool zuLang = false;
  std::size_t verworfen = 0;
  for (;;) {
    if (!ByteLesen(z, &b)) return false;
    if (b == kDle) {
      std::uint8_t c = 0;
      if (!ByteLesen(z, &c)) return false;
      if (c == kEtx) break;
      if (c != kDle) return false;  // a lone DLE inside the data: broken frame
    }
    if (zuLang || roh.size() >= std::min(max + 1, kMaxAntwort)) {
      zuLang = true;
      if (++verworfen > kMaxVerworfen) return false;
      continue;
    }
    roh.push_back(b);
  }
  if (!Senden(z, {kDle, kAck})) return false;
  if (zuLang || roh.empty() || roh[0] != 0) return false;
  antwort.assign(roh.begin() + 1, roh.end());
  return true;
}

void Schliessen(Zustand& z) {
  if (z.port) z.port->Schliessen();
  z.port.reset();
  z.wortgroesse = 0;
  z.jobLaeuft = false;
}

}  // namespace

std::string AS511_PortPfad(std::uint32_t com) {
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  if (z.pfad) return z.pfad(com);
  return SeriellerPortPfad(com);
}
void AS511_PortPfadSetzen(std::function<std::string(std::uint32_t)> pfad) {
  std::lock_guard<std::mutex> l(Z().sperre);
  Z().pfad = std::move(pfad);
}
void AS511_ZeitlimitSetzen(int ms) {
  std::lock_guard<std::mutex> l(Z().sperre);
  Z().zeitlimitMs = ms > 0 ? ms : 1000;
}
void AS511_WartenSetzen(std::function<void(std::uint32_t)> warten) {
  std::lock_guard<std::mutex> l(Z().sperre);
  Z().warten = std::move(warten);
}
AS511Systemdaten AS511_AGParameter() {
  std::lock_guard<std::mutex> l(Z().sperre);
  return Z().systemdaten;
}
int AS511_Wortgroesse() {
  std::lock_guard<std::mutex> l(Z().sperre);
  return Z().wortgroesse;
}
bool AS511_Paragraphen() {
  std::lock_guard<std::mutex> l(Z().sperre);
  return Z().paragraphen;
}
bool AS511_Adresseinheit2() {
  std::lock_guard<std::mutex> l(Z().sperre);
  return Z().einheit2;
}
bool AS511_Verbunden() {
  std::lock_guard<std::mutex> l(Z().sperre);
  return Z().port != nullptr;
}
bool AS511_StatusJobLaeuft() {
  std::lock_guard<std::mutex> l(Z().sperre);
  return Z().jobLaeuft;
}
void AS511_TraceSchalten(bool an) {
  std::lock_guard<std::mutex> l(Z().sperre);
  Z().trace = an;
}

bool iAS511_bVerbindungHerstellen(std::uint32_t com) {
  const std::string pfad = AS511_PortPfad(com);
  Zustand& z = Z();
  std::unique_lock<std::mutex> l(z.sperre);
  Schliessen(z);
  auto oeffnen = [&]() {
    SeriellEinstellungen e;
    e.baud = 9600;
    e.paritaet = Paritaet::Gerade;
    auto p = SeriellerPortAnlegen();
    if (!p->Oeffnen(pfad, e)) return false;
    z.port = std::move(p);
    return true;
  };
  if (!oeffnen()) {
    auto w = z.warten;
    l.unlock();
    if (w) {
      w(1000);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    l.lock();
    if (!oeffnen()) return false;
  }
  z.systemdaten = {};
  std::vector<std::uint8_t> a;
  if (!Job(z, kJobSystemdaten, {}, a, z.systemdaten.bytes.size()) || a.size() != z.systemdaten.bytes.size()) {
    Schliessen(z);
    return false;
  }
  std::copy(a.begin(), a.end(), z.systemdaten.bytes.begin());
  if (!Job(z, kJobKennwerte, {}, a, 4) || a.size() != 4 || (a[3] != 1 && a[3] != 2)) {
    Schliessen(z);
    return false;
  }
  z.kennung21 = a[0] != 0;
  z.paragraphen = a[1] != 0;
  z.einheit2 = a[2] != 0;
  z.wortgroesse = a[3];
  if (z.wortgroesse == 1 && z.systemdaten.Wort(48) > 256) {
    for (std::size_t o = 44; o <= 56; o += 2) z.systemdaten.WortSetzen(o, z.systemdaten.Wort(o) / 2);
  }
  return true;
}

bool iAS511_bVerbindungAbbauen() {
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  if (z.jobLaeuft) {
    std::vector<std::uint8_t> a;
    Job(z, kJobStatusEnde, {}, a, 0);
    z.jobLaeuft = false;
  }
  Schliessen(z);
  return true;
}

bool iAS511_bStatusVarStarten(const std::uint16_t* liste, std::uint16_t bytes) {
  if (liste == nullptr || bytes == 0 || bytes % 2 != 0 || bytes > 1024) return false;
  std::vector<std::uint8_t> d;
  for (std::uint16_t k = 0; k < bytes / 2; ++k) {
    // The list holds the words big-endian already (swapped by the caller).
    const auto* p = reinterpret_cast<const std::uint8_t*>(&liste[k]);
    d.push_back(p[0]);
    d.push_back(p[1]);
  }
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  std::vector<std::uint8_t> a;
  if (!Job(z, kJobStatusStart, d, a, 0)) return false;
  z.jobLaeuft = true;
  return true;
}

bool iAS511_bStatusVarLesen(std::uint8_t puffer[kAS511StatusPuffer], bool* flag) {
  std::fill(puffer, puffer + kAS511StatusPuffer, 0xAB);
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  std::vector<std::uint8_t> a;
  // Flag byte and at most 50 bytes: a longer answer fails the read.
  if (!z.jobLaeuft || !Job(z, kJobStatusLesen, {}, a, kAS511StatusPuffer + 1) || a.empty()) return false;
  if (flag != nullptr) *flag = a[0] != 0;
  std::copy(a.begin() + 1, a.end(), puffer);
  return true;
}

void iAS511_StatusVarBeenden() {
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  std::vector<std::uint8_t> a;
  if (z.port) Job(z, kJobStatusEnde, {}, a, 0);
  z.jobLaeuft = false;
}

std::uint32_t iAS511_DBAnfangsAdresse(std::uint16_t db, std::uint16_t wortOffset) {
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  std::vector<std::uint8_t> a;
  if (db > 255 || !Job(z, kJobDBAdresse, {static_cast<std::uint8_t>(db)}, a, 2) || a.size() != 2) return 0;
  std::uint32_t start = static_cast<std::uint32_t>(a[0] << 8 | a[1]);
  if (start == 0) return 0;
  if (z.paragraphen) start *= 16;
  return start + static_cast<std::uint32_t>(wortOffset) * static_cast<std::uint32_t>(z.wortgroesse);
}

AS511CpuArt AS511_CpuArt() {
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  return {z.wortgroesse, z.paragraphen, z.einheit2, z.systemdaten.Wort(60)};
}

bool iAS511_bBausteinListeLesen(std::uint8_t typ, std::array<std::uint16_t, kAS511ListenLaenge>& liste,
                                std::uint16_t* anzahl) {
  liste.fill(0);
  *anzahl = 0;
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  std::vector<std::uint8_t> a;
  // One word per block number; room must stay for the end mark.
  constexpr std::size_t kMaxWorte = kAS511ListenLaenge - 1;
  if (!Job(z, kJobBausteinListe, {typ}, a, 2 * kMaxWorte) || a.size() % 2 != 0) return false;
  const std::size_t n = a.size() / 2;
  for (std::size_t k = 0; k < n; ++k) liste[k] = static_cast<std::uint16_t>(a[2 * k] << 8 | a[2 * k + 1]);
  liste[n] = 0xFFFF;
  *anzahl = static_cast<std::uint16_t>(n);
  return true;
}

bool iAS511_bStacksLesen(std::span<std::uint8_t> uStack, int* uLaenge, std::span<std::uint8_t> status,
                         std::span<std::uint8_t> bStack, int* bLaenge) {
  std::fill(uStack.begin(), uStack.end(), 0);
  std::fill(status.begin(), status.end(), 0);
  std::fill(bStack.begin(), bStack.end(), 0);
  *uLaenge = 0;
  *bLaenge = 0;
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  if (!z.port) return false;
  std::vector<std::uint8_t> a;
  if (z.jobLaeuft) {
    Job(z, kJobStatusEnde, {}, a, 0);
    z.jobLaeuft = false;
  }
  if (!Job(z, kJobZustand, {}, a, status.size())) return false;
  std::copy(a.begin(), a.end(), status.begin());
  if (!Job(z, kJobUStack, {}, a, uStack.size())) return false;
  std::copy(a.begin(), a.end(), uStack.begin());
  *uLaenge = static_cast<int>(a.size());
  if (!Job(z, kJobBStack, {}, a, bStack.size())) return false;
  std::copy(a.begin(), a.end(), bStack.begin());
  *bLaenge = static_cast<int>(a.size());
  return true;
}

bool iAS511_bBetriebszustand(bool* run) {
  Zustand& z = Z();
  std::lock_guard<std::mutex> l(z.sperre);
  std::vector<std::uint8_t> a;
  if (!Job(z, kJobZustand, {}, a, 64) || a.size() < 3) return false;
  *run = z.wortgroesse == 2 ? (a[2] & 0x40) == 0 : (a[0] & 0x80) == 0;
  return true;
}

}  // namespace platform
