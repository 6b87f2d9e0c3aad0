#pragma once
// Signal windows and dialog input for the recording's GUI tests.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TriggerEinstellungen.h"
#include "Aufzeichnung.h"
#include "FensterAufzeichnungGui.h"
#include "KomuThread.h"
#include "KurvenVerwaltenDlg.h"
#include "KurvenfensterForm.h"
#include "TestFenster.h"
#include "TriggerSeitenDlg.h"
#include "TestUmgebung.h"

namespace aufzeichnungstest {

// A window of one signal per operand (description files written first, all on connection `id`),
// shown with its signals loaded.
inline std::unique_ptr<signale::TMDI_GraphForm> FensterOeffnen(const std::string& ordner,
                                                               const std::vector<std::string>& operanden,
                                                               std::uint32_t id) {
  FensterMitSignalen(ordner, operanden, id).reset();
  auto form = std::make_unique<signale::TMDI_GraphForm>(nullptr, ordner + "Kurvenfenster.crv");
  form->resize(900, 450);
  form->show();
  std::vector<core::KurvenEintrag> kurven;
  for (const auto& op : operanden) kurven.push_back({ordner + op + ".INI", true});
  form->Laden(kurven, {});
  return form;
}

// Runs the event loop (the window's timer and its posted messages) for `ms`, or until `bis`
// holds; true when it did.
template <typename F>
bool Laufen(std::uint32_t ms, F bis) {
  return testhilfe::WartenBis(bis, static_cast<int>(ms));
}

// Windows record on `thread`, through the window's recording extension.
inline void AufzeichnungAnbinden(aufzeichnung::TKomuThread& thread) {
  aufzeichnung::Aufzeichnung::Instanz().ThreadSetzen(&thread);
  aufzeichnung::FensterAufzeichnungAnbinden();
}

// Undoes AufzeichnungAnbinden: the window goes first, then the thread ends and the recording's
// connections are freed.
inline void AufzeichnungAbbauen(std::unique_ptr<signale::TMDI_GraphForm>& form, aufzeichnung::TKomuThread& thread) {
  form.reset();
  thread.Beenden();
  aufzeichnung::Aufzeichnung::Instanz().ThreadSetzen(nullptr);
  aufzeichnung::VerbindungenFreigeben();
  signale::KurvenfensterErweiterungSetzen({});
}

// Types into the manage-signals dialog the first condition "U E 0.0 / = M 10.0" and an event row
// that reports each of its rising edges with the message "Edge seen".
inline void FlankenMeldungEintragen(aufzeichnung::TDlgKurvenVerwalten& d) {
  aufzeichnung::TDlgTriggerSeiten& s = d.Seiten();
  d.PageControl1->setCurrentWidget(d.tsBedingung);
  s.lbBedingungen->setCurrentRow(0);
  s.reAWL->setPlainText("U E 0.0\n= M 10.0");
  d.PageControl1->setCurrentWidget(d.tsEvents);
  s.ereignisse[0].typ->setCurrentIndex(aufzeichnung::EreignisMeldung);
  s.ereignisse[0].bedingung->setCurrentIndex(1);
  s.ereignisse[0].text->setText("Edge seen");
  emit s.ereignisse[0].text->textEdited("Edge seen");
}

}  // namespace aufzeichnungstest
