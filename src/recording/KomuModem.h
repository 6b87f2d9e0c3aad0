#pragma once
// The SMS queue and the modem thread. Events queue their SMS on the communication thread; the
// modem thread sends them one after another, so that a slow modem never holds up a recording.
//
// Rules: at most 19 SMS per recording; a failed SMS is tried again after a minute's pause; after
// five failures in a row the thread gives up until the next recording resets the queue, and says
// so with the fifth failure. A message too long for the modem's command is no failure of the
// modem: it is reported as too long and never tried again. Nothing is
// thrown away silently: an SMS that the thread gives up, or that is still waiting when the program
// ends, is reported as not sent. Stopping a recording does not empty the queue: what is waiting
// is still sent.
//
// Results travel as reports (SmsBericht) to the window that queued the SMS; the thread never
// touches a widget and never opens a box itself.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "SMS.h"

namespace aufzeichnung {

class AufzeichnungsFenster;

// One queued SMS.
struct SmsAuftrag {
  int typ = 0;              // the event type (2 or 4)
  std::string nummer;       // digits, '+', '*', '#'
  std::string nachricht;
  std::string fenster;      // the settings-file path of the window whose event queued it
  int laufendeNummer = 0;   // 1 for the first SMS of the recording
};

// A message of the modem side for a window's system messages (priority 0 information, 1 failure).
struct SmsBericht {
  std::string fenster;  // the settings-file path of the window the SMS belongs to
  int textNr = 0;
  int prioritaet = 0;
  std::string text;     // the formatted text
};

inline constexpr int kSmsWarteschlangePlaetze = 20;
inline constexpr int kSmsMaxFehlschlaege = 5;
inline constexpr std::uint32_t kSmsPauseMs = 60000;
// How long the stop of a recording and the end of the program wait for an SMS under way (real
// time). A modem that keeps talking could hold the dialogue much longer.
inline constexpr std::uint32_t kSmsAbwartenMs = 1000;

// The process-wide queue. Filled on the communication thread, drained on the modem thread; one
// lock guards it.
class SmsWarteschlange {
 public:
  // Queues an event SMS of window `f` (may be null in tests). The 20th SMS of a recording is
  // refused with text 1571, a text that SMSAuftragAuswerten refuses (or a number too long for an
  // entry) with text 1572; both are posted to `f` as system messages with priority 1.
  bool Einreihen(AufzeichnungsFenster* f, int typ, const std::string& ereignisText);
  // At every recording preparation: the recording's count, the failure count and the pause
  // start over. SMS still waiting stay queued.
  void Zuruecksetzen();

  // ---- The modem thread's side
  std::optional<SmsAuftrag> Vorderster();
  void VordersterErledigt();
  // Takes every waiting SMS out of the queue.
  std::deque<SmsAuftrag> AlleEntnehmen();
  std::size_t Wartend();
  int Fehlschlaege();
  // One more failure in a row; the pause starts at `jetzt`.
  void FehlschlagZaehlen(std::uint32_t jetzt);
  void ErfolgZaehlen();
  // The pause's start (0: no pause); the thread clears it once the pause is over.
  std::uint32_t PauseTick();
  void PauseBeenden();

  // The idle thread's wait: at most `ms`, until an SMS waits or `aufgeweckt` (asked under the
  // queue's lock) says so. Wecken ends the wait for a new look.
  void Warten(std::uint32_t ms, const std::function<bool()>& aufgeweckt);
  void Wecken();

 private:
  std::mutex sperre_;  // guards everything below
  std::condition_variable wecker_;
  std::deque<SmsAuftrag> eintraege_;
  int eingereiht_ = 0;  // SMS of this recording (the count the limit of 19 applies to)
  int fehlschlaege_ = 0;
  std::uint32_t pauseTick_ = 0;
};
SmsWarteschlange& SMSWarteschlange();

// The modem's port (COM number, default 1) and baud rate (9600) for the rest of the run.
struct ModemSchnittstelle {
  std::atomic<std::uint32_t> com{1};
  std::atomic<std::uint32_t> baud{9600};
};
ModemSchnittstelle& ModemPort();

// A direct send of the SMS dialog.
struct SmsDirektAuftrag {
  SmsEinstellungen einstellungen;
  // Called on the modem thread: each line of the dialogue, each hint of the dialogue (its text
  // number; empty: the thread's own hint), and the result at the end.
  std::function<void(const std::string&)> protokoll;
  std::function<void(int textNr)> hinweis;
  std::function<void(int ergebnis)> fertig;
};

class TKomuModem {
 public:
  struct Umgebung {
    // The queue to drain (empty: the process-wide one).
    SmsWarteschlange* warteschlange = nullptr;
    // A new port for each dialogue, created on the modem thread (empty: the system's terminal device).
    std::function<std::unique_ptr<platform::SeriellerPort>()> portAnlegen;
    // The clock of every wait (empty: the system's).
    std::unique_ptr<ModemUhr> uhr;
    // The SMS settings of the open project, read before each SMS (empty: SmsEinstellungenLesen).
    std::function<SmsEinstellungen()> einstellungen;
    // Reports for the windows' system messages (empty: the error protocol).
    std::function<void(const SmsBericht&)> melden;
    // The dialogue's message boxes, to be shown on the GUI thread (empty: none).
    std::function<void(int textNr)> hinweis;
  };

  // Starts the thread; it idles until SMS are queued.
  TKomuModem();
  explicit TKomuModem(Umgebung u);
  // Ends and joins the thread.
  ~TKomuModem();
  TKomuModem(const TKomuModem&) = delete;
  TKomuModem& operator=(const TKomuModem&) = delete;

  // Ends the thread: a dialogue under way gets kSmsAbwartenMs to finish and then gives up between
  // two bytes; no new one starts. Joins the thread and reports what is still queued as not sent.
  void Beenden();
  bool Laeuft() const { return thread_.joinable(); }
  // True while a dialogue with the modem runs.
  bool Sendet() const { return sendet_.load(); }
  // Waits at most `ms` (real time) while a dialogue runs; true when none runs any more. The
  // dialogue is not disturbed: what it has not sent by then stays queued.
  bool SendenAbwarten(std::uint32_t ms);
  // Runs a direct send on the thread once it is free; false when one is pending already.
  bool DirektSenden(SmsDirektAuftrag auftrag);
  bool DirektAnstehend() const;

 private:
  void Execute();
  void Melden(const std::string& fenster, int textNr, int prioritaet, const std::string& text);
  void AuftragSenden(const SmsAuftrag& a);
  void Aufgeben(int textNr);
  int Senden(const SmsEinstellungen& e, const std::string& ziel, const std::string& nachricht,
             const std::function<void(const std::string&)>& protokoll,
             const std::function<void(int)>& hinweis);

  Umgebung u_;
  SmsWarteschlange* schlange_;
  void SendetSetzen(bool sendet);

  std::atomic<bool> ende_{false};     // the dialogue under way gives up
  std::atomic<bool> schluss_{false};  // no new dialogue starts
  std::atomic<bool> sendet_{false};
  std::mutex sendetSperre_;  // with sendetWechsel_: the end of a dialogue for SendenAbwarten
  std::condition_variable sendetWechsel_;
  mutable std::mutex direktSperre_;  // guards direkt_
  std::optional<SmsDirektAuftrag> direkt_;
  std::thread thread_;
};

// Shows a box the dialogue asks for (text number `textNr`), on the GUI thread: one at a time (a hint
// that comes while such a box is open goes to the error protocol) and none in quiet mode, where the
// error protocol keeps the text instead. A modem that fails every try thus never piles boxes up.
void ModemHinweisZeigen(int textNr, bool ruhig);

// The modem thread the events reach (the main window's; null when none).
void ModemSetzen(TKomuModem* modem);
TKomuModem* Modem();

}  // namespace aufzeichnung
