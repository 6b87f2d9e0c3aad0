#include "DruckenDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "Brasko.h"
#include "Einstellungen.h"
#include "GraphClass.h"
#include "GraphMalen.h"
#include "HintergrundLaufGui.h"
#include "KleineDialogeDlg.h"
#include "GraphPlattformWidget.h"
#include "Kurvenfenster.h"
#include "MyLabelWidget.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "Umrechnung.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

// The tab and range button of the last closing, for the next opening in this run.
int gLetzterReiter = 0;
int gLetzterBereich = 0;

double MaximumZahl(const signale::GraphClass& k) {
  switch (k.AnzeigeTyp()) {
    case signale::kTypDword: return k.MaxWertU;
    case signale::kTypFloat: return k.MaxWertF;
    case signale::kTypInt: return static_cast<std::int16_t>(k.MaxWert);
    default: return k.MaxWert;
  }
}

QComboBox* Zahlen(int von, int bis) {
  auto* c = new QComboBox;
  for (int i = von; i <= bis; ++i) c->addItem(QString::number(i));
  return c;
}

// Selects the item whose number is `wert`; no selection when none is.
void ZahlWaehlen(QComboBox* c, int wert) { c->setCurrentIndex(c->findText(QString::number(wert))); }
void ZahlLesen(QComboBox* c, std::int32_t& ziel) {
  if (c->currentIndex() >= 0) ziel = c->currentText().toInt();
}

void MemoSetzen(QPlainTextEdit* m, const std::array<std::string, kFussZeilenMax>& zeilen) {
  QStringList l;
  for (const auto& z : zeilen) l << QString::fromStdString(z);
  m->setPlainText(l.join('\n'));
}
void MemoLesen(QPlainTextEdit* m, std::array<std::string, kFussZeilenMax>& zeilen) {
  const QStringList l = m->toPlainText().split('\n');
  for (int i = 0; i < kFussZeilenMax; ++i) zeilen[i] = i < l.size() ? l[i].toStdString() : std::string();
}

}  // namespace

std::vector<DruckKurve> DruckKurvenAusFenster(signale::TMDI_GraphForm& fenster, const std::vector<int>& zeilen) {
  std::vector<DruckKurve> kurven;
  std::vector<int> fensterIndex;
  auto& logik = fenster.Logik();
  auto& daten = logik.Daten();
  for (int z : zeilen) {
    const signale::GraphClass* k = daten.Kurve(static_cast<std::uint32_t>(z));
    if (!k) continue;
    DruckKurve d;
    d.graPfad = k->GraPfad();
    const std::string hintergrund =
        logik.HintergrundPfad() + std::filesystem::path(k->GraPfad()).filename().string();
    const std::string gefunden = platform::PfadFinden(hintergrund);
    if (!gefunden.empty() && std::filesystem::is_regular_file(gefunden)) d.hintergrundPfad = gefunden;
    std::string mn, mx;
    k->MinMaxTexte(mn, mx);
    d.bit = k->D == 1;
    d.titel = DruckTitel(k->Operand, k->DBNr, k->Symbol, k->Unity, d.bit, mn, mx);
    d.bit = d.bit || IstBitOperand(k->Kennung);
    if (!k->YAuto) {
      d.minimum = k->YMin;
      d.maximum = k->YMax;
    } else {
      d.minimum = signale::MinimumZahl(*k);
      d.maximum = MaximumZahl(*k);
    }
    d.farbe = k->Color;
    const std::uint32_t typ = k->AnzeigeTyp();
    const signale::Umrechnung u = k->UmrechnungsDaten();
    d.zahl = [u, typ](std::uint32_t roh) { return signale::WertAlsZahl(u.Umrechnen(roh), typ); };
    kurven.push_back(std::move(d));
    fensterIndex.push_back(z);
  }
  // Comment labels: each goes to the first signal, in window order, whose band holds its lower
  // edge on the surface (scrolled to the top); where in the band tells its height on paper.
  if (signale::TGraphPlattformWin* flaeche = fenster.Plattform()) {
    std::vector<bool> vergeben(flaeche->Beschriftungen().size(), false);
    for (std::uint32_t i = 0; i < daten.KurvenAnzahl(); ++i) {
      const signale::GraphClass* k = daten.Kurve(i);
      const auto pos = std::find(fensterIndex.begin(), fensterIndex.end(), static_cast<int>(i));
      for (std::size_t n = 0; n < vergeben.size(); ++n) {
        const signale::TMyLabel* l = flaeche->Beschriftungen()[n];
        if (vergeben[n] || !l) continue;
        const int oben = l->y() + logik.vertScroll;
        const int kante = oben + l->height();
        if (kante < k->KurvenRechteck.top || kante > k->KurvenRechteck.bottom) continue;
        vergeben[n] = true;
        if (pos == fensterIndex.end()) continue;
        DruckKommentar c;
        c.zeitMs = l->ZeitMs;
        c.text = l->Text();
        c.textFarbe = l->TextFarbe();
        c.farbe = l->Farbe();
        const int hoehe = k->KurvenRechteck.bottom - k->KurvenRechteck.top;
        if (oben > k->KurvenRechteck.top && hoehe > 0)
          c.relHoehe = static_cast<double>(kante - k->KurvenRechteck.top) / hoehe;
        kurven[static_cast<std::size_t>(pos - fensterIndex.begin())].kommentare.push_back(c);
      }
    }
  }
  return kurven;
}

FussWerte FussWerteAusFenster(signale::TMDI_GraphForm& fenster) {
  FussWerte w;
  w.datum = QDate::currentDate().toString("dd.MM.yyyy").toStdString();
  w.uhrzeit = QTime::currentTime().toString("hh:mm:ss").toStdString();
  w.projektPfad = fenster.Logik().Ordner();
  std::string ordner = w.projektPfad;
  while (!ordner.empty() && ordner.back() == '/') ordner.pop_back();
  w.projekt = std::filesystem::path(ordner).filename().string();
  auto& daten = fenster.Logik().Daten();
  if (daten.ErsteKurve()) w.signaldauer = daten.ErsteKurve()->DauerText();
  return w;
}

int DruckLaufen(QWidget* owner, DruckDokument& dok, QPrinter& drucker) {
  // The layout and the pages are made on a thread of their own: it alone uses the printer and
  // the document until it ends, while the GUI thread shows the progress and watches for Esc.
  std::unique_ptr<core::TDlgFortschrittForm> fortschritt;
  std::atomic<int> seiten{-2};
  const std::function<int(const std::function<bool(int)>&)> arbeit = [&](const std::function<bool(int)>& weiter) {
    if (!dok.LayoutErstellen([&](int p) { return weiter(p / 2); })) return -1;
    seiten.store(dok.Seitenanzahl());
    drucker.setDocName(QString::fromStdString(core::SprachTextF(1821, std::string("Zantro-Analyzer"),
                                                                dok.Seitenanzahl())));
    return dok.AlleSeitenDrucken(drucker, [&](int i) { return weiter(50 + 50 * i / std::max(1, dok.Seitenanzahl())); });
  };
  fortschritt = std::make_unique<core::TDlgFortschrittForm>(owner, "Print [Hold ESC to cancel]...", 0, 100);
  fortschritt->show();
  core::SanduhrAn();
  const int ergebnis = ImHintergrund<int>(fortschritt.get(), fortschritt->ProgressBar, nullptr, arbeit);
  core::SanduhrAus();
  fortschritt.reset();
  return ergebnis;
}

// ---- Preview

namespace {
class VorschauFlaeche : public QWidget {
 public:
  explicit VorschauFlaeche(TDlgDruckVorschau* v) : QWidget(v), v_(v) { setObjectName("PaintBox"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    v_->SeiteMalen(p, width(), height());
  }

 private:
  TDlgDruckVorschau* v_;
};
}  // namespace

TDlgDruckVorschau::TDlgDruckVorschau(QWidget* owner, DruckDokument& dok, double fensterMs, bool* druckGewuenscht)
    : QDialog(owner), dok_(dok), druckGewuenscht_(druckGewuenscht), vorschauMs_(fensterMs) {
  if (druckGewuenscht_) *druckGewuenscht_ = false;
  setWindowTitle(T(1818));
  druckerGeo_ = dok_.Geometrie();
  auto* leiste = new QHBoxLayout;
  const auto knopf = [&](const char* name, const QString& text) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    leiste->addWidget(b);
    return b;
  };
  ToolButtonPriorPage = knopf("ToolButtonPriorPage", "<");
  ToolButtonNextPage = knopf("ToolButtonNextPage", ">");
  ToolButtonDrucken = knopf("ToolButtonDrucken", T(1795));
  PanelSeitenInfo = new QLabel;
  PanelSeitenInfo->setObjectName("PanelSeitenInfo");
  leiste->addWidget(PanelSeitenInfo);
  ToolButtonBeenden = knopf("ToolButtonBeenden", T(1290));
  leiste->addStretch();
  PaintBox = new VorschauFlaeche(this);
  auto* l = new QVBoxLayout(this);
  l->addLayout(leiste);
  l->addWidget(PaintBox, 1);
  connect(ToolButtonPriorPage, &QToolButton::clicked, this, &TDlgDruckVorschau::ToolButtonPriorPageClick);
  connect(ToolButtonNextPage, &QToolButton::clicked, this, &TDlgDruckVorschau::ToolButtonNextPageClick);
  connect(ToolButtonDrucken, &QToolButton::clicked, this, &TDlgDruckVorschau::ToolButtonDruckenClick);
  connect(ToolButtonBeenden, &QToolButton::clicked, this, &QDialog::reject);
  // The page's proportions at a height that fits the screen.
  const double aspekt = druckerGeo_.seite.Hoehe() > 0
                            ? static_cast<double>(druckerGeo_.seite.Breite()) / druckerGeo_.seite.Hoehe()
                            : 0.7;
  resize(static_cast<int>(700 * aspekt) + 40, 760);
}

void TDlgDruckVorschau::SeiteMalen(QPainter& p, int breite, int hoehe) {
  p.fillRect(0, 0, breite, hoehe, Qt::white);
  if (druckerGeo_.seite.Hoehe() <= 0) return;
  // The page scaled into the surface; the geometry in preview pixels, its font the first size
  // whose line count on the page is below the printer's.
  const double skala = std::min(static_cast<double>(hoehe) / druckerGeo_.seite.Hoehe(),
                                static_cast<double>(breite) / std::max(1, druckerGeo_.seite.Breite()));
  if (!layoutFertig_) {
    const int druckerZeilen = druckerGeo_.zeilenHoehe > 0 ? druckerGeo_.seite.Hoehe() / druckerGeo_.zeilenHoehe : 1;
    int punkte = 2;
    int zeilenHoehe = 1, zeichenBreite = 1;
    for (; punkte < 40; ++punkte) {
      QFont f("Arial");
      f.setPointSize(punkte);
      const QFontMetrics fm(f, p.device());
      zeilenHoehe = std::max(1, fm.height());
      zeichenBreite = fm.horizontalAdvance('W');
      if (static_cast<int>(druckerGeo_.druckbar.Hoehe() * skala) / zeilenHoehe < druckerZeilen) break;
    }
    const DruckGeometrie v = GeometrieSkalieren(druckerGeo_, skala, druckerGeo_.pixelProMm * skala, zeilenHoehe,
                                                zeichenBreite, Druckeinstellungen());
    dok_.GeometrieSetzen(v, vorschauMs_ > 0 ? vorschauMs_ : 1.0, punkte);
    core::SanduhrAn();
    dok_.LayoutErstellen();
    core::SanduhrAus();
    layoutFertig_ = true;
    SeitenInfoAnzeigen();
  }
  const DruckGeometrie& g = dok_.Geometrie();
  p.fillRect(g.druckbar.links, g.druckbar.oben, g.druckbar.Breite(), g.druckbar.Hoehe(), QColor(0xE6, 0xE6, 0xE6));
  p.fillRect(g.raender.links, g.raender.oben, g.raender.Breite(), g.raender.Hoehe(), Qt::white);
  if (dok_.Seitenanzahl() > 0) dok_.SeiteZeichnen(p, seite_);
}

void TDlgDruckVorschau::SeitenInfoAnzeigen() {
  PanelSeitenInfo->setText(QString("%1 / %2").arg(seite_ + 1).arg(dok_.Seitenanzahl()));
}

void TDlgDruckVorschau::ToolButtonPriorPageClick() {
  if (seite_ > 0) --seite_;
  SeitenInfoAnzeigen();
  PaintBox->update();
}

void TDlgDruckVorschau::ToolButtonNextPageClick() {
  if (seite_ + 1 < dok_.Seitenanzahl()) ++seite_;
  SeitenInfoAnzeigen();
  PaintBox->update();
}

void TDlgDruckVorschau::ToolButtonDruckenClick() {
  if (druckGewuenscht_) *druckGewuenscht_ = true;
  accept();
}

void TDlgDruckVorschau::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---- Print dialog

TDlgDruckenForm::TDlgDruckenForm(signale::TMDI_GraphForm& fenster)
    : QDialog(&fenster), fenster_(&fenster), drucker_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setWindowTitle(T(1598));
  const DruckEinstellungen& e = Druckeinstellungen();
  Seiten = new QTabWidget;

  // General
  auto* allgemein = new QWidget;
  auto* gbSignale = new QGroupBox(T(1778));
  lbSignale = new QListWidget;
  lbSignale->setSelectionMode(QAbstractItemView::MultiSelection);
  cbAlle = new QCheckBox(T(1550));
  cbAlle->setChecked(true);
  auto* ls = new QVBoxLayout(gbSignale);
  ls->addWidget(lbSignale);
  ls->addWidget(cbAlle);
  auto* gbBereich = new QGroupBox(T(1779));
  rbAlles = new QRadioButton(T(1780));
  rbAktuelleAnsicht = new QRadioButton(T(1781));
  rbAbCursor = new QRadioButton(T(1782));
  rbZwischenCursorUndDifCursor = new QRadioButton(T(1783));
  rbManuelleZeitangabe = new QRadioButton(T(1785));
  eVon = new QDateTimeEdit;
  eBis = new QDateTimeEdit;
  for (auto* d : {eVon, eBis}) d->setDisplayFormat("dd.MM.yyyy HH:mm");
  auto* lb = new QVBoxLayout(gbBereich);
  for (QWidget* w : std::initializer_list<QWidget*>{rbAlles, rbAktuelleAnsicht, rbAbCursor,
                                                    rbZwischenCursorUndDifCursor, new QLabel(T(1784)),
                                                    rbManuelleZeitangabe, eVon, eBis})
    lb->addWidget(w);
  auto* gbOptionen = new QGroupBox(T(1786));
  cbBeschriftungenDrucken = new QCheckBox(T(1787));
  cbMesspunktDrucken = new QCheckBox(T(1788));
  cbFarbdruck = new QCheckBox(T(1789));
  cbRasterDrucken = new QCheckBox(T(1790));
  cbLinienStaerke = Zahlen(1, kLinienStaerkeMax);
  // The grid colour: the button shows it; a click chooses another, which counts at once.
  lRasterFarbe = new QPushButton(T(1791));
  const auto farbeZeigen = [this] {
    const std::uint32_t c = Druckeinstellungen().dwRasterFarbe;
    lRasterFarbe->setStyleSheet(QString("color: rgb(%1,%2,%3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
  };
  farbeZeigen();
  connect(lRasterFarbe, &QPushButton::clicked, this, [this, farbeZeigen] {
    const std::uint32_t c = Druckeinstellungen().dwRasterFarbe;
    const QColor neu = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
    if (!neu.isValid()) return;
    Druckeinstellungen().dwRasterFarbe = static_cast<std::uint32_t>(neu.red()) |
                                         (static_cast<std::uint32_t>(neu.green()) << 8) |
                                         (static_cast<std::uint32_t>(neu.blue()) << 16);
    farbeZeigen();
  });
  auto* lo = new QFormLayout(gbOptionen);
  lo->addRow(cbBeschriftungenDrucken);
  lo->addRow(cbMesspunktDrucken);
  lo->addRow(cbFarbdruck);
  lo->addRow(cbRasterDrucken, lRasterFarbe);
  lo->addRow(T(2056), cbLinienStaerke);
  auto* gbDrucker = new QGroupBox(T(1792));
  lAktuellerDrucker = new QLabel;
  auto* bDruckerSetup = new QPushButton(T(1794));
  auto* ld = new QHBoxLayout(gbDrucker);
  ld->addWidget(new QLabel(T(1793)));
  ld->addWidget(lAktuellerDrucker, 1);
  ld->addWidget(bDruckerSetup);
  auto* la = new QGridLayout(allgemein);
  la->addWidget(gbSignale, 0, 0, 2, 1);
  la->addWidget(gbBereich, 0, 1);
  la->addWidget(gbOptionen, 1, 1);
  la->addWidget(gbDrucker, 2, 0, 1, 2);
  Seiten->addTab(allgemein, T(1196));

  // Footer
  auto* fuss = new QWidget;
  auto* lf = new QGridLayout(fuss);
  const auto spalte = [&](int nr, QPlainTextEdit*& memo, QLabel*& hinweis, int c) {
    auto* gb = new QGroupBox(T(nr));
    memo = new QPlainTextEdit;
    hinweis = new QLabel;
    auto* l = new QVBoxLayout(gb);
    l->addWidget(memo);
    l->addWidget(hinweis);
    lf->addWidget(gb, 0, c);
  };
  spalte(1797, FussLinks, lHinweisLinks, 0);
  spalte(1798, FussMitte, lHinweisMitte, 1);
  spalte(1799, FussRechts, lHinweisRechts, 2);
  cbAnzahlFussZeilen = Zahlen(1, kFussZeilenMax);
  auto* lz = new QHBoxLayout;
  lz->addWidget(new QLabel(T(1800)));
  lz->addWidget(cbAnzahlFussZeilen);
  lz->addStretch();
  lf->addLayout(lz, 1, 0, 1, 3);
  Seiten->addTab(fuss, T(1776));

  // Margins
  auto* raender = new QWidget;
  auto* lr = new QFormLayout(raender);
  eRandOben = new QLineEdit;
  eRandUnten = new QLineEdit;
  eRandLinks = new QLineEdit;
  eRandRechts = new QLineEdit;
  lr->addRow(T(1801), eRandOben);
  lr->addRow(T(1802), eRandUnten);
  lr->addRow(T(1804), eRandLinks);
  lr->addRow(T(1803), eRandRechts);
  lr->addRow(new QLabel(T(1805)));
  Seiten->addTab(raender, T(1777));

  // More settings
  auto* weitere = new QWidget;
  auto* lw = new QFormLayout(weitere);
  cbHoeheBitSignale = Zahlen(3, 29);
  cbHoeheDigSignale = Zahlen(5, 59);
  cbAbstandZwischenSignalen = Zahlen(3, 49);
  cbLogoDrucken = new QCheckBox(T(1810));
  cbLogoPosition = new QComboBox;
  cbLogoPosition->addItems({T(1811), T(1812), T(1813)});
  lw->addRow(T(1808), cbHoeheBitSignale);
  lw->addRow(T(1807), cbHoeheDigSignale);
  lw->addRow(T(1809), cbAbstandZwischenSignalen);
  lw->addRow(cbLogoDrucken, cbLogoPosition);
  lw->addRow(new QLabel(T(1814)));
  Seiten->addTab(weitere, T(1806));

  bDrucken = new QPushButton(T(1795));
  bVorschau = new QPushButton(T(1796));
  bSchliessen = new QPushButton(T(1290));
  auto* lk = new QHBoxLayout;
  lk->addStretch();
  lk->addWidget(bDrucken);
  lk->addWidget(bVorschau);
  lk->addWidget(bSchliessen);
  auto* haupt = new QVBoxLayout(this);
  haupt->addWidget(Seiten);
  haupt->addLayout(lk);

  // Values from the settings.
  cbBeschriftungenDrucken->setChecked(e.cbBeschriftungenDrucken);
  cbMesspunktDrucken->setChecked(e.cbMesspunkteDrucken);
  cbFarbdruck->setChecked(e.cbFarbdruck);
  cbRasterDrucken->setChecked(e.cbRasterDrucken);
  cbLinienStaerke->setCurrentIndex(e.iLinienStaerke - 1);
  eRandOben->setText(QString::number(e.eRandOben));
  eRandUnten->setText(QString::number(e.eRandUnten));
  eRandLinks->setText(QString::number(e.eRandLinks));
  eRandRechts->setText(QString::number(e.eRandRechts));
  MemoSetzen(FussLinks, e.FussZeileLinks);
  MemoSetzen(FussMitte, e.FussZeileMitte);
  MemoSetzen(FussRechts, e.FussZeileRechts);
  cbAnzahlFussZeilen->setCurrentIndex(e.iAnzahlFussZeilen - 1);
  cbLogoPosition->setCurrentIndex(e.iLogoPosition);
  cbLogoDrucken->setChecked(e.bLogoDrucken);
  ZahlWaehlen(cbHoeheBitSignale, e.iHoeheBitSignale);
  ZahlWaehlen(cbHoeheDigSignale, e.iHoeheDigitaleSignale);
  ZahlWaehlen(cbAbstandZwischenSignalen, e.iAbstandZwischenSignalen);
  if (!QPrinterInfo::availablePrinters().isEmpty()) lAktuellerDrucker->setText(drucker_->printerName());
  HinweiseAnzeigen();

  {
    auto& daten = fenster.Logik().Daten();
    for (std::uint32_t i = 0; i < daten.KurvenAnzahl(); ++i) {
      const signale::GraphClass* k = daten.Kurve(i);
      lbSignale->addItem(QString::fromStdString(DruckListenText(k->Operand, k->DBNr, k->Symbol)));
      lbSignale->item(static_cast<int>(i))->setSelected(true);
    }
    // Manual range: the shown range's start to the recording's end.
    if (const signale::GraphClass* k = daten.ErsteKurve()) {
      const auto zeit = [](std::uint32_t sek) {
        const core::DatumUhrzeit d = core::SekundenZuDatumRecord(sek);
        return QDateTime(QDate(d.jahr, d.monat, d.tag), QTime(d.stunde, d.minute));
      };
      eVon->setDateTime(zeit(k->StartSekunden() + fenster.Logik().BereichStart() / 1000));
      eBis->setDateTime(zeit(k->StartSekunden() + k->DauerSekunden()));
    }
  }
  Seiten->setCurrentIndex(gLetzterReiter);
  QRadioButton* knoepfe[] = {rbAlles, rbAktuelleAnsicht, rbAbCursor, rbZwischenCursorUndDifCursor,
                             rbManuelleZeitangabe};
  knoepfe[std::clamp(gLetzterBereich, 0, 4)]->setChecked(true);

  connect(cbAlle, &QCheckBox::clicked, this, [this](bool an) {
    for (int i = 0; i < lbSignale->count(); ++i) lbSignale->item(i)->setSelected(an);
  });
  connect(cbAnzahlFussZeilen, &QComboBox::currentIndexChanged, this, [this] { HinweiseAnzeigen(); });
  connect(bDruckerSetup, &QPushButton::clicked, this, [this] {
    QPrintDialog dlg(drucker_.get(), this);
    dlg.exec();
    lAktuellerDrucker->setText(drucker_->printerName());
  });
  connect(bDrucken, &QPushButton::clicked, this, &TDlgDruckenForm::bDruckenClick);
  connect(bVorschau, &QPushButton::clicked, this, &TDlgDruckenForm::bVorschauClick);
  connect(bSchliessen, &QPushButton::clicked, this, &TDlgDruckenForm::bSchliessenClick);
}

TDlgDruckenForm::~TDlgDruckenForm() {
  gLetzterReiter = Seiten->currentIndex();
  const QRadioButton* knoepfe[] = {rbAlles, rbAktuelleAnsicht, rbAbCursor, rbZwischenCursorUndDifCursor,
                                   rbManuelleZeitangabe};
  for (int i = 0; i < 5; ++i)
    if (knoepfe[i]->isChecked()) gLetzterBereich = i;
}

void TDlgDruckenForm::HinweiseAnzeigen() {
  const int n = cbAnzahlFussZeilen->currentIndex() + 1;
  const QString text = n >= kFussZeilenMax ? QString() : n == 1 ? T(1816)
                                                                 : QString::fromStdString(core::SprachTextF(1817, n));
  for (QLabel* l : {lHinweisLinks, lHinweisMitte, lHinweisRechts}) l->setText(text);
}

void TDlgDruckenForm::DruckbereichBerechnen(std::uint32_t* von, std::uint32_t* bis) const {
  *von = 0;
  *bis = 0;
  if (!fenster_) return;
  signale::KurvenfensterLogik& l = fenster_->Logik();
  if (rbAktuelleAnsicht->isChecked()) {
    *von = static_cast<std::uint32_t>(l.BereichStart() + l.HorzScroll() * l.Skala());
    *bis = static_cast<std::uint32_t>(*von + l.ClientBreite() * l.Skala());
  } else if (rbAbCursor->isChecked()) {
    *von = l.ZeitAmZeitCursor();
  } else if (rbZwischenCursorUndDifCursor->isChecked()) {
    *von = l.ZeitAmZeitCursor();
    *bis = l.ZeitAmDifferenzCursor();
    if (*von > *bis) std::swap(*von, *bis);
  } else if (rbManuelleZeitangabe->isChecked()) {
    std::uint32_t erste = 0;
    {
      auto& daten = l.Daten();
      if (daten.ErsteKurve()) erste = daten.ErsteKurve()->StartSekunden();
    }
    const auto grenze = [erste](const QDateTime& dt) {
      const std::uint32_t sek = core::DatumZuSekunden(dt.date().day(), dt.date().month(), dt.date().year(),
                                                      dt.time().hour(), dt.time().minute(), 0);
      return sek < erste ? 0u : (sek - erste) * 1000u;
    };
    *von = grenze(eVon->dateTime());
    *bis = grenze(eBis->dateTime());
  }
}

void TDlgDruckenForm::EinstellungenUebernehmen() {
  DruckEinstellungen& e = Druckeinstellungen();
  e.cbBeschriftungenDrucken = cbBeschriftungenDrucken->isChecked();
  e.cbMesspunkteDrucken = cbMesspunktDrucken->isChecked();
  e.cbFarbdruck = cbFarbdruck->isChecked();
  e.cbRasterDrucken = cbRasterDrucken->isChecked();
  e.iLinienStaerke = cbLinienStaerke->currentIndex() + 1;
  e.eRandOben = static_cast<std::int32_t>(core::DezimalZahlLesen(eRandOben->text().toStdString()));
  e.eRandUnten = static_cast<std::int32_t>(core::DezimalZahlLesen(eRandUnten->text().toStdString()));
  e.eRandLinks = static_cast<std::int32_t>(core::DezimalZahlLesen(eRandLinks->text().toStdString()));
  e.eRandRechts = static_cast<std::int32_t>(core::DezimalZahlLesen(eRandRechts->text().toStdString()));
  MemoLesen(FussLinks, e.FussZeileLinks);
  MemoLesen(FussMitte, e.FussZeileMitte);
  MemoLesen(FussRechts, e.FussZeileRechts);
  e.iAnzahlFussZeilen = cbAnzahlFussZeilen->currentIndex() + 1;
  ZahlLesen(cbHoeheBitSignale, e.iHoeheBitSignale);
  ZahlLesen(cbHoeheDigSignale, e.iHoeheDigitaleSignale);
  ZahlLesen(cbAbstandZwischenSignalen, e.iAbstandZwischenSignalen);
  e.bLogoDrucken = cbLogoDrucken->isChecked();
  e.iLogoPosition = cbLogoPosition->currentIndex();
  DruckEinstellungenSpeichern();
}

std::vector<int> TDlgDruckenForm::Ausgewaehlt() const {
  std::vector<int> zeilen;
  for (int i = 0; i < lbSignale->count(); ++i)
    if (lbSignale->item(i)->isSelected()) zeilen.push_back(i);
  return zeilen;
}

std::unique_ptr<DruckDokument> TDlgDruckenForm::Dokument(std::uint32_t von, std::uint32_t bis) {
  DruckEinstellungen& e = Druckeinstellungen();
  auto dok = std::make_unique<DruckDokument>(DruckKurvenAusFenster(*fenster_, Ausgewaehlt()), von, bis,
                                             FussWerteAusFenster(*fenster_), e);
  // The logo: read for every printout; without the file its printing is switched off.
  const std::string logo = platform::PfadFinden(platform::ProgrammOrdner() + "Drucklogo.bmp");
  QImage bild;
  if (logo.empty() || !bild.load(QString::fromStdString(logo))) {
    core::InfoMeldungNr(1819);
    e.bLogoDrucken = false;
  } else {
    dok->LogoSetzen(bild);
  }
  if (const signale::GraphClass* k = fenster_->Logik().Daten().ErsteKurve())
    dok->UrsprungSetzen(signale::SatzZeitMs(k->StartSekunden(), static_cast<std::uint16_t>(k->StartMs())));
  dok->GeometrieVonDrucker(*drucker_, DruckerMsProPixel(fenster_->Logik().Skala(), *drucker_));
  return dok;
}

void TDlgDruckenForm::bDruckenClick() {
  EinstellungenUebernehmen();
  std::uint32_t von = 0, bis = 0;
  DruckbereichBerechnen(&von, &bis);
  if (von != 0 && von == bis) {
    core::FehlerMeldungNr(1815);
    return;
  }
  if (Ausgewaehlt().empty()) {
    core::FehlerMeldungNr(1646);
    return;
  }
  auto dok = Dokument(von, bis);
  DruckLaufen(this, *dok, *drucker_);
  accept();
}

void TDlgDruckenForm::bVorschauClick() {
  EinstellungenUebernehmen();
  std::uint32_t von = 0, bis = 0;
  DruckbereichBerechnen(&von, &bis);
  if (Ausgewaehlt().empty()) {
    core::FehlerMeldungNr(1646);
    return;
  }
  bool drucken = false;
  {
    auto dok = Dokument(von, bis);
    TDlgDruckVorschau vorschau(this, *dok, fenster_->Logik().Skala(), &drucken);
    vorschau.exec();
  }
  if (drucken) {
    // A new layout on the printer: its pages may cut the time differently from the preview's.
    auto dok = Dokument(von, bis);
    DruckLaufen(this, *dok, *drucker_);
  }
}

void TDlgDruckenForm::bSchliessenClick() {
  EinstellungenUebernehmen();
  accept();
}

void DruckDialogZeigen(signale::TMDI_GraphForm& fenster) {
  {
    auto& daten = fenster.Logik().Daten();
    const signale::GraphClass* k = daten.ErsteKurve();
    if (!k || k->DateiSatzAnzahl() + k->AnzeigeAnzahl() == 0) {
      core::FehlerMeldungNr(1101);
      return;
    }
  }
  TDlgDruckenForm dlg(fenster);
  dlg.exec();
}

}  // namespace analyse
