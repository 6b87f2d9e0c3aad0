#pragma once
// The trigger, condition and event pages of the manage-signals dialog: start and stop of the
// recording, the condition editor for FC1..FC12, and the ten event rows. The manage-signals dialog
// shows them as tabs of its page control; this object keeps their logic and is never shown itself.
// The settings are read from the window's Kurvenfenster.crv when the manage-signals dialog opens
// and written when it closes; a check that fails keeps that dialog open on the page concerned.
#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

#include "TriggerEinstellungen.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace signale {
class FensterDaten;
}

namespace aufzeichnung {

// Asks `darfWechseln` (with the index of the page asked for, -1 when a key asks for the next or
// previous one) before a click on a tab, the tab bar's keys, its wheel or Ctrl+Tab/Ctrl+PgUp/PgDn
// change the page of `seiten`; false keeps the page, so that the other page is never shown. The
// check may show a box. Changes made by the program itself are not asked about.
void SeitenWechselVorherPruefen(QTabWidget* seiten, std::function<bool(int neu)> darfWechseln);

class TDlgTriggerSeiten : public QDialog {
  Q_OBJECT
 public:
  // `daten`: the window's signals (the analysis checks what the conditions write against them)
  // and folder.
  TDlgTriggerSeiten(QWidget* owner, signale::FensterDaten& daten);

  void FormCreate();
  // The close sequence (every way of closing runs it): checks, writing, reloading and the
  // analysis. False keeps the dialog open on the page concerned.
  bool Schliessen();
  void done(int r) override;

  // ---- Trigger page
  int StartArtLesen() const;
  int StopArtLesen() const;
  void StartArtAnzeigen();
  void StopArtAnzeigen();
  void rbUhrzeitStartenClick();
  void rbStopDurchUhrzeitClick();
  void bAktuelleUhrzeitClick();
  void bAktuelleUhrzeitStopClick();

  // ---- Condition page
  std::string BedingungsName(int index) const;
  void BedingungLaden(int index);
  void BedingungSpeichern(int index);
  void BedingungsHinweisAnzeigen();
  void lbBedingungenChange();
  // Shows the editor's caret position as "X=column, Y=line".
  void CursorPosAnzeigen();
  void bAWL_LoeschenClick();
  void SyntaxGewaehlt();
  // The Enter key's check of the caret's line.
  void ZeilePruefen();

  // ---- Event page
  void EreignisZeilenErzeugen();
  void EreignisTypGeaendert(int zeile);
  void EreignisTextGeaendert(int zeile);
  bool EreignisEingabenPruefen();
  // The snapshot comment the event row (index 0..11) holds for the snapshot type, also while the
  // row shows another type; empty for an index out of range.
  std::string SnapShotKommentar(int zeile) const;

  const TriggerEinstellungen& Einstellungen() const { return einstellungen_; }

  QTabWidget* seiten = nullptr;
  QWidget* tsTrigger = nullptr;
  QWidget* tsBedingung = nullptr;
  QWidget* tsEvents = nullptr;

  QRadioButton* rbSofortStarten = nullptr;
  QRadioButton* rbUhrzeitStarten = nullptr;
  QLineEdit* eDatum = nullptr;
  QLineEdit* eUhrzeit = nullptr;
  QLabel* lDatum = nullptr;
  QLabel* lDatumBeschreibung = nullptr;
  QLabel* lUhrzeit = nullptr;
  QLabel* lUhrzeitBeschreibung = nullptr;
  QPushButton* bAktuelleUhrzeit = nullptr;
  QCheckBox* cbAWLAufzeichnungstriggerAktivieren = nullptr;
  QRadioButton* rbStopDurchUhrzeit = nullptr;
  QRadioButton* rbStopDurchManuell = nullptr;
  QLineEdit* eDatumStop = nullptr;
  QLineEdit* eUhrzeitStop = nullptr;
  QLabel* lDatumStop = nullptr;
  QLabel* lDatumBeschreibungStop = nullptr;
  QLabel* lUhrzeitStop = nullptr;
  QLabel* lUhrzeitBeschreibungStop = nullptr;
  QPushButton* bAktuelleUhrzeitStop = nullptr;
  QComboBox* cbBedingungStop = nullptr;
  QLineEdit* eZeitOfs = nullptr;
  QComboBox* cbSekMinStunden = nullptr;

  QListWidget* lbBedingungen = nullptr;
  QPlainTextEdit* reAWL = nullptr;
  QPushButton* bAWL_Loeschen = nullptr;
  QRadioButton* rbDeutscheSyntax = nullptr;
  QRadioButton* rbEnglischeSyntax = nullptr;
  QLabel* LabelHinweisAWLTrigger = nullptr;
  QLabel* lCursorPos = nullptr;

  struct EreignisZeile {
    QLabel* nummer = nullptr;
    QComboBox* typ = nullptr;
    QComboBox* bedingung = nullptr;
    QLineEdit* text = nullptr;
    QWidget* zeile = nullptr;
  };
  std::array<EreignisZeile, kEreignisZeilen> ereignisse{};

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::string Ordner() const;
  std::string CrvPfad() const;
  void TriggerSeiteErzeugen();
  void BedingungsSeiteErzeugen();
  void EreignisSeiteErzeugen();

  signale::FensterDaten& daten_;
  bool aufzeichnung_ = false;
  TriggerEinstellungen einstellungen_;
  int editorIndex_ = -1;  // the condition in the editor
  QWidget* letzteSeite_ = nullptr;  // the page shown before the last change
  bool verlassenGeprueft_ = false;  // set while a failed check brings the events page back
  // Per type (message, SMS, snapshot) the text each row had for it.
  std::array<std::array<std::string, kEreignisZeilen>, 3> typTexte_{};
};

}  // namespace aufzeichnung
