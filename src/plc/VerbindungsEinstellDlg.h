#pragma once
// What the settings dialogs of all interface kinds share: the record they edit, the OK / Cancel /
// Help row with the help page on F1, Cancel putting the record back as it was, and the test
// button's flow with the kind's texts. A kind's dialog derives from it, builds its own controls
// and reads them into the record.
#include <QDialog>
#include <memory>

#include "Verbindungen.h"

class QPushButton;
class QVBoxLayout;

namespace plc {

class VerbindungClass;

class VerbindungsEinstellDlg : public QDialog {
  Q_OBJECT
 public:
  ~VerbindungsEinstellDlg() override;

  // Reads the controls into the record; false (after a box saying why) when a check refuses them.
  virtual bool SteuerelementeLesen() = 0;

  // OK: the controls into the record; the dialog closes accepted when they were taken.
  void bOKClick();
  void bAbbruchClick() { reject(); }
  // Cancel, Esc or the close box: the record is put back as it was when the dialog opened.
  void reject() override;
  // The test button: the controls into the record, the kind's test with the controller, then the
  // kind's text for success or failure.
  void bTestverbindungClick();

  QPushButton* bTestverbindung = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bAbbruch = nullptr;
  QPushButton* bHilfe = nullptr;  // none when the kind has no help page

 protected:
  // What the kinds' dialogs differ in besides their own controls.
  struct Art {
    int titel = 0;                     // text of the window title
    const char* name = "";             // the dialog's object name
    const char* hilfeSeite = nullptr;  // the page of Help and F1; none: neither exists
    int abbruchText = 1304;            // text of the Cancel button
    const char* abbruchName = "bAbbruch";
    // The dialog keeps one connection object while it is open (its node list and test use it; it
    // is disconnected when the dialog goes); otherwise each test makes one of its own.
    bool eigeneVerbindung = false;
  };
  VerbindungsEinstellDlg(QWidget* owner, VerbindungsDaten* satz, const Art& art);

  // The test button (text 1336) named `name`; made where the kind's tab order has it.
  QPushButton* TestKnopf(const char* name = "bTestverbindung");
  // OK, Cancel and Help (when the kind has a help page) at the bottom; made after all other
  // controls, so they are the last stops of the tab order.
  void KnopfLeisteAnfuegen();

  // Connects with the controller and disconnects again; true when that worked. The default is
  // the connection object's test connection.
  virtual bool TestverbindungLaufen(VerbindungClass& v);
  // Text 1443 by default.
  virtual void TestErfolgMelden();
  virtual void TestFehlerMelden(const VerbindungClass& v) = 0;
  // After the test's text, on the GUI thread (a kind that waits here runs that part beside it);
  // nothing by default.
  virtual void NachDemTest(VerbindungClass& v);

  void keyPressEvent(QKeyEvent* ereignis) override;

  QVBoxLayout* haupt_ = nullptr;  // the dialog's column, top to bottom
  VerbindungsDaten* satz_;
  std::unique_ptr<VerbindungClass> verbindung_;  // with Art::eigeneVerbindung

 private:
  const Art art_;
  const VerbindungsDaten alt_;
};

}  // namespace plc
