#include "HauptAnbindungGui.h"

#include "Aufzeichnung.h"
#include "HauptformularForm.h"
#include "KomuThread.h"

namespace aufzeichnung {

namespace {

class KomuThreadImHauptfenster : public core::KomuThreadPlatz {
 public:
  KomuThreadImHauptfenster() { Aufzeichnung::Instanz().ThreadSetzen(&thread_); }
  ~KomuThreadImHauptfenster() override { Beenden(); }
  bool Laeuft() const override { return thread_.Laeuft(); }
  bool Aktiv() const override { return thread_.Aktiv(); }
  void Beenden() override {
    thread_.Beenden();
    // Joined: the recording no longer reaches it.
    Aufzeichnung& a = Aufzeichnung::Instanz();
    if (a.Thread() == &thread_) a.ThreadSetzen(nullptr);
  }
  TKomuThread& Thread() { return thread_; }

 private:
  TKomuThread thread_;
};

}  // namespace

void HauptFormAnbinden(core::THauptForm& haupt) {
  HauptAnbindung a;
  a.stopCode = &haupt.stopCode;
  a.stopAnforderung = &haupt.stopAnforderung;
  a.aktivitaet = &haupt.aktivitaet;
  a.ausstehenderText = &haupt.ausstehenderText;
  a.unbeaufsichtigt = &haupt.unbeaufsichtigt;
  core::THauptForm* h = &haupt;
  a.abschnitt.betreten = [h] { h->KritischenAbschnittBetreten(); };
  a.abschnitt.verlassen = [h] { h->KritischenAbschnittVerlassen(); };
  HauptAnbindungSetzen(a);
}

void HauptAnbindungLoesen() {
  // The ordered close: connection objects still held (a preparation that did not lead to a
  // recording) are closed while the communication library is there.
  VerbindungenFreigeben();
  HauptAnbindungSetzen(HauptAnbindung{});
}

std::unique_ptr<core::KomuThreadPlatz> KomuThreadAnlegen() {
  return std::make_unique<KomuThreadImHauptfenster>();
}

TKomuThread* KomuThreadVon(core::THauptForm& haupt) {
  auto* platz = dynamic_cast<KomuThreadImHauptfenster*>(haupt.KomuThread());
  return platz ? &platz->Thread() : nullptr;
}

}  // namespace aufzeichnung
