#include "SkriptDlg.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>

#include "AufnahmeStartenGui.h"
#include "Brasko.h"
#include "FensterAufzeichnungGui.h"
#include "FensterKopierenDlg.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Projekte.h"
#include "Sprachen.h"

namespace aufzeichnung {

namespace {

QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

std::mutex& WartenSperre() {
  static std::mutex m;
  return m;
}
std::function<void(int)>& WartenSpeicher() {
  static std::function<void(int)> f;
  return f;
}

void Warten(int ms) {
  std::function<void(int)> f;
  {
    std::lock_guard<std::mutex> l(WartenSperre());
    f = WartenSpeicher();
  }
  if (f) {
    f(ms);
  } else {
    QThread::msleep(static_cast<unsigned long>(ms));
  }
}

std::atomic<int> g_sekundeMs{1000};

}  // namespace

void SkriptSekundeSetzen(int ms) { g_sekundeMs.store(ms > 0 ? ms : 1000); }

void SkriptWartenSetzen(std::function<void(int ms)> warten) {
  std::lock_guard<std::mutex> l(WartenSperre());
  WartenSpeicher() = std::move(warten);
}

TDlgScriptDialog::TDlgScriptDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("DlgScriptDialog");
  setWindowTitle(QString::fromStdString(core::SprachText(9532)));
  auto* haupt = new QVBoxLayout(this);
  lHinweis1 = new QLabel(T(1989), this);
  lHinweis1->setObjectName("lHinweis1");
  lHinweis1->setWordWrap(true);
  haupt->addWidget(lHinweis1);
  auto* felder = new QGridLayout;
  lProjekt = new QLabel(T(1990), this);
  lProjekt->setObjectName("lProjekt");
  lInhaltProjekt = new QLabel(this);
  lInhaltProjekt->setObjectName("lInhaltProjekt");
  lSignalfenster = new QLabel(T(1298), this);
  lSignalfenster->setObjectName("lSignalfenster");
  lInhaltSignalfenster = new QLabel(this);
  lInhaltSignalfenster->setObjectName("lInhaltSignalfenster");
  felder->addWidget(lProjekt, 0, 0);
  felder->addWidget(lInhaltProjekt, 0, 1);
  felder->addWidget(lSignalfenster, 1, 0);
  felder->addWidget(lInhaltSignalfenster, 1, 1);
  haupt->addLayout(felder);
  lHinweis2 = new QLabel(T(1992), this);
  lHinweis2->setObjectName("lHinweis2");
  lHinweis2->setWordWrap(true);
  haupt->addWidget(lHinweis2);
  auto* unten = new QHBoxLayout;
  lCountDown = new QLabel(this);
  lCountDown->setObjectName("lCountDown");
  QFont f = lCountDown->font();
  f.setPointSize(f.pointSize() * 2);
  f.setBold(true);
  lCountDown->setFont(f);
  unten->addWidget(lCountDown);
  unten->addStretch();
  bAbbruch = new QPushButton(T(1214), this);
  bAbbruch->setObjectName("bAbbruch");
  unten->addWidget(bAbbruch);
  haupt->addLayout(unten);
  connect(bAbbruch, &QPushButton::clicked, this, [this] { bAbbruchClick(); });

  startup_ = StartupLesen(StartupPfad());
  lInhaltProjekt->setText(Q(startup_.prj));
  neuerName_ = SkriptFensterName(platform::U_GetAktuellesSystemDatumStr(), platform::U_GetAktuelleSystemZeitStr());
  lInhaltSignalfenster->setText(Q(neuerName_));
  // The continuous flag comes from the window that is copied and recorded: INIT.
  dauer_ = SkriptDauerAufzeichnung(startup_.prj, "INIT");
  if (dauer_) lInhaltSignalfenster->setText("Copy of 'Init' (Permanent Recording)");
  lCountDown->setText(QString::number(zaehler_));

  Timer1 = new QTimer(this);
  Timer1->setInterval(g_sekundeMs.load());
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

void TDlgScriptDialog::Timer1Timer() {
  if (gelaufen_) return;
  // The script opens and starts connections: not while the GUI thread waits on background work
  // (a connection still closing, say); the countdown goes on once that wait is over.
  if (core::HintergrundTiefe() > 0) return;
  if (zaehler_ > 0) --zaehler_;
  lCountDown->setText(QString::number(zaehler_));
  if (zaehler_ == 0) SkriptAusfuehren();
}

void TDlgScriptDialog::bAbbruchClick() {
  Timer1->stop();
  reject();
}

void TDlgScriptDialog::SkriptAusfuehren() {
  if (gelaufen_) return;
  gelaufen_ = true;
  Timer1->stop();
  core::THauptForm* h = core::HauptForm();
  const std::string prj = platform::PfadFinden(startup_.prj);
  if (startup_.prj.empty() || !platform::U_DateiVorhanden(prj)) {
    core::FehlerMeldungNr(2018, startup_.prj);
    reject();
    return;
  }
  if (!h || !h->ProjektOeffnen(prj)) {
    reject();
    return;
  }
  h->AlleKurvenfensterSchliessen();
  QCoreApplication::processEvents();
  Warten(1000);
  if (!dauer_) {
    const signale::KopierErgebnis e =
        signale::FensterAutomatischKopieren(h, signale::PartnerVonHauptForm(*h), "INIT", neuerName_, false);
    // The copy has shown why it failed; there is no window to start then.
    if (!e.Ok()) {
      reject();
      return;
    }
    QCoreApplication::processEvents();
    Warten(1000);
    h->KurvenfensterLaden(e.crvPfad);
  } else {
    const std::string crv = platform::PfadFinden(h->ProjektOrdner() + "Init/" + core::kKurvenfensterDatei);
    if (platform::U_DateiVorhanden(crv)) {
      h->AlleKurvenfensterSchliessen();
      h->KurvenfensterLaden(crv);
    }
  }
  // No questions from here on, for the rest of the run.
  h->unbeaufsichtigt = true;
  // While this dialog is the active window the MDI area reports no active child: the window just
  // opened is the one in front then.
  core::Kurvenfenster* k = h->AktivesKurvenfenster();
  if (!k && !h->OffeneFenster().empty()) k = h->OffeneFenster().back();
  if (k) {
    if (auto* form = dynamic_cast<signale::TMDI_GraphForm*>(k)) {
      if (FensterAufzeichnung* f = FensterAufzeichnungVon(*form)) StartDialogZeigen(*f, true);
    }
  }
  accept();
}

}  // namespace aufzeichnung
