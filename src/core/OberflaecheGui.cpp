#include "OberflaecheGui.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QWindow>

#include "HilfeAnzeigenDlg.h"
#include "KleineDialogeDlg.h"
#include "Protokoll.h"

namespace core {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QWidget* Besitzer() { return QApplication::activeWindow(); }

// A window that stays on top (the progress window of a recording's stop, the help viewer) would
// hide a box raised while it is shown: the box then stays on top as well, and as the newer window
// it comes above it.
void UeberObenBleibendenZeigen(QWidget* fenster) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != fenster && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      fenster->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      return;
    }
  }
}

// Marks a dialog that got the stay-on-top flag only for the time it is shown.
constexpr const char* kNurWaehrendSichtbar = "zantroObenNurWaehrendSichtbar";

bool ObenBleibendesSichtbar(const QWidget* ausser) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != ausser && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return true;
  }
  return false;
}

// The flag is set on the widget and on its native window as it stands: setWindowFlag() would
// create the window anew and hide it while it is being shown.
void ObenFlagSetzen(QWidget* w, bool an) {
  w->overrideWindowFlags(w->windowFlags().setFlag(Qt::WindowStaysOnTopHint, an));
  if (QWindow* nativ = w->windowHandle()) nativ->setFlags(w->windowFlags());
}

// Application-wide: a dialog shown while a window that stays on top is visible stays on top as
// well for as long as it is shown, so that it comes above that window as the newer one (as the
// boxes do) instead of lying beneath it.
class DialogeUeberObenBleibenden : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override {
    const QEvent::Type typ = ereignis->type();
    if ((typ != QEvent::Show && typ != QEvent::Hide) || !objekt->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objekt);
    if (!w->isWindow() || w->windowType() != Qt::Dialog) return false;
    if (typ == QEvent::Show) {
      if (!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && ObenBleibendesSichtbar(w)) {
        ObenFlagSetzen(w, true);
        w->setProperty(kNurWaehrendSichtbar, true);
      }
    } else if (w->property(kNurWaehrendSichtbar).toBool()) {
      ObenFlagSetzen(w, false);
      w->setProperty(kNurWaehrendSichtbar, QVariant());
    }
    return false;
  }
};

// Installed once per application object; it goes with it.
void DialogeUeberObenBleibendenZeigen() {
  static QPointer<DialogeUeberObenBleibenden> filter;
  if (qApp == nullptr || filter) return;
  filter = new DialogeUeberObenBleibenden(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

void ObenBleiben(QWidget* fenster) {
  fenster->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  DialogeUeberObenBleibendenZeigen();
}

void TitelPlatzMachen(QWidget* fenster) {
  QFont fett = fenster->font();
  fett.setBold(true);
  const int breite = QFontMetrics(fett).horizontalAdvance(fenster->windowTitle()) + kTitelleistenRand;
  if (fenster->minimumWidth() < breite) fenster->setMinimumWidth(breite);
}

QtOberflaechenSeam::QtOberflaechenSeam() {
  SeamSetzen(this);
  if (qApp != nullptr) qApp->installEventFilter(this);
  DialogeUeberObenBleibendenZeigen();
}

QtOberflaechenSeam::~QtOberflaechenSeam() {
  if (&Seam() == this) SeamSetzen(nullptr);
}

namespace {

// The answer of a box that nobody answered: the box was closed without a button, its owner went
// away, or the program is ending.
int OhneAntwort(MeldungsArt art) {
  if (art == MeldungsArt::JaNeinAbbrechen) return kIdCancel;
  return art == MeldungsArt::JaNein ? kIdNo : 1;
}

}  // namespace

int QtOberflaechenSeam::MeldungZeigen(const Meldung& m) {
  if (ProgrammEndeAngefordert()) {
    // Nobody is left to answer: the text is kept in the error protocol instead.
    FehlerProtokoll(m.text, "Meldung beim Beenden");
    return OhneAntwort(m.art);
  }
  if (QThread::currentThread() != thread()) {
    // A worker thread never waits on a box: errors and notes are shown by the GUI thread later;
    // a question from a worker is answered there while the worker waits for its answer.
    // A box of the GUI thread that arrives while a timer's slot runs waits for its end there
    // (MeldungenNachreichen), as the slot's own boxes do.
    if (m.art == MeldungsArt::Fehler || m.art == MeldungsArt::Info) {
      QMetaObject::invokeMethod(this, [m] { MeldungAusgeben(m); }, Qt::QueuedConnection);
      return 1;
    }
    int antwort = OhneAntwort(m.art);
    QMetaObject::invokeMethod(this, [&] { antwort = MeldungZeigen(m); }, Qt::BlockingQueuedConnection);
    return antwort;
  }
  QCoreApplication::processEvents();
  if (ProgrammEndeAngefordert()) return MeldungZeigen(m);
  // The box lives on the heap as a child of its owner: when the owner is deleted while the box
  // waits, the box goes with it and counts as unanswered, and nothing is freed twice.
  QPointer<QMessageBox> box = new QMessageBox(Besitzer());
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  box->setText(Q(m.text));
  QAbstractButton* ja = nullptr;
  QAbstractButton* nein = nullptr;
  switch (m.art) {
    case MeldungsArt::Fehler:
    case MeldungsArt::Info:
      box->setWindowTitle(ProgrammTitel());
      box->setIcon(m.art == MeldungsArt::Fehler ? QMessageBox::Critical : QMessageBox::Information);
      box->setStandardButtons(QMessageBox::Ok);
      break;
    case MeldungsArt::JaNein:
    case MeldungsArt::JaNeinAbbrechen: {
      box->setWindowTitle(Q(SprachText(1546)));
      box->setIcon(QMessageBox::Question);
      ja = box->addButton(Q(SprachText(1547)), QMessageBox::YesRole);
      nein = box->addButton(Q(SprachText(1548)), QMessageBox::NoRole);
      if (m.art == MeldungsArt::JaNeinAbbrechen) {
        box->setEscapeButton(box->addButton(Q(SprachText(1549)), QMessageBox::RejectRole));
      } else {
        box->setEscapeButton(nein);
      }
      box->setDefaultButton(static_cast<QPushButton*>(ja));
      break;
    }
  }
  UeberObenBleibendenZeigen(box);
  box->exec();
  if (!box) return OhneAntwort(m.art);
  const QAbstractButton* gedrueckt = box->clickedButton();
  delete box.data();
  if (m.art == MeldungsArt::Fehler || m.art == MeldungsArt::Info) return 1;
  if (ProgrammEndeAngefordert()) return OhneAntwort(m.art);
  if (gedrueckt != nullptr && gedrueckt == ja) return kIdYes;
  if (gedrueckt != nullptr && gedrueckt == nein) return kIdNo;
  return OhneAntwort(m.art);
}

std::optional<std::string> QtOberflaechenSeam::Eingabe(const std::string& titel, const std::string& frage,
                                                       const std::string& vorgabe) {
  if (ProgrammEndeAngefordert()) return std::nullopt;
  std::string ergebnis;
  QPointer<TDlgInputForm> dlg = new TDlgInputForm(Besitzer(), titel, frage, vorgabe, &ergebnis);
  UeberObenBleibendenZeigen(dlg);
  const int r = dlg->exec();
  if (!dlg) return std::nullopt;  // its owner went away meanwhile
  delete dlg.data();
  if (r != QDialog::Accepted || ProgrammEndeAngefordert()) return std::nullopt;
  return ergebnis;
}

std::optional<std::string> QtOberflaechenSeam::VerzeichnisWaehlen(const std::string& start) {
  if (ProgrammEndeAngefordert()) return std::nullopt;
  QString ordner = QFileDialog::getExistingDirectory(Besitzer(), QString(), Q(start));
  if (ordner.isEmpty()) return std::nullopt;
  return ordner.toStdString();
}

void QtOberflaechenSeam::Sanduhr(bool an) {
  if (QThread::currentThread() != thread()) {
    // The cursor belongs to the GUI thread: it follows the hourglass count there.
    QMetaObject::invokeMethod(this, [this] { Sanduhr(SanduhrZaehler() > 0); }, Qt::QueuedConnection);
    return;
  }
  if (an) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  }
}

void QtOberflaechenSeam::HilfeSeiteZeigen(const std::string& pfad) { HilfeFensterZeigen(pfad); }

bool QtOberflaechenSeam::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (ereignis->type() == QEvent::KeyPress || ereignis->type() == QEvent::KeyRelease) {
    auto* taste = static_cast<QKeyEvent*>(ereignis);
    if (taste->key() == Qt::Key_Escape && !taste->isAutoRepeat()) {
      EscZustandSetzen(ereignis->type() == QEvent::KeyPress);
    }
  } else if (ereignis->type() == QEvent::ApplicationDeactivate) {
    EscZustandSetzen(false);
  }
  return QObject::eventFilter(objekt, ereignis);
}

void GridLeeren(QTableWidget* grid) {
  for (int r = 1; r < grid->rowCount(); ++r) {
    for (int c = 1; c < grid->columnCount(); ++c) {
      if (auto* item = grid->item(r, c)) item->setText(QString());
    }
  }
  grid->setRowCount(1);
}

void Rahmen3DZeichnen(QPainter& painter, const Rechteck& r) {
  // Windows lines leave out their end pixel; the frame covers left..right-1 and top..bottom-1.
  painter.save();
  painter.setPen(Qt::white);
  painter.drawLine(r.left, r.bottom - 1, r.left, r.top);
  painter.drawLine(r.left, r.top, r.right - 1, r.top);
  painter.setPen(Qt::black);
  painter.drawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
  painter.drawLine(r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
  painter.restore();
}

}  // namespace core
