#pragma once
// The symbol editor: one row per signal of a window with its listed name and its symbol, edited
// by hand or filled from a symbol file. Applying gives every signal the symbol of its row; the
// description files take it with the window's next save.
#include <QDialog>
#include <string>
#include <vector>

#include "Symbole.h"

class QGroupBox;
class QPushButton;
class QTableWidget;

namespace signale {

class TMDI_GraphForm;

class TDlgSymboleEditieren : public QDialog {
  Q_OBJECT
 public:
  TDlgSymboleEditieren(QWidget* owner, TMDI_GraphForm* fenster);

  void bUebernehmenClick();
  void bHilfeClick();
  void bSymboleImportierenClick();
  void bAlleSymboleLoeschenClick();
  // Fills the symbol column of the rows whose names the file names; false (grid unchanged)
  // when the file cannot be read.
  bool SymboleImportieren(const std::string& pfad);

  // The grid's rows as name and symbol.
  std::vector<SymbolZeile> Zeilen() const;

  QGroupBox* gb = nullptr;
  QTableWidget* sg = nullptr;
  QPushButton* bUebernehmen = nullptr;
  QPushButton* bAbbuch = nullptr;
  QPushButton* bHilfe = nullptr;
  QPushButton* bSymboleImportieren = nullptr;
  QPushButton* bAlleSymboleLoeschen = nullptr;

 private:
  void SymboleZeigen(const std::vector<SymbolZeile>& zeilen);

  TMDI_GraphForm* fenster_;
};

// The window's command: the editor modally over the main window (or the window itself without
// one), then a complete redraw with the signal titles.
void SymboleEditierenBefehl(TMDI_GraphForm& fenster);

}  // namespace signale
