#include "KurvenfensterSeamForm.h"

#include <QMdiArea>
#include <QStyle>
#include <QWidget>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "Zeitstempel.h"

namespace core {

PlatzhalterKurvenfensterForm::PlatzhalterKurvenfensterForm(QMdiArea* bereich, const std::string& crvPfad)
    : QMdiSubWindow(nullptr), crvPfad_(crvPfad) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(new QWidget);
  setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  setWindowTitle(QString::fromStdString(Name()));
  resize(500, 300);
  bereich->addSubWindow(this);
}

void PlatzhalterKurvenfensterForm::CrvPfadSetzen(const std::string& crvPfad) {
  crvPfad_ = crvPfad;
  setWindowTitle(QString::fromStdString(Name()));
}

std::string PlatzhalterKurvenfensterForm::Name() const {
  std::string ordner = platform::U_FilenameVonPfadEntfernen(crvPfad_);
  BackslashEntfernen(ordner);
  return platform::U_GetFilenameVonPfad(ordner);
}

bool PlatzhalterKurvenfensterForm::Laden(const std::vector<KurvenEintrag>& kurven,
                                         const std::function<void(int)>& fortschritt) {
  for (std::size_t i = 0; i < kurven.size(); ++i) {
    if (fortschritt) fortschritt(static_cast<int>(i) + 1);
  }
  return true;
}

void PlatzhalterKurvenfensterForm::EinstellungenSpeichern() {
  // The placeholder keeps nothing of its own; a new window's file gets its creation moment,
  // which marks the folder as a window and orders it in the project tree.
  if (!platform::U_DateiVorhanden(crvPfad_)) {
    IniSchreiben("INIT", "CreateTicks", std::to_string(JetztInSekunden()), crvPfad_);
  }
}

KurvenfensterFabrik PlatzhalterFabrik() {
  return [](QMdiArea* bereich, const std::string& crvPfad) -> Kurvenfenster* {
    return new PlatzhalterKurvenfensterForm(bereich, crvPfad);
  };
}

}  // namespace core
