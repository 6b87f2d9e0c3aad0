#include "ProjektOeffnenDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "Einstellungen.h"
#include "HintergrundArbeit.h"
#include "MenueKuerzelGui.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "ProjektArchiv.h"
#include "Sprachen.h"

namespace core {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr) { return Q(SprachText(nr)); }
}  // namespace

int ProjektSortierungLesen() {
  return platform::ProfilLesenInt("INIT", "SortierungPrjOeffnen", kSortierungNeuesteZuerst, EinstellungsDateiPfad());
}

TDlgProjektOeffnenForm::TDlgProjektOeffnenForm(QWidget* owner, ProjektDialogPartner partner, bool neuesProjekt)
    : QDialog(owner), partner_(std::move(partner)), neuesProjekt_(neuesProjekt) {
  setWindowTitle(T(1284));
  resize(680, 460);
  auto* layout = new QVBoxLayout(this);
  auto* pfadZeile = new QHBoxLayout;
  auto* lPfad = new QLabel(T(1285), this);
  lPfad->setObjectName("lProjektablagePfad");
  lInhaltProjektAblagePfad = new QLabel(Q(partner_.ablageOrdner()), this);
  lInhaltProjektAblagePfad->setObjectName("lInhaltProjektAblagePfad");
  bPrjAblagepfadAendern = new QPushButton("...", this);
  bPrjAblagepfadAendern->setObjectName("bPrjAblagepfadAendern");
  pfadZeile->addWidget(lPfad);
  pfadZeile->addWidget(lInhaltProjektAblagePfad, 1);
  pfadZeile->addWidget(bPrjAblagepfadAendern);
  layout->addLayout(pfadZeile);

  auto* gb = new QGroupBox(T(1286), this);
  gb->setObjectName("gb");
  auto* gbLayout = new QVBoxLayout(gb);
  auto* sortZeile = new QHBoxLayout;
  auto* lSortierung = new QLabel(T(1289), gb);
  lSortierung->setObjectName("lSortierung");
  cbSortierung = new QComboBox(gb);
  cbSortierung->setObjectName("cbSortierung");
  cbSortierung->addItems({T(1010), T(1011), T(1012)});
  int modus = ProjektSortierungLesen();
  cbSortierung->setCurrentIndex(modus >= 0 && modus <= 2 ? modus : -1);
  sortZeile->addWidget(lSortierung);
  sortZeile->addWidget(cbSortierung);
  sortZeile->addStretch();
  gbLayout->addLayout(sortZeile);
  sg = new QTableWidget(0, 3, gb);
  sg->setObjectName("sg");
  sg->setHorizontalHeaderLabels({T(1291), T(1262), QString()});
  sg->setColumnWidth(0, 200);
  sg->setColumnWidth(1, 390);
  sg->setColumnHidden(2, true);
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  sg->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                      QAbstractItemView::AnyKeyPressed);
  sg->verticalHeader()->hide();
  sg->setContextMenuPolicy(Qt::CustomContextMenu);
  gbLayout->addWidget(sg, 1);
  PanelKeineProjekteMeldung = new QLabel(T(1287), gb);
  PanelKeineProjekteMeldung->setObjectName("PanelKeineProjekteMeldung");
  PanelKeineProjekteMeldung->hide();
  gbLayout->addWidget(PanelKeineProjekteMeldung);
  pbArchiv = new QProgressBar(gb);
  pbArchiv->setObjectName("pbArchiv");
  pbArchiv->setRange(0, 100);
  pbArchiv->hide();
  gbLayout->addWidget(pbArchiv);
  auto* zipZeile = new QHBoxLayout;
  bZIPLaden = new QPushButton(T(1996), gb);
  bZIPLaden->setObjectName("bZIPLaden");
  bZIPSpeichern = new QPushButton(T(1997), gb);
  bZIPSpeichern->setObjectName("bZIPSpeichern");
  zipZeile->addWidget(bZIPLaden);
  zipZeile->addWidget(bZIPSpeichern);
  zipZeile->addStretch();
  gbLayout->addLayout(zipZeile);
  layout->addWidget(gb, 1);

  auto* knoepfe = new QHBoxLayout;
  bNeuesProjekt = new QPushButton(T(1288), this);
  bNeuesProjekt->setObjectName("bNeuesProjekt");
  bLoeschen = new QPushButton(T(1237), this);
  bLoeschen->setObjectName("bLoeschen");
  bOeffnen = new QPushButton(T(1001), this);
  bOeffnen->setObjectName("bOeffnen");
  bOeffnen->setDefault(true);
  bHilfe = new QPushButton(T(1215), this);
  bHilfe->setObjectName("bHilfe");
  bSchliessen = new QPushButton(T(1290), this);
  bSchliessen->setObjectName("bSchliessen");
  for (auto* b : {bNeuesProjekt, bLoeschen, bOeffnen, bHilfe, bSchliessen}) knoepfe->addWidget(b);
  layout->addLayout(knoepfe);

  popup = new QMenu(this);
  auto* neu = popup->addAction(T(1667), this, [this] { Kennzeichnen(true); });
  neu->setObjectName("PopUpProjektAlsNeuKennzeichnen");
  auto* alt = popup->addAction(T(1668), this, [this] { Kennzeichnen(false); });
  alt->setObjectName("PopUpProjektAlsAltKennzeichnen");
  MenueKuerzelSetzen(popup);

  connect(bNeuesProjekt, &QPushButton::clicked, this, &TDlgProjektOeffnenForm::bNeuesProjektClick);
  connect(bLoeschen, &QPushButton::clicked, this, &TDlgProjektOeffnenForm::bLoeschenClick);
  connect(bOeffnen, &QPushButton::clicked, this, &TDlgProjektOeffnenForm::bOeffnenClick);
  connect(bSchliessen, &QPushButton::clicked, this, &QDialog::reject);
  connect(bHilfe, &QPushButton::clicked, this, [] { HilfeAnzeigen("DialogOpenProject.htm"); });
  connect(bZIPSpeichern, &QPushButton::clicked, this, &TDlgProjektOeffnenForm::bZIPSpeichernClick);
  connect(bZIPLaden, &QPushButton::clicked, this, &TDlgProjektOeffnenForm::bZIPLadenClick);
  connect(bPrjAblagepfadAendern, &QPushButton::clicked, this, &TDlgProjektOeffnenForm::bPrjAblagepfadAendernClick);
  connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int, int spalte) {
    if (spalte != 1) bOeffnenClick();
  });
  connect(sg, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (sg->rowCount() > 0) popup->popup(sg->viewport()->mapToGlobal(pos));
  });
  connect(sg, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (fuellen_ || item->column() != 1 || item->row() >= static_cast<int>(liste_.size())) return;
    std::string text = item->text().toStdString();
    ProjektKommentarSchreiben(liste_[item->row()].pfad, text);
    liste_[item->row()].kommentar = text.empty() ? "-" : text;
  });
  connect(cbSortierung, &QComboBox::currentIndexChanged, this, [this](int index) {
    ProjektListeFuellen();
    IniSchreiben("INIT", "SortierungPrjOeffnen", std::to_string(index), EinstellungsDateiPfad());
  });
  ProjektListeFuellen();
}

void TDlgProjektOeffnenForm::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  if (!erstesZeigen_) return;
  erstesZeigen_ = false;
  if (neuesProjekt_) QTimer::singleShot(0, this, &TDlgProjektOeffnenForm::bNeuesProjektClick);
}

void TDlgProjektOeffnenForm::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_F1) {
    HilfeAnzeigen("DialogOpenProject.htm");
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

void TDlgProjektOeffnenForm::ProjektListeFuellen(const std::string& auswahl) {
  fuellen_ = true;
  int modus = cbSortierung->currentIndex();
  liste_ = ProjektListeLesen(partner_.ablageOrdner(), modus < 0 ? kSortierungAeltesteZuerst : modus);
  sg->setRowCount(0);
  sg->setRowCount(static_cast<int>(liste_.size()));
  for (int r = 0; r < static_cast<int>(liste_.size()); ++r) {
    const auto& e = liste_[r];
    auto* name = new QTableWidgetItem(Q(e.name));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    auto* kommentar = new QTableWidgetItem(Q(e.kommentar));
    auto* pfad = new QTableWidgetItem(Q(e.pfad));
    pfad->setFlags(pfad->flags() & ~Qt::ItemIsEditable);
    sg->setItem(r, 0, name);
    sg->setItem(r, 1, kommentar);
    sg->setItem(r, 2, pfad);
  }
  bool leer = liste_.empty();
  PanelKeineProjekteMeldung->setVisible(leer);
  bOeffnen->setEnabled(!leer);
  bLoeschen->setEnabled(!leer);
  if (!leer) {
    int zeile = 0;
    for (int r = 0; r < static_cast<int>(liste_.size()); ++r) {
      if (!auswahl.empty() && TextGleich(liste_[r].pfad, auswahl)) zeile = r;
    }
    sg->setCurrentCell(zeile, 0);
  }
  fuellen_ = false;
}

std::string TDlgProjektOeffnenForm::AusgewaehlteDatei() const {
  int r = sg->currentRow();
  if (r < 0 || r >= static_cast<int>(liste_.size())) return {};
  return liste_[r].pfad;
}

void TDlgProjektOeffnenForm::bOeffnenClick() {
  std::string datei = AusgewaehlteDatei();
  if (!datei.empty()) partner_.oeffnen(datei);
  accept();
}

void TDlgProjektOeffnenForm::bNeuesProjektClick() {
  std::string name;
  std::string datei;
  for (;;) {
    if (!EingabeDialog(ProgrammTitel(), SprachText(1292), "", name)) return;
    name = ProjektNameBereinigen(name);
    if (!OrdnerNameMelden(name)) continue;
    auto ergebnis = ProjektAnlegen(partner_.ablageOrdner(), name, datei);
    if (ergebnis == AnlegeErgebnis::OrdnerVorhanden) {
      FehlerMeldungNr(1293, name);
      continue;
    }
    if (ergebnis != AnlegeErgebnis::Ok) {
      FehlerMeldungNr(1294, name);
      return;
    }
    break;
  }
  ProjektListeFuellen();
  for (int r = 0; r < static_cast<int>(liste_.size()); ++r) {
    if (TextGleich(liste_[r].name, name)) {
      sg->setCurrentCell(r, 0);
      break;
    }
  }
  bOeffnenClick();
}

void TDlgProjektOeffnenForm::bLoeschenClick() {
  std::string datei = AusgewaehlteDatei();
  if (datei.empty()) return;
  if (TextGleich(datei, partner_.offeneProjektDatei())) {
    FehlerMeldungNr(2006);
    return;
  }
  if (JaNeinFrageNr(1295, platform::U_GetFilenameVonPfad(datei)) != kIdYes) return;
  VerzeichnisLoeschen(platform::U_FilenameVonPfadEntfernen(datei), false);
  ProjektListeFuellen();
}

void TDlgProjektOeffnenForm::bPrjAblagepfadAendernClick() {
  std::string ordner = partner_.ablageOrdner();
  if (!VerzeichnisWaehlen(ordner)) return;
  if (ordner.empty() || ordner.back() != '/') ordner += '/';
  lInhaltProjektAblagePfad->setText(Q(ordner));
  partner_.ablageOrdnerSetzen(ordner);
  LetzteEinstellungSchreiben("cProjektAblagePfad", ordner);
  ProjektListeFuellen();
}

std::string TDlgProjektOeffnenForm::ArchivDateiWaehlen(bool speichern) {
  QFileDialog dlg(this, speichern ? T(2003) : QString(), Q(partner_.ablageOrdner()), kArchivFilter);
  dlg.setObjectName(speichern ? "SaveZIPDialog" : "OpenZIP");
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDefaultSuffix(kArchivEndung);
  dlg.setAcceptMode(speichern ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(speichern ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().front().toStdString();
}

void TDlgProjektOeffnenForm::ArbeitsMeldung(int textNr) {
  panelAlterText_ = PanelKeineProjekteMeldung->text();
  PanelKeineProjekteMeldung->setText(T(textNr));
  PanelKeineProjekteMeldung->show();
  pbArchiv->setValue(0);
  pbArchiv->show();
}

void TDlgProjektOeffnenForm::ArbeitsMeldungEnde() {
  PanelKeineProjekteMeldung->setText(panelAlterText_);
  PanelKeineProjekteMeldung->setVisible(liste_.empty());
  pbArchiv->hide();
}

ArchivFortschritt TDlgProjektOeffnenForm::FortschrittAnzeige() {
  QProgressBar* balken = pbArchiv;
  auto gezeigt = std::make_shared<std::atomic<int>>(0);
  return [balken, gezeigt](double anteil) {
    const int prozent = std::clamp(static_cast<int>(anteil * 100.0), 0, 100);
    if (gezeigt->exchange(prozent) == prozent) return;
    // Posted to the bar: dropped when the bar is gone before the GUI thread gets to it.
    QMetaObject::invokeMethod(balken, [balken, prozent] { balken->setValue(prozent); }, Qt::QueuedConnection);
  };
}

void TDlgProjektOeffnenForm::bZIPSpeichernClick() {
  std::string datei = AusgewaehlteDatei();
  if (datei.empty() || !ArchivSpeichernFreigeben(datei)) return;
  std::string archiv = ArchivDateiWaehlen(true);
  if (archiv.empty()) return;
  // The open project's windows keep settings in memory (symbols, labels, the scale) that reach
  // their files only when they close: the archive is to hold them.
  if (partner_.offeneFensterSpeichern && partner_.offeneProjektDatei &&
      TextGleich(partner_.offeneProjektDatei(), datei)) {
    partner_.offeneFensterSpeichern();
  }
  // Packing gigabytes of recordings, or onto a slow or full drive, takes its time: it runs beside
  // the GUI thread, which shows the working text meanwhile; the confirmation comes after.
  ArbeitsMeldung(2004);
  bool ok = false;
  const ArchivFortschritt fortschritt = FortschrittAnzeige();
  const bool fertig = ImHintergrund([&] { ok = ArchivPacken(datei, archiv, fortschritt); });
  ArbeitsMeldungEnde();
  if (fertig && ok) ArchivGespeichertMelden(archiv);
}

void TDlgProjektOeffnenForm::bZIPLadenClick() {
  std::string archiv = ArchivDateiWaehlen(false);
  if (archiv.empty()) return;
  ArbeitsMeldung(1998);
  const std::string ablage = partner_.ablageOrdner();
  const ArchivFortschritt fortschritt = FortschrittAnzeige();
  ArchivLadeErgebnis ergebnis;
  ImHintergrund([&] { ergebnis = ArchivLaden(archiv, ablage, partner_.freierPlatz, fortschritt); });
  ArbeitsMeldungEnde();
  if (!ergebnis.ok) return;
  ProjektListeFuellen(ergebnis.projektDatei);
  sg->setFocus();
}

void TDlgProjektOeffnenForm::Kennzeichnen(bool neu) {
  std::string datei = AusgewaehlteDatei();
  if (datei.empty()) return;
  if (neu) {
    ProjektAlsNeuKennzeichnen(datei);
  } else {
    ProjektAlsAltKennzeichnen(datei);
  }
  ProjektListeFuellen();
}

}  // namespace core
