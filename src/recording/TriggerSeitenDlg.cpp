#include "TriggerSeitenDlg.h"

#include "SMS.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "Aufzeichnung.h"
#include "Bedingungen.h"
#include "FensterDaten.h"
#include "Oberflaeche.h"
#include "QS7Comp.h"
#include "Sprachen.h"

namespace aufzeichnung {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(core::SprachText(nr)); }
std::string S(const QString& s) { return s.toStdString(); }

bool OhneBlanksLeer(const QString& s) { return s.simplified().remove(' ').isEmpty(); }

// Index of the text list of an event type (message, SMS, snapshot); -1 for none.
int TextListe(int typ) {
  switch (typ) {
    case EreignisMeldung: return 0;
    case EreignisSMS: return 1;
    case EreignisSnapShot: return 2;
    default: return -1;
  }
}

// Sits in front of a page control's tab bar and the page control itself (see
// SeitenWechselVorherPruefen).
class SeitenWechselFilter : public QObject {
 public:
  SeitenWechselFilter(QTabWidget* seiten, std::function<bool(int)> darf)
      : QObject(seiten), seiten_(seiten), leiste_(seiten->tabBar()), darf_(std::move(darf)) {
    seiten->installEventFilter(this);
    leiste_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Only these events may change the page. (The page control's destruction sends others, when it
    // no longer is one.)
    const QEvent::Type art = e->type();
    if (art != QEvent::MouseButtonPress && art != QEvent::Wheel && art != QEvent::KeyPress) return false;
    QTabBar* leiste = leiste_;
    int neu = seiten_->currentIndex();
    if (o == leiste && e->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      const int tab = leiste->tabAt(m->position().toPoint());
      if (tab >= 0 && leiste->isTabEnabled(tab)) neu = tab;
    } else if (o == leiste && e->type() == QEvent::Wheel) {
      neu = -1;
    } else if (e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(e);
      const bool strg = (k->modifiers() & Qt::ControlModifier) != 0;
      switch (k->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
          if (o == leiste) neu = -1;
          break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          if (o == seiten_ && strg) neu = -1;
          break;
        default: break;
      }
    }
    if (neu == seiten_->currentIndex() || darf_(neu)) return false;
    e->accept();
    return true;  // the page stays; the event goes no further
  }

 private:
  QTabWidget* seiten_;
  QTabBar* leiste_;
  std::function<bool(int)> darf_;
};

// The events page: its rows lie in a grid that draws grey lines under the headings and under
// each visible row, and between the columns number, type, condition and text.
class EreignisSeite : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QWidget::paintEvent(e);
    auto* g = qobject_cast<QGridLayout*>(layout());
    if (g == nullptr) return;
    constexpr int kLetzteZeile = kSichtbareEreignisse;  // the headings are row 0
    const QRect oben = g->cellRect(0, 1);
    const QRect unten = g->cellRect(kLetzteZeile, 1);
    if (!oben.isValid() || !unten.isValid()) return;
    const int links = g->cellRect(0, 0).left();
    const int rechts = g->cellRect(0, 4).right();
    const int dy = std::max(g->verticalSpacing(), 0) / 2 + 1;
    const int dx = std::max(g->horizontalSpacing(), 0) / 2 + 1;
    QPainter p(this);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int zeile = 0; zeile <= kLetzteZeile; ++zeile) {
      const int y = g->cellRect(zeile, 1).bottom() + dy;
      p.drawLine(links, y, rechts, y);
    }
    for (int spalte = 0; spalte < 3; ++spalte) {
      const int x = g->cellRect(0, spalte).right() + dx;
      p.drawLine(x, oben.top(), x, unten.bottom() + dy);
    }
  }
};

}  // namespace

void SeitenWechselVorherPruefen(QTabWidget* seiten, std::function<bool(int neu)> darfWechseln) {
  new SeitenWechselFilter(seiten, std::move(darfWechseln));
}

TDlgTriggerSeiten::TDlgTriggerSeiten(QWidget* owner, signale::FensterDaten& daten)
    : QDialog(owner), daten_(daten) {
  setWindowTitle(T(1244));
  auto* layout = new QVBoxLayout(this);
  seiten = new QTabWidget(this);
  layout->addWidget(seiten);
  TriggerSeiteErzeugen();
  BedingungsSeiteErzeugen();
  EreignisSeiteErzeugen();
  auto* knoepfe = new QHBoxLayout;
  auto* ok = new QPushButton(T(1213), this);
  knoepfe->addStretch();
  knoepfe->addWidget(ok);
  layout->addLayout(knoepfe);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate();
}

std::string TDlgTriggerSeiten::Ordner() const {
  std::string o = daten_.Ordner();
  if (!o.empty() && o.back() != '/') o += '/';
  return o;
}

std::string TDlgTriggerSeiten::CrvPfad() const { return Ordner() + "Kurvenfenster.crv"; }

// ---- Building the pages --------------------------------------------------------------------------

void TDlgTriggerSeiten::TriggerSeiteErzeugen() {
  tsTrigger = new QWidget;
  seiten->addTab(tsTrigger, T(1244));
  auto* layout = new QVBoxLayout(tsTrigger);

  auto datumZeile = [](QGridLayout* g, int zeile, QLabel*& l, QLineEdit*& e, QLabel*& b, int text, int beschreibung,
                       const char* maske) {
    l = new QLabel(T(text));
    e = new QLineEdit;
    e->setInputMask(QString::fromLatin1(maske));
    b = new QLabel(T(beschreibung));
    g->addWidget(l, zeile, 0);
    g->addWidget(e, zeile, 1);
    g->addWidget(b, zeile, 2);
  };

  // A box's introduction (row 0) and its two exclusive choices (rows 1 and 2).
  auto wahl = [](QGroupBox* gb, QGridLayout* g, int einleitung, QRadioButton*& a, int textA, QRadioButton*& b,
                 int textB) {
    g->addWidget(new QLabel(T(einleitung)), 0, 0, 1, 3);
    a = new QRadioButton(T(textA));
    b = new QRadioButton(T(textB));
    auto* gruppe = new QButtonGroup(gb);
    gruppe->addButton(a);
    gruppe->addButton(b);
    g->addWidget(a, 1, 0, 1, 3);
    g->addWidget(b, 2, 0, 1, 3);
  };
  // Date (row 3) and time (row 4), and the button that fills in the current time (row 5).
  auto zeitZeilen = [&datumZeile](QGridLayout* g, QLabel*& lD, QLineEdit*& eD, QLabel*& bD, QLabel*& lU,
                                  QLineEdit*& eU, QLabel*& bU, QPushButton*& jetzt) {
    datumZeile(g, 3, lD, eD, bD, 1229, 1230, "90.90.00;_");
    datumZeile(g, 4, lU, eU, bU, 1231, 1232, "90:00;_");
    jetzt = new QPushButton(T(1248));
    g->addWidget(jetzt, 5, 1);
  };

  auto* gb1 = new QGroupBox(T(1251));
  auto* g1 = new QGridLayout(gb1);
  wahl(gb1, g1, 1252, rbSofortStarten, 1151, rbUhrzeitStarten, 1249);
  zeitZeilen(g1, lDatum, eDatum, lDatumBeschreibung, lUhrzeit, eUhrzeit, lUhrzeitBeschreibung, bAktuelleUhrzeit);
  cbAWLAufzeichnungstriggerAktivieren = new QCheckBox(T(1226));
  g1->addWidget(cbAWLAufzeichnungstriggerAktivieren, 6, 0, 1, 3);
  auto* hinweis = new QLabel(T(1614));
  hinweis->setWordWrap(true);
  g1->addWidget(hinweis, 7, 0, 1, 3);
  layout->addWidget(gb1);

  auto* gbTrigger = new QGroupBox(T(1245));
  auto* g2 = new QGridLayout(gbTrigger);
  wahl(gbTrigger, g2, 1247, rbStopDurchUhrzeit, 1249, rbStopDurchManuell, 1250);
  zeitZeilen(g2, lDatumStop, eDatumStop, lDatumBeschreibungStop, lUhrzeitStop, eUhrzeitStop,
             lUhrzeitBeschreibungStop, bAktuelleUhrzeitStop);
  // The stop condition: no entries, never shown.
  auto* lStopTrigger = new QLabel(T(1246));
  cbBedingungStop = new QComboBox;
  lStopTrigger->hide();
  cbBedingungStop->hide();
  cbBedingungStop->setEnabled(false);
  g2->addWidget(lStopTrigger, 6, 0);
  g2->addWidget(cbBedingungStop, 6, 1);
  layout->addWidget(gbTrigger);

  auto* gb2 = new QGroupBox(T(1253));
  auto* h = new QHBoxLayout(gb2);
  h->addWidget(new QLabel(T(1254)));
  eZeitOfs = new QLineEdit;
  cbSekMinStunden = new QComboBox;
  cbSekMinStunden->addItem(T(1616));
  cbSekMinStunden->addItem(T(1617));
  h->addWidget(eZeitOfs);
  h->addWidget(cbSekMinStunden);
  layout->addWidget(gb2);
  layout->addStretch();

  connect(rbSofortStarten, &QRadioButton::clicked, this, [this] { StartArtAnzeigen(); });
  connect(rbUhrzeitStarten, &QRadioButton::clicked, this, [this] { rbUhrzeitStartenClick(); });
  connect(rbStopDurchUhrzeit, &QRadioButton::clicked, this, [this] { rbStopDurchUhrzeitClick(); });
  connect(rbStopDurchManuell, &QRadioButton::clicked, this, [this] { StopArtAnzeigen(); });
  connect(bAktuelleUhrzeit, &QPushButton::clicked, this, [this] { bAktuelleUhrzeitClick(); });
  connect(bAktuelleUhrzeitStop, &QPushButton::clicked, this, [this] { bAktuelleUhrzeitStopClick(); });
}

void TDlgTriggerSeiten::BedingungsSeiteErzeugen() {
  tsBedingung = new QWidget;
  seiten->addTab(tsBedingung, T(1240));
  auto* g = new QGridLayout(tsBedingung);
  g->addWidget(new QLabel(T(1242)), 0, 0);
  g->addWidget(new QLabel(T(1241)), 0, 1);
  lbBedingungen = new QListWidget;
  for (int i = 0; i < kAnzahlBedingungsDateien; ++i) lbBedingungen->addItem(Q(BedingungsName(i)));
  g->addWidget(lbBedingungen, 1, 0);
  reAWL = new QPlainTextEdit;
  reAWL->installEventFilter(this);
  g->addWidget(reAWL, 1, 1);
  lCursorPos = new QLabel;
  g->addWidget(lCursorPos, 2, 1);
  bAWL_Loeschen = new QPushButton(T(1243));
  g->addWidget(bAWL_Loeschen, 2, 0);
  rbDeutscheSyntax = new QRadioButton(T(1624));
  rbEnglischeSyntax = new QRadioButton(T(1625));
  auto* syntax = new QButtonGroup(tsBedingung);
  syntax->addButton(rbDeutscheSyntax);
  syntax->addButton(rbEnglischeSyntax);
  g->addWidget(rbDeutscheSyntax, 3, 0);
  g->addWidget(rbEnglischeSyntax, 3, 1);
  LabelHinweisAWLTrigger = new QLabel;
  LabelHinweisAWLTrigger->setWordWrap(true);
  g->addWidget(LabelHinweisAWLTrigger, 4, 0, 1, 2);
  auto* label1 = new QLabel(T(9513));
  g->addWidget(label1, 5, 0, 1, 2);

  connect(lbBedingungen, &QListWidget::currentRowChanged, this, [this] { lbBedingungenChange(); });
  connect(bAWL_Loeschen, &QPushButton::clicked, this, [this] { bAWL_LoeschenClick(); });
  connect(rbDeutscheSyntax, &QRadioButton::clicked, this, [this] { SyntaxGewaehlt(); });
  connect(rbEnglischeSyntax, &QRadioButton::clicked, this, [this] { SyntaxGewaehlt(); });
  connect(reAWL, &QPlainTextEdit::cursorPositionChanged, this, [this] { CursorPosAnzeigen(); });
}

void TDlgTriggerSeiten::CursorPosAnzeigen() {
  const QTextCursor c = reAWL->textCursor();
  lCursorPos->setText(QStringLiteral("X=%1, Y=%2").arg(c.positionInBlock() + 1).arg(c.blockNumber() + 1));
}

void TDlgTriggerSeiten::EreignisSeiteErzeugen() {
  tsEvents = new EreignisSeite;
  seiten->addTab(tsEvents, T(1239));
  auto* g = new QGridLayout(tsEvents);
  g->addWidget(new QLabel(T(1272)), 0, 1);
  g->addWidget(new QLabel(T(1273)), 0, 2);
  g->addWidget(new QLabel(T(1274)), 0, 4);
  for (int zeile = 0; zeile < kEreignisZeilen; ++zeile) {
    EreignisZeile& z = ereignisse[static_cast<std::size_t>(zeile)];
    z.nummer = new QLabel(QString::number(zeile));
    z.typ = new QComboBox;
    for (int nr : {1265, 1266, 1267, 1830}) z.typ->addItem(T(nr));
    z.bedingung = new QComboBox;
    z.bedingung->addItem(T(1265));
    for (int i = 0; i < kSichtbareEreignisse; ++i) z.bedingung->addItem(Q(BedingungsName(i)));
    auto* textLabel = new QLabel(T(1269));
    z.text = new QLineEdit;
    z.text->setMaxLength(static_cast<int>(kEreignisTextLaenge));
    g->addWidget(z.nummer, zeile + 1, 0);
    g->addWidget(z.typ, zeile + 1, 1);
    g->addWidget(z.bedingung, zeile + 1, 2);
    g->addWidget(textLabel, zeile + 1, 3);
    g->addWidget(z.text, zeile + 1, 4);
    if (zeile >= kSichtbareEreignisse) {
      for (QWidget* w : {static_cast<QWidget*>(z.nummer), static_cast<QWidget*>(z.typ),
                         static_cast<QWidget*>(z.bedingung), static_cast<QWidget*>(textLabel),
                         static_cast<QWidget*>(z.text)}) {
        w->hide();
      }
    }
  }
  g->setRowStretch(kEreignisZeilen + 1, 1);
  // Leaving the events page runs its check first; a failure keeps the page.
  QTabWidget* eigeneSeiten = seiten;  // `seiten` may become the page control of a hosting dialog
  SeitenWechselVorherPruefen(eigeneSeiten, [this, eigeneSeiten](int neu) {
    return eigeneSeiten->currentWidget() != tsEvents || neu == eigeneSeiten->indexOf(tsEvents) ||
           EreignisEingabenPruefen();
  });
  connect(seiten, &QTabWidget::currentChanged, this, [this](int neu) {
    // A change the check above did not see (made by the program): a failure brings the user back.
    static_cast<void>(neu);
    if (verlassenGeprueft_) return;
    if (letzteSeite_ == tsEvents && seiten->currentWidget() != tsEvents && !EreignisEingabenPruefen()) {
      verlassenGeprueft_ = true;
      seiten->setCurrentWidget(tsEvents);
      verlassenGeprueft_ = false;
    }
    letzteSeite_ = seiten->currentWidget();
  });
}

// ---- Opening -------------------------------------------------------------------------------------

void TDlgTriggerSeiten::FormCreate() {
  aufzeichnung_ = daten_.Aufzeichnung();
  einstellungen_ = TriggerEinstellungen{};
  TriggerEinstellungenLaden(CrvPfad(), einstellungen_);
  const TriggerEinstellungen& t = einstellungen_;

  // Trigger page.
  rbSofortStarten->setChecked(t.startTyp == 2);
  rbUhrzeitStarten->setChecked(t.startTyp != 2);
  cbAWLAufzeichnungstriggerAktivieren->setChecked(t.startB);
  eDatum->setText(Q(DatumFeldText(t.start)));
  eUhrzeit->setText(Q(ZeitFeldText(t.start)));
  eDatumStop->setText(Q(DatumFeldText(t.stopp)));
  eUhrzeitStop->setText(Q(ZeitFeldText(t.stopp)));
  rbStopDurchUhrzeit->setChecked(t.stopTyp == 1);
  rbStopDurchManuell->setChecked(t.stopTyp == 2);
  if (t.stopTyp != 1 && t.stopTyp != 2) {
    // Neither: no stop button is checked.
    rbStopDurchUhrzeit->group()->setExclusive(false);
    rbStopDurchUhrzeit->setChecked(false);
    rbStopDurchManuell->setChecked(false);
    rbStopDurchUhrzeit->group()->setExclusive(true);
  }
  cbBedingungStop->setCurrentIndex(t.stopB);
  const StopDelayAnzeige d = StopDelayFuerAnzeige(t.stopDelay);
  eZeitOfs->setText(QString::number(d.zahl));
  cbSekMinStunden->setCurrentIndex(d.einheit);
  rbSofortStarten->setEnabled(!aufzeichnung_);
  rbUhrzeitStarten->setEnabled(!aufzeichnung_);
  cbAWLAufzeichnungstriggerAktivieren->setEnabled(!aufzeichnung_);
  StartArtAnzeigen();
  StopArtAnzeigen();

  // Condition page.
  (t.englischeSyntax ? rbEnglischeSyntax : rbDeutscheSyntax)->setChecked(true);
  SyntaxGewaehlt();
  reAWL->setReadOnly(aufzeichnung_);
  editorIndex_ = -1;
  lbBedingungen->setCurrentRow(0);
  lbBedingungenChange();

  // Event page.
  EreignisZeilenErzeugen();
  letzteSeite_ = seiten->currentWidget();
}

void TDlgTriggerSeiten::EreignisZeilenErzeugen() {
  TriggerEinstellungen t;
  EreignisSektionenLesen(CrvPfad(), t, kEreignisZeilen);
  for (auto& liste : typTexte_) liste.fill(std::string());
  for (int zeile = 0; zeile < kEreignisZeilen; ++zeile) {
    const std::size_t i = static_cast<std::size_t>(zeile);
    EreignisZeile& z = ereignisse[i];
    z.text->setText(Q(t.ereignisText[i]));
    if (t.bedingungsWahl[i] < z.bedingung->count()) z.bedingung->setCurrentIndex(t.bedingungsWahl[i]);
    if (t.ereignisTyp[i] < z.typ->count()) z.typ->setCurrentIndex(t.ereignisTyp[i]);
    const int liste = TextListe(z.typ->currentIndex());
    if (liste >= 0) typTexte_[static_cast<std::size_t>(liste)][i] = t.ereignisText[i];
    z.typ->setEnabled(!aufzeichnung_);
    z.bedingung->setEnabled(!aufzeichnung_);
    z.typ->disconnect(this);
    z.text->disconnect(this);
    connect(z.typ, &QComboBox::currentIndexChanged, this, [this, zeile] { EreignisTypGeaendert(zeile); });
    connect(z.text, &QLineEdit::textEdited, this, [this, zeile] { EreignisTextGeaendert(zeile); });
  }
}

// ---- Trigger page --------------------------------------------------------------------------------

int TDlgTriggerSeiten::StartArtLesen() const {
  if (rbSofortStarten->isChecked()) return 2;
  return rbUhrzeitStarten->isChecked() ? 1 : 0;
}

int TDlgTriggerSeiten::StopArtLesen() const {
  if (rbStopDurchUhrzeit->isChecked()) return 1;
  return rbStopDurchManuell->isChecked() ? 2 : 0;
}

void TDlgTriggerSeiten::StartArtAnzeigen() {
  const bool zeigen = !rbSofortStarten->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lDatum), static_cast<QWidget*>(eDatum),
                     static_cast<QWidget*>(lDatumBeschreibung), static_cast<QWidget*>(lUhrzeit),
                     static_cast<QWidget*>(eUhrzeit), static_cast<QWidget*>(lUhrzeitBeschreibung),
                     static_cast<QWidget*>(bAktuelleUhrzeit)}) {
    w->setVisible(zeigen);
  }
}

void TDlgTriggerSeiten::StopArtAnzeigen() {
  const bool zeit = rbStopDurchUhrzeit->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lDatumStop), static_cast<QWidget*>(eDatumStop),
                     static_cast<QWidget*>(lDatumBeschreibungStop), static_cast<QWidget*>(lUhrzeitStop),
                     static_cast<QWidget*>(eUhrzeitStop), static_cast<QWidget*>(lUhrzeitBeschreibungStop),
                     static_cast<QWidget*>(bAktuelleUhrzeitStop)}) {
    w->setVisible(zeit);
  }
  const bool verzoegerung = zeit || cbBedingungStop->currentIndex() >= 1;
  eZeitOfs->setEnabled(verzoegerung);
  cbSekMinStunden->setEnabled(verzoegerung);
}

void TDlgTriggerSeiten::rbUhrzeitStartenClick() {
  if (eDatum->text().startsWith('0')) bAktuelleUhrzeitClick();
  StartArtAnzeigen();
}

void TDlgTriggerSeiten::rbStopDurchUhrzeitClick() {
  if (eDatumStop->text().startsWith('0')) bAktuelleUhrzeitStopClick();
  StopArtAnzeigen();
}

void TDlgTriggerSeiten::bAktuelleUhrzeitClick() {
  const core::DatumUhrzeit jetzt = core::LokaleZeitLesen().datum;
  eDatum->setText(Q(DatumFeldText(jetzt)));
  eUhrzeit->setText(Q(ZeitFeldText(jetzt)));
}

void TDlgTriggerSeiten::bAktuelleUhrzeitStopClick() {
  const core::DatumUhrzeit jetzt = core::LokaleZeitLesen().datum;
  eDatumStop->setText(Q(DatumFeldText(jetzt)));
  eUhrzeitStop->setText(Q(ZeitFeldText(jetzt)));
}

// ---- Condition page ------------------------------------------------------------------------------

std::string TDlgTriggerSeiten::BedingungsName(int index) const { return aufzeichnung::BedingungsName(index); }

void TDlgTriggerSeiten::BedingungLaden(int index) {
  reAWL->clear();
  QStringList zeilen;
  for (const std::string& z : aufzeichnung::BedingungLaden(Ordner(), index)) zeilen << Q(z);
  if (!zeilen.isEmpty()) reAWL->setPlainText(zeilen.join('\n'));
}

void TDlgTriggerSeiten::BedingungSpeichern(int index) {
  if (index < 0 || index >= kAnzahlBedingungsDateien || aufzeichnung_) return;
  std::vector<std::string> zeilen;
  const QString text = reAWL->toPlainText();
  if (!text.isEmpty()) {
    for (const QString& z : text.split('\n')) zeilen.push_back(S(z));
  }
  const std::string ordner = Ordner();
  core::SpeichernOderMelden(aufzeichnung::BedingungsdateiPfad(ordner, index),
                            [&] { return aufzeichnung::BedingungSpeichern(ordner, index, zeilen); });
}

void TDlgTriggerSeiten::BedingungsHinweisAnzeigen() {
  const QListWidgetItem* item = lbBedingungen->currentItem();
  const bool fc12 = item != nullptr && item->text() == T(1220);
  LabelHinweisAWLTrigger->setText(T(fc12 ? 1919 : 1920));
}

void TDlgTriggerSeiten::lbBedingungenChange() {
  const int neu = lbBedingungen->currentRow();
  if (neu == editorIndex_ || neu < 0) return;
  BedingungSpeichern(editorIndex_);
  BedingungLaden(neu);
  editorIndex_ = neu;
  BedingungsHinweisAnzeigen();
}

void TDlgTriggerSeiten::bAWL_LoeschenClick() {
  if (core::JaNeinFrageNr(1270) != core::kIdYes) return;
  reAWL->clear();
  BedingungLoeschen(Ordner(), lbBedingungen->currentRow());
}

void TDlgTriggerSeiten::SyntaxGewaehlt() {
  if (rbEnglischeSyntax->isChecked()) {
    platform::S7C_TabelleAufEnglischEinstellen();
  } else {
    platform::S7C_TabelleAufDeutschEinstellen();
  }
}

void TDlgTriggerSeiten::ZeilePruefen() {
  QTextCursor c = reAWL->textCursor();
  QTextBlock block = c.block();
  const std::string zeile = S(block.text());
  char ausgabe[platform::kS7CZeilenText] = {};
  std::uint16_t befehl = 0;
  int worte = 0, spalte = 0, fehler = 0;
  const bool gut = platform::S7C_UebersetzeZeile(0, 8, 1, zeile.c_str(), ausgabe, &befehl, &worte, &spalte, &fehler,
                                                 nullptr, nullptr, 0, nullptr, nullptr, true) == 0;
  QTextCursor zeilenCursor(block);
  zeilenCursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(gut ? QColor(Qt::black) : QColor(Qt::red));
  zeilenCursor.insertText(gut ? QString::fromStdString(ausgabe) : Q(zeile), format);
  zeilenCursor.movePosition(QTextCursor::EndOfBlock);
  reAWL->setTextCursor(zeilenCursor);
  // The next line starts in the editor's usual colour.
  QTextCharFormat normal;
  normal.setForeground(QColor(Qt::black));
  reAWL->setCurrentCharFormat(normal);
}

bool TDlgTriggerSeiten::eventFilter(QObject* o, QEvent* e) {
  if (o == reAWL && e->type() == QEvent::KeyPress && !reAWL->isReadOnly()) {
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ZeilePruefen();
  }
  return QDialog::eventFilter(o, e);
}

// ---- Event page ----------------------------------------------------------------------------------

void TDlgTriggerSeiten::EreignisTypGeaendert(int zeile) {
  EreignisZeile& z = ereignisse[static_cast<std::size_t>(zeile)];
  const int typ = z.typ->currentIndex();
  const int liste = TextListe(typ);
  if (liste < 0) return;
  std::string& text = typTexte_[static_cast<std::size_t>(liste)][static_cast<std::size_t>(zeile)];
  // A type without a text of its own in this row takes the text the row shows: changing the type
  // never wipes what was typed.
  if (text.empty()) text = S(z.text->text());
  if (typ == EreignisSMS && text.find("Target=") == std::string::npos) text = core::SprachText(1275);
  z.text->setText(Q(text));
}

void TDlgTriggerSeiten::EreignisTextGeaendert(int zeile) {
  EreignisZeile& z = ereignisse[static_cast<std::size_t>(zeile)];
  const int liste = TextListe(z.typ->currentIndex());
  if (liste >= 0) typTexte_[static_cast<std::size_t>(liste)][static_cast<std::size_t>(zeile)] = S(z.text->text());
}

std::string TDlgTriggerSeiten::SnapShotKommentar(int zeile) const {
  if (zeile < 0 || zeile >= kEreignisZeilen) return {};
  return typTexte_[static_cast<std::size_t>(TextListe(EreignisSnapShot))][static_cast<std::size_t>(zeile)];
}

bool TDlgTriggerSeiten::EreignisEingabenPruefen() {
  // Only the rows the user sees are checked: the hidden rows 11 and 12 cannot be corrected here.
  for (int zeile = 0; zeile < kSichtbareEreignisse; ++zeile) {
    const EreignisZeile& z = ereignisse[static_cast<std::size_t>(zeile)];
    const int typ = z.typ->currentIndex();
    int nr = 0;
    if (typ == EreignisMeldung && OhneBlanksLeer(z.text->text())) nr = 1276;
    if (typ == EreignisSnapShot && OhneBlanksLeer(z.text->text())) nr = 1831;
    if (typ == EreignisSMS) {
      std::string nummer, nachricht;
      if (!SMSAuftragAuswerten(S(z.text->text()), nummer, nachricht)) {
        nr = 1278;
      } else {
        // A message the project's modem cannot take in one command would never be sent.
        const SmsEinstellungen e = SmsEinstellungenLesen();
        const std::size_t platz = SmsNachrichtPlatz(e.modem, e.dienst, nummer);
        if (SmsNachrichtLaenge(nachricht) > platz) {
          core::FehlerMeldungNr(9431, zeile, static_cast<int>(platz));
          return false;
        }
      }
    }
    if (nr == 0 && typ != EreignisKeins && z.bedingung->currentIndex() <= 0) nr = 1277;
    if (nr != 0) {
      core::FehlerMeldungNr(nr, zeile);
      return false;
    }
  }
  return true;
}

// ---- Closing -------------------------------------------------------------------------------------

bool TDlgTriggerSeiten::Schliessen() {
  if (!EreignisEingabenPruefen()) {
    seiten->setCurrentWidget(tsEvents);
    return false;
  }
  std::uint32_t sekunden = 0;
  if (!StopDelaySekunden(S(eZeitOfs->text()), cbSekMinStunden->currentIndex(), &sekunden)) {
    core::FehlerMeldungNr(9760, kMaxStopDelaySekunden);
    seiten->setCurrentWidget(tsTrigger);
    eZeitOfs->setFocus();
    return false;
  }
  BedingungSpeichern(editorIndex_);
  const std::string crv = CrvPfad();
  for (int zeile = 0; zeile < kEreignisZeilen; ++zeile) {
    const EreignisZeile& z = ereignisse[static_cast<std::size_t>(zeile)];
    EreignisZeileSchreiben(crv, zeile + 1, S(z.text->text()), z.bedingung->currentIndex(), z.typ->currentIndex());
  }
  TriggerFelder f;
  f.startTyp = StartArtLesen();
  f.startB = cbAWLAufzeichnungstriggerAktivieren->isChecked();
  f.startDatum = S(eDatum->text());
  f.startZeit = S(eUhrzeit->text());
  f.stopTyp = StopArtLesen();
  f.stopB = cbBedingungStop->currentIndex();
  f.stopDatum = S(eDatumStop->text());
  f.stopZeit = S(eUhrzeitStop->text());
  f.stopDelay = S(eZeitOfs->text());
  f.stopDelayEinheit = cbSekMinStunden->currentIndex();
  f.englischeSyntax = rbEnglischeSyntax->isChecked();
  TriggerSektionSchreiben(crv, f);

  einstellungen_ = TriggerEinstellungen{};
  TriggerEinstellungenLaden(crv, einstellungen_);
  // A running recording of this window goes on with what may change meanwhile (a new stop time,
  // say).
  TriggerAenderungenUebernehmen(daten_, einstellungen_);
  int index = -1;
  if (!BedingungenAuswerten(Ordner(), daten_, einstellungen_, true, &index)) {
    seiten->setCurrentWidget(tsBedingung);
    if (index >= 0) lbBedingungen->setCurrentRow(index);
    return false;
  }
  return true;
}

void TDlgTriggerSeiten::done(int r) {
  if (!Schliessen()) return;
  QDialog::done(r);
}

}  // namespace aufzeichnung
