#pragma once
// How the main window sees a signal window. The signal window itself lives in the signals
// library, which the executable binds through a factory; without one a placeholder shows an
// empty MDI child titled with the window's name.
#include <QMdiSubWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProjektBaum.h"

class QMdiArea;

namespace core {

// What the main window's signal-info box shows of the active window.
struct KurvenfensterSignalInfo {
  std::uint32_t saetze = 0;      // records in the first signal's value file
  std::uint32_t ausstehend = 0;  // the first signal's pending write entries
  bool aufzeichnend = false;
  double skala = 0.0;  // ms per pixel
  std::string dauer;   // the first signal's duration text
};

// What the main window's cursor panel shows of the active window.
struct KurvenfensterCursorInfo {
  std::uint32_t zeitMs = 0;  // relative time at the time cursor
  std::string zeitAbsolut;   // date and time at the time cursor
  bool diffSichtbar = false;
  std::uint32_t diffMs = 0;  // relative time at the difference cursor
  std::string diffAbsolut;
};

// The background-signal commands that the main window hands to the active window.
enum class HintergrundBefehl {
  KurvenAlsHintergrund,  // the window's recording becomes its background
  Loeschen,              // the background signals are deleted
  NachVorne,             // the background values replace the signals' values
  Verschieben,           // the background shift dialog
};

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
  // Writes the window's settings file (a signal window also its labels and its signals'
  // description files, as closing does). Value files are not touched, so it may run while the
  // window records.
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

  // ---- The main window's signal panels and background commands. The defaults are those of a
  // window without signals.
  // False when the window has no signals.
  virtual bool SignalInfoLesen(KurvenfensterSignalInfo& info) const {
    (void)info;
    return false;
  }
  // False when the window has no signals; the window repaints its lower time axis.
  virtual bool CursorInfoLesen(KurvenfensterCursorInfo& info) {
    (void)info;
    return false;
  }
  virtual double Skalierung() const { return 0.0; }
  // The relative time at the left edge of the drawing (start of the shown range + horizontal
  // scroll x scale).
  virtual std::uint32_t ZeitAmLinkenRand() const { return 0; }
  // Applies a time scale; `behaltenMs` is the time to keep in place (0: the left-edge time).
  virtual void SkalierungAnwenden(std::uint32_t behaltenMs, double skala) {
    (void)behaltenMs;
    (void)skala;
  }
  // ---- Signals by their description file (project tree) and loading a value file. False when
  // the window has no such signal or cannot load it.
  // The signal becomes the selected one and is scrolled into view.
  virtual bool KurveSelektierenNachPfad(const std::string& iniPfad) {
    (void)iniPfad;
    return false;
  }
  // The signal's properties dialog.
  virtual bool KurveEigenschaftenNachPfad(const std::string& iniPfad) {
    (void)iniPfad;
    return false;
  }
  // The signal of a value file (and its description file beside it) joins the window.
  virtual bool WerteDateiLaden(const std::string& graPfad) {
    (void)graPfad;
    return false;
  }

  // Whether the window folder holds a background folder.
  virtual bool HintergrundVorhanden() const { return false; }
  // Runs a background command after the main window's checks; false when it did nothing.
  virtual bool HintergrundBefehlAusfuehren(HintergrundBefehl befehl) {
    (void)befehl;
    return false;
  }
  // The recording of the window in `quellOrdner` becomes this window's background.
  virtual bool HintergrundAusFenster(const std::string& quellOrdner) {
    (void)quellOrdner;
    return false;
  }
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
