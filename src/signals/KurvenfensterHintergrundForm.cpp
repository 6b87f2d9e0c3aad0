// The signal window's side of the main window's signal panels (signal information, cursor times,
// time scale) and of the background-signal commands, and the marker legend of the upper axis.
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <atomic>
#include <filesystem>

#include "Brasko.h"
#include "Dateihilfen.h"
#include "GraphPlattformWidget.h"
#include "HauptformularForm.h"
#include "Hintergrund.h"
#include "HintergrundArbeit.h"
#include "HintergrundVerschiebenDlg.h"
#include "KleineDialogeDlg.h"
#include "KurvenfensterForm.h"
#include "MarkenLegendeDlg.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "ProjektBaum.h"
#include "Sprachen.h"

namespace signale {

namespace {

// A progress window for the file work of a background command; each step lets the GUI breathe.
// With `abbrechen` it offers Cancel for work beside the GUI thread (core::ImHintergrund).
class Fortschritt {
 public:
  Fortschritt(QWidget* owner, int textNr, int schritte, std::atomic<bool>* abbrechen = nullptr)
      : dlg_(owner, core::SprachText(textNr), 0, std::max(1, schritte)) {
    if (abbrechen) dlg_.AbbrechenAnbieten(*abbrechen);
    dlg_.show();
    core::SanduhrAn();
  }
  ~Fortschritt() { core::SanduhrAus(); }
  // The figure alone, for a step reported from work beside the GUI thread.
  void Setzen(int i) { dlg_.FortschrittSetzen(i); }
  std::function<void(int)> Schritt() {
    return [this](int i) {
      dlg_.FortschrittSetzen(i);
      QCoreApplication::processEvents();
    };
  }

 private:
  core::TDlgFortschrittForm dlg_;
};

}  // namespace

// ---- Signal panels ---------------------------------------------------------------------------------

bool TMDI_GraphForm::SignalInfoLesen(core::KurvenfensterSignalInfo& info) const {
  const auto& d = logik_->Daten();
  auto sperre = d.Sperren();
  const GraphClass* erste = d.ErsteKurve();
  if (!erste) return false;
  info.saetze = erste->DateiSatzAnzahl();
  info.ausstehend = erste->SchreibAnzahl();
  info.aufzeichnend = d.Aufzeichnung();
  info.skala = logik_->Skala();
  info.dauer = erste->DauerText();
  return true;
}

bool TMDI_GraphForm::CursorInfoLesen(core::KurvenfensterCursorInfo& info) {
  if (logik_->Daten().KurvenAnzahl() == 0) return false;
  info.zeitMs = logik_->ZeitAmZeitCursor();
  info.zeitAbsolut = logik_->ZeitpunktAlsText(info.zeitMs, false);
  info.diffSichtbar = plattform_->DiffCursorSichtbar();
  if (info.diffSichtbar) {
    info.diffMs = logik_->ZeitAmDifferenzCursor();
    info.diffAbsolut = logik_->ZeitpunktAlsText(info.diffMs, false);
  }
  if (QWidget* achse = ZeitachseUnten()) achse->update();
  return true;
}

double TMDI_GraphForm::Skalierung() const { return logik_->Skala(); }

std::uint32_t TMDI_GraphForm::ZeitAmLinkenRand() const {
  return logik_->BereichStart() + static_cast<std::uint32_t>(logik_->HorzScroll() * logik_->Skala());
}

void TMDI_GraphForm::SkalierungAnwenden(std::uint32_t behaltenMs, double skala) {
  logik_->ZeitachseSkalierungAnwenden(behaltenMs, skala);
  FlaechenNeuZeichnen();
  ZeitachsenNeuZeichnen();
}

// ---- Background commands ---------------------------------------------------------------------------

bool TMDI_GraphForm::HintergrundVorhanden() const {
  return platform::U_VerzeichnisVorhanden(platform::PfadFinden(logik_->HintergrundPfad()));
}

void TMDI_GraphForm::HintergrundVerschiebungUebernehmen(std::int32_t ms) {
  logik_->Einstellungen().VerschiebungHSignalMS = ms;
  // The shift applies whether or not the settings file takes it; a failed save is told.
  core::SpeichernOderMelden(logik_->CrvPfad(), [&] {
    return logik_->IniWertSchreiben("VerschiebungHSignalMS", std::to_string(ms));
  });
  plattform_->HintergrundVerschiebungSetzen(ms);
  // A shift to the right lengthens the time axis: the shifted end stays within the scroll range.
  logik_->HorzBereichNeu();
  AnsichtUebernehmen();
}

void TMDI_GraphForm::NachHintergrundNeuLaden() {
  // Everything of the window goes; the window then opens again from its files.
  plattform_->SelektierteKurveSetzen(nullptr);
  logik_->AlleKurvenEntfernen(false);
  logik_->Daten().AlleHintergrundEntfernen();
  AlleHinweiseLoeschen();
  {
    FensterDaten::Umbau umbau(&logik_->Daten());
    auto sperre = logik_->Daten().Sperren();
    logik_->Daten().Bereiche().Zuruecksetzen();
  }
  logik_->HorzScrollSetzen(0);
  if (auto* haupt = core::HauptForm()) {
    haupt->KurvenfensterLaden(crvPfad_, this);
  } else {
    Laden(core::KurvenReihenfolgeLesen(crvPfad_), {});
  }
}

bool TMDI_GraphForm::HintergrundBefehlAusfuehren(core::HintergrundBefehl befehl) {
  const std::string hg = logik_->HintergrundPfad();
  switch (befehl) {
    case core::HintergrundBefehl::KurvenAlsHintergrund: {
      EinstellungenSpeichernOderMelden();
      core::VerzeichnisLoeschen(hg, false);
      logik_->Daten().AlleHintergrundEntfernen();
      std::error_code ec;
      std::filesystem::create_directories(hg, ec);
      if (!platform::U_VerzeichnisVorhanden(hg)) core::FehlerMeldungNr(1103);
      std::vector<KurvenDateien> dateien;
      for (std::uint32_t i = 0; i < logik_->Daten().KurvenAnzahl(); ++i) {
        const GraphClass* k = logik_->Daten().Kurve(i);
        dateien.push_back({k->IniPfad(), k->GraPfad()});
      }
      bool ok = false;
      {
        Fortschritt f(this, 1093, static_cast<int>(dateien.size()));
        ok = platform::U_VerzeichnisVorhanden(hg) &&
             KurvenInHintergrundVerschieben(logik_->Ordner(), dateien, hg, f.Schritt());
      }
      if (!ok) {
        core::VerzeichnisLoeschen(hg, false);
        core::FehlerMeldungNr(1104);
        return false;
      }
      NachHintergrundNeuLaden();
      HintergrundVerschiebungUebernehmen(0);
      FlaechenNeuZeichnen();
      return true;
    }
    case core::HintergrundBefehl::Loeschen:
      logik_->HinweiseSichern();
      logik_->HintergrundSignaleLoeschen();
      FlaechenNeuZeichnen();
      ZeitachsenNeuZeichnen();
      return true;
    case core::HintergrundBefehl::NachVorne: {
      EinstellungenSpeichernOderMelden();
      const std::string hgOrdner = platform::PfadFinden(hg);
      bool ok = false;
      {
        Fortschritt f(this, 1093, GraDateienAnzahl(hgOrdner));
        ok = HintergrundNachVorneVerschieben(logik_->Ordner(), hgOrdner, f.Schritt());
      }
      if (!ok) {
        core::FehlerMeldungNr(1104);
        return false;
      }
      // The recording that joins the window brings its own marks and ranges: Flags.bin and
      // bereiche.dat of the former values must not describe it.
      std::string ersteGra;
      if (const GraphClass* erste = logik_->Daten().ErsteKurve()) {
        ersteGra = logik_->Ordner() + KurvenBasisName(*erste) + ".GRA";
      }
      FensterMarkenUndBereicheNeu(
          logik_->Ordner(), ersteGra,
          hgOrdner + (hgOrdner.empty() || hgOrdner.back() == '/' ? "" : "/") + "Flags.bin");
      core::VerzeichnisLoeschen(hgOrdner, false);
      NachHintergrundNeuLaden();
      FlaechenNeuZeichnen();
      return true;
    }
    case core::HintergrundBefehl::Verschieben: {
      std::int32_t v = logik_->Einstellungen().VerschiebungHSignalMS;
      if (!HintergrundVerschiebungAbfragen(this, v)) return false;
      HintergrundVerschiebungUebernehmen(v);
      FlaechenNeuZeichnen();
      return true;
    }
  }
  return false;
}

bool TMDI_GraphForm::HintergrundAusFenster(const std::string& quellOrdner) {
  const std::string hg = logik_->HintergrundPfad();
  // The copies go to a folder of their own first: the window keeps its background until they
  // are through, and a copy given up leaves it as it was.
  const std::string neu = logik_->Ordner() + "." + kHintergrundOrdner + "-neu/";
  core::VerzeichnisLoeschen(neu, false);  // left by a crash
  std::error_code ec;
  std::filesystem::create_directories(neu, ec);
  std::vector<std::string> namen;
  for (std::uint32_t i = 0; i < logik_->Daten().KurvenAnzahl(); ++i) {
    namen.push_back(KurvenBasisName(*logik_->Daten().Kurve(i)));
  }
  int gefunden = 0;
  bool fehler = false;
  bool fertig = true;
  QPointer<TMDI_GraphForm> selbst(this);
  {
    // The copies (gigabytes for a long recording) run beside the GUI thread, which keeps painting
    // and shows how far they are; Cancel, or the program's end, makes them give up between pieces.
    std::atomic<bool> abbrechen{false};
    Fortschritt f(this, 1093, static_cast<int>(namen.size()), &abbrechen);
    std::atomic<int> schritt{0};
    QTimer takt;
    takt.setInterval(50);
    QObject::connect(&takt, &QTimer::timeout, [&] { f.Setzen(schritt.load()); });
    takt.start();
    fertig = core::ImHintergrund(
        [&] {
          gefunden = HintergrundAusFensterKopieren(
              quellOrdner, namen, neu, [&](int i) { schritt.store(i); }, fehler);
        },
        core::HintergrundArt::Abbrechbar, &abbrechen);
  }
  // Given up (a copy that was through before it looked at the request counts as done): no part
  // of another recording stays, and the window keeps what it showed. Nothing to report: the user
  // or the program's end asked for it.
  if ((!fertig && fehler) || !selbst) {
    core::VerzeichnisLoeschen(neu, false);
    return false;
  }
  if (fehler) core::FehlerMeldungNr(1094);
  if (gefunden == 0) {
    core::VerzeichnisLoeschen(neu, false);
    return false;
  }
  // The new background takes the place of the former one.
  core::VerzeichnisLoeschen(hg, false);
  logik_->Daten().AlleHintergrundEntfernen();
  std::filesystem::rename(neu.substr(0, neu.size() - 1), hg.substr(0, hg.size() - 1), ec);
  if (ec) {
    core::VerzeichnisLoeschen(neu, false);
    core::FehlerMeldungNr(1104);
    FlaechenNeuZeichnen();
    return false;
  }
  const std::vector<std::string> inis = HintergrundIniDateien(platform::PfadFinden(hg), namen);
  {
    Fortschritt f(this, 1095, static_cast<int>(inis.size()));
    auto schritt = f.Schritt();
    int i = 0;
    for (const std::string& ini : inis) {
      logik_->KurveLaden(ini);
      schritt(++i);
    }
  }
  logik_->KurvenAnordnen();
  HintergrundVerschiebungUebernehmen(0);
  FlaechenNeuZeichnen();
  return true;
}

bool TMDI_GraphForm::HintergrundPlattformBefehl(PlattformBefehl b) {
  const char* name = nullptr;
  switch (b) {
    case PlattformBefehl::SignaleInDenHintergrund:
      name = "aExtrasKurvenAlsHintergrund";
      break;
    case PlattformBefehl::HintergrundLoeschen:
      name = "aExtrasHintergrundsKurvenLoeschen";
      break;
    case PlattformBefehl::HintergrundWiederNachVorne:
      name = "aExtrasHintergrundsKurvenNachVorne";
      break;
    case PlattformBefehl::HintergrundSignalVerschieben:
      name = "aExtrasHintergrundVerschieben";
      break;
    default:
      return false;
  }
  if (auto* haupt = core::HauptForm()) {
    if (auto* a = haupt->findChild<QAction*>(name)) a->trigger();
  }
  return true;
}

// ---- Marker legend ---------------------------------------------------------------------------------

void TMDI_GraphForm::MarkenLegendeZeigen() {
  TDlgPickerLegende legende(this);
  legende.exec();
}

}  // namespace signale
