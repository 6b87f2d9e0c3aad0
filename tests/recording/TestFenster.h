#pragma once
// A signal window as far as the recording needs one, for the recording's tests.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "Meldungen.h"
#include "S7AGSimulator.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace aufzeichnungstest {

// Connections for a recording test: an empty connection table, a fresh simulated controller and no
// waiting between connection attempts.
inline void VerbindungenVorbereiten() {
  plc::VerbindungWartenSetzen([](std::uint32_t) {});
  plc::VerbindungsTabelleLeeren();
  platform::simulator::SimulatorZuruecksetzen();
}

// Undoes VerbindungenVorbereiten.
inline void VerbindungenAufraeumen() {
  plc::VerbindungWartenSetzen(nullptr);
  plc::VerbindungsTabelleLeeren();
}

// Appends the record of connection `id` (kind `typ`) to the connection table; the record in the
// table, null when the table refused it. The simulator ignores the IP address.
inline plc::VerbindungsDaten* VerbindungAnlegen(std::uint8_t typ, std::uint32_t id, const std::string& name = "Presse",
                                                const std::string& ip = "127.0.0.1", std::uint8_t s71200 = 0) {
  plc::VerbindungsDaten d = plc::NeueVerbindungsDaten(name, typ);
  d.connectionId = id;
  d.ipAdresse = ip;
  d.s71200 = s71200;
  if (!plc::VerbindungAnhaengen(d)) return nullptr;
  return plc::VerbindungsSatz(id);
}

class TestFenster : public aufzeichnung::AufzeichnungsFenster {
 public:
  explicit TestFenster(const std::string& ordner)
      : ordner_(ordner), daten_(std::make_unique<signale::FensterDaten>(ordner)), meldungen_(ordner) {
    daten_->SchreibWiederholPauseSetzen(std::chrono::milliseconds(0));
  }
  signale::FensterDaten& Daten() override { return *daten_; }
  std::string CrvPfad() const override { return ordner_ + "Kurvenfenster.crv"; }
  std::string Name() const override { return "Fenster 1"; }
  std::uint32_t AbtastIntervallMs() const override { return intervall; }
  std::uint32_t Modus() const override { return modus; }
  void NachrichtPosten(aufzeichnung::FensterNachricht n) override {
    std::lock_guard<std::mutex> l(sperre_);
    nachrichten_.push_back(std::move(n));
  }
  void SnapShotGespeichert(const std::string& datei) override {
    std::lock_guard<std::mutex> l(sperre_);
    snapShots_.push_back(datei);
  }
  std::vector<std::string> SnapShots() {
    std::lock_guard<std::mutex> l(sperre_);
    return snapShots_;
  }
  aufzeichnung::FensterMeldungen& Meldungen() override { return meldungen_; }
  bool TriggerEinstellungenLaden(aufzeichnung::TriggerEinstellungen& t) override {
    return triggerLesbar && AufzeichnungsFenster::TriggerEinstellungenLaden(t);
  }
  void KurveninhaltLoeschen() override {
    std::vector<std::string> pfade;
    for (std::uint32_t i = 0; i < daten_->KurvenAnzahl(); ++i) pfade.push_back(daten_->Kurve(i)->GraPfad());
    daten_->WerteLoeschen(pfade);
  }
  void EinstellungenSpeichernMit(platform::ProfilStapel vorweg) override {
    ++gespeichert;
    vorweg.Ausfuehren();
  }
  // What the window's message handler does (GUI thread).
  void NachrichtenVerarbeiten() {
    std::vector<aufzeichnung::FensterNachricht> n;
    {
      std::lock_guard<std::mutex> l(sperre_);
      n.swap(nachrichten_);
    }
    for (const auto& x : n) aufzeichnung::NachrichtVerteilen(x, meldungen_, aufzeichnung::Haupt().abschnitt);
  }

  std::uint32_t intervall = 100;
  std::uint32_t modus = aufzeichnung::ModusAbtastgenau;
  int gespeichert = 0;
  // False: the window's trigger settings cannot be read.
  bool triggerLesbar = true;

 private:
  std::string ordner_;
  std::unique_ptr<signale::FensterDaten> daten_;
  aufzeichnung::FensterMeldungen meldungen_;
  std::mutex sperre_;
  std::vector<aufzeichnung::FensterNachricht> nachrichten_;
  std::vector<std::string> snapShots_;
};

// Writes the description files of one signal per operand (all on connection `id`) into `ordner`,
// then opens them as the window does.
inline std::unique_ptr<TestFenster> FensterMitSignalen(const std::string& ordner,
                                                       const std::vector<std::string>& operanden, std::uint32_t id) {
  std::filesystem::create_directories(ordner);
  std::vector<std::string> ini;
  {
    signale::FensterDaten schreiber(ordner);
    for (const auto& op : operanden) {
      auto k = std::make_unique<signale::GraphClass>(false, &schreiber, false, false, false, false, 15, op, 0,
                                                     op[1] == 'W' ? 3u : 2u, 255, id);
      k->DateinamenSetzen(op);
      k->IniSpeichern();
      ini.push_back(k->IniPfad());
    }
  }
  auto f = std::make_unique<TestFenster>(ordner);
  for (std::size_t i = 0; i < ini.size(); ++i) {
    auto k = std::make_unique<signale::GraphClass>(true, &f->Daten(), false, false, false, false, 15, operanden[i], 0,
                                                   0, 0, 0);
    EXPECT_TRUE(k->IniLaden(ini[i])) << ini[i];
    f->Daten().KurveHinzufuegen(std::move(k));
  }
  return f;
}

}  // namespace aufzeichnungstest
