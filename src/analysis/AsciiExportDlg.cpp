/*
 * Lets the user pick signals of a curve window and write them to the window's text export file,
 * reporting the outcome in the dialog. The constructor fills the list from the window's curves;
 * bExportierenClick turns the chosen rows and the two character fields into an ExportAuftrag and
 * hands it to ImHintergrund, together with the progress bar and the cancel flag, then shows the
 * ExportErgebnis. The flags laeuft_, abbrechen_ and schliessenNachLauf_ are shared with
 * keyPressEvent and reject: while a run is going, Esc only cancels it, and closing is put off
 * until the run has returned.
 */
#include "AsciiExportDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "AsciiExport.h"
#include "HintergrundLaufGui.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Sprachen.h"

namespace analyse {

namespace {
// Looks up a language text by its number and turns it into a QString for the widgets.
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
}  // namespace

// List row i is curve i of the window, because both use the same index order; bExportierenClick
// relies on this when it maps selected rows back through Kurve(i). Without a window, the list
// stays empty.
TDlgAsciiExportForm::TDlgAsciiExportForm(QWidget* owner, signale::TMDI_GraphForm* fenster)
    : QDialog(owner), fenster_(fenster) {
  setObjectName("DlgAsciiExportForm");
  setWindowTitle(T(1640));
  auto* layout = new QVBoxLayout(this);
  LB = new QListWidget(this);
  LB->setObjectName("LB");
  LB->setSelectionMode(QAbstractItemView::MultiSelection);
  LB->setMinimumSize(360, 200);
  layout->addWidget(LB);
  cbAlleMarkieren = new QCheckBox(T(1644), this);
  cbAlleMarkieren->setObjectName("cbAlleMarkieren");
  layout->addWidget(cbAlleMarkieren);

  auto* felder = new QGridLayout;
  lFeldBegrenzung = new QLabel(T(1642), this);
  eFeldBegrenzung = new QLineEdit("\"", this);
  eFeldBegrenzung->setObjectName("eFeldBegrenzung");
  // One character is all ExportZeichenAus reads, so the field refuses a second one.
  eFeldBegrenzung->setMaxLength(1);
  eFeldBegrenzung->setMaximumWidth(40);
  lFeldTrennung = new QLabel(T(1643), this);
  eFeldTrennung = new QLineEdit(";", this);
  eFeldTrennung->setObjectName("eFeldTrennung");
  eFeldTrennung->setMaxLength(1);
  eFeldTrennung->setMaximumWidth(40);
  lFeldBegrenzung->setBuddy(eFeldBegrenzung);
  lFeldTrennung->setBuddy(eFeldTrennung);
  felder->addWidget(lFeldBegrenzung, 0, 0);
  felder->addWidget(eFeldBegrenzung, 0, 1);
  felder->addWidget(lFeldTrennung, 1, 0);
  felder->addWidget(eFeldTrennung, 1, 1);
  felder->setColumnStretch(2, 1);
  layout->addLayout(felder);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  layout->addWidget(ProgressBar);
  lVorgangAbbrechen = new QLabel(T(1641), this);
  lVorgangAbbrechen->setObjectName("lVorgangAbbrechen");
  lVorgangAbbrechen->hide();
  layout->addWidget(lVorgangAbbrechen);
  eExportFile = new QLineEdit(this);
  eExportFile->setObjectName("eExportFile");
  eExportFile->setReadOnly(true);
  eExportFile->hide();
  layout->addWidget(eExportFile);

  auto* knoepfe = new QHBoxLayout;
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  // Only bExportieren is the default button, so Enter starts the export and never triggers Help or
  // Cancel.
  bHilfe->setAutoDefault(false);
  knoepfe->addWidget(bHilfe);
  knoepfe->addStretch();
  bExportieren = new QPushButton(T(1645), this);
  bExportieren->setObjectName("bExportieren");
  bExportieren->setDefault(true);
  bAbbuch = new QPushButton(T(1290), this);
  bAbbuch->setObjectName("bAbbuch");
  bAbbuch->setAutoDefault(false);
  knoepfe->addWidget(bExportieren);
  knoepfe->addWidget(bAbbuch);
  layout->addLayout(knoepfe);

  // Only clicked is connected, not toggled, because setChecked from the selection handler does not
  // emit clicked; the two handlers therefore cannot drive each other.
  connect(cbAlleMarkieren, &QCheckBox::clicked, this, [this] { cbAlleMarkierenClick(); });
  // The box says whether all signals are chosen: one chosen or left out by hand ticks or clears it.
  connect(LB, &QListWidget::itemSelectionChanged, this, [this] {
    // With 3 rows and all 3 selected, the box is ticked; deselecting one gives 2 != 3 and clears
    // it. An empty list never ticks it.
    cbAlleMarkieren->setChecked(LB->count() > 0 && LB->selectedItems().size() == LB->count());
  });
  connect(bExportieren, &QPushButton::clicked, this, [this] { bExportierenClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("AsciiExport.htm"); });

  if (fenster_) {
    const auto& daten = fenster_->Logik().Daten();
    for (std::uint32_t i = 0; i < daten.KurvenAnzahl(); ++i) {
      const signale::GraphClass* k = daten.Kurve(i);
      LB->addItem(QString::fromStdString(ExportListenName(k->Operand, k->DBNr, k->Symbol)));
    }
  }
}

// Every row takes the box's new state, so a single click selects all rows or none.
void TDlgAsciiExportForm::cbAlleMarkierenClick() {
  const bool an = cbAlleMarkieren->isChecked();
  for (int i = 0; i < LB->count(); ++i) LB->item(i)->setSelected(an);
}

void TDlgAsciiExportForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    core::HilfeAnzeigen("AsciiExport.htm");
    return;
  }
  // Esc while the export runs stops the export; the dialog stays with its message.
  if (e->key() == Qt::Key_Escape && laeuft_) {
    abbrechen_ = true;
    return;
  }
  // Other keys, including Esc while idle, go to QDialog, and Esc then closes the dialog through
  // reject().
  QDialog::keyPressEvent(e);
}

// While running, the dialog is not closed here: the run is cancelled, and bExportierenClick closes
// the dialog once the run has returned.
void TDlgAsciiExportForm::reject() {
  if (laeuft_) {
    abbrechen_ = true;
    schliessenNachLauf_ = true;
    return;
  }
  QDialog::reject();
}

void TDlgAsciiExportForm::bExportierenClick() {
  // Guards against starting a second run on top of the current one.
  if (laeuft_) return;
  ExportAuftrag a;
  // Both fields are checked before anything is built; the first one whose character has no
  // Windows-1252 form is named in message 9622.
  for (const QLineEdit* feld : {eFeldBegrenzung, eFeldTrennung}) {
    if (!ExportZeichenSchreibbar(feld->text().toStdString())) {
      core::FehlerMeldungNr(9622, feld->text().toStdString());
      return;
    }
  }
  a.zeichen = ExportZeichenAus(eFeldBegrenzung->text().toStdString(), eFeldTrennung->text().toStdString());
  std::vector<int> gewaehlt;
  for (int i = 0; i < LB->count(); ++i) {
    if (LB->item(i)->isSelected()) gewaehlt.push_back(i);
  }
  if (gewaehlt.empty() || !fenster_) {
    core::InfoMeldungNr(1646);
    return;
  }
  const auto& daten = fenster_->Logik().Daten();
  for (int i : gewaehlt) {
    const signale::GraphClass* k = daten.Kurve(static_cast<std::uint32_t>(i));
    // A row without a curve is skipped, so that signal gets no column.
    if (!k) continue;
    a.signale.push_back({k->GraPfad(), static_cast<int>(k->D), ExportSignalName(k->Operand, k->DBNr, k->Symbol)});
  }
  // R: the records of the window's first signal on disk when the export starts.
  if (const signale::GraphClass* erste = daten.ErsteKurve()) {
    // This count is taken once, before the run: if the first curve holds 500 records now, the
    // export is built for 500 lines.
    a.satzAnzahl = signale::GraLeser(erste->GraPfad()).SatzAnzahl();
    a.zeitGraPfad = erste->GraPfad();
  }
  a.zielPfad = daten.Ordner() + kExportDateiName;
  ExportSpracheUebernehmen(a);

  // The field names the file of the last finished export; it names none while this one runs.
  eExportFile->hide();
  eExportFile->clear();
  lVorgangAbbrechen->show();
  bAbbuch->setEnabled(false);
  bExportieren->setEnabled(false);
  ProgressBar->setValue(0);
  core::SanduhrAn();
  // abbrechen_ is reset so that an earlier Esc cannot cancel this run.
  laeuft_ = true;
  abbrechen_ = false;

  // The dialog may be closed with its owner while the export runs (the program ends): the export
  // is then stopped and nothing of the dialog is touched any more.
  QPointer<TDlgAsciiExportForm> selbst(this);
  // The report is used right after this call, so the call returns only when the run has ended; `a`
  // lives on the stack until then, which lets the task capture it by reference.
  const ExportBericht bericht = ImHintergrund<ExportBericht>(
      this, ProgressBar, &abbrechen_, [&a](const std::function<bool(int)>& f) { return AsciiExportSchreiben(a, f); });
  // The dialog was destroyed during the run, so only the hourglass is switched off.
  if (!selbst) {
    core::SanduhrAus();
    return;
  }

  laeuft_ = false;
  core::SanduhrAus();
  lVorgangAbbrechen->hide();
  bAbbuch->setEnabled(true);
  bExportieren->setEnabled(true);

  // A run that did not finish shows why in the field, so that it never names a file that this
  // run did not complete.
  const auto feld = [this](const std::string& text) {
    eExportFile->setText(QString::fromStdString(text));
    eExportFile->show();
  };
  // Leer shows nothing: the field stays hidden and empty, and the header-only file is not named.
  switch (bericht.ergebnis) {
    case ExportErgebnis::Fertig:
      ProgressBar->setValue(100);
      feld(core::SprachText(1650) + a.zielPfad);
      core::InfoMeldungNr(1651, a.zielPfad);
      break;
    case ExportErgebnis::Leer:
      break;
    case ExportErgebnis::Abgebrochen:
      feld(core::SprachText(1652));
      core::InfoMeldungNr(1652);
      break;
    case ExportErgebnis::DateiNichtAngelegt:
      feld(core::SprachText(1647));
      core::FehlerMeldungNr(1647);
      break;
    case ExportErgebnis::NichtGeoeffnet: {
      // The box names the signal whose value file is there but cannot be read.
      std::string name, pfad = a.zeitGraPfad;
      // An index out of range leaves the name empty and falls back to the first signal's path.
      if (bericht.signal >= 0 && static_cast<std::size_t>(bericht.signal) < a.signale.size()) {
        name = a.signale[static_cast<std::size_t>(bericht.signal)].name;
        pfad = a.signale[static_cast<std::size_t>(bericht.signal)].graPfad;
      }
      feld(core::SprachTextF(9130, name, pfad));
      core::FehlerMeldungNr(9130, name, pfad);
      core::InfoMeldungNr(1768);
      break;
    }
    case ExportErgebnis::ZuKurz:
      feld(core::SprachText(1649));
      core::FehlerMeldungNr(1649);
      break;
    case ExportErgebnis::Schreibfehler:
      feld(core::SprachTextF(9250, a.zielPfad));
      core::FehlerMeldungNr(9250, a.zielPfad);
      break;
  }
  // Carries out the close that reject put off while the run was going.
  if (schliessenNachLauf_) QDialog::reject();
}

void TextExportBefehl(QWidget* owner, signale::TMDI_GraphForm* aktivesFenster) {
  // Without an active curve window, no dialog opens; error 1091 is shown instead.
  if (!aktivesFenster) {
    core::FehlerMeldungNr(1091);
    return;
  }
  auto* dlg = new TDlgAsciiExportForm(owner, aktivesFenster);
  // open() returns at once, and the dialog deletes itself when it closes, so the caller keeps no
  // pointer to it.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->open();
}

}  // namespace analyse
