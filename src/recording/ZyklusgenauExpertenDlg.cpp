#include "ZyklusgenauExpertenDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "AufzeichnungsFenster.h"
#include "Einstellungen.h"
#include "Oberflaeche.h"
#include "Programmstart.h"
#include "Sprachen.h"
#include "ZyklusgenauExperten.h"

namespace aufzeichnung {

namespace {
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

TDlgZyklusgenauExpertenEinstellungenForm::TDlgZyklusgenauExpertenEinstellungenForm(
    QWidget* owner, bool s71200, std::uint32_t modus, signale::KurvenfensterEinstellungen& e)
    : QDialog(owner), modus_(modus), e_(e) {
  setWindowTitle(T(1484));
  setObjectName("TDlgZyklusgenauExpertenEinstellungenForm");
  auto* haupt = new QVBoxLayout(this);
  auto* raster = new QGridLayout;
  auto zeile = [&](int r, QLabel*& l, QLineEdit*& ed, const QString& text, const char* name) {
    l = new QLabel(text, this);
    ed = new QLineEdit(this);
    ed->setObjectName(name);
    raster->addWidget(l, r, 0);
    raster->addWidget(ed, r, 1);
  };
  rbAbtastgenauOPProtokoll = new QRadioButton(T(1987), this);
  rbAbtastgenauOPProtokoll->setObjectName("rbAbtastgenauOPProtokoll");
  rbAbtastgenauPGProtokoll = new QRadioButton(T(1988), this);
  rbAbtastgenauPGProtokoll->setObjectName("rbAbtastgenauPGProtokoll");
  haupt->addWidget(rbAbtastgenauPGProtokoll);
  haupt->addWidget(rbAbtastgenauOPProtokoll);
  zeile(0, lFCBausteinnummer, eFCNr, T(1485), "eFCNr");
  zeile(1, lDBBausteinnummer, eDBNr, T(1486), "eDBNr");
  zeile(2, lDefaultRingspeicherGroesse, eRingspeicherGroesse, T(1487), "eRingspeicherGroesse");
  zeile(3, lRestspeicher, eRestspeicher, T(1488), "eRestspeicher");
  zeile(4, lAnzahlRingspeicherDBs, eAnzahlRingspeicher, T(1672), "eAnzahlRingspeicher");
  lAnzahlRingSpeicherOffline = new QLabel(T(9514), this);
  cbAnzahlRingspeicherDBs = new QComboBox(this);
  cbAnzahlRingspeicherDBs->setObjectName("cbAnzahlRingspeicherDBs");
  for (int i = 1; i <= 20; ++i) cbAnzahlRingspeicherDBs->addItem(QString::number(i));
  raster->addWidget(lAnzahlRingSpeicherOffline, 5, 0);
  raster->addWidget(cbAnzahlRingspeicherDBs, 5, 1);
  cbKomprimieren = new QCheckBox(T(1680), this);
  cbKomprimieren->setObjectName("cbKomprimieren");
  raster->addWidget(cbKomprimieren, 6, 0, 1, 2);
  haupt->addLayout(raster);

  auto* gbDauer = new QGroupBox(T(2019), this);
  gbDauer->setObjectName("GroupBox1");
  auto* dauer = new QGridLayout(gbDauer);
  cbDaueraufzeichnung = new QCheckBox(T(2020), gbDauer);
  cbDaueraufzeichnung->setObjectName("cbDaueraufzeichnung");
  lUhrzeit = new QLabel(T(2021), gbDauer);
  eUhrzeit = new QLineEdit(gbDauer);
  eUhrzeit->setObjectName("eUhrzeit");
  eUhrzeit->setInputMask("99:99;_");
  dauer->addWidget(cbDaueraufzeichnung, 0, 0, 1, 2);
  dauer->addWidget(lUhrzeit, 1, 0);
  dauer->addWidget(eUhrzeit, 1, 1);
  haupt->addWidget(gbDauer);

  auto* leben = new QGridLayout;
  cbLiveMerkerByteAktiv = new QCheckBox(T(2057), this);
  cbLiveMerkerByteAktiv->setObjectName("cbLiveMerkerByteAktiv");
  eLiveMerkerByte = new QLineEdit(this);
  eLiveMerkerByte->setObjectName("eLiveMerkerByte");
  leben->addWidget(cbLiveMerkerByteAktiv, 0, 0, 1, 3);
  leben->addWidget(new QLabel(T(2058), this), 1, 0);
  leben->addWidget(eLiveMerkerByte, 1, 1);
  leben->addWidget(new QLabel(T(2059), this), 1, 2);
  auto* beschreibung = new QLabel(T(2060), this);
  beschreibung->setWordWrap(true);
  leben->addWidget(beschreibung, 2, 0, 1, 3);
  haupt->addLayout(leben);

  auto* knoepfe = new QHBoxLayout;
  bOk = new QPushButton(T(1213), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bSchliessen = new QPushButton(T(1214), this);
  bSchliessen->setObjectName("bSchliessen");
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  knoepfe->addStretch();
  for (auto* b : {bOk, bSchliessen, bHilfe}) knoepfe->addWidget(b);
  haupt->addLayout(knoepfe);
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bSchliessen, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [this] { bHilfeClick(); });

  // The values.
  const ExpertenEingaben ein =
      ExpertenEingabenAus(modus, e, signale::ProzessDauerAufzeichnung(), core::OpProtokollAktiv());
  eFCNr->setText(Q(ein.fcNummer));
  eDBNr->setText(Q(ein.dbNummer));
  eRingspeicherGroesse->setText(Q(ein.ringGroesse));
  eRestspeicher->setText(Q(ein.restSpeicher));
  eAnzahlRingspeicher->setText(Q(ein.datenDBs));
  cbAnzahlRingspeicherDBs->setCurrentIndex(ein.offlineRingIndex);
  cbKomprimieren->setChecked(ein.komprimieren);
  cbDaueraufzeichnung->setChecked(ein.dauerAn);
  eUhrzeit->setText(Q(ein.uhrzeit));
  cbLiveMerkerByteAktiv->setChecked(ein.lifeByteAktiv);
  eLiveMerkerByte->setText(Q(ein.lifeByte));
  rbAbtastgenauOPProtokoll->setChecked(ein.opProtokoll);
  rbAbtastgenauPGProtokoll->setChecked(!ein.opProtokoll);
  rbAbtastgenauPGProtokoll->setEnabled(!s71200);

  // What the mode shows.
  const bool abtast = modus == ModusAbtastgenau;
  rbAbtastgenauOPProtokoll->setVisible(abtast);
  rbAbtastgenauPGProtokoll->setVisible(abtast);
  for (QWidget* w : std::initializer_list<QWidget*>{lFCBausteinnummer, eFCNr, lDBBausteinnummer, eDBNr,
                                                     lDefaultRingspeicherGroesse, eRingspeicherGroesse, lRestspeicher,
                                                     eRestspeicher, cbKomprimieren}) {
    w->setVisible(!abtast);
  }
  lAnzahlRingspeicherDBs->setVisible(modus == ModusZyklusgenauPermanent);
  eAnzahlRingspeicher->setVisible(modus == ModusZyklusgenauPermanent);
  lAnzahlRingSpeicherOffline->setVisible(modus == ModusOfflineAufzeichnung);
  cbAnzahlRingspeicherDBs->setVisible(modus == ModusOfflineAufzeichnung);
}

void TDlgZyklusgenauExpertenEinstellungenForm::bOkClick() {
  ExpertenEingaben ein;
  ein.fcNummer = S(eFCNr);
  ein.dbNummer = S(eDBNr);
  ein.ringGroesse = S(eRingspeicherGroesse);
  ein.restSpeicher = S(eRestspeicher);
  ein.datenDBs = S(eAnzahlRingspeicher);
  ein.offlineRingIndex = cbAnzahlRingspeicherDBs->currentIndex();
  ein.komprimieren = cbKomprimieren->isChecked();
  ein.dauerAn = cbDaueraufzeichnung->isChecked();
  ein.uhrzeit = S(eUhrzeit);
  ein.lifeByteAktiv = cbLiveMerkerByteAktiv->isChecked();
  ein.lifeByte = S(eLiveMerkerByte);
  ein.opProtokoll = rbAbtastgenauOPProtokoll->isChecked();
  bool op = core::OpProtokollAktiv();
  const ExpertenErgebnis r = ExpertenUebernehmen(modus_, ein, e_, signale::ProzessDauerAufzeichnung(), &op);
  for (int nr : r.fehler) core::FehlerMeldungNr(nr);
  if (!r.fehler.empty()) return;
  if (r.opGeaendert) {
    core::OpProtokollAktivSetzen(op);
    core::LetzteEinstellungSchreiben("AbtastprotokollOP", op ? "1" : "0");
  }
  accept();
}

void TDlgZyklusgenauExpertenEinstellungenForm::bHilfeClick() {
  core::HilfeAnzeigen("DlgCyclicExactExpertSettings.htm");
}

}  // namespace aufzeichnung
