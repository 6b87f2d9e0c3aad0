#include "SMSVersendenDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <tuple>

#include "Aufzeichnung.h"
#include "Einstellungen.h"
#include "KomuModem.h"
#include "ModemAnbindungGui.h"
#include "Oberflaeche.h"
#include "Sprachen.h"

namespace aufzeichnung {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr int kComPorts = 14;
const char* const kModemNamen[3] = {"INSYS ISDN TA4.0", "Comtime ISDN HSM ECO TA", "Comtime HSN 33.6"};

template <class W>
W* Element(QWidget* eltern, const char* name) {
  auto* w = new W(eltern);
  w->setObjectName(name);
  return w;
}

QLabel* Beschriftung(QWidget* eltern, const char* name, int textNr) {
  auto* l = Element<QLabel>(eltern, name);
  l->setText(T(textNr));
  return l;
}

// The box with the test SMS's result.
void ErgebnisZeigen(int ergebnis) {
  switch (ergebnis) {
    case kSmsGesendet: core::InfoMeldungNr(1458); break;
    case kSmsPortFehler: core::FehlerMeldungNr(1459); break;
    case kSmsLeer: core::FehlerMeldungNr(1460); break;
    default: core::FehlerMeldungNr(1461); break;
  }
}

}  // namespace

TDlgSMSVersendenForm::TDlgSMSVersendenForm(QWidget* owner) : QDialog(owner) {
  setObjectName("DlgSMSVersendenForm");
  setWindowTitle(T(1054));
  auto* haupt = new QVBoxLayout(this);
  seiten = Element<QTabWidget>(this, "PageControl");
  haupt->addWidget(seiten);

  // Settings page.
  tsSMSEinstellungen = Element<QWidget>(seiten, "tsSMSEinstellungen");
  auto* g = new QGridLayout(tsSMSEinstellungen);
  lModem = Beschriftung(tsSMSEinstellungen, "lModem", 1457);
  cbModem = Element<QComboBox>(tsSMSEinstellungen, "cbModem");
  for (const char* n : kModemNamen) cbModem->addItem(n);
  lDienstanbieter = Beschriftung(tsSMSEinstellungen, "lDienstanbieter", 1445);
  cbDienstAnbieter = Element<QComboBox>(tsSMSEinstellungen, "cbDienstAnbieter");
  cbDienstAnbieter->addItems({"D1", "D2", "EPLUS"});
  lTypNachricht = Beschriftung(tsSMSEinstellungen, "lTypNachricht", 1446);
  cbTyp = Element<QComboBox>(tsSMSEinstellungen, "cbTyp");
  cbTyp->addItems({"SMS", "EMAIL"});
  lComNr = Beschriftung(tsSMSEinstellungen, "lComNr", 1426);
  cbComNr = Element<QComboBox>(tsSMSEinstellungen, "cbComNr");
  for (int i = 1; i <= kComPorts; ++i) {
    cbComNr->addItem(QString("COM%1").arg(i));
    cbComNr->setItemData(i - 1, Q(platform::SeriellerPortPfad(static_cast<std::uint32_t>(i))), Qt::ToolTipRole);
  }
  lLaendercode = Beschriftung(tsSMSEinstellungen, "lLaendercode", 1447);
  eLaendercode = Element<QLineEdit>(tsSMSEinstellungen, "eLaendercode");
  lBspLaendercode = Beschriftung(tsSMSEinstellungen, "lBspLaendercode", 1450);
  lOrtskennzahl = Beschriftung(tsSMSEinstellungen, "lOrtskennzahl", 1448);
  eOrtskennzahl = Element<QLineEdit>(tsSMSEinstellungen, "eOrtskennzahl");
  lBstOrtskennzahl = Beschriftung(tsSMSEinstellungen, "lBstOrtskennzahl", 1451);
  lEigeneRufnummer = Beschriftung(tsSMSEinstellungen, "lEigeneRufnummer", 1449);
  eEigeneRufnummer = Element<QLineEdit>(tsSMSEinstellungen, "eEigeneRufnummer");
  int z = 0;
  for (auto [l, w, bsp] : {std::tuple<QLabel*, QWidget*, QLabel*>{lModem, cbModem, nullptr},
                           {lDienstanbieter, cbDienstAnbieter, nullptr},
                           {lTypNachricht, cbTyp, nullptr},
                           {lComNr, cbComNr, nullptr},
                           {lLaendercode, eLaendercode, lBspLaendercode},
                           {lOrtskennzahl, eOrtskennzahl, lBstOrtskennzahl},
                           {lEigeneRufnummer, eEigeneRufnummer, nullptr}}) {
    g->addWidget(l, z, 0);
    g->addWidget(w, z, 1);
    if (bsp) g->addWidget(bsp, z, 2);
    ++z;
  }
  g->setRowStretch(z, 1);
  seiten->addTab(tsSMSEinstellungen, T(1444));

  // Send page.
  tsSMSVersenden = Element<QWidget>(seiten, "tsSMSVersenden");
  auto* v = new QGridLayout(tsSMSVersenden);
  lZielRufnummer = Beschriftung(tsSMSVersenden, "lZielRufnummer", 1454);
  eZielRufnummer = Element<QLineEdit>(tsSMSVersenden, "eZielRufnummer");
  lRufnummerHinweis = Beschriftung(tsSMSVersenden, "lRufnummerHinweis", 1452);
  lRufnummerHinweis->setWordWrap(true);
  lMessage = Beschriftung(tsSMSVersenden, "lMessage", 1455);
  eNachricht = Element<QLineEdit>(tsSMSVersenden, "eNachricht");
  eNachricht->setMaxLength(kSmsDialogNachrichtMax);
  lAnzZeichen = Element<QLabel>(tsSMSVersenden, "lAnzZeichen");
  bSenden = Element<QPushButton>(tsSMSVersenden, "bSenden");
  bSenden->setText(T(1456));
  LB = Element<QListWidget>(tsSMSVersenden, "LB");
  v->addWidget(lZielRufnummer, 0, 0);
  v->addWidget(eZielRufnummer, 0, 1);
  v->addWidget(lRufnummerHinweis, 1, 1);
  v->addWidget(lMessage, 2, 0);
  v->addWidget(eNachricht, 2, 1);
  v->addWidget(lAnzZeichen, 3, 1);
  v->addWidget(bSenden, 4, 1, Qt::AlignLeft);
  v->addWidget(LB, 5, 0, 1, 2);
  seiten->addTab(tsSMSVersenden, T(1453));

  auto* unten = new QHBoxLayout;
  bHilfe = Element<QPushButton>(this, "bHilfe");
  bHilfe->setText(T(1215));
  bAbbuch = Element<QPushButton>(this, "bAbbuch");
  bAbbuch->setText(T(1290));
  unten->addWidget(bHilfe);
  unten->addStretch();
  unten->addWidget(bAbbuch);
  haupt->addLayout(unten);

  // The fields: presets, then the project's settings.
  cbModem->setCurrentIndex(0);
  cbDienstAnbieter->setCurrentIndex(1);
  cbTyp->setCurrentIndex(0);
  const std::uint32_t com = ModemPort().com.load();
  cbComNr->setCurrentIndex(com >= 1 && com <= kComPorts ? static_cast<int>(com) - 1 : 0);
  const SmsEinstellungen e = SmsEinstellungenLesen();
  for (int i = 0; i < 3; ++i) {
    if (kModemCodes[i] == e.modem) cbModem->setCurrentIndex(i);
  }
  cbDienstAnbieter->setCurrentIndex(e.dienst);
  cbTyp->setCurrentIndex(e.typ);
  eZielRufnummer->setText(Q(e.zielrufnummer));
  eNachricht->setText(Q(e.nachricht));
  eLaendercode->setText(Q(e.land));
  eOrtskennzahl->setText(Q(e.ort));
  eEigeneRufnummer->setText(Q(e.eigeneNummer));

  connect(cbModem, &QComboBox::currentIndexChanged, this, [this] { cbModemChange(); });
  connect(eNachricht, &QLineEdit::textChanged, this, [this] { eNachrichtChange(); });
  connect(bSenden, &QPushButton::clicked, this, [this] { bSendenClick(); });
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(bAbbuch, &QPushButton::clicked, this, [this] { reject(); });
  cbModemChange();
  eNachrichtChange();
  SendenSchalten();
  seiten->setCurrentWidget(tsSMSEinstellungen);
}

void TDlgSMSVersendenForm::cbModemChange() {
  const int modem = kModemCodes[std::max(0, cbModem->currentIndex())];
  for (QWidget* w : std::initializer_list<QWidget*>{lDienstanbieter, cbDienstAnbieter, lLaendercode, eLaendercode,
                                                    lBspLaendercode, lOrtskennzahl, eOrtskennzahl, lBstOrtskennzahl,
                                                    lEigeneRufnummer, eEigeneRufnummer}) {
    w->setEnabled(true);
  }
  if (modem == kModemComtimeEco || modem == kModemComtime336) {
    lDienstanbieter->setEnabled(false);
    cbDienstAnbieter->setEnabled(false);
  }
  if (modem == kModemComtime336) {
    for (QWidget* w : std::initializer_list<QWidget*>{lLaendercode, eLaendercode, lBspLaendercode, lOrtskennzahl,
                                                      eOrtskennzahl, lBstOrtskennzahl, lEigeneRufnummer,
                                                      eEigeneRufnummer}) {
      w->setEnabled(false);
    }
  }
}

void TDlgSMSVersendenForm::eNachrichtChange() {
  lAnzZeichen->setText(Q(core::SprachTextF(1462, static_cast<int>(eNachricht->text().size()))));
}

SmsEinstellungen TDlgSMSVersendenForm::Felder() const {
  SmsEinstellungen e;
  e.zielrufnummer = S(eZielRufnummer->text());
  e.dienst = std::max(0, cbDienstAnbieter->currentIndex());
  e.typ = std::max(0, cbTyp->currentIndex());
  e.nachricht = S(eNachricht->text());
  e.land = S(eLaendercode->text());
  e.ort = S(eOrtskennzahl->text());
  e.eigeneNummer = S(eEigeneRufnummer->text());
  e.modem = kModemCodes[std::max(0, cbModem->currentIndex())];
  return e;
}

void TDlgSMSVersendenForm::SMSEinstellungenSpeichern() {
  core::SpeichernOderMelden(core::ProjektDateiPfad(), [&] { return SmsEinstellungenSchreiben(Felder()); });
}

void TDlgSMSVersendenForm::SendenSchalten() {
  // The port is never used twice at once: no test SMS while a recording runs or one is under way.
  bSenden->setEnabled(!sendet_ && Modem() != nullptr && Aufzeichnung::Instanz().Fenster() == nullptr);
}

void TDlgSMSVersendenForm::bSendenClick() {
  TKomuModem* modem = Modem();
  if (sendet_ || modem == nullptr || Aufzeichnung::Instanz().Fenster() != nullptr) return;
  const SmsEinstellungen e = Felder();
  std::string feld;
  if (const int nr = SmsNummernPruefen(e, &feld); nr != 0) {
    if (nr == 9150) {
      core::FehlerMeldungNr(nr, feld);
    } else {
      core::FehlerMeldungNr(nr);
    }
    return;
  }
  if (const std::size_t platz = SmsNachrichtPlatz(e.modem, e.dienst, ZielnummerBereinigen(e.zielrufnummer));
      SmsNachrichtLaenge(e.nachricht) > platz) {
    core::FehlerMeldungNr(9432, static_cast<int>(platz));
    return;
  }
  ModemPort().com.store(static_cast<std::uint32_t>(cbComNr->currentIndex() + 1));
  LB->clear();
  QPointer<TDlgSMSVersendenForm> ich(this);
  SmsDirektAuftrag a;
  a.einstellungen = e;
  a.protokoll = [ich](const std::string& zeile) {
    AufGuiThread([ich, zeile] {
      if (ich) ich->LB->addItem(Q(zeile));
    });
  };
  // The dialogue's hints (e.g. a modem that does not answer) are its result's cause: they come
  // with the result, in one hand-over, so that each box is shown and closed before the next; boxes
  // handed over one by one would open on top of each other.
  auto hinweise = std::make_shared<std::vector<int>>();
  a.hinweis = [hinweise](int nr) { hinweise->push_back(nr); };  // hint and result: both on the modem thread
  a.fertig = [ich, hinweise](int ergebnis) {
    AufGuiThread([ich, ergebnis, hinweise = *hinweise] {
      if (ich) {
        ich->SendenFertig(ergebnis, hinweise);
      } else {
        for (int nr : hinweise) core::InfoMeldungNr(nr);
        ErgebnisZeigen(ergebnis);
      }
    });
  };
  if (!modem->DirektSenden(std::move(a))) return;
  sendet_ = true;
  core::SanduhrAn();
  SendenSchalten();
}

void TDlgSMSVersendenForm::SendenFertig(int ergebnis, const std::vector<int>& hinweise) {
  if (!sendet_) return;
  sendet_ = false;
  core::SanduhrAus();
  SendenSchalten();
  for (int nr : hinweise) core::InfoMeldungNr(nr);
  ErgebnisZeigen(ergebnis);
  SMSEinstellungenSpeichern();
}

void TDlgSMSVersendenForm::bHilfeClick() {
  core::HilfeAnzeigen(seiten->currentWidget() == tsSMSEinstellungen ? "DialogSMS_Settings.htm"
                                                                      : "DialogSMS_Send.htm");
}

void TDlgSMSVersendenForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    bHilfeClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TDlgSMSVersendenForm::done(int r) {
  // Country, area code and own number go into the modem's commands: they are checked here too.
  std::string feld;
  if (SmsNummernPruefen(Felder(), &feld, false) == 9150) {
    core::FehlerMeldungNr(9150, feld);
    seiten->setCurrentWidget(tsSMSEinstellungen);
    return;
  }
  if (sendet_) {
    // The test SMS goes on without the dialog; its result box still comes.
    sendet_ = false;
    core::SanduhrAus();
  }
  SMSEinstellungenSpeichern();
  QDialog::done(r);
}

void SMSDialogZeigen(QWidget* owner) {
  TDlgSMSVersendenForm d(owner);
  d.exec();
}

}  // namespace aufzeichnung
