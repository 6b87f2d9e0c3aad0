#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Cp1252.h"
#include "Einstellungen.h"
#include "HauptformularForm.h"
#include "KleineDialogeDlg.h"
#include "Pfade.h"
#include "Programmstart.h"
#include "ProjektOeffnenDlg.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "Registry.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

// A signal window that records until it is told to stop.
class AufzeichnendesFenster : public PlatzhalterKurvenfensterForm {
 public:
  using PlatzhalterKurvenfensterForm::PlatzhalterKurvenfensterForm;
  bool Aufzeichnend() const override { return aufzeichnend; }
  void AufzeichnungStoppen() override { aufzeichnend = false; }
  bool aufzeichnend = true;
};

class HauptformTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  testhilfe::SkriptSeam seam;
  std::string ablage = umgebung.Pfad("Projects/");

  std::string Projekt(const std::string& name, const std::string& ticks) {
    std::string datei;
    EXPECT_EQ(ProjektAnlegen(ablage, name, datei), AnlegeErgebnis::Ok);
    IniSchreiben("PRJ", "CreateTicks", ticks, datei);
    return datei;
  }
  void Fenster(const std::string& projekt, const std::string& name, const std::string& ticks) {
    fs::create_directories(ablage + projekt + "/" + name);
    testhilfe::DateiSchreiben(ablage + projekt + "/" + name + "/Kurvenfenster.CRV",
                              "[INIT]\r\nCreateTicks=" + ticks + "\r\n");
  }
  static std::vector<std::string> Spalte(QTableWidget* sg, int spalte) {
    std::vector<std::string> werte;
    for (int r = 0; r < sg->rowCount(); ++r) werte.push_back(sg->item(r, spalte)->text().toStdString());
    return werte;
  }
  ProjektDialogPartner Partner(std::string* geoeffnet) {
    ProjektDialogPartner p;
    p.ablageOrdner = [this] { return ablage; };
    p.ablageOrdnerSetzen = [this](const std::string& o) { ablage = o; };
    p.offeneProjektDatei = [] { return std::string(); };
    p.oeffnen = [geoeffnet](const std::string& d) {
      *geoeffnet = d;
      return true;
    };
    return p;
  }
};

TEST_F(HauptformTest, ProjectDialogListsAndSortsAndStoresTheMode) {
  Projekt("Beta", "300");
  Projekt("alpha", "120");
  Projekt("Gamma", "200");
  std::string geoeffnet;
  TDlgProjektOeffnenForm dlg(nullptr, Partner(&geoeffnet), false);
  EXPECT_EQ(dlg.cbSortierung->currentIndex(), 1);  // newest first without a stored mode
  EXPECT_EQ(Spalte(dlg.sg, 0), (std::vector<std::string>{"Beta", "Gamma", "alpha"}));
  dlg.cbSortierung->setCurrentIndex(0);
  EXPECT_EQ(Spalte(dlg.sg, 0), (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
  EXPECT_EQ(IniLesen("INIT", "SortierungPrjOeffnen", EinstellungsDateiPfad()), "0");
  dlg.cbSortierung->setCurrentIndex(2);
  EXPECT_EQ(Spalte(dlg.sg, 0), (std::vector<std::string>{"alpha", "Gamma", "Beta"}));
  EXPECT_FALSE(dlg.PanelKeineProjekteMeldung->isVisibleTo(&dlg));

  // A comment edit goes to the project file at once; an empty one shows as "-".
  dlg.sg->item(1, 1)->setText("Halle 2");
  EXPECT_EQ(IniLesen("PRJ", "Comment", ablage + "Gamma/Gamma.ZA7"), "Halle 2");
  dlg.sg->item(1, 1)->setText("");
  dlg.ProjektListeFuellen(ablage + "GAMMA/gamma.za7");
  EXPECT_EQ(dlg.sg->item(1, 1)->text(), "-");
  EXPECT_EQ(dlg.sg->currentRow(), 1);
  EXPECT_FALSE(dlg.sg->item(1, 0)->flags() & Qt::ItemIsEditable);

  // Marking as old moves Beta to the front of "oldest first".
  dlg.sg->setCurrentCell(2, 0);
  dlg.Kennzeichnen(false);
  EXPECT_EQ(Spalte(dlg.sg, 0).front(), "Beta");
  dlg.bOeffnenClick();
  EXPECT_TRUE(TextGleich(geoeffnet, ablage + "Beta/Beta.ZA7"));
}

TEST_F(HauptformTest, EmptyStorageFolderShowsTheHintAndDisablesOpenAndDelete) {
  fs::create_directories(ablage);
  std::string geoeffnet;
  TDlgProjektOeffnenForm dlg(nullptr, Partner(&geoeffnet), false);
  EXPECT_TRUE(dlg.PanelKeineProjekteMeldung->isVisibleTo(&dlg));
  EXPECT_FALSE(dlg.bOeffnen->isEnabled());
  EXPECT_FALSE(dlg.bLoeschen->isEnabled());
}

TEST_F(HauptformTest, NewProjectAsksAgainForBadOrExistingNamesThenOpensIt) {
  Projekt("Anlage 3", "1");
  seam.eingaben = {std::string("../Fremd"), std::string(" anlage 3.txt "), std::string(" Linie 7.txt ")};
  std::string geoeffnet;
  TDlgProjektOeffnenForm dlg(nullptr, Partner(&geoeffnet), false);
  dlg.bNeuesProjektClick();
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{9400, 1293}));
  EXPECT_EQ(geoeffnet, ablage + "Linie 7/Linie 7.ZA7");
  EXPECT_FALSE(fs::exists(umgebung.Pfad("Fremd")));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(HauptformTest, DeletingAsksAndRefusesTheOpenProject) {
  std::string offen = Projekt("Offen", "2");
  Projekt("Weg", "1");
  std::string geoeffnet;
  auto partner = Partner(&geoeffnet);
  partner.offeneProjektDatei = [offen] { return offen; };
  TDlgProjektOeffnenForm dlg(nullptr, partner, false);
  dlg.sg->setCurrentCell(0, 0);  // Offen, newest first
  dlg.bLoeschenClick();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2006});
  dlg.sg->setCurrentCell(1, 0);
  dlg.bLoeschenClick();  // answered No
  EXPECT_TRUE(fs::exists(ablage + "Weg"));
  seam.antworten = {kIdYes};
  dlg.bLoeschenClick();
  EXPECT_FALSE(fs::exists(ablage + "Weg"));
  EXPECT_EQ(Spalte(dlg.sg, 0), std::vector<std::string>{"Offen"});
}

TEST_F(HauptformTest, TreeGroupsDateWindowsAndFollowsTheSortOrder) {
  std::string datei = Projekt("P", "1");
  Fenster("P", "2024-05-07-Tag", "10");
  Fenster("P", "2024-05-08-Tag", "20");
  Fenster("P", "Linie", "5");
  Fenster("P", "Band", "30");
  THauptForm form;
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  auto* baum = form.BaumAnsicht();
  auto oben = [&] {
    std::vector<std::string> t;
    for (int i = 0; i < baum->topLevelItemCount(); ++i)
      t.push_back(baum->topLevelItem(i)->text(0).toStdString());
    return t;
  };
  EXPECT_EQ(oben(), (std::vector<std::string>{"Linie", "2024", "Band"}));
  auto* monat = baum->topLevelItem(1)->child(0);
  ASSERT_NE(monat, nullptr);
  EXPECT_EQ(monat->text(0), "05-2024");
  ASSERT_EQ(monat->childCount(), 2);
  EXPECT_EQ(monat->child(0)->text(0), "2024-05-07-Tag");
  form.SortierungSetzen(1);
  EXPECT_EQ(oben(), (std::vector<std::string>{"Band", "2024", "Linie"}));
  form.SortierungSetzen(0);
  EXPECT_EQ(oben(), (std::vector<std::string>{"2024", "Band", "Linie"}));
  EXPECT_TRUE(form.findChild<QWidget*>("PanelProjektBaum")->isVisibleTo(&form));
  EXPECT_TRUE(form.windowTitle().endsWith(" - P.ZA7"));
  form.ProjektSchliessen();
  EXPECT_EQ(baum->topLevelItemCount(), 0);
  EXPECT_FALSE(form.findChild<QWidget*>("PanelProjektBaum")->isVisibleTo(&form));
}

TEST_F(HauptformTest, NewWindowChecksItsNameAndClosedProjectReopensItsWindowsInOrder) {
  std::string datei = Projekt("P", "1");
  Fenster("P", "A", "1");
  Fenster("P", "B", "2");
  THauptForm form;
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  seam.eingaben = {std::string("..\\x"), std::string("A"), std::string("C")};
  EXPECT_EQ(form.NeuesKurvenfenster(), nullptr);
  EXPECT_EQ(form.NeuesKurvenfenster(), nullptr);
  Kurvenfenster* c = form.NeuesKurvenfenster();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{9400, 1066}));
  EXPECT_EQ(c->Unterfenster()->windowTitle(), "C");
  EXPECT_GE(form.Baum().FensterKnoten(ablage + "P/C/Kurvenfenster.CRV"), 0);
  ASSERT_TRUE(form.KurvenfensterLaden(ablage + "P/B/Kurvenfenster.CRV"));
  ASSERT_TRUE(form.KurvenfensterLaden(ablage + "P/A/Kurvenfenster.CRV"));
  ASSERT_EQ(form.OffeneFenster().size(), 3u);
  form.ProjektSchliessen();
  EXPECT_TRUE(form.OffeneFenster().empty());
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  std::vector<std::string> namen;
  for (auto* f : form.OffeneFenster()) namen.push_back(f->Name());
  EXPECT_EQ(namen, (std::vector<std::string>{"C", "B", "A"}));
  // Closing a window by its own close button takes it out of the list.
  form.OffeneFenster()[1]->Unterfenster()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.OffeneFenster().size(), 2u);
}

// Closing a project writes the list of its open windows to the project file. A disk that does not
// take the longer list is told once with the file and the reason; the file keeps the list it had,
// and the project closes all the same.
TEST_F(HauptformTest, OpenWindowsListThatCannotBeSavedIsToldAndTheProjectCloses) {
  std::string datei = Projekt("P", "1");
  Fenster("P", "A", "1");
  Fenster("P", "B", "2");
  THauptForm form;
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  ASSERT_TRUE(form.KurvenfensterLaden(ablage + "P/A/Kurvenfenster.CRV"));
  form.ProjektSchliessen();
  ASSERT_TRUE(seam.meldungen.empty());
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  ASSERT_EQ(form.OffeneFenster().size(), 1u);
  ASSERT_TRUE(form.KurvenfensterLaden(ablage + "P/B/Kurvenfenster.CRV"));
  const std::string vorher = testhilfe::DateiLesen(datei);
  {
    testhilfe::Schreibgrenze grenze(vorher.size());
    ASSERT_TRUE(grenze.Gesetzt());
    EXPECT_TRUE(form.ProjektSchliessen());
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text, SprachTextF(9165, datei, std::string(std::strerror(EFBIG))));
  EXPECT_EQ(testhilfe::DateiLesen(datei), vorher);
  EXPECT_TRUE(form.ProjektDatei().empty());
  EXPECT_TRUE(form.OffeneFenster().empty());
  EXPECT_EQ(OffeneFensterLesen(datei), std::vector<std::string>{ablage + "P/A/Kurvenfenster.CRV"});
}

TEST_F(HauptformTest, StoredPlacementOffAndBeyondTheScreenOpensOnIt) {
  // As a larger monitor or a hand-edited file may leave it: far off and 60000 pixels square,
  // which would ask for a backing store of gigabytes.
  FensterPlatzSchreiben(false, 50000, -40000, 60000, 60000);
  THauptForm form;
  const QRect frei = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(frei.contains(form.geometry())) << form.geometry().x() << "," << form.geometry().y() << " "
                                              << form.geometry().width() << "x" << form.geometry().height();
}

TEST_F(HauptformTest, NoMoreThanNineWindows) {
  std::string datei = Projekt("P", "1");
  THauptForm form;
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  for (int i = 0; i < 9; ++i) {
    seam.eingaben.push_back("W" + std::to_string(i));
    ASSERT_NE(form.NeuesKurvenfenster(), nullptr);
  }
  seam.eingaben.push_back(std::string("W9"));
  EXPECT_EQ(form.NeuesKurvenfenster(), nullptr);
  EXPECT_EQ(seam.eingaben.size(), 1u);  // the tenth did not even ask
}

TEST_F(HauptformTest, CloseIsRefusedWhileAWindowRecordsAndSettingsAreWrittenFirst) {
  std::string datei = Projekt("P", "1");
  Fenster("P", "W", "1");
  AufzeichnendesFenster* fenster = nullptr;
  THauptForm form([&](QMdiArea* bereich, const std::string& crv) -> Kurvenfenster* {
    fenster = new AufzeichnendesFenster(bereich, crv);
    return fenster;
  });
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  ASSERT_TRUE(form.KurvenfensterLaden(ablage + "P/W/Kurvenfenster.CRV"));
  form.show();
  EXPECT_FALSE(form.close());
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1062});
  EXPECT_TRUE(fs::exists(EinstellungsDateiPfad()));
  EXPECT_TRUE(form.ProjektOffen());
  EXPECT_FALSE(NormalesEnde());
  ASSERT_NE(form.KomuThread(), nullptr);
  EXPECT_TRUE(form.KomuThread()->Laeuft());

  // Asked by the system, the recording is stopped first and the close goes through.
  form.SystemBeenden();
  EXPECT_TRUE(form.Geschlossen());
  EXPECT_TRUE(NormalesEnde());
  EXPECT_EQ(form.KomuThread(), nullptr);
  EXPECT_EQ(OffeneFensterLesen(datei), std::vector<std::string>{ablage + "P/W/Kurvenfenster.CRV"});
  std::string spur = testhilfe::DateiLesen(DebugDateiPfad());
  auto thread = spur.find("Beenden des Modem-Threads");
  auto abschnitt = spur.find("CriticalSection");
  ASSERT_NE(thread, std::string::npos);
  EXPECT_LT(thread, abschnitt);
  NormalesEndeSetzen(false);
}

// The executable's hooks: the connection table is loaded during creation, after "PRG START", and
// the soft controller is bound once the worker threads run; at the close, after the worker threads
// have ended, the simulator, the soft controller and (only when they were loaded) the SIMATIC
// Manager functions are released in that order, each after its line in the shutdown trace.
TEST_F(HauptformTest, StartHooksLoadTheConnectionsAndTheCloseReleasesTheLibraries) {
  for (bool geladen : {true, false}) {
    SCOPED_TRACE(geladen);
    ProtokollZuruecksetzen();
    fs::remove(DebugDateiPfad());
    int ladungen = 0;
    bool startSchonProtokolliert = false;
    THauptForm* waehrendLaden = nullptr;
    std::vector<std::string> aufrufe;
    bool threadsBeimBinden = false, statusFelderBeimBinden = false;
    std::vector<bool> threadsBeimFreigeben;
    auto threadsLaufen = [] {
      return HauptForm()->KomuThread() != nullptr && HauptForm()->ModemThread() != nullptr;
    };
    ProgrammHaken haken;
    haken.simaticManagerLaden = [&] { return geladen; };
    haken.verbindungenLaden = [&] {
      ++ladungen;
      aufrufe.push_back("verbindungen");
      startSchonProtokolliert =
          testhilfe::DateiLesen(FehlerProtokollPfad()).find("PRG START") != std::string::npos;
      waehrendLaden = HauptForm();
    };
    haken.softSpsLaden = [&] {
      aufrufe.push_back("softSps");
      threadsBeimBinden = threadsLaufen();
      statusFelderBeimBinden = HauptForm()->feldMeldung >= 0;
    };
    haken.simulatorFreigeben = [&] {
      aufrufe.push_back("-simulator");
      threadsBeimFreigeben.push_back(HauptForm()->KomuThread() != nullptr);
    };
    haken.softSpsFreigeben = [&] {
      aufrufe.push_back("-softSps");
      threadsBeimFreigeben.push_back(HauptForm()->KomuThread() != nullptr);
    };
    haken.simaticManagerFreigeben = [&] { aufrufe.push_back("-simaticManager"); };
    ProgrammHakenSetzen(haken);
    {
      THauptForm form;
      ProgrammHakenSetzen({});
      EXPECT_EQ(ladungen, 1);
      EXPECT_TRUE(startSchonProtokolliert);
      EXPECT_EQ(waehrendLaden, &form);
      EXPECT_TRUE(threadsBeimBinden);
      EXPECT_TRUE(statusFelderBeimBinden);
      EXPECT_EQ(form.SimaticManagerGeladen(), geladen);
      EXPECT_EQ(aufrufe, (std::vector<std::string>{"verbindungen", "softSps"}));
      ASSERT_TRUE(form.FormClose());
    }
    std::vector<std::string> erwartet{"verbindungen", "softSps", "-simulator", "-softSps"};
    if (geladen) erwartet.push_back("-simaticManager");
    EXPECT_EQ(aufrufe, erwartet);
    EXPECT_EQ(threadsBeimFreigeben, (std::vector<bool>{false, false}));

    // The trace (kept in Windows-1252) names each release before it happens, in the order of the
    // close.
    std::string spur = platform::Cp1252ZuUtf8(testhilfe::DateiLesen(DebugDateiPfad()));
    std::vector<std::string> zeilen = {"Schließe Hauptform:Beenden des Modem-Threads",
                                       "Schließe Hauptform:S7AG_DLL_Freigeben",
                                       "Schließe Hauptform:Kelvo_S7AG_DLL_Freigeben",
                                       "Schließe Hauptform:MPI_V2_SimaticManagerDLLFreigeben",
                                       "Schließe Hauptform:Exit"};
    std::size_t vorher = 0;
    for (const auto& zeile : zeilen) {
      SCOPED_TRACE(zeile);
      auto stelle = spur.find(zeile);
      if (!geladen && zeile.find("SimaticManager") != std::string::npos) {
        EXPECT_EQ(stelle, std::string::npos);
        continue;
      }
      ASSERT_NE(stelle, std::string::npos);
      EXPECT_GT(stelle, vorher);
      vorher = stelle;
    }
    NormalesEndeSetzen(false);
  }
}

// The project's controls show only with an open project; those that act on a signal window are
// there but stay disabled until a signal window can carry them out.
TEST_F(HauptformTest, ProjectControlsShowWithTheProjectAndSignalWindowButtonsStayDisabled) {
  std::string datei = Projekt("P", "1");
  THauptForm form;
  const char* const signalKnoepfe[] = {"Mausbutton_NeueKurveErstellen",   "Mausbutton_SelKurveBearbeiten",
                                       "Mausbutton_Kurvenverwalten",      "Mausbutton_GeheZuZeitangabe",
                                       "Mausbutton_NextBereich",          "Mausbutton_LastBereich",
                                       "Mausbutton_PriorBereich",         "Mausbutton_FirstBereich",
                                       "Mausbutton_KurveninhaltLoeschen", "Mausbutton_KurvenKomplettLoeschen",
                                       "Mausbutton_AufzeichnungStarten",  "Mausbutton_SignalBeobachten",
                                       "Mausbutton_Raster_Horz",          "Mausbutton_Raster_Vert",
                                       "Mausbutton_Zeitmessen",           "Mausbutton_Seitevor",
                                       "Mausbutton_Seitezurueck",         "Mausbutton_Drucken"};
  auto* neu = form.findChild<QAction*>("aNeuesKurvenfenster");
  auto* bereiche = form.findChild<QLabel*>("PanelBereiche");
  ASSERT_NE(neu, nullptr);
  ASSERT_NE(bereiche, nullptr);
  form.show();
  for (bool offen : {false, true, false}) {
    SCOPED_TRACE(offen);
    if (offen) {
      ASSERT_TRUE(form.ProjektOeffnen(datei));
    } else {
      form.ProjektSchliessen();
    }
    EXPECT_EQ(neu->isVisible(), offen);
    EXPECT_EQ(neu->isEnabled(), offen);
    QCoreApplication::processEvents();
    EXPECT_EQ(bereiche->isVisible(), offen);
    for (const char* name : signalKnoepfe) {
      auto* knopf = form.findChild<QAction*>(name);
      ASSERT_NE(knopf, nullptr) << name;
      EXPECT_EQ(knopf->isVisible(), offen) << name;
      EXPECT_FALSE(knopf->isEnabled()) << name;
    }
    for (const char* name : {"aAsciiExport", "PopUpKopieren"}) {
      auto* a = form.findChild<QAction*>(name);
      ASSERT_NE(a, nullptr) << name;
      EXPECT_FALSE(a->isEnabled()) << name;
    }
  }
  // The placeholder window has no ranges: the range panel stays empty.
  ASSERT_TRUE(form.ProjektOeffnen(datei));
  seam.eingaben = {std::string("W")};
  ASSERT_NE(form.NeuesKurvenfenster(), nullptr);
  form.TimerTimer();
  EXPECT_EQ(bereiche->text(), "");
}

TEST_F(HauptformTest, PendingStatusTextAppearsOnceAndBusyFlagStopsTheClockFields) {
  THauptForm form;
  form.ausstehenderText.Setzen("Verbunden");
  form.Timer200msTimer();
  EXPECT_EQ(form.StatusFeldText(form.feldMeldung), "Verbunden");
  form.StatusFeldTextSetzen(form.feldMeldung, "anders");
  form.Timer200msTimer();
  EXPECT_EQ(form.StatusFeldText(form.feldMeldung), "anders");
  form.besetzt = true;
  form.TimerTimer();
  EXPECT_EQ(form.StatusFeldText(form.feldZeit), "");
  form.besetzt = false;
  form.TimerTimer();
  EXPECT_FALSE(form.StatusFeldText(form.feldZeit).empty());
  EXPECT_EQ(form.StatusFeldText(form.feldIntervall), "-");
  EXPECT_EQ(form.StatusFelder().size(), 6u);
}

// A language text in the message field (the stop's last step leaves "<Ready>" there) follows a
// switch of the language at once; a text of no language stays as it is.
TEST_F(HauptformTest, ALanguageSwitchShowsTheStatusMessageInTheNewLanguage) {
  THauptForm form;
  auto* deutsch = form.findChild<QAction*>("aDeutsch");
  auto* francais = form.findChild<QAction*>("aFrancais");
  ASSERT_NE(deutsch, nullptr);
  ASSERT_NE(francais, nullptr);
  const struct {
    const char* fall;
    int nr;              // the language text shown, or -1 for `text`
    const char* text;    // in French
    const char* danach;  // in German
  } faelle[] = {
      {"bereit", 9512, "<Pr\u00eat>", "<Fertig>"},
      {"keine Sprache", -1, "READ (DB5, 100 ms)", "READ (DB5, 100 ms)"},
      {"leer", -1, "", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    francais->trigger();
    ASSERT_EQ(AktuelleSprache(), kFrancais);
    form.StatusFeldTextSetzen(form.feldMeldung, f.nr >= 0 ? SprachText(f.nr) : std::string(f.text));
    EXPECT_EQ(form.StatusFeldText(form.feldMeldung), f.text);
    deutsch->trigger();
    ASSERT_EQ(AktuelleSprache(), kDeutsch);
    EXPECT_EQ(form.StatusFeldText(form.feldMeldung), f.danach);
  }
}

TEST_F(HauptformTest, SmallDialogs) {
  bool bestaetigt = true;
  TDlgStopSchildForm stopp(nullptr, "MW10 löschen?", &bestaetigt);
  EXPECT_FALSE(bestaetigt);
  EXPECT_TRUE(stopp.bAbbruch->isDefault());
  EXPECT_FALSE(stopp.bLoeschen->isDefault());
  stopp.bLoeschen->click();
  EXPECT_TRUE(bestaetigt);

  std::string ergebnis = "alt";
  TDlgInputForm eingabe(nullptr, "", "Name:", "Vorgabe", &ergebnis);
  EXPECT_EQ(eingabe.windowTitle(), "Zantro-Analyzer");
  eingabe.bAbbruch->click();
  EXPECT_EQ(ergebnis, "alt");
  eingabe.eText->setText("neu");
  eingabe.bOK->click();
  EXPECT_EQ(ergebnis, "neu");

  TDlgInfoUeberForm info(nullptr);
  EXPECT_FALSE(info.bVideos->isVisibleTo(&info));  // English: no video button
  // Wide enough for its whole title.
  EXPECT_GT(info.minimumWidth(), QFontMetrics(info.font()).horizontalAdvance(info.windowTitle()));

  TDlgFortschrittForm fortschritt(nullptr, "Lade", 0, 9);
  fortschritt.FortschrittSetzen(3, "Signal 3");
  EXPECT_EQ(fortschritt.LabelProzent->text(), "33%");
  EXPECT_EQ(fortschritt.LabelMeldung->text(), "Signal 3");
}

// ---- The program itself ------------------------------------------------------------------------

std::string ProgrammPfad() {
  return QCoreApplication::applicationDirPath().toStdString() + "/Zantro-Analyzer";
}

bool Warten(const std::function<bool()>& bedingung, int ms = 20000) {
  QElapsedTimer uhr;
  uhr.start();
  while (!bedingung()) {
    if (uhr.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST_F(HauptformTest, SecondInstanceEndsWithItsMessageAndTheFirstClosesOnSigterm) {
  if (!fs::exists(ProgrammPfad())) UEBERSPRINGEN_ODER_SCHEITERN("the program is not built");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZANTRO_HOME", QString::fromStdString(umgebung.Ordner()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  std::string protokoll = umgebung.Pfad("Error-protocol.txt");
  platform::RegistrySchreiben("Language", "U.S. English");

  QProcess erste;
  erste.setProcessEnvironment(env);
  erste.start(QString::fromStdString(ProgrammPfad()));
  ASSERT_TRUE(erste.waitForStarted());
  ASSERT_TRUE(
      Warten([&] { return testhilfe::DateiLesen(protokoll).find("PRG START") != std::string::npos; }));
  std::string sprache;
  platform::RegistryLesen("Language", sprache);
  EXPECT_EQ(sprache, " ");  // used once by the first
  platform::RegistrySchreiben("Language", "Deutsch");
  std::string protokollVorher = testhilfe::DateiLesen(protokoll);

  QProcess zweite;
  zweite.setProcessEnvironment(env);
  zweite.start(QString::fromStdString(ProgrammPfad()));
  ASSERT_TRUE(zweite.waitForStarted());
  QByteArray fehler;
  ASSERT_TRUE(Warten([&] {
    fehler += zweite.readAllStandardError();
    return fehler.contains("Zantro-Analyzer: ");
  }));
  zweite.terminate();  // the box of the second instance closes on SIGTERM as well
  ASSERT_TRUE(zweite.waitForFinished(20000));
  EXPECT_NE(zweite.exitCode(), 0);
  EXPECT_EQ(testhilfe::DateiLesen(protokoll), protokollVorher);
  EXPECT_FALSE(fs::exists(EinstellungsDateiPfad()));
  platform::RegistryLesen("Language", sprache);
  EXPECT_EQ(sprache, "Deutsch");  // the second start did not use up the choice

  erste.terminate();
  ASSERT_TRUE(erste.waitForFinished(20000));
  EXPECT_EQ(erste.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(erste.exitCode(), 0) << erste.readAllStandardError().toStdString();
  std::string ende = testhilfe::DateiLesen(protokoll);
  EXPECT_NE(ende.find("PRG BEENDET-NORMAL"), std::string::npos);
  EXPECT_TRUE(fs::exists(EinstellungsDateiPfad()));
  EXPECT_TRUE(fs::is_directory(umgebung.Pfad("Projects")));
  // A new installation has its simulator connection, so that a first project can record at once.
  int verbindungen = 0;
  for (const auto& e : fs::directory_iterator(umgebung.Pfad("__SYSTEM/CONNECTIONS"))) {
    if (e.path().extension() == ".con") ++verbindungen;
  }
  EXPECT_EQ(verbindungen, 1);
  std::string platz;
  EXPECT_TRUE(platform::RegistryLesen("AppMaximized", platz));
}

// ZANTRO_HOME naming an empty folder, as a user sets it up for a second installation: the first
// start copies the system folder shipped beside the program into it and comes up as a new
// installation, with the settings' defaults written at its close.
TEST_F(HauptformTest, FirstStartInAnEmptyProgramFolderCopiesTheSystemFolder) {
  if (!fs::exists(ProgrammPfad())) UEBERSPRINGEN_ODER_SCHEITERN("the program is not built");
  QTemporaryDir leer;
  ASSERT_TRUE(leer.isValid());
  const std::string heim = leer.path().toStdString() + "/";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZANTRO_HOME", QString::fromStdString(heim));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess programm;
  programm.setProcessEnvironment(env);
  programm.start(QString::fromStdString(ProgrammPfad()));
  ASSERT_TRUE(programm.waitForStarted());
  const std::string protokoll = heim + "Error-protocol.txt";
  const bool gestartet =
      Warten([&] { return testhilfe::DateiLesen(protokoll).find("PRG START") != std::string::npos; });
  if (!gestartet) programm.kill();
  ASSERT_TRUE(gestartet) << programm.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(heim + "Zantro-Analyzer.ini"));
  const std::string gebaut = QCoreApplication::applicationDirPath().toStdString() + "/__SYSTEM/";
  for (const char* datei : {"Sprachen/English.dat", "Sprachen/Deutsch.dat", "HELP/EN/index.htm"}) {
    EXPECT_EQ(testhilfe::DateiLesen(heim + "__SYSTEM/" + datei), testhilfe::DateiLesen(gebaut + datei))
        << datei;
  }

  programm.terminate();
  ASSERT_TRUE(programm.waitForFinished(20000));
  EXPECT_EQ(programm.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(programm.exitCode(), 0) << programm.readAllStandardError().toStdString();
  EXPECT_NE(testhilfe::DateiLesen(protokoll).find("PRG BEENDET-NORMAL"), std::string::npos);
  // Nothing but the system folder itself is left of the copy.
  for (const auto& e : fs::directory_iterator(heim)) {
    EXPECT_EQ(e.path().filename().string().find(".__SYSTEM"), std::string::npos) << e.path();
  }
  const std::string ini = heim + "Zantro-Analyzer.ini";
  EXPECT_EQ(IniLesen("INIT", "tcBevorzugteSignalfarbe", ini), "16711680");
  EXPECT_EQ(IniLesen("INIT", "iBevorzugteLinienStaerke", ini), "2");
  EXPECT_EQ(IniLesen("INIT", "bBevorzugtMesspunkteAnzeigen", ini), "1");
  EXPECT_EQ(IniLesen("VARS", "iAufzeichnungsBuffer", ini), "5000");
  EXPECT_EQ(IniLesen("INIT", "Sprache", ini), "2");
  int verbindungen = 0;
  for (const auto& e : fs::directory_iterator(heim + "__SYSTEM/CONNECTIONS")) {
    if (e.path().extension() == ".con") ++verbindungen;
  }
  EXPECT_EQ(verbindungen, 1);
}

}  // namespace
