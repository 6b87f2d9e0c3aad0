#include "DatentypenGui.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "Datentypen.h"

namespace core {

namespace {

// Replaces the entries without announcing each step: the dialogs react to a change the user
// makes, not to the list being refilled.
void ListeFuellen(QComboBox* box, const std::vector<std::string>& namen) {
  box->clear();
  QStringList eintraege;
  for (const std::string& n : namen) eintraege << QString::fromStdString(n);
  box->addItems(eintraege);
  box->setCurrentIndex(-1);
}

}  // namespace

void TypenInComboBox(QComboBox* box, std::string_view typName) {
  if (box == nullptr) return;
  const QSignalBlocker sperre(box);
  const QString vorher = box->currentIndex() >= 0 ? box->currentText() : QString();
  ListeFuellen(box, TypenFuerTypName(typName));
  int index = -1;
  if (!typName.empty()) {
    index = box->findText(QString::fromUtf8(typName.data(), static_cast<qsizetype>(typName.size())),
                          Qt::MatchExactly | Qt::MatchCaseSensitive);
  }
  if (index < 0 && !vorher.isEmpty()) {
    index = box->findText(vorher, Qt::MatchExactly | Qt::MatchCaseSensitive);
  }
  box->setCurrentIndex(index);
}

void TypenZuBereichInComboBox(QComboBox* box, std::uint16_t code) {
  if (box == nullptr) return;
  const QSignalBlocker sperre(box);
  ListeFuellen(box, TypenZuBereich(code));
}

}  // namespace core
