#pragma once
// Shared pieces of the signal tests: a window folder in a temporary program folder, a window
// whose answers are recorded, and readers and writers of value files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FensterDaten.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "TestUmgebung.h"

namespace signaltest {

// Records what the window data tells its window.
class ProtokollFenster : public signale::FensterRueckmeldung {
 public:
  void SystemMeldung(int prioritaet, const std::string& text) override {
    std::lock_guard<std::mutex> l(m_);
    meldungen_.push_back(std::to_string(prioritaet) + ":" + text);
  }
  void Signalton() override { ++signaltoene; }
  void ZeitachseNeuZeichnen() override { ++zeitachse; }
  void AufzeichnungsSekunden(std::uint32_t s) override { sekunden = s; }
  bool FullDebug() const override { return fullDebug; }
  std::vector<std::string> Meldungen() const {
    std::lock_guard<std::mutex> l(m_);
    return meldungen_;
  }

  std::atomic<int> signaltoene{0};
  std::atomic<int> zeitachse{0};
  std::atomic<std::uint32_t> sekunden{0};
  bool fullDebug = false;

 private:
  mutable std::mutex m_;
  std::vector<std::string> meldungen_;
};

// A stamp of the program's calendar for a day of 2023 plus seconds (any fixed base will do).
inline constexpr std::uint32_t kBasis = 733000000u;

inline std::vector<signale::GraSatz> GraLesen(const std::string& pfad) {
  std::vector<signale::GraSatz> r;
  signale::GraLeser l(pfad);
  for (std::uint32_t i = 0; i < l.SatzAnzahl(); ++i) {
    signale::GraSatz s;
    l.SatzLesen(i, s);
    r.push_back(s);
  }
  return r;
}

inline void GraSchreiben(const std::string& pfad, const std::vector<signale::GraSatz>& saetze,
                         const std::string& anhang = "") {
  std::string b(saetze.size() * signale::kSatzGroesse, '\0');
  for (std::size_t i = 0; i < saetze.size(); ++i) {
    signale::GraSatzKodieren(saetze[i], reinterpret_cast<std::uint8_t*>(&b[i * 10]));
  }
  testhilfe::DateiSchreiben(pfad, b + anhang);
}

inline std::vector<std::uint16_t> FlagsLesenAlle(const std::string& pfad) {
  std::string b = testhilfe::DateiLesen(pfad);
  std::vector<std::uint16_t> r(b.size() / 2);
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = signale::U16Lesen(reinterpret_cast<const std::uint8_t*>(&b[i * 2]));
  }
  return r;
}

// A real controller delivers more slowly than a test's feeder loop: it holds back before the
// restructure queue of 499 overflows, so that every sample must arrive.
inline void VorUeberlaufWarten(signale::FensterDaten& fenster, const signale::GraphClass& erste) {
  std::uint32_t wartend = 0;
  {
    auto sperre = fenster.Sperren();
    wartend = erste.WarteschlangenAnzahl();
  }
  if (wartend >= 300) {
    while (fenster.WirdUmgebaut()) std::this_thread::yield();
  }
}

inline std::uint64_t Groesse(const std::string& pfad) { return signale::DateiGroesse(pfad).value_or(0); }

// A window folder with its window data; samples are accepted unless a test says otherwise.
class FensterTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    fenster = std::make_unique<signale::FensterDaten>(ordner, &rueck);
    fenster->WerteAnnehmen(true);
    fenster->SchreibWiederholPauseSetzen(std::chrono::milliseconds(0));
  }
  void TearDown() override { fenster.reset(); }

  // A new signal of the window (as the new-signal command creates it) with its file names.
  signale::GraphClass* Neu(const std::string& operand, std::uint32_t typ, std::uint16_t db = 0,
                           bool klein = false) {
    auto k = std::make_unique<signale::GraphClass>(false, fenster.get(), klein, false, true, false, 15,
                                                   operand, db, typ, 255, 0);
    k->DBNr = db;
    if (k->GraPfad().empty()) k->DateinamenSetzen(operand);
    return fenster->KurveHinzufuegen(std::move(k));
  }

  ProtokollFenster rueck;
  std::string ordner;
  std::unique_ptr<signale::FensterDaten> fenster;
};

}  // namespace signaltest
