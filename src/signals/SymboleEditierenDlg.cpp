#include "SymboleEditierenDlg.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "DialogTeileWidget.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace signale {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }

constexpr int kSpalteName = 0;
constexpr int kSpalteSymbol = 1;

}  // namespace

TDlgSymboleEditieren::TDlgSymboleEditieren(QWidget* owner, TMDI_GraphForm* fenster)
    : QDialog(owner), fenster_(fenster) {
  setObjectName("DlgSymboleEditieren");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowTitle(T(1057));

  gb = new QGroupBox(this);
  gb->setObjectName("gb");
  sg = new QTableWidget(0, 2, gb);
  sg->setObjectName("sg");
  sg->setHorizontalHeaderLabels({T(1256), T(1257)});
  sg->setColumnWidth(kSpalteName, 100);
  sg->setColumnWidth(kSpalteSymbol, 300);
  sg->verticalHeader()->hide();
  sg->verticalHeader()->setDefaultSectionSize(22);
  sg->setEditTriggers(QAbstractItemView::AllEditTriggers);
  auto* innen = new QVBoxLayout(gb);
  innen->addWidget(sg);

  bUebernehmen = DialogKnopf(this, 1464, "bUebernehmen");
  bAbbuch = DialogKnopf(this, 1214, "bAbbuch");
  bHilfe = DialogKnopf(this, 1215, "bHilfe");
  bSymboleImportieren = DialogKnopf(this, 1465, "bSymboleImportieren");
  bAlleSymboleLoeschen = DialogKnopf(this, 1466, "bAlleSymboleLoeschen");
  // Enter in a cell ends the edit; it presses no button.
  for (QPushButton* knopf : findChildren<QPushButton*>()) knopf->setAutoDefault(false);

  auto* knoepfe = new QHBoxLayout;
  knoepfe->addWidget(bSymboleImportieren);
  knoepfe->addWidget(bAlleSymboleLoeschen);
  knoepfe->addLayout(KnopfReihe({bUebernehmen, bAbbuch, bHilfe}), 1);
  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(gb, 1);
  aussen->addLayout(knoepfe);
  resize(470, 420);

  connect(bUebernehmen, &QPushButton::clicked, this, [this] { bUebernehmenClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(bSymboleImportieren, &QPushButton::clicked, this, [this] { bSymboleImportierenClick(); });
  connect(bAlleSymboleLoeschen, &QPushButton::clicked, this, [this] { bAlleSymboleLoeschenClick(); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f1, &QShortcut::activated, this, [this] { bHilfeClick(); });

  // One row per signal; the names are not edited here.
  std::vector<SymbolZeile> zeilen;
  if (fenster_) {
    const FensterDaten& d = fenster_->Logik().Daten();
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
      const GraphClass& k = *d.Kurve(i);
      zeilen.push_back({KurvenListenName(k), k.Symbol});
    }
  }
  sg->setRowCount(static_cast<int>(zeilen.size()));
  for (int z = 0; z < sg->rowCount(); ++z) {
    auto* name = new QTableWidgetItem;
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sg->setItem(z, kSpalteName, name);
    sg->setItem(z, kSpalteSymbol, new QTableWidgetItem);
  }
  SymboleZeigen(zeilen);
}

std::vector<SymbolZeile> TDlgSymboleEditieren::Zeilen() const {
  std::vector<SymbolZeile> zeilen;
  for (int z = 0; z < sg->rowCount(); ++z) {
    zeilen.push_back(
        {sg->item(z, kSpalteName)->text().toStdString(), sg->item(z, kSpalteSymbol)->text().toStdString()});
  }
  return zeilen;
}

void TDlgSymboleEditieren::SymboleZeigen(const std::vector<SymbolZeile>& zeilen) {
  for (int z = 0; z < sg->rowCount() && z < static_cast<int>(zeilen.size()); ++z) {
    sg->item(z, kSpalteName)->setText(Q(zeilen[static_cast<std::size_t>(z)].name));
    sg->item(z, kSpalteSymbol)->setText(Q(zeilen[static_cast<std::size_t>(z)].symbol));
  }
}

void TDlgSymboleEditieren::bUebernehmenClick() {
  if (fenster_) {
    const std::vector<SymbolZeile> zeilen = Zeilen();
    FensterDaten& d = fenster_->Logik().Daten();
    auto sperre = d.Sperren();
    for (std::uint32_t i = 0; i < d.KurvenAnzahl() && i < zeilen.size(); ++i) {
      d.Kurve(i)->Symbol = SymbolKuerzen(zeilen[i].symbol);
    }
  }
  accept();
}

void TDlgSymboleEditieren::bHilfeClick() { core::HilfeAnzeigen("DialogSymEdit.htm"); }

void TDlgSymboleEditieren::bAlleSymboleLoeschenClick() {
  if (core::JaNeinFrageNr(1467) != core::kIdYes) return;
  for (int z = 0; z < sg->rowCount(); ++z) sg->item(z, kSpalteSymbol)->setText(QString());
}

void TDlgSymboleEditieren::bSymboleImportierenClick() {
  QFileDialog d(this, T(1465));
  d.setObjectName("DateiOeffnenDialog");
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setDefaultSuffix("ASC");
  d.setNameFilter(Q(core::SprachTextF(1079, std::string("*.asc *.ASC *.seq *.SEQ"))));
  const bool gewaehlt = plc::DialogModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty();
  raise();
  activateWindow();
  if (gewaehlt) SymboleImportieren(d.selectedFiles().front().toStdString());
}

bool TDlgSymboleEditieren::SymboleImportieren(const std::string& pfad) {
  std::vector<SymbolZeile> zeilen = Zeilen();
  if (!signale::SymboleImportieren(pfad, zeilen)) return false;
  SymboleZeigen(zeilen);
  return true;
}

void SymboleEditierenBefehl(TMDI_GraphForm& fenster) {
  QWidget* owner = core::HauptForm() ? static_cast<QWidget*>(core::HauptForm()) : &fenster;
  TDlgSymboleEditieren dlg(owner, &fenster);
  plc::DialogModal(dlg);
  fenster.FlaechenNeuZeichnen();
}

}  // namespace signale
