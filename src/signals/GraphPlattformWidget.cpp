/*
 * Draws the signals of one window into an offscreen RGB32 image and shows it, with the zoom frame
 * and the two cursors painted over it in paintEvent. ZeichnenIntern takes the window's lock once
 * per signal: it clears the area outside the bands, draws backgrounds and grids, then the
 * background signals and the curves. naechster_ remembers, per signal, where the next incremental
 * pass resumes. Mouse handlers share the press and grab flags with every other surface and drive
 * the time cursor, the difference cursor, label dragging and the zoom rectangle. Context-menu
 * commands are handled here or sent on as `befehl`. Copy and paste pass a signal's
 * description-file path through one process-wide buffer.
 */
#include "GraphPlattformWidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "AuswertungsHakenGui.h"
#include "BeschriftungAendernDlg.h"
#include "Einstellungen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "GraphMalenGui.h"
#include "MenueKuerzelGui.h"
#include "MyLabelWidget.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace signale {

namespace {
// Shared by all surfaces, as the mouse is.
bool gMausGedrueckt = false;
// Set on a left press that ZeitCursorGreift accepts and cleared on any left release; while set,
// moves drag the time cursor and paintEvent draws it in 0x000000FF.
bool gCursorGegriffen = false;
std::mutex gKopierMutex;  // guards gKopierPuffer
// Path of the description file last copied by KurveKopieren; empty means nothing to paste, and a
// successful paste empties it again.
std::string gKopierPuffer;

// The cap applies to labels_ and marker_ separately; at 199 entries the add functions return
// nullptr without a message.
inline constexpr int kMaxLabels = 199;
inline constexpr int kTextLoeschenMenue = 9800;

// Every entry here has an empty `vorgabe`, so items start without a caption. SpracheSetzen fills
// in those with a nonzero `text`; the address item's caption is set in MenueVorbereiten instead.
struct MenuePunkt {
  const char* name;
  int text;             // language text (the main window's action of the same command has it too)
  const char* vorgabe;  // caption of an item without a text of its own
};
// The context menu in its order; "-" separates, a name ending in "Menue" opens a submenu that
// takes the following items up to the next "|".
const MenuePunkt kMenue[] = {
    {"PopupNeueKurve", 1031, ""},
    {"PopupKurvenVerwalten", 1024, ""},
    {"PopupEigenschaften", 1023, ""},
    {"PopUpAdresseAendern", 0, ""},
    {"-", 0, ""},
    {"PopUpSuchen", 1041, ""},
    {"PopUpDifferenzCursorZeigen", 1139, ""},
    {"PopUpDifferenzCursorVerbergen", 1140, ""},
    {"-", 0, ""},
    {"PopUpNeueBeschriftung", 1129, ""},
    {"PopUpGeheZuKommentarfeld", 1117, ""},
    {"PopUpAlleKommentarfelderLoeschen", 1130, ""},
    {"-", 0, ""},
    {"PopupKopieren", 2050, ""},
    {"PopupEinfuegen", 2051, ""},
    {"-", 0, ""},
    {"HintergrundMenue", 1061, ""},
    {"PopUpSignaleInDenHintergrund", 1058, ""},
    {"PopUpHintergrundLoeschen", 1059, ""},
    {"PopUpHintergrundWiederNachVorne", 1060, ""},
    {"PopUpHintergrundSignalVerschieben", 1109, ""},
    {"|", 0, ""},
    {"PopupAlleSignaleGross", 1911, ""},
    {"PopupAlleSignaleKlein", 1912, ""},
    {"-", 0, ""},
    {"LoeschenMenue", kTextLoeschenMenue, ""},
    {"PopupKurveninhaltLoeschen", 1039, ""},
    {"PopupKurvenKomplettLoeschen", 1040, ""},
    {"PopupOperandLoeschen", 1910, ""},
    {"|", 0, ""},
};
// A flat list with no separators or submenus; its actions are created with empty captions, and
// each caption comes from SpracheSetzen.
const MenuePunkt kLabelMenue[] = {
    {"PopupEigenschaftenTextBeschriftung", 1008, ""},
    {"PopUpHintLoeschen", 1004, ""},
    {"PopupAlleHintsLoeschen", 1132, ""},
    {"PopupGeheZuHint", 1003, ""},
};

// Walks the display buffer from the newest sample backwards and returns the RelZeit of the first
// sample that is not a pause. `gefunden` tells a real time 0 apart from "none": it stays false for
// a null signal, an empty buffer or one holding only pauses.
std::uint32_t LetzteEchteZeit(const GraphClass* k, bool& gefunden) {
  gefunden = false;
  if (!k) return 0;
  const Messpunkt* puf = k->Anzeigepuffer();
  for (std::uint32_t i = k->AnzeigeAnzahl(); i > 0; --i) {
    if (!IstPause(puf[i - 1].Sekunden)) {
      gefunden = true;
      return puf[i - 1].RelZeit;
    }
  }
  return 0;
}
}  // namespace

// Mouse tracking lets mouseMoveEvent see moves without a button held, which the cursor-shape and
// zoom logic need. Opaque painting is declared because paintEvent covers the whole rectangle. The
// shared press and grab flags are reset so that a new surface never inherits a press from another
// one.
TGraphPlattformWin::TGraphPlattformWin(FensterDaten& daten, QWidget* parent)
    : QWidget(parent), daten_(daten) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  gMausGedrueckt = false;
  gCursorGegriffen = false;
  MenueAufbauen();
  SpracheSetzen();
}

TGraphPlattformWin::~TGraphPlattformWin() {
  // The labels are children, which ~QWidget would delete only after the lists above are gone,
  // while a label's destroyed handler still takes it out of its list: they go here first.
  gezogen_ = nullptr;
  popupLabel_ = nullptr;
  // std::exchange empties the member before any delete, so the destroyed handler's erase on
  // labels_ finds nothing while the loop runs over the detached copy.
  for (TMyLabel* l : std::exchange(labels_, {})) delete l;
  for (TMyLabel* l : std::exchange(marker_, {})) delete l;
}

// `ziel` is the menu being filled. A "...Menue" entry switches it to a new submenu, and "|"
// switches back to the top menu. Each object is named after its table entry, because
// GeheZuFreigeben, SpracheSetzen and MenueVorbereiten find items again by that name.
void TGraphPlattformWin::MenueAufbauen() {
  menue_ = new QMenu(this);
  QMenu* ziel = menue_;
  for (const MenuePunkt& m : kMenue) {
    const QString name = QString::fromLatin1(m.name);
    if (name == "-") {
      ziel->addSeparator();
    } else if (name == "|") {
      ziel = menue_;
    } else if (name.endsWith("Menue")) {
      QMenu* unter = ziel->addMenu(QString::fromUtf8(m.vorgabe));
      unter->setToolTipsVisible(true);
      unter->setObjectName(name);
      // The submenu and its action share the name: findChild<QMenu*> reaches the menu for its
      // title, and findChild<QAction*> reaches the action that MenueVorbereiten hides.
      unter->menuAction()->setObjectName(name);
      ziel = unter;
    } else {
      QAction* a = ziel->addAction(QString::fromUtf8(m.vorgabe));
      a->setObjectName(name);
      // `name` is captured by value; MenueBefehl dispatches on that string.
      connect(a, &QAction::triggered, this, [this, name] { MenueBefehl(name); });
    }
  }
  labelMenue_ = new QMenu(this);
  for (const MenuePunkt& m : kLabelMenue) {
    const QString name = QString::fromLatin1(m.name);
    QAction* a = labelMenue_->addAction(QString());
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, name] { MenueBefehl(name); });
  }
  // A disabled item's reason, where it has one, shows on hover.
  for (QMenu* m : {menue_, labelMenue_}) m->setToolTipsVisible(true);
  // The search and go-to-label dialogs are there when the analysis library bound them.
  for (QMenu* m : {menue_, labelMenue_}) connect(m, &QMenu::aboutToShow, this, &TGraphPlattformWin::GeheZuFreigeben);
  // Run once at construction too, so the enabled state is right before the first aboutToShow.
  GeheZuFreigeben();
}

void TGraphPlattformWin::GeheZuFreigeben() {
  // Every findChild here is dereferenced directly, so these object names must stay in the tables
  // above.
  menue_->findChild<QAction*>(QStringLiteral("PopUpSuchen"))->setEnabled(static_cast<bool>(Auswertung().geheZuZeitangabe));
  const bool da = static_cast<bool>(Auswertung().geheZuKommentarfeld);
  menue_->findChild<QAction*>(QStringLiteral("PopUpGeheZuKommentarfeld"))->setEnabled(da);
  labelMenue_->findChild<QAction*>(QStringLiteral("PopupGeheZuHint"))->setEnabled(da);
}

// Entries with text 0 (separators, "|" and the address item) keep their caption. The menu is
// looked up before the action because a submenu and its action share a name, and the title must go
// on the menu.
void TGraphPlattformWin::SpracheSetzen() {
  auto setzen = [](QMenu* menue, const MenuePunkt* punkte, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (punkte[i].text == 0) continue;
      const QString name = QString::fromLatin1(punkte[i].name);
      const QString text = QString::fromStdString(core::SprachText(punkte[i].text));
      if (QMenu* m = menue->findChild<QMenu*>(name)) {
        m->setTitle(text);
      } else if (QAction* a = menue->findChild<QAction*>(name)) {
        a->setText(text);
      }
    }
  };
  setzen(menue_, kMenue, std::size(kMenue));
  setzen(labelMenue_, kLabelMenue, std::size(kLabelMenue));
  core::MenueKuerzelSetzen(menue_);
  core::MenueKuerzelSetzen(labelMenue_);
}

// ---- View state ------------------------------------------------------------------------------

void TGraphPlattformWin::ScrollSetzen(int horz, int vert) {
  // Negative positions are clamped to 0. The horizontal position lives in the shared window data
  // and the vertical one only in this widget.
  daten_.ansicht.horzScrollPos = horz < 0 ? 0 : horz;
  vertScroll_ = vert < 0 ? 0 : vert;
}

int TGraphPlattformWin::HorzScroll() const { return daten_.ansicht.horzScrollPos.load(); }

void TGraphPlattformWin::HintergrundVerschiebungSetzen(std::int32_t ms) { daten_.ansicht.hintergrundVerschiebungMs = ms; }
std::int32_t TGraphPlattformWin::HintergrundVerschiebung() const { return daten_.ansicht.hintergrundVerschiebungMs.load(); }

void TGraphPlattformWin::RasterSetzen(bool horizontal, bool vertikal) {
  rasterHorz_ = horizontal;
  rasterVert_ = vertikal;
}

// Snapshot of everything a drawing step needs; the caller must already hold the window's lock.
// Parameter() takes the lock itself.
MalParameter TGraphPlattformWin::ParameterGesperrt() const {
  MalParameter p;
  p.msProPixel = daten_.ansicht.msProPixel.load();
  p.horzScroll = daten_.ansicht.horzScrollPos.load();
  p.vertScroll = vertScroll_;
  p.clientBreite = width();
  p.clientHoehe = height();
  const BereichsTabelle& tab = daten_.Bereiche();
  // The range is valid when the shown index is below max(1, count). With an empty table, index 0 <
  // 1 counts as valid; with 3 ranges and index 3 it does not.
  p.bereichGueltig = tab.Angezeigt() < std::max<std::uint32_t>(1, tab.Anzahl());
  // Start 0 when the shown index is past the table, which also covers the empty table.
  p.bereichStartMs = tab.Angezeigt() < tab.Anzahl() ? tab[tab.Angezeigt()].StartMs : 0;
  p.verschiebungMs = daten_.ansicht.hintergrundVerschiebungMs.load();
  p.rasterHorz = rasterHorz_;
  p.rasterVert = rasterVert_;
  p.beobachten = daten_.Beobachten();
  p.ladend = daten_.Ladend();
  p.zeitCursorLinks = zeitCursorLinks_;
  // A stored target time is passed on only when its Gilt check holds for the current cursor
  // position, scroll, scale and range start.
  if (zeitCursorZiel_ && zeitCursorZiel_->Gilt(zeitCursorLinks_, p.horzScroll, p.msProPixel, p.bereichStartMs)) {
    p.zeitCursorZielGesetzt = true;
    p.zeitCursorZielMs = zeitCursorZiel_->ms;
  }
  const core::GlobaleEinstellungen& g = core::Globals();
  p.signalHintergrund = g.SignalHintergrund;
  p.raster = g.Raster;
  p.vergleichsSignal = g.VergleichsSignal;
  p.fenster = g.Fenster;
  return p;
}

MalParameter TGraphPlattformWin::Parameter() const {
  auto sperre = daten_.Sperren();
  return ParameterGesperrt();
}

// ---- Painting --------------------------------------------------------------------------------

void TGraphPlattformWin::NeuZeichnen() { ZeichnenIntern(true); }
void TGraphPlattformWin::NeuesZeichnen(const std::vector<const GraphClass*>& ganzNeu) { ZeichnenIntern(false, ganzNeu); }

void TGraphPlattformWin::UnbedecktesLoeschen(const MalParameter& p) {
  BildZiel z(bild_);
  const int b = bild_.width(), h = bild_.height();
  const std::uint32_t n = daten_.KurvenAnzahl();
  if (n == 0) {
    z.Fuellen(0, 0, b, h, p.fenster);
    return;
  }
  const GraphClass* erste = daten_.Kurve(0);
  if (erste->KurvenRechteck.left > p.horzScroll) {
    z.Fuellen(0, 0, erste->KurvenRechteck.left - p.horzScroll, h, p.fenster);
  }
  int oben = 0;  // the area above the first band belongs to no band either
  for (std::uint32_t i = 0; i < n; ++i) {
    const GraphClass* k = daten_.Kurve(i);
    const int t = k->KurvenRechteck.top - p.vertScroll;
    if (t > oben) z.Fuellen(0, oben, b, t, p.fenster);
    oben = std::max(oben, k->KurvenRechteck.bottom - p.vertScroll);
  }
  if (oben < h) z.Fuellen(0, oben, b, h, p.fenster);
}

void TGraphPlattformWin::ZeichnenIntern(bool komplett, const std::vector<const GraphClass*>& ganzNeu) {
  // A zero-sized widget (minimised or not yet laid out) gets no image at all.
  if (width() <= 0 || height() <= 0) return;
  // The lock is held for one signal at a time, so that the storing thread never waits for more
  // than one band: between two holds it only appends samples (the shown range and the signal list
  // change on this thread alone), which the next drawing step takes up.
  // A surface of a new size is made, and its pages written once, before the lock is taken: the
  // kernel supplies each page of a new image at its first write (8 MB at full HD), which takes
  // milliseconds. The old surface is given back after the last hold, for the same reason.
  QImage altesBild;
  // A size change always forces a full pass, because the new image holds nothing yet. altesBild
  // lives to the end of the function, so the old image is released only after the last lock.
  if (bild_.size() != size()) {
    QImage neu(size(), QImage::Format_RGB32);
    neu.fill(0);
    altesBild.swap(bild_);
    bild_.swap(neu);
    komplett = true;
  }
  MalParameter p;
  std::uint32_t n = 0;
  {
    auto sperre = daten_.Sperren();
    daten_.ansicht.clientBreite = width();
    p = ParameterGesperrt();
    // While loading, the pass stops without drawing or calling update(), so the image keeps what
    // it held.
    if (p.ladend) return;
    if (komplett) {
      // A full pass forgets all resume points; each signal then starts from the index handed to
      // it.
      naechster_.clear();
      UnbedecktesLoeschen(p);
    }
    n = daten_.KurvenAnzahl();
  }
  // Backgrounds and grids first, then the background signals, then the curves on top.
  if (komplett) {
    for (std::uint32_t i = 0; i < n; ++i) {
      auto sperre = daten_.Sperren();
      GraphClass* k = daten_.Kurve(i);
      // Reset before the skip test, so a band skipped in this pass leaves no stale start behind
      // for the signals that read Kurve(0)'s value.
      k->ErsterGezeichneterIndex = 0;
      // The first signal is never skipped for lying outside the view; the others are, as are
      // hidden signals and an invalid range.
      if (!k->Visible || (i > 0 && BandUnsichtbar(*k, p)) || !p.bereichGueltig) continue;
      RasterZeichnen(bild_, *k, p, true);
    }
    // The other background signals start where the first one started drawing in this pass; a
    // first one that draws nothing now (its band scrolled out of view) must not hand on where it
    // started before the scroll, so the others search their start themselves.
    auto sperre = daten_.Sperren();
    for (std::uint32_t i = 0; i < daten_.HintergrundAnzahl(); ++i) daten_.Hintergrundkurve(i)->ErsterGezeichneterIndex = 0;
  }
  BildZiel ziel(bild_);
  auto zeichnen = [&](GraphClass* k, std::uint32_t start, std::vector<MarkenSymbol>* marken) {
    // A changed y scale (the minimum or maximum moved) or a request for this signal repaints
    // its band and the whole curve; otherwise only what is new is drawn.
    k->SkalierungBerechnen();
    // `ganz` forces a fresh band and grid when the y scale changed, or in an incremental pass when
    // the caller listed this signal in `ganzNeu`.
    const bool ganz = k->SkalierungGeaendert ||
                      (!komplett && std::find(ganzNeu.begin(), ganzNeu.end(), k) != ganzNeu.end());
    if (ganz) {
      // An incremental repaint of one band restarts from sample 0; in a full pass the start handed
      // in is kept.
      if (!komplett) start = 0;
      RasterZeichnen(bild_, *k, p, true);
    } else if (!komplett) {
      auto it = naechster_.find(k);
      // From the last sample drawn, so that the line joins; 0 searches anew.
      start = it == naechster_.end() ? 0 : (it->second > 0 ? it->second - 1 : 0);
    }
    KurvenErgebnis e = KurveZeichnen(ziel, *k, p, start, 0, marken);
    // An incremental pass that drew nothing keeps the previous resume point rather than storing
    // the returned end.
    if (e.gezeichnet || komplett) naechster_[k] = e.ende;
  };
  const std::uint32_t nh = daten_.HintergrundAnzahl();
  for (std::uint32_t i = 0; i < nh; ++i) {
    auto sperre = daten_.Sperren();
    GraphClass* k = daten_.Hintergrundkurve(i);
    // Background signals after the first start where the first one started in this pass, as the
    // curves below do with Kurve(0).
    const std::uint32_t start = i == 0 ? 0 : daten_.Hintergrundkurve(0)->ErsterGezeichneterIndex;
    zeichnen(k, start, nullptr);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    auto sperre = daten_.Sperren();
    GraphClass* k = daten_.Kurve(i);
    const std::uint32_t start = i == 0 ? 0 : daten_.Kurve(0)->ErsterGezeichneterIndex;
    // Only the first curve collects mark symbols, into marken_.
    zeichnen(k, start, i == 0 ? &marken_ : nullptr);
  }
  // Only schedules paintEvent, which copies the finished image to the screen.
  update();
}

void TGraphPlattformWin::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Until ZeichnenIntern has made an image of the current size, the widget shows the plain window
  // colour.
  if (bild_.isNull() || bild_.size() != size()) {
    p.fillRect(rect(), FarbeZuQColor(core::Globals().Fenster));
  } else {
    p.drawImage(0, 0, bild_);
  }
  // The zoom rectangle as a dotted focus frame.
  if (!zoomRechteck_.isNull()) {
    QPen stift(Qt::black);
    stift.setStyle(Qt::DotLine);
    p.setPen(stift);
    p.setBrush(Qt::NoBrush);
    p.drawRect(zoomRechteck_);
  }
  // Cursors: a 2-pixel column inside their 5-pixel boxes.
  if (diffCursorSichtbar_) {
    // The difference cursor's column sits 2 pixels into its box and the time cursor's 3 pixels,
    // both 2 pixels wide.
    p.fillRect(QRect(diffCursorLinks_ + 2, 0, 2, height()), FarbeZuQColor(core::Globals().DiffCursor));
  }
  if (zeitCursorSichtbar_) {
    std::uint32_t f = core::Globals().ZeitCursor;
    // A grabbed cursor is drawn in 0x000000FF, a blinking one in 0x00808080, otherwise in the
    // configured colour; grabbing takes precedence over blinking.
    if (gCursorGegriffen) {
      f = 0x000000FF;
    } else if (zeitCursorBlink_) {
      f = 0x00808080;
    }
    p.fillRect(QRect(zeitCursorLinks_ + 3, 0, 2, height()), FarbeZuQColor(f));
  }
}

void TGraphPlattformWin::resizeEvent(QResizeEvent*) {
  daten_.ansicht.clientBreite = width();
  // Makes the image of the new size and redraws everything, before listeners learn of the change.
  NeuZeichnen();
  emit groesseGeaendert();
}

// ---- Cursors ---------------------------------------------------------------------------------

void TGraphPlattformWin::SetZeitCursor(int links) {
  // The stored target belongs to the old position, so any real move drops it; setting the same
  // position keeps it.
  if (links != zeitCursorLinks_) zeitCursorZiel_.reset();
  zeitCursorLinks_ = links;
  update();
}

void TGraphPlattformWin::ZeitCursorSichtbarSetzen(bool an) {
  zeitCursorSichtbar_ = an;
  update();
}

void TGraphPlattformWin::ZeitCursorBlinkSetzen(bool an) {
  zeitCursorBlink_ = an;
  update();
}

bool TGraphPlattformWin::ZeitCursorGegriffen() const { return gCursorGegriffen; }

// Also starts placing mode, in which mouse moves carry the difference cursor until a click.
void TGraphPlattformWin::DiffCursorZeigen() {
  diffCursorSichtbar_ = true;
  diffPlatzieren_ = true;
  update();
}

void TGraphPlattformWin::DiffCursorVerbergen() {
  diffCursorSichtbar_ = false;
  diffPlatzieren_ = false;
  update();
  emit diffCursorVerborgen();
}

// `y` is in widget coordinates and becomes content coordinates by adding vertScroll_. Both band
// edges count: with vertScroll 40, y 10 tests row 50. The result is the first visible band holding
// that row, or -1.
int TGraphPlattformWin::KurveAnPosition(int y) const {
  const int yy = y + vertScroll_;
  for (std::uint32_t i = 0; i < daten_.KurvenAnzahl(); ++i) {
    const GraphClass* k = daten_.Kurve(i);
    if (k->Visible && yy >= k->KurvenRechteck.top && yy <= k->KurvenRechteck.bottom) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// ---- Mouse -----------------------------------------------------------------------------------

void TGraphPlattformWin::mousePressEvent(QMouseEvent* e) {
  // The press position is kept for every button: zoom, the context menu and new labels start from
  // it.
  const QPoint pos = e->position().toPoint();
  mausDownX_ = pos.x();
  mausDownY_ = pos.y();
  if (e->button() != Qt::LeftButton) return;
  // A click inside the difference cursor's box toggles placing mode; while placing, any other left
  // click only ends the mode and does nothing else.
  if (diffCursorSichtbar_ && pos.x() >= diffCursorLinks_ && pos.x() < diffCursorLinks_ + kCursorBreite) {
    diffPlatzieren_ = !diffPlatzieren_;  // a click on the difference cursor itself
    return;
  }
  if (diffPlatzieren_) {
    diffPlatzieren_ = false;
    return;
  }
  gMausGedrueckt = true;
  // The time cursor is grabbed only when it is visible and ZeitCursorGreift accepts the press
  // position.
  if (zeitCursorSichtbar_ && ZeitCursorGreift(pos.x(), zeitCursorLinks_)) {
    gCursorGegriffen = true;
    update();
  }
}

void TGraphPlattformWin::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  mausDownX_ = pos.x();
  mausDownY_ = pos.y();
  if (e->button() == Qt::LeftButton && KurveAnPosition(pos.y()) >= 0) {
    // Clearing the press flag keeps the moves that follow a double-click from starting a zoom.
    gMausGedrueckt = false;
    emit eigenschaftenGewuenscht();
  }
}

void TGraphPlattformWin::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const int x = pos.x(), y = pos.y();
  mausY_ = y;
  // The checks run in priority order: label drag, difference-cursor placing, time-cursor drag,
  // zoom frame, then hover and zoom start. Each handled case returns at once.
  if (gezogen_) {
    LabelMausBewegung(gezogen_, pos);
    return;
  }
  if (diffPlatzieren_) {
    // Centres the cursor's box on the mouse.
    diffCursorLinks_ = x - kCursorBreite / 2;
    update();
    emit diffCursorBewegt(diffCursorLinks_);
    return;
  }
  if (gCursorGegriffen) {
    SetZeitCursor(x - kCursorBreite / 2);
    emit zeitCursorBewegt(zeitCursorLinks_);
    return;
  }
  if (zoomAktiv_) {
    // Stored normalised; QRect's right and bottom are the last pixels inside.
    zoomRechteck_ = QRect(QPoint(std::min(mausDownX_, x), std::min(mausDownY_, y)),
                          QPoint(std::max(mausDownX_, x), std::max(mausDownY_, y)));
    update();
    const MalParameter p = Parameter();
    // QRect's width counts both edge pixels, so 1 is taken off. Dragging from 100 to 150 gives
    // width 51, so 50 pixels times msProPixel.
    const double dauer = static_cast<double>(zoomRechteck_.width() - 1) * p.msProPixel;
    // Clamped before the conversion, because a double beyond the uint32 range has no defined
    // conversion.
    const std::uint32_t ms = dauer >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dauer);
    emit meldungsText(QString::fromStdString(
        core::SprachTextF(1134, core::DauerText(ms), zoomRechteck_.left(), zoomRechteck_.top(),
                          zoomRechteck_.right(), zoomRechteck_.bottom())));
    return;
  }
  // Over the time cursor's grab zone the pointer shape is left alone. Elsewhere, a held button may
  // start a zoom, and with no button held the arrow is restored.
  if (!ZeitCursorGreift(x, zeitCursorLinks_)) {
    if (gMausGedrueckt && ZoomStartet(x, mausDownX_)) {
      zoomAktiv_ = true;
      // While time measuring is on, the zoom starts without the cross pointer.
      if (!zeitmessen_) setCursor(Qt::CrossCursor);
    } else if (!gMausGedrueckt) {
      setCursor(Qt::ArrowCursor);
    }
  }
}

void TGraphPlattformWin::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The grab state is read before the shared flags are cleared, so a cursor drawn in the grab
  // colour gets repainted.
  const bool warGegriffen = gCursorGegriffen;
  gMausGedrueckt = false;
  gCursorGegriffen = false;
  if (warGegriffen) update();
  if (gezogen_) {
    LabelZiehenBeenden();
    return;
  }
  if (!zoomAktiv_) return;
  zoomAktiv_ = false;
  setCursor(Qt::ArrowCursor);
  const int x = e->position().toPoint().x();
  if (daten_.KurvenAnzahl() > 0) {
    const MalParameter p = Parameter();
    // The zoom is computed from the press and release x only; the rectangle's height plays no
    // part.
    const ZoomErgebnis z = ZoomBerechnen(mausDownX_, x, p, beschriftungsBreite_);
    zoomRechteck_ = QRect();
    update();
    if (!z.gueltig) {
      // A failed zoom only beeps; a valid one is sent as zoomGewaehlt only when time measuring is
      // off and the scale field is active, and otherwise shows message 1133.
      daten_.Rueckmeldung().Signalton();
    } else if (!zeitmessen_) {
      if (!skalaFeldAktiv_) {
        core::InfoMeldungNr(1133);
      } else {
        emit zoomGewaehlt(z.behaltenMs, z.msProPixel);
      }
    }
  }
  // Every release that ended a zoom, including one with no signals, removes the frame and clears
  // the status text.
  zoomRechteck_ = QRect();
  update();
  emit meldungsText(QString());
}

// ---- Context menu ----------------------------------------------------------------------------

void TGraphPlattformWin::MenueVorbereiten() {
  auto a = [this](const char* name) { return menue_->findChild<QAction*>(QString::fromLatin1(name)); };
  // While recording, the items that create, delete or readdress signals are hidden and paste is
  // disabled.
  const bool frei = !daten_.Aufzeichnung();
  for (const char* n : {"PopupNeueKurve", "PopupKurveninhaltLoeschen", "PopupKurvenKomplettLoeschen",
                        "LoeschenMenue", "PopUpAdresseAendern"}) {
    a(n)->setVisible(frei);
  }
  // The properties item is hidden unless the click lies over a band; its caption then carries the
  // signal's title, and the item carries the band index as data.
  a("PopupEigenschaften")->setVisible(false);
  a("PopupEinfuegen")->setEnabled(frei);
  menueIndex_ = KurveAnPosition(mausY_);
  if (menueIndex_ >= 0) {
    // The signal's title is a name: a '&' in it shows as itself.
    const std::string titel = core::AlsBeschriftung(
        QString::fromStdString(TitelText(*daten_.Kurve(static_cast<std::uint32_t>(menueIndex_))))).toStdString();
    QAction* eig = a("PopupEigenschaften");
    eig->setVisible(true);
    eig->setText(QString::fromStdString(core::SprachTextF(1135, titel)));
    eig->setData(menueIndex_);
    a("PopUpAdresseAendern")->setText(QString::fromStdString(core::SprachTextF(1939, titel)));
  } else {
    // Without a band under the mouse the address item is hidden even when not recording.
    a("PopUpAdresseAendern")->setVisible(false);
  }
  // Copy needs a band under the mouse; the show and hide items for the difference cursor are set
  // so that exactly one of them is visible.
  a("PopupKopieren")->setEnabled(menueIndex_ >= 0);
  GeheZuFreigeben();
  a("PopUpDifferenzCursorZeigen")->setVisible(!diffCursorSichtbar_);
  a("PopUpDifferenzCursorVerbergen")->setVisible(diffCursorSichtbar_);
  core::MenueKuerzelSetzen(menue_);
}

void TGraphPlattformWin::contextMenuEvent(QContextMenuEvent* e) {
  // The click position is stored for PopUpNeueBeschriftung, which creates the label where the menu
  // was opened.
  mausY_ = e->pos().y();
  mausDownX_ = e->pos().x();
  mausDownY_ = e->pos().y();
  MenueVorbereiten();
  menue_->popup(e->globalPos());
}

void TGraphPlattformWin::MenueBefehl(const QString& name) {
  // The index comes from the last MenueVorbereiten. Only properties and address send it; every
  // other command sends -1.
  const int idx = menueIndex_;
  auto befehlSenden = [this, idx](PlattformBefehl b, bool mitIndex = false) {
    emit befehl(b, mitIndex ? idx : -1);
  };
  if (name == "PopupNeueKurve") {
    befehlSenden(PlattformBefehl::NeueKurve);
  } else if (name == "PopupKurvenVerwalten") {
    befehlSenden(PlattformBefehl::KurvenVerwalten);
  } else if (name == "PopupEigenschaften") {
    befehlSenden(PlattformBefehl::Eigenschaften, true);
  } else if (name == "PopUpAdresseAendern") {
    befehlSenden(PlattformBefehl::AdresseAendern, true);
  } else if (name == "PopUpSuchen") {
    befehlSenden(PlattformBefehl::Suchen);
  } else if (name == "PopupKurveninhaltLoeschen") {
    befehlSenden(PlattformBefehl::KurveninhaltLoeschen);
  } else if (name == "PopupKurvenKomplettLoeschen") {
    befehlSenden(PlattformBefehl::KurvenKomplettLoeschen);
  } else if (name == "PopupOperandLoeschen") {
    befehlSenden(PlattformBefehl::OperandLoeschen);
  } else if (name == "PopUpSignaleInDenHintergrund") {
    befehlSenden(PlattformBefehl::SignaleInDenHintergrund);
  } else if (name == "PopUpHintergrundLoeschen") {
    befehlSenden(PlattformBefehl::HintergrundLoeschen);
  } else if (name == "PopUpHintergrundWiederNachVorne") {
    befehlSenden(PlattformBefehl::HintergrundWiederNachVorne);
  } else if (name == "PopUpHintergrundSignalVerschieben") {
    befehlSenden(PlattformBefehl::HintergrundSignalVerschieben);
  } else if (name == "PopUpGeheZuKommentarfeld" || name == "PopupGeheZuHint") {
    befehlSenden(PlattformBefehl::GeheZuKommentarfeld);
  } else if (name == "PopUpDifferenzCursorZeigen") {
    DiffCursorZeigen();
  } else if (name == "PopUpDifferenzCursorVerbergen") {
    DiffCursorVerbergen();
  } else if (name == "PopUpNeueBeschriftung") {
    NeueBeschriftung(mausDownX_, mausDownY_);
  } else if (name == "PopupEigenschaftenTextBeschriftung") {
    if (popupLabel_) emit popupLabel_->textBearbeiten(popupLabel_);
  } else if (name == "PopUpHintLoeschen") {
    if (popupLabel_) BeschriftungLoeschen(popupLabel_);
  } else if (name == "PopUpAlleKommentarfelderLoeschen" || name == "PopupAlleHintsLoeschen") {
    if (labels_.empty()) {
      core::InfoMeldungNr(1137);
    } else if (core::JaNeinFrageNr(1138) == core::kIdYes) {
      AlleBeschriftungenLoeschen();
    }
  } else if (name == "PopupKopieren") {
    KurveKopieren(idx);
  } else if (name == "PopupEinfuegen") {
    KurveEinfuegen();
  } else if (name == "PopupAlleSignaleGross") {
    // false means large and true means small.
    AlleSignaleGroesse(false);
  } else if (name == "PopupAlleSignaleKlein") {
    AlleSignaleGroesse(true);
  }
}

// ---- Labels ----------------------------------------------------------------------------------

TMyLabel* TGraphPlattformWin::NeueBeschriftung(int x, int y) {
  // A label needs at least one signal; without one, error 1101 is shown and nothing is created.
  if (daten_.KurvenAnzahl() == 0) {
    core::FehlerMeldungNr(1101);
    return nullptr;
  }
  if (static_cast<int>(labels_.size()) >= kMaxLabels) return nullptr;
  // The caption numbers labels from 1 by the current count, so after deletions numbers can repeat.
  auto* l = new TMyLabel(this, core::SprachTextF(1136, static_cast<int>(labels_.size() + 1)));
  l->move(x, y);
  l->raise();
  // The label's time is derived from its left edge with the current parameters.
  l->ZeitMs = LabelZeit(x, Parameter());
  // Removes the label from labels_ if it is destroyed by anything other than the functions below.
  connect(l, &QObject::destroyed, this,
          [this, l] { labels_.erase(std::remove(labels_.begin(), labels_.end(), l), labels_.end()); });
  TextDialogAnbinden(l);
  labels_.push_back(l);
  emit beschriftungenGeaendert();
  return l;
}

// Used for labels restored with a time and a row: `top` is in content coordinates and becomes a
// widget row via vertScroll_. The label stays hidden at x 0 until BeschriftungenPositionieren
// places it, and no change signal is sent.
TMyLabel* TGraphPlattformWin::BeschriftungHinzufuegen(const std::string& text, std::uint32_t zeitMs, int top,
                                                      std::uint32_t textFarbe,
                                                      std::uint32_t hintergrundFarbe) {
  if (static_cast<int>(labels_.size()) >= kMaxLabels) return nullptr;
  auto* l = new TMyLabel(this, text);
  l->hide();
  l->ZeitMs = zeitMs;
  l->FarbenSetzen(textFarbe, hintergrundFarbe);
  l->move(0, top - vertScroll_);
  TextDialogAnbinden(l);
  labels_.push_back(l);
  return l;
}

void TGraphPlattformWin::TextDialogAnbinden(TMyLabel* label) {
  connect(label, &TMyLabel::textBearbeiten, this, [this](TMyLabel* l) {
    // The change signal goes out only when BeschriftungAendern returns true.
    if (BeschriftungAendern(this, *l)) emit beschriftungenGeaendert();
  });
}

// Snapshot marks have their own list and cap, are drawn in 0x00000000 text on 0x0000FFFF, and open
// their snapshot through snapShotAuswerten.
TMyLabel* TGraphPlattformWin::SnapShotMarkeHinzufuegen(std::uint32_t zeitMs, const std::string& datei) {
  if (static_cast<int>(marker_.size()) >= kMaxLabels) return nullptr;
  auto* l = new TMyLabel(this, core::SprachTextF(1900, static_cast<int>(marker_.size() + 1)));
  l->IstSnapShot = true;
  l->SnapShotName = datei;
  l->ZeitMs = zeitMs;
  l->FarbenSetzen(0x00000000, 0x0000FFFF);
  l->move(0, 0);
  connect(l, &TMyLabel::snapShotOeffnen, this, &TGraphPlattformWin::snapShotAuswerten);
  marker_.push_back(l);
  // All labels and marks are placed at once, so the new mark gets its x from its time.
  BeschriftungenPositionieren();
  return l;
}

// A label not in labels_ (a snapshot mark, for instance) is ignored. Drag and popup pointers to it
// are cleared so they cannot outlive the widget.
void TGraphPlattformWin::BeschriftungLoeschen(TMyLabel* label) {
  auto it = std::find(labels_.begin(), labels_.end(), label);
  if (it == labels_.end()) return;
  labels_.erase(it);
  if (gezogen_ == label) gezogen_ = nullptr;
  if (popupLabel_ == label) popupLabel_ = nullptr;
  delete label;
  emit beschriftungenGeaendert();
}

void TGraphPlattformWin::AlleBeschriftungenLoeschen() {
  std::vector<TMyLabel*> alle;
  // The list is swapped out before deleting, so the destroyed handlers see an empty list.
  alle.swap(labels_);
  gezogen_ = nullptr;
  popupLabel_ = nullptr;
  for (TMyLabel* l : alle) delete l;
  emit beschriftungenGeaendert();
}

void TGraphPlattformWin::AlleSnapShotMarkenLoeschen() {
  std::vector<TMyLabel*> alle;
  alle.swap(marker_);
  for (TMyLabel* l : alle) delete l;
}

void TGraphPlattformWin::BeschriftungenPositionieren() {
  MalParameter p;
  std::uint32_t ende = 0;
  {
    auto sperre = daten_.Sperren();
    // With no signal and no background signal there is no time base, and labels keep their place.
    if (daten_.KurvenAnzahl() == 0 && daten_.HintergrundAnzahl() == 0) return;
    p = ParameterGesperrt();
    bool a = false, b = false;
    const std::uint32_t e1 = LetzteEchteZeit(daten_.ErsteKurve(), a);
    const std::uint32_t e2 = LetzteEchteZeit(daten_.Hintergrundkurve(0), b);
    // The end time is the later of the last real sample times of the first curve and the first
    // background signal. A signal without a real sample contributes 0.
    ende = std::max(a ? e1 : 0u, b ? e2 : 0u);
  }
  for (auto* liste : {&labels_, &marker_}) {
    for (TMyLabel* l : *liste) {
      int links = 0;
      // A label whose time LabelPosition cannot place is parked at x 0 and hidden. Its y is never
      // changed here.
      if (LabelPosition(l->ZeitMs, ende, p, links)) {
        l->move(links, l->y());
        l->show();
      } else {
        l->move(0, l->y());
        l->hide();
      }
    }
  }
}

// Called before band sizes change, together with BeschriftungsPositionenWiederherstellen
// afterwards, so labels keep their place relative to their signal.
void TGraphPlattformWin::BeschriftungsPositionenSpeichern() {
  for (TMyLabel* l : labels_) l->PositionenZuGraphSpeichern(vertScroll_);
}

void TGraphPlattformWin::BeschriftungsPositionenWiederherstellen() {
  for (TMyLabel* l : labels_) {
    // A signal that left the window no longer holds the label.
    bool da = false;
    for (std::uint32_t i = 0; i < daten_.KurvenAnzahl(); ++i) da = da || daten_.Kurve(i) == l->Signal;
    // A label tied to a signal no longer in the list is restored without one.
    if (!da) l->Signal = nullptr;
    l->PositionenZuGraphWiederherstellen(vertScroll_);
  }
}

void TGraphPlattformWin::LabelZiehenBeginnen(TMyLabel* label, QPoint griff) {
  gezogen_ = label;
  griff_ = griff;
}

void TGraphPlattformWin::LabelZiehenBeenden() { gezogen_ = nullptr; }

void TGraphPlattformWin::LabelMausBewegung(TMyLabel* label, QPoint pos) {
  mausY_ = pos.y();
  // Hovering a normal label makes it the target of the label menu; only the label being dragged
  // moves.
  if (!label->IstSnapShot) popupLabel_ = label;
  if (gezogen_ != label) return;
  const int links = LabelLinks(pos.x(), griff_.x());
  label->move(links, pos.y() - griff_.y());
  // The time follows the new left edge, so positioning after a scroll keeps the dropped place.
  label->ZeitMs = LabelZeit(links, Parameter());
}

void TGraphPlattformWin::AlleSignaleGroesse(bool klein) {
  bool alleSo = true;
  for (std::uint32_t i = 0; i < daten_.KurvenAnzahl(); ++i) {
    alleSo = alleSo && daten_.Kurve(i)->IstKlein() == klein;
  }
  // When every curve already has the requested size, nothing happens, not even a redraw.
  if (alleSo) return;
  BeschriftungsPositionenSpeichern();
  for (std::uint32_t i = 0; i < daten_.KurvenAnzahl(); ++i) daten_.Kurve(i)->SetKlein(klein);
  {
    // The background signals are resized and saved too, with storage errors gathered so they are
    // reported together.
    core::SpeicherFehlerSammeln sammeln;  // one box for all background signals
    for (std::uint32_t i = 0; i < daten_.HintergrundAnzahl(); ++i) {
      GraphClass* h = daten_.Hintergrundkurve(i);
      h->SetKlein(klein);
      h->IniSpeichernOderMelden();
    }
  }
  // The bands are rearranged before the labels are restored and the surface redrawn, so both use
  // the new band rectangles.
  emit kurvenAnordnenNoetig();
  BeschriftungsPositionenWiederherstellen();
  NeuZeichnen();
  emit beschriftungNeuZeichnen();
}

// ---- Copy and paste --------------------------------------------------------------------------

std::string TGraphPlattformWin::KopierPuffer() {
  // Returns a copy taken under the mutex.
  std::lock_guard<std::mutex> l(gKopierMutex);
  return gKopierPuffer;
}

void TGraphPlattformWin::KopierPufferSetzen(const std::string& pfad) {
  std::lock_guard<std::mutex> l(gKopierMutex);
  gKopierPuffer = pfad;
}

void TGraphPlattformWin::KurveKopieren(int index) {
  if (index < 0) return;
  // Only the path of the signal's description file is copied, not its data.
  if (GraphClass* k = daten_.Kurve(static_cast<std::uint32_t>(index))) KopierPufferSetzen(k->IniPfad());
}

void TGraphPlattformWin::KurveEinfuegen() {
  namespace fs = std::filesystem;
  const std::string quelle = KopierPuffer();
  if (quelle.empty()) {
    core::InfoMeldungNr(2052);
    return;
  }
  // The stored path is resolved again at paste time; if it no longer names a regular file, message
  // 2053 shows it.
  const std::string gefunden = platform::PfadFinden(quelle);
  std::error_code ec;
  if (!fs::is_regular_file(gefunden, ec)) {
    core::InfoMeldungNr(2053, quelle);
    return;
  }
  const std::string name = fs::path(gefunden).filename().string();
  const std::string ziel = daten_.Ordner() + name;
  // An existing file of the same name in the window's folder is never overwritten.
  if (fs::exists(platform::PfadFinden(ziel), ec)) {
    core::InfoMeldungNr(2054, ziel);
    return;
  }
  // Only the description file: the new signal starts without values.
  bool ok = false;
  {
    std::ifstream ein(gefunden, std::ios::binary);
    std::ofstream aus(ziel, std::ios::binary);
    if (ein && aus) {
      // The streams close at the end of the block, before the file is checked or loaded.
      aus << ein.rdbuf();
      aus.flush();
      ok = static_cast<bool>(aus) && !ein.bad();
    }
  }
  if (!ok) {
    // A failed copy removes whatever part of the target was written.
    fs::remove(ziel, ec);
    core::FehlerMeldungNr(1086);
    return;
  }
  bool geladen = false;
  emit kurveLaden(QString::fromStdString(ziel), &geladen);
  // The listener reports through `geladen`. Only a loaded signal empties the buffer, so a failed
  // load can be pasted again.
  if (geladen) KopierPufferSetzen(std::string());
}

}  // namespace signale
