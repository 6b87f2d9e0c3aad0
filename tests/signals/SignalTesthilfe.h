#pragma once
// Shared pieces of the signal tests: a window folder in a temporary program folder, a window
// whose answers are recorded, and readers and writers of value files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FensterDaten.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "TestUmgebung.h"
#include "Zeitstempel.h"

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

// A word signal `operand` in the folder `ordner`: its description file and `n` records 100 ms
// apart from kBasis with the values wert + 0..49 over and over.
inline void WortKurveSchreiben(const std::string& ordner, const std::string& operand, std::uint32_t n,
                               std::uint32_t wert = 0) {
  testhilfe::DateiSchreiben(ordner + operand + ".INI",
                            "[INIT]\r\nD=3\r\nOperand=" + operand + "\r\nColor=255\r\n");
  std::vector<signale::GraSatz> s(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t t = i * 100;
    s[i] = {kBasis + t / 1000, static_cast<std::uint16_t>(t % 1000), wert + i % 50};
  }
  GraSchreiben(ordner + operand + ".GRA", s);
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
inline void VorUeberlaufWarten(signale::FensterDaten& fenster,
                               std::initializer_list<const signale::GraphClass*> kurven) {
  // Every signal's queue counts: a signal stored one by one may keep its queue through a short
  // pause in the restructuring that another signal's next sample already used to empty its own.
  std::uint32_t wartend = 0;
  {
    auto sperre = fenster.Sperren();
    for (const signale::GraphClass* k : kurven) wartend = std::max(wartend, k->WarteschlangenAnzahl());
  }
  if (wartend >= 300) {
    while (fenster.WirdUmgebaut()) std::this_thread::yield();
  }
}

// Another thread that holds a window's lock on request, as the GUI thread holds it to draw. A
// hold that is not ended within 20 s ends by itself and counts as expired (a storing thread that
// waits for the lock then does not hang the test).
class FremderHalter {
 public:
  explicit FremderHalter(signale::FensterDaten& fenster) : fenster_(fenster), faden_([this] { Laufen(); }) {}
  ~FremderHalter() {
    {
      std::lock_guard<std::mutex> l(m_);
      ende_ = true;
    }
    cv_.notify_all();
    faden_.join();
  }
  FremderHalter(const FremderHalter&) = delete;
  FremderHalter& operator=(const FremderHalter&) = delete;
  // Returns once the other thread holds the lock.
  void Halten() {
    std::unique_lock<std::mutex> l(m_);
    soll_ = true;
    cv_.notify_all();
    cv_.wait(l, [this] { return haelt_ || !soll_; });
  }
  // Returns once the other thread has let go; with `nachfassen` it took the lock once more
  // afterwards (and stored there what was handed over meanwhile).
  void Loslassen(bool nachfassen = false) {
    std::unique_lock<std::mutex> l(m_);
    soll_ = false;
    nachfassen_ = nachfassen;
    cv_.notify_all();
    cv_.wait(l, [this] { return !haelt_; });
  }
  bool Verfallen() {
    std::lock_guard<std::mutex> l(m_);
    return verfallen_;
  }

 private:
  void Laufen() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [this] { return soll_ || ende_; });
      if (ende_) return;
      {
        // The window's lock is taken without m_ (as the GUI thread takes it): m_ only ever
        // follows it.
        l.unlock();
        auto sperre = fenster_.Sperren();
        l.lock();
        haelt_ = true;
        cv_.notify_all();
        if (!cv_.wait_for(l, std::chrono::seconds(20), [this] { return !soll_ || ende_; })) {
          verfallen_ = true;
          soll_ = false;
        }
      }
      if (nachfassen_) {
        l.unlock();
        { auto sperre = fenster_.Sperren(); }
        l.lock();
      }
      haelt_ = false;
      cv_.notify_all();
    }
  }

  signale::FensterDaten& fenster_;
  std::mutex m_;
  std::condition_variable cv_;
  bool soll_ = false, haelt_ = false, nachfassen_ = false, verfallen_ = false, ende_ = false;
  std::thread faden_;
};

// Stops the local clock at 3 May 2023, 12:30:15 and `millisekunden` (core::UhrSetzen({}) restores it).
inline void UhrAnhalten(std::uint16_t millisekunden) {
  core::UhrSetzen([millisekunden] {
    core::LokaleZeit z;
    z.datum = core::DatumUhrzeit{3, 5, 2023, 12, 30, 15};
    z.millisekunden = millisekunden;
    return z;
  });
}

// The end of a recording fed every 10 ms from kBasis: what still waits in the queues goes in, the
// stop writes every buffer, and then each signal's file holds `anzahl` records with the values
// `wert(signal, i)` and nothing was dropped; every `markenSchritt`-th mark is an event mark.
// Fatal failures return from here only: call it inside ASSERT_NO_FATAL_FAILURE.
inline void AufzeichnungsEndePruefen(
    const signale::FensterDaten& fenster, std::initializer_list<signale::GraphClass*> kurven,
    std::uint32_t anzahl, const std::function<std::uint32_t(const signale::GraphClass*, std::uint32_t)>& wert,
    std::uint32_t markenSchritt) {
  for (signale::GraphClass* k : kurven) k->WarteschlangeAbarbeiten();
  for (signale::GraphClass* k : kurven) ASSERT_TRUE(k->PufferSchreiben());
  for (const signale::GraphClass* k : kurven) {
    EXPECT_EQ(k->VerworfeneWerte(), 0u);
    const auto saetze = GraLesen(k->GraPfad());
    ASSERT_EQ(saetze.size(), anzahl) << k->Operand;
    for (std::uint32_t i = 0; i < anzahl; ++i) {
      ASSERT_EQ(saetze[i].wert, wert(k, i)) << k->Operand;
      ASSERT_EQ(saetze[i].sekunden * 1000ull + saetze[i].millisekunden, kBasis * 1000ull + i * 10ull);
    }
  }
  const auto marken = FlagsLesenAlle(fenster.FlagsPfad());
  ASSERT_EQ(marken.size(), anzahl);
  for (std::uint32_t i = 0; i < anzahl; i += markenSchritt) EXPECT_EQ(marken[i], signale::kMarkeEreignis);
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

  // A new signal drawn on one dot's width in `farbe` without measuring points, with the samples
  // `werte` every `abstand` ms from kBasis.
  signale::GraphClass* MitWerten(const std::string& operand, std::uint32_t typ,
                                 const std::vector<std::uint32_t>& werte, std::uint32_t abstand,
                                 std::uint32_t farbe) {
    signale::GraphClass* k = Neu(operand, typ);
    k->LD = 1;
    k->MP = false;
    k->Color = farbe;
    std::uint32_t t = 0;
    for (std::uint32_t w : werte) {
      k->WertHinzufuegen(w, kBasis + t / 1000, static_cast<std::uint16_t>(t % 1000));
      t += abstand;
    }
    return k;
  }

  ProtokollFenster rueck;
  std::string ordner;
  std::unique_ptr<signale::FensterDaten> fenster;
};

}  // namespace signaltest
