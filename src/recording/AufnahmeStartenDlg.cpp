#include "AufnahmeStartenDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "AufnahmeStarten.h"
#include "Aufzeichnung.h"
#include "FensterAufzeichnungGui.h"
#include "GraphClass.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "Kurvenfenster.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Programmstart.h"
#include "Protokoll.h"
#include "SnapShot.h"
#include "Sprachen.h"
#include "Verbindungen.h"
#include "ZyklusgenauExpertenDlg.h"
#include "ZyklusgenauVorbereitungDlg.h"

namespace aufzeichnung {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kTextSpeicherKnapp = 1305;
constexpr int kTextWerteLoeschen = 1306;
constexpr int kTextIntervallUngueltig = 9123;
constexpr int kTextSchnellstartGesperrt = 9630;  // why quick start is off

// The controller status labels: grey until the controller tells otherwise.
void LedSetzen(QLabel* l, bool an, const QColor& farbe) {
  const QColor grund = an ? farbe : QColor(0xC0, 0xC0, 0xC0);
  const QColor schrift = an ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80);
  l->setStyleSheet(QString("QLabel { background-color: %1; color: %2; padding: 2px 6px; }")
                       .arg(grund.name(), schrift.name()));
  l->setProperty("leuchtet", an);
}

// The connections of the window's signals, in the signals' order.
std::vector<std::uint32_t> VerbindungsIds(const signale::FensterDaten& d) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) ids.push_back(d.Kurve(i)->ConnectionID);
  return ids;
}

QLabel* KlickLabel(const QString& text, const char* name, QWidget* eltern) {
  auto* l = new QLabel(text, eltern);
  l->setObjectName(name);
  l->setCursor(Qt::PointingHandCursor);
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
  return l;
}

}  // namespace

TDlgAufnahmeStarten::TDlgAufnahmeStarten(QWidget* owner, bool automatisch, FensterAufzeichnung& fenster)
    : QDialog(owner), fenster_(fenster), automatisch_(automatisch) {
  setObjectName("DlgAufnahmeStarten");
  fenster_.TriggerEinstellungenLaden(trigger_);
  signale::KurvenfensterLogik& logik = fenster_.Form().Logik();
  signale::KurvenfensterEinstellungen& e = logik.Einstellungen();
  signale::FensterDaten& d = fenster_.Daten();

  setWindowTitle(T(1296));
  auto* haupt = new QVBoxLayout(this);

  // What the window holds.
  auto* daten = new QGridLayout;
  auto zeile = [&](QLabel*& titel, QLabel*& wert, int nr, const char* name, const QString& text) {
    titel = new QLabel(T(nr), this);
    titel->setObjectName(name);
    wert = new QLabel(text, this);
    wert->setObjectName(QString(name) + "Wert");
    wert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int r = daten->rowCount();
    daten->addWidget(titel, r, 0);
    daten->addWidget(wert, r, 1);
  };
  zeile(lKurvenfenster, lKurvenfensterWert, 1298, "lKurvenfenster", Q(fenster_.Name()));
  zeile(lAnzahlKurven, lAnzahlKurvenWert, 1300, "lAnzahlKurven", QString::number(d.KurvenAnzahl()));
  zeile(lSpeicherortDerKurve, lSpeicherortDerKurveWert, 1301, "lSpeicherortDerKurve", Q(d.Ordner()));
  std::string freiText;
  const auto frei = FreierSpeicherLesen(d.Ordner(), &freiText);
  speicherKnapp_ = frei && *frei < kMinFreierSpeicher;
  zeile(lFreierFestplattenspeicher, lFreierFestplattenspeicherWert, 1299, "lFreierFestplattenspeicher",
        Q(freiText));
  haupt->addLayout(daten);

  // Mode.
  gbAufzeichnungsart = new QGroupBox(T(1663), this);
  gbAufzeichnungsart->setObjectName("gbAufzeichnungsart");
  auto* artLayout = new QVBoxLayout(gbAufzeichnungsart);
  cbAufzeichnungsArt = new QComboBox(gbAufzeichnungsart);
  cbAufzeichnungsArt->setObjectName("cbAufzeichnungsArt");
  for (int nr : {1666, 1664, 1665, 1825}) cbAufzeichnungsArt->addItem(T(nr));
  cbAufzeichnungsArt->setCurrentIndex(e.LastRecordingType <= ModusOfflineAufzeichnung
                                          ? static_cast<int>(e.LastRecordingType)
                                          : 0);
  artLayout->addWidget(cbAufzeichnungsArt);
  haupt->addWidget(gbAufzeichnungsart);

  // Interval.
  auto* intervall = new QHBoxLayout;
  lAbfrageInterval = new QLabel(T(1303), this);
  lAbfrageInterval->setObjectName("lAbfrageInterval");
  eAbfrageintervall = new QLineEdit(this);
  eAbfrageintervall->setObjectName("eAbfrageintervall");
  cbEinheit = new QComboBox(this);
  cbEinheit->setObjectName("cbEinheit");
  for (int nr : {1353, 1352, 1351}) cbEinheit->addItem(T(nr));
  const IntervallAnzeige anzeige = IntervallFuerAnzeige(e.Interval);
  eAbfrageintervall->setText(QString::number(anzeige.zahl));
  cbEinheit->setCurrentIndex(anzeige.einheit);
  intervall->addWidget(lAbfrageInterval);
  intervall->addWidget(eAbfrageintervall);
  intervall->addWidget(cbEinheit);
  haupt->addLayout(intervall);
  lHinweisOfflineAufzeichnung = new QLabel(this);
  lHinweisOfflineAufzeichnung->setObjectName("lHinweisOfflineAufzeichnung");
  lHinweisOfflineAufzeichnung->setWordWrap(true);
  haupt->addWidget(lHinweisOfflineAufzeichnung);

  // Options of the scan-exact recording.
  gbOptionenAbtastgenau = new QGroupBox(T(1028), this);
  gbOptionenAbtastgenau->setObjectName("gbOptionenAbtastgenau");
  auto* optionen = new QHBoxLayout(gbOptionenAbtastgenau);
  cbSnapShotsAktivieren = new QCheckBox(T(1824), gbOptionenAbtastgenau);
  cbSnapShotsAktivieren->setObjectName("cbSnapShotsAktivieren");
  const bool bereiche = SnapShotBereicheVorhanden(e);
  cbSnapShotsAktivieren->setChecked(e.ActivateSnapShot);
  cbSnapShotsAktivieren->setEnabled(bereiche);
  const std::uint32_t gespeichert = SnapShotBereicheGespeichertTick().load();
  if (bereiche && gespeichert != 0 && platform::TickMs() - gespeichert < kSnapShotHervorhebenMs) {
    QFont f = cbSnapShotsAktivieren->font();
    f.setBold(true);
    cbSnapShotsAktivieren->setFont(f);
  }
  bEinstellungen = new QPushButton(T(9362), gbOptionenAbtastgenau);
  bEinstellungen->setObjectName("bEinstellungen");
  optionen->addWidget(cbSnapShotsAktivieren);
  optionen->addStretch();
  optionen->addWidget(bEinstellungen);
  haupt->addWidget(gbOptionenAbtastgenau);

  lAktuelleMeldung = new QLabel(this);
  lAktuelleMeldung->setObjectName("lAktuelleMeldung");
  lAktuelleMeldung->setWordWrap(true);
  haupt->addWidget(lAktuelleMeldung);
  lDauerAufzeichnungInfo = KlickLabel(QString(), "lDauerAufzeichnungInfo", this);
  lDauerAufzeichnungInfo->installEventFilter(this);
  haupt->addWidget(lDauerAufzeichnungInfo);
  lLifeByte = new QLabel(this);
  lLifeByte->setObjectName("lLifeByte");
  haupt->addWidget(lLifeByte);

  // Controller status.
  gbSPSStatus = new QGroupBox(T(1927), this);
  gbSPSStatus->setObjectName("gbSPSStatus");
  auto* status = new QHBoxLayout(gbSPSStatus);
  auto led = [&](QLabel*& l, const char* text, const char* name) {
    l = new QLabel(text, gbSPSStatus);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    LedSetzen(l, false, Qt::gray);
    status->addWidget(l);
  };
  led(lRun, "RUN", "lRun");
  led(lStop, "STOP", "lStop");
  led(lSF, "SF", "lSF");
  led(lBF1, "BF1", "lBF1");
  led(lBF2, "BF2", "lBF2");
  status->addStretch();
  lInfoAktualisieren = KlickLabel(T(1926), "lInfoAktualisieren", gbSPSStatus);
  lInfoAktualisieren->installEventFilter(this);
  status->addWidget(lInfoAktualisieren);
  gbSPSStatus->setVisible(false);
  haupt->addWidget(gbSPSStatus);

  // Buttons.
  auto* schnell = new QHBoxLayout;
  bStartenButtonSchnell = new QPushButton(T(1938), this);
  bStartenButtonSchnell->setObjectName("bStartenButtonSchnell");
  bStartenButtonSchnell->setEnabled(false);
  bStartenButtonSchnell->setToolTip(T(kTextSchnellstartGesperrt));  // until the controller reads RUN
  lSchnellStart = new QLabel(T(1925), this);
  lSchnellStart->setObjectName("lSchnellStart");
  lSchnellStart->setWordWrap(true);
  schnell->addWidget(bStartenButtonSchnell);
  schnell->addWidget(lSchnellStart, 1);
  haupt->addLayout(schnell);
  auto* knoepfe = new QHBoxLayout;
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  knoepfe->addWidget(bHilfe);
  knoepfe->addStretch();
  bStartenButton = new QPushButton(T(1297), this);
  bStartenButton->setObjectName("bStartenButton");
  bStartenButton->setDefault(true);
  bSchliessen = new QPushButton(T(1304), this);
  bSchliessen->setObjectName("bSchliessen");
  knoepfe->addWidget(bStartenButton);
  knoepfe->addWidget(bSchliessen);
  haupt->addLayout(knoepfe);

  // The window's connections: an S7-1200 takes no snapshots.
  s71200_ = aufzeichnung::IstS7_1200Verbindung(VerbindungsIds(d));
  if (s71200_) {
    cbSnapShotsAktivieren->setChecked(false);
    cbSnapShotsAktivieren->setEnabled(false);
  }

  TriggerInfoAnzeigen();
  // A roll-over time that is no time of day switches the continuous recording off.
  signale::DauerAufzeichnung& dauer = signale::ProzessDauerAufzeichnung();
  if (dauer.an && !UhrzeitGueltig(dauer.stunde, dauer.minute)) dauer.an = false;
  ZusatzLabelsZeigen();

  connect(bStartenButton, &QPushButton::clicked, this, [this] { bStartenButtonClick(); });
  connect(bStartenButtonSchnell, &QPushButton::clicked, this, [this] { bStartenButtonSchnellClick(); });
  connect(bSchliessen, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] { bHilfeClick(); });
  connect(bEinstellungen, &QPushButton::clicked, this, [this] { bEinstellungenClick(); });
  connect(cbAufzeichnungsArt, &QComboBox::currentIndexChanged, this, [this] { cbAufzeichnungsArtChange(); });
  connect(eAbfrageintervall, &QLineEdit::textChanged, this, [this] { eAbfrageintervallChange(); });
  cbAufzeichnungsArtChange();
  eAbfrageintervallChange();
}

bool TDlgAufnahmeStarten::Ruhig() const {
  const core::THauptForm* h = core::HauptForm();
  return h && h->unbeaufsichtigt;
}

bool TDlgAufnahmeStarten::IstS7_1200Verbindung() const { return s71200_; }

void TDlgAufnahmeStarten::ZusatzLabelsZeigen() {
  const signale::DauerAufzeichnung& dauer = signale::ProzessDauerAufzeichnung();
  lDauerAufzeichnungInfo->setText(Q(core::SprachTextF(2008, UhrzeitText(dauer.stunde, dauer.minute))));
  lDauerAufzeichnungInfo->setVisible(dauer.an);
  const signale::KurvenfensterEinstellungen& e = fenster_.Form().Logik().Einstellungen();
  const bool leben = e.LifeByteAktiv && e.LifeByte >= 0;
  lLifeByte->setText(leben ? Q(core::SprachTextF(2061, static_cast<int>(e.LifeByte))) : QString());
  lLifeByte->setVisible(leben);
}

void TDlgAufnahmeStarten::TriggerInfoAnzeigen() {
  const std::string text = TriggerInfoText(trigger_);
  lAktuelleMeldung->setText(text.size() > 10 ? Q(text) : QString());
}

void TDlgAufnahmeStarten::cbAufzeichnungsArtChange() {
  const int modus = cbAufzeichnungsArt->currentIndex();
  gbOptionenAbtastgenau->setVisible(modus == ModusAbtastgenau || modus == ModusOfflineAufzeichnung);
  cbSnapShotsAktivieren->setVisible(modus == ModusAbtastgenau);
  eAbfrageintervallChange();
}

void TDlgAufnahmeStarten::eAbfrageintervallChange() {
  const QString text = eAbfrageintervall->text().trimmed();
  const bool offline = cbAufzeichnungsArt->currentIndex() == ModusOfflineAufzeichnung;
  if (offline && text == "0") {
    lHinweisOfflineAufzeichnung->setText(T(1829));
  } else {
    lHinweisOfflineAufzeichnung->setText(text);
  }
  // The hint belongs to the offline recording; in the other modes it would be a stray number.
  lHinweisOfflineAufzeichnung->setVisible(offline);
}

void TDlgAufnahmeStarten::PlatzFuerTexte() {
  // The layout's minimum does not count the lines of the wrapped texts at the dialog's width (a
  // longer language, a mode that shows more rows): the dialog grows, so that no row is squeezed
  // below the height of its text.
  QLayout* l = layout();
  if (l == nullptr || !l->hasHeightForWidth()) return;
  const int noetig = l->totalHeightForWidth(width());
  if (height() < noetig) resize(width(), noetig);
}

bool TDlgAufnahmeStarten::event(QEvent* e) {
  // The layout has handled a layout request before the dialog sees it.
  const bool r = QDialog::event(e);
  const QEvent::Type typ = e->type();
  if (typ == QEvent::LayoutRequest || typ == QEvent::Show || typ == QEvent::Resize) PlatzFuerTexte();
  return r;
}

void TDlgAufnahmeStarten::bEinstellungenClick() {
  TDlgZyklusgenauExpertenEinstellungenForm d(this, s71200_, static_cast<std::uint32_t>(cbAufzeichnungsArt->currentIndex()),
                                             fenster_.Form().Logik().Einstellungen());
  d.exec();
  ZusatzLabelsZeigen();
}

void TDlgAufnahmeStarten::lDauerAufzeichnungInfoClick() { bEinstellungenClick(); }

void TDlgAufnahmeStarten::lInfoAktualisierenClick() { SPSZustandAnzeigen(true, true); }

void TDlgAufnahmeStarten::bHilfeClick() { core::HilfeAnzeigen("DlgAufzeichnungStarten.htm"); }

bool TDlgAufnahmeStarten::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (ereignis->type() == QEvent::MouseButtonRelease) {
    if (objekt == lInfoAktualisieren) {
      lInfoAktualisierenClick();
      return true;
    }
    if (objekt == lDauerAufzeichnungInfo) {
      lDauerAufzeichnungInfoClick();
      return true;
    }
  }
  return QDialog::eventFilter(objekt, ereignis);
}

void TDlgAufnahmeStarten::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!erstesZeigen_) return;
  erstesZeigen_ = false;
  // After the first paint, as the dialog's own first paint did it.
  QTimer::singleShot(0, this, [this] { FormPaint(); });
}

void TDlgAufnahmeStarten::FormPaint() {
  if (automatisch_) {
    schnellStart_ = true;
    bStartenButtonClick();
    return;
  }
  const Gruppierung g = KurvenNachVerbindungGruppieren(VerbindungsIds(fenster_.Daten()));
  if (g.gruppen.size() == 1 && plc::IstS7Verbindung(plc::VerbindungsTyp(g.gruppen[0].connectionId)) && !s71200_) {
    gbSPSStatus->setVisible(true);
    SPSZustandAnzeigen(false, false);
  }
}

void TDlgAufnahmeStarten::SPSZustandAnzeigen(bool boxen, bool kurz) {
  for (QLabel* l : {lRun, lStop, lSF, lBF1, lBF2}) LedSetzen(l, false, Qt::gray);
  signale::FensterDaten& d = fenster_.Daten();
  if (d.KurvenAnzahl() == 0) return;
  plc::VerbindungsDaten* satz = plc::VerbindungsSatz(d.Kurve(0)->ConnectionID);
  if (!satz) {
    if (boxen) core::FehlerMeldungNr(1307);
    return;
  }
  plc::VerbindungClass v;
  v.InstanzAnlegen(satz);
  v.KeineBoxenSetzen(true);
  if (kurz) v.TimeoutZeitenAufKurzSetzen();
  if (Haken().verbindungAngelegt) Haken().verbindungAngelegt(v);
  // Connecting and reading the LEDs wait on the controller: off the GUI thread.
  bool verbunden = false, gelesen = false, run = false;
  plc::VerbindungClass::LED sf, bf1, bf2;
  core::ImHintergrund([&] {
    verbunden = v.VerbindungAufbauen(true, false, kurz ? 2 : 1);
    if (verbunden) gelesen = v.FehlerLEDsLesen(&run, &sf, &bf1, &bf2);
  });
  if (!verbunden) {
    if (boxen) core::FehlerMeldungNr(1311, satz->beschreibung);
    return;
  }
  if (gelesen) {
    if (run) {
      LedSetzen(lRun, true, QColor(0x00, 0x80, 0x00));
      bStartenButtonSchnell->setEnabled(true);
      bStartenButtonSchnell->setToolTip(QString());
    } else {
      LedSetzen(lStop, true, QColor(0x00, 0x80, 0x80));
    }
    const QColor rot(0xFF, 0x00, 0x00);
    LedSetzen(lSF, sf.an, rot);
    LedSetzen(lBF1, bf1.an, rot);
    LedSetzen(lBF2, bf2.an, rot);
  } else if (boxen) {
    core::FehlerMeldungNr(1311, satz->beschreibung);
  }
  v.VerbindungAbbauen();
}

void TDlgAufnahmeStarten::bStartenButtonSchnellClick() {
  schnellStart_ = true;
  bStartenButtonClick();
}

void TDlgAufnahmeStarten::bStartenButtonClick() {
  const int modus = cbAufzeichnungsArt->currentIndex();
  struct SchnellstartZuruecksetzen {
    bool& flag;
    ~SchnellstartZuruecksetzen() { flag = false; }
  } zuruecksetzen{schnellStart_};
  if (s71200_) {
    core::OpProtokollAktivSetzen(true);
    if (const int nr = S71200ModusPruefen(static_cast<std::uint32_t>(modus), true); nr != 0) {
      core::FehlerMeldungNr(nr);
      return;
    }
  }
  const auto intervall =
      IntervallAusEingabe(eAbfrageintervall->text().toStdString(), cbEinheit->currentIndex());
  if (!intervall) {
    core::FehlerMeldungNr(kTextIntervallUngueltig);
    return;
  }
  fenster_.Form().Logik().Einstellungen().Interval = *intervall;

  const signale::DauerAufzeichnung& dauer = signale::ProzessDauerAufzeichnung();
  if (dauer.an) {
    // The continuous recording begins with the roll-over: the dated window it creates is
    // started automatically.
    const std::string frage = core::SprachTextF(2009, UhrzeitText(dauer.stunde, dauer.minute));
    if (!WeiterFragen(Ruhig(), 2009, frage)) return;
    fenster_.Form().Logik().Einstellungen().LastRecordingType = static_cast<std::uint32_t>(modus);
    fenster_.EinstellungenSpeichern();
    FensterNachricht n;
    n.nummer = WM_KURVENFENSTER_BEFEHL;
    n.wParam = BefehlDauerAufzeichnung;
    fenster_.NachrichtPosten(std::move(n));
    accept();
    return;
  }
  if (const int nr = TriggerModusPruefen(static_cast<std::uint32_t>(modus), trigger_.startB); nr != 0) {
    core::FehlerMeldungNr(nr);
    return;
  }
  if (modus != ModusAbtastgenau) cbSnapShotsAktivieren->setChecked(false);
  AufnahmeStarten(modus);
}

bool TDlgAufnahmeStarten::AufnahmeStarten(int modusZahl) {
  const std::uint32_t modus = static_cast<std::uint32_t>(modusZahl);
  signale::KurvenfensterLogik& logik = fenster_.Form().Logik();
  signale::KurvenfensterEinstellungen& e = logik.Einstellungen();
  signale::FensterDaten& d = fenster_.Daten();

  // Snapshots only in mode 0 and only with ranges to take.
  e.ActivateSnapShot = modus == ModusAbtastgenau && cbSnapShotsAktivieren->isChecked() && SnapShotBereicheVorhanden(e);
  // Interval and disk space.
  const auto intervall = IntervallAusEingabe(eAbfrageintervall->text().toStdString(), cbEinheit->currentIndex());
  if (!intervall) {
    core::FehlerMeldungNr(kTextIntervallUngueltig);
    return false;
  }
  e.Interval = *intervall;
  if (speicherKnapp_) {
    core::FehlerProtokoll("Start refused: free disk space below " +
                              std::to_string(kMinFreierSpeicher / 1048576) + " MiB.",
                          fenster_.Name().c_str());
    core::FehlerMeldungNr(kTextSpeicherKnapp, static_cast<int>(kMinFreierSpeicher / 1048576));
    return false;
  }
  // Old values.
  if (!automatisch_ && FensterHatWerte(d)) {
    if (core::JaNeinFrageNr(kTextWerteLoeschen) != core::kIdYes) return false;
  }
  // Every controller on a temporary connection.
  SteuerungsPruefung p;
  p.modus = modus;
  p.ruhig = Ruhig();
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
    const signale::GraphClass* k = d.Kurve(i);
    p.signale.push_back(StartSignal{k->Operand, k->Kennung, k->ByteAdresse, k->DBNr, k->ConnectionID});
  }
  // Connecting and reading each controller's blocks, state and password protection wait on it:
  // the check runs beside the GUI thread, and what it shows (the message line, the beep) is handed
  // to the GUI thread, before any box it asks for.
  QPointer<QLabel> zeile = lAktuelleMeldung;
  p.meldung = [zeile](const std::string& text) {
    QMetaObject::invokeMethod(
        zeile, [zeile, text] { if (zeile) zeile->setText(Q(text)); }, Qt::QueuedConnection);
  };
  p.signalton = [zeile] { QMetaObject::invokeMethod(zeile, [] { QApplication::beep(); }, Qt::QueuedConnection); };
  bool geprueft = false;
  std::vector<std::uint32_t> nichtLesen;
  core::ImHintergrund([&] { geprueft = SteuerungenPruefen(p, &nichtLesen); });
  // The check is over, whatever its outcome: the lines it sent are taken now, and the line shows
  // the trigger's state again instead of the last "Checking connection ...".
  QCoreApplication::sendPostedEvents(lAktuelleMeldung, QEvent::MetaCall);
  TriggerInfoAnzeigen();
  if (!geprueft) return false;
  // Mode and preparation. Every mode leaves out the operands the start went on without: the
  // scan-exact read cycle does not read them, and the controller's recording code of the other
  // modes is built without them (a real controller would stop at the access to a missing block).
  fenster_.ModusSetzen(modus);
  if (!fenster_.Vorbereiten(true, nichtLesen)) {
    VerbindungenFreigeben();
    return false;
  }
  // Kinds of connection that cannot do what was asked.
  Aufzeichnung& a = Aufzeichnung::Instanz();
  std::vector<int> typen;
  for (const auto& g : a.gruppen) typen.push_back(plc::VerbindungsTyp(g->connectionId));
  if (const int nr = VerbindungsArtPruefen(modus, e.ActivateSnapShot, typen); nr != 0) {
    core::FehlerProtokoll("Start refused: " + core::SprachText(nr), fenster_.Name().c_str());
    core::FehlerMeldungNr(nr);
    VerbindungenFreigeben();
    return false;
  }
  if (const int nr = VerbindungsAnzahlPruefen(modus, a.gruppen.size()); nr != 0) {
    core::FehlerMeldungNr(nr);
    VerbindungenFreigeben();
    return false;
  }
  // The cycle-exact and offline modes: the controller preparation first.
  if (modus != ModusAbtastgenau) {
    int erfolg = 0;
    TDlgZyklusGenaueAufzeichnungForm vorbereitung(this, schnellStart_ || automatisch_, &erfolg, fenster_);
    vorbereitung.exec();
    if (erfolg != 1) {
      VerbindungenFreigeben();
      // The preparation may have found the controller stopped, or started or stopped it.
      if (gbSPSStatus->isVisible() && !core::ProgrammEndeAngefordert()) SPSZustandAnzeigen(false, false);
      return false;
    }
  }
  // The old snapshots go only once the new recording has started.
  const std::string ordner = logik.Ordner();
  if (!AlteSnapShotsBeiseitelegen(ordner)) logik.SnapShotsLoeschen();
  core::FehlerProtokoll(StartProtokollZeile(modus), fenster_.Name().c_str());
  if (!fenster_.Starten()) {
    AlteSnapShotsZuruecklegen(ordner);
    return false;
  }
  AlteSnapShotsLoeschen(ordner);
  // An offline recording runs in the controller alone.
  if (modus == ModusOfflineAufzeichnung) VerbindungenFreigeben();
  accept();
  return true;
}

void TDlgAufnahmeStarten::done(int r) {
  fenster_.Form().Logik().Einstellungen().LastRecordingType =
      static_cast<std::uint32_t>(std::max(0, cbAufzeichnungsArt->currentIndex()));
  QDialog::done(r);
}

}  // namespace aufzeichnung
