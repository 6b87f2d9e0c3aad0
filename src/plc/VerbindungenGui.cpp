#include "VerbindungenGui.h"

#include <QComboBox>

#include "Verbindungen.h"

namespace plc {

int VerbindungenInComboBox(QComboBox* box, std::uint32_t id) {
  box->clear();
  for (const std::string& eintrag : VerbindungsListenEintraege()) {
    box->addItem(QString::fromStdString(eintrag));
  }
  const int index = VerbindungsListenIndex(id);
  box->setCurrentIndex(index);
  return index;
}

}  // namespace plc
