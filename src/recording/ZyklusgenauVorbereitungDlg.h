#pragma once
// The preparation dialog of the cycle-exact and offline recordings: it shows the controller's
// state, starts and stops the controller on request, opens the expert settings, and runs the
// preparation (ZyklusgenauVorbereitung.h) beside the GUI thread with its progress lines; a failed
// run deletes what it loaded. The confirmation dialog lists the blocks before they are loaded.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace plc {
class VerbindungClass;
}

namespace core {
class THauptForm;
}
namespace signale {
class TMDI_GraphForm;
}

namespace aufzeichnung {

class FensterAufzeichnung;
class ZyklusgenauVorbereitung;

class TDlgZyklusgenauBestaetigen : public QDialog {
  Q_OBJECT
 public:
  TDlgZyklusgenauBestaetigen(QWidget* owner, const std::vector<std::string>& bausteine, std::uint32_t aktuelleMs,
                             std::uint32_t maxMs);
  QListWidget* LB;
  QPushButton *bVorgangStarten, *bSchliessen;
};

class TDlgZyklusGenaueAufzeichnungForm : public QDialog {
  Q_OBJECT
 public:
  // `erfolg` is set to 1 only when the run succeeded. With `schnellStart` the run starts by
  // itself once the dialog shows, without confirmation and with loading allowed in RUN.
  TDlgZyklusGenaueAufzeichnungForm(QWidget* owner, bool schnellStart, int* erfolg, FensterAufzeichnung& fenster);
  ~TDlgZyklusGenaueAufzeichnungForm() override;

  QLabel *lHinweis, *lHinweise, *lAGStopHinweis, *lVerbindungsfehler, *lStopHinweis;
  QCheckBox* cbImZustandRUNUebertragen;
  QPushButton *bExpertenEinstellungen, *bVorgangStarten, *bAGStart, *bAGStop, *bHilfe, *bSchliessen;
  QListWidget* LB;

  void bVorgangStartenClick();
  void bAGStartClick();
  void bAGStopClick();
  void bExpertenEinstellungenClick();
  void bHilfeClick();
  void ZustandAktualisieren();
  // The confirmation; tests replace it (true: load).
  std::function<bool(const ZyklusgenauVorbereitung&)> bestaetigen;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void Zeile(const std::string& text);
  // The lines after a failed run: that it failed, why, and how to go on.
  void FehlschlagZeigen();
  // Connects and reads the operating state; a connection made before that no longer answers (the
  // controller was switched off or restarted) is made anew. False when the state cannot be read.
  bool ZustandLesen(bool* run);
  // Before a run: ZustandLesen, and the state shown. False when the controller cannot be reached.
  bool VerbindungPruefen();
  bool Vorbereiten();
  void OfflineStarten(const ZyklusgenauVorbereitung& p);

  bool schnellStart_;
  int* erfolg_;
  FensterAufzeichnung& fenster_;
  plc::VerbindungClass* v_ = nullptr;
  bool run_ = false;
  bool ersteAnzeige_ = true;
  bool schliessenNachRueckrollen_ = false;
  bool abgelehnt_ = false;  // the last run's blocks were not confirmed
  bool erreichbar_ = true;  // the last run found the controller
  std::string verweigert_;  // why the last run was refused before it began
  std::unique_ptr<ZyklusgenauVorbereitung> lauf_;
};

// The main window's command that puts the controller's own program back: for the active window
// (none: 1091; recording: 1108) its connections are made, the saved blocks of the project loaded
// back (none saved: 1096; the controller's OB1 not the changed one: 1097) and the result told
// (1098, 1099); the connections are released.
void PatchRueckgaengigAusfuehren(signale::TMDI_GraphForm* form, const std::string& projektOrdner);
void PatchRueckgaengigBefehl(core::THauptForm& haupt);

}  // namespace aufzeichnung
