#pragma once
// SMS alarms: the event text of an SMS, the project's SMS settings, the clock of the modem side and
// the AT dialogue with the three supported devices (INSYS ISDN TA4.0, Comtime ISDN HSM ECO TA,
// Comtime HSN 33.6) over a serial port.
//
// Nothing that reaches the modem can carry control text: numbers hold only digits, '+', '*' and
// '#', and the message loses its line ends and control characters before it is sent.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Seriell.h"

namespace aufzeichnung {

// Device codes.
inline constexpr int kModemInsysTA = 10;      // INSYS ISDN TA4.0
inline constexpr int kModemComtimeEco = 20;   // Comtime ISDN HSM ECO TA
inline constexpr int kModemComtime336 = 21;   // Comtime HSN 33.6
inline constexpr int kModemCodes[3] = {kModemInsysTA, kModemComtimeEco, kModemComtime336};

// SMSSenden results.
inline constexpr int kSmsGesendet = 0;
inline constexpr int kSmsPortFehler = 1;
inline constexpr int kSmsLeer = 2;
inline constexpr int kSmsDialogFehler = 3;
// The message does not fit the device's command with this target: sending it again cannot help.
inline constexpr int kSmsZuLang = 4;

// A queue entry's field sizes (the target without its terminator).
inline constexpr std::size_t kSmsNummerMax = 99;
// One command of the dialogue, without its CR.
inline constexpr std::size_t kSmsBefehlMax = 79;
// The dialog's message field.
inline constexpr int kSmsDialogNachrichtMax = 160;

// Removes every CR and LF.
void ZeilenendenEntfernen(std::string& text);

// True when every character is a digit, '+', '*' or '#' (an empty text passes).
bool RufnummerZeichenGueltig(const std::string& nummer);

// An event text "Target=<number>,Message=<text>" (',' or ';' between the parts, in either order).
// The number is the text after "Target=" up to the first ',' or ';' without blanks; it may hold
// digits and * + ( ) - #, and '(' ')' '-' are dropped from the number handed out. The message is
// the text after "Message=" up to the first ',' or ';'. False when a part is missing or the number
// holds another character.
bool SMSAuftragAuswerten(const std::string& text, std::string& nummer, std::string& nachricht);

// The SMS settings of the open project ([LetzteEinstellungen] of the project file).
struct SmsEinstellungen {
  std::string zielrufnummer;  // SMS_Zielrufnummer
  int dienst = 1;             // SMS_Dienst: 0 D1, 1 D2, 2 EPLUS
  int typ = 0;                // SMS_Typ: 0 SMS, 1 EMAIL (kept only)
  std::string nachricht;      // SMS_Nachricht
  std::string land;           // SMS_Land
  std::string ort;            // SMS_Ort
  std::string eigeneNummer;   // SMS_EigeneNummer
  int modem = kModemInsysTA;  // SMS_ModemTyp: 10, 20 or 21
};
// Reads the eight keys; a missing or unknown value keeps the default above.
SmsEinstellungen SmsEinstellungenLesen();
// Writes the eight keys (indexes and codes as decimal text) in one replacement of the project
// file; false (errno set) when it was not written.
bool SmsEinstellungenSchreiben(const SmsEinstellungen& e);

// The provider's SMS service-centre number (dienst 0..2): the global settings' [SMS]
// ServiceCentreD1, ServiceCentreD2, ServiceCentreEPLUS, else the providers' published numbers.
std::string SmsZentrale(int dienst);

// The checks of the numbers before they reach the modem: 0 when all are fine, else the text
// number of the first fault (9151 no target number; 9150 a number with other characters than
// digits, '+', '*', '#', that number in `wert`), in the order target, country, area, own number.
// The target may be written with blanks, brackets and dashes, which are dropped; without `mitZiel`
// it is not looked at.
int SmsNummernPruefen(const SmsEinstellungen& e, std::string* feld = nullptr, bool mitZiel = true);
// A target number as typed, without blanks, brackets and dashes.
std::string ZielnummerBereinigen(const std::string& nummer);

// The clock of the modem side. The real one runs on the system's tick; tests run the dialogue's
// waits (two seconds between reads, thirty seconds for a send, a minute's pause after a failure)
// on a clock of their own.
class ModemUhr {
 public:
  virtual ~ModemUhr() = default;
  virtual std::uint32_t JetztMs() = 0;
  // Sleeps `ms` (returns early once Wecken was called).
  virtual void Schlafen(std::uint32_t ms) = 0;
  // One read slice: how long the port may really wait for a byte when the dialogue allows `ms`,
  // and, once it waited in vain, that `ms` have passed.
  virtual std::uint32_t LeseScheibe(std::uint32_t ms) { return ms; }
  virtual void LeseScheibeVerstrichen(std::uint32_t /*ms*/) {}
  // Ends every sleep now and later (the thread is ending).
  virtual void Wecken() {}
};
// The system's clock; Schlafen waits on a condition that Wecken ends.
std::unique_ptr<ModemUhr> EchteModemUhrAnlegen();

// What one run of the dialogue talks to.
struct SmsDialogUmgebung {
  platform::SeriellerPort* port = nullptr;
  ModemUhr* uhr = nullptr;
  std::string portPfad;       // the device of the modem's COM port
  std::uint32_t baud = 9600;
  // Every command sent and every answer received (may be empty).
  std::function<void(const std::string&)> protokoll;
  // A message box of the dialogue (text number); the caller shows it on the GUI thread.
  std::function<void(int textNr)> hinweis;
  // True once the dialogue is to give up (the thread ends).
  std::function<bool()> abbrechen;
};

// How many characters of `nachricht` fit the device's command that carries it, with this target
// (both taken as the dialogue takes them: trimmed, line ends removed, in Windows-1252): modem 10
// sends the message as a command of its own, modem 20 as "AT*A<target> <message>", modem 21 as
// "<target>;<message>" and Ctrl-Z. 0 when not even the target leaves room.
std::size_t SmsNachrichtPlatz(int modem, int dienst, const std::string& ziel);
// The message's length as it reaches the device (trimmed, line ends removed, in Windows-1252).
std::size_t SmsNachrichtLaenge(const std::string& nachricht);

// The AT dialogue: 0 sent, 1 the port did not open, 2 the message is empty, 3 the dialogue failed,
// 4 the message does not fit the device's command (nothing was sent, the port was not opened).
int SMSSenden(SmsDialogUmgebung& u, int modem, int dienst, const std::string& land, const std::string& ort,
              const std::string& eigeneNummer, const std::string& ziel, const std::string& nachricht);

// One answer ends at most this long after its read began, or with this many bytes, so that a
// modem that keeps sending (noise, a flood, RING after RING) cannot hold the dialogue.
inline constexpr std::uint32_t kAntwortMaxMs = 2000;
inline constexpr std::size_t kAntwortMaxBytes = 256;

// Reads one answer: bytes (waited for in 100 ms slices) until the text ends in "OK" CR LF, a 0 byte
// arrives, `maxMs` have passed since the read began, `kAntwortMaxBytes` came or `abbrechen` says
// so (asked between bytes and slices). Empty when nothing came.
std::string AntwortLesen(platform::SeriellerPort& port, ModemUhr& uhr, const std::function<bool()>& abbrechen = {},
                         std::uint32_t maxMs = kAntwortMaxMs);

}  // namespace aufzeichnung
