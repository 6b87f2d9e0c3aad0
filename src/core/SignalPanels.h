#pragma once
// The main window's signal panels without widgets: the arithmetic of the time-scale track bar and
// field, the change check and texts of the signal-info box and the difference text of the
// cursor panel.
#include <cstdint>
#include <optional>
#include <string>

namespace core {

// ---- Time-scale controls -------------------------------------------------------------------------
inline constexpr double kKleinsteSkala = 0.02;
inline constexpr double kGroessteSkala = 50000.0;
// Track bar position to scale: position x 0.01 x 20; 0 becomes the smallest scale.
double SkalaAusSchieber(int position);
// Scale to track bar position: truncate(scale x 5).
int SchieberAusSkala(double skala);
// The scale field's text: nullopt when empty or no number; 0 becomes the smallest scale, 50000 or
// more becomes 50000; a negative value is passed on unchanged.
std::optional<double> SkalaAusFeld(const std::string& text);
// The scale as the scale field shows it: two decimals as the signal-info box shows the scale,
// trailing zeros dropped, a point as decimal mark ("14.48", "3.4", "50000"), so that reading the
// field back gives what the box shows.
std::string SkalaFeldText(double skala);
// A track-bar change counts only with an active window, the focus on the bar and at least
// 1000 ms after the window was shown.
bool SchieberAenderungZaehlt(bool fensterAktiv, bool fokus, std::uint32_t jetzt, std::uint32_t gezeigtTick);

// ---- Signal-info and cursor panels ---------------------------------------------------------------
// What the signal-info box shows of the active window.
struct SignalInfoTexte {
  std::string messpunkte;  // "%u     "
  std::string dauer;
  std::string skala;  // "%2.2f"
};
// The change check of the box: `gespeichert` is the key kept between calls. Returns the texts to
// show when the box needs a refresh (and updates the key), nullopt when it stays as it is.
// `angezeigt` is what the measuring-point label shows now.
std::optional<SignalInfoTexte> SignalInfoPruefen(double& gespeichert, std::uint32_t saetze,
                                                 std::uint32_t ausstehend, bool aufzeichnend, double skala,
                                                 const std::string& dauerText, const std::string& angezeigt);
// The difference label: the duration text of |t2 - t1| followed, when not 0, by " (=%2.1f Hz)".
std::string DifferenzText(std::uint32_t t1, std::uint32_t t2);

}  // namespace core
