#include "GeheZuZeitangabeDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "Einstellungen.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "HintergrundLaufGui.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Sprachen.h"
#include "Suche.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

void VergleichsArtenFuellen(QComboBox* box, int index) {
  box->clear();
  for (int i = 0; i < kVergleichsarten; ++i) box->addItem(T(kVergleichsartText + i));
  if (index >= 0) box->setCurrentIndex(index);
}

std::string DatumText(std::uint32_t stempel) {
  const core::DatumUhrzeit d = core::SekundenZuDatumRecord(stempel);
  char t[40];
  std::snprintf(t, sizeof t, "%02d.%02d.%04d %02d:%02d", d.tag, d.monat, d.jahr, d.stunde, d.minute);
  return t;
}

QLineEdit* Feld(QWidget* eltern, const char* name, int breite) {
  auto* e = new QLineEdit(eltern);
  e->setObjectName(name);
  e->setMaximumWidth(breite);
  return e;
}

}  // namespace

TDlgGeheZuZeitangabeForm::TDlgGeheZuZeitangabeForm(signale::TMDI_GraphForm* fenster)
    : QDialog(fenster), fenster_(fenster) {
  setObjectName("DlgGeheZuZeitangabeForm");
  setWindowTitle(T(1041));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  LabelKurvendauer = new QLabel(this);
  LabelKurvendauer->setObjectName("LabelKurvendauer");
  lOperand = new QLabel(this);
  lOperand->setObjectName("lOperand");
  layout->addWidget(LabelKurvendauer);
  layout->addWidget(lOperand);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl);

  // Go to a time.
  tsGeheZuZeit = new QWidget;
  tsGeheZuZeit->setObjectName("tsGeheZuZeit");
  auto* z = new QGridLayout(tsGeheZuZeit);
  rbGeheZuDatum = new QRadioButton(T(1348), tsGeheZuZeit);
  rbGeheZuDatum->setObjectName("rbGeheZuDatum");
  rbGeheZuDatum->setAutoExclusive(false);
  DateTimePicker = Feld(tsGeheZuZeit, "DateTimePicker", 110);
  DateTimePicker->setInputMask("99.99.9999;_");
  eUhrzeit = Feld(tsGeheZuZeit, "eUhrzeit", 60);
  eUhrzeit->setInputMask("90:00;_");
  z->addWidget(rbGeheZuDatum, 0, 0, 1, 4);
  z->addWidget(DateTimePicker, 1, 0);
  z->addWidget(new QLabel(T(1231), tsGeheZuZeit), 1, 1);
  z->addWidget(eUhrzeit, 1, 2);
  rbGeheZuZeitangabe = new QRadioButton(T(1354), tsGeheZuZeit);
  rbGeheZuZeitangabe->setObjectName("rbGeheZuZeitangabe");
  rbGeheZuZeitangabe->setAutoExclusive(false);
  z->addWidget(rbGeheZuZeitangabe, 2, 0, 1, 4);
  auto* versatz = new QHBoxLayout;
  const struct {
    QLineEdit** feld;
    const char* name;
    int text;
  } felder[] = {{&eTage, "eTage", 1349},
                {&eStunden, "eStunden", 1350},
                {&eMinuten, "eMinuten", 1351},
                {&eSekunden, "eSekunden", 1352},
                {&eMS, "eMS", 1353}};
  for (const auto& f : felder) {
    *f.feld = Feld(tsGeheZuZeit, f.name, 60);
    versatz->addWidget(*f.feld);
    versatz->addWidget(new QLabel(T(f.text), tsGeheZuZeit));
    connect(*f.feld, &QLineEdit::textEdited, this, [this] {
      rbGeheZuZeitangabe->setChecked(true);
      rbGeheZuDatum->setChecked(false);
    });
  }
  versatz->addStretch();
  z->addLayout(versatz, 3, 0, 1, 4);
  z->setRowStretch(4, 1);
  PageControl->addTab(tsGeheZuZeit, T(1347));
  for (QLineEdit* e : {DateTimePicker, eUhrzeit}) {
    connect(e, &QLineEdit::textEdited, this, [this] {
      rbGeheZuDatum->setChecked(true);
      rbGeheZuZeitangabe->setChecked(false);
    });
  }
  connect(rbGeheZuDatum, &QRadioButton::clicked, this, [this] { rbGeheZuZeitangabe->setChecked(false); });
  connect(rbGeheZuZeitangabe, &QRadioButton::clicked, this, [this] { rbGeheZuDatum->setChecked(false); });

  // Search a value or a sequence.
  tsGeheZuWert = new QWidget;
  tsGeheZuWert->setObjectName("tsGeheZuWert");
  auto* w = new QVBoxLayout(tsGeheZuWert);
  auto* GroupBox1 = new QGroupBox(T(1355), tsGeheZuWert);
  auto* g1 = new QHBoxLayout(GroupBox1);
  rbGeheZuMesswert = new QRadioButton(GroupBox1);
  rbGeheZuMesswert->setObjectName("rbGeheZuMesswert");
  rbGeheZuMesswert->setAutoExclusive(false);
  cbSingleVergleich = new QComboBox(GroupBox1);
  cbSingleVergleich->setObjectName("cbSingleVergleich");
  eMesswert = Feld(GroupBox1, "eMesswert", 200);
  g1->addWidget(rbGeheZuMesswert);
  g1->addWidget(cbSingleVergleich);
  g1->addWidget(eMesswert);
  w->addWidget(GroupBox1);
  auto* gb3 = new QGroupBox(T(1356), tsGeheZuWert);
  auto* g3 = new QGridLayout(gb3);
  rbSucheNachMesswertfolge = new QRadioButton(gb3);
  rbSucheNachMesswertfolge->setObjectName("rbSucheNachMesswertfolge");
  rbSucheNachMesswertfolge->setAutoExclusive(false);
  eMessWertFolge = Feld(gb3, "eMessWertFolge", 300);
  g3->addWidget(rbSucheNachMesswertfolge, 0, 0);
  g3->addWidget(new QLabel(T(1357), gb3), 0, 1);
  g3->addWidget(new QLabel("0,1,1", gb3), 0, 2);
  g3->addWidget(new QLabel("100,101,150", gb3), 0, 3);
  g3->addWidget(eMessWertFolge, 1, 1, 1, 3);
  w->addWidget(gb3);
  rbSuchenAbBereich = new QRadioButton(T(1358), tsGeheZuWert);
  rbSuchenAbBereich->setObjectName("rbSuchenAbBereich");
  rbGesamtsuche = new QRadioButton(T(1359), tsGeheZuWert);
  rbGesamtsuche->setObjectName("rbGesamtsuche");
  w->addWidget(rbSuchenAbBereich);
  w->addWidget(rbGesamtsuche);
  w->addStretch();
  PageControl->addTab(tsGeheZuWert, T(1026));
  connect(eMesswert, &QLineEdit::textEdited, this, [this] {
    rbGeheZuMesswert->setChecked(true);
    rbSucheNachMesswertfolge->setChecked(false);
  });
  connect(cbSingleVergleich, qOverload<int>(&QComboBox::activated), this, [this] {
    rbGeheZuMesswert->setChecked(true);
    rbSucheNachMesswertfolge->setChecked(false);
  });
  connect(eMessWertFolge, &QLineEdit::textEdited, this, [this] {
    rbSucheNachMesswertfolge->setChecked(true);
    rbGeheZuMesswert->setChecked(false);
  });
  connect(rbGeheZuMesswert, &QRadioButton::clicked, this, [this] {
    rbGeheZuMesswert->setChecked(true);
    rbSucheNachMesswertfolge->setChecked(false);
  });
  connect(rbSucheNachMesswertfolge, &QRadioButton::clicked, this, [this] {
    rbSucheNachMesswertfolge->setChecked(true);
    rbGeheZuMesswert->setChecked(false);
  });

  // Several conditions.
  tsErweiterteSuche = new QWidget;
  tsErweiterteSuche->setObjectName("tsErweiterteSuche");
  auto* m = new QVBoxLayout(tsErweiterteSuche);
  zeilenFlaeche_ = new QWidget(tsErweiterteSuche);
  zeilenFlaeche_->setMinimumSize(400, 20 + 25 * kMaxMultiZeilen);
  m->addWidget(zeilenFlaeche_);
  auto* mUnten = new QHBoxLayout;
  bMultiBedingungHinzufuegen = new QPushButton(T(9231), tsErweiterteSuche);
  bMultiBedingungHinzufuegen->setObjectName("bMultiBedingungHinzufuegen");
  bMultiBedingungHinzufuegen->setAutoDefault(false);
  cbSucheAbMesspunkt1 = new QCheckBox(T(9230), tsErweiterteSuche);
  cbSucheAbMesspunkt1->setObjectName("cbSucheAbMesspunkt1");
  mUnten->addWidget(bMultiBedingungHinzufuegen);
  mUnten->addWidget(cbSucheAbMesspunkt1);
  mUnten->addStretch();
  m->addLayout(mUnten);
  PageControl->addTab(tsErweiterteSuche, T(1360));
  connect(bMultiBedingungHinzufuegen, &QPushButton::clicked, this, [this] { bMultiBedingungHinzufuegenClick(); });

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->hide();
  lVorgangAbbrechen = new QLabel(T(9235), this);
  lVorgangAbbrechen->hide();
  layout->addWidget(ProgressBar);
  layout->addWidget(lVorgangAbbrechen);
  auto* knoepfe = new QHBoxLayout;
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bHilfe->setAutoDefault(false);
  bAnzahlZaehlen = new QPushButton(T(1363), this);
  bAnzahlZaehlen->setObjectName("bAnzahlZaehlen");
  bAnzahlZaehlen->setAutoDefault(false);
  bOk = new QPushButton(T(1364), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bAbbuch = new QPushButton(T(1304), this);
  bAbbuch->setObjectName("bAbbuch");
  bAbbuch->setAutoDefault(false);
  knoepfe->addWidget(bHilfe);
  knoepfe->addStretch();
  knoepfe->addWidget(bAnzahlZaehlen);
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bAbbuch);
  layout->addLayout(knoepfe);
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bAnzahlZaehlen, &QPushButton::clicked, this, [this] { bAnzahlZaehlenClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, &QDialog::close);
  connect(bHilfe, &QPushButton::clicked, this, [this] {
    static const char* seiten[] = {"DialogSuche_Time.htm", "DialogSuche_Value.htm", "DialogSuche_extendet.htm"};
    core::HilfeAnzeigen(seiten[std::clamp(PageControl->currentIndex(), 0, 2)]);
  });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

  timer1_ = new QTimer(this);
  timer1_->setInterval(500);
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  timer1_->start();

  // What the constructor takes from the settings file.
  const std::string crv = Crv();
  rbGeheZuMesswert->setChecked(true);
  eMesswert->setText(Q(platform::ProfilLesen("INIT", "SearchItem", "", 256, crv)));
  eMessWertFolge->setText(Q(platform::ProfilLesen("INIT", "SearchSequence", "", 1024, crv)));
  PageControl->setCurrentIndex(std::clamp(platform::ProfilLesenInt("INIT", "SearchPageDlg", 0, crv), 0, 2));
  rbSucheNachMesswertfolge->setChecked(false);
  rbSuchenAbBereich->setChecked(false);
  rbGesamtsuche->setChecked(true);
  if (fenster_ && fenster_->Logik().Selektiert()) {
    lOperand->setText(Q(" - " + fenster_->Logik().Selektiert()->Operand + " - "));
  }
  PageControlChange();

  // FormCreate
  cbSucheAbMesspunkt1->setChecked(true);
  if (!fenster_ || fenster_->Logik().Daten().KurvenAnzahl() == 0) {
    bOk->setEnabled(false);
    return;
  }
  rbGeheZuDatum->setChecked(false);
  rbGeheZuZeitangabe->setChecked(false);
  VergleichsArtenFuellen(cbSingleVergleich, kGleich);
  signale::GraKopf kopf;
  if (signale::GraDateiKopfLesen(fenster_->Logik().Daten().ErsteKurve()->GraPfad(), kopf) && kopf.hatErsten) {
    LabelKurvendauer->setText(
        Q(core::SprachTextF(1365, DatumText(kopf.erster.sekunden), DatumText(kopf.letzter.sekunden))));
  }
  const bool mitVersatz = platform::ProfilLesenInt("INIT", "LastSearchOfs", 0, crv) != 0;
  (mitVersatz ? rbGeheZuZeitangabe : rbGeheZuDatum)->setChecked(true);
  const std::string datum = platform::ProfilLesen("INIT", "LastSearchDate", "", 32, crv);
  if (!datum.empty()) DateTimePicker->setText(Q(datum));
  eUhrzeit->setText(Q(platform::ProfilLesen("INIT", "LastSearchTime", "", 16, crv)));
  eTage->setText(Q(platform::ProfilLesen("INIT", "LastSearchDay", "", 16, crv)));
  eStunden->setText(Q(platform::ProfilLesen("INIT", "LastSearchHour", "", 16, crv)));
  eMinuten->setText(Q(platform::ProfilLesen("INIT", "LastSearchMin", "", 16, crv)));
  eSekunden->setText(Q(platform::ProfilLesen("INIT", "LastSearchSec", "", 16, crv)));
  eMS->setText(Q(platform::ProfilLesen("INIT", "LastSearchMS", "", 16, crv)));
  const auto gespeichert = MultiZeilenLesen([](const std::string& schluessel) {
    std::string wert;
    core::ProjektEinstellungLesen(schluessel, wert);
    return wert;
  });
  for (const MultiZeile& r : gespeichert) {
    if (!MultiBedingungHinzufuegen(r.operand, r.art, r.wert)) break;
  }
}

TDlgGeheZuZeitangabeForm::~TDlgGeheZuZeitangabeForm() { halt_ = true; }

std::string TDlgGeheZuZeitangabeForm::Crv() const { return fenster_ ? fenster_->CrvPfad() : std::string(); }

void TDlgGeheZuZeitangabeForm::Timer1Timer() {
  if (laeuft_) return;
  bOk->setEnabled(fenster_ && fenster_->Logik().Daten().KurvenAnzahl() > 0 && !fenster_->Logik().Beobachten());
}

void TDlgGeheZuZeitangabeForm::PageControlChange() { bAnzahlZaehlen->setVisible(PageControl->currentWidget() == tsGeheZuWert); }

void TDlgGeheZuZeitangabeForm::SucheBeginnt() {
  laeuft_ = true;
  halt_ = false;
  core::SanduhrAn();
  ProgressBar->setValue(0);
  ProgressBar->show();
  lVorgangAbbrechen->show();
  bOk->setEnabled(false);
  bAnzahlZaehlen->setEnabled(false);
}

void TDlgGeheZuZeitangabeForm::SucheEndet() {
  laeuft_ = false;
  core::SanduhrAus();
  ProgressBar->hide();
  lVorgangAbbrechen->hide();
  bOk->setEnabled(true);
  bAnzahlZaehlen->setEnabled(true);
}

void TDlgGeheZuZeitangabeForm::bOkClick() {
  if (laeuft_ || !fenster_) return;
  const std::string crv = Crv();
  platform::ProfilSchreiben("INIT", "SearchItem", S(eMesswert->text()).c_str(), crv);
  platform::ProfilSchreiben("INIT", "SearchSequence", S(eMessWertFolge->text()).c_str(), crv);
  platform::ProfilSchreiben("INIT", "SearchPageDlg", std::to_string(PageControl->currentIndex()).c_str(), crv);
  if (PageControl->currentWidget() == tsGeheZuWert) {
    WertSuchen(false);
  } else if (PageControl->currentWidget() == tsErweiterteSuche) {
    MultiSuche();
  } else {
    GeheZuZeit();
  }
}

void TDlgGeheZuZeitangabeForm::bAnzahlZaehlenClick() {
  if (!laeuft_) WertSuchen(true);
}

void TDlgGeheZuZeitangabeForm::GeheZuZeit() {
  const std::string crv = Crv();
  std::uint32_t ziel = 0;
  if (!rbGeheZuDatum->isChecked()) {
    const ZeitVersatz versatz{S(eTage->text()), S(eStunden->text()), S(eMinuten->text()), S(eSekunden->text()),
                              S(eMS->text())};
    if (const auto falsch = VersatzFehler(versatz)) {
      core::FehlerMeldungNr(9621, *falsch);
      return;
    }
    ziel = VersatzZiel(versatz);
  } else {
    signale::GraKopf kopf;
    if (!signale::GraDateiKopfLesen(fenster_->Logik().Daten().ErsteKurve()->GraPfad(), kopf) || !kopf.hatErsten) {
      core::FehlerMeldungNr(1372);
      return;
    }
    switch (DatumZiel(S(DateTimePicker->text()), S(eUhrzeit->text()), kopf.erster.sekunden, ziel)) {
      case DatumErgebnis::Ungueltig:
        core::FehlerMeldungNr(9232);
        return;
      case DatumErgebnis::VorBeginn:
        core::FehlerMeldungNr(1371);
        return;
      case DatumErgebnis::Ok:
        break;
    }
  }
  if (ziel == 0) {
    core::FehlerMeldungNr(1372);
    return;
  }
  fenster_->GeheZuZeitpunkt(false, ziel, true, true);
  if (!rbGeheZuDatum->isChecked()) {
    platform::ProfilSchreiben("INIT", "LastSearchDay", S(eTage->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchHour", S(eStunden->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchMin", S(eMinuten->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchSec", S(eSekunden->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchMS", S(eMS->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchOfs", "1", crv);
  } else {
    platform::ProfilSchreiben("INIT", "LastSearchDate", S(DateTimePicker->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchTime", S(eUhrzeit->text()).c_str(), crv);
    platform::ProfilSchreiben("INIT", "LastSearchOfs", "0", crv);
  }
}

void TDlgGeheZuZeitangabeForm::WertSuchen(bool nurZaehlen) {
  if (!fenster_) return;
  signale::GraphClass* kurve = fenster_->Logik().Selektiert();
  if (!kurve) return;
  WertSuchAuftrag a;
  a.graPfad = kurve->GraPfad();
  a.datenTyp = static_cast<int>(kurve->D);
  a.folge = rbSucheNachMesswertfolge->isChecked();
  a.zaehlen = nurZaehlen;
  a.art = std::max(cbSingleVergleich->currentIndex(), 0);
  if (a.folge) {
    const auto teile = FolgeZerlegen(S(eMessWertFolge->text()));
    if (teile.empty()) {
      core::InfoMeldungNr(1366);
      return;
    }
    if (teile.size() > kMaxFolge) {
      core::InfoMeldungNr(9233, static_cast<int>(kMaxFolge));
      return;
    }
    for (const std::string& t : teile) {
      if (!SuchWertGueltig(t, a.datenTyp)) {
        core::FehlerMeldungNr(9620, t);
        return;
      }
      a.werte.push_back(SuchWertLesen(t, a.datenTyp));
    }
  } else {
    const std::string wert = OhneLeerzeichen(S(eMesswert->text()));
    if (wert.empty()) {
      core::InfoMeldungNr(1367);
      return;
    }
    if (!SuchWertGueltig(wert, a.datenTyp)) {
      core::FehlerMeldungNr(9620, wert);
      return;
    }
    a.werte.push_back(SuchWertLesen(wert, a.datenTyp));
  }
  auto& letzter = SuchLetzterTreffer();
  if (rbGesamtsuche->isChecked()) letzter.reset();
  a.ab = letzter ? *letzter + 1 : 0;

  QPointer<TDlgGeheZuZeitangabeForm> selbst(this);
  SucheBeginnt();
  const WertSuchErgebnis e = ImHintergrund<WertSuchErgebnis>(
      this, ProgressBar, &halt_, [&a](const std::function<bool(int)>& f) { return analyse::WertSuchen(a, f); });
  if (!selbst) {
    core::SanduhrAus();
    return;
  }
  SucheEndet();
  if (!e.geoeffnet) {
    core::FehlerMeldungNr(1368);
    return;
  }
  if (e.abgebrochen) return;
  if (e.anzahl == 0) {
    core::InfoMeldungNr(1369);
    return;
  }
  rbSuchenAbBereich->setChecked(true);
  if (nurZaehlen) {
    core::InfoMeldungNr(1370, static_cast<int>(std::min<std::uint64_t>(e.anzahl, 0x7FFFFFFF)));
    return;
  }
  letzter = e.index;
  if (fenster_) fenster_->GeheZuZeitpunktIntern(false, e.relMs, true, true);
}

bool TDlgGeheZuZeitangabeForm::MultiBedingungHinzufuegen(const std::string& signalName, int art,
                                                          const std::string& wert) {
  if (!fenster_) return false;
  if (MultiZeilen() >= kMaxMultiZeilen) {
    core::InfoMeldungNr(1373);
    return false;
  }
  Zeile z;
  z.signal = new QComboBox(zeilenFlaeche_);
  z.art = new QComboBox(zeilenFlaeche_);
  z.wert = new QLineEdit(zeilenFlaeche_);
  z.und = new QLabel(T(1374), zeilenFlaeche_);
  z.loeschen = new QPushButton(T(1004), zeilenFlaeche_);
  z.loeschen->setAutoDefault(false);
  const auto& daten = fenster_->Logik().Daten();
  int wahl = -1;
  for (std::uint32_t i = 0; i < daten.KurvenAnzahl(); ++i) {
    const signale::GraphClass* k = daten.Kurve(i);
    z.signal->addItem(Q(k->Symbol.empty() ? k->Operand : k->Operand + ", \"" + k->Symbol + "\""), static_cast<int>(i));
    if (k->Operand == signalName) wahl = static_cast<int>(i);
  }
  z.signal->setCurrentIndex(wahl);
  VergleichsArtenFuellen(z.art, art);
  z.wert->setText(Q(wert));
  QPushButton* knopf = z.loeschen;
  connect(knopf, &QPushButton::clicked, this, [this, knopf] {
    for (std::size_t r = 0; r < zeilen_.size(); ++r) {
      if (zeilen_[r].loeschen == knopf) {
        MultiBedingungEntfernen(static_cast<int>(r));
        return;
      }
    }
    QApplication::beep();
  });
  zeilen_.push_back(z);
  ZeilenPlatzieren();
  for (QWidget* w : {static_cast<QWidget*>(z.signal), static_cast<QWidget*>(z.art), static_cast<QWidget*>(z.wert),
                     static_cast<QWidget*>(z.und), static_cast<QWidget*>(z.loeschen)}) {
    w->show();
  }
  return true;
}

void TDlgGeheZuZeitangabeForm::ZeilenPlatzieren() {
  for (std::size_t r = 0; r < zeilen_.size(); ++r) {
    const int oben = 20 + 25 * static_cast<int>(r);
    const Zeile& z = zeilen_[r];
    z.signal->setGeometry(10, oben, 145, 22);
    z.art->setGeometry(160, oben, 70, 22);
    z.wert->setGeometry(238, oben, 65, 22);
    z.und->setGeometry(305, oben + 4, 30, 18);
    z.loeschen->setGeometry(340, oben, 60, 22);
  }
}

void TDlgGeheZuZeitangabeForm::bMultiBedingungHinzufuegenClick() {
  if (fenster_ && fenster_->Aufzeichnend()) {
    core::InfoMeldungNr(1375);
    return;
  }
  if (MultiBedingungHinzufuegen("", kGleich, "")) cbSucheAbMesspunkt1->setChecked(true);
}

void TDlgGeheZuZeitangabeForm::MultiBedingungEntfernen(int zeile) {
  if (zeile < 0 || zeile >= MultiZeilen()) {
    QApplication::beep();
    return;
  }
  Zeile weg = zeilen_[static_cast<std::size_t>(zeile)];
  zeilen_.erase(zeilen_.begin() + zeile);
  for (QWidget* w : {static_cast<QWidget*>(weg.signal), static_cast<QWidget*>(weg.art), static_cast<QWidget*>(weg.wert),
                     static_cast<QWidget*>(weg.und), static_cast<QWidget*>(weg.loeschen)}) {
    w->hide();
    w->deleteLater();
  }
  ZeilenPlatzieren();
}

void TDlgGeheZuZeitangabeForm::MultiSuche() {
  if (!fenster_) return;
  const auto& daten = fenster_->Logik().Daten();
  std::vector<MultiBedingung> bedingungen;
  for (const Zeile& z : zeilen_) {
    const signale::GraphClass* k = z.signal->currentIndex() >= 0
                                       ? daten.Kurve(static_cast<std::uint32_t>(z.signal->currentData().toInt()))
                                       : nullptr;
    if (!k) {
      core::InfoMeldungNr(9234);
      return;
    }
    const int typ = static_cast<int>(k->D);
    const std::string wert = S(z.wert->text());
    if (!SuchWertGueltig(wert, typ)) {
      core::FehlerMeldungNr(9620, wert);
      return;
    }
    bedingungen.push_back({k->GraPfad(), typ, std::max(z.art->currentIndex(), 0), SuchWertLesen(wert, typ)});
  }
  if (bedingungen.empty()) {
    core::InfoMeldungNr(9234);
    return;
  }
  auto& letzter = MultiSuchLetzterDatensatz();
  if (cbSucheAbMesspunkt1->isChecked()) letzter.reset();
  const std::uint64_t ab = letzter ? *letzter + 1 : 0;

  QPointer<TDlgGeheZuZeitangabeForm> selbst(this);
  SucheBeginnt();
  const MultiSuchErgebnis e = ImHintergrund<MultiSuchErgebnis>(
      this, ProgressBar, &halt_, [&](const std::function<bool(int)>& f) { return MultiSuchen(bedingungen, ab, f); });
  if (!selbst) {
    core::SanduhrAus();
    return;
  }
  SucheEndet();
  if (e.nichtGeoeffnet >= 0) {
    core::FehlerMeldungNr(1376);
    core::InfoMeldungNr(1377);
    return;
  }
  if (e.abgebrochen) return;
  if (!e.gefunden) {
    // The next search without the check box finds nothing until it is checked again.
    if (e.index > 0) letzter = e.index - 1;
    core::InfoMeldungNr(1377);
    return;
  }
  letzter = e.index;
  cbSucheAbMesspunkt1->setChecked(false);
  if (fenster_) fenster_->GeheZuZeitpunktIntern(false, e.relMs, true, true);
}

void TDlgGeheZuZeitangabeForm::ZeilenSpeichern() {
  if (gespeichert_) return;
  gespeichert_ = true;
  std::vector<MultiZeile> zeilen;
  if (fenster_) {
    const auto& daten = fenster_->Logik().Daten();
    for (const Zeile& z : zeilen_) {
      if (z.signal->currentIndex() < 0 || z.art->currentIndex() < 0) continue;
      const signale::GraphClass* k = daten.Kurve(static_cast<std::uint32_t>(z.signal->currentData().toInt()));
      if (k) zeilen.push_back({k->Operand, z.art->currentIndex(), S(z.wert->text())});
    }
  }
  MultiZeilenSchreiben(zeilen, [](const std::string& schluessel, const std::string& wert) {
    core::ProjektEinstellungSchreiben(schluessel, wert);
  });
}

void TDlgGeheZuZeitangabeForm::closeEvent(QCloseEvent* e) {
  if (laeuft_) {
    halt_ = true;
    e->ignore();
    return;
  }
  ZeilenSpeichern();
  deleteLater();
  QDialog::closeEvent(e);
}

void TDlgGeheZuZeitangabeForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    bHilfe->click();
    return;
  }
  if (e->key() == Qt::Key_Escape && laeuft_) {
    halt_ = true;
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

void GeheZuZeitangabeZeigen(signale::TMDI_GraphForm& fenster) {
  auto* dlg = fenster.findChild<TDlgGeheZuZeitangabeForm*>(QString(), Qt::FindDirectChildrenOnly);
  if (!dlg) dlg = new TDlgGeheZuZeitangabeForm(&fenster);
  dlg->show();
  dlg->raise();
  dlg->activateWindow();
}

}  // namespace analyse
