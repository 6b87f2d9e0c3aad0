#include "TestNaehte.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "Aufzeichnung.h"
#include "GraDatei.h"

namespace programm {

namespace {

std::optional<std::uint64_t> Wert(const std::string& datei, const std::string& schluessel) {
  std::ifstream ein(datei);
  std::string zeile;
  while (std::getline(ein, zeile)) {
    if (zeile.rfind(schluessel + "=", 0) != 0) continue;
    const std::string text = zeile.substr(schluessel.size() + 1);
    char* ende = nullptr;
    const unsigned long long n = std::strtoull(text.c_str(), &ende, 10);
    if (ende == text.c_str()) return std::nullopt;
    return n;
  }
  return std::nullopt;
}

}  // namespace

void TestNaehteInstallieren() {
  const char* env = std::getenv("ZANTRO_TESTNAEHTE");
  if (env == nullptr || *env == '\0') return;
  const std::string datei = env;
  aufzeichnung::AufzeichnungsHaken& h = aufzeichnung::Haken();
  h.freierSpeicher = [datei](const std::string& pfad) -> std::optional<std::uint64_t> {
    if (auto n = Wert(datei, "frei")) return n;
    return aufzeichnung::FreierSpeicher(pfad);
  };
  h.dateiGroesse = [datei](const std::string& pfad) -> std::optional<std::uint64_t> {
    if (auto n = Wert(datei, "groesse")) return n;
    return signale::DateiGroesse(pfad);
  };
  signale::WertDateiSchreibGrenzeSetzen([datei](std::size_t) -> std::optional<std::size_t> {
    if (auto n = Wert(datei, "schreiben")) return static_cast<std::size_t>(*n);
    return std::nullopt;
  });
}

}  // namespace programm
