// The S7 client's cost per request. BM_S7Lesen20 reads 20 variables through our client from the
// in-process server of the tests; BM_TcpRundreise sends and answers the same number of bytes over
// a bare loopback TCP connection, which is the floor any client can reach. Their ratio is the
// client's overhead. BM_S7Lesen20Peer reads the same 20 variables from an outside server named by
// ZANTRO_S7_PEER=ip:port (scripts/bench-s7-snap7.sh starts Snap7 for it) and reports the median.
// BM_S7ZuTcpVerhaeltnis takes turns between the two first ones and reports the ratio of medians.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../tests/platform/FakeS7Server.h"
#include "S7Client.h"

using namespace platform::s7;

namespace {

// Twenty variables as a recording mixes them: flag words, data-block double words, input and
// output bytes.
std::vector<Variable> ZwanzigVariablen() {
  std::vector<Variable> v;
  auto dazu = [&](std::uint8_t bereich, std::uint16_t db, std::uint32_t start, std::uint8_t transport) {
    Variable x;
    x.bereich = bereich;
    x.db = db;
    x.start = start;
    x.transport = transport;
    v.push_back(x);
  };
  for (int i = 0; i < 8; ++i) dazu(kBereichMerker, 0, 10 + 4 * i, kTransportWort);
  for (int i = 0; i < 4; ++i) dazu(kBereichDB, 1, 20 + 8 * i, kTransportDWort);
  for (int i = 0; i < 4; ++i) dazu(kBereichEingaenge, 0, 2 + i, kTransportByte);
  for (int i = 0; i < 4; ++i) dazu(kBereichAusgaenge, 0, 6 + i, kTransportByte);
  return v;
}

// Starts the fake server with the areas of ZwanzigVariablen and connects `c` to it; false (the
// benchmark skipped with the reason) when either fails.
bool FakeServerVerbinden(benchmark::State& state, s7test::FakeS7Server& server, S7Client& c) {
  if (!server.Starten()) {
    state.SkipWithError("server");
    return false;
  }
  server.BereichAnlegen(kBereichMerker, 0, 256);
  server.BereichAnlegen(kBereichDB, 1, 256);
  server.BereichAnlegen(kBereichEingaenge, 0, 64);
  server.BereichAnlegen(kBereichAusgaenge, 0, 64);
  if (!c.Verbinden("127.0.0.1", 0, 2, 2000, server.Port()).Ok()) {
    state.SkipWithError("connect");
    return false;
  }
  return true;
}

void BM_S7Lesen20(benchmark::State& state) {
  s7test::FakeS7Server server(960);
  S7Client c;
  if (!FakeServerVerbinden(state, server, c)) return;
  const auto vars = ZwanzigVariablen();
  std::vector<LeseAntwort> a;
  for (auto _ : state) {
    if (!c.Lesen(vars, a).Ok()) {
      state.SkipWithError("read");
      break;
    }
    benchmark::DoNotOptimize(a.data());
  }
  server.Stoppen();
}
BENCHMARK(BM_S7Lesen20)->UseRealTime();

// The same exchange without S7: 259 request bytes out (TPKT + COTP + 12 + 20 x 12), 149 answer
// bytes back (TPKT + COTP + 14 + 8 x 6 + 4 x 8 + 8 x 6, the last without its fill byte), answered
// by a thread that does nothing else.
class TcpEcho {
 public:
  static constexpr std::size_t kAnfrage = 7 + 12 + 20 * 12;
  static constexpr std::size_t kAntwort = 7 + 14 + 8 * 6 + 4 * 8 + 8 * 6 - 1;
  TcpEcho() {
    lauscher_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(lauscher_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lauscher_, 1);
    ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&a), &l);
    faden_ = std::thread([this] { Bedienen(); });
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int eins = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~TcpEcho() {
    ::close(fd_);
    faden_.join();
    ::close(lauscher_);
  }
  bool Rundreise() {
    if (::send(fd_, anfrage_.data(), anfrage_.size(), MSG_NOSIGNAL) <= 0) return false;
    std::size_t da = 0;
    while (da < kAntwort) {
      const ssize_t n = ::recv(fd_, antwort_.data() + da, kAntwort - da, 0);
      if (n <= 0) return false;
      da += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  void Bedienen() {
    const int fd = ::accept(lauscher_, nullptr, nullptr);
    const int eins = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
    std::vector<std::uint8_t> ein(kAnfrage), aus(kAntwort, 0x55);
    for (;;) {
      std::size_t da = 0;
      while (da < kAnfrage) {
        const ssize_t n = ::recv(fd, ein.data() + da, kAnfrage - da, 0);
        if (n <= 0) {
          ::close(fd);
          return;
        }
        da += static_cast<std::size_t>(n);
      }
      if (::send(fd, aus.data(), aus.size(), MSG_NOSIGNAL) <= 0) break;
    }
    ::close(fd);
  }
  int lauscher_ = -1;
  int fd_ = -1;
  std::thread faden_;
  std::vector<std::uint8_t> anfrage_ = std::vector<std::uint8_t>(kAnfrage, 0x33);
  std::vector<std::uint8_t> antwort_ = std::vector<std::uint8_t>(kAntwort);
};

void BM_TcpRundreise(benchmark::State& state) {
  TcpEcho echo;
  for (auto _ : state) {
    if (!echo.Rundreise()) {
      state.SkipWithError("echo");
      break;
    }
  }
}
BENCHMARK(BM_TcpRundreise)->UseRealTime();

double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Binds the calling thread to one CPU; threads it starts afterwards inherit that.
bool AnCpuBinden(int cpu) {
  cpu_set_t m;
  CPU_ZERO(&m);
  CPU_SET(cpu, &m);
  return pthread_setaffinity_np(pthread_self(), sizeof m, &m) == 0;
}

// Both exchanges in turns within one run, so that the load of the machine meets both alike:
// the medians and their ratio (our client with the in-process server / bare round trip). The
// answering threads share one CPU and the asking thread has another, the same for both
// exchanges, so that where the scheduler happens to put a thread does not decide the ratio.
void BM_S7ZuTcpVerhaeltnis(benchmark::State& state) {
  cpu_set_t vorher;
  pthread_getaffinity_np(pthread_self(), sizeof vorher, &vorher);
  std::vector<int> cpus;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &vorher)) cpus.push_back(i);
  }
  const bool binden = cpus.size() >= 2;
  if (binden) AnCpuBinden(cpus[1]);
  s7test::FakeS7Server server(960);
  S7Client c;
  if (!FakeServerVerbinden(state, server, c)) return;
  TcpEcho echo;
  if (binden) AnCpuBinden(cpus[0]);
  const auto vars = ZwanzigVariablen();
  std::vector<LeseAntwort> a;
  std::vector<double> s7, tcp;
  using Uhr = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Uhr::now();
    const bool gut = c.Lesen(vars, a).Ok();
    const auto t1 = Uhr::now();
    const bool echoGut = echo.Rundreise();
    const auto t2 = Uhr::now();
    if (!gut || !echoGut) {
      state.SkipWithError("exchange");
      break;
    }
    s7.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    tcp.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double ms7 = Median(s7), mtcp = Median(tcp);
  state.counters["s7_median_us"] = ms7;
  state.counters["tcp_median_us"] = mtcp;
  state.counters["verhaeltnis"] = mtcp > 0 ? ms7 / mtcp : 0;
  server.Stoppen();
  pthread_setaffinity_np(pthread_self(), sizeof vorher, &vorher);
}
BENCHMARK(BM_S7ZuTcpVerhaeltnis)->UseRealTime();

// Against an outside server: the median of single 20-variable reads, in microseconds.
void BM_S7Lesen20Peer(benchmark::State& state) {
  const std::string peer = std::getenv("ZANTRO_S7_PEER");
  const std::size_t p = peer.rfind(':');
  const int pdu = std::getenv("ZANTRO_S7_PDU") ? std::atoi(std::getenv("ZANTRO_S7_PDU")) : kStandardPdu;
  S7Client c;
  c.PduWunschSetzen(pdu);
  if (p == std::string::npos ||
      !c.Verbinden(peer.substr(0, p), 0, 2, 3000, static_cast<std::uint16_t>(std::atoi(peer.c_str() + p + 1)))
           .Ok()) {
    state.SkipWithError("connect");
    return;
  }
  const auto vars = ZwanzigVariablen();
  std::vector<LeseAntwort> a;
  std::vector<double> zeiten;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!c.Lesen(vars, a).Ok()) {
      state.SkipWithError("read");
      break;
    }
    zeiten.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["median_us"] = Median(zeiten);
  state.counters["pdu"] = c.PduGroesse();
}
[[maybe_unused]] const bool kPeerAngemeldet = [] {
  if (std::getenv("ZANTRO_S7_PEER"))
    benchmark::RegisterBenchmark("BM_S7Lesen20Peer", BM_S7Lesen20Peer)->UseRealTime();
  return true;
}();

}  // namespace
