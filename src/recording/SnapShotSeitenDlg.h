#pragma once
// The snapshot pages of the manage-signals dialog: the range page (the window's snapshot ranges,
// with the range dialog TDlgNeuerBereichf and the merging of touching ranges) and the evaluation
// page (the window's snapshot files by date and a list of variables shown with their values from
// the chosen file). The logic lives in SnapShot.h; these pages only show and edit it.
#include <QDialog>
#include <QObject>
#include <string>
#include <vector>

#include "SnapShot.h"

class QComboBox;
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
  TDlgSnapShotSeiten(QWidget* bereichSeite, QWidget* auswertSeite, std::string ordner, std::string bereichsDatei,
                     const std::string& snapShotName, bool gesperrt);
  // At the close: the range table (unless it is locked) and the variable list are saved.
  void Schliessen();

  // ---- Range page
  void SnapShotBereicheAnzeigen();
  void bBereichNeuClick();
  void bBereichBearbeitenClick();
  void bBereichLoeschenClick();
  void bTabelleLoeschenClick();
  void bSpeichernClick();
  bool Geaendert() const { return geaendert_; }

  // ---- Evaluation page
  void cbDatumChange();
  bool SnapShotDateiLaden(std::size_t index);
  void VariablenAuswerten();
  void sgVarsSnapShotGeaendert(int zeile, int spalte);

  QTableWidget* sgSnapShotBereiche = nullptr;
  QPushButton* bBereichNeu = nullptr;
  QPushButton* bBereichBearbeiten = nullptr;
  QPushButton* bBereichLoeschen = nullptr;
  QPushButton* bTabelleLoeschen = nullptr;
  QPushButton* bSpeichern = nullptr;
  QLabel* lSnapShotTabGeaendert = nullptr;
  QLabel* lAnzahlBytesGesamt = nullptr;

  QComboBox* cbDatum = nullptr;
  QTableWidget* sgSnapShotFileListe = nullptr;
  QTableWidget* sgVarsSnapShot = nullptr;
  QLabel* lSnapshots = nullptr;
  QLabel* lKeineSnapShotAufzeichnungVorhanden = nullptr;
  QWidget* gbSnapAuswerten1 = nullptr;
  QWidget* gbSnapAuswerten2 = nullptr;

 private:
  void TabelleGeaendert(bool g);
  void VariablenZeigen(const std::vector<SnapShotVariable>& zeilen);
  std::vector<SnapShotVariable> Variablen() const;
  void DateiZeileGewaehlt(int zeile);

  std::string ordner_;
  std::string bereichsDatei_;
  bool gesperrt_ = false;
  bool geaendert_ = false;
  bool fuellen_ = false;  // while the pages fill their lists themselves
  std::vector<std::string> dateien_;
  std::vector<SnapShotZeile> zeilen_;
  std::vector<std::uint8_t> snapShot_;
};

}  // namespace aufzeichnung
