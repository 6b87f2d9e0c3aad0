#include "HauptformularForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "BildschirmschonerGui.h"
#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "HintergrundArbeit.h"
#include "KleineDialogeDlg.h"
#include "MenueKuerzelGui.h"
#include "OberflaecheGui.h"
#include "Pfade.h"
#include "ProjektOeffnenDlg.h"
#include "Projekte.h"
#include "Protokoll.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace core {

namespace {

THauptForm* g_hauptForm = nullptr;
ProgrammHaken g_haken;

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kRolleKnoten = Qt::UserRole + 1;

// The communication thread of a program without the recording subsystem: a worker that idles.
class LeererKomuThread : public KomuThreadPlatz {
 public:
  bool Laeuft() const override { return thread_.Laeuft(); }
  bool Aktiv() const override { return thread_.Aktiv(); }
  void Beenden() override { thread_.Beenden(); }

 private:
  ArbeitsThread thread_{"Komu"};
};

// The modem thread of a program without the recording subsystem: a worker that idles.
class LeererModemThread : public ModemThreadPlatz {
 public:
  bool Laeuft() const override { return thread_.Laeuft(); }
  bool Sendet() const override { return false; }
  void Beenden() override { thread_.Beenden(); }

 private:
  ArbeitsThread thread_{"Modem"};
};

}  // namespace

THauptForm* HauptForm() { return g_hauptForm; }

void ProgrammHakenSetzen(ProgrammHaken haken) { g_haken = std::move(haken); }

std::vector<std::string> KommandozeileLesen() {
  std::vector<std::string> argumente;
  if (!QCoreApplication::instance()) return argumente;
  const QStringList alle = QCoreApplication::arguments();
  for (qsizetype i = 1; i < alle.size(); ++i) argumente.push_back(alle[i].toStdString());
  return argumente;
}

bool KommandozeileMitSkript(const std::vector<std::string>& argumente) {
  for (const auto& a : argumente) {
    if (QString::fromStdString(a).toUpper().contains("/SCRIPT")) return true;
  }
  return false;
}

// The owner-drawn status bar: paints the main window's fields.
class StatusLeisteWidget : public QWidget {
 public:
  explicit StatusLeisteWidget(THauptForm* form) : QWidget(form), form_(form) {
    setObjectName("PaintBoxStatus");
    setMinimumHeight(fontMetrics().height() + 10);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { form_->StatusFeldLayout(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto& felder = form_->StatusFelder();
    for (int i = 0; i < static_cast<int>(felder.size()); ++i) {
      const auto& f = felder[i];
      QRect r(f.left, f.top, f.right - f.left, f.bottom - f.top);
      p.fillRect(r, palette().window());
      if (i == form_->feldKomm) {
        int x = f.left + 3;
        for (int k = 0; k < std::clamp(form_->aktivitaet.load(), 0, 13); ++k) {
          p.fillRect(QRect(x, r.top() + 4, 5, std::max(1, r.height() - 8)), QColor(0, 160, 0));
          x += 5 + 2;
        }
      } else if (i == form_->feldMeldung) {
        p.drawText(r.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Q(f.text));
      } else {
        QRect textRect = r;
        if (i == form_->feldIntervall && form_->aufzeichnungsFenster != nullptr) {
          p.setBrush(Qt::red);
          p.setPen(Qt::NoPen);
          p.drawEllipse(QRect(r.left() + 3, r.center().y() - 4, 8, 8));
          p.setPen(palette().windowText().color());
          p.setBrush(Qt::NoBrush);
          textRect.setLeft(r.left() + 12);
        }
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, Q(f.text));
      }
      Rahmen3DZeichnen(p, {f.left, f.top, f.right, f.bottom});
    }
  }

 private:
  THauptForm* form_;
};

// ---- Construction and creation -------------------------------------------------------------------

THauptForm::THauptForm(KurvenfensterFabrik fabrik, bool spracheAusRegistry)
    : QMainWindow(nullptr),
      fabrik_(fabrik ? std::move(fabrik) : PlatzhalterFabrik()),
      haken_(g_haken),
      spracheAusRegistry_(spracheAusRegistry) {
  g_hauptForm = this;
  besetzt = true;
  setObjectName("HauptForm");
  setWindowTitle(ProgrammTitel());

  // Project storage folder: "<program folder>Projects/", or the last one chosen when it exists.
  ablageOrdner_ = platform::ProgrammOrdner() + "Projects/";
  std::string letzte;
  if (LetzteEinstellungLesen("cProjektAblagePfad", letzte) && platform::U_VerzeichnisVorhanden(letzte)) {
    if (letzte.back() != '/') letzte += '/';
    ablageOrdner_ = letzte;
  } else if (!platform::U_VerzeichnisVorhanden(ablageOrdner_)) {
    // A new installation starts with its storage folder, so the first project needs no setup.
    std::error_code ec;
    std::filesystem::create_directories(ablageOrdner_, ec);
  }
  ProtokollAblageOrdnerSetzen(ablageOrdner_);

  // Central area: the project tree on the left, the MDI area with the big logo on the right.
  auto* zentral = new QWidget(this);
  auto* layout = new QHBoxLayout(zentral);
  layout->setContentsMargins(0, 0, 0, 0);
  panelProjektBaum_ = new QWidget(zentral);
  panelProjektBaum_->setObjectName("PanelProjektBaum");
  auto* baumLayout = new QHBoxLayout(panelProjektBaum_);
  baumLayout->setContentsMargins(0, 0, 0, 0);
  baumAnsicht_ = new QTreeWidget(panelProjektBaum_);
  baumAnsicht_->setObjectName("ProjektBaum");
  baumAnsicht_->setHeaderHidden(true);
  baumAnsicht_->setContextMenuPolicy(Qt::CustomContextMenu);
  baumAnsicht_->installEventFilter(this);
  baumLayout->addWidget(baumAnsicht_);
  panelProjektBaum_->setFixedWidth(240);
  mdi_ = new QMdiArea(zentral);
  mdi_->setObjectName("MdiBereich");
  mdi_->installEventFilter(this);
  layout->addWidget(panelProjektBaum_);
  layout->addWidget(mdi_, 1);
  setCentralWidget(zentral);
  panelBigLogo_ = new QPushButton(mdi_);
  panelBigLogo_->setObjectName("PanelBigLogo");
  panelBigLogo_->setFlat(true);
  QFont schrift = panelBigLogo_->font();
  schrift.setPointSize(schrift.pointSize() * 2);
  panelBigLogo_->setFont(schrift);
  connect(panelBigLogo_, &QPushButton::clicked, this, [this] { ProjektOeffnenErzeugen(false); });

  connect(baumAnsicht_, &QTreeWidget::customContextMenuRequested, this, &THauptForm::BaumPopup);
  connect(baumAnsicht_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
    const int k = SelektierterKnoten();
    if (k >= 0 && baum_.Eintraege()[static_cast<std::size_t>(k)].art == KnotenArt::Signal) {
      KnotenKurveZeigen(false);
    } else {
      KnotenOeffnen();
    }
  });

  // Placement from the registry.
  FensterPlatz platz = FensterPlatzLesen();
  resize(1024, 700);
  if (platz.art == FensterPlatz::Art::Gesetzt) {
    QRect r = geometry();
    if (platz.links) r.moveLeft(*platz.links);
    if (platz.oben) r.moveTop(*platz.oben);
    if (platz.breite) r.setWidth(*platz.breite);
    if (platz.hoehe) r.setHeight(*platz.hoehe);
    // Onto the screens there are now: a stored placement may lie off them or exceed them.
    std::vector<Flaeche> bildschirme;
    const QScreen* erster = QGuiApplication::primaryScreen();
    for (const QScreen* b : QGuiApplication::screens()) {
      const QRect a = b->availableGeometry();
      const Flaeche f{a.left(), a.top(), a.width(), a.height()};
      if (b == erster) {
        bildschirme.insert(bildschirme.begin(), f);
      } else {
        bildschirme.push_back(f);
      }
    }
    const Flaeche f = FensterAufBildschirme({r.left(), r.top(), r.width(), r.height()}, bildschirme);
    setGeometry(f.links, f.oben, f.breite, f.hoehe);
  } else if (platz.art == FensterPlatz::Art::Maximiert) {
    move(0, 0);
    setWindowState(Qt::WindowMaximized);
  } else if (auto* bildschirm = QGuiApplication::primaryScreen()) {
    // No placement stored yet: centred on the screen.
    QRect frei = bildschirm->availableGeometry();
    move(frei.center() - QPoint(width() / 2, height() / 2));
  }
  if (haken_.simaticManagerLaden) simaticManagerGeladen_ = haken_.simaticManagerLaden();
  besetzt = false;
  FormCreate();
}

THauptForm::~THauptForm() {
  // A window destroyed without its close (tests, an exception) still joins its threads first.
  if (komuThread_) komuThread_->Beenden();
  if (modemThread_) modemThread_->Beenden();
  if (hauptGebunden_ && haken_.hauptLoesen) haken_.hauptLoesen();
  hauptGebunden_ = false;
  for (auto* f : offeneFenster_) disconnect(f->Unterfenster(), nullptr, this, nullptr);
  if (g_hauptForm == this) g_hauptForm = nullptr;
}

void THauptForm::FormCreate() {
  MenuesAnlegen();
  if (haken_.fensterKopieren) {
    popupKopieren_->setEnabled(true);
    connect(popupKopieren_, &QAction::triggered, this, [this] { haken_.fensterKopieren(*this); });
  }
  SignalPanelsAnlegen();
  ProjektElementeSichtbar(false);
  FehlerProtokoll("PRG START");
  TitelAktualisieren();

  OpProtokollAusEinstellungLesen();

  // The program's icon, when the program folder has one.
  std::string symbol = platform::PfadFinden(platform::ProgrammOrdner() + "Zantro-Analyzer-small.ico");
  if (platform::U_DateiVorhanden(symbol)) QApplication::setWindowIcon(QIcon(Q(symbol)));

  // The connection table is there before any window can open.
  if (haken_.verbindungenLaden) haken_.verbindungenLaden();

  statusLeiste_ = new StatusLeisteWidget(this);
  statusBar()->addWidget(statusLeiste_, 1);
  statusBar()->setSizeGripEnabled(true);
  feldZeit = StatusFeldHinzufuegen(0, 0, platform::U_GetAktuelleSystemZeitStr());
  feldDatum = StatusFeldHinzufuegen(0, 0, platform::U_GetAktuellesSystemDatumStr());
  feldKomm = StatusFeldHinzufuegen(0, 100, "");
  feldFrei = StatusFeldHinzufuegen(0, 0, "100.222 GB frei");
  feldIntervall = StatusFeldHinzufuegen(0, 0, "000 ms = xxxxx Hz");
  feldMeldung = StatusFeldHinzufuegen(0, 0, "00001/00001");
  lOfflineAufzeichnung = new QLabel(this);
  lOfflineAufzeichnung->setObjectName("PanelOfflineAufzeichnung");
  lOfflineAufzeichnung->setStyleSheet("QLabel { background: #FFFF00; color: #000000; padding: 0 6px; }");
  lOfflineAufzeichnung->setCursor(Qt::PointingHandCursor);
  lOfflineAufzeichnung->installEventFilter(this);
  statusBar()->addPermanentWidget(lOfflineAufzeichnung);
  OfflineAufzeichnungAnzeigeAktualisieren();

  kritischerAbschnitt_ = std::make_unique<std::mutex>();
  // The recording sees the shared state before its thread exists.
  if (haken_.hauptAnbinden) {
    haken_.hauptAnbinden(*this);
    hauptGebunden_ = true;
  }
  // The communication and modem threads run idle until their subsystems give them work.
  if (haken_.komuThreadAnlegen) komuThread_ = haken_.komuThreadAnlegen();
  if (!komuThread_) komuThread_ = std::make_unique<LeererKomuThread>();
  if (haken_.modemThreadAnlegen) modemThread_ = haken_.modemThreadAnlegen();
  if (!modemThread_) modemThread_ = std::make_unique<LeererModemThread>();
  if (haken_.softSpsLaden) haken_.softSpsLaden();

  int sprache = GlobaleEinstellungenLesen(spracheAusRegistry_);
  if (!spracheAusRegistry_ && sprache >= 1 && sprache <= 5 && sprache != AktuelleSprache()) {
    SpracheLaden(SprachDateiName(sprache), sprache);
  }
  TexteSetzen();
  HilfePanelAnlegen();

  bildschirmschoner_ = new BildschirmschonerSperre(QDBusConnection::sessionBus(), this);
  timer800_ = new QTimer(this);
  timer800_->setInterval(800);
  connect(timer800_, &QTimer::timeout, this, &THauptForm::TimerTimer);
  timer800_->start();
  timer200_ = new QTimer(this);
  timer200_->setInterval(200);
  connect(timer200_, &QTimer::timeout, this, &THauptForm::Timer200msTimer);
  timer200_->start();
}

bool THauptForm::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (objekt == mdi_ && ereignis->type() == QEvent::Resize) LogoZentrieren();
  if (objekt == lOfflineAufzeichnung && ereignis->type() == QEvent::MouseButtonRelease) {
    lOfflineAufzeichnungClick();
    return true;
  }
  if (objekt == baumAnsicht_ && ereignis->type() == QEvent::KeyPress) {
    auto* taste = static_cast<QKeyEvent*>(ereignis);
    switch (taste->key()) {
      case Qt::Key_Delete:
        KnotenLoeschen();
        return true;
      case Qt::Key_Insert:
        NeuesKurvenfenster();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        KnotenOeffnen();
        return true;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(objekt, ereignis);
}

void THauptForm::LogoZentrieren() {
  if (!panelBigLogo_ || !mdi_) return;
  panelBigLogo_->move((mdi_->width() - panelBigLogo_->width()) / 2,
                      (mdi_->height() - panelBigLogo_->height()) / 2);
}

// ---- Critical section --------------------------------------------------------------------------

void THauptForm::KritischenAbschnittBetreten() {
  if (kritischerAbschnitt_) kritischerAbschnitt_->lock();
}

void THauptForm::KritischenAbschnittVerlassen() {
  if (kritischerAbschnitt_) kritischerAbschnitt_->unlock();
}

// ---- Status bar --------------------------------------------------------------------------------

int THauptForm::StatusFeldHinzufuegen(int, int breite, const std::string& musterText) {
  if (static_cast<int>(felder_.size()) >= kMaxStatusFelder) return -1;
  StatusFeld f;
  f.farbe = palette().window().color().rgb() & 0xFFFFFF;
  f.breite = breite;
  if (!musterText.empty() && statusLeiste_) {
    auto fm = statusLeiste_->fontMetrics();
    f.breite = fm.horizontalAdvance(Q(musterText)) + fm.horizontalAdvance("W");
  }
  felder_.push_back(f);
  StatusFeldLayout();
  return static_cast<int>(felder_.size()) - 1;
}

void THauptForm::StatusFeldLayout() {
  if (!statusLeiste_) return;
  core::StatusFeldLayout(felder_, 0, statusLeiste_->width(), statusLeiste_->height());
  statusLeiste_->update();
}

void THauptForm::StatusFeldTextSetzen(int feld, const std::string& text) {
  if (feld < 0 || feld >= static_cast<int>(felder_.size())) return;
  felder_[feld].text = text.substr(0, 302);
  if (statusLeiste_) {
    const auto& f = felder_[feld];
    statusLeiste_->update(QRect(f.left, f.top, f.right - f.left + 1, f.bottom - f.top + 1));
  }
}

std::string THauptForm::StatusFeldText(int feld) const {
  if (feld < 0 || feld >= static_cast<int>(felder_.size())) return {};
  return felder_[feld].text;
}

void THauptForm::TimerTimer() {
  if (besetzt) return;
  try {
    StatusFeldTextSetzen(feldDatum, platform::U_GetAktuellesSystemDatumStr());
    StatusFeldTextSetzen(feldZeit, platform::U_GetAktuelleSystemZeitStr());
    Kurvenfenster* aktiv = AktivesKurvenfenster();
    QString bereiche;
    if (aktiv && aktiv->BereichAnzahl() > 0) {
      bereiche = QString::asprintf("%05d/%05d", aktiv->AngezeigterBereich() + 1, aktiv->BereichAnzahl());
    }
    if (panelBereiche_->text() != bereiche) panelBereiche_->setText(bereiche);
    KommunikationsFeldNeuZeichnen();
    SignalPanelsSchritt();
    HilfePanelPruefen();
    std::string frei;
    std::uint64_t bytes = 0;
    FreierSpeicherText(ablageOrdner_, frei, bytes);
    StatusFeldTextSetzen(feldFrei, frei);
    std::uint32_t intervall = aufzeichnungsFenster ? aufzeichnungsFenster->AbtastIntervallMs() : 0;
    StatusFeldTextSetzen(feldIntervall,
                         aufzeichnungsFenster && aufzeichnungsFenster->Aufzeichnend() && intervall
                             ? IntervallText(intervall)
                             : "-");
    if (statusLeiste_) statusLeiste_->update();
    bildschirmschoner_->Setzen(aufzeichnungsFenster && aufzeichnungsFenster->Aufzeichnend());
    if (haken_.dauerAufzeichnungPruefen) haken_.dauerAufzeichnungPruefen(*this);
    if (aExtrasPatchVorgangRueckgaengig_) {
      const bool gesichert = haken_.patchRueckgaengig && haken_.patchSicherungVorhanden &&
                             !projektOrdner_.empty() && haken_.patchSicherungVorhanden(projektOrdner_);
      aExtrasPatchVorgangRueckgaengig_->setEnabled(gesichert);
      // Nothing to restore: the hint says when there is.
      if (!gesichert && haken_.patchRueckgaengig) SperrGrundSetzen(aExtrasPatchVorgangRueckgaengig_, 9615);
    }
    // The window opened later starts its recording, which connects: not while the GUI thread waits
    // on background work; a later tick opens it then.
    if (spaeterTick_ != 0 && platform::TickMs() - spaeterTick_ > 2000 && HintergrundTiefe() == 0) {
      spaeterTick_ = 0;
      std::string pfad;
      pfad.swap(spaeterPfad_);
      Kurvenfenster* offen = nullptr;
      if (FensterOffen(pfad, &offen)) {
        mdi_->setActiveSubWindow(offen->Unterfenster());
      } else {
        KurvenfensterLaden(pfad);
      }
      // Only the window of the stored path starts: when it could not be opened, another open
      // window must not lose its values to an automatic start.
      Kurvenfenster* geoeffnet = nullptr;
      if (haken_.spaeterGeoeffnetStarten && FensterOffen(pfad, &geoeffnet)) {
        haken_.spaeterGeoeffnetStarten(*this, *geoeffnet);
      }
      if (offeneFenster_.size() == 1) mdi_->tileSubWindows();
    }
  } catch (...) {
    // A failing refresh must never take the timer down.
  }
}

void THauptForm::Timer200msTimer() {
  if (auto text = ausstehenderText.Abholen()) StatusFeldTextSetzen(feldMeldung, *text);
  GecachtesDatumSetzen(LokaleZeitLesen().datum);
}

void THauptForm::SpaeterOeffnen(const std::string& crvPfad) {
  spaeterPfad_ = crvPfad;
  spaeterTick_ = platform::TickMs();
  if (spaeterTick_ == 0) spaeterTick_ = 1;
}

// ---- Projects ----------------------------------------------------------------------------------

void THauptForm::AblageOrdnerSetzen(const std::string& ordner) {
  ablageOrdner_ = ordner;
  if (!ablageOrdner_.empty() && ablageOrdner_.back() != '/') ablageOrdner_ += '/';
  ProtokollAblageOrdnerSetzen(ablageOrdner_);
}

void THauptForm::TitelAktualisieren() {
  if (projektOffen_) {
    setWindowTitle(QString("%1 %2 - %3").arg(ProgrammTitel(), kProgrammVersion, Q(projektDateiName_)));
  } else {
    setWindowTitle(Q(SprachTextF(1075, ProgrammTitel(), kProgrammVersion)));
  }
}

void THauptForm::ProjektElementeSichtbar(bool sichtbar) {
  for (auto* a : projektWerkzeuge_) a->setVisible(sichtbar);
  aProjektSchliessen_->setEnabled(sichtbar);
  aNeuesKurvenfenster_->setEnabled(sichtbar);
  aAsciiExport_->setEnabled(sichtbar && static_cast<bool>(haken_.textExport));
  HauptmenueUmschalten(sichtbar);
  panelProjektBaum_->setVisible(sichtbar);
  panelBigLogo_->setVisible(!sichtbar);
}

bool THauptForm::ProjektOeffnen(const std::string& projektDatei) {
  if (projektOffen_ && !ProjektSchliessen()) return false;
  std::string datei = platform::PfadFinden(projektDatei);
  if (!platform::U_DateiVorhanden(datei)) {
    FehlerMeldungNr(1074, projektDatei);
    return false;
  }
  projektOrdner_ = platform::U_FilenameVonPfadEntfernen(datei);
  projektDateiName_ = platform::U_GetFilenameVonPfad(datei);
  projektDatei_ = datei;
  projektOffen_ = true;
  ProjektDateiPfadSetzen(datei);
  TitelAktualisieren();
  ProjektbaumAufbauen();
  ProjektElementeSichtbar(true);
  Globals().LetztesProjekt = datei;
  OffeneFensterOeffnen();
  HilfePanelAktualisieren();
  return true;
}

bool THauptForm::ProjektSchliessen() {
  if (!projektOffen_) return true;
  projektOffen_ = false;
  std::vector<std::string> pfade;
  for (auto* f : offeneFenster_) pfade.push_back(f->CrvPfad());
  {
    // One box for the close, whether the project file or the windows' settings were not written.
    // The project closes all the same: it then reopens the windows of the last list it kept.
    SpeicherFehlerSammeln sammeln;
    SpeichernOderMelden(projektDatei_, [&] { return OffeneFensterSchreiben(projektDatei_, pfade); });
    AlleKurvenfensterSchliessen();
  }
  baum_.Leeren();
  baumAnsicht_->clear();
  ProjektElementeSichtbar(false);
  projektOrdner_.clear();
  projektDateiName_.clear();
  projektDatei_.clear();
  ProjektDateiPfadSetzen("");
  TitelAktualisieren();
  HilfePanelAktualisieren();
  return true;
}

void THauptForm::ProjektOeffnenErzeugen(bool neuesProjekt) {
  ProjektDialogPartner partner;
  partner.ablageOrdner = [this] { return ablageOrdner_; };
  partner.ablageOrdnerSetzen = [this](const std::string& o) { AblageOrdnerSetzen(o); };
  partner.offeneProjektDatei = [this] { return projektDatei_; };
  partner.oeffnen = [this](const std::string& d) { return ProjektOeffnen(d); };
  partner.offeneFensterSpeichern = [this] {
    // What closing writes, without closing: a recording window goes on recording (its value
    // files are the communication thread's and stay untouched here).
    for (Kurvenfenster* f : offeneFenster_) f->EinstellungenSpeichern();
  };
  TDlgProjektOeffnenForm dlg(this, partner, neuesProjekt);
  dlg.exec();
}

// ---- Project tree ------------------------------------------------------------------------------

void THauptForm::ProjektbaumAufbauen() {
  baum_.Aufbauen(projektOrdner_, Globals().SortierungSignalFenster);
  baumAnsicht_->clear();
  BaumAnsichtAbgleichen();
  for (int i = 0; i < 3; ++i) sortieren_[i]->setChecked(Globals().SortierungSignalFenster == i);
}

void THauptForm::BaumAnsichtAbgleichen() {
  // The view holds one item per node, in node order; new nodes are appended to their parents.
  std::vector<QTreeWidgetItem*> items;
  std::function<void(QTreeWidgetItem*)> sammeln = [&](QTreeWidgetItem* it) {
    items.push_back(it);
    for (int k = 0; k < it->childCount(); ++k) sammeln(it->child(k));
  };
  for (int k = 0; k < baumAnsicht_->topLevelItemCount(); ++k) sammeln(baumAnsicht_->topLevelItem(k));
  std::vector<QTreeWidgetItem*> nachKnoten(baum_.Anzahl(), nullptr);
  bool passt = true;
  for (auto* it : items) {
    int k = it->data(0, kRolleKnoten).toInt();
    if (k < 0 || k >= baum_.Anzahl() || nachKnoten[k] != nullptr ||
        it->text(0) != Q(baum_.Eintraege()[k].text)) {
      passt = false;
      break;
    }
    nachKnoten[k] = it;
  }
  if (!passt) {
    baumAnsicht_->clear();
    std::fill(nachKnoten.begin(), nachKnoten.end(), nullptr);
  }
  auto* st = style();
  for (int k = 0; k < baum_.Anzahl(); ++k) {
    if (nachKnoten[k]) continue;
    const auto& e = baum_.Eintraege()[k];
    QTreeWidgetItem* it = e.eltern >= 0 && nachKnoten[e.eltern] ? new QTreeWidgetItem(nachKnoten[e.eltern])
                                                                : new QTreeWidgetItem(baumAnsicht_);
    it->setText(0, Q(e.text));
    it->setData(0, kRolleKnoten, k);
    it->setIcon(0, st->standardIcon(e.art == KnotenArt::Signal ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    nachKnoten[k] = it;
  }
}

int THauptForm::ProjektbaumFensterEinfuegen(const std::string& ordnerName) {
  int k = baum_.FensterEinfuegen(projektOrdner_, ordnerName);
  BaumAnsichtAbgleichen();
  return k;
}

void THauptForm::SortierungSetzen(int sortierung) {
  Globals().SortierungSignalFenster = sortierung;
  if (projektOffen_) ProjektbaumAufbauen();
}

int THauptForm::SelektierterKnoten() const {
  auto* it = baumAnsicht_->currentItem();
  return it ? it->data(0, kRolleKnoten).toInt() : -1;
}

void THauptForm::SelektiertenKnotenSetzen(int knoten) {
  QTreeWidgetItemIterator iter(baumAnsicht_);
  while (*iter) {
    if ((*iter)->data(0, kRolleKnoten).toInt() == knoten) {
      baumAnsicht_->setCurrentItem(*iter);
      return;
    }
    ++iter;
  }
}

void THauptForm::BaumPopup(const QPoint& pos) {
  if (auto* it = baumAnsicht_->itemAt(pos)) baumAnsicht_->setCurrentItem(it);
  int k = SelektierterKnoten();
  bool fenster = k >= 0 && baum_.Eintraege()[k].art == KnotenArt::Fenster;
  bool keineAufzeichnung = std::none_of(offeneFenster_.begin(), offeneFenster_.end(),
                                        [](Kurvenfenster* f) { return f->Aufzeichnend(); });
  for (auto* a : popup_->actions()) a->setVisible(false);
  popupNeuesFenster_->setVisible(true);
  if (fenster) {
    for (auto* a : {popupHintergrund_, popupOeffnen_, popupSchliessen_, popupNeu_, popupAlt_})
      a->setVisible(true);
    popupSortieren_->menuAction()->setVisible(true);
    popupKopieren_->setVisible(keineAufzeichnung);
    popupUmbenennen_->setVisible(keineAufzeichnung);
    popupLoeschen_->setVisible(keineAufzeichnung);
  } else if (k >= 0 && baum_.Eintraege()[k].art == KnotenArt::Signal) {
    popupGeheZu_->setVisible(true);
    popupEigenschaften_->setVisible(true);
  }
  popup_->popup(baumAnsicht_->viewport()->mapToGlobal(pos));
}

void THauptForm::KnotenOeffnen() {
  int k = baum_.FensterVon(SelektierterKnoten());
  const auto* e = baum_.FensterPfad(k);
  if (!e) return;
  Kurvenfenster* offen = nullptr;
  if (FensterOffen(e->pfad, &offen)) {
    mdi_->setActiveSubWindow(offen->Unterfenster());
  } else {
    KurvenfensterLaden(e->pfad);
  }
}

void THauptForm::KnotenKurveZeigen(bool eigenschaften) {
  const int k = SelektierterKnoten();
  if (k < 0) {
    FehlerMeldungNr(1773);
    return;
  }
  const ProjektbaumEintrag& e = baum_.Eintraege()[static_cast<std::size_t>(k)];
  if (e.eltern < 0) {
    FehlerMeldungNr(1774);
    return;
  }
  const auto* f = baum_.FensterPfad(baum_.FensterVon(k));
  if (!f) {
    FehlerMeldungNr(1775);
    return;
  }
  const std::string iniPfad = e.pfad;
  Kurvenfenster* offen = nullptr;
  if (FensterOffen(f->pfad, &offen)) {
    mdi_->setActiveSubWindow(offen->Unterfenster());
  } else if (!KurvenfensterLaden(f->pfad) || !FensterOffen(f->pfad, &offen)) {
    return;
  }
  if (eigenschaften) {
    offen->KurveEigenschaftenNachPfad(iniPfad);
  } else {
    offen->KurveSelektierenNachPfad(iniPfad);
  }
}

void THauptForm::KnotenSchliessen() {
  const auto* e = baum_.FensterPfad(baum_.FensterVon(SelektierterKnoten()));
  Kurvenfenster* offen = nullptr;
  if (e && FensterOffen(e->pfad, &offen)) offen->Unterfenster()->close();
}

void THauptForm::KnotenLoeschen() {
  const auto* e = baum_.FensterPfad(SelektierterKnoten());
  if (!e || OrdnerNamePruefen(e->text) != NamensFehler::Ok) return;
  std::string ordner = projektOrdner_ + e->text + "/";
  for (auto* f : std::vector<Kurvenfenster*>(offeneFenster_)) {
    if (TextGleich(platform::U_FilenameVonPfadEntfernen(f->CrvPfad()), ordner)) f->Unterfenster()->close();
  }
  VerzeichnisLoeschen(ordner, true);
  if (!platform::U_VerzeichnisVorhanden(ordner)) ProjektbaumAufbauen();
}

void THauptForm::KnotenUmbenennen() {
  int k = SelektierterKnoten();
  const auto* e = baum_.FensterPfad(k);
  if (!e) return;
  const std::string alt = e->text;
  const std::string altCrv = e->pfad;
  // An open window of the folder holds its signals, labels and messages under the old paths: it
  // is closed before the folder moves and opened again from the new one. A recording window
  // cannot be closed, so its folder keeps its name.
  Kurvenfenster* offen = nullptr;
  FensterOffen(altCrv, &offen);
  if (offen && offen->Aufzeichnend()) {
    FehlerMeldungNr(1062);
    return;
  }
  std::string neu = alt;
  for (;;) {
    if (!EingabeDialog(SprachText(1087), SprachText(1088), neu, neu)) return;
    if (!OrdnerNameMelden(neu)) continue;
    if (platform::U_VerzeichnisVorhanden(projektOrdner_ + neu)) {
      FehlerMeldungNr(1089, neu);
      continue;
    }
    break;
  }
  const bool warOffen = offen != nullptr;
  QRect platz;
  if (offen) {
    QMdiSubWindow* unter = offen->Unterfenster();
    platz = unter->geometry();
    // The window saves its settings while it closes; it refuses when it started recording.
    if (!unter->close()) return;
    disconnect(unter, &QObject::destroyed, this, nullptr);
    KurvenfensterAusListeEntfernen(offen);
    delete unter;
  }
  // Reopens the window from `crv` where it stood.
  auto wiederOeffnen = [this, &platz](const std::string& crv) {
    if (!KurvenfensterLaden(crv)) return;
    Kurvenfenster* f = nullptr;
    if (FensterOffen(crv, &f)) {
      f->Unterfenster()->setGeometry(platz);
      mdi_->setActiveSubWindow(f->Unterfenster());
    }
  };
  std::error_code ec;
  std::filesystem::rename(projektOrdner_ + alt, projektOrdner_ + neu, ec);
  if (ec) {
    FehlerMeldungNr(1090, neu);
    if (warOffen) wiederOeffnen(altCrv);
    return;
  }
  std::string neuCrv = platform::PfadFinden(projektOrdner_ + neu + "/" + kKurvenfensterDatei);
  baum_.FensterUmbenennen(k, neu, neuCrv);
  for (QTreeWidgetItemIterator it(baumAnsicht_); *it; ++it) {
    if ((*it)->data(0, kRolleKnoten).toInt() == k) (*it)->setText(0, Q(neu));
  }
  if (warOffen) wiederOeffnen(neuCrv);
}

void THauptForm::KnotenAlsNeuKennzeichnen(bool neu) {
  const auto* e = baum_.FensterPfad(SelektierterKnoten());
  if (!e) return;
  std::string crv = ErsteKurvenfensterDatei(projektOrdner_ + e->text + "/");
  if (crv.empty()) return;
  IniSchreiben("INIT", "CreateTicks", neu ? std::to_string(JetztInSekunden()) : "10", crv);
  IniSchreiben("INIT", "CreateTicksNeu", "1", crv);
  ProjektbaumAufbauen();
}

// ---- Signal windows ----------------------------------------------------------------------------

Kurvenfenster* THauptForm::AktivesKurvenfenster() const {
  auto* unter = mdi_->activeSubWindow();
  for (auto* f : offeneFenster_) {
    if (f->Unterfenster() == unter) return f;
  }
  return nullptr;
}

bool THauptForm::FensterOffen(const std::string& crvPfad, Kurvenfenster** fenster) const {
  for (auto* f : offeneFenster_) {
    if (TextGleich(f->CrvPfad(), crvPfad)) {
      if (fenster) *fenster = f;
      return true;
    }
  }
  return false;
}

Kurvenfenster* THauptForm::NeuesKurvenfenster(const std::string& crvPfadVorgabe) {
  if (!projektOffen_ || static_cast<int>(offeneFenster_.size()) >= kMaxOffeneFenster) return nullptr;
  std::string crvPfad = crvPfadVorgabe;
  std::string name;
  if (crvPfad.empty()) {
    if (!EingabeDialog(SprachText(1065), SprachText(1483), "", name)) return nullptr;
    platform::U_LeerzeichenAmAnfangUndEndeEntfernen(name);
    if (!OrdnerNameMelden(name)) return nullptr;
    std::string ordner = projektOrdner_ + name + "/";
    if (platform::U_VerzeichnisVorhanden(platform::PfadFinden(projektOrdner_ + name))) {
      FehlerMeldungNr(1066, name);
      return nullptr;
    }
    std::error_code ec;
    if (!std::filesystem::create_directory(ordner, ec) || ec) {
      FehlerMeldungNr(1067, name);
      return nullptr;
    }
    crvPfad = ordner + kKurvenfensterDatei;
  }
  Kurvenfenster* f = fabrik_(mdi_, crvPfad);
  if (!f) return nullptr;
  offeneFenster_.push_back(f);
  connect(f->Unterfenster(), &QObject::destroyed, this, [this, f] { KurvenfensterAusListeEntfernen(f); });
  OfflineAufzeichnungAnzeigeAktualisieren();
  f->Unterfenster()->show();
  // A new window gets its settings file; an existing one is read by the loader, not overwritten
  // with the defaults of a window that has not read it yet.
  if (!platform::U_DateiVorhanden(platform::PfadFinden(crvPfad))) f->EinstellungenSpeichern();
  if (!name.empty()) {
    int k = ProjektbaumFensterEinfuegen(name);
    SelektiertenKnotenSetzen(k);
  }
  FenstermenueAktualisieren();
  HilfePanelAktualisieren();
  return f;
}

bool THauptForm::KurvenfensterLaden(const std::string& crvPfad, Kurvenfenster* fenster) {
  auto kurven = KurvenReihenfolgeLesen(crvPfad);
  if (IniLesen("RECORDING", "Aktiv", crvPfad) == "1") {
    if (JaNeinFrageNr(2032) != kIdYes) return false;
    aufzeichnungFortsetzen = true;
  }
  if (kurven.size() >= 99) {
    if (kurven.size() > 99) FehlerMeldungNr(1063, 99);
    kurven.resize(99);
  }
  if (!fenster) fenster = NeuesKurvenfenster(crvPfad);
  if (!fenster) return false;
  TDlgFortschrittForm fortschritt(this, SprachText(1064), 0, static_cast<int>(kurven.size()));
  fortschritt.show();
  bool ok = fenster->Laden(kurven, [&](int i) { fortschritt.FortschrittSetzen(i); });
  return ok;
}

void THauptForm::KurvenfensterAusListeEntfernen(Kurvenfenster* fenster) {
  auto it = std::find(offeneFenster_.begin(), offeneFenster_.end(), fenster);
  if (it == offeneFenster_.end()) return;
  offeneFenster_.erase(it);
  if (aufzeichnungsFenster == fenster) aufzeichnungsFenster = nullptr;
  FenstermenueAktualisieren();
  OfflineAufzeichnungAnzeigeAktualisieren();
}

void THauptForm::OfflineAufzeichnungAnzeigeAktualisieren() {
  if (!lOfflineAufzeichnung) return;
  std::string projekt, fenster;
  LetzteEinstellungLesen("OfflineAufzeichnungPrj", projekt);
  LetzteEinstellungLesen("OfflineAufzeichnungFenster", fenster);
  std::vector<std::string> offen;
  for (Kurvenfenster* f : offeneFenster_) offen.push_back(f->CrvPfad());
  const auto text = OfflineAnzeigeText(projekt, fenster, offen);
  lOfflineAufzeichnung->setText(text ? Q(*text) : QString());
  lOfflineAufzeichnung->setVisible(text.has_value());
}

void THauptForm::lOfflineAufzeichnungClick() {
  std::string projekt, fenster;
  LetzteEinstellungLesen("OfflineAufzeichnungPrj", projekt);
  LetzteEinstellungLesen("OfflineAufzeichnungFenster", fenster);
  for (const std::string& p : {projekt, fenster}) {
    if (!platform::U_DateiVorhanden(platform::PfadFinden(p))) {
      FehlerMeldungNr(1979, p);
      LetzteEinstellungSchreiben("OfflineAufzeichnungPrj", "");
      LetzteEinstellungSchreiben("OfflineAufzeichnungFenster", "");
      OfflineAufzeichnungAnzeigeAktualisieren();
      return;
    }
  }
  auto gleich = [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
  };
  if (projektOffen_ && !gleich(platform::PfadFinden(projektDatei_), platform::PfadFinden(projekt))) {
    // Another project: it closes with its windows and the recorded one opens (the window then
    // opens with a further click).
    AlleKurvenfensterSchliessen();
    ProjektOeffnen(projekt);
    return;
  }
  if (!projektOffen_ && !ProjektOeffnen(projekt)) return;
  for (Kurvenfenster* f : offeneFenster_) {
    if (gleich(f->CrvPfad(), fenster) && f->Unterfenster()) {
      mdi_->setActiveSubWindow(f->Unterfenster());
      return;
    }
  }
  KurvenfensterLaden(platform::PfadFinden(fenster));
}

void THauptForm::AlleKurvenfensterSchliessen() {
  auto kopie = offeneFenster_;
  for (auto* f : kopie) {
    QMdiSubWindow* unter = f->Unterfenster();
    disconnect(unter, &QObject::destroyed, this, nullptr);
    unter->close();
    // The window leaves the list before it goes: closing the next one writes its files behind an
    // event loop, whose queued signals (the active window changed) walk the list.
    std::erase(offeneFenster_, f);
    if (aufzeichnungsFenster == f) aufzeichnungsFenster = nullptr;
    delete unter;
  }
  offeneFenster_.clear();
  aufzeichnungsFenster = nullptr;
  FenstermenueAktualisieren();
}

void THauptForm::OffeneFensterOeffnen() {
  for (const auto& pfad : OffeneFensterLesen(projektDatei_)) {
    Kurvenfenster* offen = nullptr;
    if (FensterOffen(pfad, &offen)) {
      mdi_->setActiveSubWindow(offen->Unterfenster());
    } else {
      KurvenfensterLaden(pfad);
    }
  }
}

void THauptForm::FenstermenueAktualisieren() {
  // The window commands stay; the entries behind the separator are the open windows.
  const auto alle = menuFenster_->actions();
  int ab = static_cast<int>(alle.indexOf(fensterListeTrenner_)) + 1;
  for (int i = ab; i < alle.size(); ++i) {
    menuFenster_->removeAction(alle[i]);
    delete alle[i];
  }
  fensterListeTrenner_->setVisible(!offeneFenster_.empty());
  for (auto* f : offeneFenster_) {
    auto* a = menuFenster_->addAction(AlsBeschriftung(Q(f->Name())));
    a->setData(1111);
    connect(a, &QAction::triggered, this, [this, f] {
      if (std::find(offeneFenster_.begin(), offeneFenster_.end(), f) != offeneFenster_.end()) {
        mdi_->setActiveSubWindow(f->Unterfenster());
      }
    });
  }
  MenueKuerzelSetzen(menuFenster_);
}

// ---- Closing -----------------------------------------------------------------------------------

void THauptForm::SystemBeenden() {
  // A logout or service stop cannot be refused: recordings are stopped and flushed first.
  for (auto* f : std::vector<Kurvenfenster*>(offeneFenster_)) {
    if (f->Aufzeichnend()) f->AufzeichnungStoppen();
  }
  close();
}

void THauptForm::closeEvent(QCloseEvent* ereignis) {
  if (geschlossen_ || FormClose()) {
    ereignis->accept();
  } else {
    ereignis->ignore();
  }
}

void THauptForm::showEvent(QShowEvent* ereignis) {
  QMainWindow::showEvent(ereignis);
  if (!ersteAnzeige_) return;
  ersteAnzeige_ = false;
  if (!haken_.skriptStart || !KommandozeileMitSkript(kommandozeile)) return;
  // Once the first paint is through: pending messages first, then the unattended start.
  QTimer::singleShot(0, this, [this] {
    QCoreApplication::processEvents();
    haken_.skriptStart(*this);
  });
}

bool THauptForm::FormClose() {
  if (schliesst_) return false;
  DebugDateiSchreiben("Schließe Hauptform");
  DebugDateiSchreiben("Schließe Hauptform:Globale Einstellungen schreiben");
  GlobaleEinstellungenSchreiben();
  if (unbeaufsichtigt && aufzeichnungsFenster && offeneFenster_.size() == 1) {
    aufzeichnungsFenster->AufzeichnungStoppen();
  }
  for (auto* f : offeneFenster_) {
    if (f->Aufzeichnend()) {
      FehlerMeldungNr(1062);
      return false;
    }
  }
  DebugDateiSchreiben("Schließe Hauptform:Projekt schließen, wenn geöffnet");
  ProjektSchliessen();
  DebugDateiSchreiben("Schließe Hauptform:Alle Fenster schließen, falls geöffnet");
  AlleKurvenfensterSchliessen();
  timer800_->stop();
  timer200_->stop();
  // The threads end before the critical section goes, so none of them can still enter it. An SMS
  // under way gets its second on the modem line first: the GUI thread keeps drawing meanwhile, and
  // a second close that arrives then is refused while this one runs.
  schliesst_ = true;
  DebugDateiSchreiben("Schließe Hauptform:Beenden des Komu-Threads");
  if (komuThread_) ImHintergrund([this] { komuThread_->Beenden(); }, HintergrundArt::Vollenden);
  komuThread_.reset();
  DebugDateiSchreiben("Schließe Hauptform:Beenden des Modem-Threads");
  if (modemThread_) ImHintergrund([this] { modemThread_->Beenden(); }, HintergrundArt::Vollenden);
  modemThread_.reset();
  schliesst_ = false;
  // The recording lets go of the shared state once no thread of it can run any more.
  if (hauptGebunden_ && haken_.hauptLoesen) haken_.hauptLoesen();
  hauptGebunden_ = false;
  DebugDateiSchreiben("Schließe Hauptform:CriticalSection");
  kritischerAbschnitt_.reset();
  DebugDateiSchreiben("Schließe Hauptform:Pos des Hauptfensters in die Reg schreiben");
  QRect r = geometry();
  FensterPlatzSchreiben(isMaximized(), r.left(), r.top(), r.width(), r.height());
  DebugDateiSchreiben("Schließe Hauptform:S7AG_DLL_Freigeben");
  if (haken_.simulatorFreigeben) haken_.simulatorFreigeben();
  DebugDateiSchreiben("Schließe Hauptform:Kelvo_S7AG_DLL_Freigeben");
  if (haken_.softSpsFreigeben) haken_.softSpsFreigeben();
  if (simaticManagerGeladen_) {
    DebugDateiSchreiben("Schließe Hauptform:MPI_V2_SimaticManagerDLLFreigeben");
    if (haken_.simaticManagerFreigeben) haken_.simaticManagerFreigeben();
    simaticManagerGeladen_ = false;
  }
  DebugDateiSchreiben("Schließe Hauptform:Exit");
  geschlossen_ = true;
  NormalesEndeSetzen(true);
  return true;
}

}  // namespace core
