#include "OfflineAufzeichnung.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "Aufzeichnung.h"
#include "AufzeichnungsFenster.h"
#include "Abbruch.h"
#include "Einstellungen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "Mc7Bausteine.h"
#include "MpiV2.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Protokoll.h"
#include "Sprachen.h"
#include "Brasko.h"
#include "VerbindungClass.h"
#include "Zyklusgenau.h"
#include "ZyklusgenauVorbereitung.h"

namespace aufzeichnung {

namespace {
constexpr const char* kInit = "INIT";
constexpr const char* kAbholen = "OfflineAbholen";
}  // namespace

std::string OfflineZustandsText(bool laeuft, bool voll, bool gestoppt) {
  std::string text;
  auto anfuegen = [&text](int nr) {
    std::string t = core::SprachText(nr);
    platform::U_LeerzeichenAmAnfangUndEndeEntfernen(t);
    if (!text.empty() && !t.empty()) text += ' ';
    text += t;
  };
  if (voll) {
    anfuegen(1906);
  } else if (laeuft) {
    anfuegen(1905);
  }
  if (gestoppt) anfuegen(1907);
  return text;
}

OfflineStatus OfflineStatusAuswerten(std::uint8_t dbb40, std::uint8_t dbb60, std::uint16_t dbw116,
                                     std::uint16_t dbw118) {
  OfflineStatus s;
  s.gestoppt = (dbb60 & 0x01) == 0;
  s.voll = (dbb60 & 0x02) != 0;
  s.laeuft = (dbb40 & 0x04) != 0;
  s.anzahl = static_cast<std::uint32_t>(dbw116) << 16 | dbw118;
  return s;
}

bool ZyklusgenauStatusLesen(plc::VerbindungClass& v, int varsDb, bool* laeuft, std::uint32_t* anzahl,
                            bool* gestoppt, bool* voll) {
  if (!v.Verbunden() || varsDb <= 0 || varsDb > 0xFFFF) return false;
  // DBB40 up to DBW118 in one read.
  std::uint8_t b[80] = {};
  std::uint16_t status = 0;
  const int r = platform::MPI_V2_ReadDBByte(v.Handle(), 40, sizeof b, b, static_cast<std::uint16_t>(varsDb), &status);
  core::KomuProtokoll("MPI_V2_ReadDBByte");
  if (r != 0 || status != 0) {
    core::FehlerProtokoll("Error reading the offline state. Errorcode=" + std::to_string(r) + ", " +
                          std::to_string(status));
    return false;
  }
  const OfflineStatus s = OfflineStatusAuswerten(b[0], b[20], static_cast<std::uint16_t>(b[76] << 8 | b[77]),
                                                 static_cast<std::uint16_t>(b[78] << 8 | b[79]));
  *laeuft = s.laeuft;
  *anzahl = s.anzahl;
  *gestoppt = s.gestoppt;
  *voll = s.voll;
  return true;
}

OfflineAufzeichnungsDaten OfflineAufzeichnungLesen(const std::string& crvPfad) {
  OfflineAufzeichnungsDaten d;
  d.aktiv = platform::ProfilLesenInt(kInit, "OfflineAufzeichnungAktiv", 0, crvPfad) == 1;
  d.varsDb = platform::ProfilLesenInt(kInit, "OfflineAufzeichnungVarDB", 0, crvPfad);
  const int bytes = platform::ProfilLesenInt(kInit, "OfflineAufzeichnungSizeDB", 0, crvPfad);
  d.ringBytes = bytes > 0 ? static_cast<std::uint32_t>(bytes) : 0;
  int n = platform::ProfilLesenInt(kInit, "iAnzahlRingSpeicherOfflineAufzeichnung", 1, crvPfad);
  n = std::clamp(n, 1, 1000);
  for (int i = 0; i < n; ++i) {
    const int db = platform::ProfilLesenInt(kInit, ("RingSpeicherDB" + std::to_string(i)).c_str(), 0, crvPfad);
    if (db > 0 && db <= 0xFFFF) d.ringDbs.push_back(static_cast<std::uint16_t>(db));
  }
  std::stringstream ohne(platform::ProfilLesen(kInit, "OfflineOhneWerte", "", 4000, crvPfad));
  for (std::string teil; std::getline(ohne, teil, ',');) {
    char* ende = nullptr;
    const unsigned long i = std::strtoul(teil.c_str(), &ende, 10);
    if (ende != teil.c_str() && *ende == '\0' && i < 0xFFFFFFFFul) d.ohneWerte.push_back(static_cast<std::uint32_t>(i));
  }
  return d;
}

std::uint32_t OfflineSaetzeGesamt(std::uint32_t ringBytes, std::uint32_t satzGroesse, std::size_t ringAnzahl) {
  if (satzGroesse == 0) return 0;
  return static_cast<std::uint32_t>(ringBytes / satzGroesse * ringAnzahl);
}

std::vector<std::optional<RingAbholStand>> RingAbholStaendeLesen(const std::string& crvPfad, std::size_t ringAnzahl) {
  std::vector<std::optional<RingAbholStand>> s(ringAnzahl);
  for (std::size_t i = 0; i < ringAnzahl; ++i) {
    const std::string p = "Position" + std::to_string(i), z = "Zaehler" + std::to_string(i);
    const int position = platform::ProfilLesenInt(kAbholen, p.c_str(), -1, crvPfad);
    const int zaehler = platform::ProfilLesenInt(kAbholen, z.c_str(), -1, crvPfad);
    // A hand-edited value out of range counts as no stand: that ring is read from its start.
    if (position < 0 || zaehler < 0 || zaehler > 0xFFFF) continue;
    s[i] = RingAbholStand{position, static_cast<std::uint16_t>(zaehler)};
  }
  return s;
}

std::optional<std::uint32_t> AbholSaetzeLesen(const std::string& crvPfad) {
  const int n = platform::ProfilLesenInt(kAbholen, "Saetze", -1, crvPfad);
  if (n < 0) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

bool RingAbholStaendeSchreiben(const std::string& crvPfad, const std::vector<std::optional<RingAbholStand>>& s,
                               std::uint32_t saetze) {
  // One replacement of the file: the stands are all new or all as they were.
  platform::ProfilStapel stapel(crvPfad);
  stapel.Schreiben(kAbholen, nullptr, nullptr);
  stapel.Schreiben(kAbholen, "Saetze", std::to_string(saetze).c_str());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!s[i]) continue;
    const std::string p = "Position" + std::to_string(i), z = "Zaehler" + std::to_string(i);
    stapel.Schreiben(kAbholen, p.c_str(), std::to_string(s[i]->position).c_str());
    stapel.Schreiben(kAbholen, z.c_str(), std::to_string(s[i]->zaehler).c_str());
  }
  return stapel.Ausfuehren();
}

bool RingAbholStaendeLoeschen(const std::string& crvPfad) {
  return platform::ProfilSchreiben(kAbholen, nullptr, nullptr, crvPfad);
}

void OfflineMarkenLoeschen(const std::string& crvPfad) {
  platform::ProfilSchreiben(kInit, "OfflineAufzeichnungAktiv", "0", crvPfad);
  RingAbholStaendeLoeschen(crvPfad);
  core::LetzteEinstellungSchreiben("OfflineAufzeichnungPrj", "");
  core::LetzteEinstellungSchreiben("OfflineAufzeichnungFenster", "");
}

OfflineRueckbau OfflineProgrammZurueck(plc::VerbindungClass& v, const std::string& projektOrdner, bool komprimieren,
                                       const std::string& crvPfad, bool markenImmerLoeschen) {
  OfflineRueckbau r;
  bool gepatcht = false;
  if (IstOB1Gepatcht(&v, &gepatcht, false)) {
    r.zurueck = OriginalProgrammWiederherstellen(v, projektOrdner, komprimieren, false, false);
    r.wiederhergestellt = r.zurueck && gepatcht;
  }
  if (r.zurueck || markenImmerLoeschen) OfflineMarkenLoeschen(crvPfad);
  return r;
}

bool OfflineMarkenOhneAufzeichnungLoeschen(plc::VerbindungClass& v, const std::string& crvPfad) {
  // A line that went gives no answer here: asked anew, the connection would only say so once more.
  if (!v.Verbunden()) return false;
  bool gepatcht = false;
  if (!IstOB1Gepatcht(&v, &gepatcht, false) || gepatcht) return false;
  OfflineMarkenLoeschen(crvPfad);
  return true;
}

OfflineAbholung OfflineDatenAbholen(const OfflineAbholAuftrag& auftrag) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  if (auftrag.verbindung == nullptr || auftrag.fenster == nullptr || auftrag.ringDbs.empty() ||
      a.Fenster() != nullptr || !auftrag.verbindung->Verbunden()) {
    return {};
  }
  plc::VerbindungClass& v = *auftrag.verbindung;
  AufzeichnungsFenster& f = *auftrag.fenster;
  const auto jetzt = [&]() -> std::uint64_t {
    if (auftrag.jetztMs) return auftrag.jetztMs();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
  const std::string crv = f.CrvPfad();
  std::vector<std::optional<RingAbholStand>> staende = RingAbholStaendeLesen(crv, auftrag.ringDbs.size());
  signale::FensterDaten& d = f.Daten();
  // The value files hold what the stored places say was fetched: records a fetch wrote before it
  // could store its places are read again, so they go. A fetch with no places yet stores them
  // before its first read, so that one that never gets as far as its own stays cut off the same.
  const std::optional<std::uint32_t> gesichert = AbholSaetzeLesen(crv);
  if (gesichert && d.WertDateiSaetze() > *gesichert) d.WertDateienKuerzen(*gesichert);
  if (!gesichert &&
      !core::SpeichernOderMelden(crv, [&] { return RingAbholStaendeSchreiben(crv, staende, d.WertDateiSaetze()); })) {
    return {};
  }

  // The reader's state as the preparation leaves it; the signals' places follow from the window.
  AufzeichnungsLaufzeit& z = a.laufzeit;
  z.ring = RingZustand{};
  z.plaetze.clear();
  z.letzteWerte.clear();
  z.ringGroesse = auftrag.ringBytes;
  // The records hold the signals the controller's code was built for.
  z.ohneWerte = OfflineAufzeichnungLesen(crv).ohneWerte;
  d.AufzeichnungsModusSetzen(ModusOfflineAufzeichnung);
  d.WerteAnnehmen(true);
  a.FensterSetzen(&f);

  // What was read goes to the value files before the places that say so. Places are stored only
  // once the files took every record read up to them: on a full disk they stay where the files
  // end, and the next fetch cuts the files back to that and reads the rest again.
  const auto sichern = [&] {
    bool alle = true;
    for (std::uint32_t i = 0; i < d.KurvenAnzahl(); ++i) alle = d.Kurve(i)->PufferSchreiben() && alle;
    if (alle) RingAbholStaendeSchreiben(crv, staende, d.WertDateiSaetze());
    return alle;
  };
  OfflineAbholErgebnis ergebnis = OfflineAbholErgebnis::Vollstaendig;
  std::uint16_t abbruchDb = 0;
  std::uint32_t gute = 0;
  for (std::size_t k = 0; k < auftrag.ringDbs.size(); ++k) {
    const int db = auftrag.ringDbs[k];
    // A ring the previous fetch reached goes on where it stopped; another one starts at 0 with no
    // counter to follow.
    z.ring.position = staende[k] ? staende[k]->position : 0;
    z.ring.vorigerZaehler = staende[k] ? staende[k]->zaehler : 0;
    z.ring.schlechteSaetze = 0;
    const std::uint64_t beginn = jetzt();
    bool erste = true;
    bool blockFertig = false;
    bool beendet = false;
    while (true) {
      // The program is asked to end: what this block gave so far is kept with its place.
      if (platform::AbbruchAngefordert()) {
        beendet = true;
        break;
      }
      const std::int32_t vorher = z.ring.position;
      const std::int32_t lesungenVorher = z.ring.lesungen;
      const bool ok = WerteLesen(v, db, true);
      // A read that did not go through counts as failed, whatever the position says.
      if (!ok || z.ring.lesungen == lesungenVorher) break;
      ++gute;
      if (auftrag.fortschritt) auftrag.fortschritt(gute);
      if (!erste && z.ring.position == vorher) {
        blockFertig = true;
        break;
      }
      if (!erste && jetzt() - beginn > auftrag.blockZeitMs) break;
      erste = false;
    }
    staende[k] = RingAbholStand{z.ring.position, z.ring.vorigerZaehler};
    if (!sichern()) {
      ergebnis = OfflineAbholErgebnis::NichtGespeichert;
      abbruchDb = static_cast<std::uint16_t>(db);
      break;
    }
    if (!blockFertig) {
      // A read cut short by the end request counts as the request.
      ergebnis = beendet || platform::AbbruchAngefordert() ? OfflineAbholErgebnis::Abgebrochen : OfflineAbholErgebnis::Unterbrochen;
      abbruchDb = static_cast<std::uint16_t>(db);
      break;
    }
  }
  a.FensterSetzen(nullptr);
  d.WerteAnnehmen(false);
  // A ranges file that could not be written is told like any other file of the window; the window
  // rebuilds its ranges from the value files when it finds none.
  core::SpeichernOderMelden(d.BereichePfad(), [&d] { return d.BereicheSpeichern(); });
  return {ergebnis, abbruchDb};
}

}  // namespace aufzeichnung
