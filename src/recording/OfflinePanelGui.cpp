/*
 * Builds the offline recording panel of a recording window and drives it: labels for the
 * controller's state and memories, a bar for the recording's progress, and actions to refresh,
 * fetch and discard, plus an automatic refresh. Every talk with the controller runs inside
 * core::ImHintergrund, and each such block ends by closing the first connection of the
 * Aufzeichnung singleton. A fetch hides the actions, feeds its own bar from the fetch thread, and
 * afterwards either puts the controller's program back and hides the panel, or returns the panel
 * to its idle state for a later fetch. voll_ and fehler_ are set by the status display and stop
 * the timer's polling.
 */
#include "OfflinePanelGui.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>

#include "Aufzeichnung.h"
#include "Einstellungen.h"
#include "FensterAufzeichnungGui.h"
#include "GraphClass.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "Kurvenfenster.h"
#include "OfflineAufzeichnung.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "Zyklusgenau.h"
#include "ZyklusgenauVorbereitung.h"

namespace aufzeichnung {

namespace {
// Language text by number, and std::string to QString.
QString T(int nr) { return QString::fromStdString(core::SprachText(nr)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Milliseconds of the steady clock, so the one-second spacing in TimerSchritt does not jump when
// the wall clock is set.
std::uint64_t JetztMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}
// The parent of the window's folder, with a trailing slash. "/p/proj/win/" has no file name, so it
// first becomes "/p/proj/win"; both forms then give "/p/proj/".
std::string ProjektOrdner(const std::string& fensterOrdner) {
  std::filesystem::path p(fensterOrdner);
  if (!p.has_filename()) p = p.parent_path();
  return p.parent_path().string() + "/";
}
}  // namespace

TOfflinePanel::TOfflinePanel(FensterAufzeichnung& fenster) : fenster_(fenster) {
  setObjectName("PanelOfflineAufzeichnung");
  setAutoFillBackground(true);
  auto* l = new QVBoxLayout(this);
  auto* titel = new QLabel(T(9280), this);
  QFont f = titel->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 4);
  titel->setFont(f);
  l->addWidget(titel);
  auto* raster = new QGridLayout;
  // Adds one row: the caption in column 0 and a value label showing "?" until the first status
  // read, in column 1.
  auto wert = [&](QLabel*& lab, const char* name, int zeile, int text) {
    raster->addWidget(new QLabel(T(text), this), zeile, 0);
    lab = new QLabel("?", this);
    lab->setObjectName(name);
    lab->setAutoFillBackground(true);
    raster->addWidget(lab, zeile, 1);
  };
  wert(lInhaltAktuellerZustand, "lInhaltAktuellerZustand", 0, 9281);
  wert(lInhaltInfoRamSpeicher, "lInhaltInfoRamSpeicher", 1, 9282);
  wert(lInhaltInfoLadeSpeicher, "lInhaltInfoLadeSpeicher", 2, 9283);
  raster->addWidget(new QLabel(T(9284), this), 3, 0);
  ProgressBarAufzeichnungsVerlauf = new QProgressBar(this);
  ProgressBarAufzeichnungsVerlauf->setObjectName("ProgressBarAufzeichnungsVerlauf");
  raster->addWidget(ProgressBarAufzeichnungsVerlauf, 3, 1);
  raster->setColumnStretch(1, 1);
  l->addLayout(raster);
  // Hidden until a status read fails after the memory read worked.
  lFehlerGetZustandOffline = new QLabel(T(9285), this);
  lFehlerGetZustandOffline->setObjectName("lFehlerGetZustandOffline");
  lFehlerGetZustandOffline->setStyleSheet("color: red");
  lFehlerGetZustandOffline->hide();
  l->addWidget(lFehlerGetZustandOffline);
  // The actions one below the other, each as wide as the widest text needs: they keep their
  // whole texts in every language in a window of any usual size.
  auto* knoepfe = new QGridLayout;
  auto knopf = [&](QPushButton*& b, const char* name, int text, int zeile) {
    b = new QPushButton(T(text), this);
    b->setObjectName(name);
    knoepfe->addWidget(b, zeile, 0);
  };
  knopf(bAnzeigeAktualisieren, "bAnzeigeAktualisieren", 9286, 0);
  knopf(bOfflineAufzeichnungAbolen, "bOfflineAufzeichnungAbolen", 9287, 1);
  knopf(bOfflineAufzeichnungVerwerfen, "bOfflineAufzeichnungVerwerfen", 9288, 2);
  cbImmerAktualisieren = new QCheckBox(T(9289), this);
  cbImmerAktualisieren->setObjectName("cbImmerAktualisieren");
  // The automatic refresh sits beside the refresh action. The stretching third column keeps both
  // columns only as wide as their content.
  knoepfe->addWidget(cbImmerAktualisieren, 0, 1);
  knoepfe->setColumnStretch(2, 1);
  l->addLayout(knoepfe);
  lBitteWarten_Daten_holen = new QLabel(this);
  lBitteWarten_Daten_holen->setObjectName("lBitteWarten_Daten_holen");
  l->addWidget(lBitteWarten_Daten_holen);
  ProgressBarOfflineDatenHolen = new QProgressBar(this);
  ProgressBarOfflineDatenHolen->setObjectName("ProgressBarOfflineDatenHolen");
  l->addWidget(ProgressBarOfflineDatenHolen);
  l->addStretch();
  connect(bAnzeigeAktualisieren, &QPushButton::clicked, this, &TOfflinePanel::OfflineAufzeichnungStatusAnzeigen);
  connect(bOfflineAufzeichnungAbolen, &QPushButton::clicked, this, &TOfflinePanel::bOfflineAufzeichnungAbolenClick);
  connect(bOfflineAufzeichnungVerwerfen, &QPushButton::clicked, this,
          &TOfflinePanel::bOfflineAufzeichnungVerwerfenClick);
  // The form gets to know its panel only once every widget exists.
  fenster_.Form().OfflinePanelSetzen(this);
}

// Record size in bytes is the record head plus the packed bit widths of the signals the recording
// holds. Those are the window's curves without the indexes in "OfflineOhneWerte", read anew from
// Kurvenfenster.crv on each call.
std::uint32_t TOfflinePanel::SatzGroesse() {
  // A record holds the signals the controller's code records.
  signale::FensterDaten& d = fenster_.Daten();
  std::vector<std::uint16_t> breiten;
  for (std::uint32_t i : AufgezeichneteSignale(d.KurvenAnzahl(), OfflineAufzeichnungLesen(fenster_.CrvPfad()).ohneWerte)) {
    breiten.push_back(signale::KennungBitBreite(d.Kurve(i)->Kennung));
  }
  return kSatzKopf + PackGroesse(breiten);
}

void TOfflinePanel::OfflinePanelZeigen(bool zeigen) {
  fenster_.Form().OfflinePanelZeigen(zeigen);
  // Hiding changes nothing else. Showing resets the widgets of a fetch to the idle state and reads
  // the status once.
  if (!zeigen) return;
  lBitteWarten_Daten_holen->hide();
  ProgressBarOfflineDatenHolen->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{bAnzeigeAktualisieren, bOfflineAufzeichnungAbolen,
                                                    bOfflineAufzeichnungVerwerfen, cbImmerAktualisieren}) {
    w->show();
    w->setEnabled(true);
  }
  ProgressBarAufzeichnungsVerlauf->setValue(0);
  OfflineAufzeichnungStatusAnzeigen();
}

// The recording's connections (made by the preparation when there are none) and the first one
// connected; false when another window records or no connection could be made.
bool TOfflinePanel::VerbindungBereit() {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  // Only one window may record at a time (9191).
  if (a.Fenster() != nullptr) {
    core::FehlerMeldungNr(9191);
    return false;
  }
  // The preparation runs only when there are no connections. The list is checked again because
  // only a non-empty list yields the front connection used below.
  if (a.verbindungen.empty() && !fenster_.Vorbereiten(false)) return false;
  if (a.verbindungen.empty()) return false;
  plc::VerbindungClass& v = *a.verbindungen.front();
  if (v.VerbindungAufbauen(true, true, 3)) return true;
  // On failure, 1161 names the connection's description, or nothing when it has no record.
  core::FehlerMeldungNr(1161, v.Satz() ? v.Satz()->beschreibung : std::string());
  return false;
}

void TOfflinePanel::OfflineAufzeichnungStatusAnzeigen() {
  const OfflineAufzeichnungsDaten o = OfflineAufzeichnungLesen(fenster_.CrvPfad());
  const auto& ringe = fenster_.Form().Logik().Einstellungen().RingSpeicherDB;
  ProgressBarAufzeichnungsVerlauf->setRange(
      0, static_cast<int>(std::min<std::uint32_t>(OfflineSaetzeGesamt(o.ringBytes, SatzGroesse(), ringe.size()), 0x7FFFFFFF)));
  if (!VerbindungBereit()) return;
  plc::VerbindungClass& v = *Aufzeichnung::Instanz().verbindungen.front();
  std::uint32_t arbeitFrei = 0, ladeFrei = 0, arbeitGesamt = 0, ladeGesamt = 0, anzahl = 0;
  bool speicher = false, status = false, laeuft = false, gestoppt = false, voll = false;
  // The lambda writes the locals by reference, and they are read once the call has returned. The
  // status is only read when the memory read worked, and the connection is closed either way.
  core::ImHintergrund(
      [&] {
        speicher = v.SpeicherAngabenLesen(&arbeitFrei, &ladeFrei, &arbeitGesamt, &ladeGesamt);
        if (speicher) status = ZyklusgenauStatusLesen(v, o.varsDb, &laeuft, &anzahl, &gestoppt, &voll);
        v.VerbindungAbbauen();
      },
      core::HintergrundArt::Vollenden);
  // A failed status read on a working connection counts as an error: fehler_ stops the automatic
  // polling until a later read succeeds.
  if (speicher && !status) {
    fehler_ = true;
    lFehlerGetZustandOffline->show();
  }
  if (status) {
    fehler_ = false;
    lFehlerGetZustandOffline->hide();
    QPalette p = lInhaltAktuellerZustand->palette();
    // Button colour by default, red while running. Green for a full memory is set last, so it wins
    // over red.
    p.setColor(QPalette::Window, palette().color(QPalette::Button));
    if (laeuft) p.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    if (voll) p.setColor(QPalette::Window, QColor(0x00, 0x80, 0x00));
    lInhaltAktuellerZustand->setPalette(p);
    lInhaltAktuellerZustand->setText(Q(OfflineZustandsText(laeuft, voll, gestoppt)));
    ProgressBarAufzeichnungsVerlauf->setValue(
        static_cast<int>(std::min<std::uint32_t>(anzahl, static_cast<std::uint32_t>(ProgressBarAufzeichnungsVerlauf->maximum()))));
    // voll_ changes only on a successful read, so a later failed read keeps the full state shown
    // below.
    voll_ = voll;
  }
  if (speicher && status) {
    lInhaltInfoRamSpeicher->setText(Q(core::SprachTextF(1908, arbeitGesamt / 1024.0, arbeitFrei / 1024.0)));
    lInhaltInfoLadeSpeicher->setText(Q(core::SprachTextF(1908, ladeGesamt / 1024.0, ladeFrei / 1024.0)));
  }
  if (voll_) {
    QFont f = bOfflineAufzeichnungAbolen->font();
    f.setBold(true);
    bOfflineAufzeichnungAbolen->setFont(f);
    ProgressBarAufzeichnungsVerlauf->setValue(ProgressBarAufzeichnungsVerlauf->maximum());
  }
}

// Polls at most once per second, and only while the panel is visible, the form is active and the
// box is checked and enabled. It stops once the memory is full or an error was shown.
void TOfflinePanel::TimerSchritt() {
  if (!isVisible() || !cbImmerAktualisieren->isChecked() || !cbImmerAktualisieren->isEnabled() || voll_ || fehler_) {
    return;
  }
  if (!fenster_.Form().isActiveWindow()) return;
  const std::uint64_t jetzt = JetztMs();
  if (jetzt - letzteAbfrage_ <= 1000) return;
  letzteAbfrage_ = jetzt;
  OfflineAufzeichnungStatusAnzeigen();
}

void TOfflinePanel::bOfflineAufzeichnungAbolenClick() {
  // A disabled box also stops TimerSchritt while the fetch prepares and runs. Each early return
  // enables it again, and OfflinePanelZeigen does so after the fetch.
  cbImmerAktualisieren->setEnabled(false);
  if (!VerbindungBereit()) {
    cbImmerAktualisieren->setEnabled(true);
    return;
  }
  Aufzeichnung& a = Aufzeichnung::Instanz();
  plc::VerbindungClass& v = *a.verbindungen.front();
  const OfflineAufzeichnungsDaten o = OfflineAufzeichnungLesen(fenster_.CrvPfad());
  auto& e = fenster_.Form().Logik().Einstellungen();
  OfflineAbholAuftrag auftrag;
  auftrag.verbindung = &v;
  auftrag.fenster = &fenster_;
  // The ring blocks as the start stored them with the marks; else as the window keeps them.
  auftrag.ringDbs = o.ringDbs;
  if (auftrag.ringDbs.empty()) {
    // Only numbers from 1 to 0xFFFF can name a data block.
    for (std::uint32_t db : e.RingSpeicherDB) {
      if (db > 0 && db <= 0xFFFF) auftrag.ringDbs.push_back(static_cast<std::uint16_t>(db));
    }
  }
  auftrag.ringBytes = o.ringBytes;
  if (auftrag.ringDbs.empty() || auftrag.ringBytes == 0) {
    // VerbindungBereit left the connection open, so it is closed before the report 9192.
    core::ImHintergrund([&] { v.VerbindungAbbauen(); }, core::HintergrundArt::Vollenden);
    core::FehlerMeldungNr(9192);
    cbImmerAktualisieren->setEnabled(true);
    return;
  }
  // The ring reader reads as the offline recording wrote.
  fenster_.ModusSetzen(ModusOfflineAufzeichnung);
  lInhaltAktuellerZustand->setText(T(1903));
  lBitteWarten_Daten_holen->setText(T(1343));
  lBitteWarten_Daten_holen->show();
  for (QWidget* w : std::initializer_list<QWidget*>{bAnzeigeAktualisieren, bOfflineAufzeichnungAbolen,
                                                    bOfflineAufzeichnungVerwerfen, cbImmerAktualisieren,
                                                    lFehlerGetZustandOffline}) {
    w->hide();
  }
  const std::uint32_t satz = SatzGroesse();
  // Reads per ring are records per ring divided by records per read, with at least 1 record per
  // read for records larger than one read. Example: 65536 ring bytes, 64-byte records and 1024
  // bytes per read give 1024 records / 16 = 64 reads per ring.
  const std::uint32_t lesungen = satz == 0 ? 0 : o.ringBytes / satz / std::max<std::uint32_t>(1, kRingLeseBytes / satz);
  ProgressBarOfflineDatenHolen->setRange(0, static_cast<int>(std::min<std::size_t>(lesungen * auftrag.ringDbs.size(), 0x7FFFFFFF)));
  ProgressBarOfflineDatenHolen->setValue(0);
  ProgressBarOfflineDatenHolen->show();
  // fortschritt is called on the fetch thread, so each value is queued to the bar's thread. The
  // QPointer skips values that arrive after the bar is gone.
  QPointer<QProgressBar> balken = ProgressBarOfflineDatenHolen;
  auftrag.fortschritt = [balken](std::uint32_t n) {
    QMetaObject::invokeMethod(
        balken, [balken, n] { if (balken) balken->setValue(std::min(static_cast<int>(n), balken->maximum())); },
        Qt::QueuedConnection);
  };
  // The fetch gives up between two reads when the program is asked to end; what it read is
  // stored with its places by then.
  OfflineAbholung ergebnis;
  core::ImHintergrund([&] { ergebnis = OfflineDatenAbholen(auftrag); }, core::HintergrundArt::Abbrechbar);
  // The bar is reset before the outcome is handled.
  ProgressBarOfflineDatenHolen->setValue(0);
  const std::string crv = fenster_.CrvPfad();
  // An end request skips the restore even after a complete fetch; the marks then stay for the next
  // start.
  if (ergebnis.ergebnis == OfflineAbholErgebnis::Vollstaendig && !core::ProgrammEndeAngefordert()) {
    // The offline recording is over: the controller's own program back, without a question, and
    // the marks cleared with it before the report.
    const std::string projekt = ProjektOrdner(fenster_.Daten().Ordner());
    const bool komprimieren = e.bKomprimierenDurchfuehren;
    OfflineRueckbau r;
    core::ImHintergrund(
        [&] {
          // false: when the program cannot be put back, the marks stay with it.
          r = OfflineProgrammZurueck(v, projekt, komprimieren, crv, false);
          v.VerbindungAbbauen();
        },
        core::HintergrundArt::Vollenden);
    if (r.zurueck) {
      // The panel hides and the main form refreshes its offline display. 1180 is shown only when
      // the program was put back by this call.
      Beendet();
      fenster_.Form().FlaechenNeuZeichnen();
      if (r.wiederhergestellt) core::InfoMeldungNr(1180);
      return;
    }
    // The controller still runs the recording's program: the marks stay, so does the panel.
    OfflinePanelZeigen(true);
    return;
  }
  // Cut short: the program and the marks stay, the next fetch goes on where this one stopped -
  // unless a block could not be read because the controller no longer holds the recording: then
  // the marks go with it, before any box.
  bool ohneAufzeichnung = false;
  core::ImHintergrund(
      [&] {
        // Only a fetch stopped at an unreadable block asks whether the controller still holds the
        // recording. The connection is closed in every case.
        if (ergebnis.ergebnis == OfflineAbholErgebnis::Unterbrochen && !core::ProgrammEndeAngefordert()) {
          ohneAufzeichnung = OfflineMarkenOhneAufzeichnungLoeschen(v, crv);
        }
        v.VerbindungAbbauen();
      },
      core::HintergrundArt::Vollenden);
  if (ohneAufzeichnung) {
    Beendet();
    fenster_.Form().FlaechenNeuZeichnen();
    // 9012 names the ring block the fetch stopped at.
    if (!core::ProgrammEndeAngefordert()) core::InfoMeldungNr(9012, static_cast<int>(ergebnis.db));
    return;
  }
  // While the program ends, no box is shown and the panel stays as it is.
  if (core::ProgrammEndeAngefordert()) return;
  if (ergebnis.ergebnis == OfflineAbholErgebnis::Unterbrochen) core::FehlerMeldungNr(9190, static_cast<int>(ergebnis.db));
  if (ergebnis.ergebnis == OfflineAbholErgebnis::NichtGespeichert) {
    core::FehlerMeldungNr(9011, static_cast<int>(ergebnis.db));
  }
  // The actions come back, and the status is read again.
  OfflinePanelZeigen(true);
}

void TOfflinePanel::bOfflineAufzeichnungVerwerfenClick() {
  if (core::JaNeinFrageNr(9310) != core::kIdYes) return;
  // Unchecking stops the automatic polling for the time after the discard.
  cbImmerAktualisieren->setChecked(false);
  // The recording goes: its program and its blocks out of the controller, its own program back,
  // and the marks cleared in the same step.
  Aufzeichnung& a = Aufzeichnung::Instanz();
  const std::string crv = fenster_.CrvPfad();
  OfflineRueckbau r;
  // The same conditions as VerbindungBereit but without its reports. The connection is opened
  // inside the worker, and when it fails r stays at its defaults.
  if (a.Fenster() == nullptr && (!a.verbindungen.empty() || fenster_.Vorbereiten(false)) && !a.verbindungen.empty()) {
    plc::VerbindungClass& v = *a.verbindungen.front();
    const std::string projekt = ProjektOrdner(fenster_.Daten().Ordner());
    const bool komprimieren = fenster_.Form().Logik().Einstellungen().bKomprimierenDurchfuehren;
    core::ImHintergrund(
        [&] {
          if (v.VerbindungAufbauen(true, true, 3)) {
            // true: the marks go even when the program cannot be put back.
            r = OfflineProgrammZurueck(v, projekt, komprimieren, crv, true);
            v.VerbindungAbbauen();
          }
        },
        core::HintergrundArt::Vollenden);
  }
  // When the controller was not reached or not put back, the marks are cleared here, so a
  // confirmed discard ends with no pending recording either way.
  if (!r.zurueck) OfflineMarkenLoeschen(crv);
  Beendet();
  if (r.wiederhergestellt) core::InfoMeldungNr(1180);
}

void TOfflinePanel::Beendet() {
  fenster_.Form().OfflinePanelZeigen(false);
  // The main form may not exist, for instance while the program ends.
  if (core::HauptForm()) core::HauptForm()->OfflineAufzeichnungAnzeigeAktualisieren();
}

// The panel is found as a child of the window's form; null when the form has none.
TOfflinePanel* OfflinePanelVon(FensterAufzeichnung& fenster) { return fenster.Form().findChild<TOfflinePanel*>(); }

}  // namespace aufzeichnung
