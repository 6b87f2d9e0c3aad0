#pragma once
// The panel of a pending offline recording in its signal window: the controller's recording state
// and memory, and the fetch of the recorded data into the window or the discard of the recording.
// Everything that waits on the controller runs beside the GUI thread (core::ImHintergrund).
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace aufzeichnung {

class FensterAufzeichnung;

class TOfflinePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TOfflinePanel(FensterAufzeichnung& fenster);

  // Shows the panel in place of the drawing surface (and refreshes the state) or hides it.
  void OfflinePanelZeigen(bool zeigen);
  // Reads the controller's recording state and memory into the panel.
  void OfflineAufzeichnungStatusAnzeigen();
  void bOfflineAufzeichnungAbolenClick();
  void bOfflineAufzeichnungVerwerfenClick();
  // The window timer's step: the state every second while cbImmerAktualisieren is checked.
  void TimerSchritt();

  QLabel* lInhaltAktuellerZustand = nullptr;
  QLabel* lInhaltInfoRamSpeicher = nullptr;
  QLabel* lInhaltInfoLadeSpeicher = nullptr;
  QLabel* lFehlerGetZustandOffline = nullptr;
  QLabel* lBitteWarten_Daten_holen = nullptr;
  QProgressBar* ProgressBarAufzeichnungsVerlauf = nullptr;
  QProgressBar* ProgressBarOfflineDatenHolen = nullptr;
  QPushButton* bAnzeigeAktualisieren = nullptr;
  QPushButton* bOfflineAufzeichnungAbolen = nullptr;
  QPushButton* bOfflineAufzeichnungVerwerfen = nullptr;
  QCheckBox* cbImmerAktualisieren = nullptr;

 private:
  bool VerbindungBereit();
  void Beendet();  // the recording is over: panel hidden, main window's indicator refreshed
  std::uint32_t SatzGroesse();

  FensterAufzeichnung& fenster_;
  bool fehler_ = false;  // the state could not be read
  bool voll_ = false;    // the controller's ring memory is full
  std::uint64_t letzteAbfrage_ = 0;
};

// The offline panel of a window's recording part (null when there is none).
TOfflinePanel* OfflinePanelVon(FensterAufzeichnung& fenster);

}  // namespace aufzeichnung
