#include "TcpMpiPakete.h"

#include <algorithm>

namespace platform::komm {

namespace {

constexpr std::uint8_t kS7Kennung = 0x32;

// 0x30 is a station; every other byte (nobody, a passive station, an end mark) is none.
void ListeUebernehmen(std::span<const std::uint8_t> status, TeilnehmerListe& liste) {
  for (std::size_t k = 0; k < liste.size(); ++k) {
    liste[k] = status[k] == kTeilnehmerAktiv ? kTeilnehmerAktiv : kTeilnehmerFehlt;
  }
}

}  // namespace

bool NetLinkNummerAntwort(std::span<const std::uint8_t> p, bool* frei) {
  if (p.size() < 10 || p[0] != 0xFF || p[2] != 0x02 || p[4] != 0x97) return false;
  *frei = p[9] == 0x00;
  return true;
}

bool NetLinkStationsliste(std::span<const std::uint8_t> p, TeilnehmerListe& liste) {
  constexpr std::size_t kStationen = 16;
  if (p.size() != kStationen + kBusAdressen || p[0] != 0xFF ||
      p[2] != kStationen + kBusAdressen - kNetLinkKopf || p[4] != 0x96 || p[14] != 0x0A) {
    return false;
  }
  ListeUebernehmen(p.subspan(kStationen), liste);
  return true;
}

int NetLinkFunktion(std::span<const std::uint8_t> p) {
  if (p.size() < 16 || p[0] != 0xFF || p[6] != 0xC2 || p[7] != 0x02) return -1;
  return p[15];
}

bool NetLinkDaten(std::span<const std::uint8_t> p, std::uint8_t* nummer, std::span<const std::uint8_t>* pdu) {
  if (NetLinkFunktion(p) != 0xF1 || p.size() < 18) return false;
  // The MPI length counts the function, the number and the PDU.
  if (p[14] < 3 || 15u + p[14] > p.size() || p[17] != kS7Kennung) return false;
  *nummer = p[16];
  *pdu = p.subspan(17, p[14] - 2u);
  return true;
}

bool NetLinkNetzQuittung(std::span<const std::uint8_t> p, std::array<std::uint8_t, 13>& quittung) {
  if (p.size() < quittung.size()) return false;
  const auto sFlags = static_cast<std::uint16_t>(p[4] | p[5] << 8);
  if (sFlags != 0x82 || p[3] == 0 || p[2] == 0) return false;
  std::copy_n(p.begin(), quittung.size(), quittung.begin());
  quittung[2] = static_cast<std::uint8_t>(quittung.size() - kNetLinkKopf);
  quittung[11] = 0x01;
  quittung[12] = 0x09;
  return true;
}

bool NetLinkProStationsliste(std::span<const std::uint8_t> a, TeilnehmerListe& liste) {
  if (a.size() != kNetLinkProListe) return false;
  ListeUebernehmen(a.subspan(kNetLinkProKopf), liste);
  return true;
}

bool NetLinkProVerbunden(std::span<const std::uint8_t> a, std::uint8_t ag, std::uint8_t* seine) {
  if (a.size() < 10 || a[0] != 0x04 || (a[1] & 0x7F) != ag || a[3] != 0x0C || a[6] != 0xD0) return false;
  *seine = a[5];
  return true;
}

bool NetLinkProBestaetigt(std::span<const std::uint8_t> a) {
  return a.size() >= 8 && a[0] == 0x04 && a[6] == 0x05;
}

bool NetLinkProPdu(std::span<const std::uint8_t> a, std::span<const std::uint8_t>* pdu) {
  if (a.size() <= kNetLinkProKopf || a[kNetLinkProKopf] != kS7Kennung) return false;
  *pdu = a.subspan(kNetLinkProKopf);
  return true;
}

}  // namespace platform::komm
