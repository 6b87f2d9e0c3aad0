#pragma once
// The test controller (tests/peers/teststeuerung) as a process of a test: started on a loopback
// address with its block folder, its standard input on a pipe (closing it ends the process).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AwlUebersetzer.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "MpiV2.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

extern char** environ;

namespace aufzeichnungstest {

// The controller process; Starten waits for its "READY <port>" line.
class Steuerungsprozess {
 public:
  ~Steuerungsprozess() { Beenden(); }
  // With `schritte` the controller runs its cycle only when asked (Zyklen); `weitere` are further
  // arguments ("--passwort", "geheim").
  bool Starten(const std::filesystem::path& ordner, bool schritte = false, const std::vector<std::string>& weitere = {}) {
    int ein[2], aus[2];
    if (::pipe2(ein, O_CLOEXEC) != 0 || ::pipe2(aus, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, ein[0], 0);
    posix_spawn_file_actions_adddup2(&fa, aus[1], 1);
    std::vector<std::string> args = {ZANTRO_TESTSTEUERUNG, "--ordner", ordner.string(), "--ip", "127.0.0.1",
                                      "--port", "0", "--zyklus-ms", "2", "--schritte", schritte ? "1" : "0"};
    args.insert(args.end(), weitere.begin(), weitere.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int r = ::posix_spawn(&pid_, ZANTRO_TESTSTEUERUNG, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(ein[0]);
    ::close(aus[1]);
    ein_ = ein[1];
    aus_ = aus[0];
    if (r != 0) {
      pid_ = -1;
      return false;
    }
    // "READY <port>"
    gelesen_.clear();
    const std::string zeile = Zeile();
    if (zeile.rfind("READY ", 0) != 0) return false;
    port_ = static_cast<std::uint16_t>(std::stoi(zeile.substr(6)));
    return true;
  }
  // Single-step mode: runs n more cycles and waits for the controller's answer; the number of
  // cycles run so far, 0 when it did not answer within 10 s.
  std::uint64_t Zyklen(int n) {
    const std::string auftrag = "ZYKLUS " + std::to_string(n) + "\n";
    if (::write(ein_, auftrag.data(), auftrag.size()) != static_cast<ssize_t>(auftrag.size())) return 0;
    const std::string zeile = Zeile();
    return zeile.rfind("ZYKLEN ", 0) == 0 ? std::stoull(zeile.substr(7)) : 0;
  }
  // SIGTERM and wait: the controller writes its folder on the way out.
  void Beenden() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      pid_ = -1;
    }
    if (ein_ >= 0) ::close(ein_);
    if (aus_ >= 0) ::close(aus_);
    ein_ = aus_ = -1;
  }
  std::uint16_t Port() const { return port_; }

 private:
  // The next line of the controller's standard output (without its end), waiting at most 10 s.
  std::string Zeile() {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gelesen_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < ende) {
      pollfd p{aus_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char b[64];
      const ssize_t n = ::read(aus_, b, sizeof b);
      if (n <= 0) return {};
      gelesen_.append(b, static_cast<std::size_t>(n));
    }
    const std::size_t nl = gelesen_.find('\n');
    if (nl == std::string::npos) return {};
    std::string zeile = gelesen_.substr(0, nl);
    gelesen_.erase(0, nl + 1);
    return zeile;
  }

  std::string gelesen_;
  pid_t pid_ = -1;
  int ein_ = -1, aus_ = -1;
  std::uint16_t port_ = 0;
};

// A block compiled from statement-list source by the project's compiler.
inline std::vector<std::uint8_t> Uebersetzen(const std::string& quelle) {
  const platform::stlcomp::QuellErgebnis q = platform::stlcomp::QuelleUebersetzen(quelle, platform::stlcomp::Mnemonik::Deutsch);
  EXPECT_TRUE(q.fehler.empty());
  EXPECT_EQ(q.bausteine.size(), 1u);
  return q.bausteine.empty() ? std::vector<std::uint8_t>{} : platform::stlcomp::Mc7DateiErzeugen(q.bausteine[0]);
}

// A data block file built by hand: header, `daten` data bytes (0xA5), a description part with the
// array length at 15, the footer.
inline std::vector<std::uint8_t> DatenbausteinDatei(std::uint16_t nummer, std::uint16_t daten) {
  std::vector<std::uint8_t> b(36, 0);
  b[0] = b[1] = 'p';
  b[2] = 1;
  b[4] = 5;  // DB
  b[5] = 0x0A;
  b[6] = static_cast<std::uint8_t>(nummer >> 8);
  b[7] = static_cast<std::uint8_t>(nummer);
  b[34] = static_cast<std::uint8_t>(daten >> 8);
  b[35] = static_cast<std::uint8_t>(daten);
  b.insert(b.end(), daten, 0xA5);
  std::vector<std::uint8_t> beschreibung(20, 0);
  beschreibung[15] = static_cast<std::uint8_t>(daten);
  beschreibung[16] = static_cast<std::uint8_t>(daten >> 8);
  b.insert(b.end(), beschreibung.begin(), beschreibung.end());
  b.insert(b.end(), 36, 0);
  aufzeichnung::Mc7Be32Setzen(b, 8, static_cast<std::uint32_t>(b.size()));
  aufzeichnung::Mc7PruefsummeSetzen(b, true);
  return b;
}

// A kind-5 connection to the test controller on 127.0.0.1:`port` (slot 2); `satz` is filled and
// must outlive the connection.
inline std::unique_ptr<plc::VerbindungClass> TeststeuerungsVerbindung(plc::VerbindungsDaten& satz, std::uint16_t port) {
  satz = plc::NeueVerbindungsDaten("Teststeuerung", plc::WegS7Ethernet);
  satz.ipAdresse = "127.0.0.1";
  satz.slot = 2;
  auto v = std::make_unique<plc::VerbindungClass>();
  v->InstanzAnlegen(&satz);
  platform::MPI_V2_RFC1006PortSetzen(v->Handle(), port);
  return v;
}

// The controller's OB1 as uploaded, and its block list (kind, number) in order.
using BausteinListe = std::vector<std::pair<std::uint8_t, std::uint16_t>>;
inline aufzeichnung::Mc7Block OB1Hochladen(plc::VerbindungClass& v) {
  aufzeichnung::Mc7Block b(aufzeichnung::kOB1UploadMax);
  std::uint32_t laenge = 0;
  EXPECT_TRUE(v.BausteinEmpfangen(0x08, 1, b.data(), aufzeichnung::kOB1UploadMax, &laenge));
  b.resize(laenge);
  return b;
}
inline BausteinListe BausteineAuflisten(plc::VerbindungClass& v) {
  BausteinListe paare(5000);
  int anzahl = 0;
  EXPECT_TRUE(v.BausteinverzeichnisLesen(paare, &anzahl));
  paare.resize(static_cast<std::size_t>(anzahl));
  std::sort(paare.begin(), paare.end());
  return paare;
}

}  // namespace aufzeichnungstest
