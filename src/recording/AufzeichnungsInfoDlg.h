#pragma once
// The recording information window (TDlgAufzeichnungsStatus): a small window that stays on top
// while a recording runs and tells whether values are being stored, how the recording starts and
// ends, and the date and time. The main window creates it when a recording starts, shows it
// again at the next start, and frees it when the recording stops; the recording window's timer
// refreshes it. Closing it (bOk or the close box) only hides it.
#include <QDialog>

#include "AufzeichnungsInfo.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace aufzeichnung {

class TDlgAufzeichnungsStatus : public QDialog {
  Q_OBJECT
 public:
  // Centred on `owner` (the recording signal window).
  explicit TDlgAufzeichnungsStatus(QWidget* owner);

  // One refresh of the labels from the window timer. When values are being stored and
  // `verbergenAnfrage` is set (the recording start's request to hide this window), the request is
  // cleared and the window hidden.
  void Aktualisieren(const AufzeichnungsInfoStand& s, bool* verbergenAnfrage = nullptr);
  // The texts themselves (what Aktualisieren shows).
  void Anzeigen(const AufzeichnungsInfoTexte& t);

  void bOkClick();

  QGroupBox* gb = nullptr;
  QLabel* LabelStatusAufzeichnung = nullptr;
  QLabel* lStatusAufzeichnung = nullptr;
  QLabel* lAufzeichnungsStart = nullptr;
  QLabel* lAufzeichnungsStartInfo = nullptr;
  QLabel* lAufzeichnungsStop = nullptr;
  QLabel* lAufzeichnungsStopInfo = nullptr;
  QLabel* lDatumUhrzeit = nullptr;
  QPushButton* bOk = nullptr;
};

}  // namespace aufzeichnung
