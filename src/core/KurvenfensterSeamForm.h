#pragma once
// How the main window sees a signal window. The signal window itself comes with its own
// subsystem; until then a placeholder shows an empty MDI child titled with the window's name.
#include <QMdiSubWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProjektBaum.h"

class QMdiArea;

namespace core {

class Kurvenfenster {
 public:
  virtual ~Kurvenfenster() = default;
  // The MDI child that shows the window; it belongs to the MDI area.
  virtual QMdiSubWindow* Unterfenster() = 0;
  // The window's settings file "<project>/<folder>/Kurvenfenster.CRV".
  virtual std::string CrvPfad() const = 0;
  virtual void CrvPfadSetzen(const std::string& crvPfad) = 0;
  // The window's name (its folder's name), also its caption.
  virtual std::string Name() const = 0;
  // Reads the window's settings and loads its signals; `fortschritt(i)` after each signal.
  virtual bool Laden(const std::vector<KurvenEintrag>& kurven,
                     const std::function<void(int)>& fortschritt) = 0;
  // Writes the window's settings file.
  virtual void EinstellungenSpeichern() = 0;
  // Recording state as far as the main window needs it.
  virtual bool Aufzeichnend() const = 0;
  // Stops a running recording and flushes what it recorded.
  virtual void AufzeichnungStoppen() = 0;
  // The sampling interval in ms, 0 when the window has none.
  virtual std::uint32_t AbtastIntervallMs() const = 0;
  // The shown range (counted from 0) and the number of ranges; a window without ranges has 0.
  virtual int AngezeigterBereich() const { return 0; }
  virtual int BereichAnzahl() const { return 0; }
};

// Creates the window for a settings file as a child of the MDI area.
using KurvenfensterFabrik = std::function<Kurvenfenster*(QMdiArea* bereich, const std::string& crvPfad)>;

// The placeholder: an empty MDI child with the window's name as caption; it never records.
class PlatzhalterKurvenfensterForm : public QMdiSubWindow, public Kurvenfenster {
  Q_OBJECT
 public:
  PlatzhalterKurvenfensterForm(QMdiArea* bereich, const std::string& crvPfad);

  QMdiSubWindow* Unterfenster() override { return this; }
  std::string CrvPfad() const override { return crvPfad_; }
  void CrvPfadSetzen(const std::string& crvPfad) override;
  std::string Name() const override;
  bool Laden(const std::vector<KurvenEintrag>& kurven, const std::function<void(int)>& fortschritt) override;
  void EinstellungenSpeichern() override;
  bool Aufzeichnend() const override { return false; }
  void AufzeichnungStoppen() override {}
  std::uint32_t AbtastIntervallMs() const override { return 0; }

 private:
  std::string crvPfad_;
};

KurvenfensterFabrik PlatzhalterFabrik();

}  // namespace core
