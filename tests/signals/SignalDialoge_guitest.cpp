// The new-signal dialog and the signal properties dialog driven offscreen as a new user would:
// an empty window gets three word signals and four bit signals on the simulator connection, the
// entries that the dialog refuses are refused with their texts, and colour, scaling and y range
// changed in the properties dialog end up in the description files. Boxes are answered by the
// scripted seam, dialogs opened from the dialogs by the dialog runner; no test waits on a modal
// window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Datentypen.h"
#include "SignalGuiHilfe.h"
#include "Einstellungen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "KurvenEigenschaftenDlg.h"
#include "NeueKurveDlg.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"

namespace {

using namespace signale;
using Nummern = std::vector<int>;

// Collects the texts of all rows of a list widget in row order, so a preview can be compared with
// one QStringList.
QStringList Eintraege(const QListWidget* lb) {
  QStringList l;
  for (int i = 0; i < lb->count(); ++i) l << lb->item(i)->text();
  return l;
}

// Each test gets a fresh program folder, a connection table holding only the simulator connection,
// and a dialog runner fed from antworten. The seam records message boxes and help pages, so tests
// read texts through seam.meldungen and seam.Nummern() instead of closing boxes.
class SignalDialogeTest : public testhilfe::ProgrammOrdnerTest, protected signaltest::DialogSkript {
 protected:
  void SetUp() override {
    // A fatal failure inside DialogeEinrichten returns only from that helper; the wrapper makes
    // SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    // fenster is built with this path when the fixture is constructed, before SetUp runs. The
    // folder is created here so that the description files IniSpeichern writes have a place to go.
    std::filesystem::create_directories(umgebung.Pfad("Fenster/"));
  }
  // Clears the runner and the connection table, so no scripted answer or added connection leaks
  // into the next test.
  void TearDown() override { DialogeAbbauen(); }

  std::uint32_t S5Anlegen() {
    EXPECT_TRUE(plc::VerbindungAnhaengen(plc::NeueVerbindungsDaten("Presse", plc::WegS5RS232)));
    // The id is read from the last table entry, which is the connection just appended.
    return plc::VerbindungsTabelle[plc::AnzahlVerbindungen - 1].connectionId;
  }

  // What the window's new-signal command does with the dialog's answer.
  void KurvenAnlegen(const NeueKurveErgebnis& e) {
    // One signal is made per operand of the result. All of them share the result's block number,
    // type, hex flag and connection, and each takes the current global last colour.
    for (const std::string& op : e.operanden) {
      auto k = std::make_unique<GraphClass>(false, &fenster, e.klein, false, true, false, 15, op, e.dbNr,
                                            e.datenTyp, core::Globals().LastColor, e.connectionId);
      k->OperandZerlegen(op);
      k->DBNr = e.dbNr;
      k->Hex = e.hex;
      // Each description file is written before the window takes ownership. A failed save returns
      // only from this helper, and the calling test goes on.
      ASSERT_TRUE(k->IniSpeichern());
      fenster.KurveHinzufuegen(std::move(k));
    }
  }

  // Linear search that returns the first signal whose operand matches exactly, or nullptr if none
  // does.
  GraphClass* KurveMit(const std::string& operand) {
    for (std::uint32_t i = 0; i < fenster.KurvenAnzahl(); ++i) {
      if (fenster.Kurve(i)->Operand == operand) return fenster.Kurve(i);
    }
    return nullptr;
  }

  // A static void helper so ASSERT_GE can be used. If the name is not offered, the failure returns
  // from here and the box keeps its previous selection.
  static void TypWaehlen(QComboBox* box, const char* name) {
    const int i = box->findText(name);
    ASSERT_GE(i, 0) << name;
    box->setCurrentIndex(i);
  }

  // Reads the whole description file as one string, so tests check entries by substring.
  std::string Ini(const GraphClass& k) { return testhilfe::DateiLesen(k.IniPfad()); }

  testhilfe::SkriptSeam seam;
  FensterDaten fenster{umgebung.Pfad("Fenster/")};
};

TEST_F(SignalDialogeTest, NeueKurveOeffnetMitDerEinzigenVerbindung) {
  NeueKurveErgebnis e;
  TDlgNeueKurveEstellen d(nullptr, fenster, &e);
  d.show();
  EXPECT_EQ(d.cbZugangsweg->count(), 1);
  EXPECT_EQ(d.cbZugangsweg->currentIndex(), 0);
  // Before any operand is entered, no types are offered and the type-dependent fields start
  // disabled.
  EXPECT_EQ(d.cbDatentyp->count(), 0);
  EXPECT_FALSE(d.bHex->isEnabled());
  EXPECT_FALSE(d.cbMehrfachErstellung->isEnabled());
  EXPECT_FALSE(d.eAnzahl->isEnabled());
  EXPECT_FALSE(d.eDatenbausteinNr->isEnabled());
  EXPECT_FALSE(d.gbVorschau->isVisible());
  EXPECT_TRUE(d.rbDarstellungStandard->isChecked());

  // Typing: upper case, types of the operand, a data block only for data-block operands.
  QTest::keyClicks(d.eOperand, "dbw4");
  // keyClicks sends one key per character; the field shows the text in upper case.
  EXPECT_EQ(d.eOperand->text(), "DBW4");
  EXPECT_TRUE(d.eDatenbausteinNr->isEnabled());
  // A data-block word offers two types and selects none, so the user has to choose.
  EXPECT_EQ(d.cbDatentyp->count(), 2);
  EXPECT_EQ(d.cbDatentyp->currentIndex(), -1);
  d.eOperand->setText("MB3");
  EXPECT_FALSE(d.eDatenbausteinNr->isEnabled());
  EXPECT_EQ(d.cbDatentyp->currentText(), "BYTE");  // the only type is selected at once
  EXPECT_TRUE(d.bHex->isEnabled());
  EXPECT_TRUE(d.cbMehrfachErstellung->isEnabled());
  // For a double word, FLOAT turns hex off and DWORD turns it back on.
  d.eOperand->setText("MD3");
  TypWaehlen(d.cbDatentyp, "FLOAT");
  EXPECT_FALSE(d.bHex->isEnabled());
  TypWaehlen(d.cbDatentyp, "DWORD");
  EXPECT_TRUE(d.bHex->isEnabled());

  // F1 shows the dialog's help page.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // sendEvent delivers the key press synchronously, so the seam has already recorded the help page
  // on the next line.
  QApplication::sendEvent(&d, &f1);
  ASSERT_EQ(seam.hilfeSeiten.size(), 1u);
  EXPECT_NE(seam.hilfeSeiten[0].find("DialogNewSignal.htm"), std::string::npos);
}

TEST_F(SignalDialogeTest, DreiWorteUndVierBitsUndIhreEigenschaften) {
  // ---- Three word signals as a series.
  NeueKurveErgebnis e;
  // Queued before NeueKurvenAbfragen, which opens the dialog through the runner. The answer fills
  // the dialog, and its return value stands for the dialog's exec result.
  antworten.push_back([&](QDialog& dlg) {
    auto& d = dynamic_cast<TDlgNeueKurveEstellen&>(dlg);
    d.show();
    d.eOperand->setText("MW10");
    TypWaehlen(d.cbDatentyp, "INT");
    d.eAnzahl->setText("3");  // a count above 1 ticks the series box and shows the preview
    EXPECT_TRUE(d.cbMehrfachErstellung->isChecked());
    EXPECT_TRUE(d.gbVorschau->isVisible());
    // Word operands step by two bytes: 10, 12, 14. The preview shows a space between area and
    // address.
    EXPECT_EQ(Eintraege(d.lb), (QStringList{"MW 10", "MW 12", "MW 14"}));
    d.bWeiterClick();
    return d.result();
  });
  ASSERT_TRUE(NeueKurvenAbfragen(nullptr, fenster, e));
  EXPECT_TRUE(seam.meldungen.empty());
  // The result holds the operands without the preview's space.
  EXPECT_EQ(e.operanden, (std::vector<std::string>{"MW10", "MW12", "MW14"}));
  EXPECT_EQ(e.connectionId, simulator);
  // The chosen connection is remembered both in the settings and in the connection module.
  EXPECT_EQ(core::Globals().LastConnection, simulator);
  EXPECT_EQ(plc::LastConnection, simulator);
  KurvenAnlegen(e);

  // ---- Four bits; the same operand again on the same connection is refused first.
  {
    NeueKurveErgebnis bits;
    TDlgNeueKurveEstellen d(nullptr, fenster, &bits);
    d.show();
    // MW12 already exists on the simulator after the series above, so continuing is refused with
    // text 1424, which names the operand.
    d.eOperand->setText("MW12");
    TypWaehlen(d.cbDatentyp, "WORD");
    d.bWeiterClick();
    EXPECT_EQ(seam.Nummern(), Nummern{1424});
    EXPECT_NE(seam.meldungen.back().text.find("MW12"), std::string::npos);
    // After a refusal the dialog stays open and puts focus back on the field at fault.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.focusWidget(), d.eOperand);

    d.eOperand->setText("M1.6");
    d.cbMehrfachErstellung->setChecked(true);
    // The click handler is called by hand after setChecked, as a mouse click would run it.
    d.cbMehrfachErstellungClick();
    d.eAnzahl->setText("4");
    // Bit addresses run .0 to .7 and then move to the next byte: 1.6, 1.7, 2.0, 2.1.
    EXPECT_EQ(Eintraege(d.lb), (QStringList{"M 1.6", "M 1.7", "M 2.0", "M 2.1"}));
    d.bWeiterClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // A bit operand gets the BOOL type without a type being chosen.
    EXPECT_EQ(bits.datenTyp, core::TypBOOL);
    KurvenAnlegen(bits);
  }
  // Three words plus four bits.
  ASSERT_EQ(fenster.KurvenAnzahl(), 7u);
  for (const char* name : {"MW10", "MW12", "MW14", "M1.6", "M1.7", "M2.0", "M2.1"}) {
    const GraphClass* k = KurveMit(name);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_EQ(k->ConnectionID, simulator);
    EXPECT_TRUE(std::filesystem::exists(k->IniPfad())) << name;
  }

  // ---- Colour, scaling and y range of MW10.
  GraphClass* mw10 = KurveMit("MW10");
  {
    // The last argument is false: the signal is not being recorded, so the type and scaling fields
    // stay editable.
    TDlgKurvenEigenschaftenForm d(nullptr, mw10, false);
    d.show();
    EXPECT_EQ(d.lOperand->text(), "MW10");
    EXPECT_EQ(d.cbDatentyp->currentText(), "INT");
    EXPECT_TRUE(d.eUntereGrenze->isEnabled());  // INT: the scaling is open
    EXPECT_FALSE(d.cbHex->isEnabled());
    EXPECT_FALSE(d.bMesswerteAnzeigen->isEnabled());
    EXPECT_TRUE(d.cbYAchseAutomatisch->isChecked());
    EXPECT_FALSE(d.eMin->isEnabled());

    // The colour button opens a QColorDialog through the runner. If some other dialog arrives, the
    // EXPECT fails and the dialog is still accepted.
    antworten.push_back([](QDialog& dlg) {
      auto* c = qobject_cast<QColorDialog*>(&dlg);
      EXPECT_NE(c, nullptr);
      if (c) c->setCurrentColor(QColor(0x11, 0x22, 0x33));
      return static_cast<int>(QDialog::Accepted);
    });
    d.bLinienfarbeAendernClick();
    // QColor(0x11, 0x22, 0x33) is stored with red in the low byte and blue in the third byte:
    // 0x00332211.
    EXPECT_EQ(d.Farbe(), 0x00332211u);
    d.eLinienstaerke->setValue(3);
    d.cbYAchseAutomatisch->setChecked(false);
    d.cbYAchseAutomatischClick();
    EXPECT_TRUE(d.eMin->isEnabled());
    d.eMin->setText("-50");
    d.eMax->setText("150.5");
    // The limit fields sit on the arithmetic page, which is shown before they are edited.
    d.PageControl->setCurrentWidget(d.tsArithmetic);
    d.eUntereGrenze->setText("0");
    d.eObereGrenze->setText("100");
    d.rbBipolar->setChecked(true);
    d.eEinheit->setText("bar");
    d.bOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  // The dialog only changes the signal object; the file is written by this save, as the window
  // does after the dialog.
  ASSERT_TRUE(mw10->IniSpeichern());  // the window saves after the dialog
  const std::string ini = Ini(*mw10);
  // 3351057 is the decimal form of 0x332211, the colour picked above.
  for (const char* zeile : {"Color=3351057", "LD=3", "YAuto=0", "YMin=-50", "YMax=150.5", "UGR=0", "OGR=100",
                            "Bipolar=1", "Unity=bar", "D=6"}) {
    EXPECT_NE(ini.find(zeile), std::string::npos) << zeile << "\n" << ini;
  }
  // The picked colour also becomes the last colour, which KurvenAnlegen gives to the next new
  // signals.
  EXPECT_EQ(core::Globals().LastColor, 0x00332211u);

  // ---- A bit signal: shift and addition closed, its y axis always automatic; made small.
  GraphClass* m16 = KurveMit("M1.6");
  {
    TDlgKurvenEigenschaftenForm d(nullptr, m16, false);
    d.show();
    EXPECT_FALSE(d.eAnzBitsSchieben->isEnabled());
    EXPECT_FALSE(d.eAddition->isEnabled());
    EXPECT_FALSE(d.rb1Bit->isEnabled());
    EXPECT_TRUE(d.cbYAchseAutomatisch->isChecked());
    EXPECT_FALSE(d.cbYAchseAutomatisch->isEnabled());
    // A bit signal offers only its one type.
    EXPECT_EQ(d.cbDatentyp->count(), 1);
    d.rbDarstellungKlein->setChecked(true);
    d.bOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  ASSERT_TRUE(m16->IniSpeichern());
  // Choosing the small display and pressing OK marks the signal small, and the save writes
  // Small=1.
  EXPECT_TRUE(m16->IstKlein());
  EXPECT_NE(Ini(*m16).find("Small=1"), std::string::npos);
}

// A data-block operand typed with its block ("DB1.DBW0") gets the operand's types and the block
// number, as typed and as pasted.
TEST_F(SignalDialogeTest, NeueKurveNimmtDenDatenbausteinImOperand) {
  // Both paths are run: typing sends one edit per character, while pasting sends the whole text in
  // one change.
  for (bool tippen : {true, false}) {
    SCOPED_TRACE(tippen ? "typed" : "pasted");
    NeueKurveErgebnis e;
    TDlgNeueKurveEstellen d(nullptr, fenster, &e);
    d.show();
    if (tippen) {
      QTest::keyClicks(d.eOperand, "db1.dbw0");
    } else {
      d.eOperand->setText("DB1.DBW0");
    }
    EXPECT_EQ(d.cbDatentyp->count(), 2);
    EXPECT_TRUE(d.eDatenbausteinNr->isEnabled());
    // The block number is taken from the operand's DB1 prefix.
    EXPECT_EQ(d.eDatenbausteinNr->text(), "1");
  }
}

TEST_F(SignalDialogeTest, NeueKurvePrueftInDerReihenfolge) {
  const std::uint32_t s5 = S5Anlegen();
  NeueKurveErgebnis e;
  TDlgNeueKurveEstellen d(nullptr, fenster, &e);
  d.show();
  EXPECT_EQ(d.cbZugangsweg->count(), 2);
  // Selects the combo row that belongs to a connection id.
  auto waehle = [&](std::uint32_t id) { d.cbZugangsweg->setCurrentIndex(plc::VerbindungsListenIndex(id)); };

  struct Schritt {
    const char* operand;
    const char* typ;           // nullptr: none selected
    std::uint32_t verbindung;  // 0: none selected
    const char* db;
    int text;
  };
  // Each row makes one entry wrong and expects exactly one text, so the dialog stops at its first
  // failing check. A null type or a zero connection leaves that box without a selection.
  const Schritt schritte[] = {
      {"PEW10", "WORD", s5, "", 1631}, {"DBB4", "BYTE", s5, "5", 1632}, {"PAW10", nullptr, 0, "", 1419},
      {"XYZ", nullptr, 0, "", 1420},   {"L5", nullptr, 0, "", 1420},    {"MW4", nullptr, 0, "", 1421},
      {"MW4", "WORD", 0, "", 1422},    {"DBW4", "WORD", s5, "", 1423},  {"DBW4", "WORD", s5, "x", 1423},
  };
  for (const Schritt& s : schritte) {
    SCOPED_TRACE(s.operand);
    // Cleared for each step, so Nummern() holds only this step's texts.
    seam.meldungen.clear();
    d.eOperand->setText(s.operand);
    d.eDatenbausteinNr->setText(s.db);
    if (s.typ) {
      TypWaehlen(d.cbDatentyp, s.typ);
    } else {
      d.cbDatentyp->setCurrentIndex(-1);
    }
    if (s.verbindung) {
      waehle(s.verbindung);
    } else {
      d.cbZugangsweg->setCurrentIndex(-1);
    }
    d.bWeiterClick();
    EXPECT_EQ(seam.Nummern(), Nummern{s.text});
    EXPECT_TRUE(d.isVisible());
    // A result of 0 means the dialog was neither accepted nor closed.
    EXPECT_EQ(d.result(), 0);
  }

  // An S5 data block counts in words.
  seam.meldungen.clear();
  d.eOperand->setText("DBW4");
  // A block number typed as "DB7" is read as 7.
  d.eDatenbausteinNr->setText("DB7");
  waehle(s5);
  d.eAnzahl->setText("3");
  // On the S5 connection, data-block words step by one: 4, 5, 6.
  EXPECT_EQ(Eintraege(d.lb), (QStringList{"DBW 4", "DBW 5", "DBW 6"}));
  d.bWeiterClick();
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(e.dbNr, 7);
  EXPECT_EQ(e.connectionId, s5);
  EXPECT_EQ(e.operanden, (std::vector<std::string>{"DBW4", "DBW5", "DBW6"}));
  EXPECT_EQ(core::Globals().LastConnection, s5);
}

TEST_F(SignalDialogeTest, VorschauUndAnzahlBleibenImFenster) {
  // 97 signals in the window.
  for (int i = 0; i < 97; ++i) {
    fenster.KurveHinzufuegen(std::make_unique<GraphClass>(false, &fenster, false, false, true, false, 15,
                                                          "MB" + std::to_string(i), 0, core::TypBYTE, 255,
                                                          simulator));
  }
  NeueKurveErgebnis e;
  TDlgNeueKurveEstellen d(nullptr, fenster, &e);
  d.show();
  d.eOperand->setText("MW200");
  TypWaehlen(d.cbDatentyp, "WORD");
  d.eAnzahl->setText("5");
  // Five were asked for, but only two fit: 97 plus 2 fills the window at 99 signals.
  EXPECT_EQ(Eintraege(d.lb), (QStringList{"MW 200", "MW 202"}));

  // A count the field cannot hold is refused, the preview stays empty.
  d.eAnzahl->setText("99999999999");
  // The count field keeps only three characters; the preview stays empty, and continuing is
  // refused with text 9950 and focus on the count.
  EXPECT_EQ(d.eAnzahl->text().size(), 3);
  EXPECT_EQ(d.lb->count(), 0);
  d.bWeiterClick();
  EXPECT_EQ(seam.Nummern(), Nummern{9950});
  EXPECT_EQ(d.focusWidget(), d.eAnzahl);
  EXPECT_EQ(d.result(), 0);

  // Two more signals fill the window: a series finds no room.
  for (int i = 97; i < 99; ++i) {
    fenster.KurveHinzufuegen(std::make_unique<GraphClass>(false, &fenster, false, false, true, false, 15,
                                                          "MB" + std::to_string(i), 0, core::TypBYTE, 255,
                                                          simulator));
  }
  seam.meldungen.clear();
  d.eAnzahl->setText("2");
  EXPECT_EQ(d.lb->count(), 0);
  d.bWeiterClick();
  EXPECT_EQ(seam.Nummern(), Nummern{9951});
  EXPECT_EQ(d.result(), 0);
}

TEST_F(SignalDialogeTest, VerbindungenVerwaltenFuelltDieListeNeu) {
  NeueKurveErgebnis e;
  TDlgNeueKurveEstellen d(nullptr, fenster, &e);
  d.show();
  // While the manage dialog is open, the scripted answer appends an S5 connection and then
  // cancels. The combo box is refilled even though the dialog was rejected.
  antworten.push_back([this](QDialog&) {
    S5Anlegen();
    return static_cast<int>(QDialog::Rejected);
  });
  d.bVerbindungenVerwaltenClick();
  // The runner noted exactly one dialog, by its Qt class name.
  EXPECT_EQ(geoeffnet, std::vector<std::string>{"plc::TDlgVerbindungenVerwaltenForm"});
  EXPECT_EQ(d.cbZugangsweg->count(), 2);
}

TEST_F(SignalDialogeTest, EigenschaftenPruefungenHaltenDenDialogOffen) {
  auto k = std::make_unique<GraphClass>(false, &fenster, false, false, true, false, 15, "MW4", 0,
                                        core::TypWORD, 255, simulator);
  k->Description = "vorher";
  TDlgKurvenEigenschaftenForm d(nullptr, k.get(), false);
  d.show();
  d.eBemerkung->setText("nachher");
  d.PageControl->setCurrentWidget(d.tsArithmetic);
  // With no type selected, OK gives text 1217; with no connection, 1218. After the refusal the
  // general page is shown again.
  d.cbDatentyp->setCurrentIndex(-1);
  d.bOkClick();
  d.cbDatentyp->setCurrentIndex(0);
  d.cbVerbindungen->setCurrentIndex(-1);
  d.bOkClick();
  EXPECT_EQ(seam.Nummern(), (Nummern{1217, 1218}));
  EXPECT_EQ(d.PageControl->currentWidget(), d.tsAllgemein);
  EXPECT_EQ(d.result(), 0);
  // Nothing reaches the signal before every check passes, so the comment typed above is not
  // stored.
  EXPECT_EQ(k->Description, "vorher");

  // The help page follows the page shown.
  d.bHilfeClick();
  d.PageControl->setCurrentWidget(d.tsArithmetic);
  d.bHilfeClick();
  ASSERT_EQ(seam.hilfeSeiten.size(), 2u);
  EXPECT_NE(seam.hilfeSeiten[0].find("DialogSignalSetting_General.htm"), std::string::npos);
  EXPECT_NE(seam.hilfeSeiten[1].find("DialogSignalSetting_Arithmetic.htm"), std::string::npos);

  // The connection's "..." opens the simulator's settings, which has none: text 1477.
  d.cbVerbindungen->setCurrentIndex(0);
  // The simulator connection has no settings dialog, so the edit button ends with text 1477.
  d.bVerbindungBearbeitenClick();
  EXPECT_EQ(seam.Nummern().back(), 1477);
}

TEST_F(SignalDialogeTest, WaehrendDerAufzeichnungNurAnzeige) {
  auto k = std::make_unique<GraphClass>(false, &fenster, false, false, true, false, 15, "MW4", 0,
                                        core::TypINT, 255, simulator);
  // True means the signal is being recorded: only its display fields stay editable.
  TDlgKurvenEigenschaftenForm d(nullptr, k.get(), true);
  d.show();
  for (QWidget* w : std::initializer_list<QWidget*>{d.cbDatentyp, d.cbVerbindungen, d.bVerbindungBearbeiten,
                                                    d.rbDarstellungKlein, d.rbDarstellungStandard, d.rb1Bit,
                                                    d.eAnzBitsSchieben, d.eAddition, d.eUntereGrenze,
                                                    d.rbBipolar, d.bMesswerteAnzeigen}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{d.bLinienfarbeAendern, d.eLinienstaerke, d.eBemerkung,
                                                    d.eEinheit, d.eSymbol, d.cbYAchseAutomatisch}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  d.cbYAchseAutomatisch->setChecked(false);
  d.cbYAchseAutomatischClick();
  d.eMin->setText("1");
  d.eMax->setText("9");
  d.eLinienstaerke->setValue(5);
  // The editable fields are written on OK, while the data type D keeps its INT value.
  d.bOkClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(k->YAuto);
  EXPECT_EQ(k->YMax, 9.0);
  EXPECT_EQ(k->LD, 5u);
  EXPECT_EQ(k->D, static_cast<std::uint32_t>(core::TypINT));
}

TEST_F(SignalDialogeTest, FloatOeffnetNurDieAddition) {
  auto k = std::make_unique<GraphClass>(false, &fenster, false, false, true, false, 15, "MD8", 0,
                                        core::TypDWORD, 255, simulator);
  // A negative shift is shown as its amount with the left-shift button checked: -3 becomes "3".
  k->BitsShift = -3;
  TDlgKurvenEigenschaftenForm d(nullptr, k.get(), false);
  d.show();
  EXPECT_EQ(d.eAnzBitsSchieben->text(), "3");
  EXPECT_TRUE(d.rbLinksSchieben->isChecked());
  EXPECT_TRUE(d.cbHex->isEnabled());
  // FLOAT closes hex, the bit shift, the bit widths and the upper limit, and leaves only the
  // addition open.
  TypWaehlen(d.cbDatentyp, "FLOAT");
  EXPECT_FALSE(d.cbHex->isEnabled());
  EXPECT_FALSE(d.eAnzBitsSchieben->isEnabled());
  EXPECT_FALSE(d.rb2Bits->isEnabled());
  EXPECT_TRUE(d.eAddition->isEnabled());
  EXPECT_FALSE(d.eObereGrenze->isEnabled());
}

}  // namespace
