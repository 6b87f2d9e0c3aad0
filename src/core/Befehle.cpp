#include "Befehle.h"

#include <atomic>

#include "Sprachen.h"

namespace core {

namespace {

std::atomic<bool> g_fullDebug{false};

struct BefehlsWort {
  const char* wort;
  WartungsBefehl befehl;
};
constexpr BefehlsWort kBefehle[] = {
    {"FULLDEBUG", WartungsBefehl::FullDebug},
    {"MPI", WartungsBefehl::Mpi},
    {"LOG", WartungsBefehl::Log},
    {"EXPORT", WartungsBefehl::Export},
    {"TRACEON", WartungsBefehl::TraceEin},
    {"TRACEOFF", WartungsBefehl::TraceAus},
    {"DIAG", WartungsBefehl::Diag},
    {"H+", WartungsBefehl::HPlus},
};

std::string HandbuchDatei(const std::string& ordner, const char* kuerzel) {
  return ordner + "Zantro-Analyzer-" + kuerzel + ".PDF";
}

}  // namespace

WartungsBefehl WartungsBefehlErkennen(std::string_view eingabe) {
  std::string gross(eingabe);
  for (char& c : gross) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const auto& b : kBefehle) {
    if (gross == b.wort) return b.befehl;
  }
  return WartungsBefehl::Unbekannt;
}

bool FullDebugAktiv() { return g_fullDebug.load(std::memory_order_relaxed); }
void FullDebugSetzen(bool an) { g_fullDebug.store(an, std::memory_order_relaxed); }

HandbuchWahl HandbuchSuchen(int sprache, const std::string& programmOrdner,
                            const std::function<std::string(const std::string&)>& finden) {
  const char* kuerzel = "EN";
  switch (sprache) {
    case kDeutsch:
      kuerzel = "DE";
      break;
    case kItaliano:
      kuerzel = "IT";
      break;
    case kFrancais:
      kuerzel = "FR";
      break;
    case kEspanol:
      kuerzel = "ES";
      break;
    default:
      break;
  }
  HandbuchWahl wahl;
  for (const char* k : {kuerzel, sprache == kDeutsch ? "DE" : "EN"}) {
    wahl.pfad = HandbuchDatei(programmOrdner, k);
    std::string gefunden = finden(wahl.pfad);
    if (!gefunden.empty()) {
      wahl.pfad = gefunden;
      wahl.vorhanden = true;
      return wahl;
    }
  }
  return wahl;
}

}  // namespace core
