#pragma once
// The project dialog: lists the projects of the storage folder, creates, opens, deletes and marks
// them, edits their comments and changes the storage folder.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "ProjektArchiv.h"
#include "Projekte.h"

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace core {

// What the dialog needs of the main window.
struct ProjektDialogPartner {
  std::function<std::string()> ablageOrdner;
  std::function<void(const std::string&)> ablageOrdnerSetzen;
  std::function<std::string()> offeneProjektDatei;
  std::function<bool(const std::string&)> oeffnen;
  // Writes the settings and description files of the open project's windows as closing them
  // would, without closing them (before the open project is packed into an archive). May be null.
  std::function<void()> offeneFensterSpeichern;
  // The free bytes of a drive as loading an archive checks them; empty: the file system's figure.
  // Called on the worker thread that unpacks.
  FreierPlatzFunktion freierPlatz;
};

class TDlgProjektOeffnenForm : public QDialog {
  Q_OBJECT
 public:
  TDlgProjektOeffnenForm(QWidget* owner, ProjektDialogPartner partner, bool neuesProjekt);

  // Fills the list from the storage folder and selects the row of `auswahl` (case ignored), else
  // the first row.
  void ProjektListeFuellen(const std::string& auswahl = {});
  const std::vector<ProjektEintrag>& Liste() const { return liste_; }

  void bNeuesProjektClick();
  void bLoeschenClick();
  void bOeffnenClick();
  void bPrjAblagepfadAendernClick();
  void Kennzeichnen(bool neu);
  // Project archives: pack the selected project, unpack one into the storage folder.
  void bZIPSpeichernClick();
  void bZIPLadenClick();

  QTableWidget* sg = nullptr;
  QComboBox* cbSortierung = nullptr;
  QLabel* PanelKeineProjekteMeldung = nullptr;
  QProgressBar* pbArchiv = nullptr;  // how far packing or unpacking an archive is
  QLabel* lInhaltProjektAblagePfad = nullptr;
  QPushButton* bNeuesProjekt = nullptr;
  QPushButton* bLoeschen = nullptr;
  QPushButton* bOeffnen = nullptr;
  QPushButton* bHilfe = nullptr;
  QPushButton* bSchliessen = nullptr;
  QPushButton* bPrjAblagepfadAendern = nullptr;
  QPushButton* bZIPLaden = nullptr;
  QPushButton* bZIPSpeichern = nullptr;
  QMenu* popup = nullptr;

 protected:
  void showEvent(QShowEvent* ereignis) override;
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  std::string AusgewaehlteDatei() const;
  // The archive file dialog; "" when cancelled.
  std::string ArchivDateiWaehlen(bool speichern);
  // Shows a busy text in the panel of the empty list with the progress bar, and puts the panel
  // back afterwards.
  void ArbeitsMeldung(int textNr);
  void ArbeitsMeldungEnde();
  // Moves the progress bar from the thread that packs or unpacks, once per percent.
  ArchivFortschritt FortschrittAnzeige();
  QString panelAlterText_;
  ProjektDialogPartner partner_;
  bool neuesProjekt_ = false;
  bool erstesZeigen_ = true;
  bool fuellen_ = false;
  std::vector<ProjektEintrag> liste_;
};

// The sort mode stored in [INIT] SortierungPrjOeffnen; 1 when the key is missing.
int ProjektSortierungLesen();

}  // namespace core
