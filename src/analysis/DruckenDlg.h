#pragma once
// The print dialog of a signal window (signals, range, options, footer, margins, bands and logo),
// the print preview with its own drawing of one page at a time, and the print run with progress
// and Esc.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DruckenGui.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QTimer;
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
// Takes each printed signal's minimum and maximum from its description file into its title and,
// when it scales automatically, its scale. Where the file holds none (and the signal is no BOOL
// signal) they are worked out from the whole value file on a thread of its own, with text 1822 and
// the operand in the main window's message field and the hourglass on, and written to the file.
// A signal whose file cannot be read, or whose scan Esc stopped, keeps the window's figures.
// `status` shows the message field's text (empty: the main window's field).
void DruckMinMaxHolen(QWidget* owner, std::vector<DruckKurve>& kurven,
                      const std::function<void(const std::string&)>& status = {});
// Footer values of the window (date and time of now).
FussWerte FussWerteAusFenster(signale::TMDI_GraphForm& fenster);

// The program's printer: the printer or output file chosen in the printer setup stays chosen for
// the rest of the program run, for every print dialog. Lives as long as the application object.
QPrinter& ProgrammDrucker();

// Where `drucker` prints to: the output file when it writes a PDF file, else the printer's name;
// empty when it has neither.
QString DruckZiel(const QPrinter& drucker);

// The print run: the layout on `drucker`, then every page, both beside the GUI thread with the
// hourglass; a run of more than one page shows a progress window. Esc held ends it after the
// current page. The pages printed; -1 when the first signal's file could not be read, or, each
// with its error message, when there is no printer or file, the printer could not start, or the
// PDF file was not written to its end.
int DruckLaufen(QWidget* owner, DruckDokument& dok, QPrinter& drucker);

class TDlgDruckVorschau : public QDialog {
  Q_OBJECT
 public:
  // `dok` holds the printer's geometry and milliseconds per pixel (GeometrieVonDrucker): the
  // preview cuts the pages the printout has and shows each one scaled down onto its surface.
  // `hochformat`: the printer's orientation. The layout is made beside the GUI thread once the
  // preview is shown, with the progress in the tool bar.
  TDlgDruckVorschau(QWidget* owner, DruckDokument& dok, bool hochformat, bool* druckGewuenscht);
  ~TDlgDruckVorschau() override;

  // The document shown, with its page table once the layout is made.
  const DruckDokument& Dokument() const { return dok_; }

  int AktuelleSeite() const { return seite_; }
  // The layout is made and the pages can be shown.
  bool LayoutFertig() const { return layoutFertig_; }
  // The current page has been drawn (its records are read beside the GUI thread; until they
  // are, the preview shows the empty page with the hourglass on).
  bool SeiteBereit() const { return bildSeite_ == seite_; }
  void ToolButtonPriorPageClick();
  void ToolButtonNextPageClick();
  void ToolButtonDruckenClick();
  QToolButton* ToolButtonPriorPage = nullptr;
  QToolButton* ToolButtonNextPage = nullptr;
  QToolButton* ToolButtonDrucken = nullptr;
  QToolButton* ToolButtonBeenden = nullptr;
  QLabel* PanelSeitenInfo = nullptr;
  QProgressBar* Fortschritt = nullptr;
  QWidget* gb = nullptr;
  QWidget* PaintBox = nullptr;

  // Draws the preview's page into `p`: white, the printable area light grey, inside the margins
  // white, and the current page once the layout is made.
  void SeiteMalen(QPainter& p);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void VorschauSkalieren();
  void LayoutStarten();
  void LayoutPruefen();
  void SeitenInfoAnzeigen();
  // Draws the current page into an image on a thread of its own, unless it is drawn or one is
  // being drawn already (the finished one then asks again for the page shown by then).
  void SeiteAnfordern();
  void SeitePruefen();
  void SanduhrSetzen(bool an);
  DruckDokument& dok_;
  bool* druckGewuenscht_;
  int seite_ = 0;
  bool ersteMalung_ = true;
  bool skaliert_ = false;
  bool layoutFertig_ = false;
  bool sanduhr_ = false;
  DruckGeometrie druckerGeo_;
  DruckGeometrie vorschauGeo_;  // the printer's rectangles scaled onto the surface
  double skala_ = 0;  // preview pixels per printer pixel (0 until the surface has its size)
  bool hochformat_ = true;
  std::thread arbeiter_;
  std::atomic<bool> halt_{false};
  std::atomic<bool> fertig_{false};
  std::atomic<bool> lesefehler_{false};  // the layout ended without being stopped: a read failed
  std::atomic<int> prozent_{0};
  QTimer* takt_ = nullptr;
  // One page at a time: the worker draws page seiteInArbeit_ into arbeitsBild_ and then sets
  // seiteFertig_; the GUI thread takes the image after joining it.
  std::thread seitenArbeiter_;
  std::atomic<bool> seiteFertig_{false};
  int seiteInArbeit_ = -1;
  QImage arbeitsBild_;
  QImage seitenBild_;
  int bildSeite_ = -1;
  std::uint32_t blockEnde_ = 0;  // the end of the loaded block, taken when the layout is done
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
  QDateEdit *DateTimePickerVon = nullptr, *DateTimePickerBis = nullptr;
  QLineEdit *eUhrzeitVon = nullptr, *eUhrzeitBis = nullptr;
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
  QPrinter* drucker_ = nullptr;
};

// The window's print command: refused with text 1101 without samples, else the dialog.
void DruckDialogZeigen(signale::TMDI_GraphForm& fenster);

}  // namespace analyse
