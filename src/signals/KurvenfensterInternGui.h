#pragma once
// What the sources of the signal window (KurvenfensterForm.cpp, KurvenfensterAktionenForm.cpp,
// KurvenfensterAnsichtForm.cpp) share: the time-axis widget, the binding of the main window's
// buttons to the active window, the system menu's captions and the language listener. Not for use
// outside src/signals.
#include <QAction>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "KurvenfensterForm.h"

class QMdiSubWindow;

namespace signale {

// One of the two time axes: it paints and handles the mouse through the window.
class ZeitachsenWidget : public QWidget {
 public:
  ZeitachsenWidget(TMDI_GraphForm* form, bool oben) : QWidget(form), form_(form), oben_(oben) {
    setFixedHeight(oben ? 40 : 50);
    setObjectName(oben ? "PaintBoxZeitachseOben" : "PaintBoxZeitAchse");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->AchseMalen(p, oben_, width(), height());
  }
  void mousePressEvent(QMouseEvent* e) override {
    form_->AchseMaus(oben_, e->pos().x(), e->pos().y(), false);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    form_->AchseMaus(oben_, e->pos().x(), e->pos().y(), true);
  }

 private:
  TMDI_GraphForm* form_;
  bool oben_;
};

namespace intern {

// The window whose actions the main window's buttons carry now, and those connections.
struct Bindung {
  QPointer<TMDI_GraphForm> fenster;
  std::vector<QMetaObject::Connection> verbindungen;
  std::vector<QPointer<QAction>> knoepfe;
};
Bindung& AktuelleBindung();

// The sub-window's system menu (restore, move, size, minimise, maximise, stay on top, close) in
// the program's language; Qt gives it its own English captions.
void SystemMenueBeschriften(QMdiSubWindow* unter);

// Signal windows follow the language from the first window on (once per run).
void SprachWechselAnmelden();

}  // namespace intern

}  // namespace signale
