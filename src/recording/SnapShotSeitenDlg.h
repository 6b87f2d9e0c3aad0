#pragma once
// The snapshot pages of the manage-signals dialog: the range page (the window's snapshot ranges,
// with the range dialog TDlgNeuerBereichf and the merging of touching ranges) and the evaluation
// page (the window's snapshot files by date and a list of variables shown with their values from
// the chosen file). The logic lives in SnapShot.h; these pages only show and edit it.
#include <QDialog>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SnapShot.h"

class QComboBox;
class QEvent;
class QPoint;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace aufzeichnung {

// The range dialog: edits one record of the range table in place (only on a valid OK).
class TDlgNeuerBereichf : public QDialog {
  Q_OBJECT
 public:
  TDlgNeuerBereichf(QWidget* owner, SnapShotBereich& bereich);
  void accept() override;
  void Anzeigen();  // the range text of the current entries

  QComboBox* cb = nullptr;
  QLineEdit* eStartAdr = nullptr;
  QLineEdit* eAnzBytes = nullptr;
  QLineEdit* eDBNr = nullptr;
  QLabel* lDBNr = nullptr;
  QLineEdit* eBemerkung = nullptr;
  QLabel* lEingestellterBereich = nullptr;

 private:
  SnapShotBereich& bereich_;
};

class TDlgSnapShotSeiten : public QObject {
  Q_OBJECT
 public:
  // Builds the pages into `bereichSeite` and `auswertSeite`. `ordner` is the window folder,
  // `bereichsDatei` the window's range file, `snapShotName` a single snapshot to show (empty: all
  // of the window), `gesperrt` while the window records (the range table cannot change then).
  // `kommentar` gives the snapshot comment of an event row (by its index), shown with each file
  // that row's event took.
  TDlgSnapShotSeiten(QWidget* bereichSeite, QWidget* auswertSeite, std::string ordner,
                     std::string bereichsDatei, const std::string& snapShotName, bool gesperrt,
                     std::function<std::string(int ereignis)> kommentar = {});
  // At the close: the range table (unless it is locked) and the variable list are saved.
  void Schliessen();

  // ---- Range page
  void SnapShotBereicheAnzeigen();
  void bBereichNeuClick();
  void bBereichBearbeitenClick();
  void bBereichLoeschenClick();
  void bTabelleLoeschenClick();
  void bSpeichernClick();
  void bBereichLadenClick();           // question 1832 when changed, then a file dialog
  void bBereichSpeichernUnterClick();  // a file dialog
  // A chosen ".SnapShot" file loaded into the table or saved from it; either becomes the window's
  // range file (BereichsDatei()) when it worked.
  bool BereichsDateiLaden(const std::string& pfad);
  bool BereichsDateiSpeichernUnter(const std::string& pfad);
  const std::string& BereichsDatei() const { return bereichsDatei_; }
  // A length or comment typed into the range list.
  void sgSnapShotBereicheSetEditText(int zeile, int spalte);
  bool Geaendert() const { return geaendert_; }
  // The table holds ranges that are not saved yet (the cases in which leaving the page or closing
  // the dialog asks first).
  bool UngespeicherteBereiche() const;

  // ---- Evaluation page
  void cbDatumChange();
  bool SnapShotDateiLaden(std::size_t index);
  void VariablenAuswerten();
  void sgVarsSnapShotGeaendert(int zeile, int spalte);
  // The format of the current row's operand: shown at once for a bit or byte, otherwise the
  // labels of the fitting formats; FormatTaste takes 1/W, 2/I, 3, 4, 5/F.
  void FormatSpalteGewaehlt(int zeile);
  bool FormatTaste(int taste);
  void FormatSetzen(int zeile, const std::string& format);
  std::vector<std::string> PassendeFormate(int zeile) const;
  // The variable list's edits (popup and keys).
  void ZeileLoeschen();
  void LeereZeileEinfuegen(bool danach);
  void ZeileKopieren();
  void ZelleEinfuegen();
  void ZeileEinfuegen();
  void ZelleLoeschen();
  // The window goes to the time of the file list's row; false (text 1371) before the recording.
  bool GeheZuSnapshot(int zeile);
  // Moves the window to the stamp and closes the dialog; false when the stamp lies before the
  // window's first sample. Set by the dialog.
  std::function<bool(std::uint32_t sekunden)> geheZu;

  QTableWidget* sgSnapShotBereiche = nullptr;
  QPushButton* bBereichNeu = nullptr;
  QPushButton* bBereichBearbeiten = nullptr;
  QPushButton* bBereichLoeschen = nullptr;
  QPushButton* bTabelleLoeschen = nullptr;
  QPushButton* bSpeichern = nullptr;
  QPushButton* bBereichLaden = nullptr;
  QPushButton* bBereichSpeichernUnter = nullptr;
  QLabel* lSnapShotTabGeaendert = nullptr;
  QLabel* lAnzahlBytesGesamt = nullptr;

  QComboBox* cbDatum = nullptr;
  QTableWidget* sgSnapShotFileListe = nullptr;
  QTableWidget* sgVarsSnapShot = nullptr;
  QLabel* lSnapshots = nullptr;
  QLabel* lKeineSnapShotAufzeichnungVorhanden = nullptr;
  QWidget* gbSnapAuswerten1 = nullptr;
  QWidget* gbSnapAuswerten2 = nullptr;
  QLabel* lWORD = nullptr;
  QLabel* lINT = nullptr;
  QLabel* lDINT = nullptr;
  QLabel* lDWORD = nullptr;
  QLabel* lFLOAT = nullptr;
  // Set (true) on an operand cell of the variable list whose text does not parse; such cells
  // are drawn on red.
  static constexpr int kUngueltigRolle = Qt::UserRole + 7;
  // The operand a cell of column 0 showed before it was edited.
  static constexpr int kVorherRolle = Qt::UserRole + 8;

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  void TabelleGeaendert(bool g);
  void VariablenZeigen(const std::vector<SnapShotVariable>& zeilen);
  std::vector<SnapShotVariable> Variablen() const;
  void DateiZeileGewaehlt(int zeile);
  void FormatLabelsZeigen(const std::vector<std::string>& formate);
  void VarsPopup(const QPoint& wo);
  void Zeigen(std::vector<SnapShotVariable> v, int zeile, int spalte);

  std::string ordner_;
  std::string bereichsDatei_;
  bool gesperrt_ = false;
  bool geaendert_ = false;
  bool fuellen_ = false;  // while the pages fill their lists themselves
  std::vector<std::string> dateien_;
  std::vector<SnapShotZeile> zeilen_;
  std::function<std::string(int ereignis)> kommentar_;
  std::vector<std::uint8_t> snapShot_;
};

}  // namespace aufzeichnung
