// Serial ports on a pseudo-terminal: use from a plain worker thread without the Qt event
// machinery, the line settings, reads with a time-out and an abort flag. Which devices a device
// folder holds, and the settings key that maps a COM number to one.
#include "Seriell.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Profil.h"
#include "PtyPaar.h"
#include "SeriellTermios.h"
#include "TestUmgebung.h"

namespace {

using platform::Paritaet;
using platform::SeriellEinstellungen;

// Collects what Qt would print while it is installed.
class QtMeldungen {
 public:
  QtMeldungen() { alt_ = qInstallMessageHandler(&Sammeln); }
  ~QtMeldungen() { qInstallMessageHandler(alt_); }
  static std::vector<std::string> Alle() {
    std::lock_guard<std::mutex> l(Sperre());
    return Liste();
  }

 private:
  static std::mutex& Sperre() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Liste() {
    static std::vector<std::string> v;
    return v;
  }
  static void Sammeln(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard<std::mutex> l(Sperre());
    Liste().push_back(text.toStdString());
  }
  QtMessageHandler alt_ = nullptr;
};

// Reads what the program wrote, on the peer's end (at most `ms` of real time).
std::string PeerLesen(int master, std::size_t n, int ms = 5000) {
  std::string r;
  const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (r.size() < n && std::chrono::steady_clock::now() < ende) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char c[64];
    const ssize_t k = ::read(master, c, std::min(sizeof c, n - r.size()));
    if (k > 0) r.append(c, static_cast<std::size_t>(k));
  }
  return r;
}

TEST(SeriellerPort, WorksFromAPlainWorkerThreadWithoutQtComplaints) {
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  QtMeldungen meldungen;
  std::string gelesen;
  bool geoeffnet = false, geschrieben = false;
  // The modem and the communication thread are std::threads: open, write, read and close there.
  std::thread t([&] {
    auto port = platform::SeriellerPortAnlegen();
    geoeffnet = port->Oeffnen(pty.Pfad(), 9600);
    if (!geoeffnet) return;
    const std::uint8_t befehl[] = {'A', 'T', '\r'};
    geschrieben = port->Schreiben(befehl, sizeof befehl);
    if (PeerLesen(pty.Master(), 3) == "AT\r") {
      [[maybe_unused]] auto n = ::write(pty.Master(), "OK\r\n", 4);
    }
    std::uint8_t b = 0;
    while (gelesen.size() < 4 && port->ByteLesen(b, 5000)) gelesen += static_cast<char>(b);
    port->Schliessen();
  });
  t.join();
  EXPECT_TRUE(geoeffnet);
  EXPECT_TRUE(geschrieben);
  EXPECT_EQ(gelesen, "OK\r\n");
  EXPECT_TRUE(QtMeldungen::Alle().empty()) << QtMeldungen::Alle().front();
}

struct Leitungsfall {
  SeriellEinstellungen e;
  tcflag_t cflag;  // of CSIZE, PARENB, PARODD, CSTOPB, CRTSCTS
  speed_t geschwindigkeit;
};

const Leitungsfall kLeitungsfaelle[] = {
    // The serial MPI adapter: 8 data bits, odd parity, one stop bit.
    {{38400, 8, Paritaet::Ungerade, 1}, CS8 | PARENB | PARODD, B38400},
    // The S5 link: even parity.
    {{9600, 8, Paritaet::Gerade, 1}, CS8 | PARENB, B9600},
    {{19200, 7, Paritaet::Keine, 2}, CS7 | CSTOPB, B19200},
    {{115200, 5, Paritaet::Keine, 1}, CS5, B115200},
};
constexpr tcflag_t kLeitungsMaske = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;

TEST(SeriellerPort, LineSettingsTakeParityStopBitsDataBitsAndBaud) {
  for (const Leitungsfall& f : kLeitungsfaelle) {
    termios t{};
    t.c_cflag = CRTSCTS | CS8 | PARENB | PARODD | CSTOPB;  // whatever the device had
    t.c_iflag = IXON | IXOFF | ICRNL;
    t.c_lflag = ICANON | ECHO;
    ASSERT_TRUE(platform::SeriellTermiosSetzen(f.e, t)) << f.e.baud;
    EXPECT_EQ(t.c_cflag & kLeitungsMaske, f.cflag) << f.e.baud;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD) << f.e.baud;
    EXPECT_EQ(::cfgetospeed(&t), f.geschwindigkeit) << f.e.baud;
    EXPECT_EQ(::cfgetispeed(&t), f.geschwindigkeit) << f.e.baud;
    // With parity, a byte with a parity error is dropped.
    EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR), f.e.paritaet != Paritaet::Keine ? INPCK | IGNPAR : 0u) << f.e.baud;
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u) << "raw: CR and Ctrl-Z pass";
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
  termios t{};
  for (SeriellEinstellungen falsch : {SeriellEinstellungen{12345, 8, Paritaet::Keine, 1},
                                      SeriellEinstellungen{9600, 9, Paritaet::Keine, 1},
                                      SeriellEinstellungen{9600, 4, Paritaet::Keine, 1},
                                      SeriellEinstellungen{9600, 8, Paritaet::Keine, 3}}) {
    EXPECT_FALSE(platform::SeriellTermiosSetzen(falsch, t)) << falsch.baud << falsch.datenBits << falsch.stopBits;
  }
}

TEST(SeriellerPort, AnOpenedPseudoTerminalHasTheSettings) {
  // A pseudo-terminal's driver forces 8 data bits without parity; it keeps the rest.
  for (const Leitungsfall& f : kLeitungsfaelle) {
    testhilfe::PtyPaar pty;
    ASSERT_TRUE(pty.Offen());
    auto port = platform::SeriellerPortAnlegen();
    ASSERT_TRUE(port->Oeffnen(pty.Pfad(), f.e)) << f.e.baud;
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &t), 0);
    EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), f.cflag & CSTOPB) << f.e.baud;
    EXPECT_EQ(::cfgetospeed(&t), f.geschwindigkeit) << f.e.baud;
    EXPECT_EQ((t.c_iflag & INPCK) != 0, f.e.paritaet != Paritaet::Keine) << f.e.baud;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << f.e.baud;
  }
}

// A port that is closed and opened again, as a reconnect does: the second open of the same
// pseudo-terminal with parity works like the first (glibc reports the parity a pty drops as a
// refused setting once the pty's settings came from an earlier open).
TEST(SeriellerPort, APseudoTerminalOpensAgainWithParity) {
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  const SeriellEinstellungen e{38400, 8, Paritaet::Ungerade, 1};
  for (int mal = 0; mal < 3; ++mal) {
    auto port = platform::SeriellerPortAnlegen();
    ASSERT_TRUE(port->Oeffnen(pty.Pfad(), e)) << "open number " << mal + 1;
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &t), 0);
    EXPECT_NE(t.c_cflag & PARODD, 0u);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B38400));
    port->Schliessen();
  }
}

// A close that follows the last byte of a dialogue at once, and an open again, as a reconnect
// does: the byte still reaches the peer, before what the new open sends. (A flush of the output at
// the open drops, on a pseudo-terminal, what the kernel has not handed to the other end yet: now
// and then the DLE that acknowledges a serial adapter's last frame, and the adapter takes the next
// STX for a fault. It happens in a few rounds of a thousand, so many rounds are run.) What the peer
// sent before the open belongs to no dialogue of the new one and is dropped.
TEST(SeriellerPort, AnOpenAgainKeepsWhatTheCloseLeftForThePeerAndDropsOldInput) {
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  const SeriellEinstellungen e{38400, 8, Paritaet::Ungerade, 1};
  auto port = platform::SeriellerPortAnlegen();
  const std::uint8_t dle = 0x10, stx = 0x02;
  // What the peer reads up to the STX of the new open.
  auto bisStx = [&] {
    std::string gelesen;
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((gelesen.empty() || gelesen.back() != '\x02') && std::chrono::steady_clock::now() < frist) {
      pollfd p{pty.Master(), POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char b[8];
      const ssize_t n = ::read(pty.Master(), b, sizeof b);
      if (n > 0) gelesen.append(b, static_cast<std::size_t>(n));
    }
    return gelesen;
  };
  for (int runde = 0; runde < 3000; ++runde) {
    ASSERT_TRUE(port->Oeffnen(pty.Pfad(), e));
    ASSERT_TRUE(port->Schreiben(&dle, 1));
    port->Schliessen();
    ASSERT_TRUE(port->Oeffnen(pty.Pfad(), e));
    ASSERT_TRUE(port->Schreiben(&stx, 1));
    port->Schliessen();
    ASSERT_EQ(bisStx(), std::string("\x10\x02", 2)) << "round " << runde + 1;
  }
  ASSERT_TRUE(port->Oeffnen(pty.Pfad(), e));
  port->Schliessen();
  ASSERT_EQ(::write(pty.Master(), "old", 3), 3);
  ASSERT_TRUE(port->Oeffnen(pty.Pfad(), e));
  std::uint8_t puffer[4] = {};
  EXPECT_EQ(port->Lesen(puffer, sizeof puffer, 0), 0u) << "input from before the open";
}

TEST(SeriellerPort, RefusesWhatItCannotOpen) {
  testhilfe::TestUmgebung umgebung;
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  auto port = platform::SeriellerPortAnlegen();
  SeriellEinstellungen falsch;
  falsch.datenBits = 9;
  EXPECT_FALSE(port->Oeffnen(pty.Pfad(), falsch));
  falsch = {};
  falsch.stopBits = 3;
  EXPECT_FALSE(port->Oeffnen(pty.Pfad(), falsch));
  EXPECT_FALSE(port->Oeffnen(pty.Pfad(), 12345)) << "no such rate";
  testhilfe::DateiSchreiben(umgebung.Pfad("datei"), "x");
  EXPECT_FALSE(port->Oeffnen(umgebung.Pfad("datei"), 9600)) << "a plain file is no terminal";
  EXPECT_FALSE(port->Oeffnen(umgebung.Pfad("gone"), 9600));
  EXPECT_FALSE(port->Offen());
  // Open once; a second open of the same object fails; after a close it opens again.
  ASSERT_TRUE(port->Oeffnen(pty.Pfad(), 9600));
  EXPECT_FALSE(port->Oeffnen(pty.Pfad(), 9600));
  port->Schliessen();
  EXPECT_TRUE(port->Oeffnen(pty.Pfad(), 9600));
}

TEST(SeriellerPort, ReadCollectsBytesUntilAllCameOrTheTimeIsUp) {
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  auto port = platform::SeriellerPortAnlegen();
  ASSERT_TRUE(port->Oeffnen(pty.Pfad(), 9600));
  // Bytes that came before the open are purged.
  [[maybe_unused]] auto n = ::write(pty.Master(), "old", 3);
  port->EingangLeeren();
  std::uint8_t puffer[8] = {};
  EXPECT_EQ(port->Lesen(puffer, 8, 0), 0u);

  // Five bytes in two pieces: a read of five takes both pieces.
  std::thread peer([&] {
    [[maybe_unused]] auto a = ::write(pty.Master(), "\x10\x02", 2);
    [[maybe_unused]] auto b = ::write(pty.Master(), "abc", 3);
  });
  EXPECT_EQ(port->Lesen(puffer, 5, 5000), 5u);
  peer.join();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(puffer), 5), "\x10\x02" "abc");

  // Fewer bytes than asked for: the read ends when its time is up, with what came.
  n = ::write(pty.Master(), "xy", 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Lesen(puffer, 8, 150), 2u);
  const auto dauer = std::chrono::steady_clock::now() - start;
  EXPECT_GE(dauer, std::chrono::milliseconds(150));
  EXPECT_LT(dauer, std::chrono::seconds(5));
  EXPECT_EQ(puffer[0], 'x');
  EXPECT_EQ(puffer[1], 'y');
}

TEST(SeriellerPort, ASetAbortFlagEndsAWaitingRead) {
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  auto port = platform::SeriellerPortAnlegen();
  ASSERT_TRUE(port->Oeffnen(pty.Pfad(), 9600));
  std::atomic<bool> abbruch{true};
  std::uint8_t b = 0;
  // Already set: nothing is waited for.
  EXPECT_FALSE(port->ByteLesen(b, 60000, &abbruch));

  // Set while a read of a minute waits.
  abbruch = false;
  std::atomic<bool> gestartet{false}, fertig{false};
  std::size_t gelesen = 99;
  std::thread leser([&] {
    std::uint8_t puffer[4];
    gestartet = true;
    gelesen = port->Lesen(puffer, 4, 60000, &abbruch);
    fertig = true;
  });
  // Whether the flag comes before or during the minute's wait, the read ends within a slice.
  const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gestartet && std::chrono::steady_clock::now() < frist) std::this_thread::yield();
  abbruch = true;
  while (!fertig && std::chrono::steady_clock::now() < frist) std::this_thread::yield();
  ASSERT_TRUE(fertig) << "the read did not see the flag";
  leser.join();
  EXPECT_EQ(gelesen, 0u);
}

}  // namespace

namespace {

// The serial devices of a device folder: USB converters first, then the links that name a
// converter for good, then the built-in ports, each kind by its number (ttyUSB2 before ttyUSB10);
// other names are no serial devices. The folder is a fake one with plain files.
TEST(SerielleGeraete, ListsConvertersLinksAndPortsInTheirOrder) {
  testhilfe::TestUmgebung umgebung;
  const std::string dev = umgebung.Pfad("dev");
  std::filesystem::create_directories(dev + "/serial/by-id");
  for (const char* name : {"ttyS10", "ttyS2", "ttyUSB10", "ttyUSB2", "ttyACM0", "tty0", "tty", "ttyS",
                           "ttyUSBx", "console", "ttyprintk", "ptmx"}) {
    testhilfe::DateiSchreiben(dev + "/" + name, "");
  }
  std::filesystem::create_symlink("../../ttyUSB2", dev + "/serial/by-id/usb-FTDI_MPI-if00-port0");
  const std::vector<std::string> soll = {dev + "/ttyUSB2", dev + "/ttyUSB10",
                                         dev + "/ttyACM0", dev + "/serial/by-id/usb-FTDI_MPI-if00-port0",
                                         dev + "/ttyS2",   dev + "/ttyS10"};
  EXPECT_EQ(platform::SerielleGeraeteSuchen(dev), soll);
  // No by-id folder (no converter plugged in) and no folder at all.
  std::filesystem::remove_all(dev + "/serial");
  EXPECT_EQ(platform::SerielleGeraeteSuchen(dev).size(), 5u);
  EXPECT_TRUE(platform::SerielleGeraeteSuchen(umgebung.Pfad("nothing")).empty());
}

// A COM port mapped to a device writes the settings key every user of the port reads; mapping it
// to its default device (or to nothing) removes the key again.
TEST(SerielleGeraete, MappingAComPortWritesTheSharedSettingsKey) {
  testhilfe::TestUmgebung umgebung;
  const std::string ini = umgebung.Pfad("Zantro-Analyzer.ini");
  EXPECT_EQ(platform::SeriellerPortPfad(5), "/dev/ttyS4");
  ASSERT_TRUE(platform::SeriellenPortZuordnen(5, " /dev/ttyUSB0\t"));
  EXPECT_EQ(platform::SeriellerPortPfad(5), "/dev/ttyUSB0");
  EXPECT_EQ(platform::ProfilLesen("SerialPorts", "COM5", "-", 260, ini), "/dev/ttyUSB0");
  ASSERT_TRUE(platform::SeriellenPortZuordnen(5, "/dev/ttyS4"));
  EXPECT_EQ(platform::ProfilLesen("SerialPorts", "COM5", "-", 260, ini), "-");
  ASSERT_TRUE(platform::SeriellenPortZuordnen(5, "/dev/ttyACM1"));
  ASSERT_TRUE(platform::SeriellenPortZuordnen(5, ""));
  EXPECT_EQ(platform::ProfilLesen("SerialPorts", "COM5", "-", 260, ini), "-");
  EXPECT_EQ(platform::SeriellerPortPfad(5), "/dev/ttyS4");

  // A pseudo-terminal is a device that is there; a plain file or a missing path is none.
  testhilfe::PtyPaar pty;
  ASSERT_TRUE(pty.Offen());
  EXPECT_TRUE(platform::SeriellesGeraetVorhanden(pty.Pfad()));
  testhilfe::DateiSchreiben(umgebung.Pfad("datei"), "");
  EXPECT_FALSE(platform::SeriellesGeraetVorhanden(umgebung.Pfad("datei")));
  EXPECT_FALSE(platform::SeriellesGeraetVorhanden(umgebung.Pfad("fehlt")));
  EXPECT_FALSE(platform::SeriellesGeraetVorhanden(""));
}

}  // namespace
