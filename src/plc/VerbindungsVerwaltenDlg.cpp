#include "VerbindungsVerwaltenDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungClass.h"
#include "VerbindungenGui.h"
#include "VerbindungsArtenDlg.h"
#include "VerbindungsDialogLogik.h"

namespace plc {

using namespace teile;

namespace {
// Texts of the manage dialog that have no number of their own elsewhere.
constexpr int kTextNeuerName = 9701;      // rename prompt
constexpr int kTextNameVorhanden = 9702;  // %s name
}  // namespace

void VerbindungBearbeiten(QWidget* owner, int index) {
  if (index < 0 || index >= AnzahlVerbindungen) return;
  VerbindungsDaten& satz = VerbindungsTabelle[index];
  if (satz.typ >= 9) return;
  if (satz.typ == WegS7Simulator) {
    core::InfoMeldungNr(1477);
    return;
  }
  if (EinstellungsDialogAusfuehren(owner, satz) == -1) return;
  if (!satz.dateiPfad.empty()) VerbindungSchreiben(satz.dateiPfad, satz);
}

// ---- Manage dialog -----------------------------------------------------------------------------

TDlgVerbindungenVerwaltenForm::TDlgVerbindungenVerwaltenForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(T(1471));
  setObjectName("DlgVerbindungenVerwaltenForm");
  auto* haupt = new QVBoxLayout(this);
  auto* ueberschrift = new QLabel(T(1472), this);
  ueberschrift->setObjectName("lUeberschrift");
  haupt->addWidget(ueberschrift);
  auto* mitte = new QHBoxLayout;
  sg = new QTableWidget(0, 3, this);
  sg->setObjectName("sg");
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg->verticalHeader()->hide();
  sg->horizontalHeader()->setStretchLastSection(true);
  mitte->addWidget(sg, 1);
  auto* rechts = new QVBoxLayout;
  bNeueVerbindung = Knopf(this, 1473, "bNeueVerbindung");
  bVerbindungBearbeiten = Knopf(this, 1474, "bVerbindungBearbeiten");
  bVerbindungLoeschen = Knopf(this, 1237, "bVerbindungLoeschen");
  bUmbenennen = Knopf(this, 1475, "bUmbenennen");
  for (auto* k : {bNeueVerbindung, bVerbindungBearbeiten, bVerbindungLoeschen, bUmbenennen})
    rechts->addWidget(k);
  rechts->addStretch();
  mitte->addLayout(rechts);
  haupt->addLayout(mitte);
  auto* hinweis = new QLabel(T(1476), this);
  hinweis->setObjectName("lHinweis");
  hinweis->setWordWrap(true);
  haupt->addWidget(hinweis);
  lAnzahlVerbindungen = new QLabel(this);
  lAnzahlVerbindungen->setObjectName("lAnzahlVerbindungen");
  cbVerbindungen = Liste(this, "cbVerbindungen");
  cbVerbindungen->hide();
  bAbbruch = OkKnopf(this, "bAbbruch");
  bHilfe = Knopf(this, 1215, "bHilfe");
  auto* unten = KnopfLeiste({bAbbruch, bHilfe});
  unten->insertWidget(0, lAnzahlVerbindungen);
  haupt->addLayout(unten);

  connect(bNeueVerbindung, &QPushButton::clicked, this, [this] { bNeueVerbindungClick(); });
  connect(bVerbindungBearbeiten, &QPushButton::clicked, this, [this] { bVerbindungBearbeitenClick(); });
  connect(bVerbindungLoeschen, &QPushButton::clicked, this, [this] { bVerbindungLoeschenClick(); });
  connect(bUmbenennen, &QPushButton::clicked, this, [this] { bUmbenennenClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::accept);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int, int) { bVerbindungBearbeitenClick(); });
  resize(560, 360);
  ListeAktualisieren();
}

void TDlgVerbindungenVerwaltenForm::ListeAktualisieren() {
  const int gefunden = VerbindungenInComboBox(cbVerbindungen, LastConnection);
  lAnzahlVerbindungen->setText(Q(core::SprachTextF(1479, AnzahlVerbindungen)));
  sg->clearContents();
  sg->setHorizontalHeaderLabels({T(1391), T(1480), T(1481)});
  const auto zeilen = VerbindungsZeilen();
  sg->setRowCount(static_cast<int>(zeilen.size()));
  for (int i = 0; i < static_cast<int>(zeilen.size()); ++i) {
    sg->setItem(i, 0, new QTableWidgetItem(Q(zeilen[i].nummer)));
    sg->setItem(i, 1, new QTableWidgetItem(Q(zeilen[i].beschreibung)));
    sg->setItem(i, 2, new QTableWidgetItem(Q(zeilen[i].typName)));
  }
  sg->clearSelection();
  if (gefunden >= 0) ZeileWaehlen(gefunden);
}

int TDlgVerbindungenVerwaltenForm::GewaehlterIndex() const {
  const auto gewaehlt = sg->selectionModel()->selectedRows();
  if (gewaehlt.isEmpty()) return -1;
  const int zeile = gewaehlt.first().row();
  return zeile < AnzahlVerbindungen ? zeile : -1;
}

void TDlgVerbindungenVerwaltenForm::ZeileWaehlen(int index) {
  if (index < 0 || index >= sg->rowCount()) return;
  sg->selectRow(index);
  sg->setCurrentCell(index, 1);
}

void TDlgVerbindungenVerwaltenForm::bNeueVerbindungClick() {
  TDlgEditVerbindung1Form assistent(this);
  DialogModal(assistent);
  ListeAktualisieren();
  if (assistent.NeuerIndex() >= 0) ZeileWaehlen(assistent.NeuerIndex());
}

void TDlgVerbindungenVerwaltenForm::bVerbindungBearbeitenClick() {
  const int index = GewaehlterIndex();
  if (index < 0) return;
  VerbindungBearbeiten(this, index);
}

void TDlgVerbindungenVerwaltenForm::bVerbindungLoeschenClick() {
  const int index = GewaehlterIndex();
  if (index < 0) return;
  if (core::JaNeinFrageNr(1478, VerbindungsTabelle[index].beschreibung) != core::kIdYes) return;
  VerbindungLoeschen(index);
  ListeAktualisieren();
}

void TDlgVerbindungenVerwaltenForm::bUmbenennenClick() {
  const int index = GewaehlterIndex();
  if (index < 0) return;
  std::string vorgabe = VerbindungsTabelle[index].beschreibung;
  while (true) {
    std::string antwort;
    if (!core::EingabeDialog(core::SprachText(1482), core::SprachText(kTextNeuerName), vorgabe, antwort))
      return;
    vorgabe = antwort;
    const UmbenennenErgebnis r = VerbindungUmbenennen(index, antwort);
    if (r == UmbenennenErgebnis::Leer) continue;
    if (r == UmbenennenErgebnis::NameVorhanden) {
      // Two connections with one name could no longer be told apart by name.
      core::FehlerMeldungNr(kTextNameVorhanden, NameTrimmen(antwort));
      continue;
    }
    break;
  }
  ListeAktualisieren();
  ZeileWaehlen(index);
}

void TDlgVerbindungenVerwaltenForm::bHilfeClick() { core::HilfeAnzeigen("DialogConnections.htm"); }

void TDlgVerbindungenVerwaltenForm::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_F1) {
    bHilfeClick();
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

// ---- Wizard ------------------------------------------------------------------------------------

TDlgEditVerbindung1Form::TDlgEditVerbindung1Form(QWidget* owner) : QDialog(owner) {
  setWindowTitle(T(1325));
  setObjectName("DlgEditVerbindung1Form");
  auto* haupt = new QVBoxLayout(this);
  auto* schritt = new QLabel(T(1326), this);
  schritt->setObjectName("lSchritt");
  schritt->setWordWrap(true);
  haupt->addWidget(schritt);
  auto* form = new QFormLayout;
  eBezeichnung = Feld(this, "eBezeichnung");
  eBezeichnung->setMaxLength(199);
  form->addRow(T(1201), eBezeichnung);
  cb = Liste(this, "cb");
  for (std::uint8_t typ : AssistentTypen(SimaticNetVorhanden)) cb->addItem(VerbindungsTypName(typ));
  cb->setCurrentIndex(0);
  form->addRow(T(1327), cb);
  haupt->addLayout(form);
  bWeiter = Knopf(this, 1328, "bWeiter");
  bWeiter->setDefault(true);
  bAbbuch = Knopf(this, 1304, "bAbbuch");
  haupt->addLayout(KnopfLeiste({bWeiter, bAbbuch}));
  connect(bWeiter, &QPushButton::clicked, this, [this] { bWeiterClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgEditVerbindung1Form::bWeiterClick() {
  const std::string name = NameTrimmen(S(eBezeichnung->text()));
  switch (AssistentPruefen(name)) {
    case AssistentErgebnis::NameLeer:
      core::FehlerMeldungNr(1329);
      return;
    case AssistentErgebnis::NameVorhanden:
      core::FehlerMeldungNr(1330, name);
      reject();
      return;
    case AssistentErgebnis::TabelleVoll:
      core::FehlerMeldungNr(1771);
      reject();
      return;
    case AssistentErgebnis::Anlegen:
      break;
  }
  const int index = NeueVerbindungAnlegen(name, VerbindungsTypCode(S(cb->currentText())));
  if (index < 0) {
    reject();
    return;
  }
  neuerIndex_ = index;
  // The connection is kept with its defaults even when its settings dialog is cancelled.
  EinstellungsDialogAusfuehren(this, VerbindungsTabelle[index]);
  NeueVerbindungSpeichern(VerbindungsTabelle[index]);
  accept();
}

}  // namespace plc
