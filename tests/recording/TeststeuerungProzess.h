#pragma once
// The test controller (tests/peers/teststeuerung) as a process of a test: started on a loopback
// address with its block folder, its standard input on a pipe (closing it ends the process).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../peers/mpiadapter/MpiAdapterTest.h"
#include "Aufzeichnung.h"
#include "AwlUebersetzer.h"
#include "Kindprozess.h"
#include "Mc7Bausteine.h"
#include "Mc7Datei.h"
#include "MpiV2.h"
#include "Profil.h"
#include "SkriptSeam.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace aufzeichnungstest {

// The controller process; Starten waits for its "READY <port>" line. SIGTERM ends it: the
// controller writes its folder on the way out.
class Steuerungsprozess {
 public:
  // With `schritte` the controller runs its cycle only when asked (Zyklen); `weitere` are further
  // arguments ("--passwort", "geheim"); `port` 0 takes a free one.
  bool Starten(const std::filesystem::path& ordner, bool schritte = false,
               const std::vector<std::string>& weitere = {}, std::uint16_t port = 0) {
    std::vector<std::string> args = {ZANTRO_TESTSTEUERUNG, "--ordner", ordner.string(), "--ip", "127.0.0.1"};
    args.insert(args.end(),
                {"--port", std::to_string(port), "--zyklus-ms", "2", "--schritte", schritte ? "1" : "0"});
    args.insert(args.end(), weitere.begin(), weitere.end());
    if (!prozess_.Starten(std::move(args), false)) return false;
    std::string zeile;
    if (!prozess_.ZeileLesen(zeile, 10000) || zeile.rfind("READY ", 0) != 0) return false;
    port_ = static_cast<std::uint16_t>(std::stoi(zeile.substr(6)));
    return true;
  }
  // Single-step mode: runs n more cycles and waits for the controller's answer; the number of
  // cycles run so far, 0 when it did not answer within 10 s.
  std::uint64_t Zyklen(int n) {
    std::string zeile;
    if (!prozess_.ZeileSchreiben("ZYKLUS " + std::to_string(n)) || !prozess_.ZeileLesen(zeile, 10000)) return 0;
    return zeile.rfind("ZYKLEN ", 0) == 0 ? std::stoull(zeile.substr(7)) : 0;
  }
  // What the controller's uploads of OB1 send from now on: "KURZ" (20 bytes short), "LANG" (20
  // bytes more), "TAUSCH" (the header names SDB1), "NORMAL". True once the controller took it.
  bool UploadOB1(const std::string& art) {
    std::string zeile;
    return prozess_.ZeileSchreiben("UPLOAD " + art) && prozess_.ZeileLesen(zeile, 10000) && zeile == "UPLOAD " + art;
  }
  void Beenden() { prozess_.Beenden(); }
  std::uint16_t Port() const { return port_; }

 private:
  testhilfe::Kindprozess prozess_{testhilfe::Kindprozess::Ende::Signal};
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

// How the program reaches the test controller: directly over Ethernet, or through one of the
// emulated MPI adapters of tests/peers/mpiadapter in front of it.
struct Zugang {
  const char* name;
  plc::Verbindungsweg typ;
  const char* emulator;  // null: directly
};
inline const Zugang kZugaenge[] = {
    {"Ethernet", plc::WegS7Ethernet, nullptr},
    {"NetLinkPro", plc::WegS7NetLinkPro, ZANTRO_NETLINKPRO},
    {"NetLink", plc::WegS7NetLink, ZANTRO_NETLINK},
    {"PcAdapter", plc::WegS7RS232, ZANTRO_PCADAPTER},
};
inline std::string ZugangName(const ::testing::TestParamInfo<Zugang>& info) { return info.param.name; }
inline void PrintTo(const Zugang& z, std::ostream* os) { *os << z.name; }

// The way to the controller on 127.0.0.1:`port`: the emulated adapter started in front of it
// (serial at `baud`), the record filled (controller at MPI address 2, the PC at 0, highest
// address 31; directly: slot 2) and the adapter's port or device entered in the program folder's
// settings. Anbinden gives a connection object of the record what the record cannot carry.
class Zugangsweg {
 public:
  bool Einrichten(const Zugang& z, std::uint16_t port, plc::VerbindungsDaten& satz,
                  const std::string& programmOrdner, std::uint32_t baud = 38400) {
    zugang_ = z;
    port_ = port;
    satz.slot = 2;
    satz.ipAdresse = "127.0.0.1";
    if (z.emulator == nullptr) return true;
    if (!mpitest::ProgrammDa(z.emulator)) return false;
    std::vector<std::string> args = {z.emulator, "--port", std::to_string(port)};
    if (z.typ == plc::WegS7RS232) args.insert(args.end(), {"--baud", std::to_string(baud)});
    if (!adapter_.Starten(args)) return false;
    adapterArgs_ = args;
    const std::string ini = programmOrdner + "Zantro-Analyzer.ini";
    switch (z.typ) {
      case plc::WegS7NetLinkPro:
        satz.netLinkProIp = "127.0.0.1";
        satz.netLinkProPort = adapter_.Port();
        satz.netLinkProCpuAdresse = 2;
        satz.netLinkProPgAdresse = 0;
        satz.netLinkProHsa = 31;
        break;
      case plc::WegS7NetLink:
        platform::ProfilSchreiben("NetLink", "Port", std::to_string(adapter_.Port()).c_str(), ini);
        break;
      default:
        satz.com = 3;
        satz.baudrate = baud;
        platform::ProfilSchreiben("SerialPorts", "COM3", adapter_.Pty().c_str(), ini);
        break;
    }
    satz.mpiPlcAdresse = 2;
    satz.mpiPcAdresse = 0;
    satz.mpiHoechsteAdresse = 31;
    return true;
  }
  void Anbinden(plc::VerbindungClass& v) const {
    if (zugang_.emulator == nullptr) platform::MPI_V2_RFC1006PortSetzen(v.Handle(), port_);
  }
  // Protocol errors the emulated adapter counted (0 directly).
  int Fehler() { return zugang_.emulator == nullptr ? 0 : adapter_.Fehler(); }
  // A command line to the emulated adapter; its answer.
  std::string Befehl(const std::string& zeile) { return adapter_.Befehl(zeile); }
  void Beenden() { adapter_.Beenden(); }
  // The emulated TCP adapter switched on again after Beenden, on the port it had: the program's
  // connections of before find it where they left it.
  bool AdapterNeuStarten() {
    std::vector<std::string> args = adapterArgs_;
    args.insert(args.end(), {"--lauschen", std::to_string(adapter_.Port())});
    return adapter_.Starten(args);
  }

 private:
  Zugang zugang_ = kZugaenge[0];
  std::uint16_t port_ = 0;
  mpitest::Peer adapter_;
  std::vector<std::string> adapterArgs_;
};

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

// A test with the test controller as a process of its own. SteuerungStarten starts it in a fresh
// temporary folder `ordner_` (its block store in "steuerung") and makes v_, a connection object of
// the test's own to it (not yet connected); TearDown ends both and removes the folder.
class SteuerungsprozessTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SteuerungStarten(const std::string& name, bool schritte, const std::vector<std::string>& weitere = {}) {
    ordner_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_ / "steuerung");
    ASSERT_TRUE(prozess_.Starten(ordner_ / "steuerung", schritte, weitere));
    v_ = TeststeuerungsVerbindung(satz_, prozess_.Port());
    schritte_ = schritte;
    weitere_ = weitere;
  }
  // The controller switched off and on again: the process ends (keeping its blocks in the folder)
  // and starts anew on the same port; connections made before lost theirs.
  void SteuerungNeuStarten() {
    const std::uint16_t port = prozess_.Port();
    prozess_.Beenden();
    ASSERT_TRUE(prozess_.Starten(ordner_ / "steuerung", schritte_, weitere_, port));
  }
  void TearDown() override {
    v_.reset();
    prozess_.Beenden();
    std::filesystem::remove_all(ordner_);
  }

  testhilfe::SkriptSeam seam_;
  std::filesystem::path ordner_;
  Steuerungsprozess prozess_;
  plc::VerbindungsDaten satz_;
  std::unique_ptr<plc::VerbindungClass> v_;
  bool schritte_ = false;
  std::vector<std::string> weitere_;
};

// A test of the program against the test controller in single-step mode. SteuerungEinrichten
// starts the controller, loads its own OB1, keeps its program as it then stood (vorherOB1_,
// vorherListe_) and puts the program's connection `id` to it in the connection table, of the kind
// of `zugang` (directly over Ethernet unless told; an emulated adapter is started in front of the
// controller, a serial one at `baud`). Direkt() is the test's own connection beside the program's, over Ethernet.
class SteuerungsTest : public SteuerungsprozessTest {
 protected:
  void SteuerungEinrichten(const std::string& name, const char* ob1Quelle, std::uint32_t id,
                           const Zugang& zugang = kZugaenge[0], std::uint32_t baud = 38400) {
    ASSERT_NO_FATAL_FAILURE(SteuerungStarten(name, true));
    {
      plc::VerbindungClass& v = Direkt();
      const std::string ob1 = (ordner_ / "OB1.MC7").string();
      ASSERT_TRUE(aufzeichnung::Mc7DateiSchreiben(ob1, Uebersetzen(ob1Quelle)));
      ASSERT_TRUE(v.BausteinInAGUebertragen(ob1));
      vorherOB1_ = OB1Hochladen(v);
      vorherListe_ = BausteineAuflisten(v);
      v.VerbindungAbbauen();
    }
    VerbindungenVorbereiten();
    plc::VerbindungsDaten* satz = VerbindungAnlegen(zugang.typ, id);
    ASSERT_NE(satz, nullptr);
    ASSERT_TRUE(weg_.Einrichten(zugang, prozess_.Port(), *satz, umgebung.Ordner(), baud));
    aufzeichnung::Haken().verbindungAngelegt = [this](plc::VerbindungClass& v) { weg_.Anbinden(v); };
  }
  // Derived fixtures end their recording first, then call this.
  void TearDown() override {
    aufzeichnung::Haken() = aufzeichnung::AufzeichnungsHaken{};
    VerbindungenAufraeumen();
    weg_.Beenden();
    SteuerungsprozessTest::TearDown();
  }
  // The test's own connection, made (again) on every call.
  plc::VerbindungClass& Direkt() {
    EXPECT_TRUE(v_->VerbindungAufbauen(true, true, 1));
    return *v_;
  }
  static aufzeichnung::Mc7Block OB1(plc::VerbindungClass& v) { return OB1Hochladen(v); }
  static BausteinListe Bausteine(plc::VerbindungClass& v) { return BausteineAuflisten(v); }
  // The controller's program as it was before the test's recording.
  void ProgrammWieVorher() {
    plc::VerbindungClass& v = Direkt();
    EXPECT_EQ(OB1(v), vorherOB1_);
    EXPECT_EQ(Bausteine(v), vorherListe_);
  }

  Zugangsweg weg_;
  aufzeichnung::Mc7Block vorherOB1_;
  BausteinListe vorherListe_;
};

}  // namespace aufzeichnungstest
