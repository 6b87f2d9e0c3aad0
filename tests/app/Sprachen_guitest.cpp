// Every window and dialog of the program in each of its five languages: the main window with its
// menus and the signal window of a small project, the dialogs its commands open, the connection
// dialogs of every kind and the dialogs the recording and the analysis show. Each visible caption
// (labels, buttons, group boxes, check boxes, tab titles, window titles, menu items, table
// headers) must come from the language file of the language chosen; what no language file holds
// (names, operands, numbers) is a short list of fixed tokens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

#include "../signals/SignalGuiHilfe.h"
#include "../signals/SignalTesthilfe.h"
#include "AufnahmeStartenDlg.h"
#include "Aufzeichnung.h"
#include "AufzeichnungsInfoDlg.h"
#include "AuswertungAnbindungGui.h"
#include "AuswertungsHakenGui.h"
#include "Brasko.h"
#include "BeschriftungAendernDlg.h"
#include "DarstellungDlg.h"
#include "FensterKopierenDlg.h"
#include "GraphPlattformWidget.h"
#include "Druck.h"
#include "DruckenDlg.h"
#include "GeheZuKommentarfeldDlg.h"
#include "HilfeAnzeigenDlg.h"
#include "SMSVersendenDlg.h"
#include "SkriptDlg.h"
#include "SnapShotSeitenDlg.h"
#include "FensterAufzeichnungGui.h"
#include "HauptAnbindungGui.h"
#include "HauptformularForm.h"
#include "KleineDialogeDlg.h"
#include "KurvenEigenschaftenDlg.h"
#include "KurvenfensterForm.h"
#include "MarkenLegendeDlg.h"
#include "MenueKuerzel.h"
#include "MehrereKurvenDlg.h"
#include "MesspunkteTabelleDlg.h"
#include "NeueKurveDlg.h"
#include "Profil.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TriggerSeitenDlg.h"
#include "VerbindungsDialogeDlg.h"
#include "Verbindungen.h"
#include "ZyklusgenauExpertenDlg.h"
#include "ZyklusgenauVorbereitungDlg.h"

namespace {

namespace fs = std::filesystem;

// A caption without its access key ("&&" stays one '&', a key added as " (&X)" goes).
QString OhneKuerzel(const QString& s) { return core::KuerzelEntfernen(s); }
// As the user reads it: no mnemonics, each run of blanks and line breaks one blank.
QString Lesbar(const QString& s) { return OhneKuerzel(s).simplified(); }

// A literal piece of a formatted text as a pattern: any run of blanks stands for any other.
QString Woertlich(const QString& stueck) {
  static const QRegularExpression leer(R"(\s+)");
  QStringList teile;
  for (const QString& t : OhneKuerzel(stueck).split(leer)) teile << QRegularExpression::escape(t);
  return teile.join(R"(\s+)");
}

// Names and tokens that no language file holds: the fixture's project, window and signals, the
// program's name, operands, block names, numbers and the like.
const std::set<QString>& FesteTexte() {
  static const std::set<QString> feste = {
      // The fixture's project (and its file), window, signals and comment label; the program's name.
      "Anlage", "Anlage.ZA7", "Fenster 1", "Pumpe", "Zantro-Analyzer",
      // The languages by their own names (the language menu).
      "Deutsch", "English", "Italiano", "Français", "Español",
      // The maker's address in the about box.
      "Tarvo-Software", "Werkstraße 7", "12345 Musterstadt", "Tel. +49 0000 000000", "Fax +49 0000 000001",
      "https://tarvo-software.example",
      // Interfaces, products and units.
      "S7", "S5", "MPI", "PROFIBUS", "TCP/IP", "ISO-on-TCP", "NetLink", "NetLink PRO", "SIMATIC NET", "S7-1200",
      "AS511", "RS232", "ms", "s", "mm", "Hz",
      // Fixed tokens.
      "---", "Trigger=0", "...", "<", ">", "<<", ">>", "?"};
  return feste;
}

// Operands, block names, interfaces and numbers: "MW10", "E0.0", "DB10.DBW4", "FC12", "COM1",
// "0x7201", "12 ms", "100 %".
bool Technisch(const QString& wort) {
  static const QRegularExpression muster(
      R"(^([A-Z]{1,4}[0-9]+([.,][0-9]+)*(\.[A-Z]{1,4}[0-9]+([.,][0-9]+)*)?|0x[0-9A-Fa-f]+|[A-Z]=[0-9]+,?|/.*|[^\p{L}]*)$)");
  return FesteTexte().count(wort) > 0 || muster.match(wort).hasMatch();
}

bool Neutral(const QString& text) {
  if (FesteTexte().count(text)) return true;
  for (const QString& wort : text.split(' ', Qt::SkipEmptyParts))
    if (!Technisch(wort)) return false;
  return true;
}

// The texts of the language loaded: each as it reads, and the formatted ones as patterns.
class Sprachpruefer {
 public:
  Sprachpruefer() {
    static const QRegularExpression umwandlung(R"(%%|%[-+ #0]*[0-9]*(\.[0-9]+)?(ll|l|h)?([diuxXocsfeEgG]))");
    QStringList muster;
    for (int nr = 1000; nr < core::kSprachTexte; ++nr) {
      const std::string t = core::SprachText(nr);
      if (t == core::kUnbekannterText) continue;
      const QString q = QString::fromStdString(t);
      for (const QString& z : q.split('\n')) texte_.insert(Lesbar(z));
      texte_.insert(Lesbar(q));
      if (!q.contains('%')) continue;
      // The literal parts escaped, each conversion as what it puts in.
      QString r;
      qsizetype pos = 0;
      for (auto it = umwandlung.globalMatch(q); it.hasNext();) {
        const auto m = it.next();
        r += Woertlich(q.mid(pos, m.capturedStart() - pos));
        const QString art = m.captured(3);
        if (m.captured(0) == "%%") {
          r += "%";
        } else if (art == "s") {
          r += ".*";
        } else if (art == "c") {
          r += ".";
        } else {
          r += "[-+0-9A-Fa-f.,eE]+";
        }
        pos = m.capturedEnd();
      }
      r += Woertlich(q.mid(pos));
      muster << "(?:" + r + ")";
    }
    formate_.setPattern(R"(^\s*(?:)" + muster.join('|') + R"()\s*$)");
    formate_.setPatternOptions(QRegularExpression::DotMatchesEverythingOption);
    formate_.optimize();
    EXPECT_TRUE(formate_.isValid()) << formate_.errorString().toStdString();
  }

  bool Gilt(const QString& roh) const {
    const QString c = Lesbar(roh);
    if (c.isEmpty() || Einzeln(c)) return true;
    // Line by line: each line a text of its own or a fixed token.
    const QStringList zeilen = roh.split('\n', Qt::SkipEmptyParts);
    if (zeilen.size() < 2) return false;
    for (const QString& z : zeilen)
      if (!Lesbar(z).isEmpty() && !Einzeln(Lesbar(z))) return false;
    return true;
  }

 private:
  bool Text(const QString& c) const {
    if (texte_.count(c)) return true;
    // A label written with a colon or dots its text does not have, or without the ones it has.
    for (const char* e : {":", " :", "...", " ..."}) {
      const QString ende = QString::fromLatin1(e);
      if (c.endsWith(ende) && texte_.count(c.chopped(ende.size()).trimmed())) return true;
      if (texte_.count(c + ende)) return true;
    }
    return formate_.match(c).hasMatch();
  }
  bool Einzeln(const QString& c) const {
    if (Text(c) || Neutral(c)) return true;
    // A text followed or preceded by a figure: "Current cycle time: 12 ms".
    for (qsizetype i = c.indexOf(' '); i > 0; i = c.indexOf(' ', i + 1)) {
      const QString vorne = c.left(i), hinten = c.mid(i + 1);
      if ((Text(vorne) && Neutral(hinten)) || (Neutral(vorne) && Text(hinten))) return true;
    }
    return false;
  }

  std::unordered_set<QString> texte_;
  QRegularExpression formate_;
};

// Whether `w` shows on `wurzel` as the user can see it: nothing on the way up is hidden, except
// the pages of a tab or stack that another page covers.
bool Gezeigt(const QWidget* w, const QWidget* wurzel) {
  for (const QWidget* a = w; a; a = a->parentWidget()) {
    const bool seite = a->parentWidget() && qobject_cast<const QStackedWidget*>(a->parentWidget());
    if (a->isHidden() && !seite && a != wurzel) return false;
    if (a == wurzel) return true;
  }
  return true;
}

class Sammler {
 public:
  Sammler(const Sprachpruefer& p, std::vector<std::string>& funde) : p_(p), funde_(funde) {}

  void Pruefen(const QString& text, const std::string& ort) {
    if (!Lesbar(text).isEmpty()) ++geprueft;
    if (!p_.Gilt(text)) funde_.push_back(ort + ": \"" + text.toStdString() + "\"");
  }
  int geprueft = 0;  // captions with text

  void Menue(const QMenu* m, const std::string& ort) {
    if (!gesehen_.insert(m).second) return;
    Pruefen(m->title(), ort + " menu");
    for (const QAction* a : m->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      Pruefen(a->text(), ort + " menu " + Lesbar(m->title()).toStdString());
      if (a->menu()) Menue(a->menu(), ort);
    }
  }

  void Kopf(const QAbstractItemModel* m, const std::string& ort) {
    if (!m) return;
    for (int c = 0; c < m->columnCount(); ++c) Pruefen(m->headerData(c, Qt::Horizontal).toString(), ort + " header");
  }

  // Every caption of the window `wurzel` and its children.
  void Fenster(QWidget* wurzel, const std::string& name) {
    const std::string ort = name + " (" + wurzel->metaObject()->className() + ")";
    Pruefen(wurzel->windowTitle(), ort + " title");
    for (QMenu* m : wurzel->findChildren<QMenu*>()) Menue(m, ort);
    if (auto* mw = qobject_cast<QMainWindow*>(wurzel)) {
      for (QAction* a : mw->menuBar()->actions()) {
        Pruefen(a->text(), ort + " menu bar");
        if (a->menu()) Menue(a->menu(), ort);
      }
    }
    for (QWidget* w : wurzel->findChildren<QWidget*>()) {
      if (qobject_cast<QMenu*>(w) || !Gezeigt(w, wurzel)) continue;
      const std::string wo = ort + " " + w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
      if (auto* l = qobject_cast<QLabel*>(w)) {
        QString t = l->text();
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))
          t = QTextDocumentFragment::fromHtml(t).toPlainText();
        Pruefen(t, wo);
      } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        Pruefen(b->text(), wo);
      } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        Pruefen(g->title(), wo);
      } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < t->count(); ++i) Pruefen(t->tabText(i), wo + " tab");
      } else if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
        if (!tw->isHeaderHidden()) Kopf(tw->model(), wo);
      } else if (auto* tv = qobject_cast<QTableView*>(w)) {
        if (tv->horizontalHeader()->isVisible() || !tv->horizontalHeader()->isHidden()) Kopf(tv->model(), wo);
      } else if (auto* d = qobject_cast<QDockWidget*>(w)) {
        Pruefen(d->windowTitle(), wo);
      } else if (auto* s = qobject_cast<QMdiSubWindow*>(w)) {
        Pruefen(s->windowTitle(), wo);
      }
    }
  }

 private:
  const Sprachpruefer& p_;
  std::vector<std::string>& funde_;
  std::set<const QMenu*> gesehen_;
};

class SprachenTest : public testhilfe::ProgrammOrdnerTest, protected signaltest::DialogSkript {
 protected:
  void SetUp() override {
    analyse::ProgrammDrucker().setOutputFileName(QString());
    ASSERT_NO_FATAL_FAILURE(DialogeEinrichten());
    core::ProgrammHaken haken;
    haken.verbindungenLaden = [] { plc::VerbindungsTabelleLaden(); };
    haken.hauptAnbinden = [](core::THauptForm& h) { aufzeichnung::HauptFormAnbinden(h); };
    haken.komuThreadAnlegen = [] { return aufzeichnung::KomuThreadAnlegen(); };
    haken.hauptLoesen = [] { aufzeichnung::HauptAnbindungLoesen(); };
    haken.verbindungenVerwalten = [](QWidget* owner) { plc::TDlgVerbindungenVerwaltenForm(owner).exec(); };
    haken.farbenEinstellen = [](QWidget* owner) { signale::FarbenEinstellenBefehl(owner); };
    haken.einstellungenBearbeiten = [](QWidget* owner) { signale::EinstellungenBefehl(owner); };
    analyse::AuswertungAnbinden(haken);
    core::ProgrammHakenSetzen(std::move(haken));
    aufzeichnung::FensterAufzeichnungAnbinden();
    const std::string ablage = umgebung.Pfad("Projects/");
    fs::create_directories(ablage);
    ASSERT_EQ(core::ProjektAnlegen(ablage, "Anlage", projektDatei), core::AnlegeErgebnis::Ok);
    ordner = platform::U_FilenameVonPfadEntfernen(projektDatei) + "Fenster 1/";
    fs::create_directories(ordner);
    signaltest::WortKurveSchreiben(ordner, "MW10", 120);
    signaltest::WortKurveSchreiben(ordner, "MW12", 60, 1000);
    crv = ordner + core::kKurvenfensterDatei;
    testhilfe::DateiSchreiben(crv, "[INIT]\r\nCreateTicks=10\r\n");
    platform::ProfilSchreiben("ORDER", "0", "MW10", crv);
    platform::ProfilSchreiben("ORDER", "1", "MW12", crv);
  }
  void TearDown() override {
    plc::DialogAusfuehrerSetzen(nullptr);
    core::ProgrammHakenSetzen({});
    signale::AuswertungsHakenSetzen({});
    DialogeAbbauen();
    core::SpracheLaden("English", core::kEnglish);
  }

  // Runs `befehl`; every modal dialog it opens is walked and cancelled, and so is every new
  // window it leaves open.
  void Befehl(Sammler& s, const std::string& name, const std::function<void()>& befehl) {
    const QWidgetList vorher = QApplication::topLevelWidgets();
    std::set<QWidget*> gesehen;
    QTimer wache;
    wache.setInterval(5);
    QObject::connect(&wache, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (!gesehen.insert(d).second) return;
        s.Fenster(d, name);
        d->reject();
      }
    });
    wache.start();
    befehl();
    wache.stop();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!vorher.contains(w) && w->isVisible() && !gesehen.count(w) && !qobject_cast<QMenu*>(w)) {
        s.Fenster(w, name);
        w->close();
      }
  }
  // The command of that name of the signal window, else of the main window.
  void Aktion(Sammler& s, std::initializer_list<QWidget*> fenster, const char* name) {
    for (QWidget* f : fenster) {
      auto* a = f->findChild<QAction*>(name);
      if (!a || !a->isEnabled()) continue;
      Befehl(s, name, [a] { a->trigger(); });
      return;
    }
    ADD_FAILURE() << name << " is not there or disabled";
  }
  // A dialog made here: walked as it shows, then closed.
  template <class D>
  void Dialog(Sammler& s, const std::string& name, D& d) {
    d.show();
    QCoreApplication::processEvents();
    s.Fenster(&d, name);
    d.close();
  }

  void Durchgehen(const core::SprachInfo& sprache, std::vector<std::string>& funde) {
    ASSERT_TRUE(core::SpracheLaden(sprache.name, sprache.id)) << sprache.name;
    const Sprachpruefer pruefer;
    Sammler s(pruefer, funde);
    plc::DialogAusfuehrerSetzen([&s](QDialog& d) {
      d.show();
      s.Fenster(&d, "dialog");
      d.hide();
      return static_cast<int>(QDialog::Rejected);
    });

    std::unique_ptr<core::THauptForm> haupt;
    ASSERT_NO_FATAL_FAILURE(signaltest::HauptfensterZeigen(haupt, projektDatei));
    ASSERT_TRUE(haupt->KurvenfensterLaden(crv));
    core::Kurvenfenster* kf = nullptr;
    ASSERT_TRUE(haupt->FensterOffen(crv, &kf));
    auto* fenster = dynamic_cast<signale::TMDI_GraphForm*>(kf);
    ASSERT_NE(fenster, nullptr);
    haupt->MdiBereich()->setActiveSubWindow(fenster->Unterfenster());
    fenster->Logik().SelektiertSetzen(fenster->Logik().Daten().Kurve(0));
    QCoreApplication::processEvents();
    s.Fenster(haupt.get(), "main window");

    // The commands of the main window and the signal window that open a dialog.
    for (const char* a : {"aVerbindungenVerwalten", "aExtrasEinstellungen", "aFarbenEinstellen", "aInfoUeber",
                          "aProjektOeffnenErzeugen", "aKurvenVerwalten", "aAufzeichnungStarten", "aKurvenfensterDrucken",
                          "aAsciiExport", "aGeheZuZeitangabe", "aNeueKurveErstellen",
                          "aEigenschaftenDerSelektiertenKurve", "aSymboleEditieren", "aExtrasHintergrundVerschieben",
                          "aSystemMeldungenAnzeigen", "aExtrasStatusFensterAufnahmeZeigen"}) {
      Aktion(s, {fenster, haupt.get()}, a);
    }

    Befehl(s, "copy window", [&] { signale::FensterKopierenBefehl(*haupt); });

    // The settings dialog of every kind of connection, and the routing and node dialogs.
    for (const plc::Verbindungsweg weg : {plc::WegS7RS232, plc::WegS7NetLink, plc::WegS7Ethernet, plc::WegS5RS232,
                               plc::WegS7NetLinkPro, plc::WegS7SimaticNet}) {
      plc::VerbindungsDaten satz = plc::NeueVerbindungsDaten("Walk", weg);
      plc::EinstellungsDialogAusfuehren(haupt.get(), satz);
      plc::TDlgRoutingInformationenEinstellen routing(haupt.get(), &satz);
      Dialog(s, "routing", routing);
    }
    {
      int gewaehlt = 0;
      plc::TDlgErreichbareTeilnehmer d(haupt.get(), nullptr, 0, &gewaehlt);
      Dialog(s, "nodes", d);
    }

    // The dialogs of the signals, the recording and the analysis that no command above reaches.
    signale::GraphClass* mw10 = fenster->Logik().Daten().Kurve(0);
    {
      signale::TDlgKurvenEigenschaftenForm d(haupt.get(), mw10, false);
      Dialog(s, "signal properties", d);
      analyse::TDlgMesspunkteTabelleForm t(&d, *mw10);
      Dialog(s, "measured points", t);
    }
    if (signale::TMyLabel* l = fenster->Plattform()->BeschriftungHinzufuegen("Pumpe", 3000, 10, 0, 0xFFFFFF)) {
      signale::TDlgBeschriftungAendern d(haupt.get(), *l);
      Dialog(s, "comment label", d);
    }
    {
      bool ergebnis = false;
      core::TDlgStopSchildForm d(haupt.get(), core::SprachText(1539), &ergebnis);
      Dialog(s, "stop sign", d);
    }
    {
      signale::TDlgMehrereGraphenEditForm d(haupt.get(), fenster, 0, 2);
      Dialog(s, "several signals", d);
    }
    {
      signale::TDlgPickerLegende d(haupt.get());
      Dialog(s, "marker legend", d);
    }
    aufzeichnung::FensterAufzeichnung* aufz = aufzeichnung::FensterAufzeichnungVon(*fenster);
    ASSERT_NE(aufz, nullptr);
    {
      aufzeichnung::TDlgAufnahmeStarten d(haupt.get(), false, *aufz);
      Dialog(s, "start", d);
    }
    {
      aufzeichnung::TDlgTriggerSeiten d(haupt.get(), fenster->Logik().Daten());
      Dialog(s, "trigger", d);
    }
    for (const std::uint32_t modus : {aufzeichnung::ModusZyklusgenauPermanent, aufzeichnung::ModusZyklusgenauDynamisch,
                                      aufzeichnung::ModusOfflineAufzeichnung}) {
      aufzeichnung::TDlgZyklusgenauExpertenEinstellungenForm d(haupt.get(), false, modus,
                                                               fenster->Logik().Einstellungen());
      Dialog(s, "expert settings", d);
    }
    {
      aufzeichnung::TDlgZyklusgenauBestaetigen d(haupt.get(), {"FC1 (MAIN)", "DB1 (VARS)"}, 3, 12);
      Dialog(s, "confirmation", d);
    }
    {
      int erfolg = 0;
      aufzeichnung::TDlgZyklusGenaueAufzeichnungForm d(haupt.get(), false, &erfolg, *aufz);
      Dialog(s, "preparation", d);
    }
    {
      analyse::TDlgDruckenForm d(*fenster);
      Dialog(s, "print", d);
      analyse::DruckDokument dok(analyse::DruckKurvenAusFenster(*fenster, {0, 1}), 0, 0,
                                 analyse::FussWerteAusFenster(*fenster), analyse::Druckeinstellungen());
      dok.GeometrieVonDrucker(d.Drucker(), 10.0);
      analyse::TDlgDruckVorschau v(&d, dok, true, nullptr);
      Dialog(s, "preview", v);
    }
    {
      aufzeichnung::SnapShotBereich bereich;
      aufzeichnung::TDlgNeuerBereichf d(haupt.get(), bereich);
      Dialog(s, "snapshot range", d);
    }
    {
      aufzeichnung::TDlgSMSVersendenForm d(haupt.get());
      Dialog(s, "SMS", d);
    }
    {
      aufzeichnung::TDlgScriptDialog d(haupt.get());
      Dialog(s, "script", d);
    }
    {
      aufzeichnung::TDlgAufzeichnungsStatus d(fenster);
      Dialog(s, "recording state", d);
    }
    {
      analyse::TDlgGeheZuKommentarfeld d(haupt.get());
      Dialog(s, "go to label", d);
    }
    {
      plc::TDlgBStackUStackForm d(haupt.get(), false, umgebung.Pfad("fehlt.bstack"));
      Dialog(s, "stacks", d);
    }
    {
      core::TDlgHtmlAnzeigen d(haupt.get());
      Dialog(s, "help", d);
    }
    {
      core::TDlgFortschrittForm d(haupt.get(), core::SprachText(1164), 0, 10);
      Dialog(s, "progress", d);
    }
    haupt->AlleKurvenfensterSchliessen();
    haupt.reset();
    geprueft = s.geprueft;
  }
  int geprueft = 0;

  std::string projektDatei, ordner, crv;
  testhilfe::SkriptSeam seam;
};

// The check itself: a text of the language passes with or without its mnemonic, formatted or
// followed by a figure; a text of another language, or one no file holds, does not.
TEST_F(SprachenTest, DiePruefungErkenntTexteAnderenUrsprungs) {
  const struct {
    const char* sprache;
    int id;
    const char* text;
    bool gilt;
  } faelle[] = {
      {"English", core::kEnglish, "Start preparation", true},
      {"English", core::kEnglish, "&Start preparation", true},
      {"English", core::kEnglish, "Start preparation:", true},
      {"English", core::kEnglish, "MW10", true},
      {"English", core::kEnglish, "DB10.DBW4", true},
      {"English", core::kEnglish, "12 ms", true},
      {"English", core::kEnglish, "Folgende Bausteine werden in die SPS übertragen:", false},
      {"English", core::kEnglish, "Vorbereitung starten", false},
      {"English", core::kEnglish, "OpKennung=0x201\nByteAdr=10, Bit=0, Breite=16, DB-Nr=0", false},
      {"English", core::kEnglish, "Reason: no free block", true},
      {"Français", core::kFrancais, "<Ready>", false},
      {"Français", core::kFrancais, "Note: It's not possible to use variables from a data block.", false},
      {"Français", core::kFrancais, "Default", false},
      {"Deutsch", core::kDeutsch, "Start preparation", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.sprache) + ": " + f.text);
    ASSERT_TRUE(core::SpracheLaden(f.sprache, f.id));
    EXPECT_EQ(Sprachpruefer().Gilt(QString::fromUtf8(f.text)), f.gilt);
  }
}

TEST_F(SprachenTest, JederSichtbareTextKommtAusDerGewaehltenSprache) {
  for (const core::SprachInfo& sprache : core::Sprachen()) {
    SCOPED_TRACE(sprache.name);
    std::vector<std::string> funde;
    ASSERT_NO_FATAL_FAILURE(Durchgehen(sprache, funde));
    // The walk reached the windows: the main window's menus alone have a few hundred captions.
    EXPECT_GT(geprueft, 800);
    std::sort(funde.begin(), funde.end());
    funde.erase(std::unique(funde.begin(), funde.end()), funde.end());
    std::string liste;
    for (const std::string& f : funde) liste += "\n  " + f;
    EXPECT_TRUE(funde.empty()) << funde.size() << " captions not from " << sprache.name << ":" << liste;
  }
}

}  // namespace
