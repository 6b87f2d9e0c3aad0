#include "VerbindungsEinstellDlg.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "VerbindungClass.h"
#include "VerbindungsDialogTeileGui.h"

namespace plc {

using namespace teile;

namespace {
std::unique_ptr<VerbindungClass> NeueVerbindung(VerbindungsDaten* satz) {
  auto v = std::make_unique<VerbindungClass>();
  v->InstanzAnlegen(satz);
  return v;
}
}  // namespace

VerbindungsEinstellDlg::VerbindungsEinstellDlg(QWidget* owner, VerbindungsDaten* satz, const Art& art)
    : QDialog(owner),
      satz_(satz),
      verbindung_(art.eigeneVerbindung ? NeueVerbindung(satz) : nullptr),
      art_(art),
      alt_(*satz) {
  setWindowTitle(T(art.titel));
  setObjectName(art.name);
  haupt_ = new QVBoxLayout(this);
}

VerbindungsEinstellDlg::~VerbindungsEinstellDlg() {
  if (verbindung_) verbindung_->VerbindungAbbauen();
}

QPushButton* VerbindungsEinstellDlg::TestKnopf(const char* name) {
  bTestverbindung = Knopf(this, 1336, name);
  connect(bTestverbindung, &QPushButton::clicked, this, [this] { bTestverbindungClick(); });
  return bTestverbindung;
}

void VerbindungsEinstellDlg::KnopfLeisteAnfuegen() {
  bOK = OkKnopf(this, "bOK");
  bAbbruch = Knopf(this, art_.abbruchText, art_.abbruchName);
  if (art_.hilfeSeite != nullptr) bHilfe = Knopf(this, 1215, "bHilfe");
  haupt_->addLayout(KnopfLeiste({bOK, bAbbruch, bHilfe}));
  connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
  connect(bAbbruch, &QPushButton::clicked, this, [this] { bAbbruchClick(); });
  if (bHilfe != nullptr) {
    connect(bHilfe, &QPushButton::clicked, this, [seite = art_.hilfeSeite] { core::HilfeAnzeigen(seite); });
  }
}

void VerbindungsEinstellDlg::bOKClick() {
  // A refused OK leaves the dialog open and its result not accepted.
  setResult(0);
  if (SteuerelementeLesen()) accept();
}

void VerbindungsEinstellDlg::reject() {
  // The test button and the routing dialog write into the record while the dialog is open:
  // Cancel leaves it as it was when the dialog opened, all of it.
  *satz_ = alt_;
  QDialog::reject();
}

void VerbindungsEinstellDlg::bTestverbindungClick() {
  if (!SteuerelementeLesen()) return;
  std::unique_ptr<VerbindungClass> eigene;
  VerbindungClass* v = verbindung_.get();
  if (v == nullptr) {
    eigene = NeueVerbindung(satz_);
    v = eigene.get();
  }
  // Opening the interface and reaching the controller wait on the adapter, the network or the
  // serial line: they run beside the GUI thread, which keeps painting meanwhile.
  bool ok = false;
  core::ImHintergrund([&] { ok = TestverbindungLaufen(*v); });
  if (ok) {
    TestErfolgMelden();
  } else {
    TestFehlerMelden(*v);
  }
  NachDemTest(*v);
}

bool VerbindungsEinstellDlg::TestverbindungLaufen(VerbindungClass& v) {
  std::string text;
  return v.Testverbindung(&text, false);
}

void VerbindungsEinstellDlg::TestErfolgMelden() { core::InfoMeldungNr(1443); }

void VerbindungsEinstellDlg::NachDemTest(VerbindungClass&) {}

void VerbindungsEinstellDlg::keyPressEvent(QKeyEvent* ereignis) {
  if (art_.hilfeSeite != nullptr) HilfeTaste(ereignis, art_.hilfeSeite);
  QDialog::keyPressEvent(ereignis);
}

}  // namespace plc
