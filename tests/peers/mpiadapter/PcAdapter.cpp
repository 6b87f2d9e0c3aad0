// An emulated serial MPI adapter ("PC adapter", RS-232 side) on a pseudo-terminal, in front of
// the test controller: a test peer, not part of the program. It opens a pty pair, prints the
// slave's path for the client to open, speaks the adapter's DLE/STX framing as libnodave
// describes it (nodave.c/nodave.h, daveProtoMPI) and forwards the S7 PDUs for the controller's bus
// address over ISO-on-TCP to a test controller (zantro_teststeuerung).
//
//   zantro_pcadapter --port P [--baud 0] [--adresse 2] [--adresse2 A --port2 P2] [--stationen 5,9]
//                    [--passive ""] [--pdu 240] [--busrate 2] [--zeichen-ms 500]
//                    [--quittung-ms 6000] [--antwort-ms 16000]
//
// Prints "PTY <slave path>" and then "READY 0" once the pty is open. --port is the test
// controller's ISO-on-TCP port, --adresse its bus address; --adresse2/--port2 put a second test
// controller on the bus; --stationen / --passive are stations that only show in the list of
// reachable partners; --pdu the largest PDU the bus carries; --busrate the bus rate code the bus
// runs at (the client's bus parameters must name it, or the adapter hears nobody).
// --baud 0 takes the rate the client set on the pty if it is 19200, 38400, 57600 or 115200; any
// other number is the only rate the adapter takes. The line must be 8 data bits, odd parity, one
// stop bit; bytes that come in on another setting are refused (the adapter would read garbage).
// A Linux pty reports 8 data bits and no PARENB whatever the client set, so odd parity is seen
// through PARODD alone.
// Both directions are paced at the rate, baud / 11 bytes a second: the adapter's bytes go out at
// it, and each byte of the client's is taken when it would have crossed the line (the client's
// writes reach the pty at once).
// Time-outs: --zeichen-ms between two bytes of a frame, --quittung-ms for the DLE that answers
// the adapter's STX or frame and for the frame after the adapter's DLE, --antwort-ms for the
// client's acknowledgement (B0) of an answer. The defaults are longer than the waits of the slowest
// reference client, libnodave's testMPI, which waits 5 s for each byte it reads (daveSetTimeout
// 5000000; the program's own client waits 1 s): a client whose DLE was lost sends its STX again
// after 5 s, so the frame after the adapter's DLE may come 5 s late (6 s with the line's time),
// and the acknowledgement of an answer may take three such waits (16 s). A client that rightly
// waits and tries again is never counted as faulty. Ends on SIGTERM, SIGINT or when standard
// input closes.
//
// Standard input, one command a line, answered "OK <line>" or "NICHT <line>" on standard output:
// STUMM / WIEDER (the adapter stops answering and forgets the dialog under way / answers again),
// WEG <address> / DA <address> (a station leaves / comes back; its connections are lost),
// ACK-VERLIEREN [n] (the next n acknowledgement frames B0 for the client's data are not sent),
// DLE-VERLIEREN [n] (the next n single DLEs the adapter owes are not sent), PRUEFSUMME-FALSCH [n]
// (the next n frames go out with a wrong BCC; sent again correctly after the client's NAK),
// LANGSAM <ms> (each answer frame of the adapter is offered that long after what asked for it; 0
// again at once), GEHALTEN? (answered "GEHALTEN <n>": answer frames being held back now),
// NEUSTART (the adapter forgets its bus parameters and connections), FEHLER? (answered
// "FEHLER <n>": protocol errors of the client so far).
//
// Link layer: who wants to send sends STX; the other answers DLE; the sender sends the frame
// with every DLE doubled, then DLE ETX and the BCC (the XOR of all bytes sent from the frame's
// first byte through ETX; a doubled DLE cancels out); the receiver answers DLE, or NAK for a bad
// frame (the sender then repeats it, up to three times). An STX while a frame is due after the
// adapter's DLE gets another DLE and counts no error: a client whose DLE was lost asks again, and
// libnodave sends STX twice after every frame it reads with _daveReadMPI2 when its next frame
// goes through _daveSendDialog2 (after the connect). Frames (payload before escaping):
//   01 0D 02 -> 01 0D 20 "V00.83"                      adapter version
//   01 03 02 <20 bytes> -> 01 03 20 "V00.83"            bus parameters: [15] rate code,
//                                                       [16] local address, [17] highest address;
//                                                       connections of before are dropped
//   01 07 02 -> 01 07 20 00 00 00 <126 bytes> 00        reachable partners (30 active, 00
//                                                       passive, 10 nobody)
//   01 04 02 -> 01 04 20                                the client leaves the adapter
//   04 8a 8l 0D 00 cc E0 04 00 80 00 02 00 02 01 00 01 00
//            -> 04 8a 8l 0C cc nn D0 <the same 11 bytes>   connect to address a (l = local
//                                                       address or 0, cc the client's number,
//                                                       nn the adapter's); no answer frame when
//                                                       no controller is at a
//   04 8a 8l 0C nn cc 05 01 -> 04 8a 8l 0C cc nn 05 01   second connect step
//   04 8a 8l 0C nn cc F1 n <PDU> -> 04 8a 8l 0C cc nn B0 01 n, then 04 8a 8l 0C cc nn F1 m <answer>,
//                                   which the client acknowledges with 04 8a 8l 0C nn cc B0 01 m
//   04 8a 8l 0C nn cc 80 -> 04 8a 8l 0C cc nn 80          disconnect
// Message numbers count 0, 1, ... 255, 1, ...; a repeated number is acknowledged again and
// answered with the answer kept. Everything else is logged ("FEHLER: ...") and not answered.
// The controller is asked off the main loop, one connect or PDU per connection at a time: the
// line's dialogue and the client's other connections on the line go on meanwhile, the frames for
// that connection wait, and a data frame's acknowledgement (B0) goes out with its answer.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <iostream>

#include "MpiBus.h"

namespace {

using namespace mpiemu;

constexpr std::uint8_t kStx = 0x02, kEtx = 0x03, kDle = 0x10, kNak = 0x15;
// The slowest reference client's wait for one byte (libnodave's testMPI), and the defaults of the
// adapter's own waits built on it (see the header).
constexpr long kReferenzWartenMs = 5000;
constexpr long kQuittungStandardMs = kReferenzWartenMs + 1000;
constexpr long kAntwortStandardMs = 3 * kReferenzWartenMs + 1000;
const Bytes kVerbindungsTeil = {0x04, 0x00, 0x80, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00, 0x01, 0x00};
const Bytes kVersion = {'V', '0', '0', '.', '8', '3'};

long BaudZahl(speed_t s) {
  switch (s) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Ausgang {
  Bytes daten;
  int verbindung = -1;  // with antwortNr: an answer the client has to acknowledge
  int antwortNr = -1;
  Uhr::time_point ab{};  // not offered before
};

class PcAdapter {
 public:
  PcAdapter(int master, int slave, long baud, int zeichenMs, int quittungMs, int antwortMs)
      : master_(master), slave_(slave), feste_(baud), zeichen_(std::chrono::milliseconds(zeichenMs)),
        quittung_(std::chrono::milliseconds(quittungMs)), antwort_(std::chrono::milliseconds(antwortMs)) {}

  void Laufen() {
    int neustarts = Zustand().neustarts;
    bool stumm = false;
    while (!ende) {
      if (Zustand().neustarts != neustarts) {
        neustarts = Zustand().neustarts;
        Melden("restart: bus parameters and connections forgotten");
        DialogVergessen();
        bus_ = busOk_ = false;
        v_.clear();
      }
      if (Zustand().stumm != stumm) {
        stumm = Zustand().stumm;
        DialogVergessen();
      }
      int warten = 10;
      if (!aus_.empty()) {
        const auto bis = std::chrono::duration_cast<std::chrono::milliseconds>(naechstes_ - Uhr::now()).count();
        warten = static_cast<int>(std::clamp<long long>(bis, 0, 10));
      }
      if (!ein_.empty()) {
        const auto bis =
            std::chrono::duration_cast<std::chrono::milliseconds>(ein_.front().second - Uhr::now()).count();
        warten = static_cast<int>(std::clamp<long long>(bis, 0, warten));
      }
      pollfd p[2] = {{master_, POLLIN, 0}, {Wecker(), POLLIN, 0}};
      if (::poll(p, 2, warten) < 0 && errno != EINTR) return;
      if (p[0].revents & POLLIN) {
        std::uint8_t b[4096];
        const ssize_t n = ::read(master_, b, sizeof b);
        if (n > 0 && !stumm && LinieOk()) {
          for (ssize_t i = 0; i < n; ++i) {
            einFertig_ = std::max(einFertig_, Uhr::now()) + ByteZeit();
            ein_.emplace_back(b[i], einFertig_);
          }
        }
      }
      if (stumm) ein_.clear();
      while (!ein_.empty() && ein_.front().second <= Uhr::now()) {
        const std::uint8_t b = ein_.front().first;
        ein_.pop_front();
        Spur('<', b);
        Empfangen(b);
      }
      if (!stumm) {
        Fristen();
        Anstossen();
        Ausgeben();
      }
      BefehleAusfuehren();
      // Controller work done since: the answers queue up; frames held behind it are handled now
      // (dropped while the adapter is silent, as bytes that come then are).
      ArbeitAbholen(v_, [this](const Bytes& f) {
        if (!Zustand().stumm) Rahmen(f);
        return true;
      });
    }
  }

 private:
  // ---- the line ------------------------------------------------------------------------------

  // The client's line settings (the slave's termios): odd parity, one stop bit, an accepted rate.
  // A Linux pty always reports 8 data bits and clears PARENB whatever the client set, but keeps
  // PARODD: odd parity shows as PARODD, even or no parity as its absence. Logs each new wrong
  // setting once.
  bool LinieOk() {
    termios t{};
    if (::tcgetattr(slave_, &t) != 0) return false;
    const long baud = BaudZahl(cfgetospeed(&t));
    const bool rahmen = (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & PARODD) && !(t.c_cflag & CSTOPB);
    const bool rate = feste_ ? baud == feste_ : (baud == 19200 || baud == 38400 || baud == 57600 || baud == 115200);
    const std::string einstellung = std::to_string(baud) + ((t.c_cflag & CSIZE) == CS8 ? " 8" : " <8") +
                                    ((t.c_cflag & PARODD) ? "O" : "-") + ((t.c_cflag & CSTOPB) ? "2" : "1");
    if (einstellung != einstellung_) {
      einstellung_ = einstellung;
      if (rahmen && rate) {
        Melden("line " + einstellung);
      } else {
        Fehler("line set to " + einstellung + ": the adapter wants 8O1 at " +
               (feste_ ? std::to_string(feste_) : std::string("19200/38400/57600/115200")));
      }
    }
    if (rahmen && rate) baud_ = baud;
    return rahmen && rate;
  }

  Uhr::duration ByteZeit() const { return std::chrono::nanoseconds(11'000'000'000LL / baud_); }

  void Schreiben(const Bytes& b) {
    if (aus_.empty() && naechstes_ < Uhr::now()) naechstes_ = Uhr::now();
    aus_.insert(aus_.end(), b.begin(), b.end());
  }
  // When the last byte queued is on the line.
  Uhr::time_point Leer() const {
    return std::max(naechstes_, Uhr::now()) + static_cast<long>(aus_.size()) * ByteZeit();
  }
  // Writes the bytes that are due at the line's rate.
  void Ausgeben() {
    const auto jetzt = Uhr::now();
    if (aus_.empty() || jetzt < naechstes_) return;
    std::size_t n = 1 + static_cast<std::size_t>((jetzt - naechstes_) / ByteZeit());
    n = std::min(n, aus_.size());
    Bytes b(aus_.begin(), aus_.begin() + static_cast<long>(n));
    const ssize_t w = ::write(master_, b.data(), b.size());
    if (w <= 0) return;
    for (ssize_t i = 0; i < w; ++i) Spur('>', b[static_cast<std::size_t>(i)]);
    aus_.erase(aus_.begin(), aus_.begin() + w);
    naechstes_ += w * ByteZeit();
  }

  void DleSenden() {
    if (Zustand().dleVerlieren > 0) {
      --Zustand().dleVerlieren;
      Melden("DLE lost");
      return;
    }
    Schreiben({kDle});
  }

  // ---- receiving -----------------------------------------------------------------------------

  void Empfangen(std::uint8_t b) {
    switch (e_) {
      case E::Ruhe:
        return AusserhalbRahmen(b);
      case E::Erwartet:
        if (b == kStx) {
          // The client asks again (its DLE was lost, or libnodave's STX after a frame it read
          // came before its dialog's own): another DLE.
          DleSenden();
          eFrist_ = Leer() + quittung_;
          return;
        }
        daten_.clear();
        bcc_ = 0;
        e_ = E::Rahmen;
        [[fallthrough]];
      case E::Rahmen:
        bcc_ ^= b;
        if (b == kDle) e_ = E::RahmenDle;
        else daten_.push_back(b);
        eFrist_ = Uhr::now() + zeichen_;
        return;
      case E::RahmenDle:
        bcc_ ^= b;
        eFrist_ = Uhr::now() + zeichen_;
        if (b == kDle) {
          daten_.push_back(kDle);
          e_ = E::Rahmen;
        } else if (b == kEtx) {
          e_ = E::Bcc;
        } else {
          // The rest of the frame up to its DLE ETX and BCC is dropped, then refused.
          Fehler("DLE followed by " + Hex2(b) + " inside a frame: " + Hex(daten_));
          e_ = E::Verwerfen;
        }
        return;
      case E::Verwerfen:
      case E::VerwerfenDle:
        eFrist_ = Uhr::now() + zeichen_;
        if (e_ == E::VerwerfenDle && b == kEtx) e_ = E::VerwerfenBcc;
        else e_ = e_ == E::Verwerfen && b == kDle ? E::VerwerfenDle : E::Verwerfen;
        return;
      case E::VerwerfenBcc:
        Schreiben({kNak});
        e_ = E::Ruhe;
        return;
      case E::Bcc:
        e_ = E::Ruhe;
        if (daten_.empty()) {
          Fehler("empty frame");
          Schreiben({kNak});
        } else if (b != bcc_) {
          Fehler("BCC " + Hex2(b) + ", the frame gives " + Hex2(bcc_) + ": " + Hex(daten_));
          Schreiben({kNak});
        } else {
          DleSenden();
          Rahmen(daten_);
        }
        return;
    }
  }

  void AusserhalbRahmen(std::uint8_t b) {
    if (b == kStx) {
      if (s_ == S::WarteDle) {
        Fehler("STX while the adapter waits for the DLE to its own STX");
        s_ = S::Ruhe;
      } else if (s_ == S::WarteQuittung) {
        Fehler("STX instead of the DLE for the adapter's frame");
        s_ = S::Ruhe;
      }
      DleSenden();
      e_ = E::Erwartet;
      eFrist_ = Leer() + quittung_;
      return;
    }
    if (b == kDle) {
      if (s_ == S::WarteDle) {
        RahmenSenden();
      } else if (s_ == S::WarteQuittung) {
        Geliefert();
      } else {
        Fehler("DLE nobody waits for");
      }
      return;
    }
    if (b == kNak && s_ == S::WarteQuittung) {
      Melden("frame refused (NAK): sent again");
      if (++wiederholungen_ >= 3) {
        Fehler("frame refused three times: dropped");
        warte_.pop_front();
        s_ = S::Ruhe;
      } else {
        RahmenSenden();
      }
      return;
    }
    Fehler("byte " + Hex2(b) + " outside a frame");
  }

  void Fristen() {
    const auto jetzt = Uhr::now();
    if (e_ != E::Ruhe && jetzt > eFrist_) {
      if (e_ == E::Verwerfen || e_ == E::VerwerfenDle || e_ == E::VerwerfenBcc) {
        Schreiben({kNak});
      } else {
        Fehler(e_ == E::Erwartet ? "no frame after the adapter's DLE" : "frame incomplete: " + Hex(daten_));
      }
      e_ = E::Ruhe;
    }
    if (s_ != S::Ruhe && jetzt > sFrist_) {
      if (++stxVersuche_ >= 3) {
        Fehler(s_ == S::WarteDle ? "no DLE for the adapter's STX" : "no DLE for the adapter's frame");
        warte_.pop_front();
        stxVersuche_ = 0;
      }
      s_ = S::Ruhe;  // STX again (or the next frame)
    }
    for (auto& [nr, v] : v_) {
      if (v.quittungFuer >= 0 && jetzt > v.quittungsFrist) {
        Fehler("answer " + std::to_string(v.quittungFuer) + " on connection " + Hex2(nr) + " not acknowledged in time");
        v.quittungFuer = -1;
      }
    }
  }

  // ---- sending -------------------------------------------------------------------------------

  void Anstossen() {
    const auto jetzt = Uhr::now();
    Zustand().gehalten = static_cast<int>(
        std::count_if(warte_.begin(), warte_.end(), [&](const Ausgang& a) { return a.ab > jetzt; }));
    if (s_ != S::Ruhe || e_ != E::Ruhe || warte_.empty() || Uhr::now() < warte_.front().ab) return;
    Schreiben({kStx});
    s_ = S::WarteDle;
    sFrist_ = Leer() + quittung_;
  }

  void RahmenSenden() {
    const Bytes& d = warte_.front().daten;
    Bytes r;
    std::uint8_t bcc = 0;
    for (std::uint8_t x : d) {
      r.push_back(x);
      bcc ^= x;
      if (x == kDle) {
        r.push_back(kDle);
        bcc ^= kDle;
      }
    }
    r.push_back(kDle);
    r.push_back(kEtx);
    bcc ^= kDle ^ kEtx;
    if (Zustand().pruefsummeFalsch > 0) {
      --Zustand().pruefsummeFalsch;
      bcc ^= 0x5A;
      Melden("frame sent with a wrong BCC");
    }
    r.push_back(bcc);
    Schreiben(r);
    s_ = S::WarteQuittung;
    sFrist_ = Leer() + quittung_;
  }

  void Geliefert() {
    const Ausgang a = warte_.front();
    warte_.pop_front();
    s_ = S::Ruhe;
    stxVersuche_ = 0;
    wiederholungen_ = 0;
    if (a.antwortNr >= 0) {
      const auto v = v_.find(static_cast<std::uint8_t>(a.verbindung));
      if (v != v_.end()) {
        v->second.quittungFuer = a.antwortNr;
        v->second.quittungsFrist = Uhr::now() + antwort_;
      }
    }
  }

  void DialogVergessen() {
    aus_.clear();
    warte_.clear();
    e_ = E::Ruhe;
    s_ = S::Ruhe;
    stxVersuche_ = wiederholungen_ = 0;
    for (auto& [nr, v] : v_) v.quittungFuer = -1;
  }

  void Antwort(Bytes daten, int verbindung = -1, int antwortNr = -1) {
    warte_.push_back({std::move(daten), verbindung, antwortNr,
                      Uhr::now() + std::chrono::milliseconds(Zustand().langsamMs.load())});
  }

  // ---- frames --------------------------------------------------------------------------------

  void Rahmen(const Bytes& f) {
    if (f[0] == 0x01) return Adapterbefehl(f);
    if (f[0] == 0x04) return Verbindungsnachricht(f);
    Fehler("unknown frame: " + Hex(f));
  }

  void Adapterbefehl(const Bytes& f) {
    if (f.size() < 3 || f[2] != 0x02) {
      Fehler("adapter command without 02 at [2]: " + Hex(f));
      return;
    }
    Bytes a = {0x01, f[1], 0x20};
    switch (f[1]) {
      case 0x0D:
        if (f.size() != 3) break;
        a.insert(a.end(), kVersion.begin(), kVersion.end());
        return Antwort(a);
      case 0x03: {
        if (f.size() != 23) {
          Fehler("bus parameters of " + std::to_string(f.size()) + " bytes, 23 wanted");
          return;
        }
        const int lokal = f[16], rate = f[15], hsa = f[17];
        if (lokal > 126 || hsa < 1 || hsa > 126 || lokal > hsa || rate > 6) {
          Fehler("bus parameters out of range: local " + std::to_string(lokal) + ", highest " + std::to_string(hsa) +
                 ", rate " + std::to_string(rate));
          return;
        }
        // The adapter starts on the bus anew: connections of before are gone (libnodave's
        // _daveInitAdapterMPI1: "there cannot be any connections now").
        if (!v_.empty()) Melden("bus parameters: " + std::to_string(v_.size()) + " connection(s) of before dropped");
        v_.clear();
        bus_ = true;
        lokal_ = lokal;
        hsa_ = hsa;
        busOk_ = rate == DerBus().busRate && !DerBus().Anwesend(lokal);
        if (rate != DerBus().busRate) {
          Melden("bus runs at " + RateName(DerBus().busRate) + ", client set " + RateName(rate) + ": nobody heard");
        } else if (!busOk_) {
          Melden("local address " + std::to_string(lokal) + " is taken on the bus: adapter stays off the bus");
        } else {
          Melden("bus parameters: local address " + std::to_string(lokal) + ", highest " + std::to_string(hsa));
        }
        a.insert(a.end(), kVersion.begin(), kVersion.end());
        return Antwort(a);
      }
      case 0x07: {
        if (f.size() != 3) break;
        if (!bus_) {
          Fehler("partner list asked before the bus parameters");
          return;
        }
        a.insert(a.end(), {0x00, 0x00, 0x00});
        if (busOk_) {
          const auto l = DerBus().Liste(lokal_, hsa_, 0x30, 0x00, 0x10);
          a.insert(a.end(), l.begin(), l.end());
        } else {
          a.resize(a.size() + 126, 0x10);
          if (lokal_ <= 125) a[6 + static_cast<std::size_t>(lokal_)] = 0x30;
        }
        a.push_back(0x00);
        return Antwort(a);
      }
      case 0x04:
        if (f.size() != 3) break;
        bus_ = busOk_ = false;
        v_.clear();
        return Antwort(a);
      default:
        break;
    }
    Fehler("unknown adapter command: " + Hex(f));
  }

  Bytes Kopf(const Verbindung& v) const {
    return {0x04, static_cast<std::uint8_t>(0x80 | v.adresse), static_cast<std::uint8_t>(0x80 | lokal_), 0x0C,
            v.clientNr, v.eigeneNr};
  }

  void Verbindungsnachricht(const Bytes& f) {
    if (f.size() < 7 || !(f[1] & 0x80) || !(f[2] & 0x80)) {
      Fehler("connection frame without its header: " + Hex(f));
      return;
    }
    if (!bus_) {
      Fehler("connection frame before the bus parameters: " + Hex(f));
      return;
    }
    if ((f[2] & 0x7F) != 0 && (f[2] & 0x7F) != lokal_) {
      Fehler("frame names local address " + std::to_string(f[2] & 0x7F) + ", the adapter has " + std::to_string(lokal_));
      return;
    }
    const int adresse = f[1] & 0x7F;
    if (f[6] == 0xE0) {
      if (f[3] != 0x0D || f[4] != 0x00 || f.size() != 18 ||
          !std::equal(kVerbindungsTeil.begin(), kVerbindungsTeil.end(), f.begin() + 7)) {
        Fehler("connect request not as documented: " + Hex(f));
        return;
      }
      if (!busOk_) {
        Melden("no controller answers at address " + std::to_string(adresse));
        return;
      }
      const std::uint16_t port = DerBus().VerbindungsPort(adresse);
      if (port == 0) return;
      Verbindung v;
      v.adresse = adresse;
      v.clientNr = f[5];
      v.eigeneNr = FreieNummer(naechste_, v_);
      Bytes a = Kopf(v);
      a.push_back(0xD0);
      a.insert(a.end(), kVerbindungsTeil.begin(), kVerbindungsTeil.end());
      const std::uint8_t nr = v.eigeneNr;
      // The number is taken while the controller is asked; no answer frame when it refuses.
      auto& neu = v_.emplace(nr, std::move(v)).first->second;
      VerbindenImHintergrund(neu, port, [this, nr, adresse, a](bool gut) {
        if (!gut) {
          v_.erase(nr);
          return true;
        }
        Melden("connected to address " + std::to_string(adresse) + " as " + Hex2(nr));
        Antwort(a);
        return true;
      });
      return;
    }
    if (f[3] != 0x0C) {
      Fehler("connection frame with " + Hex2(f[3]) + " at [3]: " + Hex(f));
      return;
    }
    const auto it = v_.find(f[4]);
    if (it == v_.end() || it->second.clientNr != f[5] || it->second.adresse != adresse) {
      Fehler("no connection " + Hex2(f[4]) + "/" + Hex2(f[5]) + " to address " + std::to_string(adresse) + ": " + Hex(f));
      return;
    }
    Verbindung& v = it->second;
    if (v.Zurueckstellen(f)) return;
    switch (f[6]) {
      case 0x05:
        if (f.size() != 8 || f[7] != 0x01) {
          Fehler("second connect step is 05 01: " + Hex(f));
          return;
        }
        if (v.bereit) Fehler("second connect step repeated");
        v.bereit = true;
        return Antwort(Kopf(v) + Bytes{0x05, 0x01});
      case 0x80:
        if (f.size() != 7) break;
        Antwort(Kopf(v) + Bytes{0x80});
        v_.erase(it);
        Melden("disconnected");
        return;
      case 0xB0:
        if (f.size() != 9 || f[7] != 0x01) break;
        if (v.quittungFuer < 0) {
          Fehler("acknowledgement " + std::to_string(f[8]) + " for no answer");
        } else if (f[8] != v.quittungFuer) {
          Fehler("acknowledgement " + std::to_string(f[8]) + " for answer " + std::to_string(v.quittungFuer));
        }
        v.quittungFuer = -1;
        // A job the controller sent on its own follows the acknowledged answer.
        if (!v.nachzureichen.empty()) {
          Antwort(Kopf(v) + Bytes{0xF1, v.antwortNr} + v.nachzureichen.front(), v.eigeneNr, v.antwortNr);
          v.nachzureichen.erase(v.nachzureichen.begin());
          v.antwortNr = static_cast<std::uint8_t>(NaechsteNr(v.antwortNr));
        }
        return;
      case 0xF1:
        if (f.size() < 8 + 10) break;
        return Daten(v, f);
      default:
        break;
    }
    Fehler("connection frame not understood: " + Hex(f));
  }

  void Daten(Verbindung& v, const Bytes& f) {
    if (!v.bereit) {
      Fehler("data before the second connect step");
      return;
    }
    const int nr = f[7];
    if (v.quittungFuer >= 0) {
      Fehler("data message " + std::to_string(nr) + " before answer " + std::to_string(v.quittungFuer) +
             " was acknowledged");
      v.quittungFuer = -1;
    }
    const bool wiederholt = nr == v.letzteNr && !v.letzteAntwort.empty();
    if (!wiederholt && v.letzteNr >= 0 && nr != NaechsteNr(v.letzteNr)) {
      Fehler("message number " + std::to_string(nr) + " after " + std::to_string(v.letzteNr));
    }
    if (wiederholt) {
      Melden("message " + std::to_string(nr) + " repeated: answer sent again");
      return QuittungUndAntwort(v, nr);
    }
    // The controller's answer comes back to the main loop; the connection's next frames wait.
    const auto danach = [this, nn = v.eigeneNr, nr](bool gut, const Bytes& antwort) {
      const auto it = v_.find(nn);
      Verbindung& w = it->second;
      if (!gut) {
        if (!w.iso->Offen()) v_.erase(it);
        return true;
      }
      w.letzteNr = nr;
      w.letzteAntwort.clear();
      if (!antwort.empty()) {
        w.letzteAntwort = Kopf(w) + Bytes{0xF1, w.antwortNr} + antwort;
        w.antwortNr = static_cast<std::uint8_t>(NaechsteNr(w.antwortNr));
      }
      QuittungUndAntwort(w, nr);
      return true;
    };
    if (!WeiterleitenImHintergrund(v, Bytes(f.begin() + 8, f.end()), danach) && !v.iso->Offen()) v_.erase(v.eigeneNr);
  }

  // The acknowledgement of the client's message `nr`, then the answer kept for it.
  void QuittungUndAntwort(Verbindung& v, int nr) {
    if (Zustand().ackVerlieren > 0) {
      --Zustand().ackVerlieren;
      Melden("acknowledgement of message " + std::to_string(nr) + " lost");
    } else {
      Antwort(Kopf(v) + Bytes{0xB0, 0x01, static_cast<std::uint8_t>(nr)});
    }
    // The client's answer to the download's end job gets none.
    if (!v.letzteAntwort.empty()) Antwort(v.letzteAntwort, v.eigeneNr, v.letzteAntwort[7]);
  }

  // The last bytes on the line, each with its time (ms), direction (< from the client, > from the
  // adapter) and the dialog's states as they stood: logged with each protocol error, so that a
  // fault met once in many runs can be read from the log.
  void Spur(char richtung, std::uint8_t b) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now().time_since_epoch()).count() % 100000;
    spur_.push_back(std::to_string(ms) + richtung + Hex2(b) + "/s" + std::to_string(static_cast<int>(s_)) + "e" +
                    std::to_string(static_cast<int>(e_)));
    if (spur_.size() > 64) spur_.pop_front();
  }
  void Fehler(const std::string& text) {
    mpiemu::Fehler(text);
    std::string t;
    for (const std::string& x : spur_) t += " " + x;
    Melden("line before it:" + t);
  }
  std::deque<std::string> spur_;
  int master_, slave_;
  long feste_;
  long baud_ = 38400;
  std::string einstellung_;
  Uhr::duration zeichen_, quittung_, antwort_;
  std::deque<std::uint8_t> aus_;
  Uhr::time_point naechstes_ = Uhr::now();

  enum class E { Ruhe, Erwartet, Rahmen, RahmenDle, Bcc, Verwerfen, VerwerfenDle, VerwerfenBcc } e_ = E::Ruhe;
  Bytes daten_;
  std::uint8_t bcc_ = 0;
  Uhr::time_point eFrist_;
  // The client's bytes on their way over the line, each with the time it has crossed it.
  std::deque<std::pair<std::uint8_t, Uhr::time_point>> ein_;
  Uhr::time_point einFertig_ = Uhr::now();

  enum class S { Ruhe, WarteDle, WarteQuittung } s_ = S::Ruhe;
  std::deque<Ausgang> warte_;
  int stxVersuche_ = 0, wiederholungen_ = 0;
  Uhr::time_point sFrist_;

  bool bus_ = false, busOk_ = false;
  int lokal_ = 0, hsa_ = 126;
  std::map<std::uint8_t, Verbindung> v_;
  std::uint8_t naechste_ = 0x0C;
};

}  // namespace

int main(int argc, char** argv) {
  NameSetzen("pcadapter");
  const Argumente a(argc, argv);
  bool gut = true;
  const long baud = a.Zahl("baud", 0, &gut);
  const long zeichenMs = a.Zahl("zeichen-ms", 500, &gut);
  const long quittungMs = a.Zahl("quittung-ms", kQuittungStandardMs, &gut);
  const long antwortMs = a.Zahl("antwort-ms", kAntwortStandardMs, &gut);
  const bool baudGut = baud == 0 || baud == 9600 || baud == 19200 || baud == 38400 || baud == 57600 || baud == 115200;
  if (!gut || !BusEinrichten(a) || !baudGut || zeichenMs < 1 || quittungMs < 1 || antwortMs < 1) {
    std::cerr << "usage: zantro_pcadapter --port P [--baud 0] [--adresse 2] [--adresse2 A --port2 P2] "
                 "[--stationen 5,9]"
                 " [--passive \"\"] [--pdu 240] [--busrate 2] [--zeichen-ms 500] [--quittung-ms 6000]"
                 " [--antwort-ms 16000]\n";
    return 2;
  }
  SignaleEinrichten();
  int master = -1, slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::cerr << "cannot open a pseudo-terminal\n";
    return 1;
  }
  // Both ends raw; the emulator keeps its slave descriptor only to read the client's line
  // settings (and so that the master never sees the slave closed).
  for (int fd : {master, slave}) {
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  std::cout << "PTY " << name << std::endl;
  std::cout << "READY 0" << std::endl;
  BefehleLesen({"ACK-VERLIEREN", "DLE-VERLIEREN", "PRUEFSUMME-FALSCH", "LANGSAM"});
  PcAdapter(master, slave, baud, static_cast<int>(zeichenMs), static_cast<int>(quittungMs), static_cast<int>(antwortMs))
      .Laufen();
  return 0;
}
