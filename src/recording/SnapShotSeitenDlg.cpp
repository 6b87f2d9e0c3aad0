#include "SnapShotSeitenDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Datentypen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace aufzeichnung {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }

// A decimal number of an edit; -1 when the text is not one.
int Zahl(const QLineEdit* e) {
  bool ok = false;
  const int n = e->text().trimmed().toInt(&ok);
  return ok ? n : -1;
}

QTableWidgetItem* Zelle(const std::string& text, bool editierbar) {
  auto* z = new QTableWidgetItem(Q(text));
  if (!editierbar) z->setFlags(z->flags() & ~Qt::ItemIsEditable);
  return z;
}

}  // namespace

// ---- The range dialog ----------------------------------------------------------------------

TDlgNeuerBereichf::TDlgNeuerBereichf(QWidget* owner, SnapShotBereich& bereich) : QDialog(owner), bereich_(bereich) {
  setWindowTitle(T(1881));
  auto* form = new QFormLayout;
  cb = new QComboBox(this);
  cb->setObjectName("cb");
  for (int i = 0; i < static_cast<int>(kSnapBereichsCodes.size()); ++i) cb->addItem(T(1873 + i));
  const auto* it = std::find(kSnapBereichsCodes.begin(), kSnapBereichsCodes.end(), bereich.code);
  cb->setCurrentIndex(it == kSnapBereichsCodes.end() ? 2 : static_cast<int>(it - kSnapBereichsCodes.begin()));
  eStartAdr = new QLineEdit(QString::number(bereich.start), this);
  eStartAdr->setObjectName("eStartAdr");
  eAnzBytes = new QLineEdit(QString::number(bereich.laenge), this);
  eAnzBytes->setObjectName("eAnzBytes");
  eDBNr = new QLineEdit(QString::number(bereich.db), this);
  eDBNr->setObjectName("eDBNr");
  eBemerkung = new QLineEdit(Q(bereich.kommentar), this);
  eBemerkung->setObjectName("eBemerkung");
  eBemerkung->setMaxLength(199);
  lDBNr = new QLabel(T(1868), this);
  lEingestellterBereich = new QLabel(this);
  lEingestellterBereich->setObjectName("lEingestellterBereich");
  form->addRow(T(1867), cb);
  form->addRow(lDBNr, eDBNr);
  form->addRow(T(1869), eStartAdr);
  form->addRow(T(1870), eAnzBytes);
  form->addRow(T(1871), eBemerkung);
  form->addRow(lEingestellterBereich);
  auto* knoepfe = new QDialogButtonBox(this);
  knoepfe->addButton("&Ok", QDialogButtonBox::AcceptRole)->setObjectName("bOk");
  knoepfe->addButton("&Abbruch", QDialogButtonBox::RejectRole)->setObjectName("bAbbruch");
  connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* l = new QVBoxLayout(this);
  auto* gb = new QLabel(T(1872), this);
  l->addWidget(gb);
  l->addLayout(form);
  l->addWidget(knoepfe);
  connect(cb, &QComboBox::currentIndexChanged, this, &TDlgNeuerBereichf::Anzeigen);
  for (QLineEdit* e : {eStartAdr, eAnzBytes, eDBNr}) connect(e, &QLineEdit::textChanged, this, &TDlgNeuerBereichf::Anzeigen);
  Anzeigen();
}

void TDlgNeuerBereichf::Anzeigen() {
  const std::uint16_t code = kSnapBereichsCodes[static_cast<std::size_t>(std::max(0, cb->currentIndex()))];
  const bool db = code == kSnapDatenbaustein;
  eDBNr->setVisible(db);
  lDBNr->setVisible(db);
  const int start = Zahl(eStartAdr), laenge = Zahl(eAnzBytes), nr = Zahl(eDBNr);
  const auto text = start >= 0 && start <= 0xFFFF && laenge >= 0 && laenge <= 0xFFFF && nr >= 0 && nr <= 0xFFFF
                        ? BereichAlsText(code, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(laenge),
                                         static_cast<std::uint16_t>(nr))
                        : std::nullopt;
  lEingestellterBereich->setText(Q(text.value_or("")));
}

void TDlgNeuerBereichf::accept() {
  const std::uint16_t code = kSnapBereichsCodes[static_cast<std::size_t>(std::max(0, cb->currentIndex()))];
  const int start = Zahl(eStartAdr), laenge = Zahl(eAnzBytes);
  const int db = code == kSnapDatenbaustein ? Zahl(eDBNr) : 0;
  if (!SnapShotBereichGueltig(code, start, laenge) || db < 0 || db > 0xFFFF) {
    core::FehlerMeldungNr(1880);
    return;
  }
  bereich_.code = code;
  bereich_.start = static_cast<std::uint16_t>(start);
  bereich_.laenge = static_cast<std::uint16_t>(laenge);
  bereich_.db = static_cast<std::uint16_t>(db);
  bereich_.kommentar = eBemerkung->text().toStdString().substr(0, kSnapShotKommentarGroesse - 1);
  QDialog::accept();
}

// ---- The pages -----------------------------------------------------------------------------

TDlgSnapShotSeiten::TDlgSnapShotSeiten(QWidget* bereichSeite, QWidget* auswertSeite, std::string ordner,
                                       std::string bereichsDatei, const std::string& snapShotName, bool gesperrt)
    : QObject(bereichSeite), ordner_(std::move(ordner)), bereichsDatei_(std::move(bereichsDatei)),
      gesperrt_(gesperrt || !snapShotName.empty()) {
  // Range page.
  auto* l = new QVBoxLayout(bereichSeite);
  l->addWidget(new QLabel(T(1842), bereichSeite));
  sgSnapShotBereiche = new QTableWidget(0, 4, bereichSeite);
  sgSnapShotBereiche->setObjectName("sgSnapShotBereiche");
  sgSnapShotBereiche->setHorizontalHeaderLabels({T(1843), T(1844), T(1845), T(1262)});
  sgSnapShotBereiche->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgSnapShotBereiche->setSelectionMode(QAbstractItemView::SingleSelection);
  const int breiten[] = {70, 140, 90, 320};
  for (int i = 0; i < 4; ++i) sgSnapShotBereiche->setColumnWidth(i, breiten[i]);
  l->addWidget(sgSnapShotBereiche);
  auto* zeile = new QHBoxLayout;
  auto knopf = [&](QPushButton*& b, int text, const char* name) {
    b = new QPushButton(T(text), bereichSeite);
    b->setObjectName(name);
    b->setEnabled(!gesperrt_);
    zeile->addWidget(b);
  };
  knopf(bBereichNeu, 1474, "bBereichNeu");
  knopf(bBereichBearbeiten, 1475, "bBereichBearbeiten");
  knopf(bBereichLoeschen, 1237, "bBereichLoeschen");
  knopf(bTabelleLoeschen, 1386, "bTabelleLoeschen");
  knopf(bSpeichern, 1841, "bSpeichern");
  lSnapShotTabGeaendert = new QLabel(bereichSeite);
  lAnzahlBytesGesamt = new QLabel(bereichSeite);
  lAnzahlBytesGesamt->setObjectName("lAnzahlBytesGesamt");
  zeile->addWidget(lSnapShotTabGeaendert);
  zeile->addStretch();
  zeile->addWidget(lAnzahlBytesGesamt);
  l->addLayout(zeile);
  connect(bBereichNeu, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bBereichNeuClick);
  connect(bBereichBearbeiten, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bBereichBearbeitenClick);
  connect(bBereichLoeschen, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bBereichLoeschenClick);
  connect(bTabelleLoeschen, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bTabelleLoeschenClick);
  connect(bSpeichern, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bSpeichernClick);
  if (!gesperrt_) {
    connect(sgSnapShotBereiche, &QTableWidget::cellDoubleClicked, this, &TDlgSnapShotSeiten::bBereichBearbeitenClick);
  }
  sgSnapShotBereiche->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The window's ranges come into the process-wide table when the dialog opens; while the window
  // records, the table stays as the recording uses it.
  if (!gesperrt) SnapShotBereicheLaden(bereichsDatei_);
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(false);

  // Evaluation page.
  auto* a = new QVBoxLayout(auswertSeite);
  lKeineSnapShotAufzeichnungVorhanden = new QLabel(T(1837), auswertSeite);
  lKeineSnapShotAufzeichnungVorhanden->setObjectName("lKeineSnapShotAufzeichnungVorhanden");
  a->addWidget(lKeineSnapShotAufzeichnungVorhanden);
  gbSnapAuswerten1 = new QWidget(auswertSeite);
  auto* g1 = new QVBoxLayout(gbSnapAuswerten1);
  g1->addWidget(new QLabel(T(1835), gbSnapAuswerten1));
  auto* datumZeile = new QHBoxLayout;
  datumZeile->addWidget(new QLabel("Datum=", gbSnapAuswerten1));
  cbDatum = new QComboBox(gbSnapAuswerten1);
  cbDatum->setObjectName("cbDatum");
  datumZeile->addWidget(cbDatum);
  lSnapshots = new QLabel(gbSnapAuswerten1);
  lSnapshots->setObjectName("lSnapshots");
  datumZeile->addWidget(lSnapshots, 1);
  g1->addLayout(datumZeile);
  sgSnapShotFileListe = new QTableWidget(0, 4, gbSnapAuswerten1);
  sgSnapShotFileListe->setObjectName("sgSnapShotFileListe");
  sgSnapShotFileListe->setHorizontalHeaderLabels({T(1391), T(1860), T(1249), T(1861)});
  sgSnapShotFileListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSnapShotFileListe->setSelectionBehavior(QAbstractItemView::SelectRows);
  g1->addWidget(sgSnapShotFileListe);
  gbSnapAuswerten2 = new QWidget(auswertSeite);
  auto* g2 = new QVBoxLayout(gbSnapAuswerten2);
  g2->addWidget(new QLabel(T(1836), gbSnapAuswerten2));
  sgVarsSnapShot = new QTableWidget(0, 4, gbSnapAuswerten2);
  sgVarsSnapShot->setObjectName("sgVarsSnapShot");
  sgVarsSnapShot->setHorizontalHeaderLabels({T(1256), T(1259), T(1403), T(1861)});
  const int vbreiten[] = {80, 80, 150, 210};
  for (int i = 0; i < 4; ++i) sgVarsSnapShot->setColumnWidth(i, vbreiten[i]);
  g2->addWidget(sgVarsSnapShot);
  a->addWidget(gbSnapAuswerten1);
  a->addWidget(gbSnapAuswerten2);

  if (!snapShotName.empty()) {
    dateien_.push_back(snapShotName);
  } else {
    std::error_code ec;
    const std::string snapOrdner = platform::PfadFinden(ordner_ + "SNAPSHOTS");
    for (const auto& e : std::filesystem::directory_iterator(snapOrdner, ec)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      if (ext == ".SSBIN" && e.is_regular_file(ec)) dateien_.push_back(e.path().filename().string());
    }
    std::sort(dateien_.begin(), dateien_.end());
  }
  fuellen_ = true;
  for (const auto& d : SnapShotDaten(dateien_)) cbDatum->addItem(Q(d));
  VariablenZeigen(SnapShotVariablenLesen(ordner_ + "Default.SnapShotVar").value_or(std::vector<SnapShotVariable>{{}}));
  fuellen_ = false;
  const bool vorhanden = cbDatum->count() > 0;
  gbSnapAuswerten1->setVisible(vorhanden);
  gbSnapAuswerten2->setVisible(vorhanden);
  lKeineSnapShotAufzeichnungVorhanden->setVisible(!vorhanden);
  connect(cbDatum, &QComboBox::currentIndexChanged, this, &TDlgSnapShotSeiten::cbDatumChange);
  connect(sgSnapShotFileListe, &QTableWidget::currentCellChanged, this,
          [this](int zeile, int, int alt, int) {
            if (!fuellen_ && zeile != alt) DateiZeileGewaehlt(zeile);
          });
  connect(sgVarsSnapShot, &QTableWidget::cellChanged, this, &TDlgSnapShotSeiten::sgVarsSnapShotGeaendert);
  if (vorhanden) cbDatumChange();
}

void TDlgSnapShotSeiten::Schliessen() {
  if (!gesperrt_) SnapShotBereicheSpeichern(bereichsDatei_);
  SnapShotVariablenSchreiben(ordner_ + "Default.SnapShotVar", Variablen());
}

// ---- Range page ----------------------------------------------------------------------------

void TDlgSnapShotSeiten::SnapShotBereicheAnzeigen() {
  const auto& t = SnapShotBereiche();
  const int aktuell = sgSnapShotBereiche->currentRow();
  sgSnapShotBereiche->setRowCount(static_cast<int>(t.size()));
  for (int i = 0; i < static_cast<int>(t.size()); ++i) {
    const auto& b = t[static_cast<std::size_t>(i)];
    sgSnapShotBereiche->setItem(i, 0, Zelle(core::SprachTextF(1852, i + 1), false));
    sgSnapShotBereiche->setItem(i, 1, Zelle(BereichAlsText(b.code, b.start, b.laenge, b.db).value_or(""), false));
    sgSnapShotBereiche->setItem(i, 2, Zelle(std::to_string(b.laenge), false));
    sgSnapShotBereiche->setItem(i, 3, Zelle(b.kommentar, false));
  }
  if (!t.empty()) sgSnapShotBereiche->setCurrentCell(std::clamp(aktuell, 0, static_cast<int>(t.size()) - 1), 0);
}

void TDlgSnapShotSeiten::TabelleGeaendert(bool g) {
  geaendert_ = g;
  lSnapShotTabGeaendert->setText(g ? "*" : "");
  long summe = 0;
  for (const auto& b : SnapShotBereiche()) summe += b.laenge;
  lAnzahlBytesGesamt->setText(Q(core::SprachTextF(1859, static_cast<int>(summe))));
}

void TDlgSnapShotSeiten::bBereichNeuClick() {
  if (gesperrt_) return;
  auto& t = SnapShotBereiche();
  if (t.size() + 1 >= static_cast<std::size_t>(kMaxSnapShotBereiche)) {
    core::FehlerMeldungNr(1853);
    return;
  }
  SnapShotBereich neu{0, 0, 1, 0, ""};
  TDlgNeuerBereichf dlg(sgSnapShotBereiche->window(), neu);
  if (plc::DialogModal(dlg) != QDialog::Accepted) return;
  const Zusammenfassung z = BereicheZusammenfassen(t, -1, neu.code, neu.start, neu.laenge, neu.db);
  if (z.index >= 0) {
    SnapShotBereicheAnzeigen();
    sgSnapShotBereiche->setCurrentCell(z.index, 0);
    TabelleGeaendert(true);
    core::InfoMeldungNr(z.gewachsen ? 1854 : 1855, z.index + 1);
    return;
  }
  t.push_back(neu);
  SnapShotBereicheAnzeigen();
  sgSnapShotBereiche->setCurrentCell(static_cast<int>(t.size()) - 1, 0);
  TabelleGeaendert(true);
}

void TDlgSnapShotSeiten::bBereichBearbeitenClick() {
  auto& t = SnapShotBereiche();
  const int zeile = sgSnapShotBereiche->currentRow();
  if (gesperrt_ || zeile < 0 || zeile >= static_cast<int>(t.size())) {
    QApplication::beep();
    return;
  }
  TDlgNeuerBereichf dlg(sgSnapShotBereiche->window(), t[static_cast<std::size_t>(zeile)]);
  if (plc::DialogModal(dlg) != QDialog::Accepted) return;
  const SnapShotBereich b = t[static_cast<std::size_t>(zeile)];
  const Zusammenfassung z = BereicheZusammenfassen(t, zeile, b.code, b.start, b.laenge, b.db);
  if (z.index >= 0) {
    t.erase(t.begin() + zeile);
    SnapShotBereicheAnzeigen();
    sgSnapShotBereiche->setCurrentCell(z.index > zeile ? z.index - 1 : z.index, 0);
    TabelleGeaendert(true);
    core::InfoMeldung(core::SprachTextF(z.gewachsen ? 1854 : 1855, z.index + 1) + "\n" + core::SprachText(1856));
    return;
  }
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(true);
}

void TDlgSnapShotSeiten::bBereichLoeschenClick() {
  auto& t = SnapShotBereiche();
  const int zeile = sgSnapShotBereiche->currentRow();
  if (gesperrt_ || zeile < 0 || zeile >= static_cast<int>(t.size())) {
    QApplication::beep();
    return;
  }
  t.erase(t.begin() + zeile);
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(true);
}

void TDlgSnapShotSeiten::bTabelleLoeschenClick() {
  if (gesperrt_ || core::JaNeinFrage(core::SprachText(1857)) != core::kIdYes) return;
  SnapShotBereiche().clear();
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(false);
}

void TDlgSnapShotSeiten::bSpeichernClick() {
  if (gesperrt_) return;
  if (SnapShotBereicheSpeichern(bereichsDatei_)) TabelleGeaendert(false);
}

// ---- Evaluation page -----------------------------------------------------------------------

void TDlgSnapShotSeiten::cbDatumChange() {
  const std::string datum = cbDatum->currentText().toStdString();
  zeilen_ = SnapShotZeilen(dateien_, datum);
  fuellen_ = true;
  sgSnapShotFileListe->setRowCount(static_cast<int>(zeilen_.size()));
  for (int i = 0; i < static_cast<int>(zeilen_.size()); ++i) {
    const auto& z = zeilen_[static_cast<std::size_t>(i)];
    sgSnapShotFileListe->setItem(i, 0, Zelle(std::to_string(z.nummer), false));
    sgSnapShotFileListe->setItem(i, 1, Zelle(std::to_string(z.ereignis), false));
    sgSnapShotFileListe->setItem(i, 2, Zelle(z.uhrzeit, false));
    sgSnapShotFileListe->setItem(i, 3, Zelle("", false));
  }
  if (!zeilen_.empty()) sgSnapShotFileListe->setCurrentCell(0, 0);
  fuellen_ = false;
  if (!zeilen_.empty()) DateiZeileGewaehlt(0);
}

void TDlgSnapShotSeiten::DateiZeileGewaehlt(int zeile) {
  if (zeile < 0 || zeile >= static_cast<int>(zeilen_.size())) return;
  if (!SnapShotDateiLaden(zeilen_[static_cast<std::size_t>(zeile)].index)) {
    core::FehlerMeldungNr(1864);
    return;
  }
  lSnapshots->setText(Q(core::SprachTextF(1863, cbDatum->currentText().toStdString(),
                                          static_cast<int>(SnapShotZeitWert(snapShot_)))));
  VariablenAuswerten();
}

bool TDlgSnapShotSeiten::SnapShotDateiLaden(std::size_t index) {
  if (index >= dateien_.size()) return false;
  const std::string pfad = platform::PfadFinden(ordner_ + "SNAPSHOTS/" + dateien_[index]);
  std::ifstream in(pfad, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.empty()) return false;
  snapShot_ = std::move(b);
  return true;
}

void TDlgSnapShotSeiten::VariablenZeigen(const std::vector<SnapShotVariable>& zeilen) {
  const bool vorher = fuellen_;
  fuellen_ = true;
  sgVarsSnapShot->setRowCount(static_cast<int>(zeilen.size()));
  for (int i = 0; i < static_cast<int>(zeilen.size()); ++i) {
    for (int s = 0; s < 4; ++s) {
      sgVarsSnapShot->setItem(i, s, Zelle(zeilen[static_cast<std::size_t>(i)][static_cast<std::size_t>(s)], s != 2));
    }
  }
  fuellen_ = vorher;
}

std::vector<SnapShotVariable> TDlgSnapShotSeiten::Variablen() const {
  std::vector<SnapShotVariable> r;
  for (int i = 0; i < sgVarsSnapShot->rowCount(); ++i) {
    SnapShotVariable v;
    for (int s = 0; s < 4; ++s) {
      const QTableWidgetItem* z = sgVarsSnapShot->item(i, s);
      v[static_cast<std::size_t>(s)] = z ? z->text().toStdString() : "";
    }
    r.push_back(std::move(v));
  }
  return r;
}

void TDlgSnapShotSeiten::VariablenAuswerten() {
  auto v = Variablen();
  for (auto& z : v) {
    if (!z[0].empty()) z[2] = SnapShotVariableAuswerten(z[0], z[1], snapShot_);
  }
  VariablenZeigen(v);
}

void TDlgSnapShotSeiten::sgVarsSnapShotGeaendert(int zeile, int spalte) {
  if (fuellen_) return;
  auto v = Variablen();
  auto& z = v[static_cast<std::size_t>(zeile)];
  std::string& text = z[static_cast<std::size_t>(spalte)];
  // Upper case without blanks; a comment also loses its ';' (the file's separator).
  if (spalte != 3) text = QString::fromStdString(text).toUpper().toStdString();
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  if (spalte == 3 || spalte == 1) text.erase(std::remove(text.begin(), text.end(), ';'), text.end());
  if (spalte == 0 && !text.empty()) {
    std::uint16_t code = 0, adresse = 0, breite = 0, db = 0;
    if (core::OperandZerlegen(text, code, adresse, breite, db)) {
      const auto typen = core::TypenZuBereich(code);
      if (!typen.empty() && std::find(typen.begin(), typen.end(), z[1]) == typen.end()) z[1] = typen.front();
    }
  }
  if (!z[0].empty()) z[2] = SnapShotVariableAuswerten(z[0], z[1], snapShot_);
  // The list always ends with one empty row.
  if (!v.back()[0].empty()) v.push_back({});
  VariablenZeigen(v);
}

}  // namespace aufzeichnung
