#include "MesspunkteTabelleDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "GraDatei.h"
#include "GraphClass.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

constexpr int kTitel[kMesspunkteSpalten] = {1391, 1400, 1401, 2010, 1402, 1403, 0};

signale::TMDI_GraphForm* AktivesFenster() {
  auto* h = core::HauptForm();
  return h ? dynamic_cast<signale::TMDI_GraphForm*>(h->AktivesKurvenfenster()) : nullptr;
}

}  // namespace

int MesspunkteModell::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tabelle_.Zeilen());
}

int MesspunkteModell::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kMesspunkteSpalten; }

QVariant MesspunkteModell::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return QString::fromStdString(tabelle_.Zelle(static_cast<std::uint32_t>(index.row()), index.column()));
}

QVariant MesspunkteModell::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 || section >= kMesspunkteSpalten) {
    return QAbstractTableModel::headerData(section, o, role);
  }
  return T(kTitel[section] ? kTitel[section] : 9523);
}

TDlgMesspunkteTabelleForm::TDlgMesspunkteTabelleForm(QWidget* owner, signale::GraphClass& kurve)
    : TDlgMesspunkteTabelleForm(owner, kurve.GraPfad(),
                                TabellenWertTyp(static_cast<int>(kurve.D), kurve.IstNormiert())) {}

TDlgMesspunkteTabelleForm::TDlgMesspunkteTabelleForm(QWidget* owner, std::string graPfad, int wertTyp)
    : QDialog(owner), pfad_(std::move(graPfad)), wertTyp_(wertTyp) {
  setObjectName("DlgMesspunkteTabelleForm");
  setWindowTitle(T(1395));
  auto* layout = new QVBoxLayout(this);
  auto* oben = new QGridLayout;
  lAbMesspunkt = new QLabel(T(1396), this);
  eAbMesspunkt = new QLineEdit("0", this);
  eAbMesspunkt->setObjectName("eAbMesspunkt");
  lAnzMesspunkte = new QLabel(T(1397), this);
  eAnzMesspunkte = new QLineEdit(QString::number(kMesspunkteVorgabeAnzahl), this);
  eAnzMesspunkte->setObjectName("eAnzMesspunkte");
  lAbMesspunkt->setBuddy(eAbMesspunkt);
  lAnzMesspunkte->setBuddy(eAnzMesspunkte);
  bAktualisieren = new QPushButton(T(1398), this);
  bAktualisieren->setObjectName("bAktualisieren");
  bAktualisieren->setAutoDefault(false);
  bGeheZuMesspunkt = new QPushButton(T(1399), this);
  bGeheZuMesspunkt->setObjectName("bGeheZuMesspunkt");
  bGeheZuMesspunkt->setAutoDefault(false);
  eSuchWert = new QLineEdit(this);
  eSuchWert->setObjectName("eSuchWert");
  bSuchen = new QPushButton("?", this);
  bSuchen->setObjectName("bSuchen");
  bSuchen->setAutoDefault(false);
  oben->addWidget(lAbMesspunkt, 0, 0);
  oben->addWidget(eAbMesspunkt, 0, 1);
  oben->addWidget(lAnzMesspunkte, 0, 2);
  oben->addWidget(eAnzMesspunkte, 0, 3);
  oben->addWidget(bAktualisieren, 0, 4);
  oben->addWidget(bGeheZuMesspunkt, 1, 0, 1, 2);
  oben->addWidget(eSuchWert, 1, 2, 1, 2);
  oben->addWidget(bSuchen, 1, 4);
  layout->addLayout(oben);

  modell_ = new MesspunkteModell(this);
  sg = new QTableView(this);
  sg->setObjectName("sg");
  sg->setModel(modell_);
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg->verticalHeader()->hide();
  sg->verticalHeader()->setDefaultSectionSize(sg->fontMetrics().height() + 4);
  sg->setWordWrap(false);
  const QFontMetrics fm = sg->fontMetrics();
  const struct {
    const char* muster;
    int zugabe;
  } breiten[kMesspunkteSpalten] = {{"0000000", 0},      {"DB-ADR---", 0},         {"18.07.2004 14:12:23 ", 10},
                                   {"02:55:29.900", 10}, {"19,999 Sekunden__", 10}, {"10101010101", 0},
                                   {"1000001", 0}};
  for (int i = 0; i < kMesspunkteSpalten; ++i) {
    sg->setColumnWidth(i, fm.horizontalAdvance(breiten[i].muster) + breiten[i].zugabe + 8);
  }
  sg->setMinimumSize(720, 360);
  layout->addWidget(sg);

  auto* knoepfe = new QHBoxLayout;
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bHilfe->setAutoDefault(false);
  bOk = new QPushButton(T(1213), this);
  bOk->setObjectName("bOk");
  knoepfe->addWidget(bHilfe);
  knoepfe->addStretch();
  knoepfe->addWidget(bOk);
  layout->addLayout(knoepfe);

  connect(bAktualisieren, &QPushButton::clicked, this, [this] { bAktualisierenClick(); });
  connect(bGeheZuMesspunkt, &QPushButton::clicked, this, [this] { bGeheZuMesspunktClick(); });
  connect(bSuchen, &QPushButton::clicked, this, [this] { bSuchenClick(); });
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(bHilfe, &QPushButton::clicked, this, [] { core::HilfeAnzeigen("DlgValueTable.htm"); });

  // FormCreate
  auto* fenster = AktivesFenster();
  bGeheZuMesspunkt->setEnabled(fenster && !fenster->Logik().Beobachten());
  bAktualisierenClick();
}

void TDlgMesspunkteTabelleForm::bAktualisierenClick() {
  const std::uint32_t c = signale::GraLeser(pfad_).SatzAnzahl();
  const TabellenAusschnitt a = TabellenAusschnittBerechnen(core::AtoiLesen(eAbMesspunkt->text().toStdString()),
                                                           core::AtoiLesen(eAnzMesspunkte->text().toStdString()), c);
  eAbMesspunkt->setText(QString::number(a.start));
  eAnzMesspunkte->setText(QString::number(a.anzahl));
  modell_->NeuBeginnen();
  const bool ok = modell_->Tabelle().Laden(pfad_, a, wertTyp_);
  modell_->NeuEnden();
  if (ok && modell_->Tabelle().Kurz()) QApplication::beep();
}

void TDlgMesspunkteTabelleForm::bGeheZuMesspunktClick() {
  auto* fenster = AktivesFenster();
  const QModelIndex i = sg->currentIndex();
  std::uint32_t relMs = 0;
  if (!fenster || !i.isValid() || !modell_->Tabelle().ZielZeit(static_cast<std::uint32_t>(i.row()), relMs)) return;
  fenster->GeheZuZeitpunkt(false, relMs, true, true);
}

void TDlgMesspunkteTabelleForm::bSuchenClick() {
  const std::string text = eSuchWert->text().toStdString();
  if (text.empty()) {
    core::InfoMeldungNr(2044);
    return;
  }
  const std::int64_t zeile = modell_->Tabelle().WertSuchen(text);
  if (zeile < 0) {
    core::InfoMeldungNr(2045);
    return;
  }
  sg->selectRow(static_cast<int>(zeile));
  sg->scrollTo(modell_->index(static_cast<int>(zeile), 5));
}

void TDlgMesspunkteTabelleForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    core::HilfeAnzeigen("DlgValueTable.htm");
    return;
  }
  // Enter in a field does not close the table.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (focusWidget() == eSuchWert) bSuchenClick();
    if (focusWidget() == eAbMesspunkt || focusWidget() == eAnzMesspunkte) bAktualisierenClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

void MesspunkteTabelleZeigen(QWidget* owner, signale::GraphClass& kurve) {
  QPointer<TDlgMesspunkteTabelleForm> dlg = new TDlgMesspunkteTabelleForm(owner, kurve);
  dlg->exec();
  delete dlg;
}

}  // namespace analyse
