#include "FensterKopierenDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "Brasko.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "KleineDialogeDlg.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Projekte.h"
#include "Sprachen.h"

namespace signale {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }

void FehlerZeigen(const KopierErgebnis& e) {
  if (e.textNr == 9400 || e.textNr == 9740) {
    core::FehlerMeldungNr(e.textNr, e.name);
  } else {
    core::FehlerMeldungNr(e.textNr);
  }
}

}  // namespace

FensterKopierenPartner PartnerVonHauptForm(core::THauptForm& haupt) {
  FensterKopierenPartner p;
  p.projektOrdner = haupt.ProjektOrdner();
  if (const auto* e = haupt.Baum().FensterPfad(haupt.SelektierterKnoten())) p.selektierterName = e->text;
  QPointer<core::THauptForm> h(&haupt);
  p.cursorZeiten = [h](const std::string& quellName, std::uint32_t& zeit, std::uint32_t& diff) {
    if (!h) return false;
    auto* fenster = dynamic_cast<TMDI_GraphForm*>(h->AktivesKurvenfenster());
    // The cursor times of another window would select records of a recording they do not
    // belong to: only the source window's own cursors count.
    if (!fenster || !fenster->Plattform() || !fenster->Plattform()->DiffCursorSichtbar() ||
        !core::TextGleich(fenster->Name(), quellName)) {
      return false;
    }
    zeit = fenster->Logik().ZeitAmZeitCursor();
    diff = fenster->Logik().ZeitAmDifferenzCursor();
    return true;
  };
  p.eingetragen = [h](const KopierErgebnis& e) {
    if (!h) return;
    // The whole tree is built anew: the new window with its signals in the place of its order.
    h->ProjektbaumAufbauen();
    int k = h->Baum().FensterKnoten(e.crvPfad);
    if (k >= 0) h->SelektiertenKnotenSetzen(k);
    if (h->feldMeldung >= 0) h->StatusFeldTextSetzen(h->feldMeldung, "");
  };
  return p;
}

TDlgFensterKopieren::TDlgFensterKopieren(QWidget* owner, FensterKopierenPartner partner,
                                         std::optional<std::string> quellName,
                                         std::optional<std::string> neuerName, bool mitInhalt,
                                         bool automatisch)
    : QDialog(owner), partner_(std::move(partner)), automatisch_(automatisch) {
  setObjectName("DlgSignalfensterKopierenForm");
  setWindowTitle(T(1083));
  auto* layout = new QVBoxLayout(this);
  auto* lNeuerName = new QLabel(T(1084), this);
  lNeuerName->setObjectName("NeuerName");
  layout->addWidget(lNeuerName);
  eNeuerName = new QLineEdit(this);
  eNeuerName->setObjectName("eNeuerName");
  eNeuerName->setMinimumWidth(320);
  lNeuerName->setBuddy(eNeuerName);
  layout->addWidget(eNeuerName);
  cbMitInhatKopieren = new QCheckBox(T(1638), this);
  cbMitInhatKopieren->setObjectName("cbMitInhatKopieren");
  cbMitInhatKopieren->setChecked(true);
  layout->addWidget(cbMitInhatKopieren);
  cnNurAuswahlKopieren = new QCheckBox(T(2055), this);
  cnNurAuswahlKopieren->setObjectName("cnNurAuswahlKopieren");
  cnNurAuswahlKopieren->setEnabled(false);
  layout->addWidget(cnNurAuswahlKopieren);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch();
  bOk = new QPushButton(T(1213), this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bAbbruch = new QPushButton(T(1304), this);
  bAbbruch->setObjectName("bAbbruch");
  knoepfe->addWidget(bOk);
  knoepfe->addWidget(bAbbruch);
  layout->addLayout(knoepfe);
  connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbMitInhatKopieren, &QCheckBox::clicked, this, [this] { cbMitInhatKopierenClick(); });

  ergebnis_.fehler = KopierFehler::Kopieren;

  quellName_ = quellName && !quellName->empty() ? *quellName : partner_.selektierterName;
  if (quellName_.empty()) return;  // nothing selected: nothing to prepare
  if (partner_.cursorZeiten) auswahlMoeglich_ = partner_.cursorZeiten(quellName_, zeitCursor_, diffCursor_);
  if (neuerName) {
    eNeuerName->setText(QString::fromStdString(*neuerName));
    cbMitInhatKopieren->setChecked(mitInhalt);
  } else {
    eNeuerName->setText(QString::fromStdString(KopieNameVorschlagen(partner_.projektOrdner, quellName_)));
  }
  cnNurAuswahlKopieren->setEnabled(auswahlMoeglich_ && cbMitInhatKopieren->isChecked());
}

void TDlgFensterKopieren::cbMitInhatKopierenClick() {
  if (!cbMitInhatKopieren->isChecked()) cnNurAuswahlKopieren->setChecked(false);
  cnNurAuswahlKopieren->setEnabled(cbMitInhatKopieren->isChecked() && auswahlMoeglich_);
}

void TDlgFensterKopieren::bOkClick() {
  std::string name = eNeuerName->text().toStdString();
  platform::U_LeerzeichenAmAnfangUndEndeEntfernen(name);
  KopierAuftrag a;
  a.projektOrdner = partner_.projektOrdner;
  a.quellName = quellName_;
  a.neuerName = name;
  if (!cbMitInhatKopieren->isChecked()) {
    a.art = KopierArt::OhneDaten;
  } else if (cnNurAuswahlKopieren->isChecked() && auswahlMoeglich_) {
    a.art = KopierArt::Auswahl;
    a.zeitCursorMs = zeitCursor_;
    a.differenzCursorMs = diffCursor_;
  } else {
    a.art = KopierArt::Vollstaendig;
  }
  // A window holds gigabytes of values: the copy runs beside the GUI thread, which keeps
  // painting meanwhile. Cancel in its progress window, or the program's end, makes it give up
  // between pieces and remove what it made. The unattended copies offer no Cancel: nobody is
  // there to choose it, and their callers stop on a copy that did not come about.
  QPointer<TDlgFensterKopieren> selbst(this);
  KopierErgebnis ergebnis;
  bool fertig = true;
  if (automatisch_) {
    fertig = core::ImHintergrund([&] { ergebnis = FensterKopieren(a); });
  } else {
    std::atomic<bool> abbrechen{false};
    core::TDlgFortschrittForm fortschritt(this, core::SprachText(9616), 0, 0);
    fortschritt.AbbrechenAnbieten(abbrechen);
    fortschritt.show();
    fertig = core::ImHintergrund([&] { ergebnis = FensterKopieren(a); }, core::HintergrundArt::Abbrechbar,
                                 &abbrechen);
  }
  if (!selbst) return;
  ergebnis_ = ergebnis;
  // Given up: nothing of the copy stays and nothing is reported, the user or the program's end
  // asked for it. A copy that was through before it looked at the request counts as done.
  if (!fertig && !ergebnis_.Ok()) {
    reject();
    return;
  }
  if (!ergebnis_.Ok()) {
    FehlerZeigen(ergebnis_);
    // Another name can be typed; every other failure ends the command.
    const bool nochmal =
        ergebnis_.fehler == KopierFehler::ZielVorhanden || ergebnis_.fehler == KopierFehler::NameUngueltig;
    if (!automatisch_ && nochmal) return;
    reject();
    return;
  }
  if (partner_.eingetragen) partner_.eingetragen(ergebnis_);
  accept();
}

void TDlgFensterKopieren::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!automatisch_ || automatischGelaufen_) return;
  automatischGelaufen_ = true;
  QTimer::singleShot(0, this, [this] {
    bOkClick();
    if (isVisible()) done(ergebnis_.Ok() ? QDialog::Accepted : QDialog::Rejected);
  });
}

void FensterKopierenBefehl(core::THauptForm& haupt) {
  if (!haupt.ProjektOffen()) return;
  TDlgFensterKopieren dlg(&haupt, PartnerVonHauptForm(haupt), std::nullopt, std::nullopt, false, false);
  if (dlg.QuellName().empty()) return;
  dlg.exec();
}

KopierErgebnis FensterAutomatischKopieren(QWidget* owner, FensterKopierenPartner partner,
                                          const std::string& quellName, const std::string& neuerName,
                                          bool mitInhalt) {
  TDlgFensterKopieren dlg(owner, std::move(partner), quellName, neuerName, mitInhalt, true);
  if (dlg.QuellName().empty()) {
    KopierErgebnis e;
    e.fehler = KopierFehler::QuelleFehlt;
    e.textNr = 9740;
    e.name = quellName;
    e.meldung = core::SprachTextF(9740, quellName);
    FehlerZeigen(e);
    return e;
  }
  dlg.exec();
  return dlg.Ergebnis();
}

}  // namespace signale
