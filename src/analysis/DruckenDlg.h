#pragma once
// The print dialog of a signal window (signals, range, options, footer, margins, bands and logo),
// the print preview with its own drawing of one page at a time, and the print run with progress
// and Esc.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

#include "DruckenGui.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace signale {
class TMDI_GraphForm;
}

namespace analyse {

// The printed signals of `fenster` for the selected rows (window order), with their background
// signals where the window has one in the same band.
std::vector<DruckKurve> DruckKurvenAusFenster(signale::TMDI_GraphForm& fenster, const std::vector<int>& zeilen);
// Footer values of the window (date and time of now).
FussWerte FussWerteAusFenster(signale::TMDI_GraphForm& fenster);

// The print run: layout on `drucker` and every page, beside the GUI thread with a progress
// window for more than one page; Esc ends it after the current page. The pages printed; -1 when
// the printer could not start.
int DruckLaufen(QWidget* owner, DruckDokument& dok, QPrinter& drucker);

class TDlgDruckVorschau : public QDialog {
  Q_OBJECT
 public:
  // `fensterMs`: the window's milliseconds per pixel, at which the preview cuts its pages.
  TDlgDruckVorschau(QWidget* owner, DruckDokument& dok, double fensterMs, bool* druckGewuenscht);

  int AktuelleSeite() const { return seite_; }
  void ToolButtonPriorPageClick();
  void ToolButtonNextPageClick();
  void ToolButtonDruckenClick();
  QToolButton* ToolButtonPriorPage = nullptr;
  QToolButton* ToolButtonNextPage = nullptr;
  QToolButton* ToolButtonDrucken = nullptr;
  QToolButton* ToolButtonBeenden = nullptr;
  QLabel* PanelSeitenInfo = nullptr;
  QWidget* PaintBox = nullptr;

  // Draws the current page into `p` on a surface of `breite` x `hoehe` pixels.
  void SeiteMalen(QPainter& p, int breite, int hoehe);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SeitenInfoAnzeigen();
  DruckDokument& dok_;
  bool* druckGewuenscht_;
  int seite_ = 0;
  bool layoutFertig_ = false;
  DruckGeometrie druckerGeo_;
  double vorschauMs_ = 1.0;
};

class TDlgDruckenForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgDruckenForm(signale::TMDI_GraphForm& fenster);
  ~TDlgDruckenForm() override;

  // The print range of the current choice (ms since the first sample; 0 = beginning / end).
  void DruckbereichBerechnen(std::uint32_t* von, std::uint32_t* bis) const;
  void EinstellungenUebernehmen();
  void bDruckenClick();
  void bVorschauClick();
  void bSchliessenClick();
  // Where the printout goes (tests print to a PDF file).
  QPrinter& Drucker() { return *drucker_; }

  QTabWidget* Seiten = nullptr;
  QListWidget* lbSignale = nullptr;
  QCheckBox* cbAlle = nullptr;
  QRadioButton *rbAlles = nullptr, *rbAktuelleAnsicht = nullptr, *rbAbCursor = nullptr,
               *rbZwischenCursorUndDifCursor = nullptr, *rbManuelleZeitangabe = nullptr;
  QDateTimeEdit *eVon = nullptr, *eBis = nullptr;
  QCheckBox *cbBeschriftungenDrucken = nullptr, *cbMesspunktDrucken = nullptr, *cbFarbdruck = nullptr,
            *cbRasterDrucken = nullptr, *cbLogoDrucken = nullptr;
  QComboBox *cbLinienStaerke = nullptr, *cbAnzahlFussZeilen = nullptr, *cbHoeheBitSignale = nullptr,
            *cbHoeheDigSignale = nullptr, *cbAbstandZwischenSignalen = nullptr, *cbLogoPosition = nullptr;
  QPlainTextEdit *FussLinks = nullptr, *FussMitte = nullptr, *FussRechts = nullptr;
  QPushButton* lRasterFarbe = nullptr;
  QLabel *lHinweisLinks = nullptr, *lHinweisMitte = nullptr, *lHinweisRechts = nullptr, *lAktuellerDrucker = nullptr;
  QLineEdit *eRandOben = nullptr, *eRandUnten = nullptr, *eRandLinks = nullptr, *eRandRechts = nullptr;
  QPushButton *bDrucken = nullptr, *bVorschau = nullptr, *bSchliessen = nullptr;

 private:
  void HinweiseAnzeigen();
  std::unique_ptr<DruckDokument> Dokument(std::uint32_t von, std::uint32_t bis);
  std::vector<int> Ausgewaehlt() const;

  QPointer<signale::TMDI_GraphForm> fenster_;
  std::unique_ptr<QPrinter> drucker_;
};

// The window's print command: refused with text 1101 without samples, else the dialog.
void DruckDialogZeigen(signale::TMDI_GraphForm& fenster);

}  // namespace analyse
