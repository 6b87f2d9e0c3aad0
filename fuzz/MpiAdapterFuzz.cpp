// libFuzzer target for everything an MPI adapter can send us: the serial PC adapter's frames as
// the frame reader takes them byte by byte, the NetLink's packets and the NetLink PRO's messages
// as their checks take them. The input is read as each adapter's byte stream in turn; a frame the
// reader takes must hold what was framed, and every part a check hands out must lie inside its
// packet. Built and run by scripts/fuzz-s7.sh.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "PcAdapterRahmen.h"
#include "TcpMpiPakete.h"

using namespace platform::komm;

namespace {

void Pruefen(bool gut) {
  if (!gut) __builtin_trap();
}

bool Innerhalb(std::span<const std::uint8_t> teil, std::span<const std::uint8_t> ganz) {
  return teil.data() >= ganz.data() && teil.data() + teil.size() <= ganz.data() + ganz.size();
}

// The serial line: frames one after the other, each begun anew after it ended right or wrong.
void PcAdapter(std::span<const std::uint8_t> ein) {
  PcAdapterLeser leser;
  for (std::uint8_t b : ein) {
    const PcAdapterLeser::Stand s = leser.Byte(b);
    if (s == PcAdapterLeser::Stand::Fertig) Pruefen(!leser.Inhalt().empty());
    if (s != PcAdapterLeser::Stand::Weiter) leser.Neu();
  }
  // The input as a frame's contents (one no longer than any frame the link carries): framed and
  // read back, it is the same.
  if (ein.empty() || ein.size() > 128) return;
  leser.Neu();
  const std::vector<std::uint8_t> rahmen = PcAdapterRahmen(ein);
  PcAdapterLeser::Stand s = PcAdapterLeser::Stand::Weiter;
  for (std::size_t i = 0; i < rahmen.size(); ++i) {
    Pruefen(s == PcAdapterLeser::Stand::Weiter);
    s = leser.Byte(rahmen[i]);
  }
  Pruefen(s == PcAdapterLeser::Stand::Fertig);
  Pruefen(std::vector<std::uint8_t>(ein.begin(), ein.end()) == leser.Inhalt());
}

void NetLink(std::span<const std::uint8_t> ein) {
  while (ein.size() >= kNetLinkKopf) {
    const std::size_t n = NetLinkPaketLaenge(ein.first<kNetLinkKopf>());
    Pruefen(n >= kNetLinkKopf);
    if (n > ein.size()) return;
    const std::span<const std::uint8_t> p = ein.first(n);
    ein = ein.subspan(n);
    bool frei = false;
    NetLinkNummerAntwort(p, &frei);
    TeilnehmerListe liste{};
    if (NetLinkStationsliste(p, liste)) {
      for (std::uint8_t x : liste) Pruefen(x == kTeilnehmerAktiv || x == kTeilnehmerFehlt);
    }
    const int f = NetLinkFunktion(p);
    Pruefen(f >= -1 && f <= 0xFF);
    std::uint8_t nummer = 0;
    std::span<const std::uint8_t> pdu;
    if (NetLinkDaten(p, &nummer, &pdu)) Pruefen(!pdu.empty() && pdu[0] == 0x32 && Innerhalb(pdu, p));
    std::array<std::uint8_t, 13> quittung{};
    NetLinkNetzQuittung(p, quittung);
  }
}

void NetLinkPro(std::span<const std::uint8_t> ein, std::uint8_t ag) {
  while (ein.size() >= kNetLinkProLaengenWort) {
    const std::size_t n = NetLinkProLaenge(ein.first<kNetLinkProLaengenWort>());
    if (n == 0 || n > ein.size() - kNetLinkProLaengenWort) return;
    const std::span<const std::uint8_t> a = ein.subspan(kNetLinkProLaengenWort, n);
    ein = ein.subspan(kNetLinkProLaengenWort + n);
    TeilnehmerListe liste{};
    if (NetLinkProStationsliste(a, liste)) {
      Pruefen(a.size() == kNetLinkProListe);
      for (std::uint8_t x : liste) Pruefen(x == kTeilnehmerAktiv || x == kTeilnehmerFehlt);
    }
    std::uint8_t seine = 0;
    NetLinkProVerbunden(a, ag, &seine);
    NetLinkProBestaetigt(a);
    std::span<const std::uint8_t> pdu;
    if (NetLinkProPdu(a, &pdu)) Pruefen(!pdu.empty() && pdu[0] == 0x32 && Innerhalb(pdu, a));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> ein(data, size);
  PcAdapter(ein);
  NetLink(ein);
  NetLinkPro(ein, size > 0 ? static_cast<std::uint8_t>(data[0] & 0x7F) : 2);
  return 0;
}
