#include "ModemAnbindungGui.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>

#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "FensterAufzeichnungGui.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Oberflaeche.h"
#include "Protokoll.h"

namespace aufzeichnung {

namespace {

// The GUI thread's end of the modem thread: what the thread hands over is queued to this object.
std::atomic<QObject*> g_melder{nullptr};

class ModemThreadImHauptfenster : public core::ModemThreadPlatz {
 public:
  explicit ModemThreadImHauptfenster(TKomuModem::Umgebung u) {
    g_melder.store(&melder_);
    u.melden = [](const SmsBericht& b) { AufGuiThread([b] { SmsBerichtZustellen(b); }); };
    u.hinweis = [](int nr) {
      AufGuiThread([nr] {
        const core::THauptForm* h = core::HauptForm();
        ModemHinweisZeigen(nr, h && h->unbeaufsichtigt);
      });
    };
    modem_ = std::make_unique<TKomuModem>(std::move(u));
    ModemSetzen(modem_.get());
  }
  ~ModemThreadImHauptfenster() override {
    Beenden();
    if (g_melder.load() == &melder_) g_melder.store(nullptr);
  }
  bool Laeuft() const override { return modem_ && modem_->Laeuft(); }
  bool Sendet() const override { return modem_ && modem_->Sendet(); }
  void Beenden() override {
    if (!modem_) return;
    modem_->Beenden();
    if (Modem() == modem_.get()) ModemSetzen(nullptr);
  }

 private:
  QObject melder_;  // outlives the thread: it is joined before this goes
  std::unique_ptr<TKomuModem> modem_;
};

}  // namespace

void AufGuiThread(std::function<void()> f) {
  if (QObject* m = g_melder.load()) QMetaObject::invokeMethod(m, std::move(f), Qt::QueuedConnection);
}

void SmsBerichtZustellen(const SmsBericht& b) {
  AufzeichnungsFenster* ziel = nullptr;
  if (core::THauptForm* h = core::HauptForm()) {
    for (core::Kurvenfenster* k : h->OffeneFenster()) {
      auto* form = dynamic_cast<signale::TMDI_GraphForm*>(k);
      if (form && !b.fenster.empty() && k->CrvPfad() == b.fenster) ziel = FensterAufzeichnungVon(*form);
    }
  }
  if (!ziel) ziel = Aufzeichnung::Instanz().Fenster();
  if (ziel) {
    ziel->NachrichtPosten(FensterNachricht{WM_SYSTEMMELDUNG, b.prioritaet, 0, b.text});
  } else {
    core::FehlerProtokoll(b.text);
  }
}

std::unique_ptr<core::ModemThreadPlatz> ModemThreadAnlegen(TKomuModem::Umgebung umgebung) {
  return std::make_unique<ModemThreadImHauptfenster>(std::move(umgebung));
}

}  // namespace aufzeichnung
