#include "Darstellung.h"

#include <charconv>

namespace signale {

const std::array<FarbEintrag, kDarstellungsFarben>& FarbTabelle() {
  using G = core::GlobaleEinstellungen;
  static const std::array<FarbEintrag, kDarstellungsFarben> tabelle = {{
      {2042, &G::Fenster},
      {1340, &G::SignalHintergrund},
      {1341, &G::Raster},
      {1338, &G::ZeitCursor},
      {1339, &G::DiffCursor},
      {1342, &G::VergleichsSignal},
  }};
  return tabelle;
}

FarbListe FarbenLesen(const core::GlobaleEinstellungen& g) {
  FarbListe f{};
  for (std::size_t i = 0; i < kDarstellungsFarben; ++i) f[i] = g.*FarbTabelle()[i].variable;
  return f;
}

void FarbenSchreiben(core::GlobaleEinstellungen& g, const FarbListe& farben) {
  for (std::size_t i = 0; i < kDarstellungsFarben; ++i) g.*FarbTabelle()[i].variable = farben[i];
}

int LinienStaerkeAusText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int n = 0;
  const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || fehler != std::errc() || ende != text.data() + text.size()) return 1;
  return n >= 1 && n <= 10 ? n : 1;
}

Vorlieben VorliebenLesen(const core::GlobaleEinstellungen& g) {
  return {g.bBevorzugteEinstellungKlein, g.tcBevorzugteSignalfarbe, g.iBevorzugteLinienStaerke,
          g.bBevorzugtMesspunkteAnzeigen};
}

void VorliebenSchreiben(core::GlobaleEinstellungen& g, const Vorlieben& v) {
  g.bBevorzugteEinstellungKlein = v.klein;
  g.tcBevorzugteSignalfarbe = v.farbe;
  g.LastColor = v.farbe;
  g.iBevorzugteLinienStaerke = v.linienStaerke;
  g.bBevorzugtMesspunkteAnzeigen = v.messpunkte;
}

}  // namespace signale
