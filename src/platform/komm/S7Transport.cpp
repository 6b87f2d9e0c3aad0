// The library's own transports: one S7 client driven over the link of the kind, so that every
// S7 service is written once. Kind 104 links by ISO-on-TCP; the adapter kinds open their adapter
// (MpiAdapter) and link through it to the controller's station.
#include <algorithm>
#include <array>
#include <cstring>

#include "KommTransport.h"
#include "MpiV2.h"

#if ZANTRO_KOMM_MIT_S7TCP
#include "MpiAdapter.h"
#include "S7Client.h"
#endif

namespace platform {

#if ZANTRO_KOMM_MIT_S7TCP
int komm::MpiErgebnis(const s7::Ergebnis& e, std::uint16_t* status) {
  int r = kMpiOk;
  switch (e.fehler) {
    case s7::Fehler::kKeiner:
    case s7::Fehler::kElement:  // item codes are handed over per item
      r = kMpiOk;
      break;
    case s7::Fehler::kNichtVerbunden:
      r = kMpiFehlerNichtVerbunden;
      break;
    case s7::Fehler::kZeitueberschreitung:
      r = kMpiFehlerZeitueberschreitung;
      break;
    case s7::Fehler::kVerbindungGeschlossen:
    case s7::Fehler::kVerbindungsaufbau:
      r = kMpiFehlerVerbindung;
      break;
    case s7::Fehler::kProtokoll:
      r = kMpiFehlerProtokoll;
      break;
    case s7::Fehler::kS7:
      r = kMpiFehlerSteuerung;
      break;
    case s7::Fehler::kPduZuKlein:
    case s7::Fehler::kParameter:
      r = kMpiFehlerParameter;
      break;
    case s7::Fehler::kPufferZuKlein:
      r = kMpiFehlerPufferZuKlein;
      break;
  }
  std::uint16_t s = 0;
  if (r != kMpiOk) s = e.status != 0 ? e.status : MpiEigenerStatus(r);
  if (status != nullptr) *status = s;
  return r;
}
#endif

namespace {

#if ZANTRO_KOMM_MIT_S7TCP

using komm::MpiErgebnis;

s7::Variable Variable(const komm::Element& e) {
  s7::Variable v;
  v.bereich = e.bereich;
  v.db = e.db;
  v.start = e.start;
  v.bit = e.bit;
  v.anzahl = e.anzahl;
  v.transport = e.transport;
  return v;
}

int Millisekunden(std::uint32_t us) {
  std::uint32_t ms = us / 1000;
  return ms < 1 ? 1 : (ms > 600000 ? 600000 : static_cast<int>(ms));
}

// The S7 services over the client; how the client's link is opened is the kind's.
class S7Transport : public komm::KommTransport {
 public:
  int Verbinden(const komm::VerbindungsZiel& ziel, std::uint16_t* status) override {
    client_.ZeitlimitSetzen(Millisekunden(ziel.timeoutLesenUs), Millisekunden(ziel.timeoutSchreibenUs));
    return MpiErgebnis(StreckeVerbinden(ziel), status);
  }
  void Trennen() override { client_.Trennen(); }
  bool Verbunden() const override { return client_.Verbunden(); }
  int Pdu() const override { return client_.PduGroesse(); }
  int ElementeInEinerLeseAnfrage(std::span<const komm::Element> elemente) const override {
    std::vector<s7::Variable> vars;
    vars.reserve(elemente.size());
    for (const auto& e : elemente) vars.push_back(Variable(e));
    return client_.ElementeInEinerLeseAnfrage(vars);
  }
  std::uint64_t AnfragenGesendet() const override { return client_.AnfragenGesendet(); }
  void TimeoutsSetzen(std::uint32_t lesenUs, std::uint32_t schreibenUs) override {
    client_.ZeitlimitSetzen(Millisekunden(lesenUs), Millisekunden(schreibenUs));
  }

  int Lesen(std::span<const komm::Element> elemente, std::vector<komm::ElementAntwort>& antworten,
            std::uint16_t* status) override {
    std::vector<s7::Variable> vars;
    vars.reserve(elemente.size());
    for (const auto& e : elemente) vars.push_back(Variable(e));
    std::vector<s7::LeseAntwort> roh;
    int r = MpiErgebnis(client_.Lesen(vars, roh), status);
    antworten.clear();
    if (r != kMpiOk) return r;
    for (auto& a : roh) antworten.push_back({a.rueckgabe, std::move(a.daten)});
    return kMpiOk;
  }

  int Schreiben(std::span<const komm::Element> elemente, std::span<const std::vector<std::uint8_t>> daten,
                std::vector<std::uint8_t>& rueckgaben, std::uint16_t* status) override {
    std::vector<s7::Variable> vars;
    std::vector<std::span<const std::uint8_t>> bytes;
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      vars.push_back(Variable(elemente[k]));
      bytes.emplace_back(daten[k]);
    }
    return MpiErgebnis(client_.Schreiben(vars, bytes, rueckgaben), status);
  }

  int SzlLesen(std::uint16_t id, std::uint16_t index, std::vector<std::uint8_t>& daten,
               std::uint16_t* status) override {
    s7::SzlDaten szl;
    int r = MpiErgebnis(client_.SzlLesen(id, index, szl), status);
    daten.clear();
    if (r != kMpiOk) return r;
    daten.resize(8);
    const std::uint16_t kopf[4] = {szl.kopf.id, szl.kopf.index, szl.kopf.satzLaenge, szl.kopf.satzAnzahl};
    for (int k = 0; k < 4; ++k) {
      daten[2 * k] = static_cast<std::uint8_t>(kopf[k] >> 8);
      daten[2 * k + 1] = static_cast<std::uint8_t>(kopf[k]);
    }
    daten.insert(daten.end(), szl.saetze.begin(), szl.saetze.end());
    return kMpiOk;
  }

  int BausteinListe(std::uint8_t typ, std::vector<std::uint16_t>& nummern, std::uint16_t* status) override {
    return MpiErgebnis(client_.BausteinlisteLesen(typ, nummern), status);
  }
  int BausteinInfo(std::uint8_t typ, std::uint16_t nummer, bool* vorhanden, std::uint32_t* ladeLaenge,
                   std::uint32_t* mc7Laenge, std::uint16_t* status) override {
    s7::BausteinInfo info;
    int r = MpiErgebnis(client_.BausteinInfoLesen(typ, nummer, info), status);
    *vorhanden = r == kMpiOk && info.vorhanden;
    *ladeLaenge = info.ladeLaenge;
    *mc7Laenge = info.mc7Laenge;
    return r;
  }
  int Hochladen(std::uint8_t typ, std::uint16_t nummer, std::vector<std::uint8_t>& daten,
                std::uint32_t* angekuendigt, std::uint16_t* status) override {
    return MpiErgebnis(client_.BausteinHochladen(typ, nummer, daten, angekuendigt), status);
  }
  int Herunterladen(std::span<const std::uint8_t> mc7, std::uint16_t* status) override {
    // Type at byte 5 and number at bytes 6-7 of the block header.
    const std::uint8_t typ = mc7[5];
    const std::uint16_t nummer = static_cast<std::uint16_t>(mc7[6] << 8 | mc7[7]);
    return MpiErgebnis(client_.BausteinLaden(typ, nummer, mc7), status);
  }
  int Loeschen(std::uint8_t typ, std::uint16_t nummer, std::uint16_t* status) override {
    return MpiErgebnis(client_.BausteinLoeschen(typ, nummer), status);
  }
  int Komprimieren(std::uint16_t* status) override { return MpiErgebnis(client_.Komprimieren(), status); }
  int Starten(std::uint16_t* status) override { return MpiErgebnis(client_.Neustart(), status); }
  int Stoppen(std::uint16_t* status) override { return MpiErgebnis(client_.Stoppen(), status); }
  // A wrong password comes back as the controller's refusal (kMpiFehlerSteuerung with its code).
  // Only the 8-byte form passes here; it is traced by no one.
  int PasswortSetzen(std::span<const std::uint8_t, 8> kodiert, std::uint16_t* status) override {
    std::array<std::uint8_t, 8> k{};
    std::copy(kodiert.begin(), kodiert.end(), k.begin());
    const int r = MpiErgebnis(client_.PasswortSenden(k), status);
    k.fill(0);
    return r;
  }

 protected:
  // Opens the link and the client's S7 connection over it.
  virtual s7::Ergebnis StreckeVerbinden(const komm::VerbindungsZiel& ziel) {
    return client_.Verbinden(ziel.ipAdresse, ziel.rack, ziel.slot, Millisekunden(ziel.timeoutLesenUs), ziel.port);
  }
  s7::S7Client client_;
};

// Kinds 100, 101 and 106: the client over an MPI adapter.
class AdapterTransport final : public S7Transport {
 public:
  explicit AdapterTransport(std::unique_ptr<komm::MpiAdapter> adapter) : adapter_(std::move(adapter)) {}
  ~AdapterTransport() override { Trennen(); }

  void Trennen() override {
    client_.Trennen();
    adapter_->Schliessen();
  }
  void AgTrennen() override { client_.Trennen(); }
  bool AdapterOffen() const override { return adapter_->Offen(); }
  void TimeoutsSetzen(std::uint32_t lesenUs, std::uint32_t schreibenUs) override {
    S7Transport::TimeoutsSetzen(lesenUs, schreibenUs);
    adapter_->ZeitlimitSetzen(Millisekunden(lesenUs));
  }
  int AdapterOeffnen(const komm::VerbindungsZiel& ziel, bool* portFehler, std::uint16_t* status) override {
    client_.Trennen();
    adapter_->ZeitlimitSetzen(Millisekunden(ziel.timeoutLesenUs));
    return MpiErgebnis(adapter_->Oeffnen(ziel, portFehler), status);
  }
  int BusStarten(const komm::VerbindungsZiel& ziel, std::uint16_t* status) override {
    return MpiErgebnis(adapter_->BusStarten(ziel), status);
  }
  int TeilnehmerLesen(komm::TeilnehmerListe& liste, std::uint16_t* status) override {
    return MpiErgebnis(adapter_->TeilnehmerLesen(liste), status);
  }

 protected:
  s7::Ergebnis StreckeVerbinden(const komm::VerbindungsZiel& ziel) override {
    client_.Trennen();
    if (!adapter_->Offen()) return s7::Schlecht(s7::Fehler::kNichtVerbunden);
    if (s7::Ergebnis e = adapter_->StationVerbinden(ziel); !e.Ok()) return e;
    return client_.Verbinden(komm::AdapterStrecke(*adapter_), Millisekunden(ziel.timeoutLesenUs));
  }

 private:
  std::unique_ptr<komm::MpiAdapter> adapter_;
};

#else

// Without the S7 client every connect answers "not connected".
class S7Transport final : public komm::KommTransport {
 public:
  int Verbinden(const komm::VerbindungsZiel&, std::uint16_t* status) override {
    *status = MpiEigenerStatus(kMpiFehlerNichtVerbunden);
    return kMpiFehlerNichtVerbunden;
  }
  void Trennen() override {}
  bool Verbunden() const override { return false; }
  int Pdu() const override { return 0; }
  void TimeoutsSetzen(std::uint32_t, std::uint32_t) override {}
  int Lesen(std::span<const komm::Element>, std::vector<komm::ElementAntwort>&,
            std::uint16_t* status) override {
    *status = MpiEigenerStatus(kMpiFehlerNichtVerbunden);
    return kMpiFehlerNichtVerbunden;
  }
  int Schreiben(std::span<const komm::Element>, std::span<const std::vector<std::uint8_t>>,
                std::vector<std::uint8_t>&, std::uint16_t* status) override {
    *status = MpiEigenerStatus(kMpiFehlerNichtVerbunden);
    return kMpiFehlerNichtVerbunden;
  }
  int SzlLesen(std::uint16_t, std::uint16_t, std::vector<std::uint8_t>&, std::uint16_t* status) override {
    *status = MpiEigenerStatus(kMpiFehlerNichtVerbunden);
    return kMpiFehlerNichtVerbunden;
  }
};

#endif

}  // namespace

std::unique_ptr<komm::KommTransport> komm::EigenerS7Transport() { return std::make_unique<S7Transport>(); }

std::unique_ptr<komm::KommTransport> komm::EigenerAdapterTransport(int art) {
#if ZANTRO_KOMM_MIT_S7TCP
  std::unique_ptr<MpiAdapter> adapter = NeuerMpiAdapter(art);
  if (adapter) return std::make_unique<AdapterTransport>(std::move(adapter));
#else
  (void)art;
#endif
  return nullptr;
}

}  // namespace platform
