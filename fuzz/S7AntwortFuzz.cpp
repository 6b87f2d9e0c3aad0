// libFuzzer target for everything an S7 peer can send us: TPKT/COTP framing with reassembly of
// fragments, the S7 header and each answer parser of the client. The first input byte picks the
// request the answer is judged against, the rest is the byte stream from the peer.
// Built and run by scripts/fuzz-s7.sh.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "S7Protokoll.h"

using namespace platform::s7;

namespace {

// A plan of up to 20 items made from the input, so that the read parser meets every layout.
std::vector<TeilElement> PlanAus(std::span<const std::uint8_t> b) {
  static const std::uint8_t kTransporte[] = {kTransportBit,   kTransportByte,    kTransportWort,
                                             kTransportDWort, kTransportZaehler, kTransportZeit,
                                             kTransportChar,  kTransportReal};
  std::vector<TeilElement> teile;
  const std::size_t n = b.empty() ? 1 : 1 + b[0] % 20;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = i + 1 < b.size() ? b[i + 1] : static_cast<std::uint8_t>(i);
    Variable v;
    v.transport = kTransporte[x % 8];
    v.bereich = v.transport == kTransportZeit      ? kBereichZeiten
                : v.transport == kTransportZaehler ? kBereichZaehler
                                                   : kBereichMerker;
    v.anzahl = v.transport == kTransportBit ? 1 : static_cast<std::uint16_t>(1 + (x >> 3) % 9);
    v.start = i * 16;
    teile.push_back({i, 0, v});
  }
  return teile;
}

void Lesen(std::span<const std::uint8_t> pdu, std::span<const std::uint8_t> planBytes) {
  const std::vector<TeilElement> teile = PlanAus(planBytes);
  std::vector<LeseAntwort> antworten(teile.size());
  for (std::size_t i = 0; i < teile.size(); ++i) {
    antworten[i].rueckgabe = kElementOk;
    antworten[i].daten.assign(VariableBytes(teile[i].var), 0);
  }
  const std::uint16_t ref = pdu.size() >= 6 ? static_cast<std::uint16_t>(pdu[4] << 8 | pdu[5]) : 0;
  LeseAntwortAuswerten(pdu, ref, teile, antworten);
  LeseAntwortAuswerten(pdu, 1, teile, antworten);
  std::vector<std::uint8_t> codes(teile.size(), kElementOk);
  SchreibAntwortAuswerten(pdu, ref, teile, codes);
}

void Alles(std::span<const std::uint8_t> pdu, std::uint8_t wahl) {
  const std::uint16_t ref = pdu.size() >= 6 ? static_cast<std::uint16_t>(pdu[4] << 8 | pdu[5]) : 0;
  S7Kopf kopf;
  KopfPruefen(pdu, kopf);
  AntwortPruefen(pdu, ref, wahl, kopf);
  std::uint16_t gewaehrt = 0;
  SetupAntwortAuswerten(pdu, ref, 960, gewaehrt);
  UserDataAntwort ud;
  for (const auto& [gruppe, sub] :
       {std::pair{kGruppeSzl, kSubSzlLesen}, std::pair{kGruppeBausteine, kSubBausteinlisteTyp},
        std::pair{kGruppeBausteine, kSubBausteinInfo}}) {
    if (UserDataAuswerten(pdu, ref, gruppe, sub, ud).Ok()) {
      SzlKopf szl;
      SzlKopfLesen(ud.daten, szl);
      BausteinInfo info;
      BausteinInfoAuswerten(ud.daten, info);
    }
  }
  std::uint32_t id = 0, laenge = 0;
  UploadStartAuswerten(pdu, ref, id, laenge);
  std::span<const std::uint8_t> stueck;
  bool weitere = false;
  UploadAuswerten(pdu, ref, stueck, weitere);
  std::uint8_t funktion = 0;
  std::uint16_t jobRef = 0;
  DownloadJobPruefen(pdu, funktion, jobRef);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t wahl = data[0];
  const std::span<const std::uint8_t> ein(data + 1, size - 1);

  // The stream as the client takes it: TPKT frames, the first one may be the connect confirm,
  // data fragments are put together until the last one.
  VerbindungsBestaetigungPruefen(ein);
  std::vector<std::uint8_t> pdu;
  std::size_t pos = 0;
  while (ein.size() - pos >= 4) {
    std::size_t laenge = 0;
    if (!TpktLaenge(ein.subspan(pos, 4), laenge).Ok() || laenge > ein.size() - pos) break;
    std::span<const std::uint8_t> nutz;
    bool letzter = false;
    const Ergebnis e = DatenRahmenPruefen(ein.subspan(pos, laenge), nutz, letzter);
    pos += laenge;
    if (!e.Ok()) break;
    pdu.insert(pdu.end(), nutz.begin(), nutz.end());
    if (letzter) {
      Lesen(pdu, ein.subspan(pos));
      Alles(pdu, wahl);
      pdu.clear();
    }
  }
  // The bytes as a bare S7 PDU too, so that the fuzzer needn't find the framing first.
  Lesen(ein, ein.subspan(ein.size() / 2));
  Alles(ein, wahl);
  return 0;
}
