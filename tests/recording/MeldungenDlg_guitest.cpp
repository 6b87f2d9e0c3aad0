// The message-list dialog offscreen: rows filled and appended in the window's list, the rules for
// popping up, the drawing of priorities, early rows and stack rows, go to signal, the stack view,
// emptying the table, the editor text, help and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>

#include "Dateihilfen.h"
#include "MeldungenDlg.h"
#include "Pfade.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"
#include "VerbindungsDialogLogik.h"
#include "VerbindungsDialogeDlg.h"
#include "Zeitstempel.h"

namespace {

using namespace aufzeichnung;

// Each test gets a window folder inside a fresh program folder, and callbacks that read and write
// the fields below; a test steers the dialog by setting `erster`, `neuesterLink` and `beobachtet`,
// and reads what it did from `gegangen`, `neueZeigen`, `imAbschnitt` and from `seam` (the message
// numbers shown, the queued answers to questions, the help pages asked for).
class MeldungenDlgTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    // The USTACK subfolder must exist before tests write stack files into it with DateiSchreiben.
    std::filesystem::create_directories(ordner + "USTACK");
    // Called before any test pends messages with MeldungVormerken; the user-list tests expect
    // nothing pending when they start.
    core::VorgemerkteMeldungenAbholen();
  }

  MeldungenKontext Kontext() {
    MeldungenKontext k;
    k.fensterName = "Fenster 1";
    k.ordner = ordner;
    // Reports no first sample while `erster` is empty, as for a window that has recorded nothing;
    // the milliseconds are always 0.
    k.ersterMesspunkt = [this](std::uint32_t& s, std::uint16_t& ms) {
      if (!erster) return false;
      s = *erster;
      ms = 0;
      return true;
    };
    // The dialog takes this value as the link of a message it adds with its own time (4711 in the
    // first test).
    k.neuesterLink = [this] { return neuesterLink; };
    k.geheZu = [this](std::uint32_t ms) { gegangen.push_back(ms); };
    k.aufzeichnungBeobachtet = [this] { return beobachtet; };
    k.neueZeigenGeaendert = [this](bool b) { neueZeigen = b; };
    // Enter and leave only count up and down, so a test can check that every entry into the
    // section was left again (0 afterwards).
    k.abschnitt = {[this] { ++imAbschnitt; }, [this] { --imAbschnitt; }};
    return k;
  }

  // `liste` must outlive the dialog, which writes into it; every test keeps its list on the stack
  // before the dialog.
  std::unique_ptr<TDlgMeldungenForm> Dialog(Meldungsliste& liste, bool zeigen = true) {
    return std::make_unique<TDlgMeldungenForm>(nullptr, zeigen, liste, Kontext());
  }

  // Columns as the tests use them: 0 number, 1 time, 2 priority, 3 text, 4 link.
  static QString Zelle(const TDlgMeldungenForm& d, int zeile, int spalte) {
    return d.sg->model()->index(zeile, spalte).data().toString();
  }

  // Selects a row's text cell, as a click does.
  static void Waehlen(TDlgMeldungenForm& d, int zeile) {
    // Column 3 is the text cell; the dialog's actions then work on this row.
    d.sg->setCurrentIndex(d.sg->model()->index(zeile, 3));
  }

  // Selection and the current cell are cleared first so that no highlight paints over the colours
  // the test samples.
  static QImage Bild(TDlgMeldungenForm& d) {
    d.sg->clearSelection();
    d.sg->setCurrentIndex({});
    return d.sg->viewport()->grab().toImage();
  }

  testhilfe::SkriptSeam seam;
  std::string ordner;
  std::optional<std::uint32_t> erster;
  std::uint32_t neuesterLink = 0;
  std::vector<std::uint32_t> gegangen;
  bool beobachtet = false;
  std::optional<bool> neueZeigen;
  int imAbschnitt = 0;
};

TEST_F(MeldungenDlgTest, ErsteMeldungFuelltZeileEinsWeitereHaengenAn) {
  // 's' is the system list; this file is not written unless the list is saved.
  Meldungsliste liste('s', ordner + "System_Messages.txt");
  auto d = Dialog(liste);
  EXPECT_EQ(d->windowTitle(), "Fenster 1");
  // A new dialog shows one empty row even for an empty list.
  ASSERT_EQ(d->sg->model()->rowCount(), 1) << "header and one empty row";
  EXPECT_EQ(Zelle(*d, 0, 0), "");

  d->MeldungHinzufuegen(0, "first");
  ASSERT_EQ(d->sg->model()->rowCount(), 1) << "the first message fills the empty row";
  EXPECT_EQ(Zelle(*d, 0, 0), "1");
  // Column 2 holds the priority as given, 0 here.
  EXPECT_EQ(Zelle(*d, 0, 2), "0");
  EXPECT_EQ(Zelle(*d, 0, 3), "first");
  EXPECT_EQ(Zelle(*d, 0, 4), "");
  EXPECT_EQ(liste.Anzahl(), 1u) << "the dialog writes into the window's list";

  d->MeldungHinzufuegen(2, "second");
  ASSERT_EQ(d->sg->model()->rowCount(), 2);
  EXPECT_EQ(Zelle(*d, 1, 0), "2");
  EXPECT_EQ(Zelle(*d, 1, 3), "second");

  // With its own time, the window's newest sample as link, inside the main window's section.
  neuesterLink = 4711;
  // Seconds for 01.02.26 10:00:00 and 5 ms give the time "01.02.26 10:00:00.005"; the link column
  // takes `neuesterLink`, 4711.
  d->MeldungMitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 10, 0, 0), 5, "condition true again");
  ASSERT_EQ(d->sg->model()->rowCount(), 3);
  EXPECT_EQ(Zelle(*d, 2, 1), "01.02.26 10:00:00.005");
  EXPECT_EQ(Zelle(*d, 2, 4), "4711");
  EXPECT_EQ(imAbschnitt, 0);

  // "user" takes over the pending user messages in order.
  Meldungsliste anwender('u', ordner + "User_Messages.txt");
  // Built hidden; the text "user" does not become a row itself, it makes the dialog take the
  // pending messages.
  auto u = Dialog(anwender, false);
  ASSERT_TRUE(core::MeldungVormerken(core::DatumZuSekunden(3, 4, 2025, 1, 2, 3), 777, "event A"));
  ASSERT_TRUE(core::MeldungVormerken(core::DatumZuSekunden(3, 4, 2025, 1, 2, 4), 778, "event B"));
  u->MeldungHinzufuegen(0, "user");
  ASSERT_EQ(u->sg->model()->rowCount(), 2);
  EXPECT_EQ(Zelle(*u, 0, 3), "event A");
  // The second pending message keeps its own time, without milliseconds, and its number (778) as
  // link.
  EXPECT_EQ(Zelle(*u, 1, 1), "03.04.25 01:02:04");
  EXPECT_EQ(Zelle(*u, 1, 4), "778");

  // A list changed directly is shown after Aktualisieren.
  liste.Leeren();
  // After the list was emptied behind the dialog's back, the table shows the one empty row again.
  d->Aktualisieren();
  EXPECT_EQ(d->sg->model()->rowCount(), 1);
  EXPECT_EQ(Zelle(*d, 0, 3), "");
}

TEST_F(MeldungenDlgTest, NeueMeldungZeigtDenDialogNachArtUndPrioritaet) {
  Meldungsliste system('s', ordner + "System_Messages.txt");
  auto s = Dialog(system);
  s->MeldungHinzufuegen(0, "information");
  // For the system list only priority 1 and above pop the dialog up.
  EXPECT_TRUE(s->isHidden()) << "priority 0 does not pop the system list up";
  s->MeldungHinzufuegen(1, "connection lost");
  EXPECT_TRUE(s->isVisible());
  s->hide();
  // While suppression is on, even a priority 1 message leaves the dialog hidden.
  s->AnzeigenUnterdruecken(true);
  s->MeldungHinzufuegen(1, "window closing");
  EXPECT_TRUE(s->isHidden()) << "suppressed while the window closes";
  s->AnzeigenUnterdruecken(false);
  s->cbNeueMeldungenSichtbarMachen->setChecked(false);
  s->MeldungHinzufuegen(2, "read error");
  EXPECT_TRUE(s->isHidden()) << "the user does not want new messages shown";

  Meldungsliste trigger('t', ordner + "Trigger_Messages.txt");
  auto t = Dialog(trigger);
  // The trigger list pops up at priority 0 too.
  t->MeldungHinzufuegen(0, "started by time");
  EXPECT_TRUE(t->isVisible()) << "trigger messages always show";
  // isVisibleTo is used because it answers for the button even while its dialog is hidden, as `s`
  // is here.
  EXPECT_FALSE(t->bUStackAnzeigen->isVisibleTo(t.get())) << "stack view in the system list only";
  EXPECT_TRUE(s->bUStackAnzeigen->isVisibleTo(s.get()));

  Meldungsliste anwender('u', ordner + "User_Messages.txt");
  auto u = Dialog(anwender);
  u->MeldungHinzufuegen(0, "user");
  EXPECT_TRUE(u->isHidden()) << "nothing pending, nothing new";
  ASSERT_TRUE(core::MeldungVormerken(core::DatumZuSekunden(3, 4, 2025, 1, 2, 3), 1, "event"));
  u->MeldungHinzufuegen(0, "user");
  EXPECT_TRUE(u->isVisible());
}

TEST_F(MeldungenDlgTest, FolgtNeuenMeldungenNurMitHaken) {
  Meldungsliste liste('t', ordner + "Trigger_Messages.txt");
  auto d = Dialog(liste, false);
  // Small enough that 60 rows overflow the viewport.
  d->resize(700, 250);
  d->show();
  // A row counts as seen when its time cell overlaps the viewport.
  auto sichtbar = [&](int zeile) {
    return d->sg->viewport()->rect().intersects(d->sg->visualRect(d->sg->model()->index(zeile, 1)));
  };
  for (int i = 0; i < 60; ++i) d->MeldungHinzufuegen(0, "message " + std::to_string(i));
  // Waits because the scroll to the newest row may happen only in the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sichtbar(59); }, 2000)) << "follows the newest message";
  EXPECT_FALSE(sichtbar(0));
  d->cbNeueMeldungenVerfolgen->setChecked(false);
  d->sg->scrollToTop();
  for (int i = 60; i < 80; ++i) d->MeldungHinzufuegen(0, "message " + std::to_string(i));
  // Lets any deferred scroll run before the test checks that none took place.
  QApplication::processEvents();
  EXPECT_TRUE(sichtbar(0)) << "stays where the user looks";
  EXPECT_FALSE(sichtbar(79));
}

TEST_F(MeldungenDlgTest, ZeichnetPrioritaetsbalkenFruehereZeilenUndStackZeilen) {
  // Each line is time;priority;text; with an empty link field; the third row lies an hour before
  // the first sample set below.
  testhilfe::DateiSchreiben(ordner + "System_Messages.txt",
                            "01.02.26 10:00:00;2;Read error;\n"
                            "01.02.26 10:00:05;1;Controller in STOP (Time=123456);\n"
                            "01.02.26 09:00:00;3;Before the recording;\n");
  Meldungsliste liste('s', ordner + "System_Messages.txt");
  ASSERT_TRUE(liste.Laden());
  erster = core::DatumZuSekunden(1, 2, 2026, 10, 0, 0);
  auto d = Dialog(liste);
  d->resize(900, 300);
  d->show();
  ASSERT_EQ(d->sg->model()->rowCount(), 3);
  EXPECT_EQ(Zelle(*d, 0, 1), "01.02.26 10:00:00");
  EXPECT_EQ(Zelle(*d, 0, 3), "Read error");
  EXPECT_EQ(Zelle(*d, 0, 4), "") << "no link";
  // With no row carrying a link, the link column is hidden.
  EXPECT_TRUE(d->sg->isColumnHidden(4));

  const QImage bild = Bild(*d);
  auto farbe = [&](int zeile, int spalte, int dx, int dy) {
    const QRect r = d->sg->visualRect(d->sg->model()->index(zeile, spalte));
    return bild.pixelColor(r.center() + QPoint(dx, dy));
  };
  const QRect prio = d->sg->visualRect(d->sg->model()->index(0, 2));
  EXPECT_EQ(farbe(0, 2, 0, 0), QColor(0, 0, 255)) << "priority 2: blue bar";
  EXPECT_EQ(farbe(1, 2, 0, 0), QColor(255, 0, 0)) << "priority 1: red bar";
  EXPECT_EQ(farbe(2, 2, 0, 0), QColor(255, 255, 0)) << "priority 3: yellow bar";
  // Half a third of the width plus 2 pixels left of the centre lies outside the middle third, so
  // it stays white.
  EXPECT_EQ(farbe(0, 2, -prio.width() / 3 - 2, 0), QColor(Qt::white)) << "only the middle third";
  // Half the height minus 2 from the centre is 2 pixels from the cell's bottom, inside the 3-pixel
  // inset.
  EXPECT_EQ(farbe(0, 2, 0, prio.height() / 2 - 2), QColor(Qt::white)) << "3 pixels inset";

  const QRect nummer = d->sg->visualRect(d->sg->model()->index(1, 0));
  // 4 pixels in from the number cell's right edge: magenta marks the row whose text names a stack
  // ("Time=123456").
  EXPECT_EQ(farbe(1, 0, nummer.width() / 2 - 4, 0), QColor(255, 0, 255)) << "row with a stack file";
  EXPECT_EQ(farbe(0, 0, nummer.width() / 2 - 4, 0), QColor(Qt::white));

  // The text of a row before the first sample is grey (nothing darker), the others black.
  auto zaehlen = [&](int zeile, auto passt) {
    const QRect r = d->sg->visualRect(d->sg->model()->index(zeile, 3));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) n += passt(bild.pixelColor(x, y));
    }
    return n;
  };
  auto grau = [](QColor c) { return c == QColor(0xC0, 0xC0, 0xC0); };
  // Any channel at 0x80 or more fails, so anti-aliased edges of grey text are not counted as dark.
  auto dunkel = [](QColor c) { return c.red() < 0x80 && c.green() < 0x80 && c.blue() < 0x80; };
  EXPECT_GT(zaehlen(2, grau), 0);
  EXPECT_EQ(zaehlen(2, dunkel), 0);
  EXPECT_GT(zaehlen(0, dunkel), 0);
}

TEST_F(MeldungenDlgTest, GeheZuSignalUndSperreBeimBeobachten) {
  Meldungsliste liste('s', ordner + "System_Messages.txt");
  liste.MitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 9, 0, 0), 0, "early", 0);
  liste.MitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 10, 0, 7), 0, "with link", 7250);
  // The file is written after `liste` was filled in memory; only `geladen` reads it, and its row
  // has no link.
  testhilfe::DateiSchreiben(ordner + "System_Messages.txt", "01.02.26 10:00:05;0;no link;\n");
  Meldungsliste geladen('s', ordner + "System_Messages.txt");
  ASSERT_TRUE(geladen.Laden());

  erster = core::DatumZuSekunden(1, 2, 2026, 10, 0, 0);
  auto d = Dialog(liste);
  Waehlen(*d, 0);
  d->bGeheZuSignalClick();
  // Message 1371 for the 09:00 row, an hour before the first sample at 10:00; nothing is gone to.
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1371}) << "before the first sample";
  EXPECT_TRUE(gegangen.empty());
  Waehlen(*d, 1);
  // A double click on a row without "Time=" goes to the signal, here to the row's link 7250.
  d->sgDblClick();  // a row without "Time=" goes to the signal
  EXPECT_EQ(gegangen, std::vector<std::uint32_t>{7250});

  auto g = Dialog(geladen);
  Waehlen(*g, 0);
  g->bGeheZuSignalClick();
  // 10:00:05 minus the first sample at 10:00:00 gives 5000 ms.
  EXPECT_EQ(gegangen.back(), 5000u) << "no link: the distance from the first sample";

  erster.reset();
  // Without a first sample the dialog shows 1371 again and goes nowhere: `gegangen` keeps its two
  // entries.
  g->bGeheZuSignalClick();
  EXPECT_EQ(seam.Nummern().back(), 1371) << "a window without samples";
  EXPECT_EQ(gegangen.size(), 2u);

  d->show();
  EXPECT_TRUE(d->bGeheZuSignal->isEnabled());
  beobachtet = true;
  // Called directly, so the button is disabled at once instead of on the next tick.
  d->Timer1Timer();
  EXPECT_FALSE(d->bGeheZuSignal->isEnabled()) << "the recording window records in observe mode";
  beobachtet = false;
  // Only the dialog's own timer can enable the button again; 3000 ms leave room for several 500 ms
  // ticks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return d->bGeheZuSignal->isEnabled(); }, 3000)) << "the 500 ms timer";
}

TEST_F(MeldungenDlgTest, StackAnsichtAusDerUStackDatei) {
  Meldungsliste liste('s', ordner + "System_Messages.txt");
  liste.Hinzufuegen(1, "Controller in STOP (Time=123456)");
  liste.Hinzufuegen(1, "S5-RS232: controller in STOP (Time=5)");
  liste.Hinzufuegen(1, "Controller in STOP (Time=777)");
  auto d = Dialog(liste);

  Waehlen(*d, 0);
  d->sgDblClick();
  // Row 0 names 123456, whose file does not exist; message 1742.
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1742}) << "USTACK/123456.bstack is missing";
  testhilfe::DateiSchreiben(ordner + "USTACK/777.bstack", "");
  Waehlen(*d, 2);
  d->bUStackAnzeigenClick();
  // An existing but empty stack file gives the same message as a missing one.
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1742, 1742})) << "an empty file";

  // A record of the size the stack view reads, beginning with "FC7"; the view's first cell shows
  // that text.
  std::string satz(plc::kStackSatzGroesse, '\0');
  satz.replace(0, 3, "FC7");
  testhilfe::DateiSchreiben(ordner + "USTACK/123456.bstack", satz);
  // The S5 file is plain text; the trailing blanks after "PB 1" are gone in the view.
  testhilfe::DateiSchreiben(ordner + "USTACK/5.bstack", std::string("PB 1   \nFB 2\n"));

  struct Gesehen {
    bool s5Ansicht = false;
    QString inhalt;
  };
  // The stack view is modal, so the zero-time single shot runs inside its event loop: it records
  // which view showed and what it held, then rejects the view; `gesehen` stays empty when no modal
  // view opened.
  auto oeffnen = [&](int zeile) {
    std::optional<Gesehen> gesehen;
    QTimer::singleShot(0, [&] {
      auto* ansicht = qobject_cast<plc::TDlgBStackUStackForm*>(QApplication::activeModalWidget());
      if (ansicht == nullptr) return;
      gesehen = Gesehen{
          ansicht->sgBStack->isHidden(),
          ansicht->sgBStack->isHidden()
              ? ansicht->mDetails->toPlainText()
              : (ansicht->sgBStack->rowCount() > 0 ? ansicht->sgBStack->item(0, 0)->text() : QString())};
      ansicht->reject();
    });
    d->show();
    const QRect r = d->sg->visualRect(d->sg->model()->index(zeile, 3));
    // The single click comes first, as with a real mouse, and the double click follows it.
    QTest::mouseClick(d->sg->viewport(), Qt::LeftButton, {}, r.center());  // a double click's first half
    QTest::mouseDClick(d->sg->viewport(), Qt::LeftButton, {}, r.center());
    return gesehen;
  };
  const auto s7 = oeffnen(0);
  ASSERT_TRUE(s7.has_value()) << "the stack view opened";
  EXPECT_FALSE(s7->s5Ansicht);
  EXPECT_EQ(s7->inhalt, "FC7");
  const auto s5 = oeffnen(1);
  ASSERT_TRUE(s5.has_value());
  EXPECT_TRUE(s5->s5Ansicht) << "S5 text mode for an S5-RS232 message";
  EXPECT_EQ(s5->inhalt, "PB 1\nFB 2");
  // Opening both views shows no further message.
  EXPECT_EQ(seam.Nummern().size(), 2u);
}

TEST_F(MeldungenDlgTest, TabelleLoeschenNachFrage) {
  Meldungsliste liste('s', ordner + "System_Messages.txt");
  liste.Hinzufuegen(1, "Controller in STOP (Time=1)");
  ASSERT_TRUE(liste.Speichern());
  testhilfe::DateiSchreiben(ordner + "USTACK/1.bstack", "x");
  testhilfe::DateiSchreiben(ordner + "USTACK/2.BSTACK", "x");
  testhilfe::DateiSchreiben(ordner + "USTACK/notes.txt", "x");
  auto d = Dialog(liste);

  // The queued answer is taken by the question 1394 that the button asks.
  seam.antworten = {core::kIdNo};
  d->bTabelleLoeschenClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1394});
  EXPECT_EQ(liste.Anzahl(), 1u) << "No keeps everything";
  EXPECT_TRUE(std::filesystem::exists(ordner + "USTACK/1.bstack"));
  EXPECT_TRUE(std::filesystem::exists(ordner + "System_Messages.txt"));

  seam.antworten = {core::kIdYes};
  d->bTabelleLoeschenClick();
  EXPECT_EQ(liste.Anzahl(), 0u);
  EXPECT_EQ(d->sg->model()->rowCount(), 1);
  EXPECT_EQ(Zelle(*d, 0, 3), "");
  // Stack files go whatever the case of their extension; other files in USTACK stay.
  EXPECT_FALSE(std::filesystem::exists(ordner + "USTACK/1.bstack"));
  EXPECT_FALSE(std::filesystem::exists(ordner + "USTACK/2.BSTACK"));
  EXPECT_TRUE(std::filesystem::exists(ordner + "USTACK/notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(ordner + "System_Messages.txt")) << "the file of an empty list goes";

  // Emptying without the question and without the stacks.
  liste.Hinzufuegen(0, "again");
  testhilfe::DateiSchreiben(ordner + "USTACK/3.bstack", "x");
  // No question, and the stack files stay: 3.bstack is still there and no third message is
  // counted.
  d->TabelleLeeren(false, false);
  EXPECT_EQ(liste.Anzahl(), 0u);
  EXPECT_TRUE(std::filesystem::exists(ordner + "USTACK/3.bstack"));
  EXPECT_EQ(seam.Nummern().size(), 2u);
}

TEST_F(MeldungenDlgTest, EditorHilfeUndSchliessen) {
  Meldungsliste liste('u', ordner + "User_Messages.txt");
  liste.MitMsHinzufuegen(core::DatumZuSekunden(1, 2, 2026, 10, 0, 0), 5, "event text", 12);
  auto d = Dialog(liste, true);

  std::vector<std::string> geoeffnet;
  // Replaces the opening of the file so no outside program starts; true counts as opened.
  d->dateiOeffnen = [&](const std::string& p) {
    geoeffnet.push_back(p);
    return true;
  };
  d->bImTexteditorBetrachtenClick();
  const std::string datei = platform::ProgrammOrdner() + "OstraneTemp.TXT";
  ASSERT_EQ(geoeffnet, std::vector<std::string>{datei});
  const std::string text = testhilfe::DateiLesen(datei);
  // The number is padded to five characters; the 5 given above is the milliseconds, the priority
  // shows as 0.
  EXPECT_EQ(text.substr(text.find('\n') + 1), "1    01.02.26 10:00:00.005  0   event text\n");
  EXPECT_EQ(text.rfind("No.", 0), 0u) << "the header line comes first";
  EXPECT_TRUE(seam.meldungen.empty());
  // Without a program that shows text files the dialog says where the list was written.
  d->dateiOeffnen = [](const std::string&) { return false; };
  d->bImTexteditorBetrachtenClick();
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9345});
  EXPECT_EQ(seam.meldungen[0].text, core::SprachTextF(9345, datei));
  EXPECT_EQ(testhilfe::DateiLesen(datei), text);
  seam.meldungen.clear();

  d->show();
  // F1 on the user list asks for its help page; the button below asks again.
  QTest::keyClick(d.get(), Qt::Key_F1);
  ASSERT_EQ(seam.hilfeSeiten.size(), 1u);
  EXPECT_NE(seam.hilfeSeiten[0].find("DlgUserMessages.htm"), std::string::npos);
  d->bHilfeClick();
  EXPECT_EQ(seam.hilfeSeiten.size(), 2u);

  d->cbNeueMeldungenSichtbarMachen->setChecked(false);
  // Closing hides the dialog, reports the checkbox state through `neueZeigenGeaendert` and saves
  // the list with its link.
  d->bOk->click();
  EXPECT_TRUE(d->isHidden());
  EXPECT_EQ(neueZeigen, std::optional<bool>(false));
  Meldungsliste wieder('u', ordner + "User_Messages.txt");
  ASSERT_TRUE(wieder.Laden());
  ASSERT_EQ(wieder.Anzahl(), 1u) << "closing saves the list";
  EXPECT_EQ(wieder.Zeilen()[0].link, "12");

  // Escape closes the same way; the dialog survives to be shown again.
  d->cbNeueMeldungenSichtbarMachen->setChecked(true);
  d->show();
  // Escape hides as OK does and reports the checkbox state set just before, now true.
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_TRUE(d->isHidden());
  EXPECT_EQ(neueZeigen, std::optional<bool>(true));
}

}  // namespace
