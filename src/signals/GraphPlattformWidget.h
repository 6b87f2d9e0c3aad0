#pragma once
// Embedded by the signal window.
//
// The drawing surface of a signal window (TGraphPlattformWin): the area right of the label strip
// on which every signal paints its band. It is as large as the visible part only; the window
// owns the scroll bars and tells the surface its scroll positions (a time axis may be far wider
// than any widget can be). The surface keeps a back buffer: NeuZeichnen and NeuesZeichnen paint
// into it (taking the window's lock), paintEvent only shows it with the overlays on top (time
// cursor, difference cursor, zoom rectangle). It turns mouse gestures into cursor moves, zoom
// rectangles, label drags and the properties shortcut, offers the context menu and owns the
// comment labels and snapshot markers (TMyLabel children).
//
// What the window decides it hears through the Qt signals below; all are emitted on the GUI
// thread and meant for direct connections.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "GraphMalen.h"

class QMenu;
class QAction;

namespace signale {

class FensterDaten;
class GraphClass;
class TMyLabel;

// Commands of the context menu that the window (or the main window) carries out. `index` is the
// signal under the mouse where the command needs one (else -1).
enum class PlattformBefehl {
  NeueKurve,                // the window's new-signal command
  KurvenVerwalten,          // action aKurvenVerwalten
  Eigenschaften,            // properties of signal `index`, then full redraw and lower axis
  AdresseAendern,           // AdresseAendern of signal `index`, full redraw, axis, label strip
  Suchen,                   // action aGeheZuZeitangabe
  KurveninhaltLoeschen,     // action aKurveninhaltLoeschen
  KurvenKomplettLoeschen,   // action aKurvenKomplettLoeschen
  OperandLoeschen,          // action aOperandEntfernen
  SignaleInDenHintergrund,  // the main window's background-signal actions
  HintergrundLoeschen,
  HintergrundWiederNachVorne,
  HintergrundSignalVerschieben,
  GeheZuKommentarfeld,  // the go-to-comment dialog
  StandardZeitachse,    // time scale 30.0 ms per pixel
};

class TGraphPlattformWin : public QWidget {
  Q_OBJECT
 public:
  // `daten` must outlive the surface.
  TGraphPlattformWin(FensterDaten& daten, QWidget* parent = nullptr);
  ~TGraphPlattformWin() override;

  FensterDaten& Daten() const { return daten_; }

  // ---- Painting
  // Full redraw: background, every signal's band (grid, curve from its first visible sample),
  // the uncovered parts in the window colour; then the widget repaints. Does nothing while the
  // window loads its signals.
  void NeuZeichnen();
  // Draws what is new since the last drawing (each signal from the index where it stopped); the
  // signals in `ganzNeu`, and those whose y scale changed, get their band and whole curve anew.
  void NeuesZeichnen(const std::vector<const GraphClass*>& ganzNeu = {});
  // The back buffer as last painted (without overlays).
  const QImage& Bild() const { return bild_; }
  // The mark icons that the first signal's curve collected (at most 199), for the upper axis.
  const std::vector<MarkenSymbol>& MarkenSymbole() const { return marken_; }

  // ---- View state the window sets (each takes effect with the next drawing)
  // Horizontal scroll position in pixels (also written to the window data's view state) and
  // vertical scroll position.
  void ScrollSetzen(int horz, int vert);
  int HorzScroll() const;
  int VertScroll() const { return vertScroll_; }
  void RasterSetzen(bool horizontal, bool vertikal);
  bool RasterHorz() const { return rasterHorz_; }
  bool RasterVert() const { return rasterVert_; }
  // Background-signal shift in ms (signed).
  void HintergrundVerschiebungSetzen(std::int32_t ms);
  std::int32_t HintergrundVerschiebung() const;
  void SelektierteKurveSetzen(GraphClass* kurve) { selektiert_ = kurve; }
  GraphClass* SelektierteKurve() const { return selektiert_; }
  // Width of the label strip (for the zoom arithmetic).
  void BeschriftungsBreiteSetzen(int breite) { beschriftungsBreite_ = breite; }
  // The main window's state that the zoom needs: time-measure mouse mode, scale field enabled.
  void ZeitmessModusSetzen(bool an) { zeitmessen_ = an; }
  void SkalierungsFeldAktivSetzen(bool an) { skalaFeldAktiv_ = an; }
  // The paint parameters of the next drawing (derived from the state above and the window data).
  MalParameter Parameter() const;

  // ---- Time cursor and difference cursor (positions are the left edges of their 5-pixel
  // columns; the middle is left + 2)
  void SetZeitCursor(int links);
  int ZeitCursorLinks() const { return zeitCursorLinks_; }
  // The time a go-to put the cursor on (the window's KurvenfensterLogik::CursorZiel); the
  // read-outs show the value at that time while it holds. Moving the cursor drops it.
  void ZeitCursorZielSetzen(std::optional<ZeitCursorZiel> ziel) { zeitCursorZiel_ = ziel; }
  void ZeitCursorSichtbarSetzen(bool an);
  bool ZeitCursorSichtbar() const { return zeitCursorSichtbar_; }
  // The blink phase the window's timer toggles (grey instead of the cursor colour).
  void ZeitCursorBlinkSetzen(bool an);
  bool ZeitCursorGegriffen() const;
  int DiffCursorLinks() const { return diffCursorLinks_; }
  bool DiffCursorSichtbar() const { return diffCursorSichtbar_; }
  bool DiffCursorPlatzieren() const { return diffPlatzieren_; }
  void DiffCursorZeigen();     // shows it and starts placing it
  void DiffCursorVerbergen();  // hides it, ends placing, emits diffCursorVerborgen
  // The zoom rectangle as last drawn (null when none).
  QRect ZoomRechteck() const { return zoomRechteck_; }

  // ---- Signals under a y of the surface (band from curve-rectangle top to bottom, scrolled)
  int KurveAnPosition(int y) const;

  // ---- Comment labels and snapshot markers
  // A new comment label at (x, y) (the context-menu command): error 1101 without signals,
  // nothing at 199 labels. Returns the label or null.
  TMyLabel* NeueBeschriftung(int x, int y);
  // The same for callers that know the surface only by its class name (the main window's wizard).
  Q_INVOKABLE void NeueBeschriftungBei(int x, int y) { NeueBeschriftung(x, y); }
  // A comment label as the window's settings file gives it (hidden until positioned); null when
  // 199 exist already.
  TMyLabel* BeschriftungHinzufuegen(const std::string& text, std::uint32_t zeitMs, int top,
                                    std::uint32_t textFarbe, std::uint32_t hintergrundFarbe);
  // A snapshot marker; null when 199 exist already.
  TMyLabel* SnapShotMarkeHinzufuegen(std::uint32_t zeitMs, const std::string& datei);
  const std::vector<TMyLabel*>& Beschriftungen() const { return labels_; }
  const std::vector<TMyLabel*>& SnapShotMarken() const { return marker_; }
  void BeschriftungLoeschen(TMyLabel* label);
  void AlleBeschriftungenLoeschen();
  void AlleSnapShotMarkenLoeschen();
  // Places labels and markers by their anchor times (visible only within the loaded samples).
  void BeschriftungenPositionieren();
  // Keep labels on their signals while bands move: store before, restore after.
  void BeschriftungsPositionenSpeichern();
  void BeschriftungsPositionenWiederherstellen();
  // All signals big or small (context menu); the window lays the bands out in between through
  // kurvenAnordnenNoetig.
  void AlleSignaleGroesse(bool klein);

  // ---- Copying a signal: the process-wide copy buffer (description-file path)
  static std::string KopierPuffer();
  static void KopierPufferSetzen(const std::string& pfad);
  // Copy the tagged signal's description file / paste it into this window (without values).
  void KurveKopieren(int index);
  void KurveEinfuegen();

  // The context menu (built once; shown by contextMenuEvent). Exposed for tests.
  QMenu* KontextMenue() const { return menue_; }
  // Prepares the menu for a popup at the last mouse y (items shown, hidden, captioned).
  void MenueVorbereiten();
  // The language texts of the menu items.
  void SpracheSetzen();
  // The label whose menu was opened last (moving over a label sets it).
  TMyLabel* PopupLabel() const { return popupLabel_; }

  // Used by TMyLabel.
  void LabelZiehenBeginnen(TMyLabel* label, QPoint griff);
  void LabelZiehenBeenden();
  void LabelMausBewegung(TMyLabel* label, QPoint plattformPos);
  TMyLabel* GezogenesLabel() const { return gezogen_; }
  QMenu* LabelMenue() const { return labelMenue_; }
  void MausYSetzen(int y) { mausY_ = y; }

 signals:
  // The time cursor moved (the window updates its read-outs and the label strip).
  void zeitCursorBewegt(int links);
  // The difference cursor moved / was hidden (the main window empties its three read-outs).
  void diffCursorBewegt(int links);
  void diffCursorVerborgen();
  // A zoom rectangle was chosen: apply `msProPixel`, keeping `behaltenMs` at the left edge
  // (ZeitachseSkalierungAnwenden).
  void zoomGewaehlt(std::uint32_t behaltenMs, double msProPixel);
  // Left double click on a band: properties of the selected signal.
  void eigenschaftenGewuenscht();
  // A context-menu command for the window.
  void befehl(signale::PlattformBefehl befehl, int index);
  // The main window's message field (empty text: clear it).
  void meldungsText(const QString& text);
  // The window lays the bands out again (KurvenAnordnen, PlattformHoeheAnpassen).
  void kurvenAnordnenNoetig();
  // A pasted description file is to be loaded as a new foreground signal (KurveLaden).
  // `geladen` is set by the receiver to tell whether it worked.
  void kurveLaden(const QString& iniPfad, bool* geladen);
  // Labels were added, deleted or renamed (the go-to-comment list is to be refilled).
  void beschriftungenGeaendert();
  // Label strip and axes are to be repainted.
  void beschriftungNeuZeichnen();
  // The surface changed size (the window notes a resize).
  void groesseGeaendert();
  // A snapshot marker was double-clicked: its snapshot file is to be evaluated.
  void snapShotAuswerten(const QString& datei);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void MenueAufbauen();
  // The search and go-to-label items are enabled exactly when their dialogs are bound.
  void GeheZuFreigeben();
  // A comment label's double click and its menu's properties item open its text dialog.
  void TextDialogAnbinden(TMyLabel* label);
  void ZeichnenIntern(bool komplett, const std::vector<const GraphClass*>& ganzNeu = {});
  MalParameter ParameterGesperrt() const;  // the window's lock held
  void UnbedecktesLoeschen(const MalParameter& p);
  void MenueBefehl(const QString& name);

  FensterDaten& daten_;
  QImage bild_;
  std::vector<MarkenSymbol> marken_;
  int vertScroll_ = 0;
  bool rasterHorz_ = true;
  bool rasterVert_ = true;
  GraphClass* selektiert_ = nullptr;
  int beschriftungsBreite_ = 200;
  bool zeitmessen_ = false;
  bool skalaFeldAktiv_ = true;

  int zeitCursorLinks_ = 5;
  std::optional<ZeitCursorZiel> zeitCursorZiel_;
  bool zeitCursorSichtbar_ = true;
  bool zeitCursorBlink_ = false;
  int diffCursorLinks_ = 0;
  bool diffCursorSichtbar_ = false;

  // Private state of the surface.
  bool zoomAktiv_ = false;
  bool diffPlatzieren_ = false;
  int mausDownX_ = 0, mausDownY_ = 0;
  QRect zoomRechteck_;
  int mausY_ = 0;
  TMyLabel* gezogen_ = nullptr;
  QPoint griff_;
  TMyLabel* popupLabel_ = nullptr;

  std::vector<TMyLabel*> labels_;  // children of the surface
  std::vector<TMyLabel*> marker_;

  QMenu* menue_ = nullptr;
  QMenu* labelMenue_ = nullptr;
  int menueIndex_ = -1;  // the tag: signal under the mouse when the menu opened
  // Where each signal's last drawing stopped (the start of the next incremental drawing).
  std::unordered_map<const GraphClass*, std::uint32_t> naechster_;
};

}  // namespace signale
