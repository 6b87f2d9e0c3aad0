#include "ZyklusgenauExperten.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "AufzeichnungsFenster.h"

namespace aufzeichnung {

namespace {

std::uint32_t RingEinstellung(std::uint32_t modus, const signale::KurvenfensterEinstellungen& e) {
  if (modus == ModusZyklusgenauPermanent) return e.iSizeRingSpeicherDBMode2;
  if (modus == ModusOfflineAufzeichnung) return e.iSizeRingSpeicherOffline;
  return e.RingSpeicherSize;
}

// A whole number of at most 9 digits (blanks around it ignored); -1 when it is none.
long long Zahl(const std::string& text) {
  std::size_t a = text.find_first_not_of(' ');
  std::size_t b = text.find_last_not_of(' ');
  if (a == std::string::npos) return -1;
  const std::string t = text.substr(a, b - a + 1);
  if (t.empty() || t.size() > 9) return -1;
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  return std::stoll(t);
}

}  // namespace

ExpertenEingaben ExpertenEingabenAus(std::uint32_t modus, const signale::KurvenfensterEinstellungen& e,
                                     const signale::DauerAufzeichnung& dauer, bool opProtokoll) {
  ExpertenEingaben a;
  a.fcNummer = std::to_string(e.iFCSuchStart);
  a.dbNummer = std::to_string(e.iDBSuchStart);
  a.ringGroesse = std::to_string(RingEinstellung(modus, e));
  a.restSpeicher = std::to_string(e.iSollRestSpeicher);
  a.datenDBs = std::to_string(e.iAnzahlRingSpeicher);
  const std::size_t ringe = e.RingSpeicherDB.size();
  a.offlineRingIndex = ringe >= 1 && ringe <= 20 ? static_cast<int>(ringe) - 1 : 0;
  a.komprimieren = e.bKomprimierenDurchfuehren;
  a.dauerAn = dauer.an;
  char uhr[16];
  std::snprintf(uhr, sizeof uhr, "%02d:%02d", dauer.stunde, dauer.minute);
  a.uhrzeit = uhr;
  a.lifeByteAktiv = e.LifeByteAktiv;
  a.lifeByte = e.LifeByte >= 0 ? "MB" + std::to_string(e.LifeByte) : std::string();
  a.opProtokoll = opProtokoll;
  return a;
}

bool UhrzeitPruefen(const std::string& text, int* stunde, int* minute) {
  const std::size_t p = text.find(':');
  if (p == std::string::npos || text.empty() || text[0] == ' ' || p + 1 >= text.size() || text[p + 1] == ' ') {
    return false;
  }
  const long long h = Zahl(text.substr(0, p));
  const long long m = Zahl(text.substr(p + 1));
  if (h < 0 || h > 23 || m < 0 || m > 59) return false;
  *stunde = static_cast<int>(h);
  *minute = static_cast<int>(m);
  return true;
}

ExpertenErgebnis ExpertenUebernehmen(std::uint32_t modus, const ExpertenEingaben& ein,
                                     signale::KurvenfensterEinstellungen& e, signale::DauerAufzeichnung& dauer,
                                     bool* opProtokoll) {
  ExpertenErgebnis r;
  // The continuous recording: flag and time first; an invalid time keeps the dialog open.
  dauer.an = ein.dauerAn;
  int h = 0, m = 0;
  if (UhrzeitPruefen(ein.uhrzeit, &h, &m)) {
    dauer.stunde = h;
    dauer.minute = m;
  } else if (ein.dauerAn) {
    r.fehler.push_back(2022);
    return r;
  }
  // The life byte.
  e.LifeByteAktiv = ein.lifeByteAktiv;
  if (e.LifeByteAktiv) {
    if (ein.lifeByte.rfind("MB", 0) != 0) {
      e.LifeByteAktiv = false;
    } else if (ein.lifeByte.size() > 2 && std::isdigit(static_cast<unsigned char>(ein.lifeByte[2]))) {
      const std::int32_t n = signale::LifeByteAusText(ein.lifeByte);
      if (n < 0) {
        e.LifeByteAktiv = false;
      } else {
        e.LifeByte = n;
      }
    }
  }
  if (modus == ModusAbtastgenau) {
    if (opProtokoll) *opProtokoll = ein.opProtokoll;
    r.opGeaendert = true;
    return r;
  }
  e.bKomprimierenDurchfuehren = ein.komprimieren;
  auto pruefen = [&](const std::string& text, long long von, long long bis, int fehlerText, std::uint32_t& ziel) {
    const long long n = Zahl(text);
    if (n < von || n > bis) {
      r.fehler.push_back(fehlerText);
      return;
    }
    ziel = static_cast<std::uint32_t>(n);
  };
  pruefen(ein.fcNummer, 1, 65534, 1610, e.iFCSuchStart);
  pruefen(ein.dbNummer, 1, 65534, 1611, e.iDBSuchStart);
  std::uint32_t& ring = modus == ModusZyklusgenauPermanent  ? e.iSizeRingSpeicherDBMode2
                        : modus == ModusOfflineAufzeichnung ? e.iSizeRingSpeicherOffline
                                                            : e.RingSpeicherSize;
  pruefen(ein.ringGroesse, 100, 65534, 1612, ring);
  pruefen(ein.restSpeicher, 0, 65534, 1613, e.iSollRestSpeicher);
  if (modus == ModusZyklusgenauPermanent) pruefen(ein.datenDBs, 0, 10, 1673, e.iAnzahlRingSpeicher);
  const std::size_t ringe = static_cast<std::size_t>(std::clamp(ein.offlineRingIndex, 0, 19)) + 1;
  e.RingSpeicherDB.resize(ringe, 0);
  return r;
}

}  // namespace aufzeichnung
