#pragma once
// Shared pieces of the signal GUI tests: the main window shown with a project, and dialogs
// answered by script.
//
// Dialogs of the signal window driven by script: the dialog runner hands every
// dialog to the next scripted answer (a function of the dialog shown) and notes its class name;
// no test waits on a modal window. The connection table starts as an empty folder leaves it,
// with the simulator connection alone.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Einstellungen.h"
#include "HauptformularForm.h"
#include "KurvenfensterForm.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"

namespace signaltest {

// Shows the main window (with the signal windows' factory) and opens the project `datei` in it.
// Call inside ASSERT_NO_FATAL_FAILURE.
inline void HauptfensterZeigen(std::unique_ptr<core::THauptForm>& haupt, const std::string& datei) {
  haupt = std::make_unique<core::THauptForm>(signale::KurvenfensterFabrik());
  haupt->resize(1200, 800);
  haupt->show();
  // The MDI area reports an active child only while the main window is the active window.
  haupt->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
  ASSERT_TRUE(haupt->ProjektOeffnen(datei));
}

// Shows the main window with the project `datei`, opens the signal window `crv` in it as the
// active window and hands it back in `fenster`. Call inside ASSERT_NO_FATAL_FAILURE.
inline void FensterImHauptfensterOeffnen(std::unique_ptr<core::THauptForm>& haupt, const std::string& datei,
                                         const std::string& crv, signale::TMDI_GraphForm*& fenster) {
  ASSERT_NO_FATAL_FAILURE(HauptfensterZeigen(haupt, datei));
  ASSERT_TRUE(haupt->KurvenfensterLaden(crv));
  core::Kurvenfenster* kf = nullptr;
  ASSERT_TRUE(haupt->FensterOffen(crv, &kf));
  fenster = dynamic_cast<signale::TMDI_GraphForm*>(kf);
  ASSERT_NE(fenster, nullptr);
  haupt->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(haupt.get()));
  haupt->MdiBereich()->setActiveSubWindow(fenster->Unterfenster());
}

using Antwort = std::function<int(QDialog&)>;

// Mixed into a program folder fixture: DialogeEinrichten in SetUp (inside
// ASSERT_NO_FATAL_FAILURE), DialogeAbbauen in TearDown. A dialog with no answer left is
// cancelled.
class DialogSkript {
 protected:
  void DialogeEinrichten() {
    plc::VerbindungsTabelleLeeren();
    std::filesystem::create_directories(plc::VerbindungsOrdner());
    plc::VerbindungsTabelleLaden();  // an empty folder gets the simulator connection
    ASSERT_EQ(plc::AnzahlVerbindungen, 1);
    simulator = plc::VerbindungsTabelle[0].connectionId;
    core::Globals().StandardWerte();
    plc::DialogAusfuehrerSetzen([this](QDialog& d) {
      geoeffnet.push_back(d.metaObject()->className());
      if (antworten.empty()) return static_cast<int>(QDialog::Rejected);
      Antwort a = std::move(antworten.front());
      antworten.pop_front();
      return a(d);
    });
  }
  void DialogeAbbauen() {
    plc::DialogAusfuehrerSetzen(nullptr);
    plc::VerbindungsTabelleLeeren();
  }

  std::uint32_t simulator = 0;
  std::deque<Antwort> antworten;
  std::vector<std::string> geoeffnet;
};

}  // namespace signaltest
