#include "DruckenDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QPageLayout>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>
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
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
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
#include "HauptformularForm.h"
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

// Empty lines at the end are left out: a column without text shows an empty memo in which typing
// starts on the first line, not after invisible line breaks. Reading counts missing lines as empty.
void MemoSetzen(QPlainTextEdit* m, const std::array<std::string, kFussZeilenMax>& zeilen) {
  QStringList l;
  for (const auto& z : zeilen) l << QString::fromStdString(z);
  while (!l.isEmpty() && l.back().isEmpty()) l.removeLast();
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
    d.titelMit = [operand = k->Operand, db = k->DBNr, symbol = k->Symbol, einheit = k->Unity,
                  bit = d.bit](const std::string& min, const std::string& max) {
      return DruckTitel(operand, db, symbol, einheit, bit, min, max);
    };
    d.iniPfad = k->IniPfad();
    d.yAuto = k->YAuto;
    d.bit = d.bit || IstBitOperand(k->Kennung);
    if (!k->YAuto) {
      d.minimum = k->YMin;
      d.maximum = k->YMax;
    } else {
      d.minimum = signale::MinimumZahl(*k);
      d.maximum = MaximumZahl(*k);
    }
    d.farbe = k->Color;
    d.hintergrundFarbe = core::Globals().VergleichsSignal;
    d.hintergrundVerschiebungMs = logik.Einstellungen().VerschiebungHSignalMS;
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
        c.schriftFamilie = l->font().family().toStdString();
        c.schriftPunkte = l->font().pointSizeF();
        c.fett = l->font().bold();
        c.kursiv = l->font().italic();
        const int hoehe = k->KurvenRechteck.bottom - k->KurvenRechteck.top;
        if (oben > k->KurvenRechteck.top && hoehe > 0)
          c.relHoehe = static_cast<double>(kante - k->KurvenRechteck.top) / hoehe;
        kurven[static_cast<std::size_t>(pos - fensterIndex.begin())].kommentare.push_back(c);
      }
    }
  }
  return kurven;
}

void DruckMinMaxHolen(QWidget* owner, std::vector<DruckKurve>& kurven,
                      const std::function<void(const std::string&)>& status) {
  auto zeigen = [&](const std::string& text) {
    if (status) {
      status(text);
    } else if (auto* h = core::HauptForm(); h && h->feldMeldung >= 0) {
      h->StatusFeldTextSetzen(h->feldMeldung, text);
    }
  };
  // The description files (and the first block of each value file) are read beside the GUI thread.
  using Signale = std::vector<std::pair<std::unique_ptr<signale::GraphClass>, bool>>;
  Signale signale = ImHintergrund<Signale>(owner, nullptr, nullptr, [&](const std::function<bool(int)>& weiter) {
    Signale r;
    for (const DruckKurve& d : kurven) {
      bool gefunden = false;
      std::unique_ptr<signale::GraphClass> k;
      if (!d.iniPfad.empty() && weiter(0)) k = DruckSignalLaden(d.iniPfad, gefunden);
      r.emplace_back(std::move(k), gefunden);
    }
    return r;
  });
  // The figures worked out are printed whether or not their description files take them; a file
  // that does not is told once for the printout.
  core::SpeicherFehlerSammeln sammeln;
  for (std::size_t i = 0; i < signale.size() && i < kurven.size(); ++i) {
    auto& [k, gefunden] = signale[i];
    if (!k || core::ProgrammEndeAngefordert()) continue;
    if (DruckMinMaxFehlt(*k, gefunden)) {
      zeigen(core::SprachTextF(1822, k->Operand));
      core::SanduhrAn();
      int speicherFehler = 0;
      gefunden = ImHintergrund<bool>(owner, nullptr, nullptr,
                                     [&k, &speicherFehler](const std::function<bool(int)>&) {
                                       return DruckMinMaxBerechnen(*k, &speicherFehler);
                                     });
      zeigen("");
      core::SanduhrAus();
      if (speicherFehler != 0) core::SpeicherFehlerMelden(k->IniPfad(), speicherFehler);
    }
    if (!gefunden) continue;
    DruckKurve& d = kurven[i];
    std::string mn, mx;
    k->MinMaxTexte(mn, mx);
    if (d.titelMit) d.titel = d.titelMit(mn, mx);
    if (d.yAuto) {
      d.minimum = signale::MinimumZahl(*k);
      d.maximum = MaximumZahl(*k);
    }
  }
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
  w.aufzeichnungsart = AufzeichnungsModusText(fenster.Logik().CrvPfad());
  return w;
}

namespace {
// Holds the program's printer as a child of the application object, so that it goes before the
// application does.
class DruckerHalter : public QObject {
 public:
  using QObject::QObject;
  QPrinter drucker{QPrinter::HighResolution};
};
}  // namespace

QPrinter& ProgrammDrucker() {
  static QPointer<DruckerHalter> halter;
  if (!halter) halter = new DruckerHalter(QCoreApplication::instance());
  return halter->drucker;
}

QString DruckZiel(const QPrinter& drucker) {
  return drucker.outputFormat() == QPrinter::PdfFormat ? drucker.outputFileName() : drucker.printerName();
}

int DruckLaufen(QWidget* owner, DruckDokument& dok, QPrinter& drucker) {
  const bool datei = drucker.outputFormat() == QPrinter::PdfFormat;
  const std::string ziel = DruckZiel(drucker).toStdString();
  // Neither a printer nor a file: nothing could take the pages.
  if (ziel.empty()) {
    core::FehlerMeldungNr(9270);
    return -1;
  }
  // The layout reads the first signal's file: on a thread of its own while the GUI thread keeps
  // its event loop. Then the pages, the same way; only the worker paints into the printer.
  core::SanduhrAn();
  bool gestoppt = false;  // written by the worker, read after it has been joined
  const bool layoutOk = ImHintergrund<bool>(owner, nullptr, nullptr, [&](const std::function<bool(int)>& weiter) {
    return dok.LayoutErstellen([&](int p) {
      if (weiter(p)) return true;
      gestoppt = true;
      return false;
    });
  });
  core::SanduhrAus();
  if (!layoutOk) {
    // Not stopped by Esc or the program's end: the first signal's value file could not be read.
    if (!gestoppt) core::FehlerMeldungNr(1368);
    return -1;
  }
  const int seiten = dok.Seitenanzahl();
  if (seiten == 0) return 0;
  std::unique_ptr<core::TDlgFortschrittForm> fortschritt;
  if (seiten > 1) {
    char text[96];
    std::snprintf(text, sizeof text, "Print %d pages [Hold ESC to cancel]...", seiten);
    fortschritt = std::make_unique<core::TDlgFortschrittForm>(owner, text, 0, seiten - 1);
    fortschritt->show();
    QCoreApplication::processEvents();
  }
  drucker.setDocName(QString::fromStdString(core::SprachTextF(1821, std::string("Zantro-Analyzer"), seiten)));
  core::SanduhrAn();
  const int ergebnis = ImHintergrund<int>(owner, fortschritt ? fortschritt->ProgressBar : nullptr, nullptr,
                                          [&](const std::function<bool(int)>& weiter) {
                                            return dok.AlleSeitenDrucken(drucker, weiter);
                                          });
  core::SanduhrAus();
  fortschritt.reset();
  if (ergebnis < 0) {
    core::FehlerMeldungNr(9271, ziel);
  } else if (ergebnis > 0 && datei && !PdfVollstaendig(ziel)) {
    core::FehlerMeldungNr(9272, ziel);
    return -1;
  }
  return ergebnis;
}

// ---- Preview

namespace {
class VorschauFlaeche : public QWidget {
 public:
  VorschauFlaeche(TDlgDruckVorschau* v, QWidget* eltern) : QWidget(eltern), v_(v) { setObjectName("PaintBox"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    v_->SeiteMalen(p);
  }

 private:
  TDlgDruckVorschau* v_;
};

// The top of the window chain that `w` belongs to: the main window when the print was started
// from a signal window.
QWidget* Hauptfenster(QWidget* w) {
  while (w && w->parentWidget()) w = w->parentWidget();
  return w;
}
}  // namespace

TDlgDruckVorschau::TDlgDruckVorschau(QWidget* owner, DruckDokument& dok, bool hochformat, bool* druckGewuenscht)
    : QDialog(owner), dok_(dok), druckGewuenscht_(druckGewuenscht), hochformat_(hochformat) {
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
  Fortschritt = new QProgressBar;
  Fortschritt->setRange(0, 100);
  Fortschritt->setMaximumWidth(200);
  Fortschritt->hide();
  leiste->addWidget(Fortschritt);
  leiste->addStretch();
  // The frame fills the client area; the page's surface is placed in it by hand once the frame
  // has its size.
  gb = new QFrame;
  gb->setObjectName("gb");
  PaintBox = new VorschauFlaeche(this, gb);
  PaintBox->setGeometry(20, 20, 0, 0);
  auto* l = new QVBoxLayout(this);
  l->addLayout(leiste);
  l->addWidget(gb, 1);
  for (QToolButton* b : {ToolButtonPriorPage, ToolButtonNextPage}) b->setEnabled(false);
  connect(ToolButtonPriorPage, &QToolButton::clicked, this, &TDlgDruckVorschau::ToolButtonPriorPageClick);
  connect(ToolButtonNextPage, &QToolButton::clicked, this, &TDlgDruckVorschau::ToolButtonNextPageClick);
  connect(ToolButtonDrucken, &QToolButton::clicked, this, &TDlgDruckVorschau::ToolButtonDruckenClick);
  connect(ToolButtonBeenden, &QToolButton::clicked, this, &QDialog::reject);
  QSize haupt(1024, 768);
  if (QWidget* h = Hauptfenster(owner); h && !h->size().isEmpty()) haupt = h->size();
  const Groesse g = VorschauFormGroesse(druckerGeo_.seite.Breite(), druckerGeo_.seite.Hoehe(), hochformat_,
                                        haupt.width(), haupt.height(), leiste->sizeHint().height());
  resize(g.breite, g.hoehe);
}

TDlgDruckVorschau::~TDlgDruckVorschau() {
  halt_.store(true);
  if (arbeiter_.joinable()) arbeiter_.join();
  if (seitenArbeiter_.joinable()) seitenArbeiter_.join();
  SanduhrSetzen(false);
}

void TDlgDruckVorschau::SanduhrSetzen(bool an) {
  if (an == sanduhr_) return;
  sanduhr_ = an;
  if (an) {
    core::SanduhrAn();
  } else {
    core::SanduhrAus();
  }
}

void TDlgDruckVorschau::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!ersteMalung_) return;
  ersteMalung_ = false;
  // Once the frame has its size: the page's surface and geometry, then the layout.
  QMetaObject::invokeMethod(
      this,
      [this] {
        VorschauSkalieren();
        LayoutStarten();
      },
      Qt::QueuedConnection);
}

void TDlgDruckVorschau::VorschauSkalieren() {
  const DruckGeometrie& d = druckerGeo_;
  if (d.seite.Hoehe() <= 0) return;
  const Groesse f = VorschauFlaecheGroesse(d.seite.Breite(), d.seite.Hoehe(), hochformat_, gb->width(), gb->height());
  skala_ = static_cast<double>(f.hoehe) / d.seite.Hoehe();
  PaintBox->setGeometry(20, 20, f.breite, f.hoehe);
  // The page stays the printer's: its table and its drawing are those of the printout, and the
  // preview only scales what it draws. These rectangles give the surface's grey and white.
  vorschauGeo_ = GeometrieSkalieren(d, skala_, d.pixelProMm * skala_, d.zeilenHoehe, d.zeichenBreite,
                                    Druckeinstellungen());
  skaliert_ = true;
  PaintBox->update();
}

void TDlgDruckVorschau::LayoutStarten() {
  SanduhrSetzen(true);
  Fortschritt->setValue(0);
  Fortschritt->show();
  // Only the worker touches the document until it is done; the GUI thread watches its figures.
  arbeiter_ = std::thread([this] {
    bool gestoppt = false;
    const bool ok = dok_.LayoutErstellen([this, &gestoppt](int p) {
      prozent_.store(p, std::memory_order_relaxed);
      gestoppt = halt_.load(std::memory_order_relaxed) || core::ProgrammEndeAngefordert();
      return !gestoppt;
    });
    lesefehler_.store(!ok && !gestoppt);
    fertig_.store(true);
  });
  takt_ = new QTimer(this);
  takt_->setInterval(20);
  connect(takt_, &QTimer::timeout, this, [this] {
    if (layoutFertig_) {
      SeitePruefen();
    } else {
      LayoutPruefen();
    }
  });
  takt_->start();
}

void TDlgDruckVorschau::LayoutPruefen() {
  Fortschritt->setValue(prozent_.load(std::memory_order_relaxed));
  if (!fertig_.load()) return;
  takt_->stop();
  arbeiter_.join();
  SanduhrSetzen(false);
  Fortschritt->hide();
  layoutFertig_ = true;
  blockEnde_ = dok_.EndeGeladenerSatz();
  seite_ = 0;
  for (QToolButton* b : {ToolButtonPriorPage, ToolButtonNextPage}) b->setEnabled(true);
  SeitenInfoAnzeigen();
  SeiteAnfordern();
  PaintBox->update();
  if (lesefehler_.load()) core::FehlerMeldungNr(1368);
}

void TDlgDruckVorschau::SeiteAnfordern() {
  if (!layoutFertig_ || !skaliert_ || seite_ >= dok_.Seitenanzahl() || bildSeite_ == seite_) return;
  if (seitenArbeiter_.joinable() || halt_.load()) return;
  seiteInArbeit_ = seite_;
  seiteFertig_.store(false);
  SanduhrSetzen(true);
  // An image of the surface's size and pixel ratio with the printer's resolution, so that the
  // print font measures as on the printer; the page is drawn in printer pixels, scaled down.
  const qreal verhaeltnis = PaintBox->devicePixelRatioF();
  QImage bild(PaintBox->size() * verhaeltnis, QImage::Format_ARGB32_Premultiplied);
  bild.setDevicePixelRatio(verhaeltnis);
  const int dpi = dok_.Aufloesung() > 0 ? dok_.Aufloesung() : PaintBox->logicalDpiY();
  bild.setDotsPerMeterX(qRound(dpi / 0.0254));
  bild.setDotsPerMeterY(qRound(dpi / 0.0254));
  bild.fill(Qt::transparent);
  // Only this worker touches the document while it runs; the GUI thread keeps to its own copies
  // (blockEnde_, the image shown).
  seitenArbeiter_ = std::thread([this, seite = seite_, skala = skala_, bild = std::move(bild)]() mutable {
    {
      QPainter p(&bild);
      p.scale(skala, skala);
      dok_.SeiteZeichnen(p, seite, [this] { return !halt_.load() && !core::ProgrammEndeAngefordert(); });
    }
    arbeitsBild_ = std::move(bild);
    seiteFertig_.store(true);
  });
  takt_->start();
}

void TDlgDruckVorschau::SeitePruefen() {
  if (!seitenArbeiter_.joinable() || !seiteFertig_.load()) return;
  seitenArbeiter_.join();
  seitenBild_ = std::move(arbeitsBild_);
  bildSeite_ = seiteInArbeit_;
  takt_->stop();
  SanduhrSetzen(false);
  // The user may have paged on meanwhile.
  SeiteAnfordern();
  PaintBox->update();
}

void TDlgDruckVorschau::SeiteMalen(QPainter& p) {
  p.fillRect(PaintBox->rect(), Qt::white);
  if (!skaliert_) return;
  const DruckGeometrie& v = vorschauGeo_;
  p.fillRect(QRect(v.druckbar.links, v.druckbar.oben, v.druckbar.Breite(), v.druckbar.Hoehe()), QColor(0xE6, 0xE6, 0xE6));
  p.fillRect(QRect(v.raender.links, v.raender.oben, v.raender.Breite(), v.raender.Hoehe()), Qt::white);
  if (layoutFertig_ && bildSeite_ == seite_) p.drawImage(0, 0, seitenBild_);
}

void TDlgDruckVorschau::SeitenInfoAnzeigen() {
  PanelSeitenInfo->setText(QString("%1 / %2").arg(seite_ + 1).arg(dok_.Seitenanzahl()));
}

void TDlgDruckVorschau::ToolButtonPriorPageClick() {
  if (!layoutFertig_) return;
  if (seite_ > 0) --seite_;
  SeitenInfoAnzeigen();
  SeiteAnfordern();
  PaintBox->update();
}

void TDlgDruckVorschau::ToolButtonNextPageClick() {
  if (!layoutFertig_) return;
  const bool naechste = seite_ + 1 < dok_.Seitenanzahl();
  // The preview shows the pages of the block of records it holds; a page past it is refused.
  if (naechste && dok_.Seiten()[seite_ + 1].letzterSatz >= blockEnde_) {
    core::FehlerMeldungNr(1820);
    return;
  }
  if (naechste) ++seite_;
  SeitenInfoAnzeigen();
  SeiteAnfordern();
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
    : QDialog(&fenster), fenster_(&fenster), drucker_(&ProgrammDrucker()) {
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
  // The manual range: a date picker and a time field of hours and minutes for each bound.
  DateTimePickerVon = new QDateEdit;
  DateTimePickerBis = new QDateEdit;
  for (auto* d : {DateTimePickerVon, DateTimePickerBis}) {
    d->setDisplayFormat("dd.MM.yyyy");
    d->setCalendarPopup(true);
  }
  eUhrzeitVon = new QLineEdit;
  eUhrzeitBis = new QLineEdit;
  for (auto* z : {eUhrzeitVon, eUhrzeitBis}) {
    z->setInputMask("09:99;_");
    z->setMaxLength(5);
  }
  auto* lb = new QVBoxLayout(gbBereich);
  // The note names the drawing surface's context-menu command that shows the difference cursor.
  auto* lHinweisDiffcursor =
      new QLabel(QString::fromStdString(core::SprachTextF(9370, core::SprachText(1139))));
  lHinweisDiffcursor->setObjectName("lHinweisDiffcursor");
  for (QWidget* w : std::initializer_list<QWidget*>{rbAlles, rbAktuelleAnsicht, rbAbCursor,
                                                    rbZwischenCursorUndDifCursor, lHinweisDiffcursor,
                                                    rbManuelleZeitangabe})
    lb->addWidget(w);
  auto* lm = new QGridLayout;
  lm->addWidget(DateTimePickerVon, 0, 0);
  lm->addWidget(eUhrzeitVon, 0, 1);
  lm->addWidget(DateTimePickerBis, 1, 0);
  lm->addWidget(eUhrzeitBis, 1, 1);
  lb->addLayout(lm);
  auto* gbOptionen = new QGroupBox(T(1786));
  cbBeschriftungenDrucken = new QCheckBox(T(1787));
  cbMesspunktDrucken = new QCheckBox(T(1788));
  cbFarbdruck = new QCheckBox(T(1789));
  cbRasterDrucken = new QCheckBox(T(1790));
  cbLinienStaerke = Zahlen(1, kLinienStaerkeMax);
  // The grid colour: the button shows it; a click chooses another, which counts at once.
  lRasterFarbe = new QPushButton(T(1791));
  // The button's face takes the grid colour; its caption stays readable in black or white, so that
  // a light grid colour does not make the button look disabled.
  const auto farbeZeigen = [this] {
    const std::uint32_t c = Druckeinstellungen().dwRasterFarbe;
    const QColor farbe(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    lRasterFarbe->setStyleSheet(QString("background-color: %1; color: %2; border: 1px solid gray; padding: 3px 8px")
                                    .arg(farbe.name(), farbe.lightness() < 128 ? "white" : "black"));
  };
  farbeZeigen();
  // Enter in the dialog prints: neither the colour button nor the printer setup takes it over.
  lRasterFarbe->setAutoDefault(false);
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
  bDruckerSetup->setAutoDefault(false);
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
  lAktuellerDrucker->setText(DruckZiel(*drucker_));
  HinweiseAnzeigen();

  {
    auto& daten = fenster.Logik().Daten();
    for (std::uint32_t i = 0; i < daten.KurvenAnzahl(); ++i) {
      const signale::GraphClass* k = daten.Kurve(i);
      lbSignale->addItem(QString::fromStdString(DruckListenText(k->Operand, k->DBNr, k->Symbol)));
      lbSignale->item(static_cast<int>(i))->setSelected(true);
    }
    // Manual range: from the first sample of the shown range to the recording's end, each as a
    // date and a time of hours and minutes.
    if (const signale::GraphClass* k = daten.ErsteKurve()) {
      const auto setzen = [](QDateEdit* datum, QLineEdit* zeit, std::uint32_t sek) {
        const core::DatumUhrzeit d = core::SekundenZuDatumRecord(sek);
        const QDate q(d.jahr, d.monat, d.tag);
        if (q.isValid()) datum->setDate(q);
        zeit->setText(QString::asprintf("%02d:%02d", d.stunde, d.minute));
      };
      const std::uint64_t startMs = std::uint64_t{k->StartMs()} + fenster.Logik().BereichStart();
      setzen(DateTimePickerVon, eUhrzeitVon, k->StartSekunden() + static_cast<std::uint32_t>(startMs / 1000));
      setzen(DateTimePickerBis, eUhrzeitBis, k->StartSekunden() + k->DauerSekunden());
    }
  }
  // The surface scrolled to the top: comment labels go with the bands they stand in there.
  if (QScrollBar* v = fenster.VertLeiste()) v->setValue(0);
  Seiten->setCurrentIndex(gLetzterReiter);
  QRadioButton* knoepfe[] = {rbAlles, rbAktuelleAnsicht, rbAbCursor, rbZwischenCursorUndDifCursor,
                             rbManuelleZeitangabe};
  knoepfe[std::clamp(gLetzterBereich, 0, 4)]->setChecked(true);

  connect(cbAlle, &QCheckBox::clicked, this, [this](bool an) {
    for (int i = 0; i < lbSignale->count(); ++i) lbSignale->item(i)->setSelected(an);
  });
  connect(cbAnzahlFussZeilen, &QComboBox::currentIndexChanged, this, [this] { HinweiseAnzeigen(); });
  connect(bDruckerSetup, &QPushButton::clicked, this, [this] {
    QPrintDialog dlg(drucker_, this);
    dlg.exec();
    lAktuellerDrucker->setText(DruckZiel(*drucker_));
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
    // Day, month and year at positions 0, 3 and 6 of the date text, hours and minutes at 0 and 3
    // of the time text; a moment before the first sample counts as the first sample.
    const auto zahl = [](const QString& text, int pos) {
      int n = 0;
      for (int i = pos; i < text.size() && text[i].isDigit(); ++i) n = n * 10 + text[i].digitValue();
      return n;
    };
    const auto grenze = [&](const QDateEdit* datum, const QLineEdit* zeit) {
      const QString d = datum->text();
      const QString z = zeit->text();
      const std::uint32_t sek = core::DatumZuSekunden(zahl(d, 0), zahl(d, 3), zahl(d, 6), zahl(z, 0), zahl(z, 3), 0);
      return sek < erste ? 0u : (sek - erste) * 1000u;
    };
    *von = grenze(DateTimePickerVon, eUhrzeitVon);
    *bis = grenze(DateTimePickerBis, eUhrzeitBis);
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
  std::vector<DruckKurve> kurven = DruckKurvenAusFenster(*fenster_, Ausgewaehlt());
  std::uint32_t ursprung = 0;
  if (const signale::GraphClass* k = fenster_->Logik().Daten().ErsteKurve())
    ursprung = signale::SatzZeitMs(k->StartSekunden(), static_cast<std::uint16_t>(k->StartMs()));
  const double msProPixel = DruckerMsProPixel(fenster_->Logik().Skala(), *drucker_);
  FussWerte fuss = FussWerteAusFenster(*fenster_);
  // Last, as it may wait for a scan of whole value files: nothing of the window is read after it.
  DruckMinMaxHolen(this, kurven);
  auto dok = std::make_unique<DruckDokument>(std::move(kurven), von, bis, std::move(fuss), e);
  // The logo, only when it is to be printed: without a readable file its printing is switched off
  // and the user told so. A printout without the logo needs no file.
  if (e.bLogoDrucken) {
    // The user's own logo in the program folder, else the default one beside the program file.
    const std::string logo = platform::MitgelieferteDateiFinden("Drucklogo.bmp");
    QImage bild;
    if (logo.empty() || !bild.load(QString::fromStdString(logo))) {
      core::InfoMeldungNr(1819);
      e.bLogoDrucken = false;
      if (cbLogoDrucken) cbLogoDrucken->setChecked(false);
    } else {
      dok->LogoSetzen(bild);
    }
  }
  dok->UrsprungSetzen(ursprung);
  dok->GeometrieVonDrucker(*drucker_, msProPixel);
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
  if (!PlatzFuerSignale(dok->Geometrie())) {
    core::FehlerMeldungNr(9273);
    return;
  }
  // A printout that could not be made keeps the dialog open for another printer or file.
  if (DruckLaufen(this, *dok, *drucker_) < 0) return;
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
    if (!PlatzFuerSignale(dok->Geometrie())) {
      core::FehlerMeldungNr(9273);
      return;
    }
    const bool hochformat = drucker_->pageLayout().orientation() == QPageLayout::Portrait;
    TDlgDruckVorschau vorschau(this, *dok, hochformat, &drucken);
    vorschau.exec();
  }
  if (drucken) {
    // The printout is laid out anew on the printer, as the preview was: the same pages.
    auto dok = Dokument(von, bis);
    DruckLaufen(this, *dok, *drucker_);
  }
}

void TDlgDruckenForm::bSchliessenClick() {
  EinstellungenUebernehmen();
  accept();
}

void DruckDialogZeigen(signale::TMDI_GraphForm& fenster) {
  bool leer = false;
  {
    // Under the window's lock: a running recording stores meanwhile.
    auto& daten = fenster.Logik().Daten();
    auto sperre = daten.Sperren();
    const signale::GraphClass* k = daten.ErsteKurve();
    leer = !k || k->DateiSatzAnzahl() + k->AnzeigeAnzahl() == 0;
  }
  if (leer) {
    core::FehlerMeldungNr(1101);
    return;
  }
  TDlgDruckenForm dlg(fenster);
  dlg.exec();
}

}  // namespace analyse
