// The signal window's view: the logic's view state mirrored into the drawing surface, the scroll
// bars and the time axes; the painting and the mouse of the axes; the message beep.
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>
#include <QRect>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "BeschriftungPlattformWidget.h"
#include "GraphMalenGui.h"
#include "GraphPlattformWidget.h"
#include "KurvenfensterForm.h"
#include "KurvenfensterInternGui.h"
#include "Oberflaeche.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace signale {

QWidget* TMDI_GraphForm::ZeitachseOben() const { return achseOben_; }
QWidget* TMDI_GraphForm::ZeitachseUnten() const { return achseUnten_; }

// ---- Painting ----------------------------------------------------------------------------------

void TMDI_GraphForm::AnsichtUebernehmen() {
  if (!plattform_) return;
  ansichtLaeuft_ = true;
  const int breite = plattform_->width();
  logik_->ClientBreiteSetzen(breite);
  // The bar always reaches the position shown, so that the start stays reachable by dragging.
  horz_->setRange(0, std::max({0, logik_->HorzBereich() - breite + kSeitenRand, logik_->HorzScroll()}));
  horz_->setPageStep(std::max(1, breite - kSeitenRand));
  horz_->setValue(logik_->HorzScroll());
  const int hoehe = logik_->PlattformHoehe();
  vert_->setRange(0, std::max(0, hoehe - plattform_->height()));
  vert_->setPageStep(std::max(1, plattform_->height()));
  vert_->setValue(logik_->vertScroll);
  plattform_->ScrollSetzen(logik_->HorzScroll(), logik_->vertScroll);
  plattform_->BeschriftungsBreiteSetzen(beschriftung_->width());
  plattform_->SetZeitCursor(logik_->zeitCursorLinks);
  plattform_->ZeitCursorZielSetzen(logik_->CursorZiel());
  plattform_->SelektierteKurveSetzen(logik_->Selektiert());
  ansichtLaeuft_ = false;
  HintergrundLabelAktualisieren();
  achseOben_->update();
  achseUnten_->update();
}

std::vector<GraphClass*> TMDI_GraphForm::StatistikGeaendert() {
  std::vector<GraphClass*> r;
  FensterDaten& d = logik_->Daten();
  auto sperre = d.Sperren();
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
    GraphClass* k = d.Kurve(i);
    k->NeueDaten.store(false, std::memory_order_relaxed);
    if (k->KomplettNeuZeichnen.exchange(false, std::memory_order_acq_rel)) r.push_back(k);
  }
  return r;
}

void TMDI_GraphForm::NeueWerteZeichnen() {
  // A signal whose minimum or maximum moved (or that holds its first few samples) asked for its
  // band to be drawn anew; the others draw what is new since their last drawing.
  const std::vector<GraphClass*> statistik = StatistikGeaendert();
  plattform_->NeuesZeichnen(std::vector<const GraphClass*>(statistik.begin(), statistik.end()));
  if (statistik.empty()) return;
  // The titles show the new minimum and maximum; the description files keep them.
  beschriftung_->NeuZeichnen();
  logik_->MinMaxSichern(statistik);
}

void TMDI_GraphForm::OfflinePanelSetzen(QWidget* panel) {
  offlinePanel_ = panel;
  if (!panel) return;
  panel->setParent(this);
  if (auto* raster = qobject_cast<QGridLayout*>(layout())) raster->addWidget(panel, 1, 0, 1, 3);
  panel->hide();
}

void TMDI_GraphForm::OfflinePanelZeigen(bool zeigen) {
  if (!offlinePanel_) return;
  offlinePanel_->setVisible(zeigen);
  plattform_->setVisible(!zeigen);
  beschriftung_->setVisible(!zeigen);
  vert_->setVisible(!zeigen);
  if (zeigen) {
    offlinePanel_->raise();
  } else {
    plattform_->raise();
    FlaechenNeuZeichnen();
  }
}

bool TMDI_GraphForm::OfflinePanelSichtbar() const { return offlinePanel_ && offlinePanel_->isVisible(); }

void TMDI_GraphForm::FlaechenNeuZeichnen() {
  if (!plattform_) return;
  AnsichtUebernehmen();
  plattform_->NeuZeichnen();
  beschriftung_->NeuZeichnen();
}

void TMDI_GraphForm::ZeitachsenNeuZeichnen() {
  if (achseOben_) achseOben_->update();
  if (achseUnten_) achseUnten_->update();
}

std::function<void()>& SignaltonBeobachter() {
  static std::function<void()> beobachter;
  return beobachter;
}

void SignaltonGeben(QObject* fenster) {
  if (QThread::currentThread() != fenster->thread()) {
    QMetaObject::invokeMethod(fenster, [fenster] { SignaltonGeben(fenster); }, Qt::QueuedConnection);
    return;
  }
  if (SignaltonBeobachter()) SignaltonBeobachter()();
  QApplication::beep();
}

void TMDI_GraphForm::Signalton() { SignaltonGeben(this); }

void TMDI_GraphForm::SystemMeldung(int prioritaet, const std::string& text) {
  if (erweiterung_) erweiterung_->SystemMeldungPosten(prioritaet, text);
}

void TMDI_GraphForm::ZeitachseNeuZeichnen() {
  // The storing thread: hand the repaint to the GUI thread.
  QMetaObject::invokeMethod(
      this,
      [this] {
        AnsichtUebernehmen();
        ZeitachsenNeuZeichnen();
      },
      Qt::QueuedConnection);
}

int TMDI_GraphForm::DatenLinksAufAchse() const {
  return plattform_->mapTo(this, QPoint(0, 0)).x() + kDatenLinks;
}

void TMDI_GraphForm::AchseMalen(QPainter& p, bool oben, int breite, int hoehe) {
  const QColor panel = palette().color(QPalette::Window);
  p.fillRect(0, 0, breite, hoehe, panel);
  const auto& d = logik_->Daten();
  if (d.KurvenAnzahl() == 0) return;
  const int x0 = DatenLinksAufAchse();
  std::uint32_t anzahl = d.BereichAnzahl();
  const std::uint32_t angezeigt = d.AngezeigterBereich();
  if (angezeigt >= std::max<std::uint32_t>(anzahl, 1)) return;
  if (anzahl == 0) anzahl = 1;
  const std::uint32_t r = logik_->BereichStart();
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(Qt::black);
  const QFontMetrics fm(f);
  const std::vector<ZeitachsenTick> ticks = ZeitachsenTicks(x0, breite, logik_->HorzScroll(), logik_->Skala(), r);
  for (const ZeitachsenTick& t : ticks) {
    const int laenge = t.lang ? 10 : 5;
    if (oben) {
      p.drawLine(t.x, hoehe - 1, t.x, hoehe - 1 - laenge);
    } else {
      p.drawLine(t.x, 0, t.x, laenge);
    }
  }
  const int versatz = oben ? hoehe - 40 : 0;
  const auto text = [&](const ZeitachsenTick& t) {
    return (oben ? logik_->ZeitpunktAlsText(t.zeitMs, !t.mitDatum) : core::DauerText(t.zeitMs)) + " ";
  };
  std::function<std::string(const ZeitachsenTick&)> uhrzeit;
  if (oben) uhrzeit = [&](const ZeitachsenTick& t) { return logik_->ZeitpunktAlsText(t.zeitMs, true); };
  const auto textBreite = [&](const std::string& q) { return fm.horizontalAdvance(QString::fromStdString(q)); };
  // A row's texts end at the axis's end, on the upper axis before the marker buttons where they
  // lie on the row (they would cover the last text).
  const int zeilen[2] = {12 + versatz, 22 + versatz};
  std::array<int, 2> ende = {breite, breite};
  if (oben && !bGoPriorPicker_->isHidden()) {
    const QRect knoepfe = bGoPriorPicker_->geometry().united(bGoNextPicker_->geometry());
    for (int z = 0; z < 2; ++z) {
      if (QRect(0, zeilen[z], breite, fm.height()).intersects(knoepfe)) ende[z] = std::min(breite, knoepfe.left());
    }
  }
  for (const AchsenText& a : AchsenTexte(ticks, ende, zeilen[0], zeilen[1], text, uhrzeit, textBreite))
    p.drawText(a.x, a.y + fm.ascent(), QString::fromStdString(a.text));
  if (oben) {
    p.drawText(30 + 30, hoehe / 2 - 10 + fm.ascent(),
               QString::fromStdString(core::SprachTextF(1153, static_cast<int>(d.KurvenAnzahl()))));
  }
  // The cursor mark.
  const int x = std::max(x0, plattform_->mapTo(this, QPoint(0, 0)).x() + logik_->zeitCursorLinks) + 2;
  p.setPen(QColor(255, 0, 0));
  if (oben) {
    p.drawLine(x, hoehe - 5, x, hoehe - 1);
  } else {
    p.drawLine(x, 0, x, 3);
  }
  letzteCursorMarke_ = x;
  // The recording indicator blinks at 3,3 of the upper axis while the window records.
  if (oben && logik_->Aufzeichnend() && blinkPhase_) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x80, 0, 0));
    p.setBrush(QColor(0xFF, 0, 0));
    p.drawEllipse(QRect(4, 4, 16, 16));
    p.restore();
  }
  // The mark icons of the first signal's curve, centred on their x, at the top of the upper axis.
  if (oben) {
    const int flaecheLinks = plattform_->mapTo(this, QPoint(0, 0)).x();
    for (const MarkenSymbol& m : plattform_->MarkenSymbole()) {
      const QPixmap bild = MarkenBild(m.marke);
      if (bild.isNull()) continue;
      const int mx = flaecheLinks + m.x;
      p.drawPixmap(mx - bild.width() / 2, 1, bild);
    }
    markenAnzahl_ = plattform_->MarkenSymbole().size();
  }
  // The range bar.
  if (!oben && anzahl > 1) {
    const BereichsBalken b = BereichsBalkenRechnen(x0, breite, hoehe, anzahl, angezeigt);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(palette().color(QPalette::Button));
    p.drawRect(b.aussenLinks, b.oben, b.aussenRechts - b.aussenLinks, b.unten - b.oben);
    p.fillRect(b.blockLinks, b.oben + 3 - 1, std::max(1, b.blockBreite - 4), b.unten - b.oben - 3,
               QColor(0x80, 0x80, 0x80));
  }
}

void TMDI_GraphForm::AchseMaus(bool oben, int x, int y, bool doppel) {
  if (oben) {
    // A double click is the manage-signals command; every other press shows the marker legend.
    // The legend waits for the double-click interval, else its modal loop would swallow the
    // second click of a double click.
    if (doppel) {
      legendeTimer_->stop();
      if (QAction* a = Aktion("aKurvenVerwalten"); a && a->isEnabled()) a->trigger();
    } else {
      legendeTimer_->start(QApplication::doubleClickInterval());
    }
    return;
  }
  if (logik_->BereichsBalkenKlick(x, y, DatenLinksAufAchse(), achseUnten_->width(), achseUnten_->height())) {
    AnsichtUebernehmen();
    FlaechenNeuZeichnen();
  }
}

}  // namespace signale
