#pragma once
// The manage-signals dialog (TDlgKurvenVerwalten): everything of one signal window besides the
// drawing. Its pages: the signal list, the ten events, the twelve condition programs, the trigger
// settings, the snapshot ranges and their evaluation, and free notes. It works on the window that
// opened it, reads the window's settings when it opens and writes them when it closes; a check
// that fails at the close keeps it open on the page concerned.
//
// The event, condition and trigger pages are those of TDlgTriggerSeiten, which this dialog hosts
// (it keeps their logic and hands them its page control); the snapshot pages are those of
// TDlgSnapShotSeiten.
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace signale {
class GraphClass;
class TMDI_GraphForm;
}  // namespace signale

namespace aufzeichnung {

class TDlgSnapShotSeiten;
class TDlgTriggerSeiten;

// The window's manage-signals command: refused with message 1101 while the window has no signal;
// otherwise the dialog runs modally (through plc::DialogModal) and the window's surface and
// label strip are repainted afterwards. True when the dialog was shown. With `snapShotName` (a
// double click on a snapshot marker) it opens on the snapshot evaluation page with that file.
bool KurvenVerwaltenZeigen(QWidget* owner, signale::TMDI_GraphForm& fenster, const std::string& snapShotName = {});

class TDlgKurvenVerwalten : public QDialog {
  Q_OBJECT
 public:
  // `snapShotName`: the snapshot the dialog is opened for (up to 100 characters; empty from the
  // window's command).
  TDlgKurvenVerwalten(QWidget* owner, signale::TMDI_GraphForm& fenster, const std::string& snapShotName = {});
  ~TDlgKurvenVerwalten() override;
  // The snapshot the dialog was opened for (empty from the window's command).
  const std::string& SnapShotName() const { return snapShotName_; }

  // The close sequence (Esc, bOk and the close box all run it): the event rows are checked, the
  // notes written, the trigger pages saved and the conditions analysed, the page remembered.
  // False keeps the dialog open on the page concerned.
  bool Schliessen();
  void done(int r) override;

  // ---- Frame
  void bHilfeClick();
  void Timer1Timer();
  // The pages' own widgets (trigger, condition and event pages).
  TDlgTriggerSeiten& Seiten() const { return *trigger_; }
  // The snapshot range and evaluation pages.
  TDlgSnapShotSeiten& SnapShotSeiten() const { return *snapShotSeiten_; }

  // ---- Signal page
  void SignalListeFuellen();
  void bNeuClick();
  void bEigenschaftenClick();
  void bLoeschenClick();
  void bNachObenVerschiebenClick();
  void bNachUntenVerschiebenClick();
  void bMehrfachBearbeitenClick();
  void cbAlleMarkierenClick();
  // A double click with the left button on a cell of the list (row of a signal, column).
  void sgDoppelKlick(int zeile, int spalte);
  // A text typed into column 1, 2 or 6 goes straight into the signal's symbol, unit or
  // description.
  void sgSetEditText(int zeile, int spalte);
  // The signal of a list row (null for none) and the rows of the selection, top first.
  signale::GraphClass* KurveInZeile(int zeile) const;
  std::vector<int> MarkierteZeilen() const;
  // Selects every signal row (the state "Select all" stands for).
  void AlleZeilenMarkieren();

  QTabWidget* PageControl1 = nullptr;
  QWidget* tsSignale = nullptr;
  QWidget* tsEvents = nullptr;
  QWidget* tsBedingung = nullptr;
  QWidget* tsTrigger = nullptr;
  QWidget* tsSnapShot = nullptr;
  QWidget* tsSnapShotAuswerten = nullptr;
  QWidget* tsNotizen = nullptr;
  QLabel* lAufzeichnungsModus = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bHilfe = nullptr;
  QTimer* Timer1 = nullptr;

  QTableWidget* sg = nullptr;
  QPushButton* bNeu = nullptr;
  QPushButton* bEigenschaften = nullptr;
  QPushButton* bLoeschen = nullptr;
  QPushButton* bNachObenVerschieben = nullptr;
  QPushButton* bNachUntenVerschieben = nullptr;
  QCheckBox* cbAlleMarkieren = nullptr;
  QPushButton* bMehrfachBearbeiten = nullptr;

  QPlainTextEdit* reDoku = nullptr;

 private:
  void FormCreate();
  void SignalSeiteErzeugen();
  void SeitenUebernehmen();
  void NotizSeiteErzeugen();
  void SnapShotSeitenErzeugen();
  void SnapShotBereicheSchliessen();
  void PageControl1Change();
  void ZeileFuellen(int zeile, signale::GraphClass& k);
  void Verschieben(int richtung);
  std::string CrvPfad() const;

  signale::TMDI_GraphForm& fenster_;
  std::string snapShotName_;
  bool aufzeichnung_ = false;
  TDlgTriggerSeiten* trigger_ = nullptr;
  TDlgSnapShotSeiten* snapShotSeiten_ = nullptr;
  QWidget* letzteSeite_ = nullptr;  // the page shown before the last change
  bool seitenWechselLaeuft_ = false;
  bool listeFuellen_ = false;  // set while the list is filled (no edits taken over)
  bool alleMarkierenLaeuft_ = false;  // set while "Select all" selects the rows
  int aktuelleZeile_ = 0;      // the list's current row at the last selection
};

}  // namespace aufzeichnung
