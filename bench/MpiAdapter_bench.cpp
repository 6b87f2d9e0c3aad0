// One read cycle of 20 flag words (MW0 .. MW38) through the connection object over each emulated
// MPI adapter (tests/peers/mpiadapter: NetLink PRO, NetLink, the serial PC adapter at 38400 baud on
// a pseudo-terminal) beside the same cycle over ISO-on-TCP straight to the test controller the
// adapters sit in front of. The benchmark starts the test controller and the emulators itself.
// Counters: the median cycle in microseconds, the ratio to ISO-on-TCP, and for the serial link the
// bytes each way per cycle (read back from the process's own I/O counters: the process does no
// other I/O while it reads), the floors those bytes set at baud / 11 bytes a second (the
// adapter's bytes alone, and both directions, which take turns in the dialog; the emulator paces
// both, as a real line does) and the cycle's ratio to the floor of both directions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Kindprozess.h"
#include "KommTransport.h"
#include "MpiV2.h"
#include "Pfade.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace {

namespace fs = std::filesystem;
using Var = platform::StrukturStatusSteuernVariable;
constexpr int kWoerter = 20;
constexpr std::uint32_t kBaud = 38400;

double MedianVon(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A peer process that prints "READY <port>" (and a serial one "PTY <path>" before it).
struct Peer {
  testhilfe::Kindprozess p{testhilfe::Kindprozess::Ende::Signal};
  std::uint16_t port = 0;
  std::string pty;
  bool Starten(std::vector<std::string> args) {
    if (!fs::exists(args[0]) || !p.Starten(std::move(args), false)) return false;
    std::string zeile;
    for (;;) {
      if (!p.ZeileLesen(zeile, 10000)) return false;
      if (zeile.rfind("PTY ", 0) == 0) pty = zeile.substr(4);
      if (zeile.rfind("READY ", 0) == 0) break;
    }
    port = static_cast<std::uint16_t>(std::stoi(zeile.substr(6)));
    return true;
  }
};

// The bytes this process has read and written so far (/proc/self/io: rchar, wchar).
std::pair<long long, long long> EigeneBytes() {
  std::ifstream f("/proc/self/io");
  std::string name;
  long long wert = 0, r = 0, w = 0;
  while (f >> name >> wert) {
    if (name == "rchar:") r = wert;
    if (name == "wchar:") w = wert;
  }
  return {r, w};
}

// kind 5 (ISO-on-TCP straight to the controller), 7 (NetLink PRO), 2 (NetLink), 1 (serial).
void BM_Lesezyklus20UeberMpiAdapter(benchmark::State& state) {
  const auto typ = static_cast<plc::Verbindungsweg>(state.range(0));
  const fs::path heim = fs::temp_directory_path() / ("zantro_mpi_bench_" + std::to_string(::getpid()));
  fs::remove_all(heim);
  fs::create_directories(heim / "steuerung");
  setenv("ZANTRO_HOME", heim.c_str(), 1);
  platform::ProgrammOrdnerSetzen(heim.string());
  plc::VerbindungWartenSetzen([](std::uint32_t) {});

  Peer steuerung, adapter;
  if (!steuerung.Starten({ZANTRO_TESTSTEUERUNG, "--ordner", (heim / "steuerung").string(), "--ip", "127.0.0.1",
                          "--port", "0", "--zyklus-ms", "5"})) {
    state.SkipWithError("test controller");
    return;
  }
  plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Bench", typ);
  satz.mpiPlcAdresse = 2;
  satz.mpiPcAdresse = 0;
  satz.mpiHoechsteAdresse = 31;
  const char* emulator = typ == plc::WegS7NetLinkPro ? ZANTRO_NETLINKPRO
                         : typ == plc::WegS7NetLink  ? ZANTRO_NETLINK
                         : typ == plc::WegS7RS232    ? ZANTRO_PCADAPTER
                                                     : nullptr;
  if (emulator != nullptr) {
    std::vector<std::string> args = {emulator, "--port", std::to_string(steuerung.port)};
    if (typ == plc::WegS7RS232) args.insert(args.end(), {"--baud", std::to_string(kBaud)});
    if (!adapter.Starten(args)) {
      state.SkipWithError("emulated adapter");
      return;
    }
  }
  std::ofstream ini(heim / "Zantro-Analyzer.ini", std::ios::binary);
  switch (typ) {
    case plc::WegS7NetLinkPro:
      satz.netLinkProIp = "127.0.0.1";
      satz.netLinkProPort = adapter.port;
      satz.netLinkProCpuAdresse = 2;
      satz.netLinkProHsa = 31;
      break;
    case plc::WegS7NetLink:
      satz.ipAdresse = "127.0.0.1";
      ini << "[NetLink]\r\nPort=" << adapter.port << "\r\n";
      break;
    case plc::WegS7RS232:
      satz.com = 3;
      satz.baudrate = kBaud;
      ini << "[SerialPorts]\r\nCOM3=" << adapter.pty << "\r\n";
      break;
    default:
      satz.ipAdresse = "127.0.0.1";
      satz.slot = 2;
      break;
  }
  ini.close();
  plc::VerbindungClass v;
  v.InstanzAnlegen(&satz);
  if (typ == plc::WegS7Ethernet) platform::MPI_V2_RFC1006PortSetzen(v.Handle(), steuerung.port);
  if (!v.VerbindungAufbauen(true, false, 1)) {
    state.SkipWithError("connect");
    return;
  }
  std::vector<Var> w(kWoerter);
  std::vector<Var*> zeiger;
  for (int i = 0; i < kWoerter; ++i) {
    w[i].operandKennung = 0x0201;
    w[i].byteAdresse = static_cast<std::uint16_t>(2 * i);
    w[i].elementGroesse = 2;
    w[i].lesen = 1;
    zeiger.push_back(&w[i]);
  }
  std::vector<std::uint8_t> puffer(platform::kMpiDatenPuffer);
  using Uhr = std::chrono::steady_clock;
  std::vector<double> zyklen;
  // What reading the I/O counters itself adds to them.
  const auto a0 = EigeneBytes();
  const auto a1 = EigeneBytes();
  const long long eigenLesen = a1.first - a0.first;
  long long ein = 0, aus = 0, runden = 0;
  for (auto _ : state) {
    const auto vorher = EigeneBytes();
    const auto t0 = Uhr::now();
    int laenge = 0;
    std::uint16_t status = 0;
    if (platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, zeiger.data(), &status,
                                                        kWoerter) != platform::kMpiOk ||
        platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(
            v.Handle(), std::span(puffer.data(), static_cast<std::size_t>(laenge)), zeiger.data(), kWoerter) == 0) {
      state.SkipWithError("read cycle");
      return;
    }
    zyklen.push_back(std::chrono::duration<double, std::micro>(Uhr::now() - t0).count());
    const auto nachher = EigeneBytes();
    ein += nachher.first - vorher.first - eigenLesen;
    aus += nachher.second - vorher.second;
    ++runden;
  }
  const double median = MedianVon(zyklen);
  state.counters["zyklus_median_us"] = median;
  state.counters["anfragen_gesamt"] = static_cast<double>(platform::MPI_V2_AnfragenGesendet(v.Handle()));
  if (typ == plc::WegS7RS232 && runden > 0) {
    const double vomAdapter = static_cast<double>(ein) / static_cast<double>(runden);
    const double zumAdapter = static_cast<double>(aus) / static_cast<double>(runden);
    const double bytesJeSekunde = kBaud / 11.0;
    state.counters["bytes_vom_adapter"] = vomAdapter;
    state.counters["bytes_zum_adapter"] = zumAdapter;
    state.counters["boden_adapter_us"] = vomAdapter / bytesJeSekunde * 1e6;
    state.counters["boden_leitung_us"] = (vomAdapter + zumAdapter) / bytesJeSekunde * 1e6;
    state.counters["verhaeltnis_zum_boden"] = median / ((vomAdapter + zumAdapter) / bytesJeSekunde * 1e6);
  }
  v.VerbindungAbbauen();
  plc::VerbindungWartenSetzen(nullptr);
  fs::remove_all(heim);
}
BENCHMARK(BM_Lesezyklus20UeberMpiAdapter)
    ->ArgName("art")
    ->Arg(plc::WegS7Ethernet)
    ->Arg(plc::WegS7NetLinkPro)
    ->Arg(plc::WegS7NetLink)
    ->Arg(plc::WegS7RS232)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
