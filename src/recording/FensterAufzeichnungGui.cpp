#include "FensterAufzeichnungGui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "AufnahmeStartenGui.h"
#include "Aufzeichnung.h"
#include "AufzeichnungsInfo.h"
#include "AufzeichnungsInfoDlg.h"
#include "GraphClass.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "HintergrundArbeit.h"
#include "KleineDialogeDlg.h"
#include "KomuThread.h"
#include "KurvenVerwaltenDlg.h"
#include "MeldungenDlg.h"
#include "Oberflaeche.h"
#include "OfflineAufzeichnung.h"
#include "OfflinePanelGui.h"
#include "Pfade.h"
#include "Protokoll.h"

namespace aufzeichnung {

namespace {

// A posted window message; it carries its own copy of the message.
const QEvent::Type kNachrichtTyp = static_cast<QEvent::Type>(QEvent::registerEventType());

class NachrichtEreignis : public QEvent {
 public:
  explicit NachrichtEreignis(FensterNachricht n) : QEvent(kNachrichtTyp), nachricht(std::move(n)) {}
  FensterNachricht nachricht;
};

StartDialogFunktion& StartDialog() {
  static StartDialogFunktion f;
  return f;
}
RolloverFunktion& Rollover() {
  static RolloverFunktion f;
  return f;
}
VerwaltenFunktion& Verwalten() {
  static VerwaltenFunktion f;
  return f;
}

// Rows added to the lists directly (start and stop) reach dialogs that exist.
void DialogeAktualisieren(QPointer<TDlgMeldungenForm> (&dialoge)[3]) {
  for (auto& d : dialoge) {
    if (d) d->Aktualisieren();
  }
}

// The progress window of the stop has this many steps.
constexpr int kStoppSchritte = 10;
constexpr int kNachrichtNochmalMs = 100;
constexpr int kFeldAbfrageMs = 50;  // how often the GUI thread redraws a communication field asked for  // a held-back command is looked at again after this

}  // namespace

void StartDialogSetzen(StartDialogFunktion f) { StartDialog() = std::move(f); }
void RolloverSetzen(RolloverFunktion f) { Rollover() = std::move(f); }
void VerwaltenSetzen(VerwaltenFunktion f) { Verwalten() = std::move(f); }

void FensterAufzeichnungAnbinden() {
  VerwaltenSetzen([](FensterAufzeichnung& f) { KurvenVerwaltenZeigen(&f.Form(), f.Form()); });
  signale::KurvenfensterErweiterungSetzen(
      [](signale::TMDI_GraphForm& form) { return std::make_unique<FensterAufzeichnung>(form); });
  // The start command opens the start-recording dialog; command 6 rolls a continuous recording over.
  AufnahmeStartenAnbinden();
}

FensterAufzeichnung* FensterAufzeichnungVon(signale::TMDI_GraphForm& form) {
  return dynamic_cast<FensterAufzeichnung*>(form.Erweiterung());
}

FensterAufzeichnung::FensterAufzeichnung(signale::TMDI_GraphForm& form)
    : form_(form), meldungen_(form.Logik().Ordner()) {
  setObjectName("FensterAufzeichnung");
  form.installEventFilter(this);
  modus_.store(form.Logik().Einstellungen().LastRecordingType <= ModusOfflineAufzeichnung
                   ? form.Logik().Einstellungen().LastRecordingType
                   : ModusAbtastgenau);
  new TOfflinePanel(*this);
  // The sampling thread asks for a redraw of the communication field every step and only sets a
  // flag: posting an event would take the GUI thread's event-queue lock, and a GUI thread put off
  // behind other processes while holding it stalls the sampling thread for milliseconds. The
  // GUI thread looks at the flag a few times a second.
  auto* feld = new QTimer(this);
  feld->setInterval(kFeldAbfrageMs);
  connect(feld, &QTimer::timeout, this, [this] {
    if (feldAnstehend_.exchange(false, std::memory_order_acq_rel)) form_.FensterBefehl(BefehlKommunikationsFeld, 0);
  });
  feld->start();
}

void FensterAufzeichnung::FensterGeladen() {
  // A window whose offline recording waits to be fetched opens with its panel, which reads the
  // controller's state through the window's signals: only once they are loaded, and once the
  // window is up.
  if (!OfflineAufzeichnungLesen(CrvPfad()).aktiv) return;
  TOfflinePanel* panel = OfflinePanelVon(*this);
  if (!panel) return;
  QTimer::singleShot(0, panel, [panel] { panel->OfflinePanelZeigen(true); });
}

FensterAufzeichnung::~FensterAufzeichnung() {
  // A window never closes while it records; should it go anyway, the recording must not keep a
  // pointer to it.
  if (Aufzeichnung::Instanz().Fenster() == this) AufzeichnungStoppen();
  if (auto* h = core::HauptForm(); h && h->aufzeichnungsFenster == &form_) h->aufzeichnungsFenster = nullptr;
  // The dialogs show this object's lists: they go with it.
  for (auto& d : dialoge_) delete d.data();
  delete info_.data();
}

bool FensterAufzeichnung::eventFilter(QObject* objekt, QEvent* e) {
  if (objekt == &form_ && e->type() == QEvent::LanguageChange) {
    for (auto& d : dialoge_) {
      if (d) d->TexteSetzen();
    }
  }
  return QObject::eventFilter(objekt, e);
}

// ---- AufzeichnungsFenster ------------------------------------------------------------------------

signale::FensterDaten& FensterAufzeichnung::Daten() { return form_.Logik().Daten(); }
std::string FensterAufzeichnung::CrvPfad() const { return form_.CrvPfad(); }
std::string FensterAufzeichnung::Name() const { return form_.Name(); }
std::uint32_t FensterAufzeichnung::AbtastIntervallMs() const {
  return form_.Logik().Einstellungen().Interval;
}
bool FensterAufzeichnung::LifeByteAktiv() const { return form_.Logik().Einstellungen().LifeByteAktiv; }
std::int32_t FensterAufzeichnung::LifeByte() const { return form_.Logik().Einstellungen().LifeByte; }
bool FensterAufzeichnung::SnapShotAktiv() const { return form_.Logik().Einstellungen().ActivateSnapShot; }

void FensterAufzeichnung::SnapShotGespeichert(const std::string& datei) {
  QMetaObject::invokeMethod(
      this,
      [this, datei] {
        std::uint32_t t = 0;
        if (!form_.Logik().SnapShotZeitAusDateiname(datei, t)) return;
        t -= static_cast<std::uint32_t>(signale::BeschriftungsOffset(form_.CrvPfad()));
        if (form_.Plattform()) form_.Plattform()->SnapShotMarkeHinzufuegen(t, datei);
      },
      Qt::QueuedConnection);
}

void FensterAufzeichnung::NachrichtPosten(FensterNachricht n) {
  // At a 1 ms interval the redraw of the communication field is asked for a thousand times a
  // second: it only sets the flag that the GUI thread's timer looks at, and never takes the event
  // queue's lock, which the GUI thread holds at times.
  if (n.nummer == WM_KURVENFENSTER_BEFEHL && n.wParam == BefehlKommunikationsFeld) {
    feldAnstehend_.store(true, std::memory_order_release);
    return;
  }
  QCoreApplication::postEvent(this, new NachrichtEreignis(std::move(n)));
}

bool FensterAufzeichnung::event(QEvent* e) {
  if (e->type() == kNachrichtTyp) {
    NachrichtVerarbeiten(static_cast<NachrichtEreignis*>(e)->nachricht);
    return true;
  }
  return QObject::event(e);
}

void FensterAufzeichnung::NachrichtVerarbeiten(const FensterNachricht& n) {
  switch (n.nummer) {
    case WM_KURVENFENSTER_BEFEHL:
      if (n.wParam == BefehlDauerAufzeichnung) {
        // The roll-over stops and starts recordings: while the GUI thread waits on background work
        // the command waits too and is looked at again shortly.
        if (core::HintergrundTiefe() > 0) {
          QTimer::singleShot(kNachrichtNochmalMs, this, [this, n] { NachrichtVerarbeiten(n); });
          return;
        }
        if (Rollover()) Rollover()(*this);
      } else {
        form_.FensterBefehl(static_cast<int>(n.wParam), n.lParam);
      }
      return;
    case WM_MESSPUNKT_ANZEIGEN:
      form_.MesspunktAnzeigen(n.wParam, n.lParam);
      return;
    case WM_ANWENDERMELDUNG:
    case WM_SYSTEMMELDUNG:
    case WM_TRIGGERMELDUNG: {
      const char art = n.nummer == WM_ANWENDERMELDUNG ? 'u' : n.nummer == WM_SYSTEMMELDUNG ? 's' : 't';
      TDlgMeldungenForm* dlg = MeldungsDialog(art);
      if (n.mitZeit) {
        dlg->MeldungMitMsHinzufuegen(n.sekunden, n.millisekunden, n.text);
      } else {
        dlg->MeldungHinzufuegen(static_cast<int>(n.wParam), n.text);
      }
      return;
    }
    default:
      return;
  }
}

void FensterAufzeichnung::SystemMeldungPosten(int prioritaet, const std::string& text) {
  NachrichtPosten(FensterNachricht{WM_SYSTEMMELDUNG, prioritaet, 0, text});
}

void FensterAufzeichnung::KurveninhaltLoeschen() { form_.Logik().KurveninhaltLoeschen(false); }

void FensterAufzeichnung::EinstellungenSpeichernMit(platform::ProfilStapel vorweg) {
  // The description files are synced away from the GUI thread, which keeps drawing meanwhile.
  form_.EinstellungenSpeichernOderMelden(true, std::move(vorweg));
}

void FensterAufzeichnung::StoppEinstellungenSpeichern(platform::ProfilStapel vorweg) {
  form_.EinstellungenSpeichernOderMelden(true, std::move(vorweg), true);
}

void FensterAufzeichnung::AufzeichnungGestartet() {
  if (auto* h = core::HauptForm()) h->aufzeichnungsFenster = &form_;
  form_.AufzeichnungsZustandZeigen(true);
  // The information window shows until values are stored (then the timer hides it); the main
  // window can show it again while the recording runs.
  // Only the timer hides it: the communication thread may have stored values before the window
  // was even shown.
  if (!info_) info_ = new TDlgAufzeichnungsStatus(&form_);
  infoVerbergen_ = true;
  InfoAktualisieren(false);
  info_->show();
  info_->raise();
  if (auto* h = core::HauptForm()) {
    QPointer<TDlgAufzeichnungsStatus> info = info_;
    h->aufnahmeStatusFensterZeigen = [info] {
      if (!info) return false;
      info->show();
      info->raise();
      return true;
    };
  }
  DialogeAktualisieren(dialoge_);
  form_.AnzeigeAktualisieren();
}

void FensterAufzeichnung::AufzeichnungBeendet() {
  if (auto* h = core::HauptForm(); h && h->aufzeichnungsFenster == &form_) h->aufzeichnungsFenster = nullptr;
  form_.AufzeichnungsZustandZeigen(false);
  if (auto* h = core::HauptForm()) h->aufnahmeStatusFensterZeigen = nullptr;
  delete info_.data();
  DialogeAktualisieren(dialoge_);
}

void FensterAufzeichnung::StoppFortschritt(const std::string& text, bool letzterSchritt) {
  if (!fortschritt_) {
    fortschritt_ = std::make_unique<core::TDlgFortschrittForm>(&form_, text, 0, kStoppSchritte);
    fortschritt_->show();
    fortschrittSchritt_ = 0;
  }
  fortschritt_->FortschrittSetzen(std::min(++fortschrittSchritt_, kStoppSchritte), text.c_str());
  if (auto* h = core::HauptForm()) h->StatusFeldTextSetzen(h->feldMeldung, text);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (letzterSchritt) fortschritt_.reset();
}

void FensterAufzeichnung::AbfragePeriodeSetzen(std::uint32_t ms) {
  if (auto* h = core::HauptForm()) {
    h->StatusFeldTextSetzen(h->feldIntervall, ms == 0 ? std::string("-") : std::to_string(ms) + " ms");
  }
}

// ---- The window's commands -----------------------------------------------------------------------

void FensterAufzeichnung::AufzeichnungStartenOderStoppen() {
  core::THauptForm* h = core::HauptForm();
  const bool ruhig = h && h->unbeaufsichtigt;
  if ((h && h->aufzeichnungsFenster) || Daten().Aufzeichnung()) {
    // A recording runs (here or in another window): the question, then the stop of this window.
    signale::KurvenfensterLogik& logik = form_.Logik();
    const bool beobachten = logik.Beobachten();
    bool ja = true;
    if (!ruhig) {
      if (beobachten) logik.SignalBeobachtenUmschalten();
      ja = core::JaNeinFrageNr(1154) == core::kIdYes;
      if (!ja && beobachten && !logik.Beobachten()) logik.SignalBeobachtenUmschalten();
    }
    if (ja) AufzeichnungStoppen();
    return;
  }
  if (Daten().KurvenAnzahl() == 0) {
    core::FehlerMeldungNr(1155);
    return;
  }
  // An offline recording that waits to be fetched is fetched or discarded first: a new
  // recording would overwrite it.
  if (form_.OfflinePanelSichtbar() || OfflineAufzeichnungLesen(CrvPfad()).aktiv) {
    core::FehlerMeldungNr(1901);
    return;
  }
  if (StartDialog()) StartDialog()(*this);
}

void FensterAufzeichnung::AufzeichnungStoppen() {
  if (!Daten().Aufzeichnung()) return;
  aufzeichnung::AufzeichnungStoppen(*this);
}

void FensterAufzeichnung::KurvenVerwalten() {
  if (Verwalten()) Verwalten()(*this);
}

void FensterAufzeichnung::SnapShotAuswerten(const std::string& datei) { KurvenVerwaltenZeigen(&Form(), Form(), datei); }

TDlgMeldungenForm* FensterAufzeichnung::MeldungsDialog(char art) {
  const int i = art == 's' ? 0 : art == 'u' ? 1 : 2;
  if (dialoge_[i]) return dialoge_[i];
  Meldungsliste& liste = i == 0 ? meldungen_.system : i == 1 ? meldungen_.anwender : meldungen_.trigger;
  MeldungenKontext k;
  k.fensterName = form_.Name();
  k.ordner = form_.Logik().Ordner();
  k.ersterMesspunkt = [this](std::uint32_t& sekunden, std::uint16_t& ms) {
    signale::FensterDaten& d = Daten();
    auto l = d.Sperren();
    const signale::GraphClass* erste = d.ErsteKurve();
    if (!erste || (erste->AnzeigeAnzahl() == 0 && erste->DateiSatzAnzahl() == 0)) return false;
    sekunden = erste->StartSekunden();
    ms = static_cast<std::uint16_t>(erste->StartMs());
    return true;
  };
  k.neuesterLink = [this] {
    signale::FensterDaten& d = Daten();
    auto l = d.Sperren();
    const signale::GraphClass* erste = d.ErsteKurve();
    return erste ? erste->LetzteRelZeit() : 0u;
  };
  k.geheZu = [this](std::uint32_t relMs) { form_.ZeitpunktZeigen(relMs); };
  k.aufzeichnungBeobachtet = [] {
    auto* f = dynamic_cast<FensterAufzeichnung*>(Aufzeichnung::Instanz().Fenster());
    return f && f->Daten().Aufzeichnung() && f->Form().Logik().Beobachten();
  };
  k.neueZeigenGeaendert = [this](bool an) { form_.Logik().Einstellungen().NeueMeldungenZeigen = an; };
  k.abschnitt = Haupt().abschnitt;
  dialoge_[i] = new TDlgMeldungenForm(&form_, form_.Logik().Einstellungen().NeueMeldungenZeigen, liste, std::move(k));
  if (schliesst_) dialoge_[i]->AnzeigenUnterdruecken(true);
  return dialoge_[i];
}

void FensterAufzeichnung::MeldungenAnzeigen(char art) {
  TDlgMeldungenForm* d = MeldungsDialog(art);
  d->Aktualisieren();
  d->show();
  d->raise();
}

TDlgAufzeichnungsStatus* FensterAufzeichnung::InfoFenster() const { return info_.data(); }

void FensterAufzeichnung::InfoAktualisieren(bool verbergen) {
  if (!info_) return;
  const Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsInfoStand stand;
  stand.trigger = a.trigger;
  stand.modus = Modus();
  stand.triggerAn = a.laufzeit.triggerAktiv.load();
  stand.jetzt = InfoUhrzeitJetzt();
  info_->Aktualisieren(stand, verbergen ? &infoVerbergen_ : nullptr);
}

void FensterAufzeichnung::TimerSchritt() {
  // The offline panel's poll and the stop talk to the controllers and close connections: while the
  // GUI thread waits on background work they hold off, and a later tick does them (a stop request
  // stays set until it is served).
  const bool wartet = core::HintergrundTiefe() > 0;
  if (form_.OfflinePanelSichtbar() && !wartet) {
    if (auto* p = OfflinePanelVon(*this)) p->TimerSchritt();
  }
  if (Aufzeichnung::Instanz().Fenster() == this) {
    InfoAktualisieren();
    form_.UeberlaufAnzeigen(Aufzeichnung::Instanz().laufzeit.ueberlaeufe.load());
  }
  if (AufzeichnungsTimerSchritt(*this, timerZustand_, platform::TickMs()) && Daten().Aufzeichnung() && !wartet) {
    form_.AufzeichnungStoppen();
  }
}

void FensterAufzeichnung::FensterSchliesst() {
  schliesst_ = true;
  for (auto& d : dialoge_) {
    if (d) {
      d->AnzeigenUnterdruecken(true);
      d->hide();
    }
  }
  meldungen_.AlleSpeichern();
}

// ---- Start ---------------------------------------------------------------------------------------

void FensterAufzeichnung::ModusSetzen(std::uint32_t modus) {
  modus_.store(modus <= ModusOfflineAufzeichnung ? modus : ModusAbtastgenau);
}

bool FensterAufzeichnung::Vorbereiten(bool stoppzeitPruefen, const std::vector<std::uint32_t>& nichtLesen) {
  form_.UeberlaufAnzeigen(0);
  if (const auto quelle = VorzuziehendeKurve(Daten().KurvenAnzahl(), nichtLesen);
      quelle && KurveVorziehen(*quelle)) {
    return AufzeichnungVorbereiten(*this, stoppzeitPruefen, NachVorziehen(nichtLesen, *quelle));
  }
  return AufzeichnungVorbereiten(*this, stoppzeitPruefen, nichtLesen);
}

bool FensterAufzeichnung::KurveVorziehen(std::uint32_t quelle) {
  signale::KurvenfensterLogik& logik = form_.Logik();
  signale::FensterDaten& d = logik.Daten();
  // Background signals move with their signals only when each signal has one (the logic
  // refuses with a box otherwise, which an unattended start must not show).
  const std::uint32_t hg = d.HintergrundAnzahl();
  if (hg > 0 && hg != d.KurvenAnzahl()) return false;
  signale::TGraphPlattformWin* plattform = form_.Plattform();
  if (plattform) plattform->BeschriftungsPositionenSpeichern();
  if (!logik.KurveVerschieben(0, quelle)) return false;
  if (plattform) plattform->BeschriftungsPositionenWiederherstellen();
  form_.FlaechenNeuZeichnen();
  // The value files follow the new order from now on: the order file says so before any sample
  // is stored, so that loading the window again finds the leading signal first. The file is
  // written beside the GUI thread; a failed write is told.
  const std::string crv = CrvPfad();
  std::vector<std::string> namen;
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) namen.push_back(signale::KurvenBasisName(*d.Kurve(i)));
  core::ImHintergrund(
      [&] { core::SpeichernOderMelden(crv, [&] { return signale::ReihenfolgeSchreiben(crv, namen); }); },
      core::HintergrundArt::Vollenden);
  core::FehlerProtokoll(
      "Signal " + namen.front() +
          " moved to the window's first place: it leads the recording in the stead of a signal "
          "the read cycle leaves out.",
      Name().c_str());
  return true;
}

bool FensterAufzeichnung::Starten() {
  TKomuThread* thread = Aufzeichnung::Instanz().Thread();
  if (!thread) {
    VerbindungenFreigeben();
    return false;
  }
  AufzeichnungStarten(*this, *thread);
  return true;
}

}  // namespace aufzeichnung
