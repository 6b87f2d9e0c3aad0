#include "KurvenVerwaltenDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "Aufzeichnung.h"
#include "Bedingungen.h"
#include "Datentypen.h"
#include "DialogTeileWidget.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "KurvenVerwalten.h"
#include "KurvenfensterForm.h"
#include "MehrereKurvenDlg.h"
#include "MyLabelWidget.h"
#include "Oberflaeche.h"
#include "Brasko.h"
#include "Pfade.h"
#include "Profil.h"
#include "RtfText.h"
#include "SnapShotSeitenDlg.h"
#include "Sprachen.h"
#include "TriggerSeitenDlg.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"

namespace aufzeichnung {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }
std::string S(const QString& s) { return s.toStdString(); }

enum Spalte : int {
  SpalteOperand = 0,
  SpalteSymbol = 1,
  SpalteEinheit = 2,
  SpalteTyp = 3,
  SpalteFarbe = 4,
  SpalteVerbindung = 5,
  SpalteBeschreibung = 6,
  kSpalten = 7,
};

constexpr int kSpaltenText[kSpalten] = {1256, 1257, 1258, 1259, 1260, 1261, 1262};
constexpr int kSpaltenBreite[kSpalten] = {90, 120, 60, 60, 40, 100, 200};
constexpr int kFarbRolle = Qt::UserRole + 1;

bool Editierbar(int spalte) {
  return spalte == SpalteSymbol || spalte == SpalteEinheit || spalte == SpalteBeschreibung;
}

// A heading with '-' is shown on two lines, the '-' ending the first.
QString Ueberschrift(int nr) {
  QString t = T(nr);
  const int strich = t.indexOf('-');
  if (strich >= 0) t.insert(strich + 1, '\n');
  return t;
}

// The cells of the signal list: selected rows light grey, other cells white, the colour column
// filled with the signal's colour, texts centred vertically with a small left margin (the type
// centred), the focused cell framed (black while the list has the focus, grey otherwise).
class SignalListenZeichner : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    p->save();
    const QRect r = o.rect;
    const bool markiert = (o.state & QStyle::State_Selected) != 0;
    QColor grund = markiert ? QColor(0xDC, 0xDC, 0xDC) : QColor(Qt::white);
    if (i.column() == SpalteFarbe) grund = signale::FarbeZuQColor(i.data(kFarbRolle).toUInt());
    p->fillRect(r, grund);
    if (i.column() != SpalteFarbe) {
      p->setPen(Qt::black);
      p->setFont(o.font);
      const int ausrichtung = Qt::AlignVCenter | (i.column() == SpalteTyp ? Qt::AlignHCenter : Qt::AlignLeft);
      p->drawText(r.adjusted(5, 0, -2, 0), ausrichtung, i.data(Qt::DisplayRole).toString());
    }
    signale::FokusRahmenZeichnen(*p, o, i);
    p->restore();
  }
};

}  // namespace

// ---- The command -------------------------------------------------------------------------------

bool KurvenVerwaltenZeigen(QWidget* owner, signale::TMDI_GraphForm& fenster, const std::string& snapShotName) {
  if (fenster.Logik().Daten().KurvenAnzahl() == 0) {
    core::FehlerMeldungNr(1101);
    return false;
  }
  {
    TDlgKurvenVerwalten d(owner ? owner : &fenster, fenster, snapShotName);
    plc::DialogModal(d);
  }
  fenster.FlaechenNeuZeichnen();
  return true;
}

// ---- Construction --------------------------------------------------------------------------------

TDlgKurvenVerwalten::TDlgKurvenVerwalten(QWidget* owner, signale::TMDI_GraphForm& fenster,
                                         const std::string& snapShotName)
    : QDialog(owner), fenster_(fenster), snapShotName_(snapShotName.substr(0, 100)) {
  setObjectName("DlgKurvenVerwalten");
  setWindowTitle(T(1225));
  aufzeichnung_ = fenster_.Logik().Aufzeichnend();

  auto* layout = new QVBoxLayout(this);
  lAufzeichnungsModus = new QLabel(this);
  QFont fett = lAufzeichnungsModus->font();
  fett.setBold(true);
  lAufzeichnungsModus->setFont(fett);
  layout->addWidget(lAufzeichnungsModus);

  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1, 1);
  // The trigger, condition and event pages keep their logic in TDlgTriggerSeiten; this dialog
  // shows them (the object itself is never shown).
  trigger_ = new TDlgTriggerSeiten(this, fenster_.Logik().Daten());
  trigger_->hide();
  SignalSeiteErzeugen();
  SeitenUebernehmen();
  SnapShotSeitenErzeugen();
  NotizSeiteErzeugen();

  auto* knoepfe = new QHBoxLayout;
  bHilfe = new QPushButton(T(1215), this);
  bOk = new QPushButton(T(1213), this);
  knoepfe->addStretch();
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bHilfe);
  layout->addLayout(knoepfe);
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f1, &QShortcut::activated, this, [this] { bHilfeClick(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(200);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Enter in a field of the pages presses no button (Esc and bOk close the dialog).
  for (QPushButton* knopf : findChildren<QPushButton*>()) {
    knopf->setAutoDefault(false);
    knopf->setDefault(false);
  }

  FormCreate();
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  Timer1->start();
  resize(900, 560);
}

TDlgKurvenVerwalten::~TDlgKurvenVerwalten() {
  // The pages go with the page control after this object: nothing they emit on the way may
  // reach the handlers here or in the hosted pages' logic.
  Timer1->stop();
  PageControl1->blockSignals(true);
  sg->blockSignals(true);
  delete trigger_;
  trigger_ = nullptr;
}

std::string TDlgKurvenVerwalten::CrvPfad() const { return fenster_.CrvPfad(); }

void TDlgKurvenVerwalten::SignalSeiteErzeugen() {
  tsSignale = new QWidget;
  PageControl1->addTab(tsSignale, T(1233));
  auto* h = new QHBoxLayout(tsSignale);

  sg = new QTableWidget(0, kSpalten, tsSignale);
  sg->setObjectName("sg");
  QStringList koepfe;
  for (int s = 0; s < kSpalten; ++s) koepfe << Ueberschrift(kSpaltenText[s]);
  sg->setHorizontalHeaderLabels(koepfe);
  // Each column at least as wide as the longest line of its heading in this language.
  const QFontMetrics kopfSchrift(sg->horizontalHeader()->font());
  for (int s = 0; s < kSpalten; ++s) {
    int breite = kSpaltenBreite[s];
    for (const QString& zeile : koepfe[s].split('\n')) breite = std::max(breite, kopfSchrift.horizontalAdvance(zeile) + 16);
    sg->setColumnWidth(s, breite);
  }
  sg->horizontalHeader()->setFixedHeight(35);
  sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sg->verticalHeader()->hide();
  sg->verticalHeader()->setDefaultSectionSize(20);
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  sg->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // A double click opens the properties: editing starts with a key or a click on the current cell.
  sg->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                      QAbstractItemView::SelectedClicked);
  sg->setItemDelegate(new SignalListenZeichner(sg));
  h->addWidget(sg, 1);

  auto* spalte = new QVBoxLayout;
  bNeu = new QPushButton(T(1236));
  bEigenschaften = new QPushButton(T(1234));
  bLoeschen = new QPushButton(T(1237));
  bNachObenVerschieben = new QPushButton;
  bNachObenVerschieben->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  bNachUntenVerschieben = new QPushButton;
  bNachUntenVerschieben->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  cbAlleMarkieren = new QCheckBox(T(1238));
  bMehrfachBearbeiten = new QPushButton(T(1235));
  for (QWidget* w :
       {static_cast<QWidget*>(bNeu), static_cast<QWidget*>(bEigenschaften), static_cast<QWidget*>(bLoeschen),
        static_cast<QWidget*>(bNachObenVerschieben), static_cast<QWidget*>(bNachUntenVerschieben),
        static_cast<QWidget*>(cbAlleMarkieren), static_cast<QWidget*>(bMehrfachBearbeiten)}) {
    spalte->addWidget(w);
  }
  spalte->addStretch();
  h->addLayout(spalte);

  connect(bNeu, &QPushButton::clicked, this, [this] { bNeuClick(); });
  connect(bEigenschaften, &QPushButton::clicked, this, [this] { bEigenschaftenClick(); });
  connect(bLoeschen, &QPushButton::clicked, this, [this] { bLoeschenClick(); });
  connect(bNachObenVerschieben, &QPushButton::clicked, this, [this] { bNachObenVerschiebenClick(); });
  connect(bNachUntenVerschieben, &QPushButton::clicked, this, [this] { bNachUntenVerschiebenClick(); });
  connect(bMehrfachBearbeiten, &QPushButton::clicked, this, [this] { bMehrfachBearbeitenClick(); });
  connect(cbAlleMarkieren, &QCheckBox::clicked, this, [this] { cbAlleMarkierenClick(); });
  // A selection of fewer rows made in the list clears "Select all", so that the box never claims
  // a selection the commands do not get.
  connect(sg->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (listeFuellen_ || alleMarkierenLaeuft_ || !cbAlleMarkieren->isChecked()) return;
    if (static_cast<int>(MarkierteZeilen().size()) != sg->rowCount()) cbAlleMarkieren->setChecked(false);
  });
  connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int z, int s) { sgDoppelKlick(z, s); });
  connect(sg, &QTableWidget::currentCellChanged, this, [this](int z) {
    if (z >= 0) aktuelleZeile_ = z;
  });
  connect(sg, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item) sgSetEditText(item->row(), item->column());
  });
}

void TDlgKurvenVerwalten::SeitenUebernehmen() {
  // The pages leave their own page control (whose change handler must not see them go) and
  // come here in this dialog's order; the hosted logic then shows its pages here.
  QTabWidget* alt = trigger_->seiten;
  alt->blockSignals(true);
  QObject::disconnect(alt, nullptr, trigger_, nullptr);
  while (alt->count() > 0) alt->removeTab(0);
  tsEvents = trigger_->tsEvents;
  tsBedingung = trigger_->tsBedingung;
  tsTrigger = trigger_->tsTrigger;
  PageControl1->addTab(tsEvents, T(1239));
  PageControl1->addTab(tsBedingung, T(1240));
  PageControl1->addTab(tsTrigger, T(1244));
  trigger_->seiten = PageControl1;
  // Leaving the events page runs its check before the other page is shown; a failure keeps it.
  SeitenWechselVorherPruefen(PageControl1, [this](int neu) {
    return PageControl1->currentWidget() != tsEvents || neu == PageControl1->indexOf(tsEvents) ||
           trigger_->EreignisEingabenPruefen();
  });
}

void TDlgKurvenVerwalten::SnapShotSeitenErzeugen() {
  tsSnapShot = new QWidget;
  tsSnapShotAuswerten = new QWidget;
  PageControl1->addTab(tsSnapShot, T(1833));
  PageControl1->addTab(tsSnapShotAuswerten, T(1834));
  // The window's range file; a window without one keeps its ranges in "Default.SnapShot".
  const std::string ordner = fenster_.Logik().Ordner();
  std::string datei = fenster_.Logik().Einstellungen().SnapShotBereicheFileMitPfad;
  if (datei.empty()) datei = ordner + "Default.SnapShot";
  // While any window records, the range table is the recording's.
  const bool gesperrt = fenster_.Logik().Aufzeichnend() || Aufzeichnung::Instanz().Fenster() != nullptr;
  snapShotSeiten_ = new TDlgSnapShotSeiten(
      tsSnapShot, tsSnapShotAuswerten, ordner, datei, snapShotName_, gesperrt,
      [this](int ereignis) { return trigger_ ? trigger_->SnapShotKommentar(ereignis) : std::string(); });
  // Go to a snapshot: the window moves there and the dialog closes.
  snapShotSeiten_->geheZu = [this](std::uint32_t sekunden) {
    const signale::GraphClass* erste = fenster_.Logik().Daten().ErsteKurve();
    // A window that holds no recording (start 0) has nothing to go to either.
    if (erste == nullptr || erste->StartSekunden() == 0 || sekunden < erste->StartSekunden()) return false;
    fenster_.GeheZuZeitpunkt(false, (sekunden - erste->StartSekunden()) * 1000u, true, false);
    QTimer::singleShot(0, this, [this] { accept(); });
    return true;
  };
}

void TDlgKurvenVerwalten::NotizSeiteErzeugen() {
  tsNotizen = new QWidget;
  PageControl1->addTab(tsNotizen, T(1255));
  auto* l = new QVBoxLayout(tsNotizen);
  reDoku = new QPlainTextEdit(tsNotizen);
  reDoku->setObjectName("reDoku");
  l->addWidget(reDoku);
}

// ---- Opening -------------------------------------------------------------------------------------

void TDlgKurvenVerwalten::FormCreate() {
  const std::string crv = CrvPfad();
  const std::string modus = AufzeichnungsModusZeileLesen(crv);
  lAufzeichnungsModus->setText(Q(modus));
  lAufzeichnungsModus->setVisible(!modus.empty());

  reDoku->setPlainText(T(1615));

  SignalListeFuellen();
  if (sg->rowCount() > 0) sg->setCurrentCell(0, 0);
  bLoeschen->setEnabled(!aufzeichnung_);
  bNeu->setEnabled(!aufzeichnung_);

  PageControl1->setCurrentIndex(SeiteSignale);
  const int seite = LetzteSeiteLesen(crv);
  if (seite >= 0 && PageControl1->isTabEnabled(seite)) PageControl1->setCurrentIndex(seite);
  // Opened for a snapshot (a marker's double click): its evaluation page.
  if (!snapShotName_.empty() && PageControl1->isTabEnabled(SeiteSnapShotAuswerten))
    PageControl1->setCurrentIndex(SeiteSnapShotAuswerten);
  letzteSeite_ = PageControl1->currentWidget();

  if (auto notizen = RtfDateiLesen(NotizenPfad(crv))) reDoku->setPlainText(Q(*notizen));
}

// ---- Frame ---------------------------------------------------------------------------------------

void TDlgKurvenVerwalten::PageControl1Change() {
  if (seitenWechselLaeuft_) return;
  QWidget* neu = PageControl1->currentWidget();
  // A change the check before it did not see (made by the program) runs the events page's check
  // now; a failure brings the user back.
  if (letzteSeite_ == tsEvents && neu != tsEvents && !trigger_->EreignisEingabenPruefen()) {
    seitenWechselLaeuft_ = true;
    PageControl1->setCurrentWidget(tsEvents);
    seitenWechselLaeuft_ = false;
    return;
  }
  // Leaving the range page with unsaved ranges offers to save them; No keeps them unsaved.
  if (letzteSeite_ == tsSnapShot && neu != tsSnapShot && snapShotSeiten_->UngespeicherteBereiche() &&
      core::JaNeinFrageNr(1832) == core::kIdYes) {
    snapShotSeiten_->bSpeichernClick();
  }
  letzteSeite_ = neu;
}

void TDlgKurvenVerwalten::bHilfeClick() {
  core::HilfeAnzeigen(KurvenVerwaltenHilfeSeite(PageControl1->currentIndex()));
}

void TDlgKurvenVerwalten::Timer1Timer() {
  // The condition in the editor follows the list's selection; the caret position is shown.
  trigger_->lbBedingungenChange();
  trigger_->CursorPosAnzeigen();
}

// ---- Closing -------------------------------------------------------------------------------------

bool TDlgKurvenVerwalten::Schliessen() {
  if (!trigger_->EreignisEingabenPruefen()) {
    PageControl1->setCurrentWidget(tsEvents);
    return false;
  }
  // An emptied notes field leaves the file as it was.
  const QString notizen = reDoku->toPlainText();
  if (!notizen.isEmpty()) {
    const std::string pfad = NotizenPfad(CrvPfad());
    core::SpeichernOderMelden(pfad, [&] { return RtfDateiSchreiben(pfad, S(notizen)); });
  }
  // The trigger pages: stop delay, condition in the editor, keys, reload and analysis.
  if (!trigger_->Schliessen()) return false;
  SnapShotBereicheSchliessen();
  LetzteSeiteSchreiben(CrvPfad(), PageControl1->currentIndex());
  return true;
}

void TDlgKurvenVerwalten::SnapShotBereicheSchliessen() {
  snapShotSeiten_->Schliessen();
  auto& e = fenster_.Logik().Einstellungen();
  // A range file loaded or saved under a new name became the window's.
  const std::string standard0 = fenster_.Logik().Ordner() + "Default.SnapShot";
  const std::string gewaehlt = snapShotSeiten_->BereichsDatei();
  if (gewaehlt != (e.SnapShotBereicheFileMitPfad.empty() ? standard0 : e.SnapShotBereicheFileMitPfad)) {
    e.SnapShotBereicheFileMitPfad = gewaehlt;
    platform::ProfilSchreiben("INIT", "SnapShotBereicheFileMitPfad", gewaehlt.c_str(), CrvPfad());
  }
  // Ranges saved to the default file make it the window's range file, so that the start dialog
  // offers snapshots.
  const std::string standard = fenster_.Logik().Ordner() + "Default.SnapShot";
  if (e.SnapShotBereicheFileMitPfad.empty() && platform::U_DateiVorhanden(platform::PfadFinden(standard))) {
    e.SnapShotBereicheFileMitPfad = standard;
    platform::ProfilSchreiben("INIT", "SnapShotBereicheFileMitPfad", standard.c_str(), CrvPfad());
  }
}

void TDlgKurvenVerwalten::done(int r) {
  // Unsaved ranges: Yes saves them and closes, No closes (closing writes the table all the same),
  // Cancel keeps the dialog open.
  if (snapShotSeiten_->UngespeicherteBereiche()) {
    const int a = core::JaNeinAbbrechenFrageNr(1858);
    if (a == core::kIdCancel) return;
    if (a == core::kIdYes) snapShotSeiten_->bSpeichernClick();
  }
  if (!Schliessen()) return;
  Timer1->stop();
  QDialog::done(r);
}

// ---- Signal page ---------------------------------------------------------------------------------

signale::GraphClass* TDlgKurvenVerwalten::KurveInZeile(int zeile) const {
  if (zeile < 0) return nullptr;
  return fenster_.Logik().Daten().Kurve(static_cast<std::uint32_t>(zeile));
}

std::vector<int> TDlgKurvenVerwalten::MarkierteZeilen() const {
  std::set<int> zeilen;
  for (const QModelIndex& i : sg->selectionModel()->selectedIndexes()) zeilen.insert(i.row());
  return {zeilen.begin(), zeilen.end()};
}

void TDlgKurvenVerwalten::ZeileFuellen(int zeile, signale::GraphClass& k) {
  auto zelle = [this, zeile](int spalte, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Editierbar(spalte)) f |= Qt::ItemIsEditable;
    item->setFlags(f);
    sg->setItem(zeile, spalte, item);
    return item;
  };
  zelle(SpalteOperand, Q(SignalListenOperand(k)));
  zelle(SpalteSymbol, Q(k.Symbol));
  zelle(SpalteEinheit, Q(k.Unity));
  zelle(SpalteTyp, QString::fromUtf8(core::TypCodeZuName(static_cast<int>(k.D))));
  zelle(SpalteFarbe, QString::number(k.Color))->setData(kFarbRolle, k.Color);
  zelle(SpalteVerbindung, Q(plc::VerbindungsName(k.ConnectionID)));
  zelle(SpalteBeschreibung, Q(k.Description));
}

void TDlgKurvenVerwalten::SignalListeFuellen() {
  const std::vector<int> markiert = MarkierteZeilen();
  const int zeile = markiert.empty() ? sg->currentRow() : markiert.front();
  listeFuellen_ = true;
  sg->clearSelection();
  sg->clearContents();
  sg->setRowCount(0);
  const signale::FensterDaten& d = fenster_.Logik().Daten();
  sg->setRowCount(static_cast<int>(d.KurvenAnzahl()));
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) ZeileFuellen(static_cast<int>(i), *d.Kurve(i));
  if (zeile >= 0 && zeile < sg->rowCount()) {
    sg->setCurrentCell(zeile, 0);
  } else if (sg->rowCount() > 0) {
    sg->setCurrentCell(sg->rowCount() - 1, 0);
  }
  // While "Select all" is checked, the filled list has all its rows selected again.
  if (cbAlleMarkieren && cbAlleMarkieren->isChecked()) AlleZeilenMarkieren();
  listeFuellen_ = false;
}

void TDlgKurvenVerwalten::bNeuClick() {
  if (aufzeichnung_) return;
  if (fenster_.NeueKurvenErstellen()) SignalListeFuellen();
}

void TDlgKurvenVerwalten::bEigenschaftenClick() {
  signale::GraphClass* k = KurveInZeile(sg->currentRow());
  if (!k) return;
  fenster_.KurveEigenschaftenBearbeiten(k);
  SignalListeFuellen();
}

void TDlgKurvenVerwalten::bLoeschenClick() {
  if (aufzeichnung_) return;
  const std::vector<int> zeilen = MarkierteZeilen();
  const int n = static_cast<int>(zeilen.size());
  if (n == 0 || !KurveInZeile(zeilen.front())) return;
  const QTableWidgetItem* operand = sg->item(zeilen.front(), SpalteOperand);
  const int antwort = n == 1 ? core::JaNeinFrageNr(1263, operand ? S(operand->text()) : std::string())
                             : core::JaNeinFrageNr(1264);
  if (antwort != core::kIdYes) return;

  signale::KurvenfensterLogik& logik = fenster_.Logik();
  signale::TGraphPlattformWin* plattform = fenster_.Plattform();
  // The comment labels lying in the bands of the signals that go, go with them.
  const int vert = plattform->VertScroll();
  for (int z : zeilen) {
    const signale::GraphClass* k = KurveInZeile(z);
    if (!k) continue;
    const std::vector<signale::TMyLabel*> labels = plattform->Beschriftungen();
    for (signale::TMyLabel* l : labels) {
      const int fuss = l->y() + vert + l->height();
      if (fuss >= k->KurvenRechteck.top && fuss <= k->KurvenRechteck.bottom)
        plattform->BeschriftungLoeschen(l);
    }
  }
  plattform->BeschriftungsPositionenSpeichern();
  // The selection is one range: its top signal goes n times. The window is redrawn once, after
  // the last one.
  logik.AnzeigeSetzen(nullptr);
  for (int i = 0; i < n; ++i) {
    if (!logik.KurveLoeschen(static_cast<std::uint32_t>(zeilen.front()))) break;
  }
  logik.AnzeigeSetzen(&fenster_);
  plattform->BeschriftungsPositionenWiederherstellen();
  fenster_.KurvenGeaendert();
  fenster_.FlaechenNeuZeichnen();
  fenster_.ZeitachsenNeuZeichnen();
  sg->clearSelection();
  SignalListeFuellen();
}

void TDlgKurvenVerwalten::Verschieben(int richtung) {
  const std::vector<int> zeilen = MarkierteZeilen();
  const int anzahl = sg->rowCount();
  if (zeilen.size() != 1 || !KurveInZeile(zeilen.front())) {
    QApplication::beep();
    return;
  }
  const int quelle = zeilen.front();
  const int ziel = quelle + richtung;
  if (ziel < 0 || ziel >= anzahl) {
    QApplication::beep();
    return;
  }
  signale::TGraphPlattformWin* plattform = fenster_.Plattform();
  plattform->BeschriftungsPositionenSpeichern();
  if (!fenster_.Logik().KurveVerschieben(static_cast<std::uint32_t>(ziel),
                                         static_cast<std::uint32_t>(quelle))) {
    return;
  }
  plattform->BeschriftungsPositionenWiederherstellen();
  fenster_.FlaechenNeuZeichnen();
  sg->clearSelection();
  sg->setCurrentCell(ziel, std::max(0, sg->currentColumn()));
  SignalListeFuellen();
}

void TDlgKurvenVerwalten::bNachObenVerschiebenClick() { Verschieben(-1); }
void TDlgKurvenVerwalten::bNachUntenVerschiebenClick() { Verschieben(1); }

void TDlgKurvenVerwalten::bMehrfachBearbeitenClick() {
  // The selection is one run of rows: the dialog gets its first signal and its length.
  const std::vector<int> zeilen = MarkierteZeilen();
  if (zeilen.empty() || !KurveInZeile(zeilen.front())) return;
  const int anzahl = zeilen.back() - zeilen.front() + 1;
  signale::TDlgMehrereGraphenEditForm dlg(this, &fenster_, zeilen.front(), anzahl);
  if (plc::DialogModal(dlg) == QDialog::Accepted) SignalListeFuellen();
}

void TDlgKurvenVerwalten::AlleZeilenMarkieren() {
  // Every signal row over all columns, whatever the list's selection mode makes of selectAll().
  if (sg->rowCount() == 0) return;
  alleMarkierenLaeuft_ = true;
  sg->setRangeSelected(QTableWidgetSelectionRange(0, 0, sg->rowCount() - 1, sg->columnCount() - 1), true);
  alleMarkierenLaeuft_ = false;
}

void TDlgKurvenVerwalten::cbAlleMarkierenClick() {
  if (cbAlleMarkieren->isChecked()) {
    AlleZeilenMarkieren();
  } else {
    sg->clearSelection();
    if (sg->rowCount() > 0) sg->setCurrentCell(0, 0);
  }
  sg->setFocus();
}

void TDlgKurvenVerwalten::sgDoppelKlick(int zeile, int spalte) {
  signale::GraphClass* k = KurveInZeile(zeile);
  if (!k) return;
  if (spalte != SpalteFarbe) {
    bEigenschaftenClick();
    return;
  }
  const auto farbe = signale::FarbeWaehlen(this, k->Color);
  if (!farbe) return;
  {
    auto sperre = fenster_.Logik().Daten().Sperren();
    k->Color = *farbe;
  }
  k->IniSpeichernOderMelden();
  if (QTableWidgetItem* item = sg->item(zeile, SpalteFarbe)) {
    listeFuellen_ = true;
    item->setText(QString::number(k->Color));
    item->setData(kFarbRolle, k->Color);
    listeFuellen_ = false;
  }
}

void TDlgKurvenVerwalten::sgSetEditText(int zeile, int spalte) {
  if (listeFuellen_ || !Editierbar(spalte)) return;
  signale::GraphClass* k = KurveInZeile(zeile);
  QTableWidgetItem* item = sg->item(zeile, spalte);
  if (!k || !item) return;
  const std::string eingabe = S(item->text());
  const std::string text = SignalFeldBegrenzen(eingabe);
  {
    // The window draws titles with these texts; a recording may be running.
    auto sperre = fenster_.Logik().Daten().Sperren();
    if (spalte == SpalteSymbol) k->Symbol = text;
    if (spalte == SpalteEinheit) k->Unity = text;
    if (spalte == SpalteBeschreibung) k->Description = text;
  }
  if (text != eingabe) {
    listeFuellen_ = true;
    item->setText(Q(text));
    listeFuellen_ = false;
  }
}

}  // namespace aufzeichnung
