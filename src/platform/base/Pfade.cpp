#include "Pfade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {
namespace {

std::mutex g_ordnerLock;
std::string g_ordner;       // guarded by g_ordnerLock
std::string g_dateiOrdner;  // guarded by g_ordnerLock

std::string MitSchraegstrich(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string StandardDateiOrdner() {
  if (QCoreApplication::instance() != nullptr) {
    return MitSchraegstrich(QCoreApplication::applicationDirPath().toStdString());
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return MitSchraegstrich(exe.parent_path().string());
  return MitSchraegstrich(std::filesystem::current_path(ec).string());
}

std::string StandardOrdner() {
  if (const char* env = std::getenv("ZANTRO_HOME"); env != nullptr && *env != '\0') {
    return MitSchraegstrich(env);
  }
  return StandardDateiOrdner();
}

bool GleichOhneFall(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 && y < 0x80) {
      if (std::tolower(x) != std::tolower(y)) return false;
    } else if (x != y) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ProgrammOrdner() {
  std::lock_guard lock(g_ordnerLock);
  if (g_ordner.empty()) g_ordner = StandardOrdner();
  return g_ordner;
}

void ProgrammOrdnerSetzen(const std::string& ordner) {
  std::lock_guard lock(g_ordnerLock);
  g_ordner = ordner.empty() ? std::string() : MitSchraegstrich(ordner);
}

std::string SystemOrdner() { return MitSchraegstrich(PfadFinden(ProgrammOrdner() + "__SYSTEM")); }

std::string ProgrammDateiOrdner() {
  std::lock_guard lock(g_ordnerLock);
  if (g_dateiOrdner.empty()) g_dateiOrdner = StandardDateiOrdner();
  return g_dateiOrdner;
}

void ProgrammDateiOrdnerSetzen(const std::string& ordner) {
  std::lock_guard lock(g_ordnerLock);
  g_dateiOrdner = ordner.empty() ? std::string() : MitSchraegstrich(ordner);
}

std::string MitgelieferteDateiFinden(const std::string& name) {
  for (const std::string& ordner : {ProgrammOrdner(), ProgrammDateiOrdner()}) {
    const std::string pfad = PfadFinden(ordner + name);
    std::error_code ec;
    if (std::filesystem::is_regular_file(pfad, ec)) return pfad;
  }
  return {};
}

std::string PfadFinden(std::string_view pfad) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string ganz(pfad);
  if (ganz.empty() || fs::exists(fs::path(ganz), ec)) return ganz;

  bool schraegAmEnde = ganz.back() == '/';
  fs::path gefunden = ganz.front() == '/' ? fs::path("/") : fs::path(".");
  bool relativ = ganz.front() != '/';
  fs::path eingabe(ganz);
  for (const auto& teil : eingabe) {
    std::string name = teil.string();
    if (name.empty() || name == "/") continue;
    fs::path direkt = gefunden / name;
    if (name == "." || name == ".." || fs::exists(direkt, ec)) {
      gefunden = direkt;
      continue;
    }
    bool treffer = false;
    for (fs::directory_iterator it(gefunden, ec), ende; !ec && it != ende; it.increment(ec)) {
      std::string kandidat = it->path().filename().string();
      if (GleichOhneFall(kandidat, name)) {
        gefunden = gefunden / kandidat;
        treffer = true;
        break;
      }
    }
    if (!treffer) return ganz;
  }
  std::string ergebnis = gefunden.lexically_normal().string();
  if (relativ && ergebnis.rfind("./", 0) == 0) ergebnis.erase(0, 2);
  if (schraegAmEnde && (ergebnis.empty() || ergebnis.back() != '/')) ergebnis += '/';
  return ergebnis;
}

namespace {
std::atomic<std::uint32_t (*)()> tickUhr{nullptr};
}  // namespace

void TickUhrSetzen(std::uint32_t (*uhr)()) { tickUhr.store(uhr); }

std::uint32_t TickMs() {
  if (auto* uhr = tickUhr.load(std::memory_order_relaxed)) return uhr();
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(ms);
}

}  // namespace platform
