#include "KomuModem.h"

#include <chrono>

#include "AufzeichnungsFenster.h"
#include "Oberflaeche.h"
#include "Protokoll.h"
#include "Seriell.h"
#include "Sprachen.h"

namespace aufzeichnung {

namespace {

std::atomic<TKomuModem*> g_modem{nullptr};

constexpr std::uint32_t kLeerlaufMs = 1000;  // the idle thread looks for work at least this often
constexpr std::uint32_t kPauseSchrittMs = 100;

void SystemMeldungPosten(AufzeichnungsFenster* f, int textNr) {
  if (f) f->NachrichtPosten(FensterNachricht{WM_SYSTEMMELDUNG, 1, 0, core::SprachText(textNr)});
}

}  // namespace

// ---- Queue -------------------------------------------------------------------------------------

bool SmsWarteschlange::Einreihen(AufzeichnungsFenster* f, int typ, const std::string& ereignisText) {
  std::string nummer, nachricht;
  int textNr = 0;
  SmsAuftrag a;
  {
    std::lock_guard<std::mutex> l(sperre_);
    if (eingereiht_ + 1 >= kSmsWarteschlangePlaetze) {
      textNr = 1571;
    } else if (!SMSAuftragAuswerten(ereignisText, nummer, nachricht) || nummer.size() > kSmsNummerMax) {
      textNr = 1572;
    } else {
      a.typ = typ;
      a.nummer = std::move(nummer);
      a.nachricht = std::move(nachricht);
      a.fenster = f ? f->CrvPfad() : std::string{};
      a.laufendeNummer = ++eingereiht_;
      eintraege_.push_back(std::move(a));
    }
  }
  if (textNr != 0) {
    SystemMeldungPosten(f, textNr);
    return false;
  }
  wecker_.notify_all();
  return true;
}

void SmsWarteschlange::Zuruecksetzen() {
  {
    std::lock_guard<std::mutex> l(sperre_);
    eingereiht_ = 0;
    fehlschlaege_ = 0;
    pauseTick_ = 0;
  }
  wecker_.notify_all();
}

std::optional<SmsAuftrag> SmsWarteschlange::Vorderster() {
  std::lock_guard<std::mutex> l(sperre_);
  if (eintraege_.empty()) return std::nullopt;
  return eintraege_.front();
}

void SmsWarteschlange::VordersterErledigt() {
  std::lock_guard<std::mutex> l(sperre_);
  if (!eintraege_.empty()) eintraege_.pop_front();
}

std::deque<SmsAuftrag> SmsWarteschlange::AlleEntnehmen() {
  std::lock_guard<std::mutex> l(sperre_);
  std::deque<SmsAuftrag> r;
  r.swap(eintraege_);
  return r;
}

std::size_t SmsWarteschlange::Wartend() {
  std::lock_guard<std::mutex> l(sperre_);
  return eintraege_.size();
}

int SmsWarteschlange::Fehlschlaege() {
  std::lock_guard<std::mutex> l(sperre_);
  return fehlschlaege_;
}

void SmsWarteschlange::FehlschlagZaehlen(std::uint32_t jetzt) {
  std::lock_guard<std::mutex> l(sperre_);
  ++fehlschlaege_;
  pauseTick_ = jetzt == 0 ? 1 : jetzt;
}

void SmsWarteschlange::ErfolgZaehlen() {
  std::lock_guard<std::mutex> l(sperre_);
  fehlschlaege_ = 0;
}

std::uint32_t SmsWarteschlange::PauseTick() {
  std::lock_guard<std::mutex> l(sperre_);
  return pauseTick_;
}

void SmsWarteschlange::PauseBeenden() {
  std::lock_guard<std::mutex> l(sperre_);
  pauseTick_ = 0;
}

void SmsWarteschlange::Warten(std::uint32_t ms, const std::function<bool()>& aufgeweckt) {
  std::unique_lock<std::mutex> l(sperre_);
  wecker_.wait_for(l, std::chrono::milliseconds(ms), [&] { return !eintraege_.empty() || aufgeweckt(); });
}

void SmsWarteschlange::Wecken() {
  { std::lock_guard<std::mutex> l(sperre_); }
  wecker_.notify_all();
}

SmsWarteschlange& SMSWarteschlange() {
  static SmsWarteschlange s;
  return s;
}

ModemSchnittstelle& ModemPort() {
  static ModemSchnittstelle p;
  return p;
}

void ModemSetzen(TKomuModem* modem) { g_modem.store(modem); }
TKomuModem* Modem() { return g_modem.load(); }

// ---- Boxes of the dialogue -----------------------------------------------------------------------

void ModemHinweisZeigen(int textNr, bool ruhig) {
  // Only the GUI thread comes here, so a plain flag knows whether a box is open; a box's nested
  // event loop may deliver the next hint while it is.
  static bool offen = false;
  if (ruhig || offen) {
    core::FehlerProtokoll(core::SprachText(textNr));
    return;
  }
  offen = true;
  core::InfoMeldungNr(textNr);
  offen = false;
}

// ---- Thread ------------------------------------------------------------------------------------

TKomuModem::TKomuModem() : TKomuModem(Umgebung{}) {}

TKomuModem::TKomuModem(Umgebung u) : u_(std::move(u)), schlange_(u_.warteschlange) {
  if (!schlange_) schlange_ = &SMSWarteschlange();
  if (!u_.portAnlegen) u_.portAnlegen = [] { return platform::SeriellerPortAnlegen(); };
  if (!u_.uhr) u_.uhr = EchteModemUhrAnlegen();
  if (!u_.einstellungen) u_.einstellungen = [] { return SmsEinstellungenLesen(); };
  thread_ = std::thread([this] { Execute(); });
}

TKomuModem::~TKomuModem() { Beenden(); }

void TKomuModem::SendetSetzen(bool sendet) {
  {
    std::lock_guard<std::mutex> l(sendetSperre_);
    sendet_.store(sendet);
  }
  sendetWechsel_.notify_all();
}

bool TKomuModem::SendenAbwarten(std::uint32_t ms) {
  std::unique_lock<std::mutex> l(sendetSperre_);
  return sendetWechsel_.wait_for(l, std::chrono::milliseconds(ms), [this] { return !sendet_.load(); });
}

void TKomuModem::Beenden() {
  schluss_.store(true);
  schlange_->Wecken();
  SendenAbwarten(kSmsAbwartenMs);
  ende_.store(true);
  u_.uhr->Wecken();
  schlange_->Wecken();
  if (thread_.joinable()) thread_.join();
  // What still waits is not sent any more; the windows may be gone, the protocol keeps it.
  for (const SmsAuftrag& a : schlange_->AlleEntnehmen()) {
    core::FehlerProtokoll(core::SprachTextF(9154, a.laufendeNummer, a.nummer));
  }
  std::optional<SmsDirektAuftrag> d;
  {
    std::lock_guard<std::mutex> l(direktSperre_);
    d.swap(direkt_);
  }
  if (d && d->fertig) d->fertig(kSmsDialogFehler);
}

bool TKomuModem::DirektSenden(SmsDirektAuftrag auftrag) {
  {
    std::lock_guard<std::mutex> l(direktSperre_);
    if (direkt_ || schluss_.load()) return false;
    direkt_ = std::move(auftrag);
  }
  schlange_->Wecken();
  return true;
}

bool TKomuModem::DirektAnstehend() const {
  std::lock_guard<std::mutex> l(direktSperre_);
  return direkt_.has_value();
}

void TKomuModem::Melden(const std::string& fenster, int textNr, int prioritaet, const std::string& text) {
  if (u_.melden) {
    u_.melden(SmsBericht{fenster, textNr, prioritaet, text});
  } else {
    core::FehlerProtokoll(text);
  }
}

int TKomuModem::Senden(const SmsEinstellungen& e, const std::string& ziel, const std::string& nachricht,
                       const std::function<void(const std::string&)>& protokoll,
                       const std::function<void(int)>& hinweis) {
  std::unique_ptr<platform::SeriellerPort> port = u_.portAnlegen();
  SmsDialogUmgebung d;
  d.port = port.get();
  d.uhr = u_.uhr.get();
  d.portPfad = platform::SeriellerPortPfad(ModemPort().com.load());
  d.baud = ModemPort().baud.load();
  d.protokoll = protokoll;
  d.hinweis = hinweis ? hinweis : u_.hinweis;
  d.abbrechen = [this] { return ende_.load(); };
  return SMSSenden(d, e.modem, e.dienst, e.land, e.ort, e.eigeneNummer, ziel, nachricht);
}

void TKomuModem::AuftragSenden(const SmsAuftrag& a) {
  const SmsEinstellungen e = u_.einstellungen();
  const int ergebnis = Senden(e, a.nummer, a.nachricht, {}, {});
  if (ende_.load()) return;  // given up because the program ends: reported by Beenden
  if (ergebnis == kSmsGesendet) {
    schlange_->ErfolgZaehlen();
    schlange_->VordersterErledigt();
    Melden(a.fenster, 1567, 0, core::SprachTextF(1567, a.laufendeNummer, a.nummer, a.nachricht));
    return;
  }
  if (ergebnis == kSmsZuLang) {
    // No try can send it: reported as such and left, the modem is not to blame.
    schlange_->VordersterErledigt();
    const std::size_t platz = SmsNachrichtPlatz(e.modem, e.dienst, a.nummer);
    Melden(a.fenster, 9430, 1, core::SprachTextF(9430, a.laufendeNummer, a.nummer, static_cast<int>(platz)));
    return;
  }
  const int textNr = ergebnis == kSmsPortFehler ? 1568 : ergebnis == kSmsLeer ? 1569 : 1570;
  schlange_->FehlschlagZaehlen(u_.uhr->JetztMs());
  if (schlange_->Fehlschlaege() >= kSmsMaxFehlschlaege) {
    // The last try: the give-up is said now, not a minute later.
    Aufgeben(9153);
    return;
  }
  Melden(a.fenster, textNr, 1, core::SprachTextF(textNr, a.laufendeNummer, a.nummer));
}

void TKomuModem::Aufgeben(int textNr) {
  for (const SmsAuftrag& a : schlange_->AlleEntnehmen()) {
    Melden(a.fenster, textNr, 1, core::SprachTextF(textNr, a.laufendeNummer, a.nummer, kSmsMaxFehlschlaege));
  }
}

void TKomuModem::Execute() {
  while (!ende_.load() && !schluss_.load()) {
    std::optional<SmsDirektAuftrag> d;
    {
      std::lock_guard<std::mutex> l(direktSperre_);
      d.swap(direkt_);
    }
    if (d) {
      SendetSetzen(true);
      const int ergebnis = Senden(d->einstellungen, ZielnummerBereinigen(d->einstellungen.zielrufnummer),
                                  d->einstellungen.nachricht, d->protokoll, d->hinweis);
      // The result is handed over before the thread counts as idle again.
      if (d->fertig) d->fertig(ergebnis);
      SendetSetzen(false);
      continue;
    }
    if (const std::uint32_t pause = schlange_->PauseTick(); pause != 0) {
      if (u_.uhr->JetztMs() - pause > kSmsPauseMs) {
        schlange_->PauseBeenden();
      } else {
        u_.uhr->Schlafen(kPauseSchrittMs);
      }
      continue;
    }
    if (schlange_->Wartend() > 0 && schlange_->Fehlschlaege() >= kSmsMaxFehlschlaege) {
      // Given up until the next recording: nothing waits unreported.
      Aufgeben(9153);
      continue;
    }
    if (std::optional<SmsAuftrag> a = schlange_->Vorderster()) {
      SendetSetzen(true);
      AuftragSenden(*a);
      SendetSetzen(false);
      continue;
    }
    schlange_->Warten(kLeerlaufMs, [this] {
      if (ende_.load() || schluss_.load()) return true;
      std::lock_guard<std::mutex> l(direktSperre_);
      return direkt_.has_value();
    });
  }
}

}  // namespace aufzeichnung
