#pragma once
// The help wizard's panel of the main window: a title and up to twenty clickable steps.
#include <QFrame>

#include <vector>

#include "HilfeWizard.h"

class QLabel;

namespace core {

class HilfePanel : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kLabelAnzahl = 20;
  explicit HilfePanel(QWidget* parent);
  // Hides every step, then shows the given ones from the top with their captions and codes.
  void SchritteZeigen(const std::vector<HilfeWizardSchritt>& schritte);
  QLabel* lHilfPanelUeberschrift = nullptr;
  std::vector<QLabel*> labels;
  int aufbauten = 0;  // how often the steps were laid out

 signals:
  void aktion(int code);

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;
};

}  // namespace core
