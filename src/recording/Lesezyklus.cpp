// The read cycle of one connection of the running recording, the life sign, the start bits of the
// cycle-exact modes and the poll-step visit of a connection.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "AS511.h"
#include "Aufzeichnung.h"
#include "Bedingungen.h"
#include "GraphClass.h"
#include "KomuThread.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Programmstart.h"
#include "Protokoll.h"
#include "S7AGZugriff.h"
#include "S7Nummern.h"
#include "SnapShot.h"
#include "StapelSicherung.h"
#include "Sprachen.h"
#include "TriggerSoftSps.h"
#include "Zeitstempel.h"

namespace aufzeichnung {

namespace {

void Posten(AufzeichnungsFenster* f, int nummer, int prioritaet, std::string text) {
  if (f) f->NachrichtPosten(FensterNachricht{nummer, prioritaet, 0, std::move(text)});
}

void StopCodeSetzen(int code) {
  if (Haupt().stopCode) Haupt().stopCode->store(code);
}

std::string TypName(const plc::VerbindungClass& v) {
  return v.Satz() ? plc::VerbindungsTypName(v.Satz()->typ) : "?";
}
std::string Beschreibung(const plc::VerbindungClass& v) { return v.Satz() ? v.Satz()->beschreibung : ""; }
int Typ(const plc::VerbindungClass& v) { return v.Satz() ? v.Satz()->typ : 0; }

// A communication failure of a read: text 1581, reconnect request, error count; the 6th in a row
// sets stop code 1.
void KommunikationsFehler(plc::VerbindungClass& v, AufzeichnungsFenster* f) {
  // A read that a stop (the user's, or the end of the program) cut short is no fault of the line.
  if (Aufzeichnung::Instanz().AbbruchAngefordert()) return;
  Posten(f, WM_SYSTEMMELDUNG, 2, core::SprachTextF(1581, TypName(v), Beschreibung(v)));
  v.wiederverbinden = true;
  if (++v.kommunikationsFehler > 5) StopCodeSetzen(StopKommunikation);
}

// The operands of a read single shot that the controller refused (operands it does not have, an
// address past its area), named as the user writes them: into the window's system messages, so
// that the read error says which signal causes it, and with the controller's codes into the
// error protocol.
void AbgewieseneOperandenMelden(plc::VerbindungClass& v, AufzeichnungsFenster* f, std::span<const std::uint8_t> antwort,
                                platform::StrukturStatusSteuernVariable* const* vars, int n) {
  std::string namen, zeile;
  for (const platform::AbgewieseneVariable& a : platform::MPI_V2_AbgewieseneVariablen(antwort, vars, n)) {
    const platform::StrukturStatusSteuernVariable& var = *vars[a.index];
    std::string name = var.operandText.data();
    if ((var.operandKennung >> 12) == 7) name = "DB" + std::to_string(var.dbNummer) + "." + name;
    char code[16];
    std::snprintf(code, sizeof code, " (0x%02X)", a.rueckgabe);
    namen += (namen.empty() ? "" : ", ") + name;
    zeile += (zeile.empty() ? "" : ", ") + name + code;
  }
  if (namen.empty()) return;
  Posten(f, WM_SYSTEMMELDUNG, 2, core::SprachTextF(9650, namen, TypName(v), Beschreibung(v)));
  core::FehlerProtokoll("Operands refused by the controller: " + zeile);
}

// One variable written with one single shot.
bool VariableSchreiben(plc::VerbindungClass& v, const std::string& operand, std::uint16_t kennung,
                       std::uint16_t byte, std::uint8_t bit, std::uint16_t db, std::uint8_t groesse,
                       std::uint32_t wert) {
  auto var = std::make_unique<platform::StrukturStatusSteuernVariable>();
  plc::VariableInitialisieren(*var);
  std::snprintf(var->operandText.data(), var->operandText.size(), "%s", operand.c_str());
  var->operandKennung = kennung;
  var->byteAdresse = byte;
  var->bitNummer = bit;
  var->dbNummer = db;
  var->elementGroesse = groesse;
  var->schreiben = 1;
  var->wertSchreiben = wert;
  platform::StrukturStatusSteuernVariable* zeiger = var.get();
  return v.VariablenSteuern(&zeiger, 1);
}

// The start and stop settings as this cycle sees them: the GUI may change some of them while the
// recording runs (TriggerAenderungenUebernehmen), so they are taken under the recording's lock.
struct StartStopp {
  std::uint8_t startTyp = 2;
  bool startB = false;
  core::DatumUhrzeit start{};
  std::uint8_t stopTyp = 2;
  core::DatumUhrzeit stopp{};
  std::uint32_t stopDelay = 0;
  bool stoppGeaendert = false;  // the stop settings were changed since the last look that took the mark
};

// `aenderungNehmen`: also takes the mark of a changed stop, under the same lock, so that a change
// is seen once, together with the settings it brought.
StartStopp StartStoppLesen(bool aenderungNehmen = false) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  std::lock_guard<std::mutex> l(a.triggerSperre);
  const TriggerEinstellungen& t = a.trigger;
  const bool geaendert = aenderungNehmen && a.laufzeit.stoppGeaendert.exchange(false);
  return StartStopp{t.startTyp, t.startB, t.start, t.stopTyp, t.stopp, t.stopDelay, geaendert};
}

bool StoppZeitErreicht(const StartStopp& t) {
  return t.stopTyp == 1 && core::ZeitpunktErreicht(t.stopp.tag, t.stopp.monat, t.stopp.jahr, t.stopp.stunde,
                                                   t.stopp.minute);
}

// Start and stop rules of the trigger settings (not during an offline fetch).
void TriggerRegeln(AufzeichnungsFenster* f) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsLaufzeit& z = a.laufzeit;
  // A changed stop counts anew: what the cycles before did with the old one is forgotten. The
  // mark and the settings are read together: a change taken over between two separate reads was
  // seen by this cycle's settings and once more by the next cycle's mark, which reported the
  // stop time twice and restarted its delay.
  const StartStopp t = StartStoppLesen(true);
  if (t.stoppGeaendert) {
    z.stopTick = 0;
    z.triggerStoppGemeldet = false;
  }
  if (!z.triggerAktiv.load() || t.startB) {
    if (t.startTyp == 2) z.triggerAktiv.store(true);
    if (t.startB && f->Modus() == ModusAbtastgenau) {
      const bool ergebnis = Haken().triggerErgebnis ? Haken().triggerErgebnis() : TriggerErgebnis();
      z.triggerAktiv.store(ergebnis);
      if (!ergebnis) z.pauseAnstehend = true;
    }
    if (t.startTyp == 1 &&
        core::ZeitpunktErreicht(t.start.tag, t.start.monat, t.start.jahr, t.start.stunde, t.start.minute)) {
      z.triggerAktiv.store(true);
      if (!z.triggerStartGemeldet) {  // once, when the state changes
        z.triggerStartGemeldet = true;
        Posten(f, WM_TRIGGERMELDUNG, 0, core::SprachText(1921));
      }
    }
  }
  if (StoppZeitErreicht(t)) {
    if (!z.triggerStoppGemeldet) {
      z.triggerStoppGemeldet = true;
      Posten(f, WM_TRIGGERMELDUNG, 0, core::SprachText(1922));
    }
    if (z.stopTick == 0) z.stopTick = platform::TickMs() | 1u;
  }
  if (z.stopTick != 0) {
    // The tick's lowest bit only marks "set": measured from below it, the difference never wraps.
    if (t.stopDelay == 0 || platform::TickMs() - (z.stopTick & ~1u) > t.stopDelay * 1000u) {
      if (Haupt().stopAnforderung) Haupt().stopAnforderung->store(true);
    }
  }
}

// RUN watch: every 1000 ms (every cycle for S5).
void BetriebszustandBeobachten(plc::VerbindungClass& v, AufzeichnungsFenster* f) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  const std::uint32_t jetzt = platform::TickMs();
  if (Typ(v) != plc::WegS5RS232 && jetzt - v.letzteZustandsPruefung < 1000) return;
  v.letzteZustandsPruefung = jetzt;
  bool run = false;
  if (!v.BetriebszustandLesen(&run)) return;
  signale::GraphClass* erste = f->Daten().ErsteKurve();
  const int neu = run ? 1 : 0;
  if (v.runZustandVorher == 1 && neu == 0) {
    // The message names the stack file ("Time=<tick>"), so that the message list opens it.
    Posten(f, WM_SYSTEMMELDUNG, 0,
           core::SprachTextF(1739, a.laufzeit.steuerungsStops + 1, TypName(v), Beschreibung(v)) + " (Time=" +
               std::to_string(jetzt) + ")");
    ++a.laufzeit.steuerungsStops;
    if (erste) erste->MarkeSetzen(signale::kMarkeStop);
    a.laufzeit.pause.store(true);
    if (Haken().stacksSpeichern) {
      Haken().stacksSpeichern(v, jetzt);
    } else {
      StacksSpeichern(v, *f, jetzt);
    }
    v.VerbindungAbbauen();
    a.laufzeit.pause.store(false);
  } else if (v.runZustandVorher == 0 && neu == 1) {
    Posten(f, WM_SYSTEMMELDUNG, 0, core::SprachTextF(1740, TypName(v), Beschreibung(v)));
    if (erste) erste->MarkeSetzen(signale::kMarkeRun);
  }
  v.runZustandVorher = neu;
  v.runZustand = run;
}

// One signal's value of this read cycle.
using Gesammelt = signale::GraphClass::KurvenWert;

// Scan-exact reads of every group of this connection; false when the cycle is to end with false.
bool AbtastgenauLesen(plc::VerbindungClass& v, AufzeichnungsFenster* f, std::vector<Gesammelt>& werte) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  signale::FensterDaten& d = f->Daten();
  const std::uint32_t id = v.Satz() ? v.Satz()->connectionId : 0;
  for (auto& gp : a.gruppen) {
    Verbindungsgruppe& g = *gp;
    if (g.connectionId != id) continue;
    if (a.AbbruchAngefordert()) break;
    if (!v.Verbunden() && !v.VerbindungAufbauen(true, true, 3)) return false;
    auto kurveAn = [&](std::uint32_t i) { return d.Kurve(static_cast<std::uint32_t>(a.reihenfolge[g.erstePosition + i])); };
    const int typ = Typ(v);
    if (typ == plc::WegS7Simulator) {
      for (std::uint32_t i = 0; i < g.anzahl; ++i) {
        signale::GraphClass* k = kurveAn(i);
        if (!k) continue;
        werte.push_back({k, platform::S7AGZugriff_OperandLesen(k->Kennung, k->ByteAdresse, k->BitAdresse,
                                                               signale::KennungBitBreite(k->Kennung), k->DBNr)});
      }
      continue;
    }
    if (typ == plc::WegS5RS232) {
      std::uint8_t antwort[platform::kAS511StatusPuffer] = {};
      bool runFlag = false;
      if (!platform::iAS511_bStatusVarLesen(antwort, &runFlag)) {
        Posten(f, WM_SYSTEMMELDUNG, 2, core::SprachTextF(1581, TypName(v), Beschreibung(v)));
        v.wiederverbinden = true;
        core::FehlerProtokoll("Communication fault (S5) Read status data.");
        if (++v.kommunikationsFehler > 5) StopCodeSetzen(StopKommunikation);
      } else {
        v.kommunikationsFehler = 0;
        v.runZustand = runFlag;
      }
      if (v.wiederverbinden) {
        v.VerbindungAbbauen();
        return false;
      }
      for (std::uint32_t i = 0; i < g.anzahl && i < g.s5Signale.size(); ++i) {
        signale::GraphClass* k = kurveAn(i);
        const int p = g.s5Signale[i].antwortPosition;
        if (!k || p < 0) continue;
        auto b = [&](int o) -> std::uint32_t {
          return p + o < static_cast<int>(platform::kAS511StatusPuffer) ? antwort[p + o] : 0;
        };
        const int bereich = (k->Kennung >> 12) & 0xF;
        const bool zusammen = bereich == 5 || bereich == 6 || bereich == 7;
        std::uint32_t w = 0;
        switch (signale::KennungBitBreite(k->Kennung)) {
          case 1: w = (b(0) >> (k->BitAdresse & 7)) & 1; break;
          case 8: w = b(0); break;
          case 16: w = zusammen ? (b(0) << 8 | b(1)) : (b(0) << 8 | b(4)); break;
          case 32:
            w = bereich == 7 ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3))
                             : (b(0) << 24 | b(4) << 16 | b(8) << 8 | b(12));
            break;
          default: break;
        }
        werte.push_back({k, w});
      }
      continue;
    }
    // S7 kinds: one single shot per request frame (or the OP protocol). After a connect the
    // frames are cut again for the PDU and item limit the connection has, so that each goes out
    // as exactly one request.
    if (!(core::OpProtokollAktiv() && !g.opElemente.empty())) {
      const int pdu = platform::MPI_V2_VerhandeltePdu(v.Handle());
      if (pdu > 0 && pdu != g.geschnittenFuerPdu && g.variablen.Anzahl() > 0) {
        AnfragenSchneiden(g, [&](int erster, int rest) {
          const int n = platform::MPI_V2_LeseElementeJeAnfrage(v.Handle(), g.variablen.Zeiger() + erster, rest);
          return n > 0 ? n : plc::ModellAnfrageElemente(g.variablen.Zeiger(), erster, rest);
        });
        g.geschnittenFuerPdu = pdu;
      }
    }
    bool fehler = false;
    std::vector<std::uint8_t> puffer(plc::VerbindungClass::kDatenPuffer);
    for (std::size_t r = 0; r < g.rahmenStart.size() && !fehler; ++r) {
      platform::StrukturStatusSteuernVariable** vars = g.variablen.Zeiger() + g.rahmenStart[r];
      const int n = g.rahmenAnzahl[r];
      int ergebnis = 0;
      std::uint16_t status = 0;
      int laenge = 0;
      const bool op = core::OpProtokollAktiv() && !g.opElemente.empty();
      if (op) {
        const bool ok = plc::OPVariablenLesen(v.Handle(), vars, n, g.op, g.opAnzahl, g.opElemente,
                                              g.opElementAnzahl, plc::kPduGrenze, &ergebnis, &status);
        status = ok ? 0 : 1;
      } else {
        ergebnis = platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, vars, &status, n);
        core::KomuProtokoll("MPI_V2_MPI_AufrufStatusVarSingleShot");
      }
      if (ergebnis != 0 || status != 0) {
        if (!op && ergebnis == 0 && status == platform::kMpiStatusElementFehler) {
          const std::size_t l = laenge > 0 ? std::min<std::size_t>(laenge, puffer.size()) : 0;
          AbgewieseneOperandenMelden(v, f, std::span(puffer.data(), l), vars, n);
        }
        KommunikationsFehler(v, f);
        if (!a.AbbruchAngefordert()) {
          char b[96];
          std::snprintf(b, sizeof b, "Error Var single shot. Errorcode=%d, %u", ergebnis, status);
          core::FehlerProtokoll(b);
        }
        fehler = true;
        break;
      }
      v.kommunikationsFehler = 0;
      if (!op) {
        const std::size_t l = laenge > 0 ? std::min<std::size_t>(laenge, puffer.size()) : 0;
        if (platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(v.Handle(), std::span(puffer.data(), l), vars, n) == 0) {
          Posten(f, WM_SYSTEMMELDUNG, 2, core::SprachTextF(1582, TypName(v), Beschreibung(v)));
          fehler = true;
          if (++v.auswertungsFehler > 5) {
            Posten(f, WM_SYSTEMMELDUNG, 1, core::SprachTextF(1583, TypName(v), Beschreibung(v)));
            StopCodeSetzen(StopAuswertung);
          }
        } else {
          v.auswertungsFehler = 0;
        }
      }
    }
    if (v.wiederverbinden) {
      v.VerbindungAbbauen();
      return false;
    }
    if (fehler) continue;
    for (std::uint32_t i = 0; i < g.anzahl && static_cast<int>(i) < g.variablen.Anzahl(); ++i) {
      signale::GraphClass* k = kurveAn(i);
      if (!k) continue;
      const plc::OperandAdresse adr{k->BitAdresse, k->ByteAdresse};
      std::uint32_t w = 0;
      bool ok = false;
      switch (signale::KennungBitBreite(k->Kennung)) {
        case 1: ok = plc::BitWertHolen(g.variablen[i], adr, &w); break;
        case 8: ok = plc::ByteWertHolen(g.variablen[i], adr, &w); break;
        case 16: ok = plc::WordWertHolen(g.variablen[i], adr, &w); break;
        case 32: ok = plc::DWordWertHolen(g.variablen[i], adr, &w); break;
        default: break;
      }
      if (ok) werte.push_back({k, w});
    }
  }
  return true;
}

// The widths of the window's signals at `indexe`.
std::vector<std::uint16_t> SignalBreiten(const signale::FensterDaten& d, const std::vector<std::uint32_t>& indexe) {
  std::vector<std::uint16_t> b;
  for (std::uint32_t i : indexe) b.push_back(signale::KennungBitBreite(d.Kurve(i)->Kennung));
  return b;
}

// One record's samples: werte[k] to the window's signal indexe[k], as far as both go, under one
// hold of the window's lock; the signals left out get none.
void ZyklusgenauWerteHinzufuegen(signale::FensterDaten& d, const std::vector<std::uint32_t>& indexe,
                                 const std::vector<std::uint32_t>& werte, std::uint32_t sekunden, std::uint16_t ms) {
  std::vector<signale::GraphClass::KurvenWert> kw;
  for (std::size_t k = 0; k < indexe.size() && k < werte.size(); ++k) {
    if (signale::GraphClass* g = d.Kurve(indexe[k])) kw.push_back({g, werte[k]});
  }
  signale::GraphClass::WerteHinzufuegen(d, std::span<const signale::GraphClass::KurvenWert>(kw), sekunden, ms);
  for (const auto& w : kw) w.kurve->WertWeitergeben(w.wert);
}

// Cycle-exact ring reads (modes 2 and 3).
void RingLesen(plc::VerbindungClass& v, AufzeichnungsFenster* f, int dbNummer, bool offline) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsLaufzeit& z = a.laufzeit;
  signale::FensterDaten& d = f->Daten();
  if (!offline && z.triggerAktiv.load() && !z.startBitsGeschrieben) {
    if (ZyklusgenauStartBitsSetzen(v, z.varsDb, true)) {
      z.startBitsGeschrieben = true;
    } else if (v.LeitungOffen()) {
      // The controller refused the write on a standing line.
      z.startBitsGeschrieben = true;
      StopCodeSetzen(StopStartBits);
    } else {
      // The line went: written again once it is back.
      KommunikationsFehler(v, f);
      return;
    }
  }
  if (!offline && !z.triggerAktiv.load()) return;
  // A record holds the signals the controller's code records, in window order.
  const std::vector<std::uint32_t> signalIndexe = ZyklusgenauSignale(d);
  const std::vector<std::uint16_t> breiten = SignalBreiten(d, signalIndexe);
  const std::uint32_t satz = kSatzKopf + PackGroesse(breiten);
  const RingLesung l = RingLeseplan(static_cast<std::uint32_t>(z.ring.position), z.ringGroesse, satz);
  z.ring.position = static_cast<std::int32_t>(l.position);
  if (l.anzahl == 0) return;
  std::vector<std::uint8_t> puffer(l.anzahl * satz);
  std::uint16_t status = 0;
  const int r = platform::MPI_V2_ReadDBByte(v.Handle(), l.position, l.anzahl * satz, puffer.data(),
                                            static_cast<std::uint16_t>(dbNummer), &status);
  core::KomuProtokoll("MPI_V2_ReadDBByte");
  if (r != 0 || status != 0) {
    KommunikationsFehler(v, f);
    return;
  }
  v.kommunikationsFehler = 0;
  ++z.ring.lesungen;
  if (z.plaetze.size() != signalIndexe.size()) z.plaetze = SatzPlaetze(breiten);
  // The dynamic ring is written over round after round; the offline fetch's rings never are.
  z.ring.ringSaetze = offline ? 0 : z.ringGroesse / satz;
  const RingAuswertung aus = RingDatenAuswerten(z.ring, puffer, l.anzahl, satz, z.plaetze, z.letzteWerte);
  z.ueberlaeufe.store(z.ring.ueberlauf);
  if (aus.bcdFehler) StopCodeSetzen(StopAuswertung);
  signale::GraphClass* erste = d.ErsteKurve();
  for (const RingAuswertung::Schritt& s : aus.schritte) {
    switch (s.art) {
      case RingAuswertung::Art::Pause:
        signale::GraphClass::PausenHinzufuegen(d);
        break;
      case RingAuswertung::Art::UeberlaufMarke:
        if (erste) erste->MarkeSetzen(signale::kMarkeUeberlauf);
        break;
      case RingAuswertung::Art::LueckenMarke:
        // Records written over before they were read: a gap, marked as after a lost line.
        if (erste) erste->MarkeSetzen(signale::kMarkeLuecke);
        break;
      case RingAuswertung::Art::Werte:
        // The step's samples of the recorded signals under one hold of the window's lock.
        ZyklusgenauWerteHinzufuegen(d, signalIndexe, s.werte, s.sekunden, s.ms);
        KelvoS7AG_Zyklus();
        if (!a.AbbruchAngefordert()) {
          try {
            EventsPruefen(v, erste);
          } catch (...) {
            core::FehlerProtokoll("Exception EventsPruefen Zyklusgenau");
          }
        }
        break;
    }
  }
  v.meldungsText = aus.status;
  if (aus.statusAnzeigen && Haupt().ausstehenderText) Haupt().ausstehenderText->Setzen(aus.status);
}

// Cycle-exact permanent reads (mode 1): the next data block, once the controller has filled it.
void PermanentLesen(plc::VerbindungClass& v, AufzeichnungsFenster* f) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsLaufzeit& z = a.laufzeit;
  signale::FensterDaten& d = f->Daten();
  if (z.datenDbs.empty() || z.saetzeProBlock == 0) return;
  const int db = z.datenDbs[z.datenDbIndex % z.datenDbs.size()];
  if (!z.permanentGespeichert && z.vorigeBlockTick == 0) z.vorigeBlockTick = platform::TickMs();
  // A data block fetched while its acknowledgement failed is acknowledged first, so that the
  // controller does not count its next fill as an overflow.
  if (z.quittungOffen != 0) {
    if (!DatenBereitQuittieren(v, z.quittungOffen)) {
      KommunikationsFehler(v, f);
      return;
    }
    z.quittungOffen = 0;
  }
  // Every failed service counts, and a lost line is connected anew by the next cycle; the data
  // block stays the next one until it has been fetched, so nothing the controller keeps is lost.
  bool bereit = false;
  if (!DatenBereitLesen(v, db, &bereit)) {
    KommunikationsFehler(v, f);
    return;
  }
  char text[96];
  if (!bereit) {
    std::snprintf(text, sizeof text, "WAIT (DB%d)", db);
    if (Haupt().ausstehenderText) Haupt().ausstehenderText->Setzen(text);
    return;
  }
  if (z.ring.ueberlauf == 0) {
    std::snprintf(text, sizeof text, "READ (DB%d, %u ms)", db, z.blockAbstandMs);
  } else {
    std::snprintf(text, sizeof text, "READ (DB%d), Overflow: %d", db, z.ring.ueberlauf);
  }
  v.meldungsText = text;
  std::vector<std::uint8_t> puffer(plc::VerbindungClass::kDatenPuffer);
  std::uint32_t laenge = 0;
  if (!v.BausteinEmpfangen(platform::s7::kBausteinDB, static_cast<std::uint16_t>(db), puffer.data(), 0xFFFF, &laenge)) {
    KommunikationsFehler(v, f);
    return;
  }
  v.kommunikationsFehler = 0;
  z.datenDbIndex = (z.datenDbIndex + 1) % z.datenDbs.size();
  puffer.resize(std::min<std::size_t>(laenge, puffer.size()));
  const std::uint32_t jetzt = platform::TickMs();
  const double msProSatz = static_cast<double>(jetzt - z.vorigeBlockTick) / z.saetzeProBlock;
  z.blockAbstandMs = jetzt - z.vorigeBlockTick;
  z.vorigeBlockTick = jetzt;
  if (!DatenBereitQuittieren(v, db)) {
    z.quittungOffen = db;
    KommunikationsFehler(v, f);
  }
  // The samples follow on from the last one stored; the first block starts at the PC's time now.
  std::uint32_t basisSek = z.letzteSekunden;
  std::uint16_t basisMs = z.letzteMs;
  if (!z.permanentGespeichert) {
    basisSek = core::JetztInSekunden(basisMs);
    core::GecachtesDatumSetzen(core::LokaleZeitLesen().datum);
  }
  // The packing order counts among the recorded signals; their window indexes in that order.
  const std::vector<std::uint32_t> signalIndexe = ZyklusgenauSignale(d);
  std::vector<std::uint32_t> packIndexe;
  for (int k : z.packReihenfolge) {
    const auto p = static_cast<std::size_t>(k);
    packIndexe.push_back(p < signalIndexe.size() ? signalIndexe[p] : d.KurvenAnzahl());
  }
  std::vector<std::uint16_t> breiten;
  for (std::uint32_t i : packIndexe) {
    breiten.push_back(i < d.KurvenAnzahl() ? signale::KennungBitBreite(d.Kurve(i)->Kennung) : std::uint16_t{8});
  }
  const PermanentBlock b = PermanentBlockAuswerten(puffer, breiten, z.saetzeProBlock, z.byteAusrichten, basisSek,
                                                   basisMs, msProSatz);
  signale::GraphClass* erste = d.ErsteKurve();
  if (b.ueberlauf) {
    ++z.ring.ueberlauf;
    z.ueberlaeufe.store(z.ring.ueberlauf);
    if (erste) erste->MarkeSetzen(signale::kMarkeUeberlauf);
  }
  for (const PermanentBlock::Satz& s : b.saetze) {
    ZyklusgenauWerteHinzufuegen(d, packIndexe, s.werte, s.sekunden, s.ms);
    z.letzteSekunden = s.sekunden;
    z.letzteMs = s.ms;
    z.permanentGespeichert = true;
    KelvoS7AG_Zyklus();
    if (!a.AbbruchAngefordert()) {
      try {
        EventsPruefen(v, erste);
      } catch (...) {
        core::FehlerProtokoll("Exception EventsPruefen Zyklusgenau Permanent");
      }
    }
  }
}

// One data-block variable read with one single shot; false on a failed read or evaluation.
bool DatenbausteinBitLesen(plc::VerbindungClass& v, int db, std::uint16_t byte, std::uint8_t bit, bool* wert) {
  auto var = std::make_unique<platform::StrukturStatusSteuernVariable>();
  plc::VariableInitialisieren(*var);
  std::snprintf(var->operandText.data(), var->operandText.size(), "DB%d.DBX%u.%u", db, byte, bit);
  var->operandKennung = (7u << 12) | 1u;
  var->byteAdresse = byte;
  var->bitNummer = bit;
  var->dbNummer = static_cast<std::uint16_t>(db);
  var->elementGroesse = 1;
  var->lesen = 1;
  platform::StrukturStatusSteuernVariable* zeiger = var.get();
  std::vector<std::uint8_t> puffer(plc::VerbindungClass::kDatenPuffer);
  int laenge = 0;
  std::uint16_t status = 0;
  const int r = platform::MPI_V2_MPI_AufrufStatusVarSingleShot(v.Handle(), puffer, &laenge, &zeiger, &status, 1);
  core::KomuProtokoll("MPI_V2_MPI_AufrufStatusVarSingleShot");
  if (r != 0 || status != 0) return false;
  const std::size_t l = laenge > 0 ? std::min<std::size_t>(static_cast<std::size_t>(laenge), puffer.size()) : 0;
  const int ausgewertet = platform::MPI_V2_MPI_StatusVarDatenVomAGAuswerten(v.Handle(), std::span(puffer.data(), l), &zeiger, 1);
  core::KomuProtokoll("MPI_V2_MPI_StatusVarDatenVomAGAuswerten");
  std::uint32_t w = 0;
  if (ausgewertet == 0 || !plc::BitWertHolen(*var, plc::OperandAdresse{bit, byte}, &w)) return false;
  *wert = w != 0;
  return true;
}

}  // namespace

bool DatenBereitLesen(plc::VerbindungClass& v, int db, bool* bereit) {
  return DatenbausteinBitLesen(v, db, 8, 0, bereit);
}

bool DatenBereitQuittieren(plc::VerbindungClass& v, int db) {
  char op[32];
  std::snprintf(op, sizeof op, "DB%d.DBB8", db);
  return VariableSchreiben(v, op, (7u << 12) | (1u << 8) | 1u, 8, 0, static_cast<std::uint16_t>(db), 1, 0);
}

bool SteuerDBZuruecksetzen(plc::VerbindungClass& v, int db) {
  char op[32];
  std::snprintf(op, sizeof op, "DB%d.DBB0", db);
  return VariableSchreiben(v, op, (7u << 12) | (1u << 8) | 1u, 0, 0, static_cast<std::uint16_t>(db), 1, 0);
}

std::uint64_t Aufzeichnung::TaktJetztUs() const {
  if (taktUhr.jetztUs) return taktUhr.jetztUs();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::uint64_t Aufzeichnung::TaktStartImTaktDerUhr(std::uint64_t startUs) const {
  // A test's clock has no wall clock in microseconds beside it: its schedule stays as it is.
  if (taktUhr.jetztUs) return startUs;
  timespec wand{};
  ::clock_gettime(CLOCK_REALTIME, &wand);
  const std::uint64_t jetzt = TaktJetztUs();
  const std::uint64_t wandUsImMs = static_cast<std::uint64_t>(wand.tv_nsec) / 1000u % 1000u;
  return AbtastTakt::StartImTaktDerUhr(startUs, std::max(jetzt, startUs), wandUsImMs);
}

std::chrono::steady_clock::time_point Aufzeichnung::TaktZeitpunkt(std::uint64_t us) {
  return std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
}

bool Aufzeichnung::TaktWartenBis(std::uint64_t bisUs) {
  if (taktUhr.wartenBis) return taktUhr.wartenBis(bisUs);
  TKomuThread* t = thread_.load();
  return t ? t->WartenBis(TaktZeitpunkt(bisUs)) : false;
}

bool Aufzeichnung::AbbruchAngefordert() const {
  TKomuThread* t = thread_.load();
  return t && t->Abbruch();
}

int Aufzeichnung::Index(const plc::VerbindungClass& v) const {
  for (std::size_t i = 0; i < verbindungen.size(); ++i) {
    if (verbindungen[i].get() == &v) return static_cast<int>(i);
  }
  return -1;
}

bool ZyklusgenauStartBitsSetzen(plc::VerbindungClass& v, int varsDb, bool wert) {
  const std::uint16_t db = static_cast<std::uint16_t>(varsDb);
  const std::uint16_t kennung = (7u << 12) | 1u;  // data-block bit
  char op[32];
  std::snprintf(op, sizeof op, "DB%d.DBX16.0", varsDb);
  if (!VariableSchreiben(v, op, kennung, 16, 0, db, 0, wert ? 1 : 0)) return false;
  std::snprintf(op, sizeof op, "DB%d.DBX40.2", varsDb);
  return VariableSchreiben(v, op, kennung, 40, 2, db, 0, wert ? 1 : 0);
}

bool LebenszeichenSchreiben(plc::VerbindungClass& v, int byteNummer) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  const int i = a.Index(v);
  if (i < 0 || static_cast<std::size_t>(i) >= a.zusatz.size()) return false;
  Aufzeichnung::VerbindungsZusatz& z = a.zusatz[static_cast<std::size_t>(i)];
  const std::uint32_t jetzt = platform::TickMs();
  if (z.lebenszeichenGeschrieben && jetzt - z.lebenszeichenTick < 5000) return true;
  if (a.verbindungen.size() != 1) return true;
  const int typ = Typ(v);
  if (typ == plc::WegS7Simulator || typ == plc::WegS5RS232 || (typ == plc::WegS7Ethernet && v.S71200Modus())) {
    return true;
  }
  z.lebenszeichenTick = jetzt;
  z.lebenszeichenGeschrieben = true;
  ++z.lebenszeichenZaehler;
  const std::string op = "MB" + std::to_string(byteNummer);
  return VariableSchreiben(v, op, (0u << 12) | (1u << 8) | 1u, static_cast<std::uint16_t>(byteNummer), 0, 0, 1,
                           z.lebenszeichenZaehler);
}

void EventsPruefen(plc::VerbindungClass& v, signale::GraphClass* kurve) {
  if (!Aufzeichnung::Instanz().Fenster()) return;
  if (Haken().ereignissePruefen) {
    Haken().ereignissePruefen(v, kurve);
  } else {
    EreignissePruefen(v, kurve);
  }
}

bool WerteLesen(plc::VerbindungClass& v, int dbNummer, bool offlineLesen) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsFenster* f = a.Fenster();
  if (!f) return true;
  core::GecachtesDatumSetzen(core::LokaleZeitLesen().datum);

  // Reconnect.
  if (v.wiederverbinden || !v.Verbunden()) {
    // Once the stop has asked the read cycle to end, the connection is the stop's: it clears the
    // start bits and puts the program back over it, connecting anew itself where the line is gone.
    // A close or connect from here at the same time would cut its dialogue with an adapter.
    if (a.AbbruchAngefordert()) return false;
    // A failed service leaves its reconnect request on an object that may still count as
    // connected while its line is gone (a pulled plug, an adapter switched off): in a recording
    // of any mode it is disconnected here and connected anew, so that a lost line never ends in
    // requests that fail on it over and over. (The offline fetch ends at its first failed read
    // and leaves the request to the next fetch.)
    if (v.wiederverbinden && v.Verbunden() && !offlineLesen) v.VerbindungAbbauen();
    v.wiederverbinden = false;
    const bool keineBoxen = v.KeineBoxen();
    v.KeineBoxenSetzen(true);
    bool abgebrochen = false, zeitStopp = false, esc = false;
    int versuch = 0;
    while (!v.Verbunden()) {
      if (versuch > 0) {
        if (a.Thread()) {
          a.Thread()->Warten(a.wiederverbindenPauseMs.load());
        }
      }
      ++versuch;
      // The attempt number and the hint are posted for the first attempt and then every 10th, so
      // that a fast-failing loop does not flood the list.
      if (versuch == 1 || versuch % 10 == 0) {
        Posten(f, WM_SYSTEMMELDUNG, 0, core::SprachTextF(1578, versuch, TypName(v), Beschreibung(v)));
        Posten(f, WM_SYSTEMMELDUNG, 0,
               core::SprachText(9515));
      }
      if (a.AbbruchAngefordert()) {
        abgebrochen = true;
        break;
      }
      a.laufzeit.verbindungsVersuche.fetch_add(1);
      if (v.VerbindungAufbauen(true, true, 1) && Typ(v) == plc::WegS5RS232) {
        platform::iAS511_StatusVarBeenden();
        bool ok = false;
        for (auto& g : a.gruppen) {
          if (v.Satz() && g->connectionId == v.Satz()->connectionId && !g->s5Liste.empty()) {
            ok = platform::iAS511_bStatusVarStarten(g->s5Liste.data(), static_cast<std::uint16_t>(g->s5Bytes));
          }
        }
        if (!ok) v.VerbindungAbbauen();
      }
      if (v.Verbunden()) break;
      if (core::EscGedrueckt()) {
        esc = true;
        break;
      }
      if (a.AbbruchAngefordert()) {
        abgebrochen = true;
        break;
      }
      // A stop by time also ends the attempts.
      core::GecachtesDatumSetzen(core::LokaleZeitLesen().datum);
      if (StoppZeitErreicht(StartStoppLesen())) {
        TriggerRegeln(f);
        if (Haupt().stopAnforderung && Haupt().stopAnforderung->load()) {
          zeitStopp = true;
          break;
        }
      }
    }
    v.KeineBoxenSetzen(keineBoxen);
    if (v.Verbunden()) {
      Posten(f, WM_SYSTEMMELDUNG, 0, core::SprachTextF(1579, TypName(v), Beschreibung(v)));
      // The controller records on while the line is down, and its samples carry no sign of the
      // break: the last sample stored before it is marked as a gap.
      if (IstZyklusgenau(f->Modus())) {
        if (signale::GraphClass* erste = f->Daten().ErsteKurve()) erste->MarkeSetzen(signale::kMarkeLuecke);
      }
    } else {
      // A manual stop or a stop by time is no communication failure.
      if (esc || (!abgebrochen && !zeitStopp)) {
        StopCodeSetzen(StopKommunikation);
        Posten(f, WM_SYSTEMMELDUNG, 1, core::SprachTextF(1580, TypName(v), Beschreibung(v)));
      }
      return false;
    }
  }

  // Life sign.
  if (f->LifeByteAktiv() && f->LifeByte() >= 0) LebenszeichenSchreiben(v, f->LifeByte());

  const std::uint32_t modus = f->Modus();
  std::vector<Gesammelt> werte;
  // Scan-exact reads.
  if (modus == ModusAbtastgenau) {
    if (!AbtastgenauLesen(v, f, werte)) return false;
  }
  // Ring reads.
  if (modus == ModusZyklusgenauDynamisch || modus == ModusOfflineAufzeichnung) RingLesen(v, f, dbNummer, offlineLesen);
  if (modus == ModusZyklusgenauPermanent) PermanentLesen(v, f);

  // Controller state.
  if (!offlineLesen) BetriebszustandBeobachten(v, f);
  // Trigger.
  if (!offlineLesen) TriggerRegeln(f);
  if (modus != ModusAbtastgenau) return true;

  // Storing.
  for (const Gesammelt& g : werte) g.kurve->WertWeitergeben(g.wert);
  KelvoS7AG_Zyklus();
  AufzeichnungsLaufzeit& z = a.laufzeit;
  if (!z.triggerAktiv.load()) return true;
  std::uint16_t ms = 0;
  const std::uint32_t sek = core::JetztInSekunden(ms);
  signale::FensterDaten& d = f->Daten();
  if (z.pauseAnstehend) {
    FensterNachricht n{WM_TRIGGERMELDUNG, 0, 0, core::SprachText(1923)};
    n.mitZeit = true;
    n.sekunden = sek;
    n.millisekunden = ms;
    f->NachrichtPosten(std::move(n));
    signale::GraphClass::PausenHinzufuegen(d);
    z.pauseAnstehend = false;
  }
  if (a.AbbruchAngefordert()) return true;
  // A value file's records never repeat a millisecond (a time lookup would find two values for
  // one time): a read that ends in the millisecond of the cycle stored last from this connection,
  // as one that the schedule takes at once after a late read or a reconnect, stores nothing. The
  // schedule's next slot reads anew.
  if (const int i = a.Index(v); i >= 0 && static_cast<std::size_t>(i) < a.zusatz.size() && !werte.empty()) {
    Aufzeichnung::VerbindungsZusatz& zusatz = a.zusatz[static_cast<std::size_t>(i)];
    if (zusatz.gespeichert && zusatz.letzteSekunden == sek && zusatz.letzteMs == ms) {
      a.laufzeit.gleicheMillisekunde.fetch_add(1);
      return true;
    }
    zusatz.gespeichert = true;
    zusatz.letzteSekunden = sek;
    zusatz.letzteMs = ms;
  }
  // The cycle's samples of all signals under one hold of the window's lock.
  signale::GraphClass::WerteHinzufuegen(d, werte, sek, ms);
  if (!werte.empty()) {
    try {
      EventsPruefen(v, werte.front().kurve);
    } catch (...) {
      core::FehlerProtokoll("Exception EventsPruefen TriggerAufzeichnung");
    }
  }
  return true;
}

bool VerbindungAbfragen(plc::VerbindungClass& v, std::uint64_t& faelligUs) {
  faelligUs = 0;
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsFenster* f = a.Fenster();
  if (!f) return true;
  if (v.snapshotAnstehend != -1) {
    const int nummer = v.snapshotAnstehend;
    v.snapshotAnstehend = -1;
    const bool ok = Haken().snapShotSchreiben ? Haken().snapShotSchreiben(v, nummer) : SnapShotSchreiben(v, *f, nummer);
    if (!ok) return false;
    Posten(f, WM_SYSTEMMELDUNG, 0, core::SprachTextF(1883, nummer, TypName(v), Beschreibung(v)));
  }
  const std::uint32_t modus = f->Modus();
  const std::uint64_t beginn = modus == ModusAbtastgenau ? a.TaktJetztUs() : 0;
  // WerteLesen first reconnects a connection that was lost.
  const bool wiederverbinden = v.wiederverbinden || !v.Verbunden();
  const bool ergebnis = WerteLesen(v, a.laufzeit.ringDb, false);
  if (modus == ModusAbtastgenau) {
    // Reads are paced against an absolute schedule: every visit takes one interval, a late read
    // takes nothing from the ones after it, and an interval that passed entirely during a read is
    // skipped. (The schedule starts with the first read; a change of interval starts it anew.)
    // A reconnect ends the old schedule: its slot running now would be read at once, right
    // behind the read that ended the reconnect and within the same millisecond. The schedule
    // starts anew from that read instead, so the next one follows a whole interval later.
    const std::uint32_t intervall = f->AbtastIntervallMs();
    AbtastTakt& takt = a.laufzeit.takt;
    const std::uint64_t jetzt = a.TaktJetztUs();
    if (wiederverbinden && ergebnis && v.Verbunden()) {
      takt.Starten(a.TaktStartImTaktDerUhr(jetzt), intervall);
    } else if (!takt.Gestartet() || takt.IntervallMs() != intervall) {
      takt.Starten(a.TaktStartImTaktDerUhr(beginn), intervall);
    }
    const std::uint64_t faellig = takt.Naechster(jetzt);
    if (intervall > 0) faelligUs = faellig;
  }
  if (IstZyklusgenau(modus) && !a.laufzeit.runPruefungErledigt &&
      platform::TickMs() - a.laufzeit.startTick > 5000) {
    a.laufzeit.runPruefungErledigt = true;
    bool run = true;
    if (BetriebszustandAllerVerbindungen(&run) && !run) StopCodeSetzen(StopNichtInRun);
  }
  return ergebnis;
}

bool BetriebszustandAllerVerbindungen(bool* run) {
  for (auto& v : Aufzeichnung::Instanz().verbindungen) {
    if (!v->BetriebszustandLesen(run)) return false;
    if (!*run) return true;
  }
  return true;
}

}  // namespace aufzeichnung
