#include "SignalPanels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "Zeitstempel.h"

namespace core {

// ---- Time-scale controls -------------------------------------------------------------------------

double SkalaAusSchieber(int position) {
  const double s = position * 0.01 * 20;
  return s == 0.0 ? kKleinsteSkala : s;
}

int SchieberAusSkala(double skala) { return static_cast<int>(std::trunc(skala * 5)); }

std::optional<double> SkalaAusFeld(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Read in the C locale whatever the process locale is; a comma counts as the decimal point.
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', '.');
  std::istringstream ein(t);
  ein.imbue(std::locale::classic());
  double v = 0.0;
  ein >> v;
  if (ein.fail() || !std::isfinite(v)) return std::nullopt;
  if (v == 0.0) v = kKleinsteSkala;
  if (v >= kGroessteSkala) v = kGroessteSkala;
  return v;
}

std::string SkalaFeldText(double skala) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.2f", skala);
  std::string t = puffer;
  // snprintf follows the process locale's decimal mark; the field reads either.
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  return t;
}

bool SchieberAenderungZaehlt(bool fensterAktiv, bool fokus, std::uint32_t jetzt, std::uint32_t gezeigtTick) {
  return fensterAktiv && fokus && jetzt - gezeigtTick >= 1000;
}

// ---- Signal-info and cursor panels ---------------------------------------------------------------

std::optional<SignalInfoTexte> SignalInfoPruefen(double& gespeichert, std::uint32_t saetze,
                                                 std::uint32_t ausstehend, bool aufzeichnend, double skala,
                                                 const std::string& dauerText, const std::string& angezeigt) {
  const double schluessel =
      aufzeichnend ? static_cast<double>(saetze) + ausstehend : static_cast<double>(saetze) + skala;
  if (schluessel == gespeichert && angezeigt != "<AnzMesspunkte>" && !angezeigt.empty()) return std::nullopt;
  SignalInfoTexte t;
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%2.2f", skala);
  t.skala = puffer;
  const std::uint32_t n = aufzeichnend ? saetze + ausstehend : saetze;
  std::snprintf(puffer, sizeof puffer, "%u     ", n);
  t.messpunkte = puffer;
  t.dauer = dauerText;
  gespeichert = skala + saetze;
  return t;
}

std::string DifferenzText(std::uint32_t t1, std::uint32_t t2) {
  const std::uint32_t d = t2 > t1 ? t2 - t1 : t1 - t2;
  std::string text = DauerText(d);
  if (d != 0) {
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, " (=%2.1f Hz)", 1000.0 / d);
    text += puffer;
  }
  return text;
}

}  // namespace core
