#pragma once
// The message-list dialog of a signal window: one of its three lists (system, user, trigger
// messages) in a grid, with go-to-signal, the stack view of a controller stop, the list as text in
// the editor, and deleting the list. The dialog keeps no rows of its own: it shows the window's
// Meldungsliste, and everything it adds goes into that list. The list outlives the dialog.
//
// Threads: GUI thread only. Messages of the communication thread reach the window as posted
// messages (or the pending user-message table), and the window hands them on from the GUI thread.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "Meldungen.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace aufzeichnung {

// What the dialog needs from its signal window.
struct MeldungenKontext {
  std::string fensterName;  // the dialog's caption names the window
  std::string ordner;       // the window folder, ending in '/'
  // Time of the window's first sample; false when the window has none.
  std::function<bool(std::uint32_t& sekunden, std::uint16_t& ms)> ersterMesspunkt;
  // ms of the window's first signal's newest sample since its first sample.
  std::function<std::uint32_t()> neuesterLink;
  // Moves the window to ms since its first sample.
  std::function<void(std::uint32_t relMs)> geheZu;
  // True while the main window's recording window records with its observe mode on.
  std::function<bool()> aufzeichnungBeobachtet;
  // At closing: the window's "show new messages" setting takes the check box.
  std::function<void(bool)> neueZeigenGeaendert;
  KritischerAbschnitt abschnitt;
};

class MeldungenModell;

class TDlgMeldungenForm : public QDialog {
  Q_OBJECT
 public:
  // `neueZeigen` presets "show new messages"; "follow new messages" starts checked.
  TDlgMeldungenForm(QWidget* owner, bool neueZeigen, Meldungsliste& liste, MeldungenKontext k);
  ~TDlgMeldungenForm() override;

  Meldungsliste& Liste() { return liste_; }
  char Art() const { return liste_.Art(); }

  // A message with the PC's date and time now; the text "user" takes over the pending user
  // messages instead. Pops the dialog up when the list and the settings want it.
  void MeldungHinzufuegen(int prioritaet, const std::string& text);
  // A message with its own time; its link is the window's newest sample.
  void MeldungMitMsHinzufuegen(std::uint32_t sekunden, std::uint16_t ms, const std::string& text);
  void MeldungenSpeichern();
  void MeldungenLaden();
  // Empties the list (after question 1394 when `fragen`); `stacksLoeschen` also deletes the stack
  // files of the window's USTACK folder.
  void TabelleLeeren(bool fragen, bool stacksLoeschen);
  // Set when the window closes: new messages no longer pop the dialog up.
  void AnzeigenUnterdruecken(bool an) { unterdrueckt_ = an; }
  // Shows the list's rows again (after the list was changed directly); follows new rows when
  // "follow new messages" is checked.
  void Aktualisieren();
  // For a new message added to the list directly: shows and raises the dialog when "show new
  // messages" is checked, the dialog is hidden and showing is not suppressed.
  void NeueMeldungZeigen();
  // Captions from the language texts (at creation and after a language switch).
  void TexteSetzen();

  // Whether a row's time lies before the window's first sample (false for rows without a time
  // and for a window without samples).
  bool ZeileVorAufzeichnungsBeginn(int zeile) const;

  // ---- Handlers
  void bOkClick();
  void bHilfeClick();
  void bImTexteditorBetrachtenClick();
  void bTabelleLoeschenClick();
  void bGeheZuSignalClick();
  void bUStackAnzeigenClick();
  void sgDblClick();
  void Timer1Timer();

  // Opens the editor's file with the desktop; tests replace it. Empty: the main window's way of
  // opening files, or the desktop's when there is no main window.
  std::function<bool(const std::string& pfad)> dateiOeffnen;

  QLabel* LabelUeberschrift = nullptr;
  QTableView* sg = nullptr;
  QCheckBox* cbNeueMeldungenSichtbarMachen = nullptr;
  QCheckBox* cbNeueMeldungenVerfolgen = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bHilfe = nullptr;
  QPushButton* bImTexteditorBetrachten = nullptr;
  QPushButton* bTabelleLoeschen = nullptr;
  QPushButton* bGeheZuSignal = nullptr;
  QPushButton* bUStackAnzeigen = nullptr;
  QTimer* Timer1 = nullptr;

  // Every way of closing ends here: the dialog hides, the list is saved and the window learns the
  // "show new messages" setting.
  void done(int r) override;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;
  void showEvent(QShowEvent* ereignis) override;
  void hideEvent(QHideEvent* ereignis) override;

 private:
  friend class MeldungenModell;
  friend class MeldungsZelle;
  // The row the user works on; -1 when it holds no message.
  int GewaehlteZeile() const;
  void ZeilenAngefuegt(std::size_t vorher);
  void ZumEndeFolgen();
  void ErstenMesspunktLesen();

  Meldungsliste& liste_;
  MeldungenKontext k_;
  MeldungenModell* modell_ = nullptr;
  bool unterdrueckt_ = false;
  bool folgenAusstehend_ = false;
  bool hatErsten_ = false;
  std::uint32_t ersterSekunden_ = 0;
};

}  // namespace aufzeichnung
