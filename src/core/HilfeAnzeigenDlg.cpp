#include "HilfeAnzeigenDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "HauptformularForm.h"
#include "HilfeSuche.h"
#include "Oberflaeche.h"
#include "Sprachen.h"

namespace core {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QPointer<TDlgHtmlAnzeigen> g_fenster;

QString SeitenText(const QString& pfad) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray daten = f.readAll();
  QStringDecoder dekoder(QStringConverter::encodingForHtml(daten).value_or(QStringConverter::Utf8));
  return dekoder.decode(daten);
}

}  // namespace

QVariant HilfeBrowser::loadResource(int type, const QUrl& name) {
  QUrl url = name.isRelative() && basis.isValid() ? basis.resolved(name) : name;
  if (type == QTextDocument::HtmlResource && vorDemLaden) vorDemLaden(url);
  if (type == QTextDocument::HtmlResource && url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
    // A missing page shows its path rather than an empty window.
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(url.toLocalFile().toHtmlEscaped());
  }
  return QTextBrowser::loadResource(type, url);
}

TDlgHtmlAnzeigen::TDlgHtmlAnzeigen(QWidget* owner) : QDialog(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("DlgHtmlAnzeigen");
  setWindowTitle(QString(ProgrammTitel()) + " " + Q(SprachText(1599)));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* leiste = new QHBoxLayout;
  auto knopf = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    leiste->addWidget(b);
    return b;
  };
  bZurueck = knopf("bZurueck", Q(SprachText(1596)));
  bVor = knopf("bVor", Q(SprachText(1597)));
  bDrucken2 = knopf("bDrucken2", Q(SprachText(1598)));
  bClose = knopf("bClose", Q(SprachText(1002)));
  leiste->addStretch();
  layout->addLayout(leiste);

  auto* Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  auto* Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName("Panel1");
  auto* links = new QVBoxLayout(Panel1);
  links->setContentsMargins(0, 0, 0, 0);
  eSuchfeld = new QLineEdit(Panel1);
  eSuchfeld->setObjectName("eSuchfeld");
  bSuchen = new QPushButton(QString::fromStdString(SprachText(9533)), Panel1);
  bSuchen->setObjectName("bSuchen");
  bSuchen->setDefault(true);
  LBFundstellen = new QListWidget(Panel1);
  LBFundstellen->setObjectName("LBFundstellen");
  links->addWidget(eSuchfeld);
  links->addWidget(bSuchen);
  links->addWidget(LBFundstellen, 1);
  gb = new QGroupBox(Splitter1);
  gb->setObjectName("gb");
  auto* gbLayout = new QVBoxLayout(gb);
  CppWebBrowser = new HilfeBrowser(gb);
  CppWebBrowser->setObjectName("CppWebBrowser");
  CppWebBrowser->setOpenLinks(false);
  gbLayout->addWidget(CppWebBrowser);
  Splitter1->addWidget(Panel1);
  Splitter1->addWidget(gb);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({200, 700});
  layout->addWidget(Splitter1, 1);

  connect(bZurueck, &QPushButton::clicked, CppWebBrowser, &QTextBrowser::backward);
  connect(bVor, &QPushButton::clicked, CppWebBrowser, &QTextBrowser::forward);
  connect(CppWebBrowser, &QTextBrowser::backwardAvailable, bZurueck, &QPushButton::setEnabled);
  connect(CppWebBrowser, &QTextBrowser::forwardAvailable, bVor, &QPushButton::setEnabled);
  bZurueck->setEnabled(false);
  bVor->setEnabled(false);
  connect(bDrucken2, &QPushButton::clicked, this, &TDlgHtmlAnzeigen::bDrucken2Click);
  connect(bClose, &QPushButton::clicked, this, &QDialog::close);
  connect(bSuchen, &QPushButton::clicked, this, &TDlgHtmlAnzeigen::bSuchenClick);
  LBFundstellen->installEventFilter(this);
  connect(LBFundstellen, &QListWidget::itemDoubleClicked, this, [this] { LBFundstellenDblClick(); });
  CppWebBrowser->vorDemLaden = [this](const QUrl& url) {
    bool ok = false;
    auto it = markierteSeiten_.find(url.query().toInt(&ok));
    if (ok && it != markierteSeiten_.end() && url.toLocalFile().toStdString() == HilfeErgebnisDatei()) {
      SeiteMarkieren(it->second.seite, it->second.suchtext, HilfeErgebnisDatei());
    }
  };
  connect(CppWebBrowser, &QTextBrowser::sourceChanged, this, &TDlgHtmlAnzeigen::QuelleGeaendert);
  connect(CppWebBrowser, &QTextBrowser::anchorClicked, this, &TDlgHtmlAnzeigen::LinkGeklickt);

  // Narrowed so that the window stays 10 pixels inside the screen.
  resize(950, 700);
  if (QScreen* s = screen()) {
    QRect frei = s->availableGeometry();
    int breite = std::min(width(), frei.right() - x() - 10);
    int hoehe = std::min(height(), frei.bottom() - y() - 10);
    if (breite > 200 && hoehe > 200) resize(breite, hoehe);
  }
}

void TDlgHtmlAnzeigen::SeiteAnzeigen(const std::string& pfad) {
  if (hilfeOrdner_.empty()) hilfeOrdner_ = QFileInfo(Q(pfad)).absolutePath().toStdString() + "/";
  aktuelleSeite_ = pfad;
  QUrl url = QUrl::fromLocalFile(Q(pfad));
  std::string ergebnis = HilfeErgebnisDatei();
  std::string such = eSuchfeld->text().toStdString();
  if (eSuchfeld->text().size() >= kHilfeSuchMindestLaenge && SeiteMarkieren(pfad, such, ergebnis)) {
    // Each marked copy gets its own number: the browser loads it anew, and going back to it later
    // still knows its page.
    url = QUrl::fromLocalFile(Q(ergebnis));
    url.setQuery(QString::number(++markierungen_));
    markierteSeiten_[markierungen_] = {pfad, such};
  }
  CppWebBrowser->basis = QUrl::fromLocalFile(Q(pfad));
  CppWebBrowser->setSource(url);
  gb->setTitle(Q(pfad));
}

void TDlgHtmlAnzeigen::QuelleGeaendert(const QUrl& url) {
  bool ok = false;
  int nr = url.query().toInt(&ok);
  auto it = ok ? markierteSeiten_.find(nr) : markierteSeiten_.end();
  aktuelleSeite_ = it != markierteSeiten_.end() ? it->second.seite : url.toLocalFile().toStdString();
  CppWebBrowser->basis = QUrl::fromLocalFile(Q(aktuelleSeite_));
  gb->setTitle(Q(aktuelleSeite_));
}

void TDlgHtmlAnzeigen::LinkGeklickt(const QUrl& url) {
  if (!url.isRelative() && !url.isLocalFile()) {
    QDesktopServices::openUrl(url);
    return;
  }
  if (url.path().isEmpty() && url.hasFragment()) {
    CppWebBrowser->scrollToAnchor(url.fragment());
    return;
  }
  QUrl ziel = CppWebBrowser->basis.resolved(url);
  SeiteAnzeigen(ziel.toLocalFile().toStdString());
  if (ziel.hasFragment()) CppWebBrowser->scrollToAnchor(ziel.fragment());
}

void TDlgHtmlAnzeigen::bSuchenClick() {
  if (LBFundstellen->hasFocus()) {
    LBFundstellenDblClick();
    return;
  }
  if (eSuchfeld->text().size() < kHilfeSuchMindestLaenge) {
    QApplication::beep();
    return;
  }
  LBFundstellen->clear();
  fundDateien_.clear();
  for (const auto& t : HilfeSuchen(hilfeOrdner_, eSuchfeld->text().toStdString(), HilfeErgebnisDatei())) {
    LBFundstellen->addItem(Q(t.titel));
    fundDateien_.push_back(t.datei);
  }
  if (LBFundstellen->count() > 0) {
    LBFundstellen->setCurrentRow(0);
    LBFundstellen->setFocus();
  }
}

void TDlgHtmlAnzeigen::LBFundstellenDblClick() {
  int zeile = LBFundstellen->currentRow();
  if (zeile < 0 || zeile >= static_cast<int>(fundDateien_.size())) return;
  SeiteAnzeigen(hilfeOrdner_ + fundDateien_[zeile]);
}

void TDlgHtmlAnzeigen::SeiteDrucken(QPrinter& printer) {
  QTextDocument dokument;
  dokument.setBaseUrl(QUrl::fromLocalFile(Q(aktuelleSeite_)));
  dokument.setHtml(SeitenText(Q(aktuelleSeite_)));
  dokument.print(&printer);
}

void TDlgHtmlAnzeigen::bDrucken2Click() {
  if (aktuelleSeite_.empty()) return;
  QPrinter printer;
  QPrintDialog dlg(&printer, this);
  if (dlg.exec() == QDialog::Accepted) SeiteDrucken(printer);
}

bool TDlgHtmlAnzeigen::eventFilter(QObject* objekt, QEvent* ereignis) {
  // Enter in the hit list opens the selected hit.
  if (objekt == LBFundstellen && ereignis->type() == QEvent::KeyPress) {
    int taste = static_cast<QKeyEvent*>(ereignis)->key();
    if (taste == Qt::Key_Return || taste == Qt::Key_Enter) {
      LBFundstellenDblClick();
      return true;
    }
  }
  // The modal dialog that held the viewer closes: the viewer stays, with the main window.
  if (ereignis->type() == QEvent::Hide && objekt == parent()) {
    objekt->removeEventFilter(this);
    QRect lage = geometry();
    bool sichtbar = isVisible();
    setParent(HauptForm(), windowFlags());
    setGeometry(lage);
    if (sichtbar) QTimer::singleShot(0, this, [this] { show(); });
  }
  return QDialog::eventFilter(objekt, ereignis);
}

TDlgHtmlAnzeigen* HilfeFenster() { return g_fenster; }

void HilfeFensterZeigen(const std::string& pfad) {
  QWidget* besitzer = QApplication::activeModalWidget();
  if (besitzer == g_fenster.data()) besitzer = nullptr;
  if (besitzer == nullptr) besitzer = HauptForm();
  if (!g_fenster) {
    g_fenster = new TDlgHtmlAnzeigen(besitzer);
    g_fenster->setAttribute(Qt::WA_DeleteOnClose);
  } else if (g_fenster->parentWidget() != besitzer) {
    if (g_fenster->parentWidget() != nullptr) g_fenster->parentWidget()->removeEventFilter(g_fenster);
    QRect lage = g_fenster->geometry();
    g_fenster->setParent(besitzer, g_fenster->windowFlags());
    g_fenster->setGeometry(lage);
  }
  // While a modal dialog holds the viewer, it hands the viewer back when it closes.
  if (besitzer != nullptr && besitzer != HauptForm()) besitzer->installEventFilter(g_fenster);
  if (g_fenster->isMinimized()) g_fenster->showNormal();
  g_fenster->show();
  g_fenster->raise();
  g_fenster->activateWindow();
  g_fenster->SeiteAnzeigen(pfad);
}

}  // namespace core
