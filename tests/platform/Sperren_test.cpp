// The priority-inheriting locks: mutual exclusion under contention (the kernel's hand-over as
// well as the uncontended way), the favoured thread's cheap way and its hand-over to another
// thread, and the priority a waiting real-time thread lends the holder.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Ueberspringen.h"
#include "VorrangMutex.h"
#include "VorzugsMutex.h"

namespace {

using Uhr = std::chrono::steady_clock;

// Waits (yielding) until `bedingung` holds or 10 s pass; says whether it holds.
bool WartenBis(const std::function<bool()>& bedingung) {
  const auto ende = Uhr::now() + std::chrono::seconds(10);
  while (!bedingung()) {
    if (Uhr::now() > ende) return false;
    std::this_thread::yield();
  }
  return true;
}

// What several threads do under one lock: two plain counters that must be equal whenever the
// lock is taken (a second holder inside would see them apart).
struct Zaehler {
  long a = 0;
  long b = 0;
  std::atomic<int> fehler{0};
  void Schritt() {
    if (a != b) fehler.fetch_add(1);
    ++a;
    ++b;
  }
};

// `schritte[i]` holds of the lock on thread i, each through `sperren(i)` and `unlock()`.
template <typename M, typename Sperren>
void Wettlauf(M& m, Zaehler& z, const std::vector<long>& schritte, Sperren sperren) {
  std::atomic<int> bereit{0};
  std::vector<std::thread> faeden;
  for (std::size_t i = 0; i < schritte.size(); ++i) {
    faeden.emplace_back([&, i] {
      bereit.fetch_add(1);
      while (bereit.load() < static_cast<int>(schritte.size())) std::this_thread::yield();
      for (long n = 0; n < schritte[i]; ++n) {
        sperren(m, i, n);
        z.Schritt();
        m.unlock();
      }
    });
  }
  for (auto& f : faeden) f.join();
}

TEST(SperrenTest, VorrangMutexSchliesstUnterGedraengeAus) {
  platform::VorrangMutex m;
  Zaehler z;
  Wettlauf(m, z, {40000, 40000, 40000, 40000}, [](auto& m, std::size_t, long) { m.lock(); });
  EXPECT_EQ(z.fehler.load(), 0);
  EXPECT_EQ(z.a, 160000);
}

TEST(SperrenTest, VorzugsMutexSchliesstAusWaehrendAndereFadenDazwischenkommen) {
  platform::VorzugsMutex m;
  Zaehler z;
  // Thread 0 stores (favoured), threads 1 and 2 take the lock now and then; thread 3 stores too,
  // every 500th hold, so that the favoured thread changes again and again. Every 5th hold of
  // thread 0 and every other storing hold of thread 3 only tries, until it gets in.
  Wettlauf(m, z, {200000, 10000, 10000, 100000}, [](auto& m, std::size_t i, long n) {
    if ((i == 0 && n % 5 == 0) || (i == 3 && n % 1000 == 0)) {
      while (!m.try_lockBevorzugt()) std::this_thread::yield();
    } else if (i == 0 || (i == 3 && n % 500 == 0)) {
      m.lockBevorzugt();
    } else if (i == 3 && n % 3 == 0) {
      while (!m.try_lock()) std::this_thread::yield();
    } else {
      m.lock();
    }
  });
  EXPECT_EQ(z.fehler.load(), 0);
  EXPECT_EQ(z.a, 320000);
}

TEST(SperrenTest, VorzugsMutexLaesstNiemandenHineinWaehrendDerFavoritDrinIst) {
  platform::VorzugsMutex m;
  std::atomic<bool> drin{false}, losgelassen{false}, fremdVersucht{false};
  std::atomic<bool> versuchGelang{true}, sahLosgelassen{false};
  std::thread favorit([&] {
    m.lockBevorzugt();  // the first hold makes this thread the favoured one
    m.unlock();
    m.lockBevorzugt();  // from now on its own way
    drin = true;
    WartenBis([&] { return fremdVersucht.load(); });
    losgelassen = true;
    m.unlock();
  });
  std::thread fremd([&] {
    WartenBis([&] { return drin.load(); });
    versuchGelang = m.try_lock();
    fremdVersucht = true;
    m.lock();
    sahLosgelassen = losgelassen.load();
    m.unlock();
  });
  favorit.join();
  fremd.join();
  EXPECT_FALSE(versuchGelang.load());
  EXPECT_TRUE(sahLosgelassen.load());
}

// Two threads of one favour group take turns (a few storing holds each, the turn handed on under
// a mutex of their own) while two other threads take the lock again and again: nobody is ever
// inside together, whichever member holds the favour.
TEST(SperrenTest, VorzugsMutexSchliesstAusWennEineGruppeSichAbwechselt) {
  platform::VorzugsMutex m;
  Zaehler z;
  const std::uint32_t gruppe = platform::VorzugsGruppeNeu();
  std::mutex zugSperre;
  std::condition_variable zugWechsel;
  int amZug = 0;
  constexpr int kZuege = 4000;
  std::atomic<bool> fertig{false};
  std::atomic<long> fremdeHalte{0};
  auto mitglied = [&](int ich) {
    platform::VorzugsMutex::GruppeSetzen(gruppe);
    for (int zug = ich; zug < kZuege; zug += 2) {
      {
        std::unique_lock<std::mutex> l(zugSperre);
        zugWechsel.wait(l, [&] { return amZug == zug; });
      }
      for (int k = 0; k < 3; ++k) {
        if (k == 1) {
          while (!m.try_lockBevorzugt()) std::this_thread::yield();
        } else {
          m.lockBevorzugt();
        }
        z.Schritt();
        m.unlock();
      }
      {
        std::lock_guard<std::mutex> l(zugSperre);
        ++amZug;
      }
      zugWechsel.notify_all();
    }
  };
  auto fremder = [&] {
    for (long n = 0; !fertig.load(); ++n) {
      if (n % 2 == 0) {
        m.lock();
      } else {
        while (!m.try_lock()) std::this_thread::yield();
      }
      z.Schritt();
      m.unlock();
      fremdeHalte.fetch_add(1);
      std::this_thread::yield();
    }
  };
  std::thread f1(fremder), f2(fremder);
  std::thread a(mitglied, 0), b(mitglied, 1);
  a.join();
  b.join();
  fertig = true;
  f1.join();
  f2.join();
  EXPECT_EQ(z.fehler.load(), 0);
  EXPECT_EQ(z.a, 3L * kZuege + fremdeHalte.load());
}

// The priority the kernel gives a thread now (field 18 of its stat line: below 0 for real-time).
int Prioritaet(pid_t faden) {
  std::ifstream datei("/proc/self/task/" + std::to_string(faden) + "/stat");
  std::string zeile;
  std::getline(datei, zeile);
  std::istringstream rest(zeile.substr(zeile.rfind(')') + 2));
  std::string feld;
  for (int i = 3; i <= 18; ++i) rest >> feld;
  return std::stoi(feld);
}

// A holder on the ordinary class keeps the lock until told; a real-time thread, after
// `vorbereiten`, then waits for it with `warten`. While it waits, the holder runs with the
// waiter's priority.
template <typename M>
void HalterErbtVorrang(M& m, const std::function<void()>& vorbereiten, const std::function<void()>& warten) {
  std::atomic<pid_t> halterKennung{0};
  std::atomic<bool> vorbereitet{false}, haelt{false}, loslassen{false}, bekommen{false};
  std::thread wartender([&] {
    vorbereiten();
    vorbereitet = true;
    WartenBis([&] { return haelt.load() || loslassen.load(); });
    if (loslassen) return;
    warten();
    bekommen = true;
    m.unlock();
  });
  sched_param p{};
  p.sched_priority = 10;
  if (::pthread_setschedparam(wartender.native_handle(), SCHED_FIFO, &p) != 0) {
    loslassen = true;
    wartender.join();
    UEBERSPRINGEN_ODER_SCHEITERN("this process may not run a real-time thread");
  }
  ASSERT_TRUE(WartenBis([&] { return vorbereitet.load(); }));
  std::thread halter([&] {
    halterKennung = ::gettid();
    m.lock();
    haelt = true;
    WartenBis([&] { return loslassen.load(); });
    m.unlock();
  });
  ASSERT_TRUE(WartenBis([&] { return haelt.load(); }));
  // FIFO priority 10 shows as -11 once lent; before, the holder's own priority (0 or more).
  EXPECT_TRUE(WartenBis([&] { return Prioritaet(halterKennung) == -11; })) << Prioritaet(halterKennung);
  EXPECT_FALSE(bekommen.load());
  loslassen = true;
  halter.join();
  wartender.join();
  EXPECT_TRUE(bekommen.load());
  EXPECT_GE(Prioritaet(::gettid()), 0);
}

TEST(SperrenTest, VorrangMutexLeihtDemHalterDieVorrangDesWartenden) {
  platform::VorrangMutex m;
  HalterErbtVorrang(m, [] {}, [&] { m.lock(); });
}

TEST(SperrenTest, VorzugsMutexLeihtDemHalterDieVorrangDesWartendenFavoriten) {
  platform::VorzugsMutex m;
  // The waiter is the favoured thread (the storing thread in the program): it became so before
  // the ordinary thread took the lock.
  HalterErbtVorrang(
      m,
      [&] {
        m.lockBevorzugt();
        m.unlock();
      },
      [&] { m.lockBevorzugt(); });
}

}  // namespace
