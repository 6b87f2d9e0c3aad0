// One read cycle of 99 mixed flag operands through the connection object (the batched reader's
// runs, each one S7 request, and the evaluation of the answers into the descriptors) beside one
// direct read of the same 99 items through our S7 client, from the same outside Snap7 server
// named by ZANTRO_S7_PEER=ip:port (scripts/bench-s7-snap7.sh starts it). The two take turns in
// one run; counters: each median in microseconds, the requests of one cycle and the ratio
// (read cycle / direct read; the goal is at most 1.05).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MpiV2.h"
#include "S7Client.h"
#include "VariablenLeser.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace {

double MedianVon(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Operand i: flag byte 3i for even i, flag word 3i for odd i (as a recording window mixes them).
constexpr int kOperanden = 99;

void BM_LesezyklusGegenDirekt99Peer(benchmark::State& state) {
  const std::string peer = std::getenv("ZANTRO_S7_PEER");
  const std::size_t doppelpunkt = peer.rfind(':');
  if (doppelpunkt == std::string::npos) {
    state.SkipWithError("ZANTRO_S7_PEER is ip:port");
    return;
  }
  const std::string ip = peer.substr(0, doppelpunkt);
  const auto port = static_cast<std::uint16_t>(std::atoi(peer.c_str() + doppelpunkt + 1));
  // The connection object writes its protocols into the program folder: a temporary one.
  const std::string heim = (std::filesystem::temp_directory_path() / "zantro_lesezyklus_bench").string();
  std::filesystem::create_directories(heim);
  setenv("ZANTRO_HOME", heim.c_str(), 1);

  plc::VerbindungWartenSetzen([](std::uint32_t) {});
  plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Snap7", plc::WegS7Ethernet);
  satz.ipAdresse = ip;
  satz.slot = 2;
  plc::VerbindungClass v;
  v.InstanzAnlegen(&satz);
  platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port);
  if (!v.VerbindungAufbauen(true, true, 1)) {
    state.SkipWithError("connect (connection object)");
    return;
  }
  plc::VariablenTabelle t;
  for (int i = 0; i < kOperanden; ++i) {
    plc::VariableAnlegen(t);
    auto& d = t[i];
    d.operandKennung = i % 2 ? 0x0201 : 0x0101;
    d.byteAdresse = static_cast<std::uint16_t>(3 * i);
    d.elementGroesse = i % 2 ? 2 : 1;
    d.lesen = 1;
  }
  plc::AnfragenNummerieren(t.Zeiger(), t.Anzahl(), 0, [&](int erster, int rest) {
    return platform::MPI_V2_LeseElementeJeAnfrage(v.Handle(), t.Zeiger() + erster, rest);
  });
  std::vector<int> starts(plc::kMaxVariablenJeGruppe), anzahlen(plc::kMaxVariablenJeGruppe);
  int laeufe = 0;
  plc::VariablenGruppieren(t.Zeiger(), t.Anzahl(), starts.data(), anzahlen.data(), &laeufe);
  std::vector<std::uint8_t> puffer(platform::kMpiDatenPuffer);

  platform::s7::S7Client c;
  c.PduWunschSetzen(platform::MPI_V2_VerhandeltePdu(v.Handle()));
  if (!c.Verbinden(ip, 0, 2, 3000, port).Ok()) {
    state.SkipWithError("connect (client)");
    return;
  }
  std::vector<platform::s7::Variable> vars;
  for (int i = 0; i < kOperanden; ++i) {
    platform::s7::Variable x;
    x.bereich = platform::s7::kBereichMerker;
    x.start = static_cast<std::uint32_t>(3 * i);
    x.transport = i % 2 ? platform::s7::kTransportWort : platform::s7::kTransportByte;
    vars.push_back(x);
  }
  std::vector<platform::s7::LeseAntwort> antworten;

  using Uhr = std::chrono::steady_clock;
  std::vector<double> zyklus, direkt;
  for (auto _ : state) {
    const auto t0 = Uhr::now();
    for (int r = 0; r < laeufe; ++r) {
      int laenge = 0;
      std::uint16_t status = 0;
      if (platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, t.Zeiger() + starts[r], &status,
                                                         anzahlen[r]) != platform::kMpiOk ||
          platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
              v.Handle(), std::span(puffer.data(), static_cast<std::size_t>(laenge)), t.Zeiger() + starts[r],
              anzahlen[r]) == 0) {
        state.SkipWithError("read cycle");
        return;
      }
    }
    const auto t1 = Uhr::now();
    if (!c.Lesen(vars, antworten).Ok()) {
      state.SkipWithError("direct read");
      return;
    }
    const auto t2 = Uhr::now();
    zyklus.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    direkt.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double mz = MedianVon(zyklus), md = MedianVon(direkt);
  state.counters["zyklus_median_us"] = mz;
  state.counters["direkt_median_us"] = md;
  state.counters["anfragen"] = laeufe;
  state.counters["pdu"] = platform::MPI_V2_VerhandeltePdu(v.Handle());
  state.counters["verhaeltnis"] = md > 0 ? mz / md : 0;
  v.VerbindungAbbauen();
  plc::VerbindungWartenSetzen(nullptr);
}
[[maybe_unused]] const bool kAngemeldet = [] {
  if (std::getenv("ZANTRO_S7_PEER"))
    benchmark::RegisterBenchmark("BM_LesezyklusGegenDirekt99Peer", BM_LesezyklusGegenDirekt99Peer)->UseRealTime();
  return true;
}();

}  // namespace
