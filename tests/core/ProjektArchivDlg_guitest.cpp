#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Abbruch.h"
#include "HintergrundArbeit.h"
#include "ModalWaechter.h"
#include "ProjektArchiv.h"
#include "ProjektOeffnenDlg.h"
#include "Projekte.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

using namespace core;
namespace fs = std::filesystem;
using testhilfe::ModalWaechter;

namespace {

// The scripted user, who also notes on which thread each box was asked for.
class ThreadSeam : public testhilfe::SkriptSeam {
 public:
  int MeldungZeigen(const Meldung& m) override {
    {
      std::lock_guard<std::mutex> l(sperre);
      aufGuiThread.push_back(QThread::currentThread() == qApp->thread());
    }
    return SkriptSeam::MeldungZeigen(m);
  }
  std::mutex sperre;
  std::vector<bool> aufGuiThread;
};

// The ticks of a timer on the GUI thread, for the worker thread that waits for them.
class Takte {
 public:
  Takte() {
    takt_.setInterval(10);
    QObject::connect(&takt_, &QTimer::timeout, [this] {
      if (beiTakt) beiTakt();
      {
        std::lock_guard<std::mutex> l(m_);
        ++anzahl_;
      }
      cv_.notify_all();
    });
    takt_.start();
  }
  // Waits until `n` more ticks than at the call came, at most 10 s; whether they came.
  bool Abwarten(int n) {
    std::unique_lock<std::mutex> l(m_);
    const int ziel = anzahl_ + n;
    return cv_.wait_for(l, std::chrono::seconds(10), [&] { return anzahl_ >= ziel; });
  }
  std::function<void()> beiTakt;  // runs on the GUI thread at every tick

 private:
  QTimer takt_;
  std::mutex m_;
  std::condition_variable cv_;
  int anzahl_ = 0;
};

struct EndeZuruecksetzen {
  ~EndeZuruecksetzen() { ProgrammEndeZuruecksetzen(); }
};

class ArchivDialogTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  std::string ablage = umgebung.Pfad("Projects/");
  ThreadSeam seam;

  void SetUp() override {
    fs::create_directories(ablage);
    std::string datei;
    ASSERT_EQ(ProjektAnlegen(ablage, "Plant", datei), AnlegeErgebnis::Ok);
    fs::create_directories(ablage + "Plant/Pumpe");
    testhilfe::DateiSchreiben(ablage + "Plant/Pumpe/Kurvenfenster.CRV", "[Allgemein]\r\n");
  }
  std::unique_ptr<TDlgProjektOeffnenForm> Dialog(FreierPlatzFunktion freierPlatz = {}) {
    ProjektDialogPartner p;
    p.freierPlatz = std::move(freierPlatz);
    p.ablageOrdner = [this] { return ablage; };
    p.ablageOrdnerSetzen = [](const std::string&) {};
    p.offeneProjektDatei = [] { return std::string(); };
    p.oeffnen = [](const std::string&) { return true; };
    return std::make_unique<TDlgProjektOeffnenForm>(nullptr, p, false);
  }
  // Chooses `pfad` in the next file dialog.
  static std::function<void(QDialog*)> Waehle(const std::string& pfad) {
    return [pfad](QDialog* d) {
      static_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(pfad));
      d->accept();
    };
  }
};

TEST_F(ArchivDialogTest, SaveAndLoadThroughTheProjectDialog) {
  auto dlg = Dialog();
  ASSERT_TRUE(dlg->bZIPSpeichern->isEnabled());
  ASSERT_TRUE(dlg->bZIPLaden->isEnabled());
  std::string archiv = umgebung.Pfad("Sicherung");
  {
    seam.antworten = {kIdYes};
    ModalWaechter w(Waehle(archiv));
    dlg->bZIPSpeichern->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  // The dialog adds the archive extension.
  archiv += ".ANA_ZIP";
  ASSERT_TRUE(fs::exists(archiv));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2002, 2005}));
  EXPECT_FALSE(dlg->PanelKeineProjekteMeldung->isVisible());
  {
    ModalWaechter w(Waehle(archiv));
    dlg->bZIPLaden->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  ASSERT_EQ(dlg->Liste().size(), 2u);
  int zeile = dlg->sg->currentRow();
  ASSERT_GE(zeile, 0);
  EXPECT_EQ(dlg->Liste()[zeile].name, "Plant(2)");
  EXPECT_EQ(dlg->Liste()[zeile].pfad, ablage + "Plant(2)/Plant(2).ZA7");
  EXPECT_TRUE(fs::exists(ablage + "Plant(2)/Pumpe/Kurvenfenster.CRV"));
}

// A large archive on a slow drive: while it is unpacked the GUI thread keeps serving its events
// (its timer ticks; the unpacking waits for those ticks) and the working text and the progress bar
// stay shown; then the list holds the new project as before.
TEST_F(ArchivDialogTest, LoadRunsBesideTheGuiThreadWhichKeepsServingItsEvents) {
  const std::string archiv = umgebung.Pfad("Sicherung.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(ablage + "Plant/", archiv, true, true, true));
  Takte takte;
  std::atomic<bool> tickteWaehrendDerArbeit{false};
  std::atomic<bool> aufGuiThread{true};
  auto dlg = Dialog([&](const std::string&) -> std::optional<std::uint64_t> {
    aufGuiThread = QThread::currentThread() == qApp->thread();
    tickteWaehrendDerArbeit = takte.Abwarten(5);
    return 1ull << 40;
  });
  QString textWaehrendDerArbeit;
  bool balkenWaehrendDerArbeit = false;
  takte.beiTakt = [&] {
    if (HintergrundTiefe() > 0 && !dlg->PanelKeineProjekteMeldung->isHidden()) {
      textWaehrendDerArbeit = dlg->PanelKeineProjekteMeldung->text();
      balkenWaehrendDerArbeit = !dlg->pbArchiv->isHidden();
    }
  };
  {
    ModalWaechter w(Waehle(archiv));
    dlg->bZIPLaden->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  EXPECT_FALSE(aufGuiThread);
  EXPECT_TRUE(tickteWaehrendDerArbeit) << "the GUI thread stood still while the archive was unpacked";
  EXPECT_EQ(textWaehrendDerArbeit.toStdString(), SprachText(1998));
  EXPECT_TRUE(balkenWaehrendDerArbeit);
  EXPECT_TRUE(dlg->PanelKeineProjekteMeldung->isHidden()) << "the working text goes again";
  EXPECT_TRUE(dlg->pbArchiv->isHidden());
  // The last report of the unpacking reaches the bar as well.
  EXPECT_TRUE(testhilfe::WartenBis([&] { return dlg->pbArchiv->value() == 100; })) << dlg->pbArchiv->value();
  EXPECT_TRUE(seam.meldungen.empty());
  ASSERT_EQ(dlg->Liste().size(), 2u);
  const int zeile = dlg->sg->currentRow();
  ASSERT_GE(zeile, 0);
  EXPECT_EQ(dlg->Liste()[zeile].pfad, ablage + "Plant(2)/Plant(2).ZA7");
  EXPECT_TRUE(fs::exists(ablage + "Plant(2)/Pumpe/Kurvenfenster.CRV"));
}

// The program asked to end while an archive is unpacked: the load gives up at once, shows no box
// and leaves nothing in the storage folder; the list stays as it was.
TEST_F(ArchivDialogTest, LoadGivesUpWhenTheProgramIsAskedToEnd) {
  EndeZuruecksetzen zuruecksetzen;
  const std::string archiv = umgebung.Pfad("Sicherung.ANA_ZIP");
  ASSERT_TRUE(ProjektZippen(ablage + "Plant/", archiv, true, true, true));
  std::atomic<bool> abbruchGesehen{false};
  auto dlg = Dialog([&](const std::string&) -> std::optional<std::uint64_t> {
    // SIGTERM arrives while the unpacking runs; the work's abort request follows within a wait.
    ProgrammEndeAnfordern();
    abbruchGesehen = !platform::AbbrechbarWarten(10000);
    return 1ull << 40;
  });
  {
    ModalWaechter w(Waehle(archiv));
    dlg->bZIPLaden->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  EXPECT_TRUE(abbruchGesehen);
  EXPECT_TRUE(seam.meldungen.empty());
  std::vector<std::string> inhalt;
  for (const auto& e : fs::directory_iterator(ablage)) inhalt.push_back(e.path().filename().string());
  EXPECT_EQ(inhalt, std::vector<std::string>{"Plant"});
  ASSERT_EQ(dlg->Liste().size(), 1u);
}

// The archive is packed on a worker thread: a box the packing asks for (here: the project folder
// went away after it was listed) is asked for there; the question before and the file dialog
// stay on the GUI thread.
TEST_F(ArchivDialogTest, SavePacksOnAWorkerThread) {
  auto dlg = Dialog();
  fs::remove_all(ablage + "Plant");
  seam.antworten = {kIdYes};
  {
    ModalWaechter w(Waehle(umgebung.Pfad("Sicherung.ANA_ZIP")));
    dlg->bZIPSpeichern->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2002, 1993}));
  EXPECT_EQ(seam.aufGuiThread, (std::vector<bool>{true, false}));
  EXPECT_FALSE(fs::exists(umgebung.Pfad("Sicherung.ANA_ZIP")));
}

TEST_F(ArchivDialogTest, CancelledChoicesWriteNothing) {
  auto dlg = Dialog();
  // No to the question: no file dialog, no archive.
  dlg->bZIPSpeichern->click();
  EXPECT_EQ(seam.Nummern(), std::vector<int>{2002});
  {
    seam.antworten = {kIdYes};
    ModalWaechter w([](QDialog* d) { d->reject(); });
    dlg->bZIPSpeichern->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  {
    ModalWaechter w([](QDialog* d) { d->reject(); });
    dlg->bZIPLaden->click();
    EXPECT_EQ(w.klasse, "QFileDialog");
  }
  EXPECT_EQ(dlg->Liste().size(), 1u);
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{2002, 2002}));
}

TEST_F(ArchivDialogTest, HelpButtonAndF1ShowTheProjectPage) {
  auto dlg = Dialog();
  QTest::keyClick(dlg.get(), Qt::Key_F1);
  dlg->bHilfe->click();
  ASSERT_EQ(seam.hilfeSeiten.size(), 2u);
  for (const auto& s : seam.hilfeSeiten) EXPECT_EQ(s, umgebung.Pfad("__SYSTEM/HELP/EN/DialogOpenProject.htm"));
}

}  // namespace
