/*
 * The dialog that prepares a cycle-exact, permanent or offline recording for one curve window and
 * reports how the run went. Building it connects to the first connection and shows the
 * controller's state. The start button, or the first show with a quick start, fills a
 * VorbereitungsAuftrag from the window and runs ZyklusgenauVorbereitung's checks, confirmation and
 * loading on background threads. Success writes the run's results into the window and closes with
 * 1. A failure rolls back what the run loaded, then closes or stays open with the reason in the
 * list. Further buttons start or stop the controller, and a free command undoes an earlier patch.
 */
#include "ZyklusgenauVorbereitungDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <thread>

#include "OfflinePanelGui.h"
#include "Aufzeichnung.h"
#include "Bedingungen.h"
#include "Einstellungen.h"
#include "FensterAufzeichnungGui.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Sprachen.h"
#include "VerbindungClass.h"
#include "ZyklusgenauExpertenDlg.h"
#include "ZyklusgenauVorbereitung.h"

namespace aufzeichnung {

namespace {
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// What the list says after a run that failed while the dialog stays open.
constexpr int kTextNichtVorbereitet = 9500;
constexpr int kTextNichtErreichbar = 9501;
constexpr int kTextKeineAntwort = 9502;
constexpr int kTextNichtBestaetigt = 9503;
constexpr int kTextGrund = 9504;
constexpr int kTextNochmal = 9505;
constexpr int kTextSchrittFehlgeschlagen = 9506;

// The project folder that holds the window's folder.
std::string ProjektOrdnerVon(const std::string& fensterOrdner) {
  // Example: "/prj/win/" has no file name, so it first becomes "/prj/win"; its parent gives
  // "/prj/". "/prj/win" goes straight to "/prj/". A trailing slash therefore does not change the
  // result.
  std::filesystem::path p(fensterOrdner);
  if (!p.has_filename()) p = p.parent_path();
  return p.parent_path().string() + "/";
}

// Controller work beside the GUI thread. What changes the controller (a restore within the checks,
// loading, rolling back) always runs to its end, so that the controller is never left with half of
// the blocks; connecting and reading the state are given up when the program is asked to end.
bool Hintergrund(const std::function<void()>& arbeit) {
  return core::ImHintergrund(arbeit, core::HintergrundArt::Vollenden);
}
bool HintergrundAbbrechbar(const std::function<void()>& arbeit) {
  return core::ImHintergrund(arbeit, core::HintergrundArt::Abbrechbar);
}
}  // namespace

// Returns 1 from exec() for the start button and 2 for the close button; Vorbereiten treats only 1
// as a confirmation.
TDlgZyklusgenauBestaetigen::TDlgZyklusgenauBestaetigen(QWidget* owner, const std::vector<std::string>& bausteine,
                                                       std::uint32_t aktuelleMs, std::uint32_t maxMs)
    : QDialog(owner) {
  setWindowTitle(T(1674));
  setObjectName("TDlgZyklusgenauBestaetigen");
  auto* l = new QVBoxLayout(this);
  auto* label1 = new QLabel(T(9510), this);
  label1->setObjectName("Label1");
  l->addWidget(label1);
  LB = new QListWidget(this);
  LB->setObjectName("LB");
  for (const std::string& b : bausteine) LB->addItem(Q(b));
  l->addWidget(LB);
  auto* zeit = new QLabel(T(1675) + " " + QString("%1 ms").arg(aktuelleMs), this);
  zeit->setObjectName("lAktuelleZykluszeit");
  auto* maxZeit = new QLabel(T(1676) + " " + QString("%1 ms").arg(maxMs), this);
  maxZeit->setObjectName("lMaxZykluszeit");
  l->addWidget(zeit);
  l->addWidget(maxZeit);
  auto* k = new QHBoxLayout;
  bVorgangStarten = new QPushButton(T(1674), this);
  bVorgangStarten->setObjectName("bVorgangStarten");
  bSchliessen = new QPushButton(T(1214), this);
  bSchliessen->setObjectName("bSchliessen");
  k->addStretch();
  k->addWidget(bVorgangStarten);
  k->addWidget(bSchliessen);
  l->addLayout(k);
  connect(bVorgangStarten, &QPushButton::clicked, this, [this] { done(1); });
  connect(bSchliessen, &QPushButton::clicked, this, [this] { done(2); });
}

TDlgZyklusGenaueAufzeichnungForm::TDlgZyklusGenaueAufzeichnungForm(QWidget* owner, bool schnellStart, int* erfolg,
                                                                   FensterAufzeichnung& fenster)
    : QDialog(owner), schnellStart_(schnellStart), erfolg_(erfolg), fenster_(fenster) {
  setWindowTitle(T(1621));
  setObjectName("TDlgZyklusGenaueAufzeichnungForm");
  // Reset first, so that any way of closing other than a successful run leaves 0 in the caller's
  // flag.
  if (erfolg_) *erfolg_ = 0;
  auto* l = new QVBoxLayout(this);
  lHinweis = new QLabel(T(1618), this);
  lHinweise = new QLabel(T(1489), this);
  lHinweise->setWordWrap(true);
  lAGStopHinweis = new QLabel(T(1490), this);
  lAGStopHinweis->setObjectName("lAGStopHinweis");
  lVerbindungsfehler = new QLabel(T(1491), this);
  lVerbindungsfehler->setObjectName("lVerbindungsfehler");
  lStopHinweis = new QLabel(T(1492), this);
  lStopHinweis->setObjectName("lStopHinweis");
  cbImZustandRUNUebertragen = new QCheckBox(T(1620), this);
  cbImZustandRUNUebertragen->setObjectName("cbImZustandRUNUebertragen");
  for (QWidget* w : std::initializer_list<QWidget*>{lHinweis, lHinweise, lAGStopHinweis, lVerbindungsfehler,
                                                     lStopHinweis, cbImZustandRUNUebertragen}) {
    l->addWidget(w);
  }
  LB = new QListWidget(this);
  LB->setObjectName("LB");
  LB->setMinimumHeight(180);
  l->addWidget(LB);
  auto* k = new QHBoxLayout;
  bExpertenEinstellungen = new QPushButton(T(1619), this);
  bExpertenEinstellungen->setObjectName("bExpertenEinstellungen");
  bVorgangStarten = new QPushButton(T(1621), this);
  bVorgangStarten->setObjectName("bVorgangStarten");
  bAGStart = new QPushButton(T(1622), this);
  bAGStart->setObjectName("bAGStart");
  bAGStop = new QPushButton(T(1623), this);
  bAGStop->setObjectName("bAGStop");
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bSchliessen = new QPushButton(T(1214), this);
  bSchliessen->setObjectName("bSchliessen");
  for (auto* b : {bExpertenEinstellungen, bAGStart, bAGStop}) k->addWidget(b);
  k->addStretch();
  for (auto* b : {bVorgangStarten, bHilfe, bSchliessen}) k->addWidget(b);
  l->addLayout(k);
  connect(bVorgangStarten, &QPushButton::clicked, this, [this] { bVorgangStartenClick(); });
  connect(bAGStart, &QPushButton::clicked, this, [this] { bAGStartClick(); });
  connect(bAGStop, &QPushButton::clicked, this, [this] { bAGStopClick(); });
  connect(bExpertenEinstellungen, &QPushButton::clicked, this, [this] { bExpertenEinstellungenClick(); });
  connect(bHilfe, &QPushButton::clicked, this, [this] { bHilfeClick(); });
  connect(bSchliessen, &QPushButton::clicked, this, [this] { done(2); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [this] { bHilfeClick(); });

  // Every hint that depends on the controller's state stays hidden until ZustandAktualisieren has
  // read that state.
  cbImZustandRUNUebertragen->setChecked(false);
  cbImZustandRUNUebertragen->setVisible(false);
  lAGStopHinweis->setVisible(false);
  lVerbindungsfehler->setVisible(false);
  Aufzeichnung& a = Aufzeichnung::Instanz();
  // Only the first connection is used. Without any connection v_ is not set here, and
  // ZustandAktualisieren shows the connection failure.
  if (!a.verbindungen.empty()) v_ = a.verbindungen.front().get();
  bool verbunden = false;
  if (v_) HintergrundAbbrechbar([&] { verbunden = v_->VerbindungAufbauen(true, true, 3); });
  // Without a connection the buttons that talk to the controller stay disabled, and their tooltip
  // gives the reason.
  if (!verbunden) {
    for (auto* b : {bVorgangStarten, bAGStart, bAGStop}) {
      b->setEnabled(false);
      b->setToolTip(T(1491));
    }
  }
  ZustandAktualisieren();
  // This must come after ZustandAktualisieren, which always clears the tick; a quick start needs
  // it set to be allowed in RUN.
  if (schnellStart_) cbImZustandRUNUebertragen->setChecked(true);
}

TDlgZyklusGenaueAufzeichnungForm::~TDlgZyklusGenaueAufzeichnungForm() = default;

// Hides all state hints, then shows exactly one outcome. If connecting fails, the failure hint is
// shown. If the state cannot be read after connecting, nothing is shown and run_ keeps its old
// value. Otherwise the RUN hint and the tick box appear, or the STOP hint.
void TDlgZyklusGenaueAufzeichnungForm::ZustandAktualisieren() {
  cbImZustandRUNUebertragen->setChecked(false);
  for (QWidget* w : std::initializer_list<QWidget*>{lAGStopHinweis, lVerbindungsfehler, lStopHinweis,
                                                     cbImZustandRUNUebertragen}) {
    w->setVisible(false);
  }
  if (!v_) {
    lVerbindungsfehler->setVisible(true);
    return;
  }
  bool verbunden = false, gelesen = false, run = false;
  HintergrundAbbrechbar([&] {
    verbunden = v_->VerbindungAufbauen(true, true, 3);
    gelesen = verbunden && v_->BetriebszustandLesen(&run);
  });
  if (!verbunden) {
    lVerbindungsfehler->setVisible(true);
    return;
  }
  if (!gelesen) return;
  run_ = run;
  lAGStopHinweis->setVisible(run);
  cbImZustandRUNUebertragen->setVisible(run);
  lStopHinweis->setVisible(!run);
}

// Acts on the first show only. A quick start disables every button so the user cannot interfere.
// It then posts the start through a zero-delay timer, so the run begins from the event loop once
// the dialog is on screen, not inside the show event.
void TDlgZyklusGenaueAufzeichnungForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!ersteAnzeige_) return;
  ersteAnzeige_ = false;
  if (!schnellStart_) return;
  for (auto* b : {bVorgangStarten, bAGStart, bAGStop, bHilfe, bSchliessen, bExpertenEinstellungen}) b->setEnabled(false);
  lStopHinweis->setVisible(false);
  lAGStopHinweis->setVisible(false);
  QTimer::singleShot(0, this, [this] {
    cbImZustandRUNUebertragen->setChecked(true);
    bVorgangStartenClick();
  });
}

// Selecting the new last row keeps the newest line in view. The repaint draws it at once, even
// while the GUI thread is busy.
void TDlgZyklusGenaueAufzeichnungForm::Zeile(const std::string& text) {
  LB->addItem(Q(text));
  LB->setCurrentRow(LB->count() - 1);
  LB->repaint();
}

// Prepares in the controller and returns whether it worked; the object is kept in lauf_ so the
// caller can roll back and read the reason afterwards. Order: Pruefen in the background, then the
// confirmation (an injected bestaetigen if set, otherwise the list dialog, skipped with a quick
// start), then Laden in the background. abgelehnt_ marks a confirmation that was answered No.
bool TDlgZyklusGenaueAufzeichnungForm::Vorbereiten() {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  signale::FensterDaten& d = fenster_.Daten();
  signale::KurvenfensterEinstellungen& e = fenster_.Form().Logik().Einstellungen();
  VorbereitungsAuftrag auftrag;
  auftrag.modus = fenster_.Modus();
  auftrag.verbindung = v_;
  auftrag.projektOrdner = ProjektOrdnerVon(d.Ordner());
  auftrag.fensterOrdner = d.Ordner();
  auftrag.schnellStart = schnellStart_;
  // An unattended main form makes the run quiet: its own failures show no box.
  auftrag.ruhig = core::HauptForm() && core::HauptForm()->unbeaufsichtigt;
  auftrag.einstellungen = e;
  auftrag.trigger = a.trigger;
  // The operands the start went on without stay out of the generated code.
  auftrag.signale = Mc7SignaleAusFenster(d, ZyklusgenauSignale(d));
  // Progress lines come from the worker; the list is the GUI thread's.
  auftrag.fortschritt = [this](const std::string& text) {
    // Queued, so Zeile runs later on the GUI thread; the processEvents call after Laden delivers
    // the lines still waiting.
    QMetaObject::invokeMethod(this, [this, text] { Zeile(text); }, Qt::QueuedConnection);
  };
  auftrag.bedingungenPruefen = [this](TriggerEinstellungen& t, int& verweigerung) {
    return BedingungenLadenUndPruefen(fenster_, t, &verweigerung);
  };
  lauf_ = std::make_unique<ZyklusgenauVorbereitung>(std::move(auftrag));
  ZyklusgenauVorbereitung& p = *lauf_;
  bool ok = false;
  // Hintergrund lets the checks run to their end, because Pruefen may already restore an earlier
  // patch in the controller.
  Hintergrund([&] { ok = p.Pruefen(); });
  if (ok && !schnellStart_) {
    if (bestaetigen) {
      ok = bestaetigen(p);
    } else {
      TDlgZyklusgenauBestaetigen b(this, p.BestaetigungsListe(), p.AktuelleZykluszeit(), p.MaxZykluszeit());
      ok = b.exec() == 1;
    }
    abgelehnt_ = !ok;
  }
  if (ok) Hintergrund([&] { ok = p.Laden(); });
  // The numbers chosen belong to the window even after a failure (the restore needs none of them).
  e.iProtokollDB = p.Einstellungen().iProtokollDB;
  e.RingSpeicherDB = p.Einstellungen().RingSpeicherDB;
  QCoreApplication::processEvents();  // the last progress lines
  if (!ok) return false;
  ZyklusgenauLaufzeitUebernehmen(p, fenster_.Modus(), ProjektOrdnerVon(d.Ordner()));
  // The window's time scale must reach at least 50 in permanent mode and 5 otherwise; below that
  // it is set to 50. Example: permanent at 20 becomes 50, dynamic at 20 stays 20.
  const double mindestens = fenster_.Modus() == ModusZyklusgenauPermanent ? 50.0 : 5.0;
  if (fenster_.Form().Skalierung() < mindestens) {
    if (core::HauptForm()) core::HauptForm()->ZeitachseSkalaZeigen(50.0);
    fenster_.Form().SkalierungAnwenden(fenster_.Form().ZeitAmLinkenRand(), 50.0);
  }
  // Only the offline mode starts its recording here; the other modes take the run-time state
  // written above.
  if (fenster_.Modus() == ModusOfflineAufzeichnung) OfflineStarten(p);
  return true;
}

// Sets the start bits and the pending-recording settings through OfflineAufzeichnungStarten, then
// shows the window's offline panel and refreshes the main form's offline display.
void TDlgZyklusGenaueAufzeichnungForm::OfflineStarten(const ZyklusgenauVorbereitung& p) {
  // The recording runs in the controller from here on.
  const std::string crv = fenster_.CrvPfad();
  const std::string prj = core::HauptForm() ? core::HauptForm()->ProjektDatei() : std::string();
  Hintergrund([&] { OfflineAufzeichnungStarten(*v_, p, crv, prj); });
  if (auto* panel = OfflinePanelVon(fenster_)) panel->OfflinePanelZeigen(true);
  if (core::HauptForm()) core::HauptForm()->OfflineAufzeichnungAnzeigeAktualisieren();
}

// Tries to read the state once, and once more after tearing down the connection, but only if a
// connection existed before the first try. Where nothing was connected, a failure is final.
// Cancellable, so an end of the program gives it up.
bool TDlgZyklusGenaueAufzeichnungForm::ZustandLesen(bool* run) {
  bool gelesen = false;
  HintergrundAbbrechbar([&] {
    const bool warVerbunden = v_->Verbunden();
    gelesen = v_->VerbindungAufbauen(true, true, 3) && v_->BetriebszustandLesen(run);
    if (gelesen || !warVerbunden) return;
    // The controller was switched off or restarted since: the connection made before is dead.
    v_->VerbindungAbbauen();
    gelesen = v_->VerbindungAufbauen(true, true, 3) && v_->BetriebszustandLesen(run);
  });
  return gelesen;
}

// False when there is no connection or its state cannot be read. Otherwise stores the state in
// run_ and, except with a quick start, updates the hints to match without touching the tick.
bool TDlgZyklusGenaueAufzeichnungForm::VerbindungPruefen() {
  bool run = false;
  if (!v_ || !ZustandLesen(&run)) return false;
  run_ = run;
  if (!schnellStart_) {
    // The state may have changed since the dialog showed it; the tick stays as the user set it.
    lAGStopHinweis->setVisible(run);
    cbImZustandRUNUebertragen->setVisible(run);
    lStopHinweis->setVisible(!run);
    lVerbindungsfehler->setVisible(false);
  }
  return true;
}

// One start attempt, from a blank state so that no reason from an earlier try leaks into this one.
// A controller in RUN without the tick is refused with 1534 before anything is prepared. A mode
// outside the range permanent to offline fails without any contact with the controller.
void TDlgZyklusGenaueAufzeichnungForm::bVorgangStartenClick() {
  LB->clear();
  abgelehnt_ = false;
  verweigert_.clear();
  lauf_.reset();
  erreichbar_ = VerbindungPruefen();
  if (erreichbar_ && run_ && !cbImZustandRUNUebertragen->isChecked()) {
    verweigert_ = core::SprachText(1534);
    core::FehlerMeldungNr(1534);
    FehlschlagZeigen();
    return;
  }
  const std::uint32_t modus = fenster_.Modus();
  const bool ok =
      modus >= ModusZyklusgenauPermanent && modus <= ModusOfflineAufzeichnung && erreichbar_ && Vorbereiten();
  if (ok) {
    // With erfolg_ at 1, done keeps the connection for the recording.
    if (erfolg_) *erfolg_ = 1;
    done(1);
    return;
  }
  if (modus == ModusOfflineAufzeichnung) {
    // A failed offline start marks the window's settings file as having no active offline
    // recording.
    platform::ProfilSchreiben("INIT", "OfflineAufzeichnungAktiv", "0", fenster_.CrvPfad());
  }
  bVorgangStarten->setEnabled(false);
  if (lauf_) {
    // Taken before the rollback, so that it tells whether this run had put anything into the
    // controller.
    const bool hatteBausteine = lauf_->HatGeladen();
    bool zurueck = false;
    Hintergrund([&] { zurueck = lauf_->Zurueckrollen(); });
    QCoreApplication::processEvents();
    // A controller that was not to be started keeps the dialog open: the list says so, and the
    // controller can be started here and the run begun again.
    if (hatteBausteine && zurueck && !lauf_->StartAbgelehnt()) schliessenNachRueckrollen_ = true;
    // Text 1503 closes the dialog with 2, even after a rollback.
    if (lauf_->Schliessen()) {
      done(2);
      return;
    }
  }
  // A quick start has no button left to close the dialog with; an end of the program closes it.
  if (schliessenNachRueckrollen_ || schnellStart_ || core::ProgrammEndeAngefordert()) {
    // Closes with 1, but erfolg_ stays 0, so the caller sees no success and done disconnects.
    done(1);
    return;
  }
  // The dialog stays: the list says why the run ended and what to do, and the run can be
  // started again (it connects anew).
  if (lauf_ && lauf_->StartAbgelehnt()) ZustandAktualisieren();
  FehlschlagZeigen();
  if (v_) {
    bVorgangStarten->setEnabled(true);
    bVorgangStarten->setToolTip(QString());
  }
}

// Adds a blank line, the heading, one reason and the retry hint to the list. The reason is taken
// in this priority order: unreachable controller, the dialog's own refusal, a No to the
// confirmation, the run's reason, a communication failure, and otherwise a failed step. Texts with
// line breaks become one list row per line.
void TDlgZyklusGenaueAufzeichnungForm::FehlschlagZeigen() {
  const auto zeilen = [this](const std::string& text) {
    for (const QString& z : Q(text).split('\n')) Zeile(z.toStdString());
  };
  Zeile("");
  zeilen(core::SprachText(kTextNichtVorbereitet));
  if (!erreichbar_) {
    zeilen(core::SprachText(kTextNichtErreichbar));
  } else if (!verweigert_.empty()) {
    zeilen(core::SprachTextF(kTextGrund, verweigert_));
  } else if (abgelehnt_) {
    zeilen(core::SprachText(kTextNichtBestaetigt));
  } else if (lauf_ && !lauf_->Grund().empty()) {
    zeilen(core::SprachTextF(kTextGrund, lauf_->Grund()));
  } else if (lauf_ && lauf_->KommunikationsFehler()) {
    zeilen(core::SprachText(kTextKeineAntwort));
  } else {
    zeilen(core::SprachText(kTextSchrittFehlgeschlagen));
  }
  // The hint names the start button by its text, with the '&' mnemonic marker removed.
  zeilen(core::SprachTextF(kTextNochmal, bVorgangStarten->text().remove('&').toStdString()));
}

// Starts a controller in STOP after question 1536 and waits 2 s before reading the state. A failed
// read counts as not running, so 1537 is shown then too. A controller already in RUN only gets
// note 1535. The shown state is refreshed either way.
void TDlgZyklusGenaueAufzeichnungForm::bAGStartClick() {
  bool run = false;
  if (!ZustandLesen(&run)) return;
  if (run) {
    core::InfoMeldungNr(1535);
  } else if (core::JaNeinFrageNr(1536) == core::kIdYes) {
    Hintergrund([&] {
      v_->AGNeustart();
      std::this_thread::sleep_for(std::chrono::milliseconds(2000));
      if (!v_->BetriebszustandLesen(&run)) run = false;
    });
    if (!run) core::InfoMeldungNr(1537);
  }
  ZustandAktualisieren();
}

// Stops a controller in RUN after question 1539 and waits 500 ms before reading the state. A
// failed read counts as still running and gives 1540. A controller already in STOP only gets note
// 1538.
void TDlgZyklusGenaueAufzeichnungForm::bAGStopClick() {
  bool run = false;
  if (!ZustandLesen(&run)) return;
  if (!run) {
    core::InfoMeldungNr(1538);
  } else if (core::JaNeinFrageNr(1539) == core::kIdYes) {
    Hintergrund([&] {
      v_->AGStop();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (!v_->BetriebszustandLesen(&run)) run = true;
    });
    if (run) core::InfoMeldungNr(1540);
  }
  ZustandAktualisieren();
}

void TDlgZyklusGenaueAufzeichnungForm::bExpertenEinstellungenClick() {
  // Edits the window's own settings object directly, so the next Vorbereiten picks the changes up.
  TDlgZyklusgenauExpertenEinstellungenForm d(this, false, fenster_.Modus(), fenster_.Form().Logik().Einstellungen());
  d.exec();
}

void TDlgZyklusGenaueAufzeichnungForm::bHilfeClick() { core::HilfeAnzeigen("DlgPrepareCyclicExact.htm"); }

// Every close passes through here. Without a success reported through erfolg_, the connection is
// torn down; with a null erfolg_, that means on every close. Only a successful run leaves it open.
void TDlgZyklusGenaueAufzeichnungForm::done(int r) {
  if ((!erfolg_ || *erfolg_ == 0) && v_ && v_->Verbunden()) {
    Hintergrund([this] { v_->VerbindungAbbauen(); });
  }
  QDialog::done(r);
}

// Undoes an earlier patch for a window on demand. The window must exist, must not be recording and
// must be preparable with false, or nothing is done. Without a backup it shows 1096, and without a
// patched OB1 it shows 1097. Otherwise it restores with the window's compress setting and reports
// 1098 or 1099. If OB1 cannot be read, no box is shown. Connections are released after every path
// that passed Vorbereiten.
void PatchRueckgaengigAusfuehren(signale::TMDI_GraphForm* form, const std::string& projektOrdner) {
  if (!form) {
    core::FehlerMeldungNr(1091);
    return;
  }
  if (form->Logik().Daten().Aufzeichnung()) {
    core::FehlerMeldungNr(1108);
    return;
  }
  FensterAufzeichnung* f = FensterAufzeichnungVon(*form);
  if (!f || !f->Vorbereiten(false)) return;
  Aufzeichnung& a = Aufzeichnung::Instanz();
  if (!IstPatchSicherungVorhanden(projektOrdner)) {
    core::InfoMeldungNr(1096);
  } else if (!a.verbindungen.empty()) {
    plc::VerbindungClass& v = *a.verbindungen.front();
    bool gelesen = false, gepatcht = false, ok = false;
    Hintergrund([&] { gelesen = IstOB1Gepatcht(&v, &gepatcht, false); });
    if (gelesen && !gepatcht) {
      core::FehlerMeldungNr(1097);
    } else if (gelesen) {
      const bool komprimieren = form->Logik().Einstellungen().bKomprimierenDurchfuehren;
      Hintergrund([&] { ok = PatchRueckgaengigMachen(v, projektOrdner, komprimieren); });
      core::InfoMeldungNr(ok ? 1098 : 1099);
    }
  }
  VerbindungenFreigeben();
}

void PatchRueckgaengigBefehl(core::THauptForm& haupt) {
  // A window that is not a curve window casts to null and ends in message 1091.
  PatchRueckgaengigAusfuehren(dynamic_cast<signale::TMDI_GraphForm*>(haupt.AktivesKurvenfenster()),
                              haupt.ProjektOrdner());
}

}  // namespace aufzeichnung
