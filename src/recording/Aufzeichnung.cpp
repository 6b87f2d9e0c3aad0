// Preparation, start and ordered stop of a recording, the connection groups, and the window
// timer's recording checks.
#include "Aufzeichnung.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "GraphClass.h"
#include "HintergrundArbeit.h"
#include "KomuModem.h"
#include "KomuThread.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "Programmstart.h"
#include "Protokoll.h"
#include "S7AGZugriff.h"
#include "SnapShot.h"
#include "AS511.h"
#include "Bedingungen.h"
#include "Sprachen.h"
#include "Zeitstempel.h"
#include "ZyklusgenauVorbereitung.h"

namespace aufzeichnung {

namespace {

// The controller of a stopped cycle-exact recording still holds blocks of the recording.
constexpr int kTextProgrammNichtZurueck = 9010;

struct EigenerHauptZustand {
  std::atomic<int> stopCode{0};
  std::atomic<bool> stopAnforderung{false};
  std::atomic<int> aktivitaet{0};
  core::AusstehenderStatusText text;
  std::mutex abschnitt;  // the critical section of a run without main window
};

EigenerHauptZustand& Eigener() {
  static EigenerHauptZustand z;
  return z;
}

HauptAnbindung EigeneAnbindung() {
  EigenerHauptZustand& z = Eigener();
  HauptAnbindung a;
  a.stopCode = &z.stopCode;
  a.stopAnforderung = &z.stopAnforderung;
  a.aktivitaet = &z.aktivitaet;
  a.ausstehenderText = &z.text;
  a.abschnitt.betreten = [&z] { z.abschnitt.lock(); };
  a.abschnitt.verlassen = [&z] { z.abschnitt.unlock(); };
  return a;
}

HauptAnbindung& AnbindungSpeicher() {
  static HauptAnbindung a = EigeneAnbindung();
  return a;
}

std::optional<std::uint64_t> StandardFreierSpeicher(const std::string& pfad) {
  struct statvfs s {};
  if (::statvfs(pfad.c_str(), &s) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

std::optional<std::uint64_t> DateiGroesse(const std::string& pfad) {
  std::error_code f;
  const auto n = std::filesystem::file_size(platform::PfadFinden(pfad), f);
  if (f) return std::nullopt;
  return n;
}

void Fortschritt(AufzeichnungsFenster& f, const std::string& text, bool letzterSchritt = false) {
  f.StoppFortschritt(text, letzterSchritt);
  if (Haupt().ausstehenderText) Haupt().ausstehenderText->Setzen(text);
}

// The grouping without the window indexes `ohne`: every group keeps its place (also one left
// without signals), its signals close up.
Gruppierung OhneSignale(const Gruppierung& g, const std::vector<std::uint32_t>& ohne) {
  Gruppierung r;
  for (const Gruppierung::Gruppe& gruppe : g.gruppen) {
    Gruppierung::Gruppe neu{gruppe.connectionId, static_cast<std::uint32_t>(r.reihenfolge.size()), 0};
    for (std::uint32_t i = 0; i < gruppe.anzahl; ++i) {
      const int index = g.reihenfolge[gruppe.erstePosition + i];
      if (std::find(ohne.begin(), ohne.end(), static_cast<std::uint32_t>(index)) != ohne.end()) continue;
      r.reihenfolge.push_back(index);
      ++neu.anzahl;
    }
    r.gruppen.push_back(neu);
  }
  return r;
}

}  // namespace

HauptAnbindung& Haupt() { return AnbindungSpeicher(); }

void HauptAnbindungSetzen(const HauptAnbindung& a) {
  if (!a.stopCode || !a.stopAnforderung || !a.aktivitaet || !a.ausstehenderText) {
    AnbindungSpeicher() = EigeneAnbindung();
  } else {
    AnbindungSpeicher() = a;
  }
}

AufzeichnungsHaken& Haken() {
  static AufzeichnungsHaken h;
  return h;
}

Aufzeichnung& Aufzeichnung::Instanz() {
  // Never destroyed: its connection objects are closed in the ordered close, and nothing of it may
  // run after the communication library's own tables are gone at the process's end.
  static Aufzeichnung* a = new Aufzeichnung;
  return *a;
}

Gruppierung KurvenNachVerbindungGruppieren(const std::vector<std::uint32_t>& ids) {
  Gruppierung g;
  for (std::uint32_t id : ids) {
    bool bekannt = false;
    for (const auto& gr : g.gruppen) bekannt = bekannt || gr.connectionId == id;
    if (!bekannt) g.gruppen.push_back(Gruppierung::Gruppe{id, 0, 0});
  }
  for (auto& gr : g.gruppen) {
    gr.erstePosition = static_cast<std::uint32_t>(g.reihenfolge.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == gr.connectionId) {
        g.reihenfolge.push_back(static_cast<int>(i));
        ++gr.anzahl;
      }
    }
  }
  return g;
}

std::optional<std::uint32_t> VorzuziehendeKurve(std::uint32_t anzahl,
                                                const std::vector<std::uint32_t>& ohne) {
  const auto ausgelassen = [&ohne](std::uint32_t i) {
    return std::find(ohne.begin(), ohne.end(), i) != ohne.end();
  };
  if (anzahl == 0 || !ausgelassen(0)) return std::nullopt;
  for (std::uint32_t i = 1; i < anzahl; ++i) {
    if (!ausgelassen(i)) return i;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> NachVorziehen(const std::vector<std::uint32_t>& ohne, std::uint32_t quelle) {
  std::vector<std::uint32_t> r;
  r.reserve(ohne.size());
  for (std::uint32_t i : ohne) {
    if (i == quelle) {
      r.push_back(0);
    } else {
      r.push_back(i < quelle ? i + 1 : i);
    }
  }
  return r;
}

std::vector<std::uint32_t> AufgezeichneteSignale(std::uint32_t anzahl, const std::vector<std::uint32_t>& ohne) {
  std::vector<std::uint32_t> r;
  for (std::uint32_t i = 0; i < anzahl; ++i) {
    if (std::find(ohne.begin(), ohne.end(), i) == ohne.end()) r.push_back(i);
  }
  return r;
}

std::vector<std::uint32_t> ZyklusgenauSignale(const signale::FensterDaten& d) {
  return AufgezeichneteSignale(d.KurvenAnzahl(), Aufzeichnung::Instanz().laufzeit.ohneWerte);
}

void VerbindungenFreigeben() {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  // Closing waits on the adapters beside the GUI thread, which serves its events meanwhile: the
  // objects are taken out of the recording first, so that a preparation started meanwhile neither
  // finds them nor frees them under this loop.
  std::vector<std::unique_ptr<plc::VerbindungClass>> verbindungen = std::move(a.verbindungen);
  a.verbindungen.clear();
  a.zusatz.clear();
  for (auto& v : verbindungen) {
    if (v->Verbunden()) v->VerbindungAbbauen();
  }
}

bool TriggerAenderungenUebernehmen(const signale::FensterDaten& daten, const TriggerEinstellungen& neu) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsFenster* f = a.Fenster();
  if (f == nullptr || &f->Daten() != &daten || !daten.Aufzeichnung()) return false;
  std::lock_guard<std::mutex> l(a.triggerSperre);
  TriggerEinstellungen& t = a.trigger;
  const bool stoppGeaendert = t.stopTyp != neu.stopTyp || !(t.stopp == neu.stopp) ||
                              t.stopDelay != neu.stopDelay;
  t.start = neu.start;
  t.stopTyp = neu.stopTyp;
  t.stopp = neu.stopp;
  t.stopDelay = neu.stopDelay;
  t.ereignisText = neu.ereignisText;
  if (stoppGeaendert) a.laufzeit.stoppGeaendert.store(true);
  return true;
}

int StopCodeText(int stopCode) {
  switch (stopCode) {
    case StopKommunikation: return 1172;
    case StopAuswertung: return 1173;
    case StopStartBits: return 1174;
    case StopSpeicherplatz: return 1175;
    case StopDateigroesse: return 1176;
    case StopNichtInRun: return 1530;
    default: return 0;
  }
}

std::string StopCodeGrund(int stopCode) {
  switch (stopCode) {
    case StopKommunikation: return "stop code 1, communication failure";
    case StopAuswertung: return "stop code 2, evaluation failure";
    case StopStartBits: return "stop code 3, controller start bits not written";
    case StopSpeicherplatz: return "stop code 4, free disk space below 10 MiB";
    case StopDateigroesse: return "stop code 5, value file above 2000 MiB";
    case StopNichtInRun: return "stop code 7, controller not in RUN";
    default: return "stop code " + std::to_string(stopCode);
  }
}

void AufzeichnungsSektionSchreiben(const std::string& crvPfad, std::uint32_t modus, bool aktiv) {
  platform::ProfilStapel stapel(platform::PfadFinden(crvPfad));
  AufzeichnungsSektionSammeln(stapel, modus, aktiv);
  stapel.Ausfuehren();
}

void AufzeichnungsSektionSammeln(platform::ProfilStapel& stapel, std::uint32_t modus, bool aktiv) {
  stapel.Schreiben("RECORDING", "Modus", std::to_string(modus).c_str());
  stapel.Schreiben("RECORDING", "Aktiv", aktiv ? "1" : "0");
}

void AnfragenSchneiden(Verbindungsgruppe& g, const std::function<int(int erster, int rest)>& passen) {
  const int n = g.variablen.Anzahl();
  plc::AnfragenNummerieren(g.variablen.Zeiger(), n, 0, passen);
  std::vector<int> starts(static_cast<std::size_t>(n) + 1), anzahlen(static_cast<std::size_t>(n) + 1);
  int laeufe = 0;
  if (n > 0) plc::VariablenGruppieren(g.variablen.Zeiger(), n, starts.data(), anzahlen.data(), &laeufe);
  g.rahmenStart.assign(starts.begin(), starts.begin() + laeufe);
  g.rahmenAnzahl.assign(anzahlen.begin(), anzahlen.begin() + laeufe);
}

bool AufzeichnungVorbereiten(AufzeichnungsFenster& f, bool stoppzeitPruefen,
                             const std::vector<std::uint32_t>& nichtLesen) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  VerbindungenFreigeben();
  a.gruppen.clear();
  a.reihenfolge.clear();
  // Resets.
  AufzeichnungsLaufzeit& z = a.laufzeit;
  z.ring = RingZustand{};
  z.ueberlaeufe.store(0);
  z.gleicheMillisekunde.store(0);
  z.plaetze.clear();
  z.letzteWerte.clear();
  z.ohneWerte.clear();
  z.ringDb = 0;
  z.varsDb = 0;
  z.datenDbs.clear();
  z.datenDbIndex = 0;
  z.saetzeProBlock = 0;
  z.packReihenfolge.clear();
  z.byteAusrichten = false;
  z.vorigeBlockTick = 0;
  z.blockAbstandMs = 0;
  z.permanentGespeichert = false;
  z.letzteSekunden = 0;
  z.letzteMs = 0;
  z.quittungOffen = 0;
  z.verbindungsVersuche.store(0);
  z.projektOrdner.clear();
  z.stopTick = 0;
  z.stoppGeaendert.store(false);
  z.triggerAktiv.store(false);
  z.startBitsGeschrieben = false;
  z.pauseAnstehend = false;
  z.triggerStartGemeldet = false;
  z.triggerStoppGemeldet = false;
  if (Haupt().stopAnforderung) Haupt().stopAnforderung->store(false);
  if (Haupt().stopCode) Haupt().stopCode->store(0);
  SMSWarteschlange().Zuruecksetzen();

  if (int verweigerung = 0; !BedingungenLadenUndPruefen(f, a.trigger, &verweigerung)) {
    core::FehlerMeldungNr(verweigerung);
    return false;
  }
  // The snapshots take this window's ranges (a dialog of another window may have loaded its own).
  if (f.SnapShotAktiv()) {
    SnapShotBereicheLaden(platform::ProfilLesen("INIT", "SnapShotBereicheFileMitPfad", "", 200, f.CrvPfad()));
  }
  core::GecachtesDatumSetzen(core::LokaleZeitLesen().datum);
  const TriggerEinstellungen& t = a.trigger;
  if (stoppzeitPruefen && t.stopTyp == 1 &&
      core::ZeitpunktErreicht(t.stopp.tag, t.stopp.monat, t.stopp.jahr, t.stopp.stunde, t.stopp.minute)) {
    core::FehlerMeldungNr(1158);
    return false;
  }

  // Grouping.
  signale::FensterDaten& d = f.Daten();
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) ids.push_back(d.Kurve(i)->ConnectionID);
  Gruppierung gr = KurvenNachVerbindungGruppieren(ids);
  if (gr.reihenfolge.size() != d.KurvenAnzahl()) core::FehlerMeldungNr(1156);
  if (gr.gruppen.size() > static_cast<std::size_t>(kMaxGruppen)) {
    core::FehlerMeldungNr(1160, kMaxGruppen);
    return false;
  }
  if (!nichtLesen.empty()) {
    // Operands the controller refuses would fail every read of their connection: they stay out
    // of the read cycle.
    gr = OhneSignale(gr, nichtLesen);
    z.ohneWerte = nichtLesen;
    // Each is named once. The cycle-exact modes name the ones of a missing data block as recorded
    // without samples (their recording code is built without them).
    const bool zyklusgenau = f.Modus() != ModusAbtastgenau;
    std::string namen, ohneDb;
    for (std::uint32_t i : nichtLesen) {
      if (i >= d.KurvenAnzahl()) continue;
      const signale::GraphClass& k = *d.Kurve(i);
      const bool imDb = (k.Kennung >> 12) == 7;
      const std::string name = (imDb ? "DB" + std::to_string(k.DBNr) + "." : "") + k.Operand;
      std::string& liste = zyklusgenau && imDb ? ohneDb : namen;
      liste += (liste.empty() ? "" : ", ") + name;
    }
    if (!namen.empty()) {
      core::FehlerProtokoll(
          "Operands left out of the read cycle (the controller cannot deliver them): " + namen,
          f.Name().c_str());
    }
    if (!ohneDb.empty()) core::FehlerProtokoll(core::SprachTextF(9073, ohneDb), f.Name().c_str());
  }
  a.reihenfolge = gr.reihenfolge;

  // Descriptors and request frames per group.
  for (const Gruppierung::Gruppe& g0 : gr.gruppen) {
    auto g = std::make_unique<Verbindungsgruppe>();
    g->erstePosition = g0.erstePosition;
    g->anzahl = g0.anzahl;
    g->connectionId = g0.connectionId;
    for (std::uint32_t i = 0; i < g->anzahl; ++i) {
      signale::GraphClass* k = d.Kurve(static_cast<std::uint32_t>(a.reihenfolge[g->erstePosition + i]));
      if (static_cast<int>(i) >= g->variablen.Anzahl() && !plc::VariableAnlegen(g->variablen)) {
        core::FehlerMeldungNr(1159);
        return false;
      }
      platform::StrukturStatusSteuernVariable& v = g->variablen[static_cast<int>(i)];
      plc::VariableInitialisieren(v);
      std::snprintf(v.operandText.data(), v.operandText.size(), "%s", k->Operand.c_str());
      v.operandKennung = k->Kennung;
      v.byteAdresse = k->ByteAdresse;
      v.dbNummer = k->DBNr;
      v.bitNummer = 0;
      const std::uint16_t bits = signale::KennungBitBreite(k->Kennung);
      v.elementGroesse = static_cast<std::uint8_t>(bits <= 1 ? 1 : bits / 8);
      v.lesen = 1;
      if (g->anzahl > 0) g->s5Signale.push_back(plc::AS511Signal{k->Operand, true, -1});
    }
    const int typ = plc::VerbindungsTyp(g->connectionId);
    if (core::OpProtokollAktiv() && plc::IstS7Verbindung(typ) && g->variablen.Anzahl() > 0) {
      if (!plc::OPAnforderungErstellen(g->variablen.Zeiger(), g->variablen.Anzahl(), g->op, &g->opAnzahl,
                                       g->opElemente, &g->opElementAnzahl, plc::kPduGrenze)) {
        core::FehlerMeldungNr(1986);
        return false;
      }
    }
    // Requests cut by the 240-byte model and the item limit; each connect cuts them again for
    // what the connection negotiated (the read cycle).
    AnfragenSchneiden(*g, [&](int erster, int rest) {
      return plc::ModellAnfrageElemente(g->variablen.Zeiger(), erster, rest);
    });
    a.gruppen.push_back(std::move(g));
  }

  // One connection object per group.
  bool s5Gruppe = false;
  for (auto& g : a.gruppen) {
    plc::VerbindungsDaten* satz = plc::VerbindungsSatz(g->connectionId);
    auto v = std::make_unique<plc::VerbindungClass>();
    bool ok = satz != nullptr;
    if (ok) {
      v->InstanzAnlegen(satz);
      if (Haken().verbindungAngelegt) Haken().verbindungAngelegt(*v);
      ok = v->VerbindungAufbauen(true, true, 3);
    }
    if (!ok) {
      core::FehlerMeldungNr(1161, plc::VerbindungsNameMitTyp(g->connectionId));
      a.verbindungen.push_back(std::move(v));
      VerbindungenFreigeben();
      return false;
    }
    if (satz->typ == plc::WegS5RS232) {
      int nr = 0;
      if (s5Gruppe) nr = 1626;
      else if (!plc::AS511_LeseListeAufbauen(g->s5Signale, g->s5Liste, &g->s5Bytes)) nr = 1627;
      else {
        // The status job waits on the controller's answer over the serial line: beside the GUI thread.
        bool gestartet = false;
        core::ImHintergrund([&] {
          gestartet = platform::iAS511_bStatusVarStarten(g->s5Liste.data(), static_cast<std::uint16_t>(g->s5Bytes));
        });
        if (!gestartet) nr = 1628;
      }
      s5Gruppe = true;
      if (nr != 0) {
        core::FehlerMeldungNr(nr);
        a.verbindungen.push_back(std::move(v));
        VerbindungenFreigeben();
        return false;
      }
    }
    a.verbindungen.push_back(std::move(v));
    a.zusatz.emplace_back();
  }

  // The soft controller's programs (nothing is compiled while no condition is used).
  if (Haken().softSpsVorbereiten ? !Haken().softSpsVorbereiten(f) : !SoftSpsVorbereiten(f, a.trigger)) {
    VerbindungenFreigeben();
    return false;
  }
  return true;
}

bool FensterHatWerte(signale::FensterDaten& d) {
  auto l = d.Sperren();
  for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) {
    const signale::GraphClass* k = d.Kurve(i);
    if (k->AnzeigeAnzahl() > 0 || k->DateiSatzAnzahl() > 0) return true;
  }
  return false;
}

void AufzeichnungStarten(AufzeichnungsFenster& f, TKomuThread& thread) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  a.laufzeit.pauseAnstehend = false;
  a.laufzeit.takt = AbtastTakt{};  // the schedule starts with the first read
  signale::FensterDaten& d = f.Daten();
  if (FensterHatWerte(d)) f.KurveninhaltLoeschen();
  const std::uint32_t modus = f.Modus();
  if (modus != ModusOfflineAufzeichnung) {
    d.AufzeichnungsModusSetzen(modus);
    // The value files are written beside the communication thread, which never waits for the disk;
    // the stop's flush ends the writer once everything is written.
    d.HintergrundSchreibenStarten();
    d.WerteAnnehmen(true);
    d.AufzeichnungSetzen(true);
    a.laufzeit.runPruefungErledigt = false;
    a.laufzeit.startTick = platform::TickMs();
    a.laufzeit.abfragePeriodeMs.store(0);
    a.laufzeit.steuerungsStops = 0;
    a.ThreadSetzen(&thread);
    a.FensterSetzen(&f);  // before the thread is activated
    core::AufzeichnungsFensterNameSetzen(f.Name());
    thread.AbbruchSetzen(false);
    thread.AbfrageStarten();
    f.Meldungen().system.Hinzufuegen(0, core::SprachText(1162));
    f.AufzeichnungGestartet();
  }
  AufzeichnungsSektionSchreiben(f.CrvPfad(), modus, modus != ModusOfflineAufzeichnung);
  if (modus == ModusOfflineAufzeichnung) {
    platform::ProfilSchreiben("RECORDING", "Aktiv", nullptr, platform::PfadFinden(f.CrvPfad()));
  }
}

void AufzeichnungStoppen(AufzeichnungsFenster& f) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  signale::FensterDaten& d = f.Daten();
  if (!d.Aufzeichnung()) return;
  // The stop runs once: a timer tick or a command that arrives while one of its boxes or waits
  // is open finds it running and leaves it alone.
  if (a.stoppLaeuft) return;
  a.stoppLaeuft = true;
  struct Ende {
    bool& laeuft;
    ~Ende() { laeuft = false; }
  } ende{a.stoppLaeuft};
  // What waits on the communication thread, a controller or the disk runs away from the GUI
  // thread, which keeps drawing meanwhile; it always runs to its end, even when the program is
  // asked to end, so that the values reach their files.
  auto hintergrund = [](const std::function<void()>& arbeit) {
    core::ImHintergrund(arbeit, core::HintergrundArt::Vollenden);
  };
  TKomuThread* thread = a.Thread();
  core::SanduhrAn();
  // The abort request ends every loop of the step.
  Fortschritt(f, core::SprachText(1164));
  if (thread) thread->AbbruchSetzen(true);
  // An SMS under way gets a second to finish; one not sent by then stays queued and is sent after
  // the stop (a modem that keeps talking could hold its dialogue far longer).
  if (TKomuModem* modem = Modem(); modem && modem->Sendet()) {
    Fortschritt(f, core::SprachText(1186));
    hintergrund([modem] { modem->SendenAbwarten(kSmsAbwartenMs); });
  }
  // The activity field runs down.
  Fortschritt(f, core::SprachText(1166));
  // Wait for the running step.
  Fortschritt(f, core::SprachText(1165));
  if (thread) hintergrund([thread] { thread->SchrittEndeAbwarten(6000); });
  // Cycle-exact: the start bits are cleared (with the blocks of the cycle-exact preparation).
  if (IstZyklusgenau(f.Modus())) {
    Fortschritt(f, core::SprachText(1167));
    if (!a.verbindungen.empty() && a.laufzeit.varsDb > 0) {
      const bool permanent = f.Modus() == ModusZyklusgenauPermanent;
      hintergrund([&a, permanent] {
        plc::VerbindungClass& v = *a.verbindungen.front();
        // The abort request may have cut the step's exchange, and the link with it: connected
        // anew, the bits are cleared and the program is restored below. An adapter may still
        // offer the cut exchange's answer when the line opens again, so a first try can fail.
        // A controller that cannot be reached is not told here: the restore below tries again
        // and says what is left.
        // An object the read cycle left without a connection (the line was gone) gets one try.
        const bool keineBoxen = v.KeineBoxen();
        v.KeineBoxenSetzen(true);
        if (v.Verbunden() && !v.LeitungOffen()) {
          v.VerbindungAbbauen();
          v.VerbindungAufbauen(true, true, 3);
        } else if (!v.Verbunden()) {
          v.VerbindungAufbauen(true, true, 1);
        }
        v.KeineBoxenSetzen(keineBoxen);
        if (permanent) {
          SteuerDBZuruecksetzen(v, a.laufzeit.varsDb);
        } else {
          ZyklusgenauStartBitsSetzen(v, a.laufzeit.varsDb, false);
        }
      });
    }
  }
  // Flush; the value files of the window end with the same number of records.
  if (Haupt().ausstehenderText) Haupt().ausstehenderText->Setzen(" ");
  Fortschritt(f, core::SprachText(1168));
  hintergrund([&d] {
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) d.Kurve(i)->PufferSchreiben();
    d.WertDateienAngleichen();
  });
  // Wait once more and switch the thread off.
  Fortschritt(f, core::SprachText(1169));
  if (thread) {
    hintergrund([thread] { thread->SchrittEndeAbwarten(1000); });
    thread->AbfrageStoppen();
  }
  d.AufzeichnungSetzen(false);
  a.laufzeit.abfragePeriodeMs.store(0);
  f.AbfragePeriodeSetzen(0);
  // Cycle-exact: the controller's own program back, without a question. A controller that cannot
  // be reached (a pulled plug) is tried again until the stop's time-out; then the user learns
  // which blocks it still holds, and the next start's check of the controller offers the way
  // back.
  if (IstZyklusgenau(f.Modus()) && !a.verbindungen.empty() && !a.laufzeit.projektOrdner.empty()) {
    std::uint32_t frist = a.wiederherstellenFristMs.load();
    if (core::ProgrammEndeAngefordert()) frist = std::min(frist, Aufzeichnung::kEndeWiederherstellenFristMs);
    std::vector<std::string> uebrig;
    hintergrund([&a, &uebrig, frist] {
      uebrig = ProgrammZurueckBisFrist(*a.verbindungen.front(), a.laufzeit.projektOrdner, a.laufzeit.komprimieren,
                                       frist, a.wiederverbindenPauseMs.load());
    });
    if (!uebrig.empty()) {
      std::string liste;
      for (const std::string& name : uebrig) liste += (liste.empty() ? "" : ", ") + name;
      const std::string text = core::SprachTextF(kTextProgrammNichtZurueck, liste);
      if (Haupt().unbeaufsichtigt && *Haupt().unbeaufsichtigt) {
        core::FehlerProtokoll(text, f.Name().c_str());
      } else {
        core::Seam().MeldungZeigen({core::MeldungsArt::Fehler, text, kTextProgrammNichtZurueck});
      }
    }
  }
  // Disconnect.
  Fortschritt(f, core::SprachText(1170));
  hintergrund([&a] {
    for (auto& v : a.verbindungen) {
      if (v->Verbunden()) v->VerbindungAbbauen();
    }
  });
  a.FensterSetzen(nullptr);
  if (thread) thread->AbbruchSetzen(false);
  // The reason of an automatic stop.
  const int code = Haupt().stopCode ? Haupt().stopCode->exchange(0) : 0;
  if (Haupt().stopAnforderung) Haupt().stopAnforderung->store(false);
  if (code != StopKeiner) {
    core::FehlerProtokoll("Recording stopped by itself: " + StopCodeGrund(code) + ".", f.Name().c_str());
  }
  if (const int nr = StopCodeText(code); nr != 0) core::FehlerMeldungNr(nr);
  f.Meldungen().system.Hinzufuegen(0, core::SprachText(1171));
  VerbindungenFreigeben();
  f.AufzeichnungBeendet();
  platform::S7AGZugriff_DLLFreigeben();
  core::SanduhrAus();
  Fortschritt(f, core::SprachText(9516));
  for (auto& g : a.gruppen) plc::OPPufferFreigeben(g->op, &g->opAnzahl);
  a.gruppen.clear();
  Fortschritt(f, core::SprachText(9517));
  // The samples are all stored: [RECORDING] Aktiv 0 goes with the window's settings, in one save
  // of its settings file, and the description files take the final minimum and maximum now.
  platform::ProfilStapel aufnahme(platform::PfadFinden(f.CrvPfad()));
  AufzeichnungsSektionSammeln(aufnahme, f.Modus(), false);
  f.StoppEinstellungenSpeichern(std::move(aufnahme));
  Fortschritt(f, core::SprachText(9518));
  // A ranges file that could not be written is told like any other file of the window; the
  // window rebuilds its ranges from the value files when it finds none.
  core::SpeichernOderMelden(d.BereichePfad(), [&d] { return d.BereicheSpeichern(); });
  f.Meldungen().AlleSpeichern();
  if (Haupt().aktivitaet) Haupt().aktivitaet->store(0);
  core::AufzeichnungsFensterNameSetzen("");
  core::KomuProtokollSchliessen();
  Fortschritt(f, core::SprachText(9512), true);
}

std::optional<std::uint64_t> FreierSpeicher(const std::string& pfad) { return StandardFreierSpeicher(pfad); }

int SpeicherPruefen(std::optional<std::uint64_t> freiBytes, std::optional<std::uint64_t> ersteDateiBytes) {
  if (freiBytes && *freiBytes < 10485760u) return StopSpeicherplatz;
  if (ersteDateiBytes && *ersteDateiBytes / 1048576u > 2000u) return StopDateigroesse;
  return StopKeiner;
}

bool AufzeichnungsTimerSchritt(AufzeichnungsFenster& f, FensterTimerZustand& z, std::uint32_t jetzt) {
  signale::FensterDaten& d = f.Daten();
  if (!d.Aufzeichnung()) return false;
  if (jetzt - z.letztePruefung > Haken().speicherPruefungMs) {
    const auto& frei = Haken().freierSpeicher ? Haken().freierSpeicher : StandardFreierSpeicher;
    std::optional<std::uint64_t> datei;
    if (d.ErsteKurve()) {
      const auto& groesse = Haken().dateiGroesse ? Haken().dateiGroesse : DateiGroesse;
      datei = groesse(d.ErsteKurve()->GraPfad());
    }
    const int code = SpeicherPruefen(frei(d.Ordner()), datei);
    if (code != StopKeiner && Haupt().stopCode) Haupt().stopCode->store(code);
    z.letztePruefung = jetzt;
  }
  return (Haupt().stopCode && Haupt().stopCode->load() != 0) ||
         (Haupt().stopAnforderung && Haupt().stopAnforderung->load());
}

}  // namespace aufzeichnung
