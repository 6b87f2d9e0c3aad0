#pragma once
// A small S7 server of our own for the tests and benchmarks of the S7 client: it listens on a
// loopback address, serves memory areas, data blocks, system status lists and blocks, and lets a
// test rewrite any answer frame before it goes out (error statuses, short frames, wrong counts, a
// close in the middle of an answer, no answer at all). It parses requests with its own code, not
// with the client's, so that a fault in the client's frame layout can't hide on both sides.
// Header-only: the test program and the benchmark program each include it.
//
// Like a controller with several PG/OP connections it serves each connection on a thread of its
// own, all on the one store of areas and blocks; what belongs to a connection (its PDU size, its
// upload or list under way, its receive buffer) is the thread's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace s7test {

class FakeS7Server {
 public:
  // What the server saw of one request.
  struct Anfrage {
    std::uint8_t funktion = 0;  // job function, or 0x40 | group for user data
    int elemente = 0;           // items of a read or write
    int anfrageBytes = 0;       // the request's S7 PDU
    int antwortBytes = 0;       // the answer's S7 PDU as built (before any rewrite)
  };
  // Called with the request PDU and the whole answer frame (TPKT on); may change or empty the
  // frame. Returning false closes the connection after the frame is sent.
  using Eingriff =
      std::function<bool(std::span<const std::uint8_t> anfrage, std::vector<std::uint8_t>& rahmen)>;

  explicit FakeS7Server(int maxPdu = 240) : maxPdu_(maxPdu) {}
  ~FakeS7Server() { Stoppen(); }
  FakeS7Server(const FakeS7Server&) = delete;
  FakeS7Server& operator=(const FakeS7Server&) = delete;

  bool Starten(const std::string& ip = "127.0.0.1", std::uint16_t port = 0) {
    lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lauscher_ < 0) return false;
    const int eins = 1;
    ::setsockopt(lauscher_, SOL_SOCKET, SO_REUSEADDR, &eins, sizeof eins);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) return false;
    if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(lauscher_, 16) != 0) {
      ::close(lauscher_);
      lauscher_ = -1;
      return false;
    }
    socklen_t l = sizeof a;
    ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    if (::pipe(wecker_) != 0) return false;
    laeuft_ = true;
    faden_ = std::thread([this] { Schleife(); });
    return true;
  }

  void Stoppen() {
    if (!laeuft_.exchange(false)) return;
    Loslassen();
    const char c = 'x';
    [[maybe_unused]] ssize_t n = ::write(wecker_[1], &c, 1);
    if (faden_.joinable()) faden_.join();
    std::vector<std::thread> sitzungen;
    {
      std::lock_guard<std::mutex> l(sitzungsSperre_);
      for (const int fd : aktiv_) ::shutdown(fd, SHUT_RDWR);
      for (auto& [fd, t] : sitzungen_) sitzungen.push_back(std::move(t));
      sitzungen_.clear();
    }
    for (std::thread& t : sitzungen) t.join();
    ::close(lauscher_);
    ::close(wecker_[0]);
    ::close(wecker_[1]);
    lauscher_ = -1;
  }

  std::uint16_t Port() const { return port_; }

  // ---- Contents ----
  void BereichAnlegen(std::uint8_t bereich, std::uint16_t db, std::size_t bytes, std::uint8_t fuellung = 0) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    speicher_[{bereich, db}] = std::vector<std::uint8_t>(bytes, fuellung);
  }
  void BereichSetzen(std::uint8_t bereich, std::uint16_t db, std::size_t start,
                     std::vector<std::uint8_t> bytes) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    auto& s = speicher_[{bereich, db}];
    if (s.size() < start + bytes.size()) s.resize(start + bytes.size());
    std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<std::ptrdiff_t>(start));
  }
  std::vector<std::uint8_t> BereichHolen(std::uint8_t bereich, std::uint16_t db, std::size_t start,
                                         std::size_t n) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    const auto& s = speicher_[{bereich, db}];
    std::vector<std::uint8_t> r(n, 0);
    for (std::size_t i = 0; i < n && start + i < s.size(); ++i) r[i] = s[start + i];
    return r;
  }
  void SzlAblegen(std::uint16_t id, std::uint16_t index, std::uint16_t satzLaenge,
                  std::vector<std::uint8_t> saetze) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    szl_[{id, index}] = {satzLaenge, std::move(saetze)};
  }
  void BausteinAblegen(std::uint8_t typ, std::uint16_t nr, std::vector<std::uint8_t> inhalt) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    bausteine_[{typ, nr}] = std::move(inhalt);
    ++bausteinStand_;
  }
  bool BausteinDa(std::uint8_t typ, std::uint16_t nr) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    return bausteine_.count({typ, nr}) != 0;
  }
  std::vector<std::uint8_t> Baustein(std::uint8_t typ, std::uint16_t nr) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    auto it = bausteine_.find({typ, nr});
    return it == bausteine_.end() ? std::vector<std::uint8_t>{} : it->second;
  }
  // The password in its 8-byte form that the server wants (empty: any is taken).
  void PasswortSetzen(std::vector<std::uint8_t> kodiert) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    passwort_ = std::move(kodiert);
  }
  bool PasswortAngenommen() {
    std::lock_guard<std::mutex> l(speicherSperre_);
    return passwortAngenommen_;
  }
  void ZustandSetzen(std::uint8_t z) { zustand_ = z; }
  // The controller clock runs this many milliseconds ahead of the PC's local time.
  void UhrVersatzSetzen(std::int64_t ms) { uhrVersatz_ = ms; }
  // Whether the state list 0x0424 also reports a previous mode (STOP) in the high half of the
  // mode byte (on by default; a controller that shows only the mode, as many do, switches it off).
  void VorigerModusMelden(bool an) { vorigerModus_ = an; }

  // ---- For a controller built around the server (tests/peers/teststeuerung) ----
  using Speicher = std::map<std::pair<std::uint8_t, std::uint16_t>, std::vector<std::uint8_t>>;
  using Bausteine = std::map<std::tuple<std::uint8_t, std::uint16_t>, std::vector<std::uint8_t>>;
  // Counts the changes of the block store (stored, inserted after a download, deleted).
  std::uint64_t BausteinStand() {
    std::lock_guard<std::mutex> l(speicherSperre_);
    return bausteinStand_;
  }
  // Runs `f(speicher, bausteine)` under the server's lock: nothing is served meanwhile.
  template <typename F>
  void Gesperrt(F&& f) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    f(speicher_, bausteine_);
  }
  std::uint8_t Zustand() const { return zustand_; }

  // ---- What happened ----
  std::vector<Anfrage> Anfragen() {
    std::lock_guard<std::mutex> l(speicherSperre_);
    return anfragen_;
  }
  void AnfragenLeeren() {
    std::lock_guard<std::mutex> l(speicherSperre_);
    anfragen_.clear();
  }
  std::vector<std::string> PiDienste() {
    std::lock_guard<std::mutex> l(speicherSperre_);
    return pi_;
  }
  std::uint16_t LetzterTsap() const { return tsap_; }
  int Verbindungen() const { return verbindungen_; }
  // Changes the bytes an upload sends after its start announced the block's true length (a cut,
  // padded or swapped block); set before Starten.
  using UploadAenderung = std::function<void(std::uint8_t typ, std::uint16_t nr, std::vector<std::uint8_t>& inhalt)>;
  void UploadAendernSetzen(UploadAenderung f) { uploadAenderung_ = std::move(f); }

  void EingriffSetzen(Eingriff e) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    eingriff_ = std::move(e);
  }

  // ---- A controller that keeps a client waiting ----
  // Halten(Verbindung) holds the confirmation of the next connection request, Halten(Pdu) the
  // next request PDU (on whichever connection it comes), until Loslassen(); other connections
  // are served meanwhile. Gehalten() says how many are held now, so that a test waits until the
  // one it armed for has arrived.
  enum class Halt { Verbindung, Pdu };
  void Halten(Halt was) {
    std::lock_guard<std::mutex> l(haltSperre_);
    scharf_ = was;
  }
  int Gehalten() {
    std::lock_guard<std::mutex> l(haltSperre_);
    return gehalten_;
  }
  void Loslassen() {
    {
      std::lock_guard<std::mutex> l(haltSperre_);
      scharf_.reset();
      ++freigaben_;
    }
    haltBedingung_.notify_all();
  }

 private:
  using Bytes = std::vector<std::uint8_t>;
  static std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t i) {
    return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
  }
  static void Put16(Bytes& a, std::size_t v) {
    a.push_back(static_cast<std::uint8_t>(v >> 8));
    a.push_back(static_cast<std::uint8_t>(v));
  }
  // An acknowledgement with data (12-byte header) or a user-data frame (10 bytes) around
  // parameters and data; `fehler` goes into the header of an acknowledgement.
  static Bytes Ack(std::uint16_t ref, const Bytes& par, const Bytes& dat, std::uint16_t fehler = 0) {
    Bytes a = {0x32, 0x03, 0x00, 0x00};
    Put16(a, ref);
    Put16(a, par.size());
    Put16(a, dat.size());
    Put16(a, fehler);
    a.insert(a.end(), par.begin(), par.end());
    a.insert(a.end(), dat.begin(), dat.end());
    return a;
  }
  static Bytes Job(std::uint8_t typ, std::uint16_t ref, const Bytes& par, const Bytes& dat) {
    Bytes a = {0x32, typ, 0x00, 0x00};
    Put16(a, ref);
    Put16(a, par.size());
    Put16(a, dat.size());
    a.insert(a.end(), par.begin(), par.end());
    a.insert(a.end(), dat.begin(), dat.end());
    return a;
  }
  static Bytes Rahmen(const Bytes& pdu) {
    Bytes r = {0x03, 0x00, 0x00, 0x00, 0x02, 0xF0, 0x80};
    r.insert(r.end(), pdu.begin(), pdu.end());
    r[2] = static_cast<std::uint8_t>(r.size() >> 8);
    r[3] = static_cast<std::uint8_t>(r.size());
    return r;
  }

  bool Schreiben(int fd, const Bytes& b) {
    std::size_t n = 0;
    while (n < b.size()) {
      const ssize_t r = ::send(fd, b.data() + n, b.size() - n, MSG_NOSIGNAL);
      if (r <= 0) return false;
      n += static_cast<std::size_t>(r);
    }
    return true;
  }
  // Makes n bytes available in the receive buffer. Blocking: Stoppen() shuts the socket down.
  bool Lesen(int fd, std::size_t n) {
    while (einPuffer_.size() - einPos_ < n) {
      std::uint8_t b[8192];
      const ssize_t r = ::recv(fd, b, sizeof b, 0);
      if (r <= 0) return false;
      einPuffer_.erase(einPuffer_.begin(), einPuffer_.begin() + static_cast<std::ptrdiff_t>(einPos_));
      einPos_ = 0;
      einPuffer_.insert(einPuffer_.end(), b, b + r);
    }
    return true;
  }
  bool RahmenLesen(int fd, Bytes& rahmen) {
    if (!Lesen(fd, 4)) return false;
    const std::size_t len = U16(einPuffer_, einPos_ + 2);
    if (einPuffer_[einPos_] != 3 || len < 7 || !Lesen(fd, len)) return false;
    rahmen.assign(einPuffer_.begin() + static_cast<std::ptrdiff_t>(einPos_),
                  einPuffer_.begin() + static_cast<std::ptrdiff_t>(einPos_ + len));
    einPos_ += len;
    return true;
  }
  // Sends an answer frame through the test's rewrite; false when the connection must end.
  bool Antworten(int fd, std::span<const std::uint8_t> anfrage, const Bytes& antwortPdu) {
    Bytes rahmen = Rahmen(antwortPdu);
    Eingriff e;
    {
      std::lock_guard<std::mutex> l(speicherSperre_);
      if (eingriff_) e = eingriff_;
      if (!anfragen_.empty()) anfragen_.back().antwortBytes = static_cast<int>(antwortPdu.size());
    }
    bool offen = true;
    if (e) offen = e(anfrage, rahmen);
    if (!rahmen.empty() && !Schreiben(fd, rahmen)) return false;
    return offen;
  }

  // Accepts connections and serves each on a thread of its own; threads whose connection has
  // ended are joined at the next one.
  void Schleife() {
    while (laeuft_) {
      pollfd p[2] = {{lauscher_, POLLIN, 0}, {wecker_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) return;
      const int fd = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int eins = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
      ++verbindungen_;
      std::lock_guard<std::mutex> l(sitzungsSperre_);
      for (auto it = sitzungen_.begin(); it != sitzungen_.end();) {
        if (aktiv_.count(it->first) == 0) {
          it->second.join();
          it = sitzungen_.erase(it);
        } else {
          ++it;
        }
      }
      aktiv_.insert(fd);
      sitzungen_.emplace_back(fd, std::thread([this, fd] {
        if (laeuft_) Bedienen(fd);
        std::lock_guard<std::mutex> s(sitzungsSperre_);
        aktiv_.erase(fd);
        ::close(fd);
      }));
    }
  }

  // Waits for Loslassen() when a hold of kind `was` is armed (and takes the hold).
  void Aufhalten(Halt was) {
    std::unique_lock<std::mutex> l(haltSperre_);
    if (scharf_ != was) return;
    scharf_.reset();
    ++gehalten_;
    const std::uint64_t stand = freigaben_;
    haltBedingung_.wait(l, [&] { return freigaben_ != stand || !laeuft_; });
    --gehalten_;
  }

  void Bedienen(int fd) {
    pdu_ = maxPdu_;
    rest_.clear();
    upload_.clear();
    einPuffer_.clear();
    einPos_ = 0;
    Bytes rahmen;
    while (laeuft_ && RahmenLesen(fd, rahmen)) {
      if (rahmen.size() < 7) return;
      const std::uint8_t cotp = rahmen[5] & 0xF0;
      if (cotp == 0xE0) {  // connect request: confirm with the same parameters
        if (rahmen.size() >= 22) tsap_ = U16(rahmen, 20);
        Bytes cc(rahmen.begin(), rahmen.end());
        cc[5] = 0xD0;
        cc[6] = 0x00;
        cc[7] = 0x01;
        cc[8] = 0x00;
        cc[9] = 0x01;
        Aufhalten(Halt::Verbindung);
        if (!Schreiben(fd, cc)) return;
        continue;
      }
      if (cotp != 0xF0) return;
      const std::span<const std::uint8_t> pdu(rahmen.data() + 7, rahmen.size() - 7);
      Aufhalten(Halt::Pdu);
      if (!Bearbeiten(fd, pdu)) return;
    }
  }

  bool Bearbeiten(int fd, std::span<const std::uint8_t> pdu) {
    if (pdu.size() < 10 || pdu[0] != 0x32) return false;
    const std::uint8_t typ = pdu[1];
    const std::uint16_t ref = U16(pdu, 4);
    const std::size_t parLen = U16(pdu, 6), datLen = U16(pdu, 8);
    if (10 + parLen + datLen != pdu.size() || parLen < 1) return false;
    const std::span<const std::uint8_t> par = pdu.subspan(10, parLen), dat = pdu.subspan(10 + parLen, datLen);
    Anfrage a;
    a.anfrageBytes = static_cast<int>(pdu.size());
    a.funktion = typ == 0x07 && par.size() >= 6 ? static_cast<std::uint8_t>(0x40 | (par[5] & 0x0F)) : par[0];
    if (par[0] == 0x04 || par[0] == 0x05) a.elemente = par.size() >= 2 ? par[1] : 0;
    {
      std::lock_guard<std::mutex> l(speicherSperre_);
      anfragen_.push_back(a);
    }
    if (typ == 0x07) return UserData(fd, pdu, ref, par, dat);
    if (typ != 0x01) return false;
    // A request larger than the negotiated PDU is refused the way a controller does.
    if (pdu.size() > static_cast<std::size_t>(pdu_)) return Antworten(fd, pdu, Ack(ref, {}, {}, 0x8500));
    switch (par[0]) {
      case 0xF0: {
        if (par.size() < 8) return false;
        pdu_ = std::min<int>(U16(par, 6), maxPdu_);
        Bytes p(par.begin(), par.begin() + 8);
        p[6] = static_cast<std::uint8_t>(pdu_ >> 8);
        p[7] = static_cast<std::uint8_t>(pdu_);
        return Antworten(fd, pdu, Ack(ref, p, {}));
      }
      case 0x04:
        return LeseDienst(fd, pdu, ref, par);
      case 0x05:
        return SchreibDienst(fd, pdu, ref, par, dat);
      case 0x1D:
      case 0x1E:
      case 0x1F:
        return Upload(fd, pdu, ref, par);
      case 0x1A:
        return Download(fd, pdu, ref, par);
      case 0x28:
        return Pi(fd, pdu, ref, par);
      case 0x29:
        zustand_ = 4;
        {
          std::lock_guard<std::mutex> l(speicherSperre_);
          pi_.push_back("STOP");
        }
        return Antworten(fd, pdu, Ack(ref, {0x29}, {}));
      default:
        return Antworten(fd, pdu, Ack(ref, {}, {}, 0x8104));
    }
  }

  struct Element {
    std::uint8_t ts = 0, bereich = 0;
    std::uint16_t anzahl = 0, db = 0;
    std::uint32_t adresse = 0;
  };
  static int ElementBytes(std::uint8_t ts) {
    switch (ts) {
      case 1:
      case 2:
      case 3:
        return 1;
      case 4:
      case 5:
      case 0x1C:
      case 0x1D:
        return 2;
      case 6:
      case 7:
      case 8:
        return 4;
      default:
        return 0;
    }
  }
  // Locates an item in memory: return code 0xFF, or 0x0A (no such area) / 0x05 (out of range).
  std::uint8_t Finden(const Element& e, Bytes*& s, std::size_t& start, std::size_t& n, int& bit) {
    bit = -1;
    const int eb = ElementBytes(e.ts);
    if (eb == 0) return 0x06;
    auto it = speicher_.find({e.bereich, e.bereich == 0x84 ? e.db : 0});
    if (it == speicher_.end()) return 0x0A;
    s = &it->second;
    n = static_cast<std::size_t>(e.anzahl) * eb;
    if (e.ts == 0x1C || e.ts == 0x1D) {
      start = static_cast<std::size_t>(e.adresse) * 2;
    } else if (e.ts == 1) {
      start = e.adresse >> 3;
      bit = static_cast<int>(e.adresse & 7);
      n = 1;
    } else {
      if (e.adresse % 8 != 0) return 0x05;
      start = e.adresse >> 3;
    }
    if (start + n > s->size()) return 0x05;
    return 0xFF;
  }
  static bool ElementeLesen(std::span<const std::uint8_t> par, std::vector<Element>& el) {
    if (par.size() < 2) return false;
    const std::size_t n = par[1];
    if (par.size() != 2 + 12 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const auto q = par.subspan(2 + 12 * i, 12);
      if (q[0] != 0x12 || q[1] != 0x0A || q[2] != 0x10) return false;
      el.push_back(
          {q[3], q[8], U16(q, 4), U16(q, 6), static_cast<std::uint32_t>(q[9] << 16 | q[10] << 8 | q[11])});
    }
    return true;
  }

  bool LeseDienst(int fd, std::span<const std::uint8_t> pdu, std::uint16_t ref,
                  std::span<const std::uint8_t> par) {
    std::vector<Element> el;
    if (!ElementeLesen(par, el)) return Antworten(fd, pdu, Ack(ref, {}, {}, 0x8104));
    if (el.size() > 20) return Antworten(fd, pdu, Ack(ref, {}, {}, 0x8500));
    Bytes dat;
    {
      std::lock_guard<std::mutex> l(speicherSperre_);
      for (std::size_t i = 0; i < el.size(); ++i) {
        Bytes* s = nullptr;
        std::size_t start = 0, n = 0;
        int bit = -1;
        const std::uint8_t code = Finden(el[i], s, start, n, bit);
        if (code != 0xFF) {
          dat.insert(dat.end(), {code, 0x00, 0x00, 0x00});
          continue;
        }
        dat.push_back(0xFF);
        if (bit >= 0) {
          dat.push_back(0x03);
          Put16(dat, 1);
          dat.push_back(((*s)[start] >> bit) & 1);
        } else if (el[i].ts == 0x1C || el[i].ts == 0x1D) {
          dat.push_back(0x09);
          Put16(dat, n);
          dat.insert(dat.end(), s->begin() + static_cast<std::ptrdiff_t>(start),
                     s->begin() + static_cast<std::ptrdiff_t>(start + n));
        } else {
          dat.push_back(0x04);
          Put16(dat, n * 8);
          dat.insert(dat.end(), s->begin() + static_cast<std::ptrdiff_t>(start),
                     s->begin() + static_cast<std::ptrdiff_t>(start + n));
        }
        if (i + 1 < el.size() && dat.size() % 2 != 0) dat.push_back(0x00);
      }
    }
    const Bytes antwort = Ack(ref, {0x04, static_cast<std::uint8_t>(el.size())}, dat);
    if (antwort.size() > static_cast<std::size_t>(pdu_)) return Antworten(fd, pdu, Ack(ref, {}, {}, 0x8500));
    return Antworten(fd, pdu, antwort);
  }

  bool SchreibDienst(int fd, std::span<const std::uint8_t> pdu, std::uint16_t ref,
                     std::span<const std::uint8_t> par, std::span<const std::uint8_t> dat) {
    std::vector<Element> el;
    if (!ElementeLesen(par, el) || el.size() > 20) return Antworten(fd, pdu, Ack(ref, {}, {}, 0x8104));
    Bytes codes;
    std::size_t pos = 0;
    {
      std::lock_guard<std::mutex> l(speicherSperre_);
      for (std::size_t i = 0; i < el.size(); ++i) {
        if (pos + 4 > dat.size()) return false;
        const std::uint8_t ts = dat[pos + 1];
        const std::size_t laenge = U16(dat, pos + 2);
        const std::size_t bytes =
            (ts == 0x03 || ts == 0x09 || ts == 0x07) ? (ts == 0x03 ? 1 : laenge) : laenge / 8;
        if (pos + 4 + bytes > dat.size()) return false;
        const auto quelle = dat.subspan(pos + 4, bytes);
        pos += 4 + bytes + ((i + 1 < el.size() && bytes % 2) ? 1 : 0);
        Bytes* s = nullptr;
        std::size_t start = 0, n = 0;
        int bit = -1;
        std::uint8_t code = Finden(el[i], s, start, n, bit);
        if (code == 0xFF && bytes != n) code = 0x07;
        if (code == 0xFF) {
          if (bit >= 0) {
            (*s)[start] = static_cast<std::uint8_t>((quelle[0] & 1) ? ((*s)[start] | (1 << bit))
                                                                    : ((*s)[start] & ~(1 << bit)));
          } else {
            std::copy(quelle.begin(), quelle.end(), s->begin() + static_cast<std::ptrdiff_t>(start));
          }
        }
        codes.push_back(code);
      }
    }
    return Antworten(fd, pdu, Ack(ref, {0x05, static_cast<std::uint8_t>(el.size())}, codes));
  }

  // ---- User data: status lists and the block directory ----
  bool UserData(int fd, std::span<const std::uint8_t> pdu, std::uint16_t ref,
                std::span<const std::uint8_t> par, std::span<const std::uint8_t> dat) {
    if (par.size() < 8) return false;
    const std::uint8_t gruppe = par[5] & 0x0F, sub = par[6];
    const bool folge = par[4] == 0x12;
    auto antwort = [&](std::uint8_t seq, bool weitere, std::uint16_t fehler, const Bytes& nutz,
                       std::uint8_t rc) {
      Bytes p = {0x00, 0x01,
                 0x12, 0x08,
                 0x12, static_cast<std::uint8_t>(0x80 | gruppe),
                 sub,  seq,
                 0x00, static_cast<std::uint8_t>(weitere ? 1 : 0)};
      Put16(p, fehler);
      Bytes d = {rc, static_cast<std::uint8_t>(rc == 0xFF ? 0x09 : 0x00)};
      Put16(d, nutz.size());
      d.insert(d.end(), nutz.begin(), nutz.end());
      return Antworten(fd, pdu, Job(0x07, ref, p, d));
    };
    const std::size_t maxNutz = static_cast<std::size_t>(pdu_) - 10 - 12 - 4;
    if (!folge) {
      if (dat.size() < 4) return false;
      rest_.clear();
      const auto frage = dat.subspan(4);
      if (gruppe == 4 && sub == 1 && frage.size() >= 4) {
        const std::uint16_t id = U16(frage, 0), index = U16(frage, 2);
        Bytes alles;
        if (!SzlBauen(id, index, alles)) return antwort(0, false, 0xD401, {}, 0x0A);
        rest_ = std::move(alles);
      } else if (gruppe == 3 && sub == 2 && frage.size() >= 2) {
        {
          std::lock_guard<std::mutex> l(speicherSperre_);
          for (const auto& [schluessel, inhalt] : bausteine_) {
            if ("0123456789ABCDEF"[std::get<0>(schluessel) & 0x0F] != frage[1]) continue;
            Put16(rest_, std::get<1>(schluessel));
            rest_.insert(rest_.end(), {0x22, 0x05});
          }
        }
        if (rest_.empty()) return antwort(0, false, 0xD20E, {}, 0x0A);
      } else if (gruppe == 5 && sub == 1) {
        bool richtig = false;
        {
          std::lock_guard<std::mutex> l(speicherSperre_);
          richtig = passwort_.empty() || Bytes(frage.begin(), frage.end()) == passwort_;
          if (richtig) passwortAngenommen_ = true;
        }
        // Like a controller: no data of use in the answer, the error code says it all.
        return antwort(0, false, richtig ? 0 : 0xD602, {}, 0x0A);
      } else if (gruppe == 3 && sub == 3 && frage.size() >= 8) {
        const std::uint8_t t =
            static_cast<std::uint8_t>(frage[1] <= '9' ? frage[1] - '0' : frage[1] - 'A' + 10);
        unsigned nr = 0;
        for (int i = 2; i < 7; ++i) nr = nr * 10 + static_cast<unsigned>(frage[i] - '0');
        const Bytes b = Baustein(t, static_cast<std::uint16_t>(nr));
        if (b.empty()) return antwort(0, false, 0xD209, {}, 0x0A);
        Bytes info(78, 0);
        info[11] = t;
        info[12] = static_cast<std::uint8_t>(nr >> 8);
        info[13] = static_cast<std::uint8_t>(nr);
        info[16] = static_cast<std::uint8_t>(b.size() >> 8);
        info[17] = static_cast<std::uint8_t>(b.size());
        info[40] = b.size() > 35 ? b[34] : 0;
        info[41] = b.size() > 35 ? b[35] : 0;
        return antwort(0, false, 0, info, 0xFF);
      } else if (gruppe == 3 && sub == 1) {
        // Block counts of OB, DB, SDB, FC, SFC, FB, SFB: 0x30, type letter, count.
        Bytes liste;
        {
          std::lock_guard<std::mutex> l(speicherSperre_);
          for (std::uint8_t t : {0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}) {
            std::size_t n = 0;
            for (const auto& [schluessel, inhalt] : bausteine_) n += std::get<0>(schluessel) == t ? 1 : 0;
            liste.insert(liste.end(), {0x30, static_cast<std::uint8_t>("0123456789ABCDEF"[t])});
            Put16(liste, n);
          }
        }
        return antwort(0, false, 0, liste, 0xFF);
      } else if (gruppe == 7 && sub == 1) {
        // The clock: local time as BCD (century, year, month, day, hour, minute, second,
        // milliseconds in three digits, weekday 1 = Sunday).
        const auto jetzt = std::chrono::system_clock::now() + std::chrono::milliseconds(uhrVersatz_.load());
        const std::time_t t = std::chrono::system_clock::to_time_t(jetzt);
        std::tm z{};
        ::localtime_r(&t, &z);
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(jetzt.time_since_epoch()).count() % 1000);
        auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | v % 10); };
        const Bytes uhr = {0x00, bcd((1900 + z.tm_year) / 100), bcd(z.tm_year % 100), bcd(z.tm_mon + 1),
                           bcd(z.tm_mday), bcd(z.tm_hour), bcd(z.tm_min), bcd(z.tm_sec), bcd(ms / 10),
                           static_cast<std::uint8_t>((ms % 10) << 4 | (z.tm_wday + 1))};
        return antwort(0, false, 0, uhr, 0xFF);
      } else {
        return antwort(0, false, 0xD401, {}, 0x0A);
      }
    }
    // Fragments of the block directory are whole entries.
    std::size_t n = std::min(rest_.size(), maxNutz);
    if (gruppe == 3) n -= n % 4;
    const Bytes stueck(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(n));
    rest_.erase(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(n));
    return antwort(0x07, !rest_.empty(), 0, stueck, 0xFF);
  }

  bool SzlBauen(std::uint16_t id, std::uint16_t index, Bytes& alles) {
    std::lock_guard<std::mutex> l(speicherSperre_);
    std::uint16_t satz = 0;
    Bytes saetze;
    if (id == 0x0424) {
      satz = 20;
      saetze.assign(20, 0);
      saetze[0] = 0x43;
      saetze[1] = 0x02;
      saetze[2] = 0xFF;
      // The mode in the low half; the previous mode in the high half unless switched off.
      saetze[3] = static_cast<std::uint8_t>((vorigerModus_ ? 0x40 : 0x00) | zustand_);
    } else {
      auto it = szl_.find({id, index});
      if (it == szl_.end()) return false;
      satz = it->second.first;
      saetze = it->second.second;
    }
    Put16(alles, id);
    Put16(alles, index);
    Put16(alles, satz);
    Put16(alles, satz == 0 ? 0 : saetze.size() / satz);
    alles.insert(alles.end(), saetze.begin(), saetze.end());
    return true;
  }

  // ---- Blocks ----
  static bool NameLesen(std::span<const std::uint8_t> name, std::uint8_t& typ, std::uint16_t& nr) {
    // "_0A00001A": '_', '0', type digit, five decimal digits, file system
    if (name.size() < 9 || name[0] != '_') return false;
    typ = static_cast<std::uint8_t>(name[2] <= '9' ? name[2] - '0' : name[2] - 'A' + 10);
    unsigned n = 0;
    for (int i = 3; i < 8; ++i) n = n * 10 + static_cast<unsigned>(name[i] - '0');
    nr = static_cast<std::uint16_t>(n);
    return true;
  }

  bool Upload(int fd, std::span<const std::uint8_t> pdu, std::uint16_t ref,
              std::span<const std::uint8_t> par) {
    if (par[0] == 0x1D) {
      std::uint8_t typ = 0;
      std::uint16_t nr = 0;
      if (par.size() < 18 || !NameLesen(par.subspan(9, 9), typ, nr)) return false;
      upload_ = Baustein(typ, nr);
      if (upload_.empty()) return Antworten(fd, pdu, Ack(ref, {}, {}, 0xD20E));
      Bytes p = {0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0x07};
      const std::string l = std::to_string(1000000 + upload_.size()).substr(0, 7);
      p.insert(p.end(), l.begin(), l.end());
      // The length announced is the block's; what follows may be changed.
      if (uploadAenderung_) uploadAenderung_(typ, nr, upload_);
      return Antworten(fd, pdu, Ack(ref, p, {}));
    }
    if (par[0] == 0x1F) return Antworten(fd, pdu, Ack(ref, {0x1F}, {}));
    const std::size_t max = static_cast<std::size_t>(pdu_) - 12 - 2 - 4;
    const std::size_t n = std::min(max, upload_.size());
    Bytes d;
    Put16(d, n);
    d.insert(d.end(), {0x00, 0xFB});
    d.insert(d.end(), upload_.begin(), upload_.begin() + static_cast<std::ptrdiff_t>(n));
    upload_.erase(upload_.begin(), upload_.begin() + static_cast<std::ptrdiff_t>(n));
    return Antworten(fd, pdu, Ack(ref, {0x1E, static_cast<std::uint8_t>(upload_.empty() ? 0 : 1)}, d));
  }

  // The download: acknowledge the request, then ask for slices with our own jobs until the
  // client says the last one came, and end it.
  bool Download(int fd, std::span<const std::uint8_t> pdu, std::uint16_t ref,
                std::span<const std::uint8_t> par) {
    std::uint8_t typ = 0;
    std::uint16_t nr = 0;
    if (par.size() < 32 || !NameLesen(par.subspan(9, 9), typ, nr)) return false;
    if (!Antworten(fd, pdu, Ack(ref, {0x1A}, {}))) return false;
    const Bytes name(par.begin() + 8, par.begin() + 18);
    Bytes block;
    std::uint16_t meineRef = 0x4000;
    for (int runde = 0; runde < 10000; ++runde) {
      Bytes p = {0x1B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
      p.insert(p.end(), name.begin(), name.end());
      if (!Schreiben(fd, Rahmen(Job(0x01, ++meineRef, p, {})))) return false;
      Bytes rahmen;
      if (!RahmenLesen(fd, rahmen) || rahmen.size() < 7 + 12 + 2 + 4) return false;
      const std::span<const std::uint8_t> a(rahmen.data() + 7, rahmen.size() - 7);
      if (a[1] != 0x03 || U16(a, 4) != meineRef || a[12] != 0x1B) return false;
      const std::size_t n = U16(a, 14);
      if (a.size() < 18 + n) return false;
      block.insert(block.end(), a.begin() + 18, a.begin() + 18 + static_cast<std::ptrdiff_t>(n));
      if (a[13] == 0) break;
    }
    if (!Schreiben(fd, Rahmen(Job(0x01, ++meineRef, {0x1C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, {})))) {
      return false;
    }
    Bytes rahmen;
    if (!RahmenLesen(fd, rahmen) || rahmen.size() < 7 + 13 || rahmen[7 + 12] != 0x1C) return false;
    std::lock_guard<std::mutex> l(speicherSperre_);
    passiv_[{typ, nr}] = std::move(block);
    return true;
  }

  bool Pi(int fd, std::span<const std::uint8_t> pdu, std::uint16_t ref, std::span<const std::uint8_t> par) {
    if (par.size() < 11) return false;
    const std::size_t argLen = U16(par, 8);
    if (par.size() < 10 + argLen + 1) return false;
    const auto arg = par.subspan(10, argLen);
    const std::size_t nameLen = par[10 + argLen];
    if (par.size() < 11 + argLen + nameLen) return false;
    const std::string dienst(par.begin() + 11 + static_cast<std::ptrdiff_t>(argLen),
                             par.begin() + 11 + static_cast<std::ptrdiff_t>(argLen + nameLen));
    std::uint16_t fehler = 0;
    {
      std::lock_guard<std::mutex> l(speicherSperre_);
      pi_.push_back(dienst);
      std::uint8_t typ = 0;
      std::uint16_t nr = 0;
      Bytes name = {'_'};
      if (arg.size() >= 10) name.insert(name.end(), arg.begin() + 2, arg.end());
      const bool hatName = arg.size() >= 10 && NameLesen(name, typ, nr);
      if (dienst == "P_PROGRAM") {
        zustand_ = 8;
      } else if (dienst == "_DELE") {
        if (!hatName || bausteine_.erase({typ, nr}) == 0) fehler = 0xD20E;
        if (fehler == 0) ++bausteinStand_;
        if (fehler == 0 && typ == 0x0A) speicher_.erase({0x84, nr});  // a data block takes its data along
      } else if (dienst == "_INSE") {
        auto it = passiv_.find({typ, nr});
        if (!hatName || it == passiv_.end()) {
          fehler = 0xD20E;
        } else {
          bausteine_[{typ, nr}] = std::move(it->second);
          passiv_.erase(it);
          ++bausteinStand_;
          // An inserted data block brings its data (the code part of the block file).
          const Bytes& b = bausteine_[{typ, nr}];
          const std::size_t daten = b.size() >= 36 ? static_cast<std::size_t>(b[34] << 8 | b[35]) : 0;
          if (typ == 0x0A && daten > 0 && 36 + daten <= b.size()) {
            speicher_[{0x84, nr}] = Bytes(b.begin() + 36, b.begin() + 36 + static_cast<std::ptrdiff_t>(daten));
          }
        }
      }
    }
    return Antworten(fd, pdu, Ack(ref, fehler ? Bytes{} : Bytes{0x28}, {}, fehler));
  }

  const int maxPdu_;
  int lauscher_ = -1;
  int wecker_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<bool> laeuft_{false};
  std::thread faden_;
  std::atomic<std::uint16_t> tsap_{0};
  std::atomic<int> verbindungen_{0};
  // The connections being served (shut down by Stoppen()) and their threads.
  std::mutex sitzungsSperre_;
  std::set<int> aktiv_;
  std::vector<std::pair<int, std::thread>> sitzungen_;
  std::atomic<std::uint8_t> zustand_{8};
  std::atomic<bool> vorigerModus_{true};
  // Guards everything the test thread and the server thread both touch below.
  std::mutex speicherSperre_;
  std::map<std::pair<std::uint8_t, std::uint16_t>, Bytes> speicher_;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::pair<std::uint16_t, Bytes>> szl_;
  std::map<std::tuple<std::uint8_t, std::uint16_t>, Bytes> bausteine_;
  std::map<std::tuple<std::uint8_t, std::uint16_t>, Bytes> passiv_;
  std::vector<Anfrage> anfragen_;
  std::vector<std::string> pi_;
  std::vector<std::uint8_t> passwort_;
  bool passwortAngenommen_ = false;
  std::atomic<std::int64_t> uhrVersatz_{0};
  std::uint64_t bausteinStand_ = 0;
  Eingriff eingriff_;
  UploadAenderung uploadAenderung_;
  // Holds (Halten/Loslassen): what is armed, how many wait, and a count of releases they wait on.
  std::mutex haltSperre_;
  std::condition_variable haltBedingung_;
  std::optional<Halt> scharf_;
  int gehalten_ = 0;
  std::uint64_t freigaben_ = 0;
  // The state of the connection a thread serves.
  static inline thread_local int pdu_ = 240;
  static inline thread_local Bytes rest_;
  static inline thread_local Bytes upload_;
  static inline thread_local Bytes einPuffer_;
  static inline thread_local std::size_t einPos_ = 0;
};

}  // namespace s7test
