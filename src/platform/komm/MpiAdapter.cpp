#include "MpiAdapter.h"

#include <atomic>

#include "Pfade.h"
#include "Profil.h"
#include "TcpSocket.h"

namespace platform::komm {

namespace {

class Strecke final : public s7::S7Strecke {
 public:
  explicit Strecke(MpiAdapter& a) : adapter_(a) {}
  ~Strecke() override { Schliessen(); }
  s7::Ergebnis Senden(std::span<const std::uint8_t> pdu, int timeoutMs) override {
    return adapter_.PduSenden(pdu, timeoutMs);
  }
  s7::Ergebnis Empfangen(std::span<const std::uint8_t>& pdu, int timeoutMs) override {
    return adapter_.PduEmpfangen(pdu, timeoutMs);
  }
  void Schliessen() override {
    if (adapter_.StationVerbunden()) adapter_.StationTrennen();
  }
  bool Offen() const override { return adapter_.Offen() && adapter_.StationVerbunden(); }
  int PduGrenze() const override { return adapter_.PduGrenze(); }

 private:
  MpiAdapter& adapter_;
};

std::atomic<std::uint16_t> g_netLinkPort{0};

}  // namespace

std::unique_ptr<s7::S7Strecke> AdapterStrecke(MpiAdapter& adapter) { return std::make_unique<Strecke>(adapter); }

std::unique_ptr<MpiAdapter> NeuerMpiAdapter(int art) {
  switch (art) {
    case kMpiArtNetLink:
      return NeuerNetLinkAdapter();
    case kMpiArtNetLinkPro:
      return NeuerNetLinkProAdapter();
    case kMpiArtRS232:
      return NeuerSeriellAdapter();
    default:
      return nullptr;
  }
}

void NetLinkPortSetzen(std::uint16_t port) { g_netLinkPort = port; }

// The port set for tests, else [NetLink] Port of the global settings file, else 1099.
std::uint16_t NetLinkPort() {
  if (const std::uint16_t p = g_netLinkPort; p != 0) return p;
  const std::string text = ProfilLesen("NetLink", "Port", "", 16, ProgrammOrdner() + "Zantro-Analyzer.ini");
  unsigned long wert = 0;
  std::size_t ziffern = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || ++ziffern > 5) return kNetLinkStandardPort;
    wert = wert * 10 + static_cast<unsigned long>(c - '0');
  }
  return wert >= 1 && wert <= 65535 ? static_cast<std::uint16_t>(wert) : kNetLinkStandardPort;
}

bool MpiVerbindungsAnfrage(const VerbindungsZiel& ziel, std::vector<std::uint8_t>& aus) {
  aus.insert(aus.end(), {0xE0, 0x04, 0x00, 0x80, 0x00, 0x02});
  if (!ziel.mitRouting) {
    aus.insert(aus.end(), {0x00, 0x02, 0x01, 0x00, 0x01, 0x00});
    return true;
  }
  const MPI_DLL_ROUTING_STRUCT& r = ziel.routing;
  std::vector<std::uint8_t> adresse;
  if (r.zielMpiDp != 0) {
    adresse.push_back(r.mpiDpAdresse);
  } else {
    std::uint32_t netz = 0;
    if (!s7::Ipv4Lesen(r.ipAdresse, netz)) return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&netz);  // network order: as it travels
    adresse.assign(b, b + 4);
  }
  const auto n = static_cast<std::uint8_t>(adresse.size());
  aus.insert(aus.end(), {0x01, static_cast<std::uint8_t>(11 + n), 0x01, 0x00, 0x06, n, 0x02,
                         static_cast<std::uint8_t>(r.subnetzHi >> 8), static_cast<std::uint8_t>(r.subnetzHi), 0x00,
                         0x00, static_cast<std::uint8_t>(r.subnetzLo >> 8), static_cast<std::uint8_t>(r.subnetzLo)});
  aus.insert(aus.end(), adresse.begin(), adresse.end());
  aus.push_back(0x01);
  aus.push_back(static_cast<std::uint8_t>((r.rack & 0x07) << 5 | (r.slot & 0x1F)));
  return true;
}

}  // namespace platform::komm
