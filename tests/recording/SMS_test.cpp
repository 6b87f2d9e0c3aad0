// SMS alarms: the event text, the number checks, and the AT dialogue of the three devices against a
// scripted modem on a pseudo-terminal, with the waits on a test clock.
#include "SMS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Einstellungen.h"
#include "ModemPeer.h"
#include "Seriell.h"
#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;
using testhilfe::ModemPeer;
using Teile = std::vector<ModemPeer::Teil>;

// ---- Event text --------------------------------------------------------------------------------

struct Auftragsfall {
  const char* text;
  bool gueltig;
  const char* nummer;
  const char* nachricht;
};

TEST(SMSAuftragAuswerten, NumberAndMessageOfAnEventText) {
  const Auftragsfall faelle[] = {
      {"Target=+49 (171) 123-45,Message=Pump down", true, "+4917112345", "Pump down"},
      {"Target=0171*1#;Message=Tank full;rest", true, "0171*1#", "Tank full"},
      {"Message=Valve open,Target=112", true, "112", "Valve open"},
      {"Target=0171 12a4;Message=x", false, "", ""},
      {"Target=0171\"+;Message=x", false, "", ""},
      {"Target=0171\r\nATH;Message=x", false, "", ""},
      {"Target=0171", false, "", ""},
      {"Message=no number", false, "", ""},
      {"", false, "", ""},
  };
  for (const Auftragsfall& f : faelle) {
    std::string n, m;
    EXPECT_EQ(SMSAuftragAuswerten(f.text, n, m), f.gueltig) << f.text;
    if (f.gueltig) {
      EXPECT_EQ(n, f.nummer) << f.text;
      EXPECT_EQ(m, f.nachricht) << f.text;
    }
  }
}

TEST(SmsNummernPruefen, OnlyDigitsPlusStarAndHashReachTheModem) {
  SmsEinstellungen e;
  e.zielrufnummer = "+49 (171) 555-1";
  e.land = "49";
  e.ort = "89";
  e.eigeneNummer = "*31#1234";
  EXPECT_EQ(SmsNummernPruefen(e), 0);
  std::string feld;
  for (auto [land, ort, eigene] : {std::tuple{"49\"", "89", "1"}, std::tuple{"49", "8\r9", "1"},
                                   std::tuple{"49", "89", "1;ATH"}}) {
    SmsEinstellungen f = e;
    f.land = land;
    f.ort = ort;
    f.eigeneNummer = eigene;
    EXPECT_EQ(SmsNummernPruefen(f, &feld), 9150) << land << ort << eigene;
  }
  e.zielrufnummer = "  ";
  EXPECT_EQ(SmsNummernPruefen(e), 9151);
}

// ---- Dialogue ----------------------------------------------------------------------------------

class SmsDialogTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  int Senden(ModemPeer& peer, int modem, int dienst, const std::string& ziel, const std::string& nachricht,
             const std::string& land = "49", const std::string& ort = "89", const std::string& eigene = "1234") {
    auto port = platform::SeriellerPortAnlegen();
    SmsDialogUmgebung u;
    u.port = port.get();
    u.uhr = &uhr;
    u.portPfad = peer.Pfad();
    u.protokoll = [this](const std::string& z) { protokoll.push_back(z); };
    u.hinweis = [this](int nr) { hinweise.push_back(nr); };
    const int r = SMSSenden(u, modem, dienst, land, ort, eigene, ziel, nachricht);
    EXPECT_FALSE(port->Offen()) << "the port is closed after the dialogue";
    return r;
  }

  // A late piece of an answer: it goes out once the program, after the piece's turn came, has read
  // nothing for `n` whole answer waits (each followed by its pause).
  ModemPeer::Teil NachLeerenLesungen(int n, std::string bytes) {
    ModemPeer::Teil t;
    t.bytes = std::move(bytes);
    t.wenn = [this, n, basis = -1]() mutable {
      if (basis < 0) basis = uhr.pausen.load();
      return uhr.pausen.load() >= basis + n;
    };
    return t;
  }

  testhilfe::TestModemUhr uhr;
  std::vector<std::string> protokoll;
  std::vector<int> hinweise;
};

TEST_F(SmsDialogTest, InsysSendsItsEightCommands) {
  ModemPeer peer(ModemPeer::Immer({{"AT*V", {{0, "\r\nNEW ALARM TEXT: "}}}, {"Pump", {{0, "\r\nOK\r\n"}}}}));
  EXPECT_EQ(Senden(peer, kModemInsysTA, 1, " 01711234567 ", " Pump down "), kSmsGesendet);
  const std::vector<std::string> erwartet = {"ATE",       "AT*M2",     "AT&Z1=+491722270333", "AT&Z3=01711234567",
                                             "AT**MSN=1234", "AT*V",   "Pump down",           "AT&W",
                                             "AT*X"};
  EXPECT_EQ(peer.Befehle(), erwartet);
  EXPECT_EQ(protokoll.front(), "ATE");
  EXPECT_EQ(protokoll[1], "OK");
  EXPECT_TRUE(hinweise.empty());
}

TEST_F(SmsDialogTest, ServiceCentreNumberFromTheSettings) {
  core::IniSchreiben("SMS", "ServiceCentreD1", "+4917100", core::EinstellungsDateiPfad());
  ModemPeer peer(ModemPeer::Immer({{"AT*V", {{0, "NEW ALARM TEXT: "}}}}));
  EXPECT_EQ(Senden(peer, kModemInsysTA, 0, "0171", "Hi"), kSmsGesendet);
  ASSERT_GE(peer.Befehle().size(), 3u);
  EXPECT_EQ(peer.Befehle()[1], "AT*M1");
  EXPECT_EQ(peer.Befehle()[2], "AT&Z1=+4917100");
}

TEST_F(SmsDialogTest, ComtimeEcoWaitsForTheLateOkAndTheDelivery) {
  // The answer to the send comes after an empty read, the delivery report after another one.
  ModemPeer peer(ModemPeer::Immer({{"AT*A", {NachLeerenLesungen(1, "\r\nOK\r\n"), NachLeerenLesungen(1, "\r\nSMS OK\r\n")}}}));
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 0, "01711234567", "Pump down"), kSmsGesendet);
  const std::vector<std::string> erwartet = {"ATE", "AT*ECountryCode=49", "AT*EAreaCode=89", "AT*EOwnNumber=1234",
                                             "AT*A1711234567 Pump down"};
  EXPECT_EQ(peer.Befehle(), erwartet);
  EXPECT_GE(uhr.pausen.load(), 1) << "the OK came after an empty read";
  EXPECT_EQ(protokoll.back(), "SMS OK");
}

TEST_F(SmsDialogTest, ComtimeEcoKeepsTheLeadingZeroForD2) {
  ModemPeer peer(ModemPeer::Immer());
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 1, "0171", "x"), kSmsGesendet);
  EXPECT_EQ(peer.Befehle().back(), "AT*A0171 x");
}

TEST_F(SmsDialogTest, ComtimeEcoWithoutAnswerToTheSendGivesUpAfterThirtySeconds) {
  ModemPeer peer(ModemPeer::Immer({{"AT*A", {}}}));
  const std::uint32_t start = uhr.JetztMs();
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 0, "0171", "x"), kSmsDialogFehler);
  EXPECT_GE(uhr.JetztMs() - start, 30000u);
  EXPECT_LT(uhr.JetztMs() - start, 40000u);
}

TEST_F(SmsDialogTest, ComtimeEcoAnswerOtherThanExactlyOkAfterTheSendFails) {
  ModemPeer peer(ModemPeer::Immer({{"AT*A", {{0, "ok\r\n"}}}}));
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 0, "0171", "x"), kSmsDialogFehler);
}

TEST_F(SmsDialogTest, Comtime336JoinsNumberAndTextWithCtrlZ) {
  ModemPeer peer(ModemPeer::Immer({{"AT*AS", {{0, "\r\nREADY\r\n"}}},
                                   {"0171", {{0, "\r\nSEND SMS...\r\n"}, NachLeerenLesungen(1, "\r\nOK\r\n")}}}));
  EXPECT_EQ(Senden(peer, kModemComtime336, 0, "0171 55", "Pump down"), kSmsDialogFehler)
      << "blanks are no part of a number";
  // The final "OK" comes after an empty read.
  ModemPeer peer2(ModemPeer::Immer({{"AT*AS", {{0, "\r\nREADY\r\n"}}},
                                    {"0171", {{0, "\r\nSEND SMS...\r\n"}, NachLeerenLesungen(1, "\r\nOK\r\n")}}}));
  EXPECT_EQ(Senden(peer2, kModemComtime336, 0, "017155", "Pump down"), kSmsGesendet);
  const std::vector<std::string> erwartet = {"ATE", "AT*AS", std::string("017155;Pump down") + '\x1A'};
  EXPECT_EQ(peer2.Befehle(), erwartet);
  EXPECT_EQ(protokoll.back(), "OK");
  EXPECT_GE(uhr.pausen.load(), 1);
}

TEST_F(SmsDialogTest, Comtime336WithAFailedListIsNotSentEvenWithALateOk) {
  ModemPeer peer(ModemPeer::Immer({{"AT*AS", {{0, "\r\nREADY\r\n"}}},
                                   {"0171", {{0, "\r\nERROR\r\n"}, NachLeerenLesungen(1, "\r\nOK\r\n")}}}));
  EXPECT_EQ(Senden(peer, kModemComtime336, 0, "0171", "x"), kSmsDialogFehler);
}

TEST_F(SmsDialogTest, Comtime336FinalAnswerMustBeOk) {
  ModemPeer peer(ModemPeer::Immer({{"0171", {{0, "\r\nSEND SMS...\r\n"}, NachLeerenLesungen(1, "\r\nERROR\r\n")}}}));
  EXPECT_EQ(Senden(peer, kModemComtime336, 0, "0171", "x"), kSmsDialogFehler);
}

TEST_F(SmsDialogTest, SilentModemFailsAtAteWithItsHint) {
  ModemPeer peer([](const std::string&) { return Teile{}; });
  EXPECT_EQ(Senden(peer, kModemInsysTA, 1, "0171", "x"), kSmsDialogFehler);
  EXPECT_EQ(peer.Befehle(), std::vector<std::string>{"ATE"});
  EXPECT_EQ(hinweise, std::vector<int>{1561});
}

TEST_F(SmsDialogTest, EchoedAteIsAccepted) {
  ModemPeer peer(ModemPeer::Immer({{"ATE", {{0, "ATE\r\r\nOK\r\n"}}}, {"AT*V", {{0, "NEW ALARM TEXT: "}}}}));
  EXPECT_EQ(Senden(peer, kModemInsysTA, 1, "0171", "x"), kSmsGesendet);
}

TEST_F(SmsDialogTest, ErrorAnswerEndsTheList) {
  ModemPeer peer(ModemPeer::Immer({{"AT&Z3", {{0, "\r\nERROR\r\n"}}}}));
  EXPECT_EQ(Senden(peer, kModemInsysTA, 1, "0171", "x"), kSmsDialogFehler);
  EXPECT_EQ(peer.Befehle().back(), "AT&Z3=0171");
  EXPECT_TRUE(hinweise.empty());
}

TEST_F(SmsDialogTest, NothingIsSentForEmptyOrUnsafeInput) {
  ModemPeer peer(ModemPeer::Immer());
  EXPECT_EQ(Senden(peer, kModemInsysTA, 1, "0171", "   "), kSmsLeer);
  EXPECT_EQ(Senden(peer, kModemInsysTA, 1, "0171\r\nATH", "x"), kSmsDialogFehler);
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 1, "0171", "x", "49\rATD"), kSmsDialogFehler);
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 1, "", "x"), kSmsDialogFehler);
  EXPECT_TRUE(peer.Befehle().empty());
}

// The room for the message in the one command that carries it (79 characters): modem 10 sends it
// alone, modem 20 as "AT*A<target> <message>" (a leading 0 of the target dropped unless the
// provider is D2), modem 21 as "<target>;<message>" and Ctrl-Z. A message that fills the room is
// sent; one character more is refused as too long before the port opens, with no box: no try can
// send it, so it is no failure of the modem.
struct PlatzFall {
  const char* name;
  int modem;
  int dienst;
  const char* ziel;
  std::size_t platz;
};

class SmsPlatzTest : public SmsDialogTest, public ::testing::WithParamInterface<PlatzFall> {};

TEST_P(SmsPlatzTest, AMessageThatFillsTheCommandIsSentOneMoreCharacterIsTooLong) {
  const PlatzFall& f = GetParam();
  EXPECT_EQ(SmsNachrichtPlatz(f.modem, f.dienst, f.ziel), f.platz);
  ModemPeer peer(ModemPeer::Immer({{"AT*V", {{0, "\r\nNEW ALARM TEXT: "}}},
                                   {"AT*AS", {{0, "\r\nOK\r\n"}}},
                                   {"0", {{0, "\r\nSEND SMS...\r\n"}, NachLeerenLesungen(1, "\r\nOK\r\n")}}}));
  EXPECT_EQ(Senden(peer, f.modem, f.dienst, f.ziel, std::string(f.platz + 1, 'a')), kSmsZuLang);
  EXPECT_TRUE(peer.Befehle().empty()) << "nothing goes out";
  EXPECT_TRUE(hinweise.empty());
  // Blanks around the message do not count: the dialogue trims them.
  EXPECT_EQ(Senden(peer, f.modem, f.dienst, f.ziel, " " + std::string(f.platz, 'b') + " "), kSmsGesendet);
  bool gesehen = false;
  for (const std::string& b : peer.Befehle()) {
    EXPECT_LE(b.size(), kSmsBefehlMax) << b;  // Ctrl-Z included
    gesehen = gesehen || b.find(std::string(f.platz, 'b')) != std::string::npos;
  }
  EXPECT_TRUE(gesehen);
}

INSTANTIATE_TEST_SUITE_P(
    Modems, SmsPlatzTest,
    ::testing::Values(PlatzFall{"Insys", kModemInsysTA, 1, "0171", 79},
                      PlatzFall{"EcoD2", kModemComtimeEco, 1, "0171", 79 - 9},
                      PlatzFall{"EcoD1DropsTheZero", kModemComtimeEco, 0, "0171", 79 - 8},
                      PlatzFall{"Comtime336", kModemComtime336, 1, "0171", 79 - 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmsDialogTest, ControlCharactersOfTheMessageBecomeBlanks) {
  ModemPeer peer(ModemPeer::Immer());
  EXPECT_EQ(Senden(peer, kModemComtimeEco, 1, "0171", "Tank\r\nfull\x1A!"), kSmsGesendet);
  EXPECT_EQ(peer.Befehle().back(), "AT*A0171 Tankfull !");
}

TEST_F(SmsDialogTest, PortThatDoesNotOpen) {
  auto port = platform::SeriellerPortAnlegen();
  SmsDialogUmgebung u;
  u.port = port.get();
  u.uhr = &uhr;
  u.portPfad = umgebung.Pfad("no-such-tty");
  EXPECT_EQ(SMSSenden(u, kModemInsysTA, 1, "", "", "", "0171", "x"), kSmsPortFehler);
}

// ---- A modem that keeps sending ---------------------------------------------------------------

// The dialogue against a modem that does not stop talking, on a clock in time lapse. It runs on a
// thread of its own: should it not end, the test fails and takes the peer away, which ends it.
class SmsDauerSenderTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  struct Lauf {
    bool beendet = false;
    int ergebnis = -1;
    std::uint32_t dauerMs = 0;  // on the clock
    std::vector<std::string> protokoll;
    std::vector<int> hinweise;
  };

  Lauf Senden(std::unique_ptr<ModemPeer>& peer, int modem, std::function<bool()> abbrechen = {}) {
    Lauf lauf;
    std::mutex m;
    std::condition_variable cv;
    bool fertig = false;
    std::thread t([&] {
      auto port = platform::SeriellerPortAnlegen();
      SmsDialogUmgebung u;
      u.port = port.get();
      u.uhr = &uhr;
      u.portPfad = peer->Pfad();
      u.protokoll = [&lauf](const std::string& z) { lauf.protokoll.push_back(z); };
      u.hinweis = [&lauf](int nr) { lauf.hinweise.push_back(nr); };
      u.abbrechen = abbrechen;
      const std::uint32_t start = uhr.JetztMs();
      lauf.ergebnis = SMSSenden(u, modem, 1, "49", "89", "1234", "0171", "Pump down");
      lauf.dauerMs = uhr.JetztMs() - start;
      std::lock_guard<std::mutex> l(m);
      fertig = true;
      cv.notify_all();
    });
    {
      std::unique_lock<std::mutex> l(m);
      lauf.beendet = cv.wait_for(l, std::chrono::seconds(20), [&] { return fertig; });
    }
    if (!lauf.beendet) peer.reset();
    t.join();
    return lauf;
  }

  testhilfe::ZeitrafferUhr uhr{20};
};

TEST_F(SmsDauerSenderTest, EveryAnswerEndsWithinItsTimeOrLength) {
  struct Fall {
    const char* name;
    std::vector<std::pair<std::string, Teile>> skript;
    int modem;
    int ergebnis;
    std::vector<int> hinweise;
    std::uint32_t minMs, maxMs;  // the dialogue's time on the clock
  };
  const Fall faelle[] = {
      // Bytes as fast as the line takes them from the first command on: the answer to "ATE" is cut
      // at 256 bytes and is no "OK".
      {"flood", {{"ATE", {{0, std::string(64, 'x'), true}}}}, kModemInsysTA, kSmsDialogFehler, {1561}, 0, 2000},
      // Noise every 100 ms: the answer ends 2 s after it began.
      {"noise", {{"ATE", {{5, "\x81\xfe#~\r\n", true}}}}, kModemInsysTA, kSmsDialogFehler, {1561}, 2000, 3500},
      // RING every half second after the send: the wait for the delivery report ends after its
      // 30 s (the SMS counts as sent), in answers of 2 s each.
      {"ring", {{"AT*A", {{0, "\r\nOK\r\n"}, {25, "\r\nRING\r\n", true}}}}, kModemComtimeEco, kSmsGesendet, {},
       30000, 33000},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto peer = std::make_unique<ModemPeer>(ModemPeer::Immer(f.skript));
    const Lauf lauf = Senden(peer, f.modem);
    ASSERT_TRUE(lauf.beendet) << "the dialogue did not end";
    EXPECT_EQ(lauf.ergebnis, f.ergebnis);
    EXPECT_EQ(lauf.hinweise, f.hinweise);
    EXPECT_GE(lauf.dauerMs, f.minMs);
    EXPECT_LE(lauf.dauerMs, f.maxMs);
    for (const std::string& z : lauf.protokoll) EXPECT_LE(z.size(), kAntwortMaxBytes);
    if (std::string(f.name) == "flood") {
      ASSERT_EQ(lauf.protokoll.size(), 2u);
      EXPECT_EQ(lauf.protokoll[1], std::string(kAntwortMaxBytes, 'x'));
    }
    if (std::string(f.name) == "ring") {
      ASSERT_GE(lauf.protokoll.size(), 12u);
      EXPECT_EQ(lauf.protokoll[9], "OK") << "the answer to the send";
      EXPECT_EQ(lauf.protokoll[10].rfind("RINGRING", 0), 0u) << lauf.protokoll[10];
    }
  }
}

TEST_F(SmsDauerSenderTest, TheAbortIsSeenBetweenBytesOfAFlood) {
  std::atomic<bool> flut{false};
  auto peer = std::make_unique<ModemPeer>([&flut](const std::string&) -> Teile {
    flut = true;
    return {{0, std::string(64, 'x'), true}};
  });
  // The thread is to end once the flood has begun: the tenth question after that says so.
  std::atomic<int> fragen{0};
  const Lauf lauf = Senden(peer, kModemInsysTA, [&] { return flut && fragen.fetch_add(1) >= 10; });
  ASSERT_TRUE(lauf.beendet) << "the dialogue did not see the abort";
  EXPECT_EQ(lauf.ergebnis, kSmsDialogFehler);
  EXPECT_TRUE(lauf.hinweise.empty()) << "no box for a dialogue that was told to give up";
  // "ATE" and at most the few bytes that came around the ten questions, not the 256 of an answer.
  ASSERT_LE(lauf.protokoll.size(), 2u);
  EXPECT_LE(lauf.protokoll.back().size(), 16u);
}

TEST_F(SmsDialogTest, ComNumbersMapToDevicesThroughTheSettings) {
  EXPECT_EQ(platform::SeriellerPortPfad(1), "/dev/ttyS0");
  EXPECT_EQ(platform::SeriellerPortPfad(4), "/dev/ttyS3");
  ModemPeer peer(ModemPeer::Immer());
  peer.Eintragen(umgebung.Ordner(), 4);
  EXPECT_EQ(platform::SeriellerPortPfad(4), peer.Pfad());
  EXPECT_EQ(platform::SeriellerPortPfad(1), "/dev/ttyS0");
}

TEST_F(SmsDialogTest, SettingsRoundTripThroughTheProjectFile) {
  const std::string prj = umgebung.Pfad("p.prj");
  testhilfe::DateiSchreiben(prj, "[LetzteEinstellungen]\nSMS_ModemTyp=99\nSMS_Dienst=7\n");
  core::ProjektDateiPfadSetzen(prj);
  SmsEinstellungen e = SmsEinstellungenLesen();
  EXPECT_EQ(e.modem, kModemInsysTA) << "an unknown device keeps the default";
  EXPECT_EQ(e.dienst, 1);
  e = {"+49171", 2, 1, "Pump down", "49", "89", "1234", kModemComtime336};
  SmsEinstellungenSchreiben(e);
  const SmsEinstellungen z = SmsEinstellungenLesen();
  EXPECT_EQ(z.zielrufnummer, "+49171");
  EXPECT_EQ(z.dienst, 2);
  EXPECT_EQ(z.typ, 1);
  EXPECT_EQ(z.nachricht, "Pump down");
  EXPECT_EQ(z.land, "49");
  EXPECT_EQ(z.ort, "89");
  EXPECT_EQ(z.eigeneNummer, "1234");
  EXPECT_EQ(z.modem, kModemComtime336);
  EXPECT_NE(testhilfe::DateiLesen(prj).find("SMS_ModemTyp=21"), std::string::npos);
  core::ProjektDateiPfadSetzen("");
}

}  // namespace
