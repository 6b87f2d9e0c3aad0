#pragma once
// The manage dialog of the connections and the wizard that makes a new one.
#include <QDialog>

#include "Verbindungen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace plc {

// Edits entry `index`: its settings dialog, then the record is written to its file whatever the
// dialog's outcome; the simulator shows text 1477 instead.
void VerbindungBearbeiten(QWidget* owner, int index);

class TDlgVerbindungenVerwaltenForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgVerbindungenVerwaltenForm(QWidget* owner);

  void ListeAktualisieren();
  // The table index of the selected row; -1 when no connection row is selected.
  int GewaehlterIndex() const;
  void ZeileWaehlen(int index);

  void bNeueVerbindungClick();
  void bVerbindungBearbeitenClick();
  void bVerbindungLoeschenClick();
  void bUmbenennenClick();
  void bHilfeClick();

  QTableWidget* sg = nullptr;
  QLabel* lAnzahlVerbindungen = nullptr;
  QComboBox* cbVerbindungen = nullptr;  // hidden; VerbindungenInComboBox fills it
  QPushButton* bNeueVerbindung = nullptr;
  QPushButton* bVerbindungBearbeiten = nullptr;
  QPushButton* bVerbindungLoeschen = nullptr;
  QPushButton* bUmbenennen = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;
};

class TDlgEditVerbindung1Form : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgEditVerbindung1Form(QWidget* owner);

  void bWeiterClick();
  // The table index of the connection made, -1 when none was.
  int NeuerIndex() const { return neuerIndex_; }

  QLineEdit* eBezeichnung = nullptr;
  QComboBox* cb = nullptr;
  QPushButton* bWeiter = nullptr;
  QPushButton* bAbbuch = nullptr;

 private:
  int neuerIndex_ = -1;
};

}  // namespace plc
