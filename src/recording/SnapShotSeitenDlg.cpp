/*
 * Builds the snapshot GUI: a small dialog that edits one range, plus two pages of a larger dialog,
 * one for the process-wide range table and one for evaluating recorded snapshot files. The range
 * page edits SnapShotBereiche() in place, merges new or edited ranges with BereicheZusammenfassen,
 * and tracks unsaved changes in geaendert_, shown as a '*' beside the byte total. The evaluation
 * page lists the files of the window's SNAPSHOTS folder (or one given file) by date, loads the
 * chosen one into snapShot_ and evaluates each operand row against it. Edits to the variable list
 * read all rows back from the cells, change that copy and rebuild the table, with fuellen_ set
 * while cells are filled so the table's own signals do not re-enter the handlers. The variable
 * list is written only by Schliessen, which also saves the range table unless the pages are
 * locked.
 */
#include "SnapShotSeitenDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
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
#include "DialogTeileWidget.h"
#include "MenueKuerzelGui.h"
#include "Zeitstempel.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace aufzeichnung {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
// Language text number nr as a QString, used for every caption, header and button below.
QString T(int nr) { return Q(core::SprachText(nr)); }

// A decimal number of an edit; -1 when the text is not one.
int Zahl(const QLineEdit* e) {
  // Only a plain base-10 integer parses: "0x10" or "abc" give -1, while "-5" gives -5. Callers
  // therefore reject every negative result, not just -1.
  bool ok = false;
  const int n = e->text().trimmed().toInt(&ok);
  return ok ? n : -1;
}

QTableWidgetItem* Zelle(const std::string& text, bool editierbar) {
  // The new item is handed to QTableWidget::setItem, which takes ownership, so no caller deletes
  // it.
  auto* z = new QTableWidgetItem(Q(text));
  if (!editierbar) z->setFlags(z->flags() & ~Qt::ItemIsEditable);
  return z;
}

// The cells of the variable list: white, an operand that does not parse on red, texts centred
// vertically with a small left margin, the focused cell framed like the signal list's.
class VariablenZeichner : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The whole cell rect is filled (red when kUngueltigRolle is set, else white), so a selected
  // cell shows no selection colour, only the focus frame drawn by signale::FokusRahmenZeichnen.
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    // save/restore keeps the pen and font set here from leaking into the next cell painted.
    p->save();
    const QRect r = o.rect;
    const bool ungueltig = i.data(TDlgSnapShotSeiten::kUngueltigRolle).toBool();
    p->fillRect(r, ungueltig ? QColor(0xFF, 0, 0) : QColor(Qt::white));
    p->setPen(Qt::black);
    p->setFont(o.font);
    // The text rect is inset 5 pixels on the left and 2 on the right. TextSingleLine keeps a long
    // value from wrapping inside the row.
    p->drawText(r.adjusted(5, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                i.data(Qt::DisplayRole).toString());
    signale::FokusRahmenZeichnen(*p, o, i);
    p->restore();
  }
};

// Only the success of core::OperandZerlegen counts here; the parsed code, address, width and DB
// number are thrown away.
bool OperandParst(const std::string& operand) {
  std::uint16_t code = 0, adresse = 0, breite = 0, db = 0;
  return core::OperandZerlegen(operand, code, adresse, breite, db);
}

}  // namespace

// ---- The range dialog ----------------------------------------------------------------------

TDlgNeuerBereichf::TDlgNeuerBereichf(QWidget* owner, SnapShotBereich& bereich) : QDialog(owner), bereich_(bereich) {
  // The edits are filled from `bereich`, but `bereich_` (a reference to the caller's range) is
  // written only in accept, so a cancelled dialog leaves it untouched.
  setWindowTitle(T(1881));
  auto* form = new QFormLayout;
  cb = new QComboBox(this);
  cb->setObjectName("cb");
  // Item i gets text 1873 + i, so combo index i always stands for kSnapBereichsCodes[i]; Anzeigen
  // and accept depend on this.
  for (int i = 0; i < static_cast<int>(kSnapBereichsCodes.size()); ++i) cb->addItem(T(1873 + i));
  const auto* it = std::find(kSnapBereichsCodes.begin(), kSnapBereichsCodes.end(), bereich.code);
  // A code not in the list, such as the 0 of a new range, preselects index 2, which is
  // kSnapMerker.
  cb->setCurrentIndex(it == kSnapBereichsCodes.end() ? 2 : static_cast<int>(it - kSnapBereichsCodes.begin()));
  eStartAdr = new QLineEdit(QString::number(bereich.start), this);
  eStartAdr->setObjectName("eStartAdr");
  eAnzBytes = new QLineEdit(QString::number(bereich.laenge), this);
  eAnzBytes->setObjectName("eAnzBytes");
  eDBNr = new QLineEdit(QString::number(bereich.db), this);
  eDBNr->setObjectName("eDBNr");
  eBemerkung = new QLineEdit(Q(bereich.kommentar), this);
  eBemerkung->setObjectName("eBemerkung");
  // The 199-character limit counts characters. accept additionally cuts the UTF-8 bytes to 205 so
  // the text fits the 206-byte field with its terminating zero.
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
  knoepfe->addButton(T(1213), QDialogButtonBox::AcceptRole)->setObjectName("bOk");
  knoepfe->addButton(T(1214), QDialogButtonBox::RejectRole)->setObjectName("bAbbruch");
  connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* l = new QVBoxLayout(this);
  auto* gb = new QLabel(T(1872), this);
  l->addWidget(gb);
  l->addLayout(form);
  l->addWidget(knoepfe);
  connect(cb, &QComboBox::currentIndexChanged, this, &TDlgNeuerBereichf::Anzeigen);
  // Every change of area, start, length or DB number refreshes the preview label and the DB
  // field's visibility; the call below sets both for the initial values.
  for (QLineEdit* e : {eStartAdr, eAnzBytes, eDBNr}) connect(e, &QLineEdit::textChanged, this, &TDlgNeuerBereichf::Anzeigen);
  Anzeigen();
}

void TDlgNeuerBereichf::Anzeigen() {
  // An empty combo (index -1) is treated as index 0 so the array is never indexed with a negative
  // value.
  const std::uint16_t code = kSnapBereichsCodes[static_cast<std::size_t>(std::max(0, cb->currentIndex()))];
  const bool db = code == kSnapDatenbaustein;
  eDBNr->setVisible(db);
  lDBNr->setVisible(db);
  const int start = Zahl(eStartAdr), laenge = Zahl(eAnzBytes), nr = Zahl(eDBNr);
  // The preview appears only when all three edits hold numbers in 0..0xFFFF. The DB edit is
  // checked even while hidden, which is harmless because it starts with the range's own DB number.
  // Any other input, or an unknown code, leaves the label empty.
  const auto text = start >= 0 && start <= 0xFFFF && laenge >= 0 && laenge <= 0xFFFF && nr >= 0 && nr <= 0xFFFF
                        ? BereichAlsText(code, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(laenge),
                                         static_cast<std::uint16_t>(nr))
                        : std::nullopt;
  lEingestellterBereich->setText(Q(text.value_or("")));
}

// Rejected input shows error 1880 and returns without calling QDialog::accept, so the dialog stays
// open for correction. For example, Merker start 10 length 0 fails SnapShotBereichGueltig because
// the length must be at least 1.
void TDlgNeuerBereichf::accept() {
  const std::uint16_t code = kSnapBereichsCodes[static_cast<std::size_t>(std::max(0, cb->currentIndex()))];
  const int start = Zahl(eStartAdr), laenge = Zahl(eAnzBytes);
  // Only data-block ranges take the DB edit; every other area stores DB number 0.
  const int db = code == kSnapDatenbaustein ? Zahl(eDBNr) : 0;
  if (!SnapShotBereichGueltig(code, start, laenge) || db < 0 || db > 0xFFFF) {
    core::FehlerMeldungNr(1880);
    return;
  }
  bereich_.code = code;
  bereich_.start = static_cast<std::uint16_t>(start);
  bereich_.laenge = static_cast<std::uint16_t>(laenge);
  bereich_.db = static_cast<std::uint16_t>(db);
  // The comment is cut to 205 bytes, one less than kSnapShotKommentarGroesse, to leave room for
  // the terminating zero in the 216-byte record.
  bereich_.kommentar = eBemerkung->text().toStdString().substr(0, kSnapShotKommentarGroesse - 1);
  QDialog::accept();
}

// ---- The pages -----------------------------------------------------------------------------

TDlgSnapShotSeiten::TDlgSnapShotSeiten(QWidget* bereichSeite, QWidget* auswertSeite, std::string ordner,
                                       std::string bereichsDatei, const std::string& snapShotName,
                                       bool gesperrt, std::function<std::string(int ereignis)> kommentar)
    : QObject(bereichSeite),
      ordner_(std::move(ordner)),
      bereichsDatei_(std::move(bereichsDatei)),
      gesperrt_(gesperrt || !snapShotName.empty()),
      kommentar_(std::move(kommentar)) {
  // Range page.
  auto* l = new QVBoxLayout(bereichSeite);
  // The range page: a four-column table of the ranges, a row of buttons, the unsaved marker and
  // the byte total.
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
  // Every button is created disabled when the pages are locked (recording running, or a single
  // snapshot file shown), so the range table cannot change through them.
  auto knopf = [&](QPushButton*& b, int text, const char* name) {
    b = new QPushButton(T(text), bereichSeite);
    b->setObjectName(name);
    b->setEnabled(!gesperrt_);
    zeile->addWidget(b);
  };
  knopf(bBereichNeu, 9360, "bBereichNeu");
  knopf(bBereichBearbeiten, 9361, "bBereichBearbeiten");
  knopf(bBereichLoeschen, 1237, "bBereichLoeschen");
  knopf(bTabelleLoeschen, 1386, "bTabelleLoeschen");
  knopf(bSpeichern, 1841, "bSpeichern");
  knopf(bBereichLaden, 1839, "bBereichLaden");
  knopf(bBereichSpeichernUnter, 1840, "bBereichSpeichernUnter");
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
  connect(bBereichLaden, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bBereichLadenClick);
  connect(bBereichSpeichernUnter, &QPushButton::clicked, this, &TDlgSnapShotSeiten::bBereichSpeichernUnterClick);
  // A locked table gets no double-click, no cell-edit handler and no key filter, so no path below
  // can change a range.
  if (!gesperrt_) {
    connect(sgSnapShotBereiche, &QTableWidget::cellDoubleClicked, this, &TDlgSnapShotSeiten::bBereichBearbeitenClick);
    connect(sgSnapShotBereiche, &QTableWidget::cellChanged, this, &TDlgSnapShotSeiten::sgSnapShotBereicheSetEditText);
    sgSnapShotBereiche->installEventFilter(this);
  }
  // Length and comment are typed in place (a double click opens the range dialog).
  sgSnapShotBereiche->setEditTriggers(gesperrt_ ? QAbstractItemView::NoEditTriggers
                                                : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // The window's ranges come into the process-wide table when the dialog opens; while the window
  // records, the table stays as the recording uses it.
  if (!gesperrt) SnapShotBereicheLaden(bereichsDatei_);
  // The freshly loaded table counts as unchanged; TabelleGeaendert(false) also fills in the byte
  // total. The load above tests the parameter `gesperrt`, so pages locked only because a snapshot
  // file is given still load the range file.
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(false);

  // Evaluation page.
  auto* a = new QVBoxLayout(auswertSeite);
  // The evaluation page: this label is shown instead of the two groups below when no snapshot file
  // is found.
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
  // The delegate is parented to the table and so is deleted with it. It reads the roles
  // kUngueltigRolle that VariablenZeigen sets on operand cells.
  sgVarsSnapShot->setItemDelegate(new VariablenZeichner(sgVarsSnapShot));
  const int vbreiten[] = {80, 80, 150, 210};
  for (int i = 0; i < 4; ++i) sgVarsSnapShot->setColumnWidth(i, vbreiten[i]);
  g2->addWidget(sgVarsSnapShot);
  auto* formate = new QHBoxLayout;
  // Each label is named "l" plus its text from the third character on, e.g. "1=WORD" gives
  // "lWORD". All start hidden until a format cell is entered.
  auto label = [&](QLabel*& l, const char* text) {
    l = new QLabel(text, gbSnapAuswerten2);
    l->setObjectName(QString("l") + QString(text).mid(2));
    l->setVisible(false);
    formate->addWidget(l);
  };
  label(lWORD, "1=WORD");
  label(lINT, "2=INT");
  label(lDINT, "3=DINT");
  label(lDWORD, "4=DWORD");
  label(lFLOAT, "5=FLOAT");
  formate->addStretch();
  g2->addLayout(formate);
  // Unlike the range table, the variable list gets its key filter even when locked, because the
  // variable list never belongs to the recording.
  sgVarsSnapShot->installEventFilter(this);
  sgVarsSnapShot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sgVarsSnapShot, &QWidget::customContextMenuRequested, this, &TDlgSnapShotSeiten::VarsPopup);
  // Entering the format column either takes the only format of a bit or byte operand at once or
  // shows the key labels of the fitting formats; any other column hides them. This is skipped
  // while cells are being filled.
  connect(sgVarsSnapShot, &QTableWidget::currentCellChanged, this, [this](int zeile, int spalte, int, int) {
    if (fuellen_) return;
    if (spalte == 1) {
      FormatSpalteGewaehlt(zeile);
    } else {
      FormatLabelsZeigen({});
    }
  });
  sgSnapShotFileListe->setContextMenuPolicy(Qt::CustomContextMenu);
  // Right-clicking a file row first makes it current, then offers the go-to action for that row; a
  // click below the last row shows no menu.
  connect(sgSnapShotFileListe, &QWidget::customContextMenuRequested, this, [this](const QPoint& wo) {
    const int zeile = sgSnapShotFileListe->rowAt(wo.y());
    if (zeile < 0) return;
    sgSnapShotFileListe->setCurrentCell(zeile, 0);
    QMenu menue(sgSnapShotFileListe);
    menue.setObjectName("PopupMenuSnapShots");
    QAction* gehe = menue.addAction(T(1003));
    gehe->setObjectName("PopUpGeheZuSnapshot");
    connect(gehe, &QAction::triggered, this, [this, zeile] { GeheZuSnapshot(zeile); });
    core::MenueKuerzelSetzen(&menue);
    menue.exec(sgSnapShotFileListe->viewport()->mapToGlobal(wo));
  });
  a->addWidget(gbSnapAuswerten1);
  a->addWidget(gbSnapAuswerten2);

  // With a given file name only that file is listed; otherwise the SNAPSHOTS folder is scanned.
  if (!snapShotName.empty()) {
    dateien_.push_back(snapShotName);
  } else {
    std::error_code ec;
    const std::string snapOrdner = platform::PfadFinden(ordner_ + "SNAPSHOTS");
    // The error_code overload turns a missing or unreadable folder into an empty list instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator(snapOrdner, ec)) {
      std::string ext = e.path().extension().string();
      // The extension is upper-cased before comparing, so ".ssbin" and ".SSBIN" both count.
      // Directories and other non-regular entries are skipped.
      std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      if (ext == ".SSBIN" && e.is_regular_file(ec)) dateien_.push_back(e.path().filename().string());
    }
    // Sorting puts the names in the order the snapshots were taken, which is the order
    // SnapShotDaten and SnapShotZeilen return.
    SnapShotNamenSortieren(dateien_);
  }
  // fuellen_ keeps the already connected currentCellChanged handler of the variable list from
  // running while the list is filled.
  fuellen_ = true;
  for (const auto& d : SnapShotDaten(dateien_)) cbDatum->addItem(Q(d));
  // A missing or unreadable list file gives one empty row, so the table always has a row to type
  // into.
  VariablenZeigen(SnapShotVariablenLesen(ordner_ + "Default.SnapShotVar").value_or(std::vector<SnapShotVariable>{{}}));
  fuellen_ = false;
  // Both groups are shown only when at least one date exists, i.e. at least one snapshot file was
  // found.
  const bool vorhanden = cbDatum->count() > 0;
  gbSnapAuswerten1->setVisible(vorhanden);
  gbSnapAuswerten2->setVisible(vorhanden);
  lKeineSnapShotAufzeichnungVorhanden->setVisible(!vorhanden);
  // These handlers are connected only after filling, so building the combo and list does not
  // trigger them. cbDatumChange is then run once by hand.
  connect(cbDatum, &QComboBox::currentIndexChanged, this, &TDlgSnapShotSeiten::cbDatumChange);
  connect(sgSnapShotFileListe, &QTableWidget::currentCellChanged, this,
          [this](int zeile, int, int alt, int) {
            if (!fuellen_ && zeile != alt) DateiZeileGewaehlt(zeile);
          });
  connect(sgVarsSnapShot, &QTableWidget::cellChanged, this, &TDlgSnapShotSeiten::sgVarsSnapShotGeaendert);
  if (vorhanden) cbDatumChange();
}

// Saves the range table (unless locked) to the current range file, then always saves the variable
// list. Each save is passed to core::SpeichernOderMelden with its own file name.
void TDlgSnapShotSeiten::Schliessen() {
  if (!gesperrt_) {
    core::SpeichernOderMelden(bereichsDatei_, [&] { return SnapShotBereicheSpeichern(bereichsDatei_); });
  }
  const std::string variablen = ordner_ + "Default.SnapShotVar";
  core::SpeichernOderMelden(variablen, [&] { return SnapShotVariablenSchreiben(variablen, Variablen()); });
}

// ---- Range page ----------------------------------------------------------------------------

void TDlgSnapShotSeiten::SnapShotBereicheAnzeigen() {
  // Rebuilds every row from the process-wide table and keeps the current row where possible. For
  // example, row 5 in a table that shrank to 3 rows becomes row 2, and no current row (-1) becomes
  // row 0.
  const auto& t = SnapShotBereiche();
  const int aktuell = sgSnapShotBereiche->currentRow();
  // The previous flag is restored rather than cleared, because this also runs inside handlers that
  // already set fuellen_.
  const bool vorher = fuellen_;
  fuellen_ = true;
  sgSnapShotBereiche->setRowCount(static_cast<int>(t.size()));
  for (int i = 0; i < static_cast<int>(t.size()); ++i) {
    const auto& b = t[static_cast<std::size_t>(i)];
    sgSnapShotBereiche->setItem(i, 0, Zelle(core::SprachTextF(1852, i + 1), false));
    sgSnapShotBereiche->setItem(i, 1, Zelle(BereichAlsText(b.code, b.start, b.laenge, b.db).value_or(""), false));
    // Length and comment are editable unless locked; area and row number are changed only through
    // the range dialog.
    sgSnapShotBereiche->setItem(i, 2, Zelle(std::to_string(b.laenge), !gesperrt_));
    sgSnapShotBereiche->setItem(i, 3, Zelle(b.kommentar, !gesperrt_));
  }
  if (!t.empty()) sgSnapShotBereiche->setCurrentCell(std::clamp(aktuell, 0, static_cast<int>(t.size()) - 1), 0);
  fuellen_ = vorher;
}

void TDlgSnapShotSeiten::sgSnapShotBereicheSetEditText(int zeile, int spalte) {
  auto& t = SnapShotBereiche();
  // Handles only user edits: the rebuild at the end replaces the items, and its cellChanged
  // signals arrive with fuellen_ set.
  if (fuellen_ || gesperrt_ || zeile < 0 || zeile >= static_cast<int>(t.size())) return;
  SnapShotBereich& b = t[static_cast<std::size_t>(zeile)];
  const QTableWidgetItem* z = sgSnapShotBereiche->item(zeile, spalte);
  const std::string text = z ? z->text().toStdString() : "";
  if (spalte == 2) {
    // A length the snapshot writer cannot hold is refused: the cell shows the stored one again.
    bool ok = false;
    const int laenge = QString::fromStdString(text).trimmed().toInt(&ok);
    // The new length is checked against the range's stored code and start. For example, a timer
    // range from 100 with 40000 timers needs 100 + 2 x 40000 > 65535 and is refused with a beep.
    if (ok && SnapShotBereichGueltig(b.code, b.start, laenge)) {
      b.laenge = static_cast<std::uint16_t>(laenge);
    } else {
      QApplication::beep();
    }
  } else if (spalte == 3) {
    b.kommentar = text.substr(0, kSnapShotKommentarGroesse - 1);
  }
  // The rebuild shows the stored value again, so a refused length disappears from the cell. The
  // call below refreshes the byte total and leaves the changed marker in the state it had.
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(geaendert_);
}

// An empty table is never reported as unsaved, since saving it writes nothing.
bool TDlgSnapShotSeiten::UngespeicherteBereiche() const {
  return !gesperrt_ && geaendert_ && !SnapShotBereiche().empty();
}

void TDlgSnapShotSeiten::bBereichLadenClick() {
  if (gesperrt_) return;
  if (UngespeicherteBereiche()) {
    // Cancel aborts the load; No discards the unsaved ranges; Yes saves them first.
    const int a = core::JaNeinAbbrechenFrageNr(1832);
    if (a == core::kIdCancel) return;
    // Ranges that could not be saved are not replaced by the ones loaded.
    if (a == core::kIdYes &&
        !core::SpeichernOderMelden(bereichsDatei_, [&] { return SnapShotBereicheSpeichern(bereichsDatei_); })) {
      return;
    }
  }
  // A non-native open dialog starting in the window folder that accepts only an existing file.
  QFileDialog d(sgSnapShotBereiche->window(), T(1839), Q(ordner_), "SnapShot (*.SnapShot)");
  d.setObjectName("BereicheLadenDialog");
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setDefaultSuffix("SnapShot");
  if (plc::DialogModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
    BereichsDateiLaden(d.selectedFiles().front().toStdString());
  }
}

// The path must contain ".SnapShot" (case-sensitive, anywhere in the path); otherwise the table is
// left as it is. On success the loaded file becomes the one that Speichern and Schliessen write,
// and the marker is cleared. A partial read keeps the records read and the previous marker.
bool TDlgSnapShotSeiten::BereichsDateiLaden(const std::string& pfad) {
  bool ok = false;
  if (pfad.find(".SnapShot") != std::string::npos && SnapShotBereicheLaden(pfad)) {
    bereichsDatei_ = pfad;
    ok = true;
  }
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(ok ? false : geaendert_);
  return ok;
}

// The chosen path goes through BereichsDateiSpeichernUnter, which applies the same ".SnapShot"
// check as loading.
void TDlgSnapShotSeiten::bBereichSpeichernUnterClick() {
  if (gesperrt_) return;
  QFileDialog d(sgSnapShotBereiche->window(), T(1840), Q(ordner_), "SnapShot (*.SnapShot)");
  d.setObjectName("BereicheSpeichernDialog");
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix("SnapShot");
  if (plc::DialogModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
    BereichsDateiSpeichernUnter(d.selectedFiles().front().toStdString());
  }
}

// On success the new path becomes the range file for later saves and the table counts as saved.
bool TDlgSnapShotSeiten::BereichsDateiSpeichernUnter(const std::string& pfad) {
  if (gesperrt_ || pfad.find(".SnapShot") == std::string::npos || !SnapShotBereicheSpeichern(pfad)) return false;
  bereichsDatei_ = pfad;
  TabelleGeaendert(false);
  return true;
}

// Sets the changed flag, shows "*" for it, and totals each range's stored length (a timer range of
// length 5 adds 5) for text 1859.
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
  // New ranges stop at 99: with 98 ranges, 99 >= 100 is false and a range is added; with 99, 100
  // >= 100 refuses.
  if (t.size() + 1 >= static_cast<std::size_t>(kMaxSnapShotBereiche)) {
    core::FehlerMeldungNr(1853);
    return;
  }
  // Code 0 makes the range dialog preselect the flag area (index 2); length 1 is the smallest
  // valid length.
  SnapShotBereich neu{0, 0, 1, 0, ""};
  TDlgNeuerBereichf dlg(sgSnapShotBereiche->window(), neu);
  if (plc::DialogModal(dlg) != QDialog::Accepted) return;
  // A new range that overlaps or touches one of the same area and DB is merged into it instead of
  // being appended. Message 1854 says it grew, 1855 that the new one lay inside; both give the
  // 1-based row.
  const Zusammenfassung z = BereicheZusammenfassen(t, -1, neu.code, neu.start, neu.laenge, neu.db);
  if (z.index >= 0) {
    SnapShotBereicheAnzeigen();
    sgSnapShotBereiche->setCurrentCell(z.index, 0);
    TabelleGeaendert(true);
    core::InfoMeldungNr(z.gewachsen ? 1854 : 1855, z.index + 1);
    return;
  }
  // No merge: the range becomes the last row and is selected.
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
  // The dialog writes straight into the table entry on OK, so from here on the row already holds
  // the edited values.
  TDlgNeuerBereichf dlg(sgSnapShotBereiche->window(), t[static_cast<std::size_t>(zeile)]);
  if (plc::DialogModal(dlg) != QDialog::Accepted) return;
  const SnapShotBereich b = t[static_cast<std::size_t>(zeile)];
  // The edited range is merged into another one, skipping itself, when they now overlap or touch.
  // It is then removed and text 1856 is added to the message.
  const Zusammenfassung z = BereicheZusammenfassen(t, zeile, b.code, b.start, b.laenge, b.db);
  if (z.index >= 0) {
    t.erase(t.begin() + zeile);
    SnapShotBereicheAnzeigen();
    // Removing the edited row shifts every later row up by one. For example, edited row 2 merged
    // into row 5 leaves the merged range at row 4.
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
  // Deletes the current row; without a current row there is only a beep.
  t.erase(t.begin() + zeile);
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(true);
}

void TDlgSnapShotSeiten::bTabelleLoeschenClick() {
  // After a Yes the table is emptied and counts as unsaved-free; SnapShotBereicheSpeichern writes
  // nothing for an empty table, so the range file keeps its ranges.
  if (gesperrt_ || core::JaNeinFrage(core::SprachText(1857)) != core::kIdYes) return;
  SnapShotBereiche().clear();
  SnapShotBereicheAnzeigen();
  TabelleGeaendert(false);
}

void TDlgSnapShotSeiten::bSpeichernClick() {
  if (gesperrt_) return;
  // Writes to the current range file; on failure the marker simply stays and no message is shown
  // here.
  if (SnapShotBereicheSpeichern(bereichsDatei_)) TabelleGeaendert(false);
}

// ---- Evaluation page -----------------------------------------------------------------------

void TDlgSnapShotSeiten::cbDatumChange() {
  const std::string datum = cbDatum->currentText().toStdString();
  // One row per file of the chosen date; each row's index refers to its file in dateien_.
  zeilen_ = SnapShotZeilen(dateien_, datum);
  // Filling sets fuellen_ so the row-change handler does not load files while rows are added. The
  // first file is then loaded once explicitly.
  fuellen_ = true;
  sgSnapShotFileListe->setRowCount(static_cast<int>(zeilen_.size()));
  for (int i = 0; i < static_cast<int>(zeilen_.size()); ++i) {
    const auto& z = zeilen_[static_cast<std::size_t>(i)];
    sgSnapShotFileListe->setItem(i, 0, Zelle(std::to_string(z.nummer), false));
    sgSnapShotFileListe->setItem(i, 1, Zelle(std::to_string(z.ereignis), false));
    sgSnapShotFileListe->setItem(i, 2, Zelle(z.uhrzeit, false));
    // The comment column comes from the caller's callback for the event row index, empty when none
    // was given.
    sgSnapShotFileListe->setItem(i, 3, Zelle(kommentar_ ? kommentar_(z.ereignis) : std::string(), false));
  }
  if (!zeilen_.empty()) sgSnapShotFileListe->setCurrentCell(0, 0);
  fuellen_ = false;
  // A date without rows loads nothing, so snapShot_ keeps the previously loaded file.
  if (!zeilen_.empty()) DateiZeileGewaehlt(0);
}

void TDlgSnapShotSeiten::DateiZeileGewaehlt(int zeile) {
  if (zeile < 0 || zeile >= static_cast<int>(zeilen_.size())) return;
  // A failed load shows error 1864 and leaves both the previous file's data and its values in
  // place.
  if (!SnapShotDateiLaden(zeilen_[static_cast<std::size_t>(zeile)].index)) {
    core::FehlerMeldungNr(1864);
    return;
  }
  // Text 1863 shows the date together with the time value of the file's last block.
  lSnapshots->setText(Q(core::SprachTextF(1863, cbDatum->currentText().toStdString(),
                                          static_cast<int>(SnapShotZeitWert(snapShot_)))));
  VariablenAuswerten();
}

// Reads the whole file into memory. A missing or empty file counts as failure, and snapShot_ is
// replaced only on success.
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
      // Only operand and comment cells are editable: the format is set by keys or the popup, and
      // the value is always computed.
      sgVarsSnapShot->setItem(i, s, Zelle(zeilen[static_cast<std::size_t>(i)][static_cast<std::size_t>(s)], s == 0 || s == 3));
    }
    const std::string& operand = zeilen[static_cast<std::size_t>(i)][0];
    // kVorherRolle keeps the operand as displayed, so sgVarsSnapShotGeaendert can compare an
    // edited operand with the one before the edit.
    sgVarsSnapShot->item(i, 0)->setData(kVorherRolle, QString::fromStdString(operand));
    // Only a non-empty operand that fails to parse is painted red; an empty row stays white.
    if (!operand.empty() && !OperandParst(operand)) sgVarsSnapShot->item(i, 0)->setData(kUngueltigRolle, true);
  }
  fuellen_ = vorher;
}

// Reads the rows back from the cells as they stand; a missing item reads as "".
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
    // Rows with an empty operand keep their value cell unchanged.
    if (!z[0].empty()) z[2] = SnapShotVariableAuswerten(z[0], z[1], snapShot_);
  }
  VariablenZeigen(v);
}

// The edited cell is cleaned, a format may be chosen, the row is evaluated and the whole list is
// redisplayed. The redisplay runs with fuellen_ set, so it does not call this handler again.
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
      // The format is chosen anew when there is none or the operand's area or width changed
      // (IW0 to MW0 gives WORD again, MW0 to MW2 keeps what the user chose).
      const QTableWidgetItem* zelle = sgVarsSnapShot->item(zeile, 0);
      // The role still holds the operand from the last redisplay, i.e. the text before this edit.
      const std::string vorher = zelle ? zelle->data(kVorherRolle).toString().toStdString() : std::string();
      std::uint16_t vorherCode = 0;
      // adresse, breite and db only receive the old operand's parts as scratch; only the two codes
      // are compared.
      const bool gleicheArt =
          !vorher.empty() && core::OperandZerlegen(vorher, vorherCode, adresse, breite, db) && vorherCode == code;
      const auto typen = core::TypenZuBereich(code);
      // The area's first type becomes the format when the row had none or the code changed; an
      // area without types leaves the format as it was.
      if (!typen.empty() && (z[1].empty() || !gleicheArt)) z[1] = typen.front();
    }
  }
  if (!z[0].empty()) z[2] = SnapShotVariableAuswerten(z[0], z[1], snapShot_);
  // The list always ends with one empty row.
  if (!v.back()[0].empty()) v.push_back({});
  VariablenZeigen(v);
}

// ---- Formats, popup edits and go-to ---------------------------------------------------------

std::vector<std::string> TDlgSnapShotSeiten::PassendeFormate(int zeile) const {
  // Fitting formats are the types of the operand's area; an empty or unparsable operand, or a row
  // without an item (e.g. -1), gives none.
  const QTableWidgetItem* z = sgVarsSnapShot->item(zeile, 0);
  std::uint16_t code = 0, adresse = 0, breite = 0, db = 0;
  if (!z || z->text().isEmpty() || !core::OperandZerlegen(z->text().toStdString(), code, adresse, breite, db)) return {};
  return core::TypenZuBereich(code);
}

void TDlgSnapShotSeiten::FormatLabelsZeigen(const std::vector<std::string>& formate) {
  auto hat = [&](const char* f) { return std::find(formate.begin(), formate.end(), f) != formate.end(); };
  // Each label appears only when its format fits, so the shown keys are exactly those FormatTaste
  // accepts for this row.
  lWORD->setVisible(hat("WORD"));
  lINT->setVisible(hat("INT"));
  lDINT->setVisible(hat("DINT"));
  lDWORD->setVisible(hat("DWORD"));
  lFLOAT->setVisible(hat("FLOAT"));
}

void TDlgSnapShotSeiten::FormatSpalteGewaehlt(int zeile) {
  const std::vector<std::string> f = PassendeFormate(zeile);
  // A bit or a byte has one format only: it is taken at once.
  if (f.size() == 1 && (f.front() == "BOOL" || f.front() == "BYTE")) {
    FormatSetzen(zeile, f.front());
    FormatLabelsZeigen({});
    return;
  }
  FormatLabelsZeigen(f);
}

// Keys 1/W, 2/I, 3, 4 and 5/F select WORD, INT, DINT, DWORD and FLOAT. A key is refused unless the
// operand has at least two formats and the chosen one is among them; for example, an operand whose
// only type is BYTE refuses every key.
bool TDlgSnapShotSeiten::FormatTaste(int taste) {
  const int zeile = sgVarsSnapShot->currentRow();
  if (zeile < 0 || sgVarsSnapShot->currentColumn() != 1) return false;
  const char* format = nullptr;
  switch (taste) {
    case Qt::Key_1: case Qt::Key_W: format = "WORD"; break;
    case Qt::Key_2: case Qt::Key_I: format = "INT"; break;
    case Qt::Key_3: format = "DINT"; break;
    case Qt::Key_4: format = "DWORD"; break;
    case Qt::Key_5: case Qt::Key_F: format = "FLOAT"; break;
    default: return false;
  }
  const std::vector<std::string> f = PassendeFormate(zeile);
  if (f.size() < 2 || std::find(f.begin(), f.end(), format) == f.end()) return false;
  FormatSetzen(zeile, format);
  return true;
}

// Sets the format, re-evaluates the row against the loaded file and leaves the cursor on the
// format cell.
void TDlgSnapShotSeiten::FormatSetzen(int zeile, const std::string& format) {
  auto v = Variablen();
  if (zeile < 0 || zeile >= static_cast<int>(v.size())) return;
  auto& z = v[static_cast<std::size_t>(zeile)];
  z[1] = format;
  if (!z[0].empty()) z[2] = SnapShotVariableAuswerten(z[0], z[1], snapShot_);
  Zeigen(std::move(v), zeile, 1);
}

void TDlgSnapShotSeiten::Zeigen(std::vector<SnapShotVariable> v, int zeile, int spalte) {
  // A trailing empty row is added when the list is empty or its last operand is filled, so there
  // is always one row to type into.
  if (v.empty() || !v.back()[0].empty()) v.push_back({});
  VariablenZeigen(v);
  const bool vorher = fuellen_;
  // The cursor is moved with fuellen_ set so that entering the format column here does not trigger
  // format selection.
  fuellen_ = true;
  sgVarsSnapShot->setCurrentCell(std::clamp(zeile, 0, static_cast<int>(v.size()) - 1), std::clamp(spalte, 0, 3));
  fuellen_ = vorher;
}

// The current row is removed and the cursor stays at the same position, clamped to the new length.
void TDlgSnapShotSeiten::ZeileLoeschen() {
  auto v = Variablen();
  const int zeile = sgVarsSnapShot->currentRow();
  if (zeile < 0 || zeile >= static_cast<int>(v.size())) return;
  // The last remaining row is emptied instead.
  if (v.size() == 1) {
    v[0] = {};
  } else {
    v.erase(v.begin() + zeile);
  }
  Zeigen(std::move(v), zeile, sgVarsSnapShot->currentColumn());
}

void TDlgSnapShotSeiten::LeereZeileEinfuegen(bool danach) {
  auto v = Variablen();
  // Without a current row, row 0 is used; the target is capped at the row count, so "after" on the
  // last row appends.
  const int zeile = std::max(0, sgVarsSnapShot->currentRow());
  const int ziel = std::min(static_cast<int>(v.size()), danach ? zeile + 1 : zeile);
  v.insert(v.begin() + ziel, SnapShotVariable{});
  Zeigen(std::move(v), ziel, sgVarsSnapShot->currentColumn());
}

void TDlgSnapShotSeiten::ZeileKopieren() {
  const int zeile = sgVarsSnapShot->currentRow();
  if (zeile < 0) return;
  const auto v = Variablen()[static_cast<std::size_t>(zeile)];
  // Copies the four cells tab-separated, which is the layout InZeileEinfuegen splits on paste.
  QApplication::clipboard()->setText(Q(v[0] + "\t" + v[1] + "\t" + v[2] + "\t" + v[3]));
}

namespace {
// A pasted text into a row: a tab-separated line fills the cells from the first, one text the
// given cell. Operands and formats are taken as the editor takes them (upper case, no blanks).
void InZeileEinfuegen(SnapShotVariable& z, int spalte, std::string text) {
  // Pasted text is limited to 999 bytes and loses trailing line breaks. The value column is taken
  // verbatim; comments keep their case but lose blanks and ';'.
  if (text.size() > 999) text.resize(999);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  auto sauber = [](std::string t, int s) {
    if (s == 2) return t;
    if (s != 3) t = QString::fromStdString(t).toUpper().toStdString();
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    t.erase(std::remove(t.begin(), t.end(), ';'), t.end());
    return t;
  };
  if (text.find('\t') == std::string::npos) {
    z[static_cast<std::size_t>(std::clamp(spalte, 0, 3))] = sauber(text, spalte);
    return;
  }
  // Fields fill cells from the first on; cells without a field keep their text. For example,
  // "MW10\tINT" sets operand MW10 and format INT, and the loop ends because the next start (9)
  // lies past the 8 characters. Fields beyond the fourth are ignored.
  std::size_t a = 0;
  for (int s = 0; s < 4 && a <= text.size(); ++s) {
    const std::size_t e = std::min(text.find('\t', a), text.size());
    z[static_cast<std::size_t>(s)] = sauber(text.substr(a, e - a), s);
    a = e + 1;
  }
}
}  // namespace

void TDlgSnapShotSeiten::ZelleEinfuegen() {
  auto v = Variablen();
  const int zeile = sgVarsSnapShot->currentRow();
  if (zeile < 0 || zeile >= static_cast<int>(v.size())) return;
  auto& z = v[static_cast<std::size_t>(zeile)];
  // Unlike typing an operand, pasting chooses no format; the row is evaluated with whatever format
  // it now holds.
  InZeileEinfuegen(z, sgVarsSnapShot->currentColumn(), QApplication::clipboard()->text().toStdString());
  if (!z[0].empty()) z[2] = SnapShotVariableAuswerten(z[0], z[1], snapShot_);
  Zeigen(std::move(v), zeile, sgVarsSnapShot->currentColumn());
}

void TDlgSnapShotSeiten::ZeileEinfuegen() {
  // The empty row is inserted before the current one and becomes current, so the paste lands in
  // it.
  LeereZeileEinfuegen(false);
  ZelleEinfuegen();
}

void TDlgSnapShotSeiten::ZelleLoeschen() {
  auto v = Variablen();
  const int zeile = sgVarsSnapShot->currentRow(), spalte = sgVarsSnapShot->currentColumn();
  if (zeile < 0 || zeile >= static_cast<int>(v.size()) || spalte < 0) return;
  // The cleared cell is not re-evaluated, so clearing an operand leaves the row's value text as it
  // was.
  v[static_cast<std::size_t>(zeile)][static_cast<std::size_t>(spalte)].clear();
  Zeigen(std::move(v), zeile, spalte);
}

void TDlgSnapShotSeiten::VarsPopup(const QPoint& wo) {
  // The clicked cell becomes current first, so the actions below work on the row and column under
  // the mouse.
  const int zeile = sgVarsSnapShot->rowAt(wo.y()), spalte = sgVarsSnapShot->columnAt(wo.x());
  if (zeile >= 0 && spalte >= 0) sgVarsSnapShot->setCurrentCell(zeile, spalte);
  QMenu menue(sgVarsSnapShot);
  if (spalte == 1) {
    // Only the formats that fit the operand.
    menue.setObjectName("PopUpFormate");
    // In the format column the menu holds only the fitting formats. A click below the rows gives
    // row -1, no formats and no menu.
    for (const std::string& f : PassendeFormate(zeile)) {
      QAction* a = menue.addAction(core::AlsBeschriftung(Q(f)));
      connect(a, &QAction::triggered, this, [this, zeile, f] { FormatSetzen(zeile, f); });
    }
    if (menue.actions().isEmpty()) return;
  } else {
    menue.setObjectName("PopupVarEdit");
    auto eintrag = [&](int text, const char* name, void (TDlgSnapShotSeiten::*f)()) {
      QAction* a = menue.addAction(T(text));
      a->setObjectName(name);
      connect(a, &QAction::triggered, this, f);
    };
    // Each edit action calls the same methods as the keys handled in eventFilter.
    eintrag(1846, "PopUpZeileLoeschen", &TDlgSnapShotSeiten::ZeileLoeschen);
    QAction* nach = menue.addAction(T(1847));
    nach->setObjectName("PopUpLeereZeileEinfuegenVorCursor");
    connect(nach, &QAction::triggered, this, [this] { LeereZeileEinfuegen(true); });
    QAction* vor = menue.addAction(T(1848));
    vor->setObjectName("PopUpLeereZeileEinfuegenNachCursor");
    connect(vor, &QAction::triggered, this, [this] { LeereZeileEinfuegen(false); });
    eintrag(1000, "PopUpZelleKopieren", &TDlgSnapShotSeiten::ZeileKopieren);
    eintrag(1849, "PopUpZelleEinfuegen", &TDlgSnapShotSeiten::ZelleEinfuegen);
    eintrag(1850, "PopUpZeileEinfuegen", &TDlgSnapShotSeiten::ZeileEinfuegen);
    eintrag(1851, "PopUpZelleLoeschen", &TDlgSnapShotSeiten::ZelleLoeschen);
  }
  core::MenueKuerzelSetzen(&menue);
  menue.exec(sgVarsSnapShot->viewport()->mapToGlobal(wo));
}

bool TDlgSnapShotSeiten::eventFilter(QObject* objekt, QEvent* ereignis) {
  // Only key presses are handled; every other event goes on to the default handling.
  if (ereignis->type() != QEvent::KeyPress) return QObject::eventFilter(objekt, ereignis);
  const auto* k = static_cast<QKeyEvent*>(ereignis);
  // Keys typed into an open editor go to the editor, not to the list.
  if (objekt == sgSnapShotBereiche) {
    switch (k->key()) {
      case Qt::Key_Insert: bBereichNeuClick(); return true;
      // On the range table, Insert adds, Return/Enter edit and Delete removes a range.
      case Qt::Key_Return: case Qt::Key_Enter: bBereichBearbeitenClick(); return true;
      case Qt::Key_Delete: bBereichLoeschenClick(); return true;
      default: break;
    }
  }
  if (objekt == sgVarsSnapShot) {
    if (k->modifiers() & Qt::ControlModifier) {
      // On the variable list, Ctrl+C copies the row, Ctrl+V pastes into the cell, Ctrl+B inserts a
      // row and pastes, and Ctrl+X clears the cell.
      switch (k->key()) {
        case Qt::Key_C: ZeileKopieren(); return true;
        case Qt::Key_V: ZelleEinfuegen(); return true;
        case Qt::Key_B: ZeileEinfuegen(); return true;
        case Qt::Key_X: ZelleLoeschen(); return true;
        default: break;
      }
    } else {
      switch (k->key()) {
        case Qt::Key_Delete: ZeileLoeschen(); return true;
        case Qt::Key_Insert: LeereZeileEinfuegen(false); return true;
        default:
          // In the format column any other key, navigation keys included, is consumed after
          // FormatTaste has tried it, whether or not it set a format.
          if (sgVarsSnapShot->currentColumn() == 1) {
            FormatTaste(k->key());
            return true;  // the format cell takes no typing
          }
          break;
      }
    }
  }
  return QObject::eventFilter(objekt, ereignis);
}

bool TDlgSnapShotSeiten::GeheZuSnapshot(int zeile) {
  if (zeile < 0 || zeile >= static_cast<int>(zeilen_.size())) return false;
  // The date "yyyy-mm-dd" of the date list and the row's time "hh:mm:ss".
  const std::string datum = cbDatum->currentText().toStdString();
  const std::string zeit = zeilen_[static_cast<std::size_t>(zeile)].uhrzeit;
  // A field beyond the end of the text reads as 0; atoi ignores leading zeros, so "05" gives 5.
  auto zahl = [](const std::string& t, std::size_t pos, std::size_t n) {
    return pos < t.size() ? std::atoi(t.substr(pos, n).c_str()) : 0;
  };
  // Positions follow "yyyy-mm-dd" and "hh:mm:ss": day, month and year come from 8, 5 and 0, and
  // hour, minute and second from 0, 3 and 6. For example, "13:05:09" gives 13, 5 and 9.
  const auto sekunden = core::DatumZuSekunden(
      static_cast<std::uint16_t>(zahl(datum, 8, 2)), static_cast<std::uint16_t>(zahl(datum, 5, 2)),
      static_cast<std::uint16_t>(zahl(datum, 0, 4)), static_cast<std::uint16_t>(zahl(zeit, 0, 2)),
      static_cast<std::uint16_t>(zahl(zeit, 3, 2)), static_cast<std::uint16_t>(zahl(zeit, 6, 2)));
  // Without a geheZu callback, or when the callback reports false, error 1371 is shown.
  if (!geheZu || !geheZu(sekunden)) {
    core::FehlerMeldungNr(1371);
    return false;
  }
  return true;
}

}  // namespace aufzeichnung
