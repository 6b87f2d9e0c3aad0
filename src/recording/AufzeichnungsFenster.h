#pragma once
// What a recording needs from the signal window that records: its data (signals, lock, flags),
// its folder and settings file, sampling interval and recording mode, its trigger settings, its
// message lists, and a way to post window messages to it. The signal window implements this;
// tests implement it with a plain object.
//
// Threads. Everything here is called on the GUI thread, except Daten() (whose own lock and atomics
// guard it), the const getters of settings that do not change while a recording runs, and
// NachrichtPosten, which any thread may call and which must never wait for the GUI thread.
#include <cstdint>
#include <string>

#include "FensterDaten.h"
#include "Meldungen.h"
#include "Profil.h"
#include "TriggerEinstellungen.h"
#include "Zeitstempel.h"

namespace aufzeichnung {

// Recording mode of a window.
enum AufzeichnungsModus : std::uint32_t {
  ModusAbtastgenau = 0,
  ModusZyklusgenauPermanent = 1,
  ModusZyklusgenauDynamisch = 2,
  ModusOfflineAufzeichnung = 3,
};
inline bool IstZyklusgenau(std::uint32_t modus) {
  return modus == ModusZyklusgenauPermanent || modus == ModusZyklusgenauDynamisch;
}

// Window messages (the numbers are kept; they travel as queued events carrying copies).
inline constexpr int kWmApp = 0x8000;
inline constexpr int WM_KURVENFENSTER_BEFEHL = kWmApp + 1003;
inline constexpr int WM_ANWENDERMELDUNG = kWmApp + 1004;
inline constexpr int WM_SYSTEMMELDUNG = kWmApp + 1005;
inline constexpr int WM_MESSPUNKT_ANZEIGEN = kWmApp + 1006;
inline constexpr int WM_TRIGGERMELDUNG = kWmApp + 1007;

// Window commands (wParam of WM_KURVENFENSTER_BEFEHL).
enum FensterBefehl : int {
  BefehlNichts = 0,
  BefehlBereichAnzeigen = 1,
  BefehlKommunikationsFeld = 2,
  BefehlKomplettNeuUndAchse = 3,
  BefehlHinweiseZeichnen = 4,
  BefehlNeuZeichnen = 5,
  BefehlDauerAufzeichnung = 6,
  BefehlHauptmenueVerbinden = 8,
  BefehlVertikalAnordnen = 9,
  BefehlKomplettNeuZeichnen = 10,
};

// One posted window message. The text is the sender's copy; the receiver owns it.
struct FensterNachricht {
  int nummer = 0;
  std::int64_t wParam = 0;  // priority, command, or the index of a signal of the window
  std::int64_t lParam = 0;  // argument of a command, or a sample index
  std::string text;
  // A trigger message with the time of the samples it belongs to (instead of the PC's time now).
  bool mitZeit = false;
  std::uint32_t sekunden = 0;
  std::uint16_t millisekunden = 0;
};

class AufzeichnungsFenster {
 public:
  virtual ~AufzeichnungsFenster() = default;

  // ---- Data and settings
  virtual signale::FensterDaten& Daten() = 0;
  virtual std::string CrvPfad() const = 0;  // "<folder>Kurvenfenster.crv"
  virtual std::string Name() const = 0;
  virtual std::uint32_t AbtastIntervallMs() const = 0;
  virtual std::uint32_t Modus() const = 0;  // AufzeichnungsModus
  virtual bool LifeByteAktiv() const { return false; }
  virtual std::int32_t LifeByte() const { return -1; }
  virtual bool SnapShotAktiv() const { return false; }
  // Any thread: a snapshot file of this name was written to the window's SNAPSHOTS folder (the
  // window shows a marker for it); must not wait for the GUI thread.
  virtual void SnapShotGespeichert(const std::string& /*datei*/) {}
  // Reads the window's trigger settings into `t` (TriggerEinstellungen.h; the defaults where the
  // settings file has none); false when they cannot be read.
  virtual bool TriggerEinstellungenLaden(TriggerEinstellungen& t) {
    t = TriggerEinstellungen{};
    return aufzeichnung::TriggerEinstellungenLaden(CrvPfad(), t);
  }

  // ---- Messages
  // Any thread; must not wait for the GUI thread.
  virtual void NachrichtPosten(FensterNachricht n) = 0;
  // GUI thread: the window's three message lists.
  virtual FensterMeldungen& Meldungen() = 0;

  // ---- The GUI side of starting and stopping (GUI thread)
  // Deletes the recorded values without a question.
  virtual void KurveninhaltLoeschen() = 0;
  // Writes the window's settings file and the description files, the latter waited for while the
  // GUI thread serves its events; a file not written is told (box 9165). The writes collected in
  // `vorweg` (for the settings file: a section the caller changes at the same moment) go into the
  // same replacement of the settings file, so that a stop syncs it once.
  virtual void EinstellungenSpeichernMit(platform::ProfilStapel vorweg) = 0;
  void EinstellungenSpeichern() { EinstellungenSpeichernMit(platform::ProfilStapel(CrvPfad())); }
  // The stop's save: as EinstellungenSpeichernMit, with every signal's final minimum and maximum
  // in its description file's write, so that they are on disk when the stop returns (the window's
  // timer, which writes them while the window records, may not come again: the program ends).
  virtual void StoppEinstellungenSpeichern(platform::ProfilStapel vorweg) {
    EinstellungenSpeichernMit(std::move(vorweg));
  }
  // Start: actions and menu items disabled, observe mode on, information dialog shown, display
  // refreshed. Stop: the reverse, the recording indicator cleared, the redraw-all request set.
  virtual void AufzeichnungGestartet() {}
  virtual void AufzeichnungBeendet() {}
  // One step of the stop's progress window (text shown there and in the message field); the last
  // step closes the window.
  virtual void StoppFortschritt(const std::string& /*text*/, bool /*letzterSchritt*/) {}
  // The measured poll period in ms (shown in the main window's status bar).
  virtual void AbfragePeriodeSetzen(std::uint32_t /*ms*/) {}
};

}  // namespace aufzeichnung
