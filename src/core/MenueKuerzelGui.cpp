#include "MenueKuerzelGui.h"

#include <QAction>
#include <QMenu>

#include "MenueKuerzel.h"

namespace core {

void MenueKuerzelSetzen(QMenu* menue) {
  if (!menue) return;
  QList<QAction*> eintraege;
  QStringList texte;
  for (QAction* a : menue->actions()) {
    if (a->isSeparator() || a->text().isEmpty()) continue;
    eintraege.push_back(a);
    texte.push_back(a->text());
  }
  const QStringList neu = KuerzelVergeben(texte);
  for (qsizetype i = 0; i < eintraege.size(); ++i) {
    if (eintraege[i]->text() != neu[i]) eintraege[i]->setText(neu[i]);
    if (QMenu* unter = eintraege[i]->menu(); unter && unter != menue) MenueKuerzelSetzen(unter);
  }
}

void MenueLeisteKuerzelSetzen(const std::vector<QMenu*>& menues) {
  QStringList titel;
  for (QMenu* m : menues) titel.push_back(m->title());
  const QStringList neu = KuerzelVergeben(titel);
  for (std::size_t i = 0; i < menues.size(); ++i) {
    if (menues[i]->title() != neu[static_cast<qsizetype>(i)]) menues[i]->setTitle(neu[static_cast<qsizetype>(i)]);
    MenueKuerzelSetzen(menues[i]);
  }
}

QString AlsBeschriftung(const QString& text) {
  QString r = text;
  return r.replace(u'&', QStringLiteral("&&"));
}

}  // namespace core
