#include "MeldungenDlg.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "HauptformularForm.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "VerbindungsDialogeDlg.h"

namespace aufzeichnung {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }

constexpr int kSpalten = 5;
constexpr int kTextSpalte = 3;
constexpr int kLinkSpalte = 4;
// The headings of number, time, priority and text, in the grid and in the editor's copy.
constexpr int kKopfTexte[] = {1391, 1392, 1393, 1266};
// No program to show the editor's file could be started (%s: the file).
constexpr int kTextKeinTextbetrachter = 9345;

// The colours of the grid.
const QColor kGrau(0xC0, 0xC0, 0xC0);     // rows before the first sample
const QColor kFuchsia(0xFF, 0x00, 0xFF);  // number cell of a row with a stack file
const QColor kRot(0xFF, 0x00, 0x00);      // priority 1
const QColor kBlau(0x00, 0x00, 0xFF);     // priority 2
const QColor kGelb(0xFF, 0xFF, 0x00);     // priority 3

bool MitStack(const MeldungsZeile& z) { return z.text.find("Time=") != std::string::npos; }

bool AufGuiThread(const QObject* o) { return QThread::currentThread() == o->thread(); }

}  // namespace

// The grid's view of the list: a row per message, and one empty row for an empty list. The model
// reports the rows it has announced, so that a list that grew is shown only once the view was told.
class MeldungenModell : public QAbstractTableModel {
 public:
  explicit MeldungenModell(TDlgMeldungenForm& d)
      : QAbstractTableModel(&d), d_(d), angezeigt_(std::max<int>(1, static_cast<int>(d.liste_.Anzahl()))) {}

  int rowCount(const QModelIndex& eltern = {}) const override { return eltern.isValid() ? 0 : angezeigt_; }
  int columnCount(const QModelIndex& eltern = {}) const override { return eltern.isValid() ? 0 : kSpalten; }

  QVariant data(const QModelIndex& i, int rolle) const override {
    if (rolle != Qt::DisplayRole || !i.isValid()) return {};
    const auto& zeilen = d_.liste_.Zeilen();
    if (i.row() >= static_cast<int>(zeilen.size())) return QString();
    const MeldungsZeile& z = zeilen[static_cast<std::size_t>(i.row())];
    switch (i.column()) {
      case 0:
        return QString::number(i.row() + 1);
      case 1:
        return Q(z.zeit);
      case 2:
        return Q(z.prioritaet);
      case kTextSpalte:
        return Q(z.text);
      case kLinkSpalte:
        return Q(z.link);
      default:
        return {};
    }
  }

  QVariant headerData(int spalte, Qt::Orientation richtung, int rolle) const override {
    if (rolle != Qt::DisplayRole || richtung != Qt::Horizontal) return {};
    if (spalte >= 0 && spalte < static_cast<int>(std::size(kKopfTexte))) return T(kKopfTexte[spalte]);
    return QString();
  }

  void Zuruecksetzen() {
    beginResetModel();
    angezeigt_ = std::max<int>(1, static_cast<int>(d_.liste_.Anzahl()));
    endResetModel();
  }

  // The list grew from `vorher` rows (rows are only ever appended).
  void Angefuegt(std::size_t vorher) {
    const int neu = std::max<int>(1, static_cast<int>(d_.liste_.Anzahl()));
    if (vorher == 0 && d_.liste_.Anzahl() > 0) emit dataChanged(index(0, 0), index(0, kSpalten - 1));
    if (neu > angezeigt_) {
      beginInsertRows({}, angezeigt_, neu - 1);
      angezeigt_ = neu;
      endInsertRows();
    } else if (neu < angezeigt_) {
      Zuruecksetzen();
    }
  }

 private:
  TDlgMeldungenForm& d_;
  int angezeigt_;
};

// Drawing of one cell: white cells, grey text before the first sample, the fuchsia number cell of a
// row with a stack file, the priority as a colour bar, and a frame around the selected cell.
class MeldungsZelle : public QStyledItemDelegate {
 public:
  MeldungsZelle(TDlgMeldungenForm& d, QObject* eltern) : QStyledItemDelegate(eltern), d_(d) {}

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    p->save();
    const QRect r = o.rect;
    p->fillRect(r, Qt::white);
    const auto& zeilen = d_.liste_.Zeilen();
    const bool belegt = i.row() < static_cast<int>(zeilen.size());
    const MeldungsZeile* z = belegt ? &zeilen[static_cast<std::size_t>(i.row())] : nullptr;
    if (i.column() == 2) {
      const int prio = z ? z->Prioritaet() : 0;
      QColor balken;
      if (prio == 1) balken = kRot;
      if (prio == 2) balken = kBlau;
      if (prio == 3) balken = kGelb;
      if (balken.isValid()) {
        const int drittel = r.width() / 3;
        p->fillRect(QRect(r.left() + drittel, r.top() + 3, drittel, r.height() - 6), balken);
      }
    } else {
      if (i.column() == 0 && z && MitStack(*z)) p->fillRect(r, kFuchsia);
      p->setPen(d_.ZeileVorAufzeichnungsBeginn(i.row()) ? kGrau : QColor(Qt::black));
      p->setFont(o.font);
      const QRect textRect = r.adjusted(5, 0, 0, 0);
      const QString text = o.fontMetrics.elidedText(i.data().toString(), Qt::ElideRight, textRect.width());
      p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    if (o.state & QStyle::State_Selected) {
      p->setPen(QPen(Qt::black, 1));
      p->setBrush(Qt::NoBrush);
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }

 private:
  TDlgMeldungenForm& d_;
};

TDlgMeldungenForm::TDlgMeldungenForm(QWidget* owner, bool neueZeigen, Meldungsliste& liste,
                                     MeldungenKontext k)
    : QDialog(owner), liste_(liste), k_(std::move(k)) {
  setObjectName("DlgMeldungenForm");
  auto* haupt = new QVBoxLayout(this);
  LabelUeberschrift = new QLabel(this);
  LabelUeberschrift->setObjectName("LabelUeberschrift");
  haupt->addWidget(LabelUeberschrift);

  modell_ = new MeldungenModell(*this);
  sg = new QTableView(this);
  sg->setObjectName("sg");
  sg->setModel(modell_);
  sg->setItemDelegate(new MeldungsZelle(*this, sg));
  sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg->setSelectionBehavior(QAbstractItemView::SelectItems);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  sg->verticalHeader()->hide();
  sg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sg->horizontalHeader()->setStretchLastSection(true);
  sg->setWordWrap(false);
  const QFontMetrics fm(sg->font());
  sg->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("0000000")) + 12);
  sg->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("18.07.2004 14:12:23.000")) + 12);
  sg->setColumnWidth(2, fm.horizontalAdvance(QString::fromUtf8("Priorit\xC3\xA4t")) + 12);
  sg->setColumnWidth(kTextSpalte, 400);
  sg->setColumnHidden(kLinkSpalte, true);  // the link column has no width
  haupt->addWidget(sg, 1);

  cbNeueMeldungenSichtbarMachen = new QCheckBox(this);
  cbNeueMeldungenSichtbarMachen->setObjectName("cbNeueMeldungenSichtbarMachen");
  cbNeueMeldungenSichtbarMachen->setChecked(neueZeigen);
  cbNeueMeldungenVerfolgen = new QCheckBox(this);
  cbNeueMeldungenVerfolgen->setObjectName("cbNeueMeldungenVerfolgen");
  cbNeueMeldungenVerfolgen->setChecked(true);
  auto* haken = new QHBoxLayout;
  haken->addWidget(cbNeueMeldungenSichtbarMachen);
  haken->addWidget(cbNeueMeldungenVerfolgen);
  haken->addStretch(1);
  haupt->addLayout(haken);

  auto knopf = [this](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  bGeheZuSignal = knopf("bGeheZuSignal");
  bUStackAnzeigen = knopf("bUStackAnzeigen");
  bImTexteditorBetrachten = knopf("bImTexteditorBetrachten");
  bTabelleLoeschen = knopf("bTabelleLoeschen");
  bOk = knopf("bOk");
  bOk->setDefault(true);
  bHilfe = knopf("bHilfe");
  auto* knoepfe = new QHBoxLayout;
  for (QPushButton* b : {bGeheZuSignal, bUStackAnzeigen, bImTexteditorBetrachten, bTabelleLoeschen}) {
    knoepfe->addWidget(b);
  }
  knoepfe->addStretch(1);
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bHilfe);
  haupt->addLayout(knoepfe);
  bUStackAnzeigen->setVisible(liste_.Art() == 's');

  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(bImTexteditorBetrachten, &QPushButton::clicked, this, [this] { bImTexteditorBetrachtenClick(); });
  connect(bTabelleLoeschen, &QPushButton::clicked, this, [this] { bTabelleLoeschenClick(); });
  connect(bGeheZuSignal, &QPushButton::clicked, this, [this] { bGeheZuSignalClick(); });
  connect(bUStackAnzeigen, &QPushButton::clicked, this, [this] { bUStackAnzeigenClick(); });
  connect(sg, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    sg->setCurrentIndex(i);
    sgDblClick();
  });

  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  TexteSetzen();
  resize(760, 420);
  // The list was loaded by its owner; the dialog shows it as it stands.
  ErstenMesspunktLesen();
  Aktualisieren();
}

TDlgMeldungenForm::~TDlgMeldungenForm() = default;

void TDlgMeldungenForm::TexteSetzen() {
  setWindowTitle(Q(k_.fensterName));
  const int ueberschrift = liste_.Art() == 's' ? 1389 : liste_.Art() == 'u' ? 1390 : 1932;
  LabelUeberschrift->setText(T(ueberschrift));
  bUStackAnzeigen->setText(T(1743));
  bOk->setText(T(1213));
  bHilfe->setText(T(1215));
  bImTexteditorBetrachten->setText(T(1385));
  bTabelleLoeschen->setText(T(1386));
  bGeheZuSignal->setText(T(1387));
  cbNeueMeldungenSichtbarMachen->setText(T(1388));
  cbNeueMeldungenVerfolgen->setText(T(1679));
  emit modell_->headerDataChanged(Qt::Horizontal, 0, kSpalten - 1);
}

// ---- Rows -------------------------------------------------------------------------------------

void TDlgMeldungenForm::MeldungHinzufuegen(int prioritaet, const std::string& text) {
  Q_ASSERT(AufGuiThread(this));
  const std::size_t vorher = liste_.Anzahl();
  bool zeigen = false;
  if (text == "user") {
    zeigen = liste_.AnwenderMeldungenUebernehmen(k_.abschnitt) > 0 && liste_.ZeigenBeiPrioritaet(prioritaet);
  } else {
    zeigen = liste_.Hinzufuegen(prioritaet, text);
  }
  ZeilenAngefuegt(vorher);
  if (zeigen) NeueMeldungZeigen();
}

void TDlgMeldungenForm::MeldungMitMsHinzufuegen(std::uint32_t sekunden, std::uint16_t ms,
                                                const std::string& text) {
  Q_ASSERT(AufGuiThread(this));
  const std::size_t vorher = liste_.Anzahl();
  // The link is read from the window's data under that data's own lock, before the main window's
  // section is entered.
  const std::uint32_t link = k_.neuesterLink ? k_.neuesterLink() : 0;
  if (k_.abschnitt.betreten) k_.abschnitt.betreten();
  liste_.MitMsHinzufuegen(sekunden, ms, text, link);
  if (k_.abschnitt.verlassen) k_.abschnitt.verlassen();
  ZeilenAngefuegt(vorher);
}

void TDlgMeldungenForm::ZeilenAngefuegt(std::size_t vorher) {
  modell_->Angefuegt(vorher);
  ZumEndeFolgen();
}

void TDlgMeldungenForm::ZumEndeFolgen() {
  if (!cbNeueMeldungenVerfolgen->isChecked() || folgenAusstehend_) return;
  // The grid learns its new height from a queued layout after the rows arrived; scrolling is
  // queued behind it, once for a burst of messages.
  folgenAusstehend_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        folgenAusstehend_ = false;
        if (!cbNeueMeldungenVerfolgen->isChecked()) return;
        sg->scrollTo(modell_->index(modell_->rowCount() - 1, 1), QAbstractItemView::PositionAtBottom);
      },
      Qt::QueuedConnection);
}

void TDlgMeldungenForm::NeueMeldungZeigen() {
  if (!cbNeueMeldungenSichtbarMachen->isChecked() || !isHidden() || unterdrueckt_) return;
  show();
  raise();
  activateWindow();
}

void TDlgMeldungenForm::Aktualisieren() {
  const int zeile = sg->currentIndex().row();
  const int spalte = std::max(0, sg->currentIndex().column());
  ErstenMesspunktLesen();
  modell_->Zuruecksetzen();
  if (zeile >= 0 && zeile < static_cast<int>(liste_.Anzahl()))
    sg->setCurrentIndex(modell_->index(zeile, spalte));
  ZumEndeFolgen();
}

void TDlgMeldungenForm::MeldungenSpeichern() {
  core::SpeichernOderMelden(liste_.Datei(), [&] { return liste_.Speichern(); });
}

void TDlgMeldungenForm::MeldungenLaden() {
  liste_.Laden();
  Aktualisieren();
}

void TDlgMeldungenForm::TabelleLeeren(bool fragen, bool stacksLoeschen) {
  if (fragen && core::JaNeinFrageNr(1394) != core::kIdYes) return;
  liste_.Leeren();
  Aktualisieren();
  if (!stacksLoeschen) return;
  core::TTarvoDirectorySearch suche(platform::PfadFinden(k_.ordner + "USTACK/"), "bstack");
  suche.Suchen();
  for (int i = 0; i < suche.Anzahl(); ++i) {
    if (!suche.IstVerzeichnis(i)) platform::U_DateiLoeschen(suche.GetPfad(i));
  }
}

int TDlgMeldungenForm::GewaehlteZeile() const {
  const QModelIndex i = sg->currentIndex();
  if (!i.isValid() || i.row() >= static_cast<int>(liste_.Anzahl())) return -1;
  return i.row();
}

void TDlgMeldungenForm::ErstenMesspunktLesen() {
  std::uint32_t s = 0;
  std::uint16_t ms = 0;
  const bool hat = k_.ersterMesspunkt && k_.ersterMesspunkt(s, ms);
  if (hat == hatErsten_ && (!hat || s == ersterSekunden_)) return;
  hatErsten_ = hat;
  ersterSekunden_ = hat ? s : 0;
  if (sg) sg->viewport()->update();
}

bool TDlgMeldungenForm::ZeileVorAufzeichnungsBeginn(int zeile) const {
  if (!hatErsten_ || zeile < 0 || zeile >= static_cast<int>(liste_.Anzahl())) return false;
  return aufzeichnung::ZeileVorAufzeichnungsBeginn(liste_.Zeilen()[static_cast<std::size_t>(zeile)].zeit,
                                                   ersterSekunden_);
}

// ---- Handlers ---------------------------------------------------------------------------------

void TDlgMeldungenForm::bOkClick() { accept(); }

void TDlgMeldungenForm::bHilfeClick() { core::HilfeAnzeigen("DlgUserMessages.htm"); }

void TDlgMeldungenForm::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_F1) {
    bHilfeClick();
    ereignis->accept();
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

void TDlgMeldungenForm::bImTexteditorBetrachtenClick() {
  const std::string pfad = platform::ProgrammOrdner() + "OstraneTemp.TXT";
  const std::string kopf = EditorZeile(core::SprachText(kKopfTexte[0]), core::SprachText(kKopfTexte[1]),
                                       core::SprachText(kKopfTexte[2]), core::SprachText(kKopfTexte[3]));
  {
    std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
    aus << EditorText(liste_, kopf);
    aus.flush();
    if (!aus) return;  // an old file of another list is not shown in its place
  }
  bool geoeffnet = false;
  if (dateiOeffnen) {
    geoeffnet = dateiOeffnen(pfad);
  } else if (core::THauptForm* h = core::HauptForm(); h != nullptr && h->dateiOeffnen) {
    geoeffnet = h->dateiOeffnen(pfad);
  } else {
    geoeffnet = QDesktopServices::openUrl(QUrl::fromLocalFile(Q(pfad)));
  }
  // Without a program that shows text files the click would do nothing visible: the user learns
  // where the list was written instead.
  if (!geoeffnet) core::FehlerMeldungNr(kTextKeinTextbetrachter, pfad);
}

void TDlgMeldungenForm::bTabelleLoeschenClick() {
  TabelleLeeren(true, true);
  if (liste_.Anzahl() == 0) platform::U_DateiLoeschen(platform::PfadFinden(liste_.Datei()));
}

void TDlgMeldungenForm::bGeheZuSignalClick() {
  const int zeile = GewaehlteZeile();
  if (zeile < 0) return;
  ErstenMesspunktLesen();
  std::optional<std::uint32_t> ziel;
  if (hatErsten_) ziel = GeheZuZiel(liste_.Zeilen()[static_cast<std::size_t>(zeile)], ersterSekunden_);
  if (!ziel) {
    core::FehlerMeldungNr(1371);
    return;
  }
  if (k_.geheZu) k_.geheZu(*ziel);
}

void TDlgMeldungenForm::bUStackAnzeigenClick() {
  const int zeile = GewaehlteZeile();
  const std::string text = zeile >= 0 ? liste_.Zeilen()[static_cast<std::size_t>(zeile)].text : std::string();
  const std::string name = StackDateiName(text);
  const std::string pfad = name.empty() ? std::string() : StackDateiPfad(k_.ordner, name);
  std::error_code fehler;
  const bool vorhanden = !pfad.empty() && std::filesystem::is_regular_file(pfad, fehler) &&
                         std::filesystem::file_size(pfad, fehler) > 0 && !fehler;
  if (!vorhanden) {
    core::FehlerMeldungNr(1742);
    return;
  }
  plc::TDlgBStackUStackForm ansicht(this, text.find("S5-RS232") != std::string::npos, pfad);
  ansicht.exec();
}

void TDlgMeldungenForm::sgDblClick() {
  const int zeile = GewaehlteZeile();
  if (zeile < 0) return;
  if (MitStack(liste_.Zeilen()[static_cast<std::size_t>(zeile)])) {
    bUStackAnzeigenClick();
  } else {
    bGeheZuSignalClick();
  }
}

void TDlgMeldungenForm::Timer1Timer() {
  ErstenMesspunktLesen();
  bGeheZuSignal->setEnabled(!(k_.aufzeichnungBeobachtet && k_.aufzeichnungBeobachtet()));
}

void TDlgMeldungenForm::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  Timer1Timer();
  Timer1->start();
}

void TDlgMeldungenForm::hideEvent(QHideEvent* ereignis) {
  Timer1->stop();
  QDialog::hideEvent(ereignis);
}

void TDlgMeldungenForm::done(int r) {
  QDialog::done(r);  // hides; the dialog lives as long as its window
  MeldungenSpeichern();
  if (k_.neueZeigenGeaendert) k_.neueZeigenGeaendert(cbNeueMeldungenSichtbarMachen->isChecked());
}

}  // namespace aufzeichnung
