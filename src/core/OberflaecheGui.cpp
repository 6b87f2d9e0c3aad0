#include "OberflaecheGui.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include "HilfeAnzeigenDlg.h"
#include "KleineDialogeDlg.h"

namespace core {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QWidget* Besitzer() { return QApplication::activeWindow(); }

}  // namespace

QtOberflaechenSeam::QtOberflaechenSeam() {
  SeamSetzen(this);
  if (qApp != nullptr) qApp->installEventFilter(this);
}

QtOberflaechenSeam::~QtOberflaechenSeam() {
  if (&Seam() == this) SeamSetzen(nullptr);
}

int QtOberflaechenSeam::MeldungZeigen(const Meldung& m) {
  if (QThread::currentThread() != thread()) {
    // A worker thread never waits on a box: errors and notes are shown by the GUI thread later;
    // a question from a worker is answered there while the worker waits for its answer.
    if (m.art == MeldungsArt::Fehler || m.art == MeldungsArt::Info) {
      QMetaObject::invokeMethod(this, [this, m] { MeldungZeigen(m); }, Qt::QueuedConnection);
      return 1;
    }
    int antwort = kIdNo;
    QMetaObject::invokeMethod(this, [&] { antwort = MeldungZeigen(m); }, Qt::BlockingQueuedConnection);
    return antwort;
  }
  QCoreApplication::processEvents();
  QMessageBox box(Besitzer());
  box.setText(Q(m.text));
  switch (m.art) {
    case MeldungsArt::Fehler:
    case MeldungsArt::Info:
      box.setWindowTitle(ProgrammTitel());
      box.setIcon(m.art == MeldungsArt::Fehler ? QMessageBox::Critical : QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      box.exec();
      return 1;
    case MeldungsArt::JaNein:
    case MeldungsArt::JaNeinAbbrechen:
      break;
  }
  box.setWindowTitle(Q(SprachText(1546)));
  box.setIcon(QMessageBox::Question);
  auto* ja = box.addButton(Q(SprachText(1547)), QMessageBox::YesRole);
  auto* nein = box.addButton(Q(SprachText(1548)), QMessageBox::NoRole);
  QPushButton* abbrechen = nullptr;
  if (m.art == MeldungsArt::JaNeinAbbrechen) {
    abbrechen = box.addButton(Q(SprachText(1549)), QMessageBox::RejectRole);
    box.setEscapeButton(abbrechen);
  } else {
    box.setEscapeButton(nein);
  }
  box.setDefaultButton(ja);
  box.exec();
  if (box.clickedButton() == ja) return kIdYes;
  if (box.clickedButton() == nein) return kIdNo;
  return m.art == MeldungsArt::JaNeinAbbrechen ? kIdCancel : kIdNo;
}

std::optional<std::string> QtOberflaechenSeam::Eingabe(const std::string& titel, const std::string& frage,
                                                       const std::string& vorgabe) {
  std::string ergebnis;
  TDlgInputForm dlg(Besitzer(), titel, frage, vorgabe, &ergebnis);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return ergebnis;
}

std::optional<std::string> QtOberflaechenSeam::VerzeichnisWaehlen(const std::string& start) {
  QString ordner = QFileDialog::getExistingDirectory(Besitzer(), QString(), Q(start));
  if (ordner.isEmpty()) return std::nullopt;
  return ordner.toStdString();
}

void QtOberflaechenSeam::Sanduhr(bool an) {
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
