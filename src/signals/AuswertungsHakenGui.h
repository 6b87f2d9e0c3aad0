#pragma once
// Where a signal window reaches the searches, tables and exports of the analysis library, which
// links the signals and so cannot be linked by them: the executable sets these hooks. Without a
// hook its control stays disabled.
#include <functional>

class QWidget;

namespace signale {

class GraphClass;
class TMDI_GraphForm;

struct AuswertungsHaken {
  // The measured-point table of one signal, modal (the properties dialog's button).
  std::function<void(QWidget* owner, GraphClass& kurve)> messpunkteTabelle;
  // The go-to-label dialog (the drawing surface's command).
  std::function<void()> geheZuKommentarfeld;
  // The window's search dialog (aGeheZuZeitangabe): created once per window and shown.
  std::function<void(TMDI_GraphForm& fenster)> geheZuZeitangabe;
  // The window's print dialog (aDrucken), modal.
  std::function<void(TMDI_GraphForm& fenster)> drucken;
};

void AuswertungsHakenSetzen(AuswertungsHaken haken);
const AuswertungsHaken& Auswertung();

}  // namespace signale
