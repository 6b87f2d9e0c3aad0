// The serial PC adapter (RS-232 side of the MPI adapter), in the protocol libnodave documents as
// "MPI" (nodave.c: _daveInitAdapterMPI1, _daveConnectPLCMPI1, _daveSendMessageMPI,
// _daveGetResponseMPI, _daveListReachablePartnersMPI, _daveDisconnectPLCMPI,
// _daveDisconnectAdapterMPI). The line runs 8 data bits, odd parity, one stop bit. Every frame in
// either direction goes in the STX/DLE dialog of PcAdapterRahmen.h; a frame answered NAK or not at
// all is sent again from its STX, at most three times, and a frame that comes with a wrong BCC is
// answered NAK and read again. The frames (contents before DLE doubling):
//   01 0D 02                  the adapter's version: 01 0D 20 "V00.83"
//   01 03 02 27 00 9F 01 3C 00 90 01 14 00 00 05 <rate> <own> <highest> 02 01 01 03 80
//                             the bus parameters ([7] 64 at 500k, 96 at 1.5M): 01 03 20 ...
//   01 07 02                  the stations: 01 07 20 00 00 00, one byte per address 0..125 (30 a
//                             station), 00
//   01 04 02                  leave the adapter: 01 04 20
//   04 <80|plc> <80|pc> 0D 00 14 E0 04 00 80 00 02 00 02 01 00 01 00
//                             open the station's connection: 04 .. 0C 14 <its> D0 ...; no frame
//                             comes when no station answers at the address
//   04 <80|plc> <80|pc> 0C <its> 14 05 01        the second step, answered 05 01
//   04 <80|plc> <80|pc> 0C <its> 14 F1 <n> <PDU> an S7 PDU with our message number n (0, 1 ...
//                             255, then 1 again); the adapter acknowledges with ... B0 01 n and
//                             then brings the station's answer ... F1 <m> <PDU>, which we
//                             acknowledge with ... B0 01 m
//   04 <80|plc> <80|pc> 0C <its> 14 80           close the station's connection, answered 80
// The adapter's connect request carries no routing (libnodave's serial protocol has none).
//
// An abort request (a stop, the end of the program) never cuts the adapter's dialogue: no new
// exchange begins once it is set, but the exchange under way runs on to its end, the frame in
// progress in either direction to its last byte and its DLE, and each frame the adapter still
// owes for it (the acknowledgement, the station's answer) is taken and acknowledged if it begins
// within kNachlaufMs. Cut mid-frame the adapter would stay in its old frame and take the next
// STX for a fault, and the next dialogue on the line would fail.
#include <algorithm>
#include <array>
#include <optional>

#include "Abbruch.h"
#include "MpiAdapter.h"
#include "PcAdapterRahmen.h"
#include "Seriell.h"
#include "TcpSocket.h"

namespace platform::komm {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kVerbindung = 0x14;  // our connection number
constexpr int kVersuche = 3;                // tries of one frame
// The line's own timings, whatever the time-out for a whole answer: the longest wait for the DLE
// that takes an STX or a frame (libnodave waits as long for each byte it reads), and the longest
// gap between two bytes of one frame.
constexpr int kQuittungMs = 1000;
constexpr int kZeichenMs = 500;
// After an abort request, the longest wait for a frame the adapter owes to begin.
constexpr int kNachlaufMs = 1000;
// The bus rates the adapter is tried at, 187.5 kbit/s first (libnodave's rate codes: 0 9.6k,
// 1 19.2k, 2 187.5k, 3 500k, 4 1.5M, 5 45.45k, 6 93.75k).
constexpr std::array<std::uint8_t, 7> kBusRaten = {2, 1, 4, 3, 6, 5, 0};

class SeriellAdapter final : public MpiAdapter {
 public:
  ~SeriellAdapter() override { Schliessen(); }

  Ergebnis Oeffnen(const VerbindungsZiel& ziel, bool* portFehler) override {
    if (portFehler != nullptr) *portFehler = false;
    Schliessen();
    port_ = SeriellerPortAnlegen();
    SeriellEinstellungen e;
    e.baud = ziel.baudrate;
    e.datenBits = 8;
    e.paritaet = Paritaet::Ungerade;
    e.stopBits = 1;
    if (!port_->Oeffnen(SeriellerPortPfad(static_cast<std::uint32_t>(ziel.com)), e)) {
      port_.reset();
      if (portFehler != nullptr) *portFehler = true;
      return Schlecht(Fehler::kVerbindungsaufbau);
    }
    // The adapter's version: an adapter answers on the port.
    Bytes a;
    if (Ergebnis f = Befehl({0x01, 0x0D, 0x02}, a, Frist(zeitlimitMs_)); !f.Ok()) return Fehlschlag(f);
    if (a.size() < 3 || a[0] != 0x01 || a[1] != 0x0D || a[2] != 0x20) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    return s7::Gut();
  }

  void Schliessen() override {
    if (station_) StationTrennen();
    if (Offen() && aufBus_) {
      Bytes a;
      Befehl({0x01, 0x04, 0x02}, a, Frist(std::min(zeitlimitMs_, 1000)));
    }
    aufBus_ = false;
    station_ = false;
    if (port_) port_->Schliessen();
    port_.reset();
  }
  bool Offen() const override { return port_ && port_->Offen(); }

  Ergebnis BusStarten(const VerbindungsZiel& ziel) override {
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    eigene_ = std::clamp(ziel.eigeneAdresse, 0, 126);
    hoechste_ = std::clamp(ziel.hoechsteAdresse, 1, 126);
    // The bus rate is not part of the record: each rate is taken until the bus shows a station
    // besides the PC; when none does, the bus stays at 187.5 kbit/s.
    for (std::uint8_t rate : kBusRaten) {
      if (Ergebnis e = ParameterSenden(rate); !e.Ok()) return e;
      TeilnehmerListe liste{};
      if (Ergebnis e = TeilnehmerLesen(liste); !e.Ok()) return e;
      for (int a = 0; a < kBusAdressen; ++a) {
        if (a != eigene_ && liste[static_cast<std::size_t>(a)] == kTeilnehmerAktiv) return s7::Gut();
      }
    }
    return ParameterSenden(kBusRaten[0]);
  }

  Ergebnis TeilnehmerLesen(TeilnehmerListe& liste) override {
    liste.fill(kTeilnehmerFehlt);
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    Bytes a;
    if (Ergebnis e = Befehl({0x01, 0x07, 0x02}, a, Frist(zeitlimitMs_)); !e.Ok()) return Fehlschlag(e);
    constexpr std::size_t kKopf = 6, kAdressen = 126;
    if (a.size() < kKopf + kAdressen || a[0] != 0x01 || a[1] != 0x07) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    for (std::size_t k = 0; k < kAdressen; ++k) {
      liste[k] = a[kKopf + k] == kTeilnehmerAktiv ? kTeilnehmerAktiv : kTeilnehmerFehlt;
    }
    return s7::Gut();
  }

  Ergebnis StationVerbinden(const VerbindungsZiel& ziel) override {
    if (station_) StationTrennen();
    if (!Offen() || !aufBus_) return Schlecht(Fehler::kNichtVerbunden);
    if (ziel.agAdresse < 0 || ziel.agAdresse > 126) return Schlecht(Fehler::kParameter);
    // The serial adapter's connect request has no routing part.
    if (ziel.mitRouting) return Schlecht(Fehler::kParameter);
    if (!AustauschBeginnen()) return Schlecht(Fehler::kZeitueberschreitung);
    ag_ = static_cast<std::uint8_t>(ziel.agAdresse);
    wartend_.reset();
    Bytes m = {0x04, static_cast<std::uint8_t>(0x80 | ag_), static_cast<std::uint8_t>(0x80 | eigene_), 0x0D, 0x00,
               kVerbindung};
    MpiVerbindungsAnfrage(ziel, m);
    const Frist frist(zeitlimitMs_);
    if (Ergebnis e = RahmenSenden(m, frist); !e.Ok()) return Fehlschlag(e);
    Bytes a;
    // No station at the address: the adapter sends nothing, and the link is as it was.
    if (Ergebnis e = RahmenEmpfangen(a, frist); !e.Ok()) {
      return e.fehler == Fehler::kZeitueberschreitung && !AbbruchAngefordert() ? Schlecht(Fehler::kVerbindungsaufbau)
                                                                                : Fehlschlag(e);
    }
    if (a.size() < 7 || a[0] != 0x04 || (a[1] & 0x7F) != ag_ || a[3] != 0x0C || a[6] != 0xD0) {
      return Schlecht(Fehler::kVerbindungsaufbau);
    }
    seine_ = a[5];
    if (Ergebnis e = RahmenSenden(Kopf({0x05, 0x01}), frist); !e.Ok()) return Fehlschlag(e);
    if (Ergebnis e = RahmenEmpfangen(a, frist); !e.Ok()) return Fehlschlag(e);
    if (a.size() < 8 || a[0] != 0x04 || a[6] != 0x05) return Fehlschlag(Schlecht(Fehler::kVerbindungsaufbau));
    nachricht_ = 0;
    station_ = true;
    return s7::Gut();
  }

  void StationTrennen() override {
    if (!station_) return;
    station_ = false;
    wartend_.reset();
    // Once an abort is requested the station's connection is left as it is: the adapter drops it
    // with the bus parameters or when the PC leaves it.
    if (!Offen() || !AustauschBeginnen()) return;
    const Frist frist(std::min(zeitlimitMs_, 1000));
    Bytes a;
    if (!RahmenSenden(Kopf({0x80}), frist).Ok()) return;
    // Frames still under way (an acknowledgement) come before the answer.
    for (int k = 0; k < 3 && RahmenEmpfangen(a, frist).Ok(); ++k) {
      if (a.size() >= 7 && a[6] == 0x80) return;
    }
  }
  bool StationVerbunden() const override { return station_; }

  Ergebnis PduSenden(std::span<const std::uint8_t> pdu, int timeoutMs) override {
    if (!station_ || !Offen()) return Schlecht(Fehler::kNichtVerbunden);
    if (pdu.size() > static_cast<std::size_t>(PduGrenze())) return Schlecht(Fehler::kParameter);
    // The line stays as it is: nothing was sent.
    if (!AustauschBeginnen()) return Schlecht(Fehler::kZeitueberschreitung);
    wartend_.reset();
    const std::uint8_t nr = nachricht_;
    nachricht_ = static_cast<std::uint8_t>(nachricht_ == 255 ? 1 : nachricht_ + 1);
    aus_ = Kopf({0xF1, nr});
    aus_.insert(aus_.end(), pdu.begin(), pdu.end());
    const Frist frist(timeoutMs);
    if (Ergebnis e = RahmenSenden(aus_, frist); !e.Ok()) return Fehlschlag(e);
    // The adapter acknowledges the message number; should its acknowledgement be lost, the
    // station's answer comes first and is kept for PduEmpfangen.
    Bytes a;
    if (Ergebnis e = RahmenEmpfangen(a, frist); !e.Ok()) return Fehlschlag(e);
    if (!UnsereVerbindung(a)) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    if (a[6] == 0xF1) {
      wartend_ = std::move(a);
      return s7::Gut();
    }
    if (a.size() < 9 || a[6] != 0xB0 || a[8] != nr) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    return s7::Gut();
  }

  Ergebnis PduEmpfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) override {
    pdu = {};
    if (!station_ || !Offen()) return Schlecht(Fehler::kNichtVerbunden);
    // The station's answer is owed to the message sent before, even once an abort is requested.
    nachlauf_.reset();
    const Frist frist(timeoutMs);
    if (wartend_) {
      ein_ = std::move(*wartend_);
      wartend_.reset();
    } else if (Ergebnis e = RahmenEmpfangen(ein_, frist); !e.Ok()) {
      return Fehlschlag(e);
    }
    if (!UnsereVerbindung(ein_) || ein_[6] != 0xF1 || ein_.size() < 9 || ein_[8] != 0x32) {
      return Fehlschlag(Schlecht(Fehler::kProtokoll));
    }
    // The station's message is acknowledged with its number.
    if (Ergebnis e = RahmenSenden(Kopf({0xB0, 0x01, ein_[7]}), frist); !e.Ok()) return Fehlschlag(e);
    pdu = std::span<const std::uint8_t>(ein_).subspan(8);
    return s7::Gut();
  }

 private:
  // 04 <80|plc> <80|pc> 0C <its connection> <ours> and `rest`.
  Bytes Kopf(std::initializer_list<std::uint8_t> rest) const {
    Bytes k = {0x04, static_cast<std::uint8_t>(0x80 | ag_), static_cast<std::uint8_t>(0x80 | eigene_), 0x0C, seine_,
               kVerbindung};
    k.insert(k.end(), rest);
    return k;
  }
  // A frame of the station's connection: 04 <80|plc> .. 0C <ours> <its> and a function byte.
  bool UnsereVerbindung(const Bytes& a) const {
    return a.size() >= 7 && a[0] == 0x04 && (a[1] & 0x7F) == ag_ && a[3] == 0x0C && a[4] == kVerbindung &&
           a[5] == seine_;
  }

  Ergebnis ParameterSenden(std::uint8_t rate) {
    Bytes m = {0x01, 0x03, 0x02, 0x27, 0x00, 0x9F, 0x01, 0x3C, 0x00, 0x90, 0x01, 0x14, 0x00, 0x00, 0x05,
               rate, static_cast<std::uint8_t>(eigene_), static_cast<std::uint8_t>(hoechste_), 0x02, 0x01, 0x01,
               0x03, 0x80};
    if (rate == 3) m[7] = 0x64;
    if (rate == 4) m[7] = 0x96;
    Bytes a;
    if (Ergebnis e = Befehl(m, a, Frist(zeitlimitMs_)); !e.Ok()) return Fehlschlag(e);
    if (a.size() < 3 || a[0] != 0x01 || a[2] != 0x20) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    aufBus_ = true;
    return s7::Gut();
  }

  // One adapter command (01 <command> ...) and its answer, the first frame that names the same
  // command. A frame of an earlier dialog that comes first (an answer the adapter still held when
  // we gave up waiting for it, or sent again after a crossed STX) is taken and passed over: read
  // as this command's answer it would put every later answer one frame behind its question.
  Ergebnis Befehl(const Bytes& m, Bytes& antwort, const Frist& frist) {
    if (!AustauschBeginnen()) return Schlecht(Fehler::kZeitueberschreitung);
    if (Ergebnis e = RahmenSenden(m, frist); !e.Ok()) return e;
    for (;;) {
      if (Ergebnis e = RahmenEmpfangen(antwort, frist); !e.Ok()) return e;
      if (antwort.size() >= 2 && antwort[0] == m[0] && antwort[1] == m[1]) return s7::Gut();
    }
  }

  // A transport error or a frame out of order leaves the dialog's state unknown: the port is
  // closed, and the next connect opens it again.
  Ergebnis Fehlschlag(Ergebnis e) {
    if (e.fehler == Fehler::kZeitueberschreitung || e.fehler == Fehler::kVerbindungGeschlossen ||
        e.fehler == Fehler::kProtokoll) {
      station_ = false;
      aufBus_ = false;
      stxDa_ = false;
      wartend_.reset();
      if (port_) port_->Schliessen();
    }
    return e;
  }

  // Whether a new exchange may begin: not once an abort is requested. Each exchange starts
  // without an abort's time for the frames owed.
  bool AustauschBeginnen() {
    nachlauf_.reset();
    return !AbbruchAngefordert();
  }

  // One byte by `frist` (and at most `ms` from now); false on time-out or a port that is gone.
  // Once the wait is over no byte is taken, however many the line still offers, so that a line
  // that keeps sending cannot hold a frame or a command past its deadline. The bytes of a frame
  // under way are waited for whatever an abort request says; the wait for a frame the adapter
  // owes (`geschuldet`) ends, once an abort is requested, kNachlaufMs after it was first seen.
  // Waits in slices, so that an abort request is seen within one.
  bool ByteLesen(std::uint8_t& b, const Frist& frist, int ms, bool geschuldet = false) {
    const Frist eigen(std::min(ms, frist.Rest()));
    for (;;) {
      if (!Offen()) return false;
      int rest = eigen.Rest();
      if (geschuldet && AbbruchAngefordert()) {
        if (!nachlauf_) nachlauf_.emplace(kNachlaufMs);
        rest = std::min(rest, nachlauf_->Rest());
      }
      if (rest <= 0) return false;
      if (port_->Lesen(&b, 1, static_cast<std::uint32_t>(std::min(rest, kAbbruchScheibeMs))) == 1)
        return true;
    }
  }
  // The longest frame contents the link carries: a data frame's header of 8 bytes and the largest
  // PDU (the station list, 133 bytes, is shorter).
  std::size_t LaengsterRahmen() const { return 8 + static_cast<std::size_t>(PduGrenze()); }
  bool Schreiben(std::span<const std::uint8_t> b) { return Offen() && port_->Schreiben(b.data(), b.size()); }
  bool Schreiben(std::uint8_t b) { return Schreiben(std::span<const std::uint8_t>(&b, 1)); }

  // Sends one frame in the STX/DLE dialog.
  Ergebnis RahmenSenden(const Bytes& inhalt, const Frist& frist) {
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    rahmen_ = PcAdapterRahmen(inhalt);
    bool abgelehnt = false;
    for (int versuch = 0; versuch < kVersuche; ++versuch) {
      if (!Schreiben(kStx)) return Schlecht(Fehler::kVerbindungGeschlossen);
      // The DLE that lets us send. An STX of the adapter that crossed ours is passed over: the
      // adapter gives way to the PC and answers ours first.
      std::uint8_t b = 0;
      bool frei = false;
      while (!frei && ByteLesen(b, frist, kQuittungMs)) {
        if (b == kDle) frei = true;
        if (b == kNak) break;
      }
      // Once an abort is requested a frame is not begun again.
      if (!frei) {
        if (AbbruchAngefordert() || frist.Rest() == 0) break;
        abgelehnt = abgelehnt || b == kNak;
        continue;
      }
      if (!Schreiben(rahmen_)) return Schlecht(Fehler::kVerbindungGeschlossen);
      if (!ByteLesen(b, frist, kQuittungMs)) {
        if (AbbruchAngefordert() || frist.Rest() == 0) break;
        continue;  // no acknowledgement: from the STX again
      }
      if (b == kDle) return s7::Gut();
      // The adapter's STX instead of its DLE: its DLE was lost on the line, and it sends because
      // it took the frame. Its frame comes next.
      if (b == kStx) {
        stxDa_ = true;
        return s7::Gut();
      }
      abgelehnt = abgelehnt || b == kNak;
    }
    return Schlecht(abgelehnt ? Fehler::kProtokoll : Fehler::kZeitueberschreitung);
  }

  // Receives one frame in the STX/DLE dialog; a frame with a wrong BCC is answered NAK and read
  // again (the adapter repeats it, with or without a new STX).
  Ergebnis RahmenEmpfangen(Bytes& inhalt, const Frist& frist) {
    if (!Offen()) return Schlecht(Fehler::kNichtVerbunden);
    std::uint8_t b = 0;
    if (!stxDa_) {
      // Until the adapter's STX; what comes before it belongs to no frame.
      do {
        if (!ByteLesen(b, frist, frist.Rest(), true)) return Schlecht(Fehler::kZeitueberschreitung);
      } while (b != kStx);
    }
    stxDa_ = false;
    if (!Schreiben(kDle)) return Schlecht(Fehler::kVerbindungGeschlossen);
    for (int versuch = 0; versuch < kVersuche; ++versuch) {
      leser_.Neu();
      bool erstes = true;
      std::size_t roh = 0;  // the frame's bytes on the line
      PcAdapterLeser::Stand s = PcAdapterLeser::Stand::Weiter;
      while (s == PcAdapterLeser::Stand::Weiter) {
        // A frame the adapter has begun is read to its end by its own gaps, past the call's
        // deadline too: cut off, it would leave the adapter in it.
        if (!ByteLesen(b, Frist(kZeichenMs), kZeichenMs)) return Schlecht(Fehler::kZeitueberschreitung);
        // A repeat that starts with its own STX gets its DLE again.
        if (erstes && versuch > 0 && b == kStx) {
          if (!Schreiben(kDle)) return Schlecht(Fehler::kVerbindungGeschlossen);
          continue;
        }
        erstes = false;
        s = leser_.Byte(b);
        // Longer than any frame of the adapter: its contents, or its bytes on the line with every
        // DLE doubled and DLE ETX BCC (a frame that is being dropped adds no contents).
        if (leser_.Inhalt().size() > LaengsterRahmen() || ++roh > 2 * LaengsterRahmen() + 3) {
          return Schlecht(Fehler::kProtokoll);
        }
      }
      if (s == PcAdapterLeser::Stand::Fertig) {
        if (!Schreiben(kDle)) return Schlecht(Fehler::kVerbindungGeschlossen);
        inhalt = leser_.Inhalt();
        return s7::Gut();
      }
      if (!Schreiben(kNak)) return Schlecht(Fehler::kVerbindungGeschlossen);
    }
    return Schlecht(Fehler::kProtokoll);
  }

  std::unique_ptr<SeriellerPort> port_;
  PcAdapterLeser leser_;
  bool aufBus_ = false;
  bool station_ = false;
  bool stxDa_ = false;  // the adapter's STX came while we waited for the DLE to our frame
  int eigene_ = 0;
  int hoechste_ = 31;
  std::uint8_t ag_ = 2;
  std::uint8_t seine_ = 0;
  std::uint8_t nachricht_ = 0;
  std::optional<Bytes> wartend_;  // the station's answer that came before the adapter's acknowledgement
  std::optional<Frist> nachlauf_;  // since an abort request was seen in the exchange under way
  Bytes rahmen_, aus_, ein_;
};

}  // namespace

std::unique_ptr<MpiAdapter> NeuerSeriellAdapter() { return std::make_unique<SeriellAdapter>(); }

}  // namespace platform::komm
