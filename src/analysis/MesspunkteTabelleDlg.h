#pragma once
// The measured-point table of one signal (TDlgMesspunkteTabelleForm): a stretch of its recorded
// records with date, durations, value and file position; a value search; the go-to of a row.
// The grid is a view on a model that formats only the rows it shows.
#include <QAbstractTableModel>
#include <QDialog>
#include <string>

#include "MesspunkteTabelle.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace signale {
class GraphClass;
}

namespace analyse {

class MesspunkteModell : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  MesspunkteTabelle& Tabelle() { return tabelle_; }
  const MesspunkteTabelle& Tabelle() const { return tabelle_; }
  // Call around a new load of the table.
  void NeuBeginnen() { beginResetModel(); }
  void NeuEnden() { endResetModel(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  MesspunkteTabelle tabelle_;
};

class TDlgMesspunkteTabelleForm : public QDialog {
  Q_OBJECT
 public:
  TDlgMesspunkteTabelleForm(QWidget* owner, signale::GraphClass& kurve);
  // The table of the value file `graPfad` whose values show as `wertTyp` (TabellenWertTyp).
  TDlgMesspunkteTabelleForm(QWidget* owner, std::string graPfad, int wertTyp);

  void bAktualisierenClick();
  void bGeheZuMesspunktClick();
  void bSuchenClick();

  QLabel* lAbMesspunkt = nullptr;
  QLineEdit* eAbMesspunkt = nullptr;
  QLabel* lAnzMesspunkte = nullptr;
  QLineEdit* eAnzMesspunkte = nullptr;
  QPushButton* bAktualisieren = nullptr;
  QPushButton* bGeheZuMesspunkt = nullptr;
  QLineEdit* eSuchWert = nullptr;
  QPushButton* bSuchen = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bHilfe = nullptr;
  QTableView* sg = nullptr;
  MesspunkteModell* Modell() const { return modell_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Taken from the signal when the table opens: the signal's window may close while it is open.
  std::string pfad_;
  int wertTyp_ = 0;
  MesspunkteModell* modell_ = nullptr;
};

// The properties dialog's button: the table of `kurve`, modal.
void MesspunkteTabelleZeigen(QWidget* owner, signale::GraphClass& kurve);

}  // namespace analyse
