#pragma once
// The expert settings of the cycle-exact recordings (search starts for free block numbers, ring and
// data block sizes, memory reserve, ring and data block counts, compression), the continuous
// recording's roll-over time, the life byte, and for scan-exact recording the read protocol. Its
// checks are ZyklusgenauExperten.h.
#include <QDialog>
#include <cstdint>

#include "Kurvenfenster.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace aufzeichnung {

class TDlgZyklusgenauExpertenEinstellungenForm : public QDialog {
  Q_OBJECT
 public:
  // `e`: the window's settings, changed by OK.
  TDlgZyklusgenauExpertenEinstellungenForm(QWidget* owner, bool s71200, std::uint32_t modus,
                                           signale::KurvenfensterEinstellungen& e);

  QLineEdit *eFCNr, *eDBNr, *eRingspeicherGroesse, *eRestspeicher, *eAnzahlRingspeicher, *eUhrzeit, *eLiveMerkerByte;
  QLabel *lFCBausteinnummer, *lDBBausteinnummer, *lDefaultRingspeicherGroesse, *lRestspeicher, *lAnzahlRingspeicherDBs,
      *lAnzahlRingSpeicherOffline, *lUhrzeit;
  QComboBox* cbAnzahlRingspeicherDBs;
  QCheckBox *cbKomprimieren, *cbDaueraufzeichnung, *cbLiveMerkerByteAktiv;
  QRadioButton *rbAbtastgenauOPProtokoll, *rbAbtastgenauPGProtokoll;
  QPushButton *bOk, *bSchliessen, *bHilfe;

  void bOkClick();
  void bHilfeClick();

 private:
  std::uint32_t modus_;
  signale::KurvenfensterEinstellungen& e_;
};

}  // namespace aufzeichnung
