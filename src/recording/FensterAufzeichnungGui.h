#pragma once
// The recording's part of a signal window: the window as the recording sees it
// (AufzeichnungsFenster), the start and stop command, the message lists and their dialogs, the
// posted window messages, and the recording steps of the window's 100 ms timer.
//
// One FensterAufzeichnung belongs to each signal window (TMDI_GraphForm) made after
// FensterAufzeichnungAnbinden; the window owns it. Everything runs on the GUI thread except
// NachrichtPosten and what AufzeichnungsFenster allows other threads.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "KurvenfensterForm.h"
#include "Meldungen.h"

namespace core {
class TDlgFortschrittForm;
}

namespace aufzeichnung {

class TKomuThread;
class TDlgMeldungenForm;
class TDlgAufzeichnungsStatus;

class FensterAufzeichnung : public QObject,
                            public AufzeichnungsFenster,
                            public signale::KurvenfensterErweiterung {
  Q_OBJECT
 public:
  explicit FensterAufzeichnung(signale::TMDI_GraphForm& form);
  ~FensterAufzeichnung() override;

  signale::TMDI_GraphForm& Form() { return form_; }

  // ---- AufzeichnungsFenster
  signale::FensterDaten& Daten() override;
  std::string CrvPfad() const override;
  std::string Name() const override;
  std::uint32_t AbtastIntervallMs() const override;
  std::uint32_t Modus() const override { return modus_.load(); }
  bool LifeByteAktiv() const override;
  std::int32_t LifeByte() const override;
  bool SnapShotAktiv() const override;
  void SnapShotGespeichert(const std::string& datei) override;
  void NachrichtPosten(FensterNachricht n) override;
  FensterMeldungen& Meldungen() override { return meldungen_; }
  void KurveninhaltLoeschen() override;
  void EinstellungenSpeichernMit(platform::ProfilStapel vorweg) override;
  void StoppEinstellungenSpeichern(platform::ProfilStapel vorweg) override;
  void AufzeichnungGestartet() override;
  void AufzeichnungBeendet() override;
  void StoppFortschritt(const std::string& text, bool letzterSchritt) override;
  void AbfragePeriodeSetzen(std::uint32_t ms) override;

  // ---- signale::KurvenfensterErweiterung
  void AufzeichnungStartenOderStoppen() override;
  void AufzeichnungStoppen() override;
  void KurvenVerwalten() override;
  void SnapShotAuswerten(const std::string& datei) override;
  void MeldungenAnzeigen(char art) override;
  void TimerSchritt() override;
  void FensterSchliesst() override;
  void SystemMeldungPosten(int prioritaet, const std::string& text) override;
  void FensterGeladen() override;

  // ---- What the start dialog calls
  // The recording mode of the next start (AufzeichnungsModus).
  void ModusSetzen(std::uint32_t modus);
  // The preparation: connection groups, connection objects, soft controller. With
  // `stoppzeitPruefen` a stop time that has already passed refuses the start. False (after its
  // message) when the recording cannot start. `nichtLesen`: window indexes of signals the read
  // cycle leaves out (see AufzeichnungVorbereiten).
  bool Vorbereiten(bool stoppzeitPruefen, const std::vector<std::uint32_t>& nichtLesen = {});
  // The start on the communication thread of the recording (the main window's); false when there
  // is none. Call after Vorbereiten.
  bool Starten();

  // The dialog of a message list ('s', 'u', 't'); made on first use.
  TDlgMeldungenForm* MeldungsDialog(char art);

  // The recording information window while this window records (null otherwise).
  TDlgAufzeichnungsStatus* InfoFenster() const;

  // Handles one window message (what a posted message does when it arrives).
  void NachrichtVerarbeiten(const FensterNachricht& n);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* objekt, QEvent* e) override;

 private:
  // `verbergen`: the window may hide once values are stored (the timer's update).
  void InfoAktualisieren(bool verbergen = true);
  // Moves signal `quelle` to the window's first place, where it leads the recording (see
  // VorzuziehendeKurve), and writes the new order. False when the window cannot move it.
  bool KurveVorziehen(std::uint32_t quelle);

  signale::TMDI_GraphForm& form_;
  FensterMeldungen meldungen_;
  std::atomic<std::uint32_t> modus_{ModusAbtastgenau};
  // The sampling thread asked for a redraw of the communication field (every step); the GUI
  // thread's timer does it and clears the flag.
  std::atomic<bool> feldAnstehend_{false};
  FensterTimerZustand timerZustand_;
  std::unique_ptr<core::TDlgFortschrittForm> fortschritt_;
  int fortschrittSchritt_ = 0;
  QPointer<TDlgMeldungenForm> dialoge_[3];
  bool schliesst_ = false;
  QPointer<TDlgAufzeichnungsStatus> info_;
  bool infoVerbergen_ = false;  // the start's request to hide the information window
};

// The recording's part of `form`; null for a window made without one.
FensterAufzeichnung* FensterAufzeichnungVon(signale::TMDI_GraphForm& form);

// What opens the start-recording dialog for a window (the window's start command); until it is
// set the start command does nothing.
using StartDialogFunktion = std::function<void(FensterAufzeichnung& fenster)>;
void StartDialogSetzen(StartDialogFunktion f);
// What runs the continuous-recording roll-over of a window (window command 6).
using RolloverFunktion = std::function<void(FensterAufzeichnung& fenster)>;
void RolloverSetzen(RolloverFunktion f);
// What shows the manage-signals dialog of a window.
using VerwaltenFunktion = std::function<void(FensterAufzeichnung& fenster)>;
void VerwaltenSetzen(VerwaltenFunktion f);

// Every signal window made from now on gets its recording part.
void FensterAufzeichnungAnbinden();

}  // namespace aufzeichnung
