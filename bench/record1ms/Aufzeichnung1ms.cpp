// Helper of bench/record-1ms.sh: sets up a program folder with a project whose INIT window records
// 99 simulator signals every millisecond, runs a plain loop of absolute 1 ms deadlines as the
// reference, and reads the time stamps of a value file (or of the loop) back into the figures the
// script prints.
//
//   zantro_aufzeichnung_1ms projekt <program folder>
//   zantro_aufzeichnung_1ms takt <seconds> <output file>
//   zantro_aufzeichnung_1ms auswerten <name> <value file or stamp file>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FensterDaten.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "Brasko.h"
#include "Kurvenfenster.h"
#include "Pfade.h"
#include "Profil.h"
#include "Projekte.h"
#include "Registry.h"
#include "Sprachen.h"
#include "Umrechnung.h"
#include "Verbindungen.h"
#include "VerbindungsDialogLogik.h"

namespace {

namespace fs = std::filesystem;

struct Signal {
  std::string operand;
  std::uint32_t typ;
};

// The window: the ramp MW2, the counters MB0 and MD4, M1.0, QB0 and the flag words MW10..MW196.
std::vector<Signal> Signale() {
  std::vector<Signal> s = {{"MW2", signale::kTypWord},
                           {"MB0", signale::kTypByte},
                           {"MD4", signale::kTypDword},
                           {"M1.0", signale::kTypBool},
                           {"QB0", signale::kTypByte}};
  for (int a = 10; a <= 196; a += 2) s.push_back({"MW" + std::to_string(a), signale::kTypWord});
  return s;
}

int Projekt(const std::string& ordnerArg) {
  const std::string ordner = fs::absolute(ordnerArg).string() + "/";
  fs::create_directories(ordner + "config");
  setenv("ZANTRO_HOME", ordner.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (ordner + "config").c_str(), 1);
  platform::ProgrammOrdnerSetzen(ordner);
  core::SpracheLaden("English", core::kEnglish);
  platform::RegistrySchreiben("Language", "U.S. English");

  plc::VerbindungsTabelleLeeren();
  fs::create_directories(plc::VerbindungsOrdner());
  const int i = plc::NeueVerbindungAnlegen("Controller", plc::WegS7Simulator);
  if (i < 0 || !plc::NeueVerbindungSpeichern(plc::VerbindungsTabelle[i])) {
    std::fprintf(stderr, "connection not created\n");
    return 1;
  }
  const std::uint32_t id = plc::VerbindungsTabelle[i].connectionId;

  const std::string ablage = ordner + "Projects/";
  fs::create_directories(ablage);
  std::string projektDatei;
  if (core::ProjektAnlegen(ablage, "Bench", projektDatei) != core::AnlegeErgebnis::Ok) {
    std::fprintf(stderr, "project not created\n");
    return 1;
  }
  const std::string fenster = platform::U_FilenameVonPfadEntfernen(projektDatei) + "INIT/";
  fs::create_directories(fenster);
  std::vector<std::string> namen;
  {
    signale::FensterDaten daten(fenster);
    for (const Signal& s : Signale()) {
      signale::GraphClass k(false, &daten, false, false, false, false, 15, s.operand, 0, s.typ, 255, id);
      if (!k.IniSpeichern()) {
        std::fprintf(stderr, "signal %s not saved\n", s.operand.c_str());
        return 1;
      }
      namen.push_back(fs::path(k.IniPfad()).stem().string());
    }
  }
  const std::string crv = fenster + "Kurvenfenster.crv";
  signale::ReihenfolgeSchreiben(crv, namen);
  platform::ProfilSchreiben("INIT", "Interval", "1", crv);
  platform::ProfilSchreiben("INIT", "LastRecordingType", "0", crv);
  std::ofstream(ordner + "Startup.ini", std::ios::binary)
      << "[Startup]\r\nprj=" << projektDatei << "\r\nsignalwindow=INIT\r\n";
  std::printf("%s\n", platform::U_FilenameVonPfadEntfernen(projektDatei).c_str());
  return 0;
}

// The reference: one wake-up per absolute 1 ms deadline of CLOCK_MONOTONIC, stamped with the
// wall clock in ms as the program stamps its samples; a deadline whose whole millisecond has
// passed is skipped, as the program's schedule skips it.
int Takt(double sekunden, const std::string& datei) {
  // In the class the program's sampling thread takes (the real-time class at the same low
  // priority where the process may use it), so that both meet the same machine.
  sched_param p{};
  p.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO) + 9);
  if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &p) != 0) std::fprintf(stderr, "loop: ordinary class\n");
  std::vector<std::uint64_t> stempel;
  stempel.reserve(static_cast<std::size_t>(sekunden * 1000) + 16);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const std::uint64_t startNs = std::uint64_t(start.tv_sec) * 1'000'000'000u + std::uint64_t(start.tv_nsec);
  const std::uint64_t endeNs = startNs + static_cast<std::uint64_t>(sekunden * 1e9);
  std::uint64_t slot = 0;
  for (;;) {
    const std::uint64_t faellig = startNs + slot * 1'000'000u;
    if (faellig >= endeNs) break;
    timespec t{static_cast<time_t>(faellig / 1'000'000'000u), static_cast<long>(faellig % 1'000'000'000u)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
    timespec w{};
    clock_gettime(CLOCK_REALTIME, &w);
    stempel.push_back(std::uint64_t(w.tv_sec) * 1000u + std::uint64_t(w.tv_nsec) / 1'000'000u);
    timespec m{};
    clock_gettime(CLOCK_MONOTONIC, &m);
    const std::uint64_t jetzt = std::uint64_t(m.tv_sec) * 1'000'000'000u + std::uint64_t(m.tv_nsec);
    ++slot;
    if (jetzt >= startNs + slot * 1'000'000u + 1'000'000u) slot = (jetzt - startNs) / 1'000'000u;
  }
  std::ofstream aus(datei);
  for (std::uint64_t s : stempel) aus << s << '\n';
  return 0;
}

int Auswerten(const std::string& name, const std::string& datei) {
  std::vector<std::uint64_t> t;
  if (datei.size() > 4 && (datei.ends_with(".GRA") || datei.ends_with(".gra"))) {
    signale::GraScanner s(datei);
    s.Durchlaufen([&](const signale::GraSaetze& r) {
      for (std::size_t i = 0; i < r.Anzahl(); ++i) {
        if (r.Pause(i)) continue;
        t.push_back(std::uint64_t{r.Sekunden(i)} * 1000u + r.Millisekunden(i));
      }
      return true;
    });
  } else {
    std::ifstream ein(datei);
    for (std::uint64_t x; ein >> x;) t.push_back(x);
  }
  if (t.size() < 2) {
    std::printf("%-10s too few stamps (%zu)\n", name.c_str(), t.size());
    return 1;
  }
  const std::uint64_t spanne = t.back() - t.front();
  const double soll = static_cast<double>(spanne) + 1.0;
  const double fehlend = std::max(0.0, soll - static_cast<double>(t.size()));
  std::uint64_t luecke = 0, null = 0, ab2 = 0, ab5 = 0, rueckwaerts = 0;
  std::string wo;  // where the gaps above 5 ms lie, in seconds from the first stamp
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i] < t[i - 1]) {
      ++rueckwaerts;
      continue;
    }
    const std::uint64_t d = t[i] - t[i - 1];
    luecke = std::max(luecke, d);
    null += d == 0;
    ab2 += d >= 2;
    if (d > 5) {
      ++ab5;
      if (ab5 <= 8) {
        char b[48];
        std::snprintf(b, sizeof b, " %.3fs:%llums", static_cast<double>(t[i - 1] - t.front()) / 1000.0,
                      static_cast<unsigned long long>(d));
        wo += b;
      }
    }
  }
  std::printf("%-10s samples %8zu  span %7.3f s  missing %6.3f %%  longest gap %3llu ms  mean interval %.4f ms"
              "  intervals 0 ms %5llu  >=2 ms %5llu  >5 ms %3llu%s\n",
              name.c_str(), t.size(), static_cast<double>(spanne) / 1000.0, 100.0 * fehlend / soll,
              static_cast<unsigned long long>(luecke), static_cast<double>(spanne) / static_cast<double>(t.size() - 1),
              static_cast<unsigned long long>(null), static_cast<unsigned long long>(ab2),
              static_cast<unsigned long long>(ab5),
              rueckwaerts ? "  (clock stepped back)" : "");
  if (!wo.empty()) std::printf("%-10s gaps above 5 ms at%s\n", "", wo.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string was = argc > 1 ? argv[1] : "";
  if (was == "projekt" && argc == 3) return Projekt(argv[2]);
  if (was == "takt" && argc == 4) return Takt(std::atof(argv[2]), argv[3]);
  if (was == "auswerten" && argc == 4) return Auswerten(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: %s projekt <program folder> | takt <seconds> <file> | auswerten <name> <file>\n",
               argv[0]);
  return 2;
}
